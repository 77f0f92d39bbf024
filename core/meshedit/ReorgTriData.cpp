#include "core/meshedit/ReorgTriData.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/WorkArray.h"

VTN_BLOCKPOOL_DEFINE(ReorgTriData, 4096)

std::atomic<bool> ReorgTriData::s_NonFinite{false};

void ReorgTriData::Clear()
{
    for (long k = 0; k < 3; ++k) {
        m_Normal[k] = 0.0f;
        m_Value[k] = 0.0f;
        for (long c = 0; c < 3; ++c)
            m_Dir[k][c] = 0.0f;
    }
    m_Flags = 0;
}

void ReorgTriData::Release(GTriangle1* t)
{
    ReorgTriData* r = Of(t);
    t->m_Link = nullptr;
    if (r && !(r->m_Flags & Stored))
        delete r;
}

void ReorgTriData::InitGeometry(GTriangle1* t, bool unitNormal)
{
    const float* copied[3] = {nullptr, nullptr, nullptr};
    for (long k = 0; k < 3; ++k) {
        const GTriangle1* n = t->m_Neighbour[k];
        const ReorgTriData* other = Of(n);
        long j = -1;
        if (other && (!unitNormal || (other->m_Flags & UnitNormal)))
            for (long m = 0; m < 3; ++m)
                if (n->m_Neighbour[m] == t)
                    j = m;
        if (j >= 0)
            copied[k] = other->m_Dir[j];
    }
    SetGeometry(t, copied, unitNormal);
}

void ReorgTriData::SetGeometry(const GTriangle1* t, const float* const copied[3], bool unitNormal)
{
    for (long k = 0; k < 3; ++k) {
        if (copied[k]) {
            for (long c = 0; c < 3; ++c)
                m_Dir[k][c] = -copied[k][c];
        } else {
            EdgeDirection(t, k, m_Dir[k]);
        }
    }
    FinishGeometry(unitNormal);
}

void ReorgTriData::EdgeDirection(const GTriangle1* t, long k, float direction[3])
{
    const GVertex1& a = *t->m_Vertex[k];
    const GVertex1& b = *t->m_Vertex[(k + 1) % 3];
    float d[3] = {static_cast<float>(b.x - a.x), static_cast<float>(b.y - a.y), static_cast<float>(b.z - a.z)};
    GVector3::SetNormed(d);
    for (long c = 0; c < 3; ++c)
        direction[c] = d[c];
}

void ReorgTriData::FinishGeometry(bool unitNormal)
{
    NoteValues(&m_Dir[0][0], 9);
    GVector3 n = Dir(0) ^ Dir(1);
    if (unitNormal) {
        n.SetNormed();
        m_Flags |= UnitNormal;
    }
    SetNormal(n);
}

void ReorgTriData::InitLinkedGeometry(GTriangle1* const* triangles, ReorgTriData* records, size_t count)
{
    // At k's turn a neighbour has a record when it is linked and not in the
    // list, or in the list before k. Its direction of the shared edge is
    // then one no turn changes, or its own worked out from the vertices (it
    // came first, when k had no record). So the directions worked out from
    // the vertices are made first, on the workers, then the copies and the
    // normals.
    const std::less<const ReorgTriData*> before;
    auto source = [&](size_t k, long e, long& j) -> const ReorgTriData* {
        const GTriangle1* t = triangles[k];
        const GTriangle1* n = t->m_Neighbour[e];
        const ReorgTriData* other = Of(n);
        if (!other || (!before(other, records) && before(other, records + count) && before(&records[k], other)))
            return nullptr;
        j = -1;
        for (long m = 0; m < 3; ++m)
            if (n->m_Neighbour[m] == t)
                j = m;
        return j >= 0 ? other : nullptr;
    };
    VtnParallelSlices(count, [&](size_t a, size_t b) {
        for (size_t k = a; k < b; ++k)
            for (long e = 0; e < 3; ++e) {
                long j = -1;
                if (!source(k, e, j))
                    EdgeDirection(triangles[k], e, records[k].m_Dir[e]);
            }
    }, 4096);
    VtnParallelSlices(count, [&](size_t a, size_t b) {
        for (size_t k = a; k < b; ++k) {
            for (long e = 0; e < 3; ++e) {
                long j = -1;
                if (const ReorgTriData* other = source(k, e, j))
                    for (long c = 0; c < 3; ++c)
                        records[k].m_Dir[e][c] = -other->m_Dir[j][c];
            }
            records[k].FinishGeometry(false);
        }
    }, 4096);
}

void ReorgTriData::FillMissingValues(GTriangle1* t)
{
    for (long k = 0; k < 3; ++k) {
        GTriangle1* n = t->m_Neighbour[k];
        if (!n || m_Value[k] != 0.0f)
            continue;
        m_Value[k] = static_cast<float>(GPolyhedron::ReorgEdgeValue(t, static_cast<unsigned long>(k)));
        if (ReorgTriData* rn = Of(n)) {
            const long m = n->GetNeighbourIndex(t);
            if (m >= 0)
                rn->m_Value[m] = m_Value[k];
        }
    }
}

void ReorgTriData::FillMissingValues(GTriangle1* const* triangles, size_t count, bool everyRecord)
{
    // In the common case (every triangle with a record listed in table
    // order, none with a value yet, each shared edge linked both ways and
    // only there) the turns below come to this: the first side's value
    // goes to both sides, or, when it is 0, the value the second side
    // weighs at its own turn. Whether the case holds is read first, apart:
    // the writes of the common case go to both sides' records at once (one
    // side owns each edge, and nothing reads a value meanwhile).
    if (everyRecord && CommonCase(triangles, count)) {
        VtnParallelSlices(
            count,
            [&](std::size_t a, std::size_t b) {
                for (std::size_t i = a; i < b; ++i) {
                    GTriangle1* t = triangles[i];
                    ReorgTriData* r = Of(t);
                    for (long k = 0; k < 3; ++k) {
                        GTriangle1* n = t->m_Neighbour[k];
                        if (!n)
                            continue;
                        ReorgTriData* rn = Of(n);
                        if (rn && n->m_Index < t->m_Index)
                            continue;  // the other side's
                        float v = static_cast<float>(GPolyhedron::ReorgEdgeValue(t, static_cast<unsigned long>(k)));
                        long m = -1;
                        if (rn) {
                            m = n->GetNeighbourIndex(t);
                            if (v == 0.0f)
                                v = static_cast<float>(GPolyhedron::ReorgEdgeValue(n, static_cast<unsigned long>(m)));
                        }
                        r->m_Value[k] = v;
                        if (rn)
                            rn->m_Value[m] = v;
                    }
                }
            },
            4096);
        return;
    }
    // An edge value reads the records' directions and normals, never their
    // values: each can be weighed ahead on its own. A missing one is weighed
    // by the triangle that comes first, by table position, unless the other
    // side already has it; the turn-by-turn pass below weighs whatever was
    // left (a position out of order, a value that came out 0).
    // Both written whole on the workers, so left unset here.
    RawWorkArray<float> value(3 * count);
    RawWorkArray<uint8_t> weighed(3 * count);
    VtnParallelSlices(
        count,
        [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) {
                GTriangle1* t = triangles[i];
                const ReorgTriData* r = Of(t);
                for (long k = 0; k < 3; ++k) {
                    weighed[3 * i + k] = 0;
                    const GTriangle1* n = t->m_Neighbour[k];
                    if (!n || !r || r->m_Value[k] != 0.0f)
                        continue;
                    if (const ReorgTriData* rn = Of(n)) {
                        const long m = n->GetNeighbourIndex(t);
                        if (m >= 0 && rn->m_Value[m] == 0.0f && n->m_Index < t->m_Index)
                            continue;
                    }
                    value[3 * i + k] = static_cast<float>(GPolyhedron::ReorgEdgeValue(t, static_cast<unsigned long>(k)));
                    weighed[3 * i + k] = 1;
                }
            }
        },
        4096);
    for (size_t i = 0; i < count; ++i) {
        GTriangle1* t = triangles[i];
        ReorgTriData* r = Of(t);
        if (!r)
            continue;
        for (long k = 0; k < 3; ++k) {
            GTriangle1* n = t->m_Neighbour[k];
            if (!n || r->m_Value[k] != 0.0f)
                continue;
            r->m_Value[k] = weighed[3 * i + k]
                                ? value[3 * i + k]
                                : static_cast<float>(GPolyhedron::ReorgEdgeValue(t, static_cast<unsigned long>(k)));
            if (ReorgTriData* rn = Of(n)) {
                const long m = n->GetNeighbourIndex(t);
                if (m >= 0)
                    rn->m_Value[m] = r->m_Value[k];
            }
        }
    }
}

bool ReorgTriData::CommonCase(GTriangle1* const* triangles, size_t count)
{
    std::atomic<bool> common{true};
    VtnParallelSlices(
        count,
        [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) {
                const GTriangle1* t = triangles[i];
                const ReorgTriData* r = Of(t);
                bool odd = !r || (i > 0 && !(triangles[i - 1]->m_Index < t->m_Index));
                for (long k = 0; k < 3 && !odd; ++k) {
                    const GTriangle1* n = t->m_Neighbour[k];
                    if (!n)
                        continue;
                    if (r->m_Value[k] != 0.0f) {
                        odd = true;
                        break;
                    }
                    if (const ReorgTriData* rn = Of(n)) {
                        const long m = n->GetNeighbourIndex(t);
                        odd = m < 0 || n == t || t->GetNeighbourIndex(n) != k || rn->m_Value[m] != 0.0f;
                    }
                }
                if (odd) {
                    common.store(false, std::memory_order_relaxed);
                    return;
                }
            }
        },
        4096);
    return common.load();
}

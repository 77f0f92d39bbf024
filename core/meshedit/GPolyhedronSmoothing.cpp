// Mesh smoothing: Loop's vertex weights on the selected interior vertices,
// on all coordinates or along the vertex normals within a movement limit,
// with folded-triangle repair and optional swap reorganisation after each
// iteration.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshedit/ReorgRing.h"
#include "core/meshedit/ReorgScreen.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/meshedit/SmoothCreases.h"
#include "core/meshedit/SmoothRecordLog.h"
#include "core/meshedit/SmoothVertexData.h"
#include "core/meshedit/SmoothingSparsePath.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/WorkArray.h"

namespace {

// Loop's vertex weight 5/8 - (3/8 + cos(2 pi / n) / 4)^2 in single
// precision, tabulated for the usual valences.
float LoopAlpha(unsigned long n)
{
    static const float table[] = {0.5625f,    0.484375f,  0.420466f, 0.375f,     0.343174f,
                                  0.320542f, 0.304065f, 0.291778f, 0.282408f, 0.27512f};
    if (n >= 3 && n <= 12)
        return table[n - 3];
    if (n < 3)
        return 0.5625f;
    const float c = 0.375f + std::cos(6.2831855f / static_cast<float>(n)) / 4.0f;
    return 0.625f - c * c;
}

// The factor of GPolyhedron::LoopDisplacement for valence n and x.
float LoopFactor(unsigned long n, float x)
{
    if (x == 0.0f)
        return LoopAlpha(n);
    if (x < 0.0f)
        return LoopAlpha(n) * -x;
    return x;
}

// v rounded to single precision. The empty asm pins the rounding: g++ 12's
// vectoriser drops the round trip from double to float and back on a pair
// of coordinates, which would change the bits of a step.
inline float SingleOf(double v)
{
    float f = static_cast<float>(v);
    asm("" : "+x"(f));
    return f;
}

GVector3 ToVector(const float v[3])
{
    return GVector3(v[0], v[1], v[2]);
}

void Store(float out[3], const GVector3& v)
{
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

GPointDouble RingCentroid(const SmoothVertexData& d)
{
    GPointDouble c;
    const unsigned long n = d.m_Vertices.m_Count;
    for (unsigned long k = 0; k < n; ++k) {
        const GVertex1* w = d.m_Vertices.GetAt(k);
        c.x += w->x;
        c.y += w->y;
        c.z += w->z;
    }
    if (n)
        c *= 1.0 / static_cast<double>(n);
    return c;
}

// The set-up, the frame and the release go over the tables in chunks of a
// fixed size on the workers, so that counts made per chunk place every
// record where a walk in table order would. Any size places them alike; a
// small one spreads the meshes the remeshing smooths (some 10,000 to
// 100,000 triangles) over every worker.
constexpr size_t kChunk = 4096;

size_t ChunkCount(size_t n)
{
    return (n + kChunk - 1) / kChunk;
}

// fn(chunk, begin, end) for every chunk of [0, n); fn must not raise.
template <class Fn>
void InChunks(size_t n, const Fn& fn)
{
    VtnParallelSlices(ChunkCount(n), [&](size_t first, size_t last) {
        for (size_t c = first; c < last; ++c)
            fn(c, c * kChunk, std::min(n, (c + 1) * kChunk));
    }, 1);
}

// Where each chunk's triangles with a work record start among all of them,
// in table order; the last entry is their count.
std::vector<size_t> RecordPlaces(const GPolyhedron& mesh)
{
    const unsigned long nt = mesh.m_Triangles.GetCount();
    std::vector<size_t> places(ChunkCount(nt) + 1, 0);
    InChunks(nt, [&](size_t c, size_t begin, size_t end) {
        TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First();
        it += static_cast<long>(begin);
        size_t n = 0;
        for (size_t i = begin; i < end; ++i, ++it)
            n += (*it)->m_Link ? 1 : 0;
        places[c + 1] = n;
    });
    for (size_t c = 1; c < places.size(); ++c)
        places[c] += places[c - 1];
    return places;
}

// One smoothing step's view of the mesh in flat arrays, built once and
// reused by every iteration until a swap changes the connectivity: the
// positions of the vertices, the rings of the moving vertices one after the
// other, and the triangles with a work record in table order with the ends
// of their edges. Every vertex and every triangle of a step is computed
// from the arrays alone, so the steps run in slices on the worker pool and
// give the same bits in any order.
class SmoothingFrame {
public:
    // From the records as they are now: every vertex of records with a
    // SmoothVertexData, every triangle of the mesh with a ReorgTriData.
    // With sparse (in table order, holding every triangle with a record),
    // the frame holds only the vertices and triangles it needs: the
    // vertices take places of their own in the order met, which changes no
    // value computed.
    void Build(GPolyhedron& mesh, const std::vector<GVertex1*>& records,
               const std::vector<GTriangle1*>* sparse = nullptr)
    {
        m_Vertices.clear();
        m_Odd.clear();
        const unsigned long nv = sparse ? 0 : mesh.m_Vertices.GetCount();
        m_Vertices.resize(nv);
        InChunks(nv, [&](size_t, size_t begin, size_t end) {
            TableIteratorOf<GVertex1> vt = mesh.m_Vertices.First();
            vt += static_cast<long>(begin);
            for (size_t i = begin; i < end; ++i, ++vt)
                m_Vertices[i] = *vt;
        });
        m_TableSlots = nv;

        // The movers in the order of records, each chunk's counted first.
        struct Count {
            uint32_t movers = 0, ring = 0;
        };
        std::vector<Count> before(ChunkCount(records.size()) + 1);
        InChunks(records.size(), [&](size_t c, size_t begin, size_t end) {
            Count n;
            for (size_t i = begin; i < end; ++i)
                if (const SmoothVertexData* d = SmoothVertexData::Of(records[i])) {
                    ++n.movers;
                    n.ring += static_cast<uint32_t>(d->m_Vertices.m_Count);
                }
            before[c + 1] = n;
        });
        for (size_t c = 1; c < before.size(); ++c) {
            before[c].movers += before[c - 1].movers;
            before[c].ring += before[c - 1].ring;
        }
        m_Movers.resize(before.back().movers);
        m_RingStart.resize(before.back().movers + 1);
        m_RingStart[0] = 0;
        InChunks(records.size(), [&](size_t c, size_t begin, size_t end) {
            uint32_t at = before[c].movers, ring = before[c].ring;
            for (size_t i = begin; i < end; ++i)
                if (const SmoothVertexData* d = SmoothVertexData::Of(records[i])) {
                    m_Movers[at] = records[i];
                    ring += static_cast<uint32_t>(d->m_Vertices.m_Count);
                    m_RingStart[++at] = ring;
                }
        });
        m_MoverSlot.resize(m_Movers.size());
        m_Ring.resize(before.back().ring);
        // The slots of vertices in the table come on the workers; the others
        // (kOdd) get theirs here, in order.
        bool odd = false;
        VtnParallelSlices(m_Movers.size(), [&](size_t begin, size_t end) {
            bool found = false;
            for (size_t i = begin; i < end; ++i) {
                const GVertex1* v = m_Movers[i];
                m_MoverSlot[i] = TableSlotOf(v);
                const SmoothVertexData* d = SmoothVertexData::Of(v);
                uint32_t* out = m_Ring.data() + m_RingStart[i];
                for (unsigned long k = 0; k < d->m_Vertices.m_Count; ++k)
                    out[k] = TableSlotOf(d->m_Vertices.GetAt(k));
                found |= m_MoverSlot[i] == kOdd;
                for (unsigned long k = 0; k < d->m_Vertices.m_Count; ++k)
                    found |= out[k] == kOdd;
            }
            if (found)
                odd = true;
        }, kSlice);
        if (odd)
            for (size_t i = 0; i < m_Movers.size(); ++i) {
                if (m_MoverSlot[i] == kOdd)
                    m_MoverSlot[i] = SlotOf(m_Movers[i]);
                const SmoothVertexData* d = SmoothVertexData::Of(m_Movers[i]);
                for (unsigned long k = 0; k < d->m_Vertices.m_Count; ++k)
                    if (m_Ring[m_RingStart[i] + k] == kOdd)
                        m_Ring[m_RingStart[i] + k] = SlotOf(d->m_Vertices.GetAt(k));
            }

        // The triangles with a record, in table order, each chunk's counted
        // first.
        const unsigned long nt = mesh.m_Triangles.GetCount();
        if (sparse) {
            size_t n = 0;
            for (const GTriangle1* t : *sparse)
                n += t->m_Link ? 1 : 0;
            m_Triangles.resize(n);
            m_Position.resize(n);
            m_Records.resize(n);
            size_t at = 0;
            for (GTriangle1* t : *sparse)
                if (ReorgTriData* r = ReorgTriData::Of(t)) {
                    m_Triangles[at] = t;
                    m_Position[at] = t->m_Index;
                    m_Records[at++] = r;
                }
        } else {
            const std::vector<size_t> withRecord = RecordPlaces(mesh);
            m_Triangles.resize(withRecord.back());
            m_Position.resize(withRecord.back());
            m_Records.resize(withRecord.back());
            InChunks(nt, [&](size_t c, size_t begin, size_t end) {
                TableIteratorOf<GTriangle1> tt = mesh.m_Triangles.First();
                tt += static_cast<long>(begin);
                size_t at = withRecord[c];
                for (size_t i = begin; i < end; ++i, ++tt) {
                    GTriangle1* t = *tt;
                    if (ReorgTriData* r = ReorgTriData::Of(t)) {
                        m_Triangles[at] = t;
                        m_Position[at] = i;
                        m_Records[at++] = r;
                    }
                }
            });
        }
        // A neighbour's rank, from its position in the mesh's table (in the
        // sparse frame, searched among the positions, which rise).
        KeptWorkArray<uint32_t> rankAt(sparse ? 0 : nt);
        VtnParallelSlices(sparse ? 0 : m_Position.size(), [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                rankAt[m_Position[i]] = static_cast<uint32_t>(i);
        }, kSlice);
        auto rankOf = [&](const GTriangle1* n) -> uint32_t {
            if (!sparse)
                return rankAt[n->m_Index];
            const unsigned long* first = m_Position.data();
            const unsigned long* at = std::lower_bound(first, first + m_Position.size(), n->m_Index);
            return static_cast<uint32_t>(at - first);
        };
        m_Links.resize(3 * m_Triangles.size());
        m_Edges.resize(3 * m_Triangles.size());
        odd = false;
        VtnParallelSlices(m_Triangles.size(), [&](size_t begin, size_t end) {
            bool found = false;
            for (size_t i = begin; i < end; ++i) {
                const GTriangle1* t = m_Triangles[i];
                for (long k = 0; k < 3; ++k) {
                    Link& l = m_Links[3 * i + k];
                    Edge& e = m_Edges[3 * i + k];
                    e = Edge{TableSlotOf(t->m_Vertex[k]), TableSlotOf(t->m_Vertex[(k + 1) % 3]), false};
                    l = Link{};
                    const GTriangle1* n = t->m_Neighbour[k];
                    if (n && ReorgTriData::Of(n)) {
                        l.kind = Link::Record;
                        l.rank = rankOf(n);
                        long j = -1;
                        for (long m = 0; m < 3; ++m)
                            if (n->m_Neighbour[m] == t)
                                j = m;
                        // A neighbour refreshed before this triangle lends
                        // its own direction, negated: the same bits as
                        // computing it from the neighbour's ends and
                        // negating.
                        if (l.rank < i && j >= 0)
                            e = Edge{TableSlotOf(n->m_Vertex[j]), TableSlotOf(n->m_Vertex[(j + 1) % 3]), true};
                    } else if (n) {
                        l.kind = Link::Plain;
                    }
                    found |= e.from == kOdd || e.to == kOdd;
                }
            }
            if (found)
                odd = true;
        }, kSlice);
        if (odd)
            for (size_t i = 0; i < m_Triangles.size(); ++i)
                for (long k = 0; k < 3; ++k) {
                    Edge& e = m_Edges[3 * i + k];
                    const GTriangle1* t = m_Triangles[i];
                    const GTriangle1* owner = t;
                    long from = k;
                    if (e.reversed) {
                        owner = t->m_Neighbour[k];
                        from = owner->GetNeighbourIndex(t);
                    }
                    if (e.from == kOdd)
                        e.from = SlotOf(owner->m_Vertex[from]);
                    if (e.to == kOdd)
                        e.to = SlotOf(owner->m_Vertex[(from + 1) % 3]);
                }
        // Each triangle's own corners, in one compact array for the normals
        // of every step.
        m_Corners.resize(m_Triangles.size());
        VtnParallelSlices(m_Triangles.size(), [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                for (long k = 0; k < 3; ++k) {
                    const Edge& e = m_Edges[3 * i + k];
                    m_Corners[i].slot[k] = e.reversed ? e.to : e.from;
                }
        }, kSlice);
        m_Normals.resize(m_Triangles.size());
        m_Agrees.resize(m_Triangles.size());
        m_Point.resize(m_Vertices.size());
        m_Next.resize(m_Vertices.size());
        ReadPositions();
        m_VerticesBehind = m_RecordsBehind = false;
    }

    // Mode 1 of one iteration: every mover goes towards its ring's centroid.
    // The new positions go to the second buffer, so that every mover reads
    // the positions from before the step in one pass; the buffers then swap.
    void MoveTowardsCentroids(float weight)
    {
        const size_t n = m_Movers.size();
        VtnParallelSlices(n, [&](size_t begin, size_t end) {
            const Point* const point = m_Point.data();
            Point* const next = m_Next.data();
            const uint32_t* const ring = m_Ring.data();
            for (size_t i = begin; i < end; ++i) {
                const uint32_t slot = m_MoverSlot[i];
                const Point& p = point[slot];
                double cx = 0.0, cy = 0.0, cz = 0.0;
                const uint32_t first = m_RingStart[i], last = m_RingStart[i + 1];
                for (uint32_t k = first; k < last; ++k) {
                    const Point& w = point[ring[k]];
                    cx += w.x;
                    cy += w.y;
                    cz += w.z;
                }
                if (last > first) {
                    const double inverse = 1.0 / static_cast<double>(last - first);
                    cx *= inverse;
                    cy *= inverse;
                    cz *= inverse;
                }
                // GPolyhedron::LoopDisplacement with the factor -weight,
                // rounded to single precision like a stored displacement.
                const float k = LoopFactor(last - first, -weight);
                const float d[3] = {SingleOf((cx - p.x) * k), SingleOf((cy - p.y) * k), SingleOf((cz - p.z) * k)};
                const Point q{p.x + d[0], p.y + d[1], p.z + d[2]};
                next[slot] = q;
            }
        }, kSlice);
        // The slots of the vertices that do not move hold the same position
        // in both buffers.
        m_Point.swap(m_Next);
        m_VerticesBehind = true;
    }

    // The movers' vertices take their positions in the frame: a step moves
    // them in the frame alone, since only the fold repair, the swap search
    // and the end of the call read the vertices themselves.
    void WriteVertices()
    {
        if (!m_VerticesBehind)
            return;
        VtnParallelSlices(m_Movers.size(), [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const Point& q = m_Point[m_MoverSlot[i]];
                GVertex1* v = m_Movers[i];
                v->x = q.x;
                v->y = q.y;
                v->z = q.z;
            }
        }, kSlice);
        m_VerticesBehind = false;
    }

    // The vertices and the triangles' work records brought up to date, for
    // what reads them (the swap search, the fold repair).
    void Settle()
    {
        WriteVertices();
        if (m_RecordsBehind)
            RefreshGeometry();
    }

    // After the vertices moved outside the frame (mode 2).
    void ReadPositions()
    {
        m_VerticesBehind = false;
        VtnParallelSlices(m_Vertices.size(), [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                m_Next[i] = m_Point[i] = Point{m_Vertices[i]->x, m_Vertices[i]->y, m_Vertices[i]->z};
        }, kSlice);
    }

    // The unit normal of every triangle after a step, into the frame alone:
    // the work records, whose writing costs most of a step, are only
    // brought up to date (RefreshGeometry) when something reads them. The
    // operations are those of RefreshGeometry, from each triangle's own
    // corners: a direction taken negated from a neighbour there has the same
    // value, at most the sign of a zero differs, which no test of the
    // normals sees.
    void RefreshNormals()
    {
        const float nullFloat = Util1::NullThresholdFloatGet();
        const double nullDouble = Util1::NullThresholdGet();
        VtnParallelSlices(m_Triangles.size(), [&](size_t begin, size_t end) {
            const Point* const point = m_Point.data();
            bool finite = true;
            for (size_t i = begin; i < end; ++i) {
                const Corners& c = m_Corners[i];
                const Point& a = point[c.slot[0]];
                const Point& b = point[c.slot[1]];
                const Point& d = point[c.slot[2]];
                Lanes x = {static_cast<float>(b.x - a.x), static_cast<float>(d.x - b.x),
                           static_cast<float>(a.x - d.x), 0.0f};
                Lanes y = {static_cast<float>(b.y - a.y), static_cast<float>(d.y - b.y),
                           static_cast<float>(a.y - d.y), 0.0f};
                Lanes z = {static_cast<float>(b.z - a.z), static_cast<float>(d.z - b.z),
                           static_cast<float>(a.z - d.z), 0.0f};
                const Lanes lengths = Normalise(x, y, z);
                for (long k = 0; k < 3; ++k) {
                    if (lengths[k] < nullFloat)
                        x[k] = y[k] = z[k] = 0.0f;
                    finite &= std::isfinite(x[k]) & std::isfinite(y[k]) & std::isfinite(z[k]);
                }
                const Normal normal = UnitNormal(x[0], y[0], z[0], x[1], y[1], z[1], nullDouble);
                finite &= std::isfinite(normal.x) & std::isfinite(normal.y) & std::isfinite(normal.z);
                m_Normals[i] = normal;
            }
            // As the records would have been given them.
            if (!finite)
                ReorgTriData::s_NonFinite.store(true, std::memory_order_relaxed);
        }, kSlice);
        m_RecordsBehind = true;
    }

    // Fresh unit directions and normals, edge values reset: what
    // ReorgTriData::SetGeometry gives from unit normals, the same operations
    // written out so that the pass calls nothing per triangle.
    void RefreshGeometry()
    {
        m_RecordsBehind = false;
        const float nullFloat = Util1::NullThresholdFloatGet();
        const double nullDouble = Util1::NullThresholdGet();
        VtnParallelSlices(m_Triangles.size(), [&](size_t begin, size_t end) {
            const Point* const point = m_Point.data();
            bool finite = true;
            for (size_t i = begin; i < end; ++i) {
                ReorgTriData* r = m_Records[i];
                // The three edges side by side, one per lane: the divisions
                // are lane for lane what they would be one at a time.
                Lanes x, y, z;
                for (long k = 0; k < 3; ++k) {
                    const Edge& e = m_Edges[3 * i + k];
                    const Point& a = point[e.from];
                    const Point& b = point[e.to];
                    x[k] = static_cast<float>(b.x - a.x);
                    y[k] = static_cast<float>(b.y - a.y);
                    z[k] = static_cast<float>(b.z - a.z);
                }
                x[3] = y[3] = z[3] = 0.0f;
                const Lanes lengths = Normalise(x, y, z);
                for (long k = 0; k < 3; ++k) {
                    float* dir = r->m_Dir[k];
                    if (lengths[k] < nullFloat)
                        dir[0] = dir[1] = dir[2] = 0.0f;
                    else
                        dir[0] = x[k], dir[1] = y[k], dir[2] = z[k];
                    if (m_Edges[3 * i + k].reversed)
                        dir[0] = -dir[0], dir[1] = -dir[1], dir[2] = -dir[2];
                    finite &= std::isfinite(dir[0]) & std::isfinite(dir[1]) & std::isfinite(dir[2]);
                }
                r->m_Flags |= ReorgTriData::UnitNormal;
                const Normal normal = UnitNormal(r->m_Dir[0][0], r->m_Dir[0][1], r->m_Dir[0][2], r->m_Dir[1][0],
                                                 r->m_Dir[1][1], r->m_Dir[1][2], nullDouble);
                r->m_Normal[0] = normal.x;
                r->m_Normal[1] = normal.y;
                r->m_Normal[2] = normal.z;
                finite &= std::isfinite(normal.x) & std::isfinite(normal.y) & std::isfinite(normal.z);
                r->m_Value[0] = r->m_Value[1] = r->m_Value[2] = 0.0f;
                m_Normals[i] = normal;
            }
            if (!finite)
                ReorgTriData::s_NonFinite.store(true, std::memory_order_relaxed);
        }, kSlice);
    }

    // GPolyhedron::CorrectFacetOrientation on every triangle with a record,
    // in table order; the frame answers the common case (a neighbour faces
    // the same way) itself, for all triangles at once, since the call
    // changes nothing where it finds no fold to repair. false when a
    // triangle was swapped: the frame is stale from then on, and the rest of
    // the table went through the full test.
    bool CorrectOrientations(GPolyhedron& mesh)
    {
        std::atomic<bool> folded{false};
        VtnParallelSlices(m_Triangles.size(), [&](size_t begin, size_t end) {
            bool any = false;
            for (size_t i = begin; i < end; ++i) {
                const Normal& own = m_Normals[i];
                bool agrees = false;
                for (long k = 0; k < 3 && !agrees; ++k) {
                    const Link& l = m_Links[3 * i + k];
                    if (l.kind == Link::None)
                        break;
                    if (l.kind == Link::Record) {
                        const Normal& o = m_Normals[l.rank];
                        agrees = GVector3(o.x, o.y, o.z) * GVector3(own.x, own.y, own.z) > 0.0;
                    } else {
                        agrees = m_Triangles[i]->m_Neighbour[k]->GetNormal(0) * GVector3(own.x, own.y, own.z) > 0.0;
                    }
                }
                m_Agrees[i] = agrees ? 1 : 0;
                any |= !agrees;
            }
            if (any)
                folded.store(true, std::memory_order_relaxed);
        }, kSlice);
        if (!folded.load(std::memory_order_relaxed))
            return true;
        Settle();
        for (uint32_t i = 0; i < m_Triangles.size(); ++i) {
            if (m_Agrees[i])
                continue;
            const long code = GPolyhedron::CorrectFacetOrientation(*m_Triangles[i], 1, 0);
            if (code == 0 || code == 6)
                continue;
            // The rest of the table goes through the full test. A swap
            // changes the normals of its two triangles and which triangles
            // the four around them face, all within two links of the
            // triangle tested: elsewhere the frame's answer still holds, and
            // where it says a neighbour agrees the test would change nothing.
            std::unordered_set<const GTriangle1*> touched;
            auto touch = [&](const GTriangle1* t) {
                touched.insert(t);
                for (const GTriangle1* n : t->m_Neighbour) {
                    if (!n)
                        continue;
                    touched.insert(n);
                    for (const GTriangle1* m : n->m_Neighbour)
                        if (m)
                            touched.insert(m);
                }
            };
            touch(m_Triangles[i]);
            size_t rank = i + 1;
            const unsigned long count = mesh.m_Triangles.GetCount();
            TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First();
            it += m_Position[i] + 1;
            for (unsigned long j = m_Position[i] + 1; j < count; ++j, ++it) {
                GTriangle1* t = *it;
                while (rank < m_Position.size() && m_Position[rank] < j)
                    ++rank;
                if (!t->m_Link)
                    continue;
                if (rank < m_Position.size() && m_Position[rank] == j && m_Triangles[rank] == t && m_Agrees[rank] &&
                    !touched.count(t))
                    continue;
                const long c = GPolyhedron::CorrectFacetOrientation(*t, 1, 0);
                if (c != 0 && c != 6)
                    touch(t);
            }
            return false;
        }
        return true;
    }

private:
    static constexpr size_t kSlice = 8192;
    typedef float Lanes __attribute__((vector_size(16)));
    struct Point {
        double x, y, z;
    };
    struct Normal {
        float x, y, z;
    };
    // The three edges of the lanes scaled to unit length, each lane divided
    // as it would be alone; their lengths, the fourth lane 1.
    static Lanes Normalise(Lanes& x, Lanes& y, Lanes& z)
    {
        const Lanes square = x * x + y * y + z * z;
        const Lanes lengths = {std::sqrt(square[0]), std::sqrt(square[1]), std::sqrt(square[2]), 1.0f};
        x /= lengths;
        y /= lengths;
        z /= lengths;
        return lengths;
    }
    // The unit normal of two unit edge directions, worked out in double
    // and rounded to float as a triangle record holds it; null when the
    // edges are parallel.
    static Normal UnitNormal(double ax, double ay, double az, double bx, double by, double bz, double nullDouble)
    {
        double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length < nullDouble) {
            nx = ny = nz = 0.0;
        } else {
            nx /= length;
            ny /= length;
            nz /= length;
        }
        return Normal{static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
    }
    struct Corners {
        uint32_t slot[3];
    };
    // Plain data: Link{} is a link to nothing.
    struct Link {
        enum Kind : uint8_t { None, Plain, Record };
        Kind kind;
        uint32_t rank;
    };
    // A triangle's edge direction is the unit vector from `from` to `to`,
    // negated when reversed.
    struct Edge {
        uint32_t from, to;
        bool reversed;
    };

    static constexpr uint32_t kOdd = 0xFFFFFFFFu;
    // v's place in m_Point when it is its index in the mesh's table, else
    // kOdd.
    uint32_t TableSlotOf(const GVertex1* v) const
    {
        const unsigned long i = v->m_Index;
        return i < m_TableSlots && m_Vertices[i] == v ? static_cast<uint32_t>(i) : kOdd;
    }
    // v's place in m_Point: its index in the mesh's table when that holds,
    // else a place of its own after the table's.
    uint32_t SlotOf(GVertex1* v)
    {
        const unsigned long i = v->m_Index;
        if (i < m_TableSlots && m_Vertices[i] == v)
            return static_cast<uint32_t>(i);
        auto [it, added] = m_Odd.emplace(v, static_cast<uint32_t>(m_Vertices.size()));
        if (added)
            m_Vertices.push_back(v);
        return it->second;
    }

    // The arrays below of the unset kind are written whole on the workers
    // right after each resize: the elements a resize adds are left unset
    // rather than cleared on the calling thread.
    KeptRawWorkArray<GVertex1*> m_Vertices;  // the table's, then the odd ones
    unsigned long m_TableSlots = 0;
    std::unordered_map<const GVertex1*, uint32_t> m_Odd;
    KeptRawWorkArray<Point> m_Point;
    KeptRawWorkArray<Point> m_Next;  // the positions a step writes
    KeptRawWorkArray<GVertex1*> m_Movers;
    KeptRawWorkArray<uint32_t> m_MoverSlot;
    KeptRawWorkArray<uint32_t> m_RingStart;
    KeptRawWorkArray<uint32_t> m_Ring;
    KeptRawWorkArray<GTriangle1*> m_Triangles;
    KeptRawWorkArray<unsigned long> m_Position;  // in the mesh's table
    KeptRawWorkArray<ReorgTriData*> m_Records;
    KeptRawWorkArray<Link> m_Links;
    KeptRawWorkArray<Edge> m_Edges;
    KeptRawWorkArray<Corners> m_Corners;
    KeptWorkArray<Normal> m_Normals;
    KeptWorkArray<uint8_t> m_Agrees;
    bool m_VerticesBehind = false;  // the movers' vertices lag the frame
    bool m_RecordsBehind = false;   // the work records lag the frame
};

void SmoothingReorganise(GPolyhedron& mesh, long budget, double paralTol, unsigned int remaining,
                         ThermProgress* progress, const std::vector<GTriangle1*>* sparse);

// The fan of v (every triangle with v as a corner) walked through the
// neighbours from v's triangle, appended to out; false when the walk cannot
// vouch for it (no triangle, one without v, faces turned against each
// other, a fan too large to be a scan's).
bool AppendFan(const GVertex1* v, std::vector<GTriangle1*>& out)
{
    GTriangle1* const start = v->m_Triangle;
    auto corner = [v](const GTriangle1* t) -> long {
        for (long k = 0; k < 3; ++k)
            if (t->m_Vertex[k] == v)
                return k;
        return -1;
    };
    if (!start || corner(start) < 0)
        return false;
    constexpr size_t kLargest = 256;
    const size_t first = out.size();
    out.push_back(start);
    // Forwards across the edge each triangle starts at v, then backwards
    // across the edge ending at v when the fan is open.
    for (int way = 0; way < 2; ++way) {
        GTriangle1* t = start;
        for (;;) {
            const long k = corner(t);
            GTriangle1* n = t->m_Neighbour[way == 0 ? k : (k + 2) % 3];
            if (!n)
                break;
            if (n == start) {
                if (way == 1)
                    return false;
                return true;
            }
            const long c = corner(n);
            if (c < 0 || n->m_Neighbour[way == 0 ? (c + 2) % 3 : c] != t || out.size() - first >= kLargest)
                return false;
            out.push_back(n);
            t = n;
        }
    }
    return true;
}

// An array of kept work memory whose elements start unset: each is written
// (or constructed in place) before it is read, and none needs destroying.
template <class T>
class UnsetKeptArray {
    static_assert(std::is_trivially_destructible_v<T>);

public:
    UnsetKeptArray() = default;
    UnsetKeptArray(const UnsetKeptArray&) = delete;
    UnsetKeptArray& operator=(const UnsetKeptArray&) = delete;
    ~UnsetKeptArray()
    {
        if (m_Data)
            WorkAllocator<T, true>().deallocate(m_Data, m_Size);
    }
    void resize(size_t n)
    {
        if (m_Data)
            WorkAllocator<T, true>().deallocate(m_Data, m_Size);
        m_Data = nullptr;
        m_Size = 0;
        if (n)
            m_Data = WorkAllocator<T, true>().allocate(n);
        m_Size = n;
    }
    T* data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    T* m_Data = nullptr;
    size_t m_Size = 0;
};

}  // namespace


// The per-vertex steps of the smoothing go to the workers in slices of at
// least this many vertices.
constexpr std::size_t kVertexSlice = 4096;

GVector3 GPolyhedron::LoopDisplacement(const GPointDouble& p, const GPointDouble& c, unsigned long n, float x)
{
    return (c - p) * static_cast<double>(LoopFactor(n, x));
}

void GPolyhedron::Smoothing(GPolyhedron& mesh, float weight, unsigned int nbIter, long mode, double maxMove,
                            long reorgBudget, double paralTol, Thermometer* thermo, float angleSmooth,
                            float angleSharp, GVertex1* const* known, std::size_t knownCount)
{
    weight = std::clamp(weight, 0.0f, 1.0f);
    GTriangle1Search* search = static_cast<GTriangle1Search*>(mesh.OptimStruct(2, 1, nullptr));
    bool rebuildSearch = false;
    const unsigned long nv = mesh.m_Vertices.GetCount();
    const unsigned long nt = mesh.m_Triangles.GetCount();
    ThermProgress progress(thermo, VtnString("Smoothing the polyhedron..."),
                           static_cast<unsigned int>(nbIter * (nv + nt)));
    std::vector<GVertex1*> records;
    std::unordered_set<GTriangle1*> outOfSearch;
    // The records of the starting vertices and triangles, and the slots of
    // the vertices' tables, each in one array: records made later (crease
    // refinement, fold repair) come from the pools. The triangles' records
    // and the slots are written on the workers before anything reads them,
    // so their arrays start unset.
    KeptWorkArray<SmoothVertexData> vertexRecords;
    UnsetKeptArray<ReorgTriData> triangleRecords;
    UnsetKeptArray<void*> tableSlots;

    // The sparse path's triangles, in table order: those with a selected
    // corner at the start, then every triangle that entered a smoothed
    // vertex's fan. Every triangle with a record is among them: the start
    // gives records to triangles with a selected corner only, a swap keeps
    // the records on its two triangles or gives them to ones with a smoothed
    // corner, and the fans follow every swap.
    bool sparse = false;
    std::vector<GTriangle1*> fans;
    auto inTableOrder = [&]() {
        std::sort(fans.begin(), fans.end(),
                  [](const GTriangle1* a, const GTriangle1* b) { return a->m_Index < b->m_Index; });
        fans.erase(std::unique(fans.begin(), fans.end()), fans.end());
    };
    auto addSmoothedFans = [&]() {
        for (GVertex1* v : records)
            if (const SmoothVertexData* d = SmoothVertexData::Of(v))
                for (unsigned long k = 0; k < d->m_Triangles.m_Count; ++k)
                    fans.push_back(d->m_Triangles.GetAt(k));
        inTableOrder();
    };

    // whole: the tables walked whatever the path (after a failure, when the
    // fans may lag a swap).
    auto release = [&](bool whole) {
        if (sparse && !whole) {
            addSmoothedFans();
            for (GTriangle1* t : fans) {
                const ReorgTriData* r = ReorgTriData::Of(t);
                if (!r)
                    continue;
                if (r->m_Flags & ReorgTriData::Stored)
                    t->m_Link = nullptr;
                else
                    ReorgTriData::Release(t);
                t->m_Normal[0] = t->m_Normal[1] = t->m_Normal[2] = 0;
            }
        } else {
            // Records of the call's own arrays are unlinked on the workers; the
            // pooled ones are deleted here, in table order, in the chunks that
            // hold any.
            const size_t chunks = ChunkCount(mesh.m_Triangles.GetCount());
            std::vector<uint8_t> pooled(chunks, 0);
            InChunks(mesh.m_Triangles.GetCount(), [&](size_t c, size_t begin, size_t end) {
                TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First();
                it += static_cast<long>(begin);
                for (size_t j = begin; j < end; ++j, ++it) {
                    GTriangle1* t = *it;
                    const ReorgTriData* r = ReorgTriData::Of(t);
                    if (!r)
                        continue;
                    if (!(r->m_Flags & ReorgTriData::Stored)) {
                        pooled[c] = 1;
                        continue;
                    }
                    t->m_Link = nullptr;
                    t->m_Normal[0] = t->m_Normal[1] = t->m_Normal[2] = 0;
                }
            });
            for (size_t c = 0; c < chunks; ++c) {
                if (!pooled[c])
                    continue;
                TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First();
                it += static_cast<long>(c * kChunk);
                for (size_t j = c * kChunk; j < std::min<size_t>((c + 1) * kChunk, mesh.m_Triangles.GetCount());
                     ++j, ++it) {
                    GTriangle1* t = *it;
                    if (!t->m_Link)
                        continue;
                    ReorgTriData::Release(t);
                    t->m_Normal[0] = t->m_Normal[1] = t->m_Normal[2] = 0;
                }
            }
        }
        if (search)
            for (GTriangle1* t : outOfSearch)
                search->Insert(t);
        std::atomic<bool> anyPooled{false};
        InChunks(records.size(), [&](size_t, size_t begin, size_t end) {
            bool found = false;
            for (size_t i = begin; i < end; ++i) {
                GVertex1* v = records[i];
                const SmoothVertexData* d = SmoothVertexData::Of(v);
                if (!d)
                    continue;
                // Only records that free nothing into the pools: the pools
                // hand out their elements in an order that depends on which
                // threads freed them.
                const uint32_t own = SmoothVertexData::Stored | SmoothVertexData::SharedSlots;
                if ((d->m_Flags & own) != own) {
                    found = true;
                    continue;
                }
                SmoothVertexData::Release(v);
                v->NormalCompressedReset();
            }
            if (found)
                anyPooled.store(true, std::memory_order_relaxed);
        });
        if (anyPooled.load(std::memory_order_relaxed))
            for (GVertex1* v : records)
                if (v->m_WorkPtr) {
                    SmoothVertexData::Release(v);
                    v->NormalCompressedReset();
                }
        if (rebuildSearch)
            mesh.OptimStruct(1, 1, nullptr);
    };

    SmoothingFrame frame;
    try {
        // The selected vertices get their records, in table order: from the
        // caller's list when it gives one (sorted by position; a list that
        // does not name table entries is not trusted), else by a walk over
        // the table.
        std::vector<GVertex1*> given;
        bool fromList = known != nullptr;
        if (fromList) {
            given.assign(known, known + knownCount);
            std::sort(given.begin(), given.end(),
                      [](const GVertex1* a, const GVertex1* b) { return a->m_Index < b->m_Index; });
            given.erase(std::unique(given.begin(), given.end()), given.end());
            for (const GVertex1* v : given)
                if (!v || v->m_Index >= nv || mesh.m_Vertices.GetAt(v->m_Index) != v || !v->GetAttribSelect()) {
                    given.clear();
                    fromList = false;
                    break;
                }
        }
        unsigned long selectedCount = 0;
        std::vector<unsigned long> before;
        if (fromList) {
            selectedCount = given.size();
        } else {
            before.assign(ChunkCount(nv) + 1, 0);
            InChunks(nv, [&](size_t c, size_t begin, size_t end) {
                TableIteratorOf<GVertex1> it = mesh.m_Vertices.First();
                it += static_cast<long>(begin);
                unsigned long n = 0;
                for (size_t i = begin; i < end; ++i, ++it)
                    n += (*it)->GetAttribSelect() ? 1 : 0;
                before[c + 1] = n;
            });
            for (size_t c = 1; c < before.size(); ++c)
                before[c] += before[c - 1];
            selectedCount = before.back();
        }
        const unsigned long selected = selectedCount;
        const bool all = nv > 0 && selected == nv;
        vertexRecords.resize(selected);
        records.resize(selected);
        auto record = [&](GVertex1* v, unsigned long r) {
            SmoothVertexData* d = &vertexRecords[r];
            d->m_Origin = GPointDouble(v->x, v->y, v->z);
            d->m_Flags = SmoothVertexData::Stored;
            v->m_WorkPtr = d;
            records[r] = v;
        };
        if (!before.empty()) {
            InChunks(nv, [&](size_t c, size_t begin, size_t end) {
                // A brush selects a few chunks' vertices: the others are not
                // walked again.
                if (before[c] == before[c + 1])
                    return;
                TableIteratorOf<GVertex1> it = mesh.m_Vertices.First();
                it += static_cast<long>(begin);
                unsigned long r = before[c];
                for (size_t i = begin; i < end; ++i, ++it)
                    if ((*it)->GetAttribSelect())
                        record(*it, r++);
            });
        } else {
            for (unsigned long r = 0; r < selected; ++r)
                record(given[r], r);
        }
        if (all && search) {
            mesh.OptimStruct(0, 1, nullptr);
            search = nullptr;
            rebuildSearch = true;
        }
        // Few vertices selected: the fans of the selected vertices hold every
        // triangle the set-up below reads (one with a selected corner), so
        // it walks them alone, in table order, rather than the table.
        if (!all && angleSmooth >= angleSharp && SmoothingSparsePath::Chosen(selected, nv)) {
            sparse = true;
            for (GVertex1* v : records)
                if (!AppendFan(v, fans)) {
                    sparse = false;
                    break;
                }
            if (sparse) {
                inTableOrder();
                for (GTriangle1* t : fans)
                    if (t->m_Index >= nt || mesh.m_Triangles.GetAt(t->m_Index) != t) {
                        sparse = false;
                        break;
                    }
            }
            if (sparse)
                SmoothingSparsePath::NoteTaken();
            else
                fans.clear();
        }
        // fn(chunk, position, triangle) on every triangle of the table in
        // chunks on the workers, or on the sparse path's in turn (chunk 0).
        auto overTriangles = [&](const auto& fn) {
            if (sparse) {
                for (GTriangle1* t : fans)
                    fn(size_t(0), static_cast<size_t>(t->m_Index), t);
                return;
            }
            InChunks(nt, [&](size_t c, size_t begin, size_t end) {
                TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First();
                it += static_cast<long>(begin);
                for (size_t j = begin; j < end; ++j, ++it)
                    fn(c, j, *it);
            });
        };
        // A triangle takes part when one of its selected corners has a
        // neighbour across the edge it starts. Vertices on a free border
        // never move: they lose their record. The others get the neighbours
        // across the edges they start, and the ends of those edges, in
        // table order.
        auto takesPart = [](const GTriangle1* t) {
            for (long k = 0; k < 3; ++k)
                if (t->m_Neighbour[k] && t->m_Vertex[k]->GetAttribSelect())
                    return true;
            return false;
        };
        auto indexOf = [&](const SmoothVertexData* d) { return static_cast<size_t>(d - vertexRecords.data()); };
        KeptWorkArray<uint32_t> fanSize(selected, 0);
        std::vector<uint8_t> border(selected, 0);
        std::vector<unsigned long> markedBefore((sparse ? 1 : ChunkCount(nt)) + 1, 0);
        overTriangles([&](size_t c, size_t, const GTriangle1* t) {
            for (long k = 0; k < 3; ++k)
                if (const SmoothVertexData* d = SmoothVertexData::Of(t->m_Vertex[k])) {
                    if (!t->m_Neighbour[k])
                        std::atomic_ref<uint8_t>(border[indexOf(d)]).store(1, std::memory_order_relaxed);
                    else
                        std::atomic_ref<uint32_t>(fanSize[indexOf(d)]).fetch_add(1, std::memory_order_relaxed);
                }
            // Each chunk's count is its own worker's.
            if (takesPart(t))
                ++markedBefore[c + 1];
        });
        for (size_t c = 1; c < markedBefore.size(); ++c)
            markedBefore[c] += markedBefore[c - 1];
        // Each kept record's slots: its triangles, then its ring.
        KeptWorkArray<uint32_t> slotStart(selected);
        std::vector<unsigned long> slotsBefore(ChunkCount(selected) + 1, 0);
        InChunks(selected, [&](size_t c, size_t begin, size_t end) {
            unsigned long n = 0;
            for (size_t i = begin; i < end; ++i) {
                GVertex1* v = records[i];
                if (border[i] || !fanSize[i])
                    v->m_WorkPtr = nullptr;
                else
                    n += fanSize[i];
            }
            slotsBefore[c + 1] = n;
        });
        for (size_t c = 1; c < slotsBefore.size(); ++c)
            slotsBefore[c] += slotsBefore[c - 1];
        const unsigned long slots = slotsBefore.back();
        tableSlots.resize(2 * slots);
        KeptWorkArray<uint32_t> order(slots);  // the position of the triangle behind each slot
        InChunks(selected, [&](size_t c, size_t begin, size_t end) {
            unsigned long at = slotsBefore[c];
            for (size_t i = begin; i < end; ++i) {
                SmoothVertexData* d = SmoothVertexData::Of(records[i]);
                if (!d)
                    continue;
                const uint32_t n = fanSize[i];
                d->m_Triangles.m_Slots = tableSlots.data() + 2 * at;
                d->m_Vertices.m_Slots = tableSlots.data() + 2 * at + n;
                d->m_Triangles.m_Capacity = d->m_Vertices.m_Capacity = n;
                d->m_Flags |= SmoothVertexData::HasTriangle | SmoothVertexData::SharedSlots;
                slotStart[i] = static_cast<uint32_t>(at);
                fanSize[i] = 0;  // from here on, the slots filled
                at += n;
            }
        });
        triangleRecords.resize(markedBefore.back());
        // Each chunk's next record, starting where its count placed it.
        std::vector<unsigned long> marked(markedBefore.begin(), markedBefore.end() - 1);
        overTriangles([&](size_t c, size_t j, GTriangle1* t) {
            for (long k = 0; k < 3; ++k)
                if (SmoothVertexData* d = SmoothVertexData::Of(t->m_Vertex[k]); d && t->m_Neighbour[k]) {
                    const size_t i = indexOf(d);
                    const uint32_t at = std::atomic_ref<uint32_t>(fanSize[i]).fetch_add(1, std::memory_order_relaxed);
                    d->m_Triangles.m_Slots[at] = t->m_Neighbour[k];
                    d->m_Vertices.m_Slots[at] = t->m_Vertex[(k + 1) % 3];
                    order[slotStart[i] + at] = static_cast<uint32_t>(j);
                }
            if (takesPart(t)) {
                ReorgTriData* r = new (&triangleRecords[marked[c]++]) ReorgTriData;
                r->m_Flags = ReorgTriData::Stored;
                t->m_Link = r;
            }
        });
        // The fans in table order, as a walk over the table makes them.
        InChunks(selected, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                SmoothVertexData* d = SmoothVertexData::Of(records[i]);
                if (!d)
                    continue;
                const uint32_t n = fanSize[i];
                uint32_t* key = order.data() + slotStart[i];
                void** tri = d->m_Triangles.m_Slots;
                void** ring = d->m_Vertices.m_Slots;
                for (uint32_t a = 1; a < n; ++a)
                    for (uint32_t b = a; b > 0 && key[b - 1] > key[b]; --b) {
                        std::swap(key[b - 1], key[b]);
                        std::swap(tri[b - 1], tri[b]);
                        std::swap(ring[b - 1], ring[b]);
                    }
                d->m_Triangles.m_Count = d->m_Vertices.m_Count = n;
            }
        });
        if (search && sparse) {
            for (GTriangle1* t : fans)
                if (t->m_Link) {
                    search->Remove(t);
                    outOfSearch.insert(t);
                }
        } else if (search) {
            for (TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First(); it != mesh.m_Triangles.End(); ++it)
                if ((*it)->m_Link) {
                    search->Remove(*it);
                    outOfSearch.insert(*it);
                }
        }

        if (angleSmooth < angleSharp)
            RefineSmoothingCreases(mesh, angleSmooth, angleSharp, records, search, outOfSearch, progress);

        bool frameIsCurrent = false;
        for (unsigned int iter = 0; iter < nbIter; ++iter) {
            if (!frameIsCurrent) {
                frame.Build(mesh, records, sparse ? &fans : nullptr);
                frameIsCurrent = true;
            }
            const long b = std::max(reorgBudget, 0L);
            progress.RecalculateRatio(static_cast<unsigned int>((b * 72 + 8) * (nbIter - iter)));
            progress.Progress(1.0, 2);
            // The steps of mode 2 each write only the vertex's own record
            // (or its own slot of the moved positions) from what the step
            // before wrote: the vertices are spread over the workers.
            if (mode == 2) {
                VtnParallelSlices(records.size(), [&](std::size_t from, std::size_t to) {
                    for (std::size_t r = from; r < to; ++r) {
                        SmoothVertexData* d = SmoothVertexData::Of(records[r]);
                        if (!d)
                            continue;
                        GVector3 n;
                        for (unsigned long k = 0; k < d->m_Triangles.m_Count; ++k)
                            n += d->m_Triangles.GetAt(k)->GetNormal(0);
                        if (n.Norm() < Util1::NullThresholdGet())
                            n = GVector3();
                        else
                            n.SetNormed();
                        Store(d->m_Normal, n);
                    }
                }, kVertexSlice);
            }
            progress.Progress(1.0, 2);
            if (mode == 2) {
                VtnParallelSlices(records.size(), [&](std::size_t from, std::size_t to) {
                    for (std::size_t r = from; r < to; ++r) {
                        GVertex1* v = records[r];
                        SmoothVertexData* d = SmoothVertexData::Of(v);
                        if (!d)
                            continue;
                        const GPointDouble c = RingCentroid(*d);
                        const GPointDouble p(v->x, v->y, v->z);
                        const GVector3 n = ToVector(d->m_Normal);
                        const GVector3 full = LoopDisplacement(p, c, d->m_Vertices.m_Count, -weight / 2.0f);
                        Store(d->m_Displacement, n * (full * n));
                    }
                }, kVertexSlice);
            }
            progress.Progress(1.0, 2);
            if (mode == 1)
                frame.MoveTowardsCentroids(weight);
            progress.Progress(1.0, 2);
            if (mode == 2) {
                std::vector<GPointDouble> moved(records.size());
                VtnParallelSlices(records.size(), [&](std::size_t from, std::size_t to) {
                    for (std::size_t r = from; r < to; ++r) {
                        GVertex1* v = records[r];
                        const SmoothVertexData* d = SmoothVertexData::Of(v);
                        moved[r] = GPointDouble(v->x, v->y, v->z);
                        if (!d)
                            continue;
                        GVector3 m;
                        const unsigned long n = d->m_Vertices.m_Count;
                        for (unsigned long k = 0; k < n; ++k)
                            if (const SmoothVertexData* dw = SmoothVertexData::Of(d->m_Vertices.GetAt(k)))
                                m += ToVector(dw->m_Displacement);
                        if (n)
                            m *= 1.0 / static_cast<double>(n);
                        const GVector3 normal = ToVector(d->m_Normal);
                        const GVector3 mn = normal * (m * normal);
                        GPointDouble target = moved[r] + ToVector(d->m_Displacement) - mn;
                        const GVector3 fromOrigin = target - d->m_Origin;
                        const double dist = fromOrigin.Norm();
                        if (dist > maxMove)
                            target = d->m_Origin + fromOrigin * (dist > 0.0 ? maxMove / dist : 0.0);
                        moved[r] = target;
                    }
                }, kVertexSlice);
                for (size_t r = 0; r < records.size(); ++r)
                    if (SmoothVertexData::Of(records[r])) {
                        records[r]->x = moved[r].x;
                        records[r]->y = moved[r].y;
                        records[r]->z = moved[r].z;
                    }
                frame.ReadPositions();
            }
            progress.Progress(1.0, 2);
            // Fresh directions and unit normals for the moved triangles.
            progress.Progress(1.0, 2);
            frame.RefreshNormals();
            progress.Progress(1.0, 2);
            frameIsCurrent = frame.CorrectOrientations(mesh);
            if (sparse && !frameIsCurrent)
                addSmoothedFans();
            progress.Progress(1.0, 2);
            if (reorgBudget >= 0) {
                frame.Settle();
                SmoothingReorganise(mesh, reorgBudget, paralTol, nbIter - iter, &progress, sparse ? &fans : nullptr);
                if (sparse)
                    addSmoothedFans();
                frameIsCurrent = false;
            }
        }
        frame.WriteVertices();
        release(false);
    } catch (...) {
        frame.WriteVertices();
        release(true);
        throw;
    }
}

namespace {

// The swap search after a smoothing step, from the triangles whose largest
// edge value stands out.
void SmoothingReorganise(GPolyhedron& mesh, long budget, double paralTol, unsigned int remaining,
                         ThermProgress* progress, const std::vector<GTriangle1*>* sparse)
{
    // The triangles with a record in table order, each chunk's counted
    // first (or those of the sparse list, which holds them all in order).
    const unsigned long nt = mesh.m_Triangles.GetCount();
    std::vector<GTriangle1*> withRecord;
    if (sparse) {
        for (GTriangle1* t : *sparse)
            if (t->m_Link)
                withRecord.push_back(t);
    } else {
        const std::vector<size_t> before = RecordPlaces(mesh);
        withRecord.resize(before.back());
        InChunks(nt, [&](size_t c, size_t begin, size_t end) {
            TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First();
            it += static_cast<long>(begin);
            size_t at = before[c];
            for (size_t i = begin; i < end; ++i, ++it)
                if ((*it)->m_Link)
                    withRecord[at++] = *it;
        });
    }
    progress->RecalculateRatio(static_cast<unsigned int>(nt * remaining + nt * (remaining - 1) / 10));
    ReorgTriData::FillMissingValues(withRecord.data(), withRecord.size(), true);
    // Only the triangles whose largest edge value stands out start a search.
    auto largest = [](const ReorgTriData* r) { return std::max({r->m_Value[0], r->m_Value[1], r->m_Value[2]}); };
    // The largest values are read on the workers; the running mean over
    // them goes in table order.
    std::vector<float> top(withRecord.size());
    VtnParallelSlices(withRecord.size(), [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            top[k] = largest(ReorgTriData::Of(withRecord[k]));
    }, kVertexSlice);
    double running = 0.0, high = 0.0;
    unsigned long seen = 0, highCount = 0;
    for (const float m : top) {
        ++seen;
        running += m;
        if (m > running / static_cast<double>(seen)) {
            high += m;
            ++highCount;
        }
    }
    float threshold = highCount ? static_cast<float>(high / static_cast<double>(highCount)) : 0.0f;
    if (threshold > 0.2f)
        threshold = 0.2f;
    // The search never reads the smoothing records' fans and rings: their
    // changes are noted as it goes and applied after it on the workers.
    // Most searches keep nothing: they are weighed ahead on the workers, and
    // one proven so is not made again at its turn. A few hundred searches (a
    // brush's) are made in place at once: handing them to busy workers and
    // waiting costs more than they do.
    constexpr std::size_t kFewSearches = 2048;
    ReorgScreen screen;
    const bool weighed =
        ReorgScreen::Enabled() && VtnThreadFunc::SubmitGain() && withRecord.size() >= kFewSearches;
    if (weighed)
        screen.Weigh(withRecord.data(), top.data(), threshold, withRecord.size(), budget, paralTol);
    SmoothRecordLog log;
    // The searches made in place note about as many changes again as the
    // settled ones replay.
    if (weighed)
        log.Reserve(2 * screen.Changes());
    for (std::size_t k = 0; k < withRecord.size(); ++k) {
        GTriangle1* t = withRecord[k];
        progress->Progress(1.0, 2);
        ReorgTriData* r = ReorgTriData::Of(t);
        if (!r || largest(r) < threshold)
            continue;
        if (weighed && screen.Settled(k))
            continue;
        ReorgRing* ring = ReorgRing::Init(t);
        try {
            GPolyhedron::ReorgExplore(ring, 0.0, budget, 0, paralTol);
        } catch (...) {
            ReorgRing::Release(ring);
            throw;
        }
        ReorgRing::Release(ring);
    }
    log.Apply();
}

}  // namespace

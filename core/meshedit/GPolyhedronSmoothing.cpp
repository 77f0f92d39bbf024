// Mesh smoothing: Loop's vertex weights on the selected interior vertices,
// on all coordinates or along the vertex normals within a movement limit,
// with folded-triangle repair and optional swap reorganisation after each
// iteration.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshedit/ReorgRing.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/meshedit/SmoothCreases.h"
#include "core/meshedit/SmoothVertexData.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnString.h"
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
    void Build(GPolyhedron& mesh, const std::vector<GVertex1*>& records)
    {
        m_Vertices.clear();
        m_Odd.clear();
        const unsigned long nv = mesh.m_Vertices.GetCount();
        m_Vertices.reserve(nv);
        for (unsigned long i = 0; i < nv; ++i)
            m_Vertices.push_back(mesh.m_Vertices.GetAt(i));
        m_TableSlots = nv;

        m_Movers.clear();
        m_MoverSlot.clear();
        m_RingStart.assign(1, 0);
        m_Ring.clear();
        size_t ring = 0;
        for (GVertex1* v : records)
            if (const SmoothVertexData* d = SmoothVertexData::Of(v))
                ring += d->m_Vertices.m_Count;
        m_Movers.reserve(records.size());
        m_MoverSlot.reserve(records.size());
        m_RingStart.reserve(records.size() + 1);
        m_Ring.reserve(ring);
        for (GVertex1* v : records)
            if (const SmoothVertexData* d = SmoothVertexData::Of(v)) {
                m_Movers.push_back(v);
                m_MoverSlot.push_back(SlotOf(v));
                for (unsigned long k = 0; k < d->m_Vertices.m_Count; ++k)
                    m_Ring.push_back(SlotOf(d->m_Vertices.GetAt(k)));
                m_RingStart.push_back(static_cast<uint32_t>(m_Ring.size()));
            }
        m_Displacement.resize(m_Movers.size());

        m_Triangles.clear();
        m_Position.clear();
        m_Records.clear();
        const unsigned long nt = mesh.m_Triangles.GetCount();
        m_Triangles.reserve(nt);
        m_Position.reserve(nt);
        m_Records.reserve(nt);
        for (unsigned long i = 0; i < nt; ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            if (ReorgTriData* r = ReorgTriData::Of(t)) {
                m_Triangles.push_back(t);
                m_Position.push_back(i);
                m_Records.push_back(r);
            }
        }
        // A neighbour's rank, from its position in the mesh's table.
        KeptWorkArray<uint32_t> rankAt(nt, 0);
        for (uint32_t i = 0; i < m_Position.size(); ++i)
            rankAt[m_Position[i]] = i;
        m_Links.assign(3 * m_Triangles.size(), Link{});
        m_Edges.resize(3 * m_Triangles.size());
        for (uint32_t i = 0; i < m_Triangles.size(); ++i) {
            const GTriangle1* t = m_Triangles[i];
            for (long k = 0; k < 3; ++k) {
                Link& l = m_Links[3 * i + k];
                Edge& e = m_Edges[3 * i + k];
                e = Edge{SlotOf(t->m_Vertex[k]), SlotOf(t->m_Vertex[(k + 1) % 3]), false};
                const GTriangle1* n = t->m_Neighbour[k];
                if (!n) {
                    l.kind = Link::None;
                    continue;
                }
                if (!ReorgTriData::Of(n)) {
                    l.kind = Link::Plain;
                    continue;
                }
                l.kind = Link::Record;
                l.rank = rankAt[n->m_Index];
                long j = -1;
                for (long m = 0; m < 3; ++m)
                    if (n->m_Neighbour[m] == t)
                        j = m;
                // A neighbour refreshed before this triangle lends its own
                // direction, negated: the same bits as computing it from the
                // neighbour's ends and negating.
                if (l.rank < i && j >= 0)
                    e = Edge{SlotOf(n->m_Vertex[j]), SlotOf(n->m_Vertex[(j + 1) % 3]), true};
            }
        }
        m_Normals.resize(m_Triangles.size());
        m_Agrees.resize(m_Triangles.size());
        m_Point.resize(m_Vertices.size());
        ReadPositions();
    }

    // Mode 1 of one iteration: every mover goes towards its ring's centroid.
    void MoveTowardsCentroids(float weight)
    {
        const size_t n = m_Movers.size();
        VtnParallelSlices(n, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const Point& p = m_Point[m_MoverSlot[i]];
                GPointDouble c;
                const uint32_t first = m_RingStart[i], last = m_RingStart[i + 1];
                for (uint32_t k = first; k < last; ++k) {
                    const Point& w = m_Point[m_Ring[k]];
                    c.x += w.x;
                    c.y += w.y;
                    c.z += w.z;
                }
                if (last > first)
                    c *= 1.0 / static_cast<double>(last - first);
                Store(m_Displacement[i].d,
                      GPolyhedron::LoopDisplacement(GPointDouble(p.x, p.y, p.z), c, last - first, -weight));
            }
        }, kSlice);
        VtnParallelSlices(n, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                Point& p = m_Point[m_MoverSlot[i]];
                p.x += m_Displacement[i].d[0];
                p.y += m_Displacement[i].d[1];
                p.z += m_Displacement[i].d[2];
                GVertex1* v = m_Movers[i];
                v->x = p.x;
                v->y = p.y;
                v->z = p.z;
            }
        }, kSlice);
    }

    // After the vertices moved outside the frame (mode 2).
    void ReadPositions()
    {
        VtnParallelSlices(m_Vertices.size(), [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                m_Point[i] = Point{m_Vertices[i]->x, m_Vertices[i]->y, m_Vertices[i]->z};
        }, kSlice);
    }

    // Fresh unit directions and normals, edge values reset.
    void RefreshGeometry()
    {
        VtnParallelSlices(m_Triangles.size(), [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                // SetGeometry negates what it is handed: hand it the
                // negated directions.
                float negated[3][3];
                const float* copied[3];
                for (long k = 0; k < 3; ++k) {
                    const Edge& e = m_Edges[3 * i + k];
                    const Point& a = m_Point[e.from];
                    const Point& b = m_Point[e.to];
                    float* d = negated[k];
                    d[0] = static_cast<float>(b.x - a.x);
                    d[1] = static_cast<float>(b.y - a.y);
                    d[2] = static_cast<float>(b.z - a.z);
                    GVector3::SetNormed(d);
                    if (!e.reversed)
                        d[0] = -d[0], d[1] = -d[1], d[2] = -d[2];
                    copied[k] = d;
                }
                ReorgTriData* r = m_Records[i];
                r->SetGeometry(m_Triangles[i], copied, true);
                r->m_Value[0] = r->m_Value[1] = r->m_Value[2] = 0.0f;
                m_Normals[i] = Normal{r->m_Normal[0], r->m_Normal[1], r->m_Normal[2]};
            }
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
        VtnParallelSlices(m_Triangles.size(), [&](size_t begin, size_t end) {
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
            }
        }, kSlice);
        for (uint32_t i = 0; i < m_Triangles.size(); ++i) {
            if (m_Agrees[i])
                continue;
            const long code = GPolyhedron::CorrectFacetOrientation(*m_Triangles[i], 1, 0);
            if (code == 0 || code == 6)
                continue;
            for (unsigned long j = m_Position[i] + 1; j < mesh.m_Triangles.GetCount(); ++j) {
                GTriangle1* t = mesh.m_Triangles.GetAt(j);
                if (t->m_Link)
                    GPolyhedron::CorrectFacetOrientation(*t, 1, 0);
            }
            return false;
        }
        return true;
    }

private:
    static constexpr size_t kSlice = 8192;
    struct Point {
        double x, y, z;
    };
    struct Normal {
        float x, y, z;
    };
    struct Displacement {
        float d[3];
    };
    struct Link {
        enum Kind : uint8_t { None, Plain, Record };
        Kind kind = None;
        uint32_t rank = 0;
    };
    // A triangle's edge direction is the unit vector from `from` to `to`,
    // negated when reversed.
    struct Edge {
        uint32_t from, to;
        bool reversed;
    };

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

    KeptWorkArray<GVertex1*> m_Vertices;  // the table's, then the odd ones
    unsigned long m_TableSlots = 0;
    std::unordered_map<const GVertex1*, uint32_t> m_Odd;
    KeptWorkArray<Point> m_Point;
    KeptWorkArray<GVertex1*> m_Movers;
    KeptWorkArray<uint32_t> m_MoverSlot;
    KeptWorkArray<uint32_t> m_RingStart;
    KeptWorkArray<uint32_t> m_Ring;
    KeptWorkArray<Displacement> m_Displacement;
    KeptWorkArray<GTriangle1*> m_Triangles;
    KeptWorkArray<unsigned long> m_Position;  // in the mesh's table
    KeptWorkArray<ReorgTriData*> m_Records;
    KeptWorkArray<Link> m_Links;
    KeptWorkArray<Edge> m_Edges;
    KeptWorkArray<Normal> m_Normals;
    KeptWorkArray<uint8_t> m_Agrees;
};

void SmoothingReorganise(GPolyhedron& mesh, long budget, double paralTol, unsigned int remaining,
                         ThermProgress* progress);

}  // namespace


GVector3 GPolyhedron::LoopDisplacement(const GPointDouble& p, const GPointDouble& c, unsigned long n, float x)
{
    float k = x;
    if (x == 0.0f)
        k = LoopAlpha(n);
    else if (x < 0.0f)
        k = LoopAlpha(n) * -x;
    return (c - p) * static_cast<double>(k);
}

void GPolyhedron::Smoothing(GPolyhedron& mesh, float weight, unsigned int nbIter, long mode, double maxMove,
                            long reorgBudget, double paralTol, Thermometer* thermo, float angleSmooth,
                            float angleSharp)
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
    // refinement, fold repair) come from the pools.
    KeptWorkArray<SmoothVertexData> vertexRecords;
    KeptWorkArray<ReorgTriData> triangleRecords;
    KeptWorkArray<void*> tableSlots;

    auto release = [&]() {
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            if (!t->m_Link)
                continue;
            ReorgTriData::Release(t);
            t->m_Normal[0] = t->m_Normal[1] = t->m_Normal[2] = 0;
        }
        if (search)
            for (GTriangle1* t : outOfSearch)
                search->Insert(t);
        for (GVertex1* v : records)
            if (v->m_WorkPtr) {
                SmoothVertexData::Release(v);
                v->NormalCompressedReset();
            }
        if (rebuildSearch)
            mesh.OptimStruct(1, 1, nullptr);
    };

    try {
        bool all = nv > 0;
        unsigned long selected = 0;
        for (unsigned long i = 0; i < nv; ++i)
            if (mesh.m_Vertices.GetAt(i)->GetAttribSelect())
                ++selected;
            else
                all = false;
        vertexRecords.resize(selected);
        records.reserve(selected);
        for (unsigned long i = 0; i < nv; ++i) {
            GVertex1* v = mesh.m_Vertices.GetAt(i);
            if (!v->GetAttribSelect())
                continue;
            SmoothVertexData* d = &vertexRecords[records.size()];
            d->m_Origin = GPointDouble(v->x, v->y, v->z);
            d->m_Flags = SmoothVertexData::Stored;
            v->m_WorkPtr = d;
            records.push_back(v);
        }
        if (all && search) {
            mesh.OptimStruct(0, 1, nullptr);
            search = nullptr;
            rebuildSearch = true;
        }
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
        KeptWorkArray<uint32_t> fanSize(selected, 0);
        unsigned long marked = 0;
        for (unsigned long i = 0; i < nt; ++i) {
            const GTriangle1* t = mesh.m_Triangles.GetAt(i);
            for (long k = 0; k < 3; ++k) {
                GVertex1* v = t->m_Vertex[k];
                if (SmoothVertexData* d = SmoothVertexData::Of(v)) {
                    if (!t->m_Neighbour[k])
                        v->m_WorkPtr = nullptr;
                    else
                        ++fanSize[d - vertexRecords.data()];
                }
            }
            if (takesPart(t))
                ++marked;
        }
        unsigned long slots = 0;
        for (GVertex1* v : records)
            if (SmoothVertexData* d = SmoothVertexData::Of(v); d && !fanSize[d - vertexRecords.data()])
                v->m_WorkPtr = nullptr;
            else if (d)
                slots += fanSize[d - vertexRecords.data()];
        tableSlots.resize(2 * slots);
        slots = 0;
        for (GVertex1* v : records)
            if (SmoothVertexData* d = SmoothVertexData::Of(v)) {
                const uint32_t n = fanSize[d - vertexRecords.data()];
                d->m_Triangles.m_Slots = tableSlots.data() + 2 * slots;
                d->m_Vertices.m_Slots = tableSlots.data() + 2 * slots + n;
                d->m_Triangles.m_Capacity = d->m_Vertices.m_Capacity = n;
                d->m_Flags |= SmoothVertexData::HasTriangle | SmoothVertexData::SharedSlots;
                slots += n;
            }
        triangleRecords.resize(marked);
        marked = 0;
        for (unsigned long i = 0; i < nt; ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            for (long k = 0; k < 3; ++k)
                if (SmoothVertexData* d = SmoothVertexData::Of(t->m_Vertex[k]); d && t->m_Neighbour[k]) {
                    d->m_Triangles.m_Slots[d->m_Triangles.m_Count++] = t->m_Neighbour[k];
                    d->m_Vertices.m_Slots[d->m_Vertices.m_Count++] = t->m_Vertex[(k + 1) % 3];
                }
            if (takesPart(t)) {
                ReorgTriData* r = &triangleRecords[marked++];
                r->m_Flags = ReorgTriData::Stored;
                t->m_Link = r;
                if (search) {
                    search->Remove(t);
                    outOfSearch.insert(t);
                }
            }
        }

        if (angleSmooth < angleSharp)
            RefineSmoothingCreases(mesh, angleSmooth, angleSharp, records, search, outOfSearch, progress);

        SmoothingFrame frame;
        bool frameIsCurrent = false;
        for (unsigned int iter = 0; iter < nbIter; ++iter) {
            if (!frameIsCurrent) {
                frame.Build(mesh, records);
                frameIsCurrent = true;
            }
            const long b = std::max(reorgBudget, 0L);
            progress.RecalculateRatio(static_cast<unsigned int>((b * 72 + 8) * (nbIter - iter)));
            progress.Progress(1.0, 2);
            if (mode == 2) {
                for (GVertex1* v : records) {
                    SmoothVertexData* d = SmoothVertexData::Of(v);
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
            }
            progress.Progress(1.0, 2);
            if (mode == 2) {
                for (GVertex1* v : records) {
                    SmoothVertexData* d = SmoothVertexData::Of(v);
                    if (!d)
                        continue;
                    const GPointDouble c = RingCentroid(*d);
                    const GPointDouble p(v->x, v->y, v->z);
                    const GVector3 n = ToVector(d->m_Normal);
                    const GVector3 full = LoopDisplacement(p, c, d->m_Vertices.m_Count, -weight / 2.0f);
                    Store(d->m_Displacement, n * (full * n));
                }
            }
            progress.Progress(1.0, 2);
            if (mode == 1)
                frame.MoveTowardsCentroids(weight);
            progress.Progress(1.0, 2);
            if (mode == 2) {
                std::vector<GPointDouble> moved(records.size());
                for (size_t r = 0; r < records.size(); ++r) {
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
            frame.RefreshGeometry();
            progress.Progress(1.0, 2);
            frameIsCurrent = frame.CorrectOrientations(mesh);
            progress.Progress(1.0, 2);
            if (reorgBudget >= 0) {
                SmoothingReorganise(mesh, reorgBudget, paralTol, nbIter - iter, &progress);
                frameIsCurrent = false;
            }
        }
        release();
    } catch (...) {
        release();
        throw;
    }
}

namespace {

// The swap search after a smoothing step, from the triangles whose largest
// edge value stands out.
void SmoothingReorganise(GPolyhedron& mesh, long budget, double paralTol, unsigned int remaining,
                         ThermProgress* progress)
{
    std::vector<GTriangle1*> withRecord;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        if (mesh.m_Triangles.GetAt(i)->m_Link)
            withRecord.push_back(mesh.m_Triangles.GetAt(i));
    const unsigned long nt = mesh.m_Triangles.GetCount();
    progress->RecalculateRatio(static_cast<unsigned int>(nt * remaining + nt * (remaining - 1) / 10));
    for (GTriangle1* t : withRecord) {
        ReorgTriData::Of(t)->FillMissingValues(t);
    }
    // Only the triangles whose largest edge value stands out start a search.
    auto largest = [](const ReorgTriData* r) { return std::max({r->m_Value[0], r->m_Value[1], r->m_Value[2]}); };
    double running = 0.0, high = 0.0;
    unsigned long seen = 0, highCount = 0;
    for (GTriangle1* t : withRecord) {
        const float m = largest(ReorgTriData::Of(t));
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
    for (GTriangle1* t : withRecord) {
        progress->Progress(1.0, 2);
        ReorgTriData* r = ReorgTriData::Of(t);
        if (!r || largest(r) < threshold)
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
}

}  // namespace

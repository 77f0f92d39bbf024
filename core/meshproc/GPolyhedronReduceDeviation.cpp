// Reduction bounded by a deviation: edges collapsed cheapest first while
// every initial vertex position stays within the deviation of the surface.
#include <cmath>
#include <deque>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/EdgeCollapseHeap.h"
#include "core/meshedit/ReduceEdgeData.h"
#include "core/meshedit/ReduceTriData.h"
#include "core/meshedit/ReduceVertexData.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/mesh/TriangleCorner.h"

namespace {

// The records of one reduction, in paged stores; the work links are
// cleared on every exit, so a failed reduction leaves no dangling link.
struct DeviationRecords {
    GPolyhedron& mesh;
    // Deques, because the mesh's work links and the triangles' point lists hold raw addresses of
    // these elements, and emplace_back on a deque leaves earlier elements where they are.
    std::deque<ReduceVertexData> vertices;
    std::deque<ReduceTriData> triangles;
    std::deque<GPointDouble> points;
    TableCluster edges{sizeof(ReduceEdgeData), 2000};

    explicit DeviationRecords(GPolyhedron& m) : mesh(m) {}
    // Runs before the members are destroyed, so no link outlives the record it leads to. A second
    // call after ClearLinks only writes nulls again.
    ~DeviationRecords() { ClearLinks(); }
    void ClearLinks()
    {
        for (auto it = mesh.m_Vertices.First(); it != mesh.m_Vertices.End(); ++it)
            (*it)->m_WorkPtr = nullptr;
        for (auto it = mesh.m_Triangles.First(); it != mesh.m_Triangles.End(); ++it)
            (*it)->m_Link = nullptr;
    }
};

}  // namespace

// Bit 1 of flags asks for the closing edge swaps, bit 2 lets a collapse choose its position; mean
// and max may be null. The return is 0 however many vertices went, and an exception passes through
// to the caller once the records have cleared their links.
long GPolyhedron::ReduceDeviation(float deviation, unsigned long flags, float* mean, float* max, Thermometer* thermo,
                                  float* sharpDeviation, float* sharpAngle)
{
    ThermProgress progress(thermo, VtnString("Reducing the polyhedron..."), 100);
    progress.Progress(0, 1);
    DeviationRecords records(*this);

    for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        GTriangle1* t = *it;
        ReduceTriData& rt = records.triangles.emplace_back();
        rt.m_Triangle = t;
        rt.m_InitialNormal = rt.m_Normal = t->GetNormal(0);
        t->m_Link = &rt;
        // A vertex gets its record, and leaves its initial position as a point to watch, in the
        // first triangle that meets it. For triangles (a, b, c) and (a, c, d) the first holds
        // three points and the second only d. This relies on the work links being null on entry.
        for (GVertex1* c : t->m_Vertex)
            if (!c->m_WorkPtr) {
                c->m_WorkPtr = &records.vertices.emplace_back();
                rt.m_Points.RecordNewElm_I(&records.points.emplace_back(c->x, c->y, c->z));
            }
        // All three corners have records by now, so the far end of a border edge can be marked
        // before its own turn. Edge i runs from corner i to corner (i + 1) % 3.
        for (long i = 0; i < 3; ++i) {
            ReduceVertexData* rv = ReduceVertexData::Of(t->m_Vertex[i]);
            rv->m_Triangles.RecordNewElm_I(t);
            rv->m_NormalSum += rt.m_Normal;
            if (!t->m_Neighbour[i]) {
                rv->m_Border = 1;
                ReduceVertexData::Of(t->m_Vertex[(i + 1) % 3])->m_Border = 1;
            }
        }
    }

    progress.Progress(3, 1);
    EdgeCollapseHeap heap;
    for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        GTriangle1* t = *it;
        for (long i = 0; i < 3; ++i)
            if (!ReduceTriData::Of(t)->m_Edges[i])
                heap.PushEdge(records.edges, t->m_Vertex[i], t->m_Vertex[(i + 1) % 3], t, nullptr);
    }

    progress.Progress(5, 1);
    // The tolerance is squared, to be compared with squared distances; the accuracy term keeps it
    // above zero for a deviation of 0 when that term is positive.
    float tol2 = static_cast<float>(static_cast<double>(Util1::AbsoluteAccuracyGetSquare()) +
                                    static_cast<double>(deviation) * deviation);
    const double total = static_cast<double>(heap.GetCount());
    long shown = 0;
    TableSimpleOf<GTriangle1> around;
    while (heap.GetCount() > 0) {
        // With 200 records at the start and 150 left, g is 22 and the bar shows 27. Records pushed
        // later can make g fall, even below zero; the bar then waits until g passes the last value
        // shown.
        const long g = static_cast<long>(std::floor(90.0 * (total - static_cast<double>(heap.GetCount())) / total));
        if (g > shown) {
            progress.Progress(static_cast<double>(g + 5), 1);
            shown = g;
        }
        ReduceEdgeData* r = heap.PopMin();
        // Outdated records are not searched for in the heap: they are flagged, and dropped here
        // when they surface.
        if (r->m_Invalid)
            continue;
        // Flagged before the checks, so a refused edge stays out until a collapse nearby pushes it
        // again.
        r->m_Invalid = 1;
        GVertex1* v = r->m_From;
        GVertex1* w = r->m_To;
        GTriangle1* t = r->m_Triangle;
        // A valid record always names a living edge of its triangle; the
        // test costs nothing and guards against a record missed by the
        // upkeep below.
        if (CornerOf(t, v) < 0 || CornerOf(t, w) < 0)
            continue;
        CollectEdgeTriangles(v, w, around);
        // Unless bit 2 is set, the collapse keeps w where it is.
        GPointDouble P(w->x, w->y, w->z);
        if (flags & 2)
            CollapsePosition(P, v, w, around);
        // Zero means success for both calls, and the collapse is tried only once the check has
        // passed.
        if (CheckCollapse(v, w, P, t, around, flags, &tol2, sharpDeviation, sharpAngle) != 0 ||
            CollapseEdge(v, w, P, t, around, 1) != 0)
            continue;

        // The half-edges around w get their new costs.
        for (unsigned long j = 0; j < around.m_Count; ++j) {
            GTriangle1* s = around.GetAt(j);
            const long i = CornerOf(s, w);
            if (i < 0)
                continue;
            ReduceTriData* rs = ReduceTriData::Of(s);
            // From w's corner i, edge i leaves w, edge i1 faces it and edge i2 returns to it. With
            // w at corner 2 these are edges 2, 0 and 1.
            const long i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            ReduceEdgeData* out = rs->m_Edges[i];
            // The collapse may have put another triangle across this edge, so the two half-edges
            // are paired afresh.
            if (GTriangle1* n = s->m_Neighbour[i]) {
                const long back = n->GetNeighbourIndex(s);
                ReduceEdgeData* in = back >= 0 ? ReduceTriData::Of(n)->m_Edges[back] : nullptr;
                if (out && in) {
                    out->m_Twin = in;
                    in->m_Twin = out;
                }
            } else if (out && out->m_Twin) {
                // The edge is now on the border: its former twin must not be collapsed from the
                // side that has gone.
                out->m_Twin->m_Invalid = 1;
                out->m_Twin = nullptr;
            }
            heap.PushEdge(records.edges, w, s->m_Vertex[i1], s, out);
            // This edge does not touch w, so it keeps its record while both it and its twin are
            // valid; otherwise it is pushed again.
            ReduceEdgeData* far = rs->m_Edges[i1];
            if (!far || far->m_Invalid || !far->m_Twin || far->m_Twin->m_Invalid)
                heap.PushEdge(records.edges, s->m_Vertex[i1], s->m_Vertex[i2], s, far);
            // An inner edge back to w is the outgoing edge of the neighbour across it, so only a
            // border edge needs its own push here.
            if (!s->m_Neighbour[i2]) {
                ReduceEdgeData* into = rs->m_Edges[i2];
                if (into && into->m_Twin) {
                    into->m_Twin->m_Invalid = 1;
                    into->m_Twin = nullptr;
                }
                heap.PushEdge(records.edges, s->m_Vertex[i2], w, s, into);
            }
        }
    }

    if (flags & 1) {
        for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            GTriangle1* t = *it;
            // When sharp edges are being kept, a triangle with a sharp corner starts no swap.
            if (sharpDeviation) {
                bool sharp = false;
                for (GVertex1* c : t->m_Vertex)
                    sharp = sharp || (ReduceVertexData::Of(c) && ReduceVertexData::Of(c)->m_Sharp);
                if (sharp)
                    continue;
            }
            // One swap at most for each triangle visited: a successful one changes the neighbours
            // this loop is reading.
            for (GTriangle1* n : t->m_Neighbour)
                if (n && SwapToImproveShape(t, n, &tol2, true) == 0)
                    break;
        }
    }

    // Both results are squared distances, with no root taken: points 0.1 and 0.3 away give a mean
    // of 0.05 and a maximum of 0.09. Each point is measured against the triangle whose list holds
    // it, not against the whole surface.
    if (mean || max) {
        double sum = 0.0, largest = 0.0;
        unsigned long count = 0;
        for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            const GTriangle1* t = *it;
            const ReduceTriData* rt = ReduceTriData::Of(t);
            for (unsigned long j = 0; j < rt->m_Points.m_Count; ++j) {
                const auto* p = static_cast<const GPointDouble*>(rt->m_Points.m_Slots[rt->m_Points.m_Start + j]);
                signed char region = 0;
                GVector3 normal;
                const double d = t->SquareDistPtTri(*p, region, normal, 100000.0f);
                sum += d;
                largest = std::max(largest, d);
                ++count;
            }
        }
        // Without points both results are 0.
        if (mean)
            *mean = count ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
        if (max)
            *max = static_cast<float>(largest);
    }

    for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it)
        (*it)->m_WorkPtr = nullptr;
    progress.Progress(98, 1);
    // The links go before the mesh's own upkeep runs, while the records they lead to still exist.
    records.ClearLinks();
    UpdateTriUsing(1);
    progress.Progress(100, 1);
    return 0;
}

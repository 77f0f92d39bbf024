// Curvature shaping of a hole patch: the flat triangles just made by a hole
// filler are taken out into a patch of their own, junction curves leaving
// the border along the surrounding surface's tangent frames are sampled into
// a cloud, the patch is refined, smoothed and pulled onto the cloud, then
// glued back into the mesh.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nanoflann.hpp>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/polyline/GMultiLine.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "core/mesh/TriangleCorner.h"

namespace {

// Exact position key: the patch's border vertices keep their coordinates
// bit for bit through refinement, smoothing and the value offset (all of
// which leave the border where it is), so a border point is found again by
// its position even after the patch's vertices were rebuilt.
struct PosKey {
    double x, y, z;
    bool operator==(const PosKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PosKeyHash {
    size_t operator()(const PosKey& k) const
    {
        uint64_t h[3];
        std::memcpy(&h[0], &k.x, 8);
        std::memcpy(&h[1], &k.y, 8);
        std::memcpy(&h[2], &k.z, 8);
        return static_cast<size_t>(h[0] * 0x9E3779B97F4A7C15ull ^ (h[1] + 0x632BE59BD9B4E019ull) * 31 ^ h[2]);
    }
};
// The direction counts: the edge from a to b and the edge from b to a are different keys, which
// suits border edges that are met in the patch's own direction.
struct EdgeKey {
    PosKey a, b;
    bool operator==(const EdgeKey& o) const { return a == o.a && b == o.b; }
};
struct EdgeKeyHash {
    size_t operator()(const EdgeKey& k) const { return PosKeyHash()(k.a) * 1000003u ^ PosKeyHash()(k.b); }
};
PosKey KeyOf(const GPointDouble& p)
{
    return PosKey{p.x, p.y, p.z};
}

// One free edge of the patch, in order along its border loop.
struct BorderRecord {
    // start and end follow the direction of the patch triangle, which has the patch on its left.
    // They keep the positions from before the patch is changed and serve for finding the border
    // again.
    GPointDouble start, end;
    GVector3 dir;
    double length = 0.0;
    double dot = 0.0;
    long index = 0;      // of the start point in the loop's polyline
    long loopFirst = 0;  // record number of the loop's first record
    // Number of the loop's last record, inclusive. It leads from the first record back to its
    // predecessor in the closed loop.
    long loopLast = 0;
    // Normal of the surrounding surface at the end point of the edge.
    GVector3 outerNormal;
    // The mesh triangle across the edge, or null where the mesh has none; such an edge stays free
    // when the patch is glued back.
    GTriangle1* outer = nullptr;
    // The mesh's own vertices at both ends, noted before the patch gets copies. Gluing puts them
    // back into the triangles.
    GVertex1* meshStart = nullptr;
    GVertex1* meshEnd = nullptr;
    GVector3 smoothEdge;
    // Directions from the border into the patch, lying in the tangent plane of the surrounding
    // surface.
    GVector3 inStart, inEnd;
};

// Takes away the part of v along n, which must have length 1: (1,0,2) with n = (0,0,1) gives
// (1,0,0).
GVector3 Projected(const GVector3& v, const GVector3& n)
{
    return v - n * (v * n);
}

// Splits the interior edge e of t at its midpoint, t and its neighbour each
// into two. The new triangles are appended to the patch.
void SplitEdge(GPolyhedron& patch, GTriangle1* t, long e)
{
    // Edge e joins corners e and e + 1, so t is a, b, c from corner e on. The neighbour runs along
    // the edge the other way and is b, a, d from corner f on. The neighbour must exist.
    GTriangle1* n = t->m_Neighbour[e];
    GVertex1* a = t->m_Vertex[e];
    GVertex1* b = t->m_Vertex[(e + 1) % 3];
    GVertex1* c = t->m_Vertex[(e + 2) % 3];
    const long f = n->GetNeighbourIndex(t);
    GVertex1* d = n->m_Vertex[(f + 2) % 3];
    GTriangle1* nBC = t->m_Neighbour[(e + 1) % 3];
    GTriangle1* nAD = n->m_Neighbour[(f + 1) % 3];

    auto* m = new GVertex1((*a + *b) * 0.5);
    patch.RegisterVertex(m);
    auto* t2 = new GTriangle1(&patch, m, b, c);
    auto* n2 = new GTriangle1(&patch, m, a, d);
    patch.RegisterTriangle(t2);
    patch.RegisterTriangle(n2);

    t->m_Vertex[(e + 1) % 3] = m;  // t = (a, m, c)
    n->m_Vertex[(f + 1) % 3] = m;  // n = (b, m, d)
    // The outer sides c-a of t and d-b of n stay with their triangles, so just the links along the
    // cut edge and towards the new halves change.
    t->m_Neighbour[e] = n2;
    t->m_Neighbour[(e + 1) % 3] = t2;
    n->m_Neighbour[f] = t2;
    n->m_Neighbour[(f + 1) % 3] = n2;
    t2->m_Neighbour[0] = n;
    t2->m_Neighbour[1] = nBC;
    t2->m_Neighbour[2] = t;
    n2->m_Neighbour[0] = t;
    n2->m_Neighbour[1] = nAD;
    n2->m_Neighbour[2] = n;
    // The outer triangles still point to the old halves, which is how the slot to redirect is
    // found.
    if (nBC)
        nBC->m_Neighbour[nBC->GetNeighbourIndex(t)] = t2;
    if (nAD)
        nAD->m_Neighbour[nAD->GetNeighbourIndex(n)] = n2;
    m->m_Triangle = t;
    a->m_Triangle = t;
    // b is no longer a corner of t, nor a one of n, so both get a triangle that still holds them.
    b->m_Triangle = t2;
    c->m_Triangle = t;
    d->m_Triangle = n;
}

// Bisects interior edges longer than size until none is left; free edges
// are never split, so the border stays as it is.
void SplitLongEdges(GPolyhedron& patch, double size)
{
    const double s2 = size * size;
    // The count is read again on each round, so the triangles appended by the splits are visited
    // too. A finished triangle needs no second visit: its inner edges are within size, and a
    // neighbour splits just longer ones.
    for (unsigned long i = 0; i < patch.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = patch.m_Triangles.GetAt(i);
        // The longest inner edge goes first, then the shrunken t is measured again. With size 1,
        // an edge of length 3 is cut to 1.5 and then to 0.75.
        for (;;) {
            long best = -1;
            double bestLength = s2;
            for (long e = 0; e < 3; ++e) {
                if (!t->m_Neighbour[e])
                    continue;
                const double l = GPointDouble::DistSquare(*t->m_Vertex[e], *t->m_Vertex[(e + 1) % 3]);
                if (l > bestLength) {
                    best = e;
                    bestLength = l;
                }
            }
            if (best < 0)
                break;
            SplitEdge(patch, t, best);
        }
    }
}

void SmoothPatch(GPolyhedron& patch, unsigned int iterations)
{
    patch.UpdateTriUsing(0);
    GPolyhedron::Smoothing(patch, 1.0f, iterations, 1, 0.0, -1, 0.0, nullptr, 61.0f, 60.0f);
}

// The curve points, in a k-d tree built once after the last point for the
// nearest-point queries: a query reads a few leaves wherever it lies, near
// the curves or far below them.
class CurvePoints {
public:
    void Add(const GPointDouble& p) { m_Points.push_back(p); }
    bool Empty() const { return m_Points.empty(); }

    void Build()
    {
        if (m_Points.empty())
            return;
        // The tree reads the points through this object and keeps a reference to it, so the object
        // must stay where it is, and points added later are not found until Build runs again. A
        // leaf holds up to 8 points.
        m_Tree = std::make_unique<Tree>(3, *this, nanoflann::KDTreeSingleIndexAdaptorParams(8));
        m_Tree->buildIndex();
    }

    // The nearest point to p (Build first).
    const GPointDouble* Nearest(const GPointDouble& p) const
    {
        // Without a tree, so also for an empty cloud, there is no nearest point.
        if (!m_Tree)
            return nullptr;
        size_t index = 0;
        double squared = 0.0;
        nanoflann::KNNResultSet<double> result(1);
        result.init(&index, &squared);
        const double query[3] = {p.x, p.y, p.z};
        m_Tree->findNeighbors(result, query, nanoflann::SearchParams());
        // The pointer goes into the point list and holds until a point is added.
        return result.size() ? &m_Points[index] : nullptr;
    }

    // The tree's view of the points.
    size_t kdtree_get_point_count() const { return m_Points.size(); }
    double kdtree_get_pt(size_t i, size_t axis) const
    {
        const GPointDouble& q = m_Points[i];
        return axis == 0 ? q.x : (axis == 1 ? q.y : q.z);
    }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        // Returning false makes nanoflann work out the bounding box from the points itself.
        return false;
    }

private:
    using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, CurvePoints>, CurvePoints, 3>;
    std::vector<GPointDouble> m_Points;
    std::unique_ptr<Tree> m_Tree;
};

// The patch compared with the curve points: a copy whose vertices carry, as
// values, how far the points lie along the vertex normal (2e37 where the
// normal line passes no point within reach).
GPolyhedron* CompareWithPoints(const GPolyhedron& patch, const CurvePoints& cloud, double reach)
{
    // The caller owns the copy and must delete it; the patch itself is just read.
    auto* copy = new GPolyhedron(patch);
    const unsigned long nv = copy->m_Vertices.GetCount();
    std::vector<GVector3> normal(nv);
    for (unsigned long i = 0; i < copy->m_Triangles.GetCount(); ++i) {
        GTriangle1* t = copy->m_Triangles.GetAt(i);
        const GVector3 n = t->GetNormal(0);
        // Each corner sums the normals of its triangles, addressed by m_Index, which must match
        // the vertex's place in the table.
        for (GVertex1* c : t->m_Vertex)
            normal[c->m_Index] += n;
    }
    float lo = 1e30f, hi = -1e30f;
    for (unsigned long i = 0; i < nv; ++i) {
        GVertex1* v = copy->m_Vertices.GetAt(i);
        GVector3 n = normal[i];
        n.SetNormed();
        float value = 2e37f;
        if (const GPointDouble* q = cloud.Nearest(*v)) {
            const GVector3 d = *q - *v;
            const double along = d * n;
            // Squared distance of the point from the normal line. For d = (0.3,0,2) and n =
            // (0,0,1) it is 0.09 and the value along the normal is 2; a reach of 0.5 accepts it,
            // since 0.09 is below 0.25.
            const double across2 = d.SquareNorm() - along * along;
            if (across2 <= reach * reach) {
                value = static_cast<float>(along);
                lo = std::min(lo, value);
                hi = std::max(hi, value);
            }
        }
        v->color.SetValue(value);
    }
    copy->SetType(1);
    // If no vertex got a value, lo is still above hi and the range is set to 0.
    copy->m_GradientMin = lo <= hi ? lo : 0.0f;
    copy->m_GradientMax = lo <= hi ? hi : 0.0f;
    return copy;
}

// Border vertices get 0; the vertices without a value take, sweep after
// sweep, the mean of their valued neighbours.
void FillMissingValues(GPolyhedron& copy)
{
    const unsigned long nv = copy.m_Vertices.GetCount();
    std::vector<std::vector<GVertex1*>> next(nv);
    for (unsigned long i = 0; i < copy.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = copy.m_Triangles.GetAt(i);
        for (long k = 0; k < 3; ++k) {
            // In a closed fan each neighbour is entered once, by the triangle whose edge runs
            // towards it, so none weighs double in the mean.
            next[t->m_Vertex[k]->m_Index].push_back(t->m_Vertex[(k + 1) % 3]);
            // This also overrides a value found by the comparison, so the offset leaves the border
            // in place. Setting the start of each free edge is enough, as each border vertex
            // starts one.
            if (!t->m_Neighbour[k])
                t->m_Vertex[k]->color.SetValue(0.0f);
        }
    }
    std::vector<GVertex1*> waiting;
    for (unsigned long i = 0; i < nv; ++i)
        if (copy.m_Vertices.GetAt(i)->color.GetValueF() >= 1e37f)
            waiting.push_back(copy.m_Vertices.GetAt(i));
    while (!waiting.empty()) {
        const size_t before = waiting.size();
        // Runs backwards, so erasing an entry does not shift those still to be visited. A value
        // set here already counts for later vertices of the same sweep.
        for (size_t w = waiting.size(); w-- > 0;) {
            GVertex1* v = waiting[w];
            double sum = 0.0;
            int count = 0;
            for (GVertex1* u : next[v->m_Index]) {
                const float value = u->color.GetValueF();
                if (value < 1e37f) {
                    sum += value;
                    ++count;
                }
            }
            if (count) {
                // Neighbours without a value are left out of the mean: 0, 0.4 and a missing one
                // give 0.2.
                v->color.SetValue(static_cast<float>(sum / count));
                waiting.erase(waiting.begin() + static_cast<long>(w));
            }
        }
        // A sweep that filled nothing would repeat forever, so it ends the loop.
        if (waiting.size() == before) {
            // A piece without border and without any value: leave it flat.
            for (GVertex1* v : waiting)
                v->color.SetValue(0.0f);
            break;
        }
    }
}

// The triangles of the patch around a border vertex are walked by
// WalkFanToBorder; a loop longer than the triangle count means broken links.
void CollectBorderRecords(GPolyhedron& patch, const std::unordered_map<GTriangle1*, std::array<GTriangle1*, 3>>& saved,
                          std::vector<BorderRecord>& records, std::vector<std::unique_ptr<GMultiLine>>& lines,
                          std::vector<long>& recordLine)
{
    std::unordered_set<uint64_t> visited;  // triangle index * 4 + edge
    const unsigned long nt = patch.m_Triangles.GetCount();
    // An edge number is below 4, so the keys do not collide: triangle 5 with edge 2 gives 22.
    auto visitKey = [](GTriangle1* t, long e) { return static_cast<uint64_t>(t->m_Index) * 4u + e; };
    for (unsigned long i = nt; i-- > 0;) {
        GTriangle1* first = patch.m_Triangles.GetAt(i);
        for (long k0 = 0; k0 < 3; ++k0) {
            if (first->m_Neighbour[k0] || visited.count(visitKey(first, k0)))
                continue;
            auto line = std::make_unique<GMultiLine>();
            // The line takes the start point once and then the end of each edge, so a loop of n
            // edges has n + 1 points, the last repeating the first. Record number i of the loop
            // runs from point i to point i + 1.
            line->InsertLast(static_cast<const GPointDouble&>(*first->m_Vertex[k0]), -1.0f);
            const long loopFirst = static_cast<long>(records.size());
            GTriangle1* t = first;
            long k = k0;
            for (unsigned long steps = 0;; ++steps) {
                if (steps > 3 * nt)
                    throw E_Topology();
                visited.insert(visitKey(t, k));
                BorderRecord r;
                GVertex1* a = t->m_Vertex[k];
                GVertex1* b = t->m_Vertex[(k + 1) % 3];
                r.start = *a;
                r.end = *b;
                r.dir = r.end - r.start;
                r.length = r.dir.Norm();
                r.dir.SetNormed();
                r.dot = r.dir * GVector3(r.start.x, r.start.y, r.start.z);
                r.index = static_cast<long>(records.size() - loopFirst);
                r.loopFirst = loopFirst;
                r.meshStart = a;
                r.meshEnd = b;
                auto it = saved.find(t);
                // At this stage the patch still shares its vertices with the mesh, which is why b
                // can be looked up in the outer triangle.
                GTriangle1* o = it != saved.end() ? it->second[k] : nullptr;
                const long corner = o ? CornerOf(o, b) : -1;
                if (corner >= 0) {
                    r.outer = o;
                    GVector3 n;
                    o->GetLocalFrame(corner, 2, nullptr, &n, 0.707f);
                    r.outerNormal = n;
                }
                records.push_back(r);
                // The line is added to lines after its loop is closed, so the present size is the
                // number it will get.
                recordLine.push_back(static_cast<long>(lines.size()));
                line->InsertLast(static_cast<const GPointDouble&>(*b), -1.0f);
                GTriangle1* next = nullptr;
                char e = 0, c = 0;
                // Turns around the end point b to the free edge that leaves it, which is the next
                // edge of the loop.
                if (t->WalkFanToBorder(k, (k + 1) % 3, next, e, c) < 0)
                    throw E_Topology();
                t = next;
                k = e;
                if (t == first && k == k0)
                    break;
            }
            // The loop's last record is known just now, so it is entered in all its records
            // afterwards.
            for (size_t j = static_cast<size_t>(loopFirst); j < records.size(); ++j)
                records[j].loopLast = static_cast<long>(records.size()) - 1;
            lines.push_back(std::move(line));
        }
    }
}

unsigned int FittingIterations(float curvature)
{
    if (curvature == 1.0f)
        return 8;
    // The further the curvature is from 1, the more smoothing rounds: 0.5 gives 1.5, cut to 1,
    // plus 8 = 9, and 2 gives 3 + 8 = 11.
    return static_cast<unsigned int>(std::fabs(3.0f * (curvature - 1.0f))) + 8;
}

}  // namespace

// Takes the listed triangles out of the mesh, shapes them as a patch of their own and puts the
// refined patch back; the list is empty afterwards. Returns 0 on success, otherwise the code of
// the caught error, with the message handed to the error buffer. search may be null or the mesh's
// own structure.
long GPolyhedron::CurvatureFillPatch(GPolyhedron* mesh, TableSimple* triangles, float curvature,
                                     GTriangle1Search* search, char* error, Thermometer* progress)
{
    GPolyhedron* patch = nullptr;
    GPolyhedron* compared = nullptr;
    GPolyhedron* offset = nullptr;
    bool glued = false;
    try {
        ThermProgress steps(progress, VtnString("Curvature computation..."), 14);
        // A curvature of 0.001 means refinement and smoothing alone: no junction curves are made
        // and the patch is not pulled anywhere.
        const bool onlyRefine = curvature == 0.001f || static_cast<double>(curvature) == 0.001;
        // The mesh's own search structure follows its registrations.
        GTriangle1Search* extra = search != mesh->m_Search ? search : nullptr;

        // 1. Cut the patch out.
        patch = new GPolyhedron;
        std::vector<GTriangle1*> tris;
        for (unsigned long i = 0; i < triangles->m_Count; ++i) {
            auto* t = static_cast<GTriangle1*>(triangles->m_Slots[triangles->m_Start + i]);
            // Unregistered while m_Poly still names the mesh; the owner changes before the patch
            // takes the triangle in.
            mesh->UnregisterTriangle(t);
            if (extra)
                extra->Remove(t);
            t->m_Poly = patch;
            patch->RegisterTriangle(t);
            tris.push_back(t);
        }
        triangles->Clear();
        std::unordered_map<GTriangle1*, std::array<GTriangle1*, 3>> saved;
        for (GTriangle1* t : tris)
            for (long k = 0; k < 3; ++k) {
                GTriangle1* n = t->m_Neighbour[k];
                // Neighbours inside the patch are told by their owner, so all triangles must have
                // moved over before this loop. Their links stay; those to the mesh are cut on both
                // sides and remembered.
                if (!n || n->m_Poly == patch)
                    continue;
                auto& block = saved.try_emplace(t, std::array<GTriangle1*, 3>{nullptr, nullptr, nullptr}).first->second;
                block[k] = n;
                const long back = n->GetNeighbourIndex(t);
                if (back >= 0)
                    n->m_Neighbour[back] = nullptr;
                t->m_Neighbour[k] = nullptr;
            }
        // The mesh's corners must not keep pointing into the patch.
        for (auto& [t, block] : saved)
            for (GTriangle1* o : block)
                if (o)
                    for (GVertex1* v : o->m_Vertex)
                        if (v->m_Triangle && v->m_Triangle->m_Poly == patch)
                            v->m_Triangle = o;

        // 2. Border records.
        std::vector<BorderRecord> records;
        std::vector<std::unique_ptr<GMultiLine>> lines;
        std::vector<long> recordLine;
        CollectBorderRecords(*patch, saved, records, lines, recordLine);
        steps.Progress(1, 2);

        // 3. Mean border length; smoothed border polylines.
        double G = 0.0;
        for (const BorderRecord& r : records)
            G += r.length;
        // The mean length, for example 2 for edges of 1, 2 and 3, sets the spacing of the curve
        // points and the final edge length. With no border it is 0 and no curves are made.
        G = records.empty() ? 0.0 : static_cast<float>(G / static_cast<double>(records.size()));
        // The smoothed lines serve just for the direction of the border; the records keep the
        // exact positions.
        for (auto& line : lines)
            line->Smoothing(1.0f, 10, 2, 0.0f, nullptr);
        steps.Progress(1, 2);

        // 4. Tangent frames and inward directions.
        auto smoothEdge = [&](BorderRecord& r, long recordNumber) {
            const GMultiLine& line = *lines[static_cast<size_t>(recordLine[static_cast<size_t>(recordNumber)])];
            const GVertex* a = line.GetElm(static_cast<unsigned long>(r.index));
            const GVertex* b = line.GetElm(static_cast<unsigned long>(r.index + 1));
            r.smoothEdge = (a && b) ? GVector3(*b - *a) : r.end - r.start;
        };
        const double accuracy = Util1::AbsoluteAccuracyGet();
        for (size_t i = 0; i < records.size(); ++i) {
            BorderRecord& r = records[i];
            const bool firstOfLoop = static_cast<long>(i) == r.loopFirst;
            // Each round treats the corner where the edge before meets this one. For the first
            // edge of a loop, the edge before is the loop's last.
            const size_t pi = firstOfLoop ? static_cast<size_t>(r.loopLast) : i - 1;
            BorderRecord& p = records[pi];
            smoothEdge(r, static_cast<long>(i));
            // Elsewhere the smoothed edge of the predecessor was set one round earlier; at the
            // start of a loop it has to be worked out here.
            if (firstOfLoop)
                smoothEdge(p, static_cast<long>(pi));
            // The longer edge has more say in the normal at the corner.
            GVector3 N = p.outerNormal * p.length + r.outerNormal * r.length;
            N.SetNormed();
            GVector3 s = Projected(r.smoothEdge + p.smoothEdge, N);
            // Where the border doubles back, the two edges cancel out. The direction then comes
            // from this edge alone, first smoothed, then as it is.
            if (s.Norm() < accuracy)
                s = Projected(r.smoothEdge, N);
            if (s.Norm() < accuracy)
                s = Projected(r.dir, N);
            s.SetNormed();
            // The patch lies to the left of its border: N = (0,0,1) and s = (1,0,0) give (0,1,0).
            const GVector3 inward = N ^ s;
            r.inStart = inward;
            p.inEnd = inward;
        }
        lines.clear();
        // The patch's vertices are about to be replaced, so directions and records are filed by
        // position. Where two loops touch in one point, the first direction is kept.
        std::unordered_map<PosKey, GVector3, PosKeyHash> inwardAt;
        std::unordered_map<EdgeKey, size_t, EdgeKeyHash> recordOf;
        for (size_t i = 0; i < records.size(); ++i) {
            inwardAt.emplace(KeyOf(records[i].start), records[i].inStart);
            recordOf.emplace(EdgeKey{KeyOf(records[i].start), KeyOf(records[i].end)}, i);
        }

        // 5. The patch gets vertices of its own.
        {
            std::unordered_map<GVertex1*, GVertex1*> copyOf;
            for (GTriangle1* t : tris)
                for (GVertex1*& v : t->m_Vertex) {
                    // The map gives triangles that share a corner the same copy, so the patch
                    // stays connected. Refinement and smoothing then move the copies and not the
                    // mesh's vertices.
                    auto it = copyOf.find(v);
                    if (it == copyOf.end()) {
                        auto* w = new GVertex1(GPointDouble(v->x, v->y, v->z));
                        patch->RegisterVertex(w);
                        it = copyOf.emplace(v, w).first;
                    }
                    v = it->second;
                    // v refers to the triangle's own slot, which now holds the copy, so the mesh's
                    // vertex is not altered here.
                    v->m_Triangle = t;
                }
            saved.clear();
        }
        steps.Progress(1, 2);

        // 6. Junction curves into the cloud.
        GPointDouble lo, hi;
        patch->GetBoundingBox(lo, hi, 1);
        const double D = GPointDouble::Distance(lo, hi);
        CurvePoints cloud;
        if (!onlyRefine && G > 0.0) {
            const double G2 = G * G;
            auto sample = [&](UJoinLine& curve, const GPointDouble& a, const GPointDouble& b) {
                const double chord = GPointDouble::Distance(a, b);
                // About one point per mean border length, both ends included: a chord of 2.5 with
                // G = 1 gives 3 + 1 = 4 points. Two is the least.
                const long count = std::max<long>(2, static_cast<long>(std::ceil(chord / G)) + 1);
                return std::unique_ptr<GMultiLine>(curve.GetJunctionLine(count));
            };
            for (size_t ti = tris.size(); ti-- > 0;) {
                GTriangle1* t = tris[ti];
                GPointDouble corner[3];
                GVector3 tangent[3];
                for (long k = 0; k < 3; ++k) {
                    corner[k] = *t->m_Vertex[k];
                    auto it = inwardAt.find(KeyOf(corner[k]));
                    // A corner away from the border has no direction and enters the curve with a
                    // zero tangent.
                    tangent[k] = it != inwardAt.end() ? it->second : GVector3();
                }
                std::unique_ptr<UJoinLine> curve[3];
                std::unique_ptr<GMultiLine> line[3];
                // With equal point counts the side tried first wins, so the order decides which
                // side becomes the base of the rungs.
                const long order[3] = {2, 0, 1};
                long fewest = -1, fewestAligned = -1;
                for (long k : order) {
                    const long k1 = (k + 1) % 3;
                    curve[k] = std::make_unique<UJoinLine>(corner[k], corner[k1], tangent[k], tangent[k1], curvature);
                    line[k] = sample(*curve[k], corner[k], corner[k1]);
                    if (!line[k])
                        throw E_ImpossibleOperation();
                    if (fewest < 0 || line[k]->GetNumber() < line[fewest]->GetNumber())
                        fewest = k;
                    // Remembers the side with the fewest points among those whose two end
                    // directions point the same way; its control point is adjusted below.
                    if (tangent[k] * tangent[k1] > 0.0 &&
                        (fewestAligned < 0 || line[k]->GetNumber() < line[fewestAligned]->GetNumber()))
                        fewestAligned = k;
                }
                // The bend of this curve is fitted to the other two: its control point is
                // projected onto the plane through the nearest pieces of both. With fewer than 3
                // points there is nothing between the ends to bend.
                if (fewestAligned >= 0 && line[fewestAligned]->GetNumber() >= 3) {
                    GPointDouble control;
                    curve[fewestAligned]->GetControlPoint(2, control);
                    GPointDouble pts[4];
                    int n = 0;
                    for (long k = 0; k < 3; ++k) {
                        if (k == fewestAligned)
                            continue;
                        const long near = line[k]->GetClosestPoint(control, nullptr, 0.0, nullptr);
                        if (near < 0)
                            continue;
                        const long last = static_cast<long>(line[k]->GetNumber()) - 1;
                        // The nearest point and one beside it give the local direction. At the end
                        // of the line the one before is taken, as with point 4 of 0 to 4, which is
                        // paired with 3.
                        const long other = near == last ? near - 1 : near + 1;
                        pts[n++] = *line[k]->GetElm(static_cast<unsigned long>(near));
                        pts[n++] = *line[k]->GetElm(static_cast<unsigned long>(std::max(0l, other)));
                    }
                    // Both other curves must have given their two points, otherwise the control
                    // point stays as it is.
                    if (n == 4) {
                        void* ptrs[4] = {&pts[0], &pts[1], &pts[2], &pts[3]};
                        GVector3 normal;
                        GPointDouble centre;
                        Util1::BestPlanePoints(ptrs, 0, 4, normal, centre);
                        GPointDouble moved;
                        if (Util1::ProjPtPlane(moved, centre, normal, control) == 0) {
                            curve[fewestAligned]->SetControlPoint(2, moved);
                            const long k1 = (fewestAligned + 1) % 3;
                            // The line was sampled with the old control point and has to be made
                            // again.
                            line[fewestAligned] = sample(*curve[fewestAligned], corner[fewestAligned], corner[k1]);
                            if (!line[fewestAligned])
                                throw E_ImpossibleOperation();
                        }
                    }
                }
                // Rungs across the triangle between the two other curves.
                std::vector<std::unique_ptr<GMultiLine>> rungs;
                const GMultiLine& A = *line[fewest];
                const GMultiLine& B = *line[(fewest + 1) % 3];
                // A copy, turned round: B starts at the end of A, and C now starts at the start of
                // A, so both climb towards the corner opposite A.
                GMultiLine C(*line[(fewest + 2) % 3]);
                C.Reverse();
                const long nA = static_cast<long>(A.GetNumber());
                // Just the inner points of A carry a rung, since its two ends already lie on B and
                // C.
                for (long ia = nA - 2; nA > 2 && ia >= 1; --ia) {
                    const GPointDouble a = *A.GetElm(static_cast<unsigned long>(ia));
                    double dB = 0.0, dC = 0.0;
                    long iB = B.GetClosestPoint(a, nullptr, 0.0, &dB);
                    long iC = C.GetClosestPoint(a, nullptr, 0.0, &dC);
                    if (iB < 0 || iC < 0)
                        continue;
                    // GetClosestPoint hands back squared distances; the weights need plain ones.
                    dB = std::sqrt(dB);
                    dC = std::sqrt(dC);
                    if (dB + dC <= 0.0)
                        continue;
                    auto rung = std::make_unique<GMultiLine>();
                    rung->InsertLast(a, -1.0f);
                    // The nearer side weighs more: with dB = 3 and dC = 1, C gets 0.75 and B gets
                    // 0.25.
                    const double wC = dB / (dB + dC), wB = dC / (dB + dC);
                    while (iB < static_cast<long>(B.GetNumber()) && iC < static_cast<long>(C.GetNumber())) {
                        const GPointDouble& b = *B.GetElm(static_cast<unsigned long>(iB));
                        const GPointDouble& c = *C.GetElm(static_cast<unsigned long>(iC));
                        rung->InsertLast(c * wC + b * wB, -1.0f);
                        ++iB;
                        ++iC;
                        // Near the opposite corner the two sides come closer than one point
                        // spacing, and further points would just crowd together.
                        if (GPointDouble::DistSquare(b, c) < G2)
                            break;
                    }
                    rungs.push_back(std::move(rung));
                }
                auto addInner = [&](const GMultiLine& l) {
                    // The ends are left out: those of the curves are corners of the patch, and the
                    // first point of a rung is already there as a point of A. Writing j + 1 keeps
                    // the test right for an empty line.
                    for (unsigned long j = 1; j + 1 < l.GetNumber(); ++j)
                        cloud.Add(*l.GetElm(j));
                };
                for (auto& l : line)
                    addInner(*l);
                for (auto& r : rungs)
                    addInner(*r);
            }
        }
        steps.Progress(1, 2);

        // 7. Refinement with smoothing.
        G = std::max(G, D / 50.0);
        double target = D * 0.25;
        // Refines in steps with smoothing between them, so the triangles stay even. With D = 100
        // and G = 5 the targets are 25, 12.5, 6.25 and 5; if G is above a quarter of D, nothing is
        // split here.
        while (G > 0.0 && G <= target) {
            SplitLongEdges(*patch, target);
            steps.Progress(1, 2);
            SmoothPatch(*patch, 10);
            // Once target has reached G it is halved too, which takes it below G and ends the
            // loop.
            if (2.0 * G < target || target == G)
                target /= 2.0;
            else
                target = G;
        }

        // 8. Pulled twice onto the curve points.
        if (!onlyRefine && !cloud.Empty()) {
            cloud.Build();
            const unsigned int n = FittingIterations(curvature);
            for (int pass = 0; pass < 2; ++pass) {
                steps.Progress(1, 2);
                // A vertex takes a value just when the curve point nearest to it lies within two
                // edge lengths of its normal line.
                compared = CompareWithPoints(*patch, cloud, 2.0 * G);
                steps.Progress(1, 2);
                // The vertices between the curves need values as well, or the offset would have no
                // distance to move them by.
                FillMissingValues(*compared);
                offset = compared->OffsetPoly(1, 1.0, 3);
                *patch = *offset;
                // Both pointers are cleared right after the delete, because the error handler
                // below deletes whatever they still hold.
                delete compared;
                compared = nullptr;
                delete offset;
                offset = nullptr;
                SmoothPatch(*patch, n);
                steps.Progress(1, 2);
                // The first pull stretches the patch, so its inner edges are split down to G again
                // and the second pass works on finer triangles.
                if (pass == 0) {
                    SplitLongEdges(*patch, G);
                    SmoothPatch(*patch, n);
                    steps.Progress(1, 2);
                }
            }
        }
        patch->UpdateTriUsing(0);

        // 9. Glue back.
        std::vector<GTriangle1*> back;
        // Taken from the patch itself, since tris lacks the triangles added by refinement. It is a
        // separate list because the patch's table changes while the triangles are moved out.
        for (unsigned long i = 0; i < patch->m_Triangles.GetCount(); ++i)
            back.push_back(patch->m_Triangles.GetAt(i));
        struct Join {
            GTriangle1* t;
            long e;
            GTriangle1* outer;
            long oe;
        };
        std::vector<Join> joins;
        std::unordered_map<GVertex1*, GVertex1*> meshVertexOf;
        const double acc2 = accuracy * accuracy;
        for (GTriangle1* t : back)
            for (long k = 0; k < 3; ++k) {
                if (t->m_Neighbour[k])
                    continue;
                GVertex1* a = t->m_Vertex[k];
                GVertex1* b = t->m_Vertex[(k + 1) % 3];
                // All joins are found before a corner is replaced, while each border edge can
                // still be recognised by its exact end positions.
                auto it = recordOf.find(EdgeKey{KeyOf(*a), KeyOf(*b)});
                if (it == recordOf.end())
                    continue;
                const BorderRecord& r = records[it->second];
                const GPointDouble mid = (*a + *b) * 0.5;
                const GPointDouble rmid = (r.start + r.end) * 0.5;
                if (!r.outer || GPointDouble::DistSquare(mid, rmid) > acc2)
                    continue;
                // The outer triangle runs along the same edge the other way, so the ends are given
                // in reverse.
                const long oe = r.outer->GetEdge(r.meshEnd, r.meshStart);
                // An edge that already has a neighbour is passed over, so existing links are not
                // overwritten.
                if (oe < 0 || r.outer->m_Neighbour[oe])
                    continue;
                joins.push_back({t, k, r.outer, oe});
                meshVertexOf[a] = r.meshStart;
                meshVertexOf[b] = r.meshEnd;
            }
        for (GTriangle1* t : back) {
            patch->UnregisterTriangle(t);
            for (GVertex1*& v : t->m_Vertex) {
                auto it = meshVertexOf.find(v);
                // The border corners become the mesh's own vertices again, before the triangle is
                // registered with the mesh and the search structure.
                if (it != meshVertexOf.end())
                    v = it->second;
            }
            t->m_Poly = mesh;
            mesh->RegisterTriangle(t);
            if (extra)
                extra->Insert(t);
        }
        // From here the triangles belong to the mesh, so the error handler must no longer delete
        // the patch.
        glued = true;
        for (const Join& j : joins) {
            j.t->m_Neighbour[j.e] = j.outer;
            j.outer->m_Neighbour[j.oe] = j.t;
            // The corner is now a mesh vertex, and it gets a triangle that holds it.
            j.t->m_Vertex[j.e]->m_Triangle = j.t;
        }

        // 10. The patch's own vertices: the replaced ones go, the rest join
        // the mesh.
        std::vector<GVertex1*> own;
        for (unsigned long i = 0; i < patch->m_Vertices.GetCount(); ++i)
            own.push_back(patch->m_Vertices.GetAt(i));
        // The patch gives up its vertices before it is deleted, because some go to the mesh and
        // the others are deleted one by one.
        patch->m_Vertices.Clear();
        for (GVertex1* v : own) {
            if (meshVertexOf.count(v)) {
                // No triangle uses this copy any more; the mesh's own vertex has taken its place.
                delete v;
            } else {
                v->m_WorkPtr = nullptr;
                mesh->RegisterVertex(v);
            }
        }
        delete patch;
        patch = nullptr;
        return 0;
    } catch (...) {
        delete compared;
        delete offset;
        // Before gluing, the patch still owns its triangles and goes with them. The mesh has
        // already lost them, so its vertex references are brought up to date.
        if (!glued) {
            delete patch;
            mesh->UpdateTriUsing(0);
        }
        return E_Exception::CatchToBuffer(error);
    }
}

// Fusion of meshes: the soup merge of the mesh structure, then, on request,
// the closing of gaps between free borders that run side by side (each
// border vertex is inserted into the nearest free edge across the gap,
// nearest gaps first) and the filling of the holes that remain.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SelPrcTriPnt.h"
#include "core/meshedit/FusionBorderWeld.h"
#include "core/polyline/GMultiLine.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VertexOctree.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"

namespace {

// Border triangles on a uniform grid: each triangle is listed in every cell
// its box, grown by the search distance, meets, so the cell of a vertex
// lists every border triangle that may hold a free edge within reach. A
// triangle cut in two stays listed where it was (its half is still inside
// that box), which only costs a test.
class BorderGrid {
public:
    BorderGrid(double cell, double reach) : m_Cell(cell), m_Reach(reach) {}

    void Insert(GTriangle1* t)
    {
        double lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = hi[a] = Coord(*t->m_Vertex[0], a);
            for (int k = 1; k < 3; ++k) {
                lo[a] = std::min(lo[a], Coord(*t->m_Vertex[k], a));
                hi[a] = std::max(hi[a], Coord(*t->m_Vertex[k], a));
            }
        }
        int64_t l[3], h[3];
        for (int a = 0; a < 3; ++a) {
            l[a] = Index(lo[a] - m_Reach);
            h[a] = Index(hi[a] + m_Reach);
        }
        for (int64_t i = l[0]; i <= h[0]; ++i)
            for (int64_t j = l[1]; j <= h[1]; ++j)
                for (int64_t k = l[2]; k <= h[2]; ++k)
                    m_Cells[Key(i, j, k)].push_back(t);
    }

    const std::vector<GTriangle1*>* At(const GPointDouble& p) const
    {
        auto it = m_Cells.find(Key(Index(p.x), Index(p.y), Index(p.z)));
        return it == m_Cells.end() ? nullptr : &it->second;
    }

    // The nearest free edge to v as SelPrcTriPnt defines it, among the
    // triangles listed in v's cell.
    GTriangle1* Nearest(const GVertex1& v, float maxSquared, float nearBound, float& found) const
    {
        SelPrcTriPnt query(v, maxSquared, nearBound);
        SelectHit best{nullptr, 1e38f};
        if (const auto* list = At(v))
            for (GTriangle1* t : *list)
                query.TestElement(t, &best);
        found = best.value;
        return static_cast<GTriangle1*>(best.element);
    }

private:
    static double Coord(const GPointDouble& p, int a) { return a == 0 ? p.x : (a == 1 ? p.y : p.z); }
    int64_t Index(double c) const { return static_cast<int64_t>(std::floor(c / m_Cell)); }
    static uint64_t Key(int64_t i, int64_t j, int64_t k)
    {
        return (static_cast<uint64_t>(i) * 73856093u) ^ (static_cast<uint64_t>(j) * 19349663u) ^
               (static_cast<uint64_t>(k) * 83492791u);
    }

    double m_Cell;
    double m_Reach;
    // Hash collisions only add candidates, never lose one.
    std::unordered_map<uint64_t, std::vector<GTriangle1*>> m_Cells;
};

struct Candidate {
    float squared;
    GVertex1* vertex;
    GTriangle1* triangle;
};

// The free edge of t on which v projects strictly inside, within squared
// distance bound: its index, or -1.
long FreeEdgeWithin(GTriangle1* t, const GVertex1& v, double bound)
{
    for (long i = 0; i < 3; ++i) {
        if (t->m_Neighbour[i])
            continue;
        const GPointDouble& a = *t->m_Vertex[i];
        const GPointDouble& b = *t->m_Vertex[(i + 1) % 3];
        GPointDouble foot;
        const double s = Util1::ProjPtLine(foot, v, a, b, 1);
        if (s > 0.0 && s < 1.0 && GPointDouble::DistSquare(foot, v) <= bound)
            return i;
    }
    return -1;
}

// Links t across its edge i with the triangle of list that joins the same
// two vertices; true when one was found.
bool LinkAcross(GTriangle1* t, long i, const std::vector<GTriangle1*>* list)
{
    if (!list)
        return false;
    GVertex1* a = t->m_Vertex[i];
    GVertex1* b = t->m_Vertex[(i + 1) % 3];
    for (GTriangle1* o : *list) {
        if (o == t)
            continue;
        const long e = o->GetEdge(a, b) >= 0 ? o->GetEdge(a, b) : o->GetEdge(b, a);
        if (e < 0 || o->m_Neighbour[e])
            continue;
        t->m_Neighbour[i] = o;
        o->m_Neighbour[e] = t;
        return true;
    }
    return false;
}

struct TableOwner {
    TableSimpleOf<GPolyhedron>* table = nullptr;
    ~TableOwner()
    {
        if (table)
            GPolyhedron::DestroyTable(table, 1);
    }
    TableSimpleOf<GPolyhedron>* Release()
    {
        auto* t = table;
        table = nullptr;
        return t;
    }
};

// Closes the gaps between parallel borders of the merged meshes and merges
// again; the new table replaces merged's.
TableSimpleOf<GPolyhedron>* CloseParallelGaps(TableOwner& merged, Thermometer* thermometer, float tolerance,
                                              float distance)
{
    const float accuracy = tolerance != 0.0f ? tolerance : Util1::AbsoluteAccuracyGet();
    const float tol2 = accuracy * accuracy;
    const float search2 = distance != 0.0f ? distance * distance : tol2;

    unsigned long triangleCount = 0;
    for (unsigned long m = 0; m < merged.table->m_Count; ++m)
        triangleCount += merged.table->GetAt(m)->m_Triangles.GetCount();
    ThermProgress progress(thermometer, VtnString("Fusion of parallel contours..."),
                           static_cast<unsigned int>(std::max(2ul * triangleCount, 1ul)));

    // One working mesh W holding every triangle, vertices shared by the
    // meshes welded into one (they were split apart only where the
    // rebuild found a non-manifold contact).
    auto work = std::make_unique<GPolyhedron>();
    {
        VertexOctree welder;
        std::unordered_map<GVertex1*, GVertex1*> copyOf;
        for (unsigned long m = 0; m < merged.table->m_Count; ++m) {
            GPolyhedron* s = merged.table->GetAt(m);
            for (auto it = s->m_Triangles.First(); it != s->m_Triangles.End(); ++it) {
                GTriangle1* t = *it;
                progress.Progress(1, 2);
                GVertex1* corners[3];
                for (int k = 0; k < 3; ++k) {
                    int isNew = 0;
                    GVertex1* kept = welder.FindOrInsert(t->m_Vertex[k], accuracy, nullptr, &isNew);
                    GVertex1*& copy = copyOf[kept];
                    if (!copy) {
                        copy = new GVertex1(static_cast<const GVertex1&>(*kept));
                        work->RegisterVertex(copy);
                    }
                    corners[k] = copy;
                }
                auto* n = new GTriangle1(work.get(), corners[0], corners[1], corners[2]);
                n->m_Flags = t->m_Flags & GTriangle1::LowBitsMask;
                n->m_TextureNumber = t->m_TextureNumber;
                work->RegisterTriangle(n);
                t->m_Link = n;
            }
        }
        for (unsigned long m = 0; m < merged.table->m_Count; ++m) {
            GPolyhedron* s = merged.table->GetAt(m);
            for (auto it = s->m_Triangles.First(); it != s->m_Triangles.End(); ++it) {
                GTriangle1* t = *it;
                auto* n = static_cast<GTriangle1*>(t->m_Link);
                for (int k = 0; k < 3; ++k)
                    n->m_Neighbour[k] = t->m_Neighbour[k] ? static_cast<GTriangle1*>(t->m_Neighbour[k]->m_Link)
                                                          : nullptr;
            }
            for (auto it = s->m_Triangles.First(); it != s->m_Triangles.End(); ++it)
                (*it)->m_Link = nullptr;
        }
    }
    GPolyhedron::DestroyTable(merged.Release(), 1);

    // Border triangles and border vertices (each once).
    std::vector<GTriangle1*> borderTriangles;
    std::vector<GVertex1*> borderVertices;
    std::unordered_set<GVertex1*> seen;
    double extent = 0.0;
    for (auto it = work->m_Triangles.First(); it != work->m_Triangles.End(); ++it) {
        GTriangle1* t = *it;
        bool border = false;
        for (int i = 0; i < 3; ++i) {
            if (t->m_Neighbour[i])
                continue;
            border = true;
            for (int k : {i, (i + 1) % 3})
                if (seen.insert(t->m_Vertex[k]).second)
                    borderVertices.push_back(t->m_Vertex[k]);
        }
        if (border) {
            borderTriangles.push_back(t);
            extent += std::sqrt(t->GetMaxSquareEdge());
        }
    }

    auto result = std::make_unique<TableSimpleOf<GPolyhedron>>();
    if (borderVertices.empty()) {
        result->RecordNewElm(work.release());
        return result.release();
    }

    const double reach = std::sqrt(static_cast<double>(search2));
    const double cell = std::max(reach, extent / static_cast<double>(borderTriangles.size()));
    BorderGrid grid(cell, reach);
    for (GTriangle1* t : borderTriangles)
        grid.Insert(t);

    progress.RecalculateRatio(static_cast<unsigned int>(2 * borderVertices.size()));
    std::vector<Candidate> candidates;
    for (GVertex1* v : borderVertices) {
        progress.Progress(1, 2);
        float found = 0.0f;
        if (GTriangle1* t = grid.Nearest(*v, search2, tol2, found))
            candidates.push_back({found, v, t});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.squared < b.squared; });

    progress.RecalculateRatio(static_cast<unsigned int>(std::max<size_t>(candidates.size(), 1)));
    for (const Candidate& c : candidates) {
        progress.Progress(1, 2);
        GVertex1* v = c.vertex;
        GTriangle1* t = c.triangle;
        long edge = FreeEdgeWithin(t, *v, c.squared);
        if (edge < 0) {
            // t was cut meanwhile: the nearest free edge again, kept only at
            // the distance the query found.
            float found = 0.0f;
            t = grid.Nearest(*v, search2, tol2, found);
            edge = -1;
            for (long i = 0; t && i < 3 && edge < 0; ++i) {
                if (t->m_Neighbour[i])
                    continue;
                GPointDouble foot;
                Util1::ProjPtLine(foot, *v, *t->m_Vertex[i], *t->m_Vertex[(i + 1) % 3], 0);
                if (Cmp::EqualR(static_cast<float>(GPointDouble::DistSquare(foot, *v)), found))
                    edge = i;
            }
            if (edge < 0)
                continue;
        }
        // t = (a, b, c) with edge a-b free becomes (a, v, c), and t2 = (v, b, c).
        GVertex1* a = t->m_Vertex[edge];
        GVertex1* b = t->m_Vertex[(edge + 1) % 3];
        GVertex1* third = t->m_Vertex[(edge + 2) % 3];
        if (v == a || v == b || v == third)
            continue;
        GTriangle1* acrossBC = t->m_Neighbour[(edge + 1) % 3];
        GTriangle1* acrossCA = t->m_Neighbour[(edge + 2) % 3];
        auto* t2 = new GTriangle1(work.get(), v, b, third);
        t2->m_Flags = t->m_Flags & GTriangle1::LowBitsMask;
        t2->m_TextureNumber = t->m_TextureNumber;
        work->RegisterTriangle(t2);
        if (acrossBC && acrossBC->GetEdge(third, b) >= 0) {
            t2->m_Neighbour[1] = acrossBC;
            acrossBC->m_Neighbour[acrossBC->GetEdge(third, b)] = t2;
        }
        t2->m_Neighbour[2] = t;
        t->m_Vertex[0] = a;
        t->m_Vertex[1] = v;
        t->m_Vertex[2] = third;
        t->SetNeighbours(nullptr, t2, acrossCA);
        if (!LinkAcross(t, 0, grid.At(*v)))
            LinkAcross(t2, 0, grid.At(*v));
        grid.Insert(t);
        grid.Insert(t2);
    }

    TableSimpleOf<GPolyhedron> alone;
    alone.RecordNewElm_I(work.get());
    TableSimpleOf<GPolyhedron>* again = GPolyhedron::FusionMerge(alone, thermometer, nullptr, tolerance);
    alone.Clear();
    return again;
}

// Whether the gap closing would find a free edge across a gap for any
// border vertex of the merged meshes (it then changes them): the same grid
// and query as CloseParallelGaps over the triangles that keep a free edge.
bool HasParallelGaps(const std::vector<GTriangle1*>& borderTriangles, float tolerance, float distance)
{
    const float accuracy = tolerance != 0.0f ? tolerance : Util1::AbsoluteAccuracyGet();
    const float tol2 = accuracy * accuracy;
    const float search2 = distance != 0.0f ? distance * distance : tol2;
    std::vector<GVertex1*> borderVertices;
    std::unordered_set<GVertex1*> seen;
    double extent = 0.0;
    for (GTriangle1* t : borderTriangles) {
        for (int i = 0; i < 3; ++i) {
            if (t->m_Neighbour[i])
                continue;
            for (int k : {i, (i + 1) % 3})
                if (seen.insert(t->m_Vertex[k]).second)
                    borderVertices.push_back(t->m_Vertex[k]);
        }
        extent += std::sqrt(t->GetMaxSquareEdge());
    }
    if (borderVertices.empty())
        return false;
    const double reach = std::sqrt(static_cast<double>(search2));
    BorderGrid grid(std::max(reach, extent / static_cast<double>(borderTriangles.size())), reach);
    for (GTriangle1* t : borderTriangles)
        grid.Insert(t);
    for (GVertex1* v : borderVertices) {
        float found = 0.0f;
        if (grid.Nearest(*v, search2, tol2, found))
            return true;
    }
    return false;
}

// Mode 2 leaves open the largest loops: the outer border of a patch stays
// while the holes inside it are filled.
void FillHoles(GPolyhedron& mesh, long mode)
{
    unsigned long maxEdges = 999999;
    if (mode == 2) {
        std::unique_ptr<TableSimpleOf<GMultiLine>> loops(mesh.ContourPolyhedron());
        if (!loops)
            return;
        unsigned long largest = 0;
        for (unsigned long i = 0; i < loops->m_Count; ++i)
            largest = std::max(largest, loops->GetAt(i)->GetNumber());
        const unsigned long count = loops->m_Count;
        loops->DeleteAll();
        // A loop repeats its first point last: edges = points - 1.
        if (count < 2 || largest < 3)
            return;
        maxEdges = largest - 2;
    }
    mesh.FillOrSmoothHoles(-1.0, -1.0f, maxEdges, 1, nullptr, nullptr, 0.0f);
}

}  // namespace

TableSimpleOf<GPolyhedron>* GPolyhedron::Fusion(const TableSimpleOf<GPolyhedron>& meshes, long mode, char*, long&,
                                                Thermometer* progress, char* error, float tolerance, float distance)
{
    try {
        // Meshes that meet only along their free borders are welded there
        // alone; others are rebuilt as a soup.
        TableOwner merged;
        std::vector<GTriangle1*> border;
        merged.table = FusionBorderWeld::Merge(meshes, tolerance, progress, &border);
        const bool borderWeld = merged.table != nullptr;
        if (!borderWeld)
            merged.table = FusionMerge(meshes, progress, nullptr, tolerance);
        if (mode <= 0 || mode > 3)
            return merged.Release();
        // Without a gap to close, the closing would weld and rebuild the
        // border-welded meshes into themselves.
        TableOwner closed;
        if (borderWeld && !HasParallelGaps(border, tolerance, distance))
            closed.table = merged.Release();
        else
            closed.table = CloseParallelGaps(merged, progress, tolerance, distance);
        if (mode >= 2 && closed.table && closed.table->m_Count == 1)
            FillHoles(*closed.table->GetAt(0), mode);
        return closed.Release();
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}

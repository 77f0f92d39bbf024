// The refined, crease-split copy of a mesh for inspection.
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/mesh/GPolyGlTables.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/VtnTriangleSurf.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"

namespace {

// Needs strictly more than 80 percent of the vertices to report type 0: of ten vertices, eight
// give 80 > 80 and fail, nine pass. An empty mesh gives false.
bool CarriesNormals(const GPolyhedron& mesh)
{
    const unsigned long nv = mesh.m_Vertices.GetCount();
    unsigned long with = 0;
    for (unsigned long i = 0; i < nv; ++i)
        with += mesh.m_Vertices.GetAt(i)->NormalCompressedType() == 0 ? 1 : 0;
    return nv > 0 && with * 10 > nv * 8;
}

// Splits edge e of t at m (bisection of t and of its neighbour across e),
// keeping every neighbour link reciprocal.
void SplitEdge(GPolyhedron& mesh, GTriangle1* t, int e, GVertex1* m)
{
    GVertex1* a = t->m_Vertex[e];
    GVertex1* b = t->m_Vertex[(e + 1) % 3];
    GTriangle1* n = t->m_Neighbour[e];
    std::vector<GTriangle1*> touched;
    auto splitOne = [&](GTriangle1* x, GVertex1* from, GVertex1* to) {
        // x runs from -> to on one edge; it becomes (from, m, c) and a new
        // triangle (m, to, c).
        int k = 0;
        // The edge must run from -> to in x, as the search has no other exit. That is why the
        // neighbour across the edge is split with a and b swapped: adjacent triangles must have
        // consistent orientation.
        while (!(x->m_Vertex[k] == from && x->m_Vertex[(k + 1) % 3] == to))
            ++k;
        GVertex1* c = x->m_Vertex[(k + 2) % 3];
        GTriangle1* outer = x->m_Neighbour[(k + 1) % 3];  // across to -> c
        auto* y = new GTriangle1(&mesh, m, to, c);
        y->m_Flags = x->LoadFlags();
        y->m_TextureNumber = x->m_TextureNumber;
        for (int q = 0; q < 3; ++q)
            y->m_Normal[q] = x->m_Normal[q];
        x->m_Vertex[(k + 1) % 3] = m;
        // After the cut x no longer contains the vertex to, so a link from it to x would be stale.
        // The vertices from and c remain in x and keep their links.
        if (to->m_Triangle == x)
            to->m_Triangle = y;
        m->m_Triangle = x;
        // y takes x's link across to -> c.
        x->m_Neighbour[(k + 1) % 3] = nullptr;
        // The triangle beyond to -> c now borders y, so its back link must move from x to y.
        if (outer)
            for (GTriangle1*& back : outer->m_Neighbour)
                if (back == x)
                    back = y;
        y->m_Neighbour[1] = outer;
        x->m_Neighbour[(k + 1) % 3] = y;  // x: m -> c, y: c -> m (edge 2)
        y->m_Neighbour[2] = x;
        x->m_Neighbour[k] = nullptr;      // from -> m, linked below
        y->m_Neighbour[0] = nullptr;      // m -> to, linked below
        mesh.RegisterTriangle(y);
        touched.push_back(x);
        touched.push_back(y);
    };
    splitOne(t, a, b);
    if (n)
        splitOne(n, b, a);
    // Link the four halves across the split edge.
    for (GTriangle1* x : touched)
        for (int k = 0; k < 3; ++k) {
            if (x->m_Neighbour[k])
                continue;
            GVertex1* p = x->m_Vertex[k];
            GVertex1* q = x->m_Vertex[(k + 1) % 3];
            // Edges that do not touch m may be null because they lie on the mesh border, and they
            // must stay so. Without a neighbour n, the two halves of the split edge also find no
            // partner and remain border edges.
            if (p != m && q != m)
                continue;
            for (GTriangle1* z : touched)
                for (int j = 0; j < 3; ++j)
                    if (z != x && z->m_Vertex[j] == q && z->m_Vertex[(j + 1) % 3] == p) {
                        x->m_Neighbour[k] = z;
                        z->m_Neighbour[j] = x;
                    }
        }
}

}  // namespace

// Builds a separate mesh that the caller owns, or returns null with the failure written to error.
// A copy with enough vertex normals keeps its vertices unsplit and has new points placed on a
// curved patch. Otherwise it is split along creases and refined with plain midpoints. A maxEdge of
// 0 turns refinement off.
GPolyhedron* GPolyhedron::CopyForCompare(float creaseAngle, float maxEdge, Thermometer* progress, char* error)
{
    std::unique_ptr<GPolyhedron> copy;
    try {
        // The angle is in radians and compared through its cosine; 0 selects 0.866, about 30
        // degrees.
        const double c = creaseAngle == 0.0f ? 0.866 : std::cos(static_cast<double>(creaseAngle));
        // The copy is made without the source's search structure.
        auto* search = static_cast<GTriangle1Search*>(OptimStruct(2, 1, nullptr));
        // The source is altered for the duration of the copy, so nothing else may use its search
        // structure meanwhile. Both the normal and the throwing path put the pointer back.
        m_Search = nullptr;
        try {
            copy.reset(new GPolyhedron(*this));
        } catch (...) {
            m_Search = search;
            throw;
        }
        m_Search = search;

        const bool normals = CarriesNormals(*copy);
        if (!normals)
            GPolyGlTables::SplitAlongCreases(*copy, c);

        const double extent = GetMaxDimension();
        // A positive maxEdge is a length, and a negative one divides the largest dimension. With
        // an extent of 200, -1 gives 200 / 40 = 5 and -100 gives 2.
        double edge = maxEdge;
        if (maxEdge == -1.0f)
            edge = extent / 40.0;
        else if (maxEdge < 0.0f)
            edge = extent / -static_cast<double>(maxEdge);
        const bool refine = maxEdge != 0.0f && edge > 0.0;
        if (refine) {
            const double limit = edge * edge;
            const double ratio = extent / edge;
            // The estimate only scales the progress display. With 1000 triangles and a ratio of 40
            // it is (1000 + 17600) * 2 = 37200. The cap keeps the conversion to unsigned int in
            // range.
            ThermProgress steps(progress, VtnString("Computing polyhedron copy..."),
                                static_cast<unsigned int>(std::min(4e9, (copy->m_Triangles.GetCount() + 11.0 * ratio * ratio) * 2.0)));
            for (unsigned long i = 0; i < copy->m_Triangles.GetCount(); ++i)
                for (short k = 0; k < 3; ++k)
                    copy->m_Triangles.GetAt(i)->SetEdgeFlag(k, 0);
            unsigned long start = 0;
            unsigned long done = 0;
            // Passes repeat until one splits nothing. Triangles appended by a split are reached in
            // the same pass because the count is read again at each step, but a neighbour with a
            // lower index may have been cut after its visit. The next pass therefore starts at the
            // lowest such index.
            for (bool changed = true; changed;) {
                changed = false;
                unsigned long restart = copy->m_Triangles.GetCount();
                for (unsigned long i = start; i < copy->m_Triangles.GetCount(); ++i) {
                    GTriangle1* t = copy->m_Triangles.GetAt(i);
                    // Bisects t until its longest edge is within the limit; t keeps one half each
                    // time and the other is appended. With a limit of 5, an edge of 20 goes to 10
                    // and then 5, which is accepted.
                    for (;;) {
                        double e[3];
                        for (int k = 0; k < 3; ++k)
                            e[k] = GPointDouble::DistSquare(*t->m_Vertex[k], *t->m_Vertex[(k + 1) % 3]);
                        // Ties go to the later edge: squared lengths 9, 9, 4 select edge 1, and
                        // three equal ones select edge 2.
                        const int longest = (e[1] < e[0] && e[0] > e[2]) ? 0 : (e[1] > e[2] ? 1 : 2);
                        // Written as a negation so that a NaN length ends the loop instead of
                        // splitting again.
                        if (!(e[longest] > limit))
                            break;
                        GVertex1* a = t->m_Vertex[longest];
                        GVertex1* b = t->m_Vertex[(longest + 1) % 3];
                        auto* m = new GVertex1((a->x + b->x) * 0.5, (a->y + b->y) * 0.5, (a->z + b->z) * 0.5);
                        copy->RegisterVertex(m);
                        if (normals) {
                            VtnTriangleSurf patch(*t, 0.9f);
                            GPointDouble on;
                            // Row k holds the corner weights for the middle of edge k, so edge 2,
                            // from corner 2 to corner 0, uses 0.5, 0, 0.5. If the patch cannot be
                            // evaluated, m stays at the straight midpoint.
                            const double w[3][3] = {{0.5, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.5, 0.0, 0.5}};
                            if (patch.GetState() == 0 &&
                                patch.EvalPoint(w[longest][0], w[longest][1], w[longest][2], &on) == 0) {
                                m->x = on.x;
                                m->y = on.y;
                                m->z = on.z;
                                GVector3 na, nb;
                                if (a->NormalCompressedGet(na) >= 0 && b->NormalCompressedGet(nb) >= 0) {
                                    GVector3 mean = na + nb;
                                    // Opposite normals cancel to a zero vector that has no
                                    // direction to normalise, so m is then given no normal.
                                    if (mean.SquareNorm() > 0.0) {
                                        mean.SetNormed();
                                        m->NormalCompressedSet(mean, 0);
                                    }
                                }
                            }
                        }
                        // Must be read before the split, which replaces the link across this edge.
                        if (GTriangle1* n = t->m_Neighbour[longest]; n && n->m_Index < restart)
                            restart = n->m_Index;
                        SplitEdge(*copy, t, longest, m);
                        changed = true;
                        if (++done % 1024 == 0)
                            steps.Progress(static_cast<double>(done), 1);
                    }
                }
                // Any split raises the count above restart, so 0 is chosen only after an unchanged
                // pass, when the loop ends anyway.
                start = restart < copy->m_Triangles.GetCount() ? restart : 0;
            }
        }
        // Built after refinement so that it covers the added triangles, and only when the source
        // had a search structure.
        if (search)
            copy->m_Search = new GTriangle1SearchOctree(copy.get(), nullptr);
        char text[BadIntegrityTextSize];
        // A refined mesh that fails the integrity check is rebuilt from its fused form and copied
        // once more. Passing 0 as maxEdge disables refinement, and with it this branch, so the
        // recursion goes one level deep. The intermediate copy is freed on return.
        if (refine && copy->BadIntegrity(nullptr, text, nullptr, 0)) {
            TableSimpleOf<GPolyhedron> one;
            one.RecordNewElm_I(copy.get());
            std::unique_ptr<TableSimpleOf<GPolyhedron>> fused(FusionMerge(one, nullptr, error, 0.0f));
            if (!fused)
                throw E_ImpossibleOperation();
            copy->Clear();
            copy->AddCompound(*fused, 0, nullptr);
            DestroyTable(fused.release(), 1);
            return copy->CopyForCompare(creaseAngle, 0.0f, progress, error);
        }
        return copy.release();
    } catch (...) {
        copy.reset();
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}

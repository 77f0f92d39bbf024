// The refined, crease-split copy of a mesh for inspection: long edges are
// split at their midpoints and both sides re-filled by the Delaunay cavity
// of the point insertion, so that the refined triangles stay well shaped.
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/mesh/GPolyGlTables.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/NewTriangleTracking.h"
#include "core/mesh/TriangleRecordList.h"
#include "core/mesh/VtnRecursVoro.h"
#include "core/mesh/VtnTriangleSurf.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/ThermProgress.h"

namespace {

bool CarriesNormals(const GPolyhedron& mesh)
{
    const unsigned long nv = mesh.m_Vertices.GetCount();
    unsigned long with = 0;
    for (unsigned long i = 0; i < nv; ++i)
        with += mesh.m_Vertices.GetAt(i)->NormalCompressedType() == 0 ? 1 : 0;
    return nv > 0 && with * 10 > nv * 8;
}

// Splits edge e of t at m (bisection of t and of its neighbour across e),
// keeping every neighbour link reciprocal. The fallback when the cavity
// search refuses a side, so that every pass shortens the edge it chose.
void BisectEdge(GPolyhedron& mesh, GTriangle1* t, int e, GVertex1* m)
{
    GVertex1* a = t->m_Vertex[e];
    GVertex1* b = t->m_Vertex[(e + 1) % 3];
    GTriangle1* n = t->m_Neighbour[e];
    std::vector<GTriangle1*> touched;
    auto splitOne = [&](GTriangle1* x, GVertex1* from, GVertex1* to) {
        // x runs from -> to on one edge; it becomes (from, m, c) and a new
        // triangle (m, to, c).
        int k = 0;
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
        if (to->m_Triangle == x)
            to->m_Triangle = y;
        m->m_Triangle = x;
        // y takes x's link across to -> c.
        x->m_Neighbour[(k + 1) % 3] = nullptr;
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

// Unit normal of t, or zero for a triangle without area.
GVector3 UnitNormal(GTriangle1* t)
{
    GVector3 n = t->GetNormal(0);
    if (n.SquareNorm() > 0.0)
        n.SetNormed();
    return n;
}

// The working frame of a side: its Z axis is the side triangle's unit
// normal, rebuilt only when that normal leaves the current axis.
struct SideFrame {
    Matrix3x3 frame;
    GVector3 axis;
    bool valid = false;

    void Follow(const GVector3& n)
    {
        if (valid && axis * n >= 0.999999)
            return;
        frame.InitLandmarkZ(n);
        axis = n;
        valid = true;
    }
};

// Inserts m on edge e of t (and on the neighbour's side of it) by the
// Delaunay cavities of both sides, re-filled as fans around m. False, with
// nothing changed, when a side gives no cavity.
bool CavitySplit(GPolyhedron& mesh, GTriangle1* t, int e, GVertex1* m, SideFrame& frames)
{
    GVertex1* A = t->m_Vertex[e];
    GVertex1* B = t->m_Vertex[(e + 1) % 3];
    GTriangle1* N = t->m_Neighbour[e];
    const long depth = static_cast<long>(VtnRecursVoro::Limit(6));

    struct Side {
        Matrix3x3 frame;
        GVector3 axis;
        TriangleRecordList cavity;
    } sides[2];
    auto search = [&](Side& side, GTriangle1* start, GVertex1* from, GVertex1* to) {
        frames.Follow(UnitNormal(start));
        side.frame = frames.frame;
        side.axis = frames.axis;
        GPointDouble f3, t3;
        Matrix3x3::ProductMatrixPoint(side.frame, *from, f3);
        Matrix3x3::ProductMatrixPoint(side.frame, *to, t3);
        GPointDouble m3((f3.x + t3.x) / 2.0, (f3.y + t3.y) / 2.0, 0.0);
        side.cavity = mesh.InsertPointVoro3D(depth, nullptr, m, &m3, &side.frame, start, from, to, &f3, &t3, from,
                                             to, &f3, &t3, nullptr, 0.0, 1, &side.axis, 0.0f, 0);
        return side.cavity.m_Records.m_Count > 0;
    };
    if (!search(sides[0], t, B, A) || (N && !search(sides[1], N, A, B)))
        return false;

    mesh.RegisterVertex(m);
    GTriangle1* first[2] = {nullptr, nullptr};
    GTriangle1* last[2] = {nullptr, nullptr};
    sides[0].cavity.Prepend(B, 1, nullptr, sides[0].cavity.m_Triangle);
    sides[0].cavity.Append(A, 1, t, nullptr);
    mesh.FanFillCavity(&sides[0].cavity.m_Records, m, &first[0], &last[0], &sides[0].axis, nullptr);
    if (N) {
        sides[1].cavity.Prepend(A, 1, nullptr, sides[1].cavity.m_Triangle);
        sides[1].cavity.Append(B, 1, N, nullptr);
        mesh.FanFillCavity(&sides[1].cavity.m_Records, m, &first[1], &last[1], &sides[1].axis, nullptr);
        if (first[0] && last[1]) {
            first[0]->m_Neighbour[2] = last[1];
            last[1]->m_Neighbour[1] = first[0];
        }
        if (last[0] && first[1]) {
            last[0]->m_Neighbour[1] = first[1];
            first[1]->m_Neighbour[2] = last[0];
        }
    }
    return true;
}

}  // namespace

GPolyhedron* GPolyhedron::CopyForCompare(float creaseAngle, float maxEdge, Thermometer* progress, char* error)
{
    std::unique_ptr<GPolyhedron> copy;
    try {
        const double c = creaseAngle == 0.0f ? 0.866 : std::cos(static_cast<double>(creaseAngle));
        // The copy is made without the source's search structure.
        auto* search = static_cast<GTriangle1Search*>(OptimStruct(2, 1, nullptr));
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
        double edge = maxEdge;
        if (maxEdge == -1.0f)
            edge = extent / 40.0;
        else if (maxEdge < 0.0f)
            edge = extent / -static_cast<double>(maxEdge);
        const bool refine = maxEdge != 0.0f && edge > 0.0;
        if (refine) {
            const double limit = edge * edge;
            const double ratio = extent / edge;
            ThermProgress steps(progress, VtnString("Computing polyhedron copy..."),
                                static_cast<unsigned int>(std::min(4e9, (copy->m_Triangles.GetCount() + 11.0 * ratio * ratio) * 2.0)));
            for (unsigned long i = 0; i < copy->m_Triangles.GetCount(); ++i)
                for (short k = 0; k < 3; ++k)
                    copy->m_Triangles.GetAt(i)->SetEdgeFlag(k, 0);
            NewTriangleTracking tracking(*copy);
            SideFrame frames;
            // A refinement that keeps splitting far beyond what the extent
            // asks for has met a configuration it cannot resolve.
            const double splitCap = 64.0 * (copy->m_Triangles.GetCount() + 11.0 * ratio * ratio) + 1e6;
            unsigned long done = 0;
            // Passes run from the lowest slot that received a new triangle
            // behind the scan; the refinement ends after a pass from slot 0
            // that splits nothing.
            unsigned long start = 0;
            for (;;) {
                bool changed = false;
                unsigned long restart = ~0ul;
                for (unsigned long i = start; i < copy->m_Triangles.GetCount();) {
                    GTriangle1* t = copy->m_Triangles.GetAt(i);
                    double e[3];
                    for (int k = 0; k < 3; ++k)
                        e[k] = GPointDouble::DistSquare(*t->m_Vertex[k], *t->m_Vertex[(k + 1) % 3]);
                    const int longest = (e[1] < e[0] && e[0] > e[2]) ? 0 : (e[1] > e[2] ? 1 : 2);
                    if (!(e[longest] > limit)) {
                        ++i;
                        continue;
                    }
                    GVertex1* a = t->m_Vertex[longest];
                    GVertex1* b = t->m_Vertex[(longest + 1) % 3];
                    auto* m = new GVertex1((a->x + b->x) * 0.5, (a->y + b->y) * 0.5, (a->z + b->z) * 0.5);
                    if (normals) {
                        VtnTriangleSurf patch(*t, 0.9f);
                        GPointDouble on;
                        const double w[3][3] = {{0.5, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.5, 0.0, 0.5}};
                        if (patch.GetState() == 0 &&
                            patch.EvalPoint(w[longest][0], w[longest][1], w[longest][2], &on) == 0) {
                            m->x = on.x;
                            m->y = on.y;
                            m->z = on.z;
                            GVector3 na, nb;
                            if (a->NormalCompressedGet(na) >= 0 && b->NormalCompressedGet(nb) >= 0) {
                                GVector3 mean = na + nb;
                                if (mean.SquareNorm() > 0.0) {
                                    mean.SetNormed();
                                    m->NormalCompressedSet(mean, 0);
                                }
                            }
                        }
                    }
                    bool split = false;
                    try {
                        split = CavitySplit(*copy, t, longest, m, frames);
                    } catch (...) {
                        if (m->m_Index == GVertex::NoIndex)
                            delete m;
                        throw;
                    }
                    if (!split) {
                        copy->RegisterVertex(m);
                        BisectEdge(*copy, t, longest, m);
                    }
                    changed = true;
                    // Slot i now holds another triangle: it is looked at again.
                    const unsigned long lowest = tracking.TakeLowest(~0ul);
                    if (lowest < i && lowest < restart)
                        restart = lowest;
                    if (++done % 1024 == 0)
                        steps.Progress(static_cast<double>(done), 1);
                    if (static_cast<double>(done) > splitCap)
                        throw E_ImpossibleOperation();
                }
                if (changed)
                    start = restart != ~0ul ? restart : 0;
                else if (start != 0)
                    start = 0;
                else
                    break;
            }
        }
        if (search)
            copy->m_Search = new GTriangle1SearchOctree(copy.get(), nullptr);
        char text[BadIntegrityTextSize];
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

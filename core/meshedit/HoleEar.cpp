/*
 * Decides whether a corner of a border loop can be closed with one triangle, and makes such
 * triangles. A corner is three successive nodes p, q, r: the test first asks whether the edge p-r
 * is new, then whether another loop vertex near the triangle's circumcentre blocks it. A new
 * triangle goes either into the mesh and the search structure, or onto a caller's list for later
 * registration. Last comes the hand-over of freshly registered triangles to curvature shaping.
 */
#include "core/meshedit/HoleEar.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/TriangleSquareDist.h"
#include "core/meshedit/HoleEdgeSet.h"
#include "core/meshedit/HoleLoopGrid.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"

namespace {

GTriangle1Search* OwnSearch(GPolyhedron& mesh)
{
    return static_cast<GTriangle1Search*>(mesh.OptimStruct(2, 1, nullptr));
}

bool HasCorner(const GTriangle1* t, const GVertex1* v)
{
    return t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v;
}

}  // namespace

void SearchInsert(GPolyhedron& mesh, GTriangle1Search* search, GTriangle1* t)
{
    if (search && search != OwnSearch(mesh))
        search->Insert(t);
}

void SearchRemove(GPolyhedron& mesh, GTriangle1Search* search, GTriangle1* t)
{
    if (search && search != OwnSearch(mesh))
        search->Remove(t);
}

GTriangle1* NewFillTriangle(GPolyhedron& mesh, GVertex1* a, GVertex1* b, GVertex1* c, GTriangle1* n0, GTriangle1* n1,
                            GTriangle1* n2, unsigned markBits, GTriangle1Search* search,
                            std::vector<GTriangle1*>* unregistered)
{
    auto* t = new GTriangle1(&mesh, a, b, c, n0, n1, n2);
    if (markBits & 0x10u)
        t->SetLowBit(4, 1);
    if (markBits & 0x20u)
        t->SetLowBit(5, 1);
    if (unregistered) {
        unregistered->push_back(t);
    } else {
        mesh.RegisterTriangle(t);
        SearchInsert(mesh, search, t);
    }
    // Written for unregistered triangles too, so loops filled at the same time must have no vertex
    // in common.
    for (GVertex1* v : t->m_Vertex)
        v->m_Triangle = t;
    return t;
}

long HoleEarDiagonalIsNew(const VtnContTriExtNode* p)
{
    GTriangle1* t = p->m_Triangle;
    if (!t)
        return 1;
    const VtnContTriExtNode* r = p->m_Next->m_Next;
    GVertex1* a = r->m_Vertex;
    if (r->m_Next == p) {
        // A loop of three: the edge p-r is a loop edge already, so only a
        // triangle other than r's may prove the diagonal exists.
        TableSimpleOf<GTriangle1> fan(16);
        t->TriangleAroundVertex(p->m_Vertex, fan, false, 0);
        for (unsigned long i = 0; i < fan.m_Count; ++i) {
            const GTriangle1* f = fan.GetAt(i);
            if (f != r->m_Triangle && HasCorner(f, a))
                return 0;
        }
        return 1;
    }
    return t->VerticesAroundVertex(p->m_Vertex, nullptr, false, 0, a) == 5 ? 0 : 1;
}

long HoleEarIsClear(const VtnContTriExtNode* p, double wall, const HoleLoopGrid* grid, const HoleEdgeSet* edges)
{
    if (!(edges ? edges->DiagonalIsNew(p) : HoleEarDiagonalIsNew(p)))
        return 0;
    const VtnContTriExtNode* q = p->m_Next;
    const VtnContTriExtNode* r = q->m_Next;
    const GVertex1& P = *p->m_Vertex;
    const GVertex1& Q = *q->m_Vertex;
    const GVertex1& R = *r->m_Vertex;
    GPointDouble centre;
    double squared = 0.0;
    if (Util1::Circle3Points3D(centre, squared, P, R, Q) != 0)
        return 0;
    // Shrunk a little so that a vertex on the circle itself does not block: for three corners of a
    // unit square, squared is 0.5 and the fourth corner, also at 0.5, passes.
    squared *= 0.9999999999;
    // The ear is the triangle (p, r, q): edge 0 is the closing edge p-r.
    const bool wide = wall > 0.0 && squared >= wall * wall;
    // The axis is the ear's normal whichever node asks, so the reference
    // angle, and with it each node's verdict, does not depend on the order
    // in which the nodes are met.
    bool haveReference = false;
    double reference = 0.0;
    auto rejects = [&](const VtnContTriExtNode* e) {
        const GVertex1& E = *e->m_Vertex;
        if (GPointDouble::DistSquare(E, centre) > squared)
            return false;
        signed char region = 0;
        GVector3 axis;
        const double d = TriangleSquareDist(P, R, Q, E, region, axis, 1e37f);
        if (region == 1 || region == 2 || region == 5)
            return false;
        // d is a squared distance: with wall 2, a vertex blocks below 3.2, about 1.79 away.
        if (wide)
            return d < 0.8 * wall * wall && region != 0;
        if (region == -1)
            return true;
        if (!haveReference) {
            reference = PseudoAngle3D(axis, P - Q, R - Q);
            haveReference = true;
        }
        // Seen from Q, E lies beyond the corner's opening from P to R; an equal angle goes on to
        // the next test.
        if (PseudoAngle3D(axis, P - Q, E - Q) > reference)
            return false;
        const GVertex1& before = *e->m_Prev->m_Vertex;
        const GVertex1& after = *e->m_Next->m_Vertex;
        // Seen from E, Q must lie beyond the next node, turning from the previous one, for E to
        // pass; a tie blocks.
        return !(PseudoAngle3D(axis, before - E, Q - E) > PseudoAngle3D(axis, before - E, after - E));
    };
    if (grid) {
        bool rejected = false;
        // The grid may return the corner's own nodes, hence the three exclusions. Each call
        // overwrites rejected, so the scan has to stop at the first blocking node, which returning
        // false asks for.
        grid->ForNear(centre, squared, [&](const VtnContTriExtNode* e) {
            rejected = e != p && e != q && e != r && rejects(e);
            return !rejected;
        });
        return rejected ? 0 : 1;
    }
    // In a loop of three, r's next node is p, so nothing is tested and the corner is clear.
    for (const VtnContTriExtNode* e = r->m_Next; e != p; e = e->m_Next)
        if (rejects(e))
            return 0;
    return 1;
}

void ShapeNewTriangles(GPolyhedron& mesh, unsigned long before, float curvature, GTriangle1Search* search,
                       Thermometer* progress)
{
    if (curvature == 0.0f || mesh.m_Triangles.GetCount() <= before)
        return;
    TableSimple made;
    // Relies on registration appending to the table: with before 100 and a count of 104, entries
    // 100 to 103 are shaped.
    for (unsigned long i = before; i < mesh.m_Triangles.GetCount(); ++i)
        made.RecordNewElm_I(mesh.m_Triangles.GetAt(i));
    GPolyhedron::CurvatureFillPatch(&mesh, &made, curvature, search, nullptr, progress);
}

#include "core/meshing/EmptyCircleWatch.h"

#include <cstdint>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/InCircle2D.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

// Any non-null link says "may break"; its address is never followed.
void* const MayBreakMark = reinterpret_cast<void*>(uintptr_t{1});

// A star larger than this is a broken mesh, not a vertex of a height field.
constexpr int StarLimit = 1024;

GPointDouble InPlane(const Matrix3x3* frame, const GPointDouble& p)
{
    GPointDouble out = p;
    if (frame)
        frame->ProductMatrixPoint2D(p, out);
    return out;
}

bool Marked(const GTriangle1* t) { return t->GetLowBit(4) || t->GetLowBit(5); }

// d inside the circle of t beyond rounding: the verdict of the final pass.
bool InCircleOf(const GTriangle1* t, const GVertex1* d, const Matrix3x3* frame)
{
    const GPointDouble a = InPlane(frame, *t->m_Vertex[0]), b = InPlane(frame, *t->m_Vertex[1]),
                       c = InPlane(frame, *t->m_Vertex[2]);
    double scale;
    const double det = InCircleDeterminant(a, b, c, InPlane(frame, *d), scale);
    return det > 1e-12 * scale * scale;
}

// Whether the edge e of t (neighbour n) may break from either side, tested
// once from t's side. Both sides work out the same 4x4 determinant D of the
// same four plane points, each in coordinates relative to its own far
// vertex, with a rounding error below 30 eps scale^2 (scale: the sum of the
// squared distances to that vertex; the two scales differ by at most a
// factor 5, since |x - y|^2 <= 2 |x - z|^2 + 2 |z - y|^2). A verdict of
// 1e-12 scale^2 on the far side so means more than 3e-14 scale^2 here, and
// a threshold of 1e-14 misses no edge that breaks. Constraint flags and
// marks are left out: they can only spare an edge.
bool EdgeMayBreak(const GTriangle1* t, int e, const GTriangle1* n, const Matrix3x3* frame)
{
    const GVertex1* o = n->OtherVertex(t->m_Vertex[e], t->m_Vertex[(e + 1) % 3]);
    if (!o)
        return true;
    const GPointDouble a = InPlane(frame, *t->m_Vertex[0]), b = InPlane(frame, *t->m_Vertex[1]),
                       c = InPlane(frame, *t->m_Vertex[2]);
    double scale;
    const double det = InCircleDeterminant(a, b, c, InPlane(frame, *o), scale);
    return !(det <= 1e-14 * scale * scale);
}

int CornerOf(const GTriangle1* t, const GVertex1* v)
{
    return t->m_Vertex[0] == v ? 0 : t->m_Vertex[1] == v ? 1 : t->m_Vertex[2] == v ? 2 : -1;
}

}  // namespace

int EmptyCircleWatch::BreakingEdge(const GTriangle1* t, int first, const Matrix3x3* frame)
{
    if (Marked(t))
        return -1;
    for (int e = first; e < 3; ++e) {
        const GTriangle1* n = t->m_Neighbour[e];
        if (!n || Marked(n) || t->GetEdgeFlag(static_cast<short>(e)) == 1)
            continue;
        const GVertex1* o = n->OtherVertex(t->m_Vertex[e], t->m_Vertex[(e + 1) % 3]);
        if (o && InCircleOf(t, o, frame))
            return e;
    }
    return -1;
}

bool EmptyCircleWatch::MarkStar(GVertex1* v, const Matrix3x3* frame)
{
    // The triangles around v in turn: forward across the edge leaving v,
    // and, where the star is open (v on a free border), backward from the
    // start as well.
    GTriangle1* star[StarLimit];
    int count = 0;
    GTriangle1* start = v->m_Triangle;
    if (!start || CornerOf(start, v) < 0)
        return false;
    GTriangle1* t = start;
    do {
        if (count == StarLimit)
            return false;
        star[count++] = t;
        const int k = CornerOf(t, v);
        t = t->m_Neighbour[k];
        if (t && CornerOf(t, v) < 0)
            return false;
    } while (t && t != start);
    if (!t) {
        for (t = start;;) {
            const int k = CornerOf(t, v);
            t = t->m_Neighbour[(k + 2) % 3];
            if (!t)
                break;
            if (CornerOf(t, v) < 0 || count == StarLimit)
                return false;
            star[count++] = t;
        }
    }
    for (int i = 0; i < count; ++i)
        star[i]->m_Link = nullptr;
    // Each star triangle tests the edge leaving v and its far edge: every
    // edge of the star once (the edge entering v is the edge leaving v of
    // the triangle before, or a free border).
    for (int i = 0; i < count; ++i) {
        GTriangle1* s = star[i];
        const int k = CornerOf(s, v);
        for (const int e : {k, (k + 1) % 3}) {
            GTriangle1* n = s->m_Neighbour[e];
            if (n && EdgeMayBreak(s, e, n, frame)) {
                s->m_Link = MayBreakMark;
                n->m_Link = MayBreakMark;
            }
        }
    }
    return true;
}

void EmptyCircleWatch::MarkAll(GPolyhedron& mesh, const Matrix3x3* frame)
{
    // Each triangle writes only its own link, from edges tested from its
    // own side with the pass's own verdict: the workers never share a
    // write.
    VtnParallelSlices(mesh.m_Triangles.GetCount(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            t->m_Link = BreakingEdge(t, 0, frame) >= 0 ? MayBreakMark : nullptr;
        }
    });
}

void EmptyCircleWatch::ClearAll(GPolyhedron& mesh)
{
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        mesh.m_Triangles.GetAt(i)->m_Link = nullptr;
}

bool EmptyCircleWatch::MayBreak(const GTriangle1* t) { return t->m_Link != nullptr; }

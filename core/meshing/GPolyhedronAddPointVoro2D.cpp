// Point insertion into a height field seen along a direction: the triangle
// hit along the direction receives the point, is split (inside or on an
// edge), and the empty-circle property is restored around the new vertex in
// the meshing plane by digging and re-filling cavities. Triangles outside
// the meshed domain (flag bit 5) never join a cavity; a split of such a
// triangle gives outside triangles again.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TriangleRecordList.h"
#include "core/meshing/FlipEdgeInPlane.h"
#include "core/meshing/InCircle2D.h"
#include "core/meshing/TriangleSplit.h"
#include "core/runtime/GComp.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/PlaneCmp.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnGeom.h"

namespace {

constexpr int SplitAttempts = 20;

GPointDouble Plane(const Matrix3x3* frame, const GPointDouble& p)
{
    GPointDouble out = p;
    if (frame)
        frame->ProductMatrixPoint2D(p, out);
    return out;
}

double Orient(const GPointDouble& a, const GPointDouble& b, const GPointDouble& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Visibility walk in the meshing plane from start; null when the walk
// leaves the mesh or runs longer than the mesh is large. Step s tests the
// edges from edge s mod 3 on; along Z the corners are read in place.
GTriangle1* Walk(GTriangle1* t, const GPointDouble& p, const Matrix3x3* frame, unsigned long limit)
{
    GTriangle1* from = nullptr;
    int first = 0;
    for (unsigned long steps = 0; t && steps < limit; ++steps, first = first == 2 ? 0 : first + 1) {
        GPointDouble planar[3];
        const GPointDouble* q[3] = {t->m_Vertex[0], t->m_Vertex[1], t->m_Vertex[2]};
        if (frame)
            for (int i = 0; i < 3; ++i) {
                planar[i] = Plane(frame, *q[i]);
                q[i] = &planar[i];
            }
        GTriangle1* next = nullptr;
        bool outside = false;
        for (int k = 0; k < 3; ++k) {
            const int e = first + k < 3 ? first + k : first + k - 3;
            if (Orient(*q[e], *q[e == 2 ? 0 : e + 1], p) < 0) {
                if (!outside || next == from)
                    next = t->m_Neighbour[e];
                outside = true;
                if (!next)
                    return nullptr;
            }
        }
        if (!outside)
            return t;
        from = t;
        t = next;
    }
    return nullptr;
}

// Whether the mesh keeps observers that follow each registered triangle
// (a search structure, the new-triangle and released tables): the in-place
// insertion below changes triangles without registering them again, so it
// runs only without them.
bool Observed(GPolyhedron& mesh)
{
    if (mesh.m_NewTriangles || mesh.m_ReleasedLinks || mesh.m_ReleasedPositions)
        return true;
    return (GComp::QueueAnyLive() ? mesh.OptimStruct(2, 1, nullptr) : mesh.m_Search) != nullptr;
}

// A triangle that takes new corners in place starts as a new one would:
// without a compressed normal or a texture, its edges flagged as given.
void Reshape(GTriangle1* t, GVertex1* a, GVertex1* b, GVertex1* c, GTriangle1* na, GTriangle1* nb, GTriangle1* nc,
             unsigned short fa, unsigned short fb, unsigned short fc)
{
    t->m_Vertex[0] = a;
    t->m_Vertex[1] = b;
    t->m_Vertex[2] = c;
    t->m_Neighbour[0] = na;
    t->m_Neighbour[1] = nb;
    t->m_Neighbour[2] = nc;
    // Constraint edges are few: the flag word is written only where an
    // edge's flag changes.
    const unsigned short want[3] = {static_cast<unsigned short>(fa & 1u), static_cast<unsigned short>(fb & 1u),
                                    static_cast<unsigned short>(fc & 1u)};
    for (short e = 0; e < 3; ++e)
        if (t->EdgeFlagOf(e) != want[e])
            t->SetEdgeFlag(e, want[e]);
    t->m_Normal[0] = t->m_Normal[1] = t->m_Normal[2] = 0;
    t->m_TextureNumber = GTriangle1::NoTexture;
}

// d strictly inside the circle through a, b, c (counter-clockwise).
bool InCircle(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, const GPointDouble& d)
{
    double scale;
    return InCircleDeterminant(a, b, c, d, scale) > 0;
}

// The new vertex nv inside T: T becomes (nv, V0, V1), two new triangles
// (nv, V1, V2) and (nv, V2, V0) join it, and then Lawson swaps in the plane
// restore the empty-circle rule around nv. Each swap turns an edge in front
// of nv into an edge at nv, so the star of nv only grows and the swaps end;
// a swap needs the four points in convex position, so no triangle folds.
// Edges flagged as constraints are never swapped, nor are triangles marked
// outside or for removal. Triangles change in place: a point costs two new
// triangles and no release.
void InsertInsideInPlace(GPolyhedron& mesh, GTriangle1* T, GVertex1* nv, const Matrix3x3* frame)
{
    GVertex1* V[3] = {T->m_Vertex[0], T->m_Vertex[1], T->m_Vertex[2]};
    GTriangle1* Nb[3] = {T->m_Neighbour[0], T->m_Neighbour[1], T->m_Neighbour[2]};
    const unsigned short F[3] = {T->EdgeFlagOf(0), T->EdgeFlagOf(1), T->EdgeFlagOf(2)};
    auto* t1 = new GTriangle1(&mesh, nv, V[1], V[2]);
    auto* t2 = new GTriangle1(&mesh, nv, V[2], V[0]);
    Reshape(T, nv, V[0], V[1], t2, Nb[0], t1, 0, F[0], 0);
    Reshape(t1, nv, V[1], V[2], T, Nb[1], t2, 0, F[1], 0);
    Reshape(t2, nv, V[2], V[0], t1, Nb[2], T, 0, F[2], 0);
    if (Nb[1])
        Nb[1]->ReplaceNeighbour(T, t1);
    if (Nb[2])
        Nb[2]->ReplaceNeighbour(T, t2);
    mesh.RegisterTriangle(t1);
    mesh.RegisterTriangle(t2);
    nv->m_Triangle = T;
    V[0]->m_Triangle = T;
    V[1]->m_Triangle = t1;
    V[2]->m_Triangle = t2;

    const GPointDouble p = Plane(frame, *nv);
    GTriangle1* stack[64];
    std::vector<GTriangle1*> more;
    unsigned long top = 0;
    auto push = [&](GTriangle1* t) {
        if (top < 64)
            stack[top++] = t;
        else
            more.push_back(t);
    };
    auto pop = [&]() {
        if (!more.empty()) {
            GTriangle1* t = more.back();
            more.pop_back();
            return t;
        }
        return stack[--top];
    };
    push(t2);
    push(t1);
    push(T);
    auto marked = [](const GTriangle1* t) { return (t->LoadFlags() & 0x30u) != 0; };
    while (top || !more.empty()) {
        GTriangle1* t = pop();
        const int k = t->m_Vertex[0] == nv ? 0 : t->m_Vertex[1] == nv ? 1 : 2;
        const int e = (k + 1) % 3;
        GTriangle1* N = t->m_Neighbour[e];
        if (!N || t->EdgeFlagOf(e) || marked(N))
            continue;
        GVertex1* A = t->m_Vertex[e];
        GVertex1* B = t->m_Vertex[(e + 1) % 3];
        const int j = N->m_Vertex[0] == B ? 0 : N->m_Vertex[1] == B ? 1 : 2;
        if (N->m_Vertex[j] != B || N->m_Vertex[(j + 1) % 3] != A || N->m_Neighbour[j] != t)
            continue;
        GVertex1* W = N->m_Vertex[(j + 2) % 3];
        const GPointDouble a = Plane(frame, *A), b = Plane(frame, *B), w = Plane(frame, *W);
        if (!InCircle(p, a, b, w) || !(Orient(p, a, w) > 0) || !(Orient(p, w, b) > 0))
            continue;
        GTriangle1* nPA = t->m_Neighbour[k];
        GTriangle1* nBP = t->m_Neighbour[(k + 2) % 3];
        GTriangle1* nAW = N->m_Neighbour[(j + 1) % 3];
        GTriangle1* nWB = N->m_Neighbour[(j + 2) % 3];
        const unsigned short fPA = t->EdgeFlagOf(k);
        const unsigned short fBP = t->EdgeFlagOf((k + 2) % 3);
        const unsigned short fAW = N->EdgeFlagOf((j + 1) % 3);
        const unsigned short fWB = N->EdgeFlagOf((j + 2) % 3);
        Reshape(t, nv, A, W, nPA, nAW, N, fPA, fAW, 0);
        Reshape(N, nv, W, B, t, nWB, nBP, 0, fWB, fBP);
        if (nAW)
            nAW->ReplaceNeighbour(N, t);
        if (nBP)
            nBP->ReplaceNeighbour(t, N);
        A->m_Triangle = t;
        B->m_Triangle = N;
        W->m_Triangle = t;
        push(N);
        push(t);
    }
}

}  // namespace

long GPolyhedron::AddPointVoro2D(long depth, GPointDouble* point, Matrix3x3* frame, GVector3* direction, long reserved,
                                 long always, double minDistance)
{
    return AddPointVoro2D(depth, point, frame, direction, reserved, always, minDistance, nullptr);
}

long GPolyhedron::AddPointVoro2D(long depth, GPointDouble* point, Matrix3x3* frame, GVector3* direction, long,
                                 long always, double minDistance, GTriangle1** hint, double accuracy)
{
    const float equalTolerance = accuracy > 0 ? static_cast<float>(accuracy) : 0.0f;
    if (!point)
        return 1;
    const GPointDouble pf = Plane(frame, *point);
    GTriangle1* T = nullptr;
    if (hint && *hint && (*hint)->m_Poly == this)
        T = Walk(*hint, pf, frame, m_Triangles.GetCount() + 1);
    if (!T) {
        const GVector3 up(0, 0, 1);
        T = LocatePointAlongDirection(point, direction ? direction : &up);
    }
    if (!T)
        return 1;
    if (hint)
        *hint = T;
    if (!always && minDistance > 0) {
        GVector3 n = T->GetNormal(0);
        const double n2 = n.SquareNorm();
        if (n2 > 0) {
            const GVector3 d = *point - *T->m_Vertex[0];
            const double h = d * n;
            if (h * h / n2 < minDistance * minDistance)
                return 2;
        }
    }
    if (T->GetLowBit(4))
        return 3;

    // Position in the plane: the edges the point lies on (mask bit i: edge i).
    // The library's tolerances are read once for the tests below.
    const double equalLimit = equalTolerance == 0.0f ? double(Util1::AbsoluteAccuracyGetSquare())
                                                     : double(equalTolerance) * double(equalTolerance);
    const double nullThreshold = Util1::NullThresholdGet();
    const float alignedTolerance = Util1::RelativeAccuracyGet();
    long mask = 0;
    for (int pass = 0; pass < 4; ++pass) {
        const GPointDouble q[3] = {Plane(frame, *T->m_Vertex[0]), Plane(frame, *T->m_Vertex[1]),
                                   Plane(frame, *T->m_Vertex[2])};
        for (const GPointDouble& v : q)
            if (PlaneCmp::Equal(v, pf, equalLimit))
                return 4;
        mask = 0;
        for (int i = 0; i < 3; ++i)
            if (PlaneCmp::Aligned(q[i], q[(i + 1) % 3], pf, nullThreshold, alignedTolerance))
                mask |= 1 << i;
        bool moved = false;
        for (int i = 0; i < 3 && !moved; ++i) {
            if (!(mask & (1 << i)))
                continue;
            if (T->GetEdgeFlag(static_cast<short>(i)) == 1)
                return 4;
            GTriangle1* N = T->m_Neighbour[i];
            const bool tOut = T->GetLowBit(5) != 0;
            if (N && N->GetLowBit(5) && !tOut) {
                T = N;
                moved = true;
            } else if ((N && N->GetLowBit(5) && tOut) || (tOut && !N)) {
                return 4;
            }
        }
        if (!moved)
            break;
    }
    if (mask == 0 && T->GetLowBit(5))
        return 4;
    if (mask != 0 && mask != 1 && mask != 2 && mask != 4)
        return 2;

    GVertex1* nv = new GVertex1(*point);
    RegisterVertex(nv);
    const GVector3 z = frame ? GVector3(frame->m20, frame->m21, frame->m22) : GVector3(0, 0, 1);

    if (mask != 0) {
        const long o = mask == 1 ? 0 : mask == 2 ? 1 : 2;
        GVertex1* A = T->m_Vertex[o];
        GVertex1* B = T->m_Vertex[(o + 1) % 3];
        GVertex1* C = T->m_Vertex[(o + 2) % 3];
        GTriangle1* N = T->m_Neighbour[o];
        GTriangle1* first = nullptr;
        GTriangle1* last = nullptr;
        if (N) {
            GPointDouble af = Plane(frame, *A), bf = Plane(frame, *B), np = pf;
            TriangleRecordList cavity;
            for (int k = 1; k <= SplitAttempts && !cavity.m_Records.m_Count; ++k)
                cavity = InsertPointVoro3D(depth + k, nullptr, nv, &np, frame, N, A, B, &af, &bf, A, B, &af, &bf,
                                           nullptr, 0, 1, nullptr, 0.0f, 0);
            if (!cavity.m_Records.m_Count) {
                m_Vertices.RemoveElm(nv, 0);
                delete nv;
                return 5;
            }
            cavity.Prepend(A, 1, nullptr, cavity.m_Triangle);
            cavity.Append(B, 1, N, nullptr);
            FanFillCavity(&cavity.m_Records, nv, &first, &last, &z, nullptr);
        }
        GTriangle1* nCA = T->m_Neighbour[(o + 2) % 3];
        GTriangle1* nBC = T->m_Neighbour[(o + 1) % 3];
        auto* t1 = new GTriangle1(this, A, nv, C);
        auto* t2 = new GTriangle1(this, nv, B, C);
        nv->m_Triangle = t2;
        A->m_Triangle = t1;
        B->m_Triangle = t2;
        C->m_Triangle = t2;
        t1->m_Neighbour[1] = t2;
        t2->m_Neighbour[2] = t1;
        if (first)
            t1->LinkNeighbour(0, first, true, 1);
        if (last)
            t2->LinkNeighbour(0, last, true, 1);
        if (nCA)
            t1->LinkNeighbour(2, nCA, true, 1);
        if (nBC)
            t2->LinkNeighbour(1, nBC, true, 1);
        const bool outside = T->GetLowBit(5) != 0;
        if (outside) {
            t1->SetLowBit(5, 1);
            t2->SetLowBit(5, 1);
        }
        RegisterTriangle(t1);
        RegisterTriangle(t2);
        UnregisterTriangle(T);
        T->SetNeighbourLinks(nullptr, nullptr, nullptr);
        delete T;
        if (hint)
            *hint = t2;
        if (!outside) {
            FlipEdgeInPlane(*this, t2, 1, frame, depth);
            FlipEdgeInPlane(*this, t1, 2, frame, depth);
            if (hint)
                *hint = nv->m_Triangle;
        }
        return 0;
    }

    if (!Observed(*this)) {
        InsertInsideInPlace(*this, T, nv, frame);
        if (hint)
            *hint = nv->m_Triangle;
        return 0;
    }

    // Inside split: three triangles around the new vertex.
    GVertex1* V[3] = {T->m_Vertex[0], T->m_Vertex[1], T->m_Vertex[2]};
    GTriangle1* Nb[3] = {T->m_Neighbour[0], T->m_Neighbour[1], T->m_Neighbour[2]};
    GTriangle1* t[3];
    SplitTriangleAtVertex(*this, nv, V, Nb, t);
    for (GTriangle1* n : t)
        RegisterTriangle(n);
    UnregisterTriangle(T);
    for (GTriangle1* n : Nb)
        if (n && n->GetNeighbourIndex(T) >= 0)
            n->ReplaceNeighbour(T, nullptr);
    T->SetNeighbourLinks(nullptr, nullptr, nullptr);
    delete T;
    for (int i = 0; i < 3; ++i)
        if (Nb[i])
            FlipEdgeInPlane(*this, t[i], 1, frame, depth);
    if (hint)
        *hint = nv->m_Triangle;
    return 0;
}

// Surface point insertion: one point added to a mesh that approximates a
// surface, next to its nearest triangle, in a local plane where the
// neighbourhood is flat enough to be handled in 2D; the triangle (or the
// edge the point lies on) is split and the empty-circle property restored
// around the new vertex by digging and re-filling cavities.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/TriangleRecordList.h"
#include "core/meshing/TriangleSplit.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/Dist.h"
#include "core/runtime/FloatApprox.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnGeom.h"
#include "core/mesh/TriangleCorner.h"

namespace {

constexpr float ConeLimit = -0.996f;
constexpr int SplitAttempts = 20;
constexpr long FoldDepth = 6;

GVector3 UnitNormal(GTriangle1* t)
{
    GVector3 n = t->GetNormal(0);
    if (n.SquareNorm() > 0)
        n.SetNormed();
    return n;
}

GPointDouble InFrame(const Matrix3x3& frame, const GPointDouble& p)
{
    GPointDouble out = p;
    frame.ProductMatrixPoint2D(p, out);
    return out;
}

GVector3 FrameZ(const Matrix3x3& frame)
{
    return GVector3(frame.m20, frame.m21, frame.m22);
}

std::vector<GTriangle1*> Around(GTriangle1* t, GVertex1* v)
{
    // Room for a usual fan at once, and the copy made in one allocation:
    // several fans are walked for every point inserted.
    TableSimpleOf<GTriangle1> fan(16);
    fan.RecordNewElm_I(t);
    t->TriangleAroundVertex(v, fan, false, 0);
    std::vector<GTriangle1*> out;
    out.reserve(fan.m_Count);
    for (unsigned long i = 0; i < fan.m_Count; ++i)
        out.push_back(fan.GetAt(i));
    return out;
}

bool StrictlyInside(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b, const GPointDouble& c)
{
    const GVertex1 P(p), A(a), B(b), C(c);
    return VtnGeom::testGauche(P, A, B) && VtnGeom::testGauche(P, B, C) && VtnGeom::testGauche(P, C, A);
}

// The border vertex met by turning around corner `corner` of t from its
// edge `edge` to the next free edge; null when the walk fails.
GVertex1* BorderNeighbour(GTriangle1* t, long edge, long corner)
{
    GTriangle1* out = nullptr;
    char outEdge = 0, outCorner = 0;
    if (t->WalkFanToBorder(edge, corner, out, outEdge, outCorner) < 0 || !out)
        return nullptr;
    return out->m_Vertex[static_cast<int>(outCorner)];
}

// Whether p continues the curve of the free border through edge e of t:
// the polyline (border vertex before A, A, B, border vertex after B) bends
// through p as through a circle.
bool ContinuesBorder(GTriangle1* t, long e, const GPointDouble& p)
{
    GVertex1* A = t->m_Vertex[e];
    GVertex1* B = t->m_Vertex[(e + 1) % 3];
    GVertex1* before = BorderNeighbour(t, e, e);
    GVertex1* after = BorderNeighbour(t, e, (e + 1) % 3);
    if (!before || !after)
        return false;
    GMultiLine line;
    line.InsertLast(*before, 0.0f);
    line.InsertLast(*A, 0.0f);
    line.InsertLast(*B, 0.0f);
    line.InsertLast(*after, 0.0f);
    return line.SegmentCircle(p, 1) != 0;
}

// Detaches the mesh's own search structure for the length of a call, so
// that registering triangles does not update it a second time, and hands
// it back on every exit.
struct SearchDetach {
    GPolyhedron& mesh;
    GTriangle1Search* saved;
    bool detached;
    SearchDetach(GPolyhedron& m, GTriangle1Search* search) : mesh(m), saved(m.m_Search), detached(false)
    {
        if (!saved || saved == search) {
            mesh.m_Search = nullptr;
            detached = true;
        }
    }
    ~SearchDetach()
    {
        if (detached)
            mesh.m_Search = saved;
    }
};

void Add(GPolyhedron& mesh, GTriangle1Search* search, GTriangle1* t)
{
    mesh.RegisterTriangle(t);
    if (search)
        search->Insert(t);
}

// A neighbour's normal as the fold test reads it: its packed bytes,
// refreshed first (nothing keeps a triangle's bytes current while the mesh
// changes).
GVector3 PackedNormal(GTriangle1* t)
{
    t->NormalCompressedUpdate();
    GVector3 n;
    t->NormalCompressedGet(n, 0);
    return n;
}

void Drop(GPolyhedron& mesh, GTriangle1Search* search, GTriangle1* t)
{
    if (search)
        search->Remove(t);
    mesh.UnregisterTriangle(t);
}

}  // namespace

long GPolyhedron::AddPointVoro3D(long depth, GVertex1& point, float minSquareDistance, float maxSquareDistance,
                                 float borderLength, GTriangle1Search* search, short borderMode, long repairFolds,
                                 GVector3* direction, long frameKind, float cosLimit, double accuracy)
{
    if (!search) {
        OptimStruct(1, 0, nullptr);
        search = m_Search;
        if (!search)
            return 1;
    }
    SearchDetach detach(*this, search);
    const double acc = accuracy > 0 ? accuracy : static_cast<double>(Util1::AbsoluteAccuracyGet());
    const double accuracy2 = acc * acc;
    // Cmp's own tolerance unless the run raised it.
    const float equalTolerance = accuracy > 0 ? static_cast<float>(accuracy) : 0.0f;
    const float coneL = cosLimit > 0 && frameKind != 0 ? ApproxCos(2 * ApproxAcos(cosLimit)) : ConeLimit;

    // Nearest triangle and feature.
    long region = -1;
    double d2 = 1e300;
    GTriangle1* T = search->FindNearest(point, minSquareDistance, &region, &d2,
                                        std::sqrt(static_cast<double>(maxSquareDistance)));
    if (!T)
        return 1;
    if (T->GetLowBit(4))
        return 2;
    if (region >= 0 && region <= 2 && T->GetEdgeFlag(static_cast<short>(region)) == 1)
        return 7;
    if (static_cast<double>(minSquareDistance) > d2)
        return 3;
    for (GVertex1* v : T->m_Vertex)
        if (Cmp::EqualA(*v, point, equalTolerance))
            return 4;

    // A vertex on a free border takes the border edge that suits the point.
    if (region >= 3 && region <= 5) {
        GVertex1* V = T->m_Vertex[region - 3];
        struct Free {
            GTriangle1* t;
            long e;
        } found[2];
        int count = 0;
        auto consider = [&](GTriangle1* t, long e) {
            if (count < 2 && !t->m_Neighbour[e])
                found[count++] = Free{t, e};
        };
        const long k = region - 3;
        consider(T, k);
        consider(T, (k + 2) % 3);
        for (GTriangle1* t : Around(T, V)) {
            const long i = t->m_Vertex[0] == V ? 0 : t->m_Vertex[1] == V ? 1 : 2;
            consider(t, i);
            consider(t, (i + 2) % 3);
        }
        if (count > 0 && borderMode == 0)
            return 5;
        if (count == 2) {
            int best = -1;
            double bestRatio = 0;
            for (int c = 0; c < 2; ++c) {
                GTriangle1* t = found[c].t;
                const long e = found[c].e;
                GVertex1* a = t->m_Vertex[e];
                GVertex1* b = t->m_Vertex[(e + 1) % 3];
                const GVector3 n = (*a - *b) ^ (point - *b);
                if (n * t->GetNormal(0) <= 0)
                    continue;
                const double ratio = Util1::TriangleAspectRatio(*b, *a, point);
                if (best < 0 || ratio <= bestRatio) {
                    best = c;
                    bestRatio = ratio;
                }
            }
            if (best < 0)
                return 8;
            T = found[best].t;
            region = found[best].e;
        }
    }

    // Beyond a free edge.
    if (region >= 0 && region <= 2 && !T->m_Neighbour[region]) {
        if (borderMode == 0)
            return 5;
        if (borderMode == 1 || borderMode == 2) {
            Matrix3x3 frame;
            if (frameKind == 1 && direction) {
                frame.InitLandmarkZ(*direction);
            } else if (frameKind != 0) {
                GVector3 n;
                T->GetLocalNormal(n, cosLimit == 0.0f ? ConeLimit : coneL);
                frame.InitLandmarkZ(n);
            }
            const long e = region;
            const GVertex1 P(InFrame(frame, point)), A(InFrame(frame, *T->m_Vertex[e])),
                B(InFrame(frame, *T->m_Vertex[(e + 1) % 3])), C(InFrame(frame, *T->m_Vertex[(e + 2) % 3]));
            if (!VtnGeom::testDroite(P, A, B) || !(VtnGeom::testGauche(P, B, C) || VtnGeom::testGauche(P, C, A)))
                return 6;
            return ExtendBorder(point, T, e, search, borderLength) ? 8 : 0;
        }
        if (d2 > accuracy2)
            return 9;
    }
    if (borderMode == 2)
        return 10;
    if (d2 > static_cast<double>(maxSquareDistance))
        return 3;

    // The local plane, the triangle that holds the point there, and the
    // edges the point lies on (mask bit i: edge i).
    Matrix3x3 frame;
    long mask = 0;
    double bestLine = 1e38;
    bool planeOfT = frameKind == 3;
    auto edgeMask2D = [&](GTriangle1* t, const GPointDouble& pf) {
        long m = 0;
        double best = 1e38;
        for (long i = 0; i < 3; ++i) {
            const GPointDouble a = InFrame(frame, *t->m_Vertex[i]);
            const GPointDouble b = InFrame(frame, *t->m_Vertex[(i + 1) % 3]);
            const double d = Util1::SquareDistPtInfLine2D(pf, a, b);
            if (d < accuracy2 || Cmp::Aligned2D(a, b, pf)) {
                if (d < best) {
                    best = d;
                    m = 1 << i;
                } else if (d == best) {
                    m |= 1 << i;
                }
            }
        }
        bestLine = best;
        return m;
    };
    if (frameKind == 0) {
        mask = edgeMask2D(T, point);
        // A point on a corner in XY lies on both of its edges, however the
        // rounding of the two distances came out (for the corner at the far
        // end of an edge it need not be zero).
        for (long k = 0; k < 3; ++k)
            if (T->m_Vertex[k]->x == point.x && T->m_Vertex[k]->y == point.y)
                mask = (1 << k) | (1 << ((k + 2) % 3));
    } else if (frameKind == 1 && direction) {
        frame.InitLandmarkZ(*direction);
    } else if (!planeOfT) {
        const bool onMesh = d2 < accuracy2;
        if (onMesh && region == -1) {
            long m = 0;
            double best = 1e38;
            for (long i = 0; i < 3; ++i) {
                const double d = Util1::SquareDistPtInfLine(point, *T->m_Vertex[i], *T->m_Vertex[(i + 1) % 3]);
                if (d < accuracy2 || Cmp::Aligned3D(*T->m_Vertex[i], *T->m_Vertex[(i + 1) % 3], point)) {
                    if (d < best) {
                        best = d;
                        m = 1 << i;
                    } else if (d == best) {
                        m |= 1 << i;
                    }
                }
            }
            if (m == 1 || m == 2 || m == 4)
                region = m == 1 ? 0 : m == 2 ? 1 : 2;
        }
        const bool onEdge = region >= 0 && region <= 2;
        const bool onVertex = region >= 3;
        GTriangle1* across = onEdge ? T->m_Neighbour[region] : nullptr;
        GSolidAngle cone(ConeLimit);
        std::vector<GTriangle1*> used{T};
        cone.Insert(T->GetNormal(0));
        if (across) {
            cone.Insert(across->GetNormal(0));
            used.push_back(across);
        }
        GVector3 N = cone.GetNormal();
        if (!onVertex)
            cone = GSolidAngle(cone, coneL);
        auto grow = [&](const std::vector<GTriangle1*>& ring) {
            std::vector<GTriangle1*> added;
            for (GTriangle1* t : ring) {
                if (std::find(used.begin(), used.end(), t) != used.end() ||
                    std::find(added.begin(), added.end(), t) != added.end())
                    continue;
                if (cone.Insert(t->GetNormal(0)) == 0)
                    return false;
                added.push_back(t);
            }
            used.insert(used.end(), added.begin(), added.end());
            N = cone.GetNormal();
            return true;
        };
        std::vector<GTriangle1*> ring1;
        if (onVertex) {
            ring1 = Around(T, T->m_Vertex[region - 3]);
        } else if (onEdge) {
            for (long end : {region, (region + 1) % 3})
                for (GTriangle1* t : Around(T, T->m_Vertex[end]))
                    ring1.push_back(t);
        } else {
            for (GTriangle1* t : T->m_Neighbour)
                if (t)
                    ring1.push_back(t);
        }
        if (grow(ring1) && !onVertex) {
            std::vector<GTriangle1*> ring2;
            if (onEdge) {
                for (GTriangle1* t : Around(T, T->m_Vertex[(region + 2) % 3]))
                    ring2.push_back(t);
                if (across)
                    if (GVertex1* o = across->OtherVertex(T->m_Vertex[region], T->m_Vertex[(region + 1) % 3]))
                        for (GTriangle1* t : Around(across, o))
                            ring2.push_back(t);
            } else {
                for (GVertex1* v : T->m_Vertex)
                    for (GTriangle1* t : Around(T, v))
                        ring2.push_back(t);
            }
            grow(ring2);
        }
        frame.InitLandmarkZ(N);
        const GPointDouble pf = InFrame(frame, point);
        GVector3 unitN = N;
        if (unitN.SquareNorm() > 0)
            unitN.SetNormed();
        if (onMesh && onEdge) {
            if (static_cast<double>(cosLimit) > unitN * UnitNormal(T) ||
                (across && static_cast<double>(cosLimit) > unitN * UnitNormal(across)))
                planeOfT = true;
            else
                mask = 1 << region;
        } else {
            GTriangle1* holder = nullptr;
            for (GTriangle1* t : used)
                if (StrictlyInside(pf, InFrame(frame, *t->m_Vertex[0]), InFrame(frame, *t->m_Vertex[1]),
                                   InFrame(frame, *t->m_Vertex[2]))) {
                    holder = t;
                    break;
                }
            if (holder) {
                T = holder;
            } else if (region == -1) {
                frame.InitLandmarkZ(T->GetNormal(0));
            } else if (onEdge) {
                GPointDouble foot;
                const double u =
                    Util1::ProjPtLine(foot, point, *T->m_Vertex[region], *T->m_Vertex[(region + 1) % 3], 2);
                if (u > 0 && u < 1)
                    planeOfT = true;
                else
                    return 11;
            } else {
                return 11;
            }
        }
        if (!planeOfT) {
            const GPointDouble p2 = InFrame(frame, point);
            for (GVertex1* v : T->m_Vertex)
                if (Cmp::EqualA2D(InFrame(frame, *v), p2, equalTolerance))
                    return 11;
            if (mask == 0)
                mask = edgeMask2D(T, p2);
        }
    }
    if (planeOfT) {
        frame.InitLandmarkZ(T->GetNormal(0));
        const GPointDouble pf = InFrame(frame, point);
        for (GVertex1* v : T->m_Vertex)
            if (Cmp::EqualA2D(InFrame(frame, *v), pf, equalTolerance))
                return 11;
        mask = 0;
        for (long i = 0; i < 3; ++i)
            if (Cmp::Aligned2D(InFrame(frame, *T->m_Vertex[i]), InFrame(frame, *T->m_Vertex[(i + 1) % 3]), pf))
                mask |= 1 << i;
        if (mask == 0 && cosLimit > 0) {
            const GVector3 nT = UnitNormal(T);
            for (long i = 0; i < 3; ++i) {
                GTriangle1* nb = T->m_Neighbour[i];
                if (!nb || nb->GetNeighbourIndex(T) < 0)
                    continue;
                GVector3 nf = (*T->m_Vertex[i] - point) ^ (*T->m_Vertex[(i + 1) % 3] - point);
                if (nf.SquareNorm() > 0)
                    nf.SetNormed();
                if (static_cast<double>(cosLimit) <= nf * nT)
                    continue;
                GVertex1* o = nb->OtherVertex(T->m_Vertex[i], T->m_Vertex[(i + 1) % 3]);
                GPointDouble cc;
                double r2;
                if (o && Util1::CircumCircle2D(cc, &r2, pf, InFrame(frame, *T->m_Vertex[i]),
                                               InFrame(frame, *T->m_Vertex[(i + 1) % 3])) &&
                    [&] {
                        const GPointDouble of = InFrame(frame, *o);
                        return (of.x - cc.x) * (of.x - cc.x) + (of.y - cc.y) * (of.y - cc.y) < r2;
                    }())
                    mask |= 1 << i;
            }
        }
        if (mask != 1 && mask != 2 && mask != 4)
            mask = 0;
    }

    // The new vertex.
    GVertex1* nv = new GVertex1(point);
    RegisterVertex(nv);
    auto dropVertex = [&]() {
        m_Vertices.RemoveElm(nv, 0);
        delete nv;
    };
    if (mask == 3 || mask == 5 || mask == 6 || mask == 7) {
        dropVertex();
        return 12;
    }
    GVector3 z = FrameZ(frame);

    if (mask != 0) {
        const long o = mask == 1 ? 0 : mask == 2 ? 1 : 2;
        GVertex1* A = T->m_Vertex[o];
        GVertex1* B = T->m_Vertex[(o + 1) % 3];
        GVertex1* C = T->m_Vertex[(o + 2) % 3];
        GTriangle1* N = T->m_Neighbour[o];
        GTriangle1* first = nullptr;
        GTriangle1* last = nullptr;
        bool split = true;
        if (N) {
            if (planeOfT)
                T->GetLocalFrame(o, 0, &frame, nullptr, coneL);
            z = FrameZ(frame);
            GPointDouble pf = InFrame(frame, *nv), af = InFrame(frame, *A), bf = InFrame(frame, *B);
            TriangleRecordList cavity;
            for (int k = 1; k <= SplitAttempts && !cavity.m_Records.m_Count; ++k)
                cavity = InsertPointVoro3D(depth + k, nullptr, nv, &pf, &frame, N, A, B, &af, &bf, A, B, &af, &bf,
                                           nullptr, 0, 1, cosLimit != 0.0f ? &z : nullptr, cosLimit, 0);
            if (!cavity.m_Records.m_Count) {
                if (bestLine > 0 && bestLine < accuracy2) {
                    split = false;
                } else {
                    dropVertex();
                    return 13;
                }
            } else {
                cavity.Prepend(A, 1, nullptr, cavity.m_Triangle);
                cavity.Append(B, 1, N, nullptr);
                FanFillCavity(&cavity.m_Records, nv, &first, &last, &z, search);
            }
        }
        if (split) {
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
            Add(*this, search, t1);
            Add(*this, search, t2);
            Drop(*this, search, T);
            delete T;
            // The Delaunay re-fill across the two far edges.
            FlipEdgeVoro3D(t2, 1, &frame, depth, cosLimit, nullptr, nullptr, search);
            FlipEdgeVoro3D(t1, 2, &frame, depth, cosLimit, nullptr, nullptr, search);
            return 0;
        }
    }

    // Inside split: three triangles around the new vertex.
    GVertex1* V[3] = {T->m_Vertex[0], T->m_Vertex[1], T->m_Vertex[2]};
    GTriangle1* Nb[3] = {T->m_Neighbour[0], T->m_Neighbour[1], T->m_Neighbour[2]};
    GTriangle1* t[3];
    SplitTriangleAtVertex(*this, nv, V, Nb, t);
    for (GTriangle1* n : t)
        Add(*this, search, n);
    Drop(*this, search, T);
    for (GTriangle1*& n : Nb)
        if (n && n->GetNeighbourIndex(T) >= 0)
            n->ReplaceNeighbour(T, nullptr);
    // The re-fill may free the old neighbours: T must not reach them.
    T->SetNeighbourLinks(nullptr, nullptr, nullptr);
    GTriangle1* fold = nullptr;
    for (int i = 0; i < 3; ++i) {
        if (Nb[i]) {
            if (planeOfT)
                t[i]->GetLocalFrame(1, 1, &frame, nullptr, coneL);
            const long changed = FlipEdgeVoro3D(t[i], 1, &frame, depth, cosLimit, nullptr, nullptr, search);
            if (!changed && repairFolds && FrameZ(frame) * PackedNormal(Nb[i]) < 0)
                fold = t[i];
        } else if (borderMode != 0 && Nb[(i + 1) % 3] && Nb[(i + 2) % 3] && ContinuesBorder(t[i], 1, *nv)) {
            // The border runs on through the new vertex.
            Drop(*this, search, t[i]);
            if (nv->m_Triangle == t[i])
                nv->m_Triangle = t[(i + 1) % 3];
            if (V[i]->m_Triangle == t[i])
                V[i]->m_Triangle = t[(i + 2) % 3];
            if (V[(i + 1) % 3]->m_Triangle == t[i])
                V[(i + 1) % 3]->m_Triangle = t[(i + 1) % 3];
            if (fold == t[i])
                fold = nullptr;
            delete t[i];
            t[i] = nullptr;
        }
    }
    delete T;
    if (fold && repairFolds) {
        TableSimpleOf<GTriangle1> around;
        around.RecordNewElm_I(fold);
        fold->CollectNeighbours(FoldDepth, around);
        for (unsigned long i = 0; i < around.m_Count; ++i)
            if (search)
                search->Remove(around.GetAt(i));
        std::vector<GTriangle1*> slots;
        for (unsigned long i = 0; i < around.m_Count; ++i)
            slots.push_back(around.GetAt(i));
        ReorganiseCore(TableIteratorOf<GTriangle1>(slots.data()), TableIteratorOf<GTriangle1>(&slots.back()), 4, 4,
                       0.01, nullptr, true, nullptr);
        for (unsigned long i = 0; i < around.m_Count; ++i)
            if (search)
                search->Insert(around.GetAt(i));
    }
    return 0;
}

namespace {

// A step of a free border: the free edge `edge` of triangle, leaving vertex.
struct BorderStep {
    GVertex1* vertex;
    GTriangle1* triangle;
    long edge;
};

// The border step after s: around the far end of s's edge to the free edge
// that leaves it. False when the links are broken.
bool NextBorderStep(const BorderStep& s, BorderStep& out)
{
    GTriangle1* t = nullptr;
    char e = 0, c = 0;
    const long end = (s.edge + 1) % 3;
    if (s.triangle->WalkFanToBorder(s.edge, end, t, e, c) < 0 || !t)
        return false;
    out = {s.triangle->m_Vertex[end], t, e};
    return true;
}

// The vertices of the triangles around centre, from t; false when the walk
// reports broken links.
bool FanVertices(GTriangle1* t, GVertex1* centre, std::vector<GVertex1*>& out)
{
    TableSimpleOf<GTriangle1> fan;
    fan.RecordNewElm_I(t);
    if (t->TriangleAroundVertex(centre, fan, false, 0) != 0)
        return false;
    out.clear();
    for (unsigned long i = 0; i < fan.m_Count; ++i)
        for (GVertex1* v : fan.GetAt(i)->m_Vertex)
            out.push_back(v);
    return true;
}

GVertex1 Flat(const Matrix3x3& frame, const GPointDouble& p)
{
    const GPointDouble q = InFrame(frame, p);
    return GVertex1(GPointDouble(q.x, q.y, 0.0));
}

Matrix3x3 FrameAlong(const GVector3& axis)
{
    Matrix3x3 frame;
    frame.InitLandmarkZ(axis);
    return frame;
}

// Whether a triangle around `around` (from start), other than `except` and
// those having p as a corner, covers p seen in frame.
bool FanCovers(GTriangle1* start, GVertex1* around, GTriangle1* except, const GVertex1* p, const Matrix3x3& frame)
{
    for (GTriangle1* t : Around(start, around))
        if (t != except && CornerOf(t, p) < 0 && t->IsInsideProjected(*p, frame))
            return true;
    return false;
}

// Grows the fan of newVertex from triangle along the free border, one
// border vertex at a time from currentVertex (side: the edge of triangle
// joining currentVertex and newVertex; corner: currentVertex's corner).
// false when the fan reached stopVertex and was linked to closingTriangle
// there (or closed around newVertex), true when it stopped for another
// reason; lastOut receives the fan's last triangle.
bool WalkBorderFan(GPolyhedron& mesh, GTriangle1* triangle, GVertex1* stopVertex, GVertex1* currentVertex,
                   GVertex1* newVertex, GTriangle1Search* search, long side, long corner,
                   GTriangle1* closingTriangle, GTriangle1** lastOut, double borderLength)
{
    if (lastOut)
        *lastOut = triangle;
    std::vector<GVertex1*> joined;
    const double limit2 = borderLength * borderLength;
    const unsigned long bound = mesh.m_Triangles.GetCount() + 3;
    for (unsigned long steps = 0; steps <= bound; ++steps) {
        // The fan as it is now: the re-fills below change it.
        if (!FanVertices(triangle, newVertex, joined))
            return true;
        GTriangle1* T2 = nullptr;
        char e2 = 0, c2 = 0;
        if (triangle->WalkFanToBorder(side, corner, T2, e2, c2) < 0 || !T2 || T2 == triangle)
            return true;
        GVertex1* X = T2->m_Vertex[static_cast<int>(c2)];
        if (X == newVertex) {
            triangle->LinkNeighbour(side, T2, true, 1);
            return false;
        }
        if (X != stopVertex) {
            if (std::find(joined.begin(), joined.end(), X) != joined.end())
                return true;
            GTriangle1* T3 = nullptr;
            char e3 = 0, c3 = 0;
            if (stopVertex && T2->WalkFanToBorder(e2, c2, T3, e3, c3) >= 0 && T3) {
                GVertex1* Y = T3->m_Vertex[static_cast<int>(c3)];
                if (Y != stopVertex) {
                    GMultiLine line;
                    line.InsertLast(*stopVertex, 0.0f);
                    line.InsertLast(*newVertex, 0.0f);
                    line.InsertLast(*X, 0.0f);
                    line.InsertLast(*Y, 0.0f);
                    if (line.SegmentCircle(*currentVertex, 1))
                        return true;
                }
            }
        }
        // The new triangle runs its edge with triangle the other way:
        // (current, X, centre) when triangle runs current -> centre (its
        // free edge at the centre is then edge 1), else (X, current, centre)
        // (free edge 2).
        const bool forward = triangle->m_Vertex[(corner + 1) % 3] == newVertex;
        GTriangle1* Tn = forward ? new GTriangle1(&mesh, currentVertex, X, newVertex)
                                 : new GTriangle1(&mesh, X, currentVertex, newVertex);
        const long freeEdge = forward ? 1 : 2;
        Add(mesh, search, Tn);
        Tn->LinkNeighbour(0, T2, true, 1);
        Tn->LinkNeighbour(forward ? 2 : 1, triangle, true, 1);
        if (X == stopVertex) {
            if (closingTriangle)
                Tn->LinkNeighbour(freeEdge, closingTriangle, true, 1);
            if (lastOut)
                *lastOut = Tn;
            return false;
        }
        double value = 0.0;
        const bool kept =
            GPointDouble::DistSquare(*newVertex, *X) <= limit2 &&
            Util1::AngleSumCriterion(forward ? *X : *newVertex, forward ? *newVertex : *X, *currentVertex,
                                     UnitNormal(triangle), UnitNormal(T2), value) != 0 &&
            Tn->FanSeesPoint(freeEdge, 3.5 * borderLength) != 1;
        if (!kept) {
            Drop(mesh, search, Tn);
            delete Tn;
            return true;
        }
        GTriangle1* first = nullptr;
        GTriangle1* last = nullptr;
        GVertex1* a = forward ? currentVertex : X;
        GVertex1* b = forward ? X : currentVertex;
        triangle = mesh.RetriangulateAcrossEdge(Tn, T2, search, 0, a, b, newVertex, &first, &last)
                       ? (forward ? last : first)
                       : Tn;
        currentVertex = X;
        corner = CornerOf(triangle, X);
        side = triangle->GetEdge(X, newVertex);
        if (corner < 0 || side < 0)
            return true;
        if (lastOut)
            *lastOut = triangle;
    }
    return true;
}

// Closing attempt after both walks of a border extension stopped: u and v
// are the last fan triangles of the two sides, their free edges m -> nv
// (edge 1) and nv -> l (edge 2). A border pair (O, N) near nv is joined to
// it by P = (N, O, nv) when the triangle is well placed, and the gaps on
// both sides of P are walked by fans around m and l.
void CloseBorderGap(GPolyhedron& mesh, GTriangle1* u, GTriangle1* v, GVertex1* nv, GTriangle1Search* search,
                    double borderLength)
{
    if (u->m_Neighbour[1] || v->m_Neighbour[2] || u->m_Vertex[2] != nv || v->m_Vertex[2] != nv)
        return;
    GVertex1* m = u->m_Vertex[1];
    GVertex1* l = v->m_Vertex[0];
    // mU before m and lV after l along the border, with the triangles that
    // hold the border edges mU -> m and l -> lV.
    GTriangle1* mUTri = nullptr;
    GTriangle1* lVTri = nullptr;
    char e = 0, c = 0;
    if (u->WalkFanToBorder(1, 1, mUTri, e, c) < 0 || !mUTri)
        return;
    GVertex1* mU = mUTri->m_Vertex[static_cast<int>(c)];
    if (v->WalkFanToBorder(2, 0, lVTri, e, c) < 0 || !lVTri)
        return;
    GVertex1* lV = lVTri->m_Vertex[static_cast<int>(c)];

    // The border loop through nv, from l to m.
    std::vector<BorderStep> loop;
    BorderStep step{nv, v, 2};
    const unsigned long bound = mesh.m_Triangles.GetCount() + 3;
    while (true) {
        BorderStep next;
        if (loop.size() > bound || !NextBorderStep(step, next))
            return;
        if (next.vertex == nv)
            break;
        loop.push_back(next);
        step = next;
    }
    if (loop.size() < 2 || loop.back().vertex != m)
        return;
    long nearest = -1, second = -1;
    double dN = 1e300, dS = 1e300, dSeg = 1e300;
    long segment = -1;
    for (long i = 0; i < static_cast<long>(loop.size()); ++i) {
        const double d = GPointDouble::DistSquare(*loop[i].vertex, *nv);
        if (d < dN) {
            second = nearest;
            dS = dN;
            nearest = i;
            dN = d;
        } else if (d < dS) {
            second = i;
            dS = d;
        }
        // Segments ending at m are left out.
        if (i + 1 < static_cast<long>(loop.size()) - 1) {
            const double s = Dist::SquareDistPtSeg3D(*nv, *loop[i].vertex, *loop[i + 1].vertex);
            if (s < dSeg) {
                dSeg = s;
                segment = i;
            }
        }
    }
    if (second < 0 || dS > borderLength * borderLength)
        return;
    long o, n;
    if (second == nearest - 1) {
        o = second;
        n = nearest;
    } else if (second == nearest + 1) {
        o = nearest;
        n = second;
    } else {
        return;
    }
    GVertex1* O = loop[o].vertex;
    GVertex1* N = loop[n].vertex;
    GTriangle1* pair = loop[o].triangle;
    GTriangle1* nTri = loop[n].triangle;
    if (segment >= 0 && dSeg < dS && O != loop[segment].vertex && O != loop[segment + 1].vertex)
        return;

    GTriangle1* P = new GTriangle1(&mesh, N, O, nv);
    const GVector3 nP = P->GetNormal(0);
    const GVector3 nU = UnitNormal(u), nV = UnitNormal(v);
    const Matrix3x3 frame = FrameAlong(nU + nV);
    const bool placed = nP * nTri->GetNormal(0) >= 0 && nP * u->GetNormal(0) >= 0 && nP * v->GetNormal(0) >= 0 &&
                        !VtnGeom::testIntersect(Flat(frame, *O), Flat(frame, *nv), Flat(frame, *m),
                                                Flat(frame, *mU)) &&
                        !VtnGeom::testIntersect(Flat(frame, *N), Flat(frame, *nv), Flat(frame, *l),
                                                Flat(frame, *lV));
    if (!placed) {
        delete P;
        return;
    }
    GTriangle1* last = nullptr;
    if (N == m && !P->IsInsideProjected(*l, frame)) {
        Add(mesh, search, P);
        P->LinkNeighbour(0, pair, true, 1);
        P->LinkNeighbour(2, u, true, 1);
        WalkBorderFan(mesh, P, l, O, nv, search, 1, 1, v, &last, borderLength);
        return;
    }
    const Matrix3x3 own = FrameAlong(UnitNormal(P));
    if (P->IsInsideProjected(*m, own) || P->IsInsideProjected(*l, own) || FanCovers(pair, O, pair, l, own) ||
        FanCovers(pair, N, pair, m, own)) {
        delete P;
        return;
    }
    Add(mesh, search, P);
    P->LinkNeighbour(0, pair, true, 1);
    // The walks below must not dig P away: the steps after them still
    // link to it or take it back.
    P->SetLowBit(5, 1);
    last = u;
    if (N != mU) {
        GTriangle1* temp = new GTriangle1(&mesh, O, l, nv);
        temp->LinkNeighbour(2, P, true, 1);
        temp->LinkNeighbour(1, v, true, 1);
        WalkBorderFan(mesh, u, mU, nv, m, search, 1, 2, mUTri, &last, borderLength);
        delete temp;
    }
    if (last->m_Neighbour[1]) {
        P->SetLowBit(5, 0);
        WalkBorderFan(mesh, v, lV, nv, l, search, 2, 2, lVTri, &last, borderLength);
        return;
    }
    last = v;
    if (O != lV) {
        GTriangle1* temp = new GTriangle1(&mesh, m, N, nv);
        temp->LinkNeighbour(1, P, true, 1);
        temp->LinkNeighbour(2, u, true, 1);
        if (N == mU)
            temp->LinkNeighbour(0, mUTri, true, 1);
        WalkBorderFan(mesh, v, lV, nv, l, search, 2, 2, lVTri, &last, borderLength);
        delete temp;
    }
    P->SetLowBit(5, 0);
    if (!last->m_Neighbour[2]) {
        Drop(mesh, search, P);
        delete P;
    } else if (N == mU) {
        GTriangle1* t = new GTriangle1(&mesh, m, N, nv);
        Add(mesh, search, t);
        t->LinkNeighbour(1, P, true, 1);
        t->LinkNeighbour(2, u, true, 1);
        t->LinkNeighbour(0, mUTri, true, 1);
    }
}

}  // namespace

bool GPolyhedron::ExtendBorder(GVertex1& point, GTriangle1* triangle, long edge, GTriangle1Search* search,
                               double borderLength)
{
    GVertex1* A = triangle->m_Vertex[edge];
    GVertex1* B = triangle->m_Vertex[(edge + 1) % 3];
    // Far-point test: beyond the border length (seen along the plane of A,
    // P, B) only a point that continues the curve of the border is taken.
    const GVector3 n = (point - *A) ^ (*B - *A);
    signed char region;
    GVector3 dir;
    const double d2 = triangle->SquareDistPtTri(point, region, dir, 1e37f);
    const double c = n.SquareNorm() > 0 && dir.SquareNorm() > 0
                         ? std::fabs(n * dir) / std::sqrt(n.SquareNorm() * dir.SquareNorm())
                         : 1.0;
    if (borderLength * borderLength * c * c < d2 && !ContinuesBorder(triangle, edge, point))
        return true;

    GVertex1* nv = new GVertex1(point);
    RegisterVertex(nv);
    auto* t1 = new GTriangle1(this, B, A, nv);
    nv->m_Triangle = t1;
    Add(*this, search, t1);
    t1->LinkNeighbour(0, triangle, true, 1);
    if (t1->FanSeesPoint(1, 3.5 * borderLength) == 1) {
        triangle->ReplaceNeighbour(t1, nullptr);
        Drop(*this, search, t1);
        delete t1;
        m_Vertices.RemoveElm(nv, 0);
        delete nv;
        return true;
    }
    GTriangle1* first = nullptr;
    GTriangle1* last = nullptr;
    if (!RetriangulateAcrossEdge(t1, triangle, search, 5, B, A, nv, &first, &last))
        first = last = t1;
    // Fans along the border on both sides of the edge; the fans' ends are
    // (.., A, nv) with its free edge A -> nv and (B, .., nv) with nv -> B.
    GTriangle1* u = nullptr;
    if (!WalkBorderFan(*this, last, B, A, nv, search, 1, 1, first, &u, borderLength))
        return false;
    GTriangle1* v = nullptr;
    if (!WalkBorderFan(*this, first, u->m_Vertex[1], B, nv, search, 2, 0, u, &v, borderLength))
        return false;
    CloseBorderGap(*this, u, v, nv, search, borderLength);
    return false;
}

// Geometry of one mesh triangle: distance from a point and projection onto
// it, containment tests, smoothed local normals and frames, and extraction of
// the region around a seed triangle.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TriangleSquareDist.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnGeom.h"

namespace {

// Barycentric weights of p (on or near the plane of a, b, c) computed in the
// coordinate plane where the normal (c - a) x (c - b) is largest, so that the
// 2D triangle is as large as possible. The weights of a and b are clamped
// to [0, 1] and that of c takes the rest.
void Barycentric(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, const GPointDouble& p,
                 double* bary)
{
    const GVector3 n = (c - a) ^ (c - b);
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    auto pick = [&](const GVector3& v, double& s, double& t) {
        if (az > ax && az > ay) {
            s = v.x;
            t = v.y;
        } else if (ax >= ay) {
            s = v.y;
            t = v.z;
        } else {
            s = v.x;
            t = v.z;
        }
    };
    double as, at, bs, bt, ps, pt;
    pick(a - c, as, at);
    pick(b - c, bs, bt);
    pick(p - c, ps, pt);
    const double den = as * bt - at * bs;
    double wa = 0.0, wb = 0.0;
    if (den != 0.0) {
        wa = std::clamp((ps * bt - pt * bs) / den, 0.0, 1.0);
        wb = std::clamp((as * pt - at * ps) / den, 0.0, 1.0);
    }
    bary[0] = wa;
    bary[1] = wb;
    bary[2] = 1.0 - wa - wb;
}

} // namespace

double GTriangle1::SquareDistPtTri(const GPointDouble& p, signed char& region, GVector3& normal,
                                   float maxSquared) const
{
    return TriangleSquareDist(*m_Vertex[0], *m_Vertex[1], *m_Vertex[2], p, region, normal, maxSquared);
}

namespace {

// A vector as the triangle distance works on it: with SSE2, x and y side by
// side and z alone, each lane rounded exactly as the scalar operations of
// GVector3 round it (sums in the same order), so that the answers are the
// same bits; the pairs halve the registers the body needs, which otherwise
// spills to the stack.
#if defined(__SSE2__)
struct Lanes {
    __m128d xy;
    __m128d z;  // in the low lane
};

inline Lanes LanesOf(const double* p) { return {_mm_loadu_pd(p), _mm_load_sd(p + 2)}; }

inline Lanes operator-(const Lanes& a, const Lanes& b) { return {_mm_sub_pd(a.xy, b.xy), _mm_sub_sd(a.z, b.z)}; }

// As GVector3's cross product: (uy vz - uz vy, uz vx - ux vz, ux vy - uy vx).
inline Lanes operator^(const Lanes& u, const Lanes& v)
{
    const __m128d uyz = _mm_shuffle_pd(u.xy, u.z, 1), vzx = _mm_shuffle_pd(v.z, v.xy, 0);
    const __m128d uzx = _mm_shuffle_pd(u.z, u.xy, 0), vyz = _mm_shuffle_pd(v.xy, v.z, 1);
    const __m128d xy = _mm_sub_pd(_mm_mul_pd(uyz, vzx), _mm_mul_pd(uzx, vyz));
    const __m128d t = _mm_mul_pd(u.xy, _mm_shuffle_pd(v.xy, v.xy, 1));
    return {xy, _mm_sub_sd(t, _mm_unpackhi_pd(t, t))};
}

// As GVector3's dot product: (ux vx + uy vy) + uz vz.
inline double operator*(const Lanes& u, const Lanes& v)
{
    const __m128d m = _mm_mul_pd(u.xy, v.xy);
    return _mm_cvtsd_f64(_mm_add_sd(_mm_add_sd(m, _mm_unpackhi_pd(m, m)), _mm_mul_sd(u.z, v.z)));
}

inline GVector3 VectorOf(const Lanes& v)
{
    alignas(16) double xy[2];
    _mm_store_pd(xy, v.xy);
    return GVector3(xy[0], xy[1], _mm_cvtsd_f64(v.z));
}
#else
using Lanes = GVector3;

inline Lanes LanesOf(const double* p) { return GVector3(p[0], p[1], p[2]); }

inline GVector3 VectorOf(const Lanes& v) { return v; }
#endif

// The distance to a triangle without area: to the nearest of its edges.
// Out of line, so that the body for the others keeps its values in registers.
[[gnu::cold, gnu::noinline]] double WithoutArea(const double* A, const double* B, const double* C,
                                                const GPointDouble& p, signed char& region)
{
    const GPointDouble corner[3] = {GPointDouble(A[0], A[1], A[2]), GPointDouble(B[0], B[1], B[2]),
                                    GPointDouble(C[0], C[1], C[2])};
    double best = 1e100;
    for (int i = 0; i < 3; ++i) {
        double t = 0.0;
        const double d = Util1::SquareDistPtLine3D(p, corner[i], corner[(i + 1) % 3], &t);
        if (d < best) {
            best = d;
            if (t < 0.0)
                region = static_cast<signed char>(i + 3);
            else if (t > 1.0)
                region = static_cast<signed char>((i + 1) % 3 + 3);
            else
                region = static_cast<signed char>(i);
        }
    }
    return best;
}

} // namespace

// Kept out of line so that every caller runs the one compiled body: a copy
// inlined elsewhere could be contracted differently by the compiler and
// settle a tie between equally near triangles otherwise.
[[gnu::noinline]] double TriangleSquareDist(const double* A, const double* B, const double* C,
                                            const GPointDouble& p, signed char& region, GVector3& normal,
                                            float maxSquared, double nullThreshold)
{
    if (maxSquared < 1e37f) {
        // All three corners beyond the limit on the same side of p along one
        // axis: far away without any further work.
#if defined(__SSE2__)
        // The three axes side by side: the same float roundings and
        // products as one axis at a time, so the same answer.
        const auto offset = [&p](const double* q) {
            return _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(_mm_loadu_pd(q), _mm_loadu_pd(&p.x))),
                                 _mm_cvtpd_ps(_mm_sub_sd(_mm_load_sd(q + 2), _mm_load_sd(&p.z))));
        };
        const __m128 dA = offset(A), dB = offset(B), dC = offset(C);
        const __m128 limit = _mm_set1_ps(maxSquared), zero = _mm_setzero_ps();
        const __m128 beyond =
            _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(limit, _mm_mul_ps(dA, dA)), _mm_cmplt_ps(limit, _mm_mul_ps(dB, dB))),
                       _mm_and_ps(_mm_cmplt_ps(limit, _mm_mul_ps(dC, dC)),
                                  _mm_and_ps(_mm_cmpgt_ps(_mm_mul_ps(dA, dB), zero),
                                             _mm_cmpgt_ps(_mm_mul_ps(dB, dC), zero))));
        if ((_mm_movemask_ps(beyond) & 7) != 0)
            return 1e100;
#else
        const float dA[3] = {static_cast<float>(A[0] - p.x), static_cast<float>(A[1] - p.y),
                             static_cast<float>(A[2] - p.z)};
        const float dB[3] = {static_cast<float>(B[0] - p.x), static_cast<float>(B[1] - p.y),
                             static_cast<float>(B[2] - p.z)};
        const float dC[3] = {static_cast<float>(C[0] - p.x), static_cast<float>(C[1] - p.y),
                             static_cast<float>(C[2] - p.z)};
        for (int k = 0; k < 3; ++k) {
            if (maxSquared < dA[k] * dA[k] && maxSquared < dB[k] * dB[k] && maxSquared < dC[k] * dC[k] &&
                dA[k] * dB[k] > 0.0f && dB[k] * dC[k] > 0.0f)
                return 1e100;
        }
#endif
    }

    const Lanes a = LanesOf(A), b = LanesOf(B), c = LanesOf(C);
    const Lanes ab = b - a, bc = c - b, ca = a - c;
    const Lanes n = ab ^ bc;
    normal = VectorOf(n);
    const double nn = n * n;
    if (nn < nullThreshold) {
        normal = GVector3();
        return WithoutArea(A, B, C, p, region);
    }

    const Lanes q = LanesOf(&p.x);
    const Lanes pb = q - b, pc = q - c, pa = q - a;
    const double h = n * pb;
    const double planeSq = h * h / nn;
    if (maxSquared < planeSq)
        return 1e100;

    // Positive: p lies outside that edge.
    const double sAB = (ab ^ n) * pb;
    const double sBC = (bc ^ n) * pb;
    const double sCA = (sAB > 0.0 && sBC > 0.0) ? -1.0 : (ca ^ n) * pc;

    if (sAB < 0.0 && sBC < 0.0 && sCA < 0.0) {
        region = -1;
        return planeSq;
    }

    if (sAB >= 0.0 && (pb * ab) * (ab * pa) < 0.0) {
        region = 0;
        const Lanes e = ab ^ pb;
        return (e * e) / (ab * ab);
    }
    if (sBC >= 0.0 && (pc * bc) * (bc * pb) < 0.0) {
        region = 1;
        const Lanes e = bc ^ pb;
        return (e * e) / (bc * bc);
    }
    if (sCA >= 0.0 && (pc * ca) * (ca * pa) < 0.0) {
        region = 2;
        const Lanes e = ca ^ pc;
        return (e * e) / (ca * ca);
    }

    const double da = pa * pa, db = pb * pb, dc = pc * pc;
    if (da <= db && da <= dc) {
        region = 3;
        return da;
    }
    if (da >= db && db <= dc) {
        region = 4;
        return db;
    }
    region = 5;
    return dc;
}

long GTriangle1::ProjPtTri(const GPointDouble& p, GVector3* direction, GPointDouble& out, double* bary) const
{
    const GPointDouble& A = *m_Vertex[0];
    const GPointDouble& B = *m_Vertex[1];
    const GPointDouble& C = *m_Vertex[2];
    signed char region = 6;
    GVector3 n;

    if (direction == nullptr) {
        SquareDistPtTri(p, region, n, 1e37f);
        double t = 0.0;
        switch (region) {
        case 0:
            t = Util1::ProjPtLine(out, p, A, B, 0);
            if (bary) {
                bary[0] = 1.0 - t;
                bary[1] = t;
                bary[2] = 0.0;
            }
            return region;
        case 1:
            t = std::clamp(Util1::ProjPtLine(out, p, B, C, 0), 0.0, 1.0);
            if (bary) {
                bary[0] = 0.0;
                bary[1] = 1.0 - t;
                bary[2] = t;
            }
            return region;
        case 2:
            t = std::clamp(Util1::ProjPtLine(out, p, C, A, 0), 0.0, 1.0);
            if (bary) {
                bary[0] = t;
                bary[1] = 0.0;
                bary[2] = 1.0 - t;
            }
            return region;
        case 3:
        case 4:
        case 5:
            out = *m_Vertex[region - 3];
            if (bary) {
                bary[0] = bary[1] = bary[2] = 0.0;
                bary[region - 3] = 1.0;
            }
            return region;
        default:
            Util1::ProjPtPlane(out, A, n, p);
            if (bary)
                Barycentric(A, B, C, out, bary);
            return -1;
        }
    }

    const GVector3& d = *direction;
    // The line passes inside when p lies on one side of the three planes
    // through an edge and the direction; a point of both signs misses.
    bool seenPos = false, seenNeg = false;
    for (int i = 0; i < 3; ++i) {
        const GPointDouble& q = *m_Vertex[(i + 2) % 3];
        const GPointDouble& r = *m_Vertex[i];
        GVector3 side = (r - q) ^ d;
        GVector3 toP = p - q;
        side.SetNormed();
        toP.SetNormed();
        const float h = static_cast<float>(side * toP);
        const bool pos = h > 1e-15f, neg = h < -1e-15f;
        if ((pos && seenNeg) || (neg && seenPos))
            return 6;
        seenPos = seenPos || pos;
        seenNeg = seenNeg || neg;
    }

    const GVector3 normal = (B - A) ^ (C - B);
    if ((seenPos || seenNeg) && Util1::ProjPtPlane(out, A, normal, p, d) == 0) {
        region = -1;
    } else {
        signed char nearRegion = 6;
        const double sq = SquareDistPtTri(p, nearRegion, n, 1e37f);
        const double acc2 = Util1::AbsoluteAccuracyGetSquare();
        if (sq <= acc2 && nearRegion == -1) {
            out = p;
            region = -1;
        } else {
            // The line lies in the plane: the first edge it crosses, looking
            // back along the direction.
            static const int order[3][3] = {{2, 0, 2}, {0, 1, 0}, {1, 2, 1}};
            const GPointDouble p2 = p + d;
            double keptAbscissa = 0.0;
            for (const auto& e : order) {
                const GPointDouble& s0 = *m_Vertex[e[0]];
                const GPointDouble& s1 = *m_Vertex[e[1]];
                GPointDouble hit;
                const unsigned code = Util1::IntLine3D(hit, s0, s1, p, p2, 0.0);
                if ((code & 1u) == 0 || (code & (8u | 16u | 32u)) == 0)
                    continue;
                if (Util1::SquareDistPtLine3D(hit, s0, s1) > acc2)
                    continue;
                const double abscissa = GVector3(hit.x, hit.y, hit.z) * d;
                if (region == 6 || abscissa < keptAbscissa) {
                    out = hit;
                    region = static_cast<signed char>(e[2]);
                    keptAbscissa = abscissa;
                }
            }
            if (region == 6)
                return 6;
        }
    }
    if (bary)
        Barycentric(A, B, C, out, bary);
    return region;
}

bool GTriangle1::IsPointInPrism(const GPointDouble& p) const
{
    static const int opposite[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        const GPointDouble& v = *m_Vertex[k];
        GPointDouble h;
        Util1::ProjPtLine(h, v, *m_Vertex[opposite[k][0]], *m_Vertex[opposite[k][1]], 0);
        if ((p - h) * (v - h) < 0.0)
            return false;
    }
    return true;
}

bool GTriangle1::ContainsPoint(const GVertex1* p, bool prism) const
{
    if (prism)
        return IsPointInPrism(*p);
    const GVertex1& a = *m_Vertex[0];
    const GVertex1& b = *m_Vertex[1];
    const GVertex1& c = *m_Vertex[2];
    return VtnGeom::testGauche(*p, a, b) && VtnGeom::testGauche(*p, b, c) && VtnGeom::testGauche(*p, c, a);
}

bool GTriangle1::IsInsideProjected(const GPointDouble& p, const Matrix3x3& frame) const
{
    auto flat = [&](const GPointDouble& q) {
        return GVertex1(frame.m00 * q.x + frame.m01 * q.y + frame.m02 * q.z,
                        frame.m10 * q.x + frame.m11 * q.y + frame.m12 * q.z, 0.0);
    };
    const GVertex1 fp = flat(p), a = flat(*m_Vertex[0]), b = flat(*m_Vertex[1]), c = flat(*m_Vertex[2]);
    return VtnGeom::testGauche(fp, a, b) && VtnGeom::testGauche(fp, b, c) && VtnGeom::testGauche(fp, c, a);
}

namespace {

GVector3 Unit(GVector3 v)
{
    if (v.SquareNorm() > 0.0)
        v.SetNormed();
    return v;
}

} // namespace

void GTriangle1::GetLocalNormal(GVector3& out, float minCos)
{
    const GVector3 own = GetNormal(0);
    GSolidAngle cone(minCos);
    cone.Insert(own);
    for (GTriangle1* n : m_Neighbour) {
        if (n && cone.Insert(n->GetNormal(0)) == 0) {
            out = Unit(own);
            return;
        }
    }
    const GVector3 mean = cone.GetNormal();
    TableSimpleOf<GTriangle1> around;
    around.RecordNewElm(this);
    for (GVertex1* v : m_Vertex)
        TriangleAroundVertex(v, around, false, 0);
    for (unsigned long i = 0; i < around.m_Count; ++i) {
        if (cone.Insert(around.GetAt(i)->GetNormal(0)) == 0) {
            out = Unit(mean);
            return;
        }
    }
    out = Unit(cone.GetNormal());
}

void GTriangle1::GetLocalFrame(long index, long mode, Matrix3x3* frame, GVector3* normal, float minCos)
{
    GSolidAngle cone(minCos);
    if (mode != 0)
        cone.Insert(GetNormal(0));
    const bool valid = index >= 0 && index <= 2;
    GTriangle1* nf = valid ? m_Neighbour[index] : nullptr;
    GTriangle1* np = valid ? m_Neighbour[(index + 2) % 3] : nullptr;
    GTriangle1* nn = valid ? m_Neighbour[(index + 1) % 3] : nullptr;

    // Inserts the neighbours of t other than this triangle and those in met
    // (which then records them); false at the first one that does not fit.
    auto insertRing = [&](GTriangle1* t, std::vector<GTriangle1*>* met) {
        for (GTriangle1* r : t->m_Neighbour) {
            if (!r || r == this)
                continue;
            if (met) {
                if (std::find(met->begin(), met->end(), r) != met->end())
                    continue;
                met->push_back(r);
            }
            if (cone.Insert(r->GetNormal(0)) == 0)
                return false;
        }
        return true;
    };

    GVector3 result;
    if (mode == 0 || mode == 1) {
        if (!nf) {
            result = cone.GetNormal();
        } else {
            cone.Insert(nf->GetNormal(0));
            const GVector3 afterFirst = cone.GetNormal();
            result = insertRing(nf, nullptr) ? cone.GetNormal() : afterFirst;
        }
    } else if (mode == 2 || mode == 3) {
        std::vector<GTriangle1*> met{this};
        std::vector<GTriangle1*> first;
        if (mode == 3 && nf)
            first.push_back(nf);
        if (np)
            first.push_back(np);
        if (nn)
            first.push_back(nn);
        const GVector3 before = cone.GetNormal();
        bool fits = true;
        for (GTriangle1* t : first) {
            met.push_back(t);
            if (cone.Insert(t->GetNormal(0)) == 0) {
                fits = false;
                break;
            }
        }
        if (!fits) {
            result = before;
        } else {
            const GVector3 afterFirst = cone.GetNormal();
            bool ring = true;
            for (GTriangle1* t : {np, nn})
                if (ring && t)
                    ring = insertRing(t, &met);
            result = ring ? cone.GetNormal() : afterFirst;
        }
    } else if (mode == 4) {
        if (nf)
            cone.Insert(nf->GetNormal(0));
        const GVector3 afterFirst = cone.GetNormal();
        bool fits = true;
        for (GTriangle1* t : {nn, np})
            if (fits && t)
                fits = cone.Insert(t->GetNormal(0)) != 0;
        if (!fits) {
            result = afterFirst;
        } else {
            const GVector3 afterSides = cone.GetNormal();
            result = (!nf || insertRing(nf, nullptr)) ? cone.GetNormal() : afterSides;
        }
    } else {
        result = cone.GetNormal();
    }

    result = Unit(result);
    if (normal)
        *normal = result;
    if (frame)
        frame->InitLandmarkZ(result);
}

GPolyhedron* GTriangle1::ExtractFromSeed(GPointDouble& centre, GVector3* axis, float radius)
{
    if (!m_Poly || m_Poly->m_Triangles.GetAt(m_Index) != this)
        return nullptr;
    const unsigned long stamp = GPolyhedron::NewVisitStamp();
    std::unique_ptr<GPolyhedron> copy(new GPolyhedron(*m_Poly));
    copy->OptimStruct(0, 0, nullptr);

    GVector3 unitAxis;
    const bool useAxis = axis && axis->SquareNorm() > 0.0;
    if (useAxis)
        unitAxis = Unit(*axis);
    const double r2 = static_cast<double>(radius) * radius;
    auto tooFar = [&](const GVertex1* v) {
        const GVector3 d = *v - centre;
        double sq = d.SquareNorm();
        if (useAxis) {
            const double along = d * unitAxis;
            sq -= along * along;
        }
        return sq > r2;
    };

    GTriangle1* seed = copy->m_Triangles.GetAt(m_Index);
    seed->SetVisitStamp(stamp);
    std::vector<GTriangle1*> list{seed};
    for (size_t i = 0; i < list.size(); ++i) {
        GTriangle1* t = list[i];
        for (int k = 0; k < 3; ++k) {
            GTriangle1* n = t->m_Neighbour[k];
            if (!n || n->IsVisited(stamp))
                continue;
            n->SetVisitStamp(stamp);
            if (tooFar(n->m_Vertex[0]) || tooFar(n->m_Vertex[1]) || tooFar(n->m_Vertex[2]))
                copy->DeleteTriangle(n);
            else
                list.push_back(n);
        }
    }
    for (unsigned long k = copy->m_Triangles.GetCount(); k-- > 0;) {
        GTriangle1* t = copy->m_Triangles.GetAt(k);
        if (!t->IsVisited(stamp))
            copy->DeleteTriangle(t);
    }
    copy->UpdateTriUsing(1);
    return copy.release();
}

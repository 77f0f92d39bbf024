#include "core/mesh/VtnTriangleSurf.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

namespace {

// Fitted growth of a tangent control point with the slope q of its edge
// against the tangent plane: g(0) = 0, g(1) = 2.2293.
float Slope(float q)
{
    return 3.2733f * q * q * q * q - 2.5f * q * q * q + 1.533f * q * q - 0.077f * q;
}

GVector3 Vec(const GPointSimple& p)
{
    return GVector3(p.x, p.y, p.z);
}

bool IsNull(const GVector3& n)
{
    return n.x == 0.0 && n.y == 0.0 && n.z == 0.0;
}

} // namespace

VtnTriangleSurf::VtnTriangleSurf(const GPointDouble& p0, const GPointDouble& p1, const GPointDouble& p2,
                                 const GVector3& n0, const GVector3& n1, const GVector3& n2)
{
    Zero();
    InitPatch(p0, p1, p2, n0, n1, n2);
}

VtnTriangleSurf::VtnTriangleSurf(GTriangle1& t, float cosLimit)
{
    Zero();
    try {
        GVector3 face = t.GetNormal(0);
        face.SetNormed();
        GVector3 n[3];
        for (int k = 0; k < 3; ++k) {
            const long type = t.m_Vertex[k]->NormalCompressedGet(n[k]);
            if (type == -1) {
                m_State = 1;
                return;
            }
            if (type == 1 && n[k] * face < cosLimit)
                n[k] = face;
        }
        InitPatch(*t.m_Vertex[0], *t.m_Vertex[1], *t.m_Vertex[2], n[0], n[1], n[2]);
    } catch (...) {
        m_State = 2;
    }
}

void VtnTriangleSurf::Zero()
{
    m_Base = GPointDouble();
    m_B210 = m_B120 = m_B201 = m_B102 = m_B021 = m_B012 = m_B111 = GPointSimple();
    m_FlatNormal = m_E12 = m_E02 = GPointSimple();
    m_State = 0;
}

void VtnTriangleSurf::InitPatch(const GPointDouble& p0, const GPointDouble& p1, const GPointDouble& p2,
                                const GVector3& n0, const GVector3& n1, const GVector3& n2)
{
    if (IsNull(n0) || IsNull(n1) || IsNull(n2)) {
        m_State = 1;
        return;
    }
    try {
        const GPointDouble* P[3] = {&p0, &p1, &p2};
        const GVector3* N[3] = {&n0, &n1, &n2};

        // The tangent control point of corner i on the edge towards j, as
        // an offset from P2, and the slope value it used.
        auto tangent = [&](int i, int j, float& g) {
            const GVector3 e = *P[j] - *P[i];
            const double en = e * *N[i];
            const float len = std::sqrt(static_cast<float>(e.SquareNorm()));
            // A zero-length edge has no slope; its control point is the corner.
            const float q = len > 0.0f ? std::fabs(static_cast<float>(en)) / len : 0.0f;
            g = Slope(q);
            const GVector3 t = e - *N[i] * en;
            return (*P[i] - p2) + t * ((1.0 + g) / 3.0);
        };
        float g01, g10, g02, g20, g12, g21;
        const GVector3 b210 = tangent(0, 1, g01);
        const GVector3 b120 = tangent(1, 0, g10);
        const GVector3 b201 = tangent(0, 2, g02);
        const GVector3 b102 = tangent(2, 0, g20);
        const GVector3 b021 = tangent(1, 2, g12);
        const GVector3 b012 = tangent(2, 1, g21);

        // With every g at 0, k is 1/6 and E the mean of the six points: the
        // textbook centre, apart from the factor 1.88.
        const double k = (0.5 * (g01 + g10) * (g12 + g21) * (g02 + g20) + 1.0) / 6.0;
        const GVector3 E = (b210 + b120 + b201 + b102 + b021 + b012) * k;
        const GVector3 V = ((p0 - p2) + (p1 - p2)) / 3.0;
        const GVector3 b111 = E + (E - V) / 1.88;

        GVector3 flat = (p2 - p0) ^ (p2 - p1);
        flat.SetNormed();

        m_B210 = GPointDouble(b210);
        m_B120 = GPointDouble(b120);
        m_B201 = GPointDouble(b201);
        m_B102 = GPointDouble(b102);
        m_B021 = GPointDouble(b021);
        m_B012 = GPointDouble(b012);
        m_B111 = GPointDouble(b111);
        m_FlatNormal = GPointDouble(flat);
        m_E12 = GPointDouble(p2 - p1);
        m_E02 = GPointDouble(p2 - p0);
        m_Base = p2;
        m_State = 0;
    } catch (...) {
        m_State = 2;
    }
}

void VtnTriangleSurf::Eval(double u, double v, double w, GPointDouble& out) const
{
    const GVector3 d = Vec(m_E02) * (-u * u * u) + Vec(m_E12) * (-v * v * v) + Vec(m_B210) * (3.0 * u * u * v) +
                       Vec(m_B120) * (3.0 * u * v * v) + Vec(m_B201) * (3.0 * u * u * w) +
                       Vec(m_B102) * (3.0 * u * w * w) + Vec(m_B021) * (3.0 * v * v * w) +
                       Vec(m_B012) * (3.0 * v * w * w) + Vec(m_B111) * (6.0 * u * v * w);
    out = m_Base + d;
}

int VtnTriangleSurf::EvalPoint(double u, double v, double w, GPointDouble* out) const
{
    if (m_State != 0 || out == nullptr)
        return 1;
    Eval(u, v, w, *out);
    return 0;
}

int VtnTriangleSurf::ProjPointOnPatch(const GPointDouble& p, GPointDouble& flat, double* u, double* v,
                                      double* w) const
{
    if (m_State != 0)
        return 1;
    if (Util1::ProjPtPlane(flat, m_Base, Vec(m_FlatNormal), p) != 0)
        return 1;
    if (u == nullptr || v == nullptr || w == nullptr)
        return 0;

    // flat - P2 = -u e02 - v e12, solved in the coordinate plane where the
    // two edges span the largest area.
    const GVector3 d = flat - m_Base;
    const GVector3 a = Vec(m_E02), b = Vec(m_E12);
    const double xy = a.x * b.y - a.y * b.x;
    const double xz = a.x * b.z - a.z * b.x;
    const double yz = a.y * b.z - a.z * b.y;
    double det, a0, a1, b0, b1, d0, d1;
    if (std::fabs(xy) > std::fabs(xz) && std::fabs(xy) > std::fabs(yz)) {
        det = xy, a0 = a.x, a1 = a.y, b0 = b.x, b1 = b.y, d0 = d.x, d1 = d.y;
    } else if (std::fabs(xz) > std::fabs(yz)) {
        det = xz, a0 = a.x, a1 = a.z, b0 = b.x, b1 = b.z, d0 = d.x, d1 = d.z;
    } else {
        det = yz, a0 = a.y, a1 = a.z, b0 = b.y, b1 = b.z, d0 = d.y, d1 = d.z;
    }
    if (det == 0.0)
        return 1;
    *u = (-d0 * b1 + d1 * b0) / det;
    *v = (-a0 * d1 + a1 * d0) / det;
    *w = 1.0 - *u - *v;
    return 0;
}

short VtnTriangleSurf::ProjPtTriSurf(const GPointDouble& p, GPointDouble& out, GVector3* normal) const
{
    if (m_State != 0)
        return 3;
    try {
        GPointDouble flat;
        double u = 0.0, v = 0.0, w = 0.0;
        if (ProjPointOnPatch(p, flat, &u, &v, &w) != 0)
            return 3;

        // Three patch points around (u, v, w) span a small flat triangle; the
        // foot of p on it tells how far to move in the patch parameters.
        GVertex1 q[3];
        GTriangle1 probe(nullptr, &q[0], &q[1], &q[2]);
        const double third = 1.0 / 3.0;
        double s = 0.5;
        bool stopped = false;
        for (int iter = 0; iter < 30; ++iter) {
            Eval(u + s, v - s / 2, w - s / 2, q[0]);
            Eval(u - s / 2, v + s, w - s / 2, q[1]);
            Eval(u - s / 2, v - s / 2, w + s, q[2]);
            if (s <= 0.001 || Cmp::EqualA(q[0], q[1]) || Cmp::EqualA(q[0], q[2]) || Cmp::EqualA(q[1], q[2])) {
                stopped = true;
                break;
            }
            GPointDouble foot;
            double a[3] = {third, third, third};
            probe.ProjPtTri(p, nullptr, foot, a);
            const double scale = s / (2.0 / 3.0);
            u += (a[0] - third) * scale;
            v += (a[1] - third) * scale;
            w += (a[2] - third) * scale;
            const double H =
                scale * std::max({std::fabs(a[0] - third), std::fabs(a[1] - third), std::fabs(a[2] - third)});
            if (H < 0.00001)
                s = 0.001;
            else if (s / 2 > H)
                s = 2 * H;
        }

        Eval(u, v, w, out);
        if (normal != nullptr) {
            *normal = (q[2] - q[0]) ^ (q[2] - q[1]);
            normal->SetNormed();
        }
        if (!stopped)
            return 2;
        const double lim = -0.00001;
        const bool inside = u >= lim && v >= lim && w >= lim && 1.0 - u >= lim && 1.0 - v >= lim && 1.0 - w >= lim;
        return inside ? 0 : 1;
    } catch (...) {
        return 3;
    }
}

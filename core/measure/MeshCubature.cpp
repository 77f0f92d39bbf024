#include "core/measure/MeshCubature.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"

namespace {

GVector3 Normal(const GTriangle1& t)
{
    return (*t.m_Vertex[1] - *t.m_Vertex[0]) ^ (*t.m_Vertex[2] - *t.m_Vertex[1]);
}

// The free borders of a mesh: their vertex count and total length.
struct Borders {
    unsigned long vertices = 0;
    double perimeter = 0.0;
};

Borders MeasureBorders(const GPolyhedron& mesh)
{
    Borders b;
    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(mesh.ContourPolyhedron());
    if (!loops)
        return b;
    for (unsigned long i = 0; i < loops->m_Count; ++i) {
        std::unique_ptr<GMultiLine> line(loops->GetAt(i));
        const unsigned long n = line->GetNumber();
        b.vertices += n;
        for (unsigned long k = 1; k < n; ++k)
            b.perimeter += GPointDouble::Distance(*line->GetElm(k - 1), *line->GetElm(k));
        if (line->IsClosed() && n > 1)
            b.perimeter += GPointDouble::Distance(*line->GetElm(n - 1), *line->GetElm(0));
    }
    return b;
}

// The viewing direction that sees most of both meshes from one side: the
// axis of the cone of their normals, or the sum of the normals when no
// cone holds them.
GVector3 ChooseDirection(const GPolyhedron& m, const GPolyhedron& l)
{
    GSolidAngle cone(-0.9999f);
    bool refused = false;
    for (const GPolyhedron* mesh : {&m, &l})
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount() && !refused; ++i)
            refused = cone.Insert(Normal(*mesh->m_Triangles.GetAt(i))) == 0;
    if (!refused)
        return cone.GetNormal();
    GVector3 sm(0, 0, 0), sl(0, 0, 0);
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i)
        sm += Normal(*m.m_Triangles.GetAt(i));
    for (unsigned long i = 0; i < l.m_Triangles.GetCount(); ++i)
        sl += Normal(*l.m_Triangles.GetAt(i));
    if (sm * sl < 0.0)
        sm = sm * -1.0;
    return sl + sm;
}

// Orients d on the mesh's first triangle; true when every triangle then
// faces along d.
bool OrientAndCheck(const GPolyhedron& mesh, GVector3& d)
{
    if (mesh.m_Triangles.GetCount() == 0)
        return false;
    if (Normal(*mesh.m_Triangles.GetAt(0)) * d < 0.0)
        d = d * -1.0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        if (Normal(*mesh.m_Triangles.GetAt(i)) * d < 0.0)
            return false;
    return true;
}

// Builds the mesh's search structure for the call when it had none.
class SearchScope {
public:
    explicit SearchScope(GPolyhedron& mesh) : m_Mesh(mesh), m_Built(mesh.OptimStruct(2, 1, nullptr) == nullptr)
    {
        if (m_Built)
            m_Mesh.OptimStruct(1, 1, nullptr);
    }
    ~SearchScope()
    {
        if (m_Built)
            m_Mesh.OptimStruct(0, 2, nullptr);
    }
    SearchScope(const SearchScope&) = delete;
    SearchScope& operator=(const SearchScope&) = delete;

private:
    GPolyhedron& m_Mesh;
    bool m_Built;
};

// Scales the two side volumes, keeping their product, so that their
// difference becomes the enclosed volume v. The fusion's orientation is
// its own: the sums decide which side is the larger.
void MatchEnclosedVolume(double& lower, double& upper, double v)
{
    if ((v < 0.0) != (upper - lower < 0.0))
        v = -v;
    if (upper == 0.0) {
        lower = std::fabs(v);
        return;
    }
    if (lower == 0.0) {
        upper = std::fabs(v);
        return;
    }
    const double s = std::sqrt(4.0 * lower * upper + v * v);
    const double r1 = std::fabs((v - s) / (2.0 * upper));
    const double r2 = std::fabs((v + s) / (2.0 * upper));
    const double r = std::fabs(r1 - 1.0) <= std::fabs(r2 - 1.0) ? r1 : r2;
    upper *= r;
    lower /= r;
}

long Compute(GPolyhedron& a, GPolyhedron& b, double& lower, double& upper, GPointDouble& lowerPoint,
             GPointDouble& upperPoint, float& size, Thermometer* progress, const GVector3* direction)
{
    ThermProgress thermo(progress, VtnString("Calculating cubature embankments and excavations..."), 6);
    long result = MeshCubature::Done;
    GPolyhedron* m = &a;
    GPolyhedron* l = &b;
    if (b.m_Triangles.GetCount() < a.m_Triangles.GetCount())
        std::swap(m, l);
    if (m->m_Triangles.GetCount() == 0 || l->m_Triangles.GetCount() == 0)
        return MeshCubature::Closed;

    GVector3 d = direction ? *direction : ChooseDirection(*m, *l);
    const double dn = d.Norm();
    if (!(dn > 0.0))
        throw E_InconsistentValue();
    d /= dn;
    // Each surface is checked with d turned towards its own first triangle;
    // d ends turned towards the finer surface, so that its triangles face
    // along d.
    const bool mPasses = OrientAndCheck(*m, d);
    const bool lPasses = OrientAndCheck(*l, d);
    if (!mPasses && lPasses) {
        std::swap(m, l);
        OrientAndCheck(*m, d);
    } else if (!mPasses && !lPasses) {
        result = MeshCubature::NotAllVisible;
    }
    thermo.Progress(1.0, 2);

    // The axis along d through the middle of both meshes, spanning them.
    GPointDouble lo1, hi1, lo2, hi2;
    m->GetBoundingBox(lo1, hi1, 1);
    l->GetBoundingBox(lo2, hi2, 1);
    const GPointDouble lo(std::min(lo1.x, lo2.x), std::min(lo1.y, lo2.y), std::min(lo1.z, lo2.z));
    const GPointDouble hi(std::max(hi1.x, hi2.x), std::max(hi1.y, hi2.y), std::max(hi1.z, hi2.z));
    const GPointDouble c = (lo + hi) * 0.5;
    double tMin = 1e300, tMax = -1e300;
    for (int k = 0; k < 8; ++k) {
        const GPointDouble corner(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
        const double t = (corner - c) * d;
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    lowerPoint = c + d * tMin;
    upperPoint = c + d * tMax;
    const double H = tMax - tMin;
    thermo.Progress(1.0, 2);

    // A closed surface has nothing to measure against.
    const Borders bm = MeasureBorders(*m);
    if (bm.vertices == 0)
        return MeshCubature::Closed;
    const Borders bl = MeasureBorders(*l);
    if (bl.vertices == 0)
        return MeshCubature::Closed;
    double enclosed = 0.0;
    if (bm.vertices == bl.vertices &&
        std::fabs(bm.perimeter - bl.perimeter) <= 10.0 * Util1::AbsoluteAccuracyGet()) {
        TableSimpleOf<GPolyhedron> both;
        both.RecordNewElm_I(m);
        both.RecordNewElm_I(l);
        long count = 2;
        char ignored[200] = "";
        std::unique_ptr<TableSimpleOf<GPolyhedron>> fused(
            GPolyhedron::Fusion(both, 0, nullptr, count, nullptr, ignored, 0.0f, 0.0f));
        bool closed = false;
        if (fused) {
            if (fused->m_Count == 1) {
                std::unique_ptr<TableSimpleOf<GMultiLine>> loops(fused->GetAt(0)->ContourPolyhedron());
                closed = !loops || loops->m_Count == 0;
                if (loops)
                    for (unsigned long i = 0; i < loops->m_Count; ++i)
                        delete loops->GetAt(i);
                if (closed)
                    enclosed = fused->GetAt(0)->GetVolume(nullptr);
            }
            for (unsigned long i = 0; i < fused->m_Count; ++i)
                fused->GetAt(i)->Destroy();
        }
        if (!closed)
            result = MeshCubature::Approximated;
    }
    thermo.Progress(1.0, 2);

    SearchScope searchM(*m);
    // The finer surface is measured on a copy re-meshed with the points
    // straight over the coarser one's vertices, so that the prisms of the
    // copy's triangles follow the coarser surface's folds. A vertex of the
    // coarser surface that the finer one does not cover makes the result
    // approximate (a flat rectangle of four corners may overhang: it is
    // the height plane).
    GPolyhedron copy(*l);
    GCloud over;
    {
        SearchScope searchL(copy);
        for (unsigned long i = 0; i < m->m_Vertices.GetCount(); ++i) {
            const GVertex1& v = *m->m_Vertices.GetAt(i);
            GPointDouble hit;
            GTriangle1* t = nullptr;
            if (v.ProjectOnPoly(copy, &d, hit, t, nullptr, 0, nullptr) == 0) {
                over.AddPointInMemory(hit);
                continue;
            }
            if (v.ProjectOnPoly(copy, nullptr, hit, t, nullptr, 0, nullptr) == 0 &&
                GPointDouble::Distance(hit, v) <= Util1::AbsoluteAccuracyGet()) {
                over.AddPointInMemory(hit);
                continue;
            }
            if (m->m_Vertices.GetCount() != 4)
                result = MeshCubature::Approximated;
        }
    }
    // Every point is inserted (no minimum distance) as long as it lies on
    // the copy, within ten accuracies.
    if (over.GetNumber() > 0)
        GPolyhedron::Tolerance3DMesh(over, 0.0f, 10.0f * float(Util1::AbsoluteAccuracyGet()), 0.0f, 0, 1, 0, 0, 1, copy,
                                     nullptr, nullptr);
    l = &copy;
    thermo.Progress(1.0, 2);

    // Heights along the axis, as fractions of H, of every vertex of the
    // finer surface (h1) and of its projection on the coarser one (h2).
    const unsigned long nv = l->m_Vertices.GetCount();
    std::vector<double> h1(nv), h2(nv);
    std::vector<GPointDouble> below(nv);
    std::vector<unsigned char> known(nv, 0);
    for (unsigned long i = 0; i < nv; ++i) {
        const GVertex1* v = l->m_Vertices.GetAt(i);
        GPointDouble on;
        GTriangle1* t = nullptr;
        if (v->ProjectOnPoly(*m, &d, on, t, nullptr, 0, nullptr) != 0) {
            result = MeshCubature::Approximated;
            continue;
        }
        h1[i] = H > 0.0 ? ((*v - lowerPoint) * d) / H : 0.0;
        h2[i] = H > 0.0 ? ((on - lowerPoint) * d) / H : 0.0;
        below[i] = on;
        known[i] = 1;
    }
    thermo.Progress(1.0, 2);

    lower = upper = 0.0;
    for (unsigned long i = 0; i < l->m_Triangles.GetCount(); ++i) {
        const GTriangle1& t = *l->m_Triangles.GetAt(i);
        unsigned long idx[3];
        bool all = true;
        for (int k = 0; k < 3; ++k) {
            idx[k] = t.m_Vertex[k]->m_Index;
            all &= idx[k] < nv && l->m_Vertices.GetAt(idx[k]) == t.m_Vertex[k] && known[idx[k]];
        }
        if (!all)
            continue;
        double m1 = 0.0, m2 = 0.0;
        int sides[3];
        for (int k = 0; k < 3; ++k) {
            m1 += h1[idx[k]] / 3.0;
            m2 += h2[idx[k]] / 3.0;
            const double diff = h1[idx[k]] - h2[idx[k]];
            sides[k] = diff > 0.0 ? 1 : (diff < 0.0 ? -1 : 0);
        }
        const double f = (Normal(t) * d) * H / 2.0 * (m1 - m2);
        if (sides[0] <= 0 && sides[1] <= 0 && sides[2] <= 0) {
            lower -= f;
            continue;
        }
        if (sides[0] >= 0 && sides[1] >= 0 && sides[2] >= 0) {
            upper += f;
            continue;
        }
        // The vertex alone on its side: the wedge between the surfaces at it
        // is the tetrahedron of it, its projection and the two points where
        // its edges cross the other surface.
        int alone = -1;
        for (int k = 0; k < 3 && alone < 0; ++k)
            if (sides[k] != 0 && sides[(k + 1) % 3] != sides[k] && sides[(k + 2) % 3] != sides[k])
                alone = k;
        if (alone < 0)
            continue;
        const unsigned long ia = idx[alone];
        const GPointDouble& p = *t.m_Vertex[alone];
        GPointDouble cross[2];
        for (int e = 0; e < 2; ++e) {
            const int other = (alone + 1 + e) % 3;
            const unsigned long io = idx[other];
            const double da = h1[ia] - h2[ia], dd = h1[io] - h2[io];
            const double s = da / (da - dd);
            cross[e] = p + (*t.m_Vertex[other] - p) * s;
        }
        const double wedge = std::fabs(Util1::VolumeTetra(p, below[ia], cross[0], cross[1]));
        if (sides[alone] < 0) {
            lower += wedge;
            upper += f + wedge;
        } else {
            upper += wedge;
            lower += wedge - f;
        }
    }
    lower = std::fabs(lower);
    upper = std::fabs(upper);
    if (enclosed != 0.0)
        MatchEnclosedVolume(lower, upper, enclosed);
    size = static_cast<float>(H / 10.0);
    thermo.Progress(1.0, 2);
    return result;
}

}  // namespace

long MeshCubature::Cubature(GPolyhedron& a, GPolyhedron& b, double& lower, double& upper, GPointDouble& lowerPoint,
                            GPointDouble& upperPoint, float& size, Thermometer* progress, char* error,
                            const GVector3* direction)
{
    try {
        return Compute(a, b, lower, upper, lowerPoint, upperPoint, size, progress, direction);
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return Failed;
    }
}

/*
 * Computes how far a point follows a displacement, either from a radial formula or from the height
 * of a membrane over a closed boundary. The polyline constructor works in stages, each needing the
 * one before: flat zone, fine grid for the depth, sample grid, tent of distances, smoothed
 * membrane, plateau and band. SetDeform stores the displacement and mode and builds the second
 * membrane on demand, from the sample grid and band kept by the constructor. Deform then only
 * reads this state, so SetDeform has to come first for a point to move.
 */
#include "core/meshops/StretchLocalZ.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshops/RemeshSupport.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"

namespace {

const GVector3 kUp(0.0, 0.0, 1.0);
// Grids beyond this many nodes are refused (a zone far thinner than long).
constexpr double MaxGridNodes = 4.0e6;

bool Finite(const GPointDouble& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The parallelism tolerance of the membrane smoothings, a float widened.
const double kParalTol = static_cast<double>(0.0001f);

// The first mesh of a constraint triangulation of the points (may be null)
// inside the boundary; the others are deleted. Null when there is none.
GPolyhedron* TriangulateInside(GCloud* points, const GMultiLine& boundary)
{
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(const_cast<GMultiLine*>(&boundary));
    GVector3 up = kUp;
    char message[256] = "";
    TableSimpleOf<GPolyhedron>* meshes =
        GPolyhedron::MeshContour(points, &up, nullptr, &lines, 0.0f, 0, 2, nullptr, message, 1, 0.0f);
    lines.Clear();
    if (!meshes)
        return nullptr;
    // Only the first mesh survives and passes to the caller, who must delete it. One without
    // triangles is turned into null here, so callers need a single test for failure.
    GPolyhedron* first = meshes->GetAt(0);
    for (unsigned long i = 1; i < meshes->m_Count; ++i)
        delete meshes->GetAt(i);
    delete meshes;
    if (first && first->m_Triangles.GetCount() == 0) {
        delete first;
        first = nullptr;
    }
    return first;
}

// The four smoothings of a membrane after its plateau is known.
void SmoothFinish(GPolyhedron& membrane)
{
    GPolyhedron::Smoothing(membrane, 1.0f, 2, 1, 0.0, 0, kParalTol, nullptr, 61.0f, 60.0f);
    GPolyhedron::Smoothing(membrane, 1.0f, 10, 1, 0.0, -1, kParalTol, nullptr, 3.0f, 60.0f);
    GPolyhedron::Smoothing(membrane, 1.0f, 20, 1, 0.0, -1, kParalTol, nullptr, 3.0f, 60.0f);
}

// The largest Z of the membrane and its first vertex reaching it.
float HighestVertex(const GPolyhedron& membrane, GPointDouble* peak)
{
    double best = -1e300;
    for (unsigned long i = 0; i < membrane.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = membrane.m_Vertices.GetAt(i);
        if (v->z > best) {
            best = v->z;
            if (peak)
                *peak = *v;
        }
    }
    return static_cast<float>(best);
}

}  // namespace

// A NaN radius also makes the engine invalid. An infinite one does not, but Deform then computes
// infinity over infinity, a NaN that fails its b > 0 test, so nothing moves.
StretchLocalZ::StretchLocalZ(const GPointDouble& centre, double radius)
    : m_Grid(nullptr), m_GridStep(0.0f), m_FlatZone(nullptr), m_Membrane0(nullptr), m_Membrane1(nullptr), m_Mode(0),
      m_Height0(0.0f), m_Height1(0.0f), m_Radius(radius), m_Centre(centre), m_PointForm(1), m_Depth(0.0f),
      m_Plateau(0.0f), m_Band(0.0f), m_Invalid(Finite(centre) && !std::isnan(radius) ? 0 : 1)
{
}

// m_Invalid starts at 1 and is cleared only by the last statement, so each early return leaves an
// engine that Deform treats as doing nothing. Whatever was built by then stays in the members for
// the destructor.
StretchLocalZ::StretchLocalZ(const GMultiLine& boundary, GPointDouble* peak, Thermometer* progress)
    : m_Grid(nullptr), m_GridStep(0.0f), m_FlatZone(nullptr), m_Membrane0(nullptr), m_Membrane1(nullptr), m_Mode(0),
      m_Height0(0.0f), m_Height1(0.0f), m_Radius(0.0), m_PointForm(0), m_Depth(0.0f), m_Plateau(0.0f),
      m_Band(0.0f), m_Invalid(1)
{
    ThermProgress steps(progress, "Preparing stretching operation", 13);
    m_Boundary = boundary;
    for (unsigned long i = 0; i < m_Boundary.GetNumber(); ++i) {
        GVertex* v = m_Boundary.GetElm(i);
        if (!Finite(*v))
            return;
        // Flattening puts the rim of the membranes at height 0, which is what makes the weight
        // vanish on the boundary.
        v->z = 0.0;
    }
    if (m_Boundary.GetNumber() < 3)
        return;
    steps.Progress(1, 2);

    m_FlatZone = TriangulateInside(nullptr, m_Boundary);
    if (!m_FlatZone)
        return;
    m_FlatZone->OptimStruct(1, 1, nullptr);
    steps.Progress(1, 2);

    // A first fine grid measures the depth of the zone; the sample grid
    // then takes about ten steps across it.
    GPointDouble lo, hi;
    m_Boundary.GetBoundingBox(lo, hi);
    // One hundredth of the box diagonal: a 10 by 10 square has a diagonal of 14.14, hence a step
    // of 0.1414 and 71 nodes per side, 5041 in all, before those off the zone are dropped.
    const float firstStep = static_cast<float>(0.01 * GPointDouble::Distance(lo, hi));
    std::unique_ptr<GCloud> fine(ZoneGrid(firstStep));
    if (!fine)
        return;
    steps.Progress(1, 2);
    double depth = 0.0;
    for (unsigned long i = 0; i < fine->GetNumber(); ++i)
        depth = std::max(depth, BoundaryDistance(fine->GetPoint(i)));
    fine.reset();
    m_Depth = static_cast<float>(depth);
    // In that square the deepest node lies about 4.95 from the boundary, giving a step near 0.49.
    // A depth of 0 gives a step of 0, which ZoneGrid refuses, so the engine stays invalid.
    m_GridStep = m_Depth / 10.100000381469727f;
    m_Grid = ZoneGrid(m_GridStep);
    if (!m_Grid)
        return;
    steps.Progress(1, 2);

    // The tent: each sample raised by its distance to the boundary.
    GCloud tent;
    for (unsigned long i = 0; i < m_Grid->GetNumber(); ++i) {
        GPointDouble p = m_Grid->GetPoint(i);
        // The depth was measured on other nodes, so a sample here can lie slightly deeper than
        // m_Depth; the minimum keeps the tent from rising above it.
        p.z = std::min(BoundaryDistance(p), static_cast<double>(m_Depth));
        tent.AddPointInMemory(p);
    }
    m_Membrane0 = TriangulateInside(&tent, m_Boundary);
    if (!m_Membrane0)
        return;
    steps.Progress(1, 2);
    GPolyhedron::Smoothing(*m_Membrane0, 1.0f, 30, 1, 0.0, -1, kParalTol, nullptr, 61.0f, 60.0f);
    steps.Progress(1, 2);

    // The plateau: the triangles nearly as flat as the flattest, the nearest
    // of them to the boundary giving its distance.
    double minA = 1e300, maxA = -1e300;
    const unsigned long nt = m_Membrane0->m_Triangles.GetCount();
    std::vector<double> slope(nt);
    for (unsigned long i = 0; i < nt; ++i) {
        GVector3 n = m_Membrane0->m_Triangles.GetAt(i)->GetNormal(1);
        // The length of the difference from the vertical is 0 for a level triangle and grows with
        // tilt; for a unit normal tilted by an angle a it is 2 sin(a / 2).
        slope[i] = (n - kUp).Norm();
        minA = std::min(minA, slope[i]);
        maxA = std::max(maxA, slope[i]);
    }
    // With slopes from 0.1 to 0.7 the candidates are 0.4 and 0.2, so the limit is 0.2. If the
    // flattest triangle is exactly level the limit is 0, no slope passes the strict test below,
    // and the plateau distance stays at m_Depth.
    const double limit = std::min((minA + maxA) / 2.0, 2.0 * minA);
    double plateau = m_Depth;
    for (unsigned long i = 0; i < nt; ++i) {
        if (!(slope[i] < limit))
            continue;
        const GTriangle1* t = m_Membrane0->m_Triangles.GetAt(i);
        const GPointDouble c = (*t->m_Vertex[0] + *t->m_Vertex[1] + *t->m_Vertex[2]) / 3.0;
        plateau = std::min(plateau, BoundaryDistance(c));
    }
    m_Plateau = static_cast<float>(plateau);
    // The plateau distance never exceeds the depth, so the band lies between a quarter and a half
    // of the depth. For a depth of 5, a plateau at 2 gives max(1, 1.25) = 1.25 and one at 4 gives
    // 2.
    m_Band = std::max(0.5f * m_Plateau, 0.25f * m_Depth);
    steps.Progress(1, 2);

    // This must follow the slope measurement: m_Plateau and m_Band describe the membrane as it was
    // before these further smoothings.
    SmoothFinish(*m_Membrane0);
    steps.Progress(3, 2);
    GPointDouble top;
    m_Height0 = HighestVertex(*m_Membrane0, &top);
    // Deform divides by this height, so it must be positive; the negated test also turns away a
    // NaN. The caller's peak is still untouched at this point, as on the earlier returns.
    if (!(m_Height0 > 0.0f))
        return;  // a membrane without height weighs nothing anywhere
    if (peak)
        *peak = top;
    m_Membrane0->OptimStruct(1, 1, nullptr);
    m_D = GVector3(0.0, 0.0, 0.0);
    m_Invalid = 0;
}

StretchLocalZ::~StretchLocalZ()
{
    delete m_Grid;
    delete m_FlatZone;
    delete m_Membrane0;
    delete m_Membrane1;
    m_Boundary.Clear();
}

double StretchLocalZ::BoundaryDistance(const GPointDouble& p) const
{
    // The query answers with a squared distance, hence the root below. Should it leave the start
    // value alone, the result is 1e100, which reads as extremely far away.
    double squared = 1e200;
    GPointDouble foot;
    m_Boundary.GetClosestProjPoint(p, &kUp, 0.0, &squared, &foot);
    return std::sqrt(squared);
}

GCloud* StretchLocalZ::ZoneGrid(float step) const
{
    GPointDouble lo, hi;
    if (!(step > 0.0f) || !std::isfinite(step) || m_Boundary.GetBoundingBox(lo, hi))
        return nullptr;
    const double nx = std::floor((hi.x - lo.x) / step) + 1.0, ny = std::floor((hi.y - lo.y) / step) + 1.0;
    // The counts are multiplied as doubles and checked before the casts to long, so a tiny step
    // cannot overflow them. A box of 10 by 4 with step 0.5 gives 21 by 9, or 189 nodes.
    if (!(nx * ny <= MaxGridNodes))
        return nullptr;
    auto cloud = std::make_unique<GCloud>();
    GVector3 up = kUp;
    for (long i = 0; i < static_cast<long>(nx); ++i)
        for (long j = 0; j < static_cast<long>(ny); ++j) {
            const GPointDouble node(lo.x + i * static_cast<double>(step), lo.y + j * static_cast<double>(step), 0.0);
            GPointDouble hit;
            GTriangle1* triangle = nullptr;
            // Projecting along Z onto the flat zone is the inside test: nodes in the box but
            // outside the polygon get no hit and are dropped.
            if (m_FlatZone->GetProjPoint(node, &up, hit, triangle, nullptr, 0, nullptr) == 0)
                cloud->AddPointInMemory(GPointDouble(hit.x, hit.y, 0.0));
        }
    if (cloud->GetNumber() == 0)
        return nullptr;
    return cloud.release();
}

void StretchLocalZ::BuildMembrane1(Thermometer* progress)
{
    ThermProgress steps(progress, "Setting deformation", 9);
    GCloud points;
    auto raised = [&](GPointDouble p) {
        const double d = BoundaryDistance(p);
        // Heights jump at the band's inner edge, for the smoothings to round off: with a band of
        // 1.25, a sample at 1.2 stays at 0 while one at 1.3 is raised to 1.3.
        p.z = d >= m_Band ? std::min(d, static_cast<double>(m_Depth)) : 0.0;
        return p;
    };
    // The grid step is about 0.099 of the depth, so this holds only when the band exceeds roughly
    // 0.495 of it. At depth 5 and band 1.25 the step of 0.495 is above 0.25, and the finer grid is
    // used.
    if (m_GridStep < m_Band / 5.0f) {
        for (unsigned long i = 0; i < m_Grid->GetNumber(); ++i)
            points.AddPointInMemory(raised(m_Grid->GetPoint(i)));
    } else {
        // The band needs finer samples than the grid has.
        std::unique_ptr<GCloud> fine(ZoneGrid(m_Band / 5.0f));
        for (unsigned long i = 0; i < m_Grid->GetNumber(); ++i) {
            const GPointDouble p = m_Grid->GetPoint(i);
            // The two grids share the zone without overlap: coarse nodes from m_Band inwards, fine
            // nodes strictly nearer the boundary. If the fine grid is refused, the coarse ones are
            // used alone.
            if (BoundaryDistance(p) >= m_Band)
                points.AddPointInMemory(raised(p));
        }
        if (fine)
            for (unsigned long i = 0; i < fine->GetNumber(); ++i) {
                const GPointDouble p = fine->GetPoint(i);
                if (BoundaryDistance(p) < m_Band)
                    points.AddPointInMemory(GPointDouble(p.x, p.y, 0.0));
            }
    }
    steps.Progress(3, 2);
    m_Membrane1 = TriangulateInside(&points, m_Boundary);
    if (!m_Membrane1) {
        // This switches off the whole engine, mode 0 included, and later SetDeform calls return at
        // once, so the build is not tried again.
        m_Invalid = 1;
        return;
    }
    steps.Progress(1, 2);
    GPolyhedron::Smoothing(*m_Membrane1, 1.0f, 30, 1, 0.0, -1, kParalTol, nullptr, 61.0f, 60.0f);
    SmoothFinish(*m_Membrane1);
    steps.Progress(4, 2);
    m_Height1 = HighestVertex(*m_Membrane1, nullptr);
    if (!(m_Height1 > 0.0f)) {
        m_Invalid = 1;
        return;
    }
    m_Membrane1->OptimStruct(1, 1, nullptr);
}

void StretchLocalZ::SetDeform(float dz, long mode, Thermometer* progress)
{
    SetDeform(GVector3(0.0, 0.0, dz), mode, progress);
}

void StretchLocalZ::SetDeform(GVector3 v, long mode, Thermometer* progress)
{
    if (m_Invalid || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return;
    m_D = GVector3(0.0, 0.0, v.z);
    m_Mode = mode;
    // Deform is const and builds nothing, so membrane 1 has to be made here. It is kept when the
    // mode changes back, and a later switch to mode 1 costs nothing.
    if (!m_PointForm && mode == 1 && !m_Membrane1)
        BuildMembrane1(progress);
    m_D = v;
}

void StretchLocalZ::Deform(const GPointDouble& p, GPointDouble& out) const
{
    // Copying first means that each early return below leaves the point where it was.
    out = p;
    if (m_Invalid || (m_Mode != 0 && m_Mode != 1))
        return;
    if (m_PointForm) {
        if (!(m_Radius > 0.0))
            return;
        const double d = std::hypot(p.x - m_Centre.x, p.y - m_Centre.y);
        const double b = (m_Radius - d) / m_Radius;
        if (!(b > 0.0))
            return;
        // b runs from 1 at the centre to 0 at the radius, and both curves give 1 at b = 1. At half
        // the radius b is 0.5, so mode 0 weighs 0.6875 and mode 1 weighs 0.5.
        const double w = m_Mode == 0 ? (3.0 - b * b) * b / 2.0 : b * b * (3.0 - 2.0 * b);
        out = p + m_D * w;
        return;
    }
    GPolyhedron* membrane = m_Mode == 0 ? m_Membrane0 : m_Membrane1;
    const float height = m_Mode == 0 ? m_Height0 : m_Height1;
    if (!membrane)
        return;
    GVector3 up = kUp;
    GPointDouble hit;
    GTriangle1* triangle = nullptr;
    // The height is that of the highest vertex, so the ratio peaks at 1. A hit at 1.5 on a
    // membrane of height 2 moves the point by 0.75 of m_D; without a hit it stays put.
    if (membrane->GetProjPoint(p, &up, hit, triangle, nullptr, 0, nullptr) == 0)
        out = p + m_D * (hit.z / height);
}

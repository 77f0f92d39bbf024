/*
 * Warps points and whole meshes by a box-shaped lattice whose control points lie on its six faces,
 * each face a B-spline surface. The constructors fix the counts and the frame, then the box, then
 * build the lattice at rest; this order matters because each step reads what the one before set.
 * SetControlPoint moves lattice points. GetDeform then turns a point into box coordinates, inverts
 * them to surface parameters and mixes the three pairs of opposite faces. DeformPoly does this for
 * the vertices of a copied mesh on several threads, reading the lattice without a lock, so no
 * control point may be set meanwhile.
 */
#include "core/meshproc/StretchGlobal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "platform/geomkit/GkBSplineCurve.h"
#include "platform/geomkit/GkBSplineSurface.h"
#include "platform/geomkit/GkCoordinateLanes.h"
#include "platform/geomkit/GkFloatLanes.h"
#include "platform/geomkit/GkKnotVector.h"

// The six faces (U low, U high, V low, V high, W low, W high) and the three
// parameter curves of a lattice.
struct StretchGlobalLattice {
    // The order is part of the interface: GetFacePoint takes these values as plain integers and
    // checks them against FaceCount.
    enum Face { ULow, UHigh, VLow, VHigh, WLow, WHigh, FaceCount };
    // U faces are gridded by (V, W), V faces by (U, W) and W faces by (U, V). A point on a box
    // edge is held by two faces and a corner by three, so a write has to reach each of them.
    std::unique_ptr<geomkit::BSplineSurface<float>> faces[FaceCount];
    std::unique_ptr<geomkit::BSplineCurve<float, 2>> curves[3];
    // The three curves' first coordinate side by side, when they share
    // their degree: the three inversions of a point then run as one.
    std::unique_ptr<geomkit::CoordinateLanes> inverse;
};

namespace {

using Face = StretchGlobalLattice::Face;

// Degree of a direction with n control points: cubic where there are enough.
int LatticeDegree(long n) { return static_cast<int>(std::min<long>(n - 1, 3)); }

bool Finite(const GVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const GPointDouble& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The face weight of a normalised coordinate: the inverse of its distance to
// the nearer face of the pair, bounded where it touches a face.
float FaceWeight(float s)
{
    // Examples: 0.25 weighs 4 and 0.9 about 10. Below 1e-5 the weight stays at 100000, which meets
    // 1/m at that distance and avoids a division by zero on the face itself.
    const float m = std::min(s, 1.0f - s);
    return m < 1e-5f ? 100000.0f : 1.0f / m;
}

}  // namespace

// The extents are full side lengths along U, V and W, and the box is centred on the given point.
// Sides of zero or less are accepted here and replaced in BuildLattice.
StretchGlobal::StretchGlobal(float* extents, unsigned int* counts, GPointDouble& centre, GVector3** axes)
    : m_Nu(2), m_Nv(2), m_Nw(2), m_Lattice(nullptr), m_Shell(0), m_Extents{0.0, 0.0, 0.0}
{
    if (!extents || !Finite(centre))
        throw E_InconsistentValue();
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(extents[a]))
            throw E_InconsistentValue();
        m_Extents[a] = extents[a];
    }
    SetCountsAndFrame(counts, axes);
    m_Centre = centre;
    BuildLattice(0);
}

// The frame has to be set before the box is measured, since the vertices are projected on its
// axes.
StretchGlobal::StretchGlobal(const GPolyhedron& mesh, long cube, float scale, unsigned int* counts, GVector3** axes)
    : m_Nu(2), m_Nv(2), m_Nw(2), m_Lattice(nullptr), m_Shell(0), m_Extents{0.0, 0.0, 0.0}
{
    SetCountsAndFrame(counts, axes);
    const GPolyhedron* one = &mesh;
    BoxFromMeshes(&one, 1, cube, scale);
}

StretchGlobal::StretchGlobal(const TableSimpleOf<GPolyhedron>& meshes, long cube, float scale, unsigned int* counts,
                             GVector3** axes)
    : m_Nu(2), m_Nv(2), m_Nw(2), m_Lattice(nullptr), m_Shell(0), m_Extents{0.0, 0.0, 0.0}
{
    SetCountsAndFrame(counts, axes);
    std::vector<const GPolyhedron*> list;
    // Null entries are skipped. A table with nothing left goes on as an empty list, which gives a
    // unit box at the origin.
    for (unsigned long i = 0; i < meshes.m_Count; ++i)
        if (meshes.GetAt(i))
            list.push_back(meshes.GetAt(i));
    BoxFromMeshes(list.data(), list.size(), cube, scale);
}

StretchGlobal::~StretchGlobal() { delete m_Lattice; }

// Only the first two axes are read. U follows the first; the second only settles the plane of U
// and V, so it need not be perpendicular. With (2,0,0) and (1,1,0), W is (0,0,1) and V becomes
// (0,1,0). The result is orthonormal and right-handed, which the projections in BoxFromMeshes and
// GetDeform rely on.
void StretchGlobal::SetCountsAndFrame(const unsigned int* counts, GVector3** axes)
{
    // Counts below 2 are raised to 2: each axis needs both end planes, and the spacing divides by
    // the count less one.
    long* n[3] = {&m_Nu, &m_Nv, &m_Nw};
    for (int a = 0; a < 3; ++a)
        *n[a] = counts ? std::max<long>(counts[a], 2) : 2;
    // The face grids are indexed with ints by the geometry kit and held in
    // memory whole.
    if (m_Nu > MaxFacePoints / m_Nv || m_Nu > MaxFacePoints / m_Nw || m_Nv > MaxFacePoints / m_Nw)
        throw E_InconsistentValue();

    m_U = GVector3(1.0, 0.0, 0.0);
    m_V = GVector3(0.0, 1.0, 0.0);
    m_W = GVector3(0.0, 0.0, 1.0);
    if (!axes || !axes[0] || !axes[1])
        return;
    const GVector3 a = *axes[0], b = *axes[1];
    if (!Finite(a) || !Finite(b))
        throw E_InconsistentValue();
    // The length of the cross product is compared with the product of both lengths, so the test
    // depends on the angle and not on the vectors' scale. Written as a negated comparison, it also
    // catches zero vectors, where both sides are 0.
    const GVector3 w = a ^ b;
    // Parallel (or null) vectors leave the world frame.
    if (!(w.Norm() > 1e-12 * a.Norm() * b.Norm()))
        return;
    m_U = a;
    m_U.SetNormed();
    m_W = w;
    m_W.SetNormed();
    m_V = m_W ^ m_U;
}

// Measures the box in the lattice's own frame, over all vertices of all meshes. A vertex with a
// NaN or infinite coordinate raises, as it would spoil the bounds.
void StretchGlobal::BoxFromMeshes(const GPolyhedron* const* meshes, unsigned long count, long cube, float scale)
{
    if (std::isnan(scale))
        throw E_InconsistentValue();
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::numeric_limits<double>::infinity();
        hi[a] = -std::numeric_limits<double>::infinity();
    }
    bool any = false;
    for (unsigned long m = 0; m < count; ++m) {
        const GPolyhedron& mesh = *meshes[m];
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
            const GVertex1& v = *mesh.m_Vertices.GetAt(i);
            if (!Finite(static_cast<const GPointDouble&>(v)))
                throw E_InconsistentValue();
            const double c[3] = {v.x * m_U.x + v.y * m_U.y + v.z * m_U.z, v.x * m_V.x + v.y * m_V.y + v.z * m_V.z,
                                 v.x * m_W.x + v.y * m_W.y + v.z * m_W.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
            any = true;
        }
    }
    // Without a vertex the bounds are still infinite with opposite signs and the centre would be
    // NaN. Zeros give zero extents, which BuildLattice turns into sides of 1.
    if (!any)
        for (int a = 0; a < 3; ++a)
            lo[a] = hi[a] = 0.0;
    // The middle is found in frame coordinates and carried back to world space along the axes.
    m_Centre = GPointDouble(0.0, 0.0, 0.0) + m_U * ((lo[0] + hi[0]) / 2.0) + m_V * ((lo[1] + hi[1]) / 2.0) +
               m_W * ((lo[2] + hi[2]) / 2.0);
    // The scale can only enlarge the box: 1.5 makes a side of 10 into 15, while 0.5 leaves it at
    // 10. The vertices therefore stay inside, up to rounding.
    const double factor = std::max<double>(scale, 1.0);
    for (int a = 0; a < 3; ++a)
        m_Extents[a] = factor * (hi[a] - lo[a]);
    if (!std::isfinite(m_Extents[0]) || !std::isfinite(m_Extents[1]) || !std::isfinite(m_Extents[2]))
        throw E_InconsistentValue();
    BuildLattice(cube);
}

void StretchGlobal::BuildLattice(long cube)
{
    // Both bounds are taken before the loop changes the extents. Sides (4, 2, 0) become (4, 2, 4),
    // or (4, 4, 4) with cube set; if no side is positive all become 1. Every side ends positive,
    // as GetDeform divides by it.
    const double largest = std::max({m_Extents[0], m_Extents[1], m_Extents[2]});
    const double smallest = std::min({m_Extents[0], m_Extents[1], m_Extents[2]});
    for (double& e : m_Extents) {
        if (largest <= 0.0)
            e = 1.0;
        else if (cube || (smallest <= 0.0 && e <= 0.0))
            e = largest;
    }
    // With only two points along some axis every lattice point lies on a face, so there is no
    // interior to leave out of the count.
    m_Shell = (m_Nu >= 3 && m_Nv >= 3 && m_Nw >= 3) ? 1 : 0;

    // Held by a smart pointer until the last step: if a curve or surface raises, the partly built
    // lattice is freed and m_Lattice keeps its former value.
    auto lattice = std::make_unique<StretchGlobalLattice>();
    const long n[3] = {m_Nu, m_Nv, m_Nw};
    for (int a = 0; a < 3; ++a) {
        // Two floats a point, the second left at 0. The first is evenly spaced from 0 to 1: five
        // points give 0, 0.25, 0.5, 0.75 and 1. The curve thus tells which normalised position a
        // spline parameter reaches while the lattice is at rest.
        std::vector<float> controls(static_cast<std::size_t>(n[a]) * 2, 0.0f);
        for (long i = 0; i < n[a]; ++i)
            controls[static_cast<std::size_t>(i) * 2] = static_cast<float>(static_cast<double>(i) / (n[a] - 1));
        lattice->curves[a] = std::make_unique<geomkit::BSplineCurve<float, 2>>(
            static_cast<int>(n[a]), controls.data(), LatticeDegree(n[a]), false, true);
    }
    // Counts of 4, 5 and 9 are all cubic and share the lanes. Counts of 3, 4 and 4 mix degrees 2
    // and 3, so inverse stays null and GetDeform searches axis by axis.
    if (LatticeDegree(n[0]) == LatticeDegree(n[1]) && LatticeDegree(n[0]) == LatticeDegree(n[2])) {
        const geomkit::BSplineCurve<float, 2>* curves[3] = {lattice->curves[0].get(), lattice->curves[1].get(),
                                                            lattice->curves[2].get()};
        lattice->inverse = std::make_unique<geomkit::CoordinateLanes>(curves, 3, 0);
    }

    // Control points are kept as offsets from m_Centre, so the floats hold small numbers even when
    // the box lies far from the origin. Each way in subtracts the centre and each way out adds it
    // again in double.
    const GVector3 corner = (m_U * m_Extents[0] + m_V * m_Extents[1] + m_W * m_Extents[2]) * -0.5;
    auto initial = [&](long i, long j, long k, float* out) {
        const GVector3 p = corner + m_U * (i * m_Extents[0] / (m_Nu - 1)) + m_V * (j * m_Extents[1] / (m_Nv - 1)) +
                           m_W * (k * m_Extents[2] / (m_Nw - 1));
        out[0] = static_cast<float>(p.x);
        out[1] = static_cast<float>(p.y);
        out[2] = static_cast<float>(p.z);
    };
    // Face grids: rows along the first surface parameter, (i, j, k) of the
    // grid point at row r, column c given by `at`.
    auto build = [&](long rows, long cols, auto at) {
        std::vector<float> grid(static_cast<std::size_t>(rows * cols) * 3);
        std::vector<const float*> rowStarts(static_cast<std::size_t>(rows));
        for (long r = 0; r < rows; ++r) {
            rowStarts[static_cast<std::size_t>(r)] = &grid[static_cast<std::size_t>(r * cols) * 3];
            for (long c = 0; c < cols; ++c) {
                long i, j, k;
                at(r, c, i, j, k);
                initial(i, j, k, &grid[static_cast<std::size_t>(r * cols + c) * 3]);
            }
        }
        return std::make_unique<geomkit::BSplineSurface<float>>(static_cast<int>(rows), static_cast<int>(cols),
                                                                rowStarts.data(), LatticeDegree(rows),
                                                                LatticeDegree(cols), false, false, true, true);
    };
    const long lastU = m_Nu - 1, lastV = m_Nv - 1, lastW = m_Nw - 1;
    // Which index runs along rows and which along columns is relied on elsewhere: SetControlPoint,
    // GetControlPoint and the knots and pairs of GetDeform assume the same layout.
    lattice->faces[Face::ULow] = build(m_Nv, m_Nw, [](long r, long c, long& i, long& j, long& k) { i = 0, j = r, k = c; });
    lattice->faces[Face::UHigh] =
        build(m_Nv, m_Nw, [lastU](long r, long c, long& i, long& j, long& k) { i = lastU, j = r, k = c; });
    lattice->faces[Face::VLow] = build(m_Nu, m_Nw, [](long r, long c, long& i, long& j, long& k) { i = r, j = 0, k = c; });
    lattice->faces[Face::VHigh] =
        build(m_Nu, m_Nw, [lastV](long r, long c, long& i, long& j, long& k) { i = r, j = lastV, k = c; });
    lattice->faces[Face::WLow] = build(m_Nu, m_Nv, [](long r, long c, long& i, long& j, long& k) { i = r, j = c, k = 0; });
    lattice->faces[Face::WHigh] =
        build(m_Nu, m_Nv, [lastW](long r, long c, long& i, long& j, long& k) { i = r, j = c, k = lastW; });
    delete m_Lattice;
    m_Lattice = lattice.release();
}

// For 4 by 4 by 4 points this is 64 less the 2 by 2 by 2 inside, hence 56.
long StretchGlobal::GetCtrlPointNumber() const
{
    const long all = m_Nu * m_Nv * m_Nw;
    return m_Shell ? all - (m_Nu - 2) * (m_Nv - 2) * (m_Nw - 2) : all;
}

// Numbers the surface points slice by slice along U. The two end slices are full (Nv times Nw
// points); a slice between them holds a full row at each end of V and, for each j between, just
// the points at k = 0 and at the last k. In a 4 by 4 by 4 lattice a middle slice has 12 points,
// and (1, 2, 3) gets 16 + 4 + 2 + 1 = 23. Points outside the lattice or in its interior give -1.
long StretchGlobal::GetCtrlPointIndex(long i, long j, long k) const
{
    if (i < 0 || j < 0 || k < 0 || i >= m_Nu || j >= m_Nv || k >= m_Nw)
        return -1;
    if (i == 0)
        return j * m_Nw + k;
    if (i == m_Nu - 1)
        return GetCtrlPointNumber() - m_Nv * m_Nw + j * m_Nw + k;
    const long slice = 2 * m_Nw + 2 * (m_Nv - 2);
    const long start = m_Nv * m_Nw + (i - 1) * slice;
    if (j == 0)
        return start + k;
    if (j == m_Nv - 1)
        return start + slice - m_Nw + k;
    if (k == 0)
        return start + m_Nw + 2 * (j - 1);
    if (k == m_Nw - 1)
        return start + m_Nw + 2 * (j - 1) + 1;
    return -1;
}

// The inverse of GetCtrlPointIndex; the two must change together. In the 4 by 4 by 4 case, 23 less
// the first face of 16 leaves 7: slice i = 1, place 7, which is past the first row of 4 and before
// the last row at 8, so j = 1 + 3 / 2 = 2, and the odd remainder gives k = 3. Returns 1 for an
// index out of range, with i, j and k untouched.
long StretchGlobal::GetCtrlPointUVW(long index, long& i, long& j, long& k) const
{
    const long total = GetCtrlPointNumber();
    if (index < 0 || index >= total)
        return 1;
    const long face = m_Nv * m_Nw;
    if (index < face || index >= total - face) {
        const long r = index < face ? index : index - (total - face);
        i = index < face ? 0 : m_Nu - 1;
        j = r / m_Nw;
        k = r % m_Nw;
        return 0;
    }
    const long slice = 2 * m_Nw + 2 * (m_Nv - 2);
    const long r = index - face;
    i = 1 + r / slice;
    const long q = r % slice;
    if (q < m_Nw) {
        j = 0;
        k = q;
    } else if (q >= slice - m_Nw) {
        j = m_Nv - 1;
        k = q - (slice - m_Nw);
    } else {
        j = 1 + (q - m_Nw) / 2;
        k = ((q - m_Nw) % 2) ? m_Nw - 1 : 0;
    }
    return 0;
}

// Returns 1 and changes nothing for a point that is not on the lattice's surface or not finite.
// The position is in world space and is stored in float, so reading it back may give a slightly
// different value.
long StretchGlobal::SetControlPoint(long i, long j, long k, GPointDouble& p)
{
    if (GetCtrlPointIndex(i, j, k) < 0 || !Finite(p))
        return 1;
    const float q[3] = {static_cast<float>(p.x - m_Centre.x), static_cast<float>(p.y - m_Centre.y),
                        static_cast<float>(p.z - m_Centre.z)};
    auto& f = m_Lattice->faces;
    const int ii = static_cast<int>(i), jj = static_cast<int>(j), kk = static_cast<int>(k);
    // These tests are deliberately not exclusive: point (0, 0, 0) is written to three faces.
    // Missing one would pull the faces apart along their common edge.
    if (i == 0)
        f[Face::ULow]->SetControlPoint(jj, kk, q);
    if (i == m_Nu - 1)
        f[Face::UHigh]->SetControlPoint(jj, kk, q);
    if (j == 0)
        f[Face::VLow]->SetControlPoint(ii, kk, q);
    if (j == m_Nv - 1)
        f[Face::VHigh]->SetControlPoint(ii, kk, q);
    if (k == 0)
        f[Face::WLow]->SetControlPoint(ii, jj, q);
    if (k == m_Nw - 1)
        f[Face::WHigh]->SetControlPoint(ii, jj, q);
    return 0;
}

long StretchGlobal::SetControlPoint(long index, GPointDouble& p)
{
    long i, j, k;
    if (GetCtrlPointUVW(index, i, j, k))
        return 1;
    return SetControlPoint(i, j, k, p);
}

long StretchGlobal::GetControlPoint(long i, long j, long k, GPointDouble& p) const
{
    if (GetCtrlPointIndex(i, j, k) < 0)
        return 1;
    const auto& f = m_Lattice->faces;
    const int ii = static_cast<int>(i), jj = static_cast<int>(j), kk = static_cast<int>(k);
    const float* q;
    // One face is enough, since SetControlPoint keeps the shared points equal. The last branch
    // needs no test: the index check has ruled out interior points.
    if (i == 0)
        q = f[Face::ULow]->ControlPoint(jj, kk);
    else if (i == m_Nu - 1)
        q = f[Face::UHigh]->ControlPoint(jj, kk);
    else if (j == 0)
        q = f[Face::VLow]->ControlPoint(ii, kk);
    else if (j == m_Nv - 1)
        q = f[Face::VHigh]->ControlPoint(ii, kk);
    else if (k == 0)
        q = f[Face::WLow]->ControlPoint(ii, jj);
    else
        q = f[Face::WHigh]->ControlPoint(ii, jj);
    p = GPointDouble(q[0] + m_Centre.x, q[1] + m_Centre.y, q[2] + m_Centre.z);
    return 0;
}

long StretchGlobal::GetControlPoint(long index, GPointDouble& p) const
{
    long i, j, k;
    if (GetCtrlPointUVW(index, i, j, k))
        return 1;
    return GetControlPoint(i, j, k, p);
}

namespace {

// Measured in normalised coordinates, so it scales with the box: on a side of 1000 it stands for
// 0.01.
constexpr float InverseTolerance = 1e-5f;

// InverseParameter's secant search for the three axes at once, one a lane:
// each lane takes the steps and keeps the best parameter the search of its
// axis alone would, and stops where that search would stop; a stopped lane
// rides along unchanged until the last one stops.
void InverseParameters(const geomkit::CoordinateLanes& curves, const float* s, float* t)
{
    using Lanes = geomkit::FloatLanes;
    using Mask = decltype(Lanes{} < Lanes{});
    const Lanes zero{}, one = zero + 1.0f, tolerance = zero + InverseTolerance;
    // The fourth lane repeats the first axis merely to fill the register; it is neither tested nor
    // returned.
    const Lanes x{s[0], s[1], s[2], s[0]};
    auto absolute = [](Lanes v) { return v < 0.0f ? -v : v; };

    Lanes tPrev = x, fPrev = curves.Evaluate(x);
    Lanes bestT = x, bestError = absolute(fPrev - x);
    // Masks are negated with ~, not by flipping the comparison, so that NaN
    // goes where the scalar search sends it.
    Mask active = ~(bestError < tolerance);
    // First step: linear interpolation in the bracket that holds x.
    const Mask up = x > fPrev;
    // Picks, lane by lane, the bracket that InverseParameter chooses with its branch.
    const Lanes t0 = up ? x : zero, t1 = up ? one : x, f0 = up ? fPrev : zero, f1 = up ? one : fPrev;
    // A lane with a flat bracket stops here and returns its starting parameter; the division below
    // may give it an unusable value, which the mask keeps out of the result.
    active &= f1 != f0;
    Lanes at = t0 + (x - f0) * (t1 - t0) / (f1 - f0);
    for (int step = 0; step < StretchGlobal::MaxInverseSteps; ++step) {
        if (!(active[0] | active[1] | active[2]))
            break;
        const Lanes f = curves.Evaluate(at);
        const Lanes error = absolute(f - x);
        // Taken before active is updated, so that the step which meets the tolerance is still
        // recorded as the best.
        const Mask better = active & (error < bestError);
        bestError = better ? error : bestError;
        bestT = better ? at : bestT;
        active &= ~((error < tolerance) | (f == fPrev));
        const Lanes next = at + (x - f) * (at - tPrev) / (f - fPrev);
        tPrev = at;
        fPrev = f;
        at = next < zero ? zero : (one < next ? one : next);
    }
    for (int a = 0; a < 3; ++a)
        t[a] = bestT[a];
}

// KnotVector::Basis for the three axes at once, one a lane, when they share
// their degree p: the same differences, divisions and sums in the same order
// in each lane, so each axis gets the values its own call gives, bit for
// bit. Apart, the three calls chain their divisions one after another; side
// by side they overlap.
template <int P>
void BasisLanes(const geomkit::KnotVector<float>* const* knots, const int* spans, const float* t,
                float (*values)[geomkit::kMaxDegree + 1])
{
    using Lanes = geomkit::FloatLanes;
    // The lanes need each span to be a non-empty knot interval, because the widths divided by
    // below all contain that interval.
    const float* k[3] = {knots[0]->Knots(), knots[1]->Knots(), knots[2]->Knots()};
    auto knot = [&](int offset) { return Lanes{k[0][spans[0] + offset], k[1][spans[1] + offset],
                                               k[2][spans[2] + offset], k[0][spans[0] + offset]}; };
    const Lanes at{t[0], t[1], t[2], t[0]};
    Lanes v[P + 1], left[P + 1], right[P + 1];
    // Cox-de Boor recurrence, raising the degree by one each pass and working in place: carried
    // holds the part of an old value that belongs to the next one. For degree 1 on the interval 0
    // to 1 at 0.25, left is 0.25 and right 0.75, giving the values 0.75 and 0.25, which sum to 1.
    v[0] = Lanes{} + 1.0f;
#pragma GCC unroll 4
    for (int j = 1; j <= P; ++j) {
        left[j] = at - knot(1 - j);
        right[j] = knot(j) - at;
        Lanes carried{};
#pragma GCC unroll 4
        for (int r = 0; r < j; ++r) {
            const Lanes width = right[r + 1] + left[j - r];
            const Lanes share = v[r] / width;
            v[r] = carried + right[r + 1] * share;
            carried = left[j - r] * share;
        }
        v[j] = carried;
    }
    for (int a = 0; a < 3; ++a)
        for (int j = 0; j <= P; ++j)
            values[a][j] = v[j][a];
}

// False for a degree the lanes do not take (the calls then go one by one).
bool BasisLanes(const geomkit::KnotVector<float>* const* knots, const int* spans, const float* t, int p,
                float (*values)[geomkit::kMaxDegree + 1])
{
    // The degree is a template argument so that the loops have fixed lengths. On false nothing has
    // been written to values, and the caller must fill them itself.
    switch (p) {
    case 1:
        BasisLanes<1>(knots, spans, t, values);
        return true;
    case 2:
        BasisLanes<2>(knots, spans, t, values);
        return true;
    case 3:
        BasisLanes<3>(knots, spans, t, values);
        return true;
    default:
        return false;
    }
}

}  // namespace

// Finds the parameter at which the axis curve reaches x, for x from 0 to 1. It starts from x
// itself and refines by secant steps, returning the best parameter met even if the steps run out.
// InverseParameters repeats this search in lanes, so a change here has to be made there too.
float StretchGlobal::InverseParameter(float x, int axis) const
{
    const geomkit::BSplineCurve<float, 2>& curve = *m_Lattice->curves[axis];
    auto at = [&curve](float t) { return curve.Coordinate(t, 0); };
    const float tolerance = InverseTolerance;
    float tPrev = x, fPrev = at(x);
    if (std::fabs(fPrev - x) < tolerance)
        return x;
    float bestT = tPrev, bestError = std::fabs(fPrev - x);

    // First step: linear interpolation in the bracket that holds x.
    float t0, t1, f0, f1;
    // The curve is taken to run from 0 at 0 to 1 at 1, so those ends serve as known points. If x
    // is 0.3 and the curve gives 0.4 there, the bracket is 0 to 0.3 and the first step lands on
    // 0.3 * 0.3 / 0.4 = 0.225.
    if (x > fPrev) {
        t0 = x, t1 = 1.0f, f0 = fPrev, f1 = 1.0f;
    } else {
        t0 = 0.0f, t1 = x, f0 = 0.0f, f1 = fPrev;
    }
    if (f1 == f0)
        return bestT;
    float t = t0 + (x - f0) * (t1 - t0) / (f1 - f0);
    for (int step = 0; step < MaxInverseSteps; ++step) {
        const float f = at(t);
        const float error = std::fabs(f - x);
        if (error < bestError) {
            bestError = error;
            bestT = t;
        }
        // Equal values in a row would make the secant below divide by zero. This also ends a
        // search held at one end by the clamp.
        if (error < tolerance || f == fPrev)
            break;
        const float next = t + (x - f) * (t - tPrev) / (f - fPrev);
        tPrev = t;
        fPrev = f;
        t = std::clamp(next, 0.0f, 1.0f);
    }
    return bestT;
}

// Takes the surface's own parameters, not normalised box positions: GetDeform passes such
// positions through the inverse first. Returns 1 for an unknown face and leaves out untouched.
long StretchGlobal::GetFacePoint(int face, float s, float t, GPointDouble& out) const
{
    if (face < 0 || face >= StretchGlobalLattice::FaceCount)
        return 1;
    float q[3];
    m_Lattice->faces[face]->Position(s, t, q);
    out = GPointDouble(q[0] + m_Centre.x, q[1] + m_Centre.y, q[2] + m_Centre.z);
    return 0;
}

// The result depends on the point only through its clamped box coordinates, so a point outside the
// box gets the result of the nearest point of the box. A point that is not finite is handed back
// unchanged.
void StretchGlobal::GetDeform(const GPointDouble& p, GPointDouble& out) const
{
    if (!Finite(p)) {
        out = p;
        return;
    }
    const float d[3] = {static_cast<float>(p.x - m_Centre.x), static_cast<float>(p.y - m_Centre.y),
                        static_cast<float>(p.z - m_Centre.z)};
    const GVector3* axes[3] = {&m_U, &m_V, &m_W};
    float s[3], t[3];
    for (int a = 0; a < 3; ++a) {
        const GVector3& e = *axes[a];
        const float along = d[0] * static_cast<float>(e.x) + d[1] * static_cast<float>(e.y) +
                            d[2] * static_cast<float>(e.z);
        // The centre maps to 0.5. On a side of 10, an offset of 2.5 along the axis gives 0.75 and
        // one of -6 is clamped to 0.
        s[a] = std::clamp(along / static_cast<float>(m_Extents[a]) + 0.5f, 0.0f, 1.0f);
    }
    // From here s is the position in the box and t the spline parameter that reaches it. Feeding s
    // to the surfaces directly could shift points even with the lattice at rest, as the curves
    // need not be the identity.
    if (m_Lattice->inverse)
        InverseParameters(*m_Lattice->inverse, s, t);
    else
        for (int a = 0; a < 3; ++a)
            t[a] = InverseParameter(s[a], a);

    // Opposite faces share their parameters, hence one basis per pair; and
    // the faces along an axis share its knots, hence one span and one set of
    // basis values per axis, which each pair's basis takes from.
    const auto& f = m_Lattice->faces;
    // Rows of a V face run along U; rows of a U face run along V and its columns along W. That
    // gives the knots of the three axes in order.
    const geomkit::KnotVector<float>* knots[3] = {&f[Face::VLow]->KnotsU(), &f[Face::ULow]->KnotsU(),
                                                  &f[Face::ULow]->KnotsV()};
    int spans[3];
    float values[3][geomkit::kMaxDegree + 1];
    for (int a = 0; a < 3; ++a)
        spans[a] = knots[a]->FindSpan(t[a]);
    const int degree = knots[0]->Degree();
    // The equality tests must come first, since the lanes use one degree for all three axes.
    if (knots[1]->Degree() != degree || knots[2]->Degree() != degree || !BasisLanes(knots, spans, t, degree, values))
        for (int a = 0; a < 3; ++a)
            knots[a]->Basis(spans[a], t[a], values[a]);
    geomkit::SurfaceBasis<float> basis;
    // The blends below run over the three coordinates in vector lanes: the
    // same products and sums, in the same order, as coordinate by coordinate.
    using Lanes = geomkit::FloatLanes;
    float low[3], high[3];
    Lanes blend[3];
    auto pair = [&](Face lowFace, Face highFace, int u, int v, float share, Lanes& result) {
        basis.countU = f[lowFace]->ControlCountU();
        basis.countV = f[lowFace]->ControlCountV();
        basis.degreeU = knots[u]->Degree();
        basis.degreeV = knots[v]->Degree();
        basis.spanU = spans[u];
        basis.spanV = spans[v];
        std::copy(values[u], values[u] + basis.degreeU + 1, basis.valuesU);
        std::copy(values[v], values[v] + basis.degreeV + 1, basis.valuesV);
        f[lowFace]->Positions(basis, *f[highFace], low, high);
        const Lanes l{low[0], low[1], low[2], 0.0f}, h{high[0], high[1], high[2], 0.0f};
        result = (1.0f - share) * l + share * h;
    };
    // The two numbers name the axes of the face's rows and columns. The share is s, not t: the mix
    // between opposite faces is linear in the position, so 0 gives the low face and 1 the high
    // one.
    pair(Face::ULow, Face::UHigh, 1, 2, s[0], blend[0]);
    pair(Face::VLow, Face::VHigh, 0, 2, s[1], blend[1]);
    pair(Face::WLow, Face::WHigh, 0, 1, s[2], blend[2]);

    // Each pair counts more the nearer the point is to one of its faces, so that the surface of
    // the box follows its own face. With s = (0.5, 0.5, 0.1) the weights are 2, 2 and about 10,
    // and the W pair makes up some 10/14 of the result. At rest the three blends agree up to
    // rounding and the weights have no effect.
    const float w[3] = {FaceWeight(s[0]), FaceWeight(s[1]), FaceWeight(s[2])};
    const float sum = w[0] + w[1] + w[2];
    const Lanes r = (w[0] * blend[0] + w[1] * blend[1] + w[2] * blend[2]) / sum;
    out = GPointDouble(r[0] + m_Centre.x, r[1] + m_Centre.y, r[2] + m_Centre.z);
}

// The given mesh is left as it is; the caller owns the returned copy. With moveBorder 0 the
// vertices on open edges keep their positions.
GPolyhedron* StretchGlobal::DeformPoly(const GPolyhedron& mesh, long moveBorder) const
{
    std::unique_ptr<GPolyhedron> copy(GPolyhedron::Copy(mesh));
    // The mark is any non-null work link.
    void* const mark = reinterpret_cast<void*>(1);
    if (!moveBorder)
        for (unsigned long i = 0; i < copy->m_Triangles.GetCount(); ++i) {
            GTriangle1* t = copy->m_Triangles.GetAt(i);
            for (int e = 0; e < 3; ++e)
                if (!t->m_Neighbour[e]) {
                    // Edge e runs from corner e to the next, so edge 2 joins corners 2 and 0. The
                    // marks are all set before the workers start, and a vertex whose link is
                    // non-null for another reason would be held as well.
                    t->m_Vertex[e]->m_WorkPtr = mark;
                    t->m_Vertex[(e + 1) % 3]->m_WorkPtr = mark;
                }
        }
    // Each vertex is moved on its own from the read-only lattice, so the
    // vertices are shared out among the workers: in small runs taken in
    // turn, so that a worker the system holds back leaves its share to the
    // others instead of keeping them waiting at the end (which vertex moves
    // on which thread changes nothing in the result).
    GPolyhedron& out = *copy;
    const std::size_t count = out.m_Vertices.GetCount();
    constexpr std::size_t Run = 4096;
    std::atomic<std::size_t> next{0};
    VtnParallelSlices(
        count,
        [this, &out, &next, count](std::size_t, std::size_t) {
            for (;;) {
                // Each call gets a range of its own: 10000 vertices are handed out from 0, 4096
                // and 8192, and the next request, at 12288, ends the worker. Relaxed order is
                // enough because the counter only divides the work and publishes no data. The
                // slice bounds passed in are ignored.
                const std::size_t begin = next.fetch_add(Run, std::memory_order_relaxed);
                if (begin >= count)
                    return;
                const std::size_t end = std::min(count, begin + Run);
                for (std::size_t i = begin; i < end; ++i) {
                    GVertex1* v = out.m_Vertices.GetAt(static_cast<unsigned long>(i));
                    if (v->m_WorkPtr) {
                        // Clearing the mark here spares a second pass and returns the copy without
                        // leftover links. Only the worker that drew this range touches the vertex.
                        v->m_WorkPtr = nullptr;
                        continue;
                    }
                    GPointDouble moved;
                    GetDeform(*v, moved);
                    v->x = moved.x;
                    v->y = moved.y;
                    v->z = moved.z;
                }
            }
        },
        Run);
    return copy.release();
}

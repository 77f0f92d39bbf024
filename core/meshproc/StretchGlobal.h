#pragma once
// StretchGlobal: a free-form deformation of the space inside a box. The box
// is aligned with a frame (U, V, W) and carries a grid of control points on
// its six faces; each face is a B-spline surface over its grid, and a point
// inside the box follows the blend of the three pairs of opposite faces,
// weighted towards the nearest face of each pair. A point outside the box is
// clamped onto it first.
//
// Grid point (i, j, k) has 0 <= i < nu, 0 <= j < nv, 0 <= k < nw; only the
// points on the box's surface are control points, numbered 0 to N - 1 face
// i = 0 first, then the middle slices, then face i = nu - 1.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
struct StretchGlobalLattice;

class VTNCORE_API StretchGlobal {
public:
    // A box of the given extents around centre. counts: the control-point
    // counts along U, V and W (null: two each; 0 or 1 become 2); axes: null,
    // or two vectors a and b giving U = unit(a), W = unit(a x b), V = W x U
    // (the world axes when a and b are parallel). A non-finite number raises
    // E_InconsistentValue, as does a face grid beyond MaxFacePoints.
    StretchGlobal(float* extents, unsigned int* counts, GPointDouble& centre, GVector3** axes);
    // A box around the vertices of the mesh (of all meshes), each extent
    // scaled by max(scale, 1); with cube, all extents are the largest one.
    StretchGlobal(const GPolyhedron& mesh, long cube, float scale, unsigned int* counts, GVector3** axes);
    StretchGlobal(const TableSimpleOf<GPolyhedron>& meshes, long cube, float scale, unsigned int* counts,
                  GVector3** axes);
    ~StretchGlobal();
    StretchGlobal(const StretchGlobal&) = delete;
    StretchGlobal& operator=(const StretchGlobal&) = delete;

    // Largest number of control points of one face grid.
    static constexpr long MaxFacePoints = 1L << 24;

    long GetCtrlPointNumber() const;
    // -1 for a point outside the grid or inside the box.
    long GetCtrlPointIndex(long i, long j, long k) const;
    // 0, or 1 when index is not in [0, N).
    long GetCtrlPointUVW(long index, long& i, long& j, long& k) const;
    // Stores p (as floats, relative to the centre) in every face holding the
    // point: 0, or 1 for a point that is no control point or not finite.
    long SetControlPoint(long i, long j, long k, GPointDouble& p);
    long SetControlPoint(long index, GPointDouble& p);
    // Reads the point from the first face holding it (U low, U high, V low,
    // V high, W low, W high): 0, or 1 for a point that is no control point.
    long GetControlPoint(long i, long j, long k, GPointDouble& p) const;
    long GetControlPoint(long index, GPointDouble& p) const;

    // The deformed position of p (p itself when not finite).
    void GetDeform(const GPointDouble& p, GPointDouble& out) const;
    // A deformed copy of the mesh, owned by the caller; with moveBorder 0 the
    // vertices of free edges stay where they are.
    GPolyhedron* DeformPoly(const GPolyhedron& mesh, long moveBorder) const;

    // The surface parameter whose parameter curve of axis (0 U, 1 V, 2 W)
    // reaches x in [0, 1]: secant steps to within 1e-5, at most
    // MaxInverseSteps of them, then the best parameter found.
    float InverseParameter(float x, int axis) const;
    // Face 0 to 5 (U low, U high, V low, V high, W low, W high) at its
    // surface parameters (s, t), each clamped to [0, 1], in world
    // coordinates: for drawing the faces. 1 (out untouched) for another face.
    long GetFacePoint(int face, float s, float t, GPointDouble& out) const;
    static constexpr int MaxInverseSteps = 50;

    const GPointDouble& GetCentre() const { return m_Centre; }
    const GVector3& GetAxis(int axis) const { return axis == 0 ? m_U : (axis == 1 ? m_V : m_W); }
    double GetExtent(int axis) const { return m_Extents[axis]; }
    long GetShellFlag() const { return m_Shell; }
    void GetCounts(long& nu, long& nv, long& nw) const
    {
        nu = m_Nu;
        nv = m_Nv;
        nw = m_Nw;
    }

private:
    void SetCountsAndFrame(const unsigned int* counts, GVector3** axes);
    void BoxFromMeshes(const GPolyhedron* const* meshes, unsigned long count, long cube, float scale);
    void BuildLattice(long cube);

    long m_Nu;
    long m_Nv;
    long m_Nw;
    GPointDouble m_Centre;
    GVector3 m_U;
    GVector3 m_V;
    GVector3 m_W;
    StretchGlobalLattice* m_Lattice;
    long m_Shell;
    double m_Extents[3];
};

#pragma once
// StretchLocalZ: the weight engine of a local stretch. In a local frame whose
// Z axis is the stretching axis, a point moves by the displacement D times a
// weight in [0, 1]:
// - point form: the weight falls off with the XY distance b from a centre
//   within a radius, mode 0 as (3 - b^2) b / 2, mode 1 as b^2 (3 - 2b), b
//   being (radius - distance) / radius;
// - polyline form: the weight is the normalised height of a smooth membrane
//   spanned by a closed polyline of the XY plane, 0 on the polyline. Mode 0's
//   membrane rises from the border at once; mode 1's (built on first use)
//   stays flat over a band along the border first.
// Distances to the boundary are measured in the XY plane.
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GCloud;
class GPolyhedron;
class Thermometer;

class VTNCORE_API StretchLocalZ {
public:
    // Point form, mode 0, no displacement. A radius that is not positive
    // moves nothing; a centre that is not finite makes the engine invalid.
    StretchLocalZ(const GPointDouble& centre, double radius);
    // Polyline form: the flat zone, the sample grid and membrane 0. peak,
    // when given, receives the highest vertex of membrane 0 (local
    // coordinates). A failed construction only sets the invalid flag.
    StretchLocalZ(const GMultiLine& boundary, GPointDouble* peak, Thermometer* progress);
    virtual ~StretchLocalZ();
    StretchLocalZ(const StretchLocalZ&) = delete;
    StretchLocalZ& operator=(const StretchLocalZ&) = delete;

    // D = (0, 0, dz), or v; the mode is kept. Mode 1 of the polyline form
    // builds membrane 1 when it does not exist yet. Ignored by an invalid
    // engine and for a displacement that is not finite.
    void SetDeform(float dz, long mode, Thermometer* progress);
    void SetDeform(GVector3 v, long mode, Thermometer* progress);
    // The moved point (p itself when invalid, outside the zone or for a
    // mode other than 0 and 1).
    void Deform(const GPointDouble& p, GPointDouble& out) const;

    bool IsInvalid() const { return m_Invalid != 0; }
    bool IsPointForm() const { return m_PointForm != 0; }
    long GetMode() const { return m_Mode; }
    const GVector3& GetDisplacement() const { return m_D; }
    // The membrane of mode 0 or 1 (null when not built); the engine keeps it.
    const GPolyhedron* GetMembrane(long mode) const { return mode == 0 ? m_Membrane0 : m_Membrane1; }
    float GetDepth() const { return m_Depth; }
    float GetPlateauDistance() const { return m_Plateau; }
    float GetBand() const { return m_Band; }

    // The XY distance from p to the boundary.
    double BoundaryDistance(const GPointDouble& p) const;

private:
    // The nodes of a grid of the given step over the boundary's box that lie
    // on the flat zone, at Z = 0 (into a new cloud); null when none.
    GCloud* ZoneGrid(float step) const;
    // A membrane through the points (boundary at Z = 0), smoothed; null when
    // the triangulation gives nothing.
    GPolyhedron* Membrane(GCloud& points, float* plateau);
    void BuildMembrane1(Thermometer* progress);

    GCloud* m_Grid;
    float m_GridStep;
    GPolyhedron* m_FlatZone;
    GPolyhedron* m_Membrane0;
    GPolyhedron* m_Membrane1;
    long m_Mode;
    GVector3 m_D;
    float m_Height0;
    float m_Height1;
    double m_Radius;
    GPointDouble m_Centre;
    unsigned char m_PointForm;
    GMultiLine m_Boundary;
    float m_Depth;
    float m_Plateau;
    float m_Band;
    unsigned char m_Invalid;
};

#pragma once
// UJoinLine: a smooth curve joining two points with prescribed directions, a
// Bezier curve of degree 4 over five control points. It leaves the start
// point along the start direction, arrives at the end point along the end
// direction and bulges like a circular arc when the directions are not
// aligned. The ends are fixed; the three inner control points may be moved.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GMultiLine;

class VTNCORE_API UJoinLine {
public:
    // start and end directions are unit vectors; the end direction points
    // from the end back along the curve. shape sets the tangent length and
    // the bulge (2.0 for the interactive junctions).
    UJoinLine(GPointDouble& start, GPointDouble& end, GVector3& startDir, GVector3& endDir, float shape);
    ~UJoinLine();
    UJoinLine(const UJoinLine&) = delete;
    UJoinLine& operator=(const UJoinLine&) = delete;

    long GetCtrlPointNumber() const { return m_Count; }
    // 1 when i is outside the control points, else 0 with the copy in p.
    long GetControlPoint(long i, GPointDouble& p) const;
    // 1 when i is outside the control points, 2 for an end (ends never
    // move), else 0 with the point stored.
    long SetControlPoint(long i, GPointDouble& p);
    // The curve sampled with count points (10 when count < 2), both ends
    // exact, as a new polyline owned by the caller; null without control
    // points.
    GMultiLine* GetJunctionLine(long count) const;

protected:
    void MakePolygon(const GPointDouble& start, const GPointDouble& end, const GVector3& startDir,
                     const GVector3& endDir, float shape);

private:
    GPointDouble* m_Points;  // C heap, m_Count of them
    long m_Count;
};

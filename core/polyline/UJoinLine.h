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
class GTriangle1;

class VTNCORE_API UJoinLine {
public:
    // start and end directions are unit vectors; the end direction points
    // from the end back along the curve. shape sets the tangent length and
    // the bulge (2.0 for the interactive junctions).
    UJoinLine(GPointDouble& start, GPointDouble& end, GVector3& startDir, GVector3& endDir, float shape);
    // Joins an end of first (firstEnd 0: its first point, else its last) to
    // an end of second with tangent continuity (the end directions follow a
    // circle through the last points where one fits better than a line).
    // Polylines of fewer than two points leave the curve empty. Defined with
    // the meshing code.
    UJoinLine(GMultiLine& first, GMultiLine& second, long firstEnd, long secondEnd, long planar, GVector3* normal,
              float shape);
    // Joins point `start` on edge startEdge of startTriangle to point `end`
    // on edge endEdge of endTriangle, leaving each triangle across that edge
    // (along its plane with planar set, when the chord allows it). normal,
    // when given, receives the plane normal of the control polygon.
    // Defined with the meshing code.
    UJoinLine(GPointDouble& start, GPointDouble& end, GTriangle1& startTriangle, GTriangle1& endTriangle,
              long startEdge, long endEdge, long planar, GVector3* normal, float shape);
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
    // The curve sampled so that no segment is longer than about step: the
    // two ends alone when step exceeds the curve's length. Null without
    // control points; E_InconsistentValue for a step that is not positive
    // and finite.
    GMultiLine* GetJunctionLine(float step) const;
    // A plain integer count is a count, not a step.
    GMultiLine* GetJunctionLine(int count) const { return GetJunctionLine(static_cast<long>(count)); }

protected:
    // The end point of line (end 0: its first point) and the unit direction
    // in which the line leaves it there.
    static void GetDir(const GMultiLine& line, long end, GPointDouble& point, GVector3& direction);
    void MakePolygon(const GPointDouble& start, const GPointDouble& end, const GVector3& startDir,
                     const GVector3& endDir, float shape);

private:
    GPointDouble* m_Points;  // C heap, m_Count of them
    long m_Count;
};

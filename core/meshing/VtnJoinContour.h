#pragma once
// VtnJoinContour: the junction surface between two contours, typically the
// free borders of two meshes. Each contour may carry a tangency condition
// (tangent to its mesh, in or out of its best plane, perpendicular to it).
// Without a condition the junction is the loft between the two aligned
// contours; with one it is a grid of junction curves between matching points
// of the contours, joined to each contour by a loft, fused and smoothed.
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;

class VTNCORE_API VtnJoinContour {
public:
    // Tangency word: per contour one of the bits below (first contour, second
    // contour); of several bits of one contour the lowest value wins.
    enum : unsigned long {
        TangentSurfaceFirst = 0x01, TangentSurfaceSecond = 0x02,   // 1: tangent to its mesh
        PlaneInsideFirst = 0x04, PlaneInsideSecond = 0x08,         // 2: in its best plane, inwards
        PlaneOutsideFirst = 0x10, PlaneOutsideSecond = 0x20,       // 3: in its best plane, outwards
        PerpendicularFirst = 0x40, PerpendicularSecond = 0x80,     // 4: along the plane normal
    };

    // contours: the two contours (copied); meshes: the meshes they border (or
    // null), whose vertex normals are computed here; pointsOnCurve 0 asks for
    // an estimate. The contours are aligned (common start and direction)
    // and resampled to a common count here.
    VtnJoinContour(GMultiLine* contours[2], GPolyhedron* meshes[2], unsigned long tangency, float shape,
                   long levelNeighbours, unsigned long pointsOnCurve);
    ~VtnJoinContour();
    VtnJoinContour(const VtnJoinContour&) = delete;
    VtnJoinContour& operator=(const VtnJoinContour&) = delete;

    // Decodes the word (the first contour's bits go to the contour given
    // first, whatever roles the contours play now); the roles are exchanged
    // when only the second has a condition.
    void SetTangencyCondition(unsigned long tangency);
    void SetLevelNeighbor(long level);
    // 0 (or less) asks for the estimate; at least 4.
    void SetNumberPointOnCurve(long count);
    // A new junction mesh owned by the caller; null when the lofts or their
    // fusion fail.
    GPolyhedron* GetJunction();

    // Read access for callers and tests.
    const GMultiLine& GetWorkContour(int i) const { return m_Work[i]; }
    const GMultiLine& GetAlignedContour(int i) const { return m_Aligned[i]; }
    long GetCondition(int i) const { return m_Condition[i]; }
    bool IsSwapped() const { return m_Swapped != 0; }
    long GetCurveCount() const { return m_N; }
    long GetPointsOnCurve() const { return m_M; }

private:
    void ExchangeRoles();
    void Align();
    void SpacingAndCount();
    void EstimatePointsOnCurve();
    // The unit direction in which the junction leaves contour c at point i of
    // its aligned copy (null without a condition).
    GVector3 JunctionTangent(int c, unsigned long i);
    void FreeCurves();

    GMultiLine m_Work[2];
    GMultiLine m_Aligned[2];
    GVector3 m_PlaneNormal[2];
    GPolyhedron* m_Mesh[2];
    long m_Condition[2];
    GPolyhedron* m_Junction;
    float m_Shape;
    long m_Level;
    unsigned char m_LevelPositive;
    unsigned char m_Swapped;
    long m_N;
    long m_M;
    TableSimpleOf<GMultiLine> m_Curves;
    double m_Spacing;
    float m_Accuracy;
    float m_Accuracy2;
    float m_Cos10;
};

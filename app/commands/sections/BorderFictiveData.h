#pragma once
// BorderFictiveData: the work data of the border and fictive line engine
// (VtnBorderFictive) and the routines that compute on it. Along a feature
// line, one step per sample: a cross-section of the mesh is walked in the
// plane perpendicular to the line (BorderFictiveWalk.cpp), shaped into 51
// points centred on the rounded zone (BorderFictiveShaping.cpp), the two
// border points of the zone are found on it (BorderFictiveBorders.cpp) and
// the fictive point is where the lines fitted to both flanks meet
// (BorderFictiveData.cpp). The preparation of the steps is in
// BorderFictivePrepare.cpp.
//
// Every routine returns its status; an exception inside one is turned into
// its failure code and its message id is recorded (Report), so that the
// page can show the texts once per computation. The radius of the mesh at a
// point comes from the curvature values the caller wrote into the
// vertices' colour words (2e37 or a non-finite value: no value).
#include <cstdint>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

class GPolyhedron;
class GTriangle1;

// One step (or, inside Prepare, one resampled point).
struct BorderFictiveItem {
    double m_Radius = 0.0;    // signed radius of curvature, 0 when unknown
    int32_t m_Triangle = 0;   // table position of the triangle holding the point
    double m_Width = 0.0;     // zone width of the step, -1 when unusable
};

class BorderFictiveData {
public:
    // Message ids of the routines (string resources of the program).
    enum : int {
        IdsExtend = 6,
        IdsBuildSection = 15,
        IdsBezier = 16,
        IdsCircle = 29,
        IdsScore = 30,
        IdsTrianglePoints = 31,
        IdsCompare = 32,
        IdsCompute = 33,
        IdsCreateSection = 34,
        IdsStep = 35,
        IdsFictive = 36,
        IdsRadius = 1111,
        IdsThreshold = 1112,
        IdsRebuild = 1113,
        IdsMiddle = 1114,
        IdsNextTriangle = 1115,
        IdsDirection = 1116,
        IdsMinTest = 1117,
        IdsTrim = 1118,
        IdsFirstPoint = 1119,
        IdsWalkLimit = 1120,
        IdsImprove = 1123,
        IdsBestLine = 1124,
        IdsCrossing = 1125,
        IdsBorders = 1126
    };
    static constexpr int kSectionPoints = 51;

    BorderFictiveData() = default;
    ~BorderFictiveData();
    BorderFictiveData(const BorderFictiveData&) = delete;
    BorderFictiveData& operator=(const BorderFictiveData&) = delete;

    // v made unit; the null vector stays null.
    static GVector3 Unit(const GVector3& v);
    static double Acc();

    // The message of a routine, kept once, in the order met.
    void Report(int id);
    unsigned long StepTableCount() const { return m_Items.m_Count; }
    // Forgets every step's element of the step tables.
    void DropSteps();

    // --- Walk on the mesh ---
    // 0 with the signed radius at p in triangle tri; 1 a corner without a
    // value, 2 p on the three corners at once, 3 zero curvature, 4 bad
    // triangle position.
    long MeshPointRadius(long tri, const GPointDouble& p, float* radius);
    // Table position of the triangle found, -1 (result = p) on failure.
    long ProjectOnMesh(const GPointDouble& p, GPointDouble& result);
    long EndOnBorder(const GMultiLine& line);
    long ExtendSection(long n, double length, GMultiLine& line);
    void InsertTrianglePoints(const GPointDouble& start, const GPointDouble& end, GTriangle1* tri, long n,
                              GMultiLine& line);
    long WalkHalfSection(const GPointDouble& start, GTriangle1* tri, const GVector3& dir, GMultiLine& line);
    long BuildSection(long i, double radius, double* width, const GPointDouble& start, GTriangle1* tri,
                      GMultiLine& result);

    // --- Shaping ---
    long CreateSection(long i, long type, double radius, const GPointDouble& centre, double* width,
                       GPointDouble* middle, GMultiLine& result);
    long GrowSection(const GPointDouble& centre, const GVector3& normal, long flag, const GMultiLine& section,
                     GMultiLine& result);
    long TrimSection(long mode, const GPointDouble& centre, long n, double radius, GMultiLine& section);
    long MiddlePoint(const GMultiLine& section, GPointDouble& point);
    long RebuildSection(long fromStart, long fromEnd, double length, const GMultiLine& source, GMultiLine& result);

    // --- Border points ---
    long CircleError(long i0, long i1, long m, const GPointDouble& p1, const GPointDouble& p2,
                     const GPointDouble& p3, const GMultiLine& t, float* error, GPointDouble* centre,
                     double* radius);
    long BezierError(const GMultiLine& t, long i0, long i1, const GPointDouble& a, const GPointDouble& b,
                     const GPointDouble& c, float* error);
    long FitZone(const GMultiLine& t, long i0, long i1, const GVector3& normal, float* errL, float* errR,
                 float* errC, double* radius, GPointDouble* centre);
    long CircleScore(const GPointDouble& p, double r, const GMultiLine& t, long k0, long k1, long k2, double* score,
                     double* radius, GPointDouble* centre);
    long CompareCircles(double x, const GPointDouble& centre, double radius, const GMultiLine& t, long i0, long i1,
                        double* result);
    static void KeepBest(long k, long i0, long i1, double cost, double* costs, long* first, long* second);
    long VariableWidthBorders(const GMultiLine& t, const GVector3& normal, long* m, long* e);
    long ConstantWidthBorders(long i, const GMultiLine& t, long* m, long* e, long* middle, GMultiLine& result);

    // --- Step computation ---
    long ComputeStep(long i, GMultiLine& section, long* m, long* e, GPointDouble* fictive);
    long FictivePoint(const GMultiLine& t, long m, long e, GPointDouble& point);
    long BestLine(const GMultiLine& line, long first, long last, GPointDouble& s1, GPointDouble& s2,
                  float* rms);

    // --- Preparation ---
    long ResampleFeatureLine(const GMultiLine& smoothed, long n, TableSimpleOf<BorderFictiveItem>& records);
    long PrepareStep(long i, TableSimpleOf<BorderFictiveItem>& records, double previousWidth, double* newWidth);
    long SectionDirection(long i, long tri, const GMultiLine& line, GVector3& across, GVector3& normal);

    int32_t m_Owner = 0;
    GPolyhedron* m_Mesh = nullptr;
    int16_t m_ThresholdFactor = 10;
    float m_RadiusThreshold = 0.0f;
    int16_t m_AveragingWeight = 2;
    int16_t m_WidthType = 0;
    float m_WidthParameter = 0.0f;
    int32_t m_SectionPointCount = kSectionPoints;
    int32_t m_FirstBorderIndex = 5;
    int32_t m_SecondBorderIndex = 45;
    GMultiLine m_FeatureLine;
    TableSimpleOf<BorderFictiveItem> m_Items;
    TableSimpleOf<GVector3> m_Across;
    TableSimpleOf<GVector3> m_Normals;
    TableSimpleOf<GVertex> m_Centres;
    TableSimpleOf<GMultiLine> m_Sections;
    std::vector<int> m_Messages;

private:
    GTriangle1* Triangle(long position) const;
    bool InMesh(const GTriangle1* t) const;
    long CrossFromInside(const GPointDouble& p, GTriangle1* tri, const GVector3& dir, GPointDouble& exit,
                         long& edge, double& length);
    long CrossFromEdge(const GPointDouble& p, GTriangle1* tri, long entering, const GVector3& dir,
                       GPointDouble& exit, long& edge, double& length);
    long CrossFromVertex(GPointDouble& p, GTriangle1*& tri, const GVector3& dir, GPointDouble& exit, long& edge,
                         double& length);
    // A point on an edge that the ray leaves by: the crossing is made from
    // the triangle across that edge instead. 0 done (tri changed), 1 none.
    long Reseat(const GPointDouble& p, GTriangle1*& tri, const GVector3& dir, GPointDouble& exit, long& edge,
                double& length);
    long FirstSectionPoint(long b, const GPointDouble& p, GTriangle1*& tri, const GVector3& dir, long& entering);
    long UpdateWalkLimit(double length, long& counter, double factor, GTriangle1* tri, double& limit);
    // Cuts line at abscissa a from its start: the points after the segment
    // holding the cut go, the cut point projected onto the mesh is appended.
    long CutAt(GMultiLine& line, double a);
    // Samples line: k * length / divisor for k = 0 to count - 1 (stopping
    // where the line ends), each projected onto the mesh, then the last point.
    void ResampleOnMesh(const GMultiLine& line, double divisor, long count, GMultiLine& result);
    double NormalisedCircleError(const GMultiLine& line, bool& ok);
    long SampleSide(const GMultiLine& source, unsigned start, double& h, GMultiLine& side, bool& border,
                    bool restartOnBorder);
};

#pragma once
// VtnToothCap: designs a cap (a crown shell) for a prepared tooth from the
// mesh of the prepared stump and its preparation line. The stump is trimmed
// along the line, the line is checked (or corrected) against undercuts seen
// along the insertion vector, the milling radius is dug, the cement line is
// derived, and the inner surface (with its spacer), the outer surface, a
// conic skirt and a lid are built, joined and fused into the finished cap.
//
// Ownership: the stump and the outer surface stay the caller's and are only
// copied. What the design adds to the caller's results table belongs to the
// caller; without the keep-intermediates flag the destructor takes back and
// deletes what it added (never what the table held before), then appends the
// finished cap. The object's own working entities die with it.
#include <cstddef>

#include "core/cloudmesh/VtnBuffer.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GComp;
class GMultiLine;
class GPolyhedron;
class GTriangle1;
class Thermometer;
class ThermProgress;

class VTNCORE_API VtnToothCap {
public:
    // Allocation on the library's heap; a failure raises E_NotEnoughMemory.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    // Indexes of the parameter array of MakeToothCap.
    enum Parameter {
        Thickness = 0,
        MarginWidth = 1,
        Spacer = 2,
        ConeAngle = 3,   // degrees in the array, radians in the object
        Clearance = 4,
        Displacement = 5,  // output: the largest move of the corrected line
        MillingRadius = 6,
        ParameterCount = 7
    };
    // Flag bits of MakeToothCap.
    enum Flags : unsigned long {
        KeepIntermediates = 1,
        RemoveUndercuts = 2,
        AlwaysCorrectLine = 4,      // preparation-line mode 2
        CorrectLineOnUndercut = 8   // mode 1 (wins over bit 2)
    };

    // The whole design in one call: the code of ComputeToothCap. insertion
    // null means (0, 0, 1). parameters holds ParameterCount floats; index
    // Displacement is written back. A zero or non-finite insertion vector, or
    // a non-finite parameter, raises E_InconsistentValue before anything is
    // made.
    static long MakeToothCap(GPolyhedron& stump, GPolyhedron* outer, GMultiLine* preparationLine,
                             unsigned long flags, GVector3* insertion, float* parameters,
                             TableSimpleOf<GComp>& results, Thermometer* thermometer);

    VtnToothCap(TableSimpleOf<GComp>& results, Thermometer* thermometer);
    ~VtnToothCap();
    VtnToothCap(const VtnToothCap&) = delete;
    VtnToothCap& operator=(const VtnToothCap&) = delete;

    // The pipeline: 0 cap finished; 14 finished, but the inner cap offset by
    // the thickness meets the given outer surface; otherwise the failing
    // stage's code (1 to 17, see the stages).
    long ComputeToothCap();

    // Preparation line and insertion checks.
    // The given closed line copied, or the stump's longest free border, put
    // into the results: 0, or 1 (an open line, or no border).
    long ExtractPreparationLine();
    // The free border with the most points (the first of equal ones), a new
    // line the caller owns; null when the mesh has no free border.
    static GMultiLine* GetLongestFreeBorder(GPolyhedron& mesh);
    // Reverses the insertion vector when the stump's highest point against
    // it lies nearer the preparation line than the highest point along it;
    // then makes it unit.
    void OrientInsertionVector();
    // The cement line: the preparation line moved across the milled stump by
    // the margin width, smoothed and laid back onto it; fills the side
    // directions. 0, or 1.
    long ComputeCementLine();
    // Whether the preparation line is the undercut-free outline of the
    // trimmed stump seen along the insertion vector, every silhouette point
    // farther than the clearance from it in plan: 0 yes, 2 undercut, 1
    // failure.
    long CheckUndercutSecurity();
    // A new line where the stump bulges beyond the given one seen along the
    // vector: the stump's outline pushed out by the clearance there, the
    // push fading by 0.1 per unit of length to each side. Each point of the
    // new line carries its push as its value. Deletes the stump's vertices
    // of no triangle. 0 corrected; 2 the line is not the outer contour of
    // itself seen along the vector; 1 other failure.
    static long ModifyPreparationLine(GMultiLine& line, GPolyhedron& stump, GVector3& insertion, float clearance,
                                      GMultiLine& newLine, float& displacement);

    // Stages, 0 done and 1 failed unless said otherwise.
    long SmoothOnBorder();
    long RecreateSurfaceOnBorder(GPolyhedron& mesh, GMultiLine& line);
    long MakeInnerCap();
    long MakeConicSurface();
    long MakeOuterStump();
    long UpperPartCut();
    long UpperPartJunction();
    // 0 clear, 2 the inner cap offset by the thickness meets the outer part,
    // 1 failure.
    long CheckInOutSecurity();
    long FinishCapCrown();
    // The junction surface between two border loops or contours: border
    // loops through the given triangles first, then the contours, fill two
    // slots; flags bit 1 becomes bit 0 when the mesh side calls for it. Null
    // with fewer than two contours.
    static GPolyhedron* JoinContours(GMultiLine** contours, GTriangle1** triangles, unsigned long flags,
                                     float tolerance, long levelNeighbours, unsigned long pointsOnCurve);

    // Inputs, set by MakeToothCap or by the caller before ComputeToothCap.
    GPolyhedron* m_Stump = nullptr;
    GPolyhedron* m_GivenOuter = nullptr;
    // The caller's line before ExtractPreparationLine, the design's after it.
    GMultiLine* m_PreparationLine = nullptr;
    unsigned long m_Flags = 0;
    float m_Params[ParameterCount] = {};
    GVector3 m_Insertion;

    // Outputs and intermediates (see ComputeToothCap for who owns them).
    GPolyhedron* m_Cap = nullptr;
    GMultiLine* m_CementLine = nullptr;
    GPolyhedron* m_Trimmed = nullptr;
    GPolyhedron* m_Milled = nullptr;
    VtnBuffer m_SideDirections;  // GVector3 per point of the preparation line
    GPolyhedron* m_OuterStump = nullptr;
    GPolyhedron* m_InnerCap = nullptr;
    GPolyhedron* m_CutOuter = nullptr;
    GPolyhedron* m_JoinedOuter = nullptr;
    GPolyhedron* m_Conic = nullptr;
    GPolyhedron* m_Lid = nullptr;
    GMultiLine* m_CutLine = nullptr;

    long PreparationMode() const;

private:
    // Appends to the caller's results and remembers that the design did.
    void AddResult(GComp* entity);
    // The design's result entry old becomes entity (old deleted).
    void ReplaceResult(GComp* old, GComp* entity);
    void AddOwn(GComp* entity);
    // A new trimmed stump: the stump copied, cut back along each line given
    // (by the margin width), border-smoothed and recreated along the last.
    // Replaces the former one in the results. 0, or 1.
    long TrimStump(GMultiLine* first, GMultiLine& last);
    void Step(double steps);

    TableSimpleOf<GComp>* m_Results;
    TableSimpleOf<GComp> m_Added;  // what the design put into m_Results
    TableSimpleOf<GComp> m_Own;
    Thermometer* m_Thermometer;
    ThermProgress* m_Progress;
};

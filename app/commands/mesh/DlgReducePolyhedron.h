#pragma once
// DlgReducePolyhedron: the "Polyhedron Reduction" dialog. Its "Angle" page
// reduces every selected mesh to a number of vertices, its "Deviation" page
// as far as a deviation from the surface allows. Each mesh is reduced on a
// copy that replaces it in the document (the source goes to the recycle bin
// as "Original <name>"); the whole command is one undo step.
//
// The computations are static and take the values and the document, so they
// run without a window.
#include <cstdint>

#include "app/commands/mesh/DlgTabReduceAngle.h"
#include "app/commands/mesh/DlgTabReduceDeviation.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"
#include "platform/ui/VtnDialog.h"

class DCompTree;
class DPolyhedron;

class DlgReducePolyhedron : public VtnDialog {
public:
    enum { IDD = 800, IdTab = 1887 };
    static constexpr const char16_t* kSection = u"DlgDecimatePoly";

    explicit DlgReducePolyhedron(DCompTree& doc);

    // Copies the document's selected meshes and notes the largest vertex and
    // triangle counts among them.
    void CollectSelection();

    bool OnInitDialog() override;
    void OnOK() override;

    // The values of the "Angle" page as the computation takes them.
    struct AngleValues {
        int typeReduce = 0;        // 0 rate, 1 vertex count
        int rate = 0;              // percent of vertices removed
        long vertexTarget = 0;     // vertex-count mode
        int thinTriangles = 1;     // sharp triangles allowed
        float minAngle = 0.006f;   // degrees while sharp triangles are refused
    };
    struct DeviationValues {
        double deviation = 0.01;
        int movePosition = 0;
        int onBorders = 0;
        int equilateral = 1;
        int keepSharp = 0;
        float sharpAngle = 10.0f;
        double sharpDeviation = 0.001;
    };

    // Reduces each mesh to its vertex target; returns how many meshes were
    // replaced. A cancel stops the loop; what is done stays in the step.
    static long ReduceAngle(DCompTree& doc, TableSimpleOf<DPolyhedron>& meshes, const AngleValues& values,
                            Thermometer* root);
    // Reduces each mesh within the deviation; returns the report text.
    static VtnString ReduceDeviation(DCompTree& doc, TableSimpleOf<DPolyhedron>& meshes,
                                     const DeviationValues& values, Thermometer* root);
    // The swap passes compare squared sines of the new corner angles with
    // this value: sin^2 of the minimum angle while sharp triangles are
    // refused, the fixed 0.006 while they are allowed.
    static double ParallelTolerance(int thinTriangles, float minAngleDegrees);
    // The vertex target of rate mode, in 64 bits.
    static long RateTarget(unsigned long vertices, int rate);

    DCompTree& m_Doc;
    TableSimpleOf<DPolyhedron> m_Meshes;
    long m_MaxVertices = 0;
    long m_MaxTriangles = 0;
    bool m_Several = false;
    int m_SelectedTab = 0;
    DlgTabReduceAngle m_Angle;
    DlgTabReduceDeviation m_Deviation;
    // The report of the last Deviation run (shown in a result box).
    VtnString m_Report;
};

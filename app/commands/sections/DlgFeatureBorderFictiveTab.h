#pragma once
// DlgFeatureBorderFictiveTab: what a page of the feature line tool offers
// the tool, and the step operations by which a page runs its step on the
// tool's result tables (they take and show the results). Each page
// overrides the operations of its step; the defaults do nothing and
// return 0.
#include "core/runtime/TableSimple.h"

class DlgFeatureBorderFictiveLines;
class DMultiLine;
class GMultiLine;
class GPolyhedron;

class DlgFeatureBorderFictiveTab {
public:
    explicit DlgFeatureBorderFictiveTab(DlgFeatureBorderFictiveLines* frame) : m_Frame(frame) {}
    virtual ~DlgFeatureBorderFictiveTab() = default;

    // Page 1: appends new polylines (the caller's) for the feature lines.
    virtual short GetFeatureLines(TableSimpleOf<GMultiLine>& lines);
    // Page 2: fills the three tables; 1, 2 or 3 is a failure.
    virtual short ComputeBorderFictive(GPolyhedron* mesh, GMultiLine* featureLine, TableSimpleOf<DMultiLine>& side1,
                                       TableSimpleOf<DMultiLine>& side2, TableSimpleOf<DMultiLine>& fictive);
    // Page 3: smoothed versions of what is given (each may be null).
    virtual short SmoothLines(GPolyhedron* mesh, DMultiLine* feature, TableSimpleOf<DMultiLine>* features,
                              TableSimpleOf<DMultiLine>* side1, TableSimpleOf<DMultiLine>* side2,
                              TableSimpleOf<DMultiLine>* fictive);
    virtual short ChainBorderFictive(GPolyhedron* mesh, TableSimpleOf<DMultiLine>& in1, TableSimpleOf<DMultiLine>& in2,
                                     TableSimpleOf<DMultiLine>& inFictive, TableSimpleOf<DMultiLine>& out1,
                                     TableSimpleOf<DMultiLine>& out2, TableSimpleOf<DMultiLine>& outFictive);
    virtual short ExtendLines(GPolyhedron* mesh, TableSimpleOf<DMultiLine>& side1, TableSimpleOf<DMultiLine>& side2,
                              TableSimpleOf<DMultiLine>& fictive);

    // Step operations (DlgFeatureBorderFictiveLinesSteps.cpp).
    void TakeFeatureLines();
    void RunBorderFictive();
    void RunSmoothing();
    void RunChaining();
    void RunExtension();

    DlgFeatureBorderFictiveLines* m_Frame;
};

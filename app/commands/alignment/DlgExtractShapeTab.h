#pragma once
// DlgExtractShapeTab: what the plane and cylinder pages of the extract
// shape dialog offer their host. The result point (the label anchor) is
// kept in the active coordinate system's coordinates, as the page shows it.
// Operations a page does not provide say so in a message box.
#include "core/runtime/GPointDouble.h"

class DlgExtractShape;
class DlgGenericLabel;

class DlgExtractShapeTab {
public:
    explicit DlgExtractShapeTab(DlgExtractShape* host) : m_Host(host) {}
    virtual ~DlgExtractShapeTab() = default;
    DlgExtractShapeTab(const DlgExtractShapeTab&) = delete;
    DlgExtractShapeTab& operator=(const DlgExtractShapeTab&) = delete;

    virtual void ExtractShape();
    virtual void UpdateResult();
    virtual void NextSolution();
    virtual void ResetInput();
    virtual void AddLabelInfo(DlgGenericLabel* label);
    virtual int ShapeKind();
    // The page became the shown one, or stopped being it.
    virtual void OnPageShown();
    virtual void OnPageHidden();

    DlgExtractShape* m_Host;
    GPointDouble m_ResultPoint;

protected:
    static void NotImplemented();
    // A label row of the kind with the measured value.
    static void AddRow(DlgGenericLabel* label, int kind, double value);
};

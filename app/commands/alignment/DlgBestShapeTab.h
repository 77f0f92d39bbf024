#pragma once
// DlgBestShapeTab: what every page of the best shape dialog offers its host.
// The host owns the points, the preview clouds and the results; a page fits
// its shape (FitShape), keeps the values of each fitted shape (m_Count of
// them, with their label anchors in world coordinates) and answers the
// labels. Operations a page does not provide say so in a message box.
#include <vector>

#include "core/runtime/GPointDouble.h"

class DCloud;
class DMultiLine;
class DlgBestShape;
class DlgGenericLabel;
class GCloud;

class DlgBestShapeTab {
public:
    explicit DlgBestShapeTab(DlgBestShape* host) : m_Host(host) {}
    virtual ~DlgBestShapeTab() = default;
    DlgBestShapeTab(const DlgBestShapeTab&) = delete;
    DlgBestShapeTab& operator=(const DlgBestShapeTab&) = delete;

    virtual void AddLabelInfo(DlgGenericLabel* label, unsigned index);
    // The label type of the page's labels.
    virtual int ShapeKind();
    // Fits the page's shape to cloud; kept and eliminated receive the points
    // used (with their signed deviation) and the points left out. The new
    // result, or null with *error set.
    virtual DMultiLine* FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error,
                                 int reserved);
    virtual void UseSeveralShapes();
    virtual void UseOneShape();
    virtual void UpdateResult();
    virtual void NextSolution();

    // The page became the shown one, or stopped being it.
    virtual void OnPageShown();
    virtual void OnPageHidden();

    // Clears the host's results and fits again: one shape, or one per
    // entity; a failure is told once, after the fits.
    void Compute();
    bool IsCurrent() const;

    DlgBestShape* m_Host;
    unsigned m_Count = 0;
    std::vector<GPointDouble> m_Anchors;

protected:
    static void NotImplemented();
};

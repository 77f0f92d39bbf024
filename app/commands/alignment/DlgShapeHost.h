#pragma once
// DlgShapeHost: what the best shape and extract shape dialogs share. Both
// host their pages in the tab control 1389 (with the shape pictures of
// bitmap 130 on the tabs), keep the probe-ball compensation (1128, 1129,
// 1333) and the status text 1005, preview their results in the temporary
// group, convert the pages' values between the active coordinate system and
// world coordinates, and take points clicked for a page with the dialog
// disabled meanwhile.
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnTabCtrl.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCloud;
class DComp;
class DCompTree;
class VtnDataExchange;

class DlgShapeHost : public CmdModelessDialog {
public:
    enum : int {
        IDC_TAB = 1389,
        IDC_STATUS = 1005,
        IDC_GROUP_PROBE = 1131,
        IDC_COMPENSATE = 1129,
        IDC_PROBE_RADIUS = 1128,
        IDC_NEXT_SOLUTION = 1333,
        IDC_MAKE_LABEL = 3
    };
    enum : int { IDB_TAB_PICTURES = 130, kTabPictureSize = 12 };

    // The probe radius is read from the settings section.
    DlgShapeHost(int templateId, std::string caption, DCompTree& doc, const char16_t* section);

    void OnCompensate();
    void OnChangeProbeRadius();
    void OnNextSolution();
    // Unchecks "Compensate ball radius" (and runs its handler) when it is
    // checked: a forced value and the compensation exclude each other.
    void DropCompensation();
    void ShowNextSolution(bool show);

    void SetStatus(const std::string& text);

    // The active coordinate system's conversions (identity without one).
    GPointDouble ToWorld(const GPointDouble& p) const;
    GVector3 ToWorld(const GVector3& v) const;
    GPointDouble ToLocal(const GPointDouble& p) const;
    GVector3 ToLocal(const GVector3& v) const;

    // count (1 or 2) points clicked in the views (world), through a point
    // input docked under page, with this dialog disabled meanwhile; the
    // second click has the first as its reference. False when a point was
    // not given, or when the command or the page ended meanwhile (nothing
    // may touch either then).
    bool PickPoints(VtnDialog& page, GPointDouble* points, int count);

    DCompTree& Doc() { return m_Doc; }
    VtnTabCtrl& Tabs() { return m_Tabs; }

    std::vector<DComp*> m_Results;
    float m_ProbeRadius = 0.0f;
    int m_Compensate = 0;
    std::string m_StatusText;

protected:
    // The shown page's operations, when a page is shown.
    virtual bool HasCurrentPage() const = 0;
    virtual void UpdateCurrentPage() = 0;
    virtual void NextSolutionOfCurrentPage() = 0;
    // Page index became the shown one (shown true) or stopped being it.
    virtual void ShowPage(int index, bool shown) = 0;

    // The tab control with its pictures; the pages are added after it.
    void AttachTabs();
    // Edit 1128 shown only while compensating (initialisation).
    void InitCompensation();
    // Status, probe radius and compensation with the controls.
    void ExchangeProbe(VtnDataExchange& dx);
    void SaveProbeRadius();
    // Removes the results and empties the preview clouds, the views
    // invalidated when anything went.
    void ClearShown(DCloud* kept, DCloud* eliminated);
    // A preview cloud committed as a cloud of the document (in the current
    // undo step), with a colour of its own and the point size.
    void CommitCloud(DCloud* cloud, float pointSize);
    // A new empty cloud in the temporary group.
    DCloud* NewPreviewCloud();
    // Out of the document and deleted.
    void RemoveAndDelete(DComp* comp);

public:
    // A result whose geometry changed drawn again.
    void Redraw(DComp* result);

protected:
    void OnPageSelected(int index);

    DCompTree& m_Doc;
    VtnTabCtrl m_Tabs;
    int m_ShownPage = -1;

private:
    std::u16string m_Section;
    int m_CompensateShown = 0;
};

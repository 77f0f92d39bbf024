#pragma once
// DlgExtractInputs: the inputs the plane and cylinder pages of the extract
// shape dialog share: a point (the cylinder's centre) that may be forced,
// typed or clicked, shown by a marker; a direction (the plane's normal, the
// cylinder's axis) computed, typed, forced to a coordinate axis (or, on the
// cylinder page, only near one), taken from the screen or clicked as two
// points, shown by a line. Values are in the active coordinate system.
#include <string>
#include <utility>
#include <vector>

#include "app/commands/alignment/DlgExtractShapeTab.h"
#include "app/commands/alignment/ShapePreviews.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"

class DlgExtractInputs : public VtnDialog, public DlgExtractShapeTab {
public:
    enum : int {
        IDC_GROUP_CENTER = 1562,
        IDC_FORCE_CENTER = 1298,
        IDC_CLICK_CENTER = 1391,
        IDC_CENTER_X = 1297,
        IDC_CENTER_Y = 1296,
        IDC_CENTER_Z = 1295,
        IDC_MODE_FIRST = 1303,
        IDC_SCREEN_NORMAL = 1302,
        IDC_CLICK_AXIS = 1390,
        IDC_AXIS_X = 1301,
        IDC_AXIS_Y = 1300,
        IDC_AXIS_Z = 1299
    };

    struct Layout {
        const char* centreGroup = "Center";
        const char* forceCentre = "Force center";
        const char* clickCentre = "Click center";
        int axisGroupId = 1561;
        const char* axisGroup = "Axis direction";
        std::vector<std::pair<int, const char*>> modes;  // radio id, text, in index order
        // The marker follows a typed point (the plane page); on the
        // cylinder page it stays where it was placed.
        bool markerFollowsEdits = false;
        // "Force" keeps a shown direction (the plane page); the cylinder
        // page shows the typed axis again from the view's centre.
        bool keepShownDirection = false;
    };

    DlgExtractInputs(int templateId, const std::string& caption, DlgExtractShape* host);

    void OnForceCenter();
    void OnCenterChange(int axis);
    void OnClickCenter();
    void OnAxisMode();
    void OnAxisChange(int axis);
    void OnScreenNormal();
    void OnClickAxis();
    void OnPageShown() override;
    void OnPageHidden() override;

    ShapePreviews& Previews() { return m_Previews; }

    int m_ForceCenter = 0;
    double m_CenterX = 0.0, m_CenterY = 0.0, m_CenterZ = 0.0;
    int m_AxisMode = 0;
    float m_AxisX = 0.0f, m_AxisY = 0.0f, m_AxisZ = 0.0f;
    GVector3 m_Axis;

protected:
    void DeclareInputs(const Layout& layout);
    // The inputs with their controls (finite values, a known mode).
    void ExchangeInputs(VtnDataExchange& dx);
    // Members to the controls, and back, without the change handlers.
    void ToControls();
    void FromControls();
    // The forced point switched on; switched off (it was forced before or
    // not): the cylinder page extracts again when shown.
    virtual void OnCentreForced() {}
    virtual void OnCentreUnforced(bool wasForced);
    // The extraction's seeds: the vertices of the clicked triangles, else
    // the clicked points.
    std::vector<GPointDouble> Seeds() const;
    // A failed extraction told (the core's text, then 267 in the status).
    void ExtractionFailed(const char* error);
    // Text 268 in the status, the host's clouds named.
    void ExtractionDone(unsigned long points, double worst, double deviation, int keptName, int eliminatedName);
    void ExtractIfShown();
    // The direction's line from the view's centre.
    void ShowDirection();

    Layout m_Layout;
    bool m_Exchanging = false;

private:
    ShapePreviews m_Previews;
};

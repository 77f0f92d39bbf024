#pragma once
// DlgShapeInputs: the inputs the shape pages of the best shape and extract
// shape dialogs share: a centre (the plane's point) that may be forced,
// typed or clicked, shown by a marker, and an axis (the plane's normal)
// computed, typed, forced to a coordinate axis (or, on the cylinder pages,
// only near one), taken from the screen or clicked as two points, shown by
// a line. Every change computes the page's shape again while the page is
// the shown one. Values are in the active coordinate system.
#include <string>
#include <utility>
#include <vector>

#include "app/commands/alignment/ShapePreviews.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"

class DlgShapeHost;

class DlgShapeInputs : public VtnDialog {
public:
    enum : int {
        IDC_GROUP_CENTER = 1562,
        IDC_FORCE_CENTER = 1298,
        IDC_CLICK_CENTER = 1391,
        IDC_CENTER_X = 1297,
        IDC_CENTER_Y = 1296,
        IDC_CENTER_Z = 1295,
        IDC_LABEL_CX = 1565,
        IDC_LABEL_CY = 1567,
        IDC_LABEL_CZ = 1569,
        IDC_MODE_FIRST = 1303,
        IDC_SCREEN_NORMAL = 1302,
        IDC_CLICK_AXIS = 1390,
        IDC_AXIS_X = 1301,
        IDC_AXIS_Y = 1300,
        IDC_AXIS_Z = 1299,
        IDC_LABEL_AX = 1566,
        IDC_LABEL_AY = 1568,
        IDC_LABEL_AZ = 1570
    };

    struct Layout {
        bool axis = true;
        const char* centreGroup = "Center";
        const char* forceCentre = "Force center";
        const char* clickCentre = "Click center";
        const char* axisGroup = "Axis direction";
        int axisGroupId = 1561;
        std::vector<std::pair<int, const char*>> modes;  // radio id, text, in index order
        // The marker follows a typed centre (on the extract cylinder page it
        // stays where it was placed).
        bool markerFollowsEdits = true;
        // Choosing "Force" again keeps a shown axis line (the extract plane
        // page) instead of drawing the typed axis from the view's centre.
        bool keepShownAxis = false;
    };

    DlgShapeInputs(int templateId, const std::string& caption, DlgShapeHost& host);

    void OnForceCenter();
    void OnCenterChange(int axis);
    void OnClickCenter();
    void OnAxisMode();
    void OnAxisChange(int axis);
    void OnScreenNormal();
    void OnClickAxis();

    ShapePreviews& Previews() { return m_Previews; }
    DPoint* PreviewPoint() const { return m_Previews.Point(); }
    DMultiLine* PreviewLine() const { return m_Previews.Line(); }
    // The axis line from the view's centre.
    void DrawPreviewAxis();
    // Members to the controls, and back, without the change handlers.
    void ToControls();
    void FromControls();
    bool Exchanging() const { return m_Exchanging; }

    int m_ForceCenter = 0;
    double m_CenterX = 0.0, m_CenterY = 0.0, m_CenterZ = 0.0;
    int m_AxisMode = 0;
    float m_AxisX = 0.0f, m_AxisY = 0.0f, m_AxisZ = 0.0f;
    // The centre and the axis given to the computation.
    GPointDouble m_Center;
    GVector3 m_Axis;

protected:
    // The centre and axis controls (after any radius controls).
    void DeclareCentreAndAxis(const Layout& layout);
    // The centre and axis with their controls (finite values, a known mode).
    void ExchangeCentreAndAxis(VtnDataExchange& dx);
    // The page's shape computed again when the page is the shown one.
    virtual void Recompute() = 0;
    // The forced centre switched on; switched off (forced before or not).
    virtual void OnCentreForced() {}
    virtual void OnCentreUnforced(bool wasForced);
    // After an axis mode was applied.
    virtual void OnAxisModeApplied() {}
    // A value as the page shows it (the best shape pages snap to the
    // accuracy).
    virtual double Shown(double value) const { return value; }
    // The axis line's length without a view (world units).
    virtual double LengthWithoutView() const { return 1.0; }
    // The text of an edit as a number (0 when it does not parse); false
    // when it is not finite.
    bool ParseEdit(int id, double& value) const;
    // The axis along a world direction (normalised here), shown and given
    // to the computation.
    void SetAxisFromWorld(GVector3 direction);

    DlgShapeHost& m_InputHost;
    Layout m_Layout;
    bool m_Exchanging = false;

private:
    ShapePreviews m_Previews;
};

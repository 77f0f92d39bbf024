#pragma once
// DlgBestShapeInputs: the input controls the plane, cylinder, circle and
// sphere pages of the best shape dialog share: a radius that may be forced,
// a centre (the plane's point) that may be forced, typed or clicked, and an
// axis (the plane's normal) computed, typed, forced to a coordinate axis,
// taken from the screen or clicked as two points; with the previews of the
// forced centre and axis in the temporary group. Every change fits again
// while the page is the shown one. Values are in the active system.
#include <string>
#include <vector>

#include "app/commands/alignment/DlgBestShapeTab.h"
#include "app/commands/alignment/ShapePreviews.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"

class DCloud;

class DlgBestShapeInputs : public VtnDialog, public DlgBestShapeTab {
public:
    enum : int {
        IDC_FORCE_RADIUS = 1141,
        IDC_RADIUS = 1142,
        IDC_DIAMETER = 1143,
        IDC_RADIUS_LABEL = 1563,
        IDC_DIAMETER_LABEL = 1564,
        IDC_GROUP_CENTER = 1562,
        IDC_FORCE_CENTER = 1298,
        IDC_CLICK_CENTER = 1391,
        IDC_CENTER_X = 1297,
        IDC_CENTER_Y = 1296,
        IDC_CENTER_Z = 1295,
        IDC_LABEL_CX = 1565,
        IDC_LABEL_CY = 1567,
        IDC_LABEL_CZ = 1569,
        IDC_SCREEN_NORMAL = 1302,
        IDC_CLICK_AXIS = 1390,
        IDC_AXIS_X = 1301,
        IDC_AXIS_Y = 1300,
        IDC_AXIS_Z = 1299,
        IDC_LABEL_AX = 1566,
        IDC_LABEL_AY = 1568,
        IDC_LABEL_AZ = 1570,
        IDC_MODE_FIRST = 1303
    };

    struct Layout {
        bool radius = true;
        bool axis = true;
        const char* forceRadius = "Force radius / diameter";
        const char* centreGroup = "Center";
        const char* forceCentre = "Force center";
        const char* clickCentre = "Click center";
        const char* axisGroup = "Axis direction";
        int axisGroupId = 1561;
        std::vector<std::pair<int, const char*>> modes;  // radio id, text, in index order
    };

    DlgBestShapeInputs(int templateId, const std::string& caption, DlgBestShape* host);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    void OnForceRadius();
    void OnRadiusChange();
    void OnDiameterChange();
    void OnForceCenter();
    void OnCenterChange(int axis);
    void OnAxisChange(int axis);
    void OnAxisMode();
    void OnScreenNormal();
    void OnClickCenter();
    void OnClickAxis();
    void UseSeveralShapes() override;
    void UseOneShape() override;
    void OnPageShown() override;
    void OnPageHidden() override;

    // Fits again when the page is the shown one.
    void Refit();
    // Members to the controls without their change handlers running.
    void ToControls();
    bool Exchanging() const { return m_Exchanging; }

    int m_ForceRadius = 0;
    double m_Radius = 0.0;
    double m_Diameter = 0.0;
    int m_ForceCenter = 0;
    double m_CenterX = 0.0, m_CenterY = 0.0, m_CenterZ = 0.0;
    int m_AxisMode = 0;
    float m_AxisX = 0.0f, m_AxisY = 0.0f, m_AxisZ = 0.0f;
    GPointDouble m_Center;
    GVector3 m_Axis;
    double m_FitRadius = 0.0;

    DPoint* PreviewPoint() const { return m_Previews.Point(); }
    DMultiLine* PreviewLine() const { return m_Previews.Line(); }
    ShapePreviews& Previews() { return m_Previews; }
    // The axis from the view's centre.
    void DrawPreviewAxis();

protected:
    void DeclareInputs(const Layout& layout);
    // The radius to fit with from a typed radius (the circle page weighs
    // the probe in).
    virtual double FitRadiusFor(double typed) { return typed; }
    // A forced radius switched on (the cylinder page drops compensation).
    virtual void OnRadiusForced() {}
    bool ParseEdit(int id, double& value) const;
    // A label row of the kind with the measured value.
    static void AddRow(DlgGenericLabel* label, int kind, double value);
    // The fit's failure: text 267 in the host's status.
    void FitFailed(int* error);
    // Text 268 in the host's status.
    void FitDone(unsigned long points, double worst, double deviation);
    // The host's preview clouds renamed (kept, eliminated).
    static void NameClouds(DCloud* kept, DCloud* eliminated, const char16_t* keptName, const char16_t* eliminatedName);
    bool SetRadiusTyped(double radius, int otherId, double otherValue);
    // Entry i of a per-shape table set (the table grown to hold it).
    template <class T>
    static void Store(std::vector<T>& table, size_t i, const T& value)
    {
        if (table.size() <= i)
            table.resize(i + 1);
        table[i] = value;
    }

    Layout m_Layout;

private:
    void ShowValueBoxes(const int* ids, int count, bool show);

    ShapePreviews m_Previews;
    bool m_Exchanging = false;
};

/*
 * Turns edits, clicks and mode changes on a shape page into a centre and an axis for its
 * computation. Handlers read the controls, update both the shown values and m_Center or m_Axis,
 * adjust the preview marker or line, and leave the computing to the page's Recompute. The
 * computation values stay in the active coordinate system, while picks and previews are in world
 * coordinates, so conversions happen at that border. DeclareCentreAndAxis must come first, because
 * the exchange and the handlers depend on the layout it stores. m_Exchanging keeps the dialog's
 * own writes from being taken for typing.
 */
#include "app/commands/alignment/DlgShapeInputs.h"

#include <cmath>

#include "app/commands/alignment/DlgShapeHost.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/document/DCompTree.h"

namespace {

// The coordinate axis of a "Force to" / "Nearly" mode (0 none).
int FixedAxis(int mode)
{
    // Modes 2 to 4 and 6 to 8 both map to axes 1 to 3, so mode 7 gives 2, the Y axis. Modes 0, 1
    // and 5 name no coordinate axis and give 0.
    if (mode >= 2 && mode <= 4)
        return mode - 1;
    if (mode >= 6 && mode <= 8)
        return mode - 5;
    return 0;
}

}  // namespace

DlgShapeInputs::DlgShapeInputs(int templateId, const std::string& caption, DlgShapeHost& host)
    : VtnDialog(templateId, caption), m_InputHost(host), m_Previews(host.Doc())
{
}

void DlgShapeInputs::DeclareCentreAndAxis(const Layout& layout)
{
    m_Layout = layout;
    const char* names[3] = {"X", "Y", "Z"};
    AddGroupBox(IDC_GROUP_CENTER, layout.centreGroup);
    AddCheckBox(IDC_FORCE_CENTER, layout.forceCentre, 0, IDC_GROUP_CENTER);
    AddButton(IDC_CLICK_CENTER, layout.clickCentre, VtnStyleHidden | VtnStyleSameRow, IDC_GROUP_CENTER);
    const int centre[3] = {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z};
    const int centreLabels[3] = {IDC_LABEL_CX, IDC_LABEL_CY, IDC_LABEL_CZ};
    for (int k = 0; k < 3; ++k) {
        AddLabel(centreLabels[k], names[k], k ? unsigned(VtnStyleSameRow) : 0u, IDC_GROUP_CENTER);
        AddEdit(centre[k], VtnStyleDisabled | VtnStyleSameRow, IDC_GROUP_CENTER).Extent(44);
        // The index k is captured by value, since the handler outlives the loop.
        OnChanged(centre[k], [this, k] { OnCenterChange(k); });
    }
    OnClicked(IDC_FORCE_CENTER, [this] { OnForceCenter(); });
    OnClicked(IDC_CLICK_CENTER, [this] { OnClickCenter(); });
    if (!layout.axis)
        return;
    AddGroupBox(layout.axisGroupId, layout.axisGroup);
    for (size_t i = 0; i < layout.modes.size(); ++i) {
        // The first radio opens the group and each odd index joins the row before it, giving two
        // per row. The position in modes is the value of m_AxisMode that FixedAxis and OnAxisMode
        // test, so reordering the entries changes their meaning.
        const unsigned style = (i == 0 ? VtnStyleGroup : 0u) | (i % 2 == 1 ? VtnStyleSameRow : 0u);
        AddRadio(layout.modes[i].first, layout.modes[i].second, style, layout.axisGroupId);
        OnClicked(layout.modes[i].first, [this] { OnAxisMode(); });
    }
    AddButton(IDC_SCREEN_NORMAL, "Take screen normal now", VtnStyleHidden, layout.axisGroupId);
    AddButton(IDC_CLICK_AXIS, "Click axis", VtnStyleHidden | VtnStyleSameRow, layout.axisGroupId);
    const int axis[3] = {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z};
    const int axisLabels[3] = {IDC_LABEL_AX, IDC_LABEL_AY, IDC_LABEL_AZ};
    for (int k = 0; k < 3; ++k) {
        AddLabel(axisLabels[k], names[k], k ? unsigned(VtnStyleSameRow) : 0u, layout.axisGroupId);
        AddEdit(axis[k], VtnStyleDisabled | VtnStyleSameRow, layout.axisGroupId).Extent(44);
        OnChanged(axis[k], [this, k] { OnAxisChange(k); });
    }
    OnClicked(IDC_SCREEN_NORMAL, [this] { OnScreenNormal(); });
    OnClicked(IDC_CLICK_AXIS, [this] { OnClickAxis(); });
}

void DlgShapeInputs::ExchangeCentreAndAxis(VtnDataExchange& dx)
{
    dx.Check(IDC_FORCE_CENTER, m_ForceCenter);
    dx.Text(IDC_CENTER_X, m_CenterX);
    dx.Text(IDC_CENTER_Y, m_CenterY);
    dx.Text(IDC_CENTER_Z, m_CenterZ);
    if (m_Layout.axis) {
        dx.Radio(m_Layout.modes.front().first, m_AxisMode);
        dx.Text(IDC_AXIS_X, m_AxisX);
        dx.Text(IDC_AXIS_Y, m_AxisY);
        dx.Text(IDC_AXIS_Z, m_AxisZ);
    }
    if (dx.IsSaving()) {
        for (double v : {m_CenterX, m_CenterY, m_CenterZ, double(m_AxisX), double(m_AxisY), double(m_AxisZ)})
            if (!std::isfinite(v))
                dx.Fail("The values must be finite numbers.");
        // A page without an axis knows only mode 0. An index outside the list falls back to 0 and
        // does not fail the exchange.
        const int modes = m_Layout.axis ? static_cast<int>(m_Layout.modes.size()) : 1;
        if (m_AxisMode < 0 || m_AxisMode >= modes)
            m_AxisMode = 0;
    }
}

void DlgShapeInputs::ToControls()
{
    if (!IsWindow())
        return;
    // The former value is put back instead of false, so a nested call does not end the protection
    // of an outer one.
    const bool was = m_Exchanging;
    m_Exchanging = true;
    UpdateData(false);
    m_Exchanging = was;
}

void DlgShapeInputs::FromControls()
{
    const bool was = m_Exchanging;
    m_Exchanging = true;
    UpdateData(true);
    m_Exchanging = was;
}

bool DlgShapeInputs::ParseEdit(int id, double& value) const
{
    // Text that does not parse gives 0 and still counts as a usable value; only a number that is
    // not finite makes the result false.
    value = 0.0;
    if (!VtnUiNumberText::ParseReal(GetItemText(id), value))
        value = 0.0;
    return std::isfinite(value);
}

void DlgShapeInputs::DrawPreviewAxis()
{
    m_Previews.DrawDirection(m_InputHost.ToWorld(m_Axis), LengthWithoutView());
}

void DlgShapeInputs::OnForceCenter()
{
    // Read before FromControls overwrites it, so that OnCentreUnforced can tell a real switch-off
    // from a repeated one.
    const int before = m_ForceCenter;
    FromControls();
    for (int id : {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z})
        EnableItem(id, m_ForceCenter != 0);
    ShowItem(IDC_CLICK_CENTER, m_ForceCenter != 0);
    if (m_ForceCenter) {
        // The typed values become the centre at once. Any computation on this path is up to
        // OnCentreForced, as Recompute is not called here.
        m_Center = GPointDouble(m_CenterX, m_CenterY, m_CenterZ);
        m_Previews.PlacePoint(m_InputHost.ToWorld(m_Center));
        OnCentreForced();
        return;
    }
    m_CenterX = m_CenterY = m_CenterZ = 0.0;
    ToControls();
    // Gone before the computation: a marker gives the centre to start from.
    m_Previews.DeletePoint();
    OnCentreUnforced(before != 0);
}

void DlgShapeInputs::OnCentreUnforced(bool) { Recompute(); }

void DlgShapeInputs::OnCenterChange(int axis)
{
    if (m_Exchanging)
        return;
    const int ids[3] = {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z};
    double* members[3] = {&m_CenterX, &m_CenterY, &m_CenterZ};
    double v = 0.0;
    // An unchanged value stops here, which spares a computation when the text is altered but the
    // number is not, as from 1 to 1.0.
    if (!ParseEdit(ids[axis], v) || v == *members[axis])
        return;
    *members[axis] = v;
    (axis == 0 ? m_Center.x : axis == 1 ? m_Center.y : m_Center.z) = v;
    // The marker follows the typed centre: the computation starts from it.
    if (m_Layout.markerFollowsEdits && m_Previews.Point())
        m_Previews.PlacePoint(m_InputHost.ToWorld(m_Center));
    Recompute();
}

void DlgShapeInputs::OnClickCenter()
{
    GPointDouble p;
    // After false the page may no longer exist, so no member is touched.
    if (!m_InputHost.PickPoints(*this, &p, 1))
        return;
    m_Center = m_InputHost.ToLocal(p);
    // The edits get the value as Shown returns it, while m_Center keeps the unaltered pick for the
    // computation.
    m_CenterX = Shown(m_Center.x);
    m_CenterY = Shown(m_Center.y);
    m_CenterZ = Shown(m_Center.z);
    ToControls();
    Recompute();
    m_Previews.PlacePoint(p);
}

void DlgShapeInputs::OnAxisMode()
{
    if (!m_Layout.axis)
        return;
    FromControls();
    // Modes 1 and 5 take the axis from the edits; in the others the edits are disabled and only
    // display it.
    const bool typed = m_AxisMode == 1 || m_AxisMode == 5;
    for (int id : {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z})
        EnableItem(id, typed);
    ShowItem(IDC_SCREEN_NORMAL, typed);
    ShowItem(IDC_CLICK_AXIS, typed);
    if (typed) {
        m_Axis = GVector3(m_AxisX, m_AxisY, m_AxisZ);
        if (!m_Layout.keepShownAxis || !m_Previews.Line())
            DrawPreviewAxis();
    } else {
        const int fixed = FixedAxis(m_AxisMode);
        // The comparisons give a unit vector: mode 3 has fixed 2 and yields (0,1,0). Mode 0 yields
        // the zero vector, and its line is removed once Recompute has run.
        m_Axis = GVector3(fixed == 1, fixed == 2, fixed == 3);
        m_AxisX = static_cast<float>(m_Axis.x);
        m_AxisY = static_cast<float>(m_Axis.y);
        m_AxisZ = static_cast<float>(m_Axis.z);
        if (fixed)
            DrawPreviewAxis();
        ToControls();
        Recompute();
        if (!fixed)
            m_Previews.DeleteLine();
    }
    OnAxisModeApplied();
}

void DlgShapeInputs::OnAxisChange(int axis)
{
    if (m_Exchanging)
        return;
    const int ids[3] = {IDC_AXIS_X, IDC_AXIS_Y, IDC_AXIS_Z};
    float* members[3] = {&m_AxisX, &m_AxisY, &m_AxisZ};
    double v = 0.0;
    // The limit lies just below the largest float, so the casts stay in range. Comparing after the
    // cast keeps rounding from looking like a change.
    if (!ParseEdit(ids[axis], v) || std::fabs(v) > 3.4e38 || static_cast<float>(v) == *members[axis])
        return;
    *members[axis] = static_cast<float>(v);
    (axis == 0 ? m_Axis.x : axis == 1 ? m_Axis.y : m_Axis.z) = static_cast<float>(v);
    Recompute();
    DrawPreviewAxis();
}

void DlgShapeInputs::OnScreenNormal()
{
    GVector3 d = m_InputHost.Doc().GetViewDirection();
    // A zero direction cannot be normalised, so the present axis is kept.
    if (d.SquareNorm() == 0.0)
        return;
    SetAxisFromWorld(d);
    DrawPreviewAxis();
}

void DlgShapeInputs::OnClickAxis()
{
    GPointDouble ab[2];
    if (!m_InputHost.PickPoints(*this, ab, 2))
        return;
    GVector3 d(ab[0], ab[1]);
    // Two clicks closer than the accuracy define no direction; the user hears a beep and the axis
    // stays unchanged.
    if (d.Norm() < Util1::AbsoluteAccuracyGet()) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return;
    }
    SetAxisFromWorld(d);
    // Drawn between the clicked points themselves, already in world coordinates, and not from the
    // view's centre as DrawPreviewAxis does.
    m_Previews.DrawLine(ab[0], ab[1]);
}

void DlgShapeInputs::SetAxisFromWorld(GVector3 direction)
{
    // Needs a direction of non-zero length, which both callers check beforehand.
    direction.SetNormed();
    m_Axis = m_InputHost.ToLocal(direction);
    m_AxisX = static_cast<float>(m_Axis.x);
    m_AxisY = static_cast<float>(m_Axis.y);
    m_AxisZ = static_cast<float>(m_Axis.z);
    // Writes the three edits with the change handlers held off, so the shape is computed once,
    // with the complete axis, and not after each component.
    ToControls();
    Recompute();
}

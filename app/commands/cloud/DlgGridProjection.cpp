/*
 * Projects a regular U/V grid onto the selected meshes and adds the resulting point clouds and
 * contours to the document. Start collects the meshes and opens the modeless dialog, whose
 * settings come from the ini section in the constructor. OnOK reads the controls, lets Project run
 * the computation and insert the wanted results, saves the settings on success, shows the report
 * and stops the command. The direction choices are indices 0 to 5 shared by the ini file, the
 * radio groups and Direction, so their order must stay the same in all three.
 */
#include "app/commands/cloud/DlgGridProjection.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/shell/CommandTable.h"
#include "app/shell/DlgProperties.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"GridProjection";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

// IdsResult is used as a printf format in Project: three floating-point values, then two integers,
// in that order. A changed text must keep these placeholders.
const CmdTextEntry kTexts[] = {
    {DlgGridProjection::Ids3DGrid, "3D Grid"},
    {DlgGridProjection::Ids2DGrid, "2D Grid"},
    {DlgGridProjection::Ids3DContour, "3D Contour on grid"},
    {DlgGridProjection::Ids2DContour, "2D Contour on grid"},
    {DlgGridProjection::IdsInconsistent, "Inconsistent U V vectors"},
    {DlgGridProjection::IdsResult, "Origin U0V0 of the grid: X%f,Y%f,Z%f\r\nNumber of slices in U direction: "
                                   "%d\r\nNumberof slices in V direction: %d"},
    {DlgGridProjection::IdsNoPolyhedron, "Error ! No polyhedron selected."},
    {DlgGridProjection::IdsNoContour, "Error ! Impossible to determine contour."},
};

// The range is tested on the long before narrowing to int, so a large stored value cannot wrap
// into a valid index. With high 5 and fallback 0, a stored 7 gives 0 and a stored 4 stays 4.
int Choice(long value, int high, int fallback) { return value >= 0 && value <= high ? int(value) : fallback; }

// Guards the step read from the settings: NaN, infinity, zero, negative values and values from
// 1e30 up all give 0.5. The upper bound also keeps the conversion to float within range.
float Step(double value) { return std::isfinite(value) && value > 0.0 && value < 1e30 ? float(value) : 0.5f; }

// Shows the text in a modal window and returns once that is closed. A conversion that yields a
// null wide pointer shows an empty text, since a u16string must not be built from null.
void ShowReport(const std::string& text)
{
    DlgProperties shown(nullptr);
    const VtnString wide = VtnString::FromUtf8(text.c_str());
    shown.text = wide.m_Wide ? std::u16string(wide.m_Wide) : std::u16string();
    shown.DoModal();
}

}  // namespace

std::string DlgGridProjection::Text(int id) { return CmdText::Load(id, kTexts); }

// Turns a choice into a signed unit axis: the remainder by 3 picks the axis, and choices from 3 up
// are negative. Choice 4 gives 4 % 3 = 1 and the sign -1, so (0, -1, 0). A choice outside 0 to 5
// counts as 0, which is +X.
void DlgGridProjection::Direction(int choice, double out[3])
{
    out[0] = out[1] = out[2] = 0.0;
    const int c = choice >= 0 && choice <= 5 ? choice : 0;
    out[c % 3] = c < 3 ? 1.0 : -1.0;
}

// Returns null, before any window is created, when the selection holds no mesh entity. Otherwise
// the caller owns the shown dialog. The meshes are collected once here, so a later change of
// selection does not alter the list that Project uses.
std::unique_ptr<DlgGridProjection> DlgGridProjection::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgGridProjection>(doc);
    for (unsigned long i = 0; i < doc.m_SelPoly.m_Count; ++i)
        if (GPolyhedron* mesh = doc.m_SelPoly.GetAt(i)->m_Entity)
            dialog->m_Meshes.RecordNewElm_I(mesh);
    if (dialog->m_Meshes.m_Count == 0)
        return nullptr;
    dialog->Create();
    dialog->ShowWindow(true);
    return dialog;
}

DlgGridProjection::DlgGridProjection(DCompTree& doc)
    : CmdModelessDialog(IDD, "Grid projection", &doc), m_Doc(doc)
{
    // Each stored value is brought into its valid range here, because the ini file can hold
    // anything. Flags become 0 or 1, and only the 3D grid is on when nothing has been stored yet.
    CIniFile ini{VtnString(kSection)};
    m_UDir = Choice(ini.Load(VtnString(u"m_UDir"), 0L, kFlags), 5, 0);
    m_VDir = Choice(ini.Load(VtnString(u"m_VDir"), 0L, kFlags), 5, 0);
    m_UStep = Step(ini.Load(VtnString(u"m_UStep"), 0.5f, kFlags));
    m_VStep = Step(ini.Load(VtnString(u"m_VStep"), 0.5f, kFlags));
    m_2DContour = ini.Load(VtnString(u"m_2DContour"), 0L, kFlags) ? 1 : 0;
    m_2DGrid = ini.Load(VtnString(u"m_2DGrid"), 0L, kFlags) ? 1 : 0;
    m_3DContour = ini.Load(VtnString(u"m_3DContour"), 0L, kFlags) ? 1 : 0;
    m_3DGrid = ini.Load(VtnString(u"m_3DGrid"), 1L, kFlags) ? 1 : 0;
    m_Duplicated = ini.Load(VtnString(u"m_Duplicated"), 0L, kFlags) ? 1 : 0;
    m_WSide = Choice(ini.Load(VtnString(u"m_WSide"), 0L, kFlags), 2, 0);

    // The buttons of a radio group are added in index order: X, Y, Z, -X, -Y, -Z. The exchanged
    // index is later handed to Direction, so a reordered button would select another axis.
    AddGroupBox(IDC_GROUP_U, "U Grid direction");
    AddRadio(IDC_U_X, "X", VtnStyleGroup, IDC_GROUP_U);
    AddRadio(IDC_U_Y, "Y", VtnStyleSameRow, IDC_GROUP_U);
    AddRadio(IDC_U_Z, "Z", VtnStyleSameRow, IDC_GROUP_U);
    AddRadio(IDC_U_MX, "-X", 0, IDC_GROUP_U);
    AddRadio(IDC_U_MY, "-Y", VtnStyleSameRow, IDC_GROUP_U);
    AddRadio(IDC_U_MZ, "-Z", VtnStyleSameRow, IDC_GROUP_U);
    AddLabel(IDC_U_STEP_LABEL, "U Step:", 0, IDC_GROUP_U);
    AddEdit(IDC_U_STEP, VtnStyleSameRow, IDC_GROUP_U);
    AddGroupBox(IDC_GROUP_V, "V Grid direction", VtnStyleSameRow);
    AddRadio(IDC_V_X, "X", VtnStyleGroup, IDC_GROUP_V);
    AddRadio(IDC_V_Y, "Y", VtnStyleSameRow, IDC_GROUP_V);
    AddRadio(IDC_V_Z, "Z", VtnStyleSameRow, IDC_GROUP_V);
    AddRadio(IDC_V_MX, "-X", 0, IDC_GROUP_V);
    AddRadio(IDC_V_MY, "-Y", VtnStyleSameRow, IDC_GROUP_V);
    AddRadio(IDC_V_MZ, "-Z", VtnStyleSameRow, IDC_GROUP_V);
    AddLabel(IDC_V_STEP_LABEL, "V Step:", 0, IDC_GROUP_V);
    AddEdit(IDC_V_STEP, VtnStyleSameRow, IDC_GROUP_V);
    AddGroupBox(IDC_GROUP_RESULT, "Result");
    AddCheckBox(IDC_3D_GRID, "3D Grid", 0, IDC_GROUP_RESULT);
    AddCheckBox(IDC_3D_CONTOUR, "3D Contour on grid", VtnStyleSameRow, IDC_GROUP_RESULT);
    AddCheckBox(IDC_2D_GRID, "2D Grid", 0, IDC_GROUP_RESULT);
    AddCheckBox(IDC_2D_CONTOUR, "2D Contour on grid", VtnStyleSameRow, IDC_GROUP_RESULT);
    AddCheckBox(IDC_DUPLICATED, "Accept duplicated points on both sides", 0, IDC_GROUP_RESULT);
    AddGroupBox(IDC_GROUP_SIDE, "Side");
    AddRadio(IDC_WMIN, "WMin side", VtnStyleGroup, IDC_GROUP_SIDE);
    AddRadio(IDC_WMAX, "WMax side", VtnStyleSameRow, IDC_GROUP_SIDE);
    AddRadio(IDC_BOTH, "Both (WMin and WMax)", VtnStyleSameRow, IDC_GROUP_SIDE);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

DlgGridProjection::~DlgGridProjection() { EndInDestructor(); }

bool DlgGridProjection::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    return true;
}

void DlgGridProjection::DoDataExchange(VtnDataExchange& dx)
{
    // The radio groups in the order of the choices.
    dx.Radio(IDC_U_X, m_UDir);
    dx.Radio(IDC_V_X, m_VDir);
    dx.Text(IDC_U_STEP, m_UStep);
    // The core divides the extent by the steps.
    if (dx.IsSaving() && !(std::isfinite(m_UStep) && m_UStep > 0.0f))
        dx.Fail("Please enter a positive step.");
    dx.Text(IDC_V_STEP, m_VStep);
    if (dx.IsSaving() && !(std::isfinite(m_VStep) && m_VStep > 0.0f))
        dx.Fail("Please enter a positive step.");
    dx.Check(IDC_3D_GRID, m_3DGrid);
    dx.Check(IDC_3D_CONTOUR, m_3DContour);
    dx.Check(IDC_2D_GRID, m_2DGrid);
    dx.Check(IDC_2D_CONTOUR, m_2DContour);
    dx.Check(IDC_DUPLICATED, m_Duplicated);
    // Index 0 is the WMin side, 1 the WMax side and 2 both, as Project tests them.
    dx.Radio(IDC_WMIN, m_WSide);
}

// Writes the same keys that the constructor reads; a new setting has to be added in both places.
void DlgGridProjection::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_UDir"), m_UDir, kFlags);
    ini.Save(VtnString(u"m_VDir"), m_VDir, kFlags);
    ini.Save(VtnString(u"m_UStep"), m_UStep, kFlags);
    ini.Save(VtnString(u"m_VStep"), m_VStep, kFlags);
    ini.Save(VtnString(u"m_2DContour"), m_2DContour, kFlags);
    ini.Save(VtnString(u"m_2DGrid"), m_2DGrid, kFlags);
    ini.Save(VtnString(u"m_3DContour"), m_3DContour, kFlags);
    ini.Save(VtnString(u"m_3DGrid"), m_3DGrid, kFlags);
    ini.Save(VtnString(u"m_Duplicated"), m_Duplicated, kFlags);
    ini.Save(VtnString(u"m_WSide"), m_WSide, kFlags);
}

// Runs the projection and returns the text to show, which is either an error or the summary. done
// stays false on the error returns, and OnOK then leaves the stored settings as they were.
std::string DlgGridProjection::Project(bool& done)
{
    done = false;
    double u[3], v[3];
    Direction(m_UDir, u);
    Direction(m_VDir, v);
    long nu = 0, nv = 0;
    GPointDouble origin;
    GCloud *low3D = nullptr, *low2D = nullptr, *high3D = nullptr, *high2D = nullptr;
    GMultiLine *lowContour = nullptr, *highContour = nullptr, *contour2D = nullptr;
    char error[256] = {0};
    // Starts as a failure code, so an exception in the call below ends in the default case of the
    // switch, with the message left in error.
    long result = 3;
    try {
        CmdThermometer progress;
        // The duplicate flag is passed inverted: accepting duplicated points hands over 0,
        // refusing them 1.
        result = GPolyhedron::GridProjection(m_Meshes, GVector3(u[0], u[1], u[2]), GVector3(v[0], v[1], v[2]),
                                             double(m_UStep), double(m_VStep), m_Duplicated ? 0 : 1, 0.0f, nullptr,
                                             nu, nv, origin, low3D, low2D, high3D, high2D, lowContour, highContour,
                                             contour2D, &progress, error);
    } catch (const E_Exception& e) {
        std::snprintf(error, sizeof error, "%s", VtnString(e.m_WideMessage).ToUtf8().c_str());
    } catch (...) {
        std::snprintf(error, sizeof error, "%s", "ERROR ! an exception has interrupted the treatment.");
    }
    // Owned here until a component takes them.
    std::unique_ptr<GCloud> clouds[4] = {std::unique_ptr<GCloud>(low3D), std::unique_ptr<GCloud>(low2D),
                                         std::unique_ptr<GCloud>(high3D), std::unique_ptr<GCloud>(high2D)};
    std::unique_ptr<GMultiLine> lines[3] = {std::unique_ptr<GMultiLine>(lowContour),
                                            std::unique_ptr<GMultiLine>(highContour),
                                            std::unique_ptr<GMultiLine>(contour2D)};
    // Each error return leaves before anything is inserted, and the smart pointers above free
    // whatever the call had already produced.
    switch (result) {
    case 0:
        break;
    case 1:
        return Text(IdsInconsistent);
    case 2:
        return Text(IdsNoContour);
    case 4:
        return Text(IdsNoPolyhedron);
    default:
        // Prefers the message in error, whether the call or a handler filled it, and uses the
        // general sentence when it is empty.
        return error[0] ? error : "ERROR ! an exception has interrupted the treatment.";
    }
    // Choice 0 gives the low side only, 1 the high side only and 2 both, since 2 passes both
    // tests.
    const bool lowSide = m_WSide != 1, highSide = m_WSide != 0;
    const std::string min = " WMin", max = " WMax";
    try {
        // One scope spans all the insertions below, so they belong to the same undo step. It
        // closes at the end of the try block, before the report is built.
        UndoScope step(m_Doc);
        // Only what the core made: a requested result it left out is no
        // component.
        auto cloud = [&](std::unique_ptr<GCloud>& c, bool wanted, const std::string& name) {
            if (!wanted || !c)
                return;
            // release empties the smart pointer as the component receives the entity, so it is not
            // freed a second time when Project returns.
            auto* comp = new DCloud(c.release());
            comp->SetName(VtnString::FromUtf8(name.c_str()).m_Wide);
            m_Doc.CompInsertUndo(comp, 0, 0, 0);
        };
        auto line = [&](std::unique_ptr<GMultiLine>& l, bool wanted, const std::string& name) {
            if (!wanted || !l)
                return;
            auto* comp = new DMultiLine(l.release());
            comp->SetName(VtnString::FromUtf8(name.c_str()).m_Wide);
            m_Doc.CompInsertUndo(comp, 0, 0, 0);
        };
        cloud(clouds[0], m_3DGrid && lowSide, Text(Ids3DGrid) + min);
        cloud(clouds[1], m_2DGrid && lowSide, Text(Ids2DGrid) + min);
        cloud(clouds[2], m_3DGrid && highSide, Text(Ids3DGrid) + max);
        cloud(clouds[3], m_2DGrid && highSide, Text(Ids2DGrid) + max);
        line(lines[0], m_3DContour && lowSide, Text(Ids3DContour) + min);
        line(lines[1], m_3DContour && highSide, Text(Ids3DContour) + max);
        // There is a single 2D contour for both sides, so the side choice does not affect it and
        // its name has no suffix.
        line(lines[2], m_2DContour != 0, Text(Ids2DContour));
    } catch (...) {
        CmdFailure::ShowCurrent();
    }
    done = true;
    char text[512];
    // The counts are cast because the format uses %d while nu and nv are long. Output beyond 511
    // characters is cut off.
    std::snprintf(text, sizeof text, Text(IdsResult).c_str(), origin.x, origin.y, origin.z, int(nu), int(nv));
    return text;
}

// Invalid input keeps the dialog open. Once the input is accepted the command ends after the
// report, even when the projection failed.
void DlgGridProjection::OnOK()
{
    if (!UpdateData(true))
        return;
    // Hidden before the computation, so the dialog is out of the way while the progress and the
    // report are shown.
    ShowWindow(false);
    bool done = false;
    const std::string report = Project(done);
    if (done)
        SaveSettings();
    // The report runs its own message loop, during which this dialog can be destroyed. The token
    // is taken beforehand and lives on the stack, so it can be tested afterwards without touching
    // a member.
    const CmdAliveToken alive = AliveToken();
    ShowReport(report);
    if (!alive)
        return;
    // The repaint needs m_Doc, so it comes before Stop, which ends the command and must remain the
    // last step.
    m_Doc.RePaint(3);
    Stop();
}

namespace {

// A null result from Start opens nothing. Otherwise the dialog is told to delete itself on closing
// before release gives up ownership; without that order nobody would own it.
void OnGridProjection(WndChild& child)
{
    if (auto dialog = DlgGridProjection::Start(*child.GetTree())) {
        dialog->DeleteOnClose();
        dialog.release();
    }
}

// Tests only the number of selected polyhedra. A selection whose entities are all null still
// enables the command, and Start then returns null.
void OnUpdateGridProjection(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0); }

// Constructed during static initialisation, which ties the command number to its handler and its
// enabling test without a call from elsewhere in this code.
const CommandRegistration s_GridProjection(32809, &OnGridProjection, &OnUpdateGridProjection);

}  // namespace

/*
 * Lists mesh volumes at once or opens a modeless dialog that measures the volumes between two
 * surfaces. Command picks the mode from the number of meshes and their free borders, and
 * ShowForMode turns it into visible controls. With one mesh, the second surface is a preview
 * plane: the height field and the slider both end in BuildPlane, which replaces m_Plane and points
 * m_Second at its entity, so the two members must change together. OnOK hands the values to the
 * static Apply, which reports back through text and planeTaken. OnStop removes the plane and the
 * clicked line if the dialog still holds them.
 */
#include "app/commands/mesh/DlgCubature.h"

#include <algorithm>
#include <cmath>

#include "app/commands/mesh/Dlg3DCordal.h"
#include "app/commands/mesh/MeshCommandSupport.h"
#include "app/commands/mesh/MeshDirection.h"
#include "core/measure/MeshCubature.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/VtnFormat.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/document/UndoScope.h"

namespace {

// Red sits in the lowest byte, then green, then blue: 0x00FFFF is red plus green, and the plane's
// 0xFFFF00 is green plus blue, a cyan.
constexpr unsigned long kRed = 0x0000FF;
constexpr unsigned long kGreen = 0x00FF00;
constexpr unsigned long kYellow = 0x00FFFF;
constexpr unsigned long kPlaneColour = 0xFFFF00;

// Counts the contour loops of the mesh. The callers read 0 as closed, and a null table gives 0
// too.
long BorderCount(const GPolyhedron& mesh)
{
    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(mesh.ContourPolyhedron());
    if (!loops)
        return 0;
    // The table does not free its elements, so the loops are deleted one by one; m_Count can still
    // be read afterwards.
    for (unsigned long i = 0; i < loops->m_Count; ++i)
        delete loops->GetAt(i);
    return static_cast<long>(loops->m_Count);
}

std::string Text(int id) { return MeshCommandSupport::Text(id); }

void Warn(int id) { VtnUi::MessageBox(Text(id), MB_OK | MB_ICONEXCLAMATION); }

}  // namespace

std::string DlgCubature::VolumeList(const std::vector<GPolyhedron*>& meshes)
{
    std::string text;
    double total = 0.0;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const double v = meshes[i]->GetVolume(nullptr);
        // Volumes are signed and summed as they come: 10 and -4 give two lines, the second with
        // the reversed normals note, and a total of 6.
        total += v;
        text += VtnFormat(Text(MeshCommandSupport::IdsVolumeOf).c_str(), static_cast<int>(i + 1), v).ToUtf8();
        if (v < 0.0)
            text += " " + Text(MeshCommandSupport::IdsNormalReversed);
        text += "\r\n";
    }
    // One mesh gets no total line, which is also the form Apply uses for the Volume choice.
    if (meshes.size() > 1)
        text += VtnFormat(Text(MeshCommandSupport::IdsTotalVolume).c_str(), total).ToUtf8();
    return text;
}

// Sorts the selection by size. Three or more meshes, or two closed ones, only get the list and no
// dialog, and three or more with an open one among them are refused. Two meshes with one border
// each open in ModeSurfaces. A single mesh opens the dialog even when it is closed.
std::unique_ptr<DlgCubature> DlgCubature::Command(DCompTree& doc)
{
    std::vector<GPolyhedron*> meshes;
    std::vector<long> borders;
    for (unsigned long i = 0; i < doc.m_SelPoly.m_Count; ++i)
        if (GPolyhedron* m = doc.m_SelPoly.GetAt(i)->m_Entity) {
            meshes.push_back(m);
            borders.push_back(BorderCount(*m));
        }
    // all_of is true for an empty list, so the empty selection has to be turned away before
    // allClosed is used.
    const bool allClosed = std::all_of(borders.begin(), borders.end(), [](long b) { return b == 0; });
    std::unique_ptr<DlgCubature> dialog;
    if (meshes.empty())
        return nullptr;
    if (meshes.size() >= 3 || (meshes.size() == 2 && allClosed)) {
        if (!allClosed) {
            Warn(MeshCommandSupport::IdsNotRelevant);
            return nullptr;
        }
        MeshCommandSupport::ShowResult(VolumeList(meshes));
        return nullptr;
    }
    if (meshes.size() == 2) {
        // A closed mesh paired with an open one also ends here, with 0 and 1 borders, and is
        // refused like a surface with several loops.
        if (borders[0] != 1 || borders[1] != 1) {
            Warn(MeshCommandSupport::IdsNotRelevant);
            return nullptr;
        }
        dialog = std::make_unique<DlgCubature>(doc, meshes[0], meshes[1], ModeSurfaces);
    } else {
        // No border or several borders give ModeCubature, where the user can still switch to
        // Volume; exactly one border leaves only the cubature.
        dialog = std::make_unique<DlgCubature>(doc, meshes[0], nullptr,
                                               borders[0] == 1 ? ModeOneBorder : ModeCubature);
    }
    dialog->Create();
    return dialog;
}

DlgCubature::DlgCubature(DCompTree& doc, GPolyhedron* first, GPolyhedron* second, int mode)
    : CmdModelessDialog(IDD, "Volume / Cubature", &doc), m_First(first), m_Second(second), m_Mode(mode)
{
    AddGroupBox(IDC_WHAT_GROUP, "What to do ?");
    AddRadio(IDC_CUBATURE, "Cubature", VtnStyleGroup, IDC_WHAT_GROUP);
    AddRadio(IDC_VOLUME, "Volume", 0, IDC_WHAT_GROUP);
    AddGroupBox(IDC_DIR_GROUP, "Cubature - Computing direction");
    // The order of these radios gives the value of m_Direction: X, Y, Z and screen are 0 to 3,
    // then 2 points is 4 and Automatic 5, as in DirPoints and DirAuto. A radio put in between
    // would shift them.
    AddRadio(IDC_DIR_X, "X Direction ( YZ plane )", VtnStyleGroup, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_Y, "Y Direction ( XZ plane )", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_Z, "Z Direction ( XY plane )", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_SCREEN, "Screen plane", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_POINTS, "2 points", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_AUTO, "Automatic", 0, IDC_DIR_GROUP);
    AddButton(IDC_CLICK_DIRECTION, "Click direction", 0, IDC_DIR_GROUP);
    AddLabel(IDC_HEIGHT_LABEL, "Z height to compute liquid volume", 0, IDC_DIR_GROUP);
    AddEdit(IDC_HEIGHT, 0, IDC_DIR_GROUP);
    AddSlider(IDC_SLIDER, 0, IDC_DIR_GROUP);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    // Apply goes by m_WhatToDo and not by m_Mode, so it is set even in the modes that hide these
    // two radios.
    m_Values.m_WhatToDo = mode == ModeVolume ? 1 : 0;
    for (int id : {IDC_DIR_X, IDC_DIR_Y, IDC_DIR_Z, IDC_DIR_SCREEN, IDC_DIR_AUTO, IDC_DIR_POINTS})
        OnClicked(id, [this]() { OnDirectionRadio(); });
    OnClicked(IDC_CLICK_DIRECTION, [this]() { ClickDirection(); });
    for (int id : {IDC_CUBATURE, IDC_VOLUME})
        OnClicked(id, [this]() { OnWhatToDo(); });
    OnChanged(IDC_HEIGHT, [this]() { OnHeightEdited(); });
    OnScroll(IDC_SLIDER, [this]() { OnSlider(); });
}

// A virtual call made from the base destructor would no longer reach this class's OnStop, so the
// ending is done here, while the members still exist.
DlgCubature::~DlgCubature() { EndInDestructor(); }

void DlgCubature::OnStop()
{
    DeletePlane();
    DeleteLine();
}

// Goes by m_Mode alone, so it must run again after each change of mode. Two surfaces show the
// directions but no height; one mesh against the plane shows the height but no directions;
// ModeVolume hides the whole lower group.
void DlgCubature::ShowForMode()
{
    const bool what = m_Mode == ModeCubature || m_Mode == ModeVolume;
    const bool lower = m_Mode != ModeVolume;
    const bool directions = m_Mode == ModeSurfaces;
    const bool height = m_Mode == ModeCubature || m_Mode == ModeOneBorder;
    for (int id : {IDC_WHAT_GROUP, IDC_CUBATURE, IDC_VOLUME})
        ShowItem(id, what);
    ShowItem(IDC_DIR_GROUP, lower);
    for (int id : {IDC_DIR_X, IDC_DIR_Y, IDC_DIR_Z, IDC_DIR_SCREEN, IDC_DIR_POINTS, IDC_DIR_AUTO, IDC_CLICK_DIRECTION})
        ShowItem(id, directions);
    for (int id : {IDC_HEIGHT_LABEL, IDC_HEIGHT, IDC_SLIDER})
        ShowItem(id, height);
}

bool DlgCubature::OnInitDialog()
{
    if (m_First) {
        // The box in the active coordinate system, widened in X and Y so
        // that the plane overhangs the mesh.
        GPolyhedron local(*m_First);
        // The transformation is applied to a copy, so the selected mesh keeps its coordinates.
        // From here on the box and m_Z are in the active system, and BuildPlane converts back.
        if (m_Document->m_ActiveCoorSys)
            local *= m_Document->m_ActiveCoorSys->m_WorldToLocal;
        GPointDouble lo, hi;
        if (local.GetBoundingBox(lo, hi, 1) == 0) {
            const double a = Util1::AbsoluteAccuracyGet();
            // X from 0 to 10 gives centre 5 and half width 6, so the plane runs from -1 to 11,
            // plus the accuracy, which keeps some width when the mesh has none. Z is not widened
            // because the slider spans exactly the mesh height.
            const double cx = (lo.x + hi.x) / 2.0, hx = (hi.x - lo.x) / 2.0 * 1.2 + a;
            const double cy = (lo.y + hi.y) / 2.0, hy = (hi.y - lo.y) / 2.0 * 1.2 + a;
            m_BoxMin = GPointDouble(cx - hx, cy - hy, lo.z);
            m_BoxMax = GPointDouble(cx + hx, cy + hy, hi.z);
            // Half height matches the slider's start, 500 out of 1000.
            m_Values.m_Z = (lo.z + hi.z) / 2.0;
        }
    }
    // Replaces the Automatic default: against the horizontal plane the measure runs along Z, and
    // the direction radios are hidden. It comes before the base call so that the controls start
    // with it.
    if (!m_Second)
        m_Values.m_Direction = MeshDirection::Z;
    VtnDialog::OnInitDialog();
    SetRange(IDC_SLIDER, 0, 1000);
    SetPos(IDC_SLIDER, m_SliderPos);
    ShowForMode();
    // No radio has been clicked yet, so the handler is called directly; it hides the Click
    // direction button, which ShowForMode has just shown for two surfaces, unless 2 points is
    // chosen.
    OnDirectionRadio();
    if (!m_Second && m_Mode != ModeVolume)
        BuildPlane();
    return true;
}

void DlgCubature::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_CUBATURE, m_Values.m_WhatToDo);
    dx.Radio(IDC_DIR_X, m_Values.m_Direction);
    dx.Text(IDC_HEIGHT, m_Values.m_Z);
    // The slider position is carried by hand in both directions; OnSlider relies on the saving
    // pass to refresh m_SliderPos.
    if (!dx.IsSaving())
        SetPos(IDC_SLIDER, m_SliderPos);
    else
        m_SliderPos = GetPos(IDC_SLIDER);
}

void DlgCubature::OnDirectionRadio()
{
    const bool points = GetCheckedRadioButton(IDC_DIR_X) == IDC_DIR_POINTS;
    ShowItem(IDC_CLICK_DIRECTION, points && m_Mode == ModeSurfaces);
    // The line is hidden first and shown again only while 2 points is chosen. Changing to another
    // direction deletes neither the line nor m_Clicked, so coming back finds both.
    if (m_Line)
        m_Line->SetInvisible(false, nullptr);
    if (points && m_Line)
        m_Line->SetVisible(false, nullptr);
    m_Document->Invalidate(0);
}

void DlgCubature::OnWhatToDo()
{
    if (!UpdateData(true))
        return;
    m_Mode = m_Values.m_WhatToDo == 0 ? ModeCubature : ModeVolume;
    ShowForMode();
    // Going to Volume deletes the plane and with it m_Second, so coming back to Cubature has to
    // build it again at the current m_Z.
    if (m_Mode == ModeCubature && !m_Plane)
        BuildPlane();
    else if (m_Mode == ModeVolume)
        DeletePlane();
}

void DlgCubature::OnHeightEdited()
{
    const std::string text = GetItemText(IDC_HEIGHT);
    char* end = nullptr;
    // strtod stops at the first character that does not fit, so "12x" gives 12. With no leading
    // number, or an infinite one, m_Z keeps its last value and the plane is rebuilt there.
    const double z = std::strtod(text.c_str(), &end);
    if (end != text.c_str() && std::isfinite(z))
        m_Values.m_Z = z;
    BuildPlane();
}

void DlgCubature::OnSlider()
{
    if (!UpdateData(true))
        return;
    // With a mesh from 10 to 30, position 250 gives 10 + 20 / 1000 * 250 = 15.
    const double z = m_BoxMin.z + (m_BoxMax.z - m_BoxMin.z) / 1000.0 * m_SliderPos;
    // UpdateData has just read m_Z from the height field, so a move that changes nothing beyond
    // the accuracy ends here without a rebuild.
    if (std::fabs(z - m_Values.m_Z) < Util1::AbsoluteAccuracyGet())
        return;
    m_Values.m_Z = z;
    UpdateData(false);
    BuildPlane();
}

// Meshes a rectangle at height m_Z as the second surface. The corners are laid out in the active
// coordinate system and taken to world coordinates, and the system's Z axis is the meshing
// direction.
bool DlgCubature::BuildPlane()
{
    try {
        const DCoorSys* cs = m_Document->m_ActiveCoorSys;
        auto corner = [&](double x, double y) {
            const GPointDouble p(x, y, m_Values.m_Z);
            return cs ? cs->m_LocalToWorld * p : p;
        };
        GMultiLine rectangle;
        rectangle.InsertLast(corner(m_BoxMin.x, m_BoxMin.y), -1.0f);
        rectangle.InsertLast(corner(m_BoxMin.x, m_BoxMax.y), -1.0f);
        rectangle.InsertLast(corner(m_BoxMax.x, m_BoxMax.y), -1.0f);
        rectangle.InsertLast(corner(m_BoxMax.x, m_BoxMin.y), -1.0f);
        rectangle.Close();
        GVector3 up = cs ? cs->Axis(2) : GVector3(0, 0, 1);
        TableSimpleOf<GMultiLine> lines;
        lines.RecordNewElm_I(&rectangle);
        std::unique_ptr<TableSimpleOf<GPolyhedron>> meshes(
            GPolyhedron::MeshContour(nullptr, &up, nullptr, &lines, 0.0f, 2, 0, nullptr, nullptr, 1, 0.0f));
        if (!meshes || meshes->m_Count == 0) {
            Stop();
            return false;
        }
        // Only the first mesh is used; the others belong to nobody once the table is gone.
        for (unsigned long i = 1; i < meshes->m_Count; ++i)
            delete meshes->GetAt(i);
        // The old plane goes only after the new mesh exists, so an exception during meshing leaves
        // the former plane and m_Second in place. DeletePlane clears m_Second, which is set again
        // below.
        DeletePlane();
        m_Plane = new DPolyhedron(meshes->GetAt(0));
        m_Plane->SetColors(kPlaneColour);
        m_Plane->m_Transparency = 120;
        // The plane is a preview in the temporary group, inserted without an undo entry; Apply
        // moves it into the document proper if it is kept.
        m_Document->CompInsert(m_Plane, 0, m_Document->m_GroupTemp, 0);
        m_Second = m_Plane->m_Entity;
        m_Document->Invalidate(0);
        return true;
    } catch (...) {
        VtnUi::MessageBox(Text(MeshCommandSupport::IdsError), MB_OK | MB_ICONERROR);
        return false;
    }
}

// The dialog is disabled while the points are picked. The former direction and line are dropped
// first, so a pick given up halfway leaves neither, and OK with 2 points then asks for a
// direction.
void DlgCubature::ClickDirection()
{
    EnableWindow(false);
    DeleteLine();
    m_Clicked.reset();
    GPointDouble p[2];
    int got = 0;
    for (; got < 2; ++got) {
        OpenGLScene* view = nullptr;
        TableSimpleOf<GPointDouble> previous;
        if (got == 1)
            previous.RecordNewElm_I(&p[0]);
        if (m_Document->GetPointFromClick(view, p[got], got ? &previous : nullptr, 1, 0, nullptr, 0, nullptr) != 0)
            break;
    }
    if (got == 2) {
        const GVector3 d = p[1] - p[0];
        // Two identical points give no direction, so m_Clicked stays null although a line object
        // is still made.
        if (d.Norm() > 0.0)
            m_Clicked = std::make_unique<GVector3>(d);
        auto* line = new GMultiLine();
        line->InsertLast(p[0], -1.0f);
        if (GPointDouble::Distance(p[0], p[1]) > Util1::AbsoluteAccuracyGet())
            line->InsertLast(p[1], -1.0f);
        m_Line = new DMultiLine(line);
        const unsigned long back = m_Document->m_BackColor1;
        const unsigned long other = DAspect::ColorReverse(kYellow);
        // Takes yellow or its reverse, whichever lies farther from the background colour; yellow
        // wins a tie.
        m_Line->SetColors(DAspect::ColorDistance(kYellow, back) >= DAspect::ColorDistance(other, back) ? kYellow
                                                                                                         : other);
        m_Document->CompInsert(m_Line, 0, m_Document->m_GroupTemp, 0);
        m_Document->Invalidate(0);
    }
    EnableWindow(true);
}

// Returns false only for a missing clicked direction, which keeps the dialog open. Failures of the
// measure return true with their message in text, and leave the document as it was, since nothing
// is inserted before the result is known.
bool DlgCubature::Apply(DCompTree& doc, GPolyhedron* first, GPolyhedron* second, DPolyhedron* plane,
                        const Values& values, const GVector3* clicked, Thermometer* progress, std::string& text,
                        bool& planeTaken)
{
    planeTaken = false;
    text.clear();
    if (values.m_WhatToDo == 1) {
        if (first)
            text = VolumeList({first});
        return true;
    }
    if (!first || !second)
        return true;
    GVector3 direction;
    bool directed = true;
    if (values.m_Direction == DirPoints) {
        if (!clicked) {
            Warn(MeshCommandSupport::IdsEnterDirection);
            return false;
        }
        direction = *clicked;
    } else if (values.m_Direction == DirAuto) {
        directed = false;
    } else {
        // When no direction can be had from the choice, directed is false and Cubature gets a null
        // direction, just as for Automatic.
        directed = MeshDirection::FromChoice(doc, values.m_Direction, direction);
    }
    std::unique_ptr<CmdThermometer> own;
    if (!progress) {
        own = std::make_unique<CmdThermometer>();
        progress = own.get();
    }
    double a = 0.0, b = 0.0;
    GPointDouble pa, pb;
    float size = 0.0f;
    long code;
    try {
        code = MeshCubature::Cubature(*first, *second, a, b, pa, pb, size, progress, nullptr,
                                      directed ? &direction : nullptr);
    } catch (const E_Exception& e) {
        text = e.m_Message;
        return true;
    }
    switch (code) {
    case MeshCubature::Done:
        break;
    case 1:
    case MeshCubature::Closed:
    case 3:
    case 4:
        // The messages for codes 1 to 4 must have consecutive ids: code 3 takes the one two after
        // IdsFusionNotClosed.
        text = Text(MeshCommandSupport::IdsFusionNotClosed + static_cast<int>(code) - 1);
        return true;
    case MeshCubature::Approximated:
    case MeshCubature::NotAllVisible:
        text = Text(code == MeshCubature::Approximated ? MeshCommandSupport::IdsApproxOutside
                                                        : MeshCommandSupport::IdsApproxHidden) +
               "\r\n";
        break;
    default:
        text = Text(MeshCommandSupport::IdsError);
        return true;
    }
    if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0))
        text += "\r\n";
    // The larger volume comes first: a = 3 and b = 5 are reported as 5, 3 and a difference of 2.
    text += VtnFormat(Text(MeshCommandSupport::IdsCubatureResult).c_str(), std::max(a, b), std::min(a, b),
                      std::fabs(a - b))
                .ToUtf8();
    UndoScope step(doc);
    auto marker = [&](const GPointDouble& at, double volume, bool bigger) {
        auto* p = new DPoint(at);
        p->SetName(VtnFormat(Text(MeshCommandSupport::IdsSideVolume).c_str(), volume).m_Wide);
        p->SetColors(bigger ? kRed : kGreen);
        p->m_PointSize = bigger ? 1.4f * size : size / 1.4f;
        p->m_PointStyle = 2;
        doc.CompInsertUndo(p, 0, 0, 0);
    };
    // The two tests are opposites, so equal volumes still give one red and one green marker, with
    // a as the red one.
    marker(pa, a, b <= a);
    marker(pb, b, b > a);
    if (plane) {
        // The liquid volume lies on the lower side of the height along the
        // computing direction (Z without one).
        const GVector3 along = directed ? direction : MeshDirection::Axis(doc, MeshDirection::Z);
        // A positive product means that pb lies farther along the direction, so a is the volume
        // below. With pa at height 1 and pb at 5 along Z, the product is 4 and a is taken.
        const double v = along * (pb - pa) > 0.0 ? a : b;
        if (v != 0.0) {
            // The plane leaves the temporary group before it is inserted again with undo, in the
            // same step as the markers.
            doc.CompRemove(plane, 0);
            plane->SetName(VtnFormat(Text(MeshCommandSupport::IdsVolumeBelow).c_str(), values.m_Z, v).m_Wide);
            doc.CompInsertUndo(plane, 0, 0, 0);
            planeTaken = true;
        }
    }
    step.Close();
    doc.Invalidate(0);
    return true;
}

void DlgCubature::OnOK()
{
    if (!UpdateData(true))
        return;
    // Without a plane, for example after a failed build, there is nothing to compare, so the
    // command just ends.
    if (m_Values.m_WhatToDo == 0 && (!m_First || !m_Second)) {
        Stop();
        return;
    }
    std::string text;
    bool planeTaken = false;
    if (!Apply(*m_Document, m_First, m_Second, m_Plane, m_Values, m_Clicked.get(), nullptr, text, planeTaken))
        return;
    // The document holds the plane now; forgetting it before Stop keeps DeletePlane from deleting
    // it.
    if (planeTaken)
        m_Plane = nullptr;
    if (!text.empty())
        MeshCommandSupport::ShowResult(text);
    Stop();
}


void DlgCubature::DeletePlane()
{
    if (!m_Plane)
        return;
    // m_Second may point into the plane about to be deleted. A second mesh from the selection is a
    // different entity and is left alone.
    if (m_Second == m_Plane->m_Entity)
        m_Second = nullptr;
    m_Document->CompRemove(m_Plane, 0);
    delete m_Plane;
    m_Plane = nullptr;
}

void DlgCubature::DeleteLine()
{
    if (!m_Line)
        return;
    m_Document->CompRemove(m_Line, 0);
    delete m_Line;
    m_Line = nullptr;
}

/*
 * Runs the modeless mirror command: it builds a matrix from a point, a two-point axis or a
 * three-point plane and has the frame apply it to the selection. Start creates the dialog, whose
 * constructor loads the stored settings and binds the controls, and OpenModeless then creates the
 * drawn markers. A new type, a preset or a pick ends in UpdateMirrorDisplay, which drops the
 * running preview and redraws the markers from the shared geometry members. OnPreview reads the
 * controls again and hands the matrix to the frame.
 */
#include "app/commands/alignment/DlgMirror.h"

#include <cmath>
#include <cstdio>

#include "app/shell/ModelessCommandRegistration.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"

namespace {

const char16_t* const kSection = u"DlgMirror";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// A second or third point closer than this to the one before is refused.
constexpr double kMinDistance = 0.00001;

double Distance(const GPointDouble& a, const GPointDouble& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

// Reads the three coordinates under keys made from the name and an axis suffix, so "m_MirPt" is
// stored as m_MirPt.xx, m_MirPt.yy and m_MirPt.zz. Each coordinate falls back on its own: if only
// yy is infinite or not a number, y takes the default while x and z keep the stored values.
GPointDouble LoadPoint(CIniFile& ini, const char* key, const GPointDouble& def)
{
    const char* axes[3] = {"xx", "yy", "zz"};
    double v[3] = {def.x, def.y, def.z};
    for (int a = 0; a < 3; ++a) {
        char name[48];
        std::snprintf(name, sizeof name, "%s.%s", key, axes[a]);
        const double x = ini.Load(VtnString::FromUtf8(name), v[a], kFlags);
        if (std::isfinite(x))
            v[a] = x;
    }
    return GPointDouble(v[0], v[1], v[2]);
}

void SavePoint(CIniFile& ini, const char* key, const GPointDouble& p)
{
    const char* axes[3] = {"xx", "yy", "zz"};
    const double v[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
        char name[48];
        std::snprintf(name, sizeof name, "%s.%s", key, axes[a]);
        ini.Save(VtnString::FromUtf8(name), v[a], kFlags);
    }
}

// Refills a marker from the points. A count of 0 leaves an empty line, which is how the marker of
// an inactive type disappears without leaving the temporary group. Closing repeats the first
// point, so the plane's three points become four vertices, P0, P1, P2, P0. The bounding box and
// the display list depend on the vertices and have to be renewed after them.
void ShowLine(DMultiLine* display, const GPointDouble* points, int count, bool closed)
{
    GMultiLine* line = display->m_Entity;
    line->Clear();
    for (int i = 0; i < count; ++i)
        line->InsertLast(points[i], -1.0f);
    if (closed && count > 0)
        line->InsertLast(points[0], -1.0f);
    display->UpdateBoundingBox();
    display->DeleteDisplayList();
}

}  // namespace

std::unique_ptr<DlgMirror> DlgMirror::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgMirror>(doc);
    dialog->OpenModeless();
    return dialog;
}

DlgMirror::DlgMirror(DCompTree& doc)
    : CmdModelessDialog(IDD, "Mirror", &doc), m_Frame(doc, *this, kSection, 0), m_Doc(doc)
{
    LoadSettings();
    AddRadio(IDC_POINT, "Point mirror", VtnStyleGroup);
    AddRadio(IDC_AXIS, "Axis mirror", VtnStyleSameRow);
    AddRadio(IDC_PLANE, "Planar mirror", VtnStyleSameRow);
    AddButton(IDC_DEFINE, "Define point");
    AddButton(IDC_PRESET_1, "YoZ plane");
    AddButton(IDC_PRESET_2, "XoZ plane", VtnStyleSameRow);
    AddButton(IDC_PRESET_3, "XoY plane", VtnStyleSameRow);
    AddCheckBox(IDC_WITH_COPY, "Mirror with copy");
    m_Frame.AddOkButtons();

    for (int id : {int(IDC_POINT), int(IDC_AXIS), int(IDC_PLANE)})
        OnClicked(id, [this] { OnMirrorType(); });
    OnClicked(IDC_DEFINE, [this] { OnDefineMirror(); });
    OnClicked(IDC_PRESET_1, [this] { OnMirrorPreset(0); });
    OnClicked(IDC_PRESET_2, [this] { OnMirrorPreset(1); });
    OnClicked(IDC_PRESET_3, [this] { OnMirrorPreset(2); });
    OnClicked(IDC_WITH_COPY, [this] { OnWithCopy(); });
    m_Frame.BindPreview([this] { return OnPreview(); });
}

DlgMirror::~DlgMirror()
{
    EndInDestructor();
    // The dialog owns the three markers. They are null if OpenModeless never ran, and each has to
    // leave the document before its deletion, or the temporary group would keep a dangling
    // pointer.
    for (DComp* display : {static_cast<DComp*>(m_PointDisplay), static_cast<DComp*>(m_AxisDisplay),
                           static_cast<DComp*>(m_PlaneDisplay)}) {
        if (!display)
            continue;
        m_Doc.CompRemove(display, 0);
        delete display;
    }
}

// Turns 300 pixels into model units at the current zoom, so that presets come out at a visible
// size: at 2 pixels per unit the result is 150. With no scene, or a scale that is zero, negative
// or not finite, 1 pixel per unit is assumed and the result is 300.
double DlgMirror::PresetSize() const
{
    const double ppu = m_Doc.m_CurScene ? m_Doc.m_CurScene->m_PixelsPerUnit : 0.0;
    return 300.0 / (ppu > 0.0 && std::isfinite(ppu) ? ppu : 1.0);
}

void DlgMirror::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    const double s = PresetSize();
    const long type = ini.Load(VtnString(u"m_MirrorType"), 0L, kFlags);
    // A stored type outside 0 to 2 becomes the point mirror, so the code that branches on the type
    // meets a known value.
    m_MirrorType = type >= 0 && type <= 2 ? static_cast<int>(type) : 0;
    m_WithCopy = ini.Load(VtnString(u"m_WithCopy"), 0L, kFlags) != 0;
    m_Frame.m_NbCopy = m_WithCopy ? 2 : 1;
    m_MirPt = LoadPoint(ini, "m_MirPt", GPointDouble(0, 0, 0));
    m_Axis[0] = LoadPoint(ini, "m_MirLineP0", GPointDouble(s, 0, 0));
    m_Axis[1] = LoadPoint(ini, "m_MirLineP1", GPointDouble(0, 0, 0));
    m_Plane[0] = LoadPoint(ini, "m_Mir3PntsP0", GPointDouble(s, 0, 0));
    m_Plane[1] = LoadPoint(ini, "m_Mir3PntsP1", GPointDouble(0, 0, 0));
    m_Plane[2] = LoadPoint(ini, "m_Mir3PntsP2", GPointDouble(0, s, 0));
}

void DlgMirror::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_MirrorType"), m_MirrorType, kFlags);
    // Just the geometry of the chosen type is written; what was stored for the other two stays as
    // it was.
    switch (m_MirrorType) {
    case TypePoint: SavePoint(ini, "m_MirPt", m_MirPt); break;
    case TypeAxis:
        SavePoint(ini, "m_MirLineP0", m_Axis[0]);
        SavePoint(ini, "m_MirLineP1", m_Axis[1]);
        break;
    default:
        SavePoint(ini, "m_Mir3PntsP0", m_Plane[0]);
        SavePoint(ini, "m_Mir3PntsP1", m_Plane[1]);
        SavePoint(ini, "m_Mir3PntsP2", m_Plane[2]);
        break;
    }
}

void DlgMirror::OpenModeless()
{
    Create();
    ShowWindow(true);
    const unsigned long colour =
        TransformFrame::VisibleColour(DAspect::ConvertRGB2ColorRef(1, 1, 0), m_Doc.m_BackColor1);
    m_PointDisplay = new DPoint(m_MirPt);
    m_PointDisplay->m_PointSize = 7.0f;
    m_AxisDisplay = new DMultiLine(new GMultiLine());
    m_PlaneDisplay = new DMultiLine(new GMultiLine());
    for (DComp* display : {static_cast<DComp*>(m_PointDisplay), static_cast<DComp*>(m_AxisDisplay),
                           static_cast<DComp*>(m_PlaneDisplay)}) {
        display->SetColors(colour);
        m_Doc.m_GroupTemp->Insert(display, 0);
    }
    // This has to follow the creation of the markers, because UpdateMirrorDisplay returns before
    // drawing while they are null.
    OnMirrorType();
    m_Frame.TakeSelection();
}

void DlgMirror::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_POINT, m_MirrorType);
    dx.Check(IDC_WITH_COPY, m_WithCopy);
}

void DlgMirror::OnMirrorType()
{
    UpdateData(true);
    if (m_MirrorType == TypePoint) {
        for (int id : {int(IDC_PRESET_1), int(IDC_PRESET_2), int(IDC_PRESET_3)})
            ShowItem(id, false);
        SetItemText(IDC_DEFINE, "Define point");
    } else {
        const bool axis = m_MirrorType == TypeAxis;
        const char* captions[2][3] = {{"OX axis", "OY axis", "OZ axis"}, {"YoZ plane", "XoZ plane", "XoY plane"}};
        const int ids[3] = {IDC_PRESET_1, IDC_PRESET_2, IDC_PRESET_3};
        for (int i = 0; i < 3; ++i) {
            ShowItem(ids[i], true);
            SetItemText(ids[i], captions[axis ? 0 : 1][i]);
        }
        SetItemText(IDC_DEFINE, axis ? "Define axis" : "Define plane");
    }
    UpdateMirrorDisplay();
}

void DlgMirror::UpdateMirrorDisplay()
{
    m_Frame.CancelPreview();
    UpdateData(true);
    if (!m_PointDisplay)
        return;
    const bool point = m_MirrorType == TypePoint, axis = m_MirrorType == TypeAxis;
    m_PointDisplay->m_Entity->x = m_MirPt.x;
    m_PointDisplay->m_Entity->y = m_MirPt.y;
    m_PointDisplay->m_Entity->z = m_MirPt.z;
    m_PointDisplay->DeleteDisplayList();
    // The point marker is shown or hidden as a whole, unlike the lines, which are emptied. The
    // qualified calls run DComp's own versions even if DPoint overrides them.
    if (point)
        m_PointDisplay->DComp::SetVisible(false, nullptr);
    else
        m_PointDisplay->DComp::SetInvisible(false, nullptr);
    ShowLine(m_AxisDisplay, m_Axis, axis ? 2 : 0, false);
    ShowLine(m_PlaneDisplay, m_Plane, !point && !axis ? 3 : 0, true);
    m_Doc.Invalidate(0);
}

void DlgMirror::OnMirrorPreset(int preset)
{
    const double s = PresetSize();
    // The axis runs through the origin from -s to s: preset 1 gives (0,-s,0) to (0,s,0). A plane
    // gets the origin and one point on each of its two axes. For the point type neither branch
    // applies, and the preset buttons are hidden then.
    if (m_MirrorType == TypeAxis) {
        GPointDouble a(0, 0, 0), b(0, 0, 0);
        (preset == 0 ? a.x : preset == 1 ? a.y : a.z) = -s;
        (preset == 0 ? b.x : preset == 1 ? b.y : b.z) = s;
        m_Axis[0] = a;
        m_Axis[1] = b;
    } else if (m_MirrorType == TypePlane) {
        const GPointDouble planes[3][3] = {{{0, s, 0}, {0, 0, 0}, {0, 0, s}},
                                           {{s, 0, 0}, {0, 0, 0}, {0, 0, s}},
                                           {{s, 0, 0}, {0, 0, 0}, {0, s, 0}}};
        for (int i = 0; i < 3; ++i)
            m_Plane[i] = planes[preset][i];
    }
    UpdateMirrorDisplay();
}

void DlgMirror::OnDefineMirror()
{
    EnableWindow(false);
    m_Frame.CancelPreview();
    m_Doc.RePaint(3);
    UpdateData(true);
    const int needed = m_MirrorType == TypePoint ? 1 : m_MirrorType == TypeAxis ? 2 : 3;
    GPointDouble points[3];
    bool alive = true;
    // Each candidate is compared with the point picked just before it, since two coincident points
    // fix no direction.
    const int taken = m_Frame.PickPoints(points, needed, alive, [&](int index, const GPointDouble& p) {
        return index == 0 || Distance(points[index - 1], p) >= kMinDistance;
    });
    // When alive comes back false, no member is touched any more, not even to enable the window
    // again.
    if (!alive)
        return;
    // An incomplete pick, such as two of the three points for a plane, leaves the old geometry
    // untouched.
    if (taken == needed) {
        if (m_MirrorType == TypePoint)
            m_MirPt = points[0];
        for (int i = 0; i < needed && m_MirrorType != TypePoint; ++i)
            (m_MirrorType == TypeAxis ? m_Axis[i] : m_Plane[i]) = points[i];
    }
    UpdateMirrorDisplay();
    EnableWindow(true);
}

void DlgMirror::OnWithCopy()
{
    UpdateData(true);
    m_Frame.m_NbCopy = m_WithCopy ? 2 : 1;
    m_Frame.CancelPreview();
}

Matrix3x4 DlgMirror::Mirror() const
{
    Matrix3x4 m;
    switch (m_MirrorType) {
    case TypePoint: m.InitMirrorPnt(m_MirPt); break;
    case TypeAxis: m.InitMirrorAxis(m_Axis[0], m_Axis[1]); break;
    default: m.InitMirrorPlane(m_Plane[0], m_Plane[1], m_Plane[2]); break;
    }
    return m;
}

bool DlgMirror::OnPreview()
{
    // Input that cannot be read is not a failed preview: true keeps the command open so that the
    // user can correct it.
    if (!UpdateData(true))
        return true;
    const Matrix3x4 m = Mirror();
    return CmdFailure::Guard([&] { m_Frame.Preview([m](DComp& copy) { copy *= m; }); });
}

void DlgMirror::OnOK() { m_Frame.Ok([this] { SaveSettings(); }, false); }

void DlgMirror::OnStop()
{
    m_Frame.EndPreview();
}

namespace {

enum : int { ID_MIRROR = 32893 };

const ModelessCommandRegistration s_Mirror(ID_MIRROR, &DlgMirror::Start, ModelessCommandRegistration::WithSelection);

}  // namespace

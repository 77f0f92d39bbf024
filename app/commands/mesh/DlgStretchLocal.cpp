/*
 * Stretches a zone of one selected mesh and previews the result in the scene. A circle or polygon
 * entered in the view, or reloaded from the settings, goes to BuildZone, which cuts the mesh into
 * a stretched part, an unchanged part and a border line, and keeps a StretchLocal object for later
 * deformations. Dragging the ball or typing a height then changes the displacement, and
 * ApplyStretch asks that object for a new mesh and swaps it into the preview. m_Applied holds the
 * displacement last sent there, so unchanged requests are dropped. OK turns the preview into
 * document meshes within one undo scope, while OnStop clears the temporary components and shows a
 * source that was not consumed.
 */
#include "app/commands/mesh/DlgStretchLocal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/commands/mesh/MeshCommandSupport.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshlines/StretchLocal.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnPickService.h"

namespace {

const char* const kSection = "DlgStretchLocal";
const unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

enum : int {
    IdsStretched = 477,
    IdsClickButton = 579,
    IdsClickContour = 580,
    IdsClickCentre = 581,
    IdsClickRadius = 582,
    IdsTooFewPoints = 583,
    IdsNullRadius = 584,
    IdsNoZone = 585,
    IdsUnchanged = 586,
    IdsStretchedPart = 587,
    IdsNoLimit = 588
};

const CmdTextEntry kTexts[] = {
    {IdsStretched, "Stretched"},
    {IdsClickButton, "Click button to enter contour"},
    {IdsClickContour, "Click contour; RETURN to validate; ESC to abort"},
    {IdsClickCentre, "Click the center or press ESC to exit"},
    {IdsClickRadius, "Click the radius or press ESC to exit"},
    {IdsTooFewPoints, "Error: contour must have at least 3 points!"},
    {IdsNullRadius, "Error: radius is invalid (null)"},
    {IdsNoZone, "Error: impossible to project contour or to separate the zone to stretch."},
    {IdsUnchanged, "Unchanged part"},
    {IdsStretchedPart, "Stretched part"},
    {IdsNoLimit, "Warning: impossible to cut on stretching contour.\nForcing option in \"DO NO LIMIT\" mode."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// The order is a contract: indices 0 to 2 are the axes given to Component, index 3 is the total,
// and bit 1 << index selects the field in UpdateBall. Reordering the list breaks the masks in
// TypeDisplacement.
const int kEdits[4] = {DlgStretchLocal::IDC_X, DlgStretchLocal::IDC_Y, DlgStretchLocal::IDC_Z,
                       DlgStretchLocal::IDC_TOTAL};

// TypeDisplacement compares a field's text with this same format to tell a user's entry from a
// value the dialog wrote, so both must keep three decimals.
std::string Format3(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Returns false and leaves value alone when no number can be read, as for an empty field or a lone
// minus sign.
bool Number(const std::string& text, double& value)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over here; "
    // +2.5" is read as 2.5.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    // The finite test is needed as well, because from_chars reads "inf" and "nan" without an
    // error.
    return r.ec == std::errc() && std::isfinite(value);
}

double Component(const GVector3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Compares exactly, without a tolerance. A zero vector serves as the mark for "no surface normal"
// and "no displacement", so a very small real displacement must not count as null.
bool Null(const GVector3& v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}


// Builds a two-point line that is not yet in the document; the caller adds stipple or arrow
// settings and inserts it.
DMultiLine* Segment(const GPointDouble& a, const GPointDouble& b, float red, float green, float blue, float width)
{
    auto* line = new GMultiLine();
    line->InsertLast(a, 0.0f);
    line->InsertLast(b, 0.0f);
    auto* comp = new DMultiLine(line);
    comp->SetColors(red, green, blue);
    comp->m_LineWidth = width;
    return comp;
}

}  // namespace

// Returns null when the selection is not exactly one mesh with an entity. The unique_ptr owns the
// dialog until DeleteOnClose has been called, so leaving earlier frees it; after release the
// dialog owns itself.
DlgStretchLocal* DlgStretchLocal::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgStretchLocal>(doc);
    if (!dialog->TakeSelection())
        return nullptr;
    dialog->Create();
    dialog->ShowWindow(true);
    dialog->DeleteOnClose();
    return dialog.release();
}

DlgStretchLocal::DlgStretchLocal(DCompTree& doc) : CmdModelessDialog(IDD, "Stretch Mesh locally", &doc), m_Doc(doc)
{
    LoadSettings();
    DeclareControls();
    OnClicked(IDC_CIRCLE, [this] {
        if (UpdateData(true))
            UpdateInfo();
    });
    OnClicked(IDC_POLYGON, [this] {
        if (UpdateData(true))
            UpdateInfo();
    });
    OnClicked(IDC_PREVIOUS, [this] { LoadPreviousContour(); });
    OnClicked(IDC_ENTER, [this] { EnterContour(); });
    for (int id : {IDC_SHARP, IDC_CURVATURE})
        OnClicked(id, [this] {
            // The old value is taken before UpdateData overwrites it. Without a zone or a
            // displacement there is nothing to recompute, and the new choice stays in the control
            // until ApplyStretch reads the dialog at the next displacement.
            const int before = m_Continuity;
            if (!m_Stretched || Null(m_Applied) || !UpdateData(true))
                return;
            if (m_Continuity != before)
                ApplyStretch(m_Applied);
        });
    for (int id : {IDC_THROUGH, IDC_VISIBLE, IDC_LIMIT, IDC_SEPARATE})
        OnClicked(id, [this] { ChangeLimitMode(); });
    for (int id : {IDC_ALL_DIRECTIONS, IDC_ALONG_VIEW, IDC_ALONG_CONTOUR, IDC_ALONG_SURFACE})
        OnClicked(id, [this] { ChangeDirection(); });
    OnClicked(IDC_REFINE, [this] { ChangeRefinement(); });
    OnClicked(IDC_RESET, [this] { ResetStretching(); });
    for (int id : kEdits)
        OnChanged(id, [this, id] { TypeDisplacement(id); });
}

DlgStretchLocal::~DlgStretchLocal()
{
    // Has to run from this destructor: once it has finished, a virtual call no longer reaches this
    // class's OnStop.
    EndInDestructor();
}

// The order of the radios within a group is the number stored in the members: contour 0 to 2,
// continuity 0 to 1, limit mode 0 to 3, direction 0 to 3. Other methods test these numbers
// directly, such as m_Separate > 1 for the two limiting modes, so a radio can't be moved or
// inserted without changing those tests.
void DlgStretchLocal::DeclareControls()
{
    AddGroupBox(IDC_GROUP_CONTOUR, "Which contour ?");
    AddRadio(IDC_CIRCLE, "Circle contour", VtnStyleGroup, IDC_GROUP_CONTOUR);
    AddRadio(IDC_POLYGON, "Polygonal contour", 0, IDC_GROUP_CONTOUR);
    AddRadio(IDC_PREVIOUS, "Same as previous contour", 0, IDC_GROUP_CONTOUR);
    AddButton(IDC_ENTER, "Enter contour", 0, IDC_GROUP_CONTOUR);
    AddLabel(IDC_INFO, "Click button to enter contour", VtnStyleSameRow | VtnStyleRightAlign, IDC_GROUP_CONTOUR);
    AddGroupBox(IDC_GROUP_CONTINUITY, "Surface continuity");
    AddRadio(IDC_SHARP, "Sharp on border", VtnStyleGroup, IDC_GROUP_CONTINUITY);
    AddRadio(IDC_CURVATURE, "Curvature continuity on border", 0, IDC_GROUP_CONTINUITY);
    AddGroupBox(IDC_GROUP_LIMIT, "Limit and separate");
    AddRadio(IDC_THROUGH, "Stretch THROUGH and do not limit on stretching contour", VtnStyleGroup, IDC_GROUP_LIMIT);
    AddRadio(IDC_VISIBLE, "Stretch VISIBLE side and do not limit on stretching contour", 0, IDC_GROUP_LIMIT);
    AddRadio(IDC_LIMIT, "Stretch visible side and LIMIT exactly the stretching  contour", 0, IDC_GROUP_LIMIT);
    AddRadio(IDC_SEPARATE, "Stretch visible side, limit the stretching contour and SEPARATE in two pieces", 0,
             IDC_GROUP_LIMIT);
    AddGroupBox(IDC_GROUP_DIRECTION, "Stretching direction");
    AddRadio(IDC_ALL_DIRECTIONS, "All directions", VtnStyleGroup, IDC_GROUP_DIRECTION);
    AddRadio(IDC_ALONG_VIEW, "Lock along initial or previous view direction", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_ALONG_CONTOUR, "Lock along contour normal", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_ALONG_SURFACE, "Lock along surface normal", 0, IDC_GROUP_DIRECTION);
    AddGroupBox(IDC_GROUP_HEIGHT, "Stretching height");
    AddLabel(3063, "X", 0, IDC_GROUP_HEIGHT);
    AddEdit(IDC_X, VtnStyleSameRow, IDC_GROUP_HEIGHT);
    AddLabel(3064, "Y", VtnStyleSameRow, IDC_GROUP_HEIGHT);
    AddEdit(IDC_Y, VtnStyleSameRow, IDC_GROUP_HEIGHT);
    AddLabel(3065, "Z", VtnStyleSameRow, IDC_GROUP_HEIGHT);
    AddEdit(IDC_Z, VtnStyleSameRow, IDC_GROUP_HEIGHT);
    AddLabel(3066, "Total :", 0, IDC_GROUP_HEIGHT);
    AddEdit(IDC_TOTAL, VtnStyleSameRow, IDC_GROUP_HEIGHT);
    AddCheckBox(IDC_REFINE, "Refine the stretched part");
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_RESET, "Reset stretching", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

void DlgStretchLocal::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    // The default of -1 tells a missing entry from a stored circle (0). The previous contour is
    // offered just for 0 and 1, and m_WhichContour never starts at 2, since that choice needs a
    // contour to be reloaded first.
    const long which = ini.Load(VtnString("m_WhichContour"), -1l, kFlags);
    m_HasStoredContour = which == 0 || which == 1;
    m_WhichContour = which == 1 ? 1 : 0;
    m_Continuity = ini.Load(VtnString("m_Continuity"), 0l, kFlags) == 1 ? 1 : 0;
    // Clamped because the value picks a radio button: a stored 9 becomes 3, a negative one 0, and
    // a missing one takes the default 1.
    m_Separate = static_cast<int>(std::clamp(ini.Load(VtnString("m_Separate"), 1l, kFlags), 0l, 3l));
    m_Refine = ini.Load(VtnString("m_Refine"), 0l, kFlags) ? 1 : 0;
    m_AlongAxis = static_cast<int>(std::clamp(ini.Load(VtnString("m_AlongAxis"), 0l, kFlags), 0l, 3l));
}

void DlgStretchLocal::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    // Choice 2 means the zone came from the stored contour, so the stored geometry is left as it
    // is and just the options below are written.
    if (m_WhichContour != 2) {
        auto key = [](const std::string& k) { return VtnString::FromUtf8(k.c_str()); };
        // The kind is taken from the radius and not from the radio, which may have been clicked
        // after the zone was built. BuildZone sets the radius to 0 for a polygon.
        ini.Save(key("m_WhichContour"), m_CircleRadius > 0.0 ? 0 : 1, kFlags);
        ini.Save(key("m_ViewDirection.xx"), m_ZoneDir.x, kFlags);
        ini.Save(key("m_ViewDirection.yy"), m_ZoneDir.y, kFlags);
        ini.Save(key("m_ViewDirection.zz"), m_ZoneDir.z, kFlags);
        if (m_StoredContour.GetNumber() > 0 && m_CircleRadius == 0.0) {
            // The count bounds what LoadPreviousContour reads. After a contour of 8 points, saving
            // one of 5 rewrites indices 0 to 4, and the count of 5 keeps the reader from going on
            // to 5, 6 and 7.
            ini.Save(key("m_Contour.Number"), static_cast<int>(m_StoredContour.GetNumber()), kFlags);
            for (unsigned long i = 0; i < m_StoredContour.GetNumber(); ++i) {
                const auto* p = m_StoredContour.GetVertex(i);
                const std::string k = "m_Contour[" + std::to_string(i) + "].";
                ini.Save(key(k + "xx"), static_cast<float>(p->x), kFlags);
                ini.Save(key(k + "yy"), static_cast<float>(p->y), kFlags);
                ini.Save(key(k + "zz"), static_cast<float>(p->z), kFlags);
            }
        }
        ini.Save(key("m_CircleCenter.xx"), m_CircleCentre.x, kFlags);
        ini.Save(key("m_CircleCenter.yy"), m_CircleCentre.y, kFlags);
        ini.Save(key("m_CircleCenter.zz"), m_CircleCentre.z, kFlags);
        ini.Save(key("m_CircleRadius"), m_CircleRadius, kFlags);
    }
    ini.Save(VtnString("m_Continuity"), m_Continuity, kFlags);
    ini.Save(VtnString("m_Separate"), m_Separate, kFlags);
    ini.Save(VtnString("m_AlongAxis"), m_AlongAxis, kFlags);
    ini.Save(VtnString("m_Refine"), m_Refine, kFlags);
}

// Must succeed before the dialog is shown, as the other methods use m_Source without testing it.
// The preview aspect is the source's with each colour channel inverted, for instance 0.8 to 0.2;
// ApplyStretch uses it when it has to create the stretched component itself.
bool DlgStretchLocal::TakeSelection()
{
    if (m_Doc.m_SelPoly.m_Count != 1 || !m_Doc.m_SelPoly.GetAt(0)->m_Entity)
        return false;
    m_Source = m_Doc.m_SelPoly.GetAt(0);
    m_PreviewAspect = *m_Source;
    m_PreviewAspect.m_Red = 1.0f - m_PreviewAspect.m_Red;
    m_PreviewAspect.m_Green = 1.0f - m_PreviewAspect.m_Green;
    m_PreviewAspect.m_Blue = 1.0f - m_PreviewAspect.m_Blue;
    return true;
}

bool DlgStretchLocal::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // The hooks turn the mouse position into a scene point, so the ball methods work in scene
    // coordinates alone.
    AddHook(m_Doc.m_LButtonDownKeys, 0, [this](CommandKey& key) {
        PressBall(key.m_Key, m_Doc.Get3DCoorFromMouse(GPointDouble(key.m_X, key.m_Y, 0), 1, 0, 0));
    });
    AddHook(m_Doc.m_LButtonUpKeys, 0, [this](CommandKey&) { ReleaseBall(); });
    AddHook(m_Doc.m_MouseMoveKeys, 0, [this](CommandKey& key) {
        DragBall(key.m_Key, m_Doc.Get3DCoorFromMouse(GPointDouble(key.m_X, key.m_Y, 0), 1, 0, 0));
    });
    SetItemTextColour(IDC_INFO, 0x0000FF);
    SetItemBold(IDC_INFO, true);
    SetItemText(IDC_INFO, "");
    ShowItem(IDC_PREVIOUS, m_HasStoredContour);
    // No zone exists yet, so everything that acts on one stays disabled until BuildZone enables
    // it.
    EnableZoneControls(false);
    UpdateInfo();
    return true;
}

void DlgStretchLocal::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_CIRCLE, m_WhichContour);
    dx.Radio(IDC_SHARP, m_Continuity);
    dx.Radio(IDC_THROUGH, m_Separate);
    dx.Check(IDC_REFINE, m_Refine);
    dx.Radio(IDC_ALL_DIRECTIONS, m_AlongAxis);
}

void DlgStretchLocal::EnableZoneControls(bool enable)
{
    for (int id : {IDC_SHARP, IDC_CURVATURE, IDC_THROUGH, IDC_VISIBLE, IDC_REFINE, IDC_RESET, IDC_ALONG_VIEW,
                   IDC_ALONG_CONTOUR, IDC_ALL_DIRECTIONS})
        EnableItem(id, enable);
    // The two limiting modes stay disabled after the core has refused to cut on this contour, and
    // the surface lock stays disabled when no surface normal was found.
    EnableItem(IDC_LIMIT, enable && !m_LimitRefused);
    EnableItem(IDC_SEPARATE, enable && !m_LimitRefused);
    EnableItem(IDC_ALONG_SURFACE, enable && !Null(m_SurfaceNormal));
    for (int id : kEdits)
        EnableItem(id, enable && m_BallGroup);
}

void DlgStretchLocal::UpdateInfo()
{
    EnableItem(IDC_ENTER, true);
    // DeleteZone clears these three pointers together and BuildZone sets them together, so any one
    // being null means that there is no zone to show.
    if (!m_Stretched || !m_Unchanged || !m_Border) {
        SetItemText(IDC_INFO, Text(IdsClickButton));
        return;
    }
    SetItemText(IDC_INFO, "");
    for (DComp* c : {static_cast<DComp*>(m_Stretched), static_cast<DComp*>(m_Unchanged), static_cast<DComp*>(m_Border),
                     static_cast<DComp*>(m_BallGroup)})
        if (c)
            c->SetVisible(false, nullptr);
    m_Doc.Invalidate(0);
}

// Runs a blocking pick inside the view, during which the dialog can be closed and deleted. After
// each pick the alive token is tested before any member is touched.
void DlgStretchLocal::EnterContour()
{
    if (!UpdateData(true))
        return;
    const CmdAliveToken alive = AliveToken();
    // While this is set, OK and Cancel end the pick loop instead of closing the dialog.
    m_Inputting = true;
    const GVector3 view = m_Doc.GetViewDirection();
    // The zone direction points from the mesh to the viewer, so the view direction is reversed,
    // then brought to length 1 because the projections below rely on it.
    GVector3 towards(-view.x, -view.y, -view.z);
    towards.SetNormed();
    if (m_WhichContour == 1) {
        SetItemText(IDC_INFO, Text(IdsClickContour));
        GMultiLine polygon;
        const int r = m_Doc.GetPolygon(polygon, 0, kMaxContourPoints, 0x10000FF, 0, this);
        if (!alive)
            return;
        m_Inputting = false;
        // These results hand over a polygon to use; with any other the entry is dropped without a
        // message and a former zone stays.
        if (r == 0 || r == 6 || r == 7) {
            if (polygon.GetNumber() < 3) {
                VtnUi::MessageBox(Text(IdsTooFewPoints), MB_OK | MB_ICONERROR);
            } else {
                const long status = ZoneFromPolygon(polygon, towards);
                if (status == 4)
                    VtnUi::MessageBox(Text(IdsNoZone), MB_OK | MB_ICONERROR);
            }
        }
        UpdateInfo();
        return;
    }
    SetItemText(IDC_INFO, Text(IdsClickCentre));
    // Each turn picks a centre and then a radius. Results 1 and 5 at the centre leave the loop,
    // other non-zero results ask for the centre again, and result 4 at the radius goes back to the
    // centre.
    for (;;) {
        OpenGLScene* view3d = nullptr;
        GPointDouble centre;
        long r = m_Doc.GetPointFromClick(view3d, centre, nullptr, 0, 0, nullptr, 0, this);
        if (!alive)
            return;
        if (r == 1 || r == 5)
            break;
        if (r != 0)
            continue;
        SetItemText(IDC_INFO, Text(IdsClickRadius));
        TableSimpleOf<GPointDouble> from;
        from.RecordNewElm_I(&centre);
        GPointDouble edge;
        // The circle follows the mouse while the radius is picked.
        m_PickCentre = &centre;
        m_PickTowards = towards;
        r = m_Doc.GetPointFromClick(view3d, edge, &from, 0, 0, nullptr, 0, this);
        if (!alive)
            return;
        // Cleared before leaving this turn because it points to the local centre. While it is set,
        // DragBall draws the circle and does not move the ball.
        m_PickCentre = nullptr;
        DeleteContourDisplay();
        if (r == 4) {
            SetItemText(IDC_INFO, Text(IdsClickCentre));
            continue;  // back to the centre
        }
        if (r == 0) {
            // The radius in the plane across the viewing direction.
            const double along = GVector3(centre, edge) * towards;
            // Removes the depth part of the picked point. With the centre at the origin, towards
            // (0, 0, 1) and edge (3, 4, 7), along is 7, the point becomes (3, 4, 0) and the radius
            // is 5.
            const GPointDouble onPlane = edge - towards * along;
            const double radius = GPointDouble::Distance(centre, onPlane);
            // Written as a negated comparison so that a NaN radius is refused too.
            if (!(radius > Util1::AbsoluteAccuracyGet())) {
                VtnUi::MessageBox(Text(IdsNullRadius), MB_OK | MB_ICONERROR);
            } else if (ZoneFromCircle(centre, radius, towards) == 4) {
                VtnUi::MessageBox(Text(IdsNoZone), MB_OK | MB_ICONERROR);
            }
        }
        break;
    }
    m_Inputting = false;
    UpdateInfo();
}

// Status 4 means that no zone was made, and its message is left to the caller. Status 2 or 3 means
// that the zone exists but could not be limited on the contour, which is reported here.
long DlgStretchLocal::ZoneFromCircle(const GPointDouble& centre, double radius, const GVector3& towardsViewer)
{
    m_InputDir = towardsViewer;
    m_Radius = radius;
    const long status = BuildZone(&centre);
    if (status == 2 || status == 3)
        VtnUi::MessageBox(Text(IdsNoLimit), MB_OK | MB_ICONERROR);
    return status;
}

long DlgStretchLocal::ZoneFromPolygon(const GMultiLine& contour, const GVector3& towardsViewer)
{
    m_InputDir = towardsViewer;
    // Works on a member copy because BuildZone may reverse the contour, and the argument is const.
    m_Working = contour;
    const long status = BuildZone(nullptr);
    if (status == 2 || status == 3)
        VtnUi::MessageBox(Text(IdsNoLimit), MB_OK | MB_ICONERROR);
    return status;
}

// Cuts the source along a circle around centre with m_Radius or, when centre is null, along the
// polygon in m_Working; m_InputDir must be set first. The new parts stay in local owners until the
// cut has succeeded, so status 4 leaves the former zone, its StretchLocal object and the
// remembered contour in place.
long DlgStretchLocal::BuildZone(const GPointDouble* centre)
{
    UpdateData(true);
    auto unchanged = std::make_unique<GPolyhedron>();
    auto stretched = std::make_unique<GPolyhedron>();
    auto border = std::make_unique<GMultiLine>();
    std::unique_ptr<StretchLocal> stretch;
    GPointDouble anchorOut;
    // Starts as failure, so a constructor that throws before setting it can't pass for a success.
    long status = 4;
    // Keeps the user from changing options during the computation. Guard turns a failure into a
    // false result, so the window is enabled again on both paths.
    EnableWindow(false);
    const bool ran = CmdFailure::Guard([&] {
        CmdThermometer progress;
        if (centre) {
            GVector3 dir = m_InputDir;
            stretch = std::make_unique<StretchLocal>(*centre, m_Radius, &dir, *m_Source->m_Entity, RefinementValue(),
                                                     LimitMode(), status, unchanged.get(), stretched.get(),
                                                     border.get(), &anchorOut, &progress);
        } else {
            GVector3 normal;
            GPointDouble origin;
            // Gives the polygon one orientation whichever way round it was clicked: its normal has
            // to face the viewer. Result 2 means that there is no usable normal, and the contour
            // is then left as drawn.
            if (m_Working.GetNormal(normal, origin) != 2 && normal * m_InputDir < 0.0)
                m_Working.Reverse();
            stretch = std::make_unique<StretchLocal>(m_Working, 1, *m_Source->m_Entity, RefinementValue(), LimitMode(),
                                                     status, unchanged.get(), stretched.get(), border.get(),
                                                     &anchorOut, &progress);
        }
    });
    EnableWindow(true);
    if (!ran || status == 4 || !stretch)
        return 4;
    // Remembers the contour for SaveSettings and ChangeLimitMode. A radius of 0 is their mark for
    // a polygon, so it must be reset in that branch.
    if (centre) {
        m_CircleCentre = *centre;
        m_CircleRadius = m_Radius;
    } else {
        m_StoredContour = m_Working;
        m_CircleRadius = 0.0;
    }
    m_LimitRefused = status == 2 || status == 3;
    m_Stretch = std::move(stretch);
    m_ZoneDir = m_InputDir;
    // Must come before the three pointers are overwritten, or the old components would stay in the
    // temporary group with nothing left to remove them by.
    DeleteZone();
    m_Stretched = new DPolyhedron(stretched.release());
    static_cast<DAspect&>(*m_Stretched) = *m_Source;
    m_Unchanged = new DPolyhedron(unchanged.release());
    static_cast<DAspect&>(*m_Unchanged) = *m_Source;
    // The reference is taken before release() empties the pointer. The line then belongs to
    // m_Border and is still read below for the centre, size and normal.
    GMultiLine& line = *border;
    m_Border = new DMultiLine(border.release());
    for (DComp* c : {static_cast<DComp*>(m_Stretched), static_cast<DComp*>(m_Unchanged), static_cast<DComp*>(m_Border)})
        m_Doc.CompInsert(c, 0, m_Doc.m_GroupTemp, 0);
    // The two parts now stand in for the source, which would otherwise be drawn over them.
    m_Source->SetInvisible(false, nullptr);
    // The border's length-weighted centre and the ball's size.
    GPointDouble middle;
    double length = 0.0;
    for (unsigned long i = 0; i + 1 < line.GetNumber(); ++i) {
        const GPointDouble a = *line.GetVertex(i), b = *line.GetVertex(i + 1);
        const double l = GPointDouble::Distance(a, b);
        // Sums both ends of each segment times its length; dividing by twice the total also does
        // the halving for the midpoints. Segments (0,0)-(4,0) and (4,0)-(4,2) give x = (4*4 + 8*2)
        // / 12 = 2.67 and y = (0*4 + 2*2) / 12 = 0.33. Many short segments on one side thus don't
        // pull the centre towards them.
        middle = GPointDouble(middle.x + (a.x + b.x) * l, middle.y + (a.y + b.y) * l, middle.z + (a.z + b.z) * l);
        length += l;
    }
    if (length > 0.0)
        middle = GPointDouble(middle.x / (2 * length), middle.y / (2 * length), middle.z / (2 * length));
    GPointDouble lo, hi;
    // A twentieth of the border's diagonal, so a diagonal of 40 gives a ball of 2. A failed box, a
    // zero size or a NaN falls back to 1, as the size also scales the guide and the arrows.
    m_BallSize = line.GetBoundingBox(lo, hi) == 0 ? float(GPointDouble::Distance(lo, hi) / 20.0) : 1.0f;
    if (!(m_BallSize > 0.0f))
        m_BallSize = 1.0f;
    GPointDouble projected;
    GTriangle1* hit = nullptr;
    // Looks for the surface under the border's centre along the zone direction. Without a hit the
    // centre itself becomes the anchor and the null normal disables the surface lock.
    if (m_Source->m_Entity->GetProjPoint(middle, &m_ZoneDir, projected, hit, nullptr, 0, nullptr) != 0 || !hit) {
        m_Anchor = middle;
        m_SurfaceNormal = GVector3();
    } else {
        m_Anchor = projected;
        // Adds the normals of the neighbouring triangles, skipping missing neighbours at an open
        // edge, so that one odd triangle does not decide the direction alone. The sum is then
        // turned to the viewer's side.
        GVector3 n = hit->GetNormal(1);
        for (GTriangle1* t : hit->m_Neighbour)
            if (t)
                n = n + t->GetNormal(1);
        n.SetNormed();
        if (n * m_ZoneDir < 0.0)
            n = n * -1.0;
        m_SurfaceNormal = n;
        // The core's own anchor replaces the projected one if it is finite, the projected point
        // lies inside the border, and the two are less than 1.5 ball sizes apart across the zone
        // direction. For a ball of 2 that is a distance below 3; depth is ignored.
        const GVector3 off(anchorOut, m_Anchor);
        const double along = off * m_ZoneDir;
        const GVector3 across = off - m_ZoneDir * along;
        if (line.IsInside(m_Anchor, m_ZoneDir, 2) == 1 && std::sqrt(across * across) < 1.5 * m_BallSize &&
            Finite(anchorOut))
            m_Anchor = anchorOut;
    }
    GPointDouble origin;
    if (line.GetNormal(m_ContourNormal, origin) == 2)
        m_ContourNormal = m_ZoneDir;
    // A new zone starts undeformed. A caller that wants to keep a displacement, as ChangeLimitMode
    // does, has to save it before and put it back after.
    m_Applied = GVector3();
    m_BallStart = m_Ball = m_Anchor;
    EnableZoneControls(true);
    if (m_AlongAxis == 3 && Null(m_SurfaceNormal)) {
        m_AlongAxis = 2;
        // Writes the corrected choice to the radios at once, because ChangeDirection below reads
        // the dialog back and would restore the old value. The same holds for the limit mode that
        // follows.
        UpdateData(false);
    }
    if (m_LimitRefused && m_Separate > 1) {
        m_Separate = 1;
        UpdateData(false);
    }
    ChangeDirection();
    return status;
}

// In the free mode 0 the contour normal still serves as reference for the ball's start, the guide
// line and the arrows, so this returns a direction in each mode.
GVector3 DlgStretchLocal::Axis() const
{
    switch (m_AlongAxis) {
    case 1: return m_ZoneDir;
    case 3: return Null(m_SurfaceNormal) ? m_ContourNormal : m_SurfaceNormal;
    default: return m_ContourNormal;
    }
}

// Projects v on the locked axis and leaves it whole in free mode. With axis (0, 0, 1), (3, 4, 5)
// becomes (0, 0, 5). The formula holds for an axis of length 1.
GVector3 DlgStretchLocal::Along(const GVector3& v) const
{
    if (m_AlongAxis == 0)
        return v;
    const GVector3 a = Axis();
    return a * (v * a);
}

// Gives the unit direction in which the total height counts as positive, which is against the
// chosen normal. In free mode it follows the displacement's own line: with surface normal (0, 0,
// 1), both (0, 0, 2) and (0, 0, -2) give (0, 0, -1), so their totals read -2 and 2. A null
// displacement has no line, so the contour normal is used.
GVector3 DlgStretchLocal::StretchDirection() const
{
    GVector3 u;
    switch (m_AlongAxis) {
    case 1: u = m_ZoneDir; break;
    case 2: u = m_ContourNormal; break;
    case 3: u = Null(m_SurfaceNormal) ? m_ContourNormal : m_SurfaceNormal; break;
    default: {
        const GVector3 d = Displacement();
        if (Null(d))
            u = m_ContourNormal;
        else if (!Null(m_SurfaceNormal) && d * m_SurfaceNormal < 0.0)
            u = d * -1.0;
        else
            u = d;
    }
    }
    u.SetNormed();
    return u * -1.0;
}

void DlgStretchLocal::ChangeDirection()
{
    if (!m_Stretched || !m_Border || !UpdateData(true))
        return;
    // Has to be computed before the two ball points are moved below. Switching from free to a
    // locked axis keeps the part of the displacement along that axis and drops the rest.
    const GVector3 d = Along(Displacement());
    m_BallStart = m_Anchor - Axis() * (3.0 * m_BallSize);
    m_Ball = m_BallStart + d;
    UpdateBall(-1);
    // Skips the costly deformation when the projection changed nothing, which is also the case
    // right after BuildZone.
    if (d.x != m_Applied.x || d.y != m_Applied.y || d.z != m_Applied.z) {
        m_Applied = d;
        ApplyStretch(d);
    }
}

// Computes the mesh from the undeformed zone kept in m_Stretch, so displacement is the full value
// and not a step added to the last one. Returns false without a zone or when the core failed.
bool DlgStretchLocal::ApplyStretch(const GVector3& displacement)
{
    if (!m_Stretch)
        return false;
    // Brings in the continuity choice, which its click handler may have left unread.
    UpdateData(true);
    EnableWindow(false);
    GVector3 v = displacement;
    std::unique_ptr<GPolyhedron> mesh;
    const bool ok = CmdFailure::Guard([&] {
        CmdThermometer progress;
        mesh.reset(m_Stretch->GetDeform(v, m_Continuity, nullptr, 1, &progress));
    });
    EnableWindow(true);
    // Counts failed attempts as well as successful ones.
    ++m_Deforms;
    if (!ok || !mesh)
        return false;  // the preview keeps its mesh
    if (m_Stretched) {
        // Exchanges the mesh inside the existing component, which keeps its place in the document.
        // The old mesh is freed here, and the display list is dropped because it still draws that
        // mesh.
        delete m_Stretched->m_Entity;
        m_Stretched->m_Entity = mesh.release();
        m_Stretched->DeleteDisplayList();
    } else {
        m_Stretched = new DPolyhedron(mesh.release());
        static_cast<DAspect&>(*m_Stretched) = m_PreviewAspect;
        m_Doc.CompInsert(m_Stretched, 0, m_Doc.m_GroupTemp, 0);
    }
    m_Doc.Invalidate(0);
    return true;
}

// Rebuilds the whole ball group from the current points. The bits of fields choose which edits are
// rewritten: 1, 2 and 4 for X, Y and Z, 8 for the total, 0 for none and -1 for all.
void DlgStretchLocal::UpdateBall(int fields)
{
    MeshCommandSupport::Discard(m_Doc, m_BallGroup);
    m_BallGroup = nullptr;
    const GVector3 d = Displacement();
    const GVector3 axis = Axis();
    if (fields) {
        // Setting a text can trigger the change handler, which ignores it while m_Writing is set.
        // The former value is restored rather than false, so a nested call does not lift the block
        // too early.
        const bool writing = m_Writing;
        m_Writing = true;
        for (int i = 0; i < 3; ++i)
            if (fields & (1 << i))
                SetItemText(kEdits[i], Format3(Component(d, i)));
        if (fields & 8) {
            const double length = std::sqrt(d * d);
            SetItemText(IDC_TOTAL, Format3(d * StretchDirection() < 0.0 ? -length : length));
        }
        m_Writing = writing;
    }
    // A locked axis leaves usable just the fields it reaches: with (0, 0, 1), X and Y are
    // disabled.
    for (int i = 0; i < 3; ++i)
        EnableItem(kEdits[i], m_AlongAxis == 0 || Component(axis, i) != 0.0);
    EnableItem(IDC_TOTAL, true);
    m_BallGroup = new DGroup();
    m_BallGroup->SetName(u"BallGroup");
    m_Doc.CompInsert(m_BallGroup, 0, m_Doc.m_GroupTemp, 0);
    auto* start = new DPoint(m_BallStart);
    start->SetColors(1.0f, 0.1f, 0.1f);
    start->m_PointSize = 7.0f;
    m_Doc.CompInsert(start, 0, m_BallGroup, 0);
    auto* ball = new DPoint(m_Ball);
    ball->SetColors(1.0f, 0.1f, 0.1f);
    ball->m_PointSize = m_BallSize;
    ball->m_PointStyle = 2;
    m_Doc.CompInsert(ball, 0, m_BallGroup, 0);
    const double t = d * axis;
    const double s4 = 4.0 * m_BallSize;
    // The guide runs four ball sizes past both the start and the ball's position along the axis.
    // For size 1, t = 10 spans +14 to -4 and t = -10 spans +4 to -14.
    DMultiLine* guide = t < 0.0 ? Segment(m_BallStart + axis * s4, m_BallStart - axis * (s4 - t), 0.7f, 0.0f, 0.7f, 2)
                                : Segment(m_BallStart + axis * (t + s4), m_BallStart - axis * s4, 0.7f, 0.0f, 0.7f, 2);
    guide->m_StippleFactor = 2;
    guide->m_StipplePattern = 0xF18F;
    m_Doc.CompInsert(guide, 0, m_BallGroup, 0);
    const GVector3 across = d ^ axis;
    // Draws the direct line from start to ball when the ball has left the axis. The first test
    // catches a purely sideways displacement that is smaller than the accuracy.
    if ((t == 0.0 && !Null(d)) || std::sqrt(across * across) > Util1::AbsoluteAccuracyGet()) {
        DMultiLine* off = Segment(m_BallStart, m_Ball, 1.0f, 0.1f, 0.1f, 2);
        off->m_StippleFactor = 2;
        off->m_StipplePattern = 0xF18F;
        m_Doc.CompInsert(off, 0, m_BallGroup, 0);
    }
    auto arrow = [&](const GVector3& along, float red, float green, float blue) {
        DMultiLine* a = Segment(m_Ball, m_Ball + along * (1.5 * m_BallSize), red, green, blue, 1);
        a->m_ArrowCount = 1;
        a->m_ArrowPosition = 1.0f;
        m_Doc.CompInsert(a, 0, m_BallGroup, 0);
    };
    arrow(axis, 0.0f, 0.0f, 1.0f);
    arrow(-axis, 0.0f, 0.0f, 1.0f);
    // Free in every direction: four more arrows across the axis, along the
    // two first axes of the frame whose third axis is the axis (the frame
    // is orthonormal, its transpose its inverse).
    if (m_AlongAxis == 0) {
        Matrix3x3 frame;
        frame.InitLandmarkZ(axis);
        const Matrix3x3 back = frame.Transpose();
        for (const GVector3& unit : {GVector3(1, 0, 0), GVector3(-1, 0, 0), GVector3(0, 1, 0), GVector3(0, -1, 0)})
            arrow(back * unit, 1.0f, 0.5f, 0.0f);
    }
    m_Doc.Invalidate(0);
}

// There is no test for hitting the ball: a left press anywhere in the view starts a drag, unless
// the right or middle button is down too. DragBall measures from the point stored here.
void DlgStretchLocal::PressBall(unsigned flags, const GPointDouble& point)
{
    if (!m_BallGroup || !m_BallGroup->IsVisible(nullptr) || (flags & (2 | 16)))
        return;
    m_LastMouse = point;
}

// Returns false and keeps the circle as it was when no radius is being picked or when the mouse is
// too close to the centre to give a direction.
bool DlgStretchLocal::BuildCircle(const GPointDouble& point)
{
    if (!m_PickCentre)
        return false;
    const GPointDouble& centre = *m_PickCentre;
    const GVector3 n = m_PickTowards;
    const double along = GVector3(centre, point) * n;
    const GPointDouble onPlane = point - n * along;
    const double radius = GPointDouble::Distance(centre, onPlane);
    if (!(radius > Util1::AbsoluteAccuracyGet()))
        return false;
    GVector3 a(centre, onPlane);
    a.SetNormed();
    const GVector3 b = n ^ a;
    auto* circle = new GMultiLine();
    constexpr int kSides = 96;
    for (int i = 0; i <= kSides; ++i) {
        // The modulo makes the last of the 97 points use the angle of the first, so the circle
        // closes exactly: i = 24 gives a quarter turn, i = 96 gives 0 again.
        const double t = 2.0 * M_PI * (i % kSides) / kSides;
        circle->InsertLast(centre + a * (radius * std::cos(t)) + b * (radius * std::sin(t)), 0.0f);
    }
    if (m_ContourDisplay) {
        delete m_ContourDisplay->m_Entity;
        m_ContourDisplay->m_Entity = circle;
        m_ContourDisplay->DeleteDisplayList();
    } else {
        m_ContourDisplay = new DMultiLine(circle);
        m_ContourDisplay->SetColors(1.0f, 0.0f, 0.0f);
        m_Doc.CompInsert(m_ContourDisplay, 0, m_Doc.m_GroupTemp, 0);
    }
    return true;
}

void DlgStretchLocal::DeleteContourDisplay()
{
    MeshCommandSupport::Discard(m_Doc, m_ContourDisplay);
    m_ContourDisplay = nullptr;
}

void DlgStretchLocal::DragBall(unsigned flags, const GPointDouble& point)
{
    // Comes first because an earlier zone may still have its ball: during a radius pick the mouse
    // must not move it.
    if (m_PickCentre) {
        if (BuildCircle(point))
            m_Doc.Invalidate(0);
        return;
    }
    if (!m_BallGroup || !m_BallGroup->IsVisible(nullptr) || !(flags & 1) || (flags & (2 | 16)))
        return;
    GVector3 v(m_LastMouse, point);
    if (Null(v))
        return;
    // A fine mode for the Alt key: a mouse move of 5 shifts the ball by 0.05.
    if (flags & 32)
        v = v * 0.01;
    // Just the ball and the fields follow the mouse; the mesh is deformed once, in ReleaseBall.
    // Storing the point afterwards makes the next move add its own difference alone.
    m_Ball = m_Ball + Along(v);
    m_LastMouse = point;
    UpdateBall(-1);
}

void DlgStretchLocal::ReleaseBall()
{
    if (!m_BallGroup || !m_BallGroup->IsVisible(nullptr))
        return;
    const GVector3 d = Displacement();
    // A click without a drag ends here, so it does not start a deformation.
    if (d.x == m_Applied.x && d.y == m_Applied.y && d.z == m_Applied.z)
        return;
    m_Applied = d;
    ApplyStretch(d);
}

void DlgStretchLocal::TypeDisplacement(int id)
{
    if (m_Writing || !m_BallGroup)
        return;
    int slot = 0;
    while (slot < 4 && kEdits[slot] != id)
        ++slot;
    if (slot == 4)
        return;
    const GVector3 u = StretchDirection();
    const GVector3 d = Displacement();
    const double length = std::sqrt(d * d);
    const double current = slot < 3 ? Component(d, slot) : (d * u < 0.0 ? -length : length);
    const std::string text = GetItemText(id);
    // Compares texts and not numbers because the field is rounded: a displacement of 2.0004 shows
    // as 2.000, and reading that back would change it though the user typed nothing.
    if (text == Format3(current))
        return;
    double value = 0.0;
    if (!Number(text, value))
        return;
    GVector3 typed;
    if (slot < 3) {
        const double c = Component(u, slot);
        if (c == 0.0) {
            // The direction does not reach this axis: the value cannot be met.
            VtnUi::MessageBeep(MB_ICONINFORMATION);
            return;
        }
        // Scales the whole direction until the chosen component has the typed value. With u =
        // (0.6, 0, 0.8) and X = 3 the factor is 5 and the displacement (3, 0, 4), so the other
        // fields change too.
        typed = u * (value / c);
    } else {
        typed = u * value;
    }
    if (typed.x == m_Applied.x && typed.y == m_Applied.y && typed.z == m_Applied.z)
        return;
    // A call that arrives while this field is being applied leaves its value here and returns; the
    // running loop picks it up. Just the newest value is kept, so intermediate keystrokes may be
    // skipped.
    m_Pending[slot] = typed;
    m_PendingSet[slot] = true;
    if (m_Applying[slot])
        return;  // applied after the one running
    m_Applying[slot] = true;
    const CmdAliveToken alive = AliveToken();
    // Each mask is 15 without the field's own bit, for instance 14 for X, so the text being typed
    // is not rewritten under the cursor.
    static const int kOthers[4] = {14, 13, 11, 7};
    while (m_PendingSet[slot]) {
        // Cleared before the work starts, so that a value entered during the deformation sets it
        // again and gets another turn.
        m_PendingSet[slot] = false;
        const GVector3 pending = m_Pending[slot];
        m_Ball = m_BallStart + pending;
        m_Applied = pending;
        UpdateBall(kOthers[slot]);
        ApplyStretch(pending);
        // The dialog may have gone during the deformation, so this test precedes the next read of
        // a member.
        if (!alive)
            return;
    }
    m_Applying[slot] = false;
}

void DlgStretchLocal::ResetStretching()
{
    if (!m_Stretched || Null(Displacement()))
        return;
    m_Ball = m_BallStart;
    UpdateBall(-1);
    m_Applied = GVector3();
    ApplyStretch(m_Applied);
}

// Changes the refinement on the existing zone without a new cut. The result is applied even with a
// null displacement, since the mesh itself differs.
void DlgStretchLocal::ChangeRefinement()
{
    if (!m_Stretched || !m_Stretch || !UpdateData(true))
        return;
    CmdFailure::Guard([&] {
        CmdThermometer progress;
        m_Stretch->SetRefinement(RefinementValue(), &progress);
    });
    ApplyStretch(m_Applied);
}

void DlgStretchLocal::ChangeLimitMode()
{
    if (!m_Stretched)
        return;
    const int before = m_Separate;
    // Limit and separate share the same cut and part ways in OnOK, so a change between modes 2 and
    // 3 needs no new zone.
    if (!UpdateData(true) || m_Separate == before || (before > 1 && m_Separate > 1))
        return;
    const GPointDouble ball = m_Ball;
    // Saved here because BuildZone resets the displacement to zero.
    const GVector3 applied = m_Applied;
    m_InputDir = m_ZoneDir;
    long status;
    if (m_CircleRadius == 0.0) {
        m_Working = m_StoredContour;
        status = BuildZone(nullptr);
    } else {
        m_Radius = m_CircleRadius;
        const GPointDouble centre = m_CircleCentre;
        status = BuildZone(&centre);
    }
    if (status == 4) {
        VtnUi::MessageBox(Text(IdsNoZone), MB_OK | MB_ICONERROR);
        return;
    }
    if (status == 2 || status == 3)
        VtnUi::MessageBox(Text(IdsNoLimit), MB_OK | MB_ICONERROR);
    m_Ball = m_BallStart + GVector3(m_BallStart, ball) * 0.0 + applied;
    m_Applied = applied;
    // With no displacement the ball and the mesh drawn by BuildZone are already right.
    if (!Null(applied)) {
        UpdateBall(-1);
        ApplyStretch(applied);
    }
}

// Reads the contour from the settings and cuts the current mesh with it. A second click on the
// radio already chosen does nothing.
void DlgStretchLocal::LoadPreviousContour()
{
    const int before = m_WhichContour;
    if (!UpdateData(true) || m_WhichContour == before)
        return;
    CIniFile ini{VtnString(kSection)};
    auto key = [](const std::string& k) { return VtnString::FromUtf8(k.c_str()); };
    auto finite = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
    const long k = ini.Load(key("m_WhichContour"), -1l, kFlags);
    m_Working.Clear();
    // An absent or non-finite component falls back to the current zone direction; a null result is
    // replaced by Z, as it could not be normed.
    GVector3 dir(finite(ini.Load(key("m_ViewDirection.xx"), m_ZoneDir.x, kFlags), m_ZoneDir.x),
                 finite(ini.Load(key("m_ViewDirection.yy"), m_ZoneDir.y, kFlags), m_ZoneDir.y),
                 finite(ini.Load(key("m_ViewDirection.zz"), m_ZoneDir.z, kFlags), m_ZoneDir.z));
    if (Null(dir))
        dir = GVector3(0, 0, 1);
    dir.SetNormed();
    m_InputDir = dir;
    long status = 4;
    if (k == 1) {
        // The stored count is limited to the size that EnterContour allows, so a damaged value
        // can't make the loop run without end.
        const long n = std::clamp(ini.Load(key("m_Contour.Number"), 0l, kFlags), 0l, kMaxContourPoints);
        for (long i = 0; i < n; ++i) {
            const std::string base = "m_Contour[" + std::to_string(i) + "].";
            constexpr double kAbsent = 1e300;
            const double px = ini.Load(key(base + "xx"), kAbsent, kFlags);
            if (px == kAbsent)
                break;  // no more points than the keys present
            const double py = ini.Load(key(base + "yy"), 0.0f, kFlags);
            const double pz = ini.Load(key(base + "zz"), 0.0f, kFlags);
            if (std::isfinite(px) && std::isfinite(py) && std::isfinite(pz))
                m_Working.InsertLast(GPointDouble(px, py, pz), 0.0f);
        }
        // Counts the points really read, since the loop may stop early or skip non-finite ones.
        // With fewer than 3 the status stays 4 and the failure below is shown.
        if (m_Working.GetNumber() >= 3)
            status = BuildZone(nullptr);
    } else if (k == 0) {
        const GPointDouble centre(finite(ini.Load(key("m_CircleCenter.xx"), m_CircleCentre.x, kFlags), 0.0),
                                  finite(ini.Load(key("m_CircleCenter.yy"), m_CircleCentre.y, kFlags), 0.0),
                                  finite(ini.Load(key("m_CircleCenter.zz"), m_CircleCentre.z, kFlags), 0.0));
        m_Radius = finite(ini.Load(key("m_CircleRadius"), m_CircleRadius, kFlags), 0.0);
        if (m_Radius > 0.0)
            status = BuildZone(&centre);
    }
    if (status == 4) {
        VtnUi::MessageBox(Text(IdsNoZone), MB_OK | MB_ICONERROR);
        // Goes back to the kind of contour that was stored and hides the choice, as trying it
        // again would read the same data.
        m_WhichContour = k == 1 ? 1 : 0;
        UpdateData(false);
        ShowItem(IDC_PREVIOUS, false);
    } else if (status == 2 || status == 3) {
        VtnUi::MessageBox(Text(IdsNoLimit), MB_OK | MB_ICONERROR);
    }
    UpdateInfo();
}

// Removes the parts but neither the ball nor the StretchLocal object. Clearing the pointers is
// what tells the other methods that there is no zone.
void DlgStretchLocal::DeleteZone()
{
    MeshCommandSupport::Discard(m_Doc, m_Stretched);
    MeshCommandSupport::Discard(m_Doc, m_Unchanged);
    MeshCommandSupport::Discard(m_Doc, m_Border);
    m_Stretched = nullptr;
    m_Unchanged = nullptr;
    m_Border = nullptr;
}

void DlgStretchLocal::OnOK()
{
    if (!UpdateData(true))
        return;
    // During a pick, OK ends the input and leaves the dialog open; EnterContour then goes on from
    // its pick call.
    if (m_Inputting) {
        if (DCompTree::s_PickService)
            DCompTree::s_PickService->EndLoop(2);
        return;
    }
    if (!m_Stretched || !m_Unchanged) {
        Stop();  // nothing to keep, nothing saved
        return;
    }
    std::unique_ptr<DPolyhedron> fused;
    // Modes 0 to 2 join the two parts into one mesh, while mode 3 keeps them apart. The fusion is
    // done before the document is touched, so a failure returns to an intact dialog.
    if (m_Separate != 3) {
        TableSimpleOf<GPolyhedron> parts;
        parts.RecordNewElm_I(m_Unchanged->m_Entity);
        parts.RecordNewElm_I(m_Stretched->m_Entity);
        long count = 0;
        char error[200] = "";
        TableSimpleOf<GPolyhedron>* result = nullptr;
        const bool ran = CmdFailure::Guard(
            [&] { result = GPolyhedron::Fusion(parts, 0, nullptr, count, nullptr, error, 0.0f, 0.0f); });
        if (!ran)
            return;  // the failure shown; the dialog stays, nothing changed
        if (!result || result->m_Count == 0) {
            if (result)
                GPolyhedron::DestroyTable(result, 1);
            VtnUi::MessageBox(error[0] ? error : Text(IdsNoZone), MB_OK | MB_ICONERROR);
            return;
        }
        if (result->m_Count == 1) {
            fused = std::make_unique<DPolyhedron>(result->GetAt(0));
        } else {
            auto* mesh = new GPolyhedron();
            // Several resulting meshes are gathered into one, so that OK yields a single
            // component; the separate pieces are then freed.
            mesh->AddCompound(*result, 0, nullptr);
            for (unsigned long i = 0; i < result->m_Count; ++i)
                delete result->GetAt(i);
            fused = std::make_unique<DPolyhedron>(mesh);
        }
        // Frees the table alone: its meshes were handed to the new component or deleted above.
        delete result;
    }
    CmdFailure::Guard([&] {
        UndoScope step(m_Doc);
        if (fused) {
            DPolyhedron* result = fused.release();
            static_cast<DAspect&>(*result) = *m_Source;
            result->SetName(m_Source->GetName().m_Wide);
            result->MakeGenericName(*m_Doc.m_Root, nullptr, VtnString::FromUtf8(Text(IdsStretched).c_str()).m_Wide, 0);
            m_Doc.CompInsertUndo(result, 0, 0, 0);
            m_Doc.CompMoveInTrash(m_Source, 1);
            DeleteZone();
        } else {
            // The source was hidden for the preview. It is shown first, so that the hiding at the
            // end of this branch starts from a visible mesh.
            m_Source->SetVisible(false, nullptr);
            // The parts have to leave the temporary group before they are inserted again as
            // lasting, undoable components.
            m_Doc.CompRemove(m_Unchanged, 0);
            m_Doc.CompRemove(m_Stretched, 0);
            m_Unchanged->SetName(VtnString::FromUtf8(Text(IdsUnchanged).c_str()).m_Wide);
            m_Unchanged->MakeGenericName(*m_Doc.m_Root, m_Doc.m_GroupTrash, nullptr, 0);
            m_Stretched->SetName(VtnString::FromUtf8(Text(IdsStretchedPart).c_str()).m_Wide);
            m_Stretched->MakeGenericName(*m_Doc.m_Root, m_Doc.m_GroupTrash, nullptr, 0);
            static_cast<DAspect&>(*m_Stretched) = *m_Source;
            m_Doc.CompInsertUndo(m_Unchanged, 0, 0, 0);
            m_Doc.CompInsertUndo(m_Stretched, 0, 0, 0);
            // From here the parts belong to the document; with the pointers cleared, DeleteZone in
            // OnStop can't remove them.
            m_Unchanged = nullptr;
            m_Stretched = nullptr;
            m_Source->SetInvisible(true, nullptr);
        }
        step.Close();
    });
    m_Doc.RePaint(3);
    // Cleared before Stop, because OnStop shows a source that is still set, and this one has been
    // replaced by the result.
    m_Source = nullptr;
    SaveSettings();
    Stop();
}

void DlgStretchLocal::OnCancel()
{
    if (m_Inputting) {
        if (DCompTree::s_PickService)
            DCompTree::s_PickService->EndLoop(1);
        return;
    }
    CmdModelessDialog::OnCancel();
}

// Cleans up on every way out. After Cancel m_Source is still set, so the mesh hidden by BuildZone
// is shown again; after a completed OK it is null and stays as OnOK left it.
void DlgStretchLocal::OnStop()
{
    m_PickCentre = nullptr;
    DeleteContourDisplay();
    if (m_Source)
        m_Source->SetVisible(false, nullptr);
    DeleteZone();
    MeshCommandSupport::Discard(m_Doc, m_BallGroup);
    m_BallGroup = nullptr;
    m_Stretch.reset();
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_STRETCH_LOCAL = 33016 };

void OnStretchLocal(WndChild& child)
{
    // The dialog deletes itself when it closes.
    DlgStretchLocal::Start(*child.GetTree());
}

void OnUpdateStretchLocal(WndChild& child, VtnCmdUI& ui)
{
    // Tests the count alone; Start also requires the mesh to have an entity and otherwise opens
    // nothing.
    ui.Enable(child.GetTree()->m_SelPoly.m_Count == 1);
}

const CommandRegistration s_StretchLocal(ID_STRETCH_LOCAL, &OnStretchLocal, &OnUpdateStretchLocal);

}  // namespace

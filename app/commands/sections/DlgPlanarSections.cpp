/*
 * Cuts the selected meshes, surfaces, CAD surfaces and clouds by one plane or a row of parallel
 * planes. Start collects the elements and opens the modeless dialog; the handlers keep the
 * controls, m_Points and the plane marker in step. GetPlane turns the chosen type and points into
 * a point and a normal, and ComputeSections cuts the elements and builds m_Preview, which OnOK
 * stores. Points are held in the active coordinate system and converted to world coordinates for
 * display and cutting. Marker, arrow and preview live in the document's temporary group, which
 * OnStop empties.
 */
#include "app/commands/sections/DlgPlanarSections.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CNotifier.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DCloud.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/VtnDT_Surface.h"
#include "scene/document/Preference.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"PlanarSections";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// The order is the meaning: the position of a radio in its group is the value of m_TypePlan, which
// OnPlaneType and GetPlane switch on. IDC_TYPE_3POINTS, for example, is 4. The constructor must
// add the radios in the same order.
const int kTypeIds[] = {DlgPlanarSections::IDC_TYPE_X,       DlgPlanarSections::IDC_TYPE_Y,
                        DlgPlanarSections::IDC_TYPE_Z,       DlgPlanarSections::IDC_TYPE_SCREEN,
                        DlgPlanarSections::IDC_TYPE_3POINTS, DlgPlanarSections::IDC_TYPE_2POINTS,
                        DlgPlanarSections::IDC_TYPE_2POINTS_VIEW};
const int kChainIds[] = {DlgPlanarSections::IDC_CHAIN_0, DlgPlanarSections::IDC_CHAIN_1,
                         DlgPlanarSections::IDC_CHAIN_2, DlgPlanarSections::IDC_CHAIN_3};
// Same order as m_Points: entries 0 to 2 are the first point, 3 to 5 the second, 6 to 8 the third.
const char16_t* const kPointKeys[9] = {u"m_OrigineX", u"m_OrigineY", u"m_OrigineZ", u"m_SecondPtx", u"m_SecondPty",
                                       u"m_SecondPtz", u"m_ThirdPtx", u"m_ThirdPty",  u"m_ThirdPtz"};

// Two of these texts are formats for snprintf in ComputeSections: IdsExtracted takes two int
// values and IdsNoneDetected one. A changed text has to keep these placeholders.
const CmdTextEntry kTexts[] = {
    {DlgPlanarSections::IdsSetOfSections, "Set of sections"},
    {DlgPlanarSections::IdsSection, "Section"},
    {DlgPlanarSections::IdsClickOrigin, "Click the origin point of the plane"},
    {DlgPlanarSections::IdsClickSecond, "Click second point of the plane."},
    {DlgPlanarSections::IdsClickThird, "Click third point of the plane."},
    {DlgPlanarSections::IdsClickNormal, "Click the second point to define the plane normal."},
    {DlgPlanarSections::IdsNoSection, "The number of sections is null -> End !"},
    {DlgPlanarSections::IdsExtracted, "Element n\xC2\xB0%d -> %d polyline(s) extracted."},
    {DlgPlanarSections::IdsNoneDetected, "Element n\xC2\xB0%d -> No section detected."},
    {DlgPlanarSections::IdsThickness,
     "The plane thickness is greater than the step between sections. Please change one of the two parameters."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Writes six decimals with a dot whatever the locale, since to_chars ignores it: 13.5 becomes
// 13.500000. A number too long for the 64 characters comes back as zero.
std::string Fixed(double value)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0.000000");
}

// Removal from the tree comes before the delete, so no group is left holding the freed component.
// A null pointer is ignored.
void Discard(DCompTree& doc, DComp* comp)
{
    if (!comp)
        return;
    doc.CompRemove(comp, 0);
    delete comp;
}

}  // namespace

// Builds the element list from the selection and opens the dialog on it. Returns null, with no
// window created, when no selected component can be cut. The caller owns the dialog that comes
// back.
std::unique_ptr<DlgPlanarSections> DlgPlanarSections::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgPlanarSections>(doc);
    TableSimpleOf<DComp>& list = dialog->m_Entities;
    for (unsigned long i = 0; i < doc.m_SelPoly.m_Count; ++i)
        if (doc.m_SelPoly.GetAt(i)->m_Entity && !list.IsPresent(doc.m_SelPoly.GetAt(i)))
            list.RecordNewElm_I(doc.m_SelPoly.GetAt(i));
    for (unsigned long i = 0; i < doc.m_SelSurf.m_Count; ++i)
        list.RecordNewElm_I(doc.m_SelSurf.GetAt(i));
    for (unsigned long i = 0; i < doc.m_SelCADSurf.m_Count; ++i)
        list.RecordNewElm_I(doc.m_SelCADSurf.GetAt(i));
    // Has to be read before the clouds join the list: up to here the list holds just meshes and
    // surfaces, and OnInitDialog hides the chaining and offset controls by this flag.
    dialog->m_HasSurfaces = list.m_Count > 0;
    double spacing = 1e38;
    for (unsigned long i = 0; i < doc.m_SelCloud.m_Count; ++i) {
        DCloud* comp = doc.m_SelCloud.GetAt(i);
        if (!comp->m_Entity || comp->m_Entity->GetNumber() == 0)
            continue;
        list.RecordNewElm_I(comp);
        dialog->m_HasClouds = true;
        // Estimates the point spacing as the cloud's largest dimension over the square root of its
        // point count: 2,500 points over a size of 100 give 2. With several clouds the finest
        // spacing counts.
        spacing = std::min(spacing, comp->m_Entity->m_Header.GetMaxDimension() /
                                        std::sqrt(static_cast<double>(comp->m_Entity->GetNumber())));
    }
    if (list.m_Count == 0)
        return nullptr;
    if (dialog->m_HasClouds) {
        const float s = static_cast<float>(spacing);
        // A thickness or a chaining distance far from the clouds' spacing
        // would find nothing or merge everything.
        float r = s / dialog->m_PlaneThickness;
        // Turns the ratio round when it is below 1, so one test covers values too large and too
        // small. For a spacing of 2, a thickness of 0.1 gives a ratio of 20 and is replaced by 2.
        if (r < 1.0f)
            r = 1.0f / r;
        if (r > 10.0f)
            dialog->m_PlaneThickness = s;
        // The chaining distance has more room: it is replaced beyond a factor of 100, and then by
        // ten times the spacing. For a spacing of 2, a distance of 1 gives a ratio of 2 and stays.
        r = s / dialog->m_ChainingDist;
        if (r < 1.0f)
            r = 1.0f / r;
        if (r > 100.0f)
            dialog->m_ChainingDist = 10.0f * s;
    }
    dialog->Create();
    dialog->ShowWindow(true);
    dialog->WriteControls();
    return dialog;
}

DlgPlanarSections::DlgPlanarSections(DCompTree& doc) : CmdModelessDialog(IDD, "Planar sections", &doc), m_Doc(doc)
{
    // The members get their stored values before the window exists; Start may still adapt the two
    // cloud values, and OnInitDialog then shows the outcome.
    LoadSettings();
    AddGroupBox(IDC_GROUP_PLANE, "Plane definition");
    AddRadio(IDC_TYPE_X, "X Direction ( YZ plane )", VtnStyleGroup, IDC_GROUP_PLANE);
    AddRadio(IDC_TYPE_Y, "Y Direction ( XZ plane )", 0, IDC_GROUP_PLANE);
    AddRadio(IDC_TYPE_Z, "Z Direction ( XY plane )", 0, IDC_GROUP_PLANE);
    AddRadio(IDC_TYPE_SCREEN, "Screen plane", 0, IDC_GROUP_PLANE);
    AddRadio(IDC_TYPE_3POINTS, "By 3 points", 0, IDC_GROUP_PLANE);
    AddRadio(IDC_TYPE_2POINTS, "2 points normal direction", 0, IDC_GROUP_PLANE);
    AddRadio(IDC_TYPE_2POINTS_VIEW, "2 points + 3D view", 0, IDC_GROUP_PLANE);
    const int labels[3] = {IDC_LABEL_P1, IDC_LABEL_P2, IDC_LABEL_P3};
    const char* names[3] = {"Point 1 :", "Point 2 :", "Point 3 :"};
    // The nine coordinate edits have consecutive ids from IDC_P1X, three to a point, so that
    // IDC_P1X + i always matches m_Points[i]. The row of the third point starts hidden and is
    // shown by OnPlaneType for the plane by three points.
    for (int p = 0; p < 3; ++p) {
        AddLabel(labels[p], names[p], 0, IDC_GROUP_PLANE);
        for (int c = 0; c < 3; ++c)
            AddEdit(IDC_P1X + 3 * p + c, VtnStyleSameRow | (p == 2 ? unsigned(VtnStyleHidden) : 0u), IDC_GROUP_PLANE);
    }
    AddButton(IDC_DEFINE_BY_CLICKING, "Define by clicking", 0, IDC_GROUP_PLANE);
    // Two boxes a row, so that the dialog fits a 768-pixel screen.
    AddGroupBox(IDC_CHAIN_GROUP, "Chaining sections on meshes", VtnStyleSameRow);
    AddRadio(IDC_CHAIN_0, "Do not chain section", VtnStyleGroup, IDC_CHAIN_GROUP);
    AddRadio(IDC_CHAIN_1, "Chain opened sections", 0, IDC_CHAIN_GROUP);
    AddRadio(IDC_CHAIN_2, "Chain and keep only the longest", 0, IDC_CHAIN_GROUP);
    AddRadio(IDC_CHAIN_3, "Chain and keep separate pieces", 0, IDC_CHAIN_GROUP);
    AddGroupBox(IDC_GROUP_RANGE, "Section range");
    AddLabel(4001, "Step beetween sections:", 0, IDC_GROUP_RANGE);
    AddEdit(IDC_STEP, VtnStyleSameRow, IDC_GROUP_RANGE);
    AddLabel(IDC_NB_LABEL, "Number of sections:", 0, IDC_GROUP_RANGE);
    AddEdit(IDC_NB_PLANS, VtnStyleSameRow, IDC_GROUP_RANGE);
    AddCheckBox(IDC_ALL_OVER, "All over", VtnStyleSameRow, IDC_GROUP_RANGE);
    AddGroupBox(IDC_CLOUD_GROUP, "Sections of point clouds", VtnStyleSameRow);
    AddLabel(IDC_THICKNESS_LABEL, "Plane thickness", 0, IDC_CLOUD_GROUP);
    AddEdit(IDC_PLANE_THICKNESS, VtnStyleSameRow, IDC_CLOUD_GROUP);
    AddLabel(IDC_CHAINING_LABEL, "Chaining distance", 0, IDC_CLOUD_GROUP);
    AddEdit(IDC_CHAINING_DIST, VtnStyleSameRow, IDC_CLOUD_GROUP);
    AddCheckBox(IDC_NOISE_REDUCTION, "Activate noise reduction", 0, IDC_CLOUD_GROUP);
    AddGroupBox(IDC_GROUP_DELETE, "Delete smalest sections");
    AddCheckBox(IDC_DELETE_CLOSE, "Delete closed contours less than", 0, IDC_GROUP_DELETE);
    AddEdit(IDC_MINI_CLOSED, VtnStyleSameRow, IDC_GROUP_DELETE);
    AddLabel(4002, "points", VtnStyleSameRow, IDC_GROUP_DELETE);
    AddCheckBox(IDC_DELETE_OPEN, "Delete open contours less than", 0, IDC_GROUP_DELETE);
    AddEdit(IDC_MINI_UNCLOSED, VtnStyleSameRow, IDC_GROUP_DELETE);
    AddLabel(4003, "points", VtnStyleSameRow, IDC_GROUP_DELETE);
    AddGroupBox(IDC_OFFSET_GROUP, "Offset chaining", VtnStyleSameRow);
    AddCheckBox(IDC_OFFSET_ENABLE, "Chaining with offset", 0, IDC_OFFSET_GROUP);
    AddLabel(IDC_OFFSET_LABEL, "Offset value:", 0, IDC_OFFSET_GROUP);
    AddEdit(IDC_OFFSET, VtnStyleSameRow, IDC_OFFSET_GROUP);
    AddCheckBox(IDC_OFFSET_OTHER_SIDE, "Other offset side", 0, IDC_OFFSET_GROUP);
    AddLabel(IDC_GUIDE, "Message to guide the operator during the input", VtnStyleGrow);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "PreView", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    for (int id : kTypeIds)
        OnClicked(id, [this] { OnPlaneType(); });
    OnClicked(IDC_ALL_OVER, [this] { OnAllOver(); });
    OnClicked(IDC_DELETE_CLOSE, [this] { OnDeleteChecks(); });
    OnClicked(IDC_DELETE_OPEN, [this] { OnDeleteChecks(); });
    OnClicked(IDC_DEFINE_BY_CLICKING, [this] { OnDefineByClicking(); });
    OnClicked(IDC_PREVIEW, [this] { OnPreView(); });
    for (int id : kChainIds)
        OnClicked(id, [this] { OnChainingOption(); });
    OnClicked(IDC_OFFSET_ENABLE, [this] { OnChainingOption(); });
    // Just the coordinates of the first point report typing, as the second point follows them for
    // the axis planes.
    for (int axis = 0; axis < 3; ++axis)
        OnChanged(IDC_P1X + axis, [this, axis] { OnPoint1Changed(axis); });
}

// Ends the command while the object is still a DlgPlanarSections: from the base class destructor a
// virtual call would no longer reach this class's OnStop.
DlgPlanarSections::~DlgPlanarSections()
{
    EndInDestructor();
}

// Reads the stored settings and replaces unusable ones, so that an edited or damaged profile
// cannot bring in a plane type without a radio or a coordinate that is not finite.
void DlgPlanarSections::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    auto clampInt = [&](const char16_t* key, long def, long lo, long hi) {
        // A value out of range gives the default, not the nearest limit: a stored TypePlan of 9
        // becomes 0, not 6.
        const long v = ini.Load(VtnString(key), def, kFlags);
        return static_cast<int>(v >= lo && v <= hi ? v : def);
    };
    auto finite = [&](const char16_t* key, double def) {
        const double v = ini.Load(VtnString(key), def, kFlags);
        return std::isfinite(v) ? v : def;
    };
    m_TypePlan = clampInt(u"TypePlan", 0, 0, 6);
    m_AllOver = clampInt(u"AllOver", 0, 0, 1);
    m_DeleteClose = clampInt(u"DeleteClose", 0, 0, 1);
    m_DeleteOpen = clampInt(u"DeleteOpen", 0, 0, 1);
    m_Step = finite(u"Pas", 1.0);
    m_MiniClosed = clampInt(u"MiniClosed", 3, 0, 0x7FFFFFFF);
    m_MiniUnClosed = clampInt(u"MiniUnClosed", 2, 0, 0x7FFFFFFF);
    m_NbPlans = clampInt(u"nb_plans", 1, -1, 0x7FFFFFFF);
    for (int i = 0; i < 9; ++i)
        m_Points[i] = finite(kPointKeys[i], m_Points[i]);
    m_ChainingOpt = clampInt(u"m_ChainingOpt", 0, 0, 3);
    m_OffsetEnable = clampInt(u"m_OffsetEnable", 0, 0, 1);
    m_OffsetOtherSide = clampInt(u"m_OffsetOtherSide", 0, 0, 1);
    m_Offset = static_cast<float>(finite(u"m_Offset", 0.0));
    const double chaining = finite(u"m_ChainingDist", 1.0), thickness = finite(u"m_PlaneThickness", 0.1);
    // Same limits in spirit as the MinMax checks of DoDataExchange. The test comes before the cast
    // to float, because 1e30 still fits a float while a larger double may not.
    m_ChainingDist = chaining > 0.0 && chaining < 1e30 ? static_cast<float>(chaining) : 1.0f;
    m_PlaneThickness = thickness > 0.0 && thickness < 1e30 ? static_cast<float>(thickness) : 0.1f;
}

void DlgPlanarSections::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"TypePlan"), m_TypePlan, kFlags);
    ini.Save(VtnString(u"AllOver"), m_AllOver != 0, kFlags);
    ini.Save(VtnString(u"DeleteClose"), m_DeleteClose != 0, kFlags);
    ini.Save(VtnString(u"DeleteOpen"), m_DeleteOpen != 0, kFlags);
    ini.Save(VtnString(u"Pas"), m_Step, kFlags);
    ini.Save(VtnString(u"MiniClosed"), m_MiniClosed, kFlags);
    ini.Save(VtnString(u"MiniUnClosed"), m_MiniUnClosed, kFlags);
    // The next opening starts with one section.
    ini.Save(VtnString(u"nb_plans"), 1, kFlags);
    for (int i = 0; i < 9; ++i)
        ini.Save(VtnString(kPointKeys[i]), m_Points[i], kFlags);
    ini.Save(VtnString(u"m_ChainingOpt"), m_ChainingOpt, kFlags);
    ini.Save(VtnString(u"m_OffsetEnable"), m_OffsetEnable, kFlags);
    ini.Save(VtnString(u"m_OffsetOtherSide"), m_OffsetOtherSide, kFlags);
    ini.Save(VtnString(u"m_Offset"), m_Offset, kFlags);
    ini.Save(VtnString(u"m_ChainingDist"), m_ChainingDist, kFlags);
    ini.Save(VtnString(u"m_PlaneThickness"), m_PlaneThickness, kFlags);
}

// Runs in both directions: UpdateData(true) fills the members from the controls, UpdateData(false)
// writes them back. The two Radio calls name the first button of their group and exchange the
// index of the checked one.
void DlgPlanarSections::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_TYPE_X, m_TypePlan);
    dx.Check(IDC_ALL_OVER, m_AllOver);
    dx.Check(IDC_DELETE_CLOSE, m_DeleteClose);
    dx.Check(IDC_DELETE_OPEN, m_DeleteOpen);
    for (int i = 0; i < 9; ++i)
        dx.Text(IDC_P1X + i, m_Points[i]);
    dx.Text(IDC_STEP, m_Step);
    dx.Text(IDC_MINI_CLOSED, m_MiniClosed);
    dx.Text(IDC_MINI_UNCLOSED, m_MiniUnClosed);
    dx.Text(IDC_NB_PLANS, m_NbPlans);
    dx.Radio(IDC_CHAIN_0, m_ChainingOpt);
    dx.Check(IDC_OFFSET_ENABLE, m_OffsetEnable);
    dx.Check(IDC_OFFSET_OTHER_SIDE, m_OffsetOtherSide);
    dx.Text(IDC_OFFSET, m_Offset);
    dx.Text(IDC_CHAINING_DIST, m_ChainingDist);
    dx.MinMax(m_ChainingDist, 1e-30f, 1e30f);
    dx.Text(IDC_PLANE_THICKNESS, m_PlaneThickness);
    dx.MinMax(m_PlaneThickness, 1e-30f, 1e30f);
    dx.Check(IDC_NOISE_REDUCTION, m_NoiseReduction);
    dx.Text(IDC_GUIDE, m_Guide);
}

void DlgPlanarSections::WriteControls()
{
    // Writing the point edits notifies as typing does: not a change of plane.
    const bool was = m_Writing;
    m_Writing = true;
    UpdateData(false);
    m_Writing = was;
}

// Brings the controls into line with the loaded settings. The four handlers called here begin by
// reading the controls back, so the members are written out first; otherwise they could be
// replaced by what the controls held before.
bool DlgPlanarSections::OnInitDialog()
{
    m_Writing = true;
    VtnDialog::OnInitDialog();
    m_Writing = false;
    WriteControls();
    OnPlaneType();
    OnAllOver();
    OnDeleteChecks();
    OnChainingOption();
    SetItemBold(IDC_GUIDE, true);
    ShowItem(IDC_GUIDE, false);
    // Comes after OnChainingOption, which may have shown the offset controls because of a stored
    // chaining option. Without surfaces these settings have no use, as clouds are cut with their
    // own thickness and chaining distance.
    if (!m_HasSurfaces) {
        EnableItem(IDC_CHAIN_GROUP, false);
        for (int id : kChainIds)
            ShowItem(id, false);
        for (int id : {int(IDC_OFFSET_GROUP), int(IDC_OFFSET_ENABLE), int(IDC_OFFSET), int(IDC_OFFSET_LABEL),
                       int(IDC_OFFSET_OTHER_SIDE)})
            ShowItem(id, false);
    }
    if (!m_HasClouds) {
        EnableItem(IDC_CLOUD_GROUP, false);
        for (int id : {int(IDC_THICKNESS_LABEL), int(IDC_PLANE_THICKNESS), int(IDC_CHAINING_LABEL),
                       int(IDC_CHAINING_DIST), int(IDC_NOISE_REDUCTION)})
            ShowItem(id, false);
    }
    return true;
}

// Shows the point edits that the chosen plane type needs and renews the marker. It first shows and
// enables the six edits of points 1 and 2, so the cases below just state what differs; types 5 and
// 6 need no change.
void DlgPlanarSections::OnPlaneType()
{
    UpdateData(true);
    if (m_TypePlan < 0 || m_TypePlan > 6)
        m_TypePlan = 0;
    for (int i = 0; i < 6; ++i) {
        EnableItem(IDC_P1X + i, true);
        ShowItem(IDC_P1X + i, true);
    }
    ShowItem(IDC_LABEL_P2, true);
    ShowItem(IDC_LABEL_P3, false);
    for (int i = 6; i < 9; ++i)
        ShowItem(IDC_P1X + i, false);
    switch (m_TypePlan) {
    case 0:
    case 1:
    case 2:
        // For an axis plane the second point is the first moved by 1 along the axis. With type 1
        // and a first point (2, 5, 7) it becomes (2, 6, 7), and just the Y edit of point 1 stays
        // enabled, since the other coordinates do not move the plane.
        for (int c = 0; c < 3; ++c)
            m_Points[3 + c] = m_Points[c] + (c == m_TypePlan ? 1.0 : 0.0);
        WriteControls();
        for (int i = 0; i < 6; ++i)
            EnableItem(IDC_P1X + i, i == m_TypePlan);
        break;
    case 3:
        // The screen plane takes its normal from the view, so one point is enough.
        ShowItem(IDC_LABEL_P2, false);
        for (int i = 3; i < 6; ++i)
            ShowItem(IDC_P1X + i, false);
        break;
    case 4:
        ShowItem(IDC_LABEL_P3, true);
        for (int i = 6; i < 9; ++i)
            ShowItem(IDC_P1X + i, true);
        break;
    default:
        break;
    }
    UpdatePlaneMarker();
}

// Follows the typing in the one enabled coordinate of an axis plane. Since axis is 0 to 2, the
// test against m_TypePlan also turns away the other plane types. Writes made by the dialog itself
// are skipped through m_Writing.
void DlgPlanarSections::OnPoint1Changed(int axis)
{
    if (!IsWindow() || m_Writing || m_TypePlan != axis)
        return;
    double v = 0.0;
    // Half-typed text such as a lone minus sign is no number: the last valid plane stays until the
    // text can be read.
    if (!VtnUiNumberText::ParseReal(GetItemText(IDC_P1X + axis), v) || !std::isfinite(v))
        return;
    m_Points[axis] = v;
    m_Points[3 + axis] = v + 1.0;
    // Just the matching edit of point 2 is written. Writing the whole dialog back would also
    // reformat the field the user is typing in. Typing 12.5 puts 13.500000 here.
    m_Writing = true;
    SetItemText(IDC_P2X + axis, Fixed(v + 1.0));
    m_Writing = false;
    UpdatePlaneMarker();
}

void DlgPlanarSections::OnAllOver()
{
    UpdateData(true);
    ShowItem(IDC_NB_PLANS, !m_AllOver);
    EnableItem(IDC_NB_LABEL, !m_AllOver);
    // A count of -1 means "all over" to the cutting and is accepted from the settings; once the
    // box is unticked it would keep that meaning, so it becomes 1.
    if (!m_AllOver && m_NbPlans < 0)
        m_NbPlans = 1;
    WriteControls();
}

// Greys the limit of a filter that is off. The number stays in its member, and ComputeSections
// passes 0 in its place.
void DlgPlanarSections::OnDeleteChecks()
{
    UpdateData(true);
    EnableItem(IDC_MINI_CLOSED, m_DeleteClose != 0);
    EnableItem(IDC_MINI_UNCLOSED, m_DeleteOpen != 0);
}

// The offset group appears when a chaining option is chosen, and its value and side when the
// offset is switched on as well. Hidden controls keep their values.
void DlgPlanarSections::OnChainingOption()
{
    UpdateData(true);
    const bool chained = m_ChainingOpt != 0;
    ShowItem(IDC_OFFSET_GROUP, chained);
    ShowItem(IDC_OFFSET_ENABLE, chained);
    const bool offset = chained && m_OffsetEnable;
    ShowItem(IDC_OFFSET, offset);
    ShowItem(IDC_OFFSET_LABEL, offset);
    ShowItem(IDC_OFFSET_OTHER_SIDE, offset);
}

// Local to world for a point. Without an active coordinate system the two are the same and the
// point comes back unchanged.
GPointDouble DlgPlanarSections::ToWorld(const GPointDouble& p) const
{
    return m_Doc.m_ActiveCoorSys ? m_Doc.m_ActiveCoorSys->m_LocalToWorld * p : p;
}

// Converts a direction as the difference of two converted points, which cancels the shift of the
// system. With an origin at (10,0,0), the direction (1,0,0) taken at (0,0,0) goes through (10,0,0)
// and (11,0,0) and stays (1,0,0).
GVector3 DlgPlanarSections::ToWorld(const GVector3& v, const GPointDouble& at) const
{
    if (!m_Doc.m_ActiveCoorSys)
        return v;
    const GPointDouble a = ToWorld(at), b = ToWorld(GPointDouble(at.x + v.x, at.y + v.y, at.z + v.z));
    return GVector3(b.x - a.x, b.y - a.y, b.z - a.z);
}

// Gives a point of the plane and its normal, both in the active coordinate system; callers convert
// them with ToWorld. The normal is not brought to unit length, and it is zero when the points do
// not span a plane, for example when two of them coincide.
void DlgPlanarSections::GetPlane(GPointDouble& point, GVector3& direction)
{
    const GPointDouble p1(m_Points[0], m_Points[1], m_Points[2]), p2(m_Points[3], m_Points[4], m_Points[5]),
        p3(m_Points[6], m_Points[7], m_Points[8]);
    point = p1;
    GVector3 view = m_Doc.GetViewDirection();
    if (m_Doc.m_ActiveCoorSys) {
        // The document gives the view in world coordinates, while the points are local. Without
        // this step, types 3 and 6 would mix the two systems.
        const GPointDouble o = m_Doc.m_ActiveCoorSys->ToLocal(GPointDouble(0, 0, 0)),
                           e = m_Doc.m_ActiveCoorSys->ToLocal(GPointDouble(view.x, view.y, view.z));
        view = GVector3(e.x - o.x, e.y - o.y, e.z - o.z);
    }
    const GVector3 d12(p2.x - p1.x, p2.y - p1.y, p2.z - p1.z), d13(p3.x - p1.x, p3.y - p1.y, p3.z - p1.z);
    switch (m_TypePlan) {
    case 0: direction = GVector3(1, 0, 0); break;
    case 1: direction = GVector3(0, 1, 0); break;
    case 2: direction = GVector3(0, 0, 1); break;
    case 3: direction = view; break;
    case 4: direction = d12 ^ d13; break;
    case 5: direction = d12; break;
    // Type 6: the plane holds both points and the line of sight, so its normal is square to both.
    // Points one unit apart along X, seen along (0,0,-1), give (0,1,0).
    default: direction = d12 ^ view; break;
    }
}

void DlgPlanarSections::DeletePreview()
{
    Discard(m_Doc, m_Preview);
    m_Preview = nullptr;
}

void DlgPlanarSections::UpdatePlaneMarker()
{
    // The preview belongs to the former plane. With it gone, OnOK cuts again instead of storing a
    // section of the old plane.
    DeletePreview();
    GPointDouble point;
    GVector3 direction;
    GetPlane(point, direction);
    if (!m_Marker) {
        m_Marker = new DPoint(ToWorld(point));
        m_Marker->m_PointSize = 10.0f;
        m_Doc.m_GroupTemp->Insert(m_Marker, 0);
    } else {
        // The marker is moved, not created again. Its display list holds the old position, so it
        // is dropped for the next drawing to build a new one.
        m_Marker->m_Entity->x = ToWorld(point).x;
        m_Marker->m_Entity->y = ToWorld(point).y;
        m_Marker->m_Entity->z = ToWorld(point).z;
        m_Marker->DeleteDisplayList();
    }
    // The normal of the screen plane runs along the line of sight and would be seen end on, so an
    // arrow left from another type is removed.
    if (m_TypePlan == 3) {
        Discard(m_Doc, m_Arrow);
        m_Arrow = nullptr;
        m_Doc.Invalidate(0);
        return;
    }
    const double length = std::sqrt(direction * direction);
    // A zero normal is left as it is, which avoids dividing by zero; the arrow then shrinks to its
    // start point.
    if (length > 0.0)
        direction = direction * (1.0 / length);
    const GVector3 along = ToWorld(direction, point);
    const GPointDouble start = ToWorld(point);
    GPointDouble end;
    // Here the second point was given by the user, so the segment ends exactly there.
    if (m_TypePlan == 5 || m_TypePlan == 6) {
        end = ToWorld(GPointDouble(m_Points[3], m_Points[4], m_Points[5]));
    } else {
        // Dividing by the view scale keeps the arrow's size on screen: at scale 2 it is half as
        // long in the model as at scale 1. The negated test also catches NaN, and a missing scene
        // counts as scale 1.
        double scale = m_Doc.m_CurScene ? m_Doc.m_CurScene->GetViewScale() : 0.0;
        if (!(scale > 0.0) || !std::isfinite(scale))
            scale = 1.0;
        const double pixels = kMarkerPixels / scale;
        end = GPointDouble(start.x + along.x * pixels, start.y + along.y * pixels, start.z + along.z * pixels);
    }
    if (!m_Arrow) {
        m_Arrow = new DMultiLine(new GMultiLine());
        m_Doc.m_GroupTemp->Insert(m_Arrow, 0);
    }
    m_Arrow->m_Entity->Clear();
    m_Arrow->m_Entity->InsertLast(start, -1.0f);
    m_Arrow->m_Entity->InsertLast(end, -1.0f);
    // The line was refilled in place, so both its box and its display list still describe the old
    // segment.
    m_Arrow->UpdateBoundingBox();
    m_Arrow->DeleteDisplayList();
    // In the 2-points-and-view case the segment lies in the plane: no arrow.
    m_Arrow->m_ArrowCount = m_TypePlan == 6 ? 0 : 1;
    m_Arrow->m_ArrowPosition = 1.0f;
    m_Doc.Invalidate(0);
}

void DlgPlanarSections::ShowGuide(int stringId)
{
    m_Guide = Text(stringId);
    ShowItem(IDC_GUIDE, true);
    WriteControls();
}

// Takes the points of the plane from clicks in the view: one for types 0 to 3, two for types 5 and
// 6, three for type 4. The dialog is disabled meanwhile, so its buttons cannot start another
// action during the wait.
void DlgPlanarSections::OnDefineByClicking()
{
    const CmdAliveToken alive = AliveToken();
    ShowGuide(IdsClickOrigin);
    EnableWindow(false);
    auto* input = new DlgPoint(&m_Doc);
    input->AttachDialog(this);
    int status = DlgPoint::Abort;
    auto pick = [&](int index) {
        GPointDouble p;
        status = input->GetPoint(p, nullptr, nullptr, 1, 0);
        // When the command has ended during the wait, the lambda returns before it touches a
        // member; the && conditions below then stop the sequence without reading m_TypePlan.
        if (status != DlgPoint::PointGiven || !alive)
            return false;
        // Clicks arrive in world coordinates, whereas m_Points and the edits are local.
        if (m_Doc.m_ActiveCoorSys)
            p = m_Doc.m_ActiveCoorSys->ToLocal(p);
        m_Points[3 * index] = p.x;
        m_Points[3 * index + 1] = p.y;
        m_Points[3 * index + 2] = p.z;
        WriteControls();
        return true;
    };
    if (pick(0) && m_TypePlan >= 4) {
        ShowGuide(m_TypePlan == 5 ? IdsClickNormal : IdsClickSecond);
        if (pick(1) && m_TypePlan == 4) {
            ShowGuide(IdsClickThird);
            pick(2);
        }
    }
    // The status Deleted says that the input object is already gone, and a second delete would be
    // wrong. This comes before the alive test, because the input has to be freed even when the
    // dialog has ended.
    if (status != DlgPoint::Deleted)
        delete input;
    if (!alive)
        return;
    // Also runs after an interrupted input: points already clicked are kept, and for an axis plane
    // the second point is derived anew from the first.
    OnPlaneType();
    ShowItem(IDC_GUIDE, false);
    EnableWindow(true);
}

// With clouds in the list, the plane thickness has to stay below the step; equal values are
// refused as well. A thickness of 0.1 with a step of 1 passes. Without clouds the thickness is not
// used and nothing is checked.
bool DlgPlanarSections::ThicknessRefused()
{
    if (!m_HasClouds || m_PlaneThickness < m_Step)
        return false;
    VtnUi::MessageBox(Text(IdsThickness), MB_OK | MB_ICONERROR);
    return true;
}

void DlgPlanarSections::OnPreView()
{
    VtnCursor wait(VTN_WAIT_CURSOR);
    // The order counts: UpdateData brings the typed thickness and step into the members that the
    // check then compares.
    if (!UpdateData(true) || ThicknessRefused())
        return;
    ComputeSections();
}

// Cuts the display meshes of a CAD surface as one body. Returns false when there are no meshes, so
// the element gets no line in the report; true means it was cut, even if sections stays empty.
bool DlgPlanarSections::CutCadSurface(VtnDT_Surface& cad, const GVector3& direction, GPointDouble point, long count,
                                      long minClosed, long minOpen, float offset,
                                      std::unique_ptr<TableSimpleOf<GMultiLine>>& sections)
{
    // The meshes and lines belong to the CAD object's cache.
    TableSimpleOf<GPolyhedron> meshes;
    TableSimpleOf<GMultiLine> freeEdges, sharedEdges, uIso, vIso;
    cad.DisplayListGet(meshes, freeEdges, sharedEdges, uIso, vIso, nullptr);
    if (meshes.m_Count == 0)
        return false;
    // The merge gets copies, because the cached meshes are still needed for displaying the object.
    TableSimpleOf<GPolyhedron> copies;
    for (unsigned long i = 0; i < meshes.m_Count; ++i)
        if (auto* copy = dynamic_cast<GPolyhedron*>(meshes.GetAt(i)->GetCopy()))
            copies.RecordNewElm_I(copy);
    GPolyhedron local;
    local.AddCompound(copies, 0, nullptr);
    CmdThermometer progress;
    sections.reset(local.SectionPlane(direction, point, count, m_Step, minClosed, minOpen, m_ChainingOpt, offset,
                                      &progress, 0.0));
    const short type = cad.m_Object->TypeGet();
    if (!sections || sections->m_Count == 0 || (type != 400 && type != 401 && type != 402))
        return true;
    // The faces are meshed apart: their sections meet end to end within the
    // surfaces' deviation, kept between a millionth and a hundredth of the
    // part's size and below the step between planes.
    GPointDouble lo, hi;
    local.GetBoundingBox(lo, hi, 0);
    const double d = std::sqrt(GPointDouble::DistSquare(lo, hi));
    double t = std::clamp(PrefGlobal.m_DefaultCADSurfaceDeviation, d / 1000000.0, d / 100.0);
    const double step = std::fabs(m_Step);
    // With several planes the joining distance must not reach the neighbouring plane, or lines of
    // two sections could be joined. A size of 1000 allows up to 10; with a step of 2 a distance of
    // 10 is cut to 1.98. A single plane needs no such limit.
    if ((count > 1 || count == -1) && step != 0.0 && t > step)
        t = 0.99 * step;
    std::unique_ptr<TableSimpleOf<GMultiLine>> chained(GMultiLine::ChainSegment(*sections, 1, float(t), 0.0f));
    if (chained && chained->m_Count > 0) {
        // The table does not delete its lines, so the replaced pieces are freed one by one before
        // the chained table takes their place. If the chaining gives nothing, the unchained pieces
        // remain the result.
        for (unsigned long i = 0; i < sections->m_Count; ++i)
            delete sections->GetAt(i);
        sections = std::move(chained);
    } else if (chained) {
        chained.reset();
    }
    return true;
}

// Cuts the listed elements with the current members and replaces the preview. Callers have read
// the controls and checked the thickness beforehand. No section at all leaves m_Preview null, and
// the former preview is gone too.
void DlgPlanarSections::ComputeSections()
{
    GPointDouble point;
    GVector3 direction;
    GetPlane(point, direction);
    // The direction goes first: its conversion starts from the point in local coordinates, which
    // the next line overwrites.
    direction = ToWorld(direction, point);
    point = ToWorld(point);
    long count = m_NbPlans;
    if (m_AllOver) {
        count = -1;
    } else if (count == 0) {
        VtnUi::MessageBox(Text(IdsNoSection), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const long minClosed = m_DeleteClose ? m_MiniClosed : 0, minOpen = m_DeleteOpen ? m_MiniUnClosed : 0;
    float offset = m_OffsetEnable ? m_Offset : 0.0f;
    // The other side is the same distance with the sign turned: 2.5 becomes -2.5.
    if (m_OffsetOtherSide)
        offset = -offset;
    std::string report;
    auto results = std::make_unique<TableSimpleOf<GMultiLine>>();
    for (unsigned long i = 0; i < m_Entities.m_Count; ++i) {
        DComp* entity = m_Entities.GetAt(i);
        std::unique_ptr<TableSimpleOf<GMultiLine>> sections;
        // Tells a skipped element from one without a result. For meshes, clouds and surfaces it is
        // raised before the cutting, so an empty result is still reported. A return inside the
        // lambda ends just this element's work, and the loop goes on.
        bool cut = false;
        CmdFailure::Guard([&] {
            CmdThermometer progress;
            if (auto* mesh = dynamic_cast<DPolyhedron*>(entity)) {
                if (!mesh->m_Entity)
                    return;
                cut = true;
                sections.reset(mesh->m_Entity->SectionPlane(direction, point, count, m_Step, minClosed, minOpen,
                                                            m_ChainingOpt, offset, &progress, 0.0));
            } else if (auto* cloud = dynamic_cast<DCloud*>(entity)) {
                if (!cloud->m_Entity)
                    return;
                cut = true;
                sections.reset(cloud->m_Entity->SectionPlane(direction, point, count, m_Step, minClosed, minOpen,
                                                             m_PlaneThickness, m_ChainingDist, m_NoiseReduction != 0,
                                                             &progress));
            } else if (auto* surf = dynamic_cast<DSurf*>(entity)) {
                if (!surf->m_Entity)
                    return;
                char error[256] = {};
                // A surface has no mesh of its own to cut, so a temporary one is made. It is freed
                // at the end of this branch, and the sections outlive it.
                std::unique_ptr<GPolyhedron> made(surf->m_Entity->GetPolyCompound(0, 0.0f, &progress, error, 0.0f));
                if (!made)
                    return;
                GPolyhedron local;
                GPolyhedron::Swap(local, *made);
                cut = true;
                sections.reset(local.SectionPlane(direction, point, count, m_Step, minClosed, minOpen, m_ChainingOpt,
                                                  offset, &progress, 0.0));
            } else if (auto* cad = dynamic_cast<VtnDT_Surface*>(entity)) {
                if (!cad->m_Object)
                    return;
                cut = CutCadSurface(*cad, direction, point, count, minClosed, minOpen, offset, sections);
            }
        });
        if (!cut)
            continue;
        char line[256];
        if (sections && sections->m_Count > 0) {
            // The number is the place in m_Entities counted from 1, so skipped elements leave
            // gaps: the third element with four lines reads "3 -> 4 polyline(s)".
            std::snprintf(line, sizeof line, Text(IdsExtracted).c_str(), static_cast<int>(i + 1),
                          static_cast<int>(sections->m_Count));
            *results += *sections;
        } else {
            std::snprintf(line, sizeof line, Text(IdsNoneDetected).c_str(), static_cast<int>(i + 1));
        }
        report += std::string(line) + "\r\n";
    }
    m_Report = report;
    if (!report.empty())
        CNotifier::DisplayNotifier(VtnString::FromUtf8(report.c_str()), 0, 0, 0, 0, VtnString("Arial"), nullptr, 100,
                                   3000, 7, 0, 10, 30, 40, 25);
    DeletePreview();
    // A single line becomes a plain line component, several become one set. The set takes over the
    // table, hence the release; in the other case the table is dropped and its line lives on in
    // the component.
    if (results->m_Count == 1) {
        auto* line = new DMultiLine(results->GetAt(0));
        line->SetName(VtnString::FromUtf8(Text(IdsSection).c_str()).m_Wide);
        m_Preview = line;
    } else if (results->m_Count > 1) {
        auto* set = new DSetMultiLine(results.release());
        set->SetName(VtnString::FromUtf8(Text(IdsSetOfSections).c_str()).m_Wide);
        m_Preview = set;
    }
    if (m_Preview) {
        // The preview is drawn at least 4 wide to stand out. Its own width is remembered, so a
        // line of width 1 is shown with 4 and stored with 1 by OnOK.
        m_PreviewWidth = m_Preview->m_LineWidth;
        if (m_Preview->m_LineWidth < 4.0f)
            m_Preview->m_LineWidth = 4.0f;
        m_Doc.m_GroupTemp->Insert(m_Preview, 0);
    }
    m_Doc.Invalidate(0);
}

void DlgPlanarSections::OnOK()
{
    if (!UpdateData(true) || ThicknessRefused())
        return;
    // Settings are saved as soon as the entries are accepted, whether or not a section is found
    // afterwards.
    SaveSettings();
    // A preview on display is stored as it is; the cutting runs here just when there is none.
    if (!m_Preview) {
        VtnCursor wait(VTN_WAIT_CURSOR);
        ComputeSections();
    }
    if (DComp* result = m_Preview) {
        m_Preview = nullptr;
        result->MakeGenericName(*m_Doc.m_Root, m_Doc.m_GroupTrash, nullptr, 0);
        // The source name is added when it is unambiguous, that is when a single element was cut.
        if (m_Entities.m_Count == 1)
            result->SetName(
                VtnString::FromUtf8((result->GetName().ToUtf8() + " " + m_Entities.GetAt(0)->GetName().ToUtf8()).c_str())
                    .m_Wide);
        result->m_LineWidth = m_PreviewWidth;
        m_Doc.CompInsertUndo(result, 0, m_Doc.m_GroupContour, 1, 0);
    }
    Stop();
}

void DlgPlanarSections::OnStop()
{
    DGroup* temp = m_Doc.m_GroupTemp;
    // Empties the whole temporary group from its end, which covers preview, marker and arrow. The
    // loop ends because Discard takes the child out of the group. The three pointers are therefore
    // just cleared below; deleting them again would free them twice.
    while (temp && temp->m_Children.m_Count > 0)
        Discard(m_Doc, temp->m_Children.GetAt(temp->m_Children.m_Count - 1));
    m_Preview = nullptr;
    m_Marker = nullptr;
    m_Arrow = nullptr;
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_PLANAR_SECTIONS = 32820 };

void OnPlanarSections(WndChild& child)
{
    if (auto dialog = DlgPlanarSections::Start(*child.GetTree())) {
        // The dialog outlives this call: it is first told to delete itself on closing, then
        // released from the pointer that would destroy it here. A null result means there was
        // nothing to cut, and no dialog opens.
        dialog->DeleteOnClose();
        dialog.release();
    }
}

void OnUpdatePlanarSections(WndChild& child, VtnCmdUI& ui)
{
    // Looks at the selection counts alone. A selected cloud without points enables the command,
    // but Start leaves it out and may return null.
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelPoly.m_Count > 0 || doc.m_SelSurf.m_Count > 0 || doc.m_SelCloud.m_Count > 0 ||
              doc.m_SelCADSurf.m_Count > 0);
}

const CommandRegistration s_PlanarSections(ID_PLANAR_SECTIONS, &OnPlanarSections, &OnUpdatePlanarSections);

}  // namespace

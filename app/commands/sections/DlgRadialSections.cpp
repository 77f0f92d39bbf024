/*
 * Cuts the selected meshes, and meshes made from the selected surfaces, with planes fanned around
 * an axis the user clicks. Start gathers the meshes, opens the dialog and puts an axis marker in
 * the temporary group; each change of axis redraws that marker and drops the preview.
 * ComputeSections builds a new preview from all meshes, either as plain sections or as
 * quadrangular contours, and OnOK hands it to the contour group. The preview and the marker belong
 * to the dialog until then, so OnStop deletes whatever is still held.
 */
#include "app/commands/sections/DlgRadialSections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CNotifier.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"RadialSections";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// Each key array runs in the order x, y, z, which LoadSettings and SaveSettings rely on when they
// index it beside the coordinates. Renaming a key loses the value already stored under it.
const char16_t* const kFirstKeys[3] = {u"m_FirstPoint.xx", u"m_FirstPoint.yy", u"m_FirstPoint.zz"};
const char16_t* const kSecondKeys[3] = {u"m_SecondPoint.xx", u"m_SecondPoint.yy", u"m_SecondPoint.zz"};
constexpr unsigned long kYellow = 0x00FFFF;  // COLORREF: red 255, green 255, blue 0

// ComputeSections uses two of these as printf formats: IdsExtracted needs two %d, element number
// then polyline count, and IdsNoneDetected needs one. The bytes C2 B0 are the UTF-8 degree sign,
// hence the FromUtf8 on display.
const CmdTextEntry kTexts[] = {
    {DlgRadialSections::IdsNoResult, "Error ! No result !."},
    {DlgRadialSections::IdsExtracted, "Element n\xC2\xB0%d -> %d polyline(s) extracted."},
    {DlgRadialSections::IdsNoneDetected, "Element n\xC2\xB0%d -> No section detected."},
    {DlgRadialSections::IdsRadialSections, "Radial sections "},
    {DlgRadialSections::IdsQuadrangles, "Quadrangular contours "},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Takes a component out of the document before freeing it, so the tree is not left pointing at
// freed memory. Null is accepted, which lets callers discard a preview or marker that was never
// made.
void Discard(DCompTree& doc, DComp* comp)
{
    if (!comp)
        return;
    doc.CompRemove(comp, 0);
    delete comp;
}

GPointDouble Point(const GVertex& v) { return GPointDouble(v.x, v.y, v.z); }

}  // namespace

// Turns neighbouring radial polylines into closed four-point contours. It consumes its argument:
// the polylines and their table are deleted here, and the caller owns the returned table, which is
// empty when fewer than two polylines come in.
TableSimpleOf<GMultiLine>* DlgRadialSections::Quadrangles(TableSimpleOf<GMultiLine>* radial)
{
    auto* quads = new TableSimpleOf<GMultiLine>();
    const unsigned long n = radial->m_Count;
    // Joins points of equal index on two polylines, up to the shorter one: with 5 and 4 points, k
    // runs from 0 to 2 and gives 3 quads. Testing k + 1 < points rather than k < points - 1 keeps
    // an empty polyline from wrapping the unsigned count.
    auto pair = [&](const GMultiLine& a, const GMultiLine& b) {
        const unsigned long points = std::min(a.GetNumber(), b.GetNumber());
        for (unsigned long k = 0; k + 1 < points; ++k) {
            auto* q = new GMultiLine();
            q->InsertLast(Point(*a.GetVertex(k)), -1.0f);
            q->InsertLast(Point(*b.GetVertex(k)), -1.0f);
            q->InsertLast(Point(*b.GetVertex(k + 1)), -1.0f);
            q->InsertLast(Point(*a.GetVertex(k + 1)), -1.0f);
            q->Close();
            quads->RecordNewElm_I(q);
        }
    };
    if (n > 1) {
        // The last polyline is paired with the first to close the turn. With 4 polylines the pairs
        // are (3,0), then (2,3), (1,2) and (0,1).
        pair(*radial->GetAt(n - 1), *radial->GetAt(0));
        for (unsigned long j = n - 1; j >= 1; --j)
            pair(*radial->GetAt(j - 1), *radial->GetAt(j));
    }
    radial->DeleteAll();
    delete radial;
    return quads;
}

// Returns null, with no window created, when the selection yields no mesh. Otherwise the dialog is
// already shown and its marker is in the temporary group when the caller receives it.
std::unique_ptr<DlgRadialSections> DlgRadialSections::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgRadialSections>(doc);
    TableSimpleOf<GPolyhedron>& list = dialog->m_Meshes;
    for (unsigned long i = 0; i < doc.m_SelPoly.m_Count; ++i) {
        GPolyhedron* mesh = doc.m_SelPoly.GetAt(i)->m_Entity;
        // Two selected components can share one mesh; listing it once avoids cutting it twice and
        // doubling the polylines.
        if (mesh && !list.IsPresent(mesh))
            list.RecordNewElm_I(mesh);
    }
    for (unsigned long i = 0; i < doc.m_SelSurf.m_Count; ++i) {
        DSurf* surf = doc.m_SelSurf.GetAt(i);
        if (!surf->m_Entity)
            continue;
        // Each surface is converted under its own guard, so one that fails is left out and the
        // remaining ones are still tried.
        CmdFailure::Guard([&] {
            CmdThermometer progress;
            char error[256] = {};
            if (GPolyhedron* made = surf->m_Entity->GetPolyCompound(0, 0.0f, &progress, error, 0.0f)) {
                // A mesh made here exists only for this command, unlike the selected ones, so it
                // is also recorded in m_Compounds and not just in the list to cut.
                dialog->m_Compounds.emplace_back(made);
                list.RecordNewElm_I(made);
            }
        });
    }
    if (list.m_Count == 0)
        return nullptr;
    dialog->Create();
    dialog->ShowWindow(true);
    auto* marker = new DMultiLine(new GMultiLine());
    unsigned long colour = kYellow;
    const unsigned long reverse = DAspect::ColorReverse(kYellow);
    // Yellow is kept unless its reverse colour lies further from the background, so the marker
    // stays visible on a yellowish background too.
    if (DAspect::ColorDistance(reverse, doc.m_BackColor1) > DAspect::ColorDistance(kYellow, doc.m_BackColor1))
        colour = reverse;
    marker->SetColors(colour);
    dialog->m_Marker = marker;
    doc.m_GroupTemp->Insert(marker, 0);
    // Must come after m_Marker is set, since without a marker this returns before drawing or
    // choosing which controls to show. An axis restored from the profile appears at once.
    dialog->UpdateAxisMarker();
    dialog->UpdateData(false);
    return dialog;
}

DlgRadialSections::DlgRadialSections(DCompTree& doc) : CmdModelessDialog(IDD, "Radial sections", &doc), m_Doc(doc)
{
    LoadSettings();
    AddButton(IDC_DEFINE_AXIS, "Define axis");
    AddLabel(IDC_NB_LABEL, "Number of sections around axis:");
    AddEdit(IDC_NB_SECTIONS, VtnStyleSameRow);
    AddCheckBox(IDC_COMP_PARAL, "Compute parallels to make quadrangular contours ");
    AddLabel(IDC_MINI_LABEL, "Minimum distance between two parallels:");
    AddEdit(IDC_MINI_PARAL, VtnStyleSameRow);
    AddLabel(IDC_MAXI_LABEL, "Maximum distance between two parallels:");
    AddEdit(IDC_MAXI_PARAL, VtnStyleSameRow);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "Preview", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnClicked(IDC_DEFINE_AXIS, [this] { OnDefineAxis(); });
    OnClicked(IDC_COMP_PARAL, [this] { OnCompParal(); });
    OnClicked(IDC_PREVIEW, [this] { OnPreview(); });
}

// Called here because the members and overrides of this class are already gone when the base
// destructor runs.
DlgRadialSections::~DlgRadialSections() { EndInDestructor(); }

// The current member values serve as defaults for missing keys. Going by the edit fields they
// feed, m_OrigineZ is the number of sections and m_OrigineY the minimum distance between
// parallels.
void DlgRadialSections::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    m_OrigineZ = static_cast<int>(ini.Load(VtnString(u"m_OrigineZ"), long(m_OrigineZ), kFlags));
    m_CompParal = ini.Load(VtnString(u"m_CompParal"), long(m_CompParal), kFlags) != 0;
    m_OrigineY = static_cast<float>(ini.Load(VtnString(u"m_OrigineY"), m_OrigineY, kFlags));
    m_MaxiParal = static_cast<float>(ini.Load(VtnString(u"m_MaxiParal"), m_MaxiParal, kFlags));
    double* first[3] = {&m_FirstPoint.x, &m_FirstPoint.y, &m_FirstPoint.z};
    double* second[3] = {&m_SecondPoint.x, &m_SecondPoint.y, &m_SecondPoint.z};
    for (int c = 0; c < 3; ++c) {
        *first[c] = ini.Load(VtnString(kFirstKeys[c]), *first[c], kFlags);
        *second[c] = ini.Load(VtnString(kSecondKeys[c]), *second[c], kFlags);
    }
    // What a hand-edited profile holds is brought back into the ranges the
    // dialog accepts.
    m_OrigineZ = std::clamp(m_OrigineZ, 1, int(kMaxSections));
    if (!std::isfinite(m_OrigineY))
        m_OrigineY = 1.0f;
    if (!std::isfinite(m_MaxiParal))
        m_MaxiParal = 2.0f;
    // One bad coordinate resets its whole point to the origin. If both points end there,
    // AxisDefined is false and the user has to click an axis first.
    for (GPointDouble* p : {&m_FirstPoint, &m_SecondPoint})
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
            *p = GPointDouble(0, 0, 0);
}

void DlgRadialSections::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_OrigineZ"), m_OrigineZ, kFlags);
    ini.Save(VtnString(u"m_CompParal"), m_CompParal, kFlags);
    ini.Save(VtnString(u"m_OrigineY"), m_OrigineY, kFlags);
    ini.Save(VtnString(u"m_MaxiParal"), m_MaxiParal, kFlags);
    // An undefined axis is not written, so the last usable one stays in the profile; the other
    // settings are saved either way.
    if (!AxisDefined())
        return;
    const double first[3] = {m_FirstPoint.x, m_FirstPoint.y, m_FirstPoint.z};
    const double second[3] = {m_SecondPoint.x, m_SecondPoint.y, m_SecondPoint.z};
    for (int c = 0; c < 3; ++c) {
        ini.Save(VtnString(kFirstKeys[c]), first[c], kFlags);
        ini.Save(VtnString(kSecondKeys[c]), second[c], kFlags);
    }
}

void DlgRadialSections::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_MAXI_PARAL, m_MaxiParal);
    dx.Text(IDC_MINI_PARAL, m_OrigineY);
    dx.Text(IDC_NB_SECTIONS, m_OrigineZ);
    // The cut divides the full turn by the count: none is refused.
    dx.MinMax(m_OrigineZ, 1, int(kMaxSections));
    dx.Check(IDC_COMP_PARAL, m_CompParal);
}

// The points must lie further apart than the absolute accuracy, otherwise there is no direction to
// turn around. A NaN coordinate also gives false, because the comparison fails.
bool DlgRadialSections::AxisDefined() const
{
    const double dx = m_SecondPoint.x - m_FirstPoint.x, dy = m_SecondPoint.y - m_FirstPoint.y,
                 dz = m_SecondPoint.z - m_FirstPoint.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) > Util1::AbsoluteAccuracyGet();
}

void DlgRadialSections::DeletePreview()
{
    Discard(m_Doc, m_Preview);
    m_Preview = nullptr;
}

// Without an axis only the axis and Cancel buttons remain. The distance fields need m_CompParal as
// well, so that member must be up to date before the call.
void DlgRadialSections::ShowComputing(bool show)
{
    for (int id : {int(IDC_NB_LABEL), int(IDC_NB_SECTIONS), int(IDC_COMP_PARAL), int(IDOK), int(IDC_PREVIEW)})
        ShowItem(id, show);
    const bool paral = show && m_CompParal;
    for (int id : {int(IDC_MINI_LABEL), int(IDC_MINI_PARAL), int(IDC_MAXI_LABEL), int(IDC_MAXI_PARAL)})
        ShowItem(id, paral);
}

// Redraws the marker for the current points. The preview goes first because it was cut around the
// former axis.
void DlgRadialSections::UpdateAxisMarker()
{
    DeletePreview();
    if (!m_Marker)
        return;
    m_Marker->DeleteDisplayList();
    GMultiLine* line = m_Marker->m_Entity;
    line->Clear();
    line->InsertLast(m_FirstPoint, -1.0f);
    if (AxisDefined()) {
        line->InsertLast(m_SecondPoint, -1.0f);
        const GPointDouble mid((m_FirstPoint.x + m_SecondPoint.x) / 2, (m_FirstPoint.y + m_SecondPoint.y) / 2,
                               (m_FirstPoint.z + m_SecondPoint.z) / 2);
        // The marker is a single polyline: it runs along the axis, returns to the middle, goes out
        // along a radius and then follows the arc.
        line->InsertLast(mid, -1.0f);
        Matrix3x3 frame, inverse;
        frame.InitLandmarkZ(GVector3(m_SecondPoint.x - m_FirstPoint.x, m_SecondPoint.y - m_FirstPoint.y,
                                     m_SecondPoint.z - m_FirstPoint.z));
        // The frame has its Z along the axis, so its inverse carries a circle drawn in the local
        // XY plane to one around the axis in the document.
        inverse.InitInverse(frame);
        double scale = m_Doc.m_CurScene ? m_Doc.m_CurScene->GetViewScale() : 0.0;
        // With no scene, or a scale that is zero, negative, infinite or NaN, 1.0 is used, so the
        // division below gives a finite radius. Dividing by the view scale sizes the circle in
        // pixels rather than model units.
        if (!(scale > 0.0) || !std::isfinite(scale))
            scale = 1.0;
        const double radius = kMarkerPixels / scale;
        for (int i = 0; i < 30; ++i) {
            // The step is 0.157 radian, so i = 29 ends at about 4.55 radians, or 261 degrees. The
            // arc stays open by roughly a quarter turn, which lets the arrow at its end show the
            // sense of rotation.
            const double a = i * 3.14 * 0.5 / 10;
            const GVector3 r = inverse * GVector3(std::cos(a) * radius, std::sin(a) * radius, 0.0);
            line->InsertLast(GPointDouble(mid.x + r.x, mid.y + r.y, mid.z + r.z), -1.0f);
        }
        m_Marker->m_ArrowCount = 3;
        m_Marker->m_ArrowPosition = 1.0f;
        if (IsWindow())
            ShowComputing(true);
    } else {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        m_Marker->m_ArrowCount = 0;
        if (IsWindow())
            ShowComputing(false);
    }
    m_Marker->UpdateBoundingBox();
    m_Doc.Invalidate(0);
}

void DlgRadialSections::OnDefineAxis()
{
    // GetPoint waits for the user, and the dialog may be destroyed meanwhile. The token is a local
    // that can still be tested then, so it is checked before any member is touched.
    const CmdAliveToken alive = AliveToken();
    EnableWindow(false);
    DeletePreview();
    m_Doc.Invalidate(0);
    auto* input = new DlgPoint(&m_Doc);
    input->AttachDialog(this);
    GPointDouble p;
    int status = input->GetPoint(p, nullptr, nullptr, 1, 0);
    if (status == DlgPoint::PointGiven && alive) {
        m_FirstPoint = p;
        TableSimpleOf<GPointDouble> rubber;
        // The table holds the address of the member, not a copy, so the rubber line starts from
        // the first point just stored.
        rubber.RecordNewElm_I(&m_FirstPoint);
        status = input->GetPoint(p, nullptr, &rubber, 1, 0);
        if (status == DlgPoint::PointGiven && alive)
            m_SecondPoint = p;
    }
    // With the Deleted status the input object is already gone, and deleting it again would be a
    // double free. This comes before the alive test so that the object is also freed when the
    // dialog has died.
    if (status != DlgPoint::Deleted)
        delete input;
    if (!alive)
        return;
    UpdateAxisMarker();
    EnableWindow(true);
}

void DlgRadialSections::OnCompParal()
{
    // Brings the new state of the check box into m_CompParal, which ShowComputing reads.
    UpdateData(true);
    ShowComputing(AxisDefined());
}

void DlgRadialSections::OnPreview()
{
    VtnCursor wait(VTN_WAIT_CURSOR);
    if (UpdateData(true))
        ComputeSections();
}

// Cuts each mesh in turn, reports on each, then replaces the preview with the combined result. The
// element numbers count from 1 in m_Meshes, selected meshes first, so a skipped surface or
// repeated mesh has no number.
void DlgRadialSections::ComputeSections()
{
    std::string report;
    auto results = std::make_unique<TableSimpleOf<GMultiLine>>();
    for (unsigned long i = 0; i < m_Meshes.m_Count; ++i) {
        GPolyhedron* mesh = m_Meshes.GetAt(i);
        TableSimpleOf<GMultiLine>* lines = nullptr;
        // A failure in one mesh leaves lines null, so it is reported as having no section and the
        // loop goes on.
        CmdFailure::Guard([&] {
            CmdThermometer progress;
            if (m_CompParal) {
                // Copies are passed so that the call cannot alter the stored axis.
                GPointDouble a1 = m_FirstPoint, a2 = m_SecondPoint;
                if (TableSimpleOf<GMultiLine>* radial =
                        mesh->QuadRadialMesh(a1, a2, m_OrigineZ, m_OrigineY, m_MaxiParal, &progress))
                    lines = Quadrangles(radial);
            } else {
                lines = mesh->SectionRadial(m_FirstPoint, m_SecondPoint, nullptr, m_OrigineZ, 2.0 * M_PI, 0, 0, 0,
                                            0.0f, &progress, 0.0);
            }
        });
        char line[256];
        if (lines && lines->m_Count > 0) {
            std::snprintf(line, sizeof line, Text(IdsExtracted).c_str(), static_cast<int>(i + 1),
                          static_cast<int>(lines->m_Count));
            *results += *lines;
        } else {
            std::snprintf(line, sizeof line, Text(IdsNoneDetected).c_str(), static_cast<int>(i + 1));
            if (lines)
                lines->DeleteAll();
        }
        delete lines;
        report += std::string(line) + "\r\n";
    }
    m_Report = report;
    CNotifier::DisplayNotifier(VtnString::FromUtf8(report.c_str()), 0, 0, 0, 0, VtnString("Arial"), nullptr, 100, 3000,
                               7, 0, 10, 30, 40, 25);
    // The old preview goes even when nothing was found, so a later OK cannot insert sections from
    // earlier settings.
    DeletePreview();
    if (results->m_Count == 0) {
        VtnUi::MessageBox(Text(IdsNoResult), MB_OK | MB_ICONWARNING);
        m_Doc.Invalidate(0);
        return;
    }
    // A single polyline becomes a plain component, and the table that listed it is freed on
    // return. With several, the set component takes over the table itself, hence the release.
    if (results->m_Count == 1)
        m_Preview = new DMultiLine(results->GetAt(0));
    else
        m_Preview = new DSetMultiLine(results.release());
    m_Preview->SetName(VtnString::FromUtf8(Text(m_CompParal ? IdsQuadrangles : IdsRadialSections).c_str()).m_Wide);
    m_Preview->MakeGenericName(*m_Doc.m_Root, m_Doc.m_GroupTrash, nullptr, 0);
    // The preview is drawn at least 4 wide, and its own width is kept for OnOK: a width of 1 is
    // shown as 4 and inserted as 1.
    m_PreviewWidth = m_Preview->m_LineWidth;
    if (m_Preview->m_LineWidth < 4.0f)
        m_Preview->m_LineWidth = 4.0f;
    m_Doc.m_GroupTemp->Insert(m_Preview, 0);
    m_Doc.Invalidate(0);
}

// A preview already present is inserted as it stands; otherwise one is computed if there is an
// axis. The command ends even when that gives nothing, but refused input keeps the dialog open.
void DlgRadialSections::OnOK()
{
    if (!UpdateData(true))
        return;
    SaveSettings();
    if (!m_Preview && AxisDefined()) {
        VtnCursor wait(VTN_WAIT_CURSOR);
        ComputeSections();
    }
    if (DComp* result = m_Preview) {
        // Cleared before Stop, because DeletePreview in OnStop would otherwise delete the
        // component just given to the document.
        m_Preview = nullptr;
        result->m_LineWidth = m_PreviewWidth;
        m_Doc.CompInsertUndo(result, 0, m_Doc.m_GroupContour, 1, 0);
    }
    Stop();
}

// Both pointers are null afterwards, so running this again deletes nothing twice.
void DlgRadialSections::OnStop()
{
    DeletePreview();
    Discard(m_Doc, m_Marker);
    m_Marker = nullptr;
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_RADIAL_SECTIONS = 33018 };

void OnRadialSections(WndChild& child)
{
    if (auto dialog = DlgRadialSections::Start(*child.GetTree())) {
        // The dialog is modeless and outlives this function. It is set to delete itself on closing
        // before the unique_ptr lets go, so it has an owner throughout.
        dialog->DeleteOnClose();
        dialog.release();
    }
}

// Tests only that something is selected. Start may still return null, for instance when the
// selected components have no entity.
void OnUpdateRadialSections(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelPoly.m_Count > 0 || doc.m_SelSurf.m_Count > 0);
}

// Nothing refers to this object by name: constructing it at program start is what ties the command
// number to its two handlers.
const CommandRegistration s_RadialSections(ID_RADIAL_SECTIONS, &OnRadialSections, &OnUpdateRadialSections);

}  // namespace

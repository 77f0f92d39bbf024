/*
 * Compares two selected components, a reference (index 0) and an object projected on it (index 1),
 * and adds the coloured result to the document. The command handlers at the end either open the
 * dialog or pass on to the inspection colours command. InitFromSelection picks the pair and must
 * succeed before the window is used; the handlers then keep members, controls and the ball preview
 * in step. OnOK checks the distance limit, saves the settings and calls Compare, which computes,
 * writes the optional report, inserts the result and opens the inspection dialog on its colour
 * scale.
 */
#include "app/commands/inspection/DlgCompareInspect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/commands/inspection/DlgExportInspect.h"
#include "app/commands/inspection/DlgInspection.h"
#include "app/commands/inspection/DlgLabelPrint.h"
#include "app/commands/inspection/InspectionColorsCommand.h"
#include "app/commands/inspection/InspectionReport.h"
#include "app/commands/inspection/ReportFile.h"
#include "app/commands/inspection/ReportFrame.h"
#include "app/files/DlgPrintSetupVal.h"
#include "app/files/PrintVal.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiCursor.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"

namespace {

// LoadSettings and SaveSettings share this section and these flags. The key strings must also
// agree in both, otherwise a saved value is not found again.
const char16_t* const kSection = u"DlgCompareInspect";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

// Texts by id for CmdText::Load. A "%s" is filled by Replace, not by printf, so a text needs one
// Replace call for each "%s" it has.
const CmdTextEntry kTexts[] = {
    {139, "ERROR ! an exception has interrupted the treatment."},
    {345, "The REFERENCE object: %s"},
    {347, "Compare %s / %s"},
    {381, "The object to PROJECT: %s"},
    {415, "Make report (undefined file)"},
    {416, "Make report in %s"},
    {423, "The Html file you want to generate is very big!\nYou could crash your internet browser.\n\nWe suggest "
          "you to RETRY taking only a few points."},
    {424, "Warning! Failed to export the inspection report!"},
    {568, "Caution! The computation may be long because the parameter \n\"Ignore points with distance greater "
          "than:\" is not activated or its value is to high.\n\nDo you want to continue anyway ?"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Fills the first "%s" and leaves later ones, so two values take two nested calls: "Compare %s /
// %s" becomes "Compare A / %s", then "Compare A / B". A format without "%s" comes back unchanged.
std::string Replace(std::string format, const std::string& value)
{
    const size_t at = format.find("%s");
    return at == std::string::npos ? format : format.replace(at, 2, value);
}

// Whether a component of the tree (the recycle bin included) has the name.
bool NameTaken(DCompTree& doc, const VtnString& name)
{
    // An explicit stack of groups replaces recursion. The order of the visit does not matter,
    // since one match ends the search.
    std::vector<DGroup*> groups{doc.m_Root};
    while (!groups.empty()) {
        DGroup* g = groups.back();
        groups.pop_back();
        for (unsigned long i = 0; i < g->m_Children.m_Count; ++i) {
            DComp* c = g->m_Children.GetAt(i);
            // A group is queued for its children and its own name is not compared. A null child
            // fails the cast and then the test below, so it is skipped.
            if (auto* sub = dynamic_cast<DGroup*>(c))
                groups.push_back(sub);
            else if (c && c->GetName() == name)
                return true;
        }
    }
    return false;
}

std::string Name(const DComp* comp) { return comp ? comp->GetName().ToUtf8() : std::string(); }

// The geometry held by a component, which stays the component's own. Null comes back for a null
// component, for a type not tested here and for a component without an entity, so callers have to
// check.
GComp* EntityOf(DComp* comp)
{
    if (auto* mesh = dynamic_cast<DPolyhedron*>(comp))
        return mesh->m_Entity;
    if (auto* surf = dynamic_cast<DSurf*>(comp))
        return surf->m_Entity;
    if (auto* cloud = dynamic_cast<DCloud*>(comp))
        return cloud->m_Entity;
    if (auto* line = dynamic_cast<DMultiLine*>(comp))
        return line->m_Entity;
    return nullptr;
}


}  // namespace

DlgCompareInspect::DlgCompareInspect(WndChild* frame, DCompTree& doc)
    : CmdModelessDialog(IDD, "Compare / Inspect", frame, &doc), m_Doc(doc), m_Frame(frame)
{
    // The mode is fixed here for the life of the dialog. It decides which controls OnInitDialog
    // shows and which comparison Compare runs.
    m_PolylineMode = doc.m_SelMultiLine.m_Count > 0 ? 1 : 0;
    LoadSettings();
    AddGroupBox(9001, "Which object should be colored ?");
    // VtnStyleGroup starts a radio group, so the next radio belongs to it too. DoDataExchange ties
    // m_ColoredObject to the first id, and Compare uses the value as an index into m_Object: 0 for
    // this radio, 1 for the next.
    AddRadio(IDC_COLOR_1, "Color mapping on object 1", VtnStyleGroup, 9001).Extent(220);
    AddRadio(IDC_COLOR_2, "Color mapping on object 2", 0, 9001).Extent(220);
    AddCheckBox(IDC_IGNORE_GREATER, "Ignore points with distance greater than: ");
    AddEdit(IDC_DIST_MAX, VtnStyleSameRow).Extent(50);
    AddButton(IDC_DEFAULT_DIST, "Default", VtnStyleSameRow);
    AddCheckBox(IDC_IGNORE_EDGE, "Ignore points projected on edges");
    AddGroupBox(9002, "Ball radius compensation");
    AddCheckBox(IDC_RADIUS_COMPENS, "Compensate ball radius", 0, 9002);
    AddLabel(IDC_RADIUS_LABEL, "Radius Value", VtnStyleSameRow, 9002);
    AddEdit(IDC_PROBE_RADIUS, VtnStyleSameRow, 9002).Extent(50);
    AddCheckBox(IDC_OTHER_SIDE, "Other side compensation", 0, 9002);
    AddGroupBox(IDC_POLYLINE_GROUP, "Polylines comparison");
    AddRadio(IDC_POINT_TO_POINT, "Point to point (need two polylines with the same number of points)", VtnStyleGroup,
             IDC_POLYLINE_GROUP);
    AddRadio(IDC_PROJECTION, "Use projection to compare", 0, IDC_POLYLINE_GROUP);
    AddGroupBox(9003, "Inspection report");
    AddCheckBox(IDC_MAKE_REPORT, "Make report", 0, 9003).Extent(200);
    AddButton(IDC_CHOOSE_FILE, "...", VtnStyleSameRow, 9003);
    AddCheckBox(IDC_INCLUDE_UNDEFINED, "Include undefined points in export", 0, 9003);
    AddButton(IDC_HTML_SETUP, "Html setup...", VtnStyleSameRow, 9003);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    OnClicked(IDC_IGNORE_GREATER, [this] { OnIgnoreGreater(); });
    OnClicked(IDC_DEFAULT_DIST, [this] { OnDefaultDistMax(); });
    OnClicked(IDC_RADIUS_COMPENS, [this] { OnRadiusCompens(); });
    OnClicked(IDC_OTHER_SIDE, [this] { OnOtherSide(); });
    OnChanged(IDC_PROBE_RADIUS, [this] { OnRadiusChange(); });
    OnClicked(IDC_MAKE_REPORT, [this] { OnMakeReport(); });
    OnClicked(IDC_CHOOSE_FILE, [this] { OnChooseReportFile(); });
    OnClicked(IDC_HTML_SETUP, [this] { OnHtmlSetup(); });
}

DlgCompareInspect::~DlgCompareInspect()
{
    // Called while the object is still a DlgCompareInspect: a virtual call made from here reaches
    // this class's overrides, such as OnStop, whereas one made from the base destructor would not.
    EndInDestructor();
}

// The preview balls live in the document and not in the window, so they have to be taken out when
// the dialog stops. The repaint is spared when there were none.
void DlgCompareInspect::OnStop()
{
    if (!m_ProbeMarkers.empty()) {
        DeleteMarkers();
        m_Doc.RePaint(2);
    }
}

// Stored values are brought into range before use: flags become 0 or 1, a non-finite number
// becomes 0, and so does a negative distance. A distance of 0 makes ComputeAutoSize fill in its
// own value later. The radius may be negative, which puts the ball on the opposite side.
void DlgCompareInspect::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    m_IgnoreEdge = ini.Load(VtnString(u"m_IgnoreEdge"), 0L, kFlags) ? 1 : 0;
    const double dist = ini.Load(VtnString(u"m_DistMax"), 0.0, kFlags);
    m_DistMax = std::isfinite(dist) && dist >= 0 ? static_cast<float>(dist) : 0.0f;
    const double radius = ini.Load(VtnString(u"m_ProbeRadius"), 0.0, kFlags);
    m_ProbeRadius = std::isfinite(radius) ? static_cast<float>(radius) : 0.0f;
    m_RadiusCompens = ini.Load(VtnString(u"m_RadiusCompens"), 0L, kFlags) ? 1 : 0;
    m_ExportFileName = ini.Load(VtnString(u"m_ExportFileName"), u"", kFlags).ToUtf8();
    m_TypeComparisonPolyline = ini.Load(VtnString(u"m_TypeComparisonPolyline"), 1L, kFlags) ? 1 : 0;
}

void DlgCompareInspect::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_IgnoreEdge"), m_IgnoreEdge, kFlags);
    // The distance and the radius are stored only while their option is on, so a run without the
    // option leaves the stored number as it was.
    if (m_IgnoreGreater == 1)
        ini.Save(VtnString(u"m_DistMax"), m_DistMax, kFlags);
    if (m_RadiusCompens == 1)
        ini.Save(VtnString(u"m_ProbeRadius"), m_ProbeRadius, kFlags);
    ini.Save(VtnString(u"m_RadiusCompens"), m_RadiusCompens ? 1 : 0, kFlags);
    ini.Save(VtnString(u"m_ExportFileName"), VtnString::FromUtf8(m_ExportFileName.c_str()).m_Wide, kFlags);
    // Outside polyline mode the two radios are hidden, and the stored choice is left alone.
    if (m_PolylineMode)
        ini.Save(VtnString(u"m_TypeComparisonPolyline"), m_TypeComparisonPolyline, kFlags);
    ini.Save(VtnString(u"m_IgnoreGreater"), m_IgnoreGreater, kFlags);
}

// Chooses the pair, then creates and fills the window. It returns false before Create when the
// selection gives no pair, so the caller can simply drop the dialog.
bool DlgCompareInspect::InitFromSelection()
{
    DCompTree& d = m_Doc;
    // Exactly two polylines take precedence over whatever else is selected. Without a cloud, the
    // first two selected components are taken in selection order, so the first one becomes the
    // reference.
    if (d.m_SelMultiLine.m_Count == 2) {
        m_Object[0] = d.m_SelMultiLine.GetAt(0);
        m_Object[1] = d.m_SelMultiLine.GetAt(1);
    } else if (d.m_SelCloud.m_Count == 0) {
        if (d.m_SelComp.m_Count >= 2) {
            m_Object[0] = d.m_SelComp.GetAt(0);
            m_Object[1] = d.m_SelComp.GetAt(1);
        }
    } else {
        // A cloud is always the object projected: the reference is a mesh,
        // else a surface set, of the selection.
        std::vector<DComp*> references;
        for (unsigned long i = 0; i < d.m_SelPoly.m_Count; ++i)
            references.push_back(d.m_SelPoly.GetAt(i));
        for (unsigned long i = 0; i < d.m_SelSurf.m_Count; ++i)
            references.push_back(d.m_SelSurf.GetAt(i));
        // Meshes were listed before surfaces, so a mesh is preferred as reference. One mesh and a
        // cloud give mesh and cloud; two meshes and a cloud give the two meshes, and the cloud is
        // left out. Clouds alone give no pair.
        if (!references.empty()) {
            m_Object[0] = references[0];
            m_Object[1] = references.size() > 1 ? references[1] : d.m_SelCloud.GetAt(0);
        }
    }
    if (!m_Object[0] || !m_Object[1])
        return false;
    // An entity may be null here; Compare tests for that and reports it.
    m_Entity[0] = EntityOf(m_Object[0]);
    m_Entity[1] = EntityOf(m_Object[1]);
    Create();
    SetItemText(IDC_COLOR_1, Replace(Text(345), Name(m_Object[0])));
    SetItemText(IDC_COLOR_2, Replace(Text(381), Name(m_Object[1])));
    // ComputeAutoSize may change m_DistMax and then writes it to the controls itself. That has to
    // happen before OnRadiusCompens, which reads the controls back and would otherwise restore the
    // old distance.
    ComputeAutoSize();
    OnRadiusCompens();
    ShowItem(IDC_DIST_MAX, m_IgnoreGreater == 1);
    ShowWindow(true);
    return true;
}

// Derives the default distance limit from the size of both objects: the square root of the product
// of the two larger extents of their common box, divided by 50 and rounded to two significant
// digits. For a box of 100 x 80 x 10 that is sqrt(8000) / 50 = 1.789, rounded to 1.8.
void DlgCompareInspect::ComputeAutoSize()
{
    // The box starts inverted, so the first real box replaces it. If neither object has a box it
    // stays inverted, and the test after the loop returns with m_AutoSize unchanged.
    GPointDouble lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
    for (DComp* comp : m_Object) {
        GPointDouble a, b;
        if (!comp || comp->GetBoundingBox(a, b, 2, nullptr) != 0)
            continue;
        lo = GPointDouble(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = GPointDouble(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    }
    if (!(hi.x >= lo.x))
        return;
    const double e[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    // Leaving out the smallest extent keeps a flat part usable: with a thickness of 0 the other
    // two still give a size. The indices (smallest + 1) % 3 and (smallest + 2) % 3 are those two,
    // for instance 0 and 1 when z is the smallest.
    int smallest = 0;
    for (int k = 1; k < 3; ++k)
        if (e[k] < e[smallest])
            smallest = k;
    const double p = e[(smallest + 1) % 3] * e[(smallest + 2) % 3];
    m_AutoSize = static_cast<float>(std::sqrt(p) / 50);
    // Two zero extents, as for a straight line along an axis, give 0. Returning here also protects
    // the division below.
    if (m_AutoSize == 0)
        return;
    char text[64];
    // Printing with "%.2g" and reading back does the rounding; both calls follow the same C
    // locale, so the decimal sign agrees.
    std::snprintf(text, sizeof text, "%.2g", static_cast<double>(m_AutoSize));
    m_AutoSize = std::strtof(text, nullptr);
    const float larger = std::max(m_DistMax, m_AutoSize), smaller = std::min(m_DistMax, m_AutoSize);
    // A stored distance is kept while it is within a factor of ten of the automatic one. With 1.8,
    // a stored 5 stays (ratio 2.8), while 20 (11.1) and 0.1 (18) are replaced. The test for 0
    // comes first, so the division never has a zero divisor.
    if (m_DistMax == 0 || larger / smaller > 10) {
        m_DistMax = m_AutoSize;
        UpdateData(false);
    }
}

bool DlgCompareInspect::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    OnMakeReport();
    // Ball compensation does not apply to polylines. The loaded option is cleared and written to
    // the controls at once, otherwise the next UpdateData(true) would bring a ticked box back into
    // the member.
    if (m_PolylineMode) {
        EnableItem(IDC_RADIUS_COMPENS, false);
        for (int id : {int(IDC_OTHER_SIDE), int(IDC_RADIUS_LABEL), int(IDC_PROBE_RADIUS)})
            ShowItem(id, false);
        m_RadiusCompens = 0;
        UpdateData(false);
    } else {
        EnableItem(IDC_RADIUS_COMPENS, true);
        for (int id : {int(IDC_POLYLINE_GROUP), int(IDC_POINT_TO_POINT), int(IDC_PROJECTION)})
            ShowItem(id, false);
    }
    return true;
}

// Serves both directions: UpdateData(true) moves controls to members, UpdateData(false) members to
// controls. A radio value counts from the id given, so m_TypeComparisonPolyline is 0 for point to
// point and 1 for projection.
void DlgCompareInspect::DoDataExchange(VtnDataExchange& dx)
{
    dx.Check(IDC_IGNORE_EDGE, m_IgnoreEdge);
    dx.Text(IDC_DIST_MAX, m_DistMax);
    dx.Check(IDC_IGNORE_GREATER, m_IgnoreGreater);
    dx.Radio(IDC_COLOR_1, m_ColoredObject);
    dx.Check(IDC_OTHER_SIDE, m_OtherSide);
    dx.Text(IDC_PROBE_RADIUS, m_ProbeRadius);
    dx.Check(IDC_RADIUS_COMPENS, m_RadiusCompens);
    dx.Check(IDC_MAKE_REPORT, m_MakeReport);
    dx.Check(IDC_INCLUDE_UNDEFINED, m_IncludeUndefined);
    dx.Radio(IDC_POINT_TO_POINT, m_TypeComparisonPolyline);
}

// Runs on a click and at the end of OnDefaultDistMax. The distance edit is shown only while the
// limit is on; if the controls cannot be read, the display stays as it is.
void DlgCompareInspect::OnIgnoreGreater()
{
    if (!UpdateData(true))
        return;
    ShowItem(IDC_DIST_MAX, m_IgnoreGreater == 1);
}

void DlgCompareInspect::OnDefaultDistMax()
{
    m_DistMax = m_AutoSize;
    m_IgnoreGreater = 1;
    // The controls must receive the new values before OnIgnoreGreater, which reads them back and
    // would otherwise undo both assignments.
    UpdateData(false);
    OnIgnoreGreater();
}

// Takes the preview balls out of the temporary group, the last inserted first. A marker leaves the
// group before it is freed, so the group keeps no pointer to freed memory. The try block is inside
// the loop, so a failure on one marker does not stop the others, and the list ends empty in either
// case.
void DlgCompareInspect::DeleteMarkers()
{
    for (auto it = m_ProbeMarkers.rbegin(); it != m_ProbeMarkers.rend(); ++it) {
        try {
            m_Doc.m_GroupTemp->Remove(*it);
            delete *it;
        } catch (...) {
        }
    }
    m_ProbeMarkers.clear();
}

void DlgCompareInspect::OnRadiusCompens()
{
    // The window test lets the method run without a window, in which case the members are used as
    // they stand.
    if (IsWindow() && !UpdateData(true))
        return;
    if (m_PolylineMode)
        return;
    if (m_RadiusCompens == 1) {
        // The reference as one mesh, once per dialog.
        if (m_PreviewMeshOf != 0) {
            m_PreviewMesh = std::make_unique<GPolyhedron>();
            if (auto* mesh = dynamic_cast<DPolyhedron*>(m_Object[0])) {
                if (mesh->m_Entity)
                    *m_PreviewMesh = *mesh->m_Entity;
            } else if (auto* surf = dynamic_cast<DSurf*>(m_Object[0])) {
                if (surf->m_Entity) {
                    // The merged mesh is owned here. Swap hands its content to m_PreviewMesh, and
                    // the unique_ptr then frees what was there before. With a null result, or a
                    // reference that is neither mesh nor surface, the preview mesh stays empty and
                    // no ball is placed.
                    std::unique_ptr<GPolyhedron> merged(surf->m_Entity->GetPolyCompound(4, 0, nullptr, nullptr, 0));
                    if (merged)
                        GPolyhedron::Swap(*m_PreviewMesh, *merged);
                }
            }
            m_PreviewMeshOf = 0;
        }
        ShowProbePreview();
        for (int id : {int(IDC_RADIUS_LABEL), int(IDC_PROBE_RADIUS), int(IDC_OTHER_SIDE)})
            ShowItem(id, true);
    } else {
        DeleteMarkers();
        m_Doc.Invalidate(0);
        for (int id : {int(IDC_RADIUS_LABEL), int(IDC_PROBE_RADIUS), int(IDC_OTHER_SIDE)})
            ShowItem(id, false);
    }
}

void DlgCompareInspect::OnOtherSide()
{
    if (!UpdateData(true))
        return;
    ShowProbePreview();
}

// Follows the typing in the radius edit and parses that one control. A text that does not start
// with a number, such as a lone minus sign, counts as 0 and clears the preview; "2 mm" gives 2.
void DlgCompareInspect::OnRadiusChange()
{
    const std::string text = GetItemText(IDC_PROBE_RADIUS);
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    m_ProbeRadius = (end == text.c_str() || !std::isfinite(value)) ? 0.0f : value;
    ShowProbePreview();
}

// Shows sample balls resting on the reference, so the user can see the radius and the side. Large
// triangles are preferred and the balls are spread out: each pass takes the triangle with the
// largest inscribed circle that is far enough from those placed, up to MaxProbeMarkers.
void DlgCompareInspect::ShowProbePreview()
{
    DeleteMarkers();
    // The old balls are already gone, so the view is invalidated even when no new ones follow.
    // m_PreviewMesh is null until OnRadiusCompens has built it.
    if (m_ProbeRadius == 0 || !m_PreviewMesh || m_PolylineMode) {
        m_Doc.Invalidate(0);
        return;
    }
    // A return inside the lambda leaves only the lambda, so the invalidation after it still takes
    // place.
    CmdFailure::Guard([&] {
        GPolyhedron& mesh = *m_PreviewMesh;
        GPointDouble lo, hi;
        if (mesh.GetBoundingBox(lo, hi, 1) != 0)
            return;
        const double d = std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                   (hi.z - lo.z) * (hi.z - lo.z));
        // The limit is a squared distance, which spares a square root in the inner loop. With a
        // box diagonal of 50 the spacing is 50 / 5 = 10 and the limit 100: centroids less than 10
        // apart exclude each other.
        const float limit = static_cast<float>(d / 5) * static_cast<float>(d / 5);
        const double side = m_OtherSide == 1 ? -1.0 : 1.0;
        // The triangles' centroids, normals and incircles once; the passes
        // then only test the distances to the markers placed.
        struct Candidate {
            GPointDouble c;
            GVector3 n;
            float r;
        };
        std::vector<Candidate> candidates;
        const unsigned long count = mesh.m_Triangles.GetCount();
        for (unsigned long t = 0; t < count; ++t) {
            GTriangle1* tri = mesh.m_Triangles.GetAt(t);
            if (!tri || !tri->m_Vertex[0] || !tri->m_Vertex[1] || !tri->m_Vertex[2])
                continue;
            const GPointDouble& p0 = *tri->m_Vertex[0];
            const GPointDouble& p1 = *tri->m_Vertex[1];
            const GPointDouble& p2 = *tri->m_Vertex[2];
            const GPointDouble c((p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, (p0.z + p1.z + p2.z) / 3);
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
                continue;  // a damaged triangle places nothing
            GPointDouble centre;
            double sq = 0;
            // Written as !(sq > 0), the test refuses NaN as well as a triangle without area. The
            // value is the squared radius; its root is stored below.
            if (Util1::CircleInscribed(centre, sq, p0, p1, p2) != 0 || !(sq > 0) || !std::isfinite(sq))
                continue;
            const GVector3 n = tri->GetNormal(1);
            if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
                continue;
            candidates.push_back({c, n, static_cast<float>(std::sqrt(sq))});
        }
        std::vector<GPointDouble> placed;
        // The strict comparison with best keeps the first of equally large triangles. A triangle
        // just used lies at distance 0 from a placed point and so drops out of the next pass. The
        // pointer chosen stays valid because candidates no longer grows. The loop ends early when
        // no triangle is far enough away.
        while (m_ProbeMarkers.size() < MaxProbeMarkers) {
            float best = 0;
            const Candidate* chosen = nullptr;
            for (const Candidate& k : candidates) {
                bool near = false;
                for (const GPointDouble& p : placed) {
                    const double dx = k.c.x - p.x, dy = k.c.y - p.y, dz = k.c.z - p.z;
                    if (static_cast<float>(dx * dx + dy * dy + dz * dz) < limit) {
                        near = true;
                        break;
                    }
                }
                if (!near && k.r > best) {
                    best = k.r;
                    chosen = &k;
                }
            }
            if (!chosen)
                break;
            // Spacing is measured between the centroids on the surface, not between the ball
            // centres.
            placed.push_back(chosen->c);
            // The centre is moved along the normal by the signed radius, and the size is the
            // diameter. With radius 2, normal (0, 0, 1) and centroid (5, 5, 0) the centre is (5,
            // 5, 2) and the size 4; the other side gives (5, 5, -2).
            const double s = side * m_ProbeRadius;
            auto* marker = new DPoint(GPointDouble(chosen->c.x + chosen->n.x * s, chosen->c.y + chosen->n.y * s,
                                                   chosen->c.z + chosen->n.z * s));
            marker->SetColors(1.0f, 0.1f, 0.1f);
            marker->m_PointSize = std::fabs(2 * m_ProbeRadius);
            marker->m_PointStyle = 2;
            // The marker is also noted in m_ProbeMarkers, the list DeleteMarkers works from to
            // remove and free it.
            m_Doc.m_GroupTemp->Insert(marker, 0);
            m_ProbeMarkers.push_back(marker);
        }
    });
    m_Doc.Invalidate(0);
}

// Sets the caption and the buttons of the report group for three states: no report, a report
// without a file yet, and a report with a file. The Html setup appears only for the extensions htm
// and html.
void DlgCompareInspect::OnMakeReport()
{
    if (m_ReportCaption.empty())
        m_ReportCaption = "Make report";
    if (IsWindow())
        UpdateData(true);
    if (m_MakeReport == 1) {
        ShowItem(IDC_CHOOSE_FILE, true);
        if (m_ExportFileName.empty()) {
            SetItemText(IDC_MAKE_REPORT, Text(415));
            ShowItem(IDC_INCLUDE_UNDEFINED, false);
            ShowItem(IDC_HTML_SETUP, false);
        } else {
            // Both kinds of slash are accepted, and the caption shows the bare file name:
            // "out/part.csv" gives "Make report in part.csv".
            const size_t slash = m_ExportFileName.find_last_of("/\\");
            SetItemText(IDC_MAKE_REPORT,
                        Replace(Text(416), slash == std::string::npos ? m_ExportFileName
                                                                      : m_ExportFileName.substr(slash + 1)));
            ShowItem(IDC_INCLUDE_UNDEFINED, true);
            const std::string ext = ReportFile::Extension(m_ExportFileName);
            ShowItem(IDC_HTML_SETUP, ext == "htm" || ext == "html");
        }
    } else {
        SetItemText(IDC_MAKE_REPORT, m_ReportCaption);
        for (int id : {int(IDC_CHOOSE_FILE), int(IDC_INCLUDE_UNDEFINED), int(IDC_HTML_SETUP)})
            ShowItem(id, false);
    }
}

void DlgCompareInspect::OnChooseReportFile()
{
    DlgExportInspect dialog;
    // This dialog can be destroyed while the modal one runs, so the token is tested before a
    // member is touched. Cancel or an empty path keeps the earlier file.
    const auto alive = AliveToken();
    const int result = dialog.DoModal();
    if (!alive || result != IDOK || dialog.m_FilePath.empty())
        return;
    // The format goes into the global preferences, where WriteReport reads it.
    PrefGlobal.m_CsvFormat = dialog.m_CsvFormat;
    m_ExportFileName = dialog.m_FilePath;
    OnMakeReport();
}

// Writes the two point clouds filled by the comparison to the chosen file. Returns 0 when the
// report was written, and 1 on a failure or when the user aborts. Exceptions stop here, so EndWait
// is reached for each BeginWait and Compare can go on.
int DlgCompareInspect::WriteReport(GCloud& a, GCloud& b)
{
    VtnUiCursor::BeginWait();
    int result = 1;
    try {
        // The label table page, without a window, holds the report's page
        // setup; its titles and widths are those of the same settings.
        DlgLabelPrint page(nullptr, &m_Doc);
        const DlgPrintSetupVal& setup = page.GetPrintSetup();
        InspectionReport::Layout layout = InspectionReport::Layout::Load();
        layout.fontName = setup.m_FontName;
        layout.fontNb = setup.m_FontNb;
        layout.textHeight = setup.m_TextHeigth;
        layout.gridLines = setup.m_GridLines;
        const std::string ext = ReportFile::Extension(m_ExportFileName);
        // A big page is asked about before its header and footer are made,
        // so that Abort leaves nothing beside the report either.
        int answer = IDIGNORE;
        bool go = true;
        // Header and footer are made only for an Html report whose clouds have equal point counts.
        // Up to 1200 points no question is asked and the answer stays IDIGNORE.
        if (a.GetNumber() == b.GetNumber() && (ext == "htm" || ext == "html")) {
            if (a.GetNumber() > 1200)
                answer = VtnUi::MessageBox(Text(423), MB_ABORTRETRYIGNORE | MB_ICONINFORMATION);
            go = answer != IDABORT;
            if (go) {
                const size_t slash = m_ExportFileName.find_last_of("/\\");
                const std::string folder =
                    slash == std::string::npos ? std::string(".") : m_ExportFileName.substr(0, slash);
                // ReportFrame takes folder and base name separately: "out/part.html" gives "out"
                // and "part". A file name without a folder uses ".", the current one.
                std::string name = slash == std::string::npos ? m_ExportFileName : m_ExportFileName.substr(slash + 1);
                const size_t dot = name.rfind('.');
                if (dot != std::string::npos)
                    name.erase(dot);
                go = ReportFrame::Make(page.GetPrintSetup(), folder, name, m_Doc.m_CurScene, layout.headerBody,
                                       layout.footerBody) == 0;
            }
        }
        // Retry and Ignore both lead here. The callback hands Write the answer already given
        // instead of asking again.
        if (go)
            result = InspectionReport::Write(a, b, m_ExportFileName, m_IncludeUndefined == 1, PrefGlobal.m_CsvFormat,
                                             layout, [answer] { return answer; }) == InspectionReport::Ok
                         ? 0
                         : 1;
    } catch (...) {
        result = 1;
    }
    VtnUiCursor::EndWait();
    return result;
}

void DlgCompareInspect::OnHtmlSetup()
{
    DlgLabelPrint page(nullptr, &m_Doc);
    page.GetPrintVal().PrintSetup();
}

void DlgCompareInspect::OnOK()
{
    if (!UpdateData(true))
        return;
    // The limit counts as effective up to ten times the automatic size: with 1.8, a distance of 18
    // passes and 20 brings up the question. Without the option the question is asked regardless of
    // the distance.
    const bool bounded = m_IgnoreGreater == 1 && (m_DistMax <= m_AutoSize || m_DistMax / m_AutoSize <= 10);
    if (!bounded) {
        // Messages are handled while the box is open, so the dialog may be gone when it returns;
        // the token is tested before the members are used again.
        const auto alive = AliveToken();
        const int answer = VtnUi::MessageBox(Text(568), MB_YESNO | MB_ICONWARNING);
        if (!alive || answer != IDYES)
            return;
    }
    // The window is hidden before the computation starts. Stop comes last because the command has
    // set the dialog to delete itself on close, and Compare still needs the members.
    ShowWindow(false);
    SaveSettings();
    Compare();
    Stop();
}

// Works from the members and does not read the controls, so OnOK transfers them first, and
// InitFromSelection must have set the objects. Returns the inserted component, or null when the
// comparison fails. The optional inspection receives the dialog opened on the result and stays
// null when the result carries no values.
DComp* DlgCompareInspect::Compare(DlgInspection** inspection)
{
    if (inspection)
        *inspection = nullptr;
    DComp* made = nullptr;
    const bool ok = CmdFailure::Guard([&] {
        const bool report = m_MakeReport == 1 && !m_ExportFileName.empty();
        // The clouds collect the points for the report. Without a report, null pointers are passed
        // and nothing is collected.
        GCloud cloudA(0), cloudB(0);
        GCloud* a = report ? &cloudA : nullptr;
        GCloud* b = report ? &cloudB : nullptr;
        // The option is 0 or 1, so an unticked limit is passed as 0. The coloured object is passed
        // as 1 or 2, one more than the index in m_ColoredObject.
        const float limit = m_DistMax * static_cast<float>(m_IgnoreGreater);
        const long colour = m_ColoredObject + 1;
        char error[200] = "";
        CmdThermometer progress;
        GComp* result = nullptr;
        float radius = 0;
        if (m_PolylineMode) {
            auto* l1 = dynamic_cast<GMultiLine*>(m_Entity[0]);
            auto* l2 = dynamic_cast<GMultiLine*>(m_Entity[1]);
            if (!l1 || !l2)
                throw E_InconsistentValue();
            // Point to point pairs the points directly, so this call takes no edge option; the
            // projecting one does.
            result = m_TypeComparisonPolyline == 0
                         ? GMultiLine::CompareInspect(*l1, *l2, limit, colour, &progress, error, a, b)
                         : GMultiLine::CompareInspect(*l1, *l2, limit, m_IgnoreEdge, colour, &progress, error, a, b,
                                                      0.005f);
        } else {
            if (!m_Entity[0] || !m_Entity[1]) {
                std::snprintf(error, sizeof error, "%s", E_InconsistentValue().m_Message);
            } else {
                // One signed number carries radius, option and side: 2 with the other side ticked
                // gives -2, and with compensation off the product is 0.
                radius = m_ProbeRadius * static_cast<float>(m_RadiusCompens) * (m_OtherSide == 1 ? -1.0f : 1.0f);
                result = GSurf::CompareInspect(m_Entity[0], m_Entity[1], radius, limit, m_IgnoreEdge, colour,
                                               &progress, error, a, b, 1);
            }
        }
        // Nothing has been inserted yet, so a message is enough. The comparison's own text is
        // preferred to the general one.
        if (!result) {
            VtnUi::MessageBox(error[0] ? error : Text(139), MB_ICONERROR);
            return;
        }
        // A failed report is only a warning; the computed result is still inserted.
        if (report && WriteReport(cloudA, cloudB) != 0)
            VtnUi::MessageBox(Text(424), MB_ICONWARNING);
        DComp* comp = nullptr;
        DGroup* group = nullptr;
        bool values = false;
        float lo = 0, hi = 1;
        // The type of the result decides the component that wraps it and the group it goes to. The
        // value range is read only when the result carries values, since no scale is made
        // otherwise.
        if (auto* line = dynamic_cast<GMultiLine*>(result)) {
            comp = new DMultiLine(line);
            group = m_Doc.m_GroupContour;
            values = line->GetType() == 1 || line->GetType() == 3;
            if (values)
                line->GetGradientRange(lo, hi);
        } else if (auto* cloud = dynamic_cast<GCloud*>(result)) {
            comp = new DCloud(cloud);
            group = m_Doc.m_GroupCloud;
            values = cloud->GetType() == 1 || cloud->GetType() == 3;
            if (values)
                cloud->GetGradientRange(lo, hi);
        } else if (auto* mesh = dynamic_cast<GPolyhedron*>(result)) {
            comp = new DPolyhedron(mesh);
            group = m_Doc.m_GroupMesh;
            values = (mesh->m_Type & GPolyhedron::TypeValues) != 0;
            if (values)
                mesh->GetGradientRange(lo, hi);
        } else {
            // No component has taken over the result in this branch, so it is freed before the
            // throw.
            delete result;
            throw E_InconsistentValue();
        }
        std::string name = Text(347);
        name = Replace(Replace(name, Name(m_Object[0])), Name(m_Object[1]));
        comp->SetName(VtnString::FromUtf8(name.c_str()).m_Wide);
        // The component is not in the tree yet, so the search cannot find the component itself.
        if (NameTaken(m_Doc, comp->GetName()))
            comp->MakeGenericName(*m_Doc.m_Root, nullptr, nullptr, 0);
        ColorGradient* scale = nullptr;
        {
            // The insertion, the new scale and the hiding of the sources are made inside one
            // scope, which is closed before CompAspectUndo is called.
            UndoScope step(m_Doc);
            m_Doc.CompInsertUndo(comp, 0, group, 0, 0);
            comp->SetShadingType(REPR_INSPECTION);
            if (values) {
                scale = new ColorGradient();
                scale->InitGradient(lo, hi);
                // The component's former scale is released before the pointer is replaced. The
                // component holds the new one from here on; the local pointer is kept for the
                // second text and the dialog.
                VtnDeleteColorScale(comp->m_ColorScale);
                comp->m_ColorScale = scale;
            }
            // A polyline result hides just the object it colours, and only if it has values, so
            // the other polyline stays visible beside it. For other results both sources are
            // hidden.
            if (auto* shown = dynamic_cast<DMultiLine*>(comp)) {
                shown->SetRandomColor();
                shown->m_ArrowCount = 1;
                shown->m_ArrowPosition = 0.5f;
                if (scale) {
                    scale->m_ExtraValue = 1.0f;
                    m_Object[m_ColoredObject]->SetInvisible(true, nullptr);
                }
            } else {
                m_Object[0]->SetInvisible(true, nullptr);
                m_Object[1]->SetInvisible(true, nullptr);
            }
            if (scale) {
                char number[64];
                // The text holds a letter, the radius and the name of the object that is not
                // coloured. For reference "Part" and projected cloud "Scan" with radius 2, a cloud
                // result gives "R;2.000000;Part"; colouring the reference mesh gives
                // "M;2.000000;Scan". A cloud result takes the first form whichever object was
                // chosen.
                const bool measuredColoured = dynamic_cast<DCloud*>(comp) || m_ColoredObject == 1;
                std::snprintf(number, sizeof number, measuredColoured ? "R;%f;" : "M;%f;",
                              static_cast<double>(m_PolylineMode ? 0.0f : radius));
                scale->m_SecondText =
                    VtnString::FromUtf8((number + Name(m_Object[measuredColoured ? 0 : 1])).c_str());
            }
            step.Close();
        }
        m_Doc.CompAspectUndo(comp);
        m_Doc.RePaint(3);
        made = comp;
        if (scale) {
            // The unique_ptr keeps the dialog until DeleteOnClose is set, so an exception before
            // that frees it. After release the dialog frees itself on closing.
            auto dialog = std::make_unique<DlgInspection>(m_Frame, m_Doc);
            dialog->SetGradient(scale);
            dialog->ShowModeless();
            dialog->SetWindowText(dialog->Caption() + " " + comp->GetName().ToUtf8());
            dialog->DeleteOnClose();
            DlgInspection* shown = dialog.release();
            if (inspection)
                *inspection = shown;
        }
    });
    return ok ? made : nullptr;
}

namespace {

// Counts the selected components outside the recycle bin. Exactly two with at most one cloud open
// the comparison, since a cloud cannot serve as reference; other selections go to the inspection
// colours command.
void OnCompareInspect(WndChild& child)
{
    DCompTree& doc = *child.GetTree();
    unsigned long clouds = 0, valid = 0;
    for (unsigned long i = 0; i < doc.m_SelComp.m_Count; ++i) {
        DComp* comp = doc.m_SelComp.GetAt(i);
        if (!comp || doc.IsInTrash(comp))
            continue;
        ++valid;
        if (dynamic_cast<DCloud*>(comp))
            ++clouds;
    }
    if (valid != 2 || clouds > 1) {
        InspectionColorsCommand::Run(&child, doc);
        return;
    }
    // If InitFromSelection finds no pair, the unique_ptr frees the dialog on return. Otherwise
    // ownership passes to the dialog, which deletes itself on close.
    auto dialog = std::make_unique<DlgCompareInspect>(&child, doc);
    if (!dialog->InitFromSelection())
        return;
    dialog->DeleteOnClose();
    dialog.release();
}

// Disables the command while another one runs or when polylines are selected together with meshes,
// clouds or surfaces. Without a comparable pair, ui is handed to the inspection colours command,
// which is what a click would then run.
void OnUpdateCompareInspect(WndChild& child, VtnCmdUI& ui)
{
    DCompTree& doc = *child.GetTree();
    if (doc.m_RunningCmds.m_Count > 0) {
        ui.Enable(false);
        return;
    }
    const unsigned long others = doc.m_SelPoly.m_Count + doc.m_SelCloud.m_Count + doc.m_SelSurf.m_Count +
                                 doc.m_SelCADSurf.m_Count;
    if (doc.m_SelMultiLine.m_Count > 0 && others > 0) {
        ui.Enable(false);
        return;
    }
    ui.Enable(true);
    unsigned long clouds = 0;
    for (unsigned long i = 0; i < doc.m_SelComp.m_Count; ++i)
        if (dynamic_cast<DCloud*>(doc.m_SelComp.GetAt(i)))
            ++clouds;
    if (doc.m_SelComp.m_Count != 2 || clouds > 1)
        InspectionColorsCommand::GetInspectedComp(doc, &ui);
}

// The constructor of this static object registers both handlers under the dialog's ID at program
// start; they are not called by name elsewhere in this code.
const CommandRegistration s_CompareInspect(DlgCompareInspect::ID, &OnCompareInspect, &OnUpdateCompareInspect);

}  // namespace

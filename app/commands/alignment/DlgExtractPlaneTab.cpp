/*
 * Extracts a plane from the picked points, moves it by the probe radius and can replace its
 * outline with the contours of the region. ExtractShape stores the plane in local coordinates in
 * m_FoundPoint and m_FoundNormal, which the later steps start from. UpdateResult applies the
 * compensation and records it in m_Offset so that it can be taken back. NextSolution reverses the
 * normal and refits the extracted points, and ExtractContours works from the same plane. Calls to
 * the core use world coordinates, so values pass through ToWorld and ToLocal around them.
 */
#include "app/commands/alignment/DlgExtractPlaneTab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/commands/alignment/DlgBestShape.h"
#include "app/commands/alignment/DlgExtractShape.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnWaitCursor.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"

namespace {

const char16_t* const kSection = u"DlgExtractPlaneTab";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

const CmdTextEntry kTexts[] = {
    {DlgExtractPlaneTab::IdsPlanarContour, "Planar contour"},
    {DlgExtractPlaneTab::IdsContour3D, "3D contour"},
};

VtnString Wide(int id) { return VtnString::FromUtf8(CmdText::Load(id, kTexts).c_str()); }

// Gives a default point when the component is not a polyline or has no vertices, so callers need
// no check of their own.
GPointDouble FirstVertex(const DComp* comp)
{
    auto* line = dynamic_cast<const DMultiLine*>(comp);
    if (!line || !line->m_Entity || line->m_Entity->GetNumber() == 0)
        return GPointDouble();
    const GVertex* v = line->m_Entity->GetVertex(0);
    return GPointDouble(v->x, v->y, v->z);
}

}  // namespace

DlgExtractPlaneTab::DlgExtractPlaneTab(DlgExtractShape* host) : DlgExtractInputs(IDD, "Plane", host)
{
    CIniFile ini{VtnString(kSection)};
    // Hand-edited settings select no missing choice.
    const long type = ini.Load(VtnString(u"m_ContExtType"), 0L, kFlags);
    m_ContExtType = type >= 0 && type <= 2 ? static_cast<int>(type) : 0;
    const long normal = ini.Load(VtnString(u"m_NormalType"), 0L, kFlags);
    m_NormalType = normal >= 0 && normal <= 4 ? static_cast<int>(normal) : 0;
    m_Extract3DContour = ini.Load(VtnString(u"m_Extract3DContour"), 0L, kFlags) ? 1 : 0;
    m_ExtractPlanarContour = ini.Load(VtnString(u"m_ExtractPlanarContour"), 1L, kFlags) ? 1 : 0;
    // At least one kind of contour stays selected; OnPlanar and On3D keep the same rule when a box
    // is cleared.
    if (!m_Extract3DContour && !m_ExtractPlanarContour)
        m_ExtractPlanarContour = 1;

    Layout layout;
    layout.centreGroup = "Point on the plane";
    layout.forceCentre = "Force point";
    layout.clickCentre = "Click point";
    layout.axisGroupId = IDC_GROUP_NORMAL;
    layout.axisGroup = "Plane normal direction";
    layout.modes = {{1303, "Compute normal"}, {1304, "Force normal"}, {1305, "Force to X"}, {1306, "Force to Y"},
                    {1307, "Force to Z"}};
    layout.keepShownAxis = true;
    DeclareCentreAndAxis(layout);
    AddGroupBox(IDC_GROUP_CONTOUR, "Extract planar contour(s) / hole(s)");
    AddRadio(IDC_NO_CONTOUR, "No contour / hole extraction", VtnStyleGroup, IDC_GROUP_CONTOUR);
    AddRadio(IDC_NEAR_CONTOUR, "Extract near clicked point(s)", 0, IDC_GROUP_CONTOUR);
    AddRadio(IDC_ALL_CONTOURS, "Extract all contour / hole", 0, IDC_GROUP_CONTOUR);
    AddLabel(IDC_WHICH, "Which contour to extract ?", 0, IDC_GROUP_CONTOUR);
    AddCheckBox(IDC_PLANAR, "Planar", VtnStyleSameRow, IDC_GROUP_CONTOUR);
    AddCheckBox(IDC_3D, "3D", VtnStyleSameRow, IDC_GROUP_CONTOUR);
    for (int id : {IDC_NO_CONTOUR, IDC_NEAR_CONTOUR, IDC_ALL_CONTOURS})
        OnClicked(id, [this] { OnContourType(); });
    OnClicked(IDC_PLANAR, [this] { OnPlanar(); });
    OnClicked(IDC_3D, [this] { On3D(); });
}

// The page owns the contour mesh, which ExtractContours builds on demand.
DlgExtractPlaneTab::~DlgExtractPlaneTab() { delete m_ContourMesh; }

bool DlgExtractPlaneTab::OnInitDialog()
{
    m_Exchanging = true;
    VtnDialog::OnInitDialog();
    m_Exchanging = false;
    ResetInput();
    // The contour choices mean nothing without contour extraction, so they are hidden for type 0.
    for (int id : {IDC_WHICH, IDC_PLANAR, IDC_3D})
        ShowItem(id, m_ContExtType != 0);
    return true;
}

void DlgExtractPlaneTab::DoDataExchange(VtnDataExchange& dx)
{
    ExchangeCentreAndAxis(dx);
    dx.Radio(IDC_NO_CONTOUR, m_ContExtType);
    dx.Check(IDC_PLANAR, m_ExtractPlanarContour);
    dx.Check(IDC_3D, m_Extract3DContour);
    if (dx.IsSaving())
        m_ContExtType = std::clamp(m_ContExtType, 0, 2);
}

// Called by ExtractShape once a plane has been found, so inputs of a failed extraction are not
// stored.
void DlgExtractPlaneTab::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_ContExtType"), m_ContExtType, kFlags);
    ini.Save(VtnString(u"m_NormalType"), m_NormalType, kFlags);
    ini.Save(VtnString(u"m_Extract3DContour"), m_Extract3DContour, kFlags);
    ini.Save(VtnString(u"m_ExtractPlanarContour"), m_ExtractPlanarContour, kFlags);
}

void DlgExtractPlaneTab::ResetInput()
{
    delete m_ContourMesh;
    // Null tells ExtractContours to build a new mesh; a dangling pointer would be taken for a
    // usable one.
    m_ContourMesh = nullptr;
    m_NormalType = 0;
    m_ForcePoint = 0;
    // The controls are set before the handlers run, so that those see the reset values.
    ToControls();
    OnAxisMode();
    OnForceCenter();
}

// Passes the outline to a component in the host's results. The caller must not delete it
// afterwards, which is why ExtractShape clears its own pointer after the call.
void DlgExtractPlaneTab::AppendOutline(GMultiLine* outline, unsigned long points, float worst, float deviation)
{
    auto* result = new DMultiLine(outline);
    result->SetName(DlgBestShape::Name(266).m_Wide);
    m_Host->m_Results.push_back(result);
    ExtractionDone(points, worst, deviation, 297, 298);
}

void DlgExtractPlaneTab::ExtractShape()
{
    DlgExtractShape& host = *m_Host;
    if (!host.m_Source)
        return;
    VtnWaitCursor wait;
    GMultiLine* outline = nullptr;
    try {
        FromControls();
        GPointDouble p(m_PointX, m_PointY, m_PointZ);
        GVector3 n(m_NormalX, m_NormalY, m_NormalZ);
        host.ClearResults();
        // The cached mesh was made from the previous plane's points and normal, so it can't serve
        // the new one.
        delete m_ContourMesh;
        m_ContourMesh = nullptr;
        outline = new GMultiLine();
        // Bit 1 forces the point, 2 the normal, and 4 asks for the opposite solution when the
        // normal is computed.
        unsigned flags = 0;
        if (m_ForcePoint)
            flags |= 1;
        if (m_NormalType != 0)
            flags |= 2;
        // A given normal is simply reversed, so (0, 0, 1) is passed as (0, 0, -1) with bit 2 still
        // set. A computed one has no direction to reverse, and bit 4 is used instead: with a
        // forced point the flags are 5.
        if (m_NextSolution) {
            if (flags & 2)
                n.Opposite();
            else
                flags |= 4;
        }
        // The point and normal are typed in local coordinates, while the clouds and meshes are
        // worked on in world ones.
        p = host.ToWorld(p);
        n = host.ToWorld(n);
        float deviation = 0.0f;
        char error[200] = "";
        long status = 1;
        m_LastFlags = flags;
        // One clicked triangle with nothing forced grows the plane over that triangle's own mesh
        // from the clicked point. A flag, several triangles or no clicked point leads to the cloud
        // and its seeds instead. Testing for a clicked point also protects the read of the first
        // one.
        if (host.m_PickedTriangles.size() == 1 && flags == 0 && !host.m_PickedPoints.empty()) {
            m_LastPath = 1;
            GPolyhedron* mesh = host.m_PickedTriangles[0]->m_Poly;
            // A triangle without a mesh gives status 1 and is handled as a failed extraction.
            status = mesh ? mesh->ExtractPlane(host.m_Tolerance, host.m_PickedPoints[0], p, n, m_MaxDistance, deviation,
                                               host.m_Extracted->m_Entity, outline, nullptr, nullptr, error)
                          : 1;
        } else {
            m_LastPath = 2;
            TableSimpleOf<GPointDouble> seeds;
            std::vector<GPointDouble> points = Seeds();
            for (GPointDouble& q : points)
                seeds.RecordNewElm_I(&q);
            CmdThermometer progress;
            status = host.m_Source->ExtractPlane(host.m_Tolerance, seeds, flags, p, n, m_MaxDistance, deviation,
                                                 host.m_Extracted->m_Entity, outline, &progress, error);
        }
        // No component holds the outline yet, so it is freed here. The earlier results are already
        // gone, and the saved settings stay as they were.
        if (status != 0) {
            delete outline;
            ExtractionFailed(error);
            return;
        }
        m_FoundNormal = host.ToLocal(n);
        m_FoundPoint = host.ToLocal(p);
        // The new outline hasn't been shifted; an offset left from the previous plane would make
        // UpdateResult move it back by a distance it never travelled.
        m_Offset = 0.0f;
        AppendOutline(outline, host.m_Extracted->m_Entity->GetNumber(), m_MaxDistance, deviation);
        outline = nullptr;
        // Runs before the inputs are filled, because the compensation moves m_FoundPoint and the
        // controls should show the moved point.
        UpdateResult();
        // A forced point keeps the user's coordinates, and likewise a forced normal below; only
        // computed values are written back.
        if (!m_ForcePoint) {
            m_PointX = m_FoundPoint.x;
            m_PointY = m_FoundPoint.y;
            m_PointZ = m_FoundPoint.z;
            ToControls();
        }
        if (m_NormalType == 0) {
            m_NormalX = static_cast<float>(m_FoundNormal.x);
            m_NormalY = static_cast<float>(m_FoundNormal.y);
            m_NormalZ = static_cast<float>(m_FoundNormal.z);
            ToControls();
        }
        m_ResultPoint = m_FoundPoint;
        host.ShowResults();
        // Comes after the plane is in the results, since ExtractContours does nothing without a
        // polyline there.
        if (m_ContExtType != 0)
            ExtractContours();
        SaveSettings();
    } catch (...) {
        delete outline;
        CmdFailure::ShowCurrent();
    }
}

// Takes back the shift recorded in m_Offset before applying the current probe, so repeated calls
// don't add up. A probe of 1 moves the plane by -1 and stores 1; if the probe then becomes 2, the
// plane moves by +1, then by -2, and 2 is stored.
void DlgExtractPlaneTab::UpdateResult()
{
    DlgExtractShape& host = *m_Host;
    host.ShowNextSolution(true);
    if (host.m_Results.empty())
        return;
    auto* plane = dynamic_cast<DMultiLine*>(host.m_Results[0]);
    if (!plane || !plane->m_Entity)
        return;
    GVector3 n;
    GPointDouble o;
    // The shift follows the normal of the outline itself, in world coordinates.
    plane->m_Entity->GetNormal(n, o);
    bool moved = false;
    if (m_Offset != 0.0f) {
        Shift(*plane, n, m_Offset);
        m_Offset = 0.0f;
        moved = true;
    }
    const float p = host.m_ProbeRadius;
    if (host.m_Compensate && p != 0.0f) {
        // Compensation and a forced point exclude each other, and here the point gives way. The
        // return is needed because freeing the point can start a new extraction, which clears the
        // results that plane came from.
        if (m_ForcePoint) {
            m_ForcePoint = 0;
            ToControls();
            OnForceCenter();
            return;
        }
        Shift(*plane, n, -p);
        m_Offset = p;
        moved = true;
    }
    if (moved)
        host.Redraw(plane);
}

// Moves the outline along the world normal and m_FoundPoint along the local one by the same
// factor, so the two stay in step. The shown point becomes the outline's first vertex. It leaves
// m_Offset alone, so the caller must update it.
void DlgExtractPlaneTab::Shift(DMultiLine& plane, const GVector3& normal, double by)
{
    plane += normal * by;
    m_FoundPoint += m_FoundNormal * by;
    const GPointDouble first = m_Host->ToLocal(FirstVertex(&plane));
    m_PointX = first.x;
    m_PointY = first.y;
    m_PointZ = first.z;
    ToControls();
}

bool DlgExtractPlaneTab::Refit()
{
    DlgExtractShape& host = *m_Host;
    // Copied first because the results are cleared next and the fit then writes its points into
    // m_Extracted while reading its input.
    GCloud copy(*host.m_Extracted->m_Entity);
    host.ClearResults();
    GPointDouble p = host.ToWorld(m_FoundPoint);
    GVector3 n = host.ToWorld(m_FoundNormal);
    auto* outline = new GMultiLine();
    float worst = 0.0f, deviation = 0.0f;
    // The results are already cleared when this fails, so the host has no plane left and callers
    // must stop on false.
    if (copy.BestPlane(0, p, n, worst, deviation, outline, nullptr, host.m_Extracted->m_Entity, 3) != 0) {
        delete outline;
        VtnUi::MessageBox(DlgBestShape::Text(DlgBestShape::IdsFitError), MB_OK | MB_ICONINFORMATION);
        host.SetStatus(DlgBestShape::Text(DlgBestShape::IdsFitError));
        return false;
    }
    // The refitted outline is unshifted, so the next UpdateResult applies the compensation from
    // zero.
    m_Offset = 0.0f;
    m_FoundNormal = host.ToLocal(n);
    m_FoundPoint = host.ToLocal(p);
    AppendOutline(outline, host.m_Extracted->m_Entity->GetNumber(), worst, deviation);
    return true;
}

void DlgExtractPlaneTab::NextSolution()
{
    DlgExtractShape& host = *m_Host;
    if (!host.m_Source)
        return;
    try {
        FromControls();
        const float probe = host.m_ProbeRadius;
        // With a zero probe UpdateResult only takes back the present shift. The real radius is put
        // back right after, for the second UpdateResult below.
        host.m_ProbeRadius = 0.0f;
        UpdateResult();
        host.m_ProbeRadius = probe;
        // The found normal and the preview line are reversed together so that both point the same
        // way.
        m_FoundNormal.Opposite();
        Previews().ReverseLine();
        // Switches only while the normal is computed, going from false to true and back. With a
        // forced normal it is always false, so a later extraction uses the direction the user
        // chose.
        m_NextSolution = !m_NextSolution && m_NormalType == 0;
        if (!Refit())
            return;
        // Shifts the new outline by the probe again, now along the normal the refit gave it.
        UpdateResult();
        m_NormalX = static_cast<float>(m_FoundNormal.x);
        m_NormalY = static_cast<float>(m_FoundNormal.y);
        m_NormalZ = static_cast<float>(m_FoundNormal.z);
        ToControls();
        host.ShowResults();
        if (m_ContExtType != 0)
            ExtractContours();
    } catch (...) {
        CmdFailure::ShowCurrent();
    }
}

void DlgExtractPlaneTab::ExtractContours()
{
    DlgExtractShape& host = *m_Host;
    FromControls();
    for (int id : {IDC_WHICH, IDC_PLANAR, IDC_3D})
        ShowItem(id, m_ContExtType != 0);
    if (!host.m_Source || host.m_Results.empty() || !dynamic_cast<DMultiLine*>(host.m_Results[0]))
        return;
    try {
        // Going back to no contours needs the plane's outline again, since the results may hold
        // loops by now. It is fitted anew from the extracted points rather than kept aside.
        if (m_ContExtType == 0) {
            // Moves the point back onto the uncompensated plane: with a probe of 1 it lies 1
            // behind, and adding the normal times 1 returns it. UpdateResult applies the shift
            // again after the refit.
            m_FoundPoint += m_FoundNormal * static_cast<double>(m_Offset);
            m_Offset = 0.0f;
            if (!Refit())
                return;
            UpdateResult();
            host.ShowResults();
            return;
        }
        const GPointDouble p = host.ToWorld(m_FoundPoint);
        GVector3 n = host.ToWorld(m_FoundNormal);
        std::vector<GMultiLine*> loops;
        // Moves the loops out of the table and then deletes only the table. A null table adds
        // nothing.
        auto take = [&loops](TableSimpleOf<GMultiLine>* table) {
            for (unsigned long i = 0; table && i < table->m_Count; ++i)
                loops.push_back(table->GetAt(i));
            delete table;
        };
        auto nearest = [&](GPolyhedron& mesh, const GPointDouble& q) {
            double d = 0.0;
            GPointDouble proj;
            long segment = 0;
            // No loop is added when the mesh has none to offer for the point.
            if (GMultiLine* loop = mesh.ContourClosest(q, nullptr, 1e30, &d, &proj, &segment))
                loops.push_back(loop);
        };
        // A single picked surface already has meshes whose edges can be followed. Otherwise a mesh
        // must first be made from the extracted points.
        if (host.m_PickedComps.size() == 1 && dynamic_cast<DSurf*>(host.m_PickedComps[0])) {
            std::vector<GPolyhedron*> meshes;
            // Several clicked triangles may lie on one mesh; each mesh is listed once so that its
            // contours aren't extracted twice.
            for (GTriangle1* t : host.m_PickedTriangles)
                if (t->m_Poly && std::find(meshes.begin(), meshes.end(), t->m_Poly) == meshes.end())
                    meshes.push_back(t->m_Poly);
            // Runs backwards, as does the loop that fills the results, so the two reversals
            // cancel: meshes A and B are collected as B, A and reach the results as A, B.
            for (size_t i = meshes.size(); i-- > 0;) {
                if (m_ContExtType == 1)
                    nearest(*meshes[i], host.m_PickedPoints[std::min(i, host.m_PickedPoints.size() - 1)]);
                else
                    take(meshes[i]->ContourPolyhedron());
            }
        } else {
            // Built on first need and kept, so switching between the near and all choices doesn't
            // mesh the points again.
            if (!m_ContourMesh) {
                CmdThermometer progress(Wide(IdsPlanarContour));
                m_ContourMesh = GPolyhedron::DirectionMesh(*host.m_Extracted->m_Entity, &n, 0.0f, &progress, 1);
            }
            // Tested again because the mesh may not have been made; loops then stays empty.
            if (m_ContourMesh) {
                if (m_ContExtType == 1)
                    for (size_t i = host.m_PickedPoints.size(); i-- > 0;)
                        nearest(*m_ContourMesh, host.m_PickedPoints[i]);
                else
                    take(m_ContourMesh->ContourPolyhedron());
            }
        }
        // Leaves before ClearResults, so the plane's outline stays visible when no contour is
        // found.
        if (loops.empty())
            return;
        host.ClearResults();
        const double accuracy = Util1::AbsoluteAccuracyGet();
        for (size_t i = loops.size(); i-- > 0;) {
            GMultiLine* loop = loops[i];
            GVector3 ln;
            GPointDouble lo;
            const long s = loop->GetNormal(ln, lo);
            GPointDouble onPlane;
            Util1::ProjPtPlane(onPlane, p, n, lo);
            // A loop counts as planar when its point lo lies within the accuracy of the plane:
            // with an accuracy of 0.001, a distance of 0.0004 qualifies and 0.01 does not. A
            // nonzero status from GetNormal rules it out.
            const bool inPlane = s == 0 && GVector3(lo, onPlane).Norm() < accuracy;
            auto add = [&host](GMultiLine* line, const VtnString& name, float r, float g, float b) {
                auto* comp = new DMultiLine(line);
                comp->SetName(name.m_Wide);
                comp->SetColors(r, g, b);
                host.m_Results.push_back(comp);
            };
            // From here each loop is either handed to a component or deleted, once; a new branch
            // must do the same.
            if (s == 2) {
                delete loop;
            } else if (inPlane) {
                // A loop already in the plane is its own planar contour, so it is added as it is,
                // whichever kinds are ticked.
                add(loop, Wide(IdsPlanarContour), 1, 1, 0);
            } else {
                if (m_ExtractPlanarContour) {
                    // The projection changes the polyline, so it is done on a copy and the
                    // original remains for the 3D contour.
                    auto* copy = new GMultiLine(*loop);
                    copy->Projection(p, n, nullptr);
                    add(copy, Wide(IdsPlanarContour), 1, 1, 0);
                }
                if (m_Extract3DContour)
                    add(loop, Wide(IdsContour3D), 1, 0, 0.2f);
                else
                    delete loop;
            }
        }
        host.ShowResults();
    } catch (...) {
        CmdFailure::ShowCurrent();
    }
}

// The other side of the rule in UpdateResult: forcing the point switches the compensation off.
// Without compensation nothing needs to be refitted.
void DlgExtractPlaneTab::OnCentreForced()
{
    if (!m_Host->m_Compensate)
        return;
    m_Host->SetCheck(DlgExtractShape::IDC_COMPENSATE, 0);
    m_Offset = 0.0f;
    m_Host->OnCompensate();
    // Twice: the normal ends as it was.
    NextSolution();
    NextSolution();
}

void DlgExtractPlaneTab::OnCentreUnforced(bool wasForced)
{
    // Running the handler with the point already free must not start another extraction.
    if (wasForced)
        Recompute();
}

// Works from the plane already found, so changing the contour choice does not extract the plane
// again.
void DlgExtractPlaneTab::OnContourType() { ExtractContours(); }

// Clearing the last ticked box ticks the other one. The results aren't touched; the new choice
// counts the next time contours are extracted.
void DlgExtractPlaneTab::OnPlanar()
{
    FromControls();
    if (!m_ExtractPlanarContour && !m_Extract3DContour) {
        m_Extract3DContour = 1;
        ToControls();
    }
}

// Mirrors OnPlanar: clearing 3D while Planar is off turns Planar on.
void DlgExtractPlaneTab::On3D()
{
    FromControls();
    if (!m_ExtractPlanarContour && !m_Extract3DContour) {
        m_ExtractPlanarContour = 1;
        ToControls();
    }
}

// Gives the found normal, in local coordinates, and the largest distance as reported by the
// extraction. Both arrays are read with the same index, so their entries must stay in the same
// order.
void DlgExtractPlaneTab::AddLabelInfo(DlgGenericLabel* label)
{
    const double values[4] = {m_FoundNormal.x, m_FoundNormal.y, m_FoundNormal.z, m_MaxDistance};
    const LabelInfoType kinds[4] = {LABELINFO_NX, LABELINFO_NY, LABELINFO_NZ, LABELINFO_PLANARITY};
    for (int k = 0; k < 4; ++k)
        AddRow(label, kinds[k], values[k]);
}

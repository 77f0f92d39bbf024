/*
 * Runs a modeless extraction command built around a picking loop. RunPicking waits for a click and
 * passes it to OnPick, which finds the component hit, settles the source cloud, records the seeds
 * and asks the current page to extract. The slider repeats that extraction with a new tolerance,
 * and Validate turns the shown results into document components, then resets for the next shape.
 * The pages work through this host, so the source, seeds, tolerance and two preview clouds are
 * state they share. Any click may end the dialog, hence the loop checks a token before touching
 * members again.
 */
#include "app/commands/alignment/DlgExtractShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/commands/alignment/DlgBestShape.h"
#include "app/commands/alignment/DlgExtractCylinderTab.h"
#include "app/commands/alignment/DlgExtractPlaneTab.h"
#include "app/commands/alignment/DlgExtractShapeTab.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GCompSel.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnPickService.h"

namespace {

// The tolerance entry is a printf format that OnSliderDraw fills with one double, so a changed
// text must keep exactly one floating-point conversion.
const CmdTextEntry kTexts[] = {
    {DlgExtractShape::IdsTolerance, "Extraction tolerance: %.3g"},
    {DlgExtractShape::IdsNoShape,
     "No shape extracted at the moment. You must click the extraction point in the 3D view."},
    {DlgExtractShape::IdsPlane, "Plane"},
    {DlgExtractShape::IdsCylinder, "Cylinder"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// The component below group whose entity is the picked one (a surface set
// answers for its face meshes).
DComp* Owner(DGroup& group, const GComp* entity)
{
    // Depth-first search by pointer identity: the first component holding the entity wins, and
    // component types not tested here are passed over.
    for (unsigned long i = 0; i < group.m_Children.m_Count; ++i) {
        DComp* c = group.m_Children.GetAt(i);
        if (auto* g = dynamic_cast<DGroup*>(c)) {
            if (DComp* found = Owner(*g, entity))
                return found;
        } else if (auto* cloud = dynamic_cast<DCloud*>(c)) {
            if (cloud->m_Entity == entity)
                return c;
        } else if (auto* mesh = dynamic_cast<DPolyhedron*>(c)) {
            if (mesh->m_Entity == entity)
                return c;
        } else if (auto* line = dynamic_cast<DMultiLine*>(c)) {
            if (line->m_Entity == entity)
                return c;
        } else if (auto* surf = dynamic_cast<DSurf*>(c)) {
            // A surface set without an entity has no face meshes to ask for, so it is skipped
            // before the dereference below.
            if (!surf->m_Entity)
                continue;
            if (surf->m_Entity == entity)
                return c;
            // A click on a surface set can report one of its face meshes rather than the set, so
            // these are compared too and the set is returned as the owner.
            const TableSimpleOf<GPolyhedron> parts = surf->m_Entity->GetPolyTable(0);
            for (unsigned long k = 0; k < parts.m_Count; ++k)
                if (parts.GetAt(k) == entity)
                    return c;
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<DlgExtractShape> DlgExtractShape::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgExtractShape>(doc);
    doc.SelectionClear();
    dialog->Create();
    dialog->ShowWindow(true);
    return dialog;
}

// Both preview clouds and both pages exist from construction on. The slider and its text start
// hidden, because a tolerance means nothing until a pick has supplied a source; OnPick shows them
// and ResetStatus hides them again.
DlgExtractShape::DlgExtractShape(DCompTree& doc) : DlgShapeHost(IDD, "Extract shape", doc, u"DlgExtractShape")
{
    m_Extracted = NewPreviewCloud();
    m_Eliminated = NewPreviewCloud();
    m_PlanePage = std::make_unique<DlgExtractPlaneTab>(this);
    m_CylinderPage = std::make_unique<DlgExtractCylinderTab>(this);

    AddLabel(IDC_HEADER,
             "Select the shape to extract and click the shape starting point. Press CTRL to have several starting "
             "points",
             VtnStyleGrow)
        .Extent(180, 16);
    AddTab(IDC_TAB);
    AddLabel(IDC_TOLERANCE_TEXT, "Intensity :", VtnStyleHidden | VtnStyleGrow);
    AddSlider(IDC_SLIDER, VtnStyleHidden | VtnStyleGrow);
    AddLabel(IDC_STATUS, "No shape extracted at the moment !", VtnStyleGrow).Extent(180, 16);
    AddGroupBox(IDC_GROUP_PROBE, "CMM touch probe compensation");
    AddCheckBox(IDC_COMPENSATE, "Compensate ball radius", 0, IDC_GROUP_PROBE);
    AddEdit(IDC_PROBE_RADIUS, VtnStyleHidden | VtnStyleSameRow, IDC_GROUP_PROBE).Extent(40);
    AddButton(IDC_NEXT_SOLUTION, "Next solution", VtnStyleHidden | VtnStyleSameRow, IDC_GROUP_PROBE);
    AddGroupBox(IDC_GROUP_CREATE, "Create clouds");
    AddCheckBox(IDC_CREATE_CLOUD, "Create cloud with extracted points", 0, IDC_GROUP_CREATE);
    AddButton(IDOK, "OK Exit", VtnStyleDefault);
    AddButton(IDC_OK_CONTINUE, "OK Continue", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    AddButton(IDC_MAKE_LABEL, "Make Label", VtnStyleSameRow);

    OnScroll(IDC_SLIDER, [this] { OnSliderDraw(); });
    OnScrollEnd(IDC_SLIDER, [this] { OnSliderReleased(); });
    OnClicked(IDC_COMPENSATE, [this] { OnCompensate(); });
    OnChanged(IDC_PROBE_RADIUS, [this] { OnChangeProbeRadius(); });
    OnClicked(IDC_NEXT_SOLUTION, [this] { OnNextSolution(); });
    OnClicked(IDC_OK_CONTINUE, [this] { OnOkContinue(); });
    OnClicked(IDC_MAKE_LABEL, [this] { OnMakeLabel(); });
}

DlgExtractShape::~DlgExtractShape()
{
    // The pages were given a pointer to this host, so they are destroyed while the host's own
    // members are still intact.
    EndInDestructor();
    m_PlanePage.reset();
    m_CylinderPage.reset();
    RemoveAndDelete(m_Extracted);
    RemoveAndDelete(m_Eliminated);
}

void DlgExtractShape::OnStop()
{
    // The page is told it is hidden while the results and previews still exist. ClearResults needs
    // both preview clouds, so it has to come before their deletion.
    if (m_CurrentPage)
        m_CurrentPage->OnPageHidden();
    m_CurrentPage = nullptr;
    ClearResults();
    ForgetSource();
    RemoveAndDelete(m_Extracted);
    RemoveAndDelete(m_Eliminated);
    // Cleared so that the destructor, which passes the same two members to RemoveAndDelete, does
    // not meet clouds already deleted here.
    m_Extracted = m_Eliminated = nullptr;
    m_Doc.RePaint(2);
}

void DlgExtractShape::OnDestroy()
{
    // Only the page windows go here; the page objects live on until the destructor.
    if (m_PlanePage)
        m_PlanePage->DestroyWindow();
    if (m_CylinderPage)
        m_CylinderPage->DestroyWindow();
}

DlgExtractShapeTab* DlgExtractShape::Page(int index) const
{
    if (index == PagePlane)
        return m_PlanePage.get();
    if (index == PageCylinder)
        return m_CylinderPage.get();
    return nullptr;
}

bool DlgExtractShape::OnInitDialog()
{
    // The range matches the clamps in Candidate and DoDataExchange, and 500 is the middle position
    // that leaves the tolerance unchanged.
    SetRange(IDC_SLIDER, 0, 1000);
    SetPos(IDC_SLIDER, 500);
    VtnDialog::OnInitDialog();
    InitCompensation();
    AttachTabs();
    m_Tabs.AddPage(*m_PlanePage, Text(IdsPlane), 0);
    m_Tabs.AddPage(*m_CylinderPage, Text(IdsCylinder), 1);
    OnPageSelected(PagePlane);
    ResetStatus();
    return true;
}

void DlgExtractShape::ShowPage(int index, bool shown)
{
    if (DlgExtractShapeTab* page = Page(index)) {
        if (shown)
            page->OnPageShown();
        else
            page->OnPageHidden();
    }
}

void DlgExtractShape::UpdateCurrentPage() { m_CurrentPage->UpdateResult(); }

void DlgExtractShape::NextSolutionOfCurrentPage() { m_CurrentPage->NextSolution(); }

void DlgExtractShape::DoDataExchange(VtnDataExchange& dx)
{
    dx.Slider(IDC_SLIDER, m_SliderPos);
    dx.Text(IDC_TOLERANCE_TEXT, m_ToleranceText);
    ExchangeProbe(dx);
    dx.Check(IDC_CREATE_CLOUD, m_CreateCloud);
    if (dx.IsSaving())
        m_SliderPos = std::clamp(m_SliderPos, 0, 1000);
}

void DlgExtractShape::ForgetSource()
{
    // Only a cloud built by MergeSelection is owned. A directly picked cloud still belongs to its
    // component and must not be deleted.
    if (m_SourceOwned)
        delete m_Source;
    m_Source = nullptr;
    m_SourceOwned = false;
}

void DlgExtractShape::ResetStatus()
{
    // Also runs after each validation. The tolerance is kept, so the next shape starts from the
    // value last used, while the source is dropped and has to be set again by a pick.
    ShowItem(IDC_SLIDER, false);
    ShowItem(IDC_TOLERANCE_TEXT, false);
    m_StatusText = Text(IdsNoShape);
    UpdateData(false);
    ForgetSource();
    if (IsWindowVisible() && m_CurrentPage)
        m_CurrentPage->ResetInput();
}

DComp* DlgExtractShape::PickedComponent(GCompSel* pick) const
{
    if (!pick || !pick->m_SelComp || !m_Doc.m_Root)
        return nullptr;
    return Owner(*m_Doc.m_Root, pick->m_SelComp);
}

bool DlgExtractShape::MergeSelection()
{
    ForgetSource();
    m_Doc.SelectionClear();
    // GetCloudFromSel reads the document's selection, so the picked components are selected just
    // for this call and deselected right after it.
    for (DComp* c : m_PickedComps)
        m_Doc.SelectionInsert(c);
    auto cloud = std::make_unique<GCloud>(0);
    const int count = m_Doc.GetCloudFromSel(*cloud, 0xFFFFFFFFul, 0.0f, 1, nullptr, &m_MergePointSize);
    m_Doc.SelectionClear();
    // Written as a negated comparison so that a NaN size also becomes 1, which a plain "less than
    // 1" test would let through.
    if (!(m_MergePointSize >= 1.0f))
        m_MergePointSize = 1.0f;
    // Three points are the least accepted. On this early return the unique_ptr frees the partial
    // cloud and m_Source stays null, as ForgetSource left it.
    if (count <= 0 || cloud->GetNumber() < 3)
        return false;
    m_Source = cloud.release();
    m_SourceOwned = true;
    return true;
}

void DlgExtractShape::OnPick(const GPointDouble& point, GCompSel* pick, bool ctrl)
{
    UpdateData(true);
    DComp* comp = PickedComponent(pick);
    // A click that leads to no known component is ignored: seeds, source and results stay as they
    // were.
    if (!comp)
        return;
    const auto picked = [this](DComp* c) {
        return std::find(m_PickedComps.begin(), m_PickedComps.end(), c) != m_PickedComps.end();
    };
    bool failed = false;
    // CTRL on a component already in the list leaves the source alone and only adds a seed below;
    // a new component forces a fresh merge of the whole list. CTRL with nothing picked yet counts
    // as a plain click.
    if (ctrl && !m_PickedComps.empty()) {
        if (!picked(comp)) {
            m_PickedComps.push_back(comp);
            failed = !MergeSelection();
        }
    } else {
        m_PickedPoints.clear();
        m_PickedTriangles.clear();
        m_PickedVertices.clear();
        if (auto* cloud = dynamic_cast<DCloud*>(comp)) {
            // ForgetSource comes first: it frees an earlier merged cloud and clears the ownership
            // flag, so the borrowed entity set below is not deleted later.
            ForgetSource();
            m_PickedComps = {comp};
            // Borrowed from the component, not copied.
            m_Source = cloud->m_Entity;
        } else if (m_PickedComps.size() != 1 || m_SourceOwned == false || m_PickedComps[0] != comp || !m_Source) {
            // The merged cloud is reused when the same single component is clicked again. Any
            // other case, such as a source dropped by ResetStatus or one merged from several
            // components, builds it anew.
            m_PickedComps = {comp};
            failed = !MergeSelection();
        }
    }
    // A failed source ends the whole command. RunPicking notices this through Stopped() once
    // OnPick returns.
    if (failed || !m_Source) {
        VtnUi::MessageBox(DlgBestShape::Text(DlgBestShape::IdsFitError), MB_OK | MB_ICONERROR);
        Stop();
        return;
    }
    m_PickedPoints.push_back(point);
    // The triangle is stored once however often it is clicked, and corners shared with a
    // neighbouring triangle are stored once too: two triangles with a common edge give four
    // vertices, not six.
    if (GTriangle1* t = pick ? pick->m_SelTriangle : nullptr) {
        if (std::find(m_PickedTriangles.begin(), m_PickedTriangles.end(), t) == m_PickedTriangles.end()) {
            m_PickedTriangles.push_back(t);
            for (int k = 2; k >= 0; --k) {
                GVertex1* v = t->m_Vertex[k];
                if (std::find(m_PickedVertices.begin(), m_PickedVertices.end(), v) == m_PickedVertices.end())
                    m_PickedVertices.push_back(v);
            }
        }
    }
    // The starting tolerance is a thousandth of the bounding box diagonal, set only while it is
    // still zero. A box of 300 x 400 x 0 has a diagonal of 500 and gives 0.5. Later picks keep the
    // current value, including one chosen with the slider.
    if (m_Tolerance == 0.0f && m_Source->GetNumber() > 0) {
        const GPointDouble lo = m_Source->m_Header.GetLowerPoint(), hi = m_Source->m_Header.GetUpperPoint();
        m_Tolerance = static_cast<float>(GVector3(lo, hi).Norm() / 1000.0);
    }
    ShowItem(IDC_SLIDER, true);
    ShowItem(IDC_TOLERANCE_TEXT, true);
    OnSliderDraw();
    if (m_CurrentPage)
        m_CurrentPage->ExtractShape();
}

void DlgExtractShape::RunPicking()
{
    // Taken before the loop because the dialog may be deleted during a click; the token is a local
    // and can still be tested then.
    const CmdAliveToken alive = AliveToken();
    BusyScope busy(*this);
    for (;;) {
        GPointDouble point;
        GCompSel* pick = nullptr;
        int status = 5;
        try {
            status = m_Doc.GetEntFromClick(nullptr, 2, 0x17, 1, 0, nullptr, point, nullptr, &pick, 0, this);
        } catch (...) {
            // A failure while waiting for a click is treated like a status with no branch below,
            // which ends the command.
            status = 5;
        }
        // Owns the pick for the rest of this turn, so it is freed on every return, continue or
        // exception.
        const std::unique_ptr<GCompSel> owned(pick);
        // The token must be tested first, since Stopped() reads the dialog itself.
        if (!alive || Stopped())
            return;
        try {
            if (status == 0) {
                const bool ctrl = DCompTree::s_PickService && DCompTree::s_PickService->LastClickCtrl();
                OnPick(point, pick, ctrl);
                if (!alive || Stopped())
                    return;
                continue;
            }
            if (status == 2 || status == 3) {
                // With results on show this status commits them and picking goes on. Validate
                // empties the list, so the same status given again without a new extraction ends
                // the command.
                if (m_Results.empty()) {
                    Stop();
                    return;
                }
                Validate();
                continue;
            }
            if (status == 4) {
                VtnUi::MessageBeep(MB_ICONINFORMATION);
                continue;
            }
        } catch (...) {
            CmdFailure::ShowCurrent();
        }
        // Reached by any other status and after a reported exception.
        if (alive)
            Stop();
        return;
    }
}

float DlgExtractShape::Candidate(int position) const
{
    // Position 0 gives a tenth of the tolerance, 500 the tolerance itself and 1000 ten times it:
    // with 0.05 that is 0.005, 0.05 and 0.5. The clamp keeps stray positions within these limits.
    return static_cast<float>(m_Tolerance / 10.0 * std::pow(10.0, 0.002 * std::clamp(position, 0, 1000)));
}

void DlgExtractShape::OnSliderDraw()
{
    // Shows the candidate value only; m_Tolerance changes on release, so dragging does not start
    // an extraction at each step.
    const int pos = IsWindow() ? GetPos(IDC_SLIDER) : m_SliderPos;
    char text[96];
    std::snprintf(text, sizeof text, Text(IdsTolerance).c_str(), static_cast<double>(Candidate(pos)));
    m_ToleranceText = text;
    if (IsWindow())
        SetItemText(IDC_TOLERANCE_TEXT, text);
}

void DlgExtractShape::OnSliderReleased()
{
    // The candidate becomes the new tolerance before the slider returns to the middle. Reversing
    // the two would read position 500 and lose the change. Each release thus allows another factor
    // of ten either way.
    m_Tolerance = Candidate(GetPos(IDC_SLIDER));
    m_SliderPos = 500;
    SetPos(IDC_SLIDER, 500);
    OnSliderDraw();
    if (m_CurrentPage && m_Source)
        m_CurrentPage->ExtractShape();
}

void DlgExtractShape::ClearResults() { ClearShown(m_Extracted, m_Eliminated); }

void DlgExtractShape::ShowResults()
{
    UpdateData(false);
    // Results that already have a parent are skipped, so calling this again does not insert them
    // twice.
    for (size_t i = m_Results.size(); i-- > 0;)
        if (m_Doc.m_GroupTemp && !m_Results[i]->m_Parent)
            m_Doc.m_GroupTemp->Insert(m_Results[i], 0);
    m_Doc.Invalidate(0);
    DlgBestShape::ColourDeviationClouds(m_Extracted, m_Eliminated);
}

void DlgExtractShape::Validate()
{
    UpdateData(true);
    SaveProbeRadius();
    // Groups the results and the optional cloud, so that one undo takes back the whole validation.
    UndoScope step(m_Doc);
    for (DComp* r : m_Results)
        m_Doc.CompInsertUndo(r, 0, 1, 0);
    // Emptied once handed over, so a second Validate cannot insert the same components again.
    m_Results.clear();
    // Without extracted points there is no cloud to create, so the option is switched off and the
    // later UpdateData(false) unticks its box.
    if (!m_Extracted->m_Entity || m_Extracted->m_Entity->GetNumber() == 0)
        m_CreateCloud = 0;
    if (m_CreateCloud) {
        CommitCloud(m_Extracted, m_MergePointSize);
        // The committed cloud is no longer a preview, so a new one takes its place for the next
        // extraction.
        m_Extracted = NewPreviewCloud();
    } else if (m_Extracted->m_Entity->GetNumber() > 0) {
        m_Extracted->m_Entity->Empty();
        m_Extracted->DeleteDisplayList();
        m_Doc.Invalidate(0);
    }
    if (m_Eliminated->m_Entity)
        m_Eliminated->m_Entity->Empty();
    step.Close();
    UpdateData(false);
    ResetStatus();
}

void DlgExtractShape::OnOkContinue() { Validate(); }

void DlgExtractShape::OnOK()
{
    // If the controls cannot be read, nothing is committed and the dialog stays open.
    if (!UpdateData(true))
        return;
    Validate();
    Stop();
}

void DlgExtractShape::OnMakeLabel()
{
    if (!m_CurrentPage)
        return;
    const int kind = m_CurrentPage->ShapeKind();
    // The page's kind number is cast straight to LabelType, so the values returned by ShapeKind
    // must agree with that enum.
    DlgGenericLabel label(ToWorld(m_CurrentPage->m_ResultPoint), static_cast<LabelType>(kind), &m_Doc, nullptr);
    m_CurrentPage->AddLabelInfo(&label);
    label.DoModal();
}

namespace {

enum : int { ID_EXTRACT_SHAPE = 32976 };

void OnExtractShape(WndChild& child)
{
    auto dialog = DlgExtractShape::Start(*child.GetTree());
    // From here the dialog deletes itself on closing, so the unique_ptr has to release it or it
    // would be deleted twice. The raw pointer may dangle once RunPicking returns and is not used
    // after that.
    dialog->DeleteOnClose();
    DlgExtractShape* running = dialog.release();
    running->RunPicking();
}

void OnUpdateExtractShape(WndChild&, VtnCmdUI& ui) { ui.Enable(true); }

const CommandRegistration s_ExtractShape(ID_EXTRACT_SHAPE, &OnExtractShape, &OnUpdateExtractShape);

}  // namespace

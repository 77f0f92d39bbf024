/*
 * Runs the feature line tool's window from start to end: it takes a mesh and perhaps a polyline
 * from the selection, builds the three step pages, and turns their previews into document
 * components. The pages write into the tool's shared tables, and the buttons act on those tables.
 * Committing empties each slot it hands over, so the clean-up that follows deletes only what is
 * left. Two things steer nearly every branch: whether the feature line is the tool's own or the
 * document's, and whether step 1 gave one line or several. Picking runs as a loop inside the
 * handlers, so it is started last, after the state is settled.
 */
#include "app/commands/sections/DlgFeatureBorderFictiveLines.h"

#include <cstdio>

#include "app/commands/sections/DlgBorderFictiveLines.h"
#include "app/commands/sections/DlgFeatureLine2.h"
#include "app/commands/sections/DlgSmoothingFeatureBorderFictiveLines.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

using Tool = DlgFeatureBorderFictiveLines;

// The entries ending in %d are printf patterns for Name and must keep exactly one integer
// placeholder; the others are shown as they are.
const CmdTextEntry kTexts[] = {
    {Tool::IdsStep1, "STEP 1: Feature"},
    {Tool::IdsStep2, "STEP 2: Border, Fictive"},
    {Tool::IdsStep3, "STEP 3: Smoothing"},
    {Tool::IdsStartError, "Error during Feature, Border, Fictive Lines extraction."},
    {Tool::IdsContinueError, "Error when validating extracted lines."},
    {Tool::IdsExitError, "Error when stopping Feature, Border, Fictive dialog box."},
    {Tool::IdsResetError, "Error when removing all current results."},
    {Tool::IdsCommitError, "Error during the final results display."},
    {Tool::IdsBorderError, "Error during the border, fictive lines computation."},
    {Tool::IdsSmoothError, "Error during the smoothing computation."},
    {Tool::IdsFeatureError, "Error during feature line computation."},
    {Tool::IdsFeatureLine, "FeatureLine_%d"},
    {Tool::IdsSide1, "Side1BorderLine_%d"},
    {Tool::IdsSide2, "Side2BorderLine_%d"},
    {Tool::IdsFictive, "FictiveLine_%d"},
    {Tool::IdsFeatureSmooth, "FeatureLineSmooth_%d"},
    {Tool::IdsSide1Smooth, "Side1BorderLineSmooth_%d"},
    {Tool::IdsSide2Smooth, "Side2BorderLineSmooth_%d"},
    {Tool::IdsFictiveSmooth, "FictiveLineSmooth_%d"},
};

}  // namespace

std::string DlgFeatureBorderFictiveLines::Text(int id) { return CmdText::Load(id, kTexts); }

// Fills the pattern with the number: IdsSide1 with 2 gives "Side1BorderLine_2". snprintf cuts off
// whatever does not fit in the buffer, so a longer pattern cannot overrun it.
std::string DlgFeatureBorderFictiveLines::Name(int id, int number) const
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, Text(id).c_str(), number);
    return buffer;
}

// Runs a handler's body and turns any exception into a message box. Statements after the one that
// threw are skipped, but the caller goes on, so a handler puts what must happen in either case
// after this call.
void DlgFeatureBorderFictiveLines::Guarded(int messageId, const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        VtnUi::MessageBox(Text(messageId), MB_OK);
    }
}

DlgFeatureBorderFictiveLines::DlgFeatureBorderFictiveLines(DCompTree& doc)
    : CmdModelessDialog(IDD, "Extract Feature, Border and Fictive Lines", &doc), m_Doc(doc)
{
    TemplateSize(280, 275);
    AddTab(IDC_TAB, VtnStyleGrow).Extent(270, 240);
    AddButton(IDC_OK_CONTINUE, "OK,Continue", VtnStyleDefault);
    AddButton(IDC_OK_EXIT, "OK, Exit", VtnStyleSameRow);
    AddButton(IDC_RESET, "Reset", VtnStyleSameRow);
    OnClicked(IDC_OK_CONTINUE, [this] { OnOkContinue(); });
    OnClicked(IDC_OK_EXIT, [this] { OnOkExit(); });
    OnClicked(IDC_RESET, [this] { OnReset(); });
}

// Previews go first, while the document can still take them out of its temporary group, then the
// pages, which were given a pointer to this tool, and the mesh last. A mesh taken from a selected
// DPolyhedron belongs to the document and is left alone.
DlgFeatureBorderFictiveLines::~DlgFeatureBorderFictiveLines()
{
    EndInDestructor();
    DeleteUncommitted();
    m_Page1.reset();
    m_Page2.reset();
    m_Page3.reset();
    if (m_MeshOwned)
        delete m_Mesh;
    m_Mesh = nullptr;
    m_Doc.Invalidate(0);
}

// Each slot is removed from the table before its component is deleted, so the table never holds a
// pointer to a dead component. Null slots are normal here: CommitResults leaves one for each
// component it hands over.
void DlgFeatureBorderFictiveLines::DeleteAll(TableSimpleOf<DMultiLine>& table)
{
    while (table.m_Count > 0) {
        DMultiLine* comp = table.GetAt(table.m_Count - 1);
        table.RemoveElm(table.m_Count - 1, 1);
        if (!comp)
            continue;
        // A preview leaves the temporary group as it goes.
        if (comp->m_Parent && comp->m_Document)
            comp->m_Document->CompRemove(comp, 0);
        delete comp;
    }
}

// Called by both OnStop and the destructor. A second run does nothing, since the first leaves null
// pointers and empty tables.
void DlgFeatureBorderFictiveLines::DeleteUncommitted()
{
    auto drop = [this](DMultiLine*& comp) {
        if (comp && comp->m_Parent)
            m_Doc.CompRemove(comp, 0);
        delete comp;
        comp = nullptr;
    };
    // A line the tool made is removed and deleted. One that came from the selection still belongs
    // to the document, so only its visibility is set and the pointer dropped.
    if (m_FeatureLineOwned)
        drop(m_FeatureLine);
    else if (m_FeatureLine)
        m_FeatureLine->SetVisible(false, nullptr);
    m_FeatureLine = nullptr;
    drop(m_SmoothedFeatureLine);
    for (TableSimpleOf<DMultiLine>* t : {&m_FeatureLines, &m_Side1, &m_Side2, &m_Fictive, &m_PreSide1, &m_PreSide2,
                                         &m_PreFictive, &m_SmoothedFeatureLines, &m_SmoothedSide1, &m_SmoothedSide2,
                                         &m_SmoothedFictive})
        DeleteAll(*t);
}

// Inserts only a component that has no parent yet, so a repeated call does not insert it twice. It
// does not undo Hide; a component hidden while in the group needs ShowAgain.
void DlgFeatureBorderFictiveLines::Show(DComp* comp)
{
    if (comp && !comp->m_Parent)
        m_Doc.m_GroupTemp->Insert(comp, 0);
}

void DlgFeatureBorderFictiveLines::Hide(DComp* comp)
{
    if (comp)
        comp->SetInvisible(true, nullptr);
}

void DlgFeatureBorderFictiveLines::ShowAgain(DComp* comp)
{
    if (comp)
        comp->SetVisible(true, nullptr);
}

// The mode decides where to look: several lines live in m_FeatureLines, a single one in
// m_FeatureLine.
bool DlgFeatureBorderFictiveLines::HasFeatureLines() const
{
    return m_MultiLineResult == 1 ? m_FeatureLines.m_Count > 0 : m_FeatureLine != nullptr;
}

// InitFromSelection also returns 0 after an exception it has reported itself, so the window test
// is what rejects a tool that failed before its window existed. Returning null destroys the tool,
// which frees a mesh it had built.
std::unique_ptr<DlgFeatureBorderFictiveLines> DlgFeatureBorderFictiveLines::Start(DCompTree& doc)
{
    auto tool = std::make_unique<DlgFeatureBorderFictiveLines>(doc);
    if (tool->InitFromSelection() != 0 || !tool->IsWindow())
        return nullptr;
    return tool;
}

int DlgFeatureBorderFictiveLines::InitFromSelection()
{
    int result = 0;
    try {
        // A selected polyhedron wins over a selected surface, and only the first element of either
        // selection is used.
        if (m_Doc.m_SelPoly.m_Count > 0 && m_Doc.m_SelPoly.GetAt(0)->m_Entity) {
            m_Mesh = m_Doc.m_SelPoly.GetAt(0)->m_Entity;
        } else if (m_Doc.m_SelSurf.m_Count > 0 && m_Doc.m_SelSurf.GetAt(0)->m_Entity) {
            // A surface has no mesh of its own to borrow, so one is built from it. m_MeshOwned
            // makes the destructor delete it.
            CmdThermometer progress;
            m_Mesh = m_Doc.m_SelSurf.GetAt(0)->m_Entity->GetPolyCompound(0, 0.0f, &progress, nullptr, 0.0f);
            m_MeshOwned = m_Mesh != nullptr;
            if (!m_Mesh)
                return 1;
        } else {
            m_Doc.Invalidate(0);
            return 1;
        }
        {
            // Kind 4 (the principal curvature of larger magnitude) into the
            // vertices, length-weighted smoothing, clamped to -80 .. 80.
            CmdThermometer progress;
            // CurvatureGetTable takes arrays with one entry per kind. With a count of 1, the
            // addresses of these single variables serve as arrays of one.
            long kind = 4, smoothing = 2, useMean = 1, clamped = 0;
            float lo = -80.0f, hi = 80.0f;
            float* los = &lo;
            float* his = &hi;
            long* counts = &clamped;
            char error[256] = {0};
            if (m_Mesh->CurvatureGetTable(1, &kind, nullptr, &smoothing, &los, &his, &counts, &useMean, &progress,
                                          error) != 0) {
                // The tool does not stay registered without a window.
                VtnUi::MessageBox(error[0] ? std::string(error) : Text(IdsStartError), MB_OK | MB_ICONERROR);
                return 1;
            }
        }
        // The selected polyline is read before SelectionClear empties the table it comes from, and
        // before Create, because OnInitDialog chooses the first step from m_FeatureLine and
        // m_FeatureLineOwned.
        if (m_Doc.m_SelMultiLine.m_Count > 0 && m_Doc.m_SelMultiLine.GetAt(0)->m_Entity) {
            m_FeatureLine = m_Doc.m_SelMultiLine.GetAt(0);
            m_FeatureLineOwned = false;
            m_Closed = m_FeatureLine->m_Entity->IsClosed() != 0;
        } else {
            m_FeatureLineOwned = true;
        }
        m_Doc.SelectionClear();
        Create();
        ShowWindow(true);
    } catch (...) {
        VtnUi::MessageBox(Text(IdsStartError), MB_OK);
        result = 0;
    }
    return result;
}

bool DlgFeatureBorderFictiveLines::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // The callback tests each page because the tab control is attached before the pages are
    // created.
    m_Tabs.Attach(*this, IDC_TAB, [this](int index) {
        // The shown page learns it, the others that they are hidden.
        if (m_Page1)
            m_Page1->OnShowWindow(index == 0);
        if (m_Page2)
            m_Page2->OnShowWindow(index == 1);
        if (m_Page3)
            m_Page3->OnShowWindow(index == 2);
    });
    m_Page1 = std::make_unique<DlgFeatureLine2>(this);
    m_Page2 = std::make_unique<DlgBorderFictiveLines>(this);
    m_Page3 = std::make_unique<DlgSmoothingFeatureBorderFictiveLines>(this);
    m_Tabs.AddPage(*m_Page1, Text(IdsStep1));
    m_Tabs.AddPage(*m_Page2, Text(IdsStep2));
    m_Tabs.AddPage(*m_Page3, Text(IdsStep3));
    // With a polyline from the selection there is nothing to extract, so step 1 is closed and the
    // tool opens on step 2. Otherwise steps 2 and 3 stay closed until ShowFeatureLines opens them.
    if (m_FeatureLine && !m_FeatureLineOwned) {
        m_Tabs.EnableTab(0, false);
        m_Tabs.EnableTab(1, true);
        m_Tabs.EnableTab(2, true);
        m_Tabs.SelectTab(1);
    } else {
        m_Tabs.EnableTab(0, true);
        m_Tabs.EnableTab(1, false);
        m_Tabs.EnableTab(2, false);
        m_Page1->OnShowWindow(true);
    }
    return true;
}

void DlgFeatureBorderFictiveLines::RunPickLoop()
{
    if (m_Tabs.GetCurSel() != 0 || !m_Page1)
        return;
    m_Page1->PickLoop();
}

// Moves the results into the document's contour group. For each kind of line the smoothed version
// is taken if there is one, and the unsmoothed one is then deleted. Nothing is committed if
// UpdateData rejects the dialog's input.
void DlgFeatureBorderFictiveLines::CommitResults()
{
    Guarded(IdsCommitError, [&] {
        if (!UpdateData(true))
            return;
        UndoScope step(m_Doc);
        // A preview still sits in the temporary group, so it leaves that group before it is
        // inserted into the contour group.
        auto insert = [this](DMultiLine* comp) {
            if (comp->m_Parent)
                m_Doc.CompRemove(comp, 0);
            m_Doc.CompInsertUndo(comp, 0, m_Doc.m_GroupContour, 3, 0);
        };
        if (m_MultiLineResult == 0) {
            if (m_FeatureLine && !m_FeatureLineOwned) {
                if (m_SmoothedFeatureLine && m_SmoothedFeatureLine->m_Entity && m_FeatureLine->m_Entity) {
                    // The selected polyline keeps its identity and takes the
                    // smoothed geometry; its old geometry is in the step.
                    m_Doc.CompGeometryUndo(m_FeatureLine);
                    // The display list is dropped before the geometry is overwritten and the
                    // bounding box is recomputed after it, as both go with the old points.
                    m_FeatureLine->DeleteDisplayList();
                    *m_FeatureLine->m_Entity = *m_SmoothedFeatureLine->m_Entity;
                    m_FeatureLine->UpdateBoundingBox();
                    if (m_SmoothedFeatureLine->m_Parent)
                        m_Doc.CompRemove(m_SmoothedFeatureLine, 0);
                    delete m_SmoothedFeatureLine;
                    m_SmoothedFeatureLine = nullptr;
                }
                m_FeatureLine->SetVisible(true, nullptr);
                m_FeatureLine = nullptr;
            } else if (m_FeatureLine) {
                // The name is set again on the unsmoothed line only. A smoothed line goes in under
                // the name ShowSmoothed gave it.
                m_FeatureLine->SetName(VtnString::FromUtf8(Name(IdsFeatureLine, m_LineCounter).c_str()).m_Wide);
                if (m_SmoothedFeatureLine) {
                    insert(m_SmoothedFeatureLine);
                    m_SmoothedFeatureLine = nullptr;
                    if (m_FeatureLine->m_Parent)
                        m_Doc.CompRemove(m_FeatureLine, 0);
                    delete m_FeatureLine;
                } else {
                    m_FeatureLine->SetVisible(false, nullptr);
                    insert(m_FeatureLine);
                }
                m_FeatureLine = nullptr;
            }
        } else {
            // Several lines are committed from one table as a whole: if any smoothed line exists,
            // all come from m_SmoothedFeatureLines and the unsmoothed ones are deleted below.
            TableSimpleOf<DMultiLine>& from = m_SmoothedFeatureLines.m_Count ? m_SmoothedFeatureLines : m_FeatureLines;
            for (unsigned long i = 0; i < from.m_Count; ++i) {
                if (DMultiLine* c = from.GetAt(i)) {
                    c->SetVisible(false, nullptr);
                    insert(c);
                }
                // The slot is cleared because the document now owns the component. Left in place,
                // the DeleteAll in ReleaseAll would delete a component that is in the document.
                from[i] = nullptr;
            }
            if (&from != &m_FeatureLines)
                DeleteAll(m_FeatureLines);
        }
        const std::pair<TableSimpleOf<DMultiLine>*, TableSimpleOf<DMultiLine>*> kinds[] = {
            {&m_Side1, &m_SmoothedSide1}, {&m_Side2, &m_SmoothedSide2}, {&m_Fictive, &m_SmoothedFictive}};
        for (const auto& [lines, smoothed] : kinds) {
            // Each kind chooses its table on its own. With 2 lines in m_SmoothedSide1, 3 in
            // m_Side1 and none in m_SmoothedFictive, the 2 smoothed sides are inserted, the 3
            // unsmoothed ones deleted, and the fictive lines go in unsmoothed.
            TableSimpleOf<DMultiLine>& from = smoothed->m_Count ? *smoothed : *lines;
            for (unsigned long i = 0; i < from.m_Count; ++i) {
                if (DMultiLine* c = from.GetAt(i)) {
                    c->SetVisible(false, nullptr);
                    insert(c);
                }
                from[i] = nullptr;
            }
            if (&from == smoothed)
                DeleteAll(*lines);
        }
        step.Close();
    });
}

void DlgFeatureBorderFictiveLines::ResetPages()
{
    if (m_Page1) {
        m_Page1->m_TryToClose = 0;
        if (m_Page1->IsWindow())
            m_Page1->SetCheck(DlgFeatureLine2::IDC_TRY_CLOSE, 0);
    }
    if (m_Page2) {
        m_Page2->m_BorderWanted = false;
        m_Page2->m_FictiveWanted = false;
        m_Page2->m_Computed = false;
    }
    if (m_Page3)
        m_Page3->ResetState();
    m_Closed = false;
}

// Deletes whatever a commit has not handed over and empties all the tables. A polyline from the
// selection is only forgotten, since the document owns it.
void DlgFeatureBorderFictiveLines::ReleaseAll()
{
    if (m_FeatureLineOwned && m_FeatureLine) {
        if (m_FeatureLine->m_Parent)
            m_Doc.CompRemove(m_FeatureLine, 0);
        delete m_FeatureLine;
    }
    m_FeatureLine = nullptr;
    if (m_SmoothedFeatureLine) {
        if (m_SmoothedFeatureLine->m_Parent)
            m_Doc.CompRemove(m_SmoothedFeatureLine, 0);
        delete m_SmoothedFeatureLine;
        m_SmoothedFeatureLine = nullptr;
    }
    for (TableSimpleOf<DMultiLine>* t : {&m_FeatureLines, &m_SmoothedFeatureLines, &m_Side1, &m_SmoothedSide1,
                                         &m_PreSide1, &m_Side2, &m_SmoothedSide2, &m_PreSide2, &m_Fictive,
                                         &m_SmoothedFictive, &m_PreFictive})
        DeleteAll(*t);
}

void DlgFeatureBorderFictiveLines::OnOkContinue()
{
    bool restart = false;
    Guarded(IdsContinueError, [&] {
        // Pressing the button during step 1 takes the line picked so far, so it is committed
        // without a visit to the later steps.
        if (!HasFeatureLines() && m_Page1) {
            m_Page1->m_UpdateHelpAfterTaking = false;
            m_Page1->TakeFeatureLines();
            m_Page1->m_UpdateHelpAfterTaking = true;
            m_Page1->EnableItem(DlgFeatureLine2::IDC_NEXT, false);
            EnableItem(IDC_OK_CONTINUE, false);
            EnableItem(IDC_RESET, false);
        }
        // The order matters: the commit reads the tables, m_MultiLineResult and the ownership
        // flag, so all of them are reset only afterwards. The settings are saved before ResetPages
        // clears the pages' fields.
        CommitResults();
        m_Page3->SaveSettings();
        m_Page2->SaveSettings();
        m_Page1->SaveSettings();
        ResetPages();
        m_Tabs.EnableTab(0, true);
        m_Tabs.EnableTab(1, false);
        m_Tabs.EnableTab(2, false);
        ReleaseAll();
        // The counter numbers the names of the next line's results, so FeatureLine_0 is followed
        // by FeatureLine_1. OnReset leaves it alone, and the discarded number is used again.
        ++m_LineCounter;
        m_FeatureLineOwned = true;
        m_Page2->ResetForNewLine();
        m_MultiLineResult = 0;
        m_Page1->m_FirstNodeMode = 0;
        m_Page1->UpdateHelp(nullptr);
        if (m_Tabs.GetCurSel() != 0) {
            m_Tabs.SelectTab(0);
            restart = true;
        }
        m_Doc.Invalidate(0);
    });
    // Picking starts outside Guarded, once all state is reset, and only if another step was
    // current. RunPickLoop checks the current tab, so SelectTab(0) has to come first.
    if (restart)
        RunPickLoop();
}

void DlgFeatureBorderFictiveLines::OnOkExit()
{
    // The token is taken before any work, because the tool may be gone when that work returns.
    // Only a tool that is still alive may be stopped.
    const CmdAliveToken alive = AliveToken();
    Guarded(IdsExitError, [&] {
        // Fewer than two nodes make no line, so a single click is dropped. The line is taken
        // before the display and the detection of step 1 are cleared.
        if (m_Page1 && m_Page1->NodeCount() > 1 && !HasFeatureLines())
            m_Page1->TakeFeatureLines();
        if (m_Page1) {
            m_Page1->ClearDisplay();
            m_Page1->DeleteDetection();
        }
        CommitResults();
        m_Page3->SaveSettings();
        m_Page2->SaveSettings();
        m_Page1->SaveSettings();
    });
    if (alive)
        Stop();
}

// Throws away the current results without committing and goes back to step 1 on the same mesh.
// From here on the tool owns its feature line, even if it was started with a selected polyline.
void DlgFeatureBorderFictiveLines::OnReset()
{
    bool restart = false;
    Guarded(IdsResetError, [&] {
        ReleaseAll();
        m_Doc.Invalidate(0);
        ResetPages();
        m_Page2->ResetForNewLine();
        m_Page1->ClearCurrentLine();
        if (m_Page1->m_Detection)
            m_Page1->ResetDetection();
        m_Tabs.EnableTab(0, true);
        m_Tabs.EnableTab(1, false);
        m_Tabs.EnableTab(2, false);
        m_FeatureLineOwned = true;
        m_Closed = false;
        m_MultiLineResult = 0;
        m_Page1->m_FirstNodeMode = 0;
        m_Page1->UpdateHelp(nullptr);
        if (m_Tabs.GetCurSel() != 0) {
            m_Tabs.SelectTab(0);
            restart = true;
        }
    });
    if (restart)
        RunPickLoop();
}

void DlgFeatureBorderFictiveLines::OnCancel() { OnClose(); }

// Closes without a commit; OnStop and the destructor drop the previews. Stop is outside Guarded,
// so the tool ends even if clearing step 1 fails.
void DlgFeatureBorderFictiveLines::OnClose()
{
    Guarded(IdsExitError, [&] {
        if (m_Page1) {
            m_Page1->ClearDisplay();
            m_Page1->DeleteDetection();
        }
    });
    Stop();
}

// Exceptions are swallowed so that stopping always gets as far as redrawing the document.
void DlgFeatureBorderFictiveLines::OnStop()
{
    try {
        if (m_Page1)
            m_Page1->ClearDisplay();
        DeleteUncommitted();
    } catch (...) {
    }
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_FEATURE_LINE = 33029 };

void OnFeatureBorderFictiveLines(WndChild& child)
{
    auto tool = DlgFeatureBorderFictiveLines::Start(*child.GetTree());
    if (!tool)
        return;
    // From here the dialog deletes itself when it closes, so the unique_ptr has to let go of it;
    // otherwise it would be deleted twice.
    tool->DeleteOnClose();
    DlgFeatureBorderFictiveLines* running = tool.release();
    // Step 1's picking runs inside the handler: the tool waits for it to
    // return before it goes, and nothing touches it afterwards.
    CmdModelessDialog::BusyScope busy(*running);
    running->RunPickLoop();
}

// At most one polyline may be selected, because the tool works on a single given feature line: one
// mesh with no or one polyline enables the command, one mesh with two disables it.
void OnUpdateFeatureBorderFictiveLines(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable((doc.m_SelPoly.m_Count == 1 || doc.m_SelSurf.m_Count == 1) && doc.m_SelMultiLine.m_Count <= 1);
}

const CommandRegistration s_FeatureLine(ID_FEATURE_LINE, &OnFeatureBorderFictiveLines,
                                        &OnUpdateFeatureBorderFictiveLines);

}  // namespace

/*
 * Runs the page on which the user clicks nodes on a mesh and a VtnDetectLine object finds the line
 * through them. PickLoop waits for clicks and hands them to OnPick, which adds a node through
 * AddNode or selects and moves an existing one. The detection holds the nodes, paths and closing
 * line; the page puts copies of these in the document's temporary group and takes them out again
 * before it replaces or frees them. The dialog fields are shared by all handlers, so a handler
 * reads the controls with UpdateData(true) before it uses them and writes forced values back with
 * UpdateData(false). GetFeatureLines finally validates the current line and gives the caller its
 * own copies, after which the detection is ready for a next line.
 */
#include "app/commands/sections/DlgFeatureLine2.h"

#include <cmath>
#include <memory>

#include "app/commands/sections/DlgFeatureBorderFictiveLines.h"
#include "app/commands/sections/DlgFeatureOptions.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshlines/VtnDetectLine.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/VtnSteadyClock.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnPickService.h"

namespace {

using Page = DlgFeatureLine2;
using Tool = DlgFeatureBorderFictiveLines;

// The constructor and SaveSettings both use this section, and a setting survives only if both also
// spell its key alike.
const char16_t* const kSection = u"DlgFeatureLine";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
constexpr int kKeyBackspace = 8, kKeyDelete = 127;

const CmdTextEntry kTexts[] = {
    {Page::IdsDetectionError, "Problem with creation of VtnDetectLine object."},
    {Page::IdsInsertError, "Error: impossible to insert the node"},
    {Page::IdsMoveError, "Problem with Node Moving operation."},
    {Page::IdsAlreadyNode, "The Vertex is already a Node, please choose another Vertex."},
    {Page::IdsOneNode, "Impossible to detect line with only this Node.\nEnter a second node to start detection"},
    {Page::IdsRemoveLineError, "Error : impossible to remove the line."},
    {Page::IdsDeleteNodeError, "Problem with Node deletion."},
    {Page::IdsHelpStart, "Click a Node (Vertex) on the Polyhedron to start Line Detection..."},
    {Page::IdsHelpDeleteLine, "Delete last Validated Line."},
    {Page::IdsHelpRamification,
     "Validate current Lines.\n Delete All lines (keep only first Node).\n\n CANNOT ADD A NODE."},
    {Page::IdsHelpGrown,
     "Create new Node to continue detection.\n Refine current line (add Node on line).\n Delete All lines (keep only "
     "first Node)."},
    {Page::IdsHelpSecond, "Click a second Node to continue detection.\n Delete last Node."},
    {Page::IdsHelpMany,
     "Create new Node to continue detection. \n Change Current Node (in red).\n Refine current line (add Node on "
     "line).\n Delete last Node."},
    {Page::IdsHelpMoveChoose, "Click on the Node to Move..."},
    {Page::IdsHelpMoveCancel, "Cancel last Moving operation."},
    {Page::IdsHelpMoveTo, "Click the new position of the Node to Move (in Purple).\n Change Node to Move."},
    {Page::IdsClosedOk, "Closed line : OK"},
    {Page::IdsCloseInterrupted, "User interruption during closed line detection."},
    {Page::IdsCloseImpossible, "Impossible to closed line : add new vertex."},
    {Page::IdsDetectException, "Error ! An exception occured during feature line detection."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Does nothing when no pick service is set, so it may be called before any picking has begun, as
// CreateDetection does from the constructor.
void EndPick()
{
    if (DCompTree::s_PickService)
        DCompTree::s_PickService->EndLoop(1);
}

}  // namespace

// The clock is held as a callable giving milliseconds; PickLoop and OnPick read time through it
// alone, so the double-click test depends on nothing else.
DlgFeatureLine2::DlgFeatureLine2(DlgFeatureBorderFictiveLines* frame)
    : VtnDialog(IDD, "Feature Line Extraction"), DlgFeatureBorderFictiveTab(frame),
      m_CurrentLine(std::make_unique<DSetMultiLine>()), m_ClosingLine(std::make_unique<DMultiLine>()),
      m_Clock([] { return VtnSteadyClock::NowMs(); })
{
    CIniFile ini(kSection);
    m_PathStraight = static_cast<int>(ini.Load(VtnString(u"m_PathStraight"), 0L, kFlags));
    // Any nonzero stored value becomes 1, because the field is exchanged with a check box; a
    // stored 5 loads as 1.
    m_PathFromCAD = ini.Load(VtnString(u"m_PathFromCAD"), 0L, kFlags) ? 1 : 0;
    m_CurrentLine->SetName(u"Current Feature Line");
    m_ClosingLine->SetName(u"Current Closed Feature Line");

    TemplateSize(252, 221);
    AddGroupBox(IDC_GROUP, "Feature Line Extraction");
    AddLabel(IDC_HELP, "Help", VtnStyleGrow, IDC_GROUP).Extent(230, 40);
    AddGroupBox(IDC_MODE_GROUP, "Mode", 0, IDC_GROUP);
    // The order in which the radios of a group are added gives their values: Create is 0 and Move
    // is 1 in m_Mode, and signed, unsigned and distance are 0, 1 and 2 in m_PathType. Reordering
    // them changes what the tests on these fields mean.
    AddRadio(IDC_CREATE, "Create Node", VtnStyleGroup, IDC_MODE_GROUP);
    AddRadio(IDC_MOVE, "Move Node", 0, IDC_MODE_GROUP);
    AddGroupBox(IDC_PATH_GROUP, "Shortest Path", VtnStyleSameRow, IDC_GROUP);
    AddRadio(IDC_SIGNED, "Shortest Signed Curvature", VtnStyleGroup, IDC_PATH_GROUP);
    AddRadio(IDC_UNSIGNED, "Shortest Unsigned Curvature", 0, IDC_PATH_GROUP);
    AddRadio(IDC_DISTANCE, "Shortest Distance", 0, IDC_PATH_GROUP);
    AddCheckBox(IDC_CAD, "Line detection adapted to CAD Models", 0, IDC_GROUP);
    AddCheckBox(IDC_TRY_CLOSE, "Try to close", 0, IDC_GROUP);
    AddPicture(IDC_CLOSE_BITMAP, VtnStyleSameRow | VtnStyleHidden, IDC_GROUP);
    AddLabel(IDC_STATUS, "...", VtnStyleGrow, IDC_GROUP);
    AddButton(IDC_ADVANCED, "Advanced Settings", 0, IDC_GROUP);
    AddButton(IDC_NEXT, "Next Step >>", VtnStyleSameRow, IDC_GROUP);
    AddButton(IDC_STEP3, "Step 3", VtnStyleSameRow, IDC_GROUP);

    OnClicked(IDC_CREATE, [this] { OnModeChanged(true); });
    OnClicked(IDC_MOVE, [this] { OnModeChanged(false); });
    OnClicked(IDC_TRY_CLOSE, [this] { OnTryToClose(); });
    OnClicked(IDC_ADVANCED, [this] { OnAdvancedSettings(); });
    OnClicked(IDC_NEXT, [this] { OnNextStep(false); });
    OnClicked(IDC_STEP3, [this] { OnNextStep(true); });
    CreateDetection();
}

// The frame and its document must still exist here, because the display items are removed from
// that document. Exceptions from ClearDisplay are swallowed, since one leaving a destructor would
// end the program.
DlgFeatureLine2::~DlgFeatureLine2()
{
    try {
        ClearDisplay();
    } catch (...) {
    }
    DeleteDetection();
}

void DlgFeatureLine2::DoDataExchange(VtnDataExchange& dx)
{
    dx.Check(IDC_TRY_CLOSE, m_TryToClose);
    dx.Radio(IDC_SIGNED, m_PathType);
    dx.Radio(IDC_CREATE, m_Mode);
    dx.Check(IDC_CAD, m_PathFromCAD);
}

// Leaves m_Detection null when there is no frame or mesh, or when construction fails, which is why
// the other methods test it. It does not free an earlier detection, so m_Detection has to be null
// on entry.
void DlgFeatureLine2::CreateDetection()
{
    try {
        if (!m_Frame || !m_Frame->m_Mesh)
            return;
        CmdThermometer progress;
        long status = 0;
        // Held by a unique_ptr until the status is known, so a failed detection is freed on the
        // early return; after release() the page owns it and DeleteDetection frees it.
        auto detection = std::make_unique<VtnDetectLine>(m_Frame->m_Mesh, &status, &progress);
        if (status != 0) {
            VtnUi::MessageBox(Text(IdsDetectionError), MB_OK);
            ClearDisplay();
            EndPick();
            return;
        }
        m_Detection = detection.release();
    } catch (...) {
        EndPick();
    }
}

// The current line is cleared first because that step still calls into the detection. Nulling the
// pointer makes a second call harmless and makes NodeCount return 0.
void DlgFeatureLine2::DeleteDetection()
{
    ClearCurrentLine();
    delete m_Detection;
    m_Detection = nullptr;
}

// A result above 0 implies that m_Detection is set, and callers rely on this. The count is made
// signed so that nodes - 1 gives -1 for an empty line instead of wrapping to a huge index.
long DlgFeatureLine2::NodeCount() const { return m_Detection ? static_cast<long>(m_Detection->m_Nodes.m_Count) : 0; }

void DlgFeatureLine2::OnShowWindow(bool shown)
{
    DlgFeatureBorderFictiveLines& tool = *m_Frame;
    if (!shown) {
        // Another page may already have registered itself by the time this one is hidden, so the
        // pointer is cleared only if it still names this page.
        if (tool.m_ActivePage == this)
            tool.m_ActivePage = nullptr;
        return;
    }
    tool.m_ActivePage = this;
    // With no line taken so far and fewer than two nodes there is nothing to hand on. The buttons
    // are only switched off here; OnPick switches the step buttons and OK back on once a line can
    // exist.
    if (!tool.HasFeatureLines() && NodeCount() < 2) {
        EnableItem(IDC_NEXT, false);
        EnableItem(IDC_STEP3, false);
        tool.EnableItem(DlgFeatureBorderFictiveLines::IDC_OK_CONTINUE, false);
        tool.EnableItem(DlgFeatureBorderFictiveLines::IDC_RESET, false);
    }
    EnableItem(IDC_TRY_CLOSE, NodeCount() > 1);
    ShowItem(IDC_CLOSE_BITMAP, NodeCount() > 1);
    UpdateHelp(nullptr);
}

// Prefers a vertex of an already validated line within the radius, so that a new line can join an
// old one exactly; otherwise it falls back to a corner of the clicked triangle. Returns null if
// there is neither a near vertex nor a triangle.
GVertex1* DlgFeatureLine2::SnapVertex(const GPointDouble& projected, GTriangle1* triangle, double radius)
{
    GPolyhedron& mesh = *m_Frame->m_Mesh;
    GVertex1* best = nullptr;
    double bestDistance = 0.0;
    // The scan visits every mesh vertex, so it is skipped while no validated line exists. Info
    // value 4 marks the candidates.
    if (m_Detection && m_Detection->m_ValidatedLines.m_Count > 0)
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
            GVertex1* v = mesh.m_Vertices.GetAt(i);
            if (m_Detection->GetInfoVertex(v) != 4)
                continue;
            const double d = GPointDouble::Distance(*v, projected);
            if (!best || d < bestDistance) {
                best = v;
                bestDistance = d;
            }
        }
    if (best && bestDistance < radius)
        return best;
    if (!triangle)
        return nullptr;
    const float d0 = static_cast<float>(GPointDouble::Distance(*triangle->m_Vertex[0], projected));
    const float d1 = static_cast<float>(GPointDouble::Distance(*triangle->m_Vertex[1], projected));
    const float d2 = static_cast<float>(GPointDouble::Distance(*triangle->m_Vertex[2], projected));
    if (d0 < d1 && d0 < d2)
        return triangle->m_Vertex[0];
    if (d1 < d0 && d1 < d2)
        return triangle->m_Vertex[1];
    return triangle->m_Vertex[2];
}

// Code 0 is a click on the model, 4 undoes the last step, 2 switches the end at which the line
// grows, and any other code leaves the loop. Controls, markers and help are refreshed before each
// wait, so a handler need not do it for the loop's sake.
void DlgFeatureLine2::PickLoop()
{
    // Taken before the loop because a handler may end the tool and destroy this page. Once the
    // token is false no member may be touched, hence the tests after the pick and again after the
    // handlers.
    const CmdAliveToken alive = m_Frame->AliveToken();
    DCompTree& doc = m_Frame->m_Doc;
    m_SelectedNode = nullptr;
    m_LastClickTime = m_Clock();
    m_LastClickVertex = nullptr;
    for (;;) {
        UpdateControls();
        ShowNodes(m_SelectedNode, true);
        UpdateHelp(m_SelectedNode);
        OpenGLScene* view = DPoint::AnyScene;
        GPointDouble point;
        const long code = doc.GetPointFromClick(view, point, nullptr, 1, 0, nullptr, 0, this);
        if (!alive)
            return;  // a handler run inside the pick ended the tool
        if (code == 0) {
            const double zoom = view ? view->GetViewScale() : 0.0;
            OnPick(point, zoom);
        } else if (code == 4) {
            // The radio buttons may have changed since the last refresh, and m_Mode decides
            // whether a node is deleted or a move is taken back.
            UpdateData(true);
            if (m_Mode == 0) {
                DeleteLastNode();
            } else if (m_MovedTo.m_Count > 0 && m_Detection) {
                // The two tables are parallel and work as one stack: OnPick pushes to both, and
                // both are popped here. After moves A to B and B to C they hold from = A, B and to
                // = B, C, so the first undo moves C back to B and the next moves B back to A.
                GVertex1* to = m_MovedTo.GetAt(m_MovedTo.m_Count - 1);
                GVertex1* from = m_MovedFrom.GetAt(m_MovedFrom.m_Count - 1);
                m_MovedTo.RemoveElm(m_MovedTo.m_Count - 1, 1);
                m_MovedFrom.RemoveElm(m_MovedFrom.m_Count - 1, 1);
                CmdThermometer progress;
                m_Detection->MoveNode(to, from, &progress, m_PathFlags, m_SnapTolerance);
                m_SelectedNode = from;
                if (m_TryToClose)
                    TryCloseLine();
            }
        } else if (code == 2) {
            // Value 1 stands for the last node and 0 for the first.
            m_CurrentEnd = m_CurrentEnd ? 0 : 1;
        } else {
            return;
        }
        if (!alive)
            return;
    }
}

// Turns a click into a mesh vertex, then acts by mode. A click that misses the mesh, or arrives
// without a detection or mesh, is ignored silently.
void DlgFeatureLine2::OnPick(const GPointDouble& point, double zoom)
{
    if (!m_Detection || !m_Frame->m_Mesh)
        return;
    UpdateData(true);
    // The limits shrink as the view scale grows: at scale 2 the tolerance is 2.0 and the pick
    // radius 7.5. A zoom of 0, which PickLoop passes when there is no view, counts as 1 and gives
    // 4.0 and 15.0, avoiding a division by zero.
    const double scale = zoom > 0.0 ? zoom : 1.0;
    m_SnapTolerance = static_cast<float>(4.0 / scale);
    m_Detection->m_DetectionMode = m_PathFromCAD ? VtnDetectLine::SharpEdges : VtnDetectLine::Automatic;
    GPointDouble projected;
    GTriangle1* triangle = nullptr;
    if (point.ProjectOnPoly(*m_Frame->m_Mesh, nullptr, projected, triangle, nullptr, 0, nullptr) != 0 || !triangle)
        return;
    m_PickRadius = 15.0 / scale;
    if (GPointDouble::Distance(point, projected) > m_PickRadius)
        return;  // a click beside the mesh
    GVertex1* vertex = SnapVertex(projected, triangle, m_PickRadius);
    if (!vertex)
        return;
    // In move mode a click near a node selects the nearest one, even if another was selected
    // already. The selected node is moved only when no node lies within the pick radius, so it
    // cannot be dropped right beside an existing node.
    if (m_Mode == 1) {
        GVertex1* found = nullptr;
        double best = m_PickRadius;
        for (unsigned long i = 0; i < m_Detection->m_Nodes.m_Count; ++i) {
            GVertex1* n = m_Detection->m_Nodes.GetAt(i);
            const double d = GPointDouble::Distance(*n, projected);
            if (d < best) {
                best = d;
                found = n;
            }
        }
        if (found) {
            m_SelectedNode = found;
        } else if (m_SelectedNode) {
            CmdThermometer progress;
            if (m_Detection->MoveNode(m_SelectedNode, vertex, &progress, m_PathFlags, m_SnapTolerance) == 0) {
                // Recorded only after a successful move, and always in both tables, so that undo
                // finds matching pairs. The new vertex becomes the selection, so a further click
                // moves the same node on.
                m_MovedFrom.RecordNewElm_I(m_SelectedNode);
                m_MovedTo.RecordNewElm_I(vertex);
                m_SelectedNode = vertex;
                if (m_TryToClose)
                    OnTryToClose();
            } else {
                VtnUi::MessageBox(Text(IdsMoveError), MB_OK);
            }
        }
        return;
    }
    m_SelectedNode = nullptr;
    const int64_t now = m_Clock();
    const long nodes = NodeCount();
    // A double click is two picks of the same vertex within kDoubleClickMs. The first pick has
    // already made that vertex the growing end of the line, so the second finds it there and asks
    // for closing instead of adding it again.
    if (now - m_LastClickTime < kDoubleClickMs && vertex == m_LastClickVertex && nodes > 0) {
        GVertex1* end = m_CurrentEnd ? m_Detection->m_Nodes.GetAt(nodes - 1) : m_Detection->m_Nodes.GetAt(0);
        if (vertex == end) {
            m_TryToClose = 1;
            // The box must be written to the dialog before OnTryToClose, which begins by reading
            // the controls; otherwise the old unticked state would overwrite the 1 just set.
            UpdateData(false);
            OnTryToClose();
            return;
        }
    }
    m_LastClickTime = now;
    m_LastClickVertex = vertex;
    AddNode(vertex, true);
    if (NodeCount() >= 2 || m_DetectWithFirstNode) {
        m_Frame->EnableItem(DlgFeatureBorderFictiveLines::IDC_OK_CONTINUE, true);
        EnableItem(IDC_STEP3, true);
        // With m_FirstNodeMode 1 the second step is left out, and OnNextStep goes straight to the
        // third, so its button stays off.
        EnableItem(IDC_NEXT, m_FirstNodeMode == 0);
    }
}

// Returns -1 when there is no detection, the vertex is refused or detection failed badly, 0 when
// no node was inserted, and 1 when the line shown was rebuilt. Pass interactive as false to put a
// node back without growing a line from it.
int DlgFeatureLine2::AddNode(GVertex1* vertex, bool interactive)
{
    if (!m_Detection)
        return -1;
    m_Detection->m_DetectionMode = m_PathFromCAD ? VtnDetectLine::SharpEdges : VtnDetectLine::Automatic;
    const long kind = m_Detection->GetInfoVertex(vertex);
    if (kind == -1)
        return -1;
    const long nodes = NodeCount();
    // Info value 2 means the vertex is a node already. Clicking the end that is not current makes
    // it current; clicking any other node only brings a message. With a single node, first and
    // last are the same, so each click just flips m_CurrentEnd.
    if (kind == 2) {
        GVertex1* first = m_Detection->m_Nodes.GetAt(0);
        GVertex1* last = m_Detection->m_Nodes.GetAt(nodes - 1);
        if (m_CurrentEnd == 0 && vertex == last) {
            m_CurrentEnd = 1;
            return 0;
        }
        if (m_CurrentEnd == 1 && vertex == first) {
            m_CurrentEnd = 0;
            return 0;
        }
        VtnUi::MessageBox(Text(IdsAlreadyNode), MB_OK);
        return 0;
    }
    // Info value 3 is a vertex on the current line: the node is inserted between others and not at
    // an end, which needs at least two nodes.
    const bool refine = kind == 3 && nodes > 1;
    if (refine)
        m_LineFromOneNode = false;
    // One node is enough here: the detection grows the line by itself from the first vertex.
    // m_FirstNode is remembered so that DeleteLastNode can later drop the grown line and put this
    // node back.
    if (nodes == 0 && interactive && m_DetectWithFirstNode) {
        m_FirstNode = vertex;
        m_LineFromOneNode = true;
        TableSimpleOf<GMultiLine> grown;
        const long r =
            m_Detection->CreateLineFromOneNode(vertex, m_FirstNodeMode, m_PathType, grown, nullptr, m_PathFlags,
                                               m_SnapTolerance);
        // The grown lines are the detection's own paths, lent: they are
        // shown below from the detection and must not be freed here.
        grown.Empty();
        // Growing failed, so the vertex is kept as an ordinary first node. The inner call passes
        // false and therefore takes the branch below, which also keeps the recursion one level
        // deep.
        if (r < 0) {
            VtnUi::MessageBox(Text(IdsOneNode), MB_OK);
            ClearCurrentLine();
            m_Detection->StartNewDetection(1);
            AddNode(vertex, false);
            m_LineFromOneNode = false;
        } else {
            m_Detection->ComputeCandidateVertex(nullptr, nullptr, nullptr, nullptr, false, nullptr);
        }
    } else if (!(m_LineFromOneNode && m_FirstNodeMode == 1)) {
        m_LineFromOneNode = false;
        if (nodes == 0)
            m_FirstNode = vertex;
        if (nodes == 1)
            m_Detection->ComputeCandidateVertex(nullptr, nullptr, nullptr, nullptr, false, nullptr);
        // With three nodes, 3 appends after the last and 0 inserts before the first, according to
        // m_CurrentEnd. For a refining node, -1 leaves the place to the detection.
        const long position = refine ? -1 : (m_CurrentEnd == 1 ? nodes : 0);
        m_Detection->StartNewDetection(0);
        GMultiLine* path = nullptr;
        CmdThermometer progress;
        const long r = m_Detection->AddNewNode(vertex, position, m_PathType, path, &progress, m_PathFlags,
                                               m_SnapTolerance);
        // Results above 99 are reported as an exception and 2 to 99 as a failed insertion; with 0
        // or 1 the code goes on to rebuild the display.
        if (r > 99) {
            VtnUi::MessageBox(Text(IdsDetectException), MB_ICONERROR | MB_YESNO);
            return -1;
        }
        if (r >= 2) {
            VtnUi::MessageBox(Text(IdsInsertError), MB_ICONWARNING);
            return 0;
        }
    }
    // The current line shown as the detection's paths.
    TableSimpleOf<GMultiLine>* shown = new TableSimpleOf<GMultiLine>();
    // The paths belong to the detection, which may change or delete them at any later step, so the
    // display gets copies. Empty slots are skipped.
    for (unsigned long i = 0; i < m_Detection->m_Paths.m_Count; ++i)
        if (m_Detection->m_Paths.GetAt(i))
            shown->RecordNewElm_I(new GMultiLine(*m_Detection->m_Paths.GetAt(i)));
    DCompTree& doc = m_Frame->m_Doc;
    // The document was given a bare pointer, so the old set must leave it before the assignment
    // below destroys that set.
    if (m_CurrentLineShown)
        doc.CompRemove(m_CurrentLine.get(), 0);
    m_CurrentLine = std::make_unique<DSetMultiLine>(shown);
    m_CurrentLine->SetName(u"Current Feature Line");
    m_CurrentLine->m_LineWidth = 4.0f;
    m_CurrentLineShown = shown->m_Count > 0;
    if (m_CurrentLineShown)
        doc.m_GroupTemp->Insert(m_CurrentLine.get(), 0);
    if (m_TryToClose)
        OnTryToClose();
    doc.RePaint(3);
    return 1;
}

// Returns 1 if there was no node to delete, 0 after a deletion and -1 on failure. With no current
// node, the step goes back further and removes a validated line from the detection, if there is
// one.
int DlgFeatureLine2::DeleteLastNode()
{
    if (!m_Detection)
        return -1;
    const long nodes = NodeCount();
    if (nodes == 0) {
        if (m_Detection->m_ValidatedLines.m_Count > 0) {
            long count = 0;
            if (m_Detection->DeleteValidatedLine(-1, 3, count) != 0) {
                VtnUi::MessageBox(Text(IdsRemoveLineError), MB_ICONERROR);
                return -1;
            }
        }
        return 1;
    }
    // A grown line has no separate steps to undo, so it is dropped whole and its first node set
    // again, without growing. m_FirstNode outlives ClearCurrentLine, which makes this possible.
    if (m_LineFromOneNode) {
        ClearCurrentLine();
        m_Detection->StartNewDetection(1);
        if (m_FirstNode)
            AddNode(m_FirstNode, false);
        m_LineFromOneNode = false;
    } else if (nodes <= 2) {
        // Fetched before clearing, because ClearCurrentLine empties the node table. Two nodes
        // become one, with the node at index 0 kept, and one becomes none.
        GVertex1* first = m_Detection->m_Nodes.GetAt(0);
        ClearCurrentLine();
        m_Detection->StartNewDetection(1);
        if (nodes == 2)
            AddNode(first, false);
    } else {
        if (m_Detection->DeleteNode(nullptr, 3) != 0) {
            VtnUi::MessageBox(Text(IdsDeleteNodeError), MB_OK);
            return -1;
        }
        if (m_TryToClose)
            OnTryToClose();
    }
    // When detection starts from a single node, this counts as too few whatever the node count is,
    // so after any deletion the user must pick again before going on.
    const bool few = m_DetectWithFirstNode || NodeCount() < 2;
    EnableItem(IDC_TRY_CLOSE, !few);
    ShowItem(IDC_CLOSE_BITMAP, !few);
    if (few) {
        EnableItem(IDC_NEXT, false);
        EnableItem(IDC_STEP3, false);
        m_Frame->EnableItem(DlgFeatureBorderFictiveLines::IDC_OK_CONTINUE, false);
    }
    return 0;
}

// Follows the check box. Ticked, it looks for a closing line and shows it; unticked, it takes the
// closing line off the display but leaves the detection's own copy alone. With no nodes it just
// repaints.
void DlgFeatureLine2::OnTryToClose()
{
    try {
        UpdateData(true);
        DCompTree& doc = m_Frame->m_Doc;
        if (NodeCount() > 0) {
            if (m_TryToClose) {
                ShowItem(IDC_STATUS, true);
                TryCloseLine();
                if (!m_ClosingLineShown && m_Detection && m_Detection->m_ClosingLine.GetNumber() > 0) {
                    // Wraps a copy, since the original is a member of the detection and is changed
                    // by later closing attempts. m_ClosingLineShown guards against a second
                    // insertion into the group.
                    m_ClosingLine = std::make_unique<DMultiLine>(new GMultiLine(m_Detection->m_ClosingLine));
                    m_ClosingLine->SetName(u"Current Closed Feature Line");
                    doc.m_GroupTemp->Insert(m_ClosingLine.get(), 0);
                    m_ClosingLineShown = true;
                }
            } else {
                if (m_ClosingLineShown) {
                    doc.CompRemove(m_ClosingLine.get(), 0);
                    m_ClosingLineShown = false;
                }
                ShowItem(IDC_STATUS, false);
                UpdateData(false);
            }
        }
        doc.RePaint(3);
    } catch (...) {
        VtnUi::MessageBox(Text(IdsDetectException), MB_ICONERROR | MB_YESNO);
    }
}

// Gets the closing path into the detection's m_ClosingLine and reports the outcome in the status
// label; drawing it is left to OnTryToClose. The status starts as impossible, so each early
// failure ends up with that message.
void DlgFeatureLine2::TryCloseLine()
{
    int status = IdsCloseImpossible;
    uint32_t colour = 0xFF0000;
    const long nodes = NodeCount();
    if (m_Detection && nodes > 0) {
        GVertex1* first = m_Detection->m_Nodes.GetAt(0);
        GVertex1* last = m_Detection->m_Nodes.GetAt(nodes - 1);
        const GMultiLine& closing = m_Detection->m_ClosingLine;
        // A closing line found earlier is reused if it still runs from the last node to the first.
        // The exact comparison is intended: if it ran from C to A and D is then appended, its
        // start no longer matches and it is computed again.
        if (closing.GetNumber() > 1 && GPointDouble::Distance(*closing.GetElm(0), *last) == 0.0 &&
            GPointDouble::Distance(*closing.GetElm(closing.GetNumber() - 1), *first) == 0.0) {
            status = IdsClosedOk;
            // The order matters: candidates are computed first, and a new detection is started
            // only if that succeeds. MakeClosedLine runs only when both have worked.
            colour = 0x9000;
        } else if (m_Detection->ComputeCandidateVertex(nullptr, nullptr, nullptr, nullptr, false, nullptr) >= 0 &&
                   m_Detection->StartNewDetection(0) == 0) {
            GMultiLine* out = nullptr;
            CmdThermometer progress;
            const long r = m_Detection->MakeClosedLine(m_PathType, out, &progress, m_PathFlags, m_SnapTolerance);
            // 0 is success, 2 is an interruption by the user, and any other result is shown as
            // impossible.
            status = r == 0 ? IdsClosedOk : r == 2 ? IdsCloseInterrupted : IdsCloseImpossible;
            colour = r == 0 ? 0x9000 : 0xFF0000;
        }
    }
    m_Status = Text(status);
    SetItemText(IDC_STATUS, m_Status);
    SetItemBold(IDC_STATUS, true);
    SetItemTextColour(IDC_STATUS, colour);
}

// Rebuilds all markers from the detection's nodes, so it must run after each change of the nodes,
// mode or current end. Without a detection it only removes the old ones.
void DlgFeatureLine2::ShowNodes(GVertex1* selected, bool highlight)
{
    DCompTree& doc = m_Frame->m_Doc;
    while (m_NodeMarkers.m_Count > 0) {
        DPoint* p = m_NodeMarkers.GetAt(m_NodeMarkers.m_Count - 1);
        m_NodeMarkers.RemoveElm(m_NodeMarkers.m_Count - 1, 1);
        // A marker with a parent is still in the document and has to be taken out before it is
        // deleted, or the document would keep a dangling pointer.
        if (p->m_Parent)
            doc.CompRemove(p, 0);
        delete p;
    }
    if (!m_Detection)
        return;
    const long n = NodeCount();
    for (long i = 0; i < n; ++i) {
        GVertex1* v = m_Detection->m_Nodes.GetAt(i);
        auto* marker = new DPoint(*v);
        marker->m_LineWidth = 10.0f;
        // In create mode red marks the end that grows, blue the other end and light green the
        // nodes between. A single node is red whichever end is current.
        if (m_Mode == 0) {
            if (n == 1)
                marker->SetColors(1.0f, 0.0f, 0.0f);
            else if ((m_CurrentEnd == 1 && i == n - 1) || (m_CurrentEnd == 0 && i == 0))
                marker->SetColors(1.0f, 0.0f, 0.0f);
            else if (i == 0 || i == n - 1)
                marker->SetColors(0.0f, 0.0f, 1.0f);
            else
                marker->SetColors(0.5f, 1.0f, 0.5f);
        } else {
            marker->SetColors(0.0f, 1.0f, 0.0f);
            if (selected && highlight) {
                // The selected node is purple and its direct neighbours black. With index 2 of
                // five nodes selected, 1 and 3 turn black while 0 and 4 stay green. If the
                // selection is no longer a node, index stays -1 and all remain green.
                const long s = static_cast<long>(m_Detection->m_Nodes.m_Count);
                long index = -1;
                for (long k = 0; k < s; ++k)
                    if (m_Detection->m_Nodes.GetAt(k) == selected)
                        index = k;
                if (index == i)
                    marker->SetColors(0.6f, 0.0f, 0.6f);
                else if (index >= 0 && (i == index - 1 || i == index + 1))
                    marker->SetColors(0.0f, 0.0f, 0.0f);
            }
        }
        marker->SetName(u"Node ");
        marker->MakeGenericName(*doc.m_Root, nullptr, nullptr, 0);
        m_NodeMarkers.RecordNewElm_I(marker);
        doc.m_GroupTemp->Insert(marker, 0);
    }
    doc.RePaint(3);
}

// Chooses the hint from mode, node count and how the line was made. The text is kept in m_Help
// even if the window does not exist yet; only the label update needs the window.
void DlgFeatureLine2::UpdateHelp(GVertex1* selected)
{
    const long n = NodeCount();
    std::string text;
    uint32_t colour = 0x9000;
    if (m_Mode == 1) {
        if (!selected) {
            text = Text(IdsHelpMoveChoose);
            colour = 0xFFFF00;
        } else {
            text = Text(IdsHelpMoveTo);
            if (m_MovedFrom.m_Count > 0)
                text += "\n " + Text(IdsHelpMoveCancel);
            colour = 0xFF0000;
        }
    } else if (n == 0) {
        text = Text(IdsHelpStart);
        if (m_Frame && m_Frame->HasFeatureLines())
            text += "\n " + Text(IdsHelpDeleteLine);
        colour = 0x0000FF;
    } else if (n == 1) {
        colour = 0xFF00FF;
        text = !m_LineFromOneNode ? Text(IdsHelpSecond)
                                  : Text(m_FirstNodeMode == 0 ? IdsHelpGrown : IdsHelpRamification);
    } else {
        // A grown line of several nodes with m_FirstNodeMode 1 gets an empty hint.
        text = !m_LineFromOneNode ? Text(IdsHelpMany) : (m_FirstNodeMode == 0 ? Text(IdsHelpGrown) : std::string());
    }
    m_Help = text;
    if (IsWindow()) {
        SetItemText(IDC_HELP, text);
        SetItemBold(IDC_HELP, true);
        SetItemTextColour(IDC_HELP, colour);
    }
}

// Reads the dialog first so the user's choices are not lost, corrects values that do not fit the
// node count, then writes them back.
void DlgFeatureLine2::UpdateControls()
{
    if (!IsWindow())
        return;
    UpdateData(true);
    const long n = NodeCount();
    // Move mode needs at least two nodes; below that the page falls back to create mode.
    if (n <= 1)
        m_Mode = 0;
    EnableItem(IDC_TRY_CLOSE, n > 1 || m_DetectWithFirstNode);
    ShowItem(IDC_CLOSE_BITMAP, n > 1);
    if (m_Mode == 1) {
        for (int id : {int(IDC_DISTANCE), int(IDC_SIGNED), int(IDC_UNSIGNED), int(IDC_TRY_CLOSE)})
            EnableItem(id, false);
        return;
    }
    EnableItem(IDC_SIGNED, true);
    EnableItem(IDC_UNSIGNED, true);
    EnableItem(IDC_CREATE, true);
    if (n == 0) {
        // The distance choice is disabled while there is no node, so a selected 2 is replaced by 0
        // rather than left on a disabled button.
        if (m_PathType == 2)
            m_PathType = 0;
        EnableItem(IDC_TRY_CLOSE, false);
        EnableItem(IDC_MOVE, false);
        EnableItem(IDC_DISTANCE, false);
    } else if (n == 1 && m_FirstNodeMode == 1 && m_LineFromOneNode) {
        for (int id : {int(IDC_MOVE), int(IDC_CREATE), int(IDC_TRY_CLOSE), int(IDC_SIGNED), int(IDC_UNSIGNED),
                       int(IDC_DISTANCE)})
            EnableItem(id, false);
    } else if (n == 1) {
        EnableItem(IDC_TRY_CLOSE, false);
        EnableItem(IDC_MOVE, false);
        EnableItem(IDC_DISTANCE, true);
    } else {
        EnableItem(IDC_TRY_CLOSE, true);
        EnableItem(IDC_MOVE, true);
        EnableItem(IDC_DISTANCE, true);
    }
    if (n <= 1) {
        ShowItem(IDC_CLOSE_BITMAP, false);
        SetItemText(IDC_STATUS, "");
    }
    UpdateData(false);
}

// Takes the current and closing lines off the display and deletes the detection's current data.
// Validated lines stay, because SnapVertex still needs their vertices. The flags make repeated
// calls harmless, since nothing is removed from the document twice.
void DlgFeatureLine2::ClearCurrentLine()
{
    // Both tables name vertices of the line being dropped; a later undo must not use them.
    m_MovedFrom.Clear();
    m_MovedTo.Clear();
    DCompTree& doc = m_Frame->m_Doc;
    if (m_ClosingLineShown) {
        doc.CompRemove(m_ClosingLine.get(), 0);
        m_ClosingLineShown = false;
    }
    if (m_CurrentLineShown) {
        doc.CompRemove(m_CurrentLine.get(), 0);
        m_CurrentLineShown = false;
    }
    if (m_Detection)
        m_Detection->DeleteData(1);
    m_LineFromOneNode = false;
}

// Goes one level further than ClearCurrentLine, with 2 in place of 1. It leaves the display and
// its flags alone, so what is on screen has to be cleared separately.
void DlgFeatureLine2::ResetDetection()
{
    if (m_Detection) {
        m_Detection->DeleteData(2);
        m_Detection->StartNewDetection(2);
    }
}

// Also deletes the detection's current line through ClearCurrentLine, so lines that are wanted
// must be taken beforehand. It does not repaint.
void DlgFeatureLine2::ClearDisplay()
{
    ClearCurrentLine();
    DCompTree& doc = m_Frame->m_Doc;
    while (m_NodeMarkers.m_Count > 0) {
        DPoint* p = m_NodeMarkers.GetAt(m_NodeMarkers.m_Count - 1);
        m_NodeMarkers.RemoveElm(m_NodeMarkers.m_Count - 1, 1);
        if (p->m_Parent)
            doc.CompRemove(p, 0);
        delete p;
    }
}

void DlgFeatureLine2::SaveSettings()
{
    CIniFile ini(kSection);
    ini.Save(VtnString(u"m_PathStraight"), m_PathStraight, kFlags);
    ini.Save(VtnString(u"m_DetectWithFirstNode"), m_DetectWithFirstNode, kFlags);
    ini.Save(VtnString(u"m_PathFromCAD"), m_PathFromCAD, kFlags);
}

void DlgFeatureLine2::OnModeChanged(bool create)
{
    UpdateData(true);
    // Set from the clicked button after the controls are read, so the handler's argument wins over
    // the value just read.
    m_Mode = create ? 0 : 1;
    ShowNodes(nullptr, false);
    UpdateHelp(nullptr);
    UpdateControls();
    // Once nodes can be added or deleted again, recorded moves may name vertices that are no
    // longer nodes, so the undo history ends here.
    if (create) {
        m_MovedFrom.Clear();
        m_MovedTo.Clear();
    }
}

void DlgFeatureLine2::OnAdvancedSettings()
{
    DlgFeatureOptions options(this);
    // Points to a local object and is valid only while the modal dialog runs, so it is reset
    // straight after. The controls are then refreshed, since the options dialog works on this
    // page.
    m_Options = &options;
    options.DoModal();
    m_Options = nullptr;
    UpdateControls();
}

void DlgFeatureLine2::OnNextStep(bool toStep3)
{
    // GetFeatureLines reads this flag; it is off during the step change so that the help of a page
    // about to be left is not rewritten.
    m_UpdateHelpAfterTaking = false;
    TakeFeatureLines();
    m_UpdateHelpAfterTaking = true;
    // Must follow the taking of the lines, because it deletes the current line from the detection
    // as well.
    ClearDisplay();
    // Index 2 is the third step, used for its own button and whenever m_FirstNodeMode is 1;
    // otherwise index 1, the second step, is opened.
    m_Frame->m_Tabs.SelectTab(toStep3 || m_FirstNodeMode == 1 ? 2 : 1);
    EndPick();
}

// Validates the current line and appends the result to lines, which then own their copies. It
// returns 0 even after an exception or when nothing was validated, so the caller must look at the
// table.
short DlgFeatureLine2::GetFeatureLines(TableSimpleOf<GMultiLine>& lines)
{
    try {
        TableSimpleOf<DMultiLine> local;
        if (m_Detection) {
            TableSimpleOf<GMultiLine>* out = nullptr;
            // The lines of a branching result are not chained, so that each branch stays a line of
            // its own.
            const bool chain = !(m_LineFromOneNode && m_FirstNodeMode == 1);
            if (m_Detection->ValidateCurrentLine(chain, false, m_TryToClose != 0, out) == 0 && out) {
                // The table out is lent by the detection, so its lines are copied before the
                // current line is cleared.
                for (unsigned long i = 0; i < out->m_Count; ++i)
                    local.RecordNewElm_I(new DMultiLine(new GMultiLine(*out->GetAt(i))));
            }
            // The group stays the detection's: its vertices are the snap
            // targets of the next line.
            ClearCurrentLine();
        }
        ShowNodes(nullptr, false);
        if (m_UpdateHelpAfterTaking)
            UpdateHelp(nullptr);
        m_Frame->m_Doc.RePaint(3);
        // Branches go to the caller as separate polylines. In the other mode the pieces become one
        // polyline, with points appended in table order and no piece reversed; three pieces thus
        // give one entry, and no pieces give none.
        if (m_FirstNodeMode == 1) {
            for (unsigned long i = 0; i < local.m_Count; ++i)
                lines.RecordNewElm_I(new GMultiLine(*local.GetAt(i)->m_Entity));
        } else if (local.m_Count > 0) {
            auto* joined = new GMultiLine(*local.GetAt(0)->m_Entity);
            for (unsigned long i = 1; i < local.m_Count; ++i)
                for (unsigned long k = 0; k < local.GetAt(i)->m_Entity->GetNumber(); ++k)
                    joined->InsertLast(*local.GetAt(i)->m_Entity->GetElm(k), 0.0f);
            lines.RecordNewElm_I(joined);
        }
        // The caller's lines are copies, so deleting the local wrappers does not touch them.
        local.DeleteAll();
    } catch (...) {
        VtnUi::MessageBox(Text(IdsDetectException), MB_ICONERROR);
    }
    return 0;
}

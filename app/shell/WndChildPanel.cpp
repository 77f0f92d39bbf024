/*
 * Builds the window of one open project and keeps its panes, its document and its list of views in
 * step. The constructor wires the command frame, document and display-list group to the window
 * through callbacks, and the destructor undoes this in a fixed order. Splitting or removing a view
 * changes two structures together: the nested splitter windows inside the view area, and the
 * tree's m_Scenes list with the index stored in each view. The layout text and ratio methods read
 * that splitter nesting and rebuild it. Menu choices and split commands go through the frame's
 * command table, which calls back into the panel.
 */
#include "app/shell/WndChildPanel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/menu.h>

#include "app/shell/GLSceneView.h"
#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndExplorer.h"
#include "platform/ui/VtnWxCommandBridge.h"
#include "platform/gl/VtnGlShareGroup.h"
#include "scene/document/DCompTree.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnWndTree.h"
#include "platform/ui/VtnCmdUI.h"

WndChildPanel::WndChildPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    // The frame comes first because the document is built on it and the tree is taken from it. The
    // share group must exist before the first view, which is constructed with a reference to it.
    m_Child = std::make_unique<WndChild>();
    m_Document = std::make_unique<VortanaAppliDoc>(m_Child.get());
    m_Group = std::make_unique<VtnGlShareGroup>();
    m_Child->m_Window = this;
    DCompTree* tree = m_Child->GetTree();
    tree->m_SharedContext = m_Group.get();

    m_Splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3D);
    m_Splitter->SetMinimumPaneSize(50);
    m_ExplorerCtrl = new WndExplorer(m_Splitter, m_Child.get());
    m_ViewArea = new wxPanel(m_Splitter, wxID_ANY);
    m_View = new GLSceneView(m_ViewArea, *m_Group);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_View, 1, wxEXPAND);
    m_ViewArea->SetSizer(sizer);
    m_Splitter->SplitVertically(m_ExplorerCtrl, m_ViewArea, 200);
    // With gravity 0 the whole change of a window resize goes to the view area, and the explorer
    // keeps its width.
    m_Splitter->SetSashGravity(0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_Splitter, 1, wxEXPAND);
    SetSizer(top);

    m_View->m_ChildFrame = m_Child.get();
    m_View->Attach(tree);
    m_View->Activate();

    // These callbacks capture the panel itself, so the destructor clears them before it lets the
    // frame go.
    m_Child->m_ExplorerShown = [this] { return ExplorerShown(); };
    m_Child->m_ToggleExplorer = [this] { ToggleExplorer(); };
    RegisterSplitCommands();
    m_Child->m_PopupContextMenu = [this](int x, int y) { PopupContextMenu(x, y); };
    // Gives (0, 0) when there is no active view or when it is not a window.
    m_Child->m_ViewScreenOrigin = [this](int& x, int& y) {
        auto* view = dynamic_cast<wxWindow*>(m_Child->GetActiveView());
        const wxPoint p = view ? view->ClientToScreen(wxPoint(0, 0)) : wxPoint(0, 0);
        x = p.x;
        y = p.y;
    };
    m_Child->m_FocusIsActiveView = [this] {
        wxWindow* focus = wxWindow::FindFocus();
        OpenGLScene* active = m_Child->GetActiveView();
        return focus && active && dynamic_cast<OpenGLScene*>(focus) == active;
    };
}

WndChildPanel::~WndChildPanel()
{
    // wx destroys the children after this body: the views and the tree
    // window must leave the document before the tree goes.
    DetachAll();
    // Done by hand because the members are destroyed before the wxPanel base, which would
    // otherwise delete the children itself. The views would then outlive the share group they were
    // given by reference.
    DestroyChildren();
    m_Document->ForgetWndChild();
    // Cleared before CloseCommands, so that nothing run while commands stop can reach the splitter
    // or explorer, which are already destroyed.
    m_Child->m_ExplorerShown = nullptr;
    m_Child->m_ToggleExplorer = nullptr;
    m_Child->m_FocusIsActiveView = nullptr;
    m_Child->m_PopupContextMenu = nullptr;
    m_Child->m_ViewScreenOrigin = nullptr;
    m_Child->CloseCommands();
    // The document was constructed with a pointer to the frame, so it goes first. The share group
    // goes after both, with the remaining members, because the tree holds a pointer to it.
    m_Document.reset();
    m_Child.reset();
}

void WndChildPanel::DetachAll()
{
    DCompTree* tree = m_Child ? m_Child->GetTree() : nullptr;
    if (!tree)
        return;
    if (m_ExplorerCtrl)
        m_ExplorerCtrl->Detach();
    // Works from the end and reads the count again on each pass. The loop relies on Detach taking
    // the view out of m_Scenes; a scene of another type is removed here directly.
    while (tree->m_Scenes.m_Count > 0) {
        OpenGLScene* v = tree->m_Scenes.GetAt(tree->m_Scenes.m_Count - 1);
        if (auto* sv = dynamic_cast<SceneView*>(v))
            sv->Detach();
        else
            tree->m_Scenes.RemoveElm(tree->m_Scenes.m_Count - 1, 0);
    }
}

GLSceneView* WndChildPanel::FirstView() const
{
    // A split replaces the view made with the page: ask the document.
    DCompTree* tree = m_Child ? m_Child->GetTree() : nullptr;
    return tree && tree->m_Scenes.m_Count ? dynamic_cast<GLSceneView*>(tree->m_Scenes.GetAt(0)) : nullptr;
}

bool WndChildPanel::ExplorerShown() const { return m_Splitter->IsSplit(); }

// Unsplit only hides the explorer, so the same window can be shown again, at a width of 200
// whatever it was before. While it is hidden the tree has no tree window, hence the RegenTree once
// the pointer is back.
void WndChildPanel::ToggleExplorer()
{
    DCompTree* tree = m_Child->GetTree();
    if (m_Splitter->IsSplit()) {
        m_Splitter->Unsplit(m_ExplorerCtrl);
        tree->m_WndTree = nullptr;
    } else {
        m_ExplorerCtrl->Show();
        m_Splitter->SplitVertically(m_ExplorerCtrl, m_ViewArea, 200);
        tree->m_WndTree = m_ExplorerCtrl->WndTree();
        tree->m_WndTree->RegenTree(0);
    }
}

namespace {

// The update handler in RegisterSplitCommands spells this limit as `<= 7` existing views; change
// both together. It also keeps view indexes to one digit, 0 to 7, which the layout text depends
// on.
constexpr int kMaxViews = 8;

// The camera a split hands on to both new views.
struct SavedCamera {
    // Everything is held by value, because the view it was read from is destroyed before Apply
    // runs.
    GVector3 viewDir;
    double zoom, radius, pixelsPerUnit;
    bool rotation;
    float deltaX, deltaY;
    int32_t lastX, lastY;
    GPointDouble target, center;
    GVector3 pivot;
    double matrix[16];
    WndChild* child;

    explicit SavedCamera(GLSceneView& v)
        : viewDir(v.m_ViewDir), zoom(v.m_Zoom), radius(v.m_Radius), pixelsPerUnit(v.m_PixelsPerUnit),
          rotation(v.m_RotationEnabled), deltaX(v.m_DeltaX), deltaY(v.m_DeltaY), lastX(v.m_LastX),
          lastY(v.m_LastY), target(v.m_Target), center(v.m_Center), pivot(v.m_PivotOffset), child(v.m_ChildFrame)
    {
        v.GetModelViewMatrix(matrix);
    }
    void Apply(GLSceneView& v) const
    {
        v.m_ViewDir = viewDir, v.m_Zoom = zoom, v.m_Radius = radius, v.m_PixelsPerUnit = pixelsPerUnit;
        v.m_RotationEnabled = rotation, v.m_DeltaX = deltaX, v.m_DeltaY = deltaY, v.m_LastX = lastX;
        v.m_LastY = lastY, v.m_Target = target, v.m_Center = center, v.m_PivotOffset = pivot;
        v.m_ChildFrame = child;
        double direction[3] = {viewDir.x, viewDir.y, viewDir.z};
        v.SetView(0x121, direction);
        // SetView may rescale the zoom to the document's sphere: the split keeps it.
        v.m_Zoom = zoom;
        // The matrix goes in last, so the saved orientation is what remains whatever SetView has
        // set.
        v.SetModelViewMatrix(matrix);
    }
};

// Moves a view to a place in the document's list; the indexes follow.
void MoveView(DCompTree* tree, OpenGLScene* view, unsigned long index)
{
    // Taking a view out and putting it back can shift any entry between the two places, so the
    // whole list is renumbered.
    tree->m_Scenes.RemoveElm(view, 1);
    tree->m_Scenes.RecordPos(view, unsigned(index), 1);
    for (unsigned long i = 0; i < tree->m_Scenes.m_Count; ++i)
        tree->m_Scenes.GetAt(i)->m_SceneIndex = uint32_t(i);
}

// A resized split keeps each pane's share: the sash's gravity is the first
// pane's share of the split, renewed whenever the sash moves.
void FollowShare(wxSplitterWindow* split, int sash)
{
    // A sash at 300 in a split 1200 wide gives 0.25, so a quarter of any later resize goes to the
    // first pane. A split without size yet keeps the gravity it has.
    const wxSize size = split->GetSize();
    const int whole = split->GetSplitMode() == wxSPLIT_HORIZONTAL ? size.y : size.x;
    if (whole > 0)
        split->SetSashGravity(std::clamp(double(sash) / whole, 0.0, 1.0));
}

// Puts `now` where `was` is among its parent's children (sizer or splitter).
void ReplaceInParent(wxWindow* was, wxWindow* now)
{
    // `now` must already be a child of the same parent. `was` is only taken out of the layout, not
    // destroyed; that is left to the caller.
    wxWindow* parent = was->GetParent();
    if (auto* split = dynamic_cast<wxSplitterWindow*>(parent))
        split->ReplaceWindow(was, now);
    else if (parent->GetSizer())
        parent->GetSizer()->Replace(was, now);
    now->Show();
    parent->Layout();
}

// The views in a pane, first to last.
void CollectViews(wxWindow* w, std::vector<GLSceneView*>& out)
{
    // Goes through the first pane before the second, at every depth. A null window adds nothing.
    if (auto* v = dynamic_cast<GLSceneView*>(w)) {
        out.push_back(v);
        return;
    }
    if (auto* s = dynamic_cast<wxSplitterWindow*>(w)) {
        CollectViews(s->GetWindow1(), out);
        CollectViews(s->GetWindow2(), out);
    }
}

// Writes a split's letter, then its first pane, then its second. A view 0 on the left beside views
// 1 and 2 stacked on the right gives "V0H12".
void AppendLayout(const wxWindow* w, std::string& out)
{
    if (auto* v = dynamic_cast<const GLSceneView*>(w)) {
        out += std::to_string(v->m_SceneIndex);
        return;
    }
    auto* s = dynamic_cast<const wxSplitterWindow*>(w);
    if (!s)
        return;
    out += s->GetSplitMode() == wxSPLIT_HORIZONTAL ? 'H' : 'V';
    AppendLayout(s->GetWindow1(), out);
    AppendLayout(s->GetWindow2(), out);
}

}  // namespace

int WndChildPanel::ViewCount() const { return int(m_Child->GetTree()->m_Scenes.m_Count); }

// The sizer holds one item: the single view, or the outermost splitter once the area is split.
wxWindow* WndChildPanel::ViewAreaContent() const
{
    wxSizer* sizer = m_ViewArea->GetSizer();
    return sizer && sizer->GetItemCount() ? sizer->GetItem(size_t(0))->GetWindow() : nullptr;
}

wxWindow* WndChildPanel::SplitView(GLSceneView* view, char letter)
{
    DCompTree* tree = m_Child->GetTree();
    if (!view || (letter != 'H' && letter != 'V'))
        return nullptr;
    if (ViewCount() >= kMaxViews) {
        VtnString text = CVtnDCompApp::LoadString(1063);
        std::string message = text.ToUtf8();
        // Only the first "%d" is replaced, and a text without one is shown as it stands.
        const size_t at = message.find("%d");
        if (at != std::string::npos)
            message.replace(at, 2, std::to_string(ViewCount()));
        CVtnDCompApp::MessageBox(VtnString::FromUtf8(message.c_str()), VTN_MB_OK | VTN_MB_ICONERROR);
        return nullptr;
    }
    const SavedCamera camera(*view);
    // Read now, since the view is gone by the time the new ones are placed.
    const unsigned long index = view->m_SceneIndex;
    // The split is made whole before the pane changes: when it cannot be
    // made, the old view stays where it is.
    wxSplitterWindow* split = nullptr;
    GLSceneView *a = nullptr, *b = nullptr;
    try {
        split = new wxSplitterWindow(view->GetParent(), wxID_ANY, wxDefaultPosition, view->GetSize(),
                                     wxSP_LIVE_UPDATE | wxSP_3D);
        // Stays hidden until ReplaceInParent shows it in the old view's place.
        split->Hide();
        split->SetMinimumPaneSize(GLSceneView::kMinPane);
        split->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [split](wxSplitterEvent& e) {
            FollowShare(split, e.GetSashPosition());
            e.Skip();
        });
        a = new GLSceneView(split, *m_Group);
        b = new GLSceneView(split, *m_Group);
    } catch (...) {
        // Destroying the split also deletes the first new view when making the second one failed.
        if (split)
            split->Destroy();
        return nullptr;
    }
    // Called once the split can no longer fail, and while the old view is still in the document.
    if (tree->m_Root)
        tree->m_Root->OnSceneSplit(view);
    const wxSize size = view->GetSize();
    if (letter == 'H')
        split->SplitHorizontally(a, b, size.y / 2);
    else
        split->SplitVertically(a, b, size.x / 2);
    split->SetSashGravity(0.5);
    // Must come before Destroy, since the old view marks the place in the sizer or outer splitter
    // that the split takes over.
    ReplaceInParent(view, split);
    view->Destroy();  // leaves the document; the views after it move up
    a->Attach(tree);
    // Splitting view 1 of [0, 1, 2] leaves [0, 2] after the Destroy. The first new view then goes
    // to place 1 and the second to place 2, so the old last view ends up at index 3.
    MoveView(tree, a, index);
    b->Attach(tree);
    MoveView(tree, b, index + 1);
    a->Activate();
    camera.Apply(*a);
    camera.Apply(*b);
    a->Refresh(false);
    b->Refresh(false);
    return split;
}

bool WndChildPanel::RemoveView(GLSceneView* view)
{
    // Only the direct parent counts. A lone view sits in the plain view area panel, so the last
    // view cannot be removed this way.
    auto* split = view ? dynamic_cast<wxSplitterWindow*>(view->GetParent()) : nullptr;
    if (!split)
        return false;
    wxWindow* other = split->GetWindow1() == view ? split->GetWindow2() : split->GetWindow1();
    DCompTree* tree = m_Child->GetTree();
    if (tree->m_Root)
        tree->m_Root->OnSceneRemoved(view);
    wxWindow* host = split->GetParent();
    // Unsplit releases and hides the surviving pane, and Reparent moves it out of the split;
    // without that move, destroying the split would delete it too. ReplaceInParent shows it again.
    split->Unsplit(other);
    other->Reparent(host);
    ReplaceInParent(split, other);
    split->Destroy();  // and the view with it
    // The panes left take the place at once: the first of them becomes the
    // active view when the one removed was, and each paints now rather
    // than at the next click (a moved window shows nothing until drawn).
    std::vector<GLSceneView*> left;
    CollectViews(other, left);
    if (!tree->m_CurScene && !left.empty())
        left.front()->Activate();
    for (GLSceneView* v : left)
        v->Refresh(false);
    return true;
}

// The text is appended to what `layout` already holds, and a false result leaves it untouched.
bool WndChildPanel::GetSplitLayout(std::string& layout) const
{
    const wxWindow* content = ViewAreaContent();
    if (!dynamic_cast<const wxSplitterWindow*>(content))
        return false;
    AppendLayout(content, layout);
    return true;
}

// Reads one split from `at` and moves `at` past it. For "H0V12", H splits the view, 0 leaves the
// upper pane alone, and V splits the lower pane, whose halves take 1 and 2. On false, the splits
// already made stay.
bool WndChildPanel::ApplyLayout(const std::string& layout, size_t& at, GLSceneView* view)
{
    if (at >= layout.size() || (layout[at] != 'H' && layout[at] != 'V'))
        return false;
    auto* split = dynamic_cast<wxSplitterWindow*>(SplitView(view, layout[at]));
    if (!split)
        return false;
    ++at;
    // Both panes are fetched before the loop. Splitting the first one replaces only that window,
    // so the second pointer stays valid.
    for (wxWindow* pane : {split->GetWindow1(), split->GetWindow2()}) {
        // A digit only says that the pane is not split further. Its value is not used, because
        // SplitView numbers the views itself.
        if (at < layout.size() && layout[at] >= '0' && layout[at] <= '9') {
            ++at;
            continue;
        }
        // The pane's view may have been replaced by the first pane's split.
        if (!ApplyLayout(layout, at, dynamic_cast<GLSceneView*>(pane)))
            return false;
    }
    return true;
}

// Does nothing when the area is already split: the cast then gives null, which SplitView refuses.
void WndChildPanel::SetSplitLayout(const std::string& layout)
{
    size_t at = 0;
    ApplyLayout(layout, at, dynamic_cast<GLSceneView*>(ViewAreaContent()));
}

// The share is of the whole view area, not of the view's own split: 400 of 1000 pixels gives 0.4.
// An unsplit area gives 0.
float WndChildPanel::SplitRatio(const GLSceneView* view, bool vertical) const
{
    const wxWindow* outer = ViewAreaContent();
    if (!view || !dynamic_cast<const wxSplitterWindow*>(outer))
        return 0;
    const wxSize o = outer->GetSize(), v = view->GetSize();
    if (vertical)
        return o.y > 0 ? float(v.y) / float(o.y) : 0;
    return o.x > 0 ? float(v.x) / float(o.x) : 0;
}

void WndChildPanel::SetSplitRatios(GLSceneView* view, float rx, float ry)
{
    const wxWindow* outer = ViewAreaContent();
    auto* split = view ? dynamic_cast<wxSplitterWindow*>(view->GetParent()) : nullptr;
    if (!split || !dynamic_cast<const wxSplitterWindow*>(outer))
        return;
    const wxSize o = outer->GetSize();
    const bool first = split->GetWindow1() == view;
    // Only the ratio along the split's own direction is used, and it is measured against the whole
    // view area. For nested splits the outer sashes therefore have to be in place first.
    const double wanted = split->GetSplitMode() == wxSPLIT_HORIZONTAL ? ry * o.y : rx * o.x;
    const int extent = std::max(GLSceneView::kMinPane, int(std::floor(wanted + 0.5)));
    const int whole = split->GetSplitMode() == wxSPLIT_HORIZONTAL ? split->GetSize().y : split->GetSize().x;
    // The sash position is the first pane's extent, so for the second pane it is counted back from
    // the far end. With a split of 1000, a wanted extent of 300 and a sash of 5, it becomes 695.
    split->SetSashPosition(first ? extent : std::max(GLSceneView::kMinPane, whole - extent - split->GetSashSize()));
    // The position is read back, so the stored share matches what the splitter accepted.
    FollowShare(split, split->GetSashPosition());
}

void WndChildPanel::RegisterSplitCommands()
{
    // Looked up on each call, because the active view changes with splits and removals. A null
    // result is refused by SplitView and RemoveView alike.
    auto current = [this]() -> GLSceneView* {
        return dynamic_cast<GLSceneView*>(m_Child->GetActiveView());
    };
    m_Child->OnCommand(33093, [this, current] { SplitView(current(), 'H'); });
    m_Child->OnCommand(33094, [this, current] { SplitView(current(), 'V'); });
    m_Child->OnCommand(33104, [this, current] { RemoveView(current()); });
    auto canSplit = [this, current](VtnCmdUI& ui) { ui.Enable(current() && ViewCount() <= 7); };
    m_Child->OnUpdate(33093, canSplit);
    m_Child->OnUpdate(33094, canSplit);
    m_Child->OnUpdate(33104, [this, current](VtnCmdUI& ui) { ui.Enable(current() && ViewCount() >= 2); });
}

namespace {

void AppendEntries(wxMenu& menu, const std::vector<WndChild::MenuEntry>& entries)
{
    for (const WndChild::MenuEntry& e : entries) {
        if (e.separator) {
            menu.AppendSeparator();
        } else if (e.id == 0) {
            // The parent menu takes ownership of the submenu.
            auto* sub = new wxMenu();
            AppendEntries(*sub, e.items);
            menu.AppendSubMenu(sub, wxString::FromUTF8(e.text.c_str()));
        } else {
            // Frame ids are mapped to wx ids here, and PopupContextMenu maps the chosen one back
            // with CommandId.
            const int id = VtnWxCommandBridge::WxId(e.id);
            wxMenuItem* item = menu.Append(id, wxString::FromUTF8(e.text.c_str()), wxEmptyString,
                                           e.check >= 0 ? wxITEM_CHECK : wxITEM_NORMAL);
            item->Enable(e.enabled);
            // A check of -1 marks an item that cannot be checked. wx allows Check only on items
            // created as wxITEM_CHECK, so both tests must agree.
            if (e.check >= 0)
                item->Check(e.check != 0);
        }
    }
}

}  // namespace

void WndChildPanel::PopupContextMenu(int screenX, int screenY)
{
    wxMenu menu;
    AppendEntries(menu, m_Child->ContextMenuEntries());
    if (!menu.GetMenuItemCount())
        return;
    // Blocks until the user chooses or dismisses the menu, so a menu on the stack is enough, and
    // the command runs only after the menu has closed.
    const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(wxPoint(screenX, screenY)));
    if (chosen != wxID_NONE)
        m_Child->OnCommand(unsigned(VtnWxCommandBridge::CommandId(chosen)));
}

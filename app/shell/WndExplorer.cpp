/*
 * Shows a document's components as a tree and turns clicks and keys in it into changes of the
 * document's selection. The window's event handlers translate positions and key codes, call a
 * plain step such as LeftDown or SelChanging, and let its result decide between Skip and Veto. A
 * press is remembered in pressedItem, and a release on the same item changes the selection and
 * moves the caret. For that move selectMode leaves REFUSE for a moment, which tells SelChanging
 * and SelChanged what to do with the document. Detach has to run while the document still exists.
 */
#include "app/shell/WndExplorer.h"

#include <chrono>

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

#include "app/shell/ExplorerTreeCtrl.h"
#include "app/shell/WndChild.h"
#include "core/runtime/E_Exception.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnWndTree.h"

namespace {

constexpr int kIconSize = 16;
// Sizes both the colour table and the image list. MakeIcon reads the table without a range test,
// so its index must stay below this count.
constexpr int kIconCount = 18;
constexpr int kKeyEscape = 27, kKeyDelete = 46;

// One small picture per kind of the tree window's icon indexes: a coloured
// folder for the groups, a coloured mark for each component kind.
wxBitmap MakeIcon(int index)
{
    static const unsigned long kColours[kIconCount] = {
        0x808080, 0xC08040, 0x30A030, 0x3060D0, 0xD03030, 0x9040C0, 0x2090C0, 0x606060, 0xC0A000,
        0xE07000, 0x008080, 0x804000, 0xD0B060, 0xE0C000, 0x6040A0, 0x40A080, 0xA04060, 0x404080};
    wxBitmap bmp(kIconSize, kIconSize);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const unsigned long c = kColours[index];
    // The colours are written red, green, blue: 0xC08040 gives 192, 128 and 64.
    const wxColour colour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    dc.SetPen(wxPen(colour.ChangeLightness(60)));
    dc.SetBrush(wxBrush(colour));
    const bool folder = index == VtnWndTree::ICON_STANDARD_GROUP || index == VtnWndTree::ICON_GROUP ||
                        index == VtnWndTree::ICON_ACTIVE_GROUP || index == VtnWndTree::ICON_TRASH;
    if (folder) {
        dc.DrawRectangle(1, 3, 6, 3);
        dc.DrawRectangle(1, 5, 14, 9);
    } else {
        dc.DrawEllipse(2, 2, 12, 12);
    }
    // The bitmap must leave the drawing context before anything else uses it.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

// A steady clock does not jump when the system time is set, so the interval measured between two
// presses stays true.
int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ShowError(const E_Exception& e) { CVtnDCompApp::MessageBox(VtnString(e.m_WideMessage), VTN_MB_OK); }
void ShowOtherError() { CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(139), VTN_MB_OK | VTN_MB_ICONERROR); }

}  // namespace

WndExplorer::WndExplorer(wxWindow* parent, WndChild* child)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 350),
                 wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_MULTIPLE),
      m_Clock(&SteadyMilliseconds), m_Child(child)
{
    m_Images = std::make_unique<wxImageList>(kIconSize, kIconSize, true, kIconCount);
    // The pictures go in by rising index, so the position in the image list equals the index
    // MakeIcon was given.
    for (int i = 0; i < kIconCount; ++i)
        m_Images->Add(MakeIcon(i));
    // SetImageList does not take ownership: m_Images keeps the list alive, and the destructor
    // takes it away from the control before the member goes.
    SetImageList(m_Images.get());
    m_Control = std::make_unique<ExplorerTreeCtrl>(this);
    document = child ? child->GetTree() : nullptr;
    m_WndTree = std::make_unique<VtnWndTree>(m_Control.get(), document);
    if (document) {
        // The document learns of its tree before the first regeneration. Without a child window
        // there is no document and the tree stays empty.
        document->m_WndTree = m_WndTree.get();
        m_WndTree->RegenTree(1);
    }
    Bind(wxEVT_LEFT_DOWN, &WndExplorer::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &WndExplorer::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &WndExplorer::OnLeftDClick, this);
    Bind(wxEVT_RIGHT_DOWN, &WndExplorer::OnRightDown, this);
    Bind(wxEVT_KEY_DOWN, &WndExplorer::OnKeyDown, this);
    Bind(wxEVT_TREE_SEL_CHANGING, &WndExplorer::OnSelChanging, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &WndExplorer::OnSelChanged, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &WndExplorer::OnBeginLabelEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &WndExplorer::OnEndLabelEdit, this);
}

WndExplorer::~WndExplorer()
{
    Detach();
    SetImageList(nullptr);
}

void WndExplorer::Detach()
{
    // The back pointer is cleared only if it still names this explorer's tree. A second call finds
    // document null and changes nothing more.
    if (document && document->m_WndTree == m_WndTree.get())
        document->m_WndTree = nullptr;
    if (m_WndTree)
        m_WndTree->document = nullptr;
    document = nullptr;
}

DComp* WndExplorer::LiveComp(const wxTreeItemId& item) const
{
    uint64_t id = 0;
    if (!document || !document->m_Root || !item.IsOk() || !m_Control->GetItemId(item.GetID(), id))
        return nullptr;
    // Only the address found among the live components is ever read.
    void* address = m_Control->GetItemData(item.GetID());
    // The item's identifier is looked up among the live components, and the result counts only if
    // its address equals the stored one. A deleted component is thus not read, and an identifier
    // now held by a component at another address is refused.
    DComp* live = DComp::GetDCompFromId(*document->m_Root, id);
    return live == address ? live : nullptr;
}

bool WndExplorer::IsSelectedInDocument(const wxTreeItemId& item) const
{
    DComp* comp = LiveComp(item);
    return comp && document->m_Sel.IsPresent(comp);
}

void WndExplorer::SetInDocument(const wxTreeItemId& item, bool selected)
{
    // An item whose component has gone is passed over without a message.
    DComp* comp = LiveComp(item);
    if (!comp)
        return;
    if (selected)
        document->SelectionInsert(comp);
    else
        document->SelectionRemove(comp);
}

void WndExplorer::Rebuild()
{
    if (m_WndTree && document)
        m_WndTree->RegenTree(1);
}

void WndExplorer::Flash(DComp& comp)
{
    // The flash changes the state just for the drawing and then puts it back; the document's
    // selection list is not touched. The document must be present, which LeftDown has established
    // through LiveComp.
    const int8_t saved = comp.m_SelectionState;
    bool shown = false;
    for (unsigned long i = 0; i < document->m_Scenes.m_Count && !shown; ++i)
        shown = comp.IsVisible(document->m_Scenes.GetAt(i));
    if (shown) {
        // The state painted differs from the saved one in both cases: 0 or 1 becomes 2, and 2 or
        // more becomes 1.
        comp.m_SelectionState = saved <= 1 ? 2 : 1;
        document->RePaint(4);
    } else {
        comp.m_SelectionState = 3;
        document->DisplayImmediately(comp, false);
    }
    comp.m_SelectionState = saved;
}

bool WndExplorer::LeftDown(const wxTreeItemId& hit, int hitFlags)
{
    // A press that comes in while another is still being handled is dropped. For this to work,
    // each way out below has to set busy back to 0.
    if (busy)
        return false;
    busy = 1;
    const int64_t now = m_Clock();
    // The interval runs from the last press handled, whatever item that one hit.
    const int64_t elapsed = now - lastClickTime;
    lastClickTime = now;
    const wxTreeItemId caret = Caret();
    // During an edit the control gets the press itself. With pressedItem empty, the release that
    // follows selects nothing.
    if (editing) {
        pressedItem = wxTreeItemId();
        busy = 0;
        return true;
    }
    const int onItem = wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON;
    // A press on the expand button or on empty space is no item press, so it goes on to the
    // control.
    pressedItem = hit.IsOk() && (hitFlags & onItem) ? hit : wxTreeItemId();
    if (pressedItem.IsOk()) {
        try {
            DComp* comp = LiveComp(pressedItem);
            if (!comp) {
                pressedItem = wxTreeItemId();
                Rebuild();
                busy = 0;
                return false;
            }
            // Groups are not flashed, only single components.
            if (!dynamic_cast<DGroup*>(comp))
                Flash(*comp);
        } catch (const E_Exception& e) {
            ShowError(e);
            busy = 0;
            return true;
        } catch (...) {
            ShowOtherError();
            busy = 0;
            return true;
        }
    }
    bool pass = !pressedItem.IsOk();
    // With kRenameDelay at 2000, presses at 1000 and 2500 start the edit, while a second one at
    // 3001 does not. Emptying pressedItem keeps the coming release from selecting.
    if (pressedItem.IsOk() && pressedItem == caret && (hitFlags & wxTREE_HITTEST_ONITEMLABEL) &&
        elapsed <= kRenameDelay) {
        // The second press on the caret's label renames it; the control
        // would only start editing after a release it never sees.
        pressedItem = wxTreeItemId();
        EditLabel(caret);
    }
    busy = 0;
    return pass;
}

bool WndExplorer::LeftUp(const wxTreeItemId& hit, bool control, bool shift)
{
    if (busy || !document)
        return false;
    const wxTreeItemId caret = Caret();
    // Releasing somewhere other than on the pressed item gives up the click and leaves the
    // selection as it is.
    if (!hit.IsOk() || hit != pressedItem) {
        pressedItem = wxTreeItemId();
        document->Invalidate(0);
        return true;
    }
    pressedItem = wxTreeItemId();
    if (!LiveComp(hit)) {
        Rebuild();
        return false;
    }
    if (!control && !shift) {
        document->SelectionClear();
        // Needed although MoveCaret selects as well: when the item already has the caret,
        // MoveCaret returns early.
        SetInDocument(hit, true);
        MoveCaret(hit, MOVE_DOCUMENT);
        // Back to refusing, so that later selection changes by the control are vetoed again.
        selectMode = REFUSE;
    } else {
        if (control)
            SetInDocument(hit, !IsSelectedInDocument(hit));
        else
            SetInDocument(hit, true);
        if (hit != caret) {
            // The move notes in anchorSelected whether the old caret's item was selected, and
            // ExtendTo gives the items between that same state. With the caret on a selected A,
            // Shift on D selects B and C; with A unselected they are taken out.
            MoveCaret(hit, KEEP_DOCUMENT);
            selectMode = REFUSE;
            if (shift && caret.IsOk())
                ExtendTo(caret, hit);
        }
    }
    document->Invalidate(0);
    return false;
}

void WndExplorer::ExtendTo(const wxTreeItemId& from, const wxTreeItemId& to)
{
    std::vector<wxTreeItemId> between;
    bool found = false;
    // Looks downwards first. Both end items are left out, since LeftUp and SelChanged deal with
    // them.
    for (wxTreeItemId at = NextShown(from); at.IsOk(); at = NextShown(at)) {
        if (at == to) {
            found = true;
            break;
        }
        between.push_back(at);
    }
    if (!found) {
        // The downward walk has gathered items on the wrong side; they must go before the upward
        // walk starts.
        between.clear();
        for (wxTreeItemId at = PrevShown(from); at.IsOk() && at != to; at = PrevShown(at))
            between.push_back(at);
    }
    for (const wxTreeItemId& item : between)
        SetInDocument(item, anchorSelected);
}

wxTreeItemId WndExplorer::NextShown(const wxTreeItemId& item) const
{
    wxTreeItemIdValue cookie;
    if (ItemHasChildren(item) && IsExpanded(item)) {
        const wxTreeItemId child = GetFirstChild(item, cookie);
        if (child.IsOk())
            return child;
    }
    const wxTreeItemId root = GetRootItem();
    // Climbs until an ancestor has a next sibling; reaching the hidden root means the item was the
    // last one shown.
    for (wxTreeItemId at = item; at.IsOk() && at != root; at = GetItemParent(at)) {
        const wxTreeItemId next = GetNextSibling(at);
        if (next.IsOk())
            return next;
    }
    return wxTreeItemId();
}

wxTreeItemId WndExplorer::PrevShown(const wxTreeItemId& item) const
{
    wxTreeItemId prev = GetPrevSibling(item);
    if (!prev.IsOk()) {
        const wxTreeItemId parent = GetItemParent(item);
        return parent.IsOk() && parent != GetRootItem() ? parent : wxTreeItemId();
    }
    // The last shown item below the previous sibling.
    while (ItemHasChildren(prev) && IsExpanded(prev)) {
        const wxTreeItemId last = GetLastChild(prev);
        if (!last.IsOk())
            break;
        prev = last;
    }
    return prev;
}

void WndExplorer::MoveCaret(const wxTreeItemId& item, int mode)
{
    // The mode stays set on return, and the callers put REFUSE back. The two notification steps
    // are called directly because the event handlers ignore the control while m_MovingCaret is
    // set.
    const wxTreeItemId old = Caret();
    selectMode = mode;
    if (old == item)
        return;
    if (!SelChanging(old, item))
        return;
    // The control makes its focused item selected and refuses to focus an
    // item it holds selected: its own selection is emptied around the move,
    // so only the caret's focus mark and the document's highlights show.
    m_MovingCaret = true;
    UnselectAll();
    SetFocusedItem(item);
    UnselectItem(item);
    m_MovingCaret = false;
    SelChanged(old, item);
}

bool WndExplorer::SelChanging(const wxTreeItemId& oldItem, const wxTreeItemId& newItem)
{
    if (selectMode == REFUSE)
        return false;
    if (selectMode == KEEP_DOCUMENT) {
        // Both states are read before the move, so that SelChanged can put them back after it.
        if (oldItem.IsOk())
            anchorSelected = IsSelectedInDocument(oldItem);
        newItemSelected = IsSelectedInDocument(newItem);
    }
    return true;
}

void WndExplorer::SelChanged(const wxTreeItemId& oldItem, const wxTreeItemId& newItem)
{
    if (selectMode == KEEP_DOCUMENT) {
        if (oldItem.IsOk())
            SetInDocument(oldItem, anchorSelected);
        SetInDocument(newItem, newItemSelected);
    } else if (selectMode == MOVE_DOCUMENT) {
        if (oldItem.IsOk())
            SetInDocument(oldItem, false);
        SetInDocument(newItem, true);
    }
}

void WndExplorer::DoubleClick()
{
    const wxTreeItemId caret = Caret();
    if (caret.IsOk())
        EditLabel(caret);
}

bool WndExplorer::KeyDown(int keyCode)
{
    if (!document)
        return true;
    // Escape stops here, while Delete acts on the document and still reaches the control.
    if (keyCode == kKeyEscape) {
        document->SelectionClear();
        return false;
    }
    if (keyCode == kKeyDelete)
        document->DeleteSel();
    return true;
}

void WndExplorer::RightDown(const wxPoint& screenPoint)
{
    if (m_Child)
        m_Child->ShowContextMenu(screenPoint.x, screenPoint.y);
}

bool WndExplorer::BeginLabelEdit()
{
    editing = 1;
    pressedItem = wxTreeItemId();
    return true;
}

bool WndExplorer::EndLabelEdit(const wxTreeItemId& item, const wxString& text, bool cancelled)
{
    // Cleared before the early returns, or later presses would still be taken as part of an edit.
    // A false result makes the control keep the old label.
    editing = 0;
    if (!document)
        return false;
    document->Invalidate(0);
    DComp* comp = LiveComp(item);
    if (cancelled || text.empty() || !comp)
        return false;
    // The undo step comes before SetName so that it can hold the old name.
    document->CompAspectUndo(comp);
    const VtnString name = VtnString::FromUtf8(text.utf8_str().data());
    comp->SetName(name.m_Wide ? name.m_Wide : u"");
    document->m_Modified = 1;
    return true;
}

// --- The window's events ---

void WndExplorer::OnLeftDown(wxMouseEvent& e)
{
    int flags = 0;
    const wxTreeItemId hit = HitTest(e.GetPosition(), flags);
    // Focus is taken here because LeftDown may keep the press from the control.
    SetFocus();
    if (LeftDown(hit, flags))
        e.Skip();
}

void WndExplorer::OnLeftUp(wxMouseEvent& e)
{
    int flags = 0;
    const wxTreeItemId hit = HitTest(e.GetPosition(), flags);
    if (LeftUp(hit, e.ControlDown(), e.ShiftDown()))
        e.Skip();
}

void WndExplorer::OnLeftDClick(wxMouseEvent& e)
{
    DoubleClick();
    e.Skip();
}

void WndExplorer::OnRightDown(wxMouseEvent& e)
{
    RightDown(ClientToScreen(e.GetPosition()));
    e.Skip();
}

void WndExplorer::OnKeyDown(wxKeyEvent& e)
{
    int key = e.GetKeyCode();
    // The toolkit's code for Delete is 127 while KeyDown tests for 46, so the keys are translated
    // first.
    if (key == WXK_ESCAPE)
        key = kKeyEscape;
    else if (key == WXK_DELETE)
        key = kKeyDelete;
    if (KeyDown(key))
        e.Skip();
}

void WndExplorer::OnSelChanging(wxTreeEvent& e)
{
    if (m_MovingCaret)
        return;
    if (!SelChanging(e.GetOldItem(), e.GetItem()))
        e.Veto();
}

void WndExplorer::OnSelChanged(wxTreeEvent& e)
{
    if (!m_MovingCaret)
        SelChanged(e.GetOldItem(), e.GetItem());
}

void WndExplorer::OnBeginLabelEdit(wxTreeEvent& e)
{
    if (!BeginLabelEdit())
        e.Veto();
}

void WndExplorer::OnEndLabelEdit(wxTreeEvent& e)
{
    if (!EndLabelEdit(e.GetItem(), e.GetLabel(), e.IsEditCancelled()))
        e.Veto();
}

#pragma once
// WndExplorer: the object explorer of a document window, a tree of the
// document's components beside the views. The tree's own selection never
// moves the document's: the explorer handles the clicks itself (plain click
// selects one, Control toggles, Shift extends from the caret), refuses the
// control's selection changes (arrow keys included) and shows the document's
// selection as item highlights. A click flashes its component in the views;
// a second click on the caret's label within two seconds renames it, with
// one undo step. Every item is checked against the document's live
// components by identifier before its component is touched: a stale item
// makes the tree rebuild itself.
#include <cstdint>
#include <functional>
#include <memory>

#include <wx/treectrl.h>

class DComp;
class DCompTree;
class ExplorerTreeCtrl;
class VtnWndTree;
class WndChild;

class WndExplorer : public wxTreeCtrl {
public:
    // How the control's selection notifications are treated.
    enum SelectMode : int { REFUSE = 0, KEEP_DOCUMENT = 1, MOVE_DOCUMENT = 2 };
    // A second press on the caret's label within this time starts renaming.
    static constexpr int64_t kRenameDelay = 2000;

    WndExplorer(wxWindow* parent, WndChild* child);
    ~WndExplorer() override;

    // Leaves the document (before the document goes).
    void Detach();
    VtnWndTree* WndTree() const { return m_WndTree.get(); }
    ExplorerTreeCtrl* Control() const { return m_Control.get(); }
    DCompTree* Document() const { return document; }

    // The item's component when it is still one of the document's, else null.
    DComp* LiveComp(const wxTreeItemId& item) const;
    // Whether the item's component is in the document's selection.
    bool IsSelectedInDocument(const wxTreeItemId& item) const;
    wxTreeItemId Caret() const { return GetFocusedItem(); }

    // The mouse and key steps, with the hit item and its hit-test flags.
    // Each returns whether the control gets the event as well.
    bool LeftDown(const wxTreeItemId& hit, int hitFlags);
    bool LeftUp(const wxTreeItemId& hit, bool control, bool shift);
    void DoubleClick();
    bool KeyDown(int keyCode);
    void RightDown(const wxPoint& screenPoint);
    bool SelChanging(const wxTreeItemId& oldItem, const wxTreeItemId& newItem);
    void SelChanged(const wxTreeItemId& oldItem, const wxTreeItemId& newItem);
    bool BeginLabelEdit();
    // Whether the control keeps the new label.
    bool EndLabelEdit(const wxTreeItemId& item, const wxString& text, bool cancelled);

    // Milliseconds of a steady clock; tests set their own.
    std::function<int64_t()> m_Clock;

    DCompTree* document = nullptr;
    int64_t lastClickTime = 0;
    wxTreeItemId pressedItem;
    int selectMode = REFUSE;
    uint8_t editing = 0;
    bool anchorSelected = false;
    bool newItemSelected = false;
    uint8_t busy = 0;

private:
    void MoveCaret(const wxTreeItemId& item, int mode);
    void SetInDocument(const wxTreeItemId& item, bool selected);
    void Flash(DComp& comp);
    void Rebuild();
    // The next and previous items shown (expanded), the hidden root left out.
    wxTreeItemId NextShown(const wxTreeItemId& item) const;
    wxTreeItemId PrevShown(const wxTreeItemId& item) const;
    void ExtendTo(const wxTreeItemId& from, const wxTreeItemId& to);

    void OnLeftDown(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent& e);
    void OnLeftDClick(wxMouseEvent& e);
    void OnRightDown(wxMouseEvent& e);
    void OnKeyDown(wxKeyEvent& e);
    void OnSelChanging(wxTreeEvent& e);
    void OnSelChanged(wxTreeEvent& e);
    void OnBeginLabelEdit(wxTreeEvent& e);
    void OnEndLabelEdit(wxTreeEvent& e);

    WndChild* m_Child;
    std::unique_ptr<ExplorerTreeCtrl> m_Control;
    std::unique_ptr<VtnWndTree> m_WndTree;
    std::unique_ptr<wxImageList> m_Images;
    // Set while the explorer moves the caret itself.
    bool m_MovingCaret = false;
};

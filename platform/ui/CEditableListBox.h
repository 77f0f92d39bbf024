#pragma once
// CEditableListBox: a list box of a dialog whose lines are edited in place.
// The editor is an edit control of the same dialog, shown over the line
// while it is edited. A click on the line that was already selected, or the
// Insert key, starts an edit; Enter, leaving the editor and scrolling keep
// the text, Escape drops it. A kept change replaces the line (at its sorted
// place in a sorted list) with its item data, and, when the list notifies,
// its owner receives 34880 with the line's new index and its previous text.
#include <cstdint>
#include <functional>
#include <string>

class VtnDialog;

class CEditableListBox {
public:
    enum : int { WM_EDIT_DONE = 34881, WM_LINE_CHANGED = 34880 };
    using Notify = std::function<void(int message, int newIndex, const std::string& oldText)>;

    // listId: the list box; editorId: a hidden edit of the dialog that serves
    // as the editor. notify null: the list sends nothing. With real windows
    // the list's mouse, Insert key and scrolling and the editor's Enter and
    // Escape reach the operations below by themselves.
    void Attach(VtnDialog& dialog, int listId, int editorId, Notify notify = {});

    void BeginEdit();
    void EndEdit(bool keep);

    // The mouse and keys of the list and of its editor.
    void ButtonDown();
    void ButtonUp(int line);
    void InsertKeyUp();
    void Scrolled() { EndEdit(true); }
    void EditorEnter() { OnMessage(WM_EDIT_DONE, 1); }
    void EditorEscape() { OnMessage(WM_EDIT_DONE, 0); }
    void OnMessage(int message, int keep);

    int editIndex = -1;
    int pressIndex = -1;
    int textLimit = -1;

private:
    VtnDialog* m_dialog = nullptr;
    int m_list = 0;
    int m_editor = 0;
    bool m_editing = false;
    Notify m_notify;
};

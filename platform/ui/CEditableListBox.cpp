/*
 * Lets one line of a list box be edited in a separate edit control. Attach must come first, as it
 * stores the dialog and routes its events here. BeginEdit copies the selected line into the
 * editor, and EndEdit writes it back or drops it; m_editing and editIndex carry the state between
 * them.
 */
#include "platform/ui/CEditableListBox.h"

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnListEditHooks.h"

void CEditableListBox::Attach(VtnDialog& dialog, int listId, int editorId, Notify notify)
{
    m_dialog = &dialog;
    m_list = listId;
    m_editor = editorId;
    m_notify = std::move(notify);
    // This callback and the hooks below capture this, so the object must stay in place for as long
    // as the dialog may call them.
    dialog.OnKillFocus(editorId, [this] { EndEdit(true); });
    VtnListEditHooks hooks;
    hooks.buttonDown = [this] { ButtonDown(); };
    hooks.buttonUp = [this](int line) { ButtonUp(line); };
    hooks.insertKeyUp = [this] { InsertKeyUp(); };
    hooks.scrolled = [this] { Scrolled(); };
    hooks.editorKey = [this](bool keep) { OnMessage(WM_EDIT_DONE, keep ? 1 : 0); };
    dialog.HookListEditing(listId, editorId, hooks);
}

void CEditableListBox::BeginEdit()
{
    const int line = m_dialog->GetCurSel(m_list);
    if (line < 0)
        return;
    std::string text = m_dialog->GetRowText(m_list, line);
    if (textLimit >= 0 && int(text.size()) > textLimit)
        text.resize(size_t(textLimit));
    m_dialog->SetItemText(m_editor, text);
    m_dialog->ShowItem(m_editor, true);
    m_dialog->SetItemFocus(m_editor);
    m_editing = true;
    editIndex = line;
}

void CEditableListBox::EndEdit(bool keep)
{
    if (!m_editing)
        return;
    // Cleared first so that a nested call, such as one from the editor losing focus while it is
    // hidden, returns at once and cannot keep text that was to be dropped.
    m_editing = false;
    if (keep && editIndex >= 0) {
        const std::string old = m_dialog->GetRowText(m_list, editIndex);
        const std::string now = m_dialog->GetItemText(m_editor);
        if (old != now) {
            // Deleting the line loses its item data, so it is read before and set again on the new
            // line.
            const intptr_t data = m_dialog->GetItemData(m_list, editIndex);
            m_dialog->DeleteString(m_list, editIndex);
            const bool sorted = m_dialog->Control(m_list).style & VtnStyleSorted;
            editIndex = sorted ? m_dialog->AddString(m_list, now) : m_dialog->InsertString(m_list, editIndex, now);
            m_dialog->SetItemData(m_list, editIndex, data);
            m_dialog->SetCurSel(m_list, editIndex);
            if (m_notify)
                m_notify(WM_LINE_CHANGED, editIndex, old);
        }
    }
    editIndex = -1;
    m_dialog->ShowItem(m_editor, false);
}

void CEditableListBox::ButtonDown()
{
    pressIndex = m_dialog->GetCurSel(m_list);
}

void CEditableListBox::ButtonUp(int line)
{
    // The release must hit the line that was selected at the press; -1 on both sides starts
    // nothing.
    if (line >= 0 && line == pressIndex)
        BeginEdit();
}

void CEditableListBox::InsertKeyUp()
{
    BeginEdit();
}

void CEditableListBox::OnMessage(int message, int keep)
{
    if (message == WM_EDIT_DONE && editIndex >= 0)
        EndEdit(keep != 0);
}

/*
 * Turns a window's selection into pairs of window serial and component id, and looks those pairs
 * up again when they are needed. The single instance is shared, so a copy or cut in one window
 * replaces what another window put there.
 */
#include "app/commands/edit/EditClipboard.h"

#include "app/shell/WndChild.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

EditClipboard& EditClipboard::Instance()
{
    static EditClipboard clipboard;
    return clipboard;
}

void EditClipboard::Clear()
{
    m_Copy.clear();
    m_Cut.clear();
}

void EditClipboard::Fill(WndChild& frame, std::vector<Entry>& list)
{
    // list is one of the two members, so emptying has to come before the first push_back.
    Clear();
    DCompTree* tree = frame.GetTree();
    for (unsigned long i = 0; i < tree->m_Sel.m_Count; ++i)
        list.push_back({frame.Serial(), tree->m_Sel.GetAt(i)->m_Id});
    tree->SelectionClear();
}

void EditClipboard::Copy(WndChild& frame) { Fill(frame, m_Copy); }

void EditClipboard::Cut(WndChild& frame) { Fill(frame, m_Cut); }

DComp* EditClipboard::Resolve(const Entry& entry, WndChild** frame)
{
    WndChild* owner = WndChild::FromSerial(entry.frame);
    // Written even when the result is null, so a caller must test the returned component and not
    // the window alone.
    if (frame)
        *frame = owner;
    if (!owner || !owner->GetTree() || !owner->GetTree()->m_Root)
        return nullptr;
    return DComp::GetDCompFromId(*owner->GetTree()->m_Root, entry.id);
}

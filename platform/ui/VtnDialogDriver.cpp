/*
 * Plays a user's actions on a dialog by turning them into calls on the dialog's peer. An action
 * first asks the dialog for the peer, naming the control kinds it works on; most then pass through
 * Reachable, and some add a style or range check before the peer's User call changes the control.
 * Failed checks throw VtnUiScriptError, so a script stops at the step a person could not have
 * done. The actions return the driver, which lets calls be chained, and the getters at the end
 * read the result back through the dialog.
 */
#include "platform/ui/VtnDialogDriver.h"

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnDialogPeer.h"
#include "platform/ui/VtnUiError.h"

using K = VtnControlKind;

// Returns quietly when a user could act on the control and throws otherwise. It tests the window
// before the control, so a control inside a disabled dialog is reported as the dialog's problem.
// The action text is put into the message: "click" and id 5 give "Cannot click control 5 of ...".
void VtnDialogDriver::Reachable(int id, const char* action) const
{
    VtnDialogPeer& p = m_dialog.PeerFor(id, {});
    const std::string what = "Cannot " + std::string(action) + " control " + std::to_string(id) + " of " + m_dialog.Describe();
    if (!p.IsWindowEnabled())
        throw VtnUiScriptError(what + ": the dialog is disabled");
    if (!p.IsShown())
        throw VtnUiScriptError(what + ": the dialog is not shown");
    if (!p.IsEnabled(id))
        throw VtnUiScriptError(what + ": it is disabled");
    if (!p.IsVisible(id))
        throw VtnUiScriptError(what + ": it is hidden");
}

VtnDialogDriver& VtnDialogDriver::SetText(int id, const std::string& text)
{
    VtnDialogPeer& p = m_dialog.PeerFor(id, {K::Edit, K::ComboBox});
    Reachable(id, "type into");
    const VtnControlDesc& c = m_dialog.Control(id);
    // A style bit is tested together with its kind, so the read-only bit counts for edit fields
    // only and the drop-down-list bit for combo boxes only.
    if (c.kind == K::Edit && (c.style & VtnStyleReadOnly))
        throw VtnUiScriptError("Cannot type into control " + std::to_string(id) + " of " + m_dialog.Describe() + ": it is read-only");
    if (c.kind == K::ComboBox && (c.style & VtnStyleDropDownList))
        throw VtnUiScriptError("Cannot type into control " + std::to_string(id) + " of " + m_dialog.Describe() + ": it is a drop-down list");
    p.UserSetText(id, text);
    return *this;
}

VtnDialogDriver& VtnDialogDriver::Click(int id)
{
    VtnDialogPeer& p = m_dialog.PeerFor(id, {K::Button, K::CheckBox, K::RadioButton});
    Reachable(id, "click");
    p.UserClick(id);
    return *this;
}

// Gets to the state by real clicks, so handlers run for the states in between too. If a box cycles
// 0, 1, 2, going from 1 to 0 takes two clicks. A box already in the state gets no click, raises no
// event and is not tested by Reachable.
VtnDialogDriver& VtnDialogDriver::SetCheck(int id, int state)
{
    m_dialog.PeerFor(id, {K::CheckBox});
    for (int i = 0; i < 3 && m_dialog.GetCheck(id) != state; ++i)
        Click(id);
    // Three clicks go once round three states. A two-state box at 0 asked for 2 goes 1, 0, 1 and
    // throws here, left at 1.
    if (m_dialog.GetCheck(id) != state)
        throw VtnUiScriptError("Check box " + std::to_string(id) + " of " + m_dialog.Describe() + " cannot show state " + std::to_string(state));
    return *this;
}

VtnDialogDriver& VtnDialogDriver::SelectRow(int id, int index)
{
    VtnDialogPeer& p = m_dialog.PeerFor(id, {K::ComboBox, K::ListBox});
    Reachable(id, "select a row of");
    // With three rows, 0 to 2 pass. -1 is refused, so this cannot clear a selection.
    if (index < 0 || index >= p.GetRowCount(id))
        throw VtnUiScriptError("Row " + std::to_string(index) + " of control " + std::to_string(id) + " of " + m_dialog.Describe() + " does not exist");
    p.UserSelectRow(id, index);
    return *this;
}

VtnDialogDriver& VtnDialogDriver::SetPos(int id, int pos)
{
    VtnDialogPeer& p = m_dialog.PeerFor(id, {K::Slider, K::Spin});
    Reachable(id, "move");
    p.UserSetPos(id, pos);
    return *this;
}

VtnDialogDriver& VtnDialogDriver::ReleaseThumb(int id)
{
    VtnDialogPeer& p = m_dialog.PeerFor(id, {K::Slider});
    Reachable(id, "release");
    p.UserReleaseThumb(id);
    return *this;
}

VtnDialogDriver& VtnDialogDriver::KeyUp(int code)
{
    // A key goes to the window and not to a control id, so Reachable does not apply; only the peer
    // must exist before it is used.
    if (!m_dialog.Peer())
        throw VtnUiScriptError("Cannot press a key in " + m_dialog.Describe() + ": the dialog is not shown");
    m_dialog.Peer()->UserKeyUp(code);
    return *this;
}

VtnDialogDriver& VtnDialogDriver::Leave(int id)
{
    VtnDialogPeer& p = m_dialog.PeerFor(id, {});
    p.UserLeave(id);
    return *this;
}

VtnDialogDriver& VtnDialogDriver::SelectTab(int id, int index)
{
    VtnDialogPeer& p = m_dialog.PeerFor(id, {K::Tab});
    Reachable(id, "pick a tab of");
    if (index < 0 || index >= p.GetRowCount(id))
        throw VtnUiScriptError("Tab " + std::to_string(index) + " of control " + std::to_string(id) + " of " + m_dialog.Describe() + " does not exist");
    p.UserSelectTab(id, index);
    return *this;
}

VtnDialogDriver& VtnDialogDriver::Close()
{
    // Tested before Peer() is dereferenced on the way to UserClose.
    if (!m_dialog.IsWindow())
        throw VtnUiScriptError("Cannot close " + m_dialog.Describe() + ": it has no window");
    m_dialog.Peer()->UserClose();
    return *this;
}

VtnDialogDriver& VtnDialogDriver::DropFiles(const std::vector<std::string>& paths)
{
    // The drop is handed to the dialog itself, not to the peer, once it has a window and accepts
    // files.
    if (!m_dialog.IsWindow() || !m_dialog.AcceptsFiles())
        throw VtnUiScriptError("Cannot drop files on " + m_dialog.Describe() + ": it takes no drops");
    m_dialog.DropFiles(paths);
    return *this;
}

// The getters skip Reachable, so a disabled or hidden control can still be read.
std::string VtnDialogDriver::Text(int id) const { return m_dialog.GetItemText(id); }
int VtnDialogDriver::Check(int id) const { return m_dialog.GetCheck(id); }
int VtnDialogDriver::Pos(int id) const { return m_dialog.GetPos(id); }
int VtnDialogDriver::CurSel(int id) const { return m_dialog.GetCurSel(id); }
int VtnDialogDriver::RowCount(int id) const { return m_dialog.GetCount(id); }
std::string VtnDialogDriver::RowText(int id, int index) const { return m_dialog.GetRowText(id, index); }
bool VtnDialogDriver::Enabled(int id) const { return m_dialog.IsItemEnabled(id); }
bool VtnDialogDriver::Visible(int id) const { return m_dialog.IsItemVisible(id); }
bool VtnDialogDriver::IsOpen() const { return m_dialog.IsWindow() && m_dialog.IsWindowVisible(); }

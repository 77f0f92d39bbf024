/*
 * Keeps a dialog's declared controls, bound handlers and timers, and drives the window that a
 * backend makes for it. Declarations fill a list that the backend receives with the dialog when a
 * run begins; from then on calls by control id are checked against that list and passed to the
 * peer, which exists only while the window does. Events come back through the Dispatch functions,
 * which bracket the bound handler with EnterHandler and LeaveHandler. DoModal, Create and
 * CreatePage all make the peer first, then reset the run state, then call OnInitDialog. DoModal
 * and DestroyWindow both take the window down through ReleaseWindow, and the same dialog can then
 * be run again.
 */
#include "platform/ui/VtnDialog.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnDialogPeer.h"
#include "platform/ui/VtnListEditHooks.h"
#include "platform/ui/VtnTimer.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiError.h"

using K = VtnControlKind;

namespace {

// One handler run: the dialog hears when it starts and when it is over. The
// end comes last, since it may delete the dialog; a dialog that deleted
// itself inside the handler hears nothing more.
class HandlerRun {
public:
    // The flag is copied before EnterHandler runs. The copy shares ownership, so the flag can
    // still be read after the dialog that created it is gone.
    explicit HandlerRun(VtnDialog& dialog) : m_dialog(dialog), m_alive(dialog.AliveFlag()) { m_dialog.EnterHandler(); }
    // Also runs while an exception unwinds, so every EnterHandler gets its LeaveHandler as long as
    // the dialog lives.
    ~HandlerRun()
    {
        if (*m_alive)
            m_dialog.LeaveHandler();
    }
    // A copy would call LeaveHandler a second time for one EnterHandler.
    HandlerRun(const HandlerRun&) = delete;
    HandlerRun& operator=(const HandlerRun&) = delete;

private:
    VtnDialog& m_dialog;
    std::shared_ptr<const bool> m_alive;
};

}  // namespace

VtnDialog::VtnDialog(int templateId, std::string caption) : m_templateId(templateId), m_caption(std::move(caption)) {}

// Clearing the flag first makes any HandlerRun still on the stack skip LeaveHandler. Timers then
// go before the peer; implicit member destruction would take them the other way round, since
// m_peer is declared after m_timers. OnDestroy is not called on this path: a virtual call from
// here could no longer reach a derived override.
VtnDialog::~VtnDialog()
{
    *m_alive = false;
    m_timers.clear();
    m_peer.reset();
}

std::string VtnDialog::Caption() const
{
    return m_peer ? m_peer->GetCaption() : m_caption;
}

void VtnDialog::SetWindowText(const std::string& caption)
{
    // Stored even when a window exists, so Caption gives the same text once the window is gone and
    // Describe names the dialog by its current caption.
    m_caption = caption;
    if (m_peer)
        m_peer->SetCaption(caption);
}

// Uses only members, never the peer, so error messages can be built with or without a window.
std::string VtnDialog::Describe() const
{
    return "dialog \"" + m_caption + "\" (template " + std::to_string(m_templateId) + ")";
}

// ---- Control list ----

VtnDialog& VtnDialog::AddControl(VtnControlKind kind, int id, std::string text, unsigned style, int groupBox)
{
    // Both checks come before any change, so a throw leaves the control list as it was.
    if (m_index.count(id))
        throw VtnUiError("Control " + std::to_string(id) + " is declared twice in " + Describe());
    // A groupBox of 0 means no group box. The count test comes first, so the m_index lookup cannot
    // insert an entry for an unknown id.
    if (groupBox && !(m_index.count(groupBox) && m_controls[m_index[groupBox]].kind == K::GroupBox))
        throw VtnUiError("Control " + std::to_string(id) + " of " + Describe() + " names group box " +
                         std::to_string(groupBox) + ", which is not declared before it");
    VtnControlDesc d;
    d.id = id;
    d.kind = kind;
    d.text = std::move(text);
    d.style = style;
    d.groupBox = groupBox;
    // Taken before push_back, so the size is the slot the new control will occupy: the third
    // control gets index 2. Controls are never removed or reordered here, which keeps these
    // indices valid.
    m_index[id] = m_controls.size();
    m_controls.push_back(std::move(d));
    return *this;
}

// These wrappers only fix the kind; the checks are in AddControl. Kinds declared without a caption
// pass an empty text. The returned dialog allows chaining, so AddEdit(5).Size(80) sizes control 5.
VtnDialog& VtnDialog::AddLabel(int id, std::string text, unsigned style, int g) { return AddControl(K::Label, id, std::move(text), style, g); }
VtnDialog& VtnDialog::AddEdit(int id, unsigned style, int g) { return AddControl(K::Edit, id, {}, style, g); }
VtnDialog& VtnDialog::AddButton(int id, std::string text, unsigned style, int g) { return AddControl(K::Button, id, std::move(text), style, g); }
VtnDialog& VtnDialog::AddCheckBox(int id, std::string text, unsigned style, int g) { return AddControl(K::CheckBox, id, std::move(text), style, g); }
VtnDialog& VtnDialog::AddRadio(int id, std::string text, unsigned style, int g) { return AddControl(K::RadioButton, id, std::move(text), style, g); }
VtnDialog& VtnDialog::AddGroupBox(int id, std::string text, unsigned style, int g) { return AddControl(K::GroupBox, id, std::move(text), style, g); }
VtnDialog& VtnDialog::AddSlider(int id, unsigned style, int g) { return AddControl(K::Slider, id, {}, style, g); }
VtnDialog& VtnDialog::AddSpin(int id, unsigned style, int g) { return AddControl(K::Spin, id, {}, style, g); }
VtnDialog& VtnDialog::AddComboBox(int id, unsigned style, int g) { return AddControl(K::ComboBox, id, {}, style, g); }
VtnDialog& VtnDialog::AddListBox(int id, unsigned style, int g) { return AddControl(K::ListBox, id, {}, style, g); }
VtnDialog& VtnDialog::AddProgress(int id, unsigned style, int g) { return AddControl(K::Progress, id, {}, style, g); }
VtnDialog& VtnDialog::AddPicture(int id, unsigned style, int g) { return AddControl(K::Picture, id, {}, style, g); }
VtnDialog& VtnDialog::AddTreeView(int id, unsigned style, int g) { return AddControl(K::TreeView, id, {}, style, g); }
VtnDialog& VtnDialog::AddListView(int id, unsigned style, int g) { return AddControl(K::ListView, id, {}, style, g); }
VtnDialog& VtnDialog::AddTab(int id, unsigned style, int g) { return AddControl(K::Tab, id, {}, style, g); }

VtnDialog& VtnDialog::Size(int width, int height)
{
    // The size goes to whichever control was declared last, so the call must directly follow that
    // control's declaration.
    if (m_controls.empty())
        throw VtnUiError("Size given before any control of " + Describe());
    m_controls.back().width = width;
    m_controls.back().height = height;
    return *this;
}

VtnDialog& VtnDialog::Extent(int dluWidth, int dluHeight)
{
    if (m_controls.empty())
        throw VtnUiError("Extent given before any control of " + Describe());
    m_controls.back().dluWidth = dluWidth;
    m_controls.back().dluHeight = dluHeight;
    return *this;
}

VtnDialog& VtnDialog::TemplateSize(int dluWidth, int dluHeight)
{
    if (dluWidth < 0 || dluHeight < 0)
        throw VtnUiError("Negative template size of " + Describe());
    m_templateWidth = dluWidth;
    m_templateHeight = dluHeight;
    return *this;
}

bool VtnDialog::HasControl(int id) const
{
    return m_index.count(id) != 0;
}

// The reference points into m_controls, so declaring another control may invalidate it. Other
// methods also call this just for its check, ignoring the result.
const VtnControlDesc& VtnDialog::Control(int id) const
{
    auto it = m_index.find(id);
    if (it == m_index.end())
        throw VtnUiError("Control " + std::to_string(id) + " does not exist in " + Describe());
    return m_controls[it->second];
}

std::vector<int> VtnDialog::RadioGroup(int id) const
{
    const VtnControlDesc& c = Control(id);
    if (c.kind != K::RadioButton)
        throw VtnUiError("Control " + std::to_string(id) + " of " + Describe() + " is a " +
                         VtnControlDesc::KindName(c.kind) + ", not a radio button");
    // A group runs from a radio button with the group style (or the first
    // radio after another control) to the next such start.
    size_t first = m_index.at(id);
    // Walks back to the start of the group. With radios 10 (group style), 11, 12, 13 (group style)
    // and 14 declared in that order, id 12 walks back to 10 and the loop below collects 10, 11 and
    // 12.
    while (first > 0 && !(m_controls[first].style & VtnStyleGroup) && m_controls[first - 1].kind == K::RadioButton)
        --first;
    std::vector<int> ids;
    for (size_t i = first; i < m_controls.size() && m_controls[i].kind == K::RadioButton; ++i) {
        // The start itself may carry the group style, so only a later button with it ends the
        // group. In the example above, 13 stops the loop.
        if (i > first && (m_controls[i].style & VtnStyleGroup))
            break;
        ids.push_back(m_controls[i].id);
    }
    return ids;
}

// ---- Runs ----

void VtnDialog::AfterWindowMade()
{
    // Reset before OnInitDialog, so an EndDialog called from there counts for this run and nothing
    // is left over from an earlier one.
    m_ended = false;
    m_result = 0;
    m_pending = nullptr;
    // Hooks belong to the dialog rather than to one window, so each new peer is given them again.
    for (const auto& [ids, hooks] : m_listEdits)
        m_peer->HookListEditing(ids.first, ids.second, *hooks);
}

int VtnDialog::DoModal()
{
    if (m_peer)
        throw VtnUiError("DoModal on " + Describe() + ", whose window already exists");
    m_peer = VtnUi::Backend().MakeDialog(*this, nullptr, true);
    m_modal = true;
    AfterWindowMade();
    int result = IDCANCEL;
    try {
        OnInitDialog();
        // What the initialisation showed, filled or made bold must fit
        // before the window first shows.
        if (m_peer && !m_ended)
            m_peer->FitToContents();
        // An EndDialog during OnInitDialog means the event loop is never entered and the stored
        // result is returned at once.
        result = m_ended ? m_result : m_peer->RunModal();
        // A result set by EndDialog while the loop ran takes precedence over what RunModal
        // returned. RunModal's own value counts only when the loop ended without EndDialog.
        if (m_ended)
            result = m_result;
    } catch (...) {
        // The window must go before the exception leaves; otherwise m_peer would stay set and the
        // next DoModal would throw because the window already exists.
        ReleaseWindow();
        throw;
    }
    ReleaseWindow();
    if (m_pending) {
        // Moved to a local and cleared before the throw, so the dialog does not hold on to an
        // exception it has already delivered. It is raised only after ReleaseWindow, when no
        // window is left.
        std::exception_ptr e = m_pending;
        m_pending = nullptr;
        std::rethrow_exception(e);
    }
    return result;
}

bool VtnDialog::Create(VtnDialog* parent)
{
    if (m_peer)
        throw VtnUiError("Create on " + Describe() + ", whose window already exists");
    m_peer = VtnUi::Backend().MakeDialog(*this, parent, false);
    m_modal = false;
    AfterWindowMade();
    OnInitDialog();
    // OnInitDialog may have destroyed the window, so the peer is tested again; Create then returns
    // false.
    if (m_peer) {
        m_peer->FitToContents();
        m_peer->Show(true);
    }
    return m_peer != nullptr;
}

bool VtnDialog::CreatePage(VtnDialog& host, int tabId, const std::string& tabText)
{
    if (m_peer)
        throw VtnUiError("CreatePage on " + Describe() + ", whose window already exists");
    // Called for its checks only: it throws unless the host has its window and tabId is one of its
    // tab controls.
    host.PeerFor(tabId, {K::Tab});
    // Unlike Create, this does not call Show on the new peer.
    m_peer = VtnUi::Backend().MakePage(*this, host, tabId, tabText);
    m_modal = false;
    AfterWindowMade();
    OnInitDialog();
    if (m_peer)
        m_peer->FitToContents();
    return m_peer != nullptr;
}

void VtnDialog::EndDialog(int result)
{
    // The result is recorded before the peer is told, so DoModal finds it when the loop returns. A
    // modal window leaves its loop; a modeless one is only hidden and keeps its peer until
    // DestroyWindow.
    m_result = result;
    m_ended = true;
    if (!m_peer)
        return;
    if (m_modal)
        m_peer->EndModal(result);
    else
        m_peer->Show(false);
}

// The order matters: timers are dropped first, then OnDestroy runs while m_peer is still set and
// the controls can still be read, and only then does the peer go. Without a window OnDestroy is
// not called.
void VtnDialog::ReleaseWindow()
{
    m_timers.clear();
    if (m_peer)
        OnDestroy();
    m_peer.reset();
}

void VtnDialog::DestroyWindow()
{
    if (!m_peer)
        return;
    ReleaseWindow();
    // Must stay the last statement, since an override may delete the dialog here. DoModal does not
    // make this call, as it still needs its members after releasing the window.
    OnWindowDestroyed();
}

void VtnDialog::ShowWindow(bool show)
{
    RequirePeer().Show(show);
}

bool VtnDialog::IsWindowVisible() const
{
    // Answers false without a window, where ShowWindow would throw.
    return m_peer && m_peer->IsShown();
}

void VtnDialog::EnableWindow(bool enable)
{
    RequirePeer().EnableWindow(enable);
}

void VtnDialog::GetWindowRect(int& left, int& top, int& right, int& bottom) const
{
    RequirePeer().GetWindowRect(left, top, right, bottom);
}

void VtnDialog::MoveWindow(int left, int top)
{
    RequirePeer().MoveWindow(left, top);
}

void VtnDialog::HookListEditing(int listId, int editorId, const VtnListEditHooks& hooks)
{
    if (Control(listId).kind != K::ListBox || Control(editorId).kind != K::Edit)
        throw VtnUiError("Controls " + std::to_string(listId) + " and " + std::to_string(editorId) + " of " +
                         Describe() + " are not a list box and an edit");
    // The dialog keeps its own copy and gives the peer that one, so the caller's hooks object need
    // not outlive this call. It may be called before the window exists; AfterWindowMade then does
    // the hooking.
    auto kept = std::make_shared<VtnListEditHooks>(hooks);
    m_listEdits.push_back({{listId, editorId}, kept});
    if (m_peer)
        m_peer->HookListEditing(listId, editorId, *kept);
}

// ---- Overridables ----

bool VtnDialog::OnInitDialog()
{
    // Fills the controls from the members. An override that leaves out the base call must do this
    // itself.
    UpdateData(false);
    return true;
}

void VtnDialog::DoDataExchange(VtnDataExchange&) {}

void VtnDialog::OnOK()
{
    // A failed validation leaves the dialog open with no result set.
    if (UpdateData(true))
        EndDialog(IDOK);
}

void VtnDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void VtnDialog::OnTimer(int) {}

void VtnDialog::OnDestroy() {}

void VtnDialog::OnWindowDestroyed() {}

void VtnDialog::OnMove(int, int) {}

void VtnDialog::OnSize(int, int) {}

void VtnDialog::DispatchMove(int left, int top)
{
    // m_peer is assigned only after the backend has returned the new window, so a move reported
    // while it is being made is dropped.
    if (!m_peer)
        return;
    HandlerRun run(*this);
    OnMove(left, top);
}

void VtnDialog::DispatchSize(int width, int height)
{
    if (!m_peer)
        return;
    HandlerRun run(*this);
    OnSize(width, height);
}

// Only a VtnDataExchangeFailure becomes false; other exceptions pass through to the caller.
// Nothing is rolled back here, so fields stored before the failing one keep their new values.
bool VtnDialog::UpdateData(bool saveAndValidate)
{
    RequirePeer();
    VtnDataExchange dx(*this, saveAndValidate);
    try {
        DoDataExchange(dx);
    } catch (const VtnDataExchangeFailure&) {
        return false;
    }
    return true;
}

// ---- Controls by id ----

VtnDialogPeer& VtnDialog::RequirePeer() const
{
    if (!m_peer)
        throw VtnUiError("The window of " + Describe() + " does not exist (DoModal or Create first)");
    return *m_peer;
}

// Checks in the order id, kind, window, so a wrong id is reported even when no window exists. An
// empty kinds list accepts a control of whatever kind.
VtnDialogPeer& VtnDialog::PeerFor(int id, std::initializer_list<VtnControlKind> kinds) const
{
    const VtnControlDesc& c = Control(id);
    if (kinds.size() && std::find(kinds.begin(), kinds.end(), c.kind) == kinds.end()) {
        std::string wanted;
        for (K k : kinds)
            wanted += std::string(wanted.empty() ? "" : " or ") + VtnControlDesc::KindName(k);
        throw VtnUiError("Control " + std::to_string(id) + " of " + Describe() + " is a " +
                         VtnControlDesc::KindName(c.kind) + ", not a " + wanted);
    }
    return RequirePeer();
}

// The empty list in these calls means that the id must exist but its kind does not matter.
void VtnDialog::SetItemText(int id, const std::string& text) { PeerFor(id, {}).SetText(id, text); }
std::string VtnDialog::GetItemText(int id) const { return PeerFor(id, {}).GetText(id); }
void VtnDialog::EnableItem(int id, bool enable) { PeerFor(id, {}).Enable(id, enable); }
bool VtnDialog::IsItemEnabled(int id) const { return PeerFor(id, {}).IsEnabled(id); }
void VtnDialog::ShowItem(int id, bool show) { PeerFor(id, {}).ShowControl(id, show); }
bool VtnDialog::IsItemVisible(int id) const { return PeerFor(id, {}).IsVisible(id); }
void VtnDialog::SetItemFocus(int id) { PeerFor(id, {}).SetFocus(id); }
int VtnDialog::GetFocusId() const { return RequirePeer().GetFocus(); }
void VtnDialog::SetItemTextColour(int id, uint32_t rgb) { PeerFor(id, {}).SetTextColour(id, rgb); }
void VtnDialog::SetItemBold(int id, bool bold) { PeerFor(id, {}).SetBold(id, bold); }
void VtnDialog::SetItemFaceColour(int id, uint32_t rgb) { PeerFor(id, {}).SetFaceColour(id, rgb); }
void VtnDialog::SetItemToolTip(int id, const std::string& text) { PeerFor(id, {}).SetToolTip(id, text); }
std::string VtnDialog::GetItemToolTip(int id) const { return PeerFor(id, {}).GetToolTip(id); }

void VtnDialog::SetCheck(int id, int state)
{
    VtnDialogPeer& p = PeerFor(id, {K::CheckBox, K::RadioButton});
    if (state < 0 || state > 2)
        throw VtnUiError("Check state " + std::to_string(state) + " for control " + std::to_string(id) + " of " + Describe());
    p.SetCheck(id, state);
}

int VtnDialog::GetCheck(int id) const { return PeerFor(id, {K::CheckBox, K::RadioButton}).GetCheck(id); }

void VtnDialog::CheckRadioButton(int firstId, int lastId, int checkId)
{
    // These two calls check the ids, the kinds and the window, which is why m_index.at and m_peer
    // can be used directly below.
    PeerFor(firstId, {K::RadioButton});
    PeerFor(lastId, {K::RadioButton});
    const size_t a = m_index.at(firstId), b = m_index.at(lastId);
    // The span goes by declaration order, not by id value, and its ends may be given either way
    // round. Other kinds in between are skipped. With radios 10, 11 and 12 and checkId 11 the
    // states become 0, 1, 0; a checkId outside the span clears them all.
    for (size_t i = std::min(a, b); i <= std::max(a, b); ++i)
        if (m_controls[i].kind == K::RadioButton)
            m_peer->SetCheck(m_controls[i].id, m_controls[i].id == checkId ? 1 : 0);
}

int VtnDialog::GetCheckedRadioButton(int id) const
{
    VtnDialogPeer& p = PeerFor(id, {K::RadioButton});
    for (int r : RadioGroup(id))
        if (p.GetCheck(r))
            return r;
    return 0;
}

void VtnDialog::SetRange(int id, int min, int max) { PeerFor(id, {K::Slider, K::Spin, K::Progress}).SetRange(id, min, max); }
void VtnDialog::GetRange(int id, int& min, int& max) const { PeerFor(id, {K::Slider, K::Spin, K::Progress}).GetRange(id, min, max); }
void VtnDialog::SetPos(int id, int pos) { PeerFor(id, {K::Slider, K::Spin, K::Progress}).SetPos(id, pos); }
int VtnDialog::GetPos(int id) const { return PeerFor(id, {K::Slider, K::Spin, K::Progress}).GetPos(id); }

namespace {
// Valid rows run from 0 to n - 1, so an empty control refuses every index. The count is read from
// the peer at each call because rows come and go.
void CheckRow(const VtnDialog& d, VtnDialogPeer& p, int id, int index)
{
    const int n = p.GetRowCount(id);
    if (index < 0 || index >= n)
        throw VtnUiError("Row " + std::to_string(index) + " of control " + std::to_string(id) + " of " + d.Describe() +
                         " does not exist (it has " + std::to_string(n) + ")");
}
}

void VtnDialog::ResetContent(int id) { PeerFor(id, {K::ComboBox, K::ListBox}).ResetContent(id); }
int VtnDialog::AddString(int id, const std::string& text) { return PeerFor(id, {K::ComboBox, K::ListBox}).InsertRow(id, -1, text); }

int VtnDialog::InsertString(int id, int index, const std::string& text)
{
    VtnDialogPeer& p = PeerFor(id, {K::ComboBox, K::ListBox});
    // Looser than CheckRow: an index equal to the row count is allowed, and so is -1, the value
    // AddString passes. With 3 rows, -1 to 3 are accepted and 4 throws.
    if (index < -1 || index > p.GetRowCount(id))
        throw VtnUiError("Row " + std::to_string(index) + " cannot be inserted in control " + std::to_string(id) + " of " + Describe());
    return p.InsertRow(id, index, text);
}

void VtnDialog::DeleteString(int id, int index)
{
    VtnDialogPeer& p = PeerFor(id, {K::ComboBox, K::ListBox});
    CheckRow(*this, p, id, index);
    p.DeleteRow(id, index);
}

int VtnDialog::GetCount(int id) const { return PeerFor(id, {K::ComboBox, K::ListBox, K::Tab}).GetRowCount(id); }

std::string VtnDialog::GetRowText(int id, int index) const
{
    VtnDialogPeer& p = PeerFor(id, {K::ComboBox, K::ListBox, K::Tab});
    CheckRow(*this, p, id, index);
    return p.GetRowText(id, index);
}

void VtnDialog::SetItemData(int id, int index, intptr_t data)
{
    VtnDialogPeer& p = PeerFor(id, {K::ComboBox, K::ListBox});
    CheckRow(*this, p, id, index);
    p.SetRowData(id, index, data);
}

intptr_t VtnDialog::GetItemData(int id, int index) const
{
    VtnDialogPeer& p = PeerFor(id, {K::ComboBox, K::ListBox});
    CheckRow(*this, p, id, index);
    return p.GetRowData(id, index);
}

void VtnDialog::SetCurSel(int id, int index)
{
    VtnDialogPeer& p = PeerFor(id, {K::ComboBox, K::ListBox, K::Tab});
    // -1 names no row, so it goes to the peer without the row check.
    if (index != -1)
        CheckRow(*this, p, id, index);
    p.SetCurSel(id, index);
}

int VtnDialog::GetCurSel(int id) const { return PeerFor(id, {K::ComboBox, K::ListBox, K::Tab}).GetCurSel(id); }

int VtnDialog::FindStringExact(int id, const std::string& text) const
{
    VtnDialogPeer& p = PeerFor(id, {K::ComboBox, K::ListBox});
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string want = lower(text);
    // Whole texts are compared, not prefixes: "ab" does not find a row "abc".
    for (int i = 0, n = p.GetRowCount(id); i < n; ++i)
        if (lower(p.GetRowText(id, i)) == want)
            return i;
    return -1;
}

void VtnDialog::SetSel(int id, int index, bool selected)
{
    VtnDialogPeer& p = PeerFor(id, {K::ListBox});
    CheckRow(*this, p, id, index);
    p.SetRowSelected(id, index, selected);
}

bool VtnDialog::GetSel(int id, int index) const
{
    VtnDialogPeer& p = PeerFor(id, {K::ListBox});
    CheckRow(*this, p, id, index);
    return p.IsRowSelected(id, index);
}

std::vector<int> VtnDialog::GetSelItems(int id) const
{
    VtnDialogPeer& p = PeerFor(id, {K::ListBox});
    std::vector<int> rows;
    for (int i = 0, n = p.GetRowCount(id); i < n; ++i)
        if (p.IsRowSelected(id, i))
            rows.push_back(i);
    return rows;
}

void VtnDialog::SetBitmap(int id, std::shared_ptr<const VtnImage> image) { PeerFor(id, {K::Picture, K::Button}).SetImage(id, std::move(image)); }
VtnTreeCtrl& VtnDialog::TreeCtrl(int id) { return PeerFor(id, {K::TreeView}).Tree(id); }
VtnListCtrl& VtnDialog::ListCtrl(int id) { return PeerFor(id, {K::ListView}).List(id); }

// ---- Handlers ----

namespace {
// Gives a plain handler the bool form that m_handlers stores, with true as its answer. The wrapper
// is non-empty even when h is empty, so binding an empty handler to the OK button suppresses the
// fallback to OnOK in DispatchNow.
std::function<bool()> Always(VtnDialog::Handler h)
{
    return [h = std::move(h)]() {
        if (h)
            h();
        return true;
    };
}
}

// In this group Control(id) is called to throw on an undeclared id, so a mistyped binding fails at
// once instead of never firing. Binding the same event and id again replaces the earlier handler.
void VtnDialog::OnClicked(int id, Handler h) { Control(id); m_handlers[{VtnControlEvent::Clicked, id}] = Always(std::move(h)); }
void VtnDialog::OnDoubleClicked(int id, Handler h) { Control(id); m_handlers[{VtnControlEvent::DoubleClicked, id}] = Always(std::move(h)); }
void VtnDialog::OnChanged(int id, Handler h) { Control(id); m_handlers[{VtnControlEvent::Changed, id}] = Always(std::move(h)); }
void VtnDialog::OnSelChange(int id, Handler h) { Control(id); m_handlers[{VtnControlEvent::SelChange, id}] = Always(std::move(h)); }
void VtnDialog::OnScroll(int id, Handler h) { Control(id); m_handlers[{VtnControlEvent::Scroll, id}] = Always(std::move(h)); }
void VtnDialog::OnScrollEnd(int id, Handler h) { Control(id); m_handlers[{VtnControlEvent::ScrollEnd, id}] = Always(std::move(h)); }
void VtnDialog::OnKillFocus(int id, Handler h) { Control(id); m_handlers[{VtnControlEvent::KillFocus, id}] = Always(std::move(h)); }

void VtnDialog::OnTabChanging(int id, std::function<bool()> allow)
{
    Control(id);
    // Stored without Always, because this answer decides whether the tab may change. An empty
    // function falls through to the final true in DispatchNow and so permits the change.
    m_handlers[{VtnControlEvent::TabChanging, id}] = std::move(allow);
}

void VtnDialog::OnCommand(int id, Handler handler)
{
    // No id check here: command ids need not be controls.
    m_commands[id] = std::move(handler);
}

bool VtnDialog::ExecuteCommand(int id)
{
    auto it = m_commands.find(id);
    // A bound command wins over a control with the same id. Without one, a declared control is
    // treated as clicked; an id that is neither gives false.
    if (it != m_commands.end() && it->second) {
        HandlerRun run(*this);
        it->second();
        return true;
    }
    if (HasControl(id))
        return Dispatch(VtnControlEvent::Clicked, id);
    return false;
}

bool VtnDialog::DispatchTabChanging(int id, int newIndex)
{
    HandlerRun run(*this);
    struct Target {
        int& slot;
        int saved;
        // Puts the previous value back even if the handler throws, so a nested tab change restores
        // the outer target, and the outermost restores -1. Being declared after run, it is
        // destroyed first, while LeaveHandler, which may delete the dialog, has not yet run.
        ~Target() { slot = saved; }
    } target{m_tabChangingTo, m_tabChangingTo};
    m_tabChangingTo = newIndex;
    // Calls DispatchNow rather than Dispatch, since a HandlerRun is already open and a second
    // would count the same event twice.
    return DispatchNow(VtnControlEvent::TabChanging, id);
}

void VtnDialog::OnKeyUp(std::function<void(int code)> handler)
{
    m_onKeyUp = std::move(handler);
}

bool VtnDialog::DispatchKeyUp(int code)
{
    if (!m_onKeyUp || !IsWindow())
        return false;
    const int focus = GetFocusId();
    // HasControl guards Control, which throws on an unknown id. These tests come before
    // HandlerRun, so ignored keys cause no EnterHandler or LeaveHandler call.
    if (focus != 0 && HasControl(focus) && Control(focus).kind == VtnControlKind::Edit)
        return false;
    HandlerRun run(*this);
    m_onKeyUp(code);
    return true;
}

bool VtnDialog::Dispatch(VtnControlEvent event, int id)
{
    HandlerRun run(*this);
    return DispatchNow(event, id);
}

// The caller must already hold a HandlerRun. Only a bound handler can answer false; the fallbacks
// below always end in true.
bool VtnDialog::DispatchNow(VtnControlEvent event, int id)
{
    auto it = m_handlers.find({event, id});
    if (it != m_handlers.end() && it->second)
        return it->second();
    // The OK and Cancel buttons (and the close box, which is no control) end
    // the dialog through OnOK and OnCancel unless a handler is bound.
    const bool button = !HasControl(id) || Control(id).kind == VtnControlKind::Button;
    // An undeclared id counts as a button, which lets the close box reach OnCancel and a click on
    // a command id run its command. A declared check box whose id is IDOK does not end the dialog.
    if (event == VtnControlEvent::Clicked && button) {
        if (id == IDOK)
            OnOK();
        else if (id == IDCANCEL)
            OnCancel();
        else if (!HasControl(id) && m_commands.count(id))
            m_commands[id]();
    }
    return true;
}

void VtnDialog::DragAcceptFiles(std::function<void(const std::vector<std::string>&)> onDrop)
{
    m_onDrop = std::move(onDrop);
}

void VtnDialog::DropFiles(const std::vector<std::string>& paths)
{
    if (!m_onDrop)
        return;
    HandlerRun run(*this);
    m_onDrop(paths);
}

void VtnDialog::KeepPendingException(std::exception_ptr e)
{
    // The first exception is kept and later ones in the same run are dropped.
    if (!m_pending)
        m_pending = e;
}

void VtnDialog::SetTimer(int timerId, int milliseconds)
{
    // A timer needs a window because ReleaseWindow clears them all when the window goes.
    RequirePeer();
    auto& t = m_timers[timerId];
    // An id already in use keeps its VtnTimer and is only started again with the new interval. The
    // callback captures this, so timers must not outlive the dialog; the destructor clears them.
    if (!t)
        t = std::make_unique<VtnTimer>([this, timerId]() {
            HandlerRun run(*this);
            OnTimer(timerId);
        });
    t->Start(milliseconds);
}

void VtnDialog::KillTimer(int timerId)
{
    auto it = m_timers.find(timerId);
    // An unknown id is ignored, so a timer may be killed twice.
    if (it != m_timers.end())
        m_timers.erase(it);
}

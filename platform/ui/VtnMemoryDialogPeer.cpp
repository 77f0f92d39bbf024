#include "platform/ui/VtnMemoryDialogPeer.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnListCtrlMemory.h"
#include "platform/ui/VtnTreeCtrlMemory.h"
#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnUiMemoryBackend.h"

using K = VtnControlKind;

VtnMemoryDialogPeer::VtnMemoryDialogPeer(VtnDialog& dialog, VtnUiMemoryBackend& backend, bool modal)
    : m_dialog(dialog), m_backend(backend), m_modal(modal), m_caption(dialog.Caption())
{
    for (const VtnControlDesc& c : dialog.Controls()) {
        State& s = m_states[c.id];
        s.text = (c.kind == K::Edit || c.kind == K::ComboBox) ? std::string() : c.text;
        s.enabled = !(c.style & VtnStyleDisabled);
        s.visible = !(c.style & VtnStyleHidden);
        if (c.kind == K::TreeView)
            s.tree = std::make_unique<VtnTreeCtrlMemory>();
        if (c.kind == K::ListView)
            s.list = std::make_unique<VtnListCtrlMemory>();
    }
}

VtnMemoryDialogPeer::VtnMemoryDialogPeer(VtnDialog& page, VtnUiMemoryBackend& backend, VtnMemoryDialogPeer& host,
                                         int tabId, int)
    : VtnMemoryDialogPeer(page, backend, false)
{
    m_host = &host;
    m_tabId = tabId;
    m_shown = true;
}

VtnMemoryDialogPeer::~VtnMemoryDialogPeer()
{
    if (m_host)
        m_host->DetachPage(this);
    for (auto& [id, s] : m_states)
        for (VtnMemoryDialogPeer* p : s.pages)
            p->m_host = nullptr;
}

void VtnMemoryDialogPeer::AttachPage(int tabId, VtnMemoryDialogPeer* page, const std::string& text)
{
    State& s = S(tabId);
    s.pages.push_back(page);
    s.rows.push_back({text, 0, false});
    if (s.cursel < 0)
        s.cursel = 0;
}

void VtnMemoryDialogPeer::DetachPage(VtnMemoryDialogPeer* page)
{
    for (auto& [id, s] : m_states) {
        auto it = std::find(s.pages.begin(), s.pages.end(), page);
        if (it == s.pages.end())
            continue;
        const int index = int(it - s.pages.begin());
        s.pages.erase(it);
        s.rows.erase(s.rows.begin() + index);
        if (s.cursel >= int(s.rows.size()))
            s.cursel = int(s.rows.size()) - 1;
    }
}

VtnMemoryDialogPeer::State& VtnMemoryDialogPeer::S(int id)
{
    return m_states.at(id);
}

const VtnMemoryDialogPeer::State& VtnMemoryDialogPeer::S(int id) const
{
    return m_states.at(id);
}

int VtnMemoryDialogPeer::RunModal()
{
    m_shown = true;
    VtnUiScript::Session session = m_backend.Script().TakeSession(m_dialog);
    VtnDialogDriver driver(m_dialog);
    session(driver);
    if (!m_ended)
        m_backend.Script().Fail("Modal " + m_dialog.Describe() + " is still open after its scripted session");
    return m_result;
}

void VtnMemoryDialogPeer::EndModal(int result)
{
    m_ended = true;
    m_result = result;
    m_shown = false;
}

void VtnMemoryDialogPeer::Show(bool show) { m_shown = show; }

bool VtnMemoryDialogPeer::IsShown() const
{
    if (!m_host)
        return m_shown;
    // A page shows while its tab is the selected one of a shown host.
    const State& s = m_host->S(m_tabId);
    auto it = std::find(s.pages.begin(), s.pages.end(), this);
    return m_shown && m_host->IsShown() && it != s.pages.end() && int(it - s.pages.begin()) == s.cursel;
}

void VtnMemoryDialogPeer::SetCaption(const std::string& caption) { m_caption = caption; }
std::string VtnMemoryDialogPeer::GetCaption() const { return m_caption; }
void VtnMemoryDialogPeer::EnableWindow(bool enable) { m_enabled = enable; }
bool VtnMemoryDialogPeer::IsWindowEnabled() const { return m_enabled && (!m_host || m_host->IsWindowEnabled()); }

void VtnMemoryDialogPeer::GetWindowRect(int& left, int& top, int& right, int& bottom) const
{
    left = m_rect[0];
    top = m_rect[1];
    right = m_rect[2];
    bottom = m_rect[3];
}

void VtnMemoryDialogPeer::MoveWindow(int left, int top)
{
    SetWindowRect(left, top, m_rect[2] - m_rect[0], m_rect[3] - m_rect[1]);
}

void VtnMemoryDialogPeer::SetWindowRect(int left, int top, int width, int height)
{
    const bool moved = left != m_rect[0] || top != m_rect[1];
    const bool sized = width != m_rect[2] - m_rect[0] || height != m_rect[3] - m_rect[1];
    m_rect[0] = left;
    m_rect[1] = top;
    m_rect[2] = left + width;
    m_rect[3] = top + height;
    // As a window system tells a window of each change of its place.
    if (m_host)
        return;
    if (moved)
        m_dialog.DispatchMove(left, top);
    if (sized)
        m_dialog.DispatchSize(width, height);
}

void VtnMemoryDialogPeer::SetDockedFrame(bool docked)
{
    m_docked = docked;
}

bool VtnMemoryDialogPeer::IsDockedFrame() const
{
    return m_docked;
}

void VtnMemoryDialogPeer::SetText(int id, const std::string& text)
{
    State& s = S(id);
    s.text = text;
    const K kind = m_dialog.Control(id).kind;
    if (kind == K::Edit || (kind == K::ComboBox && !(m_dialog.Control(id).style & VtnStyleDropDownList)))
        m_dialog.Dispatch(VtnControlEvent::Changed, id); // setting an edit's text notifies, as typing does
}

std::string VtnMemoryDialogPeer::GetText(int id) const
{
    const State& s = S(id);
    const VtnControlDesc& c = m_dialog.Control(id);
    if (c.kind == K::ComboBox && (c.style & VtnStyleDropDownList))
        return s.cursel >= 0 ? s.rows[s.cursel].text : std::string();
    if (c.kind == K::ListBox)
        return s.cursel >= 0 ? s.rows[s.cursel].text : std::string();
    return s.text;
}

void VtnMemoryDialogPeer::Enable(int id, bool enable) { S(id).enabled = enable; }
bool VtnMemoryDialogPeer::IsEnabled(int id) const { return S(id).enabled; }
void VtnMemoryDialogPeer::ShowControl(int id, bool show) { S(id).visible = show; }
bool VtnMemoryDialogPeer::IsVisible(int id) const { return S(id).visible; }
void VtnMemoryDialogPeer::SetFocus(int id) { m_focus = id; }
int VtnMemoryDialogPeer::GetFocus() const { return m_focus; }
void VtnMemoryDialogPeer::SetTextColour(int id, uint32_t rgb) { S(id).colour = rgb; }
uint32_t VtnMemoryDialogPeer::TextColour(int id) const { return S(id).colour; }
void VtnMemoryDialogPeer::SetBold(int id, bool bold) { S(id).bold = bold; }
bool VtnMemoryDialogPeer::Bold(int id) const { return S(id).bold; }
void VtnMemoryDialogPeer::SetFaceColour(int id, uint32_t rgb) { S(id).face = rgb; }
uint32_t VtnMemoryDialogPeer::FaceColour(int id) const { return S(id).face; }
void VtnMemoryDialogPeer::SetToolTip(int id, const std::string& text) { S(id).toolTip = text; }
std::string VtnMemoryDialogPeer::GetToolTip(int id) const { return S(id).toolTip; }

void VtnMemoryDialogPeer::SetTabColours(int tabId, int index, uint32_t text, uint32_t hover)
{
    State& s = S(tabId);
    if (index < 0 || size_t(index) >= s.rows.size())
        return;
    s.rows[size_t(index)].colour = text;
    s.rows[size_t(index)].hoverColour = hover;
}

void VtnMemoryDialogPeer::SetTabImage(int tabId, int index, std::shared_ptr<const VtnImage> image, uint32_t mask)
{
    State& s = S(tabId);
    if (index < 0 || size_t(index) >= s.rows.size())
        return;
    s.rows[size_t(index)].image = std::move(image);
    s.rows[size_t(index)].mask = mask;
}

std::shared_ptr<const VtnImage> VtnMemoryDialogPeer::TabImage(int tabId, int index, uint32_t* mask) const
{
    const State& s = S(tabId);
    if (index < 0 || size_t(index) >= s.rows.size())
        return nullptr;
    if (mask)
        *mask = s.rows[size_t(index)].mask;
    return s.rows[size_t(index)].image;
}

std::pair<uint32_t, uint32_t> VtnMemoryDialogPeer::TabColours(int tabId, int index) const
{
    const State& s = S(tabId);
    if (index < 0 || size_t(index) >= s.rows.size())
        return {0xFF000000u, 0xFF000000u};
    return {s.rows[size_t(index)].colour, s.rows[size_t(index)].hoverColour};
}

void VtnMemoryDialogPeer::SetCheck(int id, int state)
{
    if (m_dialog.Control(id).kind == K::RadioButton && state)
        for (int other : m_dialog.RadioGroup(id))
            S(other).check = 0;
    S(id).check = state;
}

int VtnMemoryDialogPeer::GetCheck(int id) const { return S(id).check; }

void VtnMemoryDialogPeer::SetRange(int id, int min, int max)
{
    State& s = S(id);
    s.min = std::min(min, max);
    s.max = std::max(min, max);
    s.pos = std::clamp(s.pos, s.min, s.max);
}

void VtnMemoryDialogPeer::GetRange(int id, int& min, int& max) const
{
    min = S(id).min;
    max = S(id).max;
}

void VtnMemoryDialogPeer::SetPos(int id, int pos)
{
    State& s = S(id);
    s.pos = std::clamp(pos, s.min, s.max);
}

int VtnMemoryDialogPeer::GetPos(int id) const { return S(id).pos; }

void VtnMemoryDialogPeer::ResetContent(int id)
{
    State& s = S(id);
    s.rows.clear();
    s.cursel = -1;
}

int VtnMemoryDialogPeer::SortedIndex(const State& s, const std::string& text) const
{
    auto lower = [](const std::string& t) {
        std::string l = t;
        for (char& c : l)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return l;
    };
    const std::string key = lower(text);
    int i = 0;
    while (i < int(s.rows.size()) && lower(s.rows[i].text) <= key)
        ++i;
    return i;
}

int VtnMemoryDialogPeer::InsertRow(int id, int index, const std::string& text)
{
    State& s = S(id);
    if (index < 0)
        index = (m_dialog.Control(id).style & VtnStyleSorted) ? SortedIndex(s, text) : int(s.rows.size());
    s.rows.insert(s.rows.begin() + index, Row{text, 0, false});
    if (s.cursel >= index)
        ++s.cursel;
    return index;
}

void VtnMemoryDialogPeer::DeleteRow(int id, int index)
{
    State& s = S(id);
    s.rows.erase(s.rows.begin() + index);
    if (s.cursel == index)
        s.cursel = -1;
    else if (s.cursel > index)
        --s.cursel;
}

int VtnMemoryDialogPeer::GetRowCount(int id) const { return int(S(id).rows.size()); }
std::string VtnMemoryDialogPeer::GetRowText(int id, int index) const { return S(id).rows.at(index).text; }
void VtnMemoryDialogPeer::SetRowData(int id, int index, intptr_t data) { S(id).rows.at(index).data = data; }
intptr_t VtnMemoryDialogPeer::GetRowData(int id, int index) const { return S(id).rows.at(index).data; }

void VtnMemoryDialogPeer::SetCurSel(int id, int index)
{
    State& s = S(id);
    s.cursel = index;
    const VtnControlDesc& c = m_dialog.Control(id);
    if (c.kind == K::ComboBox)
        s.text = index >= 0 ? s.rows[index].text : std::string();
    if (c.kind == K::ListBox)
        for (int i = 0; i < int(s.rows.size()); ++i)
            s.rows[i].selected = i == index;
}

int VtnMemoryDialogPeer::GetCurSel(int id) const { return S(id).cursel; }
void VtnMemoryDialogPeer::SetRowSelected(int id, int index, bool selected) { S(id).rows.at(index).selected = selected; }
bool VtnMemoryDialogPeer::IsRowSelected(int id, int index) const { return S(id).rows.at(index).selected; }
void VtnMemoryDialogPeer::SetImage(int id, std::shared_ptr<const VtnImage> image) { S(id).image = std::move(image); }
std::shared_ptr<const VtnImage> VtnMemoryDialogPeer::Image(int id) const { return S(id).image; }
VtnTreeCtrl& VtnMemoryDialogPeer::Tree(int id) { return *S(id).tree; }
VtnListCtrl& VtnMemoryDialogPeer::List(int id) { return *S(id).list; }

void VtnMemoryDialogPeer::UserSetText(int id, const std::string& text)
{
    m_focus = id;
    SetText(id, text);
}

void VtnMemoryDialogPeer::UserClick(int id)
{
    State& s = S(id);
    const VtnControlDesc& c = m_dialog.Control(id);
    if (c.kind == K::CheckBox)
        s.check = (c.style & VtnStyleThreeState) ? (s.check + 1) % 3 : (s.check ? 0 : 1);
    else if (c.kind == K::RadioButton)
        SetCheck(id, 1);
    m_focus = id;
    m_dialog.Dispatch(VtnControlEvent::Clicked, id);
}

void VtnMemoryDialogPeer::UserSelectRow(int id, int index)
{
    SetCurSel(id, index);
    m_focus = id;
    m_dialog.Dispatch(VtnControlEvent::SelChange, id);
}

void VtnMemoryDialogPeer::UserSetPos(int id, int pos)
{
    SetPos(id, pos);
    m_focus = id;
    m_dialog.Dispatch(VtnControlEvent::Scroll, id);
}

void VtnMemoryDialogPeer::UserReleaseThumb(int id)
{
    m_focus = id;
    m_dialog.Dispatch(VtnControlEvent::ScrollEnd, id);
}

void VtnMemoryDialogPeer::UserKeyUp(int code)
{
    m_dialog.DispatchKeyUp(code);
}

void VtnMemoryDialogPeer::UserLeave(int id)
{
    if (m_focus == id)
        m_focus = 0;
    m_dialog.Dispatch(VtnControlEvent::KillFocus, id);
}

void VtnMemoryDialogPeer::UserSelectTab(int id, int index)
{
    if (S(id).cursel == index)
        return;
    if (!m_dialog.DispatchTabChanging(id, index))
        return;
    S(id).cursel = index;
    m_dialog.Dispatch(VtnControlEvent::SelChange, id);
}

void VtnMemoryDialogPeer::UserClose()
{
    m_dialog.Dispatch(VtnControlEvent::Clicked, IDCANCEL);
}

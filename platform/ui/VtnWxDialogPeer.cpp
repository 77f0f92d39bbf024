/*
 * Gives a dialog or tab page its wx windows, built from control descriptions and laid out with
 * sizers. Events run from the handlers set in BindEvents through the Deliver methods, which catch
 * what the dialog's handlers throw and keep it with the dialog as a pending exception. m_controls
 * finds windows by the dialog's own ids, and m_alive tells handlers and queued calls that the peer
 * is gone. Changes of label, font, picture or visibility end in GrowToFit, so the window keeps
 * room for its contents. The User methods imitate a person: they change a control and raise its
 * event.
 */
#include "platform/ui/VtnWxDialogPeer.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/aui/auibook.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/treectrl.h>
#include <wx/wx.h>

#include "platform/ui/VtnControlDesc.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnListCtrlGrid.h"
#include "platform/ui/VtnListCtrlWx.h"
#include "platform/ui/VtnListEditHooks.h"
#include "platform/ui/VtnTreeCtrlWx.h"
#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiTrace.h"
#include "platform/ui/VtnWxTabArt.h"
#include "platform/ui/VtnWxText.h"

using K = VtnControlKind;

namespace {
// Kinds that share a row's spare width; others keep their own width unless their description has
// VtnStyleGrow.
bool Grows(K kind)
{
    return kind == K::Edit || kind == K::ComboBox || kind == K::ListBox || kind == K::Slider || kind == K::Progress ||
           kind == K::TreeView || kind == K::ListView || kind == K::Tab;
}

// Kinds whose row takes spare height. Build decides this from the control that starts the row, so
// a tall control that joins an existing row does not change the row's stretch.
bool Tall(K kind)
{
    return kind == K::ListBox || kind == K::TreeView || kind == K::ListView || kind == K::Tab;
}

// Controls that show their own text, which must never be cut by a size hint.
bool ShowsOwnText(K kind)
{
    return kind == K::Label || kind == K::Button || kind == K::CheckBox || kind == K::RadioButton;
}

// Texts that wrap onto further lines when they are wider than the dialog
// can be, as a fixed control rectangle of a dialog template wraps them.
bool Wraps(K kind)
{
    return kind == K::Label || kind == K::CheckBox || kind == K::RadioButton;
}

// The text broken at spaces into lines no wider than width (a single word
// wider than that keeps a line of its own); its own line breaks are kept.
wxString WrapToWidth(wxWindow* w, const wxString& text, int width)
{
    wxString out;
    // The zero escape character turns off wxSplit's default treatment of backslashes, so a
    // backslash in the text is kept as it is.
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p)
            out += '\n';
        wxString line;
        for (const wxString& word : wxSplit(paragraphs[p], ' ', '\0')) {
            const wxString longer = line.empty() ? word : line + ' ' + word;
            // Mnemonic ampersands are not drawn, so they are left out of the measurement. With
            // room for ten equally wide characters, "one two three" gives "one two" (7 fit) and
            // then "three", because the whole would need 13. The test for an empty line lets a
            // single long word through instead of breaking before it.
            if (!line.empty() && w->GetTextExtent(wxControl::RemoveMnemonics(longer)).GetWidth() > width) {
                out += line + '\n';
                line = word;
            } else {
                line = longer;
            }
        }
        out += line;
    }
    return out;
}

// The width a group box needs to show its whole caption: the frame draws
// the caption inset from its left edge and leaves a gap on its right.
int CaptionWidth(wxWindow* box)
{
    const wxString caption = wxControl::RemoveMnemonics(box->GetLabel());
    // Three character widths allow for the inset and the gap; an empty caption asks for no width
    // at all.
    return caption.empty() ? 0 : box->GetTextExtent(caption).GetWidth() + 3 * box->GetCharWidth();
}

// The wx id of a control: its own, unless wx cannot take it (wx ids run
// from 0 to 32766, and -1 asks for any); the dialog still knows the control
// by its own id.
int WxId(int id)
{
    return id >= 0 && id < 32767 ? id : wxID_ANY;
}

// Files dropped on a dialog that takes them, while its window lives.
class FileDrop : public wxFileDropTarget {
public:
    // The drop target belongs to the wx window, which may still exist for a while after the peer
    // has asked for its destruction. The shared flag can be read even then, whereas the dialog may
    // be used only while the flag is true.
    FileDrop(VtnDialog& dialog, std::shared_ptr<bool> alive) : m_dialog(dialog), m_alive(std::move(alive)) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        if (!*m_alive)
            return false;
        std::vector<std::string> paths;
        for (const wxString& name : names)
            paths.push_back(VtnWxText::FromWx(name));
        // An exception must not travel into the toolkit code that called this. It ends here with a
        // trace line, is not kept as pending, and the drop still counts as accepted.
        try {
            m_dialog.DropFiles(paths);
        } catch (...) {
            VtnUiTrace::Line("An exception escaped the drop handler of " + m_dialog.Describe());
        }
        return true;
    }

private:
    VtnDialog& m_dialog;
    std::shared_ptr<bool> m_alive;
};
}

namespace {

// A window that grew past the screen's edge moves back inside it: a dialog
// that lengthens once shown would otherwise hide its buttons below the
// screen's bottom.
void KeepOnScreen(wxWindow* top)
{
    if (!top->IsShown())
        return;
    const int index = wxDisplay::GetFromWindow(top);
    // A window that lies on no display is measured against the first one.
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
    wxRect r = top->GetRect();
    const wxPoint was = r.GetPosition();
    // GetRight is the last pixel inside a rectangle, hence the 1: with a screen ending at 1919 and
    // a width of 400, x becomes 1520 and the window ends at 1919. The max favours the top left
    // corner when the window is larger than the screen.
    if (r.GetRight() > area.GetRight())
        r.x = std::max(area.x, area.GetRight() - r.width + 1);
    if (r.GetBottom() > area.GetBottom())
        r.y = std::max(area.y, area.GetBottom() - r.height + 1);
    if (r.GetPosition() != was)
        top->Move(r.GetPosition());
}

} // namespace

VtnWxDialogPeer::VtnWxDialogPeer(VtnDialog& dialog, wxWindow* parent, bool modal, VtnUiScript* script)
    : m_owner(dialog), m_script(script), m_modal(modal), m_alive(std::make_shared<bool>(true))
{
    m_dialog = new wxDialog(parent, wxID_ANY, VtnWxText::ToWx(dialog.Caption()), wxDefaultPosition, wxDefaultSize,
                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    m_window = m_dialog;
    m_dialog->SetEscapeId(IDCANCEL);
    m_dialog->SetAffirmativeId(IDOK);
    // The template's extent, in dialog units of the dialog's own font.
    if (dialog.TemplateWidth() > 0 || dialog.TemplateHeight() > 0)
        m_templateClient = m_dialog->ConvertDialogToPixels(wxSize(dialog.TemplateWidth(), dialog.TemplateHeight()));
    // Build fills m_controls, which BindEvents then walks, so the order matters. Both read the
    // dialog's control descriptions, which must be complete by now.
    Build(m_dialog);
    BindEvents();
    // The event is not skipped, so wx does not close the window by itself. The dialog sees a click
    // on IDCANCEL and decides what closing means. The handler holds its own copy of the alive flag
    // and touches the peer only while it is true.
    m_dialog->Bind(wxEVT_CLOSE_WINDOW, [this, alive = m_alive](wxCloseEvent&) {
        if (*alive)
            Deliver(int(VtnControlEvent::Clicked), IDCANCEL);
    });
    if (dialog.AcceptsFiles())
        m_dialog->SetDropTarget(new FileDrop(dialog, m_alive));
    GrowToFit(true);
    m_dialog->Centre();
    // Remembered so that FitToContents can tell whether the dialog has been moved since.
    m_centredAt = m_dialog->GetPosition();
    // A window manager frames the window once it shows, and that frame may
    // take its room from the client area: the controls must fit again then.
    m_dialog->Bind(wxEVT_SHOW, [this, alive = m_alive](wxShowEvent& e) {
        e.Skip();
        // The fitting is queued rather than done here, so that it runs after the show event has
        // been handled.
        if (*alive && e.IsShown())
            m_dialog->CallAfter([this, alive] {
                if (!*alive)
                    return;
                GrowToFit(false);
                KeepOnScreen(m_dialog);
            });
    });
    // Moves and sizes reach the dialog once the window is made: the outer
    // rectangle, as GetWindowRect gives it.
    m_dialog->Bind(wxEVT_MOVE, [this, alive = m_alive](wxMoveEvent& e) {
        e.Skip();
        if (*alive)
            DeliverPlace(false);
    });
    m_dialog->Bind(wxEVT_SIZE, [this, alive = m_alive](wxSizeEvent& e) {
        e.Skip();
        if (!*alive)
            return;
        // A window manager that frames a window the first time it shows may
        // keep its outer size and take the frame from the client area: the
        // controls get their room back (a few times, in case it insists).
        const wxSize client = m_dialog->GetClientSize();
        // A need of 400 by 300 against a client area of 400 by 272 queues a GrowToFit. After three
        // rounds the size is accepted, or a window manager that keeps shrinking the window could
        // cause an endless exchange.
        if ((client.x < m_need.x || client.y < m_need.y) && m_regrowths < 3) {
            ++m_regrowths;
            m_dialog->CallAfter([this, alive] {
                if (*alive)
                    GrowToFit(false);
            });
        }
        DeliverPlace(true);
    });
}

// Makes a page as a panel inside the host's tab control. This constructor sets m_window but not
// m_dialog, and other methods test m_dialog to tell a page from a dialog of its own.
VtnWxDialogPeer::VtnWxDialogPeer(VtnDialog& page, VtnWxDialogPeer& host, int tabId, const std::string& text)
    : m_owner(page), m_alive(std::make_shared<bool>(true))
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(host.Control(tabId));
    if (!book)
        throw VtnUiError("Control " + std::to_string(tabId) + " cannot hold pages");
    auto* panel = new wxPanel(book, wxID_ANY);
    m_window = panel;
    // Must be set before Build: wrapping a text there asks TextWidthLimit, which reads the
    // template's size.
    m_templateClient = host.m_templateClient;
    Build(panel);
    BindEvents();
    // Adding a page can make the notebook select it and send page events. While the counter is
    // above zero the host's tab handlers ignore them, so the dialog does not take them for a
    // person's choice.
    ++host.m_quietTabs;
    book->AddPage(panel, VtnWxText::ToWx(text), false);
    --host.m_quietTabs;
    // This reaches the host's top-level window, which grows if the new page needs more room than
    // it has.
    GrowToFit(false);
}

// The flag is cleared first, which silences handlers and queued calls: a dialog's Destroy may be
// carried out later, with events still arriving in between. The tree and list wrappers go before
// the window that holds their controls. Nothing more is done if the window is already gone.
VtnWxDialogPeer::~VtnWxDialogPeer()
{
    *m_alive = false;
    m_trees.clear();
    m_lists.clear();
    if (!m_window)
        return;
    if (m_dialog) {
        // A running modal loop has to end before its window is destroyed.
        if (m_dialog->IsModal())
            m_dialog->EndModal(IDCANCEL);
        m_dialog->Destroy();
        return;
    }
    // A page: take it out of its notebook.
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(m_window->GetParent())) {
        const int index = book->FindPage(m_window);
        if (index != wxNOT_FOUND) {
            // DeletePage destroys the panel too, hence the return. Only a panel found in no
            // notebook reaches the Destroy below.
            book->DeletePage(size_t(index));
            return;
        }
    }
    m_window->Destroy();
}

wxWindow* VtnWxDialogPeer::Window() const
{
    return m_window;
}

// Throws for an unknown id and so never returns null for one; callers use the result without a
// test.
wxWindow* VtnWxDialogPeer::Control(int id) const
{
    auto it = m_controls.find(id);
    if (it == m_controls.end())
        throw VtnUiError("Control " + std::to_string(id) + " does not exist in " + m_owner.Describe());
    return it->second;
}

// Walks the descriptions in order and stacks horizontal rows in a vertical container, which is
// either the dialog's own sizer or that of a group box. For each container, lastRow is the open
// row of controls and boxRow the open row of group boxes. A group box must be described before the
// controls that name it, since groups.at throws for one not yet made.
void VtnWxDialogPeer::Build(wxWindow* parent)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    std::map<int, wxStaticBoxSizer*> groups;
    std::map<wxSizer*, wxBoxSizer*> lastRow;
    std::map<wxSizer*, wxBoxSizer*> boxRow;
    for (const VtnControlDesc& c : m_owner.Controls()) {
        wxSizer* container = top;
        wxWindow* owner = parent;
        if (c.groupBox) {
            container = groups.at(c.groupBox);
            // Controls of a group are children of its static box, so hiding or disabling the box
            // takes them along.
            owner = groups.at(c.groupBox)->GetStaticBox();
        }
        if (c.kind == K::GroupBox) {
            auto* box = new wxStaticBoxSizer(wxVERTICAL, owner, VtnWxText::ToWx(c.text));
            box->GetStaticBox()->SetId(WxId(c.id));
            box->SetMinSize(wxSize(CaptionWidth(box->GetStaticBox()), -1));
            groups[c.id] = box;
            m_controls[c.id] = box->GetStaticBox();
            // A box marked same-row stands beside the box before it.
            wxBoxSizer*& boxes = boxRow[container];
            if (!boxes || !(c.style & VtnStyleSameRow)) {
                boxes = new wxBoxSizer(wxHORIZONTAL);
                container->Add(boxes, 0, wxEXPAND);
            }
            boxes->Add(box, 1, wxEXPAND | wxALL, 4);
            // Closes the row of controls, so the next control starts a new row below the box even
            // if it is marked same-row. Line by line the reverse holds for boxes after a control.
            lastRow[container] = nullptr;
            if (c.style & VtnStyleHidden)
                box->GetStaticBox()->Hide();
            continue;
        }
        boxRow[container] = nullptr;
        wxBoxSizer*& row = lastRow[container];
        // A label followed by an edit marked same-row shares one row with it; a further edit
        // without the mark opens the next row.
        if (!row || !(c.style & VtnStyleSameRow)) {
            row = new wxBoxSizer(wxHORIZONTAL);
            container->Add(row, Tall(c.kind) ? 1 : 0, wxEXPAND);
        }
        wxWindow* w = MakeControl(owner, c);
        m_controls[c.id] = w;
        // The control was made with its raw text. Now that it is in m_controls and has a font to
        // measure with, ShowText can replace that text by a wrapped one.
        if (Wraps(c.kind))
            ShowText(c.id, VtnWxText::ToWx(c.text));
        ApplyMinSize(c.id);
        const bool grow = Grows(c.kind) || (c.style & VtnStyleGrow);
        // Tall controls fill the height of their row; the others are centred in it, so that a
        // label lines up with the field beside it.
        row->Add(w, grow ? 1 : 0, (Tall(c.kind) ? int(wxEXPAND) : int(wxALIGN_CENTER_VERTICAL)) | wxALL, 4);
        if (c.style & VtnStyleDisabled)
            w->Disable();
        if (c.style & VtnStyleHidden)
            w->Hide();
    }
    parent->SetSizer(top);
}

int VtnWxDialogPeer::TextWidthLimit() const
{
    // The template's width less the margins, else as wide as dialogs are
    // made: 300 dialog units.
    const int margins = 6 * 4;
    // A template 400 pixels wide wraps texts at 376. A template no wider than the margins, or none
    // at all, leads to the limit in dialog units.
    if (m_templateClient.x > margins)
        return m_templateClient.x - margins;
    return m_window->ConvertDialogToPixels(wxSize(300, 0)).GetWidth();
}

// Shows a text, with line breaks added if it is wider than the limit. m_controls must already hold
// the control, and its present font is used for measuring.
void VtnWxDialogPeer::ShowText(int id, const wxString& text)
{
    wxWindow* w = m_controls.at(id);
    const int limit = TextWidthLimit();
    wxString shown = text;
    if (w->GetTextExtent(wxControl::RemoveMnemonics(text)).GetWidth() > limit)
        shown = WrapToWidth(w, text, limit);
    // The original is kept only while the label differs from it, so GetText and SetText can work
    // with the unwrapped text. Without an entry in m_texts the label itself is the full text.
    if (shown != text)
        m_texts[id] = text;
    else
        m_texts.erase(id);
    if (w->GetLabel() != shown)
        w->SetLabel(shown);
}

// Sets the smallest size from the description's hints. Where a direction has both a pixel hint and
// one in dialog units, the larger wins: 80 pixels and units that come to 120 pixels give 120. A
// direction without a hint stays at -1, which leaves it to the control's natural size.
void VtnWxDialogPeer::ApplyMinSize(int id)
{
    const VtnControlDesc& c = m_owner.Control(id);
    wxWindow* w = m_controls.at(id);
    if (c.kind == K::GroupBox) {
        if (auto* box = dynamic_cast<wxStaticBoxSizer*>(w->GetContainingSizer()))
            box->SetMinSize(wxSize(CaptionWidth(w), -1));
        return;
    }
    wxSize min(c.width > 0 ? c.width : -1, c.height > 0 ? c.height : -1);
    if (c.dluWidth > 0 || c.dluHeight > 0) {
        const wxSize units = w->ConvertDialogToPixels(wxSize(std::max(c.dluWidth, 0), std::max(c.dluHeight, 0)));
        if (c.dluWidth > 0)
            min.x = std::max(min.x, units.x);
        if (c.dluHeight > 0)
            min.y = std::max(min.y, units.y);
    }
    // Without a hint the sizer takes the control's natural size; a made
    // control may also carry the size it was created with, kept then.
    if (min == wxDefaultSize)
        return;
    // A hint smaller than the text is raised to the size the text needs. wx caches the best size,
    // so the cached one is dropped before asking.
    if (ShowsOwnText(c.kind)) {
        w->InvalidateBestSize();
        const wxSize best = w->GetBestSize();
        if (min.x > 0)
            min.x = std::max(min.x, best.x);
        if (min.y > 0)
            min.y = std::max(min.y, best.y);
    }
    w->SetMinSize(min);
}

// Works out what the whole top-level window needs, also when called for a page, and makes that its
// smallest client size. With shrink the client area becomes exactly the need; without it each
// direction can only grow. For a client area of 500 by 300 and a need of 450 by 350, shrink gives
// 450 by 350 and growing gives 500 by 350.
void VtnWxDialogPeer::GrowToFit(bool shrink)
{
    wxWindow* top = m_window ? wxGetTopLevelParent(m_window) : nullptr;
    if (!top || !top->GetSizer())
        return;
    // Best sizes are kept by each window: a page's notebook must ask its
    // pages again.
    for (wxWindow* w = m_window; w && w != top; w = w->GetParent())
        w->InvalidateBestSize();
    top->InvalidateBestSize();
    wxSize need = top->GetSizer()->GetMinSize();
    // The template's size is a lower bound, so a sparse dialog keeps the extent it was designed
    // with.
    need.IncTo(m_templateClient);
    m_need = need;
    top->SetMinClientSize(need);
    wxSize client = top->GetClientSize();
    if (shrink)
        client = need;
    else
        client.IncTo(need);
    if (client != top->GetClientSize()) {
        top->SetClientSize(client);
        KeepOnScreen(top);
    }
    // Needed even when the size stayed the same, because then no size event places the controls
    // anew after a change of text or visibility.
    top->Layout();
}

void VtnWxDialogPeer::FitToContents()
{
    if (!m_window)
        return;
    // A window shown, or sized by its dialog, only grows. Growing for its
    // pages or texts is this layer's fitting, not the dialog's sizing: such
    // a window is centred again on its final size below, or it would show
    // partly below the screen until moved back.
    if (!m_dialog || m_dialog->IsShown() || m_sizedByDialog) {
        // Pages come this way too, since they have no m_dialog.
        GrowToFit(false);
        return;
    }
    GrowToFit(true);
    // Still where the window was first centred: centred again on its new
    // size (a dialog that placed itself keeps its place).
    if (m_dialog->GetPosition() == m_centredAt) {
        m_dialog->Centre();
        m_centredAt = m_dialog->GetPosition();
    }
}

// Makes the window for one description as a child of parent, which owns it. The wx id may be
// wxID_ANY, so the wrappers and tab colours are stored under the dialog's own id. Edits and combo
// boxes start empty here, whatever text the description has.
wxWindow* VtnWxDialogPeer::MakeControl(wxWindow* parent, const VtnControlDesc& c)
{
    const wxString text = VtnWxText::ToWx(c.text);
    const int id = WxId(c.id);
    switch (c.kind) {
    case K::Label:
        return new wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize,
                                (c.style & VtnStyleRightAlign) ? wxALIGN_RIGHT : 0);
    case K::Edit: {
        long style = 0;
        if (c.style & VtnStyleMultiLine)
            style |= wxTE_MULTILINE;
        if (c.style & VtnStyleReadOnly)
            style |= wxTE_READONLY;
        if (c.style & VtnStyleRightAlign)
            style |= wxTE_RIGHT;
        return new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, style);
    }
    case K::Button: {
        auto* b = new wxButton(parent, id, text);
        if (c.style & VtnStyleDefault)
            b->SetDefault();
        return b;
    }
    case K::CheckBox:
        return new wxCheckBox(parent, id, text, wxDefaultPosition, wxDefaultSize,
                              (c.style & VtnStyleThreeState) ? wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER : wxCHK_2STATE);
    case K::RadioButton: {
        // wx groups radio buttons by sibling order; the group style starts one.
        const std::vector<int> group = m_owner.RadioGroup(c.id);
        // The group must contain at least the button itself, or front would read an empty vector.
        // In a group of 10, 11 and 12 only 10 gets the group style.
        return new wxRadioButton(parent, id, text, wxDefaultPosition, wxDefaultSize, group.front() == c.id ? wxRB_GROUP : 0);
    }
    case K::Slider:
        return new wxSlider(parent, id, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                            (c.style & VtnStyleVertical) ? wxSL_VERTICAL : wxSL_HORIZONTAL);
    case K::Spin:
        return new wxSpinButton(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    case K::ComboBox: {
        long style = (c.style & VtnStyleDropDownList) ? wxCB_READONLY : wxCB_DROPDOWN;
        if (c.style & VtnStyleSorted)
            style |= wxCB_SORT;
        return new wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, style);
    }
    case K::ListBox: {
        long style = (c.style & VtnStyleMultiSelect) ? wxLB_EXTENDED : wxLB_SINGLE;
        if (c.style & VtnStyleSorted)
            style |= wxLB_SORT;
        return new wxListBox(parent, id, wxDefaultPosition, wxSize(-1, 100), 0, nullptr, style | wxLB_HSCROLL);
    }
    case K::Progress:
        return new wxGauge(parent, id, 100);
    case K::Picture:
        // A single-pixel bitmap holds the place until SetImage supplies a picture.
        return new wxStaticBitmap(parent, id, wxBitmap(1, 1));
    case K::TreeView: {
        auto* t = new wxTreeCtrl(parent, id, wxDefaultPosition, wxSize(200, 200),
                                 wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_EDIT_LABELS);
        m_trees[c.id] = std::make_unique<VtnTreeCtrlWx>(t);
        return t;
    }
    case K::ListView: {
        if (c.style & VtnStyleColumnDrag) {
            // GTK's list control cannot move its columns; the grid can.
            auto* g = new wxGrid(parent, id, wxDefaultPosition, wxSize(300, 150));
            m_lists[c.id] = std::make_unique<VtnListCtrlGrid>(g);
            return g;
        }
        auto* l = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(300, 150), wxLC_REPORT);
        m_lists[c.id] = std::make_unique<VtnListCtrlWx>(l);
        return l;
    }
    case K::Tab: {
        // Tabs drawn here, in the colours the tab control gives each one;
        // tabs wider than the dialog stay reachable through the scroll
        // buttons and the list of pages.
        auto* book = new wxAuiNotebook(parent, id, wxDefaultPosition, wxDefaultSize,
                                       wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_WINDOWLIST_BUTTON);
        // The art provider and m_tabColours share this list, so SetTabColours only has to change
        // an entry and repaint. The notebook takes ownership of the art provider itself.
        auto colours = std::make_shared<VtnWxTabArt::Colours>();
        m_tabColours[c.id] = colours;
        book->SetArtProvider(new VtnWxTabArt(colours));
        return book;
    }
    // Build makes group boxes itself, because each needs a sizer around its window; one that came
    // here would end in the exception.
    case K::GroupBox:
        break;
    }
    throw VtnUiError("Control kind cannot be made");
}

// Passes a control's event to the dialog. An exception must not unwind through the wx event loop,
// so it is kept with the dialog. A running modal loop is then ended with IDCANCEL to give control
// back to the code that opened the dialog; otherwise a trace line is written.
void VtnWxDialogPeer::Deliver(int event, int id)
{
    try {
        m_owner.Dispatch(VtnControlEvent(event), id);
    } catch (...) {
        m_owner.KeepPendingException(std::current_exception());
        if (m_dialog && m_dialog->IsModal())
            m_dialog->EndModal(IDCANCEL);
        else
            VtnUiTrace::Line("An exception escaped a handler of " + m_owner.Describe());
    }
}

// Reports the outer size or the screen position of the dialog's window. Its handlers are bound
// only in the constructor for dialogs, so m_dialog is used without a test.
void VtnWxDialogPeer::DeliverPlace(bool size)
{
    try {
        const wxRect r = m_dialog->GetScreenRect();
        if (size)
            m_owner.DispatchSize(r.GetWidth(), r.GetHeight());
        else
            m_owner.DispatchMove(r.GetLeft(), r.GetTop());
    } catch (...) {
        m_owner.KeepPendingException(std::current_exception());
        if (m_dialog->IsModal())
            m_dialog->EndModal(IDCANCEL);
        else
            VtnUiTrace::Line("An exception escaped the move or size handler of " + m_owner.Describe());
    }
}

// Returning false makes the tab handler veto the switch. A handler that throws counts as a
// refusal, so the old page stays in front.
bool VtnWxDialogPeer::DeliverTabChanging(int id, int newIndex)
{
    try {
        return m_owner.DispatchTabChanging(id, newIndex);
    } catch (...) {
        m_owner.KeepPendingException(std::current_exception());
        return false;
    }
}

void VtnWxDialogPeer::BindEvents()
{
    std::shared_ptr<bool> alive = m_alive;
    for (auto& [id, w] : m_controls) {
        const int cid = id;
        const K kind = m_owner.Control(cid).kind;
        // Builds a handler for one event of one control. Taking a plain wxEvent lets it serve the
        // different event classes. The event is not skipped, so a button's click stops here and
        // wx's own treatment of OK and Cancel does not close the dialog behind its back.
        auto deliver = [this, alive, cid](VtnControlEvent ev) {
            return [this, alive, cid, ev](wxEvent&) {
                if (*alive)
                    Deliver(int(ev), cid);
            };
        };
        switch (kind) {
        case K::Button:
            w->Bind(wxEVT_BUTTON, deliver(VtnControlEvent::Clicked));
            break;
        case K::CheckBox:
            w->Bind(wxEVT_CHECKBOX, deliver(VtnControlEvent::Clicked));
            break;
        case K::RadioButton:
            w->Bind(wxEVT_RADIOBUTTON, deliver(VtnControlEvent::Clicked));
            break;
        case K::Edit:
            w->Bind(wxEVT_TEXT, deliver(VtnControlEvent::Changed));
            break;
        case K::ComboBox:
            w->Bind(wxEVT_COMBOBOX, deliver(VtnControlEvent::SelChange));
            w->Bind(wxEVT_TEXT, deliver(VtnControlEvent::Changed));
            break;
        case K::ListBox:
            w->Bind(wxEVT_LISTBOX, deliver(VtnControlEvent::SelChange));
            w->Bind(wxEVT_LISTBOX_DCLICK, deliver(VtnControlEvent::DoubleClicked));
            break;
        case K::Slider:
            w->Bind(wxEVT_SLIDER, deliver(VtnControlEvent::Scroll));
            w->Bind(wxEVT_SCROLL_THUMBRELEASE, deliver(VtnControlEvent::ScrollEnd));
            break;
        case K::Spin:
            w->Bind(wxEVT_SPIN, deliver(VtnControlEvent::Scroll));
            break;
        case K::Tab:
            // A refused change is vetoed before the notebook switches. Changes made while
            // m_quietTabs is above zero pass without asking the dialog.
            w->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGING, [this, alive, cid](wxAuiNotebookEvent& e) {
                if (*alive && !m_quietTabs && !DeliverTabChanging(cid, e.GetSelection()))
                    e.Veto();
            });
            w->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [this, alive, cid](wxAuiNotebookEvent&) {
                if (*alive && !m_quietTabs)
                    Deliver(int(VtnControlEvent::SelChange), cid);
            });
            break;
        default:
            break;
        }
        if (kind != K::Label && kind != K::GroupBox && kind != K::Picture)
            w->Bind(wxEVT_KILL_FOCUS, [this, alive, cid](wxFocusEvent& e) {
                // Focus events must be skipped, or the control would miss its own handling of
                // losing the focus.
                e.Skip();
                if (*alive)
                    Deliver(int(VtnControlEvent::KillFocus), cid);
            });
        // Key events do not travel up to the dialog: each control hands its
        // key-up on.
        if (kind != K::Edit)
            w->Bind(wxEVT_KEY_UP, [this, alive](wxKeyEvent& e) {
                e.Skip();
                if (*alive)
                    DeliverKeyUp(e.GetKeyCode());
            });
    }
    if (m_window)
        m_window->Bind(wxEVT_KEY_UP, [this, alive](wxKeyEvent& e) {
            e.Skip();
            if (*alive)
                DeliverKeyUp(e.GetKeyCode());
        });
}

// Receives key-ups from the window and from the controls other than edits, so typing in an edit
// does not reach the dialog's key handler. An exception is kept and traced, but unlike in Deliver
// a modal dialog stays open.
void VtnWxDialogPeer::DeliverKeyUp(int code)
{
    try {
        m_owner.DispatchKeyUp(code);
    } catch (...) {
        m_owner.KeepPendingException(std::current_exception());
        VtnUiTrace::Line("An exception escaped the key handler of " + m_owner.Describe());
    }
}

void VtnWxDialogPeer::UserKeyUp(int code)
{
    // The key goes to the focused control if it lies in the same top-level window, else to the
    // peer's own window. It passes through the same bindings as a real key.
    wxWindow* target = wxWindow::FindFocus();
    if (!target || wxGetTopLevelParent(target) != wxGetTopLevelParent(m_window.get()))
        target = m_window.get();
    if (!target)
        return;
    wxKeyEvent e(wxEVT_KEY_UP);
    e.m_keyCode = code;
    e.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(e);
}

// Runs the modal loop and returns the dialog's result. When the script holds a session, that
// session is queued first, because ShowModal does not return until the dialog ends; the queued
// call then runs inside the loop and works the controls.
int VtnWxDialogPeer::RunModal()
{
    if (!m_dialog)
        throw VtnUiError("A page cannot run modal");
    if (m_script && m_script->HasSession()) {
        VtnUiScript::Session session = m_script->TakeSession(m_owner);
        std::shared_ptr<bool> alive = m_alive;
        m_dialog->CallAfter([this, alive, session]() {
            if (!*alive)
                return;
            try {
                VtnDialogDriver driver(m_owner);
                session(driver);
                // A session is expected to end its dialog. If the peer still lives and EndModal
                // was not called, the script is told, as the loop would otherwise go on waiting
                // for a person.
                if (*alive && !m_ended)
                    m_script->Fail("Modal " + m_owner.Describe() + " is still open after its scripted session");
            } catch (...) {
                // The session's exception is kept with the dialog and the loop is ended, so that
                // RunModal can return.
                m_owner.KeepPendingException(std::current_exception());
                if (*alive && m_dialog->IsModal())
                    m_dialog->EndModal(IDCANCEL);
            }
        });
    }
    // Cleared before the loop starts, so a result left from an earlier run is not returned for
    // this one. The queued session cannot have set it yet, since it waits for the event loop.
    m_ended = false;
    const int result = m_dialog->ShowModal();
    // A result given to EndModal wins. If the loop was ended in another way, as Deliver does after
    // an exception, the code from wx is returned.
    return m_ended ? m_result : result;
}

// Records the result for RunModal and ends the loop. Without a running loop, as for a modeless
// dialog or a page, the window is hidden instead.
void VtnWxDialogPeer::EndModal(int result)
{
    m_ended = true;
    m_result = result;
    if (m_dialog && m_dialog->IsModal())
        m_dialog->EndModal(result);
    else if (m_window)
        m_window->Hide();
}

void VtnWxDialogPeer::Show(bool show) { m_window->Show(show); }
// IsShownOnScreen asks the parents as well: a page behind another tab, or in a hidden dialog,
// counts as not shown.
bool VtnWxDialogPeer::IsShown() const { return m_window && m_window->IsShownOnScreen(); }

void VtnWxDialogPeer::SetCaption(const std::string& caption)
{
    if (m_dialog)
        m_dialog->SetTitle(VtnWxText::ToWx(caption));
}

std::string VtnWxDialogPeer::GetCaption() const
{
    return m_dialog ? VtnWxText::FromWx(m_dialog->GetTitle()) : std::string();
}

void VtnWxDialogPeer::EnableWindow(bool enable) { m_window->Enable(enable); }
bool VtnWxDialogPeer::IsWindowEnabled() const { return m_window->IsEnabled(); }

// Right and bottom lie just outside the window: a left of 100 and a width of 50 give a right of
// 150, where wxRect::GetRight would say 149.
void VtnWxDialogPeer::GetWindowRect(int& left, int& top, int& right, int& bottom) const
{
    const wxRect r = m_window->GetScreenRect();
    left = r.GetLeft();
    top = r.GetTop();
    right = r.GetLeft() + r.GetWidth();
    bottom = r.GetTop() + r.GetHeight();
}

void VtnWxDialogPeer::MoveWindow(int left, int top)
{
    // A page moves with its dialog; only a top-level window moves alone.
    if (m_dialog)
        m_dialog->Move(left, top);
}

// Besides sizing the window this sets m_sizedByDialog, after which FitToContents no longer shrinks
// or centres it. For a page the call does nothing.
void VtnWxDialogPeer::SetWindowRect(int left, int top, int width, int height)
{
    if (m_dialog) {
        m_dialog->SetSize(left, top, width, height);
        m_sizedByDialog = true;
    }
}

void VtnWxDialogPeer::SetDockedFrame(bool docked)
{
    if (!m_dialog)
        return;
    // Docking removes these three styles together and undocking restores them; the resize border
    // is set in both cases.
    const long frame = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    long style = m_dialog->GetWindowStyleFlag() | wxRESIZE_BORDER;
    style = docked ? style & ~frame : style | frame;
    m_dialog->SetWindowStyleFlag(style);
    m_dialog->Refresh();
}

// The state is read from the caption style and not stored separately, so it follows what
// SetDockedFrame last set. A page is never docked.
bool VtnWxDialogPeer::IsDockedFrame() const
{
    return m_dialog && !(m_dialog->GetWindowStyleFlag() & wxCAPTION);
}

// Connects a list box and its editor to the caller's hooks. Each handler keeps its own copy of the
// hooks and tests the one it needs, so any of them may be left empty. Both ids must exist; if the
// first is not a list box, nothing is bound.
void VtnWxDialogPeer::HookListEditing(int listId, int editorId, const VtnListEditHooks& hooks)
{
    auto* list = dynamic_cast<wxListBox*>(Control(listId));
    wxWindow* editor = Control(editorId);
    if (!list)
        return;
    std::shared_ptr<bool> alive = m_alive;
    // Each handler lets the control do its own work too (Skip), except the
    // editor's Enter and Escape: the dialog must not take them for its
    // default button or for Cancel.
    list->Bind(wxEVT_LEFT_DOWN, [alive, hooks](wxMouseEvent& e) {
        e.Skip();
        if (*alive && hooks.buttonDown)
            hooks.buttonDown(); // before the press moves the selection
    });
    list->Bind(wxEVT_LEFT_UP, [alive, hooks, list](wxMouseEvent& e) {
        e.Skip();
        // HitTest gives the row under the mouse, or wxNOT_FOUND where there is none, and the hook
        // receives that value too.
        if (*alive && hooks.buttonUp)
            hooks.buttonUp(list->HitTest(e.GetPosition()));
    });
    list->Bind(wxEVT_KEY_UP, [alive, hooks](wxKeyEvent& e) {
        e.Skip();
        if (*alive && e.GetKeyCode() == WXK_INSERT && hooks.insertKeyUp)
            hooks.insertKeyUp();
    });
    auto scrolled = [alive, hooks](wxEvent& e) {
        e.Skip();
        if (*alive && hooks.scrolled)
            hooks.scrolled();
    };
    list->Bind(wxEVT_MOUSEWHEEL, scrolled);
    list->Bind(wxEVT_SCROLLWIN_LINEUP, scrolled);
    list->Bind(wxEVT_SCROLLWIN_LINEDOWN, scrolled);
    list->Bind(wxEVT_SCROLLWIN_PAGEUP, scrolled);
    list->Bind(wxEVT_SCROLLWIN_PAGEDOWN, scrolled);
    list->Bind(wxEVT_SCROLLWIN_THUMBTRACK, scrolled);
    // wxEVT_CHAR_HOOK arrives before the dialog's own treatment of Enter and Escape, which is why
    // the keys can be held back here. The hook is given true for Enter and false for Escape.
    editor->Bind(wxEVT_CHAR_HOOK, [alive, hooks](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
        if (!*alive || !hooks.editorKey || (!enter && key != WXK_ESCAPE)) {
            e.Skip();
            return;
        }
        hooks.editorKey(enter);
    });
}

// Sets the text of an edit or combo box, or the label of another control. Labels are compared
// first, so setting an unchanged one causes no new layout.
void VtnWxDialogPeer::SetText(int id, const std::string& text)
{
    wxWindow* w = Control(id);
    const wxString t = VtnWxText::ToWx(text);
    if (auto* e = dynamic_cast<wxTextCtrl*>(w))
        e->SetValue(t); // raises the change event, as setting an edit's text does
    else if (auto* cb = dynamic_cast<wxComboBox*>(w))
        cb->SetValue(t);
    else {
        auto full = m_texts.find(id);
        // The comparison uses the full text where one is stored, since the label then holds added
        // line breaks and would never match.
        if ((full != m_texts.end() ? full->second : w->GetLabel()) == t)
            return;
        const K kind = m_owner.Control(id).kind;
        if (Wraps(kind))
            ShowText(id, t);
        else
            w->SetLabel(t);
        // A longer text needs more room: the control, then the window grow.
        if (ShowsOwnText(kind) || kind == K::GroupBox) {
            w->InvalidateBestSize();
            ApplyMinSize(id);
            GrowToFit(false);
        }
    }
}

// For a list box this is the text of the selected row, empty without a selection. For a wrapped
// label it is the text as it was set, without the added line breaks.
std::string VtnWxDialogPeer::GetText(int id) const
{
    wxWindow* w = Control(id);
    if (auto* e = dynamic_cast<wxTextCtrl*>(w))
        return VtnWxText::FromWx(e->GetValue());
    if (auto* cb = dynamic_cast<wxComboBox*>(w))
        return VtnWxText::FromWx(cb->GetValue());
    if (auto* lb = dynamic_cast<wxListBox*>(w))
        return lb->GetSelection() == wxNOT_FOUND ? std::string() : VtnWxText::FromWx(lb->GetStringSelection());
    auto full = m_texts.find(id);
    return VtnWxText::FromWx(full != m_texts.end() ? full->second : w->GetLabel());
}

void VtnWxDialogPeer::Enable(int id, bool enable) { Control(id)->Enable(enable); }
// IsThisEnabled leaves the parents out: a control in a disabled dialog still reports its own
// state.
bool VtnWxDialogPeer::IsEnabled(int id) const { return Control(id)->IsThisEnabled(); }

void VtnWxDialogPeer::ShowControl(int id, bool show)
{
    wxWindow* w = Control(id);
    if (w->IsShown() == show)
        return;
    // Hidden controls take no room in a sizer, so the others must be placed anew. GrowToFit does
    // that, and widens the window for a control that appears; hiding one does not make the window
    // smaller.
    w->Show(show);
    GrowToFit(false);
}

// Looks at the control's own flag, so it can be true while the dialog is not on the screen, unlike
// IsShown.
bool VtnWxDialogPeer::IsVisible(int id) const { return Control(id)->IsShown(); }
void VtnWxDialogPeer::SetFocus(int id) { Control(id)->SetFocus(); }

// Gives the dialog's own id of the focused control, or 0 when the focus is on none of them.
int VtnWxDialogPeer::GetFocus() const
{
    wxWindow* f = wxWindow::FindFocus();
    for (const auto& [id, w] : m_controls)
        if (w == f)
            return id;
    return 0;
}

// The colour is packed with red in the lowest byte: 0x000080FF means red 255, green 128 and blue
// 0. Any bit set in the top byte asks for the default colour instead.
void VtnWxDialogPeer::SetTextColour(int id, uint32_t rgb)
{
    wxWindow* w = Control(id);
    if (rgb & 0xFF000000u)
        w->SetForegroundColour(wxNullColour);
    else
        w->SetForegroundColour(wxColour(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    w->Refresh();
}

// The steps build on each other: the new font changes where the text wraps, the wrapped text
// changes the smallest size, and that changes what the window needs.
void VtnWxDialogPeer::SetBold(int id, bool bold)
{
    wxWindow* w = Control(id);
    wxFont font = w->GetFont();
    font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    w->SetFont(font);
    // A wrapped text is wrapped again in the new font, whose lines are wider.
    if (Wraps(m_owner.Control(id).kind)) {
        const auto original = m_texts.find(id);
        // A copy is passed because ShowText may overwrite or erase the very entry of m_texts that
        // the text comes from.
        ShowText(id, original != m_texts.end() ? wxString(original->second) : w->GetLabel());
    }
    // A label keeps the size of its first text: a bold one needs more room.
    w->InvalidateBestSize();
    ApplyMinSize(id);
    GrowToFit(false);
    w->Refresh();
}

// Takes the same packing as SetTextColour, with a set top byte restoring the default background.
void VtnWxDialogPeer::SetFaceColour(int id, uint32_t rgb)
{
    wxWindow* w = Control(id);
    if (rgb & 0xFF000000u)
        w->SetBackgroundColour(wxNullColour);
    else
        w->SetBackgroundColour(wxColour(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    w->Refresh();
}

void VtnWxDialogPeer::SetToolTip(int id, const std::string& text)
{
    wxWindow* w = Control(id);
    if (text.empty())
        w->UnsetToolTip();
    else
        w->SetToolTip(VtnWxText::ToWx(text));
}

std::string VtnWxDialogPeer::GetToolTip(int id) const
{
    const wxWindow* w = Control(id);
    return VtnWxText::FromWx(w->GetToolTipText());
}

// Colours may be set before the page exists, since the list grows as needed. With one entry and an
// index of 3 it is resized to 4, and entries 1 and 2 get the fill value, whose top byte is set.
// Negative indexes and ids without tab colours are ignored.
void VtnWxDialogPeer::SetTabColours(int tabId, int index, uint32_t text, uint32_t hover)
{
    auto it = m_tabColours.find(tabId);
    if (it == m_tabColours.end() || index < 0)
        return;
    auto& colours = *it->second;
    if (colours.size() <= size_t(index))
        colours.resize(size_t(index) + 1, {0xFF000000u, 0xFF000000u});
    colours[size_t(index)] = {text, hover};
    Control(tabId)->Refresh();
}

// Unlike the colours, a picture needs its page to exist already. A missing or unusable image
// clears the tab's picture.
void VtnWxDialogPeer::SetTabImage(int tabId, int index, std::shared_ptr<const VtnImage> image, uint32_t mask)
{
    auto* book = dynamic_cast<wxAuiNotebook*>(Control(tabId));
    if (!book || index < 0 || size_t(index) >= book->GetPageCount())
        return;
    wxImage img = image ? VtnWxText::ToWxImage(*image) : wxImage();
    if (!img.IsOk()) {
        book->SetPageBitmap(size_t(index), wxNullBitmap);
        return;
    }
    // The mask colour becomes transparent, so it has to be set on the image before the bitmap is
    // made from it.
    img.SetMaskColour(mask & 0xFF, (mask >> 8) & 0xFF, (mask >> 16) & 0xFF);
    book->SetPageBitmap(size_t(index), wxBitmap(img));
}

// State 0 is clear, 1 checked and 2 undetermined; a two-state box or a radio button takes any
// value but 0 as checked. wx sends no event for these calls, so UserClick raises its own.
void VtnWxDialogPeer::SetCheck(int id, int state)
{
    wxWindow* w = Control(id);
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) {
        if (c->Is3State())
            c->Set3StateValue(state == 2 ? wxCHK_UNDETERMINED : state ? wxCHK_CHECKED : wxCHK_UNCHECKED);
        else
            c->SetValue(state != 0);
    } else if (auto* r = dynamic_cast<wxRadioButton*>(w)) {
        r->SetValue(state != 0);
    }
}

int VtnWxDialogPeer::GetCheck(int id) const
{
    wxWindow* w = Control(id);
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) {
        if (c->Is3State())
            return c->Get3StateValue() == wxCHK_UNDETERMINED ? 2 : c->Get3StateValue() == wxCHK_CHECKED ? 1 : 0;
        return c->GetValue() ? 1 : 0;
    }
    if (auto* r = dynamic_cast<wxRadioButton*>(w))
        return r->GetValue() ? 1 : 0;
    return 0;
}

// Swapped limits are put in order. A gauge stores its minimum as client data, which GetRange reads
// back and SetPos and GetPos use as an offset. A range of 50 to 200 makes a gauge of 0 to 150,
// where position 80 is held as 30.
void VtnWxDialogPeer::SetRange(int id, int min, int max)
{
    if (min > max)
        std::swap(min, max);
    wxWindow* w = Control(id);
    if (auto* s = dynamic_cast<wxSlider*>(w))
        s->SetRange(min, max);
    else if (auto* sp = dynamic_cast<wxSpinButton*>(w))
        sp->SetRange(min, max);
    else if (auto* g = dynamic_cast<wxGauge*>(w)) {
        // A gauge always starts at 0: a range that does not is shifted.
        w->SetClientObject(new wxStringClientData(wxString::Format("%d", min)));
        g->SetRange(max - min);
    }
}

void VtnWxDialogPeer::GetRange(int id, int& min, int& max) const
{
    wxWindow* w = Control(id);
    // A control without a range reports 0 for both limits.
    min = max = 0;
    if (auto* s = dynamic_cast<wxSlider*>(w)) {
        min = s->GetMin();
        max = s->GetMax();
    } else if (auto* sp = dynamic_cast<wxSpinButton*>(w)) {
        min = sp->GetMin();
        max = sp->GetMax();
    } else if (auto* g = dynamic_cast<wxGauge*>(w)) {
        auto* base = static_cast<wxStringClientData*>(w->GetClientObject());
        // A gauge whose range was never set through SetRange has no stored minimum and starts at
        // 0.
        min = base ? wxAtoi(base->GetData()) : 0;
        max = min + g->GetRange();
    }
}

// The position is clamped to the range in force, so the range must be set first: with 0 to 100, a
// position of 150 becomes 100 and does not rise when the range is widened later.
void VtnWxDialogPeer::SetPos(int id, int pos)
{
    int min, max;
    GetRange(id, min, max);
    pos = std::clamp(pos, min, max);
    wxWindow* w = Control(id);
    if (auto* s = dynamic_cast<wxSlider*>(w))
        s->SetValue(pos);
    else if (auto* sp = dynamic_cast<wxSpinButton*>(w))
        sp->SetValue(pos);
    else if (auto* g = dynamic_cast<wxGauge*>(w))
        g->SetValue(pos - min);
}

int VtnWxDialogPeer::GetPos(int id) const
{
    wxWindow* w = Control(id);
    if (auto* s = dynamic_cast<wxSlider*>(w))
        return s->GetValue();
    if (auto* sp = dynamic_cast<wxSpinButton*>(w))
        return sp->GetValue();
    if (auto* g = dynamic_cast<wxGauge*>(w)) {
        int min, max;
        GetRange(id, min, max);
        return g->GetValue() + min;
    }
    return 0;
}

namespace {
// The rows of a list box or combo box, or null for a control without rows. Callers that use the
// result untested, such as DeleteRow and GetRowText, must be given a control that has them.
wxItemContainer* Rows(wxWindow* w)
{
    return dynamic_cast<wxItemContainer*>(w);
}
}

void VtnWxDialogPeer::ResetContent(int id)
{
    if (auto* r = Rows(Control(id)))
        r->Clear();
}

int VtnWxDialogPeer::InsertRow(int id, int index, const std::string& text)
{
    auto* r = Rows(Control(id));
    if (!r)
        return -1;
    // A sorted control chooses the place itself, so the index is ignored and the returned one
    // tells where the row went. The null client data makes GetRowData give 0 until SetRowData is
    // called.
    if (index < 0 || r->IsSorted())
        return r->Append(VtnWxText::ToWx(text), static_cast<void*>(nullptr));
    return r->Insert(VtnWxText::ToWx(text), unsigned(index), static_cast<void*>(nullptr));
}

void VtnWxDialogPeer::DeleteRow(int id, int index) { Rows(Control(id))->Delete(unsigned(index)); }

int VtnWxDialogPeer::GetRowCount(int id) const
{
    wxWindow* w = Control(id);
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(w))
        return int(book->GetPageCount());
    auto* r = Rows(w);
    return r ? int(r->GetCount()) : 0;
}

std::string VtnWxDialogPeer::GetRowText(int id, int index) const
{
    wxWindow* w = Control(id);
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(w))
        return VtnWxText::FromWx(book->GetPageText(size_t(index)));
    return VtnWxText::FromWx(Rows(w)->GetString(unsigned(index)));
}

void VtnWxDialogPeer::SetRowData(int id, int index, intptr_t data)
{
    // The number is stored in the row's pointer slot and is never followed as a pointer.
    Rows(Control(id))->SetClientData(unsigned(index), reinterpret_cast<void*>(data));
}

intptr_t VtnWxDialogPeer::GetRowData(int id, int index) const
{
    return reinterpret_cast<intptr_t>(Rows(Control(id))->GetClientData(unsigned(index)));
}

// Selects a row or page from code. A tab control ignores a negative index, while the row controls
// clear their selection for it.
void VtnWxDialogPeer::SetCurSel(int id, int index)
{
    wxWindow* w = Control(id);
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(w)) {
        if (index >= 0)
            book->ChangeSelection(size_t(index));
        return;
    }
    if (auto* lb = dynamic_cast<wxListBox*>(w)) {
        // In a list with multiple selection, choosing a row only adds it, so the others are
        // cleared first to leave one.
        if (lb->HasMultipleSelection())
            lb->DeselectAll();
        if (index >= 0)
            lb->SetSelection(index);
        else
            lb->SetSelection(wxNOT_FOUND);
        return;
    }
    if (auto* c = dynamic_cast<wxItemContainerImmutable*>(w))
        c->SetSelection(index >= 0 ? index : wxNOT_FOUND);
    // Clearing the selection may leave the text in the field, so it is emptied too. ChangeValue
    // does this without a change event.
    if (auto* cb = dynamic_cast<wxComboBox*>(w); cb && index < 0)
        cb->ChangeValue(wxString());
}

int VtnWxDialogPeer::GetCurSel(int id) const
{
    wxWindow* w = Control(id);
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(w))
        return book->GetSelection();
    if (auto* c = dynamic_cast<wxItemContainerImmutable*>(w)) {
        const int s = c->GetSelection();
        return s == wxNOT_FOUND ? -1 : s;
    }
    return -1;
}

// In a list with multiple selection the other rows keep their state, unlike with SetCurSel.
void VtnWxDialogPeer::SetRowSelected(int id, int index, bool selected)
{
    if (auto* lb = dynamic_cast<wxListBox*>(Control(id))) {
        if (selected)
            lb->SetSelection(index);
        else
            lb->Deselect(index);
    }
}

bool VtnWxDialogPeer::IsRowSelected(int id, int index) const
{
    auto* lb = dynamic_cast<wxListBox*>(Control(id));
    return lb && lb->IsSelected(index);
}

void VtnWxDialogPeer::SetImage(int id, std::shared_ptr<const VtnImage> image)
{
    wxWindow* w = Control(id);
    wxImage img = image ? VtnWxText::ToWxImage(*image) : wxImage();
    // A missing or unusable image is replaced by a single pixel, which empties the picture while
    // keeping a valid bitmap.
    const wxBitmap bmp = img.IsOk() ? wxBitmap(img) : wxBitmap(1, 1);
    if (auto* sb = dynamic_cast<wxStaticBitmap*>(w))
        sb->SetBitmap(bmp);
    else if (auto* b = dynamic_cast<wxButton*>(w))
        b->SetBitmap(bmp);
    w->InvalidateBestSize();
    GrowToFit(false);
}

// Throws std::out_of_range when the id is not that of a tree; List does the same for lists.
VtnTreeCtrl& VtnWxDialogPeer::Tree(int id) { return *m_trees.at(id); }
VtnListCtrl& VtnWxDialogPeer::List(int id) { return *m_lists.at(id); }

// ---- The user's actions: change the control, then send the event it sends ----

void VtnWxDialogPeer::UserSetText(int id, const std::string& text)
{
    wxWindow* w = Control(id);
    // The focus comes first, as it does when a person types. No event is raised here, since
    // SetText on an edit already causes its change event.
    w->SetFocus();
    SetText(id, text);
}

// The new state is set before the event goes out, because handlers read it from the control.
// Anything that is neither a check box nor a radio button gets a button event.
void VtnWxDialogPeer::UserClick(int id)
{
    wxWindow* w = Control(id);
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) {
        // A three-state box steps through 0, 1, 2 and back to 0; a two-state box flips between 0
        // and 1.
        const int next = c->Is3State() ? (GetCheck(id) + 1) % 3 : (GetCheck(id) ? 0 : 1);
        SetCheck(id, next);
        // The event carries the dialog's id even if wx gave the window another. BindEvents binds
        // on the window without naming an id, so the handler is reached either way.
        wxCommandEvent e(wxEVT_CHECKBOX, id);
        e.SetEventObject(c);
        e.SetInt(next);
        c->GetEventHandler()->ProcessEvent(e);
    } else if (auto* r = dynamic_cast<wxRadioButton*>(w)) {
        r->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, id);
        e.SetEventObject(r);
        e.SetInt(1);
        r->GetEventHandler()->ProcessEvent(e);
    } else {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
}

void VtnWxDialogPeer::UserSelectRow(int id, int index)
{
    wxWindow* w = Control(id);
    SetCurSel(id, index);
    // SetCurSel is silent, so the selection event is raised here, in the form the control's kind
    // is bound to.
    wxCommandEvent e(dynamic_cast<wxComboBox*>(w) ? wxEVT_COMBOBOX : wxEVT_LISTBOX, id);
    e.SetEventObject(w);
    e.SetInt(index);
    w->GetEventHandler()->ProcessEvent(e);
}

// The events carry the value read back from the control, so a position outside the range is
// reported as it was clamped.
void VtnWxDialogPeer::UserSetPos(int id, int pos)
{
    wxWindow* w = Control(id);
    SetPos(id, pos);
    if (auto* s = dynamic_cast<wxSlider*>(w)) {
        wxCommandEvent e(wxEVT_SLIDER, id);
        e.SetEventObject(s);
        e.SetInt(s->GetValue());
        s->GetEventHandler()->ProcessEvent(e);
    } else if (auto* sp = dynamic_cast<wxSpinButton*>(w)) {
        wxSpinEvent e(wxEVT_SPIN, id);
        e.SetEventObject(sp);
        e.SetPosition(sp->GetValue());
        sp->GetEventHandler()->ProcessEvent(e);
    }
}

// Completes a drag begun with UserSetPos: this event reaches the dialog as ScrollEnd. Controls
// other than sliders are ignored.
void VtnWxDialogPeer::UserReleaseThumb(int id)
{
    if (auto* s = dynamic_cast<wxSlider*>(Control(id))) {
        wxScrollEvent e(wxEVT_SCROLL_THUMBRELEASE, id, s->GetValue());
        e.SetEventObject(s);
        s->GetEventHandler()->ProcessEvent(e);
    }
}

// Only the event is raised; the real focus stays where it is.
void VtnWxDialogPeer::UserLeave(int id)
{
    wxWindow* w = Control(id);
    wxFocusEvent e(wxEVT_KILL_FOCUS, id);
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}

// Follows the order of a real tab switch: ask, switch, report. The id must be that of a tab
// control, and choosing the page already in front does nothing.
void VtnWxDialogPeer::UserSelectTab(int id, int index)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(Control(id));
    const int old = book->GetSelection();
    if (old == index)
        return;
    wxAuiNotebookEvent changing(wxEVT_AUINOTEBOOK_PAGE_CHANGING, id);
    changing.SetSelection(index);
    changing.SetOldSelection(old);
    changing.SetEventObject(book);
    book->GetEventHandler()->ProcessEvent(changing);
    // A veto from the dialog leaves the old page in front, and no change is reported.
    if (!changing.IsAllowed())
        return;
    // ChangeSelection sends no page events of its own, so the dialog gets each event once, from
    // here.
    book->ChangeSelection(size_t(index));
    wxAuiNotebookEvent changed(wxEVT_AUINOTEBOOK_PAGE_CHANGED, id);
    changed.SetSelection(index);
    changed.SetOldSelection(old);
    changed.SetEventObject(book);
    book->GetEventHandler()->ProcessEvent(changed);
}

// Goes through the close event, so the dialog receives the same IDCANCEL click as from its close
// box. A page has no window of its own to close.
void VtnWxDialogPeer::UserClose()
{
    if (m_dialog)
        m_dialog->Close();
}

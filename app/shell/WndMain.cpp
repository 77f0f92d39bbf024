/*
 * Builds the application's main frame, holds one notebook page per open project and sends commands
 * to whoever handles them. The look chosen at start decides between docked toolbars with a menu
 * bar and a ribbon, so m_Aui or m_Ribbon being set tells the two apart. RouteCommand and
 * UpdateCommand are the two central paths: plug-ins, the frame's own commands, the active project
 * and the application are asked in turn. While a computation reports through the progress pump,
 * other commands are queued, and the idle handler runs them afterwards. That handler also destroys
 * closed pages, which CloseProject only takes out of the notebook.
 */
#include "app/shell/WndMain.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/res/AppResources.h"
#include "app/res/ToolbarLayout.h"
#include "app/shell/AttachedWindows.h"
#include "app/shell/DlgProgression.h"
#include "app/shell/GLSceneView.h"
#include "app/shell/PluginManager.h"
#include "app/shell/ProgressPump.h"
#include "app/shell/RecentFileList.h"
#include "app/shell/ShellState.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/VtnRibbonBar.h"
#include "app/shell/VtnToolbar.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnWxCommandBridge.h"
#include "scene/components/VtnUiRequests.h"
#include "platform/ui/VtnWxText.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"

namespace {

constexpr unsigned long kProfile = 5;  // the main application's registry profile only

// Set by the constructor and cleared by the destructor; the progress host tests it before using
// the frame.
WndMain* s_Main = nullptr;

// What runs, for the status text: the thermometer's title, else the name
// of the command that started it.
std::string& RunningCommandName()
{
    static std::string name;
    return name;
}

// Draws progress as a gauge laid over the second status field. The gauge is a child of the status
// bar, and the frame holds a plain pointer to it.
class GaugeDisplay : public ProgressPump::Display {
public:
    GaugeDisplay(WndMain* frame, const std::string& title, int range) : m_Frame(frame)
    {
        wxStatusBar* bar = frame->GetStatusBar();
        wxRect r;
        bar->GetFieldRect(1, r);
        // A range of zero or less becomes 1, so the gauge has at least one step.
        m_Gauge = new wxGauge(bar, wxID_ANY, std::max(1, range), r.GetPosition(), wxSize(300, r.height));
        frame->m_StatusGauge = m_Gauge;
        const std::string& command = RunningCommandName();
        // The title wins over the command name, and the fixed text is the last resort. A command
        // named Mesh reduction without a title shows "Mesh reduction  (Esc cancels)".
        const std::string text = !title.empty() ? title : !command.empty() ? command : std::string("Working...");
        frame->SetStatusText(VtnWxText::ToWx(text + "  (Esc cancels)"), 0);
    }
    ~GaugeDisplay() override
    {
        // The frame's pointer is cleared only if it still names this gauge, so one set by another
        // display survives.
        if (m_Frame->m_StatusGauge == m_Gauge)
            m_Frame->m_StatusGauge = nullptr;
        m_Gauge->Destroy();
        m_Frame->SetStatusText("Ready", 0);
    }
    // Positions past the end are held at the range: 120 on a range of 100 shows 100.
    void SetPosition(int p) override { m_Gauge->SetValue(std::min(p, m_Gauge->GetRange())); }

private:
    WndMain* m_Frame;
    wxGauge* m_Gauge;
};

// Shows progress in a dialog of its own. The dialog is a member, so the pointer given to the frame
// is good just as long as this display lives, and the destructor takes it back.
class DialogDisplay : public ProgressPump::Display {
public:
    DialogDisplay(WndMain* frame, const std::string& title, int range) : m_Frame(frame)
    {
        m_Dialog.Open(title, range);
        frame->m_ProgressDialog = &m_Dialog;
    }
    ~DialogDisplay() override
    {
        if (m_Frame->m_ProgressDialog == &m_Dialog)
            m_Frame->m_ProgressDialog = nullptr;
        m_Dialog.DestroyWindow();
    }
    void SetPosition(int p) override { m_Dialog.SetPosition(p); }

private:
    WndMain* m_Frame;
    DlgProgression m_Dialog;
};

// During a report, the events waiting are dispatched through a filter that
// drops stray left clicks and turns Escape into the cancel request.
class PumpFilter : public wxEventFilter {
public:
    explicit PumpFilter(ProgressPump& pump) : m_Pump(pump) {}
    int FilterEvent(wxEvent& e) override
    {
        // Sorts the toolkit's events into the few kinds the pump knows and leaves the decision to
        // the pump. Events of other kinds go through untouched, so painting and timers keep
        // working.
        const wxEventType t = e.GetEventType();
        ProgressPump::Event kind = ProgressPump::OtherEvent;
        if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK)
            kind = ProgressPump::LeftDown;
        else if (t == wxEVT_LEFT_UP)
            kind = ProgressPump::LeftUp;
        else if (t == wxEVT_RIGHT_DOWN)
            kind = ProgressPump::RightDown;
        else if (t == wxEVT_RIGHT_UP)
            kind = ProgressPump::RightUp;
        else if ((t == wxEVT_KEY_DOWN || t == wxEVT_CHAR_HOOK) &&
                 static_cast<wxKeyEvent&>(e).GetKeyCode() == WXK_ESCAPE)
            kind = ProgressPump::EscapeKey;  // the frame's key hook sees it first
        if (kind == ProgressPump::OtherEvent)
            return Event_Skip;
        // Event_Ignore ends the processing of the event, while Event_Skip lets it travel on as
        // usual.
        return m_Pump.Filter(kind) ? Event_Ignore : Event_Skip;
    }

private:
    ProgressPump& m_Pump;
};

bool ModalWindowShown()
{
    // Both tests are needed: a dialog that is already hidden but whose modal run has not returned
    // must not count, as DispatchPending relies on this to enable the frame again.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal() && dialog->IsShown())
            return true;
    return false;
}

class WxProgressHost : public ProgressPump::Host {
public:
    bool EscapeHeld() override
    {
        // Only while the program is the one the user works in.
        return wxTheApp && wxTheApp->IsActive() && wxGetKeyState(WXK_ESCAPE);
    }
    bool HasMainWindow() override { return s_Main != nullptr; }
    bool MainWindowVisible() override { return s_Main && s_Main->IsShown(); }
    bool HasStatusBar() override { return s_Main && s_Main->GetStatusBar(); }
    ProgressPump::Display* MakeStatusDisplay(const std::string& title, int range) override
    {
        // The frame is used without a test, so HasStatusBar must have answered true before.
        return new GaugeDisplay(s_Main, title, range);
    }
    ProgressPump::Display* MakeDialogDisplay(const std::string& title, int range) override
    {
        return new DialogDisplay(s_Main, title, range);
    }
    void DispatchPending(ProgressPump& pump) override
    {
        // A command whose dialog has ended computes before its modal run
        // returns, while the toolkit still keeps the frame disabled: the
        // frame takes the keyboard and the mouse again once no modal window
        // shows, as it does when a dialog ends, so that Escape reaches it.
        if (s_Main && !s_Main->IsEnabled() && !ModalWindowShown())
            s_Main->Enable();
        PumpFilter filter(pump);
        // The filter lives on the stack and the toolkit keeps its address, so it has to be removed
        // on the normal path and on the exception path alike.
        wxEvtHandler::AddFilter(&filter);
        try {
            // Without an active event loop nothing is dispatched and the report simply goes on.
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_ALL);
        } catch (...) {
            wxEvtHandler::RemoveFilter(&filter);
            throw;
        }
        wxEvtHandler::RemoveFilter(&filter);
    }
};

WxProgressHost& Host()
{
    static WxProgressHost host;
    return host;
}

ProgressPump& Pump()
{
    // Host is called while the pump is being built, so the host is finished first and, by the
    // rules for static objects, is destroyed after the pump.
    static ProgressPump pump(Host());
    return pump;
}

// Commands that only move the camera or change the representation stay live
// during a computation; the others wait for it.
bool LiveDuringComputation(int id)
{
    // Number 32870 lies in the first range and runs at once; 32900 falls between two entries and
    // has to wait.
    return (id >= 32868 && id <= 32874) || id == 32898 || id == 32901 || (id >= 32981 && id <= 32986);
}

// The ribbon's colour scheme of each look (primary, secondary, tertiary).
void LookColours(unsigned look, wxColour& p, wxColour& s, wxColour& t)
{
    // A look without a case of its own gets the blue scheme.
    switch (look) {
    case 217:  // black
        p = wxColour(64, 64, 64), s = wxColour(200, 160, 60), t = wxColour(230, 230, 230);
        break;
    case 218:  // silver
        p = wxColour(200, 204, 210), s = wxColour(120, 130, 150), t = wxColour(250, 250, 250);
        break;
    case 215:  // luna blue
        p = wxColour(180, 205, 235), s = wxColour(255, 200, 80), t = wxColour(235, 243, 253);
        break;
    default:  // blue
        p = wxColour(194, 216, 241), s = wxColour(255, 223, 114), t = wxColour(255, 255, 255);
        break;
    }
}

}  // namespace

// Once set, this flag stops the close handler and the destructor from writing settings, which
// would bring the removed profile back.
bool& WndMain::SettingsCleared()
{
    static bool cleared = false;
    return cleared;
}

bool WndMain::InComputation() { return Pump().Pumping(); }

void WndMain::ProgressCallback(Thermometer& thermometer) { Pump().Report(thermometer); }

WndMain::WndMain(unsigned look, VtnCommandTarget* appTarget)
    : wxFrame(nullptr, wxID_ANY, VtnWxText::ToWx(VtnResources::LoadString(128)), wxDefaultPosition,
              wxSize(1024, 768)),
      m_nAppLook(look),
      m_Own("WndMain"),
      m_AppTarget(appTarget)
{
    // Set before the rest is built, so the progress host can find the frame from here on.
    s_Main = this;
    // The size is restored before the move and size handlers are bound, so FollowFrame does not
    // run for it.
    RestoreWindowPlacement();
    CreateStatusBar(2);
    // The first field takes the space left over. The second has 300 pixels, the width GaugeDisplay
    // gives its gauge.
    const int widths[2] = {-1, 300};
    GetStatusBar()->SetStatusWidths(2, widths);
    SetStatusText("Ready", 0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (IsRibbonLook(m_nAppLook)) {
        BuildRibbon();
        sizer->Add(m_Ribbon, 0, wxEXPAND);
    } else
        BuildClassicBars();
    m_Notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_CLOSE_ON_ACTIVE_TAB |
                                       wxAUI_NB_SCROLL_BUTTONS);
    // BuildClassicBars creates the docking manager, so with the ribbon this is null and the sizer
    // does the layout.
    if (m_Aui) {
        delete sizer;  // the docking manager lays out the classic look
        m_Aui->AddPane(m_Notebook, wxAuiPaneInfo().CenterPane().Name("documents"));
        m_Aui->Update();
        // The toolbar layout the user left.
        CIniFile state(VtnString("ToolBarVortanaAppli"));
        // The saved text refers to panes by name, so it can be applied only after the toolbars and
        // the notebook have been added.
        const VtnString saved = state.Load(VtnString("Perspective"), u"", kProfile);
        if (saved.m_Wide && *saved.m_Wide)
            m_Aui->LoadPerspective(wxString::FromUTF8(saved.ToUtf8().c_str()));
    } else {
        sizer->Add(m_Notebook, 1, wxEXPAND);
        SetSizer(sizer);
    }
    UpdateTabs();

    m_Own.OnCommandRange(ID_FIRST_LOOK, ID_LAST_LOOK, [this](int id) { OnLook(id); });
    // The look in use is shown as the chosen one of a radio group.
    m_Own.OnUpdateRange(ID_FIRST_LOOK, ID_LAST_LOOK,
                        [this](VtnCmdUI& ui) { ui.SetRadio(unsigned(ui.Id()) == m_nAppLook); });
    m_Own.OnCommand(ID_CLEAR_SETTINGS, [this] { OnClearSettings(); });
    AddBarCommands();

    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        // A command nobody takes is skipped, which leaves it to the toolkit's further handlers.
        if (!RouteCommand(VtnWxCommandBridge::CommandId(e.GetId())))
            e.Skip();
    });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        // Answering a window's question about itself "disabled" would
        // switch the frame and its view off.
        if (VtnWxCommandBridge::AboutItself(e)) {
            e.Skip();
            return;
        }
        // A menu as the sender is noted twice: the command update is told that it serves a menu,
        // and only menu items can be removed below.
        auto* menu = dynamic_cast<wxMenu*>(e.GetEventObject());
        VtnCmdUI ui(VtnWxCommandBridge::CommandId(e.GetId()), menu != nullptr);
        UpdateCommand(ui);
        e.Enable(ui.IsEnabled());
        // A negative value means that the handler set no check state. The event is then left
        // alone.
        if (ui.Check() >= 0)
            e.Check(ui.Check() != 0);
        if (ui.IsRemoved() && menu && menu->GetMenuBar()) {
            // The menu is walking its items while it updates them: the item
            // goes once the walk is over, found again in the menu bar (a
            // popup menu is gone by then and removes its items itself).
            const int id = e.GetId();
            CallAfter([this, id] {
                wxMenu* owner = nullptr;
                if (wxMenuBar* bar = GetMenuBar())
                    if (wxMenuItem* item = bar->FindItem(id, &owner); item && owner)
                        owner->Destroy(item);
            });
        }
    });
    // A highlighted menu item shows its command's prompt.
    Bind(wxEVT_MENU_HIGHLIGHT, [this](wxMenuEvent& e) {
        const int id = e.GetMenuId();
        const std::string prompt =
            id != wxID_ANY && id != wxID_SEPARATOR ? Prompt(VtnWxCommandBridge::CommandId(id)) : std::string();
        // Without a prompt the toolkit's own help handling goes on.
        if (prompt.empty())
            e.Skip();
        else
            DoGiveHelp(VtnWxText::ToWx(prompt), true);
    });
    Bind(wxEVT_CLOSE_WINDOW, &WndMain::OnCloseWindow, this);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        e.Skip();
        FollowFrame(true);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        FollowFrame(false);
    });
    // No rectangle is stored yet, so this first call just records where the frame is, without
    // moving the attached windows.
    FollowFrame(false);
    m_Notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &WndMain::OnPageClose, this);
    m_Notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &WndMain::OnPageChanged, this);
    // Requests the display components' workers leave (a repaint once the
    // normals of a cloud are ready) run here, on the user-interface thread.
    VtnUiRequests::SetWaker([] { wxWakeUpIdle(); });
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        // Requests come first, so that buttons and titles show what they changed. Queued commands
        // follow, and closed pages go last, including those such a command has just closed.
        VtnUiRequests::RunPending();
        UpdateRibbonButtons();
        UpdateTitles();
        // Closed pages go once no computation and no nested loop (a modal
        // dialog, a pick) runs above the main loop: the command that closed
        // them may be waiting in one.
        const wxEventLoopBase* mainLoop = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
        if (!m_DeferredCommands.empty() && !InComputation()) {
            std::vector<int> ids;
            // The list is emptied before the commands run, because RouteCommand may queue new
            // ones; those wait for a later idle event.
            ids.swap(m_DeferredCommands);
            for (int id : ids)
                RouteCommand(id);
        }
        if (!m_ClosedPages.empty() && !InComputation() &&
            (!mainLoop || wxEventLoopBase::GetActive() == mainLoop))
            DestroyClosedPages();
        e.Skip();
    });
}

WndMain::~WndMain()
{
    // The owner hears of the end while the frame's members still exist.
    if (m_OnDestroyed)
        m_OnDestroyed();
    DestroyClosedPages();
    AttachedWindows::Main().ClearFrame();
    // The request queue must not keep waking the idle loop for a frame that is going.
    VtnUiRequests::SetWaker(nullptr);
    // The displays hold pointers to this frame and write to it when they go, so they have to be
    // dropped before the frame does.
    Pump().DropDisplays();
    if (m_Aui)
        m_Aui->UnInit();
    if (!SettingsCleared())
        PrefGlobal.Save();
    if (s_Main == this)
        s_Main = nullptr;
}

void WndMain::BuildClassicBars()
{
    // A missing menu resource leaves the frame without a menu bar; the methods that add to the bar
    // test for that.
    if (const VtnMenuDesc* menu = VtnResources::LoadMenu(AppResources::IDR_MAINFRAME))
        SetMenuBar(VtnWxCommandBridge::BuildMenuBar(*menu));
    m_Aui = std::make_unique<wxAuiManager>(this);
    // The first index is the side (1 for right), the second the row. Three bars in top row 0 get
    // the places 0, 1 and 2, while row 1 counts for itself.
    int position[2][2] = {{0, 0}, {0, 0}};  // the next place in each side's rows
    for (const ToolbarBarDesc& desc : ToolbarLayout::Bars()) {
        auto* bar = new VtnToolbar(this, desc);
        // A button without a picture is merely logged; the toolbar is still added.
        if (!bar->Load([this](int id) { return ToolTip(id); }, [this](int id) { return Prompt(id); }))
            wxLogDebug("toolbar %d: a button has no picture", desc.resource);
        m_Toolbars.push_back(bar);
        wxAuiPaneInfo pane = wxAuiPaneInfo()
                                 .Name(bar->PaneName())
                                 .Caption(bar->GetName())
                                 .ToolbarPane()
                                 .Row(desc.row)
                                 .Position(position[desc.right][desc.row]++);
        if (desc.right)
            pane.Right().GripperTop();
        else
            pane.Top();
        m_Aui->AddPane(bar, pane);
        BindToolbarPrompts(bar);
    }
    // Takes the first bar, so the layout has to define at least one.
    m_Toolbar = m_Toolbars.front();
}

void WndMain::BuildRibbon()
{
    // Clicks and tooltips come back through these two callbacks, so ribbon buttons take the same
    // RouteCommand path as menu items.
    m_Ribbon = new VtnRibbonBar(
        this, [this](int id) { RouteCommand(id); },
        [this](int id, const wxString& label) { return RibbonTip(VtnWxText::FromWx(label), Prompt(id)); });
    ApplyRibbonColours();
    m_Ribbon->Build();
    // Copied into the frame's own list, to which plug-in pages add theirs; UpdateRibbonButtons
    // walks that one list.
    for (const auto& button : m_Ribbon->Buttons())
        m_RibbonButtons.push_back(button);
    for (wxRibbonButtonBar* bar : m_Ribbon->Bars())
        BindRibbonPrompts(bar);
    m_RecentBar = m_Ribbon->RecentBar();
}

VtnToolbar* WndMain::ToolbarOfToggle(int command) const
{
    // A bar can answer to two toggle commands. With the ribbon the list is empty and the result is
    // null.
    for (VtnToolbar* bar : m_Toolbars)
        if (bar->Desc().toggle == command || bar->Desc().toggle2 == command)
            return bar;
    return nullptr;
}

void WndMain::ShowToolbar(VtnToolbar* bar, bool show)
{
    if (!bar || !m_Aui)
        return;
    m_Aui->GetPane(bar).Show(show);
    // Changes to a pane take effect on screen only when the docking manager updates.
    m_Aui->Update();
}

void WndMain::AddBarCommands()
{
    for (int command : ToolbarLayout::ToggleCommands()) {
        // With the ribbon there is no toolbar to show.
        m_Own.OnCommand(command, [this, command] {
            // A bar that is found implies the classic look, so m_Aui can be used without another
            // test.
            if (VtnToolbar* bar = ToolbarOfToggle(command))
                ShowToolbar(bar, !m_Aui->GetPane(bar).IsShown());
        });
        m_Own.OnUpdate(command, [this, command](VtnCmdUI& ui) {
            VtnToolbar* bar = ToolbarOfToggle(command);
            // With the ribbon no bar is found, and the toggle is shown disabled and unchecked.
            ui.Enable(bar != nullptr);
            ui.SetCheck(bar && m_Aui->GetPane(bar).IsShown() ? 1 : 0);
        });
    }
    m_Own.OnCommand(ID_STATUS_BAR, [this] {
        if (wxStatusBar* bar = GetStatusBar()) {
            bar->Show(!bar->IsShown());
            // The frame must lay out its contents again, as showing or hiding the status bar
            // changes the room left for them.
            SendSizeEvent();
        }
    });
    m_Own.OnUpdate(ID_STATUS_BAR, [this](VtnCmdUI& ui) { ui.SetCheck(GetStatusBar() && GetStatusBar()->IsShown()); });
    m_Own.OnCommand(ID_WINDOWS, [this] { OnWindows(); });
    m_Own.OnUpdate(ID_WINDOWS, [this](VtnCmdUI& ui) { ui.Enable(ProjectCount() > 0); });
}

void WndMain::OnWindows()
{
    // The open projects by name: the chosen one comes to the front.
    wxArrayString names;
    // The names are added in page order, so the index chosen is directly the page to select.
    for (size_t i = 0; i < m_Notebook->GetPageCount(); ++i)
        names.Add(m_Notebook->GetPageText(i));
    if (names.empty())
        return;
    const int chosen = wxGetSingleChoiceIndex(VtnWxText::ToWx(VtnResources::LoadString(1051)),
                                              VtnWxText::ToWx(VtnResources::LoadString(1051)), names, this);
    // Cancelling gives -1 and changes nothing.
    if (chosen >= 0)
        m_Notebook->SetSelection(size_t(chosen));
}

void WndMain::ApplyRibbonColours()
{
    wxColour p, s, t;
    LookColours(m_nAppLook, p, s, t);
    m_Ribbon->GetArtProvider()->SetColourScheme(p, s, t);
    m_Ribbon->Refresh();
}

void WndMain::UpdateRibbonButtons()
{
    if (!m_Ribbon)
        return;
    const long now = wxGetLocalTimeMillis().ToLong();
    // Idle events come in bursts, so the buttons are refreshed at most about five times a second.
    // After a pass at 1000 ms, a call at 1150 returns here and one at 1200 goes on.
    if (now - m_LastRibbonUpdate < 200)
        return;
    m_LastRibbonUpdate = now;
    for (auto& [bar, id] : m_RibbonButtons) {
        VtnCmdUI ui(id);
        UpdateCommand(ui);
        bar->EnableButton(VtnWxCommandBridge::WxId(id), ui.IsEnabled());
        // Buttons whose command reports no check state are not toggled.
        if (ui.Check() >= 0)
            bar->ToggleButton(VtnWxCommandBridge::WxId(id), ui.Check() != 0);
    }
}

void WndMain::ShowRecentFiles(const RecentFileList& files)
{
    if (m_RecentBar) {
        // On the ribbon the whole panel is refilled. Both the button bar and the ribbon have to be
        // realized again, because the number and widths of the buttons may differ.
        m_RecentBar->ClearButtons();
        for (size_t i = 0; i < files.Count(); ++i) {
            const std::string& path = files.Files()[i];
            m_RecentBar->AddButton(VtnWxCommandBridge::WxId(RecentFileList::kFirstCommand + int(i)),
                                   VtnWxText::ToWx(std::filesystem::path(path).filename().string()),
                                   wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_TOOLBAR), VtnWxText::ToWx(path));
        }
        m_RecentBar->Realize();
        m_Ribbon->Realize();
        return;
    }
    wxMenuBar* bar = GetMenuBar();
    wxMenu* menu = nullptr;
    // This command's place in the menu tells where the files go, so without it there is nothing to
    // do.
    if (!bar || !bar->FindItem(VtnWxCommandBridge::WxId(57665), &menu) || !menu)
        return;
    // Goes through the full kSize range and not just the present count, since the list shown
    // before may have been longer.
    for (size_t i = 0; i < RecentFileList::kSize; ++i)
        if (menu->FindItem(VtnWxCommandBridge::WxId(RecentFileList::kFirstCommand + int(i))))
            menu->Destroy(VtnWxCommandBridge::WxId(RecentFileList::kFirstCommand + int(i)));
    // Separators have no command number of their own to search for, so the one added last time is
    // remembered by pointer.
    if (m_RecentSeparator) {
        menu->Destroy(m_RecentSeparator);
        m_RecentSeparator = nullptr;
    }
    if (files.Count() == 0)
        return;
    // Before Exit, with a separator of their own.
    size_t at = 0;
    // If Exit is at place 8 and there are three files, they go in at 8, 9 and 10 and the separator
    // at 11, which moves Exit to 12.
    menu->FindChildItem(VtnWxCommandBridge::WxId(57665), &at);
    for (size_t i = 0; i < files.Count(); ++i)
        menu->Insert(at + i, VtnWxCommandBridge::WxId(RecentFileList::kFirstCommand + int(i)),
                     VtnWxText::ToWx(files.MenuText(i)), VtnWxText::ToWx(files.Files()[i]));
    m_RecentSeparator = menu->InsertSeparator(at + files.Count());
}

WndChildPanel* WndMain::ActiveProject() const
{
    const int sel = m_Notebook->GetSelection();
    return sel == wxNOT_FOUND ? nullptr : dynamic_cast<WndChildPanel*>(m_Notebook->GetPage(size_t(sel)));
}

int WndMain::ProjectCount() const { return int(m_Notebook->GetPageCount()); }

// A height of 0 hides the tab strip and -1 lets the notebook work out its own. It has to be called
// after each change in the number of pages.
void WndMain::UpdateTabs()
{
    // One project fills the area; tabs come with the second.
    m_Notebook->SetTabCtrlHeight(m_Notebook->GetPageCount() > 1 ? -1 : 0);
}

WndChildPanel* WndMain::NewProject()
{
    auto* page = new WndChildPanel(m_Notebook);
    page->Child().SetRoute(nullptr, nullptr, m_AppTarget);
    // The page is added as the selected one, so it is already the active project when
    // OnNewDocument runs.
    m_Notebook->AddPage(page, VtnWxText::ToWx(page->Document().GetTitle()), true);
    UpdateTabs();
    page->Document().OnNewDocument();
    return page;
}

// Reuses the page that already shows the file, or else makes an empty project and loads into it.
// The result tells whether the file is now open.
bool WndMain::OpenProject(const VtnString& path)
{
    if (WndChildPanel* open = FindProject(path)) {
        // One file, one page: opening it again shows the page it has.
        m_Notebook->SetSelection(size_t(m_Notebook->GetPageIndex(open)));
        return true;
    }
    WndChildPanel* page = NewProject();
    Update();  // the view exists and has its size before the project fills it
    if (!page->Document().OnOpenDocument(path)) {
        // The new page is of no use after a failed load and is closed without asking. Like other
        // closed pages, it is destroyed at idle time.
        CloseProject(page, false);
        return false;
    }
    page->Child().GetTree()->SetView(260, nullptr, false);
    page->Child().InvalidateAll();
    UpdateTitles();
    return true;
}

namespace {

// Two names of one file are one file: compared once made absolute and
// free of "." and "..", and through the file system when both exist.
bool SameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // File system errors land in ec instead of being thrown, and equivalent then answers false.
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    // For a file that does not exist yet the spelling decides: /p/a/../x.vtn and /p/./x.vtn both
    // become /p/x.vtn.
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

}  // namespace

WndChildPanel* WndMain::FindProject(const VtnString& path) const
{
    // An empty path matches nothing, and projects not saved yet are passed over below, so two
    // unnamed projects are not taken for one file.
    if (!path.m_Wide || !*path.m_Wide)
        return nullptr;
    const std::string wanted = path.ToUtf8();
    for (size_t i = 0; i < m_Notebook->GetPageCount(); ++i) {
        auto* page = dynamic_cast<WndChildPanel*>(m_Notebook->GetPage(i));
        const VtnString& own = page ? page->Document().GetPathName() : VtnString();
        if (page && own.m_Wide && *own.m_Wide && SameFile(own.ToUtf8(), wanted))
            return page;
    }
    return nullptr;
}

bool WndMain::SaveProject(WndChildPanel* page, bool askName)
{
    if (!page)
        return false;
    VtnString path = page->Document().GetPathName();
    // A project without a path asks for one even when askName is false.
    if (askName || !path.m_Wide || !*path.m_Wide) {
        VtnFileDialog dlg(false, "vtn", page->Document().GetTitle(), 0, "3DVortana Application Files (*.vtn)|*.vtn||");
        // Cancelling the file dialog counts as not saved. QuerySave passes that on, so the close
        // that led here stops too.
        if (dlg.DoModal() != IDOK)
            return false;
        path = VtnString::FromUtf8(dlg.GetPathName().c_str());
    }
    const bool saved = page->Document().OnSaveDocument(path);
    UpdateTitles();  // the name it may have taken, the mark gone
    return saved;
}

// True means that the caller may go on: nothing was modified, the user chose No, or the save
// worked. Cancel and a failed save both give false.
bool WndMain::QuerySave(WndChildPanel* page)
{
    if (!page->Document().IsModified())
        return true;
    // The page asked about is the one the user sees.
    const int index = m_Notebook->GetPageIndex(page);
    if (index != wxNOT_FOUND && m_Notebook->GetSelection() != index)
        m_Notebook->SetSelection(size_t(index));
    const std::string question = "Save changes to " + page->Document().GetTitle() + "?";
    switch (VtnUi::MessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return SaveProject(page, false);
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool WndMain::SaveModifiedProjects()
{
    // Stops at the first refusal. Projects saved before that point stay saved, and none has been
    // closed yet.
    for (size_t i = 0; i < m_Notebook->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<WndChildPanel*>(m_Notebook->GetPage(i)))
            if (!QuerySave(page))
                return false;
    return true;
}

// Returns true when the page is gone from the notebook, also when it was gone before the call. A
// false result means that the user kept it.
bool WndMain::CloseProject(WndChildPanel* page, bool ask)
{
    const int index = m_Notebook->GetPageIndex(page);
    if (index == wxNOT_FOUND)
        return true;
    if (ask && !QuerySave(page))
        return false;
    page->Child().CloseCommands();
    // The command that closes the project may be one of its own (File >
    // Close, its context menu): the page leaves the frame now, and goes
    // once that command has returned.
    page->Child().WindowClosed();
    // RemovePage takes the page out without destroying it, as DeletePage would. From here
    // m_ClosedPages is what leads to its end.
    m_Notebook->RemovePage(size_t(index));
    page->Hide();
    m_ClosedPages.push_back(page);
    UpdateTabs();
    UpdateTitles();
    // Without this wake-up the page could wait in the list until some other event brings an idle
    // round.
    wxWakeUpIdle();
    return true;
}

void WndMain::DestroyClosedPages()
{
    std::vector<WndChildPanel*> pages;
    // The member is emptied first, so a call that came back here during the destruction would find
    // no page a second time.
    pages.swap(m_ClosedPages);
    for (WndChildPanel* page : pages)
        page->Destroy();
}

void WndMain::OnPageClose(wxAuiNotebookEvent& e)
{
    // The page goes through CloseProject so its commands stop first.
    e.Veto();
    // The closing is put off until the notebook has finished with its own event. By then the page
    // may have left the notebook, so it is looked up by its address again before use.
    if (auto* page = dynamic_cast<WndChildPanel*>(m_Notebook->GetPage(size_t(e.GetSelection()))))
        CallAfter([this, page] {
            if (m_Notebook->GetPageIndex(page) != wxNOT_FOUND)
                CloseProject(page);
        });
}

wxString WndMain::TitleFor(const WndChildPanel* page) const
{
    const wxString program = VtnWxText::ToWx(VtnResources::LoadString(128));
    if (!page)
        return program;
    // A modified project called Bracket reads "Bracket *", then a dash and the program's name.
    const std::string name = page->Document().GetTitle() + (page->Document().IsModified() ? " *" : "");
    return VtnWxText::ToWx(name) + " - " + program;
}

void WndMain::UpdateTitles()
{
    const wxString title = TitleFor(ActiveProject());
    // This runs at every idle event, so titles are written only when they differ, which avoids
    // needless redrawing.
    if (GetTitle() != title)
        SetTitle(title);
    for (size_t i = 0; i < m_Notebook->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<WndChildPanel*>(m_Notebook->GetPage(i))) {
            const VortanaAppliDoc& doc = page->Document();
            const wxString text = VtnWxText::ToWx(doc.GetTitle() + (doc.IsModified() ? " *" : ""));
            if (m_Notebook->GetPageText(i) != text)
                m_Notebook->SetPageText(i, text);
        }
}

void WndMain::OnPageChanged(wxAuiNotebookEvent& e)
{
    // The view of the page that came to the front is asked to repaint, without erasing its
    // background first.
    if (WndChildPanel* page = ActiveProject())
        if (GLSceneView* v = page->FirstView())
            v->Refresh(false);
    e.Skip();
}

namespace {

// Searches the menu tree depth first and passes popups to itself. The result tells whether the
// number was found.
bool FindMenuText(const std::vector<VtnMenuItemDesc>& items, int id, std::string& text)
{
    for (const VtnMenuItemDesc& item : items) {
        if (item.IsPopup() ? FindMenuText(item.items, id, text) : (!item.separator && item.id == id)) {
            // On the way back out, the enclosing popups reach this line too. The test keeps the
            // item's text from being replaced by a popup's title.
            if (text.empty())
                text = item.text;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string WndMain::CommandName(int id)
{
    // The main menu is searched before the context menu. A number in neither gives an empty name,
    // for which GaugeDisplay shows its fixed text.
    std::string text;
    for (int menu : {int(AppResources::IDR_MAINFRAME), int(AppResources::IDR_CONTEXT)})
        if (const VtnMenuDesc* desc = VtnResources::LoadMenu(menu); desc && FindMenuText(desc->items, id, text))
            break;
    // "&Mesh reduction...\tCtrl+R" reads "Mesh reduction".
    if (const size_t tab = text.find('\t'); tab != std::string::npos)
        text.erase(tab);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Sends a command to the first taker and returns false if there is none. The order matters:
// toolbar toggles of plug-ins work even during a computation, then the waiting rule applies, then
// the frame's own commands, and last the project or the application.
bool WndMain::RouteCommand(int id)
{
    if (m_Plugins)
        if (const PluginToolbar* toolbar = m_Plugins->ToolbarOfToggle(id)) {
            ShowPluginToolbar(*toolbar, !m_Aui || !m_Aui->GetPane(PluginToolbarWindow(*toolbar)).IsShown());
            return true;
        }
    if (InComputation() && !LiveDuringComputation(id)) {
        // The computation stops at its next report; the command runs once
        // it has unwound (never inside it), at the next idle time outside it.
        ShellState::ProgressCancel() = 1;
        m_DeferredCommands.push_back(id);
        wxWakeUpIdle();
        return true;
    }
    // The frame's own commands run before the name is set, so they do not appear as the running
    // command.
    if (m_Own.RunCommand(id))
        return true;
    // What a computation of this command shows in the status bar.
    struct NameWhileRunning {
        // The earlier name is kept and put back by the destructor, also after an exception. A
        // command started from within another one thus gives the outer name back when it ends.
        std::string before;
        explicit NameWhileRunning(int id) : before(RunningCommandName()) { RunningCommandName() = CommandName(id); }
        ~NameWhileRunning() { RunningCommandName() = before; }
    } name(id);
    if (WndChildPanel* page = ActiveProject()) {
        WndChild& child = page->Child();
        // Commands of the application go through the child as well when a project is open, and
        // plug-in numbers are handed over without asking whether they exist.
        if (child.HasCommand(id) || (m_AppTarget && m_AppTarget->HasCommand(id)) || id >= WndChild::ID_FIRST_PLUGIN) {
            child.OnCommand(unsigned(id));
            return true;
        }
        return false;
    }
    return m_AppTarget && m_AppTarget->RunCommand(id);
}

// Answers whether somebody would take the command, without running it; the frame, the application,
// the plug-ins and the active project are asked.
bool WndMain::HandlesCommand(int id) const
{
    if (m_Own.HasCommand(id) || (m_AppTarget && m_AppTarget->HasCommand(id)))
        return true;
    if (m_Plugins && id >= WndChild::ID_FIRST_PLUGIN) {
        const void* owner = nullptr;
        m_Plugins->LookupCommandId(id, &owner, nullptr);
        // The lookup leaves owner null when no plug-in has this number.
        if (owner)
            return true;
    }
    WndChildPanel* page = ActiveProject();
    return page && page->Child().HasCommand(id);
}

int WndMain::MenuCount() const { return GetMenuBar() ? int(GetMenuBar()->GetMenuCount()) : 0; }

void WndMain::InsertPluginMenu(int position, const std::string& title, const std::vector<VtnMenuItemDesc>& items)
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    // The place is brought into range: with six menus, 99 becomes 6 (after the last) and -1
    // becomes 0.
    position = std::max(0, std::min(position, int(bar->GetMenuCount())));
    bar->Insert(size_t(position), VtnWxCommandBridge::BuildMenu(items), VtnWxText::ToWx(title));
}

void WndMain::AddPluginRibbonPage(const std::string& name, const std::vector<PluginRibbonPanel>& panels)
{
    if (!m_Ribbon)
        return;
    auto* page = new wxRibbonPage(m_Ribbon, wxID_ANY, VtnWxText::ToWx(name));
    for (const PluginRibbonPanel& p : panels) {
        auto* panel = new wxRibbonPanel(page, wxID_ANY, VtnWxText::ToWx(p.name));
        auto* bar = new wxRibbonButtonBar(panel);
        for (const PluginRibbonButton& b : p.buttons) {
            const wxBitmap bmp = wxArtProvider::GetBitmap(
                b.kind == PluginRibbonButton::Small ? wxART_NORMAL_FILE : wxART_EXECUTABLE_FILE, wxART_TOOLBAR);
            // A negative number means a button without a command. It gets an id from the toolkit
            // and stays out of m_RibbonButtons, so it is not updated.
            const int id = b.command < 0 ? wxID_ANY : VtnWxCommandBridge::WxId(b.command);
            const wxRibbonButtonKind kind = b.kind == PluginRibbonButton::CheckBox   ? wxRIBBON_BUTTON_TOGGLE
                                            : b.kind == PluginRibbonButton::DropDown ? wxRIBBON_BUTTON_DROPDOWN
                                                                                      : wxRIBBON_BUTTON_NORMAL;
            bar->AddButton(id, VtnWxText::ToWx(b.label), bmp, wxNullBitmap, wxNullBitmap, wxNullBitmap, kind,
                           b.toolTip.empty() ? wxString() : RibbonTip(b.toolTip, b.description));
            if (b.command >= 0)
                m_RibbonButtons.emplace_back(bar, b.command);
        }
        // Bars added here are not part of VtnRibbonBar's own build, so their clicks are tied to
        // RouteCommand separately.
        bar->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED,
                  [this](wxRibbonButtonBarEvent& e) { RouteCommand(VtnWxCommandBridge::CommandId(e.GetId())); });
        BindRibbonPrompts(bar);
    }
    // One call after all panels are in place lays out the ribbon with the new page.
    m_Ribbon->Realize();
}

void WndMain::AddPluginToolbar(const PluginToolbar& toolbar)
{
    // With the ribbon, or without pictures, no toolbar is made, and PluginToolbarWindow then
    // returns null for it.
    if (!m_Aui || !toolbar.smallImages)
        return;
    auto* bar = new wxAuiToolBar(this, VtnWxCommandBridge::WxId(toolbar.controlId), wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE);
    // The strip holds square images side by side, one a button.
    const wxImage strip = VtnWxText::ToWxImage(*toolbar.smallImages);
    const int side = strip.IsOk() ? strip.GetHeight() : 0;
    for (const PluginToolbar::Button& b : toolbar.buttons) {
        // Command number 0 marks a separator.
        if (!b.command) {
            bar->AddSeparator();
            continue;
        }
        wxBitmap picture;
        if (side > 0 && (b.image + 1) * side <= strip.GetWidth())
            picture = wxBitmap(strip.GetSubImage(wxRect(b.image * side, 0, side, side)));
        else
            picture = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR, wxSize(16, 16));
        const wxString tip = VtnWxText::ToWx(ToolTip(b.command));
        bar->AddTool(VtnWxCommandBridge::WxId(b.command), tip, picture, tip);
        bar->SetToolLongHelp(VtnWxCommandBridge::WxId(b.command), VtnWxText::ToWx(Prompt(b.command)));
    }
    bar->Realize();
    // The toolbar's address is the key, so the plug-in manager's object must stay where it is for
    // as long as the frame looks it up.
    m_PluginToolbars[&toolbar] = bar;
    const std::string title = toolbar.title.empty() && toolbar.record ? toolbar.record->name : toolbar.title;
    bar->SetName(VtnWxText::ToWx(title));
    // The pane name uses the map's size after the insertion, so the first toolbar is number 1 and
    // the next ones differ from it.
    m_Aui->AddPane(bar, wxAuiPaneInfo()
                            .Name(wxString::Format("Plugin toolbar %d", int(m_PluginToolbars.size())))
                            .Caption(VtnWxText::ToWx(title))
                            .ToolbarPane()
                            .Top());
    m_Aui->Update();
    BindToolbarPrompts(bar);
    // Its show or hide item goes to the menu before the last one.
    if (wxMenuBar* menus = GetMenuBar(); menus && menus->GetMenuCount() >= 2)
        menus->GetMenu(menus->GetMenuCount() - 2)
            ->AppendCheckItem(VtnWxCommandBridge::WxId(toolbar.toggleCommand),
                              VtnWxText::ToWx(title.empty() ? std::string("Plug-in toolbar") : title),
                              VtnWxText::ToWx(Prompt(toolbar.toggleCommand)));
}

wxAuiToolBar* WndMain::PluginToolbarWindow(const PluginToolbar& toolbar) const
{
    auto it = m_PluginToolbars.find(&toolbar);
    return it == m_PluginToolbars.end() ? nullptr : it->second;
}

void WndMain::ShowPluginToolbar(const PluginToolbar& toolbar, bool show)
{
    wxAuiToolBar* bar = PluginToolbarWindow(toolbar);
    if (!bar || !m_Aui)
        return;
    // A toolbar shown again docks where the layout had it.
    m_Aui->GetPane(bar).Show(show);
    m_Aui->Update();
}

void WndMain::BindToolbarPrompts(wxAuiToolBar* bar)
{
    bar->Bind(wxEVT_MOTION, [this, bar](wxMouseEvent& e) {
        // Skipping first lets the toolbar do its own hover drawing and tooltips.
        e.Skip();
        wxAuiToolBarItem* item = bar->FindToolByPosition(e.GetX(), e.GetY());
        // (The wx ids of command numbers from 32768 up are negative.)
        const std::string prompt = item && item->GetId() != wxID_ANY && item->GetId() != wxID_SEPARATOR
                                       ? Prompt(VtnWxCommandBridge::CommandId(item->GetId()))
                                       : std::string();
        SetStatusText(VtnWxText::ToWx(prompt.empty() ? std::string("Ready") : prompt), 0);
    });
    bar->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
        e.Skip();
        SetStatusText("Ready", 0);
    });
}

wxString WndMain::RibbonTip(const std::string& title, const std::string& description)
{
    // A ribbon tooltip: the button's title, its description under it.
    return VtnWxText::ToWx(description.empty() || description == title ? title : title + "\n" + description);
}

void WndMain::BindRibbonPrompts(wxRibbonButtonBar* bar)
{
    // A disabled command tells what it does too.
    bar->SetShowToolTipsForDisabled(true);
    bar->Bind(wxEVT_MOTION, [this, bar](wxMouseEvent& e) {
        e.Skip();
        // The bar learns which button is hovered after this handler: ask
        // the buttons' rectangles.
        int id = wxID_ANY;
        // The loop ends at the first button whose rectangle holds the mouse.
        for (size_t i = 0; i < bar->GetButtonCount() && id == wxID_ANY; ++i) {
            const int itemId = bar->GetItemId(bar->GetItem(i));
            if (bar->GetItemRect(itemId).Contains(e.GetPosition()))
                id = itemId;
        }
        const std::string prompt = id != wxID_ANY ? Prompt(VtnWxCommandBridge::CommandId(id)) : std::string();
        SetStatusText(VtnWxText::ToWx(prompt.empty() ? std::string("Ready") : prompt), 0);
    });
    bar->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
        e.Skip();
        SetStatusText("Ready", 0);
    });
}

namespace {

// A line of the program's string with the command's number.
std::string CommandLine(int id, int line)
{
    // A number without a string gives an empty text, which the callers show as no prompt or as the
    // default one.
    return id > 0 && VtnResources::HasString(id) ? ShellStrings::Line(ShellStrings::Load(id), line) : std::string();
}

}  // namespace

std::string WndMain::Prompt(int id) const
{
    std::string text;
    if (m_Plugins && m_Plugins->Prompt(id, text))
        return text;
    return CommandLine(id, 0);
}

std::string WndMain::ToolTip(int id) const
{
    std::string text;
    if (m_Plugins && m_Plugins->ToolTip(id, text))
        return text;
    return CommandLine(id, 1);
}

// Asks for a command's state in nearly the order in which RouteCommand would run it, so that what
// is offered matches what a click does. The first part that knows the command settles its state.
void WndMain::UpdateCommand(VtnCmdUI& ui)
{
    const void* pluginOwner = nullptr;
    // Numbers below the plug-in range skip the lookup, so pluginOwner stays null and the two
    // plug-in branches are passed over.
    if (m_Plugins && ui.Id() >= WndChild::ID_FIRST_PLUGIN)
        m_Plugins->LookupCommandId(ui.Id(), &pluginOwner, nullptr);
    if (const PluginToolbar* toolbar = pluginOwner ? m_Plugins->ToolbarOfToggle(ui.Id()) : nullptr) {
        // A plug-in toolbar's show or hide item: always offered, checked
        // while the toolbar shows.
        wxAuiToolBar* bar = PluginToolbarWindow(*toolbar);
        ui.Enable(bar != nullptr);
        ui.SetCheck(bar && m_Aui && m_Aui->GetPane(bar).IsShown() ? 1 : 0);
        return;
    }
    if (pluginOwner) {
        // Plug-in commands live only while a project is open.
        WndChildPanel* page = ActiveProject();
        // The plug-in may decline the update, and the command is then disabled just as it is
        // without a project.
        if (!page || !m_Plugins->UpdateCommand(ui, page->Child().GetTree()))
            ui.Enable(false);
        return;
    }
    if (m_Own.RunUpdate(ui))
        return;
    // A frame command without an update handler is simply enabled.
    if (m_Own.HasCommand(ui.Id())) {
        ui.Enable(true);
        return;
    }
    // With a project open, its child window decides alone; the application's handlers below are
    // reached only without one.
    if (WndChildPanel* page = ActiveProject()) {
        page->Child().OnUpdate(ui);
        return;
    }
    if (m_AppTarget && m_AppTarget->RunUpdate(ui))
        return;
    ui.Enable(m_AppTarget && m_AppTarget->HasCommand(ui.Id()));
}

void WndMain::OnLook(int look)
{
    // Going from toolbars to ribbon or back is only saved. m_nAppLook keeps its value, so the
    // radio mark and the bars of this run still agree.
    if (IsRibbonLook(unsigned(look)) != IsRibbonLook(m_nAppLook)) {
        // Another family needs a restart; this run keeps its bars.
        CIniFile settings(VtnString("Settings"));
        settings.Save(VtnString("ApplicationLook"), look, kProfile);
        if (m_AppTarget)
            m_AppTarget->RunCommand(-1);  // the application's restart question
        return;
    }
    m_nAppLook = unsigned(look);
    // Within one family the new colours are shown at once and the choice is saved as well.
    if (m_Ribbon)
        ApplyRibbonColours();
    Refresh();
    CIniFile settings(VtnString("Settings"));
    settings.Save(VtnString("ApplicationLook"), int(m_nAppLook), kProfile);
}

void WndMain::OnClearSettings()
{
    const std::string profile = CIniFile::ProfilePath();
    std::error_code ec;
    // Without a profile there is nothing to clear, and the question is not asked.
    if (!std::filesystem::exists(profile, ec))
        return;
    if (CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(292), VTN_MB_YESNO | 0x20) != VTN_IDYES)
        return;
    std::filesystem::remove(profile, ec);
    // Set after the removal, so that closing the program does not write the file anew.
    SettingsCleared() = true;
}

void WndMain::SaveWindowPlacement()
{
    CIniFile section(VtnString("VortanaWndMain"));
    // The value 3 stands for a maximized frame, and RestoreWindowPlacement tests for that same
    // number.
    section.Save(VtnString("ShowCmd"), IsMaximized() ? 3 : 1, kProfile);
    const wxRect r = IsMaximized() ? GetRect() : GetRect();
    section.Save(VtnString("RectTop"), r.GetTop(), kProfile);
    // wxRect's bottom is the last row inside, so 1 is added to store the edge. A frame at top 10
    // with height 100 has its bottom at 109 and stores 110, from which the restore gets 110 - 10 =
    // 100.
    section.Save(VtnString("RectBottom"), r.GetBottom() + 1, kProfile);
    section.Save(VtnString("RectLeft"), r.GetLeft(), kProfile);
    section.Save(VtnString("RectRight"), r.GetRight() + 1, kProfile);
}

void WndMain::FollowFrame(bool moved)
{
    const wxRect r = GetScreenRect();
    // Edges are built from position plus size, so right and bottom lie one past the last pixel.
    const AttachedWindows::Rect frame{r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
    const int statusHeight = GetStatusBar() ? GetStatusBar()->GetSize().GetHeight() : 0;
    AttachedWindows& attached = AttachedWindows::Main();
    // The first call only stores the rectangle. An iconized frame has no useful position, so the
    // attached windows keep the one stored last.
    if (!attached.HasFrame() || IsIconized()) {
        if (!IsIconized())
            attached.SetFrame(frame, statusHeight);
        return;
    }
    // Moves are passed on even when maximized, whereas a change of size is passed on only while
    // the frame is not.
    if (moved)
        attached.FrameMoved(frame);
    else if (!IsMaximized())
        attached.FrameSized(frame);
    // Stored last, so FrameMoved and FrameSized run while the earlier rectangle is still the
    // stored one.
    attached.SetFrame(frame, statusHeight);
}

void WndMain::RestoreWindowPlacement()
{
    CIniFile section(VtnString("VortanaWndMain"));
    const wxRect r = GetRect();
    // Missing entries fall back to the frame's present edges, so a first start without a profile
    // computes its default size again.
    const long top = section.Load(VtnString("RectTop"), long(r.GetTop()), kProfile);
    const long bottom = section.Load(VtnString("RectBottom"), long(r.GetBottom() + 1), kProfile);
    const long left = section.Load(VtnString("RectLeft"), long(r.GetLeft()), kProfile);
    const long right = section.Load(VtnString("RectRight"), long(r.GetRight() + 1), kProfile);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // The saved place is used only if it lies strictly inside the first display and has a positive
    // width and height; otherwise the default placement stays.
    if (top > 0 && left > 0 && bottom < screen.height && right < screen.width && right > left && bottom > top)
        SetSize(int(left), int(top), int(right - left), int(bottom - top));
    if (section.Load(VtnString("ShowCmd"), 1L, kProfile) == 3)
        Maximize();
}

void WndMain::OnCloseWindow(wxCloseEvent& e)
{
    // Exit and the window's close button ask about each modified project;
    // a close that cannot be refused asks nothing.
    if (e.CanVeto() && !SaveModifiedProjects()) {
        e.Veto();
        return;
    }
    if (!SettingsCleared()) {
        // The layout is written while the toolbars are still docked. With the ribbon there is no
        // docking manager and no layout to keep.
        if (m_Aui) {
            CIniFile state(VtnString("ToolBarVortanaAppli"));
            const std::string perspective = VtnWxText::FromWx(m_Aui->SavePerspective());
            state.Save(VtnString("Perspective"), VtnString::FromUtf8(perspective.c_str()).m_Wide, kProfile);
        }
        SaveWindowPlacement();
    }
    // Page 0 is taken each time because the others move up. The loop ends because, without asking,
    // CloseProject removes the page it is given.
    while (m_Notebook->GetPageCount() > 0)
        CloseProject(static_cast<WndChildPanel*>(m_Notebook->GetPage(0)), false);
    // Skipping hands the event to the toolkit's default handler, which destroys the frame.
    e.Skip();
}

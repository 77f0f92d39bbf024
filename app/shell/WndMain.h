#pragma once
// WndMain: the main frame. It applies the interface look (below 215 the
// classic menu bar and toolbar, 215 to 218 a ribbon), holds the open
// projects as pages (tabs shown from two projects on), the status bar with
// its progress gauge, and routes every command: its own (looks, "Clear
// Settings"), then the active project's child frame with the command rules,
// then the application. While a computation reports progress, a command
// sets the cancel flag and runs after the computation has ended.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"
#include "platform/ui/VtnCommandTarget.h"

class PluginManager;
class VtnRibbonBar;
class VtnToolbar;
class RecentFileList;
struct PluginRibbonPanel;
struct PluginToolbar;
struct VtnMenuItemDesc;
class VtnCmdUI;
class WndChildPanel;
class wxAuiNotebook;
class wxAuiNotebookEvent;
class wxAuiToolBar;
class wxGauge;
class wxRibbonBar;
class wxRibbonButtonBar;

class WndMain : public wxFrame {
public:
    enum : int { ID_CLEAR_SETTINGS = 32909, ID_FIRST_LOOK = 210, ID_LAST_LOOK = 218, ID_WINDOWS = 131,
                 ID_STATUS_BAR = 59393 };

    // appTarget: the application's commands (About, Help, New, Open...).
    WndMain(unsigned look, VtnCommandTarget* appTarget);
    ~WndMain() override;

    // Classic family below 215, ribbon family from 215 on.
    static bool IsRibbonLook(unsigned look) { return look >= 215; }
    unsigned Look() const { return m_nAppLook; }
    bool HasRibbon() const { return m_Ribbon != nullptr; }

    // Projects.
    WndChildPanel* NewProject();
    // Opens a project file in a new page; false (page closed) on failure.
    // A file already open is not read again: its page becomes the active one.
    bool OpenProject(const VtnString& path);
    // The open project whose file is path, null when none.
    WndChildPanel* FindProject(const VtnString& path) const;
    // Closes a project. With ask, a modified project asks "Save changes to
    // <name>?" first: Cancel, or a save that fails or is cancelled, keeps it
    // open and returns false. The page leaves the frame at once; the window,
    // its document and its frame logic are destroyed once the command that
    // closed them has returned (never under a running command or nested loop).
    bool CloseProject(WndChildPanel* page, bool ask = true);
    // The save question of every modified project in turn; false at the
    // first Cancel or failed save (nothing is closed then).
    bool SaveModifiedProjects();
    // Saves a project under its file, or under a name asked for when it has
    // none or askName; false when cancelled or the save failed.
    bool SaveProject(WndChildPanel* page, bool askName);
    WndChildPanel* ActiveProject() const;
    int ProjectCount() const;
    // Closed pages not destroyed yet.
    size_t ClosingProjects() const { return m_ClosedPages.size(); }
    // "name.vtn *" for a modified project, then the program's name.
    wxString TitleFor(const WndChildPanel* page) const;
    wxAuiNotebook* Notebook() const { return m_Notebook; }

    // The command's menu text without its mnemonic, shortcut and dots
    // ("Mesh reduction"); empty when no menu holds it.
    static std::string CommandName(int id);
    // Routes a command (the Parts' number); true when something handled it.
    bool RouteCommand(int id);
    // Whether the route has a handler for a command: the frame's own, the
    // active project's, the application's or a plug-in's.
    bool HandlesCommand(int id) const;
    void UpdateCommand(VtnCmdUI& ui);

    // The progress routine of the program's Thermometers.
    static void ProgressCallback(Thermometer& thermometer);
    // True while a computation's progress routine pumps events.
    static bool InComputation();

    // Plug-ins: the host that numbers their commands, the top-level menus
    // of the menu bar, a plug-in menu at a position, a ribbon page.
    PluginManager* m_Plugins = nullptr;
    int MenuCount() const;
    void InsertPluginMenu(int position, const std::string& title, const std::vector<VtnMenuItemDesc>& items);
    void AddPluginRibbonPage(const std::string& name, const std::vector<PluginRibbonPanel>& panels);
    // A plug-in toolbar (classic looks): docked at the top beside the
    // others, its show or hide item in the second-to-last menu.
    void AddPluginToolbar(const PluginToolbar& toolbar);
    wxAuiToolBar* PluginToolbarWindow(const PluginToolbar& toolbar) const;
    wxAuiToolBar* MainToolbar() const { return m_Toolbar; }
    // The six toolbars of the classic look (none with the ribbon), in the
    // order they are created; the ribbon of the modern looks (null in the
    // classic one).
    const std::vector<VtnToolbar*>& Toolbars() const { return m_Toolbars; }
    VtnRibbonBar* Ribbon() const { return m_Ribbon; }

    // The status-bar prompt and the tooltip of a command: for a plug-in's
    // from its own strings, else the parts of the program's string with the
    // command's number (prompt, line break, tooltip); empty when none.
    std::string Prompt(int id) const;
    std::string ToolTip(int id) const;

    // The recent files in the classic File menu (commands 57616 to 57619
    // before Exit) or in the ribbon's "Recent documents" panel.
    void ShowRecentFiles(const RecentFileList& files);
    wxRibbonButtonBar* RecentBar() const { return m_RecentBar; }

    // Called when the frame is destroyed, before anything of it goes: the
    // application forgets it.
    std::function<void()> m_OnDestroyed;

    // "Clear Settings" ran: the exit saves are skipped so the defaults
    // come back at the next start.
    static bool& SettingsCleared();

private:
    void BuildClassicBars();
    void BuildRibbon();
    // The commands that show or hide the toolbars and the status bar, and
    // the windows dialog.
    void AddBarCommands();
    VtnToolbar* ToolbarOfToggle(int command) const;
    void ShowToolbar(VtnToolbar* bar, bool show);
    void OnWindows();
    void ApplyRibbonColours();
    void UpdateRibbonButtons();
    void OnLook(int look);
    void OnClearSettings();
    void OnCloseWindow(wxCloseEvent& e);
    void OnPageClose(wxAuiNotebookEvent& e);
    void OnPageChanged(wxAuiNotebookEvent& e);
    // The prompt of the toolbar button under the mouse in the status bar.
    void BindToolbarPrompts(wxAuiToolBar* bar);
    void BindRibbonPrompts(wxRibbonButtonBar* bar);
    static wxString RibbonTip(const std::string& title, const std::string& description);
    void ShowPluginToolbar(const PluginToolbar& toolbar, bool show);
    void UpdateTabs();
    // The title and the tabs show the projects' names and modified marks.
    void UpdateTitles();
    // Save question of one project: false on Cancel or a failed save.
    bool QuerySave(WndChildPanel* page);
    void DestroyClosedPages();
    void SaveWindowPlacement();
    void RestoreWindowPlacement();
    // The attached floating windows follow a move or a restore-size of the frame.
    void FollowFrame(bool moved);

    unsigned m_nAppLook;
    VtnCommandTarget m_Own;
    VtnCommandTarget* m_AppTarget;
    wxAuiNotebook* m_Notebook = nullptr;
    VtnRibbonBar* m_Ribbon = nullptr;
    std::vector<std::pair<wxRibbonButtonBar*, int>> m_RibbonButtons;
    wxAuiToolBar* m_Toolbar = nullptr;
    std::vector<VtnToolbar*> m_Toolbars;
    std::map<const PluginToolbar*, wxAuiToolBar*> m_PluginToolbars;
    std::unique_ptr<class wxAuiManager> m_Aui;
    long m_LastRibbonUpdate = 0;
    wxRibbonButtonBar* m_RecentBar = nullptr;
    class wxMenuItem* m_RecentSeparator = nullptr;
    std::vector<WndChildPanel*> m_ClosedPages;
    // Commands chosen during a computation, run once it has ended.
    std::vector<int> m_DeferredCommands;

public:
    // Progress displays (status-bar gauge or dialog) of the running thermometer.
    wxGauge* m_StatusGauge = nullptr;
    class DlgProgression* m_ProgressDialog = nullptr;
};

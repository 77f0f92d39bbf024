#pragma once
// VortanaAppliApp: the program's application object. Its start-up brings up
// the preferences, the interface look (asked at first start, before the
// splash), the splash, the language, the main frame, the project named on
// the command line, the plug-ins and the toolbar state, in that order; it
// holds the application's commands (About, Help, New, Open, Save, Close,
// Exit, Language) and the restart after a change that needs one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/shell/RecentFileList.h"
#include "platform/ui/VtnCommandTarget.h"
#include "scene/document/VtnMainApp.h"

class PluginManager;
class WndMain;

class VortanaAppliApp : public wxApp, public VtnMainApp {
public:
    VortanaAppliApp();
    ~VortanaAppliApp() override;

    bool OnInit() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;

    // --- VtnMainApp ---
    VtnCursorHandle SetCursorByName(const char16_t* name) override;
    VtnCursorHandle SetCursorHandle(VtnCursorHandle cursor) override;
    VtnString GetAppPath(bool folderOnly) override;
    VtnWindowHandle GetMainWnd() const override;

    // Returns 1 when the restart was started.
    int AskRestart();
    void OnHelp();
    void OnAbout();
    void OnLanguage();
    // 0 when the language set loaded, 1 after message 538.
    int LoadLanguageLibrary(int code);
    // The Help file found beside the program, in its help folders or in the
    // installed data folder; empty when none.
    static std::string FindHelpFile(const std::string& programPath);
    // Command-line arguments after the program that are neither switches
    // nor skipped (the project files); showSplash false with "nologo".
    static std::vector<std::string> ParseCommandLine(const std::vector<std::string>& args, bool& showSplash);

    // A project file was opened or saved: it heads the recent files.
    void AddToRecentFileList(const std::string& path);
    // Opens the recent file of a command (57616 to 57619); a file that no
    // longer opens leaves the list.
    void OpenRecentFile(int command);
    const RecentFileList& RecentFiles() const { return m_RecentFiles; }

    WndMain* MainFrame() const { return m_Main; }
    unsigned m_nAppLook = 0;
    int16_t m_CurrentLanguage = 0;
    std::unique_ptr<PluginManager> m_Plugins;

    // For tests: the start-up stages in the order they ran, and the
    // interface choice (-1 none, 0 classic, 1 ribbon) instead of the dialog.
    std::vector<std::string> m_StartupTrace;
    std::function<int()> m_ChooseInterface;
    // Runs a program by path with its arguments (no shell); replaceable by tests.
    std::function<bool(const std::vector<std::string>&)> m_Launch;

private:
    void RegisterCommands();
    void OpenFromDialog();
    bool SaveActive(bool askName);

    WndMain* m_Main = nullptr;
    VtnCommandTarget m_Commands;
    RecentFileList m_RecentFiles;
    std::u16string m_CursorName;
    int m_WaitCount = 0;
};

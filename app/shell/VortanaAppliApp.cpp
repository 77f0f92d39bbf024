/*
 * Starts the application, carries out its commands and serves the scene library as its main
 * application object. OnInit goes from the command line through preferences, interface look and
 * language to the main frame, then opens the projects, loads the plug-ins and only then shows the
 * frame. Later, menu commands arrive through m_Commands, whose handlers are set in the
 * constructor. These share m_Main, which turns null when the frame is destroyed, so they test it
 * first. AskRestart closes the projects, saves the preferences and launches the program again;
 * OnExit takes back what OnInit handed to the library.
 */
#include "app/shell/VortanaAppliApp.h"

#include <wx/cmdline.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/res/AppResources.h"
#include "app/shell/DlgAbout.h"
#include "app/shell/DlgInterfaceChoice.h"
#include "app/shell/DlgLanguage.h"
#include "app/shell/PluginManager.h"
#include "app/shell/ProjectDropTarget.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/SplashWnd.h"
#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "app/shell/WndMain.h"
#include "app/shell/WxPickLoop.h"
#include "platform/system/VtnModulePath.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxText.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"

namespace {

constexpr unsigned long kProfile = 5;
const char* const kAnchor = "Vtnapp60";

// The document model's questions go to the window layer's message boxes
// and strings.
class AppDCompUi : public VtnDCompUi {
public:
    int MessageBox(const VtnString& text, unsigned int type) override
    {
        return VtnUi::MessageBox(text.ToUtf8(), type);
    }
    void MessageBeep(unsigned int type) override { VtnUi::MessageBeep(type); }
    bool LoadString(unsigned int id, VtnString& text) override
    {
        // Asked first because ShellStrings::Load returns "" for an unknown id, which can't be told
        // from an empty string. On false the caller's text stays unchanged.
        if (!VtnResources::HasString(int(id)))
            return false;
        text = VtnString::FromUtf8(ShellStrings::Load(int(id)).c_str());
        return true;
    }
};

AppDCompUi& DCompUi()
{
    // Static because the library keeps working through this address until OnExit passes null to
    // SetUi.
    static AppDCompUi ui;
    return ui;
}

std::string ProgramPath() { return VtnModulePathOf(kAnchor); }

}  // namespace

VortanaAppliApp::VortanaAppliApp() : m_Commands("VortanaAppliApp")
{
    // Composition, common controls and OLE have nothing to start here.
    m_ProgressCallback = &WndMain::ProgressCallback;
    m_Plugins = std::make_unique<PluginManager>(this);
    // The handlers capture this and look at m_Main only when they run, so they can be registered
    // long before a frame exists.
    RegisterCommands();
}

VortanaAppliApp::~VortanaAppliApp()
{
    // The scene library must not reach an application that is gone (a
    // pop-up's owner, a cursor, the program path).
    if (CVtnDCompApp::Get().m_MainApp == this)
        CVtnDCompApp::SetMainAppli(nullptr, nullptr);
}

std::vector<std::string> VortanaAppliApp::ParseCommandLine(const std::vector<std::string>& args, bool& showSplash)
{
    showSplash = true;
    std::vector<std::string> files;
    // Starts at 1 to pass over the program's own name.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A leading '/' marks a switch but also an absolute path, so what exists on disk counts as
        // a file. "/home/a.vtn" is opened if it is there and ignored as a switch if not, while a
        // missing "a.vtn" is still returned.
        if (!a.empty() && (a[0] == '-' || a[0] == '/') && !std::filesystem::exists(a)) {
            const std::string rest = a.substr(1);
            if (rest == "sc2" || rest == "Tsc2" || rest == "Dsc2")
                continue;
            if (rest == "nologo" || rest == "NOLOGO" || rest == "Embedding" || rest == "Automation")
                showSplash = false;
            continue;  // other switches are ignored
        }
        files.push_back(a);
    }
    return files;
}

bool VortanaAppliApp::OnInit()
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(VtnWxText::FromWx(argv[i]));
    bool showSplash = true;
    const std::vector<std::string> files = ParseCommandLine(args, showSplash);
    // Must be set before the first ShowSplashScreen below; with "-nologo" both calls to it then
    // return null.
    SplashWnd::Enabled() = showSplash;

    // Comes before the steps that may show a dialog or a message box, such as the interface choice
    // and a failed language load. A backend installed earlier is kept.
    if (!VtnUi::HasBackend())
        VtnUi::Install(std::make_unique<VtnUiWxBackend>());
    // The resources have to be registered before the title string and the splash picture are asked
    // for.
    AppResources::Register();
    VtnUi::SetAppTitle(VtnResources::LoadString(128));
    CVtnDCompApp::SetMainAppli(this, this);
    CVtnDCompApp::SetUi(&DCompUi());
    m_RecentFiles.Load();
    PrefGlobal.Load();
    SetCursorByName(u"Cursor_Arrow");
    // The trace records the order of the startup steps as they are reached.
    m_StartupTrace.push_back("preferences");

    CIniFile settings(VtnString("Settings"));
    m_nAppLook = unsigned(settings.Load(VtnString("ApplicationLook"), 0L, kProfile));
    // 0 means that no look has been stored yet. If m_ChooseInterface is set, its answer replaces
    // the dialog's; a choice below 0 means none was made and leaves the look at 0.
    if (m_nAppLook == 0) {
        m_StartupTrace.push_back("interface-choice");
        int choice = -1;
        if (m_ChooseInterface)
            choice = m_ChooseInterface();
        else {
            DlgInterfaceChoice dlg(0, 0);
            if (dlg.DoModal() == IDOK)
                choice = dlg.m_Choice;
        }
        if (choice >= 0)
            m_nAppLook = DlgInterfaceChoice::LookOf(choice);
    }
    // The first splash has no parent, as there is no frame yet.
    if (SplashWnd::ShowSplashScreen(AppResources::IDB_SPLASH, nullptr))
        m_StartupTrace.push_back("splash");
    // Lasts until OnInit returns, so the wait cursor covers the opening of projects and the
    // loading of plug-ins.
    wxBusyCursor wait;
    LoadLanguageLibrary(PrefGlobal.m_Language);
    CVtnDCompApp::SetMainAppli(this, this);

    // A look of 0 (no choice made) shows the ribbon this run and asks again next time.
    m_Main = new WndMain(m_nAppLook ? m_nAppLook : 216, &m_Commands);
    SetTopWindow(m_Main);
    // Only the wx backend takes a main frame; with another one the cast gives null and the step is
    // left out.
    if (auto* backend = dynamic_cast<VtnUiWxBackend*>(&VtnUi::Backend()))
        backend->SetMainFrame(m_Main);
    // Exit destroys the frame: nothing keeps pointing to it.
    m_Main->m_OnDestroyed = [this] {
        if (VtnUi::HasBackend())
            if (auto* backend = dynamic_cast<VtnUiWxBackend*>(&VtnUi::Backend()))
                backend->SetMainFrame(nullptr);
        if (m_Plugins)
            m_Plugins->m_MainFrame = nullptr;
        // From here on the commands, the cursor code and the pick loop find null and leave the
        // frame alone.
        m_Main = nullptr;
    };
    if (m_nAppLook) {
        settings.Save(VtnString("ApplicationLook"), int(m_nAppLook), kProfile);
    }
    m_Main->ShowRecentFiles(m_RecentFiles);
    m_StartupTrace.push_back("main-frame");
    // Swaps the splash for one that floats on the main frame. The hide has to come first, because
    // ShowSplashScreen returns null while a splash exists.
    SplashWnd::HideSplash();
    SplashWnd::ShowSplashScreen(AppResources::IDB_SPLASH, m_Main);
    m_Main->SetDropTarget(new ProjectDropTarget);
    // Static, since DCompTree keeps its address after OnInit has returned. The handler tests
    // m_Main because the frame can go before the loop does.
    static WxPickLoop pickLoop([this](int id) {
        if (m_Main)
            m_Main->RouteCommand(id);
    });
    DCompTree::s_PickService = &pickLoop;

    for (const std::string& f : files) {
        m_StartupTrace.push_back("open:" + f);
        m_Main->OpenProject(VtnString::FromUtf8(f.c_str()));
    }
    // Depends on the names given and not on whether they could be opened.
    if (files.empty())
        m_Main->NewProject();
    m_Main->Layout();

    m_StartupTrace.push_back("plugins");
    // The manager gets its frame before LoadPlugins, so that it is already set while the plug-ins
    // load.
    m_Plugins->m_MainFrame = m_Main;
    m_Main->m_Plugins = m_Plugins.get();
    // Commands of a project window reach the plug-ins through this route, together with the tree
    // of the window they came from.
    WndChild::PluginRoute() = [this](WndChild& child, unsigned int id, int& result) {
        return m_Plugins->RunCommand(int(id), child.GetTree(), result);
    };
    m_Plugins->LoadPlugins("addons60", SplashWnd::Current());
    // Asked for anew, because the splash may have closed while the plug-ins were loading.
    // CloseAfter sets the final stage: from now on a key or click closes it, and otherwise it goes
    // after 10 seconds.
    if (SplashWnd* s = SplashWnd::Current())
        s->CloseAfter(10000);
    m_Main->Show();
    m_StartupTrace.push_back("shown");
    return true;
}

int VortanaAppliApp::OnExit()
{
    // The library's pointers to the pick loop and the message interface are cleared here, before
    // the base class goes on with the exit.
    DCompTree::s_PickService = nullptr;
    SplashWnd::HideSplash();
    CVtnDCompApp::SetUi(nullptr);
    return wxApp::OnExit();
}

int VortanaAppliApp::FilterEvent(wxEvent& event)
{
    const wxEventType t = event.GetEventType();
    const bool press = t == wxEVT_KEY_DOWN || t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN ||
                       t == wxEVT_MIDDLE_DOWN;
    // wxWidgets calls this filter ahead of the normal handlers, so Event_Processed keeps the press
    // that closed the splash from also acting on the window under it.
    if (press && SplashWnd::PreTranslateAppMessage(true))
        return Event_Processed;
    return Event_Skip;
}

// Stores the name, shows the matching stock cursor (the arrow for a name not listed) and returns
// the name that was set before. Passing that result back restores the earlier cursor. The pointer
// is good only until the next call, which overwrites previous.
VtnCursorHandle VortanaAppliApp::SetCursorByName(const char16_t* name)
{
    static std::u16string previous;
    // name may be the handle given back by the call before, which points
    // into previous: taken before previous changes.
    std::u16string wanted = name ? name : u"";
    previous = m_CursorName;
    m_CursorName = std::move(wanted);
    wxStockCursor stock = wxCURSOR_ARROW;
    if (m_CursorName == u"Cursor_Wait")
        stock = wxCURSOR_WAIT;
    else if (m_CursorName == u"NO_DROP")
        stock = wxCURSOR_NO_ENTRY;
    else if (m_CursorName == u"Cursor_pointing")
        stock = wxCURSOR_CROSS;
    // During a wxBusyCursor the name is recorded but the frame's cursor stays as it is.
    if (m_Main && !wxIsBusy())
        m_Main->SetCursor(wxCursor(stock));
    return previous.c_str();
}

VtnCursorHandle VortanaAppliApp::SetCursorHandle(VtnCursorHandle cursor)
{
    // A handle here is simply a pointer to a zero-terminated cursor name, such as SetCursorByName
    // returns; null gives the arrow.
    return SetCursorByName(static_cast<const char16_t*>(cursor));
}

VtnString VortanaAppliApp::GetAppPath(bool folderOnly)
{
    std::string path = ProgramPath();
    if (folderOnly) {
        const size_t slash = path.find_last_of('/');
        // The final slash is kept: "/opt/app/Vtnapp60" gives "/opt/app/", and LoadLanguageLibrary
        // appends a file name directly.
        path = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    }
    return VtnString::FromUtf8(path.c_str());
}

VtnWindowHandle VortanaAppliApp::GetMainWnd() const { return m_Main; }

int VortanaAppliApp::LoadLanguageLibrary(int code)
{
    // Indexed by the language code, with nothing at 0 for the built-in English. A new language
    // needs an entry here and a higher limit both below and in OnLanguage.
    static const char* const kFiles[] = {nullptr, "Vtnapp60FR.res", "Vtnapp60PTB.res", "Vtnapp60JPN.res",
                                         "Vtnapp60DEU.res", "Vtnapp60HUN.res"};
    if (code < 0 || code > 5) {
        VtnUi::MessageBox(538, MB_OK | MB_ICONERROR);
        return 1;
    }
    if (code == 0) {
        // English is built in.
        VtnResources::SelectLanguage(nullptr);
        m_CurrentLanguage = 0;
        return 0;
    }
    std::string error;
    const std::string folder = GetAppPath(true).ToUtf8();
    if (!VtnResources::SelectLanguageFile(folder + kFiles[code], error)) {
        VtnUi::MessageBox(538, MB_OK | MB_ICONERROR);
        return 1;
    }
    // Changed only after the file was loaded, so after a failure, which returns 1, it still holds
    // the previous code.
    m_CurrentLanguage = int16_t(code);
    return 0;
}

// Returns 1 once the new start has been requested, and 0 if the user declines, cancels or a save
// does not succeed.
int VortanaAppliApp::AskRestart()
{
    if (VtnUi::MessageBox(539, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    const int save = VtnUi::MessageBox(540, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (save == IDCANCEL)
        return 0;
    if (m_Main) {
        // Each round closes the active project until none is left, so SaveActive in the loop works
        // on the same page. With the answer No, changed projects are closed unsaved.
        while (WndChildPanel* page = m_Main->ActiveProject()) {
            if (save == IDYES && page->Document().IsModified() && !SaveActive(false))
                return 0;  // the save was cancelled or failed: nothing restarts
            m_Main->CloseProject(page, false);
        }
    }
    // Placed after the last point where the restart can be given up and before the launch, so the
    // new process can read the language just chosen.
    PrefGlobal.Save();
    // The program again, by its own path, with no shell between.
    const std::vector<std::string> command = {ProgramPath()};
    if (m_Main)
        m_Main->Close();
    // If m_Launch is set, it receives the command in place of wxExecute.
    if (m_Launch)
        m_Launch(command);
    else {
        // An argument list, not one command string, so spaces in the path do not split it.
        const char* argvList[] = {command[0].c_str(), nullptr};
        wxExecute(argvList, wxEXEC_ASYNC);
    }
    return 1;
}

std::string VortanaAppliApp::FindHelpFile(const std::string& programPath)
{
    namespace fs = std::filesystem;
    const fs::path program(programPath);
    const std::string stem = program.stem().string();
    // The last two characters of the program's name choose the help folder: "Vtnapp60" gives "60"
    // and so "Help60". A shorter name is used whole.
    const std::string suffix = stem.size() >= 2 ? stem.substr(stem.size() - 2) : stem;
    const fs::path folder = program.parent_path();
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const fs::path installed = fs::path(VTNAPP_DATADIR) / "3DVortanaAppli";
    // The order is the priority: the program's own folder comes before the installed data, and a
    // numbered help folder before the plain one.
    const fs::path candidates[] = {folder / "Index.htm",
                                   folder / ("Help" + suffix) / "Index.htm",
                                   folder / "Help" / "Index.htm",
                                   installed / ("Help" + suffix) / "Index.htm",
                                   installed / "Help" / "Index.htm"};
    (void)dataHome;
    for (const fs::path& c : candidates) {
        // Opening the file tests that it can be read, not merely that it exists.
        std::ifstream in(c);
        if (in)
            return c.string();
    }
    return {};
}

void VortanaAppliApp::OnHelp()
{
    const std::string file = FindHelpFile(ProgramPath());
    if (file.empty()) {
        VtnUi::MessageBox(291, MB_OK | MB_ICONERROR);
        return;
    }
    wxLaunchDefaultBrowser("file://" + VtnWxText::ToWx(file));
}

void VortanaAppliApp::OnAbout()
{
    DlgAbout dlg;
    dlg.DoModal();
}

void VortanaAppliApp::OnLanguage()
{
    DlgLanguage dlg;
    if (dlg.DoModal() != IDOK)
        return;
    // Nothing is stored or asked when the selection is unchanged or outside the codes that
    // LoadLanguageLibrary accepts.
    if (dlg.m_Selected == dlg.m_AtOpening || dlg.m_Selected < 0 || dlg.m_Selected > 5)
        return;
    // Takes effect at the next start, when OnInit loads the language; AskRestart saves it if the
    // user agrees to restart.
    PrefGlobal.m_Language = dlg.m_Selected;
    AskRestart();
}

void VortanaAppliApp::AddToRecentFileList(const std::string& path)
{
    m_RecentFiles.Add(path);
    if (m_Main)
        m_Main->ShowRecentFiles(m_RecentFiles);
}

void VortanaAppliApp::OpenRecentFile(int command)
{
    const std::string* file = m_RecentFiles.FileOfCommand(command);
    if (!file || !m_Main)
        return;
    // Command ids run on from kFirstCommand, so kFirstCommand + 2 is the entry at index 2.
    const size_t index = size_t(command - RecentFileList::kFirstCommand);
    // An entry that can't be opened is dropped from the list, and the menu is rebuilt to match.
    if (!m_Main->OpenProject(VtnString::FromUtf8(file->c_str()))) {
        m_RecentFiles.Remove(index);
        m_Main->ShowRecentFiles(m_RecentFiles);
    }
}

void VortanaAppliApp::OpenFromDialog()
{
    VtnFileDialog dlg(true, "vtn", {}, 0, "3DVortana Application Files (*.vtn)|*.vtn||");
    // m_Main is tested after the dialog has closed, as the frame may have been destroyed in the
    // meantime.
    if (dlg.DoModal() != IDOK || !m_Main)
        return;
    m_Main->OpenProject(VtnString::FromUtf8(dlg.GetPathName().c_str()));
}

bool VortanaAppliApp::SaveActive(bool askName)
{
    // False without a frame, which AskRestart treats like a failed save.
    return m_Main && m_Main->SaveProject(m_Main->ActiveProject(), askName);
}

void VortanaAppliApp::RegisterCommands()
{
    m_Commands.OnCommand(57664, [this] { OnAbout(); });
    m_Commands.OnCommand(57670, [this] { OnHelp(); });
    m_Commands.OnCommand(57600, [this] {
        if (m_Main)
            m_Main->NewProject();
    });
    m_Commands.OnCommand(57601, [this] { OpenFromDialog(); });
    m_Commands.OnCommand(57602, [this] {
        if (m_Main && m_Main->ActiveProject())
            m_Main->CloseProject(m_Main->ActiveProject());
    });
    m_Commands.OnCommand(57603, [this] { SaveActive(false); });
    m_Commands.OnCommand(57604, [this] { SaveActive(true); });
    m_Commands.OnCommand(57665, [this] {
        if (m_Main)
            m_Main->Close();
    });
    m_Commands.OnCommand(33021, [this] { OnLanguage(); });
    // The range includes its last id, hence the - 1: kSize entries end at kFirstCommand + kSize -
    // 1.
    const int lastRecent = RecentFileList::kFirstCommand + int(RecentFileList::kSize) - 1;
    m_Commands.OnCommandRange(RecentFileList::kFirstCommand, lastRecent, [this](int id) { OpenRecentFile(id); });
    // An id with no file behind it is disabled, by the same lookup that OpenRecentFile makes.
    m_Commands.OnUpdateRange(RecentFileList::kFirstCommand, lastRecent,
                             [this](VtnCmdUI& ui) { ui.Enable(m_RecentFiles.FileOfCommand(ui.Id()) != nullptr); });
    // The main frame asks for the restart question through this id.
    m_Commands.OnCommand(-1, [this] { AskRestart(); });
}

#pragma once
// PluginManager: finds the plug-ins under addons60 beside the program, binds
// their exports, lets each accept or refuse the host, merges their menus
// (classic looks, below 215) or builds ribbon pages from them (ribbon looks),
// and numbers every plug-in command from 35000 so the frames can route it
// back. On the classic looks a plug-in's toolbars join the frame's, each
// with a show or hide item in the menus; the status-bar prompt and the
// tooltip of a plug-in command come from the plug-in's own strings. Only regular .so files owned by the user and writable by nobody
// else, in folders of the same kind, are loaded (a refusal is logged).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/PluginApi.h"
#include "platform/ui/VtnMenuDesc.h"

class SplashWnd;
class VtnImage;
class VtnMainApp;

struct PluginRecord {
    std::string name;
    void* module = nullptr;
    VtnPluginGetMenuIDFn getMenuId = nullptr;
    VtnPluginGetToolbarIDFn getToolbarId = nullptr;
    VtnPluginGetToolbarIDExFn getToolbarIdEx = nullptr;
    VtnPluginGetBitmapIDFn getBitmapId = nullptr;
    VtnPluginInitFn init = nullptr;
    VtnPluginResourceFn resource = nullptr;
    VtnPluginOnUpdateCmdFn onUpdateCmd = nullptr;
    VtnPluginOnCmdFn onCmd = nullptr;
    VtnPluginConnectFn connectMain = nullptr;
    VtnPluginConnectFn connectTree = nullptr;
    ~PluginRecord();
};

// One ribbon panel built from a plug-in menu.
struct PluginRibbonButton {
    enum Kind { Large, Small, CheckBox, Plain, DropDown } kind;
    int command;  // host number (-1 for a drop-down)
    std::string label;
    int smallImage = -1, largeImage = -1;
    std::vector<VtnMenuItemDesc> menu;  // a drop-down's rewritten items
    // Buttons (not check boxes or drop-downs): the tooltip is the label, the
    // description what the plug-in's string of the item says before its
    // last line break.
    std::string toolTip, description;
};
struct PluginRibbonPanel {
    std::string name;
    std::vector<PluginRibbonButton> buttons;
};

// One toolbar of a plug-in (classic looks); the host owns it, and it owns
// the show or hide command numbered for it.
struct PluginToolbar {
    struct Button {
        int command;  // host number; 0 for a separator
        int image;    // index in the image strips; -1 for a separator
    };
    std::string title;
    int controlId = 0;      // host number of the toolbar's own id
    int toggleCommand = 0;  // host number of its show or hide item
    std::vector<Button> buttons;
    // Image strips, one square image a button in order (large and menu
    // strips may be missing).
    std::shared_ptr<const VtnImage> smallImages, largeImages, menuImages;
    const PluginRecord* record = nullptr;
};

class PluginManager {
public:
    explicit PluginManager(VtnMainApp* app);
    ~PluginManager();

    enum : int { kFirstCommandId = 35000 };

    void LoadPlugins(const std::string& folder, SplashWnd* splash);
    // The plug-in files under a folder (absolute), entering sub-folders whose
    // names end in ".so"; unsafe files and folders are left out.
    static std::vector<std::string> FindPluginFiles(const std::string& folder);
    // 0 loaded; 1 cannot load; 2 a mandatory export missing; else the
    // plug-in's refusal.
    int LoadPlugin(const std::string& path);
    PluginRecord* BindPlugin(const std::string& path, int& status);
    // Binds the exports of an already opened module (tests pass their own).
    PluginRecord* BindModule(void* module, const std::string& path, int& status);

    int MapCommandId(uint32_t key, const void* owner, int16_t kind, bool create);
    uint32_t LookupCommandId(int number, const void** owner, int16_t* kind) const;

    // Where a plug-in menu asking for position p goes among n menus.
    static int MenuPosition(int p, int n);
    // The plug-in's menus rewritten with host numbers ('0' items dropped,
    // '1' to '4' prefixes removed, empty texts made separators).
    std::vector<VtnMenuItemDesc> RewriteMenu(const std::vector<VtnMenuItemDesc>& items, PluginRecord* record);
    // The panels of one ribbon page from a plug-in popup; module holds the
    // menu and the strings of its items (may be null).
    std::vector<PluginRibbonPanel> RibbonPanels(const std::vector<VtnMenuItemDesc>& popup, PluginRecord* record,
                                                bool smallStrip, bool largeStrip,
                                                const VtnResourceSet* module = nullptr);

    // The toolbars of a plug-in, numbered and handed to the frame (when
    // there is one); a toolbar without its resource or its images is skipped.
    void CreatePluginToolbars(PluginRecord* record);
    const std::vector<std::unique_ptr<PluginToolbar>>& Toolbars() const { return m_Toolbars; }
    // The toolbar a show or hide command number belongs to, else null.
    PluginToolbar* ToolbarOfToggle(int number) const;

    // Texts of a plug-in command number: the status-bar prompt (the part
    // of the plug-in's string before its first line break) and the tooltip
    // (the part after it), looked up in the plug-in's own resources; a
    // toolbar's show or hide item has the program's string 779 as prompt
    // and the toolbar's title as tooltip. False for other numbers.
    bool Prompt(int number, std::string& text) const;
    bool ToolTip(int number, std::string& text) const;

    // The frame routes: true when a plug-in took the command or update.
    bool RunCommand(int number, DCompTree* tree, int& result);
    bool UpdateCommand(VtnCmdUI& ui, DCompTree* tree);

    const std::vector<std::unique_ptr<PluginRecord>>& Plugins() const { return m_Plugins; }

    VtnMainApp* m_App;
    WndMain* m_MainFrame = nullptr;
    // The look the merge uses (the frame's); below 215 classic.
    unsigned m_Look = 0;

private:
    void MergePluginMenus(PluginRecord* record);
    void BuildPluginRibbon(PluginRecord* record);
    // Part (0 prompt, 1 tooltip) of the string of a plug-in command.
    bool CommandText(int number, int part, std::string& text) const;

    struct CommandMapEntry {
        uint32_t key;
        const void* owner;
        int16_t kind;
    };
    std::vector<std::unique_ptr<PluginRecord>> m_Plugins;
    std::vector<CommandMapEntry> m_CommandMap;
    std::vector<std::unique_ptr<PluginToolbar>> m_Toolbars;
};

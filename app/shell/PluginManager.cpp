/*
 * Finds plug-in libraries in a folder tree, binds their exports and adds their menus, ribbon pages
 * and toolbars to the main frame. A path goes from FindPluginFiles through LoadPlugin to
 * BindPlugin and BindModule, and the resulting record is kept in m_Plugins. Plug-ins choose their
 * own command ids, which may collide, so each is exchanged for a program-wide number in
 * m_CommandMap while the menus and toolbars are built. When the user picks such a number,
 * RunCommand, UpdateCommand and the text lookups translate it back to the owner and its own id.
 */
#include "app/shell/PluginManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/shell/ShellStrings.h"
#include "app/shell/SplashWnd.h"
#include "app/shell/WndMain.h"
#include "platform/system/VtnLibrary.h"
#include "platform/system/VtnVersionBlock.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnResourceSet.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiTrace.h"
#include "scene/document/VtnMainApp.h"

namespace {

// A file or folder another user could change is never loaded from.
bool SafeToLoad(const std::string& path, bool folder)
{
    const bool ok = VtnOwnedAndWritableByUserOnly(path, folder);
    if (!ok)
        std::fprintf(stderr, "Plug-in %s refused: not a %s of this user writable by this user only\n", path.c_str(),
                     folder ? "folder" : "regular file");
    return ok;
}

bool EndsWithSo(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0; }

std::string StripPrefix(const std::string& text) { return text.substr(1); }

// A bitmap of a plug-in's resources: a picture it drew, or a file it names.
std::shared_ptr<const VtnImage> PluginBitmap(const VtnResourceSet* module, uint32_t id)
{
    // Only the low 16 bits of an id are used. A drawn picture wins over a file with the same id,
    // and a file that fails to load counts as no bitmap, so callers need to test for null only.
    if (!module || !id)
        return nullptr;
    if (auto picture = module->FindBitmapPicture(int(id & 0xFFFF)))
        return picture;
    const std::string* path = module->FindBitmap(int(id & 0xFFFF));
    if (!path)
        return nullptr;
    auto image = std::make_shared<VtnImage>();
    return image->Load(*path) ? image : nullptr;
}

}  // namespace

// The record owns its library. Function pointers taken from it and resource sets it handed out
// must not be used once the record is gone.
PluginRecord::~PluginRecord()
{
    VtnFreeLibrary(module);
}

PluginManager::PluginManager(VtnMainApp* app) : m_App(app) {}

PluginManager::~PluginManager()
{
    // The vector's own destructor promises no order, so the records are popped one by one: a
    // plug-in loaded later goes before those it may rely on.
    while (!m_Plugins.empty())
        m_Plugins.pop_back();  // reverse load order
}

// Returns the absolute paths of the libraries below the folder. A missing or refused folder gives
// an empty list, not an error, and since the method calls itself for subfolders, each of them
// passes the same check before it is read.
std::vector<std::string> PluginManager::FindPluginFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || !SafeToLoad(folder, true))
        return found;
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        entries.push_back(e);
    // Directory iteration has no defined order; sorting makes the load order, and with it the
    // command numbers, the same on each start.
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& e : entries) {
        const std::string name = e.path().filename().string();
        if (!EndsWithSo(name))
            continue;
        const std::string full = fs::absolute(e.path()).string();
        // The name filter above applies to folders too, so only a subfolder whose own name ends in
        // .so is entered.
        if (e.is_directory(ec)) {
            const std::vector<std::string> sub = FindPluginFiles(full);
            found.insert(found.end(), sub.begin(), sub.end());
        } else if (SafeToLoad(full, false))
            found.push_back(full);
    }
    return found;
}

void PluginManager::LoadPlugins(const std::string& folder, SplashWnd* splash)
{
    const std::string base = m_App ? m_App->GetAppPath(true).ToUtf8() : std::string("./");
    // The status of each load is dropped on purpose of the loop: one plug-in that fails does not
    // keep the following ones from loading.
    for (const std::string& path : FindPluginFiles(base + folder)) {
        if (splash)
            splash->SetLoadingName(path);
        LoadPlugin(path);
    }
}

// Returns 0 on success, 1 when the path is not absolute or the library does not open, 2 when a
// required export is missing, and otherwise the value the plug-in's init returned.
int PluginManager::LoadPlugin(const std::string& path)
{
    int status = 0;
    PluginRecord* record = BindPlugin(path, status);
    if (status != 0 || !record)
        return status;
    m_Plugins.emplace_back(record);
    // A plug-in loaded before the main frame exists is bound and kept, but no menus or toolbars
    // are built for it here.
    if (!m_MainFrame)
        return 0;
    if (WndMain::IsRibbonLook(m_MainFrame->Look()))
        BuildPluginRibbon(record);
    else {
        MergePluginMenus(record);
        CreatePluginToolbars(record);
    }
    return 0;
}

PluginRecord* PluginManager::BindPlugin(const std::string& path, int& status)
{
    if (path.empty() || path[0] != '/') {
        status = 1;
        return nullptr;
    }
    void* module = VtnLoadLibrary(path);
    if (!module) {
        status = 1;
        return nullptr;
    }
    return BindModule(module, path, status);
}

PluginRecord* PluginManager::BindModule(void* module, const std::string& path, int& status)
{
    auto record = std::make_unique<PluginRecord>();
    // The module is stored before anything can fail, so each early return below destroys the
    // record and thereby unloads the library.
    record->module = module;
    auto sym = [module](const char* name) { return VtnGetProcAddress(module, name); };
    record->getMenuId = reinterpret_cast<VtnPluginGetMenuIDFn>(sym("VtnPluginGetMenuID"));
    record->getToolbarId = reinterpret_cast<VtnPluginGetToolbarIDFn>(sym("VtnPluginGetToolbarID"));
    record->getToolbarIdEx = reinterpret_cast<VtnPluginGetToolbarIDExFn>(sym("VtnPluginGetToolbarIDEx"));
    record->getBitmapId = reinterpret_cast<VtnPluginGetBitmapIDFn>(sym("VtnPluginGetBitmapID"));
    record->init = reinterpret_cast<VtnPluginInitFn>(sym("VtnPluginInit"));
    record->resource = reinterpret_cast<VtnPluginResourceFn>(sym("VtnPluginResource"));
    record->onUpdateCmd = reinterpret_cast<VtnPluginOnUpdateCmdFn>(sym("VtnPluginOnUpdateCmd"));
    record->onCmd = reinterpret_cast<VtnPluginOnCmdFn>(sym("VtnPluginOnCmd"));
    record->connectMain = reinterpret_cast<VtnPluginConnectFn>(sym("VtnPluginConnectMain"));
    record->connectTree = reinterpret_cast<VtnPluginConnectFn>(sym("VtnPluginConnectTree"));
    // These three exports are required. The others may be null, and each place that calls one
    // tests it first.
    if (!record->getMenuId || !record->getToolbarId || !record->init) {
        status = 2;
        return nullptr;
    }
    uint16_t version[4] = {0, 0, 0, 0};
    uint32_t high = 0, low = 0;
    // The two 32-bit halves are split into four numbers, most significant first: high 0x00050002
    // and low 0x00010000 give 5, 2, 1, 0. Without a readable version block the plug-in receives
    // four zeros.
    if (m_App && VtnReadVersionBlock(m_App->GetAppPath(false).ToUtf8(), high, low) == VtnVersionBlockFound) {
        version[0] = uint16_t(high >> 16), version[1] = uint16_t(high), version[2] = uint16_t(low >> 16),
        version[3] = uint16_t(low);
    }
    const int16_t r = record->init(version, m_App, nullptr);
    if (r != 0) {
        status = r;
        return nullptr;
    }
    const size_t slash = path.find_last_of('/');
    record->name = slash == std::string::npos ? path : path.substr(slash + 1);
    status = 0;
    return record.release();
}

// A command number is kFirstCommandId plus the entry's index, so the third entry gets
// kFirstCommandId + 2. Entries must therefore never be removed or reordered while menus hold their
// numbers. The same key, owner and kind give the same number again, which lets a menu item and a
// toolbar button share one command. Without create, an unknown triple gives 0.
int PluginManager::MapCommandId(uint32_t key, const void* owner, int16_t kind, bool create)
{
    for (size_t i = 0; i < m_CommandMap.size(); ++i)
        if (m_CommandMap[i].key == key && m_CommandMap[i].owner == owner && m_CommandMap[i].kind == kind)
            return kFirstCommandId + int(i);
    if (!create)
        return 0;
    m_CommandMap.push_back({key, owner, kind});
    return kFirstCommandId + int(m_CommandMap.size() - 1);
}

// The reverse of MapCommandId. For a number outside the map the owner becomes null but kind is
// left as it was, so callers set kind beforehand and test the owner. The kind tells what the owner
// points to: a PluginRecord for 0, a PluginToolbar for 1.
uint32_t PluginManager::LookupCommandId(int number, const void** owner, int16_t* kind) const
{
    if (number < kFirstCommandId || number >= kFirstCommandId + int(m_CommandMap.size())) {
        if (owner)
            *owner = nullptr;
        return 0;
    }
    const CommandMapEntry& e = m_CommandMap[size_t(number - kFirstCommandId)];
    if (owner)
        *owner = e.owner;
    if (kind)
        *kind = e.kind;
    return e.key;
}

// Turns the position a plug-in asks for into an index in a bar of n menus; negative values count
// from the end. With n = 10, a request for 1 becomes 2, -3 becomes 7, and -1 becomes 9 and is then
// pulled back to 8.
int PluginManager::MenuPosition(int p, int n)
{
    // At most three passes; the menu never lands at 1 or after the last two.
    for (int pass = 0; pass < 3; ++pass) {
        if (p == 1)
            p = 2;
        if (p < 0) {
            p = n + p;
            if (p <= 0)
                p = 2;
        }
        if (p > n - 2)
            p = n - 2;
        if (p >= 0 && p < n && p != 1)
            break;
    }
    return p;
}

std::vector<VtnMenuItemDesc> PluginManager::RewriteMenu(const std::vector<VtnMenuItemDesc>& items,
                                                        PluginRecord* record)
{
    std::vector<VtnMenuItemDesc> out;
    for (const VtnMenuItemDesc& item : items) {
        if (item.IsPopup()) {
            out.push_back(VtnMenuItemDesc::Popup(item.text, RewriteMenu(item.items, record)));
            continue;
        }
        // The number is taken before the text is looked at, so separators and skipped captions can
        // use one up as well. Moving this call would change the numbers of later commands.
        const int number = MapCommandId(uint32_t(item.id), record, 0, true);
        if (item.separator || item.text.empty()) {
            out.push_back(VtnMenuItemDesc::Separator());
            continue;
        }
        // The first character of an item's text is a layout mark for the ribbon. In a plain menu
        // '0' marks a panel caption and is dropped, and '1' to '4' are cut off.
        const char c = item.text[0];
        if (c == '0')
            continue;
        const std::string text = (c >= '1' && c <= '4') ? StripPrefix(item.text) : item.text;
        out.push_back(VtnMenuItemDesc::Command(number, text, item.checkable));
    }
    return out;
}

// Splits one popup into ribbon panels. A separator starts a numbered panel, an item marked '0'
// starts a panel with its own caption, and the other items become buttons of the panel opened
// last.
std::vector<PluginRibbonPanel> PluginManager::RibbonPanels(const std::vector<VtnMenuItemDesc>& popup,
                                                           PluginRecord* record, bool smallStrip, bool largeStrip,
                                                           const VtnResourceSet* module)
{
    std::vector<PluginRibbonPanel> panels;
    // s and l are the next free pictures in the small and large strips, or -1 without a strip.
    // With both present, "1Open", "2Save", "1Print" take small pictures 0, 1, 2, while Open and
    // Print take large 0 and 1. The order of items must thus match the order in the strips.
    int s = smallStrip ? 0 : -1, l = largeStrip ? 0 : -1, panelNumber = 0;
    bool current = false;
    auto newNumbered = [&] {
        char name[32];
        std::snprintf(name, sizeof name, "Panel %d", ++panelNumber);
        panels.push_back({name, {}});
        current = true;
    };
    for (size_t j = 0; j < popup.size(); ++j) {
        const VtnMenuItemDesc& item = popup[j];
        const int number = item.IsPopup() ? -1 : MapCommandId(uint32_t(item.id), record, 0, true);
        const std::string& t = item.text;
        if (item.separator || (t.empty() && !item.IsPopup())) {
            // A caption right after the separator opens its own panel, so starting a numbered one
            // here would leave an empty panel in front of it.
            const bool nextNamesPanel = j + 1 < popup.size() && !popup[j + 1].text.empty() && popup[j + 1].text[0] == '0';
            if (!nextNamesPanel)
                newNumbered();
            continue;
        }
        const char c = t.empty() ? 0 : t[0];
        if (c == '0' && !item.IsPopup()) {
            panels.push_back({StripPrefix(t), {}});
            current = true;
            continue;
        }
        // Buttons that come before any separator or caption still need a panel, since the end of
        // the loop writes to panels.back().
        if (!current)
            newNumbered();
        PluginRibbonButton b{PluginRibbonButton::Plain, number, t, -1, -1, {}, {}, {}};
        if (item.IsPopup()) {
            b.kind = PluginRibbonButton::DropDown;
            b.menu = RewriteMenu(item.items, record);
        } else if (c == '1' && s >= 0 && l >= 0) {
            b = {PluginRibbonButton::Large, number, StripPrefix(t), s++, l++, {}, {}, {}};
        } else if (c == '2' && s >= 0) {
            b = {PluginRibbonButton::Small, number, StripPrefix(t), s++, -1, {}, {}, {}};
        } else if (c == '4') {
            b = {PluginRibbonButton::CheckBox, number, StripPrefix(t), -1, -1, {}, {}, {}};
        } else if (c == '1' || c == '2') {
            b.label = StripPrefix(t);
        }
        if (b.kind != PluginRibbonButton::CheckBox && b.kind != PluginRibbonButton::DropDown) {
            b.toolTip = b.label;
            const std::string* text = module ? module->FindString(item.id) : nullptr;
            // The resource string holds the description, a line break and then a short text.
            // "Draws a box\nBox" gives "Draws a box"; without a line break the description stays
            // empty.
            const size_t cut = text ? text->rfind('\n') : std::string::npos;
            if (cut != std::string::npos)
                b.description = text->substr(0, cut);
        }
        panels.back().buttons.push_back(b);
    }
    return panels;
}

void PluginManager::MergePluginMenus(PluginRecord* record)
{
    for (uint32_t index = 0; index < 1000; ++index) {
        uint32_t menuId = 0, titleId = 0;
        const VtnResourceSet* module = nullptr;
        int32_t position = 0;
        // Menus are numbered without gaps here: the first index the plug-in turns down, or answers
        // without a module, ends the search.
        if (record->getMenuId(index, &menuId, &titleId, &module, &position) != 0 || !module)
            break;
        const VtnMenuDesc* menu = module->FindMenu(int(menuId & 0xFFFF));
        if (!menu)
            break;
        std::string title;
        if (titleId)
            if (const std::string* s = module->FindString(int(titleId)))
                title = *s;
        // The title comes from the title string if there is one, else from the first item that has
        // text, else from a fixed name.
        if (title.empty())
            for (const VtnMenuItemDesc& item : menu->items)
                if (!item.text.empty()) {
                    title = item.text;
                    break;
                }
        if (title.empty())
            title = "PluginMenuNoTitle";
        const int n = m_MainFrame->MenuCount();
        // Only the low 16 bits of the position count and they are read as signed, so 0xFFFF means
        // -1, the end of the bar. The menu count is read again for each menu, as those already
        // inserted shift the end.
        const int p = MenuPosition(int16_t(position), n);
        std::vector<VtnMenuItemDesc> items = RewriteMenu(menu->items, record);
        // A one-popup menu shows that popup's items under the title.
        if (items.size() == 1 && items[0].IsPopup())
            items = items[0].items;
        if (!items.empty())
            m_MainFrame->InsertPluginMenu(p, title, items);
    }
}

void PluginManager::BuildPluginRibbon(PluginRecord* record)
{
    for (uint32_t index = 0; index < 1000; ++index) {
        uint32_t menuId = 0, titleId = 0;
        const VtnResourceSet* module = nullptr;
        int32_t position = 0;
        if (record->getMenuId(index, &menuId, &titleId, &module, &position) != 0 || !module)
            continue;  // every index is asked
        const VtnMenuDesc* menu = module->FindMenu(int(menuId & 0xFFFF));
        if (!menu)
            continue;
        for (size_t k = 0; k < menu->items.size(); ++k) {
            const VtnMenuItemDesc& top = menu->items[k];
            if (!top.IsPopup())
                continue;
            auto strip = [&](uint32_t image) {
                uint32_t bitmap = 0;
                const VtnResourceSet* m = nullptr;
                return record->getBitmapId && record->getBitmapId(image, &bitmap, &m) == 0 &&
                       PluginBitmap(m, bitmap) != nullptr;
            };
            // Each top-level item has two picture numbers, large first: item 2 asks for 4 and 5. k
            // counts items that are not popups too, so skipping one does not shift the pictures of
            // the next. Only the presence of a strip matters here; the loaded picture is let go.
            const bool large = strip(uint32_t(2 * k)), small = strip(uint32_t(2 * k + 1));
            m_MainFrame->AddPluginRibbonPage(top.text, RibbonPanels(top.items, record, small, large, module));
        }
    }
}

void PluginManager::CreatePluginToolbars(PluginRecord* record)
{
    for (uint32_t index = 0; index < 100; ++index) {
        uint32_t toolbarId = 0, menuImages = 0, smallImages = 0, largeImages = 0, titleId = 0;
        const VtnResourceSet* module = nullptr;
        // The extended export is preferred. The plain one leaves the three image ids at 0, so the
        // toolbar then has no large or menu pictures.
        const int16_t r = record->getToolbarIdEx ? record->getToolbarIdEx(index, &toolbarId, &menuImages, &smallImages,
                                                                          &largeImages, &titleId, &module)
                                                 : record->getToolbarId(index, &toolbarId, &titleId, &module);
        if (r != 0)
            break;
        if (!module)
            continue;
        const VtnToolbarDesc* desc = module->FindToolbar(int(toolbarId & 0xFFFF));
        // Without image ids the toolbar's own id names its strip.
        auto toolbar = std::make_unique<PluginToolbar>();
        toolbar->smallImages = PluginBitmap(module, smallImages ? smallImages : toolbarId);
        toolbar->largeImages = PluginBitmap(module, largeImages);
        toolbar->menuImages = PluginBitmap(module, menuImages);
        // A toolbar without a description or a small strip is passed over, but the search goes on
        // with the next index.
        if (!desc || !toolbar->smallImages)
            continue;
        if (titleId) {
            if (const std::string* s = module->FindString(int(titleId)))
                toolbar->title = *s;
            else if (VtnResources::HasString(int(titleId)))
                toolbar->title = VtnResources::LoadString(int(titleId));
        }
        toolbar->record = record;
        int image = 0;
        // Id 0 is a separator and uses no picture: ids 101, 0, 102 get pictures 0, -1 and 1.
        for (int id : desc->buttons)
            toolbar->buttons.push_back(id ? PluginToolbar::Button{MapCommandId(uint32_t(id), record, 0, true), image++}
                                          : PluginToolbar::Button{0, -1});
        toolbar->controlId = MapCommandId(toolbarId, record, 0, true);
        // The show or hide item is keyed by the toolbar's ordinal over all plug-ins.
        toolbar->toggleCommand = MapCommandId(uint32_t(m_Toolbars.size() + 1), toolbar.get(), 1, true);
        m_Toolbars.push_back(std::move(toolbar));
        if (m_MainFrame)
            m_MainFrame->AddPluginToolbar(*m_Toolbars.back());
    }
}

PluginToolbar* PluginManager::ToolbarOfToggle(int number) const
{
    const void* owner = nullptr;
    int16_t kind = 0;
    LookupCommandId(number, &owner, &kind);
    // The kind must be tested before the cast, since an owner of kind 0 is a PluginRecord.
    if (!owner || kind != 1)
        return nullptr;
    return const_cast<PluginToolbar*>(static_cast<const PluginToolbar*>(owner));
}

bool PluginManager::CommandText(int number, int part, std::string& text) const
{
    const void* owner = nullptr;
    int16_t kind = 0;
    const uint32_t key = LookupCommandId(number, &owner, &kind);
    if (!owner)
        return false;
    // A show or hide item belongs to the program, so its prompt is a program string and its
    // tooltip the toolbar's title; the plug-in is not asked.
    if (kind == 1) {
        text = part == 0 ? VtnResources::LoadString(779) : static_cast<const PluginToolbar*>(owner)->title;
        return true;
    }
    // Without its resource export a plug-in's strings are looked up in the
    // program's own, as a resource switch that does not happen would.
    auto* record = static_cast<const PluginRecord*>(owner);
    const VtnResourceSet* module = record->resource ? record->resource() : nullptr;
    const std::string* s = module ? module->FindString(int(key)) : nullptr;
    text = ShellStrings::Line(s                                    ? *s
                : VtnResources::HasString(int(key)) ? VtnResources::LoadString(int(key))
                                                    : std::string(),
                part);
    return true;
}

bool PluginManager::Prompt(int number, std::string& text) const { return CommandText(number, 0, text); }

bool PluginManager::ToolTip(int number, std::string& text) const { return CommandText(number, 1, text); }

// True means the number belongs to a plug-in command, not that the command did anything: without
// an onCmd export the result is 0 and the answer is still true. When the answer is false, result
// is left untouched.
bool PluginManager::RunCommand(int number, DCompTree* tree, int& result)
{
    const void* owner = nullptr;
    int16_t kind = 0;
    const uint32_t key = LookupCommandId(number, &owner, &kind);
    if (!owner || kind != 0)
        return false;
    auto* record = static_cast<const PluginRecord*>(owner);
    result = record->onCmd ? int(record->onCmd(key, m_MainFrame, tree)) : 0;
    return true;
}

bool PluginManager::UpdateCommand(VtnCmdUI& ui, DCompTree* tree)
{
    const void* owner = nullptr;
    int16_t kind = 0;
    const uint32_t key = LookupCommandId(ui.Id(), &owner, &kind);
    // Without a document tree the plug-in is not asked at all, whereas RunCommand passes a null
    // tree on to it.
    if (!owner || kind != 0 || !tree)
        return false;
    auto* record = static_cast<const PluginRecord*>(owner);
    return record->onUpdateCmd && record->onUpdateCmd(&ui, key, m_MainFrame, tree) != 0;
}

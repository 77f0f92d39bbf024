#pragma once
// WndChild: the child frame of one open project. It owns the document tree,
// installs the hooks that give the views their click and rectangle
// selection, and applies the command rules before a command reaches its
// handler: running modeless commands are closed, the recycle bin is emptied
// when full undo is off, the selection is cleared afterwards, and exceptions
// become messages. The frame's window (a page of the main frame) is optional,
// so the rules and the command table run on a document in memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "platform/ui/VtnCommandTarget.h"

class DComp;
class DCompTree;
class DlgRectFilter;
class GCompSel;
class OpenGLScene;
class VtnCmdUI;

class WndChild : public VtnCommandTarget {
public:
    // Command ids the frame itself answers.
    enum : int {
        ID_EXPLORER = 32771,
        ID_IMPORT_BOX = 32776,
        ID_MESH_CLOUD_SCENARIO = 32784,
        ID_CLEAN_CLOUD_FIXED_BOX = 32793,
        ID_DELETE = 32885,
        ID_ZOOM_ALL = 32898,
        ID_ZOOM_WINDOW = 32901,
        ID_VIEW_TOP = 32981,
        ID_VIEW_LEFT = 32986,
        ID_ENTER_VIEW_DIRECTION = 33027,
        ID_RECT_FILTER = 33112,
        ID_REDO = 32878,
        ID_UNDO = 32880,
        ID_FIRST_PLUGIN = 35000,
    };

    WndChild();
    ~WndChild() override;
    WndChild(const WndChild&) = delete;
    WndChild& operator=(const WndChild&) = delete;

    DCompTree* GetTree() const { return m_Tree; }
    // The tree's active view, null when none.
    OpenGLScene* GetActiveView() const;

    using VtnCommandTarget::OnCommand;
    using VtnCommandTarget::OnUpdate;
    // Runs a command with the rules; the handler's result (1 when an
    // exception ended it, 0 when nothing handled it).
    int OnCommand(unsigned int wParam);
    // The command's state for a menu or toolbar; false when no handler of
    // the frame or the command table knows it.
    bool OnUpdate(VtnCmdUI& ui);

    // Stops every running modeless command and requests the running
    // computation to stop at its next progress report.
    void CloseCommands();
    // Repaints the tree window and every view.
    void InvalidateAll();
    // Empties the document's hook tables and installs the frame's own.
    void InitCommandKeys();

    bool HasCommand(int id) const override;
    bool RunCommand(int id) override;
    bool RunUpdate(VtnCmdUI& ui) override;

    // Where the route continues after the frame: the view, the document and
    // the application (each may be null).
    void SetRoute(VtnCommandTarget* view, VtnCommandTarget* document, VtnCommandTarget* application);
    // Plug-in commands no handler took: returns true and the plug-in's
    // result when a plug-in registered the id. Set by the plug-in host.
    static std::function<bool(WndChild&, unsigned int id, int& result)>& PluginRoute();
    // The frame's window has closed (a command closed its project): the
    // frame lives on until that command has returned, and the command rules
    // touch nothing of it after the handler.
    void WindowClosed() { m_WindowClosed = true; }
    bool IsWindowClosed() const { return m_WindowClosed; }

    // Whether the explorer pane is shown; the window layer toggles it.
    std::function<bool()> m_ExplorerShown;
    std::function<void()> m_ToggleExplorer;
    // The focus window is the active view (rubber rectangle and rectangle selection).
    std::function<bool()> m_FocusIsActiveView;

    // --- Context menu, open frames, click and rectangle selection ---
    // The frames open now, in creation order.
    static const std::vector<WndChild*>& OpenFrames();
    // The open frame with that serial, null once it has closed. Serials are
    // never reused, so a closed document is never mistaken for a new one.
    static WndChild* FromSerial(uint64_t serial);
    uint64_t Serial() const { return m_Serial; }

    // Opens the context menu at a point in screen coordinates (the window
    // layer pops it up; in memory nothing shows).
    void ShowContextMenu(int screenX, int screenY);
    // The context menu's items after the update handlers: items they remove
    // are left out, the others carry their state in the menu's own order.
    struct MenuEntry {
        int id = 0;  // 0 for separators and popups
        std::string text;
        bool separator = false, enabled = true;
        int check = -1;
        std::vector<MenuEntry> items;
    };
    std::vector<MenuEntry> ContextMenuEntries();
    // Pops the menu up at a screen point; the window layer sets it.
    std::function<void(int screenX, int screenY)> m_PopupContextMenu;
    // The top-left corner of the current view's window on the screen.
    std::function<void(int& x, int& y)> m_ViewScreenOrigin;

    // The component the pick ray through a world point hits first (the
    // record filled for the caller when asked); null when none.
    DComp* PickComponent(const GPointDouble& worldPoint, GCompSel* record = nullptr);
    // Selects by the rectangle from the drag start to the view point
    // (x, y) with the mouse flags of the release.
    void SelectInRectangle(int x, int y, unsigned int flags);
    // Opens the rectangle selection filter, or brings it forward.
    void OpenRectFilter();
    // The filter window closed: it is forgotten (it deletes itself).
    void RectFilterClosed(DlgRectFilter* filter);
    DlgRectFilter* m_RectFilter = nullptr;

    uint32_t m_ContextClickPending = 0;
    int32_t m_ContextX = 0, m_ContextY = 0;
    uint8_t m_FullUndo = 1;
    DCompTree* m_Tree = nullptr;
    GPointDouble* m_DragStart = nullptr;
    // Opaque window of the frame, null in memory.
    void* m_Window = nullptr;

private:
    static bool IsExempt(unsigned int wParam, bool commandRunning);
    static bool KeepsSelection(unsigned int id);
    int Route(unsigned int wParam);
    void RegisterOwnCommands();
    void ViewDirection(int id);

    uint64_t m_Serial = 0;
    bool m_WindowClosed = false;
    VtnCommandTarget* m_RouteView = nullptr;
    VtnCommandTarget* m_RouteDocument = nullptr;
    VtnCommandTarget* m_RouteApplication = nullptr;
};

/*
 * Joins one document tree to the user's mouse, keys and commands. The constructor creates the
 * tree, hangs hook records in its event tables and registers the frame's own commands. A left drag
 * passes through three hooks that share m_DragStart: the press sets it, moves draw the rectangle
 * from it, and the release selects and deletes it. A command enters at OnCommand, which closes
 * running commands where needed, and Route then offers it to the frame, the view, the document,
 * the application and last the plug-ins. OnUpdate asks the same targets, apart from the plug-ins,
 * for a command's menu state.
 */
#include "app/shell/WndChild.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/shell/CommandTable.h"
#include "app/shell/DlgRectFilter.h"
#include "app/shell/DlgViewDir.h"
#include "app/shell/ShellState.h"
#include "core/runtime/E_Exception.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnResources.h"
#include "scene/annotation/CmdNonMod.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnWndTree.h"

namespace {

// Mouse flags of the hook records.
constexpr unsigned int kLeftButton = 1, kRightButton = 2, kControl = 8;
// The menu resource of the context menu (its first popup is shown).
constexpr int kContextMenu = 148;
// A click moves less than this many pixels in both directions.
constexpr int kClickSlack = 3;

void ShowException(const E_Exception& e) { CVtnDCompApp::MessageBox(VtnString(e.m_WideMessage), VTN_MB_OK); }

void ShowOtherException()
{
    CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(139), VTN_MB_OK | VTN_MB_ICONERROR);
}

void SetArrowCursor()
{
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        app->SetCursorByName(u"Cursor_Arrow");
}

// Valid only for records registered with the frame as their data; the label records in
// InitCommandKeys carry the tree instead.
WndChild* FrameOf(CommandKey* key) { return static_cast<WndChild*>(key->m_Data); }

void SetViewChangeFlags(DCompTree& tree)
{
    for (unsigned long i = 0; i < tree.m_Scenes.m_Count; ++i)
        if (OpenGLScene* v = tree.m_Scenes.GetAt(i))
            v->m_RotationEnabled = true;
}

void EscapeHook(CommandKey* key)
{
    WndChild* frame = FrameOf(key);
    DCompTree* tree = frame->GetTree();
    // Escape works in two steps: with something selected it only clears the selection, and a
    // further press closes the running commands, stops picking and allows view changes again.
    if (tree->m_SelTreeItems.m_Count > 0) {
        tree->SelectionClear();
        return;
    }
    frame->CloseCommands();
    tree->m_StopPicking = 1;
    SetViewChangeFlags(*tree);
}

void DeleteHook(CommandKey* key)
{
    WndChild* frame = FrameOf(key);
    DCompTree* tree = frame->GetTree();
    if (!frame->m_FullUndo && tree->m_GroupTrash->m_Children.m_Count > 0)
        tree->ClearTrash();
    tree->DeleteSel();
}

void DragStartHook(CommandKey* key)
{
    WndChild* frame = FrameOf(key);
    if (frame->m_RectFilter)
        frame->m_RectFilter->ShowDragIndicator(0);
    // A running command gets the mouse to itself: no start point is set, and without one the move
    // and release hooks neither draw nor select.
    if (frame->GetTree()->m_RunningCmds.m_Count > 0)
        return;
    // An older point can still be here, since a release over another window keeps it.
    delete frame->m_DragStart;
    frame->m_DragStart = nullptr;
    if (key->m_Key & kRightButton)
        return;
    frame->m_DragStart = new GPointDouble(key->m_X, key->m_Y, 0);
}

bool NearDragStart(const WndChild& frame, const CommandKey& key)
{
    // The caller must have checked that m_DragStart is set. A move of 2 pixels both ways is still
    // a click; 3 pixels in either direction make it a drag.
    return std::abs(key.m_X - frame.m_DragStart->x) < kClickSlack &&
           std::abs(key.m_Y - frame.m_DragStart->y) < kClickSlack;
}

void RubberRectangleHook(CommandKey* key)
{
    WndChild* frame = FrameOf(key);
    DlgRectFilter* filter = frame->m_RectFilter;
    if (filter)
        filter->ShowCtrlIndicator((key->m_Key & kControl) != 0);
    if (!frame->m_DragStart) {
        if (filter)
            filter->ShowDragIndicator(0);
        return;
    }
    DCompTree* tree = frame->GetTree();
    // The left button is no longer down, so its release was not seen here, or the right one has
    // joined in. The drag is dropped and the view redrawn without the rectangle.
    if ((key->m_Key & kRightButton) || !(key->m_Key & kLeftButton)) {
        delete frame->m_DragStart;
        frame->m_DragStart = nullptr;
        tree->Invalidate(0);
        return;
    }
    if (NearDragStart(*frame, *key))
        return;
    OpenGLScene* view = frame->GetActiveView();
    if (!view || (frame->m_FocusIsActiveView && !frame->m_FocusIsActiveView())) {
        if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
            app->SetCursorByName(u"NO_DROP");
        return;
    }
    view->RestoreImage();
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        app->SetCursorByName(u"Cursor_pointing");
    // The indicator gets 1 for a drag to the left and 2 for one to the right; equal x counts as
    // right. 0 is used elsewhere when there is no drag.
    if (filter)
        filter->ShowDragIndicator(key->m_X < frame->m_DragStart->x ? 1 : 2);
    double c1[3] = {frame->m_DragStart->x, frame->m_DragStart->y, 0};
    double c2[3] = {double(key->m_X), double(key->m_Y), 0};
    view->DrawRubberPolyline(c1, c2, 0, DAspect::ColorReverse(tree->m_BackColor1) + 0x2000000);
}

void ClickOrRectangleHook(CommandKey* key)
{
    WndChild* frame = FrameOf(key);
    if (!frame->m_DragStart)
        return;
    DCompTree* tree = frame->GetTree();
    VtnCursor wait(VTN_WAIT_CURSOR);
    try {
        if (key->m_Key & kRightButton) {
            tree->Invalidate(0);
        } else if (NearDragStart(*frame, *key)) {
            const GPointDouble start = tree->Get3DCoorFromMouse(*frame->m_DragStart, 1, 0, 0);
            if (DComp* hit = frame->PickComponent(start)) {
                DlgRectFilter* filter = frame->m_RectFilter;
                bool keep = false;
                // While the filter window is open its combine choice decides whether the old
                // selection stays, and the Ctrl key is not looked at.
                if (filter) {
                    filter->ReadChoices();
                    keep = filter->combineMode != 0;
                } else {
                    keep = (key->m_Key & kControl) != 0;
                }
                if (!keep)
                    tree->SelectionClear();
                // A kept selection toggles: a component already in it is taken out, another is
                // added. After a clear there is nothing to take out, so the hit is added.
                if (!tree->SelectionRemove(hit))
                    tree->SelectionInsert(hit);
                tree->Invalidate(0);
            }
        } else if (frame->m_FocusIsActiveView && !frame->m_FocusIsActiveView()) {
            return;  // keep the drag start: the button came up in another window
        } else {
            frame->SelectInRectangle(key->m_X, key->m_Y, key->m_Key);
        }
    } catch (const E_Exception& e) {
        ShowException(e);
    } catch (...) {
        ShowOtherException();
    }
    // Reached after an exception as well, because both handlers fall through; a failed selection
    // therefore leaves no drag behind.
    delete frame->m_DragStart;
    frame->m_DragStart = nullptr;
}

void ContextDownHook(CommandKey* key)
{
    WndChild* frame = FrameOf(key);
    // Marks that the press happened here, so a release without a press in this view opens no menu.
    frame->m_ContextClickPending = 1;
    frame->m_ContextX = key->m_X;
    frame->m_ContextY = key->m_Y;
}

// A right click that moved less than the click slack opens the menu; a
// drag (the view turning) does not.
void ContextUpHook(CommandKey* key)
{
    WndChild* frame = FrameOf(key);
    if (!frame->m_ContextClickPending)
        return;
    frame->m_ContextClickPending = 0;
    if (std::abs(key->m_X - frame->m_ContextX) >= kClickSlack || std::abs(key->m_Y - frame->m_ContextY) >= kClickSlack)
        return;
    int x = 0, y = 0;
    if (frame->m_ViewScreenOrigin)
        frame->m_ViewScreenOrigin(x, y);
    // The record holds view coordinates while the menu wants screen ones, so the view's origin is
    // added. Without that callback the offset stays 0.
    frame->ShowContextMenu(key->m_X + x, key->m_Y + y);
}

// Does nothing on a move, as the distance is measured only at the release.
void ContextMoveHook(CommandKey*) {}

void ClearHooks(TableSimpleOf<CommandKey>& table)
{
    // The loop ends only because deleting a record lowers the table's count. Exceptions stop here
    // since the frame's destructor calls this and must not throw.
    try {
        while (table.m_Count > 0)
            delete table.GetAt(table.m_Count - 1);  // the record leaves its table
    } catch (...) {
    }
}

}  // namespace

std::function<bool(WndChild&, unsigned int, int&)>& WndChild::PluginRoute()
{
    // Shared by the frames. Route tests it before calling, because calling an empty std::function
    // throws.
    static std::function<bool(WndChild&, unsigned int, int&)> route;
    return route;
}

namespace {

std::vector<WndChild*>& Frames()
{
    static std::vector<WndChild*> frames;
    return frames;
}

uint64_t NextSerial()
{
    static uint64_t serial = 0;
    // The first number is 1, so 0 never names a frame.
    return ++serial;
}

}  // namespace

const std::vector<WndChild*>& WndChild::OpenFrames() { return Frames(); }

WndChild* WndChild::FromSerial(uint64_t serial)
{
    // A serial is not given out twice, so one kept after its frame closed yields null, whereas a
    // kept pointer could meet a new frame at the same address.
    for (WndChild* f : Frames())
        if (f->m_Serial == serial)
            return f;
    return nullptr;
}

WndChild::WndChild() : VtnCommandTarget("WndChild"), m_Serial(NextSerial())
{
    Frames().push_back(this);
    // The tree must exist before InitCommandKeys, which fills the tree's tables.
    m_Tree = new DCompTree();
    InitCommandKeys();
    RegisterOwnCommands();
}

WndChild::~WndChild()
{
    // The views and the tree window must have left the tree by now; the
    // window layer detaches them before the frame goes.
    if (m_Tree) {
        // The records sit in tables that belong to the tree, so they go while it still exists.
        ClearHooks(m_Tree->m_KeyDownKeys);
        ClearHooks(m_Tree->m_LButtonDownKeys);
        ClearHooks(m_Tree->m_MouseMoveKeys);
        ClearHooks(m_Tree->m_LButtonUpKeys);
        ClearHooks(m_Tree->m_RButtonDownKeys);
        ClearHooks(m_Tree->m_RButtonUpKeys);
    }
    // Off the list before the rest is taken down, so FromSerial and OpenFrames no longer hand out
    // a frame that is half gone.
    Frames().erase(std::remove(Frames().begin(), Frames().end(), this), Frames().end());
    if (m_RectFilter) {
        DlgRectFilter* filter = m_RectFilter;
        // Both links are cut before the delete, so that neither the filter nor the frame reaches
        // the other through them while the filter is destroyed.
        m_RectFilter = nullptr;
        filter->m_Owner = nullptr;
        delete filter;
    }
    delete m_Tree;
    delete m_DragStart;
}

OpenGLScene* WndChild::GetActiveView() const { return m_Tree ? m_Tree->m_CurScene : nullptr; }

void WndChild::SetRoute(VtnCommandTarget* view, VtnCommandTarget* document, VtnCommandTarget* application)
{
    // The frame does not own these targets and skips null ones. They must outlive the frame or be
    // replaced here before they go.
    m_RouteView = view;
    m_RouteDocument = document;
    m_RouteApplication = application;
}

void WndChild::InitCommandKeys()
{
    DCompTree& t = *m_Tree;
    TableSimpleOf<CommandKey>* tables[] = {&t.m_KeyDownKeys,    &t.m_LButtonDownKeys, &t.m_MouseMoveKeys,
                                           &t.m_LButtonUpKeys,  &t.m_RButtonDownKeys, &t.m_RButtonUpKeys,
                                           &t.m_DrawInitKeys,   &t.m_DrawKeys,        &t.m_UndoKeys,
                                           &t.m_RedoKeys};
    // Emptying the tables first lets this run repeatedly, as it does after a project is read,
    // without a key firing its hook twice. It removes records that others put in these tables too.
    for (auto* table : tables)
        ClearHooks(*table);
    // The record is handed its table and no pointer is kept here; ClearHooks later deletes it from
    // there. 27 and 46 are the key codes of Escape and Delete, while the mouse and draw records
    // use 0.
    new CommandKey(27, &EscapeHook, this, &t.m_KeyDownKeys);
    new CommandKey(46, &DeleteHook, this, &t.m_KeyDownKeys);
    new CommandKey(0, &DragStartHook, this, &t.m_LButtonDownKeys);
    new CommandKey(0, &RubberRectangleHook, this, &t.m_MouseMoveKeys);
    new CommandKey(0, &ClickOrRectangleHook, this, &t.m_LButtonUpKeys);
    new CommandKey(0, &ContextDownHook, this, &t.m_RButtonDownKeys);
    new CommandKey(0, &ContextUpHook, this, &t.m_RButtonUpKeys);
    new CommandKey(0, &ContextMoveHook, this, &t.m_MouseMoveKeys);
    // The labels' overlay: reset before each view draws, boxes and leaders
    // after it.
    new CommandKey(0, &DLabel::DrawInit, &t, &t.m_DrawInitKeys);
    new CommandKey(0, &DLabel::Draw, &t, &t.m_DrawKeys);
}

void WndChild::ShowContextMenu(int screenX, int screenY)
{
    if (m_PopupContextMenu)
        m_PopupContextMenu(screenX, screenY);
}

namespace {

void FillEntries(WndChild& frame, const std::vector<VtnMenuItemDesc>& items, std::vector<WndChild::MenuEntry>& out)
{
    for (const VtnMenuItemDesc& item : items) {
        WndChild::MenuEntry e;
        e.text = item.text;
        e.separator = item.separator;
        if (item.IsPopup()) {
            // Submenus are filled the same way; one whose entries were all removed still appears,
            // but empty.
            FillEntries(frame, item.items, e.items);
        } else if (!item.separator) {
            VtnCmdUI ui(item.id, true);
            // Each command is asked for its state when the menu is opened, so the entries match
            // the current selection and view. A removed one is left out altogether.
            frame.OnUpdate(ui);
            if (ui.IsRemoved())
                continue;
            e.id = item.id;
            e.enabled = ui.IsEnabled();
            e.check = ui.Check();
        }
        out.push_back(std::move(e));
    }
}

}  // namespace

std::vector<WndChild::MenuEntry> WndChild::ContextMenuEntries()
{
    std::vector<MenuEntry> entries;
    const VtnMenuDesc* menu = VtnResources::LoadMenu(kContextMenu);
    // The resource must start with a popup, whose items are the menu; otherwise the list comes
    // back empty and there is nothing to show.
    if (!menu || menu->items.empty() || !menu->items[0].IsPopup())
        return entries;
    FillEntries(*this, menu->items[0].items, entries);
    return entries;
}

void WndChild::CloseCommands()
{
    ShellState::ProgressCancel() = 1;
    TableSimpleOf<CmdNonMod>& running = m_Tree->m_RunningCmds;
    while (running.m_Count > 0) {
        CmdNonMod* cmd = running.GetAt(running.m_Count - 1);
        // The command leaves the list before it is stopped. The loop therefore gets shorter even
        // when StopCommand throws, and the remaining commands are still stopped.
        running.RemoveElm(running.m_Count - 1, 0);
        try {
            cmd->StopCommand();
        } catch (...) {
        }
    }
    SetArrowCursor();
}

void WndChild::InvalidateAll()
{
    if (m_Tree->m_WndTree)
        m_Tree->RePaint(1);
    m_Tree->Invalidate(0);
}

bool WndChild::IsExempt(unsigned int wParam, bool commandRunning)
{
    const unsigned int id = wParam & 0xFFFF;
    // Compared with the whole value, because its low word is 0 and would match no command.
    if (wParam == 0x1000000)
        return true;
    if ((id >= 32868 && id <= 32874) || id == 32898 || id == 32901 || id == 32952 || id == 32953 ||
        id == 32970 || (id >= 32981 && id <= 32986) || id == 57607 || id == 57670 || id == 58112 ||
        id == 58116)
        return true;
    // Undo and redo from menus, and from accelerators (high word 1).
    const bool undoRedo = wParam == ID_UNDO || wParam == ID_REDO || wParam == 98414 || wParam == 98416;
    return undoRedo && commandRunning;
}

bool WndChild::KeepsSelection(unsigned int id)
{
    // Takes the low word, so a command behaves alike from a menu and from an accelerator. Ids not
    // listed here, undo and redo among them, drop the selection after they ran.
    return (id >= 32868 && id <= 32874) || id == 32898 || id == 32901 || (id >= 32981 && id <= 32986) ||
           id == 57600 || id == 57603 || id == 57604 || id == 57607 || id == 57616 || id == 57670 ||
           id == 58112 || id == 58116 || id == 61536;
}

int WndChild::OnCommand(unsigned int wParam)
{
    const unsigned int id = wParam & 0xFFFF;
    if (m_WindowClosed)
        return 0;
    try {
        if (!IsExempt(wParam, m_Tree->m_RunningCmds.m_Count > 0)) {
            CloseCommands();
            const bool undoRedo = id == ID_UNDO || id == ID_REDO;
            // Undo and redo may still need what lies in the trash, so they leave it alone; another
            // command that is not exempt empties it unless full undo is on.
            if (!m_FullUndo && m_Tree->m_GroupTrash->m_Children.m_Count > 0 && !undoRedo)
                m_Tree->ClearTrash();
        }
        int result = Route(wParam);
        // The command may have closed the window, after which the tree must not be touched. The
        // frame object itself has to survive the call, since this flag is read from it.
        if (m_WindowClosed)
            return result;
        if (!KeepsSelection(id))
            m_Tree->SelectionClear();
        return result;
    } catch (const E_Exception& e) {
        ShowException(e);
    } catch (...) {
        ShowOtherException();
    }
    // After an error message the command counts as handled; 0 is returned for a closed window or
    // when nobody took it.
    return 1;
}

int WndChild::Route(unsigned int wParam)
{
    const int id = int(wParam & 0xFFFF);
    if (RunCommand(id))
        return 1;
    // The first target that accepts the command ends the search, so a view's handler hides one for
    // the same id in the document or application.
    for (VtnCommandTarget* t : {m_RouteView, m_RouteDocument, m_RouteApplication})
        if (t && t->RunCommand(id))
            return 1;
    int result = 0;
    // Plug-ins come last and get the whole value, high word included. Their own result is returned
    // when they accept it.
    if (wParam >= ID_FIRST_PLUGIN && PluginRoute() && PluginRoute()(*this, wParam, result))
        return result;
    return 0;
}

bool WndChild::HasCommand(int id) const
{
    return VtnCommandTarget::HasCommand(id) || CommandTable::Instance().Has(id);
}

bool WndChild::RunCommand(int id)
{
    // The frame's own handlers first, then those handed to the table.
    if (VtnCommandTarget::RunCommand(id))
        return true;
    return CommandTable::Instance().Run(*this, id);
}

bool WndChild::RunUpdate(VtnCmdUI& ui)
{
    if (VtnCommandTarget::RunUpdate(ui))
        return true;
    return CommandTable::Instance().Update(*this, ui);
}

bool WndChild::OnUpdate(VtnCmdUI& ui)
{
    if (RunUpdate(ui))
        return true;
    for (VtnCommandTarget* t : {m_RouteView, m_RouteDocument, m_RouteApplication})
        if (t && t->RunUpdate(ui))
            return true;
    // No target set the state, so the item is enabled exactly when one of them could run the
    // command.
    const bool handled = HasCommand(ui.Id()) ||
                         (m_RouteView && m_RouteView->HasCommand(ui.Id())) ||
                         (m_RouteDocument && m_RouteDocument->HasCommand(ui.Id())) ||
                         (m_RouteApplication && m_RouteApplication->HasCommand(ui.Id()));
    ui.Enable(handled);
    return handled;
}

void WndChild::ViewDirection(int id)
{
    static const double kDirections[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    OpenGLScene* view = GetActiveView();
    if (!view)
        return;
    // The id picks the row, so it must lie within the six ids that start at ID_VIEW_TOP:
    // ID_VIEW_TOP + 2 gives the direction (1, 0, 0).
    double v[3] = {kDirections[id - ID_VIEW_TOP][0], kDirections[id - ID_VIEW_TOP][1],
                   kDirections[id - ID_VIEW_TOP][2]};
    // A command of the coordinate-system commands turns the direction by the
    // active system's rotation once that component lands.
    view->SetView(289, v);
}

void WndChild::RegisterOwnCommands()
{
    OnCommand(ID_EXPLORER, [this] {
        // The callback is looked up when the command runs, so the window layer can set it after
        // the constructor registered this.
        if (m_ToggleExplorer)
            m_ToggleExplorer();
    });
    OnUpdate(ID_EXPLORER, [this](VtnCmdUI& ui) { ui.SetCheck(m_ExplorerShown && m_ExplorerShown() ? 1 : 0); });
    // These three do nothing when run, and their update handler takes them out of menus, so
    // FillEntries skips them.
    for (int id : {int(ID_IMPORT_BOX), int(ID_MESH_CLOUD_SCENARIO), int(ID_CLEAN_CLOUD_FIXED_BOX)}) {
        OnCommand(id, [] {});
        OnUpdate(id, [](VtnCmdUI& ui) { ui.RemoveFromMenu(); });
    }
    OnCommand(ID_DELETE, [this] { m_Tree->DeleteSel(); });
    OnUpdate(ID_DELETE, [this](VtnCmdUI& ui) { ui.Enable(m_Tree->m_Sel.m_Count > 0); });
    OnCommand(ID_ZOOM_ALL, [this] { m_Tree->SetView(260, nullptr, true); });
    OnUpdate(ID_ZOOM_ALL, [](VtnCmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_ZOOM_WINDOW, [this] {
        if (OpenGLScene* v = GetActiveView())
            v->ZoomWindow();
    });
    OnUpdate(ID_ZOOM_WINDOW, [](VtnCmdUI& ui) { ui.Enable(true); });
    OnCommandRange(ID_VIEW_TOP, ID_VIEW_LEFT, [this](int id) { ViewDirection(id); });
    // One test serves the six fixed directions and the typed one: they are greyed without an
    // active view or while its rotation is switched off, which Escape undoes through
    // SetViewChangeFlags.
    auto viewChange = [this](VtnCmdUI& ui) {
        OpenGLScene* v = GetActiveView();
        ui.Enable(v && v->m_RotationEnabled);
    };
    OnUpdateRange(ID_VIEW_TOP, ID_VIEW_LEFT, viewChange);
    OnUpdate(ID_ENTER_VIEW_DIRECTION, viewChange);
    OnCommand(ID_ENTER_VIEW_DIRECTION, [this] { DlgViewDir::Open(*this); });
    OnCommand(ID_RECT_FILTER, [this] { OpenRectFilter(); });
    OnUpdate(ID_RECT_FILTER, [](VtnCmdUI& ui) { ui.Enable(true); });
}

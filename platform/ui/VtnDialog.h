#pragma once
// The dialog of the window layer. A dialog declares its controls by numeric
// id (its control list), exchanges its members with them in DoDataExchange,
// binds handlers to the controls' events, and runs modal (DoModal returns the
// id of the button that ended it) or modeless (Create, then DestroyWindow).
// The window itself is made by the backend chosen at start-up: real wx
// controls, or plain values that tests set and click (VtnDialogDriver).
//
// Calls by control id raise VtnUiError naming the id and the dialog when the
// dialog has no such control or the control is of another kind.
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/VtnControlDesc.h"
#include "platform/ui/VtnUiIds.h"

struct VtnListEditHooks;
class VtnDataExchange;
class VtnDialogPeer;
class VtnImage;
class VtnListCtrl;
class VtnTimer;
class VtnTreeCtrl;

enum class VtnControlEvent {
    Clicked,       // button, check box or radio button pressed
    DoubleClicked, // list row or button double-clicked
    Changed,       // edit text changed
    SelChange,     // combo, list or tab selection changed by the user
    Scroll,        // slider or spin moved by the user
    KillFocus,     // the control lost the keyboard focus
    TabChanging,   // a tab is about to change; a handler returning false keeps it
    ScrollEnd      // the user let go of a slider's thumb
};

class VtnDialog {
public:
    VtnDialog(int templateId, std::string caption);
    virtual ~VtnDialog();

    VtnDialog(const VtnDialog&) = delete;
    VtnDialog& operator=(const VtnDialog&) = delete;

    int TemplateId() const { return m_templateId; }
    // The caption of the window when it exists, else the declared one.
    std::string Caption() const;
    void SetWindowText(const std::string& caption);

    // ---- Control list (declared before the window is made) ----
    VtnDialog& AddControl(VtnControlKind kind, int id, std::string text = {}, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddLabel(int id, std::string text, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddEdit(int id, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddButton(int id, std::string text, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddCheckBox(int id, std::string text, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddRadio(int id, std::string text, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddGroupBox(int id, std::string text, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddSlider(int id, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddSpin(int id, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddComboBox(int id, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddListBox(int id, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddProgress(int id, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddPicture(int id, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddTreeView(int id, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddListView(int id, unsigned style = 0, int groupBox = 0);
    VtnDialog& AddTab(int id, unsigned style = 0, int groupBox = 0);
    // Size hint of the last declared control, in pixels.
    VtnDialog& Size(int width, int height = -1);
    // Extent of the last declared control in dialog units (4 a mean
    // character width, 8 a character height of the dialog's font), as a
    // dialog template gives it; -1 keeps the natural size on that axis.
    VtnDialog& Extent(int dluWidth, int dluHeight = -1);
    // The client extent of the dialog's template, in dialog units. The
    // window is never smaller than this, nor than what its controls need.
    VtnDialog& TemplateSize(int dluWidth, int dluHeight);
    int TemplateWidth() const { return m_templateWidth; }
    int TemplateHeight() const { return m_templateHeight; }

    const std::vector<VtnControlDesc>& Controls() const { return m_controls; }
    bool HasControl(int id) const;
    const VtnControlDesc& Control(int id) const;
    // The ids of the radio group that holds the radio button id, in order.
    std::vector<int> RadioGroup(int id) const;

    // ---- Runs ----
    // Modal run: makes the window, calls OnInitDialog, runs until EndDialog;
    // returns the result (IDOK, IDCANCEL or another button id). The window is
    // gone afterwards; the members keep what OnOK exchanged.
    int DoModal();
    // Modeless run: makes and shows the window, calls OnInitDialog. A parent
    // dialog, when given, owns the window.
    bool Create(VtnDialog* parent = nullptr);
    // A child dialog shown as a page of the tab control tabId of host.
    bool CreatePage(VtnDialog& host, int tabId, const std::string& tabText);
    void EndDialog(int result);
    void DestroyWindow();
    bool IsWindow() const { return m_peer != nullptr; }
    bool IsModal() const { return m_modal; }
    int Result() const { return m_result; }
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    void EnableWindow(bool enable);
    // The window's rectangle on the screen and its move (size kept).
    void GetWindowRect(int& left, int& top, int& right, int& bottom) const;
    void MoveWindow(int left, int top);

    // ---- Overridables ----
    virtual bool OnInitDialog();
    virtual void DoDataExchange(VtnDataExchange& dx);
    virtual void OnOK();     // exchanges the data and ends with IDOK when it is valid
    virtual void OnCancel(); // ends with IDCANCEL
    virtual void OnTimer(int timerId);
    // Called while the window is going, before its controls are gone.
    virtual void OnDestroy();
    // Called once the window is gone (a modeless dialog may delete itself here).
    virtual void OnWindowDestroyed();
    // The window was moved (its outer top-left corner on the screen now at
    // left, top) or resized (its outer size now width x height), by the
    // program or by the user. Windows docked under this one follow it here.
    virtual void OnMove(int left, int top);
    virtual void OnSize(int width, int height);

    // Exchanges members and controls: to the members (save, with validation)
    // or to the controls. False when a value failed validation; the user has
    // been told and the focus is on the field.
    bool UpdateData(bool saveAndValidate = true);

    // ---- Controls by id ----
    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    void EnableItem(int id, bool enable = true);
    bool IsItemEnabled(int id) const;
    void ShowItem(int id, bool show = true);
    bool IsItemVisible(int id) const;
    void SetItemFocus(int id);
    int GetFocusId() const;
    void SetItemTextColour(int id, uint32_t rgb);
    // The control's text in the bold weight of its font, or back to normal.
    void SetItemBold(int id, bool bold);
    // The control's face colour, 0x00BBGGRR (0xFF000000: the system's).
    void SetItemFaceColour(int id, uint32_t rgb);
    // The control's tooltip (empty: none).
    void SetItemToolTip(int id, const std::string& text);
    std::string GetItemToolTip(int id) const;

    void SetCheck(int id, int state);
    int GetCheck(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // The checked radio button of the group that holds id, 0 when none.
    int GetCheckedRadioButton(int id) const;

    void SetRange(int id, int min, int max);
    void GetRange(int id, int& min, int& max) const;
    void SetPos(int id, int pos);
    int GetPos(int id) const;

    void ResetContent(int id);
    int AddString(int id, const std::string& text);
    int InsertString(int id, int index, const std::string& text);
    void DeleteString(int id, int index);
    int GetCount(int id) const;
    std::string GetRowText(int id, int index) const;
    void SetItemData(int id, int index, intptr_t data);
    intptr_t GetItemData(int id, int index) const;
    void SetCurSel(int id, int index);
    int GetCurSel(int id) const;
    // Index of the first row whose text is text (case ignored), -1 when none.
    int FindStringExact(int id, const std::string& text) const;
    void SetSel(int id, int index, bool selected);
    bool GetSel(int id, int index) const;
    std::vector<int> GetSelItems(int id) const;

    void SetBitmap(int id, std::shared_ptr<const VtnImage> image);
    VtnTreeCtrl& TreeCtrl(int id);
    VtnListCtrl& ListCtrl(int id);
    // The raw input of an editable list box and its editor (an edit of this
    // dialog); kept and handed to every window the dialog makes.
    void HookListEditing(int listId, int editorId, const VtnListEditHooks& hooks);

    // ---- Handlers ----
    using Handler = std::function<void()>;
    void OnClicked(int id, Handler handler);
    void OnDoubleClicked(int id, Handler handler);
    void OnChanged(int id, Handler handler);
    void OnSelChange(int id, Handler handler);
    void OnScroll(int id, Handler handler);
    void OnScrollEnd(int id, Handler handler);
    void OnKillFocus(int id, Handler handler);
    void OnTabChanging(int id, std::function<bool()> allow);
    // A key released while the dialog or one of its controls has the focus,
    // an edit excepted (its keys are text): the key code ('A' for A).
    void OnKeyUp(std::function<void(int code)> handler);
    // While a TabChanging handler runs: the tab about to be selected (-1
    // when the backend cannot tell).
    int TabChangingTo() const { return m_tabChangingTo; }
    // Command ids that are not controls of the dialog (accelerators, menus).
    void OnCommand(int id, Handler handler);
    bool ExecuteCommand(int id);

    // Files dropped on the window (paths in drop order) go to the handler;
    // set before the window is made. Without one the window takes no drops.
    void DragAcceptFiles(std::function<void(const std::vector<std::string>&)> onDrop);
    bool AcceptsFiles() const { return static_cast<bool>(m_onDrop); }
    // A drop on the window (backends and tests); ignored without a handler.
    void DropFiles(const std::vector<std::string>& paths);

    // Periodic timers of the window, delivered to OnTimer.
    void SetTimer(int timerId, int milliseconds);
    void KillTimer(int timerId);

    // ---- For backends ----
    VtnDialogPeer* Peer() const { return m_peer.get(); }
    // Around every handler the dialog runs for its window (control events,
    // commands, OK and Cancel, moves and sizes, timers, dropped files): a
    // dialog that must not go while one of its handlers is on the stack
    // counts them here. LeaveHandler comes last and may delete the dialog.
    virtual void EnterHandler() {}
    virtual void LeaveHandler() {}
    // False once the dialog is deleted.
    std::shared_ptr<const bool> AliveFlag() const { return m_alive; }
    // Runs the handler bound to the event; the OK and Cancel buttons fall
    // back to OnOK and OnCancel. False when a TabChanging handler refused.
    bool Dispatch(VtnControlEvent event, int id);
    // The window moved or changed size: calls OnMove or OnSize while the
    // window exists.
    void DispatchMove(int left, int top);
    void DispatchSize(int width, int height);
    // Asks the TabChanging handler of tab control id whether tab newIndex
    // may be selected; false when it refused.
    bool DispatchTabChanging(int id, int newIndex);
    // Runs the key-up handler for the released key; false when none ran.
    bool DispatchKeyUp(int code);
    // An exception that escaped a handler while the backend's event loop ran;
    // DoModal raises it again once the loop is over.
    void KeepPendingException(std::exception_ptr e);
    // Checks the id and kind and gives the peer; raises VtnUiError otherwise.
    VtnDialogPeer& PeerFor(int id, std::initializer_list<VtnControlKind> kinds) const;
    std::string Describe() const;

private:
    bool DispatchNow(VtnControlEvent event, int id);
    VtnDialogPeer& RequirePeer() const;
    void AfterWindowMade();
    void ReleaseWindow();

    int m_templateId;
    int m_templateWidth = 0, m_templateHeight = 0; // dialog units, 0 when not given
    std::string m_caption;
    std::vector<VtnControlDesc> m_controls;
    std::map<int, size_t> m_index;
    std::map<std::pair<VtnControlEvent, int>, std::function<bool()>> m_handlers;
    std::function<void(int)> m_onKeyUp;
    int m_tabChangingTo = -1;
    std::map<int, Handler> m_commands;
    std::vector<std::pair<std::pair<int, int>, std::shared_ptr<VtnListEditHooks>>> m_listEdits;
    std::function<void(const std::vector<std::string>&)> m_onDrop;
    std::map<int, std::unique_ptr<VtnTimer>> m_timers;
    std::unique_ptr<VtnDialogPeer> m_peer;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = 0;
    std::exception_ptr m_pending;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

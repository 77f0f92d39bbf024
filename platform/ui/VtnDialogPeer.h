#pragma once
// What a backend provides for one dialog window: the controls' values by id,
// and the user's actions (which change a value and then raise the control's
// event, as a person at the screen would). VtnDialog checks ids and kinds
// before it calls a peer, so a peer may assume the control exists.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VtnListEditHooks;
class VtnImage;
class VtnTreeCtrl;
class VtnListCtrl;

class VtnDialogPeer {
public:
    virtual ~VtnDialogPeer() = default;

    // Window. RunModal blocks until EndModal (wx) or runs the scripted
    // session (in memory); it returns the result.
    virtual int RunModal() = 0;
    virtual void EndModal(int result) = 0;
    virtual void Show(bool show) = 0;
    virtual bool IsShown() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string GetCaption() const = 0;
    virtual void EnableWindow(bool enable) = 0;
    virtual bool IsWindowEnabled() const = 0;
    // The window's rectangle on the screen (left, top, right, bottom) and
    // its move, size kept.
    virtual void GetWindowRect(int& left, int& top, int& right, int& bottom) const = 0;
    virtual void MoveWindow(int left, int top) = 0;
    // Moves and sizes the window's outer rectangle.
    virtual void SetWindowRect(int left, int top, int width, int height) = 0;
    // The frame of a window docked under another one: no caption and no
    // system menu, a sizing border.
    virtual void SetDockedFrame(bool docked) = 0;
    virtual bool IsDockedFrame() const = 0;
    // Sizes the window to what its controls need now (after the dialog's
    // initialisation changed texts, pictures and shown controls); a
    // backend without real windows has nothing to do.
    virtual void FitToContents() {}

    // Every control.
    virtual void SetText(int id, const std::string& text) = 0;
    virtual std::string GetText(int id) const = 0;
    virtual void Enable(int id, bool enable) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void ShowControl(int id, bool show) = 0;
    virtual bool IsVisible(int id) const = 0;
    virtual void SetFocus(int id) = 0;
    virtual int GetFocus() const = 0;
    virtual void SetTextColour(int id, uint32_t rgb) = 0;
    virtual void SetBold(int id, bool bold) = 0;
    // The colour the control's face is painted in (0xFF000000: the system's).
    virtual void SetFaceColour(int id, uint32_t rgb) = 0;
    // The text shown while the mouse rests over the control (empty: none).
    virtual void SetToolTip(int id, const std::string& text) = 0;
    virtual std::string GetToolTip(int id) const = 0;
    // The text colours of tab index of a tab control: as it is, and while
    // the mouse is over it (0xFF0000nn: system colour nn).
    virtual void SetTabColours(int tabId, int index, uint32_t text, uint32_t hover) = 0;
    // The picture of tab index of a tab control (null: none); its pixels of
    // the mask colour are transparent.
    virtual void SetTabImage(int tabId, int index, std::shared_ptr<const VtnImage> image, uint32_t mask) = 0;

    // Check boxes and radio buttons: 0, 1, or 2 for indeterminate.
    virtual void SetCheck(int id, int state) = 0;
    virtual int GetCheck(int id) const = 0;

    // Sliders, spins and progress bars.
    virtual void SetRange(int id, int min, int max) = 0;
    virtual void GetRange(int id, int& min, int& max) const = 0;
    virtual void SetPos(int id, int pos) = 0;
    virtual int GetPos(int id) const = 0;

    // Rows of combo boxes and list boxes; tabs of tab controls use the same
    // row calls (a tab's text is its row text).
    virtual void ResetContent(int id) = 0;
    virtual int InsertRow(int id, int index, const std::string& text) = 0; // -1 appends (or sorts in)
    virtual void DeleteRow(int id, int index) = 0;
    virtual int GetRowCount(int id) const = 0;
    virtual std::string GetRowText(int id, int index) const = 0;
    virtual void SetRowData(int id, int index, intptr_t data) = 0;
    virtual intptr_t GetRowData(int id, int index) const = 0;
    virtual void SetCurSel(int id, int index) = 0;
    virtual int GetCurSel(int id) const = 0;
    virtual void SetRowSelected(int id, int index, bool selected) = 0;
    virtual bool IsRowSelected(int id, int index) const = 0;

    virtual void SetImage(int id, std::shared_ptr<const VtnImage> image) = 0;
    virtual VtnTreeCtrl& Tree(int id) = 0;
    virtual VtnListCtrl& List(int id) = 0;
    // The raw input of an editable list and its editor; a backend without
    // real input ignores it.
    virtual void HookListEditing(int /*listId*/, int /*editorId*/, const VtnListEditHooks& /*hooks*/) {}

    // The user's actions.
    virtual void UserSetText(int id, const std::string& text) = 0;
    virtual void UserClick(int id) = 0;
    virtual void UserSelectRow(int id, int index) = 0;
    virtual void UserSetPos(int id, int pos) = 0;
    // The user lets go of a slider's thumb.
    virtual void UserReleaseThumb(int id) = 0;
    // The user releases a key while the dialog has the focus.
    virtual void UserKeyUp(int code) = 0;
    virtual void UserLeave(int id) = 0;
    virtual void UserSelectTab(int id, int index) = 0;
    virtual void UserClose() = 0;
};

#pragma once
// A dialog window made of real wx controls, laid out from the dialog's
// control list: one row per control (or shared with the previous one), group
// boxes as framed boxes around the controls that name them. The wx ids of the
// controls are the dialog's control ids. Control events reach the dialog's
// handlers; an exception escaping a handler ends a modal run and is raised
// again by DoModal.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "platform/ui/VtnDialogPeer.h"

class VtnDialog;
class VtnUiScript;
class VtnTreeCtrlWx;
class VtnListCtrl;
class wxDialog;
class wxWindow;
class wxPanel;
class wxSizer;

class VtnWxDialogPeer : public VtnDialogPeer {
public:
    // A top-level dialog; script (may be null) supplies the session of a
    // modal run when the program is driven by a test.
    VtnWxDialogPeer(VtnDialog& dialog, wxWindow* parent, bool modal, VtnUiScript* script);
    // A page of the tab control tabId of host.
    VtnWxDialogPeer(VtnDialog& page, VtnWxDialogPeer& host, int tabId, const std::string& text);
    ~VtnWxDialogPeer() override;

    wxWindow* Window() const;
    wxWindow* Control(int id) const;

    int RunModal() override;
    void EndModal(int result) override;
    void Show(bool show) override;
    bool IsShown() const override;
    void SetCaption(const std::string& caption) override;
    std::string GetCaption() const override;
    void EnableWindow(bool enable) override;
    bool IsWindowEnabled() const override;
    void GetWindowRect(int& left, int& top, int& right, int& bottom) const override;
    void MoveWindow(int left, int top) override;
    void SetWindowRect(int left, int top, int width, int height) override;
    void SetDockedFrame(bool docked) override;
    bool IsDockedFrame() const override;
    void FitToContents() override;

    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) const override;
    void Enable(int id, bool enable) override;
    bool IsEnabled(int id) const override;
    void ShowControl(int id, bool show) override;
    bool IsVisible(int id) const override;
    void SetFocus(int id) override;
    int GetFocus() const override;
    void SetTextColour(int id, uint32_t rgb) override;
    void SetBold(int id, bool bold) override;
    void SetFaceColour(int id, uint32_t rgb) override;
    void SetToolTip(int id, const std::string& text) override;
    std::string GetToolTip(int id) const override;
    void SetTabColours(int tabId, int index, uint32_t text, uint32_t hover) override;
    void SetTabImage(int tabId, int index, std::shared_ptr<const VtnImage> image, uint32_t mask) override;
    void SetCheck(int id, int state) override;
    int GetCheck(int id) const override;
    void SetRange(int id, int min, int max) override;
    void GetRange(int id, int& min, int& max) const override;
    void SetPos(int id, int pos) override;
    int GetPos(int id) const override;
    void ResetContent(int id) override;
    int InsertRow(int id, int index, const std::string& text) override;
    void DeleteRow(int id, int index) override;
    int GetRowCount(int id) const override;
    std::string GetRowText(int id, int index) const override;
    void SetRowData(int id, int index, intptr_t data) override;
    intptr_t GetRowData(int id, int index) const override;
    void SetCurSel(int id, int index) override;
    int GetCurSel(int id) const override;
    void SetRowSelected(int id, int index, bool selected) override;
    bool IsRowSelected(int id, int index) const override;
    void SetImage(int id, std::shared_ptr<const VtnImage> image) override;
    VtnTreeCtrl& Tree(int id) override;
    VtnListCtrl& List(int id) override;
    void HookListEditing(int listId, int editorId, const VtnListEditHooks& hooks) override;

    void UserSetText(int id, const std::string& text) override;
    void UserClick(int id) override;
    void UserSelectRow(int id, int index) override;
    void UserSetPos(int id, int pos) override;
    void UserReleaseThumb(int id) override;
    void UserKeyUp(int code) override;
    void DeliverKeyUp(int code);
    void UserLeave(int id) override;
    void UserSelectTab(int id, int index) override;
    void UserClose() override;

private:
    void Build(wxWindow* parent);
    wxWindow* MakeControl(wxWindow* parent, const struct VtnControlDesc& c);
    // The control's least size: its hints (pixels, dialog units) and, for
    // a control showing its own text, never less than that text needs.
    void ApplyMinSize(int id);
    // Shows a label's, check box's or radio button's text, wrapped onto
    // further lines when it is wider than TextWidthLimit.
    void ShowText(int id, const wxString& text);
    int TextWidthLimit() const;
    // The top-level window grows until its controls fit (the template's
    // extent at least); shrink also lets it become smaller, to fit exactly.
    void GrowToFit(bool shrink);
    void BindEvents();
    void Deliver(int event, int id);
    bool DeliverTabChanging(int id, int newIndex);
    // The window moved (size false) or was resized: tells the dialog.
    void DeliverPlace(bool size);

    VtnDialog& m_owner;
    VtnUiScript* m_script = nullptr;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = 0;
    wxDialog* m_dialog = nullptr;
    wxWeakRef<wxWindow> m_window;
    std::map<int, wxWindow*> m_controls;
    // The template's client extent in pixels, of this dialog or of the
    // dialog hosting this page (0 x 0 when none was given).
    wxSize m_templateClient;
    wxPoint m_centredAt; // where the window was centred before it showed
    bool m_sizedByDialog = false; // the dialog gave the window its size
    wxSize m_need;       // the least client size the controls need, last measured
    int m_regrowths = 0; // client areas given back after something else took them
    std::map<int, wxString> m_texts; // whole texts of the controls showing them wrapped
    std::map<int, std::unique_ptr<VtnTreeCtrlWx>> m_trees;
    std::map<int, std::unique_ptr<VtnListCtrl>> m_lists;
    // The tab colours of each tab control, shared with its tab drawing.
    std::map<int, std::shared_ptr<std::vector<std::pair<uint32_t, uint32_t>>>> m_tabColours;
    std::shared_ptr<bool> m_alive;
    int m_quietTabs = 0; // tab events held back while pages are added
};

#pragma once
// A dialog window in memory: each control is a plain value. A modal run
// plays the next scripted session of the backend's script and fails when
// there is none or when the session leaves the dialog open.
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/VtnDialogPeer.h"

class VtnDialog;
class VtnUiMemoryBackend;
class VtnTreeCtrlMemory;
class VtnListCtrlMemory;

class VtnMemoryDialogPeer : public VtnDialogPeer {
public:
    VtnMemoryDialogPeer(VtnDialog& dialog, VtnUiMemoryBackend& backend, bool modal);
    // A page of the tab control tabId of host.
    VtnMemoryDialogPeer(VtnDialog& page, VtnUiMemoryBackend& backend, VtnMemoryDialogPeer& host, int tabId, int tabIndex);
    ~VtnMemoryDialogPeer() override;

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

    void UserSetText(int id, const std::string& text) override;
    void UserClick(int id) override;
    void UserSelectRow(int id, int index) override;
    void UserSetPos(int id, int pos) override;
    void UserReleaseThumb(int id) override;
    void UserKeyUp(int code) override;
    void UserLeave(int id) override;
    void UserSelectTab(int id, int index) override;
    void UserClose() override;

    // What tests read besides the values.
    uint32_t TextColour(int id) const;
    bool Bold(int id) const;
    uint32_t FaceColour(int id) const;
    // A tab's text colours (as it is, hovered); 0xFF000000 for both when never set.
    std::pair<uint32_t, uint32_t> TabColours(int tabId, int index) const;
    // A tab's picture (null when none was given) and its mask colour.
    std::shared_ptr<const VtnImage> TabImage(int tabId, int index, uint32_t* mask = nullptr) const;
    std::shared_ptr<const VtnImage> Image(int id) const;

    // The pages of a tab control: called by pages as they come and go.
    void AttachPage(int tabId, VtnMemoryDialogPeer* page, const std::string& text);
    void DetachPage(VtnMemoryDialogPeer* page);

private:
    struct Row {
        std::string text;
        intptr_t data = 0;
        bool selected = false;
        uint32_t colour = 0xFF000000u, hoverColour = 0xFF000000u;
        std::shared_ptr<const VtnImage> image = nullptr;
        uint32_t mask = 0;
    };
    struct State {
        std::string text;
        int check = 0;
        bool enabled = true, visible = true;
        int min = 0, max = 100, pos = 0;
        std::vector<Row> rows;
        int cursel = -1;
        uint32_t colour = 0xFF000000u;
        bool bold = false;
        uint32_t face = 0xFF000000u;
        std::string toolTip;
        std::shared_ptr<const VtnImage> image;
        std::unique_ptr<VtnTreeCtrlMemory> tree;
        std::unique_ptr<VtnListCtrlMemory> list;
        std::vector<VtnMemoryDialogPeer*> pages;
    };
    State& S(int id);
    const State& S(int id) const;
    int SortedIndex(const State& s, const std::string& text) const;

    VtnDialog& m_dialog;
    VtnUiMemoryBackend& m_backend;
    bool m_modal;
    bool m_shown = false;
    bool m_enabled = true;
    bool m_ended = false;
    int m_result = 0;
    std::string m_caption;
    // A window in memory is 300 x 200 at the screen's origin until moved.
    int m_rect[4] = {0, 0, 300, 200};
    bool m_docked = false;
    int m_focus = 0;
    std::map<int, State> m_states;
    VtnMemoryDialogPeer* m_host = nullptr;
    int m_tabId = 0;
};

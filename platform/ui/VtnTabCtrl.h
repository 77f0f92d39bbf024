#pragma once
// VtnTabCtrl: the tab control of the multi-page dialogs, over a tab control
// of a host dialog. Each tab holds a page dialog; a disabled tab cannot be
// selected, by the program or by the user (a user's choice of it is refused
// before the change, so the previous page stays shown throughout). The text colour of each
// tab follows its state: selected, hovered, disabled or normal.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VtnDialog;
class VtnImage;

class VtnTabCtrl {
public:
    VtnTabCtrl();

    // Takes over the tab control tabId of host (its changing and selection
    // events); onSelected runs after every accepted change of page.
    void Attach(VtnDialog& host, int tabId, std::function<void(int)> onSelected = {});

    // Appends a tab showing page (made here as a page of the control) with
    // the text; the image index is kept for the tab's drawing. The first
    // page is the one shown; the tab starts enabled.
    void AddPage(VtnDialog& page, const std::string& text, int image = -1);
    // The pictures of the tabs: a strip of images width pixels wide each
    // (a tab's image index picks one); pixels of the mask colour are
    // transparent. A null strip gives no pictures.
    void SetImageList(std::shared_ptr<const VtnImage> strip, int width, uint32_t mask);
    int GetImageCount() const { return int(m_imageList.size()); }
    void EnableTab(int index, bool enable);
    bool IsTabEnabled(int index) const;
    // 1 when the tab is (now) selected; 0 for a disabled or unknown tab.
    int SelectTab(int index);
    int SelectTabByText(const std::string& text);
    // Steps from the current tab toward one end (forward when nonzero) to
    // the first enabled tab, without wrapping; 1 when one was selected.
    int SelectNextTab(int forward);
    int GetCurSel() const;
    int GetItemCount() const { return int(m_enabled.size()); }
    VtnDialog* GetPage(int index) const;
    int GetImage(int index) const;

    // Hover: the tab under the mouse (-1 for none).
    void SetHoverTab(int index) { m_HoverTab = index; }
    // The colour a tab's text is drawn in now.
    uint32_t TabTextColour(int index, const std::function<uint32_t(int)>& systemColour) const;

    int m_PageOffsetX = 4;
    int m_PageOffsetY = 28;
    uint32_t m_SelectedColor = 0xFF0000;
    uint32_t m_DisabledColor = 0;
    uint32_t m_NormalColor = 0;
    uint32_t m_HoverColor = 0x0080FF;
    int m_HoverTab = -1;
    bool m_HoverEnabled = true;
    bool m_UseNormalColor = false;
    bool m_UseDisabledColor = false;
    bool m_UseSelectedColor = true;

private:
    void SelectionChanged();
    void PushImage(int index);

    VtnDialog* m_host = nullptr;
    int m_tabId = 0;
    int m_previous = 0;
    std::vector<bool> m_enabled;
    std::vector<VtnDialog*> m_pages;
    std::vector<int> m_images;
    std::vector<std::shared_ptr<const VtnImage>> m_imageList;
    uint32_t m_mask = 0;
    std::function<void(int)> m_onSelected;
};

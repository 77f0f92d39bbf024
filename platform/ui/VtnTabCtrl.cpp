/*
 * Keeps one record per tab in parallel vectors (page, image index, enabled flag), while the host
 * dialog's tab control holds the selection itself. Attach has to come first: it stores the host
 * and hooks its events, and AddPage then grows the vectors in step. The program selects through
 * SelectTab and the user through the two hooked events; an accepted change on either path pushes
 * the tab colours to the peer and then runs the callback.
 */
#include "platform/ui/VtnTabCtrl.h"

#include "platform/imagekit/VtnImage.h"

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnDialogPeer.h"
#include "platform/ui/VtnUiError.h"

namespace {
constexpr int kSysGrayText = 17;
constexpr int kSysBtnText = 18;


// Hands each tab's text colours, as it is and while hovered, to the window,
// which draws the tabs (system colours as 0xFF0000nn).
void PushColours(const VtnTabCtrl& tabs, VtnDialog* host, int tabId)
{
    if (!host || !host->Peer())
        return;
    // The index sits in the low byte under a marker of FF in the top one: 17 becomes 0xFF000011.
    const auto system = [](int index) { return 0xFF000000u | uint32_t(index); };
    // Works on a copy because the loop overwrites m_HoverTab to ask for both colours of a tab, and
    // the caller's hover state must survive.
    VtnTabCtrl probe = tabs;
    for (int i = 0; i < tabs.GetItemCount(); ++i) {
        probe.m_HoverTab = -1;
        const uint32_t text = probe.TabTextColour(i, system);
        probe.m_HoverTab = i;
        host->Peer()->SetTabColours(tabId, i, text, probe.TabTextColour(i, system));
    }
}

}

VtnTabCtrl::VtnTabCtrl() = default;

void VtnTabCtrl::Attach(VtnDialog& host, int tabId, std::function<void(int)> onSelected)
{
    m_host = &host;
    m_tabId = tabId;
    m_onSelected = std::move(onSelected);
    // A disabled tab is refused before the change, so its page never
    // shows; the check after the change stays for backends that cannot
    // name the tab asked for.
    host.OnTabChanging(tabId, [this] {
        // Remembered before the change, so that SelectionChanged can go back to it if the new tab
        // turns out to be disabled.
        m_previous = GetCurSel();
        const int to = m_host->TabChangingTo();
        return to < 0 || IsTabEnabled(to);
    });
    host.OnSelChange(tabId, [this] { SelectionChanged(); });
}

void VtnTabCtrl::SelectionChanged()
{
    const int now = GetCurSel();
    if (!IsTabEnabled(now)) {
        // Goes back without running the callback, so the owner never hears of the refused tab.
        m_host->SetCurSel(m_tabId, m_previous);
        PushColours(*this, m_host, m_tabId);
        return;
    }
    PushColours(*this, m_host, m_tabId);
    if (m_onSelected)
        m_onSelected(now);
}

void VtnTabCtrl::AddPage(VtnDialog& page, const std::string& text, int image)
{
    if (!m_host)
        throw VtnUiError("VtnTabCtrl::AddPage before Attach");
    // Runs before the vectors grow, so an exception from here leaves them unchanged and equal in
    // length.
    page.CreatePage(*m_host, m_tabId, text);
    // Only the address is kept; the caller owns the page and must keep it alive.
    m_pages.push_back(&page);
    m_images.push_back(image);
    m_enabled.push_back(true);
    PushColours(*this, m_host, m_tabId);
    PushImage(GetItemCount() - 1);
}

void VtnTabCtrl::SetImageList(std::shared_ptr<const VtnImage> strip, int width, uint32_t mask)
{
    m_imageList.clear();
    m_mask = mask;
    if (strip && strip->IsValid() && width > 0) {
        const long height = strip->GetHeight();
        // Cuts whole pictures only: a strip 50 pixels wide with width 16 gives pictures at 0, 16
        // and 32, and the last 2 columns are ignored.
        for (long x0 = 0; x0 + width <= strip->GetWidth(); x0 += width) {
            VtnImage::Pixels pixels;
            if (!pixels.Allocate(width, height))
                break;
            for (long y = 0; y < height; ++y)
                for (long x = 0; x < width; ++x) {
                    uint8_t b, g, r;
                    // Pixels run top row first; the picture counts rows from the bottom.
                    strip->GetPixelColor(x0 + x, height - 1 - y, b, g, r);
                    uint8_t* p = &pixels.rgb[3 * size_t(y * width + x)];
                    p[0] = r;
                    p[1] = g;
                    p[2] = b;
                }
            auto image = std::make_shared<VtnImage>();
            image->SetPixels(std::move(pixels));
            m_imageList.push_back(std::move(image));
        }
    }
    // Tabs added earlier hold indices into the list just rebuilt, so each one is pushed again.
    for (int i = 0; i < GetItemCount(); ++i)
        PushImage(i);
}

void VtnTabCtrl::PushImage(int index)
{
    if (!m_host || !m_host->Peer() || index < 0 || index >= GetItemCount())
        return;
    const int image = m_images[size_t(index)];
    if (image >= 0 && image < GetImageCount())
        m_host->Peer()->SetTabImage(m_tabId, index, m_imageList[size_t(image)], m_mask);
    else if (!m_imageList.empty())
        m_host->Peer()->SetTabImage(m_tabId, index, nullptr, m_mask);
}

// Disabling the current tab does not move the selection; the tab only takes the disabled colour.
void VtnTabCtrl::EnableTab(int index, bool enable)
{
    if (index < 0 || index >= GetItemCount())
        return;
    if (m_enabled[size_t(index)] == enable)
        return;
    m_enabled[size_t(index)] = enable;
    PushColours(*this, m_host, m_tabId);
}

bool VtnTabCtrl::IsTabEnabled(int index) const
{
    return index >= 0 && index < GetItemCount() && m_enabled[size_t(index)];
}

int VtnTabCtrl::GetCurSel() const
{
    return m_host && m_host->IsWindow() ? m_host->GetCurSel(m_tabId) : -1;
}

VtnDialog* VtnTabCtrl::GetPage(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_pages[size_t(index)] : nullptr;
}

int VtnTabCtrl::GetImage(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_images[size_t(index)] : -1;
}

int VtnTabCtrl::SelectTab(int index)
{
    // The current tab counts as selected without a second callback. The test for index >= 0
    // matters because GetCurSel gives -1 when there is no window, which would otherwise match a
    // request for -1.
    if (index == GetCurSel() && index >= 0)
        return 1;
    // Passing this test also proves m_host is set, since tabs come only from AddPage, which throws
    // before Attach.
    if (!IsTabEnabled(index))
        return 0;
    m_host->SetCurSel(m_tabId, index);
    PushColours(*this, m_host, m_tabId);
    if (m_onSelected)
        m_onSelected(index);
    return 1;
}

// Compares only the first 128 bytes of each tab's text, so a longer argument finds nothing. The
// first match decides: if that tab is disabled the result is 0, even when a later tab has the same
// text.
int VtnTabCtrl::SelectTabByText(const std::string& text)
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_host->GetRowText(m_tabId, i).substr(0, 128) == text)
            return SelectTab(i);
    return 0;
}

int VtnTabCtrl::SelectNextTab(int forward)
{
    const int step = forward ? 1 : -1;
    // With no selection (-1) a forward step starts at tab 0, while a backward step starts at -2
    // and ends at once.
    for (int i = GetCurSel() + step; i >= 0 && i < GetItemCount(); i += step)
        if (IsTabEnabled(i))
            return SelectTab(i);
    return 0;
}

// The order of the tests is the priority: disabled beats selected, and selected beats hovered.
// With the default members a hovered tab gives 0x0080FF, but the current tab stays 0xFF0000 under
// the mouse.
uint32_t VtnTabCtrl::TabTextColour(int index, const std::function<uint32_t(int)>& systemColour) const
{
    if (!IsTabEnabled(index))
        return m_UseDisabledColor ? m_DisabledColor : systemColour(kSysGrayText);
    if (index == GetCurSel())
        return m_UseSelectedColor ? m_SelectedColor : systemColour(kSysBtnText);
    if (m_HoverEnabled && index == m_HoverTab)
        return m_HoverColor;
    return m_UseNormalColor ? m_NormalColor : systemColour(kSysBtnText);
}

#include "scene/annotation/CNotifier.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/region.h>

#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnWxFont.h"
#include "platform/ui/VtnWxText.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/VtnMainApp.h"

CNotifier::CNotifier(bool deleteWhenHidden)
    : m_deleteWhenHidden(deleteWhenHidden),
      m_motion([this](int id, int ms) { m_timers[id - 1].Start(ms); }, [this](int id) { m_timers[id - 1].Stop(); })
{
    for (int i = 0; i < 3; ++i)
        m_timers[i].SetOwner(this, i + 1);
}

CNotifier::~CNotifier()
{
    for (wxTimer& t : m_timers)
        t.Stop();
}

bool CNotifier::Create(wxWindow* parent)
{
    if (!parent) {
        if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
            parent = static_cast<wxWindow*>(app->GetMainWnd());
    }
    if (!wxFrame::Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(0, 0),
                         wxFRAME_SHAPED | wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT))
        return false;
    SetCursor(wxCursor(wxCURSOR_HAND));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CNotifier::OnPaint, this);
    Bind(wxEVT_TIMER, &CNotifier::OnTimerEvent, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) {
        m_motion.OnHover();
        Refresh();
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
        m_motion.OnLeave();
        Refresh();
    });
    return true;
}

std::vector<uint8_t> CNotifier::ShapeMask(const VtnImage& skin, short red, short green, short blue, int& width)
{
    width = int(skin.GetWidth() / 4 * 4);
    const int height = int(skin.GetHeight());
    std::vector<uint8_t> mask(size_t(width) * size_t(height), 1);
    if (red < 0 || green < 0 || blue < 0)
        return mask;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t b = 0, g = 0, r = 0;
            // Rows counted from the top, as the window's.
            skin.GetPixelColor(x, height - 1 - y, b, g, r);
            if (r == red && g == green && b == blue)
                mask[size_t(y) * size_t(width) + size_t(x)] = 0;
        }
    return mask;
}

int CNotifier::UseSkin(const std::shared_ptr<const VtnImage>& skin, short red, short green, short blue)
{
    if (!skin || !skin->IsValid()) {
        m_skin = wxBitmap();
        m_motion.SetSkinSize(0, 0);
        return 0;
    }
    m_skin = wxBitmap(VtnWxText::ToWxImage(*skin));
    m_motion.SetSkinSize(m_skin.GetWidth(), m_skin.GetHeight());
    m_textLeft = m_textTop = 0;
    m_textRight = m_skin.GetWidth();
    m_textBottom = m_skin.GetHeight();
    if (red >= 0 && green >= 0 && blue >= 0) {
        int width = 0;
        const std::vector<uint8_t> mask = ShapeMask(*skin, red, green, blue, width);
        wxRegion region;
        const int height = m_skin.GetHeight();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width;) {
                if (!mask[size_t(y) * size_t(width) + size_t(x)]) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < width && mask[size_t(y) * size_t(width) + size_t(end)])
                    ++end;
                region.Union(x, y, end - x, 1);
                x = end;
            }
        SetShape(region);
    }
    return 1;
}

int CNotifier::SetSkin(unsigned int resourceId, short red, short green, short blue)
{
    return UseSkin(VtnResources::LoadBitmap(int(resourceId)), red, green, blue);
}

int CNotifier::SetSkin(const std::string& utf8Path, short red, short green, short blue)
{
    auto image = std::make_shared<VtnImage>();
    if (!image->Load(utf8Path))
        image.reset();
    return UseSkin(image, red, green, blue);
}

void CNotifier::SetTextFont(const std::string& face, int size, int normalStyle, int hoverStyle)
{
    auto make = [&](int style) {
        wxFontInfo info(size / 10.0);
        info.FaceName(wxString::FromUTF8(face)).Bold(style & 1).Italic(style & 2).Underlined(style & 4);
        return wxFont(info);
    };
    m_normalFont = make(normalStyle);
    m_hoverFont = make(hoverStyle);
}

void CNotifier::SetTextColor(uint32_t normal, uint32_t hover)
{
    m_normalColor = normal;
    m_hoverColor = hover;
    Refresh();
}

void CNotifier::SetTextRect(int left, int top, int right, int bottom)
{
    m_textLeft = left;
    m_textTop = top;
    m_textRight = right;
    m_textBottom = bottom;
}

void CNotifier::Show(const std::string& text, unsigned long stayTime, int step)
{
    m_text = text;
    wxRect main = wxDisplay(0u).GetClientArea();
    if (wxWindow* parent = GetParent())
        main = parent->GetScreenRect();
    const bool wasHidden = m_motion.GetState() == CNotifierMotion::Hidden;
    m_motion.Show(stayTime, step, main.GetRight() + 1, main.GetBottom() + 1);
    if (wasHidden && m_motion.IsVisible())
        ShowWithoutActivating();
    Place();
    Refresh();
}

void CNotifier::Place()
{
    SetSize(m_motion.X(), m_motion.Y(), m_motion.Width(), m_motion.Height());
}

void CNotifier::OnTimerEvent(wxTimerEvent& event)
{
    m_motion.OnTimer(event.GetId());
    if (m_motion.CycleEnded() && !m_motion.IsVisible()) {
        Hide();
        if (m_deleteWhenHidden)
            Destroy();
        return;
    }
    Place();
}

void CNotifier::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // The window shows the skin's bottom-right part while it slides.
    const int dx = m_motion.Width() - m_skin.GetWidth();
    const int dy = m_motion.Height() - m_skin.GetHeight();
    if (m_skin.IsOk())
        dc.DrawBitmap(m_skin, dx, dy);
    const bool hover = m_motion.IsHovered();
    dc.SetFont(hover ? m_hoverFont : m_normalFont);
    dc.SetTextForeground(VtnWxFont::Colour(hover ? m_hoverColor : m_normalColor));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxRect rect(m_textLeft + dx, m_textTop + dy, m_textRight - m_textLeft, m_textBottom - m_textTop);
    dc.DrawLabel(VtnWxText::ToWx(m_text), rect, wxALIGN_CENTER);
}

void CNotifier::DisplayNotifier(const VtnString& text, uint32_t normalColor, int normalStyle, uint32_t hoverColor,
                                int hoverStyle, const VtnString& face, wxWindow* parent, int fontSize,
                                unsigned long stayTime, int step, unsigned int skinId, int left, int right, int top,
                                int bottom)
{
    auto* notifier = new CNotifier(true);
    if (!notifier->Create(parent)) {
        delete notifier;
        return;
    }
    // Without a skin the pop-up would never show, nor ever go.
    if (!notifier->SetSkin(skinId ? skinId : unsigned(IDB_DEFAULT_SKIN))) {
        notifier->Destroy();
        return;
    }
    notifier->SetTextFont(face.ToUtf8(), fontSize, normalStyle, hoverStyle);
    notifier->SetTextColor(normalColor, hoverColor);
    notifier->SetTextRect(left, top, notifier->m_skin.GetWidth() - right, notifier->m_skin.GetHeight() - bottom);
    notifier->Show(text.ToUtf8(), stayTime, step);
}

/*
 * Keeps at most one current splash window, reached through a file-level pointer, and draws its
 * picture, status line and product line. The stage decides both the status text and whether input
 * may close the window. SetLoadingName and CloseAfter change the stage, restart the one-shot timer
 * and repaint at once. The timer, a click and the application's event filter all end in
 * HideSplash, which gives up the pointer before the window dies.
 */
#include "app/shell/SplashWnd.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/image.h>

#include "app/shell/ShellStrings.h"
#include "app/shell/VersionInfoMap.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnWxText.h"

namespace {

// Set by the constructor and cleared by HideSplash or the destructor. Callers should ask for it
// again through Current() and not keep the pointer, since the timer can close the window.
SplashWnd* s_Current = nullptr;

// The splash picture from the resources; none means no splash.
wxBitmap SplashPicture(int bitmapId)
{
    if (auto image = VtnResources::LoadBitmap(bitmapId)) {
        const wxImage wx = VtnWxText::ToWxImage(*image);
        if (wx.IsOk())
            return wxBitmap(wx);
    }
    return wxBitmap();
}

}  // namespace

bool& SplashWnd::Enabled()
{
    static bool enabled = true;
    return enabled;
}

SplashWnd* SplashWnd::Current() { return s_Current; }

SplashWnd* SplashWnd::ShowSplashScreen(int bitmapId, wxWindow* parent)
{
    if (!Enabled() || s_Current)
        return nullptr;
    const wxBitmap picture = SplashPicture(bitmapId);
    if (!picture.IsOk())
        return nullptr;
    auto* splash = new SplashWnd(parent, picture);
    splash->Centre();
    splash->Show();
    // Startup code runs on without returning to the event loop, so the window is painted here at
    // once.
    splash->Update();
    return splash;
}

SplashWnd::SplashWnd(wxWindow* parent, const wxBitmap& picture)
    : wxFrame(parent, wxID_ANY, "", wxDefaultPosition, picture.GetSize(),
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | (parent ? wxFRAME_FLOAT_ON_PARENT : 0)),
      m_Picture(picture),
      m_Timer(this)
{
    s_Current = this;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SplashWnd::OnPaint, this);
    Bind(wxEVT_TIMER, &SplashWnd::OnTimer, this);
    auto click = [](wxMouseEvent&) { PreTranslateAppMessage(true); };
    Bind(wxEVT_LEFT_DOWN, click);
    Bind(wxEVT_RIGHT_DOWN, click);
    Bind(wxEVT_MIDDLE_DOWN, click);
}

SplashWnd::~SplashWnd()
{
    // Destroy() on a frame deletes it later. If HideSplash is followed at once by
    // ShowSplashScreen, the old window dies while s_Current already points to the new one, which
    // must stay.
    if (s_Current == this)
        s_Current = nullptr;
}

void SplashWnd::HideSplash()
{
    if (!s_Current)
        return;
    SplashWnd* s = s_Current;
    // Cleared first, so that a call arriving during the teardown finds no splash, and a new one
    // may be created straight away.
    s_Current = nullptr;
    s->m_Timer.Stop();
    // Read before Destroy(), after which the splash should no longer be used.
    wxWindow* parent = s->GetParent();
    s->Destroy();
    if (parent)
        parent->Update();
}

bool SplashWnd::PreTranslateAppMessage(bool keyOrButtonDown)
{
    if (!s_Current || s_Current->m_Stage != Final || !keyOrButtonDown)
        return false;
    HideSplash();
    return true;
}

std::string SplashWnd::StatusText() const
{
    switch (m_Stage) {
    case Starting:
        return ShellStrings::Load(641);
    case LoadingPlugin: {
        std::string pattern = ShellStrings::Load(1070);
        // The name is put in by text replacement, not by a printf call, so a '%' in a file name
        // does no harm. A pattern without "%s" is shown without the name.
        const size_t at = pattern.find("%s");
        if (at != std::string::npos)
            pattern.replace(at, 2, m_Loading);
        return pattern;
    }
    default:
        return {};
    }
}

void SplashWnd::SetLoadingName(const std::string& fileName)
{
    m_Stage = LoadingPlugin;
    const size_t slash = fileName.find_last_of('/');
    m_Loading = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // Each new name restarts these 100 seconds, so the limit holds for one plug-in and not for the
    // whole loading.
    m_Timer.StartOnce(100000);  // a safety close
    Refresh();
    Update();
}

void SplashWnd::CloseAfter(int milliseconds)
{
    m_Stage = Final;
    m_Timer.StartOnce(milliseconds);
    Refresh();
    Update();
}

void SplashWnd::OnTimer(wxTimerEvent&) { HideSplash(); }

void SplashWnd::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.DrawBitmap(m_Picture, 0, 0);
    const wxSize size = m_Picture.GetSize();
    // For a picture 500 by 300, bottom is min(292, 296) = 292: the white box starts at y 252, is
    // 40 high and min(478, 476) = 476 wide. Smaller pictures pull the box inward.
    const int bottom = std::min(292, size.y - 4);
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(12, bottom - 40, std::min(478, size.x - 24), 40);
    dc.SetTextForeground(*wxBLACK);
    dc.SetFont(wxFont(wxFontInfo(11).FaceName("Calibri")));
    dc.DrawText(VtnWxText::ToWx(StatusText()), 17, bottom - 38);
    const VersionInfoMap& v = VersionInfoMap::Program();
    const wxString product = VtnWxText::ToWx(v.Value("ProductName") + " " + VtnResources::LoadString(545) + " " +
                                             v.Value("ProductVersion"));
    const wxSize extent = dc.GetTextExtent(product);
    // Right-aligned: the measured width is taken off the right edge, so a longer product line
    // grows to the left.
    dc.DrawText(product, std::min(485, size.x - 15) - extent.x, bottom - 20);
}

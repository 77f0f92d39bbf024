#include "app/commands/inspection/ColorGradientCtrl.h"

#include <vector>

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "platform/ui/VtnWxText.h"
#include "scene/annotation/ColorPegMarker.h"

namespace {

wxRect ToWx(const ColorGradientCtrlImpl::Rect& r)
{
    return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

ColorGradientCtrl::ColorGradientCtrl(wxWindow* parent, int id, ColorGradientCtrlImpl& impl, PegMoved onPegMoved)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(120, 260), wxBORDER_SUNKEN | wxWANTS_CHARS | wxTAB_TRAVERSAL),
      m_Impl(impl), m_OnPegMoved(std::move(onPegMoved))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Refresh(false);
        e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnLeftDown(e.GetX(), e.GetY()); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { OnMotion(e.GetX(), e.GetY(), e.LeftIsDown()); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnLeftUp(); });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { DestroyTrackTip(); });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        m_Impl.DoubleClick(e.GetX(), e.GetY());
        Refresh(false);
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        OnKey(e.GetKeyCode());
        if (e.GetKeyCode() != WXK_TAB)
            e.Skip();
    });
}

ColorGradientCtrl::~ColorGradientCtrl()
{
    if (HasCapture())
        ReleaseMouse();
    DestroyTrackTip();
}

ColorGradientCtrl* ColorGradientCtrl::ReplaceControl(VtnDialog& dialog, int id, ColorGradientCtrlImpl& impl,
                                                     PegMoved onPegMoved)
{
    auto* peer = dynamic_cast<VtnWxDialogPeer*>(dialog.Peer());
    wxWindow* placeholder = peer ? peer->Control(id) : nullptr;
    if (!placeholder || !placeholder->GetParent())
        return nullptr;
    auto* ctrl = new ColorGradientCtrl(placeholder->GetParent(), wxID_ANY, impl, std::move(onPegMoved));
    const wxSize size = placeholder->GetSize();
    ctrl->SetMinSize(size);
    ctrl->SetSize(placeholder->GetRect());
    if (wxSizer* row = placeholder->GetContainingSizer())
        row->Replace(placeholder, ctrl, true);
    placeholder->Hide();
    placeholder->GetParent()->Layout();
    return ctrl;
}

void ColorGradientCtrl::OnPaint()
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    m_Impl.SetClientSize(client.GetWidth(), client.GetHeight());
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    const bool vertical = m_Impl.IsVertical();
    const int n = m_Impl.Length() - 10;
    // The bar: one entry per pixel along the scale, stretched across.
    if (m_Impl.ClientHeight() > 10 && n > 0) {
        std::vector<tagRGBTRIPLE> entries(static_cast<size_t>(n));
        m_Impl.m_Gradient.MakeEntries(entries.data(), n);
        const ColorGradientCtrlImpl::Rect bar = m_Impl.BarRect();
        const int across = std::max(1, vertical ? bar.right - bar.left : bar.bottom - bar.top);
        wxImage image(vertical ? 1 : n, vertical ? n : 1);
        for (int i = 0; i < n; ++i) {
            const tagRGBTRIPLE& e = entries[static_cast<size_t>(i)];
            image.SetRGB(vertical ? 0 : i, vertical ? i : 0, e.rgbtRed, e.rgbtGreen, e.rgbtBlue);
        }
        image.Rescale(vertical ? across : n, vertical ? n : across, wxIMAGE_QUALITY_NEAREST);
        dc.DrawBitmap(wxBitmap(image), bar.left, bar.top);
    }
    const int pegs = m_Impl.m_Gradient.GetPegCount();
    if (m_Impl.m_SelIndex > pegs)
        m_Impl.m_SelIndex = -1;
    for (int i = 0; i < pegs; ++i) {
        for (int side : {int(ColorGradientCtrlImpl::SideRight), int(ColorGradientCtrlImpl::SideLeft)}) {
            if (!m_Impl.ShowsSide(side))
                continue;
            const ColorGradientCtrlImpl::Tip tip = m_Impl.PegTip(i, side);
            ColorPegMarker::DrawPeg(m_Impl.m_Gradient.GetPeg(i), dc, wxPoint(tip.x, tip.y), tip.dir);
        }
    }
    // The start or end peg's marker, from the state.
    if (m_Impl.m_SelIndex == ColorGradient::PegTop || m_Impl.m_SelIndex == ColorGradient::PegBottom) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        for (int side : {int(ColorGradientCtrlImpl::SideRight), int(ColorGradientCtrlImpl::SideLeft)})
            if (m_Impl.ShowsSide(side))
                dc.DrawRectangle(ToWx(m_Impl.MarkerRect(m_Impl.m_SelIndex, side)));
    }
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(ToWx(m_Impl.FrameRect()));
}

void ColorGradientCtrl::OnLeftDown(int x, int y)
{
    SetFocus();
    if (!HasCapture())
        CaptureMouse();
    m_Impl.Press(x, y, [](const ColorArrow& peg, const ColorGradientCtrlImpl::Tip& tip, int mx, int my) {
        return ColorPegMarker::IsSelected(peg, wxPoint(tip.x, tip.y), static_cast<short>(tip.dir), wxPoint(mx, my)) != 0;
    });
    Refresh(false);
}

void ColorGradientCtrl::OnMotion(int x, int y, bool leftDown)
{
    if (!leftDown) {
        // Region tooltips, hit-tested here.
        std::string text;
        if (m_Impl.m_ShowToolTips)
            for (const ColorGradientCtrlImpl::Tool& tool : m_Impl.Tools())
                if (tool.rect.Contains(x, y)) {
                    text = tool.text;
                    break;
                }
        if (text != m_LastToolTip) {
            m_LastToolTip = text;
            if (text.empty())
                UnsetToolTip();
            else
                SetToolTip(VtnWxText::ToWx(text));
        }
        return;
    }
    ColorArrow before;
    if (!m_Impl.Drag(x, y, &before))
        return;
    Refresh(false);
    Update();
    if (m_Impl.m_ShowToolTips) {
        const std::string text = m_Impl.ParseToolTipLine(
            ColorGradientCtrlImpl::ExtractToolTipLine(m_Impl.m_ToolTipFormat, 0), before.m_ColBefore, before.m_Pos);
        const int L = m_Impl.GetDrawWidth();
        if (m_Impl.IsVertical())
            ShowTrackTip(text, L - 7, y - 8);
        else
            ShowTrackTip(text, x - 8, m_Impl.ClientHeight() - L - 7);
    }
    if (m_OnPegMoved)
        m_OnPegMoved(m_Impl.m_SelIndex);
}

void ColorGradientCtrl::OnLeftUp()
{
    DestroyTrackTip();
    if (HasCapture())
        ReleaseMouse();
    Refresh(false);
}

void ColorGradientCtrl::OnKey(int wxKey)
{
    using I = ColorGradientCtrlImpl;
    int key = -1;
    switch (wxKey) {
    case WXK_BACK: key = I::VkBack; break;
    case WXK_DELETE: key = I::VkDelete; break;
    case WXK_TAB: key = I::VkTab; break;
    case WXK_PAGEUP: key = I::VkPrior; break;
    case WXK_PAGEDOWN: key = I::VkNext; break;
    case WXK_END: key = I::VkEnd; break;
    case WXK_HOME: key = I::VkHome; break;
    case WXK_LEFT: key = I::VkLeft; break;
    case WXK_UP: key = I::VkUp; break;
    case WXK_RIGHT: key = I::VkRight; break;
    case WXK_DOWN: key = I::VkDown; break;
    default: return;
    }
    m_Impl.KeyDown(key);
    Refresh(false);
}

void ColorGradientCtrl::ShowTrackTip(const std::string& text, int x, int y)
{
    if (text.empty())
        return;
    if (m_TrackTip) {
        m_TrackText->SetLabel(VtnWxText::ToWx(text));
        m_TrackTip->SetClientSize(m_TrackText->GetBestSize());
        return;
    }
    m_TrackTip = new wxPopupWindow(this, wxBORDER_SIMPLE);
    m_TrackTip->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    m_TrackText = new wxStaticText(m_TrackTip, wxID_ANY, VtnWxText::ToWx(text));
    m_TrackText->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    m_TrackTip->SetClientSize(m_TrackText->GetBestSize());
    m_TrackTip->Position(ClientToScreen(wxPoint(x, y)), wxSize(0, 0));
    m_TrackTip->Show();
}

void ColorGradientCtrl::DestroyTrackTip()
{
    if (!m_TrackTip)
        return;
    m_TrackTip->Destroy();
    m_TrackTip = nullptr;
    m_TrackText = nullptr;
}

bool ColorGradientCtrl::AnchorOf(VtnDialog& dialog, int id, bool bottom, ColorArrow::ScreenPoint& point) const
{
    auto* peer = dynamic_cast<VtnWxDialogPeer*>(dialog.Peer());
    wxWindow* control = peer ? peer->Control(id) : nullptr;
    if (!control)
        return false;
    // From the places in the parents: the window may not be shown yet, and
    // screen positions then mean nothing.
    auto inTop = [](const wxWindow* w) {
        wxPoint p(0, 0);
        for (; w && !w->IsTopLevel(); w = w->GetParent())
            p += w->GetPosition() + (w->GetParent() ? w->GetParent()->GetClientAreaOrigin() : wxPoint(0, 0));
        return p;
    };
    // The client area starts inside the frame of the control's border,
    // which the positions leave out.
    const wxSize border = GetWindowBorderSize();
    const wxPoint at = inTop(control) - inTop(this) - GetClientAreaOrigin() - wxPoint(border.x / 2, border.y / 2);
    point = {at.x, bottom ? at.y + control->GetSize().GetHeight() - 1 : at.y};
    return true;
}

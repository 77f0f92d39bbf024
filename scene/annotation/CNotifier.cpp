/*
 * Shows a skinned notification window: CNotifierMotion decides size, place and timing, while the
 * code here owns the wx timers, the shape and the painting. Each timer tick goes to the motion
 * first, and the window is then moved or hidden to match. A skin must be set before the text box,
 * because loading one resets the box, and both Create and a skin must come before Show.
 * DisplayNotifier runs the whole sequence for a pop-up that deletes itself.
 */
#include "scene/annotation/CNotifier.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/display.h>

#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnWxFont.h"
#include "platform/ui/VtnWxText.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/VtnMainApp.h"

// The motion reaches the timers only through these two callbacks. Start without a one-shot flag
// makes a timer repeat, so the motion has to stop each one itself.
CNotifier::CNotifier(bool deleteWhenHidden)
    : m_deleteWhenHidden(deleteWhenHidden),
      m_motion([this](int id, int ms) { m_timers[id - 1].Start(ms); }, [this](int id) { m_timers[id - 1].Stop(); })
{
    // Timer ids are the array index plus one, matching the motion's ids 1 to 3, so an event's id
    // can be handed straight to OnTimer.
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
    // Tells wx that the paint handler covers the background itself, so it is not erased first and
    // does not flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CNotifier::OnPaint, this);
    Bind(wxEVT_TIMER, &CNotifier::OnTimerEvent, this);
    // Hovering holds the stay timer; the repaint switches the text to its hover look.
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
    // A skin 103 pixels wide gives 100 here, so with a key colour its last 3 columns fall outside
    // the window's shape.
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

// Common end of both SetSkin calls. A null or invalid skin clears picture and shape and gives the
// motion a zero size, which makes a later Show refuse to start.
int CNotifier::UseSkin(const std::shared_ptr<const VtnImage>& skin, short red, short green, short blue)
{
    m_shape = wxRegion();
    if (!skin || !skin->IsValid()) {
        m_skin = wxBitmap();
        m_motion.SetSkinSize(0, 0);
        if (GetHandle())
            SetShape(m_shape);
        return 0;
    }
    m_skin = wxBitmap(VtnWxText::ToWxImage(*skin));
    m_motion.SetSkinSize(m_skin.GetWidth(), m_skin.GetHeight());
    // The text box starts as the whole skin and replaces any box set earlier.
    m_textLeft = m_textTop = 0;
    m_textRight = m_skin.GetWidth();
    m_textBottom = m_skin.GetHeight();
    if (red >= 0 && green >= 0 && blue >= 0) {
        int width = 0;
        const std::vector<uint8_t> mask = ShapeMask(*skin, red, green, blue, width);
        const int height = m_skin.GetHeight();
        // One rectangle per run of kept pixels of a row.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width;) {
                if (!mask[size_t(y) * size_t(width) + size_t(x)]) {
                    ++x;
                    continue;
                }
                // Mask pixels 0 1 1 1 0 become one rectangle at x 1, 3 wide.
                int end = x;
                while (end < width && mask[size_t(y) * size_t(width) + size_t(end)])
                    ++end;
                m_shape.Union(x, y, end - x, 1);
                x = end;
            }
        // A skin made only of the key colour would leave no window at all.
        if (m_shape.IsEmpty())
            m_shape.Union(0, 0, 1, 1);
    }
    // Before Create there is no window to shape; the stored region is then applied by Place.
    if (GetHandle())
        SetShape(m_shape);
    return 1;
}

int CNotifier::SetSkin(unsigned int resourceId, short red, short green, short blue)
{
    return UseSkin(VtnResources::LoadBitmap(int(resourceId)), red, green, blue);
}

int CNotifier::SetSkin(const std::string& utf8Path, short red, short green, short blue)
{
    auto image = std::make_shared<VtnImage>();
    // A null image takes UseSkin's path for a missing skin and returns 0.
    if (!image->Load(utf8Path))
        image.reset();
    return UseSkin(image, red, green, blue);
}

void CNotifier::SetTextFont(const std::string& face, int size, int normalStyle, int hoverStyle)
{
    auto make = [&](int style) {
        // Size 85 is 8.5 points; style 5 (bits 0 and 2) is bold and underlined.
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
    // Without a parent window the pop-up uses the corner of the first display's client area.
    wxRect main = wxDisplay(0u).GetClientArea();
    if (wxWindow* parent = GetParent())
        main = parent->GetScreenRect();
    const bool wasHidden = m_motion.GetState() == CNotifierMotion::Hidden;
    // GetRight and GetBottom name the last pixel inside, hence the 1: a window at 0 and 800 wide
    // gives 800.
    m_motion.Show(stayTime, step, main.GetRight() + 1, main.GetBottom() + 1);
    // When the motion refused to start it is not visible, and the window stays hidden. Showing
    // without activating leaves the keyboard focus where it was.
    if (wasHidden && m_motion.IsVisible())
        ShowWithoutActivating();
    Place();
    Refresh();
}

void CNotifier::Place()
{
    SetSize(m_motion.X(), m_motion.Y(), m_motion.Width(), m_motion.Height());
    // While it slides the window shows the skin's bottom-right part: its
    // shape moves with it.
    if (!m_shape.IsEmpty() && GetHandle()) {
        // A copy is shifted so that m_shape stays in skin coordinates; otherwise the offsets would
        // add up from tick to tick.
        wxRegion shape(m_shape);
        // A 200 by 100 skin grown to 100 by 50 is shifted by -100 and -50, the same shift OnPaint
        // gives the drawing.
        shape.Offset(m_motion.Width() - m_skin.GetWidth(), m_motion.Height() - m_skin.GetHeight());
        SetShape(shape);
    }
}

void CNotifier::OnTimerEvent(wxTimerEvent& event)
{
    m_motion.OnTimer(event.GetId());
    if (m_motion.CycleEnded() && !m_motion.IsVisible()) {
        Hide();
        // Destroy defers the deletion of a frame, so this handler can still return normally.
        if (m_deleteWhenHidden)
            Destroy();
        return;
    }
    Place();
}

namespace {

// The byte length of the UTF-8 character that starts at i.
size_t CharLength(const std::string& s, size_t i)
{
    // Bytes of the form 10xxxxxx continue a character: 0xC3 0xA9 gives 2. The result is at least
    // 1, so callers move forward even on malformed text.
    size_t n = 1;
    while (i + n < s.size() && (uint8_t(s[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

// Where the last UTF-8 character of s starts.
size_t LastCharStart(const std::string& s)
{
    // s must not be empty, or the subtraction wraps round; FitText checks this before the call.
    size_t i = s.size() - 1;
    while (i > 0 && (uint8_t(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

}  // namespace

// Wraps greedily: addWord extends the open line or closes it, and surplus lines are cut at the
// end. Even empty text gives one (empty) line.
std::vector<std::string> CNotifier::FitText(const std::string& text, int width, int maxLines,
                                            const std::function<int(const std::string&)>& measure)
{
    const size_t kept = size_t(std::max(maxLines, 1));
    std::vector<std::string> lines;
    std::string line;
    auto addWord = [&](std::string word) {
        const std::string joined = line.empty() ? word : line + " " + word;
        if (measure(joined) <= width) {
            line = joined;
            return;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
        // A word wider than the box: as many characters a line as fit, at
        // least one, so that every line takes something.
        while (measure(word) > width) {
            // With one unit per character and width 4, "abcdefghij" closes "abcd" and "efgh" and
            // leaves "ij" as the open line.
            size_t cut = CharLength(word, 0);
            while (cut < word.size() && measure(word.substr(0, cut + CharLength(word, cut))) <= width)
                cut += CharLength(word, cut);
            // A single character wider than the box cannot be split; it stays whole on the open
            // line, and the loop ends.
            if (cut >= word.size())
                break;
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line = word;
    };

    std::string word;
    for (const char c : text) {
        // One line more than fits is enough to know that the text must be shortened.
        if (lines.size() > kept)
            break;  // the rest is cut anyway
        // Runs of blanks shrink to one space, since words are joined again with a single one. In
        // "\r\n" the first byte only ends the word, the second ends the line.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty())
                addWord(word);
            word.clear();
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            }
            continue;
        }
        word += c;
    }
    if (!word.empty())
        addWord(word);
    lines.push_back(line);

    if (lines.size() <= kept)
        return lines;
    lines.resize(kept);
    std::string& last = lines.back();
    // With one unit per character, width 11 and one line, "hello world foo" keeps "hello world",
    // which is 14 with the dots; dropping "world" gives "hello...". Without a blank, whole
    // characters go one at a time, so no UTF-8 sequence is split.
    while (!last.empty() && measure(last + "...") > width) {
        const size_t blank = last.rfind(' ');
        last.erase(blank == std::string::npos ? LastCharStart(last) : blank);
    }
    last += "...";
    return lines;
}

void CNotifier::Draw(wxDC& dc, int dx, int dy, bool hovered) const
{
    if (m_skin.IsOk())
        dc.DrawBitmap(m_skin, dx, dy);
    const wxRect box = GetTextRect();
    if (box.width <= 0 || box.height <= 0 || m_text.empty())
        return;
    // The font must be set before the line height and the text widths are measured below.
    dc.SetFont(hovered ? m_hoverFont : m_normalFont);
    dc.SetTextForeground(VtnWxFont::Colour(hovered ? m_hoverColor : m_normalColor));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // At least 1, as the box height is divided by it.
    const int lineHeight = std::max(dc.GetCharHeight(), 1);
    const std::vector<std::string> lines =
        FitText(m_text, box.width, box.height / lineHeight,
                [&dc](const std::string& s) { return dc.GetTextExtent(VtnWxText::ToWx(s)).GetWidth(); });
    // Centred both ways in the text box, and kept inside it.
    wxDCClipper clip(dc, wxRect(box.x + dx, box.y + dy, box.width, box.height));
    // A box 50 high with lines of 16 holds 3 and starts 1 pixel down. A box lower than one line
    // gives a negative offset, and the clipper trims the text.
    int y = box.y + dy + (box.height - lineHeight * int(lines.size())) / 2;
    for (const std::string& line : lines) {
        const wxString wx = VtnWxText::ToWx(line);
        dc.DrawText(wx, box.x + dx + (box.width - dc.GetTextExtent(wx).GetWidth()) / 2, y);
        y += lineHeight;
    }
}

void CNotifier::Render(wxDC& dc, bool hovered) const
{
    Draw(dc, 0, 0, hovered);
}

void CNotifier::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // The window shows the skin's bottom-right part while it slides.
    Draw(dc, m_motion.Width() - m_skin.GetWidth(), m_motion.Height() - m_skin.GetHeight(), m_motion.IsHovered());
}

void CNotifier::DisplayNotifier(const VtnString& text, uint32_t normalColor, int normalStyle, uint32_t hoverColor,
                                int hoverStyle, const VtnString& face, wxWindow* parent, int fontSize,
                                unsigned long stayTime, int step, unsigned int skinId, int left, int right, int top,
                                int bottom)
{
    if (!wxTheApp)
        return;
    // Nothing here keeps the pointer after Show: OnTimerEvent destroys the window once it has slid
    // out.
    auto* notifier = new CNotifier(true);
    if (!notifier->Create(parent)) {
        // No window exists yet, so it is deleted directly; after Create, Destroy is used instead.
        delete notifier;
        return;
    }
    // The default skin is drawn with rounded corners in its key colour.
    const int loaded = skinId ? notifier->SetSkin(skinId)
                              : notifier->SetSkin(unsigned(IDB_DEFAULT_SKIN), kSkinKeyRed, kSkinKeyGreen, kSkinKeyBlue);
    // Without a skin the pop-up would never show, nor ever go.
    if (!loaded) {
        notifier->Destroy();
        return;
    }
    notifier->SetTextFont(face.ToUtf8(), fontSize, normalStyle, hoverStyle);
    notifier->SetTextColor(normalColor, hoverColor);
    // right and bottom are margins: with a skin 200 wide, right 10 ends the text box at x 190.
    notifier->SetTextRect(left, top, notifier->m_skin.GetWidth() - right, notifier->m_skin.GetHeight() - bottom);
    notifier->Show(text.ToUtf8(), stayTime, step);
}

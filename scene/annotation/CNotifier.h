#pragma once
// CNotifier: the small skinned pop-up that slides out of the main window's
// bottom-right corner, shows a short text for a while and slides back
// (CNotifierMotion). The skin's key colour is cut out of the window's shape;
// the text shows in its hover font and colour while the mouse is over it.
// DisplayNotifier makes one that deletes itself when it has disappeared.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/region.h>
#include <wx/timer.h>

#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/annotation/CNotifierMotion.h"

class VtnImage;

class VTNDCOMP_API CNotifier : public wxFrame {
public:
    enum : unsigned { IDB_DEFAULT_SKIN = 323 };
    // The default skin's key colour: what lies outside its rounded corners.
    static constexpr short kSkinKeyRed = 255, kSkinKeyGreen = 0, kSkinKeyBlue = 255;

    explicit CNotifier(bool deleteWhenHidden = false);
    ~CNotifier() override;

    // A hidden pop-up owned by parent (or by the program's main window).
    bool Create(wxWindow* parent);
    // The skin from a bitmap resource or a file; red, green, blue: the key
    // colour cut out of the shape (-1 for none). 0 when it cannot be loaded.
    int SetSkin(unsigned int resourceId, short red = -1, short green = -1, short blue = -1);
    int SetSkin(const std::string& utf8Path, short red = -1, short green = -1, short blue = -1);
    // size in tenths of a point; styles: bit 0 bold, 1 italic, 2 underlined.
    void SetTextFont(const std::string& face, int size, int normalStyle, int hoverStyle);
    void SetTextColor(uint32_t normal, uint32_t hover);
    void SetTextRect(int left, int top, int right, int bottom);
    void Show(const std::string& text, unsigned long stayTime, int step);

    // One self-deleting pop-up. Skin 0 is the default skin, with its key
    // colour cut out. Nothing shows where the toolkit does not run, or when
    // the skin cannot be loaded.
    static void DisplayNotifier(const VtnString& text, uint32_t normalColor, int normalStyle, uint32_t hoverColor,
                                int hoverStyle, const VtnString& face, wxWindow* parent, int fontSize,
                                unsigned long stayTime, int step, unsigned int skinId, int left, int right, int top,
                                int bottom);

    // The lines drawn in a text box width wide with room for maxLines lines
    // (at least one): lines wrap between words (a word wider than the box
    // breaks between characters) and keep the text's own line ends; text
    // that needs more lines ends its last line kept with "...", dropping
    // words from its end until that fits. measure: a line's width.
    static std::vector<std::string> FitText(const std::string& text, int width, int maxLines,
                                            const std::function<int(const std::string&)>& measure);

    // Paints the pop-up as shown in full: skin, then text.
    void Render(wxDC& dc, bool hovered) const;

    // The kept pixels of a skin (1 kept, 0 cut): the width is taken down to
    // a multiple of 4, as the skin's rows are read.
    static std::vector<uint8_t> ShapeMask(const VtnImage& skin, short red, short green, short blue, int& width);

    const CNotifierMotion& Motion() const { return m_motion; }
    const std::string& GetText() const { return m_text; }
    wxRect GetTextRect() const { return wxRect(m_textLeft, m_textTop, m_textRight - m_textLeft, m_textBottom - m_textTop); }
    uint32_t GetNormalColor() const { return m_normalColor; }
    uint32_t GetHoverColor() const { return m_hoverColor; }
    const wxFont& GetNormalFont() const { return m_normalFont; }
    const wxBitmap& GetSkin() const { return m_skin; }

private:
    int UseSkin(const std::shared_ptr<const VtnImage>& skin, short red, short green, short blue);
    void Place();
    void Draw(wxDC& dc, int dx, int dy, bool hovered) const;
    void OnPaint(wxPaintEvent& event);
    void OnTimerEvent(wxTimerEvent& event);

    bool m_deleteWhenHidden;
    wxFont m_normalFont, m_hoverFont;
    uint32_t m_normalColor = 0xB59285, m_hoverColor = 0x6A240A;
    wxBitmap m_skin;
    wxRegion m_shape;  // the skin's kept pixels; empty: the whole window
    int m_textLeft = 0, m_textTop = 0, m_textRight = 0, m_textBottom = 0;
    std::string m_text;
    wxTimer m_timers[3];
    CNotifierMotion m_motion;
};

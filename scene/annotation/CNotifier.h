#pragma once
// CNotifier: the small skinned pop-up that slides out of the main window's
// bottom-right corner, shows a short text for a while and slides back
// (CNotifierMotion). The skin's key colour is cut out of the window's shape;
// the text shows in its hover font and colour while the mouse is over it.
// DisplayNotifier makes one that deletes itself when it has disappeared.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/annotation/CNotifierMotion.h"

class VtnImage;

class VTNDCOMP_API CNotifier : public wxFrame {
public:
    enum : unsigned { IDB_DEFAULT_SKIN = 323 };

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

    static void DisplayNotifier(const VtnString& text, uint32_t normalColor, int normalStyle, uint32_t hoverColor,
                                int hoverStyle, const VtnString& face, wxWindow* parent, int fontSize,
                                unsigned long stayTime, int step, unsigned int skinId, int left, int right, int top,
                                int bottom);

    // The kept pixels of a skin (1 kept, 0 cut): the width is taken down to
    // a multiple of 4, as the skin's rows are read.
    static std::vector<uint8_t> ShapeMask(const VtnImage& skin, short red, short green, short blue, int& width);

    const CNotifierMotion& Motion() const { return m_motion; }

private:
    int UseSkin(const std::shared_ptr<const VtnImage>& skin, short red, short green, short blue);
    void Place();
    void OnPaint(wxPaintEvent& event);
    void OnTimerEvent(wxTimerEvent& event);

    bool m_deleteWhenHidden;
    wxFont m_normalFont, m_hoverFont;
    uint32_t m_normalColor = 0xB59285, m_hoverColor = 0x6A240A;
    wxBitmap m_skin;
    int m_textLeft = 0, m_textTop = 0, m_textRight = 0, m_textBottom = 0;
    std::string m_text;
    wxTimer m_timers[3];
    CNotifierMotion m_motion;
};

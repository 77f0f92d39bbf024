#pragma once
// ColorButtonB: a push button of a dialog with an optional caption colour
// and an optional face colour (0xFF000000: the system's). Its caption is
// centred vertically in the face: VerticalInset gives the space left above
// and below a caption of height h in a face from top to bottom.
#include <cstdint>

class VtnDialog;

class ColorButtonB {
public:
    static constexpr uint32_t Automatic = 0xFF000000u;

    ColorButtonB(uint32_t textColor = Automatic, uint32_t faceColor = Automatic)
        : m_TextColor(textColor), m_FaceColor(faceColor)
    {
    }

    void SubclassDlgItem(int id, VtnDialog& parent);
    static int VerticalInset(int top, int bottom, int captionHeight)
    {
        return (bottom - captionHeight - top + 1) / 2;
    }

    uint32_t m_TextColor;
    uint32_t m_FaceColor;
};

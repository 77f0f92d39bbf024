#pragma once
// Colours as the scene stores them: COLORREF words 0x00BBGGRR (red in the
// low byte), with the palette entry layout blue, green, red of the legend's
// colour tables.
#include <cstdint>

#include "scene/VtnDCompApi.h"

typedef uint32_t COLORREF;

struct tagRGBTRIPLE {
    uint8_t rgbtBlue;
    uint8_t rgbtGreen;
    uint8_t rgbtRed;
};

constexpr COLORREF MakeColorRef(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr uint32_t ColorRefRed(COLORREF c) { return c & 0xFFu; }
constexpr uint32_t ColorRefGreen(COLORREF c) { return (c >> 8) & 0xFFu; }
constexpr uint32_t ColorRefBlue(COLORREF c) { return (c >> 16) & 0xFFu; }

// Per-channel mean of two colours, each channel (a + b) >> 1; the top byte of
// the result is 0.
VTNDCOMP_API COLORREF ColorAverage(COLORREF a, COLORREF b);

#include "scene/colorscale/ColorBlend.h"

#include <cmath>

#include "core/runtime/ColorValue.h"

namespace {

// A float channel truncated into 0..255 (rounding at the ends of a blend
// must not wrap a channel round).
inline uint32_t Channel(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255u : static_cast<uint32_t>(value);
}

struct HslColor {
    float h, s, l;
};

HslColor ToHsl(COLORREF c)
{
    // The conversion leaves hue and saturation alone for greys.
    HslColor hsl{0.0f, 0.0f, 0.0f};
    ColorValue::RGB_to_HSL(ColorRefRed(c) / 255.0f, ColorRefGreen(c) / 255.0f, ColorRefBlue(c) / 255.0f, hsl.h,
                           hsl.s, hsl.l);
    hsl.h -= std::floor(hsl.h);
    return hsl;
}

}  // namespace

COLORREF ColorBlend::Linear(COLORREF a, COLORREF b, float x, float lo, float hi)
{
    if (hi == lo || x == lo)
        return a;
    if (x == hi)
        return b;
    const float wb = x - lo;
    const float wa = hi - x;
    const float span = hi - lo;
    return MakeColorRef(Channel((wb * ColorRefRed(b) + wa * ColorRefRed(a)) / span),
                        Channel((wb * ColorRefGreen(b) + wa * ColorRefGreen(a)) / span),
                        Channel((wb * ColorRefBlue(b) + wa * ColorRefBlue(a)) / span));
}

COLORREF ColorBlend::Cosine(COLORREF a, COLORREF b, float x, float lo, float hi)
{
    if (hi == lo)
        return a;
    const float f = (1.0f - std::cos((x - lo) / (hi - lo) * 3.1415927f)) * 0.5f;
    const float g = 1.0f - f;
    return MakeColorRef(Channel(f * ColorRefRed(b) + g * ColorRefRed(a)),
                        Channel(f * ColorRefGreen(b) + g * ColorRefGreen(a)),
                        Channel(f * ColorRefBlue(b) + g * ColorRefBlue(a)));
}

COLORREF ColorBlend::Hsl(int mode, COLORREF a, COLORREF b, float x, float lo, float hi)
{
    // The ends and a constant colour are given exactly: the way through HSL
    // and back truncates a channel by one now and then. (For mode 8 equal
    // colours mean no turn; equal hues of different colours still turn.)
    if (hi == lo || x == lo || a == b)
        return a;
    if (x == hi)
        return b;
    const HslColor ca = ToHsl(a);
    const HslColor cb = ToHsl(b);
    float to = cb.h;   // where the hue runs to
    float from = ca.h;
    switch (mode) {
    case 5:
        if (ca.h > cb.h)
            to = cb.h + 1.0f;
        break;
    case 6:
        if (ca.h < cb.h)
            from = ca.h + 1.0f;
        break;
    default: {
        const float d = cb.h - ca.h;
        const float f = d - std::floor(d);
        if (mode == 7) {
            if (f > 0.5f && ca.h <= cb.h)
                to = cb.h - 1.0f;
            else if (f <= 0.5f && ca.h > cb.h)
                to = cb.h + 1.0f;
        } else {
            // Equal hues give f = 0: the hue turns once round the circle.
            if (f < 0.5f && ca.h <= cb.h)
                to = cb.h - 1.0f;
            else if (f >= 0.5f && ca.h > cb.h)
                to = cb.h + 1.0f;
        }
        break;
    }
    }
    const float t = (x - lo) / (hi - lo);
    float h = from + (to - from) * t;
    h -= std::floor(h);
    // floor can leave 1 itself for a hue a hair below 0, which names no
    // sextant of the conversion.
    if (!(h < 1.0f))
        h = 0.0f;
    const float s = ca.s + (cb.s - ca.s) * t;
    const float l = ca.l + (cb.l - ca.l) * t;
    float r = 0.0f, g = 0.0f, bl = 0.0f;
    ColorValue::HSL_to_RGB(h, s, l, r, g, bl);
    return MakeColorRef(Channel(r * 255.0f), Channel(g * 255.0f), Channel(bl * 255.0f));
}

COLORREF ColorBlend::Blend(int mode, COLORREF a, COLORREF b, float x, float lo, float hi)
{
    switch (mode) {
    case 1:
        return a;
    case 2:
        return ColorAverage(a, b);
    case 3:
        return b;
    case 4:
        return Cosine(a, b, x, lo, hi);
    case 5:
    case 6:
    case 7:
    case 8:
        return Hsl(mode, a, b, x, lo, hi);
    case 9:
        if (hi == lo)
            return a;
        return Linear(b, a, x, lo, hi);
    default:
        return Linear(a, b, x, lo, hi);
    }
}

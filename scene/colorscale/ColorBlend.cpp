#include "scene/colorscale/ColorBlend.h"

#include <algorithm>
#include <cmath>

#include "core/runtime/ColorValue.h"

namespace {

// A float channel truncated into 0..255 (rounding at the ends of a blend
// must not wrap a channel round).
// Written without branches: which channels sit at a bound depends on the
// data and would be guessed wrong all the time.
inline uint32_t Channel(float value)
{
    return static_cast<uint32_t>(std::min(255.0f, std::max(0.0f, value)));  // NaN gives 0
}

// Linear from (ra, ga, ba) at lo to (rb, gb, bb) at hi, each channel
// ((x - lo) * b + (hi - x) * a) / (hi - lo).
inline COLORREF Linear(float ra, float ga, float ba, float rb, float gb, float bb, float x, float lo, float hi)
{
    const float wb = x - lo;
    const float wa = hi - x;
    const float span = hi - lo;
    return MakeColorRef(Channel((wb * rb + wa * ra) / span), Channel((wb * gb + wa * ga) / span),
                        Channel((wb * bb + wa * ba) / span));
}

void ToHsl(COLORREF c, float& h, float& s, float& l)
{
    // The conversion leaves hue and saturation alone for greys.
    h = s = l = 0.0f;
    ColorValue::RGB_to_HSL(ColorRefRed(c) / 255.0f, ColorRefGreen(c) / 255.0f, ColorRefBlue(c) / 255.0f, h, s, l);
    h -= std::floor(h);
}

// Where the hue runs from and to between hue a and hue b, by mode.
void HuePath(int mode, float ha, float hb, float& from, float& to)
{
    from = ha;
    to = hb;
    switch (mode) {
    case 5:
        if (ha > hb)
            to = hb + 1.0f;
        return;
    case 6:
        if (ha < hb)
            from = ha + 1.0f;
        return;
    default:
        break;
    }
    const float d = hb - ha;
    const float f = d - std::floor(d);
    if (mode == 7) {
        if (f > 0.5f && ha <= hb)
            to = hb - 1.0f;
        else if (f <= 0.5f && ha > hb)
            to = hb + 1.0f;
    } else {
        // Equal hues give f = 0: the hue turns once round the circle.
        if (f < 0.5f && ha <= hb)
            to = hb - 1.0f;
        else if (f >= 0.5f && ha > hb)
            to = hb + 1.0f;
    }
}

}  // namespace

ColorBlend::Pair ColorBlend::Prepare(int mode, COLORREF a, COLORREF b)
{
    Pair p{};
    p.mode = (mode >= 0 && mode < ModeCount) ? mode : 0;
    p.a = a;
    p.b = b;
    p.ra = static_cast<float>(ColorRefRed(a));
    p.ga = static_cast<float>(ColorRefGreen(a));
    p.ba = static_cast<float>(ColorRefBlue(a));
    p.rb = static_cast<float>(ColorRefRed(b));
    p.gb = static_cast<float>(ColorRefGreen(b));
    p.bb = static_cast<float>(ColorRefBlue(b));
    if (p.mode >= 5 && p.mode <= 8 && a != b) {
        float ha, hb;
        ToHsl(a, ha, p.sa, p.la);
        ToHsl(b, hb, p.sb, p.lb);
        HuePath(p.mode, ha, hb, p.from, p.to);
    }
    return p;
}

COLORREF ColorBlend::Eval(const Pair& p, float x, float lo, float hi)
{
    switch (p.mode) {
    case 1:
        return p.a;
    case 2:
        return ColorAverage(p.a, p.b);
    case 3:
        return p.b;
    case 4: {
        if (hi == lo)
            return p.a;
        const float f = (1.0f - std::cos((x - lo) / (hi - lo) * 3.1415927f)) * 0.5f;
        const float g = 1.0f - f;
        return MakeColorRef(Channel(f * p.rb + g * p.ra), Channel(f * p.gb + g * p.ga), Channel(f * p.bb + g * p.ba));
    }
    case 5:
    case 6:
    case 7:
    case 8: {
        // The ends and a constant colour are given exactly: the way through
        // HSL and back truncates a channel by one now and then. (For mode 8
        // equal colours mean no turn; equal hues of different colours turn.)
        if (hi == lo || x == lo || p.a == p.b)
            return p.a;
        if (x == hi)
            return p.b;
        const float t = (x - lo) / (hi - lo);
        float h = p.from + (p.to - p.from) * t;
        h -= std::floor(h);
        // floor can leave 1 itself for a hue a hair below 0, which names no
        // sextant of the conversion.
        if (!(h < 1.0f))
            h = 0.0f;
        const float s = p.sa + (p.sb - p.sa) * t;
        const float l = p.la + (p.lb - p.la) * t;
        float r = 0.0f, g = 0.0f, b = 0.0f;
        ColorValue::HSL_to_RGB(h, s, l, r, g, b);
        return MakeColorRef(Channel(r * 255.0f), Channel(g * 255.0f), Channel(b * 255.0f));
    }
    case 9:
        // from b at lo to a at hi
        if (hi == lo || x == hi)
            return p.a;
        if (x == lo)
            return p.b;
        return Linear(p.rb, p.gb, p.bb, p.ra, p.ga, p.ba, x, lo, hi);
    default:
        if (hi == lo || x == lo)
            return p.a;
        if (x == hi)
            return p.b;
        return Linear(p.ra, p.ga, p.ba, p.rb, p.gb, p.bb, x, lo, hi);
    }
}

COLORREF ColorBlend::Blend(int mode, COLORREF a, COLORREF b, float x, float lo, float hi)
{
    if (mode < 5 || mode > 8 || a == b)
        return Eval(Prepare(mode, a, b), x, lo, hi);
    // The hue modes convert both colours to HSL first, which costs more than
    // the blend itself; a value at a time through a scale of a few pegs meets
    // the same few pairs over and over, so each thread keeps the last ones.
    struct Cached {
        bool used;
        Pair pair;
    };
    constexpr unsigned CacheSize = 8;
    static thread_local Cached cache[CacheSize];
    static thread_local unsigned next;
    for (const Cached& c : cache)
        if (c.used && c.pair.mode == mode && c.pair.a == a && c.pair.b == b)
            return Eval(c.pair, x, lo, hi);
    Cached& slot = cache[next];
    next = (next + 1) % CacheSize;
    slot.pair = Prepare(mode, a, b);
    slot.used = true;
    return Eval(slot.pair, x, lo, hi);
}

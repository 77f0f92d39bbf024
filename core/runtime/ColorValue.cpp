/*
 * Packs either a float value or a colour into one 32-bit word, told apart by bit 0. A colour holds
 * a 7-bit component in bits 1 to 7, then red, green and blue in one byte each from bit 8 up; a
 * value uses the whole word as float bits with bit 0 cleared. The component is a position from 0
 * to 126 within a range the caller supplies, and the same range must be given again to turn it
 * back into a value. Getters asked for the form the word does not hold return a marker or a
 * neutral colour. The HSL conversions are separate arithmetic that leaves the word alone.
 */
#include "core/runtime/ColorValue.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kColourBit = 1u;
// The largest 7-bit number, kept out of the scale, which therefore ends at 126.
constexpr uint32_t kNoComponent = 127u;

// Copies the bytes, since reading a float through an integer pointer would be undefined behaviour.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Truncation of x * 255 keeping the low 8 bits. Values outside the int range
// (and NaN) give 0, which is what the processor's own truncation yields
// (0x80000000), without the undefined behaviour of the plain cast.
uint32_t ScaledByte(float x)
{
    const float scaled = x * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    // Wraps instead of clamping: 1.0 gives 255, but 1.01 gives 257, which is stored as 1.
    return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
}

// A range is shown on a logarithmic scale when it spans more than a decade
// on one side of zero.
bool IsLogRange(float min, float max)
{
    // The positive product rules out a range that touches or crosses zero. 1 to 100 is logarithmic
    // (1 < 10), 5 to 20 is not (5 > 2), and -100 to -1 is (-1 > -10).
    return min * max > 0.0f && ((min > 0.0f && min < max / 10.0f) || (min < 0.0f && max > min / 10.0f));
}

}  // namespace

void ColorValue::SetValue(float value)
{
    // Clearing the flag costs the lowest mantissa bit, so a value may read back one float step
    // nearer to zero: 0.1f, 0x3DCCCCCD, is stored as 0x3DCCCCCC.
    m_Word = FloatBits(value) & ~kColourBit;
}

float ColorValue::GetValueF() const
{
    if (m_Word & kColourBit)
        return 2e37f;
    return BitsFloat(m_Word);
}

unsigned char ColorValue::GetValueComp127() const
{
    // 0xFF cannot be mistaken for a component, which is at most 127.
    if (!(m_Word & kColourBit))
        return 0xFF;
    return static_cast<unsigned char>((m_Word >> 1) & 0x7Fu);
}

void ColorValue::SetValueComp(unsigned char component)
{
    // The three colour bytes stay as they are. On a word that held a value they are the upper bits
    // of that float, so a colour should be set as well. Only 7 bits of the component are kept: 200
    // becomes 72.
    m_Word = (m_Word & 0xFFFFFF00u) | ((component & 0x7Fu) << 1) | kColourBit;
}

void ColorValue::SetRGBVal(unsigned char r, unsigned char g, unsigned char b, unsigned char component)
{
    // For example r = 255, g = 128, b = 0 with component 127 give 0x0080FFFF.
    m_Word = (uint32_t{b} << 24) | (uint32_t{g} << 16) | (uint32_t{r} << 8) | ((component & 0x7Fu) << 1) | kColourBit;
}

void ColorValue::SetRGB(unsigned long colorref)
{
    // Red is the lowest byte and blue the third; bits from 24 up are ignored.
    SetRGB(static_cast<unsigned char>(colorref & 0xFF), static_cast<unsigned char>((colorref >> 8) & 0xFF),
           static_cast<unsigned char>((colorref >> 16) & 0xFF));
}

void ColorValue::SetRGB(unsigned char r, unsigned char g, unsigned char b)
{
    // A component is carried over only from a word that is already a colour; in a value those bits
    // are mantissa and would read as a random position.
    const uint32_t component = (m_Word & kColourBit) ? ((m_Word >> 1) & 0x7Fu) : kNoComponent;
    SetRGBVal(r, g, b, static_cast<unsigned char>(component));
}

void ColorValue::SetRGB(const unsigned char rgb[3])
{
    SetRGB(rgb[0], rgb[1], rgb[2]);
}

void ColorValue::SetRGB(float r, float g, float b)
{
    SetRGB(static_cast<unsigned char>(ScaledByte(r)), static_cast<unsigned char>(ScaledByte(g)),
           static_cast<unsigned char>(ScaledByte(b)));
}

void ColorValue::SetRGB(int r, int g, int b)
{
    // Unlike the other setters, bits 1 to 7 stay as they are, even when they
    // still hold the low mantissa bits of a value.
    m_Word = ((static_cast<uint32_t>(b) & 0xFFu) << 24) | ((static_cast<uint32_t>(g) & 0xFFu) << 16) |
             ((static_cast<uint32_t>(r) & 0xFFu) << 8) | (m_Word & 0xFEu) | kColourBit;
}

unsigned long ColorValue::GetColorRef() const
{
    if (!(m_Word & kColourBit))
        return 0;
    // The shift drops the component and the flag, leaving red in the lowest byte as SetRGB takes
    // it. The 0 returned for a value is also what black gives.
    return m_Word >> 8;
}

long ColorValue::GetRGB(float& r, float& g, float& b) const
{
    // A value has no colour: the result is mid grey with return code 1, against 0 for a real
    // colour.
    if (!(m_Word & kColourBit)) {
        r = g = b = 0.5f;
        return 1;
    }
    r = static_cast<float>((m_Word >> 8) & 0xFFu) / 255.0f;
    g = static_cast<float>((m_Word >> 16) & 0xFFu) / 255.0f;
    b = static_cast<float>((m_Word >> 24) & 0xFFu) / 255.0f;
    return 0;
}

long ColorValue::GetRGB(long& r, long& g, long& b) const
{
    unsigned char rb, gb, bb;
    // Goes through the byte overload, so the channels are 0 to 255 and the grey for a value is
    // 128.
    const long result = GetRGB(rb, gb, bb);
    r = rb;
    g = gb;
    b = bb;
    return result;
}

long ColorValue::GetRGB(unsigned char& r, unsigned char& g, unsigned char& b) const
{
    if (!(m_Word & kColourBit)) {
        r = g = b = 128;
        return 1;
    }
    r = static_cast<unsigned char>((m_Word >> 8) & 0xFFu);
    g = static_cast<unsigned char>((m_Word >> 16) & 0xFFu);
    b = static_cast<unsigned char>((m_Word >> 24) & 0xFFu);
    return 0;
}

long ColorValue::GetRGB(unsigned char rgb[3]) const
{
    return GetRGB(rgb[0], rgb[1], rgb[2]);
}

// Stores where value lies between min and max as a component and returns it, 127 when it is
// outside; the colour bytes are kept. In the range 0 to 10 the value 5 gives 63. In the
// logarithmic range 1 to 1000 the value 10 gives 126 * log(10) / log(1000), or 42. The + 1 in both
// logarithms makes min map to 0.
unsigned char ColorValue::SetValueComp(float value, float min, float max)
{
    m_Word |= kColourBit;
    // A NaN value lies in no range either.
    if (!(value >= min && value <= max)) {
        SetValueComp(static_cast<unsigned char>(kNoComponent));
        return static_cast<unsigned char>(kNoComponent);
    }
    double t;
    if (IsLogRange(min, max))
        t = 126.0 * std::log(double{value} - min + 1.0) / std::log(double{max} - min + 1.0);
    else
        t = 126.0 * (double{value} - min) / (double{max} - min);
    float tf = static_cast<float>(t);
    // An empty range (min == max) gives 0 / 0: its only value is the start.
    if (!(tf >= 0.0f))
        tf = 0.0f;
    if (tf > 126.0f)
        tf = 126.0f;
    const float up = std::ceil(tf);
    const float down = std::floor(tf);
    // Rounds to the nearest step, a tie going down: 62.5 becomes 62.
    const unsigned char component = static_cast<unsigned char>(up - tf < tf - down ? up : down);
    SetValueComp(component);
    return component;
}

// Undoes SetValueComp for the same min and max, to within the rounding to 126 steps. The two large
// results are markers: 2e38 when the word holds a value, 2e37 when the colour has no component.
float ColorValue::GetValueComp(float min, float max) const
{
    if (!(m_Word & kColourBit))
        return 2e38f;
    const unsigned char c = GetValueComp127();
    if (c == kNoComponent)
        return 2e37f;
    if (IsLogRange(min, max)) {
        // The 126th root of max - min + 1, so raising it to c undoes the logarithm. For 1 to 1000
        // and c = 42 the power is 10, and 1 + 10 - 1 gives back 10.
        const float step = std::pow(10.0f, std::log10(max - min + 1.0f) / 126.0f);
        return min + std::pow(step, static_cast<float>(c)) - 1.0f;
    }
    return min + static_cast<float>(c) * (max - min) / 126.0f;
}

float ColorValue::GetValue(float min, float max) const
{
    // The stored value is returned as it is, whatever the range.
    if (!(m_Word & kColourBit))
        return BitsFloat(m_Word);
    return GetValueComp(min, max);
}

void ColorValue::HSL_to_RGB(float h, float s, float l, float& r, float& g, float& b)
{
    // v is the largest channel of the result and m below the smallest; the hue only decides which
    // channel gets which and where the third lies between them.
    const float v = (l <= 0.5f) ? l * (1.0f + s) : l + s - l * s;
    // Black, whatever the hue and saturation; it also keeps v from being a zero divisor below.
    if (v <= 0.0f) {
        r = g = b = 0.0f;
        return;
    }
    const float m = 2.0f * l - v;
    const float sv = (v - m) / v;
    const float h6 = 6.0f * h;
    // Outside 0..1 the hue names no sextant (and 1 itself names the
    // seventh): the outputs are left as they were.
    if (!(h6 > -1.0f && h6 < 6.0f))
        return;
    const int sextant = static_cast<int>(h6);
    const float f = h6 - static_cast<float>(sextant);
    // v * sv is the spread v - m, so mid1 climbs from m to v across a sextant while mid2 falls
    // from v to m. With h = 0.25, s = 1 and l = 0.5, h6 is 1.5: sextant 1, f = 0.5, and the result
    // is (0.5, 1, 0).
    const float vsf = v * sv * f;
    const float mid1 = m + vsf;
    const float mid2 = v - vsf;
    switch (sextant) {
    case 0: r = v; g = mid1; b = m; break;
    case 1: r = mid2; g = v; b = m; break;
    case 2: r = m; g = v; b = mid1; break;
    case 3: r = m; g = mid2; b = v; break;
    case 4: r = mid1; g = m; b = v; break;
    case 5: r = v; g = m; b = mid2; break;
    default: break;
    }
}

// Black sets only l, and a grey sets l and s = 0, so h (and s for black) keep what the caller had
// in them.
void ColorValue::RGB_to_HSL(float r, float g, float b, float& h, float& s, float& l)
{
    const float v = std::fmax(std::fmax(r, g), b);
    const float m = std::fmin(std::fmin(r, g), b);
    l = (v + m) / 2.0f;
    if (l <= 0.0f)
        return;
    const float range = v - m;
    s = range;
    if (s <= 0.0f)
        return;
    // Divides by the widest spread possible at this lightness, which keeps s within 0 to 1 for
    // channels in that range.
    s = (l <= 0.5f) ? s / (v + m) : s / (2.0f - v - m);
    // Each is a channel's distance below the largest as a share of the spread: 0 for the largest,
    // 1 for the smallest.
    const float r2 = (v - r) / range;
    const float g2 = (v - g) / range;
    const float b2 = (v - b) / range;
    // The largest and smallest channels pick the sextant and the middle one the place in it. For
    // (0.5, 1, 0) green is largest and blue smallest, so h is 1 + 0.5, and a sixth of that is
    // 0.25. The exact comparisons hold because v and m are copies of channels.
    if (r == v)
        h = (g == m) ? 5.0f + b2 : 1.0f - g2;
    else if (g == v)
        h = (b == m) ? 1.0f + r2 : 3.0f - b2;
    else
        h = (r == m) ? 3.0f + g2 : 5.0f - r2;
    h /= 6.0f;
}

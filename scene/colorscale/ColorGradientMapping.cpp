// Values to colours: the position of a value, the pegs around it, the steps
// and the blend between the pegs.
#include <cmath>
#include <string>

#include "scene/colorscale/ColorBlend.h"
#include "scene/colorscale/ColorGradient.h"

// Cuts [lo, hi] into equal bands and moves x to the level of its band, with the levels spread so
// that the first band shows lo and the last one hi. With 0..1 and 4 steps, h is 0.25; x = 0.6 lies
// in band 2 and becomes 4 * 0.5 / 3 = 0.667.
float ColorGradient::QuantizePos(float x, float lo, float hi, int steps)
{
    // One step would divide by steps - 1 = 0 and an empty interval by h = 0. The negated range
    // test also lets NaN through unchanged.
    if (steps <= 1 || lo == hi || !(x >= lo && x <= hi))
        return x;
    const float h = (hi - lo) / static_cast<float>(steps);
    // Plan::Add and Plan::Colour in the batch code repeat this arithmetic; change them together,
    // or the two ways of colouring a value can differ.
    const float k = std::trunc((x - lo) / h);
    // steps bands whose levels run from lo to hi inclusive
    const float level = lo + static_cast<float>(steps) * (h * k) / static_cast<float>(steps - 1);
    // x = hi gives k = steps, a level past the end (4 / 3 in the example above), so it is held at
    // hi.
    return level < hi ? level : hi;
}

// The steps apply to the interval passed in, not to the whole scale: each gap between neighbouring
// pegs gets its own m_Steps bands.
COLORREF ColorGradient::BlendAt(float pos, COLORREF a, COLORREF b, float lo, float hi) const
{
    return ColorBlend::Blend(m_Mode, a, b, QuantizePos(pos, lo, hi, m_Steps), lo, hi);
}

// The colour of a position inside [0, 1] (NaN excluded).
COLORREF ColorGradient::InsideColor(float pos) const
{
    const unsigned long n = m_Pegs.m_Count;
    if (n == 0)
        return BlendAt(pos, m_PegTop.m_ColAfter, m_PegBottom.m_ColBefore, 0.0f, 1.0f);
    void* const* pegs = m_Pegs.m_Slots + m_Pegs.m_Start;
    const ColorArrow& first = *static_cast<const ColorArrow*>(pegs[0]);
    // Strict, so a position exactly on the first peg goes on to the intervals below instead of
    // blending from the top.
    if (pos < first.m_Pos)
        return BlendAt(pos, m_PegTop.m_ColAfter, first.m_ColBefore, 0.0f, first.m_Pos);
    const ColorArrow& last = *static_cast<const ColorArrow*>(pegs[n - 1]);
    if (pos > last.m_Pos)
        return BlendAt(pos, last.m_ColAfter, m_PegBottom.m_ColBefore, last.m_Pos, 1.0f);
    const short i = FindInterval(pos);
    if (i >= 0) {
        // An interval starts with the colour after its upper peg and ends with the colour before
        // its lower one; a peg whose two colours differ makes a sharp edge.
        const ColorArrow& lo = *static_cast<const ColorArrow*>(pegs[i]);
        const ColorArrow& hi = *static_cast<const ColorArrow*>(pegs[i + 1]);
        return BlendAt(pos, lo.m_ColAfter, hi.m_ColBefore, lo.m_Pos, hi.m_Pos);
    }
    // No interval holds pos: it sits on a scale's only peg (or the table is
    // out of order after a damaged read). The colour after the last peg at
    // or above pos is the colour of that side.
    unsigned long j = 0;
    // The last match wins, so among pegs sharing a position the later one gives the colour; with
    // no match j stays 0.
    for (unsigned long k = 0; k < n; ++k)
        if (static_cast<const ColorArrow*>(pegs[k])->m_Pos <= pos)
            j = k;
    return static_cast<const ColorArrow*>(pegs[j])->m_ColAfter;
}

COLORREF ColorGradient::GetColorAtPos(float pos) const
{
    if (pos < 0.0f)
        return m_PegTop.m_ColAfter;
    if (pos > 1.0f)
        return m_PegBottom.m_ColBefore;
    // NaN fails both comparisons above and must stop here, since InsideColor does not expect it.
    if (pos != pos)
        return m_ColNoValue;
    return InsideColor(pos);
}

long ColorGradient::GetRGBfromVal(unsigned char* rgb, float value) const
{
    long code;
    COLORREF c;
    // Tested first, because such a value would otherwise usually count as above the maximum.
    if (!(value < NoValue)) {  // NaN has no value either
        c = m_ColNoValue;
        code = 1;
    } else if (value < m_Min) {
        c = m_PegBottom.m_ColBefore;
        code = 2;
    } else if (value > m_Max) {
        c = m_PegTop.m_ColAfter;
        code = 3;
    } else {
        c = GetColorAtPos(GetPosFromVal(value));
        code = 0;
    }
    rgb[0] = static_cast<unsigned char>(ColorRefRed(c));
    rgb[1] = static_cast<unsigned char>(ColorRefGreen(c));
    rgb[2] = static_cast<unsigned char>(ColorRefBlue(c));
    return code;
}

void ColorGradient::MakeEntries(tagRGBTRIPLE* table, int n) const
{
    if (!table || n <= 0)
        return;
    const unsigned long count = m_Pegs.m_Count;
    for (int i = 0; i < n; ++i) {
        // Runs from 0 to (n - 1) / n, so position 1 is never sampled: with n = 4 the entries stand
        // at 0, 0.25, 0.5 and 0.75.
        const float f = static_cast<float>(i) / static_cast<float>(n);
        COLORREF c;
        if (count == 0) {
            c = BlendAt(f, m_PegTop.m_ColAfter, m_PegBottom.m_ColBefore, 0.0f, 1.0f);
        } else {
            const ColorArrow& first = *m_Pegs.GetAt(0);
            // The first peg's own position takes the colour above it.
            if (f <= first.m_Pos)
                c = BlendAt(f, m_PegTop.m_ColAfter, first.m_ColBefore, 0.0f, first.m_Pos);
            else
                c = InsideColor(f);
        }
        table[i].rgbtBlue = static_cast<uint8_t>(ColorRefBlue(c));
        table[i].rgbtGreen = static_cast<uint8_t>(ColorRefGreen(c));
        table[i].rgbtRed = static_cast<uint8_t>(ColorRefRed(c));
    }
    // Done after the loop, which would otherwise overwrite entry 0; the check on n guarantees that
    // the entry exists.
    if (m_PaletteFlag) {
        const COLORREF c = m_PegPalette.m_ColAfter;
        table[0].rgbtBlue = static_cast<uint8_t>(ColorRefBlue(c));
        table[0].rgbtGreen = static_cast<uint8_t>(ColorRefGreen(c));
        table[0].rgbtRed = static_cast<uint8_t>(ColorRefRed(c));
    }
}

double ColorGradient::GetSignature(int mode) const
{
    if (mode != 0 && mode != 1)
        return 0.0;
    double signature = std::fabs(static_cast<double>(m_Min) * 1.2987657654 * static_cast<double>(m_Max));
    if (mode == 1)
        return signature;
    signature += m_Steps * 1.23 + static_cast<double>(m_PegTop.m_ColAfter) * 1.45 +
                 static_cast<double>(m_PegBottom.m_ColBefore) * 1.22 + (m_Mode + 1) * 1.7654 +
                 static_cast<double>(m_ColNoValue) * 1.45;
    for (unsigned long i = 0; i < m_Pegs.m_Count; ++i) {
        const ColorArrow& peg = *m_Pegs.GetAt(i);
        // The weights grow with the index, so the order of the pegs counts as well as their
        // contents.
        signature += (i + 1.56) * static_cast<double>(peg.m_Pos) + (i + 1.78) * static_cast<double>(peg.m_ColBefore) +
                     (i + 1.67) * static_cast<double>(peg.m_ColAfter);
    }
    return signature;
}

void ColorGradient::SuppresZero(VtnString& text)
{
    if (!text.m_Wide)
        return;
    std::u16string s(text.m_Wide);
    bool changed = false;
    for (const char16_t* pattern : {u"e-0", u"e+0"}) {
        // The search resumes at the same place after each erase, so zeros go one at a time:
        // 1.5e-005, 1.5e-05, 1.5e-5.
        for (std::size_t at = s.find(pattern); at != std::u16string::npos; at = s.find(pattern, at)) {
            s.erase(at + 2, 1);
            changed = true;
        }
    }
    if (changed)
        text.WideToChar(s.c_str(), 1);
}

namespace {
// One drawer shared by all scales; null until one is set, and DrawGl then does nothing.
ColorGradient::LegendDrawer g_LegendDrawer = nullptr;
}

void ColorGradient::SetLegendDrawer(LegendDrawer drawer)
{
    g_LegendDrawer = drawer;
}

void ColorGradient::DrawGl(OpenGLScene* view) const
{
    if (g_LegendDrawer && view)
        g_LegendDrawer(*this, view);
}

/*
 * Keeps a colour scale: a list of owned pegs sorted by position, separate pegs for the two ends
 * and the palette, and the value range they cover. Positions run from 0 at the maximum to 1 at the
 * minimum, and GetPosFromVal and GetValFromPos convert between the two. Adding or moving a peg
 * sorts the list again, so indices change and callers must go on with the index returned. The
 * InitGradient methods replace the pegs with a preset built between BeginPreset and EndPreset.
 */
#include "scene/colorscale/ColorGradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Gives a copy the caller owns, taken from SceneHeap because the gradient releases its bins there;
// null when there are no bins.
float* CopyBins(const float* source, uint16_t n)
{
    if (!source || n == 0)
        return nullptr;
    auto* bins = static_cast<float*>(SceneHeap::Allocate(sizeof(float) * n));
    std::memcpy(bins, source, sizeof(float) * n);
    return bins;
}

// NaN positions (damaged input only) count as 0, so that sorting and the
// interval search stay defined.
float Clamp01(float pos)
{
    // Written as a negated test so that NaN takes this branch too.
    if (!(pos > 0.0f))
        return 0.0f;
    return pos > 1.0f ? 1.0f : pos;
}

}  // namespace

ColorGradient::ColorGradient()
    : m_Histo(nullptr), m_HistoFilt(nullptr), m_PegTop(0, 0, 0.0f), m_PegBottom(0xFFFFFF, 0xFFFFFF, 1.0f),
      m_PegPalette(0, 0, 0.0f), m_PaletteFlag(0), m_Mode(0), m_Steps(-1), m_Min(0.0f), m_Max(1.0f),
      m_ColNoValue(0x505050), m_LegendMode(0), m_NbBins(0), m_NbBelow(0), m_NbAbove(0), m_NbNoValue(0),
      m_NbTotal(0), m_HighestBin(0.0f), m_NotifyWnd(nullptr), m_ExtraValue(0.0f)
{
}

// The bin pointers must start null, because CopyFrom frees what they hold before it stores the new
// ones.
ColorGradient::ColorGradient(const ColorGradient& source)
    : m_Histo(nullptr), m_HistoFilt(nullptr), m_PaletteFlag(0), m_Mode(0), m_Steps(-1), m_Min(0.0f),
      m_Max(1.0f), m_ColNoValue(0x505050), m_LegendMode(0), m_NbBins(0), m_NbBelow(0), m_NbAbove(0),
      m_NbNoValue(0), m_NbTotal(0), m_HighestBin(0.0f), m_NotifyWnd(nullptr), m_ExtraValue(0.0f)
{
    CopyFrom(source);
}

ColorGradient::~ColorGradient()
{
    DeletePegs();
    SceneHeap::Free(m_Histo);
    SceneHeap::Free(m_HistoFilt);
}

ColorGradient& ColorGradient::operator=(const ColorGradient& source)
{
    if (this != &source)
        CopyFrom(source);
    return *this;
}

// Copies the scale, its texts and its histogram. The pegs are new objects but keep their
// identifiers. m_NotifyWnd is not copied: the target keeps its own window.
void ColorGradient::CopyFrom(const ColorGradient& source)
{
    // Everything that can fail (allocation) happens before the target
    // changes, so a failed copy leaves the target as it was.
    TableSimpleOf<ColorArrow> pegs;
    float* histo = nullptr;
    float* filtered = nullptr;
    try {
        for (unsigned long i = 0; i < source.m_Pegs.m_Count; ++i)
            pegs.RecordNewElm_I(new ColorArrow(*source.m_Pegs.GetAt(i)));
        histo = CopyBins(source.m_Histo, source.m_NbBins);
        filtered = CopyBins(source.m_HistoFilt, source.m_NbBins);
    } catch (...) {
        // The filtered bins are allocated last, so a failure there leaves only the pegs and the
        // first bins to release.
        pegs.DeleteAll();
        SceneHeap::Free(histo);
        throw;
    }

    m_PegTop.m_ColBefore = source.m_PegTop.m_ColBefore;
    m_PegTop.m_ColAfter = source.m_PegTop.m_ColAfter;
    m_PegBottom.m_ColBefore = source.m_PegBottom.m_ColBefore;
    m_PegBottom.m_ColAfter = source.m_PegBottom.m_ColAfter;
    m_PegPalette.m_ColBefore = source.m_PegPalette.m_ColBefore;
    m_PegPalette.m_ColAfter = source.m_PegPalette.m_ColAfter;
    m_Mode = source.m_Mode;
    m_PaletteFlag = source.m_PaletteFlag;
    m_Steps = source.m_Steps;
    m_Min = source.m_Min;
    m_Max = source.m_Max;
    m_ColNoValue = source.m_ColNoValue;
    DeletePegs();
    // The old pegs are already deleted, so the local table takes away an empty list.
    TableSimple::Swap(m_Pegs, pegs);
    m_FileText = source.m_FileText;
    m_SecondText = source.m_SecondText;
    m_LegendMode = source.m_LegendMode;
    SceneHeap::Free(m_Histo);
    SceneHeap::Free(m_HistoFilt);
    m_Histo = histo;
    m_HistoFilt = filtered;
    m_NbBins = source.m_NbBins;
    m_NbBelow = source.m_NbBelow;
    m_NbAbove = source.m_NbAbove;
    m_NbNoValue = source.m_NbNoValue;
    m_NbTotal = source.m_NbTotal;
    m_HighestBin = source.m_HighestBin;
    m_ExtraValue = source.m_ExtraValue;
}

void ColorGradient::DeletePegs()
{
    m_Pegs.DeleteAll();
}

// The result is not clamped: values above the maximum give less than 0, values below the minimum
// more than 1.
float ColorGradient::GetPosFromVal(float value) const
{
    // A range of zero width has no scale: the value itself is its bottom,
    // anything smaller lies below it and anything larger above it.
    if (m_Max == m_Min) {
        if (value == m_Min)
            return 1.0f;
        return value < m_Min ? 2.0f : -1.0f;
    }
    // With a range of 0 to 10, the value 7.5 gives (0 - 7.5) / 10 + 1 = 0.25.
    return (m_Min - value) / (m_Max - m_Min) + 1.0f;
}

float ColorGradient::GetValFromPos(float pos) const
{
    // Inverse of GetPosFromVal for a range of non-zero width: 0.25 in 0 to 10 gives 10 * 0.75 =
    // 7.5.
    return m_Min + (m_Max - m_Min) * (1.0f - pos);
}

short ColorGradient::GetPegCount() const
{
    return static_cast<short>(m_Pegs.m_Count);
}

long ColorGradient::PegOfIndex(long i) const
{
    return (i >= 0 && static_cast<unsigned long>(i) < m_Pegs.m_Count) ? i : -1;
}

// Returns a copy, so changing it does not alter the scale. The ends are tested first because any
// other negative index means the palette peg; an index past the list gives the null peg.
ColorArrow ColorGradient::GetPeg(long i) const
{
    if (i == PegTop)
        return m_PegTop;
    if (i == PegBottom)
        return m_PegBottom;
    if (i < 0)
        return m_PegPalette;
    if (PegOfIndex(i) < 0)
        return ColorArrow::Null();
    return *m_Pegs.GetAt(i);
}

// Clamps the position into 0..1 and returns the index the peg has after sorting. The screen point
// is kept only when hasPoint is set and point is not null.
long ColorGradient::AddPeg(unsigned long before, unsigned long after, float pos,
                           const ColorArrow::ScreenPoint* point, long hasPoint)
{
    auto* peg = new ColorArrow(static_cast<COLORREF>(before), static_cast<COLORREF>(after), Clamp01(pos));
    if (hasPoint && point) {
        peg->m_Point = *point;
        peg->m_HasPoint = 1;
    }
    try {
        m_Pegs.RecordNewElm_I(peg);
    } catch (...) {
        // The table did not take the peg, so it is still owned here.
        delete peg;
        throw;
    }
    SortPegs();
    return FindPegById(peg->m_Id);
}

// Changes a peg and returns its new index, or -1 for an end, the palette peg or an index outside
// the list. The position is ignored for the ends and the palette. The top end takes the colour
// after and the bottom end the colour before, each into both of its fields.
long ColorGradient::SetPeg(long i, unsigned long before, unsigned long after, float pos)
{
    const COLORREF b = static_cast<COLORREF>(before);
    const COLORREF a = static_cast<COLORREF>(after);
    switch (i) {
    case PegTop:
        m_PegTop.m_ColBefore = m_PegTop.m_ColAfter = a;
        return -1;
    case PegBottom:
        m_PegBottom.m_ColBefore = m_PegBottom.m_ColAfter = b;
        return -1;
    case PegPalette:
        m_PegPalette.m_ColBefore = b;
        m_PegPalette.m_ColAfter = a;
        return -1;
    default:
        break;
    }
    if (PegOfIndex(i) < 0)
        return -1;
    // Snapping lets a dragged peg reach the ends exactly.
    if (!(pos >= 0.0001f))
        pos = 0.0f;
    else if (pos > 0.9999f)
        pos = 1.0f;
    ColorArrow* peg = m_Pegs.GetAt(i);
    peg->m_ColBefore = b;
    peg->m_ColAfter = a;
    peg->m_Pos = pos;
    // Sorting swaps pointers and not pegs, so peg stays valid and its identifier finds the new
    // place.
    SortPegs();
    return FindPegById(peg->m_Id);
}

long ColorGradient::SetPegColBefore(long i, unsigned long colour)
{
    return SetOneColour(i, static_cast<COLORREF>(colour), true);
}

long ColorGradient::SetPegColAfter(long i, unsigned long colour)
{
    return SetOneColour(i, static_cast<COLORREF>(colour), false);
}

long ColorGradient::SetOneColour(long i, COLORREF colour, bool before)
{
    // The top end shows only its colour after and the bottom end only its
    // colour before: the other colour of an end changes nothing. An end
    // and the palette-zero peg keep both colours equal.
    if (i == PegTop || i == PegBottom) {
        ColorArrow& end = i == PegTop ? m_PegTop : m_PegBottom;
        // True for the colour before at the bottom and the colour after at the top.
        if (before == (i == PegBottom))
            end.m_ColBefore = end.m_ColAfter = colour;
        return -1;
    }
    if (i == PegPalette) {
        m_PegPalette.m_ColBefore = m_PegPalette.m_ColAfter = colour;
        return -1;
    }
    if (PegOfIndex(i) < 0)
        return -1;
    ColorArrow* peg = m_Pegs.GetAt(i);
    (before ? peg->m_ColBefore : peg->m_ColAfter) = colour;
    return FindPegById(peg->m_Id);
}

void ColorGradient::RemovePeg(long i)
{
    if (PegOfIndex(i) < 0)
        return;
    // Fetched before the slot is removed, since the index then names the next peg or none.
    ColorArrow* peg = m_Pegs.GetAt(i);
    m_Pegs.RemoveElm(static_cast<unsigned long>(i), 1);
    delete peg;
}

// Index of the peg that starts the interval holding pos; -3 before the first peg, -1 past the last
// one or without pegs. Needs the pegs sorted.
short ColorGradient::FindInterval(float pos) const
{
    const unsigned long n = m_Pegs.m_Count;
    if (n == 0)
        return -1;
    if (pos < m_Pegs.GetAt(0)->m_Pos)
        return -3;
    // Both bounds count, so a position exactly on an inner peg belongs to the earlier interval:
    // with pegs at 0, 0.47 and 1, position 0.47 gives 0.
    for (unsigned long i = 0; i + 1 < n; ++i)
        if (m_Pegs.GetAt(i)->m_Pos <= pos && pos <= m_Pegs.GetAt(i + 1)->m_Pos)
            return static_cast<short>(i);
    return -1;
}

void ColorGradient::SortPegs()
{
    // Bubble sort swapping only strictly smaller positions: pegs of equal
    // position keep their order, so a new peg goes after the existing ones.
    void** slots = m_Pegs.m_Slots + m_Pegs.m_Start;
    unsigned long end = m_Pegs.m_Count;
    while (end > 1) {
        unsigned long lastSwap = 0;
        for (unsigned long i = 1; i < end; ++i) {
            auto* a = static_cast<ColorArrow*>(slots[i - 1]);
            auto* b = static_cast<ColorArrow*>(slots[i]);
            if (b->m_Pos < a->m_Pos) {
                slots[i - 1] = b;
                slots[i] = a;
                lastSwap = i;
            }
        }
        // Nothing from the last swap onwards is out of order, so the next pass stops there; a pass
        // without swaps gives 0 and ends the loop. For 0, 0.5, 1, 0.2 the end goes 4, 3, 2, 0.
        end = lastSwap;
    }
}

long ColorGradient::FindPegById(uint32_t id) const
{
    for (unsigned long i = 0; i < m_Pegs.m_Count; ++i)
        if (m_Pegs.GetAt(i)->m_Id == id)
            return static_cast<long>(i);
    return -1;
}

namespace {

// True when the bounds have opposite signs and similar sizes: -1 to 2 gives ratio 0.5 and passes,
// -1 to 4 gives 0.25 and fails. A bound of 0 fails as well.
bool BalancedAroundZero(float min, float max)
{
    if (!(min * max < 0.0f))
        return false;
    const float ratio = -min / max;
    return 0.4f < ratio && ratio < 2.5f;
}

}  // namespace

void ColorGradient::InitGradient(float min, float max)
{
    if (BalancedAroundZero(min, max))
        InitGradient4(min, max);
    else
        InitGradient2(min, max);
}

// Both presets: grey outside the range, red at the maximum, blue at the
// minimum.
void ColorGradient::BeginPreset(float min, float max)
{
    // The range has to be set before InitGradient4 turns values into positions. Steps, legend mode
    // and histogram stay as they were.
    m_Min = min;
    m_Max = max;
    DeletePegs();
    m_ColNoValue = 0x505050;
    m_PegBottom.m_ColBefore = m_PegBottom.m_ColAfter = 0x808080;
    // COLORREF holds red in its lowest byte, so 0x0000FF is red.
    AddPeg(0x808080, 0x0000FF, 0.0f, nullptr, 0);
}

void ColorGradient::EndPreset(int mode)
{
    AddPeg(0xFF4040, 0x808080, 1.0f, nullptr, 0);
    m_PegTop.m_ColBefore = m_PegTop.m_ColAfter = 0x808080;
    m_PaletteFlag = 1;
    m_Mode = mode;
}

void ColorGradient::InitGradient2(float min, float max)
{
    BeginPreset(min, max);
    // Mode 8 of ColorBlend takes the longer way round the hue circle, so red reaches blue through
    // yellow and green and not through magenta.
    EndPreset(8);
}

// Puts a plain green band around zero, between the red and the blue side. The fixed positions
// serve a direct call with a range that is not balanced.
void ColorGradient::InitGradient4(float min, float max)
{
    BeginPreset(min, max);
    float upper = 0.47f;
    float lower = 0.57f;
    if (BalancedAroundZero(min, max)) {
        // The band reaches a fifth of the smaller bound to each side: for -1 to 2, e is 0.2, upper
        // 0.6 and lower about 0.733.
        const float e = std::min(-min, max) / 5.0f;
        upper = GetPosFromVal(e);
        lower = GetPosFromVal(-e);
    }
    // This peg's colour after equals the next one's colour before, which keeps the band between
    // them even.
    AddPeg(0x6CFF00, 0x33B736, upper, nullptr, 0);
    AddPeg(0x33B736, 0x00FF60, lower, nullptr, 0);
    EndPreset(7);
}

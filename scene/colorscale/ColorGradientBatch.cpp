// Colouring many values through one scale: the segments between the pegs are
// made ready once (blend pairs, and with steps the few colours each segment
// can show), then each value costs its position, a search among the pegs and
// one blend or table read. The colours are those of GetRGBfromVal, value for
// value: the same single-precision operations in the same order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/colorscale/ColorBlend.h"
#include "scene/colorscale/ColorGradient.h"

namespace {

struct Segment {
    float lo, hi;
    ColorBlend::Pair pair;
    float width;        // (hi - lo) / steps, when the segment has a level table
    uint32_t levels;    // colours in the level table (steps + 1), 0 without one
    uint32_t first;     // index of its first colour in the plan's level table
};

struct Plan {
    std::vector<float> pegPos;
    std::vector<Segment> segments;  // top..P0, P0..P1, ..., PL..bottom
    std::vector<COLORREF> levelColours;
    COLORREF onlyPeg = 0;           // the colour at the position of a single peg
    int steps = -1;

    void Add(float lo, float hi, const ColorBlend::Pair& pair)
    {
        Segment s{lo, hi, pair, 0.0f, 0, 0};
        if (steps > 1 && lo != hi) {
            // The positions of a band all move to one level: a band's colour
            // is worked out once. k runs to steps itself at hi.
            s.width = (hi - lo) / static_cast<float>(steps);
            s.levels = static_cast<uint32_t>(steps) + 1;
            s.first = static_cast<uint32_t>(levelColours.size());
            for (int k = 0; k <= steps; ++k) {
                const float level =
                    lo + static_cast<float>(steps) * (s.width * static_cast<float>(k)) / static_cast<float>(steps - 1);
                levelColours.push_back(ColorBlend::Eval(pair, level < hi ? level : hi, lo, hi));
            }
        }
        segments.push_back(s);
    }

    COLORREF Colour(const Segment& s, float x) const
    {
        if (s.levels == 0)
            return ColorBlend::Eval(s.pair, ColorGradient::QuantizePos(x, s.lo, s.hi, steps), s.lo, s.hi);
        if (x >= s.lo && x <= s.hi) {
            const float k = std::trunc((x - s.lo) / s.width);
            if (k >= 0.0f && k < static_cast<float>(s.levels))
                return levelColours[s.first + static_cast<uint32_t>(k)];
        }
        return ColorBlend::Eval(s.pair, ColorGradient::QuantizePos(x, s.lo, s.hi, steps), s.lo, s.hi);
    }
};

inline void Store(unsigned char* rgb, COLORREF c)
{
    rgb[0] = static_cast<unsigned char>(ColorRefRed(c));
    rgb[1] = static_cast<unsigned char>(ColorRefGreen(c));
    rgb[2] = static_cast<unsigned char>(ColorRefBlue(c));
}

}  // namespace

void ColorGradient::GetRGBfromVals(const float* values, std::size_t count, unsigned char* rgb) const
{
    if (!values || !rgb || count == 0)
        return;
    const unsigned long n = m_Pegs.m_Count;
    // The plan needs pegs in order; a table put out of order by hand (or
    // holding NaN) goes the one-value way.
    bool ordered = true;
    for (unsigned long i = 0; i < n; ++i) {
        const float p = m_Pegs.GetAt(i)->m_Pos;
        if (p != p || (i > 0 && p < m_Pegs.GetAt(i - 1)->m_Pos))
            ordered = false;
    }
    if (!ordered) {
        for (std::size_t i = 0; i < count; ++i)
            GetRGBfromVal(rgb + 3 * i, values[i]);
        return;
    }

    Plan plan;
    plan.steps = m_Steps;
    if (n == 0) {
        plan.Add(0.0f, 1.0f, ColorBlend::Prepare(m_Mode, m_PegTop.m_ColAfter, m_PegBottom.m_ColBefore));
    } else {
        const ColorArrow& first = *m_Pegs.GetAt(0);
        const ColorArrow& last = *m_Pegs.GetAt(n - 1);
        plan.Add(0.0f, first.m_Pos, ColorBlend::Prepare(m_Mode, m_PegTop.m_ColAfter, first.m_ColBefore));
        for (unsigned long i = 0; i + 1 < n; ++i) {
            const ColorArrow& a = *m_Pegs.GetAt(i);
            const ColorArrow& b = *m_Pegs.GetAt(i + 1);
            plan.Add(a.m_Pos, b.m_Pos, ColorBlend::Prepare(m_Mode, a.m_ColAfter, b.m_ColBefore));
        }
        plan.Add(last.m_Pos, 1.0f, ColorBlend::Prepare(m_Mode, last.m_ColAfter, m_PegBottom.m_ColBefore));
        for (unsigned long i = 0; i < n; ++i)
            plan.pegPos.push_back(m_Pegs.GetAt(i)->m_Pos);
        plan.onlyPeg = first.m_ColAfter;
    }
    const float* pegs = plan.pegPos.data();
    const float firstPos = n ? pegs[0] : 0.0f;
    // Up to this many pegs the segment is counted without a branch: values in
    // random order make every branch on the segment a wrong guess.
    const bool countSegments = n <= 16;

    for (std::size_t i = 0; i < count; ++i) {
        const float v = values[i];
        COLORREF c;
        if (!(v < NoValue)) {
            c = m_ColNoValue;
        } else if (v < m_Min) {
            c = m_PegBottom.m_ColBefore;
        } else if (v > m_Max) {
            c = m_PegTop.m_ColAfter;
        } else {
            const float pos = GetPosFromVal(v);
            if (pos < 0.0f) {
                c = m_PegTop.m_ColAfter;
            } else if (pos > 1.0f) {
                c = m_PegBottom.m_ColBefore;
            } else if (pos != pos) {
                c = m_ColNoValue;
            } else if (n == 1 && pos == firstPos) {
                c = plan.onlyPeg;  // on the only peg: no interval holds it
            } else {
                // Segment 0 lies above the first peg; otherwise the segment
                // is the first interval [Pj, Pj+1] that holds pos (j + 1),
                // or the one below the last peg (n): one plus the pegs after
                // the first that lie above pos.
                std::size_t segment;
                if (n == 0) {
                    segment = 0;
                } else if (countSegments) {
                    segment = pos >= firstPos;
                    for (unsigned long k = 1; k < n; ++k)
                        segment += pegs[k] < pos;
                } else if (pos < firstPos) {
                    segment = 0;
                } else {
                    segment = 1 + (std::lower_bound(pegs + 1, pegs + n, pos) - (pegs + 1));
                }
                c = plan.Colour(plan.segments[segment], pos);
            }
        }
        Store(rgb + 3 * i, c);
    }
}

/*
 * Builds pegs, drawing identifiers from a shared atomic counter except for the null peg.
 */
#include "scene/colorscale/ColorArrow.h"

std::atomic<uint32_t> ColorArrow::uniqueID{0};

ColorArrow::ColorArrow() : ColorArrow(0, 0, 0.0f) {}

// Relaxed order is enough: the identifiers must differ, but they order no other data.
ColorArrow::ColorArrow(COLORREF before, COLORREF after, float pos)
    : m_ColBefore(before), m_ColAfter(after), m_Pos(pos), m_Point{0, 0}, m_HasPoint(0),
      m_Id(uniqueID.fetch_add(1, std::memory_order_relaxed))
{
}

ColorArrow::ColorArrow(NoId) : m_ColBefore(0), m_ColAfter(0), m_Pos(0.0f), m_Point{0, 0}, m_HasPoint(0), m_Id(0) {}

ColorArrow ColorArrow::Null()
{
    return ColorArrow(NoId{});
}

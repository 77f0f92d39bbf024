#pragma once
// ColorArrow: one peg of a colour scale. A peg sits at a relative position of
// the scale (0 the maximum, 1 the minimum) and carries two colours, the one
// used towards smaller positions and the one used towards larger positions,
// so that a scale can change colour abruptly at a peg. The program reads and
// writes the fields directly: their order is part of the interface.
#include <atomic>
#include <cstdint>

#include "scene/VtnDCompApi.h"
#include "scene/colorscale/ColorRef.h"
#include "scene/colorscale/SceneHeap.h"

class VTNDCOMP_API ColorArrow {
    VTN_SCENEHEAP_CLASS

public:
    // A point of the editor window a peg can be attached to, in pixels.
    struct ScreenPoint {
        int x;
        int y;
    };

    COLORREF m_ColBefore;   // towards smaller positions (the maximum)
    COLORREF m_ColAfter;    // towards larger positions (the minimum)
    float m_Pos;            // relative position 0..1
    ScreenPoint m_Point;    // valid when m_HasPoint is 1
    int m_HasPoint;
    uint32_t m_Id;          // unique among the pegs made in this process

    // A new peg takes the next identifier. A copy keeps the identifier of
    // its source: identifiers follow a peg through copies of its scale.
    ColorArrow();
    ColorArrow(COLORREF before, COLORREF after, float pos);
    ColorArrow(const ColorArrow&) = default;
    ColorArrow& operator=(const ColorArrow&) = default;

    // The empty peg handed out for an index that names none: colours 0,
    // position 0, identifier 0 (no identifier is used up for it).
    static ColorArrow Null();

protected:
    // Source of the identifiers; pegs are made on workers too (cloud
    // readers colour what they read), hence atomic.
    static std::atomic<uint32_t> uniqueID;

private:
    struct NoId {};
    explicit ColorArrow(NoId);
};

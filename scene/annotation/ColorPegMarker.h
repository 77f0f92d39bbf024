#pragma once
// ColorPegMarker: the small two-coloured triangle that marks a peg of a
// colour scale in the scale editor: drawn on a device context and hit-tested
// under the mouse. The left half takes the peg's colour before, the right
// half its colour after; a peg attached to a point of the window is turned
// toward it and joined to it by a line.
#include <wx/dc.h>

#include "scene/VtnDCompApi.h"
#include "scene/colorscale/ColorArrow.h"

class VTNDCOMP_API ColorPegMarker {
public:
    // Orientations: the direction the tip points to.
    enum : int { Left = 0, Down = 1, Right = 2, Up = 3 };

    // Tip, first base corner, second base corner, base middle, and the
    // peg's screen point (0, 0 without one).
    struct Shape {
        double x[5];
        double y[5];
    };
    static Shape Points(const ColorArrow& peg, wxPoint anchor, int orientation);

    static void DrawPeg(const ColorArrow& peg, wxDC& dc, wxPoint anchor, int orientation);
    // 1 when the mouse lies within 4 pixels of the tip-to-first-corner edge.
    static short IsSelected(const ColorArrow& peg, wxPoint anchor, short orientation, wxPoint mouse);
};

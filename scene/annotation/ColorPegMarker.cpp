/*
 * Builds the marker triangle of a colour scale peg and uses it for both painting and picking.
 * Points places the corners around the anchor and turns them toward the peg's screen point if it
 * has one. DrawPeg rounds that shape to whole pixels, while IsSelected measures against the
 * unrounded corners, so both follow the same turn.
 */
#include "scene/annotation/ColorPegMarker.h"

#include <wx/brush.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include <cmath>

namespace {

wxColour Colour(COLORREF c)
{
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}

wxPoint At(const ColorPegMarker::Shape& s, int i)
{
    return wxPoint(static_cast<int>(std::lround(s.x[i])), static_cast<int>(std::lround(s.y[i])));
}

}  // namespace

ColorPegMarker::Shape ColorPegMarker::Points(const ColorArrow& peg, wxPoint anchor, int orientation)
{
    // Offsets from the anchor per orientation, in the order of Shape's first four points.
    // Orientation 0 with the anchor at (100, 50) gives the tip (100, 51), corners (110, 48) and
    // (110, 54) and the base middle (110, 51).
    static const int offsets[4][4][2] = {
        {{0, 1}, {10, -2}, {10, 4}, {10, 1}},
        {{1, 0}, {-2, -10}, {4, -10}, {1, -10}},
        {{-1, 1}, {-11, -2}, {-11, 4}, {-11, 1}},
        {{1, 1}, {-2, 11}, {4, 11}, {1, 11}},
    };
    const int o = orientation < 0 || orientation > 3 ? 0 : orientation;
    Shape s;
    for (int i = 0; i < 4; ++i) {
        s.x[i] = anchor.x + offsets[o][i][0];
        s.y[i] = anchor.y + offsets[o][i][1];
    }
    s.x[4] = s.y[4] = 0;
    if (peg.m_HasPoint) {
        // Turn the marker about its tip so that its base faces the screen
        // point.
        const double bx = s.x[3] - s.x[0], by = s.y[3] - s.y[0];
        const double px = peg.m_Point.x - s.x[0], py = peg.m_Point.y - s.y[0];
        // A point exactly on the tip gives no direction, so the marker keeps its plain
        // orientation.
        if (px != 0 || py != 0) {
            // For orientation 0 the base lies along +x; a point straight below the tip gives a
            // quarter turn, which moves the base middle from (10, 0) to (0, 10) relative to the
            // tip.
            const double angle = std::atan2(py, px) - std::atan2(by, bx);
            const double c = std::cos(angle), sn = std::sin(angle);
            for (int i = 1; i < 4; ++i) {
                const double dx = s.x[i] - s.x[0], dy = s.y[i] - s.y[0];
                s.x[i] = s.x[0] + c * dx - sn * dy;
                s.y[i] = s.y[0] + sn * dx + c * dy;
            }
        }
        s.x[4] = peg.m_Point.x;
        s.y[4] = peg.m_Point.y;
    }
    return s;
}

void ColorPegMarker::DrawPeg(const ColorArrow& peg, wxDC& dc, wxPoint anchor, int orientation)
{
    const Shape s = Points(peg, anchor, orientation);
    // The context belongs to the caller, so its pen and brush are put back at the end.
    const wxPen oldPen = dc.GetPen();
    const wxBrush oldBrush = dc.GetBrush();
    dc.SetPen(*wxTRANSPARENT_PEN);
    wxPoint before[3] = {At(s, 0), At(s, 1), At(s, 3)};
    wxPoint after[3] = {At(s, 0), At(s, 3), At(s, 2)};
    dc.SetBrush(wxBrush(Colour(peg.m_ColBefore)));
    dc.DrawPolygon(3, before);
    dc.SetBrush(wxBrush(Colour(peg.m_ColAfter)));
    dc.DrawPolygon(3, after);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), 1));
    wxPoint outline[4] = {At(s, 0), At(s, 1), At(s, 2), At(s, 0)};
    dc.DrawLines(4, outline);
    if (peg.m_HasPoint)
        dc.DrawLine(At(s, 3), At(s, 4));
    dc.SetPen(oldPen);
    dc.SetBrush(oldBrush);
}

short ColorPegMarker::IsSelected(const ColorArrow& peg, wxPoint anchor, short orientation, wxPoint mouse)
{
    const Shape s = Points(peg, anchor, orientation);
    const double ax = s.x[0], ay = s.y[0], bx = s.x[1], by = s.y[1];
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;
    // Position of the mouse's projection along the edge, 0 at the tip and 1 at the corner; beyond
    // either end the distance is taken to that end.
    const double t = l2 > 0 ? ((mouse.x - ax) * dx + (mouse.y - ay) * dy) / l2 : 0.0;
    double qx, qy;
    if (t < 0)
        qx = ax, qy = ay;
    else if (t > 1)
        qx = bx, qy = by;
    else
        qx = ax + t * dx, qy = ay + t * dy;
    return std::hypot(mouse.x - qx, mouse.y - qy) < 4.0 ? 1 : 0;
}

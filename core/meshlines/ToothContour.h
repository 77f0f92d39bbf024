#pragma once
// ToothContour: operations on the closed contours of a tooth junction, seen
// along a junction direction D (each contour's orthogonal projection onto a
// plane normal to D): resampling to 100 points equally spaced across D,
// aligning two contours vertex for vertex, their middle, pulling a contour
// inside an outline, pulling its far parts in and shrinking it to an area.
//
// The displacement operations keep two values on every vertex they treat:
// the packed normal is the vertex's in-plane displacement direction (zero
// when unset) and the float value of its colour word its raw displacement
// length.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

class GMultiLine;
template <class T>
class TableSimpleOf;

class ToothContour {
public:
    ToothContour() = delete;

    // Every contour kept by a junction has this many vertices, the last
    // repeating the first.
    static constexpr unsigned long Count = 100;

    // The closed polyline resampled to n vertices along its length (closing
    // copy included): 0, or 1 with the polyline unchanged.
    static long ResampleClosed(GMultiLine& contour, unsigned long n);
    // 100 points on the contour spaced equally as seen along d: 0, or 1 with
    // the contour unchanged.
    static long ResampleAcross(GMultiLine& contour, GVector3 d);
    // Reverses and/or restarts contour so that its vertex k lies across from
    // vertex k of reference (both closed with 100 vertices): 0, or 1 when not
    // applicable (contour unchanged).
    static long AlignContour(GMultiLine& reference, GMultiLine& contour, const GVector3* d);
    // Aligns second to first, then middle = a new closed contour of the
    // midpoints: 0, or 1 (middle untouched).
    static long MiddleContour(GMultiLine& first, GMultiLine& second, GVector3 d, GMultiLine*& middle);
    // Pushes the vertices lying outside outline inwards until inside: 0 none
    // was outside; 1 moved; 2 a degenerate area.
    static long PullInside(const GMultiLine& outline, GMultiLine& contour, GVector3 d);
    // Pulls the vertices farthest from centre (beyond fraction of the range of
    // squared distances) towards the inside: 0 none qualified; 1 moved; 2 a
    // degenerate area.
    static long PullFarInward(float fraction, GPointDouble centre, GMultiLine& contour, GVector3 d);
    // Shrinks start until its area along d falls below the wanted area,
    // keeping the last contour above it in result (created when null).
    // 0 done (area: the area reached); 1 start already below (result a copy
    // of start, area unchanged); 2 an exception was raised inside.
    static long ShrinkToArea(float& area, const GMultiLine& start, GMultiLine*& result, GVector3 d,
                             TableSimpleOf<GMultiLine>* outlines, GPointDouble centre);

    // The mean of the vertices first to last - 1.
    static GPointDouble Mean(const GMultiLine& contour, unsigned long last);
};

#pragma once
// A run of consecutive points, as the segment indexes read a polyline: the
// segment k joins point k and point k + 1. The indexes need nothing else of
// the polyline, so they take runs and stay below the polyline entity.
class GVertex;

struct PointRun {
    GVertex* const* points;
    unsigned long count;
};

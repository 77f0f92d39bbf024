#pragma once
// Exact squared Euclidean distances from a point, an infinite line or a
// segment to an axis-aligned box.
namespace geomkit {

struct AxisBox {
    double center[3];
    double extent[3];  // half sizes along x, y and z, each >= 0
};

double SquareDistPointBox(const double point[3], const AxisBox& box);

// The line is origin + t * direction for every real t; a zero direction
// stands for the point origin. When parameter is given it receives a t of
// a nearest point of the line.
double SquareDistLineBox(const double origin[3], const double direction[3], const AxisBox& box,
                         double* parameter = nullptr);

// The segment is start + t * (end - start) for t in [0, 1]; parameter as
// for the line.
double SquareDistSegmentBox(const double start[3], const double end[3], const AxisBox& box,
                            double* parameter = nullptr);

}  // namespace geomkit

#pragma once
// ScaleBar: the length and label of the scale bar drawn in the corner of a
// 3D view: the largest of 1, 1.2, 1.5, 2, 3, 4, 5 and 8 times a power of ten
// that fits in the visible length.
#include <string>

class ScaleBar {
public:
    // The bar length for a visible length in world units (0 for none).
    static double Length(double visible);
    // "%g" with the exponent's leading zeros dropped ("1e-05" gives "1e-5").
    static std::string Label(double length);
};

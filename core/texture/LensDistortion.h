#pragma once
// LensDistortion: a radial lens model in normalised image coordinates, taken
// relative to the principal point.
//   kind 0: e = dx^2 + a dy^2, result = centre + d (1 + k0 e + k1 e^2 + k2 e^3)
//   kind 1: r = sqrt(dx^2 + a dy^2), result = centre + d (1 + k0 + k1 r + ...
//           + k(n-1) r^(n-1)), the factor being 1 at r = 0
// with d = (x, y) - centre. The models the library fits are of kind 1 with
// a = (height / width)^2, so that r is measured in photograph widths.
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API LensDistortion {
public:
    enum { MaxCoefficients = 7 };

    LensDistortion() { Reset(); }
    // Everything 0, aspect 1.
    void Reset();
    // Other kinds leave the outputs as they are.
    void Apply(double x, double y, double& outX, double& outY) const;

    double m_CentreX, m_CentreY;
    double m_K[MaxCoefficients];
    double m_Aspect;
    uint8_t m_Count;  // at most MaxCoefficients
    uint8_t m_Kind;
};

/*
 * Scales a point's offset from the centre by a radial factor, which Apply builds as a polynomial
 * of the aspect-weighted distance; right after Reset the factor is 1 and points pass unchanged.
 */
#include "core/texture/LensDistortion.h"

#include <algorithm>
#include <cmath>

void LensDistortion::Reset()
{
    m_CentreX = m_CentreY = 0.0;
    for (double& k : m_K)
        k = 0.0;
    m_Aspect = 1.0;
    m_Count = 0;
    m_Kind = 0;
}

void LensDistortion::Apply(double x, double y, double& outX, double& outY) const
{
    const double dx = x - m_CentreX;
    const double dy = y - m_CentreY;
    double factor;
    if (m_Kind == 0) {
        const double e = dx * dx + m_Aspect * dy * dy;
        factor = 1.0 + e * (m_K[0] + e * (m_K[1] + e * m_K[2]));
    } else if (m_Kind == 1) {
        const double r = std::sqrt(dx * dx + m_Aspect * dy * dy);
        factor = 1.0;
        if (r != 0.0) {
            // The clamp keeps a larger count from reading past m_K.
            const int n = std::min<int>(m_Count, MaxCoefficients);
            // With k0 = 0.1, k1 = 0.2 and r = 2 the factor is 1 + 0.1 + 0.2 * 2 = 1.5.
            double power = 1.0;
            for (int i = 0; i < n; ++i) {
                factor += m_K[i] * power;
                power *= r;
            }
        }
    } else {
        return;
    }
    outX = m_CentreX + dx * factor;
    outY = m_CentreY + dy * factor;
}

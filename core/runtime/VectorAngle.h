#pragma once
// Angles between vectors: the cosine, the angle in radians, and the oriented
// pseudo-angle in [0, 4) (0 at 0 degrees, 1 at 90, 2 at 180, 3 at 270),
// which grows with the angle and sorts directions around a point without
// trigonometry. None of them throws.
#include <cmath>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnCoreApi.h"

// u.v / sqrt(|u|^2 |v|^2) clamped to [-1, 1]; 1 when either squared length
// is below threshold (the null threshold for doubles). Inline: the swap
// searches weigh millions of normal angles.
inline double VectorCosAngle(const GVector3& u, const GVector3& v, double threshold)
{
    const double uu = u.x * u.x + u.y * u.y + u.z * u.z;
    const double vv = v.x * v.x + v.y * v.y + v.z * v.z;
    if (uu < threshold || vv < threshold)
        return 1.0;
    const double c = (u.x * v.x + u.y * v.y + u.z * v.z) / std::sqrt(uu * vv);
    return c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
}
// The same with the null threshold of the moment: loops over many vectors
// read the threshold once and pass it.
inline double VectorCosAngle(const GVector3& u, const GVector3& v)
{
    return VectorCosAngle(u, v, Util1::NullThresholdGet());
}
// The squared radius of the circle through p1, p2 and p3 (that of
// Util1::Circle3Points3D, which calls it), 1e38 for points in a line, with
// the null threshold passed. Inline: the 3D mesher asks it of every face it
// weighs.
inline double CircumradiusSquare(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                                 double nullThreshold)
{
    const double c = VectorCosAngle(p2 - p1, p3 - p1, nullThreshold);
    const double sin2 = 1.0 - c * c;
    if (sin2 < nullThreshold)
        return 1e38;
    return GPointDouble::DistSquare(p2, p3) / (4.0 * sin2);
}
// Arc cosine of VectorCosAngle, in radians.
inline double VectorAngle(const GVector3& u, const GVector3& v)
{
    return std::acos(VectorCosAngle(u, v));
}
// A lower bound of VectorAngle without its arc cosine: the chord
// 2 sin(a / 2) = sqrt(2 (1 - cos a)) never exceeds the angle a, and the
// factor keeps it below the rounded arc cosine where both nearly agree.
inline double VectorAngleLowerBound(const GVector3& u, const GVector3& v)
{
    return std::sqrt(2.0 * (1.0 - VectorCosAngle(u, v))) * (1.0 - 1e-12);
}
// static_cast<float>(std::acos(c) + add), with the arc cosine of a cosine
// of 7/8 or more (angles below about 29 degrees) first taken from the
// series 2 asin(sqrt((1 - c) / 2)) to nine terms. Its error, with the
// roundings of the series and of std::acos, stays below 2e-13 of the
// angle; where the angle grown and shrunk by 5e-13 of itself gives the
// same float, that float is the one std::acos gives (rounding is
// monotone), else std::acos decides. Stored edge values need only the
// float, and almost never a true arc cosine.
inline float AcosPlusToFloat(double c, double add)
{
    if (c >= 0.875 && c <= 1.0) {
        const double z = (1.0 - c) * 0.5;  // both steps exact here
        const double series =
            1.0 + z * (1.0 / 6.0 +
                       z * (3.0 / 40.0 +
                            z * (5.0 / 112.0 +
                                 z * (35.0 / 1152.0 +
                                      z * (63.0 / 2816.0 +
                                           z * (231.0 / 13312.0 + z * (143.0 / 10240.0 + z * (6435.0 / 557056.0))))))));
        const double angle = 2.0 * std::sqrt(z) * series;
        const double slack = angle * 5e-13;
        const float low = static_cast<float>((angle - slack) + add);
        const float high = static_cast<float>((angle + slack) + add);
        if (low == high)
            return low;
    }
    return static_cast<float>(std::acos(c) + add);
}
// The three cosines of Util1::AngleSumCriterion(p1, p2, p3, n1, n2): the
// angle at p3 of p1 p3 p2, then the angles between the normal of p1 p3 p2
// and n1, n2. With AngleSumFromCosines they give the criterion bit for bit;
// apart, a ranking can keep the cosines and take the arc cosines only when
// the bounds below cannot decide.
inline void AngleSumCosines(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                            const GVector3& n1, const GVector3& n2, double cosines[3])
{
    const double threshold = Util1::NullThresholdGet();
    const GVector3 e1 = p1 - p3, e2 = p2 - p3;
    const GVector3 n = e1 ^ e2;
    cosines[0] = VectorCosAngle(e1, e2, threshold);
    cosines[1] = VectorCosAngle(n, n1, threshold);
    cosines[2] = VectorCosAngle(n, n2, threshold);
}
// Util1::AngleSumCriterion from the cosines of AngleSumCosines.
VTNCORE_API int AngleSumFromCosines(const double cosines[3], double& value);
// The arc cosine of c without std::acos: a polynomial good to 2e-8. A
// cosine that is not a number gives not a number.
inline double AcosWithin2e8(double c)
{
    constexpr double Pi = 3.14159265358979323846;
    const double x = std::fabs(c);
    const double r =
        std::sqrt(1.0 - x) *
        (1.5707963050 +
         x * (-0.2145988016 +
              x * (0.0889789874 +
                   x * (-0.0501743046 +
                        x * (0.0308918810 + x * (-0.0170881256 + x * (0.0066700901 + x * -0.0012624911)))))));
    return c < 0.0 ? Pi - r : r;
}
// The angles both kinds of bounds start from: AcosWithin2e8 of each cosine.
// A ranking that may need both bounds of a corner takes them once and
// hands them to the two functions below.
inline void AngleSumApproximateAngles(const double cosines[3], double angles[3])
{
    for (int k = 0; k < 3; ++k)
        angles[k] = AcosWithin2e8(cosines[k]);
}
// AngleSumBounds from the angles of AngleSumApproximateAngles.
inline void AngleSumBoundsOfAngles(const double angles[3], double& low, double& high)
{
    constexpr double Margin = 1e-7;
    double sum = 0.0;
    for (int k = 0; k < 3; ++k)
        sum += angles[k];
    low = sum - 3.0 * Margin;
    high = sum + 3.0 * Margin;
}
// Bounds of the angle sum that AngleSumFromCosines computes, low <= sum <=
// high, without arc cosines: AcosWithin2e8 widened by 1e-7 an angle. A
// cosine that is not a number gives bounds that compare false with
// everything.
inline void AngleSumBounds(const double cosines[3], double& low, double& high)
{
    double angles[3];
    AngleSumApproximateAngles(cosines, angles);
    AngleSumBoundsOfAngles(angles, low, high);
}
// For a corner that surely fails the criterion: bounds low <= value <= high
// of the value AngleSumFromCosines gives it, with low > 0, without arc
// cosines. false when the bounds cannot tell that the corner fails, which
// of its angles pass 170 degrees, or that its value is above 0.
VTNCORE_API bool AngleSumFailBounds(const double cosines[3], double& low, double& high);
// AngleSumFailBounds from the angles of AngleSumApproximateAngles.
VTNCORE_API bool AngleSumFailBoundsOfAngles(const double angles[3], double& low, double& high);
// Counter-clockwise pseudo-angle from (ux, uy) to (vx, vy).
VTNCORE_API double PseudoAngle2D(double ux, double uy, double vx, double vy);
// Pseudo-angle from u to v projected onto the plane normal to axis,
// counter-clockwise about the axis.
VTNCORE_API double PseudoAngle3D(const GVector3& axis, const GVector3& u, const GVector3& v);

// GCloud::BestCircle, free fit: the best plane of the points, then the
// algebraic least-squares circle of their projections in that plane; with
// everything given (flags 7) only the outline of that circle.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDoubleCol.h"

namespace {

// Solves the 3 x 3 system m x = b by Cramer's rule; false when singular.
bool Solve3(const double m[3][3], const double b[3], double x[3])
{
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    if (!(std::fabs(d) > 1e-300))
        return false;
    for (int c = 0; c < 3; ++c) {
        double a[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                a[r][k] = k == c ? b[r] : m[r][k];
        x[c] = det(a) / d;
    }
    return true;
}

// The closed circle of 72 points about centre in the plane normal to the
// unit normal, turning about it by the right-hand rule.
void CircleOutline(const GPointDouble& centre, const GVector3& normal, double radius, GMultiLine& outline)
{
    GVector3 e1 = std::fabs(normal.x) < 0.9 ? GVector3(1, 0, 0) ^ normal : GVector3(0, 1, 0) ^ normal;
    e1.SetNormed();
    const GVector3 e2 = normal ^ e1;
    constexpr int Steps = 72;
    for (int k = 0; k < Steps; ++k) {
        const double a = 2.0 * 3.14159265358979323846 * k / Steps;
        outline.InsertLast(centre + e1 * (radius * std::cos(a)) + e2 * (radius * std::sin(a)), -1.0f);
    }
    outline.Close();
}

// The deviations of the points from the circle (largest and root mean
// square radial distances, each when asked) and its outline (when given).
void CircleResults(GCloud& cloud, const GPointDouble& centre, const GVector3& normal, double radius,
                   GMultiLine* outline, float* maxDeviation, float* rmsDeviation)
{
    const unsigned long n = cloud.GetNumber();
    if (maxDeviation || rmsDeviation) {
        double worst = 0.0, sum = 0.0;
        for (unsigned long i = 0; i < n; ++i) {
            GVector3 d = cloud.GetPoint(i) - centre;
            d = d - normal * (d * normal);
            const double dev = std::fabs(d.Norm() - radius);
            worst = std::max(worst, dev);
            sum += dev * dev;
        }
        if (maxDeviation)
            *maxDeviation = static_cast<float>(worst);
        if (rmsDeviation)
            *rmsDeviation = n ? static_cast<float>(std::sqrt(sum / static_cast<double>(n))) : 0.0f;
    }
    if (outline)
        CircleOutline(centre, normal, radius, *outline);
}

// Flags 7: centre, axis and radius are all given, nothing is fitted; the
// outline and the deviations of the points follow from them.
long GivenCircle(GCloud& cloud, const GPointDouble& centre, const GVector3& axis, double radius, GMultiLine* outline,
                 float* maxDeviation, float* rmsDeviation)
{
    GVector3 normal = axis;
    if (!(radius > 0.0) || !std::isfinite(radius) || !(normal.Norm() > 0.0) || !std::isfinite(normal.Norm()) ||
        !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
        return 1;
    normal.SetNormed();
    CircleResults(cloud, centre, normal, radius, outline, maxDeviation, rmsDeviation);
    return 0;
}

}  // namespace

long GCloud::BestCircle(GPointDouble& centre, GVector3& axis, double& radius, unsigned flags, bool,
                        GMultiLine* outline, float* maxDeviation, float* rmsDeviation) const
{
    try {
        if (outline)
            outline->Clear();
        auto& self = const_cast<GCloud&>(*this);
        const unsigned long n = self.GetNumber();
        if ((flags & 7) == 7)
            return GivenCircle(self, centre, axis, radius, outline, maxDeviation, rmsDeviation);
        if ((flags & 7) != 0 || n < 3)
            return 1;
        std::vector<GPointDouble> p;
        for (unsigned long i = 0; i < n; ++i)
            p.push_back(self.GetPoint(i));
        GPointDouble origin;
        GVector3 normal;
        GMultiLine* none = nullptr;
        if (self.BestPlane(origin, normal, 0, none, 0))
            return 1;
        normal.SetNormed();
        // An in-plane frame (e1, e2, normal).
        GVector3 e1 = std::fabs(normal.x) < 0.9 ? GVector3(1, 0, 0) ^ normal : GVector3(0, 1, 0) ^ normal;
        e1.SetNormed();
        const GVector3 e2 = normal ^ e1;
        // x^2 + y^2 + D x + E y + F = 0 by least squares.
        double m[3][3] = {}, b[3] = {};
        double scale = 0.0;
        for (const GPointDouble& q : p)
            scale = std::max(scale, (q - origin).Norm());
        if (!(scale > 0.0))
            return 1;
        for (const GPointDouble& q : p) {
            const GVector3 d = q - origin;
            const double x = (d * e1) / scale, y = (d * e2) / scale;
            const double row[3] = {x, y, 1.0};
            const double rhs = -(x * x + y * y);
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    m[r][c] += row[r] * row[c];
                b[r] += row[r] * rhs;
            }
        }
        double s[3];
        if (!Solve3(m, b, s))
            return 1;
        const double cx = -s[0] / 2.0, cy = -s[1] / 2.0;
        const double r2 = cx * cx + cy * cy - s[2];
        if (!(r2 > 0.0) || !std::isfinite(r2))
            return 1;
        centre = origin + e1 * (cx * scale) + e2 * (cy * scale);
        axis = normal;
        radius = std::sqrt(r2) * scale;
        CircleResults(self, centre, normal, radius, outline, maxDeviation, rmsDeviation);
        return 0;
    } catch (...) {
        return 1;
    }
}

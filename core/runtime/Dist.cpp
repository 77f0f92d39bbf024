/*
 * Measures point distances and squared point-to-segment distances; the segment case is settled by
 * the signs of two dot products.
 */
#include "core/runtime/Dist.h"

#include "core/runtime/Cmp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

double Dist::DistPoints3D(const GPointDouble& a, const GPointDouble& b) { return GPointDouble::Distance(a, b); }

double Dist::SquareDistPoints3D(const GPointDouble& a, const GPointDouble& b) { return GPointDouble::DistSquare(a, b); }

double Dist::SquareDistPtSeg3D(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
{
    if (Cmp::EqualA(a, b))
        return GPointDouble::DistSquare(p, a);
    const GVector3 ab = b - a;
    const double r = ab * (p - a);
    const double q = ab * (p - b);
    if (r < 0.0 && q < 0.0)
        return GPointDouble::DistSquare(p, a);
    if (r > 0.0 && q > 0.0)
        return GPointDouble::DistSquare(p, b);
    // p projects between the ends: with a=(0,0,0), b=(2,0,0), p=(1,3,0), r=2 and q=-2, giving 36 /
    // 4 = 9.
    return GVector3(ab, p - a).SquareNorm() / ab.SquareNorm();
}

#include "core/runtime/VtnGeom.h"

#include "core/runtime/GVertex1.h"

namespace {

// True when b comes after a in the order (x, then y).
bool After(const GVertex1& a, const GVertex1& b)
{
    return b.x > a.x || (b.x == a.x && b.y > a.y);
}

// The cross product taken from the smaller end, with the sign turned so that
// a positive value means "right of a towards b".
double RightSide(const GVertex1& p, const GVertex1& a, const GVertex1& b)
{
    if (After(a, b))
        return (b.y - a.y) * (p.x - a.x) - (p.y - a.y) * (b.x - a.x);
    return -((a.y - b.y) * (p.x - b.x) - (p.y - b.y) * (a.x - b.x));
}

}  // namespace

long VtnGeom::testDroite(const GVertex1& p, const GVertex1& a, const GVertex1& b)
{
    return RightSide(p, a, b) >= 0.0 ? 1 : 0;
}

long VtnGeom::testGauche(const GVertex1& p, const GVertex1& a, const GVertex1& b)
{
    return RightSide(p, a, b) <= 0.0 ? 1 : 0;
}

int VtnGeom::testIntersect(const GVertex1& a, const GVertex1& b, const GVertex1& c, const GVertex1& d)
{
    // Each side is worked out once: a point on a line is on both sides.
    const double ra = RightSide(a, c, d), rb = RightSide(b, c, d);
    if ((ra <= 0.0 && rb <= 0.0) || (ra >= 0.0 && rb >= 0.0))
        return 0;
    const double rc = RightSide(c, a, b), rd = RightSide(d, a, b);
    if ((rc <= 0.0 && rd <= 0.0) || (rc >= 0.0 && rd >= 0.0))
        return 0;
    return 1;
}

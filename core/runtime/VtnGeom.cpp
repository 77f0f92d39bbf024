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
    if ((testGauche(a, c, d) && testGauche(b, c, d)) || (testDroite(a, c, d) && testDroite(b, c, d)))
        return 0;
    if ((testGauche(c, a, b) && testGauche(d, a, b)) || (testDroite(c, a, b) && testDroite(d, a, b)))
        return 0;
    return 1;
}

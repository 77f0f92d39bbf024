#pragma once
// VtnGeom: orientation tests of the meshing code in the XY plane. A point on
// the line counts for both sides, and each test evaluates its cross product
// from the lexicographically smaller end of the line (smaller x, then smaller
// y), so that swapping the two ends gives exactly mirrored answers even where
// rounding decides. The tests read x and y only, so that callers pass mesh
// vertices and points of a frame alike, and they are inline: the cavity
// searches of the meshers ask them for every triangle they meet.
#include "core/runtime/GPointDouble.h"

class VtnGeom {
public:
    VtnGeom() = delete;

    // 1 when p lies on the line ab or to its right, seen from a towards b.
    static long testDroite(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
    {
        return RightSide(p, a, b) >= 0.0 ? 1 : 0;
    }
    // 1 when p lies on the line ab or to its left.
    static long testGauche(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
    {
        return RightSide(p, a, b) <= 0.0 ? 1 : 0;
    }
    // 1 when the segments ab and cd cross properly; segments that only touch
    // or that overlap on one line give 0.
    static int testIntersect(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c,
                             const GPointDouble& d)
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

private:
    // True when b comes after a in the order (x, then y).
    static bool After(const GPointDouble& a, const GPointDouble& b)
    {
        return b.x > a.x || (b.x == a.x && b.y > a.y);
    }
    // The cross product taken from the smaller end, with the sign turned so
    // that a positive value means "right of a towards b".
    static double RightSide(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
    {
        if (After(a, b))
            return (b.y - a.y) * (p.x - a.x) - (p.y - a.y) * (b.x - a.x);
        return -((a.y - b.y) * (p.x - b.x) - (p.y - b.y) * (a.x - b.x));
    }
};

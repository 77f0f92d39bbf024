// Nearest-point search over pointer arrays and the shortening of open point
// chains, the two services the chaining of cloud points is built on.
#include <cmath>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// Differences and sums in Real, so the float form computes in float.
template <typename Real, typename Point>
unsigned Nearest(const Point& p, Point* const* points, unsigned n, Real& d2, bool use3D, Real start)
{
    // start is the distance to beat as well as the initial result. When nothing is nearer, or n is
    // 0, the answer is index 0 with d2 equal to start, so the caller must rule out an empty array.
    // Of equally near points the first wins.
    d2 = start;
    unsigned best = 0;
    for (unsigned i = 0; i < n; ++i) {
        const Point& q = *points[i];
        const Real dx = q.x - p.x, dy = q.y - p.y, dz = use3D ? Real(q.z - p.z) : Real(0);
        const Real d = dx * dx + dy * dy + dz * dz;
        if (d < d2) {
            d2 = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

unsigned Util1::NearestPoint(const GPointDouble& p, GPointDouble* const* points, unsigned n, double& d2, bool use3D)
{
    return Nearest<double>(p, points, n, d2, use3D, 1e100);
}

unsigned Util1::NearestPoint(const GPointSimple& p, GPointSimple* const* points, unsigned n, float& d2, bool use3D)
{
    return Nearest<float>(p, points, n, d2, use3D, 1e38f);
}

namespace {

double Length(const GPointSimple& a, const GPointSimple& b, bool use3D)
{
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = use3D ? double(a.z) - b.z : 0.0;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Moves element from to position to (an index of the array without it).
void MovePoint(GPointSimple** pts, unsigned from, unsigned to)
{
    GPointSimple* p = pts[from];
    if (from < to)
        for (unsigned k = from; k < to; ++k)
            pts[k] = pts[k + 1];
    else
        for (unsigned k = from; k > to; --k)
            pts[k] = pts[k - 1];
    pts[to] = p;
}

}  // namespace

// Shortens the chain by moving single points, reordering the pointers in place; the ends may move
// as well. The first place that saves enough is taken, not the best one. examined counts over all
// passes together, so at most n looks are made in total.
void Util1::ShortestLength(GPointSimple** pts, unsigned n, bool use3D)
{
    if (n < 3)
        return;
    const double gainFloor = -static_cast<double>(AbsoluteAccuracyGet());
    std::vector<double> len(n - 1);
    auto refresh = [&] {
        for (unsigned k = 0; k + 1 < n; ++k)
            len[k] = Length(*pts[k], *pts[k + 1], use3D);
    };
    refresh();
    unsigned examined = 0;
    bool moved = true;
    for (int pass = 0; pass < 100 && moved && examined < n; ++pass) {
        moved = false;
        for (unsigned i = 0; i < n && examined < n;) {
            ++examined;
            const GPointSimple& p = *pts[i];
            double g;
            // g is the change in length from taking P(i) out: for x values 0, 5, 1 the middle
            // point gives 1 - 5 - 4 = -8. An end point only gives up its one link.
            if (i == 0)
                g = -len[0];
            else if (i == n - 1)
                g = -len[n - 2];
            else
                g = Length(*pts[i - 1], *pts[i + 1], use3D) - len[i - 1] - len[i];
            // Target position in the array once P(i) is taken out.
            long target = -1;
            if (i > 0 && Length(p, *pts[0], use3D) + g < gainFloor) {
                target = 0;
            } else {
                for (unsigned u = 0; u + 1 < n; ++u) {
                    if (u == i || u + 1 == i)
                        continue;
                    // The new place costs two links and saves the one it splits; the factor keeps
                    // rounding from passing as a gain.
                    const double cost =
                        (Length(p, *pts[u], use3D) + Length(p, *pts[u + 1], use3D)) * 1.00001 - len[u] + g;
                    if (cost < gainFloor) {
                        // Taking out an earlier point shifts the rest down by one: moving point 1
                        // between 3 and 4 gives index 3.
                        target = u < i ? long(u) + 1 : long(u);
                        break;
                    }
                }
                if (target < 0 && i < n - 1 && Length(p, *pts[n - 1], use3D) + g < gainFloor)
                    target = long(n) - 1;
            }
            if (target < 0) {
                ++i;
                continue;
            }
            // i stays where it is after a move, since another point now stands there and is looked
            // at next.
            MovePoint(pts, i, static_cast<unsigned>(target));
            refresh();
            moved = true;
        }
    }
}

void Util1::ShortestLength(TableSimpleOf<GPointSimple>& chain, bool use3D)
{
    if (chain.m_Count == 0)
        return;
    // The chain is reordered within the table's own slots, so the count and the points themselves
    // stay as they were.
    ShortestLength(reinterpret_cast<GPointSimple**>(chain.m_Slots + chain.m_Start),
                   static_cast<unsigned>(chain.m_Count), use3D);
}

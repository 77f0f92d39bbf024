/*
 * Builds the two vectors in closed form from the normalised direction, then turns them within
 * their own plane if angle is not zero.
 */
#include "core/runtime/PerpendicularFrame.h"

#include <cmath>

void PerpendicularFrame(const double d[3], double* u1, double* u2, double angle)
{
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double n[3] = {d[0] / len, d[1] / len, d[2] / len};
    const double x2 = n[0] * n[0], y2 = n[1] * n[1], z2 = n[2] * n[2];

    // k below always takes in the dominant component, so it is at least
    // 1/sqrt(3) and the divisions are safe for any direction.
    int l, m, h;
    // The three index triples are cyclic shifts of one another, which keeps u2 = n x u1 in every
    // case. For d = (0, 0, 1) the last one gives u1 = (0, -1, 0) and u2 = (1, 0, 0).
    if (x2 > y2 && x2 > z2) {
        l = 0; m = 2; h = 1;
    } else if (y2 > z2) {
        l = 1; m = 0; h = 2;
    } else {
        l = 2; m = 1; h = 0;
    }
    const double o = n[m], r = n[l], g = n[h];
    const double k = std::sqrt(o * o + r * r);

    double a[3], b[3];
    a[l] = o / k;
    a[h] = 0.0;
    a[m] = -r / k;
    b[l] = -g * r / k;
    b[h] = k;
    b[m] = -o * g / k;

    if (angle != 0.0) {
        const double c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 3; ++i) {
            // The old pair is saved first, since b[i] needs a[i] as it was before the turn.
            const double ai = a[i], bi = b[i];
            a[i] = c * ai + s * bi;
            b[i] = -s * ai + c * bi;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (u1)
            u1[i] = a[i];
        if (u2)
            u2[i] = b[i];
    }
}

// Equal-spacing resampling of a polyline and removal of the vertices where
// it turns too tightly. Both work on copies and swap the result in last, so
// a failure leaves the polyline as it was.
#include <cmath>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"

long GMultiLine::ReSample(unsigned int n, short smooth)
{
    if (m_Count == 0 || n == 0)
        return 1;
    try {
        GMultiLine w(*this);
        const GPointDouble first = *w.GetElm(0);
        if (smooth == 1 && w.GetNumber() < 6ul * n) {
            if (w.Smoothing(static_cast<float>(6.0 * n), 3, 3, 0.0f, nullptr) != 0)
                return 1;
        }
        if (w.IsClosed())
            w.ChangeStart(static_cast<long>(w.GetNumber() / 2));
        const unsigned long m = w.GetNumber();
        // n == 1 gives an infinite step: the first vertex alone, then the end.
        const double step = w.GetPerimeter() / static_cast<double>(n - 1u);

        GMultiLine out;
        GPointDouble c = *w.GetElm(0);
        out.InsertLast(c, 0.0f);
        double r = step;
        for (unsigned long i = 1; i < m;) {
            const GPointDouble& v = *w.GetElm(i);
            const double g = GPointDouble::Distance(c, v);
            if (r >= g) {
                c = v;
                r -= g;
                ++i;
                continue;
            }
            const double t = r / g;
            const GPointDouble next = c * (1.0 - t) + v * t;
            // A whole step below the rounding of the coordinates would never
            // reach the next vertex.
            if (r == step && next.x == c.x && next.y == c.y && next.z == c.z)
                return 1;
            c = next;
            out.InsertLast(c, 0.0f);
            r = step;
        }
        if (out.GetNumber() < n)
            out.InsertLast(c, 0.0f);
        if (m_Closed) {
            out.Close();
            const long k = out.GetClosestPoint(first, nullptr, 0.0, nullptr);
            if (k > 0)
                out.ChangeStart(k);
        }
        Swap(out);
        return 0;
    } catch (...) {
        return 1;
    }
}

long GMultiLine::FilterRadius(float threshold)
{
    try {
        GMultiLine w(*this);
        GMultiLine out;
        for (;;) {
            const unsigned long m = w.GetNumber();
            if (m < 4)
                return 1;
            if (m_Closed)
                w.ChangeStart(static_cast<long>(m / 2));
            out.Clear();
            out.InsertLast(*w.GetElm(0), 0.0f);
            bool removed = false;
            unsigned long i = 2;
            while (i < m) {
                const float sq = static_cast<float>(Util1::Circle3Points3D(*w.GetElm(i - 2), *w.GetElm(i - 1),
                                                                          *w.GetElm(i)));
                if (threshold < sq) {
                    out.InsertLast(*w.GetElm(i - 1), 0.0f);
                    ++i;
                } else {
                    // Also taken when the radius does not compare (the first
                    // point of the triple repeats one of the others).
                    out.InsertLast(*w.GetElm(i), 0.0f);
                    i += 2;
                    removed = true;
                }
            }
            if (m_Closed)
                out.Close();
            else if (i == m)
                // The last triple kept its middle vertex: keep the open end.
                out.InsertLast(*w.GetElm(m - 1), 0.0f);
            if (!removed)
                break;
            if (out.Smoothing(1.0f, 1, 1, 0.0f, nullptr) != 0)
                return 1;
            w = out;
        }
        Swap(out);
        return 0;
    } catch (...) {
        return 1;
    }
}

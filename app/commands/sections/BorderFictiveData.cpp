// One step of the border and fictive line engine: the final section, its
// border points and the fictive point where the flank lines meet.
#include "app/commands/sections/BorderFictiveData.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Util1.h"

namespace {

double SquareDistToLine(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
{
    return Util1::SquareDistPtInfLine(p, a, b);
}

}  // namespace

// A null vector gives a default vector instead of a division by zero.
GVector3 BorderFictiveData::Unit(const GVector3& v)
{
    const double n = std::sqrt(v * v);
    return n > 0.0 ? v / n : GVector3();
}

double BorderFictiveData::Acc() { return Util1::AbsoluteAccuracyGet(); }

// Fits a straight line to the points first to last by repeated least squares and returns it as a
// segment, with its root mean square distance if asked. Returns 1 for an unusable range and 2 when
// no line can be fitted; s1, s2 and rms are written only on success.
long BorderFictiveData::BestLine(const GMultiLine& line, long first, long last, GPointDouble& s1, GPointDouble& s2,
                                 float* rms)
{
    try {
        const long count = static_cast<long>(line.GetNumber());
        if (count == 0 || first >= last || first < 0)
            return 1;
        std::vector<GPointDouble> pts;
        pts.reserve(static_cast<size_t>(last - first + 1));
        // The index wraps round: with 51 points, a range of 49 to 52 takes points 49, 50, 0 and 1.
        for (long k = first; k <= last; ++k)
            pts.push_back(*line.GetElm(static_cast<unsigned long>(k % count)));
        // Start segment: the two points farthest apart, roughly.
        size_t b = 0;
        double far = -1.0;
        for (size_t k = 1; k < pts.size(); ++k) {
            const double d = GPointDouble::DistSquare(pts[0], pts[k]);
            if (d > far) {
                far = d;
                b = k;
            }
        }
        size_t a = 0;
        far = -1.0;
        for (size_t k = 0; k < pts.size(); ++k) {
            const double d = GPointDouble::DistSquare(pts[b], pts[k]);
            if (d > far) {
                far = d;
                a = k;
            }
        }
        GPointDouble A = pts[a], B = pts[b];
        double previous = 1e100;
        const double n = static_cast<double>(pts.size());
        for (int iteration = 0; iteration < 100; ++iteration) {
            Matrix3x3 rot;
            // The axes are turned so that z runs along the current line. x and y can then each be
            // fitted as a linear function of z, whatever the line's direction in space.
            if (rot.InitLandmarkZ(B - A) != 0)
                return 2;
            double xm = 0, ym = 0, zm = 0;
            std::vector<GPointDouble> q(pts.size());
            for (size_t k = 0; k < pts.size(); ++k) {
                q[k] = rot * pts[k];
                xm += q[k].x;
                ym += q[k].y;
                zm += q[k].z;
            }
            xm /= n;
            ym /= n;
            zm /= n;
            double szz = 0, sxz = 0, syz = 0;
            for (const GPointDouble& p : q) {
                szz += (p.z - zm) * (p.z - zm);
                sxz += (p.z - zm) * (p.x - xm);
                syz += (p.z - zm) * (p.y - ym);
            }
            // Without spread along z the slopes below would divide by zero.
            if (std::fabs(szz) < 1e-50)
                return 2;
            const Matrix3x3 back = rot.Transpose();
            // The transpose undoes the rotation. o is the fitted line's point at z = 0: means of x
            // = 2 and z = 4 with a slope of 0.5 give x = 0 there.
            const GPointDouble o = back * GPointDouble(xm - zm * sxz / szz, ym - zm * syz / szz, 0.0);
            const GVector3 d = Unit(back * GVector3(sxz / szz, syz / szz, 1.0));
            // The segment is trimmed to the outermost feet of the points on the line, so its
            // length follows the data.
            double lo = 1e300, hi = -1e300;
            for (const GPointDouble& p : pts) {
                const double t = (p - o) * d;
                lo = std::min(lo, t);
                hi = std::max(hi, t);
            }
            const GPointDouble nA = o + d * lo, nB = o + d * hi;
            double s = 0.0;
            for (const GPointDouble& p : pts)
                s += SquareDistToLine(p, nA, nB);
            const double err = std::sqrt(s / n);
            // A pass that does not lower the error is discarded, so A, B and previous describe the
            // same, best line. The loop also stops once the gain falls to the absolute accuracy.
            const bool better = err < previous;
            if (better) {
                A = nA;
                B = nB;
            }
            if (!better || std::fabs(err - previous) <= Util1::AbsoluteAccuracyGet()) {
                if (better)
                    previous = err;
                break;
            }
            previous = err;
        }
        if (GPointDouble::Distance(A, B) == 0.0)
            return 2;
        s1 = A;
        s2 = B;
        if (rms)
            *rms = static_cast<float>(previous < 1e100 ? previous : 0.0);
        return 0;
    } catch (...) {
        Report(IdsBestLine);
        return 2;
    }
}

// Fits a line to the points next to each border and takes their intersection. Returns 1 when the
// indices or fits are unusable and 2 when the lines do not meet; at least six points are needed.
long BorderFictiveData::FictivePoint(const GMultiLine& t, long M, long E, GPointDouble& point)
{
    try {
        const long last = static_cast<long>(t.GetNumber()) - 1;
        if (M < 0 || E < 0 || M > last || E > last || last < 5)
            return 1;
        long f0, f1, g0, g1;
        // The left line uses up to six points ending at M: M = 8 gives 3 to 8 and M = 3 gives 0 to
        // 3. At M = 0 there is no flank, so the first six points of the section serve instead.
        if (M >= 6) {
            f0 = M - 5;
            f1 = M;
        } else if (M >= 1) {
            f0 = 0;
            f1 = M;
        } else {
            f0 = 0;
            f1 = 5;
        }
        // Likewise on the right: from E up to five points further on, or the last six points when
        // E is the end itself.
        if (E == last) {
            g0 = last - 5;
            g1 = last;
        } else {
            g0 = E;
            g1 = std::min(E + 5, last);
        }
        GPointDouble a1, b1, a2, b2;
        if (BestLine(t, f0, f1, a1, b1, nullptr) || BestLine(t, g0, g1, a2, b2, nullptr))
            return 1;
        const GVector3 u = b1 - a1, v = b2 - a2;
        GPointDouble x;
        // Each segment is lengthened by ten times its own length at both ends, as the lines
        // usually meet well outside the fitted points.
        if (Util1::IntLine3D(x, a1 - u * 10.0, b1 + u * 10.0, a2 - v * 10.0, b2 + v * 10.0, 0.0) == 0)
            return 2;
        point = x;
        return 0;
    } catch (...) {
        Report(IdsFictive);
        return 2;
    }
}

// Runs one step in a fixed order: section, borders, fictive point, then a possible re-centring
// that repeats the last two. The codes tell where it stopped: 1 for an index or item without a
// step, 2 section, 3 borders, 4 fictive point, 5 re-centring or an exception. The outputs are
// written only at the end, so a failed step leaves them untouched.
long BorderFictiveData::ComputeStep(long i, GMultiLine& section, long* M, long* E, GPointDouble* fictive)
{
    try {
        const long n = static_cast<long>(m_Sections.m_Count);
        if (i < 0 || i >= n || i >= static_cast<long>(m_Items.m_Count))
            return 1;
        const BorderFictiveItem& item = *m_Items.GetAt(i);
        if (item.m_Width == -1.0)
            return 1;
        double sum = 0.0;
        long used = 0;
        // The width is averaged over up to five neighbours on each side, counting only positive
        // values, which evens out jumps between steps. Near the start the window shrinks: i = 2
        // takes items 0 to 7.
        for (long k = std::max(0L, i - 5); k <= std::min(n - 1, i + 5); ++k)
            if (m_Items.GetAt(k)->m_Width > 0.0) {
                sum += m_Items.GetAt(k)->m_Width;
                ++used;
            }
        double width = used ? sum / used : item.m_Width;
        GMultiLine raw;
        if (CreateSection(i, 3, item.m_Radius, *m_Centres.GetAt(i), &width, nullptr, raw) ||
            raw.GetNumber() != static_cast<unsigned long>(m_SectionPointCount))
            return 2;
        const GVector3 normal = *m_Normals.GetAt(i);
        // Finds the borders of t by the chosen width type. The constant width replaces t with a
        // section that holds the border points, so m and e must be read against the new t; the
        // variable width leaves t alone.
        auto borders = [&](GMultiLine& t, long& m, long& e) -> long {
            m = 5;
            e = 45;
            if (m_WidthType == 0)
                return VariableWidthBorders(t, normal, &m, &e) ? 3 : 0;
            long middle = 0;
            GMultiLine out;
            if (ConstantWidthBorders(i, t, &m, &e, &middle, out))
                return 3;
            t = out;
            return 0;
        };
        long m = 5, e = 45;
        if (long r = borders(raw, m, e))
            return r;
        GPointDouble fp;
        if (FictivePoint(raw, m, e, fp))
            return 4;
        // Re-centring: when the feature line point and the fictive point lie
        // on the same side, and the feature line point is much nearer the
        // fictive point than the middle, the section is centred on the
        // fictive point instead.
        GPointDouble pf, pl;
        ProjectOnMesh(fp, pf);
        ProjectOnMesh(*m_FeatureLine.GetElm(static_cast<unsigned long>(i)), pl);
        const long last = static_cast<long>(raw.GetNumber()) - 1;
        const long h = raw.GetClosestProjPoint(pf, nullptr, 0.0, nullptr, nullptr);
        const long f = raw.GetClosestProjPoint(pl, nullptr, 0.0, nullptr, nullptr);
        if (h < 0 || f < 0 || h > last || f > last)
            return 5;
        const long mid = m_SectionPointCount / 2;
        // With mid = 25 and f = 33, h = 27 re-centres, since 8 exceeds 6 + 1, but h = 26 does not,
        // since 8 does not exceed 7 + 1.
        if (((f > mid && h > mid) || (f < mid && h + 1 < mid)) && std::labs(f - mid) > std::labs(f - h) + 1) {
            GMultiLine O;
            O.InsertLast(pf, 0.0f);
            long front = 0, back = 0;
            const long d = static_cast<long>(raw.GetNumber()) / 2;
            // Lays a point of the old section on the mesh and adds it at one end of the new one.
            // Only insertions that succeed are counted, since RebuildSection relies on front and
            // back.
            auto put = [&](long k, bool atFront) {
                GPointDouble q;
                ProjectOnMesh(*raw.GetElm(static_cast<unsigned long>(k)), q);
                if (atFront ? O.InsertFirstPoint(q, 0.0f) : O.InsertLast(q, 0.0f))
                    ++(atFront ? front : back);
            };
            const double target = raw.GetPerimeter();
            // The new section starts from the fictive point and takes up to d points per side, so
            // the side nearer the old end runs short. With 51 points and h = 18, the front gets
            // points 18 to 0 and the back 19 to 43.
            if (h < d) {
                for (long k = h; k >= 0; --k)
                    put(k, true);
                for (long k = h + 1; k <= std::min(h + d, last); ++k)
                    put(k, false);
                O.Reverse();
                const unsigned long before = O.GetNumber();
                // The short side is lengthened by what is missing from the old perimeter. The
                // front is reached by reversing the line before and after.
                ExtendSection(10, std::fabs(target - O.GetPerimeter()), O);
                O.Reverse();
                front += static_cast<long>(O.GetNumber() - before);
            } else {
                // The mirrored case: h = 32 gives points 32 to 8 in front and 33 to 50 behind, so
                // here the end is lengthened.
                for (long k = h; k >= h - d + 1; --k)
                    put(k, true);
                for (long k = h + 1; k <= last; ++k)
                    put(k, false);
                if (h != mid) {
                    const unsigned long before = O.GetNumber();
                    ExtendSection(10, std::fabs(target - O.GetPerimeter()), O);
                    back += static_cast<long>(O.GetNumber() - before);
                }
            }
            O.Projection(*raw.GetElm(static_cast<unsigned long>(mid)), normal, nullptr);
            bool again = false;
            // Only a section with the fixed number of points may replace raw. Failing that, it is
            // rebuilt to that number, and if this fails too, the first section stays with its
            // borders and fictive point.
            if (O.GetNumber() == static_cast<unsigned long>(m_SectionPointCount)) {
                raw = O;
                again = true;
            } else {
                GMultiLine rebuilt;
                if (RebuildSection(front, back, O.GetPerimeter(), O, rebuilt) == 0 &&
                    rebuilt.GetNumber() == static_cast<unsigned long>(m_SectionPointCount)) {
                    raw = rebuilt;
                    again = true;
                }
            }
            // The old borders are indices into the replaced section, so both they and the fictive
            // point are computed anew.
            if (again) {
                if (long r = borders(raw, m, e))
                    return r;
                if (FictivePoint(raw, m, e, fp))
                    return 4;
            }
        }
        section = raw;
        *M = m;
        *E = e;
        if (fictive)
            *fictive = fp;
        return 0;
    } catch (...) {
        Report(IdsStep);
        return 5;
    }
}

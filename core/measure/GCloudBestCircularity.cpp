// GCloud::BestCircularity: the minimum zone of a circular section, the two
// concentric circles in the plane of the points that enclose them with the
// smallest difference of radii, searched from the least-squares circle.
//
// The search keeps the points touching the external circle (positive score)
// and the internal circle (negative score) as supports and moves the centre
// along a direction that brings it nearer every external support and farther
// from every internal one, as far as the first other point reaching one of
// the circles allows. It stops when the supports surround the centre (no
// such direction exists), when no point bounds the move, or after 2000
// iterations. All distances are taken in the plane of the circle.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "core/cloud/CloudPointRuns.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/BestChoice.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

constexpr float NearAxis = 2e37f;

struct XY {
    double x, y;
};

double Dist(const XY& a, const XY& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

double RadialDistance(const GPointDouble& p, const GPointDouble& c, const GVector3& unitAxis)
{
    const GVector3 d = p - c;
    const double along = d * unitAxis;
    return std::sqrt(std::max(0.0, d.SquareNorm() - along * along));
}

// The minimum-zone search over the sorted records, in the local frame.
class ZoneSearch {
public:
    ZoneSearch(const std::vector<BestChoice>& records, const std::vector<XY>& local, double medium, double accuracy)
        : m_Rec(records), m_Pt(local), m_M(medium), m_Acc(accuracy), m_Support(records.size(), 0)
    {
    }

    // Supports are positions in the record array.
    std::vector<long> supports;
    void SetSupports(std::initializer_list<long> ks)
    {
        for (long k : supports)
            m_Support[static_cast<size_t>(k)] = 0;
        supports.clear();
        for (long k : ks)
            AddSupport(k);
    }
    XY centre{0.0, 0.0};
    double rExt = 0.0, rInt = 0.0, moved = 0.0;

    void Run(int iterations)
    {
        for (int it = 0; it < iterations; ++it)
            if (!Iterate())
                return;
    }

private:
    const XY& At(long k) const { return m_Pt[static_cast<size_t>(m_Rec[static_cast<size_t>(k)].index)]; }
    bool External(long k) const { return m_Rec[static_cast<size_t>(k)].score > 0.0f; }
    // Whether a record is a support: a flag per record beside the list, the
    // walks asking it of every record they pass.
    bool IsSupport(long k) const { return m_Support[static_cast<size_t>(k)] != 0; }
    void AddSupport(long k)
    {
        if (!IsSupport(k)) {
            supports.push_back(k);
            m_Support[static_cast<size_t>(k)] = 1;
        }
    }
    // Removes the supports of one side (external: score >= 0, internal:
    // score <= 0).
    void DropSide(bool external)
    {
        supports.erase(std::remove_if(supports.begin(), supports.end(),
                                      [&](long k) {
                                          const float s = m_Rec[static_cast<size_t>(k)].score;
                                          const bool out = external ? s >= 0.0f : s <= 0.0f;
                                          if (out)
                                              m_Support[static_cast<size_t>(k)] = 0;
                                          return out;
                                      }),
                       supports.end());
    }

    // One iteration; false when the search is over.
    bool Iterate()
    {
        GSolidAngle cone(-0.9999989867f);
        for (size_t j = supports.size(); j-- > 0;) {
            const XY& p = At(supports[j]);
            GVector3 u(p.x - centre.x, p.y - centre.y, 0.0);
            if (!External(supports[j]))
                u = -u;
            if (cone.Insert(u) == 0)
                return false;
        }
        GVector3 e = cone.GetNormal();
        e.z = 0.0;
        const double en = std::hypot(e.x, e.y);
        if (!(en > 0.0))
            return false;
        const double ex = e.x / en, ey = e.y / en;

        double s = 1e30, s2 = 1e30;
        long candidate = -1;
        bool changed = false;
        double lower = rExt - m_M - moved - s, upper = s + moved + rInt - m_M;
        long front = 0, back = static_cast<long>(m_Rec.size()) - 1;
        bool frontRun = true, backRun = true;
        // Where the line through p along E meets the circle of radius r about
        // the centre: the smaller (first) or larger parameter; false when it
        // misses.
        auto meet = [&](const XY& p, double r, bool smaller, double& lambda) {
            const double dx = p.x - centre.x, dy = p.y - centre.y;
            const double b = ex * dx + ey * dy;
            const double disc = b * b - (dx * dx + dy * dy - r * r);
            if (disc < 0.0)
                return false;
            const double root = std::sqrt(disc);
            lambda = smaller ? -b - root : -b + root;
            return true;
        };
        auto offer = [&](long k, double lambda) {
            const double d2 = lambda * lambda;
            if (d2 < s2) {
                s2 = d2;
                s = std::sqrt(d2);
                candidate = k;
                lower = rExt - m_M - moved - s;
                upper = s + moved + rInt - m_M;
            }
        };
        while (back >= front) {
            const float fs = m_Rec[static_cast<size_t>(front)].score;
            const float bs = m_Rec[static_cast<size_t>(back)].score;
            const bool takeFront = frontRun && fs > 0.0f && (!backRun || fs >= -bs);
            const bool takeBack = !takeFront && backRun && bs < 0.0f && (!frontRun || fs <= -bs);
            if (takeFront) {
                const long k = front;
                if (IsSupport(k)) {
                    ++front;
                    continue;
                }
                if (fs < lower) {
                    frontRun = false;
                    continue;
                }
                const XY& p = At(k);
                const double a = Dist(p, centre);
                if (a - rExt > m_Acc) {
                    DropSide(true);
                    AddSupport(k);
                    rExt = a;
                    changed = true;
                    break;
                }
                if (std::fabs(a - rExt) < m_Acc) {
                    AddSupport(k);
                    changed = true;
                    break;
                }
                double lambda = 0.0;
                if (ex * (p.x - centre.x) + ey * (p.y - centre.y) < 0.0 && meet(p, rExt, true, lambda))
                    offer(k, lambda);
                ++front;
            } else if (takeBack) {
                const long k = back;
                if (IsSupport(k)) {
                    --back;
                    continue;
                }
                if (bs > upper) {
                    backRun = false;
                    continue;
                }
                const XY& p = At(k);
                const double a = Dist(p, centre);
                if (rInt - a > m_Acc) {
                    DropSide(false);
                    AddSupport(k);
                    rInt = a;
                    changed = true;
                    break;
                }
                if (std::fabs(a - rInt) < m_Acc) {
                    AddSupport(k);
                    changed = true;
                    break;
                }
                double lambda = 0.0;
                if (ex * (p.x - centre.x) + ey * (p.y - centre.y) > 0.0 && meet(p, rInt, false, lambda))
                    offer(k, lambda);
                --back;
            } else {
                break;
            }
        }
        if (changed)
            return true;
        if (candidate < 0)
            return false;

        double cosOut = 1.0001, cosIn = 1.0001;
        auto cosine = [&](long k) {
            const XY& p = At(k);
            const double ux = p.x - centre.x, uy = p.y - centre.y, un = std::hypot(ux, uy);
            return un > 0.0 ? std::fabs(ex * ux + ey * uy) / un : 0.0;
        };
        for (long k : supports) {
            const double w = cosine(k);
            if (External(k))
                cosOut = std::min(cosOut, w);
            else
                cosIn = std::min(cosIn, w);
        }
        const double a0 = cosine(candidate);
        const double step = s * a0 / (a0 + cosOut + cosIn);
        centre.x += ex * step;
        centre.y += ey * step;
        moved = std::hypot(centre.x, centre.y);
        AddSupport(candidate);
        rExt = -1.0;
        rInt = 1e30;
        for (long k : supports) {
            const double d = Dist(At(k), centre);
            rExt = std::max(rExt, d);
            rInt = std::min(rInt, d);
        }
        for (size_t j = supports.size(); j-- > 0;) {
            const double d = Dist(At(supports[j]), centre);
            if (std::fabs(d - rExt) >= m_Acc && std::fabs(d - rInt) >= m_Acc) {
                m_Support[static_cast<size_t>(supports[j])] = 0;
                supports[j] = supports.back();
                supports.pop_back();
            }
        }
        return true;
    }

    const std::vector<BestChoice>& m_Rec;
    const std::vector<XY>& m_Pt;
    double m_M;
    double m_Acc;
    std::vector<char> m_Support;
};

// The zone of the points around c: largest and smallest distance.
void Zone(const std::vector<XY>& pts, const XY& c, double& outer, double& inner)
{
    outer = -1.0;
    inner = 1e300;
    for (const XY& p : pts) {
        const double d = Dist(p, c);
        outer = std::max(outer, d);
        inner = std::min(inner, d);
    }
}

// Solves the 4 x 4 system a x = b in place (partial pivoting); false when
// singular.
bool Solve4(double a[4][4], double b[4])
{
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (!(std::fabs(a[pivot][col]) > 1e-300))
            return false;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (int r = col + 1; r < 4; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < 4; ++k)
                a[r][k] -= f * a[col][k];
            b[r] -= f * b[col];
        }
    }
    for (int r = 3; r >= 0; --r) {
        for (int k = r + 1; k < 4; ++k)
            b[r] -= a[r][k] * b[k];
        b[r] /= a[r][r];
    }
    return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
}

// The centre of the minimum zone, refined from c. Near the centre the
// distance of a point at angle t moves as d - (dx cos t + dy sin t) when the
// centre moves by (dx, dy), so the zone is the discrete minimax fit of the
// distances by R + dx cos t + dy sin t: four points whose errors alternate
// around the circle characterise it, and the exchange of one reference
// point at a time (the largest error in) reaches it. The fit is made again
// around the moved centre until the move vanishes.
void MinimumZone(const std::vector<XY>& pts, XY& c)
{
    const size_t n = pts.size();
    if (n < 4)
        return;
    // Distance, angle (for the order only) and the unit direction of each
    // point seen from the centre.
    // The sweeps over the points run on the workers: each point on its own,
    // the extremes of each chunk taken at their first occurrence and put
    // together in chunk order, the sum in chunks added in order, so the
    // centre is the same on any number of workers.
    std::vector<double> d(n), t(n), cs(n), sn(n);
    const size_t chunks = (n + 0xFFFF) >> 16;
    struct Extremes {
        size_t east, north, west, south;
    };
    std::vector<Extremes> ends(chunks);
    for (int outer = 0; outer < 20; ++outer) {
        double mean = 0.0;
        VtnParallelChunkSums(n, 1, [&](std::size_t b, std::size_t e, double* out) {
            Extremes x{b, b, b, b};
            double sum = 0.0;
            for (size_t i = b; i < e; ++i) {
                const double px = pts[i].x - c.x, py = pts[i].y - c.y;
                d[i] = std::hypot(px, py);
                t[i] = std::atan2(py, px);
                cs[i] = d[i] > 0.0 ? px / d[i] : 1.0;
                sn[i] = d[i] > 0.0 ? py / d[i] : 0.0;
                sum += d[i];
                if (px > pts[x.east].x - c.x)
                    x.east = i;
                if (py > pts[x.north].y - c.y)
                    x.north = i;
                if (px < pts[x.west].x - c.x)
                    x.west = i;
                if (py < pts[x.south].y - c.y)
                    x.south = i;
            }
            ends[b >> 16] = x;
            out[0] = sum;
        }, &mean);
        size_t east = 0, north = 0, west = 0, south = 0;
        for (const Extremes& x : ends) {
            if (pts[x.east].x - c.x > pts[east].x - c.x)
                east = x.east;
            if (pts[x.north].y - c.y > pts[north].y - c.y)
                north = x.north;
            if (pts[x.west].x - c.x < pts[west].x - c.x)
                west = x.west;
            if (pts[x.south].y - c.y < pts[south].y - c.y)
                south = x.south;
        }
        mean /= static_cast<double>(n);
        size_t ref[4] = {east, north, west, south};
        auto byAngle = [&] { std::sort(ref, ref + 4, [&](size_t a, size_t b) { return t[a] < t[b]; }); };
        byAngle();
        if (t[ref[0]] == t[ref[1]] || t[ref[1]] == t[ref[2]] || t[ref[2]] == t[ref[3]])
            return;
        double R = 0.0, dx = 0.0, dy = 0.0, h = 0.0;
        bool solved = false;
        for (int exchange = 0; exchange < 500; ++exchange) {
            double a[4][4], b[4];
            for (int k = 0; k < 4; ++k) {
                a[k][0] = 1.0;
                a[k][1] = cs[ref[k]];
                a[k][2] = sn[ref[k]];
                a[k][3] = (k % 2) ? -1.0 : 1.0;
                b[k] = d[ref[k]];
            }
            if (!Solve4(a, b))
                break;
            R = b[0];
            dx = b[1];
            dy = b[2];
            h = b[3];
            solved = true;
            // The largest error above the level, at its first occurrence:
            // each slice's, then the slices in order.
            const double level = std::fabs(h) * (1.0 + 1e-12) + 1e-15 * mean;
            std::vector<std::pair<size_t, std::pair<double, size_t>>> found;
            std::mutex lock;
            VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
                size_t at = n;
                double largest = level;
                for (size_t i = b; i < e; ++i) {
                    const double err = std::fabs(d[i] - (R + dx * cs[i] + dy * sn[i]));
                    if (err > largest) {
                        largest = err;
                        at = i;
                    }
                }
                const std::lock_guard<std::mutex> hold(lock);
                found.push_back({b, {largest, at}});
            }, 8192);
            std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            size_t worst = n;
            double largest = level;
            for (const auto& f : found)
                if (f.second.second < n && f.second.first > largest) {
                    largest = f.second.first;
                    worst = f.second.second;
                }
            if (worst == n)
                break;
            const double e = d[worst] - (R + dx * cs[worst] + dy * sn[worst]);
            // The reference interval holding the new angle (cyclically);
            // the neighbour whose error has the same sign leaves.
            int k = 3;
            for (int j = 0; j < 4; ++j)
                if (t[ref[j]] <= t[worst])
                    k = j;
            if (t[worst] < t[ref[0]])
                k = 3;
            const int next = (k + 1) % 4;
            const double ek = (k % 2) ? -h : h;
            ref[(ek > 0) == (e > 0) ? k : next] = worst;
            byAngle();
            if (t[ref[0]] == t[ref[1]] || t[ref[1]] == t[ref[2]] || t[ref[2]] == t[ref[3]])
                break;
        }
        if (!solved || !std::isfinite(dx) || !std::isfinite(dy))
            return;
        c.x += dx;
        c.y += dy;
        if (std::hypot(dx, dy) <= 1e-13 * mean)
            return;
    }
}

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The circle of radius r about c in the plane of back's Z axis, starting on
// its X axis: 181 vertices, the last back at the start.
void AppendCircle(GMultiLine& outline, const GPointDouble& c, const GVector3& axis, const Matrix3x3& back, double r)
{
    GPointDouble p = c + back * GVector3(r, 0.0, 0.0);
    Matrix3x4 turn;
    turn.InitRot(c, axis, 2.0, 1);
    outline.InsertLast(p, 0.0f);
    for (int k = 0; k < 180; ++k) {
        p = turn * p;
        outline.InsertLast(p, 0.0f);
    }
}

}  // namespace

long GCloud::BestCircularity(GPointDouble& centre, GVector3& axis, double values[4], unsigned flags,
                             GMultiLine* outline, float* rmsDeviation) const
{
    try {
        auto& self = const_cast<GCloud&>(*this);
        const bool planar = (flags & 0x40) != 0;
        const unsigned circleFlags = flags & (0x2 | 0x4 | 0x8 | 0x10);
        if (BestCircle(centre, axis, values[3], circleFlags, planar, nullptr, nullptr, nullptr) != 0)
            return 1;
        if (!Finite(centre) || !(axis.SquareNorm() > 0.0) || !(values[3] > 0.0) || !std::isfinite(values[3]))
            return 1;
        axis.SetNormed();
        const double radius = values[3];
        const unsigned long n = self.GetNumber();
        // The world points, read once on the workers; each point is scored
        // on its own.
        std::vector<GPointDouble> world;
        if (!CloudPointRuns::WorldPoints(self, world))
            return 1;
        std::vector<BestChoice> records(n);
        std::vector<double> radial(n);
        VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i) {
                radial[i] = RadialDistance(world[i], centre, axis);
                const float score = radial[i] / radius < 0.01 ? NearAxis : static_cast<float>(radial[i] - radius);
                records[i] = BestChoice(score, static_cast<long>(i));
            }
        });
        BestChoice::Sort(records.data(), records.size(), 1);
        values[1] = values[2] = NearAxis;
        long first = -1, last = -1;
        for (long k = 0; k < static_cast<long>(n); ++k)
            if (records[static_cast<size_t>(k)].score < 1e37f) {
                first = k;
                break;
            }
        for (long k = static_cast<long>(n); k-- > 0;)
            if (records[static_cast<size_t>(k)].score < 1e37f) {
                last = k;
                break;
            }
        if (first < 0 || last < 0)
            return 1;
        values[1] = radial[static_cast<size_t>(records[static_cast<size_t>(first)].index)];
        values[2] = radial[static_cast<size_t>(records[static_cast<size_t>(last)].index)];
        values[0] = values[1] - values[2];
        values[3] = (values[1] + values[2]) / 2.0;

        Matrix3x3 frame, back;
        frame.InitLandmarkZ(axis);
        back.InitInverse(frame);
        const double accuracy = Util1::AbsoluteAccuracyGet();
        if (values[0] > accuracy && !(flags & 0x2)) {
            std::vector<XY> local(n);
            VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i) {
                    const GVector3 l = frame * (world[i] - centre);
                    local[i] = XY{l.x, l.y};
                }
            });
            ZoneSearch search(records, local, values[3], accuracy);
            search.SetSupports({first, last});
            search.rExt = values[1];
            search.rInt = values[2];
            search.Run(2000);
            // The search follows its supports only, and it stops as soon as
            // no move brings every support nearer its own circle, though a
            // move may still narrow the zone (the external radius shrinking
            // more than the internal one): the minimum zone is completed
            // from its centre. The zone reported is the one every point of
            // the section lies in around the centre kept.
            std::vector<XY> section;
            section.reserve(n);
            for (unsigned long i = 0; i < n; ++i)
                if (records[i].score < 1e37f)
                    section.push_back(local[static_cast<size_t>(records[i].index)]);
            XY best = search.centre;
            double rExt, rInt;
            Zone(section, best, rExt, rInt);
            XY refined = best;
            MinimumZone(section, refined);
            double oExt, oInt;
            Zone(section, refined, oExt, oInt);
            if (oExt - oInt < rExt - rInt) {
                best = refined;
                rExt = oExt;
                rInt = oInt;
            }
            values[1] = rExt;
            values[2] = rInt;
            centre = centre + back * GVector3(best.x, best.y, 0.0);
        }
        values[0] = values[1] - values[2];
        values[3] = (values[1] + values[2]) / 2.0;

        if (rmsDeviation) {
            GPointDouble fc;
            frame.ProductMatrixPoint2D(centre, fc);
            // A float sum in each chunk of 65,536 points, the chunks added
            // in order in long double.
            double part[2];
            VtnParallelChunkSums(n, 2, [&](std::size_t b, std::size_t e, double* out) {
                float sum = 0.0f;
                double skipped = 0.0;
                for (std::size_t i = b; i < e; ++i) {
                    GPointDouble fp;
                    frame.ProductMatrixPoint2D(world[i], fp);
                    const double d = std::hypot(fp.x - fc.x, fp.y - fc.y);
                    if (d / values[3] < 0.033) {
                        skipped += 1.0;
                        continue;
                    }
                    const auto dev = static_cast<float>(d - values[3]);
                    sum += dev * dev;
                }
                out[0] = sum;
                out[1] = skipped;
            }, part);
            const auto skipped = static_cast<unsigned long>(part[1]);
            *rmsDeviation =
                n > skipped ? std::sqrt(static_cast<float>(part[0]) / static_cast<float>(n - skipped)) : 0.0f;
        }
        if (outline) {
            outline->Clear();
            outline->InsertLast(centre, 0.0f);
            AppendCircle(*outline, centre, axis, back, values[2]);
            if (values[0] > accuracy) {
                AppendCircle(*outline, centre, axis, back, values[3]);
                AppendCircle(*outline, centre, axis, back, values[1]);
            }
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

long GCloud::BestCircularity(unsigned long count, GPointDouble& centre, GVector3& axis, double values[4],
                             unsigned flags, float& rmsDeviation, GMultiLine* outline, GCloud* rejected,
                             GCloud* kept) const
{
    try {
        const bool planar = (flags & 0x40) != 0;
        const unsigned passed = flags & 0x7E;
        GCloud own(0L);
        own.SetType(1, 0.0f, 0.0f, nullptr);
        GCloud* keptCloud = kept ? kept : &own;
        float largest = 0.0f;
        if (BestCircle(count, centre, axis, values[3], passed, planar, largest, rmsDeviation, nullptr, rejected,
                       keptCloud) != 0)
            return 1;
        if (keptCloud->BestCircularity(centre, axis, values, passed | 0x1C, outline, &rmsDeviation) != 0)
            return 1;
        GVector3 unit = axis;
        unit.SetNormed();
        const double m = values[3];
        for (GCloud* cloud : {kept, rejected}) {
            if (!cloud || cloud->GetNumber() == 0)
                continue;
            const unsigned long n = cloud->GetNumber();
            std::vector<float> value(n, NoValue);
            float lo = 1e37f, hi = -1e37f;
            const bool floats = cloud->GetType() == 1;
            const double cut = floats ? 0.033 : 0.01;
            for (unsigned long i = n; i-- > 0;) {
                const double d = RadialDistance(cloud->GetPoint(i), centre, unit);
                if (d / m < cut)
                    continue;
                value[i] = static_cast<float>(d - m);
                lo = std::min(lo, value[i]);
                hi = std::max(hi, value[i]);
            }
            if (!floats)
                cloud->SetType(3, 0.0f, 0.0f, nullptr);
            for (unsigned long i = n; i-- > 0;) {
                auto* p = static_cast<GPointSimpleCol*>(cloud->GetPointPtr(i));
                if (floats)
                    p->color.SetValue(value[i]);
                else
                    p->color.SetValueComp(value[i], lo, hi);
            }
            if (lo > hi)
                lo = hi = 0.0f;
            const float margin = 1e-5f * (hi - lo);
            cloud->SetGradientRange(lo - margin, hi + margin);
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

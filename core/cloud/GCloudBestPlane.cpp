// Plane fits through the points of a cloud, measured in world coordinates:
// the least-squares plane with an optional square outline, its planarity at
// 300 x the absolute accuracy, its deviations, and a robust fit that rejects
// the farthest points pass after pass.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

#include "core/cloud/CloudPointRuns.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/PlaneMoments.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

double SignedDistance(const GPointDouble& p, const GPointDouble& centre, const GVector3& n)
{
    return n.x * (p.x - centre.x) + n.y * (p.y - centre.y) + n.z * (p.z - centre.z);
}

// Util1::BestPlanePoints on the world points of a cloud held in memory,
// swept in place (without making the point array): the box and the
// centroid in one sweep, then the centred moments. Both sweeps sum chunks
// of 65,536 points on the workers and add the chunks in index order, so the
// fit is the same on any number of workers (and within rounding of the
// sums of one sweep in index order).
void PlaneOfStored(const GCloud& cloud, unsigned long n, GVector3& normal, GPointDouble& centroid)
{
    const CloudPointRuns::Frame world(cloud);
    const unsigned step = CloudPointRuns::Stride(cloud) / sizeof(float);
    const double s = world.scale, ox = world.ox, oy = world.oy, oz = world.oz;
    const std::size_t chunk = 1 << 16;
    std::vector<std::pair<GPointDouble, GPointDouble>> boxes((n + chunk - 1) / chunk);
    double total[3];
    VtnParallelChunkSums(n, 3, [&](std::size_t b, std::size_t e, double* out) {
        GPointDouble lo, hi;
        GPointDouble::BoundingBox_Init(lo, hi);
        double sx = 0.0, sy = 0.0, sz = 0.0;
        CloudPointRuns::Runs(cloud, b, e, [&](const char* el, unsigned long, unsigned long count) {
            const float* f = reinterpret_cast<const float*>(el);
            for (unsigned long j = 0; j < count; ++j, f += step) {
                const GPointDouble p(s * (f[0] + ox), s * (f[1] + oy), s * (f[2] + oz));
                p.BoundingBox_Update(lo, hi);
                sx += p.x;
                sy += p.y;
                sz += p.z;
            }
        });
        out[0] = sx;
        out[1] = sy;
        out[2] = sz;
        boxes[b / chunk] = {lo, hi};
    }, total);
    GPointDouble lo, hi;
    GPointDouble::BoundingBox_Init(lo, hi);
    for (const auto& box : boxes) {
        box.first.BoundingBox_Update(lo, hi);
        box.second.BoundingBox_Update(lo, hi);
    }
    centroid = GPointDouble(total[0], total[1], total[2]);
    centroid /= static_cast<double>(n);
    const double extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    double m[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    double sums[3] = {0.0, 0.0, 0.0};
    if (std::min({extent[0], extent[1], extent[2]}) != 0.0) {
        const double cx = centroid.x, cy = centroid.y, cz = centroid.z;
        double t[9];
        VtnParallelChunkSums(n, 9, [&](std::size_t b, std::size_t e, double* out) {
            double ax = 0.0, ay = 0.0, az = 0.0, xx = 0.0, xy = 0.0, xz = 0.0, yy = 0.0, yz = 0.0, zz = 0.0;
            CloudPointRuns::Runs(cloud, b, e, [&](const char* el, unsigned long, unsigned long count) {
                const float* f = reinterpret_cast<const float*>(el);
                for (unsigned long j = 0; j < count; ++j, f += step) {
                    const double x = s * (f[0] + ox) - cx, y = s * (f[1] + oy) - cy, z = s * (f[2] + oz) - cz;
                    ax += x;
                    ay += y;
                    az += z;
                    xx += x * x;
                    xy += x * y;
                    xz += x * z;
                    yy += y * y;
                    yz += y * z;
                    zz += z * z;
                }
            });
            const double v[9] = {ax, ay, az, xx, xy, xz, yy, yz, zz};
            std::copy(v, v + 9, out);
        }, t);
        sums[0] = t[0];
        sums[1] = t[1];
        sums[2] = t[2];
        m[0][0] = t[3];
        m[0][1] = t[4];
        m[0][2] = t[5];
        m[1][1] = t[6];
        m[1][2] = t[7];
        m[2][2] = t[8];
    }
    m[1][0] = m[0][1];
    m[2][0] = m[0][2];
    m[2][1] = m[1][2];
    normal = PlaneMoments::Solve(m, sums, n, extent);
}

// The largest distance to the plane and the sum of the squared distances,
// summed from the last point to the first.
void Deviations(GCloud& cloud, const GPointDouble& centre, const GVector3& normal, double& far, double& sum)
{
    const unsigned long n = cloud.GetNumber();
    far = sum = 0.0;
    if (!CloudPointRuns::InMemory(cloud)) {
        for (unsigned long i = n; i-- > 0;) {
            const double d = SignedDistance(cloud.GetPoint(i), centre, normal);
            far = std::max(far, std::fabs(d));
            sum += d * d;
        }
        return;
    }
    struct Run {
        const char* first;
        unsigned long count;
    };
    std::vector<Run> runs;
    CloudPointRuns::Runs(cloud, 0, n, [&](const char* e, unsigned long, unsigned long count) { runs.push_back({e, count}); });
    const CloudPointRuns::Frame world(cloud);
    const unsigned step = CloudPointRuns::Stride(cloud) / sizeof(float);
    const double s = world.scale, ox = world.ox, oy = world.oy, oz = world.oz;
    const double nx = normal.x, ny = normal.y, nz = normal.z, cx = centre.x, cy = centre.y, cz = centre.z;
    for (std::size_t r = runs.size(); r-- > 0;) {
        const float* f = reinterpret_cast<const float*>(runs[r].first) + std::size_t(runs[r].count) * step;
        for (unsigned long j = runs[r].count; j-- > 0;) {
            f -= step;
            const double d = nx * (s * (f[0] + ox) - cx) + ny * (s * (f[1] + oy) - cy) + nz * (s * (f[2] + oz) - cz);
            far = std::max(far, std::fabs(d));
            sum += d * d;
        }
    }
}

// A piece of work handed to a worker while the caller goes on, run by the
// caller itself when no worker took it.
class Aside : public VtnThreadFunc {
public:
    explicit Aside(std::function<void()> work) : VtnThreadFunc(0.0f, nullptr), m_Work(std::move(work))
    {
        m_Submitted = VtnThreadFunc::SubmitGain() && Submit(0) == 0;
    }
    void Run() override { m_Work(); }
    void Finish()
    {
        VtnThreadPool* pool = VtnThreadPool::Global();
        if (!m_Submitted || (pool && pool->Withdraw(this)))
            Run();
        else
            Wait(-1, 0);
    }

private:
    std::function<void()> m_Work;
    bool m_Submitted = false;
};

// The score of every point of a robust round: its distance to the plane
// as a float, a distance that is not a number counting as infinite. Each
// point on its own, so the workers may share them out.
void ScoreStored(const GCloud& cloud, unsigned long n, const GPointDouble& centre, const GVector3& normal,
                 float* score)
{
    const CloudPointRuns::Frame world(cloud);
    const unsigned short stride = CloudPointRuns::Stride(cloud);
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        CloudPointRuns::Runs(cloud, b, e, [&](const char* el, unsigned long i, unsigned long count) {
            for (unsigned long j = 0; j < count; ++j, el += stride) {
                const float d = static_cast<float>(std::fabs(SignedDistance(world(el), centre, normal)));
                score[i + j] = std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
            }
        });
    });
}

// The score of the count-th point of the order farthest first (1 for the
// first), and how many points score above it. Scores are non-negative or
// infinite, so their bits order as they do: the top 16 bits are counted
// first, then the low 16 bits within the top's bucket.
float SelectScore(const float* score, unsigned long n, unsigned long count, unsigned long& above)
{
    auto bits = [&](std::size_t i) {
        uint32_t u;
        std::memcpy(&u, score + i, sizeof u);
        return u;
    };
    std::vector<unsigned long> histogram(65536, 0);
    std::mutex lock;
    auto countBits = [&](auto key, auto keep) {
        std::fill(histogram.begin(), histogram.end(), 0ul);
        VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
            std::vector<unsigned long> mine(65536, 0);
            for (std::size_t i = b; i < e; ++i) {
                const uint32_t u = bits(i);
                if (keep(u))
                    ++mine[key(u)];
            }
            const std::lock_guard<std::mutex> hold(lock);
            for (std::size_t k = 0; k < mine.size(); ++k)
                histogram[k] += mine[k];
        });
    };
    // The bucket, from the top, in which the count-th point falls.
    auto bucket = [&](unsigned long wanted, unsigned long& before) {
        before = 0;
        for (std::size_t k = histogram.size(); k-- > 0;) {
            if (before + histogram[k] >= wanted)
                return static_cast<uint32_t>(k);
            before += histogram[k];
        }
        return 0u;
    };
    countBits([](uint32_t u) { return u >> 16; }, [](uint32_t) { return true; });
    unsigned long aboveTop = 0;
    const uint32_t top = bucket(count, aboveTop);
    countBits([](uint32_t u) { return u & 0xFFFFu; }, [top](uint32_t u) { return (u >> 16) == top; });
    unsigned long aboveLow = 0;
    const uint32_t low = bucket(count - aboveTop, aboveLow);
    above = aboveTop + aboveLow;
    const uint32_t u = (top << 16) | low;
    float t;
    std::memcpy(&t, &u, sizeof t);
    return t;
}

}  // namespace

long GCloud::BestPlane(GPointDouble& centre, GVector3& normal, short wantOutline, GMultiLine*& outline,
                       unsigned flags)
{
    try {
        const unsigned long n = GetNumber();
        if (n < 3)
            return 1;
        if (flags & 2) {
            const double len = std::sqrt(normal.SquareNorm());
            if (len <= 1e-30)
                return 1;
            normal = GVector3(normal.x / len, normal.y / len, normal.z / len);
            if (!(flags & 1)) {
                double x = 0, y = 0, z = 0;
                for (unsigned long i = n; i-- > 0;) {
                    const GPointSimple* p = GetPointPtr(i);
                    x += p->x;
                    y += p->y;
                    z += p->z;
                }
                centre = m_Header.StoredToWorld(GPointDouble(x / n, y / n, z / n));
            }
        } else {
            GPointDouble c;
            if (n > 3 && CloudPointRuns::InMemory(*this)) {
                PlaneOfStored(*this, n, normal, c);
            } else {
                std::vector<GPointDouble> world(n);
                std::vector<void*> ptrs(n);
                for (unsigned long i = 0; i < n; ++i) {
                    world[i] = GetPoint(i);
                    ptrs[i] = &world[i];
                }
                Util1::BestPlanePoints(ptrs.data(), 0, static_cast<unsigned>(n), normal, c);
            }
            if (!(flags & 1))
                centre = c;
            if (flags & 4)
                normal = -normal;
        }
        if (wantOutline) {
            auto line = std::make_unique<GMultiLine>();
            line->InsertLast(centre, -1.0f);
            const GPointDouble lo = m_Header.GetLowerPoint(), hi = m_Header.GetUpperPoint();
            const GPointDouble mid((lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5, (lo.z + hi.z) * 0.5);
            GPointDouble proj;
            Util1::ProjPtPlane(proj, centre, normal, mid);
            const double half = 0.5 * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                                (hi.z - lo.z) * (hi.z - lo.z));
            Matrix3x3 frame;
            frame.InitLandmarkZ(normal);
            const GVector3 u(frame.m00, frame.m01, frame.m02), v(frame.m10, frame.m11, frame.m12);
            const int corners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
            for (const auto& c : corners)
                line->InsertLast(GPointDouble(proj.x + (c[0] * u.x + c[1] * v.x) * half,
                                              proj.y + (c[0] * u.y + c[1] * v.y) * half,
                                              proj.z + (c[0] * u.z + c[1] * v.z) * half),
                                 -1.0f);
            line->CacheNormal(normal);
            outline = line.release();
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

long GCloud::BestPlane(GPointDouble& centre, GVector3& normal, short wantOutline, GMultiLine*& outline,
                       unsigned flags, bool& planar)
{
    const long r = BestPlane(centre, normal, wantOutline, outline, flags);
    if (r != 0)
        return r;
    const double tol = 300.0 * Util1::AbsoluteAccuracyGet();
    planar = true;
    const unsigned long n = GetNumber();
    for (unsigned long i = 0; i < n && planar; ++i)
        if (std::fabs(SignedDistance(GetPoint(i), centre, normal)) > tol)
            planar = false;
    return 0;
}

long GCloud::BestPlane(GPointDouble& centre, GVector3& normal, short wantOutline, GMultiLine*& outline,
                       unsigned flags, float& maxDistance, float& rmsDistance)
{
    const long r = BestPlane(centre, normal, wantOutline, outline, flags);
    if (r != 0)
        return r;
    const unsigned long n = GetNumber();
    double far = 0.0, sum = 0.0;
    Deviations(*this, centre, normal, far, sum);
    maxDistance = static_cast<float>(far);
    rmsDistance = static_cast<float>(std::sqrt(sum / n));
    return 0;
}

void GCloud::RecolourByDistance(const GPointDouble& centre, const GVector3& normal)
{
    const unsigned long n = GetNumber();
    float lo = 1e37f, hi = -1e37f;
    std::vector<float> d(n);
    if (CloudPointRuns::InMemory(*this)) {
        // Each point on its own; the range of each slice is put together
        // in the order of the slices, as one sweep would take it.
        const CloudPointRuns::Frame world(*this);
        const unsigned short stride = CloudPointRuns::Stride(*this);
        struct Range {
            std::size_t begin;
            float lo, hi;
        };
        std::vector<Range> ranges;
        std::mutex lock;
        VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
            Range r{b, 1e37f, -1e37f};
            CloudPointRuns::Runs(*this, b, e, [&](const char* el, unsigned long i, unsigned long count) {
                for (unsigned long j = 0; j < count; ++j, el += stride) {
                    const float v = static_cast<float>(SignedDistance(world(el), centre, normal));
                    d[i + j] = v;
                    r.lo = std::min(r.lo, v);
                    r.hi = std::max(r.hi, v);
                }
            });
            const std::lock_guard<std::mutex> hold(lock);
            ranges.push_back(r);
        });
        std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
        for (const Range& r : ranges) {
            lo = std::min(lo, r.lo);
            hi = std::max(hi, r.hi);
        }
    } else {
        for (unsigned long i = 0; i < n; ++i) {
            d[i] = static_cast<float>(SignedDistance(GetPoint(i), centre, normal));
            lo = std::min(lo, d[i]);
            hi = std::max(hi, d[i]);
        }
    }
    if (m_Type != 1)
        SetType(3, 0.0f, 0.0f, nullptr);
    const bool values = m_Type == 1;
    auto colour = [&](unsigned long i, GPointSimpleCol* p) {
        if (values)
            p->color.SetValue(d[i]);
        else
            p->color.SetValueComp(d[i], lo, hi);
    };
    if (CloudPointRuns::InMemory(*this)) {
        const unsigned short stride = CloudPointRuns::Stride(*this);
        VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
            CloudPointRuns::Runs(*this, b, e, [&](const char* el, unsigned long i, unsigned long count) {
                char* p = const_cast<char*>(el);
                for (unsigned long j = 0; j < count; ++j, p += stride)
                    colour(i + j, reinterpret_cast<GPointSimpleCol*>(p));
            });
        });
    } else {
        for (unsigned long i = 0; i < n; ++i)
            colour(i, static_cast<GPointSimpleCol*>(GetPointPtr(i)));
    }
    m_RangeMin = lo;
    m_RangeMax = hi;
}

long GCloud::BestPlane(unsigned long rejectCount, GPointDouble& centre, GVector3& normal, float& maxDistance,
                       float& rmsDistance, GMultiLine* outline, GCloud* rejected, GCloud* kept, unsigned flags)
{
    std::unique_ptr<GCloud> work;
    GMultiLine* line = nullptr;
    try {
        maxDistance = rmsDistance = 1.0f;
        const unsigned long n = GetNumber();
        if (n < 3)
            return 1;
        rejectCount = std::min(rejectCount, n - 3);
        const bool fast = rejectCount > 0 && CloudPointRuns::InMemory(*this) && m_Type == 0 && n <= 0xFFFFFFFFul &&
                          (!rejected || CloudPointRuns::Bulk(*rejected));
        // The fast rounds take the deviations of the first fit later.
        const long first = fast ? BestPlane(centre, normal, 0, line, flags)
                                : BestPlane(centre, normal, outline && rejectCount == 0, line, flags, maxDistance,
                                            rmsDistance);
        if (first != 0) {
            delete line;
            return 1;
        }
        if (rejectCount == 0) {
            if (outline && line)
                *outline = *line;
            delete line;
            line = nullptr;
            if (rejected)
                rejected->Empty();
            if (kept) {
                work = std::make_unique<GCloud>(*this);
                if (work->m_Type == 0)
                    work->SetType(1, 0.0f, 0.0f, nullptr);
            }
        } else if (fast) {
            // The rounds below on buffers kept from round to round: the
            // points are left out in the same order, and the kept ones
            // fitted in the same cloud, as the point by point form that
            // follows gives (its sums in one sweep, so within their
            // rounding beyond one chunk of points). The deviations of a fit, which decide
            // whether another round runs, are summed on a worker while the
            // next round's points are picked; the pick is dropped when that
            // round is not to run.
            std::vector<float> score[2] = {std::vector<float>(n), std::vector<float>(n)};
            std::vector<unsigned char> out[2] = {std::vector<unsigned char>(n), std::vector<unsigned char>(n)};
            std::vector<uint32_t> index;
            const CloudPointRuns::Frame world(*this);
            auto element = [this](unsigned long i) { return static_cast<const char*>(m_Points->GetElm(i)); };
            int last = -1;  // the buffers of the last round that ran
            // The points left out, nearest first and equal distances from
            // the last index, as the farthest-first order read backwards.
            auto fillRejected = [&] {
                if (!rejected || last < 0)
                    return;
                rejected->Empty();
                const std::vector<float>& sc = score[last];
                const std::vector<unsigned char>& o = out[last];
                std::vector<uint64_t> left(rejectCount);
                VtnParallelRunningSums(
                    n,
                    [&](std::size_t b, std::size_t e) {
                        uint32_t k = 0;
                        for (std::size_t i = b; i < e; ++i)
                            k += o[i];
                        return k;
                    },
                    [&](std::size_t b, std::size_t e, uint32_t at) {
                        for (std::size_t i = b; i < e; ++i)
                            if (o[i]) {
                                uint32_t u;
                                std::memcpy(&u, &sc[i], sizeof u);
                                left[at++] = (uint64_t(u) << 32) | uint32_t(~uint32_t(i));
                            }
                    });
                VtnParallelSort(left, std::less<uint64_t>());
                CloudPointRuns::AppendWorld(*rejected, left.size(), [&](unsigned long k) {
                    return world(element(~uint32_t(left[k] & 0xFFFFFFFFu)));
                });
            };
            // The points a round leaves out: the count farthest from the
            // plane, equal distances by index (every point beyond the
            // count-th distance, then the first indices at it).
            auto pick = [&](int set, const GPointDouble& c, const GVector3& nv) {
                float* sc = score[set].data();
                unsigned char* o = out[set].data();
                ScoreStored(*this, n, c, nv, sc);
                unsigned long beyond = 0;
                const float limit = SelectScore(sc, n, rejectCount, beyond);
                VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
                    for (std::size_t i = b; i < e; ++i)
                        o[i] = sc[i] > limit ? 1 : 0;
                });
                for (unsigned long i = 0, need = rejectCount - beyond; need > 0 && i < n; ++i)
                    if (sc[i] == limit) {
                        o[i] = 1;
                        --need;
                    }
            };
            // The cloud of the points a round keeps, in index order; made
            // as the coloured points the kept preview ends as, so that it
            // is coloured in place.
            const long keptType = kept ? 3 : m_Type;
            auto keptCloud = [&](int set) {
                const unsigned char* o = out[set].data();
                index.resize(n - rejectCount);
                const uint32_t keep = VtnParallelRunningSums(
                    n,
                    [&](std::size_t b, std::size_t e) {
                        uint32_t k = 0;
                        for (std::size_t i = b; i < e; ++i)
                            k += o[i] ? 0u : 1u;
                        return k;
                    },
                    [&](std::size_t b, std::size_t e, uint32_t at) {
                        for (std::size_t i = b; i < e; ++i)
                            if (!o[i])
                                index[at++] = static_cast<uint32_t>(i);
                    });
                auto cloud = std::make_unique<GCloud>(keptType);
                CloudPointRuns::AppendWorld(*cloud, keep, [&](unsigned long k) { return world(element(index[k])); });
                return cloud;
            };
            float prevMax = -1.0f, prevRms = -1.0f;
            GCloud* fitted = this;
            int pass = 0;
            for (; pass < 10; ++pass) {
                const int set = pass % 2;
                {
                    double far = 0.0, sum = 0.0;
                    Aside deviations([&] { Deviations(*fitted, centre, normal, far, sum); });
                    std::exception_ptr failed;
                    try {
                        pick(set, centre, normal);
                    } catch (...) {
                        failed = std::current_exception();
                    }
                    deviations.Finish();
                    if (failed)
                        std::rethrow_exception(failed);
                    const unsigned long m = fitted->GetNumber();
                    maxDistance = static_cast<float>(far);
                    rmsDistance = static_cast<float>(std::sqrt(sum / m));
                }
                if (maxDistance == prevMax || rmsDistance == prevRms)
                    break;
                prevMax = maxDistance;
                prevRms = rmsDistance;
                last = set;
                work = keptCloud(set);
                fitted = work.get();
                delete line;
                line = nullptr;
                if (work->BestPlane(centre, normal, outline != nullptr, line, flags) != 0) {
                    delete line;
                    fillRejected();
                    return 1;
                }
            }
            if (pass == 10) {
                double far = 0.0, sum = 0.0;
                Deviations(*fitted, centre, normal, far, sum);
                maxDistance = static_cast<float>(far);
                rmsDistance = static_cast<float>(std::sqrt(sum / fitted->GetNumber()));
            }
            fillRejected();
            if (outline && line)
                *outline = *line;
            delete line;
            line = nullptr;
        } else {
            // The first round always runs: a plain fit with no deviation at
            // all (an exact plane) still leaves the count out and fills the
            // kept points.
            float prevMax = -1.0f, prevRms = -1.0f;
            std::vector<std::pair<float, unsigned long>> score(n);
            for (int pass = 0; pass < 10; ++pass) {
                if (maxDistance == prevMax || rmsDistance == prevRms)
                    break;
                prevMax = maxDistance;
                prevRms = rmsDistance;
                for (unsigned long i = 0; i < n; ++i) {
                    const float d = static_cast<float>(std::fabs(SignedDistance(GetPoint(i), centre, normal)));
                    score[i] = {std::isnan(d) ? std::numeric_limits<float>::infinity() : d, i};
                }
                // Only the count farthest are needed, farthest first and
                // equal distances by index: selecting them and sorting those
                // alone gives what a stable sort of all the points would.
                const auto farther = [](const auto& a, const auto& b) {
                    return a.first > b.first || (a.first == b.first && a.second < b.second);
                };
                std::nth_element(score.begin(), score.begin() + rejectCount, score.end(), farther);
                std::sort(score.begin(), score.begin() + rejectCount, farther);
                if (rejected)
                    rejected->Empty();
                work = std::make_unique<GCloud>(m_Type);
                long nearIndex = -1;
                auto addTo = [&](GCloud& to, unsigned long i) {
                    if (m_Type == 0)
                        to.AddPointDensity(static_cast<const GPointDouble&>(GetPoint(i)), nearIndex, 0);
                    else
                        to.AddPointDensity(GetPoint(i), nearIndex, 0);
                };
                for (unsigned long k = rejectCount; k-- > 0;)
                    if (rejected)
                        addTo(*rejected, score[k].second);
                std::vector<bool> out(n, false);
                for (unsigned long k = 0; k < rejectCount; ++k)
                    out[score[k].second] = true;
                for (unsigned long i = 0; i < n; ++i)
                    if (!out[i])
                        addTo(*work, i);
                delete line;
                line = nullptr;
                if (work->BestPlane(centre, normal, outline != nullptr, line, flags, maxDistance, rmsDistance) != 0) {
                    delete line;
                    return 1;
                }
            }
            if (outline && line)
                *outline = *line;
            delete line;
            line = nullptr;
        }
        if (kept && work) {
            work->RecolourByDistance(centre, normal);
            Swap(*kept, *work);
        }
        if (rejected && rejected->GetNumber() > 0)
            rejected->RecolourByDistance(centre, normal);
        return 0;
    } catch (...) {
        delete line;
        return 1;
    }
}

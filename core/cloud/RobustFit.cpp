#include "core/cloud/RobustFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "core/cloud/CloudPointRuns.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

constexpr float NoValue = 2e37f;

// fn(i, world point) for every point of the cloud, each point on its own:
// on the workers when the points are in memory, else one by one.
template <class Fn>
void EachPoint(GCloud& cloud, const Fn& fn)
{
    const unsigned long n = cloud.GetNumber();
    if (!CloudPointRuns::InMemory(cloud)) {
        for (unsigned long i = 0; i < n; ++i)
            fn(i, static_cast<const GPointDouble&>(cloud.GetPoint(i)));
        return;
    }
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        CloudPointRuns::EachWorld(cloud, static_cast<unsigned long>(b), static_cast<unsigned long>(e), fn);
    });
}

// The world point of index i as GetPoint gives it.
GPointDouble WorldPoint(GCloud& cloud, const CloudPointRuns::Frame& world, bool inMemory, unsigned long i)
{
    if (inMemory)
        return world(reinterpret_cast<const char*>(cloud.GetPointPtr(i)));
    return cloud.GetPoint(i);
}

}  // namespace

void RobustFit::Colour(GCloud& cloud, const Geometry& shape)
{
    const unsigned long n = cloud.GetNumber();
    const double radius = shape.radius;
    std::vector<float> value(n, NoValue);
    // Each slice's range, put together afterwards: the smallest and largest
    // of a set do not depend on the order they are taken in.
    float lo = 3e38f, hi = -3e38f;
    std::mutex lock;
    const bool parallel = CloudPointRuns::InMemory(cloud);
    std::vector<std::pair<float, float>> ranges;
    auto sweep = [&](std::size_t b, std::size_t e, auto&& point) {
        float l = 3e38f, h = -3e38f;
        for (std::size_t i = b; i < e; ++i) {
            const double d = shape.Distance(point(i));
            if (!(d / radius < 0.01)) {
                value[i] = static_cast<float>(d - radius);
                l = std::min(l, value[i]);
                h = std::max(h, value[i]);
            }
        }
        const std::lock_guard<std::mutex> hold(lock);
        ranges.push_back({l, h});
    };
    if (parallel) {
        const CloudPointRuns::Frame world(cloud);
        VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
            sweep(b, e, [&](std::size_t i) { return WorldPoint(cloud, world, true, i); });
        });
    } else {
        sweep(0, n, [&](std::size_t i) { return static_cast<GPointDouble>(cloud.GetPoint(i)); });
    }
    for (const auto& r : ranges) {
        lo = std::min(lo, r.first);
        hi = std::max(hi, r.second);
    }
    if (cloud.GetType() != 1)
        cloud.SetType(3, 0.0f, 0.0f, nullptr);
    const bool values = cloud.GetType() == 1;
    auto colour = [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            auto* p = static_cast<GPointSimpleCol*>(cloud.GetPointPtr(i));
            if (values)
                p->color.SetValue(value[i]);
            else
                p->color.SetValueComp(value[i], lo, hi);
        }
    };
    if (parallel)
        VtnParallelSlices(n, colour);
    else
        colour(0, n);
    if (lo > hi)
        lo = hi = 0.0f;
    const float margin = 1e-5f * (hi - lo);
    cloud.SetGradientRange(lo - margin, hi + margin);
}

long RobustFit::Run(GCloud& cloud, unsigned long count, const Shape& shape, float& maxDeviation,
                    float& rmsDeviation, GCloud* rejected, GCloud* kept)
{
    std::unique_ptr<GCloud> work;
    try {
        maxDeviation = rmsDeviation = 1.0f;
        float previousMax = 0.0f, previousRms = 0.0f;
        const unsigned long n = cloud.GetNumber();
        if (n < shape.minimum)
            return 1;
        count = std::min(count, n - shape.minimum);
        if (n > 0xFFFFFFFFul)
            return 1;
        if (shape.fit(cloud, count == 0) != 0)
            return 1;
        if (count == 0) {
            if (rejected)
                rejected->Empty();
            if (kept) {
                work = std::make_unique<GCloud>(cloud);
                if (work->GetType() == 0)
                    work->SetType(1, 0.0f, 0.0f, nullptr);
            }
        } else {
            // One key a point: the score's bits above its place in the
            // scoring order. Scores are non-negative or infinite, so their
            // bits order as they do; the complement puts the worst first,
            // equal scores in the order they were scored, so that a run
            // always sets the same points aside, on any number of workers.
            std::vector<uint64_t> order(n);
            const bool inMemory = CloudPointRuns::InMemory(cloud);
            const CloudPointRuns::Frame world(cloud);
            auto indexOf = [&](uint64_t key) {
                const auto pos = static_cast<unsigned long>(key & 0xFFFFFFFFu);
                return shape.lastToFirst ? n - 1 - pos : pos;
            };
            // The points left out by the last pass that ran, worst first.
            bool picked = false;
            auto fillRejected = [&] {
                if (!rejected || !picked)
                    return;
                rejected->Empty();
                if (inMemory && cloud.GetType() == 0 && rejected->GetType() == 0 && CloudPointRuns::Bulk(*rejected)) {
                    CloudPointRuns::AppendWorld(*rejected, count, [&](unsigned long k) {
                        return WorldPoint(cloud, world, inMemory, indexOf(order[k]));
                    });
                } else {
                    for (unsigned long k = 0; k < count; ++k)
                        rejected->AddPointInMemory(cloud.GetPoint(indexOf(order[k])));
                }
            };
            for (int pass = 0;; ++pass) {
                if (pass == 10 || maxDeviation == previousMax || rmsDeviation == previousRms)
                    break;
                previousMax = maxDeviation;
                previousRms = rmsDeviation;
                const Geometry g = shape.geometry();
                const double radius = g.radius;
                EachPoint(cloud, [&](unsigned long i, const GPointDouble& p) {
                    const double d = g.Distance(p);
                    float score;
                    if (d / radius < shape.tooClose) {
                        score = 1e38f;
                    } else {
                        const double dev = std::fabs(d - radius);
                        const bool twice = (shape.doubleOutside && d > radius) || (shape.doubleInside && d < radius);
                        score = static_cast<float>(twice ? 2.0 * dev : dev);
                    }
                    if (std::isnan(score))
                        score = std::numeric_limits<float>::infinity();
                    uint32_t bits;
                    std::memcpy(&bits, &score, sizeof bits);
                    const unsigned long k = shape.lastToFirst ? n - 1 - i : i;
                    order[k] = (uint64_t(~bits) << 32) | k;
                });
                // Filled in scoring order: a stable sort of the scores
                // alone leaves equal scores in that order.
                VtnParallelStableSortHigh32(order);
                picked = true;
                work = std::make_unique<GCloud>(0L);
                if (inMemory) {
                    // The points are read in the order of their scores, all
                    // over the cloud: each read is asked for a few points
                    // ahead.
                    const unsigned long keep = n - count;
                    CloudPointRuns::AppendWorld(*work, keep, [&](unsigned long k) {
                        if (k + 16 < keep)
                            __builtin_prefetch(cloud.GetPointPtr(indexOf(order[count + k + 16])));
                        return WorldPoint(cloud, world, true, indexOf(order[count + k]));
                    });
                } else {
                    for (unsigned long k = count; k < n; ++k)
                        work->AddPointInMemory(static_cast<const GPointDouble&>(cloud.GetPoint(indexOf(order[k]))));
                }
                if (shape.beforeRefit)
                    shape.beforeRefit();
                if (shape.fit(*work, true) != 0) {
                    fillRejected();
                    return 1;
                }
            }
            fillRejected();
        }
        if (kept && work) {
            Colour(*work, shape.geometry());
            GCloud::Swap(*work, *kept);
        }
        if (rejected && rejected->GetNumber() > 0)
            Colour(*rejected, shape.geometry());
        return 0;
    } catch (...) {
        return 1;
    }
}

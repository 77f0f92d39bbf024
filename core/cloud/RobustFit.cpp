#include "core/cloud/RobustFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/cloud/GCloud.h"

namespace {

constexpr float NoValue = 2e37f;

}  // namespace

void RobustFit::Colour(GCloud& cloud, const Shape& shape)
{
    const unsigned long n = cloud.GetNumber();
    const double radius = shape.radius();
    std::vector<float> value(n, NoValue);
    float lo = 3e38f, hi = -3e38f;
    for (unsigned long i = 0; i < n; ++i) {
        const double d = shape.distance(cloud.GetPoint(i));
        if (!(d / radius < 0.01)) {
            value[i] = static_cast<float>(d - radius);
            lo = std::min(lo, value[i]);
            hi = std::max(hi, value[i]);
        }
    }
    if (cloud.GetType() != 1)
        cloud.SetType(3, 0.0f, 0.0f, nullptr);
    for (unsigned long i = 0; i < n; ++i) {
        auto* p = static_cast<GPointSimpleCol*>(cloud.GetPointPtr(i));
        if (cloud.GetType() == 1)
            p->color.SetValue(value[i]);
        else
            p->color.SetValueComp(value[i], lo, hi);
    }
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
            // Scores with the point's index, in one block: the worst first,
            // equal scores in the order they were scored, so that a run
            // always sets the same points aside.
            std::vector<std::pair<float, unsigned long>> records(n);
            const auto worse = [](const std::pair<float, unsigned long>& a, const std::pair<float, unsigned long>& b) {
                return a.first > b.first || (a.first == b.first && a.second < b.second);
            };
            for (int pass = 0;; ++pass) {
                if (pass == 10 || maxDeviation == previousMax || rmsDeviation == previousRms)
                    break;
                previousMax = maxDeviation;
                previousRms = rmsDeviation;
                const double radius = shape.radius();
                for (unsigned long k = 0; k < n; ++k) {
                    const unsigned long i = shape.lastToFirst ? n - 1 - k : k;
                    const double d = shape.distance(cloud.GetPoint(i));
                    float score;
                    if (d / radius < shape.tooClose)
                        score = 1e38f;
                    else if (shape.score)
                        score = shape.score(d, radius);
                    else
                        score = static_cast<float>(std::fabs(d - radius));
                    if (std::isnan(score))
                        score = std::numeric_limits<float>::infinity();
                    records[k] = {score, k};
                }
                std::sort(records.begin(), records.end(), worse);
                if (rejected)
                    rejected->Empty();
                work = std::make_unique<GCloud>(0L);
                for (unsigned long k = 0; k < n; ++k) {
                    const unsigned long pos = records[k].second;
                    const unsigned long i = shape.lastToFirst ? n - 1 - pos : pos;
                    if (k < count) {
                        if (rejected)
                            rejected->AddPointInMemory(cloud.GetPoint(i));
                    } else {
                        work->AddPointInMemory(static_cast<const GPointDouble&>(cloud.GetPoint(i)));
                    }
                }
                if (shape.beforeRefit)
                    shape.beforeRefit();
                if (shape.fit(*work, true) != 0)
                    return 1;
            }
        }
        if (kept && work) {
            Colour(*work, shape);
            GCloud::Swap(*work, *kept);
        }
        if (rejected && rejected->GetNumber() > 0)
            Colour(*rejected, shape);
        return 0;
    } catch (...) {
        return 1;
    }
}

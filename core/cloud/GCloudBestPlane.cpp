// Plane fits through the points of a cloud, measured in world coordinates:
// the least-squares plane with an optional square outline, its planarity at
// 300 x the absolute accuracy, its deviations, and a robust fit that rejects
// the farthest points pass after pass.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Util1.h"

namespace {

double SignedDistance(const GPointDouble& p, const GPointDouble& centre, const GVector3& n)
{
    return n.x * (p.x - centre.x) + n.y * (p.y - centre.y) + n.z * (p.z - centre.z);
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
            std::vector<GPointDouble> world(n);
            std::vector<void*> ptrs(n);
            for (unsigned long i = 0; i < n; ++i) {
                world[i] = GetPoint(i);
                ptrs[i] = &world[i];
            }
            GPointDouble c;
            Util1::BestPlanePoints(ptrs.data(), 0, static_cast<unsigned>(n), normal, c);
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
    for (unsigned long i = n; i-- > 0;) {
        const double d = SignedDistance(GetPoint(i), centre, normal);
        far = std::max(far, std::fabs(d));
        sum += d * d;
    }
    maxDistance = static_cast<float>(far);
    rmsDistance = static_cast<float>(std::sqrt(sum / n));
    return 0;
}

void GCloud::RecolourByDistance(const GPointDouble& centre, const GVector3& normal)
{
    const unsigned long n = GetNumber();
    float lo = 1e37f, hi = -1e37f;
    std::vector<float> d(n);
    for (unsigned long i = 0; i < n; ++i) {
        d[i] = static_cast<float>(SignedDistance(GetPoint(i), centre, normal));
        lo = std::min(lo, d[i]);
        hi = std::max(hi, d[i]);
    }
    if (m_Type != 1)
        SetType(3, 0.0f, 0.0f, nullptr);
    for (unsigned long i = 0; i < n; ++i) {
        GPointSimpleCol* p = static_cast<GPointSimpleCol*>(GetPointPtr(i));
        if (m_Type == 1)
            p->color.SetValue(d[i]);
        else
            p->color.SetValueComp(d[i], lo, hi);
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
        if (BestPlane(centre, normal, outline && rejectCount == 0, line, flags, maxDistance, rmsDistance) != 0) {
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

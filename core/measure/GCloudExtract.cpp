// GCloud::ExtractCylinder and GCloud::ExtractPlane: the shape through the
// neighbourhoods of a few picked points, grown over the cloud to every point
// within the tolerance of the shape and near the points already taken,
// refitted pass after pass until the set stops growing.
//
// The set is held as the cloud's own point records. A growth query visits
// every point of the cloud near the shape, those already taken included;
// they are passed over (the growth procedure alone would append them a second
// time, the set would then double at every pass and never be seen to stop
// growing, and the extracted cloud would repeat its points).
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/cloud/SelPrcCyl.h"
#include "core/cloud/SelPrcPlane.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/spatial/SelPrcSph.h"
#include "core/spatial/SelectHit.h"

namespace {

using Points = std::vector<GPointSimple*>;

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The growth procedures, passing over the points already in the set and
// recording the records of those they add (in the order they are appended
// to the region cloud).
template <class Base>
class SetGrowth : public Base {
public:
    template <class... Args>
    SetGrowth(Points& set, std::unordered_set<const GPointSimple*>& taken, Args&&... args)
        : Base(std::forward<Args>(args)...), m_Set(set), m_Taken(taken)
    {
    }
    int TestElement(void* element, SelectHit* best) override
    {
        auto* p = static_cast<GPointSimple*>(element);
        if (m_Taken.count(p))
            return 4;
        const int r = Base::TestElement(element, best);
        if (r == 3) {
            m_Set.push_back(p);
            m_Taken.insert(p);
        }
        return r;
    }

private:
    Points& m_Set;
    std::unordered_set<const GPointSimple*>& m_Taken;
};

class Extraction {
public:
    explicit Extraction(GCloud& cloud) : m_Cloud(cloud) {}

    // The neighbourhoods of the seeds, the radius doubling until they hold
    // the minimum of points (with perSeed, every seed on its own). The
    // growth radius is twice the last radius; seedMean the mean of the first
    // seed's neighbourhood. False when no radius gathers them.
    bool Neighbourhoods(TableSimpleOf<GPointDouble>& seeds, bool perSeed, ThermProgress& progress,
                        GPointDouble* seedMean)
    {
        const unsigned long n = m_Cloud.GetNumber();
        const unsigned long minimum = std::min(n, 10UL);
        if (seeds.m_Count == 0)
            return false;
        for (unsigned long k = 0; k < seeds.m_Count; ++k)
            if (!seeds[k] || !Finite(*seeds[k]))
                return false;
        m_Cloud.OptimStructEnable(1);
        CloudOctree* octree = m_Cloud.OptimStructGet();
        if (!octree)
            return false;
        auto radius = static_cast<float>(m_Cloud.m_Header.GetMaxDimension() / 100.0);
        if (!(radius > 0.0f) || !std::isfinite(radius))
            radius = std::max(Util1::AbsoluteAccuracyGet(), 1e-6f);
        const GPointDouble& o = m_Cloud.m_Header.m_Origin;
        // Past the cloud's extent the radius takes every point; a few more
        // doublings reach a seed lying far outside, then we give up.
        for (int attempt = 0; attempt < 200; ++attempt) {
            m_Set.clear();
            m_Taken.clear();
            bool complete = true;
            for (unsigned long k = seeds.m_Count; k-- > 0;) {
                const GPointDouble& s = *seeds[k];
                const GPointSimple centre(static_cast<float>(s.x - o.x), static_cast<float>(s.y - o.y),
                                          static_cast<float>(s.z - o.z));
                const Points found = Sphere(*octree, centre, radius);
                double x = 0.0, y = 0.0, z = 0.0;
                for (GPointSimple* p : found) {
                    x += p->x;
                    y += p->y;
                    z += p->z;
                    if (m_Taken.insert(p).second)
                        m_Set.push_back(p);
                }
                if (seedMean && !found.empty()) {
                    const double c = static_cast<double>(found.size());
                    *seedMean = GPointDouble(x / c + o.x, y / c + o.y, z / c + o.z);
                }
                progress.Progress(1, 2);
                if (perSeed && found.size() < minimum) {
                    complete = false;
                    break;
                }
            }
            const bool enough = complete && m_Set.size() >= minimum;
            radius *= 2.0f;
            if (!std::isfinite(radius))
                return false;
            if (enough) {
                m_Growth = 2.0f * radius;
                return true;
            }
        }
        return false;
    }

    // A cloud of the set's points (world coordinates), for the fits and as
    // the region of a growth query.
    std::unique_ptr<GCloud> SetCloud() const
    {
        auto c = std::make_unique<GCloud>(0L);
        for (GPointSimple* p : m_Set)
            c->AddPointInMemory(m_Cloud.m_Header.StoredToWorld(GPointDouble(p->x, p->y, p->z)));
        return c;
    }

    GPointDouble World(const GPointSimple* p) const
    {
        return m_Cloud.m_Header.StoredToWorld(GPointDouble(p->x, p->y, p->z));
    }

    // With an inside collector: without one the exploration keeps only the
    // cells nearer than its best hit, which a growth cannot use.
    void Explore(SelectProc3D& proc)
    {
        VoxOcUtil3D::Cell root;
        m_Cloud.OptimStructGet()->RootCell(root);
        TableCluster hits(sizeof(SelectHit), 4096);
        VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr);
    }

    // Keeps the points whose deviation lies within the tolerance; false
    // when some was outside.
    template <class Deviation>
    bool Filter(float tolerance, Deviation deviation)
    {
        Points kept;
        kept.reserve(m_Set.size());
        for (GPointSimple* p : m_Set) {
            const double d = deviation(World(p));
            if (-tolerance <= d && d <= tolerance)
                kept.push_back(p);
            else
                m_Taken.erase(p);
        }
        const bool all = kept.size() == m_Set.size();
        m_Set.swap(kept);
        return all;
    }

    void Restore(const Points& saved)
    {
        m_Set = saved;
        m_Taken.clear();
        m_Taken.insert(m_Set.begin(), m_Set.end());
    }

    // The set as a cloud of point type 1 with each point's deviation as
    // value, the gradient range spanning the values.
    template <class Deviation>
    void Output(GCloud& out, Deviation deviation) const
    {
        GCloud result(1L);
        float lo = 1e38f, hi = -1e38f;
        for (GPointSimple* p : m_Set) {
            const GPointDouble w = World(p);
            const auto d = static_cast<float>(deviation(w));
            lo = std::min(lo, d);
            hi = std::max(hi, d);
            ColorValue c;
            c.SetValue(d);
            long nearIndex = -1;
            result.AddPointDensity(GPointDoubleCol(w, c), nearIndex, 0);
        }
        if (lo > hi)
            lo = hi = 0.0f;
        result.SetGradientRange(lo, hi);
        GCloud::Swap(out, result);
    }

    GCloud& m_Cloud;
    Points m_Set;
    std::unordered_set<const GPointSimple*> m_Taken;
    float m_Growth = 0.0f;

private:
    Points Sphere(CloudOctree& octree, const GPointSimple& centre, float radius)
    {
        SelPrcSph proc(radius, centre);
        TableCluster hits(sizeof(SelectHit), 2000);
        VoxOcUtil3D::Cell root;
        octree.RootCell(root);
        Points found;
        if (VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr) == 3) {
            // The sphere held the whole octree.
            for (unsigned long i = 0, n = m_Cloud.GetNumber(); i < n; ++i)
                found.push_back(m_Cloud.GetPointPtr(i));
        } else {
            found.reserve(hits.GetCount());
            for (unsigned long i = 0; i < hits.GetCount(); ++i)
                found.push_back(static_cast<GPointSimple*>(static_cast<SelectHit*>(hits.GetElm(i))->element));
        }
        return found;
    }
};

double RadialDistance(const GPointDouble& p, const GPointDouble& a, const GVector3& unitAxis)
{
    const GVector3 v = p - a;
    const double along = v * unitAxis;
    return std::sqrt(std::max(0.0, v.SquareNorm() - along * along));
}

void CheckTolerance(float& tolerance)
{
    if (tolerance == 0.0f)
        tolerance = Util1::AbsoluteAccuracyGet();
}

}  // namespace

long GCloud::ExtractCylinder(float tolerance, TableSimpleOf<GPointDouble>& seeds, unsigned flags,
                             GPointDouble& first, GPointDouble& second, double& radius, float& maxDeviation,
                             float& rmsDeviation, GCloud* extracted, GMultiLine* outline, Thermometer* progress,
                             char* error)
{
    try {
        if (GetNumber() < 4)
            return 1;
        CheckTolerance(tolerance);
        if (!(tolerance > 0.0f) || !std::isfinite(tolerance))
            return 1;
        ThermProgress steps(progress, VtnString("Extracting cylinder..."), 42);
        Extraction ex(*this);
        if (!ex.Neighbourhoods(seeds, true, steps, nullptr))
            return 1;
        // Values given as starting values are first held as imposed.
        const unsigned held = flags | ((flags & 0x2) ? 0x1u : 0u) | ((flags & 0x8) ? 0x4u : 0u) |
                              ((flags & 0x20) ? 0x10u : 0u);
        unsigned inUse = held;
        bool own = inUse == flags;
        auto fit = [&](unsigned f) {
            return ex.SetCloud()->BestCylinder(f, first, second, radius, outline, maxDeviation, rmsDeviation);
        };
        auto deviation = [&](const GPointDouble& p) {
            GVector3 axis = second - first;
            axis.SetNormed();
            return RadialDistance(p, first, axis) - radius;
        };
        if (fit(inUse) != 0)
            return 1;
        steps.Progress(1, 2);
        Points savedSet = ex.m_Set;
        GPointDouble savedFirst = first, savedSecond = second;
        double savedRadius = radius;
        GMultiLine savedOutline;
        if (outline)
            savedOutline = *outline;
        bool unbounded = false;
        const GPointDouble& o = m_Header.m_Origin;
        for (int pass = 0;; ++pass) {
            if (pass == 10) {
                if (outline)
                    *outline = savedOutline;
                break;
            }
            {
                std::unique_ptr<GCloud> region = ex.SetCloud();
                SelPrcCyl::Params c;
                c.start = GPointDouble(first.x - o.x, first.y - o.y, first.z - o.z);
                c.end = GPointDouble(second.x - o.x, second.y - o.y, second.z - o.z);
                c.radius = radius;
                c.tolerance = tolerance;
                c.infinite = unbounded;
                c.a = ex.m_Growth;
                c.region = region.get();
                c.reference = o;
                SetGrowth<SelPrcCyl> grow(ex.m_Set, ex.m_Taken, c);
                ex.Explore(grow);
            }
            steps.Progress(1, 2);
            if (ex.m_Set.size() <= savedSet.size()) {
                if (own && unbounded) {
                    first = savedFirst;
                    second = savedSecond;
                    radius = savedRadius;
                    ex.Restore(savedSet);
                    if (outline)
                        *outline = savedOutline;
                    break;
                }
                own = true;
                inUse = flags;
                unbounded = true;
            }
            if (pass > 5) {
                own = true;
                inUse = flags;
                unbounded = true;
            }
            if (fit(inUse) != 0)
                return 1;
            ex.Filter(tolerance, deviation);
            steps.Progress(1, 2);
            savedSet = ex.m_Set;
            savedFirst = first;
            savedSecond = second;
            savedRadius = radius;
            if (outline)
                savedOutline = *outline;
        }
        // Each round removes a point at least; the bound only keeps a
        // pathological cloud from refitting once per point.
        for (int round = 0;; ++round) {
            const bool all = ex.Filter(tolerance, deviation);
            steps.Progress(1, 2);
            if (all || round == 100)
                break;
            if (fit(flags) != 0)
                return 1;
        }
        if (ex.m_Set.empty())
            return 1;
        if (extracted)
            ex.Output(*extracted, deviation);
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

long GCloud::ExtractPlane(float tolerance, TableSimpleOf<GPointDouble>& seeds, unsigned flags, GPointDouble& point,
                          GVector3& normal, float& maxDeviation, float& rmsDeviation, GCloud* extracted,
                          GMultiLine* outline, Thermometer* progress, char* error)
{
    GMultiLine* line = nullptr;
    try {
        if (GetNumber() < 3)
            return 1;
        CheckTolerance(tolerance);
        if (!(tolerance > 0.0f) || !std::isfinite(tolerance))
            return 1;
        ThermProgress steps(progress, VtnString("Extracting plane from cloud..."), 42);
        Extraction ex(*this);
        GPointDouble seedMean;
        if (!ex.Neighbourhoods(seeds, false, steps, &seedMean))
            return 1;
        GMultiLine current;
        // The plane of the set with its outline into current; false when
        // the fit fails.
        auto fit = [&]() {
            delete line;
            line = nullptr;
            if (ex.SetCloud()->BestPlane(point, normal, 1, line, flags) != 0 || !(normal.SquareNorm() > 0.0))
                return false;
            normal.SetNormed();
            if (line)
                current = *line;
            delete line;
            line = nullptr;
            return true;
        };
        if (!fit())
            return 1;
        steps.Progress(1, 2);
        if (extracted)
            GCloud::Swap(*extracted, *ex.SetCloud());
        double offset = normal * GVector3(point.x, point.y, point.z);
        auto deviation = [&](const GPointDouble& p) { return normal * GVector3(p.x, p.y, p.z) - offset; };
        Points savedSet = ex.m_Set;
        GPointDouble savedPoint = point;
        GVector3 savedNormal = normal;
        GMultiLine savedOutline = current;
        const GPointDouble& o = m_Header.m_Origin;
        int pass = 0;
        for (; pass < 10; ++pass) {
            {
                std::unique_ptr<GCloud> region = ex.SetCloud();
                SetGrowth<SelPrcPlane> grow(ex.m_Set, ex.m_Taken, GPointDouble(point.x - o.x, point.y - o.y, point.z - o.z),
                                            normal, tolerance, ex.m_Growth, region.get(), o);
                ex.Explore(grow);
            }
            steps.Progress(1, 2);
            if (ex.m_Set.size() <= savedSet.size()) {
                point = savedPoint;
                normal = savedNormal;
                offset = normal * GVector3(point.x, point.y, point.z);
                ex.Restore(savedSet);
                if (outline)
                    *outline = savedOutline;
                break;
            }
            if (!fit())
                return 1;
            offset = normal * GVector3(point.x, point.y, point.z);
            steps.Progress(1, 2);
            const double s = deviation(seedMean);
            if (std::fabs(s) > tolerance) {
                // The plane drifted from the picked region: bring it back
                // until the seeds' mean lies just at the tolerance.
                const double shift = s - std::copysign(tolerance * 1.000000001, s);
                const GVector3 move = normal * shift;
                point += move;
                current += move;
                offset += shift;
                if (outline)
                    *outline = current;
                break;
            }
            ex.Filter(tolerance, deviation);
            steps.Progress(1, 2);
            savedSet = ex.m_Set;
            savedPoint = point;
            savedNormal = normal;
            savedOutline = current;
        }
        if (pass == 10 && outline)
            *outline = current;
        ex.Filter(tolerance, deviation);
        float far = 0.0f, sum = 0.0f;
        for (GPointSimple* p : ex.m_Set) {
            const auto d = static_cast<float>(deviation(ex.World(p)));
            far = std::max(far, std::fabs(d));
            sum += d * d;
        }
        steps.Progress(1, 2);
        if (ex.m_Set.empty())
            return 1;
        maxDeviation = far;
        rmsDeviation = std::sqrt(sum / static_cast<float>(ex.m_Set.size()));
        if (extracted)
            ex.Output(*extracted, deviation);
        return 0;
    } catch (...) {
        delete line;
        return E_Exception::CatchToBuffer(error);
    }
}

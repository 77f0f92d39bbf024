// Reduction of a cloud to about a wanted number of points with an even
// surface density, and the point spacing estimated from the search octree.
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/TableCluster.h"

namespace {

// Reuses an octree the cloud already has and builds one only when there is none. The result can
// still be null, which both callers test.
CloudOctree* SearchOctree(GCloud& cloud)
{
    CloudOctree* octree = cloud.OptimStructGet();
    if (!octree) {
        cloud.OptimStructEnable(1);
        octree = cloud.OptimStructGet();
    }
    return octree;
}

// Takes every stride-th point of each depth in one depth-first walk.
struct ReduceWalk {
    // The counters run on from leaf to leaf through the whole walk, so leaves holding fewer points
    // than the stride still give their share.
    struct Depth {
        double stride;
        double next;      // fractional position of the next point to take
        unsigned long take;
        unsigned long seen = 0;
    };
    std::vector<Depth> depths;
    GCloud* result;
    bool coloured;

    void Walk(VoxOcUtil3D::Node* n, size_t depth)
    {
        if (!n)
            return;
        if (n->kind != VoxOcUtil3D::ListLeaf) {
            for (VoxOcUtil3D::Node* c : n->children)
                Walk(c, depth + 1);
            return;
        }
        Depth& d = depths[depth];
        const TableSimple& t = n->TableB();
        for (unsigned long i = 0; i < t.m_Count; ++i, ++d.seen) {
            if (d.seen != d.take)
                continue;
            auto* p = static_cast<GPointSimple*>(t.m_Slots[t.m_Start + i]);
            if (coloured)
                result->AddPointInMemory(*static_cast<GPointSimpleCol*>(p));
            else
                result->AddPointInMemory(*p);
            d.next += d.stride;
            d.take = static_cast<unsigned long>(d.next);
        }
    }
};

}  // namespace

// Treats the points of a mean leaf as spread over a square of the leaf's side: a side of 2 with 4
// points per leaf gives sqrt(4 / 4) = 1. A cloud of fewer than two points, or one without an
// octree, gives 1.
float GCloud::GetMeanDistance()
{
    if (GetNumber() < 2)
        return 1.0f;
    CloudOctree* octree = SearchOctree(*this);
    if (!octree)
        return 1.0f;
    const CloudOctree::LeafDepths d = octree->GetLeafDepths();
    if (d.total == 0 || d.leaves == 0)
        return 1.0f;
    const auto c = static_cast<float>(d.MeanLeafSize(octree->m_Edge));
    const float perLeaf = static_cast<float>(d.total) / static_cast<float>(d.leaves);
    return std::sqrt(c * c / perLeaf);
}

// Returns 0 with a new cloud that the caller owns, 1 when there is nothing to reduce and 2 on
// failure. The result is null for both non-zero codes.
long GCloud::Reduce(unsigned long wanted, GCloud*& result)
{
    result = nullptr;
    const unsigned long count = GetNumber();
    if (count < 2 || wanted >= count)
        return 1;
    try {
        CloudOctree* octree = SearchOctree(*this);
        if (!octree)
            return 2;
        const CloudOctree::LeafDepths d = octree->GetLeafDepths();
        const size_t levels = d.points.size();
        double h = d.MeanLeafSize(octree->m_Edge);
        const float r = static_cast<float>(wanted) / static_cast<float>(count);
        std::vector<unsigned long> keep(levels, 0), lastNonZero;
        for (int iteration = 0; iteration < 100; ++iteration) {
            unsigned long total = 0;
            for (size_t k = 0; k < levels; ++k) {
                if (d.points[k] == 0) {
                    keep[k] = 0;
                    continue;
                }
                const auto s = static_cast<float>(std::ldexp(octree->m_Edge, -static_cast<int>(k)));
                const float ratio = s / static_cast<float>(h);
                // A larger leaf means sparser points, so its share grows with the square of the
                // side. With r = 0.1, leaves twice as large as h keep 0.4 of their points; at four
                // times h the share passes 1 and all are kept.
                const float o = r * ratio * ratio;
                keep[k] = o < 1.0f ? static_cast<unsigned long>(o * static_cast<float>(d.points[k])) : d.points[k];
                total += keep[k];
            }
            if (total == wanted)
                break;
            // A loop that overshot to nothing kept cannot rescale h from a
            // zero count: it ends on the last counts that kept something.
            if (total == 0) {
                if (!lastNonZero.empty())
                    keep = lastNonZero;
                break;
            }
            lastNonZero = keep;
            // Uncapped shares fall with the square of h, hence the root: 400 kept for 100 wanted
            // doubles h and quarters the shares. Rounding down and capped depths can keep the
            // total off the target, so the passes are limited.
            h *= std::sqrt(static_cast<double>(total) / static_cast<double>(wanted));
        }
        ReduceWalk walk;
        walk.depths.resize(levels);
        for (size_t k = 0; k < levels; ++k) {
            ReduceWalk::Depth& dk = walk.depths[k];
            // A depth that keeps nothing starts at about count, a position its points never reach.
            dk.stride = keep[k] ? static_cast<double>(d.points[k]) / static_cast<double>(keep[k])
                                : static_cast<double>(count + 1);
            // Makes the last step land on the depth's last point: 10 points with 4 to keep give a
            // stride of 2.5 and take points 1, 4, 6 and 9. The small addition stops rounding from
            // turning 9 into 8.
            dk.next = dk.stride - 1.0 + 1e-10;
            dk.take = static_cast<unsigned long>(dk.next);
        }
        auto out = std::make_unique<GCloud>();
        out->TakeFrameOf(*this);
        walk.result = out.get();
        walk.coloured = Coloured();
        walk.Walk(octree->m_Root, 0);
        result = out.release();
        return 0;
    } catch (...) {
        delete result;
        result = nullptr;
        return 2;
    }
}

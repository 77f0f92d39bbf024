// Noise reduction in two calls: a crowding measure per octree leaf from its
// own points and its 26 neighbours', then a split of the cloud by a share of
// the largest measure.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadQueue.h"

namespace {

struct NoiseMeasureWalk {
    struct Cell {
        VoxOcUtil3D::Node* node;
        GPointDouble centre;
        double edge;
    };
    const CloudOctree& octree;
    size_t deepest;
    ThermProgress* progress;  // null on the workers
    float largest = 0.0f;
    std::vector<Cell> path;  // the cells from the root to the current node

    // The points of the list leaf holding the probe. The search starts from
    // the nearest ancestor cell that holds it: the probes lie next door.
    float PointsAt(const GPointDouble& probe) const
    {
        const GPointSimple p(static_cast<float>(probe.x), static_cast<float>(probe.y), static_cast<float>(probe.z));
        for (size_t k = path.size(); k-- > 0;) {
            const Cell& a = path[k];
            const double h = a.edge * 0.5;
            if (std::fabs(p.x - a.centre.x) > h || std::fabs(p.y - a.centre.y) > h || std::fabs(p.z - a.centre.z) > h)
                continue;
            GPointDouble c = a.centre;
            double e = a.edge;
            int level = 0;
            unsigned index = 0;
            const TableSimple* list = CloudOctree::NodeList(octree.FindLeaf(a.node, p, c, e, level, index, nullptr));
            return list ? static_cast<float>(list->m_Count) : 0.0f;
        }
        return 0.0f;
    }

    void Walk(VoxOcUtil3D::Node* n, const GPointDouble& centre, double edge, size_t depth)
    {
        if (!n)
            return;
        if (n->kind == VoxOcUtil3D::ListLeaf) {
            if (depth != deepest)
                return;
            if (progress)
                progress->Progress(1, 2);
            const double k = edge / 1.9999;
            float sums[3] = {0.0f, 0.0f, 0.0f};
            // Face, edge and corner neighbours weigh 1/3, 1/6 and 1/8.
            for (int i = 0; i < 26; ++i) {
                const auto& o = CloudOctree::NeighbourDirections[i];
                const GPointDouble probe(centre.x + k * o[0], centre.y + k * o[1], centre.z + k * o[2]);
                sums[i < 6 ? 0 : i < 18 ? 1 : 2] += PointsAt(probe);
            }
            const float m =
                static_cast<float>(n->TableB().m_Count) + sums[0] / 3.0f + sums[1] / 6.0f + sums[2] * 0.125f;
            CloudOctree::NodeNoiseMeasure(n) = m;
            largest = std::max(largest, m);
            return;
        }
        path.push_back(Cell{n, centre, edge});
        for (unsigned i = 0; i < 8; ++i)
            if (n->children[i])
                Walk(n->children[i], CloudOctreeChildCentre(centre, edge, i), edge * 0.5, depth + 1);
        path.pop_back();
    }
};

// The walk over the cells of the first levels on this thread, and their
// subtrees side by side on the workers, each from its own copy of the path
// to it: the same measures, and the same largest one.
float MeasureLeaves(const CloudOctree& octree, size_t deepest, ThermProgress& progress)
{
    constexpr size_t SplitDepth = 3;
    struct Subtree {
        VoxOcUtil3D::Node* node;
        GPointDouble centre;
        double edge;
        size_t depth;
        std::vector<NoiseMeasureWalk::Cell> path;
    };
    std::vector<Subtree> subtrees;
    NoiseMeasureWalk top{octree, deepest, &progress, 0.0f, {}};
    // Cells above the split depth: leaves measured here, inner nodes handed
    // on.
    auto gather = [&](auto&& self, VoxOcUtil3D::Node* n, const GPointDouble& centre, double edge,
                      size_t depth) -> void {
        if (!n)
            return;
        if (n->kind == VoxOcUtil3D::ListLeaf) {
            top.Walk(n, centre, edge, depth);
            return;
        }
        if (depth == SplitDepth) {
            subtrees.push_back(Subtree{n, centre, edge, depth, top.path});
            return;
        }
        top.path.push_back(NoiseMeasureWalk::Cell{n, centre, edge});
        for (unsigned i = 0; i < 8; ++i)
            if (n->children[i])
                self(self, n->children[i], CloudOctreeChildCentre(centre, edge, i), edge * 0.5, depth + 1);
        top.path.pop_back();
    };
    gather(gather, octree.m_Root, octree.m_Centre, octree.m_Edge, 0);

    std::vector<float> largest(subtrees.size(), 0.0f);
    std::atomic<size_t> next{0};
    VtnParallelSlices(
        static_cast<size_t>(VtnThreadFunc::GetNbParallel()) + 1,
        [&](size_t, size_t) {
            for (size_t k = next++; k < subtrees.size(); k = next++) {
                Subtree& st = subtrees[k];
                NoiseMeasureWalk walk{octree, deepest, nullptr, 0.0f, std::move(st.path)};
                walk.Walk(st.node, st.centre, st.edge, st.depth);
                largest[k] = walk.largest;
            }
        },
        1);
    float result = top.largest;
    for (float m : largest)
        result = std::max(result, m);
    return result;
}

}  // namespace

long GCloud::NoiseReductionInit(Thermometer* progress)
{
    const unsigned long count = GetNumber();
    if (count < 2)
        return 1;
    NormalTableDelete();
    CloudOctree*& slot = OptimStructSlot(1);
    ThermProgress steps(progress, VtnString("Initialising noise reduction..."), static_cast<unsigned int>(3 * count));
    // The first octree, of at most 6000th of the points a leaf, only sets
    // the cell size of the second: its leaf depths are found from the
    // points sorted by cell when it can be, without building it.
    std::unique_ptr<CloudOctree> first;
    CloudOctree::LeafDepths firstDepths;
    bool planned = false;
    if (!slot) {
        first = std::make_unique<CloudOctree>();
        first->Init(m_Header.m_Lower, m_Header.m_Upper, 0.0,
                    static_cast<long>(std::clamp<unsigned long>(count / 6000, 8, 64)), 0);
        if (m_OptimState == -1.0f)
            m_OptimState = 0.0f;
        planned = !m_OnDisk && first->m_MinCell < Util1::AbsoluteAccuracyGet() &&
                  first->PlannedLeafDepths(*m_Points, firstDepths);
        if (!planned) {
            Thermometer sub(0.33f, 0, progress);
            VtnThreadQueue queue;
            FillOctree(queue, *first, 1, &sub, nullptr);
        }
    }
    const CloudOctree& sizing = first ? *first : *slot;
    if (sizing.m_MinCell < Util1::AbsoluteAccuracyGet()) {
        steps.RecalculateRatio(static_cast<unsigned int>(2 * count));
        const CloudOctree::LeafDepths d = planned ? firstDepths : sizing.GetLeafDepths();
        const double g = d.MeanDepth();
        const double c = d.MeanLeafSize(sizing.m_Edge);
        const double t = std::ldexp(c, static_cast<int>(std::ceil(g)) - 2);
        const GPointDouble centre = sizing.m_Centre;
        first.reset();
        delete slot;
        slot = nullptr;
        auto octree = std::make_unique<CloudOctree>();
        // No point limit: every leaf is split down to the cell size.
        octree->Init(GPointDouble(centre.x - t, centre.y - t, centre.z - t),
                     GPointDouble(centre.x + t, centre.y + t, centre.z + t), c, 0, 0);
        slot = octree.release();
        Thermometer sub(0.5f, 0, progress);
        VtnThreadQueue queue;
        FillOctree(queue, *slot, 1, &sub, nullptr);
        slot->m_Grow = 1;
    } else if (first) {
        slot = first.release();
    }
    const CloudOctree::LeafDepths d = slot->GetLeafDepths();
    steps.RecalculateRatio(static_cast<unsigned int>(d.leaves));
    m_OptimState = MeasureLeaves(*slot, d.points.empty() ? 0 : d.points.size() - 1, steps);
    return 0;
}

long GCloud::NoiseReductionSplit(unsigned int percent, GCloud*& kept, GCloud*& noise)
{
    if (GetNumber() < 2)
        return 2;
    CloudOctree* octree = OptimStructSlot(1);
    if (!octree)
        return 1;
    const float threshold =
        std::pow(1.1f, static_cast<float>(static_cast<long>(percent) - 100)) * 0.4f * m_OptimState;
    kept = new GCloud;
    noise = new GCloud;
    if (m_Type == 1 || m_Type == 3) {
        float lo = 0.0f, hi = 0.0f;
        GetGradientRange(lo, hi);
        kept->SetType(m_Type, lo, hi, nullptr);
        noise->SetType(m_Type, lo, hi, nullptr);
    } else if (m_Type == 2) {
        kept->SetType(2, 0.0f, 0.0f, nullptr);
        noise->SetType(2, 0.0f, 0.0f, nullptr);
    }
    const bool coloured = Coloured();
    CloudOctree::ForEachLeaf(octree->m_Root, [&](VoxOcUtil3D::Node* leaf) {
        GCloud* to = CloudOctree::NodeNoiseMeasure(leaf) < threshold ? noise : kept;
        const TableSimple& t = leaf->TableB();
        for (unsigned long i = 0; i < t.m_Count; ++i) {
            const auto* p = static_cast<const GPointSimple*>(t.m_Slots[t.m_Start + i]);
            if (coloured)
                to->AddPointInMemory(GPointDoubleCol(StoredToWorld(*p), static_cast<const GPointSimpleCol*>(p)->color));
            else
                to->AddPointInMemory(StoredToWorld(*p));
        }
    });
    return 0;
}

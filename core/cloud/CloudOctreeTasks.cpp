#include "core/cloud/CloudOctreeTasks.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"

namespace {

bool Cancelled(const std::atomic<short>& own, const short* outer)
{
    return own.load(std::memory_order_relaxed) != 0 ||
           (outer && std::atomic_ref<const short>(*outer).load(std::memory_order_relaxed) != 0);
}

}  // namespace

InsertCloud::InsertCloud(CloudOctree& octree, GCloud& cloud, unsigned long first, unsigned long last,
                         const short* cancel)
    : VtnThreadFunc(0.0f, nullptr), m_Cancel(0), m_Octree(octree), m_Cloud(cloud), m_First(first), m_Last(last),
      m_OuterCancel(cancel)
{
}

void InsertCloud::Run()
{
    for (unsigned long i = m_First; i < m_Last; ++i) {
        if (Cancelled(m_Cancel, m_OuterCancel))
            return;
        m_Octree.Insert(m_Cloud.GetPointPtr(i), 0);
    }
}

namespace {

// The leaves' lists that inserting seq one by one would have made below
// node: a full leaf splits when one more point comes, its points going to
// the children last first, and later points are appended. The lists are
// gathered in leaves/lists; false when the tree does not hold seq as
// that insertion would have placed it.
bool OrderBelow(const CloudOctree& octree, CloudOctree::Node* node, const GPointDouble& c, double e,
                std::vector<void*>& seq, std::vector<CloudOctree::Node*>& leaves,
                std::vector<std::vector<void*>>& lists)
{
    if (node->kind == VoxOcUtil3D::ListLeaf) {
        if (node->TableB().m_Count != seq.size())
            return false;
        leaves.push_back(node);
        lists.push_back(std::move(seq));
        return true;
    }
    const std::size_t split = std::min<std::size_t>(seq.size(), static_cast<std::size_t>(octree.m_MaxPerLeaf));
    std::vector<void*> part[8];
    auto child = [&](void* p) {
        const GPointSimple* q = static_cast<const GPointSimple*>(p);
        return CloudOctreeChild(q->x, q->y, q->z, c);
    };
    for (std::size_t i = split; i-- > 0;)
        part[child(seq[i])].push_back(seq[i]);
    for (std::size_t i = split; i < seq.size(); ++i)
        part[child(seq[i])].push_back(seq[i]);
    std::vector<void*>().swap(seq);
    for (unsigned k = 0; k < 8; ++k) {
        if (part[k].empty())
            continue;
        CloudOctree::Node* next = node->children[k];
        if (!next || !OrderBelow(octree, next, CloudOctreeChildCentre(c, e, k), e * 0.5, part[k], leaves, lists))
            return false;
    }
    return true;
}

}  // namespace

void OrderLeavesAsStored(CloudOctree& octree, const TableCluster& points)
{
    const unsigned long n = points.GetCount();
    if (!octree.m_Root || octree.CountPoints() != n)
        return;
    std::vector<void*> seq(n);
    for (unsigned long i = 0; i < n; ++i)
        seq[i] = points.GetElm(i);
    std::vector<CloudOctree::Node*> leaves;
    std::vector<std::vector<void*>> lists;
    if (!OrderBelow(octree, octree.m_Root, octree.m_Centre, octree.m_Edge, seq, leaves, lists))
        return;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        TableSimple& t = leaves[i]->TableB();
        std::copy(lists[i].begin(), lists[i].end(), t.m_Slots + t.m_Start);
    }
}

MergeOctreePtSimple::MergeOctreePtSimple(CloudOctree& target, const TableCluster& points, const short* cancel)
    : VtnThreadFunc(0.0f, nullptr), m_Cancel(0), m_Target(target), m_Points(points), m_OuterCancel(cancel)
{
}

MergeOctreePtSimple::~MergeOctreePtSimple()
{
    for (CloudOctree* o : m_Partials)
        delete o;
}

void MergeOctreePtSimple::Run()
{
    m_Inserts.Wait(-1, 0);
    for (CloudOctree*& o : m_Partials) {
        if (!Cancelled(m_Cancel, m_OuterCancel)) {
            short flag = 0;
            m_Target.Merge(*o, &flag);
        }
        delete o;
        o = nullptr;
    }
    m_Partials.clear();
    if (!Cancelled(m_Cancel, m_OuterCancel))
        OrderLeavesAsStored(m_Target, m_Points);
    m_Target.m_Grow = 1;
}

#include "core/cloud/CloudOctreeTasks.h"

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"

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

MergeOctreePtSimple::MergeOctreePtSimple(CloudOctree& target, const short* cancel)
    : VtnThreadFunc(0.0f, nullptr), m_Cancel(0), m_Target(target), m_OuterCancel(cancel)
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
    m_Target.m_Grow = 1;
}

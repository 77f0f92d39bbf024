#include "scene/document/DGroupReadPlan.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnParallelSlices.h"
#include "platform/system/VtnCommitFile.h"
#include "scene/document/DComp.h"
#include "scene/document/DGroup.h"

void DGroupReadPlan::Defer(DGroup* group, DComp* child, int64_t start, int64_t end, int depth)
{
    m_Walks[group].entries.push_back({child, 0, static_cast<long>(m_Jobs.size())});
    m_Jobs.push_back(Job{child, start, end, depth, 0, false, nullptr});
}

void DGroupReadPlan::Record(DGroup* group, DComp* child, int result)
{
    m_Walks[group].entries.push_back({child, result, -1});
}

void DGroupReadPlan::Stop(DGroup* group, int result)
{
    m_Walks[group].stopped = result;
}

void DGroupReadPlan::ReadJob(Job& job, FILE* file, Thermometer* progress)
{
    // The bounds are the reading thread's own, as the walk sets them.
    const int64_t outerEnd = DGroup::ReadBoundsEnd();
    try {
        // The handle may come from the block before, which could have
        // stopped on a read error.
        std::clearerr(file);
        if (::fseeko(file, static_cast<off_t>(job.start), SEEK_SET) != 0) {
            job.result = 2;
        } else {
            DGroup::SetReadBounds(job.end, job.depth);
            job.result = job.child->ReadBinDetached(file, progress);
            if (job.result == 0 && !DGroup::EndsAt(file, job.end))
                job.result = 2;
        }
    } catch (...) {
        job.error = std::current_exception();
    }
    DGroup::SetReadBounds(outerEnd, 0);
    job.done = true;
}

void DGroupReadPlan::Run(const std::string& path, FILE* file, Thermometer* progress)
{
    if (m_Jobs.empty())
        return;
    // The largest block first: the calling thread takes the first slice,
    // and there its reader's own parallel parts still spread.
    std::vector<std::size_t> order(m_Jobs.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return m_Jobs[a].end - m_Jobs[a].start > m_Jobs[b].end - m_Jobs[b].start;
    });
    int64_t total = 0;
    for (const Job& job : m_Jobs)
        total += std::max<int64_t>(job.end - job.start, 1);
    VtnParallelSlices(order.size(), [&](std::size_t first, std::size_t last) {
        // One handle for the slice's blocks: a project of many small
        // meshes would otherwise open its file once per block.
        struct Closer {
            void operator()(FILE* f) const { std::fclose(f); }
        };
        std::unique_ptr<FILE, Closer> own(VtnOpenBinaryStream(path, "rb"));
        if (!own)
            return;
        for (std::size_t k = first; k < last; ++k) {
            Job& job = m_Jobs[order[k]];
            Thermometer share(static_cast<float>(double(std::max<int64_t>(job.end - job.start, 1)) / double(total)),
                              progress);
            ReadJob(job, own.get(), progress ? &share : nullptr);
        }
    }, 1);
    for (Job& job : m_Jobs)
        if (!job.done)
            ReadJob(job, file, progress);
}

int DGroupReadPlan::Settle(DGroup* group)
{
    const auto walk = m_Walks.find(group);
    if (walk == m_Walks.end())
        return 0;
    int result = 0;
    for (const Entry& e : walk->second.entries) {
        int childResult = e.result;
        if (e.job >= 0) {
            Job& job = m_Jobs[static_cast<std::size_t>(e.job)];
            if (job.error) {
                delete e.child;
                std::rethrow_exception(job.error);
            }
            childResult = job.result;
            if (childResult == 0)
                e.child->AttachDetachedRead();
        } else if (auto* sub = dynamic_cast<DGroup*>(e.child)) {
            childResult = Settle(sub);
            // Its record did not end where its block does (a count lies).
            if (e.result == 2 && childResult != 1)
                childResult = 2;
        }
        result = group->TakeChildResult(e.child, childResult, result);
    }
    return walk->second.stopped >= 0 ? walk->second.stopped : result;
}

#include "core/mesh/SelectProc.h"

#include "core/mesh/SelectHit.h"
#include "core/runtime/TableCluster.h"

SelectProc::SelectProc() : m_ParallelMode(0) {}

SelectProc::~SelectProc() = default;

int SelectProc::AddResult(void* element, const SelectHit* hit, int, void* collector)
{
    if (!collector)
        return 0;
    // The hit describes the element only when the test wrote it for this
    // element: a rejected element comes with the best hit of an earlier one.
    const SelectHit record = hit && hit->element == element ? *hit : SelectHit{element, 0.0f};
    VtnLock lock(m_Lock);
    static_cast<TableCluster*>(collector)->New(static_cast<const void*>(&record));
    return 0;
}

#include "core/spatial/SelectProc.h"

#include "core/spatial/SelectHit.h"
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

namespace {
VtnCriticalSection& StampLock()
{
    static VtnCriticalSection lock;
    return lock;
}
uint32_t s_StampCounter = 1;
}  // namespace

uint32_t SelectProc::NewStamp()
{
    VtnLock lock(StampLock());
    uint32_t value = s_StampCounter++;
    if (value == 0) {
        value = 1;
        s_StampCounter = 2;
    }
    return value;
}

void SelectProc::SetStampCounterForTest(uint32_t value)
{
    VtnLock lock(StampLock());
    s_StampCounter = value;
}

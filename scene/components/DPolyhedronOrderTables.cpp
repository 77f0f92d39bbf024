#include "scene/components/DPolyhedronOrderTables.h"

#include "core/mesh/TipsifyOrdering.h"

DPolyhedronOrderTables::DPolyhedronOrderTables(std::unique_ptr<TipsifyOrdering> ordering,
                                               std::shared_ptr<DPolyhedronOrderJob> job)
    : VtnThreadFunc(0.0f, nullptr), m_Ordering(std::move(ordering)), m_Job(std::move(job))
{
}

DPolyhedronOrderTables::~DPolyhedronOrderTables() = default;

void DPolyhedronOrderTables::Run()
{
    bool ordered = false;
    try {
        char error[256] = {};
        ordered = m_Ordering && m_Ordering->Run(m_Job->tables, &m_Job->stop, error) == 0;
    } catch (...) {
        ordered = false;
    }
    if (!ordered)
        m_Job->tables.Delete();
    // The work data is large: freed as soon as the tables are made.
    m_Ordering.reset();
    m_Job->ordered = ordered;
    m_Job->finished.store(true, std::memory_order_release);
}

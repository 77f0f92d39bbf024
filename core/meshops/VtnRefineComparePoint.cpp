#include "core/meshops/VtnRefineComparePoint.h"

#include "core/meshops/RemeshJob.h"

namespace VtnRefine {

ComparePoint::ComparePoint(RemeshJob& job, unsigned long first, unsigned long last, float fraction,
                           Thermometer* parent)
    : VtnThreadFunc(fraction, parent), m_Job(job), m_First(first), m_Last(last)
{
}

ComparePoint::~ComparePoint() = default;

void ComparePoint::Run() { m_Job.ComparePoints(m_First, m_Last, m_SubThermometer); }

}  // namespace VtnRefine

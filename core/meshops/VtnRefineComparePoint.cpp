/*
 * Passes the thread's work on to the job, held by reference, which must therefore outlive the
 * task.
 */
#include "core/meshops/VtnRefineComparePoint.h"

#include "core/meshops/RemeshJob.h"

namespace VtnRefine {

ComparePoint::ComparePoint(RemeshJob& job, float fraction, Thermometer* parent)
    : VtnThreadFunc(fraction, parent), m_Job(job)
{
}

ComparePoint::~ComparePoint() = default;

void ComparePoint::Run() { m_Job.CompareRuns(m_SubThermometer); }

}  // namespace VtnRefine

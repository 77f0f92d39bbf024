#pragma once
// VtnRefine::ComparePoint: one task of a RemeshJob, matching runs of
// reference points as long as some are left, reporting into a
// sub-thermometer of its own.
#include "core/runtime/VtnThreadFunc.h"

class RemeshJob;

namespace VtnRefine {

class ComparePoint : public VtnThreadFunc {
public:
    ComparePoint(RemeshJob& job, float fraction, Thermometer* parent);
    ~ComparePoint() override;
    void Run() override;

private:
    RemeshJob& m_Job;
};

}  // namespace VtnRefine

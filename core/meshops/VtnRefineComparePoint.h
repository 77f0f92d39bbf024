#pragma once
// VtnRefine::ComparePoint: one task of a RemeshJob over a contiguous range
// of reference points, reporting into a sub-thermometer of its own.
#include "core/runtime/VtnThreadFunc.h"

class RemeshJob;

namespace VtnRefine {

class ComparePoint : public VtnThreadFunc {
public:
    ComparePoint(RemeshJob& job, unsigned long first, unsigned long last, float fraction, Thermometer* parent);
    ~ComparePoint() override;
    void Run() override;

private:
    RemeshJob& m_Job;
    unsigned long m_First;
    unsigned long m_Last;
};

}  // namespace VtnRefine

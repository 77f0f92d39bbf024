#pragma once
// CloudReadProgress: the progress of a point file reader over the bytes of
// its file. It is shown only with a thermometer and for files of at least
// 1,000,000 bytes, titled by the reader's fixed text and the file name, and
// is told the position now and then rather than at every line: a cancel is
// still seen within a few thousand lines.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnString.h"

class Thermometer;

class CloudReadProgress {
public:
    static constexpr std::uint64_t MinBytes = 1000000;

    CloudReadProgress(Thermometer* progress, const char* title, const VtnString& path, std::uint64_t fileSize);
    CloudReadProgress(const CloudReadProgress&) = delete;
    CloudReadProgress& operator=(const CloudReadProgress&) = delete;

    // The reader is at byte position; raises E_Escape on a cancel.
    void At(std::uint64_t position)
    {
        if (m_Steps && ++m_Calls >= CallsPerReport) {
            m_Calls = 0;
            Report(position);
        }
    }
    bool Shown() const { return m_Steps != nullptr; }

private:
    static constexpr unsigned CallsPerReport = 1024;
    void Report(std::uint64_t position);

    std::unique_ptr<ThermProgress> m_Steps;
    double m_Scale = 1.0;
    unsigned m_Calls = 0;
};

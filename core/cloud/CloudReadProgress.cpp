#include "core/cloud/CloudReadProgress.h"

#include <limits>
#include <string>

#include "core/cloud/CloudTextScan.h"

CloudReadProgress::CloudReadProgress(Thermometer* progress, const char* title, const VtnString& path,
                                     std::uint64_t fileSize)
{
    if (!progress || fileSize < MinBytes)
        return;
    const std::string text = std::string(title) + CloudTextScan::FileTitle(path);
    // The step count is 32 bits: larger files count in coarser steps.
    constexpr std::uint64_t Most = std::numeric_limits<unsigned int>::max();
    const std::uint64_t steps = fileSize > Most ? Most : fileSize;
    m_Scale = static_cast<double>(steps) / static_cast<double>(fileSize);
    m_Steps = std::make_unique<ThermProgress>(progress, VtnString::FromUtf8(text.c_str()),
                                              static_cast<unsigned int>(steps));
}

void CloudReadProgress::Report(std::uint64_t position)
{
    m_Steps->Progress(static_cast<double>(position) * m_Scale, 4);
}

#include "core/mesh/VtnRecursVoro.h"

#include <atomic>

namespace {
std::atomic<unsigned long> g_RecursVoroLimit{6};
}

VtnRecursVoro::VtnRecursVoro(unsigned long value) : m_Saved(-1)
{
    const unsigned long current = g_RecursVoroLimit.load();
    if (value == current)
        return;
    m_Saved = static_cast<long>(current);
    g_RecursVoroLimit.store(value);
}

VtnRecursVoro::~VtnRecursVoro()
{
    if (m_Saved != -1)
        g_RecursVoroLimit.store(static_cast<unsigned long>(m_Saved));
}

unsigned long VtnRecursVoro::GetLimit()
{
    const unsigned long limit = g_RecursVoroLimit.load();
    return limit < 6 ? limit : 6;
}

unsigned long VtnRecursVoro::GetRawLimit()
{
    return g_RecursVoroLimit.load();
}

#include "core/mesh/VtnRecursVoro.h"

namespace {
thread_local unsigned long t_RecursVoroLimit = 6;
}

VtnRecursVoro::VtnRecursVoro(unsigned long value) : m_Saved(-1)
{
    const unsigned long current = t_RecursVoroLimit;
    if (value == current)
        return;
    m_Saved = static_cast<long>(current);
    t_RecursVoroLimit = value;
}

VtnRecursVoro::~VtnRecursVoro()
{
    if (m_Saved != -1)
        t_RecursVoroLimit = static_cast<unsigned long>(m_Saved);
}

unsigned long VtnRecursVoro::GetLimit()
{
    const unsigned long limit = t_RecursVoroLimit;
    return limit < 6 ? limit : 6;
}

unsigned long VtnRecursVoro::GetRawLimit()
{
    return t_RecursVoroLimit;
}

unsigned long VtnRecursVoro::Limit(unsigned long n)
{
    return n < t_RecursVoroLimit ? n : t_RecursVoroLimit;
}

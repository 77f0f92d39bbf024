#include "core/runtime/GCompCreator.h"

#include <atomic>

namespace {

// Constant-initialised, so that registrations made by other sources' static
// objects find it ready whatever the initialisation order.
std::atomic<GCompCreateFunc> s_Creators[GCompCreator::LastType - GCompCreator::FirstType + 1];

bool InRange(long type)
{
    return type >= GCompCreator::FirstType && type <= GCompCreator::LastType;
}

}  // namespace

long GCompCreator::Register(short type, GCompCreateFunc create)
{
    if (!InRange(type))
        return 1;
    s_Creators[type - FirstType].store(create);
    return 0;
}

GCompCreateFunc GCompCreator::Get(long type)
{
    return InRange(type) ? s_Creators[type - FirstType].load() : nullptr;
}

/*
 * Holds one process-wide maker in a function-local static, so registering works even during
 * another unit's static initialisation; registering null restores the default manager.
 */
#include "scene/document/VtnDocTextureFactory.h"

namespace {

VtnTextureManagerMaker& Maker()
{
    static VtnTextureManagerMaker maker = nullptr;
    return maker;
}

}  // namespace

void VtnSetDocTextureManagerMaker(VtnTextureManagerMaker maker)
{
    Maker() = maker;
}

VtnTextureManager* VtnNewDocTextureManager()
{
    return Maker() ? Maker()() : new VtnTextureManager();
}

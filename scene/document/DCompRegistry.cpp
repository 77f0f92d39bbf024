/*
 * Keeps three process-wide tables that are filled by the VtnRegister functions and read by the
 * rest: kind callbacks by DCompKind, creators by block type, and entity wrappers in order of
 * registration. Lookups answer null or false for what is not registered, so callers need no check
 * of their own.
 */
#include "scene/document/DCompRegistry.h"

namespace {

DCompKindInfo* Kinds()
{
    // Being local to the function, the table exists at the first call, even from another source
    // file's static initialiser.
    static DCompKindInfo kinds[KIND_COUNT] = {};
    return kinds;
}

DCompCreator* Creators()
{
    // Types 1 to 32 index directly, which leaves slot 0 unused.
    static DCompCreator creators[33] = {};
    return creators;
}

DEntityWrapper* Wrappers(unsigned int*& count)
{
    static DEntityWrapper wrappers[16] = {};
    static unsigned int n = 0;
    count = &n;
    return wrappers;
}

}  // namespace

void VtnRegisterDCompKind(DCompKind kind, const DCompKindInfo& info)
{
    if (kind >= 0 && kind < KIND_COUNT)
        Kinds()[kind] = info;
}

void* VtnAsKind(DComp* comp, DCompKind kind)
{
    if (!comp || kind < 0 || kind >= KIND_COUNT || !Kinds()[kind].as)
        return nullptr;
    return Kinds()[kind].as(comp);
}

bool VtnIsKind(const DComp* comp, DCompKind kind)
{
    return VtnAsKind(const_cast<DComp*>(comp), kind) != nullptr;
}

bool VtnHasContent(const DComp* comp, DCompKind kind)
{
    if (!VtnIsKind(comp, kind))
        return false;
    // A kind registered without a hasContent callback counts as filled.
    return !Kinds()[kind].hasContent || Kinds()[kind].hasContent(comp);
}

bool VtnIsWirePolyline(const DComp* comp)
{
    return VtnIsKind(comp, KIND_DMULTILINE) && Kinds()[KIND_DMULTILINE].isWire &&
           Kinds()[KIND_DMULTILINE].isWire(comp);
}

void VtnCloudSearchStructures(DComp* comp, bool enable)
{
    if (VtnHasContent(comp, KIND_DCLOUD) && Kinds()[KIND_DCLOUD].searchStructures)
        Kinds()[KIND_DCLOUD].searchStructures(comp, enable);
}

void VtnRegisterDCompCreator(FileBlocType type, DCompCreator creator)
{
    if (type >= 1 && type <= 32)
        Creators()[type] = creator;
}

DCompCreator VtnFindDCompCreator(FileBlocType type)
{
    return type >= 1 && type <= 32 ? Creators()[type] : nullptr;
}

void VtnRegisterEntityWrapper(DEntityWrapper wrapper)
{
    unsigned int* count = nullptr;
    DEntityWrapper* wrappers = Wrappers(count);
    if (*count < 16)
        wrappers[(*count)++] = wrapper;
}

DComp* VtnWrapEntity(GComp* entity)
{
    unsigned int* count = nullptr;
    DEntityWrapper* wrappers = Wrappers(count);
    // The first wrapper to return a component wins, so registration order matters; a null entity
    // tries none.
    for (unsigned int i = 0; entity && i < *count; ++i)
        if (DComp* comp = wrappers[i](entity))
            return comp;
    return nullptr;
}

#include "scene/document/DCompRegistry.h"

namespace {

DCompKindInfo* Kinds()
{
    static DCompKindInfo kinds[KIND_COUNT] = {};
    return kinds;
}

DCompCreator* Creators()
{
    static DCompCreator creators[33] = {};
    return creators;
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
    return !Kinds()[kind].hasContent || Kinds()[kind].hasContent(comp);
}

bool VtnIsWirePolyline(const DComp* comp)
{
    return VtnIsKind(comp, KIND_DMULTILINE) && Kinds()[KIND_DMULTILINE].isWire &&
           Kinds()[KIND_DMULTILINE].isWire(comp);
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

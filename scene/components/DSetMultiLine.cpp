#include "scene/components/DSetMultiLine.h"

#include "core/runtime/GCompSel.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DSetMultiLine*>(comp);
}

bool HasContent(const DComp* comp)
{
    const DSetMultiLine* c = dynamic_cast<const DSetMultiLine*>(comp);
    return c && c->m_Entity;
}

DComp* Make()
{
    return new DSetMultiLine();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DSETMULTILINE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_SET_MULTILINE, &Make), true);

}  // namespace

DComp* DSetMultiLine::GetCopy() const
{
    return new DSetMultiLine(*this);
}

int DSetMultiLine::SaveBin(FILE* file, int, Thermometer* progress)
{
    return VtnSaveEntityRecord(*this, m_Entity, FB_SET_MULTILINE, file, progress);
}

int DSetMultiLine::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!m_Entity || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_MULTILINE))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}

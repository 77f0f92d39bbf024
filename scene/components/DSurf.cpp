#include "scene/components/DSurf.h"

#include "core/runtime/GCompSel.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DSurf*>(comp);
}

bool HasContent(const DComp* comp)
{
    const DSurf* c = dynamic_cast<const DSurf*>(comp);
    return c && c->m_Entity;
}

DComp* Make()
{
    return new DSurf();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DSURF, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_SURF, &Make), true);

}  // namespace

DComp* DSurf::GetCopy() const
{
    return new DSurf(*this);
}

int DSurf::SaveBin(FILE* file, int, Thermometer* progress)
{
    return VtnSaveEntityRecord(*this, m_Entity, FB_SURF, file, progress);
}

int DSurf::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!m_Entity || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_SURF))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}

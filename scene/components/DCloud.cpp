#include "scene/components/DCloud.h"

#include "core/runtime/GCompSel.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DCloud*>(comp);
}

bool HasContent(const DComp* comp)
{
    const DCloud* c = dynamic_cast<const DCloud*>(comp);
    return c && c->m_Entity;
}

void SearchStructures(DComp* comp, bool enable)
{
    DCloud* c = dynamic_cast<DCloud*>(comp);
    if (!c || !c->m_Entity)
        return;
    if (enable)
        c->m_Entity->OptimStructEnable(0);
    else
        c->m_Entity->OptimStructDisable();
}

DComp* Wrap(GComp* entity)
{
    GCloud* cloud = dynamic_cast<GCloud*>(entity);
    if (!cloud)
        return nullptr;
    DCloud* comp = new DCloud(cloud);
    comp->SetRandomColor();
    return comp;
}

DComp* Make()
{
    return new DCloud();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DCLOUD, DCompKindInfo{&As, &HasContent, nullptr, &SearchStructures}),
                           VtnRegisterDCompCreator(FB_CLOUD, &Make), VtnRegisterEntityWrapper(&Wrap), true);

}  // namespace

DComp* DCloud::GetCopy() const
{
    return new DCloud(*this);
}

int DCloud::SaveBin(FILE* file, int, Thermometer* progress)
{
    return VtnSaveEntityRecord(*this, m_Entity, FB_CLOUD, file, progress);
}

int DCloud::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!m_Entity || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_CLOUD))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}

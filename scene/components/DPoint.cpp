#include "scene/components/DPoint.h"

#include "core/runtime/GCompSel.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DPoint*>(comp);
}

bool HasContent(const DComp* comp)
{
    const DPoint* c = dynamic_cast<const DPoint*>(comp);
    return c && c->m_Entity;
}

DComp* Wrap(GComp* entity)
{
    GPointComp* point = dynamic_cast<GPointComp*>(entity);
    return point ? new DPoint(point) : nullptr;
}

DComp* Make()
{
    return new DPoint();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DPOINT, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_POINT, &Make), VtnRegisterEntityWrapper(&Wrap), true);

}  // namespace

DComp* DPoint::GetCopy() const
{
    return new DPoint(*this);
}

int DPoint::SaveBin(FILE* file, int, Thermometer* progress)
{
    return VtnSaveEntityRecord(*this, m_Entity, FB_POINT, file, progress);
}

int DPoint::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!m_Entity || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_POINT))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}

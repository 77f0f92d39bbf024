#include "scene/components/DPolyhedron.h"

#include "core/runtime/GCompSel.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DPolyhedron*>(comp);
}

bool HasContent(const DComp* comp)
{
    const DPolyhedron* c = dynamic_cast<const DPolyhedron*>(comp);
    return c && c->m_Entity;
}

DComp* Wrap(GComp* entity)
{
    GPolyhedron* mesh = dynamic_cast<GPolyhedron*>(entity);
    return mesh ? new DPolyhedron(mesh) : nullptr;
}

DComp* Make()
{
    return new DPolyhedron();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DPOLYHEDRON, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_MESH, &Make), VtnRegisterEntityWrapper(&Wrap), true);

}  // namespace

DComp* DPolyhedron::GetCopy() const
{
    return new DPolyhedron(*this);
}

int DPolyhedron::SaveBin(FILE* file, int, Thermometer* progress)
{
    return VtnSaveEntityRecord(*this, m_Entity, FB_MESH, file, progress);
}

int DPolyhedron::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!m_Entity || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_MESH))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}

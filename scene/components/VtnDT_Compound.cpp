#include "scene/components/VtnDT_Compound.h"

#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Compound*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Compound* c = dynamic_cast<const VtnDT_Compound*>(comp);
    return c && c->m_Object;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_COMPOUND, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

}  // namespace

VtnDT_Compound::VtnDT_Compound()
{
    m_Name = CVtnDCompApp::LoadString(853);
}

VtnDT_Compound::VtnDT_Compound(GComp* object) : VtnDT_Surface(object)
{
    m_Name = CVtnDCompApp::LoadString(853);
}

DComp* VtnDT_Compound::GetCopy() const
{
    return new VtnDT_Compound(*this);
}

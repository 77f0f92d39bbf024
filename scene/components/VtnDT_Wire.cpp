#include "scene/components/VtnDT_Wire.h"

#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Wire*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Wire* c = dynamic_cast<const VtnDT_Wire*>(comp);
    return c && c->m_Object;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_WIRE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

}  // namespace

VtnDT_Wire::VtnDT_Wire()
{
    m_Name = CVtnDCompApp::LoadString(840);
}

VtnDT_Wire::VtnDT_Wire(GComp* object) : VtnDT_Curve(object)
{
    m_Name = CVtnDCompApp::LoadString(840);
}

DComp* VtnDT_Wire::GetCopy() const
{
    return new VtnDT_Wire(*this);
}

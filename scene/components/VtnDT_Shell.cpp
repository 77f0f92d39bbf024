#include "scene/components/VtnDT_Shell.h"

#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Shell*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Shell* c = dynamic_cast<const VtnDT_Shell*>(comp);
    return c && c->m_Object;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_SHELL, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

}  // namespace

VtnDT_Shell::VtnDT_Shell()
{
    m_Name = CVtnDCompApp::LoadString(937);
}

VtnDT_Shell::VtnDT_Shell(GComp* object) : VtnDT_Surface(object)
{
    m_Name = CVtnDCompApp::LoadString(937);
}

DComp* VtnDT_Shell::GetCopy() const
{
    return new VtnDT_Shell(*this);
}

#include "scene/components/VtnDT_Face.h"

#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Face*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Face* c = dynamic_cast<const VtnDT_Face*>(comp);
    return c && c->m_Object;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_FACE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

}  // namespace

VtnDT_Face::VtnDT_Face()
{
    m_Name = CVtnDCompApp::LoadString(839);
}

VtnDT_Face::VtnDT_Face(GComp* object) : VtnDT_Surface(object)
{
    m_Name = CVtnDCompApp::LoadString(839);
}

DComp* VtnDT_Face::GetCopy() const
{
    return new VtnDT_Face(*this);
}

#include "scene/components/VtnDT_Edge.h"

#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Edge*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Edge* c = dynamic_cast<const VtnDT_Edge*>(comp);
    return c && c->m_Object;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_EDGE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

}  // namespace

VtnDT_Edge::VtnDT_Edge()
{
    m_Name = CVtnDCompApp::LoadString(823);
}

VtnDT_Edge::VtnDT_Edge(GComp* object) : VtnDT_Curve(object)
{
    m_Name = CVtnDCompApp::LoadString(823);
}

DComp* VtnDT_Edge::GetCopy() const
{
    return new VtnDT_Edge(*this);
}

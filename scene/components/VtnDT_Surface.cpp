#include "scene/components/VtnDT_Surface.h"

#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Surface*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Surface* c = dynamic_cast<const VtnDT_Surface*>(comp);
    return c && c->m_Object;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_SURFACE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

}  // namespace

VtnDT_Surface::VtnDT_Surface(const VtnDT_Surface& other)
    : DComp(other), m_Object(other.m_Object ? other.m_Object->GetCopy() : nullptr)
{
}

VtnDT_Surface::~VtnDT_Surface()
{
    delete m_Object;
}

void VtnDT_Surface::operator+=(const GVector3& translation)
{
    if (m_Object)
        *m_Object += translation;
}

void VtnDT_Surface::operator*=(const Matrix3x4& transform)
{
    if (m_Object)
        *m_Object *= transform;
}

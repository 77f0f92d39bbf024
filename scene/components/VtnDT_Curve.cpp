#include "scene/components/VtnDT_Curve.h"

#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Curve*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Curve* c = dynamic_cast<const VtnDT_Curve*>(comp);
    return c && c->m_Object;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_CURVE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

}  // namespace

VtnDT_Curve::VtnDT_Curve(const VtnDT_Curve& other)
    : DComp(other), m_Object(other.m_Object ? other.m_Object->GetCopy() : nullptr)
{
}

VtnDT_Curve::~VtnDT_Curve()
{
    delete m_Object;
}

void VtnDT_Curve::operator+=(const GVector3& translation)
{
    if (m_Object)
        *m_Object += translation;
}

void VtnDT_Curve::operator*=(const Matrix3x4& transform)
{
    if (m_Object)
        *m_Object *= transform;
}

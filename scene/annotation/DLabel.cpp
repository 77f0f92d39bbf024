#include "scene/annotation/DLabel.h"

#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DLabel*>(comp);
}

bool HasContent(const DComp* comp)
{
    const DLabel* label = dynamic_cast<const DLabel*>(comp);
    return label && label->m_HasAnchor;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DLABEL, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

}  // namespace

DComp* DLabel::GetCopy() const
{
    return new DLabel(*this);
}

int DLabel::GetBoundingBox(GPointDouble& min, GPointDouble& max, int, const OpenGLScene*)
{
    if (!m_HasAnchor)
        return 1;
    min = max = m_Anchor;
    return 0;
}

void DLabel::operator+=(const GVector3& translation)
{
    m_Anchor = m_Anchor + translation;
}

void DLabel::operator*=(const Matrix3x4& transform)
{
    m_Anchor = transform * m_Anchor;
}

#include "core/texture/VtnTextureMap.h"

#include "core/runtime/GVector3.h"
#include "core/texture/VtnTexture.h"

VtnTextureMap::VtnTextureMap(long kind, VtnTexture* photo, const GPointDouble& offset, const Matrix3x4& matrix)
    : m_Kind(kind), m_Texture(photo), m_Offset(offset), m_Matrix(matrix)
{
    if (m_Texture)
        m_Texture->IncrementRefCnt();
}

VtnTextureMap::VtnTextureMap(const VtnTextureMap& other)
    : m_Kind(other.m_Kind), m_Texture(other.m_Texture), m_Offset(other.m_Offset), m_Matrix(other.m_Matrix)
{
    if (m_Texture)
        m_Texture->IncrementRefCnt();
}

VtnTextureMap::~VtnTextureMap()
{
    if (m_Texture)
        m_Texture->DecrementRefCnt();
}

void VtnTextureMap::operator+=(const GVector3& translation)
{
    m_Offset.x -= translation.x;
    m_Offset.y -= translation.y;
    m_Offset.z -= translation.z;
}

void VtnTextureMap::operator*=(const Matrix3x4& transform)
{
    // A point p' of the moved mesh came from T^-1 p', so the frame map
    // becomes M (T^-1 p' + offset): the offset is folded into the matrix.
    // A singular transform (a flattening) leaves no way back to the old
    // points: the projection stays as it was.
    Matrix3x4 inverse;
    if (!inverse.InitInverse(transform))
        return;
    const Matrix3x4 shift(GVector3(m_Offset.x, m_Offset.y, m_Offset.z));
    m_Matrix = m_Matrix * shift * inverse;
    m_Offset = GPointDouble(0.0, 0.0, 0.0);
}

GPointDouble VtnTextureMap::ToFrame(const GPointDouble& p) const
{
    return m_Matrix * (p + GVector3(m_Offset.x, m_Offset.y, m_Offset.z));
}

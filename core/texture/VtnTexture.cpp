#include "core/texture/VtnTexture.h"

VtnTexture::VtnTexture() : m_RefCount(0) {}

VtnTexture::~VtnTexture() = default;

long VtnTexture::IncrementRefCnt()
{
    return m_RefCount.fetch_add(1) + 1;
}

long VtnTexture::DecrementRefCnt()
{
    const long count = m_RefCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

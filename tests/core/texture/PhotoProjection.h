#pragma once
// A photo projection set up directly, for tests of the code that carries
// projections along with meshes.
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"

inline VtnTextureMap* MakeProjection(ProjectionType type, VtnTexture* photo, const GVector3& shift,
                                     const Matrix3x4& camera)
{
    auto* map = new VtnTextureMap;
    map->m_ProjectionType = type;
    map->m_Texture = photo;
    if (photo)
        photo->IncrementRefCnt();
    map->m_Shift = shift;
    map->m_CameraMatrix = camera;
    return map;
}

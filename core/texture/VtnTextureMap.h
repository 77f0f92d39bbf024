#pragma once
// VtnTextureMap: a photo projected onto a mesh. A 3D point p of the mesh maps
// into the photo's frame as m_Matrix * (p + m_Offset); moving the mesh moves
// the projection with it so that every point keeps its image coordinates.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/VtnCoreApi.h"

class GVector3;
class VtnTexture;

class VTNCORE_API VtnTextureMap {
public:
    enum { KindPlanar = 0, KindPanoramic = 1 };

    // Holds one reference to the photo when there is one.
    VtnTextureMap(long kind, VtnTexture* photo, const GPointDouble& offset, const Matrix3x4& matrix);
    // An independent projection sharing the photo.
    VtnTextureMap(const VtnTextureMap& other);
    VtnTextureMap& operator=(const VtnTextureMap&) = delete;
    virtual ~VtnTextureMap();

    void operator+=(const GVector3& translation);
    void operator*=(const Matrix3x4& transform);
    // The point in the projection's frame.
    GPointDouble ToFrame(const GPointDouble& p) const;

    long m_Kind;
    VtnTexture* m_Texture;
    GPointDouble m_Offset;
    Matrix3x4 m_Matrix;
};

#pragma once
// VtnTextureMap: a photo projected onto a mesh. A 3D point p of the mesh maps
// into the photo's frame as m_Matrix * (p + m_Offset); moving the mesh moves
// the projection with it so that every point keeps its image coordinates.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/VtnCoreApi.h"

class GVector3;
class Thermometer;
class VtnTexture;
struct ReadWrite;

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
    // The normalised image position (u, v) of a point: for the perspective
    // kind u = X / Z + 0.5, v = Y / Z + 0.5 of the point in the frame (the
    // optical axis through the image centre); for the panoramic kind the
    // azimuth A (mode 0 atan2(Y, X), 1 atan2(-Y, -X) - pi, -1 atan2(-Y, -X)
    // + pi, other modes 0) gives u = A / (-2 pi) + 0.5 and the elevation
    // v = asin(-Z / |P|) / pi - 0.5. out, when given, receives (u, v); true
    // when the position lies in the unit square (always for the panoramic
    // kind).
    bool ProjectPtToImage(const GPointDouble& point, double* out, signed char mode) const;

    // The projection record inside a mesh stream: version byte, kind,
    // offset, matrix, then a byte telling whether the photo's texture record
    // (VtnTexture::BinSave with embed) follows. 0 when written, else the
    // failure code with the text in error.
    long SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error, short embed);
    // A new projection read from one record, owned by the caller; null on
    // failure with the text in error.
    static VtnTextureMap* LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error);

    long m_Kind;
    VtnTexture* m_Texture;
    GPointDouble m_Offset;
    Matrix3x4 m_Matrix;
};

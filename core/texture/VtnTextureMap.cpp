#include "core/texture/VtnTextureMap.h"

#include <cmath>
#include <cstdint>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"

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

bool VtnTextureMap::ProjectPtToImage(const GPointDouble& point, double* out, signed char mode) const
{
    const GPointDouble f = ToFrame(point);
    double u = 0.0, v = 0.0;
    if (m_Kind == KindPanoramic) {
        const double length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        double a = 0.0;
        if (mode == 0)
            a = std::atan2(f.y, f.x);
        else if (mode == 1)
            a = std::atan2(-f.y, -f.x) - M_PI;
        else if (mode == -1)
            a = std::atan2(-f.y, -f.x) + M_PI;
        u = a / (-2.0 * M_PI) + 0.5;
        const double s = length > 0.0 ? -f.z / length : 0.0;
        v = std::asin(s < -1.0 ? -1.0 : s > 1.0 ? 1.0 : s) / M_PI - 0.5;
        if (out) {
            out[0] = u;
            out[1] = v;
        }
        return true;
    }
    u = f.x / f.z + 0.5;
    v = f.y / f.z + 0.5;
    if (out) {
        out[0] = u;
        out[1] = v;
    }
    return u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0;
}

namespace {

constexpr uint8_t RecordVersion = 1;

// The matrix and offset as fifteen doubles: offset, R row by row, t.
void MatrixFields(GPointDouble& offset, Matrix3x4& m, double* f[15])
{
    double* fields[15] = {&offset.x, &offset.y, &offset.z, &m.R.m00, &m.R.m01, &m.R.m02, &m.R.m10, &m.R.m11,
                          &m.R.m12,  &m.R.m20,  &m.R.m21,  &m.R.m22, &m.t.x,   &m.t.y,   &m.t.z};
    for (int i = 0; i < 15; ++i)
        f[i] = fields[i];
}

}  // namespace

long VtnTextureMap::SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error, short embed)
{
    try {
        stream.WriteValue<uint8_t>(RecordVersion);
        stream.WriteValue<int32_t>(static_cast<int32_t>(m_Kind));
        GPointDouble offset = m_Offset;
        Matrix3x4 matrix = m_Matrix;
        double* f[15];
        MatrixFields(offset, matrix, f);
        for (double* d : f)
            stream.WriteValue<double>(*d);
        stream.WriteValue<uint8_t>(m_Texture ? 1 : 0);
        if (m_Texture)
            return m_Texture->BinSave(stream, progress, error, embed);
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

VtnTextureMap* VtnTextureMap::LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        if (stream.ReadValue<uint8_t>() != RecordVersion)
            throw E_VersionFormat();
        const long kind = stream.ReadValue<int32_t>();
        GPointDouble offset;
        Matrix3x4 matrix;
        double* f[15];
        MatrixFields(offset, matrix, f);
        for (double* d : f)
            *d = stream.ReadValue<double>();
        VtnTexture* photo = nullptr;
        if (stream.ReadValue<uint8_t>() != 0) {
            photo = VtnTexture::LoadFromExternalFile(stream, progress, error);
            if (!photo)
                return nullptr;
        }
        // A reference held here frees the photo should the projection not
        // come to be; once it exists, the projection holds the only one.
        if (photo)
            photo->IncrementRefCnt();
        VtnTextureMap* map;
        try {
            map = new VtnTextureMap(kind, photo, offset, matrix);
        } catch (...) {
            if (photo)
                photo->DecrementRefCnt();
            throw;
        }
        if (photo)
            photo->DecrementRefCnt();
        return map;
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}

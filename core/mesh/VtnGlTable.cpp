#include "core/mesh/VtnGlTable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"

namespace {

template <class T>
T* CopyArray(const T* src, std::size_t count)
{
    if (src == nullptr)
        return nullptr;
    const std::size_t bytes = count * sizeof(T);
    T* dst = static_cast<T*>(std::malloc(bytes > 0 ? bytes : 1));
    if (dst == nullptr)
        throw E_NotEnoughMemory();
    if (bytes > 0)
        std::memcpy(dst, src, bytes);
    return dst;
}

// The triangle normal of the mesh, (c1 - c0) x (c2 - c1), of the first
// triangle; the zero vector when its indices leave the vertex array.
GVector3 FirstTriangleNormal(const VtnGlTable& t)
{
    const uint16_t* ix = t.m_Indices;
    if (ix[0] >= t.m_NbVertices || ix[1] >= t.m_NbVertices || ix[2] >= t.m_NbVertices)
        return GVector3();
    const GPointDouble c0(t.m_Positions[ix[0]]);
    const GPointDouble c1(t.m_Positions[ix[1]]);
    const GPointDouble c2(t.m_Positions[ix[2]]);
    return (c1 - c0) ^ (c2 - c1);
}

int16_t TruncateToShort(double v)
{
    // Truncation as the stored form asks; the clamp only keeps the
    // conversion defined for a value just past the range.
    if (v >= 32767.0)
        return 32767;
    if (v <= -32768.0)
        return -32768;
    return static_cast<int16_t>(v);
}

} // namespace

VtnGlTable::VtnGlTable(uint16_t* indices, GPointSimple* positions, int16_t* normals, unsigned char* colours,
                       float* values, float* texCoords, unsigned int nbTriangles, unsigned int nbVertices,
                       VtnTexture* texture)
    : m_Indices(indices), m_Positions(positions), m_Normals(normals), m_Colours(colours), m_Values(values),
      m_TexCoords(texCoords), m_NbTriangles(nbTriangles), m_NbVertices(nbVertices), m_Texture(texture)
{
}

VtnGlTable::VtnGlTable(const VtnGlTable& other)
    : m_Indices(nullptr), m_Positions(nullptr), m_Normals(nullptr), m_Colours(nullptr), m_Values(nullptr),
      m_TexCoords(nullptr), m_NbTriangles(other.m_NbTriangles), m_NbVertices(other.m_NbVertices),
      m_Texture(other.m_Texture)
{
    const std::size_t nt = other.m_NbTriangles, nv = other.m_NbVertices;
    try {
        m_Indices = CopyArray(other.m_Indices, 3 * nt);
        m_Positions = CopyArray(other.m_Positions, nv);
        m_Normals = CopyArray(other.m_Normals, 3 * nv);
        m_Colours = CopyArray(other.m_Colours, 3 * nv);
        m_Values = CopyArray(other.m_Values, nv);
        m_TexCoords = CopyArray(other.m_TexCoords, 2 * nv);
    } catch (...) {
        FreeArrays();
        throw;
    }
}

VtnGlTable::~VtnGlTable()
{
    FreeArrays();
}

void VtnGlTable::FreeArrays()
{
    std::free(m_Indices);
    std::free(m_Positions);
    std::free(m_Normals);
    std::free(m_Colours);
    std::free(m_Values);
    std::free(m_TexCoords);
    m_Indices = nullptr;
    m_Positions = nullptr;
    m_Normals = nullptr;
    m_Colours = nullptr;
    m_Values = nullptr;
    m_TexCoords = nullptr;
}

void VtnGlTable::Invert()
{
    if (m_Normals != nullptr) {
        for (std::size_t i = 0, n = 3 * static_cast<std::size_t>(m_NbVertices); i < n; ++i)
            m_Normals[i] = static_cast<int16_t>(-m_Normals[i]);
    }
    if (m_Indices != nullptr) {
        for (std::size_t t = 0; t < m_NbTriangles; ++t)
            std::swap(m_Indices[3 * t], m_Indices[3 * t + 1]);
    }
}

VtnGlTable& VtnGlTable::operator+=(const GVector3& v)
{
    if (m_NbTriangles == 0 || m_NbVertices == 0)
        return *this;
    for (unsigned int i = 0; i < m_NbVertices; ++i)
        m_Positions[i] += v;
    return *this;
}

VtnGlTable& VtnGlTable::operator*=(const Matrix3x4& m)
{
    if (m_NbTriangles == 0 || m_NbVertices == 0)
        return *this;

    GVector3 before = FirstTriangleNormal(*this);

    for (unsigned int i = 0; i < m_NbVertices; ++i)
        m_Positions[i] *= m;

    for (unsigned int i = 0; i < m_NbVertices; ++i) {
        int16_t* c = m_Normals + 3 * static_cast<std::size_t>(i);
        const float a = c[0], b = c[1], d = c[2];
        const float len = std::sqrt(a * a + b * b + d * d);
        GVector3 n(a, b, d);
        n *= m.R;
        const double lenAfter = n.Norm();
        const double scale = lenAfter == 0.0 ? 1.0 : len / lenAfter;
        c[0] = TruncateToShort(n.x * scale);
        c[1] = TruncateToShort(n.y * scale);
        c[2] = TruncateToShort(n.z * scale);
    }

    // A mirror turns the first triangle's winding normal against the turned
    // normal; reversing every triangle keeps the fronts counter-clockwise.
    before *= m.R;
    const GVector3 after = FirstTriangleNormal(*this);
    if (before * after < 0.0) {
        for (std::size_t t = 0; t < m_NbTriangles; ++t)
            std::swap(m_Indices[3 * t + 1], m_Indices[3 * t + 2]);
    }
    return *this;
}

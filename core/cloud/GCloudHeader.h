#pragma once
// GCloudHeader: the header of a cloud. Its fields are, in order, the first
// 120 bytes of an NSD image (offsets in the comments).
#include <cstdint>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API GCloudHeader {
public:
    enum { ImageBytes = 120 };
    static constexpr float Marker = 123456.0f;

    GCloudHeader() { Init(); }
    // Zero marker, kind, origin and free vector; the empty box; scale 1; count 0.
    void Init();
    // A corner in world coordinates: each coordinate rounded to float, then
    // scale x (corner + origin).
    GPointDouble GetLowerPoint() const;
    GPointDouble GetUpperPoint() const;
    // The largest extent of the world box.
    double GetMaxDimension() const;
    // Stored coordinates to world, scale x (stored + origin), and back,
    // world / scale - origin, both in double; the points keep the stored
    // form rounded to float. Every conversion of the cloud goes through
    // these two, so that results computed either side stay bit-identical.
    GPointDouble StoredToWorld(const GPointDouble& p) const
    {
        return GPointDouble(m_Scale * (p.x + m_Origin.x), m_Scale * (p.y + m_Origin.y), m_Scale * (p.z + m_Origin.z));
    }
    GPointDouble WorldToStored(const GPointDouble& p) const
    {
        return GPointDouble(p.x / m_Scale - m_Origin.x, p.y / m_Scale - m_Origin.y, p.z / m_Scale - m_Origin.z);
    }

    // The 120-byte image, little-endian.
    void ToBytes(unsigned char out[ImageBytes]) const;
    void FromBytes(const unsigned char in[ImageBytes]);

    float m_Marker;          // 0
    int16_t m_Kind;          // 4
    GPointDouble m_Lower;    // 8, stored coordinates
    GPointDouble m_Upper;    // 32
    GPointDouble m_Origin;   // 56
    GVector3 m_Free;         // 80
    double m_Scale;          // 104
    uint32_t m_Count;        // 112
};

/*
 * Converts a cloud's header between its fields and a fixed byte image, and derives the world box
 * from the stored corners. Writing and reading use the same offsets, so a change to one must be
 * matched in the other. Neither validates: the NSD reader checks marker and finiteness on a
 * temporary header before adopting it.
 */
#include "core/cloud/GCloudHeader.h"

#include <algorithm>
#include <cstring>

#include "core/runtime/GPointSimple.h"

namespace {

void PutTriple(unsigned char* p, double a, double b, double c)
{
    std::memcpy(p, &a, 8);
    std::memcpy(p + 8, &b, 8);
    std::memcpy(p + 16, &c, 8);
}

void GetTriple(const unsigned char* p, double& a, double& b, double& c)
{
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    std::memcpy(&c, p + 16, 8);
}

}  // namespace

void GCloudHeader::Init()
{
    m_Marker = 0.0f;
    m_Kind = 0;
    // Sets both corners, since both are passed as arguments.
    m_Lower.BoundingBox_Init(m_Lower, m_Upper);
    m_Origin = GPointDouble(0.0, 0.0, 0.0);
    m_Free = GVector3(0.0, 0.0, 0.0);
    m_Scale = 1.0;
    m_Count = 0;
}

GPointDouble GCloudHeader::GetLowerPoint() const { return StoredToWorld(GPointSimple(m_Lower)); }

GPointDouble GCloudHeader::GetUpperPoint() const { return StoredToWorld(GPointSimple(m_Upper)); }

double GCloudHeader::GetMaxDimension() const
{
    const GPointDouble a = GetLowerPoint(), b = GetUpperPoint();
    // The origin cancels out, up to rounding: stored x from 1 to 4 at scale 2 gives 6.
    return std::max({b.x - a.x, b.y - a.y, b.z - a.z});
}

void GCloudHeader::ToBytes(unsigned char out[ImageBytes]) const
{
    // Bytes 6-7 and 116-119 belong to no field; this keeps them zero instead of indeterminate.
    std::memset(out, 0, ImageBytes);
    std::memcpy(out, &m_Marker, 4);
    std::memcpy(out + 4, &m_Kind, 2);
    PutTriple(out + 8, m_Lower.x, m_Lower.y, m_Lower.z);
    // A triple takes 24 bytes, hence 8, 32, 56, 80 and then 104.
    PutTriple(out + 32, m_Upper.x, m_Upper.y, m_Upper.z);
    PutTriple(out + 56, m_Origin.x, m_Origin.y, m_Origin.z);
    PutTriple(out + 80, m_Free.x, m_Free.y, m_Free.z);
    std::memcpy(out + 104, &m_Scale, 8);
    std::memcpy(out + 112, &m_Count, 4);
}

void GCloudHeader::FromBytes(const unsigned char in[ImageBytes])
{
    std::memcpy(&m_Marker, in, 4);
    std::memcpy(&m_Kind, in + 4, 2);
    GetTriple(in + 8, m_Lower.x, m_Lower.y, m_Lower.z);
    GetTriple(in + 32, m_Upper.x, m_Upper.y, m_Upper.z);
    GetTriple(in + 56, m_Origin.x, m_Origin.y, m_Origin.z);
    GetTriple(in + 80, m_Free.x, m_Free.y, m_Free.z);
    std::memcpy(&m_Scale, in + 104, 8);
    std::memcpy(&m_Count, in + 112, 4);
}

/*
 * Makes a point usable as an entity by joining the coordinates of GPointDouble to the queue and
 * lock of GComp. Copying and assignment carry over the coordinates alone. Picking writes the point
 * into the record passed from entity to entity, and only when it beats the hit already there.
 */
#include "core/runtime/GPointComp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/runtime/BinChunk.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/ReadWrite.h"

VTN_BLOCKPOOL_DEFINE(GPointComp, 1024)

namespace {

GComp* CreatePointComp()
{
    return new GPointComp();
}

[[maybe_unused]] const long s_Registered = GCompCreator::Register(GPointComp::ChunkType, &CreatePointComp);

}  // namespace

GPointComp::GPointComp() : GComp(), GPointDouble() {}

GPointComp::GPointComp(const GPointDouble& point) : GComp(), GPointDouble(point) {}

GPointComp::GPointComp(const GPointComp& other) : GComp(), GPointDouble(other) {}

GPointComp& GPointComp::operator=(const GPointComp& other)
{
    GPointDouble::operator=(other);
    return *this;
}

GPointComp::~GPointComp() = default;

long GPointComp::BinSave(ReadWrite& stream, Thermometer* progress, char* error)
{
    BinChunk chunk;
    try {
        chunk.BeginWrite(stream, ChunkType);
        GComp::BinSave(stream, progress, nullptr);
        // The version byte and three doubles make 25 bytes, sent in one write. The doubles start
        // at offset 1, which is unaligned, hence memcpy.
        uint8_t body[1 + 3 * sizeof(double)];
        body[0] = ClassVersion;
        std::memcpy(body + 1, &x, sizeof(double));
        std::memcpy(body + 1 + sizeof(double), &y, sizeof(double));
        std::memcpy(body + 1 + 2 * sizeof(double), &z, sizeof(double));
        if (stream.WriteNext(body, sizeof body) != 0)
            throw E_PrematureEOF();
        chunk.EndWrite();
        return 0;
    } catch (...) {
        chunk.EndWriteAfterFailure();
        return ErrorToBuffer(error);
    }
}

long GPointComp::BinRead(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        const long base = GComp::BinRead(stream, progress, nullptr);
        if (base != 0)
            return base;
        uint8_t version;
        if (stream.ReadNext(&version, 1) != 0)
            return 2;
        if (version != ClassVersion)
            return 3;
        // A stream that ends inside the coordinates is an error, not the 2 given for a missing
        // version byte. The point changes only once all 24 bytes are in.
        double xyz[3];
        if (stream.ReadNext(xyz, sizeof xyz) != 0)
            throw E_PrematureEOF();
        Init(xyz[0], xyz[1], xyz[2]);
        return 0;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

GComp* GPointComp::GetCopy() const
{
    return new GPointComp(*this);
}

void GPointComp::operator+=(const GVector3& translation)
{
    GPointDouble::operator+=(translation);
}

void GPointComp::operator*=(const Matrix3x4& transform)
{
    Matrix3x4::ProductMatrixPoint(transform, *this, *this);
}

long GPointComp::IsSelected(GCompSel& sel)
{
    if (!(sel.m_KindMask & GCompSel::KindPoint))
        return 0;
    const GPointDouble& p = *this;
    if (sel.m_Direction) {
        // The direction has unit length, so the cross product is as long as the point's distance
        // from the ray. For direction (0,0,1) and offset (3,4,10) its square is 25, which a
        // tolerance of 5 still accepts.
        const GVector3 off = (*sel.m_Direction) ^ (p - sel.m_Point);
        if (off * off > sel.m_Tolerance * sel.m_Tolerance)
            return 0;
    }
    if (sel.m_ProjPoint) {
        const GPointDouble& q = *sel.m_ProjPoint;
        if (sel.m_Direction) {
            // Positive when this point lies behind the recorded hit. With tolerance 2 and a
            // polyline hit at depth 10, a point at depth 11.5 replaces it and one at 13 does not.
            const float t = static_cast<float>((*sel.m_Direction) * (p - q));
            // A point near a picked polyline wins over it.
            if (sel.m_SelPolyline ? t > sel.m_Tolerance : t > 0.0f)
                return 0;
        } else if (GPointDouble::DistSquare(q, sel.m_Point) <= GPointDouble::DistSquare(p, sel.m_Point)) {
            return 0;
        }
    }
    // The one step that allocates comes first, so a failure leaves the record describing the
    // previous hit.
    sel.SetProjPoint(p);
    sel.m_SelPoint = this;
    sel.m_SelComp = this;
    // Cleared so that no triangle or polyline of an earlier hit is left beside this point.
    sel.m_SelTriangle = nullptr;
    sel.m_SelPolyline = nullptr;
    sel.m_SelIndex = 0;
    return 1;
}

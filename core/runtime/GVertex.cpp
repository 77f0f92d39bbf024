/*
 * Packs unit normals into the 32-bit attribute word, unpacks them, and routes vertex memory
 * between block pools and the C heap. The setters for vectors, bytes and sums meet in PackNormal,
 * except that a null sum stores a fixed word; the getters read through UnpackNormal. The dominant
 * component is not stored, only its axis and sign: its size is worked out again from unit length,
 * so a normal must be of unit length when packed. A pool of another vertex type must be registered
 * before its vertices are deleted through GVertex.
 */
#include "core/runtime/GVertex.h"

#include <atomic>
#include <cmath>

#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVertex1.h"

namespace {

// The float nearest sqrt(1/2), used as a double: the scale of the stored
// components.
const double kComponentScale = double(0.70710677f);

const uint32_t kKeptBits = 0x6Fu;      // bits 0-3, 5, 6
const uint32_t kTypeBit = 0x10u;
const uint32_t kPositiveBit = 0x80u;
const uint32_t kAxisMask = 0x300u;

// Rounds half away from zero, since the cast truncates after the half is added. For 0.6 the
// quotient is about 868.04, so 868 is stored; -0.6 gives -868.
int32_t QuantiseComponent(double c)
{
    double v = c * 1023.0 / kComponentScale;
    v += c > 0.0 ? 0.5 : -0.5;
    return static_cast<int32_t>(v);
}

double ComponentOf(uint32_t field)
{
    // The caller only shifts the word, so bits of the other component may still sit above these
    // 11. Bit 10 is the sign: 1180 becomes 1180 - 2048 = -868, which gives about -0.59997.
    int32_t f = static_cast<int32_t>(field & 0x7FFu);
    if (f & 0x400)
        f -= 0x800;
    return f * kComponentScale / 1023.0;
}

// The attribute word with the normal n (not normalised here) and the type.
uint32_t PackNormal(uint32_t word, double x, double y, double z, unsigned long type)
{
    // Clears the old axis, sign and components, because the new ones are merged in with OR.
    word = (word & kKeptBits) | (static_cast<uint32_t>(type & 1u) << 4);
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    uint32_t axis;
    double dominant, c1, c2;
    // Ties go to the later axis: (1, 1, 0) takes y and (1, 0, 1) takes z. A zero vector also ends
    // at z, and would unpack as (0, 0, 1).
    if (ax > ay && ax > az) {
        axis = 1;
        dominant = x;
        c1 = y;
        c2 = z;
    } else if (ax <= ay && ay > az) {
        axis = 2;
        dominant = y;
        c1 = x;
        c2 = z;
    } else {
        axis = 3;
        dominant = z;
        c1 = x;
        c2 = y;
    }
    if (dominant >= 0.0)
        word |= kPositiveBit;
    word |= axis << 8;
    // The mask cuts a negative value to 11 bits; without it the sign bits would run over the
    // second component.
    word |= (static_cast<uint32_t>(QuantiseComponent(c1)) & 0x7FFu) << 10;
    word |= (static_cast<uint32_t>(QuantiseComponent(c2)) & 0x7FFu) << 21;
    return word;
}

GVector3 UnpackNormal(uint32_t word)
{
    const uint32_t axis = (word & kAxisMask) >> 8;
    if (axis == 0)
        return GVector3();
    const double a = ComponentOf(word >> 10);
    const double b = ComponentOf(word >> 21);
    // Words read from files may hold any fields: never a NaN.
    const double r = 1.0 - a * a - b * b;
    // With both fields at -1024 each square is about 0.501, so r falls just below zero and d
    // becomes 0.
    double d = r > 0.0 ? std::sqrt(r) : 0.0;
    if (!(word & kPositiveBit))
        d = -d;
    switch (axis) {
    case 1:
        return GVector3(d, a, b);
    case 2:
        return GVector3(a, d, b);
    default:
        return GVector3(a, b, d);
    }
}

// For components in -1..1 the result stays in -127..127: 1.0 gives 127.5, which truncates to 127.
signed char ByteOf(double c)
{
    float v = static_cast<float>(c) * 127.0f;
    v += v >= 0.0f ? 0.5f : -0.5f;
    return static_cast<signed char>(static_cast<int>(v));
}

// Slots fill from index 0 and are not emptied here. Static storage starts them as null before any
// initialiser runs, so pools can register during start-up.
const int kMaxOtherPools = 8;
std::atomic<BlockPool*> g_OtherPools[kMaxOtherPools];

}  // namespace

BlockPool& GVertex::GetBlockPool()
{
    // Built on the first call, so static initialisers elsewhere can already allocate vertices.
    static BlockPool pool(sizeof(GVertex), 1024);
    return pool;
}

void* GVertex::operator new(std::size_t size) { return VtnBlockPoolDetail::PoolNew(GetBlockPool(), size); }

void GVertex::operator delete(void* p)
{
    if (!p)
        return;
    if (GetBlockPool().Contains(p)) {
        GetBlockPool().Free(p);
        return;
    }
    if (GVertex1::GetBlockPool().Contains(p)) {
        GVertex1::GetBlockPool().Free(p);
        return;
    }
    for (int i = 0; i < kMaxOtherPools; ++i) {
        // The acquire load pairs with the exchange in RegisterVertexPool, so a pool seen here is
        // seen fully built.
        BlockPool* pool = g_OtherPools[i].load(std::memory_order_acquire);
        if (pool && pool->Contains(p)) {
            pool->Free(p);
            return;
        }
    }
    // Vertices made with the file and line form of new come from the heap and end here under a
    // plain delete.
    VtnBlockPoolDetail::HeapDelete(p);
}

void* GVertex::operator new[](std::size_t size) { return VtnBlockPoolDetail::HeapNew(size); }

void GVertex::operator delete[](void* p) { VtnBlockPoolDetail::HeapDelete(p); }

void* GVertex::operator new(std::size_t size, const char*, int) { return VtnBlockPoolDetail::HeapNew(size); }

// The form the language picks when a constructor throws after the file and line new.
void GVertex::operator delete(void* p, const char*, int) { VtnBlockPoolDetail::HeapDelete(p); }

// The low init_priority number constructs this object ahead of static objects that have no
// priority.
static VtnBlockPoolDetail::EarlyPool s_GVertexEarlyPool __attribute__((init_priority(101)))(&GVertex::GetBlockPool);

long GVertex::RegisterVertexPool(BlockPool& pool)
{
    for (int i = 0; i < kMaxOtherPools; ++i) {
        // Set again for each slot, because a failed exchange overwrites it with the slot's
        // occupant; that is how the second test recognises a pool already registered.
        BlockPool* expected = nullptr;
        if (g_OtherPools[i].compare_exchange_strong(expected, &pool, std::memory_order_acq_rel) ||
            expected == &pool)
            return 1;
    }
    return 0;
}

GVertex::GVertex(const GPointSimple& p)
    : GPointDouble(p), m_Index(NoIndex), m_WorkInt(0), m_Attrib(InitialAttrib), m_WorkPtr(nullptr)
{
}

GVertex::GVertex(const GPointDoubleCol& p)
    : GPointDouble(p), color(p.color), m_Index(NoIndex), m_WorkInt(0), m_Attrib(InitialAttrib), m_WorkPtr(nullptr)
{
}

void GVertex::NormalCompressedSet(const GVector3& normal, unsigned long type)
{
    m_Attrib = PackNormal(m_Attrib, normal.x, normal.y, normal.z, type);
}

void GVertex::NormalCompressedSet(const signed char c[3], unsigned long type)
{
    // A byte of -128 gives slightly more than 1 in size; normalising takes that out before
    // packing.
    GVector3 n(c[0] / 127.0, c[1] / 127.0, c[2] / 127.0);
    NormalCompressedSet(n.SetNormed(), type);
}

GVector3 GVertex::NormalCompressedGet() const { return UnpackNormal(m_Attrib); }

long GVertex::NormalCompressedGet(GVector3& normal, long) const
{
    normal = UnpackNormal(m_Attrib);
    return NormalCompressedType();
}

long GVertex::NormalCompressedGet(signed char c[3]) const { return NormalCompressedGet(c[0], c[1], c[2]); }

long GVertex::NormalCompressedGet(signed char& c0, signed char& c1, signed char& c2) const
{
    const GVector3 n = UnpackNormal(m_Attrib);
    c0 = ByteOf(n.x);
    c1 = ByteOf(n.y);
    c2 = ByteOf(n.z);
    return NormalCompressedType();
}

long GVertex::NormalCompressedType() const
{
    // The type bit alone cannot tell type 0 from no normal, so the axis is tested first.
    if (!(m_Attrib & kAxisMask))
        return -1;
    return (m_Attrib & kTypeBit) ? 1 : 0;
}

void GVertex::NormalCompressedInvert()
{
    // Negates within 11 bits: 868 becomes 1180, which reads as -868. The values 0 and -1024 map to
    // themselves.
    const uint32_t f1 = (0u - ((m_Attrib >> 10) & 0x7FFu)) & 0x7FFu;
    const uint32_t f2 = (0u - ((m_Attrib >> 21) & 0x7FFu)) & 0x7FFu;
    m_Attrib = ((m_Attrib & 0x3FFu) ^ kPositiveBit) | (f1 << 10) | (f2 << 21);
}

uint32_t GVertex::NormalCompressedFromChar(uint32_t older)
{
    const signed char c[3] = {static_cast<signed char>((older >> 8) & 0xFFu),
                              static_cast<signed char>((older >> 16) & 0xFFu),
                              static_cast<signed char>((older >> 24) & 0xFFu)};
    // Returning here keeps a zero vector away from PackNormal, which would store it as a normal
    // along z.
    if (c[0] == 0 && c[1] == 0 && c[2] == 0)
        return older & ~kAxisMask;
    GVector3 n(c[0] / 127.0, c[1] / 127.0, c[2] / 127.0);
    n.SetNormed();
    // The type moves down to bit 0, where PackNormal reads it; bit 7 is set afresh from the
    // normal.
    return PackNormal(older, n.x, n.y, n.z, (older & kTypeBit) >> 4);
}

void GVertex::NormalCompressedSet(const NormalSum& sum)
{
    const float sx = float(sum.s[0]), sy = float(sum.s[1]), sz = float(sum.s[2]);
    const float square = sx * sx + sy * sy + sz * sz;
    // The sums are integers, so any other sum has a square of at least 1 and only the exact zero
    // sum passes.
    if (square <= 1e-15f) {
        // Bit 7 is clear in the fixed word, so the earlier sign stays and x unpacks as about 0.82
        // or -0.82.
        m_Attrib = (m_Attrib & (kKeptBits | kPositiveBit)) | FixedNormalWord;
        return;
    }
    const float length = std::sqrt(square);
    NormalCompressedSet(GVector3(sx / length, sy / length, sz / length), 1);
}

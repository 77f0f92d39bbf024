#pragma once
// GVertex: a point with a colour word, its position in its mesh's vertex
// table, two work fields that algorithms borrow for one call, and a 32-bit
// attribute word:
//   bit 0       select bit
//   bits 1-3    attribute bits 1, 2, 3
//   bit 4       normal type (chosen by whoever stores the normal)
//   bits 5-6    kept by every operation here, used by none
//   bit 7       1 when the dominant component of the normal is >= 0
//   bits 8-9    dominant axis of the normal: 0 none, 1 x, 2 y, 3 z
//   bits 10-20  first other component, 11-bit two's complement
//   bits 21-31  second other component, 11-bit two's complement
// The other components are (y, z), (x, z) or (x, y) by the axis, each stored
// as round(c x 1023 / k) with k the float nearest sqrt(1/2): a non-dominant
// component of a unit vector never exceeds sqrt(1/2), so it fits -1023..1023.
#include <cstddef>
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GPointSimple;
class GPointDoubleCol;

class VTNCORE_API GVertex : public GPointDouble {
public:
    // The pooled operators of VTN_BLOCKPOOL_CLASS, except that operator
    // delete serves several pools.
    static BlockPool& GetBlockPool();
    static void* operator new(std::size_t size);
    // Gives p back to whichever vertex pool holds it (GVertex, GVertex1 or a
    // pool registered with RegisterVertexPool); anything else goes to the C
    // heap.
    static void operator delete(void* p);
    static void* operator new[](std::size_t size);
    static void operator delete[](void* p);
    static void* operator new(std::size_t size, const char* file, int line);
    static void operator delete(void* p, const char* file, int line);
    static void* operator new(std::size_t, void* place) { return place; }
    static void operator delete(void*, void*) {}

    // The position of a vertex that is in no table.
    static constexpr uint32_t NoIndex = 4000000000u;
    // The attribute word of a new vertex: selected, no normal.
    static constexpr uint32_t InitialAttrib = 1u;
    // The packed normal given to a vertex whose triangles' normals cancel
    // out (or that has none): type 1, x dominant, stored components 590 and
    // 591; bit 7 (the sign of x) is the vertex's own.
    static constexpr uint32_t FixedNormalWord = 0x49E93910u;

    GVertex() : m_Index(NoIndex), m_WorkInt(0), m_Attrib(InitialAttrib), m_WorkPtr(nullptr) {}
    GVertex(double px, double py, double pz)
        : GPointDouble(px, py, pz), m_Index(NoIndex), m_WorkInt(0), m_Attrib(InitialAttrib), m_WorkPtr(nullptr)
    {
    }
    GVertex(const GPointDouble& p)
        : GPointDouble(p), m_Index(NoIndex), m_WorkInt(0), m_Attrib(InitialAttrib), m_WorkPtr(nullptr)
    {
    }
    GVertex(const GPointSimple& p);
    GVertex(const GPointDoubleCol& p);
    // Point, colour and attribute word; the copy is in no table and has
    // clear work fields.
    GVertex(const GVertex& v)
        : GPointDouble(v), color(v.color), m_Index(NoIndex), m_WorkInt(0), m_Attrib(v.m_Attrib), m_WorkPtr(nullptr)
    {
    }
    GVertex& operator=(const GVertex&) = default;

    // Lets the larger vertex records of other code (built on GVertex, with
    // pools of their own) be deleted through a GVertex pointer. Call it from
    // the static initialiser of that pool; at most 8 pools are kept. 1 when
    // registered or already known, 0 when the list is full.
    static long RegisterVertexPool(BlockPool& pool);

    // Each setter stores the lowest bit of its argument; each getter gives 0 or 1.
    void SetAttribSelect(unsigned int b) { SetBit(0, b); }
    unsigned int GetAttribSelect() const { return m_Attrib & 1u; }
    void SetAttribBit1(unsigned int b) { SetBit(1, b); }
    unsigned int GetAttribBit1() const { return (m_Attrib >> 1) & 1u; }
    void SetAttribBit2(unsigned int b) { SetBit(2, b); }
    unsigned int GetAttribBit2() const { return (m_Attrib >> 2) & 1u; }
    void SetAttribBit3(unsigned int b) { SetBit(3, b); }
    unsigned int GetAttribBit3() const { return (m_Attrib >> 3) & 1u; }

    // Packs a unit normal and its type (lowest bit); bits 0-3, 5 and 6 are kept.
    // The vector is not normalised here.
    void NormalCompressedSet(const GVector3& normal, unsigned long type);
    // (c0, c1, c2) / 127 normalised, then packed.
    void NormalCompressedSet(const signed char c[3], unsigned long type);
    // The unpacked normal; the zero vector when there is none.
    GVector3 NormalCompressedGet() const;
    // The normal and its type; with no normal, the zero vector and -1. The
    // second argument is not used.
    long NormalCompressedGet(GVector3& normal, long unused = 0) const;
    // Each component times 127 (in float), rounded half away from zero, and
    // the type; with no normal, zeros and -1.
    long NormalCompressedGet(signed char c[3]) const;
    long NormalCompressedGet(signed char& c0, signed char& c1, signed char& c2) const;
    // -1 without a normal, else the type bit.
    long NormalCompressedType() const;
    // The opposite normal: both stored components negated, bit 7 flipped.
    void NormalCompressedInvert();
    // Removes the normal (axis bits cleared); everything else kept.
    void NormalCompressedReset() { m_Attrib &= ~0x300u; }
    // The attribute word of an older form (byte 0 flags, bytes 1-3 the normal
    // as signed bytes scaled by 127) turned into the packed form.
    static uint32_t NormalCompressedFromChar(uint32_t older);

    // Sums of the normal bytes of the triangles around a vertex, from which
    // the vertex takes its packed normal. 32-bit, so that any number of
    // triangles (each adding up to 127 per component) can be summed.
    struct NormalSum {
        int32_t s[3] = {0, 0, 0};
        void Add(const signed char c[3])
        {
            s[0] += c[0];
            s[1] += c[1];
            s[2] += c[2];
        }
    };
    // The normal of the summed direction, of type 1; when the sum is (nearly)
    // null, the fixed normal word.
    void NormalCompressedSet(const NormalSum& sum);

    ColorValue color;
    uint32_t m_Index;     // position in the mesh's vertex table, NoIndex when in none
    int32_t m_WorkInt;    // free for algorithms; 0 after construction
    // Ahead of the pointer, so that the four 32-bit words fill 16 bytes and
    // a mesh vertex (GVertex1) takes 64 bytes instead of 72.
    uint32_t m_Attrib;
    void* m_WorkPtr;      // free for algorithms; null after construction

private:
    void SetBit(unsigned int bit, unsigned int b) { m_Attrib = (m_Attrib & ~(1u << bit)) | ((b & 1u) << bit); }
};

// The binary mesh stream: one mesh with its neighbour links, so that reading
// needs no topology rebuild. Every value is little-endian and unpadded; the
// format code (always negative) tells which fields each record holds.
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/MeshLinkRepair.h"
#include "core/mesh/PoolRecords.h"
#include "core/mesh/SoupPlan.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"

static_assert(std::endian::native == std::endian::little, "records are copied as they are held in memory");
static_assert(sizeof(ColorValue) == 4 && std::is_trivially_copyable_v<ColorValue>, "the colour word is stored whole");

namespace {

GComp* CreatePolyhedron()
{
    return new GPolyhedron;
}

[[maybe_unused]] const long s_Registered = GCompCreator::Register(GPolyhedron::ChunkType, &CreatePolyhedron);

// Format codes: -1 is the oldest; each lower code adds fields (see the
// record layouts below). The writer produces -2, -3 or -7 only.
constexpr int32_t CodePlain = -2;
constexpr int32_t CodeTyped = -3;
constexpr int32_t CodeFull = -7;
constexpr int32_t OldestCode = -1;
constexpr int32_t NewestCode = -7;

// Meshes below this size are written and read without progress reports.
constexpr unsigned long ProgressThreshold = 10000;
// Type bits that announced the texture blocks before they had bytes of their
// own (codes -3 to -5).
constexpr short TextureBits = 0x0C;

constexpr unsigned CoordBytes = 3 * sizeof(double);
constexpr unsigned TriangleBytes = 6 * sizeof(int32_t);
constexpr unsigned TextureNumberBytes = 4;  // the number and three padding bytes
constexpr unsigned MaxVertexBytes = CoordBytes + 3 * sizeof(uint32_t);
// Records read from the stream at once, records room is made for before
// they are read, and the least a worker fills.
constexpr unsigned long RecordsPerRead = 65536;
constexpr unsigned long ReservedRecords = 1ul << 24;
constexpr std::size_t SliceRecords = 8192;

template <class T>
void Store(unsigned char*& p, T value)
{
    std::memcpy(p, &value, sizeof value);
    p += sizeof value;
}

template <class T>
T Load(const unsigned char*& p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

int32_t ChooseCode(const GPolyhedron& mesh)
{
    int32_t code = mesh.m_Type != 0 ? CodeTyped : CodePlain;
    const unsigned long n = mesh.m_Vertices.GetCount();
    if (n == 0)
        return code;
    if (mesh.m_Texture || mesh.m_TextureMaps.m_Count > 0)
        return CodeFull;
    // Normals of type 0 come from the scanner and cannot be recomputed from
    // the triangles, so a mesh that has them keeps them; a sample of three
    // vertices decides.
    for (const unsigned long i : {0ul, n - 1, (n - 1) / 2})
        if (mesh.m_Vertices.GetAt(i)->NormalCompressedType() == 0)
            return CodeFull;
    return code;
}

unsigned VertexRecordBytes(int32_t code, bool texture)
{
    if (code >= CodePlain)
        return CoordBytes;
    if (code == CodeTyped)
        return CoordBytes + sizeof(uint32_t);
    return CoordBytes + 2 * sizeof(uint32_t) + (texture ? 2 * sizeof(int16_t) : 0);
}

int32_t CountToStream(unsigned long count)
{
    if (count > static_cast<unsigned long>(INT32_MAX))
        throw E_ImpossibleOperation();
    return static_cast<int32_t>(count);
}

// A count read from the stream; records are created one by one as they are
// read, so a count larger than the data costs nothing before the data ends.
unsigned long CountFromStream(int32_t count)
{
    if (count < 0)
        throw E_UnknownFormat();
    return static_cast<unsigned long>(count);
}

bool HasNaN(const GVertex1* v)
{
    return std::isnan(v->x) || std::isnan(v->y) || std::isnan(v->z);
}

// Frees a mesh read in part; an exception during the freeing must not hide
// the one that stopped the reading.
void Discard(GPolyhedron* mesh)
{
    try {
        delete mesh;
    } catch (...) {
    }
}

// Drops the triangles that touch a vertex with a NaN coordinate (their
// neighbours get free edges), then those vertices.
void DropNaN(GPolyhedron& mesh)
{
    for (unsigned long i = mesh.m_Triangles.GetCount(); i-- > 0;) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        if (HasNaN(t->m_Vertex[0]) || HasNaN(t->m_Vertex[1]) || HasNaN(t->m_Vertex[2])) {
            mesh.UnregisterTriangle(t);
            delete t;
        }
    }
    for (unsigned long i = mesh.m_Vertices.GetCount(); i-- > 0;) {
        GVertex1* v = mesh.m_Vertices.GetAt(i);
        if (HasNaN(v)) {
            mesh.m_Vertices.RemoveElm(v, 0);
            delete v;
        }
    }
}

// A byte of the records read, left as it is when the array grows: the read
// overwrites it at once, and clearing it first would be one more pass over
// fresh pages.
struct RawByte {
    RawByte() {}
    unsigned char b;
};
using RecordBytes = WorkArray<RawByte>;

inline const unsigned char* At(const RecordBytes& records, std::size_t i)
{
    return &records[i].b;
}

// count records of recordBytes each, read a block at a time, so that the
// memory taken follows the data actually there (the room reserved at first
// is only address space until it is read into). With a pool, room for as
// many mesh records as were read is made in it after each block, its pages
// faulted on a worker while the next block is read.
RecordBytes ReadRecords(ReadWrite& stream, unsigned long count, unsigned recordBytes, ThermProgress& steps,
                        BlockPool* pool)
{
    RecordBytes records;
    records.reserve(std::size_t(std::min<unsigned long>(count, ReservedRecords)) * recordBytes);
    for (unsigned long i = 0; i < count;) {
        const unsigned long take = std::min<unsigned long>(RecordsPerRead, count - i);
        const std::size_t at = records.size();
        records.resize(at + std::size_t(take) * recordBytes);
        stream.ReadAll(&records[at].b, static_cast<unsigned int>(take * recordBytes));
        i += take;
        if (pool)
            pool->Prefault(i);
        steps.Progress(static_cast<double>(take), 2);
    }
    return records;
}

// Value k of the 32-bit values that start a triangle record.
inline int32_t RecordInt(const RecordBytes& records, std::size_t at, int k)
{
    int32_t value;
    std::memcpy(&value, At(records, at + 4 * static_cast<std::size_t>(k)), sizeof value);
    return value;
}

// Edge k of triangle i, linked to triangle n, runs the other way along an
// edge of n, which links back to i.
bool LinkSound(const RecordBytes& records, unsigned triangleBytes, std::size_t i,
               const int32_t* corner, int k, int32_t n)
{
    const std::size_t at = static_cast<std::size_t>(n) * triangleBytes;
    const int32_t from = corner[k], to = corner[(k + 1) % 3];
    for (int e = 0; e < 3; ++e)
        if (RecordInt(records, at, e) == to && RecordInt(records, at, (e + 1) % 3) == from)
            return RecordInt(records, at, 3 + e) == static_cast<int32_t>(i);
    return false;
}

bool CornersApart(const GTriangle1* t)
{
    const GVertex1* const* v = t->m_Vertex;
    return !Cmp::EqualR(*v[0], *v[1]) && !Cmp::EqualR(*v[0], *v[2]) && !Cmp::EqualR(*v[1], *v[2]);
}

// Triangle i is not its own neighbour and has no neighbour twice.
bool NeighboursApart(const int32_t* across, unsigned long nt, std::size_t i)
{
    int32_t n[3];
    for (int k = 0; k < 3; ++k) {
        const bool linked = across[k] >= 0 && static_cast<unsigned long>(across[k]) < nt;
        n[k] = linked ? across[k] : -1;
        if (n[k] == static_cast<int32_t>(i))
            return false;
    }
    return (n[0] < 0 || (n[0] != n[1] && n[0] != n[2])) && (n[1] < 0 || n[1] != n[2]);
}

// Where the records of one TakeRecords lie. The pool hands most of them out
// in runs of consecutive elements, so the record of a stored position is
// found by arithmetic from the start of its chunk, in a table small enough
// to stay in the cache, instead of by a random read of the pointer array; a
// chunk that straddles two runs is looked up in the array.
template <class T>
class RecordPlaces {
public:
    // Room for count records (this may raise).
    explicit RecordPlaces(std::size_t count)
        : m_All(nullptr), m_Stride(T::GetBlockPool().GetElementSize()),
          m_Start((count + ChunkRecords - 1) / ChunkRecords, nullptr)
    {
    }

    // Reads where the records lie; records holds the count given.
    void Locate(const WorkArray<T*>& records)
    {
        m_All = records.data();
        const std::size_t n = records.size();
        VtnParallelSlices(m_Start.size(), [&](std::size_t b, std::size_t e) {
            for (std::size_t c = b; c < e; ++c) {
                const std::size_t first = c * ChunkRecords, end = std::min(n, first + ChunkRecords);
                char* start = reinterpret_cast<char*>(records[first]);
                bool run = true;
                for (std::size_t i = first + 1; i < end && run; ++i)
                    run = reinterpret_cast<char*>(records[i]) == start + (i - first) * m_Stride;
                m_Start[c] = run ? start : nullptr;
            }
        }, 64);
    }

    T* operator[](std::size_t i) const
    {
        char* start = m_Start[i / ChunkRecords];
        return start ? reinterpret_cast<T*>(start + (i % ChunkRecords) * m_Stride) : m_All[i];
    }

private:
    static constexpr std::size_t ChunkRecords = 512;
    T* const* m_All;
    std::size_t m_Stride;
    std::vector<char*> m_Start;
};

// Room readied in the mesh pools while the records are read (from a thread
// other than the workers only, as BlockPool::Prefault asks); what no record
// took goes back when the load ends.
class PoolsReadied {
public:
    PoolsReadied() : m_On(VtnThreadFunc::SubmitGain() != 0) {}
    ~PoolsReadied()
    {
        if (!m_On)
            return;
        GVertex1::GetBlockPool().ReleasePrefaulted();
        GTriangle1::GetBlockPool().ReleasePrefaulted();
    }
    PoolsReadied(const PoolsReadied&) = delete;
    PoolsReadied& operator=(const PoolsReadied&) = delete;

    template <class T>
    BlockPool* For() const
    {
        return m_On ? &T::GetBlockPool() : nullptr;
    }

private:
    bool m_On;
};

}  // namespace

long GPolyhedron::SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        const int32_t code = ChooseCode(*this);
        const unsigned long nv = m_Vertices.GetCount();
        const unsigned long nt = m_Triangles.GetCount();
        const bool texture = code == CodeFull && m_Texture != nullptr;
        const bool textureMaps = code == CodeFull && m_TextureMaps.m_Count > 0;
        const bool typeTexture = (m_Type & TextureBits) != 0;

        Thermometer* therm = (nv >= ProgressThreshold || typeTexture) ? progress : nullptr;
        ThermProgress steps(therm, VtnString("Writing binary polyhedron..."), typeTexture && nv > 0 ? 2 : 1);

        stream.WriteValue<int32_t>(code);
        if (code == CodeTyped || code == CodeFull) {
            uint8_t type = static_cast<uint8_t>(m_Type & 0xFF);
            // Under -3 these bits announce texture blocks, which only -7
            // writes: left set they would make the stream unreadable.
            if (code == CodeTyped)
                type &= static_cast<uint8_t>(~TextureBits);
            stream.WriteValue<uint8_t>(type);
            stream.WriteValue<float>(m_GradientMin);
            stream.WriteValue<float>(m_GradientMax);
        }
        if (code == CodeFull) {
            stream.WriteValue<uint8_t>(texture ? 1 : 0);
            stream.WriteValue<uint8_t>(textureMaps ? 1 : 0);
        }

        stream.WriteValue<int32_t>(CountToStream(nv));
        // The new vertices and triangles by stored position: the records
        // name them by position, and the tables' own lookup walks their pages.
        std::vector<GVertex1*> vertexAt;
        const unsigned vertexBytes = VertexRecordBytes(code, texture);
        unsigned char record[MaxVertexBytes > TriangleBytes + TextureNumberBytes ? MaxVertexBytes
                                                                                 : TriangleBytes + TextureNumberBytes];
        for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
            const GVertex1* v = *it;
            unsigned char* p = record;
            Store<double>(p, v->x);
            Store<double>(p, v->y);
            Store<double>(p, v->z);
            if (code <= CodeTyped)
                Store<ColorValue>(p, v->color);
            if (code == CodeFull) {
                Store<uint32_t>(p, v->m_Attrib);
                if (texture) {
                    Store<int16_t>(p, v->u);
                    Store<int16_t>(p, v->v);
                }
            }
            stream.WriteAll(record, vertexBytes);
            steps.Progress(1, 2);
        }

        stream.WriteValue<int32_t>(CountToStream(nt));
        const unsigned triangleBytes = TriangleBytes + (textureMaps ? TextureNumberBytes : 0);
        for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            const GTriangle1* t = *it;
            unsigned char* p = record;
            for (const GVertex1* v : t->m_Vertex)
                Store<int32_t>(p, static_cast<int32_t>(v->m_Index));
            for (const GTriangle1* n : t->m_Neighbour)
                Store<int32_t>(p, n ? static_cast<int32_t>(n->m_Index) : -1);
            if (textureMaps) {
                Store<uint8_t>(p, t->m_TextureNumber);
                Store<uint8_t>(p, 0);
                Store<uint8_t>(p, 0);
                Store<uint8_t>(p, 0);
            }
            stream.WriteAll(record, triangleBytes);
            steps.Progress(1, 2);
        }

        stream.WriteValue<int32_t>(static_cast<int32_t>(m_PieceCount));

        if (texture) {
            stream.WriteValue<uint8_t>(1);
            long result;
            if (therm) {
                Thermometer sub(1.0f, 1, therm);
                result = m_Texture->BinSave(stream, &sub, error, 1);
            } else {
                result = m_Texture->BinSave(stream, nullptr, error, 1);
            }
            if (result != 0)
                return result;
        }
        if (textureMaps) {
            const unsigned long count = m_TextureMaps.m_Count;
            stream.WriteValue<uint32_t>(static_cast<uint32_t>(count));
            for (unsigned long i = 0; i < count; ++i) {
                long result;
                if (therm) {
                    Thermometer sub(0.5f / static_cast<float>(count), 0, therm);
                    result = m_TextureMaps.GetAt(i)->SaveInExternalFile(stream, &sub, error, 1);
                } else {
                    result = m_TextureMaps.GetAt(i)->SaveInExternalFile(stream, nullptr, error, 1);
                }
                if (result != 0)
                    return result;
            }
        }
        return 0;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

GPolyhedron* GPolyhedron::LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    GPolyhedron* mesh = nullptr;
    try {
        const int32_t code = stream.ReadValue<int32_t>();
        if (code > OldestCode || code < NewestCode)
            throw E_VersionFormat();

        mesh = new GPolyhedron;
        long type = 0;
        bool texture = false;
        bool textureMaps = false;
        if (code <= CodeTyped) {
            type = stream.ReadValue<uint8_t>();
            mesh->m_GradientMin = stream.ReadValue<float>();
            mesh->m_GradientMax = stream.ReadValue<float>();
            if (code <= -6) {
                texture = stream.ReadValue<uint8_t>() != 0;
                textureMaps = stream.ReadValue<uint8_t>() != 0;
            } else {
                texture = (type & 4) != 0;
                textureMaps = (type & 8) != 0;
                type &= 3;
            }
        }
        mesh->SetType(type);

        const unsigned long nv = CountFromStream(stream.ReadValue<int32_t>());
        const unsigned long totalSteps = 3 * static_cast<unsigned long long>(nv) > UINT_MAX ? UINT_MAX : 3 * nv;
        ThermProgress steps(nv >= ProgressThreshold ? progress : nullptr, VtnString("Reading binary polyhedron..."),
                            static_cast<unsigned int>(totalSteps));

        // The new vertices and triangles by stored position: the records
        // name them by position, and the tables' own lookup walks their pages.
        // The mesh is new: no search structure and no list of new triangles
        // waits for them, so they go straight into the tables. The records
        // of each kind are read whole first, a block at a time and never
        // beyond the records counted (a count larger than the data costs
        // nothing before the data ends); then the mesh records come from the
        // pool at once and are filled on the workers in one pass, which
        // spreads the fresh pages over them.
        const unsigned vertexBytes = VertexRecordBytes(code, texture);
        const unsigned triangleBytes = TriangleBytes + (textureMaps ? TextureNumberBytes : 0);
        PoolsReadied readied;
        RecordBytes records = ReadRecords(stream, nv, vertexBytes, steps, readied.For<GVertex1>());
        WorkArray<GVertex1*> vertexAt = TakeRecords<GVertex1>(nv);
        std::atomic<bool> nonFinite{false};
        VtnParallelSlices(nv, [&](std::size_t b, std::size_t e) {
            bool finite = true;
            for (std::size_t r = b; r < e; ++r) {
                auto* v = new (vertexAt[r]) GVertex1;
                const unsigned char* p = At(records, r * vertexBytes);
                v->x = Load<double>(p);
                v->y = Load<double>(p);
                v->z = Load<double>(p);
                finite = finite && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
                if (code <= CodeTyped)
                    v->color = Load<ColorValue>(p);
                if (code <= -4) {
                    const uint32_t attrib = Load<uint32_t>(p);
                    v->m_Attrib = code == CodeFull ? attrib : GVertex::NormalCompressedFromChar(attrib);
                    v->SetAttribSelect(1);
                    if (texture) {
                        v->u = Load<int16_t>(p);
                        v->v = Load<int16_t>(p);
                    }
                }
            }
            if (!finite)
                nonFinite.store(true, std::memory_order_relaxed);
        }, SliceRecords);
        RegisterAll(mesh->m_Vertices, vertexAt);
        bool anyNaN = false;
        if (nonFinite.load())
            for (const GVertex1* v : vertexAt)
                anyNaN = anyNaN || HasNaN(v);

        RecordBytes().swap(records);
        const unsigned long nt = CountFromStream(stream.ReadValue<int32_t>());
        records = ReadRecords(stream, nt, triangleBytes, steps, readied.For<GTriangle1>());
        std::atomic<bool> cornerOutside{false};
        VtnParallelSlices(nt, [&](std::size_t b, std::size_t e) {
            bool inside = true;
            for (std::size_t i = b; i < e; ++i)
                for (int k = 0; k < 3; ++k) {
                    const int32_t at = RecordInt(records, i * triangleBytes, k);
                    inside = inside && at >= 0 && static_cast<unsigned long>(at) < nv;
                }
            if (!inside)
                cornerOutside.store(true, std::memory_order_relaxed);
        }, 4 * SliceRecords);
        if (cornerOutside.load())
            throw E_UnknownFormat();
        RecordPlaces<GVertex1> vertexPlace(nv);
        RecordPlaces<GTriangle1> trianglePlace(nt);
        vertexPlace.Locate(vertexAt);
        // Without a NaN vertex, 1 + the position of the last triangle using
        // each vertex (see below), in a table small enough to stay in the
        // cache, instead of in the vertices' own records.
        WorkArray<uint32_t> lastUse(anyNaN ? 0 : nv);
        // Nothing may raise from here until the records are constructed.
        WorkArray<GTriangle1*> triangleAt = TakeRecords<GTriangle1>(nt);
        trianglePlace.Locate(triangleAt);

        // Triangles with their links, and the triangle of each vertex: the
        // last in table order that uses it, as a walk of the table would
        // leave it. Without a NaN vertex no triangle is dropped, so it is
        // known here: until the pass ends, lastUse holds for each vertex 1 +
        // the position of the last triangle seen using it (an atomic
        // maximum), and the vertices get their triangles after. With a NaN
        // vertex the triangles on NaN corners go first and the vertices are
        // given theirs from the table after. Checked meanwhile: the
        // invariants of the integrity check that the records decide, so that
        // the full check only runs when one of them fails.
        //
        // A link is sound when the triangle across runs the shared edge the
        // other way and links back. Only the links to a later triangle read
        // the record across (a random read in a shuffled mesh); the links
        // to an earlier one are counted. Each sound forward link has its
        // own backward partner (no triangle links twice to another), so
        // when the two counts agree every backward link is one of those
        // partners and sound too; when they differ, some link is not.
        //
        // The vertices, last uses and records across of a triangle a few
        // places ahead are fetched early: in a shuffled mesh every one of
        // them is a cache miss.
        std::atomic<bool> suspect{nonFinite.load()};
        std::atomic<unsigned long> forwardLinks{0}, backwardLinks{0};
        constexpr std::size_t Ahead = 16;
        auto fetchAhead = [&](std::size_t i) {
            const std::size_t at = i * triangleBytes;
            for (int k = 0; k < 3; ++k) {
                const int32_t c = RecordInt(records, at, k);
                __builtin_prefetch(vertexPlace[static_cast<std::size_t>(c)], 0);
                if (!anyNaN)
                    __builtin_prefetch(&lastUse[static_cast<std::size_t>(c)], 1);
                const int32_t n = RecordInt(records, at, 3 + k);
                if (n > static_cast<int32_t>(i) && static_cast<unsigned long>(n) < nt)
                    __builtin_prefetch(At(records, static_cast<std::size_t>(n) * triangleBytes));
            }
        };
        VtnParallelSlices(nt, [&](std::size_t b, std::size_t e) {
            bool sound = true;
            unsigned long forward = 0, backward = 0;
            for (std::size_t i = b; i < e; ++i) {
                if (i + Ahead < e)
                    fetchAhead(i + Ahead);
                const std::size_t at = i * triangleBytes;
                int32_t corner[3], across[3];
                GVertex1* v[3];
                for (int k = 0; k < 3; ++k) {
                    corner[k] = RecordInt(records, at, k);
                    across[k] = RecordInt(records, at, 3 + k);
                    v[k] = vertexPlace[static_cast<std::size_t>(corner[k])];
                }
                auto* t = new (triangleAt[i]) GTriangle1(mesh, v[0], v[1], v[2]);
                if (textureMaps)
                    t->m_TextureNumber = records[at + TriangleBytes].b;
                for (int k = 0; k < 3; ++k) {
                    const bool linked = across[k] >= 0 && static_cast<unsigned long>(across[k]) < nt;
                    t->m_Neighbour[k] = linked ? trianglePlace[static_cast<std::size_t>(across[k])] : nullptr;
                    if (linked && sound) {
                        if (static_cast<std::size_t>(across[k]) > i) {
                            ++forward;
                            sound = LinkSound(records, triangleBytes, i, corner, k, across[k]);
                        } else {
                            ++backward;
                        }
                    }
                    if (!anyNaN) {
                        std::atomic_ref<uint32_t> last(lastUse[static_cast<std::size_t>(corner[k])]);
                        const uint32_t mark = static_cast<uint32_t>(i) + 1;
                        uint32_t seen = last.load(std::memory_order_relaxed);
                        while (seen < mark && !last.compare_exchange_weak(seen, mark, std::memory_order_relaxed)) {
                        }
                    }
                }
                if (sound)
                    sound = CornersApart(t) && NeighboursApart(across, nt, i);
            }
            forwardLinks.fetch_add(forward, std::memory_order_relaxed);
            backwardLinks.fetch_add(backward, std::memory_order_relaxed);
            if (!sound)
                suspect.store(true, std::memory_order_relaxed);
        }, SliceRecords);
        if (forwardLinks.load() != backwardLinks.load())
            suspect.store(true);
        RecordBytes().swap(records);
        if (!anyNaN)
            VtnParallelSlices(nv, [&](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i) {
                    const uint32_t mark = lastUse[i];
                    vertexPlace[i]->m_Triangle = mark != 0 ? trianglePlace[mark - 1] : nullptr;
                }
            }, SliceRecords);
        RegisterAll(mesh->m_Triangles, triangleAt);
        steps.Progress(static_cast<double>(nt), 2);
        WorkArray<GVertex1*>().swap(vertexAt);
        WorkArray<GTriangle1*>().swap(triangleAt);
        bool nan = false;
        if (anyNaN)
            for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End() && !nan; ++it)
                for (const GVertex1* v : (*it)->m_Vertex)
                    nan = nan || HasNaN(v);
        if (nan)
            DropNaN(*mesh);
        if (anyNaN)
            for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End(); ++it)
                for (GVertex1* v : (*it)->m_Vertex)
                    v->m_Triangle = *it;

        steps.Progress(totalSteps, 4);
        // 0 means not yet computed; a negative count can only be damage.
        const int32_t pieces = code <= CodePlain ? stream.ReadValue<int32_t>() : 0;
        mesh->m_PieceCount = pieces < 0 ? 0 : pieces;

        if ((anyNaN || suspect.load()) && mesh->BadIntegrity(nullptr, nullptr, nullptr, 0) != 0)
            mesh = RebuildLinksThroughSoup(mesh, progress);

        if (texture && stream.ReadValue<uint8_t>() != 0) {
            VtnTexture* image = VtnTexture::LoadFromExternalFile(stream, progress, error);
            if (!image) {
                Discard(mesh);
                return nullptr;
            }
            mesh->TextureStaticSet(image);
        }
        if (textureMaps) {
            const uint32_t count = stream.ReadValue<uint32_t>();
            for (uint32_t i = 0; i < count; ++i) {
                VtnTextureMap* map = VtnTextureMap::LoadFromExternalFile(stream, progress, error);
                if (!map) {
                    Discard(mesh);
                    return nullptr;
                }
                try {
                    mesh->m_TextureMaps.RecordNewElm_I(map);
                } catch (...) {
                    delete map;
                    throw;
                }
            }
        }
        return mesh;
    } catch (...) {
        Discard(mesh);
        ErrorToBuffer(error);
        return nullptr;
    }
}

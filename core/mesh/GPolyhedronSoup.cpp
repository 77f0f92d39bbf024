// Triangle-soup import: the memory parsers and the topology rebuild that
// welds corners, links neighbours, makes orientations agree, drops bad
// triangles and splits the result into pieces.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SoupParser.h"
#include "core/spatial/VertexOctree.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnThreadFunc.h"
#include "platform/system/VtnMemoryAdvice.h"

namespace {

// The position counter of the memory parsers.
struct CounterState : SoupState {
    long next = 0;
};

CounterState* Counter(void** state)
{
    if (!*state)
        *state = new CounterState;
    return static_cast<CounterState*>(*state);
}

long EndCounter(void** state)
{
    delete static_cast<SoupState*>(*state);
    *state = nullptr;
    return 0;
}

void SetCorner(GVertex1* c, const void* vertices, long verticesAreDouble, long index)
{
    if (verticesAreDouble) {
        const double* v = static_cast<const double*>(vertices) + 3 * index;
        c->x = v[0];
        c->y = v[1];
        c->z = v[2];
    } else {
        const float* v = static_cast<const float*>(vertices) + 3 * index;
        c->x = v[0];
        c->y = v[1];
        c->z = v[2];
    }
}

void ReportCorner(FILE* report, const GVertex1& c, const char* end)
{
    char line[160];
    std::snprintf(line, sizeof line, "%g,%g,%g%s", c.x, c.y, c.z, end);
    SoupReportText(report, line);
}

bool IsFinite(const GVertex1& c)
{
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

// Piece labels live in the triangles' work link during a rebuild.
inline uintptr_t PieceOf(const GTriangle1* t)
{
    return reinterpret_cast<uintptr_t>(t->m_Link);
}

inline void SetPiece(GTriangle1* t, uintptr_t piece)
{
    t->m_Link = reinterpret_cast<void*>(piece);
}

// A 16-bit tag of a vertex address: open-table entries carry the tags of
// their triangle's two other corners, so that the search for an edge skips
// the triangles that cannot hold it without reading them. Turning a
// triangle over keeps its corners, so the tags stay true.
inline uint32_t VertexTag(const GVertex1* v)
{
    const uint64_t h = (reinterpret_cast<uintptr_t>(v) >> 3) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 48);
}

// The open table of a welded vertex: the triangles that still have a free
// edge at it, in the order a pointer table would keep them (append when
// absent; a removal takes the front out in place and otherwise moves the
// last entry into the hole). Short tables live in the record itself.
class OpenTable {
public:
    static constexpr uint32_t InlineCount = 4;

    uint32_t Count() const { return m_Count; }
    GTriangle1* At(uint32_t i) const { return Items()[i]; }
    // Whether entry i's triangle may hold the corner of tag `tag` (besides
    // the vertex the table belongs to); false means it surely does not.
    bool MayHold(uint32_t i, uint32_t tag) const
    {
        const uint32_t t = Tags()[i];
        return (t & 0xFFFFu) == tag || (t >> 16) == tag;
    }

    // owner: the vertex whose table this is.
    void Add(GTriangle1* t, const GVertex1* owner)
    {
        GTriangle1** items = Items();
        for (uint32_t i = 0; i < m_Count; ++i)
            if (items[i] == t)
                return;
        if (m_Count == Capacity())
            Grow();
        uint32_t tags[2] = {0, 0};
        int n = 0;
        for (const GVertex1* v : t->m_Vertex)
            if (v != owner && n < 2)
                tags[n++] = VertexTag(v);
        Items()[m_Count] = t;
        Tags()[m_Count] = tags[0] | (tags[1] << 16);
        ++m_Count;
    }

    void Remove(GTriangle1* t)
    {
        GTriangle1** items = Items();
        uint32_t* tags = Tags();
        uint32_t i = 0;
        while (i < m_Count && items[i] != t)
            ++i;
        if (i == m_Count)
            return;
        --m_Count;
        if (i == 0) {
            std::memmove(items, items + 1, m_Count * sizeof *items);
            std::memmove(tags, tags + 1, m_Count * sizeof *tags);
        } else if (i != m_Count) {
            items[i] = items[m_Count];
            tags[i] = tags[m_Count];
        }
    }

    void Reset()
    {
        std::free(m_Heap);
        m_Heap = nullptr;
        m_Count = 0;
        m_HeapCapacity = 0;
    }

    // The free list of the pool runs through the tables' heap pointer
    // field, unused while a table is free.
    OpenTable* NextFree() const { return reinterpret_cast<OpenTable*>(m_Heap); }
    void SetNextFree(OpenTable* next) { m_Heap = reinterpret_cast<GTriangle1**>(next); }

private:
    // A grown table keeps its entries on the heap: the triangles, then
    // their tags.
    uint32_t Capacity() const { return m_Heap ? m_HeapCapacity : InlineCount; }
    GTriangle1** Items() { return m_Heap ? m_Heap : m_Inline; }
    GTriangle1* const* Items() const { return m_Heap ? m_Heap : m_Inline; }
    uint32_t* Tags() { return m_Heap ? reinterpret_cast<uint32_t*>(m_Heap + m_HeapCapacity) : m_InlineTags; }
    const uint32_t* Tags() const
    {
        return m_Heap ? reinterpret_cast<const uint32_t*>(m_Heap + m_HeapCapacity) : m_InlineTags;
    }

    void Grow()
    {
        const uint32_t capacity = 2 * Capacity();
        auto* grown =
            static_cast<GTriangle1**>(std::malloc(capacity * (sizeof(GTriangle1*) + sizeof(uint32_t))));
        if (!grown)
            throw E_NotEnoughMemory();
        std::memcpy(grown, Items(), m_Count * sizeof(GTriangle1*));
        std::memcpy(reinterpret_cast<uint32_t*>(grown + capacity), Tags(), m_Count * sizeof(uint32_t));
        std::free(m_Heap);
        m_Heap = grown;
        m_HeapCapacity = capacity;
    }

    uint32_t m_Count = 0;
    uint32_t m_HeapCapacity = 0;
    GTriangle1** m_Heap = nullptr;
    GTriangle1* m_Inline[InlineCount] = {};
    uint32_t m_InlineTags[InlineCount] = {};
};

// Open tables come from chunks of one rebuild and go back to its free list:
// a vertex's table lives only while its fan is open.
class OpenTablePool {
public:
    OpenTablePool() = default;
    OpenTablePool(const OpenTablePool&) = delete;
    OpenTablePool& operator=(const OpenTablePool&) = delete;
    ~OpenTablePool() { Release(); }

    // Frees every chunk. Every table must have been given back (which frees
    // its heap block) or never have grown: free tables hold a free-list
    // link, not a block, so the chunks are dropped without a look inside.
    void Release()
    {
        m_Chunks.clear();
        m_Chunks.shrink_to_fit();
        m_Free = nullptr;
    }

    OpenTable* Take()
    {
        if (!m_Free) {
            try {
                m_Chunks.reserve(m_Chunks.size() + 1);
                m_Chunks.emplace_back(new OpenTable[ChunkSize]);
            } catch (const std::bad_alloc&) {
                throw E_NotEnoughMemory();
            }
            OpenTable* chunk = m_Chunks.back().get();
            for (std::size_t i = ChunkSize; i-- > 0;) {
                chunk[i].SetNextFree(m_Free);
                m_Free = &chunk[i];
            }
        }
        OpenTable* t = m_Free;
        m_Free = t->NextFree();
        t->SetNextFree(nullptr);
        return t;
    }

    void Give(OpenTable* t)
    {
        t->Reset();
        t->SetNextFree(m_Free);
        m_Free = t;
    }

private:
    static constexpr std::size_t ChunkSize = 4096;
    std::vector<std::unique_ptr<OpenTable[]>> m_Chunks;
    OpenTable* m_Free = nullptr;
};

inline OpenTable* OpenOf(const GVertex1* v)
{
    return static_cast<OpenTable*>(v->m_WorkPtr);
}

struct Candidate {
    GTriangle1* t;
    long slot;
};

typedef std::vector<Candidate> CandidateList;

// ---------------------------------------------------------------------------
// Whole-soup rebuild of binary STL files.
//
// The one-triangle-at-a-time rebuild gives results that depend on the order
// of the triangles only through a few situations: corners that weld within
// the tolerance without being equal, an edge of three or more triangles, a
// triangle given twice, and a vertex whose fan closes while more triangles
// at its place are still to come. A whole soup in memory shows at once
// whether any of them can arise. When none can, welding is equality of
// coordinates, every edge of two triangles gets linked when its second
// triangle comes, and what is left to the order is which piece absorbs which
// and which way each piece ends up turned: that is replayed over flat arrays
// with a union-find that keeps the turn of each piece, and the mesh is built
// once with its final corners and links. The analysis runs on the worker
// pool; the replay follows the order of the file. When any situation
// arises, the soup goes through the one-at-a-time rebuild instead.

// Runs fn(begin, end) over [0, n) in slices on the worker pool, the calling
// thread taking the first slice. fn must not raise.
template <class Fn>
void ParallelSlices(std::size_t n, const Fn& fn)
{
    struct Slice : VtnThreadFunc {
        Slice(const Fn& f, std::size_t b, std::size_t e) : VtnThreadFunc(0.0f, nullptr), fn(f), begin(b), end(e) {}
        void Run() override { fn(begin, end); }
        const Fn& fn;
        std::size_t begin, end;
        bool submitted = false;
    };
    const unsigned workers = VtnThreadFunc::SubmitGain() ? VtnThreadFunc::GetNbParallel() : 0;
    constexpr std::size_t MinSlice = 16384;
    const std::size_t slices = workers > 0 ? std::min<std::size_t>(workers + 1, (n + MinSlice - 1) / MinSlice) : 1;
    std::vector<std::unique_ptr<Slice>> tasks;
    try {
        tasks.reserve(slices > 1 ? slices - 1 : 0);
        for (std::size_t s = 1; s < slices; ++s)
            tasks.emplace_back(new Slice(fn, n * s / slices, n * (s + 1) / slices));
    } catch (const std::bad_alloc&) {
        tasks.clear();
    }
    if (tasks.empty()) {
        fn(0, n);
        return;
    }
    for (auto& t : tasks) {
        t->submitted = t->Submit(0) == 0;
        if (!t->submitted)
            t->Run();
    }
    fn(0, n / slices);
    for (auto& t : tasks)
        if (t->submitted)
            t->Wait(-1, 0);
}

// Allocator of the large work arrays: blocks of several megabytes are
// asked for in huge pages, which spares most page faults and address
// translation misses of the random accesses into them.
template <class T>
struct WorkAllocator {
    typedef T value_type;
    WorkAllocator() = default;
    template <class U>
    WorkAllocator(const WorkAllocator<U>&) {}
    T* allocate(std::size_t n)
    {
        constexpr std::size_t Huge = std::size_t(1) << 21;
        const std::size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes >= 2 * Huge) {
            p = std::aligned_alloc(Huge, (bytes + Huge - 1) & ~(Huge - 1));
            if (p)
                VtnAdviseHugePages(p, (bytes + Huge - 1) & ~(Huge - 1));
        } else {
            p = std::malloc(bytes ? bytes : 1);
        }
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <class U>
    bool operator==(const WorkAllocator<U>&) const { return true; }
};

template <class T>
using WorkArray = std::vector<T, WorkAllocator<T>>;

constexpr uint32_t NoPartner = UINT32_MAX;

inline uint32_t FloatKey(float f)
{
    f += 0.0f;  // -0 and +0 are one coordinate
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

inline uint64_t HashCorner(const float* p)
{
    uint64_t h = FloatKey(p[0]) * 0x9E3779B97F4A7C15ull;
    h ^= FloatKey(p[1]) * 0xC2B2AE3D27D4EB4Full;
    h ^= FloatKey(p[2]) * 0x165667B19E3779F9ull;
    h ^= h >> 32;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    return h;
}

inline bool SameCorner(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

inline uint64_t NextPow2(uint64_t v)
{
    uint64_t p = 1024;
    while (p < v)
        p <<= 1;
    return p;
}

inline void AtomicMin(std::atomic<uint32_t>& a, uint32_t v)
{
    uint32_t cur = a.load(std::memory_order_relaxed);
    while (v < cur && !a.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
    }
}

class SoupPlan {
public:
    SoupPlan(std::vector<float>& corners, double tolerance) : m_Xyz(corners), m_Tolerance(tolerance) {}

    // Whether the soup is free of every order-dependent situation; fills
    // the plan when it is.
    bool Analyse();
    // Triangles dropped as non-finite or degenerate.
    long Dropped() const { return m_Dropped; }
    // Builds the work mesh: vertices, triangles in file order with their
    // final corners and links, each triangle's work link naming its piece.
    void Build(GPolyhedron* mesh);
    // Frees every work array.
    void Release();

private:
    bool Weld();
    bool NoNearPositions();
    void DropDegenerate();
    bool FindPartners();
    void Replay();

    uint32_t Find(uint32_t t, uint32_t& flip);

    std::vector<float>& m_Xyz;
    double m_Tolerance;
    std::size_t m_N = 0;
    long m_Dropped = 0;
    WorkArray<uint8_t> m_Kept;       // per triangle
    WorkArray<uint32_t> m_Pos;       // per corner: its position (welded vertex)
    uint32_t m_PositionCount = 0;
    WorkArray<uint32_t> m_AnyCorner; // per position: a corner there
    // Per position: the coordinates of its first corner in a kept triangle,
    // which its vertex copies, and whether a kept triangle uses it.
    WorkArray<float> m_VertexXyz;
    WorkArray<uint8_t> m_Used;
    WorkArray<uint32_t> m_Offset;    // per position + 1: start of its corners in m_Incident
    // Corners of kept triangles, by position, each with the positions of
    // the next and the previous corner of its triangle.
    struct Incident {
        uint32_t corner, next, previous;
    };
    WorkArray<Incident> m_Incident;
    // Per corner i: the partner across edge i, 8 x triangle + 2 x its edge
    // slot + 1 when it runs the edge the same way.
    WorkArray<uint32_t> m_Partner;
    // Replay: union-find of pieces with the turn of each triangle relative
    // to its parent (the root's bit is its own turn), and the edges left
    // free because their partner could not be turned to agree.
    WorkArray<uint32_t> m_Parent;
    WorkArray<uint32_t> m_Size;
    WorkArray<uint8_t> m_Bits;       // bit 0 turn, bits 1-3 read edges left free
};

bool SoupPlan::Analyse()
{
    m_N = m_Xyz.size() / 9;
    // Triangle, slot and way share one 32-bit word in the partner table.
    if (m_N >= (1u << 29) || !(m_Tolerance > 0.0) || !std::isfinite(m_Tolerance))
        return false;
    m_Kept.assign(m_N, 0);
    ParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t) {
            bool finite = true;
            for (int k = 0; k < 9; ++k)
                finite = finite && std::isfinite(m_Xyz[9 * t + k]);
            m_Kept[t] = finite ? 1 : 0;
        }
    });
    if (!Weld() || !NoNearPositions())
        return false;
    DropDegenerate();
    // The first corners' coordinates are kept for the vertices.
    std::vector<float>().swap(m_Xyz);
    WorkArray<uint32_t>().swap(m_AnyCorner);
    if (!FindPartners())
        return false;
    WorkArray<Incident>().swap(m_Incident);
    WorkArray<uint32_t>().swap(m_Offset);
    Replay();
    WorkArray<uint32_t>().swap(m_Size);
    return true;
}

bool SoupPlan::Weld()
{
    const std::size_t corners = 3 * m_N;
    for (uint64_t capacity = NextPow2(2 * m_N);; capacity *= 4) {
        if (capacity > (uint64_t(1) << 32))
            return false;
        const std::size_t mask = capacity - 1;
        WorkArray<std::atomic<uint32_t>> slots(capacity);
        ParallelSlices(capacity, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                slots[i].store(0, std::memory_order_relaxed);
        });
        m_Pos.assign(corners, 0);
        std::atomic<bool> full{false};
        // Slots keep corner + 1 of the first corner stored; a slot, once
        // filled, never changes, so its index names the position.
        ParallelSlices(corners, [&](std::size_t b, std::size_t e) {
            for (std::size_t c = b; c < e && !full.load(std::memory_order_relaxed); ++c) {
                if (!m_Kept[c / 3])
                    continue;
                const float* p = &m_Xyz[3 * c];
                std::size_t i = HashCorner(p) & mask;
                for (std::size_t probes = 0;; i = (i + 1) & mask) {
                    if (++probes > 4096) {
                        full.store(true);
                        break;
                    }
                    uint32_t s = slots[i].load(std::memory_order_acquire);
                    if (s == 0) {
                        if (slots[i].compare_exchange_strong(s, static_cast<uint32_t>(c + 1),
                                                             std::memory_order_acq_rel)) {
                            m_Pos[c] = static_cast<uint32_t>(i);
                            break;
                        }
                    }
                    if (SameCorner(&m_Xyz[3 * (static_cast<std::size_t>(s) - 1)], p)) {
                        m_Pos[c] = static_cast<uint32_t>(i);
                        break;
                    }
                }
            }
        });
        if (full.load())
            continue;
        // Dense position numbers in slot order.
        const std::size_t chunk = 1 << 16;
        const std::size_t chunks = (capacity + chunk - 1) / chunk;
        std::vector<uint32_t> base(chunks + 1, 0);
        ParallelSlices(chunks, [&](std::size_t b, std::size_t e) {
            for (std::size_t k = b; k < e; ++k) {
                uint32_t n = 0;
                for (std::size_t i = k * chunk; i < std::min<std::size_t>(capacity, (k + 1) * chunk); ++i)
                    n += slots[i].load(std::memory_order_relaxed) != 0;
                base[k + 1] = n;
            }
        });
        for (std::size_t k = 0; k < chunks; ++k)
            base[k + 1] += base[k];
        m_PositionCount = base[chunks];
        m_AnyCorner.assign(m_PositionCount, 0);
        ParallelSlices(chunks, [&](std::size_t b, std::size_t e) {
            for (std::size_t k = b; k < e; ++k) {
                uint32_t d = base[k];
                for (std::size_t i = k * chunk; i < std::min<std::size_t>(capacity, (k + 1) * chunk); ++i) {
                    const uint32_t s = slots[i].load(std::memory_order_relaxed);
                    if (s == 0)
                        continue;
                    m_AnyCorner[d] = s - 1;
                    slots[i].store(d, std::memory_order_relaxed);
                    ++d;
                }
            }
        });
        ParallelSlices(corners, [&](std::size_t b, std::size_t e) {
            for (std::size_t c = b; c < e; ++c)
                if (m_Kept[c / 3])
                    m_Pos[c] = slots[m_Pos[c]].load(std::memory_order_relaxed);
        });
        return true;
    }
}

// Whether no two positions lie within the tolerance of each other on every
// axis: then a corner welds only to a vertex of exactly its coordinates.
// Positions go to cells of 64 tolerances; the positions of one cell are
// compared with each other, and a position also looks into the neighbour
// cells across the faces, edges or corners of its cell that lie within the
// tolerance of it (rarely any). Cell numbers are kept below 2^40, where
// their rounding stays far below the margin added to that test.
bool SoupPlan::NoNearPositions()
{
    const double tol = m_Tolerance;
    const double cell = 64.0 * tol;
    const double margin = tol / cell + 1.0 / 4096.0;
    const double limit = 1099511627776.0;  // 2^40
    const std::size_t capacity = NextPow2(4 * static_cast<uint64_t>(m_PositionCount));
    const std::size_t mask = capacity - 1;
    const uint32_t positions = m_PositionCount;
    // A slot: 32 bits of the cell's hash, then 1 + the latest position
    // stored in the cell; the cell's positions are chained through next.
    WorkArray<std::atomic<uint64_t>> slots(capacity);
    WorkArray<std::atomic<uint32_t>> next(positions);
    ParallelSlices(capacity, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            slots[i].store(0, std::memory_order_relaxed);
    });
    auto coordinates = [&](uint32_t v) { return &m_Xyz[3 * static_cast<std::size_t>(m_AnyCorner[v])]; };
    auto cellOf = [&](uint32_t v, int64_t key[3], double frac[3]) {
        const float* p = coordinates(v);
        for (int a = 0; a < 3; ++a) {
            const double u = static_cast<double>(p[a]) / cell;
            const double q = std::floor(u);
            if (!(std::fabs(q) < limit))
                return false;
            key[a] = static_cast<int64_t>(q);
            if (frac)
                frac[a] = u - q;
        }
        return true;
    };
    auto hashCell = [](const int64_t key[3]) {
        uint64_t h = static_cast<uint64_t>(key[0]) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(key[1]) * 0xC2B2AE3D27D4EB4Full;
        h ^= static_cast<uint64_t>(key[2]) * 0x165667B19E3779F9ull;
        h ^= h >> 32;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
        return h;
    };
    auto sameCell = [&](uint32_t v, const int64_t key[3]) {
        int64_t other[3];
        cellOf(v, other, nullptr);
        return other[0] == key[0] && other[1] == key[1] && other[2] == key[2];
    };
    // The slot of a cell, or of the free slot where it would go.
    auto slotOf = [&](const int64_t key[3], uint64_t h, uint64_t& content) {
        const uint64_t tag = h >> 32;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            content = slots[i].load(std::memory_order_acquire);
            if (content == 0 || ((content >> 32) == tag && sameCell(static_cast<uint32_t>(content) - 1, key)))
                return i;
        }
    };
    std::atomic<bool> near{false};
    ParallelSlices(positions, [&](std::size_t b, std::size_t e) {
        for (std::size_t v = b; v < e; ++v) {
            int64_t key[3];
            if (!cellOf(static_cast<uint32_t>(v), key, nullptr)) {
                near.store(true);
                return;
            }
            const uint64_t h = hashCell(key);
            const uint64_t mine = ((h >> 32) << 32) | (v + 1);
            for (;;) {
                uint64_t content;
                const std::size_t i = slotOf(key, h, content);
                next[v].store(content == 0 ? 0 : static_cast<uint32_t>(content), std::memory_order_relaxed);
                if (slots[i].compare_exchange_strong(content, mine, std::memory_order_acq_rel))
                    break;
            }
        }
    });
    if (near.load())
        return false;
    ParallelSlices(positions, [&](std::size_t b, std::size_t e) {
        for (std::size_t v = b; v < e && !near.load(std::memory_order_relaxed); ++v) {
            int64_t key[3];
            double frac[3];
            cellOf(static_cast<uint32_t>(v), key, frac);
            const float* p = coordinates(static_cast<uint32_t>(v));
            int lo[3], hi[3];
            for (int a = 0; a < 3; ++a) {
                lo[a] = frac[a] < margin ? -1 : 0;
                hi[a] = frac[a] > 1.0 - margin ? 1 : 0;
            }
            for (int dx = lo[0]; dx <= hi[0]; ++dx)
                for (int dy = lo[1]; dy <= hi[1]; ++dy)
                    for (int dz = lo[2]; dz <= hi[2]; ++dz) {
                        const int64_t probe[3] = {key[0] + dx, key[1] + dy, key[2] + dz};
                        uint64_t content;
                        slotOf(probe, hashCell(probe), content);
                        for (uint32_t w = static_cast<uint32_t>(content); w != 0;
                             w = next[w - 1].load(std::memory_order_relaxed)) {
                            if (w - 1 == v)
                                continue;
                            const float* q = coordinates(w - 1);
                            if (std::fabs(static_cast<double>(p[0]) - q[0]) < tol &&
                                std::fabs(static_cast<double>(p[1]) - q[1]) < tol &&
                                std::fabs(static_cast<double>(p[2]) - q[2]) < tol)
                                near.store(true);
                        }
                    }
        }
    });
    return !near.load();
}

// Drops the triangles whose corners are collinear (equal coordinates make
// the welded test and the test as read one), and notes each position's
// first corner in a kept triangle: the vertex is a copy of that corner.
void SoupPlan::DropDegenerate()
{
    ParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t) {
            if (!m_Kept[t])
                continue;
            const float* p = &m_Xyz[9 * t];
            const GPointDouble a(p[0], p[1], p[2]), bb(p[3], p[4], p[5]), c(p[6], p[7], p[8]);
            GVector3 cross;
            if (cross.VectProdParal(GVector3(a, bb), GVector3(a, c)))
                m_Kept[t] = 0;
        }
    });
    long kept = 0;
    for (uint8_t k : m_Kept)
        kept += k;
    m_Dropped = static_cast<long>(m_N) - kept;
    WorkArray<std::atomic<uint32_t>> first(m_PositionCount);
    ParallelSlices(m_PositionCount, [&](std::size_t b, std::size_t e) {
        for (std::size_t v = b; v < e; ++v)
            first[v].store(UINT32_MAX, std::memory_order_relaxed);
    });
    ParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t)
            if (m_Kept[t])
                for (int k = 0; k < 3; ++k)
                    AtomicMin(first[m_Pos[3 * t + k]], static_cast<uint32_t>(3 * t + k));
    });
    m_VertexXyz.assign(3 * static_cast<std::size_t>(m_PositionCount), 0.0f);
    m_Used.assign(m_PositionCount, 0);
    ParallelSlices(m_PositionCount, [&](std::size_t b, std::size_t e) {
        for (std::size_t v = b; v < e; ++v) {
            const uint32_t c = first[v].load(std::memory_order_relaxed);
            if (c == UINT32_MAX)
                continue;
            m_Used[v] = 1;
            for (int a = 0; a < 3; ++a)
                m_VertexXyz[3 * v + a] = m_Xyz[3 * static_cast<std::size_t>(c) + a];
        }
    });
}

// The triangles around each position, as a list of their corners there
// with the positions of the next and previous corners, tell everything
// about the edges that start at the position and about its fans, with no
// look outside the list:
// - the partner across the edge from a corner to the next is the other
//   corner of the list whose next or previous position is that same next
//   one; more than one (an edge of three triangles) or one whose third
//   position is the same (a triangle given twice) is a case for the
//   one-at-a-time rebuild;
// - a vertex leaves the welding structures when its fan closes, and a later
//   triangle at its place then gets a vertex of its own. With one fan per
//   position (a ring or a strip of triangles around it) that happens only
//   with the last triangle there; a position with several fans of which one
//   is a ring is a case for the one-at-a-time rebuild.
bool SoupPlan::FindPartners()
{
    WorkArray<std::atomic<uint32_t>> fill(m_PositionCount + 1);
    ParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t)
            if (m_Kept[t])
                for (int k = 0; k < 3; ++k)
                    fill[m_Pos[3 * t + k] + 1].fetch_add(1, std::memory_order_relaxed);
    });
    m_Offset.assign(static_cast<std::size_t>(m_PositionCount) + 1, 0);
    for (uint32_t v = 0; v < m_PositionCount; ++v) {
        m_Offset[v + 1] = m_Offset[v] + fill[v + 1].load(std::memory_order_relaxed);
        fill[v].store(m_Offset[v], std::memory_order_relaxed);
    }
    m_Incident.assign(m_Offset[m_PositionCount], Incident{0, 0, 0});
    ParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t)
            if (m_Kept[t])
                for (int k = 0; k < 3; ++k)
                    m_Incident[fill[m_Pos[3 * t + k]].fetch_add(1, std::memory_order_relaxed)] =
                        Incident{static_cast<uint32_t>(3 * t + k), m_Pos[3 * t + (k + 1) % 3],
                                 m_Pos[3 * t + (k + 2) % 3]};
    });
    WorkArray<std::atomic<uint32_t>>().swap(fill);
    m_Partner.assign(3 * m_N, NoPartner);

    std::atomic<bool> irregular{false};
    ParallelSlices(m_PositionCount, [&](std::size_t b, std::size_t e) {
        std::vector<int32_t> out, in;
        for (std::size_t v = b; v < e && !irregular.load(std::memory_order_relaxed); ++v) {
            const Incident* list = &m_Incident[m_Offset[v]];
            const int32_t count = static_cast<int32_t>(m_Offset[v + 1] - m_Offset[v]);
            try {
                out.assign(static_cast<std::size_t>(count), -1);
                in.assign(static_cast<std::size_t>(count), -1);
            } catch (const std::bad_alloc&) {
                irregular.store(true);  // the one-at-a-time rebuild then decides
                return;
            }
            // The other entry of the list that holds position w besides v.
            auto across = [&](int32_t self, uint32_t w, int32_t& found) {
                found = -1;
                for (int32_t j = 0; j < count; ++j) {
                    if (j == self || (list[j].next != w && list[j].previous != w))
                        continue;
                    if (found >= 0)
                        return false;
                    found = j;
                }
                return true;
            };
            int32_t borders = 0;
            for (int32_t i = 0; i < count; ++i) {
                const Incident& c = list[i];
                if (!across(i, c.next, out[i]) || !across(i, c.previous, in[i])) {
                    irregular.store(true);
                    return;
                }
                borders += (out[i] < 0) + (in[i] < 0);
                if (out[i] < 0)
                    continue;
                const Incident& d = list[out[i]];
                const bool sameWay = d.next == c.next;
                if ((sameWay ? d.previous : d.next) == c.previous) {
                    irregular.store(true);
                    return;
                }
                const uint32_t u = d.corner / 3, ku = d.corner % 3;
                const uint32_t slot = sameWay ? ku : (ku + 2) % 3;
                m_Partner[c.corner] = 8 * u + 2 * slot + (sameWay ? 1u : 0u);
            }
            if (count <= 1)
                continue;
            // Walks from entry i, entered over its edge towards position
            // via, to a free edge or back to entry stop; the entries met.
            auto walk = [&](int32_t i, uint32_t via, int32_t stop) {
                int32_t met = 0;
                for (;;) {
                    if (++met > count)
                        return met;
                    const Incident& c = list[i];
                    const bool enteredByNext = c.next == via;
                    const int32_t j = enteredByNext ? in[i] : out[i];
                    via = enteredByNext ? c.previous : c.next;
                    if (j < 0 || j == stop)
                        return met;
                    i = j;
                }
            };
            bool single;
            if (borders == 0) {
                single = walk(0, list[0].previous, 0) == count;
            } else {
                int32_t onStrips = 0;
                for (int32_t i = 0; i < count; ++i) {
                    if (out[i] < 0)
                        onStrips += walk(i, list[i].next, -1);
                    if (in[i] < 0)
                        onStrips += walk(i, list[i].previous, -1);
                }
                single = onStrips == 2 * count;
            }
            if (!single) {
                irregular.store(true);
                return;
            }
        }
    });
    return !irregular.load();
}

uint32_t SoupPlan::Find(uint32_t t, uint32_t& flip)
{
    uint32_t root = t, turn = 0;
    while (m_Parent[root] != root) {
        turn ^= m_Bits[root] & 1u;
        root = m_Parent[root];
    }
    flip = turn ^ (m_Bits[root] & 1u);
    // Path compression: every triangle on the way hangs from the root with
    // its turn relative to the root's.
    uint32_t rel = turn;
    while (m_Parent[t] != root && t != root) {
        const uint32_t next = m_Parent[t];
        const uint32_t own = m_Bits[t] & 1u;
        m_Parent[t] = root;
        m_Bits[t] = static_cast<uint8_t>((m_Bits[t] & ~1u) | rel);
        rel ^= own;
        t = next;
    }
    return root;
}

// The order-dependent part: triangles join pieces in file order, a triangle
// takes the turn of its target piece (the largest among its neighbours' by
// the rule of first strictly larger), and the other pieces it meets join
// that piece, turned over when they disagree with it.
void SoupPlan::Replay()
{
    m_Parent.resize(m_N);
    m_Size.assign(m_N, 0);
    m_Bits.assign(m_N, 0);
    for (std::size_t t = 0; t < m_N; ++t)
        m_Parent[t] = static_cast<uint32_t>(t);
    auto join = [&](uint32_t from, uint32_t into, uint32_t turnOver) -> uint32_t {
        // from, into: roots. Keeps every turn of `into`'s piece; those of
        // `from`'s piece change when turnOver is set.
        const uint32_t fromOwn = (m_Bits[from] & 1u) ^ turnOver;
        const uint32_t intoOwn = m_Bits[into] & 1u;
        if (m_Size[from] > m_Size[into]) {
            m_Parent[into] = from;
            m_Bits[from] = static_cast<uint8_t>((m_Bits[from] & ~1u) | fromOwn);
            m_Bits[into] = static_cast<uint8_t>((m_Bits[into] & ~1u) | (intoOwn ^ fromOwn));
            m_Size[from] += m_Size[into];
            return from;
        }
        m_Parent[from] = into;
        m_Bits[from] = static_cast<uint8_t>((m_Bits[from] & ~1u) | (fromOwn ^ intoOwn));
        m_Size[into] += m_Size[from];
        return into;
    };
    constexpr std::size_t Ahead = 16;
    for (std::size_t t = 0; t < m_N; ++t) {
        if (t + Ahead < m_N)
            for (int i = 0; i < 3; ++i) {
                const uint32_t link = m_Partner[3 * (t + Ahead) + i];
                if (link != NoPartner && link / 8 < t + Ahead)
                    __builtin_prefetch(&m_Parent[link / 8]);
            }
        if (!m_Kept[t])
            continue;
        const uint32_t self = static_cast<uint32_t>(t);
        uint32_t partner[3], root[3], agrees[3];
        bool has[3];
        bool anyReversed = false;
        uint32_t target = NoPartner, best = 0;
        for (int i = 0; i < 3; ++i) {
            const uint32_t link = m_Partner[3 * t + i];
            has[i] = link != NoPartner && link / 8 < self;
            if (!has[i])
                continue;
            partner[i] = link / 8;
            uint32_t flip;
            root[i] = Find(partner[i], flip);
            agrees[i] = (link & 1u) ^ flip ^ 1u;
            anyReversed = anyReversed || !agrees[i];
            if (target == NoPartner || m_Size[root[i]] > best) {
                target = root[i];
                best = m_Size[root[i]];
            }
        }
        uint32_t turn = 0;
        if (anyReversed) {
            int agree = 0, disagree = 0;
            for (int i = 0; i < 3; ++i)
                if (has[i] && root[i] == target)
                    ++(agrees[i] ? agree : disagree);
            turn = agree < disagree ? 1u : 0u;
        }
        m_Size[t] = 1;
        uint32_t piece = self;
        if (target != NoPartner) {
            m_Parent[t] = target;
            m_Bits[t] = static_cast<uint8_t>(turn ^ (m_Bits[target] & 1u));
            ++m_Size[target];
            piece = target;
        } else {
            m_Bits[t] = static_cast<uint8_t>(turn);
        }
        // The edges in the order of the triangle as it now stands: turned
        // over, its edges 0, 1, 2 are the read edges 2, 1, 0.
        for (int n = 0; n < 3; ++n) {
            const int i = turn ? 2 - n : n;
            if (!has[i])
                continue;
            uint32_t flip, mine;
            const uint32_t r = Find(partner[i], flip);
            piece = Find(self, mine);
            const bool consistent = ((m_Partner[3 * t + i] & 1u) ^ flip ^ mine) == 0u;
            if (consistent) {
                if (r != piece)
                    piece = join(r, piece, 0);
            } else if (r != piece) {
                piece = join(r, piece, 1);
            } else {
                m_Bits[t] |= static_cast<uint8_t>(2u << i);
                const uint32_t slot = (m_Partner[3 * t + i] / 2) % 4;
                m_Bits[partner[i]] |= static_cast<uint8_t>(2u << slot);
            }
        }
    }
}

// Records of one pooled class, in one call to the pool, for the entries of
// `wanted` that are set: records[i] is the record of entry i, null where
// wanted[i] is 0. E_NotEnoughMemory (nothing kept) when the pool cannot
// supply them all.
template <class T, class Flags>
std::vector<T*> TakeRecords(const Flags& wanted, std::size_t count)
{
    std::vector<T*> records(wanted.size(), nullptr);
    BlockPool& pool = T::GetBlockPool();
    void** out = reinterpret_cast<void**>(records.data());
    const unsigned long got = count ? pool.AllocSeveral(out, count) : 0;
    if (got < count) {
        for (unsigned long i = 0; i < got; ++i)
            pool.Free(out[i]);
        throw E_NotEnoughMemory();
    }
    // Spread from the back: a record never moves forward.
    std::size_t packed = count;
    for (std::size_t i = records.size(); i-- > 0 && packed != i + 1;) {
        T* r = wanted[i] ? records[--packed] : nullptr;
        records[i] = r;
    }
    return records;
}

void SoupPlan::Build(GPolyhedron* mesh)
{
    // Every triangle hangs straight from its piece's root from here on.
    for (std::size_t t = 0; t < m_N; ++t) {
        uint32_t turn;
        Find(static_cast<uint32_t>(t), turn);
    }
    std::size_t used = 0;
    for (uint8_t u : m_Used)
        used += u;
    const std::size_t kept = m_N - static_cast<std::size_t>(m_Dropped);
    mesh->m_Vertices.Reallocate(used);
    mesh->m_Triangles.Reallocate(kept);

    // The records come from the pools in one go and are written in slices
    // on the workers; the tables take them in order afterwards.
    std::vector<GVertex1*> vertex = TakeRecords<GVertex1>(m_Used, used);
    ParallelSlices(m_PositionCount, [&](std::size_t b, std::size_t e) {
        GVertex1 corner;
        for (std::size_t v = b; v < e; ++v) {
            if (!vertex[v])
                continue;
            corner.x = m_VertexXyz[3 * v];
            corner.y = m_VertexXyz[3 * v + 1];
            corner.z = m_VertexXyz[3 * v + 2];
            new (vertex[v]) GVertex1(corner);
        }
    });
    for (GVertex1* v : vertex)
        if (v)
            mesh->RegisterVertex(v);
    WorkArray<float>().swap(m_VertexXyz);

    std::vector<GTriangle1*> triangle = TakeRecords<GTriangle1>(m_Kept, kept);
    ParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t) {
            GTriangle1* tri = triangle[t];
            if (!tri)
                continue;
            const uint32_t root = m_Parent[t];
            const uint32_t turn = (m_Bits[t] ^ (root == t ? 0u : m_Bits[root])) & 1u;
            GVertex1* c0 = vertex[m_Pos[3 * t]];
            GVertex1* c1 = vertex[m_Pos[3 * t + 1]];
            GVertex1* c2 = vertex[m_Pos[3 * t + 2]];
            turn ? new (tri) GTriangle1(mesh, c0, c2, c1) : new (tri) GTriangle1(mesh, c0, c1, c2);
            tri->m_Link = reinterpret_cast<void*>(static_cast<uintptr_t>(root) + 1);
            for (int i = 0; i < 3; ++i) {
                const uint32_t link = m_Partner[3 * t + i];
                if (link == NoPartner || (m_Bits[t] & (2u << i)))
                    continue;
                // Turned over, read edge i is edge 2 - i.
                tri->m_Neighbour[turn ? 2 - i : i] = triangle[link / 8];
            }
        }
    });
    for (GTriangle1* tri : triangle)
        if (tri)
            mesh->RegisterTriangle(tri);
    // The split into pieces that follows needs room of its own.
    Release();
}

void SoupPlan::Release()
{
    WorkArray<uint32_t>().swap(m_Pos);
    WorkArray<uint32_t>().swap(m_Partner);
    WorkArray<uint32_t>().swap(m_Parent);
    WorkArray<uint8_t>().swap(m_Bits);
    WorkArray<uint8_t>().swap(m_Kept);
    WorkArray<uint8_t>().swap(m_Used);
    WorkArray<uint32_t>().swap(m_AnyCorner);
}

// The parser of a format code; null for a code the rebuild does not read
// (the STL code of unknown kind included, which is detected first).
SoupParser ParserOf(unsigned code)
{
    switch (code) {
    case SoupStlAscii: return ReadSoupStlAscii;
    case SoupStlBinary: return ReadSoupStlBinary;
    case SoupGlArraysCode: return ReadSoupGlArrays;
    case SoupPointTriplesCode: return ReadSoupPointTriples;
    case SoupIndexedVerticesCode: return ReadSoupIndexedVertices;
    default: return nullptr;
    }
}

// One rebuild's working set.
class SoupRebuild {
public:
    SoupRebuild(const char16_t* file, const char16_t* report, const void* source, long* suppressed,
                Thermometer* progress, unsigned code, double tolerance)
        : m_File(file), m_Report(report && *report ? report : nullptr), m_Source(source),
          m_Suppressed(suppressed), m_Progress(progress), m_Code(code), m_Tolerance(tolerance)
    {
    }
    ~SoupRebuild();

    TableSimpleOf<GPolyhedron>* Run();

private:
    enum DropReason { DropNone, DropAligned, DropNearlyAligned, DropDuplicate, DropEdge };

    TableSimpleOf<GPolyhedron>* RunWhole(ThermProgress& therm);
    void AddTriangle();
    void ReadAhead(ThermProgress& therm);
    void Drop(DropReason reason, const GVertex1* edgeA, const GVertex1* edgeB);
    void ForgetNewVertices();
    uintptr_t ChooseTarget() const;
    void Relabel(GTriangle1* from, uintptr_t piece, bool flip);
    void Link(GTriangle1* t, long edge, const Candidate& c);
    void AddOpen(GTriangle1* t, GVertex1* v);
    void RemoveOpen(GTriangle1* t, GVertex1* v);
    void FreeOpenTables();
    void CloseFiles();

    const char16_t* m_File;
    const char16_t* m_Report;
    const void* m_Source;
    long* m_Suppressed;
    Thermometer* m_Progress;
    unsigned m_Code;
    double m_Tolerance;

    SoupParser m_Parser = nullptr;
    FILE* m_Input = nullptr;
    FILE* m_ReportFile = nullptr;
    void* m_State = nullptr;
    long m_Position = 0;
    GPolyhedron* m_Mesh = nullptr;
    OpenTablePool m_OpenTables;
    VertexOctree m_Octree{0};

    GVertex1 m_Corner[3];
    GVertex1* m_W[3] = {nullptr, nullptr, nullptr};
    int m_IsNew[3] = {0, 0, 0};
    CandidateList m_Matching[3];
    CandidateList m_Reversed[3];
    // Triangle count of each piece label; label 0 is never used.
    std::vector<unsigned long> m_PieceCount{0};
    std::vector<GTriangle1*> m_Stack;
};

SoupRebuild::~SoupRebuild()
{
    // Reached with a mesh only when an exception ends the rebuild.
    if (m_State) {
        delete static_cast<SoupState*>(m_State);
        m_State = nullptr;
    }
    CloseFiles();
    if (m_Mesh) {
        FreeOpenTables();
        m_Mesh->Destroy();
        m_Mesh = nullptr;
    }
    m_Octree.Clear();
}

void SoupRebuild::CloseFiles()
{
    if (m_Input) {
        std::fclose(m_Input);
        m_Input = nullptr;
    }
    if (m_ReportFile) {
        std::fclose(m_ReportFile);
        m_ReportFile = nullptr;
    }
}

void SoupRebuild::FreeOpenTables()
{
    const unsigned long n = m_Mesh->m_Vertices.GetCount();
    unsigned long i = 0;
    for (TableIteratorOf<GVertex1> it = m_Mesh->m_Vertices.First(); i < n; ++it, ++i) {
        GVertex1* v = *it;
        if (OpenTable* open = OpenOf(v)) {
            m_OpenTables.Give(open);
            v->m_WorkPtr = nullptr;
        }
        v->m_WorkInt = 0;
    }
}

void SoupRebuild::Drop(DropReason reason, const GVertex1* edgeA, const GVertex1* edgeB)
{
    ++*m_Suppressed;
    if (m_Report) {
        FILE* report = SoupReportOpen(m_Report, &m_ReportFile, &m_Input);
        if (reason == DropEdge) {
            SoupReportText(report, "The edge defined by coordinates;\n");
            char line[320];
            std::snprintf(line, sizeof line, "%g,%g,%g and %g,%g,%g\n", edgeA->x, edgeA->y, edgeA->z, edgeB->x,
                          edgeB->y, edgeB->z);
            SoupReportText(report, line);
            SoupReportText(report, "has more than 2 neighbors. Suppressing the triangle:\n");
            ReportCorner(report, m_Corner[0], "\n");
            ReportCorner(report, m_Corner[1], "\n");
            ReportCorner(report, m_Corner[2], "\n\n");
        } else {
            const char* head = reason == DropAligned         ? "This triangle has 3 vertice aligned\n"
                               : reason == DropNearlyAligned ? "This triangle has 3 vertices aligned (nearly to accuracy)\n"
                               : reason == DropDuplicate     ? "This triangle is duplicated more than once\n"
                                                             : "Triangle has some infinite coordinates\n";
            SoupReportText(report, head);
            for (const GVertex1& c : m_Corner)
                ReportCorner(report, c, "\n");
            SoupReportText(report, "It has been suppressed from the polyhedron\n\n");
        }
    }
    ForgetNewVertices();
}

// The vertices inserted for a dropped triangle leave the octree and are
// freed unless another triangle already uses them.
void SoupRebuild::ForgetNewVertices()
{
    for (int k = 0; k < 3; ++k) {
        GVertex1* w = m_W[k];
        if (!w || !m_IsNew[k] || OpenOf(w))
            continue;
        // Two corners may have welded to the one vertex: free it once.
        bool seen = false;
        for (int j = 0; j < k; ++j)
            seen = seen || (m_W[j] == w && m_IsNew[j]);
        if (!seen)
            m_Octree.Remove(*w, 1);
    }
    m_W[0] = m_W[1] = m_W[2] = nullptr;
}

uintptr_t SoupRebuild::ChooseTarget() const
{
    if (m_PieceCount.size() == 2)
        return 1;
    uintptr_t target = 0;
    unsigned long best = 0;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const CandidateList* lists[2] = {&m_Matching[i], &m_Reversed[i]};
        for (const CandidateList* l : lists) {
            if (l->empty())
                continue;
            const uintptr_t piece = PieceOf(l->front().t);
            if (!any || m_PieceCount[piece] > best) {
                any = true;
                best = m_PieceCount[piece];
                target = piece;
            }
        }
    }
    return target;
}

// Gives every triangle of from's piece the label piece (turning each over
// when flip is set) by a walk over the neighbour links; the counts follow.
// The walk goes breadth first, asking for the memory of the triangles a few
// places down its queue ahead of use.
void SoupRebuild::Relabel(GTriangle1* from, uintptr_t piece, bool flip)
{
    constexpr std::size_t Ahead = 8;
    const uintptr_t old = PieceOf(from);
    m_Stack.clear();
    SetPiece(from, piece);
    m_Stack.push_back(from);
    for (std::size_t head = 0; head < m_Stack.size(); ++head) {
        if (head + Ahead < m_Stack.size())
            for (GTriangle1* n : m_Stack[head + Ahead]->m_Neighbour)
                if (n)
                    __builtin_prefetch(n);
        if (head + 2 * Ahead < m_Stack.size())
            __builtin_prefetch(m_Stack[head + 2 * Ahead]);
        GTriangle1* t = m_Stack[head];
        if (flip)
            t->FlipOrientation();
        for (GTriangle1* n : t->m_Neighbour)
            if (n && PieceOf(n) != piece) {
                SetPiece(n, piece);
                m_Stack.push_back(n);
            }
    }
    m_PieceCount[piece] += m_Stack.size();
    m_PieceCount[old] = 0;
}

void SoupRebuild::AddOpen(GTriangle1* t, GVertex1* v)
{
    OpenOf(v)->Add(t, v);
}

void SoupRebuild::RemoveOpen(GTriangle1* t, GVertex1* v)
{
    if (OpenTable* open = OpenOf(v))
        open->Remove(t);
}

// Links edge `edge` of the new triangle t with candidate c, whose edge
// c.slot runs the other way, and closes c at the vertices where both its
// edges are now linked.
void SoupRebuild::Link(GTriangle1* t, long edge, const Candidate& c)
{
    GTriangle1* n = c.t;
    const long s = c.slot;
    t->m_Neighbour[edge] = n;
    n->m_Neighbour[s] = t;
    if (n->m_Neighbour[(s + 1) % 3])
        RemoveOpen(n, m_W[edge]);
    if (n->m_Neighbour[(s + 2) % 3])
        RemoveOpen(n, n->m_Vertex[s]);
}

void SoupRebuild::AddTriangle()
{
    for (int i = 0; i < 3; ++i) {
        m_Matching[i].clear();
        m_Reversed[i].clear();
        m_W[i] = nullptr;
        m_IsNew[i] = 0;
    }
    // The octree cannot place a non-finite point; such a triangle is dropped
    // like one with a NaN.
    if (!IsFinite(m_Corner[0]) || !IsFinite(m_Corner[1]) || !IsFinite(m_Corner[2])) {
        Drop(DropNone, nullptr, nullptr);
        return;
    }

    try {
        for (int k = 0; k < 3; ++k)
            m_W[k] = m_Octree.FindOrInsert(&m_Corner[k], m_Tolerance, &m_Corner[k], &m_IsNew[k]);
    } catch (...) {
        ForgetNewVertices();
        throw;
    }

    GVector3 cross;
    if (cross.VectProdParal(GVector3(*m_W[0], *m_W[1]), GVector3(*m_W[0], *m_W[2]))) {
        GVector3 asRead;
        const bool aligned =
            asRead.VectProdParal(GVector3(m_Corner[0], m_Corner[1]), GVector3(m_Corner[0], m_Corner[2])) != 0;
        Drop(aligned ? DropAligned : DropNearlyAligned, nullptr, nullptr);
        return;
    }

    // Candidates of each edge among the triangles still open at its start.
    for (int i = 0; i < 3; ++i) {
        GVertex1* a = m_W[i];
        GVertex1* b = m_W[(i + 1) % 3];
        GVertex1* third = m_W[(i + 2) % 3];
        const OpenTable* open = OpenOf(a);
        if (!open || !OpenOf(b))
            continue;
        const uint32_t tagB = VertexTag(b);
        for (uint32_t e = 0; e < open->Count(); ++e) {
            if (!open->MayHold(e, tagB))
                continue;
            GTriangle1* t = open->At(e);
            long p = t->m_Vertex[0] == b ? 0 : t->m_Vertex[1] == b ? 1 : t->m_Vertex[2] == b ? 2 : -1;
            if (p < 0)
                continue;
            if (t->m_Vertex[(p + 1) % 3] == a) {
                if (t->m_Vertex[(p + 2) % 3] == third) {
                    Drop(DropDuplicate, nullptr, nullptr);
                    return;
                }
                if (t->m_Neighbour[p]) {
                    Drop(DropEdge, a, b);
                    return;
                }
                m_Matching[i].push_back({t, p});
            } else if (t->m_Vertex[(p + 2) % 3] == a) {
                if (t->m_Vertex[(p + 1) % 3] == third) {
                    Drop(DropDuplicate, nullptr, nullptr);
                    return;
                }
                const long slot = (p + 2) % 3;
                if (t->m_Neighbour[slot]) {
                    Drop(DropEdge, a, b);
                    return;
                }
                m_Reversed[i].push_back({t, slot});
            }
        }
    }

    bool anyList = false;
    bool anyReversed = false;
    for (int i = 0; i < 3; ++i) {
        anyList = anyList || !m_Matching[i].empty() || !m_Reversed[i].empty();
        anyReversed = anyReversed || !m_Reversed[i].empty();
    }
    const uintptr_t target = anyList ? ChooseTarget() : 0;

    // Orientation: the new triangle follows the majority of its target
    // piece's neighbours.
    if (anyReversed) {
        int agree = 0;
        int disagree = 0;
        for (int i = 0; i < 3; ++i) {
            if (!m_Matching[i].empty() && PieceOf(m_Matching[i].front().t) == target)
                ++agree;
            else if (!m_Reversed[i].empty() && PieceOf(m_Reversed[i].front().t) == target)
                ++disagree;
        }
        if (agree < disagree) {
            std::swap(m_W[1], m_W[2]);
            std::swap(m_IsNew[1], m_IsNew[2]);
            std::swap(m_Corner[1], m_Corner[2]);
            for (GVertex1* w : m_W)
                if (w->NormalCompressedType() != -1)
                    w->NormalCompressedInvert();
            // New edge 0 is old edge 2 reversed, new edge 1 old edge 1
            // reversed, new edge 2 old edge 0 reversed.
            CandidateList matching[3] = {std::move(m_Reversed[2]), std::move(m_Reversed[1]),
                                         std::move(m_Reversed[0])};
            CandidateList reversed[3] = {std::move(m_Matching[2]), std::move(m_Matching[1]),
                                         std::move(m_Matching[0])};
            for (int i = 0; i < 3; ++i) {
                m_Matching[i] = std::move(matching[i]);
                m_Reversed[i] = std::move(reversed[i]);
            }
        }
    }

    GTriangle1* t = new GTriangle1(m_Mesh, m_W[0], m_W[1], m_W[2]);
    m_Mesh->RegisterTriangle(t);

    // A corner's own normal survives welding only when the welded vertex's
    // normal agrees with it.
    for (int k = 0; k < 3; ++k) {
        if (m_Corner[k].NormalCompressedType() == -1)
            continue;
        if (std::fabs(m_W[k]->NormalCompressedGet() * m_Corner[k].NormalCompressedGet()) < 0.999)
            m_W[k]->NormalCompressedReset();
    }

    if (target) {
        SetPiece(t, target);
        ++m_PieceCount[target];
    } else {
        m_PieceCount.push_back(1);
        SetPiece(t, m_PieceCount.size() - 1);
    }
    const uintptr_t piece = PieceOf(t);

    for (GVertex1* w : m_W) {
        ++w->m_WorkInt;
        if (!OpenOf(w)) {
            w->m_WorkPtr = m_OpenTables.Take();
            w->m_Triangle = t;
            m_Mesh->RegisterVertex(w);
        }
    }

    for (int i = 0; i < 3; ++i) {
        if (!m_Matching[i].empty()) {
            const Candidate c = m_Matching[i].front();
            if (PieceOf(c.t) != piece)
                Relabel(c.t, piece, false);
            Link(t, i, c);
        } else if (!m_Reversed[i].empty() && PieceOf(m_Reversed[i].front().t) != target) {
            const uintptr_t turned = PieceOf(m_Reversed[i].front().t);
            // The pairs of this and the later edges that belong to the
            // piece being turned over follow it: their slot is mirrored
            // (corners 1 and 2 trade places) and they change list.
            for (int j = i; j < 3; ++j) {
                CandidateList matching, reversed, toMatching, toReversed;
                for (const Candidate& c : m_Matching[j]) {
                    if (PieceOf(c.t) == turned)
                        toReversed.push_back({c.t, 2 - c.slot});
                    else
                        matching.push_back(c);
                }
                for (const Candidate& c : m_Reversed[j]) {
                    if (PieceOf(c.t) == turned)
                        toMatching.push_back({c.t, 2 - c.slot});
                    else
                        reversed.push_back(c);
                }
                matching.insert(matching.end(), toMatching.begin(), toMatching.end());
                reversed.insert(reversed.end(), toReversed.begin(), toReversed.end());
                m_Matching[j] = std::move(matching);
                m_Reversed[j] = std::move(reversed);
            }
            const Candidate c = m_Matching[i].front();
            Relabel(c.t, piece, true);
            Link(t, i, c);
        } else {
            AddOpen(t, m_W[i]);
            AddOpen(t, m_W[(i + 1) % 3]);
        }
    }

    const GPointDouble* closed[3];
    int closedCount = 0;
    for (GVertex1* w : m_W) {
        OpenTable* open = OpenOf(w);
        if (open && open->Count() == 0) {
            m_OpenTables.Give(open);
            w->m_WorkPtr = nullptr;
            closed[closedCount++] = w;
        }
    }
    m_Octree.RemoveSeveral(closed, closedCount, 0);
}

// The binary STL parser sets the corners' coordinates and nothing else and
// raises nothing once the file is open, so its triangles can be taken a
// batch ahead: the octree's memory for the corners of later triangles is
// then requested while earlier ones are welded, instead of one wait per
// corner. The triangles, their order and the progress positions are those
// of the one-at-a-time loop.
void SoupRebuild::ReadAhead(ThermProgress& therm)
{
    struct Pending {
        GPointDouble corner[3];
        long position;
    };
    constexpr std::size_t BatchSize = 1024;
    constexpr std::size_t Ahead = 8;
    std::vector<Pending> batch;
    batch.reserve(BatchSize);
    bool more = true;
    while (more) {
        batch.clear();
        while (batch.size() < BatchSize) {
            if (!m_Parser(m_File, &m_Input, m_Report, &m_ReportFile, m_Source, m_Suppressed, &m_Position,
                          &m_Corner[0], &m_Corner[1], &m_Corner[2], &m_State)) {
                more = false;
                break;
            }
            batch.push_back({{m_Corner[0], m_Corner[1], m_Corner[2]}, m_Position});
        }
        const std::size_t n = batch.size();
        for (std::size_t i = 0; i < n && i < 2 * Ahead; ++i)
            for (const GPointDouble& c : batch[i].corner)
                m_Octree.Prefetch(c, 0);
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 2 * Ahead < n)
                for (const GPointDouble& c : batch[i + 2 * Ahead].corner)
                    m_Octree.Prefetch(c, 0);
            if (i + Ahead < n)
                for (const GPointDouble& c : batch[i + Ahead].corner)
                    m_Octree.Prefetch(c, 1);
            for (int k = 0; k < 3; ++k) {
                m_Corner[k].x = batch[i].corner[k].x;
                m_Corner[k].y = batch[i].corner[k].y;
                m_Corner[k].z = batch[i].corner[k].z;
            }
            if (m_Progress)
                therm.Progress(static_cast<double>(batch[i].position), 1);
            AddTriangle();
        }
    }
}

// The whole-soup rebuild of a binary STL file, read from the open input;
// null when the soup holds a case for the one-at-a-time rebuild, which then
// reads the input again from its start.
TableSimpleOf<GPolyhedron>* SoupRebuild::RunWhole(ThermProgress& therm)
{
    std::vector<float> corners;
    long bytes = 0;
    ReadStlBinaryCorners(m_Input, corners, &bytes);
    std::rewind(m_Input);
    const std::size_t n = corners.size() / 9;
    if (m_Progress)
        for (std::size_t k = 0; k < n; ++k)
            therm.Progress(static_cast<double>(std::min<long>(bytes, static_cast<long>(84 + 50 * (k + 1)))), 1);
    const double tolerance = m_Tolerance == 0.0 ? static_cast<double>(Util1::AbsoluteAccuracyGet()) : m_Tolerance;
    SoupPlan plan(corners, tolerance);
    try {
        if (!plan.Analyse())
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Dropped triangles are reported in the order met: the one-at-a-time
    // rebuild writes the report.
    if (m_Report && plan.Dropped() > 0)
        return nullptr;
    *m_Suppressed = plan.Dropped();
    m_Mesh = new GPolyhedron;
    try {
        plan.Build(m_Mesh);
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
    GPolyhedron* mesh = m_Mesh;
    m_Mesh = nullptr;
    return mesh->ExplodePieces(0);
}

TableSimpleOf<GPolyhedron>* SoupRebuild::Run()
{
    *m_Suppressed = 0;
    if (m_Code != SoupStlUnknown && !ParserOf(m_Code))
        throw E_UnknownFormat();

    double total = 0.0;
    if (m_Code < SoupGlArraysCode) {
        // The file is opened once: its size, its kind and the parser's
        // reads all come from this stream.
        m_Input = m_File ? std::fopen(VtnString(m_File).ToUtf8().c_str(), "rb") : nullptr;
        if (!m_Input)
            throw E_ImpossibleToOpenFile(VtnString(m_File ? m_File : u""));
        std::fseek(m_Input, 0, SEEK_END);
        const long size = std::ftell(m_Input);
        std::rewind(m_Input);
        total = size > 0 ? static_cast<double>(size) : 0.0;
        if (m_Code == SoupStlUnknown) {
            m_Code = DetectStlKind(m_Input);
            std::rewind(m_Input);
        }
    } else if (m_Source) {
        if (m_Code == SoupGlArraysCode)
            total = static_cast<double>(static_cast<const SoupGlArrays*>(m_Source)->triangleCount);
        else if (m_Code == SoupPointTriplesCode)
            total = static_cast<double>(static_cast<const TableCluster*>(m_Source)->GetCount() / 3);
        else
            total = static_cast<double>(static_cast<const SoupIndexedVertices*>(m_Source)->triangleCount);
    }
    if (!(total >= 0.0) || total > 4294967295.0)
        total = total > 0.0 ? 4294967295.0 : 0.0;
    ThermProgress therm(m_Progress, VtnString("Recreating topology from exploded triangles..."),
                        static_cast<unsigned int>(total));
    m_Parser = ParserOf(m_Code);

    if (m_Code == SoupStlBinary)
        if (TableSimpleOf<GPolyhedron>* pieces = RunWhole(therm))
            return pieces;
    m_Mesh = new GPolyhedron;
    if (m_Code == SoupStlBinary) {
        ReadAhead(therm);
    } else {
        while (m_Parser(m_File, &m_Input, m_Report, &m_ReportFile, m_Source, m_Suppressed, &m_Position,
                        &m_Corner[0], &m_Corner[1], &m_Corner[2], &m_State)) {
            if (m_Progress)
                therm.Progress(static_cast<double>(m_Position), 1);
            AddTriangle();
        }
    }
    CloseFiles();
    FreeOpenTables();
    // The work structures go before the split, which needs room of its own.
    m_OpenTables.Release();
    m_Octree.Clear();
    std::vector<GTriangle1*>().swap(m_Stack);

    GPolyhedron* mesh = m_Mesh;
    m_Mesh = nullptr;
    return mesh->ExplodePieces(0);
}

}  // namespace

void SoupReportText(FILE* reportFile, const char* text)
{
    if (!reportFile)
        return;
    for (const char* p = text; *p;) {
        const char* end = std::strchr(p, '\n');
        if (!end) {
            std::fputs(p, reportFile);
            break;
        }
        std::fwrite(p, 1, static_cast<std::size_t>(end - p), reportFile);
        std::fputs("\r\n", reportFile);
        p = end + 1;
    }
}

long ReadSoupGlArrays(const char16_t*, FILE**, const char16_t*, FILE**, const void* source, long* suppressed,
                      long* position, GVertex1* c0, GVertex1* c1, GVertex1* c2, void** state)
{
    const SoupGlArrays* a = static_cast<const SoupGlArrays*>(source);
    CounterState* s = Counter(state);
    GVertex1* corners[3] = {c0, c1, c2};
    for (;;) {
        const long p = s->next;
        if (!a || !a->vertices || p < 0 || p / 3 >= a->triangleCount)
            return EndCounter(state);
        long index[3];
        for (int k = 0; k < 3; ++k) {
            if (!a->indices)
                index[k] = p + k;
            else if (a->indicesAre32Bit)
                index[k] = static_cast<const int32_t*>(a->indices)[p + k];
            else
                index[k] = static_cast<const int16_t*>(a->indices)[p + k];
            if (a->oneBased && a->indices)
                --index[k];
        }
        s->next = p + 3;
        ++*position;
        if (index[0] < 0 || index[1] < 0 || index[2] < 0 || index[0] >= a->vertexCount ||
            index[1] >= a->vertexCount || index[2] >= a->vertexCount) {
            // An index that names no vertex drops its triangle.
            ++*suppressed;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            SetCorner(corners[k], a->vertices, a->verticesAreDouble, index[k]);
        return 1;
    }
}

long ReadSoupPointTriples(const char16_t*, FILE**, const char16_t*, FILE**, const void* source, long*,
                          long* position, GVertex1* c0, GVertex1* c1, GVertex1* c2, void** state)
{
    const TableCluster* points = static_cast<const TableCluster*>(source);
    CounterState* s = Counter(state);
    const long a = s->next;
    if (!points || points->GetElementSize() != 3 * sizeof(double) || a < 0 ||
        static_cast<unsigned long>(a) + 3 > points->GetCount())
        return EndCounter(state);
    GVertex1* corners[3] = {c0, c1, c2};
    for (int k = 0; k < 3; ++k) {
        double v[3];
        std::memcpy(v, points->GetElm(static_cast<unsigned long>(a + k)), sizeof v);
        corners[k]->x = v[0];
        corners[k]->y = v[1];
        corners[k]->z = v[2];
    }
    s->next = a + 3;
    ++*position;
    return 1;
}

long ReadSoupIndexedVertices(const char16_t*, FILE**, const char16_t*, FILE**, const void* source,
                             long* suppressed, long* position, GVertex1* c0, GVertex1* c1, GVertex1* c2,
                             void** state)
{
    const SoupIndexedVertices* iv = static_cast<const SoupIndexedVertices*>(source);
    CounterState* s = Counter(state);
    GVertex1* corners[3] = {c0, c1, c2};
    for (;;) {
        const long t = s->next;
        if (!iv || !iv->vertices || !iv->triangles || iv->vertices->GetElementSize() != sizeof(GVertex1) ||
            iv->triangles->GetElementSize() != 3 * sizeof(int32_t) || t < 0 || t >= iv->triangleCount ||
            static_cast<unsigned long>(t) >= iv->triangles->GetCount())
            return EndCounter(state);
        s->next = t + 1;
        ++*position;
        int32_t index[3];
        std::memcpy(index, iv->triangles->GetElm(static_cast<unsigned long>(t)), sizeof index);
        bool valid = true;
        for (int32_t i : index)
            valid = valid && i >= 0 && static_cast<unsigned long>(i) < iv->vertices->GetCount();
        if (!valid) {
            ++*suppressed;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            *corners[k] = *static_cast<const GVertex1*>(iv->vertices->GetElm(static_cast<unsigned long>(index[k])));
        return 1;
    }
}

TableSimpleOf<GPolyhedron>* GPolyhedron::RebuildTopology(const char16_t* file, const char16_t* report,
                                                         const void* source, long* suppressed,
                                                         Thermometer* progress, unsigned code, double tolerance)
{
    long ignored = 0;
    SoupRebuild rebuild(file, report, source, suppressed ? suppressed : &ignored, progress, code, tolerance);
    return rebuild.Run();
}

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadGlPoly(const void* vertices, long verticesAreDouble, long vertexCount,
                                                    const void* indices, long indicesAre32Bit, long triangleCount,
                                                    bool oneBased, const char16_t* report, long& suppressed,
                                                    Thermometer* progress, float tolerance)
{
    const SoupGlArrays arrays = {vertices, verticesAreDouble, vertexCount, indices,
                                 indicesAre32Bit, triangleCount, oneBased};
    return RebuildTopology(nullptr, report, &arrays, &suppressed, progress, SoupGlArraysCode, tolerance);
}

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadGlPoly(const void* vertices, long verticesAreDouble, long vertexCount,
                                                    const void* indices, long indicesAre32Bit, long triangleCount,
                                                    bool oneBased, char* report, long& suppressed,
                                                    Thermometer* progress, float tolerance)
{
    const VtnString name(report ? report : "");
    return ReadGlPoly(vertices, verticesAreDouble, vertexCount, indices, indicesAre32Bit, triangleCount, oneBased,
                      name.m_Wide, suppressed, progress, tolerance);
}

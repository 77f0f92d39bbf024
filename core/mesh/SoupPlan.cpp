// The whole-soup plan: welding by equal coordinates, the checks for the
// situations that make the result depend on the order of the triangles, the
// edge partners, the replay of the pieces' merges and turns, and the mesh
// built once from the plan.
#include "core/mesh/SoupPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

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

// Sizes a work array to n copies of value, written on the workers, which
// thus take the first touches of its fresh pages.
template <class Array, class T>
void FillOnWorkers(Array& array, std::size_t n, T value)
{
    array.resize(n);
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        std::fill(array.begin() + static_cast<std::ptrdiff_t>(b), array.begin() + static_cast<std::ptrdiff_t>(e),
                  value);
    });
}

// A work array of numbers the workers share, each read and written as an
// atomic, filled with a first value on the workers.
template <class T>
class SharedWorkArray {
public:
    SharedWorkArray(std::size_t n, T value) { FillOnWorkers(m_Data, n, value); }
    std::atomic_ref<T> operator[](std::size_t i) { return std::atomic_ref<T>(m_Data[i]); }
    // For asking for an entry's memory ahead of use.
    const T* Address(std::size_t i) const { return m_Data.data() + i; }
    void Free() { RawWorkArray<T>().swap(m_Data); }

private:
    RawWorkArray<T> m_Data;
};

inline void AtomicMin(std::atomic_ref<uint32_t> a, uint32_t v)
{
    uint32_t cur = a.load(std::memory_order_relaxed);
    while (v < cur && !a.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
    }
}

// Records of one pooled class, in one call to the pool, for the entries of
// `wanted` that are set: records[i] is the record of entry i, null where
// wanted[i] is 0. E_NotEnoughMemory (nothing kept) when the pool cannot
// supply them all. The pool writes the first count entries, the spread
// below the others.
template <class T, class Flags>
RawWorkArray<T*> TakeRecords(const Flags& wanted, std::size_t count)
{
    RawWorkArray<T*> records(wanted.size());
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

}  // namespace

bool SoupPlan::Analyse()
{
    m_N = m_Xyz.size() / 9;
    // Triangle, slot and way share one 32-bit word in the partner table.
    if (m_N >= (1u << 29) || !(m_Tolerance > 0.0) || !std::isfinite(m_Tolerance))
        return false;
    m_Kept.resize(m_N);
    VtnParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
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
    RawWorkArray<float>().swap(m_Xyz);
    RawWorkArray<uint32_t>().swap(m_AnyCorner);
    if (!FindPartners())
        return false;
    RawWorkArray<Incident>().swap(m_Incident);
    RawWorkArray<uint32_t>().swap(m_Offset);
    // When every link runs its edge one way on one side and the other way
    // on the other (FindPartners says so), the replay would turn no triangle
    // and leave no edge free: it is skipped, and only the links make the
    // pieces.
    if (!m_Agreeing)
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
        SharedWorkArray<uint32_t> slots(capacity, 0);
        FillOnWorkers(m_Pos, corners, 0u);
        std::atomic<bool> full{false};
        // Slots keep corner + 1 of the first corner stored; a slot, once
        // filled, never changes, so its index names the position.
        VtnParallelSlices(corners, [&](std::size_t b, std::size_t e) {
            // A corner's slot lies anywhere in the table: the slots of the
            // corners a few places ahead are asked for first.
            constexpr std::size_t Ahead = 16;
            for (std::size_t c = b; c < e && c < b + Ahead; ++c)
                __builtin_prefetch(slots.Address(HashCorner(&m_Xyz[3 * c]) & mask));
            for (std::size_t c = b; c < e && !full.load(std::memory_order_relaxed); ++c) {
                if (c + Ahead < e)
                    __builtin_prefetch(slots.Address(HashCorner(&m_Xyz[3 * (c + Ahead)]) & mask));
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
        // Dense position numbers in slot order. There are no more of them
        // than corners; the room past their count is never touched.
        m_AnyCorner.resize(corners);
        m_PositionCount = VtnParallelRunningSums(
            capacity,
            [&](std::size_t b, std::size_t e) {
                uint32_t n = 0;
                for (std::size_t i = b; i < e; ++i)
                    n += slots[i].load(std::memory_order_relaxed) != 0;
                return n;
            },
            [&](std::size_t b, std::size_t e, uint32_t d) {
                for (std::size_t i = b; i < e; ++i) {
                    const uint32_t s = slots[i].load(std::memory_order_relaxed);
                    if (s == 0)
                        continue;
                    m_AnyCorner[d] = s - 1;
                    slots[i].store(d, std::memory_order_relaxed);
                    ++d;
                }
            });
        m_AnyCorner.resize(m_PositionCount);
        VtnParallelSlices(corners, [&](std::size_t b, std::size_t e) {
            constexpr std::size_t Ahead = 16;
            for (std::size_t c = b; c < e; ++c) {
                if (c + Ahead < e && m_Kept[(c + Ahead) / 3])
                    __builtin_prefetch(slots.Address(m_Pos[c + Ahead]));
                if (m_Kept[c / 3])
                    m_Pos[c] = slots[m_Pos[c]].load(std::memory_order_relaxed);
            }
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
    SharedWorkArray<uint64_t> slots(capacity, 0);
    SharedWorkArray<uint32_t> next(positions, 0);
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
    // Positions, their coordinates and their cells' slots all lie anywhere
    // in memory: both passes ask for the coordinates of the position two
    // steps ahead, and for the slot of the position one step ahead.
    constexpr std::size_t Ahead = 8;
    auto askAhead = [&](std::size_t v, std::size_t e) {
        if (v + 2 * Ahead < e)
            __builtin_prefetch(coordinates(static_cast<uint32_t>(v + 2 * Ahead)));
        int64_t key[3];
        if (v + Ahead < e && cellOf(static_cast<uint32_t>(v + Ahead), key, nullptr))
            __builtin_prefetch(slots.Address(hashCell(key) & mask));
    };
    std::atomic<bool> near{false};
    VtnParallelSlices(positions, [&](std::size_t b, std::size_t e) {
        for (std::size_t v = b; v < e; ++v) {
            askAhead(v, e);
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
    VtnParallelSlices(positions, [&](std::size_t b, std::size_t e) {
        for (std::size_t v = b; v < e && !near.load(std::memory_order_relaxed); ++v) {
            askAhead(v, e);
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
    VtnParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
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
    SharedWorkArray<uint32_t> first(m_PositionCount, UINT32_MAX);
    VtnParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t)
            if (m_Kept[t])
                for (int k = 0; k < 3; ++k)
                    AtomicMin(first[m_Pos[3 * t + k]], static_cast<uint32_t>(3 * t + k));
    });
    FillOnWorkers(m_VertexXyz, 3 * static_cast<std::size_t>(m_PositionCount), 0.0f);
    FillOnWorkers(m_Used, m_PositionCount, uint8_t(0));
    VtnParallelSlices(m_PositionCount, [&](std::size_t b, std::size_t e) {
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
    SharedWorkArray<uint32_t> fill(static_cast<std::size_t>(m_PositionCount) + 1, 0);
    VtnParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t)
            if (m_Kept[t])
                for (int k = 0; k < 3; ++k)
                    fill[m_Pos[3 * t + k] + 1].fetch_add(1, std::memory_order_relaxed);
    });
    const std::size_t positions = m_PositionCount;
    m_Offset.resize(positions + 1);
    m_Offset[positions] = VtnParallelRunningSums(
        positions,
        [&](std::size_t b, std::size_t e) {
            uint32_t n = 0;
            for (std::size_t v = b; v < e; ++v)
                n += fill[v + 1].load(std::memory_order_relaxed);
            return n;
        },
        [&](std::size_t b, std::size_t e, uint32_t at) {
            for (std::size_t v = b; v < e; ++v) {
                const uint32_t n = fill[v + 1].load(std::memory_order_relaxed);
                m_Offset[v] = at;
                fill[v].store(at, std::memory_order_relaxed);
                at += n;
            }
        });
    // Every entry is written below.
    m_Incident.resize(m_Offset[positions]);
    VtnParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t)
            if (m_Kept[t])
                for (int k = 0; k < 3; ++k)
                    m_Incident[fill[m_Pos[3 * t + k]].fetch_add(1, std::memory_order_relaxed)] =
                        Incident{static_cast<uint32_t>(3 * t + k), m_Pos[3 * t + (k + 1) % 3],
                                 m_Pos[3 * t + (k + 2) % 3]};
    });
    fill.Free();
    FillOnWorkers(m_Partner, 3 * m_N, NoPartner);

    std::atomic<bool> irregular{false};
    std::atomic<bool> sameWayLink{false};
    VtnParallelSlices(m_PositionCount, [&](std::size_t b, std::size_t e) {
        std::vector<int32_t> out, in;
        // Early returns below only come with irregular set, when the plan
        // is not used.
        bool sameWaySeen = false;
        for (std::size_t v = b; v < e && !irregular.load(std::memory_order_relaxed); ++v) {
            // data(): a soup whose triangles all collapsed has no entry at all.
            const Incident* list = m_Incident.data() + m_Offset[v];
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
                sameWaySeen = sameWaySeen || sameWay;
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
        if (sameWaySeen)
            sameWayLink.store(true, std::memory_order_relaxed);
    });
    m_Agreeing = !sameWayLink.load();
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

// The records of the entries wanted, in entry order, packed to the front of
// records (the order the mesh's tables take them in).
template <class T>
void Pack(RawWorkArray<T*>& records)
{
    std::size_t packed = 0;
    for (T* r : records)
        if (r)
            records[packed++] = r;
    records.resize(packed);
}

void SoupPlan::Build(GPolyhedron* mesh)
{
    const std::size_t kept = m_N - static_cast<std::size_t>(m_Dropped);

    // The records come from the pools in one go per class and are written
    // in slices on the workers; the tables take them in order afterwards.
    // The triangles come first, with the positions of their corners held in
    // the corner slots: the per-corner and per-triangle work arrays are
    // freed before the vertices are made, so that they are never held
    // beside all the records, and the corners then take their vertices.
    RawWorkArray<GTriangle1*> triangle = TakeRecords<GTriangle1>(m_Kept, kept);
    auto position = [](uint32_t p) { return reinterpret_cast<GVertex1*>(static_cast<uintptr_t>(p)); };
    VtnParallelSlices(m_N, [&](std::size_t b, std::size_t e) {
        // The neighbours' records are named by entries anywhere in the
        // table: ask for those of a triangle a few places ahead.
        constexpr std::size_t Ahead = 16;
        for (std::size_t t = b; t < e; ++t) {
            if (t + Ahead < e)
                for (int i = 0; i < 3; ++i) {
                    const uint32_t link = m_Partner[3 * (t + Ahead) + i];
                    if (link != NoPartner)
                        __builtin_prefetch(&triangle[link / 8]);
                }
            GTriangle1* tri = triangle[t];
            if (!tri)
                continue;
            // The piece's root and the triangle's turn, read without the
            // path compression of Find (the workers share the trees).
            uint32_t root = 0, turn = 0;
            if (!m_Agreeing) {
                root = static_cast<uint32_t>(t);
                while (m_Parent[root] != root) {
                    turn ^= m_Bits[root] & 1u;
                    root = m_Parent[root];
                }
                turn ^= m_Bits[root] & 1u;
            }
            GVertex1* c0 = position(m_Pos[3 * t]);
            GVertex1* c1 = position(m_Pos[3 * t + 1]);
            GVertex1* c2 = position(m_Pos[3 * t + 2]);
            turn ? new (tri) GTriangle1(mesh, c0, c2, c1) : new (tri) GTriangle1(mesh, c0, c1, c2);
            tri->m_Link = reinterpret_cast<void*>(static_cast<uintptr_t>(root) + 1);
            for (int i = 0; i < 3; ++i) {
                const uint32_t link = m_Partner[3 * t + i];
                if (link == NoPartner || (!m_Agreeing && (m_Bits[t] & (2u << i))))
                    continue;
                // Turned over, read edge i is edge 2 - i.
                tri->m_Neighbour[turn ? 2 - i : i] = triangle[link / 8];
            }
        }
    });
    RawWorkArray<uint32_t>().swap(m_Pos);
    RawWorkArray<uint32_t>().swap(m_Partner);
    WorkArray<uint32_t>().swap(m_Parent);
    WorkArray<uint8_t>().swap(m_Bits);
    RawWorkArray<uint8_t>().swap(m_Kept);
    // Made but not yet in a table, the triangles are deleted here when the
    // rest cannot be made.
    auto dropTriangles = [&triangle] {
        for (GTriangle1* t : triangle)
            delete t;
    };

    std::size_t used = 0;
    for (uint8_t u : m_Used)
        used += u;
    RawWorkArray<GVertex1*> vertex;
    try {
        vertex = TakeRecords<GVertex1>(m_Used, used);
    } catch (...) {
        dropTriangles();
        throw;
    }
    VtnParallelSlices(m_PositionCount, [&](std::size_t b, std::size_t e) {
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
    RawWorkArray<float>().swap(m_VertexXyz);
    VtnParallelSlices(triangle.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t t = b; t < e; ++t)
            if (GTriangle1* tri = triangle[t])
                for (GVertex1*& c : tri->m_Vertex)
                    c = vertex[reinterpret_cast<uintptr_t>(c)];
    });
    // The split into pieces that follows needs room of its own. The mesh
    // is new (no search structure, no list of new triangles), so its
    // tables take the records in one go each; a table that cannot grow
    // leaves the records it did not take to be deleted here (the mesh
    // deletes those it holds).
    Release();
    Pack(vertex);
    Pack(triangle);
    try {
        mesh->m_Vertices.RecordNewRun(vertex.data(), vertex.size());
    } catch (...) {
        dropTriangles();
        for (GVertex1* v : vertex)
            delete v;
        throw;
    }
    RawWorkArray<GVertex1*>().swap(vertex);
    try {
        mesh->m_Triangles.RecordNewRun(triangle.data(), triangle.size());
    } catch (...) {
        dropTriangles();
        throw;
    }
}

void SoupPlan::Release()
{
    RawWorkArray<uint32_t>().swap(m_Pos);
    RawWorkArray<uint32_t>().swap(m_Partner);
    WorkArray<uint32_t>().swap(m_Parent);
    WorkArray<uint8_t>().swap(m_Bits);
    RawWorkArray<uint8_t>().swap(m_Kept);
    RawWorkArray<uint8_t>().swap(m_Used);
    RawWorkArray<uint32_t>().swap(m_AnyCorner);
}

#include "core/meshedit/ReorgBlocks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/WorkArray.h"

namespace {

constexpr int32_t Unset = -2;

// The cut's loops run on the workers in parts of at least PartSize
// triangles, at most Parts of them.
constexpr std::size_t PartSize = 4096;
constexpr std::size_t Parts = 64;

// Cell coordinates are packed 21 bits an axis.
constexpr double MostCells = double((1 << 21) - 1);

GVector3 Centroid(const GTriangle1* t)
{
    const GVertex1& a = *t->m_Vertex[0];
    const GVertex1& b = *t->m_Vertex[1];
    const GVertex1& c = *t->m_Vertex[2];
    return GVector3((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0);
}

// Block numbers of the cells met, by packed cell coordinates: open
// addressing, numbered in the order the cells are first met.
class CellNumbers {
public:
    explicit CellNumbers(std::size_t most)
    {
        std::size_t room = 16;
        while (room < 2 * most)
            room *= 2;
        m_Keys.assign(room, Empty);
        m_Numbers.assign(room, 0);
    }
    int32_t NumberOf(uint64_t key)
    {
        const std::size_t mask = m_Keys.size() - 1;
        std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        while (m_Keys[slot] != Empty && m_Keys[slot] != key)
            slot = (slot + 1) & mask;
        if (m_Keys[slot] == Empty) {
            m_Keys[slot] = key;
            m_Numbers[slot] = m_Count++;
        }
        return m_Numbers[slot];
    }
    int32_t Count() const { return m_Count; }

private:
    static constexpr uint64_t Empty = ~0ull;
    std::vector<uint64_t> m_Keys;
    std::vector<int32_t> m_Numbers;
    int32_t m_Count = 0;
};

// The box from..to grown to take in the box lo..hi. A minimum or maximum
// does not depend on the order it is taken in (a NaN is never taken).
void Grow(GVector3& from, GVector3& to, const GVector3& lo, const GVector3& hi)
{
    from.x = std::min(from.x, lo.x);
    from.y = std::min(from.y, lo.y);
    from.z = std::min(from.z, lo.z);
    to.x = std::max(to.x, hi.x);
    to.y = std::max(to.y, hi.y);
    to.z = std::max(to.z, hi.z);
}

// The cell edge for perBlock triangles a cell of n triangles of these
// areas, summed in order.
double SizeOf(const double* areas, std::size_t n, double perBlock)
{
    double area = 0.0;
    for (std::size_t k = 0; k < n; ++k)
        area += areas[k];
    return std::sqrt(1.5 * perBlock * area / static_cast<double>(n));
}

}  // namespace

double ReorgBlocks::CellSize(GTriangle1* const* triangles, std::size_t n, double perBlock)
{
    if (n == 0)
        return 0.0;
    // The areas on the workers, their sum in order (the same bits as a sum
    // made triangle by triangle).
    RawWorkArray<double> areas(n);
    VtnParallelSlices(n, [&](std::size_t a, std::size_t b) {
        for (std::size_t k = a; k < b; ++k)
            areas[k] = triangles[k]->GetSurface();
    }, 8192);
    return SizeOf(areas.data(), n, perBlock);
}

void ReorgBlocks::Cut(GTriangle1* const* triangles, const ReorgTriData* records, std::size_t n, double cellSize,
                      double shift)
{
    CutAt(triangles, records, n, cellSize, 0.0, shift, false);
}

void ReorgBlocks::CutRemeasured(GTriangle1* const* triangles, const ReorgTriData* records, std::size_t n,
                                double cellSize, double shift)
{
    CutAt(triangles, records, n, cellSize, 0.0, shift, true);
}

double ReorgBlocks::CutSized(GTriangle1* const* triangles, const ReorgTriData* records, std::size_t n,
                             double perBlock, double shift)
{
    return CutAt(triangles, records, n, 0.0, perBlock, shift, false);
}

void ReorgBlocks::Remeasure(std::size_t k, GTriangle1* const* triangles)
{
    GVector3 low(HUGE_VAL, HUGE_VAL, HUGE_VAL), high(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL);
    for (const uint32_t* p = Begin(k); p != End(k); ++p) {
        m_Centre[*p] = Centroid(triangles[*p]);
        Grow(low, high, m_Centre[*p], m_Centre[*p]);
    }
    m_Low[k] = low;
    m_High[k] = high;
}

double ReorgBlocks::CutAt(GTriangle1* const* triangles, const ReorgTriData* records, std::size_t n, double cellSize,
                          double perBlock, double shift, bool remeasured)
{
    // The bounds of the centroids Remeasure found, block by block (taken
    // before the blocks go).
    GVector3 low(HUGE_VAL, HUGE_VAL, HUGE_VAL), high(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL);
    remeasured = remeasured && m_Centre.size() == n && m_Low.size() == Count();
    if (remeasured)
        for (std::size_t k = 0; k < m_Low.size(); ++k)
            Grow(low, high, m_Low[k], m_High[k]);
    m_Block.resize(n);
    m_Start.clear();
    m_Members.clear();
    m_VertexBlock.clear();
    if (n == 0)
        return 0.0;

    // Cells: a size that is not a positive number, or too small for the
    // packing, gives fewer and larger blocks, never a wrong one. The
    // centroids, their bounds (a minimum or maximum does not depend on the
    // order it is taken in) and the cell keys are worked out on the workers.
    std::vector<GVector3>& centre = m_Centre;
    const std::size_t parts = std::min<std::size_t>(Parts, (n + PartSize - 1) / PartSize);
    if (!remeasured) {
        centre.resize(n);
        std::vector<GVector3> lows(parts, GVector3(HUGE_VAL, HUGE_VAL, HUGE_VAL));
        std::vector<GVector3> highs(parts, GVector3(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL));
        // The areas for a size to work out come with the centroids, and are
        // summed in order as CellSize sums them.
        const bool sized = perBlock > 0.0;
        RawWorkArray<double> areas(sized ? n : 0);
        VtnParallelSlices(parts, [&](std::size_t a, std::size_t b) {
            for (std::size_t p = a; p < b; ++p)
                for (std::size_t k = n * p / parts, end = n * (p + 1) / parts; k < end; ++k) {
                    centre[k] = Centroid(triangles[k]);
                    Grow(lows[p], highs[p], centre[k], centre[k]);
                    if (sized)
                        areas[k] = triangles[k]->GetSurface();
                }
        }, 1);
        if (sized)
            cellSize = SizeOf(areas.data(), n, perBlock);
        for (std::size_t p = 0; p < parts; ++p)
            Grow(low, high, lows[p], highs[p]);
    }
    const double extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    double size = cellSize;
    if (!(size > 0.0) || !std::isfinite(size) || !std::isfinite(extent))
        size = HUGE_VAL;
    else
        size = std::max(size, extent / (MostCells - 2.0));
    auto cell = [&](double c, double from) -> uint64_t {
        const double f = std::floor((c - from) / size + shift);
        return f > 0.0 ? static_cast<uint64_t>(std::min(f, MostCells)) : 0;
    };
    // Blocks are numbered in the order of their first triangle: each part
    // numbers the cells it meets in the order it meets them, and the parts'
    // lists, taken in array order, give the first meetings in array order.
    // Each part counts its members of each of its cells too, so that the
    // members are placed in the same hand-over as the vertices' blocks.
    RawWorkArray<int32_t> local(n);
    std::vector<std::vector<uint64_t>> met(parts);
    std::vector<std::vector<uint32_t>> metCounts(parts);
    VtnParallelSlices(parts, [&](std::size_t a, std::size_t b) {
        for (std::size_t p = a; p < b; ++p) {
            const std::size_t first = n * p / parts, end = n * (p + 1) / parts;
            CellNumbers numbers(end - first);
            for (std::size_t k = first; k < end; ++k) {
                const uint64_t key =
                    (cell(centre[k].x, low.x) << 42) | (cell(centre[k].y, low.y) << 21) | cell(centre[k].z, low.z);
                const int32_t number = numbers.NumberOf(key);
                local[k] = number;
                if (static_cast<std::size_t>(number) == met[p].size()) {
                    met[p].push_back(key);
                    metCounts[p].push_back(0);
                }
                ++metCounts[p][static_cast<std::size_t>(number)];
            }
        }
    }, 1);
    std::size_t distinct = 0;
    for (const std::vector<uint64_t>& keys : met)
        distinct += keys.size();
    CellNumbers numbers(distinct);
    std::vector<std::vector<int32_t>> global(parts);
    for (std::size_t p = 0; p < parts; ++p)
        for (uint64_t key : met[p])
            global[p].push_back(numbers.NumberOf(key));
    const std::size_t blocks = static_cast<std::size_t>(numbers.Count());
    m_Low.resize(blocks);
    m_High.resize(blocks);

    // Members block by block, each in array order: each part's members of a
    // block follow those of the parts before it.
    std::vector<uint32_t> counts(parts * blocks, 0);
    for (std::size_t p = 0; p < parts; ++p)
        for (std::size_t l = 0; l < global[p].size(); ++l)
            counts[p * blocks + static_cast<std::size_t>(global[p][l])] = metCounts[p][l];
    m_Start.assign(blocks + 1, 0);
    std::vector<uint32_t> next(parts * blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        uint32_t at = m_Start[b];
        for (std::size_t p = 0; p < parts; ++p) {
            next[p * blocks + b] = at;
            at += counts[p * blocks + b];
        }
        m_Start[b + 1] = at;
    }
    m_Members.resize(n);
    // The block of the triangle at position k, from the numbers of its part
    // (m_Block is being written meanwhile). The triangles come mostly in
    // array order: the part of the last one is tried first.
    std::vector<std::size_t> starts(parts + 1);
    for (std::size_t p = 0; p <= parts; ++p)
        starts[p] = n * p / parts;
    auto blockAt = [&](std::size_t k, std::size_t& p) {
        if (k < starts[p] || starts[p + 1] <= k)
            p = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), k) - starts.begin()) - 1;
        return global[p][static_cast<std::size_t>(local[k])];
    };

    // A vertex belongs to a block when every triangle of the mesh around it
    // does: all the mesh's triangles are read, so that a triangle outside
    // the array (or without a record) leaves its corners on the seam.
    const GPolyhedron* mesh = triangles[0]->m_Poly;
    const std::size_t nv = mesh ? mesh->m_Vertices.GetCount() : 0;
    const std::size_t nt = mesh ? mesh->m_Triangles.GetCount() : 0;
    m_VertexBlock.assign(nv, Unset);
    // Each corner ends on its triangles' one block, or on the seam when they
    // name two (or one of them none): the same whatever order the triangles
    // are read in, so they are read on the workers, a share of them with
    // each part's members.
    const std::less<const ReorgTriData*> before;
    VtnParallelSlices(parts, [&](std::size_t a, std::size_t e) {
        for (std::size_t p = a; p < e; ++p)
            for (std::size_t k = n * p / parts, end = n * (p + 1) / parts; k < end; ++k) {
                m_Block[k] = global[p][static_cast<std::size_t>(local[k])];
                m_Members[next[p * blocks + static_cast<std::size_t>(m_Block[k])]++] = static_cast<uint32_t>(k);
            }
        std::size_t part = a;
        for (std::size_t i = nt * a / parts, end = nt * e / parts; i < end; ++i) {
            const GTriangle1* t = mesh->m_Triangles.GetAt(i);
            const ReorgTriData* r = ReorgTriData::Of(t);
            int32_t block = Seam;
            if (r && !before(r, records) && before(r, records + n))
                block = blockAt(static_cast<std::size_t>(r - records), part);
            for (const GVertex1* v : t->m_Vertex) {
                if (!v || v->m_Index >= nv)
                    continue;
                std::atomic_ref<int32_t> b(m_VertexBlock[v->m_Index]);
                int32_t seen = b.load(std::memory_order_relaxed);
                while (seen != block && seen != Seam &&
                       !b.compare_exchange_weak(seen, seen == Unset ? block : Seam, std::memory_order_relaxed)) {
                }
            }
        }
    }, 1);
    for (int32_t& b : m_VertexBlock)
        if (b == Unset)
            b = Seam;
    return cellSize;
}

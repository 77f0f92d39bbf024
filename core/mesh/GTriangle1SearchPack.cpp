#include "core/mesh/GTriangle1SearchPack.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/mesh/GTriangle1.h"
#include "core/mesh/NearestTriangleWalk.h"
#include "core/mesh/TriangleSquareDist.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"

using Node = VoxOcUtil3D::Node;
using PackedNode = GTriangle1SearchPack::PackedNode;
using Record = GTriangle1SearchPack::Record;
using BoxGroup = GTriangle1SearchPack::BoxGroup;

namespace {

constexpr float FloatInf = std::numeric_limits<float>::infinity();
constexpr size_t MaxIndex = std::numeric_limits<uint32_t>::max() - 1;
// A leaf entry that only fills its leaf's last group of four.
constexpr uint32_t NoRecord = std::numeric_limits<uint32_t>::max();

// Floats at or below and at or above a double: a box rounded outwards.
float FloatBelow(double x)
{
    const float f = static_cast<float>(x);
    return static_cast<double>(f) > x ? std::nextafter(f, -FloatInf) : f;
}

float FloatAbove(double x)
{
    const float f = static_cast<float>(x);
    return static_cast<double>(f) < x ? std::nextafter(f, FloatInf) : f;
}

void SetEmpty(PackedNode& n)
{
    for (int a = 0; a < 3; ++a) {
        n.lo[a] = FloatInf;
        n.hi[a] = -FloatInf;
    }
}

void Widen(PackedNode& n, const PackedNode& by)
{
    for (int a = 0; a < 3; ++a) {
        n.lo[a] = std::min(n.lo[a], by.lo[a]);
        n.hi[a] = std::max(n.hi[a], by.hi[a]);
    }
}

// The step of a leaf's box from lo to hi on one axis: the power of two
// whose 65535 steps reach well beyond hi - lo, at least the least normal
// float; false when hi - lo is not below 2^100 (unbounded, say). A query
// works it out from the node's floats in the same operations (see
// Reader::BoxesNearerThan).
bool LeafStep(float lo, float hi, float& step)
{
    const float range = hi - lo;
    if (!(range < 0x1p100f))
        return false;
    uint32_t bits;
    std::memcpy(&bits, &range, sizeof bits);
    const int32_t exponent = std::max<int32_t>(static_cast<int32_t>(bits >> 23) - 14, 1);
    bits = static_cast<uint32_t>(exponent) << 23;
    std::memcpy(&step, &bits, sizeof step);
    return true;
}

// The bound of count steps from origin, as a query works it out: the
// product is exact, the sum rounded once.
float Stepped(float origin, uint32_t count, float step)
{
    return origin + static_cast<float>(count) * step;
}

// The most steps from origin that stay at or below x, and the fewest that
// reach x (x at least origin, and within 65535 steps of it).
uint16_t StepsBelow(float x, float origin, float step)
{
    const double t = std::floor((static_cast<double>(x) - origin) / step);
    uint32_t q = static_cast<uint32_t>(std::min(std::max(t, 0.0), 65535.0));
    while (q > 0 && Stepped(origin, q, step) > x)
        --q;
    return static_cast<uint16_t>(q);
}

uint16_t StepsAbove(float x, float origin, float step)
{
    const double t = std::ceil((static_cast<double>(x) - origin) / step);
    uint32_t q = static_cast<uint32_t>(std::min(std::max(t, 0.0), 65535.0));
    while (q < 65535 && Stepped(origin, q, step) < x)
        ++q;
    return static_cast<uint16_t>(q);
}

// A triangle's box as its record holds it.
struct Box {
    float lo[3];
    float hi[3];
};

void WidenByBox(PackedNode& n, const Box& r)
{
    for (int a = 0; a < 3; ++a) {
        n.lo[a] = std::min(n.lo[a], r.lo[a]);
        n.hi[a] = std::max(n.hi[a], r.hi[a]);
    }
}

// A triangle's corners, x, y, z of each, in the record's layout.
void CornersOf(const GTriangle1& t, double* corner)
{
    for (int k = 0; k < 3; ++k) {
        corner[3 * k] = t.m_Vertex[k]->x;
        corner[3 * k + 1] = t.m_Vertex[k]->y;
        corner[3 * k + 2] = t.m_Vertex[k]->z;
    }
}

bool AllFinite(const double* corner)
{
    bool finite = true;
    for (int k = 0; k < 9; ++k)
        finite = finite && std::isfinite(corner[k]);
    return finite;
}

// The box of the corners rounded outwards to floats; the whole space when a
// corner is not finite.
void BoxOfCorners(const double* corner, bool finite, float* lo, float* hi)
{
    for (int a = 0; a < 3; ++a) {
        const double* c = corner + a;
        lo[a] = finite ? FloatBelow(std::min({c[0], c[3], c[6]})) : -FloatInf;
        hi[a] = finite ? FloatAbove(std::max({c[0], c[3], c[6]})) : FloatInf;
    }
}

Box MakeBox(const GTriangle1& t)
{
    double corner[9];
    CornersOf(t, corner);
    Box box;
    BoxOfCorners(corner, AllFinite(corner), box.lo, box.hi);
    return box;
}

Record MakeRecord(GTriangle1& t)
{
    Record r;
    CornersOf(t, r.corner);
    r.triangle = &t;
    r.unused = 0.0f;
    r.across = 0.0f;
    std::memset(r.normal, 0, sizeof r.normal);
    const GVector3 ab = *t.m_Vertex[1] - *t.m_Vertex[0], bc = *t.m_Vertex[2] - *t.m_Vertex[1],
                   ca = *t.m_Vertex[0] - *t.m_Vertex[2];
    const GVector3 n = ab ^ bc;
    const double length = std::sqrt(n.SquareNorm());
    // The reader works in floats: corners too far out for them get no
    // normals.
    bool bounded = true;
    for (int k = 0; k < 9; ++k)
        bounded = bounded && std::fabs(r.corner[k]) < 1e18;
    if (!(bounded && length > 0.0 && std::isfinite(length)))
        return r;
    const GVector3 unit = n * (1.0 / length);
    // In steps of 1 / Unit: each component is off by at most half a step.
    auto put = [&r](int lane, const GVector3& u) {
        const double c[3] = {u.x, u.y, u.z};
        for (int a = 0; a < 3; ++a)
            r.normal[a][lane] = static_cast<int16_t>(std::lrint(c[a] * GTriangle1SearchPack::Unit));
    };
    put(3, unit);
    // The edges' normals hold within the reader's slack only for a
    // triangle whose normal is sure to a few 1e-13: twice its area at least
    // 1e-3 of the longest edge's square, which also keeps that edge below
    // 1e3 times corner 0's distance across.
    const double longest = std::max({ab.SquareNorm(), bc.SquareNorm(), ca.SquareNorm()});
    if (!(length >= 1e-3 * longest && longest >= 1e-30))
        return r;
    const GVector3 out = (bc ^ unit) * (1.0 / std::sqrt(bc.SquareNorm()));
    put(0, out);
    put(1, (ab ^ unit) * (1.0 / std::sqrt(ab.SquareNorm())));
    put(2, (ca ^ unit) * (1.0 / std::sqrt(ca.SquareNorm())));
    r.across = FloatBelow(-(out * ab) * GTriangle1SearchPack::Unit);
    return r;
}

const TableSimple* Triangles(const Node* node)
{
    return node->kind == VoxOcUtil3D::TwoTableLeaf || node->kind == VoxOcUtil3D::ListLeaf
               ? &const_cast<Node*>(node)->TableB()
               : nullptr;
}

// The nodes of one subtree, numbered from its root (0), with its leaves'
// entries and its triangles, each once, in the order of their records. The
// records themselves are made straight into the pack's array once every
// part's place in it is known: they are most of its bytes.
struct Part {
    const Node* root = nullptr;
    uint32_t place = 0;  // the root's position among all nodes
    std::vector<PackedNode> nodes;
    std::vector<uint32_t> entries;
    std::vector<Box> boxes;  // of each triangle, for its leaves' boxes
    std::vector<GTriangle1*> triangles;
    // The record of each triangle met so far: an open-addressed table of
    // (triangle, record + 1), a power of two long.
    std::vector<std::pair<const GTriangle1*, uint32_t>> seen;

    uint32_t RecordOf(GTriangle1* t)
    {
        if (2 * (triangles.size() + 1) > seen.size()) {
            std::vector<std::pair<const GTriangle1*, uint32_t>> old(std::max<size_t>(64, 4 * seen.size()));
            old.swap(seen);
            for (const auto& e : old)
                if (e.second)
                    *Slot(e.first) = e;
        }
        auto* slot = Slot(t);
        if (!slot->second) {
            *slot = {t, static_cast<uint32_t>(triangles.size() + 1)};
            boxes.push_back(MakeBox(*t));
            triangles.push_back(t);
        }
        return slot->second - 1;
    }
    std::pair<const GTriangle1*, uint32_t>* Slot(const GTriangle1* t)
    {
        const size_t mask = seen.size() - 1;
        size_t h = (reinterpret_cast<uintptr_t>(t) >> 4) * 0x9E3779B97F4A7C15ull;
        for (h = (h >> 20) & mask;; h = (h + 1) & mask)
            if (!seen[h].second || seen[h].first == t)
                return &seen[h];
    }

    // Fills nodes[at] from node: an inner node's children get positions side
    // by side, then each child's subtree follows in turn.
    void Add(const Node* node, size_t at)
    {
        PackedNode n;
        SetEmpty(n);
        if (node->kind == VoxOcUtil3D::Inner) {
            uint32_t mask = 0;
            for (int i = 0; i < 8; ++i)
                if (node->children[i])
                    mask |= 1u << i;
            n.first = static_cast<uint32_t>(nodes.size());
            n.info = mask;
            nodes.resize(nodes.size() + static_cast<size_t>(__builtin_popcount(mask)));
            uint32_t k = n.first;
            for (int i = 0; i < 8; ++i) {
                if (!node->children[i])
                    continue;
                Add(node->children[i], k);
                Widen(n, nodes[k]);
                ++k;
            }
        } else {
            n.first = static_cast<uint32_t>(entries.size());
            // Entries in the order the walk reads a leaf: last to first.
            auto take = [&](GTriangle1* t) {
                if (!t)
                    return;
                const uint32_t r = RecordOf(t);
                entries.push_back(r);
                WidenByBox(n, boxes[r]);
            };
            if (const TableSimple* table = Triangles(node)) {
                for (unsigned long k = table->m_Count; k-- > 0;)
                    take(static_cast<GTriangle1*>(table->m_Slots[table->m_Start + k]));
            } else if (node->kind == VoxOcUtil3D::SingleLeaf) {
                take(static_cast<GTriangle1*>(const_cast<Node*>(node)->Element()));
            }
            n.info = GTriangle1SearchPack::Leaf | static_cast<uint32_t>(entries.size() - n.first);
            // The next leaf starts a new group of four boxes.
            entries.resize((entries.size() + 3) & ~size_t{3}, NoRecord);
        }
        nodes[at] = n;
    }
};

// fn(k) for every k below count, each taken by the next free worker; false
// when one ran out of memory, the rest then left undone.
template <class Fn>
bool EachPart(size_t count, const Fn& fn)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    VtnParallelSlices(
        std::max<size_t>(1, VtnThreadFunc::GetNbParallel()) + 1,
        [&](size_t, size_t) {
            try {
                for (size_t k = next++; k < count && !failed; k = next++)
                    fn(k);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        },
        1);
    return !failed;
}

// The marks of the records a query has read, one table per thread: a record
// holding the query's stamp was read before.
struct Stamps {
    std::vector<uint16_t> of;
    uint16_t now = 0;

    uint16_t Next(size_t records)
    {
        if (of.size() < records)
            of.resize(records, 0);
        if (++now == 0) {
            std::fill(of.begin(), of.end(), uint16_t{0});
            now = 1;
        }
        return now;
    }
};

}  // namespace

class GTriangle1SearchPack::Reader {
public:
    using Ref = uint32_t;
    explicit Reader(const GTriangle1SearchPack& pack)
        : m_Nodes(pack.m_Nodes.get()), m_Entries(pack.m_Entries.get()), m_Boxes(pack.m_Boxes.get()),
          m_Records(pack.m_Records.get())
    {
        thread_local Stamps stamps;
        m_Stamp = stamps.Next(pack.m_RecordCount);
        m_Seen = stamps.of.data();
    }

    void Reach(Ref) const {}
    bool IsInner(Ref n) const { return (m_Nodes[n].info & Leaf) == 0; }
    uint32_t ChildMask(Ref n) const { return m_Nodes[n].info; }
    // The children lie side by side in child order.
    Ref Child(Ref n, uint32_t mask, int i) const
    {
        return m_Nodes[n].first + NearestWalkBitCount[mask & ((1u << i) - 1)];
    }
    void PrefetchNode(Ref n) const { __builtin_prefetch(m_Nodes + n); }
    void PrefetchPayload(Ref n) const
    {
        const PackedNode& node = m_Nodes[n];
        if ((node.info & Leaf) && node.info != Leaf) {
            __builtin_prefetch(m_Entries + node.first);
            __builtin_prefetch(m_Boxes + node.first / 4);
            __builtin_prefetch(reinterpret_cast<const char*>(m_Boxes + node.first / 4) + 64);
        }
    }
    // In floats with the leaves' boxes' slack (BoxesNearerThan): a node
    // passed so holds no triangle that its leaf's boxes would let through
    // (each such box lies within the node's, so its gaps are no smaller).
    bool FartherThan(Ref n, const GPointDouble& p, const GPointDouble&, double e, float pass) const
    {
        const PackedNode& node = m_Nodes[n];
        if (!m_Floats) {
            const double lo[3] = {node.lo[0], node.lo[1], node.lo[2]};
            const double hi[3] = {node.hi[0], node.hi[1], node.hi[2]};
            return BoxSquareDistLowerBound(lo, hi, p, e) >= static_cast<double>(pass);
        }
#if defined(__SSE2__)
        // The fourth lane of each load is another field: the point's
        // infinite fourth coordinates make its gap 0.
        const __m128 gap = _mm_max_ps(_mm_sub_ps(_mm_loadu_ps(node.lo), _mm_load_ps(m_AboveAll)),
                                      _mm_sub_ps(_mm_load_ps(m_BelowAll), _mm_loadu_ps(node.hi)));
        __m128 cut = _mm_max_ps(gap, _mm_setzero_ps());
        cut = _mm_mul_ps(cut, cut);
        cut = _mm_add_ps(cut, _mm_movehl_ps(cut, cut));
        const float sum = _mm_cvtss_f32(_mm_add_ss(cut, _mm_shuffle_ps(cut, cut, 0x55)));
#else
        float sum = 0.0f;
        for (int a = 0; a < 3; ++a) {
            const float cut = std::max({node.lo[a] - m_AboveAll[a], m_BelowAll[a] - node.hi[a], 0.0f});
            sum += cut * cut;
        }
#endif
        return !(sum < pass * (1.0f + 2e-5f));
    }
    unsigned long LeafSize(Ref n) const { return m_Nodes[n].info & ~Leaf; }
    // Records are asked for by Candidates, for the triangles it keeps.
    void PrefetchTriangles(Ref) const {}
    // Of the count (at most 32) entries of leaf n from k0 on, those that may
    // lie nearer than pass: not read before in this query (a triangle met
    // again comes out as it did the first time, no nearer than the best
    // since), and whose box is not that far. A triangle passed by its box is
    // not marked read: read again, it is passed again, the best being no
    // larger by then.
    [[gnu::always_inline]] uint32_t Candidates(Ref n, unsigned long k0, unsigned long count, const GPointDouble&,
                                               float pass) const
    {
        const PackedNode& node = m_Nodes[n];
        const uint32_t first = node.first + static_cast<uint32_t>(k0);
        const uint32_t all = count >= 32 ? ~0u : (1u << count) - 1;
        uint32_t keep = m_Floats ? BoxesNearerThan(node, m_Boxes + first / 4, count, pass) & all : all;
        const uint32_t* e = m_Entries + first;
        for (uint32_t rest = keep; rest != 0; rest &= rest - 1) {
            const uint32_t at = e[__builtin_ctz(rest)];
            if (m_Seen[at] == m_Stamp) {
                keep &= ~(rest & -rest);
                continue;
            }
            __builtin_prefetch(m_Records + at);
            __builtin_prefetch(reinterpret_cast<const char*>(m_Records + at) + 64);
        }
        return keep;
    }
    // Inlined into the walk's loop over a leaf; only for the triangles
    // that Candidates kept, each then marked read.
    [[gnu::always_inline]] double Distance(Ref n, unsigned long k, const GPointDouble& p, signed char& region,
                                           float limit, float pass) const
    {
        const uint32_t at = m_Entries[m_Nodes[n].first + k];
        m_Seen[at] = m_Stamp;
        const Record& r = m_Records[at];
        const double* c = r.corner;
        if (m_Floats && Beyond(r, pass))
            return 1e100;
        GVector3 normal;
        return TriangleSquareDist(c, c + 3, c + 6, p, region, normal, limit, m_NullThreshold);
    }
    // Whether the triangle's distance is sure to be at least pass, from
    // its normals on the record's first line: the distance from its plane
    // and the distance beyond the farthest of its edges' lines (in its
    // plane) add as squares. The normals' steps move each distance by at
    // most 1.53e-5 of the point's offset v from corner 0 (its coordinates'
    // sum), the roundings to floats by less than 3e-7 of it: each distance
    // is taken 3e-5 of that sum short, with m_Far (1e-9 of the point's own
    // coordinates' sum: the roundings of v and of the exact distance) and
    // 1e-12 of the distance across (at least 1e-3 of the longest edge: the
    // exact distance's roundings of the edges) more; pass is made 4e-6
    // larger for the roundings of the squares.
    [[gnu::always_inline]] bool Beyond(const Record& r, float pass) const
    {
        float plane, edge;
#if defined(__SSE2__)
        const __m128 v01 = _mm_cvtpd_ps(_mm_sub_pd(_mm_load_pd(m_Point), _mm_load_pd(r.corner)));
        const __m128 v2 = _mm_cvtpd_ps(_mm_sub_sd(_mm_load_sd(m_Point + 2), _mm_load_sd(r.corner + 2)));
        const __m128 v = _mm_movelh_ps(v01, v2);
        const __m128 size = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        __m128 slack = _mm_add_ps(size, _mm_movehl_ps(size, size));
        slack = _mm_add_ss(slack, _mm_shuffle_ps(slack, slack, 0x55));
        slack = _mm_add_ss(_mm_mul_ss(slack, _mm_set_ss(3e-5f * Unit)), _mm_set_ss(m_Far - 1e-12f * r.across));
        const __m128i xy = _mm_load_si128(reinterpret_cast<const __m128i*>(r.normal[0]));
        const __m128i z = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.normal[2]));
        const __m128i zero = _mm_setzero_si128();
        const __m128 nx = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(zero, xy), 16));
        const __m128 ny = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(zero, xy), 16));
        const __m128 nz = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(zero, z), 16));
        __m128 o = _mm_add_ps(_mm_mul_ps(nx, _mm_shuffle_ps(v, v, 0x00)), _mm_mul_ps(ny, _mm_shuffle_ps(v, v, 0x55)));
        o = _mm_add_ps(_mm_add_ps(o, _mm_mul_ps(nz, _mm_shuffle_ps(v, v, 0xAA))), _mm_load_ss(&r.across));
        // The plane's side does not matter: |o| there. A lane that is not
        // a number (a corner far out) gives 0.
        o = _mm_and_ps(o, _mm_castsi128_ps(_mm_set_epi32(0x7FFFFFFF, -1, -1, -1)));
        const __m128 cut = _mm_max_ps(_mm_sub_ps(o, _mm_shuffle_ps(slack, slack, 0x00)), _mm_setzero_ps());
        plane = _mm_cvtss_f32(_mm_shuffle_ps(cut, cut, 0xFF));
        __m128 beyond = _mm_and_ps(cut, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
        beyond = _mm_max_ps(beyond, _mm_movehl_ps(beyond, beyond));
        edge = _mm_cvtss_f32(_mm_max_ss(beyond, _mm_shuffle_ps(beyond, beyond, 0x55)));
#else
        const float v[3] = {static_cast<float>(m_Point[0] - r.corner[0]), static_cast<float>(m_Point[1] - r.corner[1]),
                            static_cast<float>(m_Point[2] - r.corner[2])};
        const float slack =
            (std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2])) * (3e-5f * Unit) + (m_Far - 1e-12f * r.across);
        float cut[4];
        for (int k = 0; k < 4; ++k) {
            float o = static_cast<float>(r.normal[0][k]) * v[0] + static_cast<float>(r.normal[1][k]) * v[1] +
                      static_cast<float>(r.normal[2][k]) * v[2] + (k == 0 ? r.across : 0.0f);
            o = k == 3 ? std::fabs(o) : o;
            cut[k] = o - slack > 0.0f ? o - slack : 0.0f;
        }
        plane = cut[3];
        edge = std::max({cut[0], cut[1], cut[2]});
#endif
        const double h = plane, e = edge;
        return h * h + e * e >= static_cast<double>(pass) * ((1.0 + 4e-6) * Unit * Unit);
    }
    GTriangle1* Triangle(Ref n, unsigned long k) const { return m_Records[m_Entries[m_Nodes[n].first + k]].triangle; }

    // The query point, for the boxes' test in floats; points too far out
    // for floats have every box read.
    void SetPoint(const GPointDouble& p)
    {
        const double pt[3] = {p.x, p.y, p.z};
        std::copy(pt, pt + 3, m_Point);
        m_Far = static_cast<float>(1e-9 * (std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z)) * Unit);
        m_NullThreshold = Util1::NullThresholdGet();
        m_Floats = true;
        for (int a = 0; a < 3; ++a) {
            m_Floats = m_Floats && std::fabs(pt[a]) < 1e18;
            const float f = static_cast<float>(pt[a]);
            for (int k = 0; k < 4; ++k) {
                m_Above[a][k] = f + 5e-7f * std::fabs(f);
                m_Below[a][k] = f - 5e-7f * std::fabs(f);
            }
            m_AboveAll[a] = m_Above[a][0];
            m_BelowAll[a] = m_Below[a][0];
        }
    }

private:
    // Bit k of the result for each of the count boxes from g on, of leaf
    // node, that may lie nearer than pass (all when the leaf's boxes are
    // not in steps). The gaps are computed in floats: the point's rounding
    // (at most 2^-24 of each coordinate) is taken off each gap as 5e-7 of
    // the coordinate (the point moved by that much towards the box), which
    // holds the 1e-9 of it that the box bound in doubles takes off too and
    // the rounding of the move; the roundings of the differences, squares
    // and sum (2^-24 of each result) by comparing with pass made 2e-5
    // larger. The boxes in steps
    // hold the triangles' boxes rounded to floats, so a box is passed only
    // when the bound in doubles would pass it too.
    [[gnu::always_inline]] uint32_t BoxesNearerThan(const PackedNode& node, const BoxGroup* g, unsigned long count,
                                                    float pass) const
    {
        uint32_t keep = 0;
#if defined(__SSE2__)
        // LeafStep, for the three axes at once.
        const __m128 low = _mm_loadu_ps(node.lo);
        const __m128 range = _mm_sub_ps(_mm_loadu_ps(node.hi), low);
        if ((_mm_movemask_ps(_mm_cmplt_ps(range, _mm_set1_ps(0x1p100f))) & 7) != 7)
            return ~0u;
        const __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(_mm_castps_si128(range), 23), _mm_set1_epi32(14));
        const __m128 step = _mm_max_ps(_mm_castsi128_ps(_mm_slli_epi32(exponent, 23)),
                                       _mm_set1_ps(std::numeric_limits<float>::min()));
        const __m128 origin[3] = {_mm_shuffle_ps(low, low, 0x00), _mm_shuffle_ps(low, low, 0x55),
                                  _mm_shuffle_ps(low, low, 0xAA)};
        const __m128 steps[3] = {_mm_shuffle_ps(step, step, 0x00), _mm_shuffle_ps(step, step, 0x55),
                                 _mm_shuffle_ps(step, step, 0xAA)};
        const __m128 limit = _mm_set1_ps(pass * (1.0f + 2e-5f));
        const __m128 zero = _mm_setzero_ps();
        const __m128i none = _mm_setzero_si128();
        for (unsigned long j = 0; 4 * j < count; ++j, ++g) {
            __m128 sum = zero;
            for (int a = 0; a < 3; ++a) {
                const __m128i q = _mm_load_si128(reinterpret_cast<const __m128i*>(g->bound[a]));
                const __m128 lo = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(q, none)), steps[a]), origin[a]);
                const __m128 hi = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(q, none)), steps[a]), origin[a]);
                const __m128 gap = _mm_max_ps(_mm_sub_ps(lo, _mm_load_ps(m_Above[a])), _mm_sub_ps(_mm_load_ps(m_Below[a]), hi));
                const __m128 cut = _mm_max_ps(gap, zero);
                sum = _mm_add_ps(sum, _mm_mul_ps(cut, cut));
            }
            keep |= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(sum, limit))) << (4 * j);
        }
#else
        float step[3];
        for (int a = 0; a < 3; ++a)
            if (!LeafStep(node.lo[a], node.hi[a], step[a]))
                return ~0u;
        for (unsigned long k = 0; k < count; ++k) {
            const BoxGroup& b = g[k / 4];
            float sum = 0.0f;
            for (int a = 0; a < 3; ++a) {
                const float lo = Stepped(node.lo[a], b.bound[a][k % 4], step[a]);
                const float hi = Stepped(node.lo[a], b.bound[a][4 + k % 4], step[a]);
                const float cut = std::max({lo - m_Above[a][0], m_Below[a][0] - hi, 0.0f});
                sum += cut * cut;
            }
            keep |= sum < pass * (1.0f + 2e-5f) ? 1u << k : 0u;
        }
#endif
        return keep;
    }

    const PackedNode* m_Nodes;
    const uint32_t* m_Entries;
    const BoxGroup* m_Boxes;
    const Record* m_Records;
    uint16_t* m_Seen;
    uint16_t m_Stamp;
    bool m_Floats = false;
    alignas(16) double m_Point[3];
    double m_NullThreshold;  // read once a query, for the triangle distances
    float m_Far;  // 1e-9 of the point's coordinates' sum, in normal steps
    // The point's coordinates moved up and down by their slack.
    alignas(16) float m_Above[3][4];
    alignas(16) float m_Below[3][4];
    // The same, x, y, z, then beyond any bound.
    alignas(16) float m_AboveAll[4] = {0.0f, 0.0f, 0.0f, FloatInf};
    alignas(16) float m_BelowAll[4] = {0.0f, 0.0f, 0.0f, -FloatInf};
};

GTriangle1SearchPack::~GTriangle1SearchPack() = default;

GTriangle1SearchPack::GTriangle1SearchPack(const Node* root, const GPointDouble& centre, double edge)
    : m_Centre(centre), m_Edge(edge)
{
    if (!root)
        return;
    // The top levels here, down to enough subtrees to share out; every
    // subtree (a part) then on the workers, and the parts joined after the
    // top nodes, in order.
    struct Top {
        const Node* node;
        int depth;
    };
    std::vector<PackedNode> top(1);
    std::vector<Part> parts;
    {
        std::vector<Top> level{{root, 0}};
        std::vector<uint32_t> places{0};
        const size_t enough = 64 * std::max<size_t>(1, VtnThreadFunc::GetNbParallel());
        while (!level.empty()) {
            std::vector<Top> next;
            std::vector<uint32_t> nextPlaces;
            const bool deeper = level.size() < enough && level.front().depth < 8;
            for (size_t k = 0; k < level.size(); ++k) {
                const Node* node = level[k].node;
                if (!deeper || node->kind != VoxOcUtil3D::Inner) {
                    Part part;
                    part.root = node;
                    part.place = places[k];
                    parts.push_back(std::move(part));
                    continue;
                }
                PackedNode n;
                SetEmpty(n);
                n.info = 0;
                for (int i = 0; i < 8; ++i)
                    if (node->children[i])
                        n.info |= 1u << i;
                n.first = static_cast<uint32_t>(top.size());
                top[places[k]] = n;
                for (int i = 0; i < 8; ++i) {
                    if (!node->children[i])
                        continue;
                    nextPlaces.push_back(static_cast<uint32_t>(top.size()));
                    top.emplace_back();
                    next.push_back({node->children[i], level[k].depth + 1});
                }
            }
            level.swap(next);
            places.swap(nextPlaces);
        }
    }
    if (!EachPart(parts.size(), [&](size_t k) {
            Part& part = parts[k];
            part.nodes.resize(1);
            part.Add(part.root, 0);
            std::vector<std::pair<const GTriangle1*, uint32_t>>().swap(part.seen);
        }))
        throw E_NotEnoughMemory();

    // Each part's nodes but its root go after the top nodes, and its
    // entries and records after the previous parts'.
    const size_t topCount = top.size();
    std::vector<size_t> nodeBase(parts.size()), entryBase(parts.size()), recordBase(parts.size());
    m_NodeCount = topCount;
    for (size_t k = 0; k < parts.size(); ++k) {
        nodeBase[k] = m_NodeCount;
        entryBase[k] = m_EntryCount;
        recordBase[k] = m_RecordCount;
        m_NodeCount += parts[k].nodes.size() - 1;
        m_EntryCount += parts[k].entries.size();
        m_RecordCount += parts[k].triangles.size();
    }
    if (m_NodeCount > MaxIndex || m_EntryCount > MaxIndex || m_RecordCount > MaxIndex)
        throw E_NotEnoughMemory();
    // Left unset here: the workers fill them.
    m_Nodes.reset(new PackedNode[m_NodeCount]);
    m_Entries.reset(new uint32_t[m_EntryCount]);
    m_Boxes.reset(new BoxGroup[m_EntryCount / 4]);
    m_Records.reset(new Record[m_RecordCount]);
    std::copy(top.begin(), top.end(), m_Nodes.get());
    EachPart(parts.size(), [&](size_t k) {
        Part& part = parts[k];
        // Node j > 0 of the part goes to nodeBase + j - 1, its root to its
        // place among the top nodes.
        for (size_t j = 0; j < part.nodes.size(); ++j) {
            PackedNode n = part.nodes[j];
            if (n.info & Leaf)
                n.first += static_cast<uint32_t>(entryBase[k]);
            else if (n.info != 0)
                n.first = static_cast<uint32_t>(nodeBase[k] + n.first - 1);
            m_Nodes[j == 0 ? part.place : nodeBase[k] + j - 1] = n;
        }
        const uint32_t shift = static_cast<uint32_t>(recordBase[k]);
        std::transform(part.entries.begin(), part.entries.end(), m_Entries.get() + entryBase[k],
                       [shift](uint32_t r) { return r == NoRecord ? r : r + shift; });
        // Each leaf's boxes in steps from its own box's low corner.
        BoxGroup* const groups = m_Boxes.get() + entryBase[k] / 4;
        for (const PackedNode& n : part.nodes) {
            if (!(n.info & Leaf))
                continue;
            float step[3];
            bool stepped = true;
            for (int a = 0; a < 3; ++a)
                stepped = LeafStep(n.lo[a], n.hi[a], step[a]) && stepped;
            const size_t end = n.first + (n.info & ~Leaf);
            for (size_t e = n.first; e < ((end + 3) & ~size_t{3}); ++e) {
                BoxGroup& g = groups[e / 4];
                for (int a = 0; a < 3; ++a) {
                    g.bound[a][e % 4] = 0;
                    g.bound[a][4 + e % 4] = 65535;
                    if (e < end && stepped) {
                        const Box& box = part.boxes[part.entries[e]];
                        g.bound[a][e % 4] = StepsBelow(box.lo[a], n.lo[a], step[a]);
                        g.bound[a][4 + e % 4] = StepsAbove(box.hi[a], n.lo[a], step[a]);
                    }
                }
            }
        }
        Record* const records = m_Records.get() + recordBase[k];
        for (size_t i = 0; i < part.triangles.size(); ++i)
            records[i] = MakeRecord(*part.triangles[i]);
        std::vector<PackedNode>().swap(part.nodes);
        std::vector<uint32_t>().swap(part.entries);
        std::vector<Box>().swap(part.boxes);
        std::vector<GTriangle1*>().swap(part.triangles);
    });
    // The top inner nodes' boxes from their children's, the last first:
    // children come after their parent.
    std::vector<bool> isPartRoot(topCount, false);
    for (const Part& part : parts)
        isPartRoot[part.place] = true;
    for (size_t k = topCount; k-- > 0;) {
        if (isPartRoot[k])
            continue;
        PackedNode& n = m_Nodes[k];
        for (uint32_t c = 0; c < static_cast<uint32_t>(__builtin_popcount(n.info)); ++c)
            Widen(n, m_Nodes[n.first + c]);
    }
}

size_t GTriangle1SearchPack::Bytes() const
{
    return m_NodeCount * sizeof(PackedNode) + m_EntryCount * sizeof(uint32_t) + m_EntryCount / 4 * sizeof(BoxGroup) +
           m_RecordCount * sizeof(Record);
}

GTriangle1* GTriangle1SearchPack::FindNearest(const GPointDouble& p, float stop, long* region, double* squared,
                                              double maximum) const
{
    if (m_NodeCount == 0) {
        if (squared)
            *squared = static_cast<double>(1e38f);
        return nullptr;
    }
    Reader reader(*this);
    reader.SetPoint(p);
    NearestTriangleWalk<Reader> walk(reader, p, static_cast<float>(maximum * maximum), stop);
    walk.Run(0, m_Centre, m_Edge);
    if (region)
        *region = walk.m_Region;
    if (squared)
        *squared = walk.m_Best;
    return walk.m_Found;
}

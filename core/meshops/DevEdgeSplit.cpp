#include "core/meshops/DevEdgeSplit.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/meshops/RemeshDevTriData.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/VtnParallelSlices.h"

std::atomic<bool> DevEdgeSplit::s_Allowed{true};

namespace {

// A piece of a split triangle and one of its edges.
struct PieceEdge {
    uint8_t piece;
    uint8_t edge;
};

// The pieces of a triangle turned so that its split edges take the
// canonical places (one split: edge 0; two: edges 0 and 1), with A, B, C
// its corners and K, M, N the new vertices on edges 0, 1, 2:
//   one split:  (A, K, C), (K, B, C)
//   two splits: (K, B, M), (A, K, C), (K, M, C)
//   three:      (A, K, N), (K, B, M), (N, M, C), (K, M, N)
// Piece 0 is the triangle itself. Indexed by the split count less one.
struct Shape {
    // The pieces' corners: 0 to 2 the turned corners, 3 + k the new vertex
    // on turned edge k.
    uint8_t corner[4][3];
    // Turned split edge k: the piece holding its first half (from corner k
    // to the new vertex) and its second.
    PieceEdge half[3][2];
    // Turned whole edge k: the piece holding it.
    PieceEdge whole[3];
    // The edges the pieces share inside the triangle.
    PieceEdge inner[3][2];
    uint8_t innerCount;
};

constexpr uint8_t A = 0, B = 1, C = 2, K = 3, M = 4, N = 5;
const Shape kShapes[3] = {
    {{{A, K, C}, {K, B, C}}, {{{0, 0}, {1, 0}}}, {{0, 0}, {1, 1}, {0, 2}}, {{{0, 1}, {1, 2}}}, 1},
    {{{K, B, M}, {A, K, C}, {K, M, C}},
     {{{1, 0}, {0, 0}}, {{0, 1}, {2, 1}}},
     {{0, 0}, {0, 0}, {1, 2}},
     {{{0, 2}, {2, 0}}, {{1, 1}, {2, 2}}},
     2},
    {{{A, K, N}, {K, B, M}, {N, M, C}, {K, M, N}},
     {{{0, 0}, {1, 0}}, {{1, 1}, {2, 1}}, {{2, 2}, {0, 2}}},
     {{0, 0}, {0, 0}, {0, 0}},
     {{{0, 1}, {3, 2}}, {{1, 2}, {3, 0}}, {{2, 0}, {3, 1}}},
     3},
};

constexpr uint32_t None = 0xFFFFFFFFu;

// What the phases keep of each triangle at position i and of its edge
// slots 3 i + k (k the edge in the triangle's own numbering).
struct Plan {
    explicit Plan(std::size_t nt)
        : shape(new uint8_t[nt]), partner(new uint32_t[3 * nt]), ordinal(new uint8_t[3 * nt]),
          midpoint(new std::array<double, 3>[3 * nt]), vertexBase(new uint32_t[nt]), pieceBase(new uint32_t[nt])
    {
    }
    // 0: not split; else the split count in bits 0 and 1, the turn in 2 and 3.
    std::unique_ptr<uint8_t[]> shape;
    // The same edge's slot seen from the neighbour, None on a free edge
    // (set for the slots of split triangles only).
    std::unique_ptr<uint32_t[]> partner;
    // For a split edge met first from this side: which of the triangle's
    // new vertices it gets (in the order the walk makes them), and where;
    // Shared for the other slots of a split triangle.
    static constexpr uint8_t Shared = 0xFF;
    std::unique_ptr<uint8_t[]> ordinal;
    std::unique_ptr<std::array<double, 3>[]> midpoint;
    // The triangle's first new vertex and first new piece among all new ones.
    std::unique_ptr<uint32_t[]> vertexBase;
    std::unique_ptr<uint32_t[]> pieceBase;

    static long Count(uint8_t s) { return s & 3; }
    static long Turn(uint8_t s) { return (s >> 2) & 3; }
};

// Whether a vertex sits at its own position of the mesh's vertex table.
bool Registered(const GPolyhedron& mesh, const GVertex1* v)
{
    return v->m_Index < mesh.m_Vertices.GetCount() && mesh.m_Vertices.GetAt(v->m_Index) == v;
}

// Reads what triangle i turns into; false when something around it is not
// plain (see SplitAll).
bool Read(const GPolyhedron& mesh, GTriangle1* const* walk, std::size_t nt, std::size_t i, Plan& plan,
          uint32_t& newVertices)
{
    plan.shape[i] = 0;
    newVertices = 0;
    GTriangle1* t = walk[i];
    const RemeshDevTriData* r = RemeshDevTriData::Of(t);
    if (!r)
        return true;
    bool split[3];
    long turn = 0;
    const long count = r->SplitShape(split, turn);
    if (count == 0)
        return true;
    for (long k = 0; k < 3; ++k) {
        const GVertex1* a = t->m_Vertex[k];
        if (a == t->m_Vertex[(k + 1) % 3] || !Registered(mesh, a))
            return false;
        GTriangle1* n = t->m_Neighbour[k];
        const std::size_t slot = 3 * i + k;
        plan.partner[slot] = None;
        plan.ordinal[slot] = Plan::Shared;
        if (!n)
            continue;
        if (n == t || n == t->m_Neighbour[(k + 1) % 3] || n->m_Index >= nt || walk[n->m_Index] != n)
            return false;
        const long e = n->GetEdge(t->m_Vertex[(k + 1) % 3], a);
        if (e < 0 || n->m_Neighbour[e] != t || n->m_Neighbour[(e + 1) % 3] == t || n->m_Neighbour[(e + 2) % 3] == t)
            return false;
        const RemeshDevTriData* nr = RemeshDevTriData::Of(n);
        if (split[k] != (nr && nr->IsSplitEdge(e)))
            return false;
        plan.partner[slot] = static_cast<uint32_t>(3 * n->m_Index + e);
    }
    plan.shape[i] = static_cast<uint8_t>(count | (turn << 2));
    // The walk makes the vertex of a split edge at the side it meets first,
    // going round the turned triangle.
    for (long k = 0; k < 3; ++k) {
        const long e = (k + turn) % 3;
        const std::size_t slot = 3 * i + e;
        if (!split[e] || (plan.partner[slot] != None && plan.partner[slot] < slot))
            continue;
        const GVertex1* a = t->m_Vertex[e];
        const GVertex1* b = t->m_Vertex[(e + 1) % 3];
        const GVector3 na = a->NormalCompressedGet(), nb = b->NormalCompressedGet();
        GPointDouble m;
        GPolyhedron::DevCurvedMidpoint(*a, *b, &na, &nb, &m);
        plan.midpoint[slot] = {m.x, m.y, m.z};
        plan.ordinal[slot] = static_cast<uint8_t>(newVertices++);
    }
    return true;
}

// Pooled elements handed out in order on the calling thread, given back
// unbuilt when the run cannot be completed.
template <class T>
struct Reserved {
    std::vector<T*> items;
    bool kept = false;
    void Take(std::size_t n)
    {
        items.reserve(n);
        for (std::size_t k = 0; k < n; ++k)
            items.push_back(static_cast<T*>(T::operator new(sizeof(T))));
    }
    ~Reserved()
    {
        if (!kept)
            for (T* p : items)
                T::operator delete(p);
    }
};

bool Split(GPolyhedron& mesh)
{
    const std::size_t nt = mesh.m_Triangles.GetCount();
    if (nt == 0 || nt >= (1ul << 29))
        return false;
    std::vector<GTriangle1*> walk(nt);
    {
        TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First();
        for (std::size_t i = 0; i < nt; ++i, ++it)
            walk[i] = *it;
    }
    Plan plan(nt);
    std::atomic<bool> irregular{false};
    VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && !irregular.load(std::memory_order_relaxed); ++i) {
            uint32_t made = 0;
            if (!Read(mesh, walk.data(), nt, i, plan, made)) {
                irregular.store(true, std::memory_order_relaxed);
                break;
            }
            plan.vertexBase[i] = made;
        }
    }, 2048);
    if (irregular.load())
        return false;
    uint32_t vertices = 0, pieces = 0;
    for (std::size_t i = 0; i < nt; ++i) {
        const uint32_t made = plan.vertexBase[i];
        plan.vertexBase[i] = vertices;
        plan.pieceBase[i] = pieces;
        vertices += made;
        pieces += static_cast<uint32_t>(Plan::Count(plan.shape[i]));
    }
    if (pieces == 0)
        return true;

    // Everything the split needs is taken before the mesh changes.
    Reserved<GVertex1> newVertex;
    Reserved<GTriangle1> newPiece;
    newVertex.Take(vertices);
    newPiece.Take(pieces);
    std::vector<std::unique_ptr<RemeshDevTriData>> records(pieces);
    const std::size_t nv = mesh.m_Vertices.GetCount() + vertices;
    std::unique_ptr<std::atomic<uint32_t>[]> last(new std::atomic<uint32_t>[nv]());

    auto pieceOf = [&](std::size_t i, uint8_t p) -> GTriangle1* {
        return p == 0 ? walk[i] : newPiece.items[plan.pieceBase[i] + p - 1];
    };
    // The piece of the triangle at slot q's side that holds that side's
    // whole edge, or its first (half 0) or second half.
    auto across = [&](uint32_t q, int half) -> GTriangle1* {
        const std::size_t j = q / 3;
        const uint8_t s = plan.shape[j];
        if (!s)
            return walk[j];
        const Shape& sh = kShapes[Plan::Count(s) - 1];
        const long turned = (static_cast<long>(q % 3) - Plan::Turn(s) + 3) % 3;
        const PieceEdge pe = half < 0 ? sh.whole[turned] : sh.half[turned][half];
        return pieceOf(j, pe.piece);
    };
    auto vertexAt = [&](uint32_t q) { return newVertex.items[plan.vertexBase[q / 3] + plan.ordinal[q]]; };

    // The new vertices first, each by the triangle that makes it: a
    // piece's geometry reads corners that the neighbour across a split edge
    // makes. The new pieces' records come from the C heap here too (where
    // a record lies plays no part), before anything of the mesh changes.
    std::atomic<bool> noMemory{false};
    VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (!plan.shape[i])
                continue;
            for (uint32_t q = static_cast<uint32_t>(3 * i); q < 3 * i + 3; ++q)
                if (plan.ordinal[q] != Plan::Shared) {
                    const std::array<double, 3>& m = plan.midpoint[q];
                    new (vertexAt(q)) GVertex1(GPointDouble(m[0], m[1], m[2]));
                }
            for (long p = 0; p < Plan::Count(plan.shape[i]); ++p) {
                std::unique_ptr<RemeshDevTriData>& r = records[plan.pieceBase[i] + p];
                r.reset(new (std::nothrow) RemeshDevTriData());
                if (!r)
                    noMemory.store(true, std::memory_order_relaxed);
            }
        }
    }, 2048);
    if (noMemory.load())
        throw E_NotEnoughMemory();
    VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const uint8_t s = plan.shape[i];
            if (!s)
                continue;
            const long count = Plan::Count(s), turn = Plan::Turn(s);
            const Shape& sh = kShapes[count - 1];
            GTriangle1* t = walk[i];
            GVertex1* corner[6] = {};
            GTriangle1* outside[3];
            unsigned short flag[3];
            uint32_t slot[3];
            for (long k = 0; k < 3; ++k) {
                const long e = (k + turn) % 3;
                slot[k] = static_cast<uint32_t>(3 * i + e);
                corner[k] = t->m_Vertex[e];
                outside[k] = t->m_Neighbour[e];
                flag[k] = t->GetEdgeFlag(static_cast<short>(e));
            }
            const bool split[3] = {true, count >= 2, count == 3};
            for (long k = 0; k < count; ++k) {
                const uint32_t q = plan.partner[slot[k]];
                corner[3 + k] = vertexAt(q != None && q < slot[k] ? q : slot[k]);
            }
            GTriangle1* piece[4];
            for (long p = 0; p <= count; ++p) {
                GVertex1* v0 = corner[sh.corner[p][0]];
                GVertex1* v1 = corner[sh.corner[p][1]];
                GVertex1* v2 = corner[sh.corner[p][2]];
                if (p == 0) {
                    piece[0] = t;
                    t->m_Vertex[0] = v0;
                    t->m_Vertex[1] = v1;
                    t->m_Vertex[2] = v2;
                    for (short e = 0; e < 3; ++e) {
                        t->m_Neighbour[e] = nullptr;
                        t->SetEdgeFlag(e, 0);
                    }
                    RemeshDevTriData::Attach(t);
                } else {
                    piece[p] = pieceOf(i, static_cast<uint8_t>(p));
                    new (piece[p]) GTriangle1(&mesh, v0, v1, v2);
                    piece[p]->m_TextureNumber = t->m_TextureNumber;
                    piece[p]->m_Link = records[plan.pieceBase[i] + p - 1].get();
                }
                piece[p]->SetLowBit(0, 1);
            }
            for (long k = 0; k < sh.innerCount; ++k) {
                const PieceEdge a = sh.inner[k][0], b = sh.inner[k][1];
                piece[a.piece]->m_Neighbour[a.edge] = piece[b.piece];
                piece[b.piece]->m_Neighbour[b.edge] = piece[a.piece];
            }
            for (long k = 0; k < 3; ++k) {
                const uint32_t q = plan.partner[slot[k]];
                if (!split[k]) {
                    const PieceEdge w = sh.whole[k];
                    GTriangle1* own = piece[w.piece];
                    own->SetEdgeFlag(w.edge, flag[k]);
                    if (q == None)
                        continue;
                    own->m_Neighbour[w.edge] = across(q, -1);
                    // A neighbour that is not split is linked back from here.
                    if (!plan.shape[q / 3])
                        outside[k]->m_Neighbour[q % 3] = own;
                    continue;
                }
                for (int h = 0; h < 2; ++h) {
                    const PieceEdge pe = sh.half[k][h];
                    piece[pe.piece]->SetEdgeFlag(pe.edge, flag[k]);
                    RemeshDevTriData::Of(piece[pe.piece])->SetEdgeState(pe.edge, RemeshDevTriData::ToSplit);
                    // The neighbour runs the edge the other way: its first
                    // half meets this side's second.
                    if (q != None)
                        piece[pe.piece]->m_Neighbour[pe.edge] = across(q, 1 - h);
                }
            }
            for (long p = 0; p <= count; ++p)
                RemeshDevTriData::ComputeGeometry(piece[p]);
        }
    }, 1024);
    newVertex.kept = true;
    newPiece.kept = true;
    for (auto& r : records)
        r.release();

    for (GVertex1* v : newVertex.items)
        mesh.RegisterVertex(v);
    // Each corner of a piece links to, and selects, the last piece at it in
    // the walk's order (the triangle's position, then the piece's number):
    // the last of the pieces at each vertex is found first, then written.
    auto eachCorner = [&](auto&& visit) {
        VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const long count = Plan::Count(plan.shape[i]);
                for (long p = 0; count && p <= count; ++p) {
                    GTriangle1* piece = pieceOf(i, static_cast<uint8_t>(p));
                    const uint32_t rank = static_cast<uint32_t>(4 * i + p + 1);
                    for (GVertex1* v : piece->m_Vertex)
                        visit(v, piece, rank);
                }
            }
        }, 2048);
    };
    eachCorner([&](GVertex1* v, GTriangle1*, uint32_t rank) {
        std::atomic<uint32_t>& held = last[v->m_Index];
        uint32_t seen = held.load(std::memory_order_relaxed);
        while (seen < rank && !held.compare_exchange_weak(seen, rank, std::memory_order_relaxed))
            ;
    });
    eachCorner([&](GVertex1* v, GTriangle1* piece, uint32_t rank) {
        if (last[v->m_Index].load(std::memory_order_relaxed) == rank) {
            v->m_Triangle = piece;
            v->SetAttribSelect(1);
        }
    });
    for (GTriangle1* t : newPiece.items)
        mesh.RegisterTriangle(t);
    return true;
}

}  // namespace

bool DevEdgeSplit::SplitAll(GPolyhedron& mesh)
{
    if (!s_Allowed.load(std::memory_order_relaxed))
        return false;
    try {
        return Split(mesh);
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
}

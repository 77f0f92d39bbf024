// Mesh upkeep after a mesh was changed: the vertices' incident-triangle
// links, and the split of a mesh into its connected pieces.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/TableSlotMap.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/WorkArray.h"
#include "core/texture/VtnTextureMap.h"

namespace {

constexpr uint32_t NoPiece = UINT32_MAX;

// Union-find on the workers, over a plain array read and written
// atomically: a root only ever gets a smaller root as its parent, by
// compare-and-swap, so concurrent unions never make a cycle.
inline std::atomic_ref<uint32_t> Slot(uint32_t* parent, uint32_t x)
{
    return std::atomic_ref<uint32_t>(parent[x]);
}

uint32_t FindRoot(uint32_t* parent, uint32_t x)
{
    for (;;) {
        uint32_t p = Slot(parent, x).load(std::memory_order_relaxed);
        if (p == x)
            return x;
        const uint32_t g = Slot(parent, p).load(std::memory_order_relaxed);
        if (g != p)
            Slot(parent, x).compare_exchange_weak(p, g, std::memory_order_relaxed);
        x = g;
    }
}

void Unite(uint32_t* parent, uint32_t a, uint32_t b)
{
    for (;;) {
        a = FindRoot(parent, a);
        b = FindRoot(parent, b);
        if (a == b)
            return;
        if (a < b)
            std::swap(a, b);
        uint32_t expected = a;
        if (Slot(parent, a).compare_exchange_strong(expected, b, std::memory_order_relaxed))
            return;
    }
}

// fn(element) for the first n elements of a table, in slices on the workers.
template <class T, class Fn>
void ForEachOnWorkers(const TableIndexOf<T>& table, std::size_t n, const Fn& fn)
{
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        TableIteratorOf<T> it(&table, b);
        for (std::size_t i = b; i < e; ++i, ++it)
            fn(*it);
    });
}

// The pieces the flood of ExplodePieces finds, found on the workers when no
// link has to be cut and every link is given back: the pieces are then the
// connected sets of the links, numbered as the flood numbers them (by their
// last triangle, from the end of the table). False, with nothing changed
// but the labels' contents, when a link would be cut or is one-sided: the
// flood then runs.
bool LabelPiecesAtOnce(const TableIndexOf<GTriangle1>& triangles, RawWorkArray<uint32_t>& label,
                       std::vector<unsigned long>& counts)
{
    const std::size_t n = triangles.GetCount();
    // The labels serve as the union-find's parents, then as piece numbers:
    // the bit that marks a numbered root needs n below 2^31.
    constexpr uint32_t Numbered = 0x80000000u;
    if (n >= Numbered)
        return false;
    uint32_t* parent = label.data();
    std::atomic<bool> plain{true};
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            parent[i] = static_cast<uint32_t>(i);
    });
    const TableSlotMap<GTriangle1> slots(triangles);
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        // The neighbours lie anywhere in memory, and so do their labels and
        // their table slots: the neighbours' records are asked for two steps
        // ahead, and once they have come, one step ahead, their labels and
        // slots.
        constexpr std::size_t Ahead = 8;
        if (b == e)
            return;
        TableIteratorOf<GTriangle1> it(&triangles, b);
        TableIteratorOf<GTriangle1> near(&triangles, std::min(b + Ahead, e - 1));
        TableIteratorOf<GTriangle1> far(&triangles, std::min(b + 2 * Ahead, e - 1));
        for (std::size_t i = b; i < e && plain.load(std::memory_order_relaxed); ++i, ++it) {
            if (i + 2 * Ahead < e) {
                for (const GTriangle1* nb : (*far)->m_Neighbour)
                    if (nb)
                        __builtin_prefetch(nb);
                ++far;
            }
            if (i + Ahead < e) {
                for (const GTriangle1* nb : (*near)->m_Neighbour)
                    if (nb && nb->m_Index < n) {
                        __builtin_prefetch(parent + nb->m_Index);
                        __builtin_prefetch(slots.Slot(nb->m_Index));
                    }
                ++near;
            }
            const GTriangle1* t = *it;
            for (const GTriangle1* nb : t->m_Neighbour) {
                if (!nb)
                    continue;
                const bool kept = nb->m_Link == t->m_Link && slots.Holds(nb, nb->m_Index) &&
                                  (nb->m_Neighbour[0] == t || nb->m_Neighbour[1] == t || nb->m_Neighbour[2] == t);
                if (!kept) {
                    plain.store(false, std::memory_order_relaxed);
                    break;
                }
                if (i < nb->m_Index)
                    Unite(parent, static_cast<uint32_t>(i), static_cast<uint32_t>(nb->m_Index));
            }
        }
    });
    if (!plain.load())
        return false;
    // Every label becomes its root (full path compression).
    std::atomic<bool> one{true};
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        bool all = true;
        for (std::size_t i = b; i < e; ++i) {
            const uint32_t root = FindRoot(parent, static_cast<uint32_t>(i));
            Slot(parent, static_cast<uint32_t>(i)).store(root, std::memory_order_relaxed);
            all = all && root == 0;
        }
        if (!all)
            one.store(false, std::memory_order_relaxed);
    });
    // One piece (every root triangle 0): its labels are all 0.
    if (one.load()) {
        counts.assign(1, n);
        return true;
    }
    // Pieces are numbered from the end of the table. A root is the smallest
    // triangle of its piece, so it comes last in this walk: until then its
    // own slot keeps its piece number, marked; every slot walked takes its
    // piece number.
    for (std::size_t i = n; i-- > 0;) {
        const uint32_t root = label[i];
        uint32_t piece;
        if (root & Numbered) {
            piece = root & ~Numbered;  // i is a root met before through its piece
        } else if (root == i) {
            piece = static_cast<uint32_t>(counts.size());  // a piece of this triangle alone
            counts.push_back(0);
        } else if (label[root] & Numbered) {
            piece = label[root] & ~Numbered;
        } else {
            piece = static_cast<uint32_t>(counts.size());
            counts.push_back(0);
            label[root] = piece | Numbered;
        }
        label[i] = piece;
        ++counts[piece];
    }
    return true;
}

// The pieces named by the triangles' work links (bit 1 of ExplodePieces's
// flags): every link a label from 1 to n, the triangles of one label one
// connected set, labels different only across an edge marked as a
// constraint on one side at least, and every link naming a triangle of the
// table, as the region marking of contour meshing leaves a mesh. The pieces
// and their numbers are then the flood's (by their last triangle, from the
// end of the table) without the flood, and the links between labels are cut
// on both sides, as the flood cuts them; only the triangles with a marked
// edge are read beyond their own record. False, with nothing changed but
// the labels' contents, when a link is no such label.
bool PiecesFromLabels(const TableIndexOf<GTriangle1>& triangles, RawWorkArray<uint32_t>& label,
                      std::vector<unsigned long>& counts)
{
    const std::size_t n = triangles.GetCount();
    if (n >= NoPiece)
        return false;
    constexpr std::size_t Block = 8192;
    const std::size_t blocks = (n + Block - 1) / Block;
    std::vector<std::vector<GTriangle1*>> marked(blocks);
    std::atomic<bool> plain{true};
    // Called from a task on a worker (the Boolean operations cut each mesh
    // in one), the blocks go to the idle workers too.
    VtnParallelSlices(blocks, [&](std::size_t kb, std::size_t ke) {
        constexpr std::size_t Ahead = 8;
        try {
            for (std::size_t k = kb; k < ke && plain.load(std::memory_order_relaxed); ++k) {
                const std::size_t b = k * Block, e = std::min(n, b + Block);
                TableIteratorOf<GTriangle1> it(&triangles, b);
                TableIteratorOf<GTriangle1> ahead(&triangles, std::min(b + Ahead, e - 1));
                for (std::size_t i = b; i < e; ++i, ++it) {
                    if (i + Ahead < e) {
                        __builtin_prefetch(*ahead);
                        ++ahead;
                    }
                    GTriangle1* t = *it;
                    const intptr_t l = reinterpret_cast<intptr_t>(t->m_Link);
                    if (l <= 0 || static_cast<std::size_t>(l) > n) {
                        plain.store(false, std::memory_order_relaxed);
                        return;
                    }
                    label[i] = static_cast<uint32_t>(l);
                    if (t->EdgeFlagOf(0) || t->EdgeFlagOf(1) || t->EdgeFlagOf(2))
                        marked[k].push_back(t);
                }
            }
        } catch (...) {
            plain.store(false, std::memory_order_relaxed);
        }
    }, 1, true);
    if (!plain.load())
        return false;
    // Numbered from the end of the table, as the flood numbers its seeds.
    std::vector<uint32_t> number(n + 1, NoPiece);
    for (std::size_t i = n; i-- > 0;) {
        uint32_t& piece = number[label[i]];
        if (piece == NoPiece) {
            piece = static_cast<uint32_t>(counts.size());
            counts.push_back(0);
        }
        label[i] = piece;
        ++counts[piece];
    }
    for (const std::vector<GTriangle1*>& block : marked)
        for (GTriangle1* t : block)
            for (int e = 0; e < 3; ++e) {
                GTriangle1* nb = t->m_Neighbour[e];
                if (!t->EdgeFlagOf(e) || !nb || nb->m_Link == t->m_Link)
                    continue;
                for (GTriangle1*& back : nb->m_Neighbour)
                    if (back == t)
                        back = nullptr;
                t->m_Neighbour[e] = nullptr;
            }
    return true;
}

// The triangles of a mesh that is one piece take it as their mesh, and its
// vertices are registered in the order of their first use (triangles in
// table order, corners in order), each linked to its first triangle: what
// a walk over the triangles gives, found on the workers. Each vertex's work
// number holds 1 + its first corner (3 x triangle + corner); it starts at 0.
void TakeVerticesInFirstUse(GPolyhedron& piece, std::size_t n, std::size_t vertices)
{
    const TableIndexOf<GTriangle1>& triangles = piece.m_Triangles;
    // The corners' vertices lie anywhere in memory: both walks ask for
    // those of a triangle a few places ahead.
    constexpr std::size_t Ahead = 8;
    auto askAhead = [&](std::size_t i, std::size_t e, TableIteratorOf<GTriangle1>& ahead) {
        if (i + Ahead < e) {
            for (const GVertex1* v : (*ahead)->m_Vertex)
                __builtin_prefetch(v);
            ++ahead;
        }
    };
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        if (b == e)
            return;
        TableIteratorOf<GTriangle1> it(&triangles, b);
        TableIteratorOf<GTriangle1> ahead(&triangles, std::min(b + Ahead, e - 1));
        for (std::size_t i = b; i < e; ++i, ++it) {
            askAhead(i, e, ahead);
            GTriangle1* t = *it;
            t->m_Poly = &piece;
            t->m_Link = nullptr;
            t->m_Index = i;
            for (int k = 0; k < 3; ++k) {
                std::atomic_ref<int32_t> first(t->m_Vertex[k]->m_WorkInt);
                const int32_t mine = static_cast<int32_t>(3 * i + k + 1);
                int32_t seen = first.load(std::memory_order_relaxed);
                while ((seen == 0 || mine < seen) &&
                       !first.compare_exchange_weak(seen, mine, std::memory_order_relaxed)) {
                }
            }
        }
    });
    auto firstUses = [&](std::size_t b, std::size_t e, auto&& use) {
        if (b == e)
            return;
        TableIteratorOf<GTriangle1> it(&triangles, b);
        TableIteratorOf<GTriangle1> ahead(&triangles, std::min(b + Ahead, e - 1));
        for (std::size_t i = b; i < e; ++i, ++it) {
            askAhead(i, e, ahead);
            GTriangle1* t = *it;
            for (int k = 0; k < 3; ++k)
                if (t->m_Vertex[k]->m_WorkInt == static_cast<int32_t>(3 * i + k + 1))
                    use(t, t->m_Vertex[k]);
        }
    };
    RawWorkArray<GVertex1*> order(vertices);
    const uint32_t used = VtnParallelRunningSums(
        n,
        [&](std::size_t b, std::size_t e) {
            uint32_t count = 0;
            firstUses(b, e, [&](GTriangle1*, GVertex1*) { ++count; });
            return count;
        },
        [&](std::size_t b, std::size_t e, uint32_t at) {
            firstUses(b, e, [&](GTriangle1* t, GVertex1* v) {
                v->m_Triangle = t;
                order[at++] = v;
            });
        });
    piece.m_Vertices.RecordNewRun(order.data(), used);
}

}  // namespace

void GPolyhedron::UpdateTriUsing(long removeUnused)
{
    const unsigned long nv = m_Vertices.GetCount();
    unsigned long i = 0;
    for (TableIteratorOf<GVertex1> it = m_Vertices.First(); i < nv; ++it, ++i)
        (*it)->m_Triangle = nullptr;
    const unsigned long nt = m_Triangles.GetCount();
    i = 0;
    for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); i < nt; ++it, ++i) {
        GTriangle1* t = *it;
        for (GVertex1* v : t->m_Vertex)
            v->m_Triangle = t;
    }
    if (!removeUnused)
        return;
    for (unsigned long k = nv; k-- > 0;) {
        GVertex1* v = m_Vertices[k];
        if (v && !v->m_Triangle) {
            m_Vertices.RemoveElm(v, 0);
            delete v;
        }
    }
}

TableSimpleOf<GPolyhedron>* GPolyhedron::ExplodePieces(long flags)
{
    if (flags & 1) {
        for (unsigned long k = m_Triangles.GetCount(); k-- > 0;) {
            GTriangle1* t = m_Triangles[k];
            if (t && !t->m_Link) {
                UnregisterTriangle(t);
                delete t;
            }
        }
    }
    TableSimpleOf<GPolyhedron>* result = new TableSimpleOf<GPolyhedron>;
    const unsigned long n = m_Triangles.GetCount();
    // Without a triangle the mesh stays, emptied, with its owner.
    if (n == 0) {
        DeleteAllVertices();
        return result;
    }
    // The triangles move into new tables: the search structure would name
    // triangles this mesh no longer holds.
    OptimStruct(0, 0, nullptr);

    ForEachOnWorkers(m_Triangles, n, [this](GTriangle1* t) { t->m_Poly = this; });
    const unsigned long nv = m_Vertices.GetCount();
    ForEachOnWorkers(m_Vertices, nv, [](GVertex1* v) { v->m_WorkInt = 0; });

    // Flood the pieces from the last triangle back: a piece holds the
    // triangles reached through links whose work link equals its seed's;
    // a link to a triangle of another work link is cut on both sides. The
    // flood goes breadth first, so that the triangles a few places down the
    // queue are known early and their memory can be asked for ahead of use.
    constexpr uint32_t None = NoPiece;
    constexpr std::size_t Ahead = 8;
    // Every label is written before it is read.
    RawWorkArray<uint32_t> label(n);
    std::vector<unsigned long> counts;
    std::vector<GTriangle1*> queue;
    // With the pieces labelled, or without a link to cut, the pieces are
    // found on the workers.
    bool labelled = (flags & 2) && PiecesFromLabels(m_Triangles, label, counts);
    if (!labelled) {
        counts.clear();
        labelled = LabelPiecesAtOnce(m_Triangles, label, counts);
    }
    // The flood reaches triangles by position: a flat copy of the table.
    std::vector<GTriangle1*> triangles;
    if (!labelled) {
        std::fill(label.begin(), label.end(), None);
        counts.clear();
        triangles.resize(n);
        unsigned long i = 0;
        for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); i < n; ++it, ++i)
            triangles[i] = *it;
    }
    for (unsigned long seed = labelled ? 0 : n; seed-- > 0;) {
        if (label[seed] != None)
            continue;
        const uint32_t piece = static_cast<uint32_t>(counts.size());
        counts.push_back(0);
        void* const region = triangles[seed]->m_Link;
        label[seed] = piece;
        queue.clear();
        queue.push_back(triangles[seed]);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            if (head + Ahead < queue.size())
                for (GTriangle1* nb : queue[head + Ahead]->m_Neighbour)
                    if (nb)
                        __builtin_prefetch(nb);
            if (head + 2 * Ahead < queue.size())
                __builtin_prefetch(queue[head + 2 * Ahead]);
            GTriangle1* t = queue[head];
            ++counts[piece];
            for (GTriangle1*& nb : t->m_Neighbour) {
                if (!nb)
                    continue;
                // A link to a triangle of another region, or to one this
                // mesh does not hold, is cut.
                if (nb->m_Link != region || nb->m_Index >= n || triangles[nb->m_Index] != nb) {
                    for (GTriangle1*& back : nb->m_Neighbour)
                        if (back == t)
                            back = nullptr;
                    nb = nullptr;
                    continue;
                }
                if (label[nb->m_Index] == None) {
                    label[nb->m_Index] = piece;
                    queue.push_back(nb);
                }
            }
        }
    }
    std::vector<GTriangle1*>().swap(queue);
    // From here on the triangles are read from the table, in its order.
    std::vector<GTriangle1*>().swap(triangles);

    std::vector<GPolyhedron*> pieces;
    try {
        for (unsigned long c : counts) {
            GPolyhedron* p = new GPolyhedron;
            pieces.push_back(p);
            p->m_Type = m_Type;
            p->m_GradientMin = m_GradientMin;
            p->m_GradientMax = m_GradientMax;
            p->TextureStaticSet(m_Texture);
            for (unsigned long i = 0; i < m_TextureMaps.m_Count; ++i)
                p->m_TextureMaps.RecordNewElm_I(new VtnTextureMap(*m_TextureMaps.GetAt(i)));
            // A single piece takes the whole table of triangles, order
            // kept, below.
            if (counts.size() > 1)
                p->m_Triangles.Reallocate(c);
        }
    } catch (...) {
        for (GPolyhedron* p : pieces)
            p->Destroy();
        delete result;
        throw;
    }

    // Each piece keeps the table order of its triangles. A vertex goes to
    // the first piece that uses it (m_WorkInt = piece + 1); the other pieces
    // that use it get copies.
    const bool single = pieces.size() == 1;
    if (single) {
        TableIndexOf<GTriangle1>::Swap(pieces[0]->m_Triangles, m_Triangles);
        RawWorkArray<uint32_t>().swap(label);
    }
    const TableIndexOf<GTriangle1>& from = single ? pieces[0]->m_Triangles : m_Triangles;
    std::map<std::pair<const GVertex1*, uint32_t>, GVertex1*> extraCopies;
    TableIteratorOf<GTriangle1> it = from.First(), ahead = from.First();
    for (unsigned long i = 0; i < Ahead && i < n; ++i)
        ++ahead;
    // A corner's number must fit a vertex's work number.
    const bool atOnce = single && n < 0x2AAAAAAAul;
    if (atOnce)
        TakeVerticesInFirstUse(*pieces[0], n, nv);
    for (unsigned long i = atOnce ? n : 0; i < n; ++i, ++it) {
        if (i + Ahead < n) {
            for (GVertex1* v : (*ahead)->m_Vertex)
                __builtin_prefetch(v);
            ++ahead;
        }
        GTriangle1* t = *it;
        const uint32_t piece = single ? 0 : label[i];
        GPolyhedron* p = pieces[piece];
        for (GVertex1*& v : t->m_Vertex) {
            if (v->m_WorkInt == 0) {
                v->m_WorkInt = static_cast<int32_t>(piece) + 1;
                v->m_Triangle = t;
                p->RegisterVertex(v);
            } else if (v->m_WorkInt != static_cast<int32_t>(piece) + 1) {
                // Pieces that touch at a vertex only: one vertex per piece.
                GVertex1*& copy = extraCopies[{v, piece}];
                if (!copy) {
                    copy = new GVertex1(*v);
                    copy->m_Triangle = t;
                    p->RegisterVertex(copy);
                }
                v = copy;
            }
        }
        t->m_Poly = p;
        t->m_Link = nullptr;
        if (single)
            t->m_Index = i;
        else
            p->m_Triangles.RecordNewElm(t);
    }

    // Vertices no triangle used are dropped with the old tables.
    std::vector<GVertex1*> unused;
    {
        unsigned long i = 0;
        for (TableIteratorOf<GVertex1> it = m_Vertices.First(); i < nv; ++it, ++i) {
            GVertex1* v = *it;
            if (v->m_WorkInt == 0)
                unused.push_back(v);
        }
    }
    m_Triangles.Clear();
    m_Vertices.Clear();
    for (GVertex1* v : unused)
        delete v;
    for (GPolyhedron* p : pieces)
        ForEachOnWorkers(p->m_Vertices, p->m_Vertices.GetCount(), [](GVertex1* v) {
            v->m_WorkInt = 0;
            v->m_WorkPtr = nullptr;
        });

    // Largest first; equal counts keep their order.
    std::stable_sort(pieces.begin(), pieces.end(), [](const GPolyhedron* a, const GPolyhedron* b) {
        return a->m_Triangles.GetCount() > b->m_Triangles.GetCount();
    });
    Swap(*this, *pieces[0]);
    pieces[0]->Destroy();
    pieces[0] = this;
    for (GPolyhedron* p : pieces)
        result->RecordNewElm_I(p);
    return result;
}

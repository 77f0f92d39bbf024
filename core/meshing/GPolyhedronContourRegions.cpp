// Regions of a mesh bounded by constraint edges: the outside (rectangle
// corners and outside-marked triangles), the outer regions that touch it
// or a free border, the regions behind the outer constraints, and the
// rest. The regions are labelled in the triangles' work links, then either
// kept as labels or turned into removal marks.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <cstdint>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCursor.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

long Label(const GTriangle1* t) { return static_cast<long>(reinterpret_cast<intptr_t>(t->m_Link)); }
void SetLabel(GTriangle1* t, long l) { t->m_Link = reinterpret_cast<void*>(static_cast<intptr_t>(l)); }
// The edge's constraint flag (bit e + 1 of the flag word), read inline: the
// floods ask it for every edge they cross.
bool Constraint(const GTriangle1* t, int e) { return (t->LoadFlags() >> (e + 1)) & 1u; }
bool Corner(const GTriangle1* t)
{
    return t->m_Vertex[0]->GetAttribBit1() || t->m_Vertex[1]->GetAttribBit1() || t->m_Vertex[2]->GetAttribBit1();
}

// Most passes below visit every slot of the triangle table, and the
// triangles lie scattered in memory: each visit asks for the triangle a
// few slots ahead, so that the passes do not wait for memory one triangle
// at a time. The table is read by cursors, in order.
constexpr unsigned long Ahead = 12;
class Scan {
public:
    Scan(const GPolyhedron& mesh, unsigned long begin, unsigned long end)
        : m_Here(mesh.m_Triangles, begin, end), m_Ahead(mesh.m_Triangles, begin + Ahead, end)
    {
    }
    // The next triangle of the table.
    GTriangle1* Next()
    {
        if (const GTriangle1* a = m_Ahead.Next())
            __builtin_prefetch(a);
        return m_Here.Next();
    }

private:
    TableCursor<GTriangle1> m_Here, m_Ahead;
};

// The passes over the table in slices. Called from a task on a worker (the
// Boolean operations cut each mesh in a task of its own), the slices go to
// the idle workers as well: the pool never lets the calling worker wait on
// a slice no other worker has started. Every pass writes per-triangle words
// or per-index arrays only, so the slicing never changes a result.
template <class Fn>
void OnWorkers(std::size_t n, const Fn& fn)
{
    VtnParallelSlices(n, fn, 16384, true);
}

void PrefetchNeighbours(const GTriangle1* t)
{
    for (const GTriangle1* n : t->m_Neighbour)
        if (n)
            __builtin_prefetch(n);
}

// Labels the triangles reachable from seed by push; the number labelled.
// Which triangles a flood reaches does not depend on the order it takes
// them in, so it runs breadth first and labels a triangle when it queues
// it: each is queued once, and the neighbours of a triangle some places
// further in the queue are asked for from memory before the flood reaches
// it (the records lie anywhere in the pools).
template <class Push>
unsigned long Flood(GTriangle1* seed, long label, std::vector<GTriangle1*>& queue, Push push)
{
    constexpr std::size_t Ahead = 8;
    queue.clear();
    queue.push_back(seed);
    SetLabel(seed, label);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        if (head + Ahead < queue.size())
            PrefetchNeighbours(queue[head + Ahead]);
        GTriangle1* t = queue[head];
        for (int e = 0; e < 3; ++e) {
            GTriangle1* n = t->m_Neighbour[e];
            if (n && Label(n) == 0 && push(t, e, n)) {
                SetLabel(n, label);
                queue.push_back(n);
            }
        }
    }
    return static_cast<unsigned long>(queue.size());
}


// The floods of the outer regions, of the regions behind the outer
// constraints and (mode 1) of the regions left, done as connected
// components on the workers. A flood crosses an edge without a constraint
// into a triangle not marked outside; where every such crossing can be made
// back, the triangles a flood reaches are exactly the component of its
// seed, and whether a triangle seeds a flood no longer depends on the
// floods before it in its phase. So the components are found in parallel
// (union-find, each component named by its first triangle in the table),
// the seeds are listed in parallel, and the table-order scans that number
// the regions only read small arrays: the labels, counts and numbers come
// out as the floods give them. False, with nothing changed, where a
// crossing cannot be made back or the table positions are not the
// triangles' own: the floods run then.
struct RegionLabels {
    long C = 0, J = 0, last = 0, mainLabel = -1;
    unsigned long mainCount = 0;
};

bool RegionsByComponents(GPolyhedron& mesh, short mode, RegionLabels& out)
{
    const unsigned long n = mesh.m_Triangles.GetCount();
    if (n == 0 || n >= (1ul << 31))
        return false;
    std::vector<uint32_t> parent(n);
    std::vector<unsigned char> out5(n);
    // Seeds, per slice in table order: the outer ones, and the candidates
    // behind a constraint edge with the neighbour across it (-1: none or
    // outside).
    struct SliceSeeds {
        std::size_t begin;
        std::vector<uint32_t> outer;
        std::vector<std::pair<uint32_t, int64_t>> behind;
    };
    std::vector<SliceSeeds> slices;
    std::mutex slicesLock;
    std::atomic<bool> fail{false};
    OnWorkers(n, [&](std::size_t begin, std::size_t end) {
        Scan scan(mesh, begin, end);
        for (std::size_t i = begin; i < end; ++i) {
            const GTriangle1* t = scan.Next();
            parent[i] = static_cast<uint32_t>(i);
            if (!t || t->m_Index != i) {
                fail.store(true, std::memory_order_relaxed);
                return;
            }
            out5[i] = static_cast<unsigned char>(t->GetLowBit(5));
        }
    });
    if (fail.load())
        return false;
    // Path halving: a triangle that is no root may take any ancestor as its
    // parent, whoever else changes it meanwhile.
    auto find = [&](uint32_t x) {
        for (;;) {
            const uint32_t p = std::atomic_ref<uint32_t>(parent[x]).load(std::memory_order_relaxed);
            if (p == x)
                return x;
            const uint32_t g = std::atomic_ref<uint32_t>(parent[p]).load(std::memory_order_relaxed);
            if (g != p)
                std::atomic_ref<uint32_t>(parent[x]).store(g, std::memory_order_relaxed);
            x = g;
        }
    };
    // Roots only ever point to a smaller index, so no cycle forms.
    auto unite = [&](uint32_t a, uint32_t b) {
        for (;;) {
            a = find(a);
            b = find(b);
            if (a == b)
                return;
            if (a < b)
                std::swap(a, b);
            uint32_t expected = a;
            if (std::atomic_ref<uint32_t>(parent[a]).compare_exchange_weak(expected, b, std::memory_order_relaxed))
                return;
        }
    };
    // The seed lists grow: a slice that cannot get memory sends the floods
    // back to work.
    auto componentSlice = [&](std::size_t begin, std::size_t end) {
        SliceSeeds seeds{begin, {}, {}};
        Scan scan(mesh, begin, end);
        TableCursor<GTriangle1> half(mesh.m_Triangles, begin + Ahead / 2, end);
        for (std::size_t i = begin; i < end; ++i) {
            const GTriangle1* t = scan.Next();
            if (const GTriangle1* h = half.Next())
                PrefetchNeighbours(h);
            if (out5[i])
                continue;
            bool outerSeed = false;
            for (int e = 0; e < 3; ++e) {
                const GTriangle1* nb = t->m_Neighbour[e];
                const bool constraint = Constraint(t, e);
                if (nb && nb->m_Index >= n) {
                    fail.store(true, std::memory_order_relaxed);
                    return;
                }
                const bool outside = !nb || Label(nb) == -1;
                if (!constraint) {
                    outerSeed |= outside;
                    if (nb && !out5[nb->m_Index]) {
                        bool back = false;
                        for (int f = 0; f < 3 && !back; ++f)
                            back = nb->m_Neighbour[f] == t && !Constraint(nb, f);
                        if (!back) {
                            fail.store(true, std::memory_order_relaxed);
                            return;
                        }
                        if (nb->m_Index < i)
                            unite(static_cast<uint32_t>(i), static_cast<uint32_t>(nb->m_Index));
                    }
                } else if (outside) {
                    seeds.behind.emplace_back(static_cast<uint32_t>(i), -1);
                } else if (!out5[nb->m_Index]) {
                    seeds.behind.emplace_back(static_cast<uint32_t>(i), static_cast<int64_t>(nb->m_Index));
                }
            }
            if (outerSeed)
                seeds.outer.push_back(static_cast<uint32_t>(i));
        }
        std::lock_guard<std::mutex> hold(slicesLock);
        slices.push_back(std::move(seeds));
    };
    OnWorkers(n, [&](std::size_t begin, std::size_t end) {
        try {
            componentSlice(begin, end);
        } catch (...) {
            fail.store(true, std::memory_order_relaxed);
        }
    });
    if (fail.load())
        return false;
    std::sort(slices.begin(), slices.end(),
              [](const SliceSeeds& a, const SliceSeeds& b) { return a.begin < b.begin; });
    OnWorkers(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (!out5[i])
                std::atomic_ref<uint32_t>(parent[i]).store(find(static_cast<uint32_t>(i)), std::memory_order_relaxed);
    });
    // parent now holds each triangle's component; the number of each
    // component, by its first triangle.
    std::vector<int32_t> number(n, 0);
    long C = 0;
    for (const SliceSeeds& s : slices)
        for (uint32_t i : s.outer)
            if (number[parent[i]] == 0)
                number[parent[i]] = static_cast<int32_t>(++C);
    std::vector<uint32_t> size;
    if (mode != 1) {
        size.assign(n, 0);
        for (unsigned long i = 0; i < n; ++i)
            if (!out5[i])
                ++size[parent[i]];
    }
    long J = 0, last = C, mainLabel = -1;
    unsigned long mainCount = 0;
    for (const SliceSeeds& s : slices)
        for (const auto& [i, across] : s.behind) {
            const uint32_t r = parent[i];
            if (number[r] != 0)
                continue;
            if (across >= 0) {
                const int32_t k = number[parent[across]];
                if (k == 0 || k > C)
                    continue;
            }
            ++J;
            number[r] = static_cast<int32_t>(++last);
            const unsigned long count = mode != 1 ? size[r] : 0;
            if (mainLabel < 0 || count > mainCount) {
                mainLabel = last;
                mainCount = count;
            }
        }
    if (mode == 1)
        for (unsigned long i = 0; i < n; ++i)
            if (!out5[i] && parent[i] == i && number[i] == 0)
                number[i] = static_cast<int32_t>(++last);
    // Outside triangles keep their label (-1 or 0) but in mode 1, which
    // leaves none on them.
    OnWorkers(n, [&](std::size_t begin, std::size_t end) {
        Scan scan(mesh, begin, end);
        for (std::size_t i = begin; i < end; ++i) {
            GTriangle1* t = scan.Next();
            if (!out5[i])
                SetLabel(t, number[parent[i]]);
            else if (mode == 1)
                SetLabel(t, 0);
        }
    });
    out = RegionLabels{C, J, last, mainLabel, mainCount};
    return true;
}

}  // namespace

int GPolyhedron::MarkContourRegions(short mode)
{
    if (mode != 1 && mode != 2)
        mode = 0;
    const unsigned long n = m_Triangles.GetCount();
    std::vector<GTriangle1*> stack;
    // On the workers: every triangle loses its removal mark and label, and
    // the triangles that may start the outside are noted. A flood of the
    // outside below only marks outside triangles that were so already (and
    // its seed), so it changes none of these notes.
    std::vector<unsigned char> outsideSeed(n, 0);
    std::atomic<bool> anyOutside{false};
    OnWorkers(n, [&](std::size_t begin, std::size_t end) {
        bool met = false;
        Scan scan(*this, begin, end);
        TableCursor<GTriangle1> half(m_Triangles, begin + Ahead / 2, end);
        for (std::size_t i = begin; i < end; ++i) {
            GTriangle1* t = scan.Next();
            // The corner test reads the three vertices: asked for once the
            // triangle's own record has come in.
            if (const GTriangle1* h = half.Next())
                for (const GVertex1* v : h->m_Vertex)
                    __builtin_prefetch(v);
            if (t->GetLowBit(4))
                t->SetLowBit(4, 0);
            SetLabel(t, 0);
            const bool open = !t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2];
            const bool out = t->GetLowBit(5) != 0;
            met |= out;
            outsideSeed[i] = (out && open) || Corner(t);
        }
        if (met)
            anyOutside.store(true, std::memory_order_relaxed);
    });

    // Outside.
    bool outsideFound = false;
    const bool outsideMet = anyOutside.load();
    for (unsigned long i = 0; i < n; ++i) {
        if (!outsideSeed[i])
            continue;
        GTriangle1* t = m_Triangles.GetAt(i);
        if (Label(t) != 0)
            continue;
        outsideFound = true;
        stack.clear();
        stack.push_back(t);
        while (!stack.empty()) {
            GTriangle1* s = stack.back();
            stack.pop_back();
            if (Label(s) != 0)
                continue;
            s->SetLowBit(5, 1);
            SetLabel(s, -1);
            PrefetchNeighbours(s);
            for (int e = 0; e < 3; ++e) {
                GTriangle1* nb = s->m_Neighbour[e];
                if (nb && Label(nb) == 0 && !Constraint(s, e) && nb->GetLowBit(5)) {
                    PrefetchNeighbours(nb);
                    stack.push_back(nb);
                }
            }
        }
    }
    // Only the trimming modes' answer needs it.
    bool unreachedOutside = false;
    if (mode != 1) {
        Scan scan(*this, 0, n);
        for (unsigned long i = 0; i < n && !unreachedOutside; ++i) {
            GTriangle1* t = scan.Next();
            if (t->GetLowBit(5) && Label(t) != -1)
                unreachedOutside = true;
        }
    }

    auto spread = [](GTriangle1* t, int e, GTriangle1* nb) { return !Constraint(t, e) && !nb->GetLowBit(5); };

    long last = 0;
    long C = 0;
    long J = 0;
    long mainLabel = -1;
    unsigned long mainCount = 0;
    RegionLabels regions;
    const bool byComponents = RegionsByComponents(*this, mode, regions);
    if (byComponents) {
        C = regions.C;
        J = regions.J;
        last = regions.last;
        mainLabel = regions.mainLabel;
        mainCount = regions.mainCount;
        if (mode == 1)
            return static_cast<int>(last + 1);
    } else {
        // Outer regions.
        Scan outerScan(*this, 0, n);
        for (unsigned long i = 0; i < n; ++i) {
            GTriangle1* t = outerScan.Next();
            if (Label(t) != 0 || t->GetLowBit(5))
                continue;
            bool seed = false;
            for (int e = 0; e < 3 && !seed; ++e)
                if (!Constraint(t, e) && (!t->m_Neighbour[e] || Label(t->m_Neighbour[e]) != 0))
                    seed = true;
            if (!seed)
                continue;
            ++C;
            Flood(t, C, stack, spread);
        }
        last = C;

        // Regions behind the outer constraint edges; the main one has the most
        // triangles (the first on ties).
        Scan behindScan(*this, 0, n);
        for (unsigned long i = 0; i < n; ++i) {
            GTriangle1* t = behindScan.Next();
            if (Label(t) != 0 || t->GetLowBit(5))
                continue;
            bool seed = false;
            for (int e = 0; e < 3 && !seed; ++e) {
                if (!Constraint(t, e))
                    continue;
                const GTriangle1* nb = t->m_Neighbour[e];
                if (!nb || (Label(nb) != 0 && Label(nb) <= C))
                    seed = true;
            }
            if (!seed)
                continue;
            ++J;
            ++last;
            const unsigned long count = Flood(t, last, stack, spread);
            if (mainLabel < 0 || count > mainCount) {
                mainLabel = last;
                mainCount = count;
            }
        }
    }

    // Each triangle's own word only: on the workers.
    auto clearLabels = [&]() {
        OnWorkers(n, [&](std::size_t begin, std::size_t end) {
            Scan scan(*this, begin, end);
            for (std::size_t i = begin; i < end; ++i)
                SetLabel(scan.Next(), 0);
        });
    };

    if (mode == 1) {
        Scan scan(*this, 0, n);
        for (unsigned long i = 0; i < n; ++i) {
            GTriangle1* t = scan.Next();
            if (Label(t) != 0)
                continue;
            if (t->GetLowBit(5))
                SetLabel(t, -1);
            else
                Flood(t, ++last, stack, spread);
        }
        OnWorkers(n, [&](std::size_t begin, std::size_t end) {
            Scan scan(*this, begin, end);
            for (std::size_t i = begin; i < end; ++i) {
                GTriangle1* t = scan.Next();
                if (Label(t) == -1)
                    SetLabel(t, 0);
            }
        });
        return static_cast<int>(last + 1);
    }

    if (mode == 2 && J > 0) {
        const long K = last + 1;
        GTriangle1* seed = nullptr;
        for (unsigned long i = 0; i < n && !seed; ++i)
            if (Label(m_Triangles.GetAt(i)) == mainLabel)
                seed = m_Triangles.GetAt(i);
        stack.clear();
        stack.push_back(seed);
        while (!stack.empty()) {
            GTriangle1* t = stack.back();
            stack.pop_back();
            if (Label(t) == K)
                continue;
            SetLabel(t, K);
            for (GTriangle1* nb : t->m_Neighbour)
                if (nb && Label(nb) != K && (Label(nb) == 0 || Label(nb) > C))
                    stack.push_back(nb);
        }
        Scan scan(*this, 0, n);
        for (unsigned long i = 0; i < n; ++i) {
            GTriangle1* t = scan.Next();
            if (Label(t) == K)
                t->SetLowBit(5, 0);
            else
                t->SetLowBit(4, 1);
        }
        clearLabels();
        return 2;
    }

    long kept;
    if (J == 1) {
        kept = C + 1;
    } else if (C != 1) {
        Scan scan(*this, 0, n);
        for (unsigned long i = 0; i < n; ++i) {
            GTriangle1* t = scan.Next();
            if (Label(t) == -1 || t->GetLowBit(5))
                t->SetLowBit(4, 1);
        }
        clearLabels();
        return unreachedOutside || outsideFound ? 2 : 1;
    } else {
        kept = 1;
    }
    Scan keptScan(*this, 0, n);
    for (unsigned long i = 0; i < n; ++i) {
        GTriangle1* t = keptScan.Next();
        if (Label(t) == kept || (mode == 2 && Label(t) == 0)) {
            if (t->GetLowBit(5))
                t->SetLowBit(4, 1);
        } else {
            t->SetLowBit(4, 1);
        }
    }
    clearLabels();
    return !outsideMet && !outsideFound && !(J == 1 && C != 0) && !(C == 1 && J != 0) ? 1 : 2;
}

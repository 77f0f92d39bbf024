// Regions of a mesh bounded by constraint edges: the outside (rectangle
// corners and outside-marked triangles), the outer regions that touch it
// or a free border, the regions behind the outer constraints, and the
// rest. The regions are labelled in the triangles' work links, then either
// kept as labels or turned into removal marks.
#include <atomic>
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
    VtnParallelSlices(n, [&](std::size_t begin, std::size_t end) {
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

    // Outer regions.
    long last = 0;
    long C = 0;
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
    long J = 0;
    long mainLabel = -1;
    unsigned long mainCount = 0;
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

    // Each triangle's own word only: on the workers.
    auto clearLabels = [&]() {
        VtnParallelSlices(n, [&](std::size_t begin, std::size_t end) {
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
        VtnParallelSlices(n, [&](std::size_t begin, std::size_t end) {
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

#include "core/meshedit/SmallHoleFill.h"

#include <new>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

namespace {

bool Holds(GTriangle1* const* fan, unsigned count, const GTriangle1* t)
{
    for (unsigned i = 0; i < count; ++i)
        if (fan[i] == t)
            return true;
    return false;
}

// The loop's nodes, linked in a ring, in storage of the filler's own: the
// ear tests read them as the general filler's list nodes.
class NodeRing {
public:
    NodeRing(GVertex1* const* vertices, GTriangle1* const* triangles, unsigned n) : m_Count(n)
    {
        for (unsigned i = 0; i < n; ++i) {
            VtnContTriExtNode* s = ::new (&m_Storage[i]) VtnContTriExtNode(vertices[i], triangles[i]);
            s->m_Rank = i;
        }
        for (unsigned i = 0; i < n; ++i) {
            At(i)->m_Next = At((i + 1) % n);
            At(i)->m_Prev = At((i + n - 1) % n);
        }
        m_Head = At(0);
    }
    VtnContTriExtNode* At(unsigned i) { return reinterpret_cast<VtnContTriExtNode*>(&m_Storage[i]); }
    VtnContTriExtNode* Head() const { return m_Head; }
    unsigned Count() const { return m_Count; }
    // Unlinks s; the head moves on when s is the head, as in the list.
    void Remove(VtnContTriExtNode* s)
    {
        s->m_Prev->m_Next = s->m_Next;
        s->m_Next->m_Prev = s->m_Prev;
        if (m_Head == s)
            m_Head = s->m_Next;
        --m_Count;
    }

private:
    struct alignas(VtnContTriExtNode) Raw {
        unsigned char bytes[sizeof(VtnContTriExtNode)];
    };
    Raw m_Storage[SmallHoleFill::MaxCorners];
    unsigned m_Count;
    VtnContTriExtNode* m_Head;
};

// NewFillTriangle, or with made the same triangle left out of the table.
GTriangle1* MakeTriangle(GPolyhedron& mesh, GVertex1* a, GVertex1* b, GVertex1* c, GTriangle1* n0, GTriangle1* n1,
                         GTriangle1* n2, GTriangle1Search* search, SmallHoleFill::Unregistered* made)
{
    if (!made)
        return NewFillTriangle(mesh, a, b, c, n0, n1, n2, 0, search);
    auto* t = new GTriangle1(&mesh, a, b, c);
    made->triangle[made->count++] = t;
    t->SetNeighbours(n0, n1, n2);
    for (GVertex1* v : t->m_Vertex)
        v->m_Triangle = t;
    return t;
}

}  // namespace

bool SmallHoleFill::Prepare(const GVertex1* v, GTriangle1* const* fan, unsigned count, GTriangle1* start)
{
    m_Count = 0;
    if (count < 3 || count > MaxCorners || !start)
        return false;
    // Node i: the far edge of fan triangle i seen from outside, from[i] to
    // to[i] in outer[i], which keeps it as a free edge once the fan is gone.
    GVertex1* from[MaxCorners];
    GVertex1* to[MaxCorners];
    GTriangle1* outer[MaxCorners];
    for (unsigned i = 0; i < count; ++i) {
        const GTriangle1* f = fan[i];
        int k = 0;
        while (k < 3 && f->m_Vertex[k] != v)
            ++k;
        if (k == 3)
            return false;
        GVertex1* a = f->m_Vertex[(k + 1) % 3];
        GVertex1* b = f->m_Vertex[(k + 2) % 3];
        GTriangle1* o = f->m_Neighbour[(k + 1) % 3];
        if (a == b || a == v || b == v || !o || Holds(fan, count, o))
            return false;
        int e = 0;
        while (e < 3 && !(o->m_Vertex[e] == b && o->m_Vertex[(e + 1) % 3] == a))
            ++e;
        if (e == 3 || o->m_Neighbour[e] != f)
            return false;
        from[i] = b;
        to[i] = a;
        outer[i] = o;
    }
    // One closed umbrella: distinct ring vertices, each far edge followed by
    // the one starting where it ends, one cycle through all of them.
    unsigned next[MaxCorners];
    for (unsigned i = 0; i < count; ++i) {
        unsigned found = count;
        for (unsigned j = 0; j < count; ++j) {
            if (j != i && from[j] == from[i])
                return false;
            if (from[j] == to[i])
                found = j;
        }
        if (found == count)
            return false;
        next[i] = found;
    }
    unsigned steps = 0;
    for (unsigned i = next[0]; i != 0 && steps <= count; i = next[i])
        ++steps;
    if (steps + 1 != count)
        return false;
    // An outside triangle is free only along the far edges it meets: no
    // other edge of it is free, nor linked to the fan. Three far edges in
    // one triangle close the mesh around v.
    for (unsigned i = 0; i < count; ++i) {
        const GTriangle1* o = outer[i];
        unsigned uses = 0, links = 0;
        for (unsigned j = 0; j < count; ++j)
            uses += outer[j] == o ? 1u : 0u;
        for (const GTriangle1* n : o->m_Neighbour) {
            if (!n)
                return false;
            links += Holds(fan, count, n) ? 1u : 0u;
        }
        if (uses > 2 || links != uses)
            return false;
    }
    // The general filler cuts loops with repeated positions into pieces
    // (equal within the absolute accuracy, Cmp::EqualA's test).
    const double limit = static_cast<double>(Util1::AbsoluteAccuracyGetSquare());
    for (unsigned i = 0; i < count; ++i)
        for (unsigned j = i + 1; j < count; ++j)
            if (GPointDouble::DistSquare(*from[i], *from[j]) < limit)
                return false;
    // The first node: where the chain of start's free edges begins, by the
    // general filler's rule on start's links once the fan is gone.
    bool freed[3];
    for (int e = 0; e < 3; ++e)
        freed[e] = Holds(fan, count, start->m_Neighbour[e]);
    GVertex1* first;
    if (freed[0])
        first = start->m_Vertex[freed[2] ? 2 : 0];
    else
        first = start->m_Vertex[freed[1] ? 1 : 2];
    unsigned at = count;
    for (unsigned i = 0; i < count; ++i)
        if (outer[i] == start && from[i] == first)
            at = i;
    if (at == count)
        return false;
    for (unsigned n = 0; n < count; ++n, at = next[at]) {
        m_Vertex[n] = from[at];
        m_Triangle[n] = outer[at];
    }
    m_Count = count;
    return true;
}

long SmallHoleFill::Fill(GPolyhedron& mesh, GTriangle1Search* search, Unregistered* made) const
{
    const unsigned n = m_Count;
    if (n < 3)
        return 0;
    NodeRing ring(m_Vertex, m_Triangle, n);
    if (n > 3) {
        // Each corner's score by the angle-sum criterion with the normals of
        // its own and its next node's triangle, as the general ranking
        // keeps them.
        double score[MaxCorners];
        bool passes[MaxCorners];
        bool live[MaxCorners];
        GVector3 normal[MaxCorners];
        for (unsigned i = 0; i < n; ++i) {
            normal[i] = ring.At(i)->m_Triangle->GetNormal(0);
            live[i] = true;
        }
        auto rescore = [&](const VtnContTriExtNode* s) {
            const VtnContTriExtNode* q = s->m_Next;
            passes[s->m_Rank] = Util1::AngleSumCriterion(*s->m_Vertex, *q->m_Next->m_Vertex, *q->m_Vertex,
                                                         normal[s->m_Rank], normal[q->m_Rank], score[s->m_Rank]) != 0;
        };
        for (unsigned i = 0; i < n; ++i)
            rescore(ring.At(i));
        // The corner of the best score among those that qualify and accept,
        // the first from start on equal scores: the order of the general
        // filler's heaps, which hold the same live corners. The best is
        // picked again among those left after each refusal: the first pick
        // is almost always taken, and sorting the whole loop for it would
        // cost its square on the long loops.
        auto best = [&](const VtnContTriExtNode* start, bool passing, auto accept) -> VtnContTriExtNode* {
            const unsigned origin = start->m_Rank;
            unsigned order[MaxCorners];
            unsigned m = 0;
            for (unsigned i = 0; i < n; ++i) {
                const unsigned slot = (origin + i) % n;
                if (live[slot] && score[slot] > 0.0 && (passes[slot] || !passing))
                    order[m++] = slot;
            }
            while (m > 0) {
                unsigned top = 0;
                for (unsigned i = 1; i < m; ++i)
                    if (score[order[i]] > score[order[top]])
                        top = i;
                const unsigned slot = order[top];
                if (accept(ring.At(slot)))
                    return ring.At(slot);
                // Out of the running, the others kept in their order from
                // start.
                for (unsigned i = top + 1; i < m; ++i)
                    order[i - 1] = order[i];
                --m;
            }
            return nullptr;
        };
        VtnContTriExtNode* start = ring.Head();
        while (ring.Count() > 3) {
            VtnContTriExtNode* p =
                best(start, true, [](const VtnContTriExtNode* s) { return HoleEarIsClear(s, -1.0) != 0; });
            if (!p)
                p = best(start, false, [](const VtnContTriExtNode* s) { return HoleEarDiagonalIsNew(s) != 0; });
            if (!p)
                return 0;
            VtnContTriExtNode* q = p->m_Next;
            VtnContTriExtNode* r = q->m_Next;
            GTriangle1* t = MakeTriangle(mesh, p->m_Vertex, r->m_Vertex, q->m_Vertex, nullptr, q->m_Triangle,
                                         p->m_Triangle, search, made);
            p->m_Triangle = t;
            normal[p->m_Rank] = t->GetNormal(0);
            live[q->m_Rank] = false;
            ring.Remove(q);
            // Distinct ring vertices never pinch: the loop goes on after p.
            start = r;
            if (ring.Count() > 3) {
                rescore(p);
                rescore(p->m_Prev);
            }
        }
    }
    VtnContTriExtNode* p = ring.Head();
    VtnContTriExtNode* q = p->m_Next;
    VtnContTriExtNode* r = q->m_Next;
    if (HoleEarDiagonalIsNew(p) && q->m_Triangle != r->m_Triangle) {
        MakeTriangle(mesh, p->m_Vertex, r->m_Vertex, q->m_Vertex, r->m_Triangle, q->m_Triangle, p->m_Triangle, search,
                     made);
        return 1;
    }
    return 0;
}

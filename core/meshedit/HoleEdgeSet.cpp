#include "core/meshedit/HoleEdgeSet.h"

#include "core/mesh/GTriangle1.h"
#include "core/mesh/TriangleCorner.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/VtnContTriExtList.h"

namespace {

// A fan longer than this is left to the walk.
constexpr unsigned long kFanSteps = 4096;

}  // namespace

void HoleEdgeSet::Size(unsigned long count)
{
    // About ten pairs a node (its fan, the triangles made at it): at 128
    // bits a node, a pair it lacks reads two set bits about one time in 50.
    size_t bits = 4096;
    unsigned shift = 64 - 12;
    while (bits < 128 * static_cast<size_t>(count) && shift > 6) {
        bits <<= 1;
        --shift;
    }
    m_Bits.assign(bits / 64, 0);
    m_Shift = shift;
}

HoleEdgeSet::HoleEdgeSet(const std::vector<HoleFanEdge>& fans, unsigned long count)
{
    Size(count);
    for (const HoleFanEdge& e : fans)
        Add(e.a, e.b);
}

HoleEdgeSet::HoleEdgeSet(const VtnContTriExtNode* head, unsigned long count)
{
    Size(count);
    if (!head)
        return;
    const VtnContTriExtNode* s = head;
    do {
        // At a vertex of a simple border both triangles lie in one fan: a
        // whole walk from the first one has met the second one.
        const GTriangle1* before = s->m_Prev->m_Triangle;
        const bool metBefore = s->m_Triangle && AddFan(s->m_Triangle, s->m_Vertex, before);
        if (before && !metBefore)
            AddFan(before, s->m_Vertex, nullptr);
        s = s->m_Next;
    } while (s != head);
}

bool HoleEdgeSet::AddFan(const GTriangle1* t, const GVertex1* v, const GTriangle1* other)
{
    const long corner = CornerOf(t, v);
    if (corner < 0) {
        Add(v, nullptr);
        return false;
    }
    for (const GVertex1* c : t->m_Vertex)
        Add(v, c);
    bool met = t == other;
    // Around v across the edge leaving it, then across the edge reaching it.
    // A walk from any triangle of a fan whose links all go both ways, no
    // longer than kFanSteps, sees the same fan.
    bool mutual = true;
    unsigned long length = 0;
    for (long side = 0; side < 2; ++side) {
        const GTriangle1* from = t;
        const GTriangle1* n = t->m_Neighbour[side == 0 ? corner : (corner + 2) % 3];
        for (unsigned long steps = 0; n && n != t; ++steps) {
            const long exit = n->OtherEdgeAtVertex(v, from);
            if (exit < 0 || steps > kFanSteps) {
                Add(v, nullptr);
                return false;
            }
            // Corners n shares with from are in already.
            for (const GVertex1* c : n->m_Vertex)
                if (CornerOf(from, c) < 0)
                    Add(v, c);
            const long at = CornerOf(n, v);
            mutual = mutual && n->m_Neighbour[exit == at ? (at + 2) % 3 : at] == from;
            met = met || n == other;
            ++length;
            from = n;
            n = n->m_Neighbour[exit];
        }
        if (n == t) {
            // A closed fan: one way saw it all, back to t's other edge.
            mutual = mutual && side == 0 && t->m_Neighbour[(corner + 2) % 3] == from;
            break;
        }
    }
    return met && mutual && length <= kFanSteps;
}

void HoleEdgeSet::AddTriangle(const GTriangle1* t)
{
    for (long k = 0; k < 3; ++k)
        Add(t->m_Vertex[k], t->m_Vertex[(k + 1) % 3]);
}

long HoleEdgeSet::DiagonalIsNew(const VtnContTriExtNode* p) const
{
    if (p->m_Triangle && !MayHold(p->m_Vertex, p->m_Next->m_Next->m_Vertex))
        return 1;
    return HoleEarDiagonalIsNew(p);
}

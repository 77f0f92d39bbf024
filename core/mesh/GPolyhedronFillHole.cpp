// The least hole filling: a fan over the border loop of a hole.
#include <map>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

// Closes the hole beside T with a fan of new triangles around one border vertex. It takes a free
// edge of T, walks the border until it is back at that edge, then builds the fan and links
// neighbours both ways. The mesh is not changed before the walk has closed. The result is 1 when T
// has no free edge, 2 when the walk fails or finds fewer than three edges, and 0 after filling.
unsigned char GPolyhedron::FillOrSmoothHolesFromFacet(GTriangle1* t, void*, double, float, void*, unsigned char, float)
{
    int edge = -1;
    for (int e = 0; e < 3 && edge < 0; ++e)
        if (!t->m_Neighbour[e])
            edge = e;
    if (edge < 0)
        return 1;
    // Follow the border: from a free edge a->b of T, turn around b through
    // the neighbours to the next free edge starting at b.
    struct BorderEdge {
        GTriangle1* t;
        int e;
    };
    std::vector<BorderEdge> loop;
    // T triangles joined across edges have at most T + 2 border edges, so a longer walk is going
    // round in broken links.
    const unsigned long guard = m_Triangles.GetCount() + 3;
    GTriangle1* cur = t;
    int e = edge;
    for (unsigned long steps = 0;; ++steps) {
        if (steps > guard)
            return 2;
        loop.push_back({cur, e});
        GVertex1* b = cur->m_Vertex[(e + 1) % 3];
        int out = (e + 1) % 3;
        unsigned long turns = 0;
        while (cur->m_Neighbour[out]) {
            GTriangle1* n = cur->m_Neighbour[out];
            int k = -1;
            for (int c = 0; c < 3; ++c)
                if (n->m_Vertex[c] == b)
                    k = c;
            if (k < 0 || ++turns > guard)
                return 2;
            cur = n;
            out = static_cast<int>(k);
        }
        e = out;
        if (cur == t && e == edge)
            break;
    }
    const size_t n = loop.size();
    if (n < 3)
        return 2;
    std::vector<GVertex1*> ring;
    for (const BorderEdge& be : loop)
        ring.push_back(be.t->m_Vertex[be.e]);
    std::map<std::pair<GVertex1*, GVertex1*>, std::pair<GTriangle1*, int>> open;
    for (const BorderEdge& be : loop)
        open[{be.t->m_Vertex[be.e], be.t->m_Vertex[(be.e + 1) % 3]}] = {be.t, be.e};
    for (size_t i = 1; i + 1 < n; ++i) {
        // The old triangles run from ring[i] to ring[i + 1], so the new one takes the pair
        // reversed to keep the orientation. Four border vertices give (0, 2, 1) and (0, 3, 2).
        auto* nt = new GTriangle1(this, ring[0], ring[i + 1], ring[i]);
        RegisterTriangle(nt);
        for (int k = 0; k < 3; ++k) {
            GVertex1* a = nt->m_Vertex[k];
            GVertex1* b = nt->m_Vertex[(k + 1) % 3];
            auto other = open.find({b, a});
            if (other != open.end()) {
                nt->m_Neighbour[k] = other->second.first;
                other->second.first->m_Neighbour[other->second.second] = nt;
                open.erase(other);
            } else {
                // A spoke such as 0 to 2 waits here until the next fan triangle arrives with 2 to
                // 0.
                open[{a, b}] = {nt, k};
            }
        }
    }
    return 0;
}

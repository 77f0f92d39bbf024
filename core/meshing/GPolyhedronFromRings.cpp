// The mesh of a surface grown by the 3D mesher, from its triangle rings.
#include <map>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/GContTri.h"
#include "core/meshing/GContour.h"
#include "core/meshing/GVoroPoint.h"
#include "core/runtime/GVertex1.h"

// Builds the mesh in one pass over the rings after another, and each pass relies on the one
// before. Points are numbered through their index slot, one vertex is made per point, and one
// triangle per ring, so that position i means the same thing in rings, triangles and m_Triangles.
// Neighbour links then come from the ring twins and, for edges still free, from matching vertex
// pairs. The empty places go once linking is done, and a last pass removes triangles folded onto
// each other, joining what lay on either side.
GPolyhedron::GPolyhedron(const TableIndexOf<GContour>& rings) : GPolyhedron()
{
    const unsigned long n = rings.GetCount();
    // Distinct points in order of first appearance; a point's index slot
    // holds its position while the mesh is made.
    std::vector<GVoroPoint*> points;
    for (unsigned long i = 0; i < n; ++i) {
        GContour* r = rings[i];
        if (!r->IsTriangle())
            continue;
        // The whole table is cleared before any number is given out: a slot still holding an old
        // number would look already collected in the next loop, and its point would get no vertex.
        for (GContNode& node : static_cast<GContTri*>(r)->m_Nodes)
            node.m_Point->m_Index = GVertex::NoIndex;
    }
    for (unsigned long i = 0; i < n; ++i) {
        GContour* r = rings[i];
        if (!r->IsTriangle())
            continue;
        for (GContNode& node : static_cast<GContTri*>(r)->m_Nodes)
            if (node.m_Point->m_Index == GVertex::NoIndex) {
                // Rings (A,B,C) and (C,B,D) give A, B, C, D the numbers 0 to 3, so the second
                // triangle is built from vertices 2, 1, 3 and shares two of them with the first.
                node.m_Point->m_Index = static_cast<uint32_t>(points.size());
                points.push_back(node.m_Point);
            }
    }
    m_Vertices.Reallocate(points.size());
    std::vector<GVertex1*> vertices(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        vertices[i] = new GVertex1(static_cast<const GPointDouble&>(*points[i]));
        RegisterVertex(vertices[i]);
    }
    // Triangle i belongs to ring i; other rings hold an empty place.
    std::vector<GTriangle1*> triangles(n, nullptr);
    m_Triangles.Reallocate(n);
    for (unsigned long i = 0; i < n; ++i) {
        GContour* r = rings[i];
        GTriangle1* t;
        if (r->IsTriangle()) {
            GContTri* tr = static_cast<GContTri*>(r);
            t = new GTriangle1(this, vertices[tr->m_Nodes[0].m_Point->m_Index],
                               vertices[tr->m_Nodes[1].m_Point->m_Index],
                               vertices[tr->m_Nodes[2].m_Point->m_Index]);
        } else {
            t = new GTriangle1();
        }
        triangles[i] = t;
        m_Triangles.RecordNewElm(t);
    }
    for (unsigned long i = 0; i < n; ++i) {
        GContour* r = rings[i];
        if (!r->IsTriangle())
            continue;
        GContTri* tr = static_cast<GContTri*>(r);
        for (int k = 0; k < 3; ++k) {
            GContNode* twin = tr->m_Nodes[k].m_Twin;
            GTriangle1* nb = nullptr;
            // A twin's ring counts when it is a triangle and its m_Index leads back to that same
            // ring in this table; otherwise the index could pick an unrelated triangle. The side
            // then stays null, that is, free.
            if (twin && twin->m_Ring && twin->m_Ring->IsTriangle() && twin->m_Ring->m_Index < n &&
                rings[twin->m_Ring->m_Index] == twin->m_Ring)
                nb = triangles[twin->m_Ring->m_Index];
            triangles[i]->m_Neighbour[k] = nb;
        }
    }
    // Two free edges running between the same points in opposite directions
    // are one edge whose sides the map did not glue: link them.
    {
        std::map<std::pair<const GVertex1*, const GVertex1*>, std::pair<GTriangle1*, int>> free;
        for (unsigned long i = 0; i < n; ++i) {
            if (!rings[i]->IsTriangle())
                continue;
            GTriangle1* t = triangles[i];
            // Side k runs from vertex k to vertex (k + 1) % 3. If two free sides have the same
            // ends and direction, the later one replaces the earlier in the map.
            for (int k = 0; k < 3; ++k)
                if (!t->m_Neighbour[k])
                    free[{t->m_Vertex[k], t->m_Vertex[(k + 1) % 3]}] = {t, k};
        }
        for (auto& [edge, side] : free) {
            // Linking fills both sides at once, so the reverse edge, met later in the map, is
            // skipped here.
            if (side.first->m_Neighbour[side.second])
                continue;
            auto other = free.find({edge.second, edge.first});
            if (other == free.end() || other->second.first == side.first ||
                other->second.first->m_Neighbour[other->second.second])
                continue;
            side.first->m_Neighbour[side.second] = other->second.first;
            other->second.first->m_Neighbour[other->second.second] = side.first;
        }
    }
    for (unsigned long i = n; i-- > 0;)
        if (!rings[i]->IsTriangle()) {
            UnregisterTriangle(triangles[i]);
            delete triangles[i];
        }
    for (GVoroPoint* p : points)
        p->m_Index = GVertex::NoIndex;

    // Folded pairs: two triangles lying on each other along two edges.
    for (unsigned long i = m_Triangles.GetCount(); i-- > 0;) {
        // One round can delete both t and u, so the count may fall below i.
        if (i >= m_Triangles.GetCount())
            continue;
        GTriangle1* t = m_Triangles[i];
        GTriangle1** nb = t->m_Neighbour;
        if (nb[0] && nb[0] == nb[1] && nb[1] == nb[2]) {
            DeleteTriangle(t);
            continue;
        }
        long third = -1;
        GTriangle1* u = nullptr;
        // Two consecutive sides facing the same triangle u mark a fold, and the remaining side is
        // third. With neighbours (w, u, u) the match is at k = 1, and third = 3 % 3 = 0.
        for (long k = 0; k < 3; ++k)
            if (nb[k] && nb[k] == nb[(k + 1) % 3]) {
                u = nb[k];
                third = (k + 2) % 3;
            }
        if (!u)
            continue;
        GTriangle1* w = nb[third];
        GVertex1* a = t->m_Vertex[third];
        GVertex1* b = t->m_Vertex[(third + 1) % 3];
        if (!w) {
            DeleteTriangle(t);
            continue;
        }
        const long ue = u->GetEdge(a, b);
        if (ue < 0)
            continue;
        GTriangle1* x = u->m_Neighbour[ue];
        if (!x) {
            DeleteTriangle(u);
            continue;
        }
        // u's edge must run b -> a, against t's third edge.
        if (u->m_Vertex[ue] != b)
            continue;
        const long we = w->GetEdge(a, b);
        const long xe = x->GetEdge(a, b);
        if (we < 0) {
            DeleteTriangle(t);
        } else if (xe < 0) {
            DeleteTriangle(u);
        } else {
            // t and u drop their outer links before w and x are joined, so deleting them cannot
            // reach w or x through these sides. With t = (a,b,c) and u = (b,a,c), w and x end up
            // meeting along a-b.
            t->m_Neighbour[third] = nullptr;
            u->m_Neighbour[ue] = nullptr;
            w->m_Neighbour[we] = x;
            x->m_Neighbour[xe] = w;
            DeleteTriangle(t);
            DeleteTriangle(u);
        }
    }
}

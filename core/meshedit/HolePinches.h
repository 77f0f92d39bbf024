#pragma once
// HolePinches: the vertices where a mesh's free border passes more than once
// (two holes touching at a vertex, or a hole touching itself), each with the
// triangles whose free edges start there. Around such a vertex the triangles
// form several fans with a hole between each two; a walk around the vertex
// from one triangle sees its own fan only, so an edge between two such
// vertices can exist where the 3D filler's walk does not look. Filling a
// corner over that edge would put a second triangle on it in the same
// direction sooner or later. Fans only merge while holes are filled, so the
// triangles listed at the start still reach every fan with a free edge.
// A border vertex that the border passes once is a pinch too when some of
// its triangles lie in fans closed around it (an earlier fill closed one
// fan of a vertex whose other fan still borders a hole): those triangles
// are listed as they are, since no fill adds to a closed fan. Such fans are
// looked for, in one read of the whole table, only when some border
// vertex's own triangle (m_Triangle) lies outside the fans of its free
// edges, which shows that the vertex has another fan: a closed fan at a
// vertex whose own triangle lies in an open fan is not seen. So that the
// fills themselves never leave such a vertex, each filler ends with
// MarkClosedFans: a pinch vertex whose fan it closed while another stays
// open gets a triangle of the closed fan as its own.
#include <utility>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;
class GVertex1;

class VTNCORE_API HolePinches {
public:
    // From the triangles of mesh at the positions withFreeEdge (those with a
    // free edge, in any order) and at every position from `from` on; the
    // closed fans, when there are any, in one read of the whole table.
    HolePinches(const GPolyhedron& mesh, const std::vector<unsigned long>& withFreeEdge, unsigned long from);
    // From every triangle at each vertex that will be asked about, as pairs
    // (vertex, triangle) in any order, by a caller that keeps each vertex's
    // triangles: no read of the mesh's table, and the closed fans at those
    // vertices are always found. Questions about other vertices answer
    // false.
    explicit HolePinches(const std::vector<std::pair<const GVertex1*, const GTriangle1*>>& around);

    // true when a triangle other than except, in one of the fans around a
    // that hold a free edge, has b as a corner: the edge a-b exists. Always
    // false when a is no pinch vertex, whose single fan the filler's own walk
    // covers.
    bool Joins(const GVertex1* a, const GVertex1* b, const GTriangle1* except) const
    {
        return !m_Starts.empty() && JoinsAtPinch(a, b, except);
    }

    // After a fill: every pinch vertex with a fan closed around it and a
    // free edge in another fan takes a triangle of a closed fan as its own
    // triangle (m_Triangle), by which the next set made from the mesh knows
    // to look for closed fans. The listed triangles must still be the mesh's.
    void MarkClosedFans() const;

private:
    // The entries from the starts (vertex, triangle whose free edge starts
    // there) and every triangle known at their vertices, both sorted and
    // unique.
    void Settle(const std::vector<std::pair<const GVertex1*, const GTriangle1*>>& starts,
                const std::vector<std::pair<const GVertex1*, const GTriangle1*>>& around);
    bool JoinsAtPinch(const GVertex1* a, const GVertex1* b, const GTriangle1* except) const;

    // A triangle at a pinch vertex: one whose free edge starts there, whose
    // fan is walked at each question, or one of a fan closed around it.
    struct Entry {
        const GVertex1* vertex;
        const GTriangle1* triangle;
        bool walk;
    };
    // By vertex.
    std::vector<Entry> m_Starts;
};

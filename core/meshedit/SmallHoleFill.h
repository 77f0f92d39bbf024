#pragma once
// SmallHoleFill: the refill of the hole left by the removal of one vertex
// whose fan is a simple umbrella of a few triangles. It makes the triangles
// that FillOrSmoothHolesFromFacet makes for that hole with a removal's
// settings (no wall, no length limit, unconditional, no shaping): the same
// corners, links and table order, failures included. It reads the loop off
// the fan instead of walking the border, tests repeated positions pair by
// pair instead of hashing them, and ranks the corners by scanning a handful
// of slots instead of keeping heaps: for loops of a few nodes the general
// filler's set-up costs more than its geometry.
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;
class GTriangle1Search;
class GVertex1;

class VTNCORE_API SmallHoleFill {
public:
    // The longest loop handled; longer ones are left to the general filler,
    // which indexes them. Removals on a crowded rim leave loops of 17 to 50
    // corners: handled here, they are filled on the workers of a removal
    // window instead of by the general filler on the calling thread.
    static constexpr unsigned MaxCorners = 64;

    // Reads the fan of v (the triangles to be removed with it, any order)
    // while they are still in the mesh. start is the triangle across one fan
    // triangle's far edge where the general filler would begin. false when
    // the hole is not one this class can prove it fills alike: the fan is
    // not one closed umbrella of 3 to MaxCorners distinct ring vertices, a
    // far edge has no triangle, has a fan triangle, or is not linked back,
    // a triangle outside borders the fan on all three edges, start is not
    // beside the fan, or two ring vertices are equal within the absolute
    // accuracy (the general filler cuts such loops into pieces).
    bool Prepare(const GVertex1* v, GTriangle1* const* fan, unsigned count, GTriangle1* start);

    // Triangles made but not entered into the mesh's table, in the order
    // they were made.
    struct Unregistered {
        GTriangle1* triangle[MaxCorners];
        unsigned count = 0;
    };

    // Once the fan is gone (its triangles unlinked from their neighbours):
    // fills the hole. 1 when it closed, 0 when the filler gave up, leaving
    // the triangles it made as the general filler leaves them. With made,
    // the new triangles are linked but listed there instead of registered
    // (search is then not used): the caller enters them into the table, so
    // that removals running on several workers leave the tables alone.
    long Fill(GPolyhedron& mesh, GTriangle1Search* search, Unregistered* made = nullptr) const;

private:
    unsigned m_Count = 0;
    // The loop from the general filler's first node: each node's vertex
    // starts the free edge that its triangle will have.
    GVertex1* m_Vertex[MaxCorners] = {};
    GTriangle1* m_Triangle[MaxCorners] = {};
};

/*
 * Builds the fan of three triangles around a new vertex and links it up.
 */
#include "core/meshing/TriangleSplit.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

void SplitTriangleAtVertex(GPolyhedron& mesh, GVertex1* nv, GVertex1* const V[3], GTriangle1* const Nb[3],
                           GTriangle1* t[3])
{
    for (int i = 0; i < 3; ++i)
        t[i] = new GTriangle1(&mesh, nv, V[i], V[(i + 1) % 3]);
    for (int i = 0; i < 3; ++i) {
        // Edge 0 of t[i] runs from nv to V[i] and is edge 2 of the sibling before it: for i = 0,
        // t[2].
        t[i]->m_Neighbour[0] = t[(i + 2) % 3];
        t[i]->m_Neighbour[2] = t[(i + 1) % 3];
        t[i]->m_Neighbour[1] = nullptr;
        if (Nb[i])
            t[i]->LinkNeighbour(1, Nb[i], true, 1);
        V[i]->m_Triangle = t[i];
    }
    nv->m_Triangle = t[0];
}

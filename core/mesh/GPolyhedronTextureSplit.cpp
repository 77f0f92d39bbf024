// The split of a mesh with photo projections into one mesh per photograph,
// whose vertices carry the texture coordinates of their image positions:
// the form the OBJ and VRML exporters write.
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"

namespace {

// Photo encoding of an image position: s = (u - 0.5) x 32767, t = -v x
// 32767, toward zero, kept within 16 bits.
int16_t Encode(double value)
{
    // The negated test also catches NaN. Both limits are needed because converting a double
    // outside the 16-bit range is undefined. Within it the fraction is dropped: u = 0.75 gives
    // 8191.75, stored as 8191.
    if (!(value > -32768.0))
        return -32768;
    if (value > 32767.0)
        return 32767;
    return static_cast<int16_t>(value);
}

}  // namespace

// Copies the triangles numbered x in two passes, first the elements and then their links. The
// caller owns the mesh returned; the result is null when x is past the last map or no triangle
// carries it.
GPolyhedron* GPolyhedron::ExtractTextured(unsigned char x) const
{
    const VtnTextureMap* map = nullptr;
    if (x != GTriangle1::NoTexture) {
        if (x >= m_TextureMaps.m_Count)
            return nullptr;
        map = m_TextureMaps.GetAt(x);
    }
    GPolyhedron* part = new GPolyhedron;
    try {
        std::vector<GVertex1*> copies(m_Vertices.GetCount(), nullptr);
        std::vector<GTriangle1*> triangles(m_Triangles.GetCount(), nullptr);
        for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            const GTriangle1* t = *it;
            if (t->m_TextureNumber != x)
                continue;
            GVertex1* corner[3];
            for (int k = 0; k < 3; ++k) {
                // One slot per source vertex, so triangles that shared a corner share its copy,
                // which is projected and registered once.
                GVertex1*& copy = copies[t->m_Vertex[k]->m_Index];
                if (!copy) {
                    copy = new GVertex1(*t->m_Vertex[k]);
                    if (map) {
                        double uv[2] = {0.5, 0.0};
                        map->ProjectPtToImage(*t->m_Vertex[k], uv, 0);
                        copy->u = Encode((uv[0] - 0.5) * 32767.0);
                        copy->v = Encode(-uv[1] * 32767.0);
                    }
                    part->RegisterVertex(copy);
                }
                corner[k] = copy;
            }
            GTriangle1* n = new GTriangle1(part, corner[0], corner[1], corner[2]);
            n->m_Flags = t->LoadFlags();
            // A piece made from a map has a single texture, so its numbers restart at 0; the plain
            // piece keeps NoTexture.
            n->m_TextureNumber = map ? 0 : x;
            for (int k = 0; k < 3; ++k) {
                n->m_Normal[k] = t->m_Normal[k];
                if (!corner[k]->m_Triangle)
                    corner[k]->m_Triangle = n;
            }
            part->RegisterTriangle(n);
            triangles[t->m_Index] = n;
        }
        for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            GTriangle1* n = triangles[(*it)->m_Index];
            if (!n)
                continue;
            for (int k = 0; k < 3; ++k) {
                // Needs the first pass complete, since a neighbour may come later in the table. A
                // neighbour in another piece has no copy here, so the edge becomes a free border.
                const GTriangle1* neighbour = (*it)->m_Neighbour[k];
                n->m_Neighbour[k] = neighbour ? triangles[neighbour->m_Index] : nullptr;
            }
        }
        if (part->m_Triangles.GetCount() == 0) {
            delete part;
            return nullptr;
        }
        if (map)
            part->TextureStaticSet(map->m_Texture);
    } catch (...) {
        delete part;
        throw;
    }
    return part;
}

// Lists the untextured piece first, then the others by projection number. Empty pieces are
// skipped, so positions are not projection numbers: if every triangle uses map 2, its piece is at
// position 0.
TableSimpleOf<GPolyhedron>* GPolyhedron::TextureSplit() const
{
    if (m_TextureMaps.m_Count == 0)
        return nullptr;
    TableSimpleOf<GPolyhedron>* pieces = new TableSimpleOf<GPolyhedron>;
    try {
        if (GPolyhedron* plain = ExtractTextured(GTriangle1::NoTexture))
            pieces->RecordNewElm_I(plain);
        // The second bound keeps the cast from reaching NoTexture, which would extract the plain
        // piece again.
        for (unsigned long i = 0; i < m_TextureMaps.m_Count && i < GTriangle1::NoTexture; ++i)
            if (GPolyhedron* part = ExtractTextured(static_cast<unsigned char>(i)))
                pieces->RecordNewElm_I(part);
    } catch (...) {
        DestroyTable(pieces, 1);
        throw;
    }
    return pieces;
}

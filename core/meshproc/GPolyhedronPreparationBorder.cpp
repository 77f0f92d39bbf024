// Border tools of the preparation line: the border triangle a line runs
// along, and the trimming of a mesh's border along a line.
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"

// Projects the line's vertices onto the mesh, from the last but one back to the first, and returns
// the first triangle hit that has a free edge. With 4 vertices it tries 2, 1, 0; with fewer than 2
// it returns null. A failed projection ends the search instead of moving on.
GTriangle1* GPolyhedron::GetTriOnBorder(const GMultiLine& line)
{
    const unsigned long n = line.GetNumber();
    for (unsigned long i = n >= 2 ? n - 1 : 0; i-- > 0;) {
        const GPointDouble p(*line.GetVertex(i));
        GPointDouble foot;
        GTriangle1* t = nullptr;
        if (p.ProjectOnPoly(*this, nullptr, foot, t, nullptr, 0, nullptr) != 0 || !t)
            return nullptr;
        if (!t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2])
            return t;
    }
    return nullptr;
}

// Deletes triangles with a border corner close to the line, pass after pass, because each deletion
// exposes new border. On an exception it returns 1, and triangles deleted so far stay deleted.
long GPolyhedron::DeleteTrianglesOnBorder(const GMultiLine& line, float distance)
{
    try {
        // Compared with d as a square: a distance of 0.5 gives 0.25, and the sign has no effect.
        const double limit = static_cast<double>(distance) * distance;
        auto nearLine = [&](const GVertex1* v) {
            double d = 0.0;
            GPointDouble foot;
            return line.GetClosestProjPoint(*v, nullptr, 0.0, &d, &foot) >= 0 && d <= limit;
        };
        for (bool deleted = true; deleted;) {
            deleted = false;
            for (unsigned long i = 0; i < m_Triangles.GetCount();) {
                GTriangle1* t = m_Triangles.GetAt(i);
                bool stays = true;
                // From a deleted triangle the walk goes on across the free
                // edge's neighbouring edge, along the border.
                for (long k = 0; t && k < 3;) {
                    // Both neighbours are read before t is deleted, as they choose where the walk
                    // continues.
                    GTriangle1* after = t->m_Neighbour[k];
                    GTriangle1* before = t->m_Neighbour[(k + 2) % 3];
                    if ((after && before) || !nearLine(t->m_Vertex[k])) {
                        ++k;
                        continue;
                    }
                    // Must be tested before the deletion. When the triangle in slot i goes, i is
                    // not advanced, and the slot is looked at again.
                    if (t == m_Triangles.GetAt(i))
                        stays = false;
                    DeleteTriangle(t);
                    deleted = true;
                    t = after ? after : before;
                    k = 0;
                }
                if (stays)
                    ++i;
            }
        }
        UpdateTriUsing(1);
        return 0;
    } catch (...) {
        return 1;
    }
}

/*
 * Scans the mesh's triangles in table order, with the smallest squared distance so far serving as
 * the limit handed to each further test.
 */
#include "core/mesh/GTriangle1SearchBasic.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVector3.h"

GTriangle1* GTriangle1SearchBasic::FindNearest(const GPointDouble& p, float stop, long* region, double* squared,
                                               double)
{
    double localSquared;
    // The loop keeps its running best in *squared, so it needs storage even when the caller wants
    // none.
    if (!squared)
        squared = &localSquared;
    *squared = 1e100;
    if (!m_Mesh || m_Mesh->m_Triangles.GetCount() == 0)
        return nullptr;
    GTriangle1* best = nullptr;
    for (auto it = m_Mesh->m_Triangles.First(); it != m_Mesh->m_Triangles.End(); ++it) {
        GTriangle1* t = *it;
        signed char code = 0;
        GVector3 normal;
        const double d = t->SquareDistPtTri(p, code, normal, static_cast<float>(*squared));
        // Strictly less: of equally near triangles the first stays, and a NaN distance is passed
        // over.
        if (d < *squared) {
            best = t;
            *squared = d;
            // Stays unwritten when no triangle is taken.
            if (region)
                *region = code;
            if (d < stop)
                return t;
        }
    }
    return best;
}

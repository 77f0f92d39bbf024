/*
 * Measures triangles against m_Point in squared distances and keeps the nearest in m_Best, m_Found
 * and m_Region. TestCell compares the distance to the cell's cube with the same m_Best that
 * TestElement lowers, so pruning tightens as the search goes on.
 */
#include "core/mesh/SelPrcTriPnt3.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxCube.h"

SelPrcTriPnt3::SelPrcTriPnt3(const GPointDouble& point, float maximum, float nearBound, bool stamped)
    : m_Point(point), m_Maximum(maximum), m_Best(1e38f), m_Found(nullptr), m_Region(-1), m_NearBound(nearBound),
      m_Stamp(stamped ? GPolyhedron::NewVisitStamp() : 0)
{
}

int SelPrcTriPnt3::TestCell(VoxOcUtil3D::Cell* cell)
{
    const float d = VoxCubeSquareDist(m_Point, static_cast<float>(cell->edge * 0.5), cell->centre);
    cell->priority = d;
    return (d >= m_Maximum || d >= m_Best) ? 4 : 0;
}

int SelPrcTriPnt3::TestElement(void* element, SelectHit* best)
{
    auto* t = static_cast<GTriangle1*>(element);
    if (m_Stamp != 0) {
        if (t->IsVisited(m_Stamp))
            return 4;
        t->SetVisitStamp(m_Stamp);
    }
    signed char region = -1;
    GVector3 normal;
    // The best so far bounds the quick rejections of the distance: a
    // triangle beyond it is rejected whatever its exact distance.
    const float bound = m_Best < m_Maximum ? m_Best : m_Maximum;
    const float q = static_cast<float>(t->SquareDistPtTri(m_Point, region, normal, bound));
    // Checked before the comparison with the best, so it applies to any measured triangle; a bound
    // of 0 turns it off. Only m_Found is cleared, while m_Best and m_Region keep their earlier
    // values.
    if (q < m_NearBound) {
        if (best) {
            best->element = nullptr;
            best->value = q;
        }
        m_Found = nullptr;
        return 2;
    }
    if (q >= m_Best)
        return 4;
    m_Best = q;
    m_Found = t;
    m_Region = region;
    if (best) {
        best->element = t;
        best->value = q;
    }
    // At distance zero no other triangle can be nearer.
    return q == 0.0f ? 1 : 3;
}

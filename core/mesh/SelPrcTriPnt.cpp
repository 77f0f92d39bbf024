/*
 * Searches the free-border edges of triangles for one close to m_Point. Distances are squared
 * throughout: TestCell skips cells that cannot beat m_Maximum or m_Best, and TestElement lowers
 * m_Best while storing the matching normal and foot.
 */
#include "core/mesh/SelPrcTriPnt.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxCube.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

SelPrcTriPnt::SelPrcTriPnt(const GPointDouble& point, float maximum, float nearBound)
    : m_Point(point), m_Maximum(maximum), m_NearBound(nearBound), m_Best(1e38f),
      m_Stamp(GPolyhedron::NewVisitStamp())
{
}

int SelPrcTriPnt::TestCell(VoxOcUtil3D::Cell* cell)
{
    const float d = VoxCubeSquareDist(m_Point, static_cast<float>(cell->edge * 0.5), cell->centre);
    cell->priority = d;
    return (d >= m_Maximum || d >= m_Best) ? 4 : 0;
}

int SelPrcTriPnt::TestElement(void* element, SelectHit* best)
{
    auto* t = static_cast<GTriangle1*>(element);
    if (t->IsVisited(m_Stamp))
        return 4;
    t->SetVisitStamp(m_Stamp);
    const GVector3 n = t->GetNormal(0);
    // Edge i runs from vertex i to the next one and is free when it has no neighbour; c is the
    // corner opposite to it.
    for (int i = 0; i < 3; ++i) {
        if (t->m_Neighbour[i])
            continue;
        const GPointDouble& a = *t->m_Vertex[i];
        const GPointDouble& b = *t->m_Vertex[(i + 1) % 3];
        const GPointDouble& c = *t->m_Vertex[(i + 2) % 3];
        GPointDouble foot;
        const double s = Util1::ProjPtLine(foot, m_Point, a, b, 0);
        // The negated form also refuses a NaN parameter.
        if (!(s > 0.0 && s < 1.0))
            continue;
        const double q = GPointDouble::DistSquare(foot, m_Point);
        if (!(q < m_Maximum))
            continue;
        if (q < m_NearBound && (Cmp::EqualA(m_Point, a) || Cmp::EqualA(m_Point, b)))
            continue;
        // The point must lie between the sides that run from c to a and b. With a (0,0), b (1,0),
        // c (0,1) and an upward normal, (0.3,-0.5) passes although it is past the edge, while
        // (0.1,5) fails on n2.
        const GVector3 n1 = (m_Point - a) ^ (c - m_Point);
        const GVector3 n2 = (b - m_Point) ^ (c - b);
        if (n * n1 < 0.0 || n * n2 < 0.0)
            continue;
        if (q < m_Best) {
            m_Best = static_cast<float>(q);
            m_Normal = n;
            m_Projected = foot;
            if (best) {
                best->element = t;
                best->value = m_Best;
            }
            return q < Util1::AbsoluteAccuracyGet() ? 1 : 3;
        }
    }
    return 4;
}

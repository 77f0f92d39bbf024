/*
 * Selects points in a slab around a plane and, when a region is given, only those close enough to
 * a region point, each of which then joins the region. Cells are pruned first, then points are
 * tested singly. The static region helpers also serve the cylinder selection, and they expect
 * positions already moved by the region shift.
 */
#include "core/cloud/SelPrcPlane.h"

#include <cmath>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/spatial/SelPrcPnt.h"
#include "core/spatial/SelPrcPnt2.h"
#include "core/spatial/SelectHit.h"
#include "core/runtime/GPointSimple.h"

SelPrcPlane::SelPrcPlane(const GPointDouble& planePoint, const GVector3& normal, float halfThickness, float a,
                         GCloud* region, const GPointDouble& reference)
    : m_PlanePoint(planePoint), m_Normal(normal), m_HalfThickness(halfThickness), m_Region(region), m_A2(a * a),
      m_A(a), m_Shift(RegionShift(region, reference)), m_RegionOctree(RegionOctree(region))
{
    m_Normal.SetNormed();
    // Needs the unit normal: for normal (0,0,2) through (0,0,5) the offset is 5, whereas the raw
    // normal would give 10.
    m_Offset = m_Normal * GVector3(planePoint.x, planePoint.y, planePoint.z);
}

CloudOctree* SelPrcPlane::RegionOctree(GCloud* region)
{
    if (!region)
        return nullptr;
    region->OptimStructEnable(1);
    return region->OptimStructGet();
}

GVector3 SelPrcPlane::RegionShift(const GCloud* region, const GPointDouble& reference)
{
    if (!region)
        return GVector3();
    // Added to a cloud position, this gives region coordinates: with reference x 100 and region
    // origin x 90, a point at x 3 is looked up at x 13.
    const GPointDouble& o = region->m_Header.m_Origin;
    return GVector3(reference.x - o.x, reference.y - o.y, reference.z - o.z);
}

// Leaves priority untouched when nothing is found.
bool SelPrcPlane::RegionNear(CloudOctree* octree, const GPointDouble& p, float radius, double& priority)
{
    SelPrcPnt2 near(radius, GPointSimple(p));
    SelectHit hit{nullptr, 0.0f};
    VoxOcUtil3D::Cell root;
    octree->RootCell(root);
    const int r = VoxOcUtil3D::Explore(&root, &near, nullptr, nullptr, &hit);
    if (r != 1 && r != 3 && r != 5)
        return false;
    priority = hit.value;
    return true;
}

// Here a2 is a squared distance, and a point exactly that far from the region is refused. The
// point is stored as passed, in region coordinates.
bool SelPrcPlane::RegionGrow(GCloud* region, CloudOctree* octree, const GPointDouble& q, float a2)
{
    SelPrcPnt nearest(q, a2, 0.0f);
    VoxOcUtil3D::Cell root;
    octree->RootCell(root);
    VoxOcUtil3D::Explore(&root, &nearest, nullptr, nullptr, nullptr);
    // The search's code says 0 when it met farther points besides the
    // nearest one; whether a region point lies within a is the best
    // distance it found.
    if (!(nearest.m_Best < a2))
        return false;
    region->AddPointInMemory(GPointSimple(q));
    return true;
}

int SelPrcPlane::TestCell(VoxOcUtil3D::Cell* cell)
{
    const double w = std::fabs(m_Normal * GVector3(cell->centre.x, cell->centre.y, cell->centre.z) - m_Offset);
    const double h = cell->edge * 0.8660254;
    if (m_HalfThickness + h < w)
        return 4;
    if (!m_Region)
        return 0;
    const GPointDouble c = cell->centre + m_Shift;
    // A region point within a of some point of the cell lies within a + h of its centre: for a 0.5
    // and edge 2, that is 0.5 + 1.732 = 2.232.
    return RegionNear(m_RegionOctree, c, static_cast<float>(m_A + h), cell->priority) ? 0 : 4;
}

int SelPrcPlane::TestElement(void* element, SelectHit* best)
{
    auto* p = static_cast<GPointSimple*>(element);
    const auto d = static_cast<float>(m_Normal * GVector3(p->x, p->y, p->z) - m_Offset);
    // Both bounds are strict, so a zero thickness takes nothing; written as a negation, the test
    // also refuses a NaN distance.
    if (!(-m_HalfThickness < d && d < m_HalfThickness))
        return 4;
    if (best)
        *best = SelectHit{p, d};
    if (!m_Region)
        return 3;
    return RegionGrow(m_Region, m_RegionOctree, GPointDouble(*p) + m_Shift, m_A2) ? 3 : 4;
}

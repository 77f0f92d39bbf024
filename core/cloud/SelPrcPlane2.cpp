/*
 * Gathers a planar section while an octree is explored. TestCell refuses cells beyond the slab's
 * reach, lets the others be opened down to the list leaves, and there projects the near points
 * into cloud B and one representative of a well-filled leaf into cloud A. With a unit normal, a
 * point's signed distance is one scalar product less the offset.
 */
#include "core/cloud/SelPrcPlane2.h"

#include <cmath>

#include "core/cloud/GCloud.h"
#include "core/spatial/SelectHit.h"
#include "core/runtime/GPointSimple.h"

SelPrcPlane2::SelPrcPlane2(const GPointDouble& planePoint, const GVector3& normal, float halfThickness)
    : m_PlanePoint(planePoint), m_Normal(normal), m_HalfThickness(halfThickness), m_CloudA(new GCloud(0)),
      m_CloudB(nullptr)
{
    try {
        m_CloudB = new GCloud(0);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the first cloud
        // has to be freed here.
        delete m_CloudA;
        throw;
    }
    m_Normal.SetNormed();
    m_Offset = m_Normal * GVector3(planePoint.x, planePoint.y, planePoint.z);
}

SelPrcPlane2::~SelPrcPlane2()
{
    delete m_CloudA;
    delete m_CloudB;
}

int SelPrcPlane2::TestCell(VoxOcUtil3D::Cell* cell)
{
    const double w = std::fabs(m_Normal * GVector3(cell->centre.x, cell->centre.y, cell->centre.z) - m_Offset);
    // 0.8660254 is half the diagonal of a unit cube: with a half thickness of 0.5 and an edge of 2
    // the reach is 2.232, so a centre 2.3 from the plane rules the cell out.
    if (m_HalfThickness + cell->edge * 0.8660254 < w)
        return 4;
    VoxOcUtil3D::Node* node = cell->node;
    if (node->kind != VoxOcUtil3D::ListLeaf)
        return 0;
    TableSimple& points = node->TableB();
    std::vector<GPointSimple>& section = m_Section;
    section.clear();
    double mx = 0.0, my = 0.0, mz = 0.0;
    for (unsigned long k = 0; k < points.m_Count; ++k) {
        auto* p = static_cast<GPointSimple*>(points.m_Slots[points.m_Start + k]);
        const double d = m_Normal * GVector3(p->x, p->y, p->z) - m_Offset;
        if (std::fabs(d) > m_HalfThickness)
            continue;
        const GPointSimple q(static_cast<float>(p->x - d * m_Normal.x), static_cast<float>(p->y - d * m_Normal.y),
                             static_cast<float>(p->z - d * m_Normal.z));
        m_CloudB->AddPointInMemory(q);
        section.push_back(q);
        mx += q.x;
        my += q.y;
        mz += q.z;
    }
    // The leaf has been dealt with here and is refused either way; its points stay in cloud B even
    // when there are fewer than 3.
    if (section.size() < 3)
        return 4;
    const double n = static_cast<double>(section.size());
    const GPointSimple mean(static_cast<float>(mx / n), static_cast<float>(my / n), static_cast<float>(mz / n));
    const GPointSimple* nearest = &section[0];
    for (const GPointSimple& q : section)
        if (mean.SquareDistPointsF(q) < mean.SquareDistPointsF(*nearest))
            nearest = &q;
    m_CloudA->AddPointInMemory(*nearest);
    return 4;
}

int SelPrcPlane2::TestElement(void* element, SelectHit* best)
{
    auto* p = static_cast<GPointSimple*>(element);
    const auto d = static_cast<float>(m_Normal * GVector3(p->x, p->y, p->z) - m_Offset);
    if (!(-m_HalfThickness < d && d < m_HalfThickness))
        return 4;
    if (best)
        *best = SelectHit{p, d};
    return 3;
}

/*
 * Sorts cloud points by the side of a screen polygon they fall on. The constructor takes the
 * polygon and the optional depth limits from world to stored coordinates and then into a frame
 * whose z runs along the view, so that Classify can drop z and work in two dimensions. TestCell
 * and TestElement both rely on it, and AddResult sends a point to one of two clouds.
 */
#include "core/cloud/SelPrcPntBox.h"

#include <algorithm>
#include <cmath>

#include "core/cloud/GCloud.h"
#include "core/spatial/ContourSideOfPoint.h"
#include "core/mesh/SelPrcTriCnt2.h"
#include "core/polyline/GMultiLine.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/GVertex.h"

namespace {

GPointDouble ToStored(const GCloud& cloud, const GPointDouble& p) { return cloud.m_Header.WorldToStored(p); }

}  // namespace

SelPrcPntBox::SelPrcPntBox(const GMultiLine& contour, const GVector3& view, const GPointDouble* near,
                           const GPointDouble* far, GCloud* source, GCloud* inside, GCloud* outside)
    : m_ZMin(0.0f), m_ZMax(0.0f), m_ZRange(0), m_Source(source), m_Inside(inside), m_Outside(outside),
      m_K(0.0f), m_PointType(source->GetType())
{
    m_Rotation.InitLandmarkZ(view);
    std::vector<GPointDouble> pts;
    for (unsigned long i = 0; i < contour.GetNumber(); ++i) {
        GPointDouble q;
        Matrix3x3::ProductMatrixPoint(m_Rotation, ToStored(*source, *contour.GetVertex(i)), q);
        pts.push_back(q);
    }
    // The ring's segments are held by pointer and given back through FreeRing in the destructor.
    SelPrcTriCnt2::MakeRing(pts, m_Contour);
    if (near && far) {
        GPointDouble a, b;
        Matrix3x3::ProductMatrixPoint(m_Rotation, ToStored(*source, *near), a);
        Matrix3x3::ProductMatrixPoint(m_Rotation, ToStored(*source, *far), b);
        m_ZRange = 1;
        // Either point may be the deeper one, so the limits are sorted.
        m_ZMin = static_cast<float>(std::min(a.z, b.z));
        m_ZMax = static_cast<float>(std::max(a.z, b.z));
    }
    // Half the diagonal of a unit cube seen through the rotation.
    double largest = 0.0;
    for (int i = 0; i < 8; ++i) {
        GPointDouble c;
        Matrix3x3::ProductMatrixPoint(m_Rotation, GPointDouble((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1), c);
        largest = std::max(largest, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z));
    }
    m_K = static_cast<float>(largest * 0.5);
}

SelPrcPntBox::~SelPrcPntBox()
{
    SelPrcTriCnt2::FreeRing(m_Contour);
}

int SelPrcPntBox::Classify(const GPointDouble& p, double& z, double* squared) const
{
    GPointDouble q;
    Matrix3x3::ProductMatrixPoint(m_Rotation, p, q);
    z = q.z;
    q.z = 0.0;
    return ContourSideOfPoint(m_Contour.data(), static_cast<long>(m_Contour.size()), q, squared, nullptr);
}

int SelPrcPntBox::TestCell(VoxOcUtil3D::Cell* cell)
{
    cell->priority = 0.0;
    double z = 0.0, sq = 0.0;
    const int side = Classify(cell->centre, z, &sq);
    const double b = m_K * cell->edge;
    // b is the most a cell reaches along z from its centre. For depths 0 to 10 and an edge of 2, b
    // is 1.73: a centre at z = -2 is skipped, one at 1 is opened and, well inside the contour, one
    // at 5 is taken whole.
    if (m_ZRange && (z < m_ZMin - b || z > m_ZMax + b))
        return 4;
    const double h = cell->edge * 0.8660254;
    switch (side) {
    case 0:
        return 4;
    case 2:
        // Closer to the contour than half the cell's diagonal, the contour may cross the cell, so
        // the cell cannot be taken whole.
        if (sq < h * h)
            return 0;
        if (!m_ZRange)
            return 3;
        return (m_ZMin + b <= z && z <= m_ZMax - b) ? 3 : 0;
    case 3:
        return sq >= h * h ? 4 : 0;
    default:
        return 0;
    }
}

int SelPrcPntBox::TestElement(void* element, SelectHit*)
{
    double z = 0.0;
    const int side = Classify(GPointDouble(*static_cast<GPointSimple*>(element)), z, nullptr);
    if (m_ZRange && (z < m_ZMin || z > m_ZMax))
        return 4;
    return (side == 1 || side == 2) ? 3 : 4;
}

int SelPrcPntBox::AddResult(void* element, const SelectHit*, int side, void*)
{
    GCloud* to = side == 0 ? m_Inside : m_Outside;
    if (!to)
        return 0;
    // The type was read at construction and decides the cast, so the source must not change type
    // while the procedure is in use.
    if (m_PointType != 0)
        to->AddPointInMemory(*static_cast<GPointSimpleCol*>(element));
    else
        to->AddPointInMemory(*static_cast<GPointSimple*>(element));
    return 0;
}

/*
 * Sets up the two sides of a junction, takes over contours supplied by a caller and derives two
 * work contours from the computed side contours: their middle, and their section in the plane
 * halfway between the projected contacts. The unit direction fixed at construction governs the
 * rest, since resampling, alignment and areas are taken along it. The middle and the section need
 * both computed side contours first. Status 0 means that the result now belongs to the junction, 1
 * that it was not made.
 */
#include "core/meshlines/ToothJunction.h"

#include <cmath>
#include <memory>

#include "core/meshlines/ToothContour.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"

ToothJunction::ToothJunction(GPolyhedron* toothA, const GPointDouble& contactA, GPolyhedron* toothB,
                             const GPointDouble& contactB)
{
    m_Side[0] = &m_A;
    m_Side[1] = &m_B;
    m_A.m_Tooth = toothA;
    m_A.m_Contact = contactA;
    m_B.m_Tooth = toothB;
    m_B.m_Contact = contactB;
    // With contact A at (4, 0, 0) and contact B at the origin, side A looks along (1, 0, 0) and
    // side B along (-1, 0, 0). Coinciding contacts leave both directions zero.
    GVector3 d = contactA - contactB;
    if (d.SquareNorm() > 0.0)
        d.SetNormed();
    m_A.m_Direction = d;
    m_B.m_Direction = -d;
}

ToothJunction::~ToothJunction()
{
    delete m_Middle;
    delete m_Section;
    delete m_JunctionLine;
}

long ToothJunction::AttachRealContour(GMultiLine* contour, short k)
{
    if (!contour || k < 0 || k > 2)
        return 1;
    const GVector3& dA = m_A.m_Direction;
    if (ToothContour::ResampleAcross(*contour, dA) != 0)
        return 1;
    if (k < 2) {
        ToothJunctionSide& side = *m_Side[k];
        // The junction line is the first argument here and below, so the contours can be paired
        // vertex by vertex whichever of them is attached first.
        if (m_JunctionLine)
            ToothContour::AlignContour(*m_JunctionLine, *contour, &dA);
        ToothJunctionSide::Replace(side.m_RealContour, contour);
        side.m_RealArea = static_cast<float>(std::fabs(contour->GetArea(side.m_Direction)));
        return 0;
    }
    if (m_A.m_RealContour)
        ToothContour::AlignContour(*contour, *m_A.m_RealContour, &dA);
    if (m_B.m_RealContour)
        ToothContour::AlignContour(*contour, *m_B.m_RealContour, &m_B.m_Direction);
    ToothJunctionSide::Replace(m_JunctionLine, contour);
    m_JunctionArea = static_cast<float>(std::fabs(contour->GetArea(dA)));
    return 0;
}

long ToothJunction::ComputeMiddle()
{
    if (!m_A.m_Computed || !m_B.m_Computed)
        return 1;
    GMultiLine* middle = nullptr;
    if (ToothContour::MiddleContour(*m_A.m_Computed, *m_B.m_Computed, m_A.m_Direction, middle) != 0 || !middle)
        return 1;
    ToothJunctionSide::Replace(m_Middle, middle);
    m_MiddleArea = static_cast<float>(std::fabs(middle->GetArea(m_A.m_Direction)));
    return 0;
}

long ToothJunction::ComputeSection()
{
    if (!m_A.m_ProjectedContact || !m_B.m_ProjectedContact)
        return 1;
    const GPointDouble c = (*m_A.m_ProjectedContact + *m_B.m_ProjectedContact) / 2.0;
    // From here on the old section is gone even if no new one is made, whereas ComputeMiddle keeps
    // the old middle on failure.
    ToothJunctionSide::Replace(m_Section, nullptr);
    if (!m_A.m_Computed || !m_B.m_Computed)
        return 1;
    GVector3 d = m_A.m_Direction;
    // Projection flattens in place, so copies protect the computed contours. The table below holds
    // the addresses of these locals and must not delete them.
    GMultiLine flatA(*m_A.m_Computed), flatB(*m_B.m_Computed);
    flatA.Projection(c, d, nullptr);
    flatB.Projection(c, d, nullptr);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm(&flatA);
    lines.RecordNewElm(&flatB);
    char error[E_Exception::MessageSize] = "";
    std::unique_ptr<TableSimpleOf<GPolyhedron>> meshes(
        GPolyhedron::MeshContour(nullptr, &d, nullptr, &lines, 0.0f, 1, 1, nullptr, error, 1, 0.0f));
    if (!meshes)
        return 1;
    // Declared after meshes, so it is destroyed first and deletes the elements while the table
    // still exists, on each way out.
    struct Owner {
        TableSimpleOf<GPolyhedron>& table;
        ~Owner() { table.DeleteAll(); }
    } owner{*meshes};
    for (unsigned long i = 0; i < meshes->m_Count; ++i) {
        GPolyhedron* mesh = meshes->GetAt(i);
        GPointDouble hit;
        GTriangle1* t = nullptr;
        if (!mesh || c.ProjectOnPoly(*mesh, &d, hit, t, error, 0, nullptr) != 0 || !t)
            continue;
        std::unique_ptr<TableSimpleOf<GMultiLine>> loops(mesh->ContourPolyhedron());
        if (!loops || loops->m_Count == 0)
            return 1;
        GMultiLine* section = loops->GetAt(0);
        for (unsigned long k = 1; k < loops->m_Count; ++k)
            delete loops->GetAt(k);
        ToothJunctionSide::Replace(m_Section, section);
        m_SectionArea = static_cast<float>(std::fabs(section->GetArea(d)));
        return 0;
    }
    return 1;
}

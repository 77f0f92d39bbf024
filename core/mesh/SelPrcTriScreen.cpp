/*
 * Holds what the screen selections share: the view frame, the decoded flags and the triangle
 * stamps. m_Stamp marks a triangle as dealt with, m_Accepted as taken in advance but still to be
 * reported.
 */
#include "core/mesh/SelPrcTriScreen.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "platform/system/VtnCriticalSection.h"

SelPrcTriScreen::SelPrcTriScreen(const GVector3& direction, unsigned long flags)
    : m_Direction(direction), m_Orientation(static_cast<uint32_t>(flags & 6)),
      m_Class(static_cast<uint32_t>(flags & 0x38)), m_Stamp(GPolyhedron::NewVisitStamp()),
      m_Accepted(GPolyhedron::NewVisitStamp())
{
    m_Frame.InitLandmarkZ(direction);
}

// Acceptance does not touch a triangle already dealt with, which would otherwise be reported
// twice.
void SelPrcTriScreen::Mark(GTriangle1* t, bool accept)
{
    if (!t)
        return;
    if (accept) {
        if (!t->IsVisited(m_Stamp))
            t->SetVisitStamp(m_Accepted);
    } else {
        t->SetVisitStamp(m_Stamp);
    }
}

void SelPrcTriScreen::MarkFan(GTriangle1* t, GVertex1* v, bool accept)
{
    TableSimpleOf<GTriangle1> fan;
    // The starting triangle is left out of the marking, as the caller is deciding it itself.
    fan.RecordNewElm_I(t);
    t->TriangleAroundVertex(v, fan, false, 0);
    for (unsigned long i = 0; i < fan.m_Count; ++i)
        if (fan.GetAt(i) != t)
            Mark(fan.GetAt(i), accept);
}

// Normals along the view fail for 2, normals against it fail for 4. Edge-on triangles pass both,
// and 0 filters nothing, like 6.
bool SelPrcTriScreen::PassesOrientation(GTriangle1* t)
{
    if (m_Orientation == 6)
        return true;
    const double nd = t->GetNormal(0) * m_Direction;
    return !((m_Orientation == 2 && nd > 0.0) || (m_Orientation == 4 && nd < 0.0));
}

void SelPrcTriScreen::CollectNode(VoxOcUtil3D::Node* node, int side, void* collector)
{
    if (!node)
        return;
    // Still held while the children are visited, so m_Lock must allow the same thread to enter
    // again.
    VtnLock lock(m_Lock);
    if (node->kind == VoxOcUtil3D::Inner) {
        for (VoxOcUtil3D::Node* child : node->children)
            CollectNode(child, side, collector);
        return;
    }
    TableSimple& b = node->TableB();
    for (unsigned long i = 0; i < b.m_Count; ++i) {
        auto* t = static_cast<GTriangle1*>(b.m_Slots[b.m_Start + i]);
        // A triangle can sit in several leaves; the stamp lets it through once.
        if (t->IsVisited(m_Stamp))
            continue;
        t->SetVisitStamp(m_Stamp);
        if (PassesOrientation(t))
            AddResult(t, nullptr, side, collector);
    }
}

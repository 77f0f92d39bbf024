/*
 * Finds the part of a tooth that looks at its neighbour and turns the border of that part into a
 * smooth closed contour lying on the tooth. ComputeSideContour projects the contact, settles the
 * direction and the mesh orientation, then floods over triangles from the one hit and collects the
 * edges where the flood stops. Envelope joins those edges into an outline, which is smoothed, held
 * against the raw outline and projected back onto the mesh. m_Computed is filled last, with
 * m_FacingLimit recording its limit, so a later call with the same limit can return early.
 */
#include "core/meshlines/ToothJunctionSide.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/meshlines/ToothContour.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

ToothJunctionSide::~ToothJunctionSide()
{
    delete m_ProjectedContact;
    delete m_Computed;
    delete m_RealContour;
    delete m_Outline;
}

void ToothJunctionSide::Replace(GMultiLine*& field, GMultiLine* contour)
{
    // Passing the contour already held must not delete it, or the field would dangle.
    if (field != contour)
        delete field;
    field = contour;
}

namespace {

// The first contour of the envelope of lines seen along d (heights kept):
// the ContourExtern status, out the contour or null.
long Envelope(TableSimpleOf<GMultiLine>& lines, const GVector3& d, GMultiLine*& out)
{
    out = nullptr;
    char error[E_Exception::MessageSize] = "";
    return GMultiLine::ContourExtern(lines, &d, nullptr, 1, out, nullptr, error);
}

}  // namespace

short ToothJunctionSide::ComputeSideContour(float x)
{
    if (!m_Tooth)
        return 2;
    GPolyhedron& tooth = *m_Tooth;
    char error[E_Exception::MessageSize] = "";
    delete m_ProjectedContact;
    m_ProjectedContact = nullptr;
    const GVector3 entry = m_Direction;
    // The ray starts one accuracy step behind the contact, so a contact lying exactly on the
    // surface is still ahead of it.
    const GPointDouble p0 = m_Contact + m_Direction * (-static_cast<double>(Util1::AbsoluteAccuracyGet()));

    GPointDouble hit;
    GTriangle1* t = nullptr;
    bool accepted = p0.ProjectOnPoly(tooth, &m_Direction, hit, t, error, 0, nullptr) == 0 && t &&
                    GPointDouble::Distance(m_Contact, hit) <= 10.0 * t->GetMaxSquareEdge();
    if (!accepted) {
        const GVector3 back = -m_Direction;
        if ((m_Contact.ProjectOnPoly(tooth, &back, hit, t, error, 0, nullptr) == 0 && t) ||
            (m_Contact.ProjectOnPoly(tooth, nullptr, hit, t, error, 0, nullptr) == 0 && t))
            m_Direction = back;
        else
            return 2;
    }

    GVector3 normal = t->GetNormal(1);
    // The test uses the direction on entry because the fallback may have reversed m_Direction. A
    // normal at 0.8 along it gives -0.8, so the mesh is turned over and the normal must be read
    // again.
    if (normal * (-entry) < -0.5) {
        tooth.Invert(3);
        normal = t->GetNormal(1);
    }
    if (normal * m_Direction > 0.0)
        m_Direction = -m_Direction;
    m_ProjectedContact = new GPointDouble(hit);

    if (x == m_FacingLimit && m_Computed)
        return 0;
    // Dropped before the remaining checks, so a failure leaves m_Computed null and the early
    // return above cannot serve a stale contour.
    ToothJunctionSide::Replace(m_Computed, nullptr);
    if (std::fabs(static_cast<float>(normal * m_Direction)) < 0.26f)
        return 2;

    // The face: triangles reached from t that face the neighbour within the
    // limit, and (when t itself is seen whole) whose corners are all seen.
    TableSimpleOf<GVertex1> visible;
    const double view[3] = {m_Direction.x, m_Direction.y, m_Direction.z};
    GPolyhedron::GetVisiblePart(&tooth, nullptr, nullptr, nullptr, view, 0, nullptr, &visible, nullptr, 2);
    for (unsigned long i = 0; i < tooth.m_Vertices.GetCount(); ++i)
        tooth.m_Vertices.GetAt(i)->SetAttribSelect(0);
    for (unsigned long i = 0; i < tooth.m_Triangles.GetCount(); ++i)
        tooth.m_Triangles.GetAt(i)->SetLowBit(0, 0);
    for (unsigned long i = 0; i < visible.m_Count; ++i)
        visible.GetAt(i)->SetAttribSelect(1);

    auto allSelected = [](const GTriangle1* u) {
        return u->m_Vertex[0]->GetAttribSelect() && u->m_Vertex[1]->GetAttribSelect() &&
               u->m_Vertex[2]->GetAttribSelect();
    };
    TableSimpleOf<GMultiLine> segments;
    struct SegmentGuard {
        TableSimpleOf<GMultiLine>& table;
        ~SegmentGuard() { table.DeleteAll(); }
    } guard{segments};
    // If t itself is partly hidden, the corner test would stop the flood at once, so only the
    // facing limit applies then.
    const bool tFull = allSelected(t);
    std::vector<GTriangle1*> todo{t};
    t->SetLowBit(0, 1);
    while (!todo.empty()) {
        GTriangle1* current = todo.back();
        todo.pop_back();
        for (long k = 0; k < 3; ++k) {
            GTriangle1* u = current->m_Neighbour[k];
            bool border = !u;
            if (u) {
                if (u->GetLowBit(0))
                    continue;
                // Border triangles are not marked as visited, so each edge by which the flood
                // meets one gives its own segment. With x = 0.5, a facing value of 0.34 stops the
                // flood and 0.77 lets it go on.
                if (tFull && !allSelected(u))
                    border = true;
                else if (-(u->GetNormal(1) * m_Direction) < x)
                    border = true;
            }
            if (border) {
                auto* segment = new GMultiLine;
                segment->InsertLast(*current->m_Vertex[k], -1.0f);
                segment->InsertLast(*current->m_Vertex[(k + 1) % 3], -1.0f);
                segments.RecordNewElm_I(segment);
                continue;
            }
            u->SetLowBit(0, 1);
            todo.push_back(u);
        }
    }
    // Selection and bit 0 end up set everywhere; their values from before the call are not
    // restored.
    for (unsigned long i = 0; i < tooth.m_Vertices.GetCount(); ++i)
        tooth.m_Vertices.GetAt(i)->SetAttribSelect(1);
    for (unsigned long i = 0; i < tooth.m_Triangles.GetCount(); ++i)
        tooth.m_Triangles.GetAt(i)->SetLowBit(0, 1);
    tooth.NormalCompressedUpdate(6);

    if (segments.m_Count == 0)
        return 2;
    GMultiLine* outline = nullptr;
    const long status = Envelope(segments, m_Direction, outline);
    std::unique_ptr<GMultiLine> o(outline);
    segments.DeleteAll();
    if (!o || !o->IsClosed())
        return 2;
    if (o->GetArea(m_Direction) < 0.0)
        o->Reverse();
    // Stored before the status test, so the raw outline stays available even when this call then
    // returns 2.
    ToothJunctionSide::Replace(m_Outline, new GMultiLine(*o));
    if (status != 0)
        return 2;

    if (o->Smoothing(1.0f, 5, 1, 0.0f, error) != 0 || ToothContour::ResampleAcross(*o, m_Direction) != 0 ||
        o->GetNumber() < 50)
        return 2;
    for (int iteration = 0; iteration < 4; ++iteration) {
        o->Smoothing(1.0f, 2, 1, 0.0f, error);
        TableSimpleOf<GMultiLine> single;
        // The table only borrows the contour, which o still owns; it must not be emptied with
        // DeleteAll.
        single.RecordNewElm(o.get());
        GMultiLine* envelope = nullptr;
        Envelope(single, m_Direction, envelope);
        if (envelope)
            o.reset(envelope);
        ToothContour::ResampleAcross(*o, m_Direction);
        if (ToothContour::PullInside(*m_Outline, *o, m_Direction) == 0)
            break;
    }
    // Drape the contour back onto the face.
    for (unsigned long k = 0; k < o->GetNumber(); ++k) {
        GVertex* v = o->GetVertex(k);
        GPointDouble onTooth;
        GTriangle1* at = nullptr;
        if (v->ProjectOnPoly(tooth, &m_Direction, onTooth, at, error, 0, nullptr) == 0 ||
            v->ProjectOnPoly(tooth, nullptr, onTooth, at, error, 0, nullptr) == 0) {
            v->x = onTooth.x;
            v->y = onTooth.y;
            v->z = onTooth.z;
        }
    }
    m_ComputedArea = static_cast<float>(std::fabs(o->GetArea(m_Direction)));
    m_FacingLimit = x;
    // The closed contour repeats its first vertex at the end, so the last one is left out of the
    // mean.
    const GPointDouble mean = ToothContour::Mean(*o, o->GetNumber() - 1);
    if (mean.ProjectOnPoly(tooth, &m_Direction, hit, t, error, 0, nullptr) == 0) {
        delete m_ProjectedContact;
        m_ProjectedContact = new GPointDouble(hit);
    }
    m_Computed = o.release();
    return 1;
}

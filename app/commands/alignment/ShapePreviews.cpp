/*
 * Keeps at most one point marker and one line in the document's temporary group and owns both, so
 * placing a new one deletes the former. DrawLine and DrawDirection both end in Insert, which
 * colours the line, puts it into the group and repaints. The shown flag starts false, so whatever
 * is placed before SetShown(true) stays hidden until then.
 */
#include "app/commands/alignment/ShapePreviews.h"

#include "core/polyline/GMultiLine.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"

ShapePreviews::~ShapePreviews()
{
    DeletePoint();
    DeleteLine();
}

unsigned long ShapePreviews::Colour() const
{
    const unsigned long yellow = 0x00FFFF;
    const unsigned long back = m_Doc.m_BackColor1;
    const unsigned long other = DAspect::ColorReverse(yellow);
    // On a tie yellow stays.
    return DAspect::ColorDistance(other, back) > DAspect::ColorDistance(yellow, back) ? other : yellow;
}

void ShapePreviews::PlacePoint(const GPointDouble& world)
{
    DeletePoint();
    m_Point = new DPoint(world);
    m_Point->SetColors(Colour());
    m_Point->m_PointSize = 10.0f;
    if (m_Doc.m_GroupTemp)
        m_Doc.m_GroupTemp->Insert(m_Point, 0);
    if (!m_Shown)
        m_Point->SetInvisible(false, nullptr);
    m_Doc.Invalidate(0);
}

void ShapePreviews::Insert(DMultiLine* line)
{
    DeleteLine();
    m_Line = line;
    m_Line->SetColors(Colour());
    if (m_Doc.m_GroupTemp)
        m_Doc.m_GroupTemp->Insert(m_Line, 0);
    if (!m_Shown)
        m_Line->SetInvisible(false, nullptr);
    m_Doc.Invalidate(0);
}

void ShapePreviews::DrawLine(const GPointDouble& start, const GPointDouble& end)
{
    auto* line = new GMultiLine();
    line->InsertLast(start, 0.0f);
    line->InsertLast(end, 0.0f);
    Insert(new DMultiLine(line));
}

void ShapePreviews::DrawDirection(const GVector3& direction, double fallback)
{
    GVector3 d = direction;
    // Tested before SetNormed, since a null vector has no direction to scale.
    if (d.SquareNorm() == 0.0) {
        DeleteLine();
        return;
    }
    d.SetNormed();
    // 300 pixels at the view's zoom, from the view's centre.
    GPointDouble c;
    double length = fallback > 0.0 ? fallback : 1.0;
    if (OpenGLScene* view = m_Doc.m_CurScene) {
        c = view->m_Target;
        // At a zoom of 2 the line is 300 / 2 = 150 world units long; a zoom of 0 keeps the
        // fallback and avoids the division.
        if (view->m_Zoom > 0.0)
            length = 300.0 / view->m_Zoom;
    }
    DrawLine(c, c + d * length);
}

void ShapePreviews::ReverseLine()
{
    if (!m_Line || !m_Line->m_Entity)
        return;
    m_Line->m_Entity->Reverse();
    // The display list still draws the former direction, so it is dropped.
    m_Line->DeleteDisplayList();
}

void ShapePreviews::DeletePoint()
{
    if (!m_Point)
        return;
    // Taken out of its parent before the delete, or the parent would keep a dangling pointer.
    // Without a temporary group it was never inserted there.
    if (m_Point->m_Parent)
        m_Doc.CompRemove(m_Point, 0);
    delete m_Point;
    m_Point = nullptr;
}

void ShapePreviews::DeleteLine()
{
    if (!m_Line)
        return;
    if (m_Line->m_Parent)
        m_Doc.CompRemove(m_Line, 0);
    delete m_Line;
    m_Line = nullptr;
}

void ShapePreviews::SetShown(bool shown)
{
    m_Shown = shown;
    for (DComp* c : {static_cast<DComp*>(m_Point), static_cast<DComp*>(m_Line)})
        if (c) {
            if (shown)
                c->SetVisible(false, nullptr);
            else
                c->SetInvisible(false, nullptr);
        }
}

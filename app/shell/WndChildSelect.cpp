// The document window's click and rectangle selection in the views.
#include <memory>

#include "app/shell/DlgRectFilter.h"
#include "app/shell/WndChild.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVector3.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"

namespace {

constexpr unsigned int kControl = 8;
// The pick tolerance in pixels.
constexpr double kPickPixels = 4.0;

// The groups' own pick walk, remembering which component improved the
// record last: that one is the first hit along the ray.
void PickWalk(DGroup& group, DCompTree& doc, GCompSel& pick, DComp*& hit)
{
    // A group that is hidden in the current scene ends the walk here, so its visible children
    // cannot be picked either. The temporary group is passed over in the same way.
    if (!group.IsVisible(doc.m_CurScene) || &group == doc.m_GroupTemp)
        return;
    for (unsigned long i = 0; i < group.m_Children.m_Count; ++i) {
        DComp* child = group.m_Children.GetAt(i);
        if (auto* sub = dynamic_cast<DGroup*>(child)) {
            PickWalk(*sub, doc, pick, hit);
            continue;
        }
        // The change of m_SelComp tells that this child improved the record. What hit keeps is the
        // child of the group, while m_SelComp holds a GComp.
        GComp* before = pick.m_SelComp;
        child->IsSelected(pick, 1, 3, 0);
        if (pick.m_SelComp != before)
            hit = child;
    }
}

}  // namespace

DComp* WndChild::PickComponent(const GPointDouble& worldPoint, GCompSel* record)
{
    OpenGLScene* view = GetActiveView();
    if (!view || !m_Tree->m_Root)
        return nullptr;
    const GVector3 d = view->GetViewDirection();
    // The pick looks against the view direction, so the three components change sign.
    const GVector3 ray(-d.x, -d.y, -d.z);
    const double scale = view->GetViewScale();
    // Turns pixels into world units: at a scale of 8 the 4 pixels become 0.5. A scale of zero or
    // less would spoil the division, so 4 is then used as it stands.
    const double tolerance = scale > 0 ? kPickPixels / scale : kPickPixels;
    GCompSel pick(worldPoint, &ray, tolerance, m_Tree->m_Representation == REPR_WIRE ? 1 : 0);
    DComp* hit = nullptr;
    PickWalk(*m_Tree->m_Root, *m_Tree, pick, hit);
    // The caller's record is optional and stays as it was when nothing is hit.
    if (hit && record)
        *record = pick;
    return hit;
}

void WndChild::SelectInRectangle(int x, int y, unsigned int flags)
{
    // An unset m_FocusIsActiveView counts as a yes; only a test that is set and answers false
    // stops the selection.
    if (!m_DragStart || !GetActiveView() || (m_FocusIsActiveView && !m_FocusIsActiveView()))
        return;
    const GPointDouble s = *m_DragStart;
    auto world = [this](double wx, double wy) { return GPointDouble(m_Tree->Get3DCoorFromMouse(GPointDouble(wx, wy, 0), 1, 0, 0)); };
    GMultiLine rectangle;
    // Each corner is projected by itself, and the first one comes again at the end to close the
    // line.
    const GPointDouble corners[5] = {world(s.x, s.y), world(s.x, y), world(x, y), world(x, s.y), world(s.x, s.y)};
    for (const GPointDouble& c : corners)
        rectangle.InsertLast(c, -1.0f);
    // Moving left (or not at all) takes what crosses the rectangle too.
    const int crossing = x <= s.x ? 1 : 0;
    const int key = (flags & kControl) ? 2 : 3;
    TableSimpleOf<DComp> result;
    m_Tree->m_Root->GetSelectionRect(rectangle, crossing, 1, key, 0xFFFFFFFF, result);
    // An empty rectangle leaves the selection alone, even in the replacing mode.
    if (result.m_Count == 0)
        return;
    int combine;
    // While the filter dialog exists its mode decides and Control no longer does. ReadChoices has
    // to run before the two modes are read.
    if (m_RectFilter) {
        m_RectFilter->ReadChoices();
        combine = m_RectFilter->combineMode;
        if (m_RectFilter->visibilityMode > 0)
            m_RectFilter->Filter(result);
    } else {
        combine = (flags & kControl) ? 1 : 0;
    }
    if (combine == 0) {
        m_Tree->SelectionClear();
        m_Tree->SelectionInsert(result);
    } else if (combine == 1) {
        m_Tree->SelectionInsert(result);
    } else {
        for (unsigned long i = 0; i < result.m_Count; ++i)
            m_Tree->SelectionRemove(result.GetAt(i));
    }
    m_Tree->Invalidate(0);
}

void WndChild::OpenRectFilter()
{
    if (m_RectFilter) {
        if (m_RectFilter->IsWindow())
            m_RectFilter->ShowWindow(true);
        return;
    }
    m_RectFilter = new DlgRectFilter(this);
    m_RectFilter->Create();
}

void WndChild::RectFilterClosed(DlgRectFilter* filter)
{
    // Clearing the pointer before the delete keeps SelectInRectangle from reading a deleted
    // dialog.
    if (m_RectFilter == filter)
        m_RectFilter = nullptr;
    delete filter;
}

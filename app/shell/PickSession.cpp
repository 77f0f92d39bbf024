/*
 * Turns a stream of mouse, key and command events into one picked point, segment or rectangle. The
 * constructor binds to the caller's view and point variables, so a press writes its result
 * straight into them. Start has to run before the first Feed, because it clears the document's
 * stop flag that Feed tests. Moves draw rubber lines; a press ends the pick at once when no drag
 * threshold is set, otherwise the release tells a click from a drag. Mouse positions are flipped
 * to y up on arrival, and Place turns them into world points.
 */
#include "app/shell/PickSession.h"

#include <cmath>
#include <cstdlib>

#include "app/shell/SceneView.h"
#include "core/polyline/GMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

constexpr unsigned long kRubber = 0x120080FF;

}  // namespace

PickSession::PickSession(DCompTree& doc, OpenGLScene*& view, GPointDouble& point,
                         TableSimpleOf<GPointDouble>* previous, long useDepth, long dragThreshold, GMultiLine* line,
                         long rectangle)
    : m_Doc(doc),
      m_View(view),
      m_Point(point),
      m_Previous(previous),
      m_UseDepth(useDepth != 0),
      m_Drag(dragThreshold),
      m_Line(line),
      m_Rectangle(rectangle),
      m_AnyView(view == nullptr || &view == &DCompTree::AnyScene)
{
    // AnyScene is recognised by its address, not its value: a caller that passes that static
    // itself takes a press in whichever view comes first, and finds the chosen view there
    // afterwards.
    if (&view == &DCompTree::AnyScene)
        DCompTree::AnyScene = nullptr;
    if (!m_AnyView)
        m_Picking = view;
}

int PickSession::Start()
{
    m_Doc.m_StopPicking = 0;
    // Without a drag the rectangle has to be spanned from a previous point, so with an empty or
    // absent list there is nothing to start from.
    if (m_Rectangle && m_Drag <= 0 && (!m_Previous || m_Previous->m_Count == 0))
        return 8;
    return -1;
}

bool PickSession::IsView(OpenGLScene* v) const { return v && m_Doc.m_Scenes.IsPresent(v); }

bool PickSession::Accepts(OpenGLScene* v) const { return IsView(v) && (m_AnyView || v == m_Picking); }

GPointDouble PickSession::Place(OpenGLScene* v, double x, double y, bool depth)
{
    // x, y in the OpenGL convention; on the target's plane unless the
    // surface under the mouse is wanted: then at the depth the kept picture
    // holds there (the near plane where the view keeps none or shows the
    // background).
    double z = 0.0;
    if (depth)
        if (auto* view = dynamic_cast<SceneView*>(v)) {
            float d = 1.0f;
            unsigned long colour = 0;
            if (view->ReadPixel(int(std::lround(x)), int(std::lround(y)), d, colour) && d > 0.0f && d < 1.0f)
                z = d;
        }
    return GPointDouble(v->WindowToWorld(GPointDouble(x, y, z), 1, 1, depth ? 1 : 0));
}

// Locks the position to the horizontal or vertical line through the last point, in window space.
// With that point at (100, 100), a mouse at (180, 130) has slope 0.375 and becomes (180, 100). A
// slope of exactly 1 goes vertical, and dx is tested first so that nothing is divided by 0.
void PickSession::Align(OpenGLScene* v, double& x, double& y)
{
    const GPointDouble& last =
        m_Previous && m_Previous->m_Count ? *m_Previous->GetAt(m_Previous->m_Count - 1) : m_Point;
    const GPointDouble w = v->WorldToWindow(last, 1, 1, 0);
    const double dx = x - w.x, dy = y - w.y;
    if (dx != 0 && std::fabs(dy / dx) < 1)
        y = w.y;
    else
        x = w.x;
}

int PickSession::Finish(int code)
{
    // With previous points, rubber lines follow the mouse even with no button down, so leaving the
    // pick this way asks for a redraw.
    if (code >= 1 && code <= 4 && m_Previous)
        m_Doc.Invalidate(0);
    return code;
}

int PickSession::Feed(const PickEvent& e)
{
    m_PassOn = false;
    if (e.type == PickEvent::Quit)
        return 5;
    if (e.type == PickEvent::WindowGone) {
        m_PassOn = true;
        return 5;
    }
    // The stop flag is noticed at the next event, whatever its kind. A command that arrives then
    // is kept for later instead of being lost.
    if (m_Doc.m_StopPicking) {
        if (e.type == PickEvent::Command)
            m_Reposted.push_back(e.command);
        else
            m_PassOn = true;
        m_Doc.Invalidate(0);
        return 1;
    }
    if (IsView(e.view))
        m_Doc.m_CurScene = e.view;
    switch (e.type) {
    case PickEvent::KeyDown:
        // Outside a view Backspace and Delete fall through to the pass-on below, so they still
        // reach a window where text is typed.
        if ((e.key == 8 || e.key == 46) && IsView(e.view))
            return Finish(4);
        if (e.key == 13)
            return Finish(2);
        if (e.key == 27)
            return Finish(1);
        m_PassOn = true;
        return -1;
    case PickEvent::Command:
        if (e.command == 2) {  // Cancel of the command's dialog
            m_PassOn = true;
            return -1;
        }
        if (e.command >= 32868 && e.command <= 32874) {
            // The command numbers run in the order of RepresentationType, for example 32870 gives
            // 2; the two have to stay in step.
            const int r = e.command - 32868;
            m_Doc.m_Representation = RepresentationType(r);
            PrefGlobal.m_RepresType = r;
            if (m_Doc.m_Root)
                m_Doc.m_Root->SetShadingType(RepresentationType(r));
            m_Doc.Invalidate(0);
            return -1;
        }
        if (e.command == 32898) {
            m_Doc.SetView(260, nullptr, false);
            return -1;
        }
        if (e.command == 32901) {
            if (m_Doc.m_CurScene)
                m_Doc.m_CurScene->ZoomWindow();
            return -1;
        }
        m_Reposted.push_back(e.command);
        return Finish(1);
    case PickEvent::MouseMove: {
        if (!Accepts(e.view)) {
            m_PassOn = true;
            return -1;
        }
        OpenGLScene* v = e.view;
        const GPointDouble gl = v->FlipWindowPoint(GPointDouble(e.x, e.y, 0));
        // Passing the threshold on one axis is enough, and the distance must exceed it: with 4, a
        // press at x 100 becomes a drag at 105, not at 104. The flag then stays set, even if the
        // mouse returns.
        if (m_Pressed && m_Drag > 0 && !m_Dragging &&
            (std::fabs(gl.x - m_PressX) > m_Drag || std::fabs(gl.y - m_PressY) > m_Drag))
            m_Dragging = true;
        if (m_ViewButton || (!m_Previous && !m_Dragging)) {
            m_PassOn = true;
            return -1;
        }
        v->RestoreImage();
        double x = gl.x, y = gl.y;
        if (e.ctrl)
            Align(v, x, y);
        const GPointDouble m = Place(v, x, y, false);
        if (m_Dragging && m_Rectangle) {
            // The rubber rectangle takes window coordinates with y down, while m_PressY is already
            // flipped, so it is flipped back here.
            double c1[3] = {m_PressX, v->FlipWindowPoint(GPointDouble(0, m_PressY, 0)).y, 0};
            double c2[3] = {double(e.x), double(e.y), 0};
            v->DrawRubberPolyline(c1, c2, 0, m_Rectangle == 1 ? 0x130080FF : 0x120080FF);
        } else if (m_Dragging)
            v->DrawRubberSegment(m_Point, m, kRubber);
        else if (m_Previous)
            for (unsigned long i = 0; i < m_Previous->m_Count; ++i)
                v->DrawRubberSegment(m, *m_Previous->GetAt(i), kRubber);
        return -1;
    }
    case PickEvent::LeftDown: {
        if (!Accepts(e.view) || !e.viewHasFocus) {
            m_PassOn = true;
            return -1;
        }
        OpenGLScene* v = e.view;
        // From here on the release is accepted from this view alone, even if the press was allowed
        // in any view.
        m_Picking = v;
        m_View = v;
        v->RestoreImage();
        if (m_ViewButton)
            return -1;
        const GPointDouble gl = v->FlipWindowPoint(GPointDouble(e.x, e.y, 0));
        double x = gl.x, y = gl.y;
        if (e.ctrl)
            Align(v, x, y);
        m_Point = Place(v, x, y, m_UseDepth);
        v->DrawPickMarker(GPointDouble(x, y, 0), 1, 0xFFFFFF);
        // With a threshold the outcome is still open, so the press is only remembered and m_Line
        // stays untouched until the release.
        if (m_Drag > 0) {
            m_Pressed = true;
            m_PressX = x;
            m_PressY = y;
            m_PressPoint = m_Point;
            return -1;
        }
        if (m_Line)
            m_Line->InsertLast(m_Point, -1.0f);
        return 0;
    }
    case PickEvent::LeftUp: {
        if (!m_Pressed || e.view != m_Picking) {
            m_PassOn = true;
            return -1;
        }
        OpenGLScene* v = e.view;
        v->RestoreImage();
        const GPointDouble gl = v->FlipWindowPoint(GPointDouble(e.x, e.y, 0));
        if (m_Line) {
            m_Line->InsertLast(m_PressPoint, -1.0f);
            // The corners go round in order: a press at (10, 10) and a release at (50, 40) give
            // (10, 10), (10, 40), (50, 40), (50, 10), and Close joins the last to the first.
            if (m_Dragging && m_Rectangle) {
                m_Line->InsertLast(Place(v, m_PressX, gl.y, false), -1.0f);
                m_Line->InsertLast(Place(v, gl.x, gl.y, false), -1.0f);
                m_Line->InsertLast(Place(v, gl.x, m_PressY, false), -1.0f);
                m_Line->Close();
            } else if (m_Dragging)
                m_Line->InsertLast(Place(v, gl.x, gl.y, false), -1.0f);
        }
        m_Pressed = false;
        if (!m_Dragging)
            return 0;
        // A drag straight up or down has equal x and counts as leftward, 7.
        return m_PressX < gl.x ? 6 : 7;
    }
    case PickEvent::RightDown:
    case PickEvent::MiddleDown:
        m_ViewButton = true;
        m_PassOn = true;
        return -1;
    case PickEvent::RightUp:
    case PickEvent::MiddleUp:
        m_ViewButton = false;
        m_PassOn = true;
        return -1;
    case PickEvent::RightDoubleClick:
        return Finish(3);
    default:
        m_PassOn = true;
        return -1;
    }
}

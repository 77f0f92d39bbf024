/*
 * Runs picks by feeding events to a PickSession until it yields a code that is not negative, and
 * builds polygon input from repeated picks. Posted events share one queue that is read before
 * NextEvent, so EndLoop steers a running pick by queuing an event for it. GetPolygon calls
 * GetPointFromClick once per step and interprets its code.
 */
#include "app/shell/PickLoop.h"

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"

long PickLoop::GetPointFromClick(DCompTree& doc, OpenGLScene*& view, GPointDouble& point,
                                 TableSimpleOf<GPointDouble>* previous, long useDepth, long dragThreshold,
                                 GMultiLine* line, long rectangle, void*)
{
    // Declared before the session so that EndLoop finds this document during the whole pick; the
    // outer pick's document returns on every exit.
    const RunningPick running(*this, doc);
    PickSession session(doc, view, point, previous, useDepth, dragThreshold, line, rectangle);
    int code = session.Start();
    bool ctrl = false;
    try {
        PickEvent e;
        while (code < 0) {
            if (!TakePosted(e) && !NextEvent(e)) {
                code = 5;
                break;
            }
            code = session.Feed(e);
            ctrl = e.ctrl;
            if (session.PassOn())
                PassOn(e);
        }
    } catch (...) {
        // An exception while events are handled ends the pick with 5, the same code as running out
        // of events.
        code = 5;
    }
    // ctrl comes from the last event fed, the one that ended the pick; any code but 0 clears the
    // flag.
    m_LastClickCtrl = code == 0 && ctrl;
    for (int c : session.Reposted())
        Repost(c);
    return code;
}

bool PickLoop::RunCommandLoop(DCompTree&, const std::function<Answer(const PickEvent&)>& handle)
{
    PickEvent e;
    while (TakePosted(e) || NextEvent(e)) {
        const Answer a = handle(e);
        if (a == Answer::Stop)
            return true;
        if (a == Answer::PassOn)
            PassOn(e);
    }
    return false;
}

void PickLoop::PostKey(DCompTree& doc, int key)
{
    PickEvent e;
    e.type = PickEvent::KeyDown;
    e.view = doc.m_CurScene;
    e.key = key;
    PostEvent(e);
}

void PickLoop::PostEvent(const PickEvent& e) { m_Posted.push_back(e); }

void PickLoop::EndLoop(long status)
{
    if (!m_Running)
        return;
    // Other status values post nothing, and the pick goes on.
    if (status == 1 || status == 2) {
        PostKey(*m_Running, status == 2 ? 13 : 27);
    } else if (status == 5) {
        PickEvent e;
        e.type = PickEvent::WindowGone;
        e.view = m_Running->m_CurScene;
        PostEvent(e);
    }
}

bool PickLoop::TakePosted(PickEvent& e)
{
    if (m_Posted.empty())
        return false;
    e = m_Posted.front();
    m_Posted.pop_front();
    return true;
}

int PickLoop::GetPolygon(DCompTree& doc, GMultiLine& polygon, int dragThreshold, unsigned int maxPoints,
                         unsigned long, int, void* window)
{
    OpenGLScene* view = nullptr;
    GPointDouble p0;
    int first;
    for (;;) {
        polygon.Clear();
        view = nullptr;
        first = int(GetPointFromClick(doc, view, p0, nullptr, 0, dragThreshold, &polygon, 0, window));
        // Nothing has been placed yet to take back, so the first point is asked for again.
        if (first == 4) {
            Beep();
            continue;
        }
        // With a drag threshold or a limit of one point, the first click is the whole answer,
        // returned before rotation is touched.
        if (first == 0 && (dragThreshold > 0 || maxPoints == 1))
            return 0;
        if (first != 0 && first != 6 && first != 7)
            return first;
        break;
    }
    // The view cannot rotate while the polygon is drawn.
    const bool rotation = view ? view->m_RotationEnabled : false;
    if (view)
        view->m_RotationEnabled = false;
    TableSimpleOf<GPointDouble> previous;
    GPointDouble start = p0, last = p0;
    previous.insert(&start);
    int result = first;
    for (;;) {
        if (polygon.GetNumber() >= maxPoints)
            break;
        // From two vertices on, previous holds a second point beside the start; the count test
        // keeps it from growing further.
        if (polygon.GetNumber() >= 2 && previous.m_Count < 2)
            previous.insert(&last);
        OpenGLScene* v = view;
        GPointDouble next;
        const int code = int(GetPointFromClick(doc, v, next, &previous, 0, 0, &polygon, 0, window));
        if (code == 0 || code == 6 || code == 7) {
            last = next;
            continue;
        }
        if (code == 2 || code == 3)
            break;
        // Code 4 takes back the last vertex. Going from two vertices to one also drops the second
        // entry of previous; going from one to none starts over, with rotation restored first so
        // that the new call reads the view's real setting.
        if (code == 4) {
            polygon.RemoveLast();
            if (polygon.GetNumber() < 2 && previous.m_Count > 1)
                previous.RemoveElm(previous.m_Count - 1, 0);
            else if (polygon.GetNumber() > 0)
                last = *polygon.GetVertex(polygon.GetNumber() - 1);
            if (polygon.GetNumber() == 0) {
                if (view)
                    view->m_RotationEnabled = rotation;
                return GetPolygon(doc, polygon, dragThreshold, maxPoints, 0, 0, window);
            }
            continue;
        }
        // Remaining codes abandon the polygon: it is neither closed nor the document invalidated,
        // but rotation is still given back.
        if (view)
            view->m_RotationEnabled = rotation;
        return code;
    }
    if (view)
        view->m_RotationEnabled = rotation;
    // Two points or fewer stay an open line.
    if (polygon.GetNumber() > 2)
        polygon.Close();
    doc.Invalidate(0);
    return result;
}

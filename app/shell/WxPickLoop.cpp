/*
 * Runs a pick, or a command's own handler, in a nested wx event loop, so that the caller blocks
 * until there is an answer while windows still get their events. A global event filter translates
 * wx events and feeds them to the session or handler. The outcome lands in a local of the blocking
 * call, shared with the filter by reference and with the loop object by pointer; whoever sets it
 * also makes the nested loop exit. Posted events take a second path: they are drained before the
 * loop starts, or fed by a deferred call while it runs.
 */
#include "app/shell/WxPickLoop.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "app/shell/GLSceneView.h"
#include "platform/ui/VtnWxCommandBridge.h"
#include "scene/document/DCompTree.h"

namespace {

// The pick event of a wx event of the views, a key or a menu command;
// false for any other event.
bool Translate(wxEvent& event, PickEvent& e)
{
    const wxEventType t = event.GetEventType();
    // Either cast may give null, as the source need not be a window or a scene view. Keys and menu
    // commands are still translated then, with a null view; close, destroy and mouse events are
    // refused without one.
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* view = dynamic_cast<GLSceneView*>(window);
    e.view = view;
    if (t == wxEVT_KEY_DOWN) {
        auto& k = static_cast<wxKeyEvent&>(event);
        e.type = PickEvent::KeyDown;
        const int code = k.GetKeyCode();
        // Brings wx key codes to the numbers the pick expects: Delete comes as 127 and leaves as
        // 46, and both Enter keys become 13. Other codes pass unchanged.
        e.key = code == WXK_BACK     ? 8
                : code == WXK_DELETE ? 46
                : code == WXK_RETURN || code == WXK_NUMPAD_ENTER ? 13
                : code == WXK_ESCAPE ? 27
                                     : code;
    } else if (t == wxEVT_MENU) {
        e.type = PickEvent::Command;
        e.command = VtnWxCommandBridge::CommandId(event.GetId());
    } else if (t == wxEVT_CLOSE_WINDOW || t == wxEVT_DESTROY) {
        if (!view)
            return false;
        e.type = PickEvent::WindowGone;
    } else if (auto* m = dynamic_cast<wxMouseEvent*>(&event)) {
        if (!view)
            return false;
        // wx gives mouse positions in logical units; the factor turns them into physical pixels,
        // cut to whole numbers. At a factor of 1.5, x = 101 becomes 151.
        const double f = view->GetContentScaleFactor();
        e.x = int(m->GetX() * f);
        e.y = int(m->GetY() * f);
        e.ctrl = m->ControlDown();
        e.viewHasFocus = true;  // a press in a view gives it the focus first
        if (t == wxEVT_MOTION)
            e.type = PickEvent::MouseMove;
        else if (t == wxEVT_LEFT_DOWN)
            e.type = PickEvent::LeftDown;
        else if (t == wxEVT_LEFT_UP)
            e.type = PickEvent::LeftUp;
        else if (t == wxEVT_RIGHT_DOWN)
            e.type = PickEvent::RightDown;
        else if (t == wxEVT_RIGHT_UP)
            e.type = PickEvent::RightUp;
        else if (t == wxEVT_MIDDLE_DOWN)
            e.type = PickEvent::MiddleDown;
        else if (t == wxEVT_MIDDLE_UP)
            e.type = PickEvent::MiddleUp;
        else if (t == wxEVT_RIGHT_DCLICK)
            e.type = PickEvent::RightDoubleClick;
        else
            return false;
    } else
        return false;
    return true;
}

// Feeds the session of one pick. A negative code means the pick still runs; zero or more is its
// result and ends the loop.
class PickFilter : public wxEventFilter {
public:
    PickFilter(PickSession& session, wxGUIEventLoop& loop, int& code) : m_Session(session), m_Loop(loop), m_Code(code)
    {
    }
    int FilterEvent(wxEvent& event) override
    {
        // Events can still arrive between Exit and the return of Run; they go to their windows and
        // no longer reach the finished session.
        if (m_Code >= 0)
            return Event_Skip;
        PickEvent e;
        if (!Translate(event, e))
            return Event_Skip;
        try {
            m_Code = m_Session.Feed(e);
        } catch (...) {
            // The exception stops here instead of unwinding through the toolkit's dispatch, and
            // the pick ends with result 5.
            m_Code = 5;
        }
        if (m_Code >= 0)
            m_Loop.Exit(0);
        return m_Session.PassOn() ? Event_Skip : Event_Processed;
    }

private:
    PickSession& m_Session;
    wxGUIEventLoop& m_Loop;
    int& m_Code;
};

// The events of a command's own loop go to its handler.
class CommandFilter : public wxEventFilter {
public:
    using Handle = std::function<PickLoop::Answer(const PickEvent&)>;
    // Keeps references only, so the handler, loop and state must outlive the filter;
    // RunCommandLoop holds them until it has removed it.
    CommandFilter(const Handle& handle, wxGUIEventLoop& loop, int& state)
        : m_Handle(handle), m_Loop(loop), m_State(state)
    {
    }
    int FilterEvent(wxEvent& event) override
    {
        if (m_State != 0)
            return Event_Skip;
        PickEvent e;
        if (!Translate(event, e))
            return Event_Skip;
        PickLoop::Answer a = PickLoop::Answer::Stop;
        try {
            a = m_Handle(e);
        } catch (...) {
            m_State = 2;
            m_Loop.Exit(0);
            return Event_Processed;
        }
        if (a == PickLoop::Answer::Stop) {
            m_State = 1;
            m_Loop.Exit(0);
        }
        // Only PassOn lets the window see the event as well; an event answered with Stop is
        // consumed.
        return a == PickLoop::Answer::PassOn ? Event_Skip : Event_Processed;
    }

private:
    const Handle& m_Handle;
    wxGUIEventLoop& m_Loop;
    int& m_State;
};

}  // namespace

long WxPickLoop::GetPointFromClick(DCompTree& doc, OpenGLScene*& view, GPointDouble& point,
                                   TableSimpleOf<GPointDouble>* previous, long useDepth, long dragThreshold,
                                   GMultiLine* line, long rectangle, void*)
{
    const RunningPick running(*this, doc);
    PickSession session(doc, view, point, previous, useDepth, dragThreshold, line, rectangle);
    int code = session.Start();
    PickEvent posted;
    // The code is tested first, so an event is not taken from the queue once the pick has its
    // answer; the rest stay for a later reader.
    while (code < 0 && TakePosted(posted))
        code = session.Feed(posted);
    if (code >= 0)
        return code;
    wxSetCursor(wxCursor(wxCURSOR_CROSS));
    wxGUIEventLoop loop;
    PickFilter filter(session, loop, code);
    wxEvtHandler::AddFilter(&filter);
    // The pointers of an enclosing pick are saved and put back after the loop, so that FeedPosted
    // reaches the outer pick again and never a session that has gone.
    PickSession* outerSession = m_Session;
    wxGUIEventLoop* outerLoop = m_Loop;
    int* outerCode = m_Code;
    m_Session = &session;
    m_Loop = &loop;
    m_Code = &code;
    try {
        loop.Run();
    } catch (...) {
        code = 5;
    }
    m_Session = outerSession;
    m_Loop = outerLoop;
    m_Code = outerCode;
    // The filter is a local object and must leave wx's global list before it is destroyed.
    // Failures of the loop are caught above, so this line is reached then too.
    wxEvtHandler::RemoveFilter(&filter);
    wxSetCursor(wxNullCursor);
    if (code < 0)
        code = 5;  // the loop ended without an answer (the program quits)
    // Queued only after the nested loop has ended; queued earlier, the commands could be run by
    // that loop, in the middle of the pick.
    for (int c : session.Reposted())
        Repost(c);
    return code;
}

bool WxPickLoop::RunCommandLoop(DCompTree&, const std::function<Answer(const PickEvent&)>& handle)
{
    PickEvent posted;
    while (TakePosted(posted))
        if (handle(posted) == Answer::Stop)
            return true;
    // 0 running, 1 stopped by the handler, 2 ended by a failure.
    int state = 0;
    wxGUIEventLoop loop;
    CommandFilter filter(handle, loop, state);
    wxEvtHandler::AddFilter(&filter);
    const std::function<Answer(const PickEvent&)>* outerHandle = m_Command;
    wxGUIEventLoop* outerLoop = m_CommandLoop;
    int* outerState = m_CommandState;
    m_Command = &handle;
    m_CommandLoop = &loop;
    m_CommandState = &state;
    try {
        loop.Run();
    } catch (...) {
        state = 2;
    }
    m_Command = outerHandle;
    m_CommandLoop = outerLoop;
    m_CommandState = outerState;
    wxEvtHandler::RemoveFilter(&filter);
    // False covers both a failure (2) and a loop that ended with no answer from the handler (still
    // 0).
    return state == 1;
}

void WxPickLoop::CaptureMouse(OpenGLScene* view, bool capture)
{
    auto* window = dynamic_cast<GLSceneView*>(view);
    if (!window)
        return;
    // Acts only on a change of state, since wx expects captures and releases to pair up and a
    // release to come from the window holding the capture.
    if (capture && !window->HasCapture())
        window->CaptureMouse();
    else if (!capture && window->HasCapture())
        window->ReleaseMouse();
}

void WxPickLoop::Repost(int command)
{
    // Runs once the pick has returned, on the program's own main frame.
    if (wxTheApp && m_Route)
        wxTheApp->CallAfter([route = m_Route, command] { route(command); });
}

void WxPickLoop::Beep() { wxBell(); }

void WxPickLoop::PostEvent(const PickEvent& e)
{
    PickLoop::PostEvent(e);
    // A key event sent to the view could reach a pick that is just ending
    // and be lost: the pick reads its own queue once back in its loop.
    if ((m_Session || m_Command) && wxTheApp)
        wxTheApp->CallAfter([this] { FeedPosted(); });
}

void WxPickLoop::FeedPosted()
{
    PickEvent e;
    // A pick started within a command loop takes precedence: while a session is set, posted events
    // go to it and not to the handler.
    if (m_Command && !m_Session) {
        // One call drains the queue, so after two quick posts the second deferred call may find
        // nothing left. Events behind the one that ends the loop stay queued.
        while (*m_CommandState == 0 && TakePosted(e)) {
            try {
                if ((*m_Command)(e) == Answer::Stop)
                    *m_CommandState = 1;
            } catch (...) {
                *m_CommandState = 2;
            }
        }
        if (*m_CommandState != 0)
            m_CommandLoop->Exit(0);
        return;
    }
    if (!m_Session)
        return;  // kept for the next pick
    while (*m_Code < 0 && TakePosted(e)) {
        try {
            *m_Code = m_Session->Feed(e);
        } catch (...) {
            *m_Code = 5;
        }
    }
    // Feeding changes only the code; without Exit the loop would go on waiting for events although
    // the answer is there.
    if (*m_Code >= 0)
        m_Loop->Exit(0);
}

#pragma once
// WxPickLoop: the pick loop under wx: a nested event loop whose filter turns
// the events of the views, keys and menu commands into pick events. Events
// the pick does not take go on to their windows (the views keep rotating
// and panning); commands chosen during the pick run afterwards on the
// program's main frame.
#include <functional>

#include "app/shell/PickLoop.h"

class PickSession;
class wxGUIEventLoop;

class WxPickLoop : public PickLoop {
public:
    // route runs a command on the main frame.
    explicit WxPickLoop(std::function<void(int)> route) : m_Route(std::move(route)) {}

    long GetPointFromClick(DCompTree& doc, OpenGLScene*& view, GPointDouble& point,
                           TableSimpleOf<GPointDouble>* previous, long useDepth, long dragThreshold, GMultiLine* line,
                           long rectangle, void* window) override;
    // Read by the running pick as the user's event once the loop is back in
    // its events, or by the next pick when none runs.
    void PostEvent(const PickEvent& e) override;
    bool RunCommandLoop(DCompTree& doc, const std::function<Answer(const PickEvent&)>& handle) override;
    void CaptureMouse(OpenGLScene* view, bool capture) override;
    // Whether a pick, or a command's own loop, waits for its events.
    bool IsPicking() const { return m_Session && *m_Code < 0; }
    bool InCommandLoop() const { return m_Command && !m_Session && *m_CommandState == 0; }

protected:
    void Repost(int command) override;
    void Beep() override;

private:
    // Feeds the posted keys to the running pick.
    void FeedPosted();

    std::function<void(int)> m_Route;
    PickSession* m_Session = nullptr;  // of the running pick
    wxGUIEventLoop* m_Loop = nullptr;
    int* m_Code = nullptr;
    // Of the running command loop.
    const std::function<Answer(const PickEvent&)>* m_Command = nullptr;
    wxGUIEventLoop* m_CommandLoop = nullptr;
    int* m_CommandState = nullptr;
};

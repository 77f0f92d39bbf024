#pragma once
// PickLoop: the program's pick loop for the document (VtnPickService). The
// base runs a PickSession over the events NextEvent gives (tests queue
// them); the window side (WxPickLoop) feeds the session from a nested event
// loop. Commands chosen during a pick run after it, on the program's main
// frame (Repost), never broadcast.
#include <deque>
#include <functional>

#include "app/shell/PickSession.h"
#include "scene/document/VtnPickService.h"

class PickLoop : public VtnPickService {
public:
    long GetPointFromClick(DCompTree& doc, OpenGLScene*& view, GPointDouble& point,
                           TableSimpleOf<GPointDouble>* previous, long useDepth, long dragThreshold, GMultiLine* line,
                           long rectangle, void* window) override;
    int GetPolygon(DCompTree& doc, GMultiLine& polygon, int dragThreshold, unsigned int maxPoints,
                   unsigned long colour, int showStart, void* window) override;
    // A key pressed in the current view, as the user would press it: how a
    // command's dialog ends the pick its loop runs (13 Enter validates, 27
    // Escape cancels). Read before the next event.
    virtual void PostKey(DCompTree& doc, int key);
    // Any event, read as the keys are.
    virtual void PostEvent(const PickEvent& e);
    // Drops the posted keys no pick has read: a command whose picking is
    // over leaves none for the next command's pick.
    void ClearPosted() { m_Posted.clear(); }
    // Ends the running pick as Enter (status 2) or Escape (1) would, through
    // the posted keys, or as the loss of its window does (5: the command
    // that waited has ended); nothing when no pick runs.
    void EndLoop(long status) override;

    // A command's own loop over the events of the views after its picks
    // (keys, the mouse, menu commands, the posted keys first): handle
    // answers for each event whether it is taken, goes on to its window or
    // ends the loop (taken). False when the loop ended without Stop (no
    // events left, the program quits).
    enum class Answer { Take, PassOn, Stop };
    virtual bool RunCommandLoop(DCompTree& doc, const std::function<Answer(const PickEvent&)>& handle);
    // The mouse held by the view while a command drags in it, and let go.
    virtual void CaptureMouse(OpenGLScene* view, bool capture) { (void)view, (void)capture; }

protected:
    // The next event; false when there is none left (the loop ends with 5).
    virtual bool NextEvent(PickEvent&) { return false; }
    // An event the pick does not take goes on to its window.
    virtual void PassOn(const PickEvent&) {}
    virtual void Repost(int command) { (void)command; }
    virtual void Beep() {}
    // The oldest posted key not yet read; false when there is none.
    bool TakePosted(PickEvent& e);
    // Marks doc as the document whose pick runs, for the pick's lifetime
    // (picks may nest: the outer one runs again afterwards).
    class RunningPick {
    public:
        RunningPick(PickLoop& loop, DCompTree& doc) : m_Slot(loop.m_Running), m_Outer(loop.m_Running)
        {
            m_Slot = &doc;
        }
        ~RunningPick() { m_Slot = m_Outer; }
        RunningPick(const RunningPick&) = delete;
        RunningPick& operator=(const RunningPick&) = delete;

    private:
        DCompTree*& m_Slot;
        DCompTree* m_Outer;
    };

private:
    std::deque<PickEvent> m_Posted;
    // The document whose pick runs (the innermost one), null between picks.
    DCompTree* m_Running = nullptr;
};

#pragma once
// PickSession: one pick of a point, a rectangle or a segment in the views,
// fed with the events the pick loop receives. Feed answers -1 while the pick
// goes on, else the result code (0 point, 1 Escape or another command, 2
// Enter, 3 right double-click, 4 Backspace or Delete in a view, 5 loop
// ended, 6 and 7 drag to the right or left, 8 no first point). Commands
// other than the representations, "Zoom all" and "Zoom window" end the pick
// and are kept to run after it.
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"

class DCompTree;
class GMultiLine;
class OpenGLScene;

struct PickEvent {
    enum Type { KeyDown, Command, MouseMove, LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp,
                RightDoubleClick, WindowGone, Quit, Other };
    Type type = Other;
    OpenGLScene* view = nullptr;  // the view the event belongs to; null for other windows
    int x = 0, y = 0;             // window coordinates, y down
    int key = 0;                  // virtual key code
    int command = 0;
    bool ctrl = false;
    bool viewHasFocus = true;
};

class PickSession {
public:
    PickSession(DCompTree& doc, OpenGLScene*& view, GPointDouble& point, TableSimpleOf<GPointDouble>* previous,
                long useDepth, long dragThreshold, GMultiLine* line, long rectangle);
    // The code at once (8), or -1 when the pick starts.
    int Start();
    int Feed(const PickEvent& e);
    // Whether the last event goes on to its window (navigation, typing).
    bool PassOn() const { return m_PassOn; }
    // Commands chosen during the pick, to run after it.
    const std::vector<int>& Reposted() const { return m_Reposted; }

private:
    bool IsView(OpenGLScene* v) const;
    bool Accepts(OpenGLScene* v) const;
    GPointDouble Place(OpenGLScene* v, double x, double y, bool depth);
    void Align(OpenGLScene* v, double& x, double& y);
    int Finish(int code);

    DCompTree& m_Doc;
    OpenGLScene*& m_View;
    GPointDouble& m_Point;
    TableSimpleOf<GPointDouble>* m_Previous;
    bool m_UseDepth;
    long m_Drag;
    GMultiLine* m_Line;
    long m_Rectangle;
    bool m_AnyView;
    OpenGLScene* m_Picking = nullptr;
    bool m_ViewButton = false;
    bool m_Pressed = false;
    bool m_Dragging = false;
    double m_PressX = 0, m_PressY = 0;
    GPointDouble m_PressPoint;
    bool m_PassOn = false;
    std::vector<int> m_Reposted;
};

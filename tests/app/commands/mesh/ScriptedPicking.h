#pragma once
// Picking in the views without a display: a view over the document and a
// pick loop whose events are clicks at world points (turned into window
// coordinates through the view) and keys; a step may also act on a dialog,
// as the user would while the loop runs.
#include <cmath>
#include <deque>
#include <functional>

#include "app/shell/PickLoop.h"
#include "app/shell/SceneView.h"
#include "scene/document/DCompTree.h"

class ScriptedPickLoop : public PickLoop {
public:
    std::deque<std::function<bool(PickEvent&)>> m_Steps;

protected:
    bool NextEvent(PickEvent& e) override
    {
        while (!m_Steps.empty()) {
            auto step = std::move(m_Steps.front());
            m_Steps.pop_front();
            e = PickEvent();
            if (step(e))
                return true;
        }
        return false;
    }
};

class ScriptedPicking {
public:
    // A 400 x 400 view over doc, the document's pick service while attached.
    void Attach(DCompTree& doc)
    {
        m_View.m_Camera.SetViewport(400, 400);
        m_View.Attach(&doc);
        m_View.m_Camera.Project(m_View);
        m_View.Activate();
        DCompTree::s_PickService = &m_Loop;
    }
    void Detach() { DCompTree::s_PickService = nullptr; }
    // Seen from above, the whole scene in the view.
    void Frame()
    {
        double down[3] = {0, 0, -1};
        m_View.SetView(0x1 | 0x4 | 0x20, down);
    }
    // The window point (wx convention) of a world point.
    GPointDouble WindowOf(double x, double y, double z = 0.0)
    {
        const GPointDouble gl = m_View.WorldToWindow(GPointDouble(x, y, z), 1, 1, 0);
        return m_View.FlipWindowPoint(gl);
    }
    void Click(double x, double y, double z = 0.0, bool ctrl = false)
    {
        m_Loop.m_Steps.push_back([this, x, y, z, ctrl](PickEvent& e) {
            const GPointDouble w = WindowOf(x, y, z);
            e.type = PickEvent::LeftDown;
            e.view = &m_View;
            e.ctrl = ctrl;
            e.x = int(std::lround(w.x));
            e.y = int(std::lround(w.y));
            return true;
        });
    }
    // A key pressed in the view.
    void Key(int key)
    {
        m_Loop.m_Steps.push_back([this, key](PickEvent& e) {
            e.type = PickEvent::KeyDown;
            e.view = &m_View;
            e.key = key;
            return true;
        });
    }
    // The user acts while the loop runs (the loop sees the mouse pass over
    // the dialog).
    void Meanwhile(std::function<void()> act)
    {
        m_Loop.m_Steps.push_back([act = std::move(act)](PickEvent& e) {
            act();
            e.type = PickEvent::MouseMove;
            return true;
        });
    }

    SceneView m_View;
    ScriptedPickLoop m_Loop;
};

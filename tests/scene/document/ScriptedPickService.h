#pragma once
// A pick loop for tests: each request for a click answers the next scripted
// status and point (5, the loop ended, when none is left); ended loops are
// recorded. m_OnCall runs at every request, before the answer.
#include <deque>
#include <functional>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "scene/document/VtnPickService.h"

class ScriptedLoop : public VtnPickService {
public:
    struct Step {
        long status;
        GPointDouble point;
    };
    long GetPointFromClick(DCompTree&, OpenGLScene*& view, GPointDouble& point, TableSimpleOf<GPointDouble>*, long,
                           long, GMultiLine*, long, void*) override
    {
        if (m_OnCall)
            m_OnCall();
        if (m_Steps.empty())
            return 5;
        const Step s = m_Steps.front();
        m_Steps.pop_front();
        point = s.point;
        view = m_View;
        return s.status;
    }
    int GetPolygon(DCompTree&, GMultiLine&, int, unsigned int, unsigned long, int, void*) override { return 5; }
    void EndLoop(long status) override { m_Ended.push_back(status); }
    std::deque<Step> m_Steps;
    std::vector<long> m_Ended;
    OpenGLScene* m_View = nullptr;
    std::function<void()> m_OnCall;
};

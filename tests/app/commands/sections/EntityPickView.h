#pragma once
// A view whose entity picks answer a script: the code, the point and the
// entity hit (a polyline hit also names its polyline and the point on it);
// m_OnCall runs first (the user acting on the dialog).
#include <deque>
#include <functional>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "tests/scene/document/FakeView.h"

class EntityPickView : public FakeView {
public:
    struct Step {
        int code;
        GPointDouble point;
        GComp* hit;
    };
    int GetEntFromClick(GPointDouble*, long, unsigned long, long, long, TableSimpleOf<GPointDouble>*,
                        GPointDouble& result, long*, GCompSel** selection, int, VtnWindowHandle) override
    {
        if (m_OnCall)
            m_OnCall();
        if (m_Steps.empty())
            return 5;
        const Step s = m_Steps.front();
        m_Steps.pop_front();
        result = s.point;
        if (selection && s.hit) {
            *selection = new GCompSel(s.point, nullptr, 0.1, 0);
            (*selection)->m_SelComp = s.hit;
            if (auto* line = dynamic_cast<GMultiLine*>(s.hit)) {
                (*selection)->m_SelPolyline = line;
                (*selection)->SetProjPoint(s.point);
            }
        }
        return s.code;
    }
    std::deque<Step> m_Steps;
    std::function<void()> m_OnCall;
};

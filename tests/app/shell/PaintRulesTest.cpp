// The paint rules of a view in memory: which view may paint, and paint
// errors shown at most once in 30 seconds.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/shell/PaintErrorGate.h"
#include "app/shell/SceneView.h"
#include "app/shell/ShellState.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FakeMainApp.h"

namespace {

class CountingView : public SceneView {
public:
    void PaintGl() override
    {
        ++m_Painted;
        if (m_Throw)
            throw std::runtime_error("broken");
    }
    void ShowMessage(const VtnString&, unsigned int) override { ++m_Messages; }
    int m_Painted = 0;
    int m_Messages = 0;
    bool m_Throw = false;
};

}  // namespace

TEST(PaintRules, OnlyAnAttachedViewWithinTheViewCountPaintsAndOneAtATime)
{
    DCompTree doc;
    CountingView view, other;
    EXPECT_EQ(view.DrawScene(), 0);  // not attached
    view.Attach(&doc);
    other.Attach(&doc);
    view.m_SceneIndex = 5;  // beyond the two views
    view.DrawScene();
    EXPECT_EQ(view.m_Painted, 0);
    view.m_SceneIndex = 0;
    doc.m_PaintingScene = &other;  // another view of the document is painting
    view.DrawScene();
    EXPECT_EQ(view.m_Painted, 0);
    doc.m_PaintingScene = nullptr;
    view.DrawScene();
    EXPECT_EQ(view.m_Painted, 1);
    EXPECT_EQ(doc.m_PaintingScene, nullptr);
    EXPECT_EQ(ShellState::PaintsInProgress().load(), 0);
}

TEST(PaintRules, PaintErrorsTenSecondsApartShowOneMessageThirtyOneApartTwo)
{
    DCompTree doc;
    CountingView view;
    view.Attach(&doc);
    view.m_Throw = true;
    int64_t now = 5000;
    PaintErrorGate& gate = PaintErrorGate::Instance();
    gate.Reset();
    gate.m_Clock = [&] { return now; };
    view.DrawScene();
    now += 10000;
    view.DrawScene();
    EXPECT_EQ(view.m_Messages, 1);
    now += 31000;
    view.DrawScene();
    EXPECT_EQ(view.m_Messages, 2);
    EXPECT_EQ(view.m_Painted, 3);  // the view stays usable
    gate.m_Clock = nullptr;
    gate.Reset();
}

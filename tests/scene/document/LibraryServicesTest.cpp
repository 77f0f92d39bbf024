/*
 * Exercises the services that library code uses around long work: the wait cursor, strings and
 * message boxes, and a progress bar that runs a function on another thread. The cursor tests
 * depend on the application installed in CVtnDCompApp. The progress tests control the worker
 * through an atomic release flag, set by the clock or by the test, so the outcome does not hang on
 * machine speed. Data given to the worker lives on the test's stack and must outlast it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/runtime/Thermometer.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/VtnAsynchronousProgressBar.h"
#include "scene/document/VtnCursor.h"

namespace {

TEST(VtnCursor, RestoresThePreviousCursor)
{
    FakeAppScope scope;
    const char16_t* before = u"Cursor_Arrow";
    scope.m_App.m_Cursor = before;
    {
        VtnCursor wait(VTN_WAIT_CURSOR);
        EXPECT_EQ(scope.m_App.m_Cursor, static_cast<VtnCursorHandle>(VTN_WAIT_CURSOR));
        // Changes the cursor shown but not the one remembered at construction. The inner object
        // therefore puts back the cross, and the outer one the arrow.
        wait.ChangeCursor(u"Cursor_Cross");
        {
            VtnCursor inner(static_cast<VtnCursorHandle>(u"Cursor_Hand"));
        }
        EXPECT_EQ(scope.m_App.m_Cursor, static_cast<VtnCursorHandle>(u"Cursor_Cross"));
    }
    EXPECT_EQ(scope.m_App.m_Cursor, static_cast<VtnCursorHandle>(before));
}

TEST(VtnCursor, DoesNothingWithoutApplication)
{
    CVtnDCompApp::SetMainAppli(nullptr, nullptr);
    VtnCursor wait(VTN_WAIT_CURSOR);
    SUCCEED();
}

TEST(CVtnDCompApp, StringsAndMessageBoxesWithoutInterface)
{
    CVtnDCompApp::SetUi(nullptr);
    EXPECT_TRUE(CVtnDCompApp::LoadString(133) == VtnString(u"Recycle bin"));
    // An id without a text gives an empty string.
    EXPECT_TRUE(CVtnDCompApp::LoadString(1) == VtnString(u""));
    // With no interface to ask, a question gets the declining answer, No or Cancel, and a plain
    // notice gets OK.
    EXPECT_EQ(CVtnDCompApp::MessageBox(VtnString(u"?"), VTN_MB_YESNO), VTN_IDNO);
    EXPECT_EQ(CVtnDCompApp::MessageBox(VtnString(u"?"), VTN_MB_OKCANCEL), VTN_IDCANCEL);
    EXPECT_EQ(CVtnDCompApp::MessageBox(VtnString(u"!"), VTN_MB_OK), VTN_IDOK);
}

// A clock that records the waits and lets the function end after a number of them.
class StepClock : public VtnProgressClock {
public:
    void Sleep(long ms) override
    {
        m_Waits.push_back(ms);
        if (static_cast<long>(m_Waits.size()) >= m_ReleaseAfter) {
            m_Release.store(true);
            // The recorded waits take no real time. Once the flag is set, a real millisecond per
            // step gives the worker a chance to see it, instead of the caller spinning and filling
            // m_Waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<long> m_Waits;
    long m_ReleaseAfter = 0;
    std::atomic<bool> m_Release{false};
};

struct Work {
    std::atomic<bool>* release;
    std::atomic<bool> finished{false};
};

void WaitForRelease(void* p)
{
    Work* work = static_cast<Work*>(p);
    while (!work->release->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set as the last step, so a true value proves that the function ran to its end.
    work->finished.store(true);
}

int g_Reports = 0;
void CountReport(Thermometer&)
{
    ++g_Reports;
}

TEST(VtnAsynchronousProgressBar, StepsEvery100MsThenEver1_15TimesSlower)
{
    StepClock clock;
    // The worker cannot end before the 16th wait, so the first 15 are the same in each run. How
    // many follow depends on the threads, hence the test for at least 16.
    clock.m_ReleaseAfter = 16;
    VtnAsynchronousProgressBar::SetClock(&clock);
    Work work{&clock.m_Release};
    Thermometer thermometer(100, VtnString(), nullptr, &CountReport, false);
    EXPECT_EQ(VtnAsynchronousProgressBar::StartFunction(&thermometer, &WaitForRelease, &work), 0);
    // The clock is a local object, so the shared pointer is cleared before it goes away.
    VtnAsynchronousProgressBar::SetClock(nullptr);
    EXPECT_TRUE(work.finished.load());
    ASSERT_GE(clock.m_Waits.size(), 16u);
    // Five waits of 100, then six of 114, then 131. In binary floating point 100 * 1.15 lies just
    // under 115 and cuts to 114, and 114 * 1.15 = 131.1 cuts to 131.
    const std::vector<long> expected = {100, 100, 100, 100, 100, 114, 114, 114, 114, 114, 114, 131, 131, 131, 131};
    EXPECT_EQ(std::vector<long>(clock.m_Waits.begin(), clock.m_Waits.begin() + 15), expected);
}

// The cancel raises inside the progress: the wait ends with 1 while the
// function still runs, and its task is freed only after it has returned.
TEST(VtnAsynchronousProgressBar, CancelReturnsOneAndTheTaskOutlivesTheWait)
{
    std::atomic<bool> release{false};
    Work work{&release};
    Thermometer thermometer(100, VtnString(), nullptr, &CountReport, false);
    thermometer.m_Cancel.store(1);
    EXPECT_EQ(VtnAsynchronousProgressBar::StartFunction(&thermometer, &WaitForRelease, &work), 1);
    EXPECT_FALSE(work.finished.load());
    // Without waiting, one task is still counted, as the function cannot return before release is
    // set.
    EXPECT_EQ(VtnAsynchronousProgressBar::ReapAbandoned(false), 1u);
    release.store(true);
    // This call waits for the worker. It has to come before the end of the test, because the
    // worker still uses work and release.
    EXPECT_EQ(VtnAsynchronousProgressBar::ReapAbandoned(true), 0u);
    EXPECT_TRUE(work.finished.load());
}

void Quick(void* p)
{
    static_cast<std::atomic<int>*>(p)->fetch_add(1);
}

TEST(VtnAsynchronousProgressBar, WorksWithoutThermometer)
{
    std::atomic<int> runs{0};
    EXPECT_EQ(VtnAsynchronousProgressBar::StartFunction(nullptr, &Quick, &runs), 0);
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace

// The live colour dialog's callback protocol and its standard callbacks, on
// the in-memory window backend.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/annotation/ColorTracker.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/TestComponents.h"

namespace {

struct Call {
    unsigned long colour;
    int mode;
};

// The record's callback is a plain function pointer and cannot capture the fixture, so Record
// reaches the current test's list through this global. SetUp points it at the list and TearDown
// clears it.
std::vector<Call>* g_calls = nullptr;

// Stores the colour in *last as well, since the callback is the one that keeps the last applied
// colour up to date. The mode is 0 for a preview, 1 for the result after OK and 2 after Cancel.
void Record(unsigned long colour, unsigned long* last, ColorTrackerRecord*, int mode)
{
    g_calls->push_back({colour, mode});
    *last = colour;
}

class ColorTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        m_backend = backend.get();
        VtnUi::Install(std::move(backend));
        g_calls = &calls;
        record.callback = &Record;
    }
    void TearDown() override
    {
        // Each scripted dialog must have been opened by the end of the test.
        EXPECT_EQ(m_backend->Script().Unconsumed(), 0u);
        VtnUi::Install(nullptr);
        g_calls = nullptr;
    }
    VtnUiScript& Script() { return m_backend->Script(); }

    std::vector<Call> calls;
    ColorTrackerRecord record;
    VtnUiMemoryBackend* m_backend = nullptr;
};

TEST_F(ColorTrackerTest, PreviewsEachColourThenReportsTheResult)
{
    // The script runs inside DoModal, so its edits reach the callback while the dialog is open.
    Script().RunDialog([](VtnDialogDriver& d) {
        // Colours hold red in the low byte: 0x302010 has red 0x10, shown as 16.
        EXPECT_EQ(d.Text(ColorTracker::IDC_RED), "16");
        d.SetText(ColorTracker::IDC_RED, "255");
        d.SetPos(ColorTracker::IDC_VALUE, 0);  // black
        d.Click(IDOK);
    });
    ColorTracker dlg(0x302010, &record, 0, nullptr, 5);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Two edits give two previews, and OK adds a third call that repeats the last colour with mode
    // 1.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].colour, 0x3020FFul);
    EXPECT_EQ(calls[0].mode, 0);
    EXPECT_EQ(calls[1].colour, 0ul);
    EXPECT_EQ(calls[2].colour, 0ul);
    EXPECT_EQ(calls[2].mode, 1);
    // The constructor's last argument ends up in the record, where a callback can read it.
    EXPECT_EQ(record.kind, 5);
}

TEST_F(ColorTrackerTest, CancelHandsBackTheInitialColour)
{
    Script().RunDialog([](VtnDialogDriver& d) {
        // Blue is the high byte, so 0x405060 is previewed as 0x005060 before Cancel hands back the
        // full value.
        d.SetText(ColorTracker::IDC_BLUE, "0");
        d.Click(IDCANCEL);
    });
    ColorTracker dlg(0x405060, &record);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].colour, 0x005060ul);
    EXPECT_EQ(calls[1].colour, 0x405060ul);
    EXPECT_EQ(calls[1].mode, 2);
}

TEST_F(ColorTrackerTest, SeveralColoursValueCallsBackOnceAtTheEnd)
{
    Script().RunDialog([](VtnDialogDriver& d) {
        d.SetText(ColorTracker::IDC_RED, "10");
        d.SetText(ColorTracker::IDC_GREEN, "20");
        d.Click(IDOK);
    });
    // The bit above the 24 colour bits marks a selection of several colours. There is no single
    // colour to start from, so the edits are not previewed and only OK calls back.
    ColorTracker dlg(0x2FFFFFF, &record);
    EXPECT_FALSE(dlg.PreviewsLive());
    dlg.DoModal();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mode, 1);
    // Only the two edited channels are compared: red 10 is 0x0A and green 20 is 0x14, giving
    // 0x140A.
    EXPECT_EQ(calls[0].colour & 0xFFFF, 0x140Aul);
}

TEST_F(ColorTrackerTest, ObjectColourFollowsThePreviousPreviewOnly)
{
    FakeAppScope app;
    DCompTree doc;
    DPoint* a = NewPoint(u"a");
    DPoint* b = NewPoint(u"b");
    a->SetColors(0x10UL);
    b->SetColors(0x20UL);
    doc.CompInsert(a, 0, doc.m_GroupContour, 0);
    doc.CompInsert(b, 0, doc.m_GroupContour, 0);
    ColorTrackerRecord r;
    r.target = &doc;
    // Called directly here, without a dialog, so that each step can set up the last colour and the
    // objects' colours itself.
    r.callback = &ColorTracker::ApplyTrackedColour;
    unsigned long last = VTN_ANY_COLOR;  // several colours: the first preview takes all
    r.callback(0x111111, &last, &r, 0);
    EXPECT_EQ(a->GetColor(0), 0x111111ul);
    EXPECT_EQ(b->GetColor(0), 0x111111ul);
    EXPECT_EQ(last, 0x111111ul);
    b->SetColors(0x20UL);  // no longer the previous preview's colour
    // The rule matches on the previous preview: a still has 0x111111 and follows, while b was
    // changed to 0x20 and is left alone.
    r.callback(0x222222, &last, &r, 0);
    EXPECT_EQ(a->GetColor(0), 0x222222ul);
    EXPECT_EQ(b->GetColor(0), 0x20ul);
    // Nothing matches: the last colour stays.
    last = 0x999999;
    r.callback(0x333333, &last, &r, 0);
    EXPECT_EQ(last, 0x999999ul);
    // Flags above 3 only record the colour.
    r.flags = 4;
    r.callback(0x444444, &last, &r, 0);
    // The colour is recorded although no object has changed, whereas above a preview without a
    // match left it as it was.
    EXPECT_EQ(last, 0x444444ul);
    EXPECT_EQ(a->GetColor(0), 0x222222ul);
}

TEST_F(ColorTrackerTest, DocumentColourCommandRecoloursByTheMatchRule)
{
    // The document opens the dialog through its interface; the program's
    // interface hands it to ColorTracker::Choose.
    struct Ui : FakeUi {
        int ChooseColor(unsigned long initial, int kind, void (*apply)(unsigned long, void*), void* data) override
        {
            return ColorTracker::Choose(initial, kind, apply, data);
        }
    };
    FakeAppScope app;
    Ui ui;
    // Set after the application scope, so that the document's request reaches this interface and
    // not the scope's own.
    CVtnDCompApp::SetUi(&ui);
    DCompTree doc;
    DPoint* a = NewPoint(u"a");
    DPoint* b = NewPoint(u"b");
    a->SetColors(0x10UL);
    b->SetColors(0x10UL);
    doc.CompInsert(a, 0, doc.m_GroupContour, 0);
    doc.CompInsert(b, 0, doc.m_GroupContour, 0);
    Script().RunDialog([&](VtnDialogDriver& d) {
        d.SetText(ColorTracker::IDC_RED, "255");
        // The first preview takes both points, as the command starts from any colour. Changing b
        // between two previews breaks its match, so neither the green edit nor OK touches it
        // again.
        b->SetColors(0x77UL);  // changed behind the dialog: the next preview leaves it
        d.SetText(ColorTracker::IDC_GREEN, "255");
        d.Click(IDOK);
    });
    EXPECT_EQ(doc.SetObjectColor(VTN_ANY_COLOR, VTN_ANY_COLOR, 0), 0);
    // Red 255 and green 255 together make 0x00FFFF, so a followed both previews.
    EXPECT_EQ(a->GetColor(0), 0x00FFFFul);
    EXPECT_EQ(b->GetColor(0), 0x77ul);
    // The local interface dies before the application scope does, so the scope's own is put back
    // first to leave no pointer to a dead object.
    CVtnDCompApp::SetUi(&app.m_Ui);
}

}  // namespace

/*
 * Runs a property sheet under scripted user actions and checks which page rules run and in what
 * order. The page type used here appends a mark for each rule to a string shared by the pages of a
 * test, so one comparison covers the order across pages. Modal tests queue their script first,
 * because DoModal runs it while the sheet is open; the checks after DoModal see the closed sheet.
 */
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnPropertyPage.h"
#include "platform/ui/VtnPropertySheet.h"

namespace {
// A page with one integer field in 1..10 that records the rules it ran.
class CountPage : public VtnPropertyPage {
public:
    CountPage(int templateId, std::string title, std::string& log) : VtnPropertyPage(templateId, title), m_log(log)
    {
        AddLabel(100, "Count:").AddEdit(101, VtnStyleSameRow);
        OnChanged(101, [this]() { SetModified(); });
    }
    void DoDataExchange(VtnDataExchange& dx) override
    {
        dx.Text(101, value);
        // Has to follow Text: when data moves from the window to the member, the range check then
        // sees the number just typed, so "11" fails and "7" passes.
        dx.MinMax(value, 1, 10);
    }
    bool OnSetActive() override
    {
        m_log += Title() + ":active ";
        return allowActivate;
    }
    bool OnKillActive() override
    {
        m_log += Title() + ":leave ";
        // Logged before the base call, so a page whose data is rejected still leaves a ":leave"
        // mark.
        return VtnPropertyPage::OnKillActive();
    }
    bool OnApply() override
    {
        m_log += Title() + ":apply ";
        // Set before the answer is given, so a page that refuses has recorded its value as well.
        applied = value;
        return allowApply;
    }
    void OnReset() override { m_log += Title() + ":reset "; }

    int value = 5;
    int applied = 0;
    bool allowActivate = true;
    bool allowApply = true;

private:
    // Refers to the test's own string, which is declared before the pages and so outlives them.
    std::string& m_log;
};
}

using PropertySheets = UiTest;

TEST_F(PropertySheets, OkAppliesThePagesThatWereShown)
{
    std::string log;
    CountPage a(501, "First", log), b(502, "Second", log), c(503, "Third", log);
    VtnPropertySheet sheet("Options");
    sheet.AddPage(a);
    sheet.AddPage(b);
    sheet.AddPage(c);
    Script().RunDialog([&](VtnDialogDriver& d) {
        EXPECT_TRUE(a.IsWindowVisible());
        EXPECT_FALSE(b.IsWindowVisible());
        EXPECT_EQ(d.RowText(ID_SHEET_TAB, 1), "Second");
        d.SelectTab(ID_SHEET_TAB, 1);
        EXPECT_TRUE(b.IsWindowVisible());
        EXPECT_FALSE(a.IsWindowVisible());
        VtnDialogDriver(b).SetText(101, "7");
        EXPECT_TRUE(d.Enabled(ID_APPLY_NOW));
        d.Click(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The "Second:leave" comes from OK checking the page still in front; only then do the shown
    // pages apply, in page order.
    EXPECT_EQ(log, "First:active First:leave Second:active Second:leave First:apply Second:apply ");
    EXPECT_EQ(b.applied, 7);
    EXPECT_EQ(c.applied, 0); // never shown, never applied
    EXPECT_FALSE(a.IsWindow());
}

TEST_F(PropertySheets, AnInvalidPageKeepsItsTab)
{
    std::string log;
    CountPage a(501, "First", log), b(502, "Second", log);
    VtnPropertySheet sheet("Options");
    sheet.AddPage(a);
    sheet.AddPage(b);
    // Queued ahead of time because the box comes up inside SelectTab, when 11 fails the range
    // 1..10.
    Script().AnswerMessageBox(IDOK, "Enter an integer between 1 and 10.");
    Script().RunDialog([&](VtnDialogDriver& d) {
        VtnDialogDriver(a).SetText(101, "11");
        d.SelectTab(ID_SHEET_TAB, 1);
        EXPECT_EQ(d.CurSel(ID_SHEET_TAB), 0);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // A single ":leave" shows that Cancel does not validate again, and Second, never shown, gets
    // no reset.
    EXPECT_EQ(log, "First:active First:leave First:reset ");
    EXPECT_EQ(a.applied, 0);
}

TEST_F(PropertySheets, APageThatRefusesToApplyBecomesActiveAndTheSheetStaysOpen)
{
    std::string log;
    CountPage a(501, "First", log), b(502, "Second", log);
    a.allowApply = false;
    VtnPropertySheet sheet("Options");
    sheet.AddPage(a);
    sheet.AddPage(b);
    Script().RunDialog([&](VtnDialogDriver& d) {
        d.SelectTab(ID_SHEET_TAB, 1).Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.CurSel(ID_SHEET_TAB), 0);
        // Changed inside the script, since DoModal does not return until a later OK closes the
        // sheet.
        a.allowApply = true;
        d.Click(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
}

TEST_F(PropertySheets, APageThatRefusesActivationKeepsThePreviousOne)
{
    std::string log;
    CountPage a(501, "First", log), b(502, "Second", log);
    b.allowActivate = false;
    VtnPropertySheet sheet("Options");
    sheet.AddPage(a);
    sheet.AddPage(b);
    // Create instead of DoModal leaves control with the test, which can switch pages directly and
    // must close the sheet itself.
    sheet.Create();
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    b.allowActivate = true;
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetCurSel(ID_SHEET_TAB), 1);
    sheet.DestroyWindow();
    EXPECT_FALSE(b.IsWindow());
}

TEST_F(PropertySheets, ASheetDestroyedWhileOpenTakesItsPagesWindowsAlong)
{
    std::string log;
    CountPage a(501, "First", log), b(502, "Second", log);
    {
        VtnPropertySheet sheet("Options");
        sheet.AddPage(a);
        sheet.AddPage(b);
        sheet.Create();
        // The second page was never activated, yet its window exists as soon as the sheet is
        // created.
        EXPECT_TRUE(b.IsWindow());
    }
    EXPECT_FALSE(a.IsWindow());
    EXPECT_FALSE(b.IsWindow());
}

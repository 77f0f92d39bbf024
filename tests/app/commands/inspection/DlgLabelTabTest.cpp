// The label tools on a document in memory with one view: style changes act
// at once and Cancel puts them back, OK keeps them and commits the table
// page, the background colour keeps its transparency, a background rule
// chosen again repaints nothing, out-of-range preferences open clamped.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/commands/inspection/DlgLabelStyle.h"
#include "app/commands/inspection/DlgLabelTab.h"
#include "app/commands/inspection/LabelTable.h"
#include "platform/ui/VtnListCtrl.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FakeView.h"
#include "scene/document/Preference.h"
#include "tests/scene/document/DialogFixture.h"

namespace inspection_test {
namespace {

using Tab = ::DlgLabelTab;
using Style = ::DlgLabelStyle;

class LabelToolsFixture : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        m_Saved = PrefGlobal;
        PrefGlobal.m_LabelType = 2;
        PrefGlobal.m_LabelAdjustSize = 1;
        PrefGlobal.m_LabelBackType = 2;
        PrefGlobal.m_LabelColorDark = 0xEEEEEE;
        PrefGlobal.m_LabelBackColDark = 0x80203040;
        m_View.m_Tree = &m_Doc;
        m_Doc.m_BackColor1 = 0;  // a dark background
        m_Doc.m_Scenes.RecordNewElm_I(&m_View);
        m_Doc.m_CurScene = &m_View;
    }
    void TearDown() override
    {
        Tab::SetTablePageMaker({});
        m_Doc.m_Scenes.RemoveElm(&m_View, 1);
        m_Doc.m_CurScene = nullptr;
        PrefGlobal = m_Saved;
        DialogFixture::TearDown();
    }
    std::unique_ptr<Tab> Open()
    {
        auto dlg = std::make_unique<Tab>(nullptr, m_Doc);
        dlg->Create();
        return dlg;
    }
    Preference m_Saved;
    DCompTree m_Doc;
    FakeView m_View;
};

class DlgLabelTab : public LabelToolsFixture {};
class DlgLabelStyle : public LabelToolsFixture {};

TEST_F(DlgLabelTab, CancelPutsTheEarlierStyleBackAndOkKeepsIt)
{
    for (int end : {IDCANCEL, IDOK}) {
        auto dlg = Open();
        VtnDialogDriver d(dlg->StylePage());
        EXPECT_EQ(d.CurSel(Style::IDC_LABEL_TYPE), 2);
        const int before = m_View.m_Invalidations;
        d.SelectRow(Style::IDC_LABEL_TYPE, 4);
        EXPECT_EQ(PrefGlobal.m_LabelType, 4) << "at once";
        EXPECT_GT(m_View.m_Invalidations, before);
        d.Click(Style::IDC_OVERLAP);
        EXPECT_EQ(PrefGlobal.m_LabelAdjustSize, 0);
        d.Click(Style::IDC_NO_BACK);
        EXPECT_EQ(PrefGlobal.m_LabelBackType, 0);
        dlg->StylePage().m_LabelColor.SetColor(0x123456);
        EXPECT_EQ(DLabel::GetDefCol(&m_View), 0x123456u);
        VtnDialogDriver(*dlg).Click(end);
        EXPECT_FALSE(dlg->IsWindow());
        EXPECT_EQ(m_Doc.m_StopPicking, 1);
        m_Doc.m_StopPicking = 0;
        if (end == IDCANCEL) {
            EXPECT_EQ(PrefGlobal.m_LabelType, 2);
            EXPECT_EQ(PrefGlobal.m_LabelAdjustSize, 1);
            EXPECT_EQ(PrefGlobal.m_LabelBackType, 2);
            EXPECT_EQ(DLabel::GetDefCol(&m_View), 0xEEEEEEu);
        } else {
            EXPECT_EQ(PrefGlobal.m_LabelType, 4);
            EXPECT_EQ(PrefGlobal.m_LabelAdjustSize, 0);
            EXPECT_EQ(PrefGlobal.m_LabelBackType, 0);
            EXPECT_EQ(DLabel::GetDefCol(&m_View), 0x123456u);
        }
    }
}

// The table page from its maker: the second tab, told when it shows, its
// layout committed by OK only.
TEST_F(DlgLabelTab, TablePageShownAndCommittedByOk)
{
    int shown = 0, hidden = 0, commits = 0;
    Tab::SetTablePageMaker([&](Tab&) {
        Tab::TablePage page;
        page.page = std::make_unique<VtnDialog>(366, "Print / Export");
        page.shown = [&] { ++shown; };
        page.hidden = [&] { ++hidden; };
        page.commit = [&] { ++commits; };
        return page;
    });
    for (int end : {IDCANCEL, IDOK}) {
        auto dlg = Open();
        ASSERT_EQ(dlg->Tabs().GetItemCount(), 2);
        VtnDialogDriver d(*dlg);
        d.SelectTab(Tab::IDC_TAB, 1);
        d.SelectTab(Tab::IDC_TAB, 0);
        d.Click(end);
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(commits, 1);
}

// The label table page: a column dragged on it is saved by OK, not by
// Cancel, and the next table loads it.
TEST_F(DlgLabelTab, OkSavesTheTablePagesLayout)
{
    auto* label = new DLabel(GPointDouble(0, 0, 0), 0.1f, -0.1f);
    label->m_Number = 1;
    m_Doc.CompInsert(label, 0, m_Doc.m_Root, 0);
    for (int end : {IDCANCEL, IDOK}) {
        auto dlg = Open();
        VtnDialogDriver(*dlg).SelectTab(Tab::IDC_TAB, 1);
        VtnDialog* page = dlg->TablePageDialog();
        ASSERT_NE(page, nullptr);
        VtnListCtrl& list = page->ListCtrl(1028);
        ASSERT_EQ(list.GetItemCount(), 1);
        std::vector<int> order = list.GetColumnOrder();
        std::rotate(order.begin(), order.end() - 1, order.end());  // the excess grade first
        list.SetColumnOrder(order);
        VtnDialogDriver(*dlg).Click(end);
        ::LabelTable table;
        table.LoadSettings();
        EXPECT_EQ(table.m_OrderVAL[::LabelTable::Accur - 1], end == IDOK ? 0 : ::LabelTable::Accur) << end;
    }
}

// The command is greyed while another modeless command runs, and ends with
// the stop of running commands as a Cancel does.
TEST_F(DlgLabelTab, GreyedBesideARunningCommandAndStopped)
{
    VtnCmdUI ui(Tab::ID);
    Tab::OnUpdate(m_Doc, ui);
    EXPECT_TRUE(ui.IsEnabled());
    Tab* dlg = Tab::Run(nullptr, m_Doc);
    ASSERT_NE(dlg, nullptr);
    Tab::OnUpdate(m_Doc, ui);
    EXPECT_FALSE(ui.IsEnabled());
    EXPECT_EQ(Tab::Run(nullptr, m_Doc), nullptr);
    VtnDialogDriver(dlg->StylePage()).SelectRow(Style::IDC_LABEL_TYPE, 0);
    EXPECT_EQ(PrefGlobal.m_LabelType, 0);
    CmdNonMod::StopAll(m_Doc);  // the dialog deletes itself
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(PrefGlobal.m_LabelType, 2);
}

TEST_F(DlgLabelStyle, BackgroundRuleTransparencyAndColour)
{
    auto dlg = Open();
    Style& page = dlg->StylePage();
    VtnDialogDriver d(page);
    EXPECT_EQ(d.Pos(Style::IDC_TRANSPARENCY), 0x80);
    EXPECT_EQ(page.m_BackColor.GetColor(), 0x203040u) << "the colour without its alpha";
    // Visibility by rule: none hides all three, the scene's colour shows
    // the transparency, a colour of its own shows the button too.
    const struct {
        int radio;
        bool transparency, button;
    } rules[] = {{Style::IDC_NO_BACK, false, false}, {Style::IDC_SCENE_BACK, true, false}, {Style::IDC_SPECIAL_BACK, true, true}};
    for (const auto& r : rules) {
        d.Click(r.radio);
        EXPECT_EQ(page.IsItemVisible(Style::IDC_TRANSPARENCY), r.transparency) << r.radio;
        EXPECT_EQ(page.IsItemVisible(Style::IDC_TRANSPARENCY_LABEL), r.transparency) << r.radio;
        EXPECT_EQ(page.IsItemVisible(Style::IDC_BACK_COLOR), r.button) << r.radio;
    }
    int before = m_View.m_Invalidations;
    d.Click(Style::IDC_SPECIAL_BACK);
    EXPECT_EQ(m_View.m_Invalidations, before) << "the rule it already had repaints nothing";
    d.SetPos(Style::IDC_TRANSPARENCY, 77);
    EXPECT_EQ(DLabel::GetDefColBack(&m_View), 0x4D203040u);
    EXPECT_GT(m_View.m_Invalidations, before);
    page.m_BackColor.SetColor(0x112233);
    EXPECT_EQ(DLabel::GetDefColBack(&m_View), 0x4D112233u) << "a new colour keeps the transparency";
    VtnDialogDriver(*dlg).Click(IDCANCEL);
    EXPECT_EQ(DLabel::GetDefColBack(&m_View), 0x80203040u);
}

// Preferences out of range (a hand-edited profile) open clamped; a zero
// alpha shows transparency 1.
TEST_F(DlgLabelStyle, OutOfRangePreferencesOpenClamped)
{
    PrefGlobal.m_LabelType = 9;
    PrefGlobal.m_LabelBackType = -3;
    PrefGlobal.m_LabelBackColDark = 0x00203040;
    auto dlg = Open();
    VtnDialogDriver d(dlg->StylePage());
    EXPECT_EQ(d.CurSel(Style::IDC_LABEL_TYPE), 4);
    EXPECT_EQ(d.Check(Style::IDC_NO_BACK), 1);
    EXPECT_EQ(d.Pos(Style::IDC_TRANSPARENCY), 1);
    VtnDialogDriver(*dlg).Click(IDCANCEL);
    EXPECT_EQ(PrefGlobal.m_LabelType, 9) << "Cancel gives back what was there";
}

}  // namespace
}  // namespace inspection_test

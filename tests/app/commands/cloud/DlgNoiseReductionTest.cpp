// The filter / explode clouds command on documents built in memory: the
// noise message, the explosion into parts in one undo step, the noise
// filter leaving whole clouds alone, large batches, the settings and the
// still-view budget replaced only while the dialog exists.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/commands/cloud/DlgNoiseReduction.h"
#include "core/cloud/GCloud.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/MemoryTreeCtrl.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnWndTree.h"
#include "tests/scene/document/DialogFixture.h"

namespace noise_test {
namespace {

using D = ::DlgNoiseReduction;

// A 5 x 5 x 5 block of points 0.1 apart from corner x0.
void AddBlob(GCloud& cloud, double x0)
{
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k)
                cloud.AddPointInMemory(GPointDouble(x0 + 0.1 * i, 0.1 * j, 0.1 * k));
}

// Named after the class it tests, hence its own namespace.
class DlgNoiseReduction : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        m_Budget = PrefGlobal.m_DispNbPtCloudStatic;
    }
    void TearDown() override
    {
        EXPECT_EQ(PrefGlobal.m_DispNbPtCloudStatic, m_Budget);
        DialogFixture::TearDown();
    }
    DCloud* AddCloud(int blobs, const char16_t* name = u"Scan")
    {
        auto* cloud = new GCloud(0);
        for (int b = 0; b < blobs; ++b)
            AddBlob(*cloud, 10.0 * b);
        auto* comp = new DCloud(cloud);
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    std::unique_ptr<D> Explode(const char* distance)
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        EXPECT_TRUE(dlg);
        VtnDialogDriver d(*dlg);
        d.Click(D::IDC_EXPLODE_DISTANCE);
        EXPECT_TRUE(d.Visible(D::IDC_MAX_DIST));
        EXPECT_FALSE(d.Visible(D::IDC_SLIDER));
        d.SetText(D::IDC_MAX_DIST, distance);
        return dlg;
    }
    int32_t m_Budget = 0;
    DCompTree m_Doc;
};

}  // namespace

TEST_F(DlgNoiseReduction, NoiseMessageCountsAndNeverDividesByZero)
{
    EXPECT_NE(D::NoiseMessage(123, 1234).find("123 points will be deleted; 10.0% of total number of points: 1234"),
              std::string::npos);
    EXPECT_NE(D::NoiseMessage(0, 0).find("0 points will be deleted; 0.0% of total"), std::string::npos);
}

TEST_F(DlgNoiseReduction, TwoBlobsExplodeIntoTwoCloudPartsInOneUndoStep)
{
    DCloud* scan = AddCloud(2);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    std::unique_ptr<D> dlg = Explode("0.5");
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_PREVIEW);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 2u);
    EXPECT_FALSE(scan->IsVisible(nullptr));
    EXPECT_NE(dlg->m_Message.find("exploded in 2 parts"), std::string::npos);
    EXPECT_FALSE(dlg->PreviewStale());
    d.Click(IDOK);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    ASSERT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 2u);
    for (unsigned long i = 0; i < 2; ++i) {
        auto* part = dynamic_cast<DCloud*>(m_Doc.m_GroupCloud->m_Children.GetAt(i));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetName().ToUtf8(), "Cloud part " + std::to_string(i + 1));
        EXPECT_EQ(part->m_Entity->GetNumber(), 125u);
    }
    EXPECT_TRUE(m_Doc.IsInTrash(scan));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    CIniFile ini{VtnString(u"DlgNoiseReduction")};
    EXPECT_EQ(ini.Load(VtnString(u"m_FilterType"), 0L, 5), 1L);
    EXPECT_NEAR(ini.Load(VtnString(u"m_MaxDist"), 0.0f, 5), 0.5, 1e-6);
    m_Doc.Undo(false);
    EXPECT_FALSE(m_Doc.IsInTrash(scan));
    EXPECT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 1u);
}

// More than 20 parts: the tree window is away during the insertion and back
// afterwards, with every part in it.
TEST_F(DlgNoiseReduction, MoreThanTwentyPartsRebuildTheTreeAtTheEnd)
{
    MemoryTreeCtrl control;
    VtnWndTree tree(&control, &m_Doc);
    m_Doc.m_WndTree = &tree;
    AddCloud(22);
    std::unique_ptr<D> dlg = Explode("0.5");
    VtnDialogDriver(*dlg).Click(IDOK);  // OK computes the stale preview first
    EXPECT_EQ(m_Doc.m_WndTree, &tree);
    EXPECT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 22u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    m_Doc.m_WndTree = nullptr;
}

// Small pieces: the dropped ones go at once; lowering the limit discards the
// preview (they cannot come back).
TEST_F(DlgNoiseReduction, SmallPiecesAreDroppedAndLoweringTheLimitDiscards)
{
    DCloud* scan = AddCloud(2);
    scan->m_Entity->AddPointInMemory(GPointDouble(50, 50, 50));
    std::unique_ptr<D> dlg = Explode("0.5");
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_PREVIEW);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 3u);  // two blobs and the lone point
    d.Click(D::IDC_DELETE_LESS);
    EXPECT_TRUE(d.Visible(D::IDC_LESS_THAN));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 2u);
    d.SetText(D::IDC_LESS_THAN, "0");
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_TRUE(dlg->PreviewStale());
    EXPECT_TRUE(scan->IsVisible(nullptr));
    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 0u);
}

// The noise filter replaces a cloud it thins and leaves a cloud it keeps
// whole untouched.
TEST_F(DlgNoiseReduction, NoiseFilterLeavesAWholeCloudUntouched)
{
    DCloud* scan = AddCloud(1);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    EXPECT_TRUE(d.Visible(D::IDC_SLIDER));
    EXPECT_FALSE(d.Visible(D::IDC_PREVIEW));
    d.SetPos(D::IDC_SLIDER, 0);
    EXPECT_NE(dlg->m_Message.find("0 points will be deleted"), std::string::npos) << dlg->m_Message;
    d.Click(IDOK);
    EXPECT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupCloud->m_Children.GetAt(0), scan);
    EXPECT_FALSE(m_Doc.IsInTrash(scan));
    EXPECT_TRUE(scan->IsVisible(nullptr));
}

// Scattered points far from a dense block are noise: OK puts the thinned
// cloud in the source's place, the source binned as "Original Scan".
TEST_F(DlgNoiseReduction, NoiseFilterReplacesAThinnedCloudInOneUndoStep)
{
    DCloud* scan = AddCloud(1);
    for (int i = 0; i < 6; ++i)
        scan->m_Entity->AddPointInMemory(GPointDouble(30.0 + 7.0 * i, 20.0 * (i % 2), 9.0 * i));
    const unsigned long before = scan->m_Entity->GetNumber();
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.SetPos(D::IDC_SLIDER, 90);
    ASSERT_GT(m_Doc.m_GroupTemp->m_Children.m_Count, 0u) << dlg->m_Message;
    d.Click(IDOK);
    ASSERT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 1u);
    auto* kept = dynamic_cast<DCloud*>(m_Doc.m_GroupCloud->m_Children.GetAt(0));
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, scan);
    EXPECT_EQ(kept->GetName().ToUtf8(), "Scan");
    EXPECT_LT(kept->m_Entity->GetNumber(), before);
    EXPECT_TRUE(m_Doc.IsInTrash(scan));
    EXPECT_EQ(scan->GetName().ToUtf8(), "Original Scan");
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupCloud->m_Children.GetAt(0), scan);
}

// The still-view budget is the higher one while the dialog exists, a save
// of the preferences meanwhile writes the user's value, and it is back after
// OK, Cancel and StopCommand.
TEST_F(DlgNoiseReduction, StillBudgetIsBackOnEveryExitAndNeverSavedSwapped)
{
    AddCloud(1);
    PrefGlobal.Load();
    const int32_t user = PrefGlobal.m_DispNbPtCloudStatic;
    for (int exit = 0; exit < 3; ++exit) {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(PrefGlobal.m_DispNbPtCloudStatic, PrefGlobal.m_DispNbPtClean);
        PrefGlobal.Save();
        EXPECT_EQ(PrefGlobal.m_DispNbPtCloudStatic, PrefGlobal.m_DispNbPtClean);
        EXPECT_EQ(CIniFile(VtnString(u"Preferences")).Load(VtnString(u"PREF_DispNbPtCloudStatic"), 0L, 5), long(user));
        VtnDialogDriver d(*dlg);
        if (exit == 0)
            d.Click(IDCANCEL);
        else if (exit == 1)
            dlg->StopCommand();
        else
            d.Click(IDOK);
        EXPECT_EQ(PrefGlobal.m_DispNbPtCloudStatic, user) << exit;
        EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    }
}

TEST_F(DlgNoiseReduction, SettingsOutOfRangeSelectNoMissingMode)
{
    CIniFile ini{VtnString(u"DlgNoiseReduction")};
    ini.Save(VtnString(u"m_FilterType"), 9, 5);
    ini.Save(VtnString(u"m_MaxDist"), 1e20f, 5);
    AddCloud(1);
    D dlg(m_Doc);
    EXPECT_EQ(dlg.m_FilterType, D::Noise);
    EXPECT_EQ(dlg.m_MaxDist, 0.0f);
    DCompTree empty;
    EXPECT_EQ(D::Start(empty), nullptr);  // no cloud selected: nothing opens
}

}  // namespace noise_test

// The label table without a window: the excess grades and their order,
// the column order kept across rebuilds, and the page over an in-memory
// list on a document of deviation labels: a dragged column keeps its place,
// sorting by the excess grade, renaming, the scope of the rows and the
// settings of each language.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands/inspection/LabelTable.h"
#include "platform/ui/VtnListCtrlMemory.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"
#include "tests/scene/document/SettingsFixture.h"

namespace inspection_test {
namespace {

using T = ::LabelTable;

class LabelTable : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        m_Language = PrefGlobal.m_Language;
        PrefGlobal.m_Language = 0;
    }
    void TearDown() override
    {
        PrefGlobal.m_Language = m_Language;
        SettingsFixture::TearDown();
    }
    DLabel* AddLabel(int number, float deviation, int kind = 0)
    {
        auto* label = new DLabel(GPointDouble(number, 0, 0), 0.1f, -0.1f);
        label->m_Number = number;
        label->m_Headline = deviation;
        label->m_LabelType = kind;
        for (int k = 0; k < 3; ++k) {
            label->m_RefPoint[k] = number + k;
            label->m_MeasPoint[k] = number + k + 0.5;
            label->m_Deviations[k] = 0.5;
        }
        m_Doc.CompInsert(label, 0, m_Doc.m_Root, 0);
        return label;
    }
    // The column titles in display order.
    static std::vector<std::string> Shown(const VtnListCtrl& list)
    {
        std::vector<std::string> titles;
        for (int c : list.GetColumnOrder())
            titles.push_back(list.GetColumnTitle(c));
        return titles;
    }
    static std::vector<std::string> Column(const VtnListCtrl& list, int column)
    {
        std::vector<std::string> cells;
        for (int r = 0; r < list.GetItemCount(); ++r)
            cells.push_back(list.GetItemText(r, column));
        return cells;
    }
    static int ColumnOf(const T& table, int type)
    {
        for (const T::Column& c : table.m_Columns)
            if (c.type == type)
                return c.index;
        return -1;
    }
    int m_Language = 0;
    DCompTree m_Doc;
};

TEST_F(LabelTable, ExcessGradesAndTheirOrder)
{
    const struct {
        double d;
        const char* grade;
    } cases[] = {{0.04, "+ +"}, {0.15, "+0.050 !"}, {-0.2, "-0.100 !"}, {0.005, ""},
                 {-0.02, "-"},   {0.07, "+ + +"},   {0.09, "+ + + +"}};
    for (const auto& c : cases)
        EXPECT_EQ(T::ExcessGrade(c.d, 0.1, -0.1), c.grade) << c.d;
    // Ascending on the excess column: below the low tolerance first, then
    // the grades from "- - - -" up, the empty grade, "+" .. "+ + + +", and
    // the excess above the high tolerance last.
    std::vector<std::string> rows = {"+0.050 !", "+ +", "-0.100 !", "", "- -", "+"};
    std::stable_sort(rows.begin(), rows.end(),
                     [](const std::string& a, const std::string& b) { return T::Compare(T::Accur, a, b, T::Accur) < 0; });
    EXPECT_EQ(rows, (std::vector<std::string>{"-0.100 !", "- -", "", "+", "+ +", "+0.050 !"}));
    std::vector<std::string> three = {"+ +", "+0.050 !", "-0.100 !"};
    std::stable_sort(three.begin(), three.end(),
                     [](const std::string& a, const std::string& b) { return T::Compare(T::Accur, a, b, T::Accur) < 0; });
    EXPECT_EQ(three, (std::vector<std::string>{"-0.100 !", "+ +", "+0.050 !"}));
    EXPECT_LT(T::Compare(T::Num, "2", "10", 1), 0);
    EXPECT_GT(T::Compare(T::Num, "2", "10", -1), 0);
    EXPECT_EQ(T::Compare(T::Name, "abc", "ABC", 2), 0);
}

TEST_F(LabelTable, ColumnOrder)
{
    std::vector<int> order;
    for (int t = 1; t <= T::TypeCount; ++t)
        order.push_back(t);
    // Only the reference coordinates: together, in X, Y, Z order, whatever
    // the stored order of REF_Y.
    order[T::RefY - 1] = 99;
    EXPECT_EQ(T::Columns({T::RefX, T::RefY, T::RefZ}, order), (std::vector<int>{T::RefX, T::RefY, T::RefZ}));
    // The high tolerance dragged to the end: the low one follows it.
    order[T::UTol - 1] = 20;
    const std::vector<int> shown = T::Columns({T::Num, T::DevTot, T::UTol, T::LTol, T::Accur}, order);
    EXPECT_EQ(shown, (std::vector<int>{T::Num, T::DevTot, T::Accur, T::LTol, T::UTol}))
        << "the tolerances side by side in their last relative order";
    EXPECT_EQ(T::DefaultTitle(T::MeasY), "Meas. Y");
    EXPECT_EQ(T::DefaultWidth(T::Comment), 140);
}

// The high tolerance dragged to the end of the shown list: after a rebuild
// the low tolerance sits beside it, and every other column where it was
// dragged; widths of a coordinate triple share their average.
TEST_F(LabelTable, ADraggedColumnKeepsItsPlaceAfterARebuild)
{
    AddLabel(1, 0.04f);
    T table;
    VtnListCtrlMemory list;
    table.FillList(list, &m_Doc);
    ASSERT_EQ(list.GetColumnCount(), 14);
    EXPECT_EQ(Shown(list).front(), "N\xC2\xB0");
    std::vector<int> order = list.GetColumnOrder();
    const int high = ColumnOf(table, T::UTol), excess = ColumnOf(table, T::Accur);
    order.erase(std::find(order.begin(), order.end(), high));
    order.push_back(high);
    // The excess grade dragged to the front as well.
    order.erase(std::find(order.begin(), order.end(), excess));
    order.insert(order.begin(), excess);
    list.SetColumnOrder(order);
    list.SetColumnWidth(ColumnOf(table, T::RefX), 91);
    table.FillList(list, &m_Doc);
    const std::vector<std::string> shown = Shown(list);
    ASSERT_EQ(shown.size(), 14u);
    EXPECT_EQ(shown.front(), "Excess");
    EXPECT_EQ(shown[1], "N\xC2\xB0");
    EXPECT_EQ(shown[shown.size() - 2], "Lo.tol");
    EXPECT_EQ(shown.back(), "Hi.tol");
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}))
        << "the rebuilt list shows its columns in list order";
    for (int t : {T::RefX, T::RefY, T::RefZ})
        EXPECT_EQ(list.GetColumnWidth(ColumnOf(table, t)), (91 + 55 + 55) / 3);
    // A third build with nothing moved changes nothing.
    table.FillList(list, &m_Doc);
    EXPECT_EQ(Shown(list), shown);
}

// Grades of three labels in +-0.1; a first click on the excess column
// chooses it for renaming, the next ones sort it, ascending then descending.
TEST_F(LabelTable, SortingOnTheExcessGrade)
{
    AddLabel(1, 0.04f);
    AddLabel(2, 0.15f);
    AddLabel(3, -0.2f);
    T table;
    table.m_Number = table.m_XYZRef = table.m_XYZMeas = table.m_XYZDev = table.m_TotDev = table.m_Tolerance = 0;
    table.m_Name = 1;
    VtnListCtrlMemory list;
    table.FillList(list, &m_Doc);
    ASSERT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"+ +", "+0.050 !", "-0.100 !"}));
    EXPECT_TRUE(table.ColumnClick(list, 1)) << "chosen for renaming";
    EXPECT_EQ(table.m_SelectedColumn, 1);
    EXPECT_FALSE(table.ColumnClick(list, 1));
    EXPECT_EQ(table.m_SortingType, T::Accur);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"-0.100 !", "+ +", "+0.050 !"}));
    table.ColumnClick(list, 1);
    EXPECT_EQ(table.m_SortingType, -T::Accur);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"+0.050 !", "+ +", "-0.100 !"}));
    // The sort holds through a rebuild while its column is shown.
    table.FillList(list, &m_Doc);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"+0.050 !", "+ +", "-0.100 !"}));
    EXPECT_EQ(table.m_SelectedColumn, -1);
    table.m_Accuracy = 0;
    table.FillList(list, &m_Doc);
    EXPECT_EQ(list.GetColumnCount(), 1);
    EXPECT_EQ(list.GetItemCount(), 3) << "the rows in label order, unsorted";
    // Clicks outside the list change nothing.
    EXPECT_FALSE(table.ColumnClick(list, 5));
    EXPECT_FALSE(table.ColumnClick(list, -1));
}

// Only deviation labels make rows; "Only visible labels" drops the hidden
// ones; with every option off there is neither column nor row.
TEST_F(LabelTable, RowsAreTheDeviationLabelsOfTheScope)
{
    AddLabel(2, 0.0f);
    AddLabel(1, 0.0f)->SetInvisible(false, nullptr);
    AddLabel(3, 0.0f, 1);
    T table;
    VtnListCtrlMemory list;
    table.FillList(list, &m_Doc);
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(list.GetItemText(0, ColumnOf(table, T::MeasY)), "2.500");
    table.m_WhichLabel = 1;
    table.FillList(list, &m_Doc);
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"2"}));
    EXPECT_EQ(table.CollectLabels(&m_Doc).size(), 2u) << "the label blocks still see the other kind";
    table.m_Number = table.m_XYZRef = table.m_XYZMeas = table.m_XYZDev = table.m_TotDev = table.m_Tolerance =
        table.m_Accuracy = 0;
    table.FillList(list, &m_Doc);
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
}

// A renamed title, the layout and the options are saved per language and
// loaded back; a damaged profile loads clamped.
TEST_F(LabelTable, SettingsPerLanguageRoundTripAndClamp)
{
    AddLabel(1, 0.0f);
    {
        T table;
        table.LoadSettings();
        VtnListCtrlMemory list;
        table.FillList(list, &m_Doc);
        table.ColumnClick(list, 0);
        table.Rename(list, "Nr" + std::string(200, 'x'));
        EXPECT_EQ(list.GetColumnTitle(0).size(), size_t(T::TitleLimit));
        table.Rename(list, "Nr");
        table.m_Name = 1;
        table.FillList(list, &m_Doc);
        EXPECT_EQ(list.GetColumnTitle(0), "Nr") << "the rename reaches the layout at the rebuild";
        table.ReadHeaderLayout(list);
        table.SaveSettings();
    }
    {
        T table;
        table.LoadSettings();
        EXPECT_EQ(table.m_TitleVAL[T::Num - 1], "Nr");
        EXPECT_EQ(table.m_Name, 1);
        PrefGlobal.m_Language = 1;
        EXPECT_EQ(T::Section(), "DlgLabelPrintB");
        T other;
        other.LoadSettings("Exzess");
        EXPECT_EQ(other.m_TitleVAL[T::Num - 1], "N\xC2\xB0") << "another language keeps its own titles";
        EXPECT_EQ(other.m_TitleVAL[T::Accur - 1], "Exzess");
        PrefGlobal.m_Language = 0;
    }
    {
        CIniFile ini{VtnString(u"DlgLabelPrintA")};
        ini.Save(VtnString(u"m_WidthVAL_NAME"), -40, 5);
        ini.Save(VtnString(u"m_WidthVAL_COMMENT"), 999999, 5);
        ini.Save(VtnString(u"m_OrderVAL_NUM"), -2000000000, 5);
        ini.Save(VtnString(u"m_SortingType"), 40, 5);
        ini.Save(VtnString(u"m_Number"), 7, 5);
        ini.Save(VtnString(u"m_WhichLabel"), -3, 5);
    }
    T table;
    table.LoadSettings();
    EXPECT_EQ(table.m_WidthVAL[T::Name - 1], 0);
    EXPECT_EQ(table.m_WidthVAL[T::Comment - 1], int(T::MaxWidth));
    EXPECT_EQ(table.m_OrderVAL[T::Num - 1], -1000);
    EXPECT_EQ(table.m_SortingType, 0);
    EXPECT_EQ(table.m_Number, 1);
    EXPECT_EQ(table.m_WhichLabel, 1);
    VtnListCtrlMemory list;
    table.FillList(list, &m_Doc);
    EXPECT_EQ(list.GetColumnTitle(0), "Nr");
}

}  // namespace
}  // namespace inspection_test

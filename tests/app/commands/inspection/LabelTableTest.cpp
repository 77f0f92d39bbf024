// The label table without a window: the excess grades and their order,
// the column order kept across rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/commands/inspection/LabelTable.h"

namespace {

using T = LabelTable;

TEST(LabelTable, ExcessGradesAndTheirOrder)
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

TEST(LabelTable, ColumnOrder)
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

}  // namespace

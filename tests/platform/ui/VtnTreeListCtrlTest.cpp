/*
 * Exercises the in-memory tree and list controls, first on their own and then as controls of a
 * dialog. Calls that act for the user pass through the registered callbacks, which can refuse a
 * change. Misuse, such as a stale item, a row out of range or a control of the wrong kind, raises
 * VtnUiError.
 */
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnListCtrlMemory.h"
#include "platform/ui/VtnTreeCtrlMemory.h"
#include "platform/ui/VtnUiError.h"

TEST(TreeCtrl, ItemsNestAndDeleteWithTheirChildren)
{
    VtnTreeCtrlMemory tree;
    VtnTreeItem clouds = tree.InsertItem("Clouds", 1, 1, 1001);
    VtnTreeItem meshes = tree.InsertItem("Meshes", 1, 1, 1002);
    VtnTreeItem scan = tree.InsertItem("scan", 2, 2, 7, clouds);
    VtnTreeItem first = tree.InsertItem("first", 2, 2, 8, clouds, VtnTreeFirst);
    // Given an item as position, the new one goes right after it, so the children read first, mid,
    // scan although scan was inserted before both.
    VtnTreeItem mid = tree.InsertItem("mid", 2, 2, 9, clouds, first);
    EXPECT_EQ(tree.GetRootItem(), clouds);
    EXPECT_EQ(tree.GetNextSiblingItem(clouds), meshes);
    EXPECT_EQ(tree.GetChildItem(clouds), first);
    EXPECT_EQ(tree.GetNextSiblingItem(first), mid);
    EXPECT_EQ(tree.GetNextSiblingItem(mid), scan);
    EXPECT_EQ(tree.GetParentItem(scan), clouds);
    EXPECT_EQ(tree.GetParentItem(clouds), nullptr);
    EXPECT_EQ(tree.GetItemData(mid), 9);
    EXPECT_EQ(tree.GetCount(), 5);

    tree.SelectItem(scan);
    EXPECT_TRUE(tree.DeleteItem(clouds));
    // Clouds takes its three children along: 5 - 4 = 1. The selected item was among them, so the
    // selection is cleared too.
    EXPECT_EQ(tree.GetCount(), 1);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_FALSE(tree.DeleteItem(scan));
    EXPECT_THROW(tree.GetItemText(scan), VtnUiError); // a stale handle is refused, not followed
}

TEST(TreeCtrl, SelectionAndLabelEditRunTheirRules)
{
    VtnTreeCtrlMemory tree;
    VtnTreeItem a = tree.InsertItem("a", 0, 0, 0), b = tree.InsertItem("b", 0, 0, 0);
    std::string log;
    // Refuses b, so the second UserSelect neither moves the selection nor reaches the changed
    // callback.
    tree.OnSelChanging([&](VtnTreeItem, VtnTreeItem n) { return n != b; });
    // The old item is null on the first selection, which the log shows as "0".
    tree.OnSelChanged([&](VtnTreeItem o, VtnTreeItem n) { log += (o ? "x" : "0") + tree.GetItemText(n) + " "; });
    tree.OnEndLabelEdit([](VtnTreeItem, const std::string& text) { return !text.empty(); });
    tree.UserSelect(a);
    tree.UserSelect(b);
    EXPECT_EQ(tree.GetSelectedItem(), a);
    EXPECT_EQ(log, "0a ");
    tree.UserEditLabel(a, "renamed");
    // The empty text is refused by the rule above, and the earlier label stays.
    tree.UserEditLabel(a, "");
    EXPECT_EQ(tree.GetItemText(a), "renamed");
    tree.SetItemHighlight(b, true);
    EXPECT_TRUE(tree.GetItemHighlight(b));
}

TEST(ListCtrl, ColumnsRowsAndSortingKeepEachRowsData)
{
    VtnListCtrlMemory list;
    list.InsertColumn(0, "N°", VtnListAlign::Right, 40);
    list.InsertColumn(1, "Dev.", VtnListAlign::Right, 55);
    // Inserting at 1 moves "Dev." to index 2. The display order becomes {0, 2, 1}: the new column
    // has index 1 but is shown last.
    list.InsertColumn(1, "Name", VtnListAlign::Left, 80);
    EXPECT_EQ(list.GetColumnTitle(2), "Dev.");
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{0, 2, 1}));
    const double dev[] = {0.3, -0.1, 0.2};
    for (int i = 0; i < 3; ++i) {
        const int row = list.InsertItem(i, std::to_string(i + 1));
        list.SetItemText(row, 2, std::to_string(dev[i]));
        // The row's data is its index into dev, which the sort below relies on.
        list.SetItemData(row, i);
    }
    // The comparison receives the rows' data, not their positions. Sorted by -0.1, 0.2, 0.3 the
    // data reads 1, 2, 0, so the top row is "2" and the last one holds 0.
    list.SortItems([&](intptr_t a, intptr_t b) { return dev[a] < dev[b] ? -1 : dev[a] > dev[b] ? 1 : 0; });
    EXPECT_EQ(list.GetItemText(0, 0), "2");
    EXPECT_EQ(list.GetItemData(2), 0);
    // Column 0 appears twice and 2 is missing, so this is no permutation of the columns.
    EXPECT_THROW(list.SetColumnOrder({0, 0, 1}), VtnUiError);
    EXPECT_THROW(list.GetItemText(3, 0), VtnUiError);
    int clicked = -1;
    list.OnColumnClick([&](int c) { clicked = c; });
    list.UserClickColumn(2);
    EXPECT_EQ(clicked, 2);
}

using DialogTrees = UiTest;

TEST_F(DialogTrees, TreeAndListControlsOfADialog)
{
    VtnDialog dlg(366, "Labels");
    dlg.AddTreeView(10).AddListView(11).AddEdit(12);
    dlg.Create();
    VtnTreeItem root = dlg.TreeCtrl(10).InsertItem("All", 0, 0, 0);
    EXPECT_EQ(dlg.TreeCtrl(10).GetRootItem(), root);
    dlg.ListCtrl(11).InsertColumn(0, "Name", VtnListAlign::Left, 80);
    EXPECT_EQ(dlg.ListCtrl(11).GetColumnCount(), 1);
    // Both numbers exist in the dialog, but 11 is a list and 12 an edit field; the kind must match
    // as well.
    EXPECT_THROW(dlg.TreeCtrl(11), VtnUiError);
    EXPECT_THROW(dlg.ListCtrl(12), VtnUiError);
}

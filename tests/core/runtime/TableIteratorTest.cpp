/*
 * Steps, jumps and measures distances with iterators over an index of two pages, then over an
 * empty index and over a plain pointer array. The two fixture tests share one table of 262244
 * elements and only read it, while the other tests build their own small data. A position is
 * checked by comparing the pointer under the iterator with the address of the item at the same
 * offset in the vector.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/runtime/TableIndex.h"
#include "core/runtime/TableIterator.h"

namespace {

const unsigned long MaxPage = 262144;

struct Item {
    unsigned long m_Index = 4000000000UL;
};

// One full page of 262144 slots and 100 elements in a second page, built once.
class TwoPages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The vector gets its full size at once, because the index points into it and a later
        // reallocation would leave those pointers dangling.
        items = new std::vector<Item>(MaxPage + 100);
        table = new TableIndexOf<Item>;
        for (Item& item : *items)
            table->RecordNewElm(&item);
    }
    static void TearDownTestSuite()
    {
        delete table;
        delete items;
        table = nullptr;
        items = nullptr;
    }
    static Item* At(unsigned long i) { return &(*items)[i]; }

    static std::vector<Item>* items;
    static TableIndexOf<Item>* table;
};

std::vector<Item>* TwoPages::items = nullptr;
TableIndexOf<Item>* TwoPages::table = nullptr;

TEST_F(TwoPages, TheWalkCrossesIntoTheNextPageAndEndsOnePastTheLast)
{
    ASSERT_EQ(table->GetPageCount(), 2UL);
    TableIteratorOf<Item> it(table, MaxPage - 2);
    EXPECT_EQ(*it, At(MaxPage - 2));
    ++it;
    EXPECT_EQ(*it, At(MaxPage - 1));
    EXPECT_EQ(it.GetPage(), 0UL);
    ++it;
    EXPECT_EQ(*it, At(MaxPage));
    EXPECT_EQ(it.GetPage(), 1UL);

    const TableIteratorOf<Item> end(table, table->GetCount());
    // A start beyond the count compares equal to the end: 262294 is treated like 262244.
    EXPECT_EQ(end, TableIteratorOf<Item>(table, table->GetCount() + 50));
    TableIteratorOf<Item> last = table->Last();
    EXPECT_EQ(*last, At(MaxPage + 99));
    EXPECT_EQ(++last, end);
    EXPECT_EQ(end - table->First(), static_cast<long>(table->GetCount()));
    EXPECT_EQ(table->First() - end, -static_cast<long>(table->GetCount()));
    EXPECT_EQ(end - end, 0);
}

TEST_F(TwoPages, MovesByACountAcrossPagesInBothDirections)
{
    struct Case {
        unsigned long from;
        long by;
    };
    const Case cases[] = {
        {0, 5},
        {10, static_cast<long>(MaxPage)},        // into the second page
        {MaxPage + 50, -static_cast<long>(MaxPage)},  // back into the first
        {MaxPage - 1, 1},
        {MaxPage, -1},
        {MaxPage + 99, -static_cast<long>(MaxPage + 99)},
    };
    for (const Case& c : cases) {
        TableIteratorOf<Item> it(table, c.from);
        // A negative step wraps in unsigned arithmetic and still lands right: 262194 plus -262144
        // gives 50.
        const unsigned long to = c.from + c.by;
        EXPECT_EQ(*(it + c.by), At(to)) << c.from << " + " << c.by;
        EXPECT_EQ((it + c.by) - it, c.by) << c.from << " + " << c.by;
        TableIteratorOf<Item> back(table, to);
        // Subtracting a negative step moves forward, here from 50 back to 262194.
        EXPECT_EQ(*(back - c.by), At(c.from)) << to << " - " << c.by;
    }
    TableIteratorOf<Item> it(table, MaxPage);
    --it;
    EXPECT_EQ(*it, At(MaxPage - 1));
    EXPECT_EQ(it.GetPage(), 0UL);
}

TEST(TableIterator, AnEmptyIndexGivesNullPointersAndAnEmptyWalk)
{
    TableIndexOf<Item> empty;
    TableIteratorOf<Item> first(&empty, 0);
    // The slot address itself is null, so it is compared and not dereferenced.
    EXPECT_EQ(first.GetSlot(), nullptr);
    EXPECT_EQ(first.GetPage(), 0UL);
    EXPECT_EQ(first, empty.End());
    EXPECT_EQ(empty.End() - empty.First(), 0);
}

TEST(TableIterator, WithoutAnIndexItWalksAContiguousArray)
{
    Item items[6];
    Item* slots[6];
    for (int i = 0; i < 6; ++i)
        slots[i] = &items[i];
    TableIteratorOf<Item> it(slots);
    EXPECT_EQ(*it, &items[0]);
    ++it;
    it += 3;
    EXPECT_EQ(*it, &items[4]);
    // The iterator stands at index 4 and the other at index 1, hence 3.
    EXPECT_EQ(it - TableIteratorOf<Item>(slots + 1), 3);
    it -= 4;
    EXPECT_EQ(*it, &items[0]);
}

} // namespace

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/runtime/TableIndex.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSlotMap.h"

namespace {

const unsigned long MaxPage = 262144;

struct Item {
    unsigned long m_Index = 0;
};

struct Layout {
    const char* name;
    unsigned long reserve;  // Reallocate before filling, 0 for none
    unsigned long fill;
    unsigned long removeTo;  // elements left after removing from the end
};

// The map must find the very slot the index's own look-up finds, at every
// position of every page shape a table takes: one small page, the growth
// past a full page, a run of full pages ending in a short one, room made
// ahead, and a table that shrank after removals.
TEST(TableSlotMap, FindsTheIndexsOwnSlotAndAgreesWithIsPresent)
{
    const Layout layouts[] = {
        {"one", 0, 1, 1},
        {"small page", 0, 33, 33},
        {"one full page", 0, MaxPage, MaxPage},
        {"full page and one", 0, MaxPage + 1, MaxPage + 1},
        {"run and a short page", 0, 3 * MaxPage + 5000, 3 * MaxPage + 5000},
        {"room made ahead", 2 * MaxPage + 7, 2 * MaxPage + 7, 2 * MaxPage + 7},
        {"shrunk", 0, 3 * MaxPage, MaxPage / 2 + 3},
        {"empty", 0, 10, 0},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<std::unique_ptr<Item>> items(layout.fill);
        TableIndexOf<Item> table;
        if (layout.reserve)
            table.Reallocate(layout.reserve);
        for (auto& item : items) {
            item = std::make_unique<Item>();
            table.RecordNewElm(item.get());
        }
        while (table.GetCount() > layout.removeTo)
            table.RemoveElm(table.GetAt(table.GetCount() - 1), 0);
        const unsigned long n = table.GetCount();
        ASSERT_EQ(n, layout.removeTo);

        const TableSlotMap<Item> map(table);
        Item stranger;
        TableIteratorOf<Item> it(&table, 0);
        unsigned long wrong = 0;
        for (unsigned long pos = 0; pos < n; ++pos, ++it) {
            Item* item = *it;
            wrong += map.Slot(pos) != it.GetSlot();
            wrong += !map.Holds(item, pos) || map.Holds(&stranger, pos);
            // An element that believes it sits elsewhere is not held there.
            wrong += map.Holds(item, pos == 0 ? n : pos - 1);
        }
        EXPECT_EQ(wrong, 0UL);
        // Removed elements keep stale positions past the count: not held.
        for (auto& item : items) {
            EXPECT_EQ(map.Holds(item.get(), item->m_Index), table.IsPresent(item.get()) != 0);
            if (HasFailure())
                break;
        }
        EXPECT_FALSE(map.Holds(&stranger, n));
    }
}

}  // namespace

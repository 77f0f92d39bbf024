/*
 * Drives TableIndex, a paged array of pointers whose elements carry their own position in m_Index,
 * through growth, removal, sorting, searching and swapping. The table writes m_Index when it adds
 * or moves an element, and the tests check that slot and stored position agree. Items are owned
 * outside the table and must outlive it, so the helpers allocate each one separately. An item that
 * goes back into a table first gets m_Index = NotInTable, so that it claims no position. The last
 * test repeats random operations on a plain vector and compares the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/TableIterator.h"

namespace {

const unsigned long MaxPage = 262144;
// Beyond the positions used in these tests, and still below 2^32 = 4294967296.
const unsigned long NotInTable = 4000000000UL;

struct Item {
    unsigned long m_Index = NotInTable;
    int key = 0;
    unsigned long origin = 0;  // where the item stood before a sort
};

// The arguments point at slots, not at items, hence the double indirection. Comparing instead of
// subtracting cannot overflow and yields only -1, 0 or 1, the answers WhereSort accepts.
int CompareKeys(const void* a, const void* b)
{
    const Item* x = *static_cast<Item* const*>(a);
    const Item* y = *static_cast<Item* const*>(b);
    return x->key < y->key ? -1 : (x->key > y->key ? 1 : 0);
}

// Items with stable addresses for an index to point at.
std::vector<std::unique_ptr<Item>> MakeItems(unsigned long n)
{
    std::vector<std::unique_ptr<Item>> items(n);
    for (unsigned long i = 0; i < n; ++i) {
        items[i] = std::make_unique<Item>();
        items[i]->key = static_cast<int>(i);
    }
    return items;
}

std::vector<unsigned long> PageSizes(const TableIndex& table)
{
    std::vector<unsigned long> sizes;
    for (unsigned long p = 0; p < table.GetPageCount(); ++p)
        sizes.push_back(table.GetPageSize(p));
    return sizes;
}

// The page layout of a grown index: pages of 32 to 262144 slots, powers of
// two, every one but the last full-size, the last element where count says.
void ExpectSoundLayout(const TableIndex& table)
{
    // Holds only for an index grown by adding elements: an empty one must own no page, so a table
    // with reserved room and no elements, such as big further down, would fail here.
    unsigned long sum = 0;
    for (unsigned long p = 0; p < table.GetPageCount(); ++p) {
        const unsigned long size = table.GetPageSize(p);
        EXPECT_GE(size, 32UL);
        EXPECT_LE(size, MaxPage);
        // A power of two has a single bit set, so clearing the lowest bit leaves zero: 64 & 63 is
        // 0, while 96 & 95 is 64.
        EXPECT_EQ(size & (size - 1), 0UL) << "page " << p;
        if (p + 1 < table.GetPageCount()) {
            EXPECT_EQ(size, MaxPage) << "page " << p;
        }
        sum += size;
    }
    EXPECT_EQ(table.GetCapacity(), sum);
    ASSERT_LE(table.GetCount(), table.GetCapacity());
    if (table.GetCount() > 0) {
        const unsigned long last = table.GetCount() - 1;
        // Plain division works because the pages before the last are full-size: with 262145
        // elements the last index is 262144, which is page 1, slot 0.
        EXPECT_EQ(table.GetLastPage(), last / MaxPage);
        EXPECT_EQ(table.GetLastSlot(), last % MaxPage);
    } else {
        EXPECT_EQ(table.GetPageCount(), 0UL);
    }
}

TEST(TableIndex, PagesDoubleFrom32SlotsUpTo262144ThenANewPageStarts)
{
    auto items = MakeItems(MaxPage + 1);
    TableIndexOf<Item> table;
    EXPECT_EQ(table.GetPageCount(), 0UL);
    for (unsigned long i = 0; i < items.size(); ++i) {
        ASSERT_EQ(table.RecordNewElm(items[i].get()), 1U);
        ASSERT_EQ(items[i]->m_Index, i);
        // Left empty except at the steps where the layout is worth checking: the first page is
        // full with 32 elements, the 33rd doubles it to 64, and element 262144 fills the largest
        // size.
        std::vector<unsigned long> expected;
        if (i == 0 || i == 31)
            expected = {32};
        else if (i == 32)
            expected = {64};
        else if (i == MaxPage - 1)
            expected = {MaxPage};
        if (!expected.empty()) {
            EXPECT_EQ(PageSizes(table), expected) << "after element " << i;
        }
    }
    // A full-size page is not doubled again: one more element opens a second page, which starts
    // small at 32 slots.
    EXPECT_EQ(PageSizes(table), (std::vector<unsigned long>{MaxPage, 32}));
    EXPECT_EQ(table.GetCount(), MaxPage + 1);
    for (unsigned long i : {0UL, 31UL, 32UL, MaxPage - 1, MaxPage})
        EXPECT_EQ(table[i], items[i].get());
    // The second page has 31 free slots, yet a position past the count reads as null: the count is
    // the limit, not the capacity.
    EXPECT_EQ(table[MaxPage + 1], nullptr);
    ExpectSoundLayout(table);
}

TEST(TableIndex, ReallocateMakesRoomInWholePagesAndKeepsTheElements)
{
    TableIndexOf<Item> big(600000);
    // Two full pages hold 524288, and the remaining 75712 slots round up to the next power of two,
    // 131072. Reserving room leaves the count at 0.
    EXPECT_EQ(PageSizes(big), (std::vector<unsigned long>{MaxPage, MaxPage, 131072}));
    EXPECT_EQ(big.GetCount(), 0UL);

    auto items = MakeItems(40);
    TableIndexOf<Item> table;
    for (auto& item : items)
        table.RecordNewElm(item.get());
    table.Reallocate(300000);
    // 300000 - 262144 = 37856, which rounds up to 65536; the first page grows from 64 slots to
    // full size.
    EXPECT_EQ(PageSizes(table), (std::vector<unsigned long>{MaxPage, 65536}));
    table.Reallocate(10);  // never below the count
    // The 40 elements set the floor, and 64 is the smallest page size that holds them.
    EXPECT_EQ(PageSizes(table), (std::vector<unsigned long>{64}));
    for (unsigned long i = 0; i < items.size(); ++i)
        EXPECT_EQ(table[i], items[i].get());
    ExpectSoundLayout(table);

    // A size no memory could hold is refused and the index left as it was.
    EXPECT_THROW(table.Reallocate(1UL << 60), E_NotEnoughMemory);
    // A failed request must change neither the layout nor the slots.
    EXPECT_EQ(PageSizes(table), (std::vector<unsigned long>{64}));
    EXPECT_EQ(table[39], items[39].get());

    table.Clear();
    EXPECT_EQ(table.GetCount(), 0UL);
    EXPECT_EQ(table.GetPageCount(), 0UL);
}

TEST(TableIndex, AnElementAlreadyAtItsStoredPositionIsNotAddedTwice)
{
    auto items = MakeItems(3);
    TableIndexOf<Item> table;
    table.RecordNewElm(items[0].get());
    table.RecordNewElm(items[1].get());
    // m_Index is 1 and slot 1 holds this very item, so the call adds nothing and returns 0.
    EXPECT_EQ(table.RecordNewElm(items[1].get()), 0U);
    EXPECT_EQ(table.GetCount(), 2UL);
    EXPECT_EQ(table.IsPresent(items[1].get()), 1);
    EXPECT_EQ(table.IsPresent(items[2].get()), 0);
    // A stale position that names another element is no proof of presence.
    items[2]->m_Index = 0;
    EXPECT_EQ(table.IsPresent(items[2].get()), 0);
    // Removal needs the same proof: slot 0 holds items[0], so nothing is removed, although m_Index
    // is in range.
    EXPECT_EQ(table.RemoveElm(items[2].get(), 0), 0U);
    EXPECT_EQ(table.GetCount(), 2UL);
}

TEST(TableIndex, RemovalMovesTheLastElementOrShiftsAndRenumbers)
{
    auto items = MakeItems(10);
    // With 0 the last element fills the hole, giving 0 1 2 9 4 5 6 7 8; with 1 the later ones
    // shift down, giving 0 1 2 4 5 6 7 8 9.
    for (long keepOrder : {0L, 1L}) {
        TableIndexOf<Item> table;
        for (auto& item : items)
            table.RecordNewElm(item.get());
        ASSERT_EQ(table.RemoveElm(items[3].get(), keepOrder), 1U);
        ASSERT_EQ(table.GetCount(), 9UL);
        // No page is smaller than 32 slots, so the shrink keeps the page.
        EXPECT_EQ(PageSizes(table), (std::vector<unsigned long>{32}));
        std::vector<Item*> expected;
        for (auto& item : items)
            expected.push_back(item.get());
        if (keepOrder) {
            expected.erase(expected.begin() + 3);
        } else {
            expected[3] = expected.back();
            expected.pop_back();
        }
        for (unsigned long i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(table[i], expected[i]) << "keepOrder " << keepOrder << " at " << i;
            EXPECT_EQ(expected[i]->m_Index, i) << "keepOrder " << keepOrder;
        }
        // The next pass puts the same items into a new table, so they must not keep positions from
        // this one.
        for (auto& item : items)
            item->m_Index = NotInTable;
    }
}

TEST(TableIndex, ByIndexRemovalChecksTheRangeAndTheLastRemovalFreesEveryPage)
{
    auto items = MakeItems(1);
    TableIndexOf<Item> table;
    table.RecordNewElm(items[0].get());
    EXPECT_EQ(table.RemoveElm(items[0].get(), 0), 1U);
    EXPECT_EQ(table.GetCount(), 0UL);
    EXPECT_EQ(table.GetPageCount(), 0UL);
    EXPECT_EQ(table.GetCapacity(), 0UL);
    // The index is usable again after being emptied.
    items[0]->m_Index = NotInTable;
    EXPECT_EQ(table.RecordNewElm(items[0].get()), 1U);
    EXPECT_EQ(items[0]->m_Index, 0UL);
}

TEST(TableIndex, ShrinksByHalfWhenBelowAThirdFull)
{
    auto items = MakeItems(100);
    TableIndexOf<Item> table;
    for (auto& item : items)
        table.RecordNewElm(item.get());
    ASSERT_EQ(table.GetCapacity(), 128UL);
    unsigned long n = 100;
    // Taking the last element each time moves no other, so items[i] stays at position i and the
    // loop at the end can compare directly. It stops with 43 left.
    while (n > 43)
        table.RemoveElm(items[--n].get(), 0);
    EXPECT_EQ(table.GetCapacity(), 128UL);  // 43 is not below 128 / 3
    table.RemoveElm(items[--n].get(), 0);
    EXPECT_EQ(table.GetCapacity(), 128UL);  // 42 is not below 42
    table.RemoveElm(items[--n].get(), 0);
    // 41 is the first count below 42, the whole part of 128 / 3, so the page halves to 64 and
    // still has 23 free slots.
    EXPECT_EQ(table.GetCapacity(), 64UL);
    for (unsigned long i = 0; i < n; ++i)
        EXPECT_EQ(table[i], items[i].get());
}

TEST(TableIndex, SortMergesPagesWithEqualElementsInPageOrder)
{
    const unsigned long n = 2 * MaxPage;
    auto items = MakeItems(n);
    std::mt19937 random(7);
    TableIndexOf<Item> table;
    for (unsigned long i = 0; i < n; ++i) {
        // Only 1000 keys for 524288 items, about 262 of each per page, so the merge meets equal
        // keys from both pages all along. The fixed seed repeats the same keys on each run.
        items[i]->key = static_cast<int>(random() % 1000);
        items[i]->origin = i;
        table.RecordNewElm(items[i].get());
    }
    ASSERT_EQ(PageSizes(table), (std::vector<unsigned long>{MaxPage, MaxPage}));
    table.Sort(CompareKeys);

    ASSERT_EQ(table.GetCount(), n);
    ExpectSoundLayout(table);
    for (unsigned long i = 0; i < n; ++i) {
        Item* item = table[i];
        ASSERT_EQ(item->m_Index, i);
        if (i == 0)
            continue;
        const Item* before = table[i - 1];
        ASSERT_LE(before->key, item->key) << i;
        // Only the page order of equal keys is promised: origin / MaxPage is the page an item came
        // from, and within one page equal items may change places.
        if (before->key == item->key) {
            ASSERT_LE(before->origin / MaxPage, item->origin / MaxPage) << i;
        }
    }
}

TEST(TableIndex, WhereSortFindsThePointerAnEqualElementOrTheInsertionPlace)
{
    // Keys 10, 20, 20, 30, 40 in one sorted index; other items share keys.
    auto items = MakeItems(5);
    const int keys[] = {10, 20, 20, 30, 40};
    TableIndexOf<Item> table;
    for (int i = 0; i < 5; ++i) {
        items[i]->key = keys[i];
        table.RecordNewElm(items[i].get());
    }
    Item probe;
    // The result is 2 when the very pointer is found, 1 when only an equal element is, and 0 when
    // neither is. pos is then the place found or, for 0, where the key would be inserted: 25 goes
    // to 3, between 20 and 30.
    struct Case {
        const char* what;
        Item* key;
        int probeKey;
        long result;
        long pos;
    };
    const Case cases[] = {
        {"before the first", &probe, 5, 0, 0},
        {"the first pointer", items[0].get(), 0, 2, 0},
        {"equal to the first only", &probe, 10, 1, 0},
        {"after the last", &probe, 50, 0, 5},
        {"the last pointer", items[4].get(), 0, 2, 4},
        {"equal to the last only", &probe, 40, 1, 4},
        {"inside, the pointer among equals", items[1].get(), 0, 2, 1},
        {"inside, the other pointer among equals", items[2].get(), 0, 2, 2},
        {"inside, equal to one", &probe, 30, 1, 3},
        {"inside, absent", &probe, 25, 0, 3},
    };
    for (const Case& c : cases) {
        // Only the probe takes a new key; writing probeKey into a table item would break the
        // sorted order the later cases rely on.
        if (c.key == &probe)
            probe.key = c.probeKey;
        // A value no search returns, so a pos that was never written is noticed.
        long pos = -7;
        EXPECT_EQ(table.WhereSort(c.key, CompareKeys, pos), c.result) << c.what;
        EXPECT_EQ(pos, c.pos) << c.what;
    }

    TableIndexOf<Item> empty;
    long pos = -7;
    EXPECT_EQ(empty.WhereSort(&probe, CompareKeys, pos), 0);
    EXPECT_EQ(pos, 0);

    // A comparison answering outside -1, 0, 1 is reported, never trusted.
    auto broken = [](const void*, const void*) { return 5; };
    pos = -7;
    // The very first comparison already answers 5, which is reported as 3.
    EXPECT_EQ(table.WhereSort(&probe, broken, pos), 3);
    auto brokenInside = [](const void* a, const void* b) {
        const int x = (*static_cast<Item* const*>(a))->key;
        const int y = (*static_cast<Item* const*>(b))->key;
        return y == 20 ? 9 : (x < y ? -1 : 1);
    };
    probe.key = 25;
    pos = -7;
    // Key 25 compares properly with the ends, 10 and 40. To place it between 20 and 30 the search
    // must meet a 20, where the answer is 9; a bad answer there gives -1 and leaves pos untouched.
    EXPECT_EQ(table.WhereSort(&probe, brokenInside, pos), -1);
    EXPECT_EQ(pos, -7);
}

TEST(TableIndex, SwapExchangesTheWholeContent)
{
    auto items = MakeItems(40);
    TableIndexOf<Item> a;
    TableIndexOf<Item> b;
    for (unsigned long i = 0; i < 40; ++i)
        a.RecordNewElm(items[i].get());
    // Items know their position but not their table, so m_Index stays right when the pages change
    // owner.
    TableIndexOf<Item>::Swap(a, b);
    EXPECT_EQ(a.GetCount(), 0UL);
    EXPECT_EQ(a.GetPageCount(), 0UL);
    EXPECT_EQ(b.GetCount(), 40UL);
    EXPECT_EQ(b.GetLastSlot(), 39UL);
    EXPECT_EQ(b[39], items[39].get());
}

// Look-ups by position find their page by a shift in the run of full-size
// pages and by a walk after it: both must agree with the iterator at every
// position, after growing over several pages, after a Reallocate that gives
// back full-size pages, and on both sides of a Swap.
TEST(TableIndex, LookUpAgreesWithTheIteratorOnEveryPageLayout)
{
    auto items = MakeItems(2 * MaxPage + 100);
    TableIndexOf<Item> table;
    for (auto& item : items)
        table.RecordNewElm(item.get());
    // A fatal check inside a lambda leaves only the lambda, so the test goes on to the next layout
    // after a failure.
    auto expectAll = [](const TableIndexOf<Item>& t, unsigned long count) {
        ASSERT_EQ(t.GetCount(), count);
        unsigned long i = 0;
        for (TableIteratorOf<Item> it = t.First(); i < count; ++it, ++i)
            ASSERT_EQ(t[i], *it) << "at " << i;
        EXPECT_EQ(t[count], nullptr);
        // Runs of slots read as arrays, from a page's start and from inside
        // it, end where the page ends.
        for (const unsigned long from : {0ul, 5ul}) {
            unsigned long pages = 0;
            for (unsigned long j = from; j < count; ++pages) {
                unsigned long run = 0;
                void* const* slot = t.GetSlotRun(j, run);
                ASSERT_GT(run, 0ul);
                // A run reaches the end of its page and can include unused slots, as on a last
                // page of 128 with 100 elements, so the count bounds the comparison too.
                for (unsigned long k = 0; k < run && j + k < count; ++k)
                    ASSERT_EQ(slot[k], t[j + k]) << "at " << j + k;
                j += run;
            }
            // Each run must reach its page end: one that stopped early would need another call and
            // raise the number above the page count. Starting at 5 only shortens the first run.
            EXPECT_EQ(pages, PageSizes(t).size()) << from;
        }
    };
    EXPECT_EQ(PageSizes(table), (std::vector<unsigned long>{MaxPage, MaxPage, 128}));
    expectAll(table, items.size());

    // Removing from the end keeps items[i] at position i for those that remain.
    for (unsigned long n = items.size(); n > 300000;)
        table.RemoveElm(items[--n].get(), 0);
    table.Reallocate(300000);
    EXPECT_EQ(PageSizes(table), (std::vector<unsigned long>{MaxPage, 65536}));
    expectAll(table, 300000);

    TableIndexOf<Item> small;
    for (unsigned long i = 0; i < 40; ++i) {
        // These items are still in the big table as well. That works because each takes the same
        // position in both, so one m_Index is true for either table.
        items[i]->m_Index = NotInTable;
        small.RecordNewElm(items[i].get());
    }
    TableIndexOf<Item>::Swap(table, small);
    expectAll(table, 40);
    expectAll(small, 300000);
}

// Random appends, removals in both modes, sorts and iterator walks, checked
// against a plain vector, growing past one full page and back to nothing.
TEST(TableIndex, AgreesWithAVectorModelAcrossPageBoundaries)
{
    const unsigned long total = MaxPage + 60000;
    auto items = MakeItems(total);
    std::vector<Item*> model;
    // Items outside the table, each with m_Index = NotInTable. Appends take from the front and
    // removals return to the back.
    std::deque<Item*> spare;
    for (auto& item : items)
        spare.push_back(item.get());
    TableIndexOf<Item> table;
    std::mt19937 random(12345);

    auto checkAll = [&]() {
        ASSERT_EQ(table.GetCount(), model.size());
        ExpectSoundLayout(table);
        unsigned long i = 0;
        for (TableIteratorOf<Item> it = table.First(), end = table.End(); it != end; ++it, ++i) {
            ASSERT_LT(i, model.size());
            ASSERT_EQ(*it, model[i]) << "at " << i;
            ASSERT_EQ(model[i]->m_Index, i) << "stored position at " << i;
        }
        ASSERT_EQ(i, model.size());
        ASSERT_EQ(table.End() - table.First(), static_cast<long>(model.size()));
        if (!model.empty()) {
            ASSERT_EQ(*table.Last(), model.back());
            for (int k = 0; k < 50; ++k) {
                const unsigned long a = random() % model.size();
                const unsigned long b = random() % model.size();
                // Jumps from the start to a, then by b - a, which may be negative, so iterator
                // moves cross page borders in both directions.
                TableIteratorOf<Item> it = table.First() + static_cast<long>(a);
                ASSERT_EQ(*it, model[a]);
                it += static_cast<long>(b) - static_cast<long>(a);
                ASSERT_EQ(*it, model[b]) << a << " -> " << b;
                ASSERT_EQ(table[b], model[b]);
            }
        }
    };

    auto removeAt = [&](unsigned long i, long keepOrder) {
        // Fetched first, because the model is changed below and the item is still needed
        // afterwards.
        Item* item = model[i];
        ASSERT_EQ(table.RemoveElm(item, keepOrder), 1U);
        if (keepOrder) {
            model.erase(model.begin() + static_cast<long>(i));
        } else {
            // Mirrors the table's unordered removal. When i is already the last position this
            // assigns an element to itself and then drops it.
            model[i] = model.back();
            model.pop_back();
        }
        // Needed before the item waits in spare: it will be appended again and must not claim its
        // former position.
        item->m_Index = NotInTable;
        spare.push_back(item);
    };

    unsigned long operations = 0;
    // appendPercent sets the share of appends, and one removal in orderedOneIn keeps the order. An
    // empty model turns a removal into an append, and an empty spare an append into a removal.
    auto step = [&](int appendPercent, unsigned orderedOneIn) {
        const int roll = static_cast<int>(random() % 100);
        if (roll < appendPercent && spare.size() > 1 && random() % 3000 == 0) {
            // Now and then a run in one call, long enough to cross pages
            // and be written by several workers.
            const unsigned long n = 1 + random() % std::min<unsigned long>(spare.size(), 70000);
            // A deque is not contiguous, so the pointers are copied into a vector to pass them as
            // one array.
            std::vector<Item*> run(spare.begin(), spare.begin() + static_cast<long>(n));
            spare.erase(spare.begin(), spare.begin() + static_cast<long>(n));
            table.RecordNewRun(run.data(), n);
            for (Item* item : run) {
                model.push_back(item);
                ASSERT_EQ(item->m_Index, model.size() - 1);
            }
        } else if ((roll < appendPercent || model.empty()) && !spare.empty()) {
            Item* item = spare.front();
            spare.pop_front();
            ASSERT_EQ(table.RecordNewElm(item), 1U);
            model.push_back(item);
            ASSERT_EQ(item->m_Index, model.size() - 1);
        } else if (!model.empty()) {
            const unsigned long i = random() % model.size();
            // Order-keeping removals shift up to the whole index: keep them rare.
            removeAt(i, random() % orderedOneIn == 0 ? 1 : 0);
        }
        // A full check walks the whole index, so it runs only once in 40000 steps.
        if (++operations % 40000 == 0)
            checkAll();
    };

    // Stops at 302144 elements, past the 262144 of one page. With 85 appends to 15 removals in 100
    // steps the table grows steadily while removals keep occurring.
    while (model.size() < total - 20000)
        step(85, 500);
    checkAll();
    ASSERT_GT(table.GetPageCount(), 1UL);

    for (unsigned long i = 0; i < model.size(); ++i)
        model[i]->key = static_cast<int>(random() % 5000);
    table.Sort(CompareKeys);
    // Only keys and positions are compared with this result, since the table's sort may order
    // equal keys differently.
    std::stable_sort(model.begin(), model.end(), [](const Item* a, const Item* b) { return a->key < b->key; });
    ASSERT_EQ(table.GetCount(), model.size());
    for (unsigned long i = 0; i < model.size(); ++i) {
        ASSERT_EQ(table[i]->key, model[i]->key) << i;
        ASSERT_EQ(table[i]->m_Index, i);
    }
    // Equal keys may come in another order within a page: follow the index.
    for (unsigned long i = 0; i < model.size(); ++i)
        model[i] = table[i];

    // Ordered removals straight after the sort, while two pages are in use, so shifts have to
    // carry elements across the page border.
    for (int k = 0; k < 50 && !model.empty(); ++k)
        removeAt(random() % model.size(), 1);
    checkAll();

    // Ten appends to ninety removals in 100 steps drain the table while it still grows now and
    // then. Ordered removals drop to one in 5000 because each may shift a large part of the index.
    while (!model.empty())
        step(10, 5000);
    checkAll();
    EXPECT_EQ(table.GetPageCount(), 0UL);
}

} // namespace

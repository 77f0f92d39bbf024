#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

struct Pair {
    int32_t a;
    int32_t b;
};

void Fill(TableCluster& store, int n)
{
    for (int i = 0; i < n; ++i) {
        const Pair value = {i, -i};
        store.New(&value);
    }
}

int32_t A(const TableCluster& store, unsigned long i)
{
    return static_cast<const Pair*>(store.GetElm(i))->a;
}

TEST(TableCluster, RejectsFewerThanThreeElementsPerPageOrEmptyElements)
{
    EXPECT_THROW(TableCluster(8, 2), E_InconsistentValue);
    EXPECT_THROW(TableCluster(0, 10), E_InconsistentValue);
    EXPECT_THROW(TableCluster(0, 10, 5, true), E_InconsistentValue);
    TableCluster smallest(8, 3);
    EXPECT_EQ(smallest.GetPerPage(), 3UL);
    EXPECT_EQ(smallest.GetCount(), 0UL);
    EXPECT_EQ(smallest.GetPageCount(), 0UL);
}

TEST(TableCluster, PreallocatedStoresUseWholePagesOfAtLeast100)
{
    TableCluster store(8, 10, 5, true);
    EXPECT_EQ(store.GetPerPage(), 100UL);
    EXPECT_EQ(store.GetCount(), 5UL);
    EXPECT_EQ(store.GetPageCount(), 1UL);
    for (unsigned long i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<const Pair*>(store.GetElm(i))->a | static_cast<const Pair*>(store.GetElm(i))->b, 0);
    EXPECT_EQ(store.GetElm(5), nullptr);

    TableCluster none(8, 200, 0, false);
    EXPECT_EQ(none.GetPageCount(), 0UL);
    TableCluster three(4, 200, 401, false);
    EXPECT_EQ(three.GetPageCount(), 3UL);
}

TEST(TableCluster, GrowingAddsPagesAndNeverMovesAnElement)
{
    TableCluster store(sizeof(Pair), 100);
    Fill(store, 100);
    EXPECT_EQ(store.GetPageCount(), 1UL);
    const void* first = store.GetElm(0);
    Pair* added = static_cast<Pair*>(store.New(true));
    EXPECT_EQ(store.GetPageCount(), 2UL);
    EXPECT_EQ(added->a, 0);
    EXPECT_EQ(added->b, 0);
    EXPECT_EQ(store.GetElm(0), first);
    EXPECT_EQ(store.GetElm(100), added);
    EXPECT_EQ(store.GetElm(101), nullptr);

    // A page whose byte size overflows is refused; the store stays empty.
    TableCluster huge(16, ~0UL / 8);
    EXPECT_THROW(huge.New(false), E_NotEnoughMemory);
    EXPECT_EQ(huge.GetCount(), 0UL);
    EXPECT_EQ(huge.GetPageCount(), 0UL);
}

TEST(TableCluster, DeleteMovesTheLastElementAndFreesAnEmptiedPage)
{
    TableCluster store(sizeof(Pair), 100);
    Fill(store, 101);
    ASSERT_EQ(store.GetPageCount(), 2UL);
    store.Delete(3);
    EXPECT_EQ(store.GetCount(), 100UL);
    EXPECT_EQ(store.GetPageCount(), 1UL);
    EXPECT_EQ(A(store, 3), 100);
    EXPECT_EQ(A(store, 99), 99);
    store.Delete(99);  // the last one: nothing to move
    EXPECT_EQ(store.GetCount(), 99UL);
    EXPECT_EQ(A(store, 98), 98);
    store.Delete(500);
    EXPECT_EQ(store.GetCount(), 99UL);
}

TEST(TableCluster, TruncateKeepsTheFirstElementsAndFreesThePagesPastThem)
{
    TableCluster store(sizeof(Pair), 4);
    Fill(store, 10);
    ASSERT_EQ(store.GetPageCount(), 3UL);
    const void* fourth = store.GetElm(4);
    store.Truncate(12);  // not below the count: nothing
    EXPECT_EQ(store.GetCount(), 10UL);
    store.Truncate(5);
    EXPECT_EQ(store.GetCount(), 5UL);
    EXPECT_EQ(store.GetPageCount(), 2UL);
    EXPECT_EQ(store.GetElm(4), fourth);
    EXPECT_EQ(A(store, 4), 4);
    EXPECT_EQ(store.GetElm(5), nullptr);
    store.Truncate(4);  // a page boundary: its page goes too
    EXPECT_EQ(store.GetPageCount(), 1UL);
    store.Truncate(0);
    EXPECT_EQ(store.GetPageCount(), 0UL);
    Fill(store, 6);
    EXPECT_EQ(A(store, 5), 5);
    EXPECT_EQ(store.GetPageCount(), 2UL);
}

TEST(TableCluster, GetIndexFindsTheElementHoldingAnAddress)
{
    TableCluster store(sizeof(Pair), 4);
    Fill(store, 10);
    const char* seventh = static_cast<const char*>(store.GetElm(7));
    EXPECT_EQ(store.GetIndex(seventh), 7);
    EXPECT_EQ(store.GetIndex(seventh + 5), 7);
    EXPECT_EQ(store.GetIndex(store.GetElm(9)), 9);
    int elsewhere = 0;
    EXPECT_EQ(store.GetIndex(&elsewhere), -1);
    // Inside the last page but past the last element.
    const char* pastLast = static_cast<const char*>(store.GetElm(9)) + sizeof(Pair);
    EXPECT_EQ(store.GetIndex(pastLast), -1);
}

TEST(TableCluster, AssignmentCopiesAndAppendingToItselfDoubles)
{
    TableCluster store(sizeof(Pair), 4);
    Fill(store, 6);
    TableCluster copy(sizeof(int32_t), 50);
    copy = store;
    EXPECT_EQ(copy.GetElementSize(), sizeof(Pair));
    EXPECT_EQ(copy.GetPerPage(), 4UL);
    ASSERT_EQ(copy.GetCount(), 6UL);
    EXPECT_NE(copy.GetElm(0), store.GetElm(0));
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_EQ(A(copy, i), static_cast<int32_t>(i));

    copy = copy;
    EXPECT_EQ(copy.GetCount(), 6UL);
    copy += copy;
    ASSERT_EQ(copy.GetCount(), 12UL);
    for (unsigned long i = 0; i < 12; ++i)
        EXPECT_EQ(A(copy, i), static_cast<int32_t>(i % 6));

    TableCluster words(sizeof(int32_t), 10);
    EXPECT_THROW(words += store, E_InconsistentValue);
    store.Clear();
    EXPECT_EQ(store.GetCount(), 0UL);
    EXPECT_EQ(store.GetPageCount(), 0UL);
    Fill(store, 1);
    EXPECT_EQ(A(store, 0), 0);
}

} // namespace

// Runs end at page ends, so every element keeps the address a one-by-one
// append gives it.
TEST(TableCluster, RunsFillPagesInPlace)
{
    TableCluster store(sizeof(Pair), 10);
    Fill(store, 4);
    unsigned long got = 0;
    Pair* run = static_cast<Pair*>(store.NewRun(100, got));
    EXPECT_EQ(got, 6UL);
    EXPECT_EQ(run, store.GetElm(4));
    for (unsigned long k = 0; k < got; ++k)
        run[k] = {int32_t(4 + k), 0};
    run = static_cast<Pair*>(store.NewRun(3, got));
    EXPECT_EQ(got, 3UL);
    EXPECT_EQ(run, store.GetElm(10));
    EXPECT_EQ(store.GetPageCount(), 2UL);
    EXPECT_EQ(store.NewRun(0, got), nullptr);
    EXPECT_EQ(got, 0UL);
    EXPECT_EQ(A(store, 9), 9);

    Fill(store, 3);
    EXPECT_EQ(store.GetCount(), 16UL);
    EXPECT_EQ(A(store, 15), 2);
}

TEST(TableCluster, AlignedPagesPutEveryElementOnItsBoundaryAndZeroWhenAsked)
{
    TableCluster store(128, 7);
    store.AlignPages(64);
    for (int i = 0; i < 20; ++i) {
        char* e = static_cast<char*>(store.New(i % 2 == 0));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e) % 64, 0u) << i;
        if (i % 2 == 0) {
            EXPECT_EQ(std::count(e, e + 128, 0), 128) << i;
        }
        std::fill(e, e + 128, static_cast<char>(i + 1));
    }
    EXPECT_EQ(store.GetPageCount(), 3UL);
    EXPECT_EQ(store.GetIndex(static_cast<char*>(store.GetElm(19)) + 127), 19);
    // A copy keeps the boundary.
    TableCluster copy(128, 7);
    copy = store;
    for (unsigned long i = 0; i < copy.GetCount(); ++i)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.GetElm(i)) % 64, 0u) << i;
    // Only before the first page, and only powers of two.
    EXPECT_THROW(store.AlignPages(64), E_InconsistentValue);
    TableCluster odd(8, 10);
    EXPECT_THROW(odd.AlignPages(48), E_InconsistentValue);
}

// Pages readied ahead are touched by a worker while the store keeps
// growing: the elements appended into them, a page freed by Delete, a copy
// and a Clear must all behave as in a store grown page by page.
// A store read all over takes huge pages only once it fills several: a
// small one is one page of its own size, never below the store's least.
TEST(TableCluster, RunPagesAreHugeOnlyForStoresOfSeveralHugePages)
{
    const unsigned long huge = TableCluster::HugePerPage(80);
    EXPECT_EQ(huge, 26214UL);
    EXPECT_EQ(TableCluster::HugePerPage(65535), 32UL);
    struct Case {
        unsigned short size;
        unsigned long expected, perPage;
    };
    for (const Case& c : {Case{80, 0, huge},  // not known
                          Case{80, 1, 3}, Case{80, 3, 3}, Case{80, 4, 4}, Case{80, 30017, 30017},
                          Case{80, 4 * huge - 1, 4 * huge - 1}, Case{80, 4 * huge, huge},
                          Case{80, 5000000, huge}, Case{65535, 127, 127}, Case{65535, 128, 32}})
        EXPECT_EQ(TableCluster::RunPerPage(c.size, c.expected), c.perPage) << c.size << " " << c.expected;
    // A store made so holds every expected element on its one page.
    TableCluster store(sizeof(Pair), TableCluster::RunPerPage(sizeof(Pair), 1000));
    Fill(store, 1000);
    EXPECT_EQ(store.GetPageCount(), 1UL);
}

TEST(TableCluster, PagesReadiedAheadServeTheElementsAppendedLater)
{
    VtnThreadPool::CreateGlobal(4);
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    for (unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        TableCluster store(sizeof(Pair), 4096);
        store.AlignPages(64);
        std::vector<const void*> addresses;
        for (int i = 0; i < 5 * 4096 + 7; ++i) {
            if (i % 4096 == 0)
                store.ReadyAhead(3 * 4096);
            const Pair value = {i, -i};
            addresses.push_back(store.New(&value));
        }
        // One worker gains nothing: no page is made before it is needed.
        // With several, a call made while the pages of the previous one are
        // still being touched is skipped, so how many pages stand ahead at
        // the end depends on the workers' pace: at most the two that the
        // last call asks beyond the six in use.
        if (workers == 1) {
            EXPECT_EQ(store.GetPageCount(), 6UL);
        } else {
            EXPECT_GE(store.GetPageCount(), 6UL);
            EXPECT_LE(store.GetPageCount(), 8UL);
        }
        for (unsigned long i = 0; i < addresses.size(); ++i) {
            ASSERT_EQ(store.GetElm(i), addresses[i]);
            ASSERT_EQ(A(store, i), static_cast<int32_t>(i));
            ASSERT_EQ(store.GetIndex(addresses[i]), static_cast<long>(i));
        }
        EXPECT_EQ(store.GetIndex(static_cast<const char*>(addresses.back()) + sizeof(Pair)), -1);

        TableCluster copy(sizeof(Pair), 4096);
        copy = store;
        EXPECT_EQ(copy.GetCount(), store.GetCount());
        EXPECT_EQ(copy.GetPageCount(), 6UL);
        EXPECT_EQ(A(copy, copy.GetCount() - 1), 5 * 4096 + 6);

        // Emptying the last used page frees it while the pages ahead stay.
        store.ReadyAhead(8 * 4096);
        for (int k = 0; k < 8; ++k)
            store.Delete(static_cast<unsigned int>(store.GetCount() - 1));
        EXPECT_EQ(store.GetCount(), 5UL * 4096 - 1);
        const Pair value = {-1, 1};
        for (int k = 0; k < 4096 + 2; ++k)
            store.New(&value);
        EXPECT_EQ(A(store, 5 * 4096 - 2), 5 * 4096 - 2);
        EXPECT_EQ(A(store, 6 * 4096), -1);
        store.ReadyAhead(4 * 4096);
        store.Clear();
        EXPECT_EQ(store.GetPageCount(), 0UL);
        EXPECT_EQ(store.GetElm(0), nullptr);
        store.New(&value);
        EXPECT_EQ(A(store, 0), -1);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

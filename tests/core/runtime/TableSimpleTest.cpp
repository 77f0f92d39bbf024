/*
 * Checks a pointer table that keeps its elements as one contiguous run, m_Count slots from m_Start
 * on, inside an array that can have free room at both ends. Most tests apply a single operation to
 * a small table and compare the order of the contents, often with capacity and start, because the
 * placement arithmetic is fixed here too. Later tests cover bisection in sorted tables, the typed
 * TableSimpleOf, and the block pools that supply tables and slot arrays. A long random run against
 * a deque then mixes the operations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "core/runtime/BlockPool.h"
#include "core/runtime/TableSimple.h"
#include "support/PointerTableTest.h"

namespace {

// A table of capacity 8 holding P(0)..P(n-1), built by appending.
void Fill(TableSimple& t, unsigned n)
{
    // The capacity is the caller's choice, and elements already in the table stay in front of the
    // new ones.
    for (unsigned i = 0; i < n; ++i)
        t.RecordNewElm_I(P(i), 0);
}

}  // namespace

TEST(TableSimple, FirstElementSetsCapacityOneAtBackAndFourAtFront)
{
    TableSimple back(0);
    back.RecordNewElm_I(P(0), 0);
    EXPECT_EQ(back.m_Capacity, 1u);
    EXPECT_EQ(back.m_Start, 0u);

    TableSimple front(0);
    front.RecordNewElm_I(P(0), 1);
    EXPECT_EQ(front.m_Capacity, 4u);
    // Slot 0 stays free for one more front insertion, and slots 2 and 3 for the back.
    EXPECT_EQ(front.m_Start, 1u);
    EXPECT_EQ(front.m_Slots[1], P(0));
}

TEST(TableSimple, EmptyTableTakesFrontElementInMiddleSlotWithoutReallocating)
{
    TableSimple t(8);
    void** slots = t.m_Slots;
    t.RecordNewElm_I(P(0), 1);
    EXPECT_EQ(t.m_Slots, slots);
    EXPECT_EQ(t.m_Start, 3u);
    EXPECT_EQ(t.m_Slots[3], P(0));
}

TEST(TableSimple, NinthElementDoublesAFullTableOfEight)
{
    TableSimple t(8);
    Fill(t, 9);
    EXPECT_EQ(t.m_Capacity, 16u);
    EXPECT_EQ(t.m_Start, 0u);
    EXPECT_EQ(Contents(t), Ps({0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(TableSimple, FrontInsertionIntoFullTableLeavesRoomAtBothEnds)
{
    TableSimple t(4);
    Fill(t, 4);
    t.RecordNewElm_I(P(9), 1);
    // Doubled to 8, the 4 old elements placed at trunc(4 / 1.5) = 2.
    EXPECT_EQ(t.m_Capacity, 8u);
    // The old elements take slots 2 to 5 and the new one goes just before them, which leaves slot
    // 0 and slots 6 and 7 free.
    EXPECT_EQ(t.m_Start, 1u);
    EXPECT_EQ(Contents(t), Ps({9, 0, 1, 2, 3}));
}

TEST(TableSimple, RemovalHalvesCapacityOnlyBelowAThird)
{
    TableSimple t(16);
    Fill(t, 16);
    while (t.m_Count > 5)
        t.RemoveElm(t.m_Count - 1, 0);
    // In whole numbers 16 / 3 is 5, so five elements keep the array and the fourth is the first
    // count below the limit.
    EXPECT_EQ(t.m_Capacity, 16u);
    t.RemoveElm(t.m_Count - 1, 0);
    EXPECT_EQ(t.m_Capacity, 8u);
    EXPECT_EQ(t.m_Start, 0u);
    EXPECT_EQ(Contents(t), Ps({0, 1, 2, 3}));
}

TEST(TableSimple, RemovingTheOnlyElementFreesArraysOfThreeSlotsOrMore)
{
    for (unsigned long capacity : {1ul, 2ul, 3ul, 8ul}) {
        TableSimple t(capacity);
        t.RecordNewElm_I(P(0), 0);
        // The suffix selects the overload that takes an index, since a plain 0 would convert to a
        // null pointer just as well.
        EXPECT_EQ(t.RemoveElm(0ul, 0), 1);
        EXPECT_EQ(t.m_Capacity, capacity >= 3 ? 0u : capacity) << capacity;
        EXPECT_EQ(t.m_Slots == nullptr, capacity >= 3) << capacity;
    }
}

TEST(TableSimple, RemoveElmKeepsOrderByMovingTheShorterSide)
{
    struct Case {
        unsigned long index;
        long keepOrder;
        std::vector<void*> expected;
    };
    // Removing index 0 keeps the order even without keepOrder, because the start can simply
    // advance. Index 1 without keepOrder is filled by the last element, 6. With keepOrder, index 4
    // has two elements behind it and four before it, so the two behind are the shorter side.
    const Case cases[] = {
        {0, 0, Ps({1, 2, 3, 4, 5, 6})},
        {1, 0, Ps({0, 6, 2, 3, 4, 5})},
        {6, 0, Ps({0, 1, 2, 3, 4, 5})},
        {1, 1, Ps({0, 2, 3, 4, 5, 6})},
        {4, 1, Ps({0, 1, 2, 3, 5, 6})},
    };
    for (const Case& c : cases) {
        TableSimple t(8);
        Fill(t, 7);
        EXPECT_EQ(t.RemoveElm(c.index, c.keepOrder), 1);
        EXPECT_EQ(Contents(t), c.expected) << c.index << " " << c.keepOrder;
    }
    // Element 1 of 7 moves the one element before it: the start advances.
    TableSimple t(8);
    Fill(t, 7);
    t.RemoveElm(1ul, 1);
    EXPECT_EQ(t.m_Start, 1u);
}

TEST(TableSimple, RemoveElmPastTheCountChangesNothing)
{
    TableSimple t(8);
    Fill(t, 3);
    // Index 3 has a slot in the array but no element, as the count is 3.
    EXPECT_EQ(t.RemoveElm(3ul, 0), 0);
    EXPECT_EQ(Contents(t), Ps({0, 1, 2}));
    EXPECT_EQ(t.m_Capacity, 8u);
}

TEST(TableSimple, RecordPosShiftsTheFrontWhenTheBackIsFull)
{
    TableSimple t(8);
    Fill(t, 8);
    // Each removal at the front advances the start by one; the five elements left are too many for
    // the array to shrink.
    for (int i = 0; i < 3; ++i)
        t.RemoveElm(0ul, 0);
    ASSERT_EQ(t.m_Start, 3u);
    ASSERT_EQ(t.m_Capacity, 8u);
    // The position counts elements, not slots, so 2 lies between P(4) and P(5). As slot 7 is
    // taken, P(3) and P(4) move down one slot and the start goes from 3 to 2.
    EXPECT_EQ(t.RecordPos(P(9), 2, 0), 1);
    EXPECT_EQ(t.m_Start, 2u);
    EXPECT_EQ(Contents(t), Ps({3, 4, 9, 5, 6, 7}));
    EXPECT_EQ(t.m_Slots[7], P(7));  // the back side did not move
}

TEST(TableSimple, RecordPosInFullTableGrowsAndInserts)
{
    TableSimple t(4);
    Fill(t, 4);
    EXPECT_EQ(t.RecordPos(P(9), 1, 0), 1);
    EXPECT_EQ(Contents(t), Ps({0, 9, 1, 2, 3}));
    // The start after the growth is left open; what must hold is that the run ends inside the
    // array.
    EXPECT_LE(t.m_Start + t.m_Count, t.m_Capacity);
}

TEST(TableSimple, RecordPosReturnValues)
{
    TableSimple t(8);
    Fill(t, 3);
    EXPECT_EQ(t.RecordPos(P(9), 1, 2), 0);  // noDuplicate other than 0 or 1
    EXPECT_EQ(t.RecordPos(P(1), 1, 1), 0);  // already present
    EXPECT_EQ(Contents(t), Ps({0, 1, 2}));
    EXPECT_EQ(t.RecordPos(P(1), 0, 0), 1);  // duplicates allowed with 0
    // A result of 0 does not prove that nothing was recorded: it covers the refusals above and
    // also this append.
    EXPECT_EQ(t.RecordPos(P(8), 100, 0), 0);  // past the count: appended
    EXPECT_EQ(Contents(t), Ps({1, 0, 1, 2, 8}));
}

TEST(TableSimple, InsertAndRecordNewElmRefuseDuplicates)
{
    TableSimple t;
    EXPECT_EQ(t.insert(P(0)), 1u);
    EXPECT_EQ(t.insert(P(0)), 0u);
    EXPECT_EQ(t.RecordNewElm(P(0), 1), 0u);
    EXPECT_EQ(t.RecordNewElm(P(1), 1), 1u);
    EXPECT_EQ(Contents(t), Ps({1, 0}));
    // The result is the address of the slot, and P(0) became element 1 when P(1) was put in front
    // of it.
    EXPECT_EQ(t.IsPresent(P(0)), t.m_Slots + t.m_Start + 1);
    EXPECT_EQ(t.IsPresent(P(5)), nullptr);
}

// A table emptied for the next fill keeps its array; what it held before is
// gone for the look-ups, and appending starts again at the first slot even
// when front insertions had moved the start.
TEST(TableSimple, EmptyKeepsTheArrayAndForgetsTheElements)
{
    TableSimple t(8);
    Fill(t, 3);
    t.RecordNewElm_I(P(9), 1);
    ASSERT_GT(t.m_Start, 0u);
    // Taken after the front insertion, so that only a reallocation by Empty or by the append after
    // it would show.
    void** slots = t.m_Slots;
    t.Empty();
    EXPECT_EQ(t.m_Count, 0u);
    EXPECT_EQ(t.IsPresent(P(0)), nullptr);
    EXPECT_EQ(t.RecordNewElm(P(1)), 1u);
    EXPECT_EQ(t.m_Slots, slots);
    EXPECT_EQ(t.m_Start, 0u);
    EXPECT_EQ(Contents(t), Ps({1}));
}

TEST(TableSimple, InitPlacesElementsWithRoomAtBothEnds)
{
    std::vector<void*> ten = Ps({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    TableSimple t(3);
    t.Init(ten.data(), 10);
    EXPECT_EQ(t.m_Capacity, 32u);
    // Both starts in this test match trunc(free slots / 1.5): 22 / 1.5 gives 14 here, and 16 / 1.5
    // gives 10 for the empty table below.
    EXPECT_EQ(t.m_Start, 14u);
    EXPECT_EQ(Contents(t), ten);
    t.Init(nullptr, 0);
    EXPECT_EQ(t.m_Capacity, 16u);
    EXPECT_EQ(t.m_Start, 10u);
    EXPECT_EQ(t.m_Count, 0u);
}

TEST(TableSimple, LastInLastOutKeepsTheLatestElements)
{
    TableSimple t;
    Fill(t, 3);
    for (uintptr_t i = 3; i < 40; ++i) {
        // Each call drops the first element and appends the new one, so the count stays at 3 while
        // the values move on: i = 3 leaves 1, 2, 3.
        t.LastInLastOut(P(i));
        ASSERT_EQ(Contents(t), Ps({i - 2, i - 1, i}));
    }
    TableSimple empty;
    // With nothing to drop, the call only appends.
    empty.LastInLastOut(P(0));
    EXPECT_EQ(Contents(empty), Ps({0}));
}

TEST(TableSimple, AppendingCopiesAndSelfAppendDoubles)
{
    TableSimple a;
    Fill(a, 3);
    TableSimple b;
    b.RecordNewElm_I(P(7), 0);
    a += b;
    EXPECT_EQ(Contents(a), Ps({0, 1, 2, 7}));
    // Source and target are the same table, so the elements to copy must be settled before the
    // count and the array change; four become exactly eight.
    a += a;
    EXPECT_EQ(Contents(a), Ps({0, 1, 2, 7, 0, 1, 2, 7}));
    EXPECT_EQ(a.m_Capacity, 8u);

    TableSimple empty(0);
    empty += b;
    EXPECT_EQ(empty.m_Capacity, 1u);
    EXPECT_EQ(Contents(empty), Ps({7}));
}

TEST(TableSimple, CopiesKeepSlotsAndAreIndependent)
{
    TableSimple a(8);
    a.RecordNewElm_I(P(0), 1);
    a.RecordNewElm_I(P(1), 0);
    TableSimple copy(a);
    EXPECT_EQ(copy.m_Capacity, 8u);
    // A copy reproduces the free room at both ends as well as the elements.
    EXPECT_EQ(copy.m_Start, a.m_Start);
    EXPECT_NE(copy.m_Slots, a.m_Slots);
    EXPECT_EQ(Contents(copy), Contents(a));

    TableSimple assigned;
    assigned = a;
    // Self-assignment must not release the array it is about to copy from.
    assigned = assigned;
    EXPECT_EQ(Contents(assigned), Ps({0, 1}));
    a.RecordNewElm_I(P(2), 0);
    EXPECT_EQ(Contents(assigned), Ps({0, 1}));

    TableSimple::Swap(a, assigned);
    EXPECT_EQ(Contents(a), Ps({0, 1}));
    EXPECT_EQ(Contents(assigned), Ps({0, 1, 2}));
}

TEST(TableSimple, NewTablesComeFromTheirPoolAndDestroyGivesThemBack)
{
    BlockPool& pool = TableSimple::GetBlockPool();
    // The pool is shared by all tables, so the test compares against the count at its start and
    // not against zero.
    unsigned long before = pool.GetUsedCount();
    TableSimple* t = new TableSimple(4);
    EXPECT_TRUE(pool.Contains(t));
    EXPECT_EQ(pool.GetUsedCount(), before + 1);
    t->RecordNewElm_I(P(0), 0);
    TableSimple::Destroy(t);
    EXPECT_EQ(pool.GetUsedCount(), before);
    TableSimple::Destroy(nullptr);

    TableSimpleOf<int>* typed = new TableSimpleOf<int>(2);
    // The typed table draws from the same pool, and a plain delete returns its block just as
    // Destroy does.
    EXPECT_TRUE(pool.Contains(typed));
    delete typed;
    EXPECT_EQ(pool.GetUsedCount(), before);

    TableSimple* many = new TableSimple[3];
    // Array new bypasses the pool.
    EXPECT_FALSE(pool.Contains(many));
    delete[] many;
}

TEST(TableSimple, SlotArraysUseTheSizeClassOfTheirByteSize)
{
    // 8-byte slots: 1 slot -> 8-byte class, 16 slots -> 128, 9 or 32 slots -> C heap.
    struct Case {
        unsigned long capacity;
        // Zero stands for no pool. Three slots take 24 bytes and are served by the 32-byte class,
        // while nine slots take 72 bytes and get no pool at all.
        unsigned long poolSize;
    };
    for (Case c : {Case{1, 8}, Case{2, 16}, Case{3, 32}, Case{8, 64}, Case{16, 128}, Case{9, 0}, Case{32, 0}}) {
        TableSimple t(c.capacity);
        BlockPool* pool = BlockPoolForSize(static_cast<unsigned int>(c.capacity * sizeof(void*)));
        if (c.poolSize) {
            ASSERT_NE(pool, nullptr) << c.capacity;
            EXPECT_EQ(pool->GetElementSize(), c.poolSize);
            EXPECT_TRUE(pool->Contains(t.m_Slots)) << c.capacity;
        } else {
            EXPECT_EQ(pool, nullptr) << c.capacity;
        }
    }
}

namespace {

// Both arguments are addresses of slots that hold pointers, as with qsort on an array of pointers,
// hence the two dereferences. The key comes in the same form, so the order of the arguments is all
// that tells them apart. The answer has to be -1, 0 or 1, because FindSorted reports other values
// as errors.
int CompareInts(const void* key, const void* slot)
{
    int a = **static_cast<int* const*>(key);
    int b = **static_cast<int* const*>(slot);
    return a < b ? -1 : a > b ? 1 : 0;
}

int CompareBroken(const void*, const void*)
{
    return 5;
}

// Compares 1 (after) against element 0 and 5 everywhere else.
int CompareBrokenInside(const void* key, const void* slot)
{
    int b = **static_cast<int* const*>(slot);
    (void)key;
    // The answers for 0 and 90, the two ends of the table, place the key between them, so the
    // invalid 5 first turns up for an element inside.
    return b == 0 ? 1 : b == 90 ? -1 : 5;
}

}  // namespace

TEST(TableSimple, FindSortedReportsPointerEqualKeyOrInsertionPoint)
{
    // Values 10 20 20 30 40 40 50; v[k] are the stored objects.
    int v[] = {10, 20, 20, 30, 40, 40, 50};
    TableSimple t;
    for (int& x : v)
        t.RecordNewElm_I(&x, 0);
    int k5 = 5, k20 = 20, k35 = 35, k50 = 50, k60 = 60, k10 = 10;

    struct Case {
        void* key;
        // 0 means absent, 1 an equal element under another pointer, 2 the very pointer asked for.
        // The position is that of the element found or, for 0, the index where the key would keep
        // the order.
        long result;
        long pos;
    };
    // The values 20 and 40 are stored twice, so bisection can hit the twin first; to answer 2 the
    // search must also look at the equal neighbours. The key 35 falls between 30 at index 3 and 40
    // at index 4 and so reports 4.
    const Case cases[] = {
        {&k5, 0, 0},  {&k60, 0, 7}, {&k35, 0, 4},   // absent: insertion index
        {&v[0], 2, 0}, {&v[6], 2, 6}, {&v[3], 2, 3},  // the pointer itself
        {&v[2], 2, 2}, {&v[5], 2, 5}, {&v[4], 2, 4},
        {&k10, 1, 0}, {&k50, 1, 6},                 // only an equal element
    };
    for (const Case& c : cases) {
        // No case expects -7, so a call that leaves the position unwritten is noticed.
        long pos = -7;
        EXPECT_EQ(t.FindSorted(c.key, CompareInts, &pos), c.result) << *static_cast<int*>(c.key);
        EXPECT_EQ(pos, c.pos) << *static_cast<int*>(c.key);
    }
    long pos = -7;
    EXPECT_EQ(t.FindSorted(&k20, CompareInts, &pos), 1);
    // Either 20 is a correct answer; which one comes back depends on where the bisection lands.
    EXPECT_TRUE(pos == 1 || pos == 2);

    TableSimple empty;
    EXPECT_EQ(empty.FindSorted(&k5, CompareInts, &pos), 0);
    EXPECT_EQ(pos, 0);
}

TEST(TableSimple, FindSortedWithEqualLastElementOfAnotherPointer)
{
    int v[] = {1, 4, 4};
    int key = 4;
    TableSimple t;
    for (int& x : v)
        t.RecordNewElm_I(&x, 0);
    long pos = -1;
    EXPECT_EQ(t.FindSorted(&key, CompareInts, &pos), 1);
    // Index 1 is equal too, but the last element is the one reported.
    EXPECT_EQ(pos, 2);
}

TEST(TableSimple, FindSortedRejectsComparisonsOutsideMinusOneToOne)
{
    int v[] = {0, 40, 50, 60, 90};
    TableSimple t;
    for (int& x : v)
        t.RecordNewElm_I(&x, 0);
    int key = 45;
    long pos = 99;
    EXPECT_EQ(t.FindSorted(&key, CompareBroken, &pos), 3);
    EXPECT_EQ(t.FindSorted(&key, CompareBrokenInside, &pos), -1);
    // Neither failure touches the position, so a caller has to look at the result before using it.
    EXPECT_EQ(pos, 99);
}

TEST(TableSimple, RemoveElmByPointerInSortedTable)
{
    int v[] = {10, 20, 20, 30, 40};
    int other20 = 20;
    TableSimple t;
    for (int& x : v)
        t.RecordNewElm_I(&x, 0);
    // An equal element of another pointer is not the pointer: nothing removed.
    EXPECT_EQ(t.RemoveElm(&other20, 0, CompareInts), 0u);
    EXPECT_EQ(t.m_Count, 5u);
    // Found by bisection, removed in order even though keepOrder is 0.
    EXPECT_EQ(t.RemoveElm(&v[1], 0, CompareInts), 1u);
    EXPECT_EQ(Contents(t), (std::vector<void*>{&v[0], &v[2], &v[3], &v[4]}));
    // A comparison that answers nonsense falls back to the linear search.
    EXPECT_EQ(t.RemoveElm(&v[0], 0, CompareBroken), 1u);
    EXPECT_EQ(Contents(t), (std::vector<void*>{&v[2], &v[3], &v[4]}));
    // Without a comparison the last element fills the hole.
    t.RecordNewElm_I(&other20, 1);
    EXPECT_EQ(t.RemoveElm(&v[3], 0), 1u);
    EXPECT_EQ(Contents(t), (std::vector<void*>{&other20, &v[2], &v[4]}));
    EXPECT_EQ(t.RemoveElm(&v[3], 0), 0u);
}

TEST(TableSimpleOf, OutOfRangeIndexGivesASharedNullSlot)
{
    int a = 1, b = 2;
    TableSimpleOf<int> t;
    t.RecordNewElm_I(&a, 0);
    EXPECT_EQ(t[0], &a);
    EXPECT_EQ(t[1], nullptr);
    EXPECT_EQ(t.GetAt(1), nullptr);
    t[1] = &b;  // a careless write must not leak into the next read
    // The non-const operator returns a reference, so an index out of range still needs a real slot
    // to refer to. That slot is set back to null on such an access, which is why the write above
    // is not seen here.
    EXPECT_EQ(t[5], nullptr);
    TableSimpleOf<int> other;
    EXPECT_EQ(&other[0], &t[1]);
    const TableSimpleOf<int>& c = t;
    EXPECT_EQ(c[0], &a);
    EXPECT_EQ(c[3], nullptr);
}

namespace {

struct Tracked {
    static std::vector<int>* order;
    static TableSimpleOf<Tracked>* table;
    static std::vector<unsigned long>* countsSeen;
    int id;
    bool fail;
    // Destructors are noexcept by default, and without noexcept(false) the throw would end the
    // program before DeleteAll could catch it.
    ~Tracked() noexcept(false)
    {
        order->push_back(id);
        countsSeen->push_back(table->m_Count);
        if (fail)
            throw 1;
    }
};
std::vector<int>* Tracked::order;
TableSimpleOf<Tracked>* Tracked::table;
std::vector<unsigned long>* Tracked::countsSeen;

}  // namespace

TEST(TableSimpleOf, DeleteAllDeletesLastFirstAndSurvivesAThrowingDeletion)
{
    std::vector<int> order;
    std::vector<unsigned long> counts;
    TableSimpleOf<Tracked> t;
    Tracked::order = &order;
    Tracked::table = &t;
    Tracked::countsSeen = &counts;
    // Only element 2 throws, so deletions before and after the failure are both observed.
    for (int i = 0; i < 4; ++i)
        t.RecordNewElm_I(new Tracked{i, i == 2}, 0);
    t.DeleteAll();
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
    // The count is lowered before each deletion: the destructor of the last of four elements
    // already sees 3, and a destructor never finds its own element counted.
    EXPECT_EQ(counts, (std::vector<unsigned long>{3, 2, 1, 0}));
    EXPECT_EQ(t.m_Count, 0u);
    EXPECT_EQ(t.m_Slots, nullptr);
}

// The table as list, queue and stack against a std::deque model, checking
// the content after every step.
TEST(TableSimple, RandomOperationsAgreeWithADequeModel)
{
    // The fixed seed makes a failing step repeatable.
    std::mt19937 rng(12345);
    for (int round = 0; round < 4; ++round) {
        // The rounds start with capacities 0 to 3, which includes a table without an initial
        // array.
        TableSimple t(round);
        std::deque<void*> model;
        // Each pointer is handed out once per round, so removal by pointer and std::find in the
        // model mean the same element.
        uintptr_t next = 0;
        for (int step = 0; step < 6000; ++step) {
            // Alternate growing and shrinking phases so that both the growth
            // and the shrink arithmetic are crossed many times.
            bool growing = (step / 300) % 2 == 0;
            bool add = static_cast<int>(rng() % 100) < (growing ? 70 : 30);
            int op = static_cast<int>(rng() % 100);
            unsigned long n = model.size();
            if (add && op < 40) {
                void* p = P(next++);
                t.RecordNewElm_I(p, 0);
                model.push_back(p);
            } else if (add && op < 75) {
                void* p = P(next++);
                t.RecordNewElm_I(p, 1);
                model.push_front(p);
            } else if (add && op < 90) {
                // The position can reach n + 1, one past the append position; the table then
                // appends, and the model clamps to n to match.
                unsigned int pos = static_cast<unsigned int>(rng() % (n + 2));
                void* p = P(next++);
                t.RecordPos(p, pos, 0);
                model.insert(model.begin() + std::min<unsigned long>(pos, n), p);
            } else if (add) {
                void* p = P(next++);
                t.LastInLastOut(p);
                if (!model.empty())
                    model.pop_front();
                model.push_back(p);
            } else if (op < 40) {
                // Queue and stack pops.
                bool front = rng() % 2;
                // On an empty table n - 1 wraps to the largest unsigned long, which must be
                // refused like any index past the end.
                unsigned long index = front ? 0 : n - 1;
                EXPECT_EQ(t.RemoveElm(index, 0), n ? 1 : 0);
                if (n) {
                    if (front)
                        model.pop_front();
                    else
                        model.pop_back();
                }
            } else if (op < 80) {
                // Index n is drawn on purpose now and then and must remove nothing.
                unsigned long index = rng() % (n + 1);
                long keep = rng() % 2;
                EXPECT_EQ(t.RemoveElm(index, keep), index < n ? 1 : 0);
                if (index < n) {
                    // Mirrors the table: order is kept when asked for and at index 0, otherwise
                    // the last element fills the hole.
                    if (index == 0 || keep) {
                        model.erase(model.begin() + index);
                    } else {
                        model[index] = model.back();
                        model.pop_back();
                    }
                }
            } else if (n) {
                void* p = model[rng() % n];
                EXPECT_EQ(t.RemoveElm(p, 1), 1u);
                model.erase(std::find(model.begin(), model.end(), p));
            }
            // The run must end inside the array after every step, or the next append would write
            // past it.
            ASSERT_LE(t.m_Start + t.m_Count, t.m_Capacity) << "step " << step;
            ASSERT_EQ(Contents(t), std::vector<void*>(model.begin(), model.end())) << "step " << step;
        }
    }
}

namespace {
struct VirtualBase {
    virtual ~VirtualBase() = default;
    int tag = 7;
};
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {};
};
// Padding comes first and VirtualBase is a virtual base, so the VirtualBase part lies at another
// address than the object, and the conversion has to be made while the type is still known.
struct Derived : Padding, virtual VirtualBase {};
}  // namespace

TEST(TableSimpleOf, DerivedObjectsAreHeldByTheAddressOfTheirBasePart)
{
    // Through void* the address of the whole object would be stored, and
    // reading it back as the base would point into the wrong sub-object.
    Derived a, b;
    TableSimpleOf<VirtualBase> table;
    table.RecordNewElm_I(&a);
    table.insert(&b);
    table.RecordPos(&a, 0, 0);
    // RecordPos with 0 as its last argument accepts &a a second time, so the table holds a, a, b.
    ASSERT_EQ(table.m_Count, 3u);
    EXPECT_EQ(table[0], static_cast<VirtualBase*>(&a));
    EXPECT_EQ(table[1]->tag, 7);
    EXPECT_EQ(table.GetAt(2), static_cast<VirtualBase*>(&b));
    // Look-up and removal need the same conversion as insertion, otherwise the address of the
    // whole object would match no slot.
    EXPECT_NE(table.IsPresent(&b), nullptr);
    EXPECT_EQ(table.RemoveElm(&b, 1), 1u);
    EXPECT_EQ(table.m_Count, 2u);
}

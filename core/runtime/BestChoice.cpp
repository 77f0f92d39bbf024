/*
 * Ranks scored candidates in place with std::sort, either through a table of pointers or directly
 * in an array.
 */
#include "core/runtime/BestChoice.h"

#include <algorithm>

#include "core/runtime/TableSimple.h"

VTN_BLOCKPOOL_DEFINE(BestChoice, 1024)

void BestChoice::Sort(TableSimpleOf<BestChoice>& table, short largestFirst)
{
    // Only the pointers in the used slots are reordered; the records stay where they are. Each of
    // those slots must point to a BestChoice.
    void** first = table.m_Slots + table.m_Start;
    auto score = [](const void* p) { return static_cast<const BestChoice*>(p)->score; };
    if (largestFirst)
        std::sort(first, first + table.m_Count, [&](const void* a, const void* b) { return score(a) > score(b); });
    else
        std::sort(first, first + table.m_Count, [&](const void* a, const void* b) { return score(a) < score(b); });
}

void BestChoice::Sort(BestChoice* first, std::size_t count, short largestFirst)
{
    // Here the records themselves move. The comparisons are strict, as std::sort requires, and a
    // NaN score would break that ordering.
    if (largestFirst)
        std::sort(first, first + count, [](const BestChoice& a, const BestChoice& b) { return a.score > b.score; });
    else
        std::sort(first, first + count, [](const BestChoice& a, const BestChoice& b) { return a.score < b.score; });
}

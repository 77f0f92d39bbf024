#pragma once
// BestChoice: a score with the index of what it scores, for ranking
// candidates by sorting.
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

template <class T>
class TableSimpleOf;

class VTNCORE_API BestChoice {
    VTN_BLOCKPOOL_CLASS(BestChoice)

public:
    BestChoice() : score(0.0f), index(0) {}
    BestChoice(float s, long i) : score(s), index(i) {}

    // Sorts by score, largest first when largestFirst is not 0, else
    // smallest first; equal scores come in no particular order.
    static void Sort(TableSimpleOf<BestChoice>& table, short largestFirst);
    static void Sort(BestChoice* first, std::size_t count, short largestFirst);

    float score;
    long index;
};

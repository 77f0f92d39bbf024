#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "core/runtime/TableIndex.h"
#include "core/runtime/VtnParallelListing.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

struct Item {
    unsigned long m_Index = 0;
    unsigned value = 0;
    std::atomic<int> asked{0};
};

}  // namespace

// The list must be the one a walk over the table gives, element for
// element and in order, whatever the block size (one element, an odd size
// that leaves a short last block, larger than the table) and however many
// workers share the blocks; every element is asked about exactly once, and
// a test may change its own element (the Boolean operations do).
TEST(VtnParallelListing, ListsWhatAWalkListsInTableOrder)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char workersBefore = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    constexpr unsigned long n = 50001;
    std::vector<std::unique_ptr<Item>> items;
    TableIndexOf<Item> table;
    for (unsigned long i = 0; i < n; ++i) {
        items.push_back(std::make_unique<Item>());
        items.back()->value = static_cast<unsigned>((i * 2654435761ul) >> 7);
        table.RecordNewElm(items.back().get());
    }
    auto kept = [](const Item* item) { return item->value % 7 == 3 || item->value % 1000 == 0; };
    std::vector<Item*> walk;
    for (unsigned long i = 0; i < n; ++i)
        if (kept(table.GetAt(i)))
            walk.push_back(table.GetAt(i));
    ASSERT_GT(walk.size(), 1000u);
    for (unsigned char workers : {1, 4})
        for (std::size_t block : {std::size_t{1}, std::size_t{997}, std::size_t{8192}, std::size_t{n + 5}}) {
            SCOPED_TRACE(testing::Message() << int(workers) << " workers, blocks of " << block);
            VtnThreadFunc::SetNbParallel(workers);
            for (auto& item : items)
                item->asked = 0;
            const std::vector<Item*> listed = VtnParallelListing(
                table,
                [&](Item* item) {
                    ++item->asked;
                    return kept(item);
                },
                block);
            EXPECT_EQ(listed, walk);
            for (unsigned long i = 0; i < n; ++i)
                ASSERT_EQ(items[i]->asked.load(), 1) << i;
        }
    VtnThreadFunc::SetNbParallel(workersBefore);

    TableIndexOf<Item> empty;
    bool asked = false;
    EXPECT_TRUE(VtnParallelListing(empty, [&](Item*) { return asked = true; }).empty());
    EXPECT_FALSE(asked);
}

// The growing set's heap: entries leave highest score first and, among
// equal scores, lowest order first (the order a binary heap of score and
// order pairs gave), through pushes, pops and filtering mixed together.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "core/meshing/GVoroGrowHeap.h"

namespace {

struct Pair {
    float score;
    uint32_t order;
};
// The former comparison: the top is the highest score, then the lowest order.
struct PairLess {
    bool operator()(const Pair& a, const Pair& b) const
    {
        if (a.score != b.score)
            return a.score < b.score;
        return a.order > b.order;
    }
};

GVoroPoint* Tag(uint32_t order)
{
    return reinterpret_cast<GVoroPoint*>(static_cast<uintptr_t>(order + 1) * 16);
}

}  // namespace

TEST(GVoroGrowHeap, KeysOrderAsScoreThenLowerOrder)
{
    // Scores of the growth (0, saved-fan scores, the queued mark) and beyond.
    const float scores[] = {-std::numeric_limits<float>::infinity(), -1e38f, -2.5f, -1e-30f, 0.0f, 1e-30f,
                            0.316f, 0.8f, 1.0f, 1e38f, std::numeric_limits<float>::infinity()};
    const uint32_t orders[] = {0, 1, 7, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (float a : scores)
        for (float b : scores)
            for (uint32_t i : orders)
                for (uint32_t j : orders) {
                    const bool less = PairLess()({a, i}, {b, j});
                    EXPECT_EQ(GVoroGrowHeap::Key(a, i) < GVoroGrowHeap::Key(b, j), less)
                        << a << " " << i << " / " << b << " " << j;
                }
    // -0 is 0: the same key, the same score word.
    EXPECT_EQ(GVoroGrowHeap::Key(-0.0f, 3), GVoroGrowHeap::Key(0.0f, 3));
}

TEST(GVoroGrowHeap, PopsInTheBinaryHeapsOrderWithTiesAndFiltering)
{
    std::mt19937 rng(12345);
    // Few distinct scores, so that most comparisons are ties broken by order.
    const float scores[] = {1e38f, 1e38f, 1e38f, 0.9f, 0.5f, 1e-30f};
    for (int round = 0; round < 4; ++round) {
        GVoroGrowHeap heap;
        std::priority_queue<Pair, std::vector<Pair>, PairLess> former;
        uint32_t nextOrder = 0;
        std::vector<uint32_t> got, expected;
        for (int step = 0; step < 20000; ++step) {
            const unsigned r = rng() % 16;
            if (r < 9 || former.empty()) {
                // Orders come in shuffled, as the points of the growth do.
                const uint32_t order = (nextOrder++ * 7919u) % 100003u;
                const float score = scores[rng() % 6];
                heap.Push(GVoroGrowHeap::Key(score, order), Tag(order));
                former.push({score, order});
            } else if (r < 15) {
                ASSERT_FALSE(heap.Empty());
                got.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(heap.Top().point) / 16 - 1));
                expected.push_back(former.top().order);
                heap.Pop();
                former.pop();
            } else {
                // Filtering drops odd orders, then the heap goes on.
                heap.Filter([](const GVoroGrowHeap::Entry& e) {
                    return (reinterpret_cast<uintptr_t>(e.point) / 16 - 1) % 2 == 0;
                });
                std::vector<Pair> kept;
                while (!former.empty()) {
                    if (former.top().order % 2 == 0)
                        kept.push_back(former.top());
                    former.pop();
                }
                for (const Pair& p : kept)
                    former.push(p);
            }
            ASSERT_EQ(heap.Size(), former.size());
        }
        while (!former.empty()) {
            got.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(heap.Top().point) / 16 - 1));
            expected.push_back(former.top().order);
            heap.Pop();
            former.pop();
        }
        EXPECT_TRUE(heap.Empty());
        EXPECT_EQ(got, expected);
    }
}

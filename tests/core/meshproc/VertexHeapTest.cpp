// The reduction's priority queue: whatever its heap's layout, the vertices
// come out in the one total order of (key, rank).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "core/meshproc/VertexHeap.h"
#include "core/runtime/GVertex1.h"

namespace {

using Entry = VertexHeap::Entry;

TEST(VertexHeap, KeyIsTheAbsoluteCurvatureWithNonFiniteValuesLast)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double curvature, key;
    } cases[] = {{0.0, 0.0}, {-0.0, 0.0}, {-0.25, 0.25}, {0.5, 0.5}, {inf, inf}, {-inf, inf}, {std::nan(""), inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curvature);
        EXPECT_EQ(VertexHeap::Key(c.curvature), c.key);
    }
}

// Windows as a reduction pass makes them, against an ordered set: a few
// candidates popped ahead, some held back, the ones not reached put back,
// ring neighbours given new keys in place, taken out or queued again, and
// the held run merged at the window's end. Keys come from a few values, so
// most comparisons are settled by rank; -0 ties with +0, and neighbouring
// doubles (the smallest subnormal, 0.5 and the next one up) stay apart.
// Sizes cross several heap levels.
TEST(VertexHeap, WindowsPopInTheOrderOfAnOrderedSet)
{
    for (const std::size_t n : {std::size_t(1), std::size_t(7), std::size_t(300), std::size_t(5000)}) {
        SCOPED_TRACE(n);
        std::mt19937 random(static_cast<unsigned>(n));
        std::vector<GVertex1> vertices(n);
        std::vector<GVertex1*> byRank(n);
        for (std::size_t i = 0; i < n; ++i)
            byRank[i] = &vertices[i];
        const double keys[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               0.125,
                               0.5,
                               std::nextafter(0.5, 1.0),
                               1.0,
                               std::numeric_limits<double>::infinity()};
        auto anyKey = [&] { return keys[random() % 8]; };

        VertexHeap heap(byRank);
        std::set<Entry> model;
        std::vector<double> keyOf(n);
        std::vector<Entry> run(n);
        std::vector<uint8_t> queued(n);
        for (uint32_t r = 0; r < n; ++r) {
            keyOf[r] = anyKey();
            run[r] = Entry{keyOf[r], r};
            queued[r] = random() % 8 != 0;
            if (queued[r])
                model.insert(run[r]);
        }
        heap.AppendRun(run, queued);
        heap.Order();

        auto popBoth = [&] {
            const VertexHeap::Popped p = heap.PopMinEntry();
            EXPECT_FALSE(model.empty());
            if (model.empty())
                return p;
            const Entry expected = *model.begin();
            model.erase(model.begin());
            EXPECT_EQ(p.entry.rank, expected.rank);
            EXPECT_EQ(p.entry.key, expected.key);
            EXPECT_EQ(p.vertex, byRank[expected.rank]);
            return p;
        };
        std::vector<uint8_t> held(n);
        for (int window = 0; window < 400 && !heap.Empty(); ++window) {
            // The window: held ones stay in the model (they come out again
            // later); the taken ones leave it.
            std::vector<VertexHeap::Popped> ahead;
            for (int k = 0; k < 6 && !heap.Empty(); ++k)
                ahead.push_back(popBoth());
            const std::size_t reached = ahead.empty() ? 0 : random() % (ahead.size() + 1);
            for (std::size_t k = 0; k < ahead.size(); ++k) {
                if (k >= reached) {
                    heap.PutBack(ahead[k]);
                    model.insert(ahead[k].entry);
                } else if (random() % 3 == 0) {
                    heap.Hold(ahead[k]);
                    model.insert(ahead[k].entry);
                    held[ahead[k].entry.rank] = 1;
                }
            }
            // The rings: any rank, in the heap, held or out.
            for (int k = 0; k < 12; ++k) {
                const uint32_t r = static_cast<uint32_t>(random() % n);
                model.erase(Entry{keyOf[r], r});
                held[r] = 0;
                switch (random() % 3) {
                case 0:
                    keyOf[r] = anyKey();
                    heap.Rekey(r, keyOf[r]);
                    model.insert(Entry{keyOf[r], r});
                    break;
                case 1:
                    heap.RemoveRank(r);
                    break;
                default:
                    heap.RemoveRank(r);
                    keyOf[r] = anyKey();
                    heap.PushRank(r, keyOf[r]);
                    model.insert(Entry{keyOf[r], r});
                    break;
                }
            }
            heap.EndWindow();
            EXPECT_EQ(heap.Empty(), model.empty());
        }
        while (!heap.Empty())
            popBoth();
        EXPECT_TRUE(model.empty());
    }
}

}  // namespace

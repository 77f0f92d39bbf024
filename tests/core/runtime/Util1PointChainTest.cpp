/*
 * Runs Util1's nearest-point search and its chain-shortening reorder on small point sets whose
 * answers can be worked out by hand. The search returns an index and hands the squared distance
 * back through a reference. The reorder works in place on a table or array of pointers, so the
 * results are read back through the same container, and the points must outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

TEST(Util1NearestPoint, FirstOfEquallyNearPointsWinsAndEmptyArrayKeepsStartValue)
{
    GPointDouble a(1, 0, 0), b(-1, 0, 0), c(0, 3, 0);
    GPointDouble* pts[] = {&c, &a, &b};
    double d2 = 0;
    // The squared distances are 9, 1 and 1, so index 1 wins over the equal index 2.
    EXPECT_EQ(Util1::NearestPoint(GPointDouble(0, 0, 0), pts, 3, d2, true), 1u);
    EXPECT_DOUBLE_EQ(d2, 1.0);
    EXPECT_EQ(Util1::NearestPoint(GPointDouble(0, 0, 0), pts, 0, d2, true), 0u);
    EXPECT_EQ(d2, 1e100);

    GPointSimple fa(0, 0, 5), fb(2, 0, 0);
    GPointSimple* fpts[] = {&fb, &fa};
    float f2 = 0;
    // In the plane the z offset does not count; in space it does.
    EXPECT_EQ(Util1::NearestPoint(GPointSimple(0, 0, 0), fpts, 2, f2, false), 1u);
    // In space fb is at squared distance 4 and fa at 25, so the answer flips to index 0.
    EXPECT_EQ(Util1::NearestPoint(GPointSimple(0, 0, 0), fpts, 2, f2, true), 0u);
    EXPECT_FLOAT_EQ(f2, 4.0f);
    EXPECT_EQ(Util1::NearestPoint(GPointSimple(0, 0, 0), fpts, 0, f2, true), 0u);
    EXPECT_EQ(f2, 1e38f);
}

namespace {

std::vector<float> Abscissae(const TableSimpleOf<GPointSimple>& t)
{
    std::vector<float> out;
    for (unsigned long i = 0; i < t.m_Count; ++i)
        out.push_back(t[i]->x);
    return out;
}

}  // namespace

TEST(Util1ShortestLength, MovesAStrayPointIntoItsPlace)
{
    std::vector<GPointSimple> p = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}};
    TableSimpleOf<GPointSimple> chain;
    for (auto& q : p)
        chain.RecordNewElm_I(&q);
    // The length drops from 2 + 1 + 2 = 5 to 3 while both ends stay put.
    Util1::ShortestLength(chain, false);
    EXPECT_EQ(Abscissae(chain), (std::vector<float>{0, 1, 2, 3}));

    // p[1] still has x = 2 here because the call above reordered pointers, not points.
    TableSimpleOf<GPointSimple> two;
    two.RecordNewElm_I(&p[1]);
    two.RecordNewElm_I(&p[0]);
    Util1::ShortestLength(two, false);
    EXPECT_EQ(Abscissae(two), (std::vector<float>{2, 0}));
}

TEST(Util1ShortestLength, NeverLengthensAScrambledChain)
{
    std::vector<GPointSimple> p;
    const int order[] = {5, 0, 9, 3, 7, 1, 8, 2, 6, 4, 11, 10};
    for (int k : order)
        p.emplace_back(float(k), float((k * 7) % 3) * 0.1f, 0.0f);
    std::vector<GPointSimple*> ptr;
    // Addresses are taken only once p is full, since growing the vector could move its elements.
    for (auto& q : p)
        ptr.push_back(&q);
    // Captures ptr by reference, so the second call measures the new order.
    auto length = [&] {
        double l = 0;
        for (std::size_t i = 0; i + 1 < ptr.size(); ++i)
            l += ptr[i]->DistanceEntre2Points(*ptr[i + 1]);
        return l;
    };
    const double before = length();
    Util1::ShortestLength(ptr.data(), unsigned(ptr.size()), true);
    EXPECT_LT(length(), before);
    // Every point is still there once.
    std::vector<GPointSimple*> sorted = ptr;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.size(), p.size());
}

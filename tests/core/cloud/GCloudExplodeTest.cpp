// Explosion of a cloud into groups by proximity and by colour.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/TableSimple.h"

namespace {

using Key = std::tuple<float, float, float>;

// Keeps the table that Explode or ExplodeColor hands back through its pointer argument. The
// destructor also runs when an ASSERT macro returns early from a test, so a failed check does not
// leak the entities.
struct Owned {
    ~Owned()
    {
        // The pointer stays null when a call returns no table, as ExplodeColor does for a cloud
        // without colours.
        if (table)
            table->DeleteAll();
        delete table;
    }
    TableSimpleOf<GComp>* table = nullptr;
};

// Size of one result entity. A group of several points comes back as a GCloud, a group of one as a
// GPointComp that counts as 1. Another kind, or a failed cast, gives 0, which matches none of the
// expected counts.
unsigned long CountOf(GComp* e)
{
    if (auto* c = dynamic_cast<GCloud*>(e))
        return c->GetNumber();
    return dynamic_cast<GPointComp*>(e) ? 1 : 0;
}

// A blob of n points in a ball of radius r around c.
void AddBlob(GCloud& cloud, const GPointDouble& c, int n, double r, std::mt19937& rng)
{
    // Three independent normal components, once normalised, give directions spread evenly over the
    // sphere. Components drawn from a uniform range would crowd towards the corners of a cube.
    std::normal_distribution<double> g(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < n; ++i) {
        GVector3 d(g(rng), g(rng), g(rng));
        d.SetNormed();
        // The cube root spreads the points evenly through the volume, which grows with the cube of
        // the radius: a draw of 0.125 gives half the radius, and one eighth of the ball lies
        // inside that.
        const double k = r * std::cbrt(u(rng));
        cloud.AddPointInMemory(GPointDouble(c.x + k * d.x, c.y + k * d.y, c.z + k * d.z));
    }
}

// A helix of n points, spacing about 0.05, around an axis through c.
void AddHelix(GCloud& cloud, const GPointDouble& c, int n)
{
    // A turn takes about 126 steps of 0.05 radian and climbs about 1.26, so a search distance of
    // 0.2 links points along the thread but does not jump from one turn to the next.
    for (int i = 0; i < n; ++i) {
        const double a = 0.05 * i;
        cloud.AddPointInMemory(GPointDouble(c.x + std::cos(a), c.y + std::sin(a), c.z + 0.01 * i));
    }
}

// The balls have radius 1 and centres 10 apart, leaving a gap of at least 8 against a search
// distance of 0.5. The larger one is added second, so finding it first in the table shows sorting
// by size and not by insertion.
TEST(GCloudExplode, TwoClustersGiveTwoCloudsLargerFirst)
{
    GCloud cloud;
    std::mt19937 rng(2);
    AddBlob(cloud, GPointDouble(100, 100, 100), 1000, 1.0, rng);
    AddBlob(cloud, GPointDouble(110, 100, 100), 3000, 1.0, rng);
    Owned out;
    ASSERT_EQ(cloud.Explode(&out.table, 0.5f, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(out.table, nullptr);
    ASSERT_EQ(out.table->m_Count, 2u);
    auto* a = dynamic_cast<GCloud*>((*out.table)[0]);
    auto* b = dynamic_cast<GCloud*>((*out.table)[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetNumber(), 3000u);
    EXPECT_EQ(b->GetNumber(), 1000u);
    // The plane x = 105 lies halfway between the centres. One ball ends at 101 and the other
    // begins at 109, so a point on the wrong side belongs to the other group.
    for (unsigned long i = 0; i < a->GetNumber(); ++i)
        ASSERT_GT(a->GetPoint(i).x, 105.0);
    for (unsigned long i = 0; i < b->GetNumber(); ++i)
        ASSERT_LT(b->GetPoint(i).x, 105.0);
    // The source keeps its points and gets a full search structure back.
    EXPECT_EQ(cloud.GetNumber(), 4000u);
    ASSERT_NE(cloud.OptimStructGet(), nullptr);
    EXPECT_EQ(cloud.OptimStructGet()->CountPoints(), 4000u);
}

// Each helix is several units long while the search distance is 0.2, so a group comes out whole
// only if it grows from neighbour to neighbour. Different helices stay more than 3 apart and must
// not merge.
TEST(GCloudExplode, ChainsOfPointsAreFollowedAcrossLeaves)
{
    GCloud cloud;
    std::vector<std::vector<Key>> helices(4);
    std::vector<unsigned long> first;
    for (int h = 0; h < 4; ++h) {
        // Start index of each helix, closed by the total after the loop: 0, 400, 950, 1650, 2500.
        // Helix h then covers the indices from first[h] up to, but not including, first[h + 1].
        first.push_back(cloud.GetNumber());
        AddHelix(cloud, GPointDouble(5.0 * h, 3.0 * (h % 2), 0), 400 + 150 * h);
    }
    first.push_back(cloud.GetNumber());
    for (int h = 0; h < 4; ++h)
        for (unsigned long i = first[h]; i < first[h + 1]; ++i) {
            // The expected keys are read back from the cloud instead of being computed again, so
            // they already carry the rounding of its stored coordinates.
            const GPointDouble q = cloud.GetPoint(i);
            helices[h].push_back({static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)});
        }
    Owned out;
    ASSERT_EQ(cloud.Explode(&out.table, 0.2f, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(out.table->m_Count, 4u);
    for (unsigned long g = 0; g < 4; ++g) {
        auto* c = dynamic_cast<GCloud*>((*out.table)[g]);
        ASSERT_NE(c, nullptr);
        // Groups come largest first and helix h has 400 + 150 * h points, so the order is
        // reversed: group 0 is helix 3 with 850 points, group 3 is helix 0 with 400.
        const auto& expected = helices[3 - g];
        std::set<Key> got;
        for (unsigned long i = 0; i < c->GetNumber(); ++i) {
            const GPointDouble p = c->GetPoint(i);
            got.insert({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        }
        // Comparing sets leaves the order of the points inside a group open.
        EXPECT_EQ(got, std::set<Key>(expected.begin(), expected.end())) << "group " << g;
    }
}

TEST(GCloudExplode, SinglePointsAndTheMinimum)
{
    {
        GCloud one;
        one.AddPointInMemory(GPointDouble(3, 4, 5));
        Owned out;
        ASSERT_EQ(one.Explode(&out.table, 1.0f, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(out.table->m_Count, 1u);
        auto* p = dynamic_cast<GPointComp*>((*out.table)[0]);
        ASSERT_NE(p, nullptr);
        EXPECT_DOUBLE_EQ(p->x, 3.0);
        EXPECT_DOUBLE_EQ(p->z, 5.0);

        // The minimum is exclusive: a group must have more points than this to be kept. With 1,
        // the only group is dropped, the status becomes 1, and the table still exists but is
        // empty.
        unsigned long minimum = 1;
        Owned dropped;
        EXPECT_EQ(one.Explode(&dropped.table, 1.0f, &minimum, nullptr, nullptr), 1);
        ASSERT_NE(dropped.table, nullptr);
        EXPECT_EQ(dropped.table->m_Count, 0u);
    }
    GCloud cloud;
    std::mt19937 rng(7);
    // Every ball has a diameter of 0.4, below the search distance of 1.0, and the centres are 20
    // apart. Each ball is therefore exactly one group, whatever points the generator draws.
    const int sizes[] = {1, 3, 5, 6, 200};
    for (int k = 0; k < 5; ++k)
        AddBlob(cloud, GPointDouble(20.0 * k, 0, 0), sizes[k], 0.2, rng);
    // A minimum of 0 drops nothing and returns 0. A minimum of 5 removes the groups of 1, 3 and
    // also 5 points, leaves 200 and 6, and returns 1.
    for (unsigned long m : {0ul, 5ul}) {
        Owned out;
        const long r = cloud.Explode(&out.table, 1.0f, &m, nullptr, nullptr);
        std::vector<unsigned long> counts;
        for (unsigned long i = 0; i < out.table->m_Count; ++i)
            counts.push_back(CountOf((*out.table)[i]));
        if (m == 0) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(counts, (std::vector<unsigned long>{200, 6, 5, 3, 1}));
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(counts, (std::vector<unsigned long>{200, 6}));
        }
    }
}

TEST(GCloudExplode, TheMaximumKeepsTheLargestGroups)
{
    GCloud cloud;
    std::mt19937 rng(9);
    for (int k = 0; k < 6; ++k)
        AddBlob(cloud, GPointDouble(10.0 * k, 0, 0), 10 + 10 * k, 0.3, rng);
    unsigned long most = 3;
    Owned out;
    // The groups have 10, 20, 30, 40, 50 and 60 points. With a maximum of 3 the smaller three are
    // left out, which the status 2 reports.
    EXPECT_EQ(cloud.Explode(&out.table, 1.0f, nullptr, &most, nullptr), 2);
    std::vector<unsigned long> counts;
    for (unsigned long i = 0; i < out.table->m_Count; ++i)
        counts.push_back(CountOf((*out.table)[i]));
    EXPECT_EQ(counts, (std::vector<unsigned long>{60, 50, 40}));

    // Without a maximum, 1000 entities at most.
    GCloud scattered;
    // The decimal digits of i become lattice coordinates 5 apart: i = 237 gives (35, 15, 10). No
    // two points are within the distance of 1.0, so there are 1003 groups, three over the limit.
    for (int i = 0; i < 1003; ++i)
        scattered.AddPointInMemory(GPointDouble(i % 10 * 5.0, i / 10 % 10 * 5.0, i / 100 * 5.0));
    Owned many;
    EXPECT_EQ(scattered.Explode(&many.table, 1.0f, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(many.table->m_Count, 1000u);
}

TEST(GCloudExplode, DefaultDistanceFollowsTheSpacing)
{
    GCloud cloud;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            // The sheets are filled alternately, so the members of a group are not neighbours in
            // index order.
            cloud.AddPointInMemory(GPointDouble(i * 0.1, j * 0.1, 0));
            cloud.AddPointInMemory(GPointDouble(i * 0.1, j * 0.1, 50));
        }
    Owned out;
    ASSERT_EQ(cloud.Explode(&out.table, 0.0f, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(out.table->m_Count, 2u);
    EXPECT_EQ(CountOf((*out.table)[0]), 1600u);
    EXPECT_EQ(CountOf((*out.table)[1]), 1600u);
}

ColorValue Rgb(unsigned char r, unsigned char g, unsigned char b, unsigned char comp)
{
    ColorValue c;
    c.SetValue(0.0f);
    c.SetRGB(r, g, b);
    c.SetValueComp(comp);
    return c;
}

TEST(GCloudExplodeColor, OneEntityPerColourLargestFirst)
{
    GCloud plain;
    plain.AddPointInMemory(GPointDouble(0, 0, 0));
    plain.AddPointInMemory(GPointDouble(1, 0, 0));
    Owned none;
    // A cloud without colours gives status 1, and the table pointer is left null.
    EXPECT_EQ(plain.ExplodeColor(&none.table, nullptr), 1);
    EXPECT_EQ(none.table, nullptr);

    for (const long type : {2l, 3l}) {
        GCloud c(type);
        for (int i = 0; i < 30; ++i)
            c.AddPointInMemory(GPointDoubleCol(GPointDouble(i, 0, 0), Rgb(255, 0, 0, 20)));
        for (int i = 0; i < 50; ++i)
            c.AddPointInMemory(GPointDoubleCol(GPointDouble(i, 1, 0), Rgb(0, 255, 0, 40)));
        c.AddPointInMemory(GPointDoubleCol(GPointDouble(7, 8, 9), Rgb(0, 0, 255, 60)));
        Owned out;
        ASSERT_EQ(c.ExplodeColor(&out.table, nullptr), 0);
        ASSERT_EQ(out.table->m_Count, 3u);
        // Red is added first but has only 30 points against 50 for green, so this order comes from
        // the group sizes. The single blue point is last and arrives as a GPointComp.
        auto* green = dynamic_cast<GCloud*>((*out.table)[0]);
        auto* red = dynamic_cast<GCloud*>((*out.table)[1]);
        auto* blue = dynamic_cast<GPointComp*>((*out.table)[2]);
        ASSERT_TRUE(green && red && blue);
        EXPECT_EQ(green->GetNumber(), 50u);
        EXPECT_EQ(red->GetNumber(), 30u);
        // Red sits in the lowest byte and blue in the third, so pure blue is 0xFF0000. The comp
        // values 20, 40 and 60 given to the points do not appear in the word.
        EXPECT_EQ(green->m_ColorWord, 0x00FF00u);
        EXPECT_EQ(red->m_ColorWord, 0x0000FFu);
        EXPECT_EQ(blue->m_ColorWord, 0xFF0000u);
        EXPECT_DOUBLE_EQ(blue->z, 9.0);
        // Splitting a type 2 cloud gives groups of type 0, whose one colour is held in
        // m_ColorWord, while a type 3 cloud passes its type on.
        EXPECT_EQ(green->GetType(), type == 2 ? 0 : 3);
        // The last green point added is also the last in its group, so points keep their order.
        EXPECT_DOUBLE_EQ(green->GetPoint(49).x, 49.0);
    }
}

// Red and green together count the points, which makes all 1005 colours distinct: i = 1004 gives
// red 236 and green 3. Five colours exceed the limit of 1000, hence status 2.
TEST(GCloudExplodeColor, ColoursBeyondAThousandAreLeftOut)
{
    GCloud c(2);
    for (int i = 0; i < 1005; ++i)
        c.AddPointInMemory(GPointDoubleCol(GPointDouble(i, 0, 0),
                                           Rgb(static_cast<unsigned char>(i % 256), static_cast<unsigned char>(i / 256), 1, 127)));
    Owned out;
    EXPECT_EQ(c.ExplodeColor(&out.table, nullptr), 2);
    EXPECT_EQ(out.table->m_Count, 1000u);
}

}  // namespace

/*
 * Checks two segment searches against brute force and against small hand-made cases. In the random
 * tests a soup of segments is indexed, its root cell goes to Explore together with a search
 * object, and the records found are compared, as sets of pointers, with those picked by testing
 * each segment in turn. The small tests skip the index and call TestElement directly, where 3
 * means the segment was kept and 4 that it was turned down. CrossingAbscissa is the geometric
 * reference of both random tests, so a change to it shifts what they expect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/spatial/SelPrcSegCnt_2D.h"
#include "core/spatial/SelPrcSegLin_2D.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/polyline/GMultiLine.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/Util1.h"

namespace {

// Random short segments indexed by a quadtree; the records belong to the
// fixture.
struct SegmentSoup {
    std::vector<std::unique_ptr<GMultiLine>> lines;
    TableIndexOf<VoxSeg2D> table;
    VoxBaseSegment2D index;

    SegmentSoup(unsigned seed, int count, double extent, double size)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-extent, extent), s(-size, size);
        TableSimpleOf<GMultiLine> all;
        for (int i = 0; i < count; ++i) {
            lines.push_back(std::make_unique<GMultiLine>());
            const double x = u(rng), y = u(rng);
            lines.back()->InsertLast(GVertex(x, y, 0.0), -1.0f);
            lines.back()->InsertLast(GVertex(x + s(rng), y + s(rng), 0.0), -1.0f);
            all.RecordNewElm_I(lines.back().get());
        }
        const std::vector<PointRun> runs = GMultiLine::GetPointRuns(all);
        index.Build(runs.data(), runs.size(), table, nullptr);
    }
    ~SegmentSoup()
    {
        for (unsigned long i = 0; i < table.GetCount(); ++i)
            delete table.GetAt(i);
    }
    VoxSeg2D* operator[](unsigned long i) const { return table.GetAt(i); }
    unsigned long size() const { return table.GetCount(); }
};

// Abscissa along [p, p + L d] where it properly crosses segment s, or -1.
double CrossingAbscissa(const GPointDouble& p, const GPointDouble& e, const VoxSeg2D& s)
{
    const double rx = e.x - p.x, ry = e.y - p.y, sx = s.m_End.x - s.m_Start.x, sy = s.m_End.y - s.m_Start.y;
    // Cross product of the two directions. It is zero for parallel segments, so even two that
    // overlap on one line count as not crossing.
    const double den = rx * sy - ry * sx;
    if (den == 0.0)
        return -1.0;
    const double wx = s.m_Start.x - p.x, wy = s.m_Start.y - p.y;
    // t is the fraction along the query and u the one along s; both ends of both count. For the
    // query (0,0)-(10,0) and s from (4,-1) to (6,1), den = 20 and t = u = 10 / 20 = 0.5, which
    // gives the abscissa 5.
    const double t = (wx * sy - wy * sx) / den, u = (wx * ry - wy * rx) / den;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0)
        return -1.0;
    return t * std::sqrt(rx * rx + ry * ry);
}

std::set<VoxSeg2D*> Collected(const TableCluster& hits)
{
    // The set merges repeated hits, so a caller that cares about duplicates has to compare its
    // size with the count of the table.
    std::set<VoxSeg2D*> out;
    for (unsigned long i = 0; i < hits.GetCount(); ++i)
        out.insert(static_cast<VoxSeg2D*>(static_cast<SelectHit*>(hits.GetElm(i))->element));
    return out;
}

}  // namespace

TEST(SelPrcSegLin_2D, NearestCrossingsAlongAQueryEqualBruteForce)
{
    SegmentSoup soup(21, 3000, 10.0, 0.8);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-11.0, 11.0);
    const double a = Util1::AbsoluteAccuracyGet();
    int withHits = 0;
    for (int i = 0; i < 200; ++i) {
        const GPointDouble p(u(rng), u(rng), 0.0), e(u(rng), u(rng), 0.0);
        double nearest = 1e300;
        for (unsigned long k = 0; k < soup.size(); ++k) {
            const double x = CrossingAbscissa(p, e, *soup[k]);
            if (x >= 0.0)
                nearest = std::min(nearest, x);
        }
        // Needs a second pass: ties within the accuracy of the nearest crossing can only be told
        // once the nearest of the whole soup is known.
        std::set<VoxSeg2D*> expected;
        for (unsigned long k = 0; k < soup.size(); ++k) {
            const double x = CrossingAbscissa(p, e, *soup[k]);
            if (x >= 0.0 && x <= nearest + a)
                expected.insert(soup[k]);
        }
        // Mode 1, because the brute force accepts a crossing at abscissa 0, which mode 0 turns
        // down.
        SelPrcSegLin_2D proc(p, e, 1);
        VoxOcUtil3D::Cell root;
        soup.index.RootCell(root);
        VoxBaseSegment2D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        std::set<VoxSeg2D*> found;
        for (unsigned long k = 0; k < proc.m_Found.m_Count; ++k)
            found.insert(proc.m_Found[k]);
        EXPECT_EQ(found, expected) << i;
        // Without a crossing, nearest is still 1e300 and there is no distance to compare.
        if (!expected.empty()) {
            ++withHits;
            EXPECT_NEAR(proc.m_Best, nearest, 1e-7) << i;
        }
    }
    // Keeps the test from passing on queries that mostly hit nothing.
    EXPECT_GT(withHits, 100);
}

TEST(SelPrcSegLin_2D, KeepsTiesAndDropsThemForANearerCrossing)
{
    // On the query along y = 0, a and b both cross at x = 5, which makes them a tie although their
    // directions differ; c crosses at 3 and far at 8.
    VoxSeg2D a(GPointDouble(5, -1, 0), GPointDouble(5, 1, 0), nullptr, -1, nullptr, -1);
    VoxSeg2D b(GPointDouble(4, -1, 0), GPointDouble(6, 1, 0), nullptr, -1, nullptr, -1);
    VoxSeg2D c(GPointDouble(3, -1, 0), GPointDouble(3, 1, 0), nullptr, -1, nullptr, -1);
    VoxSeg2D far(GPointDouble(8, -1, 0), GPointDouble(8, 1, 0), nullptr, -1, nullptr, -1);
    SelPrcSegLin_2D proc(GPointDouble(0, 0, 0), GPointDouble(10, 0, 0), 0);
    SelectHit hit{};
    EXPECT_EQ(proc.TestElement(&a, &hit), 3);
    EXPECT_EQ(proc.TestElement(&b, &hit), 3);
    EXPECT_EQ(proc.m_Found.m_Count, 2u);
    EXPECT_EQ(proc.TestElement(&far, &hit), 4);
    // The crossing at 3 beats the tie at 5, so a and b both leave the found list and c stands
    // there alone.
    EXPECT_EQ(proc.TestElement(&c, &hit), 3);
    ASSERT_EQ(proc.m_Found.m_Count, 1u);
    EXPECT_EQ(proc.m_Found[0], &c);
    EXPECT_DOUBLE_EQ(proc.m_Best, 3.0);
    EXPECT_EQ(proc.TestElement(&c, &hit), 4);  // tested once per search
}

TEST(SelPrcSegLin_2D, ModeZeroIgnoresWhatTouchesTheQueryStart)
{
    VoxSeg2D atStart(GPointDouble(0, -1, 0), GPointDouble(0, 1, 0), nullptr, -1, nullptr, -1);
    SelPrcSegLin_2D walk(GPointDouble(0, 0, 0), GPointDouble(10, 0, 0), 0);
    EXPECT_EQ(walk.TestElement(&atStart, nullptr), 4);
    SelPrcSegLin_2D ray(GPointDouble(0, 0, 0), GPointDouble(10, 0, 0), 1);
    EXPECT_EQ(ray.TestElement(&atStart, nullptr), 3);
    EXPECT_EQ(ray.m_Best, 0.0);
}

namespace {

// A closed counter-clockwise star of n linked segments.
struct Star {
    std::vector<GPointDouble> corners;
    std::vector<VoxSeg2D*> segs;
    VoxBaseSegment2D index;

    explicit Star(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The radius swings between 0.7 and 1.3 in seven lobes. As it stays positive with one
            // value for each angle, a ray from the origin meets the contour once and the contour
            // never crosses itself.
            const double t = 2 * M_PI * i / n, r = 1.0 + 0.3 * std::sin(7 * t);
            corners.emplace_back(r * std::cos(t), r * std::sin(t), 0.0);
        }
        for (int i = 0; i < n; ++i)
            segs.push_back(new VoxSeg2D(corners[i], corners[(i + 1) % n], segs.empty() ? nullptr : segs.back(), 1,
                                        nullptr, 0));
        // Each segment was given its predecessor when built, but the first had none yet. This link
        // closes the ring.
        segs.back()->LinkNeighbour(1, segs.front(), 0, 1);
        for (VoxSeg2D* s : segs)
            index.InsertSegment(s);
    }
    ~Star()
    {
        // All segments leave the index before the first is deleted, so the index never holds a
        // freed one.
        for (VoxSeg2D* s : segs)
            index.RemoveSegment(s);
        for (VoxSeg2D* s : segs)
            delete s;
    }
    bool Inside(double x, double y) const
    {
        bool in = false;
        const size_t n = corners.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const GPointDouble &a = corners[i], &b = corners[j];
            // Counts the edges crossed by a ray towards +x. Comparing with > on both ends counts a
            // corner shared by two edges once and passes over horizontal edges, so the division
            // never has a zero divisor.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    }
};

}  // namespace

TEST(SelPrcSegCnt_2D, SegmentsInsideOrAcrossAContourEqualBruteForce)
{
    for (int n : {60, 500}) {
        Star star(n);
        SegmentSoup soup(7 + n, 4000, 1.6, 0.15);
        std::set<VoxSeg2D*> expected;
        for (unsigned long k = 0; k < soup.size(); ++k) {
            VoxSeg2D* s = soup[k];
            // A segment that does not cross the contour lies wholly on one side of it, so its
            // midpoint settles the matter. The crossing loop is needed only when the midpoint is
            // outside.
            bool in = star.Inside((s->m_Start.x + s->m_End.x) / 2, (s->m_Start.y + s->m_End.y) / 2);
            for (size_t i = 0; !in && i < star.segs.size(); ++i)
                in = CrossingAbscissa(s->m_Start, s->m_End, *star.segs[i]) >= 0.0;
            if (in)
                expected.insert(s);
        }
        SelPrcSegCnt_2D proc(&star.index, star.segs.data(), static_cast<long>(star.segs.size()), 0);
        TableCluster hits(sizeof(SelectHit), 256);
        VoxOcUtil3D::Cell root;
        soup.index.RootCell(root);
        VoxBaseSegment2D::Explore(&root, &proc, &hits, nullptr, nullptr);
        const std::set<VoxSeg2D*> found = Collected(hits);
        EXPECT_EQ(hits.GetCount(), found.size()) << "each segment once, n = " << n;
        EXPECT_EQ(found, expected) << "n = " << n;
        EXPECT_GT(expected.size(), 500u);
    }
}

TEST(SelPrcSegCnt_2D, OutsideSegmentTouchingTheContourByItsEndOnlyInModeOne)
{
    Star star(60);
    // From a corner of the star straight outwards.
    const GPointDouble c = star.corners[3];
    // Corner 3 lies at radius 1 + 0.3 sin(126 degrees), about 1.243, and out at about 1.864 on the
    // same ray from the origin. The segment therefore meets the star at its start only.
    const GPointDouble out(c.x * 1.5, c.y * 1.5, 0.0);
    VoxSeg2D touching(c, out, nullptr, -1, nullptr, -1);
    SelPrcSegCnt_2D strict(nullptr, star.segs.data(), static_cast<long>(star.segs.size()), 0);
    SelPrcSegCnt_2D loose(nullptr, star.segs.data(), static_cast<long>(star.segs.size()), 1);
    SelectHit hit{};
    EXPECT_EQ(strict.TestElement(&touching, &hit), 4);
    EXPECT_EQ(loose.TestElement(&touching, &hit), 3);
}

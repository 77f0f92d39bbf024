/*
 * Compares the segment crossings found by walking an octree of segments with those from a direct
 * computation, then pins the tolerance and shared-end rules on small cases. The random test runs
 * each query both ways, through Explore and through CrossesInPlane over all records, and compares
 * the sets of segment indices. The other tests use hand-placed segments, and the last one calls
 * the element test directly without an octree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/spatial/SelPrcSegSegInt_3D.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment3D.h"
#include "core/spatial/VtnSeg3D.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"


namespace {

using Seg = VoxBaseSegment3D::_Seg;

// Within margin (a length) beyond the ends of both segments.
bool CrossesInPlane(const GPointDouble& p, const GPointDouble& e, const Seg& s, double margin = 0.0)
{
    // Solves p + t·r = s.start + u·s by cross products. For (0,0)-(2,0) against (1,-1)-(1,1), den
    // is 4 and t and u are both 0.5, a crossing at the two midpoints.
    const double rx = e.x - p.x, ry = e.y - p.y, sx = s.end.x - s.start.x, sy = s.end.y - s.start.y;
    const double den = rx * sy - ry * sx;
    // Parallel segments, collinear overlaps included, count as not crossing. A zero-length segment
    // also gives 0 here, so the divisions by length below never see one.
    if (den == 0.0)
        return false;
    const double wx = s.start.x - p.x, wy = s.start.y - p.y;
    const double t = (wx * sy - wy * sx) / den, u = (wx * ry - wy * rx) / den;
    // t and u are fractions of a length, so the margin is divided by each segment's own length:
    // 1e-4 on a segment of length 2 allows 5e-5 past either end.
    const double mt = margin / std::sqrt(rx * rx + ry * ry), mu = margin / std::sqrt(sx * sx + sy * sy);
    return t >= -mt && t <= 1.0 + mt && u >= -mu && u <= 1.0 + mu;
}

// Walks the octree from its root cell with the given procedure and reduces the hits to segment
// indices; the set makes their order and any repeats irrelevant.
std::set<int32_t> Explore(VoxBaseSegment3D& index, SelPrcSegSegInt_3D& proc)
{
    TableCluster hits(sizeof(SelectHit), 64);
    VoxOcUtil3D::Cell root;
    index.RootCell(root);
    VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr);
    std::set<int32_t> out;
    for (unsigned long i = 0; i < hits.GetCount(); ++i)
        out.insert(static_cast<Seg*>(static_cast<SelectHit*>(hits.GetElm(i))->element)->index);
    return out;
}

}  // namespace

TEST(SelPrcSegSegInt_3D, CrossingsOfCoplanarSegmentsEqualBruteForce)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-10.0, 10.0), step(-1.5, 1.5);
    std::vector<Seg> records;
    TableSimpleOf<Seg> table;
    for (int i = 0; i < 3000; ++i) {
        // Everything lies at z = 0, so the planar check is exact enough to judge the 3D one. The
        // index i is also the position in records, which the lookup by k below relies on.
        const GPointDouble a(u(rng), u(rng), 0.0);
        records.emplace_back(a, GPointDouble(a.x + step(rng), a.y + step(rng), 0.0), i);
    }
    for (Seg& s : records)
        table.RecordNewElm_I(&s);
    VoxBaseSegment3D index(table);
    int total = 0;
    for (int q = 0; q < 100; ++q) {
        const GPointDouble a(u(rng), u(rng), 0.0);
        VtnSeg3D query(a, GPointDouble(a.x + 3 * step(rng), a.y + 3 * step(rng), 0.0), -1);
        std::set<int32_t> expected;
        for (const Seg& s : records)
            if (CrossesInPlane(query.start, query.end, s))
                expected.insert(s.index);
        SelPrcSegSegInt_3D proc(&query, 0.0);
        // Contacts within the accuracy of an end may count either way.
        const std::set<int32_t> got = Explore(index, proc);
        // Crossings without margin must be found; extra hits pass only if they cross within the
        // margin.
        for (int32_t k : expected)
            EXPECT_TRUE(got.count(k)) << q << " misses " << k;
        for (int32_t k : got)
            EXPECT_TRUE(CrossesInPlane(query.start, query.end, records[k], 1e-4)) << q << " wrongly has " << k;
        total += static_cast<int>(expected.size());
    }
    // Keeps the comparison from passing on nearly empty sets.
    EXPECT_GT(total, 100);
}

TEST(SelPrcSegSegInt_3D, SkewSegmentsNeedTheRelativeToleranceToCount)
{
    // The query along x at z = 0; three segments along y crossing above it.
    VtnSeg3D query(GPointDouble(0, 0, 0), GPointDouble(10, 0, 0), 0);
    std::vector<Seg> records{Seg(GPointDouble(2, -5, 0.8), GPointDouble(2, 5, 0.8), 0),
                             Seg(GPointDouble(5, -5, 1.2), GPointDouble(5, 5, 1.2), 1),
                             Seg(GPointDouble(8, -5, 0), GPointDouble(8, 5, 0), 2)};
    TableSimpleOf<Seg> table;
    for (Seg& s : records)
        table.RecordNewElm_I(&s);
    VoxBaseSegment3D index(table);
    SelPrcSegSegInt_3D proc(&query, 0.0);
    EXPECT_EQ(Explore(index, proc), (std::set<int32_t>{2}));
    // A tenth of the shorter length is 1: the gap of 0.8 counts, 1.2 does not.
    proc.Reset(&query, -1.0);
    EXPECT_EQ(Explore(index, proc), (std::set<int32_t>{0, 2}));
}

TEST(SelPrcSegSegInt_3D, EndTouchesCountButNotTheQueryNeighbours)
{
    // before and branch both touch the query at its start; only before is linked to it through
    // prev, so only branch gives 3, the result for a hit.
    VtnSeg3D before(GPointDouble(-1, 0, 0), GPointDouble(0, 0, 0), 0);
    VtnSeg3D query(GPointDouble(0, 0, 0), GPointDouble(1, 0, 0), 1);
    query.prev = &before;
    Seg branch(GPointDouble(0, 0, 0), GPointDouble(0, 1, 0), 2);  // from the query's start
    Seg same(GPointDouble(1, 0, 0), GPointDouble(0, 0, 0), 3);    // both ends shared
    SelPrcSegSegInt_3D proc(&query, 0.0);
    SelectHit hit{};
    EXPECT_EQ(proc.TestElement(&before, &hit), 4);
    EXPECT_EQ(proc.TestElement(&query, &hit), 4);
    EXPECT_EQ(proc.TestElement(&branch, &hit), 3);
    EXPECT_EQ(hit.value, 0.0f);
    EXPECT_EQ(proc.TestElement(&same, &hit), 4);
}

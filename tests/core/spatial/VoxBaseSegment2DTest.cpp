/*
 * Compares circle searches over a quadtree of planar points with a plain loop over the same
 * points. PointQuadtree builds the tree by hand from node operations, and CircleProc supplies the
 * cell and point tests that VoxBaseSegment2D::Explore calls while it descends. Accepted and
 * rejected points end up in two tables, which must hold the same elements as the brute-force sets
 * whatever the worker count or leaf kind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/spatial/SelectHit.h"
#include "core/spatial/SelectProc2D.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/spatial/VoxOcUtil2D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

using Node2 = VoxOcUtil2D::Node;
using Cell = VoxOcUtil3D::Cell;

// A quadtree of planar points (z = 0) built with the node operations: list
// leaves of at most 5 points, or single-element leaves.
struct PointQuadtree {
    // The leaves hold pointers into this vector, so it must not grow or be reassigned once the
    // tree is built.
    std::vector<GPointDouble> points;
    Cell root;
    bool single;

    PointQuadtree(std::vector<GPointDouble> pts, bool singleLeaves) : points(std::move(pts)), single(singleLeaves)
    {
        std::vector<GPointDouble*> all;
        for (GPointDouble& p : points)
            all.push_back(&p);
        root.node2D = VoxOcUtil2D::NodeAlloc();
        root.centre.Init(0.5, 0.5, 0.0);
        root.edge = 1.0;
        Fill(root.node2D, root.centre, root.edge, all);
    }
    ~PointQuadtree()
    {
        VoxOcUtil2D::NodeDeleteChildren(root.node2D);
        VoxOcUtil2D::NodeFree(root.node2D);
    }

    // Splits until a node holds few enough points, 1 for single leaves and 5 for list leaves.
    // Empty quarters get no node, so a leaf made by the recursion has at least one item and
    // front() is valid.
    void Fill(Node2* node, const GPointDouble& c, double edge, const std::vector<GPointDouble*>& items)
    {
        if (items.size() <= (single ? 1u : 5u)) {
            if (single) {
                node->kind = VoxOcUtil2D::SingleLeaf;
                node->Element() = items.front();
            } else {
                node->kind = VoxOcUtil2D::ListLeaf;
                for (GPointDouble* p : items)
                    node->Table().RecordNewElm_I(p);
            }
            return;
        }
        // The quarter index is 2 for high x plus 1 for high y, and the child centres below must
        // use the same bits. With the centre at (0.5, 0.5), the point (0.8, 0.3) goes to quarter
        // 2, whose centre is (0.75, 0.25).
        std::vector<GPointDouble*> parts[4];
        for (GPointDouble* p : items)
            parts[2 * (p->x >= c.x) + (p->y >= c.y)].push_back(p);
        const double q = edge / 4;
        for (int i = 0; i < 4; ++i) {
            if (parts[i].empty())
                continue;
            node->children[i] = VoxOcUtil2D::NodeAlloc();
            Fill(node->children[i], GPointDouble(c.x + (i & 2 ? q : -q), c.y + (i & 1 ? q : -q), 0.0), edge / 2,
                 parts[i]);
        }
    }
};

// Points within r of a planar centre.
class CircleProc : public SelectProc2D {
public:
    CircleProc(double x, double y, double r) : m_X(x), m_Y(y), m_R2(r * r) {}

    // Answers 4 for a cell wholly outside the circle, 3 for one wholly inside and 0 for one to be
    // opened. The nearest point of the square decides the first, its farthest corner the second.
    // For a circle at (0.5, 0.5) with radius 0.21, the cell at (0.5625, 0.5625) with edge 0.125
    // has its farthest corner at squared distance 0.03125, below 0.0441, so it gives 3.
    int TestCell(Cell* cell) override
    {
        EXPECT_EQ(cell->centre.z, 0.0);
        const double h = cell->edge / 2;
        const double dx = std::fabs(m_X - cell->centre.x), dy = std::fabs(m_Y - cell->centre.y);
        const double nx = std::max(0.0, dx - h), ny = std::max(0.0, dy - h);
        if (nx * nx + ny * ny > m_R2)
            return 4;
        // The small margin sends cells that just touch the circle to the point tests, so rounding
        // cannot accept a point that TestElement would reject.
        if ((dx + h) * (dx + h) + (dy + h) * (dy + h) < m_R2 * (1 - 1e-9))
            return 3;
        return 0;
    }
    int TestElement(void* e, SelectHit* best) override
    {
        const double d2 = Distance2(*static_cast<GPointDouble*>(e));
        if (d2 > m_R2)
            return 4;
        if (best)
            *best = {e, static_cast<float>(d2)};
        return 3;
    }
    double Distance2(const GPointDouble& p) const { return (p.x - m_X) * (p.x - m_X) + (p.y - m_Y) * (p.y - m_Y); }

    double m_X, m_Y, m_R2;
};

// A multiset ignores the order of the hits, which may vary with the workers, but still shows an
// element collected twice.
std::multiset<const void*> Elements(const TableCluster& hits)
{
    std::multiset<const void*> out;
    for (unsigned long i = 0; i < hits.GetCount(); ++i)
        out.insert(static_cast<const SelectHit*>(hits.GetElm(i))->element);
    return out;
}

}  // namespace

TEST(VoxBaseSegment2DExplore, CircleQueriesEqualBruteForceSerialAndParallel)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<GPointDouble> pts;
    for (int i = 0; i < 2000; ++i)
        pts.emplace_back(u(rng), u(rng), 0.0);

    const unsigned int before = VtnThreadFunc::GetNbParallel();
    for (const unsigned char workers : {1, 2, 8}) {
        // The new worker count may not be granted at once, so it is asked for again for up to
        // about a second.
        for (int i = 0; i < 200 && VtnThreadFunc::SetNbParallel(workers) != workers; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(VtnThreadFunc::GetNbParallel(), workers);
        for (const bool single : {false, true}) {
            PointQuadtree tree(pts, single);
            for (int query = 0; query < 10; ++query) {
                SCOPED_TRACE(testing::Message() << int(workers) << " workers, single " << single << ", query " << query);
                CircleProc proc(u(rng), u(rng), 0.05 + 0.08 * (query % 3));
                proc.m_ParallelMode = 7;
                std::multiset<const void*> expectIn, expectOut;
                for (const GPointDouble& p : tree.points)
                    (proc.Distance2(p) <= proc.m_R2 ? expectIn : expectOut).insert(&p);

                TableCluster in(sizeof(SelectHit), 100), out(sizeof(SelectHit), 100);
                Cell root = tree.root;
                const int code = VoxBaseSegment2D::Explore(&root, &proc, &in, &out, nullptr);
                // The circle is centred in the unit square with a radius of at most 0.21, so the
                // root cell can be neither wholly inside nor wholly outside. That leaves 6 for no
                // point accepted, 5 for none rejected and 0 for both kinds.
                EXPECT_EQ(code, expectIn.empty() ? 6 : expectOut.empty() ? 5 : 0);
                EXPECT_EQ(Elements(in), expectIn);
                EXPECT_EQ(Elements(out), expectOut);
            }
        }
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

TEST(VoxBaseSegment2DExplore, AnEmptyRootIsASearchWithoutResult)
{
    CircleProc proc(0.5, 0.5, 1.0);
    Cell empty;
    empty.edge = 1.0;
    TableCluster in(sizeof(SelectHit), 10);
    // One table serves as both collectors, so a single count shows that nothing was accepted or
    // rejected.
    EXPECT_EQ(VoxBaseSegment2D::Explore(&empty, &proc, &in, &in, nullptr), 0);
    EXPECT_EQ(in.GetCount(), 0u);
}

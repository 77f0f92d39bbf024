/*
 * Keeps a quadtree over planar segments and lets a selection procedure explore it. One traits
 * struct adapts the quadtree node to the shared exploration template; the other adapts it and
 * VoxSeg2D to SegmentTree, which clips, splits, inserts and removes below a given node. What is
 * handled here is the root: Build makes one square for a whole set and gives its four quadrants to
 * tasks, while InsertSegment doubles the root until a single segment fits. The root, its centre
 * and its edge describe one cell and must change together.
 */
#include "core/spatial/VoxBaseSegment2D.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/spatial/PointRun.h"
#include "core/spatial/SegmentTree.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnThreadQueue.h"

#include "core/spatial/SelectProc2D.h"
#include "core/spatial/VoxOcExplore.h"
#include "core/spatial/VoxOcUtil2D.h"

namespace {

// Adapts quadtree nodes to VoxOcExplore::Run. Cells have the type the octree uses too; here their
// node2D member carries the node.
struct Traits2D {
    using Node = VoxOcUtil2D::Node;
    using Proc = SelectProc2D;
    static constexpr int ChildCount = 4;
    static constexpr uint8_t ListKind = VoxOcUtil2D::ListLeaf;

    static Node* RootNode(const VoxOcUtil3D::Cell& c) { return c.node2D; }
    static void SetNode(VoxOcUtil3D::Cell& c, Node* n) { c.node2D = n; }
    static Node* Child(Node* n, int i) { return n->children[i]; }
    // The parent's edge is its whole edge, so child centres lie a quarter of it away in x and y,
    // and z is carried over. Centre (0, 0), edge 8 and child 2 give (2, -2).
    static void ChildCentre(const VoxOcUtil3D::Cell& parent, int i, GPointDouble& centre)
    {
        const double q = parent.edge * 0.25;
        centre.x = parent.centre.x + ((i & 2) ? q : -q);
        centre.y = parent.centre.y + ((i & 1) ? q : -q);
        centre.z = parent.centre.z;
    }
    static TableSimple* Elements(Node* n) { return n->kind == VoxOcUtil2D::ListLeaf ? &n->Table() : nullptr; }
    static void* Single(Node* n) { return n->kind == VoxOcUtil2D::SingleLeaf ? n->Element() : nullptr; }
    static VtnThreadFunc* NewCollectTask(Node* n, Proc* p, int side, void* collector)
    {
        return new VoxOcUtil2D::VtnAddInList(n, p, side, collector);
    }
    static VtnThreadFunc* NewContentTask(Node* n, Proc* p, void* inside, void* outside, std::atomic<int>* accepted,
                                         std::atomic<int>* rejected)
    {
        return new VoxOcUtil2D::VtnExplorContent(n, p, inside, outside, accepted, rejected);
    }
};

}  // namespace

int VoxBaseSegment2D::Explore(VoxOcUtil3D::Cell* root, SelectProc2D* proc, void* inside, void* outside,
                              SelectHit* bestOut)
{
    return VoxOcExplore::Run<Traits2D>(root, proc, inside, outside, bestOut);
}

// ---------------------------------------------------------------- the index

namespace {

using Node2 = VoxOcUtil2D::Node;

// q is a quarter of the edge of the cell centred on c, not of the child. Bit 2 of i selects the
// upper x half and bit 1 the upper y half, matching QuadIndex.
inline GPointDouble QuadCentre(const GPointDouble& c, int i, double q)
{
    return GPointDouble(c.x + ((i & 2) ? q : -q), c.y + ((i & 1) ? q : -q), c.z);
}

// A point on a dividing line counts as on its upper side, so it has one quadrant only: for centre
// (0, 0), the point (0, -1) gives 2.
inline int QuadIndex(const GPointDouble& p, const GPointDouble& c)
{
    return 2 * (p.x >= c.x) + (p.y >= c.y);
}

Node2* NewQuadLeaf()
{
    Node2* n = VoxOcUtil2D::NodeAlloc();
    n->kind = VoxOcUtil2D::ListLeaf;
    return n;
}

// The node goes last because its children are reached through it.
void FreeQuadTree(Node2* n)
{
    if (!n)
        return;
    VoxOcUtil2D::NodeDeleteChildren(n);
    VoxOcUtil2D::NodeFree(n);
}

// Adapts the quadtree and VoxSeg2D to SegmentTree. Origin gives the start relative to the cell
// centre, and z takes no part.
struct SegmentTraits2D {
    using Node = Node2;
    using Segment = VoxSeg2D;
    static constexpr int Dims = 2;
    static constexpr int ChildCount = 4;
    static constexpr double SplitRatio = 3.0;

    static void Origin(const VoxSeg2D& s, const GPointDouble& c, double o[2])
    {
        o[0] = s.m_Start.x - c.x;
        o[1] = s.m_Start.y - c.y;
    }
    static void Direction(const VoxSeg2D& s, double d[2])
    {
        d[0] = s.m_Dx;
        d[1] = s.m_Dy;
    }
    static double Length(const VoxSeg2D& s) { return s.m_Length; }
    static bool IsListLeaf(const Node2* n) { return n->kind == VoxOcUtil2D::ListLeaf; }
    static TableSimple& Table(Node2* n) { return n->Table(); }
    static void ClearLeaf(Node2* n) { *n = Node2(); }
    static Node2* NewListLeaf() { return NewQuadLeaf(); }
    static void FreeTree(Node2* n) { FreeQuadTree(n); }
    static GPointDouble ChildCentre(const GPointDouble& c, int i, double q) { return QuadCentre(c, i, q); }
};

using Tree2D = SegmentTree<SegmentTraits2D>;

}  // namespace

VoxBaseSegment2D::VoxBaseSegment2D() : m_Root(nullptr), m_Edge(0.0) {}

VoxBaseSegment2D::~VoxBaseSegment2D()
{
    FreeQuadTree(m_Root);
}

// The cell points at the live root node, so it must be fetched again after the root changes.
// Without a tree node2D is null.
void VoxBaseSegment2D::RootCell(VoxOcUtil3D::Cell& cell) const
{
    cell.node2D = m_Root;
    cell.centre = m_Centre;
    cell.edge = m_Edge;
    cell.priority = 0.0;
}

bool VoxBaseSegment2D::ClipLineToSquare(const VoxSeg2D& s, const GPointDouble& c, double e, double& tmin,
                                         double& tmax)
{
    return Tree2D::ClipLine(s, c, e, tmin, tmax);
}

bool VoxBaseSegment2D::SegmentMeetsSquare(const VoxSeg2D& s, const GPointDouble& c, double e)
{
    return Tree2D::MeetsCell(s, c, e);
}

void VoxBaseSegment2D::SplitLeaf(Node2* leaf, double q, const GPointDouble& centre)
{
    Tree2D::SplitLeaf(leaf, q, centre);
}

void VoxBaseSegment2D::InsertBelow(Node2* node, double q, const GPointDouble& centre, VoxSeg2D* s)
{
    Tree2D::InsertBelow(node, q, centre, s);
}

// The first segment sets the root square from its own two ends. Later ones may enlarge it, then go
// down to the smallest existing inner node that holds both ends, where InsertBelow takes over.
void VoxBaseSegment2D::InsertSegment(VoxSeg2D* s)
{
    if (!m_Root) {
        GPointDouble lo = s->m_Start, hi = s->m_Start;
        s->m_End.BoundingBox_Update(lo, hi);
        Tree2D::CellAround(lo, hi, m_Centre, m_Edge);
        m_Root = VoxOcUtil2D::NodeAlloc();
    }
    for (;;) {
        // Grow until both ends lie in the root square.
        int code = -1;
        // One doubling may not reach a distant end, and the second end is judged only once the
        // first is inside, so the test is repeated after each growth.
        if (!VoxSquareContainsBoth(*s, code)) {
            Node2* root = VoxOcUtil2D::NodeAlloc();
            root->children[code] = m_Root;
            m_Root = root;
            // code is the quadrant the old root takes, so the centre moves the opposite way, by
            // half the edge before doubling. With centre (0, 0), edge 4 and an end at (5, 1), code
            // is 0, the centre becomes (2, 2) and the edge 8; child 0 is then centred on (0, 0) as
            // before.
            const double h = m_Edge * 0.5;
            m_Centre.x += (code & 2) ? -h : h;
            m_Centre.y += (code & 1) ? -h : h;
            m_Edge *= 2.0;
            continue;
        }
        break;
    }
    // Descend while both ends lie in the same existing inner child.
    Node2* node = m_Root;
    double q = m_Edge * 0.25;
    GPointDouble centre = m_Centre;
    for (;;) {
        // The kind is tested first because a leaf has no children to follow. The centre must be
        // moved with the present q before q is halved: q is the quarter edge of the node being
        // left.
        const int i = QuadIndex(s->m_Start, centre);
        if (node->kind != VoxOcUtil2D::Inner || !node->children[i] || QuadIndex(s->m_End, centre) != i ||
            node->children[i]->kind != VoxOcUtil2D::Inner)
            break;
        centre = QuadCentre(centre, i, q);
        node = node->children[i];
        q *= 0.5;
    }
    InsertBelow(node, q, centre, s);
}

// The comparison is made in float and includes the border, so a distance of 2.00000001 against a
// half edge of 2 still counts as inside. code is written only on failure; a coordinate equal to
// the centre's sets its bit, which makes the root grow downwards on that axis.
bool VoxBaseSegment2D::VoxSquareContainsBoth(const VoxSeg2D& s, int& code) const
{
    const float h = static_cast<float>(m_Edge * 0.5);
    for (const GPointDouble* p : {&s.m_Start, &s.m_End}) {
        if (std::fabs(static_cast<float>(p->x - m_Centre.x)) > h || std::fabs(static_cast<float>(p->y - m_Centre.y)) > h) {
            code = 2 * (p->x <= m_Centre.x) + (p->y <= m_Centre.y);
            return false;
        }
    }
    return true;
}

bool VoxBaseSegment2D::RemoveBelow(Node2* node, double q, const GPointDouble& centre, VoxSeg2D* s)
{
    return Tree2D::RemoveBelow(node, q, centre, s);
}

// Once the root has become null, the old centre and edge no longer matter: the next InsertSegment
// computes both afresh.
int VoxBaseSegment2D::RemoveSegment(VoxSeg2D* s)
{
    return Tree2D::Remove(m_Root, m_Centre, m_Edge, s);
}

VoxBaseSegment2D::Subdivide::Subdivide(Node2* leaf, const GPointDouble& centre, double edge, float weight,
                                       Thermometer* parent)
    : VtnThreadFunc(weight, parent), m_Leaf(leaf), m_Centre(centre), m_Edge(edge)
{
}

// A list of up to 8 segments is left as it is. A longer one is moved out of the leaf, the node is
// reset, and the segments are inserted again below it with the quadrant's own centre and quarter
// edge.
void VoxBaseSegment2D::Subdivide::Run()
{
    TableSimple& table = m_Leaf->Table();
    ThermProgress steps(m_SubThermometer, VtnString(), static_cast<unsigned int>(table.m_Count));
    if (table.m_Count <= 8)
        return;
    TableSimple segs;
    // The table must leave the node before the node is overwritten, or the list of segments would
    // be lost.
    TableSimple::Swap(segs, table);
    *m_Leaf = Node2();
    struct Release {
        TableSimple& t;
        ~Release() { t.Clear(); }
    } release{segs};
    // Progress is reported once per 256 segments: a list of 600 reports at 256 and 512.
    for (unsigned long k = segs.m_Count; k-- > 0;) {
        InsertBelow(m_Leaf, m_Edge * 0.25, m_Centre, static_cast<VoxSeg2D*>(segs.m_Slots[segs.m_Start + k]));
        if ((segs.m_Count - k) % 256 == 0)
            steps.Progress(static_cast<double>(segs.m_Count - k), 1);
    }
}

void VoxBaseSegment2D::Build(const PointRun* runs, unsigned long runCount, TableIndexOf<VoxSeg2D>& segments,
                             Thermometer* progress)
{
    FreeQuadTree(m_Root);
    m_Root = nullptr;
    unsigned long total = 0;
    // The guard keeps an empty run from wrapping the unsigned subtraction. Runs of 5, 1 and 0
    // points give a total of 4.
    for (unsigned long i = 0; i < runCount; ++i)
        if (runs[i].count >= 1)
            total += runs[i].count - 1;
    ThermProgress steps(progress, VtnString(), static_cast<unsigned int>(2.5 * static_cast<double>(total)) + 1);
    const double a = Util1::AbsoluteAccuracyGet();
    GPointDouble lo, hi;
    GPointDouble::BoundingBox_Init(lo, hi);
    // Only the segments made in this call enter the tree; the caller's table may already hold
    // others.
    std::vector<VoxSeg2D*> added;
    unsigned long done = 0;
    for (unsigned long i = 0; i < runCount; ++i) {
        const PointRun& l = runs[i];
        if (l.count < 2)
            continue;
        l.points[0]->BoundingBox_Update(lo, hi);
        for (unsigned long k = 1; k < l.count; ++k) {
            steps.Progress(static_cast<double>(++done), 1);
            auto seg = std::make_unique<VoxSeg2D>(*l.points[k - 1], *l.points[k], nullptr, 0, nullptr, 0);
            if (seg->m_Length < a)
                continue;
            l.points[k]->BoundingBox_Update(lo, hi);
            // The pointer is released only after the table has recorded the segment, so a throw
            // while recording still deletes it.
            segments.RecordNewElm(seg.get());
            added.push_back(seg.release());
        }
    }
    if (added.empty())
        return;
    // The centre is shifted by about half a percent of the edge, which takes the dividing lines
    // off the middle of the box. The 2 percent added afterwards covers the shift: a box from 0 to
    // 100 gets an x centre near 50.51 and an edge of 102, hence a range of about -0.49 to 101.51.
    m_Edge = std::max(hi.x - lo.x, hi.y - lo.y);
    m_Centre = GPointDouble((lo.x + hi.x) * 0.5 + m_Edge * 0.005123456987, (lo.y + hi.y) * 0.5 + m_Edge * 0.004123456987,
                            (lo.z + hi.z) * 0.5);
    m_Edge *= 1.02;
    m_Root = VoxOcUtil2D::NodeAlloc();
    for (Node2*& child : m_Root->children)
        child = NewQuadLeaf();
    for (VoxSeg2D* s : added) {
        const int a0 = QuadIndex(s->m_Start, m_Centre), a1 = QuadIndex(s->m_End, m_Centre);
        m_Root->children[a0]->Table().RecordNewElm_I(s);
        // Ends in the same quadrant must not list the segment twice there.
        if (a1 != a0)
            m_Root->children[a1]->Table().RecordNewElm_I(s);
        if ((a0 ^ a1) == 3) {
            // Diagonally opposite quadrants: the line also crosses one of the
            // other two, on the side of the centre.
            const double side = s->m_Dx * m_Centre.y - s->m_Dy * m_Centre.x - s->m_LineOffset;
            int extra;
            // side is positive when the centre lies to the left of the segment's direction. Going
            // from quadrant 3 to 0 with the centre on its left, the segment passes above and left
            // of the centre, through quadrant 1. A line exactly through the centre takes the side
            // >= 0 choice.
            if (a0 == 3)
                extra = side >= 0 ? 1 : 2;
            else if (a0 == 2)
                extra = side >= 0 ? 3 : 0;
            else if (a0 == 1)
                extra = side < 0 ? 3 : 0;
            else
                extra = side < 0 ? 1 : 2;
            m_Root->children[extra]->Table().RecordNewElm_I(s);
        }
    }
    unsigned long counts[4], sum = 0;
    int order[4] = {0, 1, 2, 3};
    // A segment listed in several quadrants is counted in each, so the sum can exceed the number
    // of segments, yet the task weights still add up to 1.
    for (int i = 0; i < 4; ++i)
        sum += counts[i] = m_Root->children[i]->Table().m_Count;
    std::stable_sort(order, order + 4, [&](int x, int y) { return counts[x] > counts[y]; });
    Thermometer sub(1.0f, 0, progress);
    VtnThreadQueue queue;
    // Tasks are held by pointer, so an address given to the queue stays valid when the vector
    // grows.
    std::vector<std::unique_ptr<Subdivide>> tasks;
    for (int i : order) {
        tasks.push_back(std::make_unique<Subdivide>(m_Root->children[i], QuadCentre(m_Centre, i, m_Edge * 0.25),
                                                    m_Edge * 0.5, sum ? float(counts[i]) / float(sum) : 0.0f,
                                                    progress ? &sub : nullptr));
        // A task the queue does not accept runs on the calling thread, so its quadrant is still
        // subdivided.
        if (queue.Submit(tasks.back().get()) != 0)
            tasks.back()->Run();
    }
    // The tasks and the sub-thermometer are locals here, so the wait has to come before the
    // return.
    queue.Wait(-1, 1);
}

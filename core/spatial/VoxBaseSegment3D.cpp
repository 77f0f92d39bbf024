/*
 * Keeps an octree over segments in space, whose list leaves point into an array of records that
 * the object owns. The constructors first fill that array, from given records or from runs of
 * points, and gather the bounding box; BuildTree then makes a root cell around the box and inserts
 * the records one by one. SegmentTree does the geometric work below a node, while InsertSegment
 * finds the starting node and enlarges the root when needed. Because the tree holds addresses, the
 * array must stay in place as long as the tree exists.
 */
#include "core/spatial/VoxBaseSegment3D.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/spatial/PointRun.h"
#include "core/spatial/SegmentTree.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

using Node = VoxOcUtil3D::Node;

namespace {

Node* NewListLeaf()
{
    Node* n = VoxOcUtil3D::NodeAlloc();
    n->kind = VoxOcUtil3D::ListLeaf;
    return n;
}

// Adapts octree nodes and the segment records to SegmentTree, with all three axes taking part.
struct SegmentTraits3D {
    using Node = ::Node;
    using Segment = VoxBaseSegment3D::_Seg;
    static constexpr int Dims = 3;
    static constexpr int ChildCount = 8;
    static constexpr double SplitRatio = 10.0;

    static void Origin(const Segment& s, const GPointDouble& c, double o[3])
    {
        o[0] = s.start.x - c.x;
        o[1] = s.start.y - c.y;
        o[2] = s.start.z - c.z;
    }
    static void Direction(const Segment& s, double d[3])
    {
        d[0] = s.direction.x;
        d[1] = s.direction.y;
        d[2] = s.direction.z;
    }
    static double Length(const Segment& s) { return s.length; }
    static bool IsListLeaf(const Node* n) { return n->kind == VoxOcUtil3D::ListLeaf; }
    static TableSimple& Table(Node* n) { return n->TableB(); }
    static void ClearLeaf(Node* n) { VoxOcUtil3D::NodeClear(n); }
    // The :: is needed: without it the name would mean this member, which would call itself
    // without end.
    static Node* NewListLeaf() { return ::NewListLeaf(); }
    static void FreeTree(Node* n) { VoxOcUtil3D::NodeFreeTree(n); }
    static GPointDouble ChildCentre(const GPointDouble& c, int i, double q) { return VoxOcUtil3D::ChildCentre(c, i, q); }
};

using Tree3D = SegmentTree<SegmentTraits3D>;

}  // namespace

// The direction is made a unit vector, so startProjection is the start's abscissa along it, and
// subtracting it from a point's projection gives the distance from the start. From (1, 0, 0) to
// (4, 4, 0) the length is 5, the direction (0.6, 0.8, 0) and the projection 0.6. Coincident ends
// keep a zero direction instead of dividing by zero.
VoxBaseSegment3D::_Seg::_Seg(const GPointDouble& s, const GPointDouble& e, int32_t idx)
    : start(s), end(e), length(0.0), startProjection(0.0), stamp(0), index(idx)
{
    direction = e - s;
    length = std::sqrt(direction.SquareNorm());
    if (length > 0.0)
        direction = direction * (1.0 / length);
    startProjection = direction * GVector3(s.x, s.y, s.z);
}

VoxBaseSegment3D::_Seg& VoxBaseSegment3D::_Seg::operator=(const _Seg& other)
{
    start = other.start;
    end = other.end;
    direction = other.direction;
    length = other.length;
    startProjection = other.startProjection;
    stamp = other.stamp;
    index = other.index;
    return *this;
}

// The records are copied, so the tree does not refer to the caller's table. An empty table leaves
// a null root and no array.
VoxBaseSegment3D::VoxBaseSegment3D(const TableSimpleOf<_Seg>& records)
    : m_OwnsUserData(0), m_Root(nullptr), m_Edge(0.0), m_Records(nullptr), m_Count(0)
{
    const unsigned long n = records.m_Count;
    if (n == 0)
        return;
    m_Records = new _Seg[n];
    m_Count = static_cast<int32_t>(n);
    GPointDouble lo, hi;
    GPointDouble::BoundingBox_Init(lo, hi);
    for (unsigned long i = 0; i < n; ++i) {
        m_Records[i] = *records.GetAt(i);
        m_Records[i].start.BoundingBox_Update(lo, hi);
        m_Records[i].end.BoundingBox_Update(lo, hi);
    }
    BuildTree(lo, hi);
}

VoxBaseSegment3D::VoxBaseSegment3D(const PointRun* runs, unsigned long runCount, short)
    : m_OwnsUserData(0), m_Root(nullptr), m_Edge(0.0), m_Records(nullptr), m_Count(0)
{
    BuildFromRuns(runs, runCount);
}

VoxBaseSegment3D::VoxBaseSegment3D(const PointRun& run, short)
    : m_OwnsUserData(0), m_Root(nullptr), m_Edge(0.0), m_Records(nullptr), m_Count(0)
{
    BuildFromRuns(&run, 1);
}

VoxBaseSegment3D::~VoxBaseSegment3D()
{
    // The nodes go before the records their lists point to.
    VoxOcUtil3D::NodeFreeTree(m_Root);
    delete[] m_Records;
}

// The array is sized by a first count and never grows. m_Count serves as the write position, so it
// must be 0 on entry, as the constructors leave it.
void VoxBaseSegment3D::BuildFromRuns(const PointRun* runs, unsigned long runCount)
{
    unsigned long total = 0;
    for (unsigned long i = 0; i < runCount; ++i)
        if (runs[i].count >= 2)
            total += runs[i].count - 1;
    if (total == 0)
        return;
    m_Records = new _Seg[total];
    GPointDouble lo, hi;
    GPointDouble::BoundingBox_Init(lo, hi);
    for (unsigned long i = runCount; i-- > 0;) {
        const PointRun& l = runs[i];
        const unsigned long n = l.count;
        if (n < 2)
            continue;
        for (unsigned long k = 0; k < n; ++k)
            l.points[k]->BoundingBox_Update(lo, hi);
        // Records are written from the last pair to the first, each with its ends swapped: points
        // p0, p1, p2 give p2 to p1 with index 1, then p1 to p0 with index 0. The index counts
        // within one run, so it repeats from run to run. Pairs of equal points are kept.
        for (unsigned long k = n - 1; k-- > 0;)
            m_Records[m_Count++] = _Seg(*l.points[k + 1], *l.points[k], static_cast<int32_t>(k));
    }
    BuildTree(lo, hi);
}

// The root is made before the first insertion; otherwise InsertSegment would size the cell from
// the first segment alone and have to grow it for later ones.
void VoxBaseSegment3D::BuildTree(const GPointDouble& lo, const GPointDouble& hi)
{
    VoxOcUtil3D::NodeFreeTree(m_Root);
    Tree3D::CellAround(lo, hi, m_Centre, m_Edge);
    m_Root = VoxOcUtil3D::NodeAlloc();
    for (int32_t i = 0; i < m_Count; ++i)
        InsertSegment(&m_Records[i]);
}

void VoxBaseSegment3D::RootCell(VoxOcUtil3D::Cell& cell) const
{
    cell.node = m_Root;
    cell.centre = m_Centre;
    cell.edge = m_Edge;
    cell.priority = 0.0;
}

bool VoxBaseSegment3D::SegmentMeetsCell(const _Seg& s, const GPointDouble& c, double e)
{
    return Tree3D::MeetsCell(s, c, e);
}

void VoxBaseSegment3D::SplitLeaf(Node* leaf, double q, const GPointDouble& centre)
{
    Tree3D::SplitLeaf(leaf, q, centre);
}

void VoxBaseSegment3D::InsertBelow(Node* node, double q, const GPointDouble& centre, _Seg* s)
{
    Tree3D::InsertBelow(node, q, centre, s);
}

void VoxBaseSegment3D::InsertSegment(_Seg* s)
{
    // No amount of doubling would enclose an infinite coordinate. Testing before anything is
    // changed leaves the tree as it was when this throws.
    for (const GPointDouble* p : {&s->start, &s->end})
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
            throw E_InconsistentValue();
    if (!m_Root) {
        GPointDouble lo = s->start, hi = s->start;
        s->end.BoundingBox_Update(lo, hi);
        Tree3D::CellAround(lo, hi, m_Centre, m_Edge);
        m_Root = VoxOcUtil3D::NodeAlloc();
    }
    const GPointDouble pts[2] = {s->start, s->end};
    for (;;) {
        // Descend receives these by address, and the root may have grown since the last attempt,
        // so each attempt starts again from the root's values.
        double q = m_Edge * 0.25;
        GPointDouble centre = m_Centre;
        int code = -1;
        Node* node = VoxOcUtil3D::Descend(m_Root, pts, 2, 1, &q, &centre, &code, nullptr);
        if (node) {
            InsertBelow(node, q, centre, s);
            return;
        }
        // A null node means an end lies outside the root, with code as the old root's slot in the
        // doubled one. For centre (0, 0, 0), edge 2 and code 3, the centre moves to (1, -1, -1)
        // and the edge becomes 4, which leaves child 3 centred on (0, 0, 0).
        Node* root = VoxOcUtil3D::NodeAlloc();
        root->children[code] = m_Root;
        m_Root = root;
        const double h = m_Edge * 0.5;
        m_Centre.x += (code & 4) ? -h : h;
        m_Centre.y += (code & 2) ? -h : h;
        m_Centre.z += (code & 1) ? -h : h;
        m_Edge *= 2.0;
    }
}

bool VoxBaseSegment3D::RemoveBelow(Node* node, double q, const GPointDouble& centre, _Seg* s)
{
    return Tree3D::RemoveBelow(node, q, centre, s);
}

// Only the tree is passed on: the array and m_Count are not changed here, so a removed record
// keeps its place among the others.
int VoxBaseSegment3D::RemoveSegment(_Seg* s)
{
    return Tree3D::Remove(m_Root, m_Centre, m_Edge, s);
}

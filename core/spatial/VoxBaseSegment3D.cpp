#include "core/spatial/VoxBaseSegment3D.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/spatial/PointRun.h"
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

}  // namespace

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
    VoxOcUtil3D::NodeFreeTree(m_Root);
    delete[] m_Records;
}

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
        for (unsigned long k = n - 1; k-- > 0;)
            m_Records[m_Count++] = _Seg(*l.points[k + 1], *l.points[k], static_cast<int32_t>(k));
    }
    BuildTree(lo, hi);
}

void VoxBaseSegment3D::BuildTree(const GPointDouble& lo, const GPointDouble& hi)
{
    VoxOcUtil3D::NodeFreeTree(m_Root);
    const double a = Util1::AbsoluteAccuracyGet();
    m_Centre = GPointDouble((lo.x + hi.x) * 0.5 + a, (lo.y + hi.y) * 0.5 + a, (lo.z + hi.z) * 0.5 + a);
    m_Edge = std::sqrt(GPointDouble::DistSquare(lo, hi)) + 2.0 * a;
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
    const double h = e * 0.5;
    const double o[3] = {s.start.x - c.x, s.start.y - c.y, s.start.z - c.z};
    const double d[3] = {s.direction.x, s.direction.y, s.direction.z};
    double tmin = -1e300, tmax = 1e300;
    const double nullThreshold = Util1::NullThresholdFloatGet();
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < nullThreshold) {
            if (o[k] < -h || o[k] > h)
                return false;
            continue;
        }
        double t0 = (-h - o[k]) / d[k], t1 = (h - o[k]) / d[k];
        if (t0 > t1)
            std::swap(t0, t1);
        tmin = std::max(tmin, t0);
        tmax = std::min(tmax, t1);
        if (tmin > tmax)
            return false;
    }
    const double L = s.length;
    return (tmin >= 0.0 && tmin <= L) || (tmax >= 0.0 && tmax <= L) || (tmin <= 0.0 && tmax >= L);
}

void VoxBaseSegment3D::SplitLeaf(Node* leaf, double q, const GPointDouble& centre)
{
    TableSimple segs;
    TableSimple::Swap(segs, leaf->TableB());
    VoxOcUtil3D::NodeClear(leaf);
    struct Release {
        TableSimple& t;
        ~Release() { t.Clear(); }
    } release{segs};
    for (unsigned long k = segs.m_Count; k-- > 0;)
        InsertBelow(leaf, q, centre, static_cast<_Seg*>(segs.m_Slots[segs.m_Start + k]));
}

void VoxBaseSegment3D::InsertBelow(Node* node, double q, const GPointDouble& centre, _Seg* s)
{
    // A leaf splits only while it is large next to the segment; a segment of
    // no length never splits one (it would split for ever).
    const double a = Util1::AbsoluteAccuracyGet();
    auto splits = [&](double quarter, unsigned long count) {
        return quarter > s->length / 10.0 && s->length > a && count >= 3;
    };
    if (node->kind == VoxOcUtil3D::ListLeaf) {
        node->TableB().RecordNewElm_I(s);
        if (splits(q, node->TableB().m_Count))
            SplitLeaf(node, q, centre);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const GPointDouble cc = VoxOcUtil3D::ChildCentre(centre, i, q);
        if (!SegmentMeetsCell(*s, cc, 2.0 * q))
            continue;
        Node* child = node->children[i];
        if (!child) {
            child = NewListLeaf();
            node->children[i] = child;
            child->TableB().RecordNewElm_I(s);
        } else if (child->kind == VoxOcUtil3D::ListLeaf) {
            child->TableB().RecordNewElm_I(s);
            if (splits(q, child->TableB().m_Count))
                SplitLeaf(child, q * 0.5, cc);
        } else {
            InsertBelow(child, q * 0.5, cc, s);
        }
    }
}

void VoxBaseSegment3D::InsertSegment(_Seg* s)
{
    for (const GPointDouble* p : {&s->start, &s->end})
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
            throw E_InconsistentValue();
    if (!m_Root) {
        GPointDouble lo = s->start, hi = s->start;
        s->end.BoundingBox_Update(lo, hi);
        const double a = Util1::AbsoluteAccuracyGet();
        m_Centre = GPointDouble((lo.x + hi.x) * 0.5 + a, (lo.y + hi.y) * 0.5 + a, (lo.z + hi.z) * 0.5 + a);
        m_Edge = std::sqrt(GPointDouble::DistSquare(lo, hi)) + 2.0 * a;
        m_Root = VoxOcUtil3D::NodeAlloc();
    }
    const GPointDouble pts[2] = {s->start, s->end};
    for (;;) {
        double q = m_Edge * 0.25;
        GPointDouble centre = m_Centre;
        int code = -1;
        Node* node = VoxOcUtil3D::Descend(m_Root, pts, 2, 1, &q, &centre, &code, nullptr);
        if (node) {
            InsertBelow(node, q, centre, s);
            return;
        }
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
    if (node->kind == VoxOcUtil3D::ListLeaf) {
        node->TableB().RemoveElm(static_cast<void*>(s), 0);
        return node->TableB().m_Count == 0;
    }
    bool allEmptied = true;
    for (int i = 0; i < 8; ++i) {
        Node* child = node->children[i];
        if (!child)
            continue;
        const GPointDouble cc = VoxOcUtil3D::ChildCentre(centre, i, q);
        if (SegmentMeetsCell(*s, cc, 2.0 * q) && RemoveBelow(child, q * 0.5, cc, s)) {
            VoxOcUtil3D::NodeFreeTree(child);
            node->children[i] = nullptr;
        } else {
            allEmptied = false;
        }
    }
    return allEmptied;
}

int VoxBaseSegment3D::RemoveSegment(_Seg* s)
{
    if (!m_Root)
        return 1;
    if (RemoveBelow(m_Root, m_Edge * 0.25, m_Centre, s)) {
        VoxOcUtil3D::NodeFreeTree(m_Root);
        m_Root = nullptr;
    }
    return 0;
}

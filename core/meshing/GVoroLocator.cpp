/*
 * Keeps points in an octree whose leaves hold at most one point each. Insert first doubles the
 * root cube until it contains the new point, then walks down, splitting an occupied leaf until the
 * two points part. Nearest walks down once from the root, following the closest child at each
 * level. Nodes refer to their children by index in the node store, with -1 for no child. Release
 * empties the tree but keeps the root cube, so a later Insert can start again from it.
 */
#include "core/meshing/GVoroLocator.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/meshing/GVoroPoint.h"
#include "core/runtime/E_Exception.h"

namespace {
// log2 of the nodes a page of a small run holds, 0 for pages of 2 MiB. A
// run makes some 1.6 nodes a point: pages of half a node a point leave at
// most one page partly used.
uint32_t NodePageShift(unsigned long expectedPoints, uint32_t perHugePage)
{
    if (expectedPoints == 0 || expectedPoints >= perHugePage)
        return 0;
    // For 1000 expected points the target is 564 nodes, so the shift goes from 8 to 10 and a page
    // holds 1024.
    uint32_t shift = 8;
    while ((uint32_t(1) << shift) < expectedPoints / 2 + 64)
        ++shift;
    return shift;
}
}  // namespace

GVoroLocator::GVoroLocator(const GPointDouble& centre, double side, double accuracy, unsigned long expectedPoints)
    : m_PageShift(NodePageShift(expectedPoints, NodesPerPage)),
      m_PageMask(m_PageShift ? (uint32_t(1) << m_PageShift) - 1 : 0),
      m_Nodes(sizeof(Node), m_PageShift ? uint32_t(1) << m_PageShift : NodesPerPage), m_Root(-1), m_RootCube{},
      m_Accuracy(accuracy), m_Points(0)
{
    if (!m_PageShift)
        m_Nodes.AlignPages(std::size_t(2) << 20);
    m_Root = NewNode(centre.x, centre.y, centre.z, side > 0.0 ? side / 2 : 1.0);
}

void GVoroLocator::Release()
{
    if (m_Root >= 0) {
        // The cube must be read before the store is cleared; Insert rebuilds the root from it when
        // m_Root is negative.
        const Node* r = At(m_Root);
        m_RootCube[0] = r->cx;
        m_RootCube[1] = r->cy;
        m_RootCube[2] = r->cz;
        m_RootCube[3] = r->half;
    }
    m_Nodes.Clear();
    std::vector<Node*>().swap(m_Pages);
    m_Root = -1;
    m_Points = 0;
}

int32_t GVoroLocator::NewNode(double cx, double cy, double cz, double half)
{
    // A worker touches the next page's fresh memory while the nodes fill
    // the second half of this one (see GVoro3D::NewCell).
    const unsigned long perPage = m_Nodes.GetPerPage();
    if (m_Nodes.GetCount() % perPage == perPage / 2)
        m_Nodes.ReadyAhead(perPage);
    Node* n = static_cast<Node*>(m_Nodes.New(true));
    if (!n)
        throw E_NotEnoughMemory();
    // True for the first node of a page, so m_Pages gets one entry per page, in index order.
    if ((m_Nodes.GetCount() - 1) % m_Nodes.GetPerPage() == 0) {
        try {
            m_Pages.push_back(n);
        } catch (const std::bad_alloc&) {
            throw E_NotEnoughMemory();
        }
    }
    n->cx = cx;
    n->cy = cy;
    n->cz = cz;
    n->half = half;
    for (int32_t& c : n->child)
        c = -1;
    n->point = nullptr;
    n->leaf = true;
    return static_cast<int32_t>(m_Nodes.GetCount() - 1);
}

int GVoroLocator::Octant(const Node& n, const GPointDouble& p)
{
    // A coordinate equal to the centre's counts as the upper side. Insert places child centres by
    // the same bits: x above, y below and z above gives 5.
    return (p.x >= n.cx ? 1 : 0) | (p.y >= n.cy ? 2 : 0) | (p.z >= n.cz ? 4 : 0);
}

bool GVoroLocator::Inside(const Node& n, const GPointDouble& p) const
{
    return std::fabs(p.x - n.cx) <= n.half && std::fabs(p.y - n.cy) <= n.half && std::fabs(p.z - n.cz) <= n.half;
}

bool GVoroLocator::Insert(GVoroPoint* p)
{
    // A NaN coordinate would fail Inside at every size, and the loop that grows the root would
    // never end.
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
        return false;
    if (m_Root < 0)
        m_Root = NewNode(m_RootCube[0], m_RootCube[1], m_RootCube[2], m_RootCube[3]);
    // Grow the root towards p.
    while (!Inside(*At(m_Root), *p)) {
        // With centre x 0, half 1 and p at x 5, the root becomes centre 1, half 2, then centre 3,
        // half 4, which covers -1 to 7. The old cube is exactly one octant of the new one.
        const Node old = *At(m_Root);
        const double h = old.half;
        // The new root's centre lies a half side from the old centre, towards p.
        const double cx = old.cx + (p->x >= old.cx ? h : -h);
        const double cy = old.cy + (p->y >= old.cy ? h : -h);
        const double cz = old.cz + (p->z >= old.cz ? h : -h);
        const int32_t root = NewNode(cx, cy, cz, 2 * h);
        Node* r = At(root);
        const GPointDouble oc(old.cx, old.cy, old.cz);
        // An empty old root is not linked, so the new root stays an empty leaf that can take p
        // directly.
        if (!old.leaf || old.point) {
            r->leaf = false;
            r->child[Octant(*r, oc)] = m_Root;
        }
        m_Root = root;
    }
    int32_t cur = m_Root;
    for (;;) {
        Node* n = At(cur);
        if (n->leaf) {
            if (!n->point) {
                n->point = p;
                ++m_Points;
                return true;
            }
            GVoroPoint* q = n->point;
            // p is compared only with the point of the leaf it reaches, axis by axis. With a
            // positive accuracy this also stops coinciding points from being split forever.
            if (std::fabs(q->x - p->x) < m_Accuracy && std::fabs(q->y - p->y) < m_Accuracy &&
                std::fabs(q->z - p->z) < m_Accuracy)
                return false;
            // Split: q goes one level down, then p is inserted again.
            n->leaf = false;
            // m_Points stays as it is, since q was already counted. If p falls in the same octant,
            // the next turns split again: in a root of centre 0 and half 8, points differing only
            // in x, at 1 and 3, part at the cube centred on x 2.
            n->point = nullptr;
            const int o = Octant(*n, *q);
            const double hh = n->half / 2;
            const double cx = n->cx + ((o & 1) ? hh : -hh);
            const double cy = n->cy + ((o & 2) ? hh : -hh);
            const double cz = n->cz + ((o & 4) ? hh : -hh);
            const int32_t c = NewNode(cx, cy, cz, hh);
            n = At(cur);  // the store may have grown a page, but addresses stay
            n->child[o] = c;
            At(c)->point = q;
            continue;
        }
        const int o = Octant(*n, *p);
        if (n->child[o] < 0) {
            const double hh = n->half / 2;
            const int32_t c = NewNode(n->cx + ((o & 1) ? hh : -hh), n->cy + ((o & 2) ? hh : -hh),
                                      n->cz + ((o & 4) ? hh : -hh), hh);
            At(cur)->child[o] = c;
        }
        cur = At(cur)->child[o];
    }
}

// There is no backtracking, so the result is a point close to q but not necessarily the closest
// one.
GVoroPoint* GVoroLocator::Nearest(const GPointDouble& q) const
{
    // Also covers the state after Release, when m_Root is -1 and must not be looked up.
    if (m_Points == 0)
        return nullptr;
    int32_t cur = m_Root;
    for (;;) {
        const Node* n = At(cur);
        if (n->leaf)
            return n->point;
        int32_t best = -1;
        double bestD2 = 0.0;
#pragma GCC unroll 8
        for (int32_t c : n->child) {
            if (c < 0)
                continue;
            const Node* k = At(c);
            if (k->leaf && !k->point)
                continue;
            // A leaf is measured by its point, an inner node by its cube's centre: a cube centred
            // 2 away wins over a leaf point 3 away, wherever the cube's own points lie.
            const double d2 = k->leaf ? (*k->point - q).SquareNorm()
                                      : (GPointDouble(k->cx, k->cy, k->cz) - q).SquareNorm();
            if (best < 0 || d2 < bestD2) {
                best = c;
                bestD2 = d2;
            }
        }
        if (best < 0)
            return nullptr;
        cur = best;
    }
}

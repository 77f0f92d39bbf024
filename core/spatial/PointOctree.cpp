/*
 * Stores points in an octree with one point per leaf, and hands back a held point instead of
 * storing a near duplicate. InsertUnique doubles the root until Descend can place the point,
 * compares it with the leaf reached and with leaves around it, and only then stores it, splitting
 * an occupied leaf. The centre and h that Descend gives back belong to the node it reached; the
 * probes and the split both start from them.
 */
#include "core/spatial/PointOctree.h"

#include <cmath>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/Util1.h"

namespace {

using Node = VoxOcUtil3D::Node;

// Strict on each axis: with t = 0.5, points exactly 0.5 apart in x are distinct.
bool Match(const GPointSimple& a, const GPointSimple& b, double t)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::fabs(dx) < t && std::fabs(dy) < t && std::fabs(dz) < t;
}

// A coordinate on the middle plane goes to the upper half: (1, -1, 0) around the origin gives 4 +
// 0 + 1 = 5.
int ChildIndex(const GPointDouble& p, const GPointDouble& c)
{
    return 4 * (p.x >= c.x) + 2 * (p.y >= c.y) + (p.z >= c.z);
}

void ChildCentre(GPointDouble& c, int i, double h)
{
    c.x += (i & 4) ? h : -h;
    c.y += (i & 2) ? h : -h;
    c.z += (i & 1) ? h : -h;
}

GPointSimple* Held(Node* n)
{
    return n && n->kind == VoxOcUtil3D::SingleLeaf ? static_cast<GPointSimple*>(n->Element()) : nullptr;
}

Node* NewLeaf(GPointSimple* p)
{
    Node* n = VoxOcUtil3D::NodeAlloc();
    n->kind = VoxOcUtil3D::SingleLeaf;
    n->Element() = p;
    return n;
}

}  // namespace

PointOctree::~PointOctree()
{
    // An exception leaving a destructor ends the program, and the vector in DeleteNodes can throw.
    try {
        Destroy();
    } catch (...) {
    }
}

Node* PointOctree::Descend(const GPointDouble& p, int& child, double& h, GPointDouble& c, Node* start,
                           std::vector<Node*>* path) const
{
    Node* n = start;
    if (!n) {
        n = m_Root;
        c = m_Centre;
        h = m_Edge / 4.0;
    }
    if (!n)
        return nullptr;
    if (std::fabs(p.x - c.x) > 2.0 * h || std::fabs(p.y - c.y) > 2.0 * h || std::fabs(p.z - c.z) > 2.0 * h) {
        // The comparisons run opposite to ChildIndex: this is the slot the present root takes in a
        // doubled one, on the side away from p.
        child = 4 * (p.x <= c.x) + 2 * (p.y <= c.y) + (p.z <= c.z);
        return nullptr;
    }
    for (;;) {
        if (path)
            path->push_back(n);
        if (n->kind != VoxOcUtil3D::Inner)
            return n;
        const int i = ChildIndex(p, c);
        child = i;
        Node* next = n->children[i];
        if (!next)
            return n;
        ChildCentre(c, i, h);
        h /= 2.0;
        n = next;
    }
}

GPointSimple* PointOctree::InsertUnique(GPointSimple* p, double t, long copy, long* inserted)
{
    if (t == 0.0)
        t = Util1::AbsoluteAccuracyGet();
    // A coordinate that is not finite would make the root double for ever.
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z) || !std::isfinite(t) || !(t > 0.0))
        throw E_InconsistentValue();
    if (inserted)
        *inserted = 1;
    const GPointDouble pd(p->x, p->y, p->z);
    auto store = [&] { return copy ? new GPointSimple(*p) : p; };
    if (!m_Root) {
        GPointSimple* s = store();
        m_Root = NewLeaf(s);
        // The first point makes the root a leaf of edge t centred on it.
        m_Centre = pd;
        m_Edge = t;
        return s;
    }
    int child = 0;
    double h = 0.0;
    GPointDouble c;
    Node* n;
    while (!(n = Descend(pd, child, h, c, nullptr, nullptr))) {
        Node* root = VoxOcUtil3D::NodeAlloc();
        root->children[child] = m_Root;
        // The centre moves so that the old root fills exactly one octant of the new one. With
        // centre 0, edge 1 and p.x = -3, bit 4 is set: the x centre goes to -0.5 with edge 2, then
        // to -1.5 with edge 4, which reaches -3.5.
        const double half = m_Edge / 2.0;
        m_Centre.x += (child & 4) ? -half : half;
        m_Centre.y += (child & 2) ? -half : half;
        m_Centre.z += (child & 1) ? -half : half;
        m_Edge *= 2.0;
        m_Root = root;
    }
    auto found = [&](GPointSimple* q) {
        if (inserted)
            *inserted = 0;
        return q;
    };
    if (GPointSimple* q = Held(n); q && Match(*q, *p, t))
        return found(q);

    // The cells the tolerance box reaches: inside the node, then beyond it.
    const double e = 2.0 * h;
    const double pc[3] = {pd.x, pd.y, pd.z}, cc[3] = {c.x, c.y, c.z};
    bool upFace[3], upMid[3], lowFace[3], lowMid[3];
    // On each side of an axis the box may pass the node's face, or stay inside and cross its
    // middle plane. For centre 0, e = 4, t = 0.5 and x = -0.2 the box ends at 0.3: upMid is set,
    // upFace is not.
    for (int a = 0; a < 3; ++a) {
        upFace[a] = pc[a] + t > cc[a] + e;
        upMid[a] = !upFace[a] && pc[a] <= cc[a] && cc[a] <= pc[a] + t;
        lowFace[a] = pc[a] - t < cc[a] - e;
        lowMid[a] = !lowFace[a] && pc[a] - t <= cc[a] && cc[a] <= pc[a];
    }
    const int values[3] = {0, -1, 1};
    for (int pass = 0; pass < 2; ++pass) {
        for (int ix : values)
            for (int iy : values)
                for (int iz : values) {
                    const int o[3] = {ix, iy, iz};
                    if (!ix && !iy && !iz)
                        continue;
                    bool mid = false, face = false;
                    for (int a = 0; a < 3; ++a) {
                        if (o[a] > 0)
                            mid = mid || upMid[a], face = face || upFace[a];
                        else if (o[a] < 0)
                            mid = mid || lowMid[a], face = face || lowFace[a];
                    }
                    // The first pass keeps probes that stay inside n and descends from n; the
                    // second takes those that cross a face and must start again at the root.
                    if (pass == 0 ? !(mid && !face) : !face)
                        continue;
                    const GPointDouble q(pd.x + t * ix, pd.y + t * iy, pd.z + t * iz);
                    int qc = 0;
                    double qh = h;
                    GPointDouble qcentre = c;
                    Node* reached = pass == 0 ? Descend(q, qc, qh, qcentre, n, nullptr)
                                              : Descend(q, qc, qh, qcentre, nullptr, nullptr);
                    // A probe outside the root gives a null node, which Held accepts.
                    if (GPointSimple* held = Held(reached); held && Match(*held, *p, t))
                        return found(held);
                }
    }

    // Copying waits until here so that a point already represented costs no allocation.
    GPointSimple* s = store();
    try {
        if (GPointSimple* held = Held(n)) {
            VoxOcUtil3D::NodeClearSingleLeaf(n);
            const GPointDouble hd(held->x, held->y, held->z);
            Node* at = n;
            // Points that did not match differ by at least t on some axis, so smaller cells part
            // them. Around centre 0 with h = 2, (1, 1, 1) and (3, 1, 1) share octant 7; around (2,
            // 2, 2) they take 0 and 4.
            for (;;) {
                const int i = ChildIndex(pd, c), j = ChildIndex(hd, c);
                if (i != j) {
                    at->children[j] = NewLeaf(held);
                    at->children[i] = NewLeaf(s);
                    break;
                }
                Node* next = VoxOcUtil3D::NodeAlloc();
                at->children[i] = next;
                ChildCentre(c, i, h);
                h /= 2.0;
                at = next;
            }
        } else {
            n->children[child] = NewLeaf(s);
        }
    } catch (...) {
        if (copy)
            delete s;
        throw;
    }
    return s;
}

// Does not look at m_OwnsCopies, so every held point must come from new when this is called.
// Clearing the pointers keeps a second call from deleting a point twice.
void PointOctree::DeleteNodes()
{
    if (!m_Root)
        return;
    std::vector<Node*> stack{m_Root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->kind == VoxOcUtil3D::Inner) {
            for (Node* k : n->children)
                if (k)
                    stack.push_back(k);
        } else if (n->kind == VoxOcUtil3D::SingleLeaf) {
            delete static_cast<GPointSimple*>(n->Element());
            n->Element() = nullptr;
        }
    }
}

void PointOctree::Destroy()
{
    // Owned points go before the nodes, whose leaves hold the pointers to them. InsertUnique does
    // not set m_OwnsCopies, even when it copies.
    if (m_OwnsCopies)
        DeleteNodes();
    if (m_Root) {
        VoxOcUtil3D::NodeFreeTree(m_Root);
        m_Root = nullptr;
    }
    m_Edge = 0.0;
    m_Centre = GPointDouble(0.0, 0.0, 0.0);
}

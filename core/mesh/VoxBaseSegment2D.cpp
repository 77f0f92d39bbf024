/*
 * Runs the shared exploration of VoxOcExplore over a tree whose nodes have four children,
 * splitting x and y only. Traits2D tells that generic code how to read nodes, place child cells
 * and create its tasks, while cells keep the 3D type and carry their node in node2D.
 */
#include "core/mesh/VoxBaseSegment2D.h"

#include "core/mesh/SelectProc2D.h"
#include "core/mesh/VoxOcExplore.h"
#include "core/mesh/VoxOcUtil2D.h"

namespace {

struct Traits2D {
    using Node = VoxOcUtil2D::Node;
    using Proc = SelectProc2D;
    static constexpr int ChildCount = 4;
    static constexpr uint8_t ListKind = VoxOcUtil2D::ListLeaf;

    static Node* RootNode(const VoxOcUtil3D::Cell& c) { return c.node2D; }
    static void SetNode(VoxOcUtil3D::Cell& c, Node* n) { c.node2D = n; }
    static Node* Child(Node* n, int i) { return n->children[i]; }
    static void ChildCentre(const VoxOcUtil3D::Cell& parent, int i, GPointDouble& centre)
    {
        // A child's centre lies a quarter of the parent's edge away on each axis. With edge 8
        // around (0, 0), child 2 is centred at (2, -2); z passes through unchanged.
        const double q = parent.edge * 0.25;
        centre.x = parent.centre.x + ((i & 2) ? q : -q);
        centre.y = parent.centre.y + ((i & 1) ? q : -q);
        centre.z = parent.centre.z;
    }
    // Elements and Single each answer null for the other leaf kind, so a node's content is read
    // only in the form it is stored in.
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

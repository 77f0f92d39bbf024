/*
 * Walks the first octree downwards and pairs the leaves it reaches with the smallest cell of the
 * second that covers what lies near them. Pairs keeps the pending inner pairs on a stack,
 * ChildCell derives the child cells and FindCover narrows the second tree's side. Each child
 * starts its search from its parent's cover, not from the root, so the search shrinks on the way
 * down.
 */
#include "core/spatial/VoxOcPairing.h"

#include <cmath>
#include <memory>

#include "core/runtime/GVector3.h"
#include "core/runtime/TableCluster.h"

namespace {

struct Overlap {
    double ox, oy, oz;
    double tolerance;

    bool operator()(const VoxOcUtil3D::Cell& a, const VoxOcUtil3D::Cell& b) const
    {
        // The comparison is strict, so cells that only touch do not overlap at zero tolerance.
        // Edges 4 and 2 with tolerance 0.5 give a reach of 3.5: centres 3.4 apart on every axis
        // overlap, 3.5 apart on one axis do not.
        const double reach = a.edge * 0.5 + b.edge * 0.5 + tolerance;
        return std::fabs(b.centre.x + ox - a.centre.x) < reach && std::fabs(b.centre.y + oy - a.centre.y) < reach &&
               std::fabs(b.centre.z + oz - a.centre.z) < reach;
    }
};

void ChildCell(const VoxOcUtil3D::Cell& parent, int i, VoxOcUtil3D::Cell& child)
{
    child.node = parent.node->children[i];
    child.centre = VoxOcUtil3D::ChildCentre(parent.centre, i, parent.edge * 0.25);
    child.edge = parent.edge * 0.5;
    child.priority = 0.0;
}

// The smallest cell under b that covers what of b lies near a: the one leaf
// or cover below the only child of b that meets a, or b itself when several
// do.
bool FindCover(const VoxOcUtil3D::Cell& a, const VoxOcUtil3D::Cell& b, const Overlap& overlap,
               VoxOcUtil3D::Cell& cover)
{
    if (b.node->kind != VoxOcUtil3D::Inner) {
        if (!overlap(a, b))
            return false;
        cover = b;
        return true;
    }
    int counted = 0;
    VoxOcUtil3D::Cell child;
    VoxOcUtil3D::Cell found;
    for (int i = 0; i < 8; ++i) {
        if (!b.node->children[i])
            continue;
        ChildCell(b, i, child);
        if (!overlap(a, child))
            continue;
        // An inner child that overlaps counts only if a leaf below it does too; otherwise empty
        // space would yield a cover.
        if (child.node->kind != VoxOcUtil3D::Inner) {
            found = child;
        } else if (!FindCover(a, child, overlap, found)) {
            continue;
        }
        // A second match settles it: no single child covers both, so b itself is the cover and the
        // remaining children need no test.
        if (++counted == 2) {
            cover = b;
            return true;
        }
    }
    if (counted == 0)
        return false;
    cover = found;
    return true;
}

}  // namespace

TableCluster* VoxOcPairing::Pairs(Cell* a, Cell* b, const GVector3* offset, float tolerance, Skip skip,
                                  const void* context)
{
    if (!a || !b || !a->node || !b->node)
        return nullptr;
    Overlap overlap{offset ? offset->x : 0.0, offset ? offset->y : 0.0, offset ? offset->z : 0.0,
                    static_cast<double>(tolerance)};
    std::unique_ptr<TableCluster> result(new TableCluster(sizeof(CellPair), 2000));
    CellPair pair;
    if (a->node->kind != VoxOcUtil3D::Inner) {
        // A first tree that is a single leaf pairs that leaf with its cover.
        if (FindCover(*a, *b, overlap, pair.b)) {
            pair.a = *a;
            if (!skip || !skip(pair, context))
                result->New(&pair);
        }
    } else {
        TableCluster work(sizeof(CellPair), 2000);
        pair.a = *a;
        pair.b = *b;
        work.New(&pair);
        while (work.GetCount() > 0) {
            // Copied, because the record is deleted before the loop reads it. Taking the last
            // record makes the walk depth first: children pushed in order 0 to 7 are opened from 7
            // down.
            const CellPair top = *static_cast<CellPair*>(work.GetElm(work.GetCount() - 1));
            work.Delete(static_cast<unsigned int>(work.GetCount() - 1));
            for (int i = 0; i < 8; ++i) {
                if (!top.a.node->children[i])
                    continue;
                ChildCell(top.a, i, pair.a);
                if (!FindCover(pair.a, top.b, overlap, pair.b))
                    continue;
                if (skip && skip(pair, context))
                    continue;
                if (pair.a.node->kind != VoxOcUtil3D::Inner)
                    result->New(&pair);
                else
                    work.New(&pair);
            }
        }
    }
    if (result->GetCount() == 0)
        return nullptr;
    return result.release();
}

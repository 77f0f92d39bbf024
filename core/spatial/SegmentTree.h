#pragma once
// The tree work shared by the planar (VoxBaseSegment2D) and spatial
// (VoxBaseSegment3D) segment indexes, written once on traits as
// VoxOcExplore.h does for the exploration engine. Internal to the library.
//
// Every segment is kept in every list leaf whose cell its line crosses
// within the segment's extent. A list leaf splits once it holds three
// segments or more and is still large next to the segment just inserted
// (its quarter edge above the segment's length over Traits::SplitRatio),
// and never for a segment shorter than the absolute accuracy, which would
// split it for ever.
//
// Traits: Node, Segment; Dims (2 or 3), ChildCount (4 or 8), SplitRatio;
// Origin(s, c, o) (the segment's start minus c), Direction(s, d) (unit),
// Length(s); IsListLeaf(n), Table(n) (a list leaf's table), ClearLeaf(n)
// (back to an empty inner node), NewNode(), NewListLeaf(), FreeTree(n);
// ChildCentre(c, i, q).
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

template <class Traits>
struct SegmentTree {
    using Node = typename Traits::Node;
    using Segment = typename Traits::Segment;

    // The abscissas [tmin, tmax] along the segment's line of its part in the
    // closed cell of edge e around c; false when the line misses the cell.
    static bool ClipLine(const Segment& s, const GPointDouble& c, double e, double& tmin, double& tmax)
    {
        const double h = e * 0.5;
        double o[Traits::Dims], d[Traits::Dims];
        Traits::Origin(s, c, o);
        Traits::Direction(s, d);
        tmin = -1e300;
        tmax = 1e300;
        const double nullThreshold = Util1::NullThresholdFloatGet();
        for (int k = 0; k < Traits::Dims; ++k) {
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
        return true;
    }

    static bool MeetsCell(const Segment& s, const GPointDouble& c, double e)
    {
        double tmin, tmax;
        if (!ClipLine(s, c, e, tmin, tmax))
            return false;
        const double L = Traits::Length(s);
        return (tmin >= 0.0 && tmin <= L) || (tmax >= 0.0 && tmax <= L) || (tmin <= 0.0 && tmax >= L);
    }

    // The root cell around a first segment: its box's centre moved by the
    // absolute accuracy, the box's diagonal plus twice that as edge.
    static void CellAround(const GPointDouble& lo, const GPointDouble& hi, GPointDouble& centre, double& edge)
    {
        const double a = Util1::AbsoluteAccuracyGet();
        centre = GPointDouble((lo.x + hi.x) * 0.5 + a, (lo.y + hi.y) * 0.5 + a, (lo.z + hi.z) * 0.5 + a);
        edge = std::sqrt(GPointDouble::DistSquare(lo, hi)) + 2.0 * a;
    }

    // Re-inserts a list leaf's segments, last first, below the leaf made an
    // inner node (quarter edge q, centre centre).
    static void SplitLeaf(Node* leaf, double q, const GPointDouble& centre)
    {
        TableSimple segs;
        TableSimple::Swap(segs, Traits::Table(leaf));
        Traits::ClearLeaf(leaf);
        struct Release {
            TableSimple& t;
            ~Release() { t.Clear(); }
        } release{segs};
        for (unsigned long k = segs.m_Count; k-- > 0;)
            InsertBelow(leaf, q, centre, static_cast<Segment*>(segs.m_Slots[segs.m_Start + k]));
    }

    static void InsertBelow(Node* node, double q, const GPointDouble& centre, Segment* s)
    {
        const double a = Util1::AbsoluteAccuracyGet();
        const double length = Traits::Length(*s);
        auto splits = [&](double quarter, unsigned long count) {
            return quarter > length / Traits::SplitRatio && length > a && count >= 3;
        };
        if (Traits::IsListLeaf(node)) {
            Traits::Table(node).RecordNewElm_I(s);
            if (splits(q, Traits::Table(node).m_Count))
                SplitLeaf(node, q, centre);
            return;
        }
        for (int i = 0; i < Traits::ChildCount; ++i) {
            const GPointDouble cc = Traits::ChildCentre(centre, i, q);
            if (!MeetsCell(*s, cc, 2.0 * q))
                continue;
            Node* child = node->children[i];
            if (!child) {
                child = Traits::NewListLeaf();
                node->children[i] = child;
                Traits::Table(child).RecordNewElm_I(s);
            } else if (Traits::IsListLeaf(child)) {
                Traits::Table(child).RecordNewElm_I(s);
                if (splits(q, Traits::Table(child).m_Count))
                    SplitLeaf(child, q * 0.5, cc);
            } else {
                InsertBelow(child, q * 0.5, cc, s);
            }
        }
    }

    // Takes the segment out of every leaf below node; true when that left
    // the whole subtree empty.
    static bool RemoveBelow(Node* node, double q, const GPointDouble& centre, Segment* s)
    {
        if (Traits::IsListLeaf(node)) {
            Traits::Table(node).RemoveElm(static_cast<void*>(s), 0);
            return Traits::Table(node).m_Count == 0;
        }
        bool allEmptied = true;
        for (int i = 0; i < Traits::ChildCount; ++i) {
            Node* child = node->children[i];
            if (!child)
                continue;
            const GPointDouble cc = Traits::ChildCentre(centre, i, q);
            if (MeetsCell(*s, cc, 2.0 * q) && RemoveBelow(child, q * 0.5, cc, s)) {
                Traits::FreeTree(child);
                node->children[i] = nullptr;
            } else {
                allEmptied = false;
            }
        }
        return allEmptied;
    }

    // 1 without a tree; else 0, the root becoming null with the last segment.
    static int Remove(Node*& root, const GPointDouble& centre, double edge, Segment* s)
    {
        if (!root)
            return 1;
        if (RemoveBelow(root, edge * 0.25, centre, s)) {
            Traits::FreeTree(root);
            root = nullptr;
        }
        return 0;
    }
};

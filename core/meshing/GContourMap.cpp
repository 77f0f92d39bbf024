// The surface map of the 3D mesher: joining a triangle ring to the border
// rings, gluing spikes, cutting and merging rings. Border counts are kept
// exact (the number of border nodes at a point), so a point whose count
// reaches 0 with a ring node is surrounded.
#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

#include "core/meshedit/HolePointerSet.h"
#include "core/meshing/GContHole.h"
#include "core/meshing/GContNode.h"
#include "core/meshing/GContPointAccess.h"
#include "core/meshing/GContTri.h"
#include "core/meshing/GContWatch.h"
#include "core/meshing/GContour.h"
#include "core/meshing/GVoroCell.h"
#include "core/meshing/GVoroPoint.h"
#include "core/meshing/GVoroTriSet.h"

namespace {
// Bound of a turn around one point: a broken map must not make it spin.
constexpr long TurnLimit = 100000;

GContNode* NextNodeOfKind(GContNode* n, bool border)
{
    GContNode* m = n;
    for (long i = 0; i < TurnLimit; ++i) {
        GContNode* p = m->m_Prev;
        if (!p || !p->m_Twin)
            return nullptr;
        m = p->m_Twin;
        if (m == n)
            return nullptr;
        if (m->m_Ring && m->m_Ring->IsTriangle() != border)
            return m;
    }
    return nullptr;
}

GContHole* Hole(GContNode* n)
{
    return static_cast<GContHole*>(n->m_Ring);
}

// A point left with one border node, its ring node, needs no listing.
void UnlistSettled(GVoroPoint* p, GContPointAccess& access, GContWatch& watch)
{
    long count = 0;
    GContNode* node = access.Read(p, count);
    if (count == 1 && node && node->m_Ring && !node->m_Ring->IsTriangle())
        watch.Remove(node);
}

// Each node of ring 'cut' (just cut off, first node d) becomes its point's
// ring node, as a walk from d along the ring would leave it: for a point
// with one border node that node is its ring node already, so only the
// listed nodes are given; a point with several of them in the ring gets
// the last one from d (the first met walking back from d's predecessor).
// Listed nodes whose point has one border node left are dropped.
void GiveCutNodes(GContHole* cut, GContNode* d, GContPointAccess& access, GContWatch& watch)
{
    std::vector<GContNode*>& nodes = watch.m_Scratch;
    nodes.clear();
    for (GContNode* n : cut->m_Watched)
        nodes.push_back(n);
    std::size_t kept = 0;
    for (GContNode* n : nodes) {
        if (access.RingNodeSettled(n->m_Point))
            watch.Remove(n);
        else
            nodes[kept++] = n;
    }
    nodes.resize(kept);
    std::sort(nodes.begin(), nodes.end(), [](const GContNode* a, const GContNode* b) {
        return std::less<const GVoroPoint*>()(a->m_Point, b->m_Point);
    });
    // Points met more than once, kept in the same order (at the end).
    std::size_t many = 0;
    for (std::size_t i = 0; i < nodes.size();) {
        std::size_t j = i + 1;
        while (j < nodes.size() && nodes[j]->m_Point == nodes[i]->m_Point)
            ++j;
        if (j - i == 1)
            access.Update(nodes[i]->m_Point, nodes[i], 0);
        else
            nodes[many++] = nodes[i];
        i = j;
    }
    nodes.resize(many);
    if (many == 0)
        return;
    // The walk back may cover a long ring: one probe a node tells whether
    // its point is still to be given.
    HolePointerSet<GVoroPoint> wanted(many), given(many);
    for (const GContNode* n : nodes)
        wanted.Insert(n->m_Point);
    std::size_t left = many;
    GContNode* k = d->m_Prev;
    for (long i = 0; i < cut->m_Count && left > 0; ++i, k = k->m_Prev) {
        if (!wanted.Holds(k->m_Point) || !given.Insert(k->m_Point))
            continue;
        --left;
        access.Update(k->m_Point, k, 0);
    }
}
}  // namespace

GContNode* GContour::GetNext(GContNode* n) const
{
    return n->m_Next;
}

GContNode* GContour::GetPrev(GContNode* n) const
{
    return n->m_Prev;
}

GContNode* GContour::NextBorderNode(GContNode* n)
{
    return NextNodeOfKind(n, true);
}

GContNode* GContour::NextTriangleNode(GContNode* n)
{
    return NextNodeOfKind(n, false);
}

GContour* GContour::MergeRings(GContNode* p, GContNode* q, GVoroTriSet& set)
{
    GContHole* r1 = Hole(p);
    GContHole* r2 = Hole(q);
    if (r1 == r2)
        return r1;
    GContHole* absorbed = r1->m_Count <= r2->m_Count ? r1 : r2;
    GContHole* keep = absorbed == r1 ? r2 : r1;
    GContNode* m = absorbed->m_First;
    for (long i = 0; i < absorbed->m_Count; ++i, m = m->m_Next)
        m->m_Ring = keep;
    set.m_Watch.Append(absorbed, keep);
    keep->m_Count += absorbed->m_Count;
    absorbed->m_Count = 0;
    absorbed->m_First = nullptr;
    GContNode* pp = p->m_Prev;
    GContNode* qp = q->m_Prev;
    p->m_Prev = qp;
    qp->m_Next = p;
    q->m_Prev = pp;
    pp->m_Next = q;
    set.DeleteBorderRing(absorbed);
    return keep;
}

long GContour::CloseSpike(GContNode* n, GContPointAccess& access, GVoroTriSet& set)
{
    if (!n || !n->m_Ring || n->m_Ring->IsTriangle())
        return 0;
    GContNode* pv = n->m_Prev;
    GContNode* nx = n->m_Next;
    if (pv == n || pv->m_Point != nx->m_Point)
        return 0;
    GVoroPoint* tip = n->m_Point;
    GVoroPoint* x = pv->m_Point;
    GContNode* u = pv->m_Twin;  // triangle node at the tip
    GContNode* w = n->m_Twin;   // triangle node at X
    // The other border nodes of both points, found before the glue changes
    // the turns around them.
    long tipCount = 0, xCount = 0;
    GContNode* tipOld = access.Read(tip, tipCount);
    access.Read(x, xCount);
    GContNode* tipOther = nullptr;
    if (tipCount > 1)
        tipOther = NextBorderNode(n);
    GContNode* xOther = nullptr;
    if (nx != pv)
        xOther = nx;
    else if (xCount > 1)
        xOther = NextBorderNode(pv);
    if (u)
        u->m_Twin = w;
    if (w)
        w->m_Twin = u;
    pv->m_Twin = nullptr;
    n->m_Twin = nullptr;
    if (tipOther) {
        access.Update(tip, tipOther, -1);
    } else if (tipCount > 1) {
        // The tip's other border occurrences lie in fans the turn does not
        // reach: the tip is pinched. Its old ring node goes back to the
        // growth, which takes those fans away and grows them again.
        if (tipOld && tipOld != n && tipOld != pv && tipOld->m_Ring && !tipOld->m_Ring->IsTriangle())
            set.m_Reprocess.push_back(tipOld);
        else
            access.MarkInactive(tip);
        access.Update(tip, u, -1);
    } else {
        access.Update(tip, u, -tipCount);
    }
    long result = 1;
    if (xOther) {
        access.Update(x, xOther, -1);
    } else {
        access.Update(x, w, -xCount);
        result = 2;
    }
    GContour* ring = n->m_Ring;
    for (std::size_t i = set.m_Reprocess.size(); i-- > 0;)
        if (set.m_Reprocess[i] == n || set.m_Reprocess[i] == pv)
            set.m_Reprocess.erase(set.m_Reprocess.begin() + static_cast<long>(i));
    set.m_Watch.Remove(pv);
    set.m_Watch.Remove(n);
    UnlistSettled(tip, access, set.m_Watch);
    UnlistSettled(x, access, set.m_Watch);
    pv->Unlink();
    delete pv;
    n->Unlink();
    delete n;
    if (ring->GetSize() == 0)
        set.DeleteBorderRing(ring);
    return result;
}

long GContour::AttachTriangle(GContNode* t, GContNode* b, GContPointAccess& access, GVoroTriSet& set)
{
    GContNode* tB = t->m_Next;
    GContNode* tC = tB->m_Next;
    GVoroPoint* c3 = tC->m_Point;
    GContNode* oldTwin = b->m_Twin;
    t->m_Twin = oldTwin;
    if (oldTwin)
        oldTwin->m_Twin = t;
    GContNode* c = new GContNode(c3, b->m_Ring, b);
    c->m_Twin = tB;
    tB->m_Twin = c;
    b->m_Twin = tC;
    tC->m_Twin = b;

    long count = 0;
    GContNode* cNode = access.Read(c3, count);
    if (count == 0) {
        access.Update(c3, c, 1);
        return 1;
    }
    // C's border nodes, several now, are all listed.
    set.m_Watch.Add(c);
    set.m_Watch.Add(cNode);
    access.Update(c3, cNode, 1);

    // Spikes around the new node.
    const bool twoRing = b->m_Ring->GetSize() == 2;
    const long closedB = CloseSpike(b, access, set);
    if (closedB) {
        if (twoRing || CloseSpike(c, access, set))
            return 1;
    }
    GContNode* f = c->m_Next;
    GContNode* g = f->m_Next;
    const bool gSurvives = g != c && g != f;
    const long closedF = CloseSpike(f, access, set);
    if (closedB)
        return 1;
    if (closedF) {
        if (gSurvives)
            CloseSpike(g, access, set);
        return 1;
    }

    // C on the same ring as b: the ring is cut in two at C.
    GContNode* m = cNode;
    GContNode* d = nullptr;
    bool missing = false;
    for (long i = 0; i < count; ++i) {
        if (!m) {
            missing = true;
            break;
        }
        if (m != c && !m->m_Ring->IsTriangle() && m->m_Ring == b->m_Ring) {
            d = m;
            break;
        }
        GContNode* next = NextBorderNode(m);
        if (next == c)
            next = NextBorderNode(c);
        m = next;
    }
    if (d) {
        GContHole* old = Hole(b);
        GContNode* beforeD = d->m_Prev;
        b->m_Next = d;
        d->m_Prev = b;
        beforeD->m_Next = c;
        c->m_Prev = beforeD;
        // Two loops now: d .. b is cut off, c .. beforeD stays. Both are
        // walked at once up to the end of the shorter one, which alone is
        // renamed: when the cut-off part is the long one, the old ring keeps
        // it and the two rings swap their places in the index, so that the
        // cut-off part is the new ring there as ever.
        long shorter = 0;
        bool cutShort = false;
        for (GContNode *x = d, *y = c; shorter < old->m_Count;) {
            ++shorter;
            x = x->m_Next;
            y = y->m_Next;
            if (x == d) {
                cutShort = true;
                break;
            }
            if (y == c)
                break;
        }
        GContHole* fresh = new GContHole;
        set.AddBorderRing(fresh);
        GContNode* k = cutShort ? d : c;
        for (long i = 0; i < shorter; ++i, k = k->m_Next)
            set.m_Watch.Move(k, fresh);
        if (cutShort) {
            fresh->m_First = d;
            fresh->m_Count = shorter;
            old->m_Count -= shorter;
            old->m_First = c;
            GiveCutNodes(fresh, d, access, set.m_Watch);
        } else {
            set.m_Holes.SwapElmRenumber(old->m_Index, fresh->m_Index);
            fresh->m_First = c;
            fresh->m_Count = shorter;
            old->m_Count -= shorter;
            old->m_First = d;
            GiveCutNodes(old, d, access, set.m_Watch);
        }
        CloseSpike(c, access, set);
        CloseSpike(d, access, set);
        return 1;
    }
    if (!missing && count == 1 && cNode && !cNode->m_Ring->IsTriangle()) {
        MergeRings(c, cNode, set);
        CloseSpike(c, access, set);
        CloseSpike(cNode, access, set);
        return 1;
    }
    // Undo.
    set.m_Watch.Remove(c);
    c->Unlink();
    delete c;
    b->m_Twin = oldTwin;
    if (oldTwin)
        oldTwin->m_Twin = b;
    t->m_Twin = nullptr;
    tC->m_Twin = nullptr;
    if (missing)
        access.MarkInactive(c3);
    access.Update(c3, cNode, -1);
    UnlistSettled(c3, access, set.m_Watch);
    return 0;
}

GContTri* GContour::AddTriangle(GVoroCell* cell, long f, long start, GContPointAccess& access, GVoroTriSet& set)
{
    return AddTriangle(cell->FacePoint(f, 0), cell->FacePoint(f, 1), cell->FacePoint(f, 2), start, access, set);
}

GContTri* GContour::AddTriangle(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, long start,
                                GContPointAccess& access, GVoroTriSet& set)
{
    GVoroPoint* pts[3] = {p0, p1, p2};
    GContNode* nodes[3];
    long counts[3];
    for (int k = 0; k < 3; ++k) {
        nodes[k] = access.Read(pts[k], counts[k]);
        if (nodes[k] && counts[k] == 0)
            return nullptr;  // a surrounded point takes no more triangles
    }
    start = ((start % 3) + 3) % 3;
    long s = -1, tried = -1;
    for (long i = 0; i < 3; ++i) {
        const long k = (start + i) % 3;
        if (nodes[k]) {
            s = k;
            tried = i;
            break;
        }
    }
    GContTri* t = new GContTri(p0, p1, p2);
    bool attached = false;
    if (s >= 0) {
        GContNode* m = nodes[s];
        GVoroPoint* nextPoint = pts[(s + 1) % 3];
        bool failed = false;
        for (long i = 0; i < counts[s]; ++i) {
            if (!m) {
                access.MarkInactive(pts[s]);
                break;
            }
            if (!m->m_Ring->IsTriangle() && m->m_Next->m_Point == nextPoint) {
                if (AttachTriangle(&t->m_Nodes[s], m, access, set))
                    attached = true;
                else
                    failed = true;
                break;
            }
            m = NextBorderNode(m);
        }
        if (!attached && (failed || tried == 0 || (tried == 1 && nodes[(s + 1) % 3]))) {
            delete t;
            return nullptr;
        }
    }
    if (!attached) {
        GContHole* h = new GContHole(*t, access);
        set.AddBorderRing(h);
        // A point that was on a border already has several border nodes
        // now: they are all listed.
        for (int k = 0; k < 3; ++k) {
            if (counts[k] == 0)
                continue;
            GContNode* added = h->m_First;
            while (added->m_Point != pts[k])
                added = added->m_Next;
            set.m_Watch.Add(added);
            set.m_Watch.Add(nodes[k]);
        }
        if (s >= 0) {
            GContNode* at = h->m_First;
            while (at->m_Point != pts[s])
                at = at->m_Next;
            MergeRings(at, nodes[s], set);
        }
    }
    set.AddTriangleRing(t);
    return t;
}

long GContour::RemoveTriangle(GContTri* t, GContPointAccess& access, GVoroTriSet& set, GVoroPoint* watched)
{
    GVoroPoint* P[3];
    GContNode* N[3];
    GContNode* X[3];
    long k = 0;
    for (int j = 0; j < 3; ++j) {
        N[j] = &t->m_Nodes[j];
        P[j] = N[j]->m_Point;
        GContNode* tw = N[j]->m_Twin;
        X[j] = tw && tw->m_Ring && !tw->m_Ring->IsTriangle() ? tw : nullptr;
        if (X[j])
            ++k;
    }
    // The ring node and count of each point before anything moves.
    GContNode* before[3];
    long counts[3];
    for (int j = 0; j < 3; ++j) {
        before[j] = access.Read(P[j], counts[j]);
        // A point on the border gains a border node below: its old one is
        // listed with the new one.
        if (counts[j] > 0)
            set.m_Watch.Add(before[j]);
    }

    // Three new border nodes in t's own order take the twins of t's nodes;
    // where the twin was a border node the pair cancels below.
    std::vector<GContHole*> rings;
    GContHole* fresh = new GContHole;
    set.AddBorderRing(fresh);
    rings.push_back(fresh);
    GContNode* B[3];
    B[0] = new GContNode(P[0], fresh, nullptr);
    B[1] = new GContNode(P[1], fresh, B[0]);
    B[2] = new GContNode(P[2], fresh, B[1]);
    for (int j = 0; j < 3; ++j) {
        GContNode* tw = N[j]->m_Twin;
        B[j]->m_Twin = tw;
        if (tw)
            tw->m_Twin = B[j];
        N[j]->m_Twin = nullptr;
        if (X[j] && std::find(rings.begin(), rings.end(), Hole(X[j])) == rings.end())
            rings.push_back(Hole(X[j]));
        if (counts[j] > 0)
            set.m_Watch.Add(B[j]);
    }
    // The rings are rebuilt below: their listed nodes are listed again on
    // the rings they end on.
    std::vector<GContNode*> listed;
    for (GContHole* r : rings)
        set.m_Watch.Take(r, &listed);
    std::vector<GContNode*> all;
    for (GContHole* r : rings) {
        GContNode* m = r->m_First;
        for (long i = 0; i < r->m_Count; ++i, m = m->m_Next)
            all.push_back(m);
    }

    // Cancel each border edge of t with its new twin: the border that ran
    // into the pair now runs on past it.
    std::unordered_set<GContNode*> removed;
    for (int j = 0; j < 3; ++j) {
        if (!X[j])
            continue;
        GContNode* b = B[j];
        GContNode* x = X[j];
        GContNode* bp = b->m_Prev;
        GContNode* bn = b->m_Next;
        GContNode* xp = x->m_Prev;
        GContNode* xn = x->m_Next;
        if (bn == x && xn == b) {
            // A loop of the two alone vanishes.
        } else if (bn == x) {
            bp->m_Next = xn;
            xn->m_Prev = bp;
        } else if (xn == b) {
            xp->m_Next = bn;
            bn->m_Prev = xp;
        } else {
            bp->m_Next = xn;
            xn->m_Prev = bp;
            xp->m_Next = bn;
            bn->m_Prev = xp;
        }
        b->m_Next = b->m_Prev = b;
        x->m_Next = x->m_Prev = x;
        b->m_Twin = x->m_Twin = nullptr;
        removed.insert(b);
        removed.insert(x);
    }

    // The loops left in the touched rings, each a ring of its own.
    std::vector<GContNode*> survivors;
    for (GContNode* m : all)
        if (!removed.count(m))
            survivors.push_back(m);
    std::unordered_set<GContNode*> placed;
    std::size_t used = 0;
    for (GContNode* s : survivors) {
        if (placed.count(s))
            continue;
        GContHole* r;
        if (used < rings.size()) {
            r = rings[used];
        } else {
            r = new GContHole;
            set.AddBorderRing(r);
            rings.push_back(r);
        }
        ++used;
        r->m_First = s;
        r->m_Count = 0;
        GContNode* m = s;
        do {
            placed.insert(m);
            m->m_Ring = r;
            ++r->m_Count;
            m = m->m_Next;
        } while (m != s && r->m_Count <= static_cast<long>(survivors.size()));
    }
    for (GContNode* m : listed)
        if (!removed.count(m))
            set.m_Watch.Add(m);
    for (std::size_t i = used; i < rings.size(); ++i) {
        rings[i]->m_First = nullptr;
        rings[i]->m_Count = 0;
        set.DeleteBorderRing(rings[i]);
    }
    for (GContNode* m : removed) {
        for (std::size_t i = set.m_Reprocess.size(); i-- > 0;)
            if (set.m_Reprocess[i] == m)
                set.m_Reprocess.erase(set.m_Reprocess.begin() + static_cast<long>(i));
        m->m_Ring = nullptr;
        m->ReleasePoint();
        delete m;
    }

    // Each point: one border node more for its new node, one less for each
    // border node of it that cancelled; its ring node must stay a live node.
    for (int j = 0; j < 3; ++j) {
        const long delta = 1 - (X[j] ? 1 : 0) - (X[(j + 2) % 3] ? 1 : 0);
        const long after = counts[j] + delta;
        GContNode* rn = before[j];
        const bool valid = rn && t->IndexOfNode(rn) < 0 && !removed.count(rn);
        GContNode* node = valid ? rn : nullptr;
        if (after > 0 && !(valid && !rn->m_Ring->IsTriangle())) {
            for (GContNode* m : survivors)
                if (m->m_Point == P[j]) {
                    node = m;
                    break;
                }
            if (!node)
                access.MarkInactive(P[j]);
        }
        access.Update(P[j], node, delta);
    }
    for (int j = 0; j < 3; ++j)
        UnlistSettled(P[j], access, set.m_Watch);

    long result;
    if (k == 0) {
        result = 3;
    } else if (k == 1) {
        result = 1;
    } else if (k == 2) {
        long i = 0;
        while (X[i])
            ++i;
        result = P[(i + 2) % 3] == watched ? -1 : 0;
    } else {
        result = -3;
    }
    set.DeleteTriangleRing(t);
    return result;
}

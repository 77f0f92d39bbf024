// Ear cutting of a border loop in a plane, and the fan refill of a cavity.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/TriangleRecordList.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/HolePinches.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// One bit each, so the eight options fill the unsigned char and can be combined freely: OptCircle
// with OptSplit is 0x05.
enum : unsigned char {
    OptCircle = 0x01,
    OptMark4 = 0x02,
    OptSplit = 0x04,
    OptQuiet = 0x08,
    OptArea = 0x10,
    OptAlongEdges = 0x20,
    OptReverse = 0x40,
    OptMark5 = 0x80,
};

// Refreshes what a node caches about the edge from its vertex to the next node's. m_Side is
// perpendicular to that edge and to the normal and points to the left of the edge: normal (0,0,1)
// and edge (1,0,0) give (0,1,0). Call it again whenever the node's vertex or its successor
// changes, as the ear tests read both fields without recomputing them.
void SetEdge(VtnContTriExtNode* n, const GVector3& normal)
{
    n->m_Edge = *n->m_Next->m_Vertex - *n->m_Vertex;
    n->m_Side = normal ^ n->m_Edge;
}

// The closing edge of a cut ear: edge 0 of (p, r, q), edge 2 of (p, q, r).
long ClosingEdge(unsigned char options)
{
    return (options & OptAlongEdges) ? 0 : 2;
}

}  // namespace

// Fills the loop with triangles by cutting one corner at a time until three nodes remain. A node's
// m_Triangle is the triangle behind the edge from that node to the next, or null. Returns 0 when
// done, with the loop emptied, and 1 when it gives up under OptQuiet; without that option giving
// up throws. Ears cut before giving up stay in the mesh, and the loop then holds what is left of
// the contour.
long GPolyhedron::TriangulateContour(VtnContTriExtList* loop, const GVector3* direction, unsigned char options,
                                     GTriangle1Search* search, float curvature, Thermometer* progress,
                                     const HolePinches* pinches)
{
    if (!loop || loop->IsEmpty())
        return 0;
    // The two mark options become bits 4 and 5 of the marks given to the new triangles: both
    // together make 0x30.
    const unsigned marks = ((options & OptMark4) ? 0x10u : 0u) | ((options & OptMark5) ? 0x20u : 0u);
    // Chooses the winding. When set, new triangles are built as p, r, q, against the direction of
    // the loop; otherwise as p, q, r, with it. Edge numbers and the order of neighbour arguments
    // below depend on this.
    const bool along = (options & OptAlongEdges) != 0;
    // Taken before anything is added, so that the shaping pass at the end can tell the new
    // triangles from the old ones.
    const unsigned long before = m_Triangles.GetCount();

    if (loop->GetCount() == 2) {
        // Two triangles touching along an edge without being linked: link
        // them, as the 3D filler does.
        VtnContTriExtNode* a = loop->GetHead();
        VtnContTriExtNode* b = a->m_Next;
        if (a->m_Triangle && b->m_Triangle) {
            const long ea = a->m_Triangle->GetEdge(a->m_Vertex, b->m_Vertex);
            const long eb = b->m_Triangle->GetEdge(b->m_Vertex, a->m_Vertex);
            const long ra = a->m_Triangle->GetEdge(b->m_Vertex, a->m_Vertex);
            const long rb = b->m_Triangle->GetEdge(a->m_Vertex, b->m_Vertex);
            // The shared edge is looked up in both vertex orders, since the two triangles may run
            // along it either way. Both must have it before they are linked.
            const long edgeA = ea >= 0 ? ea : ra;
            const long edgeB = eb >= 0 ? eb : rb;
            if (edgeA >= 0 && edgeB >= 0) {
                a->m_Triangle->LinkNeighbour(edgeA, b->m_Triangle, true, 1);
                loop->Clear();
                return 0;
            }
        }
        if (options & OptQuiet)
            return 1;
        throw E_ImpossibleOperation();
    }
    if (loop->GetCount() < 2) {
        if (options & OptQuiet)
            return 1;
        throw E_ImpossibleOperation();
    }

    VtnContTriExtNode* p = loop->GetHead();
    // Three nodes need neither a plane nor ear tests and go straight to the last triangle, so
    // direction and OptReverse matter only for longer loops.
    if (loop->GetCount() > 3) {
        GVector3 normal;
        if (direction) {
            normal = (options & OptReverse) ? -*direction : *direction;
        } else if (options & OptReverse) {
            // Reversing needs a given direction, because a fitted plane has no preferred side.
            // This throws even under OptQuiet.
            throw E_BadDirectionPoly();
        } else {
            std::vector<void*> points;
            points.reserve(loop->GetCount());
            VtnContTriExtNode* n = p;
            do {
                // The cast to GPointDouble has to come before the pointer turns into void*, which
                // loses the type: converting the vertex pointer directly could give a different
                // address.
                points.push_back(static_cast<GPointDouble*>(n->m_Vertex));
                n = n->m_Next;
            } while (n != p);
            GPointDouble centroid;
            Util1::BestPlanePoints(points.data(), 0, static_cast<unsigned>(points.size()), normal, centroid);
        }
        normal.SetNormed();
        VtnContTriExtNode* n = p;
        do {
            // m_Point keeps the flattened position while m_Vertex stays the real one. The side
            // tests can use real vertices because m_Side is perpendicular to the normal, so height
            // above the plane drops out of the products.
            Util1::ProjPtPlane(n->m_Point, normal, *n->m_Vertex);
            SetEdge(n, normal);
            n = n->m_Next;
        } while (n != p);
        if ((options & OptArea) && !(options & OptReverse)) {
            double twiceArea = 0.0;
            const GPointDouble& first = p->m_Point;
            // Sums a fan of cross products from the first point, which gives twice the signed area
            // even for a concave loop. A unit square running counterclockwise about the normal
            // gives 1 + 1 = 2, and the opposite way -2.
            for (VtnContTriExtNode* l = p->m_Next; l->m_Next != p; l = l->m_Next)
                twiceArea += ((l->m_Point - first) ^ (l->m_Next->m_Point - first)) * normal;
            if (twiceArea < 0.0) {
                normal = -normal;
                n = p;
                do {
                    // Only the side vectors depend on the sign of the normal; the edges and
                    // flattened points stay valid.
                    n->m_Side = -n->m_Side;
                    n = n->m_Next;
                } while (n != p);
            }
        }

        bool circle = (options & OptCircle) != 0;
        unsigned long rejected = 0;
        while (loop->GetCount() > 3) {
            // More refusals in a row than there are nodes means every corner was tried: a loop of
            // 5 gets here after 6. The circle test is then dropped for the rest of the loop and a
            // new round starts with the weaker triangle test; a second fruitless round is a
            // failure.
            if (rejected > loop->GetCount()) {
                if (!circle) {
                    if (options & OptQuiet)
                        return 1;
                    throw E_ImpossibleOperation();
                }
                circle = false;
                rejected = 0;
            }
            VtnContTriExtNode* q = p->m_Next;
            VtnContTriExtNode* r = q->m_Next;
            // Positive only for a corner turning left about the normal. Reflex and straight
            // corners are refused here.
            bool accept = ((p->m_Edge ^ q->m_Edge) * normal) > 0.0;
            if (accept && circle) {
                GPointDouble centre;
                double squared = 0.0;
                Util1::Circle3Points3D(centre, squared, p->m_Point, q->m_Point, r->m_Point);
                // Shrinking the squared radius slightly keeps points on the circle itself from
                // blocking the ear. For a unit square it is 0.5, and the fourth corner, also at
                // 0.5, is not below the reduced limit.
                squared *= 0.9999999999;
                for (VtnContTriExtNode* e = r->m_Next; e != p && accept; e = e->m_Next) {
                    if (GPointDouble::DistSquare(e->m_Point, centre) >= squared)
                        continue;
                    const GVector3 fromQ = *e->m_Vertex - *q->m_Vertex;
                    // A point inside the circle blocks the ear only if it also lies between the
                    // two edges meeting at q; points beyond either edge do not count.
                    if (fromQ * p->m_Side > 0.0 && fromQ * q->m_Side > 0.0)
                        accept = false;
                }
            } else if (accept) {
                // The plain test refuses the ear only for a point strictly inside p, q, r. The
                // comparisons are strict so that another node on the same vertex, as in a pinched
                // loop, yields zero and does not block.
                const GVector3 closing = *p->m_Vertex - *r->m_Vertex;
                const GVector3 inward = normal ^ closing;
                for (VtnContTriExtNode* e = r->m_Next; e != p && accept; e = e->m_Next) {
                    const GVector3 fromP = *e->m_Vertex - *p->m_Vertex;
                    if (fromP * inward > 0.0 && fromP * p->m_Side > 0.0 &&
                        (*e->m_Vertex - *q->m_Vertex) * q->m_Side > 0.0)
                        accept = false;
                }
            }
            if (!accept) {
                ++rejected;
                p = q;
                continue;
            }
            rejected = 0;

            if ((options & OptSplit) &&
                (!HoleEarDiagonalIsNew(p) || (pinches && pinches->Joins(p->m_Vertex, r->m_Vertex, nullptr)))) {
                // The closing edge exists elsewhere: put a new vertex in
                // the ear instead, near the middle of its closing edge.
                GPointDouble mid = (*p->m_Vertex + *r->m_Vertex) * 0.5;
                GVector3 earNormal;
                earNormal.SetNormal(*p->m_Vertex, *r->m_Vertex, *q->m_Vertex, 1);
                // The offset is a tenth of half the closing edge: for an edge of length 10 it is
                // 0.5 times the normal. Its sign follows the winding, so the point moves to the
                // same face of the new triangles in both cases. The next step pulls it a fifth of
                // the way towards q.
                const float h = static_cast<float>(0.1 * std::sqrt(GPointDouble::DistSquare(mid, *p->m_Vertex)));
                mid += earNormal * (along ? double(h) : -double(h));
                mid = mid * double(0.8f) + static_cast<const GPointDouble&>(*q->m_Vertex) * double(0.2f);
                auto* m = new GVertex1(mid);
                RegisterVertex(m);
                GTriangle1 *t1, *t2;
                if (along) {
                    t1 = NewFillTriangle(*this, p->m_Vertex, m, q->m_Vertex, nullptr, nullptr, p->m_Triangle, marks,
                                         search);
                    t2 = NewFillTriangle(*this, m, r->m_Vertex, q->m_Vertex, nullptr, nullptr, t1, marks, search);
                    t2->LinkNeighbour(1, q->m_Triangle, true, 1);
                } else {
                    t1 = NewFillTriangle(*this, m, p->m_Vertex, q->m_Vertex, nullptr, p->m_Triangle, nullptr, marks,
                                         search);
                    t2 = NewFillTriangle(*this, r->m_Vertex, m, q->m_Vertex, nullptr, t1, nullptr, marks, search);
                    t2->LinkNeighbour(2, q->m_Triangle, true, 1);
                }
                // Node q is reused for the new vertex, so the loop keeps its length: p now stands
                // for the edge to the new vertex, backed by t1, and q for the edge from there to
                // r, backed by t2.
                p->m_Triangle = t1;
                q->m_Triangle = t2;
                q->m_Vertex = m;
                SetEdge(p, normal);
                SetEdge(q, normal);
                p = q;
                continue;
            }

            GTriangle1* t = along ? NewFillTriangle(*this, p->m_Vertex, r->m_Vertex, q->m_Vertex, nullptr,
                                                    q->m_Triangle, p->m_Triangle, marks, search)
                                  : NewFillTriangle(*this, p->m_Vertex, q->m_Vertex, r->m_Vertex, p->m_Triangle,
                                                    q->m_Triangle, nullptr, marks, search);
            p->m_Triangle = t;
            // q must leave the loop before SetEdge, which reads p's successor: that is now r, and
            // the edge becomes the closing edge.
            loop->Remove(q);
            SetEdge(p, normal);
            q = p->m_Next;
            // A pinched loop: the closing edge may coincide with a free
            // edge of the loop; glue it and drop both nodes.
            if (q->m_Next->m_Vertex == p->m_Vertex && q->m_Next != p) {
                t->LinkNeighbour(ClosingEdge(options), q->m_Triangle, true, 1);
                // The node kept has the same vertex as p, so the edge leading to it needs no
                // update. The merge takes two more nodes: a loop of 5 drops to 4 by the cut and to
                // 2 here.
                VtnContTriExtNode* again = q->m_Next;
                loop->Remove(q);
                loop->Remove(p);
                p = again;
            } else if (p->m_Prev->m_Vertex == q->m_Vertex && p->m_Prev != q) {
                t->LinkNeighbour(ClosingEdge(options), p->m_Prev->m_Triangle, true, 1);
                loop->Remove(p->m_Prev);
                loop->Remove(p);
                p = q;
            }
        }
    }

    if (loop->GetCount() == 3) {
        VtnContTriExtNode* q = p->m_Next;
        VtnContTriExtNode* r = q->m_Next;
        // Two of the last edges on one triangle: closing them would make a
        // flap linked twice to it (the outline of a lone triangle is left).
        // A caller that takes an unfinished loop back gets it unchanged.
        const bool flap = (p->m_Triangle && (p->m_Triangle == q->m_Triangle || p->m_Triangle == r->m_Triangle)) ||
                          (q->m_Triangle && q->m_Triangle == r->m_Triangle);
        if (flap && (options & OptQuiet))
            return 1;
        if (along)
            NewFillTriangle(*this, p->m_Vertex, r->m_Vertex, q->m_Vertex, r->m_Triangle, q->m_Triangle,
                            p->m_Triangle, marks, search);
        else
            NewFillTriangle(*this, p->m_Vertex, q->m_Vertex, r->m_Vertex, p->m_Triangle, q->m_Triangle,
                            r->m_Triangle, marks, search);
    } else if (loop->GetCount() == 2) {
        // A pinch merge can leave two nodes whose triangles face each other.
        VtnContTriExtNode* a = loop->GetHead();
        VtnContTriExtNode* b = a->m_Next;
        if (a->m_Triangle && b->m_Triangle) {
            long ea = -1, eb = -1;
            if (GTriangle1::GetEdgeCommon(a->m_Triangle, ea, b->m_Triangle, eb, false) == 2)
                a->m_Triangle->LinkNeighbour(ea, b->m_Triangle, true, 1);
        }
    }
    loop->Clear();
    ShapeNewTriangles(*this, before, curvature, search, progress);
    return 0;
}

// Replaces the cavity by triangles joining its outline to newVertex. A record's outer triangle
// lies behind the edge from its vertex to the next record's. Runs of records without m_Fan are
// bridged by one fan triangle and the gap outside it is filled by ear cutting. With m_Fan set on
// records 1 and 4 of 0 to 4, the fan is (v0, v1, new) and (v1, v4, new), and v1, v2, v3, v4 go to
// TriangulateContour. The outer flanks of first and last are not linked here.
void GPolyhedron::FanFillCavity(TableSimple* records, GVertex1* newVertex, GTriangle1** first, GTriangle1** last,
                                const GVector3* direction, GTriangle1Search* search)
{
    *first = nullptr;
    *last = nullptr;
    auto& table = *static_cast<TableSimpleOf<TriangleRecord>*>(records);
    // Nothing may change when the fan cannot have a single triangle: the
    // cavity would be deleted and nothing put in its place.
    bool anyFan = false;
    // Record 0 only supplies the starting corner, so its flag is not read. Passing this check also
    // means the table has at least two records.
    for (unsigned long i = 1; i < table.m_Count && !anyFan; ++i)
        anyFan = table.GetAt(i)->m_Fan != 0;
    if (!anyFan)
        throw E_ImpossibleOperation();

    TriangleRecord* previous = table.GetAt(0);
    GTriangle1* previousFan = nullptr;
    VtnContTriExtList pending;
    for (unsigned long i = 1; i < table.m_Count; ++i) {
        TriangleRecord* c = table.GetAt(i);
        if (!c->m_Fan) {
            // The gap starts at the last fan corner, which previous still holds because it does
            // not advance over skipped records.
            if (pending.IsEmpty())
                pending.InsertLast(previous->m_Vertex, previous->m_OuterTriangle);
            pending.InsertLast(c->m_Vertex, c->m_OuterTriangle);
            continue;
        }
        GTriangle1* outer = previous->m_OuterTriangle;
        auto* t = new GTriangle1(this, previous->m_Vertex, c->m_Vertex, newVertex);
        if (!*first)
            *first = t;
        if (pending.IsEmpty() && outer) {
            long eo = -1, et = -1;
            if (GTriangle1::GetEdgeCommon(outer, eo, t, et, false) == 2) {
                // The outer triangle still points into the cavity there.
                GTriangle1* old = outer->m_Neighbour[eo];
                if (old) {
                    // Both directions of the old link are cleared before the outer triangle is
                    // linked to the fan.
                    for (GTriangle1*& slot : old->m_Neighbour)
                        if (slot == outer)
                            slot = nullptr;
                    outer->m_Neighbour[eo] = nullptr;
                }
            }
        }
        if (previousFan) {
            // Edge 1 of a fan triangle runs from its second corner to newVertex and edge 2 from
            // newVertex back to its first, so consecutive triangles meet on 1 and 2.
            previousFan->m_Neighbour[1] = t;
            t->m_Neighbour[2] = previousFan;
        }
        RegisterTriangle(t);
        SearchInsert(*this, search, t);
        // The corners must stop referring to triangles of the cavity, which are deleted at the
        // end.
        for (GVertex1* v : t->m_Vertex)
            v->m_Triangle = t;
        if (!pending.IsEmpty()) {
            // Closes the gap with the edge from c back to its start, backed by t, so the filling
            // is joined to the fan. The loop has at least three nodes by now. OptQuiet is not
            // passed, so a failure throws rather than returning 1, and the cavity's triangles have
            // not been deleted at that point.
            pending.InsertLast(c->m_Vertex, t);
            TriangulateContour(&pending, direction, OptCircle | OptSplit, search, 0.0f, nullptr);
            pending.Clear();
        } else if (outer) {
            t->LinkNeighbour(0, outer, true, 1);
        }
        previousFan = t;
        previous = c;
    }
    *last = previousFan;

    // The cavity's triangles go in record order: deleting refills table
    // slots, so an order taken from addresses would make the mesh's
    // triangle order, and what later passes over the table do, differ from
    // one run to the next.
    // Cavities are small: their list stays on the stack unless it is long.
    constexpr unsigned long Small = 32;
    GTriangle1* small[Small];
    std::vector<GTriangle1*> large;
    unsigned long count = 0;
    // Indices from 32 on go to the vector: 32 is large[0].
    auto at = [&](unsigned long k) { return k < Small ? small[k] : large[k - Small]; };
    for (unsigned long i = 0; i < table.m_Count; ++i) {
        GTriangle1* t = table.GetAt(i)->m_Object;
        bool met = !t;
        // One triangle can appear in several records, and without this check it would be deleted
        // twice.
        for (unsigned long k = 0; k < count && !met; ++k)
            met = at(k) == t;
        if (met)
            continue;
        if (count < Small)
            small[count] = t;
        else
            large.push_back(t);
        ++count;
    }
    // Deletion comes last because the fan loop still reads neighbours of the old triangles. Each
    // one leaves the search and the mesh before its memory is freed.
    for (unsigned long k = 0; k < count; ++k) {
        GTriangle1* t = at(k);
        SearchRemove(*this, search, t);
        UnregisterTriangle(t);
        delete t;
    }
}

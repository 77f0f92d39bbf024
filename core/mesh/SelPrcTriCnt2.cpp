/*
 * Projects a polyline through m_Frame, which the base constructor has set by then, links it into a
 * ring and sorts mesh triangles by where their vertices fall against it. TestCell settles cells by
 * their distance to the ring; TestElement settles single triangles vertex by vertex and passes a
 * decisive answer on to the neighbours. Stamps carry the state between calls: m_Stamp and
 * m_Accepted on triangles, m_Stamp, m_Inside and m_Outside on vertices.
 */
#include "core/mesh/SelPrcTriCnt2.h"

#include <algorithm>

#include "core/spatial/ContourSideOfPoint.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

SelPrcTriCnt2::SelPrcTriCnt2(const GMultiLine& polyline, const GVector3& direction, unsigned long flags)
    : SelPrcTriScreen(direction, flags)
{
    std::vector<GPointDouble> pts;
    for (unsigned long i = 0; i < polyline.GetNumber(); ++i) {
        GPointDouble q;
        Matrix3x3::ProductMatrixPoint(m_Frame, *polyline.GetVertex(i), q);
        pts.push_back(q);
    }
    MakeRing(pts, m_Ring);
    m_Inside = GPolyhedron::NewVisitStamp();
    m_Outside = GPolyhedron::NewVisitStamp();
}

SelPrcTriCnt2::~SelPrcTriCnt2()
{
    FreeRing(m_Ring);
}

// The ring has to be empty on entry, since its last segment becomes the predecessor of the first
// new one. Without points it stays empty; otherwise it gets at least two segments, and pts is left
// holding the cleaned corners.
void SelPrcTriCnt2::MakeRing(std::vector<GPointDouble>& pts, std::vector<VoxSeg2D*>& ring)
{
    // Repeated points would make segments without length.
    std::vector<GPointDouble> kept;
    for (GPointDouble q : pts) {
        q.z = 0.0;
        if (kept.empty() || GPointDouble::DistSquare(q, kept.back()) > 0.0)
            kept.push_back(q);
    }
    pts.swap(kept);
    // A closed polyline repeats its first vertex last.
    if (pts.size() > 1 && GPointDouble::DistSquare(pts.front(), pts.back()) == 0.0)
        pts.pop_back();
    // A lone point gets a partner beside it, so that the ring runs there and back instead of being
    // one segment without length.
    if (pts.size() == 1) {
        const double a = Util1::AbsoluteAccuracyGet();
        pts.emplace_back(pts[0].x + 2.0 * a, pts[0].y, 0.0);
    }
    // Twice the signed area, negative for a clockwise ring: (0,0), (0,1), (1,1), (1,0) sums to -2
    // and is reversed.
    double area = 0.0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const GPointDouble& p = pts[i];
        const GPointDouble& q = pts[(i + 1) % pts.size()];
        area += p.x * q.y - q.x * p.y;
    }
    if (area < 0.0)
        std::reverse(pts.begin(), pts.end());
    // If this throws inside the constructor the destructor does not run, so the segments already
    // built are freed here.
    try {
        for (size_t i = 0; i < pts.size(); ++i) {
            VoxSeg2D* previous = ring.empty() ? nullptr : ring.back();
            ring.push_back(new VoxSeg2D(pts[i], pts[(i + 1) % pts.size()], previous, 1, nullptr, 0));
        }
    } catch (...) {
        FreeRing(ring);
        throw;
    }
    if (ring.size() > 1)
        ring.back()->LinkNeighbour(1, ring.front(), 0, 1);
}

void SelPrcTriCnt2::FreeRing(std::vector<VoxSeg2D*>& ring)
{
    // Links are cut in a first pass, so that no segment is deleted while another still refers to
    // it.
    for (VoxSeg2D* s : ring)
        s->m_Neighbours[0].Clear(), s->m_Neighbours[1].Clear();
    for (VoxSeg2D* s : ring)
        delete s;
    ring.clear();
}

int SelPrcTriCnt2::Classify(const GPointDouble& p, double* squared) const
{
    GPointDouble q;
    Matrix3x3::ProductMatrixPoint(m_Frame, p, q);
    return ContourSideOfPoint(m_Ring.data(), static_cast<long>(m_Ring.size()), q, squared, nullptr);
}

int SelPrcTriCnt2::TestCell(VoxOcUtil3D::Cell* cell)
{
    if (m_Class == 56)
        return 3;
    double sq = 0.0;
    const int side = Classify(cell->centre, &sq);
    // Half the diagonal of the cell. With edge 2 it is about 1.73, so a ring at squared distance
    // 2.9 may still pass through the cell and the cell is opened.
    const double r = 0.8660254 * cell->edge;
    if (r * r > sq)
        return 0;
    if (m_Class == 16)
        return 4;
    // A triangle of an outside cell can reach beyond the cell and over the ring. Class 48 (outside
    // or across) accepts both cases, so the cell is taken whole; with 32 alone its triangles must
    // still be tested.
    if (side == 3)
        return m_Class == 48 ? 3 : (m_Class & 32) ? 0 : 4;
    if (side == 2)
        return m_Class == 24 ? 3 : (m_Class & 8) ? 0 : 4;
    return 0;
}

// Keeps the answer in the vertex's m_WorkInt, replacing what was there. An undecided 0 is not
// kept, so such a vertex is classified again.
int SelPrcTriCnt2::VertexClass(GVertex1* v)
{
    const auto w = static_cast<unsigned long>(v->m_WorkInt);
    if (w == m_Stamp)
        return 1;
    if (w == m_Inside)
        return 2;
    if (w == m_Outside)
        return 3;
    const int c = Classify(*v, nullptr);
    if (c == 1)
        v->m_WorkInt = static_cast<long>(m_Stamp);
    else if (c == 2)
        v->m_WorkInt = static_cast<long>(m_Inside);
    else if (c == 3)
        v->m_WorkInt = static_cast<long>(m_Outside);
    return c;
}

int SelPrcTriCnt2::TestElement(void* element, SelectHit*)
{
    auto* t = static_cast<GTriangle1*>(element);
    if (t->IsVisited(m_Stamp))
        return 4;
    const bool inAdvance = t->IsVisited(m_Accepted) != 0;
    t->SetVisitStamp(m_Stamp);
    bool take = inAdvance;
    if (!take) {
        int inside = 0, outside = 0;
        bool decided = false;
        for (GVertex1* v : t->m_Vertex) {
            const int c = VertexClass(v);
            if (c == 0)
                return 4;
            if (c == 1) {
                if (m_Class == 8 || m_Class == 32) {
                    MarkFan(t, v, false);
                    return 4;
                }
                continue;
            }
            if (c == 2) {
                if (m_Class == 24) {
                    MarkFan(t, v, true);
                    take = decided = true;
                    break;
                }
                if (m_Class == 32) {
                    MarkFan(t, v, false);
                    return 4;
                }
                ++inside;
            } else {
                if (m_Class == 48) {
                    MarkFan(t, v, true);
                    take = decided = true;
                    break;
                }
                if (m_Class == 8) {
                    MarkFan(t, v, false);
                    return 4;
                }
                ++outside;
            }
            if ((m_Class & 16) && inside && outside) {
                take = decided = true;
                break;
            }
        }
        // Classes 8 and 32 need three agreeing vertices; a ring vertex or one on the wrong side
        // has already returned above.
        if (!decided)
            take = (inside == 3 && m_Class == 8) || (outside == 3 && m_Class == 32);
    }
    if (!take || !PassesOrientation(t))
        return 4;
    return 3;
}


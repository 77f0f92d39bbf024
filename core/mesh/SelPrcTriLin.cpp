/*
 * Searches for the triangle nearest to a line or segment or, with m_Sweep set, the one met first
 * along the sweep. TestCell and TestElement share m_Best: each better triangle lowers it, and
 * cells whose lower bound does not beat it are skipped. Without a sweep it is a plain distance,
 * squared only for comparisons; with one it is an abscissa along the sweep. Distances that are
 * practically equal are settled by m_Tie, where smaller is better.
 */
#include "core/mesh/SelPrcTriLin.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/spatial/SelectHit.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "platform/geomkit/GkBoxDistance.h"

SelPrcTriLin::SelPrcTriLin(const GPointDouble& start, const GPointDouble& end, bool line, const GVector3* sweep,
                           GPolyhedron* excluded, double maxDistance)
    : m_Best(maxDistance == 0.0 ? 1e38 : maxDistance), m_Tie(1e38), m_Start(start), m_End(end), m_Sweep(sweep),
      m_Direction(start, end), m_Length(0.0), m_StartProjection(0.0), m_Excluded(excluded), m_Edges(nullptr),
      m_EdgeCodes(nullptr), m_EdgeParams(nullptr), m_Stamp(0)
{
    // The length has to be read before the direction is normed. A stored length of 0 is the mark
    // of an infinite line for the other methods.
    const double length = m_Direction.Norm();
    m_Direction.SetNormed();
    m_Length = line ? 0.0 : length;
    m_StartProjection = m_Direction * GVector3(start.x, start.y, start.z);
    m_Edges = new GMultiLine;
    // The destructor does not run when a constructor throws, so what was allocated is released
    // here; m_EdgeCodes may still be null.
    try {
        m_EdgeCodes = new TableSimpleOf<long>;
        m_EdgeParams = new TableSimpleOf<double>;
    } catch (...) {
        delete m_Edges;
        delete m_EdgeCodes;
        throw;
    }
    m_Stamp = GPolyhedron::NewVisitStamp();
}

SelPrcTriLin::~SelPrcTriLin()
{
    m_EdgeCodes->DeleteAll();
    m_EdgeParams->DeleteAll();
    delete m_EdgeCodes;
    delete m_EdgeParams;
    delete m_Edges;
}

GPointDouble SelPrcTriLin::QueryAt(double param) const
{
    return GPointDouble(m_Start.x + param * (m_End.x - m_Start.x), m_Start.y + param * (m_End.y - m_Start.y),
                        m_Start.z + param * (m_End.z - m_Start.z));
}

// Finds where the swept query meets the faces through which the sweep enters the cell, and uses
// the smallest abscissa found there as the cell's priority.
int SelPrcTriLin::TestCellSwept(VoxOcUtil3D::Cell* cell)
{
    const GVector3& w = *m_Sweep;
    GVector3 n = w ^ m_Direction;
    const double tolerance = Util1::RelativeAccuracyGet();
    // A query parallel to the sweep spans no plane with it, so there is no normal to work with and
    // the cell is skipped.
    if (n.Norm() < tolerance)
        return 4;
    n.SetNormed();
    const GPointDouble& c = cell->centre;
    const double e = cell->edge;
    if (n * GVector3(m_Start.x - c.x, m_Start.y - c.y, m_Start.z - c.z) >= e * 0.8660254)
        return 4;
    // Starting from m_Best means the cell is opened only if some face point lies below it. With
    // m_Best 10 and edge 2, face points at 12 and 9 give priority 9 and open the cell; 12 and 11
    // leave it at 10 and skip it.
    cell->priority = m_Best;
    const double wk[3] = {w.x, w.y, w.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(wk[axis]) <= tolerance)
            continue;
        // The face the sweep enters: the low side for a positive component.
        const double side = wk[axis] > 0.0 ? -0.5 : 0.5;
        // The corners go round the face in order, as a contour, with u and v the two axes other
        // than the sweep's: for axis 1 they are 2 and 0.
        GPointDouble corners[4];
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const double su[4] = {-0.5, 0.5, 0.5, -0.5}, sv[4] = {-0.5, -0.5, 0.5, 0.5};
        for (int k = 0; k < 4; ++k) {
            double o[3];
            o[axis] = side;
            o[u] = su[k];
            o[v] = sv[k];
            corners[k] = GPointDouble(c.x + e * o[0], c.y + e * o[1], c.z + e * o[2]);
        }
        const GPointDouble* face[4] = {&corners[0], &corners[1], &corners[2], &corners[3]};
        GPointDouble out[2];
        long codes[2];
        double params[2];
        long onVertex = 0;
        if (Util1::ProjLineContour(face, 4, &w, m_Start, m_End, m_Length == 0.0, out, codes, params, &onVertex) != 2)
            continue;
        for (const GPointDouble& p : out) {
            const double a = w * GVector3(p.x, p.y, p.z);
            if (a < cell->priority)
                cell->priority = a;
            else if (a > cell->priority + e * 1.4142)
                return 4;
        }
    }
    return m_Best <= cell->priority ? 4 : 0;
}

int SelPrcTriLin::TestCell(VoxOcUtil3D::Cell* cell)
{
    if (m_Sweep)
        return TestCellSwept(cell);
    const GPointDouble& c = cell->centre;
    // Abscissa of the cell centre measured from the start. For a segment it is clamped to the
    // ends, which gives the nearest point of the query to the centre.
    const double a = m_Direction * GVector3(c.x, c.y, c.z) - m_StartProjection;
    const bool bounded = m_Length != 0.0;
    GPointDouble nearest;
    if (bounded && a <= 0.0)
        nearest = m_Start;
    else if (bounded && a >= m_Length)
        nearest = m_End;
    else
        nearest = m_Start + m_Direction * a;
    // Cheap rejection through the sphere around the cell: a centre 10 away with edge 2 cannot
    // bring a point nearer than about 8.27. The exact distance to the box is computed only for
    // cells that pass.
    if (std::sqrt(GPointDouble::DistSquare(nearest, c)) - cell->edge * 0.8660254 >= m_Best)
        return 4;
    const double half = cell->edge * 0.5;
    const geomkit::AxisBox box{{c.x, c.y, c.z}, {half, half, half}};
    const double s[3] = {m_Start.x, m_Start.y, m_Start.z};
    double squared;
    if (bounded) {
        const double t[3] = {m_End.x, m_End.y, m_End.z};
        squared = geomkit::SquareDistSegmentBox(s, t, box);
    } else {
        const double d[3] = {m_Direction.x, m_Direction.y, m_Direction.z};
        squared = geomkit::SquareDistLineBox(s, d, box);
    }
    // Rounding could leave a tiny negative square, which would turn the root into NaN.
    cell->priority = std::sqrt(std::max(0.0, squared));
    return m_Best <= cell->priority ? 4 : 0;
}

int SelPrcTriLin::TestElement(void* element, SelectHit* best)
{
    auto* t = static_cast<GTriangle1*>(element);
    if (t->IsVisited(m_Stamp))
        return 4;
    // Stamped before the exclusion test, so an excluded triangle met again in another cell leaves
    // at the first check.
    t->SetVisitStamp(m_Stamp);
    if (m_Excluded && t->m_Poly == m_Excluded)
        return 4;
    const GVertex* corners[3] = {t->m_Vertex[0], t->m_Vertex[1], t->m_Vertex[2]};
    const bool infinite = m_Length == 0.0;
    GPointDouble out[2];
    long codes[2];
    double params[2];
    long onVertex = 0;
    if (m_Sweep) {
        if (Util1::ProjLineContour(corners, 3, m_Sweep, m_Start, m_End, infinite, out, codes, params, &onVertex) != 2)
            return 4;
        const double a = std::min(*m_Sweep * GVector3(out[0].x, out[0].y, out[0].z),
                                  *m_Sweep * GVector3(out[1].x, out[1].y, out[1].z));
        if (a >= m_Best)
            return 4;
        m_Best = a;
        if (best)
            *best = SelectHit{t, static_cast<float>(m_Best)};
        return 3;
    }
    // D is the smallest squared distance between triangle and query, g the largest one measured,
    // and F the length over which the query runs along the triangle.
    double D, g, F;
    if (Util1::ProjLineContour(corners, 3, nullptr, m_Start, m_End, infinite, out, codes, params, &onVertex) == 2) {
        const GPointDouble q0 = QueryAt(params[0]), q1 = QueryAt(params[1]);
        const double d0 = GPointDouble::DistSquare(out[0], q0), d1 = GPointDouble::DistSquare(out[1], q1);
        D = std::min(d0, d1);
        g = std::max(d0, d1);
        F = std::sqrt(GPointDouble::DistSquare(q0, q1));
    } else {
        // The containers are reused from one triangle to the next, so the previous points must go
        // before new ones are gathered.
        m_Edges->Clear();
        m_EdgeCodes->DeleteAll();
        m_EdgeParams->DeleteAll();
        double minSq = 0.0;
        if (Util1::ProjLineEdge(corners, 3, m_Start, m_End, infinite, m_Edges, m_EdgeCodes, m_EdgeParams, &minSq) <= 0)
            return 4;
        D = minSq;
        g = 0.0;
        F = 0.0;
        const unsigned long n = std::min<unsigned long>(m_Edges->GetNumber(), m_EdgeParams->m_Count);
        for (unsigned long i = 0; i < n; ++i) {
            const GPointDouble p = *m_Edges->GetVertex(i);
            g = std::max(g, GPointDouble::DistSquare(p, QueryAt(*m_EdgeParams->GetAt(i))));
            if (i > 0)
                F += std::sqrt(GPointDouble::DistSquare(p, *m_Edges->GetVertex(i - 1)));
        }
    }
    // Squared distances within half the squared accuracy of the best count as equal; beyond that
    // band the nearer triangle wins outright.
    const double accuracy = Util1::AbsoluteAccuracyGet();
    const double half = accuracy * accuracy * 0.5;
    const double best2 = m_Best * m_Best;
    if (D > best2 + half)
        return 4;
    // Grows with the largest gap and shrinks with the length: with g = 0, a run of 4 gives 0.25
    // and beats a run of 2 with 0.5. A triangle without length gets 1e38 and cannot win a tie.
    const double tie = F > 0.0 ? (g + 1.0) / F : 1e38;
    if (!(D < best2 - half) && !(tie < m_Tie))
        return 4;
    m_Best = std::sqrt(D);
    m_Tie = tie;
    if (best)
        *best = SelectHit{t, static_cast<float>(m_Best)};
    // For a segment, this holds when it lies on the triangle over its full length, within the
    // accuracy.
    if (m_Best < accuracy && g < accuracy * accuracy && std::fabs(F - m_Length) <= accuracy)
        return 1;
    return 3;
}

/*
 * Builds a mesh that bridges two contours. The constructor fixes the order of work: it decodes the
 * tangency word, aligns the working contours, copies and resamples them, then settles the number
 * of points per curve, and each step reads what earlier ones left in the members. GetJunction then
 * either lofts the working contours directly or spans a grid of curves between the resampled
 * copies and lofts the grid's two borders to the working contours. Slot 0 of the per-contour
 * arrays has a condition whenever either contour has one.
 */
#include "core/meshing/VtnJoinContour.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

namespace {

// Tests the four conditions in ascending order, so the lowest set bit wins: 0x44 with shift 0
// fails at bit 0, then finds bit 2 and gives 2. With shift 1, 0x20 is bit 5 and gives 3.
long Decode(unsigned long word, unsigned long shift)
{
    // Bits of the first contour at 0x01, 0x04, 0x10, 0x40; the second's one
    // place higher.
    for (long value = 1; value <= 4; ++value)
        if (word & (1ul << (2 * (value - 1) + shift)))
            return value;
    return 0;
}

// In a strip between two contours, a triangle with exactly one free edge has that edge on a
// contour and shares the other two.
long FreeEdges(const GTriangle1* t)
{
    return (t->m_Neighbour[0] == nullptr) + (t->m_Neighbour[1] == nullptr) + (t->m_Neighbour[2] == nullptr);
}

// Edge k runs from vertex k to vertex k + 1. Align tests FreeEdges == 1 first, so the -1 does not
// become an index there.
long FreeEdge(const GTriangle1* t)
{
    for (long k = 0; k < 3; ++k)
        if (!t->m_Neighbour[k])
            return k;
    return -1;
}

struct MeshDeleter {
    void operator()(GPolyhedron* m) const { delete m; }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

// Distinct points of a polyline (the closing copy of a closed one left out).
unsigned long Distinct(const GMultiLine& line)
{
    // A closed line repeats its first point at the end: 25 stored points are 24 distinct ones.
    const unsigned long n = line.GetNumber();
    return line.IsClosed() && n > 1 ? n - 1 : n;
}

// Links every pair of triangles that run a shared edge opposite ways.
void LinkByEdges(GPolyhedron& mesh)
{
    // Keyed by directed edge. Vertices are compared by address, so triangles link when they share
    // vertex objects, not when their corners merely coincide.
    std::map<std::pair<const GVertex1*, const GVertex1*>, std::pair<GTriangle1*, long>> edges;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (long e = 0; e < 3; ++e) {
            const GVertex1* a = t->m_Vertex[e];
            const GVertex1* b = t->m_Vertex[(e + 1) % 3];
            // A neighbour with the same orientation runs the shared edge from b to a. Whichever
            // triangle comes second finds the first and sets both links.
            auto other = edges.find({b, a});
            if (other != edges.end()) {
                t->m_Neighbour[e] = other->second.first;
                other->second.first->m_Neighbour[other->second.second] = t;
            }
            edges[{a, b}] = {t, e};
        }
    }
}

}  // namespace

VtnJoinContour::VtnJoinContour(GMultiLine* contours[2], GPolyhedron* meshes[2], unsigned long tangency, float shape,
                               long levelNeighbours, unsigned long pointsOnCurve)
    : m_Mesh{meshes ? meshes[0] : nullptr, meshes ? meshes[1] : nullptr}, m_Condition{0, 0}, m_Junction(nullptr),
      m_Shape(shape), m_Level(levelNeighbours), m_LevelPositive(levelNeighbours > 0), m_Swapped(0), m_N(0), m_M(0),
      m_Spacing(0.0), m_Accuracy(Util1::AbsoluteAccuracyGet()), m_Accuracy2(Util1::AbsoluteAccuracyGetSquare()),
      m_Cos10(static_cast<float>(std::cos(10.0 * 3.14159265358979323846 / 180.0)))
{
    // Alignment may reverse the contours or move their start, so it works on copies. Both pointers
    // must be non-null, unlike the meshes.
    m_Work[0] = *contours[0];
    m_Work[1] = *contours[1];
    SetTangencyCondition(tangency);
    Align();
    // These copies are resampled next, while m_Work keeps the contours' own points, which the
    // lofts need in order to meet the mesh borders.
    m_Aligned[0] = m_Work[0];
    m_Aligned[1] = m_Work[1];
    SpacingAndCount();
    // An estimate needs m_N and m_Spacing from the step above. The cap keeps a huge count from
    // turning negative in a 32-bit long, which would read as a request for the estimate.
    SetNumberPointOnCurve(pointsOnCurve > 0x7FFFFFFFul ? 0x7FFFFFFFl : static_cast<long>(pointsOnCurve));
    for (GPolyhedron* m : m_Mesh)
        if (m)
            m->NormalCompressedUpdate(6);
}

VtnJoinContour::~VtnJoinContour() { FreeCurves(); }

// The table holds plain pointers, so the lines are deleted one by one before it is cleared.
// GetJunction calls this too before it builds a grid, so repeated calls do not pile up curves.
void VtnJoinContour::FreeCurves()
{
    for (unsigned long i = 0; i < m_Curves.m_Count; ++i)
        delete m_Curves.GetAt(i);
    m_Curves.Clear();
}

// The word speaks of the contours as the caller gave them, so with the roles exchanged its first
// half goes to slot 1. Word 0x02 on unexchanged roles gives conditions 0 and 1, and the exchange
// makes them 1 and 0.
void VtnJoinContour::SetTangencyCondition(unsigned long tangency)
{
    const long first = Decode(tangency, 0), second = Decode(tangency, 1);
    m_Condition[0] = m_Swapped ? second : first;
    m_Condition[1] = m_Swapped ? first : second;
    if (m_Condition[0] == 0 && m_Condition[1] != 0)
        ExchangeRoles();
}

// Everything kept per contour must move together, so a new per-contour member belongs here too.
// The counts and the spacing are common to both contours and stay.
void VtnJoinContour::ExchangeRoles()
{
    std::swap(m_Work[0], m_Work[1]);
    std::swap(m_Aligned[0], m_Aligned[1]);
    std::swap(m_PlaneNormal[0], m_PlaneNormal[1]);
    std::swap(m_Mesh[0], m_Mesh[1]);
    std::swap(m_Condition[0], m_Condition[1]);
    m_Swapped = !m_Swapped;
}

void VtnJoinContour::SetLevelNeighbor(long level)
{
    m_Level = level;
    m_LevelPositive = level > 0;
}

// Requests of 1 to 3 are raised to 4. Four points leave two inner ones, so the grid has a separate
// border on each side.
void VtnJoinContour::SetNumberPointOnCurve(long count)
{
    m_M = count < 1 ? 0 : count;
    if (m_M == 0)
        EstimatePointsOnCurve();
    if (m_M < 4)
        m_M = 4;
}

// Uses a trial loft to see which parts of the contours face each other. When the loft fails, the
// contours stay as given.
void VtnJoinContour::Align()
{
    char error[200];
    MeshPtr trial(GPolyhedron::Mesh2Contours(m_Work[0], m_Work[1], nullptr, error, -1));
    if (!trial)
        return;
    GMultiLine& A = m_Work[0];
    GMultiLine& B = m_Work[1];
    if (A.IsClosed() && B.IsClosed()) {
        // Two rungs of neighbouring strip triangles, one on each contour.
        auto match = [&](const GMultiLine& line, const GPointDouble& s, const GPointDouble& e, long& from,
                         long& to) {
            // Stops before the segment that ends in the closing copy, so the indices found belong
            // to distinct points. from goes with s and to with e, whichever way the line runs.
            for (unsigned long i = 0; i + 2 < line.GetNumber(); ++i) {
                const GPointDouble& p = *line.GetElm(i);
                const GPointDouble& q = *line.GetElm(i + 1);
                if (GPointDouble::DistSquare(p, s) < m_Accuracy2 && GPointDouble::DistSquare(q, e) < m_Accuracy2) {
                    from = static_cast<long>(i);
                    to = static_cast<long>(i + 1);
                    return true;
                }
                if (GPointDouble::DistSquare(p, e) < m_Accuracy2 && GPointDouble::DistSquare(q, s) < m_Accuracy2) {
                    from = static_cast<long>(i + 1);
                    to = static_cast<long>(i);
                    return true;
                }
            }
            return false;
        };
        for (unsigned long ti = 0; ti < trial->m_Triangles.GetCount(); ++ti) {
            GTriangle1* T = trial->m_Triangles.GetAt(ti);
            if (FreeEdges(T) != 1)
                continue;
            GTriangle1* M = nullptr;
            for (GTriangle1* n : T->m_Neighbour)
                if (n)
                    M = n;
            if (!M || FreeEdges(M) != 1)
                continue;
            const long et = FreeEdge(T), em = FreeEdge(M);
            const GVertex1* r1[2] = {T->m_Vertex[et], T->m_Vertex[(et + 1) % 3]};
            const GVertex1* r2[2] = {M->m_Vertex[em], M->m_Vertex[(em + 1) % 3]};
            // Rungs that share a vertex lie on the same contour; the pair sought has one on A and
            // one on B.
            if (r1[0] == r2[0] || r1[0] == r2[1] || r1[1] == r2[0] || r1[1] == r2[1])
                continue;
            long Q = -1, R = -1, S = -1, V = -1;
            // Either rung may be the one on A, so both are tried; a pair not found on both
            // contours is passed over.
            if (!match(A, *r1[0], *r1[1], Q, R) && !match(A, *r2[0], *r2[1], Q, R))
                continue;
            if (!match(B, *r1[0], *r1[1], S, V) && !match(B, *r2[0], *r2[1], S, V))
                continue;
            long bestA = Q, bestB = S;
            double best = 1e300;
            // Of the four pairings of rung ends, the closest becomes the common start.
            for (long a : {Q, R})
                for (long b : {S, V}) {
                    const double d = GPointDouble::DistSquare(*A.GetElm(a), *B.GetElm(b));
                    if (d < best) {
                        best = d;
                        bestA = a;
                        bestB = b;
                    }
                }
            // Q, R, S and V stay as found before the starts move, and the direction test below
            // reads these old values. Rungs 4 to 5 on A and 7 to 8 on B give (7 - 8) * (4 - 5) =
            // 1, so B is reversed.
            A.ChangeStart(bestA);
            B.ChangeStart(bestB);
            // The rungs of a strip run against each other: rungs running the
            // same way in index order mean contours running opposite ways.
            if ((S - V) * (Q - R) > 0)
                B.Reverse();
            return;
        }
        return;
    }
    const unsigned long nA = A.GetNumber(), nB = B.GetNumber();
    // With fewer than three points on a contour the end distances decide. Ends (0,0), (10,0) on A
    // and (10,1), (0,1) on B give 1 + 1 crosswise against 101 + 101 straight, so B is reversed.
    if (nA < 3 || nB < 3) {
        const GPointDouble &a0 = *A.GetElm(0), &a1 = *A.GetElm(nA - 1), &b0 = *B.GetElm(0), &b1 = *B.GetElm(nB - 1);
        if (GPointDouble::DistSquare(a0, b1) + GPointDouble::DistSquare(a1, b0) <
            GPointDouble::DistSquare(a0, b0) + GPointDouble::DistSquare(a1, b1))
            B.Reverse();
        return;
    }
    if (!trial->m_Triangles.GetCount())
        return;
    const GTriangle1* t = trial->m_Triangles.GetAt(0);
    // If the loft's first triangle touches the first point of just one contour, the two are taken
    // to start at opposite ends.
    bool nearA = false, nearB = false;
    for (const GVertex1* v : t->m_Vertex) {
        nearA |= GPointDouble::DistSquare(*v, *A.GetElm(0)) < m_Accuracy2;
        nearB |= GPointDouble::DistSquare(*v, *B.GetElm(0)) < m_Accuracy2;
    }
    if (nearA != nearB)
        B.Reverse();
}

void VtnJoinContour::SpacingAndCount()
{
    auto meanArea = [](const GPolyhedron& m) {
        double area = 0.0;
        for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i)
            area += m.m_Triangles.GetAt(i)->GetSurface();
        return m.m_Triangles.GetCount() ? area / static_cast<double>(m.m_Triangles.GetCount()) : 0.0;
    };
    // Slot 0 alone is tested, so a mesh in slot 1 without one in slot 0 has no influence on the
    // spacing.
    if (m_Mesh[0]) {
        double a = meanArea(*m_Mesh[0]);
        if (m_Mesh[1])
            a = (a + meanArea(*m_Mesh[1])) / 2.0;
        // Twice the root of the mean triangle area: an area of 1 gives a spacing of 2.
        m_Spacing = std::sqrt(2.0 * a / 0.5);
    } else {
        double sum = 0.0;
        for (const GMultiLine& c : m_Aligned)
            sum += c.GetNumber() ? c.GetPerimeter() / static_cast<double>(c.GetNumber()) : 0.0;
        m_Spacing = sum / 2.0;
    }
    const double total = m_Aligned[0].GetPerimeter() + m_Aligned[1].GetPerimeter();
    // Mean perimeter over spacing: perimeters 40 and 60 at spacing 2 give 100 / 4 = 25 curves.
    const double n = m_Spacing > 0.0 ? total / (2.0 * m_Spacing) : 0.0;
    m_N = n < 2.0 || !std::isfinite(n) ? 2 : static_cast<long>(std::min(n, 1e6));
    // Below 2 the copies keep their own point counts, which may differ; later loops therefore run
    // to the smaller count.
    if (n >= 2.0)
        for (GMultiLine& c : m_Aligned)
            c.ReSample(static_cast<unsigned int>(m_N), 0);
}

void VtnJoinContour::EstimatePointsOnCurve()
{
    const unsigned long n = std::min(Distinct(m_Aligned[0]), Distinct(m_Aligned[1]));
    // A sample of the rows is enough for a mean: m_N = 100 gives a step of 100 / 20 + 1 = 6, so
    // 100 rows are read at 0, 6 and on to 96.
    const unsigned long k = static_cast<unsigned long>(m_N) / 20 + 1;
    double sum = 0.0;
    unsigned long count = 0;
    for (unsigned long i = 0; i < n; i += k) {
        const GPointDouble p0 = *m_Aligned[0].GetElm(i), p2 = *m_Aligned[1].GetElm(i);
        double length = 0.0;
        if (m_Mesh[0]) {
            const GVector3 tangent = JunctionTangent(0, i);
            // The curve is approximated by a quadratic Bezier that leaves p0 along the tangent,
            // its control point half the chord away. A zero tangent puts the control point on p0,
            // and the curve becomes the straight chord.
            const GPointDouble p1 = p0 + tangent * (GPointDouble::Distance(p0, p2) / 2.0);
            GPointDouble previous = p0;
            // Ten additions of 0.1 need not give exactly 1, hence the slack in the bound; the
            // distance to p2 added after the loop picks up what remains.
            for (double t = 0.1; t < 1.0000001; t += 0.1) {
                const double s = 1.0 - t;
                const GPointDouble q = p0 * (s * s) + p1 * (2.0 * s * t) + p2 * (t * t);
                length += GPointDouble::Distance(previous, q);
                previous = q;
            }
            length += GPointDouble::Distance(previous, p2);
        } else {
            length = GPointDouble::Distance(p0, p2);
        }
        sum += length;
        ++count;
    }
    const double mean = count ? sum / static_cast<double>(count) : 0.0;
    // A mean length of 10 at spacing 2 gives 5 + 2 = 7 points.
    const double m = m_Spacing > 0.0 ? mean / m_Spacing + 2.0 : 4.0;
    m_M = std::max(4l, static_cast<long>(std::min(m, 1e6)));
}

// A zero vector also comes back for condition 1 when the mesh is absent or the projection onto it
// fails.
GVector3 VtnJoinContour::JunctionTangent(int c, unsigned long i)
{
    const long condition = m_Condition[c];
    if (condition == 0)
        return GVector3(0, 0, 0);
    GMultiLine& aligned = m_Aligned[c];
    const GPointDouble here = *aligned.GetElm(i);
    if (condition == 1) {
        if (!m_Mesh[c])
            return GVector3(0, 0, 0);
        // A resampled point can lie off the mesh border, so it is first brought to the nearest
        // point of the working contour and from there to a triangle.
        GPointDouble pc = here;
        double dist = 0.0;
        m_Work[c].GetClosestProjPoint(here, nullptr, 0.0, &dist, &pc);
        GPointDouble projected;
        GTriangle1* T = nullptr;
        if (pc.ProjectOnPoly(*m_Mesh[c], nullptr, projected, T, nullptr, 0, nullptr) || !T)
            return GVector3(0, 0, 0);
        GVector3 t;
        aligned.GetTangentMean(t, static_cast<unsigned>(i), 0.0);
        // Starting from an edge with a neighbour makes n[0] and n[1] the normals of an inner edge
        // and n[2] that of the corner opposite. With no neighbour e stays 3, and (3 + k) % 3 gives
        // the corners in plain order.
        long e = 3;
        for (long k = 0; k < 3; ++k)
            if (T->m_Neighbour[k]) {
                e = k;
                break;
            }
        GVector3 n[3];
        for (long k = 0; k < 3; ++k)
            n[k] = T->m_Vertex[(e + k) % 3]->NormalCompressedGet();
        GVector3 a2 = n[0] + n[1], a3 = n[0] + n[1] + n[2];
        a2.SetNormed();
        a3.SetNormed();
        // The third normal counts while it keeps the mean within 10 degrees of the inner edge's;
        // at a sharper bend it would tilt the plane and is dropped.
        const GVector3 normal = a2 * a3 > m_Cos10 ? a3 : a2;
        GVector3 tangent = t ^ normal;
        tangent.SetNormed();
        // The probe lies 1000 accuracies along the tangent, 0.01 at an accuracy of 1e-5. Region
        // -1, or an edge that has a neighbour, is read as lying on the mesh side, so the tangent
        // is turned to leave the mesh.
        const GPointDouble test = pc + tangent * (1000.0 * m_Accuracy);
        signed char region = 0;
        GVector3 tn;
        T->SquareDistPtTri(test, region, tn, 1e38f);
        if (region == -1 || (region >= 0 && region <= 2 && T->m_Neighbour[region]))
            tangent = -tangent;
        return tangent;
    }
    GVector3& n = m_PlaneNormal[c];
    // Computed once per contour and kept; a zero vector marks it as not yet known.
    if (n.SquareNorm() == 0.0) {
        GPointDouble origin;
        aligned.GetNormal(n, origin);
        n.SetNormed();
    }
    if (condition == 4) {
        // The copies can differ in length when they were not resampled, so the index is held to
        // the other one's last point. The normal is then turned towards that point.
        const GPointDouble other = *m_Aligned[1 - c].GetElm(std::min<unsigned long>(i, m_Aligned[1 - c].GetNumber() - 1));
        return n * (other - here) < 0.0 ? -n : n;
    }
    GVector3 t;
    aligned.GetTangentMean(t, static_cast<unsigned>(i), 0.0);
    GVector3 tangent = n ^ t;
    tangent.SetNormed();
    const GPointDouble test = here + tangent * (10000.0 * m_Accuracy);
    // Result 1 is read as inside and 3 as outside; other results leave the tangent as it is.
    const long inside = aligned.IsInside(test, n, 1);
    if ((condition == 2 && inside == 3) || (condition == 3 && inside == 1))
        tangent = -tangent;
    return tangent;
}

GPolyhedron* VtnJoinContour::GetJunction()
{
    // This loft is returned as it comes: no smoothing follows, and the resampled copies are not
    // used.
    if (m_Condition[0] == 0 && m_Condition[1] == 0)
        return GPolyhedron::Mesh2Contours(m_Work[0], m_Work[1], nullptr, nullptr, m_Level);
    FreeCurves();
    const bool closed = m_Aligned[0].IsClosed() && m_Aligned[1].IsClosed();
    const unsigned long rows = std::min(Distinct(m_Aligned[0]), Distinct(m_Aligned[1]));
    // Row i joins point i of both copies, so this relies on the common start and direction from
    // Align. A contour without a condition hands its curves a zero tangent.
    for (unsigned long i = 0; i < rows; ++i) {
        GPointDouble p0 = *m_Aligned[0].GetElm(i), p1 = *m_Aligned[1].GetElm(i);
        GVector3 t0 = JunctionTangent(0, i), t1 = JunctionTangent(1, i);
        UJoinLine curve(p0, p1, t0, t1, m_Shape);
        GMultiLine* line = curve.GetJunctionLine(m_M);
        // Equal point counts let neighbouring rows pair up one to one in the grid.
        line->ReSample(static_cast<unsigned int>(m_M), 1);
        m_Curves.RecordNewElm(line);
    }

    // The grid of the curves' inner points, rows of M - 2 vertices.
    MeshPtr grid(new GPolyhedron());
    // The curve ends are left out of the grid, and the lofts fill the gap up to the contours' own
    // points. M = 7 gives rows of 5.
    const long inner = m_M - 2;
    std::vector<std::vector<GVertex1*>> row(rows);
    GMultiLine border[2];
    for (unsigned long r = 0; r < rows; ++r) {
        const GMultiLine& c = *m_Curves.GetAt(r);
        for (long j = 1; j <= inner && j < static_cast<long>(c.GetNumber()); ++j) {
            auto* v = new GVertex1(*c.GetElm(static_cast<unsigned long>(j)));
            grid->RegisterVertex(v);
            row[r].push_back(v);
        }
        border[0].InsertLast(*c.GetElm(1), -1.0f);
        border[1].InsertLast(*c.GetElm(c.GetNumber() - 2), -1.0f);
    }
    if (closed)
        for (GMultiLine& b : border)
            b.Close();
    auto addPair = [&](const std::vector<GVertex1*>& P, const std::vector<GVertex1*>& K) {
        // Each cell becomes two triangles that run the diagonal between P[j] and K[j - 1] opposite
        // ways, as LinkByEdges needs. Rows of five vertices give four cells, so eight triangles.
        const size_t n = std::min(P.size(), K.size());
        for (size_t j = 1; j < n; ++j) {
            for (GTriangle1* t : {new GTriangle1(grid.get(), P[j - 1], P[j], K[j - 1]),
                                  new GTriangle1(grid.get(), K[j], K[j - 1], P[j])}) {
                grid->RegisterTriangle(t);
                for (GVertex1* v : t->m_Vertex)
                    v->m_Triangle = t;
            }
        }
    };
    for (unsigned long r = 1; r < rows; ++r)
        addPair(row[r - 1], row[r]);
    // Joins the last row to the first. With two rows this would lay a second sheet over the cells
    // already made.
    if (closed && rows > 2)
        addPair(row[rows - 1], row[0]);
    // Waits until the triangles of the closing seam exist too, or they would stay unlinked.
    LinkByEdges(*grid);

    GPolyhedron* junction = nullptr;
    try {
        MeshPtr loftA(GPolyhedron::Mesh2Contours(m_Work[0], border[0], nullptr, nullptr, m_Level));
        MeshPtr loftB(GPolyhedron::Mesh2Contours(m_Work[1], border[1], nullptr, nullptr, m_Level));
        TableSimpleOf<GPolyhedron> parts;
        // The table gets plain pointers; the parts stay owned by their MeshPtr and are freed even
        // when Fusion throws.
        parts.RecordNewElm(loftA.get());
        parts.RecordNewElm(grid.get());
        parts.RecordNewElm(loftB.get());
        long count = 0;
        TableSimpleOf<GPolyhedron>* fused =
            GPolyhedron::Fusion(parts, 0, nullptr, count, nullptr, nullptr, 0.0f, 0.0f);
        if (fused) {
            // The first fused mesh becomes the junction; further ones are deleted here, then the
            // table itself.
            for (unsigned long i = 0; i < fused->m_Count; ++i) {
                if (i == 0)
                    junction = fused->GetAt(0);
                else
                    delete fused->GetAt(i);
            }
            delete fused;
        }
    } catch (...) {
        delete junction;
        junction = nullptr;
    }
    // Without the lofts or their fusion there is no junction to smooth.
    if (!junction)
        return nullptr;
    GPolyhedron::Smoothing(*junction, 1.0f, 10, 2, 0.0, -1, 0.001, nullptr, 61.0f, 60.0f);
    if (m_LevelPositive && junction->m_Triangles.GetCount())
        GPolyhedron::Reorganise(junction->m_Triangles.First(), junction->m_Triangles.Last(), 1,
                                static_cast<unsigned int>(m_Level), 0.0001, nullptr, nullptr);
    // Kept as a plain pointer: the caller owns the mesh, and the destructor leaves it alone.
    m_Junction = junction;
    return junction;
}

// Exceptions from the constructor or the build end here as a null result. The mesh returned
// outlives join, whose destructor frees just the curves.
GPolyhedron* GPolyhedron::JoinContours(GMultiLine* contours[2], GPolyhedron* meshes[2], unsigned long tangency,
                                       float shape, long levelNeighbours, unsigned long pointsOnCurve)
{
    try {
        VtnJoinContour join(contours, meshes, tangency, shape, levelNeighbours, pointsOnCurve);
        return join.GetJunction();
    } catch (...) {
        return nullptr;
    }
}

// The walk of a cross-section across the mesh: from a point of the mesh,
// triangle by triangle in the cutting plane, on both sides, rather than a
// cut of the whole mesh.
#include <algorithm>
#include <cmath>

#include "app/commands/sections/BorderFictiveData.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/Util1.h"

namespace {

// Function pointers under short names, so that the free helpers below normalise vectors and
// compare distances with the same routine and the same tolerance as the class itself.
constexpr auto* Unit = &BorderFictiveData::Unit;
constexpr auto* Acc = &BorderFictiveData::Acc;

GVector3 PlaneNormal(const GTriangle1* t)
{
    return Unit(GVector3(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2], 0));
}

bool Near(const GPointDouble& a, const GPointDouble& b) { return GPointDouble::Distance(a, b) <= Acc(); }

// Gives the first corner within the tolerance of p, or -1. The walk uses the answer to choose
// between leaving through a vertex and leaving through an edge.
long NearVertex(const GPointDouble& p, const GTriangle1* t)
{
    for (long k = 0; k < 3; ++k)
        if (Near(p, *t->m_Vertex[k]))
            return k;
    return -1;
}

// The ray from p through q against the segment ab: the exit point and the
// distance from p when the ray meets the segment ahead of p.
bool RayHitsEdge(const GPointDouble& p, const GPointDouble& q, const GPointDouble& a, const GPointDouble& b,
                 GPointDouble& exit, double& length)
{
    GPointDouble x;
    const unsigned code = Util1::IntLine3D(x, p, q, a, b, 0.0);
    if (code == 0 || code == 267 || code == 1035)  // parallel, or p is an end of the edge
        return false;
    if (code == 291 || code == 1059) {  // the ray's second point is an end of the edge
        exit = x;
        length = GPointDouble::Distance(p, x);
        return length > Acc();
    }
    // The other codes count as a hit with bit 512 set and bit 4 clear. This branch accepts a
    // length of nearly zero, which is why the callers test length against the tolerance again.
    // After a false return, exit and length may already be overwritten.
    if (!(code & 512u) || (code & 4u))
        return false;
    exit = x;
    length = GPointDouble::Distance(p, x);
    return true;
}

// A ray from a (through b) that runs along an edge of the triangle, the
// cutting plane holding that edge: the walk goes on to the edge's end ahead,
// and from there through the fan of that vertex. The exit edge is one that
// leads to another triangle at that end when there is one.
bool AlongEdge(const GPointDouble& a, const GPointDouble& b, const GTriangle1* tri, GPointDouble& exit, long& edge,
               double& length)
{
    const GVector3 d = Unit(b - a);
    for (long e = 0; e < 3; ++e) {
        const GPointDouble& p = *tri->m_Vertex[e];
        const GPointDouble& q = *tri->m_Vertex[(e + 1) % 3];
        // Edge e qualifies when a lies within the tolerance of its line and the ray is parallel to
        // it in either sense; 1e-6 on the cosine allows about 0.08 degrees.
        if (Util1::SquareDistPtInfLine(a, p, q) > Acc() * Acc() || std::fabs(Unit(q - p) * d) < 1.0 - 1e-6)
            continue;
        const bool forward = (q - p) * d > 0.0;
        const GPointDouble& end = forward ? q : p;
        length = GPointDouble::Distance(a, end);
        // The ray already stands at the end it points to, so this edge would bring no progress;
        // another edge may still qualify.
        if (length <= Acc())
            continue;
        exit = end;
        // The other edge at that end: from q it is edge e + 1, to p edge e + 2.
        const long other = forward ? (e + 1) % 3 : (e + 2) % 3;
        // With e = 0, a forward walk ends at vertex 1 and looks across edge 1, a backward one ends
        // at vertex 0 and looks across edge 2. When that edge has no neighbour, edge e is
        // returned, and if it has none either the walk ends there as at a border.
        edge = tri->m_Neighbour[other] ? other : e;
        return true;
    }
    return false;
}

}  // namespace

BorderFictiveData::~BorderFictiveData() { DropSteps(); }

void BorderFictiveData::DropSteps()
{
    m_Items.DeleteAll();
    m_Across.DeleteAll();
    m_Normals.DeleteAll();
    m_Centres.DeleteAll();
    m_Sections.DeleteAll();
}

// Keeps one entry for an id however often it is reported, in order of first occurrence. The
// methods call it from their catch blocks and then return a code, so the exception goes no
// further.
void BorderFictiveData::Report(int id)
{
    if (std::find(m_Messages.begin(), m_Messages.end(), id) == m_Messages.end())
        m_Messages.push_back(id);
}

GTriangle1* BorderFictiveData::Triangle(long position) const
{
    // A negative position has to be refused before the cast, which would turn it into a huge
    // unsigned index.
    if (!m_Mesh || position < 0)
        return nullptr;
    return m_Mesh->m_Triangles.GetAt(static_cast<unsigned long>(position));
}

// A triangle belongs to the mesh when the slot at its own index holds that very pointer. The index
// is compared with the count first, so the lookup is not made out of range; a null triangle or a
// missing mesh gives false.
bool BorderFictiveData::InMesh(const GTriangle1* t) const
{
    return t && m_Mesh && t->m_Index < m_Mesh->m_Triangles.GetCount() &&
           m_Mesh->m_Triangles.GetAt(t->m_Index) == t;
}

// Interpolates the values stored at the three corners and returns the inverse as the radius, with
// its sign. The radius is written only when the result is 0; the other codes tell an unusable
// corner value (1), a zero distance sum (2), a zero or non-finite mean (3), no triangle (4) and an
// exception (5).
long BorderFictiveData::MeshPointRadius(long tri, const GPointDouble& p, float* radius)
{
    try {
        const GTriangle1* t = Triangle(tri);
        if (!t)
            return 4;
        double k[3], d[3];
        for (int c = 0; c < 3; ++c) {
            const float v = t->m_Vertex[c]->color.GetValueF();
            if (!std::isfinite(v) || v >= 1.9e37f)
                return 1;
            k[c] = v;
            d[c] = GPointDouble::Distance(p, *t->m_Vertex[c]);
        }
        const double s = d[0] + d[1] + d[2];
        if (s == 0.0)
            return 2;
        // The three weights add up to 1. With p equally far from the corners each is 1/3, so
        // values 0.1, 0.2 and 0.3 give a mean of 0.2 and a radius of 5.
        const double c = ((d[1] + d[2] - d[0]) * k[0] + (d[0] + d[2] - d[1]) * k[1] + (d[0] + d[1] - d[2]) * k[2]) / s;
        if (c == 0.0 || !std::isfinite(c))
            return 3;
        *radius = static_cast<float>(1.0 / c);
        return 0;
    } catch (...) {
        Report(IdsRadius);
        return 5;
    }
}

// Projects p on the flat triangles first, then on the curved patch of the triangle found, keeping
// the flat point if the patch gives none. On failure the result is p itself and the return is -1,
// so callers that ignore the return still get a usable point.
long BorderFictiveData::ProjectOnMesh(const GPointDouble& p, GPointDouble& result)
{
    GTriangle1* t = nullptr;
    GPointDouble q;
    if (!m_Mesh || p.ProjectOnPoly(*m_Mesh, nullptr, q, t, nullptr, 0, nullptr) != 0 || !t) {
        result = p;
        return -1;
    }
    GPointDouble s;
    const long r = t->ProjPtTriSurf(q, 0.9f, s, nullptr);
    result = (r == 0 || r == 1) ? s : q;
    return static_cast<long>(t->m_Index);
}

// Tells whether the last point of the line lies at the mesh border: 1 for yes, 0 for no, above 1
// when it cannot be decided. No distance limit applies: in a triangle with a free edge, a point
// closer to that edge than to the two others counts as on the border.
long BorderFictiveData::EndOnBorder(const GMultiLine& line)
{
    if (line.GetNumber() == 0 || !m_Mesh)
        return 2;
    const GPointDouble& p = *line.GetElm(line.GetNumber() - 1);
    GTriangle1* t = nullptr;
    GPointDouble q;
    if (m_Mesh->GetProjPoint(p, nullptr, q, t, nullptr, 0, nullptr) != 0 || !t)
        return 2;
    if (!InMesh(t))
        return 3;
    const GPointDouble &v0 = *t->m_Vertex[0], &v1 = *t->m_Vertex[1], &v2 = *t->m_Vertex[2];
    const double d01 = Util1::SquareDistPtInfLine(q, v0, v1);
    const double d02 = Util1::SquareDistPtInfLine(q, v0, v2);
    const double d12 = Util1::SquareDistPtInfLine(q, v1, v2);
    // Neighbour k lies across the edge from vertex k to vertex k + 1, so the side 0-2 goes with
    // neighbour 2 and the side 1-2 with neighbour 1.
    if (d01 < d02 && d01 < d12 && !t->m_Neighbour[0])
        return 1;
    if (d02 < d01 && d02 < d12 && !t->m_Neighbour[2])
        return 1;
    if (d12 < d01 && d12 < d02 && !t->m_Neighbour[1])
        return 1;
    return 0;
}

// Lengthens the line by n steps of length / n, each projected back on the mesh, so the length
// gained is approximate. It returns 0 after n steps, 1 once the border is reached, 2 for unusable
// input, a lost direction or an exception, and 3 when the mesh gives no answer. Points added
// before a stop stay in the line.
long BorderFictiveData::ExtendSection(long n, double length, GMultiLine& line)
{
    try {
        const unsigned long count = line.GetNumber();
        if (count < 2 || n <= 0)
            return 2;
        long e = EndOnBorder(line);
        if (e > 1)
            return 3;
        if (e == 1)
            return 1;
        const double step = length / static_cast<double>(n);
        GPointDouble last = *line.GetElm(count - 1);
        GVector3 dir = Unit(last - *line.GetElm(count - 2));
        // A side of length 0 has no direction to go on in.
        if (dir.SquareNorm() == 0.0 || !std::isfinite(step))
            return 2;
        for (long k = 0; k < n; ++k) {
            GPointDouble p;
            if (ProjectOnMesh(last + dir * step, p) < 0)
                return 3;
            line.InsertLast(p, 0.0f);
            e = EndOnBorder(line);
            if (e > 1)
                return 3;
            if (e == 1)
                return 1;
            // The new direction is the mean of the former one and of the step just made, so the
            // extension bends with the surface without following each small facet. Two opposite
            // directions cancel out and end the extension.
            dir = Unit(dir + Unit(p - last));
            if (dir.SquareNorm() == 0.0)
                return 2;
            last = p;
        }
        return 0;
    } catch (...) {
        Report(IdsExtend);
        return 2;
    }
}

// Adds n inner points and the end, but not the start, which the caller already has in the line.
// For n = 2 and a distance of 3, the points lie at 1, 2 and 3 from the start before projection.
void BorderFictiveData::InsertTrianglePoints(const GPointDouble& start, const GPointDouble& end, GTriangle1* tri,
                                             long n, GMultiLine& line)
{
    try {
        const double s = GPointDouble::Distance(start, end) / static_cast<double>(n + 1);
        const GVector3 u = Unit(end - start);
        GPointDouble q;
        for (long k = 1; k <= n; ++k) {
            const long r = tri->ProjPtTriSurf(start + u * (s * static_cast<double>(k)), 0.9f, q, nullptr);
            if (r == 0 || r == 1)
                line.InsertLast(q, 0.0f);
        }
        const long r = tri->ProjPtTriSurf(end, 0.9f, q, nullptr);
        // An inner point without a patch projection is dropped, but the end is added in its flat
        // position, so that the line still reaches the edge where the next triangle takes over.
        line.InsertLast((r == 0 || r == 1) ? q : end, 0.0f);
    } catch (...) {
        Report(IdsTrianglePoints);
    }
}

// Brings p and p + dir into the plane of the triangle, then tries the ray against the three edges,
// and last along an edge. Here p may lie anywhere in the triangle; the minimum length rejects an
// edge on which p already stands. The length is measured in the plane, not on the patch.
long BorderFictiveData::CrossFromInside(const GPointDouble& p, GTriangle1* tri, const GVector3& dir,
                                        GPointDouble& exit, long& edge, double& length)
{
    const GVector3 n = PlaneNormal(tri);
    GPointDouble a, b;
    if (Util1::ProjPtPlane(a, *tri->m_Vertex[0], n, p) || Util1::ProjPtPlane(b, *tri->m_Vertex[0], n, p + dir))
        return 1;
    // Two corners and the number of the edge joining them, which is also the index of the
    // neighbour across it.
    static const long order[3][3] = {{0, 1, 0}, {0, 2, 2}, {1, 2, 1}};
    for (const auto& o : order)
        if (RayHitsEdge(a, b, *tri->m_Vertex[o[0]], *tri->m_Vertex[o[1]], exit, length) && length > Acc()) {
            edge = o[2];
            return 0;
        }
    return AlongEdge(a, b, tri, exit, edge, length) ? 0 : 2;
}

// Here f is the corner facing the edge the walk came in by, so only the two edges meeting at f are
// tried. With f = 2 the walk entered by edge 0 and can leave by edge 2 or edge 1.
long BorderFictiveData::CrossFromEdge(const GPointDouble& p, GTriangle1* tri, long f, const GVector3& dir,
                                      GPointDouble& exit, long& edge, double& length)
{
    const GVector3 n = PlaneNormal(tri);
    GPointDouble a, b;
    if (Util1::ProjPtPlane(a, *tri->m_Vertex[0], n, p) || Util1::ProjPtPlane(b, *tri->m_Vertex[0], n, p + dir))
        return 1;
    if (RayHitsEdge(a, b, *tri->m_Vertex[f], *tri->m_Vertex[(f + 1) % 3], exit, length) && length > Acc()) {
        edge = f;
        return 0;
    }
    if (RayHitsEdge(a, b, *tri->m_Vertex[(f + 2) % 3], *tri->m_Vertex[f], exit, length) && length > Acc()) {
        edge = (f + 2) % 3;
        return 0;
    }
    return AlongEdge(a, b, tri, exit, edge, length) ? 0 : 2;
}

// Moves p exactly onto the nearby vertex and looks for a triangle around it whose opposite edge
// the ray crosses, starting with the current one. When another triangle of the fan fits, tri is
// changed to it, so the caller must go on with the new tri and p.
long BorderFictiveData::CrossFromVertex(GPointDouble& p, GTriangle1*& tri, const GVector3& dir, GPointDouble& exit,
                                        long& edge, double& length)
{
    const long q = NearVertex(p, tri);
    if (q < 0)
        return 1;
    GVertex1* v = tri->m_Vertex[q];
    if (v->m_Index >= m_Mesh->m_Vertices.GetCount() || m_Mesh->m_Vertices.GetAt(v->m_Index) != v)
        return 1;
    p = *v;
    {
        const GVector3 n = PlaneNormal(tri);
        GPointDouble b;
        if (Util1::ProjPtPlane(b, *v, n, *v + dir))
            return 2;
        if (RayHitsEdge(*v, b, *tri->m_Vertex[(q + 1) % 3], *tri->m_Vertex[(q + 2) % 3], exit, length) &&
            length > Acc()) {
            edge = (q + 1) % 3;
            return 0;
        }
    }
    TableSimpleOf<GTriangle1> fan;
    if (tri->TriangleAroundVertex(v, fan, false, 0) != 0 || fan.m_Count == 0)
        return 3;
    for (unsigned long i = 0; i < fan.m_Count; ++i) {
        GTriangle1* t = fan.GetAt(i);
        if (!InMesh(t))
            return 1;
        long k = 2;
        for (long c = 0; c < 2; ++c)
            if (t->m_Vertex[c]->x == v->x && t->m_Vertex[c]->y == v->y && t->m_Vertex[c]->z == v->z) {
                // Corners are matched by exact coordinates. Two are enough to test: when neither
                // matches, the vertex is taken to be corner 2.
                k = c;
                break;
            }
        const GVector3 n = PlaneNormal(t);
        GPointDouble b;
        if (Util1::ProjPtPlane(b, *v, n, *v + dir))
            return 2;
        if (RayHitsEdge(*v, b, *t->m_Vertex[(k + 1) % 3], *t->m_Vertex[(k + 2) % 3], exit, length) &&
            length > Acc()) {
            tri = t;
            edge = (k + 1) % 3;
            return 0;
        }
    }
    // No triangle of the fan lets the walk leave the vertex: going on with
    // the former exit would repeat the same crossing without progress.
    return 3;
}

// Fallback for a point on an edge when the current triangle offers no way out: each neighbour
// across an edge that holds the point is tried as if the point were inside it. The triangle
// changes only on success.
long BorderFictiveData::Reseat(const GPointDouble& p, GTriangle1*& tri, const GVector3& dir, GPointDouble& exit,
                               long& edge, double& length)
{
    GPointDouble flat;
    Util1::ProjPtPlane(flat, *tri->m_Vertex[0], PlaneNormal(tri), p);
    for (long e = 0; e < 3; ++e) {
        GTriangle1* next = tri->m_Neighbour[e];
        if (!InMesh(next) ||
            Util1::SquareDistPtInfLine(flat, *tri->m_Vertex[e], *tri->m_Vertex[(e + 1) % 3]) > Acc() * Acc())
            continue;
        if (CrossFromInside(p, next, dir, exit, edge, length) == 0) {
            tri = next;
            return 0;
        }
    }
    return 1;
}

// For a start on the edge facing corner b, decides on which side of that edge the walk begins. It
// returns 0 to stay in tri, 1 after changing tri to the neighbour, and above 1 on failure, for
// example at a free edge. On 0 or 1, entering is the corner facing the starting edge in the
// triangle kept.
long BorderFictiveData::FirstSectionPoint(long b, const GPointDouble& p, GTriangle1*& tri, const GVector3& dir,
                                          long& entering)
{
    try {
        entering = b;
        const GPointDouble& vb = *tri->m_Vertex[b];
        GPointDouble foot;
        Util1::ProjPtLine(foot, vb, *tri->m_Vertex[(b + 1) % 3], *tri->m_Vertex[(b + 2) % 3], 0);
        const GVector3 w = Unit(vb - foot);
        GPointDouble q;
        Util1::ProjPtPlane(q, p, PlaneNormal(tri), p + dir);
        const GVector3 v = Unit(q - p);
        // w points from the edge towards corner b, so a negative product means that the direction
        // leaves this triangle through the edge.
        if (w * v >= 0.0)
            return 0;
        GTriangle1* next = tri->m_Neighbour[(b + 1) % 3];
        if (!InMesh(next))
            return 2;
        for (long c = 0; c < 3; ++c) {
            const GVertex1* x = next->m_Vertex[c];
            bool shared = false;
            for (const GVertex1* y : tri->m_Vertex)
                shared = shared || (x->x == y->x && x->y == y->y && x->z == y->z);
            if (!shared) {
                entering = c;
                tri = next;
                return 1;
            }
        }
        return 3;
    } catch (...) {
        Report(IdsFirstPoint);
        return 4;
    }
}

long BorderFictiveData::UpdateWalkLimit(double length, long& counter, double factor, GTriangle1* tri, double& limit)
{
    try {
        double h = -1.0;
        for (long k = 0; k < 3; ++k) {
            GPointDouble foot;
            const GPointDouble& v = *tri->m_Vertex[k];
            const double t = Util1::ProjPtLine(foot, v, *tri->m_Vertex[(k + 1) % 3], *tri->m_Vertex[(k + 2) % 3], 0);
            // Only heights whose foot falls strictly inside the opposite side count; h ends as the
            // smallest of them.
            if (t > 0.0 && t < 1.0) {
                const double d = GPointDouble::Distance(v, foot);
                if (h < 0.0 || d < h)
                    h = d;
            }
        }
        if (h < 0.0)
            return 1;
        // Crossings no longer than a fraction of the height are not counted, so clipped corners do
        // not use up the walk. With factor 10, h = 1 and length = 0.5, the limit goes from 20 to
        // (10 + 20) / 2 = 15 and the counter rises by one.
        if (h / factor < length) {
            limit = (h * factor + limit) / 2.0;
            ++counter;
        }
        return 0;
    } catch (...) {
        Report(IdsWalkLimit);
        return 1;
    }
}

// Walks from start in one direction and appends the points to line. From one crossing to the next
// it carries the current point, the triangle, the direction and the corner facing the entry edge.
// Reaching a free edge or the walk limits gives 0; other codes are failures, and the points
// already added remain.
long BorderFictiveData::WalkHalfSection(const GPointDouble& start, GTriangle1* tri, const GVector3& direction,
                                        GMultiLine& line)
{
    try {
        if (!InMesh(tri))
            return 6;
        const double acc = Acc();
        GPointDouble cur;
        {
            // The patch may bulge across an edge: a point that leaves the
            // triangle would start the walk outside it.
            const long r = tri->ProjPtTriSurf(start, 0.9f, cur, nullptr);
            if ((r != 0 && r != 1) || !tri->IsPointInPrism(cur))
                cur = start;
        }
        line.InsertLast(cur, 0.0f);
        GVector3 dir = Unit(direction);
        if (dir.SquareNorm() == 0.0)
            return 3;
        long entering = -1;
        bool onEdge = false;
        if (NearVertex(cur, tri) < 0) {
            // The patch lies off the triangle's plane: the edge tests are
            // made on the point brought back into that plane.
            GPointDouble flat;
            Util1::ProjPtPlane(flat, *tri->m_Vertex[0], PlaneNormal(tri), cur);
            for (long e = 0; e < 3 && !onEdge; ++e) {
                const GPointDouble& a = *tri->m_Vertex[e];
                const GPointDouble& b = *tri->m_Vertex[(e + 1) % 3];
                if (Util1::SquareDistPtInfLine(flat, a, b) > acc * acc)
                    continue;
                const double dot = Unit(b - a) * Unit(a - flat);
                if (std::fabs(1.0 - std::fabs(dot)) > acc)
                    continue;
                // This call may replace tri, after which e no longer refers to the right edges;
                // setting onEdge ends the loop at once.
                if (FirstSectionPoint((e + 2) % 3, cur, tri, dir, entering) > 1)
                    return 1;
                onEdge = true;
            }
        }
        long counter = 1;
        double walked = 0.0, limit = 20.0;
        bool first = true;
        // However the limit evolves, a walk never crosses more triangles
        // than the mesh holds.
        unsigned long budget = m_Mesh->m_Triangles.GetCount() + 1;
        // The counter starts at 1, so the walk stops after 15 counted crossings, or after 8 once
        // the length walked exceeds the limit.
        while (counter <= 15 && !(walked > limit && counter > 8) && budget-- > 0) {
            GPointDouble exit;
            long edge = -1;
            double length = 0.0;
            if (NearVertex(cur, tri) >= 0) {
                if (CrossFromVertex(cur, tri, dir, exit, edge, length))
                    return 2;
                InsertTrianglePoints(cur, exit, tri, 2, line);
            } else if (first && !onEdge) {
                if (CrossFromInside(cur, tri, dir, exit, edge, length) && Reseat(cur, tri, dir, exit, edge, length))
                    return 3;
                GPointDouble q;
                const long r = tri->ProjPtTriSurf(exit, 0.9f, q, nullptr);
                line.InsertLast((r == 0 || r == 1) ? q : exit, 0.0f);
            } else {
                // Without a known entry corner the edge test is skipped and the neighbours are
                // tried directly.
                if ((entering < 0 || CrossFromEdge(cur, tri, entering, dir, exit, edge, length)) &&
                    Reseat(cur, tri, dir, exit, edge, length))
                    return 4;
                InsertTrianglePoints(cur, exit, tri, 2, line);
            }
            first = false;
            if (UpdateWalkLimit(length, counter, 10.0, tri, limit))
                return 5;
            // Must come before cur takes the exit, since it needs the chord just crossed.
            // Averaging it with the former direction turns the walk gradually with the surface.
            dir = Unit(dir + Unit(exit - cur));
            cur = exit;
            GTriangle1* next = tri->m_Neighbour[edge];
            // A free edge is the normal end of a walk: the exit point is already in the line.
            if (!next)
                return 0;
            if (!InMesh(next))
                return 6;
            // Looks for the corner of the next triangle that is apart from the three corners of
            // the current one; it faces the shared edge, as CrossFromEdge expects.
            entering = -1;
            for (long c = 0; c < 3 && entering < 0; ++c) {
                bool far = true;
                for (const GVertex1* y : tri->m_Vertex)
                    far = far && GPointDouble::Distance(*next->m_Vertex[c], *y) > acc;
                if (far)
                    entering = c;
            }
            if (entering < 0)
                return 7;
            tri = next;
            walked += length;
        }
        return 0;
    } catch (...) {
        Report(IdsNextTriangle);
        return 7;
    }
}

// Shortens the line to the length a: the points up to the start of segment seg stay, and the cut
// point, put back on the mesh, becomes the new end. With seg = 2, three points remain and a fourth
// is added.
long BorderFictiveData::CutAt(GMultiLine& line, double a)
{
    GPointDouble p;
    unsigned seg = 0;
    double t = 0.0;
    if (line.CurvilinearPoint(a, 0, p, seg, t) != 0)
        return 1;
    while (line.GetNumber() > seg + 1)
        line.RemoveLast();
    GPointDouble q;
    ProjectOnMesh(p, q);
    line.InsertLast(q, 0.0f);
    return 0;
}

// Places count points at steps of perimeter / divisor, projects them on the mesh and closes with
// the original last point unchanged. A perimeter of 100 with 50 and 50 gives points at 0, 2, up to
// 98, then the end: 51 in all.
void BorderFictiveData::ResampleOnMesh(const GMultiLine& line, double divisor, long count, GMultiLine& result)
{
    result.Clear();
    const unsigned long n = line.GetNumber();
    if (n == 0)
        return;
    const double s = line.GetPerimeter() / divisor;
    for (long k = 0; k < count; ++k) {
        GPointDouble p, q;
        unsigned seg = 0;
        double t = 0.0;
        if (line.CurvilinearPoint(s * static_cast<double>(k), 0, p, seg, t) == 2)
            break;
        ProjectOnMesh(p, q);
        result.InsertLast(q, 0.0f);
    }
    result.InsertLast(*line.GetElm(n - 1), 0.0f);
}

// Walks both ways from start, brings the two halves to a common length, joins them, projects the
// result along the normal's plane and resamples it. It returns 0 for a full section, 1 for one
// affected by the border, and above 1 on failure. A negative width on entry is replaced by the
// measured one, for later sections to use.
long BorderFictiveData::BuildSection(long i, double /*radius*/, double* width, const GPointDouble& start,
                                     GTriangle1* tri, GMultiLine& result)
{
    try {
        if (i < 0 || static_cast<unsigned long>(i) >= m_Across.m_Count || !m_Across.GetAt(i))
            return 2;
        const GVector3 d = *m_Across.GetAt(i);
        GMultiLine P, Q;
        if (WalkHalfSection(start, tri, d, Q) || WalkHalfSection(start, tri, -d, P))
            return 3;
        double lp = P.GetPerimeter(), lq = Q.GetPerimeter();
        if (*width < 0.0)
            *width = lp + lq;
        const double a = m_AveragingWeight;
        // Sections 1 and 2 mix their own measured length with the given width; the others take the
        // width as it is. With 12 measured, a width of 10 and a weight of 3, the target is (12 +
        // 30) / 4 = 10.5.
        double e = (i == 1 || i == 2) ? (lq + lp + a * *width) / (a + 1.0) : *width;
        double h = e / 2.0;
        bool border = false;
        auto extend = [this](GMultiLine& side, double missing) -> long {
            const double len = side.GetPerimeter();
            if (!(len > 0.0))
                return 4;  // a side of length 0 cannot be extended
            // Keeps roughly the point density of the side: 20 points over a length of 10 and 2
            // missing give 4 steps of 0.5. At least two steps are made.
            long n = static_cast<long>(missing * static_cast<double>(side.GetNumber()) / len);
            return ExtendSection(std::max(n, 2L), missing, side);
        };
        if (lp < h) {
            const long r = extend(P, std::fabs(h - lp));
            if (r == 1) {
                border = true;
                const double L = P.GetPerimeter();
                // The border fixes the reachable half length, so the target width becomes 1.95
                // times it: L = 10 gives 19.5. The half h is then recomputed before Q is treated,
                // so that Q follows the shorter side.
                e = 2.0 * L - L / 20.0;
            } else if (r > 1)
                return 4;
        } else if (lp > h && CutAt(P, h))
            return 5;
        h = e / 2.0;
        if (lq < h) {
            const long r = extend(Q, std::fabs(h - lq));
            if (r == 1) {
                border = true;
                const double L = Q.GetPerimeter();
                e = 2.0 * L - L / 20.0;
                // P was fitted to the former target, so it is cut again when Q meets the border
                // earlier.
                if (P.GetPerimeter() > e / 2.0 && CutAt(P, e / 2.0))
                    return 5;
            } else if (r > 1)
                border = true;
        } else if (lq > h && CutAt(Q, h))
            return 5;
        // Both halves begin at the same start point, so P is taken from its second point on.
        // Inserting in front reverses it: P = s, p1, p2 and Q = s, q1 become p2, p1, s, q1.
        for (unsigned long k = 1; k < P.GetNumber(); ++k)
            Q.InsertFirst(*P.GetElm(k), 0.0f);
        if (i >= static_cast<long>(m_Normals.m_Count) || !m_Normals.GetAt(i) ||
            Q.Projection(start, *m_Normals.GetAt(i), nullptr) != 0)
            return 6;
        ResampleOnMesh(Q, 50.0, 50, result);
        return border ? 1 : 0;
    } catch (...) {
        Report(IdsBuildSection);
        return 3;
    }
}

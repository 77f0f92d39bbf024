/*
 * Checks local stretching of a mesh: a disc or a closed polyline picks a zone, and a displacement
 * moves it, strongest at the peak and fading to nothing at the boundary. The constructors that
 * take a mesh split it into a zone and an outside part and report through status. SetDeform, or
 * the GetDeform that returns a mesh, then stores a displacement, and the GetDeform that takes a
 * point applies the stored one. The forms without a mesh move points only. Most tests use a flat
 * grid at z = 0, so a height read afterwards is the displacement itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/meshlines/StretchLocal.h"
#include "core/meshops/StretchLocalZ.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"

namespace {

// A closed square of side 2h about (cx, cy) at height z, with n stored
// vertices (the closing copy included), counter-clockwise seen from +Z.
GMultiLine Square(double cx, double cy, double h, unsigned long n, double z = 5.0)
{
    GMultiLine line;
    // The last of the n vertices is the closing copy, so n must be at least 2.
    const unsigned long distinct = n - 1;
    for (unsigned long i = 0; i < distinct; ++i) {
        // The perimeter is 8h, and s picks the side in steps of 2h. With n = 41 and h = 5 there
        // are 40 vertices 1 apart. Corners are hit only if n - 1 is a multiple of 4; otherwise
        // they are cut slightly.
        const double s = 8.0 * h * static_cast<double>(i) / static_cast<double>(distinct);  // along the perimeter
        double x, y;
        if (s < 2 * h)
            x = cx - h + s, y = cy - h;
        else if (s < 4 * h)
            x = cx + h, y = cy - h + (s - 2 * h);
        else if (s < 6 * h)
            x = cx + h - (s - 4 * h), y = cy + h;
        else
            x = cx - h, y = cy + h - (s - 6 * h);
        line.InsertLast(GPointDouble(x, y, z), -1.0f);
    }
    line.Close();
    return line;
}

// Scans all vertices and keeps the first of equally near ones. The result is null only for a mesh
// without vertices.
const GVertex1* NearestVertex(const GPolyhedron& mesh, const GPointDouble& p)
{
    const GVertex1* best = nullptr;
    double bestDistance = 1e300;
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = mesh.m_Vertices.GetAt(i);
        const double d = GPointDouble::Distance(*v, p);
        if (d < bestDistance)
            bestDistance = d, best = v;
    }
    return best;
}

}  // namespace

TEST(StretchLocal, PointFormWithMeshSelectsTheDiscAndLiftsItsCentre)
{
    topotest::Mesh plane;
    topotest::Grid(plane, 20);
    long status = -1;
    GPolyhedron outside, zone;
    GMultiLine draped;
    GPointDouble centreOut;
    StretchLocal stretch(GPointDouble(10.0, 10.0, 3.0), 4.0, nullptr, *plane.poly, -1.0f, 0, status, &outside, &zone,
                         &draped, &centreOut, nullptr);
    ASSERT_EQ(status, StretchLocal::ZoneFound);
    ASSERT_FALSE(stretch.IsInvalid());
    EXPECT_LT(GPointDouble::Distance(centreOut, GPointDouble(10.0, 10.0, 0.0)), 1e-9);  // projected onto the mesh
    EXPECT_GE(stretch.GetBoundary().GetNumber(), 100u);  // the circle was resampled
    EXPECT_GE(draped.GetNumber(), 100u);
    ASSERT_GT(zone.m_Triangles.GetCount(), 0u);
    // Mode 0 sorts whole triangles without cutting any, so zone and outside together have exactly
    // as many as the mesh.
    EXPECT_EQ(zone.m_Triangles.GetCount() + outside.m_Triangles.GetCount(), plane.poly->m_Triangles.GetCount());
    for (unsigned long i = 0; i < zone.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = zone.m_Vertices.GetAt(i);
        // Triangles across the circle are taken whole, so vertices may stick out by up to a cell
        // diagonal, 1.414; hence the margin of 1.5.
        EXPECT_LT(std::hypot(v->x - 10.0, v->y - 10.0), 4.0 + 1.5);
    }

    // A zero displacement gives the zone unmoved.
    GVector3 none(0, 0, 0);
    // The 1 before the last argument asks for the zone alone; with 0, further down, the outside
    // part is joined on.
    std::unique_ptr<GPolyhedron> same(stretch.GetDeform(none, 1, nullptr, 1, nullptr));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->m_Vertices.GetCount(), zone.m_Vertices.GetCount());
    for (unsigned long i = 0; i < same->m_Vertices.GetCount(); ++i)
        EXPECT_EQ(same->m_Vertices.GetAt(i)->z, 0.0);

    GVector3 up(0, 0, 2.0);
    std::unique_ptr<GPolyhedron> lifted(stretch.GetDeform(up, 1, nullptr, 1, nullptr));
    ASSERT_NE(lifted, nullptr);
    // The centre (10, 10) is a grid vertex, so one vertex must move by the full displacement.
    EXPECT_NEAR(NearestVertex(*lifted, GPointDouble(10.0, 10.0, 2.0))->z, 2.0, 1e-9);  // the centre by D
    // Fused with the outside part, the surface is one mesh again.
    std::unique_ptr<GPolyhedron> fused(stretch.GetDeform(up, 1, nullptr, 0, nullptr));
    ASSERT_NE(fused, nullptr);
    EXPECT_EQ(fused->m_Triangles.GetCount(), plane.poly->m_Triangles.GetCount());
    // A single piece shows that the vertices along the seam were joined, which the triangle count
    // alone can't tell.
    EXPECT_EQ(fused->GetNumberOfPieces(), 1);
    // The caller's mesh is only read.
    for (unsigned long i = 0; i < plane.poly->m_Vertices.GetCount(); ++i)
        EXPECT_EQ(plane.poly->m_Vertices.GetAt(i)->z, 0.0);
    // Nor may a search structure stay attached to the caller's mesh.
    EXPECT_EQ(plane.poly->m_Search, nullptr);
}

TEST(StretchLocal, PolylineFormPeakMovesByDAndBoundaryStays)
{
    topotest::Mesh plane;
    topotest::Grid(plane, 20);
    long status = -1;
    GPointDouble peak;
    // The square floats at z = 5 above the mesh, so the boundary has to be projected before it can
    // select anything.
    StretchLocal stretch(Square(10.0, 10.0, 5.0, 41), 0, *plane.poly, -1.0f, 1, status, nullptr, nullptr, nullptr,
                         &peak, nullptr);
    ASSERT_EQ(status, StretchLocal::ZoneFound);
    EXPECT_NEAR(peak.z, 0.0, 1e-9);  // projected onto the mesh
    // The peak is worked out from the shape of the boundary, so it is only expected near the
    // middle. The checks below therefore use the returned peak, not (10, 10).
    EXPECT_LT(std::hypot(peak.x - 10.0, peak.y - 10.0), 2.0);
    GVector3 d(0, 0, 3.0);
    // Stores the displacement that the point queries below apply.
    stretch.SetDeform(d, 0, nullptr);
    GPointDouble out;
    ASSERT_EQ(stretch.GetDeform(peak, out), 0);
    EXPECT_NEAR(out.z, 3.0, 1e-6);
    // x = 15 lies on the square's right side, where the displacement has faded to zero.
    ASSERT_EQ(stretch.GetDeform(GPointDouble(15.0, 12.0, 0.0), out), 0);
    EXPECT_NEAR(out.z, 0.0, 1e-6);
    // This point lies outside the boundary and must come back exactly unchanged, hence no
    // tolerance.
    ASSERT_EQ(stretch.GetDeform(GPointDouble(18.0, 12.0, 0.0), out), 0);
    EXPECT_EQ(out.z, 0.0);
}

TEST(StretchLocal, BoundaryOfFewerThanAHundredVerticesIsResampled)
{
    topotest::Mesh plane;
    topotest::Grid(plane, 20);
    // The two counts on either side of the limit: 99 vertices are resampled, 100 are used as they
    // are.
    for (unsigned long n : {99ul, 100ul}) {
        long status = -1;
        const GMultiLine square = Square(10.0, 10.0, 5.0, n);
        StretchLocal stretch(square, 0, *plane.poly, -1.0f, 0, status, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(status, StretchLocal::ZoneFound) << n;
        const GMultiLine& used = stretch.GetBoundary();
        if (n == 99) {
            EXPECT_GT(used.GetNumber(), 99u);
            EXPECT_TRUE(used.IsClosed());
        } else {
            ASSERT_EQ(used.GetNumber(), 100u);
            for (unsigned long i = 0; i < n; ++i)
                EXPECT_EQ(GPointDouble::Distance(*used.GetElm(i), *square.GetElm(i)), 0.0);
        }
    }
}

TEST(StretchLocal, BoundaryMissingTheMeshGivesNoZone)
{
    topotest::Mesh plane;
    topotest::Grid(plane, 10);
    // The square covers 37 to 43 while the grid ends at 10, so nothing is selected. Both ways of
    // splitting, by whole triangles (0) and by cutting (2), must say so.
    for (long mode : {0L, 2L}) {
        long status = -1;
        GPolyhedron zone;
        StretchLocal stretch(Square(40.0, 40.0, 3.0, 20), 0, *plane.poly, 0.0f, mode, status, nullptr, &zone, nullptr,
                             nullptr, nullptr);
        EXPECT_EQ(status, StretchLocal::NoZone);
        EXPECT_TRUE(stretch.IsInvalid());
        EXPECT_EQ(zone.m_Triangles.GetCount(), 0u);
        GVector3 d(0, 0, 1);
        // An invalid object stays usable without harm to the caller: a mesh request gives null,
        // and the other calls return 1.
        EXPECT_EQ(stretch.GetDeform(d, 0, nullptr, 1, nullptr), nullptr);
        GPointDouble out;
        EXPECT_EQ(stretch.GetDeform(GPointDouble(0, 0, 0), out), 1);
        EXPECT_EQ(stretch.SetRefinement(1.0f, nullptr), 1);
    }
}

TEST(StretchLocal, CuttingModeSplitsAlongTheDrapedBoundary)
{
    topotest::Mesh plane;
    topotest::Grid(plane, 20);
    long status = -1;
    GPolyhedron outside, zone;
    // Centre and radius are chosen off the grid, so the circle runs through triangles instead of
    // along vertices and the mesh really has to be cut.
    StretchLocal stretch(GPointDouble(10.3, 9.7, 2.0), 4.2, nullptr, *plane.poly, -1.0f, 2, status, &outside, &zone,
                         nullptr, nullptr, nullptr);
    ASSERT_EQ(status, StretchLocal::ZoneFound);
    ASSERT_GT(zone.m_Triangles.GetCount(), 0u);
    ASSERT_GT(outside.m_Triangles.GetCount(), 0u);
    // The cut follows the circle: the zone reaches it and stays inside it.
    double farthest = 0.0;
    for (unsigned long i = 0; i < zone.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = zone.m_Vertices.GetAt(i);
        farthest = std::max(farthest, std::hypot(v->x - 10.3, v->y - 9.7));
    }
    // The margin covers the draped boundary being a polygon, not a true circle. In mode 0 the zone
    // could reach out by a whole cell.
    EXPECT_NEAR(farthest, 4.2, 0.05);
    // Cutting may add triangles, so the area is compared instead of the count: the parts must add
    // up to 20 * 20, with no gap or overlap.
    EXPECT_NEAR(zone.GetSurface() + outside.GetSurface(), 400.0, 1e-6);
}

TEST(StretchLocal, RefinementIsBuiltOncePerLength)
{
    topotest::Mesh plane;
    topotest::Grid(plane, 20);
    long status = -1;
    StretchLocal stretch(GPointDouble(10.0, 10.0, 0.0), 5.0, nullptr, *plane.poly, -1.0f, 0, status, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
    ASSERT_EQ(status, StretchLocal::ZoneFound);
    // No refined copy exists until one is asked for.
    EXPECT_EQ(stretch.GetRefinedZone(), nullptr);
    const unsigned long zoneTriangles = stretch.GetZone()->m_Triangles.GetCount();

    ASSERT_EQ(stretch.SetRefinement(0.4f, nullptr), 0);
    const GPolyhedron* refined = stretch.GetRefinedZone();
    ASSERT_NE(refined, nullptr);
    // The count is kept as a number because the refined mesh is replaced further down, after which
    // the pointer should no longer be read.
    const unsigned long refinedTriangles = refined->m_Triangles.GetCount();
    // Going from edges of 1 to 0.4 gives about (1 / 0.4)^2 = 6.25 times the triangles, so 4 is a
    // loose lower bound.
    EXPECT_GT(refinedTriangles, 4 * zoneTriangles);
    ASSERT_EQ(stretch.SetRefinement(0.4f, nullptr), 0);
    // Comparing the pointers shows that the same length reuses the mesh; an equal count would also
    // fit a rebuilt one.
    EXPECT_EQ(stretch.GetRefinedZone(), refined);  // not rebuilt

    GVector3 d(0, 0, 1);
    std::unique_ptr<GPolyhedron> onRefined(stretch.GetDeform(d, 0, nullptr, 1, nullptr));
    ASSERT_NE(onRefined, nullptr);
    // While a refinement is set, the deformation returns the refined zone, not the original one.
    EXPECT_EQ(onRefined->m_Vertices.GetCount(), refined->m_Vertices.GetCount());

    // Length 0: the square root of the zone's area times 0.035 (about 0.31
    // here), finer than 0.4.
    ASSERT_LT(std::sqrt(stretch.GetZone()->GetSurface()) * 0.035, 0.4);
    ASSERT_EQ(stretch.SetRefinement(0.0f, nullptr), 0);
    EXPECT_GT(stretch.GetRefinedZone()->m_Triangles.GetCount(), refinedTriangles);

    // Off: the next deformation works on the zone itself.
    ASSERT_EQ(stretch.SetRefinement(-1.0f, nullptr), 0);
    std::unique_ptr<GPolyhedron> onZone(stretch.GetDeform(d, 0, nullptr, 1, nullptr));
    ASSERT_NE(onZone, nullptr);
    EXPECT_EQ(onZone->m_Vertices.GetCount(), stretch.GetZone()->m_Vertices.GetCount());
}

TEST(StretchLocal, FormsWithoutAMesh)
{
    GVector3 alongX(2.0, 0.0, 0.0);
    // The axis passes through (1, 2, 3) along x. Its length of 2 must not scale the result: the
    // distance 1.5 set below moves a point by 1.5, from x = 7 to 8.5.
    StretchLocal point(GPointDouble(1.0, 2.0, 3.0), 2.0, &alongX);
    ASSERT_FALSE(point.IsInvalid());
    point.SetDeform(1.5f, 1, nullptr);
    GPointDouble out;
    // The point is 6 away from the centre, three times the radius, yet it gets the full weight:
    // what counts is the distance to the axis, not to the centre.
    ASSERT_EQ(point.GetDeform(GPointDouble(7.0, 2.0, 3.0), out), 0);  // on the axis: the full weight
    EXPECT_LT(GPointDouble::Distance(out, GPointDouble(8.5, 2.0, 3.0)), 1e-9);
    // This point is 3 away from the axis, more than the radius of 2, so it stays.
    ASSERT_EQ(point.GetDeform(GPointDouble(1.0, 5.0, 3.0), out), 0);  // beyond the radius
    EXPECT_LT(GPointDouble::Distance(out, GPointDouble(1.0, 5.0, 3.0)), 1e-9);

    // A tilted square: the frame follows its plane and the peak its inside.
    GMultiLine square = Square(0.0, 0.0, 4.0, 33, 0.0);
    for (unsigned long i = 0; i < square.GetNumber(); ++i) {
        GVertex* v = square.GetElm(i);
        // y is read first because both new coordinates need the old value. The loop also turns the
        // closing copy, which keeps the square closed.
        const double y = v->y;
        v->y = y * std::cos(0.5);
        v->z = y * std::sin(0.5);
    }
    long status = -1;
    GPointDouble peak;
    StretchLocal line(square, 1, status, &peak, nullptr);
    ASSERT_EQ(status, 0);
    // The peak is the membrane's top, above the middle of the square.
    const GVector3 normal(0.0, -std::sin(0.5), std::cos(0.5));
    const GVector3 off = peak - GPointDouble(0, 0, 0);
    // Takes off the part of the offset along the normal; what remains is the distance sideways
    // from the middle of the square.
    EXPECT_LT((off - normal * (off * normal)).Norm(), 1.5);
    EXPECT_GT(std::fabs(off * normal), 1.0);
    // The absolute value leaves the sign open, as the direction may point to either side of the
    // plane.
    EXPECT_NEAR(std::fabs(line.GetDirection() * normal), 1.0, 1e-9);
    GVector3 d = normal * 2.0;
    line.SetDeform(d, 0, nullptr);
    // The peak must move by the whole of d, whatever the weight is elsewhere.
    ASSERT_EQ(line.GetDeform(peak, out), 0);
    EXPECT_LT(GPointDouble::Distance(out, peak + d), 1e-6);

    // Two points enclose no area, so no frame or peak can be found: status 1 and an invalid
    // object.
    GMultiLine two;
    two.InsertLast(GPointDouble(0, 0, 0), -1.0f);
    two.InsertLast(GPointDouble(1, 0, 0), -1.0f);
    StretchLocal tooShort(two, 1, status, nullptr, nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(tooShort.IsInvalid());
}

TEST(StretchLocal, NonFiniteInputLeavesTheMeshUntouched)
{
    topotest::Mesh plane;
    topotest::Grid(plane, 6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    long status = -1;
    StretchLocal badCentre(GPointDouble(nan, 3, 0), 2.0, nullptr, *plane.poly, -1.0f, 0, status, nullptr, nullptr,
                           nullptr, nullptr, nullptr);
    EXPECT_EQ(status, StretchLocal::NoZone);
    GVector3 badDirection(0, nan, 1);
    StretchLocal badAxis(GPointDouble(3, 3, 0), 2.0, &badDirection, *plane.poly, -1.0f, 0, status, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
    EXPECT_EQ(status, StretchLocal::NoZone);
    GMultiLine square = Square(3.0, 3.0, 2.0, 20);
    // One bad vertex in the middle of the line is enough to refuse the whole boundary.
    square.GetElm(4)->x = nan;
    StretchLocal badLine(square, 0, *plane.poly, -1.0f, 0, status, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(status, StretchLocal::NoZone);
    EXPECT_EQ(plane.poly->m_Search, nullptr);

    // The same mesh is used again to show that the refused calls left it fit for a normal
    // selection.
    StretchLocal good(GPointDouble(3, 3, 0), 2.0, nullptr, *plane.poly, -1.0f, 0, status, nullptr, nullptr, nullptr,
                      nullptr, nullptr);
    ASSERT_EQ(status, StretchLocal::ZoneFound);
    // The selection splits this small grid into several pieces, merged into
    // the zone and the outside part.
    EXPECT_EQ(good.GetZone()->m_Triangles.GetCount() + good.GetOutside()->m_Triangles.GetCount(),
              plane.poly->m_Triangles.GetCount());
    GVector3 up(0, 0, 1), bad(0, 0, nan);
    // Called only for its side effect of storing up as the displacement; the returned mesh is
    // freed at once by the temporary unique_ptr.
    std::unique_ptr<GPolyhedron>(good.GetDeform(up, 1, nullptr, 1, nullptr));
    // The NaN displacement must be refused before it is stored, or the point query below would
    // return NaN instead of a height of 1.
    EXPECT_EQ(good.GetDeform(bad, 1, nullptr, 1, nullptr), nullptr);
    GPointDouble out;
    ASSERT_EQ(good.GetDeform(GPointDouble(3, 3, 0), out), 0);
    EXPECT_NEAR(out.z, 1.0, 1e-9);  // the former displacement stays
}

/*
 * Builds ellipsoid teeth with small gaps between them, lets VtnToothJunc find the junctions
 * between neighbours, and checks the contacts, contours and meshes that come out. A junction goes
 * through stages: it starts with two contact points, ContourJunction or contours set by hand give
 * it three contours, and from these come the tube, the teeth with holes and the merged mesh.
 * Before that, or after a failed shape, the calls for contours and tube return an error code or
 * null. The design works on the caller's own tooth meshes, so the teeth have to outlive it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/meshlines/ToothJunction.h"
#include "core/meshlines/VtnToothJunc.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

// A closed ellipsoid tooth about centre with semi-axes (rx, ry, rz).
struct Tooth {
    topotest::Mesh m;
    Tooth(double cx, double cy, double cz, double rx, double ry, double rz)
    {
        std::vector<std::array<double, 3>> pts;
        std::vector<topotest::Tri> tris;
        searchtest::AddSphere(pts, tris, 30, 48, 1.0);
        for (auto& p : pts)
            p = {cx + rx * p[0], cy + ry * p[1], cz + rz * p[2]};
        topotest::Build(m, pts, tris);
    }
    GPolyhedron* operator->() { return m.poly; }
    GPolyhedron* get() { return m.poly; }
};

struct Lines {
    TableSimpleOf<GMultiLine> table;
    // ContourJunction hands over the contours it puts in the table, and a table going out of scope
    // does not delete its elements.
    ~Lines() { table.DeleteAll(); }
};

struct Meshes {
    TableSimpleOf<GPolyhedron>* table = nullptr;
    // GetTeethWithHoles may return null, so null is allowed. The meshes go before the table that
    // lists them.
    ~Meshes()
    {
        if (table)
            table->DeleteAll();
        delete table;
    }
};

// Two teeth side by side along x with a gap of 0.4 between their tips, the
// axis between them kept off the origin.
struct TwoTeeth : ::testing::Test {
    // The facing tips are at -3.2 + 3 = -0.2 and 3.2 - 3 = 0.2, on the axis y = 1, z = 0.5.
    Tooth a{-3.2, 1.0, 0.5, 3.0, 3.0, 4.0};
    Tooth b{3.2, 1.0, 0.5, 3.0, 3.0, 4.0};
    std::unique_ptr<VtnToothJunc> design;
    void SetUp() override
    {
        TableSimpleOf<GPolyhedron> teeth;
        teeth.RecordNewElm(a.get());
        teeth.RecordNewElm(b.get());
        design = std::make_unique<VtnToothJunc>(teeth);
    }
};

// Vertex k of the three contours lies on one profile: at about the same
// angle about the axis along x through centre.
void ExpectAligned(const GMultiLine& j, const GMultiLine& ra, const GMultiLine& rb, const GPointDouble& centre)
{
    for (unsigned long k = 0; k < 99; ++k) {
        auto angle = [&](const GMultiLine& l) {
            return std::atan2(l.GetVertex(k)->z - centre.z, l.GetVertex(k)->y - centre.y);
        };
        // remainder folds the difference into -pi to pi: angles of 3.1 and -3.1 differ by about
        // 0.08 and not by 6.2. One of 99 even steps is about 0.063, so the limit of 0.1 allows
        // little more than one vertex of shift.
        EXPECT_LT(std::fabs(std::remainder(angle(ra) - angle(j), 2 * M_PI)), 0.1) << k;
        EXPECT_LT(std::fabs(std::remainder(angle(rb) - angle(j), 2 * M_PI)), 0.1) << k;
    }
}

}  // namespace

TEST_F(TwoTeeth, OneJunctionWithContactsOnTheFacingTips)
{
    GPolyhedron *ta = nullptr, *tb = nullptr;
    ASSERT_EQ(design->ToothMeshJunction(0, ta, tb), 0);
    EXPECT_TRUE((ta == a.get() && tb == b.get()) || (ta == b.get() && tb == a.get()));
    EXPECT_EQ(design->ToothMeshJunction(1, ta, tb), 1);
    GPointDouble contacts[2];
    ASSERT_EQ(design->GetCenterLine(0, contacts), 0);
    for (const GPointDouble& p : contacts) {
        EXPECT_NEAR(std::fabs(p.x), 0.2, 0.01);
        EXPECT_NEAR(p.y, 1.0, 1e-6);
        EXPECT_NEAR(p.z, 0.5, 1e-6);
    }
    EXPECT_EQ(design->GetCenterLine(1, contacts), 1);
    EXPECT_EQ(design->GetCenterLine(-1, contacts), 1);
    EXPECT_EQ(design->GetCenterLine(0x7FFFFFFFFFFFFFFFL, contacts), 1);
}

TEST_F(TwoTeeth, FreshJunctionReportsTypeThreeAndZeroAreas)
{
    long type = -1;
    // Odd start values show what is written. For type 3 both areas are set to 0, while spread and
    // facing keep what the caller had in them.
    float spread = 7.0f, facing = 8.0f, smallest = 1.0f, largest = 1.0f;
    design->GetJuncParam(0, type, spread, facing, smallest, largest);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(smallest, 0.0f);
    EXPECT_EQ(largest, 0.0f);
    EXPECT_EQ(spread, 7.0f);
    EXPECT_EQ(facing, 8.0f);
    GMultiLine *j = nullptr, *ra = nullptr, *rb = nullptr;
    EXPECT_EQ(design->GetRealContours(0, j, ra, rb), 1);
    EXPECT_EQ(design->MeshJunction(0), nullptr);
    Meshes holes;
    holes.table = design->GetTeethWithHoles(nullptr);
    EXPECT_EQ(holes.table, nullptr);
}

TEST_F(TwoTeeth, SetCenterLineGivesEachPointToTheNearerTooth)
{
    GPolyhedron *ta = nullptr, *tb = nullptr;
    ASSERT_EQ(design->ToothMeshJunction(0, ta, tb), 0);
    const double sa = ta == a.get() ? -1.0 : 1.0;
    const GPointDouble nearA(sa * 0.3, 1.2, 0.6), nearB(-sa * 0.3, 0.9, 0.4);
    for (bool swapped : {false, true}) {
        GPointDouble points[2] = {swapped ? nearB : nearA, swapped ? nearA : nearB};
        ASSERT_EQ(design->SetCenterLine(0, points), 0);
        GPointDouble out[2];
        ASSERT_EQ(design->GetCenterLine(0, out), 0);
        // Output follows the teeth, not the input order: swapping the two points gives the same
        // result. The comparison is exact because the points are kept as given and not moved onto
        // the mesh.
        EXPECT_EQ(out[0], nearA) << swapped;
        EXPECT_EQ(out[1], nearB) << swapped;
    }
    GPointDouble points[2] = {nearA, nearB};
    EXPECT_EQ(design->SetCenterLine(1, points), 1);
    EXPECT_EQ(design->SetCenterLine(0, nullptr), 1);
    GPointDouble bad[2] = {GPointDouble(NAN, 0, 0), nearB};
    EXPECT_EQ(design->SetCenterLine(0, bad), 1);
}

TEST_F(TwoTeeth, RoundJunctionWithoutAreaUsesASideCircleOfFifteen)
{
    // area is read and written: the value below zero here asks for no particular size, and the
    // call puts the resulting one in its place.
    float area = -1.0f, sideArea = 0.0f;
    Lines out;
    ASSERT_EQ(design->ContourJunction(0, 2, 0.5f, 0.5f, area, sideArea, out.table), 0);
    EXPECT_NEAR(sideArea, 15.0f, 1e-3);
    // Areas go with the square of the radius: 0.8 * 0.8 = 0.64, and 0.64 * 15 = 9.6.
    EXPECT_NEAR(area, 0.64f * 15.0f, 1e-3);  // inner radius 0.8 of the side radius
    long type = -1;
    float spread = 0, facing = 0, smallest = 0, largest = 0;
    design->GetJuncParam(0, type, spread, facing, smallest, largest);
    EXPECT_EQ(type, 2);
    EXPECT_NEAR(largest, 15.0f, 1e-3);
    EXPECT_NEAR(facing, 0.5f, 0.0f);
}

TEST_F(TwoTeeth, BadShapeArgumentsAreRefusedBeforeAnythingChanges)
{
    Lines out;
    float area = 4.0f, sideArea = 0.0f;
    ASSERT_EQ(design->ContourJunction(0, 2, 0.5f, 0.5f, area, sideArea, out.table), 0);
    const unsigned long kept = out.table.m_Count;
    // The answer is 1 for a junction index out of range and 2 for a type outside 0 to 2 or one of
    // the NaN or infinite values listed. Type 3, which GetJuncParam reports, cannot be asked for.
    struct Case {
        long index, type;
        float flare, facing, area;
        long expected;
    } cases[] = {
        {1, 2, 0.5f, 0.5f, 4.0f, 1},      {-1, 2, 0.5f, 0.5f, 4.0f, 1},    {0, 3, 0.5f, 0.5f, 4.0f, 2},
        {0, -1, 0.5f, 0.5f, 4.0f, 2},     {0, 2, NAN, 0.5f, 4.0f, 2},      {0, 2, 0.5f, NAN, 4.0f, 2},
        {0, 2, 0.5f, 0.5f, NAN, 2},       {0, 1, 0.5f, INFINITY, 4.0f, 2},
    };
    for (const Case& c : cases) {
        float a = c.area, s = 0.0f;
        EXPECT_EQ(design->ContourJunction(c.index, c.type, c.flare, c.facing, a, s, out.table), c.expected)
            << c.index << " " << c.type;
    }
    EXPECT_EQ(out.table.m_Count, kept);
    GMultiLine *j = nullptr, *ra = nullptr, *rb = nullptr;
    EXPECT_EQ(design->GetRealContours(0, j, ra, rb), 0) << "refused calls keep the contours";
}

TEST_F(TwoTeeth, RoundJunctionMeshesAndMergesIntoOneMesh)
{
    float area = 4.0f, sideArea = 0.0f;
    Lines out;
    ASSERT_EQ(design->ContourJunction(0, 2, 0.5f, 0.5f, area, sideArea, out.table), 0);
    ASSERT_EQ(out.table.m_Count, 3u);
    GMultiLine *j = nullptr, *ra = nullptr, *rb = nullptr;
    ASSERT_EQ(design->GetRealContours(0, j, ra, rb), 0);
    for (GMultiLine* l : {j, ra, rb}) {
        EXPECT_EQ(l->GetNumber(), 100u);
        EXPECT_TRUE(l->IsClosed());
    }
    GPointDouble contacts[2];
    ASSERT_EQ(design->GetCenterLine(0, contacts), 0);
    const GPointDouble axis = (contacts[0] + contacts[1]) / 2.0;
    ExpectAligned(*j, *ra, *rb, axis);

    std::unique_ptr<GPolyhedron> tube(design->MeshJunction(0));
    ASSERT_NE(tube, nullptr);
    // 99 rows of 23 vertices make 2277, and each of the 99 * 22 cells has two triangles, which
    // makes 4356. The repeated closing vertex of a contour gets no row.
    ASSERT_EQ(tube->m_Vertices.GetCount(), 2277u);
    EXPECT_EQ(tube->m_Triangles.GetCount(), 4356u);
    // Row r runs from one tooth's contour at column 0 over the middle contour at column 11 to the
    // other tooth's at column 22, and the contour vertices are taken over exactly.
    for (unsigned long r = 0; r < 99; ++r) {
        EXPECT_EQ(*tube->m_Vertices.GetAt(r * 23), *ra->GetVertex(r)) << r;
        EXPECT_EQ(*tube->m_Vertices.GetAt(r * 23 + 11), *j->GetVertex(r)) << r;
        EXPECT_EQ(*tube->m_Vertices.GetAt(r * 23 + 22), *rb->GetVertex(r)) << r;
    }
    char text[GPolyhedron::BadIntegrityTextSize] = "";
    EXPECT_EQ(tube->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
    std::unique_ptr<TableSimpleOf<GMultiLine>> borders(tube->ContourPolyhedron());
    ASSERT_NE(borders, nullptr);
    EXPECT_EQ(borders->m_Count, 2u) << "the tube is open at its two ends only";
    GMultiLine::DestroyTable(borders.release(), 1);

    // A design given the three contours by hand, one of them reversed and
    // restarted, aligns them and meshes the same tube.
    GMultiLine turned(*rb);
    turned.Reverse();
    turned.ChangeStart(37);
    // The middle contour goes last here, though GetRealContours gives it first.
    VtnToothJunc byHand(a.get(), contacts[0], *ra, b.get(), contacts[1], turned, *j);
    GMultiLine *j2 = nullptr, *ra2 = nullptr, *rb2 = nullptr;
    ASSERT_EQ(byHand.GetRealContours(0, j2, ra2, rb2), 0);
    ExpectAligned(*j2, *ra2, *rb2, axis);
    std::unique_ptr<GPolyhedron> again(byHand.MeshJunction(0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_Vertices.GetCount(), 2277u);
    EXPECT_EQ(again->m_Triangles.GetCount(), 4356u);

    // Each tooth loses the disc inside its real contour; the tube closes
    // both holes.
    Meshes holes;
    holes.table = design->GetTeethWithHoles(nullptr);
    ASSERT_NE(holes.table, nullptr);
    ASSERT_EQ(holes.table->m_Count, 2u);
    unsigned long cutTriangles = 0;
    for (unsigned long i = 0; i < 2; ++i) {
        GPolyhedron* cut = holes.table->GetAt(i);
        EXPECT_NE(cut, a.get());
        EXPECT_NE(cut, b.get());
        // Cutting along a contour can split triangles, so a tooth may end up with more than it had
        // and only a loose bound is checked.
        EXPECT_LT(cut->m_Triangles.GetCount(), a->m_Triangles.GetCount() * 2);
        std::unique_ptr<TableSimpleOf<GMultiLine>> loops(cut->ContourPolyhedron());
        ASSERT_NE(loops, nullptr);
        EXPECT_EQ(loops->m_Count, 1u);
        GMultiLine::DestroyTable(loops.release(), 1);
        cutTriangles += cut->m_Triangles.GetCount();
    }
    EXPECT_TRUE(a->IsClosed() && b->IsClosed()) << "the caller's teeth are not cut";

    Meshes merged;
    merged.table = design->GetMergedResult(nullptr);
    ASSERT_NE(merged.table, nullptr);
    ASSERT_EQ(merged.table->m_Count, 1u);
    GPolyhedron* result = merged.table->GetAt(0);
    // The merge neither drops nor adds a triangle. Being closed and in one piece shows that the
    // rims of the tube and of the holes have been joined, not just laid on each other.
    EXPECT_EQ(result->m_Triangles.GetCount(), cutTriangles + 4356u);
    EXPECT_EQ(result->IsClosed(), 1);
    EXPECT_EQ(result->GetNumberOfPieces(), 1);
}

TEST_F(TwoTeeth, MiddleAndFlaredShapesGiveThreeAlignedContoursAboveTheWantedArea)
{
    for (long type : {0L, 1L}) {
        float area = 4.0f, sideArea = 0.0f;
        Lines out;
        ASSERT_EQ(design->ContourJunction(0, type, 0.3f, 0.5f, area, sideArea, out.table), 0) << type;
        EXPECT_EQ(out.table.m_Count, 3u);
        // The call replaces the wanted 4 by the area it reached, which may exceed the wish but not
        // fall below it.
        EXPECT_GE(area, 4.0f) << type;
        EXPECT_LT(area, 5.0f) << type;
        EXPECT_GT(sideArea, area) << type;
        long t = -1;
        float spread = 0, facing = 0, smallest = 0, largest = 0;
        design->GetJuncParam(0, t, spread, facing, smallest, largest);
        EXPECT_EQ(t, type);
        EXPECT_EQ(facing, 0.5f);
        EXPECT_GT(spread, 0.0f);
        GMultiLine *j = nullptr, *ra = nullptr, *rb = nullptr;
        ASSERT_EQ(design->GetRealContours(0, j, ra, rb), 0);
        EXPECT_EQ(j->GetNumber(), 100u);
        EXPECT_EQ(ra->GetNumber(), 100u);
        EXPECT_EQ(rb->GetNumber(), 100u);
        std::unique_ptr<GPolyhedron> tube(design->MeshJunction(0));
        ASSERT_NE(tube, nullptr) << type;
        EXPECT_EQ(tube->m_Triangles.GetCount(), 4356u);
    }
}

TEST_F(TwoTeeth, AToothGivenInsideOutIsTurnedBackByTheSideContour)
{
    // Inverting flips the sign of the enclosed volume, so a negative volume means inside out.
    // ContourJunction turns the caller's own mesh back and leaves b, already the right way out,
    // with its positive volume.
    a->Invert(3);
    ASSERT_LT(a->GetVolume(nullptr), 0.0);
    float area = 4.0f, sideArea = 0.0f;
    Lines out;
    EXPECT_EQ(design->ContourJunction(0, 0, 0.3f, 0.5f, area, sideArea, out.table), 0);
    EXPECT_GT(a->GetVolume(nullptr), 0.0);
    EXPECT_GT(b->GetVolume(nullptr), 0.0);
}

TEST_F(TwoTeeth, RoundJunctionThatNeverFitsFailsWithTypeThree)
{
    // No triangle faces within a cosine above 1: every circle fails until it
    // falls below the accuracy.
    float area = 4.0f, sideArea = 0.0f;
    Lines out;
    // 1.5 is finite and gets past the argument check, so this 2 comes from the search itself. No
    // contour is handed out and the junction reports type 3.
    EXPECT_EQ(design->ContourJunction(0, 2, 0.5f, 1.5f, area, sideArea, out.table), 2);
    EXPECT_EQ(out.table.m_Count, 0u);
    long type = -1;
    float spread = 0, facing = 0, smallest = 1, largest = 1;
    design->GetJuncParam(0, type, spread, facing, smallest, largest);
    EXPECT_EQ(type, 3);
    GMultiLine *j = nullptr, *ra = nullptr, *rb = nullptr;
    EXPECT_EQ(design->GetRealContours(0, j, ra, rb), 1);
    EXPECT_EQ(design->MeshJunction(0), nullptr);
    // The teeth's marks are restored.
    for (unsigned long i = 0; i < a->m_Vertices.GetCount(); ++i)
        ASSERT_EQ(a->m_Vertices.GetAt(i)->GetAttribSelect(), 1u);
}

TEST(VtnToothJunc, TeethInShuffledOrderGiveJunctionsInArchOrder)
{
    // Four teeth along a gentle arch, handed over out of order.
    std::vector<std::unique_ptr<Tooth>> arch;
    // Centres are about 6.4 apart along x with a radius of 3, which leaves gaps of roughly half a
    // unit; y bends as 0, 0.3, 1.2, 2.7.
    for (int k = 0; k < 4; ++k)
        arch.push_back(std::make_unique<Tooth>(6.4 * k, 0.3 * k * k, 0.5, 3.0, 3.0, 4.0));
    TableSimpleOf<GPolyhedron> teeth;
    for (int k : {2, 0, 3, 1})
        teeth.RecordNewElm(arch[k]->get());
    VtnToothJunc design(teeth);
    std::vector<GPolyhedron*> order;
    // Four teeth give three junctions. The second tooth of one has to be the first of the next, so
    // the pairs link up into a chain of four.
    for (long i = 0; i < 3; ++i) {
        GPolyhedron *ta = nullptr, *tb = nullptr;
        ASSERT_EQ(design.ToothMeshJunction(i, ta, tb), 0) << i;
        if (i == 0)
            order.push_back(ta);
        EXPECT_EQ(order.back(), ta);
        order.push_back(tb);
    }
    GPolyhedron *ta = nullptr, *tb = nullptr;
    EXPECT_EQ(design.ToothMeshJunction(3, ta, tb), 1);
    // The arch may be walked from either end; from the far one, order[0] is arch[3].
    const bool forward = order[0] == arch[0]->get();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(order[k], arch[forward ? k : 3 - k]->get()) << k;
    GPointDouble contacts[2];
    EXPECT_EQ(design.GetCenterLine(2, contacts), 0);
    EXPECT_EQ(design.GetCenterLine(3, contacts), 1);
}


TEST_F(TwoTeeth, SetRealContourRefusesBadArgumentsAndKeepsTheCallersContour)
{
    GMultiLine* circle = new GMultiLine;
    for (int k = 0; k < 40; ++k) {
        const double t = 2.0 * M_PI * k / 40;
        circle->InsertLast(GPointDouble(0.0, 1.0 + std::cos(t), 0.5 + std::sin(t)), -1.0f);
    }
    circle->Close();
    const unsigned long n = circle->GetNumber();
    EXPECT_EQ(design->SetRealContour(circle, 0, 3), 1);
    EXPECT_EQ(design->SetRealContour(circle, 1, 0), 1);
    EXPECT_EQ(design->SetRealContour(nullptr, 0, 0), 1);
    GMultiLine* point = new GMultiLine;
    point->InsertLast(GPointDouble(0, 1, 0.5), -1.0f);
    EXPECT_EQ(design->SetRealContour(point, 0, 2), 1);
    // A refused contour still belongs to the caller, who deletes it. The accepted circle below is
    // changed in place to 100 vertices and is no longer deleted here.
    delete point;
    EXPECT_EQ(circle->GetNumber(), n) << "a refused contour is left as it was";
    ASSERT_EQ(design->SetRealContour(circle, 0, 2), 0);
    EXPECT_EQ(circle->GetNumber(), 100u);
    long type = -1;
    float spread = 0, facing = 0, smallest = 1, largest = 1;
    design->GetJuncParam(0, type, spread, facing, smallest, largest);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(largest, 0.0f) << "no real contours yet";
}

TEST_F(TwoTeeth, SideContourIsKeptForTheSameFacingLimit)
{
    GPointDouble contacts[2];
    ASSERT_EQ(design->GetCenterLine(0, contacts), 0);
    GPolyhedron *ta = nullptr, *tb = nullptr;
    ASSERT_EQ(design->ToothMeshJunction(0, ta, tb), 0);
    ToothJunction junction(ta, contacts[0], tb, contacts[1]);
    // 1 means the contour was computed anew, 0 that the one at hand was kept. The unchanged
    // pointer below confirms that a second call with the same limit does not replace it.
    ASSERT_EQ(junction.m_A.ComputeSideContour(0.5f), 1);
    const GMultiLine* first = junction.m_A.m_Computed;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNumber(), 100u);
    const float wide = junction.m_A.m_ComputedArea;
    EXPECT_GT(wide, 1.0f);
    // D now points into the tooth, from the neighbour.
    EXPECT_GT(junction.m_A.m_Direction * (contacts[0] - contacts[1]), 0.0);
    EXPECT_EQ(junction.m_A.ComputeSideContour(0.5f), 0);
    EXPECT_EQ(junction.m_A.m_Computed, first);
    // The facing limit is a cosine: 0.5 allows 60 degrees from the direction, 0.7 about 46, so the
    // region shrinks. The old contour may be gone after this, and first is not used again.
    ASSERT_EQ(junction.m_A.ComputeSideContour(0.7f), 1);
    EXPECT_LT(junction.m_A.m_ComputedArea, wide) << "a stricter limit keeps a smaller face";
    EXPECT_EQ(junction.AttachRealContour(nullptr, 0), 1);
    GMultiLine given(*junction.m_A.m_Computed);
    EXPECT_EQ(junction.AttachRealContour(&given, 3), 1);
    EXPECT_EQ(junction.m_A.m_RealContour, nullptr);
}

// The round shape's circles start towards the origin; when the axis between
// the contacts runs through the origin the circles still get a start.
TEST(VtnToothJunc, RoundJunctionOnAnAxisThroughTheOrigin)
{
    Tooth a(-3.2, 0.0, 0.0, 3.0, 3.0, 4.0), b(3.2, 0.0, 0.0, 3.0, 3.0, 4.0);
    TableSimpleOf<GPolyhedron> teeth;
    teeth.RecordNewElm(a.get());
    teeth.RecordNewElm(b.get());
    VtnToothJunc computed(teeth);
    float area = 4.0f, sideArea = 0.0f;
    Lines given;
    // This first design serves to get three contours, which the constructor used next needs. Its
    // own contacts come from the meshes; the next one gets them as exactly -0.2 and 0.2, so that
    // the axis passes through the origin.
    ASSERT_EQ(computed.ContourJunction(0, 2, 0.5f, 0.5f, area, sideArea, given.table), 0);
    // Contacts exactly symmetric about the origin.
    VtnToothJunc design(a.get(), GPointDouble(-0.2, 0, 0), *given.table.GetAt(0), b.get(), GPointDouble(0.2, 0, 0),
                        *given.table.GetAt(1), *given.table.GetAt(2));
    // Set again because the first call wrote its result into it.
    area = 4.0f;
    Lines out;
    ASSERT_EQ(design.ContourJunction(0, 2, 0.5f, 0.5f, area, sideArea, out.table), 0);
    ASSERT_EQ(out.table.m_Count, 3u);
    EXPECT_NEAR(area, 4.0f, 1e-3);
    for (unsigned long k = 0; k < 3; ++k)
        EXPECT_EQ(out.table.GetAt(k)->GetNumber(), 100u);
}

TEST_F(TwoTeeth, FlaredShapeAboveTheSectionKeepsTheSectionAndSucceeds)
{
    // A section through a tooth across the axis is at most an ellipse with semi-axes 3 and 4,
    // about 38 in area, so 1000 cannot be reached.
    float area = 1000.0f, sideArea = 0.0f;
    Lines out;
    ASSERT_EQ(design->ContourJunction(0, 1, 0.3f, 0.5f, area, sideArea, out.table), 0);
    EXPECT_EQ(area, 1000.0f) << "the wanted area is left as it was";
    GMultiLine *j = nullptr, *ra = nullptr, *rb = nullptr;
    ASSERT_EQ(design->GetRealContours(0, j, ra, rb), 0);
    EXPECT_EQ(j->GetNumber(), 100u);
    // The sign of the area depends on which way round the contour runs, hence fabs.
    EXPECT_LT(std::fabs(j->GetArea(GVector3(1.0, 0.0, 0.0))), 1000.0);
}

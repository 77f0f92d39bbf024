/*
 * Builds short straight and square polylines, runs them through a VtnStretchMultiLine and compares
 * the line it hands back with coordinates and vertex counts worked out by hand. A usual run places
 * control points with CtrlPntEvenlySpaced, selects some through CtrlPntState, then stretches,
 * deletes or joins, and may step back with Restore. Selection has to come before a stretch or a
 * junction, because both act on what is selected. Results are read into snapshots, so the state
 * before a call can be set against the state after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/UJoinLine.h"
#include "core/polyline/GMultiLine.h"
#include "core/meshlines/VtnStretchMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

// A polyline along x from 0 to length with one vertex per unit.
GMultiLine* Straight(int length, double y = 0.0)
{
    auto* l = new GMultiLine;
    // The bound is inclusive, so a line of length 10 has 11 vertices and vertex i lies at x = i;
    // the expected counts and indices in the tests rest on this.
    for (int i = 0; i <= length; ++i)
        l->InsertLast(GPointDouble(i, y, 0.0), 0.0f);
    return l;
}

// A square of side 10 with a vertex every unit, closed.
GMultiLine* Square()
{
    auto* l = new GMultiLine;
    // Each loop stops short of its far corner because the next side begins with it. That gives 40
    // distinct vertices with corners at 0, 10, 20 and 30; closing adds a repeat of the first, so
    // the count becomes 41.
    for (int i = 0; i < 10; ++i)
        l->InsertLast(GPointDouble(i, 0, 0), 0.0f);
    for (int i = 0; i < 10; ++i)
        l->InsertLast(GPointDouble(10, i, 0), 0.0f);
    for (int i = 0; i < 10; ++i)
        l->InsertLast(GPointDouble(10 - i, 10, 0), 0.0f);
    for (int i = 0; i < 10; ++i)
        l->InsertLast(GPointDouble(0, 10 - i, 0), 0.0f);
    l->Close();
    return l;
}

// Owns the source polylines handed to a stretcher.
struct Lines {
    std::vector<std::unique_ptr<GMultiLine>> owned;
    TableSimpleOf<GMultiLine> table;
    Lines& Add(GMultiLine* l)
    {
        owned.emplace_back(l);
        table.RecordNewElm_I(l);
        return *this;
    }
};

// The caller owns the line GetMultiLine returns, hence the unique_ptr. A line used within one
// expression, as in Working(s, 1)->GetNumber(), is deleted when that expression ends, so no
// pointer into it may be kept.
std::unique_ptr<GMultiLine> Working(VtnStretchMultiLine& s, long i)
{
    return std::unique_ptr<GMultiLine>(s.GetMultiLine(i, false));
}

std::vector<GPointDouble> Points(const GMultiLine& l)
{
    std::vector<GPointDouble> out;
    for (unsigned long i = 0; i < l.GetNumber(); ++i)
        out.push_back(*l.GetElm(i));
    return out;
}

// Bit-for-bit equality of the coordinates.
void ExpectSameBits(const std::vector<GPointDouble>& a, const GMultiLine& b)
{
    ASSERT_EQ(a.size(), b.GetNumber());
    for (size_t i = 0; i < a.size(); ++i) {
        const GVertex& v = *b.GetElm(i);
        // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal and would let a
        // changed sign pass.
        EXPECT_EQ(std::memcmp(&a[i].x, &v.x, sizeof(double)), 0) << i;
        EXPECT_EQ(std::memcmp(&a[i].y, &v.y, sizeof(double)), 0) << i;
        EXPECT_EQ(std::memcmp(&a[i].z, &v.z, sizeof(double)), 0) << i;
    }
}

struct ControlPoint {
    GPointDouble p;
    bool selected;
    // Read from the vertex colour: 1 at both ends of an open line and at the first vertex of a
    // closed one, 0 at a point in between.
    float value;
};

std::vector<ControlPoint> Controls(VtnStretchMultiLine& s)
{
    std::unique_ptr<TableSimpleOf<GVertex>> t(s.CtrlPntGet());
    std::vector<ControlPoint> out;
    for (unsigned long i = 0; i < t->m_Count; ++i)
        out.push_back({*t->GetAt(i), t->GetAt(i)->GetAttribSelect() != 0, t->GetAt(i)->color.GetValueF()});
    t->DeleteAll();
    return out;
}

// One line with count evenly spaced control points, the one at pick
// selected and stretched by v; the working line afterwards.
std::unique_ptr<GMultiLine> PickAndStretch(GMultiLine* source, int count, const GPointDouble& pick, GVector3 v,
                                           short mode, GPolyhedron* mesh = nullptr)
{
    Lines lines;
    lines.Add(source);
    VtnStretchMultiLine s(lines.table, mesh);
    s.CtrlPntEvenlySpaced(count, false);
    // EXPECT is used because ASSERT needs a function that returns void. A pick that misses the
    // control points is reported here, before it shows up as unmoved vertices in the caller.
    EXPECT_EQ(s.CtrlPntState(&pick, VtnStretchMultiLine::Select), VtnStretchMultiLine::Control);
    s.Stretch(v, mode, mesh != nullptr);
    return Working(s, 0);
}

// A stretcher over one line with count evenly spaced control points, those
// at a and b selected.
std::unique_ptr<VtnStretchMultiLine> TwoSelected(Lines& lines, GMultiLine* line, int count, const GPointDouble& a,
                                                 const GPointDouble& b)
{
    lines.Add(line);
    auto s = std::make_unique<VtnStretchMultiLine>(lines.table, nullptr);
    s->CtrlPntEvenlySpaced(count, false);
    s->CtrlPntState(&a, VtnStretchMultiLine::Select);
    s->CtrlPntState(&b, VtnStretchMultiLine::Select);
    return s;
}

}  // namespace

TEST(VtnStretchMultiLine, ControlPointSizeDefaultsToADiagonalOverForty)
{
    VtnStretchMultiLine none(TableSimpleOf<GMultiLine>(), nullptr);
    EXPECT_EQ(none.CtrlPntSize(0.0f), 0.0f);

    Lines lines;
    // The larger single line decides: its diagonal is 40, giving 1. A box round both lines would
    // have a diagonal of 50 and give 1.25.
    lines.Add(Straight(20)).Add(Straight(40, 30.0));
    VtnStretchMultiLine s(lines.table, nullptr);
    EXPECT_FLOAT_EQ(s.CtrlPntSize(-1.0f), 1.0f);  // 40 / 40, read only
    // A positive size is stored and a negative argument only reads, so -3 gives back 2.5. Zero
    // drops the stored size and returns to the default.
    EXPECT_FLOAT_EQ(s.CtrlPntSize(2.5f), 2.5f);
    EXPECT_FLOAT_EQ(s.CtrlPntSize(-3.0f), 2.5f);
    EXPECT_FLOAT_EQ(s.CtrlPntSize(0.0f), 1.0f);
}

TEST(VtnStretchMultiLine, EvenlySpacedWithNoCountPutsTwoControlPoints)
{
    Lines lines;
    lines.Add(Straight(10)).Add(Square());
    VtnStretchMultiLine s(lines.table, nullptr);
    // A count of 0 is taken as 2. The open line of length 10 has one gap of 10 between its two
    // points, while the closed line of length 40 has two gaps of 20, which puts the second point
    // at vertex 20, the far corner.
    s.CtrlPntEvenlySpaced(0, false);

    std::vector<ControlPoint> c = Controls(s);
    ASSERT_EQ(c.size(), 4u);
    // The open line: both ends, each flagged as an end.
    EXPECT_EQ(c[0].p, GPointDouble(0, 0, 0));
    EXPECT_EQ(c[1].p, GPointDouble(10, 0, 0));
    EXPECT_EQ(c[0].value, 1.0f);
    EXPECT_EQ(c[1].value, 1.0f);
    // The closed line: its first vertex and the vertex half way round.
    EXPECT_EQ(c[2].p, GPointDouble(0, 0, 0));
    EXPECT_EQ(c[2].value, 1.0f);
    EXPECT_EQ(c[3].p, GPointDouble(10, 10, 0));
    EXPECT_EQ(c[3].value, 0.0f);
    for (const ControlPoint& cp : c)
        EXPECT_FALSE(cp.selected);
    // A target on an existing vertex adds no vertex.
    EXPECT_EQ(Working(s, 1)->GetNumber(), 41u);
}

TEST(VtnStretchMultiLine, EvenlySpacedInsertsTargetsBetweenVertices)
{
    Lines lines;
    lines.Add(Straight(10));
    VtnStretchMultiLine s(lines.table, nullptr);
    s.CtrlPntEvenlySpaced(4, false);  // targets at 10/3 and 20/3
    std::unique_ptr<GMultiLine> w = Working(s, 0);
    EXPECT_EQ(w->GetNumber(), 13u);
    std::vector<ControlPoint> c = Controls(s);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c[1].p.x, 10.0 / 3.0, 1e-12);
    EXPECT_NEAR(c[2].p.x, 20.0 / 3.0, 1e-12);

    // Inserted vertices that are no longer control points are removed.
    s.CtrlPntState(nullptr, VtnStretchMultiLine::SelectAll);
    // Four points are selected but only two are deleted, because the ends of an open line stay
    // control points.
    EXPECT_EQ(s.CtrlPntDelSelected(), 2);
    s.DelTemporaryPoints();
    EXPECT_EQ(Working(s, 0)->GetNumber(), 11u);
    EXPECT_EQ(Controls(s).size(), 2u);
}

TEST(VtnStretchMultiLine, WeightsAtHalfSpanFollowTheMode)
{
    // Mode 1 gives the linear weight at half span, mode 0 a higher one. 0.5 and 0.6875 (11/16) are
    // exact in binary, so the first stretch can be compared with ==.
    struct Case {
        short mode;
        double expected;
    } cases[] = {{1, 0.5}, {0, 0.6875}};
    for (const Case& c : cases) {
        Lines lines;
        lines.Add(Straight(20));
        VtnStretchMultiLine s(lines.table, nullptr);
        s.CtrlPntEvenlySpaced(3, false);
        const GPointDouble mid(10, 0, 0);
        ASSERT_EQ(s.CtrlPntState(&mid, VtnStretchMultiLine::Select), VtnStretchMultiLine::Control);
        GVector3 v(0, 1, 0);
        s.Stretch(v, c.mode, false);
        std::unique_ptr<GMultiLine> w = Working(s, 0);
        EXPECT_EQ(w->GetElm(10)->y, 1.0) << c.mode;
        EXPECT_EQ(w->GetElm(5)->y, c.expected) << c.mode;
        EXPECT_EQ(w->GetElm(15)->y, c.expected) << c.mode;
        EXPECT_EQ(w->GetElm(0)->y, 0.0) << c.mode;
        EXPECT_EQ(w->GetElm(20)->y, 0.0) << c.mode;
        // The displacement accumulates; the weights follow the bent span.
        s.Stretch(v, c.mode, false);
        w = Working(s, 0);
        EXPECT_EQ(w->GetElm(10)->y, 2.0) << c.mode;
        EXPECT_NEAR(w->GetElm(5)->y, 2.0 * c.expected, 0.05) << c.mode;
    }
}

TEST(VtnStretchMultiLine, BothEndsSelectedMoveTheWholeOpenLine)
{
    Lines lines;
    lines.Add(Straight(6));
    VtnStretchMultiLine s(lines.table, nullptr);
    s.CtrlPntEvenlySpaced(2, false);
    // The 3 is an answer code and not a count: three selected control points give the same 3 in a
    // later test.
    EXPECT_EQ(s.CtrlPntState(nullptr, VtnStretchMultiLine::SelectAll), 3);
    GVector3 v(0.5, -2, 3);
    s.Stretch(v, 1, false);
    std::unique_ptr<GMultiLine> w = Working(s, 0);
    // With no unselected control point left there is nothing to fade towards, so inner vertices
    // get the full displacement even in mode 1.
    for (unsigned long i = 0; i < w->GetNumber(); ++i)
        EXPECT_EQ(*w->GetElm(i), GPointDouble(i + 0.5, -2, 3)) << i;
}

TEST(VtnStretchMultiLine, ClosedLineLastVertexFollowsTheFirst)
{
    // The control points are the four corners, so the pull fades out at vertices 10 and 30 and
    // leaves the opposite corner, vertex 20, in place.
    std::unique_ptr<GMultiLine> w = PickAndStretch(Square(), 4, GPointDouble(0, 0, 0), GVector3(0, 0, 1), 1);
    ASSERT_TRUE(w->IsClosed());
    EXPECT_EQ(w->GetElm(0)->z, 1.0);
    EXPECT_EQ(w->GetElm(w->GetNumber() - 1)->z, 1.0);
    // The neighbours on both sides of the closing vertex fade.
    EXPECT_GT(w->GetElm(1)->z, 0.0);
    EXPECT_GT(w->GetElm(w->GetNumber() - 2)->z, 0.0);
    EXPECT_EQ(w->GetElm(20)->z, 0.0);
}

TEST(VtnStretchMultiLine, RestoreGivesBackTheVerticesBitForBit)
{
    // Coordinates that no sum of displacements gives back exactly.
    auto* source = new GMultiLine;
    for (int i = 0; i <= 30; ++i)
        source->InsertLast(GPointDouble(std::sqrt(2.0) * i, std::sin(i * 0.3) / 3.0, 1.0 / (i + 3.0)), 0.0f);
    Lines lines;
    lines.Add(source);
    VtnStretchMultiLine s(lines.table, nullptr);
    s.CtrlPntEvenlySpaced(5, false);
    // Taken after the spacing, since Restore(1) undoes the stretch but keeps the vertices that the
    // spacing inserted.
    const std::vector<GPointDouble> before = Points(*Working(s, 0));

    // A drag: one pick, many moves, one undo step.
    std::vector<ControlPoint> c = Controls(s);
    s.CtrlPntState(&c[2].p, VtnStretchMultiLine::Select);
    GVector3 step(0.1, 0.3 / 7.0, -1.0 / 3.0);
    for (int k = 0; k < 7; ++k)
        s.Stretch(step, static_cast<short>(k % 2), false);
    const std::vector<GPointDouble> dragged = Points(*Working(s, 0));
    ASSERT_EQ(dragged.size(), before.size());
    size_t moved = 0;
    for (size_t i = 0; i < before.size(); ++i)
        moved += dragged[i].y != before[i].y;
    EXPECT_GT(moved, 5u);

    // A second drag after a new pick is a step of its own.
    s.CtrlPntState(&dragged[0], VtnStretchMultiLine::Select);
    s.Stretch(step, 1, false);
    // Takes back the second drag alone. Restore(0) then changes nothing, and the next Restore(1)
    // takes back all seven moves of the first.
    s.Restore(1);
    ExpectSameBits(dragged, *Working(s, 0));
    s.Restore(0);
    ExpectSameBits(dragged, *Working(s, 0));
    s.Restore(1);
    ExpectSameBits(before, *Working(s, 0));
}

TEST(VtnStretchMultiLine, RestoreBeyondTheStepsUndoesEverything)
{
    Lines lines;
    lines.Add(Straight(12)).Add(Square());
    VtnStretchMultiLine s(lines.table, nullptr);
    const std::vector<GPointDouble> open = Points(*lines.owned[0]), closed = Points(*lines.owned[1]);
    s.CtrlPntEvenlySpaced(6, true);  // inserts vertices on the open line
    EXPECT_NE(Working(s, 0)->GetNumber(), open.size());
    std::vector<ControlPoint> c = Controls(s);
    s.CtrlPntState(&c[1].p, VtnStretchMultiLine::Select);
    GVector3 v(0, 2, 0);
    s.Stretch(v, 0, false);
    // Only one stretch was made. Asking for more steps than exist also undoes the spacing, so the
    // inserted vertices and the control points go too.
    s.Restore(100);
    ExpectSameBits(open, *Working(s, 0));
    ExpectSameBits(closed, *Working(s, 1));
    EXPECT_TRUE(Working(s, 1)->IsClosed());
    EXPECT_TRUE(Controls(s).empty());
}

TEST(VtnStretchMultiLine, StateAnswersAndOpenEndsSurviveDeletion)
{
    VtnStretchMultiLine empty(TableSimpleOf<GMultiLine>(), nullptr);
    EXPECT_EQ(empty.CtrlPntState(nullptr, VtnStretchMultiLine::Query), 4);

    Lines lines;
    lines.Add(Straight(10));
    VtnStretchMultiLine s(lines.table, nullptr);
    s.CtrlPntEvenlySpaced(3, false);
    const GPointDouble mid(5, 0, 0), end(10, 0, 0), off(3.5, 7, 0);
    // Query answers 4 while nothing is selected, even on a control point. Once something is
    // selected, it tells whether the point lies on a control point: end counts though it is not
    // selected itself, and off gives 5.
    EXPECT_EQ(s.CtrlPntState(&mid, VtnStretchMultiLine::Query), 4);  // none selected
    EXPECT_EQ(s.CtrlPntState(&mid, VtnStretchMultiLine::Select), VtnStretchMultiLine::Control);
    EXPECT_EQ(s.CtrlPntState(&off, VtnStretchMultiLine::Query), 5);
    EXPECT_EQ(s.CtrlPntState(&end, VtnStretchMultiLine::Query), VtnStretchMultiLine::Control);
    EXPECT_EQ(s.CtrlPntState(nullptr, VtnStretchMultiLine::SelectAll), 3);

    // Only the middle control point goes; the ends stay selected.
    EXPECT_EQ(s.CtrlPntDelSelected(), 1);
    std::vector<ControlPoint> c = Controls(s);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(c[0].selected && c[1].selected);
    EXPECT_EQ(s.CtrlPntDelSelected(), 0);
}

TEST(VtnStretchMultiLine, AddingAControlPoint)
{
    Lines lines;
    lines.Add(Straight(10));
    VtnStretchMultiLine s(lines.table, nullptr);
    s.CtrlPntEvenlySpaced(2, false);
    // Fixes the ball size so that the distances below have a known meaning: 0.8 is within 1 of the
    // control point at x = 0 and is refused.
    s.CtrlPntSize(1.0f);
    EXPECT_EQ(s.CtrlPntAdd(GPointDouble(4.5, 0, 0), -1, 0), 1);
    // Within a ball of an existing control point: nothing.
    EXPECT_EQ(s.CtrlPntAdd(GPointDouble(0.8, 0, 0), 0, 0), 1);
    // Close to a vertex: that vertex becomes the selected control point.
    EXPECT_EQ(s.CtrlPntAdd(GPointDouble(3.2, 0, 0), 3, 0), 0);
    // 3.2 is 0.2 from vertex 3, which is taken over without adding one. 6.5 is 0.5 from both
    // neighbours and gets a vertex of its own.
    EXPECT_EQ(Working(s, 0)->GetNumber(), 11u);
    // Between vertices: a new temporary vertex.
    EXPECT_EQ(s.CtrlPntAdd(GPointDouble(6.5, 0, 0), 6, 0), 0);
    std::unique_ptr<GMultiLine> w = Working(s, 0);
    ASSERT_EQ(w->GetNumber(), 12u);
    EXPECT_EQ(w->GetElm(7)->x, 6.5);
    std::vector<ControlPoint> c = Controls(s);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_TRUE(c[1].selected && c[2].selected);
    EXPECT_EQ(s.CtrlPntAdd(GPointDouble(1, 0, 0), 99, 0), 1);
    EXPECT_EQ(s.CtrlPntAdd(GPointDouble(1, 0, 0), 1, 7), 1);

    // Unselected and deleted again, the inserted vertex goes away.
    EXPECT_EQ(s.CtrlPntDelSelected(), 2);
    s.DelTemporaryPoints();
    EXPECT_EQ(Working(s, 0)->GetNumber(), 11u);
}

TEST(VtnStretchMultiLine, JunctionNeedsExactlyOnePair)
{
    Lines lines;
    lines.Add(Square());
    VtnStretchMultiLine s(lines.table, nullptr);
    s.CtrlPntEvenlySpaced(2, false);
    s.CtrlPntState(nullptr, VtnStretchMultiLine::SelectAll);
    // On a closed line two control points are neighbours both ways round, so there are two pairs
    // and no single part to replace.
    EXPECT_FALSE(s.JunctionIsPossible());
    EXPECT_EQ(s.JunctionSegment(), 1);
    EXPECT_EQ(s.JunctionCurveCreate(), 1);
}

TEST(VtnStretchMultiLine, JunctionSegmentDropsTheVerticesBetween)
{
    Lines lines;
    const GPointDouble a(4, 0, 0), b(8, 0, 0);
    const auto owner = TwoSelected(lines, Straight(12), 4, a, b);
    VtnStretchMultiLine& s = *owner;  // control points 0, 4, 8, 12
    ASSERT_TRUE(s.JunctionIsPossible());
    EXPECT_EQ(s.JunctionSegment(), 0);
    std::unique_ptr<GMultiLine> w = Working(s, 0);
    // Vertices 5, 6 and 7 go: 13 - 3 = 10. The junction is one undo step, so Restore(1) brings
    // them back.
    ASSERT_EQ(w->GetNumber(), 10u);
    EXPECT_EQ(w->GetElm(4)->x, 4.0);
    EXPECT_EQ(w->GetElm(5)->x, 8.0);
    s.Restore(1);
    EXPECT_EQ(Working(s, 0)->GetNumber(), 13u);
}

TEST(VtnStretchMultiLine, JunctionAcrossTheClosingVertex)
{
    Lines lines;
    const GPointDouble a(0, 10, 0), b(0, 0, 0);
    // Control points (0,0), (10,0), (10,10), (0,10).
    const auto owner = TwoSelected(lines, Square(), 4, a, b);
    VtnStretchMultiLine& s = *owner;
    ASSERT_TRUE(s.JunctionIsPossible());
    EXPECT_EQ(s.JunctionSegment(), 0);
    std::unique_ptr<GMultiLine> w = Working(s, 0);
    // The left side is replaced by the closing segment.
    EXPECT_TRUE(w->IsClosed());
    // Vertices 31 to 39 go, nine of 41. The corner at (0,10) keeps index 30 and the closing
    // vertex, which repeats (0,0), moves from 40 to 31.
    EXPECT_EQ(w->GetNumber(), 32u);
    EXPECT_EQ(*w->GetElm(30), a);
    EXPECT_EQ(*w->GetElm(31), b);
}

TEST(VtnStretchMultiLine, JunctionCurveReplacesThePartBetween)
{
    Lines lines;
    const GPointDouble a(4, 0, 0), b(8, 0, 0);
    const auto owner = TwoSelected(lines, Straight(12), 4, a, b);
    VtnStretchMultiLine& s = *owner;
    EXPECT_EQ(s.JunctionCurveCreate(), 0);
    ASSERT_NE(s.m_JunctionCurve, nullptr);
    ASSERT_EQ(s.m_JunctionCurve->GetCtrlPointNumber(), 5);
    // The caller bends the curve upwards through its middle control point.
    GPointDouble middle(6, 2, 0);
    EXPECT_EQ(s.m_JunctionCurve->SetControlPoint(2, middle), 0);
    s.JunctionCurveValidate(false);
    EXPECT_EQ(s.m_JunctionCurve, nullptr);

    std::unique_ptr<GMultiLine> w = Working(s, 0);
    // Vertices 0 to 4 stay, 28 curve vertices take indices 5 to 32, and the old vertices 8 to 12
    // follow from 33. Index 18 is thus near the middle of the bend.
    ASSERT_EQ(w->GetNumber(), 5u + 28u + 5u);
    EXPECT_EQ(*w->GetElm(4), a);
    EXPECT_EQ(*w->GetElm(33), b);
    EXPECT_GT(w->GetElm(18)->y, 0.5);
    // The ends of the replaced part stay as unselected control points.
    std::vector<ControlPoint> c = Controls(s);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_FALSE(c[1].selected || c[2].selected);
    s.Restore(1);
    EXPECT_EQ(Working(s, 0)->GetNumber(), 13u);
}

TEST(VtnStretchMultiLine, MovedPointsAreProjectedOnTheMesh)
{
    // A flat square mesh at z = 0 under the line.
    const double xyz[] = {-5, -5, 0, 25, -5, 0, 25, 5, 0, -5, 5, 0};
    const int32_t index[] = {0, 1, 2, 0, 2, 3};
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> meshes(GPolyhedron::ReadGlPoly(
        xyz, 1, 4, index, 1, 2, false, static_cast<const char16_t*>(nullptr), suppressed, nullptr, 0.0f));
    ASSERT_EQ(meshes->m_Count, 1u);
    std::unique_ptr<GPolyhedron> mesh(meshes->GetAt(0));

    std::unique_ptr<GMultiLine> w =
        PickAndStretch(Straight(20), 3, GPointDouble(10, 0, 0), GVector3(0, 2, 3), 1, mesh.get());
    // The move keeps its part along the plane, y = 2, which is still within the mesh's range of -5
    // to 5. The lift is taken back: 3 at vertex 10 and half of that at vertex 5 both return to 0.
    EXPECT_NEAR(w->GetElm(10)->y, 2.0, 1e-9);
    EXPECT_NEAR(w->GetElm(10)->z, 0.0, 1e-9);
    EXPECT_NEAR(w->GetElm(5)->z, 0.0, 1e-9);
}

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/cloudmesh/VtnToothCap.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

const double Pi = std::acos(-1.0);

// A prepared stump standing on its open margin (z = 0): a wall narrowing
// from radius 1 to 0.8 at z = 2 under a dome reaching z = 2.6. bump(a, z)
// is added to the radius at angle a and height z.
void Stump(topotest::Mesh& m, const std::function<double(double, double)>& bump = nullptr, int n = 64,
           bool island = false)
{
    std::vector<std::pair<double, double>> profile;
    for (int i = 0; i <= 20; ++i)
        profile.emplace_back(1.0 - 0.01 * i, 0.1 * i);
    for (int i = 1; i < 10; ++i) {
        const double phi = 0.5 * Pi * i / 10;
        profile.emplace_back(0.8 * std::cos(phi), 2.0 + 0.6 * std::sin(phi));
    }
    std::vector<std::array<double, 3>> pts;
    for (const auto& [r, z] : profile)
        for (int j = 0; j < n; ++j) {
            const double a = 2.0 * Pi * j / n;
            const double radius = r + (bump ? bump(a, z) : 0.0);
            pts.push_back({radius * std::cos(a), radius * std::sin(a), z});
        }
    pts.push_back({0.0, 0.0, 2.6});
    const int rings = static_cast<int>(profile.size()), pole = static_cast<int>(pts.size()) - 1;
    auto id = [n](int i, int j) { return i * n + (j % n); };
    std::vector<topotest::Tri> tris;
    for (int i = 0; i + 1 < rings; ++i)
        for (int j = 0; j < n; ++j) {
            tris.push_back({id(i, j), id(i, j + 1), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i + 1, j)});
        }
    for (int j = 0; j < n; ++j)
        tris.push_back({id(rings - 1, j), id(rings - 1, j + 1), pole});
    if (island) {
        // A closed tetrahedron beside the stump, in the same mesh.
        const int b = static_cast<int>(pts.size());
        for (const auto& p : std::vector<std::array<double, 3>>{{4, 0, 1}, {5, 0, 1}, {4, 1, 1}, {4, 0, 2}})
            pts.push_back(p);
        for (const topotest::Tri& t : std::vector<topotest::Tri>{{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}})
            tris.push_back({b + t[0], b + t[1], b + t[2]});
    }
    topotest::Build(m, pts, tris);
}

// A bulge on the +x side, 0.15 out at z = 0.6, beyond the margin seen from
// above.
double Bulge(double a, double z)
{
    const double side = std::max(0.0, std::cos(a));
    return 0.15 * std::pow(side, 8) * std::exp(-std::pow((z - 0.6) / 0.25, 2));
}

struct Params {
    float v[VtnToothCap::ParameterCount] = {0.5f, 0.2f, 0.05f, 45.0f, 0.1f, 0.0f, 0.3f};
};

// The results table the caller keeps; owns what is left in it.
struct Results {
    TableSimpleOf<GComp> table;
    Results() = default;
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    ~Results() { table.DeleteAll(); }
};

GMultiLine* Border(GPolyhedron& mesh)
{
    return VtnToothCap::GetLongestFreeBorder(mesh);
}

// A closed line winding twice around the stump's foot, crossing itself.
GMultiLine TwiceAround()
{
    GMultiLine twice;
    for (int k = 0; k <= 128; ++k) {
        const double t = 4.0 * Pi * k / 128, r = 1.0 + 0.05 * std::sin(t / 2.0);
        twice.InsertLast(GPointDouble(r * std::cos(t), r * std::sin(t), 0.0), 0.0f);
    }
    return twice;
}

// The undercut check of a trimmed stump along -z, clearance 0.1.
long CheckUndercuts(GPolyhedron& trimmed, GMultiLine& line)
{
    TableSimpleOf<GComp> results;
    VtnToothCap cap(results, nullptr);
    cap.m_Trimmed = &trimmed;
    cap.m_PreparationLine = &line;
    cap.m_Insertion = GVector3(0, 0, -1);
    cap.m_Params[VtnToothCap::Clearance] = 0.1f;
    return cap.CheckUndercutSecurity();
}

// A progress display whose user cancels when it is shown for the nth time
// with the results table holding `entries` entities: the stage running then
// sees the cancel at its own progress step. With `rewind`, the display
// starts its bar over once when first shown with that many entities, so
// that steps made after the range is used up are shown too.
struct CancelAt {
    const TableSimpleOf<GComp>* results = nullptr;
    unsigned long entries = 0;
    int nth = 0;
    unsigned long rewind = 0;
    int seen = 0;
    static void Shown(Thermometer& t)
    {
        auto* c = static_cast<CancelAt*>(t.m_Owner);
        if (c->rewind != 0 && c->results->m_Count == c->rewind) {
            t.m_Value.store(t.m_Start);
            c->rewind = 0;
        }
        if (c->results->m_Count == c->entries && ++c->seen == c->nth)
            t.m_Cancel = 1;
    }
};

}  // namespace

TEST(VtnToothCap, DesignsAClosedCapOnAStumpAndLeavesOnlyTheCap)
{
    // With undercut removal the outer stump is still the offset surface, so
    // the wall keeps its thickness.
    for (unsigned long flags : {0ul, static_cast<unsigned long>(VtnToothCap::RemoveUndercuts)}) {
        topotest::Mesh stump;
        Stump(stump);
        const unsigned long vertices = stump.poly->m_Vertices.GetCount();
        Results results;
        auto* before = new GPointComp(GPointDouble(5.0, 5.0, 5.0));
        results.table.RecordNewElm_I(before);
        Params p;
        ASSERT_EQ(VtnToothCap::MakeToothCap(*stump.poly, nullptr, nullptr, flags, nullptr, p.v, results.table, nullptr),
                  0);
        // The caller's entry stays, the intermediates are gone, the cap comes
        // last.
        ASSERT_EQ(results.table.m_Count, 2u);
        EXPECT_EQ(results.table.GetAt(0), before);
        auto* cap = dynamic_cast<GPolyhedron*>(results.table.GetAt(1));
        ASSERT_NE(cap, nullptr);
        EXPECT_GT(cap->m_Triangles.GetCount(), 0u);
        EXPECT_EQ(cap->IsClosed(), 1);
        GPointDouble lo, hi;
        cap->GetBoundingBox(lo, hi, 1);
        // One shell whose top stands the spacer and the thickness above the
        // stump's (2.6), resting on the margin plane.
        EXPECT_EQ(cap->GetNumberOfPieces(), 1);
        EXPECT_NEAR(hi.z, 2.6 + 0.05 + 0.5, 0.05);
        EXPECT_NEAR(lo.z, 0.0, 1e-3);
        EXPECT_GT(cap->GetVolume(nullptr), 0.0);
        EXPECT_EQ(p.v[VtnToothCap::Displacement], 0.0f);
        EXPECT_EQ(stump.poly->m_Vertices.GetCount(), vertices);
    }
}

TEST(VtnToothCap, KeepsTheIntermediatesInTheirOrderOnRequest)
{
    topotest::Mesh stump;
    Stump(stump);
    Results results;
    Params p;
    ASSERT_EQ(VtnToothCap::MakeToothCap(*stump.poly, nullptr, nullptr, VtnToothCap::KeepIntermediates, nullptr, p.v,
                                        results.table, nullptr),
              0);
    // Line, trimmed and milled stumps, cement line, inner cap, outer stump,
    // cut line, cut outer stump, the (empty) group, the cap.
    ASSERT_EQ(results.table.m_Count, 10u);
    const char kinds[] = "LMMLMMLMGM";
    for (unsigned long i = 0; i < 10; ++i) {
        GComp* e = results.table.GetAt(i);
        switch (kinds[i]) {
        case 'L':
            EXPECT_NE(dynamic_cast<GMultiLine*>(e), nullptr) << i;
            break;
        case 'M':
            EXPECT_NE(dynamic_cast<GPolyhedron*>(e), nullptr) << i;
            break;
        default:
            ASSERT_NE(dynamic_cast<GGroup*>(e), nullptr) << i;
            EXPECT_EQ(dynamic_cast<GGroup*>(e)->m_Children.m_Count, 0u);
        }
    }
    // The cement line lies above the margin, on the milled stump.
    auto* cement = dynamic_cast<GMultiLine*>(results.table.GetAt(3));
    for (unsigned long i = 0; i < cement->GetNumber(); ++i)
        EXPECT_GT(cement->GetVertex(i)->z, 0.05);
}

TEST(VtnToothCap, FailureCodesLeaveNothingInTheResults)
{
    enum MeshKind { Plain, Bulged, Closed, WithIsland };
    enum LineKind { NoLine, OpenLine, Twice };
    // The results hold, in order: the line, the trimmed and the milled
    // stump, the cement line, the inner cap, the outer stump, the cut line,
    // the cut outer stump and the group of the in/out check.
    struct Cancel {
        unsigned long entries;
        int nth;
        unsigned long rewind = 0;
    };
    struct Case {
        const char* what;
        MeshKind mesh;
        LineKind line;
        unsigned long flags;
        int param;
        float value;
        bool outer;
        Cancel cancel;
        long expected;
    };
    const Cancel never{0, 0};
    const Case cases[] = {
        {"no line and no free border", Closed, NoLine, 0, 0, 0.5f, false, never, 1},
        {"an open line", Plain, OpenLine, 0, 0, 0.5f, false, never, 1},
        {"a margin width trimming the whole stump away", Plain, NoLine, 0, VtnToothCap::MarginWidth, 100.0f, false,
         never, 3},
        {"mode 0 on a stump bulging beyond its margin", Bulged, NoLine, 0, 0, 0.5f, false, never, 7},
        // The cement line then runs on the preparation line: the milled
        // stump has no band between them to split off, only a sliver.
        {"a margin width of 0", Plain, NoLine, 0, VtnToothCap::MarginWidth, 0.0f, false, never, 8},
        {"correcting a line that is not the outer contour of itself", Plain, Twice, VtnToothCap::AlwaysCorrectLine, 0,
         0.5f, false, never, 17},
        // Seen along the vector, the stump and the island make two outlines
        // where the correction follows one.
        {"correcting the line of a stump with a second piece", WithIsland, NoLine, VtnToothCap::AlwaysCorrectLine, 0,
         0.5f, false, never, 16},
        // The outer stump stands the spacer plus the thickness off the
        // stump, far beyond the 10-unit cone along the margin: they never meet.
        {"a spacer that puts the outer stump beyond the cone", Plain, NoLine, 0, VtnToothCap::Spacer, 50.0f, false,
         never, 11},
        // A wall thicker than the whole inner cap: trimmed by it along the
        // line, nothing of the cap is left to check against the outer surface.
        {"an in/out check with nothing left to check", Plain, NoLine, 0, VtnToothCap::Thickness, 100.0f, true, never,
         13},
        // A cancel inside a stage comes out as that stage's code.
        {"a cancel while the cement line is built", Plain, NoLine, 0, 0, 0.5f, false, {4, 1}, 2},
        {"a cancel while the conic surface is built", Plain, NoLine, 0, 0, 0.5f, false, {5, 2}, 9},
        {"a cancel while the outer stump is built", Plain, NoLine, 0, 0, 0.5f, false, {6, 1}, 10},
        {"a cancel while the upper part is joined", Plain, NoLine, 0, 0, 0.5f, false, {8, 2}, 12},
        // The last step of the design, once the cap is merged: the cap must
        // not reach the caller.
        {"a cancel while the cap is finished", Plain, NoLine, 0, 0, 0.5f, false, {9, 1, 8}, 15},
    };
    for (const Case& c : cases) {
        topotest::Mesh mesh, outer;
        if (c.mesh == Closed)
            topotest::Tetrahedron(mesh);
        else
            Stump(mesh, c.mesh == Bulged ? Bulge : nullptr, 64, c.mesh == WithIsland);
        if (c.outer)
            Stump(outer, [](double, double) { return 1.0; });
        GMultiLine line;
        if (c.line == Twice) {
            line = TwiceAround();
        } else if (c.line == OpenLine) {
            line.InsertLast(GPointDouble(1, 0, 0), 0.0f);
            line.InsertLast(GPointDouble(0, 1, 0), 0.0f);
            line.InsertLast(GPointDouble(-1, 0, 0), 0.0f);
        }
        Results results;
        CancelAt cancel;
        cancel.results = &results.table;
        cancel.entries = c.cancel.entries;
        cancel.nth = c.cancel.nth;
        cancel.rewind = c.cancel.rewind;
        Thermometer thermometer(100, VtnString("cap"), &cancel, &CancelAt::Shown, false);
        Params p;
        p.v[c.param] = c.value;
        EXPECT_EQ(VtnToothCap::MakeToothCap(*mesh.poly, c.outer ? outer.poly : nullptr,
                                            c.line == NoLine ? nullptr : &line, c.flags, nullptr, p.v, results.table,
                                            c.cancel.nth ? &thermometer : nullptr),
                  c.expected)
            << c.what;
        EXPECT_EQ(results.table.m_Count, 0u) << c.what;
        if (c.line == OpenLine) {
            EXPECT_EQ(line.GetNumber(), 3u);
        }
    }
}

TEST(VtnToothCap, CorrectsTheLineOfABulgingStumpOnACopyAndDesigns)
{
    topotest::Mesh stump;
    Stump(stump, Bulge);
    // An isolated vertex of the caller's stump survives the correction.
    stump.poly->RegisterVertex(new GVertex1(9.0, 9.0, 9.0));
    const unsigned long vertices = stump.poly->m_Vertices.GetCount();
    Results results;
    Params p;
    ASSERT_EQ(VtnToothCap::MakeToothCap(*stump.poly, nullptr, nullptr, VtnToothCap::CorrectLineOnUndercut, nullptr,
                                        p.v, results.table, nullptr),
              0);
    EXPECT_GE(p.v[VtnToothCap::Displacement], p.v[VtnToothCap::Clearance]);
    EXPECT_EQ(stump.poly->m_Vertices.GetCount(), vertices);
    ASSERT_EQ(results.table.m_Count, 1u);
}

TEST(VtnToothCap, ReportsAnOuterSurfaceTheInnerCapWouldMeet)
{
    topotest::Mesh stump, outer;
    Stump(stump);
    // An outer surface waving around the stump: the wall cannot fit in its
    // narrow parts.
    Stump(outer, [](double a, double) { return 0.3 + 0.2 * std::sin(6.0 * a); });
    Results results;
    Params p;
    p.v[VtnToothCap::Thickness] = 0.3f;
    ASSERT_EQ(VtnToothCap::MakeToothCap(*stump.poly, outer.poly, nullptr, VtnToothCap::KeepIntermediates, nullptr,
                                        p.v, results.table, nullptr),
              14);
    GGroup* group = nullptr;
    for (unsigned long i = 0; i < results.table.m_Count; ++i)
        if (auto* g = dynamic_cast<GGroup*>(results.table.GetAt(i)))
            group = g;
    ASSERT_NE(group, nullptr);
    EXPECT_GT(group->m_Children.m_Count, 0u);
}

TEST(VtnToothCap, RefusesAZeroOrNonFiniteInsertionVectorAndParameters)
{
    topotest::Mesh stump;
    Stump(stump);
    Results results;
    Params p;
    GVector3 zero(0, 0, 0), nan(0, std::nan(""), 1);
    EXPECT_THROW(VtnToothCap::MakeToothCap(*stump.poly, nullptr, nullptr, 0, &zero, p.v, results.table, nullptr),
                 E_InconsistentValue);
    EXPECT_THROW(VtnToothCap::MakeToothCap(*stump.poly, nullptr, nullptr, 0, &nan, p.v, results.table, nullptr),
                 E_InconsistentValue);
    p.v[VtnToothCap::Spacer] = std::nanf("");
    EXPECT_THROW(VtnToothCap::MakeToothCap(*stump.poly, nullptr, nullptr, 0, nullptr, p.v, results.table, nullptr),
                 E_InconsistentValue);
    EXPECT_EQ(results.table.m_Count, 0u);
}

// ---------------------------------------------------------------- preparation line tools

TEST(PreparationLine, LongestFreeBorderAndInsertionVector)
{
    topotest::Mesh stump;
    Stump(stump);
    std::unique_ptr<GMultiLine> border(Border(*stump.poly));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->GetNumber(), 65u);
    EXPECT_TRUE(border->IsClosed());
    topotest::Mesh closed;
    topotest::Tetrahedron(closed);
    EXPECT_EQ(Border(*closed.poly), nullptr);

    // Either given sense ends pointing into the stump from its top.
    for (double z : {1.0, -3.0}) {
        TableSimpleOf<GComp> results;
        VtnToothCap cap(results, nullptr);
        cap.m_Stump = stump.poly;
        cap.m_PreparationLine = border.get();
        cap.m_Insertion = GVector3(0, 0, z);
        cap.OrientInsertionVector();
        EXPECT_NEAR(cap.m_Insertion.z, -1.0, 1e-12);
    }
}

TEST(PreparationLine, CleanStumpPassesTheCheckAndNeedsNoCorrection)
{
    topotest::Mesh stump;
    Stump(stump);
    std::unique_ptr<GMultiLine> border(Border(*stump.poly));
    EXPECT_EQ(CheckUndercuts(*stump.poly, *border), 0);

    GMultiLine corrected;
    float displacement = -1.0f;
    GVector3 d(0, 0, -1);
    ASSERT_EQ(VtnToothCap::ModifyPreparationLine(*border, *stump.poly, d, 0.1f, corrected, displacement), 0);
    EXPECT_LT(displacement, 1e-4f);
    for (unsigned long i = 0; i < corrected.GetNumber(); ++i)
        EXPECT_EQ(corrected.GetVertex(i)->color.GetValueF(), 0.0f);
}

TEST(PreparationLine, BulgeIsPushedByTheClearanceAndFadesByATenthPerUnitLength)
{
    topotest::Mesh stump;
    Stump(stump, Bulge);
    std::unique_ptr<GMultiLine> border(Border(*stump.poly));
    EXPECT_EQ(CheckUndercuts(*stump.poly, *border), 2);

    const float clearance = 0.1f;
    GMultiLine corrected;
    float displacement = 0.0f;
    GVector3 d(0, 0, -1);
    ASSERT_EQ(VtnToothCap::ModifyPreparationLine(*border, *stump.poly, d, clearance, corrected, displacement), 0);
    ASSERT_TRUE(corrected.IsClosed());
    // The bulge's tip moved out by the clearance more.
    double tip = 0.0;
    for (unsigned long i = 0; i < stump.poly->m_Vertices.GetCount(); ++i) {
        const GVertex1& v = *stump.poly->m_Vertices.GetAt(i);
        tip = std::max(tip, std::hypot(v.x, v.y) - 1.0);
    }
    ASSERT_GT(tip, 0.05);
    EXPECT_NEAR(displacement, tip + clearance, 0.01);
    double tipValue = 0.0;
    unsigned long pushed = 0, fading = 0;
    for (unsigned long i = 0; i < corrected.GetNumber(); ++i) {
        const double v = corrected.GetVertex(i)->color.GetValueF();
        tipValue = std::max(tipValue, v);
        if (v >= clearance - 1e-6)
            ++pushed;
        else if (v > 0.0)
            ++fading;
    }
    EXPECT_NEAR(tipValue, clearance, 1e-6);
    EXPECT_GT(pushed, 0u);
    EXPECT_GT(fading, 0u);
    // Away from the bulge (the -x side) the line is where it was; nowhere
    // does it move inwards.
    for (unsigned long i = 0; i < corrected.GetNumber(); ++i) {
        const GVertex& v = *corrected.GetVertex(i);
        if (v.x < -0.5) {
            EXPECT_NEAR(std::hypot(v.x, v.y), 1.0, 1e-3);
        }
        EXPECT_GE(std::hypot(v.x, v.y), 1.0 - 1e-3);
    }
    // Forward from the last fully pushed point, each value is the previous
    // one less a tenth of the distance between the points.
    unsigned long faded = 0;
    for (unsigned long i = 1; i < corrected.GetNumber(); ++i) {
        const double before = corrected.GetVertex(i - 1)->color.GetValueF();
        const double v = corrected.GetVertex(i)->color.GetValueF();
        if (before >= clearance - 1e-6 && v > 0.0 && v < clearance - 1e-6) {
            const double gap = GPointDouble::Distance(*corrected.GetVertex(i - 1), *corrected.GetVertex(i));
            EXPECT_NEAR(v, before - 0.1 * gap, 0.01);
            ++faded;
        }
    }
    EXPECT_GT(faded, 0u);
}

TEST(PreparationLine, ALineThatIsNotItsOwnOutlineIsRefused)
{
    topotest::Mesh stump;
    Stump(stump);
    GMultiLine twice = TwiceAround();
    ASSERT_TRUE(twice.IsClosed());
    GMultiLine corrected;
    float displacement = 0.0f;
    GVector3 d(0, 0, -1);
    EXPECT_EQ(VtnToothCap::ModifyPreparationLine(twice, *stump.poly, d, 0.1f, corrected, displacement), 2);
}

TEST(PreparationLine, CementLineRunsAcrossTheStumpByTheMarginWidth)
{
    topotest::Mesh stump;
    Stump(stump);
    std::unique_ptr<GMultiLine> border(Border(*stump.poly));
    TableSimpleOf<GComp> results;
    {
        VtnToothCap cap(results, nullptr);
        cap.m_Flags = VtnToothCap::KeepIntermediates;
        cap.m_Milled = stump.poly;
        cap.m_PreparationLine = border.get();
        cap.m_Insertion = GVector3(0, 0, -1);
        cap.m_Params[VtnToothCap::MarginWidth] = 0.3f;
        ASSERT_EQ(cap.ComputeCementLine(), 0);
        ASSERT_EQ(cap.m_SideDirections.GetCount(), border->GetNumber());
        const auto* sides = static_cast<const GVector3*>(cap.m_SideDirections.GetData());
        for (unsigned long i = 0; i < border->GetNumber(); ++i)
            EXPECT_GT(sides[i].z, 0.9);
    }
    ASSERT_EQ(results.m_Count, 1u);
    auto* cement = dynamic_cast<GMultiLine*>(results.GetAt(0));
    ASSERT_NE(cement, nullptr);
    for (unsigned long i = 0; i < cement->GetNumber(); ++i)
        EXPECT_NEAR(cement->GetVertex(i)->z, 0.3, 0.05);
    results.DeleteAll();
}



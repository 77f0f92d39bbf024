/*
 * Builds small triangle lists by hand, runs them through the rebuild entry points of GPolyhedron
 * and checks the meshes that come back. Most tests pass a list to Rebuild, which lays the corners
 * out as point triples and leaves the result in a Pieces; others call ReadGlPoly, ReadExplodedPoly
 * or RebuildTopology directly to reach other sources and error paths. ExpectSound then checks
 * links and ownership inside a piece, while FreeEdges and Volume measure its shape. The progress
 * test also shares two globals with its callback, which must be set before the run they apply to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"

namespace {

typedef std::array<double, 3> P3;
struct Tri {
    P3 c[3];
    Tri(const P3& a, const P3& b, const P3& d) : c{a, b, d} {}
};

// Owns the meshes of a rebuild result.
struct Pieces {
    // The destructor body hands the raw pointer to DestroyTable first, and the unique_ptr deletes
    // the table object afterwards. With a unique_ptr member and a destructor of its own, the
    // struct can be neither copied nor moved, so the helpers fill one by reference.
    std::unique_ptr<TableSimpleOf<GPolyhedron>> table;
    // Starts at -1, which no count can be, so a rebuild that forgot to store its count would fail
    // a check for 0.
    long suppressed = -1;
    // The table is still null when the call that should have filled it threw, hence the test.
    ~Pieces()
    {
        if (table)
            GPolyhedron::DestroyTable(table.get(), 0);
    }
    // Needs a table: call it only after a rebuild has returned. An empty result is a table with
    // count 0, not a null one.
    unsigned long Count() const { return table->m_Count; }
    GPolyhedron& operator[](unsigned long i) const { return *table->GetAt(i); }
};

// Rebuilds a list of triangles through the point-triple source.
void Rebuild(Pieces& out, const std::vector<Tri>& tris, double tolerance = 0.0, const char16_t* report = nullptr)
{
    // One entry is one corner of three doubles. Triangles are not marked: entries 0-2 are the
    // first, 3-5 the second, so the order of the two loops below matters.
    TableCluster points(3 * sizeof(double), 64);
    for (const Tri& t : tris)
        for (const P3& p : t.c)
            points.New(p.data());
    out.table.reset(GPolyhedron::RebuildTopology(nullptr, report, &points, &out.suppressed, nullptr,
                                                 SoupPointTriplesCode, tolerance));
}

// Signed volume: sums the triple product a . (b x c) of each triangle, six times the volume of the
// tetrahedron it spans with the origin. For Tetra the three faces through A give 0 and {B, C, D}
// gives 1, so the result is 1/6. Turning all the triangles changes the sign, and on an open mesh
// the value depends on where the origin lies.
double Volume(const GPolyhedron& m)
{
    double v = 0.0;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles[i];
        const GVertex1 &a = *t->m_Vertex[0], &b = *t->m_Vertex[1], &c = *t->m_Vertex[2];
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6.0;
}

// Counts triangle sides without a neighbour. A shared edge adds nothing, an edge used once adds 1,
// and an edge where two triangles meet but were not linked adds 2.
unsigned long FreeEdges(const GPolyhedron& m)
{
    unsigned long n = 0;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i)
        for (const GTriangle1* nb : m.m_Triangles[i]->m_Neighbour)
            n += nb == nullptr;
    return n;
}

// Links reciprocal, orientation consistent, work fields cleared, every
// vertex linked to a triangle of its own that uses it.
void ExpectSound(const GPolyhedron& m)
{
    // Starts empty so that the failure message below stays printable even if the check writes no
    // text.
    char text[GPolyhedron::BadIntegrityTextSize] = "";
    EXPECT_EQ(m.BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
    for (unsigned long i = 0; i < m.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.m_Vertices[i];
        EXPECT_EQ(v->m_WorkPtr, nullptr);
        EXPECT_EQ(v->m_WorkInt, 0);
        // ASSERT because the next lines dereference the pointer. In a helper it leaves only
        // ExpectSound; the calling test goes on.
        ASSERT_NE(v->m_Triangle, nullptr);
        // When pieces are joined, triangles and vertices change owner. A link left on the absorbed
        // piece would show here and in the m_Poly check below.
        EXPECT_EQ(v->m_Triangle->m_Poly, &m);
        const GTriangle1* t = v->m_Triangle;
        EXPECT_TRUE(t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v);
    }
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        EXPECT_EQ(m.m_Triangles[i]->m_Link, nullptr);
        EXPECT_EQ(m.m_Triangles[i]->m_Poly, &m);
    }
}

// Swapping the last two corners reverses the direction of all three edges and keeps the first
// corner in place: A, B, C becomes A, C, B.
Tri Flip(const Tri& t)
{
    return {t.c[0], t.c[2], t.c[1]};
}

// These coordinates are exact in both float and double, so equal corners match without any help
// from a tolerance.
const P3 A{0, 0, 0}, B{1, 0, 0}, C{0, 1, 0}, D{0, 0, 1};
// Outward-oriented faces of the unit tetrahedron (volume 1/6).
const std::vector<Tri> Tetra = {{A, C, B}, {A, B, D}, {A, D, C}, {B, C, D}};

// Closed UV sphere of radius 1, outward triangles.
std::vector<Tri> Sphere(int rings, int sectors)
{
    // The poles are returned as exact constants, since sin(pi) is not exactly 0 in floating point.
    // Taking s modulo sectors makes the last column repeat the first bit for bit, so the seam
    // closes without a tolerance.
    auto at = [&](int r, int s) -> P3 {
        if (r == 0)
            return {0, 0, 1};
        if (r == rings)
            return {0, 0, -1};
        const double th = M_PI * r / rings, ph = 2 * M_PI * (s % sectors) / sectors;
        return {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
    };
    std::vector<Tri> out;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            // At the north pole at(r, s) and at(r, s + 1) are the same point, so this half of the
            // quad would have no area.
            if (r != 0)
                out.push_back({at(r, s), at(r + 1, s), at(r, s + 1)});
            // Likewise at the south pole, where both points of ring r + 1 coincide. In total there
            // are 2 * sectors * (rings - 1) triangles, for example 2 * 48 * 23 = 2208 for
            // Sphere(24, 48).
            if (r != rings - 1)
                out.push_back({at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    return out;
}

// Binary mode keeps the \r\n pairs as they are on any platform, which the exact comparison of the
// report needs.
std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / name;
}

}  // namespace

TEST(SoupRebuild, TetrahedronInAnyOrderAndOrientationBecomesOneConsistentClosedPiece)
{
    // next_permutation stops after the last order in sorted sequence, so the list must start
    // sorted to go through all 24. With 16 flip patterns each, that makes 384 soups.
    std::vector<int> order = {0, 1, 2, 3};
    do {
        // Bit k of flips turns the k-th triangle added: 5 is binary 0101 and turns the first and
        // the third.
        for (int flips = 0; flips < 16; ++flips) {
            std::vector<Tri> tris;
            for (int k = 0; k < 4; ++k)
                tris.push_back(flips & (1 << k) ? Flip(Tetra[order[k]]) : Tetra[order[k]]);
            Pieces r;
            Rebuild(r, tris);
            // ASSERT, because r[0] below must exist.
            ASSERT_EQ(r.Count(), 1u);
            EXPECT_EQ(r.suppressed, 0);
            EXPECT_EQ(r[0].m_Triangles.GetCount(), 4u);
            EXPECT_EQ(r[0].m_Vertices.GetCount(), 4u);
            EXPECT_EQ(FreeEdges(r[0]), 0u);
            // Which way round the whole piece ends up depends on the input, so only the size of
            // the volume is checked. Triangles that disagreed would partly cancel and give a
            // smaller value.
            EXPECT_NEAR(std::fabs(Volume(r[0])), 1.0 / 6.0, 1e-12);
            ExpectSound(r[0]);
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(SoupRebuild, ShuffledSphereWithFlippedTrianglesGivesOneClosedPiece)
{
    std::vector<Tri> tris = Sphere(24, 48);
    // A fixed seed repeats the same soup on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::shuffle(tris.begin(), tris.end(), rng);
    for (Tri& t : tris)
        if (rng() % 3 == 0)
            t = Flip(t);
    Pieces r;
    Rebuild(r, tris);
    ASSERT_EQ(r.Count(), 1u);
    EXPECT_EQ(r.suppressed, 0);
    EXPECT_EQ(r[0].m_Triangles.GetCount(), tris.size());
    // Two poles plus 23 inner rings of 48 points. More vertices would mean that some corners were
    // not welded.
    EXPECT_EQ(r[0].m_Vertices.GetCount(), 2u + 23u * 48u);
    EXPECT_EQ(FreeEdges(r[0]), 0u);
    ExpectSound(r[0]);
}

TEST(SoupRebuild, ThirdTriangleJoinsTwoPiecesTurningTheDisagreeingOne)
{
    const P3 E{1, 1, 0}, F{2, 0, 0};
    // Two separate triangles, then one sharing an edge with each; the
    // second piece runs against the joining triangle.
    const std::vector<Tri> separate = {{A, B, C}, {B, F, E}};
    Pieces two;
    // The two triangles touch only at B, and a common corner without a common edge does not join
    // pieces.
    Rebuild(two, separate);
    EXPECT_EQ(two.Count(), 2u);

    // ABC runs along B-C from B to C, and the flipped second triangle runs from B to E. Joiner {C,
    // B, E} runs C to B, which agrees with the first, but B to E, which clashes with the second;
    // {C, E, B} is the reverse. So whichever joiner is used, exactly one side has to be turned.
    for (const Tri& joiner : {Tri{C, B, E}, Tri{C, E, B}}) {
        Pieces r;
        Rebuild(r, {{A, B, C}, Flip({B, F, E}), joiner});
        ASSERT_EQ(r.Count(), 1u);
        EXPECT_EQ(r[0].m_Triangles.GetCount(), 3u);
        // A, B, C, E and F. The first two triangles both touch B, which must end up as one vertex
        // after the join.
        EXPECT_EQ(r[0].m_Vertices.GetCount(), 5u);
        // Three triangles have 9 sides, and the two shared edges use up 4 of them.
        EXPECT_EQ(FreeEdges(r[0]), 5u);
        ExpectSound(r[0]);
    }
}

TEST(SoupRebuild, DropsBadTrianglesCountsThemAndReportsTheExactTexts)
{
    const std::filesystem::path report = TempPath("soup-report.txt");
    // Removes a report left by an earlier run, so that its text cannot be taken for this one's.
    std::filesystem::remove(report);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const P3 E{0, -1, 0};
    // The order counts: {A, B, C} and {A, B, E} must come before {B, A, {0, 0, 2}} to fill both
    // sides of edge A-B. In the last entry the third corner lies 0.0005 from the first, within the
    // tolerance of 0.001, so two corners become one.
    const std::vector<Tri> tris = {
        {A, B, C},
        {A, B, C},           // duplicate
        {B, A, C},           // duplicate the other way round
        {A, B, {2, 0, 0}},   // corners on a line
        {A, B, E},           // a second triangle on edge A-B
        {B, A, {0, 0, 2}},   // a third one on that edge
        {{nan, 0, 0}, B, D}, // NaN
        {{inf, 0, 0}, B, D}, // infinite: the octree cannot hold it
        {{5, 5, 5}, {6, 5, 5}, {5.0004, 5.0003, 5}},  // aligned once welded
    };
    Pieces r;
    // The temporary VtnString lives until the end of the full expression, so its m_Wide pointer
    // stays valid during the call.
    Rebuild(r, tris, 0.001, VtnString(report.string().c_str()).m_Wide);
    // Two duplicates, one collinear, one third on an edge, two not finite and one flattened by
    // welding; the other two of the nine stay.
    EXPECT_EQ(r.suppressed, 7);
    ASSERT_EQ(r.Count(), 1u);
    EXPECT_EQ(r[0].m_Triangles.GetCount(), 2u);
    ExpectSound(r[0]);

    // The texts follow the input order and show the corners as given: the turned duplicate starts
    // with 1,0,0, and the welded triangle still shows 5.0004,5.0003,5.
    const std::string expected =
        "This triangle is duplicated more than once\r\n0,0,0\r\n1,0,0\r\n0,1,0\r\n"
        "It has been suppressed from the polyhedron\r\n\r\n"
        "This triangle is duplicated more than once\r\n1,0,0\r\n0,0,0\r\n0,1,0\r\n"
        "It has been suppressed from the polyhedron\r\n\r\n"
        "This triangle has 3 vertice aligned\r\n0,0,0\r\n1,0,0\r\n2,0,0\r\n"
        "It has been suppressed from the polyhedron\r\n\r\n"
        "The edge defined by coordinates;\r\n1,0,0 and 0,0,0\r\n"
        "has more than 2 neighbors. Suppressing the triangle:\r\n1,0,0\r\n0,0,0\r\n0,0,2\r\n\r\n"
        "Triangle has some infinite coordinates\r\nnan,0,0\r\n1,0,0\r\n0,0,1\r\n"
        "It has been suppressed from the polyhedron\r\n\r\n"
        "Triangle has some infinite coordinates\r\ninf,0,0\r\n1,0,0\r\n0,0,1\r\n"
        "It has been suppressed from the polyhedron\r\n\r\n"
        "This triangle has 3 vertices aligned (nearly to accuracy)\r\n5,5,5\r\n6,5,5\r\n5.0004,5.0003,5\r\n"
        "It has been suppressed from the polyhedron\r\n\r\n";
    EXPECT_EQ(ReadAll(report), expected);
    std::filesystem::remove(report);
}

TEST(SoupRebuild, WithoutReportNameNothingIsWrittenAndAnEmptySourceGivesAnEmptyTable)
{
    Pieces bad;
    Rebuild(bad, {{A, B, {2, 0, 0}}});
    // When its only triangle is dropped, no empty piece is left in the table.
    EXPECT_EQ(bad.Count(), 0u);
    EXPECT_EQ(bad.suppressed, 1);

    Pieces none;
    Rebuild(none, {});
    EXPECT_EQ(none.Count(), 0u);
    // The count is set to 0 even when there is nothing to read.
    EXPECT_EQ(none.suppressed, 0);
}

// Three faces of the tetrahedron close the fan around D, so the fifth triangle cannot join that
// vertex although the point is the same. It gets a D of its own: 4 and 3 vertices, not 7 points
// sharing one.
TEST(SoupRebuild, CornerAtAClosedVertexGetsANewVertex)
{
    std::vector<Tri> tris = Tetra;
    tris.push_back({D, {1, 0, 1}, {0, 1, 1}});
    Pieces r;
    Rebuild(r, tris);
    ASSERT_EQ(r.Count(), 2u);
    EXPECT_EQ(r[0].m_Triangles.GetCount(), 4u);
    EXPECT_EQ(r[0].m_Vertices.GetCount(), 4u);
    EXPECT_EQ(r[1].m_Triangles.GetCount(), 1u);
    EXPECT_EQ(r[1].m_Vertices.GetCount(), 3u);
    ExpectSound(r[1]);
}

TEST(SoupRebuild, ToleranceWeldsWithoutTouchingTheGlobalAccuracy)
{
    const float before = Util1::AbsoluteAccuracyGet();
    const P3 E{0, -1, 0};
    // The first corner of the second triangle is 0.005 from B. Within 0.01 it becomes B, so the
    // triangles share edge A-B and 4 vertices remain; with tolerance 0 they share only A and stay
    // apart.
    const std::vector<Tri> near = {{A, B, C}, {{1.004, 0.003, 0}, A, E}};
    Pieces loose;
    Rebuild(loose, near, 0.01);
    EXPECT_EQ(Util1::AbsoluteAccuracyGet(), before);
    ASSERT_EQ(loose.Count(), 1u);
    EXPECT_EQ(loose[0].m_Vertices.GetCount(), 4u);

    Pieces strict;
    Rebuild(strict, near, 0.0);
    EXPECT_EQ(strict.Count(), 2u);

    // Tolerance 0 welds within the global absolute accuracy.
    Pieces global;
    // Half the global accuracy away from B, so the corner still welds and the shared edge joins
    // the two triangles.
    Rebuild(global, {{A, B, C}, {{1 + before / 2, 0, 0}, A, E}}, 0.0);
    EXPECT_EQ(global.Count(), 1u);
}

TEST(SoupRebuild, GlArraysReadIndexFormsAndDropBadIndices)
{
    const double dv[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float fv[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int32_t i32[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    const int32_t oneBased[] = {1, 3, 2, 1, 2, 4, 1, 4, 3, 2, 3, 4};
    const int16_t i16[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    // Four vertices allow indices 0 to 3, so the 4 and the -1 each cost their triangle. The two
    // left, {0, 2, 1} and {1, 2, 3}, share edge 1-2 and still form one piece.
    const int32_t bad[] = {0, 2, 1, 0, 1, 4, -1, 3, 2, 1, 2, 3};
    struct Case {
        const char* name;
        const void* vertices;
        long isDouble;
        const void* indices;
        long is32;
        bool oneBased;
        unsigned long pieces, triangles;
        long suppressed;
    } cases[] = {
        {"doubles, 32-bit", dv, 1, i32, 1, false, 1, 4, 0},
        {"floats, 16-bit", fv, 0, i16, 0, false, 1, 4, 0},
        {"one-based", dv, 1, oneBased, 1, true, 1, 4, 0},
        {"indices outside the vertices", dv, 1, bad, 1, false, 1, 2, 2},
    };
    for (const Case& c : cases) {
        long suppressed = -1;
        Pieces r;
        r.table.reset(GPolyhedron::ReadGlPoly(c.vertices, c.isDouble, 4, c.indices, c.is32, 4, c.oneBased,
                                              static_cast<char*>(nullptr), suppressed, nullptr, 0.0f));
        ASSERT_EQ(r.Count(), c.pieces) << c.name;
        EXPECT_EQ(r[0].m_Triangles.GetCount(), c.triangles) << c.name;
        EXPECT_EQ(suppressed, c.suppressed) << c.name;
    }

    // Without indices: vertices 0-1-2, 3-4-5.
    const double loose[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 6, 0, 0, 5, 1, 0};
    long suppressed = -1;
    Pieces r;
    r.table.reset(GPolyhedron::ReadGlPoly(loose, 1, 6, nullptr, 1, 2, false, static_cast<char*>(nullptr),
                                          suppressed, nullptr, 0.0f));
    ASSERT_EQ(r.Count(), 2u);
    // Of two pieces equal in size, the one read later comes first in the table.
    EXPECT_DOUBLE_EQ(r[1].m_Triangles[0]->m_Vertex[0]->x, 0.0);
    EXPECT_DOUBLE_EQ(r[0].m_Triangles[0]->m_Vertex[0]->x, 5.0);
}

TEST(SoupRebuild, BadCodesAndFilesRaiseTheirErrors)
{
    // Shared by the calls below; none of them is expected to return a count.
    long suppressed = 0;
    for (unsigned code : {0u, 9u, 99u, 103u})
        EXPECT_THROW(GPolyhedron::ReadExplodedPoly(VtnString("x.stl"), VtnString(""), suppressed, nullptr, code, 0),
                     E_UnknownFormat)
            << code;
    const std::string missing = TempPath("no-such-file.stl").string();
    EXPECT_THROW(GPolyhedron::ReadExplodedPoly(VtnString(missing.c_str()), VtnString(""), suppressed, nullptr,
                                               SoupStlBinary, 0),
                 E_ImpossibleToOpenFile);

    // A report that cannot be created names the report file.
    const double dv[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    char report[] = "/nonexistent-folder/report.txt";
    // EXPECT_THROW checks only the type; a try block is needed to look at the message.
    try {
        GPolyhedron::ReadGlPoly(dv, 1, 3, nullptr, 1, 1, false, report, suppressed, nullptr, 0.0f);
        ADD_FAILURE() << "no exception";
    } catch (const E_ImpossibleToOpenFile& e) {
        EXPECT_NE(std::string(e.m_Message).find("report.txt"), std::string::npos) << e.m_Message;
    }
}

namespace {

// Last accuracy seen by the callback. The test resets it to 0 first, so a callback that never ran
// does not match a nonzero accuracy.
float g_AccuracySeen = 0.0f;
// Progress value from which the callback asks for a cancel; 0 means never.
double g_CancelAt = 0.0;

// Called by the thermometer with itself as argument. It only raises the cancel flag; the running
// rebuild has to notice it and throw E_Escape.
void WatchAndCancel(Thermometer& t)
{
    g_AccuracySeen = Util1::AbsoluteAccuracyGet();
    if (g_CancelAt > 0.0 && t.m_Value.load() >= g_CancelAt)
        t.m_Cancel = 1;
}

}  // namespace

TEST(SoupRebuild, ProgressSeesTheGlobalAccuracyUnchangedAndACancelFreesEverything)
{
    const std::vector<Tri> tris = Sphere(16, 32);
    const float before = Util1::AbsoluteAccuracyGet();

    g_AccuracySeen = 0.0f;
    g_CancelAt = 0.0;
    {
        Thermometer therm(100, VtnString("rebuild"), nullptr, WatchAndCancel, true);
        TableCluster points(3 * sizeof(double), 64);
        for (const Tri& t : tris)
            for (const P3& p : t.c)
                points.New(p.data());
        long suppressed = -1;
        Pieces r;
        r.table.reset(GPolyhedron::RebuildTopology(nullptr, nullptr, &points, &suppressed, &therm,
                                                   SoupPointTriplesCode, 0.01));
        EXPECT_EQ(r.Count(), 1u);
        EXPECT_EQ(g_AccuracySeen, before);
    }

    // A cancel half-way ends the rebuild with E_Escape and leaves nothing
    // behind (the sanitizer build checks the leaks).
    g_CancelAt = 50.0;
    const std::filesystem::path p = TempPath("cancel.stl");
    {
        // Builds a binary STL in memory: an 80-byte header, a 4-byte count, then 50 bytes per
        // triangle. The 960 triangles make 84 + 48000 bytes.
        std::string bin(80, '\0');
        const uint32_t n = static_cast<uint32_t>(tris.size());
        bin.append(reinterpret_cast<const char*>(&n), 4);
        for (const Tri& t : tris) {
            float rec[12] = {};
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j)
                    rec[3 + 3 * k + j] = static_cast<float>(t.c[k][j]);
            bin.append(reinterpret_cast<const char*>(rec), sizeof rec);
            bin.append(2, '\0');
        }
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(p, std::ios::binary) << bin;
    }
    Thermometer therm(100, VtnString("rebuild"), nullptr, WatchAndCancel, true);
    long suppressed = -1;
    EXPECT_THROW(GPolyhedron::ReadExplodedPoly(VtnString(p.string().c_str()), VtnString(""), suppressed, &therm,
                                               SoupStlUnknown, 0.01f),
                 E_Escape);
    // The global accuracy must also be unchanged after leaving through an exception.
    EXPECT_EQ(Util1::AbsoluteAccuracyGet(), before);
    std::filesystem::remove(p);
    // Switches the cancel off again, so that a later run with this callback is not stopped.
    g_CancelAt = 0.0;
}

TEST(SoupRebuild, IndexedVerticesKeepANormalOnlyWhereTheWeldedCopiesAgree)
{
    // Each corner of the tetrahedron twice; the second copy of A carries a
    // normal at a right angle to the first one's.
    const P3 corners[4] = {A, B, C, D};
    TableCluster vertices(sizeof(GVertex1), 16);
    for (int copy = 0; copy < 2; ++copy)
        for (int k = 0; k < 4; ++k) {
            GVertex1 v(corners[k][0], corners[k][1], corners[k][2]);
            v.NormalCompressedSet(copy == 1 && k == 0 ? GVector3(0, 1, 0) : GVector3(1, 0, 0), 1);
            v.u = static_cast<int16_t>(100 + k);
            vertices.New(&v);
        }
    TableCluster triangles(3 * sizeof(int32_t), 16);
    // Taken modulo 4 these are the faces of Tetra. They mix both copies of the corners, so the
    // mesh closes only if equal positions are welded, and both copies of A are used.
    const int32_t faces[4][3] = {{0, 2, 1}, {4, 1, 3}, {0, 7, 6}, {5, 2, 3}};
    for (const auto& f : faces)
        triangles.New(f);
    SoupIndexedVertices source = {4, &vertices, &triangles};
    long suppressed = -1;
    Pieces r;
    r.table.reset(GPolyhedron::RebuildTopology(nullptr, nullptr, &source, &suppressed, nullptr,
                                               SoupIndexedVerticesCode, 0.0));
    ASSERT_EQ(r.Count(), 1u);
    EXPECT_EQ(suppressed, 0);
    ASSERT_EQ(r[0].m_Vertices.GetCount(), 4u);
    ExpectSound(r[0]);
    for (unsigned long i = 0; i < 4; ++i) {
        const GVertex1* v = r[0].m_Vertices[i];
        const bool atA = v->x == 0 && v->y == 0 && v->z == 0;
        // Comparing two truth values checks both directions: the normal is gone at A, where the
        // copies clash, and kept at the other three corners.
        EXPECT_EQ(v->NormalCompressedType() == -1, atA) << i;
        EXPECT_GE(v->u, 100);
    }

    // A triangle naming a vertex that does not exist is dropped and counted.
    const int32_t bad[3] = {0, 1, 8};
    triangles.New(bad);
    // The source carries its own triangle count, so adding to the table alone is not enough.
    source.triangleCount = 5;
    Pieces dropped;
    dropped.table.reset(GPolyhedron::RebuildTopology(nullptr, nullptr, &source, &suppressed, nullptr,
                                                     SoupIndexedVerticesCode, 0.0));
    EXPECT_EQ(suppressed, 1);
}

TEST(SoupRebuild, NonOrientableAndPinchedInputStaysConsistent)
{
    // A Moebius band: no orientation fits every edge, so one seam edge is
    // left free while every link made agrees.
    std::vector<Tri> band;
    const int n = 24;
    auto at = [&](int i, int side) -> P3 {
        // Half of u turns the strip by only 180 degrees in one round, which puts side 0 where side
        // 1 began.
        const double u = 2 * M_PI * i / n, w = side ? 0.3 : -0.3;
        const double r = 1 + w * std::cos(u / 2);
        return {r * std::cos(u), r * std::sin(u), w * std::sin(u / 2)};
    };
    for (int i = 0; i < n; ++i) {
        const bool wrap = i == n - 1;
        const P3 a = at(i, 0), b = at(i, 1);
        // The last quad takes its end points from column 0 with the sides swapped. Computing
        // column n would give the same points only up to rounding, and this way they match
        // exactly.
        const P3 c = wrap ? at(0, 1) : at(i + 1, 0), d = wrap ? at(0, 0) : at(i + 1, 1);
        band.push_back({a, c, b});
        band.push_back({b, c, d});
    }
    std::shuffle(band.begin(), band.end(), std::mt19937(5));
    Pieces r;
    Rebuild(r, band);
    ASSERT_EQ(r.Count(), 1u);
    EXPECT_EQ(r.suppressed, 0);
    EXPECT_EQ(r[0].m_Triangles.GetCount(), band.size());
    // The rim has 2 edges per quad, 48 in all. The unlinked seam edge counts once for each of its
    // two triangles, which gives 50.
    EXPECT_EQ(FreeEdges(r[0]), 2u * n + 2u);
    ExpectSound(r[0]);

    // Two triangles meeting at one vertex only: two pieces, each with its
    // own copy of that vertex.
    Pieces pinched;
    Rebuild(pinched, {{A, B, C}, {A, {-1, 0, 0}, {0, -1, 0}}});
    ASSERT_EQ(pinched.Count(), 2u);
    for (unsigned long i = 0; i < 2; ++i) {
        EXPECT_EQ(pinched[i].m_Vertices.GetCount(), 3u);
        ExpectSound(pinched[i]);
    }
}

/*
 * Pins down what BadIntegrity reports about a mesh: its result, the wording of its messages and
 * which violation comes first. Typically a test builds a mesh through topotest, damages a link,
 * flag or coordinate by hand, and compares the text that Check returns, with Hex rebuilding the
 * addresses inside the messages. The last test uses 80000 triangles to hold the parallel walk to
 * the outcome of the ordered one.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/Message1.h"
#include "core/runtime/Util1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

using topotest::Mesh;

namespace {

// The messages print addresses as upper-case hexadecimal without prefix or padding; %p, whose form
// depends on the platform, might not match.
std::string Hex(const void* p)
{
    char b[32];
    std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return b;
}

// Runs the check with a text buffer and no sink. A nonzero duplicates adds the search for vertices
// at equal positions; result may be left null when only the text matters.
std::string Check(const GPolyhedron& poly, long duplicates, long* result = nullptr)
{
    char text[GPolyhedron::BadIntegrityTextSize];
    std::memset(text, 0, sizeof text);
    const long r = poly.BadIntegrity(nullptr, text, nullptr, duplicates);
    if (result != nullptr)
        *result = r;
    return text;
}

// Two triangles sharing the edge 1-2: t0 = (0, 1, 2), t1 = (2, 1, 3).
void Pair(Mesh& m)
{
    // The shared edge is t0's edge 1 and t1's edge 0, run in opposite directions (1 to 2, 2 to 1).
    // The damage cases below rely on these edge numbers.
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
}

}  // namespace

TEST(BadIntegrity, MeshesBuiltThroughRegistrationAndLinksPass)
{
    Mesh grid;
    topotest::Grid(grid, 6);
    long r = -1;
    EXPECT_EQ(Check(*grid.poly, 1, &r), "");
    EXPECT_EQ(r, 0);
    ASSERT_NE(grid.t[0]->m_Neighbour[2], nullptr);  // the fixture really is linked

    Mesh tetra;
    topotest::Tetrahedron(tetra);
    EXPECT_EQ(tetra.poly->BadIntegrity(nullptr, nullptr, nullptr, 1), 0);

    GPolyhedron empty;
    EXPECT_EQ(Check(empty, 1, &r), "");
    EXPECT_EQ(r, 0);
}

TEST(BadIntegrity, IdenticalVerticesGiveTheExactMessageAndStopThere)
{
    Mesh m;
    // t0 is sound; t1 has corners 0 and 1 equal within the relative
    // tolerance; t2 is its own neighbour and is never reached.
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {5, 5, 5.0000000000001}, {6, 5, 5}},
                    {{0, 1, 2}, {3, 4, 5}, {0, 2, 5}});
    // A second fault further on: if the walk went past triangle 1, the text would no longer match.
    m.t[2]->m_Neighbour[1] = m.t[2];
    GTriangle1* t = m.t[1];
    const std::string expected = "Error : triangle number 1 " + Hex(t) + " has two identical vertices !\r\n" +
                                 "  5.000000,5.000000,5.000000 vertex " + Hex(m.v[3]) + "\r\n" +
                                 "  5.000000,5.000000,5.000000 vertex " + Hex(m.v[4]) + "\r\n" +
                                 "  6.000000,5.000000,5.000000 vertex " + Hex(m.v[5]);
    EXPECT_EQ(Check(*m.poly, 0), expected);
}

TEST(BadIntegrity, EachLinkViolationHasItsMessage)
{
    // The message has to open with start and hold contains somewhere; the split leaves out the
    // addresses between them, which change from run to run.
    struct Case {
        const char* name;
        void (*damage)(Mesh&);
        const char* start;
        const char* contains;
    } cases[] = {
        {"one-sided link to a triangle without the edge",
         [](Mesh& m) { m.t[0]->m_Neighbour[0] = m.t[1]; }, "Topological error : The triangle number 0 ",
         " edge 0 do not have 2 common vertices:\r\n 0.000000,0.000000,0.000000\r\n and 1.000000,0.000000,0.000000"
         "\r\n with its neighbor number 1 "},
        {"link not given back", [](Mesh& m) { m.t[1]->m_Neighbour[0] = nullptr; },
         "Topological error : The triangle number 0 ",
         " edge 1\r\n 1.000000,0.000000,0.000000\r\n - 0.000000,1.000000,0.000000\r\n has a non reciprocal link "
         "with triangle number 1 "},
        {"edge flags differ", [](Mesh& m) { m.t[0]->SetEdgeFlag(1, 1); },
         "Contour attribut error : The triangle number 0 ", " has a non reciprocal CONTOUR ATTRIBUTE with triangle "
                                                           "number 1 "},
        {"neighbour runs the edge the same way",
         [](Mesh& m) {
             // t1 flipped in place, links forced both ways.
             GTriangle1* t1 = m.t[1];
             // t1 becomes (1, 2, 3), whose edge 0 runs from 1 to 2 just like t0's edge 1. Setting
             // its link again keeps the pair reciprocal, so that the direction is the one rule
             // broken.
             std::swap(t1->m_Vertex[0], t1->m_Vertex[1]);
             t1->m_Neighbour[0] = m.t[0];
         },
         "Topological error : The triangle number 0 ", " do not turn the same way as its neighbor : triangle number 1 "},
    };
    for (const Case& c : cases) {
        Mesh m;
        Pair(m);
        c.damage(m);
        long r = 0;
        const std::string text = Check(*m.poly, 0, &r);
        EXPECT_EQ(r, 1) << c.name;
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << c.name << "\n" << text;
        EXPECT_NE(text.find(c.contains), std::string::npos) << c.name << "\n" << text;
    }
}

// A triangle and its flipped copy share all three edges: every neighbour
// slot names the same triangle, each link being sound on its own.
TEST(BadIntegrity, ADoubleSidedTriangleHasTwoIdenticalNeighbours)
{
    Mesh m;
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
    ASSERT_EQ(m.t[0]->m_Neighbour[0], m.t[1]);
    ASSERT_EQ(m.t[0]->m_Neighbour[2], m.t[1]);
    // t0's edges 0-1, 1-2 and 2-0 are t1's edges 2, 1 and 0 reversed, so the same address is
    // expected on all three lines.
    const std::string n = Hex(m.t[1]);
    EXPECT_EQ(Check(*m.poly, 0), "Topological error : triangle number 0 " + Hex(m.t[0]) +
                                     " has two identical neighbors !\r\n  0.000000,0.000000,0.000000 neighbor " +
                                     n + "\r\n  1.000000,0.000000,0.000000 neighbor " + n +
                                     "\r\n  0.000000,1.000000,0.000000 neighbor " + n);
}

TEST(BadIntegrity, NonFiniteCoordinatesFailBeforeReachingTheDuplicateSearch)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Mesh m;
        Pair(m);
        // Vertex 3 is used by t1 alone, so triangle 0 passes and the message must name triangle 1.
        // NaN is unordered against every number, so a search comparing positions could not place
        // it.
        m.v[3]->y = bad;
        long r = 0;
        const std::string text = Check(*m.poly, 1, &r);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(text.rfind("Error : triangle number 1 " + Hex(m.t[1]) + " has infinite coordinate!\r\n", 0), 0u)
            << text;
    }
}

TEST(BadIntegrity, DuplicatedPositionsFailOnlyWhenAsked)
{
    Mesh m;
    // Two separate triangles; vertex 3 lies on vertex 1.
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
    EXPECT_EQ(m.poly->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
    long r = 0;
    EXPECT_EQ(Check(*m.poly, 1, &r), "Error: the vertex at coordinate (1.000000,0.000000,0.000000) is duplicated "
                                     "twice :\r\n At address " +
                                         Hex(m.v[3]) + " and\r\n at address " + Hex(m.v[1]));
    EXPECT_EQ(r, 1);
    // The mesh vertices' own work fields are not borrowed.
    EXPECT_EQ(m.v[1]->m_WorkPtr, nullptr);
}

TEST(BadIntegrity, TextGoesToTheSinkAndStaysWithinTheBoundedBuffer)
{
    Mesh m;
    // Coordinates of 300 digits would make an unbounded message thousands of
    // characters long.
    topotest::Build(m, {{1e300, 1e300, 1e300}, {1e300, 1e300, 1e300}, {-1e300, 2e300, 3e300}}, {{0, 1, 2}});
    // The lambda captures nothing, so it can only write to a variable of static storage; being
    // static, it has to be cleared before each use.
    static std::string seen;
    seen.clear();
    Message1 sink(nullptr, [](Message1& s) { seen = s.m_Text; });
    // The 16 extra bytes are a guard filled with x: the terminator must fall on the last byte of
    // the stated size, and the byte after it stay untouched.
    char text[GPolyhedron::BadIntegrityTextSize + 16];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(m.poly->BadIntegrity(&sink, text, nullptr, 0), 1);
    EXPECT_EQ(std::strlen(text), GPolyhedron::BadIntegrityTextSize - 1u);
    EXPECT_EQ(text[GPolyhedron::BadIntegrityTextSize], 'x');
    EXPECT_EQ(seen, text);

    seen.clear();
    EXPECT_EQ(m.poly->BadIntegrity(&sink, nullptr, nullptr, 0), 1);  // the sink alone still gets the text
    EXPECT_EQ(seen.rfind("Error : triangle number 0 ", 0), 0u);
}

// Large meshes are checked in stretches on the worker pool: the violation
// reported must still be the first in table order, the one the walk with
// the duplicate search (always in order) stops at.
TEST(BadIntegrity, LargeMeshesReportTheFirstViolationInTableOrder)
{
    Mesh m;
    topotest::Grid(m, 200);  // 80000 triangles
    const unsigned long count = m.poly->m_Triangles.GetCount();
    ASSERT_EQ(count, 80000u);
    long r = -1;
    EXPECT_EQ(Check(*m.poly, 0, &r), "");
    EXPECT_EQ(r, 0);

    // Two damaged triangles far apart; the later one damaged first.
    m.t[70001]->m_Neighbour[0] = m.t[70001];
    m.t[30000]->SetEdgeFlag(1, 1);
    // Asking for duplicates forces the walk in table order, which supplies the reference text; the
    // parallel walk must then give the same one, although another stretch may meet the later fault
    // first.
    const std::string inOrder = Check(*m.poly, 1, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(inOrder.rfind("Contour attribut error : The triangle number 30000 ", 0), 0u) << inOrder;
    EXPECT_EQ(Check(*m.poly, 0, &r), inOrder);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(m.poly->BadIntegrity(nullptr, nullptr, nullptr, 0), 1);

    m.t[30000]->SetEdgeFlag(1, 0);
    const std::string later = Check(*m.poly, 0, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(later, Check(*m.poly, 1));
    // t70000 still links to t70001 across their diagonal without being linked back, so 70001 may
    // appear as the neighbour in the message; hence a search in the whole text and not a prefix
    // test.
    EXPECT_NE(later.find("triangle number 70001 "), std::string::npos) << later;
}

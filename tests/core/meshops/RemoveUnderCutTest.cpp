#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "RevolutionTestMesh.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/UndercutRay.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/TableOfBit.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

// A stem of radius 0.5 under a cap of radius 1.5, open at the stem's foot:
// seen from above, the stem and the cap's underside (rising from 0.8 at the
// stem to 1.0 at the rim) are hidden; the rim runs up to 1.3, the dome to 1.5.
void Mushroom(topotest::Mesh& m)
{
    revolution_test::Revolution(m,
                                {{0.5, 0.0}, {0.5, 0.2}, {0.5, 0.4}, {0.5, 0.6}, {0.5, 0.8}, {0.75, 0.85},
                                 {1.0, 0.9}, {1.25, 0.95}, {1.5, 1.0}, {1.5, 1.15}, {1.5, 1.3}, {1.2, 1.4},
                                 {0.8, 1.47}, {0.4, 1.5}, {0.0, 1.5}},
                                24);
}

const GVector3 Down(0.0, 0.0, -1.0);

std::vector<GPointDouble> Positions(const GPolyhedron& p)
{
    std::vector<GPointDouble> out;
    for (unsigned long i = 0; i < p.m_Vertices.GetCount(); ++i)
        out.emplace_back(*p.m_Vertices.GetAt(i));
    return out;
}

bool Same(const std::vector<GPointDouble>& a, const std::vector<GPointDouble>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
            return false;
    return true;
}

}  // namespace

TEST(RemoveUnderCut, ComputationFillsOneBitPerVertexAndKeepsTheGeometry)
{
    topotest::Mesh m;
    Mushroom(m);
    const auto before = Positions(*m.poly);
    TableOfBit bits;
    ASSERT_EQ(m.poly->RemoveUnderCut(Down, nullptr, &bits), 0);
    EXPECT_EQ(bits.GetBitCount(), before.size());
    EXPECT_TRUE(Same(Positions(*m.poly), before));
    // The dome is visible; the stem, under the cap, is not.
    for (unsigned long i = 0; i < before.size(); ++i) {
        const double r = std::hypot(before[i].x, before[i].y);
        if (before[i].z > 1.35) {
            EXPECT_TRUE(bits.GetBit(i)) << i;
        }
        if (r < 0.6 && before[i].z < 0.7) {
            EXPECT_FALSE(bits.GetBit(i)) << i;
        }
    }
}

TEST(RemoveUnderCut, TablesOfAllOnesOrOfAnotherSizeMoveNothing)
{
    topotest::Mesh m;
    Mushroom(m);
    const auto before = Positions(*m.poly);
    TableOfBit wrong(before.size() + 1);
    EXPECT_EQ(m.poly->RemoveUnderCut(Down, nullptr, &wrong), 1);
    EXPECT_TRUE(Same(Positions(*m.poly), before));
    TableOfBit ones(before.size());
    for (unsigned long i = 0; i < before.size(); ++i)
        ones.SetBit(i, true);
    ASSERT_EQ(m.poly->RemoveUnderCut(Down, nullptr, &ones), 0);
    EXPECT_TRUE(Same(Positions(*m.poly), before));
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
        EXPECT_EQ(m.poly->m_Vertices.GetAt(i)->GetAttribSelect(), 0u);
}

TEST(RemoveUnderCut, ZeroOrNonFiniteDirectionAndEmptyMeshes)
{
    topotest::Mesh m;
    Mushroom(m);
    const auto before = Positions(*m.poly);
    EXPECT_EQ(m.poly->RemoveUnderCut(GVector3(0, 0, 0), nullptr, nullptr), 1);
    EXPECT_EQ(m.poly->RemoveUnderCut(GVector3(0, std::nan(""), -1), nullptr, nullptr), 1);
    EXPECT_TRUE(Same(Positions(*m.poly), before));
    GPolyhedron empty;
    TableOfBit bits;
    EXPECT_EQ(empty.RemoveUnderCut(Down, nullptr, nullptr), 0);
    EXPECT_EQ(empty.RemoveUnderCut(Down, nullptr, &bits), 0);
    EXPECT_EQ(bits.GetBitCount(), 0u);
}

TEST(RemoveUnderCut, HiddenVerticesMoveSidewaysBesideTheSilhouette)
{
    topotest::Mesh m;
    Mushroom(m);
    ASSERT_EQ(m.poly->RemoveUnderCut(Down, nullptr, nullptr), 0);
    EXPECT_EQ(m.poly->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
    // Each vertex is on the dome, or at the cap's rim in plan (within the
    // chords of its 24 segments).
    const double chord = 1.5 * std::cos(std::acos(-1.0) / 24.0);
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.poly->m_Vertices.GetAt(i);
        const double r = std::hypot(v->x, v->y);
        EXPECT_TRUE(v->z >= 1.3 - 1e-9 || r >= chord - 1e-6) << r << " " << v->z;
        EXPECT_LE(r, 1.5 + 1e-3);
        EXPECT_EQ(v->GetAttribSelect(), 0u);
    }
    // The stem's foot stays at its depth.
    EXPECT_EQ(m.v[0]->z, 0.0);
    EXPECT_GE(std::hypot(m.v[0]->x, m.v[0]->y), chord - 1e-6);
}

// The same coordinates after the removal on one worker and on eight: the
// mushroom, and a tooth large enough for the workers to share the
// triangles' areas and the large triangles' search, and to run many
// batches of points.
TEST(RemoveUnderCut, OneAndEightWorkersGiveIdenticalCoordinates)
{
    const std::function<void(topotest::Mesh&)> shapes[] = {
        Mushroom,
        [](topotest::Mesh& m) {
            revolution_test::Revolution(m, revolution_test::MushroomProfile(141), 140);
            ASSERT_GT(m.poly->m_Triangles.GetCount(), 2ul * 16384ul);
        },
    };
    for (const auto& shape : shapes) {
        std::vector<GPointDouble> results[2];
        const unsigned char workers[2] = {1, 8};
        for (int k = 0; k < 2; ++k) {
            VtnThreadFunc::SetNbParallel(workers[k]);
            topotest::Mesh m;
            shape(m);
            EXPECT_EQ(m.poly->RemoveUnderCut(Down, nullptr, nullptr), 0);
            results[k] = Positions(*m.poly);
        }
        VtnThreadFunc::SetNbParallel(0);
        EXPECT_TRUE(Same(results[0], results[1])) << results[0].size();
    }
}

TEST(RemoveUnderCut, TasksReportIntoTheCallersThermometer)
{
    topotest::Mesh m;
    Mushroom(m);
    Thermometer progress(100, VtnString("Design"), nullptr, [](Thermometer&) {}, true);
    ASSERT_EQ(m.poly->RemoveUnderCut(Down, &progress, nullptr), 0);
    EXPECT_EQ(progress.m_Cancel.load(), 0);
    EXPECT_GE(progress.m_Value.load(), 90.0);
}

// The tasks move their points in batches: each point of a batch must end
// where a task of its own would put it (nothing of one point's search may
// leak into the next one's).
TEST(RemoveUnderCut, ABatchMovesEachPointAsATaskOfItsOwn)
{
    topotest::Mesh m;
    Mushroom(m);
    GPolyhedron reference(*m.poly);
    GTriangle1SearchOctree::AttachOverBox(reference);
    // The cap's rim as the silhouette, one segment per chord.
    TableSimpleOf<GMultiLine> segments;
    const double pi = std::acos(-1.0);
    for (int k = 0; k < 24; ++k) {
        auto* s = new GMultiLine;
        segments.RecordNewElm_I(s);
        for (const int j : {k, k + 1})
            s->InsertLast(GPointDouble(1.5 * std::cos(j * pi / 12.0), 1.5 * std::sin(j * pi / 12.0), 1.15), 0.0f);
    }
    std::vector<GPointDouble> start;
    for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
        if (m.poly->m_Vertices.GetAt(i)->z < 1.0 - 1e-9)
            start.emplace_back(*m.poly->m_Vertices.GetAt(i));
    ASSERT_GT(start.size(), 64u);
    std::vector<GPointDouble> batched = start, alone = start;
    std::vector<GPointDouble*> all;
    for (GPointDouble& p : batched)
        all.push_back(&p);
    iS3_Undercut(&reference, all, &segments, Down, 1.5f, 0.0f, nullptr).Run();
    for (GPointDouble& p : alone)
        iS3_Undercut(&reference, {&p}, &segments, Down, 1.5f, 0.0f, nullptr).Run();
    EXPECT_TRUE(Same(batched, alone));
    unsigned long moved = 0;
    for (std::size_t i = 0; i < start.size(); ++i)
        moved += batched[i].x != start[i].x || batched[i].y != start[i].y ? 1 : 0;
    EXPECT_GT(moved, start.size() / 2);
    GMultiLine::DestroyTable(&segments, 0);
}

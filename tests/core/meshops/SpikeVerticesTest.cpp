#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "../meshedit/MeshEditTestMeshes.h"
#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

double RadialError(const GPolyhedron& poly)
{
    double worst = 0.0;
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = poly.m_Vertices.GetAt(i);
        worst = std::max(worst, std::fabs(std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z) - 1.0));
    }
    return worst;
}

bool RecordsReleased(const GPolyhedron& poly)
{
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        if (GPCritere::Of(poly.m_Vertices.GetAt(i)))
            return false;
    return true;
}

// Pushes every (step)th vertex of a unit sphere out by 0.2 along its radius.
int PushSpikes(topotest::Mesh& m, int count, int step)
{
    int pushed = 0;
    for (int k = 0; k < count; ++k) {
        GVertex1* v = m.v[static_cast<size_t>(k * step)];
        v->x *= 1.2;
        v->y *= 1.2;
        v->z *= 1.2;
        ++pushed;
    }
    return pushed;
}

}  // namespace

TEST(SuppressSpikeVertices, RemovesPushedOutVerticesAndKeepsTheSphereClosed)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 4);
    const unsigned long n0 = m.poly->m_Vertices.GetCount();
    PushSpikes(m, 20, 97);
    ASSERT_GT(RadialError(*m.poly), 0.19);

    long corrected = -1;
    const long removed = m.poly->SuppressSpikeVertices(corrected, 2, 0, 2, 0, nullptr);
    EXPECT_GE(removed, 20);
    EXPECT_GE(corrected, 0);
    EXPECT_LT(RadialError(*m.poly), 0.02);
    // A removed spike's hole is refilled: still one closed surface.
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    EXPECT_EQ(meshedit_test::FreeEdges(*m.poly), 0);
    EXPECT_LE(m.poly->m_Vertices.GetCount(), n0 - 20);
    EXPECT_TRUE(RecordsReleased(*m.poly));
}

TEST(SuppressSpikeVertices, ZeroPassesOnlyRepairs)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 3);
    PushSpikes(m, 5, 31);
    // A vertex no triangle uses goes with the repair.
    m.poly->RegisterVertex(new GVertex1(5.0, 5.0, 5.0));
    const unsigned long n0 = m.poly->m_Vertices.GetCount();
    long corrected = -1;
    EXPECT_EQ(m.poly->SuppressSpikeVertices(corrected, 0, 0, 2, 0, nullptr), 0);
    EXPECT_EQ(corrected, 0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), n0 - 1);
    EXPECT_GT(RadialError(*m.poly), 0.19);
    EXPECT_TRUE(RecordsReleased(*m.poly));
}

TEST(SuppressSpikeVertices, NegativeTypeFreesWhatItRemovesAndNeverReinserts)
{
    // -4 takes every vertex whose neighbours are free: on a flat patch the
    // interior goes, the border and its neighbours stay.
    topotest::Mesh m;
    meshedit_test::EquilateralGrid(m, 8);
    const unsigned long n0 = m.poly->m_Vertices.GetCount();
    long corrected = -1;
    const long removed = m.poly->SuppressSpikeVertices(corrected, 1, 0, -4, 0, nullptr);
    EXPECT_GT(removed, 0);
    EXPECT_EQ(corrected, 0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), n0 - static_cast<unsigned long>(removed));
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    EXPECT_TRUE(RecordsReleased(*m.poly));
}

namespace {

// The neighbourhood of one vertex of the undercut benchmark's tooth after
// its hidden vertices were pushed onto the silhouette: vertex 0 and ten of
// its fifteen neighbours lie on one silhouette segment, 4.7e-5 apart, and
// edges outside the fan already join some of them (4-10, 10-7, 7-11; 6 has
// a single triangle outside the fan). Every triangle around the ring is
// kept, so vertex 0 is the only removable vertex; the filler cannot close
// the hole its fan leaves. The coordinates are the model's, to the bit:
// the filler's equal-position test depends on them.
void CrowdedRing(topotest::Mesh& m)
{
    const std::vector<std::array<double, 3>> points = {
        {-0.86556267075122917, 1.2241180206395093, 1}, {-0.85021095121790413, 1.2348308265956811, 1.0043167397709667},
        {-0.8501120136921263, 1.2348980644687679, 1}, {-0.86566075555152111, 1.2240495448223474, 1.0043167397709667},
        {-0.86540677294085033, 1.2242268573800403, 1}, {-0.86536779848825574, 1.2242540665651731, 1},
        {-0.86552369629863446, 1.224145229824642, 1}, {-0.86544574739344504, 1.2241996481949078, 1},
        {-0.86517292622528219, 1.2243901124908374, 1}, {-0.80280328288675773, 1.2661623789896583, 1},
        {-0.84995476054396091, 1.2350049335979048, 1}, {-0.86548472184603986, 1.224172439009775, 1},
        {-0.8652508751304715, 1.2243356941205716, 1}, {-0.8652119006778769, 1.2243629033057046, 1},
        {-0.81861057158822537, 1.2560000709577104, 1}, {-0.86532882403566103, 1.2242812757503061, 1},
        {-0.83462688871913238, 1.245417114266882, 1.0043167397709667}, {-0.84999407383100223, 1.2349782163156204, 1},
        {-0.91118033084213845, 1.1905529121245462, 1.0043167397709667}, {-0.92574905414117326, 1.1792570986076194, 1},
        {-0.84967956753467155, 1.2351919545738941, 1}, {-0.86513395177268748, 1.2244173216759699, 1},
        {-0.84971888082171287, 1.2351652372916098, 1}, {-0.88045172133076777, 1.2134493390890577, 1},
        {-0.84975819410875419, 1.2351385200093254, 1}, {-0.91081944791268488, 1.1908256477673071, 1},
        {-0.8809802118905754, 1.2130704186645345, 1.0117789196636529}, {-0.78709386494281608, 1.2759894512303802, 1.0043167397709667},
        {-0.80306585365493577, 1.2659980515685225, 1.0043167397709667}, {-0.78699167405833736, 1.2760516331305902, 1},
        {-0.78682924996119408, 1.2761504662021683, 1}, {-0.84979750739579563, 1.2351118027270416, 1},
        {-0.86528984958306632, 1.2243084849354389, 1}, {-0.81891102895932921, 1.2558067361384073, 1.0043167397709667},
        {-0.80276299055363276, 1.2661875955636124, 1}, {-0.83432888452392961, 1.2456142093805891, 1},
        {-0.84983682068283695, 1.2350850854447573, 1}, {-0.84987613396987816, 1.2350583681624729, 1},
        {-0.89615414465877674, 1.2019042072447403, 1.0117789196636529}, {-0.80272269822050757, 1.2662128121375666, 1},
        {-0.81857059930888765, 1.2560257918557349, 1}, {-0.84991544725691948, 1.2350316508801888, 1},
        {-0.78678864393690817, 1.2761751744700629, 1}, {-0.85021741349793045, 1.2348264348347102, 1.0117789196636529},
        {-0.86566716213426942, 1.2240450722028631, 1.0117789196636529},
    };
    const std::vector<topotest::Tri> tris = {
        {16, 2, 1},   {1, 2, 0},    {1, 0, 3},    {11, 10, 17}, {18, 8, 19},  {0, 4, 5},    {6, 7, 0},
        {8, 3, 0},    {7, 6, 11},   {20, 21, 8},  {20, 8, 22},  {23, 8, 21},  {9, 0, 2},    {22, 8, 13},
        {22, 13, 24}, {25, 8, 23},  {3, 8, 26},   {19, 8, 25},  {27, 9, 28},  {10, 11, 0},  {29, 9, 27},
        {29, 30, 9},  {24, 13, 12}, {24, 12, 31}, {13, 0, 12},  {0, 11, 6},   {14, 0, 9},   {31, 12, 32},
        {0, 13, 8},   {7, 4, 0},    {33, 2, 16},  {14, 9, 34},  {10, 14, 35}, {36, 32, 15}, {36, 15, 37},
        {26, 8, 38},  {15, 0, 5},   {9, 2, 33},   {38, 8, 18},  {10, 0, 14},  {9, 33, 28},  {39, 40, 14},
        {39, 14, 34}, {40, 35, 14}, {37, 15, 5},  {37, 5, 41},  {32, 12, 15}, {15, 12, 0},  {42, 34, 9},
        {42, 9, 30},  {35, 41, 10}, {41, 5, 4},   {41, 4, 10},  {10, 4, 7},   {10, 7, 17},  {17, 7, 11},
        {16, 1, 43},  {1, 3, 44},   {1, 44, 43},  {3, 26, 44},
    };
    topotest::Build(m, points, tris);
}

}  // namespace

TEST(SuppressSpikeVertices, AHoleTheFillerCannotCloseRefusesTheRemovalAndPutsTheFanBack)
{
    topotest::Mesh m;
    CrowdedRing(m);
    const unsigned long long before = topotest::Fingerprint(*m.poly);
    m.poly->DecimationTriangleReset();
    m.poly->DecimationDataInit(-1.0);
    GVertex1* v = m.v[0];
    const double curvature = GPCritere::Of(v)->m_Curvature;
    TableSimpleOf<GVertex1> removed, ring;
    std::vector<GPCritere::RemovedCriteria> saved;
    EXPECT_EQ(GPCritere::SuppressionPoint(v, removed, 2, ring, *m.poly, nullptr, &saved), 0);
    EXPECT_EQ(removed.m_Count, 0u);
    EXPECT_EQ(ring.m_Count, 0u);
    EXPECT_TRUE(saved.empty());
    // The same triangles in the same table positions, the vertex in its
    // slot with its record, every link sound.
    EXPECT_EQ(topotest::Fingerprint(*m.poly), before);
    EXPECT_EQ(v->m_Index, 0u);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), m.v.size());
    ASSERT_NE(GPCritere::Of(v), nullptr);
    EXPECT_EQ(GPCritere::Of(v)->m_Triangles.m_Count, 15u);
    EXPECT_EQ(GPCritere::Of(v)->m_Curvature, curvature);
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    GPCritere::FinFonction(*m.poly);

    // The whole spike removal visits it first, goes past it and removes
    // what it can around it.
    topotest::Mesh again;
    CrowdedRing(again);
    long corrected = -1;
    long count = 0;
    EXPECT_NO_THROW(count = again.poly->SuppressSpikeVertices(corrected, 1, -1, -4, 0, nullptr));
    EXPECT_GT(count, 0);
    EXPECT_EQ(meshedit_test::Integrity(*again.poly), 0);
    EXPECT_TRUE(RecordsReleased(*again.poly));
}

TEST(SuppressSpikeVertices, TouchingSpikesGiveTheSameMeshOnOneTwoAndEightWorkers)
{
    // Patches of neighbouring vertices pushed out and in by turns on a
    // sphere large enough for the records to be made in several slices:
    // each removal leaves a ring of spikes behind, so the unlimited depth
    // removes them in long chains, and some removed vertices are put back.
    auto run = [](unsigned char workers, long& removed, long& corrected) {
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 5);
        for (size_t i = 0; i < m.v.size(); ++i) {
            if ((i / 40) % 5 != 0)
                continue;
            const double f = i % 2 ? 1.15 : 0.9 + 0.002 * static_cast<double>(i % 7);
            m.v[i]->x *= f;
            m.v[i]->y *= f;
            m.v[i]->z *= f;
        }
        removed = m.poly->SuppressSpikeVertices(corrected, 1, -1, 2, 0, nullptr);
        EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0) << int(workers);
        EXPECT_EQ(meshedit_test::FreeEdges(*m.poly), 0) << int(workers);
        return topotest::Fingerprint(*m.poly);
    };
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    long removed1 = 0, corrected1 = 0;
    const unsigned long long one = run(1, removed1, corrected1);
    EXPECT_GT(removed1, 500);
    // The mesh the scan has always left here: the order of the removals
    // decides which vertex each slot holds next, so any change to how the
    // scan runs must keep every removal and the order of the tables.
    EXPECT_EQ(one, 0x70ea8b7bc006272bULL) << std::hex << one;
    for (unsigned char workers : {2, 8}) {
        long removed = 0, corrected = 0;
        EXPECT_EQ(run(workers, removed, corrected), one) << int(workers);
        EXPECT_EQ(removed, removed1) << int(workers);
        EXPECT_EQ(corrected, corrected1) << int(workers);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

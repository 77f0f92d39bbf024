#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/mesh/GPCritere.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshproc/GPolyhedronDecimationData.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

constexpr double TwoPi = 2.0 * 3.141592653589793;

// A 2 x 2 grid whose centre vertex (number 4) is the only interior vertex;
// its eight neighbours lie on the border, in the plane z = 0, and are fixed.
struct Tent {
    topotest::Mesh m;
    GVertex1* centre = nullptr;
    GVector3 normal;  // the neighbours' plane normal as the records compute it

    explicit Tent(double correction)
    {
        topotest::Grid(m, 2);
        centre = m.v[4];
        m.poly->DecimationTriangleReset();
        m.poly->DecimationDataInit(correction);
        GVector4 plane;
        GPCritere::Of(centre)->PlanVoisins(plane);
        normal = GVector3(plane.a, plane.b, plane.c);
    }
    ~Tent() { GPCritere::FinFonction(*m.poly); }

    // Puts the centre at height h along the plane normal.
    void Lift(double h)
    {
        centre->x = 1.0 + normal.x * h;
        centre->y = 1.0 + normal.y * h;
        centre->z = normal.z * h;
        GPCritere::CalculCriterePoint(*centre);
    }
    double Height() const { return normal * GVector3(centre->x - 1.0, centre->y - 1.0, centre->z); }
    GPCritere& Record() const { return *GPCritere::Of(centre); }
};

}  // namespace

TEST(GPCritere, DataInitFixesTheBorderAndMeasuresAFlatInteriorVertex)
{
    Tent tent(0.5);
    for (int i = 0; i < 9; ++i) {
        const GPCritere& r = *GPCritere::Of(tent.m.v[i]);
        EXPECT_DOUBLE_EQ(r.m_Correction, 0.5);
        if (i == 4)
            continue;
        EXPECT_EQ(r.m_State, GPCritere::Fixed) << i;
        EXPECT_DOUBLE_EQ(r.m_AngleSum, 3.141592653589793);
        EXPECT_DOUBLE_EQ(r.m_Planarity, 1.0);
        EXPECT_DOUBLE_EQ(r.m_MeanNormalAngle, 3.141592653589793 / 2.0);
    }
    const GPCritere& c = tent.Record();
    EXPECT_EQ(c.m_State, GPCritere::Free);
    EXPECT_NEAR(c.m_AngleSum, TwoPi, 1e-12);
    EXPECT_NEAR(c.m_Curvature, 0.0, 1e-12);
    EXPECT_NEAR(c.m_NormalAngleSum, 0.0, 1e-7);
    EXPECT_NEAR(std::fabs(tent.normal.z), 1.0, 1e-12);
    EXPECT_EQ(c.m_Neighbours.m_Count, 6u);
}

TEST(GPCritere, DataInitDeletesAVertexUsedByNoTriangle)
{
    topotest::Mesh m;
    topotest::Grid(m, 2);
    auto* lonely = new GVertex1(5.0, 5.0, 5.0);
    m.poly->RegisterVertex(lonely);
    ASSERT_EQ(m.poly->m_Vertices.GetCount(), 10u);
    m.poly->DecimationTriangleReset();
    m.poly->DecimationDataInit(0.0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 9u);
    for (unsigned long i = 0; i < 9; ++i)
        EXPECT_EQ(m.poly->m_Vertices.GetAt(i)->m_Index, i);
    GPCritere::FinFonction(*m.poly);
}

TEST(GPCritere, ClosedMeshHasNoFixedVertexAndCurvatureFollowsTheAngleDeficit)
{
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    m.poly->DecimationTriangleReset();
    m.poly->DecimationDataInit(0.0);
    // The corner at the origin has three right angles: deficit pi / 2.
    const GPCritere& r = *GPCritere::Of(m.v[0]);
    EXPECT_EQ(r.m_State, GPCritere::Free);
    EXPECT_NEAR(r.m_AngleSum, 1.5 * 3.141592653589793, 1e-12);
    EXPECT_NEAR(r.m_Curvature, (TwoPi - r.m_AngleSum) / (r.m_AngleSum / 2.0), 1e-12);
    EXPECT_NEAR(r.m_MeanCurvature, r.m_NormalAngleSum / (4.0 * r.m_AngleSum), 1e-12);
    GPCritere::FinFonction(*m.poly);
}

TEST(GPCritereUpdateZoneVertex, ZeroCorrectionOrCorrectionAtTheLimitDoesNothing)
{
    for (const double correction : {0.0, 0.3}) {
        Tent tent(correction);
        tent.Lift(0.5);
        const double before = tent.Record().m_PlaneDistance;
        long count = 7;
        GPCritere::UpdateZoneVertex(tent.centre, count, correction == 0.0 ? 1.0 : 0.3, 0.5f);
        EXPECT_EQ(count, 7);
        EXPECT_DOUBLE_EQ(tent.Height(), 0.5);
        EXPECT_DOUBLE_EQ(tent.Record().m_PlaneDistance, before);
    }
}

TEST(GPCritereUpdateZoneVertex, WeightZeroMovesOntoThePlaneLikeWeightOne)
{
    for (const float weight : {0.0f, 1.0f}) {
        Tent tent(-1.0);
        tent.Lift(0.5);
        long count = 0;
        GPCritere::UpdateZoneVertex(tent.centre, count, -2.0, weight);
        EXPECT_EQ(count, 1);
        EXPECT_NEAR(tent.Height(), 0.0, 1e-12);
        EXPECT_NEAR(tent.Record().m_PlaneDistance, 0.0, 1e-12);  // criteria refreshed
        EXPECT_DOUBLE_EQ(tent.Record().m_Correction, -1.0);
    }
}

TEST(GPCritereUpdateZoneVertex, LimitAtMostZeroMovesByTheWeightAndKeepsTheCorrection)
{
    struct Case {
        double correction, limit;
        bool moves;
    };
    for (const Case c : {Case{0.4, 0.0, true}, Case{-1.0, -2.0, true}, Case{-1.0, -1.0, false}}) {
        Tent tent(c.correction);
        tent.Lift(0.8);
        long count = 0;
        GPCritere::UpdateZoneVertex(tent.centre, count, c.limit, 0.25f);
        EXPECT_EQ(count, c.moves ? 1 : 0);
        EXPECT_NEAR(tent.Height(), c.moves ? 0.6 : 0.8, 1e-7);
        EXPECT_DOUBLE_EQ(tent.Record().m_Correction, c.correction);
    }
}

TEST(GPCritereUpdateZoneVertex, PositiveLimitStopsExactlyAtEitherBound)
{
    // Below the plane the move travels +1 along the normal (C would pass the
    // limit 0.2); above it -1 (C would pass 0). Either way it stops after
    // 0.1, with C on the bound.
    struct Case {
        double height, expectedHeight, expectedCorrection;
    };
    for (const Case c : {Case{-1.0, -0.9, 0.2}, Case{1.0, 0.9, 0.0}}) {
        Tent tent(0.1);
        tent.Lift(c.height);
        long count = 0;
        GPCritere::UpdateZoneVertex(tent.centre, count, 0.2, 1.0f);
        EXPECT_EQ(count, 1);
        EXPECT_NEAR(tent.Height(), c.expectedHeight, 1e-7);
        EXPECT_DOUBLE_EQ(tent.Record().m_Correction, c.expectedCorrection);
        // Once on a bound, further calls with the same limit do nothing.
        GPCritere::UpdateZoneVertex(tent.centre, count, 0.2, 1.0f);
        EXPECT_EQ(count, 1);
    }
}

TEST(GPCritereUpdateZoneVertex, VertexOnThePlaneStaysButIsCountedAndStaysFinite)
{
    // 0.1 within (0, 0.5): counted, not moved. 0.8 above the limit 0.5 with
    // no travel possible: the vertex keeps finite coordinates.
    for (const double correction : {0.1, 0.8}) {
        Tent tent(correction);
        tent.Lift(0.0);
        long count = 0;
        GPCritere::UpdateZoneVertex(tent.centre, count, 0.5, 0.5f);
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(std::isfinite(tent.centre->x) && std::isfinite(tent.centre->y) && std::isfinite(tent.centre->z));
        EXPECT_NEAR(tent.Height(), 0.0, 1e-12);
    }
}

TEST(GPCritere, MarkFlatVerticesUsesStrictBoundsAndKeepsFixedAndMarkedVertices)
{
    Tent tent(0.0);
    struct Case {
        double angle, term;
        uint8_t state;
        bool marked;
    };
    const Case cases[9] = {{0.18, 0.5, 0, false}, {0.1, 0.02, 0, false}, {0.1, 0.03, 0, true},
                           {0.05, 0.5, 0, true},  {0.01, 0.5, 1, false}, {0.01, 0.5, 2, false},
                           {0.17, 0.5, 0, true},  {0.3, 0.5, 0, false},  {0.0, 0.0, 0, false}};
    for (int i = 0; i < 9; ++i) {
        GPCritere& r = *GPCritere::Of(tent.m.v[i]);
        r.m_MeanNormalAngle = cases[i].angle;
        r.m_MeanCurvature = cases[i].term;
        r.m_State = cases[i].state;
        r.m_ZoneValue = 0.0;
    }
    double largest = -1.0;
    GPCritere::MarkFlatVertices(tent.m.poly, largest);
    EXPECT_DOUBLE_EQ(largest, 0.17);
    for (int i = 0; i < 9; ++i) {
        const GPCritere& r = *GPCritere::Of(tent.m.v[i]);
        EXPECT_EQ(r.m_State, cases[i].marked ? uint8_t(GPCritere::Marked) : cases[i].state) << i;
        EXPECT_DOUBLE_EQ(r.m_ZoneValue, cases[i].marked ? cases[i].angle : 0.0) << i;
    }

    for (int i = 0; i < 9; ++i)
        GPCritere::Of(tent.m.v[i])->m_State = GPCritere::Fixed;
    GPCritere::MarkFlatVertices(tent.m.poly, largest);
    EXPECT_DOUBLE_EQ(largest, 0.0);
}

TEST(GPCritere, CorrectionZonesMovesMarkedVerticesAndFreesThem)
{
    {
        Tent tent(0.0);
        long count = 5;
        EXPECT_EQ(GPCritere::CorrectionZones(tent.m.poly, count, 1.0), 0);
        EXPECT_EQ(count, 0);
    }
    Tent tent(-1.0);
    tent.Lift(0.4);
    GPCritere& r = tent.Record();
    r.m_MeanNormalAngle = 0.1;
    r.m_MeanCurvature = 0.5;
    long count = 0;
    // The only marked vertex has the largest value: weight 0.5.
    EXPECT_EQ(GPCritere::CorrectionZones(tent.m.poly, count, -2.0), 1);
    EXPECT_NEAR(tent.Height(), 0.2, 1e-7);
    EXPECT_EQ(r.m_State, GPCritere::Free);

    // A marked vertex of zone value 0 gives weight 1, outside (0, 1).
    r.m_MeanNormalAngle = 0.0;
    GPCritere::Of(tent.m.v[0])->m_State = GPCritere::Free;
    GPCritere::Of(tent.m.v[0])->m_MeanNormalAngle = 0.1;
    GPCritere::Of(tent.m.v[0])->m_MeanCurvature = 0.5;
    r.m_MeanCurvature = 0.5;
    EXPECT_THROW(GPCritere::CorrectionZones(tent.m.poly, count, -2.0), E_InconsistentValue);
}

// The records are worked out on the workers, each vertex's on its own: a
// mesh of several slices gets the same criteria, bit for bit, on one worker
// and on four.
TEST(GPCritere, RecordsOfALargeMeshAreTheSameOnOneAndFourWorkers)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    // One and four workers, and the records taken triangle by triangle in
    // table order: the same lists in the same order, the same values.
    std::vector<std::vector<double>> values(3);
    for (int k = 0; k < 3; ++k) {
        VtnThreadFunc::SetNbParallel(k == 0 ? 1 : 4);
        topotest::Mesh m;
        searchtest::Waves(m, 120);
        ASSERT_GT(m.poly->m_Vertices.GetCount(), 3u * 4096u);
        if (k < 2)
            m.poly->DecimationTriangleReset();
        else
            for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
                GPCritere::InitTriangleRecords(m.poly->m_Triangles.GetAt(i), 1);
        m.poly->DecimationDataInit(-1.0);
        for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
            const GPCritere& r = *GPCritere::Of(m.poly->m_Vertices.GetAt(i));
            for (double x : {r.m_AngleSum, r.m_NormalAngleSum, r.m_Curvature, r.m_MeanCurvature, r.m_Planarity,
                             r.m_Plane.a, r.m_Plane.d, r.m_MeanNormalAngle, r.m_PlaneDistance, r.m_Correction})
                values[k].push_back(x);
            values[k].push_back(static_cast<double>(r.m_State));
            for (unsigned long j = 0; j < r.m_Triangles.m_Count; ++j)
                values[k].push_back(static_cast<double>(
                    static_cast<const GTriangle1*>(r.m_Triangles.m_Slots[r.m_Triangles.m_Start + j])->m_Index));
            for (unsigned long j = 0; j < r.m_Neighbours.m_Count; ++j)
                values[k].push_back(static_cast<double>(
                    static_cast<const GVertex1*>(r.m_Neighbours.m_Slots[r.m_Neighbours.m_Start + j])->m_Index));
        }
        GPCritere::FinFonction(*m.poly);
    }
    VtnThreadFunc::SetNbParallel(before);
    for (int k = 1; k < 3; ++k) {
        ASSERT_EQ(values[0].size(), values[k].size());
        for (size_t i = 0; i < values[0].size(); ++i)
            if (!(values[0][i] == values[k][i]) && !(std::isnan(values[0][i]) && std::isnan(values[k][i])))
                FAIL() << "run " << k << ", value " << i << ": " << values[0][i] << " against " << values[k][i];
    }
}

// A reduction's records keep only the angle sum and the curvature, by a
// routine of their own: it must give, bit for bit, the values of the full
// criteria (the removal order reads them), at the start and after a
// vertex's criteria are worked out again.
TEST(GPCritere, KeyOnlyRecordsHoldTheFullCriteriaCurvature)
{
    topotest::Mesh full, key;
    searchtest::Waves(full, 30);
    searchtest::Waves(key, 30);
    full.poly->DecimationTriangleReset();
    full.poly->DecimationDataInit(0.0);
    key.poly->DecimationTriangleReset();
    GPCritere::DataInitKeyOnly(*key.poly);
    ASSERT_EQ(full.poly->m_Vertices.GetCount(), key.poly->m_Vertices.GetCount());
    auto same = [&](const char* when) {
        long interior = 0;
        for (unsigned long i = 0; i < key.poly->m_Vertices.GetCount(); ++i) {
            const GPCritere& f = *GPCritere::Of(full.poly->m_Vertices.GetAt(i));
            const GPCritere& k = *GPCritere::Of(key.poly->m_Vertices.GetAt(i));
            ASSERT_EQ(f.m_State, k.m_State) << when << " " << i;
            interior += k.m_State != GPCritere::Fixed;
            EXPECT_EQ(k.m_KeyOnly, k.m_State != GPCritere::Fixed) << when << " " << i;
            EXPECT_EQ(f.m_AngleSum, k.m_AngleSum) << when << " " << i;
            EXPECT_EQ(f.m_Curvature, k.m_Curvature) << when << " " << i;
        }
        EXPECT_GT(interior, 500) << when;
    };
    same("prepared");
    // Move every interior vertex a little and work its criteria out again.
    for (topotest::Mesh* m : {&full, &key})
        for (unsigned long i = 0; i < m->poly->m_Vertices.GetCount(); ++i) {
            GVertex1* v = m->poly->m_Vertices.GetAt(i);
            if (GPCritere::Of(v)->m_State == GPCritere::Fixed)
                continue;
            v->z += 0.01 * std::sin(double(i));
        }
    for (topotest::Mesh* m : {&full, &key})
        for (unsigned long i = 0; i < m->poly->m_Vertices.GetCount(); ++i) {
            GVertex1* v = m->poly->m_Vertices.GetAt(i);
            if (GPCritere::Of(v)->m_State != GPCritere::Fixed)
                GPCritere::CalculCriterePoint(*v);
        }
    same("moved");
    GPCritere::FinFonction(*full.poly);
    GPCritere::FinFonction(*key.poly);
}

// The visiting form hands each vertex with a record its table position, on
// the workers. Vertices used by no triangle leave the table afterwards, in
// table order (each removal moves the last vertex into its place), and the
// call says the positions no longer hold. Over several slices of the
// workers, on one and on four workers.
TEST(GPCritere, KeyOnlyRecordsVisitEachVertexAtItsPositionAndReportUnusedVertices)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    const std::vector<std::vector<size_t>> lonePlaces = {{}, {100, 4600}};
    for (unsigned char workers : {1, 4})
        for (const std::vector<size_t>& lone : lonePlaces) {
            SCOPED_TRACE(testing::Message() << int(workers) << " workers, " << lone.size() << " unused");
            VtnThreadFunc::SetNbParallel(workers);
            // A 70 x 70 grid, its points in table order with the unused ones
            // put at their places.
            constexpr int N = 70;
            std::vector<std::array<double, 3>> points;
            std::vector<int> gridIndex;
            for (int j = 0; j <= N; ++j)
                for (int i = 0; i <= N; ++i) {
                    if (std::find(lone.begin(), lone.end(), points.size()) != lone.end())
                        points.push_back({0.5, 0.5, 9.0});
                    gridIndex.push_back(int(points.size()));
                    points.push_back({double(i), double(j), 0.01 * std::sin(double(i * j))});
                }
            std::vector<topotest::Tri> tris;
            auto id = [&](int i, int j) { return gridIndex[size_t(j * (N + 1) + i)]; };
            for (int j = 0; j < N; ++j)
                for (int i = 0; i < N; ++i) {
                    tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
                    tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
                }
            topotest::Mesh m;
            topotest::Build(m, points, tris);
            // The table the removals in table order leave.
            std::vector<GVertex1*> expected = m.v;
            for (size_t k = 0; k < lone.size(); ++k) {
                const auto at = std::find(expected.begin(), expected.end(), m.v[lone[k]]);
                *at = expected.back();
                expected.pop_back();
            }
            m.poly->DecimationTriangleReset();
            std::vector<GVertex1*> visited(m.v.size(), nullptr);
            std::vector<int> visits(m.v.size(), 0);
            const bool kept = DataInitKeyOnlyVisiting(*m.poly, [&](size_t i, GVertex1& v) {
                visited[i] = &v;
                ++visits[i];
                EXPECT_NE(GPCritere::Of(&v), nullptr);
            });
            EXPECT_EQ(kept, lone.empty());
            for (size_t i = 0; i < m.v.size(); ++i) {
                const bool unused = std::find(lone.begin(), lone.end(), i) != lone.end();
                EXPECT_EQ(visits[i], unused ? 0 : 1) << i;
                if (!unused) {
                    EXPECT_EQ(visited[i], m.v[i]) << i;
                }
            }
            ASSERT_EQ(m.poly->m_Vertices.GetCount(), expected.size());
            for (unsigned long i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(m.poly->m_Vertices.GetAt(i), expected[i]) << i;
                EXPECT_EQ(m.poly->m_Vertices.GetAt(i)->m_Index, i);
            }
            GPCritere::FinFonction(*m.poly);
        }
    VtnThreadFunc::SetNbParallel(before);
}

// Spike removal's records work their criteria out only when read, and its
// decisions read the cheaper criteria first: every decision, for every type
// and plane distance rule, and every value read, must be the full records'
// own, at the start and after the criteria are marked out of date by a move.
TEST(GPCritere, DeferredRecordsDecideAndMeasureLikeFullRecords)
{
    topotest::Mesh full, deferred;
    for (topotest::Mesh* m : {&full, &deferred}) {
        searchtest::Waves(*m, 30, 0.5);
        // Spikes up and down, and flat patches, so that every rule fires.
        for (unsigned long i = 0; i < m->poly->m_Vertices.GetCount(); ++i) {
            GVertex1* v = m->poly->m_Vertices.GetAt(i);
            if (i % 7 == 3) {
                v->z += (i % 2 ? 0.8 : -0.8);
            } else if (v->x > 20.0) {
                v->z = 0.0;
            }
        }
        m->poly->DecimationTriangleReset();
    }
    full.poly->DecimationDataInit(-1.0);
    GPCritere::DataInitDeferred(*deferred.poly, -1.0);
    const unsigned long n = full.poly->m_Vertices.GetCount();
    ASSERT_EQ(n, deferred.poly->m_Vertices.GetCount());
    auto same = [&](const char* when) {
        long decided[4] = {};
        for (unsigned long i = 0; i < n; ++i) {
            GVertex1* f = full.poly->m_Vertices.GetAt(i);
            GVertex1* d = deferred.poly->m_Vertices.GetAt(i);
            for (long type : {3L, 2L, 1L, 0L, -1L, -2L, -3L, -4L})
                for (double distance : {0.0, 0.05, -0.05}) {
                    const long a = GPCritere::ClassifyPoint(f, type, distance);
                    ASSERT_EQ(a, GPCritere::ClassifyPoint(d, type, distance))
                        << when << " vertex " << i << " type " << type << " distance " << distance;
                    ++decided[a];
                }
            if (GPCritere::Of(d)->m_State == GPCritere::Fixed)
                continue;
            GPCritere::UpdateCriteria(*d, GPCritere::StaleAll);
            const GPCritere& rf = *GPCritere::Of(f);
            const GPCritere& rd = *GPCritere::Of(d);
            EXPECT_EQ(rd.m_Stale, 0) << when << " " << i;
            const double a[] = {rf.m_AngleSum, rf.m_Curvature, rf.m_NormalAngleSum, rf.m_MeanCurvature,
                                rf.m_Planarity, rf.m_PlaneDistance};
            const double b[] = {rd.m_AngleSum, rd.m_Curvature, rd.m_NormalAngleSum, rd.m_MeanCurvature,
                                rd.m_Planarity, rd.m_PlaneDistance};
            for (int k = 0; k < 6; ++k)
                ASSERT_EQ(a[k], b[k]) << when << " vertex " << i << " value " << k;
        }
        for (long decision : {0L, 1L, 3L})
            EXPECT_GT(decided[decision], 50) << when << " decision " << decision;
    };
    same("prepared");
    // Every vertex moves, then every record is worked out (or marked) again.
    for (topotest::Mesh* m : {&full, &deferred}) {
        for (unsigned long i = 0; i < n; ++i) {
            GVertex1* v = m->poly->m_Vertices.GetAt(i);
            if (GPCritere::Of(v)->m_State != GPCritere::Fixed)
                v->z += 0.2 * std::sin(double(i));
        }
        for (unsigned long i = 0; i < n; ++i) {
            GVertex1* v = m->poly->m_Vertices.GetAt(i);
            if (GPCritere::Of(v)->m_State != GPCritere::Fixed)
                GPCritere::CalculCriterePoint(*v);
        }
    }
    for (unsigned long i = 0; i < n; ++i) {
        const GPCritere& r = *GPCritere::Of(deferred.poly->m_Vertices.GetAt(i));
        if (r.m_State != GPCritere::Fixed) {
            ASSERT_EQ(r.m_Stale, GPCritere::StaleAll) << i;
        }
    }
    same("moved");
    GPCritere::FinFonction(*full.poly);
    GPCritere::FinFonction(*deferred.poly);
}

// A record rebuilt from one triangle lists the fan in the order of the fan
// walk (both directions up to a free edge), whatever triangle it starts
// from; links that loop raise the walk's exceptions.
TEST(GPCritere, RecordFromAFanFollowsTheFanWalkFromAnyTriangle)
{
    topotest::Mesh m;
    topotest::Grid(m, 3);
    // Vertex 5 is interior (a closed fan), vertex 1 on the border (open).
    for (GVertex1* v : {m.v[5], m.v[1]}) {
        std::vector<GTriangle1*> fan;
        for (GTriangle1* t : m.t)
            if (t->EdgeAtVertex(v, -1) >= 0)
                fan.push_back(t);
        for (GTriangle1* t : fan) {
            TableSimpleOf<GTriangle1> walked;
            t->TriangleAroundVertex(v, walked, true, 0);
            std::vector<void*> expected{t};
            for (unsigned long i = 0; i < walked.m_Count; ++i)
                expected.push_back(walked.GetAt(i));
            GPCritere::BuildRecordFromFan(t, v, 1);
            const GPCritere& r = *GPCritere::Of(v);
            std::vector<void*> listed(r.m_Triangles.m_Slots + r.m_Triangles.m_Start,
                                      r.m_Triangles.m_Slots + r.m_Triangles.m_Start + r.m_Triangles.m_Count);
            EXPECT_EQ(listed, expected);
            EXPECT_EQ(r.m_Neighbours.m_Count, v == m.v[5] ? 6u : 4u);
            EXPECT_EQ(r.m_State, v == m.v[5] ? GPCritere::Free : GPCritere::Fixed);
            delete GPCritere::Of(v);
            v->m_WorkPtr = nullptr;
        }
    }
    // A link that skips back into the fan, and one to a triangle without v.
    GVertex1* v = m.v[5];
    std::vector<GTriangle1*> fan;
    for (GTriangle1* t : m.t)
        if (t->EdgeAtVertex(v, -1) >= 0)
            fan.push_back(t);
    const long a = fan[0]->EdgeAtVertex(v, -1);
    GTriangle1* next = fan[0]->m_Neighbour[a];
    const long exit = next->OtherEdgeAtVertex(v, fan[0]);
    GTriangle1* kept = next->m_Neighbour[exit];
    next->m_Neighbour[exit] = next;
    EXPECT_THROW(GPCritere::BuildRecordFromFan(fan[0], v, 1), E_TriangleTwiceAroundVtx);
    delete GPCritere::Of(v);
    v->m_WorkPtr = nullptr;
    GTriangle1* stranger = nullptr;
    for (GTriangle1* t : m.t)
        if (t->EdgeAtVertex(v, -1) < 0)
            stranger = t;
    next->m_Neighbour[exit] = stranger;
    EXPECT_THROW(GPCritere::BuildRecordFromFan(fan[0], v, 1), E_PointNotInFacet);
    delete GPCritere::Of(v);
    v->m_WorkPtr = nullptr;
    next->m_Neighbour[exit] = kept;
}

// Around a vertex of a hundred triangles the walks' repeat tests see lists
// far longer than usual: each triangle and each neighbour is still listed
// once, in the walk's order, and a link that leads back into the fan late
// in the walk is still caught.
TEST(GPCritere, RecordOfAHundredTriangleFanListsEachEntryOnceAndCatchesALateRepeat)
{
    constexpr int N = 100;
    struct Case {
        bool closed;
        int start;
    };
    for (const Case c : {Case{true, 0}, Case{true, 57}, Case{false, 0}, Case{false, 57}}) {
        SCOPED_TRACE(::testing::Message() << "closed " << c.closed << ", start " << c.start);
        std::vector<std::array<double, 3>> points{{0.0, 0.0, 0.0}};
        for (int i = 0; i < N; ++i)
            points.push_back({std::cos(TwoPi * i / N), std::sin(TwoPi * i / N), 0.0});
        std::vector<topotest::Tri> tris;
        for (int i = 0; i < (c.closed ? N : N - 1); ++i)
            tris.push_back({0, 1 + i, 1 + (i + 1) % N});
        topotest::Mesh m;
        topotest::Build(m, points, tris);
        GVertex1* v = m.v[0];
        GTriangle1* t = m.t[static_cast<std::size_t>(c.start)];

        TableSimpleOf<GTriangle1> walked;
        ASSERT_EQ(t->TriangleAroundVertex(v, walked, true, 0), 0);
        std::vector<void*> triangles{t};
        for (unsigned long i = 0; i < walked.m_Count; ++i)
            triangles.push_back(walked.GetAt(i));
        ASSERT_EQ(triangles.size(), tris.size());
        // The neighbours as a plain look-up lists them, triangle by triangle.
        std::vector<void*> neighbours;
        for (void* p : triangles) {
            const auto* f = static_cast<GTriangle1*>(p);
            const long k = f->EdgeAtVertex(v, -1);
            for (long j : {(k + 1) % 3, (k + 2) % 3})
                if (std::find(neighbours.begin(), neighbours.end(), f->m_Vertex[j]) == neighbours.end())
                    neighbours.push_back(f->m_Vertex[j]);
        }
        ASSERT_EQ(neighbours.size(), static_cast<std::size_t>(N));
        GPCritere::BuildRecordFromFan(t, v, 1);
        const GPCritere& r = *GPCritere::Of(v);
        EXPECT_EQ(std::vector<void*>(r.m_Triangles.m_Slots + r.m_Triangles.m_Start,
                                     r.m_Triangles.m_Slots + r.m_Triangles.m_Start + r.m_Triangles.m_Count),
                  triangles);
        EXPECT_EQ(std::vector<void*>(r.m_Neighbours.m_Slots + r.m_Neighbours.m_Start,
                                     r.m_Neighbours.m_Slots + r.m_Neighbours.m_Start + r.m_Neighbours.m_Count),
                  neighbours);
        delete GPCritere::Of(v);
        v->m_WorkPtr = nullptr;

        // The 81st triangle of the walk now leads back to the fourth (one
        // sided): the walk meets it again long after the lists filled up.
        auto* late = static_cast<GTriangle1*>(triangles[80]);
        late->m_Neighbour[late->GetNeighbourIndex(static_cast<GTriangle1*>(triangles[81]))] =
            static_cast<GTriangle1*>(triangles[3]);
        TableSimpleOf<GTriangle1> again;
        EXPECT_EQ(t->TriangleAroundVertex(v, again, false, 0), 2);
        EXPECT_EQ(again.m_Count, 80ul);
        EXPECT_THROW(GPCritere::BuildRecordFromFan(t, v, 1), E_TriangleTwiceAroundVtx);
        delete GPCritere::Of(v);
        v->m_WorkPtr = nullptr;
    }
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/measure/Matrix3x4BestFit.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/VtnSteadyClock.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

namespace {

// A fake clock advancing one millisecond per reading, so that budgets end
// after the same work everywhere.
int64_t s_FakeNow = 0;
int64_t FakeNow()
{
    return ++s_FakeNow;
}

class FakeClock {
public:
    FakeClock() : m_Old(VtnSteadyClock::SetSource(&FakeNow)) { s_FakeNow = 0; }
    ~FakeClock() { VtnSteadyClock::SetSource(m_Old); }

private:
    VtnSteadyClock::Source m_Old;
};

// A bumpy height field of extent about 1, without symmetry a fit could
// slide along.
double Height(double x, double y)
{
    return 0.08 * std::sin(5 * x) * std::cos(4 * y) + 0.05 * std::cos(7 * x + 2 * y) + 0.1 * x * x;
}

// A scan of the field over [x0, x1] x [y0, y1], each point moved by move.
GCloud* Scan(double x0, double x1, double y0, double y1, long count, const Matrix3x4& move, unsigned seed,
             double noise)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ux(x0, x1), uy(y0, y1);
    std::normal_distribution<double> un(0.0, noise > 0 ? noise : 1.0);
    auto* cloud = new GCloud(0);
    for (long i = 0; i < count; ++i) {
        const double x = ux(rng), y = uy(rng);
        const double z = Height(x, y) + (noise > 0 ? un(rng) : 0.0);
        cloud->AddPointInMemory(move * GPointDouble(x, y, z));
    }
    return cloud;
}

// The motion of the scans: 8 degrees about a slanted axis through c, then
// a shift of 3 % of the extent.
Matrix3x4 Motion(const GPointDouble& c, double degrees, double shift)
{
    Matrix3x4 r;
    GVector3 axis(0.3, 1.0, 0.5);
    axis.SetNormed();
    r.InitRot(c, axis, degrees, 1);
    Matrix3x4 t(GVector3(shift * 0.6, shift * 0.8, 0.0));
    return t * r;
}

double AngleDegrees(const Matrix3x4& m)
{
    const double tr = m.R.m00 + m.R.m11 + m.R.m22;
    return std::acos(std::clamp((tr - 1) / 2, -1.0, 1.0)) * 57.29577951308232;
}

// Largest displacement of the unit box's corners under m.
double MaxShift(const Matrix3x4& m, double extent)
{
    double d = 0;
    for (int i = 0; i < 8; ++i) {
        const GPointDouble p((i & 4) ? extent : 0, (i & 2) ? extent : 0, (i & 1) ? 0.3 * extent : 0);
        d = std::max(d, GPointDouble::Distance(m * p, p));
    }
    return d;
}

struct List {
    std::vector<std::unique_ptr<GComp>> owned;
    TableSimpleOf<GComp> table;
    TableSimpleOf<Matrix3x4> matrices;
    ~List()
    {
        matrices.DeleteAll();
        table.Empty();
    }
    GComp* Add(GComp* e)
    {
        owned.emplace_back(e);
        table.RecordNewElm_I(e);
        return e;
    }
    void Start(const Matrix3x4& m) { matrices.RecordNewElm_I(new Matrix3x4(m)); }
};

// The mesh of the field scaled by s over [0, s] x [0, s], n x n cells.
GPolyhedron* FieldMesh(int n, double s, double x0 = 0.0, double x1 = 1.0)
{
    std::vector<double> xyz;
    std::vector<int32_t> index;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = x0 + (x1 - x0) * i / n, y = double(j) / n;
            xyz.push_back(s * x);
            xyz.push_back(s * y);
            xyz.push_back(s * Height(x, y));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            index.insert(index.end(), {a, b, d, a, d, c});
        }
    return meshfile::MeshFrom(xyz, index);
}

}  // namespace

TEST(Matrix3x4BestFit, ContractTable)
{
    FakeClock clock;
    auto cloud = [](double x0, double x1) { return Scan(x0, x1, 0, 1, 2000, Matrix3x4(), 1, 0.0); };
    float spacing = 0.0f;
    {  // one entity
        List l;
        l.Add(cloud(0, 1));
        EXPECT_EQ(Matrix3x4::BestFitInit(l.table, l.matrices, spacing, 0, 0, nullptr), 2);
        EXPECT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr, 1,
                                            nullptr),
                  2);
        EXPECT_EQ(l.table[0]->m_Attachment, nullptr);
    }
    {  // mixed preparation, preparing twice, n matrices on an unprepared list
        List l;
        GComp* a = l.Add(FieldMesh(10, 1.0));
        GComp* b = l.Add(FieldMesh(10, 1.0, 0.3, 1.3));
        List other;
        other.table.RecordNewElm_I(a);
        other.table.RecordNewElm_I(cloud(0, 1));
        other.owned.emplace_back(other.table[1]);
        spacing = 0;
        ASSERT_EQ(Matrix3x4::BestFitInit(other.table, other.matrices, spacing, 0, 0, nullptr), 0);
        EXPECT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr, 1,
                                            nullptr),
                  2);  // a prepared, b not
        spacing = 0;
        EXPECT_EQ(Matrix3x4::BestFitInit(other.table, other.matrices, spacing, 0, 0, nullptr), 2);
        EXPECT_EQ(other.matrices.m_Count, 0u);  // emptied
        EXPECT_EQ(Matrix3x4::BestFitEnd(other.table), 0);
        l.Start(Matrix3x4());
        l.Start(Matrix3x4());
        EXPECT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr, 1,
                                            nullptr),
                  2);  // unprepared with n matrices
        EXPECT_EQ(a->m_Attachment, nullptr);
        EXPECT_EQ(b->m_Attachment, nullptr);
    }
    {  // probe radius with a cloud first; probe with type 1
        List l;
        l.Add(cloud(0, 1));
        l.Add(FieldMesh(10, 1.0));
        spacing = 0;
        EXPECT_EQ(Matrix3x4::BestFitInit(l.table, l.matrices, spacing, 0.5f, 0, nullptr), 2);
        EXPECT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0.5f, 0, nullptr, nullptr, 0, 0, nullptr, 1,
                                            nullptr),
                  2);
        List m;
        m.Add(FieldMesh(10, 1.0));
        m.Add(cloud(0, 1));
        m.Add(cloud(0.2, 1));
        EXPECT_EQ(Matrix3x4::BestFitCompute(m.table, m.matrices, 0, 0.5f, 1, nullptr, nullptr, 0, 0, nullptr, 1,
                                            nullptr),
                  2);
    }
    {  // the same entity twice; a single step on an unprepared list
        List l;
        GComp* c = l.Add(cloud(0, 1));
        l.table.RecordNewElm_I(c);
        spacing = 0;
        EXPECT_EQ(Matrix3x4::BestFitInit(l.table, l.matrices, spacing, 0, 0, nullptr), 2);
        EXPECT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr, 1,
                                            nullptr),
                  2);
        EXPECT_EQ(c->m_Attachment, nullptr);
        l.table.Empty();
        l.table.RecordNewElm_I(c);
        l.Add(cloud(0.3, 1.3));
        EXPECT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, 0, nullptr, nullptr, 1, 0, nullptr, 1,
                                            nullptr),
                  2);
    }
    {  // after BestFitEnd attachments are null; an older normal table survives
        List l;
        auto* keeps = dynamic_cast<GCloud*>(l.Add(cloud(0, 1)));
        keeps->NormalTableCreate(0.05f);
        CloudOctree* before = keeps->NormalTableGet();
        auto* loses = dynamic_cast<GCloud*>(l.Add(cloud(0.3, 1.3)));
        GComp* line = l.Add(new GMultiLine);
        dynamic_cast<GMultiLine*>(line)->Insert(GPointDouble(0, 0, 0), GPointDouble(1, 0, 0), 0.0f);
        GComp* mesh = l.Add(FieldMesh(10, 1.0));
        spacing = 0;
        ASSERT_EQ(Matrix3x4::BestFitInit(l.table, l.matrices, spacing, 0, 0, nullptr), 0);
        EXPECT_EQ(l.matrices.m_Count, 4u);
        EXPECT_NE(loses->NormalTableGet(), nullptr);
        EXPECT_NE(line->m_Attachment, nullptr);
        EXPECT_NE(mesh->m_Attachment, nullptr);
        EXPECT_EQ(Matrix3x4::BestFitEnd(l.table), 0);
        for (unsigned long i = 0; i < l.table.m_Count; ++i)
            EXPECT_EQ(l.table[i]->m_Attachment, nullptr) << i;
        EXPECT_EQ(keeps->NormalTableGet(), before);
        EXPECT_EQ(loses->NormalTableGet(), nullptr);
    }
}

namespace {

struct KnownMotion {
    Matrix3x4 matrix;
    long result;
};

// Two scans of 100k points overlapping by 60 %, the second moved by the
// motion: the fitted matrix of the second composed with the motion.
KnownMotion FitKnownMotion(long type, unsigned workers)
{
    FakeClock clock;
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
    const double extent = 1.0;
    const Matrix3x4 motion = Motion(GPointDouble(0.7, 0.5, 0.1), 8.0, 0.03 * extent);
    List l;
    l.Add(Scan(0.0, 1.0, 0, 1, 100000, Matrix3x4(), 11, 1e-4 * extent));
    l.Add(Scan(0.4, 1.4, 0, 1, 100000, motion, 12, 1e-4 * extent));
    const long r =
        Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, type, nullptr, nullptr, 0, 2, nullptr, 1, nullptr);
    KnownMotion out{Matrix3x4(), r};
    if (l.matrices.m_Count == 2) {
        EXPECT_EQ(AngleDegrees(*l.matrices[0]), 0.0);
        out.matrix = *l.matrices[1] * motion;
    }
    VtnThreadFunc::SetNbParallel(0);
    return out;
}

}  // namespace

TEST(Matrix3x4BestFit, Type0RecoversAKnownMotionAlikeOnOneAndEightWorkers)
{
    const KnownMotion one = FitKnownMotion(0, 1);
    ASSERT_EQ(one.result, 0);
    RecordProperty("angle", std::to_string(AngleDegrees(one.matrix)));
    RecordProperty("shift", std::to_string(MaxShift(one.matrix, 1.0)));
    EXPECT_LT(AngleDegrees(one.matrix), 0.05);
    EXPECT_LT(MaxShift(one.matrix, 1.0), 5e-4);
    const KnownMotion eight = FitKnownMotion(7, 8);  // type 7 runs as 0
    ASSERT_EQ(eight.result, 0);
    EXPECT_EQ(std::memcmp(&one.matrix.R, &eight.matrix.R, sizeof(Matrix3x3)), 0);
    EXPECT_EQ(one.matrix.t.x, eight.matrix.t.x);
    EXPECT_EQ(one.matrix.t.y, eight.matrix.t.y);
    EXPECT_EQ(one.matrix.t.z, eight.matrix.t.z);
}

namespace {

// Entities that are identity-aligned when matrix * motion is the identity.
double WorstAngle(List& l, const std::vector<Matrix3x4>& motions)
{
    double worst = 0;
    for (size_t k = 1; k < motions.size(); ++k)
        worst = std::max(worst, AngleDegrees(*l.matrices[unsigned(k)] * motions[k]));
    return worst;
}

// Scan k of a ring of count discs of radius 0.62 on the height field, their
// centres on the unit circle: each overlaps its two neighbours only.
GCloud* RingScan(int k, int count, long points, const Matrix3x4& move, unsigned seed)
{
    std::mt19937 rng(seed);
    const double a = k * 2 * M_PI / count, cx = std::cos(a), cy = std::sin(a);
    std::uniform_real_distribution<double> u(-0.62, 0.62);
    auto* cloud = new GCloud(0);
    for (long i = 0; i < points;) {
        const double dx = u(rng), dy = u(rng);
        if (dx * dx + dy * dy > 0.62 * 0.62)
            continue;
        ++i;
        const double x = cx + dx, y = cy + dy;
        cloud->AddPointInMemory(move * GPointDouble(x, y, Height(x, y)));
    }
    return cloud;
}

}  // namespace

TEST(Matrix3x4BestFit, CloudThenMeshKeepsTheCloudAtItsStart)
{
    FakeClock clock;
    const Matrix3x4 motion = Motion(GPointDouble(0.5, 0.5, 0.1), 3.0, 0.02);
    List l;
    l.Add(Scan(0.1, 0.9, 0.1, 0.9, 20000, Matrix3x4(), 5, 0.0));
    auto* mesh = l.Add(FieldMesh(60, 1.0));
    *mesh *= motion;
    const Matrix3x4 start0(GVector3(0.01, 0.0, 0.0));
    l.Start(start0);
    l.Start(Matrix3x4());
    float spacing = 0;
    ASSERT_EQ(Matrix3x4::BestFitInit(l.table, l.matrices, spacing, 0, 0, nullptr), 0);
    ASSERT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, spacing, 0, 0, nullptr, nullptr, 0, 2, nullptr, 1,
                                        nullptr),
              0);
    EXPECT_EQ(Matrix3x4::BestFitEnd(l.table), 0);
    EXPECT_EQ(l.table[1], mesh);  // the order is the caller's again
    EXPECT_EQ(std::memcmp(l.matrices[0], &start0, sizeof(Matrix3x4)), 0);
    // The mesh lands where the cloud's start puts the cloud.
    Matrix3x4 back;
    back.InitInverse(start0);
    const Matrix3x4 residual = back * *l.matrices[1] * motion;
    EXPECT_LT(AngleDegrees(residual), 0.05);
    EXPECT_LT(MaxShift(residual, 1.0), 1e-3);
}

TEST(Matrix3x4BestFit, PointsOffAMeshByTheProbeRadiusRegisterToTheIdentity)
{
    FakeClock clock;
    for (double r : {1.0, -1.0}) {
        List l;
        auto* mesh = dynamic_cast<GPolyhedron*>(l.Add(FieldMesh(60, 100.0)));
        auto* cloud = new GCloud(0);
        for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End(); ++it) {
            GTriangle1* t = *it;
            const GVector3 n = t->GetNormal(1);
            const GPointDouble& a = *t->m_Vertex[0];
            const GPointDouble& b = *t->m_Vertex[1];
            const GPointDouble& c = *t->m_Vertex[2];
            cloud->AddPointInMemory(GPointDouble((a.x + b.x + c.x) / 3 + r * n.x, (a.y + b.y + c.y) / 3 + r * n.y,
                                                 (a.z + b.z + c.z) / 3 + r * n.z));
        }
        l.Add(cloud);
        l.Start(Matrix3x4());
        l.Start(Motion(GPointDouble(50, 50, 5), 0.3, 0.3));
        float spacing = 0;
        ASSERT_EQ(Matrix3x4::BestFitInit(l.table, l.matrices, spacing, float(r), 0, nullptr), 0);
        // The merged cloud reaches a little past the mesh: the points stand off it.
        EXPECT_NEAR(spacing, mesh->GetMaxDimension() / 100 + 1.0, 0.01) << r;
        ASSERT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, spacing, float(r), 0, nullptr, nullptr, 0, 2,
                                            nullptr, 1, nullptr),
                  0);
        Matrix3x4::BestFitEnd(l.table);
        EXPECT_LT(AngleDegrees(*l.matrices[1]) / 57.29577951308232, 1e-4) << r;
        EXPECT_LT(MaxShift(*l.matrices[1], 100.0), 1e-4 * 100.0) << r;
    }
}

TEST(Matrix3x4BestFit, Type1ChainOfThreeAndItsTrace)
{
    FakeClock clock;
    const std::string trace = ::testing::TempDir() + "bestfit_trace.txt";
    std::remove(trace.c_str());
    setenv("VtnTraceBestFit0", trace.c_str(), 1);
    std::vector<Matrix3x4> motions{Matrix3x4(), Motion(GPointDouble(1.1, 0.5, 0.1), 2.0, 0.01),
                                   Motion(GPointDouble(1.7, 0.5, 0.1), -2.0, 0.01)};
    List l;
    l.Add(Scan(0.0, 1.0, 0, 1, 20000, motions[0], 21, 0.0));
    l.Add(Scan(0.6, 1.6, 0, 1, 20000, motions[1], 22, 0.0));
    l.Add(Scan(1.2, 2.2, 0, 1, 20000, motions[2], 23, 0.0));
    l.Add(Scan(0.0, 0.5, 1.5, 2.0, 2000, Matrix3x4(), 24, 0.0));  // overlaps nothing
    float dev[8];
    ASSERT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, 1, nullptr, nullptr, 0, 2, nullptr, 1, dev), 0);
    unsetenv("VtnTraceBestFit0");
    motions.push_back(Matrix3x4());
    EXPECT_LT(WorstAngle(l, motions), 0.1);
    EXPECT_EQ(std::memcmp(l.matrices[3], &motions[3], sizeof(Matrix3x4)), 0);  // isolated: kept
    EXPECT_EQ(dev[3], 0.0f);
    EXPECT_EQ(dev[7], 0.0f);
    std::ifstream in(trace);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "Overlapping graph");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "Comp number ;0;1;2;3");
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line.substr(0, 2), std::to_string(i) + ";");
    }
    EXPECT_FALSE(std::getline(in, line));
    for (unsigned long i = 0; i < l.table.m_Count; ++i)
        EXPECT_EQ(l.table[i]->m_Attachment, nullptr);
}

TEST(Matrix3x4BestFit, Type1RingOfEight)
{
    FakeClock clock;
    std::vector<Matrix3x4> motions;
    List l;
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4;
        motions.push_back(k == 0 ? Matrix3x4()
                                 : Motion(GPointDouble(std::cos(a), std::sin(a), 0.1), (k % 2 ? 2.0 : -2.0), 0.02));
        l.Add(RingScan(k, 8, 15000, motions.back(), 100 + unsigned(k)));
    }
    ASSERT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, 1, nullptr, nullptr, 0, 2, nullptr, 1, nullptr),
              0);
    // Start errors of 2 degrees end within 0.2 (noise-free discs whose
    // neighbours overlap by about a third).
    EXPECT_LT(WorstAngle(l, motions), 0.2);
}

TEST(Matrix3x4BestFit, SingleStepRunsOneIteration)
{
    FakeClock clock;
    const Matrix3x4 motion = Motion(GPointDouble(0.7, 0.5, 0.1), 4.0, 0.02);
    List l;
    l.Add(Scan(0.0, 1.0, 0, 1, 20000, Matrix3x4(), 31, 0.0));
    l.Add(Scan(0.3, 1.3, 0, 1, 20000, motion, 32, 0.0));
    float spacing = 0;
    ASSERT_EQ(Matrix3x4::BestFitInit(l.table, l.matrices, spacing, 0, 0, nullptr), 0);
    const int64_t before = s_FakeNow;
    ASSERT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, spacing, 0, 0, nullptr, nullptr, 1, 0, nullptr, 1,
                                        nullptr),
              0);
    // One iteration: the entry, the budget and one reading in the loop.
    EXPECT_LE(s_FakeNow - before, 4);
    const double afterOne = AngleDegrees(*l.matrices[1] * motion);
    EXPECT_LT(afterOne, 4.0);
    EXPECT_GT(afterOne, 0.05);
    ASSERT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, spacing, 0, 0, nullptr, nullptr, 0, 2, nullptr, 1,
                                        nullptr),
              0);
    EXPECT_LT(AngleDegrees(*l.matrices[1] * motion), 0.05);
    EXPECT_EQ(Matrix3x4::BestFitEnd(l.table), 0);
}

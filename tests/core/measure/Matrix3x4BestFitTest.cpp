#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/cloud/CloudOctree.h"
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

// The points of CGAL's binary PLY hippo1.ply (Debian's libcgal-dev data,
// which ./test.sh unpacks into the build tree: x y z nx ny nz as doubles);
// empty when it is not there or not of that layout.
std::vector<GPointDouble> Hippo()
{
    namespace fs = std::filesystem;
    const fs::path dirs[] = {fs::current_path() / "testdata", fs::current_path().parent_path() / "testdata",
                             fs::path(VTN_SOURCE_DIR) / "build" / "testdata"};
    for (const fs::path& d : dirs) {
        std::ifstream in(d / "hippo1.ply", std::ios::binary);
        if (!in)
            continue;
        std::string line;
        long count = 0;
        int properties = 0;
        while (std::getline(in, line) && line != "end_header") {
            if (line.rfind("element vertex ", 0) == 0)
                count = std::stol(line.substr(15));
            else if (line.rfind("property double ", 0) == 0)
                ++properties;
        }
        if (properties != 6 || count <= 0)
            return {};
        std::vector<GPointDouble> points;
        double v[6];
        for (long i = 0; i < count && in.read(reinterpret_cast<char*>(v), sizeof v); ++i)
            points.emplace_back(v[0], v[1], v[2]);
        return points;
    }
    return {};
}

}  // namespace

TEST(Matrix3x4BestFit, Type0RecoversAKnownMotionBetweenTwoViewsOfAScannedObject)
{
    const std::vector<GPointDouble> all = Hippo();
    if (all.empty())
        GTEST_SKIP() << "hippo1.ply is not unpacked (./test.sh does it)";
    FakeClock clock;
    GPointDouble lo = all[0], hi = all[0];
    for (const GPointDouble& p : all) {
        lo = GPointDouble(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = GPointDouble(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const double extent = GPointDouble::Distance(lo, hi);
    // Two views along the longest axis, each holding 80 % of it (the middle
    // 60 % in both), with noise of 1e-4 x the extent.
    int axis = 0;
    const double w[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    for (int a = 1; a < 3; ++a)
        if (w[a] > w[axis])
            axis = a;
    auto along = [&](const GPointDouble& p) { return ((&p.x)[axis] - (&lo.x)[axis]) / w[axis]; };
    const GPointDouble centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    const Matrix3x4 motion = Motion(centre, 8.0, 0.03 * extent);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 1e-4 * extent);
    auto* first = new GCloud(0);
    auto* second = new GCloud(0);
    for (const GPointDouble& p : all) {
        const double u = along(p);
        if (u <= 0.8)
            first->AddPointInMemory(GPointDouble(p.x + noise(rng), p.y + noise(rng), p.z + noise(rng)));
        if (u >= 0.2)
            second->AddPointInMemory(motion * GPointDouble(p.x + noise(rng), p.y + noise(rng), p.z + noise(rng)));
    }
    List l;
    l.Add(first);
    l.Add(second);
    ASSERT_EQ(
        Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, 0, nullptr, nullptr, 0, 2, nullptr, 1, nullptr), 0);
    ASSERT_EQ(l.matrices.m_Count, 2u);
    const Matrix3x4 residual = *l.matrices[1] * motion;
    RecordProperty("angle", std::to_string(AngleDegrees(residual)));
    // About 4800 points a view, noise 1e-4 x the extent: the fit lands near
    // 0.02 degrees and 2e-4 x the extent. (Planes through each cell's
    // representative point, bent away from the curved surface across the
    // cell, left it at 0.085 degrees and 1.1e-3.)
    EXPECT_LT(AngleDegrees(residual), 0.05);
    // The largest move of the view's own box corners.
    double shift = 0;
    for (int i = 0; i < 8; ++i) {
        const GPointDouble c((i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z);
        shift = std::max(shift, GPointDouble::Distance(residual * c, c));
    }
    EXPECT_LT(shift, 5e-4 * extent);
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
    auto getline = [&](std::ifstream& from, std::string& to) -> bool {
        if (!std::getline(from, to))
            return false;
        EXPECT_FALSE(to.empty() || to.back() != '\r') << "lines end in CR LF";
        if (!to.empty() && to.back() == '\r')
            to.pop_back();
        return true;
    };
    ASSERT_TRUE(getline(in, line));
    EXPECT_EQ(line, "Overlapping graph");
    ASSERT_TRUE(getline(in, line));
    EXPECT_EQ(line, "Comp number ;0;1;2;3");
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(getline(in, line));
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
    // Start errors of 2 degrees end within 0.1 (noise-free discs whose
    // neighbours overlap by about a third; about 0.093 today).
    EXPECT_LT(WorstAngle(l, motions), 0.1);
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

namespace {

// A prepared two-entity list with records bound for direct queries.
struct Prepared {
    List list;
    Matrix3x4BestFit::Context context;
    std::vector<Matrix3x4*> inverses;
    Prepared(GComp* a, GComp* b, float distance)
    {
        list.Add(a);
        list.Add(b);
        float spacing = 0;
        EXPECT_EQ(Matrix3x4::BestFitInit(list.table, list.matrices, spacing, 0, 0, nullptr), 0);
        context.m_Distance = distance;
        context.m_Distance2 = double(distance) * distance;
        context.m_Attraction = 0;
        for (unsigned long i = 0; i < 2; ++i) {
            inverses.push_back(new Matrix3x4);
            auto* r = new Matrix3x4BestFit::Entity(list.table[i], list.matrices[i], inverses.back(), long(i), &context);
            r->Bind();
            context.m_Records.push_back(r);
        }
    }
    ~Prepared()
    {
        Matrix3x4::BestFitEnd(list.table);
        for (Matrix3x4* m : inverses)
            delete m;
    }
    Matrix3x4BestFit::Entity& Record(int i) { return *context.m_Records[size_t(i)]; }
};

GPolyhedron* FlatGrid()
{
    std::vector<double> xyz;
    std::vector<int32_t> index;
    const int n = 10;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            xyz.insert(xyz.end(), {double(i), double(j), 0.0});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            index.insert(index.end(), {a, b, d, a, d, c});
        }
    return meshfile::MeshFrom(xyz, index);
}

}  // namespace

TEST(Matrix3x4BestFit, MatchesOnAMeshTarget)
{
    Prepared p(FlatGrid(), Scan(0.2, 0.8, 0.2, 0.8, 500, Matrix3x4(), 3, 0.0), 0.5f);
    Matrix3x4BestFit::Entity& mesh = p.Record(0);
    ASSERT_EQ(mesh.m_Kind, 1);
    ASSERT_NE(mesh.m_Search, nullptr);
    EXPECT_EQ(mesh.m_SampleCloud, nullptr);  // the reference mesh is only a target
    const GVector3 up(0, 0, 1), down(0, 0, -1), slanted = GVector3(1, 0, 0.5).SetNormed();
    struct Case {
        const char* what;
        GPointDouble sample;
        const GVector3* normal;
        long sourceKind;
        long attraction;
        float probe;
        long found;
        double z;
    } cases[] = {
        {"inside, no normal", GPointDouble(5.3, 5.6, 0.2), nullptr, 0, 0, 0.0f, 1, 0.0},
        {"nearest on the border edge", GPointDouble(10.2, 5.5, 0.1), nullptr, 0, 0, 0.0f, 0, 0.0},
        {"beyond the distance", GPointDouble(5.3, 5.6, 0.6), nullptr, 0, 0, 0.0f, 0, 0.0},
        {"cosine below 0.7", GPointDouble(5.3, 5.6, 0.2), &slanted, 0, 0, 0.0f, 0, 0.0},
        {"facing the other way, mesh sample", GPointDouble(5.3, 5.6, 0.2), &down, 1, 0, 0.0f, 0, 0.0},
        {"facing the other way, cloud sample", GPointDouble(5.3, 5.6, 0.2), &down, 0, 0, 0.0f, 1, 0.0},
        {"facing the other way, attraction", GPointDouble(5.3, 5.6, 0.2), &down, 1, 1, 0.0f, 1, 0.0},
        {"probe radius outside", GPointDouble(5.3, 5.6, 0.2), &up, 1, 0, 0.25f, 1, 0.25},
        {"probe radius inside", GPointDouble(5.3, 5.6, 0.2), &up, 1, 0, -0.25f, 1, -0.25},
    };
    for (const Case& c : cases) {
        p.context.m_Attraction = c.attraction;
        p.context.m_ProbeRadius = c.probe;
        GPointDouble* match = nullptr;
        EXPECT_EQ(mesh.FindMatch(&p.context, c.sample, c.sourceKind, c.normal, &match), c.found) << c.what;
        if (c.found && match) {
            EXPECT_NEAR(match->x, c.sample.x, 1e-12) << c.what;
            EXPECT_NEAR(match->y, c.sample.y, 1e-12) << c.what;
            EXPECT_NEAR(match->z, c.z, 1e-12) << c.what;
        } else {
            EXPECT_EQ(match, nullptr) << c.what;
        }
        delete match;
    }
}

TEST(Matrix3x4BestFit, MatchesOnCloudAndPolylineTargets)
{
    auto* flat = new GCloud(0);
    for (int j = 0; j <= 100; ++j)
        for (int i = 0; i <= 100; ++i)
            flat->AddPointInMemory(GPointDouble(i * 0.1, j * 0.1, 0.0));
    auto* line = new GMultiLine;
    line->Insert(GPointDouble(0, 0, 0), GPointDouble(10, 0, 0), 0.0f);
    Prepared p(flat, line, 0.2f);
    Matrix3x4BestFit::Entity& cloud = p.Record(0);
    Matrix3x4BestFit::Entity& poly = p.Record(1);
    ASSERT_EQ(cloud.m_Kind, 0);
    ASSERT_EQ(poly.m_Kind, 2);
    // The cloud's representative point of the cell holding a point.
    CloudOctree* octree = flat->NormalTableGet();
    ASSERT_NE(octree, nullptr);
    GPointDouble centre;
    double edge = 0;
    int level = 0;
    unsigned index = 0;
    const GPointDouble probe(5.02, 5.02, 0.0);
    CloudOctree::Node* leaf = octree->FindLeaf(nullptr, GPointSimple(flat->m_Header.WorldToStored(probe)), centre,
                                               edge, level, index, nullptr);
    ASSERT_NE(leaf, nullptr);
    const GPointSimple* rs = CloudOctree::Representative(leaf);
    const GPointDouble r = flat->m_Header.StoredToWorld(GPointDouble(rs->x, rs->y, rs->z));
    GPointDouble* match = nullptr;
    EXPECT_EQ(cloud.FindMatch(&p.context, GPointDouble(r.x + 0.05, r.y, 0.05), 0, nullptr, &match), 1);
    ASSERT_NE(match, nullptr);
    EXPECT_NEAR(match->z, 0.0, 1e-6);
    delete match;
    // Projections farther than the distance from the representative are refused.
    const double far = edge * flat->m_Header.m_Scale * 0.45;
    if (far > 0.2) {
        const GPointDouble cw = flat->m_Header.StoredToWorld(centre);
        EXPECT_EQ(cloud.FindMatch(&p.context, GPointDouble(cw.x + far, cw.y + far, 0.05), 0, nullptr, &match), 0);
    }
    // A sample on the start of the polyline finds nothing there; one beside it does.
    EXPECT_EQ(poly.FindMatch(&p.context, GPointDouble(0, 0, 0), 0, nullptr, &match), 0);
    EXPECT_EQ(poly.FindMatch(&p.context, GPointDouble(5, 0.1, 0), 0, nullptr, &match), 1);
    ASSERT_NE(match, nullptr);
    EXPECT_NEAR(match->y, 0.0, 1e-12);
    delete match;
}

TEST(Matrix3x4BestFit, WalkOfALargeCloudEndsAtThePointCount)
{
    Prepared p(Scan(0, 1, 0, 1, 12000, Matrix3x4(), 4, 0.0), Scan(0, 1, 0, 1, 500, Matrix3x4(), 5, 0.0), 0.05f);
    Matrix3x4BestFit::Entity& e = p.Record(0);
    ASSERT_EQ(e.m_Walk, 1);
    e.ResetWalk();
    long i = 0, drawn = 0;
    GVector3* normal = nullptr;
    GVector3 buffer;
    GPointDoubleCol point;
    while (e.GetSample(i, normal, buffer, point) == 0 && drawn < 100000)
        ++drawn;
    EXPECT_EQ(i, long(e.m_PointCount));
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 12000);  // one representative per cell, not every point
}

TEST(Matrix3x4BestFit, PolylineDensification)
{
    struct Case {
        const char* what;
        std::vector<GPointDouble> vertices;
        bool closed;
        unsigned long points;
    } cases[] = {
        {"one vertex", {GPointDouble(1, 2, 3)}, false, 1},
        // diagonal 10: step 0.05, 200 points then the last vertex
        {"open segment", {GPointDouble(0, 0, 0), GPointDouble(10, 0, 0)}, false, 201},
        {"zero-length segment adds none",
         {GPointDouble(0, 0, 0), GPointDouble(0, 0, 0), GPointDouble(10, 0, 0)},
         false,
         201},
    };
    for (const Case& c : cases) {
        GMultiLine line;
        for (const GPointDouble& v : c.vertices)
            line.InsertLast(GVertex(v), -1.0f);
        GCloud cloud(0);
        Matrix3x4BestFit::Densify(line, cloud);
        EXPECT_EQ(cloud.GetNumber(), c.points) << c.what;
        if (c.points > 1) {
            const GPointDoubleCol last = cloud.GetPoint(cloud.GetNumber() - 1);
            EXPECT_NEAR(last.x, c.vertices.back().x, 1e-5) << c.what;
        }
    }
}

TEST(Matrix3x4BestFit, PreparationKeepsTheMergedCloudWhenTheNoiseSplitFails)
{
    // Two one-vertex polylines at one place: the merged cloud has two equal
    // points, the split has nothing to work with.
    List l;
    for (int i = 0; i < 2; ++i) {
        auto* line = new GMultiLine;
        line->InsertLast(GVertex(1.0, 2.0, 3.0), -1.0f);
        l.Add(line);
    }
    float spacing = 0;
    EXPECT_EQ(Matrix3x4::BestFitInit(l.table, l.matrices, spacing, 0, 0, nullptr), 0);
    EXPECT_EQ(spacing, 0.0f);
    EXPECT_EQ(Matrix3x4::BestFitEnd(l.table), 0);
    List one;
    auto* single = new GCloud(0);
    single->AddPointInMemory(GPointDouble(0, 0, 0));
    one.Add(single);
    one.Add(Scan(0, 1, 0, 1, 1, Matrix3x4(), 9, 0.0));
    spacing = 0;
    EXPECT_EQ(Matrix3x4::BestFitInit(one.table, one.matrices, spacing, 0, 0, nullptr), 0);
    EXPECT_EQ(Matrix3x4::BestFitEnd(one.table), 0);
}

TEST(Matrix3x4BestFit, Type1TellsMoreThan127EntitiesApart)
{
    FakeClock clock;
    List l;
    // 128 small patches that overlap nothing, then two overlapping scans:
    // matches on entity 128 must not be taken for matches on entity 0.
    for (int i = 0; i < 128; ++i) {
        const double x = (i % 12) * 0.1, y = (i / 12) * 0.1;
        l.Add(Scan(x, x + 0.04, y, y + 0.04, 60, Matrix3x4(Matrix3x3(), GVector3(0, 0, 1.5)), 200 + unsigned(i), 0.0));
    }
    const Matrix3x4 motion = Motion(GPointDouble(0.7, 0.5, 0.1), 1.0, 0.005);
    l.Add(Scan(0.0, 1.0, 0, 1, 12000, Matrix3x4(), 41, 0.0));
    l.Add(Scan(0.4, 1.4, 0, 1, 12000, motion, 42, 0.0));
    ASSERT_EQ(Matrix3x4::BestFitCompute(l.table, l.matrices, 0, 0, 1, nullptr, nullptr, 0, 2, nullptr, 1, nullptr),
              0);
    for (unsigned long i = 0; i < 129; ++i)
        EXPECT_EQ(AngleDegrees(*l.matrices[i]), 0.0) << i;
    Matrix3x4 back;
    back.InitInverse(*l.matrices[128]);
    EXPECT_LT(AngleDegrees(back * *l.matrices[129] * motion), 0.05);
}

namespace {

// A fake clock advancing one millisecond per reading that notes, at every
// reading, where a watched matrix stands; at reading jumpAt (counted from
// 0) it leaps far past any budget first.
struct ClockWatch {
    const Matrix3x4* matrix = nullptr;
    long jumpAt = -1;
    int64_t now = 0;
    std::vector<Matrix3x4> seen;
};
ClockWatch* s_Watch = nullptr;
int64_t WatchedNow()
{
    ClockWatch& w = *s_Watch;
    if (long(w.seen.size()) == w.jumpAt)
        w.now += 100000000;
    w.seen.push_back(w.matrix ? *w.matrix : Matrix3x4());
    return ++w.now;
}

bool SameMatrix(const Matrix3x4& a, const Matrix3x4& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix3x4)) == 0;
}

// The readings at which the matrix is back at a position it held at an
// earlier reading but one (a restart returns to the best state).
std::vector<long> Returns(const std::vector<Matrix3x4>& seen)
{
    std::vector<long> out;
    for (size_t r = 1; r < seen.size(); ++r)
        for (size_t q = 0; q + 1 < r; ++q)
            if (SameMatrix(seen[r], seen[q]) && !SameMatrix(seen[r], seen[r - 1])) {
                out.push_back(long(r));
                break;
            }
    return out;
}

// A reference whose pairs mostly vanish after the first step: ten narrow
// horizontal ribbons and a wall. The moving cloud has thin lines on the
// ribbons (most of its points, no pull) and a patch standing off the wall
// (the rest, pulling it towards the wall by 0.04). The first step shifts
// the lines off their ribbons, where the search ends on a ribbon's edge and
// finds no pair: the pair count drops below 80 % of its running mean.
struct RibbonRun {
    long result = -1;
    Matrix3x4 fitted;
    std::vector<Matrix3x4> seen;
};

RibbonRun FitRibbons(long jumpAt)
{
    std::vector<double> xyz;
    std::vector<int32_t> index;
    auto quad = [&](const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, const GPointDouble& d) {
        const int32_t k = int32_t(xyz.size() / 3);
        for (const GPointDouble& p : {a, b, c, d})
            xyz.insert(xyz.end(), {p.x, p.y, p.z});
        index.insert(index.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    };
    // One connected piece (the mesh reader keeps the first): the ribbons
    // hang from a bridge at y 0.5 to 0.6 whose far side carries the wall.
    std::vector<double> cuts;
    for (int i = 0; i < 10; ++i) {
        const double x = 0.05 * i;
        cuts.insert(cuts.end(), {x - 0.005, x + 0.005});
        for (int j = 0; j < 50; ++j)
            quad(GPointDouble(x - 0.005, 0.01 * j, 0), GPointDouble(x + 0.005, 0.01 * j, 0),
                 GPointDouble(x + 0.005, 0.01 * (j + 1), 0), GPointDouble(x - 0.005, 0.01 * (j + 1), 0));
    }
    cuts.push_back(0.6);
    for (size_t c = 0; c + 1 < cuts.size(); ++c)
        for (int j = 50; j < 60; ++j)
            quad(GPointDouble(cuts[c], 0.01 * j, 0), GPointDouble(cuts[c + 1], 0.01 * j, 0),
                 GPointDouble(cuts[c + 1], 0.01 * (j + 1), 0), GPointDouble(cuts[c], 0.01 * (j + 1), 0));
    for (int j = 0; j < 60; ++j)
        for (int k = 0; k < 30; ++k) {
            const double y = 0.01 * j, z = 0.01 * k;
            quad(GPointDouble(0.6, y, z), GPointDouble(0.6, y + 0.01, z), GPointDouble(0.6, y + 0.01, z + 0.01),
                 GPointDouble(0.6, y, z + 0.01));
        }
    List l;
    l.Add(meshfile::MeshFrom(xyz, index));
    auto* cloud = new GCloud(0);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 28; ++j)
            cloud->AddPointInMemory(GPointDouble(0.05 * i + 0.002 * ((j % 3) - 1), 0.02 + 0.46 * j / 27.0, 0.01));
    for (int j = 0; j < 119; ++j)
        cloud->AddPointInMemory(GPointDouble(0.64, 0.0237 + 0.45 * (j % 17) / 16.0, 0.0537 + 0.2 * (j / 17) / 6.0));
    l.Add(cloud);
    float spacing = 0.05f;
    RibbonRun out;
    if (Matrix3x4::BestFitInit(l.table, l.matrices, spacing, 0, 0, nullptr) != 0)
        return out;
    ClockWatch watch;
    watch.matrix = l.matrices[1];
    watch.jumpAt = jumpAt;
    s_Watch = &watch;
    const VtnSteadyClock::Source old = VtnSteadyClock::SetSource(&WatchedNow);
    out.result = Matrix3x4::BestFitCompute(l.table, l.matrices, spacing, 0, 0, nullptr, nullptr, 0, 2, nullptr, 1,
                                           nullptr);
    VtnSteadyClock::SetSource(old);
    s_Watch = nullptr;
    Matrix3x4::BestFitEnd(l.table);
    out.fitted = *l.matrices[1];
    out.seen = std::move(watch.seen);
    return out;
}

}  // namespace

TEST(Matrix3x4BestFit, ARestartReadsTheClockAndKeepsTheBudget)
{
    // Free: the pairs drop after the first step, the fit goes back to its
    // best state (the start) and reads the clock there; the same drop at
    // the same best state with every point sampled ends it, at its best.
    const RibbonRun free = FitRibbons(-1);
    ASSERT_EQ(free.result, 0);
    const std::vector<long> returns = Returns(free.seen);
    ASSERT_FALSE(returns.empty()) << "no restart read the clock";
    const long restart = returns[0];
    EXPECT_TRUE(SameMatrix(free.seen[size_t(restart)], Matrix3x4()));
    EXPECT_GT(long(free.seen.size()), restart + 1);  // it went on after the restart
    EXPECT_TRUE(SameMatrix(free.fitted, Matrix3x4()));
    // The clock passes the budget at that restart's reading: the fit stops
    // there, at the restored state, and reads the clock no more.
    const RibbonRun cut = FitRibbons(restart);
    EXPECT_EQ(cut.result, 0);
    EXPECT_EQ(long(cut.seen.size()), restart + 1);
    EXPECT_TRUE(SameMatrix(cut.fitted, Matrix3x4()));
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include <zlib.h>

#include "core/cloud/CloudNumeric.h"
#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnThreadQueue.h"
#include "tests/core/runtime/TestTask.h"

namespace {

long Add(GCloud& c, double x, double y, double z, long mode = 0)
{
    long nearIndex = -1;
    return c.AddPointDensity(GPointDouble(x, y, z), nearIndex, mode);
}

ColorValue Value(float v)
{
    ColorValue c;
    c.SetValue(v);
    return c;
}

ColorValue Rgb(unsigned char r, unsigned char g, unsigned char b)
{
    ColorValue c;
    c.SetValue(0.0f);
    c.SetRGB(r, g, b);
    return c;
}

// Points on the unit sphere around (10, 20, 30), spread by a golden spiral.
void FillSphere(GCloud& c, int n, double radius = 1.0)
{
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    long nearIndex = -1;
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double a = golden * i;
        c.AddPointDensity(GPointDouble(10 + radius * r * std::cos(a), 20 + radius * r * std::sin(a), 30 + radius * z),
                          nearIndex, 0);
    }
}

std::multiset<std::tuple<float, float, float>> OctreePoints(const CloudOctree& o)
{
    std::multiset<std::tuple<float, float, float>> out;
    o.ForEachPoint([&](GPointSimple* p) { out.insert({p->x, p->y, p->z}); });
    return out;
}

// The point lists of the leaves as the octree holds them, leaf by leaf.
std::vector<std::vector<GPointSimple*>> OctreeLeaves(const CloudOctree& o)
{
    std::vector<std::vector<GPointSimple*>> out;
    CloudOctree::ForEachLeaf(o.m_Root, [&](CloudOctree::Node* leaf) {
        TableSimple& t = leaf->TableB();
        out.emplace_back();
        for (unsigned long i = 0; i < t.m_Count; ++i)
            out.back().push_back(static_cast<GPointSimple*>(t.m_Slots[t.m_Start + i]));
    });
    return out;
}

}  // namespace

TEST(GCloud, TheFirstTenPointsRecentreTheOrigin)
{
    GCloud c;
    Add(c, 1000, 2000, 3000);
    EXPECT_DOUBLE_EQ(c.m_Header.m_Origin.x, 1000);
    for (int i = 1; i < 12; ++i)
        Add(c, 1000 + i, 2000, 3000);
    // The mean of the first ten points, not moved by the next two.
    EXPECT_DOUBLE_EQ(c.m_Header.m_Origin.x, 1004.5);
    EXPECT_DOUBLE_EQ(c.m_Header.m_Origin.y, 2000);
    for (unsigned long i = 0; i < c.GetNumber(); ++i) {
        EXPECT_LT(std::fabs(c.GetPointPtr(i)->x), 10.0f);
        EXPECT_DOUBLE_EQ(c.GetPoint(i).x, 1000.0 + i);
    }
}

TEST(GCloud, PointsWithoutAWordGetTheirTypesDefault)
{
    GCloud values(1), rgb(2);
    Add(values, 1, 2, 3);
    Add(rgb, 1, 2, 3);
    EXPECT_EQ(values.GetPoint(0).color.GetValueF(), GCloud::NoValue);
    const ColorValue grey = rgb.GetPoint(0).color;
    unsigned char r, g, b;
    grey.GetRGB(r, g, b);
    EXPECT_EQ(r, 128);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 128);
    EXPECT_EQ(grey.GetValueComp127(), 127);
    float lo = 0, hi = 0;
    EXPECT_EQ(rgb.GetGradientRange(lo, hi), 1);
}

TEST(GCloud, ColourWordsAdaptTheType)
{
    GCloud c;
    long nearIndex = -1;
    c.AddPointDensity(GPointDoubleCol(0, 0, 0, Rgb(10, 20, 30)), nearIndex, 0);
    EXPECT_EQ(c.GetType(), 2);
    c.AddPointDensity(GPointDoubleCol(1, 0, 0, Value(5.0f)), nearIndex, 0);
    EXPECT_EQ(c.GetType(), 1);
    c.AddPointDensity(GPointDoubleCol(2, 0, 0, Value(GCloud::NoValue)), nearIndex, 0);
    c.AddPointDensity(GPointDoubleCol(3, 0, 0, Value(-2.0f)), nearIndex, 0);
    float lo = 0, hi = 0;
    ASSERT_EQ(c.GetGradientRange(lo, hi), 0);
    // The value 2e37 never widens the range.
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 5.0f);
    // Type 3 keeps the values as components in the range found.
    c.SetType(3, 0, 0, nullptr);
    EXPECT_EQ(c.GetType(), 3);
    EXPECT_NEAR(c.GetPoint(1).color.GetValueComp(lo, hi), 5.0f, 0.1f);
    c.SetType(1, 0, 0, nullptr);
    EXPECT_NEAR(c.GetPoint(3).color.GetValueF(), -2.0f, 0.1f);
}

TEST(GCloud, SetColorKeepsValuesAsComponents)
{
    GCloud c;
    long nearIndex = -1;
    c.AddPointDensity(GPointDoubleCol(0, 0, 0, Value(1.0f)), nearIndex, 0);
    c.AddPointDensity(GPointDoubleCol(1, 0, 0, Value(3.0f)), nearIndex, 0);
    c.SetColor(1.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(c.GetType(), 3);
    unsigned char r, g, b;
    c.GetPoint(0).color.GetRGB(r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_NEAR(c.GetPoint(1).color.GetValueComp(1.0f, 3.0f), 3.0f, 0.05f);
    GCloud rgb;
    rgb.AddPointDensity(GPointDoubleCol(0, 0, 0, Rgb(1, 2, 3)), nearIndex, 0);
    rgb.SetColor(0, 1, 0, false);
    rgb.GetPoint(0).color.GetRGB(r, g, b);
    EXPECT_EQ(r, 1);
}

TEST(GCloud, MergingClouds)
{
    GCloud values, rgb;
    long nearIndex = -1;
    values.SetType(1, 0, 0, nullptr);
    rgb.AddPointDensity(GPointDoubleCol(5, 5, 5, Rgb(9, 8, 7)), nearIndex, 0);
    // An RGB cloud into an empty value cloud: type 3, colours kept.
    values += rgb;
    EXPECT_EQ(values.GetType(), 3);
    unsigned char r, g, b;
    values.GetPoint(0).color.GetRGB(r, g, b);
    EXPECT_EQ(r, 9);
    EXPECT_DOUBLE_EQ(values.GetPoint(0).x, 5);
    // Plain points into an RGB cloud get the grey word.
    GCloud plain;
    Add(plain, 1, 1, 1);
    rgb += plain;
    ASSERT_EQ(rgb.GetNumber(), 2u);
    rgb.GetPoint(1).color.GetRGB(r, g, b);
    EXPECT_EQ(r, 128);
}

TEST(GCloud, CopiesTransformsAndPolylinePoints)
{
    GCloud c;
    for (int i = 0; i < 5; ++i)
        Add(c, i, 2 * i, 0);
    GMultiLine l;
    l.InsertLast(GPointDouble(100, 0, 0), 0.0f);
    l.InsertLast(GPointDouble(101, 0, 0), 0.0f);
    c += l;
    ASSERT_EQ(c.GetNumber(), 7u);
    GCloud copy(c);
    Matrix3x4 m;
    m.InitRotZ(GPointDouble(0, 0, 0), M_PI / 2);
    m.t = GVector3(1, 0, 0);
    copy *= m;
    for (unsigned long i = 0; i < c.GetNumber(); ++i) {
        const GPointDouble a = c.GetPoint(i), b = copy.GetPoint(i);
        EXPECT_NEAR(b.x, -a.y + 1, 1e-4);
        EXPECT_NEAR(b.y, a.x, 1e-4);
    }
    c += GVector3(0, 0, 10);
    EXPECT_NEAR(c.GetPoint(0).z, 10, 1e-6);
    EXPECT_EQ(c.Register(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -10), 0);
    EXPECT_NEAR(c.GetPoint(0).z, 0, 1e-6);
    GPointDouble a1(0, 0, 0), a2(0, 0, 0), a3(0, 0, 0);
    const GPointDouble before = c.GetPoint(3);
    EXPECT_EQ(c.Register(a1, a2, a3, GPointDouble(0, 0, 0), GPointDouble(0, 0, 0), GPointDouble(0, 0, 0)), 1);
    EXPECT_EQ(c.GetPoint(3).x, before.x);
}

TEST(GCloud, GetUniqueKeepsTheFirstOfNearPoints)
{
    GCloud c;
    Add(c, 0, 0, 0);
    Add(c, 0.000001, 0, 0);
    Add(c, 1, 0, 0);
    Add(c, 1, 0.5, 0);
    std::unique_ptr<GCloud> u(c.GetUnique(0.0f));
    ASSERT_EQ(u->GetNumber(), 3u);
    EXPECT_NEAR(u->GetPoint(0).x, c.GetPoint(0).x, 1e-6);
    EXPECT_EQ(u->GetType(), 0);
    EXPECT_NEAR(u->GetPoint(2).y, 0.5, 1e-6);
}

// A normal table of cell 10 whose cell around (4, 4, 4) is full with twelve
// points of the plane z = 4, a metre apart; a lone point far away keeps the box large.
void FillOneFullLeaf(GCloud& c, bool withOutlier)
{
    c.NormalTableCreate(10.0f);
    Add(c, -30, -30, -30, 2);
    for (int i = 0; i < (withOutlier ? 11 : 12); ++i)
        Add(c, 3.5 + (i % 4), 3.5 + (i / 4), 4.0, 2);
    if (withOutlier)
        Add(c, 5.2, 4.7, 4.3, 2);
    ASSERT_EQ(c.GetNumber(), 13u);
}

TEST(GCloud, DensityModesRefuseOrKeepInAFullLeaf)
{
    GCloud c;
    FillOneFullLeaf(c, false);
    // Mode 1 refuses a further point in the full leaf.
    EXPECT_EQ(Add(c, 5.0, 5.0, 4.0, 1), -1);
    EXPECT_EQ(c.GetNumber(), 13u);
    // Mode 2: a point far off the leaf's plane is itself the worst: refused.
    EXPECT_EQ(Add(c, 5.0, 5.0, 4.5, 2), -1);
    EXPECT_EQ(c.GetNumber(), 13u);
    // Mode 0 keeps every point.
    EXPECT_EQ(Add(c, 5.0, 5.0, 4.0, 0), 13);
    EXPECT_EQ(c.GetNumber(), 14u);
}

TEST(GCloud, DensityModeTwoReplacesTheWorstPoint)
{
    GCloud c;
    FillOneFullLeaf(c, true);
    const long kept = Add(c, 6.25, 4.05, 4.0, 2);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(c.GetNumber(), 13u);
    EXPECT_NEAR(c.GetPoint(kept).x, 6.25, 1e-5);
    for (unsigned long i = 1; i < c.GetNumber(); ++i)
        EXPECT_NEAR(c.GetPoint(i).z, 4.0, 1e-5) << i;
}

class GCloudFill : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { VtnThreadFunc::SetNbParallel(0); }
};

// Not only the same points: the same leaves holding them in the same order
// (representatives included), since the walks over the leaves feed the
// meshing, which must not depend on the number of workers.
TEST_P(GCloudFill, AParallelFillGivesTheLeavesOfASerialOne)
{
    GCloud c;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-50, 50);
    for (int i = 0; i < 30000; ++i)
        Add(c, u(rng), u(rng), u(rng));
    VtnThreadFunc::SetNbParallel(1);
    std::unique_ptr<CloudOctree> serial(c.BuildOctree(0.5, 12, 3, 1, 0.0, nullptr, nullptr));
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(GetParam()));
    std::unique_ptr<CloudOctree> parallel(c.BuildOctree(0.5, 12, 3, 1, 0.0, nullptr, nullptr));
    ASSERT_TRUE(serial && parallel);
    EXPECT_EQ(serial->CountPoints(), 30000u);
    EXPECT_EQ(OctreePoints(*serial), OctreePoints(*parallel));
    EXPECT_TRUE(OctreeLeaves(*serial) == OctreeLeaves(*parallel));
    // The search octree is filled in the background and awaited on use; it
    // too has the leaves of a fill on one worker.
    c.OptimStructEnable(0);
    CloudOctree* search = c.OptimStructGet();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->CountPoints(), 30000u);
    const auto background = OctreeLeaves(*search);
    VtnThreadFunc::SetNbParallel(1);
    c.OptimStructRebuild(1);
    ASSERT_NE(c.OptimStructGet(), nullptr);
    EXPECT_TRUE(OctreeLeaves(*c.OptimStructGet()) == background);
}

// The copy and the rotation run in slices on the workers: the same stored
// points and box as on one worker, and the search structure of a cloud
// that had one is refilled for the moved points.
TEST_P(GCloudFill, ACopyAndARotationOnWorkersMatchOneWorker)
{
    GCloud c;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-50, 50);
    for (int i = 0; i < 120000; ++i)
        Add(c, u(rng), u(rng), u(rng));
    Matrix3x4 m;
    m.InitRot(GPointDouble(5, -3, 2), GVector3(1, 2, 3), 30.0, 1);
    auto moved = [&](unsigned char workers) {
        VtnThreadFunc::SetNbParallel(workers);
        auto out = std::make_unique<GCloud>(c);
        out->OptimStructEnable(1);
        *out *= m;
        return out;
    };
    const auto serial = moved(1);
    const auto parallel = moved(static_cast<unsigned char>(GetParam()));
    ASSERT_EQ(parallel->GetNumber(), c.GetNumber());
    for (unsigned long i = 0; i < c.GetNumber(); ++i)
        ASSERT_EQ(std::memcmp(serial->GetPointPtr(i), parallel->GetPointPtr(i), sizeof(GPointSimple)), 0) << i;
    EXPECT_EQ(std::memcmp(&serial->m_Header.m_Lower, &parallel->m_Header.m_Lower, sizeof(GPointDouble)), 0);
    EXPECT_EQ(std::memcmp(&serial->m_Header.m_Upper, &parallel->m_Header.m_Upper, sizeof(GPointDouble)), 0);
    EXPECT_EQ(parallel->m_Header.m_Origin, serial->m_Header.m_Origin);
    const GPointDouble w = m * c.GetPoint(777);
    EXPECT_NEAR(GPointDouble::Distance(parallel->GetPoint(777), w), 0.0, 1e-4);
    CloudOctree* search = parallel->OptimStructGet();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->CountPoints(), c.GetNumber());
    // Leaf by leaf the same points, by their index in each cloud.
    auto indices = [](GCloud& cloud) {
        std::map<const GPointSimple*, unsigned long> index;
        for (unsigned long i = 0; i < cloud.GetNumber(); ++i)
            index[cloud.GetPointPtr(i)] = i;
        std::vector<std::vector<unsigned long>> out;
        for (const auto& leaf : OctreeLeaves(*cloud.OptimStructGet())) {
            out.emplace_back();
            for (GPointSimple* q : leaf)
                out.back().push_back(index.at(q));
        }
        return out;
    };
    EXPECT_TRUE(indices(*parallel) == indices(*serial));
}

INSTANTIATE_TEST_SUITE_P(Workers, GCloudFill, ::testing::Values(1, 2, 8));

TEST(GCloud, ACancelStopsAFill)
{
    GCloud c;
    for (int i = 0; i < 20000; ++i)
        Add(c, i * 0.01, 0, 0);
    CloudOctree o;
    o.Init(c.m_Header.m_Lower, c.m_Header.m_Upper, 0.0, 8, 0);
    short cancel = 1;
    VtnThreadQueue queue;
    c.FillOctree(queue, o, 1, nullptr, &cancel);
    EXPECT_EQ(o.CountPoints(), 0u);
    // A background fill is cancelled and awaited before the cloud dies.
    c.OptimStructEnable(0);
    c.OptimStructClear();
}

// A fill queued behind long work on every worker is taken off the queue
// when the structure is given up: the clear does not wait for that work,
// and the structure built again afterwards is whole.
TEST(GCloud, AClearDoesNotWaitForAFillQueuedBehindBusyWorkers)
{
    VtnThreadFunc::SetNbParallel(2);
    GCloud c;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-50, 50);
    for (int i = 0; i < 30000; ++i)
        Add(c, u(rng), u(rng), u(rng));
    VtnThreadPool* pool = VtnThreadPool::Global();
    ASSERT_NE(pool, nullptr);
    VtnEvent gate;
    std::vector<std::unique_ptr<TestTask>> held;
    for (unsigned w = 0; w < pool->GetWorkerThreadCount(); ++w) {
        held.push_back(std::make_unique<TestTask>([&](TestTask&) { gate.Wait(10000); }));
        ASSERT_EQ(pool->Submit(held.back().get()), 0);
        ASSERT_TRUE(held.back()->m_Started.Wait(2000));
    }
    c.OptimStructEnable(0);
    c.OptimStructClear();
    for (const auto& t : held)
        EXPECT_EQ(t->m_Status.load(), VtnThreadFunc::Running) << "the clear waited for the held workers";
    gate.Set();
    for (const auto& t : held)
        EXPECT_EQ(t->Wait(-1, 1), VtnThreadFunc::Done);
    c.OptimStructRebuild(1);
    ASSERT_NE(c.OptimStructGet(), nullptr);
    EXPECT_EQ(c.OptimStructGet()->CountPoints(), 30000u);
    VtnThreadFunc::SetNbParallel(0);
}

TEST(GCloud, NormalsOfASampledSphereAreConsistent)
{
    GCloud c;
    FillSphere(c, 20000);
    c.NormalTableCreate(0.1f);
    ASSERT_NE(c.NormalTableGet(), nullptr);
    c.NormalTableOrient();
    int outward = 0, inward = 0, withNormal = 0;
    std::vector<double> angles;
    for (unsigned long i = 0; i < c.GetNumber(); ++i) {
        short state = 0;
        GVector3 n;
        GPointDouble pos;
        const GPointDouble p = c.GetPoint(i, false, state, n, pos);
        if (state < 2)
            continue;
        ++withNormal;
        const GVector3 radial(p.x - 10, p.y - 20, p.z - 30);
        const double dot = (n.x * radial.x + n.y * radial.y + n.z * radial.z) / std::sqrt(radial.SquareNorm());
        (dot > 0 ? outward : inward)++;
        angles.push_back(std::acos(std::min(1.0, std::fabs(dot))) * 180.0 / M_PI);
    }
    ASSERT_GT(withNormal, 10000);
    std::sort(angles.begin(), angles.end());
    const double mean = std::accumulate(angles.begin(), angles.end(), 0.0) / angles.size();
    EXPECT_LT(mean, 3.0);
    EXPECT_LT(angles[angles.size() * 99 / 100], 5.0) << "worst " << angles.back();
    // One orientation for the whole sphere.
    EXPECT_EQ(std::min(outward, inward), 0) << outward << " " << inward;
}

namespace {

// A task that runs a function on a worker of the pool.
struct OnWorker : VtnThreadFunc {
    explicit OnWorker(std::function<void()> f) : VtnThreadFunc(0.0f, nullptr), m_F(std::move(f)) {}
    void Run() override { m_F(); }
    std::function<void()> m_F;
};

void RunOnWorker(std::function<void()> f)
{
    OnWorker task(std::move(f));
    ASSERT_EQ(task.Submit(0), 0);
    ASSERT_EQ(task.Wait(-1, 1), VtnThreadFunc::Done);
}

}  // namespace

// The drawing's normals: those GetPoint gives, whether the table and the
// normals were made on a worker (where the fill splits its own work) or on
// this thread, and without the cells' normals kept by GetPoint.
TEST(GCloud, NormalsForDisplayAreGetPointsNormalsWhereverTheTableIsBuilt)
{
    VtnThreadPool::CreateGlobal(4);
    GCloud c;
    FillSphere(c, 30000);
    const unsigned long n = c.GetNumber();
    const unsigned long count = n / 3;
    const float step = float(double(n) / double(count));
    auto fromGetPoint = [&] {
        std::vector<int16_t> out(3 * count, 0);
        for (unsigned long i = 0; i < count; ++i) {
            short state = 0;
            GVector3 normal;
            GPointDouble pos;
            c.GetPoint(std::min<unsigned long>(static_cast<unsigned long>(step * float(i)), n - 1), false, state,
                       normal, pos);
            if (state < 2)
                continue;
            out[3 * i] = int16_t(normal.x * 32767.0);
            out[3 * i + 1] = int16_t(normal.y * 32767.0);
            out[3 * i + 2] = int16_t(normal.z * 32767.0);
        }
        return out;
    };
    std::vector<int16_t> onThread(3 * count, 0), onWorker(3 * count, 0);
    c.NormalTableCreate(0.1f);
    c.NormalsForDisplay(count, step, onThread.data(), nullptr);
    const std::vector<int16_t> expected = fromGetPoint();
    EXPECT_EQ(onThread, expected);
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int16_t v) { return v != 0; }), long(count));

    c.NormalTableDelete();
    RunOnWorker([&] {
        c.NormalTableCreate(0.1f);
        c.NormalsForDisplay(count, step, onWorker.data(), nullptr);
    });
    EXPECT_EQ(onWorker, expected);
    EXPECT_EQ(fromGetPoint(), expected);

    // The drawing's worker builds with a stop flag: while it stays clear the
    // same table, once set none at all.
    for (short flag : {short(0), short(2)}) {
        c.NormalTableDelete();
        std::vector<int16_t> withFlag(3 * count, 0);
        RunOnWorker([&] {
            c.NormalTableCreate(0.1f, &flag);
            c.NormalsForDisplay(count, step, withFlag.data(), nullptr);
        });
        if (flag == 0)
            EXPECT_EQ(withFlag, expected);
        else
            EXPECT_EQ(c.NormalTableGet(), nullptr);
    }
    c.NormalTableCreate(0.1f);

    // A set stop flag leaves the rest untouched.
    short stop = 2;
    std::vector<int16_t> stopped(3 * count, 0);
    c.NormalsForDisplay(count, step, stopped.data(), &stop);
    EXPECT_EQ(std::count(stopped.begin(), stopped.end(), int16_t(0)), long(stopped.size()));
}

TEST(GCloud, NormalsForDisplayGiveEachPointOfALeafTheLeafsNormal)
{
    // Every point drawn (and a coarse table): leaves hold many drawn points,
    // whose groups cross the workers' slices; the normals are not kept in
    // the table, so each group's normal is estimated where it is read.
    VtnThreadPool::CreateGlobal(4);
    GCloud c;
    FillSphere(c, 30000);
    const unsigned long n = c.GetNumber();
    for (const float size : {0.1f, 0.4f}) {
        c.NormalTableCreate(size);
        std::vector<int16_t> drawn(3 * n, 0), expected(3 * n, 0);
        RunOnWorker([&] { c.NormalsForDisplay(n, 1.0f, drawn.data(), nullptr); });
        for (unsigned long i = 0; i < n; ++i) {
            short state = 0;
            GVector3 normal;
            GPointDouble pos;
            c.GetPoint(i, false, state, normal, pos);
            if (state < 2)
                continue;
            expected[3 * i] = int16_t(normal.x * 32767.0);
            expected[3 * i + 1] = int16_t(normal.y * 32767.0);
            expected[3 * i + 2] = int16_t(normal.z * 32767.0);
        }
        EXPECT_EQ(drawn, expected) << "cell " << size;
        EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int16_t v) { return v != 0; }), long(n))
            << "cell " << size;
        c.NormalTableDelete();
    }
}

namespace {

// Orients the cloud's normals with a normal table of the given cell size and
// answers the share of the points with a normal whose normal agrees in sign
// with the object's outward normal. Nothing tells the orientation which side
// is outside, so it is judged up to one sign for the whole object.
double OrientedAgreement(GCloud& c, const std::vector<GVector3>& outward, float size, long& counted)
{
    c.NormalTableCreate(size);
    c.NormalTableOrient();
    long agree = 0, disagree = 0;
    for (unsigned long i = 0; i < c.GetNumber(); ++i) {
        short state = 0;
        GVector3 n;
        GPointDouble pos;
        c.GetPoint(i, false, state, n, pos);
        if (state >= 2)
            (n * outward[i] > 0.0 ? agree : disagree)++;
    }
    counted = agree + disagree;
    return counted ? double(std::max(agree, disagree)) / counted : 0.0;
}

// Points with the outward normals of their object, one a line as x y z nx ny
// nz, from a plain or gzip-compressed file.
void ReadPointsWithNormals(const std::string& path, GCloud& c, std::vector<GVector3>& outward)
{
    gzFile f = gzopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    char line[256];
    double x, y, z, nx, ny, nz;
    while (gzgets(f, line, sizeof line))
        if (std::sscanf(line, "%lf %lf %lf %lf %lf %lf", &x, &y, &z, &nx, &ny, &nz) == 6) {
            Add(c, x, y, z);
            outward.emplace_back(nx, ny, nz);
        }
    gzclose(f);
}

// The closed surface of a box centred at the origin, sampled on a grid of the
// given step, with its outward normals.
void FillBox(GCloud& c, std::vector<GVector3>& outward, double ax, double ay, double az, double step)
{
    const double half[3] = {ax, ay, az};
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int nu = int(std::lround(2 * half[u] / step)), nv = int(std::lround(2 * half[v] / step));
        for (int side = -1; side <= 1; side += 2)
            for (int i = 0; i < nu; ++i)
                for (int j = 0; j < nv; ++j) {
                    double p[3], n[3] = {0, 0, 0};
                    p[axis] = side * half[axis];
                    p[u] = -half[u] + 2 * half[u] * (i + 0.5) / nu;
                    p[v] = -half[v] + 2 * half[v] * (j + 0.5) / nv;
                    n[axis] = side;
                    Add(c, p[0], p[1], p[2]);
                    outward.emplace_back(n[0], n[1], n[2]);
                }
    }
}

}  // namespace

TEST(GCloud, NormalsOfAScannedObjectMostlyAgreeWithItsClosedMesh)
{
    // 4,000 points of a scanned bunny: a tenth of the scan, its points about
    // 0.025 apart on an object about 1 unit across. So sparse, the ears are
    // thinner than the neighbourhood a leaf looks at and their tips stay
    // turned.
    GCloud c;
    std::vector<GVector3> outward;
    ReadPointsWithNormals(std::string(VTN_TEST_DATA_DIR) + "/cloud/bunny-closed.xyz", c, outward);
    ASSERT_EQ(c.GetNumber(), 4000u);
    long counted = 0;
    const double agreement = OrientedAgreement(c, outward, 0.02f, counted);
    ASSERT_GT(counted, 3500);
    EXPECT_GT(agreement, 0.85);
}

TEST(GCloud, NormalsOfWholeScansAgreeWithTheirClosedMeshes)
{
    struct Case {
        const char* file;
        unsigned long points;
        float size;
        double least;
    };
    // The bunny's points are about 0.006 apart, the armadillo's (150 units
    // tall) about 0.85. The armadillo's leaves hold 3 to 12 points whatever
    // the size below 2 (the table merges sparser leaves), so one normal
    // stands for a patch larger than its claws and the folds of its skin:
    // even the best side for each leaf would leave 0.9 % wrong, and
    // neighbouring leaves there differ by 60 to 90 degrees, so a few patches
    // stay turned.
    const Case cases[] = {
        {"bunny-all.xyz.gz", 37706, 0.005f, 0.99}, {"bunny-all.xyz.gz", 37706, 0.01f, 0.99},
        {"bunny-all.xyz.gz", 37706, 0.02f, 0.99},  {"armadillo-all.xyz.gz", 26002, 1.0f, 0.97},
        {"armadillo-all.xyz.gz", 26002, 2.0f, 0.97}, {"armadillo-all.xyz.gz", 26002, 3.0f, 0.97},
    };
    for (const Case& k : cases) {
        GCloud c;
        std::vector<GVector3> outward;
        ReadPointsWithNormals(std::string(VTN_TEST_DATA_DIR) + "/cloud/" + k.file, c, outward);
        ASSERT_EQ(c.GetNumber(), k.points) << k.file;
        long counted = 0;
        const double agreement = OrientedAgreement(c, outward, k.size, counted);
        EXPECT_GT(counted, long(k.points * 0.85)) << k.file << " " << k.size;
        EXPECT_GT(agreement, k.least) << k.file << " " << k.size;
    }
}

TEST(GCloud, OrientationCrossesThinPartsAndSharpRims)
{
    struct Case {
        double ax, ay, az;
        float size;
    };
    // A plate 0.1 thick, five points across its rim: too few for a normal
    // in some rim leaves, so the growth stops at the rim and each face is a
    // region of its own; and a cube whose rims are right angles. Points 0.02
    // apart.
    const Case cases[] = {{1, 1, 0.05, 0.02f}, {1, 1, 0.05, 0.04f}, {0.5, 0.5, 0.5, 0.04f}};
    for (const Case& k : cases) {
        GCloud c;
        std::vector<GVector3> outward;
        FillBox(c, outward, k.ax, k.ay, k.az, 0.02);
        long counted = 0;
        const double agreement = OrientedAgreement(c, outward, k.size, counted);
        EXPECT_GT(counted, long(c.GetNumber() * 0.9)) << k.az << " " << k.size;
        EXPECT_GT(agreement, 0.99) << k.az << " " << k.size;
    }
}

TEST(GCloud, PlaneFitPlanarityAtTheTwoAccuracies)
{
    const double a = Util1::AbsoluteAccuracyGet();
    for (const auto& [spread, planar] : {std::pair{200.0, true}, std::pair{400.0, false}}) {
        GCloud c;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                Add(c, i, j, ((i + j) % 2 ? 1 : -1) * spread * a);
        GPointDouble centre;
        GVector3 normal;
        GMultiLine* outline = nullptr;
        bool isPlanar = !planar;
        ASSERT_EQ(c.BestPlane(centre, normal, 1, outline, 0, isPlanar), 0);
        EXPECT_EQ(isPlanar, planar) << spread;
        EXPECT_NEAR(std::fabs(normal.z), 1.0, 1e-9);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->GetNumber(), 6u);
        delete outline;
    }
    GCloud two;
    Add(two, 0, 0, 0);
    Add(two, 1, 0, 0);
    GPointDouble centre;
    GVector3 normal;
    GMultiLine* outline = nullptr;
    EXPECT_EQ(two.BestPlane(centre, normal, 0, outline, 0), 1);
}

TEST(GCloud, RobustPlaneFitRejectsTheFarthestPoints)
{
    GCloud c;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            Add(c, i, j, 0);
    Add(c, 3, 3, 3);
    Add(c, 4, 4, -2.5);
    GPointDouble centre;
    GVector3 normal;
    float maxD = 0, rms = 0;
    GCloud rejected, kept;
    ASSERT_EQ(c.BestPlane(2, centre, normal, maxD, rms, nullptr, &rejected, &kept, 0), 0);
    EXPECT_EQ(rejected.GetNumber(), 2u);
    EXPECT_EQ(kept.GetNumber(), 64u);
    EXPECT_LT(maxD, 1e-5f);
    EXPECT_EQ(kept.GetType(), 3);
    // Nothing rejected: the kept cloud is a coloured copy of the whole.
    ASSERT_EQ(c.BestPlane(0, centre, normal, maxD, rms, nullptr, &rejected, &kept, 0), 0);
    EXPECT_EQ(rejected.GetNumber(), 0u);
    EXPECT_EQ(kept.GetNumber(), 66u);
    EXPECT_EQ(kept.GetType(), 1);
}

TEST(GCloud, RobustPlaneFitOnAnExactPlaneStillLeavesTheCountOut)
{
    // A plain fit without any deviation used to end the rounds before the
    // first: nothing left out and no kept points.
    GCloud c;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            Add(c, i, j, 0);
    GPointDouble centre;
    GVector3 normal;
    float maxD = 1, rms = 1;
    GCloud rejected, kept;
    ASSERT_EQ(c.BestPlane(50, centre, normal, maxD, rms, nullptr, &rejected, &kept, 0), 0);
    EXPECT_EQ(rejected.GetNumber(), 50u);
    EXPECT_EQ(kept.GetNumber(), 50u);
    EXPECT_LT(maxD, 1e-6f);
}

TEST(CloudNumeric, CompareFloatAscendingAndPowInt)
{
    struct R {
        float key;
        int index;
    };
    const R a{1.5f, 7}, b{2.5f, 3}, z{0.0f, 0}, nz{-0.0f, 1}, nan{NAN, 0}, one7{1.0f, 7}, one3{1.0f, 3};
    EXPECT_EQ(CompareFloatAscending(&a, &b), -1);
    EXPECT_EQ(CompareFloatAscending(&b, &a), 1);
    EXPECT_EQ(CompareFloatAscending(&b, &b), 0);
    EXPECT_EQ(CompareFloatAscending(&z, &nz), 0);
    EXPECT_EQ(CompareFloatAscending(&nan, &a), 0);
    EXPECT_EQ(CompareFloatAscending(&one7, &one3), 0);
    EXPECT_EQ(PowInt(2, 10), 1024);
    EXPECT_EQ(PowInt(-2, 3), -8);
    EXPECT_EQ(PowInt(2, -2), 0.25);
    EXPECT_EQ(PowInt(NAN, 0), 1);
    EXPECT_EQ(PowInt(10, -3), 1.0 / 1000.0);
    EXPECT_TRUE(std::isinf(PowInt(0, -1)));
    char16_t buffer[4] = {1, 1, 1, 1};
    EXPECT_EQ(VtnString::CharToWideInto(buffer, ""), buffer);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(VtnString::CharToWideInto(buffer, "\xe9")[0], 0x00E9);
}

TEST(GCloud, TheCoarseToFineWalkVisitsRepresentativesThenEveryPoint)
{
    GCloud c;
    FillSphere(c, 3000);
    std::unique_ptr<CloudOctree> o(c.BuildOctree(0.2, 12, 3, 1, 0.0, nullptr, nullptr));
    ASSERT_NE(o, nullptr);
    GPointDouble p;
    GVector3 n;
    unsigned long coarse = 0;
    std::set<const void*> seen;
    while (c.GetNeighbourPoint(*o, 0, p, n) == 1) {
        ++coarse;
        EXPECT_NEAR(std::sqrt((p.x - 10) * (p.x - 10) + (p.y - 20) * (p.y - 20) + (p.z - 30) * (p.z - 30)), 1.0, 1e-4);
    }
    EXPECT_GT(coarse, 0u);
    EXPECT_LT(coarse, 3000u);
    EXPECT_EQ(o->m_WalkLevel, 0);
    // With all set the walk goes on until every point has come.
    unsigned long total = 0;
    while (c.GetNeighbourPoint(*o, 1, p, n) == 1)
        ++total;
    EXPECT_EQ(total, coarse + 3000u);
}

// Meshing offers the points in this walk, so that its result should not
// depend on the order of the cloud: with each leaf's points sorted, a
// shuffled copy of a noisy sphere walks the same points in the same order
// (its stored points differ by their float rounding: the origin is the mean
// of the first points), but for two points whose x the rounding puts in
// either order. Unsorted, the leaves keep the cloud's order.
TEST(GCloud, SortedLeavesWalkTheSamePointsInAnyOrderOfTheCloud)
{
    std::vector<GPointDouble> pts;
    std::mt19937 rng(5);
    std::normal_distribution<double> g(0.0, 1.0);
    while (pts.size() < 4000) {
        const double x = g(rng), y = g(rng), z = g(rng), r = std::sqrt(x * x + y * y + z * z);
        const double k = 1.0 + 0.01 * g(rng);
        pts.emplace_back(10 + k * x / r, 20 + k * y / r, 30 + k * z / r);
    }
    std::vector<GPointDouble> shuffled = pts;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(6));
    auto walk = [](const std::vector<GPointDouble>& points, bool sort) {
        GCloud c;
        for (const GPointDouble& p : points)
            c.AddPointInMemory(p);
        std::unique_ptr<CloudOctree> o(c.BuildOctree(0.05, 20, 4, 1, 0.0, nullptr, nullptr));
        if (sort)
            o->SortLeafPoints();
        std::vector<GPointDouble> order;
        GPointDouble p;
        GVector3 n;
        while (c.GetNeighbourPoint(*o, 1, p, n) == 1)
            order.push_back(p);
        return order;
    };
    auto differences = [](const std::vector<GPointDouble>& a, const std::vector<GPointDouble>& b) {
        EXPECT_EQ(a.size(), b.size());
        size_t count = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            count += GPointDouble::DistSquare(a[i], b[i]) > 1e-12;
        return count;
    };
    const std::vector<GPointDouble> first = walk(pts, true);
    EXPECT_GT(first.size(), pts.size());
    EXPECT_LE(differences(first, walk(shuffled, true)), 2u);
    EXPECT_GT(differences(walk(pts, false), walk(shuffled, false)), 100u);
}

TEST(GCloud, StripesPutTheEndsOfGapsIntoTheBorderCloud)
{
    // Fifteen points 1 apart, a gap of 20, fifteen more points.
    std::vector<double> xyz;
    for (int i = 0; i < 30; ++i)
        xyz.insert(xyz.end(), {i < 15 ? double(i) : double(i + 19), 0.0, 0.0});
    GCloud cloud, border;
    EXPECT_EQ(GCloud::AddPointStripe(xyz.data(), 30, cloud, &border), 0);
    EXPECT_EQ(cloud.GetNumber(), 30u);
    ASSERT_EQ(border.GetNumber(), 2u);
    EXPECT_NEAR(border.GetPoint(0).x, 14.0, 1e-5);
    EXPECT_NEAR(border.GetPoint(1).x, 34.0, 1e-5);
}

TEST(GCloud, IntensitiesBecomeValueComponents)
{
    GCloud c;
    long nearIndex = -1;
    ColorValue red;
    red.SetValue(0.0f);
    red.SetRGB(255, 0, 0);
    for (int i = 0; i < 4; ++i)
        c.AddPointDensity(GPointDoubleCol(GPointDouble(i, 0, 0), red), nearIndex, 0);
    TableCluster values(sizeof(float), 2000);
    for (float v : {0.0f, 10.0f, 5.0f, 2.5f})
        values.New(&v);
    GCloud::MergeIntensityComponents(c, values, 0.0f, 10.0f);
    EXPECT_EQ(c.GetType(), 3);
    EXPECT_EQ(values.GetCount(), 0u);
    float lo = 0, hi = 0;
    ASSERT_EQ(c.GetGradientRange(lo, hi), 0);
    EXPECT_EQ(hi, 10.0f);
    EXPECT_NEAR(c.GetPoint(2).color.GetValueComp(lo, hi), 5.0f, 0.1f);
}

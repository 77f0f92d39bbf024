// The cloud component: budgets, prepared points and their batches, lit
// points with the worker's normals, colour kinds, and its block.
#include "scene/components/DCloud.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/VtnUiRequests.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/components/ComponentFixtures.h"
#include "tests/scene/document/FakeMainApp.h"

namespace {

// n points on a line of squares covering [-5, 5] x [-5, 5] in z = 0.
GCloud* Grid(unsigned long n, long type = 0)
{
    GCloud* cloud = new GCloud(type);
    // Rounding the side up keeps all n points inside the square, with a last row that may be
    // partial: 1000 points give side 32, so 31 full rows and 8 points. Coordinates stop one
    // spacing (10 / side) short of +5.
    const unsigned long side = static_cast<unsigned long>(std::ceil(std::sqrt(double(n))));
    for (unsigned long i = 0; i < n; ++i) {
        const double x = -5.0 + 10.0 * double(i % side) / double(side);
        const double y = -5.0 + 10.0 * double(i / side) / double(side);
        cloud->AddPointInMemory(GPointDouble(x, y, 0.0));
    }
    return cloud;
}

// Sets both budgets by hand so that the expected counts don't depend on the preferences. Plain
// points need no normals, so a test that wants the worker switches the representation to
// REPR_SMOOTH itself.
std::unique_ptr<DCloud> Budgeted(GCloud* cloud, uint32_t still = 500000, uint32_t moving = 100000)
{
    auto c = std::make_unique<DCloud>(cloud);
    c->m_NbStatic = still;
    c->m_NbMoving = moving;
    c->m_Representation = REPR_WIRE;  // plain points
    c->m_PointSize = 1.0f;
    return c;
}

// Waits for the normals worker (the user-interface requests run meanwhile).
bool WaitForNormals(DCloud& c)
{
    // Polls for at least 15 seconds (3000 x 5 ms) before giving up, so a stuck worker fails the
    // test instead of hanging it. PrepareNormals answers 1 once the normals are ready.
    for (int i = 0; i < 3000; ++i) {
        VtnUiRequests::RunPending();
        if (c.PrepareNormals(1, 0, 0.0f) == 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class CloudDraw : public LitOffscreenTest {};

TEST_F(CloudDraw, SmallCloudDrawsEveryPointStillOrMoving)
{
    auto c = Budgeted(Grid(1000));
    c->SetColors(1.0f, 1.0f, 1.0f);
    c->Display(1, &view);
    EXPECT_EQ(c->m_NbPrepared, 1000u);
    EXPECT_EQ(c->m_LastDraw.drawn, 1000ul);
    // The second draw is the moving one. 1000 points lie below both budgets, 500000 and 100000, so
    // neither draw leaves any out.
    c->Display(0, &view);
    EXPECT_EQ(c->m_LastDraw.drawn, 1000ul);
    Read();
    // 1000 points on a 32 x 32 lattice, 6.25 pixels apart: all separate.
    EXPECT_NEAR(CountNear(0xFFFFFF, 40), 1000, 10);
}

TEST_F(CloudDraw, LargeCloudPreparesTheStillBudgetAndStridesWhileMoving)
{
    auto c = Budgeted(Grid(1200000));
    c->Display(1, &view);
    ASSERT_EQ(c->m_NbPrepared, 500000u);
    EXPECT_EQ(c->m_LastDraw.drawn, 500000ul);
    EXPECT_EQ(c->m_LastDraw.stride, 1ul);
    // Prepared point 5 is cloud point floor(5 x 2.4) = 12.
    const GPointDoubleCol p = c->m_Entity->GetPoint(12);
    // Prepared coordinates are floats relative to the world position of the cloud's stored origin,
    // so the origin is subtracted before comparing. Each point takes three floats, which puts
    // point 5 at indexes 15 to 17.
    const GPointDouble o = c->m_Entity->m_Header.StoredToWorld(GPointDouble(0, 0, 0));
    EXPECT_FLOAT_EQ(c->m_Points[15], float(p.x - o.x));
    EXPECT_FLOAT_EQ(c->m_Points[16], float(p.y - o.y));
    // Moving draws stride over the prepared points, not over the cloud: 500000 / 100000 = 5, so
    // every fifth prepared point is drawn.
    c->Display(0, &view);
    EXPECT_EQ(c->m_LastDraw.drawn, 100000ul);
    EXPECT_EQ(c->m_LastDraw.stride, 5ul);
}

TEST_F(CloudDraw, PointsDrawInBatchesOf65536)
{
    auto c = Budgeted(Grid(131072));
    c->Display(1, &view);
    // An exact multiple of 65536 must not leave an empty third batch. Both clouds stay below the
    // still budget, so batching is the only thing that splits them; 140000 leaves 8928 for the
    // last batch.
    EXPECT_EQ(c->m_LastDraw.batches, (std::vector<unsigned long>{65536, 65536}));
    auto d = Budgeted(Grid(140000));
    d->Display(1, &view);
    EXPECT_EQ(d->m_LastDraw.batches, (std::vector<unsigned long>{65536, 65536, 140000 - 131072}));
}

TEST_F(CloudDraw, LitPointsOfAHalfSphereFaceTheViewer)
{
    // The far half of a sphere, seen from +z: its outward normals point
    // away from the viewer, and the drawing turns them toward it.
    GCloud* cloud = new GCloud(0);
    // The angle t runs from the equator to the pole at -z, so z = 4 cos(t) is negative throughout.
    // The half step in i keeps the points off the pole itself, where 120 of them would coincide.
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 120; ++j) {
            const double t = 3.14159265358979 / 2.0 + 3.14159265358979 / 2.0 * (i + 0.5) / 60.0;
            const double f = 2.0 * 3.14159265358979 * j / 120.0;
            cloud->AddPointInMemory(
                GPointDouble(4.0 * std::sin(t) * std::cos(f), 4.0 * std::sin(t) * std::sin(f), 4.0 * std::cos(t)));
        }
    auto c = Budgeted(cloud);
    c->m_Representation = REPR_SMOOTH;
    c->SetColors(0.6f, 0.6f, 0.6f);
    c->m_Emission = 0.0f;
    c->m_Specular = 0.0f;
    c->m_PointSize = 3.0f;
    // This first draw starts the worker, so its picture has no finished normals yet. The frame is
    // cleared and lit again before the second draw, which is the one measured.
    c->Display(1, &view);
    ASSERT_TRUE(WaitForNormals(*c));
    Clear();
    Relight();
    c->Display(1, &view);
    ASSERT_EQ(c->m_Normals.size(), size_t(c->m_NbPrepared) * 3);
    Read();
    // The middle of the bowl faces the head light: brighter than the
    // emission alone (half the colour) would make it.
    const uint32_t centre = Pixel(200, 200);
    // The full colour is 0.6 x 255 = 153 (0x99), so the limit 0x90 = 144 asks for nearly all of
    // it. The colour is grey, so one channel is enough to check.
    EXPECT_GT(centre & 0xFF, 0x90u);
    // Every stored normal now points toward the viewer (z >= 0).
    long away = 0;
    for (unsigned long i = 0; i < c->m_NbPrepared; ++i)
        if (c->m_Normals[3 * i + 2] < 0)
            ++away;
    EXPECT_EQ(away, 0);
}

TEST_F(CloudDraw, FinishedNormalsAskForARepaintOnTheInterfaceThread)
{
    // Empties the queue of requests left by earlier tests; otherwise the count of exactly one
    // pending request below could include theirs.
    VtnUiRequests::RunPending();
    DCompTree doc;
    view.m_Tree = &doc;
    doc.m_Scenes.RecordNewElm_I(&view);
    doc.m_CurScene = &view;
    // The component goes into the document's tree, so the unique_ptr has to let go of it. The
    // finished worker reaches the view through that document, which is why the view is registered
    // there first.
    DCloud* c = Budgeted(Grid(20000)).release();
    c->m_Representation = REPR_SMOOTH;
    doc.CompInsert(c, 0, doc.m_GroupCloud, 0);
    const int before = view.m_Invalidations;
    c->Display(1, &view);
    // Wait for the worker without running the queue: it never repaints by itself.
    for (int i = 0; i < 2000 && VtnUiRequests::Pending() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(VtnUiRequests::Pending(), 1);
    EXPECT_EQ(view.m_Invalidations, before);
    EXPECT_EQ(VtnUiRequests::RunPending(), 1);
    EXPECT_EQ(view.m_Invalidations, before + 1);
    EXPECT_EQ(c->PrepareNormals(1, 0, 0.0f), 1);
    // The view is a member of the fixture and not the document's, so it is taken out of the
    // document's tables before the document is destroyed.
    doc.m_Scenes.RemoveElm(&view, 1);
    doc.m_CurScene = nullptr;
}

TEST_F(CloudDraw, DeletingWhileTheWorkerRunsIsClean)
{
    for (int round = 0; round < 3; ++round) {
        auto c = Budgeted(Grid(300000));
        c->m_Representation = REPR_SMOOTH;
        c->Display(1, &view);
        // Nonzero covers both a worker still running and one that has already finished, so the
        // check doesn't depend on the machine's speed; 0 would mean that nothing was started.
        EXPECT_NE(c->PrepareNormals(1, 0, 0.0f), 0);
        c.reset();  // stops the worker and waits for it
    }
    // Runs whatever the deleted clouds' workers had queued. A request that still used its cloud
    // would touch freed memory here.
    VtnUiRequests::RunPending();
    // A move while it runs waits too, then drops the prepared data.
    auto c = Budgeted(Grid(300000));
    c->m_Representation = REPR_SMOOTH;
    c->Display(1, &view);
    *c += GVector3(1.0, 0.0, 0.0);
    EXPECT_EQ(c->m_NbPrepared, 0u);
    // With no prepared points left there is nothing to compute normals for, so the answer is 0
    // until another draw prepares the cloud again.
    EXPECT_EQ(c->PrepareNormals(1, 0, 0.0f), 0);
}

TEST_F(CloudDraw, ValuesDrawThroughTheScaleAndColoursOnlyDrawPlain)
{
    GCloud* values = new GCloud(1);
    for (int i = 0; i < 400; ++i) {
        ColorValue w;
        w.SetValue(1.0f);
        values->AddPointInMemory(GPointDoubleCol(GPointDouble(-5.0 + 0.025 * i, 0.0, 0.0), w));
    }
    auto c = Budgeted(values);
    c->m_Representation = REPR_INSPECTION;
    c->SetColors(1.0f, 1.0f, 1.0f);
    c->m_PointSize = 3.0f;
    c->m_ColorScale = new ColorGradient();
    c->m_ColorScale->InitGradient(0.0f, 1.0f);
    unsigned char rgb[3];
    c->m_ColorScale->GetRGBfromVal(rgb, 1.0f);
    c->Display(1, &view);
    Read();
    // Pixels read back have red in the high byte, unlike the packed colours of the components, so
    // the scale's colour is assembled in that order.
    const uint32_t scaleColour = (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
    // The view shows 20 pixels per unit around pixel 200, so x = 150 is -2.5 in the world, on the
    // line of points at y = 0.
    EXPECT_TRUE(NearColor(Pixel(150, 200), scaleColour, 12));
    EXPECT_NE(c->m_ColorSignature, 0.0);

    // Type 2 points carry a colour but no value, so the scale has nothing to map. The red point
    // must come out in the component's own green.
    GCloud* colours = new GCloud(2);
    ColorValue red;
    red.SetRGB(255, 0, 0);
    colours->AddPointInMemory(GPointDoubleCol(GPointDouble(0.0, 2.0, 0.0), red));
    auto d = Budgeted(colours);
    d->m_Representation = REPR_INSPECTION;
    d->SetColors(0.0f, 1.0f, 0.0f);
    d->m_PointSize = 3.0f;
    d->m_ColorScale = new ColorGradient();
    Clear();
    d->Display(1, &view);
    Read();
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(0.0, 2.0, 0.0)), 0x00FF00, 12));
}

TEST_F(CloudDraw, HidingDropsThePreparedDataAndShowingPreparesAgain)
{
    auto c = Budgeted(Grid(5000));
    c->Display(1, &view);
    EXPECT_EQ(c->m_NbPrepared, 5000u);
    c->SetVisibilityMask(0);
    c->Display(1, &view);
    // The data is dropped by the draw that finds the cloud hidden, so Display has to be called
    // after the mask changes.
    EXPECT_EQ(c->m_NbPrepared, 0u);
    EXPECT_TRUE(c->m_Points.empty());
    c->SetVisibilityMask(255);
    c->Display(1, &view);
    EXPECT_EQ(c->m_NbPrepared, 5000u);
}

TEST_F(CloudDraw, LackOfMemoryHalvesTheBudgetWithOneWarning)
{
    FakeAppScope app;
    DCloud::s_PrepareLimitForTest = 100000;
    auto c = Budgeted(Grid(1200000));
    c->Display(1, &view);
    // The budget is halved until the preparation fits: 500000, 250000, 125000, 62500. The three
    // halvings together show one message.
    EXPECT_EQ(c->m_NbStatic, 500000u / 8);  // 62500 fits
    EXPECT_EQ(c->m_NbPrepared, 62500u);
    EXPECT_EQ(app.m_Ui.m_Shown.size(), 1u);
    // Not even one point: drawn unprepared, the warning once.
    DCloud::s_PrepareLimitForTest = 0;
    auto d = Budgeted(Grid(2000));
    d->Display(1, &view);
    d->Display(1, &view);
    // The limit is static and shared by all clouds, so it goes back to -1 before the checks; left
    // at 0 it would stop later tests from preparing points.
    DCloud::s_PrepareLimitForTest = -1;
    EXPECT_EQ(d->m_NbPrepared, 0u);
    EXPECT_EQ(d->m_LastDraw.drawn, 1ul);
    EXPECT_EQ(app.m_Ui.m_Shown.size(), 2u);
}

TEST(CloudBudgets, ChangeNbPointStatic)
{
    struct Case {
        unsigned long n;
        uint32_t still, moving;
        unsigned long count;
        uint32_t wantStill, wantMoving;
    };
    // The ratio still / moving of the old budgets is held between 2 and 10 and divides the new
    // still count. The moving result is then raised to 10000 and last cut to the still count:
    // 20000 / 5 = 4000 becomes 10000, while 1000 / 5 = 200 becomes 10000 and then 1000.
    const Case cases[] = {
        {1000, 500000, 100000, 0, 1, 1},               // 10000 lowered to the still budget
        {300000, 500000, 100000, 300000, 300000, 60000},  // ratio 5
        {300000, 500000, 10000, 300000, 300000, 30000},   // ratio 50 clamped to 10
        {300000, 500000, 400000, 300000, 300000, 150000}, // ratio 1.25 raised to 2
        {300000, 500000, 100000, 20000, 20000, 10000},    // raised to 10000
        {1000, 500000, 100000, 5000, 1000, 1000},         // at most the cloud
    };
    for (const Case& k : cases) {
        // Each case needs a fresh component, since the call overwrites the budgets from which the
        // next ratio would be taken.
        auto c = Budgeted(Grid(k.n), k.still, k.moving);
        c->ChangeNbPointStatic(k.count);
        EXPECT_EQ(c->m_NbStatic, k.wantStill) << k.count;
        EXPECT_EQ(c->m_NbMoving, k.wantMoving) << k.count;
    }
    DCloud none(nullptr);
    none.m_NbStatic = 7;
    none.ChangeNbPointStatic(100);
    EXPECT_EQ(none.m_NbStatic, 7u);
}

TEST(CloudComponent, BlockWithAttachedMeshRoundTrips)
{
    auto c = Budgeted(Grid(50, 3));
    c->m_AttachedMesh = new DPolyhedron(comptest::Grid(2, 2));
    c->m_NormalsInverted = 1;
    c->SetColors(0.1f, 0.2f, 0.3f);
    DCloud back(nullptr);
    std::string first;
    ASSERT_EQ(comptest::RoundTrip(*c, back, &first), 0);
    ASSERT_NE(back.m_Entity, nullptr);
    EXPECT_EQ(back.m_Entity->GetNumber(), 50ul);
    EXPECT_EQ(back.m_Entity->GetType(), 3);
    ASSERT_NE(back.m_AttachedMesh, nullptr);
    EXPECT_EQ(back.m_AttachedMesh->m_Entity->m_Triangles.GetCount(), 8ul);
    EXPECT_EQ(back.m_NormalsInverted, 1);
    // Saving the component read back must give identical bytes, which also covers the written
    // fields not compared one by one above, such as the colours.
    EXPECT_EQ(comptest::Bytes(back), first);
}

TEST(CloudComponent, VersionTwoBlockHasNeitherFlagNorMesh)
{
    auto c = Budgeted(Grid(20));
    std::string bytes = comptest::Bytes(*c);
    ASSERT_GT(bytes.size(), 10u);
    // Version 3 ends with the mesh flag 0: drop it and call it version 2.
    ASSERT_EQ(bytes.back(), 0);
    bytes.pop_back();
    // Byte 7 is the version: the block header before it takes four bytes of length, one byte and a
    // two-byte type. FileBlocRead consumes those seven, so ReadBin starts at the version.
    bytes[7] = 2;
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    FileBlocType type;
    FileBlocRead header(f, type);
    DCloud back(nullptr);
    EXPECT_EQ(back.ReadBin(f, 0, nullptr), 0);
    EXPECT_EQ(back.m_Entity->GetNumber(), 20ul);
    EXPECT_EQ(back.m_AttachedMesh, nullptr);
    std::rewind(f);
    bytes[7] = 4;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    FileBlocRead again(f, type);
    // Result 3 means a version this reader doesn't know, as opposed to 0 for a block read in full.
    EXPECT_EQ(back.ReadBin(f, 0, nullptr), 3);
    std::fclose(f);
}

TEST(CloudComponent, PropertyText)
{
    GCloud* cloud = new GCloud(0);
    cloud->AddPointInMemory(GPointDouble(0, 0, 0));
    cloud->AddPointInMemory(GPointDouble(2, 1, 0.5));
    DCloud c(cloud);
    const std::u16string t(c.GetProperty(0).m_Wide);
    // rfind with start position 0 tests for a prefix. The points span 2 x 1 x 0.5, so the largest
    // dimension is the 2.0 along x.
    EXPECT_EQ(t.rfind(u"CLOUD\r\n\t2 points\r\n\tMax dimension:2.0", 0), 0u);
    EXPECT_NE(t.find(u"Size: DX2.0"), std::u16string::npos);
    DCloud none(nullptr);
    EXPECT_EQ(std::u16string(none.GetProperty(0).m_Wide), u"CLOUD\r\n\tNo geometrical object attached !");
}

}  // namespace

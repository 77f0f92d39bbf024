// The mesh component drawn off screen, its moves and its block.
#include "scene/components/DPolyhedron.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/mesh/VtnGlSet.h"
#include "core/mesh/VtnGlTable.h"
#include "core/runtime/VtnThreadPool.h"
#include "scene/document/Preference.h"
#include "tests/core/runtime/TestTask.h"
#include "tests/scene/components/ComponentFixtures.h"

namespace {

// Every worker of the pool held at a gate until Open, so that a task
// submitted meanwhile stays queued: a test can then see work "still being
// done" however fast the machine runs it.
class HeldWorkers {
public:
    HeldWorkers()
    {
        VtnThreadPool* pool = VtnThreadPool::Global();
        const unsigned workers = pool ? pool->GetWorkerThreadCount() : 0;
        for (unsigned w = 0; w < workers; ++w) {
            m_Blockers.push_back(std::make_unique<TestTask>([this](TestTask&) { m_Gate.Wait(-1); }));
            if (pool->Submit(m_Blockers.back().get()) != 0 || !m_Blockers.back()->m_Started.Wait(2000))
                m_Held = false;
        }
        m_Held = m_Held && workers > 0;
    }
    ~HeldWorkers() { Open(); }
    bool Held() const { return m_Held; }
    void Open()
    {
        m_Gate.Set();
        for (auto& t : m_Blockers)
            t->Wait(-1, 0);
        m_Blockers.clear();
    }

private:
    VtnEvent m_Gate;
    std::vector<std::unique_ptr<TestTask>> m_Blockers;
    bool m_Held = true;
};

// Lit red: the highlight and the emission lift green and blue alike.
bool Reddish(uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r > 120 && r - g > 80 && r - b > 80 && std::abs(g - b) < 12;
}

class MeshDraw : public LitOffscreenTest {
protected:
    // A 10 x 10 red grid over [-5, 5]^2, seen from +z.
    std::unique_ptr<DPolyhedron> RedGrid(int n = 10, RepresentationType repr = REPR_FLAT)
    {
        auto c = std::make_unique<DPolyhedron>(comptest::Grid(n, n, 10.0 / n, -5.0, -5.0));
        c->SetColors(1.0f, 0.0f, 0.0f);
        c->m_Representation = repr;
        return c;
    }
};

TEST_F(MeshDraw, FlatRedMeshCoversItsPixelsInRed)
{
    auto mesh = RedGrid();
    EXPECT_EQ(mesh->Display(1, &view), 0);
    Read();
    // The grid spans [-5, 5]: 200 x 200 pixels around the centre.
    EXPECT_TRUE(Reddish(Pixel(200, 200)));
    EXPECT_TRUE(Reddish(Pixel(110, 290)));
    EXPECT_TRUE(NearColor(Pixel(90, 200), kBackground));
    EXPECT_NEAR(Count(Reddish), 200 * 200, 200 * 8);
}

TEST_F(MeshDraw, FlatDrawsMarkedTrianglesInTheSelectionColour)
{
    auto mesh = RedGrid(1);
    mesh->m_Specular = 0.0f;
    mesh->m_Emission = 0.0f;
    mesh->m_FrontSide = 0;
    mesh->m_Entity->m_Triangles[0]->SetLowBit(0, 1);
    mesh->Display(1, &view);
    Read();
    // Triangle 0 is the lower right half of the square.
    const uint32_t marked = PixelAt(GPointDouble(3.0, -3.0, 0.0));
    const uint32_t plain = PixelAt(GPointDouble(-3.0, 3.0, 0.0));
    EXPECT_TRUE(Reddish(plain));
    EXPECT_FALSE(NearColor(marked, plain, 30));
}

TEST_F(MeshDraw, FlatMovingFramesDrawTheTrianglesKeptForThem)
{
    const int32_t budget = PrefGlobal.m_DispNbTriDyn;
    PrefGlobal.m_DispNbTriDyn = 100;
    auto mesh = RedGrid(20);  // 800 triangles
    mesh->m_Specular = 0.0f;
    mesh->m_Emission = 0.0f;
    auto leftmost = [&] {
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (Reddish(Pixel(x, y)))
                    return x;
        return -1;
    };
    mesh->Display(0, &view);
    Read();
    const long moving = Count(Reddish);
    const int left = leftmost();
    const std::size_t kept = mesh->m_MovingTable.GetCount();
    EXPECT_GE(kept, 100u);
    EXPECT_LT(kept, 140u);
    EXPECT_GT(moving, 0);

    // The next moving frame draws the same triangles, also after a move of
    // the mesh (they are kept around its box centre).
    Clear();
    mesh->Display(0, &view);
    Read();
    EXPECT_EQ(Count(Reddish), moving);
    EXPECT_EQ(mesh->m_MovingTable.GetCount(), kept);
    *mesh += GVector3(2.5, 0.0, 0.0);
    Clear();
    mesh->Display(0, &view);
    Read();
    EXPECT_EQ(Count(Reddish), moving);
    EXPECT_EQ(leftmost(), left + 50);
    EXPECT_EQ(mesh->m_MovingTable.GetCount(), kept);

    // Marked triangles take the selection colour in the kept table too.
    for (unsigned long i = 0; i < mesh->m_Entity->m_Triangles.GetCount(); ++i)
        mesh->m_Entity->m_Triangles[i]->SetLowBit(0, 1);
    Clear();
    mesh->Display(0, &view);
    Read();
    EXPECT_EQ(Count(Reddish), 0);

    // Still frames draw every triangle; a change of the mesh drops the table.
    Clear();
    mesh->Display(1, &view);
    Read();
    EXPECT_GT(CountNot(), 4 * moving);
    mesh->DeleteDisplayList();
    EXPECT_TRUE(mesh->m_MovingTable.IsEmpty());
    PrefGlobal.m_DispNbTriDyn = budget;
}

TEST_F(MeshDraw, SmoothDrawsTheTablesAroundTheBoxCentre)
{
    auto mesh = std::make_unique<DPolyhedron>(comptest::Grid(4, 4, 1.0, 100.0, 200.0));
    mesh->SetColors(1.0f, 0.0f, 0.0f);
    mesh->m_Representation = REPR_SMOOTH;
    view.Frame(GPointDouble(102.0, 202.0, 0.0), 10.0);
    Relight();
    EXPECT_EQ(mesh->Display(1, &view), 0);
    EXPECT_GT(mesh->m_DisplayTables.m_Count, 0ul);
    Read();
    EXPECT_TRUE(Reddish(PixelAt(GPointDouble(101.0, 201.0, 0.0))));
    EXPECT_TRUE(Reddish(PixelAt(GPointDouble(103.9, 203.9, 0.0))));
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(104.5, 202.0, 0.0)), kBackground));
}

TEST_F(MeshDraw, WireDrawsOnlyTheEdges)
{
    auto mesh = RedGrid(4, REPR_WIRE);
    mesh->Display(1, &view);
    Read();
    // Cell centres stay empty; the edge x = 0 is drawn.
    // (Off the cells' diagonals.)
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(-3.0, -2.0, 0.0)), kBackground));
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(2.0, 3.0, 0.0)), kBackground));
    int x, y;
    WindowOf(GPointDouble(0.0, 1.0, 0.0), x, y);
    EXPECT_TRUE(!NearColor(Pixel(x, y), kBackground) || !NearColor(Pixel(x - 1, y), kBackground));
    const long drawn = CountNot();
    EXPECT_GT(drawn, 1000);
    EXPECT_LT(drawn, 200 * 200 / 4);
}

TEST_F(MeshDraw, SmoothWireOnALargeMeshDrawsTheWireOnlyWhenStill)
{
    // 2 x 548 x 548 = 600,608 triangles: above the moving budget.
    auto mesh = RedGrid(548, REPR_SMOOTH_WIRE);
    ASSERT_GT(mesh->m_Entity->m_Triangles.GetCount(), static_cast<unsigned long>(PrefGlobal.m_DispNbTriDyn));
    auto grey = [](uint32_t p) { return bool(NearColor(p, 0x808080, 12)); };
    mesh->Display(0, &view);
    Read();
    EXPECT_LT(Count(grey), 50);
    EXPECT_GT(Count(Reddish), 30000);
    Clear();
    mesh->Display(1, &view);
    Read();
    // The wire is unlit grey above 20000 triangles; it covers most of the mesh.
    EXPECT_GT(Count(grey), 20000);
}

// A large mesh's first picture comes from tables not yet ordered while a
// worker orders them; the ordered tables, taken at the next drawing, are
// Tipsify's and draw the same picture.
TEST_F(MeshDraw, ALargeMeshDrawsTheSamePictureBeforeAndAfterItsTablesAreOrdered)
{
    // 2 x 240 x 240 = 115,200 triangles.
    auto mesh = RedGrid(240, REPR_SMOOTH);
    Relight();
    // The workers are held, so the ordering cannot end before it is looked
    // at (a finished ordering is taken at once by the drawing).
    auto held = std::make_unique<HeldWorkers>();
    ASSERT_TRUE(held->Held());
    EXPECT_EQ(mesh->Display(1, &view), 0);
    EXPECT_TRUE(mesh->TablesBeingOrdered());
    const std::vector<uint8_t> first = Read().TopDownRows();
    EXPECT_GT(Count(Reddish), 30000);
    held->Open();

    mesh->WaitForOrderedTables();
    EXPECT_FALSE(mesh->TablesBeingOrdered());
    VtnGlSet reference;
    GPointDouble centre = mesh->TableCentre();
    ASSERT_EQ(mesh->m_Entity->Tipsify(reference, 0.0f, mesh->m_TableOption, nullptr, nullptr, nullptr, &centre), 0);
    ASSERT_EQ(mesh->m_DisplayTables.m_Count, reference.m_Count);
    for (unsigned long i = 0; i < reference.m_Count; ++i) {
        const VtnGlTable* a = mesh->m_DisplayTables[i];
        const VtnGlTable* b = reference[i];
        ASSERT_EQ(a->m_NbTriangles, b->m_NbTriangles);
        ASSERT_EQ(a->m_NbVertices, b->m_NbVertices);
        EXPECT_EQ(std::memcmp(a->m_Indices, b->m_Indices, 6 * size_t(a->m_NbTriangles)), 0);
        EXPECT_EQ(std::memcmp(a->m_Positions, b->m_Positions, 12 * size_t(a->m_NbVertices)), 0);
        EXPECT_EQ(std::memcmp(a->m_Normals, b->m_Normals, 6 * size_t(a->m_NbVertices)), 0);
    }
    reference.Delete();
    Clear();
    Relight();
    EXPECT_EQ(mesh->Display(1, &view), 0);
    EXPECT_TRUE(Read().TopDownRows() == first);

    // Dropping the tables while they are being ordered stops the ordering.
    mesh->DeleteDisplayList();
    held = std::make_unique<HeldWorkers>();
    ASSERT_TRUE(held->Held());
    mesh->Display(1, &view);
    EXPECT_TRUE(mesh->TablesBeingOrdered());
    held->Open();
    mesh->DeleteDisplayList();
    EXPECT_FALSE(mesh->TablesBeingOrdered());
    EXPECT_EQ(mesh->m_DisplayTables.m_Count, 0ul);
}

TEST_F(MeshDraw, TransparentMeshBlendsThroughFansAndRestoresTheDepthMask)
{
    // A blue square behind, drawn first.
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex3d(-8, -8, -1);
    glVertex3d(8, -8, -1);
    glVertex3d(8, 8, -1);
    glVertex3d(-8, 8, -1);
    glEnd();
    Relight();
    auto mesh = RedGrid(10, REPR_SMOOTH);
    mesh->m_Transparency = 128;
    mesh->m_Emission = 0.0f;
    mesh->m_Specular = 0.0f;
    EXPECT_EQ(mesh->Display(1, &view), 0);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_TRUE(depthMask);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Drawn as fans sorted for the view, never through the tables.
    EXPECT_EQ(mesh->m_DisplayTables.m_Count, 0ul);
    EXPECT_EQ(mesh->m_FansSorted, 1);
    Read();
    const uint32_t p = Pixel(200, 200);
    EXPECT_GT((p >> 16) & 0xFF, 40u);   // red of the mesh
    EXPECT_GT(p & 0xFF, 100u);          // blue through it
    EXPECT_LT(p & 0xFF, 200u);
}

TEST_F(MeshDraw, InspectionWithoutValuesFallsBackToSmooth)
{
    // (No highlight: its strength depends on the representation.)
    auto inspect = RedGrid(10, REPR_INSPECTION);
    inspect->m_Specular = 0.0f;
    inspect->Display(1, &view);
    Read();
    const uint32_t asInspection = Pixel(200, 200);
    EXPECT_EQ(inspect->m_ColorScale, nullptr);
    Clear();
    auto smooth = RedGrid(10, REPR_SMOOTH);
    smooth->m_Specular = 0.0f;
    smooth->Display(1, &view);
    Read();
    EXPECT_TRUE(NearColor(asInspection, Pixel(200, 200), 2));
    EXPECT_TRUE(Reddish(asInspection));
}

TEST_F(MeshDraw, MeshWithoutTrianglesDrawsNothing)
{
    for (int repr = 0; repr <= 9; ++repr) {
        DPolyhedron empty(new GPolyhedron());
        empty.m_Representation = RepresentationType(repr);
        EXPECT_EQ(empty.Display(1, &view), 0);
        DPolyhedron none;
        EXPECT_EQ(none.Display(1, &view), 0);
    }
    Read();
    EXPECT_EQ(CountNot(), 0);
}

TEST_F(MeshDraw, HiddenMeshDrawsNothing)
{
    auto mesh = RedGrid();
    mesh->SetVisibilityMask(0);
    EXPECT_EQ(mesh->Display(1, &view), 0);
    Read();
    EXPECT_EQ(CountNot(), 0);
}

TEST_F(MeshDraw, RotationAboutTheBoxCentreKeepsTheTables)
{
    // A 8 x 2 strip around (10, 0): after a quarter turn it stands upright.
    auto mesh = std::make_unique<DPolyhedron>(comptest::Grid(8, 2, 1.0, 6.0, -1.0));
    mesh->SetColors(1.0f, 0.0f, 0.0f);
    mesh->m_Representation = REPR_SMOOTH;
    view.Frame(GPointDouble(10.0, 0.0, 0.0), 10.0);
    Relight();
    mesh->Display(1, &view);
    const VtnGlTable* table = mesh->m_DisplayTables[0];
    Matrix3x4 quarter;
    quarter.InitRotZ(GPointDouble(10.0, 0.0, 0.0), 3.14159265358979323846 / 2.0);
    *mesh *= quarter;
    EXPECT_EQ(mesh->m_DisplayTables[0], table);  // not rebuilt
    Clear();
    Relight();
    mesh->Display(1, &view);
    Read();
    EXPECT_TRUE(Reddish(PixelAt(GPointDouble(10.0, 3.5, 0.0))));
    EXPECT_TRUE(Reddish(PixelAt(GPointDouble(10.5, -3.5, 0.0))));
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(13.0, 0.5, 0.0)), kBackground));
    // A translation keeps them too.
    *mesh += GVector3(5.0, 0.0, 0.0);
    EXPECT_EQ(mesh->m_DisplayTables[0], table);
}

TEST(MeshComponent, DefaultsNameAndProperty)
{
    DPolyhedron mesh(comptest::Grid(2, 2));
    EXPECT_EQ(mesh.m_TableOption, 1);
    EXPECT_EQ(mesh.GetColor(0), static_cast<unsigned long>(PrefGlobal.m_ColorTriangulation) & 0xFFFFFF);
    const VtnString text = mesh.GetProperty(0);
    const std::u16string t(text.m_Wide);
    EXPECT_EQ(t.rfind(u"POLYHEDRON\r\n\t9 points ; 8 triangles.\r\n\tNumber of independent pieces: 1", 0), 0u);
    EXPECT_NE(t.find(u"Number of holes or free contours: 1"), std::u16string::npos);
    EXPECT_NE(t.find(u"Surface: 4.0"), std::u16string::npos);
    EXPECT_EQ(t.find(u"Volume"), std::u16string::npos);  // open mesh
    DPolyhedron none;
    EXPECT_EQ(std::u16string(none.GetProperty(0).m_Wide), u"POLYHEDRON\r\n\tNo geometrical object attached !");
}

TEST(MeshComponent, BlockRoundTripIsByteIdentical)
{
    DPolyhedron mesh(comptest::Grid(3, 2));
    mesh.SetColors(0.25f, 0.5f, 0.75f);
    mesh.m_Representation = REPR_FLAT_WIRE;
    DPolyhedron back;
    std::string first;
    ASSERT_EQ(comptest::RoundTrip(mesh, back, &first), 0);
    ASSERT_NE(back.m_Entity, nullptr);
    EXPECT_EQ(back.m_Entity->m_Triangles.GetCount(), 12ul);
    EXPECT_EQ(back.m_Representation, REPR_FLAT_WIRE);
    EXPECT_EQ(back.m_Id, mesh.m_Id);
    EXPECT_EQ(comptest::Bytes(back), first);
    EXPECT_EQ(first[7], 1);  // the version after the block header
}

TEST(MeshComponent, WithoutAMeshNothingIsWritten)
{
    DPolyhedron none;
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(none.SaveBin(f, 0, nullptr), 1);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

TEST(MeshComponent, UnknownVersionIsRefused)
{
    DPolyhedron mesh(comptest::Grid(1, 1));
    std::string bytes = comptest::Bytes(mesh);
    bytes[7] = 2;
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    FileBlocType type;
    FileBlocRead header(f, type);
    DPolyhedron back;
    EXPECT_EQ(back.ReadBin(f, 0, nullptr), 3);
    std::fclose(f);
}

}  // namespace

// Point components (styles, block) and coordinate systems (placement,
// activation, block).
#include <cmath>

#include "scene/components/DCoorSys.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "tests/scene/components/ComponentFixtures.h"
#include "tests/scene/document/ScriptedPickService.h"

namespace {

// Checks point components and coordinate systems by drawing them off screen and measuring pixels,
// and by comparing fields and saved blocks directly. The drawing tests frame a view, clear, call
// Display and read the picture back before measuring it. The block tests save a component, read it
// into another and save that again. The pick and activation tests watch state held by DCompTree:
// the static pick service and the document's active coordinate system.
class PointDraw : public LitOffscreenTest {
protected:
    int WidthAtCentre(DPoint& p, double radius)
    {
        // Callers place their point at (1, 1, 1), so this framing puts it at the picture centre.
        // Clearing before each drawing keeps the previous radius out of the measured width.
        view.Frame(GPointDouble(1.0, 1.0, 1.0), radius);
        Relight();
        Clear();
        p.Display(1, &view);
        Read();
        return RunWidth(200);
    }
};

TEST(DPointClick, ThePickedPointLandsInTheComponentFromAnyViewOrTheOneGiven)
{
    DCompTree doc;
    ScriptedLoop loop;
    FakeView clicked;
    loop.m_View = &clicked;
    DCompTree::s_PickService = &loop;
    // Starts non-null, so finding null later proves that the loop ran and saw the variable
    // cleared.
    OpenGLScene* seen = &clicked;
    OpenGLScene* asked = nullptr;
    // The marker itself asks for any view: the loop gets a null view.
    DPoint::AnyScene = &clicked;
    loop.m_OnCall = [&] { seen = DPoint::AnyScene; };
    loop.m_Steps.push_back({0, GPointDouble(1, 2, 3)});
    DPoint point(static_cast<GPointComp*>(nullptr));  // gets a point entity first
    EXPECT_EQ(point.GetPointFromClick(doc, nullptr, 0, DPoint::AnyScene), 0);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(DPoint::AnyScene, &clicked);
    EXPECT_DOUBLE_EQ(point.m_Entity->z, 3.0);
    // Another variable keeps its view for the loop; Escape is passed on.
    FakeView other;
    OpenGLScene* mine = &other;
    loop.m_OnCall = [&] { asked = mine; };
    loop.m_Steps.push_back({1, GPointDouble(0, 0, 0)});
    EXPECT_EQ(point.GetPointFromClick(doc, nullptr, 0, mine), 1);
    EXPECT_EQ(asked, &other);
    // The loop is a local object, so the static pointer is reset before it goes out of scope and
    // would dangle.
    DCompTree::s_PickService = nullptr;
    DPoint::AnyScene = nullptr;
}

TEST_F(PointDraw, CircularStyleAboveTwelvePixelsIsASphereOfConstantScreenSize)
{
    DPoint p(GPointDouble(1.0, 1.0, 1.0));
    p.SetColors(1.0f, 1.0f, 1.0f);
    p.m_PointStyle = 1;
    p.m_PointSize = 15.0f;
    // At radius 10 a unit spans 20 pixels, at radius 2 it spans 100: the sphere must shrink from
    // 0.75 to 0.15 units to stay 15 pixels wide.
    EXPECT_NEAR(WidthAtCentre(p, 10.0), 15, 1);
    EXPECT_NEAR(WidthAtCentre(p, 2.0), 15, 1);
    p.m_PointSize = 5.0f;  // a smooth point
    EXPECT_NEAR(WidthAtCentre(p, 10.0), 5, 2);
}

TEST_F(PointDraw, ShadedSphereGrowsWhenZooming)
{
    DPoint p(GPointDouble(1.0, 1.0, 1.0));
    p.m_PointStyle = 2;
    p.m_PointSize = 2.0f;  // diameter 2 model units
    EXPECT_NEAR(WidthAtCentre(p, 10.0), 40, 2);  // 20 pixels per unit
    EXPECT_NEAR(WidthAtCentre(p, 5.0), 80, 2);
    // Without a view it falls back to a square point.
    Clear();
    view.Frame(GPointDouble(0.0, 0.0, 0.0), 10.0);
    DPoint q(GPointDouble(0.0, 0.0, 0.0));
    q.m_PointStyle = 2;
    q.m_PointSize = 3.0f;
    // Here the size counts as pixels: the point is 3 wide, where 3 model units would give 60.
    EXPECT_EQ(q.Display(1, nullptr), 0);
    Read();
    EXPECT_NEAR(RunWidth(200), 3, 1);
}

TEST(PointComponent, DefaultsBlockAndMoves)
{
    DPoint p(GPointDouble(1.5, -2.0, 3.25));
    EXPECT_EQ(p.GetColor(0), static_cast<unsigned long>(PrefGlobal.m_ColorPPoint) & 0xFFFFFF);
    EXPECT_FLOAT_EQ(p.m_PointSize, float(PrefGlobal.m_SizePPoint));
    EXPECT_FLOAT_EQ(p.m_Specular, 0.6f);
    EXPECT_EQ(std::u16string(p.GetProperty(0).m_Wide), u"POINT\r\n\tcoordinate: 1.500000,-2.000000,3.250000");
    p.m_PointStyle = 2;
    DPoint back;
    std::string bytes;
    ASSERT_EQ(comptest::RoundTrip(p, back, &bytes), 0);
    EXPECT_DOUBLE_EQ(back.m_Entity->z, 3.25);
    EXPECT_EQ(back.m_PointStyle, 2);
    EXPECT_EQ(comptest::Bytes(back), bytes);
    // A version-1 block has no style: the reader keeps its own.
    bytes[7] = 1;
    // The style takes the last two bytes of the block, so cutting them gives the shorter layout
    // that goes with version 1.
    bytes.resize(bytes.size() - 2);
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    FileBlocType type;
    // Consumes the block header, which leaves the file at the version byte where ReadBin starts.
    FileBlocRead header(f, type);
    DPoint old;
    EXPECT_EQ(old.ReadBin(f, 0, nullptr), 0);
    EXPECT_EQ(old.m_PointStyle, 0);
    EXPECT_DOUBLE_EQ(old.m_Entity->x, 1.5);
    std::fclose(f);
    p += GVector3(1.0, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(p.m_Entity->x, 2.5);
    GPointDouble mn, mx;
    EXPECT_EQ(p.GetBoundingBox(mn, mx, 2, nullptr), 0);
    EXPECT_DOUBLE_EQ(mx.z, 4.25);
}

void ExpectVector(const GVector3& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-4);
    EXPECT_NEAR(v.y, y, 1e-4);
    EXPECT_NEAR(v.z, z, 1e-4);
}

TEST(CoorSys, InitFromTwoAxes)
{
    DCoorSys c;
    c.Init(GPointDouble(1, 2, 3), GVector3(0, 0, 2), 2, GVector3(1, 1, 0), 0);
    // The first axis is normalised, (0, 0, 2) to Z = (0, 0, 1). With (1, 1, 0) scaled to X, Y = Z
    // x X = (-0.7071, 0.7071, 0).
    ExpectVector(c.Axis(2), 0, 0, 1);
    ExpectVector(c.Axis(1), -0.7071, 0.7071, 0);
    ExpectVector(c.Axis(0), 0.7071, 0.7071, 0);
    const GPointDouble local = c.ToLocal(GPointDouble(1, 2, 4));
    EXPECT_NEAR(local.z, 1.0, 1e-12);
    EXPECT_NEAR(local.x, 0.0, 1e-12);
    // Parallel axes: the frame comes from the first axis alone.
    DCoorSys p;
    p.Init(GPointDouble(0, 0, 0), GVector3(0, 3, 0), 0, GVector3(0, -1, 0), 1);
    ExpectVector(p.Axis(0), 0, 1, 0);
    // One axis leaves the turn around X open, so Y and Z are checked only for how they relate to X
    // and each other.
    const GVector3 x = p.Axis(0), y = p.Axis(1), z = p.Axis(2);
    EXPECT_NEAR(x.x * y.x + x.y * y.y + x.z * y.z, 0.0, 1e-12);
    // Right-handed: X x Y = Z.
    ExpectVector(GVector3(x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x), z.x, z.y, z.z);
    // Moves keep the axes.
    c += GVector3(1, 0, 0);
    EXPECT_DOUBLE_EQ(c.Origin().x, 2.0);
    ExpectVector(c.Axis(0), 0.7071, 0.7071, 0);
}

TEST(CoorSys, ShowingASecondHidesTheFirst)
{
    DCompTree doc;
    DCoorSys* a = new DCoorSys();
    DCoorSys* b = new DCoorSys();
    doc.CompInsert(a, 0, doc.m_GroupContour, 0);
    doc.CompInsert(b, 0, doc.m_GroupContour, 0);
    a->SetInvisible(false, nullptr);
    b->SetInvisible(false, nullptr);
    a->SetVisible(false, nullptr);
    EXPECT_EQ(doc.m_ActiveCoorSys, a);
    b->SetVisible(false, nullptr);
    EXPECT_EQ(doc.m_ActiveCoorSys, b);
    EXPECT_EQ(a->GetVisibilityMask(), 0);
    EXPECT_EQ(b->GetVisibilityMask(), 255);
    // Hiding the active system leaves none active; the first one is not brought back.
    b->SetInvisible(false, nullptr);
    EXPECT_EQ(doc.m_ActiveCoorSys, nullptr);
}

TEST(CoorSys, BlockKeepsOriginAndAxesAndDropsTheFlags)
{
    DCoorSys c;
    c.Init(GPointDouble(1, 2, 3), GVector3(0, 0, 1), 2, GVector3(1, 1, 0), 0);
    // The three settings after the colour differ from what the copy must show, and the copy still
    // saves to identical bytes, so the block does not hold them.
    c.m_AxisColors[1] = 0x123456;
    c.m_ShowArrows = 1;
    c.m_AutoActivate = 0;
    c.m_AxisLength = 3.0f;
    DCoorSys back;
    std::string bytes;
    ASSERT_EQ(comptest::RoundTrip(c, back, &bytes), 0);
    EXPECT_DOUBLE_EQ(back.Origin().z, 3.0);
    for (int i = 0; i < 3; ++i)
        ExpectVector(back.Axis(i), c.Axis(i).x, c.Axis(i).y, c.Axis(i).z);
    EXPECT_EQ(back.m_AxisColors[1], 0x123456u);
    EXPECT_EQ(back.m_ShowArrows, 0);
    EXPECT_EQ(back.m_AutoActivate, 1);
    EXPECT_FLOAT_EQ(back.m_AxisLength, 1.0f);
    EXPECT_EQ(comptest::Bytes(back), bytes);
}

class CoorSysDraw : public OffscreenGlTest {};

TEST_F(CoorSysDraw, AxesKeepTheirScreenSize)
{
    DCoorSys c;
    c.m_StipplePattern = 0xFFFF;  // solid, to measure
    // Four times the radius makes a unit four times smaller on screen, so 20 pixels mean 1 unit,
    // then 4. Halving the count takes the line as two pixels wide.
    for (double radius : {10.0, 40.0}) {
        view.Frame(GPointDouble(0, 0, 0), radius);
        Clear();
        c.Display(1, &view);
        Read();
        // The X axis (red) runs a tenth of the half-size: 20 pixels.
        EXPECT_NEAR(CountNear(0xFF0000, 30) / 2.0, 20, 3) << radius;
    }
}

}  // namespace

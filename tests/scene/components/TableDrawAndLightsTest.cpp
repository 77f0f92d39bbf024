// Display tables drawn from client arrays, and the lights of a view.
#include <cstdlib>
#include <cstring>

#include "core/mesh/VtnGlSet.h"
#include "core/mesh/VtnGlTable.h"
#include "core/runtime/GPointSimple.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/SetOfLights.h"
#include "scene/components/VtnGlTableDraw.h"
#include "tests/scene/components/OffscreenGlFixture.h"

namespace {

// Gives raw storage for n elements and constructs nothing, so class types need placement new, as
// the points in Square do. A null result is not checked.
template <class T>
T* Malloc(std::size_t n)
{
    return static_cast<T*>(std::malloc(n * sizeof(T)));
}

// A square [-s, s]^2 at z 0 facing +z, two triangles; colours and values
// on request.
VtnGlTable* Square(float s, bool colours, bool values)
{
    uint16_t* idx = Malloc<uint16_t>(6);
    // Both triangles share the diagonal 0-2 and run counter-clockwise seen from +z, which agrees
    // with the normals set below.
    const uint16_t tri[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(idx, tri, sizeof tri);
    GPointSimple* pos = Malloc<GPointSimple>(4);
    new (pos + 0) GPointSimple(-s, -s, 0.0f);
    new (pos + 1) GPointSimple(s, -s, 0.0f);
    new (pos + 2) GPointSimple(s, s, 0.0f);
    new (pos + 3) GPointSimple(-s, s, 0.0f);
    int16_t* nor = Malloc<int16_t>(12);
    for (int i = 0; i < 4; ++i) {
        nor[3 * i] = 0;
        nor[3 * i + 1] = 0;
        // Normals are signed 16-bit triples, and 32767 is the full-scale value that OpenGL maps to
        // 1, hence a unit normal along +z.
        nor[3 * i + 2] = 32767;
    }
    unsigned char* col = nullptr;
    if (colours) {
        col = Malloc<unsigned char>(12);
        for (int i = 0; i < 4; ++i) {
            col[3 * i] = 0;
            col[3 * i + 1] = 255;
            col[3 * i + 2] = 0;
        }
    }
    float* val = nullptr;
    if (values) {
        val = Malloc<float>(4);
        // One value per vertex, at the top of the 0 to 1 range the gradient test sets up.
        for (int i = 0; i < 4; ++i)
            val[i] = 1.0f;
    }
    // The arrays go to the table and are not freed here. The caller takes charge of the new table,
    // through a unique_ptr or by adding it to a set.
    return new VtnGlTable(idx, pos, nor, col, val, nullptr, 2, 4, nullptr);
}

class TableDraw : public OffscreenGlTest {};

// Three cases: colours asked for but absent fall back to the current colour, colours present are
// used, and colours present but not asked for are ignored.
TEST_F(TableDraw, ColoursFlagUsesTheTableColoursOrTheCurrentColour)
{
    glColor3f(0.0f, 0.0f, 1.0f);
    std::unique_ptr<VtnGlTable> plain(Square(2.0f, false, false));
    VtnGlTableDraw::Draw(*plain, true, true, false, false);
    Read();
    EXPECT_TRUE(NearColor(Pixel(200, 200), 0x0000FF));
    Clear();
    std::unique_ptr<VtnGlTable> green(Square(2.0f, true, false));
    VtnGlTableDraw::Draw(*green, true, false, false, false);
    Read();
    EXPECT_TRUE(NearColor(Pixel(200, 200), 0x00FF00));
    Clear();
    // Blue has to be set again, because OpenGL leaves the current colour undefined after drawing
    // with an enabled colour array.
    glColor3f(0.0f, 0.0f, 1.0f);
    VtnGlTableDraw::Draw(*green, false, false, false, false);
    Read();
    EXPECT_TRUE(NearColor(Pixel(200, 200), 0x0000FF));
    // The arrays are off again: a later immediate quad is not coloured by them.
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

TEST_F(TableDraw, PointsFlagDrawsOnlyTheVertices)
{
    glColor3f(1.0f, 1.0f, 1.0f);
    glPointSize(3.0f);
    std::unique_ptr<VtnGlTable> t(Square(2.0f, false, false));
    VtnGlTableDraw::Draw(*t, false, false, true, false);
    Read();
    EXPECT_TRUE(NearColor(Pixel(200, 200), kBackground));
    // The sample lies just inside the corner at (2, 2), so it falls under the point drawn there.
    // Four points 3 pixels wide cover about 4 * 9 = 36 pixels, well below the limit of 64 that a
    // filled square would pass.
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(1.999, 1.999, 0.0)), 0xFFFFFF));
    EXPECT_LT(CountNot(), 64);
}

TEST_F(TableDraw, NormalsAreRedAndRestoreColourAndLighting)
{
    // Looking along x with z up puts the square edge-on, so its normals stand upright in the image
    // instead of pointing at the viewer.
    view.Frame(GPointDouble(0.0, 0.0, 0.0), 10.0, GVector3(1.0, 0.0, 0.0), GVector3(0.0, 0.0, 1.0));
    glEnable(GL_LIGHTING);
    // Components that differ from one another and from red make a colour left behind by
    // DrawNormals show up in the checks.
    glColor4f(0.2f, 0.4f, 0.6f, 1.0f);
    std::unique_ptr<VtnGlTable> t(Square(2.0f, false, false));
    VtnGlTableDraw::DrawNormals(*t);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.2f);
    EXPECT_FLOAT_EQ(c[2], 0.6f);
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    Clear();
    VtnGlTableDraw::DrawNormals(*t);
    Read();
    // Seen from the side, the normals stand one unit (20 pixels) above the
    // square's two edges: two red segments of about 20 pixels.
    EXPECT_NEAR(CountNear(0xFF0000), 40, 4);
    // A row at z 1.2 lies above the tips at z 1, so finding nothing there bounds the length of the
    // normals as well as their pixel count.
    int x, y;
    WindowOf(GPointDouble(0.0, 0.0, 1.2), x, y);
    EXPECT_EQ(RunWidth(y), 0);
}

TEST(TableGradient, RecoloursOnlyTablesWithValues)
{
    ColorGradient scale;
    scale.InitGradient(0.0f, 1.0f);
    VtnGlSet set;
    set.AddTable(Square(1.0f, true, false));
    set.AddTable(Square(1.0f, true, true));
    VtnGlTableDraw::ApplyGradient(set, &scale);
    EXPECT_EQ(set[0]->m_Colours[1], 255);  // untouched green
    unsigned char rgb[3];
    scale.GetRGBfromVal(rgb, 1.0f);
    // Compares the first vertex and the fourth, which starts at byte 3 * 3 = 9, so recolouring
    // that stops early is noticed.
    EXPECT_EQ(0, std::memcmp(set[1]->m_Colours, rgb, 3));
    EXPECT_EQ(0, std::memcmp(set[1]->m_Colours + 9, rgb, 3));
}

class Lights : public OffscreenGlTest {};

// Eight is the number of lights OpenGL guarantees. Indices follow the order of creation, and a
// refused request returns null and leaves the count at 8.
TEST_F(Lights, NinthLightIsRefused)
{
    SetOfLights set;
    for (unsigned i = 0; i < 8; ++i) {
        Light* l = set.CreateNewLight();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->m_Index, i);
    }
    EXPECT_EQ(set.CreateNewLight(), nullptr);
    EXPECT_EQ(set.GetCount(), 8u);
    const Light* first = set.GetLight(0);
    EXPECT_DOUBLE_EQ(first->m_Position.z, 10.0);
    EXPECT_FLOAT_EQ(first->m_Ambient, 0.15f);
    EXPECT_FLOAT_EQ(first->m_Diffuse, 0.7f);
    EXPECT_FLOAT_EQ(first->m_Specular, 1.0f);
}

TEST_F(Lights, PositionIsTheViewPointScaledByTheView)
{
    view.Frame(GPointDouble(5.0, 6.0, 7.0), 1000.0, GVector3(1.0, -1.0, 1.0), GVector3(0.0, 0.0, 1.0));
    SetOfLights set;
    Light* l = set.CreateNewLight();
    // The position is given in units of the view size: 3 with a view of 1000 becomes 3000 in view
    // axes, which ViewToWorld then turns and moves into the world.
    l->m_Position = GPointDouble(0.0, 3.0, 0.0);
    // Differs from the default of 0.15, so reading 0.25 back proves the light's own member reached
    // OpenGL.
    l->m_Ambient = 0.25f;
    set.SetLightsGl(view);
    const GPointDouble expected = view.ViewToWorld(GPointDouble(0.0, 3000.0, 0.0), 0);
    // The light position is stored in eye coordinates: compare with the
    // expected point through the model-view matrix (identity here).
    GLfloat p[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, p);
    EXPECT_NEAR(p[0], expected.x, 1e-2);
    EXPECT_NEAR(p[1], expected.y, 1e-2);
    EXPECT_NEAR(p[2], expected.z, 1e-2);
    // A w of 1 makes this a light at a place; 0 would make it a direction.
    EXPECT_FLOAT_EQ(p[3], 1.0f);
    GLfloat a[4];
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, a);
    EXPECT_FLOAT_EQ(a[0], 0.25f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
}

TEST_F(Lights, DestroyingTheSetSwitchesItsLightsOff)
{
    {
        // The inner block ends the set's life while the fixture's context is still there, since
        // the destructor's switching off needs OpenGL calls to work.
        SetOfLights set;
        for (int i = 0; i < 5; ++i)
            set.CreateNewLight();
        set.SetLightsGl(view);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(glIsEnabled(GLenum(GL_LIGHT0 + i)));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i)));
}

}  // namespace

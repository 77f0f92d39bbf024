#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/gl/VtnEglContext.h"
#include "platform/gl/VtnGlBitmapFont.h"
#include "platform/gl/VtnGlError.h"
#include "platform/gl/VtnGlFramebuffer.h"
#include "platform/gl/VtnGlKeptImage.h"
#include "platform/gl/VtnGlOverlay.h"
#include "platform/gl/VtnGlTextLists.h"

namespace {
constexpr int kSize = 400;
constexpr uint32_t kBackground = 0x1A334D; // clear colour (0.1, 0.2, 0.3)

int Channel(uint32_t rgb, int shift)
{
    return int((rgb >> shift) & 0xFF);
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    for (int shift : {16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "0x%06X instead of 0x%06X", actual, expected);
            return ::testing::AssertionFailure() << buf;
        }
    return ::testing::AssertionSuccess();
}

// Off-screen context and 400 x 400 framebuffer. A context that cannot be
// made fails the test with the reason (these tests must run headless).
class Offscreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<VtnEglContext>();
        context->MakeCurrent();
        fbo = std::make_unique<VtnGlFramebuffer>(kSize, kSize);
        fbo->Bind();
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override
    {
        fbo.reset();
        VtnEglContext::ReleaseCurrent();
    }

    // A red triangle lit from the viewer, at eye depth z = -0.5, covering
    // the centre of the view and none of its corners.
    void DrawLitTriangle()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat dir[] = {0, 0, 1, 0}, white[] = {1, 1, 1, 1}, black[] = {0, 0, 0, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, dir);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0, GL_SPECULAR, black);
        const GLfloat red[] = {0.8f, 0.1f, 0.1f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
        glBegin(GL_TRIANGLES);
        glNormal3f(0, 0, 1);
        glVertex3f(-0.8f, -0.8f, -0.5f);
        glVertex3f(0.8f, -0.8f, -0.5f);
        glVertex3f(0.0f, 0.8f, -0.5f);
        glEnd();
        glDisable(GL_LIGHTING);
        glFinish();
    }

    std::unique_ptr<VtnEglContext> context;
    std::unique_ptr<VtnGlFramebuffer> fbo;
};
}

TEST_F(Offscreen, ALitTriangleShowsItsColourAtTheCentreAndTheBackgroundAtACorner)
{
    DrawLitTriangle();
    const VtnGlPicture picture = fbo->ReadPicture();
    ASSERT_EQ(picture.Width(), kSize);
    // Global ambient 0.2 x 0.8 plus diffuse 1 x 0.8: 0.96, 0.12, 0.12.
    EXPECT_TRUE(Near(picture.Pixel(200, 200), 0xF51F1F));
    EXPECT_TRUE(Near(picture.Pixel(0, 0), kBackground));
    EXPECT_TRUE(Near(picture.Pixel(399, 399), kBackground));
    // Row 0 is the bottom: the triangle's wide base is near the bottom edge.
    EXPECT_TRUE(Near(picture.Pixel(60, 60), 0xF51F1F));
    EXPECT_TRUE(Near(picture.Pixel(60, 340), kBackground));
    const std::vector<uint8_t> top = picture.TopDownRows();
    EXPECT_EQ(top[(size_t(399 - 60) * kSize + 60) * 3], picture.Row(60)[60 * 3]);
}

TEST_F(Offscreen, TwoContextsShareDisplayLists)
{
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(0, 1, 0);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glEndList();

    VtnEglContext second(context.get());
    VtnEglContext stranger;
    stranger.MakeCurrent();
    EXPECT_FALSE(glIsList(list));
    second.MakeCurrent();
    ASSERT_TRUE(glIsList(list));
    VtnGlFramebuffer other(kSize, kSize); // framebuffers are not shared: one of its own
    other.Bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glCallList(list);
    const VtnGlPicture picture = other.ReadPicture();
    EXPECT_TRUE(Near(picture.Pixel(200, 200), 0x00FF00, 0));
    EXPECT_TRUE(Near(picture.Pixel(20, 20), 0x000000, 0));
}

namespace {

// Black picture, pixel projection, white raster colour.
void ClearForText()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
}

}  // namespace

TEST_F(Offscreen, BitmapFontTextDrawsWhereTheRasterPositionSays)
{
    VtnGlBitmapFont font("Arial", 24);
    EXPECT_NE(font.FontFile().find("Liberation"), std::string::npos) << font.FontFile();
    const GLuint base = glGenLists(256);
    ASSERT_TRUE(font.MakeLists(0, 256, base));
    ClearForText();
    glRasterPos2i(100, 150);
    const char text[] = "HI";
    glListBase(base);
    glCallLists(2, GL_UNSIGNED_BYTE, text);
    glFinish();
    const VtnGlPicture picture = fbo->ReadPicture();

    const int width = font.TextWidth("HI");
    EXPECT_GT(width, 10);
    int inside = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (picture.Pixel(x, y) == 0)
                continue;
            const bool inBox = x >= 100 && x < 100 + width && y >= 150 && y < 150 + font.PixelHeight();
            (inBox ? inside : outside)++;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // The left stem of the H starts just right of the raster position.
    bool stem = false;
    for (int x = 100; x < 106; ++x)
        stem = stem || picture.Pixel(x, 160) == 0xFFFFFF;
    EXPECT_TRUE(stem);
    EXPECT_FALSE(font.MakeLists(0x10FFFE, 10, base)); // beyond Unicode
    glDeleteLists(base, 256);
}

namespace {

// Draws the text white on black at (20, 150) in a pixel projection and
// returns the picture.
VtnGlPicture DrawText(VtnGlTextLists& lists, const std::string& utf8, VtnGlFramebuffer& fbo)
{
    ClearForText();
    glRasterPos2i(20, 150);
    EXPECT_TRUE(lists.Draw(utf8));
    glFinish();
    return fbo.ReadPicture();
}

}  // namespace

TEST_F(Offscreen, TextBeyondLatin1DrawsItsOwnGlyphsWithinItsWidth)
{
    VtnGlTextLists lists(std::make_unique<VtnGlBitmapFont>("Arial", 24));
    const VtnGlBitmapFont& font = lists.Font();
    const struct {
        const char* text;
        const char* script;
        bool fromFallback;  // no glyph in the face itself
    } cases[] = {{"\u03A9\u03BC\u03AD\u03B3\u03B1", "Greek", false},
                 {"\u0416\u0443\u043A", "Cyrillic", false},
                 {"\u4E2D\u6587", "Chinese", true},
                 {"\u263A", "smiley", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::u32string codes = VtnGlBitmapFont::Decode(c.text);
        const std::string file = font.FontFileFor(codes[0]);
        if (c.fromFallback) {
            if (file == font.FontFile())
                continue;  // no installed font has these glyphs
        } else
            EXPECT_EQ(file, font.FontFile());
        const VtnGlPicture picture = DrawText(lists, c.text, *fbo);
        // What text outside Latin-1 used to become: question marks.
        const VtnGlPicture marks = DrawText(lists, std::string(codes.size(), '?'), *fbo);
        const int width = font.TextWidth(codes);
        EXPECT_GT(width, 10 * int(codes.size()));
        int inside = 0, outside = 0, differ = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                differ += picture.Pixel(x, y) != marks.Pixel(x, y);
                if (picture.Pixel(x, y) == 0)
                    continue;
                const bool inBox = x >= 20 && x < 20 + width + 1 && y >= 150 - font.Descent() - 1 &&
                                   y < 150 + font.PixelHeight() + 1;
                (inBox ? inside : outside)++;
            }
        EXPECT_GT(inside, 30 * int(codes.size()));
        EXPECT_EQ(outside, 0);
        EXPECT_GT(differ, 20);
    }
    EXPECT_EQ(font.FontFileFor(U'A'), font.FontFile());
}

TEST_F(Offscreen, TextListsAreMadeOneBlockAtATimeAndReleased)
{
    VtnGlTextLists lists(std::make_unique<VtnGlBitmapFont>("Arial", 16));
    EXPECT_EQ(lists.BlockCount(), 0u);
    DrawText(lists, "AB", *fbo);
    EXPECT_EQ(lists.BlockCount(), 1u);
    DrawText(lists, "A\u03A9\u4E2D\U0001F600", *fbo);  // Latin, Greek, Chinese, an emoji
    EXPECT_EQ(lists.BlockCount(), 4u);
    DrawText(lists, "\u03C9z", *fbo);
    EXPECT_EQ(lists.BlockCount(), 4u);
    lists.Release();
    EXPECT_EQ(lists.BlockCount(), 0u);
}

TEST(BitmapFontText, DecodesUtf8AndReplacesWhatIsMalformed)
{
    const struct {
        std::string utf8;
        std::u32string codes;
    } cases[] = {
        {"Az", U"Az"},
        {"\xCE\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"\u03A9\u4E2D\U0001F600"},
        {"a\xE4\xB8", U"a\uFFFD"},                    // cut short at the end
        {"\xE4\xB8z", U"\uFFFDz"},                    // cut short before an ASCII byte
        {"\xC0\xAF", U"\uFFFD"},                      // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD"},                 // an encoded surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD"},            // beyond U+10FFFF
        {"\x80x\xFF", U"\uFFFDx\uFFFD"},             // stray continuation and invalid bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(VtnGlBitmapFont::Decode(c.utf8), c.codes) << c.utf8;
}

TEST_F(Offscreen, TheKeptImageWithAnOverlayNeedsNoRepaint)
{
    DrawLitTriangle();
    VtnGlKeptImage kept;
    kept.Capture(kSize, kSize);
    const uint32_t centre = fbo->ReadPicture().Pixel(200, 200);

    // The buffer's content is lost (as a swapped back buffer's is)...
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // ...and the scene is not drawn again: the kept image and a rubber band.
    ASSERT_TRUE(kept.Restore(kSize, kSize));
    {
        VtnGlOverlay overlay(kSize, kSize);
        overlay.Rectangle(50, 60, 300, 320, 0x00FFFF); // yellow
        overlay.Marker(350, 350, 5, 0xFF0000);         // blue
    }
    glFinish();
    const VtnGlPicture picture = fbo->ReadPicture();
    EXPECT_TRUE(Near(picture.Pixel(50, 100), 0xFFFF00, 0));
    EXPECT_TRUE(Near(picture.Pixel(300, 320), 0xFFFF00, 0));
    EXPECT_TRUE(Near(picture.Pixel(175, 60), 0xFFFF00, 0));
    EXPECT_TRUE(Near(picture.Pixel(350, 355), 0x0000FF, 0));
    EXPECT_EQ(picture.Pixel(200, 200), centre);
    EXPECT_TRUE(Near(picture.Pixel(5, 395), kBackground));
    EXPECT_TRUE(Near(picture.Pixel(60, 61), 0xF51F1F)); // just inside the band: the scene

    // A kept image of another size is not restored.
    EXPECT_FALSE(kept.Restore(kSize, kSize - 1));
}

TEST_F(Offscreen, TheDepthReadFromTheKeptImageIsTheTrianglesDepth)
{
    DrawLitTriangle();
    VtnGlKeptImage kept;
    kept.Capture(kSize, kSize);
    GLdouble model[16], proj[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    GLdouble wx, wy, wz;
    ASSERT_TRUE(gluProject(0.0, 0.0, -0.5, model, proj, view, &wx, &wy, &wz));
    float depth = 0;
    ASSERT_TRUE(kept.DepthAt(int(wx), int(wy), depth));
    EXPECT_NEAR(depth, wz, 1e-6);
    EXPECT_NEAR(fbo->ReadDepth(int(wx), int(wy)), wz, 1e-6);
    ASSERT_TRUE(kept.DepthAt(0, 0, depth));
    EXPECT_EQ(depth, 1.0f); // nothing drawn: the far plane
    EXPECT_FALSE(kept.DepthAt(kSize, 0, depth));
    EXPECT_FALSE(kept.DepthAt(-1, 5, depth));

    // Depth can come back with the colour, for overlays that test it.
    glClear(GL_DEPTH_BUFFER_BIT);
    ASSERT_TRUE(kept.Restore(kSize, kSize, true));
    EXPECT_NEAR(fbo->ReadDepth(int(wx), int(wy)), wz, 1e-6);
}

TEST_F(Offscreen, SizesAContextCannotHoldAreRefusedWithAReason)
{
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{1 << 20, 4}}) {
        try {
            VtnGlFramebuffer bad(w, h);
            FAIL() << w << " x " << h << " accepted";
        } catch (const VtnGlError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot be made"), std::string::npos) << e.what();
        }
    }
    VtnGlKeptImage kept;
    EXPECT_THROW(kept.Capture(0, 5), VtnGlError);
    EXPECT_THROW(fbo->ReadDepth(kSize, 0), VtnGlError);
    EXPECT_THROW(VtnGlBitmapFont("Arial", 0), VtnGlError);
}

TEST(OffscreenWithoutContext, FramebufferNeedsACurrentContext)
{
    VtnEglContext::ReleaseCurrent();
    EXPECT_THROW(VtnGlFramebuffer(16, 16), VtnGlError);
    VtnGlKeptImage kept;
    EXPECT_THROW(kept.Capture(16, 16), VtnGlError);
}

namespace {

// The texts of one batch: aligned three ways, at fractional positions and
// depths, in colours, one from another block of code points, one whose
// position lies outside the view (nothing of it is drawn), one shown twice
// in two colours.
std::vector<VtnGlText> BatchTexts()
{
    return {{20.3, 40.7, 0.2, 0, {1, 0, 0, 1}, U"Ref 12.345"},
            {30.8, 70.1, 0.1, 2, {0, 1, 1, 1}, U"Ref 12.345"},
            {200, 100.5, -0.5, 2, {0, 1, 0, 1}, U"Tol+ ++++ !"},
            {390, 300, 0, 1, {1, 1, 1, 1}, U"- - - -"},
            {-30, 200, 0, 0, {1, 1, 0, 1}, U"outside"},
            {100.5, 350.25, 0.9, 2, {0, 0.5f, 1, 1}, U"\u03A9\u03BC\u03AD\u03B3\u03B1 W"},
            {150.5, 250.25, 0.6, 1, {1, 0, 1, 1}, U"A B"}};
}

// A grey square at depth 0 hides the texts behind it; then the texts.
VtnGlPicture DrawTexts(VtnGlTextLists& lists, bool batched, VtnGlFramebuffer& fbo, double shift = 0)
{
    ClearForText();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glColor3f(0.5f, 0.5f, 0.5f);
    glRectd(120, 60, 280, 380);
    glTranslated(0.25 + shift, 0.5 + shift / 3, 0);  // as a box's origin shifts its texts
    glColor3f(0.3f, 0.3f, 0.3f);
    const std::vector<VtnGlText> texts = BatchTexts();
    if (batched)
        EXPECT_TRUE(lists.DrawBatch(texts));
    else
        for (const VtnGlText& t : texts) {
            glColor4fv(t.rgba);
            EXPECT_TRUE(lists.DrawAt(t.x, t.y, t.z, t.text, t.align));
        }
    glDisable(GL_DEPTH_TEST);
    glFinish();
    return fbo.ReadPicture();
}

}  // namespace

TEST_F(Offscreen, BatchedTextsDrawThePixelsOfTheListsAndLeaveTheState)
{
    VtnGlTextLists lists(std::make_unique<VtnGlBitmapFont>("Arial", 14));
    // The first batch makes the texts' images, the next ones draw them at
    // other fractions of a pixel.
    for (double shift : {0.0, 0.0, 0.37, 0.81}) {
        const VtnGlPicture single = DrawTexts(lists, false, *fbo, shift);
        const VtnGlPicture batched = DrawTexts(lists, true, *fbo, shift);
        int drawn = 0, differ = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const uint32_t p = single.Pixel(x, y);
                drawn += p != 0 && p != 0x808080;
                differ += p != batched.Pixel(x, y);
            }
        EXPECT_GT(drawn, 300) << shift;
        EXPECT_EQ(differ, 0) << shift;
    }
    // The caller's colour, matrices and switches are as they were.
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.3f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    EXPECT_NEAR(m[12], 0.25 + 0.81, 1e-6);
    // One image for each text shown, made once.
    EXPECT_EQ(lists.ImageCount(), 5u);
    lists.Release();
    EXPECT_EQ(lists.BlockCount(), 0u);
    EXPECT_EQ(lists.ImageCount(), 0u);
}

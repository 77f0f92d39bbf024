/*
 * Draws a known scene in an off-screen OpenGL context and checks the pictures and files that
 * VtnScenePicture makes of it. The context's viewport plays the window, so a rendering test calls
 * SetWindow first, then sets the document's colours and asks for the picture. CubeView draws a red
 * square and notes the font height and scale in force while it draws. Buffers come back bottom row
 * first, in blue, green, red order, which Pixel turns round. The size and badge tests need no
 * context.
 */
#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "app/files/VtnScenePicture.h"
#include "app/shell/SceneView.h"
#include "core/runtime/ReadWrite.h"
#include "platform/gl/VtnEglContext.h"
#include "scene/document/FakeView.h"
#include "scene/document/Preference.h"

namespace {

// A view drawing a red square face of a cube, centred, over the document's
// background, in an off-screen context whose viewport stands for the window.
class CubeView : public FakeView {
public:
    explicit CubeView(VtnEglContext& context) : m_Context(context) {}
    short MakeCurrent(void*, void*) override
    {
        m_Context.MakeCurrent();
        return 1;
    }
    // The projection is 4 units high whatever the viewport, and as wide as its proportion asks. In
    // 400 x 400 pixels a unit is 100 pixels, so the face from -0.5 to 0.5 covers pixels 150 to 249
    // both ways; the pixel positions in the tests follow from this.
    void SetView(long flags, double* v) override
    {
        FakeView::SetView(flags, v);
        if (flags != 0)
            return;
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        const double aspect = static_cast<double>(vp[2]) / vp[3];
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2.0 * aspect, 2.0 * aspect, -2.0, 2.0, -10.0, 10.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Notes the preference font and the view's scale at the moment of drawing. SaveSceneToBuffer
    // puts both back before it returns, so a test can learn the borrowed values only from here.
    int DrawScene() override
    {
        m_FontSeen = PrefGlobal.m_HeightFont;
        m_ScaleSeen = m_DpiScale;
        // Red sits in the lowest byte of the colour: 0x336699 clears to red 0x99, green 0x66, blue
        // 0x33. Without a document the background is black.
        const unsigned long back = m_Tree ? m_Tree->m_BackColor1 : 0;
        glClearColor((back & 0xFF) / 255.0f, ((back >> 8) & 0xFF) / 255.0f, ((back >> 16) & 0xFF) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_QUADS);
        glVertex3d(-0.5, -0.5, 0.5);
        glVertex3d(0.5, -0.5, 0.5);
        glVertex3d(0.5, 0.5, 0.5);
        glVertex3d(-0.5, 0.5, 0.5);
        glEnd();
        return 0;
    }
    // The window of the view: its size is the viewport.
    void SetWindow(int width, int height)
    {
        m_Context.MakeCurrent();
        glViewport(0, 0, width, height);
    }
    VtnEglContext& m_Context;
    int32_t m_FontSeen = 0;
    float m_ScaleSeen = 0.0f;
};

class ScenePictureTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        try {
            m_Context = std::make_unique<VtnEglContext>();
        } catch (const std::exception& e) {
            // Leaves SetUp at once and the test body is not run, so a machine without such a
            // context reports a skipped test, not a failed one.
            GTEST_SKIP() << "no off-screen context: " << e.what();
        }
        m_View = std::make_unique<CubeView>(*m_Context);
        m_View->m_Tree = m_Doc.get();
        m_Font = PrefGlobal.m_HeightFont;
    }
    void TearDown() override
    {
        PrefGlobal.m_HeightFont = m_Font;
        // The view refers to the context and borrows the document, so it goes before both.
        m_View.reset();
        m_Context.reset();
        FilesTest::TearDown();
    }
    // Pixel (x, y from the top) as 0xRRGGBB.
    static uint32_t Pixel(const unsigned char* bits, long width, long height, long x, long yTop)
    {
        // Row 0 of the buffer is the bottom line: in a height of 400, yTop 5 is row 394. Rows are
        // Stride bytes apart, which can be more than width * 3.
        const unsigned char* p = bits + (height - 1 - yTop) * VtnScenePicture::Stride(width) + x * 3;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    std::unique_ptr<VtnEglContext> m_Context;
    std::unique_ptr<CubeView> m_View;
    int32_t m_Font = 0;
};

TEST_F(ScenePictureTest, SquarePictureFilledOnWhiteWithTheBorrowedStatePutBack)
{
    m_View->SetWindow(400, 400);
    m_Doc->m_BackColor1 = 0x808080;
    m_Doc->m_BackColor2 = 0x404040;
    PrefGlobal.m_HeightFont = 12;
    m_View->m_DpiScale = 1.25f;
    void* bits = nullptr;
    VtnBitmapInfo info;
    // Height comes before width in this call. The two 1s fill the picture with the view and make
    // the background white; 2.0 multiplies the font height, so 12 is drawn as 24.
    ASSERT_EQ(VtnScenePicture::SaveSceneToBuffer(*m_View, 400, 400, 0.0f, 1, 1, 2.0f, &bits, &info), 0);
    // The buffer belongs to the caller, who frees it with delete[].
    const std::unique_ptr<unsigned char[]> pixels(static_cast<unsigned char*>(bits));
    EXPECT_EQ(LoadLittleEndian<int32_t>(info.m_Bytes + 4), 400);
    EXPECT_EQ(LoadLittleEndian<int32_t>(info.m_Bytes + 8), 400);
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 200, 200), 0xFF0000u);
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 200, 140), 0xFFFFFFu);  // the face spans 150..249
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 200, 160), 0xFF0000u);
    EXPECT_EQ(m_View->m_FontSeen, 24);
    EXPECT_FLOAT_EQ(m_View->m_ScaleSeen, 1.0f);  // 400 / 400
    EXPECT_EQ(PrefGlobal.m_HeightFont, 12);
    EXPECT_EQ(m_Doc->m_BackColor1, 0x808080u);
    EXPECT_EQ(m_Doc->m_BackColor2, 0x404040u);
    EXPECT_FLOAT_EQ(m_View->m_DpiScale, 1.25f);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 400);
}

TEST_F(ScenePictureTest, WideViewKeepsItsProportionBetweenWhiteBands)
{
    m_View->SetWindow(800, 400);
    m_Doc->m_BackColor1 = 0x000000;
    void* bits = nullptr;
    VtnBitmapInfo info;
    // With 0 for filling, the 2:1 view keeps its shape: 400 wide makes it 200 high, centred in
    // rows 100 to 299 with 100 white rows above and below. The second 0 keeps the document's black
    // background within the view.
    ASSERT_EQ(VtnScenePicture::SaveSceneToBuffer(*m_View, 400, 400, 0.0f, 0, 0, 0.0f, &bits, &info), 0);
    const std::unique_ptr<unsigned char[]> pixels(static_cast<unsigned char*>(bits));
    EXPECT_FLOAT_EQ(m_View->m_ScaleSeen, 0.5f);  // 400 / 800
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 200, 50), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 200, 350), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 10, 150), 0x000000u);
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 200, 200), 0xFF0000u);
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 200, 101), 0x000000u);
    EXPECT_EQ(Pixel(pixels.get(), 400, 400, 200, 99), 0xFFFFFFu);
}

// A negative size asks for the bound, a positive one is taken as it is. From -3000 by -4000 both
// sides shrink by 2.4: 3000 / 2.4 = 1250 and 4000 / 2.4 = 1666.67, cut to 1666. The size -300 by
// -400 is small enough to lose just its sign.
TEST(ScenePictureSize, NegativeSizesAreBoundedInArea)
{
    long height = -3000, width = -4000;
    VtnScenePicture::BoundSize(height, width);
    EXPECT_EQ(width, 1666);
    EXPECT_EQ(height, 1250);
    height = -300;
    width = -400;
    VtnScenePicture::BoundSize(height, width);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    height = 3000;
    width = 4000;
    VtnScenePicture::BoundSize(height, width);
    EXPECT_EQ(width, 4000);
}

TEST_F(ScenePictureTest, OddWidthFilesOpenInOtherProgramsWithTheirPixels)
{
    m_View->SetWindow(600, 300);
    // Low byte red: Pillow must later read this background as (153, 102, 51). The other pixel it
    // reads, (886, 150), is the middle of 1773 x 301.
    m_Doc->m_BackColor1 = 0x336699;
    const std::string bmp = Path("view.bmp"), jpg = Path("view.jpg");
    ASSERT_EQ(VtnScenePicture::MakePicture(m_View.get(), true, bmp, 301, 1773, 0.0f, 1, 0, 0.0f, 0), 0);
    ASSERT_EQ(VtnScenePicture::MakePicture(m_View.get(), true, jpg, 301, 1773, 0.0f, 1, 0, 0.0f, 1), 0);
    EXPECT_TRUE(Shown().empty());
    for (const std::string& file : {bmp, jpg}) {
        // Image.open reads little more than the header; load() makes Pillow decode the pixels too,
        // so damaged data would end the script before it prints the size.
        EXPECT_EQ(Run(Python() + " -c \"from PIL import Image; im=Image.open('" + file +
                      "'); im.load(); print(im.size[0], im.size[1])\""),
                  "1773 301\n")
            << file;
        EXPECT_EQ(Run("identify -format '%w %h' " + file), "1773 301") << file;
    }
    // Rows padded to 4 bytes, counted in the sizes; the bits are the buffer's.
    const std::string bytes = Contents(bmp);
    // 1773 * 3 = 5319 bytes a row, padded to 5320, so the file has 58 + 5320 * 301 = 1601378
    // bytes.
    const std::size_t stride = static_cast<std::size_t>(VtnScenePicture::Stride(1773));
    ASSERT_EQ(bytes.size(), 58 + stride * 301);
    EXPECT_EQ(LoadLittleEndian<uint32_t>(reinterpret_cast<const unsigned char*>(bytes.data()) + 2), bytes.size());
    EXPECT_EQ(LoadLittleEndian<uint32_t>(reinterpret_cast<const unsigned char*>(bytes.data()) + 34), stride * 301);
    void* bits = nullptr;
    VtnBitmapInfo info;
    ASSERT_EQ(VtnScenePicture::SaveSceneToBuffer(*m_View, 301, 1773, 0.0f, 1, 0, 0.0f, &bits, &info), 0);
    const std::unique_ptr<unsigned char[]> pixels(static_cast<unsigned char*>(bits));
    EXPECT_EQ(std::memcmp(bytes.data() + 58, pixels.get(), stride * 301), 0);
    // Pillow agrees on a pixel of the background and one of the face.
    EXPECT_EQ(Run(Python() + " -c \"from PIL import Image; im=Image.open('" + bmp +
                  "'); print(im.getpixel((5,5)), im.getpixel((886,150)))\""),
              "(153, 102, 51) (255, 0, 0)\n");
}

TEST_F(ScenePictureTest, NoWindowOrUnknownFormatWritesNothing)
{
    m_View->SetWindow(400, 400);
    // Format 2 is none of the known ones: result 0, no file and no message. The message counted
    // below comes from the next call, which has no window and gives 1.
    EXPECT_EQ(VtnScenePicture::MakePicture(m_View.get(), true, Path("x.png"), 100, 100, 0.0f, 1, 0, 0.0f, 2), 0);
    EXPECT_EQ(VtnScenePicture::MakePicture(m_View.get(), false, Path("y.bmp"), 100, 100, 0.0f, 1, 0, 0.0f, 0), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
    EXPECT_FALSE(std::filesystem::exists(Path("y.bmp")));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Error! no window in function MakePicture");
    // A file that cannot be created: told, result 2.
    EXPECT_EQ(VtnScenePicture::MakePicture(m_View.get(), true, Path("no/such/z.bmp"), 100, 100, 0.0f, 1, 0, 0.0f, 0),
              2);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].rfind("E_ImpossibleToOpenFile ERROR! Impossible to open the file : ", 0), 0u);
}

// A 400 x 400 picture of grey 0x77, as the project writer hands it over.
void GreyThumbnail(std::vector<unsigned char>& image, VtnBitmapInfo& info)
{
    // 400 * 3 = 1200 is already a multiple of 4, so the rows have no padding. One value for every
    // byte makes each pixel grey in either channel order.
    image.assign(static_cast<std::size_t>(VtnScenePicture::Stride(400)) * 400, 0x77);
    std::memset(info.m_Bytes, 0, sizeof info.m_Bytes);
    StoreLittleEndian<int32_t>(info.m_Bytes + 4, 400);
    StoreLittleEndian<int32_t>(info.m_Bytes + 8, 400);
    StoreLittleEndian<uint16_t>(info.m_Bytes + 14, 24);
}

TEST(ScenePictureBadge, StampedFiveFromLeftAndBottomWithMagentaTransparent)
{
    const long stride = VtnScenePicture::Stride(400);
    std::vector<unsigned char> image;
    VtnBitmapInfo info;
    GreyThumbnail(image, info);
    ASSERT_EQ(VtnScenePicture::StampThumbnail(image.data(), &info), 0);
    auto at = [&](long x, long yBottom) {
        const unsigned char* p = image.data() + yBottom * stride + x * 3;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    };
    const std::vector<uint8_t>& badge = VtnScenePicture::Badge();
    auto badgeAt = [&](long bx, long byTop) {
        const uint8_t* p = badge.data() + (byTop * 120 + bx) * 3;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    // The transparency check below means something only if this corner really is magenta.
    ASSERT_EQ(badgeAt(0, 0), 0xFF00FFu);
    EXPECT_EQ(at(5, 124), 0x777777u);        // the badge's magenta corner: transparent
    // The badge is 120 pixels high and starts in row 5, so its row 60 from the top lands in row 5
    // + 119 - 60 = 64, and its column 60 in column 65.
    EXPECT_EQ(at(65, 64), badgeAt(60, 60));  // its centre, 5 + 60 from the left and bottom
    EXPECT_NE(at(65, 64), 0x777777u);
    for (long x = 0; x < 400; ++x)
        for (long y = 0; y < 5; ++y)
            ASSERT_EQ(at(x, y), 0x777777u);  // nothing below 5 pixels from the bottom
    for (long y = 0; y < 400; ++y)
        ASSERT_EQ(at(4, y), 0x777777u);  // nor left of 5 pixels
    StoreLittleEndian<int32_t>(info.m_Bytes + 4, 401);
    EXPECT_EQ(VtnScenePicture::StampThumbnail(image.data(), &info), 1);
}

// The program's views make their pictures through this folder once the file
// commands are in (a view alone makes none).
TEST(ScenePictureBadge, TheProgramsViewsStampThroughThePictures)
{
    class View : public SceneView {
    public:
        void PaintGl() override {}
        void ShowMessage(const VtnString&, unsigned int) override {}
    } view;
    const long stride = VtnScenePicture::Stride(400);
    std::vector<unsigned char> image;
    VtnBitmapInfo info;
    GreyThumbnail(image, info);
    ASSERT_EQ(view.StampThumbnail(image.data(), &info), 0);
    const unsigned char* centre = image.data() + 64 * stride + 65 * 3;
    EXPECT_NE((uint32_t(centre[2]) << 16) | (uint32_t(centre[1]) << 8) | centre[0], 0x777777u);
}

}  // namespace

namespace {

TEST_F(ScenePictureTest, TiledPictureMatchesTheOneFramePicture)
{
    m_View->SetWindow(500, 300);
    m_Doc->m_BackColor1 = 0x204060;
    void* whole = nullptr;
    void* tiled = nullptr;
    VtnBitmapInfo info;
    ASSERT_EQ(VtnScenePicture::SaveSceneToBuffer(*m_View, 300, 500, 0.0f, 1, 0, 0.0f, &whole, &info), 0);
    VtnScenePicture::SetTileLimit(128);
    const int result = VtnScenePicture::SaveSceneToBuffer(*m_View, 300, 500, 0.0f, 1, 0, 0.0f, &tiled, &info);
    // The limit is shared by later calls, so it is lifted before the assertion, which would leave
    // the test on failure.
    VtnScenePicture::SetTileLimit(0);
    ASSERT_EQ(result, 0);
    const std::unique_ptr<unsigned char[]> a(static_cast<unsigned char*>(whole)), b(static_cast<unsigned char*>(tiled));
    long differ = 0;
    for (long y = 0; y < 300; ++y)
        for (long x = 0; x < 500; ++x)
            differ += Pixel(a.get(), 500, 300, x, y) != Pixel(b.get(), 500, 300, x, y);
    // 500 x 300 gives 75 pixels a unit, so the face's edges fall at 212.5 and 287.5 across, right
    // on pixel centres, where two projections may round differently. Up to 750 of the 150000
    // pixels may differ.
    EXPECT_LE(differ, 500 * 300 / 200);  // at most the odd edge pixel
    EXPECT_EQ(Pixel(b.get(), 500, 300, 250, 150), 0xFF0000u);
    EXPECT_EQ(Pixel(b.get(), 500, 300, 5, 5), 0x604020u);
}

}  // namespace

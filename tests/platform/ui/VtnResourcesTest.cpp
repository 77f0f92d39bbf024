/*
 * Looks up strings, pictures, menus and accelerators by number. Tests register entries in the
 * English set and may select a language file on top of it, which answers first while English fills
 * what it lacks. The files they need are written to the temporary directory just before use.
 * Failed lookups return an empty value or null and show up in the fixture's trace lines. One test
 * without the fixture checks the size rule of image pixel buffers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "UiTestFixture.h"
#include "platform/imagekit/VtnImage.h"

namespace {
std::string TempFile(const std::string& name, const std::string& text)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path p = std::filesystem::path(tmp ? tmp : "/tmp") / name;
    // Binary mode keeps "\r\n" and picture bytes as given. The stream is a temporary, so the file
    // is closed at the end of this statement and complete before its path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}
}

using Resources = UiTest;

TEST_F(Resources, AMissingIdGivesTheFallbackAndATraceLine)
{
    EXPECT_EQ(VtnResources::LoadString(777), "");
    EXPECT_EQ(VtnResources::LoadBitmap(900), nullptr);
    EXPECT_EQ(VtnResources::LoadMenu(129), nullptr);
    // Fatal on failure, because the lines below index into the traces; each of the three failed
    // loads adds one.
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_NE(traces[0].find("string 777"), std::string::npos);
    EXPECT_NE(traces[1].find("bitmap 900"), std::string::npos);
}

TEST_F(Resources, TheLanguageSetWinsAndEnglishFillsItsGaps)
{
    VtnResources::English().SetString(134, "Component %04d");
    VtnResources::English().SetString(139, "ERROR ! an exception has interrupted the treatment.");
    // Text 139 exists only in English, 292 only in the file and 134 in both. The doubled
    // backslashes below put a literal \n and \t into the file, which the reader must turn into a
    // newline and a tab.
    const std::string file = TempFile("lang-fr.res",
                                      "# French\n"
                                      "string 134 Composant %04d\r\n"
                                      "string 292 Attention :\\n\\tvraiment ?\n");
    std::string error;
    ASSERT_TRUE(VtnResources::SelectLanguageFile(file, error)) << error;
    EXPECT_EQ(VtnResources::LoadString(134), "Composant %04d");
    EXPECT_EQ(VtnResources::LoadString(292), "Attention :\n\tvraiment ?");
    EXPECT_EQ(VtnResources::LoadString(139), "ERROR ! an exception has interrupted the treatment.");
    EXPECT_EQ(VtnResources::LoadString(61713), "Enter a number.");
    // Null drops the language set, so 134 comes from English again.
    VtnResources::SelectLanguage(nullptr);
    EXPECT_EQ(VtnResources::LoadString(134), "Component %04d");
}

TEST_F(Resources, ABrokenLanguageFileKeepsThePreviousLanguage)
{
    const std::string good = TempFile("lang-ok.res", "string 5 five\n");
    std::string error;
    ASSERT_TRUE(VtnResources::SelectLanguageFile(good, error));
    // The four lines fail for different reasons: a word where the number belongs, an unknown
    // escape, an unknown kind, and a bitmap without a path.
    for (const char* bad : {"string five 5\n", "string 5 bad escape \\q\n", "sound 5 ding.wav\n", "bitmap 5\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(VtnResources::SelectLanguageFile(TempFile("lang-bad.res", std::string("string 6 six\n") + bad), error));
        EXPECT_NE(error.find(":2:"), std::string::npos) << error;
        EXPECT_EQ(VtnResources::LoadString(5), "five");
        // A file counts as a whole or not at all: its valid first line must not remain.
        EXPECT_EQ(VtnResources::LoadString(6), "");
    }
    EXPECT_FALSE(VtnResources::SelectLanguageFile("/nonexistent/lang.res", error));
}

TEST_F(Resources, PicturesLoadThroughTheImageKit)
{
    // A 2 x 1 PPM: red then blue.
    const std::string pic = TempFile("two.ppm", std::string("P6 2 1 255\n") + std::string("\xFF\x00\x00\x00\x00\xFF", 6));
    VtnResources::English().SetBitmap(263, pic);
    VtnResources::English().SetIcon(132, TempFile("broken.png", "not a picture"));
    auto image = VtnResources::LoadBitmap(263);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 2);
    uint8_t b, g, r;
    // The colours come back in the order blue, green, red. Pixel (1, 0) is the second one, stored
    // as 00 00 FF, hence blue 255 and red 0.
    image->GetPixelColor(1, 0, b, g, r);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(VtnResources::LoadBitmap(263), image); // read once
    // Setting an unreadable picture goes unnoticed at first; the failure appears here, as null and
    // a trace.
    EXPECT_EQ(VtnResources::LoadIcon(132), nullptr);
    EXPECT_FALSE(traces.empty());
}

TEST_F(Resources, ADrawnPictureIsABitmapAndALanguageFileStillWins)
{
    VtnImage::Pixels pixels;
    ASSERT_TRUE(pixels.Allocate(3, 2));
    pixels.rgb[0] = 200;  // top-left red
    auto drawn = std::make_shared<VtnImage>();
    ASSERT_TRUE(drawn->SetPixels(std::move(pixels)));
    VtnResources::English().SetBitmap(323, drawn);
    // The same shared object is handed out, not a copy.
    EXPECT_EQ(VtnResources::LoadBitmap(323), drawn);
    uint8_t b, g, r;
    // Rows are counted from the bottom here, while the buffer starts with the top row; in an image
    // 2 high the first buffer pixel is therefore read at (0, 1).
    drawn->GetPixelColor(0, 1, b, g, r);
    EXPECT_EQ(r, 200);

    // The explicit length 3 is needed because the pixel starts with a zero byte, where a plain C
    // string would end.
    const std::string pic = TempFile("skin.ppm", std::string("P6 1 1 255\n") + std::string("\x00\xFF\x00", 3));
    const std::string lang = TempFile("lang-skin.res", "bitmap 323 " + pic + "\n");
    std::string error;
    ASSERT_TRUE(VtnResources::SelectLanguageFile(lang, error)) << error;
    auto translated = VtnResources::LoadBitmap(323);
    ASSERT_NE(translated, nullptr);
    // The width tells the pictures apart: 1 for the one from the file, 3 for the drawn one.
    EXPECT_EQ(translated->GetWidth(), 1);
    VtnResources::SelectLanguage(nullptr);
    EXPECT_EQ(VtnResources::LoadBitmap(323), drawn);
    // A file set later for the same id replaces the drawn picture.
    VtnResources::English().SetBitmap(323, pic);
    EXPECT_EQ(VtnResources::LoadBitmap(323)->GetWidth(), 1);
}

TEST(VtnImagePixels, ABufferOfTheWrongSizeLeavesAnEmptyImage)
{
    VtnImage image;
    VtnImage::Pixels pixels;
    pixels.width = 2;
    pixels.height = 2;
    // 2 x 2 pixels of 3 bytes need 12 bytes, so 11 is one short.
    pixels.rgb.assign(11, 0);
    EXPECT_FALSE(image.SetPixels(std::move(pixels)));
    EXPECT_FALSE(image.IsValid());
    VtnImage::Pixels empty;
    EXPECT_FALSE(image.SetPixels(std::move(empty)));
}

TEST_F(Resources, MenusAndAcceleratorsByNumber)
{
    VtnMenuDesc menu;
    menu.items.push_back(VtnMenuItemDesc::Popup("&Edit", {VtnMenuItemDesc::Command(32880, "&Undo\tCtrl+Z"),
                                                          VtnMenuItemDesc::Separator(),
                                                          VtnMenuItemDesc::Command(32904, "Full Undo", true)}));
    VtnResources::English().SetMenu(129, menu);
    // Each entry holds key, modifiers and command; Ctrl+Z leads to 32880, the same command as the
    // menu's Undo item.
    VtnResources::English().SetAccelerators(128, {{27, 0, 32890}, {'Z', VtnAccelCtrl, 32880}});
    const VtnMenuDesc* m = VtnResources::LoadMenu(129);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->items.size(), 1u);
    EXPECT_TRUE(m->items[0].IsPopup());
    EXPECT_TRUE(m->items[0].items[1].separator);
    EXPECT_EQ(VtnResources::LoadAccelerators(128).size(), 2u);
}

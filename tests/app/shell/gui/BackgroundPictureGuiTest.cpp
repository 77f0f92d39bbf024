// The background picture of the views under Xvfb: a BMP file becomes the
// document's texture and fills the view; a file that does not read leaves
// the document without one, and the picture background paints black.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "app/shell/GLSceneView.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "scene/document/DCompTree.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// An 8 x 8 24-bit BMP file of one colour.
void WriteBmp(const std::string& path, uint8_t r, uint8_t g, uint8_t b)
{
    const int side = 8;
    std::vector<uint8_t> bytes(54 + side * side * 3, 0);
    bytes[0] = 'B', bytes[1] = 'M';
    Put32(bytes, 2, uint32_t(bytes.size()));
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, side);
    Put32(bytes, 22, side);
    bytes[26] = 1;
    bytes[28] = 24;
    for (size_t p = 54; p < bytes.size(); p += 3)
        bytes[p] = b, bytes[p + 1] = g, bytes[p + 2] = r;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// The background colour after a full paint.
uint32_t BackgroundColour(GLSceneView& view)
{
    view.DrawScene();
    return KeptColourAwayFromOverlays(view);
}

}  // namespace

TEST(BackgroundPictureGui, PictureFillsTheViewAndAnUnreadableFileLeavesBlack)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    GLSceneView* view = page->FirstView();
    DCompTree* tree = page->Child().GetTree();
    tree->m_BackType = 3;

    const std::string picture = run.Dir() + "/back.bmp";
    WriteBmp(picture, 200, 40, 90);
    view->SetBackgroundTexture(VtnString::FromUtf8(picture.c_str()));
    EXPECT_NE(tree->m_BackTexture, 0u);
    EXPECT_EQ(BackgroundColour(*view), 0xC8285Au);

    const std::string bad = run.Dir() + "/bad.bmp";
    std::ofstream(bad) << "BA not a bitmap";
    view->SetBackgroundTexture(VtnString::FromUtf8(bad.c_str()));
    EXPECT_EQ(tree->m_BackTexture, 0u);
    EXPECT_EQ(BackgroundColour(*view), 0u);
}

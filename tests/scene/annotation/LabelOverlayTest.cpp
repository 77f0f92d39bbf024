// The label overlay: box sizes, placement along the viewport's borders, the
// overlay pass in an off-screen view, picking and the box layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/GCompSel.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "tests/scene/components/OffscreenGlFixture.h"

namespace {

// A view that records what the boxes write and where.
class TextView : public OffscreenView {
public:
    TextView(int w, int h) : OffscreenView(w, h) {}
    struct Item {
        double x, y;
        std::u16string text;
        int align;
    };
    // Records the text instead of drawing it. Elements 12 and 13 of the column-major matrix are
    // its translation, so a text at (3, 0) drawn after a shift of (0, 22) is stored at (3, 22).
    // Rotation and scale are ignored. A null text is stored as an empty one.
    void DrawText3D(GPointDouble p, VtnString text, int align, int) override
    {
        GLdouble m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        m_Texts.push_back({p.x + m[12], p.y + m[13], text.m_Wide ? std::u16string(text.m_Wide) : u"", align});
    }
    // Gives the first match in drawing order, or null. The pointer leads into m_Texts, so it is
    // valid only until the next text is recorded or the list is cleared.
    const Item* Find(const std::u16string& text) const
    {
        for (const Item& i : m_Texts)
            if (i.text == text)
                return &i;
        return nullptr;
    }
    std::vector<Item> m_Texts;
};

// Copies the global preferences and puts them back on destruction. The restore also happens when a
// failed ASSERT leaves the test early, so changed settings don't reach the next test.
class PrefScope {
public:
    PrefScope() : m_Saved(PrefGlobal) {}
    ~PrefScope() { PrefGlobal = m_Saved; }

private:
    Preference m_Saved;
};

TEST(LabelBoxSize, TableOfLayouts)
{
    PrefScope prefs;
    PrefGlobal.m_HeightFont = 10;
    TextView view(400, 400);
    view.m_CharWidth = 6;
    DLabel label;
    for (int i = 0; i < 3; ++i)
        label.AddInfo(static_cast<LabelInfoType>(i), 0, 0, 1, -1, 0);
    label.AddInfo(LABELINFO_ANGLE, 0, 0, 1, -1, 0);
    label.m_Infos[3]->m_Shown = 0;  // hidden rows take no height
    struct Case {
        // Widths are whole character cells of 6 pixels: 300 is 50 cells, 222 is 37, 192 is 32 and
        // 72 is 12. Heights follow the font height of 10, so layout 0 without a headline is 59
        // high. A headline adds 1.1 font heights to layouts 0 and 2, but brings layouts 3 and 4
        // down to 26.
        int type;
        float headline;
        double w, h;
    } cases[] = {
        {0, DLabel::NoHeadline, 300, 10 * (3.3 + 2.6)}, {1, DLabel::NoHeadline, 300, 10 * (3.3 + 1.5)},
        {2, DLabel::NoHeadline, 222, 10 * (3.3 + 1.5)}, {3, DLabel::NoHeadline, 192, 10 * (3.3 + 1.5)},
        {4, DLabel::NoHeadline, 72, 10 * (3.3 + 1.7)},  {0, 2.0f, 300, 10 * (3.3 + 3.7)},
        {2, 2.0f, 222, 10 * (3.3 + 2.6)},               {3, 2.0f, 192, 26},
        {4, 2.0f, 72, 26},
    };
    for (const Case& c : cases) {
        label.m_Headline = c.headline;
        double w = 0, h = 0;
        ASSERT_EQ(label.GetBoxSize(c.type, &view, &w, &h), 0);
        EXPECT_DOUBLE_EQ(w, c.w) << c.type;
        EXPECT_NEAR(h, c.h, 1e-9) << c.type << " " << c.headline;
    }
    // Types outside 0 to 4 are refused with 1, here with null for both results.
    EXPECT_EQ(label.GetBoxSize(5, &view, nullptr, nullptr), 1);
    EXPECT_EQ(label.GetBoxSize(-1, &view, nullptr, nullptr), 1);
}

struct Placed {
    int capacity;
    std::vector<GPointDouble> boxes, leaders;
};

// Places n boxes of equal size. Heights come before widths in the arguments, both for the box (h,
// w) and for the view (H, W), so swapped values compile without a word.
Placed Place(int n, double h, double w, double H, double W, double e, double f = 30)
{
    Placed p;
    p.capacity = DLabel::PlaceBoxes(std::vector<double>(size_t(n), h), w, H, W, e, f, 1.0, p.boxes, p.leaders);
    return p;
}

TEST(LabelPlacement, AFewBoxesFillTheRightColumn)
{
    const Placed p = Place(3, 50, 100, 600, 800, 0);
    ASSERT_EQ(p.boxes.size(), 3u);
    // m = 4, a = 54, lower reserve max(2f, a) = 60, gap (600 - 150 - 60) / 3.
    const double ys[] = {60, 240, 420};
    // The gap is 390 / 3 = 130, so boxes of height 50 start 180 apart: 60, 240, 420. The column's
    // x is 800 - 4 - 100 = 696, and a leader ends at half the box height, 25 above its lower edge.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(p.boxes[i].x, 696);
        EXPECT_DOUBLE_EQ(p.boxes[i].y, ys[i]);
        // Nothing is left for other sides: the last one keeps the middle.
        EXPECT_DOUBLE_EQ(p.leaders[i].x, 696);
        EXPECT_DOUBLE_EQ(p.leaders[i].y, ys[i] + 25);
    }
    EXPECT_GE(p.capacity, 3);
}

TEST(LabelPlacement, NarrowViewsAndViewsWithoutRoomPutEveryBoxAtTheMargin)
{
    // The first view is 108 wide, exactly a box of 100 with a margin of 4 on both sides. The
    // second is 40 high, less than one box of 50. Capacity is 0 in both, yet each box still gets a
    // position.
    for (const Placed& p : {Place(4, 50, 100, 600, 108, 0), Place(4, 50, 100, 40, 300, 0, 30)}) {
        EXPECT_EQ(p.capacity, 0);
        ASSERT_EQ(p.boxes.size(), 4u);
        for (const GPointDouble& b : p.boxes) {
            EXPECT_DOUBLE_EQ(b.x, 4);
            EXPECT_DOUBLE_EQ(b.y, 4);
        }
    }
    EXPECT_EQ(Place(0, 50, 100, 600, 800, 0).boxes.size(), 0u);
}

TEST(LabelPlacement, ALegendKeepsTheLeftColumnEmpty)
{
    // Comparing x exactly is enough here, because a column's boxes share one x: the margin of 4,
    // or 100 + 4 = 104 behind the legend.
    auto leftCount = [](const Placed& p, double x) {
        return std::count_if(p.boxes.begin(), p.boxes.end(), [x](const GPointDouble& b) { return b.x == x; });
    };
    const Placed withLegend = Place(20, 50, 100, 600, 1200, 100);
    ASSERT_EQ(withLegend.boxes.size(), 20u);
    EXPECT_EQ(leftCount(withLegend, 104), 0);
    // Every box lies right of the legend and inside the view.
    for (const GPointDouble& b : withLegend.boxes) {
        EXPECT_GE(b.x, 100);
        EXPECT_LE(b.x + 100, 1200);
    }
    // The same boxes without a legend do use the left column. This shows that the zero above comes
    // from the legend and not from room to spare elsewhere.
    const Placed without = Place(20, 50, 100, 600, 1200, 0);
    EXPECT_GT(leftCount(without, 4), 0);
}

TEST(LabelPlacement, ShortCapacityOverlapsInsteadOfDroppingBoxes)
{
    // Capacity is a report and not a limit on the output: callers can count on one box and one
    // leader for each height they pass in.
    const Placed p = Place(40, 50, 100, 300, 500, 0);
    EXPECT_LT(p.capacity, 40);
    ASSERT_EQ(p.boxes.size(), 40u);
    ASSERT_EQ(p.leaders.size(), 40u);
}

// --- The overlay pass in an off-screen view ---

class LabelOverlay : public OffscreenGlTest {
protected:
    void SetUp() override
    {
        OffscreenGlTest::SetUp();
        // View and document are linked by hand in both directions. The view is also set as the
        // painting one, since these tests run the passes themselves.
        view.m_Tree = &doc;
        doc.m_Scenes.RecordNewElm_I(&view);
        doc.m_CurScene = &view;
        doc.m_PaintingScene = &view;
        PrefGlobal.m_HeightFont = 14;
        PrefGlobal.m_LabelType = 2;
        PrefGlobal.m_LabelAdjustSize = 1;
        view.m_CharWidth = 8;
        view.m_AxisSymbolSize = 30;
        doc.m_BackType = 0;
        doc.m_BackColor1 = 0x000000;
    }
    void TearDown() override
    {
        // The table holds a pointer to the fixture's view, so it is emptied while view and
        // document both still exist.
        doc.m_Scenes.Clear();
        OffscreenGlTest::TearDown();
    }
    // Rows take the information types from 0 upward, and 0 rows is allowed. The list keeps the
    // labels in the order of creation; its pointers are not deleted by the fixture.
    DLabel* AddLabel(const GPointDouble& at, int rows)
    {
        DLabel* label = new DLabel(at, 0.1f, -0.1f);
        for (int i = 0; i < rows; ++i)
            label->AddInfo(static_cast<LabelInfoType>(i), 1, 1, 0.1f, -0.1f, DLabel::ComputeDeviation);
        doc.CompInsert(label, 0, doc.m_GroupContour, 0);
        labels.push_back(label);
        return label;
    }
    // One redraw: the init hook, the regular pass, the overlay hook.
    void Redraw()
    {
        // The keys live for this one redraw. The order of the three passes matters: Display
        // gathers the anchors of the labels in view, and only then can the overlay hook place and
        // draw their boxes.
        CommandKey init(1, &DLabel::DrawInit, &doc, &doc.m_DrawInitKeys);
        CommandKey draw(1, &DLabel::Draw, &doc, &doc.m_DrawKeys);
        Clear();
        CommandKey::RunAll(doc.m_DrawInitKeys);
        doc.m_Root->Display(1, &view);
        CommandKey::RunAll(doc.m_DrawKeys);
    }
    PrefScope prefs;
    DCompTree doc;
    std::vector<DLabel*> labels;
};

TEST_F(LabelOverlay, CrowdedViewsShrinkTheLayoutOnlyWhenAllowed)
{
    // At 8 pixels a cell, layouts 2 and 3 are 37 * 8 = 296 and 32 * 8 = 256 wide, so two boxes
    // don't fit side by side in 400 pixels. Layout 4, at 12 * 8 = 96, allows several columns.
    for (int i = 0; i < 10; ++i)
        AddLabel(GPointDouble(-5 + i, 0, 0), 3);
    Redraw();
    ASSERT_EQ(view.m_LabelTable.m_Count, 10u);
    // Type 3 is as wide as the view's rows allow no more than type 2: the
    // pass goes on to type 4.
    for (DLabel* l : labels)
        EXPECT_EQ(l->m_LayoutTypes[0], 4);
    // Without permission to adjust, the preferred layout 2 stays even though ten such boxes find
    // no room.
    PrefGlobal.m_LabelAdjustSize = 0;
    Redraw();
    EXPECT_EQ(labels[0]->m_LayoutTypes[0], 2);
    // Some boxes then overlap.
    bool overlap = false;
    double w = 0, h = 0;
    labels[0]->GetBoxSize(2, &view, &w, &h);
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const float* a = labels[i]->m_BoxPos[0];
            const float* b = labels[j]->m_BoxPos[0];
            // Boxes of equal size overlap when their corners are closer than one width in x and
            // closer than one height in y; both must hold.
            overlap = overlap || (std::abs(a[0] - b[0]) < w && std::abs(a[1] - b[1]) < h);
        }
    EXPECT_TRUE(overlap);
}

TEST_F(LabelOverlay, LeadersGoToTheNearestBoxesAndTheBoxesAreDrawn)
{
    DLabel* low = AddLabel(GPointDouble(2, -8, 0), 1);
    DLabel* high = AddLabel(GPointDouble(2, 8, 0), 1);
    Redraw();
    // Both in the right column; the lower anchor takes the lower box.
    EXPECT_LT(low->m_BoxPos[0][1], high->m_BoxPos[0][1]);
    EXPECT_FLOAT_EQ(low->m_BoxPos[0][0], 400 - 4 - 37 * 8);
    // The label colour of a black background is the dark-background colour:
    // the box's left frame line is drawn in it.
    PrefGlobal.m_LabelColorDark = 0x00FFFF;  // yellow
    PrefGlobal.m_LabelBackType = 0;
    Redraw();
    Read();
    // The position is cut to whole pixels, so the frame line may land in column bx or in the one
    // before it; either will do. The pixel 20 further right lies inside the box and shows the
    // view's background, as this background type paints none.
    const int bx = int(high->m_BoxPos[0][0]), by = int(high->m_BoxPos[0][1]);
    EXPECT_TRUE(NearColor(Pixel(bx, by + 5), 0xFFFF00, 40) || NearColor(Pixel(bx - 1, by + 5), 0xFFFF00, 40));
    EXPECT_TRUE(NearColor(Pixel(bx + 20, by + 5), kBackground));
}

TEST_F(LabelOverlay, AnAnchorLeavingTheViewDropsItsBoxUntilItComesBack)
{
    DLabel* label = AddLabel(GPointDouble(0, 0, 0), 2);
    AddLabel(GPointDouble(3, 3, 0), 2);
    Redraw();
    EXPECT_EQ(view.m_LabelTable.m_Count, 2u);
    // The label stays in the document; only its anchor is out of view. Each redraw gathers the
    // table anew, so moving back by the same vector is enough to restore the box.
    label->operator+=(GVector3(100, 0, 0));
    Redraw();
    EXPECT_EQ(view.m_LabelTable.m_Count, 1u);
    EXPECT_EQ(DLabel::LaidOut(0).m_Count, 1u);
    label->operator+=(GVector3(-100, 0, 0));
    Redraw();
    EXPECT_EQ(view.m_LabelTable.m_Count, 2u);
}

TEST_F(LabelOverlay, LeadersFollowAnchorsThatSwapPlaces)
{
    // A still view reuses its arrangement; moved anchors are matched again.
    DLabel* low = AddLabel(GPointDouble(2, -8, 0), 1);
    DLabel* high = AddLabel(GPointDouble(2, 8, 0), 1);
    Redraw();
    // Nothing has moved since the first redraw, so this one must keep the order. The shifts of 16
    // below then exchange the anchors' heights, -8 + 16 = 8 and 8 - 16 = -8, and the boxes have to
    // follow.
    Redraw();
    EXPECT_LT(low->m_BoxPos[0][1], high->m_BoxPos[0][1]);
    *low += GVector3(0, 16, 0);
    *high += GVector3(0, -16, 0);
    Redraw();
    EXPECT_GT(low->m_BoxPos[0][1], high->m_BoxPos[0][1]);
}

// The anchors the regular pass gathers show once the overlay pass has run;
// a label drawn outside a paint draws its anchor at once.
TEST_F(LabelOverlay, AnchorsShowInAPaintAndOutsideOne)
{
    PrefGlobal.m_LabelColorDark = 0x00FFFF;  // yellow
    DLabel* label = AddLabel(GPointDouble(-5, -5, 0), 1);
    label->m_PointSize = 9;
    // Counts yellow in the 7 by 7 square around the anchor. A point of size 9 covers all 49 pixels
    // or nearly so; asking for 40 leaves room for rounded corners and pixel rounding.
    auto yellowAroundAnchor = [&] {
        Read();
        int count = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                count += bool(NearColor(Pixel(int(label->m_AnchorScreen[0]) + dx, int(label->m_AnchorScreen[1]) + dy),
                                        0xFFFF00, 40));
        return count;
    };
    Redraw();
    EXPECT_GE(yellowAroundAnchor(), 40);
    Clear();
    // Clearing the state makes the next Display count as one outside a paint. No overlay hook runs
    // after it, so the anchor must come from Display itself.
    view.m_LabelState[0] = 0;
    label->Display(1, &view);
    EXPECT_GE(yellowAroundAnchor(), 40);
}

TEST_F(LabelOverlay, AClickOnTheLeaderPicksTheLabel)
{
    DLabel* label = AddLabel(GPointDouble(-5, 0, 0), 2);
    Redraw();
    // A point halfway along the leader, in world coordinates.
    const double mx = (label->m_AnchorScreen[0] + label->m_LeaderEnd[0][0]) / 2;
    const double my = (label->m_AnchorScreen[1] + label->m_LeaderEnd[0][1]) / 2;
    const GPointDouble world = view.WindowToWorld(GPointDouble(mx, my, 0.5), 1, 1, 0);
    GCompSel pick(world, nullptr, 0.01, 0);
    pick.m_KindMask = 0x40;
    EXPECT_EQ(label->IsSelected(pick, 2, 3, 0), 1);
    ASSERT_NE(pick.m_ProjPoint, nullptr);
    // The pick reports the label's anchor at x = -5, not the clicked place halfway along the
    // leader.
    EXPECT_NEAR(pick.m_ProjPoint->x, -5, 1e-9);
    // Without the label kind in the mask nothing answers.
    GCompSel other(world, nullptr, 0.01, 0);
    other.m_KindMask = 0x1;
    EXPECT_EQ(label->IsSelected(other, 2, 3, 0), 0);
    // Far from the leader and the box: no pick.
    GCompSel miss(view.WindowToWorld(GPointDouble(mx - 40, my, 0.5), 1, 1, 0), nullptr, 0.01, 0);
    miss.m_KindMask = 0x40;
    EXPECT_EQ(label->IsSelected(miss, 2, 3, 0), 0);
}

// The overlay drawn in one batch gives the picture the labels drew one
// call at a time: a crowded view (boxes that overlap), translucent box
// backgrounds, wide leaders and a selected label. The reference picture was
// rendered by the drawing before batching; a few pixels may differ where
// lines meet at other angles of rasterisation.
TEST_F(LabelOverlay, BatchedDrawingKeepsThePicture)
{
    PrefGlobal.m_LabelType = 1;
    PrefGlobal.m_LabelBackType = 2;
    PrefGlobal.m_LabelColorDark = 0x00FFFF;
    PrefGlobal.m_LabelBackColDark = 0x80402000;
    for (int i = 0; i < 14; ++i) {
        // Turning by about 137.5 degrees per label while the radius grows with the square root
        // spreads the anchors evenly over a disc, from radius 1.5 for the first to 7.9 for the
        // last. The result is the same on each run, which a stored picture needs.
        const double a = i * 2.399963, r = 8.0 * std::sqrt((i + 0.5) / 14);
        DLabel* label = AddLabel(GPointDouble(r * std::cos(a), r * std::sin(a), 0), i % 4);
        label->m_Number = i + 1;
        // Rows cycle through 0 to 3 and line widths through 1 to 3. Labels 0, 5 and 10 have
        // headlines of 0, 0.25 and 0.5, so a headline of zero is covered too.
        label->m_LineWidth = 1 + i % 3;
        if (i % 5 == 0)
            label->m_Headline = 0.05f * i;
    }
    labels[3]->m_SelectionState = 2;
    Redraw();
    Read();
    const char* root = std::getenv("VTN_TEST_DATA");
    const std::string path = std::string(root ? root : "tests/data") + "/scene/label_overlay.ppm";
    if (std::getenv("VTN_WRITE_REFERENCE")) {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << picture.Width() << " " << picture.Height() << "\n255\n";
        // A PPM file starts with the top row, while row 0 of the picture is the bottom one, so
        // rows are written from the last to the first. The comparison below flips them back with h
        // - 1 - y.
        for (int y = picture.Height(); y-- > 0;)
            out.write(reinterpret_cast<const char*>(picture.Row(y)), picture.Width() * 3);
        // Skipping ends the test here; going on would compare the picture with itself.
        GTEST_SKIP() << "reference written to " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::string magic;
    int w = 0, h = 0, depth = 0;
    in >> magic >> w >> h >> depth;
    // Exactly one whitespace byte separates the header from the pixels. Left unread, it would
    // shift every colour channel by one.
    in.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(w, picture.Width());
    ASSERT_EQ(h, picture.Height());
    std::vector<unsigned char> reference(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(reference.data()), std::streamsize(reference.size()));
    ASSERT_TRUE(in);
    long differing = 0, drawn = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = &reference[size_t(h - 1 - y) * w * 3];
        for (int x = 0; x < w; ++x) {
            const uint32_t expected = uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
            drawn += expected != kBackground;
            differing += !NearColor(picture.Pixel(x, y), expected, 8);
        }
    }
    EXPECT_GT(drawn, 10000);  // the picture shows boxes, not an empty view
    // The limit is half a percent of the pixels the reference draws: 20000 drawn pixels allow 100
    // to differ. Measuring against drawn pixels keeps a large empty background from hiding a
    // change.
    EXPECT_LE(differing, drawn / 200) << differing << " of " << drawn << " drawn pixels differ";
}

// --- Box layouts ---

class LabelLayout : public OffscreenGlTest {
protected:
    LabelLayout() : texts(400, 400) {}
    void SetUp() override
    {
        OffscreenGlTest::SetUp();
        PrefGlobal.m_HeightFont = 10;
        texts.m_CharWidth = 6;
        texts.m_DpiScale = 1;
        // TextView adds the current translation to what it records, so a matrix left over from
        // elsewhere would shift each expected position.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    PrefScope prefs;
    TextView texts;
};

TEST_F(LabelLayout, Layout1PutsRowsUpwardUnderTheHeader)
{
    DLabel label;
    label.m_LineWidth = 1;
    label.m_Number = 4;
    label.AddInfo(LABELINFO_X, 1, 1, 0.1f, -0.1f, DLabel::ComputeDeviation);
    label.AddInfo(LABELINFO_Y, 2, 1.5, 0.1f, -0.1f, DLabel::ComputeDeviation);  // out of the band
    label.AddInfo(LABELINFO_Z, 3, 3, 0.1f, -0.1f, DLabel::ComputeDeviation);
    label.DrawBox(1, &texts);
    // Here p is 3 and x0 is 15. Rows stack upward from the last one added: Z at 3 and X two rows
    // of 1.1 * 10 higher, at 25. The header line is at 3 + 33 + 1.5 = 37.5.
    const double d = 10, p = 6.0 / 3 + 1, x0 = p + 12;
    ASSERT_NE(texts.Find(u"Z"), nullptr);
    EXPECT_DOUBLE_EQ(texts.Find(u"Z")->y, p);
    EXPECT_NEAR(texts.Find(u"X")->y, p + 2.2 * d, 1e-9);
    EXPECT_DOUBLE_EQ(texts.Find(u"X")->x, x0);
    const double header = p + 3.3 * d + p / 2;
    for (auto [word, cells] : {std::pair{u"Ref", 7}, {u"Meas", 16}, {u"Dev", 25}, {u"Tol-", 32}, {u"Tol+", 38},
                               {u"Note", 44}}) {
        const TextView::Item* item = texts.Find(word);
        ASSERT_NE(item, nullptr);
        EXPECT_NEAR(item->y, header, 1e-9);
        EXPECT_NEAR(item->x, x0 + cells * 6, 1e-9);
        EXPECT_EQ(item->align, 2);
    }
    EXPECT_NEAR(texts.Find(u"4")->y, header, 1e-9);
    // Both texts come from the Y row: its deviation is 2 - 1.5 = 0.5, well beyond the tolerance of
    // 0.1.
    EXPECT_NE(texts.Find(u"++++ !"), nullptr);
    EXPECT_NE(texts.Find(u"0.500"), nullptr);
}

TEST_F(LabelLayout, Layout3WithHeadlineAndLayout4Grades)
{
    DLabel label;
    label.m_LineWidth = 1;
    label.AddInfo(LABELINFO_X, 0.2, 0, 0.1f, -0.1f, DLabel::ComputeDeviation);
    label.m_Headline = 0.05f;
    label.m_TolMax = 0.1f;
    label.m_TolMin = -0.1f;
    label.DrawBox(3, &texts);
    EXPECT_NE(texts.Find(u"3D"), nullptr);
    EXPECT_EQ(texts.Find(u"X"), nullptr);  // rows are not drawn under a headline
    // The recorder keeps adding across draws, so it is emptied before the next label; otherwise
    // Find could answer with an older text.
    texts.m_Texts.clear();

    // Layout 4: the worst grade of the rows, the first on equal grades.
    DLabel worst;
    worst.m_LineWidth = 1;
    worst.AddInfo(LABELINFO_X, 0.05, 0, 0.1f, -0.1f, DLabel::ComputeDeviation);   // grade 2 "++"
    worst.AddInfo(LABELINFO_Y, -0.08, 0, 0.1f, -0.1f, DLabel::ComputeDeviation);  // grade -4
    worst.AddInfo(LABELINFO_Z, 0.07, 0, 0.1f, -0.1f, DLabel::ComputeDeviation);   // grade 3
    // The size of a grade decides, not its sign: -4 outweighs 2 and 3, although its row is neither
    // first nor last.
    worst.DrawBox(4, &texts);
    EXPECT_NE(texts.Find(u"- - - -"), nullptr);
    texts.m_Texts.clear();
    DLabel tie;
    tie.m_LineWidth = 1;
    tie.AddInfo(LABELINFO_X, 0.07, 0, 0.1f, -0.1f, DLabel::ComputeDeviation);
    tie.AddInfo(LABELINFO_Y, -0.07, 0, 0.1f, -0.1f, DLabel::ComputeDeviation);
    tie.DrawBox(4, &texts);
    EXPECT_NE(texts.Find(u"+++"), nullptr);
    EXPECT_EQ(texts.Find(u"- - -"), nullptr);
    texts.m_Texts.clear();
    // No rows, no headline: only the number, at 1.5 p.
    DLabel empty;
    empty.m_LineWidth = 1;
    empty.m_Number = 9;
    empty.DrawBox(4, &texts);
    ASSERT_EQ(texts.m_Texts.size(), 1u);
    EXPECT_DOUBLE_EQ(texts.m_Texts[0].y, 1.5 * 3);
}

TEST_F(LabelLayout, Layout0ShowsTheNameUnlessItIsTheDefault)
{
    DLabel label;
    label.m_LineWidth = 1;
    label.m_Text = VtnString(u"note");
    // "Label" counts as the default name and is left out, while the note is still written. Any
    // other name, such as "Bore" below, is drawn.
    label.SetName(u"Label");
    label.DrawBox(0, &texts);
    EXPECT_EQ(texts.Find(u"Label"), nullptr);
    ASSERT_NE(texts.Find(u"note"), nullptr);
    EXPECT_EQ(texts.Find(u"note")->align, 1);
    EXPECT_DOUBLE_EQ(texts.Find(u"note")->y, 3);
    texts.m_Texts.clear();
    label.SetName(u"Bore");
    label.DrawBox(0, &texts);
    ASSERT_NE(texts.Find(u"Bore"), nullptr);
    EXPECT_EQ(texts.Find(u"Bore")->align, 0);
}

}  // namespace

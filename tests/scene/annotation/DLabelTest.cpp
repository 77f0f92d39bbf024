// Annotation labels: grading, rows, default colours and the label record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/runtime/ReadWrite.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/Preference.h"
#include "tests/scene/components/ComponentFixtures.h"
#include "tests/scene/document/FakeView.h"

namespace {

std::u16string Text(const VtnString& s)
{
    return s.m_Wide ? std::u16string(s.m_Wide) : std::u16string();
}

TEST(LabelNote, GradesAgainstTheBand)
{
    struct Case {
        double value;
        const char16_t* text;
        int grade;
    } cases[] = {
        {0.0, u":&", 0},     {0.04, u"++", 2},         {-0.08, u"- - - -", -4}, {0.2, u"++++ !", 5},
        {0.1, u"++++", 4},   {-0.2, u"- - - - !", -5}, {0.02, u"+", 1},         {-0.06, u"- - -", -3},
    };
    for (const Case& c : cases) {
        int grade = 99;
        EXPECT_EQ(Text(DLabel::GetNote(-0.1f, 0.1f, c.value, 0, &grade)), c.text) << c.value;
        EXPECT_EQ(grade, c.grade) << c.value;
    }
    EXPECT_EQ(Text(DLabel::GetNote(-0.1f, 0.1f, 0.0, 1, nullptr)), u"<font size=\"+1\">&#9786;</font>");
}

TEST(LabelRows, AddInfoReplacesTheKindAndAppends)
{
    DLabel label(GPointDouble(1, 2, 3), 0.5f, -0.5f);
    EXPECT_EQ(label.AddInfo(LABELINFO_X, 1.0, 0.75, 0.1f, -0.1f, DLabel::ComputeDeviation), 0);
    EXPECT_EQ(label.AddInfo(LABELINFO_Y, 2.0, 2.0, 0.1f, -0.1f, 7.0), 1);
    EXPECT_EQ(label.AddInfo(LABELINFO_RADIUS, 3.0, 3.0, 0.1f, -0.1f, 0.0), 2);
    // X again: the old X leaves, the new one is appended.
    EXPECT_EQ(label.AddInfo(LABELINFO_X, 4.0, 3.0, 0.2f, -0.2f, DLabel::ComputeDeviation), 2);
    ASSERT_EQ(label.m_Infos.m_Count, 3u);
    EXPECT_EQ(label.m_Infos[0]->m_Type, LABELINFO_Y);
    EXPECT_DOUBLE_EQ(label.m_Infos[0]->m_Dev, 7.0);
    EXPECT_EQ(label.m_Infos[1]->m_Type, LABELINFO_RADIUS);
    EXPECT_EQ(label.m_Infos[2]->m_Type, LABELINFO_X);
    EXPECT_DOUBLE_EQ(label.m_Infos[2]->m_Dev, 1.0);
    EXPECT_EQ(label.m_Infos[2]->m_Shown, 1);
    // A middle row replaced: the last row takes its place.
    EXPECT_EQ(label.AddInfo(LABELINFO_RADIUS, 5.0, 5.0, 0.1f, -0.1f, 0.0), 2);
    EXPECT_EQ(label.m_Infos[0]->m_Type, LABELINFO_Y);
    EXPECT_EQ(label.m_Infos[1]->m_Type, LABELINFO_X);
    EXPECT_EQ(label.m_Infos[2]->m_Type, LABELINFO_RADIUS);

    DLabel xyz;
    const double ref[3] = {1, 2, 3}, meas[3] = {1, 2, 2.5};
    std::memcpy(xyz.m_RefPoint, ref, sizeof ref);
    std::memcpy(xyz.m_MeasPoint, meas, sizeof meas);
    xyz.ConvertDataToXYZInfo();
    ASSERT_EQ(xyz.m_Infos.m_Count, 3u);
    EXPECT_DOUBLE_EQ(xyz.m_Infos[2]->m_Dev, 0.5);
}

TEST(LabelRows, TitlesByKind)
{
    const char16_t* titles[] = {u"X",   u"Y",   u"Z",   u"N_X", u"N_Y", u"N_Z", u"Rad",
                                u"Dia", u"Ang", u"Cir", u"Cyl", u"Pla", u"Dist", u"Name"};
    for (int k = 0; k < 14; ++k) {
        LabelInfo row;
        row.m_Type = static_cast<LabelInfoType>(k);
        EXPECT_EQ(Text(row.GetTitle()), titles[k]);
    }
    LabelInfo other;
    other.m_Type = static_cast<LabelInfoType>(-3);
    EXPECT_EQ(Text(other.GetTitle()), u"Name");
    EXPECT_EQ(LabelInfo().m_Shown, 0);
}

TEST(LabelColours, LightOrDarkByDistanceToWhite)
{
    const Preference saved = PrefGlobal;
    DCompTree doc;
    FakeView view;
    view.m_Tree = &doc;
    PrefGlobal.m_LabelColorClear = 0x111111;
    PrefGlobal.m_LabelColorDark = 0xEEEEEE;
    doc.m_BackType = 0;
    doc.m_BackColor1 = 0x000000;
    EXPECT_EQ(DLabel::GetDefCol(&view), 0xEEEEEEu);
    doc.m_BackColor1 = 0xC0C0C0;  // light grey: nearer than 217.6 to white
    EXPECT_LT(DAspect::ColorDistance(0xC0C0C0, 0xFFFFFF), 217.6f);
    EXPECT_EQ(DLabel::GetDefCol(&view), 0x111111u);
    DLabel::SetDefCol(&view, 0x123456);
    EXPECT_EQ(DLabel::GetDefCol(&view), 0x123456u);
    EXPECT_EQ(PrefGlobal.m_LabelColorDark, 0xEEEEEEu);
    // Two-colour backgrounds are judged by their mean.
    doc.m_BackType = 1;
    doc.m_BackColor1 = 0xFFFFFF;
    doc.m_BackColor2 = 0x000000;
    EXPECT_EQ(DLabel::IsLightBackground(&view),
              DAspect::ColorDistance(DAspect::ColorAverage(0xFFFFFF, 0), 0xFFFFFF) < 217.6f);
    PrefGlobal = saved;
}

TEST(LabelCopy, CopiesRowsButNotTheAttachedComponent)
{
    DLabel a(GPointDouble(1, 1, 1), 1.0f, -1.0f);
    a.AddInfo(LABELINFO_DIAMETER, 10, 9.5, 0.2f, -0.2f, DLabel::ComputeDeviation);
    a.m_Text = VtnString(u"hole");
    a.m_BoxPos[3][1] = 42.0f;
    a.SetAttached(new DLabel());
    DLabel b(a);
    EXPECT_EQ(b.GetAttached(), nullptr);
    ASSERT_EQ(b.m_Infos.m_Count, 1u);
    EXPECT_NE(b.m_Infos[0], a.m_Infos[0]);
    EXPECT_DOUBLE_EQ(b.m_Infos[0]->m_Dev, 0.5);
    EXPECT_FLOAT_EQ(b.m_BoxPos[3][1], 42.0f);
    EXPECT_EQ(Text(b.m_Text), u"hole");
    DLabel c;
    c.SetAttached(new DLabel());
    c = a;
    EXPECT_EQ(c.GetAttached(), nullptr);
    EXPECT_EQ(c.m_Infos.m_Count, 1u);
}

// --- The record ---

// Reads a whole block (header included) into label, with the block's end
// as the reading bound, as the group reader sets it.
int Read(const std::string& block, DLabel& label)
{
    FILE* f = std::tmpfile();
    std::fwrite(block.data(), 1, block.size(), f);
    std::rewind(f);
    FileBlocType type;
    FileBlocRead header(f, type);
    DGroup::SetReadBounds(static_cast<int64_t>(block.size()), 1);
    const int r = label.ReadBin(f, 0, nullptr);
    DGroup::SetReadBounds(INT64_MAX, 0);
    std::fclose(f);
    return r;
}

template <class T>
void Put(std::string& s, T v)
{
    unsigned char b[sizeof(T)];
    StoreLittleEndian<T>(b, v);
    s.append(reinterpret_cast<char*>(b), sizeof b);
}

// The block header with its length patched.
std::string Block(const std::string& body)
{
    std::string out;
    Put<uint32_t>(out, uint32_t(body.size() + 7));
    Put<uint8_t>(out, 1);
    Put<uint16_t>(out, 14);
    return out + body;
}

DLabel Sample()
{
    DLabel label(GPointDouble(1.5, -2, 3), 0.25f, -0.125f);
    label.SetName(u"Hole 1");
    label.AddInfo(LABELINFO_X, 1, 0.9, 0.1f, -0.1f, DLabel::ComputeDeviation);
    label.AddInfo(LABELINFO_DISTANCE, 20, 20.5, 0.3f, -0.3f, DLabel::ComputeDeviation);
    label.m_Infos[1]->m_Shown = 0;
    label.m_Number = 7;
    label.m_Headline = 0.5f;
    label.m_LayoutTypes[2] = 4;
    label.m_BoxPos[7][2] = 0.25f;
    label.m_LeaderEnd[1][0] = 11.0f;
    label.m_RefPoint[1] = 8.0;
    label.m_Text = VtnString(u"\u00e9t\u00e9 \u2300 12");
    return label;
}

TEST(LabelRecord, Version4RoundTripsByteForByteWithZeroPadding)
{
    DLabel label = Sample();
    const std::string bytes = comptest::Bytes(label);
    ASSERT_FALSE(bytes.empty());
    DLabel back;
    ASSERT_EQ(Read(bytes, back), 0);
    EXPECT_EQ(comptest::Bytes(back), bytes);
    EXPECT_EQ(back.m_Number, 7);
    EXPECT_EQ(back.m_LayoutTypes[2], 4);
    EXPECT_FLOAT_EQ(back.m_BoxPos[7][2], 0.25f);
    EXPECT_FLOAT_EQ(back.m_LeaderEnd[1][0], 11.0f);
    EXPECT_EQ(Text(back.m_Text), u"\u00e9t\u00e9 \u2300 12");
    ASSERT_EQ(back.m_Infos.m_Count, 2u);
    EXPECT_EQ(back.m_Infos[1]->m_Shown, 0);
    EXPECT_DOUBLE_EQ(back.m_Infos[1]->m_Dev, -0.5);
    EXPECT_DOUBLE_EQ(back.m_AnchorComp.m_Entity->x, 1.5);
    EXPECT_EQ(back.m_AnchorComp.m_PointStyle, 1);
    // The rows sit just before the text; their padding words are zeros.
    const size_t textBytes = 2 + 2 * 8;  // UTF-16 tag, one-byte length, 8 units
    const size_t rows = bytes.size() - textBytes - 2 * 48;
    for (size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(bytes.substr(rows + 48 * r + 4, 4), std::string(4, '\0'));
        EXPECT_EQ(bytes.substr(rows + 48 * r + 44, 4), std::string(4, '\0'));
    }
}

// The common part of every hand-built block: version byte, common record,
// anchor and its 16-bit field.
std::string Head(uint8_t version)
{
    DLabel donor(GPointDouble(4, 5, 6), 0.f, 0.f);
    const std::string v4 = comptest::Bytes(donor);
    // Common record length: the saved block less header, version, the
    // fixed fields after it, the row count and the empty text's tag.
    const size_t fixed = 24 + 2 + 96 + 12 + 96 + 72 + 16 + 32 + 4 + 1;
    std::string head = v4.substr(8, v4.size() - 8 - fixed);
    std::string out;
    Put<uint8_t>(out, version);
    out += head;
    Put(out, 4.0), Put(out, 5.0), Put(out, 6.0);
    Put<int16_t>(out, 1);
    return out;
}

std::string OldMiddle(int views)
{
    std::string s;
    for (int i = 0; i < 3 * views; ++i)
        Put<float>(s, 1.0f + i);  // box positions
    for (int i = 0; i < 3; ++i)
        Put<float>(s, 0.0f);  // anchor on screen
    for (int i = 0; i < 3 * views; ++i)
        Put<float>(s, 2.0f);  // leader ends
    for (double v : {1.0, 2.0, 3.0, 1.0, 2.0, 2.5, 0.1, 0.2, 0.3})
        Put(s, v);  // reference, measured, deviations
    Put<float>(s, 1e10f), Put<float>(s, 0.5f), Put<float>(s, -0.5f), Put<int32_t>(s, 3);
    for (int i = 0; i < views; ++i)
        Put<int32_t>(s, 2);
    return s;
}

TEST(LabelRecord, OldVersionsReadAsTheyWereWritten)
{
    // Version 1: one view's worth, no rows, no text; the rows are made from
    // the points with the stored deviations.
    DLabel v1;
    ASSERT_EQ(Read(Block(Head(1) + OldMiddle(1)), v1), 0);
    ASSERT_EQ(v1.m_Infos.m_Count, 3u);
    EXPECT_DOUBLE_EQ(v1.m_Infos[2]->m_Dev, 0.3);
    EXPECT_DOUBLE_EQ(v1.m_Infos[2]->m_Meas, 2.5);
    EXPECT_FLOAT_EQ(v1.m_Infos[0]->m_TolMax, 0.5f);
    EXPECT_FLOAT_EQ(v1.m_BoxPos[0][2], 3.0f);
    EXPECT_EQ(v1.m_LayoutTypes[0], 2);
    EXPECT_EQ(v1.m_Number, 3);

    // Version 2: the same with a text.
    std::string text;
    Put<uint8_t>(text, 1), Put<uint8_t>(text, 2), text += "ab";
    DLabel v2;
    ASSERT_EQ(Read(Block(Head(2) + OldMiddle(1) + text), v2), 0);
    EXPECT_EQ(v2.m_Infos.m_Count, 3u);
    EXPECT_EQ(Text(v2.m_Text), u"ab");

    // Version 3: eight views and 40-byte rows, all shown.
    std::string rows;
    Put<uint32_t>(rows, 1);
    Put<int32_t>(rows, LABELINFO_ANGLE), Put<int32_t>(rows, -1);
    Put(rows, 90.0), Put(rows, 89.5), Put(rows, 0.5), Put<float>(rows, 1.f), Put<float>(rows, -1.f);
    DLabel v3;
    ASSERT_EQ(Read(Block(Head(3) + OldMiddle(8) + rows + text), v3), 0);
    ASSERT_EQ(v3.m_Infos.m_Count, 1u);
    EXPECT_EQ(v3.m_Infos[0]->m_Type, LABELINFO_ANGLE);
    EXPECT_EQ(v3.m_Infos[0]->m_Shown, 1);
    EXPECT_FLOAT_EQ(v3.m_Infos[0]->m_TolMin, -1.f);
    EXPECT_FLOAT_EQ(v3.m_BoxPos[7][2], 24.0f);
}

TEST(LabelRecord, DamagedBlocksReadAsShortOrUnknown)
{
    DLabel label = Sample();
    const std::string good = comptest::Bytes(label);
    DLabel a;
    std::string future = good;
    future[7] = 5;
    EXPECT_EQ(Read(future, a), 3);
    // Every cut of the block is a short read, never a crash.
    for (size_t cut : {size_t(8), size_t(60), good.size() / 2, good.size() - 1}) {
        DLabel b;
        EXPECT_EQ(Read(good.substr(0, cut), b), 2) << cut;
    }
    // A row count the block cannot hold is refused before any row is made.
    const size_t countAt = good.size() - (2 + 16) - 2 * 48 - 4;
    std::string huge = good;
    const uint32_t big = 0x7FFFFFFF;
    std::memcpy(&huge[countAt], &big, 4);
    DLabel c;
    EXPECT_EQ(Read(huge, c), 2);
    EXPECT_EQ(c.m_Infos.m_Count, 0u);
    // So is a text longer than what is left.
    std::string longText = good;
    longText[good.size() - 17] = char(0x7F);
    DLabel d;
    EXPECT_EQ(Read(longText, d), 2);
}

}  // namespace

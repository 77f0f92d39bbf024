// The polyline and polyline-set components without pixels: arrow steps,
// moving steps, their blocks (every version, bad input) and explosion.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/measure/GWire.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/ReadWrite.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DGroup.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/Preference.h"

namespace {

// Checks polyline components without looking at pixels: arrow placement, boxes, inversion,
// property texts, explosion and file blocks. In the single-polyline block tests SaveBin writes a
// temporary file, Bytes copies it to memory, a test may alter the copy, FileOf turns it into a
// file again and ReadBlock builds a new component from that. Tests that change the arrow
// preference in PrefGlobal, which the whole process shares, set it to 0 again afterwards. The
// vertices made here lie at x = 0, 1, 2 and so on, so expected extents follow from their number.
GMultiLine* Line(int n, double y = 0.0)
{
    GMultiLine* line = new GMultiLine();
    for (int i = 0; i < n; ++i)
        line->InsertLast(GPointDouble(i, y, 0.0), -1.0f);
    return line;
}

// Takes the size from the current file position, so it must be called right after writing, with
// the position still at the end. The file stays open for the caller to close.
std::vector<unsigned char> Bytes(FILE* f)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    return bytes;
}

// The file is handed back rewound, ready for ReadBlock, and the caller closes it.
FILE* FileOf(const std::vector<unsigned char>& bytes)
{
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

// Reads one component block through the creator registered for its type.
DComp* ReadBlock(FILE* f, int* result, FileBlocType* typeOut = nullptr)
{
    FileBlocType type = FB_UNKNOWN;
    FileBlocRead header(f, type);
    // Stored before the creator lookup, so the caller learns the type even when no creator is
    // registered for it.
    if (typeOut)
        *typeOut = type;
    DCompCreator make = VtnFindDCompCreator(type);
    if (!make) {
        *result = -1;
        return nullptr;
    }
    DComp* comp = make();
    *result = comp->ReadBin(f, 0, nullptr);
    // The component is returned even when ReadBin failed, so that tests can inspect what a failed
    // read leaves behind. The caller deletes it in both cases.
    return comp;
}

}  // namespace

TEST(DMultiLineArrows, StepsFollowTheCountOnElevenVertices)
{
    // Eleven vertices make ten segments, numbered 0 to 9. One arrow goes on segment 5, two go on 3
    // and 7, and -1 puts one on every segment.
    struct Case {
        int count;
        std::vector<unsigned long> segments;
    } cases[] = {
        {0, {}},
        {1, {5}},
        {2, {3, 7}},
        {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DMultiLine::ArrowSegments(c.count, 11), c.segments) << "count " << c.count;
    // A single vertex has no segment to carry an arrow, whatever the count.
    EXPECT_TRUE(DMultiLine::ArrowSegments(3, 1).empty());
}

TEST(DMultiLine, ConstructorTakesPreferenceDefaults)
{
    // Must be set before the component is built, because the constructor copies the preference.
    PrefGlobal.m_NumberArrowOnMultiline = 2;
    DMultiLine line(Line(3));
    EXPECT_EQ(line.m_ArrowCount, 2);
    EXPECT_FLOAT_EQ(line.m_ArrowPosition, 0.5f);
    EXPECT_FLOAT_EQ(line.m_LineWidth, static_cast<float>(PrefGlobal.m_DefaultMlineWidth));
    // The constructor does not compute the box: its minimum is still a huge number although the
    // line already has three vertices.
    EXPECT_GT(line.m_BoxMin.x, 1e100);
    EXPECT_EQ(std::u16string(line.m_Name.m_Wide), u"Polyline");
    PrefGlobal.m_NumberArrowOnMultiline = 0;
}

TEST(DMultiLine, BoxAndInvertFollowVisibilityAndArrows)
{
    DMultiLine line(Line(4));
    line.m_ArrowCount = 0;
    GPointDouble a, b;
    ASSERT_EQ(line.GetBoundingBox(a, b, 2, nullptr), 0);
    EXPECT_DOUBLE_EQ(b.x, 3.0);
    // The three calls build on each other. The first must leave x = 0 in front, the second
    // reverses the vertices and brings x = 3 there, and the third would bring back 0 if a hidden
    // line were still inverted.
    line.Invert();  // no arrows: unchanged
    EXPECT_DOUBLE_EQ(line.m_Entity->GetElm(0)->x, 0.0);
    line.m_ArrowCount = 1;
    line.Invert();
    EXPECT_DOUBLE_EQ(line.m_Entity->GetElm(0)->x, 3.0);
    line.SetVisibilityMask(0);
    line.Invert();  // hidden everywhere: unchanged
    EXPECT_DOUBLE_EQ(line.m_Entity->GetElm(0)->x, 3.0);
}

TEST(DMultiLine, PropertyTextOfAClosedPlanarSquare)
{
    GMultiLine* square = new GMultiLine();
    for (const GPointDouble& p : {GPointDouble(0, 0, 0), GPointDouble(2, 0, 0), GPointDouble(2, 2, 0),
                                  GPointDouble(0, 2, 0)})
        square->InsertLast(p, -1.0f);
    square->Close();
    DMultiLine line(square);
    // Close brings the four corners to five points. The sides of 2 give a length of 4 * 2 = 8 and
    // a surface of 2 * 2 = 4.
    const std::string text = line.GetProperty(0).ToUtf8();
    EXPECT_NE(text.find("Number of points: 5"), std::string::npos) << text;
    EXPECT_NE(text.find("Closed: yes\r\n\tPlanar: yes"), std::string::npos) << text;
    EXPECT_NE(text.find("Length (perimeter): 8.000000"), std::string::npos) << text;
    EXPECT_NE(text.find("Surface: 4.000000"), std::string::npos) << text;
    EXPECT_EQ(DMultiLine().GetProperty(0).ToUtf8(), "POLYLINE\r\n\tNo geometrical object attached !");
}

TEST(DMultiLineBlock, VersionsOneToThreeRoundTrip)
{
    // The writer picks the version from the content: 1 for a plain polyline without arrows, 2 for
    // a wire without arrows, and 3 as soon as the count is not zero, for either kind.
    struct Case {
        bool wire;
        int arrows;
        unsigned char version;
    } cases[] = {{false, 0, 1}, {true, 0, 2}, {false, -1, 3}, {true, 4, 3}};
    for (const Case& c : cases) {
        GMultiLine* entity = c.wire ? new GWire() : new GMultiLine();
        for (int i = 0; i < 3; ++i)
            entity->InsertLast(GPointDouble(i, 1, 2), -1.0f);
        if (c.wire)
            static_cast<GWire*>(entity)->m_Word = 77;
        DMultiLine line(entity);
        line.m_ArrowCount = static_cast<int8_t>(c.arrows);
        line.m_ArrowPosition = 0.25f;
        // Needed before saving, since the constructor leaves the box unset. With x running from 0
        // to 2, the maximum read back must be 2.
        line.UpdateBoundingBox();
        FILE* f = std::tmpfile();
        ASSERT_EQ(line.SaveBin(f, 0, nullptr), 0);
        const std::vector<unsigned char> bytes = Bytes(f);
        std::fclose(f);
        EXPECT_EQ(bytes[7], c.version);

        // 9 differs from every count saved here, so the result shows whether the count came from
        // the block or from the preference.
        PrefGlobal.m_NumberArrowOnMultiline = 9;
        FILE* in = FileOf(bytes);
        int result = 0;
        DComp* comp = ReadBlock(in, &result);
        std::fclose(in);
        // Restored before the next ASSERT, which could leave the test early and pass the 9 on to
        // later tests.
        PrefGlobal.m_NumberArrowOnMultiline = 0;
        ASSERT_EQ(result, 0) << "version " << int(c.version);
        DMultiLine* back = dynamic_cast<DMultiLine*>(comp);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->m_Entity->GetNumber(), 3u);
        EXPECT_EQ(dynamic_cast<GWire*>(back->m_Entity) != nullptr, c.wire);
        if (c.wire) {
            EXPECT_EQ(static_cast<GWire*>(back->m_Entity)->m_Word, 77);
        }
        // Without arrow fields the count comes from the preference.
        EXPECT_EQ(back->m_ArrowCount, c.arrows ? c.arrows : 9);
        EXPECT_FLOAT_EQ(back->m_ArrowPosition, c.arrows ? 0.25f : 0.5f);
        EXPECT_DOUBLE_EQ(back->m_BoxMax.x, 2.0);
        delete comp;
    }
}

TEST(DMultiLineBlock, VersionFourAndBlockElevenAreRead)
{
    DMultiLine line(Line(3));
    line.m_ArrowCount = 2;
    FILE* f = std::tmpfile();
    ASSERT_EQ(line.SaveBin(f, 0, nullptr), 0);
    std::vector<unsigned char> v3 = Bytes(f);
    std::fclose(f);
    // Version 4 holds the count in one signed byte instead of four.
    std::vector<unsigned char> v4(v3.begin(), v3.begin() + 13);
    v4[7] = 4;
    v4.push_back(static_cast<unsigned char>(-3));
    // Bytes 13 to 16 of the version 3 block hold the four-byte count. The single byte pushed above
    // replaces them, so copying resumes at 17 and the block becomes three bytes shorter.
    v4.insert(v4.end(), v3.begin() + 17, v3.end());
    v4[5] = FB_MULTILINE_OLD;  // type 11 reads as 9
    // The first four bytes hold the length of the whole block, so they are rewritten after the
    // block has shrunk.
    const uint32_t length = static_cast<uint32_t>(v4.size());
    std::memcpy(v4.data(), &length, 4);
    FILE* in = FileOf(v4);
    int result = 0;
    FileBlocType type = FB_UNKNOWN;
    DComp* comp = ReadBlock(in, &result, &type);
    std::fclose(in);
    EXPECT_EQ(type, FB_MULTILINE_OLD);
    ASSERT_EQ(result, 0);
    DMultiLine* back = dynamic_cast<DMultiLine*>(comp);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_ArrowCount, -3);
    EXPECT_EQ(back->m_Entity->GetNumber(), 3u);
    delete comp;
}

TEST(DMultiLineBlock, BadInputGivesTheReturnCodes)
{
    DMultiLine line(Line(5));
    // A count other than zero makes this a version 3 block. Without arrow fields, the cut at 12
    // bytes would not test them.
    line.m_ArrowCount = 1;
    FILE* f = std::tmpfile();
    ASSERT_EQ(line.SaveBin(f, 0, nullptr), 0);
    const std::vector<unsigned char> good = Bytes(f);
    std::fclose(f);
    struct Case {
        std::size_t offset;   // byte changed (0: none)
        unsigned char value;
        std::size_t keep;     // bytes kept (0: all)
        int expected;
    } cases[] = {
        {7, 5, 0, 3},                   // version outside 1..4
        {8, 2, 0, 2},                   // kind neither polyline nor wire
        {0, 0, 12, 2},                  // short arrow fields
        {0, 0, good.size() - 4, 1},     // polyline cut short
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = good;
        if (c.offset)
            bytes[c.offset] = c.value;
        if (c.keep)
            bytes.resize(c.keep);
        FILE* in = FileOf(bytes);
        int result = 0;
        DComp* comp = ReadBlock(in, &result);
        std::fclose(in);
        EXPECT_EQ(result, c.expected) << "case offset " << c.offset << " keep " << c.keep;
        // A failed read must leave no polyline attached, not even a partly read one.
        EXPECT_EQ(dynamic_cast<DMultiLine*>(comp)->m_Entity, nullptr);
        delete comp;
    }
    // Without a polyline nothing is written.
    DMultiLine empty;
    FILE* out = std::tmpfile();
    EXPECT_EQ(empty.SaveBin(out, 0, nullptr), 1);
    EXPECT_EQ(std::ftell(out), 0);
    std::fclose(out);
}

TEST(DSetMultiLine, MovingStepCases)
{
    // The step stays at half the average vertex count per line or below. 600000 vertices in 3
    // lines average 200000, so the 6 is not capped, while 2000000 in 100000 lines average 20 and
    // stop at 10. Small sets give 1, and so does an empty one, where the average has no divisor.
    EXPECT_EQ(DSetMultiLine::MovingStep(600000, 3), 6u);
    EXPECT_EQ(DSetMultiLine::MovingStep(10000, 1000), 1u);
    EXPECT_EQ(DSetMultiLine::MovingStep(2000000, 100000), 10u);  // capped by half of 20
    EXPECT_EQ(DSetMultiLine::MovingStep(0, 0), 1u);
}

TEST(DSetMultiLine, BoxWalksTheVerticesAndANullEntryLeavesWhenDrawn)
{
    TableSimpleOf<GMultiLine>* lines = new TableSimpleOf<GMultiLine>();
    lines->RecordNewElm_I(Line(3));
    lines->RecordNewElm_I(static_cast<GMultiLine*>(nullptr));
    lines->RecordNewElm_I(Line(2, 5.0));
    DSetMultiLine set(lines);
    GPointDouble a, b;
    // Asked before Display, while the null entry is still in the table, so the walk has to pass
    // over it: y = 5 comes only from the line behind it.
    ASSERT_EQ(set.GetBoundingBox(a, b, 2, nullptr), 0);
    EXPECT_DOUBLE_EQ(b.x, 2.0);
    EXPECT_DOUBLE_EQ(b.y, 5.0);
    set.Display(1, nullptr);  // no context current: the GL calls do nothing
    EXPECT_EQ(set.m_Lines->m_Count, 2u);
    // The last line has moved down into the place of the removed entry, leaving no gap.
    EXPECT_NE(set.m_Lines->GetAt(1), nullptr);
    EXPECT_EQ(set.GetProperty(0).ToUtf8(), "SET OF POLYLINES\r\n\tNumber of Polylines: 2");
}

TEST(DSetMultiLine, ExplodeGivesAPointAndAPolylineWithTheSetAspect)
{
    TableSimpleOf<GMultiLine>* lines = new TableSimpleOf<GMultiLine>();
    lines->RecordNewElm_I(Line(1));
    lines->RecordNewElm_I(Line(2));
    DSetMultiLine* set = new DSetMultiLine(lines);
    set->SetColors(0x0000FF);
    TableSimpleOf<DComp> out;
    set->Explode(nullptr, &out, true, 1);
    ASSERT_EQ(out.m_Count, 2u);
    // A polyline of one vertex comes out as a point, and one of two vertices stays a polyline.
    // Both take the red of the set.
    EXPECT_NE(dynamic_cast<DPoint*>(out.GetAt(0)), nullptr);
    DMultiLine* line = dynamic_cast<DMultiLine*>(out.GetAt(1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_Entity->GetNumber(), 2u);
    EXPECT_FLOAT_EQ(out.GetAt(0)->m_Red, 1.0f);
    EXPECT_FLOAT_EQ(line->m_Red, 1.0f);
    out.DeleteAll();
}

TEST(DSetMultiLineBlock, RoundTripEmptyTableAndForeignChunk)
{
    TableSimpleOf<GMultiLine>* lines = new TableSimpleOf<GMultiLine>();
    lines->RecordNewElm_I(Line(3));
    lines->RecordNewElm_I(Line(4, 1.0));
    DSetMultiLine set(lines);
    // A set built without lines still owns an empty table, which is why its m_Lines can be read
    // below without a null check.
    DSetMultiLine none;
    for (DSetMultiLine* source : {&set, &none}) {
        FILE* f = std::tmpfile();
        ASSERT_EQ(source->SaveBin(f, 0, nullptr), 0);
        std::rewind(f);
        int result = 0;
        DComp* comp = ReadBlock(f, &result);
        std::fclose(f);
        ASSERT_EQ(result, 0);
        DSetMultiLine* back = dynamic_cast<DSetMultiLine*>(comp);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->m_Lines, nullptr);
        ASSERT_EQ(back->m_Lines->m_Count, source->m_Lines->m_Count);
        if (back->m_Lines->m_Count) {
            EXPECT_EQ(back->m_Lines->GetAt(1)->GetNumber(), 4u);
        }
        delete comp;
    }
    // A version-2 block whose chunk is a cloud: failure 2.
    FILE* f = std::tmpfile();
    {
        // The block is written by hand in the order the reader expects: version, common part, six
        // box doubles, then the chunk. Everything before the chunk is well formed, so the failure
        // can only come from finding a cloud there. The inner scope ends the block writer before
        // the file is rewound.
        FileBlocWrite block(f, FB_SET_MULTILINE);
        const uint8_t version = 2;
        std::fwrite(&version, 1, 1, f);
        DSetMultiLine().SaveBinCommon(f, 0, nullptr);
        const double box[6] = {};
        std::fwrite(box, sizeof(double), 6, f);
        ReadWrite stream = ReadWrite::OnFile(f);
        GCloud cloud;
        ASSERT_EQ(cloud.BinSave(stream, nullptr, nullptr), 0);
    }
    std::rewind(f);
    int result = 0;
    DComp* comp = ReadBlock(f, &result);
    std::fclose(f);
    EXPECT_EQ(result, 2);
    delete comp;
}

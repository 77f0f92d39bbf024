/*
 * Checks a group's handling of its children: their order and indexes, the colour and box it
 * derives from them, drawing when a child throws, and its file record. Save and Read pass a group
 * through a temporary file, and GroupRecord and Block build records byte by byte so that versions,
 * counts and lengths can be made wrong on purpose. ReadBin answers 0 for a complete read, 2 for a
 * damaged record and 3 when a version or child type is unknown. Reading is limited by static
 * bounds, which Read sets from the block header and lifts again afterwards.
 */
#include "scene/document/DGroup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/runtime/ReadWrite.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/TestComponents.h"

namespace {

TEST(DGroup, GroupsStandBeforeTheOtherChildren)
{
    DGroup group;
    DComp* a = NewPolyline(u"a");
    DComp* b = NewPolyline(u"b");
    group.Insert(a, 0);
    group.Insert(b, 0);
    DComp* point = NewPoint(u"p");
    group.Insert(point, 0);
    DGroup* sub = new DGroup();
    group.Insert(sub, 0);
    ASSERT_EQ(group.m_Children.m_Count, 4u);
    // The subgroup was inserted last but moves to the front, while the others keep their order of
    // insertion. Each child's stored index must follow such shifts.
    const DComp* expected[] = {sub, a, b, point};
    for (unsigned long i = 0; i < 4; ++i) {
        EXPECT_EQ(group.m_Children.GetAt(i), expected[i]);
        EXPECT_EQ(group.m_Children.GetAt(i)->m_IndexInParent, i);
        EXPECT_EQ(group.m_Children.GetAt(i)->m_Parent, &group);
    }
    EXPECT_EQ(group.Remove(a), 1u);
    EXPECT_EQ(b->m_IndexInParent, 1u);
    EXPECT_EQ(a->m_Parent, nullptr);
    EXPECT_EQ(group.Remove(a), 0u);
    EXPECT_EQ(group.Remove(7u), 0u);
    // Removing a child only detaches it; the group no longer owns it, so the test deletes it.
    delete a;
}

TEST(DGroup, EmptyGroupAndColours)
{
    DGroup group;
    GPointDouble lo, hi;
    EXPECT_EQ(group.GetBoundingBox(lo, hi, 0, nullptr), 1);
    EXPECT_EQ(group.SetObjectColor(0xFF, VTN_ANY_COLOR, 0), 1);
    EXPECT_EQ(group.GetColor(0), VTN_NO_COLOR);
    TestComp* one = new TestComp();
    TestComp* two = new TestComp();
    one->SetColors(0x000010UL);
    two->SetColors(0x000010UL);
    group.Insert(one, 0);
    group.Insert(two, 0);
    EXPECT_EQ(group.GetColor(0), 0x000010UL);
    two->SetColors(0x200000UL);
    // VTN_ANY_COLOR as a group's colour means that the children differ, while VTN_NO_COLOR above
    // means that there is no child to ask.
    EXPECT_EQ(group.GetColor(0), VTN_ANY_COLOR);
    EXPECT_EQ(group.SetObjectColor(0x0000FF, 0x200000, 0), 0);
    // Only the child with 0x200000 was recoloured, so the two now have 0x000010 and 0x0000FF and
    // still differ.
    EXPECT_EQ(group.GetColor(0), VTN_ANY_COLOR);
    EXPECT_EQ(group.SetObjectColor(0x0000FF, VTN_ANY_COLOR, 0), 0);
    EXPECT_EQ(group.GetColor(0), 0x0000FFUL);
    one->m_HasBox = true;
    one->m_Min = GPointDouble(-1, 0, 0);
    one->m_Max = GPointDouble(1, 1, 1);
    // The second child has no box and is left out; one child with a box is enough for result 0.
    EXPECT_EQ(group.GetBoundingBox(lo, hi, 0, nullptr), 0);
    EXPECT_EQ(lo.x, -1.0);
}

TEST(DGroup, ChildWhoseDrawingThrowsIsHiddenOnce)
{
    DGroup group;
    TestComp* bad = new TestComp(u"Bad");
    bad->m_Throw = true;
    TestComp* good = new TestComp(u"Good");
    group.Insert(bad, 0);
    group.Insert(good, 0);
    // The group catches the exception, sets the failing child's mask to 0 and goes on to the next
    // child, so one bad component doesn't stop the others from being drawn.
    group.Display(1, nullptr);
    EXPECT_EQ(bad->GetVisibilityMask(), 0);
    EXPECT_EQ(good->m_Draws, 1);
    group.Display(1, nullptr);
    EXPECT_EQ(bad->m_Draws, 1);  // hidden: not drawn again
    EXPECT_EQ(good->m_Draws, 2);
}

std::vector<unsigned char> Save(DGroup& group)
{
    FILE* f = std::tmpfile();
    EXPECT_EQ(group.SaveBin(f, 0, nullptr), 0);
    std::fflush(f);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

// Reads a group record written by Save into a new group.
int Read(const std::vector<unsigned char>& bytes, DGroup& into)
{
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    FileBlocType type = FB_UNKNOWN;
    FileBlocRead header(f, type);
    EXPECT_EQ(type, FB_GROUP);
    DGroup::SetReadBounds(header.End(), 0);
    const int result = into.ReadBin(f, 0, nullptr);
    // The bounds are static, so they are opened again here; a later read would otherwise be
    // measured against the end of this record.
    DGroup::SetReadBounds(INT64_MAX, 0);
    std::fclose(f);
    return result;
}

uint32_t U32(const std::vector<unsigned char>& b, std::size_t at)
{
    return LoadLittleEndian<uint32_t>(b.data() + at);
}

TEST(DGroup, RecordRoundTripsAndLeavesOutComponentsWithoutEntity)
{
    DGroup group;
    group.SetName(u"Folder");
    DGroup* sub = new DGroup();
    sub->SetName(u"Sub");
    group.Insert(sub, 0);
    sub->Insert(NewPoint(u"P1", 1.5), 0);
    group.Insert(new TestComp(u"Nothing to write"), 0);
    group.Insert(NewPolyline(u"Line"), 0);
    group.Insert(new DPoint(static_cast<GPointComp*>(nullptr)), 0);  // no entity either
    const std::vector<unsigned char> bytes = Save(group);
    EXPECT_EQ(U32(bytes, 0), bytes.size());
    DGroup back;
    ASSERT_EQ(Read(bytes, back), 0);
    EXPECT_TRUE(back.m_Name == group.m_Name);
    EXPECT_EQ(back.m_Id, group.m_Id);
    // Four children were inserted, but the TestComp and the point without entity write nothing.
    // The stored count must leave them out too, or the reader would expect blocks that aren't
    // there.
    ASSERT_EQ(back.m_Children.m_Count, 2u);
    DGroup* subBack = dynamic_cast<DGroup*>(back.m_Children.GetAt(0));
    ASSERT_NE(subBack, nullptr);
    ASSERT_EQ(subBack->m_Children.m_Count, 1u);
    DPoint* point = dynamic_cast<DPoint*>(subBack->m_Children.GetAt(0));
    ASSERT_NE(point, nullptr);
    ASSERT_NE(point->m_Entity, nullptr);
    EXPECT_EQ(Name(point), u"P1");
    DMultiLine* line = dynamic_cast<DMultiLine*>(back.m_Children.GetAt(1));
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->m_Entity, nullptr);
    // Save, read, save gives the same bytes.
    EXPECT_EQ(Save(back), bytes);
}

// A group record by hand: version, the common record of a group, the count,
// then child blocks.
std::vector<unsigned char> GroupRecord(uint8_t version, uint32_t count, const std::vector<std::vector<unsigned char>>& children)
{
    DGroup model;
    FILE* f = std::tmpfile();
    model.SaveBinCommon(f, 0, nullptr);
    std::vector<unsigned char> common(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(common.data(), 1, common.size(), f), common.size());
    std::fclose(f);
    // The 8 bytes in front are the length (4), one byte, the type (2) and the version; the 4 at
    // the end are the child count. The common part comes from a real group, so it follows the
    // current format.
    std::vector<unsigned char> r(8 + common.size() + 4);
    const unsigned char head[8] = {0, 0, 0, 0, 1, 2, 0, version};
    std::memcpy(r.data(), head, 8);
    std::memcpy(r.data() + 8, common.data(), common.size());
    StoreLittleEndian<uint32_t>(r.data() + 8 + common.size(), count);
    for (const auto& child : children) {
        const std::size_t at = r.size();
        r.resize(at + child.size());
        std::memcpy(r.data() + at, child.data(), child.size());
    }
    // The length is written last because it covers the children appended above.
    StoreLittleEndian<uint32_t>(r.data(), static_cast<uint32_t>(r.size()));
    return r;
}

std::vector<unsigned char> Block(uint16_t type, std::size_t body)
{
    // The length includes the 7 header bytes, so Block(12, 20) is 27 bytes long. The filler 0xEE
    // would be misread as a header if the reader skipped the wrong distance.
    std::vector<unsigned char> b(7 + body, 0xEE);
    StoreLittleEndian<uint32_t>(b.data(), static_cast<uint32_t>(b.size()));
    b[4] = 1;
    StoreLittleEndian<uint16_t>(b.data() + 5, type);
    return b;
}

TEST(DGroup, UnknownAndDamagedRecords)
{
    DGroup inner;
    inner.Insert(NewPoint(u"Kept"), 0);
    // This is the whole record of the group `inner`, so the child kept in the first case below is
    // a group holding the point, not the point itself.
    const std::vector<unsigned char> point = [&] {
        std::vector<unsigned char> b = Save(inner);
        return std::vector<unsigned char>(b.end() - (b.size() - 0), b.end());
    }();
    struct Case {
        std::vector<unsigned char> bytes;
        int result;
        unsigned long children;
    } cases[] = {
        {GroupRecord(1, 3, {Block(12, 20), point, Block(33, 3)}), 3, 1},  // colour scale and type 33 skipped
        {GroupRecord(2, 0, {}), 3, 0},
        {GroupRecord(1, 1000, {Block(12, 0)}), 2, 0},       // more children than bytes
        {GroupRecord(1, 1, {Block(12, 20)}), 3, 0},
    };
    for (const Case& c : cases) {
        DGroup back;
        EXPECT_EQ(Read(c.bytes, back), c.result);
        EXPECT_EQ(back.m_Children.m_Count, c.children);
    }
    // A child length below the header or beyond the record is damage, not a skip.
    std::vector<unsigned char> shortBlock = Block(12, 0);
    // Length 3 is less than the 7-byte header, so skipping by it would land inside the same block.
    StoreLittleEndian<uint32_t>(shortBlock.data(), 3);
    DGroup back;
    EXPECT_EQ(Read(GroupRecord(1, 1, {shortBlock}), back), 2);
    std::vector<unsigned char> longBlock = Block(12, 4);
    // Close to the 32-bit limit: added in 32 bits, this length would wrap and move 16 bytes
    // backwards instead of past the end.
    StoreLittleEndian<uint32_t>(longBlock.data(), 0xFFFFFFF0u);
    EXPECT_EQ(Read(GroupRecord(1, 1, {longBlock}), back), 2);
}

TEST(DGroup, NestingIsCapped)
{
    std::vector<unsigned char> record = GroupRecord(1, 0, {});
    // Each pass wraps the record as the only child of a new group, which gives MaxReadDepth + 6
    // levels. The reader recurses once per level, so the cap keeps a deeply nested file from using
    // up the stack.
    for (int i = 0; i < DGroup::MaxReadDepth + 5; ++i)
        record = GroupRecord(1, 1, {record});
    DGroup back;
    EXPECT_EQ(Read(record, back), 2);
}

}  // namespace

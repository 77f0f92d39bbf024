/*
 * Tests how a GGroup saves, reads, picks, copies and moves its children. The stream tests turn a
 * group into bytes with SaveEntity, or assemble the bytes by hand, and pass them to ReadEntity,
 * which hands back a result code, an error text, the position reached and the entity. The save and
 * pick tests use children that write their name into a shared string, so the string shows who was
 * asked and in what order. A group made with 1 owns its children; one made with 0 leaves them to
 * the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/Matrix3x4.h"
#include "tests/core/runtime/EntityMedium.h"

namespace {

const char* const FileErrorText = "E_FileError ERROR! General error while processing a file!";

// A child with fixed answers that logs which of its operations ran.
class Answering : public virtual GComp {
public:
    // The log is borrowed and has to outlive the child. Children of one group share it, so its
    // text gives the order of the calls across all of them.
    Answering(std::string* log, char name, long answer, long saveResult = 0)
        : m_Log(log), m_Name(name), m_Answer(answer), m_SaveResult(saveResult)
    {
    }
    // Writes nothing to the stream, so a group that holds only such children saves just its own
    // bytes.
    long BinSave(ReadWrite&, Thermometer*, char* error) override
    {
        *m_Log += m_Name;
        // Only the result 1 leaves a text, and only if the caller passed a buffer, which must hold
        // 200 characters. A result of 2 goes back without a word.
        if (m_SaveResult == 1 && error)
            VtnString::Strcpy_s(error, 200, "child failed");
        return m_SaveResult;
    }
    long BinRead(ReadWrite&, Thermometer*, char*) override { return 0; }
    long IsSelected(GMultiLine&, long, unsigned long) override
    {
        *m_Log += m_Name;
        return m_Answer;
    }
    long IsSelected(GCompSel&) override
    {
        *m_Log += m_Name;
        return m_Answer;
    }
    // The copy keeps the same log pointer, so it writes into the string of the child it came from.
    GComp* GetCopy() const override { return new Answering(*this); }
    void operator+=(const GVector3&) override {}
    void operator*=(const Matrix3x4&) override {}

    std::string* m_Log;
    char m_Name;
    long m_Answer;
    long m_SaveResult;
};

// The table takes void*: an entity goes in as its GComp base, whose address
// differs from the object's under virtual inheritance.
void Add(GGroup& group, GComp* child)
{
    group.m_Children.RecordNewElm_I(child);
}

// Returns a point on the heap that belongs to the caller until an owning group takes it in.
GPointComp* Point(double x, double y, double z)
{
    return new GPointComp(GPointDouble(x, y, z));
}

// Gives null if the child at i is not a point, so callers ask only for positions where they placed
// one.
GPointComp* ChildPoint(const GGroup& group, unsigned long i)
{
    return dynamic_cast<GPointComp*>(group.m_Children.GetAt(i));
}

// Group chunk around already written child chunks.
Bytes GroupChunk(int32_t count, const Bytes& children, int32_t owning = 1)
{
    // The body starts with the base byte and the version. With the owning flag and the count it
    // has 2 + 4 + 4 = 10 bytes, and the 7 byte chunk header brings an empty group to 17. The count
    // is written as given and not compared with the children, which lets a test state a wrong one.
    Bytes body{100, 1};
    AppendValue<int32_t>(body, owning);
    AppendValue<int32_t>(body, count);
    body.insert(body.end(), children.begin(), children.end());
    return Chunk(51, body);
}

// depth groups, each holding the next; the innermost is empty. Built front
// to back, since each level's length is known: 17 bytes per level inside it.
Bytes NestedGroups(int depth)
{
    Bytes out;
    out.reserve(std::size_t(depth) * 17);
    for (int level = 0; level < depth; ++level) {
        // A chunk's length covers its own header and everything nested in it. For a depth of 3 the
        // headers carry 51, 34 and 17.
        const Bytes header = ChunkHeader(17 * (depth - level), 51);
        out.insert(out.end(), header.begin(), header.end());
        out.push_back(100);
        out.push_back(1);
        AppendValue<int32_t>(out, 1);
        AppendValue<int32_t>(out, level + 1 < depth ? 1 : 0);
    }
    return out;
}

}  // namespace

TEST(GGroup, GroupOfPointsAndNestedGroupsReadsBackByteIdentical)
{
    GGroup group(1);
    Add(group, Point(1, 2, 3));
    auto* inner = new GGroup(1);
    Add(*inner, Point(4, 5, 6));
    Add(*inner, new GGroup(0));  // empty, not owning
    Add(group, inner);
    Add(group, Point(-1e300, 0.5, -0.0));

    // Starts at a value other than success, so the check for 0 holds only if the save really set
    // it.
    long saved = -1;
    const Bytes bytes = SaveEntity(group, &saved);
    ASSERT_EQ(saved, 0);
    // group 17 + point 33 + (inner 17 + point 33 + empty group 17) + point 33
    ASSERT_EQ(bytes.size(), 150u);
    // Both integers of the body sit at odd offsets, 9 and 13, behind the 7 byte header, the base
    // byte and the version. They are therefore copied out and not read through a cast pointer.
    int32_t length, owning, count;
    std::memcpy(&length, bytes.data(), 4);
    std::memcpy(&owning, bytes.data() + 9, 4);
    std::memcpy(&count, bytes.data() + 13, 4);
    EXPECT_EQ(length, 150);
    EXPECT_EQ(bytes[5], 51);
    EXPECT_EQ(bytes[7], 100);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(owning, 1);
    EXPECT_EQ(count, 3);

    const ReadBack back = ReadEntity(bytes);
    ASSERT_EQ(back.result, 0) << back.error;
    EXPECT_EQ(back.type, 51);
    EXPECT_EQ(back.position, 150u);
    // Only a view: the entity still belongs to back and goes away with it.
    auto* read = dynamic_cast<GGroup*>(back.entity.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_Children.m_Count, 3u);
    EXPECT_EQ(ChildPoint(*read, 0)->z, 3.0);
    auto* readInner = dynamic_cast<GGroup*>(read->m_Children.GetAt(1));
    ASSERT_NE(readInner, nullptr);
    ASSERT_EQ(readInner->m_Children.m_Count, 2u);
    auto* readEmpty = dynamic_cast<GGroup*>(readInner->m_Children.GetAt(1));
    ASSERT_NE(readEmpty, nullptr);
    EXPECT_EQ(readEmpty->m_Owning, 0);
    EXPECT_EQ(ChildPoint(*read, 2)->x, -1e300);

    // Comparing bytes also catches what comparing values would miss: -0.0 equals 0.0, but its sign
    // bit differs in the stream.
    EXPECT_EQ(SaveEntity(*read), bytes);
}

TEST(GGroup, ChildChunksNoReaderKnowsAreSkippedAndReported3)
{
    // 52 stands for an entity whose reader is not part of this build.
    const GCompCreateFunc cloud = GCompCreator::Get(52);
    // The creator table outlives this test, so the former function is kept in cloud and put back
    // after the loop. While the entry is null, type 52 is as unknown as 58 and 30.
    GCompCreator::Register(52, nullptr);
    GPointComp a(GPointDouble(1, 0, 0)), b(GPointDouble(2, 0, 0));
    for (int16_t unknown : {58, 30, 52}) {
        Bytes children = SaveEntity(a);
        // Ten bytes of filler behind a valid header. The reader can reach the point that follows
        // only by stepping over the chunk by its stated length, which the check on x = 2 confirms.
        const Bytes skipped = Chunk(unknown, Bytes(10, 0xEE));
        const Bytes last = SaveEntity(b);
        children.insert(children.end(), skipped.begin(), skipped.end());
        children.insert(children.end(), last.begin(), last.end());
        // The count includes the unknown chunk, so three are announced and two children come back.
        const Bytes bytes = GroupChunk(3, children);

        const ReadBack back = ReadEntity(bytes);
        EXPECT_EQ(back.result, 3) << unknown;
        EXPECT_EQ(back.position, bytes.size()) << unknown;
        auto* group = dynamic_cast<GGroup*>(back.entity.get());
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->m_Children.m_Count, 2u) << unknown;
        EXPECT_EQ(ChildPoint(*group, 0)->x, 1.0);
        EXPECT_EQ(ChildPoint(*group, 1)->x, 2.0);
    }
    GCompCreator::Register(52, cloud);
}

// Cuts a group of 17 + 3 * 33 = 116 bytes at various lengths. Where the stream ends between
// children or in a child's header, the result is 2 and the children read so far are kept. Where it
// ends inside a child's body, the result is 1 and there is no entity. An empty stream also gives
// 2, so that code alone does not promise an entity.
TEST(GGroup, TruncatedStreams)
{
    GGroup group(1);
    Add(group, Point(1, 1, 1));
    Add(group, Point(2, 2, 2));
    Add(group, Point(3, 3, 3));
    const Bytes whole = SaveEntity(group);
    ASSERT_EQ(whole.size(), 17u + 3 * 33);

    struct Case {
        std::size_t keep;
        long result;
        long children;  // -1: no entity
    };
    // The last two rows differ only in how far the third child got: 86 bytes hold 3 of its 7
    // header bytes, while 103 hold the whole header and 13 bytes of its body.
    const Case cases[] = {
        {0, 2, -1},          // nothing at all
        {7, 1, -1},          // header only: the base byte is missing
        {8, 2, 0},           // version missing
        {12, 2, 0},          // in the owning flag
        {15, 2, 0},          // in the count
        {17, 2, 0},          // before the first child
        {17 + 33, 2, 1},     // before the second child
        {17 + 66 + 3, 2, 2}, // inside the third child's header
        {17 + 66 + 20, 1, -1},  // inside the third child's point: the read fails
    };
    for (const Case& c : cases) {
        const ReadBack back = ReadEntity(Bytes(whole.begin(), whole.begin() + long(c.keep)));
        EXPECT_EQ(back.result, c.result) << c.keep;
        if (c.children < 0) {
            EXPECT_EQ(back.entity, nullptr) << c.keep;
            continue;
        }
        auto* read = dynamic_cast<GGroup*>(back.entity.get());
        ASSERT_NE(read, nullptr) << c.keep;
        EXPECT_EQ(long(read->m_Children.m_Count), c.children) << c.keep;
    }
}

TEST(GGroup, NestingBeyondTheDepthLimitIsAFileError)
{
    const ReadBack deepest = ReadEntity(NestedGroups(GGroup::MaxReadDepth));
    EXPECT_EQ(deepest.result, 0) << deepest.error;
    ASSERT_NE(deepest.entity, nullptr);

    // A crafted stream deep enough to exhaust any stack if followed.
    const Bytes hostile = NestedGroups(200000);
    for (int depth : {GGroup::MaxReadDepth + 1, 200000}) {
        // The deep stream is 200000 * 17 = 3.4 million bytes long and is built once for both uses.
        const Bytes bytes = depth == 200000 ? hostile : NestedGroups(depth);
        const ReadBack back = ReadEntity(bytes);
        EXPECT_EQ(back.result, 1) << depth;
        EXPECT_EQ(back.entity, nullptr) << depth;
        EXPECT_STREQ(back.error, FileErrorText) << depth;
    }
    // With false as second argument the same failure arrives as an exception instead of a result
    // code.
    EXPECT_THROW(ReadEntity(hostile, false), E_FileError);

    // The limit counts the nesting in progress, not the reads so far.
    EXPECT_EQ(ReadEntity(NestedGroups(GGroup::MaxReadDepth)).result, 0);
}

TEST(GGroup, NegativeChildCountIsAFileError)
{
    // Taken as unsigned, -1 would announce more than four billion children, so the sign has to be
    // tested before the count is used.
    const ReadBack back = ReadEntity(GroupChunk(-1, {}));
    EXPECT_EQ(back.result, 1);
    EXPECT_STREQ(back.error, FileErrorText);
}

TEST(GGroup, ChildSaveResults)
{
    std::string log;
    GGroup group(1);
    // The last argument is the save result; the 0 before it is the pick answer, which plays no
    // part here.
    Add(group, new Answering(&log, 'a', 0, 2));
    Add(group, new Answering(&log, 'b', 0, 0));
    long result = -1;
    const Bytes ended = SaveEntity(group, &result);
    EXPECT_EQ(result, 2);  // remembered, the other child still written
    EXPECT_EQ(log, "ab");

    log.clear();
    // Takes the place of 'b' at index 1. The cast to GComp is needed for the same reason as in
    // Add. The group now meets a 2 and then a 1, and the failure outranks the remembered 2.
    group.m_Children.RecordPos(static_cast<GComp*>(new Answering(&log, 'f', 0, 1)), 1, 0);
    const Bytes failed = SaveEntity(group, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(log, "af");
    // The children add no bytes, so a properly ended chunk states exactly the group's own 17.
    int32_t length;
    std::memcpy(&length, failed.data(), 4);
    EXPECT_EQ(length, 17);  // the chunk is ended all the same

    // A medium too small for the group's own body.
    EntityMedium tiny(12);
    char error[200] = "";
    // Twelve bytes have room for the header, the base byte and the version, 9 in all, and for only
    // 3 of the 4 bytes of the owning flag.
    EXPECT_EQ(group.BinSave(tiny.stream, nullptr, error), 1);
    EXPECT_STREQ(error, "E_PrematureEOF ERROR! Premature end of file!");
}

TEST(GGroup, PickRecordIsOfferedToEveryChild)
{
    std::string log;
    GGroup group(1);
    for (auto [name, answer] : {std::pair{'a', 0L}, {'b', 1L}, {'c', 0L}})
        Add(group, new Answering(&log, name, answer));
    GCompSel sel;
    EXPECT_EQ(group.IsSelected(sel), 1);
    EXPECT_EQ(log, "abc");
    log.clear();
    // GComp is a virtual base, from which static_cast cannot lead back down, hence the
    // dynamic_cast.
    dynamic_cast<Answering*>(group.m_Children.GetAt(1))->m_Answer = 0;
    EXPECT_EQ(group.IsSelected(sel), 0);
}

TEST(GGroup, PolylinePickAnswersAnyForModeNonZeroAndAllForMode0)
{
    struct Case {
        std::vector<long> answers;
        long mode;
        long result;
        const char* asked;
    };
    // Mode 0 stops at the first child that answers 0, any other mode at the first that answers
    // non-zero. With answers 1, 0, 1 in mode 0, 'b' settles it and 'c' is not asked, so the log
    // reads "ab". An empty group answers 1 in mode 0, as no child objects, and 0 otherwise.
    const Case cases[] = {
        {{}, 0, 1, ""},
        {{}, 1, 0, ""},
        {{1, 1, 1}, 0, 1, "abc"},
        {{1, 0, 1}, 0, 0, "ab"},
        {{0, 1, 0}, 1, 1, "ab"},
        {{0, 0, 0}, 2, 0, "abc"},
    };
    GMultiLine polyline;  // only passed on to the children
    for (const Case& c : cases) {
        std::string log;
        GGroup group(1);
        char name = 'a';
        for (long answer : c.answers)
            Add(group, new Answering(&log, name++, answer));
        EXPECT_EQ(group.IsSelected(polyline, c.mode, ~0ul), c.result) << c.mode << " " << c.asked;
        EXPECT_EQ(log, c.asked);
    }
}

TEST(GGroup, CopiesAndMovesReachEveryChild)
{
    auto* shared = Point(1, 0, 0);
    // Made without ownership, so the test itself has to delete both shared and inner at the end.
    GGroup borrowing(0);
    Add(borrowing, shared);
    auto* inner = new GGroup(1);
    Add(*inner, Point(0, 1, 0));
    Add(borrowing, inner);

    std::unique_ptr<GComp> copy(borrowing.GetCopy());
    auto* group = dynamic_cast<GGroup*>(copy.get());
    ASSERT_NE(group, nullptr);
    // The copy owns its children although the source does not, since they were newly made for it
    // and nobody else would delete them.
    EXPECT_EQ(group->m_Owning, 1);
    ASSERT_EQ(group->m_Children.m_Count, 2u);
    EXPECT_NE(group->m_Children.GetAt(0), shared);

    *group += GVector3(0, 0, 5);
    // The move by 5 in z comes first, then the shift by 10 in x. The point (1, 0, 0) ends at (11,
    // 0, 5) and the nested (0, 1, 0) at (10, 1, 5), which shows that both operations pass through
    // the inner group.
    Matrix3x4 shift(GVector3(10, 0, 0));
    *group *= shift;
    const GPointComp* moved = ChildPoint(*group, 0);
    EXPECT_EQ(moved->x, 11.0);
    EXPECT_EQ(moved->z, 5.0);
    const GPointComp* nested = ChildPoint(*dynamic_cast<GGroup*>(group->m_Children.GetAt(1)), 0);
    EXPECT_EQ(nested->x, 10.0);
    EXPECT_EQ(nested->z, 5.0);
    EXPECT_EQ(shared->x, 1.0);  // the original untouched

    // A group that does not own its children lets them live on.
    borrowing.m_Children.RemoveElm(1ul, 1);
    // Deleted only after it has left the table, so that Clear does not come across a dead child.
    delete inner;
    borrowing.Clear();
    EXPECT_EQ(borrowing.m_Children.m_Count, 0u);
    EXPECT_EQ(shared->x, 1.0);
    delete shared;
}

/*
 * Exercises MappedFile as a fixed-size byte block with a current position, both directly and
 * through the ReadWrite stream adapters. Direct transfers return the number of bytes moved and
 * clip to the size, while the adapters return 0 for success and 1 for a short or refused
 * operation. Further tests cover two objects sharing one named block, the mapping of names to
 * system object names, assignment, and a mapping that fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/runtime/MappedFile.h"
#include "core/runtime/ReadWrite.h"
#include "platform/system/VtnMemoryMapping.h"

namespace {

// Names unique to this process, so parallel test runs never meet.
std::string UniqueName(const char* what)
{
    return std::string("MappedFileTest-") + what + "-" + std::to_string(::getpid());
}

// The stream keeps the address of file as its owner, so file must outlive it.
ReadWrite StreamOver(MappedFile& file)
{
    return ReadWrite(&file, &MappedFile::MFReadFunc, &MappedFile::MFWriteFunc, &MappedFile::MFGetPosFunc,
                     &MappedFile::MFSetPosFunc);
}

}  // namespace

TEST(MappedFile, TransfersAreClippedToTheSize)
{
    MappedFile file("", 16, 1);
    ASSERT_NE(file.m_View, nullptr);
    const char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    ASSERT_EQ(file.SetPos(12), 0);
    EXPECT_EQ(file.WriteNext(data, 10), 4u);
    EXPECT_EQ(file.GetPos(), 16u);
    EXPECT_EQ(file.WriteNext(data, 10), 0u);  // at the size: nothing

    char back[10] = {};
    EXPECT_EQ(file.Read(14, back, 10), 2u);
    EXPECT_EQ(back[0], 3);
    EXPECT_EQ(back[1], 4);
    EXPECT_EQ(file.GetPos(), 16u);

    EXPECT_EQ(file.Write(3, data, 2), 2u);
    EXPECT_EQ(file.GetPos(), 5u);
    EXPECT_EQ(file.Write(40, data, 2), 0u);  // beyond: nothing, position offset + 0
    EXPECT_EQ(file.GetPos(), 40u);

    EXPECT_EQ(file.SetPos(16), 0);
    // The size itself is a legal position; one past it is refused and leaves the position as it
    // was. The write at offset 40 above did move it past the end.
    EXPECT_EQ(file.SetPos(17), 1);
    EXPECT_EQ(file.GetPos(), 16u);

    // A stream over it sees the short write as a failure.
    file.SetPos(12);
    ReadWrite stream = StreamOver(file);
    EXPECT_EQ(stream.WriteNext(data, 10), 1);
}

TEST(MappedFile, CopyIsClippedToBothSizesAndAdvancesBothPositions)
{
    MappedFile source("", 8, 1);
    MappedFile target("", 32, 1);
    const char data[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    source.Write(0, data, 8);
    source.SetPos(1);
    target.SetPos(2);

    // Copy takes its own offset, the source, the source offset and the count. It adds the 3 bytes
    // moved to both positions, 1 to 4 and 2 to 5, whereas Read and Write set the position from
    // their offset.
    EXPECT_EQ(target.Copy(20, source, 5, 10), 3u);  // the source has 3 bytes left
    EXPECT_EQ(source.GetPos(), 4u);
    EXPECT_EQ(target.GetPos(), 5u);
    char back[3];
    target.Read(20, back, 3);
    EXPECT_EQ(std::memcmp(back, "fgh", 3), 0);

    EXPECT_EQ(source.Copy(6, target, 0, 10), 2u);  // the target has 2 bytes left
    EXPECT_EQ(target.Copy(40, source, 0, 4), 0u);
}

TEST(MappedFile, StreamAdapters)
{
    MappedFile file("", 8, 1);
    ReadWrite stream = StreamOver(file);
    int64_t position = -1;
    ASSERT_EQ(stream.WriteNext("abc", 3), 0);
    ASSERT_EQ(stream.m_GetPos(stream, position), 0);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(stream.m_SetPos(stream, 8), 0);
    EXPECT_EQ(stream.m_SetPos(stream, 9), 1);
    // The position is never cut to its low half: that would land inside.
    EXPECT_EQ(stream.m_SetPos(stream, (int64_t{1} << 32) + 1), 1);
    EXPECT_EQ(stream.m_SetPos(stream, -1), 1);
    EXPECT_EQ(file.GetPos(), 8u);

    stream.m_SetPos(stream, 0);
    stream.m_WriteOff = 1;
    // With writing off the write fails and neither bytes nor position change, as the read of abc
    // from 0 shows next.
    EXPECT_EQ(stream.WriteNext("zzz", 3), 1);
    stream.m_WriteOff = 0;
    char back[3];
    ASSERT_EQ(stream.ReadNext(back, 3), 0);
    EXPECT_EQ(std::memcmp(back, "abc", 3), 0);

    ReadWrite unbound = StreamOver(file);
    unbound.m_Owner = nullptr;
    EXPECT_EQ(unbound.ReadNext(back, 3), 1);
    EXPECT_EQ(unbound.WriteNext(back, 3), 1);
    EXPECT_EQ(unbound.m_GetPos(unbound, position), 1);
    EXPECT_EQ(unbound.m_SetPos(unbound, 0), 1);
}

TEST(MappedFile, NamedBlockIsSharedByNameAndPrivateToTheUser)
{
    const std::string name = UniqueName("shared");
    const std::u16string wideName(name.begin(), name.end());
    {
        MappedFile creator(wideName.c_str(), 64, 1);
        ASSERT_NE(creator.m_View, nullptr);
        ASSERT_GE(creator.m_Handle, 0);
        struct stat st;
        ASSERT_EQ(::fstat(creator.m_Handle, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        creator.Write(10, "hello", 5);
        MappedFile opener(name.c_str(), 64, 1);  // the narrow form of the same name
        ASSERT_NE(opener.m_View, nullptr);
        EXPECT_NE(opener.m_View, creator.m_View);
        char back[5];
        opener.Read(10, back, 5);
        EXPECT_EQ(std::memcmp(back, "hello", 5), 0);
    }
    // Once its creator has closed it the name makes a new, cleared block.
    MappedFile fresh(name.c_str(), 64, 1);
    ASSERT_NE(fresh.m_View, nullptr);
    char back[5];
    fresh.Read(10, back, 5);
    EXPECT_EQ(std::memcmp(back, "\0\0\0\0\0", 5), 0);
}

TEST(MappedFile, NamesNeverReachAPath)
{
    const std::string object = VtnMemoryMapping::ObjectNameOf("../../etc/x y_z");
    EXPECT_EQ(object.rfind('/'), 0u);
    // The dots, slashes, space and underscore each become an underscore and two hex digits: a dot
    // is _2E. Since the underscore itself turns into _5F, an escaped character cannot be mistaken
    // for plain text.
    EXPECT_EQ(object, "/vtn-" + std::to_string(::getuid()) + "-_2E_2E_2F_2E_2E_2Fetc_2Fx_20y_5Fz");

    const std::string longName(1000, 'n');
    const std::string shortened = VtnMemoryMapping::ObjectNameOf(longName.c_str());
    EXPECT_LE(shortened.size(), 200u);
    // Two long names that differ only in their last letter must still get different objects, so
    // cutting them at a fixed length would not do.
    EXPECT_NE(shortened, VtnMemoryMapping::ObjectNameOf((longName + "m").c_str()));

    MappedFile hostile((UniqueName("a/../b") + "/..").c_str(), 16, 1);
    EXPECT_NE(hostile.m_View, nullptr);
}

TEST(MappedFile, AssignedCopyKeepsTheBytesAfterTheOriginalGoes)
{
    MappedFile copy("", 4, 1);
    {
        MappedFile original("", 32, 1);
        original.Write(0, "kept", 4);
        // Assignment replaces the 4-byte block: copy takes over size 32, and the bytes have to
        // stay readable after original is destroyed at the end of the scope.
        copy = original;
        copy.m_CloseHandle = 0;
    }
    EXPECT_EQ(copy.m_Size, 32u);
    char back[4];
    EXPECT_EQ(copy.Read(0, back, 4), 4u);
    EXPECT_EQ(std::memcmp(back, "kept", 4), 0);
}

TEST(MappedFile, FailedMappingLeavesANullViewAndMovesNoBytes)
{
    MappedFile empty("", 0, 1);
    EXPECT_EQ(empty.m_View, nullptr);
    char byte = 0;
    EXPECT_EQ(empty.WriteNext(&byte, 1), 0u);
    EXPECT_EQ(empty.ReadNext(&byte, 1), 0u);

    MappedFile* pooled = new MappedFile("", 16, 1);
    EXPECT_NE(pooled->m_View, nullptr);
    delete pooled;
}

/*
 * Checks the block format of document files at byte level, with writer and reader tested against
 * fixed byte lists as well as each other. Small cases go through temporary files, which must be
 * rewound between writing and reading. Sizes beyond 4 GiB use HugeStream, which moves a position
 * counter and stores no body. Failures are covered as well: headers that are cut short or unknown,
 * a null file and a file that refuses writes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"

namespace {

// Takes the current position as the size, so the stream must stand at its end. Reading leaves it
// there again, and callers rewind before they parse.
std::vector<unsigned char> Bytes(FILE* f)
{
    std::fflush(f);
    const long end = std::ftell(f);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(end));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    return bytes;
}

// The stream is handed over at position 0, ready for a header, and the caller closes it.
FILE* FileOf(const std::vector<unsigned char>& bytes)
{
    FILE* f = std::tmpfile();
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

TEST(FileBloc, LengthsCountHeaderAndNestedBlocks)
{
    FILE* f = std::tmpfile();
    {
        // No explicit Close here: the block has to be complete once its scope ends.
        FileBlocWrite empty(f, FB_GROUP);
    }
    {
        FileBlocWrite outer(f, FB_VIEW);
        FileBlocWrite inner(f, FB_POINT);
        EXPECT_EQ(inner.Close(), 0);
        EXPECT_EQ(outer.Close(), 0);
    }
    const std::vector<unsigned char> b = Bytes(f);
    ASSERT_EQ(b.size(), 21u);
    // A header takes 7 bytes: a 4-byte little-endian length, a version byte and a 2-byte type. The
    // empty block therefore has length 7, and the outer one 7 + 7 = 14, because it contains the
    // inner header.
    const std::vector<unsigned char> expected = {7, 0, 0, 0, 1, 2, 0, 14, 0, 0, 0, 1, 1, 0, 7, 0, 0, 0, 1, 8, 0};
    EXPECT_EQ(b, expected);
    std::rewind(f);
    FileBlocType type = FB_UNKNOWN;
    FileBlocRead first(f, type);
    EXPECT_EQ(type, FB_GROUP);
    EXPECT_EQ(first.m_Length, 7u);
    // The first block has no body, so reading its header already leaves the file at the second
    // block and no skip is needed.
    FileBlocRead second(f, type);
    EXPECT_EQ(type, FB_VIEW);
    EXPECT_EQ(second.m_Length, 14u);
    std::fclose(f);
}

TEST(FileBloc, HeadersThatCannotBeUsed)
{
    // The first case carries two body bytes, which makes its length 9. Type 33 is reported as
    // unknown while type 0 comes through as 0. A header cut after 5 of its 7 bytes and an empty
    // file both give a read error.
    struct Case {
        std::vector<unsigned char> bytes;
        int type;
    } cases[] = {
        {{9, 0, 0, 0, 2, 3, 0, 0xAA, 0xBB}, FB_UNKNOWN},  // version 2
        {{7, 0, 0, 0, 1, 33, 0}, FB_UNKNOWN},
        {{7, 0, 0, 0, 1, 0, 0}, 0},
        {{7, 0, 0, 0, 1}, FB_READ_ERROR},
        {{}, FB_READ_ERROR},
    };
    for (const Case& c : cases) {
        FILE* f = FileOf(c.bytes);
        // Starts with a value that none of the cases expects, so a reader that left the type unset
        // would be noticed.
        FileBlocType type = FB_GROUP;
        FileBlocRead header(f, type);
        EXPECT_EQ(type, c.type);
        if (c.type == FB_UNKNOWN) {
            // The length is still known, so the block can be passed over.
            EXPECT_EQ(header.SkipToEnd(), 0);
            EXPECT_EQ(std::ftell(f), static_cast<long>(header.m_Length));
        }
        std::fclose(f);
    }
}

TEST(FileBloc, SkipToEndMovesForwardOverBlocksOf2GiBAndMore)
{
    // The length bytes give 0x80000010, which is 2147483664 and above the largest signed 32-bit
    // value, 2147483647. Taken as signed it would be negative and the skip would go backwards. The
    // file holds just the header, since seeking past the end is allowed.
    FILE* f = FileOf({0x10, 0, 0, 0x80, 1, 2, 0});
    FileBlocType type = FB_UNKNOWN;
    FileBlocRead header(f, type);
    ASSERT_EQ(type, FB_GROUP);
    EXPECT_EQ(header.SkipToEnd(), 0);
    EXPECT_EQ(::ftello(f), static_cast<off_t>(0x80000010LL));
    std::fclose(f);
    FileBlocRead none(static_cast<FILE*>(nullptr), type);
    EXPECT_EQ(type, FB_READ_ERROR);
    EXPECT_EQ(none.SkipToEnd(), 1);
}

TEST(FileBloc, StringsAreNarrowOrWideByContent)
{
    FILE* f = std::tmpfile();
    EXPECT_EQ(FileBlocWrite::WriteString(VtnString(u"caf\u00e9"), f), 0);
    EXPECT_EQ(FileBlocWrite::WriteString(VtnString(u"\u4e2d"), f), 0);
    const std::vector<unsigned char> b = Bytes(f);
    // The first byte tells the kind and the second the number of characters. The e with acute is
    // 0xE9 and fits in one byte, so the first string is stored narrow. U+4E2D does not fit, so the
    // second takes two bytes per character, low byte first.
    const std::vector<unsigned char> expected = {1, 4, 'c', 'a', 'f', 0xE9, 4, 1, 0x2D, 0x4E};
    EXPECT_EQ(b, expected);
    std::rewind(f);
    VtnString a, w;
    EXPECT_EQ(FileBlocRead::ReadString(a, f), 0);
    EXPECT_EQ(FileBlocRead::ReadString(w, f), 0);
    EXPECT_TRUE(a == VtnString(u"caf\u00e9"));
    EXPECT_TRUE(w == VtnString(u"\u4e2d"));
    // Both strings are consumed, so a third read meets the end of the file and must report it.
    EXPECT_EQ(FileBlocRead::ReadString(w, f), 1);
    std::fclose(f);
}

// A stream whose positions jump past 4 GiB while a block is open.
struct HugeStream {
    int64_t position = 100;
    std::vector<std::pair<int64_t, uint32_t>> patches;
    static long Write(ReadWrite& s)
    {
        auto* self = static_cast<HugeStream*>(s.m_Owner);
        // Four-byte writes are taken to be length fields and are kept with the position they start
        // at, before that position moves on.
        if (s.m_Length == 4) {
            uint32_t v;
            std::memcpy(&v, s.m_Buffer, 4);
            self->patches.emplace_back(self->position, v);
        }
        self->position += s.m_Length;
        return static_cast<long>(s.m_Length);
    }
    static long Read(ReadWrite&) { return 0; }
    static long GetPos(ReadWrite& s, int64_t& p)
    {
        p = static_cast<HugeStream*>(s.m_Owner)->position;
        return 0;
    }
    static long SetPos(ReadWrite& s, int64_t p)
    {
        static_cast<HugeStream*>(s.m_Owner)->position = p;
        return 0;
    }
};

TEST(FileBloc, BlocksBeyond4GiBFailUnlessNeverSkipped)
{
    for (FileBlocType type : {FB_GROUP, FB_VIEW, FB_VIEW_STATE}) {
        HugeStream huge;
        ReadWrite stream(&huge, &HugeStream::Read, &HugeStream::Write, &HugeStream::GetPos, &HugeStream::SetPos);
        FileBlocWrite block(&stream, type);
        // Only the position moves. 5 GiB is 5368709120 bytes, more than the 4294967295 that a
        // 32-bit length can hold.
        huge.position += 5LL << 30;  // 5 GiB of body
        const long result = block.Close();
        if (type == FB_GROUP) {
            EXPECT_EQ(result, 1);
        } else {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(huge.patches.size(), 2u);  // the placeholder, then the patch
            EXPECT_EQ(huge.patches[1].first, 100);
            // For these two types the length is capped at the largest 32-bit value and written at
            // 100, where the block began, instead of Close failing as it does for the group.
            EXPECT_EQ(huge.patches[1].second, 0xFFFFFFFFu);
        }
    }
}

TEST(FileBloc, FailedWritesAreReported)
{
    // A stream opened for reading only: the header cannot be written.
    FILE* f = std::tmpfile();
    std::fclose(f);
    char path[] = "/tmp/vtnblocXXXXXX";
    // mkstemp creates the file, so opening it for reading succeeds and the failure comes from the
    // write itself.
    const int fd = ::mkstemp(path);
    ::close(fd);
    FILE* readOnly = std::fopen(path, "rb");
    ASSERT_NE(readOnly, nullptr);
    // Without a buffer a write cannot be held back until a later flush, so the constructor sees
    // the error.
    std::setvbuf(readOnly, nullptr, _IONBF, 0);
    EXPECT_THROW(FileBlocWrite(readOnly, FB_GROUP), E_FileError);
    std::fclose(readOnly);
    std::remove(path);
}

}  // namespace

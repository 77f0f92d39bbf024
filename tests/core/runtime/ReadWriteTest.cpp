/*
 * Sends strings and raw bytes through ReadWrite, which reaches its medium through function
 * pointers: here a mapped block, a C file or functions that throw. A stored string is a tag, a
 * length and the characters; tags 1 to 3 mean narrow and 4 to 6 wide text with a length of 1, 2 or
 * 4 bytes, and tag 0 is the empty string. Reads and writes share one position, so a test rewinds
 * before reading back. Transfers answer 0 for success and 1 for failure, and a failed string read
 * leaves its target unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/runtime/MappedFile.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"

namespace {

// An unnamed mapped block is the in-memory medium of these tests: it has a
// fixed size, so writes past it come out short.
struct Medium {
    explicit Medium(unsigned int size) : file("", size, 1) {}
    // A block holding exactly these bytes, read from its start.
    explicit Medium(const std::vector<uint8_t>& bytes)
        : file("", bytes.empty() ? 1u : static_cast<unsigned int>(bytes.size()), 1)
    {
        file.Write(0, bytes.data(), static_cast<unsigned int>(bytes.size()));
        // Even without data the block is one byte long, so position 1 is its end and the first
        // read finds nothing.
        file.SetPos(bytes.empty() ? 1 : 0);  // no data: start at the end
    }
    // Returns the bytes from the start up to the current position, so it has to be called before
    // the position is rewound.
    std::vector<uint8_t> Written() const
    {
        const uint8_t* p = static_cast<const uint8_t*>(file.m_View);
        return std::vector<uint8_t>(p, p + file.GetPos());
    }

    MappedFile file;
    // Holds a pointer to the member file, so it is usable only while this object stays in place.
    ReadWrite stream{&file, &MappedFile::MFReadFunc, &MappedFile::MFWriteFunc, &MappedFile::MFGetPosFunc,
                     &MappedFile::MFSetPosFunc};
};

// Throws an int, which a handler for std::exception would not catch.
long ThrowingTransfer(ReadWrite&)
{
    throw 42;
}

}  // namespace

TEST(ReadWrite, NarrowStringsTakeTheSmallestLengthField)
{
    struct Case {
        std::size_t length;
        std::vector<uint8_t> head;
    };
    // The lengths sit on both sides of each limit: 255 still fits one byte, while 256 needs tag 2
    // and is stored low byte first as 00 01.
    const Case cases[] = {
        {1, {1, 1}},
        {255, {1, 0xFF}},
        {256, {2, 0x00, 0x01}},
        {65535, {2, 0xFF, 0xFF}},
        {65536, {3, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& k : cases) {
        std::string text(k.length, 'x');
        text[0] = static_cast<char>(0xE9);
        Medium m(70000);
        ASSERT_EQ(m.stream.WriteString(text.c_str()), 0);
        const std::vector<uint8_t> out = m.Written();
        ASSERT_EQ(out.size(), k.head.size() + k.length) << k.length;
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + k.head.size()), k.head) << k.length;

        m.file.SetPos(0);
        VtnString back;
        long kind = -1;
        ASSERT_EQ(m.stream.ReadString(back, &kind), 0);
        EXPECT_EQ(kind, 1);
        EXPECT_STREQ(back.m_Char, text.c_str());
        // The byte must widen to 0x00E9. Sign extension of a signed char would give 0xFFE9.
        EXPECT_EQ(back.m_Wide[0], 0xE9);
        // The reader must consume exactly what the writer produced, or the next item in a stream
        // would be read from the wrong place.
        EXPECT_EQ(m.file.GetPos(), out.size());
    }
}

TEST(ReadWrite, WideStringsTakeTheSmallestLengthField)
{
    struct Case {
        std::size_t length;
        std::vector<uint8_t> head;
    };
    // The length counts 16-bit units, not bytes: 300 is 0x012C, stored as 2C 01 and followed by
    // 600 bytes.
    const Case cases[] = {
        {255, {4, 0xFF}},
        {300, {5, 0x2C, 0x01}},
        {65536, {6, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& k : cases) {
        std::u16string text(k.length, u'\u4E2D');
        text[1] = u'a';
        Medium m(140000);
        ASSERT_EQ(m.stream.WriteString(text.c_str()), 0);
        const std::vector<uint8_t> out = m.Written();
        ASSERT_EQ(out.size(), k.head.size() + 2 * k.length) << k.length;
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + k.head.size()), k.head) << k.length;
        const std::size_t body = k.head.size();
        EXPECT_EQ(out[body], 0x2D);  // little-endian units
        EXPECT_EQ(out[body + 1], 0x4E);
        EXPECT_EQ(out[body + 2], 'a');
        EXPECT_EQ(out[body + 3], 0);

        m.file.SetPos(0);
        VtnString back;
        long kind = -1;
        ASSERT_EQ(m.stream.ReadString(back, &kind), 0);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(std::u16string(back.m_Wide), text);
    }
}

TEST(ReadWrite, EmptyAndNullStringsAreTheSingleByteZero)
{
    Medium m(16);
    EXPECT_EQ(m.stream.WriteString(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(m.stream.WriteString(""), 0);
    EXPECT_EQ(m.stream.WriteString(static_cast<const char16_t*>(nullptr)), 0);
    EXPECT_EQ(m.stream.WriteString(u""), 0);
    // Four calls, one zero byte each: null and empty leave the same trace for narrow and wide
    // text.
    EXPECT_EQ(m.Written(), std::vector<uint8_t>(4, 0));

    m.file.SetPos(0);
    VtnString back("old");
    long kind = -1;
    ASSERT_EQ(m.stream.ReadString(back, &kind), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_STREQ(back.m_Char, "");
    EXPECT_EQ(m.stream.ReadString(back, nullptr), 0);  // kind may be null
}

TEST(ReadWrite, UnknownTagConsumesOnlyItself)
{
    // Tag 7 is skipped with answer 0 and no length is read after it, so the position stops at 1
    // with the other two bytes unread.
    Medium m(std::vector<uint8_t>{7, 1, 'z'});
    VtnString back("kept");
    long kind = 5;
    EXPECT_EQ(m.stream.ReadString(back, &kind), 0);
    EXPECT_STREQ(back.m_Char, "kept");
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(m.file.GetPos(), 1u);
}

TEST(ReadWrite, TruncatedOrHostileStringsFailWithoutChangingTheString)
{
    const std::vector<std::vector<uint8_t>> streams = {
        {},                                  // no tag
        {1},                                 // no length
        {2, 0x10},                           // half a length
        {1, 5, 'a', 'b'},                    // fewer characters than announced
        {5, 0x00, 0x01, 'a', 0},             // fewer units than announced
        {3, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},    // 4 GiB announced, one byte present
        {6, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, // 8 GiB announced
    };
    for (const std::vector<uint8_t>& bytes : streams) {
        Medium m(bytes);
        // The old text and the kind must survive at whatever stage the read breaks off: tag,
        // length or characters.
        VtnString back("kept");
        long kind = 9;
        EXPECT_EQ(m.stream.ReadString(back, &kind), 1) << bytes.size();
        EXPECT_STREQ(back.m_Char, "kept");
        EXPECT_EQ(kind, 9);
    }
}

TEST(ReadWrite, ShortOrFailingTransfersAnswerOne)
{
    Medium m(10);
    m.file.SetPos(6);
    const char data[10] = {};
    EXPECT_EQ(m.stream.WriteNext(data, 10), 1);  // only 4 bytes fit
    EXPECT_EQ(m.stream.WriteString(std::string(20, 'q').c_str()), 1);

    ReadWrite throwing(nullptr, &ThrowingTransfer, &ThrowingTransfer, nullptr, nullptr);
    char buffer[4];
    EXPECT_EQ(throwing.ReadNext(buffer, 4), 1);
    EXPECT_EQ(throwing.WriteNext(buffer, 4), 1);
    VtnString back;
    EXPECT_EQ(throwing.ReadString(back, nullptr), 1);

    // A default-constructed stream has to answer 1 as well, not crash.
    ReadWrite none;
    EXPECT_EQ(none.ReadNext(buffer, 4), 1);
    EXPECT_EQ(none.WriteNext(buffer, 4), 1);
}

TEST(ReadWrite, FileMediumRoundTrip)
{
    char storage[64] = {};
    // Wraps the 64-byte array in a FILE, so the file functions are exercised without touching the
    // disk.
    FILE* file = fmemopen(storage, sizeof storage, "w+b");
    ASSERT_NE(file, nullptr);
    ReadWrite stream = ReadWrite::OnFile(file);

    const int32_t value = 0x01020304;
    ASSERT_EQ(stream.WriteNext(&value, 4), 0);
    ASSERT_EQ(stream.WriteString("abc"), 0);
    int64_t position = -1;
    ASSERT_EQ(stream.m_GetPos(stream, position), 0);
    // 4 bytes for the integer, then tag, length and three characters: 4 + 1 + 1 + 3 = 9.
    EXPECT_EQ(position, 9);

    stream.m_WriteOff = 1;  // a pass that only measures writes nothing
    EXPECT_EQ(stream.WriteNext(&value, 4), 1);
    stream.m_WriteOff = 0;

    // C requires a repositioning or a flush between writing to and reading from the same FILE, so
    // this call is more than a rewind.
    ASSERT_EQ(stream.m_SetPos(stream, 0), 0);
    int32_t readValue = 0;
    ASSERT_EQ(stream.ReadNext(&readValue, 4), 0);
    EXPECT_EQ(readValue, value);
    VtnString text;
    ASSERT_EQ(stream.ReadString(text, nullptr), 0);
    EXPECT_STREQ(text.m_Char, "abc");
    EXPECT_EQ(stream.m_SetPos(stream, -1), 1);
    std::fclose(file);

    ReadWrite unbound = ReadWrite::OnFile(nullptr);
    EXPECT_EQ(unbound.m_GetPos(unbound, position), 1);
    EXPECT_EQ(unbound.m_SetPos(unbound, 0), 1);
    EXPECT_EQ(unbound.ReadNext(&readValue, 4), 1);
}

TEST(ReadWrite, CharToShortWidensAndAlwaysTerminates)
{
    char16_t out[8];
    // Fills the buffer with a nonzero pattern, so a zero found later must have been written by the
    // call.
    std::memset(out, 0xAA, sizeof out);
    // The size counts the terminator: 3 units hold two characters and the zero, and the c is cut
    // off.
    EXPECT_EQ(Util1::CharToShort("abc", out, 3), out);
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(out[1], u'b');
    EXPECT_EQ(out[2], 0);

    Util1::CharToShort("\xE9z", out, 8);
    EXPECT_EQ(out[0], 0x00E9);
    EXPECT_EQ(out[1], u'z');
    EXPECT_EQ(out[2], 0);

    // With room for one unit there is just the terminator.
    Util1::CharToShort("abc", out, 1);
    EXPECT_EQ(out[0], 0);
}

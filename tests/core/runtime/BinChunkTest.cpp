/*
 * Checks how chunks are framed on a stream: a 7-byte header of length, version and type, then the
 * body. Writing takes BeginWrite, the body and EndWrite in that order. Reading takes BeginRead,
 * which reports the type or a negative result, and then Skip, which moves on by the stored length.
 * Some headers are laid out by hand to feed in bad lengths, versions and types.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/runtime/BinChunk.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/MappedFile.h"
#include "core/runtime/ReadWrite.h"

namespace {

// A fixed-size unnamed block as the stream's medium: a position past its end
// cannot be set, a write past it comes out short.
struct Medium {
    explicit Medium(unsigned int size) : file("", size, 1) {}
    MappedFile file;
    // The stream keeps the address of the file member beside it, so a Medium must stay where it
    // was built. A copy's stream would still use the first one's file.
    ReadWrite stream{&file, &MappedFile::MFReadFunc, &MappedFile::MFWriteFunc, &MappedFile::MFGetPosFunc,
                     &MappedFile::MFSetPosFunc};
};

// Writes one whole chunk at the current position. If the ASSERT fails, it leaves only this helper,
// without EndWrite, and the calling test carries on.
void WriteChunk(ReadWrite& stream, short type, unsigned int bodyBytes)
{
    BinChunk chunk;
    chunk.BeginWrite(stream, type);
    const std::vector<char> body(bodyBytes, 'b');
    ASSERT_EQ(stream.WriteNext(body.data(), bodyBytes), 0);
    chunk.EndWrite();
}

// A header of the given fields followed by filler up to size bytes.
std::vector<uint8_t> Header(int32_t length, uint8_t version, int16_t type, std::size_t size = 7)
{
    // The length takes bytes 0 to 3, the version byte 4 and the type bytes 5 and 6, so size must
    // be at least 7.
    std::vector<uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), &length, 4);
    bytes[4] = version;
    std::memcpy(bytes.data() + 5, &type, 2);
    return bytes;
}

// Stands in for a stream's position function and reports failure through its nonzero result.
long NoPosition(ReadWrite&, int64_t&)
{
    return 1;
}

}  // namespace

TEST(BinChunk, LengthCountsTheHeaderAndTheStreamEndsAfterTheBody)
{
    Medium m(64);
    // Starting away from 0 shows that the length counts from the chunk's own start: 7 + 10 = 17,
    // and the stream ends at 5 + 17 = 22.
    m.file.SetPos(5);
    WriteChunk(m.stream, 52, 10);
    EXPECT_EQ(m.file.GetPos(), 22u);

    uint8_t header[7];
    m.file.Read(5, header, 7);
    int32_t length;
    int16_t type;
    std::memcpy(&length, header, 4);
    std::memcpy(&type, header + 5, 2);
    EXPECT_EQ(length, 17);
    EXPECT_EQ(header[4], 1);
    EXPECT_EQ(type, 52);
}

TEST(BinChunk, ReaderSkipsUnknownChunksByTheirLengthUntilTheEnd)
{
    // The sizes are 7 + 3, 7 + 20 and 7 + 0, so the fourth BeginRead meets the end of the data.
    Medium m(44);  // exactly the three chunks
    WriteChunk(m.stream, 51, 3);
    WriteChunk(m.stream, 30, 20);  // a type this code does not know
    WriteChunk(m.stream, 57, 0);
    ASSERT_EQ(m.file.GetPos(), 44u);
    m.file.SetPos(0);

    std::vector<short> seen;
    for (;;) {
        BinChunk chunk;
        short type = 0;
        chunk.BeginRead(m.stream, &type);
        seen.push_back(type);
        // A result of -2 means that no header is left. A result of -1 still allows the Skip here,
        // because the unknown chunk's length was read.
        if (type == -2)
            break;
        ASSERT_EQ(chunk.Skip(), 0);
    }
    EXPECT_EQ(seen, (std::vector<short>{51, -1, 57, -2}));
}

TEST(BinChunk, HeaderReaderResults)
{
    struct Case {
        std::vector<uint8_t> bytes;
        short expected;
    };
    // The type rows lie on both sides of each limit: 11 passes and 12 does not, 50 fails and 51
    // passes, 75 passes and 76 does not.
    const Case cases[] = {
        {{}, -2},                        // at the end of the data
        {{7, 0, 0}, -2},                 // the data ends inside the length
        {{7, 0, 0, 0, 1, 51}, -2},       // the data ends inside the type
        {Header(7, 2, 52), -1},          // unknown version
        {Header(7, 1, 30), -1},          // unknown type
        {Header(7, 1, 12), -1},
        {Header(7, 1, 50), -1},
        {Header(7, 1, 76), -1},
        {Header(7, 1, -3), -1},
        {Header(7, 1, 0), 0},
        {Header(7, 1, 11), 11},
        {Header(7, 1, 51), 51},
        {Header(7, 1, 75), 75},
    };
    for (const Case& k : cases) {
        // The empty case gets a block of one byte and starts behind it, which puts the reader at
        // the end of the data.
        Medium m(k.bytes.empty() ? 1u : static_cast<unsigned int>(k.bytes.size()));
        m.file.Write(0, k.bytes.data(), static_cast<unsigned int>(k.bytes.size()));
        m.file.SetPos(k.bytes.empty() ? 1 : 0);
        BinChunk chunk;
        // 99 is none of the expected results, so a type that BeginRead left unset would show.
        short type = 99;
        chunk.BeginRead(m.stream, &type);
        EXPECT_EQ(type, k.expected) << k.bytes.size();
    }
}

TEST(BinChunk, LengthShorterThanItsHeaderIsRejectedAndNotSkipped)
{
    // 6 is the largest length too short for the header. Following a length of 0 would lead back to
    // the chunk's start, and a reading loop would never end.
    for (int32_t length : {0, 3, 6, -7, -1000}) {
        Medium m(32);
        const std::vector<uint8_t> bytes = Header(length, 1, 52, 32);
        m.file.Write(0, bytes.data(), 32);
        m.file.SetPos(0);
        BinChunk chunk;
        short type = 0;
        chunk.BeginRead(m.stream, &type);
        EXPECT_EQ(type, -1) << length;
        EXPECT_EQ(chunk.Skip(), 1) << length;
        EXPECT_EQ(m.file.GetPos(), 7u) << length;  // never led back
    }
}

TEST(BinChunk, LengthBeyondTheDataFailsTheSkip)
{
    Medium m(20);
    const std::vector<uint8_t> bytes = Header(1000, 1, 52, 20);
    m.file.Write(0, bytes.data(), 20);
    m.file.SetPos(0);
    BinChunk chunk;
    short type = 0;
    chunk.BeginRead(m.stream, &type);
    // The header itself is sound, so the type is reported. Only the Skip fails, as position 1000
    // lies outside the 20 bytes.
    EXPECT_EQ(type, 52);
    EXPECT_EQ(chunk.Skip(), 1);
}

TEST(BinChunk, WriterRaisesOnMissingPositionAndShortWrites)
{
    Medium tooSmall(5);
    BinChunk chunk;
    // Five bytes cannot hold the 7-byte header, so the write comes out short.
    EXPECT_THROW(chunk.BeginWrite(tooSmall.stream, 52), E_PrematureEOF);

    Medium noPosition(64);
    noPosition.stream.m_GetPos = &NoPosition;
    EXPECT_THROW(chunk.BeginWrite(noPosition.stream, 52), E_FileError);

    BinChunk neverBegun;
    // Without a BeginWrite, EndWrite does nothing that raises, and Skip reports failure.
    EXPECT_NO_THROW(neverBegun.EndWrite());
    EXPECT_EQ(neverBegun.Skip(), 1);
}

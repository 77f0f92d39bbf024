/*
 * Moves bytes between memory and a medium through the callbacks given at construction, and builds
 * length-tagged strings on top of that. WriteNext and ReadNext park the buffer and length in the
 * stream object and then run the callback, so one stream carries one transfer at a time.
 * WriteString and ReadString split their work into such transfers, and a failure partway leaves
 * the medium positioned after the bytes already moved. The File functions are the callbacks for a
 * C stream, which OnFile wires together.
 */
#include "core/runtime/ReadWrite.h"

#include "core/runtime/E_Exception.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"

// UTF-16 units and length fields go to the medium in memory order.
static_assert(std::endian::native == std::endian::little, "the stream layout is little-endian");

namespace {

// The characters of a string are read in pieces of at most this many bytes,
// so a length field of a truncated or hostile stream costs no more memory
// than the bytes that actually arrive.
constexpr uint32_t kReadPiece = 64 * 1024;

template <typename Unit>
bool ReadUnits(ReadWrite& stream, uint32_t count, std::vector<Unit>& text)
{
    text.clear();
    // Widened to 64 bits because a count near 2^32 of two-byte units overflows 32 bits.
    uint64_t remaining = uint64_t{count} * sizeof(Unit);
    while (remaining > 0) {
        // Both remaining and kReadPiece are multiples of the unit size, so no piece splits a unit.
        // 40000 UTF-16 units are 80000 bytes, read as 65536 and then 14464.
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(remaining, kReadPiece));
        const std::size_t have = text.size();
        text.resize(have + piece / sizeof(Unit));
        if (stream.ReadNext(text.data() + have, piece) != 0)
            return false;
        remaining -= piece;
    }
    // The stream stores no terminator; the conversions in ReadString get a zero-terminated text,
    // even for a count of 0.
    text.push_back(0);
    return true;
}

// Tag and length field of a text of n characters; tag 0 has no length.
long WriteTagged(ReadWrite& stream, uint8_t firstTag, uint64_t n)
{
    // The largest head is a tag byte plus a four-byte length. A narrow text of 300 characters
    // (firstTag 1) gives the bytes 2, 0x2C, 0x01; a UTF-16 text of the same length starts with tag
    // 5 instead.
    uint8_t head[5];
    unsigned int headBytes;
    if (n == 0) {
        head[0] = 0;
        headBytes = 1;
    } else if (n <= 0xFF) {
        head[0] = firstTag;
        head[1] = static_cast<uint8_t>(n);
        headBytes = 2;
    } else if (n <= 0xFFFF) {
        head[0] = static_cast<uint8_t>(firstTag + 1);
        const uint16_t length = static_cast<uint16_t>(n);
        std::memcpy(head + 1, &length, 2);
        headBytes = 3;
    } else if (n <= 0xFFFFFFFFull) {
        head[0] = static_cast<uint8_t>(firstTag + 2);
        const uint32_t length = static_cast<uint32_t>(n);
        std::memcpy(head + 1, &length, 4);
        headBytes = 5;
    } else {
        return 1;
    }
    return stream.WriteNext(head, headBytes);
}

// Writes bytes in pieces that a transfer length can hold.
long WriteBytes(ReadWrite& stream, const void* p, uint64_t n)
{
    const char* bytes = static_cast<const char*>(p);
    while (n > 0) {
        // The cap of 2^30 fits both the 32-bit length field and a 32-bit long, in which the
        // callback answers its byte count. It is even, so UTF-16 units stay whole.
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(n, 0x40000000u));
        if (stream.WriteNext(bytes, piece) != 0)
            return 1;
        bytes += piece;
        n -= piece;
    }
    return 0;
}

}  // namespace

ReadWrite::ReadWrite()
    : m_Buffer(nullptr), m_Length(0), m_Owner(nullptr), m_WriteOff(0), m_Read(nullptr), m_Write(nullptr),
      m_GetPos(nullptr), m_SetPos(nullptr)
{
}

ReadWrite::ReadWrite(void* owner, TransferFunc read, TransferFunc write, GetPosFunc getPos, SetPosFunc setPos)
    : m_Buffer(nullptr), m_Length(0), m_Owner(owner), m_WriteOff(0), m_Read(read), m_Write(write),
      m_GetPos(getPos), m_SetPos(setPos)
{
}

long ReadWrite::WriteNext(const void* p, unsigned int n)
{
    if (!m_Write)
        return 1;
    // m_Buffer serves both directions and is therefore not const; a write callback must only read
    // from it.
    m_Buffer = const_cast<void*>(p);
    m_Length = n;
    try {
        // A short count is a failure, with no retry for the remaining bytes. Exceptions from the
        // callback end here as the answer 1.
        return m_Write(*this) == static_cast<long>(n) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

long ReadWrite::ReadNext(void* p, unsigned int n)
{
    if (!m_Read)
        return 1;
    m_Buffer = p;
    m_Length = n;
    try {
        return m_Read(*this) == static_cast<long>(n) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

long ReadWrite::WriteString(const char* text)
{
    const uint64_t n = text ? std::strlen(text) : 0;
    if (WriteTagged(*this, 1, n) != 0)
        return 1;
    return WriteBytes(*this, text, n);
}

long ReadWrite::WriteString(const char16_t* text)
{
    // Counts UTF-16 units, not characters or bytes; hence the doubling when the text itself is
    // written.
    const uint64_t n = VtnString::Length(text);
    if (WriteTagged(*this, 4, n) != 0)
        return 1;
    return WriteBytes(*this, text, n * 2);
}

long ReadWrite::ReadString(VtnString& string, long* kind)
{
    uint8_t tag;
    if (ReadNext(&tag, 1) != 0)
        return 1;
    if (tag == 0) {
        string = VtnString();
        if (kind)
            *kind = 0;
        return 0;
    }
    if (tag > 6)
        return 0;

    // Stays four bytes wide and zeroed, so the shorter length fields widen into it without stray
    // high bytes.
    uint32_t count = 0;
    if (tag == 1 || tag == 4) {
        uint8_t length;
        if (ReadNext(&length, 1) != 0)
            return 1;
        count = length;
    } else if (tag == 2 || tag == 5) {
        uint16_t length;
        if (ReadNext(&length, 2) != 0)
            return 1;
        count = length;
    } else {
        if (ReadNext(&count, 4) != 0)
            return 1;
    }

    // The text is collected in a local vector first, so string and kind change only after all of
    // its units have arrived.
    if (tag >= 4) {
        std::vector<char16_t> text;
        if (!ReadUnits(*this, count, text))
            return 1;
        string.WideToChar(text.data(), 1);
        if (kind)
            *kind = 2;
    } else {
        std::vector<char> text;
        if (!ReadUnits(*this, count, text))
            return 1;
        string.CharToWide(text.data(), 1);
        if (kind)
            *kind = 1;
    }
    return 0;
}

long ReadWrite::FileReadFunc(ReadWrite& stream)
{
    FILE* file = static_cast<FILE*>(stream.m_Owner);
    // Answering 0 for an empty request still counts as success in ReadNext, since 0 bytes were
    // asked for.
    if (!file || !stream.m_Buffer || stream.m_Length == 0)
        return 0;
    return static_cast<long>(std::fread(stream.m_Buffer, 1, stream.m_Length, file));
}

long ReadWrite::FileWriteFunc(ReadWrite& stream)
{
    FILE* file = static_cast<FILE*>(stream.m_Owner);
    // With m_WriteOff set nothing reaches the file and the answer is 0, which WriteNext reports as
    // 1 for any non-empty write.
    if (!file || !stream.m_Buffer || stream.m_Length == 0 || stream.m_WriteOff)
        return 0;
    return static_cast<long>(std::fwrite(stream.m_Buffer, 1, stream.m_Length, file));
}

long ReadWrite::FileGetPosFunc(ReadWrite& stream, int64_t& position)
{
    FILE* file = static_cast<FILE*>(stream.m_Owner);
    if (!file)
        return 1;
    // position is assigned only after the check, so a failed query leaves the caller's value
    // alone.
    const off_t at = ::ftello(file);
    if (at < 0)
        return 1;
    position = at;
    return 0;
}

long ReadWrite::FileSetPosFunc(ReadWrite& stream, int64_t position)
{
    FILE* file = static_cast<FILE*>(stream.m_Owner);
    if (!file || position < 0)
        return 1;
    return ::fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0 ? 0 : 1;
}

ReadWrite ReadWrite::OnFile(FILE* file)
{
    // The stream only borrows the file: closing it stays with the caller, and it must stay open
    // while the stream or a copy of it is used.
    return ReadWrite(file, &FileReadFunc, &FileWriteFunc, &FileGetPosFunc, &FileSetPosFunc);
}

char16_t* Util1::CharToShort(const char* source, char16_t* destination, long size)
{
    if (!destination || size < 1)
        return destination;
    long i = 0;
    if (source) {
        // Stops one short of size to leave room for the terminator: size 4 turns "abcdef" into
        // "abc" and a zero. The unsigned cast keeps byte 0xE9 as 0x00E9; a signed char would
        // extend to 0xFFE9. A null source gives an empty text.
        for (; i < size - 1 && source[i] != '\0'; ++i)
            destination[i] = static_cast<unsigned char>(source[i]);
    }
    destination[i] = 0;
    return destination;
}

void ReadWrite::WriteAll(const void* p, unsigned int n)
{
    // On a throw, part of the bytes may already have been written.
    if (WriteNext(p, n) != 0)
        throw E_PrematureEOF();
}

void ReadWrite::ReadAll(void* p, unsigned int n)
{
    if (ReadNext(p, n) != 0)
        throw E_PrematureEOF();
}

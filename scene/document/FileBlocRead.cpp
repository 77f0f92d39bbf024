/*
 * Reads a 7-byte block header at the stream's current position and leaves the stream at the first
 * body byte. The start and length kept from it let SkipToEnd reach the block's end however much of
 * the body was read in between. Failures come back as a type or a return code, not as exceptions.
 */
#include "scene/document/FileBlocRead.h"


#include "core/runtime/ReadWrite.h"

namespace {

FileBlocType Decode(const unsigned char* header)
{
    const uint8_t version = LoadLittleEndian<uint8_t>(header + 4);
    // Bytes 5 and 6 hold the type, low byte first: 02 00 gives 2, FB_GROUP. A number up to 32
    // without an enumerator, such as 13, passes through unchanged, so callers must expect values
    // outside the named ones.
    const uint16_t type = LoadLittleEndian<uint16_t>(header + 5);
    if (version != 1 || type > 32)
        return FB_UNKNOWN;
    return static_cast<FileBlocType>(type);
}

}  // namespace

FileBlocRead::FileBlocRead(FILE* file, FileBlocType& type) : m_Start(0), m_File(file), m_Stream(nullptr), m_Length(0)
{
    // Set first, so that each early return below reports a failed read.
    type = FB_READ_ERROR;
    const off_t at = file ? ::ftello(file) : -1;
    if (at < 0)
        return;
    m_Start = at;
    unsigned char header[HeaderSize];
    if (std::fread(header, 1, HeaderSize, file) != HeaderSize)
        return;
    m_Length = LoadLittleEndian<uint32_t>(header);
    type = Decode(header);
}

FileBlocRead::FileBlocRead(ReadWrite* stream, FileBlocType& type)
    : m_Start(0), m_File(nullptr), m_Stream(stream), m_Length(0)
{
    type = FB_READ_ERROR;
    try {
        if (!stream || !stream->m_GetPos || stream->m_GetPos(*stream, m_Start) != 0)
            return;
        unsigned char header[HeaderSize];
        if (stream->ReadNext(header, HeaderSize) != 0)
            return;
        m_Length = LoadLittleEndian<uint32_t>(header);
        type = Decode(header);
    } catch (...) {
        type = FB_READ_ERROR;
    }
}

int FileBlocRead::SkipToEnd()
{
    // A length of 0 means the header was not read or its block was never closed.
    if (m_Length == 0)
        return 1;
    // The length is unsigned: a block of 2 GiB or more lies ahead, not behind.
    const int64_t end = End();
    if (m_File)
        return ::fseeko(m_File, static_cast<off_t>(end), SEEK_SET) == 0 ? 0 : 1;
    if (m_Stream && m_Stream->m_SetPos)
        return m_Stream->m_SetPos(*m_Stream, end) == 0 ? 0 : 1;
    return 1;
}

long FileBlocRead::ReadString(VtnString& text, ReadWrite* stream)
{
    if (!stream)
        return 1;
    try {
        return stream->ReadString(text, nullptr) == 0 ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

long FileBlocRead::ReadString(VtnString& text, FILE* file)
{
    ReadWrite stream = ReadWrite::OnFile(file);
    return ReadString(text, &stream);
}

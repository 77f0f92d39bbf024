/*
 * Frames data in a stream as chunks headed by a length, a version and a type. BeginWrite leaves a
 * zero length, and EndWrite returns to fill it in once the content is written, so the stream must
 * be able to report and set its position. BeginRead takes the header back, and Skip uses the
 * length to jump behind the chunk.
 */
#include "core/runtime/BinChunk.h"

#include <limits>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"

namespace {

bool GetPos(ReadWrite& stream, int64_t& position)
{
    // A missing callback, a non-zero result and an exception all come back as false, so callers
    // have a single failure to handle.
    if (!stream.m_GetPos)
        return false;
    try {
        return stream.m_GetPos(stream, position) == 0;
    } catch (...) {
        return false;
    }
}

bool SetPos(ReadWrite& stream, int64_t position)
{
    if (!stream.m_SetPos)
        return false;
    try {
        return stream.m_SetPos(stream, position) == 0;
    } catch (...) {
        return false;
    }
}

bool KnownType(int16_t type)
{
    // Negative codes are excluded, so the results -1 and -2 of BeginRead cannot be mistaken for a
    // type.
    return (type >= 0 && type <= 11) || (type >= 51 && type <= 75);
}

}  // namespace

BinChunk::BinChunk() : m_Start(0), m_Stream(nullptr), m_Length(0) {}

void BinChunk::BeginWrite(ReadWrite& stream, short type)
{
    // The stream is stored only once the position is known, so EndWrite does nothing after a
    // failure here.
    m_Stream = nullptr;
    if (!GetPos(stream, m_Start))
        throw E_FileError();
    m_Stream = &stream;
    const int32_t placeholder = 0;
    const uint8_t version = 1;
    const int16_t code = type;
    if (stream.WriteNext(&placeholder, 4) != 0 || stream.WriteNext(&version, 1) != 0 ||
        stream.WriteNext(&code, 2) != 0)
        throw E_PrematureEOF();
}

void BinChunk::EndWriteAfterFailure()
{
    // Exceptions stop here, so a failure already being handled is not replaced by a second one.
    try {
        EndWrite();
    } catch (...) {
    }
}

void BinChunk::EndWrite()
{
    if (!m_Stream)
        return;
    ReadWrite& stream = *m_Stream;
    int64_t end;
    if (!GetPos(stream, end))
        return;
    // A length that the int32 field cannot hold would frame the chunk wrong
    // and lose every chunk after it on reading.
    const int64_t length = end - m_Start;
    if (length < HeaderSize || length > std::numeric_limits<int32_t>::max())
        throw E_FileError();
    // The length counts from the start of the header. A chunk from 100 to 150 gets 50 written at
    // 100, and then the position goes back to 150 so that later writes follow the chunk.
    if (!SetPos(stream, m_Start))
        return;
    const int32_t field = static_cast<int32_t>(length);
    if (stream.WriteNext(&field, 4) != 0)
        throw E_PrematureEOF();
    if (!SetPos(stream, end))
        throw E_FileError();
}

void BinChunk::BeginRead(ReadWrite& stream, short* type)
{
    m_Stream = nullptr;
    m_Length = 0;
    // -2 means that the header could not be read, -1 that it was read but its version, type or
    // length is not accepted.
    short result = -2;
    if (GetPos(stream, m_Start)) {
        m_Stream = &stream;
        int32_t length;
        uint8_t version;
        if (stream.ReadNext(&length, 4) == 0 && stream.ReadNext(&version, 1) == 0) {
            // The length is kept even for a version or type that is not accepted, so that Skip can
            // still pass over the chunk.
            m_Length = length;
            if (version != 1) {
                result = -1;
            } else {
                int16_t code;
                if (stream.ReadNext(&code, 2) == 0)
                    result = KnownType(code) ? code : -1;
            }
            // A length that does not even cover the header frames nothing.
            if (result != -2 && length < HeaderSize)
                result = -1;
        }
    }
    if (type)
        *type = result;
}

long BinChunk::Skip()
{
    if (!m_Stream || m_Length < HeaderSize)
        return 1;
    return SetPos(*m_Stream, m_Start + m_Length) ? 0 : 1;
}

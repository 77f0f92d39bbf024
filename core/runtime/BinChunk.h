#pragma once
// BinChunk: the framing of one entity chunk in a ReadWrite stream. A chunk
// starts with a 7-byte header: the int32 total length (header included),
// the version byte 1 and the int16 type code; the body follows.
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

struct ReadWrite;

class VTNCORE_API BinChunk {
public:
    enum { HeaderSize = 7 };

    BinChunk();

    // Writes a header with a length placeholder. Raises E_FileError when the
    // position cannot be read, E_PrematureEOF on a short write.
    void BeginWrite(ReadWrite& stream, short type);
    // Writes the chunk's length into its header and returns to the end. No
    // effect without a header begun or when the position cannot be read or
    // set back; E_PrematureEOF on a short write, E_FileError when the chunk
    // has grown beyond what the length field holds or the end cannot be
    // reached again.
    void EndWrite();
    // EndWrite after a failed body: the header is completed so that a reader
    // can still pass the chunk, and a further failure is swallowed so that
    // the first one is what the caller reports.
    void EndWriteAfterFailure();

    // Reads a header. type: the code (0 to 11 and 51 to 75), -1 for a
    // version, a type or a length this code does not know, -2 when the data
    // ends. Raises nothing.
    void BeginRead(ReadWrite& stream, short* type);
    // Moves past the chunk read by BeginRead: the set-position result, or 1
    // when there is nothing to skip (no header, or a length shorter than the
    // header itself, which would lead back into the chunk).
    long Skip();

    int64_t m_Start;         // position of the header's first byte
    ReadWrite* m_Stream;     // null until the header has been handled
    int32_t m_Length;        // total length read from the header
};

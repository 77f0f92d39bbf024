#pragma once
// FileBlocWrite: opens a typed, length-prefixed block of the project file on
// a C stream or on a binary stream: a 7-byte header (unsigned 32-bit length
// counted from the header's first byte to the block's last, the byte 1, the
// 16-bit type) whose length is patched in when the block closes. Blocks nest.
#include <cstdint>
#include <cstdio>

#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/FileBlocType.h"

struct ReadWrite;

class VTNDCOMP_API FileBlocWrite {
public:
    // Writes the header. E_FileError when the position cannot be read or the
    // header cannot be written (C stream); E_PrematureEOF when the binary
    // stream cannot take it.
    FileBlocWrite(FILE* file, FileBlocType type);
    FileBlocWrite(ReadWrite* stream, FileBlocType type);
    // Closes the block when Close was not called (its result is then lost).
    ~FileBlocWrite();
    FileBlocWrite(const FileBlocWrite&) = delete;
    FileBlocWrite& operator=(const FileBlocWrite&) = delete;

    // Patches the length in and returns to the end: 0 done, 1 failed (a
    // position or the patch could not be moved, or the block is longer than
    // its 32-bit length can say; the view blocks 1 and 30, which readers
    // never skip, then say 0xFFFFFFFF instead). A second call returns the
    // first one's result.
    long Close();

    // The text in the entity stream's string form, narrow when every
    // character fits in 8 bits, else UTF-16; 0 on success.
    static long WriteString(VtnString text, ReadWrite* stream);
    static long WriteString(VtnString text, FILE* file);

    int64_t m_Start;
    FILE* m_File;
    ReadWrite* m_Stream;
    FileBlocType m_Type;

private:
    bool m_Closed;
    long m_Result;
};

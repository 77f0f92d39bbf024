#pragma once
// FileBlocRead: reads a block header of the project file and can move to the
// block's end, which is how readers pass over blocks they do not know. It
// never throws.
#include <cstdint>
#include <cstdio>

#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/FileBlocType.h"

class VTNDCOMP_API FileBlocRead {
public:
    enum : uint32_t { HeaderSize = 7 };

    // type receives the block type (version 1, type <= 32), FB_UNKNOWN for
    // another version or type, FB_READ_ERROR when the header cannot be read.
    FileBlocRead(FILE* file, FileBlocType& type);
    FileBlocRead(ReadWrite* stream, FileBlocType& type);

    // Moves to start + length; 0 on success, 1 when the length is 0, there
    // is no stream or the position cannot be set.
    int SkipToEnd();
    // Position of the byte after the block.
    int64_t End() const { return m_Start + static_cast<int64_t>(m_Length); }
    // True when the length holds at least the header and the block ends
    // within limit (a position after the enclosing block's last byte).
    bool FitsWithin(int64_t limit) const { return m_Length >= HeaderSize && End() <= limit; }

    static long ReadString(VtnString& text, ReadWrite* stream);
    static long ReadString(VtnString& text, FILE* file);
    // One little-endian value of the file; false on a short read (value kept).
    template <class T>
    static bool ReadValue(FILE* file, T& value)
    {
        unsigned char bytes[sizeof(T)];
        if (std::fread(bytes, 1, sizeof(T), file) != sizeof(T))
            return false;
        value = LoadLittleEndian<T>(bytes);
        return true;
    }

    int64_t m_Start;
    FILE* m_File;
    ReadWrite* m_Stream;
    uint32_t m_Length;
};

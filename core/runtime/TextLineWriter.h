#pragma once
// TextLineWriter: the buffered writer of the text mesh formats. Lines end
// with CR LF whatever the text asks ("\n" in a format is written as CR LF),
// every write is checked, and a file that could not be written completely
// does not stay behind: a new file is removed, an appended file is cut back
// to the size it had before.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"

class VTNCORE_API TextLineWriter {
public:
    enum Mode { Create, Append };

    // E_ImpossibleToOpenFile with the name when the file cannot be opened.
    TextLineWriter(const VtnString& file, Mode mode = Create);
    // Without Close (an exception on the way) the output is discarded.
    ~TextLineWriter();
    TextLineWriter(const TextLineWriter&) = delete;
    TextLineWriter& operator=(const TextLineWriter&) = delete;

    // Text whose "\n" become CR LF.
    TextLineWriter& Text(std::string_view text);
    // Bytes as they are (binary records).
    TextLineWriter& Raw(const void* bytes, std::size_t size);
    // printf-style text; "\n" become CR LF.
    TextLineWriter& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A number as "%.15lg" writes it (shortest general form, 15 digits).
    TextLineWriter& Num15(double value);
    TextLineWriter& Int(long value);
    TextLineWriter& Char(char c)
    {
        if (c == '\n')
            return Text("\n");
        m_Buffer.push_back(c);
        return *this;
    }
    TextLineWriter& Eol() { return Text("\n"); }

    // Flushes and closes; E_FileError (the output discarded) when any write
    // failed.
    void Close();
    // Closes and discards the output; for callers that give up.
    void Discard();
    const std::string& Path() const { return m_Path; }

private:
    void Flush(bool force);

    VtnString m_File;
    std::string m_Path;
    FILE* m_Out = nullptr;
    Mode m_Mode;
    long long m_StartSize = 0;
    bool m_Failed = false;
    std::string m_Buffer;
};

// Closes f (when open) and removes path when it names a regular file; used
// by writers that fail so that no half-written file stays.
VTNCORE_API void MeshDiscardFile(FILE*& f, const std::string& path);

#pragma once
// TextLineReader: a text file walked line by line. Readers of the text
// formats parse here instead of through working files: lines end with CR LF,
// LF or CR, and no line length limit can be overrun. A file is read through
// a bounded window that slides along it (it grows only to hold a line longer
// than itself), so a large file costs little memory, and a file shortened
// by another process while it is read gives E_PrematureEOF rather than a
// fault. Text() reads the whole file into memory for the parsers that need
// it all at once. Number helpers read the forms scanf's "%lg" and "%d"
// accept, without its locale and without copying.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnFileReader.h"

class VTNCORE_API TextLineReader {
public:
    // Opens the file (a pipe or a device is read to its end at once);
    // E_ImpossibleToOpenFile with its name when it cannot be opened or read.
    explicit TextLineReader(const VtnString& file);
    // Text already in memory.
    TextLineReader(std::string text, const VtnString& name);
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // The next line without its end; false at the end of the text. The line
    // number of the line returned is Line() (from 1). The view stays valid
    // until the next call of Next, SkipTo, Rewind or Text (for ever once
    // Text has been called). E_PrematureEOF with the name when the file
    // ends before the size it had when it was opened; E_FileError when it
    // cannot be read.
    bool Next(std::string_view& line);
    long Line() const { return m_Line; }
    // Bytes consumed so far, line ends included.
    std::size_t Position() const { return m_At; }
    // The size of the text (of the file when it was opened); what grows
    // after the opening is not read.
    std::size_t Size() const { return m_Size; }
    // Moves forward to the start of the line holding position (counting
    // the lines passed); nothing when already there or beyond.
    void SkipTo(std::size_t position);
    void Rewind();
    // The next run of whole lines from Position() on, about size bytes
    // (more when one line is longer; the rest at once when the text is held
    // whole), ending after a line end or at the end of the text; false at
    // the end. For parsers that share a large text among workers; lines are
    // not counted. The view lives as Next's does.
    bool NextBlock(std::string_view& block, std::size_t size);
    // The whole text, read into memory on the first call (the errors of
    // Next); positions are offsets into it.
    std::string_view Text();
    const VtnString& Name() const { return m_Name; }

    // Number parsing on a view, advancing it. Leading blanks (spaces, tabs)
    // are skipped; false (view unchanged) when no number starts there.
    static bool ReadDouble(std::string_view& s, double& value);
    static bool ReadLong(std::string_view& s, long& value);
    static void SkipBlanks(std::string_view& s);
    // The first run of non-blank characters.
    static std::string_view FirstToken(std::string_view s);
    static bool StartsWith(std::string_view s, std::string_view prefix)
    {
        return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
    }

private:
    // The line starting at m_At: its first character (null at the end of
    // the text), its length and the position after its end.
    const char* LineAt(std::size_t& length, std::size_t& next);
    // Keeps the bytes from m_At on and reads what follows them, growing the
    // window when it is full.
    void Fill();

    VtnFileReader m_File;
    std::string m_Own;              // the whole text, once held
    std::unique_ptr<char[]> m_Window;
    std::size_t m_Capacity = 0;
    const char* m_Data = nullptr;   // the bytes held, from m_DataAt on
    std::size_t m_DataAt = 0;
    std::size_t m_DataSize = 0;
    bool m_Complete = false;        // the bytes held reach the end
    bool m_Whole = false;           // m_Own holds the whole text
    std::size_t m_Size = 0;
    std::size_t m_NoLfBefore = 0;   // no LF from m_At up to here
    VtnString m_Name;
    std::size_t m_At = 0;
    long m_Line = 0;
};

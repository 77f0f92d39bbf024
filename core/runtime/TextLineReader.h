#pragma once
// TextLineReader: a text mesh file held in memory and walked line by line.
// Readers of the text formats parse here instead of through working files:
// the whole file is read once, lines end with CR LF, LF or CR, and no line
// length limit can be overrun. Number helpers read the forms scanf's "%lg"
// and "%d" accept, without its locale and without copying.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnFileView.h"

class VTNCORE_API TextLineReader {
public:
    // The whole file (mapped when it is a regular file, else read);
    // E_ImpossibleToOpenFile with its name when it cannot be opened or read.
    explicit TextLineReader(const VtnString& file);
    // Text already in memory.
    TextLineReader(std::string text, const VtnString& name);
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // The next line without its end; false at the end of the text. The line
    // number of the line returned is Line() (from 1).
    bool Next(std::string_view& line);
    long Line() const { return m_Line; }
    // Bytes consumed so far, line ends included.
    std::size_t Position() const { return m_At; }
    std::size_t Size() const { return m_Text.size(); }
    // Moves forward to the start of the line holding position (counting
    // the lines passed); nothing when already there or beyond.
    void SkipTo(std::size_t position);
    void Rewind()
    {
        m_At = 0;
        m_Line = 0;
    }
    std::string_view Text() const { return m_Text; }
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
    VtnFileView m_View;
    std::string m_Own;
    std::string_view m_Text;
    VtnString m_Name;
    std::size_t m_At = 0;
    long m_Line = 0;
};

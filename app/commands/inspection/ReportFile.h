#pragma once
// ReportFile: the text file a report is written to, and the cell texts the
// reports share. The text is UTF-16LE after a byte-order mark (FF FE),
// gathered in blocks, every write checked. It goes to a replacement file
// beside the target and takes the target's place only on Commit, so a
// report that fails (or is dropped before Commit) leaves no file, and an
// existing one as it was. The bytes go straight to the descriptor with
// their write-back started as they go, so the final sync is short, and
// the report it replaces is freed off the caller's time.
#include <cstdio>
#include <memory>
#include <string>

#include "app/commands/inspection/ReportText.h"

class VtnSyncedWriter;

class ReportFile {
public:
    ReportFile();
    // Removes the replacement when Commit was not reached.
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Opens the replacement beside path and writes the byte-order mark;
    // false when it cannot be made.
    bool Open(const std::string& path);
    // Text in UTF-8.
    void Put(const std::string& utf8) { m_Text.Put(utf8); Spill(); }
    // Bytes already in UTF-16LE.
    void Bytes(const std::string& bytes) { m_Text.Bytes(bytes); Spill(); }
    void Raw(const char* bytes, size_t n) { m_Text.Raw(bytes, n); Spill(); }
    // ASCII text, one byte a unit.
    void Ascii(const char* text, size_t n) { m_Text.Ascii(text, n); Spill(); }
    void Ascii(char ch) { m_Text.Ascii(ch); Spill(); }
    void Integer(long value) { m_Text.Integer(value); Spill(); }
    // A number with "%.3f", its "." replaced by mark.
    void Decimal(double value, char mark) { m_Text.Decimal(value, mark); Spill(); }
    // What was put so far handed to the file, then bytes (UTF-16LE) written
    // straight after it. Another thread may write this way while the
    // caller leaves the file alone.
    bool Write(const char* bytes, size_t n);
    bool Ok() const { return m_Ok; }
    // Everything written, the file closed and moved onto the target; false
    // (no replacement left) when any step failed.
    bool Commit();

    // "%.3f" of value into out (at least 400 bytes), without "-0.000";
    // returns its length.
    static size_t Number(double value, char* out) { return ReportText::Number(value, out); }
    // The separator and decimal mark of a CSV format 0..3 (others: 0).
    static char Separator(int csvFormat);
    static char DecimalMark(int csvFormat);
    // A text cell: guarded against formulas (a leading ' before = + - @,
    // TAB or CR) unless guard is false, quoted when it holds the
    // separator, a quote, CR or LF.
    static std::string CsvText(const std::string& text, char separator, bool guard = true);
    // A number cell: its "." replaced by mark.
    static std::string CsvNumber(const std::string& number, char mark);
    // & < > " as entities.
    static std::string EscapeHtml(const std::string& text);
    // UTF-8 to UTF-16LE bytes.
    static std::string Utf16(const std::string& utf8) { return ReportText::Utf16(utf8); }
    // The extension of a path (after the last '.' of the name after the
    // last '/' or '\'), lower case.
    static std::string Extension(const std::string& path);
    // An HTML report page up to its tables, and from them to its end: with
    // a header or footer body a full-height table of three rows (header,
    // tables, footer), else the plain page.
    static std::string FrameOpening(const std::string& header, const std::string& footer);
    static std::string FrameClosing(const std::string& header, const std::string& footer);

private:
    static constexpr size_t kBlock = 1 << 20;
    void Spill()
    {
        if (m_Block.size() >= kBlock)
            Flush();
    }
    void Flush();
    FILE* m_File = nullptr;
    std::unique_ptr<VtnSyncedWriter> m_Sink;
    std::string m_Target, m_Replacement;
    std::string m_Block;
    ReportText m_Text{m_Block};
    bool m_Ok = false;
};

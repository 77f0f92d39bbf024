#pragma once
// ReportFile: the text file a report is written to, and the cell texts the
// reports share. The text is UTF-16LE after a byte-order mark (FF FE),
// gathered in blocks, every write checked. It goes to a replacement file
// beside the target and takes the target's place only on Commit, so a
// report that fails (or is dropped before Commit) leaves no file, and an
// existing one as it was.
#include <cstdio>
#include <string>
#include <vector>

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
    void Put(const std::string& utf8) { Bytes(Utf16(utf8)); }
    // Bytes already in UTF-16LE.
    void Bytes(const std::string& bytes) { Raw(bytes.data(), bytes.size()); }
    void Raw(const char* bytes, size_t n);
    // ASCII text, one byte a unit.
    void Ascii(const char* text, size_t n);
    void Ascii(char ch);
    void Integer(long value);
    // A number with "%.3f", its "." replaced by mark.
    void Decimal(double value, char mark);
    bool Ok() const { return m_Ok; }
    // Everything written, the file closed and moved onto the target; false
    // (no replacement left) when any step failed.
    bool Commit();

    // "%.3f" of value into out (at least 400 bytes), without "-0.000";
    // returns its length.
    static size_t Number(double value, char* out);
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
    static std::string Utf16(const std::string& utf8);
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
    void Flush();
    void Write(const char* bytes, size_t n);
    FILE* m_File = nullptr;
    std::string m_Target, m_Replacement;
    std::vector<char> m_Block;
    size_t m_Used = 0;
    bool m_Ok = false;
};

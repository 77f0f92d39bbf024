/*
 * Gathers report text in a memory block and flushes it to disk when the next text does not fit.
 * Integer and Decimal format into a local buffer and pass it to Ascii, while Put and Bytes go
 * through Raw; both routes fill the same block, which Flush hands to Write. The order must be
 * Open, text, Commit, since the block gets its size in Open and the target is replaced only in
 * Commit. The static helpers for cells, encoding and page frames touch no object state and need no
 * open file.
 */
#include "app/commands/inspection/ReportFile.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/system/VtnCommitFile.h"
#include "platform/system/VtnReplacementFile.h"

ReportFile::ReportFile() = default;

ReportFile::~ReportFile()
{
    // The stream is closed first, since some systems refuse to remove an open file.
    if (m_File)
        std::fclose(m_File);
    if (!m_Replacement.empty())
        std::remove(m_Replacement.c_str());
}

bool ReportFile::Open(const std::string& path)
{
    // One object writes one report at a time. A name left from a failed attempt also blocks a
    // second Open, so the destructor still knows which file to remove.
    if (m_File || !m_Replacement.empty())
        return false;
    std::string replacement;
    if (!VtnCreateReplacementFile(path, replacement))
        return false;
    // Stored before the stream is opened, so that the file just made is removed even when opening
    // it fails.
    m_Replacement = replacement;
    m_File = VtnOpenBinaryStream(replacement, "wb");
    if (!m_File)
        return false;
    m_Target = path;
    m_Block.resize(kBlock);
    m_Used = 0;
    m_Ok = true;
    Raw("\xFF\xFE", 2);
    return true;
}

void ReportFile::Raw(const char* bytes, size_t n)
{
    // Flushing before the oversized case keeps the order: what is already gathered reaches the
    // file ahead of bytes that bypass the block.
    if (m_Used + n > kBlock) {
        Flush();
        if (n > kBlock) {
            Write(bytes, n);
            return;
        }
    }
    if (m_Block.empty())
        return;
    std::memcpy(m_Block.data() + m_Used, bytes, n);
    m_Used += n;
}

void ReportFile::Ascii(const char* text, size_t n)
{
    if (m_Used + 2 * n > kBlock)
        Flush();
    // Text of more than 524288 characters would outgrow a whole block once widened, so it goes
    // through Raw, which can write around the block.
    if (2 * n > kBlock) {
        Bytes(Utf16(std::string(text, n)));
        return;
    }
    if (m_Block.empty())
        return;
    char* to = m_Block.data() + m_Used;
    for (size_t i = 0; i < n; ++i) {
        to[2 * i] = text[i];
        to[2 * i + 1] = 0;
    }
    m_Used += 2 * n;
}

void ReportFile::Ascii(char ch) { Ascii(&ch, 1); }

void ReportFile::Integer(long value)
{
    char buffer[24];
    Ascii(buffer, static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer));
}

void ReportFile::Decimal(double value, char mark)
{
    char buffer[400];
    const size_t n = Number(value, buffer);
    if (mark != '.')
        for (size_t i = 0; i < n; ++i)
            if (buffer[i] == '.')
                buffer[i] = mark;
    Ascii(buffer, n);
}

void ReportFile::Flush()
{
    Write(m_Block.data(), m_Used);
    m_Used = 0;
}

void ReportFile::Write(const char* bytes, size_t n)
{
    // The first failure sticks: once m_Ok is false nothing more is written, and later good calls
    // cannot hide the loss from Commit.
    if (!m_File)
        m_Ok = false;
    else if (m_Ok && n && std::fwrite(bytes, 1, n, m_File) != n)
        m_Ok = false;
}

bool ReportFile::Commit()
{
    if (!m_File)
        return false;
    Flush();
    // Read after Flush, because the last block may be the one that fails.
    const bool written = m_Ok;
    const bool closed = VtnCommitAndClose(m_File);
    // Dropped whatever the result, so the destructor does not close the stream twice.
    m_File = nullptr;
    if (!closed || !written || !VtnReplaceFile(m_Replacement, m_Target))
        return false;  // the destructor removes the replacement
    // An empty name tells the destructor that there is nothing to remove and lets Open start
    // another report.
    m_Replacement.clear();
    return true;
}

// A number as "%.3f" would give it (to_chars rounds the exact binary value
// as printf does), into out; returns its length.
size_t ReportFile::Number(double value, char* out)
{
    // Coordinates carry float noise: no "-0.000" for a zero difference.
    if (value > -0.0005 && value < 0.0005)
        value = 0.0;
    // Thousandths as an integer unless the product falls near a half (its
    // rounding error is below 1e-4 here), where only the exact binary
    // value decides: those, and huge values, go the long way.
    const double scaled = value * 1000.0;
    if (scaled > -1e12 && scaled < 1e12) {
        // floor goes down for negative values too, so fraction is never negative: -1.2346 scales
        // to -1234.6, giving below -1235 and fraction 0.4, hence -1235 thousandths and "-1.235".
        const double below = std::floor(scaled), fraction = scaled - below;
        if (std::fabs(fraction - 0.5) > 1e-3) {
            long long thousandths = static_cast<long long>(fraction > 0.5 ? below + 1.0 : below);
            if (thousandths != 0) {
                char* at = out;
                if (thousandths < 0) {
                    *at++ = '-';
                    thousandths = -thousandths;
                }
                at = std::to_chars(at, at + 24, thousandths / 1000).ptr;
                const int rest = static_cast<int>(thousandths % 1000);
                at[0] = '.';
                at[1] = static_cast<char>('0' + rest / 100);
                at[2] = static_cast<char>('0' + rest / 10 % 10);
                at[3] = static_cast<char>('0' + rest % 10);
                return static_cast<size_t>(at + 4 - out);
            }
        }
    }
    if (!std::isfinite(value))
        return static_cast<size_t>(std::snprintf(out, 64, "%.3f", value));
    const std::to_chars_result r = std::to_chars(out, out + 400, value, std::chars_format::fixed, 3);
    return static_cast<size_t>(r.ptr - out);
}

// No format uses one character as both separator and decimal mark: 1 pairs ';' with ',' and 3
// pairs a tab with ','. A number from CsvNumber therefore needs no quotes.
char ReportFile::Separator(int f) { return f == 1 ? ';' : (f == 2 || f == 3) ? '\t' : ','; }

char ReportFile::DecimalMark(int f) { return (f == 1 || f == 3) ? ',' : '.'; }

std::string ReportFile::CsvText(const std::string& text, char separator, bool guard)
{
    std::string cell = text;
    // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =1;2 with
    // ';' as separator becomes "'=1;2".
    if (guard && !cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' || cell[0] == '\t' ||
                          cell[0] == '\r'))
        cell.insert(cell.begin(), '\'');
    if (cell.find_first_of(std::string(1, separator) + "\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char ch : cell) {
        // A quote inside a quoted cell is doubled: a"b is written as "a""b".
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

std::string ReportFile::CsvNumber(const std::string& number, char mark)
{
    std::string cell = number;
    if (mark != '.')
        for (char& ch : cell)
            if (ch == '.')
                ch = mark;
    return cell;
}

std::string ReportFile::EscapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // A single pass over the source, so the & of an entity just added is not escaped again.
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string ReportFile::Utf16(const std::string& utf8)
{
    // Decoded here: the rows are mostly ASCII and this runs once a line.
    std::string bytes;
    bytes.reserve(utf8.size() * 2);
    auto unit = [&bytes](unsigned u) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>((u >> 8) & 0xFF);
    };
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // A lead byte that fits no form, or a sequence cut off by the end of the text, yields
        // U+FFFD and consumes one byte.
        unsigned cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < n) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < n) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < n) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            len = 4;
        }
        // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper ten bits
        // give 0xD83D and lower ten 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += len;
    }
    return bytes;
}

std::string ReportFile::Extension(const std::string& path)
{
    // The folder is cut off first so that a dot in it does not count: a.b/Report.HTM gives htm. A
    // name without a dot comes back whole.
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}


std::string ReportFile::FrameOpening(const std::string& header, const std::string& footer)
{
    // FrameClosing makes the same test, so both need the same two strings; otherwise the table
    // opened here would not be closed.
    if (header.empty() && footer.empty())
        return "<HTML>\n\t<body>\n";
    return "<HTML>\n\t<body>\n\t\t<table height=\"100%\" cellSpacing=\"0\" width=\"100%\" border=\"0\">\n"
           "\t\t\t<tr vAlign=\"top\">\n\t\t\t\t<td>\n" +
           header + "\t\t\t\t</td>\n\t\t\t</tr>\n\t\t\t<tr vAlign=\"top\">\n\t\t\t\t<td>\n";
}

std::string ReportFile::FrameClosing(const std::string& header, const std::string& footer)
{
    if (header.empty() && footer.empty())
        return "\t</body>\n</HTML>";
    return "\t\t\t\t</td>\n\t\t\t</tr>\n\t\t\t<tr vAlign=\"bottom\">\n\t\t\t\t<td>\n" + footer +
           "\t\t\t\t</td>\n\t\t\t</tr>\n\t\t</table>\n\t</body>\n</HTML>";
}

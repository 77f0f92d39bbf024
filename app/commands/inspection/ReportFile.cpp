#include "app/commands/inspection/ReportFile.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/system/VtnCommitFile.h"
#include "platform/system/VtnReplacementFile.h"
#include "platform/system/VtnSyncedWriter.h"

ReportFile::ReportFile() = default;

ReportFile::~ReportFile()
{
    m_Sink.reset();
    if (m_File)
        std::fclose(m_File);
    if (!m_Replacement.empty())
        std::remove(m_Replacement.c_str());
}

bool ReportFile::Open(const std::string& path)
{
    if (m_File || !m_Replacement.empty())
        return false;
    std::string replacement;
    if (!VtnCreateReplacementFile(path, replacement))
        return false;
    m_Replacement = replacement;
    m_File = VtnOpenBinaryStream(replacement, "wb");
    if (!m_File)
        return false;
    // Straight to the descriptor: the stream's buffer stays empty.
    m_Sink = std::make_unique<VtnSyncedWriter>(m_File);
    m_Target = path;
    m_Block.clear();
    m_Block.reserve(kBlock + 4096);
    m_Ok = true;
    Raw("\xFF\xFE", 2);
    return true;
}

void ReportFile::Flush()
{
    if (!m_Block.empty()) {
        if (!m_Sink)
            m_Ok = false;
        else if (m_Ok && !m_Sink->Write(m_Block.data(), m_Block.size()))
            m_Ok = false;
    }
    m_Block.clear();
}

bool ReportFile::Write(const char* bytes, size_t n)
{
    Flush();
    if (m_Ok && n && !m_Sink->Write(bytes, n))
        m_Ok = false;
    return m_Ok;
}

bool ReportFile::Commit()
{
    if (!m_File)
        return false;
    Flush();
    const bool written = m_Ok;
    m_Sink.reset();
    const bool closed = VtnCommitAndClose(m_File);
    m_File = nullptr;
    // The former report, often as large, is freed off the caller's time.
    if (!closed || !written || !VtnReplaceFile(m_Replacement, m_Target, true))
        return false;  // the destructor removes the replacement
    m_Replacement.clear();
    return true;
}

char ReportFile::Separator(int f) { return f == 1 ? ';' : (f == 2 || f == 3) ? '\t' : ','; }

char ReportFile::DecimalMark(int f) { return (f == 1 || f == 3) ? ',' : '.'; }

std::string ReportFile::CsvText(const std::string& text, char separator, bool guard)
{
    std::string cell = text;
    if (guard && !cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' || cell[0] == '\t' ||
                          cell[0] == '\r'))
        cell.insert(cell.begin(), '\'');
    if (cell.find_first_of(std::string(1, separator) + "\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char ch : cell) {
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

std::string ReportFile::Extension(const std::string& path)
{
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

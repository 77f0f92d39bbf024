#include "app/commands/inspection/InspectionReport.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnCommitFile.h"
#include "platform/system/VtnReplacementFile.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/document/CIniFile.h"
#include "scene/document/Preference.h"

namespace {

const CmdTextEntry kTexts[] = {
    {353, "Undefined"},
    {417, "Measurement point not compensated."},
    {418, "Projection on surface"},
    {419, "Projection on Curve"},
    {420, "Projection on vertex"},
    {533, "Projection on segment"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

const char* const kSuffixes[InspectionReport::ColumnCount] = {"NUM",    "REF_X",  "REF_Y",  "REF_Z",
                                                              "MEAS_X", "MEAS_Y", "MEAS_Z", "DEV_X",
                                                              "DEV_Y",  "DEV_Z",  "DEV_TOT", "COMMENT"};

constexpr float kUndefined = 1e37f;

std::string Number(double value)
{
    // Coordinates carry float noise: no "-0.000" for a zero difference.
    if (value > -0.0005 && value < 0.0005)
        value = 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

std::string KindText(float kind)
{
    if (kind == 0.0f)
        return Text(418);
    if (kind == 1.0f)
        return Text(419);
    if (kind == 2.0f)
        return Text(420);
    if (kind == 3.0f)
        return Text(353);
    if (kind == 4.0f)
        return Text(533);
    return {};
}

// Every write checked; the text goes out as UTF-16LE.
class Out {
public:
    explicit Out(FILE* file) : m_File(file) {}
    void Put(const std::string& utf8)
    {
        if (!m_Ok)
            return;
        const std::string bytes = InspectionReport::Utf16(utf8);
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_File) != bytes.size())
            m_Ok = false;
    }
    void Raw(const char* bytes, size_t n)
    {
        if (m_Ok && std::fwrite(bytes, 1, n, m_File) != n)
            m_Ok = false;
    }
    bool Ok() const { return m_Ok; }

private:
    FILE* m_File;
    bool m_Ok = true;
};

struct Row {
    long number;
    GPointDouble a, b;
    float kind, deviation;
    bool undefined;
};

Row MakeRow(GCloud& a, GCloud& b, unsigned long i)
{
    const GPointDoubleCol pa = a.GetPoint(i), pb = b.GetPoint(i);
    Row row;
    row.number = static_cast<long>(i) + 1;
    row.a = pa;
    row.b = pb;
    row.kind = pa.color.GetValueF();
    row.deviation = pb.color.GetValueF();
    row.undefined = !(row.deviation < kUndefined);
    return row;
}

void WriteCsvRow(Out& out, const Row& r, char sep, char mark)
{
    const std::string s(1, sep);
    std::string line = std::to_string(r.number) + s;
    auto num = [&](double v) { line += InspectionReport::CsvNumber(Number(v), mark) + s; };
    auto text = [&](const std::string& t) { line += InspectionReport::CsvText(t, sep) + s; };
    if (r.undefined) {
        text(Text(353));
        line += s + s;
    } else {
        num(r.a.x);
        num(r.a.y);
        num(r.a.z);
    }
    num(r.b.x);
    num(r.b.y);
    num(r.b.z);
    if (r.undefined) {
        text(Text(417));
        line += s + s;
        text(Text(353));
    } else {
        num(r.b.x - r.a.x);
        num(r.b.y - r.a.y);
        num(r.b.z - r.a.z);
        num(r.deviation);
    }
    line += InspectionReport::CsvText(KindText(r.kind), sep) + "\n";
    out.Put(line);
}

}  // namespace

InspectionReport::Layout::Layout()
{
    const char* titles[ColumnCount] = {"N\xC2\xB0",  "Ref. X",  "Ref. Y",  "Ref. Z", "Meas. X", "Meas. Y",
                                       "Meas. Z", "Dev. X",  "Dev. Y",  "Dev. Z", "Dev.",    "Comment"};
    for (int c = 0; c < ColumnCount; ++c) {
        this->titles[c] = titles[c];
        widths[c] = c == Num ? 40 : c == Comment ? 140 : 55;
    }
}

InspectionReport::Layout InspectionReport::Layout::Load()
{
    Layout layout;
    const int language = PrefGlobal.m_Language >= 0 && PrefGlobal.m_Language < 26 ? PrefGlobal.m_Language : 0;
    const std::string section = std::string("DlgLabelPrint") + static_cast<char>('A' + language);
    CIniFile ini{VtnString::FromUtf8(section.c_str())};
    for (int c = 0; c < ColumnCount; ++c) {
        const std::string title = std::string("m_TitleVAL_") + kSuffixes[c];
        const std::string width = std::string("m_WidthVAL_") + kSuffixes[c];
        const VtnString def = VtnString::FromUtf8(layout.titles[c].c_str());
        layout.titles[c] = ini.Load(VtnString::FromUtf8(title.c_str()), def.m_Wide, 5).ToUtf8();
        const long w = ini.Load(VtnString::FromUtf8(width.c_str()), static_cast<long>(layout.widths[c]), 5);
        layout.widths[c] = w >= 0 && w < 100000 ? static_cast<int>(w) : layout.widths[c];
    }
    CIniFile setup{VtnString(u"DlgPrintSetupVal")};
    const VtnString font = VtnString::FromUtf8(layout.fontName.c_str());
    layout.fontName = setup.Load(VtnString(u"m_FontName"), font.m_Wide, 5).ToUtf8();
    layout.fontNb = static_cast<int>(setup.Load(VtnString(u"m_FontNb"), static_cast<long>(layout.fontNb), 5));
    layout.textHeight = static_cast<int>(setup.Load(VtnString(u"m_TextHeigth"), static_cast<long>(layout.textHeight), 5));
    layout.gridLines = static_cast<int>(setup.Load(VtnString(u"m_GridLines"), static_cast<long>(layout.gridLines), 5));
    return layout;
}

char InspectionReport::Separator(int f) { return f == 1 ? ';' : (f == 2 || f == 3) ? '\t' : ','; }

char InspectionReport::DecimalMark(int f) { return (f == 1 || f == 3) ? ',' : '.'; }

std::string InspectionReport::CsvText(const std::string& text, char separator)
{
    std::string cell = text;
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' || cell[0] == '\t' ||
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

std::string InspectionReport::CsvNumber(const std::string& number, char mark)
{
    std::string cell = number;
    if (mark != '.')
        for (char& ch : cell)
            if (ch == '.')
                ch = mark;
    return cell;
}

std::string InspectionReport::EscapeHtml(const std::string& text)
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

std::string InspectionReport::Utf16(const std::string& utf8)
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

std::string InspectionReport::Extension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}

InspectionReport::Result InspectionReport::Write(GCloud& a, GCloud& b, const std::string& path, bool includeUndefined,
                                                 int csvFormat, const Layout& layout, const AskBig& askBig)
{
    const unsigned long n = a.GetNumber();
    if (n != b.GetNumber())
        return CountMismatch;
    const std::string ext = Extension(path);
    const bool csv = ext == "csv";
    if (!csv && ext != "htm" && ext != "html")
        return BadExtension;
    unsigned long step = 1;
    if (!csv && n > 1200) {
        const int answer = askBig ? askBig() : IDIGNORE;
        if (answer == IDABORT)
            return Aborted;
        if (answer == IDRETRY)
            step = n / 600;
    }
    std::string replacement;
    if (!VtnCreateReplacementFile(path, replacement))
        return OpenFailed;
    FILE* file = VtnOpenBinaryStream(replacement, "wb");
    if (!file) {
        std::remove(replacement.c_str());
        return OpenFailed;
    }
    Out out(file);
    out.Raw("\xFF\xFE", 2);
    if (csv) {
        const char sep = Separator(csvFormat), mark = DecimalMark(csvFormat);
        std::string header;
        for (int c = 0; c < ColumnCount; ++c)
            header += CsvText(layout.titles[c], sep) + (c + 1 < ColumnCount ? std::string(1, sep) : "\n");
        out.Put(header);
        for (unsigned long i = 0; i < n && out.Ok(); ++i) {
            const Row r = MakeRow(a, b, i);
            if (r.kind == 3.0f && !includeUndefined)
                continue;
            WriteCsvRow(out, r, sep, mark);
        }
    } else {
        const bool framed = !layout.headerBody.empty() || !layout.footerBody.empty();
        out.Put("<HTML>\n\t<body>\n");
        if (framed)
            out.Put("\t\t<table height=\"100%\" cellSpacing=\"0\" width=\"100%\" border=\"0\">\n\t\t\t<tr vAlign=\"top\">\n"
                    "\t\t\t\t<td>\n" +
                    layout.headerBody + "\t\t\t\t</td>\n\t\t\t</tr>\n\t\t\t<tr vAlign=\"top\">\n\t\t\t\t<td>\n");
        out.Put(std::string("\t\t<table width=\"100%\" ") + (layout.gridLines ? "border=\"1\" " : "") +
                "cellPadding=\"2\" cellspacing=\"0\">\n");
        const int* w = layout.widths;
        const int total = w[Num] + 3 * w[RefX] + 3 * w[MeasX] + 3 * w[DevX] + w[DevTot] + w[Comment];
        int percent[ColumnCount];
        for (int c = 0; c < ColumnCount; ++c) {
            const int width = (c >= RefX && c <= RefZ) ? w[RefX] : (c >= MeasX && c <= MeasZ) ? w[MeasX]
                              : (c >= DevX && c <= DevZ)                                    ? w[DevX]
                                                                                            : w[c];
            // No widths at all: equal shares.
            percent[c] = total > 0 ? width * 100 / total : 100 / ColumnCount;
        }
        std::string font = "<font";
        if (layout.fontNb > 0)
            font += " face=\"" + EscapeHtml(layout.fontName) + "\"";
        font += " size=\"" + std::to_string(layout.textHeight) + "\"";
        std::string head = "\t\t\t<tr bordercolor=\"#000000\">\n";
        for (int c = 0; c < ColumnCount; ++c)
            head += "\t\t\t\t<td width=\"" + std::to_string(percent[c]) +
                    (c == Comment ? "%\" align=\"left\">" : "%\" align=\"center\">") + font + "><strong>" +
                    EscapeHtml(layout.titles[c]) + "</strong></font></td>\n";
        out.Put(head + "\t\t\t</tr>\n");
        auto cell = [&](int c, const std::string& text, const char* align) {
            return "\t\t\t\t<td width=\"" + std::to_string(percent[c]) + "%\"  align=\"" + align + "\">" + font + ">" +
                   text + "</font></td>\n";
        };
        auto span = [&](int cols, const std::string& text, const char* align) {
            return "\t\t\t\t<td colspan=\"" + std::to_string(cols) + "\" align=\"" + align + "\">" + font + ">" +
                   EscapeHtml(text) + "</font></td>\n";
        };
        for (unsigned long i = 0; i < n && out.Ok(); i += step) {
            const Row r = MakeRow(a, b, i);
            if (r.kind == 3.0f && !includeUndefined)
                continue;
            std::string row = "\t\t\t<tr bordercolor=\"#999999\">\n" + cell(Num, std::to_string(r.number), "right");
            if (r.undefined) {
                row += span(3, Text(353), "center");
            } else {
                row += cell(RefX, Number(r.a.x), "right") + cell(RefY, Number(r.a.y), "right") +
                       cell(RefZ, Number(r.a.z), "right");
            }
            row += cell(MeasX, Number(r.b.x), "right") + cell(MeasY, Number(r.b.y), "right") +
                   cell(MeasZ, Number(r.b.z), "right");
            if (r.undefined) {
                row += span(3, Text(417), "center") + span(2, Text(353), "left");
            } else {
                const std::string kind = KindText(r.kind);
                row += cell(DevX, Number(r.b.x - r.a.x), "right") + cell(DevY, Number(r.b.y - r.a.y), "right") +
                       cell(DevZ, Number(r.b.z - r.a.z), "right") + cell(DevTot, Number(r.deviation), "right") +
                       cell(Comment, kind.empty() ? "&nbsp;" : EscapeHtml(kind), "left");
            }
            out.Put(row + "\t\t\t</tr>\n");
        }
        out.Put("\t\t</table>\n");
        if (framed)
            out.Put("\t\t\t\t</td>\n\t\t\t</tr>\n\t\t\t<tr vAlign=\"bottom\">\n\t\t\t\t<td>\n" + layout.footerBody +
                    "\t\t\t\t</td>\n\t\t\t</tr>\n\t\t</table>\n\t</body>\n</HTML>");
        else
            out.Put("\t</body>\n</HTML>");
    }
    const bool written = out.Ok();
    if (!VtnCommitAndClose(file) || !written || !VtnReplaceFile(replacement, path)) {
        std::remove(replacement.c_str());
        return WriteFailed;
    }
    return Ok;
}

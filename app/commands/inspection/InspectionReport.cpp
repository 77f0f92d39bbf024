/*
 * Turns two clouds of equal length into a table of compared points, as CSV or as an HTML page.
 * Write checks the counts and the extension, and asks about long pages, before it opens the
 * output. Both forms then run the same kind of loop: MakeRow gathers a point pair, the kind filter
 * may drop it, and the row goes out as ready-made UTF-16LE pieces with numbers written between
 * them. Texts that repeat from row to row are converted ahead of the loop. Commit comes last and
 * decides the result.
 */
#include "app/commands/inspection/InspectionReport.h"

#include <cstring>

#include "app/commands/inspection/ReportFile.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/VtnString.h"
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

// Tails of the settings keys, in the order of the Column enum, since Load indexes them with the
// same c as titles and widths.
const char* const kSuffixes[InspectionReport::ColumnCount] = {"NUM",    "REF_X",  "REF_Y",  "REF_Z",
                                                              "MEAS_X", "MEAS_Y", "MEAS_Z", "DEV_X",
                                                              "DEV_Y",  "DEV_Z",  "DEV_TOT", "COMMENT"};

constexpr float kUndefined = 1e37f;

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

// The slot of a projection kind in the tables made once a report: 0..4,
// 5 for any other value (no text).
int KindSlot(float kind)
{
    // Exact comparison works because a float holds small whole numbers exactly: 3.0 gives slot 3,
    // while 2.5 or a NaN matches none and gives 5.
    for (int k = 0; k < 5; ++k)
        if (kind == static_cast<float>(k))
            return k;
    return 5;
}

struct Row {
    long number;
    GPointDouble a, b;
    float kind, deviation;
    bool undefined;
};

// Reads the pair at index i from both clouds; Write has checked that they are equally long.
// Numbers follow the index, so a skipped row leaves a gap: index 4 is number 5 even if index 3 was
// dropped.
Row MakeRow(GCloud& a, GCloud& b, unsigned long i)
{
    const GPointDoubleCol pa = a.GetPoint(i), pb = b.GetPoint(i);
    Row row;
    row.number = static_cast<long>(i) + 1;
    row.a = pa;
    row.b = pb;
    row.kind = pa.color.GetValueF();
    row.deviation = pb.color.GetValueF();
    // Written as a negated less-than so that a NaN deviation also counts as undefined; a plain >=
    // would let it through as a number.
    row.undefined = !(row.deviation < kUndefined);
    return row;
}

// The fixed parts of a CSV row in UTF-16LE, made once a report.
struct CsvParts {
    char sep, mark;
    std::string undefinedRef;   // "Undefined" and the two empty cells after it, each with its separator
    std::string undefinedDev;   // "not compensated", two empty cells, "Undefined", each with its separator
    std::string kinds[6];       // the comment cell and the line's end
    CsvParts(char separator, char decimalMark) : sep(separator), mark(decimalMark)
    {
        const std::string s(1, sep);
        // The separators stay outside CsvText, which would otherwise quote them as part of the
        // text. One text and three separators fill the three reference columns, so with ';' and
        // the default text the piece reads Undefined;;; and MEAS_X comes next.
        undefinedRef = ReportFile::Utf16(ReportFile::CsvText(Text(353), sep) + s + s + s);
        undefinedDev = ReportFile::Utf16(ReportFile::CsvText(Text(417), sep) + s + s + s +
                                               ReportFile::CsvText(Text(353), sep) + s);
        for (int k = 0; k < 6; ++k)
            kinds[k] = ReportFile::Utf16(
                ReportFile::CsvText(k < 5 ? KindText(static_cast<float>(k)) : std::string(), sep) + "\n");
    }
};

void WriteCsvRow(ReportFile& out, const Row& r, const CsvParts& parts)
{
    const char sep = parts.sep, mark = parts.mark;
    auto num = [&](double v) {
        out.Decimal(v, mark);
        out.Ascii(sep);
    };
    out.Integer(r.number);
    out.Ascii(sep);
    if (r.undefined) {
        out.Bytes(parts.undefinedRef);
    } else {
        num(r.a.x);
        num(r.a.y);
        num(r.a.z);
    }
    num(r.b.x);
    num(r.b.y);
    num(r.b.z);
    if (r.undefined) {
        out.Bytes(parts.undefinedDev);
    } else {
        // Deviation per axis is measured minus reference: 10.5 measured against 10.0 gives 0.5.
        // The total is the value stored in cloud B and is not computed from the three.
        num(r.b.x - r.a.x);
        num(r.b.y - r.a.y);
        num(r.b.z - r.a.z);
        num(r.deviation);
    }
    out.Bytes(parts.kinds[KindSlot(r.kind)]);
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

// Starts from the constructor's defaults and offers each one to the settings as fallback. The
// section name and the title and width keys are spelled as in LabelTable::SaveSettings, so a
// change to either must be made in both.
InspectionReport::Layout InspectionReport::Layout::Load()
{
    Layout layout;
    // The language picks a letter, 0 giving DlgLabelPrintA and 25 DlgLabelPrintZ; a value outside
    // 0..25 falls back to A.
    const int language = PrefGlobal.m_Language >= 0 && PrefGlobal.m_Language < 26 ? PrefGlobal.m_Language : 0;
    const std::string section = std::string("DlgLabelPrint") + static_cast<char>('A' + language);
    CIniFile ini{VtnString::FromUtf8(section.c_str())};
    for (int c = 0; c < ColumnCount; ++c) {
        const std::string title = std::string("m_TitleVAL_") + kSuffixes[c];
        const std::string width = std::string("m_WidthVAL_") + kSuffixes[c];
        const VtnString def = VtnString::FromUtf8(layout.titles[c].c_str());
        layout.titles[c] = ini.Load(VtnString::FromUtf8(title.c_str()), def.m_Wide, 5).ToUtf8();
        const long w = ini.Load(VtnString::FromUtf8(width.c_str()), static_cast<long>(layout.widths[c]), 5);
        // A width outside 0..99999 gives way to the default. The upper limit also keeps width *
        // 100 in Write within an int.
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

InspectionReport::Result InspectionReport::Write(GCloud& a, GCloud& b, const std::string& path, bool includeUndefined,
                                                 int csvFormat, const Layout& layout, const AskBig& askBig)
{
    const unsigned long n = a.GetNumber();
    if (n != b.GetNumber())
        return CountMismatch;
    const std::string ext = ReportFile::Extension(path);
    const bool csv = ext == "csv";
    if (!csv && ext != "htm" && ext != "html")
        return BadExtension;
    unsigned long step = 1;
    // CSV is never thinned, whatever its length. Without askBig, or with an answer other than
    // abort and retry, step stays 1.
    if (!csv && n > 1200) {
        const int answer = askBig ? askBig() : IDIGNORE;
        if (answer == IDABORT)
            return Aborted;
        // n is above 1200 here, so step is at least 2. The division rounds down, so more than 600
        // rows can remain: 2000 points give step 3 and 667 rows.
        if (answer == IDRETRY)
            step = n / 600;
    }
    ReportFile out;
    if (!out.Open(path))
        return OpenFailed;
    if (csv) {
        const char sep = ReportFile::Separator(csvFormat), mark = ReportFile::DecimalMark(csvFormat);
        std::string header;
        for (int c = 0; c < ColumnCount; ++c)
            header += ReportFile::CsvText(layout.titles[c], sep) + (c + 1 < ColumnCount ? std::string(1, sep) : "\n");
        out.Put(header);
        const CsvParts parts(sep, mark);
        for (unsigned long i = 0; i < n && out.Ok(); ++i) {
            const Row r = MakeRow(a, b, i);
            // This filter looks at the projection kind, whereas r.undefined looks at the
            // deviation. A row with an undefined deviation but another kind is therefore still
            // written, with texts in place of its numbers.
            if (r.kind == 3.0f && !includeUndefined)
                continue;
            WriteCsvRow(out, r, parts);
        }
    } else {
        out.Put(ReportFile::FrameOpening(layout.headerBody, layout.footerBody));
        out.Put(std::string("\t\t<table width=\"100%\" ") + (layout.gridLines ? "border=\"1\" " : "") +
                "cellPadding=\"2\" cellspacing=\"0\">\n");
        const int* w = layout.widths;
        const int total = w[Num] + 3 * w[RefX] + 3 * w[MeasX] + 3 * w[DevX] + w[DevTot] + w[Comment];
        int percent[ColumnCount];
        for (int c = 0; c < ColumnCount; ++c) {
            // The default widths total 730, giving 5 percent for the number, 7 for each coordinate
            // and deviation and 19 for the comment. Integer division rounds down, so the shares
            // can add up to less than 100, here 94.
            const int width = (c >= RefX && c <= RefZ) ? w[RefX] : (c >= MeasX && c <= MeasZ) ? w[MeasX]
                              : (c >= DevX && c <= DevZ)                                    ? w[DevX]
                                                                                            : w[c];
            // No widths at all: equal shares.
            percent[c] = total > 0 ? width * 100 / total : 100 / ColumnCount;
        }
        std::string font = "<font";
        if (layout.fontNb > 0)
            font += " face=\"" + ReportFile::EscapeHtml(layout.fontName) + "\"";
        font += " size=\"" + std::to_string(layout.textHeight) + "\"";
        std::string head = "\t\t\t<tr bordercolor=\"#000000\">\n";
        for (int c = 0; c < ColumnCount; ++c)
            head += "\t\t\t\t<td width=\"" + std::to_string(percent[c]) +
                    (c == Comment ? "%\" align=\"left\">" : "%\" align=\"center\">") + font + "><strong>" +
                    ReportFile::EscapeHtml(layout.titles[c]) + "</strong></font></td>\n";
        out.Put(head + "\t\t\t</tr>\n");
        // cell inserts its text as it is, so that &nbsp; gets through, and callers must escape
        // other texts first. span escapes the text itself.
        auto cell = [&](int c, const std::string& text, const char* align) {
            return "\t\t\t\t<td width=\"" + std::to_string(percent[c]) + "%\"  align=\"" + align + "\">" + font + ">" +
                   text + "</font></td>\n";
        };
        auto span = [&](int cols, const std::string& text, const char* align) {
            return "\t\t\t\t<td colspan=\"" + std::to_string(cols) + "\" align=\"" + align + "\">" + font + ">" +
                   ReportFile::EscapeHtml(text) + "</font></td>\n";
        };
        // The fixed parts of a row, converted once: a number cell is its
        // opening, the number, and the common close.
        std::string opening[ColumnCount];
        for (int c = Num; c <= DevTot; ++c) {
            const std::string whole = cell(c, "", "right");
            // Cuts the common end off an empty cell to get what precedes the number. The literal
            // must match the end that cell writes, or the cut falls in the wrong place and close
            // no longer fits.
            opening[c] = ReportFile::Utf16(whole.substr(0, whole.size() - std::strlen("</font></td>\n")));
        }
        const std::string close = ReportFile::Utf16("</font></td>\n");
        const std::string rowStart = ReportFile::Utf16("\t\t\t<tr bordercolor=\"#999999\">\n");
        const std::string rowEnd = ReportFile::Utf16("\t\t\t</tr>\n");
        const std::string undefinedRef = ReportFile::Utf16(span(3, Text(353), "center"));
        // The second span covers both the total deviation and the comment, which is why an
        // undefined row writes no comment cell: 1 + 3 + 3 + 3 + 2 makes the twelve columns.
        const std::string undefinedDev = ReportFile::Utf16(span(3, Text(417), "center") + span(2, Text(353), "left"));
        std::string comments[6];
        for (int k = 0; k < 6; ++k) {
            const std::string kind = k < 5 ? KindText(static_cast<float>(k)) : std::string();
            comments[k] = ReportFile::Utf16(cell(Comment, kind.empty() ? "&nbsp;" : ReportFile::EscapeHtml(kind), "left"));
        }
        auto num = [&](int c, double v) {
            out.Bytes(opening[c]);
            out.Decimal(v, '.');
            out.Bytes(close);
        };
        for (unsigned long i = 0; i < n && out.Ok(); i += step) {
            const Row r = MakeRow(a, b, i);
            if (r.kind == 3.0f && !includeUndefined)
                continue;
            out.Bytes(rowStart);
            out.Bytes(opening[Num]);
            out.Integer(r.number);
            out.Bytes(close);
            if (r.undefined) {
                out.Bytes(undefinedRef);
            } else {
                num(RefX, r.a.x);
                num(RefY, r.a.y);
                num(RefZ, r.a.z);
            }
            num(MeasX, r.b.x);
            num(MeasY, r.b.y);
            num(MeasZ, r.b.z);
            if (r.undefined) {
                out.Bytes(undefinedDev);
            } else {
                num(DevX, r.b.x - r.a.x);
                num(DevY, r.b.y - r.a.y);
                num(DevZ, r.b.z - r.a.z);
                num(DevTot, r.deviation);
                out.Bytes(comments[KindSlot(r.kind)]);
            }
            out.Bytes(rowEnd);
        }
        out.Put("\t\t</table>\n");
        out.Put(ReportFile::FrameClosing(layout.headerBody, layout.footerBody));
    }
    return out.Commit() ? Ok : WriteFailed;
}

#include "app/commands/inspection/InspectionReport.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/commands/inspection/ReportFile.h"
#include "app/commands/inspection/ReportText.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnSideThread.h"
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

// The fixed parts of a CSV row in UTF-16LE, made once a report.
struct CsvParts {
    char sep, mark;
    std::string undefinedRef;   // "Undefined" and the two empty cells after it, each with its separator
    std::string undefinedDev;   // "not compensated", two empty cells, "Undefined", each with its separator
    std::string kinds[6];       // the comment cell and the line's end
    CsvParts(char separator, char decimalMark) : sep(separator), mark(decimalMark)
    {
        const std::string s(1, sep);
        undefinedRef = ReportFile::Utf16(ReportFile::CsvText(Text(353), sep) + s + s + s);
        undefinedDev = ReportFile::Utf16(ReportFile::CsvText(Text(417), sep) + s + s + s +
                                               ReportFile::CsvText(Text(353), sep) + s);
        for (int k = 0; k < 6; ++k)
            kinds[k] = ReportFile::Utf16(
                ReportFile::CsvText(k < 5 ? KindText(static_cast<float>(k)) : std::string(), sep) + "\n");
    }
};

void WriteCsvRow(ReportText& out, const Row& r, const CsvParts& parts)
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
        num(r.b.x - r.a.x);
        num(r.b.y - r.a.y);
        num(r.b.z - r.a.z);
        num(r.deviation);
    }
    out.Bytes(parts.kinds[KindSlot(r.kind)]);
}

// The fixed parts of an HTML row in UTF-16LE, made once a report.
struct HtmlParts {
    std::string opening[InspectionReport::ColumnCount];  // a number cell up to its number
    std::string close, rowStart, rowEnd, undefinedRef, undefinedDev;
    std::string comments[6];
};

void WriteHtmlRow(ReportText& out, const Row& r, const HtmlParts& parts)
{
    using R = InspectionReport;
    auto num = [&](int c, double v) {
        out.Bytes(parts.opening[c]);
        out.Decimal(v, '.');
        out.Bytes(parts.close);
    };
    out.Bytes(parts.rowStart);
    out.Bytes(parts.opening[R::Num]);
    out.Integer(r.number);
    out.Bytes(parts.close);
    if (r.undefined) {
        out.Bytes(parts.undefinedRef);
    } else {
        num(R::RefX, r.a.x);
        num(R::RefY, r.a.y);
        num(R::RefZ, r.a.z);
    }
    num(R::MeasX, r.b.x);
    num(R::MeasY, r.b.y);
    num(R::MeasZ, r.b.z);
    if (r.undefined) {
        out.Bytes(parts.undefinedDev);
    } else {
        num(R::DevX, r.b.x - r.a.x);
        num(R::DevY, r.b.y - r.a.y);
        num(R::DevZ, r.b.z - r.a.z);
        num(R::DevTot, r.deviation);
        out.Bytes(parts.comments[KindSlot(r.kind)]);
    }
    out.Bytes(parts.rowEnd);
}

// The rows i = 0, step, 2 step... below n (undefined ones only when asked),
// a batch of at most batch rows at a time: the points read here (a cloud
// on disk reads through one file), the rows formatted on the workers into
// chunks of the batch's buffers, and written by one thread while the next
// batch is formatted. Two batches of buffers at most, whatever the count.
// False when a write failed or a buffer could not grow.
template <class Format>
bool WriteRows(ReportFile& sink, GCloud& a, GCloud& b, unsigned long n, unsigned long step,
               bool includeUndefined, size_t batch, const Format& format)
{
    constexpr size_t kChunks = 32;
    std::vector<Row> rows[2];
    std::vector<std::string> buffers[2] = {std::vector<std::string>(kChunks), std::vector<std::string>(kChunks)};
    std::atomic<bool> failed{false};
    std::unique_ptr<VtnSideThread> writer;
    unsigned long i = 0;
    try {
        for (auto& r : rows)
            r.reserve(batch);
        for (int k = 0; i < n; k ^= 1) {
            std::vector<Row>& batchRows = rows[k];
            batchRows.clear();
            for (; i < n && batchRows.size() < batch; i += step) {
                const Row r = MakeRow(a, b, i);
                if (r.kind == 3.0f && !includeUndefined)
                    continue;
                batchRows.push_back(r);
            }
            std::vector<std::string>& chunks = buffers[k];
            VtnParallelSlices(kChunks, [&](size_t cb, size_t ce) {
                for (size_t c = cb; c < ce; ++c) {
                    std::string& text = chunks[c];
                    text.clear();
                    try {
                        ReportText out(text);
                        const size_t rb = batchRows.size() * c / kChunks, re = batchRows.size() * (c + 1) / kChunks;
                        for (size_t j = rb; j < re; ++j)
                            format(out, batchRows[j]);
                    } catch (...) {
                        failed.store(true, std::memory_order_relaxed);
                    }
                }
            }, 1);
            if (writer) {
                writer->Join();
                writer.reset();
            }
            if (failed.load() || !sink.Ok())
                break;
            writer = std::make_unique<VtnSideThread>([&sink, &chunks] {
                for (const std::string& text : chunks)
                    if (!sink.Write(text.data(), text.size()))
                        return;
            });
            writer->Start();
        }
    } catch (const std::bad_alloc&) {
        failed.store(true);
    }
    if (writer)
        writer->Join();
    return !failed.load() && sink.Ok();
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
    if (!csv && n > 1200) {
        const int answer = askBig ? askBig() : IDIGNORE;
        if (answer == IDABORT)
            return Aborted;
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
        if (!WriteRows(out, a, b, n, step, includeUndefined, 16384,
                       [&parts](ReportText& o, const Row& r) { WriteCsvRow(o, r, parts); }))
            return WriteFailed;
    } else {
        out.Put(ReportFile::FrameOpening(layout.headerBody, layout.footerBody));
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
            font += " face=\"" + ReportFile::EscapeHtml(layout.fontName) + "\"";
        font += " size=\"" + std::to_string(layout.textHeight) + "\"";
        std::string head = "\t\t\t<tr bordercolor=\"#000000\">\n";
        for (int c = 0; c < ColumnCount; ++c)
            head += "\t\t\t\t<td width=\"" + std::to_string(percent[c]) +
                    (c == Comment ? "%\" align=\"left\">" : "%\" align=\"center\">") + font + "><strong>" +
                    ReportFile::EscapeHtml(layout.titles[c]) + "</strong></font></td>\n";
        out.Put(head + "\t\t\t</tr>\n");
        auto cell = [&](int c, const std::string& text, const char* align) {
            return "\t\t\t\t<td width=\"" + std::to_string(percent[c]) + "%\"  align=\"" + align + "\">" + font + ">" +
                   text + "</font></td>\n";
        };
        auto span = [&](int cols, const std::string& text, const char* align) {
            return "\t\t\t\t<td colspan=\"" + std::to_string(cols) + "\" align=\"" + align + "\">" + font + ">" +
                   ReportFile::EscapeHtml(text) + "</font></td>\n";
        };
        // A number cell is its opening, the number, and the common close.
        HtmlParts parts;
        for (int c = Num; c <= DevTot; ++c) {
            const std::string whole = cell(c, "", "right");
            parts.opening[c] = ReportFile::Utf16(whole.substr(0, whole.size() - std::strlen("</font></td>\n")));
        }
        parts.close = ReportFile::Utf16("</font></td>\n");
        parts.rowStart = ReportFile::Utf16("\t\t\t<tr bordercolor=\"#999999\">\n");
        parts.rowEnd = ReportFile::Utf16("\t\t\t</tr>\n");
        parts.undefinedRef = ReportFile::Utf16(span(3, Text(353), "center"));
        parts.undefinedDev = ReportFile::Utf16(span(3, Text(417), "center") + span(2, Text(353), "left"));
        for (int k = 0; k < 6; ++k) {
            const std::string kind = k < 5 ? KindText(static_cast<float>(k)) : std::string();
            parts.comments[k] = ReportFile::Utf16(cell(Comment, kind.empty() ? "&nbsp;" : ReportFile::EscapeHtml(kind), "left"));
        }
        if (!WriteRows(out, a, b, n, step, includeUndefined, 2048,
                       [&parts](ReportText& o, const Row& r) { WriteHtmlRow(o, r, parts); }))
            return WriteFailed;
        out.Put("\t\t</table>\n");
        out.Put(ReportFile::FrameClosing(layout.headerBody, layout.footerBody));
    }
    return out.Commit() ? Ok : WriteFailed;
}

// Text exchange files of polylines: ASCII point lists (written and read),
// DXF (written and read) and IGES (written). Tables come either as one group
// of polylines or (nested) as a table of groups; each group becomes a DXF
// layer or an IGES level. Written lines end with CR LF.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/IgesRecord.h"
#include "core/polyline/DxfGroup.h"
#include "core/polyline/DxfOutput.h"
#include "core/polyline/GMultiLine.h"
#include "core/polyline/PolylineFileGuards.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/KeepNumberChars.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"

namespace {

// Raises instead of returning null, so callers use the handle without a test.
FILE* OpenOrThrow(const VtnString& file, const char* mode)
{
    FILE* f = std::fopen(file.ToUtf8().c_str(), mode);
    if (!f)
        throw E_ImpossibleToOpenFile(file);
    return f;
}



// The table is untyped and the cast is unchecked, so it may hold only polylines. Slots count from
// m_Start, not from 0.
GMultiLine* LineAt(TableSimple& t, unsigned long i) { return static_cast<GMultiLine*>(t.m_Slots[t.m_Start + i]); }

// A short write, such as on a full disk, raises at once.
void WriteText(FILE* f, const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
        throw E_PrematureEOF();
}

// Reads a line in pieces of at most 255 characters; false at the end.
bool ReadTextLine(FILE* f, std::string& line)
{
    line.clear();
    char piece[256];
    // Tells an empty line from the end of the file: a blank line returns true with empty text, and
    // only a read that yields nothing returns false.
    bool any = false;
    while (std::fgets(piece, sizeof piece, f)) {
        any = true;
        line += piece;
        // A piece without a newline is either the middle of a long line or the unterminated last
        // line, so reading goes on until fgets fails.
        if (!line.empty() && line.back() == '\n')
            break;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return any;
}

}  // namespace

// Each polyline is framed by a D line and an F line with one vertex per line between them, so
// neighbouring polylines stay apart even when their ends coincide.
long GMultiLine::SaveAscTable(TableSimpleOf<GMultiLine>& lines, VtnString file, Thermometer* progress)
{
    PolylineFileCloser f{OpenOrThrow(file, "wb")};
    std::unique_ptr<ThermProgress> steps;
    if (progress)
        steps = std::make_unique<ThermProgress>(progress, VtnString("Writing DXF file..."),
                                                static_cast<unsigned int>(lines.m_Count));
    // Large enough for any three finite doubles: %f needs at most 317 characters (sign, 309
    // digits, point, 6 decimals), so a line takes 3 * 317 + 4 = 955 plus the terminator.
    char buf[1024];
    for (unsigned long k = 0; k < lines.m_Count; ++k) {
        const GMultiLine& l = *lines[k];
        WriteText(f.file, "D\r\n");
        for (unsigned long i = 0; i < l.GetNumber(); ++i) {
            const GVertex& v = *l.GetElm(i);
            std::snprintf(buf, sizeof buf, "%f %f %f\r\n", v.x, v.y, v.z);
            WriteText(f.file, buf);
        }
        WriteText(f.file, "F\r\n");
        if (steps)
            steps->Progress(static_cast<double>(k), 4);
    }
    // Buffered data may reach the disk only on closing, so a late write error shows up here and
    // has to be checked before success is reported.
    if (!f.Close())
        throw E_PrematureEOF(file);
    return 0;
}

// Consecutive lines with two or three numbers build one polyline, and any other line ends it.
// Returns null when no polyline of at least two vertices was found. Files with too many bad lines
// raise a syntax error naming the first bad one.
TableSimpleOf<GMultiLine>* GMultiLine::LoadAscii(VtnString file, long keepOpen)
{
    PolylineFileCloser f{OpenOrThrow(file, "rb")};
    PolylineTableHolder holder;
    unsigned long lineNumber = 0, bad = 0, firstBad = 0;
    std::unique_ptr<GMultiLine> open;
    // Only the first bad line is remembered for the error message; later ones just raise the
    // count.
    auto badLine = [&](unsigned long number) {
        if (bad == 0)
            firstBad = number;
        ++bad;
    };
    auto finish = [&]() {
        if (!open)
            return;
        // A single vertex makes no polyline. It is dropped and counted as bad, with 0 in place of
        // a line number.
        if (open->GetNumber() < 2) {
            open.reset();
            badLine(0);
            return;
        }
        if (!keepOpen)
            open->Close();
        holder.table->RecordNewElm_I(open.release(), 0);
    };
    std::string line;
    while (ReadTextLine(f.file, line)) {
        ++lineNumber;
        // KeepNumberChars edits a C string in place, so it gets a writable copy with its own
        // terminator.
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        KeepNumberChars(text.data());
        double x = 0, y = 0, z = 0;
        // The count of numbers read decides what the line means. Empty text gives a negative
        // count, which matches none of the cases below and so acts as a plain separator.
        const int got = std::sscanf(text.data(), "%lf %lf %lf", &x, &y, &z);
        if (got == 3 || got == 2) {
            if (got == 2)
                z = 0.0;
            if (!open)
                open = std::make_unique<GMultiLine>();
            open->InsertLast(GPointDouble(x, y, z), 0.0f);
            continue;
        }
        // While a polyline is open, a line with one number or none simply ends it and is not
        // itself counted as bad.
        if (open) {
            finish();
            continue;
        }
        if (got == 1) {
            badLine(lineNumber);
            if (bad > 10 && lineNumber / bad < 10)
                throw E_SyntaxError(file, firstBad);
        }
    }
    // The last polyline may be ended by the end of the file rather than by a separator line.
    finish();
    // The final check has no minimum count: one bad line among 9 raises, one among 10 passes.
    // Testing bad first also keeps the division from dividing by zero.
    if (bad > 0 && lineNumber / bad < 10)
        throw E_SyntaxError(file, firstBad);
    if (holder.table->m_Count == 0)
        return nullptr;
    return holder.Release();
}

// The calls must keep this order: the polyline header, its vertices, the end of the sequence, and
// finally the end of the file.
long GMultiLine::SaveDxf(VtnString file)
{
    DxfOutput out(file);
    out.DxfPolyline();
    for (unsigned long i = 0; i < m_Count; ++i)
        out.DxfVertex(*GetElm(i));
    out.DxfSeqEnd();
    out.DxfEnd();
    return 0;
}

// Writes a flat table without naming any layer. The overload with nested puts each group on a
// layer of its own.
long GMultiLine::SaveDxfTable(TableSimple& lines, VtnString file, Thermometer* progress)
{
    DxfOutput out(file);
    std::unique_ptr<ThermProgress> steps;
    if (progress)
        steps = std::make_unique<ThermProgress>(progress, VtnString("Writing DXF file..."),
                                                static_cast<unsigned int>(lines.m_Count));
    for (unsigned long k = 0; k < lines.m_Count; ++k) {
        const GMultiLine& l = *LineAt(lines, k);
        out.DxfPolyline();
        for (unsigned long i = 0; i < l.GetNumber(); ++i)
            out.DxfVertex(*l.GetElm(i));
        out.DxfSeqEnd();
        if (steps)
            steps->Progress(static_cast<double>(k), 4);
    }
    out.DxfEnd();
    return 0;
}

long GMultiLine::SaveDxfTable(TableSimple& table, long nested, VtnString file, Thermometer* progress)
{
    // A flat table is wrapped as the only group, so both forms share the loops below. It has to
    // live as long as groups, which may refer to it.
    TableSimple single;
    if (!nested)
        single.RecordNewElm_I(&table, 0);
    TableSimple& groups = nested ? table : single;
    // Progress runs over polylines, not groups, so the sizes are summed first: groups of 3 and 2
    // give 5 steps.
    unsigned long total = 0;
    for (unsigned long g = 0; g < groups.m_Count; ++g)
        total += static_cast<TableSimple*>(groups.m_Slots[groups.m_Start + g])->m_Count;
    DxfOutput out(file);
    std::unique_ptr<ThermProgress> steps;
    if (progress)
        steps = std::make_unique<ThermProgress>(progress, VtnString("Writing DXF file..."),
                                                static_cast<unsigned int>(total));
    unsigned long running = 0;
    for (unsigned long g = 0; g < groups.m_Count; ++g) {
        TableSimple& group = *static_cast<TableSimple*>(groups.m_Slots[groups.m_Start + g]);
        // The layer is named after the group's index, from "0" on, and is set before the group's
        // polylines are written. An empty group still sets its layer.
        out.DxfLayer(std::to_string(g).c_str(), 1);
        for (unsigned long k = 0; k < group.m_Count; ++k) {
            const GMultiLine& l = *LineAt(group, k);
            if (steps)
                steps->Progress(static_cast<double>(running), 4);
            ++running;
            out.DxfPolyline();
            for (unsigned long i = 0; i < l.GetNumber(); ++i)
                out.DxfVertex(*l.GetElm(i));
            out.DxfSeqEnd();
        }
    }
    out.DxfEnd();
    return 0;
}

// Finds the ENTITIES section, then turns LINE, POINT and supported POLYLINE entities into
// polylines and passes over everything else. Unlike LoadAscii, it has no null result for a file
// without polylines.
TableSimpleOf<GMultiLine>* GMultiLine::LoadDXF(VtnString file)
{
    // A plain handle is used because the group functions close it themselves when they raise.
    // Errors raised directly in this method must close it first, and an additional automatic
    // closer would close it twice.
    FILE* f = OpenOrThrow(file, "rb");
    // The group functions close the file before they raise.
    PolylineTableHolder holder;
    int counter = 0;
    char value[DxfValueSize];
    for (;;) {
        DxfFindGroup(file, f, 0, DxfNoStop, "SECTION", value, counter, 1);
        int code = 0;
        if (!DxfReadGroup(file, f, code, value)) {
            std::fclose(f);
            throw E_PrematureEOF(file);
        }
        // A group is two lines, code and value. DxfReadGroup is not given the counter, so its
        // lines are added here to keep the line number in error messages right.
        counter += 2;
        if (code == 2 && std::strcmp(value, "ENTITIES") == 0)
            break;
    }
    // From here on, value holds the current entity's type at the top of each pass. Every branch
    // therefore has to leave the file where the search at the bottom of the loop finds the next
    // group 0.
    DxfFindGroup(file, f, 0, DxfNoStop, nullptr, value, counter, 0);
    for (;;) {
        if (std::strcmp(value, "ENDSEC") == 0)
            break;
        if (std::strcmp(value, "LINE") == 0) {
            GMultiLine* l = new GMultiLine;
            // The polyline goes into the table before any point is read, so the holder already has
            // it if a read raises.
            holder.table->RecordNewElm_I(l, 0);
            GPointDouble p;
            if (DxfReadPoint(file, f, 10, counter, p))
                l->InsertLast(p, 0.0f);
            if (DxfReadPoint(file, f, 11, counter, p))
                l->InsertLast(p, 0.0f);
        } else if (std::strcmp(value, "POINT") == 0) {
            GMultiLine* l = new GMultiLine;
            holder.table->RecordNewElm_I(l, 0);
            GPointDouble p;
            if (DxfReadPoint(file, f, 10, counter, p))
                l->InsertLast(p, 0.0f);
        } else if (std::strcmp(value, "POLYLINE") == 0 && DxfFindGroup(file, f, 66, 0, "1", value, counter, 0)) {
            // The polyline's own point holds no vertex. Only its z is used, as the common height
            // of a planar polyline.
            GPointDouble own;
            DxfReadPoint(file, f, 10, counter, own);
            const double elevation = own.z;
            int flags = 0;
            // Without a group 70 the flags stay 0, which means an open planar polyline.
            if (DxfFindGroup(file, f, 70, 0, nullptr, value, counter, 0))
                flags = std::atoi(value) & 0xFF;
            GMultiLine* l = nullptr;
            Matrix3x3 toWorld;
            bool planar = false;
            // Bit 8 marks a 3D polyline, whose vertices are already in world coordinates. With no
            // bit but 1 (closed) it is planar and has to be transformed. A value of 9 is thus a
            // closed 3D polyline, 1 a closed planar one, and 16, a mesh, is neither and leaves l
            // null.
            if (flags & 8) {
                l = new GMultiLine;
            } else if ((flags & ~1) == 0) {
                GPointDouble ext(0.0, 0.0, 1.0);
                // A missing extrusion direction means the world z axis. It is set again because
                // the failed read may have changed ext.
                if (!DxfReadPoint(file, f, 210, counter, ext))
                    ext = GPointDouble(0.0, 0.0, 1.0);
                Matrix3x3 frame;
                // The two calls report success differently, 0 for the first and 1 for the second.
                // If either fails, the polyline is skipped.
                if (frame.InitLandmarkZ(GVector3(ext.x, ext.y, ext.z)) == 0 && toWorld.InitInverse(frame) == 1) {
                    l = new GMultiLine;
                    planar = true;
                }
            }
            // For a skipped polyline the VERTEX and SEQEND entities are still ahead in the file.
            // The outer loop then passes over them like any unknown entity.
            if (l) {
                holder.table->RecordNewElm_I(l, 0);
                for (;;) {
                    DxfFindGroup(file, f, 0, DxfNoStop, nullptr, value, counter, 0);
                    if (std::strcmp(value, "SEQEND") == 0)
                        break;
                    if (std::strcmp(value, "VERTEX") != 0) {
                        // This error is raised here and not by a group function, so the file must
                        // be closed here.
                        std::fclose(f);
                        throw E_SyntaxError(file, static_cast<unsigned long>(counter));
                    }
                    GPointDouble p;
                    DxfReadPoint(file, f, 10, counter, p);
                    if (planar) {
                        // The height replaces the vertex's own z before the transform, because it
                        // is measured along the extrusion direction and not along world z.
                        p.z = elevation;
                        p = toWorld * p;
                    }
                    l->InsertLast(p, 0.0f);
                }
                // Closing waits until all vertices are in, since the end is joined to the first
                // vertex.
                if (flags & 1)
                    l->Close();
            }
        }
        DxfFindGroup(file, f, 0, DxfNoStop, nullptr, value, counter, 0);
    }
    std::fclose(f);
    return holder.Release();
}

namespace {

// One IGES record per call of Line; the sequence counter of each section.
struct IgesWriter {
    FILE* file;
    // The closing T record reports these counts, so every S, G, D and P record has to go through
    // Line or Lines.
    int sequence[4] = {0, 0, 0, 0};  // S, G, D, P
    void Line(const std::string& text, long number, char section, int index)
    {
        IgesLineWrite(text, file, number, section, &sequence[index]);
    }
    // Text spread over as many records as it needs, each cut before the
    // room for the number.
    void Lines(const std::string& text, long number, char section, int index)
    {
        // A record has 72 columns of text. A number takes its digits and one separating column:
        // number 15 leaves 72 - 2 - 1 = 69, while -1 stands for no number and leaves all 72.
        const size_t room = number == -1 ? 72 : 72 - std::to_string(number).size() - 1;
        size_t at = 0;
        // The body runs at least once, so empty text still fills one record, just as RecordsOf
        // counts it.
        do {
            Line(text.substr(at, room), number, section, index);
            at += room;
        } while (at < text.size());
    }
};

std::string Stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    // Six digits, a point and six digits always make 13 characters, the length stated by the 13H
    // prefixes in the global section. Any change of format has to change those too.
    std::snprintf(buf, sizeof buf, "%02d%02d%02d.%02d%02d%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return buf;
}

// Gives the unit flag and the unit name as a counted string, where the figure before H is the
// name's length, as in 3HMIL. Codes 2 and 3 both give millimetres.
const char* UnitText(long units)
{
    switch (units) {
    case 1:
        return "1,2HIN,";
    case 2:
    case 3:
        return "2,2HMM,";
    case 4:
        return "4,2HFT,";
    case 5:
        return "5,2HMI,";
    case 6:
        return "6,1HM,";
    case 7:
        return "7,2HKM,";
    case 8:
        return "8,3HMIL,";
    case 9:
        return "9,2HUM,";
    case 10:
        return "10,2HCM,";
    case 11:
        return "11,3HUIN,";
    default:
        return "";
    }
}

// The vertex records of a polyline's parameter data: one per vertex, each
// continued on further records when longer than the room before the number.
std::vector<std::string> VertexRecords(const GMultiLine& l)
{
    std::vector<std::string> out;
    for (unsigned long i = 0; i < l.GetNumber(); ++i) {
        const GVertex& v = *l.GetElm(i);
        // All vertices of a polyline belong to one parameter list, so only the last one gets the
        // semicolon that ends it.
        const char end = i + 1 == l.GetNumber() ? ';' : ',';
        out.push_back(IgesRealFormat(v.x) + "," + IgesRealFormat(v.y) + "," + IgesRealFormat(v.z) + end);
    }
    return out;
}

// Records a parameter text takes before the number field of an entity whose
// first directory record is number.
size_t RecordsOf(const std::string& text, long number)
{
    // This must stay the same room as in IgesWriter::Lines, or the directory would point to the
    // wrong parameter records.
    const size_t room = 72 - std::to_string(number).size() - 1;
    // Rounds up: with a room of 69, 69 characters take (69 + 68) / 69 = 1 record and 70 take 2.
    return std::max<size_t>(1, (text.size() + room - 1) / room);
}

}  // namespace

// The directory section comes before the parameter section but states where each entity's
// parameters start and how many records they fill. All records are therefore built and counted in
// memory first, and only then written in the order S, G, D, P, T.
long GMultiLine::SaveIgesTable(TableSimple& table, long nested, long units, VtnString file, Thermometer* progress)
{
    TableSimple single;
    if (!nested)
        single.RecordNewElm_I(&table, 0);
    TableSimple& groups = nested ? table : single;
    auto group = [&](unsigned long g) -> TableSimple& {
        return *static_cast<TableSimple*>(groups.m_Slots[groups.m_Start + g]);
    };
    // Polylines of fewer than 2 vertices make no valid linear path: they
    // are left out.
    std::vector<std::vector<const GMultiLine*>> kept(groups.m_Count);
    double largest = 0.0;
    unsigned long total = groups.m_Count;
    for (unsigned long g = 0; g < groups.m_Count; ++g)
        for (unsigned long k = 0; k < group(g).m_Count; ++k) {
            const GMultiLine* l = LineAt(group(g), k);
            for (unsigned long i = 0; i < l->GetNumber(); ++i) {
                const GVertex& v = *l->GetElm(i);
                // The largest absolute coordinate is stated in the global section, which is
                // written before any vertex.
                largest = std::max({largest, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
            }
            if (l->GetNumber() < 2)
                continue;
            kept[g].push_back(l);
            total += l->GetNumber() + 1;
        }
    PolylineFileCloser f{OpenOrThrow(file, "wb")};
    IgesWriter w{f.file};
    std::unique_ptr<ThermProgress> steps;
    if (progress)
        steps = std::make_unique<ThermProgress>(progress, VtnString("Writing DXF file..."),
                                                static_cast<unsigned int>(total));
    w.Line("", -1, 'S', 0);
    w.Line("", -1, 'S', 0);
    const std::string stamp = Stamp();
    // The two empty fields keep the standard's default delimiters, comma between parameters and
    // semicolon at the end, which all records here use.
    w.Line(",," + IgesHollerith("3D VORTANA set of sections output", ','), -1, 'G', 1);
    // The file name can be of any length, so it goes through Lines. The fixed texts around it fit
    // a single record.
    w.Lines(IgesHollerith(file.m_Char ? file.m_Char : "", ','), -1, 'G', 1);
    w.Line(IgesHollerith("3D VORTANA scan processing suite", ','), -1, 'G', 1);
    w.Line(IgesHollerith("IGES interface June 2002, 3D VORTANA", ','), -1, 'G', 1);
    // This text exactly fits a record at its longest: 63 characters before the unit plus 9 for
    // "11,3HUIN," make 72. Line does not split, so nothing can be added here.
    w.Line(std::string("32,38,6,99,15,41HSection set on point cloud or tesselation,1.0,") + UnitText(units), -1,
           'G', 1);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%G", static_cast<double>(Util1::AbsoluteAccuracyGet()));
    std::string g6 = "32767,32.767,13H" + stamp + "," + buf + ",";
    std::snprintf(buf, sizeof buf, "%.15G", largest);
    g6 += std::string(buf) + ",,";
    w.Line(g6, -1, 'G', 1);
    // The semicolon ends the global section, so this has to stay its last record.
    w.Line(IgesHollerith("3D VORTANA", 0) + ",1,0,13H" + stamp + ";", -1, 'G', 1);

    // Parameter records of every entity, in directory order.
    struct Entity {
        // True for the entity that names a group's level, whose line is null, and false for a
        // polyline.
        bool level;
        unsigned long group;
        const GMultiLine* line;
        std::vector<std::string> records;
        // Number of the first of the entity's two directory records. It is also written on each of
        // its parameter records, linking the two sections.
        long dirNumber;
        long paramStart;
        size_t paramCount;
    };
    std::vector<Entity> entities;
    // Both sections count from 1. An entity takes two directory records, so two groups with one
    // polyline each get the directory numbers 1, 3, 5 and 7.
    long dir = 1, param = 1;
    for (unsigned long g = 0; g < groups.m_Count; ++g) {
        Entity e{true, g, nullptr, {}, dir, param, 0};
        e.records.push_back("406,2," + std::to_string(g) + "," + IgesHollerith(std::to_string(g), ';'));
        entities.push_back(e);
        dir += 2;
        for (const GMultiLine* l : kept[g]) {
            Entity p{false, g, l, {}, dir, 0, 0};
            // Entity 106 with the flag 2 lists x, y, z triples, and the vertex count must match
            // the records that follow. Form 12 in the directory makes it a linear path.
            p.records.push_back("106,2," + std::to_string(l->GetNumber()) + ",");
            for (std::string& r : VertexRecords(*l))
                p.records.push_back(std::move(r));
            entities.push_back(std::move(p));
            dir += 2;
        }
    }
    for (Entity& e : entities) {
        // Each start is the sum of the record counts before it. A level of 1 record followed by a
        // polyline of 4 gives the starts 1 and 2, and the next entity starts at 6.
        e.paramStart = param;
        for (const std::string& r : e.records)
            e.paramCount += RecordsOf(r, e.dirNumber);
        param += static_cast<long>(e.paramCount);
    }
    unsigned long step = 0;
    for (const Entity& e : entities) {
        if (e.level) {
            // A directory record is made of nine fields of 8 columns, 72 in all, so the widths and
            // blanks in these formats must be kept exactly.
            std::snprintf(buf, sizeof buf, "     406%8ld       0       0       0       0       0       000000000",
                          e.paramStart);
            w.Line(buf, -1, 'D', 2);
            std::snprintf(buf, sizeof buf, "     406       0       0%8zu       3", e.paramCount);
            w.Line(buf, 0, 'D', 2);
            ++step;
        } else {
            // The level field carries the group index, the same number the group's 406 entity
            // names, which is what puts the polyline on its level.
            std::snprintf(buf, sizeof buf, "     106%8ld       0       1%8lu       0       0       000000000",
                          e.paramStart, e.group);
            w.Line(buf, -1, 'D', 2);
            // The third field is the colour number, so polylines of one group share a colour and
            // the first group starts at 2.
            std::snprintf(buf, sizeof buf, "     106       0%8lu%8zu      12", e.group + 2, e.paramCount);
            w.Line(buf, 0, 'D', 2);
            step += 1;
        }
        if (steps)
            steps->Progress(static_cast<double>(step), 4);
    }
    // The entities must be written in the order in which paramStart was assigned. Each record
    // starts on a new line, since RecordsOf rounded each one up separately.
    for (const Entity& e : entities) {
        for (const std::string& r : e.records) {
            w.Lines(r, e.dirNumber, 'P', 3);
            ++step;
            if (steps)
                steps->Progress(static_cast<double>(step), 4);
        }
    }
    // The terminate record repeats the four section counts, so it can be built only after the last
    // parameter record is written.
    std::snprintf(buf, sizeof buf, "S%7dG%7dD%7dP%7d", w.sequence[0], w.sequence[1], w.sequence[2], w.sequence[3]);
    int t = 0;
    IgesLineWrite(buf, f.file, -1, 'T', &t);
    if (!f.Close())
        throw E_PrematureEOF(file);
    return 0;
}

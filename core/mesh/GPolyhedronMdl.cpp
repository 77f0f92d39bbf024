// MDL files: an outline polyline and the mesh's display arrays (vertices,
// normals, triangles) in four sections; the writer copies the other
// sections of a template, the reader records the path of the file it read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/mesh/GPolyGlTables.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/ThermProgress.h"

namespace {

// Writes and reads text files made of sections: a header line, a count line, that many data lines
// and an empty line. SectionOf recognises the four headers for both directions. SaveMdl keeps the
// rest of an optional template and puts freshly computed sections after it. ReadMdl gathers
// outline points, vertices and triangles, passes over normals, and lets ReadGlPoly build the
// meshes. It also leaves the path of its file in a record in the given folder.
enum Section { NoSection, OutlineSection, VerticesSection, NormalsSection, TrianglesSection };

Section SectionOf(std::string_view line)
{
    if (TextLineReader::StartsWith(line, "[OutLine,"))
        return OutlineSection;
    if (TextLineReader::StartsWith(line, "[Vertices,"))
        return VerticesSection;
    if (TextLineReader::StartsWith(line, "[Normals"))
        return NormalsSection;
    if (TextLineReader::StartsWith(line, "[Triangles,"))
        return TrianglesSection;
    return NoSection;
}

// The first numbers of a data line (missing ones stay 0).
void Values(std::string_view line, double* values, int count)
{
    for (int k = 0; k < count; ++k)
        values[k] = 0.0;
    int k = 0;
    while (k < count && !line.empty()) {
        double v;
        // Where no number starts, one character is dropped and the reading tried again, so any
        // separator will do: "1;2;3" gives 1, 2 and 3.
        if (TextLineReader::ReadDouble(line, v)) {
            values[k++] = v;
            continue;
        }
        line.remove_prefix(1);
    }
}

// Float tables come through here widened to double, so a float 0.1 is written as
// 0.100000001490116.
void G15(TextLineWriter& out, double x, double y, double z)
{
    out.Format("%.15G %.15G %.15G\n", x, y, z);
}

}  // namespace

long GPolyhedron::SaveMdl(VtnString path, VtnString* templatePath, float, GMultiLine* outline,
                          Thermometer* progress)
{
    // The template is held in memory and its reader gone before the output is opened, so both may
    // be the same file.
    std::string copied;
    if (templatePath) {
        try {
            TextLineReader lines(*templatePath);
            std::string_view line;
            while (lines.Next(line)) {
                if (SectionOf(line) == NoSection) {
                    copied.append(line);
                    copied += '\n';
                    continue;
                }
                // A section of the template gives way to the one written:
                // its count line, its data lines and the empty line after.
                std::string_view countLine;
                long count = 0;
                if (!lines.Next(countLine))
                    break;
                TextLineReader::ReadLong(countLine, count);
                // Takes count + 1 lines, the last being the empty one: a count of 2 skips three
                // lines. The limit is tested before Next, so the following header is not
                // swallowed.
                for (long k = 0; k <= count && lines.Next(line); ++k) {
                }
            }
        } catch (const E_FileError&) {
            // This also drops what was copied before the failure, and the export goes on with the
            // four sections alone.
            copied.clear();  // a template that cannot be read is not used
        }
    }
    TextLineWriter out(path);
    ThermProgress therm(progress, VtnString("Writing ascii MDL file..."), 1);
    GPolyGlTables tables(*this, 3.1415927f, 0, nullptr, nullptr, nullptr, 0.0f, false);
    therm.RecalculateRatio(static_cast<unsigned int>(3 * (tables.m_TriangleCount + 2 * tables.m_VertexCount)));
    unsigned long step = 0;
    auto advance = [&]() {
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    };
    out.Text(copied);
    const unsigned long points = outline ? outline->GetNumber() : 0;
    // A missing outline is still written as a section, with the count 0.
    out.Format("\n[OutLine, ARRAY1<POINT3D>]\n%lu\n", points);
    for (unsigned long i = 0; i < points; ++i) {
        const GVertex* v = outline->GetVertex(i);
        G15(out, v->x, v->y, v->z);
    }
    const long nv = tables.m_VertexCount;
    // The leading line break makes the empty line that ends the section before, which ReadMdl
    // consumes after the last data line.
    out.Format("\n[Vertices, ARRAY1<POINT3D>]\n%ld\n", nv);
    for (long i = 0; i < nv; ++i) {
        // The table itself tells its width; reading it with the other type would give wrong
        // coordinates and a wrong stride.
        if (tables.m_DoublePositions) {
            const double* p = static_cast<const double*>(tables.m_Positions) + 3 * i;
            G15(out, p[0], p[1], p[2]);
        } else {
            const float* p = static_cast<const float*>(tables.m_Positions) + 3 * i;
            G15(out, p[0], p[1], p[2]);
        }
        advance();
    }
    out.Format("\n[Normals, ARRAY1<VECTOR3D>]\n%ld\n", nv);
    for (long i = 0; i < nv; ++i) {
        const float* n = tables.m_Normals + 3 * i;
        G15(out, n[0], n[1], n[2]);
        advance();
    }
    const long nt = tables.m_TriangleCount;
    out.Format("\n[Triangles, ARRAY1<STRING>]\n%ld\n", nt);
    for (long i = 0; i < nt; ++i) {
        long c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = tables.m_Int32Indices ? static_cast<long>(static_cast<const uint32_t*>(tables.m_Indices)[3 * i + k])
                                         : static_cast<long>(static_cast<const uint16_t*>(tables.m_Indices)[3 * i + k]);
        // Vertices and normals share one numbering, so the triple appears twice, as in "0 1 2 0 1
        // 2". ReadMdl uses the first three numbers.
        out.Format("%ld %ld %ld %ld %ld %ld\n", c[0], c[1], c[2], c[0], c[1], c[2]);
        advance();
    }
    out.Close();
    return 0;
}

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadMdl(GMultiLine*& outline, VtnString path, VtnString folder,
                                                 Thermometer* progress)
{
    TextLineReader lines(path);
    {
        // The record of the last MDL file read, offered as the template of
        // the next MDL export.
        const std::string record = folder.ToUtf8() + "/Dorvel.sav";
        // Written before the sections are parsed, so the record names this file even when the
        // parsing below throws.
        TextLineWriter out(VtnString(record.c_str()));
        out.Text(path.ToUtf8());
        out.Close();
    }
    ThermProgress therm(progress, VtnString("Reading ascii MDL file..."), 4);
    GMultiLine* line3d = nullptr;
    std::vector<double> xyz;
    std::vector<int32_t> triangles;
    try {
        std::string_view line;
        unsigned sections = 0;
        while (lines.Next(line)) {
            const Section section = SectionOf(line);
            if (section == NoSection)
                continue;
            std::string_view countLine;
            if (!lines.Next(countLine))
                break;
            long count = 0;
            TextLineReader::ReadLong(countLine, count);
            // With a negative count the loop below would not run at all; with 0 it still consumes
            // the empty line.
            if (count < 0)
                count = 0;
            // A repeated section replaces the earlier one of its kind, so the last in the file
            // counts.
            if (section == OutlineSection) {
                delete line3d;
                line3d = new GMultiLine;
            } else if (section == VerticesSection) {
                xyz.clear();
            } else if (section == TrianglesSection) {
                triangles.clear();
            }
            // count data lines, then the empty line after them.
            for (long k = 0; k <= count && lines.Next(line); ++k) {
                if (k == count)
                    break;
                double v[6];
                switch (section) {
                case OutlineSection:
                    Values(line, v, 3);
                    line3d->InsertLast(GVertex(v[0], v[1], v[2]), 0.0f);
                    break;
                case VerticesSection:
                    Values(line, v, 3);
                    xyz.insert(xyz.end(), v, v + 3);
                    break;
                case TrianglesSection:
                    Values(line, v, 3);
                    // The range is tested before the cast, which is undefined for values that
                    // int32_t cannot hold. 3.7 becomes 3; a negative number, one too large or a
                    // NaN becomes -1, so each line still yields three entries.
                    for (int c = 0; c < 3; ++c)
                        triangles.push_back(v[c] >= 0.0 && v[c] < 2147483647.0 ? static_cast<int32_t>(v[c]) : -1);
                    break;
                // Lines of the normals are read only to get past them.
                default: break;
                }
            }
            if (progress)
                therm.Progress(static_cast<double>(++sections), 1);
        }
        long suppressed = 0;
        TableSimpleOf<GPolyhedron>* meshes =
            ReadGlPoly(xyz.data(), 1, static_cast<long>(xyz.size() / 3), triangles.data(), 1,
                       static_cast<long>(triangles.size() / 3), false, static_cast<const char16_t*>(nullptr),
                       suppressed, progress, 0.001f);
        // Set only once the meshes are built: the caller then owns the outline, which is null when
        // the file has no such section. After an exception the caller's pointer is unchanged and
        // the partial outline is deleted.
        outline = line3d;
        return meshes;
    } catch (...) {
        delete line3d;
        throw;
    }
}

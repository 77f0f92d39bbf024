// MSH files (format code 6): the soup parser and the writer, with the append
// of a further mesh to an existing file.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/MeshSoupBuilder.h"
#include "core/mesh/MeshSoupFormats.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "platform/system/VtnReplacementFile.h"

namespace {

// Whether the line is a face line: exactly three integers.
bool FaceLine(std::string_view line, long index[3])
{
    // The view is passed by value, so the caller's own line stays whole and can be tested again
    // after a refusal. The entries of index read before the failure are already overwritten by
    // then, so they count only when the result is true.
    for (int k = 0; k < 3; ++k)
        if (!TextLineReader::ReadLong(line, index[k]))
            return false;
    // A fourth integer refuses the line: "0 1 2" is a face, "0 1 2 3" is not.
    long extra = 0;
    return !TextLineReader::ReadLong(line, extra);
}

// A colour number of a vertex line as an int: a value beyond the int range
// saturates (1e90 is a number the text may hold), and NaN gives 0.
int ColourNumber(double value)
{
    // NaN is the one value unequal to itself. It would fail both range tests below and reach the
    // cast, whose result is undefined for it.
    if (!(value == value))
        return 0;
    // Converting a double outside the int range is undefined behaviour, so both ends are settled
    // before the cast. Inside the range the cast drops the fraction: 254.9 gives 254.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

// Works as a scan over sections: it looks for a vertex header, takes vertex lines up to the face
// or edge header, then face lines until one does not fit. The numbers in the headers are not used;
// the lines themselves decide how long a section is. Several meshes in one text go into the same
// soup, while kind gathers the vertex kind and value range over all of them.
void ParseSoupMsh(TextLineReader& text, MeshSoupBuilder& soup, MshSoupKind& kind)
{
    std::string_view line;
    bool haveLine = text.Next(line);
    while (haveLine) {
        // The line that ended the previous mesh's faces is still in hand here, so a vertex header
        // that follows directly is not lost.
        if (!TextLineReader::StartsWith(line, "Vertex_Count: ")) {
            haveLine = text.Next(line);
            continue;
        }
        // Vertex lines up to the face (or edge) section.
        const long base = soup.VertexCount();
        // One entry per vertex of this mesh, 0 where the line has no value, so that values[i]
        // belongs to soup vertex base + i.
        std::vector<float> values;
        long meshKind = -1;
        haveLine = text.Next(line);
        while (haveLine && !TextLineReader::StartsWith(line, "Face_Count: ") &&
               !TextLineReader::StartsWith(line, "Edge_Count: ")) {
            double f[7];
            int fields = 0;
            std::string_view rest = line;
            while (fields < 7 && TextLineReader::ReadDouble(rest, f[fields]))
                ++fields;
            GVertex1 v(f[0], f[1], f[2]);
            long vertexKind;
            float value = 0.0f;
            // The number of fields alone tells the layout: "1 2 3" is a position, a fourth number
            // is a value, six are position and colour, seven are position, value and colour. Other
            // counts, such as 5, end the parse with a syntax error that names the line.
            switch (fields) {
            case 3: vertexKind = 0; break;
            case 4:
                vertexKind = GPolyhedron::TypeValues;
                value = static_cast<float>(f[3]);
                break;
            case 6:
                vertexKind = GPolyhedron::TypeColours;
                v.color.SetRGB(ColourNumber(f[3]), ColourNumber(f[4]), ColourNumber(f[5]));
                break;
            case 7:
                vertexKind = GPolyhedron::TypeColours | GPolyhedron::TypeValues;
                value = static_cast<float>(f[3]);
                v.color.SetRGB(ColourNumber(f[4]), ColourNumber(f[5]), ColourNumber(f[6]));
                break;
            default: throw E_SyntaxError(text.Name(), static_cast<unsigned long>(text.Line()));
            }
            // The range only widens, starting from the min and max the caller put into kind, so
            // those must be set before the call.
            if (vertexKind & GPolyhedron::TypeValues) {
                if (value < kind.min)
                    kind.min = value;
                if (value > kind.max)
                    kind.max = value;
            }
            if (vertexKind > meshKind)
                meshKind = vertexKind;
            // The kinds are compared as plain numbers and the largest one seen is kept, also from
            // one mesh to the next.
            if (vertexKind > kind.kind)
                kind.kind = vertexKind;
            values.push_back(value);
            soup.AddVertex(v);
            haveLine = text.Next(line);
        }
        // Edge lines carry nothing the soup needs and are passed over.
        while (haveLine && !TextLineReader::StartsWith(line, "Face_Count: "))
            haveLine = text.Next(line);
        const long count = soup.VertexCount() - base;
        // Values are stored only after the last vertex line, because the kind and the range they
        // depend on can still change until then.
        for (long i = 0; i < count; ++i) {
            GVertex1& v = soup.Vertex(base + i);
            if (kind.kind == GPolyhedron::TypeValues)
                v.color.SetValue(values[static_cast<std::size_t>(i)]);
            else if (kind.kind == (GPolyhedron::TypeColours | GPolyhedron::TypeValues))
                v.color.SetValueComp(values[static_cast<std::size_t>(i)], kind.min, kind.max);
        }
        if (!haveLine)
            break;
        // Face lines; the first other line ends this mesh.
        while ((haveLine = text.Next(line))) {
            // A line that is no face leaves the loop unconsumed; the outer loop looks at it next.
            long index[3];
            if (!FaceLine(line, index))
                break;
            // With fewer than three vertices no triangle is possible; the face lines are consumed
            // without a report.
            if (count < 3)
                continue;
            // Indices count from 0 within their own mesh: with 4 vertices, 0 to 3 are valid. The
            // check must come before base is added, or an index too large for this mesh could land
            // on a vertex of another one.
            if (index[0] < 0 || index[1] < 0 || index[2] < 0 || index[0] >= count || index[1] >= count ||
                index[2] >= count) {
                char message[160];
                std::snprintf(message, sizeof message,
                              "At line number %ld the vertex do not belongs to the table of points!\n", text.Line());
                soup.Reject(std::string(message) + "This facet has been suppressed from the polyhedron\n\n");
                continue;
            }
            // The shift by base makes the index one of the whole soup: if an earlier mesh left 4
            // vertices, the face "0 1 2" joins vertices 4, 5 and 6.
            soup.AddTriangle(base + index[0], base + index[1], base + index[2]);
        }
    }
}

long GPolyhedron::SaveMsh(VtnString file, long append, Thermometer* progress)
{
    const unsigned long vertexCount = m_Vertices.GetCount();
    // Progress takes one step per vertex and three per triangle, for the passes that count edges,
    // write edges and write faces: 4 vertices and 4 triangles make 16 steps.
    const unsigned long triangleCount = m_Triangles.GetCount();
    ThermProgress therm(progress, VtnString("Writing ascii Leica MSH file..."),
                        static_cast<unsigned int>(vertexCount + 3 * triangleCount));

    // Append: the former file with its mesh count raised, then the new
    // mesh, written to a new file beside it that replaces it at the end, so
    // a failure leaves the former file as it was.
    std::string former;
    // Stays -1 when the former file has no mesh count line; the new mesh then gets a count line of
    // its own.
    long meshNumber = -1;
    const std::string path = file.ToUtf8();
    if (append) {
        // This open only finds out whether there is a readable file to append to. If not, append
        // is cleared and the file is written as a new one.
        FILE* in = std::fopen(path.c_str(), "rb");
        if (in) {
            std::fclose(in);
            TextLineReader lines(file);
            std::string_view line;
            bool replaced = false;
            // The copy takes every line with a CR LF end, whatever ends the
            // former file had.
            while (lines.Next(line)) {
                if (!replaced && TextLineReader::StartsWith(line, "Mesh_Count: ")) {
                    // The header with its blank is 12 characters long, so the rest begins at the
                    // number.
                    std::string_view number = line.substr(12);
                    long n = 0;
                    TextLineReader::ReadLong(number, n);
                    // Meshes are numbered from 0, so the old count is the new mesh's number: a
                    // file with 2 meshes gets the count 3 and the new mesh is number 2.
                    meshNumber = n;
                    former += "Mesh_Count: " + std::to_string(n + 1) + "\n";
                    replaced = true;
                } else {
                    former.append(line);
                    former += '\n';
                }
            }
        } else {
            append = 0;
        }
    }

    std::string target = path;
    std::string temporary;
    if (append) {
        // The replacing file keeps the access rights of the file it replaces.
        std::string name;
        if (!VtnCreateReplacementFile(path, name))
            throw E_ImpossibleToOpenFile(VtnString(name.c_str()));
        temporary = name;
        target = name;
    }
    try {
        TextLineWriter out(VtnString(target.c_str()));
        if (append) {
            out.Text(former);
            if (meshNumber >= 0)
                out.Format("Mesh: %ld\nVertex_Count: %lu", meshNumber, vertexCount);
            else
                out.Format("Mesh_Count: 1\nMesh: 0\nVertex_Count: %lu", vertexCount);
        } else {
            out.Format("Mesh_Count: 1\nMesh: 0\nVertex_Count: %lu", vertexCount);
        }
        const bool colours = (m_Type & TypeColours) != 0;
        const bool values = (m_Type & TypeValues) != 0;
        // Completes the vertex header, which was left without a line end above.
        out.Text(colours ? " I C\n" : " I\n");
        float min = 0.0f, max = 0.0f;
        GetGradientRange(min, max);
        unsigned long step = 0;
        for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
            const GVertex1& v = **it;
            out.Num15(v.x).Char(' ').Num15(v.y).Char(' ').Num15(v.z);
            // The fourth field is written even without values, so that colours stay in fields five
            // to seven, where the parser expects them.
            if (values)
                out.Format(" %f", static_cast<double>(v.color.GetValue(min, max)));
            else
                out.Text(" 0.5");
            if (colours) {
                long r = 0, g = 0, b = 0;
                v.color.GetRGB(r, g, b);
                out.Format(" %ld %ld %ld", r, g, b);
            }
            out.Eol();
            if (progress)
                therm.Progress(static_cast<double>(++step), 1);
        }
        // A shared edge is written by the triangle of lower table position.
        auto writes = [](const GTriangle1* t, int i) {
            // An edge without a neighbour belongs to one triangle only and is not written. For the
            // others the index comparison picks one of the two sides: a closed tetrahedron has 4
            // triangles with 12 sides and gives 6 edges.
            const GTriangle1* n = t->m_Neighbour[i];
            return n && t->m_Index < n->m_Index;
        };
        // The count stands before the edge lines, so the edges are counted in a pass of their own.
        // Both passes must use the same test, or the header would disagree with the lines.
        unsigned long edges = 0;
        for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            for (int i = 0; i < 3; ++i)
                edges += writes(*it, i) ? 1 : 0;
            if (progress)
                therm.Progress(static_cast<double>(++step), 1);
        }
        out.Format("Edge_Count: %lu\n", edges);
        for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            const GTriangle1* t = *it;
            for (int i = 0; i < 3; ++i)
                if (writes(t, i))
                    out.Int(static_cast<long>(t->m_Vertex[i]->m_Index))
                        .Char(' ')
                        .Int(static_cast<long>(t->m_Vertex[(i + 1) % 3]->m_Index))
                        .Eol();
            if (progress)
                therm.Progress(static_cast<double>(++step), 1);
        }
        out.Format("Face_Count: %lu\n", triangleCount);
        for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            const GTriangle1* t = *it;
            out.Int(static_cast<long>(t->m_Vertex[0]->m_Index))
                .Char(' ')
                .Int(static_cast<long>(t->m_Vertex[1]->m_Index))
                .Char(' ')
                .Int(static_cast<long>(t->m_Vertex[2]->m_Index))
                .Eol();
            if (progress)
                therm.Progress(static_cast<double>(++step), 1);
        }
        // Closed before the replacement, so that the complete text is in the file that takes the
        // former one's place.
        out.Close();
        if (append && !VtnReplaceFile(temporary, path))
            throw E_FileError(file);
    } catch (...) {
        // The name is empty unless a replacing file was created, so without append nothing is
        // removed here. A failed replacement is thrown inside the try and also comes through this
        // cleanup.
        if (!temporary.empty())
            std::remove(temporary.c_str());
        throw;
    }
    return 0;
}

// POLY files: vertices and triangles with their neighbour links as text,
// positions from 0 (read from 0 or, when that does not fit, from 1).
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/MeshLinkRepair.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"

// Reads and writes a mesh as plain text: a vertex count, the coordinates, a triangle count, then
// three corner and three neighbour numbers per triangle. ReadPoly turns the text into numbers
// first, picks the numbering base they fit, builds vertices and triangles, and links neighbours
// last, with BadIntegrity deciding whether those links stay or are rebuilt. It gives nullptr for a
// file it cannot open or whose numbers do not fit, while errors during building are passed on.
// SavePoly writes each m_Index as it stands.
GPolyhedron* GPolyhedron::ReadPoly(VtnString path)
{
    std::string text;
    try {
        TextLineReader file(path);
        text = std::string(file.Text());
    } catch (const E_FileError&) {
        return nullptr;
    }
    // Every number of the file first: counts are then checked against what
    // the file holds before anything is built.
    std::string_view rest(text);
    long nv = 0;
    // A count the file cannot hold fails on its numbers below; one whose
    // number count does not fit a long fails here.
    if (!TextLineReader::ReadLong(rest, nv) || nv < 0 || nv > std::numeric_limits<long>::max() / 3)
        return nullptr;
    std::vector<double> xyz;
    for (long i = 0; i < 3 * nv; ++i) {
        double d;
        TextLineReader::SkipBlanks(rest);
        while (!rest.empty() && (rest[0] == '\n' || rest[0] == '\r'))
            rest.remove_prefix(1);
        if (!TextLineReader::ReadDouble(rest, d))
            return nullptr;
        // The vector grows with the numbers really read, so a huge count in a short file ends at
        // the first missing number instead of in a huge allocation.
        xyz.push_back(d);
    }
    auto nextLong = [&](long& v) {
        // Blanks and line breaks may alternate, so this goes on until neither is left; a
        // triangle's numbers may spread over several lines.
        for (;;) {
            TextLineReader::SkipBlanks(rest);
            if (rest.empty() || (rest[0] != '\n' && rest[0] != '\r'))
                break;
            rest.remove_prefix(1);
        }
        return TextLineReader::ReadLong(rest, v);
    };
    long nt = 0;
    if (!nextLong(nt) || nt < 0 || nt > std::numeric_limits<long>::max() / 6)
        return nullptr;
    std::vector<long> numbers;
    for (long i = 0; i < 6 * nt; ++i) {
        long v;
        if (!nextLong(v))
            return nullptr;
        numbers.push_back(v);
    }
    for (long base = 0; base <= 1; ++base) {
        bool fits = true;
        for (long i = 0; fits && i < nt; ++i) {
            for (int k = 0; k < 3; ++k) {
                const long c = numbers[6 * i + k];
                const long n = numbers[6 * i + 3 + k];
                // With 4 vertices, corners 0 to 3 fit base 0. A corner 4 rules base 0 out and base
                // 1 then accepts 1 to 4; a file holding both 0 and 4 fits neither and gives
                // nullptr. Base 0 is tried first, so corners running from 1 to 3 are taken as
                // counted from 0. A negative neighbour means none under either base.
                fits = fits && c >= base && c - base < nv && (n < 0 || n - (n > 0 ? base : 0) < nt);
            }
        }
        if (!fits)
            continue;
        GPolyhedron* mesh = new GPolyhedron;
        try {
            std::vector<GVertex1*> vertices(static_cast<std::size_t>(nv));
            for (long i = 0; i < nv; ++i) {
                vertices[i] = new GVertex1(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
                mesh->RegisterVertex(vertices[i]);
            }
            for (long i = 0; i < nt; ++i) {
                GTriangle1* t = new GTriangle1(mesh, vertices[numbers[6 * i] - base],
                                               vertices[numbers[6 * i + 1] - base], vertices[numbers[6 * i + 2] - base]);
                mesh->RegisterTriangle(t);
                // Each vertex gets an incident triangle, as the rest of the
                // library expects of a mesh read from a file.
                for (GVertex1* v : t->m_Vertex)
                    v->m_Triangle = t;
            }
            // Links need a second pass because a triangle may name a neighbour that stands later
            // in the file and did not exist in the first.
            for (long i = 0; i < nt; ++i) {
                GTriangle1* t = mesh->m_Triangles.GetAt(static_cast<unsigned long>(i));
                for (int k = 0; k < 3; ++k) {
                    long n = numbers[6 * i + 3 + k];
                    if (n > 0)
                        n -= base;
                    t->m_Neighbour[k] = n >= 0 ? mesh->m_Triangles.GetAt(static_cast<unsigned long>(n)) : nullptr;
                }
            }
            mesh->m_PieceCount = 0;
            // The links of the file are kept only when the integrity check returns 0; otherwise
            // the mesh returned is the one from the rebuild.
            if (mesh->BadIntegrity(nullptr, nullptr, nullptr, 0) != 0)
                mesh = RebuildLinksThroughSoup(mesh, nullptr);
        } catch (...) {
            delete mesh;
            throw;
        }
        return mesh;
    }
    return nullptr;
}

long GPolyhedron::SavePoly(VtnString path, Thermometer* progress)
{
    const unsigned long nv = m_Vertices.GetCount();
    const unsigned long nt = m_Triangles.GetCount();
    TextLineWriter out(path);
    ThermProgress therm(progress, VtnString("Writing ascii POLY file..."), static_cast<unsigned int>(nv + nt));
    unsigned long step = 0;
    out.Int(static_cast<long>(nv)).Eol();
    for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        const GVertex1& v = **it;
        out.Num15(v.x).Char(' ').Num15(v.y).Char(' ').Num15(v.z).Eol();
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    }
    out.Int(static_cast<long>(nt)).Eol();
    for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        const GTriangle1* t = *it;
        // ReadPoly takes these numbers as positions in the tables, so a file reads back as the
        // same mesh only while m_Index equals the position. A lone triangle gives "0 1 2", two
        // blanks, then "-1 -1 -1".
        out.Int(static_cast<long>(t->m_Vertex[0]->m_Index))
            .Char(' ')
            .Int(static_cast<long>(t->m_Vertex[1]->m_Index))
            .Char(' ')
            .Int(static_cast<long>(t->m_Vertex[2]->m_Index))
            .Text("  ");
        for (const GTriangle1* n : t->m_Neighbour)
            out.Int(n ? static_cast<long>(n->m_Index) : -1).Char(' ');
        out.Eol();
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    }
    out.Close();
    return 0;
}

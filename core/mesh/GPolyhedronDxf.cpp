// DXF mesh files: 3DFACE entities read as a soup (format code 1), and the
// 3DFACE and polyface-mesh writers.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/MeshSoupBuilder.h"
#include "core/mesh/MeshSoupFormats.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"

namespace {

// The group code of a code line: its first token from its first digit; -1
// when it holds no number.
long GroupCode(std::string_view line)
{
    std::string_view token = TextLineReader::FirstToken(line);
    // Everything before the first digit is dropped, a minus sign included, so "-5" gives 5. A
    // token without digits ends up empty and gives -1.
    while (!token.empty() && !(token[0] >= '0' && token[0] <= '9'))
        token.remove_prefix(1);
    long code = -1;
    if (!TextLineReader::ReadLong(token, code))
        return -1;
    return code;
}

// On an unreadable number value keeps what it held, so the caller's preset decides the coordinate.
void ReadValue(std::string_view line, double& value)
{
    double v;
    if (TextLineReader::ReadDouble(line, v))
        value = v;
}

// The group 999 pairs are comments. The section opened here stays open, so each writer has to end
// with its own ENDSEC and EOF.
constexpr const char* DxfHeader =
    "999\nDXF mesh export of the Vtncore80 library\n"
    "999\nVtncore80 DXF interface: 3DFACE and POLYLINE entities\n"
    "999\nMesh exchange formats of the 3D scan-processing suite\n"
    "0\nSECTION\n2\nENTITIES\n";

}  // namespace

namespace {

// The group pairs of one entity after its name, each handed to take (code,
// value line), up to the next code 0; the name of the entity that follows,
// empty when the file ends first.
template <class Take>
std::string ReadEntityPairs(TextLineReader& text, Take take)
{
    std::string_view line, value;
    while (text.Next(line)) {
        const long code = GroupCode(line);
        // A value line is consumed for every code, even for -1, so the reader stays in step with
        // the pairs. A code without a value line is dropped and counts as the end of the file.
        if (!text.Next(value))
            return std::string();
        if (code == 0)
            return std::string(TextLineReader::FirstToken(value));
        take(code, value);
    }
    return std::string();
}

// An unreadable index becomes 0, which ReadPolyface takes as the end of a face's corner list.
long ReadIndex(std::string_view value)
{
    long v = 0;
    return TextLineReader::ReadLong(value, v) ? v : 0;
}

// A polyface mesh (POLYLINE with flag 64, as SavePlineDxf writes it): its
// VERTEX entities with flag 64 are the positions, those with flag 128 alone
// the faces, their corners numbered from 1 in groups 71 to 74 (negative for
// a hidden edge). Returns the name of the entity after it.
std::string ReadPolyface(TextLineReader& text, MeshSoupBuilder& soup, std::string name)
{
    // Maps the mesh's own numbering to soup indices, because the soup may already hold vertices of
    // earlier entities. File index 1 is positions[0].
    std::vector<long> positions;
    while (name == "VERTEX") {
        double xyz[3] = {0.0, 0.0, 0.0};
        long flags = 0;
        long corner[4] = {0, 0, 0, 0};
        // Reading one entity also consumes the name of the next, and that name decides whether the
        // loop goes on. SEQEND or any other name ends it.
        name = ReadEntityPairs(text, [&](long code, std::string_view value) {
            if (code == 10 || code == 20 || code == 30)
                ReadValue(value, xyz[code / 10 - 1]);
            else if (code == 70)
                flags = ReadIndex(value);
            else if (code >= 71 && code <= 74)
                corner[code - 71] = ReadIndex(value);
        });
        // This test must come before the one for 128: SavePlineDxf gives positions the flags 192,
        // which is 128 + 64, and they would otherwise pass for faces.
        if (flags & 64) {
            positions.push_back(soup.AddVertex(xyz[0], xyz[1], xyz[2]));
            continue;
        }
        if (!(flags & 128))
            continue;
        long at[4];
        int n = 0;
        bool outside = false;
        for (long c : corner) {
            if (c == 0)
                break;
            // The sign only marks edge visibility, so -3 and 3 both give k = 2, the third
            // position. Only positions read so far can be named, hence vertices must precede the
            // faces that use them.
            const long k = (c < 0 ? -c : c) - 1;
            outside = outside || k < 0 || k >= static_cast<long>(positions.size());
            if (!outside)
                at[n++] = positions[static_cast<std::size_t>(k)];
        }
        // A face with fewer than three corners before the first 0 is rejected with the same
        // message as one with an index out of range.
        if (outside || n < 3) {
            soup.Reject("A polyface mesh face names a vertex the mesh does not have\n"
                        "It has been suppressed from the polyhedron\n\n");
            continue;
        }
        soup.AddTriangle(at[0], at[1], at[2]);
        // A quadrangle is split along the diagonal from its first to its third corner: 1 2 3 4
        // gives 1 2 3 and 1 3 4, both with the winding of the face.
        if (n == 4)
            soup.AddTriangle(at[0], at[2], at[3]);
    }
    return name;
}

}  // namespace

// Looks for entity names line by line, not pair by pair, and passes over everything else, headers
// and comments included. Faces completed before a premature end of file stay in the soup.
void ParseSoupDxf3DFace(TextLineReader& text, MeshSoupBuilder& soup)
{
    GPointDouble corner[4];
    std::string_view line;
    for (;;) {
        bool found = false;
        bool polyline = false;
        while (text.Next(line)) {
            const std::string_view token = TextLineReader::FirstToken(line);
            polyline = token == "POLYLINE";
            if (polyline || token == "3DFACE") {
                found = true;
                break;
            }
        }
        if (!found)
            return;
        if (polyline) {
            // What the library writes, it reads: its polyface meshes too.
            long flags = 0;
            std::string next = ReadEntityPairs(text, [&](long code, std::string_view value) {
                if (code == 70)
                    flags = ReadIndex(value);
            });
            if (flags & 64)
                ReadPolyface(text, soup, std::move(next));
            continue;
        }
        // A face without a fourth corner gets the origin there, not the fourth corner of the face
        // before it.
        corner[3] = GPointDouble(0.0, 0.0, 0.0);
        for (;;) {
            if (!text.Next(line))
                return;  // the file ends inside the entity: the face is dropped
            const long code = GroupCode(line);
            // The name after code 0 is left unread, so the outer scan can find a 3DFACE that
            // follows directly.
            if (code == 0)
                break;
            if (code >= 10 && code <= 13) {
                GPointDouble& c = corner[code - 10];
                std::string_view value;
                if (!text.Next(value))
                    return;
                ReadValue(value, c.x);
                // The first call skips the code line and the second reads the value. The codes are
                // not checked, so y and z must follow x directly, as in 10, 20, 30.
                if (!text.Next(value) || !text.Next(value))
                    return;
                ReadValue(value, c.y);
                if (!text.Next(value) || !text.Next(value))
                    return;
                ReadValue(value, c.z);
            } else if (!text.Next(line)) {
                return;
            }
        }
        const GPointDouble* t[3] = {nullptr, nullptr, nullptr};
        // A 3DFACE has four corners, and a triangle repeats one of them. The first coincidence
        // found decides which corner is left out; files from SaveExplodedDxf repeat the third
        // corner as the fourth and reach the last of these cases.
        if (Cmp::EqualA(corner[0], corner[1])) {
            t[0] = &corner[0], t[1] = &corner[2], t[2] = &corner[3];
        } else if (Cmp::EqualA(corner[2], corner[0]) || Cmp::EqualA(corner[2], corner[1])) {
            t[0] = &corner[0], t[1] = &corner[1], t[2] = &corner[3];
        } else if (Cmp::EqualA(corner[3], corner[0]) || Cmp::EqualA(corner[3], corner[1]) ||
                   Cmp::EqualA(corner[3], corner[2])) {
            t[0] = &corner[0], t[1] = &corner[1], t[2] = &corner[2];
        } else {
            std::string message = "The following facet is a quadrangle, not a triangle\n";
            for (const GPointDouble& c : corner) {
                char line3[128];
                std::snprintf(line3, sizeof line3, "%g,%g,%g\n", c.x, c.y, c.z);
                message += line3;
            }
            // Unlike a four-cornered polyface face, a true quadrangle is not split here but
            // reported with its corners and dropped.
            soup.Reject(message + "It has been suppressed from the polyhedron\n\n");
            continue;
        }
        // The corners are not shared with other faces here. The triangle relies on AddVertex
        // numbering successive vertices consecutively.
        const long first = soup.AddVertex(t[0]->x, t[0]->y, t[0]->z);
        soup.AddVertex(t[1]->x, t[1]->y, t[1]->z);
        soup.AddVertex(t[2]->x, t[2]->y, t[2]->z);
        soup.AddTriangle(first, first + 1, first + 2);
    }
}

long GPolyhedron::SaveExplodedDxf(VtnString file, Thermometer* progress, long layerPerTriangle)
{
    TextLineWriter out(file);
    const unsigned long count = m_Triangles.GetCount();
    ThermProgress therm(progress, VtnString("Writing 3DFACE DXF file..."), static_cast<unsigned int>(count));
    out.Text(DxfHeader);
    unsigned long i = 0;
    for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it, ++i) {
        const GTriangle1* t = *it;
        // The layer name is the triangle's position in hexadecimal, so position 26 goes to layer
        // 1A.
        if (layerPerTriangle)
            out.Format("  0\n3DFACE\n  8\n%lX\n", i);
        else
            out.Text("  0\n3DFACE\n  8\n0\n");
        // The fourth pass writes the third corner again under codes 13, 23 and 33, which marks the
        // face as a triangle.
        for (int k = 0; k < 4; ++k) {
            const GVertex1& v = *t->m_Vertex[k < 3 ? k : 2];
            out.Format(" 1%d\n%f\n 2%d\n%f\n 3%d\n%f\n", k, v.x, k, v.y, k, v.z);
        }
        if (progress)
            therm.Progress(static_cast<double>(i + 1), 1);
    }
    out.Text("  0\nENDSEC\n  0\nEOF\n");
    out.Close();
    return 0;
}

// Vertices are written once, in table order, and faces refer to them by number, so each m_Index
// must equal the vertex's position in m_Vertices. 32767 triangles return 0, 32768 return 2.
long GPolyhedron::SavePlineDxf(VtnString file, Thermometer* progress)
{
    TextLineWriter out(file);
    const unsigned long vertices = m_Vertices.GetCount();
    const unsigned long triangles = m_Triangles.GetCount();
    out.Text(DxfHeader);
    out.Text("0\nPOLYLINE\n8\n0\n66\n1\n10\n0.0\n20\n0.0\n30\n0.0\n70\n64\n");
    out.Format("71\n%lu\n72\n%lu\n", vertices, triangles);
    ThermProgress therm(progress, VtnString("Writing polyline DXF file..."),
                        static_cast<unsigned int>(vertices + triangles));
    // Runs on through both loops, so progress ends at vertices plus triangles.
    unsigned long step = 0;
    for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        const GVertex1& v = **it;
        out.Format("0\nVERTEX\n 8\n0\n 10\n%f\n 20\n%f\n 30\n%f\n70\n192\n", v.x, v.y, v.z);
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    }
    for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        const GTriangle1* t = *it;
        // Indices are shifted by one because 0 means no corner: vertex 0 is written as 1. Group 74
        // is absent, so ReadPolyface stops at three corners.
        out.Format("0\nVERTEX\n 8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n70\n128\n71\n%lu\n72\n%lu\n73\n%lu\n",
                   static_cast<unsigned long>(t->m_Vertex[0]->m_Index) + 1,
                   static_cast<unsigned long>(t->m_Vertex[1]->m_Index) + 1,
                   static_cast<unsigned long>(t->m_Vertex[2]->m_Index) + 1);
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    }
    // SEQEND closes the vertex list and must come before ENDSEC.
    out.Text("  0\nSEQEND\n  8\n0\n  0\nENDSEC\n  0\nEOF\n");
    out.Close();
    // A polyface mesh counts its faces in 16 bits: larger meshes are
    // written whole but flagged.
    return triangles < 32768 ? 0 : 2;
}

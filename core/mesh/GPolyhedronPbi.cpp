// PBI files: vertices and triangles with their neighbour links, binary and
// little-endian, read back without a topology rebuild unless the links fail
// the integrity check.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/MeshLinkRepair.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"

namespace {

// Vertex and triangle records happen to be equally long: 4 + 3 * 8 bytes for an identifier and
// three doubles, 4 + 3 * 4 + 3 * 4 for an identifier, three corners and three links.
constexpr std::size_t RecordSize = 28;

// The type argument fixes the number of bytes written, so callers name it explicitly; a deduced
// wider type would shift every later field.
template <class T>
void Put(std::string& out, T value)
{
    unsigned char bytes[sizeof value];
    StoreLittleEndian(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

typedef std::pair<uint32_t, uint32_t> IdPosition;

// The position of an identifier among sorted pairs; -1 when absent.
long Find(const std::vector<IdPosition>& sorted, uint32_t id)
{
    // Position 0 makes the search land on the first pair with this identifier, so a duplicated
    // identifier resolves to its lowest position.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), IdPosition(id, 0));
    return it != sorted.end() && it->first == id ? static_cast<long>(it->second) : -1;
}

}  // namespace

// Records refer to each other by identifier, so vertices are read and sorted before the corners
// are looked up, and links are kept aside until all triangles exist, since a link may name a later
// record.
GPolyhedron* GPolyhedron::ReadPBI(VtnString path, Thermometer* progress)
{
    TextLineReader file(path);
    const std::string_view bytes = file.Text();
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    // Counts are checked against the bytes present before anything is
    // sized from them.
    auto count = [&](std::size_t record) {
        if (size - at < 4)
            throw E_PrematureEOF(path);
        const int32_t n = static_cast<int32_t>(LoadLittleEndian<uint32_t>(data + at));
        at += 4;
        // Dividing the remaining bytes avoids an overflowing product: with 280 bytes left, 10
        // records pass and 11 throw.
        if (n < 0 || static_cast<std::size_t>(n) > (size - at) / record)
            throw E_PrematureEOF(path);
        return static_cast<std::size_t>(n);
    };
    // This count is read before the mesh is allocated, so a throw here leaves nothing to delete.
    const std::size_t nv = count(RecordSize);
    GPolyhedron* mesh = new GPolyhedron;
    try {
        std::vector<IdPosition> vertexIds(nv);
        std::vector<GVertex1*> vertices(nv);
        for (std::size_t i = 0; i < nv; ++i, at += RecordSize) {
            const unsigned char* r = data + at;
            GVertex1* v = new GVertex1(LoadLittleEndian<double>(r + 4), LoadLittleEndian<double>(r + 12),
                                       LoadLittleEndian<double>(r + 20));
            mesh->RegisterVertex(v);
            vertices[i] = v;
            vertexIds[i] = IdPosition(LoadLittleEndian<uint32_t>(r), static_cast<uint32_t>(i));
        }
        std::sort(vertexIds.begin(), vertexIds.end());
        const std::size_t nt = count(RecordSize);
        ThermProgress therm(progress, VtnString("Reading PBI file..."), static_cast<unsigned int>(nv + nt));
        std::vector<IdPosition> triangleIds;
        std::vector<uint32_t> links;
        triangleIds.reserve(nt);
        links.reserve(3 * nt);
        bool dropped = false;
        for (std::size_t i = 0; i < nt; ++i, at += RecordSize) {
            const unsigned char* r = data + at;
            long corner[3];
            for (int k = 0; k < 3; ++k)
                corner[k] = Find(vertexIds, LoadLittleEndian<uint32_t>(r + 4 + 4 * k));
            // A corner that names no vertex makes the record unusable: the
            // triangle is left out and the links are checked below.
            if (corner[0] < 0 || corner[1] < 0 || corner[2] < 0) {
                dropped = true;
                // The loop header still advances the read position past the skipped record.
                continue;
            }
            GTriangle1* t = new GTriangle1(mesh, vertices[corner[0]], vertices[corner[1]], vertices[corner[2]]);
            mesh->RegisterTriangle(t);
            // Later triangles overwrite earlier ones, so each used vertex ends up linked to the
            // last triangle read that uses it.
            for (GVertex1* v : t->m_Vertex)
                v->m_Triangle = t;
            // The position comes from the table and not from the record number, because the two
            // differ once a record has been left out.
            triangleIds.emplace_back(LoadLittleEndian<uint32_t>(r),
                                     static_cast<uint32_t>(mesh->m_Triangles.GetCount() - 1));
            // Three links are stored per kept triangle only, which keeps those of table position i
            // at 3 * i for the linking loop below.
            for (int k = 0; k < 3; ++k)
                links.push_back(LoadLittleEndian<uint32_t>(r + 16 + 4 * k));
            if (progress)
                therm.Progress(static_cast<double>(nv + i + 1), 1);
        }
        // The piece count at the end is optional: fewer than four remaining bytes give 0, and so
        // does a negative value.
        const int32_t pieces = size - at >= 4 ? static_cast<int32_t>(LoadLittleEndian<uint32_t>(data + at)) : 0;
        mesh->m_PieceCount = pieces < 0 ? 0 : pieces;
        std::sort(triangleIds.begin(), triangleIds.end());
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
            GTriangle1* t = mesh->m_Triangles.GetAt(i);
            for (int k = 0; k < 3; ++k) {
                const uint32_t id = links[3 * i + k];
                // Identifier 0 stands for a border edge. An identifier that no kept triangle has
                // also becomes a null link.
                const long n = id ? Find(triangleIds, id) : -1;
                t->m_Neighbour[k] = n >= 0 ? mesh->m_Triangles.GetAt(static_cast<unsigned long>(n)) : nullptr;
            }
        }
        // A dropped triangle forces the rebuild by itself, even if the remaining links would pass
        // the integrity check.
        if (dropped || mesh->BadIntegrity(nullptr, nullptr, nullptr, 0) != 0)
            mesh = RebuildLinksThroughSoup(mesh, progress);
    } catch (...) {
        delete mesh;
        throw;
    }
    return mesh;
}

// The layout mirrors ReadPBI: vertex count, vertex records, triangle count, triangle records,
// piece count. Corners and links are written from m_Index, so the indices must match the table
// positions when this is called.
long GPolyhedron::SavePbi(VtnString path, Thermometer* progress)
{
    const unsigned long nv = m_Vertices.GetCount();
    const unsigned long nt = m_Triangles.GetCount();
    TextLineWriter out(path);
    ThermProgress therm(progress, VtnString("Writing binaryy PBI file..."), static_cast<unsigned int>(nv + nt));
    unsigned long step = 0;
    // A count waits in this buffer and goes out together with the first record after it. If a
    // table is empty, its count stays buffered until the next write; an empty mesh thus writes its
    // three 4-byte numbers in the final call.
    std::string record;
    // Identifiers are table positions plus one: distinct, never 0.
    Put<uint32_t>(record, static_cast<uint32_t>(nv));
    for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        const GVertex1& v = **it;
        Put<uint32_t>(record, static_cast<uint32_t>(v.m_Index + 1));
        Put<double>(record, v.x);
        Put<double>(record, v.y);
        Put<double>(record, v.z);
        out.Raw(record.data(), record.size());
        record.clear();
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    }
    Put<uint32_t>(record, static_cast<uint32_t>(nt));
    for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        const GTriangle1* t = *it;
        Put<uint32_t>(record, static_cast<uint32_t>(t->m_Index + 1));
        for (const GVertex1* v : t->m_Vertex)
            Put<uint32_t>(record, static_cast<uint32_t>(v->m_Index + 1));
        // A missing neighbour is written as 0, which cannot clash with a triangle because
        // identifiers start at 1: the triangle at position 0 is written as 1.
        for (const GTriangle1* n : t->m_Neighbour)
            Put<uint32_t>(record, n ? static_cast<uint32_t>(n->m_Index + 1) : 0u);
        out.Raw(record.data(), record.size());
        record.clear();
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    }
    Put<uint32_t>(record, static_cast<uint32_t>(m_PieceCount));
    out.Raw(record.data(), record.size());
    out.Close();
    return 0;
}

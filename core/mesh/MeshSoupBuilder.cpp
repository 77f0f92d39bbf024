/*
 * Gathers vertices and index triangles in two tables, counts the faces refused on the way, and
 * passes both tables to GPolyhedron::RebuildTopology. Vertices go in before the triangles that
 * name them, since indices are checked on entry. Rebuild joins the messages kept here with those
 * the topology rebuild leaves in a temporary file, and writes both to the caller's report.
 * CopyColours works on the finished meshes and needs the soup's vertices still in place.
 */
#include "core/mesh/MeshSoupBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnTempFile.h"
#include "platform/system/VtnTempFolder.h"

namespace {

constexpr unsigned long PerPage = 1ul << 16;

// A file name in the user's private temporary folder, reserved by creating
// the file and removed when the scope ends.
struct PrivateTempFile {
    std::string path;
    PrivateTempFile()
    {
        const std::string folder = VtnUserTempFolder();
        if (folder.empty())
            throw E_ImpossibleToOpenFile(VtnString("temporary folder"));
        std::string name = folder + "/meshreport-XXXXXX";
        if (!VtnCreateTempFile(name))
            throw E_ImpossibleToOpenFile(VtnString(name.c_str()));
        // Set only once the file exists: a constructor that throws runs no destructor, so a
        // failure above removes nothing.
        path = name;
    }
    ~PrivateTempFile() { std::remove(path.c_str()); }
};

bool AppendFile(FILE* out, const std::string& path)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    // No file means nothing to add, not a failure: Rebuild also comes here when only its own
    // messages exist.
    if (!in)
        return true;
    char block[1 << 15];
    bool ok = true;
    std::size_t n;
    while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0)
        ok = std::fwrite(block, 1, n, out) == n;
    std::fclose(in);
    return ok;
}

}  // namespace

MeshSoupBuilder::MeshSoupBuilder() : m_Vertices(sizeof(GVertex1), PerPage), m_Triangles(3 * sizeof(int32_t), PerPage)
{
}

long MeshSoupBuilder::AddVertex(const GVertex1& v)
{
    // Triangles store indices as int32_t, so the last index given out is 0x7FFFFFFE.
    if (m_Vertices.GetCount() >= 0x7FFFFFFFul)
        throw E_NotEnoughMemory();
    new (m_Vertices.New(false)) GVertex1(v);
    return static_cast<long>(m_Vertices.GetCount() - 1);
}

void MeshSoupBuilder::AddTriangle(long a, long b, long c)
{
    const long n = VertexCount();
    // Checked against the vertices present now: with three vertices, (0, 1, 2) is kept and (0, 1,
    // 3) only counted.
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
        ++m_Rejected;
        return;
    }
    int32_t* t = static_cast<int32_t*>(m_Triangles.New(false));
    t[0] = static_cast<int32_t>(a);
    t[1] = static_cast<int32_t>(b);
    t[2] = static_cast<int32_t>(c);
}

void MeshSoupBuilder::Reject(const std::string& message)
{
    Reject(message, 1);
}

void MeshSoupBuilder::Reject(const std::string& message, long count)
{
    m_Rejected += count;
    // Joined with nothing between, so a message must bring its own line end.
    m_Messages += message;
}

TableSimpleOf<GPolyhedron>* MeshSoupBuilder::Rebuild(const char16_t* report, bool* appendReport, long& suppressed,
                                                     Thermometer* progress, double tolerance)
{
    const SoupIndexedVertices soup = {static_cast<long>(m_Triangles.GetCount()), &m_Vertices, &m_Triangles};
    long dropped = 0;
    TableSimpleOf<GPolyhedron>* meshes = nullptr;
    if (!report || !*report) {
        meshes = GPolyhedron::RebuildTopology(nullptr, nullptr, &soup, &dropped, progress, SoupIndexedVerticesCode,
                                              tolerance);
        suppressed = m_Rejected + dropped;
        return meshes;
    }

    PrivateTempFile rebuildReport;
    // Only the name is kept: with the reserved file gone, a file found there afterwards shows that
    // the rebuild wrote messages.
    std::remove(rebuildReport.path.c_str());
    const VtnString tempName(rebuildReport.path.c_str());
    meshes = GPolyhedron::RebuildTopology(nullptr, tempName.m_Wide, &soup, &dropped, progress,
                                          SoupIndexedVerticesCode, tolerance);
    // Set before the report is written, so the caller has the count even if that throws.
    suppressed = m_Rejected + dropped;
    FILE* probe = std::fopen(rebuildReport.path.c_str(), "rb");
    const bool rebuildWrote = probe != nullptr;
    if (probe)
        std::fclose(probe);
    // With no message from either source an existing report is neither truncated nor created, and
    // the append flag stays as it was.
    if (m_Messages.empty() && !rebuildWrote)
        return meshes;

    const bool append = appendReport && *appendReport;
    const std::string path = VtnString(report).ToUtf8();
    FILE* out = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (!out) {
        // The caller never receives the table when this throws, so it is released here.
        GPolyhedron::DestroyTable(meshes, 1);
        throw E_ImpossibleToOpenFile(VtnString(report));
    }
    SoupReportText(out, m_Messages.c_str());
    bool ok = !std::ferror(out) && AppendFile(out, rebuildReport.path);
    // fclose stands first so that the file is closed even after an earlier failure; its result
    // counts because buffered text may fail only then.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        GPolyhedron::DestroyTable(meshes, 1);
        throw E_FileError(VtnString(report));
    }
    if (appendReport)
        *appendReport = true;
    return meshes;
}

namespace {

struct Position {
    double x, y, z;
    bool operator==(const Position& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PositionHash {
    std::size_t operator()(const Position& p) const
    {
        uint64_t a, b, c;
        std::memcpy(&a, &p.x, 8);
        std::memcpy(&b, &p.y, 8);
        std::memcpy(&c, &p.z, 8);
        return static_cast<std::size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 31 ^ c);
    }
};

}  // namespace

void MeshSoupBuilder::CopyColours(TableSimpleOf<GPolyhedron>& meshes) const
{
    std::unordered_map<Position, unsigned long, PositionHash> first;
    first.reserve(m_Vertices.GetCount());
    for (unsigned long i = 0; i < m_Vertices.GetCount(); ++i) {
        const GVertex1* v = static_cast<const GVertex1*>(m_Vertices.GetElm(i));
        // emplace leaves an existing entry alone: of vertices 4 and 9 at one position, 4 stays.
        first.emplace(Position{v->x, v->y, v->z}, i);
    }
    for (unsigned long m = 0; m < meshes.m_Count; ++m) {
        GPolyhedron* mesh = meshes.GetAt(m);
        for (TableIteratorOf<GVertex1> it = mesh->m_Vertices.First(); it != mesh->m_Vertices.End(); ++it) {
            const auto found = first.find(Position{(*it)->x, (*it)->y, (*it)->z});
            // A mesh vertex at a position the soup does not hold keeps its colour.
            if (found != first.end())
                (*it)->color = static_cast<const GVertex1*>(m_Vertices.GetElm(found->second))->color;
        }
    }
}

#pragma once
// Helpers of the mesh file tests: a folder of their own under the test
// temporary folder, whole-file reads and writes, the meshes a reader
// returns, and volumes and counts to compare with other libraries.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"

namespace meshfile {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
struct TempFolder {
    fs::path path;
    explicit TempFolder(const std::string& name)
    {
        path = fs::temp_directory_path() / ("meshfile-" + name);
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& file) const { return (path / file).string(); }
};

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Spit(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file of the source tree. The tests' environment list does not reach
// every test runner, so the source folder is also compiled in.
inline std::string SourceFile(const std::string& relative)
{
    const char* data = std::getenv("VTN_TEST_DATA");
    if (data && *data)
        return (fs::path(data).parent_path().parent_path() / relative).string();
#ifdef VTN_SOURCE_DIR
    return (fs::path(VTN_SOURCE_DIR) / relative).string();
#else
    return relative;
#endif
}

inline std::string DataFile(const std::string& name)
{
    return SourceFile("tests/data/mesh/" + name);
}

// A picture of two pixels that the image kit decodes (binary PNM; the kit
// knows a picture by its bytes, whatever its file name says).
inline std::string TinyPicture()
{
    return std::string("P6\n2 1\n255\n") + std::string("\xff\x00\x00\x00\x80\xff", 6);
}

inline VtnString V(const std::string& s)
{
    return VtnString(s.c_str());
}

// The meshes of a reader, deleted with the table.
struct Pieces {
    TableSimpleOf<GPolyhedron>* table = nullptr;
    long suppressed = -1;
    Pieces() = default;
    explicit Pieces(TableSimpleOf<GPolyhedron>* t) : table(t) {}
    Pieces(Pieces&& o) noexcept : table(o.table), suppressed(o.suppressed) { o.table = nullptr; }
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;
    ~Pieces() { GPolyhedron::DestroyTable(table, 1); }
    unsigned long Count() const { return table ? table->m_Count : 0; }
    GPolyhedron& operator[](unsigned long i) const { return *table->GetAt(i); }
    unsigned long Triangles() const
    {
        unsigned long n = 0;
        for (unsigned long i = 0; i < Count(); ++i)
            n += (*this)[i].m_Triangles.GetCount();
        return n;
    }
    unsigned long Vertices() const
    {
        unsigned long n = 0;
        for (unsigned long i = 0; i < Count(); ++i)
            n += (*this)[i].m_Vertices.GetCount();
        return n;
    }
};

inline double Volume(const GPolyhedron& m)
{
    double v = 0.0;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles[i];
        const GVertex1& a = *t->m_Vertex[0];
        const GVertex1& b = *t->m_Vertex[1];
        const GVertex1& c = *t->m_Vertex[2];
        v += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
    return v;
}

// A closed mesh from vertex and index arrays, through the soup rebuild.
inline GPolyhedron* MeshFrom(const std::vector<double>& xyz, const std::vector<int32_t>& index)
{
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* t =
        GPolyhedron::ReadGlPoly(xyz.data(), 1, static_cast<long>(xyz.size() / 3), index.data(), 1,
                                static_cast<long>(index.size() / 3), false, static_cast<const char16_t*>(nullptr),
                                suppressed, nullptr, 0.0f);
    GPolyhedron* m = t->m_Count ? t->GetAt(0) : nullptr;
    for (unsigned long i = 1; i < t->m_Count; ++i)
        delete t->GetAt(i);
    t->Clear();
    delete t;
    return m;
}

// A unit cube (12 triangles, outward), offset by (ox, oy, oz).
inline GPolyhedron* Cube(double size = 1.0, double ox = 0.0, double oy = 0.0, double oz = 0.0)
{
    std::vector<double> xyz;
    for (int i = 0; i < 8; ++i) {
        xyz.push_back(ox + size * (i & 1));
        xyz.push_back(oy + size * ((i >> 1) & 1));
        xyz.push_back(oz + size * ((i >> 2) & 1));
    }
    const std::vector<int32_t> index = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return MeshFrom(xyz, index);
}

// A regular tetrahedron-like closed mesh of 4 triangles.
inline GPolyhedron* Tetra()
{
    const std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<int32_t> index = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2};
    return MeshFrom(xyz, index);
}

// An open grid of n x n cells (2 n^2 triangles) in the plane z = 0.
inline GPolyhedron* Grid(int n)
{
    std::vector<double> xyz;
    std::vector<int32_t> index;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            xyz.push_back(i);
            xyz.push_back(j);
            xyz.push_back(0.0);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            index.insert(index.end(), {a, b, d, a, d, c});
        }
    return MeshFrom(xyz, index);
}

inline std::size_t CountOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        ++n;
    return n;
}

}  // namespace meshfile

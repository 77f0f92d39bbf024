#pragma once
// Scenes the benchmarks draw and save: a wavy grid mesh, a wavy cloud of
// coloured points over the same square, and a project holding both; the
// same mesh and cloud as binary PLY files for other programs.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"

// The height of the wavy scenes over the unit square.
inline double WavyHeight(double x, double y)
{
    return 3.0 * std::sin(x * 20.0) * std::cos(y * 17.0);
}

// A wavy grid of nx x ny cells, two triangles each, neighbours linked as
// the grid gives them (no edge search).
inline GPolyhedron* WavyGrid(int nx, int ny)
{
    GPolyhedron* m = new GPolyhedron();
    std::vector<GVertex1*> v(size_t(nx + 1) * (ny + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = double(i) / nx, y = double(j) / ny;
            GVertex1* p = new GVertex1(x * 100.0, y * 100.0, WavyHeight(x, y));
            m->RegisterVertex(p);
            v[size_t(j) * (nx + 1) + i] = p;
        }
    auto id = [nx](int i, int j) { return size_t(j) * (nx + 1) + i; };
    std::vector<GTriangle1*> lower(size_t(nx) * ny), upper(size_t(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const size_t c = size_t(j) * nx + i;
            GTriangle1* t0 = new GTriangle1(m, v[id(i, j)], v[id(i + 1, j)], v[id(i + 1, j + 1)]);
            m->RegisterTriangle(t0);
            if (j > 0)
                t0->LinkNeighbour(0, upper[c - nx], true, 0);
            GTriangle1* t1 = new GTriangle1(m, v[id(i, j)], v[id(i + 1, j + 1)], v[id(i, j + 1)]);
            m->RegisterTriangle(t1);
            t1->LinkNeighbour(0, t0, true, 0);
            if (i > 0)
                t1->LinkNeighbour(2, lower[c - 1], true, 0);
            lower[c] = t0;
            upper[c] = t1;
            for (GVertex1* p : t0->m_Vertex)
                p->m_Triangle = t0;
            t0->SetLowBit(0, 0);
            t1->SetLowBit(0, 0);
        }
    return m;
}

inline GCloud* Cloud(unsigned long n)
{
    GCloud* c = new GCloud(2);
    const unsigned long side = static_cast<unsigned long>(std::sqrt(double(n))) + 1;
    for (unsigned long k = 0; k < n; ++k) {
        const double x = double(k % side) / side, y = double(k / side) / side;
        ColorValue col;
        col.SetRGB(static_cast<unsigned char>(x * 255), static_cast<unsigned char>(y * 255), static_cast<unsigned char>(128));
        c->AddPointInMemory(GPointDoubleCol(
            GPointDouble(x * 100.0, y * 100.0, WavyHeight(x, y)), col));
    }
    return c;
}

// The scan project's mesh side: about meshMillions million triangles.
inline int ScanMeshSide(double meshMillions)
{
    return static_cast<int>(std::sqrt(meshMillions * 1e6 / 2.0));
}

// A cloud of cloudMillions million points and a mesh of about
// meshMillions million triangles in their standard groups of the document.
inline void FillScanProject(DCompTree& doc, double cloudMillions, double meshMillions)
{
    doc.CompInsert(new DCloud(Cloud(static_cast<unsigned long>(cloudMillions * 1e6))), 0, doc.m_GroupCloud, 0);
    const int side = ScanMeshSide(meshMillions);
    doc.CompInsert(new DPolyhedron(WavyGrid(side, side)), 0, doc.m_GroupMesh, 0);
}

// Writes bytes in large pieces; false once a write failed.
class PlyOut {
public:
    explicit PlyOut(const std::string& path) : m_File(std::fopen(path.c_str(), "wb")) {}
    ~PlyOut()
    {
        if (m_File)
            std::fclose(m_File);
    }
    PlyOut(const PlyOut&) = delete;
    PlyOut& operator=(const PlyOut&) = delete;
    template <class T>
    void Put(T value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        m_Buffer.insert(m_Buffer.end(), bytes, bytes + sizeof(T));
        if (m_Buffer.size() >= (1u << 22))
            Flush();
    }
    void Text(const std::string& text) { m_Buffer.insert(m_Buffer.end(), text.begin(), text.end()); }
    bool Close()
    {
        Flush();
        const bool ok = m_File && m_Ok && std::fclose(m_File) == 0;
        m_File = nullptr;
        return ok;
    }

private:
    void Flush()
    {
        if (m_File && !m_Buffer.empty() && std::fwrite(m_Buffer.data(), 1, m_Buffer.size(), m_File) != m_Buffer.size())
            m_Ok = false;
        m_Buffer.clear();
    }
    std::FILE* m_File;
    std::vector<unsigned char> m_Buffer;
    bool m_Ok = true;
};

// The wavy grid of WavyGrid as a little-endian binary PLY file.
inline bool WriteWavyGridPly(const std::string& path, int nx, int ny)
{
    PlyOut out(path);
    const long vertices = long(nx + 1) * (ny + 1), faces = 2L * nx * ny;
    out.Text("ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(vertices) +
             "\nproperty float x\nproperty float y\nproperty float z\nelement face " + std::to_string(faces) +
             "\nproperty list uchar int vertex_indices\nend_header\n");
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = double(i) / nx, y = double(j) / ny;
            out.Put(float(x * 100.0));
            out.Put(float(y * 100.0));
            out.Put(float(WavyHeight(x, y)));
        }
    auto id = [nx](int i, int j) { return std::int32_t(j * (nx + 1) + i); };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const std::int32_t tri[2][3] = {{id(i, j), id(i + 1, j), id(i + 1, j + 1)},
                                            {id(i, j), id(i + 1, j + 1), id(i, j + 1)}};
            for (const auto& t : tri) {
                out.Put(std::uint8_t(3));
                for (std::int32_t k : t)
                    out.Put(k);
            }
        }
    return out.Close();
}

// The coloured cloud of Cloud(n) as a little-endian binary PLY file.
inline bool WriteCloudPly(const std::string& path, unsigned long n)
{
    PlyOut out(path);
    out.Text("ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(n) +
             "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar red\nproperty uchar green\n"
             "property uchar blue\nend_header\n");
    const unsigned long side = static_cast<unsigned long>(std::sqrt(double(n))) + 1;
    for (unsigned long k = 0; k < n; ++k) {
        const double x = double(k % side) / side, y = double(k / side) / side;
        out.Put(float(x * 100.0));
        out.Put(float(y * 100.0));
        out.Put(float(WavyHeight(x, y)));
        out.Put(static_cast<unsigned char>(x * 255));
        out.Put(static_cast<unsigned char>(y * 255));
        out.Put(static_cast<unsigned char>(128));
    }
    return out.Close();
}

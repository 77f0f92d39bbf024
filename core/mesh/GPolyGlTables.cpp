/*
 * Turns one or several meshes into flat position, normal and index arrays for drawing, with a
 * vertex doubled wherever a sharp edge needs two normals. Both building constructors go through
 * Build, which copies or merges the input, splits the working meshes along their creases, sizes
 * the arrays from the split counts and then fills them mesh after mesh. Two flags choose double or
 * float positions and 32 or 16 bit indices, and every reader of the untyped arrays must consult
 * them. The arrays come from malloc, so they are released with free. The translation and matrix
 * operators then change the finished arrays in place.
 */
#include "core/mesh/GPolyGlTables.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/mesh/CreaseNormals.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "core/mesh/TriangleCorner.h"

namespace {

// malloc may return null for a size of 0, so at least one byte is requested; a null result then
// always means that memory ran out.
void* HeapArray(std::size_t bytes)
{
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw E_NotEnoughMemory();
    return p;
}

// A null source gives a null copy, so copying empty tables allocates nothing.
void* HeapCopy(const void* src, std::size_t bytes)
{
    if (!src)
        return nullptr;
    void* p = HeapArray(bytes);
    std::memcpy(p, src, bytes);
    return p;
}

// Clears the link on both sides. A crease recorded from each of its two triangles is cut by the
// first call, and the second finds null and returns.
void CutLink(GTriangle1* t, long edge)
{
    GTriangle1* n = t->m_Neighbour[edge];
    if (!n)
        return;
    for (GTriangle1*& back : n->m_Neighbour)
        if (back == t)
            back = nullptr;
    t->m_Neighbour[edge] = nullptr;
}

// The fan of one vertex while it is cut into smooth groups: the triangles
// not yet grouped, and the crease edges met by the group being grown.
struct CreaseFan {
    GVertex1* vertex;
    std::vector<GTriangle1*>& rest;
    std::vector<std::pair<GTriangle1*, long>>& creases;
    double minCos;

    // Steps from t over one of its two edges at the vertex: for corner k these are edges k and (k
    // + 2) % 3, so corner 0 uses edges 0 and 2. False at a free edge or at a crease, and only the
    // crease is recorded for cutting. Both triangles' m_Link must already point to their unit
    // normals.
    bool Across(GTriangle1* t, int side, GTriangle1*& n)
    {
        const long k = CornerOf(t, vertex);
        if (k < 0)
            return false;
        const long e = side == 0 ? k : (k + 2) % 3;
        n = t->m_Neighbour[e];
        if (!n)
            return false;
        const double dot = *static_cast<GVector3*>(t->m_Link) * *static_cast<GVector3*>(n->m_Link);
        if (dot < minCos) {
            creases.emplace_back(t, e);
            return false;
        }
        return true;
    }
    // Claims n for the group being grown. False means it is no longer waiting in rest, which keeps
    // a walk round a closed fan from taking a triangle twice.
    bool Take(GTriangle1* n)
    {
        for (std::size_t j = 0; j < rest.size(); ++j)
            if (rest[j] == n) {
                rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(j));
                return true;
            }
        return false;
    }
};

}  // namespace

// Splits every vertex of mesh whose fan is broken by creases (edges whose
// triangle normals have a dot product below minCos) into one vertex per
// smooth group, cutting the neighbour links across the creases.
void GPolyGlTables::SplitAlongCreases(GPolyhedron& mesh, double minCos)
{
    // The counts are taken before any split: vertices registered later are not visited, as each
    // already stands for one finished group.
    const unsigned long nt = mesh.m_Triangles.GetCount();
    const unsigned long nv = mesh.m_Vertices.GetCount();
    std::vector<GVector3> normals(nt);
    std::vector<std::vector<GTriangle1*>> fans(nv);
    // The work pointers are overwritten here and null at the end, so no GPCritere record may hang
    // on them during a split. fans and normals keep their size from here on, which keeps the
    // pointers to their elements valid.
    for (unsigned long i = 0; i < nv; ++i)
        mesh.m_Vertices[i]->m_WorkPtr = &fans[i];
    for (unsigned long i = 0; i < nt; ++i) {
        GTriangle1* t = mesh.m_Triangles[i];
        normals[i] = t->GetNormal(0);
        const double n = normals[i].Norm();
        // A triangle without area keeps a zero normal. Its dot product with any neighbour is 0,
        // which counts as a crease for a positive minCos.
        if (n > 0.0)
            normals[i] /= n;
        t->m_Link = &normals[i];
        for (GVertex1* v : t->m_Vertex)
            static_cast<std::vector<GTriangle1*>*>(v->m_WorkPtr)->push_back(t);
    }

    std::vector<GTriangle1*> group;
    std::vector<std::pair<GTriangle1*, long>> creases;
    for (unsigned long i = 0; i < nv; ++i) {
        GVertex1* v = mesh.m_Vertices[i];
        auto& fan = fans[i];
        // Each turn grows one smooth group from the last waiting triangle and gives it a new
        // vertex, until the remaining triangles form a single group. At a cube corner the three
        // faces have dot products of 0, below 0.866, so two copies are made and the cube goes from
        // 8 to 24 vertices.
        while (!fan.empty()) {
            group.clear();
            creases.clear();
            group.push_back(fan.back());
            fan.pop_back();
            CreaseFan walk{v, fan, creases, minCos};
            GrowSmoothGroup(walk, group, 0, FanWalk::Spread);
            // The last group keeps v itself, so an unbroken fan adds no vertex. Its creases with
            // earlier groups were cut when those were split off.
            if (fan.empty())
                break;
            auto* copy = new GVertex1(*v);
            mesh.RegisterVertex(copy);
            // The copy must not keep a pointer into fans, which is gone after the return.
            copy->m_WorkPtr = nullptr;
            for (GTriangle1* t : group)
                t->m_Vertex[CornerOf(t, v)] = copy;
            // Each vertex's entry triangle has to be one that uses it; the former one of v may
            // just have moved to the copy.
            copy->m_Triangle = group.front();
            v->m_Triangle = fan.front();
            for (const auto& c : creases)
                CutLink(c.first, c.second);
        }
        v->m_WorkPtr = nullptr;
    }
    // normals is local, so the links to it must not outlive this function.
    for (unsigned long i = 0; i < nt; ++i)
        mesh.m_Triangles[i]->m_Link = nullptr;
}

GPolyGlTables::GPolyGlTables(GPolyhedron& mesh, float creaseAngle, long smoothBorderNormals,
                             TableSimpleOf<GPolyhedron>** workMeshes, Thermometer* progress, char* error,
                             float fusionTolerance, bool centre)
    : m_Positions(nullptr), m_DoublePositions(0), m_VertexCount(0), m_Indices(nullptr), m_Int32Indices(0),
      m_TriangleCount(0), m_Normals(nullptr), m_Spare1(nullptr), m_Spare2(nullptr)
{
    // The single mesh is wrapped in a table so that both constructors share Build, which splits a
    // copy and leaves the caller's mesh with its own vertices.
    TableSimpleOf<GPolyhedron> one;
    one.RecordNewElm(&mesh);
    try {
        Build(one, creaseAngle, smoothBorderNormals, workMeshes, progress, error, fusionTolerance, centre);
    } catch (...) {
        // A throwing constructor runs no destructor.
        std::free(m_Positions);
        std::free(m_Indices);
        std::free(m_Normals);
        throw;
    }
}

GPolyGlTables::GPolyGlTables(TableSimpleOf<GPolyhedron>& meshes, float creaseAngle, long smoothBorderNormals,
                             TableSimpleOf<GPolyhedron>** workMeshes, Thermometer* progress, char* error,
                             float fusionTolerance, bool centre)
    : m_Positions(nullptr), m_DoublePositions(0), m_VertexCount(0), m_Indices(nullptr), m_Int32Indices(0),
      m_TriangleCount(0), m_Normals(nullptr), m_Spare1(nullptr), m_Spare2(nullptr)
{
    try {
        Build(meshes, creaseAngle, smoothBorderNormals, workMeshes, progress, error, fusionTolerance, centre);
    } catch (...) {
        // A throwing constructor runs no destructor.
        std::free(m_Positions);
        std::free(m_Indices);
        std::free(m_Normals);
        throw;
    }
}

GPolyGlTables::GPolyGlTables(const GPolyGlTables& other)
    : m_Positions(nullptr), m_DoublePositions(other.m_DoublePositions), m_VertexCount(other.m_VertexCount),
      m_Indices(nullptr), m_Int32Indices(other.m_Int32Indices), m_TriangleCount(other.m_TriangleCount),
      m_Normals(nullptr), m_Spare1(nullptr), m_Spare2(nullptr)
{
    // The byte sizes depend on the flags copied from other, so these must be set before the arrays
    // are duplicated.
    const std::size_t nv = static_cast<std::size_t>(m_VertexCount);
    const std::size_t nt = static_cast<std::size_t>(m_TriangleCount);
    try {
        m_Positions = HeapCopy(other.m_Positions, nv * 3 * (m_DoublePositions ? sizeof(double) : sizeof(float)));
        m_Indices = HeapCopy(other.m_Indices, nt * 3 * (m_Int32Indices ? sizeof(uint32_t) : sizeof(uint16_t)));
        m_Normals = static_cast<float*>(HeapCopy(other.m_Normals, nv * 3 * sizeof(float)));
    } catch (...) {
        // The normals are allocated last: if that fails, m_Normals is still null and only the
        // first two arrays need freeing.
        std::free(m_Positions);
        std::free(m_Indices);
        throw;
    }
}

GPolyGlTables::~GPolyGlTables()
{
    std::free(m_Positions);
    std::free(m_Indices);
    std::free(m_Normals);
    std::free(m_Spare1);
    std::free(m_Spare2);
}

// Leaves null arrays and zero counts when there is no input mesh or the merge returns no table.
// When it throws, arrays already allocated stay in the members, and the calling constructor frees
// them.
void GPolyGlTables::Build(TableSimpleOf<GPolyhedron>& meshes, float creaseAngle, long smoothBorderNormals,
                          TableSimpleOf<GPolyhedron>** workMeshes, Thermometer* progress, char* error,
                          float fusionTolerance, bool centre)
{
    if (workMeshes)
        *workMeshes = nullptr;
    if (meshes.m_Count == 0)
        return;
    // The angle is in radians, and 0 selects the default cosine 0.866, about 30 degrees, not a
    // crease at every bend.
    const double minCos = creaseAngle == 0.0f ? 0.866 : std::cos(static_cast<double>(creaseAngle));
    ThermProgress steps(progress, VtnString("Computing display list..."), 10);

    TableSimpleOf<GPolyhedron>* work = nullptr;
    if (meshes.m_Count == 1) {
        work = new TableSimpleOf<GPolyhedron>();
        try {
            work->RecordNewElm(new GPolyhedron(*meshes[0]));
        } catch (...) {
            delete work;
            throw;
        }
    } else {
        std::unique_ptr<Thermometer> half(progress ? new Thermometer(0.5f, 0, progress) : nullptr);
        work = GPolyhedron::FusionMerge(meshes, half.get(), error, fusionTolerance);
        if (!work)
            return;
    }
    // Destroys the working table on each way out, exceptions included, unless it has been handed
    // to the caller at the end.
    struct Owner {
        TableSimpleOf<GPolyhedron>* table;
        ~Owner() { GPolyhedron::DestroyTable(table, 1); }
    } owner{work};

    // The totals are counted after each split, since splitting adds vertices. One mesh with double
    // positions is enough to store all of them as double, because they share one array; with
    // centre the test is skipped and positions stay float.
    long totalVertices = 0;
    long totalTriangles = 0;
    for (unsigned long m = 0; m < work->m_Count; ++m) {
        GPolyhedron* mesh = (*work)[m];
        GPolyGlTables::SplitAlongCreases(*mesh, minCos);
        totalVertices += static_cast<long>(mesh->m_Vertices.GetCount());
        totalTriangles += static_cast<long>(mesh->m_Triangles.GetCount());
        if (!centre) {
            long dbl = 0, i32 = 0;
            if (mesh->GlGetDataType(dbl, i32) == 0 && dbl)
                m_DoublePositions = 1;
        }
    }
    steps.Progress(1, 2);

    // With 65535 vertices the highest index is 65534 and fits 16 bits; from 65536 vertices on, 32
    // bit indices are used.
    m_Int32Indices = totalVertices >= 65536 ? 1 : 0;
    const std::size_t nv = static_cast<std::size_t>(totalVertices);
    const std::size_t nt = static_cast<std::size_t>(totalTriangles);
    const std::size_t positionSize = m_DoublePositions ? sizeof(double) : sizeof(float);
    const std::size_t indexSize = m_Int32Indices ? sizeof(uint32_t) : sizeof(uint16_t);
    m_Positions = HeapArray(nv * 3 * positionSize);
    m_Indices = HeapArray(nt * 3 * indexSize);
    m_Normals = static_cast<float*>(HeapArray(nv * 3 * sizeof(float)));
    m_VertexCount = totalVertices;
    m_TriangleCount = totalTriangles;

    // Offsets count vertices and triangles, not bytes. After a first mesh of 100 vertices and 50
    // triangles, the second writes its positions from element 300 and its indices from element
    // 150.
    std::size_t vertexOffset = 0;
    std::size_t triangleOffset = 0;
    for (unsigned long m = 0; m < work->m_Count; ++m) {
        GPolyhedron* mesh = (*work)[m];
        const std::size_t mv = mesh->m_Vertices.GetCount();
        const std::size_t mt = mesh->m_Triangles.GetCount();
        std::unique_ptr<Thermometer> sub;
        if (progress && totalTriangles > 0)
            sub.reset(new Thermometer(static_cast<float>(mt) / static_cast<float>(totalTriangles), progress));
        mesh->GlGetTables(static_cast<char*>(m_Positions) + vertexOffset * 3 * positionSize, m_DoublePositions,
                          m_Normals + vertexOffset * 3, 0,
                          static_cast<char*>(m_Indices) + triangleOffset * 3 * indexSize, m_Int32Indices,
                          smoothBorderNormals, nullptr, sub.get(), centre);
        // Each mesh numbers its vertices from 0, so later meshes are shifted by the vertices
        // before them: after 100 vertices, index 0 becomes 100. The 16 bit sum cannot wrap, as it
        // stays below the total vertex count.
        if (m > 0) {
            for (std::size_t i = triangleOffset * 3; i < (triangleOffset + mt) * 3; ++i) {
                if (m_Int32Indices)
                    static_cast<uint32_t*>(m_Indices)[i] += static_cast<uint32_t>(vertexOffset);
                else
                    static_cast<uint16_t*>(m_Indices)[i] =
                        static_cast<uint16_t>(static_cast<uint16_t*>(m_Indices)[i] + vertexOffset);
            }
        }
        vertexOffset += mv;
        triangleOffset += mt;
    }

    // The caller receives the split meshes, which match the arrays, and becomes their owner;
    // clearing owner.table keeps them from being destroyed here.
    if (workMeshes) {
        *workMeshes = work;
        owner.table = nullptr;
    }
}

// Normals are left alone, since a translation does not turn them. i % 3 picks the x, y or z
// component.
GPolyGlTables& GPolyGlTables::operator+=(const GVector3& translation)
{
    const double t[3] = {translation.x, translation.y, translation.z};
    for (long i = 0; i < m_VertexCount * 3; ++i) {
        if (m_DoublePositions)
            static_cast<double*>(m_Positions)[i] += t[i % 3];
        else
            static_cast<float*>(m_Positions)[i] = static_cast<float>(static_cast<float*>(m_Positions)[i] + t[i % 3]);
    }
    return *this;
}

namespace {

GPointDouble PositionAt(const GPolyGlTables& g, long vertex)
{
    if (g.m_DoublePositions) {
        const double* p = static_cast<const double*>(g.m_Positions) + 3 * vertex;
        return GPointDouble(p[0], p[1], p[2]);
    }
    const float* p = static_cast<const float*>(g.m_Positions) + 3 * vertex;
    return GPointDouble(p[0], p[1], p[2]);
}

long IndexAt(const GPolyGlTables& g, long i)
{
    return g.m_Int32Indices ? static_cast<long>(static_cast<const uint32_t*>(g.m_Indices)[i])
                            : static_cast<long>(static_cast<const uint16_t*>(g.m_Indices)[i]);
}

// Reads indices 0 to 2, so the table must hold at least one triangle.
GVector3 FirstTriangleNormal(const GPolyGlTables& g)
{
    return GVector3::GetNormal(PositionAt(g, IndexAt(g, 0)), PositionAt(g, IndexAt(g, 1)),
                               PositionAt(g, IndexAt(g, 2)), 0);
}

}  // namespace

// Transforms positions and normals, then repairs normal length and triangle winding. A table
// without triangles or vertices is returned unchanged, because the winding test needs a first
// triangle.
GPolyGlTables& GPolyGlTables::operator*=(const Matrix3x4& transform)
{
    if (m_TriangleCount <= 0 || m_VertexCount <= 0)
        return *this;
    // Has to be taken before the positions are overwritten; the winding test below compares
    // against it.
    const GVector3 before = FirstTriangleNormal(*this);
    for (long i = 0; i < m_VertexCount; ++i) {
        const GPointDouble p = transform * PositionAt(*this, i);
        if (m_DoublePositions) {
            double* q = static_cast<double*>(m_Positions) + 3 * i;
            q[0] = p.x;
            q[1] = p.y;
            q[2] = p.z;
        } else {
            float* q = static_cast<float*>(m_Positions) + 3 * i;
            q[0] = static_cast<float>(p.x);
            q[1] = static_cast<float>(p.y);
            q[2] = static_cast<float>(p.z);
        }
    }
    // One factor, measured on the first normal, rescales them all, which presumes a matrix that
    // scales evenly. With a scale of 2 a unit normal grows to length 2 and every component is
    // multiplied by 0.5.
    const double oldLength = GVector3(m_Normals[0], m_Normals[1], m_Normals[2]).Norm();
    for (long i = 0; i < m_VertexCount; ++i) {
        float* n = m_Normals + 3 * i;
        const GVector3 r = transform.R * GVector3(n[0], n[1], n[2]);
        n[0] = static_cast<float>(r.x);
        n[1] = static_cast<float>(r.y);
        n[2] = static_cast<float>(r.z);
    }
    const double newLength = GVector3(m_Normals[0], m_Normals[1], m_Normals[2]).Norm();
    if (oldLength != 0.0 && newLength != 0.0 && std::fabs(oldLength - newLength) >= Util1::AbsoluteAccuracyGet()) {
        const float scale = static_cast<float>(oldLength / newLength);
        for (long i = 0; i < m_VertexCount * 3; ++i)
            m_Normals[i] *= scale;
    }
    // Detects a mirroring matrix. Negating x keeps the normal (0, 0, 1) of a triangle in the xy
    // plane, but the moved corners now give (0, 0, -1); the product is negative, and swapping two
    // corners of each triangle makes the winding agree with the normals again.
    const GVector3 expected = transform.R * before;
    if (expected * FirstTriangleNormal(*this) < 0.0) {
        for (long t = 0; t < m_TriangleCount; ++t) {
            if (m_Int32Indices) {
                uint32_t* x = static_cast<uint32_t*>(m_Indices) + 3 * t;
                std::swap(x[1], x[2]);
            } else {
                uint16_t* x = static_cast<uint16_t*>(m_Indices) + 3 * t;
                std::swap(x[1], x[2]);
            }
        }
    }
    return *this;
}

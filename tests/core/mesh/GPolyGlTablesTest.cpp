/*
 * Checks how a GPolyhedron becomes flat arrays of positions, normals and indices, either in
 * buffers passed to GlGetTables or in those held by a GPolyGlTables. Index and Position read the
 * arrays back in whichever element type the flags name, so the same checks serve narrow and wide
 * tables. Splitting, merging and transforming are judged by one shared test, that stored normals
 * agree with the winding of the triangles. Cancelled runs must leave the mesh without work
 * pointers. The last test stands apart and covers the nested limit scopes of VtnRecursVoro.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mesh/GPolyGlTables.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/VtnRecursVoro.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

using topotest::Mesh;

namespace {

// The bits of i choose the corner: bit 0 is x, bit 1 is y and bit 2 is z, so vertex 5 is (1, 0, 1)
// in the default cube. The triangles are wound outwards; {0, 2, 3}, for example, gives a normal
// along -z.
void Cube(Mesh& m, double offset = 0.0, double size = 1.0)
{
    std::vector<std::array<double, 3>> p;
    for (int i = 0; i < 8; ++i)
        p.push_back({offset + size * (i & 1), offset + size * ((i >> 1) & 1), offset + size * ((i >> 2) & 1)});
    topotest::Build(m, p, {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                           {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}});
}

// The flag must be consulted before the cast, since the array is untyped. The argument i counts
// indices, not triangles: corner k of triangle t is at 3 * t + k.
long Index(const GPolyGlTables& g, long i)
{
    return g.m_Int32Indices ? long(static_cast<const uint32_t*>(g.m_Indices)[i])
                            : long(static_cast<const uint16_t*>(g.m_Indices)[i]);
}

GVector3 Position(const GPolyGlTables& g, long v)
{
    if (g.m_DoublePositions) {
        const double* p = static_cast<const double*>(g.m_Positions) + 3 * v;
        return GVector3(p[0], p[1], p[2]);
    }
    const float* p = static_cast<const float*>(g.m_Positions) + 3 * v;
    return GVector3(p[0], p[1], p[2]);
}

// Normals have a single element type, so unlike positions they need no look at m_DoublePositions.
GVector3 Normal(const GPolyGlTables& g, long v)
{
    return GVector3(g.m_Normals[3 * v], g.m_Normals[3 * v + 1], g.m_Normals[3 * v + 2]);
}

// Every triangle's geometric normal (from its positions, in index order)
// must agree with the stored normals of its three corners: this holds for a
// crease-split closed box whatever was done to the tables.
void ExpectFlatOutwardBoxes(const GPolyGlTables& g)
{
    for (long t = 0; t < g.m_TriangleCount; ++t) {
        const GVector3 a = Position(g, Index(g, 3 * t)), b = Position(g, Index(g, 3 * t + 1)),
                       c = Position(g, Index(g, 3 * t + 2));
        // The operator ^ is the cross product and * between vectors the dot product. Dividing by
        // the norm requires triangles with a real area, which the boxes have.
        GVector3 n = (b - a) ^ (c - a);
        n /= n.Norm();
        for (int k = 0; k < 3; ++k) {
            const GVector3 vn = Normal(g, Index(g, 3 * t + k));
            // The dot product with the unit vector n equals the length of vn only when both point
            // the same way. This checks direction alone; the length of the stored normal is left
            // to the calling tests.
            EXPECT_NEAR(vn * n, vn.Norm(), 1e-5) << "triangle " << t << " corner " << k;
        }
    }
}

// Progress callback that asks for a cancel only after 20, so that the work is interrupted midway
// and not before it starts.
void CancelPastTwenty(Thermometer& t)
{
    if (t.m_Value.load() > 20.0)
        t.m_Cancel.store(1);
}

}  // namespace

TEST(GlGetTables, FlatGridGivesUpNormalsTableIndicesAndValues)
{
    Mesh m;
    topotest::Grid(m, 3);
    auto* unused = new GVertex1(9, 9, 9);
    m.poly->RegisterVertex(unused);
    for (GVertex1* v : m.v)
        v->color.SetValue(float(v->x));
    // The counts are taken after the extra vertex is registered, so the buffers have room for it.
    const unsigned long nv = m.poly->m_Vertices.GetCount();
    const unsigned long nt = m.poly->m_Triangles.GetCount();
    // The normals start at -7 so that the zeros expected for the unused vertex must have been
    // written by the call.
    std::vector<double> pos(3 * nv), nor(3 * nv, -7.0);
    std::vector<uint16_t> idx(3 * nt);
    std::vector<float> values(nv);
    // The flag after each array names its element type and must match the buffer: 1 for doubles
    // and 0 for floats, and for the indices 0 for 16 bits and 1 for 32. The final true moves the
    // centre of the bounding box to the origin, so x = 1 becomes -3.5 here.
    m.poly->GlGetTables(pos.data(), 1, nor.data(), 1, idx.data(), 0, 0, values.data(), nullptr, true);

    for (unsigned long t = 0; t < nt; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(idx[3 * t + k], m.poly->m_Triangles[t]->m_Vertex[k]->m_Index);
    // The box includes the unused vertex (9, 9, 9): centre (4.5, 4.5, 4.5).
    for (GVertex1* v : m.v) {
        const unsigned long i = v->m_Index;
        EXPECT_DOUBLE_EQ(pos[3 * i], v->x - 4.5);
        EXPECT_DOUBLE_EQ(pos[3 * i + 2], v->z - 4.5);
        EXPECT_NEAR(nor[3 * i + 2], 1.0, 1e-12);
        EXPECT_NEAR(nor[3 * i], 0.0, 1e-12);
        EXPECT_FLOAT_EQ(values[i], float(v->x));
        EXPECT_EQ(v->m_WorkPtr, nullptr);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(nor[3 * unused->m_Index + k], 0.0);
}

TEST(GlGetTables, CornerNormalIsWeightedByCornerAngle)
{
    // Vertex 0 is the corner of two triangles at right angles: one in z = 0
    // (angle 90 degrees there), one in x = 0 (angle 45 degrees there).
    Mesh m;
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}}, {{0, 1, 2}, {0, 2, 3}});
    std::vector<float> pos(12), nor(12);
    std::vector<uint32_t> idx(6);
    m.poly->GlGetTables(pos.data(), 0, nor.data(), 0, idx.data(), 1, 0, nullptr, nullptr, false);
    // Triangle 0 normal +z, triangle 1 normal +x; weights ~pi/2 and ~pi/4.
    const float* n0 = &nor[3 * m.v[0]->m_Index];
    // Weights in the ratio 2 to 1 give a normal of (1, 0, 2) / sqrt(5), about (0.447, 0, 0.894).
    // The bounds of 1.7 and 0.3 leave room for approximate corner angles.
    EXPECT_GT(n0[2], n0[0] * 1.7f);
    EXPECT_GT(n0[0], 0.3f);
    EXPECT_NEAR(n0[0] * n0[0] + n0[1] * n0[1] + n0[2] * n0[2], 1.0f, 1e-5f);
    // Without centring the z of vertex 3 stays 1; centred it would be 0.5.
    EXPECT_FLOAT_EQ(pos[3 * m.v[3]->m_Index + 2], 1.0f);
}

TEST(GlGetTables, SmoothingBorderNormalsBlendsInTheNeighbours)
{
    // Two cells along x, the second folded up by 45 degrees: every vertex
    // is on the border, and only blending lets the fold reach x = 0.
    Mesh m;
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {0, 1, 0}, {1, 1, 0}, {2, 1, 1}},
                    {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}});
    for (long smooth : {0l, 1l}) {
        SCOPED_TRACE(smooth);
        std::vector<double> pos(18), nor(18);
        std::vector<uint16_t> idx(12);
        m.poly->GlGetTables(pos.data(), 1, nor.data(), 1, idx.data(), 0, smooth, nullptr, nullptr, false);
        // Vertex 0 touches only the flat cell, so its own normal is (0, 0, 1). Its neighbours 1
        // and 4 also belong to the folded cell, whose normal points along (-1, 0, 1), so blending
        // them in pulls x below zero.
        const double* n = &nor[3 * m.v[0]->m_Index];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-9);
        if (smooth)
            EXPECT_LT(n[0], -0.01);
        else
            EXPECT_NEAR(n[0], 0.0, 1e-12);
    }
}

TEST(GlGetDataType, FarMeshAsksForDoublesAndLargeMeshForWideIndices)
{
    struct Case {
        double offset, size;
        // What counts is the offset relative to the size. Floats near 1e6 are 0.0625 apart, which
        // is coarse for a cube of size 1 but fine for one of size 1e5.
        long doubles;
    } cases[] = {{0.0, 1.0, 0}, {1e6, 1.0, 1}, {1e6, 1e5, 0}, {5.0, 1.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Mesh m;
        Cube(m, c.offset, c.size);
        // Starting from -1 shows that both outputs are written, even for the empty mesh below,
        // where the return value is 1.
        long d = -1, i = -1;
        EXPECT_EQ(m.poly->GlGetDataType(d, i), 0);
        EXPECT_EQ(d, c.doubles);
        EXPECT_EQ(i, 0);
    }
    GPolyhedron empty;
    long d = -1, i = -1;
    EXPECT_EQ(empty.GlGetDataType(d, i), 1);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(i, 0);
}

TEST(GPolyGlTables, CubeSplitsEachCornerIntoThreeWithAxisNormals)
{
    Mesh m;
    Cube(m);
    TableSimpleOf<GPolyhedron>* work = nullptr;
    GPolyGlTables g(*m.poly, 0.0f, 0, &work, nullptr, nullptr, 0.0f, false);
    // Each of the 8 corners is split among its 3 faces, giving 24. The two triangles of a face are
    // coplanar and go on sharing their vertices, even at a crease angle of 0.
    EXPECT_EQ(g.m_VertexCount, 24);
    EXPECT_EQ(g.m_TriangleCount, 12);
    EXPECT_EQ(g.m_Int32Indices, 0);
    EXPECT_EQ(g.m_DoublePositions, 0);
    EXPECT_EQ(g.m_Spare1, nullptr);
    for (long v = 0; v < 24; ++v) {
        const GVector3 n = Normal(g, v);
        // For a unit vector this sum is 1 only along an axis; a smooth corner normal would give
        // about 1.73.
        EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0, 1e-6) << v;
    }
    ExpectFlatOutwardBoxes(g);
    // The input mesh is untouched; the split copy is handed out.
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 8u);
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->m_Count, 1u);
    EXPECT_EQ((*work)[0]->m_Vertices.GetCount(), 24u);
    GPolyhedron::DestroyTable(work, 1);
}

TEST(GPolyGlTables, WideCreaseAngleKeepsTheCubeSmooth)
{
    Mesh m;
    Cube(m);
    // The angle is in radians: 1.6 is just above the pi / 2 between neighbouring cube faces, so no
    // edge counts as a crease.
    GPolyGlTables g(*m.poly, 1.6f, 0, nullptr, nullptr, nullptr, 0.0f, false);
    EXPECT_EQ(g.m_VertexCount, 8);
    // A face may meet a corner with one triangle of 90 degrees or two of 45. Weighting by angle
    // makes the three faces count equally, so each component is 1 / sqrt(3) in size.
    for (long v = 0; v < 8; ++v)
        EXPECT_NEAR(std::fabs(Normal(g, v).x), 1.0 / std::sqrt(3.0), 1e-3);
}

TEST(GPolyGlTables, FarMeshUsesDoublesUnlessCentred)
{
    Mesh m;
    Cube(m, 1e6);
    GPolyGlTables far(*m.poly, 0.0f, 0, nullptr, nullptr, nullptr, 0.0f, false);
    EXPECT_EQ(far.m_DoublePositions, 1);
    for (long v = 0; v < far.m_VertexCount; ++v) {
        const double x = Position(far, v).x;
        EXPECT_TRUE(x == 1e6 || x == 1e6 + 1.0) << x;
    }
    // Centring brings the coordinates down to plus or minus 0.5, where floats are precise enough,
    // so the far offset no longer calls for doubles.
    GPolyGlTables centred(*m.poly, 0.0f, 0, nullptr, nullptr, nullptr, 0.0f, true);
    EXPECT_EQ(centred.m_DoublePositions, 0);
    for (long v = 0; v < centred.m_VertexCount; ++v)
        EXPECT_FLOAT_EQ(float(std::fabs(Position(centred, v).y)), 0.5f);
}

TEST(GPolyGlTables, IndexWidthSwitchesAt65536Vertices)
{
    for (unsigned long count : {65535ul, 65536ul}) {
        SCOPED_TRACE(count);
        Mesh m;
        std::vector<std::array<double, 3>> pts;
        for (unsigned long i = 0; i < count; ++i)
            pts.push_back({double(i % 256), double(i / 256), 0.0});
        const int last = int(count - 1);
        // The points form rows of 256 and the single triangle uses the very last one, so the
        // highest index passes through the table. For 65536 points the corners are (254, 254),
        // (255, 254) and (255, 255), which wind towards +z.
        topotest::Build(m, pts, {{last - 257, last - 256, last}});
        // The switch comes with the vertex count, not the highest index: 65536 vertices already
        // get wide indices, although index 65535 would still fit into 16 bits.
        const long wide = count > 65535 ? 1 : 0;
        long d = -1, i = -1;
        m.poly->GlGetDataType(d, i);
        EXPECT_EQ(i, wide);
        GPolyGlTables g(*m.poly, 0.0f, 0, nullptr, nullptr, nullptr, 0.0f, false);
        EXPECT_EQ(g.m_Int32Indices, wide);
        EXPECT_EQ(g.m_VertexCount, long(count));
        EXPECT_EQ(Index(g, 2), last);
        EXPECT_FLOAT_EQ(Normal(g, last).z, 1.0f);
    }
}

TEST(GPolyGlTables, TwoMeshesShareOneArrayWithOffsetIndices)
{
    Mesh a, b;
    Cube(a, 0.0);
    Cube(b, 10.0);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm(a.poly);
    meshes.RecordNewElm(b.poly);
    char error[512] = "";
    TableSimpleOf<GPolyhedron>* work = nullptr;
    GPolyGlTables g(meshes, 0.0f, 0, &work, nullptr, error, 0.0f, false);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->m_Count, 2u);
    // The split copies are destroyed before g is read, so the checks that follow rely on g having
    // arrays of its own.
    GPolyhedron::DestroyTable(work, 1);
    EXPECT_EQ(g.m_VertexCount, 48);
    EXPECT_EQ(g.m_TriangleCount, 24);
    ExpectFlatOutwardBoxes(g);
    // Each triangle stays within one cube, and every vertex is used.
    std::vector<int> used(48, 0);
    // The cubes lie at 0 to 1 and 10 to 11, so x = 5 separates them. If the second cube's indices
    // were not shifted by 24, its triangles would fall on the first cube's vertices, and entries
    // 24 to 47 would stay unused.
    for (long t = 0; t < g.m_TriangleCount; ++t) {
        const bool far = Position(g, Index(g, 3 * t)).x > 5.0;
        for (int k = 0; k < 3; ++k) {
            // Must stop the test on failure, because the index is used as a subscript on the next
            // line.
            ASSERT_LT(Index(g, 3 * t + k), 48);
            used[Index(g, 3 * t + k)] = 1;
            EXPECT_EQ(Position(g, Index(g, 3 * t + k)).x > 5.0, far);
        }
    }
    for (int u : used)
        EXPECT_EQ(u, 1);
}

TEST(GPolyGlTables, EmptyInputGivesEmptyTables)
{
    GPolyhedron empty;
    // A made-up non-null value that is never followed: it shows that the constructor itself resets
    // the pointer when there is nothing to hand out.
    TableSimpleOf<GPolyhedron>* work = reinterpret_cast<TableSimpleOf<GPolyhedron>*>(1);
    TableSimpleOf<GPolyhedron> none;
    GPolyGlTables g(none, 0.0f, 0, &work, nullptr, nullptr, 0.0f, false);
    EXPECT_EQ(work, nullptr);
    EXPECT_EQ(g.m_VertexCount, 0);
    EXPECT_EQ(g.m_Positions, nullptr);
    GPolyGlTables e(empty, 0.0f, 0, nullptr, nullptr, nullptr, 0.0f, false);
    EXPECT_EQ(e.m_TriangleCount, 0);
    Matrix3x4 mirror;
    // A mirroring matrix is the demanding case, since it also has to reorder indices; with empty
    // tables it must cope with having none.
    mirror.R.m00 = -1.0;
    e *= mirror;
}

TEST(GPolyGlTables, CopyIsDeepAndTranslationMovesOnlyTheCopy)
{
    Mesh m;
    Cube(m);
    GPolyGlTables g(*m.poly, 0.0f, 0, nullptr, nullptr, nullptr, 0.0f, false);
    GPolyGlTables copy(g);
    EXPECT_NE(copy.m_Positions, g.m_Positions);
    EXPECT_EQ(copy.m_Spare2, nullptr);
    copy += GVector3(1.0, 2.0, 3.0);
    for (long v = 0; v < g.m_VertexCount; ++v) {
        // The difference equals the shift only if g stayed where it was, so this checks the copy
        // and the original at once.
        const GVector3 d = Position(copy, v) - Position(g, v);
        EXPECT_FLOAT_EQ(float(d.x), 1.0f);
        EXPECT_FLOAT_EQ(float(d.z), 3.0f);
        EXPECT_EQ(Index(copy, v / 2), Index(g, v / 2));
    }
}

TEST(GPolyGlTables, TransformKeepsNormalLengthsAndMirroringFlipsWinding)
{
    struct Case {
        double sx, sy, sz;
        // Winding must flip when the product of the three scales is negative: one mirrored axis
        // flips it, two cancel out.
        bool flips;
    } cases[] = {{2.0, 2.0, 2.0, false}, {-1.0, 1.0, 1.0, true}, {1.0, -3.0, 1.0, true}, {-1.0, -1.0, 1.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sx + 10 * c.sy);
        Mesh m;
        Cube(m);
        GPolyGlTables g(*m.poly, 0.0f, 0, nullptr, nullptr, nullptr, 0.0f, false);
        const long first[3] = {Index(g, 0), Index(g, 1), Index(g, 2)};
        Matrix3x4 t;
        t.R.m00 = c.sx;
        t.R.m11 = c.sy;
        t.R.m22 = c.sz;
        t.t = GVector3(5.0, 0.0, 0.0);
        g *= t;
        // A flip swaps the second and third corner of each triangle and leaves the first in place.
        EXPECT_EQ(Index(g, 1), c.flips ? first[2] : first[1]);
        // Scaling by 2 or -3 would change the length of a normal that was merely multiplied, so
        // the normals have to be normed again.
        EXPECT_NEAR(Normal(g, 0).Norm(), 1.0, 1e-6);
        ExpectFlatOutwardBoxes(g);
    }
}

TEST(GPolyGlTables, CancelPassesOnAndLeavesNoWorkPointers)
{
    Mesh m;
    topotest::Grid(m, 8);
    // A grid of 8 by 8 cells has 9 * 9 = 81 vertices and 8 * 8 * 2 = 128 triangles.
    std::vector<float> pos(3 * 81), nor(3 * 81);
    std::vector<uint16_t> idx(3 * 128);
    {
        Thermometer root(100, VtnString("root"), nullptr, &CancelPastTwenty, false);
        EXPECT_THROW(m.poly->GlGetTables(pos.data(), 0, nor.data(), 0, idx.data(), 0, 0, nullptr, &root, false),
                     E_Escape);
    }
    // The vertices' work pointers must be reset even when the call is left by an exception, or
    // later users of the mesh would find stale values.
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkPtr, nullptr);
    // A new thermometer is needed, as the cancel flag of the first one was already set.
    Thermometer root(100, VtnString("root"), nullptr, &CancelPastTwenty, false);
    EXPECT_THROW(GPolyGlTables(*m.poly, 0.0f, 0, nullptr, &root, nullptr, 0.0f, false), E_Escape);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 81u);
}

TEST(VtnRecursVoro, ScopesSetAndRestoreTheLimit)
{
    EXPECT_EQ(VtnRecursVoro::GetRawLimit(), 6ul);
    {
        VtnRecursVoro outer(3);
        EXPECT_EQ(VtnRecursVoro::GetLimit(), 3ul);
        {
            // Setting the value already in force must still restore correctly. The scopes end in
            // reverse order: high returns to 3, same to 3 again, and outer to 6.
            VtnRecursVoro same(3);
            VtnRecursVoro high(10);
            EXPECT_EQ(VtnRecursVoro::GetRawLimit(), 10ul);
            // The raw limit keeps the 10 that was asked for, while the effective limit stays at 6.
            EXPECT_EQ(VtnRecursVoro::GetLimit(), 6ul);
        }
        EXPECT_EQ(VtnRecursVoro::GetLimit(), 3ul);
    }
    EXPECT_EQ(VtnRecursVoro::GetRawLimit(), 6ul);
}

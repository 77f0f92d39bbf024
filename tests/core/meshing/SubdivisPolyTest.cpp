// Subdivision to an edge length: no unprotected edge stays too long, borders
// and constraints are respected, splits keep their distance, and the mesh
// stays sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// A grid of n x n cells of side `cell`, lightly bumped so that the local
// frames are not all the same plane.
void BumpyGrid(topotest::Mesh& m, int n, double cell)
{
    topotest::Grid(m, n);
    for (GVertex1* v : m.v) {
        const double x = v->x * cell, y = v->y * cell;
        *v = GVertex1(x, y, 0.05 * cell * std::sin(x) * std::cos(y));
    }
}

// The longest edge whose midpoint lies farther than `protect` from the
// outline of the square [0, side]^2 (seen from above): edges nearer to the
// border loop are kept whole when the border is a constraint.
double LongestUnprotectedEdge(const GPolyhedron& mesh, bool withBorder, double side, double protect)
{
    double longest = 0.0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (int e = 0; e < 3; ++e) {
            if (!withBorder && !t->m_Neighbour[e])
                continue;
            const GPointDouble m = (*t->m_Vertex[e] + *t->m_Vertex[(e + 1) % 3]) / 2.0;
            if (std::min({m.x, m.y, side - m.x, side - m.y}) < protect)
                continue;
            longest = std::max(longest, GPointDouble::Distance(*t->m_Vertex[e], *t->m_Vertex[(e + 1) % 3]));
        }
    }
    return longest;
}

unsigned long BorderPoints(const GPolyhedron& mesh)
{
    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(mesh.ContourPolyhedron());
    unsigned long n = 0;
    for (unsigned long i = 0; loops && i < loops->m_Count; ++i) {
        n += loops->GetAt(i)->GetNumber();
        delete loops->GetAt(i);
    }
    return n;
}

void ExpectSound(const GPolyhedron& mesh)
{
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(mesh.BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
}

}  // namespace

TEST(SubdivisPoly, EdgesShorterThanTheSizeLeaveTheMeshUnchanged)
{
    topotest::Mesh m;
    BumpyGrid(m, 4, 1.0);
    m.poly->SubdivisPoly(2.0f, 1, 0.0f, nullptr, nullptr);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 25u);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 32u);
    EXPECT_EQ(m.poly->m_NewTriangles, nullptr);
}

TEST(SubdivisPoly, SplitsUntilNoEdgeIsTooLongAndKeepsSplitsApart)
{
    for (long splitBorder : {0L, 1L}) {
        topotest::Mesh m;
        BumpyGrid(m, 6, 1.0);
        const unsigned long before = m.poly->m_Vertices.GetCount();
        const unsigned long borderBefore = BorderPoints(*m.poly);
        const float size = 0.4f;
        m.poly->SubdivisPoly(size, splitBorder, 0.0f, nullptr, nullptr);
        SCOPED_TRACE(splitBorder);
        ExpectSound(*m.poly);
        EXPECT_GT(m.poly->m_Vertices.GetCount(), before);
        // The bumps reach 0.05 above the plane: a margin on the protection.
        const double protect = splitBorder ? 0.0 : size / 2.0 + 0.06;
        EXPECT_LE(LongestUnprotectedEdge(*m.poly, splitBorder != 0, 6.0, protect), size * 1.0001);
        if (splitBorder)
            EXPECT_GT(BorderPoints(*m.poly), borderBefore);
        else
            EXPECT_EQ(BorderPoints(*m.poly), borderBefore);
        // New vertices come in split order: consecutive ones at least size
        // apart.
        for (unsigned long i = before + 1; i < m.poly->m_Vertices.GetCount(); ++i)
            EXPECT_GE(GPointDouble::Distance(*m.poly->m_Vertices.GetAt(i), *m.poly->m_Vertices.GetAt(i - 1)),
                      size * 0.9999)
                << i;
    }
}

TEST(SubdivisPoly, NoSplitNearAConstraintPolyline)
{
    topotest::Mesh m;
    BumpyGrid(m, 6, 1.0);
    const unsigned long before = m.poly->m_Vertices.GetCount();
    auto* line = new GMultiLine();
    line->InsertLast(GPointDouble(0.3, 3.1, 0.0), 0.0f);
    line->InsertLast(GPointDouble(5.7, 3.1, 0.0), 0.0f);
    TableSimpleOf<GMultiLine> constraints;
    constraints.RecordNewElm(line);
    const float size = 0.5f;
    m.poly->SubdivisPoly(size, 1, 0.9f, nullptr, &constraints);
    ExpectSound(*m.poly);
    EXPECT_GT(m.poly->m_Vertices.GetCount(), before);
    EXPECT_EQ(constraints.m_Count, 1u);
    for (unsigned long i = before; i < m.poly->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.poly->m_Vertices.GetAt(i);
        // Distance to the segment, which runs along y = 3.1 at z = 0.
        const double dx = v->x < 0.3 ? 0.3 - v->x : (v->x > 5.7 ? v->x - 5.7 : 0.0);
        const double d = std::sqrt(dx * dx + (v->y - 3.1) * (v->y - 3.1) + v->z * v->z);
        EXPECT_GE(d, size / 2 * 0.9999) << v->x << " " << v->y;
    }
    delete line;
}

// Where the pool hands out triangle records must not decide the result: the
// same subdivision run again, after other meshes took and gave back records,
// gives the same mesh in the same order.
TEST(SubdivisPoly, SameMeshWhateverThePoolHandedOutBefore)
{
    auto run = [] {
        topotest::Mesh m;
        BumpyGrid(m, 12, 1.0);
        m.poly->SubdivisPoly(0.3f, 1, 0.0f, nullptr, nullptr);
        ExpectSound(*m.poly);
        return std::make_pair(m.poly->m_Triangles.GetCount(), topotest::Fingerprint(*m.poly));
    };
    const auto first = run();
    // Records freed in a scattered order, some kept alive across the next run.
    topotest::Mesh keep;
    BumpyGrid(keep, 9, 0.7);
    keep.poly->SubdivisPoly(0.2f, 0, 0.0f, nullptr, nullptr);
    const auto second = run();
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

// The cavity searches decide every split: the meshes below are pinned by
// hash (taken before the searches' records were held by value), with and
// without border splitting, a cone limit and a constraint, so that a change
// in how a search is carried out cannot change a decision unseen.
TEST(SubdivisPoly, PinnedMeshes)
{
    struct Case {
        long splitBorder;
        float cosLimit;
        bool constraint;
        unsigned long triangles;
        unsigned long long fingerprint;
    };
    const Case cases[] = {{1, 0.0f, false, 6097, 0x484a69c91ebe72aaull},
                          {0, 0.0f, false, 5816, 0x4d2063df900add80ull},
                          {1, 0.9f, true, 5739, 0x40e155f80e7f9f1cull},
                          {0, 0.5f, true, 5456, 0xff1a48984374c175ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.splitBorder << " " << c.cosLimit << " " << c.constraint);
        topotest::Mesh m;
        BumpyGrid(m, 10, 1.0);
        GMultiLine line;
        line.InsertLast(GPointDouble(0.3, 5.1, 0.0), 0.0f);
        line.InsertLast(GPointDouble(9.7, 4.3, 0.0), 0.0f);
        TableSimpleOf<GMultiLine> constraints;
        constraints.RecordNewElm(&line);
        m.poly->SubdivisPoly(0.3f, c.splitBorder, c.cosLimit, nullptr, c.constraint ? &constraints : nullptr);
        ExpectSound(*m.poly);
        EXPECT_EQ(m.poly->m_Triangles.GetCount(), c.triangles);
        EXPECT_EQ(topotest::Fingerprint(*m.poly), c.fingerprint);
    }
}

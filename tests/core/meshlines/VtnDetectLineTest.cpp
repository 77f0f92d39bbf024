/*
 * Drives VtnDetectLine on boxes, flat grids and a small hand-built mesh and checks the lines it
 * lays between chosen vertices. A line is a row of nodes joined by paths: a test calls
 * StartNewDetection, then AddNewNode with a vertex and a position, and gets the path to the
 * neighbouring node as a polyline. The current line can then be split, moved, closed, cut back or
 * turned into a validated group. The detector hangs a record on the mesh vertices through their
 * work pointers, so state carries over between calls, and it has to be destroyed before the mesh.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/meshlines/VtnDetectLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"

namespace {

// A closed box [0, n]^3 whose faces are grids of unit cells, two triangles a
// cell, outward oriented; vertices on the box edges are shared.
void Box(topotest::Mesh& m, int n)
{
    // Gives each lattice point one index however many faces ask for it. Without this the six faces
    // would be separate sheets, and the box edges would be open borders instead of creases.
    std::map<std::tuple<int, int, int>, int> ids;
    std::vector<std::array<double, 3>> pts;
    auto id = [&](int x, int y, int z) {
        const auto key = std::make_tuple(x, y, z);
        auto it = ids.find(key);
        if (it != ids.end())
            return it->second;
        pts.push_back({double(x), double(y), double(z)});
        // The point was appended just before, so its index is the new size minus one.
        return ids[key] = static_cast<int>(pts.size()) - 1;
    };
    std::vector<topotest::Tri> tris;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // u x v points along +axis; the side at 0 swaps them to face out.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            if (side == 0)
                std::swap(u, v);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    auto at = [&](int a, int b) {
                        int c[3];
                        // The fixed axis takes 0 or n and the other two take a and b. For axis 2
                        // on side 0 the swap leaves u = 1 and v = 0, so at(1, 2) is the point (2,
                        // 1, 0).
                        c[axis] = side * n;
                        c[u] = a;
                        c[v] = b;
                        return id(c[0], c[1], c[2]);
                    };
                    // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and turn
                    // from u to v, so their normals point along u x v.
                    tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                    tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
                }
        }
    topotest::Build(m, pts, tris);
}

// Exact comparison works because the box coordinates are small whole numbers, which a double holds
// exactly. Returns null when no vertex lies there.
GVertex1* VertexAt(const topotest::Mesh& m, double x, double y, double z)
{
    for (GVertex1* v : m.v)
        if (v->x == x && v->y == y && v->z == z)
            return v;
    return nullptr;
}

// Keeps a mesh together with the detector working on it. The mesh must be filled before Make()
// runs, because the constructor receives it there.
struct Detector {
    topotest::Mesh m;
    std::unique_ptr<VtnDetectLine> d;
    // Starts at a value that is not success, so Make() also fails if the constructor leaves the
    // status unwritten.
    long status = -1;
    void Make()
    {
        d = std::make_unique<VtnDetectLine>(m.poly, &status, nullptr);
        ASSERT_EQ(status, 0);
    }
    // The detector goes first, while the vertices still exist, because its destruction resets
    // their work pointers.
    ~Detector() { d.reset(); }
};

}  // namespace

TEST(VtnDetectLine, BoxEdgePathBetweenTwoCornersStaysOnTheEdge)
{
    Detector t;
    Box(t.m, 8);
    t.Make();
    // A quarter of the mean edge length: each triangle has sides 1, 1 and sqrt 2, with a mean of
    // about 1.138, which gives about 0.285.
    EXPECT_NEAR(t.d->m_Tolerance, (2.0 + std::sqrt(2.0)) / 3.0 / 4.0, 1e-12);
    GVertex1* a = VertexAt(t.m, 0, 0, 0);
    GVertex1* b = VertexAt(t.m, 8, 0, 0);
    for (long detection : {0L, 1L, 2L})
        for (long pathMode : {0L, 1L, 2L})
            for (long flags : {0L, 3L}) {
                SCOPED_TRACE(testing::Message() << "detection " << detection << " path mode " << pathMode
                                                << " flags " << flags);
                // Clears what the previous combination left, so that the counts of two nodes and
                // one path below hold in each of the 18 rounds.
                t.d->DeleteData(1);
                t.d->StartNewDetection(1);
                t.d->m_DetectionMode = detection;
                GMultiLine* path = nullptr;
                // The first node has nothing to be joined to and returns 1. The second returns 0
                // and delivers the path.
                ASSERT_EQ(t.d->AddNewNode(a, 0, pathMode, path, nullptr, flags, -1.0f), 1);
                t.d->StartNewDetection(0);
                ASSERT_EQ(t.d->AddNewNode(b, 1, pathMode, path, nullptr, flags, -1.0f), 0);
                ASSERT_NE(path, nullptr);
                // Eight unit steps along the box edge have nine vertices, both ends included.
                ASSERT_EQ(path->GetNumber(), 9u);
                for (unsigned long i = 0; i < path->GetNumber(); ++i) {
                    const GVertex* p = path->GetElm(i);
                    EXPECT_EQ(p->x, double(i));
                    EXPECT_EQ(p->y, 0.0);
                    EXPECT_EQ(p->z, 0.0);
                    // Path points are copies that carry the index of their mesh vertex, which is
                    // how a path is traced back to the mesh.
                    EXPECT_EQ(p->m_Index, VertexAt(t.m, double(i), 0, 0)->m_Index);
                }
                EXPECT_EQ(t.d->m_Nodes.m_Count, 2u);
                EXPECT_EQ(t.d->m_Paths.m_Count, 1u);
            }
}

TEST(VtnDetectLine, AutomaticModeTakesABoxEdgeAsACreaseAndAFaceAsAGrid)
{
    Detector t;
    Box(t.m, 8);
    t.Make();
    t.d->m_DetectionMode = VtnDetectLine::Automatic;
    // On an edge two edges of the ring are right-angled creases, the rest flat.
    EXPECT_EQ(t.d->ComputeTypeOfDetection(VertexAt(t.m, 4, 0, 0)), 0);
    EXPECT_EQ(t.d->ComputeTypeOfDetection(VertexAt(t.m, 4, 4, 0)), 0);
    const VtnDetectLine::Record& r = *VtnDetectLine::RecordOf(VertexAt(t.m, 4, 0, 0));
    int creases = 0;
    for (unsigned long k = 0; k < r.ringCount; ++k) {
        // A weight near 0 marks a ring edge on a crease and a weight near 1 a flat one. Here the
        // creases are the edges to (3, 0, 0) and (5, 0, 0).
        if (t.d->Weights(r)[k] < 1e-6f)
            ++creases;
        else
            EXPECT_NEAR(t.d->Weights(r)[k], 1.0f, 1e-6f);
    }
    EXPECT_EQ(creases, 2);
}

TEST(VtnDetectLine, CostsStayFiniteAcrossMissingCurvatureAndFlatStarts)
{
    // An open flat grid: border vertices carry the no-value mark and interior
    // ones zero curvature. Paths along a row stay straight and every cost the
    // searches leave is finite.
    Detector t;
    topotest::Grid(t.m, 8);
    t.Make();
    auto at = [&](int i, int j) { return t.m.v[j * 9 + i]; };
    // A flat region has no principal curvature of larger magnitude: every
    // vertex carries the no-value mark, which the scale leaves out.
    ASSERT_EQ(VtnDetectLine::RecordOf(at(0, 0))->k2, 2e37f);
    ASSERT_EQ(VtnDetectLine::RecordOf(at(4, 4))->k2, 2e37f);
    EXPECT_EQ(VtnDetectLine::RecordOf(at(4, 4))->positive, 0);
    const float scale = t.d->SearchScale(at(0, 0), at(4, 4));
    EXPECT_GT(scale, 0.0f);
    EXPECT_LT(scale, 1.0f);
    // A single vertex with a value is enough to set the scale, and its negative sign does not make
    // the scale negative.
    VtnDetectLine::RecordOf(at(4, 4))->k2 = -0.5f;
    EXPECT_FLOAT_EQ(t.d->SearchScale(at(0, 0), at(4, 4)), 0.2f);
    // Zero curvature everywhere in the second round: the scale may not be 0.
    for (const float k2 : {2e37f, 0.0f})
    for (long detection : {0L, 1L})
        for (int row : {0, 4}) {
            SCOPED_TRACE(testing::Message() << "k2 " << k2 << " detection " << detection << " row " << row);
            // Rewrites k2 on all vertices, which also removes the -0.5 set above.
            for (GVertex1* v : t.m.v)
                VtnDetectLine::RecordOf(v)->k2 = k2;
            t.d->DeleteData(1);
            t.d->StartNewDetection(1);
            t.d->m_DetectionMode = detection;
            GMultiLine* path = nullptr;
            ASSERT_EQ(t.d->AddNewNode(at(1, row), 0, 1, path, nullptr, 3, -1.0f), 1);
            t.d->StartNewDetection(0);
            ASSERT_EQ(t.d->AddNewNode(at(7, row), 1, 1, path, nullptr, 3, -1.0f), 0);
            for (GVertex1* v : t.m.v) {
                const VtnDetectLine::Record& r = *VtnDetectLine::RecordOf(v);
                // Only vertices the search has reached are tested. The no-value mark 2e37 is about
                // 17 times below the largest float, so a cost that took it for a real curvature
                // could easily overflow.
                if (r.reached) {
                    EXPECT_TRUE(std::isfinite(r.cost) && r.cost < FLT_MAX) << v->m_Index;
                }
            }
            ASSERT_EQ(path->GetNumber(), 7u);
            for (unsigned long i = 0; i < 7; ++i)
                EXPECT_EQ(path->GetElm(i)->y, double(row));
        }
}

TEST(VtnDetectLine, StepCostsFollowTheWeightingRules)
{
    Detector t;
    topotest::Grid(t.m, 4);
    t.Make();
    // A row has 5 vertices here, so s is (1, 1), x is (2, 1) and n is (4, 1).
    GVertex1* s = t.m.v[6];
    GVertex1* x = t.m.v[7];
    GVertex1* n = t.m.v[9];  // on the border, 2 away: no curvature value
    VtnDetectLine::Record& rx = *VtnDetectLine::RecordOf(x);
    rx.cost = 3.0f;
    // Without a predecessor there is no earlier step to compare directions with, so no turn enters
    // the costs.
    rx.predecessor = nullptr;
    // Plain length in path mode 2, whatever the rest.
    EXPECT_FLOAT_EQ(t.d->StepCost(x, n, 2.0f, s, 0.5f, 2, 3), 5.0f);
    // No value: L x 10000 per unit length, in both weightings.
    for (long mode : {0L, 1L}) {
        t.d->m_CurvatureMode = mode;
        // With L = 0.5 and a distance of 2 the step costs 0.5 * 10000 * 2 = 10000.
        EXPECT_FLOAT_EQ(t.d->StepCost(x, n, 2.0f, s, 0.5f, 1, 3), 3.0f + 10000.0f);
    }
    // A border edge (weight 2) in the dihedral weighting with flag bit 1: A =
    // 201 x S1, B = 10 without a turn.
    GVertex1* inner = t.m.v[13];
    VtnDetectLine::RecordOf(inner)->k2 = 1.0f;
    VtnDetectLine::RecordOf(inner)->k0 = 1.0f;
    rx.k0 = 1.0f;
    t.d->m_CurvatureMode = 0;
    // inner is (3, 2), so the step is diagonal and d is sqrt 2 rounded to float.
    const double d = static_cast<float>(GPointDouble::Distance(*x, *inner));
    EXPECT_FLOAT_EQ(t.d->StepCost(x, inner, 2.0f, s, 0.5f, 1, 2), float(3.0 + 2010.0 + d * 2010.0));
    // Adding flag bit 0 multiplies both parts of the step by 1000, as 201 * 10 = 2010 becomes
    // 2010000, while the cost of 3 carried from x stays unscaled.
    EXPECT_FLOAT_EQ(t.d->StepCost(x, inner, 2.0f, s, 0.5f, 1, 3), float(3.0 + 201000.0 * 10 + d * 2010000.0));
    // The curvature weighting with flag bit 1 and a border edge: P = 20001.
    t.d->m_CurvatureMode = 1;
    EXPECT_FLOAT_EQ(t.d->StepCost(x, inner, 2.0f, s, 0.5f, 1, 2), float(3.0 + d * 1.0 + 20001.0));
}

TEST(VtnDetectLine, NodeRulesAndDisconnectedPieces)
{
    Detector t;
    std::vector<std::array<double, 3>> pts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0},
                                              {9, 9, 9}};
    // Two triangles with no vertex in common, and vertex 6 in neither of them.
    topotest::Build(t.m, pts, {{0, 1, 2}, {3, 4, 5}});
    t.Make();
    // The vertex without triangle: an all-zero record.
    EXPECT_EQ(t.d->GetInfoVertex(t.m.v[6]), 0);
    EXPECT_EQ(t.d->GetInfoVertex(t.m.v[0]), 1);
    GMultiLine* path = nullptr;
    // The refusals are 2 for a null vertex, 3 for one that is already a node and 6 for one no path
    // can reach. The counts below show that a failed join adds neither node nor path.
    EXPECT_EQ(t.d->AddNewNode(nullptr, 0, 2, path, nullptr, 0, -1.0f), 2);
    EXPECT_EQ(t.d->AddNewNode(t.m.v[0], 0, 2, path, nullptr, 0, -1.0f), 1);
    EXPECT_EQ(t.d->GetInfoVertex(t.m.v[0]), 2);
    EXPECT_EQ(t.d->AddNewNode(t.m.v[0], 1, 2, path, nullptr, 0, -1.0f), 3);
    EXPECT_EQ(t.d->AddNewNode(t.m.v[4], 1, 2, path, nullptr, 0, -1.0f), 6);
    EXPECT_EQ(t.d->m_Nodes.m_Count, 1u);
    EXPECT_EQ(t.d->m_Paths.m_Count, 0u);
    EXPECT_EQ(t.d->AddNewNode(t.m.v[1], 1, 2, path, nullptr, 0, -1.0f), 0);
    EXPECT_EQ(t.d->GetInfoVertex(t.m.v[1]), 2);
    // A vertex with no band mark cannot refine the line.
    EXPECT_EQ(t.d->AddNewNode(t.m.v[5], -1, 2, path, nullptr, 0, -1.0f), 8);
}

TEST(VtnDetectLine, ValidationGroupsAndTheirDeletionKeepMarksNumbered)
{
    Detector t;
    topotest::Grid(t.m, 8);
    t.Make();
    auto at = [&](int i, int j) { return t.m.v[j * 9 + i]; };
    TableSimpleOf<GMultiLine>* group = nullptr;
    long count = -1;
    // With no current line and no group, validating returns 1 and deleting returns 2 with count
    // set to 0.
    EXPECT_EQ(t.d->ValidateCurrentLine(true, false, false, group), 1);
    EXPECT_EQ(t.d->DeleteValidatedLine(-1, 3, count), 2);
    EXPECT_EQ(count, 0);
    for (int row : {2, 4, 6}) {
        GMultiLine* path = nullptr;
        t.d->StartNewDetection(0);
        ASSERT_EQ(t.d->AddNewNode(at(1, row), 0, 2, path, nullptr, 0, -1.0f), 1);
        t.d->StartNewDetection(0);
        ASSERT_EQ(t.d->AddNewNode(at(7, row), 1, 2, path, nullptr, 0, -1.0f), 0);
        ASSERT_EQ(t.d->ValidateCurrentLine(false, false, false, group), 0);
        ASSERT_EQ(group->m_Count, 1u);
        EXPECT_EQ(group->GetAt(0)->GetNumber(), 7u);
        // Validation empties the current line, so the first node of the next row returns 1 again.
        EXPECT_EQ(t.d->m_Nodes.m_Count, 0u);
    }
    // Marks count from 1 while group indices count from 0, so the third row carries 3.
    EXPECT_EQ(VtnDetectLine::RecordOf(at(3, 6))->validated, 3);
    EXPECT_EQ(t.d->GetInfoVertex(at(3, 6)), 4);
    // Removing group 0 closes the gap: row 4 drops from 2 to 1 and row 6 from 3 to 2, so a mark
    // remains its group's index plus one.
    ASSERT_EQ(t.d->DeleteValidatedLine(0, 3, count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(VtnDetectLine::RecordOf(at(3, 2))->validated, 0);
    EXPECT_EQ(VtnDetectLine::RecordOf(at(3, 4))->validated, 1);
    EXPECT_EQ(VtnDetectLine::RecordOf(at(3, 6))->validated, 2);
    EXPECT_EQ(t.d->m_ValidatedLines.m_Count, 2u);
    EXPECT_EQ(t.d->DeleteValidatedLine(5, 3, count), 3);
}

TEST(VtnDetectLine, DestructorClearsEveryWorkPointer)
{
    topotest::Mesh m;
    topotest::Grid(m, 3);
    long status = -1;
    {
        VtnDetectLine d(m.poly, &status, nullptr);
        ASSERT_EQ(status, 0);
        EXPECT_NE(m.v[5]->m_WorkPtr, nullptr);
    }
    for (GVertex1* v : m.v)
        EXPECT_EQ(v->m_WorkPtr, nullptr);
    // A null mesh is reported through the status. The object is still destroyed at the end of the
    // test, so the destructor has to cope with having no mesh.
    VtnDetectLine none(nullptr, &status, nullptr);
    EXPECT_EQ(status, 1);
}

TEST(VtnDetectLine, LineFromOneNodeOnAFlatRingFindsNoCurvature)
{
    Detector t;
    topotest::Grid(t.m, 6);
    t.Make();
    TableSimpleOf<GMultiLine> out;
    // The seed is the centre (3, 3) of the grid. After the failure the seed must not remain behind
    // as a node.
    EXPECT_EQ(t.d->CreateLineFromOneNode(t.m.v[3 * 7 + 3], 0, 0, out, nullptr, 0, -1.0f), -1);
    EXPECT_EQ(t.d->m_Nodes.m_Count, 0u);
}

namespace {

// Nodes a, b, c appended in that order with the sharp-edge weighting.
void Line(Detector& t, const std::vector<GVertex1*>& nodes, long pathMode = 2)
{
    t.d->m_DetectionMode = VtnDetectLine::SharpEdges;
    for (size_t i = 0; i < nodes.size(); ++i) {
        GMultiLine* path = nullptr;
        t.d->StartNewDetection(0);
        // The position equals the number of nodes so far, which appends. Expecting 1 for the first
        // node means the current line must be empty when this is called.
        ASSERT_EQ(t.d->AddNewNode(nodes[i], static_cast<long>(t.d->m_Nodes.m_Count), pathMode, path, nullptr, 0,
                                  -1.0f),
                  i == 0 ? 1 : 0);
    }
}

}  // namespace

TEST(VtnDetectLine, InsertionAndRefinementSplitAPathAtTheNewNode)
{
    Detector t;
    Box(t.m, 8);
    t.Make();
    GVertex1* a = VertexAt(t.m, 0, 0, 0);
    GVertex1* b = VertexAt(t.m, 8, 0, 0);
    GVertex1* mid = VertexAt(t.m, 3, 0, 0);
    Line(t, {a, b});
    GMultiLine* path = nullptr;
    t.d->StartNewDetection(0);
    // Position 1 lies between a and b. The nine vertices split into x = 0..3 and 3..8, which is 4
    // and 6 because both parts contain the new node.
    ASSERT_EQ(t.d->AddNewNode(mid, 1, 2, path, nullptr, 0, -1.0f), 0);
    ASSERT_EQ(t.d->m_Nodes.m_Count, 3u);
    EXPECT_EQ(t.d->m_Nodes.GetAt(1), mid);
    ASSERT_EQ(t.d->m_Paths.m_Count, 2u);
    EXPECT_EQ(t.d->m_Paths.GetAt(0)->GetNumber(), 4u);
    EXPECT_EQ(t.d->m_Paths.GetAt(1)->GetNumber(), 6u);
    EXPECT_EQ(t.d->m_Paths.GetAt(1)->GetElm(0)->m_Index, mid->m_Index);

    // A vertex of the second path's band refines it.
    GVertex1* beside = nullptr;
    // The first split was at x = 3, so a band vertex beyond x = 4 belongs to the second path.
    for (GVertex1* v : t.m.v)
        if (t.d->GetInfoVertex(v) == 3 && v->x > 4.0 && v->x < 8.0) {
            beside = v;
            break;
        }
    ASSERT_NE(beside, nullptr);
    t.d->StartNewDetection(0);
    // Position -1 leaves it to the detector to find the path from the vertex's band, so the new
    // node must land between mid and b.
    ASSERT_EQ(t.d->AddNewNode(beside, -1, 2, path, nullptr, 0, -1.0f), 0);
    ASSERT_EQ(t.d->m_Nodes.m_Count, 4u);
    EXPECT_EQ(t.d->m_Nodes.GetAt(2), beside);
    EXPECT_EQ(t.d->m_Paths.m_Count, 3u);
}

TEST(VtnDetectLine, MovingANodeRemakesItsTwoPaths)
{
    Detector t;
    Box(t.m, 8);
    t.Make();
    GVertex1* a = VertexAt(t.m, 0, 0, 0);
    GVertex1* b = VertexAt(t.m, 4, 0, 0);
    GVertex1* c = VertexAt(t.m, 8, 0, 0);
    Line(t, {a, b, c});
    // The refusals are 3 without a target, 2 when the vertex to move is not a node and 4 when the
    // target already is one.
    EXPECT_EQ(t.d->MoveNode(a, nullptr, nullptr, 0, -1.0f), 3);
    EXPECT_EQ(t.d->MoveNode(VertexAt(t.m, 1, 1, 0), a, nullptr, 0, -1.0f), 2);
    EXPECT_EQ(t.d->MoveNode(b, c, nullptr, 0, -1.0f), 4);
    GVertex1* to = VertexAt(t.m, 6, 0, 0);
    ASSERT_EQ(t.d->MoveNode(b, to, nullptr, 0, -1.0f), 0);
    EXPECT_EQ(t.d->m_Nodes.GetAt(1), to);
    ASSERT_EQ(t.d->m_Paths.m_Count, 2u);
    // With the middle node at x = 6 the paths cover 0..6 and 6..8, 7 and 3 vertices.
    EXPECT_EQ(t.d->m_Paths.GetAt(0)->GetNumber(), 7u);
    EXPECT_EQ(t.d->m_Paths.GetAt(1)->GetNumber(), 3u);
}

TEST(VtnDetectLine, ClosingAndValidatingKeepTheLineAsOneGroup)
{
    Detector t;
    Box(t.m, 8);
    t.Make();
    GVertex1* a = VertexAt(t.m, 0, 0, 0);
    GVertex1* b = VertexAt(t.m, 8, 0, 0);
    GVertex1* c = VertexAt(t.m, 8, 8, 0);
    Line(t, {a, b, c});
    GMultiLine* closing = nullptr;
    // With no threshold, start vertex or radius all vertices become candidates, so the closing
    // path is not held to a region.
    t.d->ComputeCandidateVertex(nullptr, nullptr, nullptr, nullptr, false, nullptr);
    t.d->StartNewDetection(0);
    ASSERT_EQ(t.d->MakeClosedLine(2, closing, nullptr, 0, -1.0f), 0);
    // The closing line is a member of the detector, so the caller must not delete it. Validation
    // empties it, as checked below.
    ASSERT_EQ(closing, &t.d->m_ClosingLine);
    EXPECT_EQ(closing->GetElm(0)->m_Index, c->m_Index);
    EXPECT_EQ(closing->GetElm(closing->GetNumber() - 1)->m_Index, a->m_Index);

    TableSimpleOf<GMultiLine>* group = nullptr;
    ASSERT_EQ(t.d->ValidateCurrentLine(false, false, true, group), 0);
    // The two paths and the closing line stay three separate polylines because chaining is off.
    EXPECT_EQ(group->m_Count, 3u);
    EXPECT_EQ(t.d->m_Paths.m_Count, 0u);
    EXPECT_EQ(t.d->m_ClosingLine.GetNumber(), 0u);
    EXPECT_EQ(t.d->GetInfoVertex(VertexAt(t.m, 8, 4, 0)), 4);
    // The detector keeps the polylines until the group is deleted.
    long count = 0;
    ASSERT_EQ(t.d->DeleteValidatedLine(-1, 3, count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(t.d->GetInfoVertex(VertexAt(t.m, 8, 4, 0)), 1);
}

TEST(VtnDetectLine, DeletionsTakeTheEndAddedLastOrTheNamedPath)
{
    Detector t;
    Box(t.m, 8);
    t.Make();
    GVertex1* a = VertexAt(t.m, 0, 0, 0);
    GVertex1* b = VertexAt(t.m, 4, 0, 0);
    GVertex1* c = VertexAt(t.m, 8, 0, 0);
    Line(t, {b, c});
    // Prepending a makes it the end added last.
    GMultiLine* path = nullptr;
    t.d->StartNewDetection(0);
    ASSERT_EQ(t.d->AddNewNode(a, 0, 2, path, nullptr, 0, -1.0f), 0);
    ASSERT_EQ(t.d->m_Nodes.GetAt(0), a);
    // A null vertex means the end added last, not the last in order: a at index 0 goes together
    // with its path, while c stays.
    ASSERT_EQ(t.d->DeleteNode(nullptr, 3), 0);
    ASSERT_EQ(t.d->m_Nodes.m_Count, 2u);
    EXPECT_EQ(t.d->m_Nodes.GetAt(0), b);
    EXPECT_EQ(t.d->m_Paths.m_Count, 1u);
    EXPECT_EQ(t.d->GetInfoVertex(VertexAt(t.m, 2, 0, 0)), 1);  // its band is gone

    // The closing line is not one of the paths, so naming it returns 2. Null removes the remaining
    // path but keeps both nodes, and with no path left the answer is 3.
    EXPECT_EQ(t.d->DeletePartCurrentLine(&t.d->m_ClosingLine, 3, nullptr), 2);
    ASSERT_EQ(t.d->DeletePartCurrentLine(nullptr, 3, nullptr), 0);
    EXPECT_EQ(t.d->m_Paths.m_Count, 0u);
    EXPECT_EQ(t.d->m_Nodes.m_Count, 2u);
    EXPECT_EQ(t.d->DeletePartCurrentLine(nullptr, 3, nullptr), 3);
    ASSERT_EQ(t.d->DeleteData(1), 0);
    EXPECT_EQ(t.d->DeleteNode(nullptr, 3), 1);
}

TEST(VtnDetectLine, CandidateRegionsByThresholdAndByGrowth)
{
    Detector t;
    Box(t.m, 8);
    t.Make();
    // Only the box edges carry curvature of the larger kind.
    float threshold = 0.1f;
    TableSimpleOf<GVertex1> out;
    // Returns 0 although out is filled, whereas the growing call below returns the number of
    // candidates.
    EXPECT_EQ(t.d->ComputeCandidateVertex(nullptr, &threshold, nullptr, nullptr, true, &out), 0);
    ASSERT_GT(out.m_Count, 0u);
    for (unsigned long i = 0; i < out.m_Count; ++i)
        EXPECT_EQ(t.d->GetInfoVertex(out.GetAt(i)), 1);
    TableSimpleOf<GVertex1> off;
    t.d->GetAllVertexCandidate(false, off);
    // Candidates and non-candidates together must make up the whole mesh.
    EXPECT_EQ(off.m_Count + out.m_Count, t.m.v.size());

    float radius = 2.5f;
    TableSimpleOf<GVertex1> grown;
    const long n = t.d->ComputeCandidateVertex(VertexAt(t.m, 4, 4, 0), nullptr, nullptr, &radius, true, &grown);
    EXPECT_EQ(n, static_cast<long>(grown.m_Count));
    for (unsigned long i = 0; i < grown.m_Count; ++i)
        EXPECT_LT(GPointDouble::Distance(*grown.GetAt(i), *VertexAt(t.m, 4, 4, 0)), 2.5);
    // Columns 0, 1 and -1 hold 5 points each and columns 2 and -2 hold 3 each, 15 + 6 = 21. The
    // box edges are 4 away, so the disc stays on one face.
    EXPECT_EQ(n, 21);  // the lattice points of the disc of radius 2.5
    EXPECT_EQ(t.d->ComputeCandidateVertex(nullptr, nullptr, nullptr, nullptr, false, nullptr),
              static_cast<long>(t.m.v.size()));
}

TEST(VtnDetectLine, LineFromOneNodeLeavesTheSeedBothWaysAlongItsEdge)
{
    Detector t;
    Box(t.m, 8);
    t.Make();
    t.d->m_DetectionMode = VtnDetectLine::SharpEdges;
    GVertex1* seed = VertexAt(t.m, 4, 0, 0);
    TableSimpleOf<GMultiLine> out;
    // The line is rebuilt as end 1, seed, end 2: two paths meeting at the seed.
    ASSERT_EQ(t.d->CreateLineFromOneNode(seed, 0, 0, out, nullptr, 3, -1.0f), 2);
    ASSERT_EQ(out.m_Count, 2u);
    ASSERT_EQ(t.d->m_Nodes.m_Count, 3u);
    EXPECT_EQ(t.d->m_Nodes.GetAt(1), seed);
    const GMultiLine& before = *out.GetAt(0);
    const GMultiLine& after = *out.GetAt(1);
    // Six vertices are five steps from the seed, one more than the four to a corner, so each side
    // has to run on past the end of its edge.
    ASSERT_GE(before.GetNumber(), 6u);
    ASSERT_GE(after.GetNumber(), 6u);
    EXPECT_EQ(before.GetElm(before.GetNumber() - 1)->m_Index, seed->m_Index);
    EXPECT_EQ(after.GetElm(0)->m_Index, seed->m_Index);
    for (unsigned long k = 1; k <= 4; ++k) {
        // The first path ends at the seed, so it is read backwards: p and q are both k steps away
        // from the seed.
        const GVertex* p = before.GetElm(before.GetNumber() - 1 - k);
        const GVertex* q = after.GetElm(k);
        EXPECT_TRUE(p->y == 0.0 && p->z == 0.0) << k;
        EXPECT_TRUE(q->y == 0.0 && q->z == 0.0) << k;
        // Exactly one of the two may lie beyond x = 4, which shows that the sides run in opposite
        // directions.
        EXPECT_NE(p->x > 4.0, q->x > 4.0) << k;
    }
}

TEST(VtnDetectLine, RamifiedLineFromOneNodeJoinsItsBranchesIntoPaths)
{
    Detector t;
    Box(t.m, 8);
    t.Make();
    t.d->m_DetectionMode = VtnDetectLine::SharpEdges;
    TableSimpleOf<GMultiLine> out;
    const long paths = t.d->CreateLineFromOneNode(VertexAt(t.m, 4, 0, 0), 1, 1, out, nullptr, 3, -1.0f);
    ASSERT_GE(paths, 0);
    EXPECT_EQ(static_cast<long>(out.m_Count), paths);
    // The number of branches is not fixed here, so the return value, the output table and the band
    // counter are checked against one another.
    EXPECT_EQ(t.d->m_BandCounter, paths);
    for (unsigned long i = 0; i < out.m_Count; ++i) {
        EXPECT_GT(out.GetAt(i)->GetNumber(), 1u);
        // Entry i of the band and mode tables belongs to path i, and bands are numbered from 1.
        EXPECT_EQ(*t.d->m_PathBands.GetAt(i), static_cast<long>(i) + 1);
        EXPECT_EQ(*t.d->m_PathModes.GetAt(i), 1);
    }
}

TEST(VtnDetectLine, ValidationChainsTheRunAndSmoothsItOntoTheMesh)
{
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "chained");
        Detector t;
        Box(t.m, 8);
        t.Make();
        Line(t, {VertexAt(t.m, 0, 0, 0), VertexAt(t.m, 8, 0, 0), VertexAt(t.m, 8, 8, 0)});
        TableSimpleOf<GMultiLine>* group = nullptr;
        ASSERT_EQ(t.d->ValidateCurrentLine(true, smooth, false, group), 0);
        ASSERT_EQ(group->m_Count, 1u);
        const GMultiLine& line = *group->GetAt(0);
        // Two paths of 9 vertices share the corner, and chaining keeps it once: 9 + 9 - 1 = 17.
        ASSERT_EQ(line.GetNumber(), 17u);
        double largestGap = 0.0;
        for (unsigned long k = 0; k < line.GetNumber(); ++k) {
            const GVertex* p = line.GetElm(k);
            // Every point lies on the box surface: one coordinate at 0 or 8.
            double gap = 1e9;
            // The gap is the distance to the nearest of the six face planes. A point (7, 1, 1)
            // inside the box would give 1.
            for (double c : {p->x, p->y, p->z})
                gap = std::min({gap, std::fabs(c), std::fabs(c - 8.0)});
            largestGap = std::max(largestGap, gap);
        }
        EXPECT_LT(largestGap, 1e-9);
        // Smoothing rounds the corner at (8, 0, 0); the plain chain keeps it.
        const GVertex* corner = line.GetElm(8);
        EXPECT_EQ(corner->x == 8.0 && corner->y == 0.0, !smooth);
        EXPECT_EQ(t.d->m_ValidatedLines.m_Count, 1u);
        long count = 0;
        t.d->DeleteValidatedLine(0, 3, count);
    }
}

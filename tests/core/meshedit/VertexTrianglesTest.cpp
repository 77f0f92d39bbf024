#include <gtest/gtest.h>

#include <array>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/VertexTriangles.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

// A sphere of about 28,000 triangles (enough for the records to be made on
// the workers); pinched, a small sphere hangs from its south pole by that
// one vertex, which the repair cuts loose, deleting and adding triangles.
void Build(topotest::Mesh& m, bool pinched)
{
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    searchtest::AddSphere(pts, tris, 70, 200, 3.0);
    const int south = static_cast<int>(pts.size()) - 1;
    if (pinched) {
        const int north = static_cast<int>(pts.size());
        const size_t first = tris.size();
        searchtest::AddSphere(pts, tris, 5, 8, 1.0, 0.0, 0.0, -4.0);
        for (size_t i = first; i < tris.size(); ++i)
            for (int& k : tris[i])
                if (k == north)
                    k = south;
    }
    topotest::Build(m, pts, tris);
}

// Each vertex's record, its triangles by table position in record order.
std::vector<std::vector<unsigned long>> Records(const GPolyhedron& mesh)
{
    std::vector<std::vector<unsigned long>> out(mesh.m_Vertices.GetCount());
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
        if (const GPCritere* r = GPCritere::Of(mesh.m_Vertices.GetAt(i)))
            for (unsigned long k = 0; k < r->m_Triangles.m_Count; ++k)
                out[i].push_back(
                    static_cast<const GTriangle1*>(r->m_Triangles.m_Slots[r->m_Triangles.m_Start + k])->m_Index);
    return out;
}

// Each vertex's triangles as a walk of the table in order meets them, by
// table position.
std::vector<std::vector<unsigned long>> WalkedLists(const GPolyhedron& mesh)
{
    std::vector<std::vector<unsigned long>> out(mesh.m_Vertices.GetCount());
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        for (const GVertex1* v : mesh.m_Triangles.GetAt(i)->m_Vertex)
            out[v->m_Index].push_back(i);
    return out;
}

std::vector<std::vector<unsigned long>> BuiltLists(const GPolyhedron& mesh, const VertexTriangles& lists)
{
    std::unordered_map<const GTriangle1*, unsigned long> position;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        position[mesh.m_Triangles.GetAt(i)] = i;
    std::vector<std::vector<unsigned long>> out(mesh.m_Vertices.GetCount());
    for (unsigned long v = 0; v < out.size(); ++v)
        for (const GTriangle1* t : lists.Around(v))
            out[v].push_back(position.at(t));
    return out;
}

}  // namespace

// The lists are built on the workers: each one must still hold its
// vertex's triangles in table order. The table is shuffled so that every
// vertex's triangles lie in different workers' slices; with two triangles'
// stored indices swapped (so that sorting by index would misorder them)
// the lists must still follow the table.
TEST(VertexTriangles, ListsFollowTheTableOrderOnAnyWorkerCount)
{
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    topotest::Mesh m;
    Build(m, false);
    GPolyhedron& mesh = *m.poly;
    const unsigned long nt = mesh.m_Triangles.GetCount();
    std::mt19937 random(7);
    for (unsigned long i = nt - 1; i > 0; --i)
        mesh.m_Triangles.SwapElmRenumber(i, std::uniform_int_distribution<unsigned long>(0, i)(random));
    const auto walked = WalkedLists(mesh);
    for (bool misnumbered : {false, true}) {
        if (misnumbered)
            std::swap(mesh.m_Triangles.GetAt(10)->m_Index, mesh.m_Triangles.GetAt(nt - 10)->m_Index);
        for (unsigned char workers : {1, 2, 8}) {
            VtnThreadFunc::SetNbParallel(workers);
            VertexTriangles lists;
            lists.Build(mesh);
            EXPECT_TRUE(lists.Matches(mesh));
            EXPECT_EQ(BuiltLists(mesh, lists), walked) << int(workers) << " workers, misnumbered " << misnumbered;
        }
    }
    VtnThreadFunc::SetNbParallel(before);
}

// The records made from the repair's lists are those the mesh makes alone
// after the repair, entry for entry: shared while nothing was repaired,
// listed again after a repair changed the triangles.
TEST(VertexTriangles, RecordsAfterTheRepairAreThoseTheMeshMakesAlone)
{
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    VtnThreadFunc::SetNbParallel(4);
    for (bool pinched : {false, true}) {
        topotest::Mesh shared, alone;
        Build(shared, pinched);
        Build(alone, pinched);
        const unsigned long triangles = shared.poly->m_Triangles.GetCount();
        ASSERT_GT(triangles, 16384u);

        VertexTriangles lists;
        lists.RepairNonManifold(*shared.poly);
        EXPECT_EQ(lists.Matches(*shared.poly), !pinched);
        lists.InitDecimationRecords(*shared.poly);
        alone.poly->RepairNonManifoldVertices();
        alone.poly->DecimationTriangleReset();

        EXPECT_EQ(shared.poly->m_Triangles.GetCount() != triangles, pinched);
        EXPECT_EQ(Records(*shared.poly), Records(*alone.poly)) << (pinched ? "pinched" : "manifold");
        GPCritere::FinFonction(*shared.poly);
        GPCritere::FinFonction(*alone.poly);
    }
    VtnThreadFunc::SetNbParallel(before);
}

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/VertexTriangles.h"
#include "core/meshproc/GPolyhedronDecimationData.h"
#include "core/runtime/E_Exception.h"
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

namespace {

// Everything a vertex's record holds, its lists by table position.
struct RecordView {
    std::vector<unsigned long> triangles, neighbours;
    std::vector<double> values;
    std::vector<int> marks;
    bool operator==(const RecordView&) const = default;
};

std::vector<RecordView> Views(const GPolyhedron& mesh)
{
    std::vector<RecordView> out(mesh.m_Vertices.GetCount());
    for (unsigned long i = 0; i < out.size(); ++i) {
        const GPCritere* r = GPCritere::Of(mesh.m_Vertices.GetAt(i));
        if (!r)
            continue;
        RecordView& view = out[i];
        for (unsigned long k = 0; k < r->m_Triangles.m_Count; ++k)
            view.triangles.push_back(
                static_cast<const GTriangle1*>(r->m_Triangles.m_Slots[r->m_Triangles.m_Start + k])->m_Index);
        for (unsigned long k = 0; k < r->m_Neighbours.m_Count; ++k)
            view.neighbours.push_back(
                static_cast<const GVertex1*>(r->m_Neighbours.m_Slots[r->m_Neighbours.m_Start + k])->m_Index);
        view.values = {r->m_AngleSum,   r->m_NormalAngleSum, r->m_Curvature,         r->m_MeanCurvature,
                       r->m_Planarity,  r->m_Plane.a,        r->m_Plane.b,           r->m_Plane.c,
                       r->m_Plane.d,    r->m_MeanNormalAngle, r->m_ZoneValue,        r->m_Correction,
                       r->m_PlaneDistance, static_cast<double>(r->m_AngleSumWide)};
        view.marks = {r->m_State, r->m_KeyOnly, static_cast<int>(r->m_QueueOrder), r->m_Deferred, r->m_Stale};
    }
    return out;
}

// A record as a finished pass leaves it: full lists, every field set.
GPCritere* UsedRecord(GPolyhedron& mesh, unsigned long salt)
{
    auto* r = new GPCritere;
    for (unsigned long k = 0; k < 20; ++k) {
        r->m_Triangles.RecordNewElm_I(mesh.m_Triangles.GetAt((salt + k) % mesh.m_Triangles.GetCount()));
        r->m_Neighbours.RecordNewElm_I(mesh.m_Vertices.GetAt((salt + 3 * k) % mesh.m_Vertices.GetCount()));
    }
    r->m_AngleSum = r->m_NormalAngleSum = r->m_Curvature = r->m_MeanCurvature = 1.5;
    r->m_Planarity = r->m_MeanNormalAngle = r->m_ZoneValue = r->m_Correction = r->m_PlaneDistance = -2.0;
    r->m_Plane.a = r->m_Plane.b = r->m_Plane.c = r->m_Plane.d = 7.0;
    r->m_AngleSumWide = 3.25L;
    r->m_State = GPCritere::Marked;
    r->m_KeyOnly = r->m_Deferred = true;
    r->m_QueueOrder = static_cast<uint32_t>(salt);
    r->m_Stale = GPCritere::StaleAll;
    return r;
}

}  // namespace

// Records lent from an earlier pass are the records a mesh makes new, field
// for field and entry for entry, on one worker and on several. A vertex
// without triangles gets none (the table's clean-up finds it by that), a
// vertex that has a record keeps it, and a vertex past the lent ones gets a
// new one; a lent record that was not given out stays the caller's.
TEST(VertexTriangles, LentRecordsAreMadeAsNewOnes)
{
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    // (workers, lent records short of the table's end)
    for (auto [workers, shortBy] : {std::pair<unsigned char, unsigned long>{1, 0}, {4, 0}, {4, 40}}) {
        SCOPED_TRACE(testing::Message() << int(workers) << " workers, short by " << shortBy);
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh fresh, lentTo;
        for (topotest::Mesh* m : {&fresh, &lentTo}) {
            Build(*m, false);
            m->poly->RegisterVertex(new GVertex1(9.0, 9.0, 9.0));  // no triangle
        }
        GPolyhedron& mesh = *lentTo.poly;
        const unsigned long nv = mesh.m_Vertices.GetCount();
        const unsigned long lonely = nv - 1, own = 5, none = 7;
        fresh.poly->DecimationTriangleReset();
        GPCritere::AddTriangleToRecord(mesh.m_Vertices.GetAt(own)->m_Triangle, mesh.m_Vertices.GetAt(own), 1);
        const GPCritere* ownRecord = GPCritere::Of(mesh.m_Vertices.GetAt(own));

        std::vector<GPCritere*> lent(nv - shortBy);
        for (unsigned long i = 0; i < lent.size(); ++i)
            lent[i] = i == none ? nullptr : UsedRecord(mesh, i);
        const std::vector<GPCritere*> given = lent;
        VertexTriangles lists;
        lists.InitDecimationRecords(mesh, lent);

        EXPECT_EQ(GPCritere::Of(mesh.m_Vertices.GetAt(own)), ownRecord);
        EXPECT_EQ(lent[own], given[own]);
        EXPECT_EQ(GPCritere::Of(mesh.m_Vertices.GetAt(lonely)), nullptr);
        if (lonely < lent.size()) {
            EXPECT_EQ(lent[lonely], given[lonely]);
        }
        for (unsigned long i = 0; i < lent.size(); ++i)
            if (i != own && i != lonely && i != none) {
                ASSERT_EQ(lent[i], nullptr) << i;
                ASSERT_EQ(GPCritere::Of(mesh.m_Vertices.GetAt(i)), given[i]) << i;
            }
        const auto made = Views(*fresh.poly), taken = Views(mesh);
        ASSERT_EQ(taken.size(), made.size());
        for (unsigned long i = 0; i < made.size(); ++i)
            if (i != own) {
                ASSERT_EQ(taken[i], made[i]) << "vertex " << i;
            }

        GPCritere::FinFonction(*fresh.poly);
        GPCritere::FinFonction(mesh);
        for (GPCritere* r : lent)
            delete r;
    }
    VtnThreadFunc::SetNbParallel(before);
}

// Work done on each record as soon as the list fill completes it (the
// reduction takes its keys there) gives the records a separate pass over
// the finished records gives, field for field, on one worker and on
// several; the fill says whether every vertex was seen, and a vertex
// without triangles is not (the caller then needs the separate pass). The
// work's own error comes out as it was raised.
TEST(VertexTriangles, WorkOnEachRecordAsItIsFilledMatchesAPassAfter)
{
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    // (workers, a vertex without triangles at the table's end)
    for (auto [workers, lonely] : {std::pair<unsigned char, bool>{1, false}, {4, false}, {4, true}}) {
        SCOPED_TRACE(testing::Message() << int(workers) << " workers, lonely vertex " << lonely);
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh after, during;
        for (topotest::Mesh* m : {&after, &during}) {
            Build(*m, false);
            if (lonely)
                m->poly->RegisterVertex(new GVertex1(9.0, 9.0, 9.0));
        }
        VertexTriangles lists;
        lists.InitDecimationRecords(*after.poly);
        GPCritere::DataInitKeyOnly(*after.poly);

        const unsigned long nv = during.poly->m_Vertices.GetCount();
        std::vector<std::atomic<int>> seen(nv);
        VertexTriangles duringLists;
        const bool all = duringLists.InitDecimationRecords(*during.poly, {}, [&](std::size_t i, GVertex1& v) {
            ASSERT_EQ(during.poly->m_Vertices.GetAt(i), &v);
            seen[i].fetch_add(1);
            DataInitKeyOnlyOf(v);
        });
        EXPECT_EQ(all, !lonely);
        for (unsigned long i = 0; i < nv; ++i)
            ASSERT_EQ(seen[i].load(), lonely && i == nv - 1 ? 0 : 1) << i;
        // (The key pass takes the vertex without a record out of the table.)
        std::vector<RecordView> expected = Views(*after.poly), made = Views(*during.poly);
        made.resize(expected.size());
        EXPECT_EQ(made, expected);
        GPCritere::FinFonction(*after.poly);
        GPCritere::FinFonction(*during.poly);
    }

    VtnThreadFunc::SetNbParallel(4);
    topotest::Mesh m;
    Build(m, false);
    VertexTriangles lists;
    EXPECT_THROW(lists.InitDecimationRecords(*m.poly, {},
                                             [&](std::size_t i, GVertex1&) {
                                                 if (i == 1000)
                                                     throw E_TriangleTwiceAroundVtx();
                                             }),
                 E_TriangleTwiceAroundVtx);
    // The fill put the lists in order as it went: stopped early, it leaves
    // none to be taken for whole.
    EXPECT_FALSE(lists.Matches(*m.poly));
    GPCritere::FinFonction(*m.poly);

    // Too few triangles for the workers: made, triangle by triangle, alone.
    topotest::Mesh small;
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    searchtest::AddSphere(pts, tris, 10, 20, 1.0);
    topotest::Build(small, pts, tris);
    ASSERT_LT(small.poly->m_Triangles.GetCount(), 4096u);
    int calls = 0;
    EXPECT_FALSE(lists.InitDecimationRecords(*small.poly, {}, [&](std::size_t, GVertex1&) { ++calls; }));
    EXPECT_EQ(calls, 0);
    GPCritere::FinFonction(*small.poly);
    VtnThreadFunc::SetNbParallel(before);
}

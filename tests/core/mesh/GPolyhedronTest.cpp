/*
 * Checks GPolyhedron with GoogleTest cases that build a mesh, run one operation on it and compare
 * counts, stored positions, links, normals and reference counts. Small inputs come from BuildMesh
 * and Tetrahedron, large ones from topotest::Grid. ExpectSound checks one mesh against its own
 * rules, while ExpectSameLinks compares two meshes position by position, so a result can be tested
 * both for consistency and against its source. The worker count set through
 * VtnThreadFunc::SetNbParallel is shared static state, so the cases that change it put 0 back at
 * their end. Meshes returned by the helpers belong to the test, which ends them with Destroy or
 * hands them to a call that does.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/core/texture/PhotoProjection.h"

namespace {

// Builds a closed mesh the way readers and meshers do: vertices and
// triangles registered, then every shared edge linked reciprocally.
GPolyhedron* BuildMesh(const std::vector<GPointDouble>& points, const std::vector<std::array<int, 3>>& faces)
{
    // The caller owns the returned mesh. Positions in points and faces become table positions, so
    // GetAt(2) later gives the third point or the third face.
    auto* mesh = new GPolyhedron;
    std::vector<GVertex1*> v;
    for (const GPointDouble& p : points) {
        v.push_back(new GVertex1(p));
        mesh->RegisterVertex(v.back());
    }
    std::vector<GTriangle1*> t;
    for (const auto& f : faces) {
        t.push_back(new GTriangle1(mesh, v[f[0]], v[f[1]], v[f[2]]));
        mesh->RegisterTriangle(t.back());
        // The first triangle registered at a vertex becomes its m_Triangle and later ones leave it
        // alone. In the tetrahedron, vertices 0, 1 and 2 get triangle 0 and vertex 3 gets triangle
        // 1. A point that no face uses gets no triangle here.
        for (GVertex1* c : t.back()->m_Vertex)
            if (!c->m_Triangle)
                c->m_Triangle = t.back();
    }
    // Each pair is visited once, with j above i, because one LinkNeighbour call sets both sides.
    // The cost grows with the square of the face count: 6 pairs for 4 faces, but far too many for
    // the large grids.
    for (size_t i = 0; i < t.size(); ++i)
        for (size_t j = i + 1; j < t.size(); ++j) {
            long e1 = -1, e2 = -1;
            if (GTriangle1::GetEdgeCommon(t[i], e1, t[j], e2, false) == 2) {
                // This is EXPECT and not ASSERT because a fatal GoogleTest assertion can only
                // stand in a function returning void, and this one returns the mesh.
                EXPECT_EQ(t[i]->LinkNeighbour(e1, t[j], true, 0), 0);
            }
        }
    return mesh;
}

// The unit tetrahedron, faces outward.
GPolyhedron* Tetrahedron()
{
    // Corner order decides the outward side. Face {0, 2, 1} gives (0, 1, 0) x (1, 0, 0) = (0, 0,
    // -1), away from the fourth point at z = 1. Each edge is run in opposite directions by its two
    // faces, as ExpectSound demands.
    return BuildMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
}

// Six times the signed volume: positive for outward faces.
double SignedVolume6(const GPolyhedron& mesh)
{
    double sum = 0.0;
    for (auto it = mesh.m_Triangles.First(); it != mesh.m_Triangles.End(); ++it) {
        const GVertex1& a = *(*it)->m_Vertex[0];
        const GVertex1& b = *(*it)->m_Vertex[1];
        const GVertex1& c = *(*it)->m_Vertex[2];
        // Adds the determinant a . (b x c) of each triangle. In the unit tetrahedron the three
        // faces through the origin add 0 and {1, 2, 3} adds 1, so the sum is 1 for a volume of
        // 1/6. For a closed mesh the sum does not depend on where the mesh lies.
        sum += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return sum;
}

// Stored positions, owner links and the neighbour-edge convention of every
// element of the mesh.
void ExpectSound(const GPolyhedron& mesh)
{
    // m_Index must equal the position in the table, for vertices here and for triangles below.
    // Removals that move an element into a hole have to update it.
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
        EXPECT_EQ(mesh.m_Vertices.GetAt(i)->m_Index, i);
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        EXPECT_EQ(t->m_Index, i);
        EXPECT_EQ(t->m_Poly, &mesh);
        // Edge e runs from corner e to corner (e + 1) % 3, so edge 2 goes from corner 2 back to
        // corner 0.
        for (long e = 0; e < 3; ++e) {
            EXPECT_TRUE(mesh.m_Vertices.IsPresent(t->m_Vertex[e]));
            GTriangle1* n = t->m_Neighbour[e];
            // A null neighbour is a border edge and is accepted, so passing ExpectSound does not
            // prove that a mesh is closed.
            if (!n)
                continue;
            EXPECT_TRUE(mesh.m_Triangles.IsPresent(n));
            // n runs edge e the opposite way and links back across it.
            const long back = n->GetEdge(t->m_Vertex[(e + 1) % 3], t->m_Vertex[e]);
            // Fatal because back indexes the two arrays just below. A failure leaves this helper
            // only; the calling test goes on.
            ASSERT_GE(back, 0);
            EXPECT_EQ(n->m_Vertex[back], t->m_Vertex[(e + 1) % 3]);
            EXPECT_EQ(n->m_Neighbour[back], t);
        }
    }
}

// Every triangle of made at the position of a triangle of like: of mesh
// made, with like's flags, and linked to the corners and neighbours of
// like's at their positions.
void ExpectSameLinks(const GPolyhedron& made, const GPolyhedron& like)
{
    // The counts must agree first, since the loop reads both tables at the same position.
    ASSERT_EQ(made.m_Triangles.GetCount(), like.m_Triangles.GetCount());
    for (unsigned long i = 0; i < like.m_Triangles.GetCount(); ++i) {
        const GTriangle1 *s = like.m_Triangles.GetAt(i), *t = made.m_Triangles.GetAt(i);
        ASSERT_EQ(t->m_Poly, &made);
        ASSERT_EQ(t->m_Flags, s->m_Flags);
        for (int k = 0; k < 3; ++k) {
            // The two meshes hold different objects, so links are compared by stored position and
            // not by pointer. For neighbours, -1 stands for none, which makes a border edge match
            // only another border edge.
            ASSERT_EQ(t->m_Vertex[k]->m_Index, s->m_Vertex[k]->m_Index);
            ASSERT_EQ(t->m_Neighbour[k] ? long(t->m_Neighbour[k]->m_Index) : -1L,
                      s->m_Neighbour[k] ? long(s->m_Neighbour[k]->m_Index) : -1L);
        }
    }
}

// A slow task that reports how many triangles the mesh had when it finished. The delay gives Swap
// time to be called while the task is still outstanding: a count of 4 means Swap waited, a count
// of 1 would mean the contents were exchanged underneath it.
class SleepyTask : public VtnThreadFunc {
public:
    SleepyTask(GPolyhedron& mesh) : VtnThreadFunc(0.0f, nullptr), m_Mesh(mesh) {}
    void Run() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Stored before m_Finished is set, so a thread that sees m_Finished true also sees the
        // count.
        m_CountAtEnd = static_cast<long>(m_Mesh.m_Triangles.GetCount());
        m_Finished = true;
    }
    GPolyhedron& m_Mesh;
    // Both results are atomic because Run may write them on another thread than the one that reads
    // them. The start value -1 separates a task that did not run from one that found an empty
    // mesh.
    std::atomic<long> m_CountAtEnd{-1};
    std::atomic<bool> m_Finished{false};
};

}  // namespace

TEST(GPolyhedron, NewMeshHasTheConstructionValues)
{
    GPolyhedron mesh;
    EXPECT_EQ(mesh.m_Triangles.GetCount(), 0ul);
    EXPECT_EQ(mesh.m_Vertices.GetCount(), 0ul);
    EXPECT_EQ(mesh.m_PieceCount, 1);
    EXPECT_EQ(mesh.m_Type, 0);
    EXPECT_EQ(mesh.m_Search, nullptr);
    EXPECT_EQ(mesh.m_Texture, nullptr);
    EXPECT_EQ(mesh.m_NewTriangles, nullptr);
    EXPECT_EQ(mesh.m_StampGeneration.load(), GPolyhedron::CurrentStampGeneration());
    // 7 is a marker. Without a gradient range the call returns 1 and must leave lo as it was; the
    // copy test below covers the result 0 with real limits.
    float lo = 7, hi = 7;
    EXPECT_EQ(mesh.GetGradientRange(lo, hi), 1);
    EXPECT_EQ(lo, 7.0f);
}

TEST(GPolyhedron, RegistrationAndLinkingGiveASoundClosedMesh)
{
    GPolyhedron* mesh = Tetrahedron();
    ASSERT_EQ(mesh->m_Triangles.GetCount(), 4ul);
    ExpectSound(*mesh);
    // ExpectSound lets a missing neighbour pass, so closedness needs this separate check on all
    // the edges.
    for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End(); ++it)
        for (GTriangle1* n : (*it)->m_Neighbour)
            EXPECT_NE(n, nullptr);
    EXPECT_GT(SignedVolume6(*mesh), 0.0);
    char text[GPolyhedron::BadIntegrityTextSize] = "";
    EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    // A vertex already at its stored position is not added twice.
    mesh->RegisterVertex(mesh->m_Vertices.GetAt(2));
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 4ul);
    mesh->RegisterTriangle(mesh->m_Triangles.GetAt(1));
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 4ul);
    mesh->Destroy();
}

TEST(GPolyhedron, UnregisterMovesTheLastTriangleIntoTheHoleAndFeedsTheTrackingTables)
{
    GPolyhedron* mesh = Tetrahedron();
    // The tracking tables are attached only after the four triangles are registered, so
    // m_NewTriangles starts empty and the count of 1 below comes from extra alone.
    mesh->m_NewTriangles = new TableSimple;
    mesh->m_ReleasedLinks = new TableSimple;
    mesh->m_ReleasedPositions = new TableSimple;
    GVertex1* a = mesh->m_Vertices.GetAt(0);
    GVertex1* b = mesh->m_Vertices.GetAt(1);
    GVertex1* c = mesh->m_Vertices.GetAt(2);
    // Uses existing corners but is given no neighbour, so removing it leaves the links of the
    // other triangles untouched. As the fifth triangle it gets position 4.
    auto* extra = new GTriangle1(mesh, a, b, c);
    mesh->RegisterTriangle(extra);
    mesh->RegisterTriangle(extra);  // refused a second time
    EXPECT_EQ(mesh->m_NewTriangles->m_Count, 1ul);
    EXPECT_EQ(extra->m_Index, 4ul);

    GTriangle1* victim = mesh->m_Triangles.GetAt(1);
    // Only the address matters: it is a recognisable value that must turn up in m_ReleasedLinks.
    // Since extra is given no m_Link, that table ends with one entry and not two.
    int linkTarget = 0;
    victim->m_Link = &linkTarget;
    // The order of the two removals fixes the numbers below. extra sits last at 4, so nothing
    // moves and position 4 is released. The victim then leaves position 1, which the triangle at 3
    // fills, and position 1 is released, giving the sequence 4, 1.
    mesh->UnregisterTriangle(extra);
    EXPECT_EQ(mesh->m_NewTriangles->m_Count, 0ul);
    mesh->UnregisterTriangle(victim);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 3ul);
    EXPECT_EQ(mesh->m_Triangles.GetAt(1)->m_Index, 1ul);  // the former last
    ASSERT_EQ(mesh->m_ReleasedLinks->m_Count, 1ul);
    EXPECT_EQ(mesh->m_ReleasedLinks->m_Slots[mesh->m_ReleasedLinks->m_Start], &linkTarget);
    ASSERT_EQ(mesh->m_ReleasedPositions->m_Count, 2ul);
    // The table's slots are pointers, yet here they carry plain positions, hence the cast back to
    // an integer. Reading starts at m_Start, not at slot 0.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mesh->m_ReleasedPositions->m_Slots[mesh->m_ReleasedPositions->m_Start]), 4u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mesh->m_ReleasedPositions->m_Slots[mesh->m_ReleasedPositions->m_Start + 1]),
              1u);
    // Unregistering neither unlinks nor frees: deleting does the unlinking.
    EXPECT_NE(victim->m_Neighbour[0], nullptr);
    // Must come before ExpectSound: until the victim is deleted its former neighbours still point
    // to it, and it is no longer in the triangle table.
    delete victim;
    delete extra;
    ExpectSound(*mesh);
    mesh->Destroy();  // deletes the tracking tables still set
}

TEST(GPolyhedron, CopyIsDeepAndTranslatesEveryLink)
{
    GPolyhedron* src = Tetrahedron();
    src->m_Type = 1;
    src->m_GradientMin = -2.0f;
    src->m_GradientMax = 5.0f;
    src->m_PieceCount = 1;
    // One triangle gets a flagged edge and a texture number, so the comparisons below see values
    // that differ between triangles and would notice a field left at its default.
    GTriangle1* flagged = src->m_Triangles.GetAt(2);
    flagged->SetEdgeFlag(1, 1);
    ASSERT_EQ(flagged->LinkNeighbour(1, flagged->m_Neighbour[1], true, 2), 0);  // both sides
    src->m_Triangles.GetAt(2)->m_TextureNumber = 4;
    src->NormalCompressedUpdate(0);
    auto* texture = new VtnTexture;
    // A new texture starts with a count of 0. The mesh takes the first reference and the
    // projection the second, which gives the 2 checked below. The test holds none itself, so the
    // texture may only be used while a mesh or map refers to it.
    src->TextureStaticSet(texture);
    src->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionPerspective, texture, GVector3(1, 2, 3), Matrix3x4()));
    EXPECT_EQ(texture->GetRefCnt(), 2);

    GComp* comp = src->GetCopy();
    // GetCopy returns the base type GComp, so the cast also proves that the copy has the full mesh
    // type.
    auto* copy = dynamic_cast<GPolyhedron*>(comp);
    ASSERT_NE(copy, nullptr);
    ExpectSound(*copy);
    char text[GPolyhedron::BadIntegrityTextSize] = "";
    EXPECT_EQ(copy->BadIntegrity(nullptr, text, nullptr, 1), 0) << text;
    ASSERT_EQ(copy->m_Triangles.GetCount(), 4ul);
    ASSERT_EQ(copy->m_Vertices.GetCount(), 4ul);
    // One loop serves both tables because the tetrahedron has four vertices and four triangles.
    for (unsigned long i = 0; i < 4; ++i) {
        GTriangle1* s = src->m_Triangles.GetAt(i);
        GTriangle1* t = copy->m_Triangles.GetAt(i);
        EXPECT_NE(s, t);
        EXPECT_EQ(t->m_Flags, s->m_Flags);
        EXPECT_EQ(t->m_TextureNumber, s->m_TextureNumber);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(t->m_Vertex[k]->m_Index, s->m_Vertex[k]->m_Index);
            EXPECT_EQ(t->m_Neighbour[k]->m_Index, s->m_Neighbour[k]->m_Index);
            EXPECT_EQ(t->m_Normal[k], s->m_Normal[k]);
        }
        // The vertex must point to a triangle of the copy. A link still leading into the source
        // would have the right position but the wrong m_Poly.
        EXPECT_EQ(copy->m_Vertices.GetAt(i)->m_Triangle->m_Poly, copy);
        EXPECT_EQ(copy->m_Vertices.GetAt(i)->m_Triangle->m_Index, src->m_Vertices.GetAt(i)->m_Triangle->m_Index);
    }
    EXPECT_EQ(copy->m_Type, 1);
    float lo, hi;
    EXPECT_EQ(copy->GetGradientRange(lo, hi), 0);
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 5.0f);
    EXPECT_EQ(copy->m_Texture, texture);
    ASSERT_EQ(copy->m_TextureMaps.m_Count, 1ul);
    // Texture maps are duplicated while the texture is shared, so the copy adds two references (2
    // to 4) and its Destroy takes both away again.
    EXPECT_NE(copy->m_TextureMaps.GetAt(0), src->m_TextureMaps.GetAt(0));
    EXPECT_EQ(texture->GetRefCnt(), 4);  // two meshes, two maps
    copy->Destroy();
    EXPECT_EQ(texture->GetRefCnt(), 2);
    // Assigning a mesh to itself changes nothing.
    *src = *src;
    EXPECT_EQ(src->m_Triangles.GetCount(), 4ul);
    src->Destroy();
}

TEST(GPolyhedron, LargeCopyIsTheSameOnOneOrEightWorkers)
{
    // Large enough to be built in slices on the workers; a vertex without a
    // triangle and one whose triangle link was cleared exercise the
    // fallback to the first triangle using it.
    topotest::Mesh m;
    topotest::Grid(m, 110);
    // Registered last and used by no triangle, so its copy must have a null m_Triangle, which the
    // loop below compares as -1.
    m.poly->RegisterVertex(new GVertex1(500.0, 0.0, 0.0));
    // The copy is expected to fill this link in, so vertex 777 differs from the source on purpose.
    // The loop skips it, and the search further down works out the expected triangle.
    m.v[777]->m_Triangle = nullptr;
    m.poly->m_Triangles.GetAt(9)->SetEdgeFlag(2, 1);
    // Both worker counts are compared with the same source, so a result that depends on how the
    // work is sliced shows up as a mismatch.
    for (unsigned char workers : {1, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        GPolyhedron copy(*m.poly);
        const GPolyhedron& src = *m.poly;
        ASSERT_EQ(copy.m_Vertices.GetCount(), src.m_Vertices.GetCount());
        ASSERT_EQ(copy.m_Triangles.GetCount(), src.m_Triangles.GetCount());
        EXPECT_EQ(topotest::Fingerprint(copy), topotest::Fingerprint(src));
        ExpectSameLinks(copy, src);
        for (unsigned long i = 0; i < src.m_Vertices.GetCount(); ++i) {
            const GVertex1* v = copy.m_Vertices.GetAt(i);
            ASSERT_EQ(v->m_Index, i);
            if (i == 777)
                continue;
            const GTriangle1* own = src.m_Vertices.GetAt(i)->m_Triangle;
            ASSERT_EQ(v->m_Triangle ? long(v->m_Triangle->m_Index) : -1L, own ? long(own->m_Index) : -1L) << i;
        }
        // The cleared link takes the first triangle in table order at it.
        const GTriangle1* first = nullptr;
        // Plain search in table order that stops at the first triangle with corner 777. It gives
        // the expected answer independently of how the workers divided the copy.
        for (unsigned long i = 0; i < copy.m_Triangles.GetCount() && !first; ++i)
            for (const GVertex1* c : copy.m_Triangles.GetAt(i)->m_Vertex)
                if (c->m_Index == 777)
                    first = copy.m_Triangles.GetAt(i);
        EXPECT_EQ(copy.m_Vertices.GetAt(777)->m_Triangle, first);
    }
    VtnThreadFunc::SetNbParallel(0);
}

TEST(GPolyhedron, InvertedCopyIsTheCopyThenInvertedOnOneOrEightWorkers)
{
    // Large enough for slices on the workers; a flagged edge, packed
    // normals on triangles and vertices, and the grid's border (edges
    // without a neighbour) all go through the one pass.
    topotest::Mesh m;
    topotest::Grid(m, 110);
    m.poly->m_Triangles.GetAt(9)->SetEdgeFlag(2, 1);
    m.poly->m_Triangles.GetAt(40)->m_TextureNumber = 3;
    m.poly->NormalCompressedUpdate(6);
    const GPolyhedron& src = *m.poly;
    // Two worker counts times four flag values make eight runs, each building the expected mesh in
    // two steps and the tested one in a single call.
    for (unsigned char workers : {1, 8})
        for (short flags : {0, 1, 2, 3}) {
            // Names the failing combination, also for assertions inside the helpers. workers is
            // cast to int because an unsigned char would be printed as a character.
            SCOPED_TRACE(testing::Message() << int(workers) << " workers, flags " << flags);
            VtnThreadFunc::SetNbParallel(workers);
            GPolyhedron expected(src);
            expected.Invert(flags);
            GPolyhedron inverted;
            inverted.AssignInverted(src, flags);
            ASSERT_EQ(inverted.m_Vertices.GetCount(), expected.m_Vertices.GetCount());
            ASSERT_EQ(inverted.m_Triangles.GetCount(), expected.m_Triangles.GetCount());
            EXPECT_EQ(topotest::Fingerprint(inverted), topotest::Fingerprint(expected));
            ExpectSameLinks(inverted, expected);
            for (unsigned long i = 0; i < expected.m_Triangles.GetCount(); ++i) {
                const GTriangle1 *e = expected.m_Triangles.GetAt(i), *t = inverted.m_Triangles.GetAt(i);
                ASSERT_EQ(t->m_TextureNumber, e->m_TextureNumber);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(t->m_Normal[k], e->m_Normal[k]);
            }
            for (unsigned long i = 0; i < expected.m_Vertices.GetCount(); ++i) {
                const GVertex1 *e = expected.m_Vertices.GetAt(i), *v = inverted.m_Vertices.GetAt(i);
                // Both arrays start at zero so that the comparison below reads defined values even
                // if a call writes nothing to them.
                signed char ne[3] = {0, 0, 0}, nv[3] = {0, 0, 0};
                ASSERT_EQ(v->NormalCompressedGet(nv), e->NormalCompressedGet(ne));
                ASSERT_EQ(v->NormalCompressedType(), e->NormalCompressedType());
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(nv[k], ne[k]) << i;
                ASSERT_EQ(v->m_Triangle->m_Index, e->m_Triangle->m_Index);
            }
        }
    VtnThreadFunc::SetNbParallel(0);
    // Onto itself it is the inversion alone.
    GPolyhedron expected(src);
    // src refers to *m.poly, so the expected mesh has to be copied from it and inverted before the
    // next statement changes that same mesh in place.
    expected.Invert(3);
    m.poly->AssignInverted(*m.poly, 3);
    EXPECT_EQ(topotest::Fingerprint(*m.poly), topotest::Fingerprint(expected));
}

TEST(GPolyhedron, CopyRefusesACornerThatIsNotInTheSourceMesh)
{
    GPolyhedron* src = Tetrahedron();
    // Lives on the stack and is not registered in the mesh, so the copy has no vertex of its own
    // to translate this corner to.
    GVertex1 stranger(9, 9, 9);
    GVertex1* own = src->m_Triangles.GetAt(1)->m_Vertex[2];
    src->m_Triangles.GetAt(1)->m_Vertex[2] = &stranger;
    EXPECT_THROW(GPolyhedron copy(*src), E_InconsistentValue);
    // The real corner goes back before Destroy, so the mesh is whole again when it is taken down.
    src->m_Triangles.GetAt(1)->m_Vertex[2] = own;
    src->Destroy();
}

// A large damaged source is found after its copy's records are built and
// linked on the workers: every record goes back to its pool, whatever the
// links (a one-sided neighbour link included).
TEST(GPolyhedron, LargeDamagedCopyGivesBackEveryRecord)
{
    topotest::Mesh m;
    topotest::Grid(m, 110);
    GVertex1 stranger(9, 9, 9);
    // The positions used here need a grid of more than 20000 triangles.
    GTriangle1* t = m.poly->m_Triangles.GetAt(15000);
    GVertex1* own = t->m_Vertex[1];
    t->m_Vertex[1] = &stranger;
    GTriangle1* far = m.poly->m_Triangles.GetAt(3);
    GTriangle1* before = far->m_Neighbour[0];
    // Triangle 3 now names triangle 20000 as its neighbour without a link set in return. Cleaning
    // up a half-built copy must not count on links being mutual.
    far->m_Neighbour[0] = m.poly->m_Triangles.GetAt(20000);
    // Baselines are taken after the source is built and damaged. Finding the same counts after
    // each failed copy shows that no pool record was kept and none was given back twice.
    const unsigned long vertices = GVertex1::GetBlockPool().GetUsedCount();
    const unsigned long triangles = GTriangle1::GetBlockPool().GetUsedCount();
    for (unsigned char workers : {1, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        EXPECT_THROW(GPolyhedron copy(*m.poly), E_InconsistentValue);
        EXPECT_EQ(GVertex1::GetBlockPool().GetUsedCount(), vertices);
        EXPECT_EQ(GTriangle1::GetBlockPool().GetUsedCount(), triangles);
    }
    VtnThreadFunc::SetNbParallel(0);
    // Needed before the function ends: stranger is declared after m and so is destroyed first,
    // which would leave the mesh with a corner pointing to a dead object.
    t->m_Vertex[1] = own;
    far->m_Neighbour[0] = before;
}

TEST(GPolyhedron, SwapWaitsForTasksAndExchangesOnlyTheMeshContents)
{
    GPolyhedron* a = Tetrahedron();
    // A single triangle, so the counts 1 and 4 tell which contents each mesh holds after the swap.
    GPolyhedron* b = BuildMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    b->m_Type = 2;
    // Each lock must stay with its mesh object while the contents change sides, so the pointers
    // are noted before the swap and compared after it.
    VtnCriticalSection* lockA = a->m_Lock;
    VtnCriticalSection* lockB = b->m_Lock;
    // Passed to the queue as a local object, so it must not go out of scope before it has run.
    // Swap waiting for it guarantees that here.
    SleepyTask task(*a);
    ASSERT_EQ(a->QueueSubmit(task), 0);

    GPolyhedron::Swap(*a, *b);
    // The task ended on the contents it started with.
    EXPECT_TRUE(task.m_Finished.load());
    EXPECT_EQ(task.m_CountAtEnd.load(), 4);
    EXPECT_EQ(a->m_Lock, lockA);
    EXPECT_EQ(b->m_Lock, lockB);
    EXPECT_EQ(a->m_Triangles.GetCount(), 1ul);
    EXPECT_EQ(b->m_Triangles.GetCount(), 4ul);
    EXPECT_EQ(a->m_Type, 2);
    EXPECT_EQ(b->m_Type, 0);
    ExpectSound(*a);
    ExpectSound(*b);
    a->QueueDelete(0, 0);
    a->Destroy();
    b->Destroy();
}

TEST(GPolyhedron, ClearEmptiesButKeepsTypeRangeAndBox)
{
    GPolyhedron* mesh = Tetrahedron();
    auto* texture = new VtnTexture;
    // Keeps the texture alive after Clear so that its count can still be read. The count goes 0, 1
    // here, 2 with the mesh, back to 1 after Clear, and the final decrement gives up the last one.
    texture->IncrementRefCnt();  // the test's own reference
    mesh->TextureStaticSet(texture);
    mesh->TextureStaticSet(texture);  // already held: no second reference
    EXPECT_EQ(texture->GetRefCnt(), 2);
    // Has no texture, so it does not disturb the reference count being followed.
    mesh->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionPerspective, nullptr, GVector3(0, 0, 0), Matrix3x4()));
    mesh->m_Type = 3;
    mesh->m_GradientMax = 4.0f;
    mesh->m_PieceCount = 6;
    mesh->m_BoxMax = GPointDouble(1, 1, 1);
    mesh->m_ReleasedLinks = new TableSimple;
    mesh->Clear();
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 0ul);
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 0ul);
    EXPECT_EQ(mesh->m_TextureMaps.m_Count, 0ul);
    EXPECT_EQ(mesh->m_Texture, nullptr);
    EXPECT_EQ(mesh->m_ReleasedLinks, nullptr);
    EXPECT_EQ(texture->GetRefCnt(), 1);
    // The piece count returns to its construction value of 1, whereas type, gradient limit and box
    // keep what was set above.
    EXPECT_EQ(mesh->m_PieceCount, 1);
    EXPECT_EQ(mesh->m_Type, 3);
    EXPECT_EQ(mesh->m_GradientMax, 4.0f);
    EXPECT_EQ(mesh->m_BoxMax.x, 1.0);
    mesh->Destroy();
    texture->DecrementRefCnt();
}

TEST(GPolyhedron, ClearingCompletesWhenStoredPositionsAreDamaged)
{
    GPolyhedron* mesh = Tetrahedron();
    // Three kinds of damage: triangle 0 claims a position far past the four entries, triangle 3
    // claims the place of triangle 1, and vertex 1 claims 77. Clear must still empty both tables,
    // so it cannot depend on m_Index being right.
    mesh->m_Triangles.GetAt(0)->m_Index = 999;
    mesh->m_Triangles.GetAt(3)->m_Index = 1;
    mesh->m_Vertices.GetAt(1)->m_Index = 77;
    mesh->Clear();
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 0ul);
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 0ul);
    mesh->Destroy();
}

TEST(GPolyhedron, TranslationMovesVerticesAndPhotoProjections)
{
    GPolyhedron* mesh = Tetrahedron();
    // The matrix swaps x and y and doubles z. With a plain identity, a translation applied on the
    // wrong side of the matrix could go unnoticed.
    auto* map = MakeProjection(ProjectionPerspective, nullptr, GVector3(1, 0, 0), Matrix3x4(Matrix3x3(0, 1, 0, 1, 0, 0, 0, 0, 2)));
    mesh->m_TextureMaps.RecordNewElm_I(map);
    // Copied by value, because the vertex itself is about to move.
    const GPointDouble p(*mesh->m_Vertices.GetAt(3));
    const GPointDouble before = map->ToFrame(p);
    *mesh += GVector3(1, -2, 3);
    // Vertex 3 starts at (0, 0, 1), so adding (1, -2, 3) gives (1, -2, 4). Its coordinates in the
    // photo's frame must stay the same, as mesh and projection move together.
    const GVertex1& moved = *mesh->m_Vertices.GetAt(3);
    EXPECT_DOUBLE_EQ(moved.x, 1.0);
    EXPECT_DOUBLE_EQ(moved.y, -2.0);
    EXPECT_DOUBLE_EQ(moved.z, 4.0);
    const GPointDouble after = map->ToFrame(moved);
    EXPECT_NEAR(after.x, before.x, 1e-12);
    EXPECT_NEAR(after.y, before.y, 1e-12);
    EXPECT_NEAR(after.z, before.z, 1e-12);
    mesh->Destroy();
}

TEST(GPolyhedron, MirrorTransformKeepsTrianglesFacingOutward)
{
    GPolyhedron* mesh = Tetrahedron();
    auto* map = MakeProjection(ProjectionPerspective, nullptr, GVector3(0, 1, 0), Matrix3x4(GVector3(0, 0, 5)));
    mesh->m_TextureMaps.RecordNewElm_I(map);
    const GPointDouble p(*mesh->m_Vertices.GetAt(1));
    const GPointDouble before = map->ToFrame(p);
    Matrix3x4 mirror;
    // The mirror plane is x = 3, so x becomes 6 - x: vertex 1 goes from 1 to 5 and the centroid
    // from 0.25 to 5.75.
    mirror.InitMirrorPlane(GPointDouble(3, 0, 0), GVector3(1, 0, 0));
    *mesh *= mirror;
    // A reflection reverses orientation, so unchanged corner orders would make this sum negative.
    // It stays positive only if the triangles are turned round as well.
    EXPECT_GT(SignedVolume6(*mesh), 0.0);
    ExpectSound(*mesh);
    EXPECT_NEAR(mesh->m_Vertices.GetAt(1)->x, 5.0, 1e-12);
    // Packed triangle normals were recomputed and point away from the inside.
    const GPointDouble centre(5.75, 0.25, 0.25);
    for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End(); ++it) {
        GTriangle1* t = *it;
        // The centroid lies inside the solid, so the vector from it to a face's corner has a
        // positive dot product with that face's outward normal. One corner per face is enough.
        const GVector3 out = *t->m_Vertex[0] - centre;
        EXPECT_GT(out.x * t->m_Normal[0] + out.y * t->m_Normal[1] + out.z * t->m_Normal[2], 0.0);
    }
    const GPointDouble after = map->ToFrame(*mesh->m_Vertices.GetAt(1));
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    EXPECT_NEAR(after.z, before.z, 1e-9);
    mesh->Destroy();
}

TEST(GPolyhedron, RegisterByValuesAndByPoints)
{
    GPolyhedron* mesh = Tetrahedron();
    // Nine matrix values followed by the translation. This is the identity, so vertex 1 keeps x =
    // 1.
    EXPECT_EQ(mesh->Register(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0), 0);
    EXPECT_EQ(mesh->m_Vertices.GetAt(1)->x, 1.0);
    // x' = y + 10: c2 and c10.
    EXPECT_EQ(mesh->Register(0, 1, 0, 1, 0, 0, 0, 0, 1, 10, 0, 0), 0);
    // Vertex 2 is still (0, 1, 0) after the identity call, so x' = 1 + 10 = 11 and y' = x = 0.
    EXPECT_DOUBLE_EQ(mesh->m_Vertices.GetAt(2)->x, 11.0);
    EXPECT_DOUBLE_EQ(mesh->m_Vertices.GetAt(2)->y, 0.0);

    // Coincident source points: no alignment, nothing moves.
    GPointDouble p1(0, 0, 0), p2(1, 0, 0), p3(0, 1, 0);
    const GPointDouble q1(5, 5, 5), q2(6, 5, 5), q3(5, 6, 5);
    EXPECT_EQ(mesh->Register(p1, p2, p3, q1, q1, q3), 1);
    EXPECT_EQ(p2.x, 1.0);
    EXPECT_DOUBLE_EQ(mesh->m_Vertices.GetAt(2)->x, 11.0);

    // The q points are the p points shifted by (5, 5, 5), so the two triangles have equal sides
    // and fit exactly. The p points therefore keep their values within rounding.
    EXPECT_EQ(mesh->Register(p1, p2, p3, q1, q2, q3), 0);
    EXPECT_NEAR(p2.x, 1.0, 1e-12);
    EXPECT_NEAR(p3.y, 1.0, 1e-12);
    EXPECT_NEAR(p1.z, 0.0, 1e-12);
    mesh->Destroy();
}

TEST(GPolyhedron, SetTypeTurnsValuesIntoGreyColoursCarryingThem)
{
    GPolyhedron* mesh = Tetrahedron();
    mesh->m_Type = 1;
    mesh->m_GradientMin = 0.0f;
    mesh->m_GradientMax = 10.0f;
    // Gives the values 0, 2.5, 5 and 7.5, all inside the 0 to 10 range set above.
    for (unsigned long i = 0; i < 4; ++i)
        mesh->m_Vertices.GetAt(i)->color.SetValue(2.5f * static_cast<float>(i));
    mesh->SetType(3);
    EXPECT_EQ(mesh->m_Type, 3);
    for (unsigned long i = 0; i < 4; ++i) {
        const ColorValue& c = mesh->m_Vertices.GetAt(i)->color;
        EXPECT_EQ(c.GetType(), 1);
        unsigned char r, g, b;
        c.GetRGB(r, g, b);
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
        // The grey colour still carries its value: reading it with the same limits gives the
        // original back, within 1% of the range.
        EXPECT_NEAR(c.GetValue(0.0f, 10.0f), 2.5f * static_cast<float>(i), 0.1f);
    }

    // Starts from type 0 and not 1, so the same call changes the mesh type without producing a
    // colour that carries a value.
    GPolyhedron* plain = Tetrahedron();
    plain->m_Vertices.GetAt(0)->color.SetValue(4.0f);
    plain->SetType(3);
    EXPECT_EQ(plain->m_Type, 3);
    EXPECT_EQ(plain->m_Vertices.GetAt(0)->color.GetType(), 0);
    plain->Destroy();
    mesh->Destroy();
}

TEST(GPolyhedron, DestroyTableDeletesEveryMesh)
{
    GPolyhedron::DestroyTable(nullptr, 1);
    auto* table = new TableSimpleOf<GPolyhedron>;
    table->RecordNewElm_I(Tetrahedron());
    table->RecordNewElm_I(Tetrahedron());
    // With 0 the meshes are deleted and the emptied table stays usable, as the next record shows.
    // After the call with 1 the test no longer touches the table.
    GPolyhedron::DestroyTable(table, 0);
    EXPECT_EQ(table->m_Count, 0ul);
    table->RecordNewElm_I(Tetrahedron());
    GPolyhedron::DestroyTable(table, 1);
}

TEST(GPolyhedron, PackedNormalsFollowTheModes)
{
    // One sound triangle, one degenerate (three aligned corners) and a
    // vertex used by none.
    GPolyhedron* mesh =
        BuildMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {5, 5, 5}}, {{0, 1, 2}, {0, 1, 3}});
    mesh->NormalCompressedUpdate(6);
    const GTriangle1* good = mesh->m_Triangles.GetAt(0);
    const GTriangle1* flat = mesh->m_Triangles.GetAt(1);
    // 127 is the largest signed char, so a unit component along z is stored at full scale.
    EXPECT_EQ(good->m_Normal[2], 127);
    // Three aligned corners give no direction, so the triangle gets a fixed one with equal
    // components. Its length, about 126, is close to the full scale of 127.
    EXPECT_EQ(flat->m_Normal[0], 73);
    EXPECT_EQ(flat->m_Normal[1], 73);
    EXPECT_EQ(flat->m_Normal[2], 73);
    // Vertex 2 belongs to the sound triangle only, so its normal is exactly +z.
    EXPECT_EQ(mesh->m_Vertices.GetAt(2)->NormalCompressedGet().z, 1.0);
    // The mask drops bits 0 to 3 and 5 to 7 on both sides, so the remaining bits are compared with
    // the fixed word given to a vertex without triangles.
    EXPECT_EQ(mesh->m_Vertices.GetAt(4)->m_Attrib & ~0xEFu, GVertex::FixedNormalWord & ~0xEFu);

    mesh->NormalCompressedUpdate(1);
    EXPECT_EQ(good->m_Normal[2], 0);
    // Mode 7 serves only the vertices without a normal.
    mesh->m_Vertices.GetAt(2)->NormalCompressedReset();
    // Taken between the reset of vertex 2 and the mode 7 call, so that vertex 0 can be shown to be
    // left alone while vertex 2 gets its normal back.
    const uint32_t kept = mesh->m_Vertices.GetAt(0)->m_Attrib;
    mesh->NormalCompressedUpdate(7);
    EXPECT_EQ(mesh->m_Vertices.GetAt(0)->m_Attrib, kept);
    EXPECT_NEAR(mesh->m_Vertices.GetAt(2)->NormalCompressedGet().z, 1.0, 1e-6);
    EXPECT_EQ(good->m_Normal[2], 127);
    mesh->NormalCompressedUpdate(3);
    EXPECT_EQ(mesh->m_Vertices.GetAt(2)->NormalCompressedType(), -1);
    mesh->Destroy();
}

TEST(GPolyhedron, SearchUpdateNeedsAStructureAndATable)
{
    GPolyhedron* mesh = Tetrahedron();
    EXPECT_EQ(mesh->OptimStructUpdate(nullptr, nullptr, 1), 1);
    TableSimpleOf<GTriangle1> triangles;
    triangles.RecordNewElm_I(mesh->m_Triangles.GetAt(0));
    // A filled table alone is not enough: the mesh has no search structure either, so the result
    // is still 1.
    EXPECT_EQ(mesh->OptimStructUpdate(nullptr, &triangles, 1), 1);
    EXPECT_EQ(mesh->OptimStruct(2, 1, nullptr), nullptr);
    // 9 is a marker that proves the call writes 0 here even though it returns no structure.
    long pending = 9;
    EXPECT_EQ(mesh->OptimStruct(0, 0, &pending), nullptr);
    EXPECT_EQ(pending, 0);
    mesh->Destroy();
}

TEST(GPolyhedron, AddCompoundMovesEverythingInAndDeletesTheShells)
{
    GPolyhedron* mesh = Tetrahedron();
    TableSimpleOf<GPolyhedron> none;
    mesh->AddCompound(none, 0, nullptr);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 4ul);

    TableSimpleOf<GPolyhedron> parts;
    // Shifts of 3 and 6 along x keep the three unit solids apart.
    for (int k = 1; k <= 2; ++k) {
        GPolyhedron* part = Tetrahedron();
        *part += GVector3(3.0 * k, 0, 0);
        parts.RecordNewElm_I(part);
    }
    auto* texture = new VtnTexture;
    parts.GetAt(1)->TextureStaticSet(texture);
    // Held to show that the triangle object itself changes mesh: the same pointer must afterwards
    // name the new owner.
    GTriangle1* moved = parts.GetAt(0)->m_Triangles.GetAt(0);
    // Three equal closed solids, and shifting does not change the sum, so three times the first
    // one is expected.
    const double volume = SignedVolume6(*mesh) * 3;
    mesh->AddCompound(parts, 0, nullptr);
    EXPECT_EQ(parts.m_Count, 0ul);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 12ul);
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 12ul);
    EXPECT_EQ(moved->m_Poly, mesh);
    EXPECT_EQ(mesh->m_PieceCount, 3);
    EXPECT_EQ(mesh->m_Texture, texture);
    EXPECT_EQ(texture->GetRefCnt(), 1);  // the shell let go of it
    EXPECT_NEAR(SignedVolume6(*mesh), volume, 1e-9);  // orientations kept
    ExpectSound(*mesh);

    // An empty mesh is constructed with a piece count of 1, so simply adding the counts would give
    // 2 here.
    GPolyhedron empty;
    TableSimpleOf<GPolyhedron> one;
    one.RecordNewElm_I(Tetrahedron());
    empty.AddCompound(one, 0, nullptr);
    EXPECT_EQ(empty.m_PieceCount, 1);  // 0 of its own plus one piece
    EXPECT_EQ(empty.m_Triangles.GetCount(), 4ul);
    mesh->Destroy();
}

// The intersect command on documents built in memory: one line becomes a
// polyline, several one polyline set, named "Intersection n" in one undo
// step; nothing found is told.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "../../../core/meshedit/MeshEditTestMeshes.h"
#include "app/commands/mesh/IntersectTwoMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

// Unit icospheres of level 3 centred at the given x values, in one mesh.
GPolyhedron* Spheres(std::initializer_list<double> centres)
{
    // Every sphere goes into this one pair of arrays, so two centres give one mesh made of two
    // separate shells.
    std::vector<std::array<double, 3>> points;
    std::vector<topotest::Tri> tris;
    for (double cx : centres) {
        topotest::Mesh s;
        meshedit_test::Icosphere(s, 3);
        std::map<const GVertex1*, int> index;
        // Indices of a later sphere start after the points already gathered. The address map is
        // rebuilt for each sphere, because the vertices it is keyed by belong to that pass's s.
        const int base = static_cast<int>(points.size());
        for (size_t i = 0; i < s.v.size(); ++i) {
            index[s.v[i]] = base + static_cast<int>(i);
            points.push_back({s.v[i]->x + cx, s.v[i]->y, s.v[i]->z});
        }
        for (GTriangle1* t : s.t)
            tris.push_back({index[t->m_Vertex[0]], index[t->m_Vertex[1]], index[t->m_Vertex[2]]});
    }
    topotest::Mesh m;
    topotest::Build(m, points, tris);
    GPolyhedron* poly = m.poly;
    // The mesh now belongs to the caller, so the local helper must not keep a pointer to it.
    m.poly = nullptr;
    return poly;
}

class IntersectCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards.
        m_Backend = backend.get();
        VtnUi::Install(std::move(backend));
    }
    void TearDown() override
    {
        // An answer left over means that an expected question was not asked. This has to run
        // before the backend is uninstalled, because Script() reaches through it.
        EXPECT_EQ(Script().Unconsumed(), 0u);
        VtnUi::Install(nullptr);
    }
    VtnUiScript& Script() { return m_Backend->Script(); }
    void Add(GPolyhedron* poly)
    {
        auto* comp = new DPolyhedron(poly);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        // The command receives nothing but the document, so its two meshes are given to it through
        // the selection.
        m_Doc.SelectionInsert(comp);
    }

    DCompTree m_Doc;
    VtnUiMemoryBackend* m_Backend = nullptr;
};

}  // namespace

TEST_F(IntersectCommand, OneLineIsOnePolylineInOneUndoStep)
{
    Add(Spheres({0.0}));
    // Unit spheres with centres 1 apart cross in a single circle at x = 0.5, with a radius of
    // about 0.87.
    Add(Spheres({1.0}));
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    // Answers are queued before the call, because the question is asked and answered inside it.
    Script().AnswerMessageBox(IDNO, "Do you want to include tangent contacts ?");
    DComp* made = OnIntersectTwoMeshes(m_Doc);
    ASSERT_NE(made, nullptr);
    auto* line = dynamic_cast<DMultiLine*>(made);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(made->GetName().ToUtf8(), "Intersection 1");
    EXPECT_GT(line->m_Entity->GetNumber(), 20u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);
    // A second run is numbered after the first.
    Script().AnswerMessageBox(IDYES);
    DComp* again = OnIntersectTwoMeshes(m_Doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetName().ToUtf8(), "Intersection 2");
    DGroup* group = made->m_Parent;
    ASSERT_NE(group, nullptr);
    // Counted while both polylines are present. Each run is one undo step, so two undos must take
    // away exactly two children.
    const unsigned long before = group->m_Children.m_Count;
    m_Doc.Undo(false);
    m_Doc.Undo(false);
    EXPECT_EQ(group->m_Children.m_Count, before - 2);
}

TEST_F(IntersectCommand, SeveralLinesBecomeOneSetAndNothingFoundIsTold)
{
    Add(Spheres({0.0}));
    // These two spheres cross the one at the origin at x = -0.5 and x = 0.5, which gives two
    // separate circles.
    Add(Spheres({-1.0, 1.0}));
    Script().AnswerMessageBox(IDNO);
    DComp* made = OnIntersectTwoMeshes(m_Doc);
    auto* set = dynamic_cast<DSetMultiLine*>(made);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(made->GetName().ToUtf8(), "Intersection 1");

    DCompTree apart;
    // Centres 5 apart leave a gap of 3 between the surfaces.
    for (double x : {0.0, 5.0}) {
        auto* comp = new DPolyhedron(Spheres({x}));
        apart.CompInsert(comp, 0, apart.m_GroupMesh, 0);
        apart.SelectionInsert(comp);
    }
    Script().AnswerMessageBox(IDNO);
    Script().AnswerMessageBox(IDOK, "No intersection found!");
    EXPECT_EQ(OnIntersectTwoMeshes(apart), nullptr);
    EXPECT_EQ(apart.m_GroupContour->m_Children.m_Count, 0u);
}

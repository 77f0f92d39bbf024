// Grouping meshes in a compound mesh: when the command is offered, one
// mesh with the mean colour in one undo step, the sources binned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/commands/mesh/CompoundMesh.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/texture/VtnTexture.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

class CompoundTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    // Builds a small grid mesh moved by x0 along x, puts it in the given group and adds it to the
    // selection. Enabled() and Group() receive only the document, so a test sets up their input by
    // calling this once per mesh.
    DPolyhedron* AddGrid(double x0, unsigned long colour, DGroup* group)
    {
        topotest::Mesh m;
        topotest::Grid(m, 2);
        for (GVertex1* v : m.v)
            v->x += x0;
        auto* comp = new DPolyhedron(m.poly);
        // The component has taken the polyhedron over, so the temporary mesh must let go of it
        // before leaving scope.
        m.poly = nullptr;
        comp->SetColors(colour);
        m_Doc.CompInsert(comp, 0, group, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }

    DCompTree m_Doc;
};

}  // namespace

TEST_F(CompoundTest, TwoMeshesBecomeOneCompoundInOneUndoStep)
{
    DPolyhedron* a = AddGrid(0, 0x0000FF, m_Doc.m_GroupMesh);
    EXPECT_FALSE(CompoundMesh::Enabled(m_Doc));  // one mesh alone
    // The result is the number of compounds made: 0 when the command is not available, and 3 in
    // the texture test below.
    EXPECT_EQ(CompoundMesh::Group(m_Doc), 0);
    DPolyhedron* b = AddGrid(3, 0x00FF00, m_Doc.m_GroupMesh);
    ASSERT_TRUE(CompoundMesh::Enabled(m_Doc));
    // Taken after both inserts, so that the difference checked below is due to grouping alone.
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    // The answer has to be queued before the call, because the question comes up while Group() is
    // running.
    Script().AnswerMessageBox(IDNO, "orient all the parts");
    ASSERT_EQ(CompoundMesh::Group(m_Doc), 1);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_TRUE(m_Doc.IsInTrash(a));
    EXPECT_TRUE(m_Doc.IsInTrash(b));
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    auto* c = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName().ToUtf8(), "Compound mesh 1");
    // Each grid has 8 triangles, and the compound holds those of both.
    EXPECT_EQ(c->m_Entity->m_Triangles.GetCount(), 16u);
    // One source has only red at full strength, the other only green, so each averages (1 + 0) / 2
    // = 0.5 and blue stays 0.
    EXPECT_FLOAT_EQ(c->m_Red, 0.5f);
    EXPECT_FLOAT_EQ(c->m_Green, 0.5f);
    EXPECT_FLOAT_EQ(c->m_Blue, 0.0f);
    m_Doc.Undo(false);
    EXPECT_FALSE(m_Doc.IsInTrash(a));
    EXPECT_FALSE(m_Doc.IsInTrash(b));
}

// Meshes from two folders: the compound goes to the default group, not to
// either folder.
TEST_F(CompoundTest, MeshesFromTwoFoldersGoToTheDefaultGroup)
{
    auto* folder = new DGroup();
    folder->SetName(u"Folder");
    m_Doc.CompInsert(folder, 0, m_Doc.m_Root, 0);
    AddGrid(0, 0x0000FF, folder);
    AddGrid(3, 0x0000FF, m_Doc.m_GroupMesh);
    Script().AnswerMessageBox(IDYES);
    ASSERT_EQ(CompoundMesh::Group(m_Doc), 1);
    EXPECT_EQ(folder->m_Children.m_Count, 0u);
    // The default group held one source before; the compound has taken its place, otherwise the
    // count would be 2.
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
}

// Two textures and an untextured mesh: a note, then one compound per
// texture and one without, the textured ones shown textured (their
// pictures are missing here: each says so).
TEST_F(CompoundTest, DifferentTexturesGiveOneCompoundEach)
{
    // TMPDIR may be unset, and a std::string must not be built from a null pointer.
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    VtnTexture* t1 = new VtnTexture(VtnString::FromUtf8((dir + "/missing-one.jpg").c_str()), false, nullptr);
    VtnTexture* t2 = new VtnTexture(VtnString::FromUtf8((dir + "/missing-two.jpg").c_str()), false, nullptr);
    AddGrid(0, 0x0000FF, m_Doc.m_GroupMesh)->m_Entity->TextureStaticSet(t1);
    AddGrid(3, 0x0000FF, m_Doc.m_GroupMesh)->m_Entity->TextureStaticSet(t2);
    AddGrid(6, 0x0000FF, m_Doc.m_GroupMesh);
    // Four answers for one call: the orientation question, the note on textures, and one error for
    // each of the two missing pictures.
    Script().AnswerMessageBox(IDNO, "orient all the parts");
    Script().AnswerMessageBox(IDOK, "one mesh per texture");
    Script().AnswerMessageBox(IDOK, "rror");
    Script().AnswerMessageBox(IDOK, "rror");
    ASSERT_EQ(CompoundMesh::Group(m_Doc), 3);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 3u);
    int textured = 0;
    for (unsigned long i = 0; i < 3; ++i) {
        auto* c = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(i));
        ASSERT_NE(c, nullptr);
        // 8 triangles are one grid, so no compound has swallowed the mesh of another; two together
        // would give 16.
        EXPECT_EQ(c->m_Entity->m_Triangles.GetCount(), 8u);
        // The comparison adds 1 or 0. Counting leaves open which position the untextured compound
        // takes in the group.
        textured += c->m_Representation == REPR_TEXTURED;
    }
    EXPECT_EQ(textured, 2);
}

// The developer test commands: never in a menu, disabled without their
// selection, and a registration report that cannot be redirected.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands/construction/DevTestCommands.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace fs = std::filesystem;

namespace {

// The update handler must both claim each id and mark it removed. The second half asks the enable
// rule directly on an empty document, where only the command that needs no selection stays
// available.
TEST(DevTestCommands, NoneShowsInAMenu)
{
    WndChild child;
    for (int id : {33017, 33062, 33063, 33068, 33072, 33106}) {
        VtnCmdUI ui(id, true);
        ASSERT_TRUE(child.OnUpdate(ui)) << id;
        EXPECT_TRUE(ui.IsRemoved()) << id;
    }
    DCompTree doc;
    EXPECT_FALSE(DevTestCommands::IsEnabled(DevTestCommands::ID_REGISTRATION, doc)) << "fewer than two clouds";
    EXPECT_FALSE(DevTestCommands::IsEnabled(DevTestCommands::ID_OFFSET, doc));
    EXPECT_TRUE(DevTestCommands::IsEnabled(DevTestCommands::ID_TEST, doc));
}

TEST(DevTestCommands, RegistrationReportIsANewFileOfItsOwn)
{
    // Each row holds nine rotation terms, then the translation. The first is the identity moved by
    // (1.5, -2, 3), the second a quarter turn about z raised by 0.25, so the two blocks of the
    // report can be told apart.
    const double m[2][12] = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 1.5, -2, 3}, {0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.25}};
    const std::string text = DevTestCommands::RegistrationReportText(m);
    // Three numbers of eight characters, each with a tab, make 27; the line break and the "0."
    // that opens the next row bring it to 30.
    EXPECT_EQ(text.substr(0, 30), "1.000000\t0.000000\t0.000000\t\n0.");
    EXPECT_NE(text.find("translate= 1.500000, -2.000000, 3.000000\n"), std::string::npos);
    EXPECT_NE(text.find("translate= 0.000000, 0.000000, 0.250000\n"), std::string::npos);

    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("vtn-report-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A link planted under the old fixed name must not redirect the report.
    fs::create_symlink(dir / "victim", dir / "result.txt");
    const std::string path = DevTestCommands::WriteRegistrationReport(m, dir.string());
    ASSERT_FALSE(path.empty());
    // Nothing here creates the link's target, so it could exist only if the report had been
    // written through the link.
    EXPECT_FALSE(fs::exists(dir / "victim"));
    EXPECT_EQ(fs::path(path).parent_path(), dir);
    // Binary mode keeps line ends as they were written, so the comparison with the text is byte
    // for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), text);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask leaves only the permission bits: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(DevTestCommands::WriteRegistrationReport(m, "").empty());
    fs::remove_all(dir);
}

}  // namespace

// --- The two test commands whose computations exist, on meshes in memory ---

#include "../../../core/meshedit/MeshEditTestMeshes.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/FakeMainApp.h"

namespace {

// Gives each test a child window with its document, and helpers that fill and search the mesh
// group.
class DevTestMeshes : public ::testing::Test {
protected:
    // The shift x moves the vertices before the component is built. With x = 0 the sphere stays
    // centred on the origin, which FarthestVertex measures from.
    DPolyhedron* AddSphere(int level, double radius, bool select, double x = 0)
    {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, level, radius);
        for (GVertex1* v : m.v)
            v->x += x;
        auto* comp = new DPolyhedron(m.poly);
        // The component now holds the polyhedron, so the helper mesh gives up its pointer before
        // it goes out of scope.
        m.poly = nullptr;
        doc->CompInsert(comp, 0, doc->m_GroupMesh, 0);
        if (select)
            doc->SelectionInsert(comp);
        return comp;
    }
    // Measures from the origin, not from the mesh's own centre; a mesh without vertices gives 0.
    static double FarthestVertex(const GPolyhedron& p)
    {
        double r = 0;
        for (unsigned long i = 0; i < p.m_Vertices.GetCount(); ++i)
            r = std::max(r, std::sqrt(GPointDouble::DistSquare(*p.m_Vertices.GetAt(i), GPointDouble(0, 0, 0))));
        return r;
    }
    // Stops at the first child with that name, and returns null if none has it or if that child is
    // not a polyhedron.
    DPolyhedron* Named(const char16_t* name) const
    {
        for (unsigned long i = 0; i < doc->m_GroupMesh->m_Children.m_Count; ++i)
            if (doc->m_GroupMesh->m_Children.GetAt(i)->GetName() == name)
                return dynamic_cast<DPolyhedron*>(doc->m_GroupMesh->m_Children.GetAt(i));
        return nullptr;
    }

    // Members are built in this order and destroyed in reverse: the application scope must exist
    // before the window, and the window before its tree is fetched.
    FakeAppScope app;
    WndChild child;
    DCompTree* doc = child.GetTree();
};

TEST_F(DevTestMeshes, ConstrainedOffsetPushesACopyOutAndHidesTheConstraintInOneStep)
{
    DPolyhedron* a = AddSphere(2, 1.0, true);
    // The constraint sticks out of the first mesh by 1.2.
    DPolyhedron* b = AddSphere(1, 1.0, false, 1.2);
    // One mesh selected: disabled, and sent by number it does nothing.
    VtnCmdUI one(DevTestCommands::ID_OFFSET, true);
    child.OnUpdate(one);
    EXPECT_FALSE(one.IsEnabled());
    child.OnCommand(DevTestCommands::ID_OFFSET);
    EXPECT_EQ(doc->m_GroupMesh->m_Children.m_Count, 2u);

    // The first mesh is the one copied and offset, the second the constraint that gets hidden, as
    // the checks below expect.
    doc->SelectionInsert(a);
    doc->SelectionInsert(b);
    VtnCmdUI two(DevTestCommands::ID_OFFSET, true);
    child.OnUpdate(two);
    EXPECT_TRUE(two.IsEnabled());
    EXPECT_TRUE(two.IsRemoved());
    const unsigned long undo = doc->m_UndoStack.m_Count;
    child.OnCommand(DevTestCommands::ID_OFFSET);
    DPolyhedron* c = Named(u"Nouveau");
    ASSERT_NE(c, nullptr);
    // A shared polyhedron would make the offset move the source's vertices too.
    ASSERT_NE(c->m_Entity, a->m_Entity);
    // The copy is pushed out past the constraint's far side (2.2 from the centre).
    EXPECT_GT(FarthestVertex(*c->m_Entity), 3.0);
    EXPECT_NEAR(FarthestVertex(*a->m_Entity), 1.0, 1e-9) << "the source is left as it was";
    EXPECT_FALSE(b->IsVisible(nullptr));
    EXPECT_TRUE(a->IsVisible(nullptr));
    // Adding the copy and hiding the constraint count as one step, so the single Undo below must
    // revert both.
    EXPECT_EQ(doc->m_UndoStack.m_Count, undo + 1);
    doc->Undo(true);
    EXPECT_EQ(Named(u"Nouveau"), nullptr);
    EXPECT_TRUE(b->IsVisible(nullptr));
}

// The source component is swapped for a new one with the same number of triangles, and ends up in
// the trash group.
TEST_F(DevTestMeshes, NormalReorganisationReplacesTheMeshByItsCopy)
{
    DPolyhedron* a = AddSphere(2, 1.0, true);
    const unsigned long triangles = a->m_Entity->m_Triangles.GetCount();
    VtnCmdUI ui(DevTestCommands::ID_REORG_NORMALS, true);
    child.OnUpdate(ui);
    EXPECT_TRUE(ui.IsEnabled());
    const unsigned long undo = doc->m_UndoStack.m_Count;
    child.OnCommand(DevTestCommands::ID_REORG_NORMALS);
    ASSERT_EQ(doc->m_GroupMesh->m_Children.m_Count, 1u);
    auto* copy = dynamic_cast<DPolyhedron*>(doc->m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->m_Entity->m_Triangles.GetCount(), triangles);
    // The source is moved, not deleted, which is why the test can still read it through the old
    // pointer.
    EXPECT_EQ(a->m_Parent, doc->m_GroupTrash);
    // Two steps: no undo group around them.
    EXPECT_EQ(doc->m_UndoStack.m_Count, undo + 2);

    // Two meshes selected: disabled, and nothing happens.
    doc->SelectionInsert(copy);
    // The extra sphere is created unselected and added here, so that the selection holds two
    // meshes, one more than the command accepts.
    doc->SelectionInsert(AddSphere(1, 0.5, false));
    VtnCmdUI two(DevTestCommands::ID_REORG_NORMALS, true);
    child.OnUpdate(two);
    EXPECT_FALSE(two.IsEnabled());
}

}  // namespace

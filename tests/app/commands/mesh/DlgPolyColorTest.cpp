// The coloured mesh update on documents built in memory: colours from the
// nearest cloud points, the vertices no point reaches, the settings saved,
// one undo step, and the selections that do not open the dialog.
#include <gtest/gtest.h>

#include <memory>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/SearchTestMeshes.h"
#include "core/runtime/GVertex1.h"
#include "app/commands/mesh/DlgPolyColor.h"
#include "platform/ui/VtnDialogDriver.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// Drives the mesh colouring dialog on documents built in memory and checks what it leaves in the
// document and the settings. The fixture adds a unit sphere and a cloud derived from that sphere's
// vertices, so the colour expected at a vertex follows from its z alone. The tests that run the
// dialog call TakeSelection, then Create, then click through a driver. Results are read from the
// preview, the document groups, the undo count or the settings file.
class PolyColorDialog : public DialogFixture {
protected:
    DPolyhedron* AddSphere()
    {
        topotest::Mesh m;
        searchtest::Sphere(m, 12, 24, 1.0);
        auto* comp = new DPolyhedron(m.poly);
        // The component holds the mesh from here on; clearing the pointer leaves the local helper
        // no claim on it when it goes out of scope.
        m.poly = nullptr;
        comp->SetName(u"Ball");
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        // Objects are selected as they are added because the dialog takes its input from the
        // document's selection.
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // Points just outside the sphere's vertices whose z passes keep, red
    // above z = 0 and blue below; type 0 gives a cloud without colours.
    DCloud* AddCloud(const DPolyhedron& sphere, short type, bool (*keep)(double z))
    {
        auto* cloud = new GCloud(type);
        for (unsigned long i = 0; i < sphere.m_Entity->m_Vertices.GetCount(); ++i) {
            const GVertex1& v = *sphere.m_Entity->m_Vertices.GetAt(i);
            if (!keep(v.z))
                continue;
            // On a sphere of radius 1 the factor puts each point 0.005 outside its own vertex,
            // much closer than any neighbour, so the nearest point is known in advance.
            const GPointDouble p(v.x * 1.005, v.y * 1.005, v.z * 1.005);
            ColorValue word;
            word.SetRGB(v.z > 0 ? 255 : 0, 0, v.z > 0 ? 0 : 255);
            if (type)
                cloud->AddPointInMemory(GPointDoubleCol(p, word));
            else
                cloud->AddPointInMemory(p);
        }
        auto* comp = new DCloud(cloud);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    static void Rgb(const GVertex1& v, unsigned char rgb[3]) { v.color.GetRGB(rgb); }

    DCompTree m_Doc;
};

bool Everywhere(double) { return true; }
// The 0.5 here must match the limit in the colour check of the test that uses it, or vertices
// would be judged by the wrong rule.
bool OnlyHigh(double z) { return z > 0.5; }

}  // namespace

TEST_F(PolyColorDialog, VerticesTakeTheNearestPointsColourAndOneUndoBringsMeshAndCloudsBack)
{
    DPolyhedron* sphere = AddSphere();
    DCloud* cloud = AddCloud(*sphere, 2, &Everywhere);
    // Counted after the setup insertions, so that only the step added by OK is measured.
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    DlgPolyColor dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    VtnDialogDriver d(dlg);
    d.Click(DlgPolyColor::IDC_PREVIEW);
    ASSERT_NE(dlg.Preview(), nullptr);
    EXPECT_FALSE(sphere->IsVisible(nullptr));
    EXPECT_FALSE(cloud->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 1u);
    // A changed setting drops the preview.
    d.Click(DlgPolyColor::IDC_ALWAYS_DEFAULT);
    EXPECT_EQ(dlg.Preview(), nullptr);
    EXPECT_TRUE(sphere->IsVisible(nullptr));
    EXPECT_TRUE(cloud->IsVisible(nullptr));
    // The preview is gone by now, so OK has to compute the result itself. Forcing the default
    // changes no colour here, since every vertex has a point within reach.
    d.Click(IDOK);
    EXPECT_FALSE(dlg.IsWindow());

    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    auto* coloured = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(coloured, nullptr);
    EXPECT_EQ(coloured->GetName().ToUtf8(), "Ball");
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    const GPolyhedron& mesh = *coloured->m_Entity;
    EXPECT_TRUE(mesh.m_Type & GPolyhedron::TypeColours);
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        const GVertex1& v = *mesh.m_Vertices.GetAt(i);
        // Red and blue meet at z = 0, so only vertices on one side or the other are checked.
        if (v.z == 0.0)
            continue;
        unsigned char rgb[3];
        Rgb(v, rgb);
        EXPECT_EQ(rgb[0], v.z > 0 ? 255 : 0) << i;
        EXPECT_EQ(rgb[2], v.z > 0 ? 0 : 255) << i;
    }
    EXPECT_FALSE(cloud->IsVisible(nullptr));
    EXPECT_TRUE(m_Doc.IsInTrash(sphere));
    EXPECT_EQ(sphere->GetName().ToUtf8(), "Original Ball");
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);

    m_Doc.Undo(false);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), sphere);
    EXPECT_TRUE(sphere->IsVisible(nullptr));
    EXPECT_TRUE(cloud->IsVisible(nullptr));
    // The colours went into a separate mesh: the restored source must still lack the colour flag.
    EXPECT_FALSE(sphere->m_Entity->m_Type & GPolyhedron::TypeColours);
}

TEST_F(PolyColorDialog, AVertexNoPointReachesKeepsItsColourUnlessTheDefaultIsForced)
{
    DPolyhedron* sphere = AddSphere();
    // The mesh is green already.
    for (unsigned long i = 0; i < sphere->m_Entity->m_Vertices.GetCount(); ++i)
        sphere->m_Entity->m_Vertices.GetAt(i)->color.SetRGB(0, 200, 0);
    sphere->m_Entity->SetType(GPolyhedron::TypeColours);
    AddCloud(*sphere, 3, &OnlyHigh);
    // Both rounds share one document, so Cancel at the end of a round must leave the source and
    // its selection ready for the next.
    for (int force : {0, 1}) {
        SCOPED_TRACE(force);
        DlgPolyColor dlg(m_Doc);
        ASSERT_TRUE(dlg.TakeSelection());
        dlg.Create();
        VtnDialogDriver d(dlg);
        d.Click(DlgPolyColor::IDC_DIST_TYPE_VALUE);
        EXPECT_TRUE(d.Visible(DlgPolyColor::IDC_DIST));
        // The limit must exceed the 0.005 between a vertex and its own point, yet stay below the
        // gap from the lower vertices to the nearest kept point, or those would turn red too.
        d.SetText(DlgPolyColor::IDC_DIST, "0.1");
        d.Click(force ? DlgPolyColor::IDC_ALWAYS_DEFAULT : DlgPolyColor::IDC_KEEP_COLOR);
        d.Click(DlgPolyColor::IDC_PREVIEW);
        ASSERT_NE(dlg.Preview(), nullptr);
        const GPolyhedron& mesh = *dlg.Preview()->m_Entity;
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
            const GVertex1& v = *mesh.m_Vertices.GetAt(i);
            unsigned char rgb[3];
            Rgb(v, rgb);
            if (v.z > 0.5)
                EXPECT_EQ(rgb[0], 255) << i;
            else if (force)
                EXPECT_EQ((unsigned(rgb[0]) << 16) | (unsigned(rgb[1]) << 8) | rgb[2], 0x9B8F62u) << i;
            else
                EXPECT_EQ(rgb[1], 200) << i;
        }
        d.Click(IDCANCEL);
        EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
        EXPECT_TRUE(sphere->IsVisible(nullptr));
    }
}

TEST_F(PolyColorDialog, OkSavesTheDistanceOnlyForItsTypeAndABadDistanceStopsTheAction)
{
    {
        CIniFile ini{VtnString("DlgPolyColor")};
        ini.Save(VtnString("m_Dist"), 2.5f, CIniFile::SaveProfile);
    }
    DPolyhedron* sphere = AddSphere();
    AddCloud(*sphere, 2, &Everywhere);
    DlgPolyColor dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    VtnDialogDriver d(dlg);
    EXPECT_FALSE(d.Visible(DlgPolyColor::IDC_DIST));
    d.Click(DlgPolyColor::IDC_DIST_TYPE_VALUE);
    // The answer is queued before the click that raises the message, as the click does not return
    // until the box is closed.
    Script().AnswerMessageBox(IDOK, "Enter a number.");
    d.SetText(DlgPolyColor::IDC_DIST, "far");
    d.Click(DlgPolyColor::IDC_PREVIEW);
    EXPECT_EQ(dlg.Preview(), nullptr);
    d.SetText(DlgPolyColor::IDC_DIST, "5");
    // The 5 is a valid entry, but with this type selected it must not be saved, so the stored 2.5
    // survives.
    d.Click(DlgPolyColor::IDC_DIST_TYPE_SIZE);
    d.Click(IDOK);
    CIniFile ini{VtnString("DlgPolyColor")};
    // The fallback 7 differs from the expected 0, so a setting that was never written fails the
    // check instead of passing by default.
    EXPECT_EQ(ini.Load(VtnString("m_DistType"), 7l, CIniFile::LoadProfile), 0);
    EXPECT_DOUBLE_EQ(ini.Load(VtnString("m_Dist"), 0.0f, CIniFile::LoadProfile), 2.5);
    // The mask limits the comparison to the three colour bytes and ignores anything above them.
    EXPECT_EQ(ini.LoadColor(VtnString("m_DefaultColor"), 0ul, CIniFile::LoadProfile) & 0xFFFFFFul,
              DlgPolyColor::kDefaultColor);
}

TEST_F(PolyColorDialog, NothingOpensWithoutOneMeshAndAColourCloud)
{
    DPolyhedron* sphere = AddSphere();
    AddCloud(*sphere, 0, &Everywhere);
    EXPECT_FALSE(DlgPolyColor::Fits(m_Doc));
    EXPECT_EQ(DlgPolyColor::Start(m_Doc), nullptr);
    // The colourless cloud stays selected; one cloud with colours beside it is enough.
    AddCloud(*sphere, 2, &Everywhere);
    EXPECT_TRUE(DlgPolyColor::Fits(m_Doc));
    // A second selected mesh makes the target ambiguous, so the same clouds no longer fit.
    AddSphere();
    EXPECT_FALSE(DlgPolyColor::Fits(m_Doc));
}

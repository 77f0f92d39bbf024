// The Boolean operation dialog on documents built in memory: the choices
// offered for closed and open meshes, preview, OK in one undo step, Cancel
// leaving the document as it was.
#include <gtest/gtest.h>

#include <memory>

#include "../../../core/meshedit/MeshEditTestMeshes.h"
#include "app/commands/mesh/DlgBoolean.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// The fixture adds coloured spheres to a document and selects them, and DlgBoolean picks them up
// in InitFromSelection, which comes before any query or click. Whether both meshes are closed
// decides which operations are enabled. The driver then clicks the controls as a user would.
// Previews live in the document's temporary group, apart from the mesh group, so the tests count
// the children of both, along with the undo steps.
class BooleanDialog : public DialogFixture {
protected:

    // A unit sphere at x, selected; open removes a cap.
    DPolyhedron* AddSphere(double x, bool open = false)
    {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 3);
        // The cap is cut while the sphere is still centred on the origin; the shift along X
        // follows.
        if (open)
            meshedit_test::PunchCap(m, GVector3(0.0, 0.0, 1.0), 0.5);
        *m.poly += GVector3(x, 0.0, 0.0);
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        // No component is 1, so the dialog's own red and blue marking can be told from these
        // colours, and their return can be checked.
        comp->SetColors(0.5f, 0.6f, 0.7f);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }

    DCompTree m_Doc;
};

}  // namespace

TEST_F(BooleanDialog, ClosedMeshesOfferTheVolumesAndOkPreviewsFirstThenInsertsInOneStep)
{
    DPolyhedron* a = AddSphere(0.0);
    DPolyhedron* b = AddSphere(1.0);
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    DlgBoolean dlg(m_Doc);
    dlg.InitFromSelection();
    ASSERT_TRUE(dlg.Closed());
    for (int id : {DlgBoolean::IDC_SURF_BOOL, DlgBoolean::IDC_SURF_CUT_1, DlgBoolean::IDC_SURF_CUT_2,
                   DlgBoolean::IDC_NEXT})
        EXPECT_FALSE(dlg.IsItemEnabled(id)) << id;
    EXPECT_TRUE(dlg.IsItemEnabled(DlgBoolean::IDC_ADD));
    // -1 means that no surface operation is chosen, as the volume choices apply here.
    EXPECT_EQ(dlg.m_BooleanOperSurf, -1);
    EXPECT_EQ(dlg.ArrowCount(), 0u);
    // The first selected mesh is shown in red (0.5 becomes 1) and the second in blue (0.7 becomes
    // 1).
    EXPECT_FLOAT_EQ(a->m_Red, 1.0f);
    EXPECT_FLOAT_EQ(b->m_Blue, 1.0f);

    VtnDialogDriver d(dlg);
    d.Click(DlgBoolean::IDC_ADD);
    // OK is pressed without a preview having been asked for, so the result has to be computed on
    // the way.
    d.Click(IDOK);
    EXPECT_FALSE(dlg.IsWindow());
    // The union replaces both meshes: they are hidden in the same step.
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 3u);
    // The sources keep places 0 and 1 in the group even when hidden, so the result is third.
    DComp* result = m_Doc.m_GroupMesh->m_Children.GetAt(2);
    EXPECT_EQ(result->GetName().ToUtf8(), "Mesh");
    auto* poly = dynamic_cast<DPolyhedron*>(result);
    ASSERT_NE(poly, nullptr);
    EXPECT_TRUE(poly->m_Entity->IsClosed());
    // Each unit sphere has a volume of about 4.19 and their overlap at distance 1 about 1.31, so
    // the union is near 7.07. The limit of 6 leaves room for the flat facets, yet a single sphere
    // or the overlap alone would fail.
    EXPECT_GT(poly->m_Entity->GetVolume(nullptr), 6.0);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);
    // The colours come back; the result has mesh 1's.
    EXPECT_FLOAT_EQ(a->m_Red, 0.5f);
    EXPECT_FLOAT_EQ(poly->m_Red, 0.5f);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);

    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);
}

TEST_F(BooleanDialog, CancelAfterAPreviewLeavesTheDocumentAsItWas)
{
    DPolyhedron* a = AddSphere(0.0);
    AddSphere(1.0);
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    {
        DlgBoolean dlg(m_Doc);
        dlg.InitFromSelection();
        VtnDialogDriver d(dlg);
        d.Click(DlgBoolean::IDC_COMMON);
        d.Click(DlgBoolean::IDC_PREVIEW);
        ASSERT_EQ(dlg.Preview().size(), 1u);
        EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 1u);
        // Another operation drops the preview.
        d.Click(DlgBoolean::IDC_ADD);
        EXPECT_TRUE(dlg.Preview().empty());
        // A second preview is made so that Cancel has one to remove.
        d.Click(DlgBoolean::IDC_PREVIEW);
        d.Click(IDCANCEL);
    }
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);
    EXPECT_FLOAT_EQ(a->m_Red, 0.5f);
    // Previews must not be recorded as undo steps.
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore);
}

TEST_F(BooleanDialog, OpenSurfacesOfferTheCutsWithArrowsAndAFailedOperationIsTold)
{
    AddSphere(0.0, true);
    // The spheres span -1 to 1 and 4 to 6 along X, a gap of 3, so no cut can be found.
    AddSphere(5.0);
    DlgBoolean dlg(m_Doc);
    dlg.InitFromSelection();
    // One open mesh is enough to switch the dialog to the surface cuts; the second sphere is
    // closed.
    EXPECT_FALSE(dlg.Closed());
    EXPECT_FALSE(dlg.IsItemEnabled(DlgBoolean::IDC_ADD));
    EXPECT_TRUE(dlg.IsItemEnabled(DlgBoolean::IDC_NEXT));
    EXPECT_EQ(dlg.m_BooleanOperVol, -1);
    EXPECT_GT(dlg.ArrowCount(), 10u);
    VtnDialogDriver d(dlg);
    d.Click(DlgBoolean::IDC_NEXT);
    // Meshes that do not meet: nothing to show, and OK closes without change.
    Script().AnswerMessageBox(IDOK, "Error! Failed to make boolean operation");
    d.Click(IDOK);
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

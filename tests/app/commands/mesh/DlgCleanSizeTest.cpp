// Facet selection by size over the clean / separate mesh dialog: nothing
// changes at opening, the band and its inversion when the sliders cross,
// equal bounds, Cancel giving the starting selection back, the mode that
// adds.
#include <gtest/gtest.h>

#include "app/commands/mesh/DlgCleanSeparate.h"
#include "app/commands/mesh/DlgCleanSize.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "scene/document/DCompTree.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

class CleanSizeTest : public DialogFixture {
protected:
    // Two grids of cells 1 and 3: longest edges sqrt(2) and 3 sqrt(2).
    void SetUp() override
    {
        DialogFixture::SetUp();
        topotest::Grid(m_Small, 2);
        topotest::Grid(m_Large, 2);
        for (GVertex1* v : m_Large.v) {
            v->x *= 3.0;
            v->y *= 3.0;
        }
        m_Host.m_Meshes.RecordNewElm_I(m_Small.poly);
        m_Host.m_Meshes.RecordNewElm_I(m_Large.poly);
    }
    static unsigned long Selected(const GPolyhedron& m)
    {
        unsigned long n = 0;
        for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i)
            n += m.m_Triangles.GetAt(i)->GetLowBit(0);
        return n;
    }

    DCompTree m_Doc;
    topotest::Mesh m_Small, m_Large;
    DlgCleanSeparate m_Host{m_Doc};
};

}  // namespace

TEST_F(CleanSizeTest, BandAndItsInversionTakeFacetsOut)
{
    m_Host.m_SelectMode = 0;  // everything selected first
    DlgCleanSize* dlg = m_Host.OpenSizeSelection();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Selected(*m_Small.poly), 8u);
    EXPECT_LT(dlg->MinSize(), dlg->MaxSize());
    EXPECT_NEAR(dlg->MinSize(), std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(dlg->MaxSize(), 3 * std::sqrt(2.0), 1e-3);

    // At opening the bounds ask for nothing.
    TableSimpleOf<GTriangle1> changed;
    DlgCleanSize::Filter(m_Host.m_Meshes, 0, dlg->Lower(), dlg->Upper(), changed);
    EXPECT_EQ(changed.m_Count, 0u);
    // A band around the small cells: they leave the selection.
    DlgCleanSize::Filter(m_Host.m_Meshes, 0, 1.0f, 2.0f, changed);
    EXPECT_EQ(Selected(*m_Small.poly), 0u);
    EXPECT_EQ(Selected(*m_Large.poly), 8u);
    // Crossed bounds: outside (2, 1), so both sizes match; the pass before
    // is undone first.
    DlgCleanSize::Filter(m_Host.m_Meshes, 0, 2.0f, 1.0f, changed);
    EXPECT_EQ(Selected(*m_Small.poly), 8u);
    EXPECT_EQ(Selected(*m_Large.poly), 0u);
    // Equal bounds match nothing.
    DlgCleanSize::Filter(m_Host.m_Meshes, 0, 2.0f, 2.0f, changed);
    EXPECT_EQ(Selected(*m_Large.poly), 8u);
    EXPECT_EQ(changed.m_Count, 0u);
    DlgCleanSize::UndoPass(changed);
    dlg->OnOK();
    EXPECT_EQ(m_Host.m_SizeDialog, nullptr);
}

TEST_F(CleanSizeTest, CancelGivesTheStartingSelectionBack)
{
    m_Host.m_SelectMode = 2;  // the band is added to the selection
    for (GTriangle1* t : m_Small.t)
        t->SetLowBit(0, 0);
    for (GTriangle1* t : m_Large.t)
        t->SetLowBit(0, 0);
    DlgCleanSize* dlg = m_Host.OpenSizeSelection();
    dlg->SetPos(DlgCleanSize::IDC_LOWER, 0);
    dlg->SetPos(DlgCleanSize::IDC_UPPER, 500);
    dlg->OnSlider();
    EXPECT_EQ(Selected(*m_Small.poly), 8u);
    EXPECT_EQ(Selected(*m_Large.poly), 0u);
    dlg->SetPos(DlgCleanSize::IDC_UPPER, 1000);
    dlg->OnSlider();
    EXPECT_EQ(Selected(*m_Large.poly), 8u);
    dlg->OnCancel();
    EXPECT_EQ(Selected(*m_Small.poly), 0u);
    EXPECT_EQ(Selected(*m_Large.poly), 0u);
    EXPECT_EQ(m_Host.m_SizeDialog, nullptr);
}

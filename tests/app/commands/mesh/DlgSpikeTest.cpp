// The spike elimination on documents built in memory: the dialog's rules and
// settings, the replacement of each changed mesh in one undo step, the
// report, and a cancelled mesh among others.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../../core/meshedit/MeshEditTestMeshes.h"
#include "app/commands/mesh/DlgSpike.h"
#include "app/shell/DlgProperties.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/Thermometer.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "tests/scene/document/DialogFixture.h"

namespace spike_test {
namespace {

using D = ::DlgSpike;

// A unit icosphere (642 vertices), every 61st of its first vertices pushed out by a fifth:
// spikes the low criterion removes.
GPolyhedron* Sphere(int spikes, double shift = 0.0)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 3);
    for (int k = 0; k < spikes; ++k) {
        GVertex1* v = m.v[static_cast<size_t>(k * 61) % m.v.size()];
        v->x *= 1.2, v->y *= 1.2, v->z *= 1.2;
    }
    for (GVertex1* v : m.v)
        v->x += shift;
    GPolyhedron* poly = m.poly;
    m.poly = nullptr;
    return poly;
}

class DlgSpike : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DPolyhedron* Add(GPolyhedron* poly, const char16_t* name, DGroup* group = nullptr)
    {
        auto* comp = new DPolyhedron(poly);
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, group ? group : m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DCompTree m_Doc;
};

int s_Calls = 0, s_CancelAt = 0;

}  // namespace

TEST_F(DlgSpike, DialogRulesAndSettings)
{
    CIniFile ini(VtnString(u"DlgSpike"));
    ini.Save(VtnString(u"m_Criterion"), -2, 5);  // out of range: pulled into the radio group
    ini.Save(VtnString(u"m_IterNumber"), 40, 5);
    D dialog;
    EXPECT_EQ(dialog.m_Criterion, 0);
    EXPECT_EQ(dialog.m_IterNumber, 5);
    Script().RunDialog([&](VtnDialogDriver& d) {
        // Criterion 0: everything but the criterion greyed; the edit hidden.
        EXPECT_FALSE(d.Enabled(D::IDC_ITERATIONS));
        EXPECT_FALSE(d.Enabled(D::IDC_RECALC_BORDER));
        EXPECT_FALSE(d.Visible(D::IDC_NEIGHBOURHOOD));
        EXPECT_EQ(d.Text(D::IDC_ITERATIONS_LABEL), "Iteration number: 5");
        d.Click(D::IDC_MEDIUM);
        EXPECT_TRUE(d.Enabled(D::IDC_ITERATIONS));
        EXPECT_TRUE(d.Enabled(D::IDC_LIMIT));
        d.SetPos(D::IDC_ITERATIONS, 3);
        EXPECT_EQ(d.Text(D::IDC_ITERATIONS_LABEL), "Iteration number: 3");
        d.Click(D::IDC_LIMIT);
        EXPECT_TRUE(d.Visible(D::IDC_NEIGHBOURHOOD));
        EXPECT_EQ(d.Text(D::IDC_NEIGHBOURHOOD), "1");
        d.SetText(D::IDC_NEIGHBOURHOOD, "4");
        d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    D::Values v = dialog.Choice();
    EXPECT_EQ(v.criterion, 2);
    EXPECT_EQ(v.passes, 3);
    EXPECT_EQ(v.limit, 4);
    dialog.m_LimitNeighb = 0;
    EXPECT_EQ(dialog.Choice().limit, -1) << "unchecked: no limit whatever the edit holds";

    // Kept: criterion, passes, limit flag; not the edit's value. Cancel
    // writes nothing.
    D again;
    EXPECT_EQ(again.m_Criterion, 2);
    EXPECT_EQ(again.m_IterNumber, 3);
    EXPECT_EQ(again.m_LimitNeighb, 1);
    EXPECT_EQ(again.m_Neighbourhood, 1u);
    Script().RunDialog([](VtnDialogDriver& d) { d.Click(D::IDC_HIGH).Click(IDCANCEL); });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(D().m_Criterion, 2);
}

TEST_F(DlgSpike, AMeshWithoutSpikesStaysInPlace)
{
    DPolyhedron* smooth = Add(Sphere(0), u"Smooth");
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    std::string report;
    Script().RunDialog([](VtnDialogDriver& d) { d.Click(D::IDC_LOW).Click(IDOK); }, D::IDD);
    Script().RunDialog(
        [&](VtnDialogDriver& d) {
            report = d.Text(DlgProperties::IDC_TEXT);
            d.Click(IDCANCEL);
        },
        DlgProperties::IDD);
    D::Command(m_Doc);
    EXPECT_EQ(report, "Element n\xC2\xB0" "1 -> No modification done. Keeping original.\r\n");
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), smooth);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
}

// Three meshes, the second cancelled from the progress: lines 1, 2 (the
// Escape text) and 3; one undo step holds the first and third replacements.
TEST_F(DlgSpike, ACancelledMeshAmongOthersIsReportedAndLeftAsItWas)
{
    FakeAppScope app;
    app.m_App.m_ProgressCallback = [](Thermometer& t) {
        if (++s_Calls == s_CancelAt)
            t.m_Cancel = 1;
    };
    D::Values low;
    low.criterion = 1;
    low.passes = 2;
    // How many progress calls the first mesh makes alone: the cancel comes
    // at the first call after those.
    {
        DCompTree alone;
        auto* comp = new DPolyhedron(Sphere(8));
        alone.CompInsert(comp, 0, alone.m_GroupMesh, 0);
        TableSimpleOf<DPolyhedron> one;
        one.RecordNewElm_I(comp);
        s_Calls = 0;
        s_CancelAt = -1;
        D::Eliminate(alone, one, low);
        ASSERT_GT(s_Calls, 0);
        s_CancelAt = s_Calls + 1;
        s_Calls = 0;
    }
    DGroup* sub = new DGroup();
    sub->SetName(u"Scans");
    m_Doc.CompInsert(sub, 0, m_Doc.m_GroupMesh, 0);
    DPolyhedron* a = Add(Sphere(8), u"a", sub);
    a->SetColors(0.2f, 0.4f, 0.6f);
    DPolyhedron* b = Add(Sphere(8, 3.0), u"b");
    DPolyhedron* c = Add(Sphere(8, 6.0), u"c");
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    const TableSimpleOf<DPolyhedron> selected(m_Doc.m_SelPoly);
    const std::string report = D::Eliminate(m_Doc, selected, low);

    EXPECT_EQ(report.find("Element n\xC2\xB0" "1 -> "), 0u) << report;
    EXPECT_NE(report.find("vertices have been suppressed\r\n\t"), std::string::npos) << report;
    EXPECT_NE(report.find("Element n\xC2\xB0" "2 -> Escape! An interruption request has been thrown!\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Element n\xC2\xB0" "3 -> "), std::string::npos) << report;
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);

    // a replaced in its own group, keeping name and colour; b where it was.
    ASSERT_EQ(sub->m_Children.m_Count, 1u);
    auto* newA = dynamic_cast<DPolyhedron*>(sub->m_Children.GetAt(0));
    ASSERT_NE(newA, nullptr);
    EXPECT_NE(newA, a);
    EXPECT_EQ(newA->GetName().ToUtf8(), "a");
    EXPECT_FLOAT_EQ(newA->m_Red, 0.2f);
    EXPECT_LT(newA->m_Entity->m_Vertices.GetCount(), a->m_Entity->m_Vertices.GetCount());
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(b));
    EXPECT_FALSE(m_Doc.m_GroupMesh->m_Children.IsPresent(c));
    ASSERT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 2u);
    EXPECT_EQ(a->GetName().ToUtf8(), "Original a");

    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
    EXPECT_TRUE(sub->m_Children.IsPresent(a));
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(c));
    EXPECT_EQ(a->GetName().ToUtf8(), "a");
}

}  // namespace spike_test

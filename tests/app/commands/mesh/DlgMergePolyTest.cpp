// The merge common borders / convert command on documents built in memory:
// the CAD question, the accuracy question, the preview with its report, the
// one-mesh replacement and the merge of two halves into one closed mesh, and
// two halves written by another program as separate STL files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "../../../core/mesh/SearchTestMeshes.h"
#include "../../../core/meshedit/MeshEditTestMeshes.h"
#include "app/commands/mesh/DlgMergePoly.h"
#include "app/files/CmdImportMeshes.h"
#include "app/shell/DlgProperties.h"
#include "core/mesh/GPolyhedron.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace merge_test {
namespace {

using D = ::DlgMergePoly;

// A UV sphere of radius 10 (9 rings, the fifth on the equator), cut along
// the equator into two meshes that each hold their own copy of the border.
// whole receives the uncut sphere.
void Halves(GPolyhedron*& lower, GPolyhedron*& upper, topotest::Mesh& whole)
{
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    searchtest::AddSphere(pts, tris, 9, 24, 10.0);
    topotest::Build(whole, pts, tris);
    std::vector<topotest::Tri> part[2];
    for (const topotest::Tri& t : tris) {
        const double z = pts[size_t(t[0])][2] + pts[size_t(t[1])][2] + pts[size_t(t[2])][2];
        part[z > 0 ? 1 : 0].push_back(t);
    }
    GPolyhedron* out[2];
    for (int k = 0; k < 2; ++k) {
        // Only the half's own vertices, renumbered.
        std::map<int, int> index;
        std::vector<std::array<double, 3>> own;
        std::vector<topotest::Tri> renumbered;
        for (const topotest::Tri& t : part[k]) {
            topotest::Tri r;
            for (int c = 0; c < 3; ++c) {
                auto found = index.emplace(t[size_t(c)], int(own.size()));
                if (found.second)
                    own.push_back(pts[size_t(t[size_t(c)])]);
                r[size_t(c)] = found.first->second;
            }
            renumbered.push_back(r);
        }
        topotest::Mesh m;
        topotest::Build(m, own, renumbered);
        out[k] = m.poly;
        m.poly = nullptr;
    }
    lower = out[0];
    upper = out[1];
}

class DlgMergePoly : public DialogFixture {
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
    // Closes the report that every preview shows; its text.
    std::string* ExpectReport()
    {
        auto* text = new std::string;
        m_Reports.emplace_back(text);
        Script().RunDialog(
            [text](VtnDialogDriver& d) {
                *text = d.Text(DlgProperties::IDC_TEXT);
                d.Click(IDCANCEL);
            },
            DlgProperties::IDD);
        return text;
    }
    std::vector<std::unique_ptr<std::string>> m_Reports;
    DCompTree m_Doc;
};

}  // namespace

TEST_F(DlgMergePoly, TwoHalvesMergedAlongParallelBordersCloseTheSphere)
{
    GPolyhedron *lower = nullptr, *upper = nullptr;
    topotest::Mesh whole;
    Halves(lower, upper, whole);
    DGroup* g1 = new DGroup();
    DGroup* g2 = new DGroup();
    m_Doc.CompInsert(g1, 0, m_Doc.m_GroupMesh, 0);
    m_Doc.CompInsert(g2, 0, m_Doc.m_GroupMesh, 0);
    DPolyhedron* a = Add(lower, u"lower", g1);
    DPolyhedron* b = Add(upper, u"upper", g2);
    a->SetColors(1.0f, 0.0f, 0.0f);
    b->SetColors(0.0f, 0.0f, 1.0f);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    std::unique_ptr<D> dialog = D::Command(m_Doc);  // plain meshes: no CAD question
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Meshes().m_Count, 2u);
    VtnDialogDriver d(*dialog);
    EXPECT_FALSE(d.Visible(D::IDC_ACCURACY_BORDERS)) << "type 0 shows no border accuracy";
    d.Click(D::IDC_MERGE_PARALLEL);
    EXPECT_TRUE(d.Visible(D::IDC_ACCURACY_BORDERS));
    std::string* report = ExpectReport();
    d.Click(D::IDC_PREVIEW);
    ASSERT_NE(dialog->Previews(), nullptr);
    ASSERT_EQ(dialog->Previews()->m_Count, 1u);
    DPolyhedron* preview = dialog->Previews()->GetAt(0);
    EXPECT_EQ(preview->GetName().ToUtf8(), "Mesh");
    EXPECT_EQ(preview->m_Parent, m_Doc.m_GroupTemp);
    EXPECT_FLOAT_EQ(preview->m_Red, 0.5f);
    EXPECT_FLOAT_EQ(preview->m_Blue, 0.5f);
    EXPECT_EQ(report->rfind("Element n\xC2\xB0" "1 -> ", 0), 0u) << *report;
    EXPECT_FALSE(a->IsVisible(nullptr));
    EXPECT_FALSE(b->IsVisible(nullptr));

    d.Click(IDOK);
    EXPECT_FALSE(dialog->IsWindow());
    dialog.reset();
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 2u);
    // Different groups: the default mesh group.
    DPolyhedron* merged = nullptr;
    for (unsigned long i = 0; i < m_Doc.m_GroupMesh->m_Children.m_Count; ++i)
        if (auto* p = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(i)))
            merged = p;
    ASSERT_NE(merged, nullptr);
    const GPolyhedron& m = *merged->m_Entity;
    EXPECT_EQ(meshedit_test::FreeEdges(m), 0);
    EXPECT_EQ(m.m_Vertices.GetCount(), whole.poly->m_Vertices.GetCount());
    const double v = meshedit_test::SignedVolume(m), w = meshedit_test::SignedVolume(*whole.poly);
    EXPECT_NEAR(v, w, 1e-9 * std::fabs(w));

    m_Doc.Undo(false);
    EXPECT_TRUE(g1->m_Children.IsPresent(a));
    EXPECT_TRUE(g2->m_Children.IsPresent(b));
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
}

// One mesh giving one result: it keeps the name, aspect and group; the
// source goes to the bin as "Original <name>". OK without a preview
// computes, reports and commits in one go.
TEST_F(DlgMergePoly, OneMeshIsReplacedInItsPlace)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 2, 5.0);
    DGroup* group = new DGroup();
    m_Doc.CompInsert(group, 0, m_Doc.m_GroupMesh, 0);
    DPolyhedron* source = Add(m.poly, u"Part", group);
    m.poly = nullptr;
    source->SetColors(0.1f, 0.7f, 0.3f);
    source->m_LineWidth = 3.0f;
    std::unique_ptr<D> dialog = D::Start(m_Doc);
    ASSERT_NE(dialog, nullptr);
    ExpectReport();
    VtnDialogDriver(*dialog).Click(IDOK);
    dialog.reset();
    ASSERT_EQ(group->m_Children.m_Count, 1u);
    auto* result = dynamic_cast<DPolyhedron*>(group->m_Children.GetAt(0));
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, source);
    EXPECT_EQ(result->GetName().ToUtf8(), "Part");
    EXPECT_FLOAT_EQ(result->m_Green, 0.7f);
    EXPECT_FLOAT_EQ(result->m_LineWidth, 3.0f);
    EXPECT_TRUE(m_Doc.m_GroupTrash->m_Children.IsPresent(source));
    EXPECT_EQ(source->GetName().ToUtf8(), "Original Part");
    EXPECT_EQ(CIniFile(VtnString(u"MergeConvertPoly")).Load(VtnString(u"m_OptionFusion"), 7L, 5), 0L);
}

// The accuracy question: Yes resets the accuracies to a thousandth of the
// extent at most and computes nothing; Cancel computes nothing; No goes on.
TEST_F(DlgMergePoly, AccuraciesOutOfProportionAreQuestionedBeforeAnyComputation)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 1, 0.001);  // extent d = 0.002 * sqrt(3) at most
    Add(m.poly, u"Tiny");
    m.poly = nullptr;
    std::unique_ptr<D> dialog = D::Start(m_Doc);
    ASSERT_NE(dialog, nullptr);
    VtnDialogDriver d(*dialog);
    d.Click(D::IDC_MERGE_PARALLEL);
    Script().AnswerMessageBox(IDYES, "seems to be bee too high");
    d.Click(D::IDC_PREVIEW);
    EXPECT_EQ(dialog->Previews(), nullptr);
    GPointDouble lo, up;
    dialog->Meshes().GetAt(0)->GetBoundingBox(lo, up, 0);
    const double extent = std::sqrt((up.x - lo.x) * (up.x - lo.x) + (up.y - lo.y) * (up.y - lo.y) +
                                    (up.z - lo.z) * (up.z - lo.z));
    EXPECT_FLOAT_EQ(dialog->m_AccuracyVrtx, float(std::min(extent / 1000.0, 1e-5)));
    EXPECT_FLOAT_EQ(dialog->m_AccuracyBorders, float(std::min(extent / 1000.0, 1e-3)));
    EXPECT_NEAR(std::stod(d.Text(D::IDC_ACCURACY_VERTEX)), double(dialog->m_AccuracyVrtx), 1e-4 * dialog->m_AccuracyVrtx);

    d.SetText(D::IDC_ACCURACY_VERTEX, "1");
    Script().AnswerMessageBox(IDCANCEL, "seems to be bee too high");
    d.Click(D::IDC_PREVIEW);
    EXPECT_EQ(dialog->Previews(), nullptr);
    EXPECT_FLOAT_EQ(dialog->m_AccuracyVrtx, 1.0f);

    // Type 0: the border accuracy is neither tested nor reset.
    d.SetText(D::IDC_ACCURACY_BORDERS, "5");
    d.Click(D::IDC_NO_BORDER_CHANGE).SetText(D::IDC_ACCURACY_VERTEX, "0.000001");
    ExpectReport();
    d.Click(D::IDC_PREVIEW);
    ASSERT_NE(dialog->Previews(), nullptr);
    EXPECT_FLOAT_EQ(dialog->m_AccuracyBorders, 5.0f);
    // A zero accuracy is refused before the core divides by it.
    Script().AnswerMessageBox(IDOK, "positive");
    d.SetText(D::IDC_ACCURACY_VERTEX, "0").Click(IDOK);
    EXPECT_TRUE(dialog->IsWindow());
    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
}

// A mesh with CAD normals: Yes on the question runs the compound command
// instead, Cancel ends, No opens the dialog.
TEST_F(DlgMergePoly, TheCadQuestionLeadsToTheCompound)
{
    for (int answer : {IDYES, IDCANCEL, IDNO}) {
        DCompTree doc;
        auto add = [&](double shift) {
            topotest::Mesh m;
            meshedit_test::Icosphere(m, 1, 1.0);
            for (GVertex1* v : m.v)
                v->x += shift;
            m.v[0]->NormalCompressedSet(GVector3(0, 0, 1), 0);
            auto* comp = new DPolyhedron(m.poly);
            m.poly = nullptr;
            doc.CompInsert(comp, 0, doc.m_GroupMesh, 0);
            doc.SelectionInsert(comp);
        };
        add(0.0);
        add(5.0);
        Script().AnswerMessageBox(answer, "containing CAD informations");
        if (answer == IDYES)
            Script().AnswerMessageBox(IDNO, "orient");
        std::unique_ptr<D> dialog = D::Command(doc);
        EXPECT_EQ(dialog != nullptr, answer == IDNO) << answer;
        const unsigned long left = doc.m_GroupMesh->m_Children.m_Count;
        EXPECT_EQ(left, answer == IDYES ? 1u : 2u) << answer;
        if (answer == IDYES) {
            EXPECT_EQ(doc.m_GroupMesh->m_Children.GetAt(0)->GetName().ToUtf8().rfind("Compound mesh", 0), 0u);
        }
    }
}

// Two hemispheres meshed by gmsh and written as two ASCII STL files, read
// through the mesh import: merged, they close.
TEST_F(DlgMergePoly, HalvesWrittenByGmshAsTwoStlFilesClose)
{
    const char* root = std::getenv("VTN_TEST_DATA");
    const std::string dir = std::string(root ? root : "tests/data") + "/mesh/";
    CmdImportMeshes import(&m_Doc);
    import.m_Notify = [](const VtnString&) {};
    import.ImportMeshes({dir + "gmsh-sphere-lower-half.stl", dir + "gmsh-sphere-upper-half.stl"});
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);
    double volume = 0.0;
    for (unsigned long i = 0; i < 2; ++i) {
        auto* half = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(i));
        ASSERT_NE(half, nullptr);
        EXPECT_GT(meshedit_test::FreeEdges(*half->m_Entity), 0);
        volume += meshedit_test::SignedVolume(*half->m_Entity);
        m_Doc.SelectionInsert(half);
    }
    std::unique_ptr<D> dialog = D::Command(m_Doc);
    ASSERT_NE(dialog, nullptr);
    VtnDialogDriver d(*dialog);
    d.Click(D::IDC_MERGE_PARALLEL);
    ExpectReport();
    d.Click(IDOK);
    dialog.reset();
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    auto* merged = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(meshedit_test::FreeEdges(*merged->m_Entity), 0);
    EXPECT_EQ(meshedit_test::Integrity(*merged->m_Entity), 0);
    // A sphere of radius 10, finely enough meshed to hold most of its volume.
    EXPECT_NEAR(std::fabs(meshedit_test::SignedVolume(*merged->m_Entity)), std::fabs(volume), 1e-9 * std::fabs(volume));
    EXPECT_GT(std::fabs(volume), 0.9 * 4.0 / 3.0 * M_PI * 1000.0);
}

}  // namespace merge_test

// "Create Label from Gradient" on a document in memory, picks handed in as
// records built here: renumbering, Cancel giving every label back, OK as
// one undo step, Backspace, and labels on a coloured mesh and cloud
// (barycentric values, the note naming the reference mesh).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/commands/inspection/DlgLabelCreate.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/DLabel.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace inspection_test {
namespace {

using D = ::DlgLabelCreate;

// A triangle of three corners with a value each (matched by position).
GPolyhedron* Triangle(const double (&xyz)[9], const float (&values)[3])
{
    const int32_t cells[3] = {0, 1, 2};
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* meshes = GPolyhedron::ReadGlPoly(xyz, 1, 3, cells, 1, 1, false,
                                                                 static_cast<char*>(nullptr), suppressed, nullptr, 0.0f);
    GPolyhedron* mesh = meshes->GetAt(0);
    delete meshes;
    for (unsigned long i = 0; i < 3; ++i) {
        GVertex1* v = mesh->m_Vertices.GetAt(i);
        for (int k = 0; k < 3; ++k)
            if (std::fabs(v->x - xyz[3 * k]) < 1e-12 && std::fabs(v->y - xyz[3 * k + 1]) < 1e-12 &&
                std::fabs(v->z - xyz[3 * k + 2]) < 1e-12)
                v->color.SetValue(values[k]);
    }
    mesh->SetType(GPolyhedron::TypeValues);
    mesh->m_GradientMin = std::min({values[0], values[1], values[2]});
    mesh->m_GradientMax = std::max({values[0], values[1], values[2]});
    return mesh;
}

// The triangle (0, 0), (4, 0), (0, 4) at height z.
GPolyhedron* Triangle(double z, float v0, float v1, float v2)
{
    const double xyz[9] = {0, 0, z, 4, 0, z, 0, 4, z};
    return Triangle(xyz, {v0, v1, v2});
}

class DlgLabelCreate : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DLabel* AddLabel(int number, double x = 0)
    {
        auto* label = new DLabel(GPointDouble(x, 0, 0), 0.1f, -0.1f);
        label->m_Number = number;
        m_Doc.CompInsert(label, 0, m_Doc.m_Root, 0);
        return label;
    }
    std::unique_ptr<D> Open()
    {
        auto dlg = std::make_unique<D>(nullptr, m_Doc);
        dlg->Create();
        return dlg;
    }
    DCompTree m_Doc;
};

TEST_F(DlgLabelCreate, RenumberCancelAndOk)
{
    DLabel* labels[4] = {AddLabel(0, 1), AddLabel(0, 2), AddLabel(3, 3), AddLabel(5, 4)};
    {
        auto dlg = Open();
        VtnDialogDriver d(*dlg);
        d.Click(D::IDC_RENUMBER_ALL);
        std::vector<int> numbers;
        for (DLabel* l : labels)
            numbers.push_back(l->m_Number);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(labels[2]->m_Number, 3) << "a label in place keeps its number";
        // A tolerance typed on a picked label, then a number by a click.
        dlg->PickLabel(labels[0]);
        d.SetText(D::IDC_TOL_HIGH, "0.5");
        EXPECT_EQ(labels[0]->m_TolMax, 0.5f);
        d.Click(D::IDC_NUMBER_CLICK);
        d.SetText(D::IDC_NUMBER, "9");
        ASSERT_TRUE(dlg->UpdateData(true));  // as the pick loop does before each pick
        dlg->PickLabel(labels[1]);
        EXPECT_EQ(labels[1]->m_Number, 9);
        d.Click(IDCANCEL);
    }
    EXPECT_EQ(labels[0]->m_Number, 0);
    EXPECT_EQ(labels[1]->m_Number, 0);
    EXPECT_EQ(labels[3]->m_Number, 5);
    EXPECT_EQ(labels[0]->m_TolMax, 0.1f);
    EXPECT_EQ(labels[0]->m_SelectionState, 0);

    const unsigned long steps = m_Doc.m_UndoStack.m_Count;
    {
        auto dlg = Open();
        VtnDialogDriver d(*dlg);
        d.Click(D::IDC_RENUMBER_ALL);
        d.Click(IDOK);
    }
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, steps + 1) << "OK is one undo step";
    m_Doc.Undo(false);
    std::vector<int> numbers;
    for (DLabel* l : labels)
        numbers.push_back(l->m_Number);
    EXPECT_EQ(numbers, (std::vector<int>{0, 0, 3, 5})) << "the undo gives the former labels back";
}

// Labels on a coloured mesh: the value at the click from the vertices'
// values by barycentric weights; a vertex click uses that vertex alone;
// the note "R;...;name" projects the point on that mesh. Backspace deletes
// the new labels newest first, then hides the working set.
TEST_F(DlgLabelCreate, LabelsOnAColouredMeshAndBackspace)
{
    auto* reference = new DPolyhedron(Triangle(0, 0, 0, 0));
    reference->SetName(u"nominal");
    m_Doc.CompInsert(reference, 0, m_Doc.m_GroupMesh, 0);
    auto* measured = new DPolyhedron(Triangle(0.5, 0.2f, 0.4f, 0.6f));
    measured->SetName(u"scan");
    measured->m_ColorScale = new ColorGradient();
    measured->m_ColorScale->InitGradient2(-1, 1);
    measured->m_ColorScale->m_SecondText = VtnString(u"R;0.000000;nominal");
    m_Doc.CompInsert(measured, 0, m_Doc.m_GroupMesh, 0);
    DLabel* old = AddLabel(1, 7);
    m_Doc.SelectionInsert(old);
    auto dlg = Open();
    ASSERT_EQ(dlg->WorkingSet().size(), 1u);
    GCompSel pick;
    pick.m_SelTriangle = measured->m_Entity->m_Triangles.GetAt(0);
    // At the vertex (0, 0): its value alone.
    DLabel* atVertex = dlg->PickColoured(measured, GPointDouble(0, 0, 0.5), &pick);
    ASSERT_NE(atVertex, nullptr);
    EXPECT_NEAR(atVertex->m_Headline, 0.2f, 1e-6);
    EXPECT_EQ(atVertex->m_Number, 2) << "the smallest free number";
    // Inside: (1, 1) has weights 1/2, 1/4, 1/4.
    DLabel* inside = dlg->PickColoured(measured, GPointDouble(1, 1, 0.5), &pick);
    ASSERT_NE(inside, nullptr);
    EXPECT_NEAR(inside->m_Headline, 0.5f * 0.2f + 0.25f * 0.4f + 0.25f * 0.6f, 1e-6);
    // Projected on "nominal": the reference point under the click.
    EXPECT_NEAR(inside->m_RefPoint[2], 0.0, 1e-9);
    EXPECT_NEAR(inside->m_RefPoint[0], 1.0, 1e-9);
    EXPECT_NEAR(inside->m_Deviations[2], inside->m_Headline, 1e-6);
    EXPECT_EQ(dlg->NewLabels().size(), 2u);
    EXPECT_TRUE(Script().Messages().empty());

    dlg->DeleteKey();
    ASSERT_EQ(dlg->NewLabels().size(), 1u);
    EXPECT_EQ(dlg->NewLabels()[0], atVertex) << "the newest goes first";
    dlg->DeleteKey();
    EXPECT_TRUE(dlg->NewLabels().empty());
    EXPECT_TRUE(old->IsVisible(nullptr));
    dlg->DeleteKey();
    EXPECT_FALSE(old->IsVisible(nullptr)) << "then the working set is hidden";
    VtnDialogDriver(*dlg).Click(IDCANCEL);
    dlg.reset();
    EXPECT_TRUE(old->IsVisible(nullptr)) << "Cancel shows it again";
}

// A triangle seen almost edge-on along z (its xy determinant tiny but not
// 0) and a click a hair off its plane: the weights come from the pair of
// the largest determinant, (x, z), not from rounding noise in (x, y).
TEST_F(DlgLabelCreate, NearlyEdgeOnTriangleTakesTheBestCoordinatePair)
{
    const double xyz[9] = {0, 0, 0, 4, 0, 0, 0, 1e-9, 4};
    auto* comp = new DPolyhedron(Triangle(xyz, {0.2f, 0.4f, 0.6f}));
    comp->m_ColorScale = new ColorGradient();
    comp->m_ColorScale->InitGradient2(-1, 1);
    comp->m_ColorScale->m_SecondText = VtnString(u"I;0.000000;");
    m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
    auto dlg = Open();
    GCompSel pick;
    pick.m_SelTriangle = comp->m_Entity->m_Triangles.GetAt(0);
    // (1, 0, 1) has the weights 1/2, 1/4, 1/4.
    DLabel* label = dlg->PickColoured(comp, GPointDouble(1, 0, 1), &pick);
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->m_Headline, 0.5f * 0.2f + 0.25f * 0.4f + 0.25f * 0.6f, 1e-6);
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

// A cloud whose note names nothing usable: the warning once per component.
TEST_F(DlgLabelCreate, CloudNoteWithoutReferenceWarnsOnce)
{
    auto* cloud = new GCloud(0);
    ColorValue word;
    word.SetValue(0.3f);
    cloud->AddPointInMemory(GPointDoubleCol(GPointDouble(1, 2, 3), word));
    cloud->SetType(1, 0.3f, 0.3f, nullptr);
    auto* comp = new DCloud(cloud);
    comp->m_ColorScale = new ColorGradient();
    comp->m_ColorScale->InitGradient2(-1, 1);
    comp->m_ColorScale->m_SecondText = VtnString(u"R;0.000000;missing");
    m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
    auto dlg = Open();
    GCompSel pick;
    pick.m_SelIndex = 0;
    Script().AnswerMessageBox(IDOK, "Impossible to display all information");
    ASSERT_NE(dlg->PickColoured(comp, GPointDouble(1, 2, 3), &pick), nullptr);
    ASSERT_NE(dlg->PickColoured(comp, GPointDouble(1, 2, 3), &pick), nullptr);
    EXPECT_EQ(Script().Messages().size(), 1u);
    EXPECT_NE(Script().Messages()[0].text.find(": missing"), std::string::npos);
    VtnDialogDriver(*dlg).Click(IDOK);
}

class PlaceLabels : public DlgLabelCreate {};

// Labels on a polyline with a value and a vector per vertex, picked on a
// segment (the record's polyline with as many vertices) or near it (one
// of another count: the nearest segment of the coloured polyline). The
// foot stays on the segment: past an end it is the end, on a segment of no
// length its start; a vertex without value gives no label.
TEST_F(PlaceLabels, LabelsOnAColouredPolylineStayOnTheirSegment)
{
    const double xs[5] = {0, 2, 2, 4, 6};
    const float values[5] = {0.1f, 0.3f, 0.5f, 0.7f, 2e37f};
    auto* line = new GMultiLine();
    for (int i = 0; i < 5; ++i) {
        GVertex v(xs[i], 0, 0);
        v.color.SetValue(values[i]);
        line->InsertLast(v, -1.0f);
        line->VectorAttach(static_cast<unsigned>(i), GVector3(0, 0, 1));
    }
    float lo = 0.1f, hi = 0.7f;
    line->SetType(1, &lo, &hi);
    auto* comp = new DMultiLine(line);
    comp->SetName(u"scan line");
    comp->m_ColorScale = new ColorGradient();
    comp->m_ColorScale->InitGradient2(-1, 1);
    comp->m_ColorScale->m_SecondText = VtnString(u"R;0.000000;nominal");
    m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
    GMultiLine other;  // a record's polyline of another vertex count
    other.InsertLast(GPointDouble(0, 0, 0), -1.0f);
    other.InsertLast(GPointDouble(6, 0, 0), -1.0f);
    struct Case {
        const char* what;
        bool same;
        int index;
        GPointDouble p;
        double footX;  // < -1: no label
        float value;
    };
    const Case cases[] = {
        {"inside", true, 0, {0.5, 1, 0}, 0.5, 0.15f},
        {"before the start", true, 0, {-1, 0, 0}, 0, 0.1f},
        {"past the end", true, 0, {3, 0, 0}, 2, 0.3f},
        {"no length", true, 1, {2, 1, 0}, 2, 0.3f},
        {"last vertex", true, 4, {6, 1, 0}, -2, 0},
        {"towards no value", true, 3, {5, 0, 0}, -2, 0},
        {"nearest segment", false, 0, {3, 0.5, 0}, 3, 0.6f},
    };
    auto dlg = Open();
    for (const Case& c : cases) {
        GCompSel pick;
        pick.m_SelComp = line;
        pick.m_SelPolyline = c.same ? line : &other;
        pick.m_SelIndex = c.index;
        const size_t before = dlg->NewLabels().size();
        ASSERT_TRUE(dlg->HandlePick(DlgPoint::PointGiven, c.p, &pick, comp)) << c.what;
        if (c.footX < -1) {
            EXPECT_EQ(dlg->NewLabels().size(), before) << c.what;
            continue;
        }
        ASSERT_EQ(dlg->NewLabels().size(), before + 1) << c.what;
        const DLabel& l = *dlg->NewLabels().back();
        EXPECT_NEAR(l.m_Headline, c.value, 1e-6) << c.what;
        // "R": the measured point at the foot, the reference along the vector.
        EXPECT_NEAR(l.m_MeasPoint[0], c.footX, 1e-9) << c.what;
        EXPECT_NEAR(l.m_MeasPoint[1], 0, 1e-9) << c.what;
        EXPECT_NEAR(l.m_RefPoint[2], c.value, 1e-6) << c.what;
        EXPECT_NEAR(l.m_Deviations[2], c.value, 1e-6) << c.what;
    }
    EXPECT_TRUE(Script().Messages().empty());
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

}  // namespace
}  // namespace inspection_test

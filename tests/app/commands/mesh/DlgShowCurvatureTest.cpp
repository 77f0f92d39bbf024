// The curvature display on documents built in memory: the measures of a
// sphere, switching the measure without computing again, the range sliders,
// the scale controls, OK as one undo step, Cancel and failures leaving every
// mesh as it was.
#include <gtest/gtest.h>

#include <cmath>

#include "app/commands/mesh/DlgShowCurvature.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/SearchTestMeshes.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"
#include "tests/scene/document/FakeMainApp.h"

namespace {

using D = DlgShowCurvature;

// These tests open the dialog with Create and drive it directly, so checks on the document can
// stand between two clicks. The script is needed only for message boxes.
class ShowCurvatureDialog : public DialogFixture {
protected:
    DPolyhedron* AddSphere(double radius, const char16_t* name = u"Ball")
    {
        topotest::Mesh m;
        searchtest::Sphere(m, 30, 60, radius);
        return Add(m, name);
    }
    DPolyhedron* Add(topotest::Mesh& m, const char16_t* name)
    {
        auto* comp = new DPolyhedron(m.poly);
        // The component now holds the polyhedron, so the helper mesh must not refer to it any
        // longer.
        m.poly = nullptr;
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // The mean of the magnitudes of the copy's values, away from the poles.
    static double MeanMagnitude(const DPolyhedron& copy)
    {
        const GPolyhedron& mesh = *copy.m_Entity;
        double sum = 0.0;
        int n = 0;
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
            const GVertex1& v = *mesh.m_Vertices.GetAt(i);
            // Leaves out the caps where |z| exceeds 0.8 of the distance to the centre, for radius
            // 2 those beyond 1.6. The test is relative, so it suits a sphere of any size.
            if (std::fabs(v.z) > 0.8 * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z))
                continue;
            // The value is read from the vertex colour, where a mesh of type TypeValues keeps it.
            // The magnitude is taken so that the sign of the curvature does not matter.
            sum += std::fabs(v.color.GetValueF());
            ++n;
        }
        // A copy without any counted vertex gives 0 and not a division by zero.
        return n ? sum / n : 0.0;
    }

    DCompTree m_Doc;
};

}  // namespace

TEST_F(ShowCurvatureDialog, ASphereShowsItsCurvatureAndTheMeasureSwitchesWithoutComputingAgain)
{
    // Radius 2 tells the measures apart: the mean curvature is 1/2 and the Gaussian 1/4, while on
    // a unit sphere both would be 1.
    const double R = 2.0;
    DPolyhedron* ball = AddSphere(R);
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    D dlg(m_Doc);
    // The meshes have to be taken before the window is created, since the controls shown depend on
    // how many there are.
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    VtnDialogDriver d(dlg);
    EXPECT_TRUE(d.Visible(D::IDC_SHOW_SCALE));
    EXPECT_FALSE(d.Visible(D::IDC_SCALE_NOTE));
    d.Click(D::IDC_MEAN);  // nothing computed yet: nothing shown
    EXPECT_TRUE(dlg.Copies().empty());
    d.Click(D::IDC_PREVIEW);
    ASSERT_EQ(dlg.Copies().size(), 1u);
    EXPECT_EQ(dlg.CoreCalls(), 1);
    // What is shown matches the settings, so there is nothing to preview until one of them
    // changes.
    EXPECT_FALSE(d.Enabled(D::IDC_PREVIEW));
    // Used only until the next change of measure; from there on the test fetches the copy from
    // Copies() again.
    const DPolyhedron& mean = *dlg.Copies()[0];
    EXPECT_EQ(mean.GetName().ToUtf8(), "Ball Mean Curv.");
    EXPECT_EQ(mean.m_Representation, REPR_INSPECTION);
    EXPECT_EQ(mean.m_Entity->m_Type, GPolyhedron::TypeValues);
    // Allows 2 %: the mean must lie between 0.49 and 0.51.
    EXPECT_NEAR(MeanMagnitude(mean), 1.0 / R, 0.02 / R);
    // The source is hidden while its coloured copy in the temporary group stands in for it.
    EXPECT_FALSE(ball->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 1u);
    ASSERT_NE(dlg.Scale(), nullptr);
    EXPECT_LT(dlg.Scale()->m_Min, dlg.Scale()->m_Max);

    d.Click(D::IDC_GAUSSIAN);
    // The count of core calls stays at 1, which shows that the new measure comes from the values
    // already computed.
    EXPECT_EQ(dlg.CoreCalls(), 1);
    ASSERT_EQ(dlg.Copies().size(), 1u);
    EXPECT_EQ(dlg.Copies()[0]->GetName().ToUtf8(), "Ball Gaussian Curv.");
    EXPECT_NEAR(MeanMagnitude(*dlg.Copies()[0]), 1.0 / (R * R), 0.03 / (R * R));
    // The copy of the former measure has been replaced, not joined by a second one.
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 1u);
    // After a change of the range a switch waits for the next preview.
    d.Click(D::IDC_RANGE_MAX);
    EXPECT_TRUE(d.Enabled(D::IDC_PREVIEW));
    d.Click(D::IDC_MAX_RADIUS);
    // The computed values no longer fit the chosen range, so the click selects a measure but
    // leaves the Gaussian copy on show.
    EXPECT_EQ(dlg.Copies()[0]->GetName().ToUtf8(), "Ball Gaussian Curv.");
    EXPECT_EQ(dlg.CoreCalls(), 1);

    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_TRUE(ball->IsVisible(nullptr));
    // Hiding and showing the source during the preview left no step behind, so Cancel has nothing
    // to undo.
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
}

TEST_F(ShowCurvatureDialog, OkInsertsEveryCopyInOneStepAndTwoMeshesHaveNoScale)
{
    DPolyhedron* a = AddSphere(1.0, u"A");
    DPolyhedron* b = AddSphere(3.0, u"B");
    {
        CIniFile ini{VtnString("DlgShowCurvature")};
        // Saved as 1 so that the 0 read back at the end must come from the dialog, which shows no
        // scale for two meshes.
        ini.Save(VtnString("m_ShowScale"), 1, CIniFile::SaveProfile);
        ini.Save(VtnString("m_CurvatureType"), 99, CIniFile::SaveProfile);  // clamped
    }
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    D dlg(m_Doc);
    // 5 is the highest measure; 99 is brought down to it on loading, before any window exists.
    EXPECT_EQ(dlg.m_CurvatureType, 5);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    VtnDialogDriver d(dlg);
    EXPECT_FALSE(d.Visible(D::IDC_SHOW_SCALE));
    EXPECT_FALSE(d.Visible(D::IDC_FOREGROUND));
    EXPECT_TRUE(d.Visible(D::IDC_SCALE_NOTE));
    d.Click(D::IDC_MEAN);
    d.Click(IDOK);  // computes first
    // Only the window is gone: the object lives on the stack of the test.
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);
    // Two sources and two copies. The copies follow the sources in the order of the selection,
    // hence the indices 2 and 3.
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 4u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(2)->GetName().ToUtf8(), "A Mean Curv.");
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(3)->GetName().ToUtf8(), "B Mean Curv.");
    EXPECT_FALSE(a->IsVisible(nullptr));
    EXPECT_FALSE(b->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    CIniFile ini{VtnString("DlgShowCurvature")};
    // The default of 7 is neither expected value, so a missing key cannot pass for a saved one.
    EXPECT_EQ(ini.Load(VtnString("m_ShowScale"), 7l, CIniFile::LoadProfile), 0);
    EXPECT_EQ(ini.Load(VtnString("m_CurvatureType"), 7l, CIniFile::LoadProfile), 1);

    // One Undo must both remove the copies and show the sources again, as the hiding belongs to
    // the same step.
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_TRUE(b->IsVisible(nullptr));
}

TEST_F(ShowCurvatureDialog, TheRangeSlidersMoveTheLimitsByTenAStrokeAndPushTheOtherLimit)
{
    struct Case {
        float base;
        int pos;
        float limit;
    } cases[] = {{-10.0f, 1000, 0.0f}, {-10.0f, -1000, -20.0f}, {2.0f, 100, 2.1f}, {9995.0f, 1000, 9999.0f}};
    // A full stroke of 1000 moves the limit by 10, so -10 becomes 0. A tenth of the stroke moves
    // it by 0.1 and not by 1, which allows fine settings near the middle. 9995 + 10 would be 10005
    // and is held at 9999.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(D::SliderLimit(c.base, c.pos), c.limit) << c.base << " " << c.pos;

    AddSphere(1.0);
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    VtnDialogDriver d(dlg);
    d.Click(D::IDC_RANGE_MIN);
    EXPECT_TRUE(d.Visible(D::IDC_MIN_EDIT));
    EXPECT_FALSE(d.Visible(D::IDC_MIN_SLIDER));  // no tables yet
    d.Click(D::IDC_RANGE_MAX);
    d.Click(D::IDC_PREVIEW);
    ASSERT_TRUE(d.Visible(D::IDC_MIN_SLIDER));
    d.SetPos(D::IDC_MIN_SLIDER, 1000);
    // The lower limit starts at -10, and a full stroke adds 10.
    EXPECT_EQ(d.Text(D::IDC_MIN_EDIT), "0.000000");
    EXPECT_TRUE(dlg.RecomputePending());
    d.ReleaseThumb(D::IDC_MIN_SLIDER);
    // On release the slider springs back to the middle and the limit reached, 0, becomes the base
    // of the next stroke.
    EXPECT_EQ(d.Pos(D::IDC_MIN_SLIDER), 0);
    // From its new base a second stroke passes the upper limit, 10, which
    // follows on release.
    d.SetPos(D::IDC_MIN_SLIDER, 1000);
    // Setting the same position twice does not add up: the limit is measured from the base, which
    // only a release moves, so it is 0 + 10 = 10 and not 20.
    d.SetPos(D::IDC_MIN_SLIDER, 1000);
    d.ReleaseThumb(D::IDC_MIN_SLIDER);
    EXPECT_EQ(d.Text(D::IDC_MIN_EDIT), "10.000000");
    EXPECT_EQ(d.Text(D::IDC_MAX_EDIT), "10.000000");
    // A typed upper limit below the lower one pulls it down.
    d.SetText(D::IDC_MAX_EDIT, "-3");
    // The limits push each other in both directions: the lower one, at 10 until now, may not stay
    // above the new upper one.
    EXPECT_EQ(d.Text(D::IDC_MIN_EDIT), "-3.000000");
    d.Click(D::IDC_PREVIEW);
    // Everything is clamped to -3: the scale keeps its ends apart.
    ASSERT_NE(dlg.Scale(), nullptr);
    EXPECT_LT(dlg.Scale()->m_Min, dlg.Scale()->m_Max);
    EXPECT_NEAR(dlg.Scale()->m_Min, -3.0, 0.1);
    d.Click(IDCANCEL);
}

TEST_F(ShowCurvatureDialog, VerticesWithoutValueStayOffTheScaleAndAMeshWithoutValuesGetsZeroToOne)
{
    topotest::Mesh flat;
    topotest::Grid(flat, 4);
    Add(flat, u"Flat");
    topotest::Mesh tiny;
    topotest::Grid(tiny, 1);  // only border vertices: no value anywhere
    Add(tiny, u"Tiny");
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    VtnDialogDriver d(dlg);
    d.Click(D::IDC_MEAN);
    d.Click(D::IDC_PREVIEW);
    ASSERT_EQ(dlg.Copies().size(), 2u);
    // The flat grid: zero inside, no value on the border; a range around 0.
    float lo = 0, hi = 0;
    // A result of 0 means that a range was found. All inner values are zero, so the range is
    // widened a little around 0; staying below 1 sets it apart from the 0 to 1 given to a mesh
    // without values.
    ASSERT_EQ(dlg.Copies()[0]->m_Entity->GetGradientRange(lo, hi), 0);
    EXPECT_LT(lo, 0.0f);
    EXPECT_GT(hi, 0.0f);
    EXPECT_LT(hi, 1.0f);
    ASSERT_EQ(dlg.Copies()[1]->m_Entity->GetGradientRange(lo, hi), 0);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 1.0f);
    EXPECT_LT(dlg.Scale()->m_Min, dlg.Scale()->m_Max);
    d.Click(IDCANCEL);
}

// A failure on the second mesh ends the command and brings both meshes back,
// though the first was already shown.
TEST_F(ShowCurvatureDialog, AFailureOnALaterMeshEndsTheCommandWithEveryMeshBack)
{
    FakeAppScope app;
    static int s_Reports, s_CancelAt;
    s_Reports = 0;
    // Too high to be reached, so the probe runs to its end without a cancel.
    s_CancelAt = 1 << 30;
    app.m_App.m_ProgressCallback = [](Thermometer& t) {
        if (++s_Reports >= s_CancelAt)
            t.m_Cancel = 1;
    };
    DPolyhedron* a = AddSphere(1.0, u"A");
    {
        // The probe counts how many reports mesh A alone takes. It runs before B is added, and its
        // window is destroyed without OK so that the document is left as it was.
        D probe(m_Doc);
        ASSERT_TRUE(probe.TakeSelection());
        probe.Create();
        VtnDialogDriver(probe).Click(D::IDC_PREVIEW);
        probe.DestroyWindow();
    }
    ASSERT_GT(s_Reports, 0);
    // If A took 5 reports, the cancel comes at the 6th, the first that belongs to B. The limit is
    // set before the counter is reset, since it is derived from it.
    s_CancelAt = s_Reports + 1;
    s_Reports = 0;
    DPolyhedron* b = AddSphere(2.0, u"B");
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    // The box tells the user of the interruption; its text must mention Escape.
    Script().AnswerMessageBox(IDOK, "Escape");
    VtnDialogDriver(dlg).Click(D::IDC_PREVIEW);
    // The failed preview closes the dialog by itself, without a click on Cancel.
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_TRUE(b->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore);
}

TEST_F(ShowCurvatureDialog, TheCommandAsksBeforeErasingValuesAndNeedsAMesh)
{
    // Nothing is selected yet, so no dialog is created and no question asked.
    EXPECT_EQ(D::Start(m_Doc), nullptr);
    DPolyhedron* ball = AddSphere(1.0);
    // A mesh that already carries values would lose them to the curvature, so Start asks first.
    // Cancel gives a null pointer, OK an open dialog.
    ball->m_Entity->SetType(GPolyhedron::TypeValues);
    Script().AnswerMessageBox(IDCANCEL, "Do you want to erase it ?");
    EXPECT_EQ(D::Start(m_Doc), nullptr);
    Script().AnswerMessageBox(IDOK, "Do you want to erase it ?");
    D* dlg = D::Start(m_Doc);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsWindow());
    VtnDialogDriver(*dlg).Click(IDCANCEL);  // deletes itself
}

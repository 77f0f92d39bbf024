// "Best shape" on a document in memory: the host (elimination, the entity
// clouds, the line-only opening, the commit and its undo step, labels, the
// saved probe radius) and the plane, cylinder, circle and sphere pages
// (inputs, flags, fits and the probe compensation).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/alignment/DlgBestCircleTab.h"
#include "app/commands/alignment/DlgBestCylinderTab.h"
#include "app/commands/alignment/DlgBestLineTab.h"
#include "app/commands/alignment/DlgBestPlaneTab.h"
#include "app/commands/alignment/DlgBestShape.h"
#include "app/commands/alignment/DlgBestSphereTab.h"
#include "app/res/AppResources.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnMemoryDialogPeer.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/DLabel.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/BestShapeTestDocument.h"

namespace alignment_test {
namespace {

using D = ::DlgBestShape;

// Collects the direct children that are a T or derive from it, in group order. Tests rely on that
// order to tell the source cloud, which comes first, from the clouds added by OK. A null group
// gives an empty vector, so callers can check sizes without testing the group.
template <class T>
std::vector<T*> Children(DGroup* g)
{
    std::vector<T*> out;
    for (unsigned long i = 0; g && i < g->m_Children.m_Count; ++i)
        if (auto* c = dynamic_cast<T*>(g->m_Children.GetAt(i)))
            out.push_back(c);
    return out;
}

// Largest distance of an outline's vertices from the Z axis.
double MaxRadius(DComp* comp)
{
    // Anything that is not a polyline, or has no entity, yields 0, so a wrong result type shows up
    // as a failed radius check and not as a crash. Only x and y count, so the value is a radius
    // only for shapes centred on the Z axis.
    auto* line = dynamic_cast<DMultiLine*>(comp);
    double r = 0.0;
    for (unsigned long i = 0; line && line->m_Entity && i < line->m_Entity->GetNumber(); ++i) {
        const GVertex* v = line->m_Entity->GetVertex(i);
        r = std::max(r, std::hypot(v->x, v->y));
    }
    return r;
}

// The fixture bears the same name as the dialog and hides it inside this namespace. Hence the
// alias D and the leading :: wherever the real classes are meant; the page fixtures further down
// follow the same pattern.
class DlgBestShape : public BestShapeDocument {
protected:
    std::unique_ptr<D> Open()
    {
        auto dlg = D::Start(m_Doc);
        // EXPECT and not ASSERT, because the fatal assertions of gtest can only be used in
        // functions that return void.
        EXPECT_TRUE(dlg);
        return dlg;
    }
    static void Slide(VtnDialogDriver& dr, int pos)
    {
        // A slider change is two events, the new position and then the end of the drag. Tests that
        // read the elimination straight afterwards go through this helper so that both have
        // happened.
        dr.SetPos(D::IDC_INTENSITY, pos);
        dr.ReleaseThumb(D::IDC_INTENSITY);
    }
};

TEST_F(DlgBestShape, TheEliminatedCountFollowsTheSliderWithinItsLimits)
{
    auto* comp = AddCloud(u"Plate", Plate(10));
    auto dlg = Open();
    VtnDialogDriver dr(*dlg);
    struct Case {
        int pos;
        unsigned eliminated;
        const char* text;
    };
    // The plate has 100 points. Position 50 leaves out 50, but position 100 stops at 97 because 3
    // points must remain for a fit. The text gives the share really left out, 97.0%, and not the
    // slider position.
    const Case cases[] = {{0, 0, "Eliminating 0 points: the 0.0% worse"},
                          {50, 50, "Eliminating 50 points: the 50.0% worse"},
                          {100, 97, "Eliminating 97 points: the 97.0% worse"}};
    for (const Case& c : cases) {
        Slide(dr, c.pos);
        EXPECT_EQ(dlg->m_Eliminate, c.eliminated) << c.pos;
        EXPECT_EQ(dr.Text(D::IDC_INTENSITY_TEXT), c.text);
        // The worst cloud has to be refilled at each move: its size equals the current count and
        // does not add up over the three cases.
        EXPECT_EQ(dlg->m_WorstCloud->m_Entity->GetNumber(), c.eliminated);
    }
    // Fewer than 3 points: none can be left out (no wrap below zero).
    for (unsigned long n : {0ul, 1ul, 2ul, 3ul})
        EXPECT_EQ(dlg->EliminateFor(n), 0u) << n;
    (void)comp;
    dr.Click(IDCANCEL);
}

TEST_F(DlgBestShape, OneShapePerEntityScalesTheEliminationToEachEntity)
{
    AddCloud(u"A", Plate(10));
    AddCloud(u"B", Plate(4));
    auto dlg = Open();
    VtnDialogDriver dr(*dlg);
    EXPECT_TRUE(dr.Visible(D::IDC_ONE_PER_ENTITY));
    // The slider moves before the box is ticked, so ticking it must redo the elimination per
    // entity with the percentage already set.
    Slide(dr, 50);
    dr.Click(D::IDC_ONE_PER_ENTITY);
    ASSERT_EQ(dlg->m_Results.size(), 2u);
    // 50 of the 100 points of A, 8 of the 16 of B.
    EXPECT_EQ(dlg->m_WorstCloud->m_Entity->GetNumber(), 58u);
    // At 50% both halves are equal, 50 + 8 points kept and 50 + 8 left out, which is why the same
    // number is expected twice.
    EXPECT_EQ(dlg->m_BestCloud->m_Entity->GetNumber(), 58u);
    dr.Click(IDCANCEL);
}

// The tabs show the program's pictures of bitmap 130: images 0 to 3 and 8
// of its strip, each with something drawn on the mask green.
TEST_F(DlgBestShape, TheTabsShowTheShapePictures)
{
    AppResources::Register();
    AddCloud(u"Plate", Plate(5));
    auto dlg = Open();
    auto* peer = dynamic_cast<VtnMemoryDialogPeer*>(dlg->Peer());
    ASSERT_NE(peer, nullptr);
    const auto strip = VtnResources::LoadBitmap(130);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->GetHeight(), 12);
    // Maps each tab to its picture in the strip. The first four match their tab index, but tab 4
    // uses image 8, so its pixels start at x = 8 * 12 = 96.
    const int images[5] = {0, 1, 2, 3, 8};
    for (int tab = 0; tab < 5; ++tab) {
        uint32_t mask = 0;
        const auto image = peer->TabImage(D::IDC_TAB, tab, &mask);
        ASSERT_TRUE(image) << tab;
        EXPECT_EQ(mask, 0x00FF00u);
        ASSERT_EQ(image->GetWidth(), 12);
        ASSERT_EQ(image->GetHeight(), 12);
        // Both flags gather over all 144 pixels, so a bad tab gives one message and not one per
        // pixel. The second flag is needed because an entirely green picture would still equal an
        // entirely green piece of the strip.
        bool same = true, drawn = false;
        for (long y = 0; y < 12; ++y)
            for (long x = 0; x < 12; ++x) {
                uint8_t b, g, r, sb, sg, sr;
                image->GetPixelColor(x, y, b, g, r);
                strip->GetPixelColor(images[tab] * 12 + x, y, sb, sg, sr);
                same = same && b == sb && g == sg && r == sr;
                drawn = drawn || !(r == 0 && g == 255 && b == 0);
            }
        EXPECT_TRUE(same) << tab;
        EXPECT_TRUE(drawn) << tab;
    }
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

TEST_F(DlgBestShape, OneEntityHidesTheOnePerEntityBox)
{
    AddCloud(u"A", Plate(5));
    auto dlg = Open();
    VtnDialogDriver dr(*dlg);
    EXPECT_FALSE(dr.Visible(D::IDC_ONE_PER_ENTITY));
    EXPECT_EQ(dr.CurSel(D::IDC_TAB), D::PagePlane);
    EXPECT_EQ(dlg->m_Results.size(), 1u);
    dr.Click(IDCANCEL);
}

TEST_F(DlgBestShape, ATwoPointPolylineOpensTheLineTabAlone)
{
    // The two points form a 3-4-5 triangle with the origin corner, so the fitted line must be
    // exactly 5 long, which the check on its end points uses.
    auto* line = new GMultiLine();
    line->InsertLast(GPointDouble(0, 0, 0), 0.0f);
    line->InsertLast(GPointDouble(3, 4, 0), 0.0f);
    auto* comp = new DMultiLine(line);
    m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
    m_Doc.SelectionInsert(comp);
    auto dlg = Open();
    VtnDialogDriver dr(*dlg);
    EXPECT_EQ(dr.CurSel(D::IDC_TAB), D::PageLine);
    for (int i = D::PagePlane; i <= D::PageSphere; ++i)
        EXPECT_FALSE(dlg->Tabs().IsTabEnabled(i)) << i;
    // Even at the far end of the slider nothing is eliminated, since two points are already below
    // the minimum that must remain. The line therefore keeps both ends.
    Slide(dr, 100);
    ASSERT_EQ(dlg->m_Results.size(), 1u);
    EXPECT_EQ(dlg->m_WorstCloud->m_Entity->GetNumber(), 0u);
    const auto& r = dlg->LinePage()->Records().at(0);
    EXPECT_NEAR(GVector3(r.p1, r.p2).Norm(), 5.0, 1e-9);
    dr.Click(IDCANCEL);
}

TEST_F(DlgBestShape, NoPointGivesMessage264AndNoDialog)
{
    // The answer is queued before Start because the message box opens inside that call. The first
    // round has no entity at all, the second a cloud without points; both must end with the same
    // message and a null dialog.
    Script().AnswerMessageBox(IDOK, "You need at least 3 non duplicated points");
    EXPECT_FALSE(D::Start(m_Doc));
    AddCloud(u"Empty", {});
    Script().AnswerMessageBox(IDOK, "You need at least 3 non duplicated points");
    EXPECT_FALSE(D::Start(m_Doc));
}

TEST_F(DlgBestShape, OkIsOneUndoStepAndBothCloudsShareOneScale)
{
    AddCloud(u"Plate", Plate(12, 0.05));
    const unsigned long before = m_Doc.m_UndoStack.m_Count;
    auto dlg = Open();
    VtnDialogDriver dr(*dlg);
    Slide(dr, 10);
    dr.SetCheck(D::IDC_CREATE_BEST, 1).SetCheck(D::IDC_CREATE_WORST, 1);
    // The ranges are read before OK, so the expected scale comes from the clouds as the dialog
    // computed them. The shared scale must span both: ranges of 0 to 0.03 and 0.03 to 0.05, for
    // instance, would give 0 to 0.05.
    float lo[2], hi[2];
    dlg->m_BestCloud->m_Entity->GetGradientRange(lo[0], hi[0]);
    dlg->m_WorstCloud->m_Entity->GetGradientRange(lo[1], hi[1]);
    dr.Click(IDOK);
    EXPECT_TRUE(dlg->Stopped());
    // The shape and the two clouds are three insertions but must form a single undo step, so that
    // one Undo removes them together.
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, before + 1);
    const auto planes = Children<DMultiLine>(m_Doc.m_GroupContour);
    ASSERT_EQ(planes.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. It leaves room for whatever follows in the name.
    EXPECT_EQ(planes[0]->GetName().ToUtf8().rfind("Best plane", 0), 0u);
    const auto clouds = Children<DCloud>(m_Doc.m_GroupCloud);
    // The source plate plus the kept and the eliminated cloud. Index 0 is the source and is left
    // out of the scale checks below.
    ASSERT_EQ(clouds.size(), 3u);
    for (DCloud* c : {clouds[1], clouds[2]}) {
        ASSERT_TRUE(c->m_ColorScale);
        EXPECT_FLOAT_EQ(c->m_ColorScale->m_Min, std::min(lo[0], lo[1]));
        EXPECT_FLOAT_EQ(c->m_ColorScale->m_Max, std::max(hi[0], hi[1]));
        EXPECT_EQ(c->m_ColorScale->m_LegendMode, 0);
    }
    // The dialog is destroyed first, so the undo step has to work without it.
    dlg.reset();
    m_Doc.Undo(false);
    EXPECT_TRUE(Children<DMultiLine>(m_Doc.m_GroupContour).empty());
    EXPECT_EQ(Children<DCloud>(m_Doc.m_GroupCloud).size(), 1u);
}

TEST_F(DlgBestShape, AnEmptyEliminatedCloudIsNeverCreated)
{
    AddCloud(u"Plate", Plate(6));
    auto dlg = Open();
    VtnDialogDriver dr(*dlg);
    // The slider is never moved, so the eliminated cloud has no points. Ticking its box must then
    // add nothing: the one cloud counted after OK is the source, while the plane itself is still
    // created.
    dr.SetCheck(D::IDC_CREATE_BEST, 0).SetCheck(D::IDC_CREATE_WORST, 1);
    dr.Click(IDOK);
    EXPECT_EQ(Children<DCloud>(m_Doc.m_GroupCloud).size(), 1u);
    EXPECT_EQ(Children<DMultiLine>(m_Doc.m_GroupContour).size(), 1u);
}

TEST_F(DlgBestShape, MakeLabelCancelledOnTheSecondShapeKeepsTheCommandOpen)
{
    for (const char16_t* name : {u"A", u"B", u"C"})
        AddCloud(name, Plate(5));
    auto dlg = Open();
    VtnDialogDriver dr(*dlg);
    dr.Click(D::IDC_ONE_PER_ENTITY);
    ASSERT_EQ(dlg->m_Results.size(), 3u);
    // The two answers are used in order by the label dialogs that open during the click below: the
    // first shape is accepted, the second cancelled. There is no third answer, because the cancel
    // must stop the walk before shape C.
    Script().RunDialog([](VtnDialogDriver& label) { label.Click(IDOK); }, DlgGenericLabel::IDD);
    Script().RunDialog([](VtnDialogDriver& label) { label.Click(IDCANCEL); }, DlgGenericLabel::IDD);
    dr.Click(D::IDC_MAKE_LABEL);
    EXPECT_FALSE(dlg->Stopped());
    // The label accepted before the cancel stays, but no shape is committed, and the three clouds
    // counted below are the sources.
    EXPECT_EQ(Children<DLabel>(m_Doc.m_GroupContour).size(), 1u);
    EXPECT_TRUE(Children<DMultiLine>(m_Doc.m_GroupContour).empty());
    EXPECT_EQ(Children<DCloud>(m_Doc.m_GroupCloud).size(), 3u);
    // Every shape has its own colour back.
    for (DComp* r : dlg->m_Results)
        EXPECT_NE(DAspect::ConvertRGB2ColorRef(r->m_Red, r->m_Green, r->m_Blue), 0xFFul);
    dr.Click(IDCANCEL);
}

TEST_F(DlgBestShape, TheProbeRadiusIsSavedOnlyWithCompensationAndANonZeroRadius)
{
    AddCloud(u"Plate", Plate(5));
    struct Case {
        int compensate;
        const char* radius;
        float saved;
    };
    // A radius of 3 is lost when the compensation is off at OK, a radius of 0 is not stored even
    // with it on, and only 2.5 with the compensation on reaches the settings.
    const Case cases[] = {{0, "3", 0.0f}, {1, "0", 0.0f}, {1, "2.5", 2.5f}};
    for (const Case& c : cases) {
        // Clears the stored value before the dialog opens, so a radius saved by an earlier case or
        // test can neither be loaded nor be taken for this one's result.
        CIniFile(VtnString(u"DlgBestShape")).Save(VtnString(u"m_ProbeRadius"), 0.0f, 5);
        auto dlg = Open();
        VtnDialogDriver dr(*dlg);
        // The compensation is on while the radius is typed and gets the value of the case only
        // afterwards. The first case thus has a real radius of 3 entered and then switched off.
        dr.SetCheck(D::IDC_COMPENSATE, 1).SetText(D::IDC_PROBE_RADIUS, c.radius);
        dr.SetCheck(D::IDC_COMPENSATE, c.compensate);
        dr.Click(IDOK);
        // The default of -1 separates a missing entry from a stored 0.
        EXPECT_FLOAT_EQ(CIniFile(VtnString(u"DlgBestShape")).Load(VtnString(u"m_ProbeRadius"), -1.0f, 5), c.saved)
            << c.compensate << " " << c.radius;
        // Takes the committed plane out again, so that each case starts from the same document.
        m_Doc.Undo(false);
    }
}

TEST_F(DlgBestShape, LoadedProbeRadiusOutOfRangeIsDropped)
{
    // NaN makes every ordered comparison false, so a test that only rejects values below or above
    // the limits would let it through. The dialog must end up with 0.
    CIniFile(VtnString(u"DlgBestShape")).Save(VtnString(u"m_ProbeRadius"), std::nanf(""), 5);
    AddCloud(u"Plate", Plate(4));
    auto dlg = Open();
    EXPECT_EQ(dlg->m_ProbeRadius, 0.0f);
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

// ---- Pages ----

class DlgBestCircleTab : public DlgBestShape {
protected:
    ::DlgBestCircleTab* Page(D& dlg) { return static_cast<::DlgBestCircleTab*>(dlg.Page(D::PageCircle)); }
};

TEST_F(DlgBestCircleTab, RadiusAndDiameterBoxesFollowEachOther)
{
    AddCloud(u"Circle", Circle(10, 60));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCircle);
    VtnDialogDriver dr(*Page(*dlg));
    dr.SetCheck(DlgBestShapeInputs::IDC_FORCE_RADIUS, 1);
    dr.SetText(DlgBestShapeInputs::IDC_RADIUS, "5");
    EXPECT_EQ(dr.Text(DlgBestShapeInputs::IDC_DIAMETER), "10.000000");
    // Typing in one box rewrites the other and also normalises the typed one, so 14 becomes
    // 14.000000. The points lie at radius 10, so an outline at 7 proves that the forced value is
    // used and not the fitted one.
    dr.SetText(DlgBestShapeInputs::IDC_DIAMETER, "14");
    EXPECT_EQ(dr.Text(DlgBestShapeInputs::IDC_RADIUS), "7.000000");
    EXPECT_EQ(dr.Text(DlgBestShapeInputs::IDC_DIAMETER), "14.000000");
    EXPECT_NEAR(MaxRadius(dlg->m_Results.at(0)), 7.0, 1e-6);
    // A negative radius is refused, the fit stays.
    dr.SetText(DlgBestShapeInputs::IDC_RADIUS, "-3");
    EXPECT_EQ(dlg->m_StatusText, "The radius must be greater than 0.");
    EXPECT_EQ(Page(*dlg)->m_Radius, 7.0);
    host.Click(IDCANCEL);
}

TEST_F(DlgBestCircleTab, TheFitRadiusWeighsTheProbeOnTheNearerSide)
{
    AddCloud(u"Circle", Circle(10, 60));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCircle);
    host.SetCheck(D::IDC_COMPENSATE, 1).SetText(D::IDC_PROBE_RADIUS, "2");
    ::DlgBestCircleTab* page = Page(*dlg);
    VtnDialogDriver dr(*page);
    dr.SetCheck(DlgBestShapeInputs::IDC_FORCE_RADIUS, 1);
    // With a shape radius of 10 and a probe of 2, the points can lie at 10 - 2 = 8 or 10 + 2 = 12.
    // A former fit of 9 is nearer to 8 and selects side 1; 11.5 is nearer to 12 and selects side
    // 2.
    const double fit[2] = {9.0, 11.5}, expected[2] = {8.0, 12.0};
    const short side[2] = {1, 2};
    for (int k = 0; k < 2; ++k) {
        page->m_FitRadius = fit[k];
        // Zeroed so that the typed 10 is a change in both rounds.
        page->m_Radius = 0.0;
        dr.SetText(DlgBestShapeInputs::IDC_RADIUS, "10");
        EXPECT_DOUBLE_EQ(page->m_FitRadius, expected[k]);
        EXPECT_EQ(page->m_RadiusSide, side[k]);
        page->m_RadiusSide = 1;
    }
    host.Click(IDCANCEL);
}

TEST_F(DlgBestCircleTab, ForceToYSetsTheAxisAndLocksIt)
{
    AddCloud(u"Circle", Circle(10, 60));
    auto dlg = Open();
    VtnDialogDriver(*dlg).SelectTab(D::IDC_TAB, D::PageCircle);
    VtnDialogDriver dr(*Page(*dlg));
    // This radio writes the axis (0, 1, 0) into the boxes and locks them. The two controls for
    // picking an axis are hidden along with it, since a fixed axis leaves nothing to pick.
    dr.Click(1306);
    EXPECT_EQ(dr.Text(DlgBestShapeInputs::IDC_AXIS_X), "0");
    EXPECT_EQ(dr.Text(DlgBestShapeInputs::IDC_AXIS_Y), "1");
    EXPECT_EQ(dr.Text(DlgBestShapeInputs::IDC_AXIS_Z), "0");
    EXPECT_FALSE(dr.Enabled(DlgBestShapeInputs::IDC_AXIS_Y));
    EXPECT_FALSE(dr.Visible(DlgBestShapeInputs::IDC_SCREEN_NORMAL));
    EXPECT_FALSE(dr.Visible(DlgBestShapeInputs::IDC_CLICK_AXIS));
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

TEST_F(DlgBestCircleTab, TheSidesPassTheirFlags)
{
    AddCloud(u"Circle", Circle(10, 60));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCircle);
    VtnDialogDriver dr(*Page(*dlg));
    host.SetPos(D::IDC_INTENSITY, 10);
    // The mask 0x60 isolates the two side bits. Inside and outside set one each, and the choice of
    // both is expressed by neither bit, not by the two together.
    const std::pair<int, unsigned> cases[] = {{::DlgBestCircleTab::IDC_INSIDE, 0x20u},
                                              {::DlgBestCircleTab::IDC_OUTSIDE, 0x40u},
                                              {::DlgBestCircleTab::IDC_BOTH, 0u}};
    for (const auto& [radio, flags] : cases) {
        dr.Click(radio);
        EXPECT_EQ(Page(*dlg)->m_LastFlags & 0x60u, flags) << radio;
    }
    host.Click(IDCANCEL);
}

TEST_F(DlgBestCircleTab, NextSolutionWalksTheCompensationSides)
{
    AddCloud(u"Circle", Circle(10, 90));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCircle);
    ::DlgBestCircleTab* page = Page(*dlg);
    host.SetCheck(D::IDC_COMPENSATE, 1).SetText(D::IDC_PROBE_RADIUS, "1");
    EXPECT_NEAR(page->m_Radius, 11.0, 1e-6);
    EXPECT_NEAR(MaxRadius(dlg->m_Results.at(0)), 11.0, 1e-6);
    host.Click(D::IDC_NEXT_SOLUTION);
    EXPECT_NEAR(page->m_Radius, 9.0, 1e-6);
    host.Click(D::IDC_NEXT_SOLUTION);
    EXPECT_NEAR(page->m_Radius, 10.0, 1e-6);
    // In this solution the radius is back at 10 and the probe shifts the centre by 1 along the
    // axis instead. The sign of a fitted normal is free, so the centre is compared with the axis
    // and its height only by magnitude.
    const GVector3 axis = page->m_Shapes.at(0).axis;
    EXPECT_NEAR(page->m_CenterZ, axis.z, 1e-5);
    EXPECT_NEAR(std::fabs(page->m_CenterZ), 1.0, 1e-5);
    // The radius side advances first, through 0, 1 and 2, and the axis side moves on when it
    // wraps. After (2, 2) the walk goes to (1, 0) and skips (0, 0), which would be no compensation
    // at all. Eight solutions remain.
    const std::pair<short, short> walk[] = {{1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {1, 0}, {2, 0}};
    for (const auto& [r, a] : walk) {
        host.Click(D::IDC_NEXT_SOLUTION);
        EXPECT_EQ(page->m_RadiusSide, r);
        EXPECT_EQ(page->m_AxisSide, a);
    }
    host.Click(IDCANCEL);
}

TEST_F(DlgBestCircleTab, TheFirstCompensatedUpdateUnforcesTheCentre)
{
    AddCloud(u"Circle", Circle(10, 60));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCircle);
    VtnDialogDriver dr(*Page(*dlg));
    dr.SetCheck(DlgBestShapeInputs::IDC_FORCE_CENTER, 1);
    EXPECT_TRUE(Page(*dlg)->PreviewPoint());
    host.SetCheck(D::IDC_COMPENSATE, 1).SetText(D::IDC_PROBE_RADIUS, "1");
    // Nothing in the test unticks the centre: the compensated update does it, and the preview
    // point goes with it.
    EXPECT_EQ(Page(*dlg)->m_ForceCenter, 0);
    EXPECT_FALSE(Page(*dlg)->PreviewPoint());
    host.Click(IDCANCEL);
}

TEST_F(DlgBestCircleTab, ForceAndCircularityExcludeEachOther)
{
    AddCloud(u"Circle", Circle(10, 60));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCircle);
    VtnDialogDriver dr(*Page(*dlg));
    dr.SetCheck(DlgBestShapeInputs::IDC_FORCE_RADIUS, 1);
    dr.SetText(DlgBestShapeInputs::IDC_RADIUS, "4");
    // Checked in both directions: ticking circularity clears the forced radius, and ticking the
    // forced radius again clears circularity.
    dr.SetCheck(::DlgBestCircleTab::IDC_CIRCULARITY, 1);
    EXPECT_EQ(dr.Check(DlgBestShapeInputs::IDC_FORCE_RADIUS), 0);
    EXPECT_EQ(Page(*dlg)->m_Circularity, 1);
    dr.SetCheck(DlgBestShapeInputs::IDC_FORCE_RADIUS, 1);
    EXPECT_EQ(dr.Check(::DlgBestCircleTab::IDC_CIRCULARITY), 0);
    host.Click(IDCANCEL);
}

TEST_F(DlgBestCircleTab, CircularityOfARoundSectionAndItsLabelRow)
{
    std::vector<GPointDouble> points = Circle(10, 120);
    // Every other point moves out to 10.1, leaving 60 points on each of two concentric circles.
    // The circularity is the gap between them, 10.1 - 10 = 0.1, and the radius lies midway at
    // 10.05.
    for (size_t i = 0; i < points.size(); i += 2)
        points[i] = GPointDouble(points[i].x * 1.01, points[i].y * 1.01, 0);
    AddCloud(u"Section", points);
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCircle);
    VtnDialogDriver(*Page(*dlg)).SetCheck(::DlgBestCircleTab::IDC_CIRCULARITY, 1);
    ASSERT_EQ(dlg->m_Results.size(), 1u);
    const auto& shape = Page(*dlg)->m_Shapes.at(0);
    EXPECT_NEAR(shape.values[0], 0.1, 0.02);
    EXPECT_NEAR(shape.values[3], 10.05, 0.05);
    EXPECT_EQ(dlg->m_StatusText.rfind("Computing with 120 points; Circularity/Roundness:", 0), 0u);
    EXPECT_EQ(dlg->m_Results[0]->GetName().ToUtf8().rfind("Best Circularity", 0), 0u);
    // The label is built directly and never run, so the page can fill its rows without a scripted
    // dialog. Circularity has to be the last of the six.
    DlgGenericLabel label(GPointDouble(), LABELTYPE_DEFAULT, &m_Doc, nullptr);
    Page(*dlg)->AddLabelInfo(&label, 0);
    ASSERT_EQ(label.m_Infos.m_Count, 6u);
    EXPECT_EQ(label.m_Infos.GetAt(5)->m_Type, LABELINFO_CIRCULARITY);
    host.Click(IDCANCEL);
}

class DlgBestCylinderTab : public DlgBestShape {
protected:
    ::DlgBestCylinderTab* Page(D& dlg) { return static_cast<::DlgBestCylinderTab*>(dlg.Page(D::PageCylinder)); }
};

TEST_F(DlgBestCylinderTab, AxisModesPassTheirFlagsAndSecondPoint)
{
    AddCloud(u"Cylinder", Cylinder(3, 8, 24));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCylinder);
    VtnDialogDriver dr(*Page(*dlg));
    // The first two radios both give a direction along Y, so only the flag tells them apart; the
    // first and the third share a flag and differ in direction. That is why flag and direction are
    // both checked.
    const std::pair<int, unsigned> cases[] = {{1309, 0x20u}, {1306, 0x10u}, {1310, 0x20u}};
    for (const auto& [radio, flag] : cases) {
        dr.Click(radio);
        const auto* page = Page(*dlg);
        EXPECT_EQ(page->m_LastFlags & 0x30u, flag) << radio;
        // The axis is passed as two points, and the second must lie one unit from the first along
        // the chosen direction.
        const GVector3 d(page->m_LastP1, page->m_LastP2);
        EXPECT_NEAR(d.y, radio == 1310 ? 0.0 : 1.0, 1e-12) << radio;
        EXPECT_NEAR(d.z, radio == 1310 ? 1.0 : 0.0, 1e-12) << radio;
    }
    host.Click(IDCANCEL);
}

TEST_F(DlgBestCylinderTab, CompensationScalesTheRadiusAndNextSolutionShrinksIt)
{
    AddCloud(u"Cylinder", Cylinder(10, 6, 36));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCylinder);
    ASSERT_NEAR(MaxRadius(dlg->m_Results.at(0)), 10.0, 1e-4);
    host.SetCheck(D::IDC_COMPENSATE, 1).SetText(D::IDC_PROBE_RADIUS, "1");
    EXPECT_NEAR(MaxRadius(dlg->m_Results.at(0)), 11.0, 1e-4);
    DlgGenericLabel label(GPointDouble(), LABELTYPE_DEFAULT, &m_Doc, nullptr);
    Page(*dlg)->AddLabelInfo(&label, 0);
    ASSERT_EQ(label.m_Infos.m_Count, 5u);
    EXPECT_EQ(label.m_Infos.GetAt(3)->m_Type, LABELINFO_RADIUS);
    // The label must report the compensated radius that is drawn, 10 + 1 = 11, and not the fitted
    // 10.
    EXPECT_NEAR(label.m_Infos.GetAt(3)->m_Meas, 11.0, 1e-4);
    EXPECT_TRUE(host.Visible(D::IDC_NEXT_SOLUTION));
    host.Click(D::IDC_NEXT_SOLUTION);
    EXPECT_NEAR(MaxRadius(dlg->m_Results.at(0)), 9.0, 1e-4);
    EXPECT_NEAR(Page(*dlg)->m_CurrentRadius.at(0), 9.0, 1e-4);
    // A probe at least the radius: outside only, no other solution.
    host.SetText(D::IDC_PROBE_RADIUS, "12");
    // The outer solution is 10 + 12 = 22. The inner one would be 10 - 12 = -2, which is no radius,
    // so the page leaves the inner side chosen before and the button for the next solution
    // disappears.
    EXPECT_NEAR(MaxRadius(dlg->m_Results.at(0)), 22.0, 1e-4);
    EXPECT_FALSE(host.Visible(D::IDC_NEXT_SOLUTION));
    // Forcing the radius drops the compensation.
    VtnDialogDriver(*Page(*dlg)).SetCheck(DlgBestShapeInputs::IDC_FORCE_RADIUS, 1);
    EXPECT_EQ(host.Check(D::IDC_COMPENSATE), 0);
    host.Click(IDCANCEL);
}

TEST_F(DlgBestCylinderTab, AForcedCentreIsTypedInTheActiveSystem)
{
    AddCloud(u"Cylinder", Cylinder(2, 6, 24));
    // A local object that the document only points to. The dialog must be gone and the pointer
    // cleared before the test returns, because the fixture's document outlives it.
    DCoorSys system;
    system.Init(GPointDouble(5, -1, 2));
    m_Doc.m_ActiveCoorSys = &system;
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCylinder);
    VtnDialogDriver(*Page(*dlg)).SetCheck(DlgBestShapeInputs::IDC_FORCE_CENTER, 1);
    // The centre boxes are left untouched, so the forced point is the origin of the active system,
    // which is (5, -1, 2) in world coordinates.
    ExpectNear(Page(*dlg)->m_LastP1, GPointDouble(5, -1, 2), 1e-12);
    host.Click(IDCANCEL);
    dlg.reset();
    m_Doc.m_ActiveCoorSys = nullptr;
}

TEST_F(DlgBestCylinderTab, TheVerticesOfTheLibraryCylinderFitRadiusOne)
{
    const char* archive = "/usr/share/doc/libcgal-dev/data.tar.gz";
    // The mesh comes with an optional system package, so its absence skips the test and does not
    // fail it. The path is written again in the tar command below; the two must be changed
    // together.
    if (FILE* f = std::fopen(archive, "rb"))
        std::fclose(f);
    else
        GTEST_SKIP() << "no " << archive;
    // Option O sends the member to standard output, so the mesh is read through the pipe and no
    // temporary file is left behind.
    FILE* pipe = popen("tar -xzOf /usr/share/doc/libcgal-dev/data.tar.gz data/meshes/cylinder.off", "r");
    ASSERT_TRUE(pipe);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        text.append(buf, n);
    pclose(pipe);
    // An OFF file starts with its magic word and the numbers of vertices, faces and edges,
    // followed by the vertices. Only the vertices are read, as the fit needs points and no faces.
    std::istringstream in(text);
    std::string magic;
    unsigned long nv = 0, nf = 0, ne = 0;
    in >> magic >> nv >> nf >> ne;
    ASSERT_EQ(magic, "OFF");
    std::vector<GPointDouble> points(nv);
    for (auto& p : points)
        in >> p.x >> p.y >> p.z;
    // A text cut short leaves the stream in a failed state, which stops the test here before a
    // partial cloud is fitted.
    ASSERT_TRUE(in);
    AddCloud(u"cylinder.off", points);
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageCylinder);
    ASSERT_EQ(dlg->m_Results.size(), 1u);
    EXPECT_NEAR(Page(*dlg)->m_FittedRadius.at(0), 1.0, 1e-3);
    host.Click(IDCANCEL);
}

TEST_F(DlgBestShape, PlaneOffsetDoesNotAccumulateWhenCompensationIsToggled)
{
    AddCloud(u"Plate", Plate(6));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    // Looks the result up again at each call, because an update may replace the shape and a
    // pointer kept from before could be stale.
    auto z = [&] {
        auto* line = dynamic_cast<DMultiLine*>(dlg->m_Results.at(0));
        return line->m_Entity->GetVertex(0)->z;
    };
    ASSERT_NEAR(z(), 0.0, 1e-9);
    host.SetCheck(D::IDC_COMPENSATE, 1).SetText(D::IDC_PROBE_RADIUS, "2");
    EXPECT_NEAR(std::fabs(z()), 2.0, 1e-9);
    host.SetCheck(D::IDC_COMPENSATE, 0);
    EXPECT_NEAR(z(), 0.0, 1e-9);
    // Switching the compensation on again must start from the fitted plane: 0, 2, 0, 2. An offset
    // applied to an already moved plane would drift, for example to 4. The magnitude is compared
    // because the plane may move to either side.
    host.SetCheck(D::IDC_COMPENSATE, 1);
    EXPECT_NEAR(std::fabs(z()), 2.0, 1e-9);
    host.Click(IDCANCEL);
}

TEST_F(DlgBestShape, SphereCompensationGrowsThenShrinks)
{
    AddCloud(u"Sphere", Sphere(5, 200));
    auto dlg = Open();
    VtnDialogDriver host(*dlg);
    host.SelectTab(D::IDC_TAB, D::PageSphere);
    auto* page = static_cast<::DlgBestSphereTab*>(dlg->Page(D::PageSphere));
    ASSERT_EQ(dlg->m_Results.size(), 1u);
    // The sphere has radius 5, so a probe of 1 gives 6 on the outer side and, after the next
    // solution, 4 on the inner side.
    host.SetCheck(D::IDC_COMPENSATE, 1).SetText(D::IDC_PROBE_RADIUS, "1");
    EXPECT_NEAR(page->m_Radius, 6.0, 1e-6);
    host.Click(D::IDC_NEXT_SOLUTION);
    EXPECT_NEAR(page->m_Radius, 4.0, 1e-6);
    VtnDialogDriver dr(*page);
    dr.SetCheck(DlgBestShapeInputs::IDC_FORCE_CENTER, 1);
    dr.SetText(DlgBestShapeInputs::IDC_CENTER_X, "0.25");
    // The centre is forced here while the compensation is already on, and the flag value 2 shows
    // that the fit received it.
    EXPECT_EQ(page->m_LastFlags, 2u);
    // A forced radius and the compensation exclude each other: the update
    // unforces it and fits again.
    dr.SetCheck(DlgBestShapeInputs::IDC_FORCE_RADIUS, 1);
    dr.SetText(DlgBestShapeInputs::IDC_RADIUS, "5");
    EXPECT_EQ(page->m_ForceRadius, 0);
    // The compensation goes off first, so the forced radius now stays. Its bit 1 joins the 2 of
    // the forced centre, which gives 3.
    host.SetCheck(D::IDC_COMPENSATE, 0);
    dr.SetCheck(DlgBestShapeInputs::IDC_FORCE_RADIUS, 1);
    dr.SetText(DlgBestShapeInputs::IDC_RADIUS, "5.5");
    EXPECT_EQ(page->m_LastFlags, 3u);
    host.Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test

// "3-2-1 registration" on a document in memory: couples on three faces of a
// box give a known motion back, with and without the probe compensation;
// the normal rules; the modes, the kept transform and its replays; the
// target left alone; the OK road.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/alignment/Dlg321Registration.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/runtime/VtnSteadyClock.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

namespace alignment_test {
namespace {

using D = ::Dlg321Registration;

int64_t s_Now = 0;
// Each reading is one more than the last, so time moves on without depending on the machine, and
// SetUp starts every test from zero.
int64_t FakeNow() { return ++s_Now; }

// The fixture has the same name as the dialog it tests. Inside this namespace the plain name means
// the fixture, which is why the tests reach the dialog through the alias D.
class Dlg321Registration : public AlignmentDocument {
protected:
    void SetUp() override
    {
        AlignmentDocument::SetUp();
        s_Now = 0;
        // The former source is kept for TearDown: the setting is shared by the whole program, and
        // later tests would otherwise run on the fake clock.
        m_OldClock = VtnSteadyClock::SetSource(&FakeNow);
    }
    void TearDown() override
    {
        VtnSteadyClock::SetSource(m_OldClock);
        AlignmentDocument::TearDown();
    }
    // The reference: a box of side 10 from the origin, not selected.
    DPolyhedron* AddBox()
    {
        auto* box = new DPolyhedron(meshfile::Cube(10.0));
        box->SetName(u"Box");
        m_Doc.CompInsert(box, 0, m_Doc.m_GroupMesh, 0);
        return box;
    }
    // The answer the fits must find: a turn about a skew axis through the box's centre (5, 5, 5),
    // then a shift. As the axis follows no side of the box, a fit that mixes up coordinates cannot
    // pass by luck.
    static Matrix3x4 Motion()
    {
        Matrix3x4 m;
        m.InitRot(GPointDouble(5, 5, 5), GVector3(1, -2, 3), 4.0, 1);
        m.t = m.t + GVector3(0.3, -0.2, 0.5);
        return m;
    }
    // Three couples on the top face, two on the face x = 10, one on the
    // face y = 10; departures where the motion's inverse puts the targets,
    // less the offset along the normals.
    void AddCouples(D& dlg, DComp* box, double offset = 0.0)
    {
        struct Target {
            GPointDouble p;
            GVector3 n;
        };
        // The six targets fix the six freedoms of a rigid motion: three on top settle the height
        // and two tilts, two on x = 10 settle x and the turn about z, and the last settles y.
        const Target targets[6] = {{{2, 2, 10}, {0, 0, 1}},  {{8, 3, 10}, {0, 0, 1}}, {{4, 8, 10}, {0, 0, 1}},
                                   {{10, 2, 3}, {1, 0, 0}},  {{10, 7, 6}, {1, 0, 0}}, {{5, 10, 4}, {0, 1, 0}}};
        Matrix3x4 inverse;
        inverse.InitInverse(Motion());
        for (const Target& t : targets) {
            // With offset -2 the first target (2, 2, 10) becomes (2, 2, 8), so the motion brings
            // that departure 2 below the face. With offset 0 it lands on the target itself.
            const GPointDouble shifted(t.p.x + offset * t.n.x, t.p.y + offset * t.n.y, t.p.z + offset * t.n.z);
            dlg.AddCouple(inverse * shifted, t.p, t.n, box);
        }
        dlg.UpdateCouplesDisplay();
    }
    VtnSteadyClock::Source m_OldClock = nullptr;
};

TEST_F(Dlg321Registration, SixCouplesOnThreeFacesOfABoxGiveTheMotion)
{
    DPolyhedron* box = AddBox();
    DCloud* part = AddCloud(u"Part", {{1, 1, 1}, {4, 5, 6}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    AddCouples(*dlg, box);
    // CheckNormals returns true when the normals call for a caution, so false is the good result.
    EXPECT_FALSE(dlg->CheckNormals(false)) << "a good 3-2-1 scheme";
    // The answer is queued before the click because the message box opens while the preview is
    // still running. The two escaped bytes are the degree sign in UTF-8.
    Script().AnswerMessageBox(IDOK, "Worst point is N\xC2\xB0");
    VtnDialogDriver d(*dlg);
    d.Click(TransformFrame::IDC_PREVIEW);
    // The matrix comes out of a fit, so the tolerance is wider than the helper's default of 1e-9.
    ExpectNear(dlg->m_Matrix, Motion(), 1e-4);
    ASSERT_EQ(Script().Messages().size(), 1u) << "the fit ran: no partial result";
    // rfind with position 0 tests that the text starts with these words; what follows them is left
    // open.
    EXPECT_EQ(dlg->WorstPoint().rfind("Worst point is N\xC2\xB0", 0), 0u) << dlg->WorstPoint();
    EXPECT_TRUE(d.Visible(D::IDC_REPORT));
    // The literal is split before the 1 because a hex escape takes every hex digit after it and
    // would swallow the 1.
    EXPECT_NE(dlg->m_ResultText.find("> Object n\xC2\xB0" "1 has moved less"), std::string::npos);
    // From here the dialog deletes itself when OK closes it, so release() must follow to keep the
    // unique_ptr from deleting it again. Neither dlg nor the driver may be used on the dialog
    // after the click.
    dlg->DeleteOnClose();
    d.Click(IDOK);
    dlg.release();
    EXPECT_TRUE(m_Doc.IsInTrash(part));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    const Matrix3x4 kept = D::KeptTransform();
    ExpectNear(kept, Motion(), 1e-4);
    CIniFile ini{VtnString(u"Dlg321Registration")};
    // The zero tolerance asks for the very same double: the stored text must lose nothing of the x
    // translation.
    EXPECT_NEAR(ini.Load(VtnString(u"Vect[0]"), 1e9, 5), kept.t.x, 0);
}

// The bunny package's mesh as the reference: three targets on faces
// looking up, two looking sideways, one looking forward, their departures
// where the inverse of the motion puts them.
TEST_F(Dlg321Registration, SixCouplesOnTheBunnyGiveTheMotion)
{
    const std::filesystem::path file = meshedit_test::BunnyModuleFile();
    if (file.empty())
        GTEST_SKIP() << "the bunny package is fetched by ./test.sh";
    GPolyhedron* mesh = meshedit_test::ReadBunnyMesh(file);
    ASSERT_NE(mesh, nullptr);
    auto* bunny = new DPolyhedron(mesh);
    bunny->SetName(u"Bunny");
    m_Doc.CompInsert(bunny, 0, m_Doc.m_GroupMesh, 0);
    AddCloud(u"Part", {{1, 1, 1}});

    // For each couple: the direction its face looks along and the direction
    // in which it lies farthest, so that the targets spread.
    const struct {
        GVector3 normal, spread;
    } wanted[6] = {{{0, 1, 0}, {1, 0, 0}},  {{0, 1, 0}, {-1, 0, 0}}, {{0, 1, 0}, {0, 0, 1}},
                   {{1, 0, 0}, {0, 1, 0}},  {{1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {0, 1, 0}}};
    Matrix3x4 inverse;
    inverse.InitInverse(Motion());
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    // Picks one triangle for each couple by scanning the whole mesh: the face must look along the
    // wanted normal, and among those the centre farthest along the spread direction wins. On a tie
    // the first one found stays.
    for (const auto& w : wanted) {
        GTriangle1* best = nullptr;
        // Lower than any real position, so the first face that qualifies is taken even when its
        // place along the spread direction is negative.
        double score = -1e300;
        GPointDouble centre;
        for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End(); ++it) {
            GTriangle1* t = *it;
            const GVector3 n = t->GetNormal(1);
            // For unit vectors the product is the cosine of the angle, so 0.97 lets through faces
            // within about 14 degrees of the wanted direction.
            if (n * w.normal < 0.97)
                continue;
            const GPointDouble c((t->m_Vertex[0]->x + t->m_Vertex[1]->x + t->m_Vertex[2]->x) / 3,
                                 (t->m_Vertex[0]->y + t->m_Vertex[1]->y + t->m_Vertex[2]->y) / 3,
                                 (t->m_Vertex[0]->z + t->m_Vertex[1]->z + t->m_Vertex[2]->z) / 3);
            const double along = c.x * w.spread.x + c.y * w.spread.y + c.z * w.spread.z;
            if (along > score) {
                score = along;
                best = t;
                centre = c;
            }
        }
        ASSERT_NE(best, nullptr);
        // The couple takes the triangle's own normal, not the wanted one, which may be some
        // degrees off the real face.
        dlg->AddCouple(inverse * centre, centre, best->GetNormal(1), bunny);
    }
    dlg->UpdateCouplesDisplay();
    Script().AnswerMessageBox(IDOK, "Worst point is N\xC2\xB0");
    VtnDialogDriver d(*dlg);
    d.Click(TransformFrame::IDC_PREVIEW);
    ExpectNear(dlg->m_Matrix, Motion(), 1e-4);
    d.Click(IDCANCEL);
}

// "Define" picked in a view along Z: a departure on the part's points, its
// target on the box's face nearest the eye (z = 0), three times; DEL drops
// the last couple and asks for it again; Escape ends.
class Dlg321RegistrationDefine : public Dlg321Registration, public ScriptedPicking {
protected:
    void TearDown() override
    {
        // The picking is attached to the document, so it lets go before the base fixture takes its
        // things down.
        Detach();
        Dlg321Registration::TearDown();
    }
};

TEST_F(Dlg321RegistrationDefine, ClickedCouplesTakeTheFaceNormal)
{
    AddBox();
    // The part lies at x = 14 to 18, clear of the box, which ends at x = 10, so a click on one
    // cannot hit the other. The fourth point serves the couple that is picked again after DEL.
    AddCloud(u"Part", {{14, 1, 0}, {14, 5, 0}, {14, 9, 0}, {18, 5, 0}});
    Attach(m_Doc);
    Frame();
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    const GPointDouble departures[3] = {{14, 1, 0}, {14, 5, 0}, {14, 9, 0}};
    const GPointDouble targets[3] = {{2, 2, 0}, {8, 3, 0}, {4, 8, 0}};
    // These clicks and keys only line up a script; it plays while the click on Define below runs
    // the picking. The script must therefore be complete, Escape included, before that click.
    for (int i = 0; i < 3; ++i) {
        Click(departures[i].x, departures[i].y, departures[i].z);
        Click(targets[i].x, targets[i].y, targets[i].z);
    }
    // Drops (14, 9, 0) to (4, 8, 0); the next two clicks put (18, 5, 0) to (4, 8, 0) in its place,
    // so the count ends at three again.
    Key(46);  // DEL: the third couple goes
    Click(18, 5, 0);
    Click(4, 8, 0);
    // Runs in the middle of the picking, the only time when the instruction shows and OK is
    // hidden; both are back to normal once Define returns.
    Meanwhile([&] {
        EXPECT_TRUE(d.Visible(D::IDC_INSTRUCTION));
        EXPECT_FALSE(d.Visible(IDOK)) << "the dialog waits for the picking";
    });
    Key(27);
    d.Click(D::IDC_DEFINE);
    ASSERT_EQ(dlg->CoupleCount(), 3u);
    EXPECT_FALSE(d.Visible(D::IDC_INSTRUCTION));
    EXPECT_TRUE(d.Visible(IDOK));
    const GPointDouble expected[3][2] = {{{14, 1, 0}, {2, 2, 0}}, {{14, 5, 0}, {8, 3, 0}}, {{18, 5, 0}, {4, 8, 0}}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        GPointDouble departure, target;
        GVector3 normal;
        ASSERT_TRUE(dlg->Couple(i, departure, target, normal));
        // A click goes through the view, so x and y are only close to the point aimed at. The
        // target's z and normal come from the face itself and are held to 1e-9.
        ExpectNear(departure, expected[i][0], 0.05);
        ExpectNear(target, expected[i][1], 0.05);
        EXPECT_NEAR(target.z, 0.0, 1e-9) << "on the face";
        // The outward normal of the box's bottom face, which points toward the eye.
        ExpectNear(GPointDouble(normal.x, normal.y, normal.z), GPointDouble(0, 0, -1), 1e-9);
    }
    d.Click(IDCANCEL);
}

// Departures 2 inside the faces, compensation radius 2 on the other side:
// the balls stand 2 below the targets and the fit keeps them there.
TEST_F(Dlg321Registration, CompensationOnTheOtherSide)
{
    DPolyhedron* box = AddBox();
    AddCloud(u"Part", {{1, 1, 1}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_COMPENS);
    EXPECT_TRUE(d.Visible(D::IDC_RADIUS));
    d.SetText(D::IDC_RADIUS, "2");
    d.Click(D::IDC_OTHER_SIDE);
    AddCouples(*dlg, box, -2.0);
    ASSERT_EQ(dlg->BallMarkers().size(), 6u);
    // The first target is at z = 10 with its normal along +z; radius 2 on the other side puts the
    // ball's centre at 10 - 2 = 8.
    EXPECT_NEAR(dlg->BallMarkers()[0]->m_Entity->z, 8.0, 1e-12);
    EXPECT_EQ(dlg->BallMarkers()[0]->m_PointSize, 4.0f);
    EXPECT_EQ(dlg->CoupleLines()[0]->m_ArrowCount, 0);
    Script().AnswerMessageBox(IDOK, "Worst point is N\xC2\xB0");
    d.Click(TransformFrame::IDC_PREVIEW);
    ExpectNear(dlg->m_Matrix, Motion(), 1e-4);
    // The second click switches the compensation off again: the balls go and each couple's line
    // gets back the arrow it lacked while they were shown.
    d.Click(D::IDC_COMPENS);
    EXPECT_TRUE(dlg->BallMarkers().empty());
    EXPECT_EQ(dlg->CoupleLines()[0]->m_ArrowCount, 1);
    d.Click(IDCANCEL);
}

// The rules of the target normals, couple by couple.
TEST_F(Dlg321Registration, NormalChecks)
{
    const GVector3 z(0, 0, 1), x(1, 0, 0), y(0, 1, 0);
    const double c25 = std::cos(25 * M_PI / 180), s25 = std::sin(25 * M_PI / 180);
    const GVector3 tilted25(s25, 0, c25), x45(std::sqrt(0.5), 0, std::sqrt(0.5));
    // A couple's place in the list decides its part: the first three belong to the first face, the
    // next two to the second and the sixth to the third. In the case with normals apart, x and y
    // are both square to z, but couples four and five must agree with each other.
    const struct {
        const char* what;
        std::vector<GVector3> normals;
        bool caution;
    } cases[] = {
        {"one face", {z, z, z}, false},
        {"the 3-2-1 scheme", {z, z, z, x, x, y}, false},
        {"second couple 25 degrees off", {z, tilted25}, true},
        {"third couple 25 degrees off", {z, z, tilted25}, true},
        {"second face 45 degrees from the first", {z, z, z, x45}, true},
        {"second face's normals apart", {z, z, z, x, y}, true},
        {"third face along the second", {z, z, z, x, x, x}, true},
        {"a seventh couple is not checked", {z, z, z, x, x, y, z}, false},
    };
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One dialog serves all cases, so the couples of the previous case are taken out first.
        while (dlg->CoupleCount() > 0)
            dlg->RemoveLastCouple();
        for (const GVector3& n : c.normals)
            dlg->AddCouple(GPointDouble(0, 0, 0), GPointDouble(1, 1, 1), n, nullptr);
        // The beep log keeps growing from case to case, so only its growth tells whether this case
        // beeped.
        const size_t beeps = m_Backend->Beeps().size();
        EXPECT_EQ(dlg->CheckNormals(true), c.caution);
        // The last case follows one that raised the caution, so it also shows that a good set of
        // normals hides it again.
        EXPECT_EQ(VtnDialogDriver(*dlg).Visible(D::IDC_CAUTION), c.caution);
        EXPECT_EQ(m_Backend->Beeps().size() > beeps, c.caution);
    }
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

TEST_F(Dlg321Registration, NoCoupleAsksForThemOneCoupleTranslates)
{
    AddCloud(u"Part", {{1, 1, 1}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    Script().AnswerMessageBox(IDOK, "You must first define your new 3-2-1 registration.");
    d.Click(TransformFrame::IDC_PREVIEW);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 0u);
    // Leaves a rotation in the matrix beforehand, so the check below proves that a single couple
    // replaces it with a pure translation.
    dlg->m_Matrix.InitRotZ(GPointDouble(0, 0, 0), 1.0);
    dlg->AddCouple(GPointDouble(0, 0, 0), GPointDouble(1, 2, 3), GVector3(0, 0, 1), nullptr);
    dlg->UpdateCouplesDisplay();
    d.Click(TransformFrame::IDC_PREVIEW);
    ExpectNear(dlg->m_Matrix, Matrix3x4(GVector3(1, 2, 3)));
    // The couple shifts everything by (1, 2, 3), a length of sqrt(1 + 4 + 9) = 3.741657, which the
    // report gives as the bound for the part's only point.
    EXPECT_NE(dlg->m_ResultText.find("DX1,DY2,DZ3\r\n> Object n\xC2\xB0" "1 has moved less\r\n   than: 3.741657"),
              std::string::npos)
        << dlg->m_ResultText;
    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 0u);
}

// A selected target gets no copy and stays; the other component moves.
TEST_F(Dlg321Registration, SelectedTargetStays)
{
    DPolyhedron* box = AddBox();
    // The box is selected before the part, so the part is number 2 in the report although it is
    // the only component that moves.
    m_Doc.SelectionInsert(box);
    DCloud* part = AddCloud(u"Part", {{1, 1, 1}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    dlg->AddCouple(GPointDouble(0, 0, 0), GPointDouble(0, 0, 10), GVector3(0, 0, 1), box);
    dlg->UpdateCouplesDisplay();
    VtnDialogDriver d(*dlg);
    d.Click(TransformFrame::IDC_PREVIEW);
    EXPECT_TRUE(box->IsVisible(nullptr));
    EXPECT_EQ(dlg->m_Frame.m_ResultComps.m_Count, 1u);
    EXPECT_NE(dlg->m_ResultText.find("Object n\xC2\xB0" "2"), std::string::npos) << "numbered in the selection";
    dlg->DeleteOnClose();
    d.Click(IDOK);
    dlg.release();
    EXPECT_EQ(box->m_Parent, m_Doc.m_GroupMesh);
    EXPECT_TRUE(m_Doc.IsInTrash(part));
}

// A kept transform replayed and reversed; opening in replay mode shows its
// report, hides Define and clears "Save matrix"; a reverse replay leaves
// the kept transform as it was.
TEST_F(Dlg321Registration, ReplayAndReverseReplayReadTheKeptKeys)
{
    // The keys are written before the dialog starts because it reads them on opening: m_Replay at
    // 2 opens it in replay mode, and m_SaveMatrix at 1 is the state that New brings back.
    CIniFile ini{VtnString(u"Dlg321Registration")};
    Matrix3x4 kept = Motion();
    ini.Save(VtnString(u""), kept, 5);
    ini.Save(VtnString(u"m_Replay"), 2, 5);
    ini.Save(VtnString(u"m_SaveMatrix"), 1, 5);
    DCloud* part = AddCloud(u"Part", {{1, 2, 3}});
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        VtnDialogDriver d(*dlg);
        EXPECT_FALSE(d.Visible(D::IDC_DEFINE));
        EXPECT_FALSE(d.Visible(D::IDC_COMPENS));
        EXPECT_FALSE(d.Enabled(TransformFrame::IDC_SAVE_MATRIX));
        // The stored state is 1, yet the box shows 0 and is disabled during a replay; New then
        // returns it to 1.
        EXPECT_EQ(d.Check(TransformFrame::IDC_SAVE_MATRIX), 0);
        EXPECT_TRUE(d.Visible(D::IDC_REPORT));
        EXPECT_NE(dlg->m_ResultText.find("Transformation of all selection"), std::string::npos);
        d.Click(D::IDC_NEW);
        EXPECT_EQ(d.Check(TransformFrame::IDC_SAVE_MATRIX), 1) << "the state before the replay comes back";
        EXPECT_TRUE(d.Visible(D::IDC_DEFINE));
        d.Click(D::IDC_REPLAY_REVERSE);
        dlg->DeleteOnClose();
        d.Click(IDOK);
        dlg.release();
    }
    Matrix3x4 inverse;
    inverse.InitInverse(Motion());
    // The source has gone to the trash, so the moved copy is the group's only child.
    ASSERT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 1u);
    ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(0)), inverse * GPointDouble(1, 2, 3));
    // "Save matrix" was ticked again by New, yet the reversed transform has not replaced the kept
    // one.
    ExpectNear(D::KeptTransform(), Motion());
    EXPECT_TRUE(m_Doc.IsInTrash(part));
    // A second dialog replays the kept transform forward, which shows that it is still usable
    // after the reverse run.
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_REPLAY);
    d.Click(TransformFrame::IDC_PREVIEW);
    ExpectNear(dlg->m_Matrix, Motion());
    d.Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test

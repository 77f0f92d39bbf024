// "Align axis" on a document in memory: the transform of one, two and three
// couples, the reverse, the report, the couples picked in a view (with the
// DEL rules), the OK road and its settings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/commands/alignment/DlgAlign.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"

namespace alignment_test {
namespace {

using D = ::DlgAlign;

class DlgAlign : public AlignmentDocument, public ScriptedPicking {
protected:
    void TearDown() override
    {
        Detach();
        AlignmentDocument::TearDown();
    }
    // A known rigid motion: 40 degrees about (1, 2, 2) through (3, -1, 0),
    // then moved by (5, 1, -2).
    static Matrix3x4 Motion()
    {
        Matrix3x4 m;
        m.InitRot(GPointDouble(3, -1, 0), GVector3(1, 2, 2), 40.0, 1);
        m.t = m.t + GVector3(5, 1, -2);
        return m;
    }
};

TEST_F(DlgAlign, OneTwoAndThreeCouplesFromAKnownMotionGiveIt)
{
    const Matrix3x4 m = Motion();
    const GPointDouble d[3] = {{1, 0, 0}, {4, 1, 0}, {2, 3, 1}};
    // One couple: the translation of d0 onto its image.
    Matrix3x4 one(GVector3((m * d[0]).x - d[0].x, (m * d[0]).y - d[0].y, (m * d[0]).z - d[0].z));
    for (int couples = 1; couples <= 3; ++couples) {
        SCOPED_TRACE(couples);
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        for (int i = 0; i < couples; ++i)
            dlg->SetCouple(i, d[i], m * d[i]);
        ASSERT_TRUE(dlg->ComputeMatrix());
        if (couples == 1) {
            ExpectNear(dlg->m_Matrix, one);
        } else if (couples == 2) {
            // d0 onto its image, the direction d0 d1 onto the image's.
            ExpectNear(dlg->m_Matrix * d[0], m * d[0]);
            const GPointDouble a = dlg->m_Matrix * d[1], b = m * d[1], o = m * d[0];
            const GVector3 u(a.x - o.x, a.y - o.y, a.z - o.z), v(b.x - o.x, b.y - o.y, b.z - o.z);
            EXPECT_NEAR((u ^ v).Norm(), 0.0, 1e-9);
            EXPECT_GT(u * v, 0.0);
        } else {
            ExpectNear(dlg->m_Matrix, m);
        }
        // Reversed, the couples give the inverse.
        VtnDialogDriver(*dlg).Click(D::IDC_REVERSE);
        ASSERT_TRUE(dlg->ComputeMatrix());
        if (couples == 3) {
            Matrix3x4 inverse;
            inverse.InitInverse(m);
            ExpectNear(dlg->m_Matrix, inverse);
        }
        VtnDialogDriver(*dlg).Click(IDCANCEL);
    }
}

TEST_F(DlgAlign, NoCoupleOrACoupleOfOnePointBeepsOnPreview)
{
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(TransformFrame::IDC_PREVIEW);
    dlg->SetCouple(0, GPointDouble(1, 1, 1), GPointDouble(1, 1, 1));
    d.Click(TransformFrame::IDC_PREVIEW);
    EXPECT_EQ(m_Backend->Beeps().size(), 2u);
    EXPECT_TRUE(dlg->m_Frame.m_ResultComps.m_Count == 0);
    d.Click(IDCANCEL);
}

// A translation (1, 2, 3) of two components in place: the exact report with
// one line per object; with copies, no object lines.
TEST_F(DlgAlign, ReportOfATranslation)
{
    AddCloud(u"A", {{0, 0, 0}, {1, 0, 0}});
    AddCloud(u"B", {{5, 5, 5}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    dlg->SetCouple(0, GPointDouble(0, 0, 0), GPointDouble(1, 2, 3));
    d.Click(TransformFrame::IDC_PREVIEW);
    const std::string head =
        "Transformation of all selection \r\n=======================\r\n> Roll (around X): 0 degrees\r\n"
        "> Pitch (around Y): 0 degrees\r\n> Yaw (around Z): 0 degrees.\r\n> Translation: \r\n   DX1,DY2,DZ3";
    const std::string object = "has moved less\r\n   than: 3.741657";
    EXPECT_EQ(dlg->m_Report, head + "\r\n> Object n\xC2\xB0" "1 " + object + "\r\n> Object n\xC2\xB0" "2 " + object);
    EXPECT_TRUE(d.Visible(D::IDC_REPORT));
    EXPECT_EQ(dlg->m_Frame.m_ResultComps.m_Count, 2u) << "showing the report keeps the preview";
    EXPECT_EQ(d.Text(D::IDC_REPORT).find('\r'), std::string::npos) << "the edit shows plain line ends";
    d.Click(TransformFrame::IDC_COPY);
    d.Click(TransformFrame::IDC_PREVIEW);
    EXPECT_EQ(dlg->m_Report, head);
    d.Click(IDCANCEL);
}

TEST_F(DlgAlign, OkWithAnEmptySelectionBeepsSavesAndLeavesNoStep)
{
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    dlg->DeleteOnClose();
    D* raw = dlg.release();
    raw->SetCouple(0, GPointDouble(0, 0, 0), GPointDouble(1, 0, 0));
    VtnDialogDriver(*raw).Click(IDOK);  // deletes the dialog
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u);
    CIniFile ini{VtnString(u"DlgAlign")};
    EXPECT_EQ(ini.Load(VtnString(u"OKLine1"), 0L, 5), 1L);
    EXPECT_NEAR(ini.Load(VtnString(u"m_Line1_P2.xx"), 0.0, 5), 1.0, 0);
}

// OK without Preview applies in place as one step; the couples come back
// at the next opening, and a couple not defined again keeps its settings.
TEST_F(DlgAlign, OkAppliesAndTheCouplesComeBack)
{
    DCloud* a = AddCloud(u"A", {{0, 0, 0}});
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        dlg->SetCouple(0, GPointDouble(0, 0, 0), GPointDouble(1, 0, 0));
        dlg->SetCouple(1, GPointDouble(1, 0, 0), GPointDouble(2, 0, 0));
        dlg->SetCouple(2, GPointDouble(0, 1, 0), GPointDouble(1, 1, 0));
        dlg->DeleteOnClose();
        VtnDialogDriver(*dlg.release()).Click(IDOK);
    }
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    EXPECT_TRUE(m_Doc.IsInTrash(a));
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        GPointDouble dep, tgt;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(dlg->Couple(i, dep, tgt)) << i;
        dlg->DeleteCouple(1);
        dlg->DeleteCouple(2);
        dlg->SetCouple(0, GPointDouble(0, 0, 0), GPointDouble(7, 0, 0));
        dlg->DeleteOnClose();
        VtnDialogDriver(*dlg.release()).Click(IDOK);
    }
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    GPointDouble dep, tgt;
    ASSERT_TRUE(dlg->Couple(0, dep, tgt));
    EXPECT_NEAR(tgt.x, 7.0, 0);
    EXPECT_TRUE(dlg->Couple(2, dep, tgt)) << "couple 3 keeps its earlier settings";
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

// The couples picked in a view seen from above. DEL at the first prompt
// with three couples removes couple 3 and asks for it again; with couples
// 1 and 2 only, it does nothing.
TEST_F(DlgAlign, PickedCouplesAndTheDelRules)
{
    // Something to frame: the clicks land in a view of the area.
    AddCloud(u"Area", {{-1, -1, 0}, {3, 12, 0}}, false);
    Attach(m_Doc);
    Frame();
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    Click(0, 0);
    Click(1, 0);
    Click(0, 1);
    Click(1, 1);
    Click(0, 2);
    Click(1, 2);
    d.Click(D::IDC_DEFINE);
    GPointDouble dep, tgt;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dlg->Couple(i, dep, tgt)) << i;
        EXPECT_NEAR(dep.x, 0.0, 0.05);
        EXPECT_NEAR(tgt.x, 1.0, 0.05);
        EXPECT_NEAR(tgt.y, double(i), 0.05);
    }
    EXPECT_TRUE(d.Visible(IDOK));
    EXPECT_FALSE(d.Visible(D::IDC_PROMPT));
    // DEL, then couple 3 again, Enter.
    Key(46);
    Click(0, 3);
    Click(1, 3);
    d.Click(D::IDC_DEFINE);
    ASSERT_TRUE(dlg->Couple(2, dep, tgt));
    EXPECT_NEAR(tgt.y, 3.0, 0.05);
    ASSERT_TRUE(dlg->Couple(0, dep, tgt));
    EXPECT_NEAR(tgt.y, 0.0, 0.05);
    // Couple 1 again at the first prompts; entering couple 2 drops 2 and 3;
    // DEL there removes couple 1 too; Escape ends.
    Click(0, 5);
    Click(2, 5);
    Key(8);
    Key(27);
    d.Click(D::IDC_DEFINE);
    EXPECT_FALSE(dlg->Couple(0, dep, tgt));
    EXPECT_FALSE(dlg->Couple(1, dep, tgt));
    EXPECT_FALSE(dlg->Couple(2, dep, tgt));
    // Two couples, then DEL at the first prompt: nothing changes.
    for (int i = 0; i < 2; ++i) {
        Click(0, 10 + i);
        Click(1, 10 + i);
    }
    Key(27);
    d.Click(D::IDC_DEFINE);
    Key(46);
    Key(27);
    d.Click(D::IDC_DEFINE);
    EXPECT_TRUE(dlg->Couple(0, dep, tgt));
    EXPECT_TRUE(dlg->Couple(1, dep, tgt));
    EXPECT_FALSE(dlg->Couple(2, dep, tgt));
    d.Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test

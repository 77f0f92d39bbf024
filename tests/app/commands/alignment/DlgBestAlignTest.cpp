// "Best align N points" on a document in memory: pairs from a known motion,
// the reverse, the probe compensation on picked normals, the pairs kept in
// the settings, the OK road.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/alignment/DlgBestAlign.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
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

using D = ::DlgBestAlign;

class DlgBestAlign : public AlignmentDocument, public ScriptedPicking {
protected:
    void TearDown() override
    {
        Detach();
        AlignmentDocument::TearDown();
    }
    static Matrix3x4 Motion()
    {
        Matrix3x4 m;
        m.InitRot(GPointDouble(1, 1, 0), GVector3(0, 1, 1), 25.0, 1);
        m.t = m.t + GVector3(2, -1, 0.5);
        return m;
    }
    static GPointDouble Target(const D& dlg, size_t i)
    {
        const GMultiLine& line = *dlg.PairLines()[i]->m_Entity;
        const GVertex* v = line.GetVertex(line.GetNumber() - 1);
        return GPointDouble(v->x, v->y, v->z);
    }
};

TEST_F(DlgBestAlign, ThreePairsFromAKnownMotionGiveItAndReverseTheInverse)
{
    AddCloud(u"Part", {{0, 0, 0}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    const GPointDouble d[3] = {{0, 0, 0}, {3, 0, 1}, {0, 2, -1}};
    for (const GPointDouble& p : d)
        dlg->AddPair(p, Motion() * p);
    dlg->ShowPairs();
    VtnDialogDriver dr(*dlg);
    dr.Click(TransformFrame::IDC_PREVIEW);
    ExpectNear(dlg->m_Matrix, Motion(), 1e-9);
    EXPECT_EQ(dlg->m_ResultText.rfind("Transformation of all selection \r\n=======================\r\n> Roll", 0), 0u);
    EXPECT_NE(dlg->m_ResultText.find("> Object n\xC2\xB0" "1 has moved less"), std::string::npos);
    EXPECT_TRUE(dr.Visible(D::IDC_REPORT));
    dr.Click(D::IDC_REVERSE);
    dr.Click(TransformFrame::IDC_PREVIEW);
    Matrix3x4 inverse;
    inverse.InitInverse(Motion());
    ExpectNear(dlg->m_Matrix, inverse, 1e-9);
    // One pair (reversed: from the image back): the translation, whatever
    // came before.
    while (dlg->PairCount() > 1)
        dlg->RemoveLastPair();
    dlg->ShowPairs();
    dr.Click(TransformFrame::IDC_PREVIEW);
    const GPointDouble t = Motion() * d[0];
    ExpectNear(dlg->m_Matrix, Matrix3x4(GVector3(d[0].x - t.x, d[0].y - t.y, d[0].z - t.z)), 1e-12);
    dr.Click(IDCANCEL);
}

// Pairs picked on a plane mesh seen from above: each has a normal, so the
// compensation is offered; radius 2 moves the targets 2 along the normal
// (-2 on the other side), balls of diameter 4 mark them, no arrowheads.
TEST_F(DlgBestAlign, CompensationOnPickedNormals)
{
    auto* plane = new DPolyhedron(meshfile::MeshFrom({0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}, {0, 1, 2, 0, 2, 3}));
    m_Doc.CompInsert(plane, 0, m_Doc.m_GroupMesh, 0);
    Attach(m_Doc);
    Frame();
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    EXPECT_FALSE(d.Enabled(D::IDC_COMPENSATE));
    for (int i = 0; i < 3; ++i) {
        Click(2 + i, 2);
        Click(2 + i, 6);
    }
    Key(13);
    d.Click(D::IDC_DEFINE);
    ASSERT_EQ(dlg->PairCount(), 3u);
    EXPECT_FALSE(dlg->PairsFromSettings());
    ASSERT_TRUE(d.Enabled(D::IDC_COMPENSATE)) << "every target has a normal";
    d.Click(D::IDC_COMPENSATE);
    EXPECT_TRUE(d.Visible(D::IDC_RADIUS));
    d.SetText(D::IDC_RADIUS, "2");
    ASSERT_EQ(dlg->BallMarkers().size(), 3u);
    const double up = Target(*dlg, 0).z;
    EXPECT_NEAR(std::fabs(up), 2.0, 1e-6);
    EXPECT_EQ(dlg->BallMarkers()[0]->m_PointSize, 4.0f);
    EXPECT_EQ(dlg->PairLines()[0]->m_ArrowCount, 0);
    d.Click(D::IDC_OTHER_SIDE);
    EXPECT_NEAR(Target(*dlg, 0).z, -up, 1e-6);
    d.Click(D::IDC_COMPENSATE);
    EXPECT_TRUE(dlg->BallMarkers().empty());
    EXPECT_NEAR(Target(*dlg, 0).z, 0.0, 1e-6);
    d.Click(IDCANCEL);
}

// OK stores the displayed pairs; the next opening rebuilds them, and only
// as many as the keys hold whatever "Nb_Matching" says.
TEST_F(DlgBestAlign, StoredPairsRoundTrip)
{
    AddCloud(u"Part", {{0, 0, 0}});
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        dlg->AddPair(GPointDouble(0, 0, 0), GPointDouble(1, 2, 3));
        dlg->AddPair(GPointDouble(1, 0, 0), GPointDouble(2, 2, 3));
        dlg->ShowPairs();
        dlg->DeleteOnClose();
        VtnDialogDriver(*dlg.release()).Click(IDOK);
    }
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    CIniFile ini{VtnString(u"DlgBestAlign")};
    EXPECT_EQ(ini.Load(VtnString(u"Nb_Matching"), 0L, 5), 2L);
    EXPECT_NEAR(ini.Load(VtnString(u"Line1P1.xx"), 0.0, 5), 2.0, 0);
    ini.Save(VtnString(u"Nb_Matching"), 1000000, 5);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    EXPECT_EQ(dlg->PairCount(), 2u);
    EXPECT_TRUE(dlg->PairsFromSettings());
    ASSERT_EQ(dlg->PairLines().size(), 2u);
    ExpectNear(Target(*dlg, 1), GPointDouble(2, 2, 3));
    EXPECT_FALSE(VtnDialogDriver(*dlg).Enabled(D::IDC_COMPENSATE)) << "no normals from the settings";
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

// Without a pair: Preview beeps, OK closes silently and keeps the stored
// pairs.
TEST_F(DlgBestAlign, NoPair)
{
    CIniFile ini{VtnString(u"DlgBestAlign")};
    ini.Save(VtnString(u"Nb_Matching"), 0, 5);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(TransformFrame::IDC_PREVIEW);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    dlg->DeleteOnClose();
    d.Click(IDOK);
    dlg.release();
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u);
}

}  // namespace
}  // namespace alignment_test

// "Best fit registration" on a document in memory: the opening rules, a
// cloud fitted onto a mesh with its report and kept transform, the matrix
// file of three entities, the replays, a failed computation and the probe
// ball markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/alignment/DlgBestFit.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/VtnSteadyClock.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

namespace alignment_test {
namespace {

using D = ::DlgBestFit;

int64_t s_Now = 0;
int64_t FakeNow() { return ++s_Now; }

// A bumpy height field without a symmetry a fit could slide along.
double Height(double x, double y)
{
    return 0.08 * std::sin(5 * x) * std::cos(4 * y) + 0.05 * std::cos(7 * x + 2 * y) + 0.1 * x * x;
}

class DlgBestFit : public AlignmentDocument {
protected:
    void SetUp() override
    {
        AlignmentDocument::SetUp();
        s_Now = 0;
        m_OldClock = VtnSteadyClock::SetSource(&FakeNow);
    }
    void TearDown() override
    {
        VtnSteadyClock::SetSource(m_OldClock);
        AlignmentDocument::TearDown();
    }
    // The field over [0, 1]^2 as n x n cells (2 n^2 triangles), selected.
    DPolyhedron* AddField(int n, const char16_t* name = u"Field")
    {
        std::vector<double> xyz;
        std::vector<int32_t> index;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double x = double(i) / n, y = double(j) / n;
                xyz.insert(xyz.end(), {x, y, Height(x, y)});
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                index.insert(index.end(), {a, b, d, a, d, c});
            }
        auto* comp = new DPolyhedron(meshfile::MeshFrom(xyz, index));
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // Points of the field moved by m, selected.
    DCloud* AddScan(const Matrix3x4& m, double x0 = 0.1, double x1 = 0.9)
    {
        std::vector<GPointDouble> points;
        for (int j = 0; j < 40; ++j)
            for (int i = 0; i < 40; ++i) {
                const double x = x0 + (x1 - x0) * i / 39, y = 0.1 + 0.8 * j / 39;
                points.push_back(m * GPointDouble(x, y, Height(x, y)));
            }
        return AddCloud(u"Scan", points);
    }
    static Matrix3x4 Small()
    {
        Matrix3x4 m;
        m.InitRot(GPointDouble(0.5, 0.5, 0), GVector3(0.3, 0.2, 1), 2.0, 1);
        m.t = m.t + GVector3(0.02, -0.015, 0.01);
        return m;
    }
    VtnSteadyClock::Source m_OldClock = nullptr;
};

// A mesh and a cloud: element n°1 does not move, element n°2 is fitted back
// onto the field; OK keeps entity 1's transform; a reverse replay after it
// brings the cloud back.
TEST_F(DlgBestFit, CloudOntoMeshReportAndKeptTransform)
{
    AddField(30);
    DCloud* scan = AddScan(Small());
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(dlg->m_Replay, D::ReplayNone);
    EXPECT_TRUE(d.Enabled(D::IDC_COMPENSATE)) << "the reference is a mesh";
    EXPECT_FALSE(d.Enabled(D::IDC_NO_ATTRACTION)) << "one surface only";
    d.Click(D::IDC_ON_FIRST);
    d.Click(TransformFrame::IDC_PREVIEW);
    ASSERT_EQ(dlg->Matrices().m_Count, 2u);
    Matrix3x4 back;
    back.InitInverse(Small());
    ExpectNear(*dlg->Matrices().GetAt(1), back, 2e-3);
    const std::string& r = dlg->m_ResultText;
    EXPECT_EQ(r.rfind("Transformation of element n\xC2\xB0" "1 :\r\n=========================\r\n> No movement\r\n"
                      "> Best fit mean error: 0\r\n> Best fit standard deviation: 0\r\n\r\n"
                      "Transformation of element n\xC2\xB0" "2 :\r\n=========================\r\n> Roll (around X): ",
                      0),
              0u)
        << r;
    EXPECT_NE(r.find("> Object n\xC2\xB0" "2 has moved less\r\n   than: "), std::string::npos);
    EXPECT_EQ(dlg->m_Frame.m_ResultComps.m_Count, 1u) << "the reference gets no copy";
    const Matrix3x4 fitted = *dlg->Matrices().GetAt(1);
    dlg->DeleteOnClose();
    d.Click(IDOK);
    dlg.release();
    EXPECT_TRUE(m_Doc.IsInTrash(scan));
    ExpectNear(D::KeptTransform(), fitted, 1e-12);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);

    DCloud* moved = dynamic_cast<DCloud*>(m_Doc.m_GroupCloud->m_Children.GetAt(0));
    ASSERT_NE(moved, nullptr);
    const GPointDouble before = First(moved);
    m_Doc.SelectionClear();
    m_Doc.SelectionInsert(moved);
    std::unique_ptr<D> replay = D::Start(m_Doc);
    VtnDialogDriver r2(*replay);
    EXPECT_FALSE(r2.Enabled(D::IDC_NEW)) << "one entity: replay only";
    r2.Click(D::IDC_REPLAY_REVERSE);
    replay->DeleteOnClose();
    r2.Click(IDOK);
    replay.release();
    Matrix3x4 inverse;
    inverse.InitInverse(fitted);
    ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(0)), inverse * before, 1e-6);  // float points
}

// A mesh and a point component: replay mode, "Compute new best fit"
// disabled; both move by the kept transform.
TEST_F(DlgBestFit, OtherKindsOpenInReplayMode)
{
    CIniFile ini{VtnString(u"DlgBestFit")};
    Matrix3x4 kept(GVector3(1, 0, 0));
    ini.Save(VtnString(u""), kept, 5);
    DPolyhedron* field = AddField(4);
    auto* point = new DPoint(GPointDouble(5, 5, 5));
    m_Doc.CompInsert(point, 0, m_Doc.m_GroupContour, 0);
    m_Doc.SelectionInsert(point);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(dlg->m_Replay, D::ReplayPrevious);
    EXPECT_FALSE(d.Enabled(D::IDC_NEW));
    EXPECT_NE(dlg->m_ResultText.find("DX1,DY0,DZ0"), std::string::npos) << "the kept transform at once";
    dlg->DeleteOnClose();
    d.Click(IDOK);
    dlg.release();
    EXPECT_TRUE(m_Doc.IsInTrash(field));
    EXPECT_TRUE(m_Doc.IsInTrash(point));
}

// A cloud first: no compensation, a stored type 2 becomes 0.
TEST_F(DlgBestFit, CloudFirstDisablesCompensation)
{
    CIniFile ini{VtnString(u"DlgBestFit")};
    ini.Save(VtnString(u"m_Together"), 2, 5);
    ini.Save(VtnString(u"m_SurfOrient"), 0, 5);
    AddScan(Matrix3x4());
    AddField(4);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(dlg->m_Together, D::AllTogether);
    EXPECT_FALSE(d.Enabled(D::IDC_COMPENSATE));
    EXPECT_EQ(dlg->m_SurfOrient, 1);
    d.Click(IDCANCEL);
}

// Three entities with "Save matrix": sections "MATRIX" and "MATRIX2" only,
// the file emptied first.
TEST_F(DlgBestFit, ThreeEntitiesWriteTwoSections)
{
    AddField(30);
    AddScan(Small(), 0.1, 0.6);
    Matrix3x4 other(GVector3(0.01, 0.02, -0.01));
    AddScan(other, 0.4, 0.9);
    const std::string path = m_Dir + "/fit.mat";
    {
        std::ofstream old(path);
        old << "[OLD]\r\nkey=1\r\n";
    }
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_ON_FIRST);
    d.Click(TransformFrame::IDC_SAVE_MATRIX);
    dlg->m_Frame.m_MatrixFile = path;
    dlg->DeleteOnClose();
    d.Click(IDOK);
    dlg.release();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    EXPECT_EQ(s.find("[OLD]"), std::string::npos);
    EXPECT_EQ(s.rfind("[MATRIX]\r\nMat[1][1]=", 0), 0u) << s;
    EXPECT_NE(s.find("\r\n[MATRIX2]\r\nMat[1][1]="), std::string::npos);
    EXPECT_EQ(s.find("MATRIX3"), std::string::npos);
    EXPECT_EQ(std::count(s.begin(), s.end(), '='), 24);
}

// A computation that fails stores nothing: no kept transform, no stored
// system, no file; OK beeps and closes.
TEST_F(DlgBestFit, FailedComputationStoresNothing)
{
    AddField(4);
    DCloud* scan = AddScan(Small());
    // One entity looks prepared, the other not: the list is refused.
    int busy = 0;
    scan->m_Entity->m_Attachment = &busy;
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_ON_FIRST);
    d.Click(TransformFrame::IDC_UPDATE_COORDSYS);
    d.Click(TransformFrame::IDC_SAVE_MATRIX);
    dlg->m_Frame.m_MatrixFile = m_Dir + "/never.mat";
    Script().AnswerMessageBox(IDOK);
    dlg->DeleteOnClose();
    d.Click(IDOK);
    dlg.release();
    scan->m_Entity->m_Attachment = nullptr;
    ASSERT_EQ(Script().Messages().size(), 1u);
    EXPECT_EQ(Script().Messages()[0].text, "Invalid component list for best fit computation");
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    CIniFile ini{VtnString(u"DlgBestFit")};
    EXPECT_EQ(ini.Load(VtnString(u"Vect[0]"), -7.0, 5), -7.0);
    EXPECT_FALSE(std::ifstream(m_Dir + "/never.mat").good());
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 0u);
}

// Compensation on a mesh of 25 triangles: markers on triangles 0, 10, 20,
// at the radius along their normals; a new radius moves them at once.
TEST_F(DlgBestFit, BallMarkersOnEveryTenthTriangle)
{
    // A strip of 25 triangles over unit cells along X.
    std::vector<double> xyz;
    std::vector<int32_t> index;
    for (int i = 0; i <= 13; ++i)
        xyz.insert(xyz.end(), {double(i), 0, 0, double(i), 1, 0});
    for (int t = 0; t < 25; ++t) {
        const int i = t / 2, b = 2 * i, top = 2 * i + 1;
        if (t % 2 == 0)
            index.insert(index.end(), {b, b + 2, top});
        else
            index.insert(index.end(), {b + 2, top + 2, top});
    }
    auto* strip = new DPolyhedron(meshfile::MeshFrom(xyz, index));
    m_Doc.CompInsert(strip, 0, m_Doc.m_GroupMesh, 0);
    m_Doc.SelectionInsert(strip);
    AddCloud(u"Probe", {{0, 0, 1}, {1, 1, 1}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_COMPENSATE);
    EXPECT_TRUE(d.Visible(D::IDC_RADIUS));
    d.SetText(D::IDC_RADIUS, "2");
    ASSERT_EQ(dlg->BallMarkers().m_Count, 3u) << strip->m_Entity->m_Triangles.GetCount();
    const double xs[3] = {1.0 / 3, 16.0 / 3, 31.0 / 3};  // centres of triangles 0, 10, 20
    for (int k = 0; k < 3; ++k) {
        DPoint* marker = dlg->BallMarkers().GetAt(k);
        EXPECT_NEAR(marker->m_Entity->x, xs[k], 1e-9);
        EXPECT_NEAR(std::fabs(marker->m_Entity->z), 2.0, 1e-9);
        EXPECT_EQ(marker->m_PointSize, 4.0f);
    }
    d.SetText(D::IDC_RADIUS, "0");
    EXPECT_EQ(dlg->BallMarkers().m_Count, 0u);
    d.Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test

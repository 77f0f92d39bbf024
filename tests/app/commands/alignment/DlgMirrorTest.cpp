// "Mirror" on a document in memory: point, axis and plane mirrors with
// their presets, the mirrored copy, refused coinciding points and the
// settings kept per type.
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/alignment/DlgMirror.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"

namespace alignment_test {
namespace {

using D = ::DlgMirror;

class DlgMirror : public AlignmentDocument, public ScriptedPicking {
protected:
    void TearDown() override
    {
        Detach();
        AlignmentDocument::TearDown();
    }
};

TEST_F(DlgMirror, PresetsOfAxesAndPlanes)
{
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    EXPECT_FALSE(d.Visible(D::IDC_PRESET_1));
    EXPECT_EQ(d.Text(D::IDC_DEFINE), "Define point");
    const GPointDouble p(1, 2, 3);
    d.Click(D::IDC_AXIS);
    EXPECT_EQ(d.Text(D::IDC_PRESET_2), "OY axis");
    EXPECT_EQ(d.Text(D::IDC_DEFINE), "Define axis");
    d.Click(D::IDC_PRESET_2);
    ExpectNear(dlg->Mirror() * p, GPointDouble(-1, 2, -3));
    EXPECT_EQ(dlg->AxisDisplay()->m_Entity->GetNumber(), 2u);
    d.Click(D::IDC_PLANE);
    EXPECT_EQ(d.Text(D::IDC_PRESET_3), "XoY plane");
    EXPECT_EQ(dlg->AxisDisplay()->m_Entity->GetNumber(), 0u);
    d.Click(D::IDC_PRESET_3);
    ExpectNear(dlg->Mirror() * p, GPointDouble(1, 2, -3));
    EXPECT_EQ(dlg->PlaneDisplay()->m_Entity->GetNumber(), 4u) << "a closed triangle";
    d.Click(D::IDC_PRESET_1);
    ExpectNear(dlg->Mirror() * p, GPointDouble(-1, 2, 3));
    d.Click(D::IDC_POINT);
    dlg->m_MirPt = GPointDouble(1, 1, 1);
    ExpectNear(dlg->Mirror() * p, GPointDouble(1, 0, -1));
    d.Click(IDCANCEL);
}

// Through a point with copy: the source and a copy "Copy <name>"; the
// settings of the other types keep their values, "m_WithCopy" is never
// written.
TEST_F(DlgMirror, PointMirrorWithCopyAndTheSettings)
{
    CIniFile ini{VtnString(u"DlgMirror")};
    ini.Save(VtnString(u"m_MirLineP0.xx"), 42.0, 5);
    DCloud* a = AddCloud(u"A", {{2, 0, 0}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_WITH_COPY);
    dlg->DeleteOnClose();
    d.Click(IDOK);
    dlg.release();
    EXPECT_EQ(Names(m_Doc.m_GroupCloud), (std::vector<std::string>{"A", "Copy A"}));
    ExpectNear(First(a), GPointDouble(2, 0, 0));
    ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(1)), GPointDouble(-2, 0, 0));
    EXPECT_NEAR(ini.Load(VtnString(u"m_MirLineP0.xx"), 0.0, 5), 42.0, 0);
    EXPECT_EQ(ini.Load(VtnString(u"m_WithCopy"), -1L, 5), -1L);
    EXPECT_EQ(ini.Load(VtnString(u"m_MirrorType"), -1L, 5), 0L);
}

// Picked plane: a third point on the second is refused with a beep and
// asked again; the plane takes the three points.
TEST_F(DlgMirror, PickedPlaneRefusesCoincidingPoints)
{
    AddCloud(u"Area", {{-5, -5, 0}, {5, 5, 0}}, false);
    Attach(m_Doc);
    Frame();
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_PLANE);
    Click(0, 0);
    Click(3, 0);
    Click(3, 0);
    Click(0, 3);
    d.Click(D::IDC_DEFINE);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_NEAR(dlg->m_Plane[2].y, 3.0, 0.05);
    // Ended before the second point: nothing changes.
    Click(4, 4);
    Key(27);
    d.Click(D::IDC_DEFINE);
    EXPECT_NEAR(dlg->m_Plane[0].x, 0.0, 0.05);
    d.Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test

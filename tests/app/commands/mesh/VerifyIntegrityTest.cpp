// The integrity report of the selected meshes: lines numbered from 0, "OK"
// for sound meshes, the check's own text for a broken one, the note once
// after a blank line, a component without a mesh said so; nothing changes.
#include <gtest/gtest.h>

#include <string>

#include "../../../core/mesh/TopologyTestMeshes.h"
#include "app/commands/mesh/VerifyIntegrity.h"
#include "app/shell/DlgProperties.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace integrity_test {
namespace {

const std::string kNote =
    "NOTE: meshes having bad integrity can be repaired with the command\r\n  Mesh -> Merge common border / Convert";

class VerifyIntegrity : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DPolyhedron* Add(GPolyhedron* poly)
    {
        auto* comp = new DPolyhedron(poly);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    GPolyhedron* Grid(bool broken)
    {
        topotest::Mesh m;
        topotest::Grid(m, 3);
        if (broken) {
            // A one-sided neighbour link: the first triangle forgets its
            // neighbour, which still names it.
            for (int e = 0; e < 3; ++e)
                if (m.t[0]->m_Neighbour[e]) {
                    m.t[0]->m_Neighbour[e] = nullptr;
                    break;
                }
        }
        GPolyhedron* poly = m.poly;
        m.poly = nullptr;
        return poly;
    }
    DCompTree m_Doc;
};

}  // namespace

TEST_F(VerifyIntegrity, ReportLinesAndTheNoteOnce)
{
    Add(Grid(false));
    EXPECT_EQ(::VerifyIntegrity::Report(m_Doc), "Element n\xC2\xB0" "0 -> OK\r\n");

    Add(Grid(true));
    Add(Grid(false));
    Add(Grid(true));
    const std::string report = ::VerifyIntegrity::Report(m_Doc);
    auto fault = [&](unsigned long i) {
        char text[GPolyhedron::BadIntegrityTextSize] = {0};
        EXPECT_NE(m_Doc.m_SelPoly.GetAt(i)->m_Entity->BadIntegrity(nullptr, text, nullptr, 0), 0);
        return std::string(text);
    };
    ASSERT_NE(fault(1).find("non reciprocal link"), std::string::npos);
    EXPECT_EQ(report, "Element n\xC2\xB0" "0 -> OK\r\n"
                      "Element n\xC2\xB0" "1 -> " + fault(1) + "\r\n"
                      "Element n\xC2\xB0" "2 -> OK\r\n"
                      "Element n\xC2\xB0" "3 -> " + fault(3) + "\r\n"
                      "\r\n" + kNote);
    EXPECT_EQ(::VerifyIntegrity::Report(m_Doc), report) << "the same report twice";
}

// A mesh component without a mesh is said to hold none; no check runs on
// it, and the command shows the report without touching the document.
TEST_F(VerifyIntegrity, AComponentWithoutAMeshAndTheCommand)
{
    DPolyhedron* empty = Add(Grid(false));
    delete empty->m_Entity;  // selected, then emptied
    empty->m_Entity = nullptr;
    Add(Grid(false));
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    std::string shown;
    Script().RunDialog(
        [&](VtnDialogDriver& d) {
            shown = d.Text(DlgProperties::IDC_TEXT);
            d.Click(IDCANCEL);
        },
        DlgProperties::IDD);
    ::VerifyIntegrity::Command(m_Doc);
    EXPECT_EQ(shown, "Element n\xC2\xB0" "0 -> This component holds no mesh.\r\n"
                     "Element n\xC2\xB0" "1 -> OK\r\n");
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
}

}  // namespace integrity_test

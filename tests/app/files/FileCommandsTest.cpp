/*
 * Sends command numbers to a child window and checks which are enabled and what they do to its
 * document. File dialogs and the import dialog are answered from the script, whose entries must be
 * queued before the command that uses them.
 */
#include <memory>
#include <string>

#include "FilesFixture.h"
#include "app/files/DlgImportClouds.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiScript.h"
#include "scene/components/DCloud.h"

namespace {

class FileCommandsTest : public FilesTest {
protected:
    // Asks the window for the state of one command through a fresh VtnCmdUI; a command the window
    // does not handle fails the test.
    bool Enabled(WndChild& child, int id)
    {
        VtnCmdUI ui(id);
        EXPECT_TRUE(child.OnUpdate(ui)) << id;
        return ui.IsEnabled();
    }
};

TEST_F(FileCommandsTest, ExportsFollowTheSelectionAndImportsRunThroughTheirDialogs)
{
    WndChild child;
    // The window's own document is used here, not the fixture's m_Doc.
    DCompTree& doc = *child.GetTree();
    EXPECT_FALSE(Enabled(child, 32798));
    EXPECT_FALSE(Enabled(child, 32799));
    EXPECT_FALSE(Enabled(child, 32797));
    EXPECT_TRUE(Enabled(child, 32775));
    EXPECT_TRUE(Enabled(child, 32791));
    EXPECT_TRUE(Enabled(child, 32818));

    GCloud* cloud = new GCloud(0);
    for (int i = 0; i < 12; ++i)
        cloud->AddPointInMemory(GPointDouble(i, 0, 0));
    DCloud* comp = new DCloud(cloud);
    comp->SetName(u"scan");
    doc.CompInsertUndo(comp, 0, 0, 0);
    doc.SelectionInsert(comp);
    EXPECT_TRUE(Enabled(child, 32798));

    // Export through the save dialog, then import the file back.
    Script().AnswerFileDialog(IDOK, {Path("out")}, 1);
    child.OnCommand(32798);
    // The name was typed as "out"; the extension comes from filter 1.
    ASSERT_TRUE(std::filesystem::exists(Path("out.asc")));
    Script().AnswerFileDialog(IDCANCEL);
    child.OnCommand(32791);
    Script().AnswerFileDialog(IDOK, {Path("out.asc")}, 1);
    Script().RunDialog([](VtnDialogDriver& d) { d.Click(DlgImportClouds::IDC_ADD).Click(IDOK); });
    child.OnCommand(32775);
    // The cancelled import added nothing, and the imported cloud is named after its file without
    // the extension.
    EXPECT_EQ(Names(doc.m_GroupCloud), (std::vector<std::string>{"scan", "out"}));
    EXPECT_EQ(Script().Unconsumed(), 0u);
}

}  // namespace

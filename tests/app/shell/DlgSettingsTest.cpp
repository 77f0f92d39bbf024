// The settings dialog and the temporary-folder rule, on the in-memory window
// layer with settings in a folder of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/res/AppResources.h"
#include "app/shell/DlgSettings.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/FakeView.h"
#include "scene/document/Preference.h"
#include "scene/document/SettingsFixture.h"

namespace fs = std::filesystem;

namespace {

// Keeps the flags of each call, so a test can tell no rebuild from one rebuild and check the value
// passed.
class CountingView : public FakeView {
public:
    void RebuildTextFont(int flags) override { m_FontFlags.push_back(flags); }
    std::vector<int> m_FontFlags;
};

// Runs the real dialog code against a scripted window layer. A test first queues message answers
// and dialog steps, then calls DoModal, which plays them. PrefGlobal is shared by the process, so
// it is copied before and put back after each test.
class DlgSettingsTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        // The raw pointer is taken before ownership moves to VtnUi. It is usable until
        // Install(nullptr) in TearDown.
        m_Backend = backend.get();
        VtnUi::Install(std::move(backend));
        AppResources::Register();
        m_Saved = PrefGlobal;
        m_Folder = m_Dir + "/work";
        fs::create_directories(m_Folder);
        // The view is a member of the fixture and not owned by the document. TearDown takes it out
        // again, since m_View is destroyed before m_Doc and would leave a dangling entry.
        m_Doc.m_Scenes.RecordNewElm_I(&m_View);
        m_Doc.m_CurScene = &m_View;
    }
    void TearDown() override
    {
        // Fails a test whose queued dialog or message never appeared. It must run before the
        // backend is given up on the next line.
        EXPECT_EQ(m_Backend->Script().Unconsumed(), 0u);
        VtnUi::Install(nullptr);
        PrefGlobal = m_Saved;
        m_Doc.m_Scenes.RemoveElm(&m_View, 1);
        m_Doc.m_CurScene = nullptr;
        SettingsFixture::TearDown();
    }
    VtnUiScript& Script() { return m_Backend->Script(); }
    // Reads the settings entry directly, without the fallback of GetTmpDirectory, so an empty
    // result means that no folder was stored.
    static std::string Stored() { return CIniFile(VtnString(u"DlgSettings")).Load(VtnString(u"TmpDirectory"), u"", 5).ToUtf8(); }

    FakeAppScope m_App;
    DCompTree m_Doc;
    CountingView m_View;
    Preference m_Saved;
    std::string m_Folder;
    VtnUiMemoryBackend* m_Backend = nullptr;
};

// Characters are taken off the end until one is neither separator nor blank. The blank inside
// "/data/t p" stays, while "/ \" has nothing else and ends up empty, its leading slash included.
TEST(DlgSettingsText, TrailingSeparatorsAndBlanksAreStripped)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/data/tmp\\\\ ", "/data/tmp"}, {"/data/tmp/\t\r\n", "/data/tmp"}, {"/data/t p", "/data/t p"},
        {"/ \\", ""},                    {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DlgSettings::CleanFolderText(in), out) << in;
}

TEST_F(DlgSettingsTest, StoredFolderWinsOnlyWhileUsable)
{
    // A refused folder gives 1 and leaves the entry empty; an accepted one gives 0 and is written.
    EXPECT_EQ(DlgSettings::SaveTmpDirectory(VtnString::FromUtf8((m_Folder + "/missing").c_str())), 1);
    EXPECT_EQ(Stored(), "");
    EXPECT_EQ(DlgSettings::SaveTmpDirectory(VtnString::FromUtf8(m_Folder.c_str())), 0);
    EXPECT_EQ(DlgSettings::GetTmpDirectory().ToUtf8(), m_Folder);
    // The folder goes away: the system's temporary folder takes over.
    fs::remove_all(m_Folder);
    // The entry still names the removed folder, so this shows that a folder is tested when it is
    // read and not only when it is saved.
    const std::string fallback = DlgSettings::GetTmpDirectory().ToUtf8();
    EXPECT_NE(fallback, m_Folder);
    EXPECT_TRUE(DlgSettings::IsUsableFolder(fallback));
    // A file is not a folder.
    SettingsFixture::Write(m_Dir + "/file", "x");
    EXPECT_FALSE(DlgSettings::IsUsableFolder(m_Dir + "/file"));
}

TEST_F(DlgSettingsTest, CurrentFolderProbeLeavesNothingBehind)
{
    // The current folder belongs to the whole process. It is put back right after the probe,
    // before any check can fail.
    const fs::path before = fs::current_path();
    fs::current_path(m_Folder);
    // A link planted under the old fixed probe name is never followed.
    fs::create_symlink(m_Dir + "/victim", m_Folder + "/TmpFileIsValidDirectory.tmp");
    const std::string probed = DlgSettings::ProbeCurrentFolder();
    fs::current_path(before);
    // Both sides are resolved first, because the test folder may itself be reached through a link
    // and then differ as text.
    EXPECT_EQ(fs::canonical(probed), fs::canonical(m_Folder));
    EXPECT_FALSE(fs::exists(m_Dir + "/victim"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(m_Folder))
        ++entries;
    EXPECT_EQ(entries, 1u) << "only the planted link";
}

TEST_F(DlgSettingsTest, UnusableFolderShows397AndIsNeverSaved)
{
    // The value in force before the dialog opens, which the edit field must return to.
    const std::string first = DlgSettings::GetTmpDirectory().ToUtf8();
    Script().AnswerMessageBox(IDOK, "Invalid temporary directory");
    Script().RunDialog([&](VtnDialogDriver& d) {
        d.SetText(DlgSettings::IDC_TMP_DIRECTORY, m_Folder + "/missing");
        // Leaving the field starts the check: the message takes the queued answer and the old text
        // comes back. OK then finds an unchanged folder and writes nothing, so the entry stays
        // empty.
        d.Leave(DlgSettings::IDC_TMP_DIRECTORY);
        EXPECT_EQ(d.Text(DlgSettings::IDC_TMP_DIRECTORY), first);
        d.Click(IDOK);
    });
    DlgSettings dlg(&m_Doc);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Stored(), "");
    EXPECT_EQ(Script().Messages().at(0).type & 0xF0, MB_ICONERROR);
}

TEST_F(DlgSettingsTest, CleanedFolderIsStoredAtOk)
{
    Script().RunDialog([&](VtnDialogDriver& d) {
        // The literal adds two backslashes and a blank to the folder, all of which must be gone
        // from the stored text.
        d.SetText(DlgSettings::IDC_TMP_DIRECTORY, m_Folder + "\\\\ ");
        d.Leave(DlgSettings::IDC_TMP_DIRECTORY);
        d.Click(IDOK);
    });
    DlgSettings dlg(&m_Doc);
    dlg.DoModal();
    EXPECT_EQ(Stored(), m_Folder);
    EXPECT_TRUE(m_View.m_FontFlags.empty()) << "the height did not change";
}

TEST_F(DlgSettingsTest, PreferencesAndTheRecycleBinQuestion)
{
    // With 2 stored the box opens unchecked, and OK leaves the 2 alone. Checking the box in the
    // second dialog stores 0.
    PrefGlobal.m_SaveTrash = 2;
    PrefGlobal.m_HeightFont = 14;
    Script().RunDialog([](VtnDialogDriver& d) {
        EXPECT_EQ(d.Check(DlgSettings::IDC_ASK_SAVE_TRASH), 0);
        d.Click(DlgSettings::IDC_BACKUP_EACH);
        d.Click(IDOK);
    });
    DlgSettings(&m_Doc).DoModal();
    EXPECT_EQ(PrefGlobal.m_SaveTrash, 2) << "an unchecked box keeps the stored answer";
    EXPECT_EQ(PrefGlobal.m_Backup, 2);
    EXPECT_TRUE(m_View.m_FontFlags.empty()) << "only the backup policy changed";

    Script().AnswerMessageBox(IDOK);  // the range message
    Script().RunDialog([](VtnDialogDriver& d) {
        // 31 is refused with a message and the dialog stays open, so the same script can go on and
        // enter 20.
        d.SetText(DlgSettings::IDC_HEIGHT_FONT, "31");
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        d.SetText(DlgSettings::IDC_HEIGHT_FONT, "20");
        d.SetCheck(DlgSettings::IDC_ASK_SAVE_TRASH, 1);
        d.Click(IDOK);
    });
    DlgSettings(&m_Doc).DoModal();
    EXPECT_EQ(PrefGlobal.m_SaveTrash, 0);
    EXPECT_EQ(PrefGlobal.m_HeightFont, 20);
    // The height went from 14 to 20, so the document's one view is told exactly once, with 256.
    EXPECT_EQ(m_View.m_FontFlags, std::vector<int>{256});
}

}  // namespace

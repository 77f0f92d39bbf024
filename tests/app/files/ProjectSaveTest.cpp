/*
 * Saves and opens projects in the test folder and checks the files on disk as well as the messages
 * and the document's state. A save goes through a temporary file beside the target, so that a
 * failure leaves the former version whole; the tests break this path with a component that throws,
 * a locked target or folder, and a backup name already taken. Some save through VtnProjectFile,
 * others through VortanaAppliDoc, and results are often read into a fresh DCompTree. The backup
 * preference is global, so it is set before the save and put back by the fixture.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "app/files/VtnProjectFile.h"
#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/WndChild.h"
#include "core/runtime/GPointComp.h"
#include "scene/components/DPoint.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeView.h"
#include "scene/document/Preference.h"

namespace {

DPoint* NewPoint(const char16_t* name, double x = 1.0)
{
    DPoint* p = new DPoint(new GPointComp(GPointDouble(x, 2.0, 3.0)));
    p->SetName(name);
    return p;
}

// A component whose record cannot be written.
class Unwritable : public DPoint {
public:
    Unwritable() : DPoint(new GPointComp(GPointDouble(0, 0, 0))) {}
    // Throwing from inside the write breaks the save after it has begun, the case where a
    // half-written file could be left behind.
    int SaveBin(FILE*, int, Thermometer*) override { throw std::runtime_error("disk gone"); }
};

// PrefGlobal outlives a test, so both preferences are kept before and restored after each one.
// SetUp also inserts the point P, so that a saved project has a component to look for.
class ProjectSaveTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        m_Backup = PrefGlobal.m_Backup;
        m_SaveTrash = PrefGlobal.m_SaveTrash;
        m_Doc->CompInsertUndo(NewPoint(u"P"), 0, 0, 0);
    }
    void TearDown() override
    {
        PrefGlobal.m_Backup = m_Backup;
        PrefGlobal.m_SaveTrash = m_SaveTrash;
        FilesTest::TearDown();
    }
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        // Looks at the test folder itself, not its subfolders. An rfind that can match at position
        // 0 alone is a test for the prefix.
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir))
            if (entry.path().filename().string().rfind("3DVortanaTmp", 0) == 0)
                names.push_back(entry.path().string());
        return names;
    }
    static unsigned Mode(const std::string& path)
    {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }
    int32_t m_Backup = 0;
    int32_t m_SaveTrash = 0;
};

TEST_F(ProjectSaveTest, NewFileTakesTheUmaskModeAndClearsTheModifiedFlag)
{
    PrefGlobal.m_Backup = 2;
    // The mode expected below is 0666 with the umask bits 022 removed, which gives 0644. The umask
    // belongs to the whole process, so it is put back right after the save.
    const mode_t old = ::umask(022);
    VtnProjectFile io(m_Doc.get());
    m_Doc->m_Modified = 1;
    EXPECT_TRUE(io.OnSaveDocument(Path("model.vtn")));
    ::umask(old);
    EXPECT_EQ(Mode(Path("model.vtn")), 0644u);
    EXPECT_FALSE(io.IsModified());
    EXPECT_FALSE(std::filesystem::exists(Path("model.vtnbak")));  // nothing to back up
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(Shown().empty());

    DCompTree read;
    VtnProjectFile opened(&read);
    EXPECT_TRUE(opened.OnOpenDocument(Path("model.vtn")));
    EXPECT_EQ(Names(read.m_GroupContour), std::vector<std::string>{"P"});
}

TEST_F(ProjectSaveTest, BackupOncePerDocumentOrAtEverySave)
{
    for (int mode : {1, 2}) {
        PrefGlobal.m_Backup = mode;
        const std::string target = Path("m" + std::to_string(mode) + ".vtn");
        // Plain text is enough to recognise the former version in the backup, and mode 0640 shows
        // that an existing file's mode is carried over to the new one.
        Write(target, "version 0");
        ::chmod(target.c_str(), 0640);
        VtnProjectFile io(m_Doc.get());
        ASSERT_TRUE(io.OnSaveDocument(target));
        EXPECT_EQ(Contents(target + "bak"), "version 0");
        EXPECT_EQ(Mode(target), 0640u);  // the former file's mode
        // These bytes have to be taken before the second save, which in mode 2 puts them in the
        // backup. The added Q makes the two versions differ.
        const std::string first = Contents(target);
        m_Doc->CompInsertUndo(NewPoint(u"Q"), 0, 0, 0);
        ASSERT_TRUE(io.OnSaveDocument(target));
        // Mode 1 keeps the backup of the first save; mode 2 takes the
        // version before this save.
        EXPECT_EQ(Contents(target + "bak"), mode == 1 ? std::string("version 0") : first) << mode;
    }
}

// The project was written whole but could not take the target's place, so the temporary file is
// kept, m_LastTemporary holds its path and the message gives it to the user. The document stays
// modified because the target does not have the data.
TEST_F(ProjectSaveTest, ReadOnlyTargetKeepsItsBytesAndTheDataStayInTheTemporaryFile)
{
    PrefGlobal.m_Backup = 2;
    const std::string target = Path("locked.vtn");
    Write(target, "old bytes");
    ::chmod(target.c_str(), 0444);
    VtnProjectFile io(m_Doc.get());
    m_Doc->m_Modified = 1;
    EXPECT_FALSE(io.OnSaveDocument(target));
    EXPECT_EQ(Contents(target), "old bytes");
    EXPECT_FALSE(std::filesystem::exists(target + "bak"));
    const std::vector<std::string> left = Leftovers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], io.m_LastTemporary);
    EXPECT_GT(std::filesystem::file_size(left[0]), 100u);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Impossible to access the file " + target +
                              ".\nThe data have been saved with the temporary name:\n\n" + left[0] +
                              "\n\nYou must rename this file with the correct extension to access the data.");
    EXPECT_TRUE(io.IsModified());
}

TEST_F(ProjectSaveTest, FailedWriteLeavesTargetDocumentAndFolderAsTheyWere)
{
    PrefGlobal.m_Backup = 2;
    const std::string target = Path("kept.vtn");
    Write(target, "precious");
    m_Doc->CompInsertUndo(new Unwritable(), 0, 0, 0);
    m_Doc->m_Modified = 1;
    VtnProjectFile io(m_Doc.get());
    EXPECT_FALSE(io.OnSaveDocument(target));
    EXPECT_TRUE(Contents(target) == "precious");
    EXPECT_FALSE(std::filesystem::exists(target + "bak"));
    // Unlike with the read-only target, there is no complete project to keep, so the temporary
    // file must be gone.
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(io.IsModified());
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "ERROR ! an exception has interrupted the treatment.");
    EXPECT_EQ(shown[1], "Impossible to save data.");
}

// The program's document saves and opens through the project file: one
// backup per session, and a failed save keeps its path and modified state.
TEST_F(ProjectSaveTest, TheProgramDocumentGoesThroughTheProjectFile)
{
    // Mode 1 depends on what the document remembers between saves: the second save must leave
    // version 0 in the backup, which fails if it is treated as a first one.
    PrefGlobal.m_Backup = 1;
    WndChild child;
    VortanaAppliDoc doc(&child);
    child.GetTree()->CompInsertUndo(NewPoint(u"P"), 0, 0, 0);
    const std::string target = Path("doc.vtn");
    Write(target, "version 0");
    ASSERT_TRUE(doc.OnSaveDocument(VtnString::FromUtf8(target.c_str())));
    EXPECT_EQ(Contents(target + "bak"), "version 0");
    EXPECT_EQ(doc.GetPathName().ToUtf8(), target);
    EXPECT_FALSE(doc.IsModified());
    child.GetTree()->CompInsertUndo(NewPoint(u"Q"), 0, 0, 0);
    ASSERT_TRUE(doc.OnSaveDocument(VtnString::FromUtf8(target.c_str())));
    EXPECT_EQ(Contents(target + "bak"), "version 0");

    child.GetTree()->CompInsertUndo(new Unwritable(), 0, 0, 0);
    // A failed save under another name must not move the document to that name: the path stays on
    // doc.vtn, which holds the last good version.
    EXPECT_FALSE(doc.OnSaveDocument(VtnString::FromUtf8(Path("other.vtn").c_str())));
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_EQ(doc.GetPathName().ToUtf8(), target);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(std::filesystem::exists(Path("other.vtn")));

    WndChild other;
    VortanaAppliDoc reopened(&other);
    ASSERT_TRUE(reopened.OnOpenDocument(VtnString::FromUtf8(target.c_str())));
    EXPECT_EQ(reopened.GetPathName().ToUtf8(), target);
    EXPECT_FALSE(reopened.IsModified());
}

TEST_F(ProjectSaveTest, FolderWithoutWriteAccess)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    const std::string folder = Path("ro");
    std::filesystem::create_directory(folder);
    Write(folder + "/x.vtn", "x");
    ::chmod(folder.c_str(), 0555);
    VtnProjectFile io(m_Doc.get());
    // With 0555 no file can be created beside the target, so the save fails although x.vtn itself
    // is writable. Write access is given back afterwards so that the folder can be emptied.
    EXPECT_FALSE(io.OnSaveDocument(folder + "/x.vtn"));
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(Contents(folder + "/x.vtn"), "x");
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), "Impossible to save data.");
}

TEST_F(ProjectSaveTest, BinNotSavedGivesAnEmptyBinInTheFileOnly)
{
    DPoint* gone = NewPoint(u"Gone");
    m_Doc->CompInsertUndo(gone, 0, 0, 0);
    m_Doc->CompMoveInTrash(gone, 0);
    ASSERT_EQ(m_Doc->m_GroupTrash->m_Children.m_Count, 1u);
    // The pointer is kept to check that the live tree has the very same bin after the save, in its
    // former place under the root and with its child.
    DGroup* bin = m_Doc->m_GroupTrash;
    VtnProjectFile io(m_Doc.get());
    int asked = 0;
    io.m_AskSaveTrash = [&] {
        ++asked;
        return false;
    };
    ASSERT_TRUE(io.OnSaveDocument(Path("nobin.vtn")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_Doc->m_GroupTrash, bin);
    EXPECT_EQ(m_Doc->m_Root->m_Children[bin->m_IndexInParent], bin);
    EXPECT_EQ(bin->m_Children.m_Count, 1u);

    DCompTree read;
    ASSERT_TRUE(VtnProjectFile(&read).OnOpenDocument(Path("nobin.vtn")));
    ASSERT_NE(read.m_GroupTrash, nullptr);
    EXPECT_EQ(read.m_GroupTrash->m_Children.m_Count, 0u);
    EXPECT_EQ(read.m_GroupTrash->m_Id, bin->m_Id);
}

// A view that keeps the directions it is shown along.
class DirectionView : public FakeView {
public:
    void SetView(long flags, double* v) override
    {
        FakeView::SetView(flags, v);
        // The three values are copied because v belongs to the caller. Calls without a vector or
        // with other flags are not recorded, so the test can count the directions.
        if (flags == 293 && v)
            m_Directions.push_back({v[0], v[1], v[2]});
    }
    std::vector<std::vector<double>> m_Directions;
};

TEST_F(ProjectSaveTest, OpenStatusesAndTheDefaultDirection)
{
    // A project of the first version holds no view state.
    DCompTree read;
    DirectionView view;
    view.m_Tree = &read;
    read.m_Scenes.RecordNewElm_I(&view);
    read.m_CurScene = &view;
    int hooks = 0;
    VtnProjectFile io(&read);
    io.m_InitCommandKeys = [&] { ++hooks; };
    EXPECT_TRUE(io.OnOpenDocument(Data() + "scene/project_v1.vtn"));
    ASSERT_EQ(view.m_Directions.size(), 1u);
    EXPECT_EQ(view.m_Directions[0], (std::vector<double>{1.0, -1.0, 1.0}));
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(Shown().empty());
    // view is declared after read and so is destroyed first; it must be taken out of the tree, or
    // read would be left with a pointer to a dead object.
    read.m_Scenes.RemoveElm(&view, 0);
    read.m_CurScene = nullptr;

    for (const char* name : {"junk.vtn", "absent.vtn"}) {
        if (std::string(name) == "junk.vtn")
            Write(Path(name), std::string(64, 'x'));
        DCompTree doc;
        EXPECT_FALSE(VtnProjectFile(&doc).OnOpenDocument(Path(name))) << name;
    }
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].rfind("Impossible to read some (or all) data.", 0), 0u);
}

// A project opened through a symbolic link is saved into the file the link
// names: the link stays a link and the file it names gets the new project
// (its backup beside it).
TEST_F(ProjectSaveTest, SavingThroughALinkKeepsTheLink)
{
    PrefGlobal.m_Backup = 2;
    std::filesystem::create_directory(Path("store"));
    const std::string real = Path("store/real.vtn"), link = Path("link.vtn");
    {
        VtnProjectFile io(m_Doc.get());
        ASSERT_TRUE(io.OnSaveDocument(real));
    }
    std::filesystem::create_symlink("store/real.vtn", link);
    WndChild child;
    VortanaAppliDoc doc(&child);
    ASSERT_TRUE(doc.OnOpenDocument(VtnString::FromUtf8(link.c_str())));
    child.GetTree()->CompInsertUndo(NewPoint(u"Added"), 0, 0, 0);
    ASSERT_TRUE(doc.OnSaveDocument(VtnString::FromUtf8(link.c_str())));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(doc.GetPathName().ToUtf8(), link);
    // The first save had no former file, so this backup comes from the save through the link. It
    // stands beside the real file, not beside the link.
    EXPECT_TRUE(std::filesystem::exists(real + "bak"));
    EXPECT_FALSE(std::filesystem::exists(link + "bak"));
    DCompTree read;
    ASSERT_TRUE(VtnProjectFile(&read).OnOpenDocument(real));
    EXPECT_NE(read.GetCompFromName(u"Added", 0, 0, 0), nullptr);

    // Saving onto a link chosen at save time keeps it as well.
    const std::string second = Path("second.vtn");
    std::filesystem::create_symlink(real, second);
    VtnProjectFile io(m_Doc.get());
    ASSERT_TRUE(io.OnSaveDocument(second));
    EXPECT_TRUE(std::filesystem::is_symlink(second));
    EXPECT_TRUE(Leftovers().empty());
}

// With the backup preference on, the former version must not be lost
// unannounced: a backup that cannot be made stops the save.
TEST_F(ProjectSaveTest, ABackupThatCannotBeMadeFailsTheSave)
{
    PrefGlobal.m_Backup = 2;
    const std::string target = Path("kept.vtn");
    Write(target, "former project");
    // A folder (not empty) where the backup would go: no link, no copy.
    std::filesystem::create_directory(target + "bak");
    Write(target + "bak/inside", "x");
    m_Doc->m_Modified = 1;
    VtnProjectFile io(m_Doc.get());
    EXPECT_FALSE(io.OnSaveDocument(target));
    EXPECT_EQ(Contents(target), "former project");
    // Here the temporary file is removed, unlike with the read-only target: the message tells the
    // user that nothing was saved and names no other file to recover.
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(io.IsModified());
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0], "The backup " + target + "bak cannot be made.\nThe project was not saved; " + target +
                              " is unchanged.");
    EXPECT_EQ(Shown()[1], "Impossible to save data.");
}

// The user chose the target: a failed save names it, never the temporary
// file made beside it.
TEST_F(ProjectSaveTest, SaveErrorsNameTheTarget)
{
    // The folder does not exist, so no temporary file can be made beside the target either; the
    // message must still give the chosen path.
    const std::string target = Path("no/such/folder/x.vtn");
    VtnProjectFile io(m_Doc.get());
    EXPECT_FALSE(io.OnSaveDocument(target));
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown()[0], "Error opening the file: " + target);
}

// Without the project-file commands' hook the document still never writes
// its target in place: a failed write leaves the former file whole.
TEST_F(ProjectSaveTest, WithoutTheSaveHookTheDocumentWritesThroughAReplacement)
{
    // SaveHook() returns a reference to a hook that outlives this test. Moving from it does not
    // promise that it ends up empty, so it is cleared explicitly.
    auto hook = std::move(VortanaAppliDoc::SaveHook());
    VortanaAppliDoc::SaveHook() = nullptr;
    WndChild child;
    VortanaAppliDoc doc(&child);
    const std::string target = Path("inplace.vtn");
    Write(target, "precious");
    child.GetTree()->CompInsertUndo(new Unwritable(), 0, 0, 0);
    EXPECT_FALSE(doc.OnSaveDocument(VtnString::FromUtf8(target.c_str())));
    EXPECT_EQ(Contents(target), "precious");
    EXPECT_TRUE(Leftovers().empty());
    WndChild good;
    VortanaAppliDoc saved(&good);
    good.GetTree()->CompInsertUndo(NewPoint(u"Kept"), 0, 0, 0);
    // This is an EXPECT because an early return here would leave the hook cleared for later tests.
    EXPECT_TRUE(saved.OnSaveDocument(VtnString::FromUtf8(target.c_str())));
    VortanaAppliDoc::SaveHook() = std::move(hook);
    EXPECT_TRUE(Leftovers().empty());
    DCompTree read;
    ASSERT_TRUE(VtnProjectFile(&read).OnOpenDocument(target));
    EXPECT_NE(read.GetCompFromName(u"Kept", 0, 0, 0), nullptr);
}

// A project whose records lie opens with what could be read, and the
// message names what was not read whole.
TEST_F(ProjectSaveTest, AnOpenThatLeavesComponentsOutNamesThem)
{
    DGroup* folder = new DGroup();
    folder->SetName(u"Folder");
    m_Doc->CompInsert(folder, 0, m_Doc->m_GroupContour, 0);
    m_Doc->CompInsert(NewPoint(u"PointAlpha"), 0, folder, 0);
    m_Doc->CompInsert(NewPoint(u"PointBeta"), 0, folder, 0);
    VtnProjectFile io(m_Doc.get());
    ASSERT_TRUE(io.OnSaveDocument(Path("lie.vtn")));
    std::string bytes = Contents(Path("lie.vtn"));
    // The folder's child count stands before its first child's header.
    std::size_t p = bytes.find("PointAlpha");
    ASSERT_NE(p, std::string::npos);
    // The header before the name starts with the bytes 1, 8, 0, and the loop steps back to it. The
    // count stands 8 bytes earlier, lowest byte first, so changing one byte turns 2 into 1 and the
    // length of the file stays the same.
    while (p > 4 && !(bytes[p] == 1 && bytes[p + 1] == 8 && bytes[p + 2] == 0))
        --p;
    const std::size_t count = p - 4 - 4;
    // This guards the patch: if the layout changes, the test stops here instead of altering some
    // other byte.
    ASSERT_EQ(bytes[count], 2);
    bytes[count] = 1;
    Write(Path("lie.vtn"), bytes);
    DCompTree read;
    // With a count of 1 the folder no longer accounts for both points, so it is reported as
    // incomplete. The open still succeeds, unlike with junk.vtn, though the message starts the
    // same way.
    EXPECT_TRUE(VtnProjectFile(&read).OnOpenDocument(Path("lie.vtn")));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("Impossible to read some (or all) data.", 0), 0u);
    EXPECT_NE(Shown()[0].find("Not read whole:\n  Folder"), std::string::npos) << Shown()[0];
}

}  // namespace

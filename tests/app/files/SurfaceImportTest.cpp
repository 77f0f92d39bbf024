/*
 * Checks how a file read by the surface importer ends up as objects in the document or as a
 * message. ImportFile derives a format from the file's extension, calls the reader that ReaderHook
 * holds, and inserts what it gets. The fixture puts ScriptedRead into that hook: a test fills
 * g_Answer, runs an import, and finds in g_Asked what the reader was given. The last test puts the
 * real reader back and goes through the modelling server.
 */
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "app/files/DlgImportSurfaces.h"
#include "core/measure/GSurf.h"
#include "core/measure/GWire.h"
#include "core/measure/OccUtil.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "platform/system/VtnLocalSocket.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiScript.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSurf.h"

namespace {

// Adds up half the length of the cross product of two edges from each triangle's first vertex:
// edges (1,0,0) and (0,1,0) give 0.5.
double MeshArea(const GPolyhedron& mesh)
{
    double area = 0;
    for (auto it = mesh.m_Triangles.First(); it != mesh.m_Triangles.End(); ++it) {
        const GTriangle1* t = *it;
        const GVector3 u = GPointDouble(*t->m_Vertex[1]) - GPointDouble(*t->m_Vertex[0]);
        const GVector3 v = GPointDouble(*t->m_Vertex[2]) - GPointDouble(*t->m_Vertex[0]);
        area += 0.5 * (u ^ v).Norm();
    }
    return area;
}

double SurfArea(GSurf& set)
{
    double area = 0;
    GGroup& faces = set.Group(GSurf::Faces);
    for (unsigned long i = 0; i < faces.m_Children.m_Count; ++i)
        if (auto* mesh = dynamic_cast<GPolyhedron*>(faces.m_Children[i]))
            area += MeshArea(*mesh);
    return area;
}

// What the scripted reader answers, and what it was asked.
struct Answer {
    long status = 0;
    int surfaces = 0;
    int wires = 0;
    // No group at all, which differs from a group with nothing in it.
    bool null = false;
    std::u16string message;
    bool throws = false;
    bool cancels = false;
};
// ScriptedRead is a plain function without state, so its script and its record are globals that
// SetUp clears for each test.
Answer g_Answer;
struct Asked {
    std::string path;
    short format = 0;
    float deviation = 0;
    short onlySurfaces = 0, topology = 0;
    bool log = false;
    int calls = 0;
} g_Asked;

long ScriptedRead(const std::string& path, short format, float deviation, short onlySurfaces, short topology,
                  bool log, GGroup*& result, Thermometer*, std::u16string& message)
{
    // Recorded before either throw, so a failing read is counted too. The old count is read before
    // the assignment replaces the record.
    g_Asked = {path, format, deviation, onlySurfaces, topology, log, g_Asked.calls + 1};
    if (g_Answer.throws)
        throw E_ImpossibleToOpenFile(VtnString::FromUtf8(path.c_str()));
    if (g_Answer.cancels)
        throw E_Escape();
    result = nullptr;
    if (!g_Answer.null) {
        // The group and its objects go out through result and are not freed here. Wires follow the
        // surfaces, so with two surfaces and one wire the wire is child 2.
        result = new GGroup(1);
        for (int i = 0; i < g_Answer.surfaces; ++i)
            result->m_Children.RecordNewElm_I(new GSurf());
        for (int i = 0; i < g_Answer.wires; ++i) {
            auto* wire = new GWire();
            wire->InsertLast(GPointDouble(0, 0, 0), -1.0f);
            wire->InsertLast(GPointDouble(1, 0, 0), -1.0f);
            result->m_Children.RecordNewElm_I(wire);
        }
    }
    message = g_Answer.message;
    return g_Answer.status;
}

class SurfaceImportTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // Kept to be put back in TearDown, and for the last test, which needs the real reader.
        m_Reader = DlgImportSurfaces::ReaderHook();
        DlgImportSurfaces::ReaderHook() = &ScriptedRead;
        g_Answer = Answer();
        g_Asked = Asked();
    }
    void TearDown() override
    {
        DlgImportSurfaces::ReaderHook() = m_Reader;
        FilesTest::TearDown();
    }
    DlgImportSurfaces::Reader m_Reader = nullptr;
};

TEST_F(SurfaceImportTest, StatusesGiveTheirMessagesAndOnlySuccessesInsert)
{
    struct Case {
        long status;
        int surfaces;
        bool null;
        const char* shown;  // the start of the message, "" for none
        unsigned long inserted;
    };
    // Statuses 0, -3 and 12 insert, 12 with a message as well; 0 still needs at least one object.
    // Two surfaces at status 12 count as one insertion because they go in under one group. The
    // server's text is set in every case, but appears for status 8 alone.
    const Case cases[] = {
        {0, 1, false, "", 1},
        {1, 0, true, "Error !  File do not exist.", 0},
        {2, 0, true, "Error occurred while loading the file.", 0},
        {3, 0, true, "Error !  File do not exist.", 0},
        {6, 0, true, "Error occurred while loading the file.", 0},
        {8, 0, true, "the server's own words", 0},
        {9, 0, true, "Error ! Impossible to determine \"???Brel.exe\" name", 0},
        {10, 0, true, "Error ! Impossible to launch \"VtnBrel.exe\"\n", 0},
        {11, 0, true, "Error ! Impossible to retrieve data from temporary file.", 0},
        {12, 2, false, "Error ! Data are partialy restored only.", 1},
        {13, 0, true, "Warning ! The file seems to be free !", 0},
        {0, 0, true, "Warning ! The file seems to be free !", 0},   // no group
        {0, 0, false, "Warning ! The file seems to be free !", 0},  // an empty group
        {-3, 1, false, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A new document and an empty message list per case, so the counts below start from zero.
        m_Doc = std::make_unique<DCompTree>();
        m_App.m_Ui.m_Shown.clear();
        g_Answer = Answer();
        g_Answer.status = c.status;
        g_Answer.surfaces = c.surfaces;
        g_Answer.null = c.null;
        g_Answer.message = u"the server's own words";
        DlgImportSurfaces dlg(m_Doc.get());
        DComp* made = dlg.ImportFile(Path("part.stp"));
        EXPECT_EQ(m_Doc->m_GroupCAD->m_Children.m_Count, c.inserted);
        EXPECT_EQ(made != nullptr, c.inserted == 1);
        const std::vector<std::string> shown = Shown();
        if (std::string(c.shown).empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].rfind(c.shown, 0), 0u) << shown[0];
            EXPECT_EQ(m_App.m_Ui.m_Shown[0].type, unsigned(VTN_MB_OK | VTN_MB_ICONERROR));
        }
    }
}

TEST_F(SurfaceImportTest, FormatsComeFromTheExtensionAndOthersEndSilently)
{
    // The extension is what follows the last dot, in upper or lower case; a name without a dot
    // counts as a whole, so igs gives 1. In dir.igs/g the text after the dot is igs/g, which
    // matches nothing.
    const std::pair<const char*, short> names[] = {{"a.igs", 1}, {"b.IGES", 1}, {"c.stp", 2}, {"d.Step", 2},
                                                    {"e.txt", 0}, {"igs", 1}, {"f.step.bak", 0}, {"dir.igs/g", 0}};
    for (const auto& [name, format] : names)
        EXPECT_EQ(DlgImportSurfaces::FormatOf(name), format) << name;
    g_Answer.surfaces = 1;
    DlgImportSurfaces dlg(m_Doc.get());
    EXPECT_EQ(dlg.ImportFile(Path("model.txt")), nullptr);
    // The format is settled before the reader is called, so an unknown one never reaches it,
    // although a surface lay ready.
    EXPECT_EQ(g_Asked.calls, 0);
    EXPECT_TRUE(Shown().empty());
    ASSERT_NE(dlg.ImportFile(Path("model.IGS")), nullptr);
    EXPECT_EQ(g_Asked.format, 1);
}

TEST_F(SurfaceImportTest, OneObjectIsInsertedAloneSeveralAsAGroupNamedAfterTheFileInOneUndoStep)
{
    g_Answer.surfaces = 1;
    {
        DlgImportSurfaces dlg(m_Doc.get());
        DComp* one = dlg.ImportFile(Path("bracket.igs"));
        ASSERT_NE(dynamic_cast<DSurf*>(one), nullptr);
        EXPECT_EQ(one->GetName().ToUtf8(), "bracket.igs");
        EXPECT_EQ(one->m_Representation, REPR_SMOOTH_WIRE);
    }
    g_Answer.surfaces = 2;
    g_Answer.wires = 1;
    DlgImportSurfaces dlg(m_Doc.get());
    auto* group = dynamic_cast<DGroup*>(dlg.ImportFile(Path("assembly.step")));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetName().ToUtf8(), "assembly.step");
    // The group keeps the full file name; its members take the name without extension and a number
    // from 1.
    EXPECT_EQ(Names(group), (std::vector<std::string>{"assembly 1", "assembly 2", "assembly 3"}));
    EXPECT_NE(dynamic_cast<DSurf*>(group->m_Children[1]), nullptr);
    EXPECT_NE(dynamic_cast<DMultiLine*>(group->m_Children[2]), nullptr);
    ASSERT_EQ(m_Doc->m_GroupCAD->m_Children.m_Count, 2u);
    EXPECT_EQ(m_Doc->m_GroupTemp->m_Children.m_Count, 0u);
    m_Doc->Undo(false);
    ASSERT_EQ(m_Doc->m_GroupCAD->m_Children.m_Count, 1u) << "one Undo takes the whole file back";
    m_Doc->Undo(false);
    EXPECT_EQ(m_Doc->m_GroupCAD->m_Children.m_Count, 0u);
    m_Doc->Redo(false);
    EXPECT_EQ(m_Doc->m_GroupCAD->m_Children.m_Count, 1u);
}

TEST_F(SurfaceImportTest, AFailingReadIsShownACancelIsNot)
{
    g_Answer.throws = true;
    DlgImportSurfaces dlg(m_Doc.get());
    // This error is shown through the window layer, so the script answers it and Messages counts
    // it.
    Script().AnswerMessageBox(IDOK, "gone.stp");
    EXPECT_EQ(dlg.ImportFile(Path("gone.stp")), nullptr);
    EXPECT_EQ(Script().Messages().size(), 1u);
    g_Answer.throws = false;
    g_Answer.cancels = true;
    // E_Escape stands for a cancel: ImportFile lets it out no more than the error before, returns
    // null and adds no message.
    EXPECT_EQ(dlg.ImportFile(Path("gone.stp")), nullptr);
    EXPECT_EQ(Script().Messages().size(), 1u) << "a cancel is not told";
    EXPECT_EQ(m_Doc->m_GroupCAD->m_Children.m_Count, 0u);
}

TEST_F(SurfaceImportTest, TheDialogWaitsForAFileAndKeepsItsSettings)
{
    const std::string part = Path("part.igs");
    Script().AnswerFileDialog(IDOK, {part}, 2);
    // Queued now and run when DoModal opens the dialog below, so the file answer and these steps
    // both have to be in place before it.
    Script().RunDialog(
        [&](VtnDialogDriver& d) {
            EXPECT_FALSE(d.Enabled(IDOK)) << "no file yet";
            EXPECT_FALSE(d.Visible(DlgImportSurfaces::IDC_DEVIATION));
            EXPECT_FALSE(d.Visible(DlgImportSurfaces::IDC_DEVIATION_GROUP));
            d.Click(DlgImportSurfaces::IDC_BROWSE);
            EXPECT_EQ(d.RowCount(DlgImportSurfaces::IDC_LIST), 1);
            EXPECT_EQ(d.RowText(DlgImportSurfaces::IDC_LIST, 0), part);
            EXPECT_TRUE(d.Enabled(IDOK));
            // Of two dropped files the first is kept, and it replaces the one browsed for.
            d.DropFiles({Path("first.stp"), Path("second.stp")});
            EXPECT_EQ(d.RowCount(DlgImportSurfaces::IDC_LIST), 1);
            EXPECT_EQ(d.RowText(DlgImportSurfaces::IDC_LIST, 0), Path("first.stp"));
            d.SetCheck(DlgImportSurfaces::IDC_ONLY_SURF, 1);
            d.Click(DlgImportSurfaces::IDC_SEW);
            d.SetCheck(DlgImportSurfaces::IDC_LOG, 1);
            d.Click(IDOK);
        },
        DlgImportSurfaces::IDD);
    // Set before DoModal, since OK runs the import from inside it.
    g_Answer.surfaces = 1;
    {
        DlgImportSurfaces dlg(m_Doc.get());
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    ASSERT_EQ(Script().FileDialogs().size(), 1u);
    const VtnFileDialogRequest& asked = Script().FileDialogs()[0];
    EXPECT_EQ(asked.filter, "IGES file (*.igs *.iges)|*.igs; *.iges|STEP file (*.stp *.step)|*.stp; *.step||");
    EXPECT_EQ(asked.title, "Import IGES - STEP");
    EXPECT_EQ(asked.defaultExt, "igs");
    EXPECT_EQ(g_Asked.path, Path("first.stp"));
    EXPECT_EQ(g_Asked.format, 2);
    EXPECT_FLOAT_EQ(g_Asked.deviation, 0.05f);
    EXPECT_EQ(g_Asked.onlySurfaces, 1);
    EXPECT_EQ(g_Asked.topology, 1);
    EXPECT_TRUE(g_Asked.log);
    EXPECT_EQ(m_Doc->m_GroupCAD->m_Children.m_Count, 1u);

    // A new dialog starts with the settings the last one was closed with, so they live outside the
    // dialog object.
    DlgImportSurfaces again(m_Doc.get());
    EXPECT_EQ(again.m_OnlySurf, 1);
    EXPECT_EQ(again.m_Topology, 1);
    EXPECT_EQ(again.m_LogFile, 1);
    // The deviation by its type.
    const std::pair<int, float> types[] = {{0, 0.05f}, {1, -0.0005f}, {2, 0.0f}};
    for (const auto& [type, deviation] : types) {
        again.m_DeviationType = type;
        EXPECT_FLOAT_EQ(again.Deviation(), deviation) << type;
    }
}

// The real road: a STEP file OpenCASCADE wrote, read by the modelling
// server stand-in beside the test programs.
TEST_F(SurfaceImportTest, AStepFileOpenCascadeWroteArrivesThroughTheServer)
{
    DlgImportSurfaces::ReaderHook() = m_Reader;
    ::unsetenv("XDG_RUNTIME_DIR");
    OccUtil::ResetClient();
    DlgImportSurfaces dlg(m_Doc.get());
    dlg.m_NurbsDeviation = 0.01f;
    auto* group = dynamic_cast<DGroup*>(dlg.ImportFile(Data() + "cad/box_and_cylinder.step"));
    // Reports each message's text as a failure, so a refused import gives its reason before the
    // assertion below stops the test.
    for (const std::string& s : Shown())
        ADD_FAILURE() << s;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetName().ToUtf8(), "box_and_cylinder.step");
    ASSERT_EQ(Names(group), (std::vector<std::string>{"box_and_cylinder 1", "box_and_cylinder 2"}));
    auto* box = dynamic_cast<DSurf*>(group->m_Children[0]);
    auto* cylinder = dynamic_cast<DSurf*>(group->m_Children[1]);
    ASSERT_TRUE(box && cylinder);
    EXPECT_EQ(box->m_Entity->Group(GSurf::Faces).m_Children.m_Count, 6u);
    EXPECT_EQ(cylinder->m_Entity->Group(GSurf::Faces).m_Children.m_Count, 3u);
    EXPECT_EQ(box->m_Entity->m_Closed, 3);
    EXPECT_EQ(cylinder->m_Entity->m_Closed, 3);
    // The box's faces are flat, so triangles cover them exactly and the tolerance can be tiny.
    EXPECT_NEAR(SurfArea(*box->m_Entity), 2200.0, 1e-6);
    // A chordal deviation d on radius 5 loses about 2 d / 5 of the curved area.
    EXPECT_NEAR(SurfArea(*cylinder->m_Entity), 150.0 * std::numbers::pi, 150.0 * std::numbers::pi * 0.01);
    EXPECT_EQ(m_Doc->m_GroupCAD->m_Children.m_Count, 1u);
    m_Doc->Undo(false);
    EXPECT_EQ(m_Doc->m_GroupCAD->m_Children.m_Count, 0u);

    // A file the library cannot read.
    Write(Path("broken.stp"), "ISO-10303-21;\nnot a model\n");
    EXPECT_EQ(dlg.ImportFile(Path("broken.stp")), nullptr);
    // The one message since the start: the first import showed none. Its text is that of statuses
    // 1 and 3.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Error !  File do not exist.");

    // The server outlives the import, so it is told to stop; if nothing listens there, Connect
    // fails and nothing is sent. The client is reset afterwards so that no later test keeps a
    // connection to the stopped server.
    VtnLocalSocket s;
    if (s.Connect(OccUtil::SocketPath()))
        s.SendFrame(OccUtil::FrameStop, nullptr, 0);
    OccUtil::ResetClient();
}

}  // namespace

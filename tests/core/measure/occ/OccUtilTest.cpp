// The modelling-server channel and the import of IGES and STEP files
// through it. This program links the shared core library, as the server
// and the modelling library do, so that a group made by the library in
// process belongs to the same core.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>

#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/measure/GWire.h"
#include "core/measure/OccUtil.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnByteStream.h"
#include "core/runtime/VtnSteadyClock.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnLocalSocket.h"

namespace {

namespace fs = std::filesystem;

// Every test of this program gets a channel folder of its own process
// (the temporary folder is per process), never the user's runtime folder.
struct OwnChannel : ::testing::Environment {
    void SetUp() override
    {
        // Tests that want a channel of their own set this variable and unset it again at their
        // end, which brings back the state made here.
        unsetenv("XDG_RUNTIME_DIR");
        OccUtil::SetModuleFolder(VTN_TEST_BIN_DIR);
    }
    void TearDown() override
    {
        // The server would otherwise wait for its watchdog; a second process
        // of a test leaves it to the first.
        if (std::getenv("VTN_TEST_SECOND_PROCESS"))
            return;
        // A stop frame needs no attach before it. If nothing listens on the path, Connect fails
        // and there is no server to end.
        VtnLocalSocket s;
        if (s.Connect(OccUtil::SocketPath()))
            s.SendFrame(OccUtil::FrameStop, nullptr, 0);
    }
};
// GoogleTest owns the environment and deletes it, so nothing here may. The pointer exists only to
// make the registration run during static initialisation, before the tests start.
[[maybe_unused]] ::testing::Environment* const s_Env = ::testing::AddGlobalTestEnvironment(new OwnChannel);

std::string Temp(const char* name)
{
    return (fs::temp_directory_path() / name).string();
}

// Sums half the length of the cross product of two edges per triangle, so the winding does not
// matter. Edges (3,0,0) and (0,4,0) give (0,0,12) and an area of 6.
double MeshArea(const GPolyhedron& mesh)
{
    double area = 0;
    for (auto it = mesh.m_Triangles.First(); it != mesh.m_Triangles.End(); ++it) {
        const GTriangle1* t = *it;
        const GPointDouble& a = *t->m_Vertex[0];
        const GPointDouble& b = *t->m_Vertex[1];
        const GPointDouble& c = *t->m_Vertex[2];
        const GVector3 u = b - a, v = c - a;
        area += 0.5 * (u ^ v).Norm();
    }
    return area;
}

// Reference fills solids and Summarise fills closed and surfaces; faces and area come from both.
// The import test therefore holds closed against solids across two summaries.
struct Summary {
    long faces = 0, solids = 0, closed = 0, surfaces = 0;
    double area = 0;
};

// Looks at the direct children of the group only and skips those that are no GSurf; surfaces
// nested deeper would not be counted.
Summary Summarise(const GGroup& group)
{
    Summary s;
    for (unsigned long i = 0; i < group.m_Children.m_Count; ++i) {
        auto* surf = dynamic_cast<GSurf*>(group.m_Children[i]);
        if (!surf)
            continue;
        ++s.surfaces;
        if (surf->m_Closed == 3)
            ++s.closed;
        const GGroup& faces = surf->Group(GSurf::Faces);
        for (unsigned long f = 0; f < faces.m_Children.m_Count; ++f) {
            // Counted before the cast, so a face without a GPolyhedron still shows in the face
            // count while it adds no area.
            ++s.faces;
            if (auto* mesh = dynamic_cast<GPolyhedron*>(faces.m_Children[f]))
                s.area += MeshArea(*mesh);
        }
    }
    return s;
}

// OpenCASCADE's own reading of the file: faces, solids and area.
Summary Reference(const std::string& path, short kind)
{
    STEPControl_Reader step;
    IGESControl_Reader iges;
    // The two readers are sibling classes, so the conditional needs one arm cast to their base;
    // the other then binds to it without a copy.
    XSControl_Reader& reader = kind == 2 ? static_cast<XSControl_Reader&>(step) : iges;
    Summary s;
    // A failed read gives a summary of zeros, which the import test stops at through its check
    // that faces is above 0.
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
        return s;
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    // The explorer visits a face once per place where it occurs, so a face shared by two solids
    // counts twice.
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
        ++s.faces;
    for (TopExp_Explorer f(shape, TopAbs_SOLID); f.More(); f.Next())
        ++s.solids;
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props);
    // For surface properties the mass is the area.
    s.area = props.Mass();
    return s;
}

// Kind 2 reads STEP and every other value reads IGES. The callers pass a null group, which they
// delete after a success, and a zeroed error buffer of 201 units: 200 for the text and one for the
// terminator.
long Import(const std::string& path, short kind, GGroup*& group, float deviation, char16_t* error,
            Thermometer* progress = nullptr)
{
    const VtnString file = VtnString::FromUtf8(path.c_str());
    return kind == 2 ? GSurf::ReadStepFile(file, VtnString(), VtnString(), VtnString(), deviation, 0, 0, group,
                                           progress, error)
                     : GSurf::ReadIgesFile(file, VtnString(), VtnString(), VtnString(), deviation, 0, 0, group,
                                           progress, error);
}

}  // namespace

TEST(OccUtil, FilesOthersWroteImportThroughTheServer)
{
    OccUtil::ResetClient();
    // A box written as IGES solids and a holed cylinder written as STEP.
    const std::string box = Temp("box.iges"), tube = Temp("tube.step");
    {
        // Init registers the IGES parameters; without it the SetIVal below would find no parameter
        // of that name to set. Mode 1 writes solids as such instead of loose trimmed faces.
        IGESControl_Controller::Init();
        Interface_Static::SetIVal("write.iges.brep.mode", 1);
        IGESControl_Writer writer("MM", 1);
        writer.AddShape(BRepPrimAPI_MakeBox(10, 20, 30).Shape());
        writer.ComputeModel();
        ASSERT_TRUE(writer.Write(box.c_str()));
        const TopoDS_Shape outer = BRepPrimAPI_MakeCylinder(gp_Ax2(), 10, 40).Shape();
        // Both cylinders share axis and height, so the cut goes right through and leaves four
        // faces: the outer wall, the bore and two rings.
        const TopoDS_Shape inner = BRepPrimAPI_MakeCylinder(gp_Ax2(), 4, 40).Shape();
        STEPControl_Writer step;
        ASSERT_EQ(step.Transfer(BRepAlgoAPI_Cut(outer, inner).Shape(), STEPControl_AsIs), IFSelect_RetDone);
        ASSERT_EQ(step.Write(tube.c_str()), IFSelect_RetDone);
    }
    struct Case {
        std::string path;
        short kind;
    };
    const std::string data = VTN_OCCT_DATA;
    const Case cases[] = {{box, 1},
                          {tube, 2},
                          {data + "/step/screw.step", 2},
                          {data + "/step/linkrods.step", 2},
                          {data + "/iges/bearing.iges", 1},
                          {data + "/iges/hammer.iges", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A missing sample file fails the test but does not end it, so the remaining files are
        // still checked.
        if (!fs::exists(c.path)) {
            ADD_FAILURE() << "missing (Debian's occt-misc)";
            continue;
        }
        const Summary expected = Reference(c.path, c.kind);
        ASSERT_GT(expected.faces, 0);
        GGroup* group = nullptr;
        char16_t error[201] = {0};
        // The deviation grows with the size of the model. The box has an area of 2 * (200 + 300 +
        // 600) = 2200, whose root is about 46.9, giving about 0.047.
        const float deviation = float(1e-3 * std::sqrt(expected.area));
        ASSERT_EQ(Import(c.path, c.kind, group, deviation, error), 0) << VtnString(error).ToUtf8();
        ASSERT_NE(group, nullptr);
        const Summary got = Summarise(*group);
        EXPECT_EQ(got.faces, expected.faces);
        // Flat triangles only approximate curved faces, so the area is held to 1 % while the face
        // count must match exactly.
        EXPECT_NEAR(got.area, expected.area, 0.01 * expected.area);
        // A lower bound only, as a closed surface need not belong to a solid.
        EXPECT_GE(got.closed, expected.solids);
        delete group;
        EXPECT_EQ(OccUtil::GetStatus(), 0);  // through the server, not in process
    }
}

// A file that exists but holds no model and a file that does not exist both give code 1, and
// neither may leave a group behind.
TEST(OccUtil, BadFilesGiveTheLibrarysCodes)
{
    OccUtil::ResetClient();
    const std::string text = Temp("not-a-model.step");
    FILE* f = std::fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("this is no model\n", f);
    std::fclose(f);
    GGroup* group = nullptr;
    char16_t error[201] = {0};
    EXPECT_EQ(Import(text, 2, group, 0.1f, error), 1);
    EXPECT_EQ(Import(Temp("missing.iges"), 1, group, 0.1f, error), 1);
    EXPECT_EQ(group, nullptr);
}

namespace {

// A server of the test's own on the channel's socket: it attaches the
// client and answers the first request with what the test gives.
class FakeServer {
public:
    // answer: the 4025 payload; close: end the connection instead.
    FakeServer(std::vector<char> answer, bool close) : m_Answer(std::move(answer)), m_Close(close)
    {
        // Listening starts here and not in the thread, so a client may connect as soon as the
        // constructor has returned.
        EXPECT_TRUE(m_Listener.Listen(OccUtil::SocketPath()));
        m_Thread = std::thread([this] { Serve(); });
    }
    ~FakeServer()
    {
        // Joined before the listener is closed, because Serve still uses it in Accept. The join
        // ends by itself: Accept and each receive wait at most 5 seconds.
        m_Thread.join();
        m_Listener.Close();
    }

private:
    // Serves a single connection. The peer is local to this method, so each return also drops the
    // connection.
    void Serve()
    {
        VtnLocalSocket peer = m_Listener.Accept(5000);
        if (!peer.IsValid())
            return;
        for (;;) {
            uint32_t type = 0;
            std::vector<char> bytes;
            // A timeout, a closed connection and any other result that is not a received frame all
            // end the service.
            if (peer.ReceiveFrame(type, bytes, OccUtil::RequestCap, 5000) != VtnLocalSocket::Received)
                return;
            if (type == OccUtil::FrameAttach) {
                const int32_t pid = 1;
                peer.SendFrame(OccUtil::FrameAttach, &pid, sizeof pid);
            } else if (type == OccUtil::FrameRequest) {
                // Returning without an answer lets the client see the connection end while it
                // waits for one.
                if (m_Close)
                    return;  // the server dies with the request
                peer.SendFrame(OccUtil::FrameAnswer, m_Answer.data(), m_Answer.size());
            } else if (type == OccUtil::FrameDone) {
                return;
            }
        }
    }

    VtnLocalSocket m_Listener;
    std::vector<char> m_Answer;
    bool m_Close;
    // Started in the constructor's body, when the listener, the answer and the flag that Serve
    // reads are already built.
    std::thread m_Thread;
};

// Lays out an answer as the client reads it: four bytes of code in native byte order, then the
// body. Answer(3) is thus just four bytes.
std::vector<char> Answer(int32_t code, const std::vector<char>& body = {})
{
    std::vector<char> a(sizeof code + body.size());
    std::memcpy(a.data(), &code, sizeof code);
    // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
    if (!body.empty())
        std::memcpy(a.data() + sizeof code, body.data(), body.size());
    return a;
}

// Saves the entity into memory, giving the body that follows code 0 in an answer. A failed save is
// reported but does not stop the test.
std::vector<char> Chunk(GComp& entity)
{
    VtnByteStream out;
    ReadWrite w = out.Stream();
    char error[201] = {0};
    EXPECT_EQ(entity.BinSave(w, nullptr, error), 0) << error;
    return out.Bytes();
}

}  // namespace

TEST(OccUtil, AnswersOfTheServerArriveWholeOrGiveTheirCodes)
{
    // A channel folder of this test alone: the real server is not there.
    const std::string runtime = Temp("fake-runtime");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // Has to be set before the first FakeServer is built, since server and client both find the
    // socket through this setting.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    GPolyhedron mesh;
    // Exactly as many units as the error buffer holds beside its terminator, so the longest text
    // that fits is tested.
    std::u16string long200(200, u'x');
    std::vector<char> text;
    {
        VtnByteStream out;
        ReadWrite w = out.Stream();
        w.WriteString(long200.c_str());
        text = out.Bytes();
    }
    // A group of about 60 MB: one cloud of 5 million points.
    GGroup big(1);
    auto* cloud = new GCloud(0);
    for (long i = 0; i < 5000000; ++i)
        cloud->AddPointInMemory(GPointSimple(float(i), 0.5f, float(i % 977)));
    big.m_Children.RecordNewElm_I(cloud);
    const std::vector<char> bigChunk = Chunk(big);
    // Makes sure the large case stays large, so that its answer cannot shrink unnoticed to
    // something that arrives in one piece.
    ASSERT_GT(bigChunk.size(), 50u * 1000 * 1000);

    struct Case {
        const char* what;
        std::vector<char> answer;
        bool close;
        long code;
    };
    // Codes 3 and 8 come from the server and pass through unchanged. Code 0 with a body that is no
    // group, or with none, becomes 11; an error text cut to 9 bytes becomes 13; a connection lost
    // during the request becomes 6.
    const Case cases[] = {
        {"code 3, nothing read", Answer(3), false, 3},
        {"a mesh instead of a group", Answer(0, Chunk(mesh)), false, 11},
        {"an error text of 200 units", Answer(8, text), false, 8},
        {"an error text cut short", Answer(8, std::vector<char>(text.begin(), text.begin() + 9)), false, 13},
        {"a code and no body", Answer(0), false, 11},
        {"a large group", Answer(0, bigChunk), false, 0},
        {"a server that ends mid-request", {}, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the connection or status of the one before. The server's
        // destructor at the end of the round frees the path for the next listener.
        OccUtil::ResetClient();
        FakeServer server(c.answer, c.close);
        GGroup* group = nullptr;
        char16_t error[201] = {0};
        const auto start = std::chrono::steady_clock::now();
        // The path need not exist: the fake server never looks at the request, so the result
        // depends on its answer alone.
        EXPECT_EQ(Import("/nowhere/model.step", 2, group, 0.1f, error), c.code);
        // The client must notice the closed connection at once instead of waiting for some timeout
        // to run out.
        if (c.close) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        }
        if (c.code == 8) {
            EXPECT_EQ(std::u16string(error), long200);
        }
        if (c.code == 0) {
            ASSERT_NE(group, nullptr);
            ASSERT_EQ(group->m_Children.m_Count, 1u);
            auto* got = dynamic_cast<GCloud*>(group->m_Children[0]);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->GetNumber(), 5000000u);
        } else {
            // Every code but 0 must leave the group null, which also makes the delete below
            // harmless.
            EXPECT_EQ(group, nullptr);
        }
        delete group;
    }
    // Forgets the fake channel before the variable goes, so the next test does not start from its
    // state.
    OccUtil::ResetClient();
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(OccUtil, ACancelReachesTheCallerAndTheServerGoesOn)
{
    OccUtil::ResetClient();
    const std::string data = VTN_OCCT_DATA;
    Thermometer progress(100u, VtnString("import"), nullptr, [](Thermometer&) {}, true);
    // The cancel is pending before the import begins, so the test does not depend on how fast the
    // file is read.
    progress.m_Cancel = 1;
    GGroup* group = nullptr;
    char16_t error[201] = {0};
    EXPECT_THROW(Import(data + "/step/screw.step", 2, group, 0.05f, error, &progress), E_Escape);
    EXPECT_EQ(group, nullptr);
    // The next import of the thread connects again, to the same server.
    EXPECT_EQ(Import(data + "/step/screw.step", 2, group, 0.05f, error), 0);
    delete group;
}

// Each thread has its own group and error buffer; they share only the atomic count, which is
// checked after both have been joined.
TEST(OccUtil, TwoThreadsShareOneServer)
{
    OccUtil::ResetClient();
    const std::string path = std::string(VTN_OCCT_DATA) + "/iges/bearing.iges";
    std::atomic<int> ok{0};
    auto one = [&] {
        GGroup* group = nullptr;
        char16_t error[201] = {0};
        if (Import(path, 1, group, 0.1f, error) == 0 && group)
            ++ok;
        delete group;
    };
    std::thread a(one), b(one);
    a.join();
    b.join();
    EXPECT_EQ(ok.load(), 2);
}

namespace {

// Time in milliseconds for the tests that replace the clock. It moves only when a test adds to it,
// so minutes pass without waiting.
int64_t s_Now = 0;
int64_t FakeNow()
{
    return s_Now;
}

}  // namespace

// Walks through the states in order: a start that fails, a hold-off in which imports are refused,
// and then imports in process. The steps build on each other and cannot be reordered.
TEST(OccUtil, AFailedStartHoldsOffThenImportsRunInProcess)
{
    OccUtil::ResetClient();
    const VtnSteadyClock::Source old = VtnSteadyClock::SetSource(&FakeNow);
    s_Now = 1000;
    const std::string runtime = Temp("failed-runtime");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // No server program where the channel looks.
    const std::string empty = Temp("no-modules");
    fs::create_directories(empty);
    OccUtil::SetModuleFolder(empty);
    // The checks from here on are all EXPECT, so a failed one still lets the test reach the lines
    // that restore the clock and the environment.
    EXPECT_EQ(OccUtil::StartOcc(1), 1);
    EXPECT_EQ(OccUtil::GetStatus(), 2);
    GGroup* group = nullptr;
    char16_t error[201] = {0};
    // During the hold-off the import does not fall back to running in process; it gives 10 at once
    // and leaves the group null.
    EXPECT_EQ(Import(std::string(VTN_OCCT_DATA) + "/step/screw.step", 2, group, 0.1f, error), 10);
    // 599 seconds after the failed start the hold-off still stands, and 2 seconds later, at 601,
    // it is over. The two steps bracket its end.
    s_Now += 599 * 1000;
    EXPECT_EQ(OccUtil::IsStarted(), 2);
    EXPECT_EQ(OccUtil::StartOcc(1), 2);
    s_Now += 2 * 1000;
    EXPECT_EQ(OccUtil::IsStarted(), 1);
    EXPECT_EQ(OccUtil::GetStatus(), 1);
    // In process now: the library beside the core is loaded here.
    OccUtil::SetModuleFolder(VTN_TEST_BIN_DIR);
    EXPECT_EQ(Import(std::string(VTN_OCCT_DATA) + "/step/screw.step", 2, group, 0.1f, error), 0);
    EXPECT_NE(group, nullptr);
    delete group;
    EXPECT_EQ(OccUtil::SetStatus(0), 1);  // the library stays loaded
    // A value outside the known states is refused with 3.
    EXPECT_EQ(OccUtil::SetStatus(7), 3);
    VtnSteadyClock::SetSource(old);
    unsetenv("XDG_RUNTIME_DIR");
}

// The server runs on a thread of this process, so it sees the fake clock and its exit code can be
// read directly; -1 means that it has not returned yet.
TEST(OccUtil, AnIdleServerEndsThroughItsWatchdog)
{
    const VtnSteadyClock::Source old = VtnSteadyClock::SetSource(&FakeNow);
    s_Now = 1000;
    const std::string runtime = Temp("watchdog-runtime");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    OccUtil::SetModuleFolder(VTN_TEST_BIN_DIR);
    OccUtil::SetWatchPeriod(60);
    std::atomic<int> exitCode{-1};
    std::thread server([&] { exitCode = OccUtil::RunServer(); });
    // A client that attaches and then stays idle.
    VtnLocalSocket client;
    // The server thread needs a moment before it listens, so the connection is tried for up to 200
    // * 10 ms = 2 seconds.
    for (int i = 0; i < 200 && !client.Connect(OccUtil::SocketPath()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(client.IsValid());
    ASSERT_TRUE(client.SendFrame(OccUtil::FrameAttach, nullptr, 0));
    uint32_t type = 0;
    std::vector<char> bytes;
    // Waiting for the reply proves that the server has taken the client in before the clock is
    // moved.
    ASSERT_EQ(client.ReceiveFrame(type, bytes, 64, 5000), VtnLocalSocket::Received);
    EXPECT_EQ(type, uint32_t(OccUtil::FrameAttach));
    // Activity in the first period keeps the server on.
    ASSERT_TRUE(client.SendFrame(OccUtil::FrameDone, nullptr, 0));
    // Real time for the server to read the frame, so that it counts as activity before the fake
    // clock jumps.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s_Now += 61 * 1000;
    // Gives the watchdog real time to see that the 60 second period has passed; without the pause
    // the next check would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(exitCode.load(), -1);
    // A whole period without activity ends it, the idle client attached.
    s_Now += 61 * 1000;
    // Waits up to 250 * 20 ms = 5 seconds of real time and stops as soon as the server has
    // returned.
    for (int i = 0; i < 250 && exitCode.load() == -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(exitCode.load(), 0);
    server.join();
    EXPECT_EQ(client.ReceiveFrame(type, bytes, 64, 1000), VtnLocalSocket::Closed);
    VtnSteadyClock::SetSource(old);
    unsetenv("XDG_RUNTIME_DIR");
}

// One import, on its own: the second process of the next test runs it.
TEST(OccUtil, OneImportOfABearing)
{
    OccUtil::ResetClient();
    GGroup* group = nullptr;
    char16_t error[201] = {0};
    EXPECT_EQ(Import(std::string(VTN_OCCT_DATA) + "/iges/bearing.iges", 1, group, 0.1f, error), 0);
    delete group;
}

TEST(OccUtil, TwoProcessesShareOneServer)
{
    OccUtil::ResetClient();
    // This process starts the server, then a second process imports
    // through it while this one does.
    GGroup* group = nullptr;
    char16_t error[201] = {0};
    // Started before the child is, so that the child finds a running server.
    ASSERT_EQ(OccUtil::StartOcc(1), 0);
    // On Linux this link names the running program, so the child is this same test binary.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The child inherits the variable and so leaves the server running when it ends. It is unset
    // right after the spawn, so this process still stops the server in its own TearDown.
    setenv("VTN_TEST_SECOND_PROCESS", "1", 1);
    const pid_t child =
        VtnSpawnProcess(self, {self, "--gtest_filter=OccUtil.OneImportOfABearing"}, fs::current_path().string());
    unsetenv("VTN_TEST_SECOND_PROCESS");
    ASSERT_GT(child, 0);
    EXPECT_EQ(Import(std::string(VTN_OCCT_DATA) + "/iges/hammer.iges", 1, group, 0.1f, error), 0);
    delete group;
    // Differs from the expected 0, so the start value cannot pass for a success.
    int exitCode = -1;
    // Polls for up to 1000 * 20 ms = 20 seconds, so a child that hangs cannot block the test for
    // good.
    for (int i = 0; i < 1000 && VtnProcessRuns(child, &exitCode); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(exitCode, 0);
}

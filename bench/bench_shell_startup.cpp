// The program's start-up and interaction on a large project, under an X
// server (xvfb-run) on the software renderer: process start to the first
// complete paint of a project holding a cloud and a mesh, then the frame
// times of a right-drag rotation and of wheel zooms in that view. Each run
// is a fresh process (this program started again as a child), so the
// start-up counts loading the libraries, the window system, reading the
// project and building the display lists.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_shell_startup [cloud millions] [mesh millions] [runs]
//       [--no-peers] [--single-file-peers] [--no-inner] [--changes] [--dump folder] [--frames N]
//       [--data folder [--prepare]]
// Without arguments: 20 million points, 5 million triangles, 5 runs.
// One start alone (for a profiler): bench_shell_startup --write-project
// file.vtn [cloud millions] [mesh millions], then bench_shell_startup
// --child file.vtn under xvfb-run. The project read alone, without a
// window: bench_shell_startup --read file.vtn [reads] prints the wall and
// processor time of each read and a fingerprint of the mesh read.
//
// Where MeshLab and CloudCompare are installed, each run also starts them
// on the same data, both files in one start as this program opens both:
// MeshLab the mesh and the cloud as binary PLY files (each becomes a
// layer), CloudCompare both as its BIN files (converted once beforehand;
// a PLY mesh would make it ask for its fields). With --single-file-peers
// each peer is also started on the file it opened alone before (MeshLab the
// mesh, CloudCompare the cloud); with --no-peers neither is started. This
// program is started as a plain process too, all on the software renderer.
// Those first paints are seen from outside (BenchScreenWatch.h), which
// times this program the same way as the peers; the inner figure (this
// program asked for its first paint, with its phases) is printed beside it,
// unless --no-inner leaves the inner runs out. --changes lists every change
// of the picture the watch saw (when, how much, where on the screen);
// --dump writes each of those pictures, quarter size, into a folder.
// --data folder keeps the project and the peers' files in that folder (one
// folder per size) and uses those already there; with --prepare it only
// writes them, so that the slow conversions stay out of the timed runs.
// The inner frame times are this program's alone (the others cannot be
// asked for theirs). Seen from outside, every program's view is driven the
// same way after its first paint (--frames N, 10 by default, 0 for none),
// and no sooner than 15 s after its start (this program's splash takes the
// first click for 10 s after its plug-ins load): the pointer to the view's
// centre, the button its view rotates with held (this program's right one,
// the peers' left one) and moved N times by 20 pixels, released, then N
// wheel notches (half in, half out); each step is timed from the event to
// the last picture it brought.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchScenes.h"
#include "BenchScreenWatch.h"
#include "BenchTiming.h"
#include "app/shell/GLSceneView.h"
#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/WndChild.h"
#include "app/shell/VortanaAppliApp.h"
#include "app/shell/WndChildPanel.h"
#include "app/shell/WndMain.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

// Milliseconds since this process started (the kernel's start time, in
// clock ticks of 10 ms).
double ProcessAgeMs()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start at ") ".
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
    }
    const double startSeconds = std::stod(field) / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + now.tv_nsec * 1e-9 - startSeconds) * 1000.0;
}

// Process ages (ms) at the steps of one start, for the phases line.
struct Steps {
    double main = 0, windowSystem = 0, readStart = 0, readEnd = 0, init = 0, firstPaint = 0, litPaint = 0;
    std::vector<std::pair<double, double>> paints;  // each paint: start, components drawn
};
Steps g_Steps;

void PaintStartHook(CommandKey*) { g_Steps.paints.emplace_back(ProcessAgeMs(), 0.0); }
void ComponentsDrawnHook(CommandKey*)
{
    if (!g_Steps.paints.empty())
        g_Steps.paints.back().second = ProcessAgeMs();
}

// One run: the program opens the project; prints a line of phases, then
// "startup rotate zoom" in ms.
int Child(const std::string& project)
{
    g_Steps.main = ProcessAgeMs();
    // The project read timed on its own: the document's own reading, as
    // the program does it, between two clock reads.
    VortanaAppliDoc::OpenHook() = [](VortanaAppliDoc& doc, const VtnString& path) {
        g_Steps.readStart = ProcessAgeMs();
        WndChild* child = doc.GetWndChild();
        const long result = child->GetTree()->ReadBin(path.m_Wide, 0, nullptr);
        child->InitCommandKeys();
        g_Steps.readEnd = ProcessAgeMs();
        // The document owns its hooks and deletes them with itself.
        new CommandKey(0, &PaintStartHook, nullptr, &child->GetTree()->m_DrawInitKeys);
        new CommandKey(0, &ComponentsDrawnHook, nullptr, &child->GetTree()->m_DrawKeys);
        return result == 0;
    };
    auto* app = new VortanaAppliApp();
    wxApp::SetInstance(app);
    static std::string name = "Vtnapp60", file;
    file = project;
    static char* argv[] = {name.data(), file.data(), nullptr};
    int argc = 2;
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    g_Steps.windowSystem = ProcessAgeMs();
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto pump = [&] {
        while (loop.Pending())
            loop.Dispatch();
        app->ProcessPendingEvents();
        app->ProcessIdle();
    };
    if (!app->CallOnInit())
        return 1;
    WndMain* main = app->MainFrame();
    GLSceneView* view = main && main->ActiveProject() ? main->ActiveProject()->FirstView() : nullptr;
    if (!view)
        return 1;
    g_Steps.init = ProcessAgeMs();
    const auto deadline = BenchClock::now() + std::chrono::minutes(10);
    while (view->PaintCount() == 0 && BenchClock::now() < deadline) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double startup = ProcessAgeMs();
    if (view->PaintCount() == 0)
        return 1;
    g_Steps.firstPaint = startup;
    // The lit points come with the repaint that takes the cloud's normals.
    while (DCloud::NormalsBeingComputed() && BenchClock::now() < deadline) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    g_Steps.litPaint = ProcessAgeMs();
    // The picture of the first complete paint, to compare builds: the same
    // project must look the same, however soon it is drawn.
    uint64_t picture = 1469598103934665603ull;
    const VtnGlKeptImage& kept = view->KeptImage();
    for (int y = 0; y < kept.Height(); ++y)
        for (int x = 0; x < kept.Width(); ++x) {
            uint32_t rgb = 0;
            kept.ColourAt(x, y, rgb);
            picture = (picture ^ rgb) * 1099511628211ull;
        }
    std::printf("picture fingerprint %016llx (%dx%d)\n", static_cast<unsigned long long>(picture), kept.Width(),
                kept.Height());
    const Steps& t = g_Steps;
    std::string paints;
    for (const auto& [start, drawn] : t.paints) {
        char one[96];
        std::snprintf(one, sizeof one, "%s%.0f+%.0f", paints.empty() ? "" : ", ", start - t.readEnd, drawn - start);
        paints += one;
    }
    std::printf("phases (ms): to main %.0f, window system %.0f, start-up before the read %.0f, project read %.0f, "
                "rest of start-up %.0f, first paint counted at +%.0f, lit points at +%.0f; paints (start after "
                "the read + components): %s\n",
                t.main, t.windowSystem - t.main, t.readStart - t.windowSystem, t.readEnd - t.readStart,
                t.init - t.readEnd, t.firstPaint - t.readEnd, t.litPaint - t.readEnd, paints.c_str());
    std::fflush(stdout);
    const wxSize size = view->PixelSize();
    const int cx = size.x / 2, cy = size.y / 2;
    std::vector<double> rotate, zoom;
    view->OnRightDown(SceneView::MK_RBUTTON, cx, cy);
    for (int i = 1; i <= 30; ++i) {
        const auto t = BenchClock::now();
        view->OnMouseMove(SceneView::MK_RBUTTON, cx + 4 * i, cy + i);
        view->DrawScene();
        rotate.push_back(Seconds(t) * 1000.0);
    }
    view->OnRightUp(SceneView::MK_RBUTTON, cx + 120, cy + 30);
    for (int i = 0; i < 30; ++i) {
        const auto t = BenchClock::now();
        view->OnWheel(i < 15 ? 120 : -120, cx, cy);
        view->DrawScene();
        zoom.push_back(Seconds(t) * 1000.0);
    }
    std::printf("%.1f %.2f %.2f\n", startup, Median(rotate), Median(zoom));
    std::fflush(stdout);
    main->Close(true);
    pump();
    app->OnExit();
    wxEntryCleanup();
    return 0;
}

// Reads the project `reads` times, each into a new document: the wall and
// processor time of each read, their medians, and a fingerprint of the
// mesh read (coordinates, corners, links and each vertex's triangle, by
// table position), which must not depend on how the read is spread.
int ReadOnly(const std::string& project, int reads)
{
    const std::u16string wide(project.begin(), project.end());
    std::vector<double> wall, cpu;
    uint64_t print = 0;
    for (int r = 0; r < reads; ++r) {
        DCompTree doc;
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = BenchClock::now();
        if (doc.ReadBin(wide.c_str(), 0, nullptr) != 0) {
            std::fprintf(stderr, "cannot read %s\n", project.c_str());
            return 1;
        }
        wall.push_back(Seconds(t0) * 1000.0);
        cpu.push_back((ProcessCpuSeconds() - cpu0) * 1000.0);
        std::printf("read %d: %.0f ms, processor %.0f ms\n", r + 1, wall.back(), cpu.back());
        if (r > 0)
            continue;
        auto* mesh = doc.m_GroupMesh->m_Children.m_Count > 0
                         ? dynamic_cast<DPolyhedron*>(doc.m_GroupMesh->m_Children.GetAt(0))
                         : nullptr;
        if (!mesh || !mesh->m_Entity) {
            std::fprintf(stderr, "no mesh in %s\n", project.c_str());
            return 1;
        }
        print = 1469598103934665603ull;
        auto mix = [&](uint64_t v) { print = (print ^ v) * 1099511628211ull; };
        const GPolyhedron& m = *mesh->m_Entity;
        for (auto it = m.m_Vertices.First(); it != m.m_Vertices.End(); ++it) {
            const GVertex1* v = *it;
            for (double c : {v->x, v->y, v->z}) {
                uint64_t bits;
                std::memcpy(&bits, &c, sizeof bits);
                mix(bits);
            }
            mix(v->m_Triangle ? v->m_Triangle->m_Index : ~0ull);
        }
        for (auto it = m.m_Triangles.First(); it != m.m_Triangles.End(); ++it)
            for (int k = 0; k < 3; ++k) {
                mix((*it)->m_Vertex[k]->m_Index);
                mix((*it)->m_Neighbour[k] ? (*it)->m_Neighbour[k]->m_Index : ~0ull);
            }
    }
    std::printf("median of %d reads: %.0f ms, processor %.0f ms (load average %.1f); mesh fingerprint %016llx\n",
                reads, Median(wall), Median(cpu), LoadAverage(), static_cast<unsigned long long>(print));
    return 0;
}

// Runs this program as a child on the project; false when it failed.
// phases receives the child's phases line.
bool RunChild(const std::string& self, const std::string& project, const std::string& config, double out[3],
              std::string& phases)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        execl(self.c_str(), self.c_str(), "--child", project.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The last line holds the figures (the program may print before).
    const size_t last = text.find_last_of('\n', text.size() >= 2 ? text.size() - 2 : 0);
    const size_t at = text.rfind("phases (ms):");
    phases = at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    const size_t print = text.rfind("picture fingerprint");
    if (print != std::string::npos)
        phases += "; " + text.substr(print, text.find('\n', print) - print);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(text.c_str() + (last == std::string::npos ? 0 : last + 1), "%lf %lf %lf", &out[0], &out[1],
                       &out[2]) == 3;
}

// The full path of a program found on PATH, or empty.
std::string OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string file = dir + "/" + name;
        if (!dir.empty() && access(file.c_str(), X_OK) == 0)
            return file;
    }
    return {};
}

// Runs a program to its end, its output discarded; true when it exited 0.
bool RunToEnd(const std::vector<std::string>& argv)
{
    const pid_t pid = SpawnQuiet(argv);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first paints of the programs watched from outside, and their peaks.
struct Outside {
    std::string name;
    std::vector<std::string> argv, env;
    std::vector<double> paint, peak;
    int button = 1;  // the one its view rotates with
    // Per step of the drive after the first paint: event to the last
    // picture, event to the first change; steps that drew nothing new.
    std::vector<double> rotate{}, rotateFirst{}, zoom{}, zoomFirst{}, release{};
    int silent = 0;
};

// "median (least to most)" of v, or "none".
std::string Spread(const std::vector<double>& v)
{
    if (v.empty())
        return "none";
    char text[96];
    std::snprintf(text, sizeof text, "%.0f ms (%.0f to %.0f)", Median(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return text;
}

// Keeps the steps of one drive that answered with a new picture; counts
// the others as silent.
void Keep(const std::vector<DriveStep>& steps, std::vector<double>& last, std::vector<double>& first, int& silent)
{
    for (const DriveStep& s : steps) {
        if (!s.reacted) {
            ++silent;
            continue;
        }
        last.push_back(s.lastMs);
        first.push_back(s.firstMs);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--child")
        return Child(argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "--read")
        return ReadOnly(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
    if (argc >= 3 && std::string(argv[1]) == "--write-project") {
        // For profiling one start: the project alone, then "--child file"
        // (with XDG_CONFIG_HOME naming a profile that chose its look).
        DCompTree doc;
        FillScanProject(doc, argc > 3 ? std::atof(argv[3]) : 20.0, argc > 4 ? std::atof(argv[4]) : 5.0);
        const std::string path = argv[2];
        const std::u16string wide(path.begin(), path.end());
        return doc.SaveBin(wide.c_str(), 0, nullptr) == 0 ? 0 : 1;
    }
    bool peers = true, singleFilePeers = false, inner = true, changes = false, prepareOnly = false;
    int frames = 10;
    std::string dumpFolder, dataFolder;
    std::vector<std::string> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--changes")
            changes = true;
        else if (std::string(argv[i]) == "--dump" && i + 1 < argc)
            dumpFolder = argv[++i];
        else if (std::string(argv[i]) == "--data" && i + 1 < argc)
            dataFolder = argv[++i];
        else if (std::string(argv[i]) == "--frames" && i + 1 < argc)
            frames = std::max(0, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--prepare")
            prepareOnly = true;
        else if (std::string(argv[i]) == "--no-peers")
            peers = false;
        else if (std::string(argv[i]) == "--no-inner")
            inner = false;
        else if (std::string(argv[i]) == "--single-file-peers")
            singleFilePeers = true;
        else
            numbers.push_back(argv[i]);
    }
    const double cloudMillions = numbers.size() > 0 ? std::atof(numbers[0].c_str()) : 20.0;
    const double meshMillions = numbers.size() > 1 ? std::atof(numbers[1].c_str()) : 5.0;
    const int runs = numbers.size() > 2 ? std::max(1, std::atoi(numbers[2].c_str())) : 5;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    namespace fs = std::filesystem;
    const fs::path dir = !dataFolder.empty() ? fs::path(dataFolder)
                                             : fs::temp_directory_path() / ("bench_shell_startup." + std::to_string(getpid()));
    // A file already in the data folder is used as it is.
    auto missing = [&](const std::string& file) { return dataFolder.empty() || !fs::exists(file); };
    fs::create_directories(dir / "config" / "Ostrandel");
    // A profile that already chose the ribbon look, so no first-start question.
    std::ofstream(dir / "config" / "Ostrandel" / "3DVortana Application.ini")
        << "[Settings]\nApplicationLook=dword:216\n";
    const std::string project = (dir / "scan.vtn").string();
    if (missing(project)) {
        DCompTree doc;
        FillScanProject(doc, cloudMillions, meshMillions);
        const std::u16string wide(project.begin(), project.end());
        if (doc.SaveBin(wide.c_str(), 0, nullptr) != 0) {
            std::fprintf(stderr, "cannot write %s\n", project.c_str());
            return 1;
        }
    }
    std::printf("project: %.0f million points, %.1f million triangles, %.0f MB\n", cloudMillions, meshMillions,
                double(fs::file_size(project)) / 1e6);
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    // This program and the peers, started as plain processes and watched.
    std::vector<Outside> outside;
    ScreenWatch watch;
    watch.DumpPictures(dumpFolder);
    const std::string program = (fs::path(self).parent_path() / "Vtnapp60").string();
    if (watch.Usable() && access(program.c_str(), X_OK) == 0)
        outside.push_back({"this program", {program, project}, {"XDG_CONFIG_HOME=" + (dir / "config").string()}, {}, {}, 3});
    const std::string meshlab = peers && watch.Usable() ? OnPath("meshlab") : std::string();
    const std::string cloudcompare = peers && watch.Usable() ? OnPath("CloudCompare") : std::string();
    const std::string meshPly = (dir / "scan_mesh.ply").string(), cloudPly = (dir / "scan_cloud.ply").string();
    const int side = ScanMeshSide(meshMillions);
    const bool plies = (!meshlab.empty() || !cloudcompare.empty()) &&
                       (!missing(meshPly) || WriteWavyGridPly(meshPly, side, side)) &&
                       (!missing(cloudPly) || WriteCloudPly(cloudPly, static_cast<unsigned long>(cloudMillions * 1e6)));
    if (plies && !meshlab.empty()) {
        outside.push_back({"MeshLab (mesh + cloud)", {meshlab, meshPly, cloudPly}, {}, {}, {}});
        if (singleFilePeers)
            outside.push_back({"MeshLab (mesh alone)", {meshlab, meshPly}, {}, {}, {}});
    }
    if (plies && !cloudcompare.empty()) {
        const std::string cloudBin = (dir / "scan_cloud.bin").string(), meshBin = (dir / "scan_mesh.bin").string();
        if ((!missing(cloudBin) ||
             RunToEnd({cloudcompare, "-SILENT", "-O", cloudPly, "-C_EXPORT_FMT", "BIN", "-SAVE_CLOUDS", "FILE", cloudBin})) &&
            (!missing(meshBin) ||
             RunToEnd({cloudcompare, "-SILENT", "-O", meshPly, "-M_EXPORT_FMT", "BIN", "-SAVE_MESHES", "FILE", meshBin})) &&
            fs::exists(cloudBin) && fs::exists(meshBin)) {
            outside.push_back({"CloudCompare (cloud + mesh)", {cloudcompare, cloudBin, meshBin}, {}, {}, {}});
            if (singleFilePeers)
                outside.push_back({"CloudCompare (cloud alone)", {cloudcompare, cloudBin}, {}, {}, {}});
        }
    }

    if (prepareOnly)
        return 0;
    std::vector<double> startup, rotate, zoom;
    for (int r = 0; r < runs; ++r) {
        double f[3];
        std::string phases;
        if (!inner) {
        } else if (!RunChild(self, project, (dir / "config").string(), f, phases)) {
            std::fprintf(stderr, "run %d failed\n", r + 1);
        } else {
            std::printf("run %d: first paint %.0f ms after process start, rotation frame %.1f ms, zoom frame %.1f ms\n",
                        r + 1, f[0], f[1], f[2]);
            std::printf("run %d: %s\n", r + 1, phases.c_str());
            startup.push_back(f[0]);
            rotate.push_back(f[1]);
            zoom.push_back(f[2]);
        }
        for (Outside& o : outside) {
            double dataBytes = 0.0;
            for (size_t a = 1; a < o.argv.size(); ++a)
                dataBytes += double(fs::file_size(o.argv[a]));
            ScreenDrive drive;
            drive.button = o.button;
            drive.steps = drive.notches = frames;
            if (frames > 0 && !watch.Drive(drive) && r == 0)
                std::printf("the X server has no XTest extension: no frames seen from outside\n");
            const ScreenRun s = watch.Run(o.argv, o.env, dataBytes, 900.0);
            if (changes)
                for (const ScreenChange& c : s.changes)
                    std::printf("run %d: %s changed at %.0f ms: %.2f %% of the screen in %d,%d-%d,%d%s%s\n", r + 1,
                                o.name.c_str(), c.ms, 100.0 * c.share, c.x0, c.y0, c.x1, c.y1,
                                c.dataRead ? "" : " (data not read yet)", c.candidate ? ", new candidate" : "");
            if (!s.ok) {
                std::printf("run %d: %s did not settle\n", r + 1, o.name.c_str());
                continue;
            }
            std::printf("run %d: %s first paint %.0f ms (seen from outside), peak %.0f MB\n", r + 1, o.name.c_str(),
                        s.firstPaintMs, s.peakMb);
            o.paint.push_back(s.firstPaintMs);
            o.peak.push_back(s.peakMb);
            if (s.rotate.empty() && s.zoom.empty())
                continue;
            std::vector<double> rotate, rotateFirst, zoom, zoomFirst;
            int silent = 0;
            Keep(s.rotate, rotate, rotateFirst, silent);
            Keep(s.zoom, zoom, zoomFirst, silent);
            std::printf("run %d: %s driven at %d,%d (window %d,%d-%d,%d): rotation step %s, first change %s; zoom notch "
                        "%s, first change %s; release %.0f ms; %d of %zu steps drew nothing new\n",
                        r + 1, o.name.c_str(), s.viewX, s.viewY, s.boxX0, s.boxY0, s.boxX1, s.boxY1,
                        Spread(rotate).c_str(), Spread(rotateFirst).c_str(), Spread(zoom).c_str(),
                        Spread(zoomFirst).c_str(), s.release.reacted ? s.release.lastMs : 0.0, silent,
                        s.rotate.size() + s.zoom.size());
            o.rotate.insert(o.rotate.end(), rotate.begin(), rotate.end());
            o.rotateFirst.insert(o.rotateFirst.end(), rotateFirst.begin(), rotateFirst.end());
            o.zoom.insert(o.zoom.end(), zoom.begin(), zoom.end());
            o.zoomFirst.insert(o.zoomFirst.end(), zoomFirst.begin(), zoomFirst.end());
            if (s.release.reacted)
                o.release.push_back(s.release.lastMs);
            o.silent += silent;
        }
        std::fflush(stdout);
    }
    std::printf("median of %zu runs: first paint %.0f ms, rotation frame %.1f ms, zoom frame %.1f ms "
                "(load average %.1f)\n",
                startup.size(), Median(startup), Median(rotate), Median(zoom), LoadAverage());
    const double ours = !outside.empty() && outside[0].name == "this program" ? Median(outside[0].paint) : 0.0;
    for (const Outside& o : outside) {
        if (o.paint.empty())
            continue;
        std::printf("seen from outside, median of %zu: %-22s first paint %8.0f ms, peak %6.0f MB", o.paint.size(),
                    o.name.c_str(), Median(o.paint), Median(o.peak));
        if (ours > 0.0 && &o != &outside[0])
            std::printf(", %.2fx this program's time", Median(o.paint) / ours);
        std::printf("\n");
    }
    // Frames seen from outside: each step timed from the event to the last
    // picture it brought (the first change beside it).
    const Outside* ownRun = !outside.empty() && outside[0].name == "this program" ? &outside[0] : nullptr;
    for (const Outside& o : outside) {
        if (o.rotate.empty() && o.zoom.empty() && o.silent == 0)
            continue;
        std::printf("frames seen from outside: %-27s rotation step %s, first change %s; zoom notch %s, first change "
                    "%s; release %s; %d steps drew nothing new",
                    o.name.c_str(), Spread(o.rotate).c_str(), Spread(o.rotateFirst).c_str(), Spread(o.zoom).c_str(),
                    Spread(o.zoomFirst).c_str(), Spread(o.release).c_str(), o.silent);
        if (ownRun && &o != ownRun && !ownRun->rotate.empty() && !ownRun->zoom.empty() && !o.rotate.empty() &&
            !o.zoom.empty())
            std::printf("; %.2fx this program's rotation step, %.2fx its zoom notch",
                        Median(o.rotate) / Median(ownRun->rotate), Median(o.zoom) / Median(ownRun->zoom));
        std::printf("\n");
    }
    if (dataFolder.empty())
        fs::remove_all(dir);
    return startup.empty() && inner ? 1 : 0;
}

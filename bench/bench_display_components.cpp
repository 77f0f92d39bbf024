// Off-screen drawing of the display components on the software renderer
// (run with LIBGL_ALWAYS_SOFTWARE=1), 1280 x 1024: clouds (preparation,
// still and moving frames), meshes (display-table build, first frame, then
// smooth, flat, transparent and wire frames), and the save and read of a
// project holding a large cloud and a large mesh (time, MB/s, peak memory).
//
//   bench_display_components [cloud millions...] [--mesh millions...] [--project cloudM meshM]
// Without arguments: clouds of 10 and 30 million points, meshes of 1 and 5
// million triangles, a project of 30 million points and 5 million triangles.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchScenes.h"
#include "BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "platform/gl/VtnEglContext.h"
#include "platform/gl/VtnGlFramebuffer.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/SetOfLights.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/components/OffscreenView.h"

namespace {

constexpr int W = 1280, H = 1024;

// Milliseconds of one frame: clear, draw, finish.
template <class Draw>
double Frame(Draw draw)
{
    const auto t = BenchClock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    // GL may queue commands and return early; waiting here makes the time cover the drawing and
    // not just its submission.
    glFinish();
    return Seconds(t) * 1000.0;
}

struct Scene {
    // Declared first, so it is destroyed last, after the framebuffer that was created in it.
    VtnEglContext context;
    // Held by pointer because it can be built only once the context is current, which happens in
    // the constructor body.
    std::unique_ptr<VtnGlFramebuffer> fbo;
    OffscreenView view{W, H};
    SetOfLights lights;
    Scene()
    {
        context.MakeCurrent();
        fbo = std::make_unique<VtnGlFramebuffer>(W, H);
        fbo->Bind();
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        view.Frame(GPointDouble(50.0, 50.0, 0.0), 75.0, GVector3(0.3, -0.4, 1.0), GVector3(0.0, 1.0, 0.0));
        lights.CreateNewLight();
        lights.SetLightsGl(view);
    }
};

void BenchCloud(Scene& s, double millions)
{
    const unsigned long n = static_cast<unsigned long>(millions * 1e6);
    auto t = BenchClock::now();
    // The build time covers both generating the points and wrapping them in the component.
    DCloud c(Cloud(n));
    const double build = Seconds(t);
    c.m_PointSize = 1.0f;
    for (int repr : {REPR_WIRE, REPR_TEXTURED}) {
        c.m_Representation = RepresentationType(repr);
        // Both representations share one component, so the display list is dropped to make the
        // first frame of each pay for its own preparation.
        c.DeleteDisplayList();
        const double prepare = Frame([&] { c.Display(1, &s.view); });
        double still = 0.0, moving = 0.0;
        for (int i = 0; i < 5; ++i)
            still += Frame([&] { c.Display(1, &s.view); }) / 5.0;
        // Read before the moving frames, which draw through the same component and leave their own
        // count in m_LastDraw.
        const unsigned long stillDrawn = c.m_LastDraw.drawn;
        for (int i = 0; i < 5; ++i)
            moving += Frame([&] { c.Display(0, &s.view); }) / 5.0;
        std::printf("cloud %5.1fM %-12s build %6.2f s  first frame (preparation) %7.1f ms  still %6.1f ms (%lu points)"
                    "  moving %6.1f ms (%lu points)\n",
                    millions, repr == REPR_WIRE ? "plain" : "own colours", build, prepare, still, stillDrawn, moving,
                    c.m_LastDraw.drawn);
    }
}

void BenchMesh(Scene& s, double millions)
{
    // A square grid has two triangles per cell, so the cell count is half the target: 1 million
    // gives a side of 707 and about 999,700 triangles. The printed figure is the real count taken
    // from the mesh.
    const int side = static_cast<int>(std::sqrt(millions * 1e6 / 2.0));
    auto t = BenchClock::now();
    DPolyhedron m(WavyGrid(side, side));
    const double build = Seconds(t);
    const unsigned long triangles = m.m_Entity->m_Triangles.GetCount();
    m.SetColors(0.8f, 0.3f, 0.2f);
    m.m_Representation = REPR_SMOOTH;
    t = BenchClock::now();
    // No frame has been drawn before this one, so it includes building the display tables; the
    // count printed next is valid only after it.
    const double first = Frame([&] { m.Display(1, &s.view); });
    std::printf("mesh %5.2fM triangles: build %.2f s, first smooth frame (display tables) %.0f ms, %lu tables\n",
                triangles / 1e6, build, first, m.m_DisplayTables.m_Count);
    struct Case {
        const char* name;
        RepresentationType repr;
        uint8_t alpha;
        short still;
    };
    const Case cases[] = {{"smooth", REPR_SMOOTH, 255, 1},      {"smooth moving", REPR_SMOOTH, 255, 0},
                          {"flat", REPR_FLAT, 255, 1},          {"flat moving", REPR_FLAT, 255, 0},
                          {"transparent", REPR_SMOOTH, 128, 1},
                          {"wire", REPR_WIRE, 255, 1},          {"smooth+wire", REPR_SMOOTH_WIRE, 255, 1}};
    for (const Case& k : cases) {
        // The component keeps its state between cases, so both settings are written each time;
        // otherwise "wire" would inherit the 128 of "transparent".
        m.m_Representation = k.repr;
        m.m_Transparency = k.alpha;
        Frame([&] { m.Display(k.still, &s.view); });  // warm (fan order, normals)
        double ms = 0.0;
        // Each frame adds a third of its time, so the sum is already the mean of three frames.
        for (int i = 0; i < 3; ++i)
            ms += Frame([&] { m.Display(k.still, &s.view); }) / 3.0;
        std::printf("  %-12s %8.1f ms\n", k.name, ms);
    }
}

void BenchProject(double cloudMillions, double meshMillions)
{
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string path = dir + "/bench_display_components.vtn";
    const std::u16string wide(path.begin(), path.end());
    {
        DCompTree doc;
        FillScanProject(doc, cloudMillions, meshMillions);
        // Taken once the document is filled, so that the peak printed after saving shows what the
        // save itself added.
        const long before = PeakMegabytes();
        const auto t = BenchClock::now();
        const long r = doc.SaveBin(wide.c_str(), 0, nullptr);
        const double s = Seconds(t);
        // The size is read after the clock has stopped, and MB means a million bytes here.
        const double mb = double(std::filesystem::file_size(path)) / 1e6;
        std::printf("project save: %ld, %.0f MB in %.2f s (%.0f MB/s), peak %ld MB (%ld MB before saving)\n", r, mb,
                    s, mb / s, PeakMegabytes(), before);
    }
    {
        // The saved document went out of scope above, so the two copies of the project are never
        // in memory together. The file was just written, so the system may serve it from its cache
        // and not from the disk.
        DCompTree doc;
        const auto t = BenchClock::now();
        const long r = doc.ReadBin(wide.c_str(), 0, nullptr);
        const double s = Seconds(t);
        const double mb = double(std::filesystem::file_size(path)) / 1e6;
        std::printf("project read: %ld, %.0f MB in %.2f s (%.0f MB/s), peak %ld MB\n", r, mb, s, mb / s,
                    PeakMegabytes());
    }
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before Scene creates the context, since the GL library reads the variable while starting
    // up; the last argument replaces a value already in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::vector<double> clouds, meshes, project;
    // Points at the list that takes the next numbers; an option switches it until another option
    // follows. "10 --mesh 1 5" gives one cloud of 10 million points and meshes of 1 and 5 million
    // triangles.
    std::vector<double>* into = &clouds;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mesh"))
            into = &meshes;
        else if (!std::strcmp(argv[i], "--project"))
            into = &project;
        else
            into->push_back(std::atof(argv[i]));
    }
    // Defaults apply only without arguments, so "--mesh 1" alone runs no cloud and no project.
    if (argc == 1) {
        clouds = {10, 30};
        meshes = {1, 5};
        project = {30, 5};
    }
    // One scene serves all clouds and meshes and outlives them, so their components are destroyed
    // while the context still exists.
    Scene s;
    std::printf("renderer: %s, %d x %d\n", VtnEglContext::Renderer().c_str(), W, H);
    for (double m : clouds)
        BenchCloud(s, m);
    for (double m : meshes)
        BenchMesh(s, m);
    // The project needs exactly two numbers, cloud then mesh; with any other count it is skipped
    // without a message.
    if (project.size() == 2)
        BenchProject(project[0], project[1]);
    return 0;
}

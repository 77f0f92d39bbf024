// The label overlay of a 1920 x 1080 off-screen view on the software
// renderer (run with LIBGL_ALWAYS_SOFTWARE=1): per redraw, the regular pass
// of the labels, the colour-scale legend, then the overlay pass (anchor
// projection, placement with layout shrinking, the shortest arrangement of
// the leaders, drawing of boxes, leaders and texts). The view draws its
// texts as the program's view does, from the font's glyph lists: one raster
// position and one list a glyph for each text ("per text"), or all texts of
// the pass as textured quads ("batched", what the program does now); the
// two alternate, medians of the pairs. No public program lays out these
// labels, so there is no peer: the goal is half a 60 Hz frame.
//
// On the software renderer most of a redraw is the renderer's own: its
// vertex work and binning on the drawing thread ("main cpu") and the
// rasterising threads. The benchmark then runs itself again under Mesa's
// no-op driver (GALLIUM_NOOP=1), where every GL call goes through the GL
// front end but nothing is transformed or rasterised: that redraw is the
// program's own share (placement, arrangement, batches and GL calls), what
// a graphics card leaves of the frame on the processor.
//
//   bench_label_overlay [--batched-only] [--no-share] [labels...]
//                                                   (default: 200 1000)
//
// --batched-only skips the per-text drawing (for profiling the program's
// own path); --no-share skips the run under the no-op driver.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "platform/gl/VtnEglContext.h"
#include "platform/gl/VtnGlBitmapFont.h"
#include "platform/gl/VtnGlFramebuffer.h"
#include "platform/gl/VtnGlTextLists.h"
#include "scene/annotation/ColorLegend.h"
#include "scene/annotation/DLabel.h"
#include "scene/annotation/DLabelBatch.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "tests/scene/components/OffscreenView.h"

namespace {

constexpr int W = 1920, H = 1080;
constexpr double kGoalMs = 8.0;

// An off-screen view that draws text with the glyph lists of the program's
// font, one text at a time or the pass's texts in one batch.
class TextView : public OffscreenView {
public:
    TextView(int w, int h) : OffscreenView(w, h), m_Lists(std::make_unique<VtnGlBitmapFont>("Arial", 12)) {}
    void DrawText3D(GPointDouble p, VtnString text, int align, int) override
    {
        if (text.m_Wide && *text.m_Wide)
            m_Lists.DrawAt(p.x, p.y, p.z == 0 ? 1e-30 : p.z, VtnGlBitmapFont::Decode(text.ToUtf8()), align);
    }
    void DrawTexts3D(const std::vector<VtnText3D>& texts) override
    {
        if (m_Batched)
            m_Lists.DrawBatch(DLabelBatch::GlTexts(texts));
        else
            OpenGLScene::DrawTexts3D(texts);
    }
    VtnGlTextLists m_Lists;
    bool m_Batched = true;
};

// Wall milliseconds a redraw; cpuMs receives the process's CPU time a
// redraw (the renderer's threads included), mainMs the drawing thread's.
double Redraw(DCompTree& doc, OffscreenView& view, const ColorGradient& scale, int rounds, double* cpuMs = nullptr,
              double* mainMs = nullptr)
{
    const double cpu0 = ProcessCpuSeconds(), main0 = ThreadCpuSeconds();
    CommandKey init(1, &DLabel::DrawInit, &doc, &doc.m_DrawInitKeys);
    CommandKey draw(1, &DLabel::Draw, &doc, &doc.m_DrawKeys);
    const auto start = BenchClock::now();
    for (int r = 0; r < rounds; ++r) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        CommandKey::RunAll(doc.m_DrawInitKeys);
        doc.m_Root->Display(1, &view);
        ColorLegend::DrawGl(scale, &view);
        CommandKey::RunAll(doc.m_DrawKeys);
        glFinish();
    }
    if (cpuMs)
        *cpuMs = (ProcessCpuSeconds() - cpu0) * 1000.0 / rounds;
    if (mainMs)
        *mainMs = (ThreadCpuSeconds() - main0) * 1000.0 / rounds;
    return Seconds(start) * 1000.0 / rounds;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    bool batchedOnly = false, share = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--batched-only")
            batchedOnly = true;
        else if (std::string(argv[i]) == "--no-share")
            share = false;
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty())
        counts = {200, 1000};
    const char* noop = std::getenv("GALLIUM_NOOP");
    if (noop && *noop && std::string(noop) != "0")
        share = false;
    VtnEglContext context;
    context.MakeCurrent();
    VtnGlFramebuffer fbo(W, H);
    fbo.Bind();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    std::printf("label overlay, %d x %d, per redraw, medians of alternated pairs (goal %.1f ms)\n", W, H, kGoalMs);
    std::printf("%8s %14s %14s %12s %12s %10s %8s %6s\n", "labels", "per text ms", "batched ms", "batched cpu",
                "main cpu", "goal ms", "layout", "load");
    for (int n : counts) {
        DCompTree doc;
        TextView view(W, H);
        view.m_Tree = &doc;
        doc.m_Scenes.RecordNewElm_I(&view);
        doc.m_CurScene = doc.m_PaintingScene = &view;
        view.Frame(GPointDouble(0, 0, 0), 100.0);
        for (int i = 0; i < n; ++i) {
            const double a = i * 2.399963, r = 90.0 * std::sqrt((i + 0.5) / n);
            DLabel* label = new DLabel(GPointDouble(r * std::cos(a), r * std::sin(a), 0), 0.1f, -0.1f);
            label->m_Number = i + 1;
            for (int k = 0; k < 3; ++k)
                label->AddInfo(static_cast<LabelInfoType>(k), 1.0, 1.0 + 0.01 * (i % 30), 0.1f, -0.1f,
                               DLabel::ComputeDeviation);
            doc.CompInsert(label, 0, doc.m_GroupContour, 0);
        }
        ColorGradient scale;
        scale.InitGradient(-1, 1);
        scale.m_LegendMode = 1;
        Redraw(doc, view, scale, 2);  // registration, first placement, glyphs
        const int rounds = n >= 1000 ? 3 : 10;
        std::vector<double> perText, batched, batchedCpu, batchedMain;
        for (int pair = 0; pair < 5; ++pair) {
            view.m_Batched = false;
            perText.push_back(batchedOnly ? 0.0 : Redraw(doc, view, scale, rounds));
            view.m_Batched = true;
            double cpu = 0, main = 0;
            batched.push_back(Redraw(doc, view, scale, rounds, &cpu, &main));
            batchedCpu.push_back(cpu);
            batchedMain.push_back(main);
        }
        DLabel* first = static_cast<DLabel*>(view.m_LabelTable.m_Slots[view.m_LabelTable.m_Start]);
        std::printf("%8d %14.2f %14.2f %12.2f %12.2f %10.1f %8d %6.1f\n", n, Median(perText), Median(batched),
                    Median(batchedCpu), Median(batchedMain), kGoalMs,
                    first ? first->m_LayoutTypes[0] : -1, LoadAverage());
        view.m_Lists.Release();
        doc.m_Scenes.Clear();
    }
    if (share) {
        // The shell's /proc/self/exe is the shell's: name this program.
        std::string command = "GALLIUM_NOOP=1 '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                              "' --batched-only --no-share";
        for (int n : counts)
            command += " " + std::to_string(n);
        std::printf("the program's own share (the same redraws under the no-op driver):\n");
        std::fflush(stdout);
        if (std::system(command.c_str()) != 0)
            std::printf("  (the no-op driver could not be run)\n");
    }
    return 0;
}

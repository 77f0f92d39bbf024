// The label overlay of a 1920 x 1080 off-screen view on the software
// renderer (run with LIBGL_ALWAYS_SOFTWARE=1): per redraw, the regular pass
// of the labels, the colour-scale legend, then the overlay pass (anchor
// projection, placement with layout shrinking, the shortest arrangement of
// the leaders, drawing of boxes and leaders). No public program lays out
// these labels, so there is no peer: the goal is half a 60 Hz frame.
//
//   bench_label_overlay [labels...]     (default: 200 1000)
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchTiming.h"
#include "platform/gl/VtnEglContext.h"
#include "platform/gl/VtnGlFramebuffer.h"
#include "scene/annotation/ColorLegend.h"
#include "scene/annotation/DLabel.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "tests/scene/components/OffscreenView.h"

namespace {

constexpr int W = 1920, H = 1080;
constexpr double kGoalMs = 8.0;

double Redraw(DCompTree& doc, OffscreenView& view, const ColorGradient& scale, int rounds)
{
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
    return Seconds(start) * 1000.0 / rounds;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {200, 1000};
    VtnEglContext context;
    context.MakeCurrent();
    VtnGlFramebuffer fbo(W, H);
    fbo.Bind();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    std::printf("label overlay, %d x %d, per redraw (goal %.1f ms)\n", W, H, kGoalMs);
    std::printf("%8s %10s %10s %8s %8s\n", "labels", "ours ms", "peer ms", "ratio", "layout");
    for (int n : counts) {
        DCompTree doc;
        OffscreenView view(W, H);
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
        Redraw(doc, view, scale, 2);  // registration and first placement
        const int rounds = n >= 1000 ? 10 : 30;
        const double ms = Redraw(doc, view, scale, rounds);
        DLabel* first = static_cast<DLabel*>(view.m_LabelTable.m_Slots[view.m_LabelTable.m_Start]);
        std::printf("%8d %10.2f %10s %8s %8d\n", n, ms, "-", "-", first ? first->m_LayoutTypes[0] : -1);
        doc.m_Scenes.Clear();
    }
    return 0;
}

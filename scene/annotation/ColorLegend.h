#pragma once
// ColorLegend: the legend of a colour scale drawn over a 3D view on the left
// edge of the viewport: a framed bar from the maximum (top) to the minimum
// (bottom) with bands for the values beyond the range, ticks and values at
// the pegs and between them, the share of the counted values in each band,
// a swatch for values without a value and the smoothed histogram as a
// curve. Its colours are chosen to stand out from the view's background.
#include <vector>

#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/colorscale/ColorRef.h"

class ColorGradient;
class OpenGLScene;

class VTNDCOMP_API ColorLegend {
public:
    // The sizes of the legend in a viewport of height H at scale s with
    // character height fh (pixels, truncated as drawn).
    struct Geometry {
        int u, v, t, a, L;
        double x, D;
        // Window row of a scale position (0 the maximum, 1 the minimum).
        double Row(double pos) const { return 2 * u + v + a + (1.0 - pos) * L; }
    };
    static Geometry Measure(int H, double s, int fh);

    // Draws the scale's legend into the view's current OpenGL context and
    // stores the legend's width in the view, for the labels to keep clear
    // of it. Nothing when the scale's legend mode is 0.
    static void DrawGl(const ColorGradient& scale, OpenGLScene* view);

    // A value label with n significant digits: integers written whole,
    // anything else in the general format without trailing zeros.
    static VtnString FormatValue(double x, int n);

    // The frame, curve and share colours: three candidates that stand out
    // from the background colours, each joining them once chosen.
    static std::vector<COLORREF> ChooseColours(std::vector<COLORREF> background);
};

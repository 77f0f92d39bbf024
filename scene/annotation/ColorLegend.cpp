/*
 * Draws a colour scale's legend into the current OpenGL viewport: the colour bar, a swatch for
 * missing values, ticks with their values, the share of samples between ticks and a histogram
 * curve. A static initialiser hands DrawGl to ColorGradient. DrawGl gets its layout from Measure
 * and its three drawing colours from ChooseColours, then walks the pegs from the top of the bar
 * down, drawing ticks and texts at once but collecting the bar's pixels in an image that is drawn
 * after the walk.
 */
#include "scene/annotation/ColorLegend.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "scene/annotation/GlPixelProjection.h"
#include "scene/annotation/VtnFormat.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

void Rgba(unsigned char* px, COLORREF c)
{
    // COLORREF keeps red in its low byte: 0x0000B2 becomes the bytes B2, 00, 00, FF.
    px[0] = static_cast<unsigned char>(c & 0xFF);
    px[1] = static_cast<unsigned char>((c >> 8) & 0xFF);
    px[2] = static_cast<unsigned char>((c >> 16) & 0xFF);
    px[3] = 255;
}

void Line(double x0, double y0, double x1, double y1, double z)
{
    glBegin(GL_LINES);
    glVertex3d(x0, y0, z);
    glVertex3d(x1, y1, z);
    glEnd();
}

void Loop(double x0, double y0, double x1, double y1, double z)
{
    glBegin(GL_LINE_LOOP);
    glVertex3d(x0, y0, z);
    glVertex3d(x1, y0, z);
    glVertex3d(x1, y1, z);
    glVertex3d(x0, y1, z);
    glEnd();
}

VtnString Percent(double share)
{
    VtnString text = ColorLegend::FormatValue(share, 3);
    // A std::u16string must not be built from a null pointer, hence the test.
    std::u16string wide = text.m_Wide ? std::u16string(text.m_Wide) : std::u16string();
    wide += u"%";
    return VtnString(wide.c_str());
}

// The display components reach the legend through their scale.
const bool g_LegendHandedOver = (ColorGradient::SetLegendDrawer(&ColorLegend::DrawGl), true);

}  // namespace

// Fractions are cut off in the integer fields. With H = 600, s = 1 and fh = 14: u = 10, v = 20, t
// = 4, a = 29, L = 492, x = 40 and D = 5.
ColorLegend::Geometry ColorLegend::Measure(int H, double s, int fh)
{
    Geometry g;
    g.u = static_cast<int>(10 * s);
    g.v = static_cast<int>(20 * s);
    g.t = static_cast<int>(fh * s / 3);
    g.a = (H - 2 * g.u) / 20;
    g.L = (H - 3 * g.u) - 2 * g.a - g.v;
    g.x = 2 * g.u + g.v;
    g.D = fh * s / 2.8;
    return g;
}

VtnString ColorLegend::FormatValue(double x, int n)
{
    // With n = 3 the limit is 100: 1234.7 is cut to 1234, where %.3g would print 1.23e+03. The
    // outer bounds also keep the cast within the range of int.
    const double limit = std::pow(10.0, n - 1);
    if (x <= 10000000.0 && (x > limit || (x > -1000000.0 && x <= -limit)))
        return VtnFormat("%d", static_cast<int>(x));
    char narrow[64];
    // At most 30 digits are asked for, so sign, point and exponent still fit in the 64 bytes.
    std::snprintf(narrow, sizeof narrow, "%.*g", std::clamp(n, 1, 30), x);
    VtnString text(narrow);
    ColorGradient::SuppresZero(text);
    return text;
}

// Picks greedily: each round takes the candidate whose nearest colour in the background list is
// farthest away, then adds it to that list so that the next pick keeps its distance from it too.
std::vector<COLORREF> ColorLegend::ChooseColours(std::vector<COLORREF> background)
{
    std::vector<COLORREF> candidates = {0xFFFFFF, 0x808080, 0x000000, 0x0000B2, 0x6666FF, 0xFF6666, 0xCC3333,
                                        0x00B200, 0x0000FF, 0xFF0000, 0x009999, 0xFFFF00, 0xFF00FF, 0x0080FF};
    std::vector<COLORREF> chosen;
    // The first round chooses among white, grey and black only.
    size_t from = 0, to = 3;
    for (int round = 0; round < 3 && !candidates.empty(); ++round) {
        to = std::min(to, candidates.size());
        size_t best = from;
        float bestDistance = -1.0f;
        for (size_t i = from; i < to; ++i) {
            float nearest = 1e30f;
            for (COLORREF b : background)
                nearest = std::min(nearest, DAspect::ColorDistance(candidates[i], b));
            // Starting from -1 lets even a distance of 0 win; on a tie the earlier candidate
            // stays.
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = i;
            }
        }
        const COLORREF colour = candidates[best];
        chosen.push_back(colour);
        background.push_back(colour);
        // When white wins, erasing it in order moves grey and black to 0 and 1, so the later
        // rounds, starting at 2, see only coloured entries. When black wins, the last entry,
        // 0x0080FF, fills index 2 and stays in play.
        if (best == 0) {
            candidates.erase(candidates.begin());
        } else {
            candidates[best] = candidates.back();
            candidates.pop_back();
        }
        from = 2;
        to = candidates.size();
    }
    return chosen;
}

void ColorLegend::DrawGl(const ColorGradient& scale, OpenGLScene* view)
{
    if (scale.m_LegendMode == 0 || !view)
        return;
    // The whole legend lies at one depth, chosen by the mode.
    const double z = scale.m_LegendMode == 1 ? 0.9999 : -0.9999;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int W = viewport[2], H = viewport[3];
    const double s = view->m_DpiScale;
    const int fh = PrefGlobal.m_HeightFont;
    const Geometry g = Measure(H, s, fh);
    // Past this test the bar image has at least two rows and one column, so the sizes computed
    // below are positive.
    if (W <= 0 || H <= 3 * g.u + g.v + 2 || g.v < 2)
        return;
    const double sfh = s * fh;

    const GlPixelProjection pixels(W, H);
    glDisable(GL_LIGHTING);

    std::vector<COLORREF> background;
    if (const DCompTree* doc = view->m_Tree) {
        background.push_back(doc->m_BackColor1);
        if (doc->m_BackType == 1) {
            background.push_back(doc->m_BackColor2);
            background.push_back(DAspect::ColorAverage(doc->m_BackColor1, doc->m_BackColor2));
        } else if (doc->m_BackType == 2) {
            background.push_back(DAspect::ColorAverage(doc->m_BackColor1, doc->m_BackColor2));
        }
    } else {
        background.push_back(0);
    }
    const std::vector<COLORREF> colours = ChooseColours(background);
    // Three rounds cannot use up fourteen candidates, so all three entries exist.
    const COLORREF frame = colours[0], curve = colours[1], shares = colours[2];
    auto text = [&](double tx, double ty, const VtnString& t, COLORREF c) {
        DAspect::SetColorsGl(c);
        view->DrawText3D(GPointDouble(tx, ty, z), t, 0, 0);
    };

    glLineWidth(static_cast<float>(s));
    DAspect::SetColorsGl(frame);
    const int u = g.u, v = g.v;
    // With u = 10, v = 20 and H = 600 the bar runs from 40 to 590, and the swatch below it from 10
    // to 30.
    Loop(u, 2 * u + v, u + v, H - u, z);
    Loop(u, u, u + v, u + v, z);

    const short pegCount = scale.GetPegCount();
    int n = 3;
    if (pegCount > 0) {
        const double top = scale.GetValFromPos(scale.GetPeg(0).m_Pos);
        const double bottom = scale.GetValFromPos(scale.GetPeg(pegCount - 1).m_Pos);
        if (top != bottom) {
            // A narrow range far from zero needs more digits: for 101 down to 100 the logarithm of
            // 100.5 rounds up to 3, giving 5 digits. A top below the bottom can give NaN, which
            // isfinite rejects, leaving 3.
            const double digits = std::ceil(std::log10((std::fabs(top) + std::fabs(bottom)) / 2 / (top - bottom))) + 2;
            if (std::isfinite(digits) && digits > 3)
                n = static_cast<int>(digits);
        }
    }

    const int cols = v - 1, rows = H - 3 * u - v - 1;
    std::vector<unsigned char> image(static_cast<size_t>(cols) * rows * 4, 0);
    const int imageBottom = 2 * u + v + 1;
    auto paintRow = [&](int windowRow, COLORREF c) {
        const int r = windowRow - imageBottom;
        if (r < 0 || r >= rows)
            return;
        for (int col = 0; col < cols; ++col)
            Rgba(&image[(static_cast<size_t>(r) * cols + col) * 4], c);
    };

    const int bins = scale.m_NbBins;
    const double total = scale.m_NbTotal;
    const bool counts = total > 0 && scale.m_Histo && bins > 0;
    // C counts samples from the top, those above the scale included; Cp is C at the last boundary.
    // With total = 200, C = 50 and Cp = 20 the share is 15%.
    double C = scale.m_NbAbove, Cp = 0;
    int nextBin = 0;
    auto addBins = [&](double below) {
        if (!counts)
            return;
        // nextBin only moves forward, so no bin is counted twice. A bin reached in part counts
        // whole: below = 2.5 adds bins 0, 1 and 2.
        while (nextBin < bins && nextBin < below)
            C += scale.m_Histo[nextBin++];
    };
    auto share = [&](double sy) {
        if (counts)
            text(g.x + sfh, sy - g.D, Percent((C - Cp) * 100 / total), shares);
    };
    auto tick = [&](double ty, double value) {
        DAspect::SetColorsGl(frame);
        Line(u + v + 1, ty, u + v + 2 * g.t, ty, z);
        text(g.x, ty - g.D, FormatValue(value, n), frame);
    };

    double yPrev = H - u - 1;
    double pPrev = -1;
    double target = 0;
    ColorArrow previous = ColorArrow::Null();
    for (short i = 0; i < pegCount; ++i) {
        const ColorArrow peg = scale.GetPeg(i);
        const double y = g.Row(peg.m_Pos);
        tick(y, scale.GetValFromPos(peg.m_Pos));
        bool blended = false;
        if (i == 0) {
            yPrev = H - u - 1;
            target = peg.m_Pos * bins;
        } else if (y != yPrev && peg.m_ColBefore != previous.m_ColAfter) {
            // The colour changes along this interval, so it gets ticks of its own: eight steps,
            // doubled until each has room for two text heights. An interval of 80 with sfh = 14
            // goes from steps of 10 to 40, giving two ticks. One lower than 2 * sfh gets none, and
            // its samples run on into the next share.
            double dy = (y - yPrev) / 8, dp = (peg.m_Pos - pPrev) / 8;
            if (dy > 0)
                break;  // pegs out of order
            while (2 * sfh > -dy && dy < 0) {
                dy *= 2;
                dp *= 2;
            }
            double ys = yPrev + dy, ps = pPrev + dp;
            // The small tolerance keeps rounding from losing the last step, which lands on the peg
            // itself.
            for (; ys >= y - 0.001; ys += dy, ps += dp) {
                tick(ys, scale.GetValFromPos(static_cast<float>(ps)));
                addBins(ps * bins);
                share(ys - dy / 2);
                Cp = C;
            }
            blended = true;
        } else if (peg.m_ColBefore == previous.m_ColAfter) {
            target = peg.m_Pos * bins;
        }
        if (!blended) {
            if (y != yPrev) {
                addBins(target);
                // Too low an interval shows no share, yet Cp still moves on below, so its samples
                // are not added to the next one.
                if (yPrev - y >= 2 * sfh)
                    share((y + yPrev) / 2);
            }
            Cp = C;
        }
        // Each pixel row advances the position by 1 / L; with L = 492, 246 rows cover half the
        // scale.
        double pos = pPrev;
        for (int row = static_cast<int>(yPrev); row >= static_cast<int>(y); --row) {
            paintRow(row, scale.GetColorAtPos(static_cast<float>(pos)));
            pos += 1.0 / g.L;
        }
        yPrev = y;
        pPrev = peg.m_Pos;
        previous = peg;
    }
    if (pegCount > 0) {
        if (counts) {
            // Taken from the total and not from the bins, so samples beyond the last bin are
            // included; tiny rounding remainders become 0.
            double rest = (total - Cp) / total;
            if (std::fabs(rest) < 0.000001)
                rest = 0;
            text(g.x + sfh, (2 * u + v + yPrev) / 2 - 1.5 * g.D, Percent(rest * 100), shares);
        }
        for (int row = static_cast<int>(yPrev) - 1; row >= imageBottom; --row)
            paintRow(row, scale.m_PegBottom.m_ColBefore);
    } else {
        // No pegs: the bar from the end colours, without ticks or shares.
        for (int row = H - u - 1; row >= imageBottom; --row)
            paintRow(row, scale.GetColorAtPos(static_cast<float>((H - u - 1 - row) / double(rows))));
    }
    glRasterPos3d(u + 1, imageBottom, z);
    // Image row 0 is the lowest on screen. Four bytes per pixel suit OpenGL's default row
    // alignment of four.
    glDrawPixels(cols, rows, GL_RGBA, GL_UNSIGNED_BYTE, image.data());

    std::vector<unsigned char> swatch(static_cast<size_t>(cols) * cols * 4);
    for (size_t i = 0; i < swatch.size(); i += 4)
        Rgba(&swatch[i], scale.m_ColNoValue);
    glRasterPos3d(u + 1, u + 1, z);
    glDrawPixels(cols, cols, GL_RGBA, GL_UNSIGNED_BYTE, swatch.data());
    text(g.x, u + v / 2 - g.D, CVtnDCompApp::LoadString(353), frame);

    const float highest = scale.m_HighestBin;
    if (scale.m_HistoFilt && bins > 0 && highest > 0) {
        DAspect::SetColorsGl(curve);
        glBegin(GL_LINE_STRIP);
        // A value equal to highest lies 4 * sfh to the right of g.x: 56 pixels for sfh = 14, and
        // half that value 28.
        for (int i = 0; i < bins; ++i)
            glVertex3d(g.x + scale.m_HistoFilt[i] * 4 * sfh / highest, H - u - g.a - double(i) * g.L / bins, z);
        glEnd();
    }
    const double curveWidth = highest > 0 ? 4 * sfh / highest : 0;
    view->m_LabelState[1] = static_cast<uint32_t>(4 * sfh + curveWidth + g.x + 5);
}

/*
 * Draws the three-cell sketch into a plain RGB buffer and passes it to a dialog's picture control
 * through a temporary image file. Render depends only on the requested size and m_Tension, so it
 * works without a dialog; Paint adds the trip through the file and needs Link first. SetTension
 * stores the value without redrawing, so a caller follows it with Paint.
 */
#include "app/commands/mesh/DlgFillHoleCurv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/polyline/GMultiLine.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/system/VtnTempFile.h"
#include "platform/system/VtnTempFolder.h"
#include "platform/ui/VtnDialog.h"

namespace {

// Drawing surface over a buffer it does not own: rgb must hold w * h * 3 bytes and outlive the
// canvas. Clipping is done per pixel in Dot, so lines may run past the edges.
struct Canvas {
    int w, h;
    std::vector<uint8_t>& rgb;
    void Dot(double x, double y, uint8_t r, uint8_t g, uint8_t b)
    {
        // A two-pixel pen: the 2 x 2 block at the point.
        const int x0 = static_cast<int>(std::floor(x - 0.5)), y0 = static_cast<int>(std::floor(y - 0.5));
        for (int j = y0; j <= y0 + 1; ++j)
            for (int i = x0; i <= x0 + 1; ++i)
                if (i >= 0 && j >= 0 && i < w && j < h) {
                    uint8_t* p = &rgb[(static_cast<size_t>(j) * w + i) * 3];
                    p[0] = r;
                    p[1] = g;
                    p[2] = b;
                }
    }
    void Line(double x0, double y0, double x1, double y1, uint8_t r, uint8_t g, uint8_t b)
    {
        // Two steps per pixel of length leave no gaps: a 10-pixel segment takes 20. The minimum of
        // 1 keeps the division by steps valid for a zero-length segment.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(x1 - x0, y1 - y0) * 2.0)));
        for (int s = 0; s <= steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            Dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, g, b);
        }
    }
};

}  // namespace

void DlgFillHoleCurv::Link(VtnDialog* dialog, int id)
{
    m_Dialog = dialog;
    m_Id = id;
}

void DlgFillHoleCurv::SetTension(float tension)
{
    m_Tension = tension;
}

std::vector<uint8_t> DlgFillHoleCurv::Render(int width, int height) const
{
    std::vector<uint8_t> rgb(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 3, 0);
    if (width <= 0 || height <= 0)
        return rgb;
    Canvas canvas{width, height, rgb};
    const double w = width / 3.0;
    const double base = 0.8 * height;
    struct CellShape {
        double inset;  // of the points from the cell's sides, in cell widths
        double t0x, t0y, t1x, t1y;
    };
    // y grows downwards, so a tangent y of -1 points up from the baseline. At 240 x 80 a cell is
    // 80 wide and the baseline lies at y = 64; the first cell's points fall at x = 13.3 and 66.7
    // with tangents leaning towards each other, while the last cell's lean apart.
    const CellShape cells[3] = {{1.0 / 6.0, 1, -1, -1, -1}, {1.0 / 4.0, 0, -1, 0, -1}, {1.0 / 3.0, -0.5, -1, 0.5, -1}};
    for (int c = 0; c < 3; ++c) {
        const CellShape& s = cells[c];
        const double left = c * w;
        GPointDouble a(left + w * s.inset, base, 0.0), b(left + w - w * s.inset, base, 0.0);
        GVector3 ta(s.t0x, s.t0y, 0.0), tb(s.t1x, s.t1y, 0.0);
        ta.SetNormed();
        tb.SetNormed();
        UJoinLine curve(a, b, ta, tb, m_Tension);
        std::unique_ptr<GMultiLine> line(curve.GetJunctionLine(25));
        if (line)
            for (unsigned long i = 0; i + 1 < line->GetNumber(); ++i) {
                const GVertex* p = line->GetElm(i);
                const GVertex* q = line->GetElm(i + 1);
                canvas.Line(p->x, p->y, q->x, q->y, 255, 0, 0);
            }
        // The tangents are unit vectors by now, so each stub is 8 pixels long and meets its curve
        // point from below.
        canvas.Line(a.x - 8.0 * ta.x, a.y - 8.0 * ta.y, a.x, a.y, 255, 255, 255);
        canvas.Line(b.x - 8.0 * tb.x, b.y - 8.0 * tb.y, b.x, b.y, 255, 255, 255);
    }
    return rgb;
}

void DlgFillHoleCurv::Paint()
{
    if (!m_Dialog || !m_Dialog->IsWindow())
        return;
    // The dialog layer shows pictures that the image kit has read: the
    // sketch goes through a short-lived binary PPM file.
    const std::vector<uint8_t> rgb = Render(kWidth, kHeight);
    const std::string folder = VtnUserTempFolder();
    if (folder.empty())
        return;
    std::string path = folder + "/vtnsketch-XXXXXX";
    if (!VtnCreateTempFile(path))
        return;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::remove(path.c_str());
        return;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // fclose writes out what is still buffered, so the file counts as complete only once it has
    // succeeded, and the load has to wait for it.
    const bool closed = std::fclose(f) == 0;
    auto image = std::make_shared<VtnImage>();
    const bool loaded = written && closed && image->Load(path);
    std::remove(path.c_str());
    if (loaded)
        m_Dialog->SetBitmap(m_Id, image);
}

#include "app/res/SplashPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/imagekit/VtnImage.h"

namespace {

struct Rgb {
    double r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

constexpr double kPi = 3.14159265358979323846;

// Distance in cells from (u, v) to the nearest edge of a grid of triangles
// (cell sides and one diagonal per cell).
double EdgeDistance(double u, double v)
{
    const double fu = u - std::floor(u), fv = v - std::floor(v);
    const double side = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
    const double diagonal = std::fabs(fu - fv) / std::sqrt(2.0);
    return std::min(side, diagonal);
}

}  // namespace

std::shared_ptr<const VtnImage> SplashPicture::Draw()
{
    const Rgb skyTop{10, 24, 52}, skyBottom{38, 78, 128};
    const Rgb meshColour{206, 72, 58}, wire{70, 18, 14};
    const Rgb pointNear{150, 235, 255}, pointFar{60, 130, 170};
    // The sphere, lit from the upper left and the viewer.
    const double cx = 150, cy = 122, radius = 96;
    double lx = -0.45, ly = -0.55, lz = 0.70;
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    lx /= ln, ly /= ln, lz /= ln;
    const double tilt = 0.45;  // the sphere's axis leans toward the viewer

    VtnImage::Pixels pixels;
    pixels.Allocate(kWidth, kHeight);
    std::vector<Rgb> field(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgb c = Mix(skyTop, skyBottom, double(y) / (kHeight - 1));
            const double nx = (x + 0.5 - cx) / radius, ny = (y + 0.5 - cy) / radius;
            const double rr = nx * nx + ny * ny;
            if (rr < 1) {
                const double nz = std::sqrt(1 - rr);
                const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
                // Half vector between the light and the viewer (0, 0, 1).
                const double hx = lx, hy = ly, hz = lz + 1;
                const double hn = std::sqrt(hx * hx + hy * hy + hz * hz);
                const double specular = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hn), 40);
                Rgb lit{meshColour.r * (0.18 + 0.82 * diffuse), meshColour.g * (0.18 + 0.82 * diffuse),
                        meshColour.b * (0.18 + 0.82 * diffuse)};
                lit = Mix(lit, Rgb{255, 255, 255}, 0.8 * specular);
                // Latitude and longitude on the tilted sphere make the mesh grid.
                const double py = ny * std::cos(tilt) - nz * std::sin(tilt);
                const double pz = ny * std::sin(tilt) + nz * std::cos(tilt);
                const double lat = std::asin(std::clamp(py, -1.0, 1.0));
                const double lon = std::atan2(nx, pz);
                const double d = EdgeDistance(lon / (2 * kPi) * 24, (lat / kPi + 0.5) * 12);
                // Edges keep about one pixel whatever the slope of the surface.
                const double width = 0.012 / std::max(nz, 0.15);
                lit = Mix(lit, wire, std::clamp(1.5 - d / width, 0.0, 1.0) * 0.75);
                // Smooth rim against the sky.
                c = Mix(c, lit, std::clamp((1 - std::sqrt(rr)) * radius, 0.0, 1.0));
            }
            field[size_t(y) * kWidth + size_t(x)] = c;
        }
    // The cloud: a wave of points in perspective on the right, far rows
    // smaller and dimmer.
    for (int row = 0; row < 26; ++row)
        for (int col = 0; col < 40; ++col) {
            const double depth = row / 25.0;  // 0 near, 1 far
            const double u = (col - 19.5) / 19.5;
            const double height = 18 * std::sin(3.2 * u + 4 * depth) * std::cos(2.5 * depth);
            const double scale = 1 / (1 + 1.4 * depth);
            const double x = 360 + u * 140 * scale, y = 205 - depth * 120 - height * scale;
            const Rgb colour = Mix(pointNear, pointFar, depth);
            const int size = depth < 0.5 ? 2 : 1;
            for (int dy = 0; dy < size; ++dy)
                for (int dx = 0; dx < size; ++dx) {
                    const int px = int(x) + dx, py = int(y) + dy;
                    if (px >= 0 && px < kWidth && py >= 0 && py < kBoxTop - 6)
                        field[size_t(py) * kWidth + size_t(px)] = colour;
                }
        }
    for (size_t i = 0; i < field.size(); ++i) {
        pixels.rgb[3 * i] = uint8_t(std::lround(std::clamp(field[i].r, 0.0, 255.0)));
        pixels.rgb[3 * i + 1] = uint8_t(std::lround(std::clamp(field[i].g, 0.0, 255.0)));
        pixels.rgb[3 * i + 2] = uint8_t(std::lround(std::clamp(field[i].b, 0.0, 255.0)));
    }
    auto image = std::make_shared<VtnImage>();
    image->SetPixels(std::move(pixels));
    return image;
}

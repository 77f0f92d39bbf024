/*
 * Paints small pictures side by side into one RGB buffer and wraps it as an image. Draw allocates
 * the buffer and floods it with the mask colour first; each shape function then paints its own
 * picture through Strip::Set, so whatever it leaves alone stays mask. Later strokes replace
 * earlier ones, so the order within a shape matters.
 */
#include "app/res/ShapeTabPictures.h"

#include <cmath>
#include <cstdint>

#include "platform/imagekit/VtnImage.h"

namespace {

struct Strip {
    VtnImage::Pixels pixels;

    void Set(int image, int x, int y, uint32_t rgb)
    {
        // Clips to one picture: an x of 12 would otherwise land in column 0 of the next. The image
        // number is not checked and must stay below kCount.
        if (x < 0 || y < 0 || x >= ShapeTabPictures::kSize || y >= ShapeTabPictures::kSize)
            return;
        const size_t at = 3 * (size_t(y) * size_t(pixels.width) + size_t(image * ShapeTabPictures::kSize + x));
        pixels.rgb[at] = uint8_t(rgb >> 16);
        pixels.rgb[at + 1] = uint8_t(rgb >> 8);
        pixels.rgb[at + 2] = uint8_t(rgb);
    }
};

// None of these may equal kMask, or painted pixels could not be told from the background.
constexpr uint32_t kEdge = 0x20305A, kFace = 0x5A8CD2, kLight = 0xA8C8F0, kRed = 0xC83C32;

// Pixels whose centre is within half a pixel of the ellipse (cx, cy, rx, ry).
bool OnEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    const double r = std::sqrt(u * u + v * v);
    // The smaller radius turns the relative error into pixels: for the cylinder's top, pixel (5,
    // 1) gives r = 0.68, and 0.32 * 1.5 = 0.48 counts as on the line.
    return std::fabs(r - 1.0) * std::min(rx, ry) < 0.6;
}

void Plane(Strip& s)
{
    // A parallelogram seen from above and the side.
    for (int y = 3; y <= 8; ++y)
        for (int x = 0; x < 12; ++x) {
            // The left edge slides from 4 in row 3 to 0 in row 8, and the right edge from 11 to 7.
            const int left = 4 - (y - 3) * 4 / 5, right = left + 7;
            if (x < left || x > right)
                continue;
            s.Set(0, x, y, y == 3 || y == 8 || x == left || x == right ? kEdge : kFace);
        }
}

void Cylinder(Strip& s)
{
    for (int y = 2; y <= 9; ++y)
        for (int x = 2; x <= 9; ++x)
            s.Set(1, x, y, x == 2 || x == 9 ? kEdge : (x < 5 ? kLight : kFace));
    // Drawn over the body. The lower ellipse is limited to rows below 9, so its hidden back arc
    // does not cross the front.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            if (OnEllipse(x, y, 5.5, 2.0, 3.5, 1.5))
                s.Set(1, x, y, kEdge);
            else if (y > 9 && OnEllipse(x, y, 5.5, 9.0, 3.5, 1.5))
                s.Set(1, x, y, kEdge);
        }
}

void Circle(Strip& s)
{
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (OnEllipse(x, y, 5.5, 5.5, 4.5, 4.5))
                s.Set(2, x, y, kEdge);
    s.Set(2, 5, 5, kRed);
    s.Set(2, 6, 6, kRed);
}

void Sphere(Strip& s)
{
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const double u = (x - 5.5) / 5.0, v = (y - 5.5) / 5.0, rr = u * u + v * v;
            if (rr > 1.0)
                continue;
            // Lit from the upper left.
            const double light = std::sqrt(1.0 - rr) * 0.6 - u * 0.3 - v * 0.3;
            // Pixel (4, 4) gets light 0.72 and is bright; (7, 7) gets 0.36 and takes the face
            // colour.
            s.Set(3, x, y, rr > 0.8 ? kEdge : light > 0.55 ? kLight : kFace);
        }
}

void Line(Strip& s)
{
    for (int k = 0; k < 12; ++k) {
        s.Set(8, k, 10 - k * 9 / 11, kEdge);
        s.Set(8, k, 11 - k * 9 / 11, kEdge);
    }
    // The end dots come last so that they cover the line.
    for (int k : {2, 9})
        for (int d = -1; d <= 1; ++d)
            for (int e = -1; e <= 1; ++e)
                s.Set(8, k + d, 10 - k * 9 / 11 + e, kRed);
}

}  // namespace

std::shared_ptr<const VtnImage> ShapeTabPictures::Draw()
{
    Strip s;
    s.pixels.Allocate(kSize * kCount, kSize);
    for (size_t i = 0; i + 2 < s.pixels.rgb.size(); i += 3) {
        s.pixels.rgb[i] = uint8_t(kMask >> 16);
        s.pixels.rgb[i + 1] = uint8_t(kMask >> 8);
        s.pixels.rgb[i + 2] = uint8_t(kMask);
    }
    Plane(s);
    Cylinder(s);
    Circle(s);
    Sphere(s);
    Line(s);
    auto image = std::make_shared<VtnImage>();
    image->SetPixels(std::move(s.pixels));
    return image;
}

#include "app/res/NotifierSkin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/imagekit/VtnImage.h"
#include "scene/annotation/CNotifier.h"

namespace {

struct Rgb {
    double r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Distance from (x, y) (a pixel's centre) to the outside of the rounded
// rectangle [0, w] x [0, h] with corner radius r: positive inside.
double InsideRounded(double x, double y, double w, double h, double r)
{
    const double cx = std::clamp(x, r, w - r);
    const double cy = std::clamp(y, r, h - r);
    if (cx == x || cy == y)  // beside a side, not in a corner square
        return std::min(std::min(x, w - x), std::min(y, h - y));
    return r - std::hypot(x - cx, y - cy);
}

}  // namespace

std::shared_ptr<const VtnImage> NotifierSkin::Draw()
{
    const Rgb key{double(CNotifier::kSkinKeyRed), double(CNotifier::kSkinKeyGreen), double(CNotifier::kSkinKeyBlue)};
    const Rgb border{52, 78, 120};
    const Rgb bandTop{104, 140, 196}, bandBottom{66, 100, 160};
    const Rgb bodyTop{250, 252, 255}, bodyBottom{218, 228, 242};
    const Rgb white{255, 255, 255};

    // The information mark: a white disc in the band with an "i" in the
    // band's colour, edges smoothed over one pixel.
    const double markX = 22, markY = kBandHeight / 2.0, markRadius = 11;

    VtnImage::Pixels pixels;
    pixels.Allocate(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double inside = InsideRounded(px, py, kWidth, kHeight, kCornerRadius);
            Rgb c;
            // Hard edge against the key colour: a blend would leave a
            // pinkish fringe the shape does not cut.
            if (inside <= 0)
                c = key;
            else if (inside <= 2)
                c = border;
            else if (y < kBandHeight) {
                c = Mix(bandTop, bandBottom, double(y) / (kBandHeight - 1));
                const double d = std::hypot(px - markX, py - markY);
                c = Mix(c, white, std::clamp(markRadius - d + 0.5, 0.0, 1.0));
                // The "i": a dot over a stem.
                const bool dot = std::hypot(px - markX, py - (markY - 5)) <= 1.8;
                const bool stem = std::fabs(px - markX) <= 1.6 && py >= markY - 1.5 && py <= markY + 6.5;
                if (dot || stem)
                    c = bandBottom;
            } else if (y == kBandHeight)
                c = border;
            else
                c = Mix(bodyTop, bodyBottom, double(y - kBandHeight) / (kHeight - kBandHeight));
            uint8_t* p = &pixels.rgb[(size_t(y) * kWidth + size_t(x)) * 3];
            p[0] = uint8_t(std::lround(c.r));
            p[1] = uint8_t(std::lround(c.g));
            p[2] = uint8_t(std::lround(c.b));
        }
    auto image = std::make_shared<VtnImage>();
    image->SetPixels(std::move(pixels));
    return image;
}

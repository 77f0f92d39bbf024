#pragma once
// SplashPicture: the picture of the splash window (bitmap 263), drawn by the
// program at start-up: a night-blue field with a shaded, triangulated sphere
// (a mesh) and a wave of scanned points (a cloud). The band at the bottom
// stays plain, for the splash's status box and product line.
#include <memory>

class VtnImage;

class SplashPicture {
public:
    static constexpr int kWidth = 502, kHeight = 300;
    // Where the splash draws its status box (left, top, right, bottom).
    static constexpr int kBoxLeft = 12, kBoxTop = 252, kBoxRight = 490, kBoxBottom = 292;

    static std::shared_ptr<const VtnImage> Draw();
};

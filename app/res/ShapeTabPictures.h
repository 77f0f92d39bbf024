#pragma once
// ShapeTabPictures: the small pictures on the tabs of the best shape and
// extract shape dialogs (bitmap 130), drawn by the program: one strip of
// 12 x 12 images on the mask green (0x00FF00), image 0 a plane, 1 a
// cylinder, 2 a circle, 3 a sphere and 8 a line; images 4 to 7 are empty.
#include <cstdint>
#include <memory>

class VtnImage;

class ShapeTabPictures {
public:
    enum : int { IDB_SHAPE_TABS = 130 };
    static constexpr int kSize = 12, kCount = 9;
    static constexpr uint32_t kMask = 0x00FF00;

    static std::shared_ptr<const VtnImage> Draw();
};

#pragma once
// InterfaceLookPicture: the two pictures of the interface choice, drawn by
// the program: a window with a menu bar and rows of small toolbar buttons
// (bitmap 900, the classical interface) and a window with tabs over a tall
// band of large grouped buttons (bitmap 899, the modern one). Both show the
// same 3D view below, so only the command area differs.
#include <memory>

class VtnImage;

class InterfaceLookPicture {
public:
    enum : int { IDB_CLASSICAL = 900, IDB_MODERN = 899 };
    static constexpr int kWidth = 200, kHeight = 120;

    static std::shared_ptr<const VtnImage> Draw(bool modern);
};

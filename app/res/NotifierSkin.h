#pragma once
// NotifierSkin: the picture behind the notification pop-up (bitmap 323),
// drawn by the program at start-up: a rounded panel with a title band and an
// information mark. Everything outside the rounded corners is the pop-up's
// key colour (magenta), which the pop-up cuts out of its shape.
#include <memory>

class VtnImage;

class NotifierSkin {
public:
    static constexpr int IDB_NOTIFIER = 323;
    static constexpr int kWidth = 300, kHeight = 150;
    static constexpr int kCornerRadius = 14, kBandHeight = 34;

    static std::shared_ptr<const VtnImage> Draw();
};

#pragma once
// RgbImage: width x height pixels of red, green and blue bytes, rows from
// the bottom of the picture up (the first row of an OpenGL texture), no row
// padding.
#include <cstddef>
#include <cstdint>
#include <vector>

class RgbImage {
public:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<uint8_t> m_Pixels;

    // Room for the current width and height (zeroed); false when they are
    // not positive or exceed the pixel limit.
    bool Allocate();
    bool IsEmpty() const { return m_Pixels.empty(); }
    uint8_t* Pixel(int x, int y) { return m_Pixels.data() + (size_t(y) * size_t(m_Width) + size_t(x)) * 3; }
    const uint8_t* Pixel(int x, int y) const
    {
        return m_Pixels.data() + (size_t(y) * size_t(m_Width) + size_t(x)) * 3;
    }

    // Largest picture accepted: 16384 x 16384 pixels.
    static constexpr size_t kMaxPixels = size_t(1) << 28;
};

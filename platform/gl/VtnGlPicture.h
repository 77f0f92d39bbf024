#pragma once
// A 24-bit picture read back from a frame: red, green, blue per pixel, rows
// from the bottom up as OpenGL reads them (so row 0 is the bottom row, as in
// a BMP file).
#include <cstddef>
#include <cstdint>
#include <vector>

class VtnGlPicture {
public:
    VtnGlPicture() = default;
    VtnGlPicture(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsEmpty() const { return m_rgb.empty(); }
    // Bytes of row y (counted from the bottom): 3 per pixel, no padding.
    uint8_t* Row(int y) { return m_rgb.data() + size_t(y) * m_width * 3; }
    const uint8_t* Row(int y) const { return m_rgb.data() + size_t(y) * m_width * 3; }
    // Colour of pixel (x, y), y from the bottom, as 0x00RRGGBB.
    uint32_t Pixel(int x, int y) const;
    // The rows top-down (for writers that expect the top row first).
    std::vector<uint8_t> TopDownRows() const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_rgb;
};

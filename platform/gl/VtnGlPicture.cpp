/*
 * Holds tightly packed RGB rows, bottom row first, with a checked pixel read and a flipped copy. A
 * default-made picture has size zero, so Pixel raises for every coordinate and TopDownRows returns
 * an empty vector.
 */
#include "platform/gl/VtnGlPicture.h"

#include <cstring>

#include "platform/gl/VtnGlError.h"

VtnGlPicture::VtnGlPicture(int width, int height) : m_width(width), m_height(height)
{
    if (width <= 0 || height <= 0)
        throw VtnGlError("A picture needs a positive size, not " + std::to_string(width) + " x " + std::to_string(height));
    // The picture starts out black.
    m_rgb.assign(size_t(width) * height * 3, 0);
}

uint32_t VtnGlPicture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw VtnGlError("Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                         std::to_string(m_width) + " x " + std::to_string(m_height) + " picture");
    const uint8_t* p = Row(y) + size_t(x) * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

std::vector<uint8_t> VtnGlPicture::TopDownRows() const
{
    std::vector<uint8_t> out(m_rgb.size());
    // Whole rows are moved: with three rows, row 0 lands in place 2.
    const size_t stride = size_t(m_width) * 3;
    for (int y = 0; y < m_height; ++y)
        std::memcpy(out.data() + size_t(m_height - 1 - y) * stride, Row(y), stride);
    return out;
}

/*
 * Sizes the pixel buffer, testing the limit by division so the product cannot overflow.
 */
#include "app/shell/RgbImage.h"

bool RgbImage::Allocate()
{
    m_Pixels.clear();
    if (m_Width <= 0 || m_Height <= 0)
        return false;
    const size_t w = size_t(m_Width), h = size_t(m_Height);
    if (w > kMaxPixels / h)
        return false;
    m_Pixels.assign(w * h * 3, 0);
    return true;
}

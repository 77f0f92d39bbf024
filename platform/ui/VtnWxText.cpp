/*
 * Copies a picture pixel by pixel into a new wxImage, turning blue-green-red into red-green-blue.
 */
#include "platform/ui/VtnWxText.h"

#include "platform/imagekit/VtnImage.h"

wxImage VtnWxText::ToWxImage(const VtnImage& image)
{
    if (!image.IsValid())
        return wxImage();
    const int w = int(image.GetWidth()), h = int(image.GetHeight());
    wxImage out(w, h, false);
    unsigned char* rgb = out.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t b, g, r;
            // Source rows count from the bottom: with 10 rows, output row 0 reads row 9.
            image.GetPixelColor(x, h - 1 - y, b, g, r);
            unsigned char* p = rgb + 3 * (size_t(y) * w + x);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    return out;
}

// PNG pictures through libpng's simplified reader. Alpha is dropped, not
// composited: callers ask for the stored colour of each pixel.
#include <png.h>

#include "platform/imagekit/ImageDecoders.h"

bool VtnDecodePng(const std::string& path, VtnImage::Pixels& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    if (!out.Allocate(long(image.width), long(image.height))) {
        png_image_free(&image);
        return false;
    }
    std::vector<png_byte> rgba(size_t(image.width) * size_t(image.height) * 4);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    const size_t n = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < n; ++i) {
        out.rgb[i * 3 + 0] = rgba[i * 4 + 0];
        out.rgb[i * 3 + 1] = rgba[i * 4 + 1];
        out.rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    return true;
}

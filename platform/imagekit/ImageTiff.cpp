// TIFF pictures through libtiff's RGBA reader (every photometric and
// compression it supports), first directory only.
#include <tiffio.h>

#include "platform/imagekit/ImageDecoders.h"

namespace {
void QuietHandler(const char*, const char*, va_list) {}
}  // namespace

bool VtnDecodeTiff(const std::string& path, VtnImage::Pixels& out)
{
    // libtiff keeps these handlers for the whole process, so other code using libtiff there falls
    // silent too.
    TIFFSetErrorHandler(QuietHandler);
    TIFFSetWarningHandler(QuietHandler);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return false;
    uint32_t w = 0, h = 0;
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)
        && out.Allocate(long(w), long(h));
    if (ok) {
        std::vector<uint32_t> raster(size_t(w) * size_t(h));
        // Asking for the top-left orientation puts the top row first, as Pixels needs; libtiff's
        // plain RGBA reader starts at the bottom. The final 0 lets it carry on after a read error
        // where it can.
        ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
        for (size_t i = 0; ok && i < raster.size(); ++i) {
            // Each raster value packs four channels, and the alpha is dropped.
            out.rgb[i * 3 + 0] = uint8_t(TIFFGetR(raster[i]));
            out.rgb[i * 3 + 1] = uint8_t(TIFFGetG(raster[i]));
            out.rgb[i * 3 + 2] = uint8_t(TIFFGetB(raster[i]));
        }
    }
    TIFFClose(tif);
    return ok;
}

// GIF pictures through giflib: the first image of the file, placed on the
// logical screen filled with the background colour.
#include <gif_lib.h>

#include "platform/imagekit/ImageDecoders.h"

bool VtnDecodeGif(const std::string& path, VtnImage::Pixels& out)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return false;
    // DGifSlurp decodes the whole file into memory, and only its first image is used below. The
    // output has the size of the logical screen, which may differ from that of the image.
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && out.Allocate(gif->SWidth, gif->SHeight);
    if (ok) {
        const SavedImage& image = gif->SavedImages[0];
        const GifImageDesc& d = image.ImageDesc;
        // The image's own colour map takes precedence over the one of the screen.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        ok = map != nullptr && d.Width >= 0 && d.Height >= 0 && image.RasterBits != nullptr;
        // A background index outside the map leaves the screen black, as Allocate made it.
        if (ok && gif->SBackGroundColor < map->ColorCount) {
            const GifColorType bg = map->Colors[gif->SBackGroundColor];
            for (size_t i = 0; i < out.rgb.size(); i += 3) {
                out.rgb[i] = bg.Red;
                out.rgb[i + 1] = bg.Green;
                out.rgb[i + 2] = bg.Blue;
            }
        }
        // Interlaced images store rows in four passes.
        std::vector<int> rowOf(ok ? size_t(d.Height) : 0);
        // rowOf turns the order of stored rows into picture rows. For a height of 10 the passes
        // give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        if (ok && d.Interlace) {
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            size_t k = 0;
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < d.Height; y += step[pass])
                    rowOf[k++] = y;
        } else {
            for (int y = 0; y < int(rowOf.size()); ++y)
                rowOf[size_t(y)] = y;
        }
        for (int r = 0; ok && r < d.Height; ++r) {
            // The image may reach beyond the screen, so rows here and columns below are clipped
            // one by one.
            const long y = long(d.Top) + rowOf[size_t(r)];
            if (y < 0 || y >= out.height)
                continue;
            for (int c = 0; c < d.Width; ++c) {
                const long x = long(d.Left) + c;
                const int index = image.RasterBits[size_t(r) * size_t(d.Width) + size_t(c)];
                // An index without a map entry leaves the background showing.
                if (x < 0 || x >= out.width || index >= map->ColorCount)
                    continue;
                uint8_t* p = &out.rgb[(size_t(y) * size_t(out.width) + size_t(x)) * 3];
                p[0] = map->Colors[index].Red;
                p[1] = map->Colors[index].Green;
                p[2] = map->Colors[index].Blue;
            }
        }
    }
    // This frees the saved images and colour maps too, so it has to follow the copying.
    DGifCloseFile(gif, &error);
    return ok;
}

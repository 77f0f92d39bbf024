#pragma once
// Off-screen pictures of a 3D view: the scene rendered into framebuffer
// objects of the view's own context (so its display lists and textures stay
// valid), in tiles when a side exceeds what one framebuffer holds; the
// project thumbnail's badge; and pictures written as BMP or JPEG files. The
// program's view forwards its picture operations here. Pictures are 24-bit
// device-independent bitmaps: blue, green, red, bottom row first, rows
// padded to 4 bytes, described by the 44-byte header block.
#include <cstdint>
#include <string>
#include <vector>

class OpenGLScene;
struct VtnBitmapInfo;

class VtnScenePicture {
public:
    // Renders what view shows at width x height (the height first, as the
    // callers pass them). scale 0: computed; fill 0 keeps the window's
    // proportion inside the picture between white bands; white draws on
    // white backgrounds; textFactor multiplies the 3D text height (0 keeps
    // it). The view's viewport is its window's size. pixels receives the
    // bits (freed with delete[] by the caller). 0 made, 1 failed.
    static int SaveSceneToBuffer(OpenGLScene& view, long height, long width, float scale, long fill, long white,
                                 float textFactor, void** pixels, VtnBitmapInfo* info);
    // Paints the program's badge into the lower left corner of a 400 x 400
    // picture, 5 pixels from the edges; 0 done, 1 not such a picture.
    static int StampThumbnail(unsigned char* image, VtnBitmapInfo* info);
    // Writes the picture of view into file: format 0 BMP, 1 JPEG, any other
    // nothing. Negative sizes ask for their absolute values bounded to about
    // 5,000,000 pixels. 1 when there is no window, 2 when the picture could
    // not be made or written (the user has been told), 0 otherwise.
    static int MakePicture(OpenGLScene* view, bool hasWindow, const std::string& file, long height, long width,
                           float scale, long fill, long white, float textFactor, int format);

    // The size asked with negative sides: absolute values, each multiplied by
    // 5,000,000 / area when the area is above that.
    static void BoundSize(long& height, long& width);
    // The BMP file of a picture: file header, the 44-byte block, the padded
    // rows; sizes count the padding.
    static std::vector<uint8_t> BmpFile(const unsigned char* pixels, const VtnBitmapInfo& info);
    // The badge: 120 x 120 pixels of R, G, B, top row first; magenta
    // (255, 0, 255) is transparent.
    static const std::vector<uint8_t>& Badge();
    static long Stride(long width) { return (width * 3 + 3) / 4 * 4; }
    // The largest tile side, below what the context holds (0: no bound of
    // its own); tests make pictures tile with it.
    static void SetTileLimit(long side);
    static long TileLimit();
};

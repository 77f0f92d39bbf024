/*
 * Renders a 3D view into off-screen framebuffers and turns the result into 24-bit bitmaps and
 * image files. MakePicture bounds the size, has SaveSceneToBuffer draw and scale the picture, then
 * encodes it as JPEG or through BmpFile and writes it. SaveSceneToBuffer draws under a
 * BorrowedState, which changes the view's settings for the picture and restores them at scope end,
 * on early returns too. Pixels and header block travel together: StampThumbnail and BmpFile read
 * the dimensions from the block, so it has to describe the buffer it comes with.
 */
#include "app/files/VtnScenePicture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/files/VtnFileStrings.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/Util1.h"
#include "platform/gl/VtnGlFramebuffer.h"
#include "platform/system/VtnCommitFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnDCompUi.h"

namespace {

const long kBadge = 120;
const long kThumb = 400;
const double kMaxArea = 5000000.0;

// The limit lives in a function-local static shared by all callers. Its initial 0 leaves the tile
// size to the context alone.
long& TileLimitValue()
{
    static long limit = 0;
    return limit;
}

// Writes consecutive little-endian fields, each store returning the next position: width lands at
// offset 4, height at 8, bit count at 14 and image size at 20, which are the offsets read back
// elsewhere. A 400 x 400 picture has a stride of 1200 and an image size of 480000. The bytes after
// offset 24 stay zero.
void FillHeader(VtnBitmapInfo& info, long width, long height)
{
    std::memset(info.m_Bytes, 0, sizeof info.m_Bytes);
    unsigned char* h = info.m_Bytes;
    h = StoreLittleEndian<uint32_t>(h, 40);
    h = StoreLittleEndian<int32_t>(h, static_cast<int32_t>(width));
    h = StoreLittleEndian<int32_t>(h, static_cast<int32_t>(height));
    h = StoreLittleEndian<uint16_t>(h, 1);
    h = StoreLittleEndian<uint16_t>(h, 24);
    h = StoreLittleEndian<uint32_t>(h, 0);
    StoreLittleEndian<uint32_t>(h, static_cast<uint32_t>(VtnScenePicture::Stride(width) * height));
}

// What the rendering borrows from the view and puts back, also when the
// drawing throws.
class BorrowedState {
public:
    // The view's context must already be current, since the viewport and both matrices are read
    // from it here.
    explicit BorrowedState(OpenGLScene& view)
        : m_View(view), m_Font(PrefGlobal.m_HeightFont), m_Scale(view.m_DpiScale)
    {
        if (DCompTree* tree = view.m_Tree) {
            m_Back1 = tree->m_BackColor1;
            m_Back2 = tree->m_BackColor2;
        }
        glGetIntegerv(GL_VIEWPORT, m_Viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, m_ModelView);
        glGetDoublev(GL_PROJECTION_MATRIX, m_Projection);
    }
    // The values of the picture, in place until the destructor.
    void Apply(float scale, long white, float textFactor)
    {
        if (DCompTree* tree = m_View.m_Tree; tree && white) {
            tree->m_BackColor1 = 0xFFFFFF;
            tree->m_BackColor2 = 0xFFFFFF;
        }
        // The height is scaled from the saved value and truncated to an integer: 13 with a factor
        // of 1.5 gives 19.
        if (textFactor != 0.0f)
            PrefGlobal.m_HeightFont = static_cast<int32_t>(static_cast<float>(m_Font) * textFactor);
        m_View.m_DpiScale = scale;
    }
    // The framebuffer is unbound first, so that what follows applies to the window again. SetView
    // runs last because it needs the restored viewport, matrices and scale.
    ~BorrowedState()
    {
        VtnGlFramebuffer::Unbind();
        if (DCompTree* tree = m_View.m_Tree) {
            tree->m_BackColor1 = m_Back1;
            tree->m_BackColor2 = m_Back2;
        }
        PrefGlobal.m_HeightFont = m_Font;
        m_View.m_DpiScale = m_Scale;
        glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
        LoadMatrices();
        // An exception leaving a destructor would end the program, above all while another one is
        // unwinding, so it stops here.
        try {
            m_View.SetView(0, nullptr);
        } catch (...) {
        }
    }
    // Leaves the model-view matrix selected, so later matrix calls act on that one.
    void LoadMatrices() const
    {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(m_Projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(m_ModelView);
    }
    int WindowWidth() const { return m_Viewport[2]; }
    int WindowHeight() const { return m_Viewport[3]; }

private:
    OpenGLScene& m_View;
    int32_t m_Font;
    float m_Scale;
    unsigned long m_Back1 = 0, m_Back2 = 0;
    GLint m_Viewport[4] = {0, 0, 0, 0};
    GLdouble m_ModelView[16] = {};
    GLdouble m_Projection[16] = {};
};

}  // namespace

void VtnScenePicture::SetTileLimit(long side)
{
    TileLimitValue() = side;
}

long VtnScenePicture::TileLimit()
{
    return TileLimitValue();
}

// One negative side is enough to trigger the bounding; two sides of zero or more pass unchanged,
// however large. For -4000 x -5000 the area is 20,000,000 and the factor 0.25, which gives 1000 x
// 1250.
void VtnScenePicture::BoundSize(long& height, long& width)
{
    if (height >= 0 && width >= 0)
        return;
    height = std::labs(height);
    width = std::labs(width);
    const double area = static_cast<double>(height) * static_cast<double>(width);
    if (area > kMaxArea) {
        // Each side by the area factor itself, which leaves the picture well
        // below the bound.
        const double factor = kMaxArea / area;
        height = static_cast<long>(static_cast<double>(height) * factor);
        width = static_cast<long>(static_cast<double>(width) * factor);
    }
}

// Works in two stages: the scene is drawn at rw x rh into an RGB buffer, in one or more tiles,
// then resampled into the BGR bitmap of the requested size. The caller owns the bitmap only when 0
// is returned.
int VtnScenePicture::SaveSceneToBuffer(OpenGLScene& view, long height, long width, float scale, long fill,
                                       long white, float textFactor, void** pixels, VtnBitmapInfo* info)
{
    if (!pixels || !info || height <= 0 || width <= 0)
        return 1;
    *pixels = nullptr;
    view.MakeCurrent(nullptr, nullptr);
    // Without a current context glGetString gives null, and none of the state queries below would
    // mean anything.
    if (!glGetString(GL_VERSION))
        return 1;

    std::vector<uint8_t> rendered;
    long rw = 0, rh = 0;
    {
        BorrowedState state(view);
        const long W = state.WindowWidth(), H = state.WindowHeight();
        if (W <= 0 || H <= 0)
            return 1;
        // Both ratios are height over width, so a smaller value means a wider shape.
        const double window = static_cast<double>(H) / static_cast<double>(W);
        const double asked = static_cast<double>(height) / static_cast<double>(width);
        float s = scale;
        if (fill) {
            rw = width;
            rh = height;
            if (s == 0.0f)
                s = std::min(static_cast<float>(width) / W, static_cast<float>(height) / H);
        } else if (window < asked) {
            // The window is wider in shape than the picture, so the width decides. A 1000 x 500
            // window asked for 800 x 800 is drawn at 800 x 400 with a computed scale of 0.8.
            rw = width;
            rh = static_cast<long>(static_cast<double>(width) * window);
            if (s == 0.0f)
                s = static_cast<float>(width) / W;
        } else {
            // Here the height decides: the same window asked for 1600 wide and 400 high is drawn
            // at 800 x 400.
            rw = static_cast<long>(static_cast<double>(height) / window);
            rh = height;
            if (s == 0.0f)
                s = static_cast<float>(height) / H;
        }
        // An extreme proportion can truncate a side to 0, which would break the divisions and the
        // framebuffer size below.
        rw = std::max(rw, 1L);
        rh = std::max(rh, 1L);
        GLint maxViewport[2] = {0, 0}, maxBuffer = 0;
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxBuffer);
        // A tile has to fit both the renderbuffer and the viewport, so the smallest of these
        // maxima counts; SetTileLimit can only lower it.
        long limit = std::min<long>(maxBuffer, std::min(maxViewport[0], maxViewport[1]));
        if (TileLimit() > 0)
            limit = std::min(limit, TileLimit());
        if (limit <= 0)
            return 1;

        state.Apply(s, white, textFactor);
        rendered.assign(static_cast<std::size_t>(rw) * rh * 3, 255);
        const bool tiled = rw > limit || rh > limit;
        GLdouble projection[16], modelView[16];
        if (tiled) {
            // The view's camera for the whole picture, set on a viewport of
            // the picture's proportion that the context can hold; each tile
            // then shows its part of that clip space.
            const double k = std::max(static_cast<double>(rw), static_cast<double>(rh)) / static_cast<double>(limit);
            // With 10000 x 5000 pixels and a limit of 4096, k is about 2.44 and this viewport is
            // 4096 x 2048.
            glViewport(0, 0, std::max<GLsizei>(1, static_cast<GLsizei>(rw / k)),
                       std::max<GLsizei>(1, static_cast<GLsizei>(rh / k)));
            state.LoadMatrices();
            try {
                view.SetView(0, nullptr);
            } catch (...) {
            }
            glGetDoublev(GL_PROJECTION_MATRIX, projection);
            glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        }
        const long tileW = std::min(rw, limit), tileH = std::min(rh, limit);
        for (long ty = 0; ty < rh; ty += tileH)
            for (long tx = 0; tx < rw; tx += tileW) {
                const long tw = std::min(tileW, rw - tx), th = std::min(tileH, rh - ty);
                try {
                    VtnGlFramebuffer frame(static_cast<int>(tw), static_cast<int>(th));
                    frame.Bind();
                    try {
                        // A picture that fits is a single pass of the loops, with the camera
                        // computed directly on its real viewport.
                        if (!tiled) {
                            glViewport(0, 0, static_cast<GLsizei>(rw), static_cast<GLsizei>(rh));
                            state.LoadMatrices();
                            view.SetView(0, nullptr);
                        } else {
                            glViewport(0, 0, static_cast<GLsizei>(tw), static_cast<GLsizei>(th));
                            glMatrixMode(GL_PROJECTION);
                            glLoadIdentity();
                            // Translation and scale stretch the tile's slice of clip space to the
                            // full -1 to 1. With rw 1000, tw 400 and tx 400 the scale is 2.5 and
                            // the shift -0.5: pixel 400, at -0.2 in the whole picture, goes to -1,
                            // and pixel 800, at 0.6, goes to 1. They must come before the camera's
                            // projection in the product, so that they act on its result.
                            glTranslated(static_cast<double>(rw - 2 * tx - tw) / tw,
                                         static_cast<double>(rh - 2 * ty - th) / th, 0.0);
                            glScaled(static_cast<double>(rw) / tw, static_cast<double>(rh) / th, 1.0);
                            glMultMatrixd(projection);
                            glMatrixMode(GL_MODELVIEW);
                            glLoadMatrixd(modelView);
                        }
                        view.DrawScene();
                    } catch (...) {
                        // The picture keeps what was drawn.
                    }
                    glFinish();
                    const VtnGlPicture tile = frame.ReadPicture();
                    // Tile offset ty counts from the bottom of clip space, so rendered holds the
                    // bottom row first, like the final bitmap.
                    for (long y = 0; y < th; ++y)
                        std::memcpy(rendered.data() + (static_cast<std::size_t>(ty + y) * rw + tx) * 3, tile.Row(y),
                                    static_cast<std::size_t>(tw) * 3);
                    VtnGlFramebuffer::Unbind();
                } catch (const std::exception&) {
                    // A framebuffer that cannot be made or read fails the whole picture, while an
                    // exception from the drawing alone was absorbed above.
                    return 1;
                }
            }
    }

    // The requested size in white, the rendering stretched into it with its
    // own proportion and centred.
    const long stride = Stride(width);
    // Allocated after the last failing return, so no error path has to free it.
    unsigned char* bits = new unsigned char[static_cast<std::size_t>(stride) * height];
    std::memset(bits, 255, static_cast<std::size_t>(stride) * height);
    const double E = static_cast<double>(rh) / static_cast<double>(rw);
    long targetW = width, targetH = height;
    // If the request is narrower in shape than the rendering, the full width is used and the
    // height shrinks; otherwise the height is kept and the width shrinks.
    if (static_cast<double>(height) / static_cast<double>(width) < E)
        targetW = static_cast<long>(static_cast<double>(height) / E);
    else
        targetH = static_cast<long>(E * static_cast<double>(width));
    // The clamps undo rounding to 0 or past the picture, which keeps the divisors below positive
    // and the margins x0 and y0 from going negative.
    targetW = std::clamp(targetW, 1L, width);
    targetH = std::clamp(targetH, 1L, height);
    const long x0 = (width - targetW) / 2, y0 = (height - targetH) / 2;
    for (long y = 0; y < targetH; ++y) {
        // Nearest-pixel sampling: y below targetH gives sy below rh, so the read stays inside
        // rendered. The same holds for sx.
        const long sy = y * rh / targetH;
        unsigned char* row = bits + static_cast<std::size_t>(y0 + y) * stride;
        for (long x = 0; x < targetW; ++x) {
            const long sx = x * rw / targetW;
            const uint8_t* rgb = rendered.data() + (static_cast<std::size_t>(sy) * rw + sx) * 3;
            unsigned char* bgr = row + (x0 + x) * 3;
            bgr[0] = rgb[2];
            bgr[1] = rgb[1];
            bgr[2] = rgb[0];
        }
    }
    FillHeader(*info, width, height);
    *pixels = bits;
    return 0;
}

const std::vector<uint8_t>& VtnScenePicture::Badge()
{
    // The program's mark: a blue disc holding a white chevron, on the
    // transparent magenta.
    static const std::vector<uint8_t> badge = [] {
        std::vector<uint8_t> rgb(static_cast<std::size_t>(kBadge) * kBadge * 3);
        for (long y = 0; y < kBadge; ++y)
            for (long x = 0; x < kBadge; ++x) {
                uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * kBadge + x) * 3;
                const double dx = x - 59.5, dy = y - 59.5;
                const double r = std::sqrt(dx * dx + dy * dy);
                // The chevron: two bars meeting at the bottom centre.
                const double arm = std::fabs(std::fabs(dx) * 1.6 - (85.0 - y));
                if (r > 57.0) {
                    p[0] = 255, p[1] = 0, p[2] = 255;
                } else if (y > 25 && y < 90 && arm < 9.0) {
                    p[0] = 255, p[1] = 255, p[2] = 255;
                } else {
                    p[0] = 24, p[1] = 64, p[2] = 150;
                }
            }
        return rgb;
    }();
    return badge;
}

int VtnScenePicture::StampThumbnail(unsigned char* image, VtnBitmapInfo* info)
{
    if (!image || !info)
        return 1;
    const int32_t width = LoadLittleEndian<int32_t>(info->m_Bytes + 4);
    const int32_t height = LoadLittleEndian<int32_t>(info->m_Bytes + 8);
    const uint16_t bits = LoadLittleEndian<uint16_t>(info->m_Bytes + 14);
    if (width != kThumb || height != kThumb || bits != 24)
        return 1;
    const std::vector<uint8_t>& badge = Badge();
    const long stride = Stride(kThumb);
    for (long by = 0; by < kBadge; ++by) {
        // Badge row by (from the top) lands on picture row 275 + by from the
        // top, which is row 399 - 275 - by from the bottom.
        unsigned char* row = image + static_cast<std::size_t>(kThumb - 1 - (275 + by)) * stride;
        for (long bx = 0; bx < kBadge; ++bx) {
            const uint8_t* p = badge.data() + (static_cast<std::size_t>(by) * kBadge + bx) * 3;
            // The colour key is compared exactly, which works because the disc and the chevron use
            // other colours.
            if (p[0] == 255 && p[1] == 0 && p[2] == 255)
                continue;
            unsigned char* bgr = row + (5 + bx) * 3;
            bgr[0] = p[2];
            bgr[1] = p[1];
            bgr[2] = p[0];
        }
    }
    return 0;
}

std::vector<uint8_t> VtnScenePicture::BmpFile(const unsigned char* pixels, const VtnBitmapInfo& info)
{
    const int32_t width = LoadLittleEndian<int32_t>(info.m_Bytes + 4);
    const int32_t height = LoadLittleEndian<int32_t>(info.m_Bytes + 8);
    const std::size_t image = static_cast<std::size_t>(Stride(width)) * static_cast<std::size_t>(height);
    std::vector<uint8_t> file(14 + sizeof info.m_Bytes + image);
    unsigned char* h = file.data();
    *h++ = 'B';
    *h++ = 'M';
    h = StoreLittleEndian<uint32_t>(h, static_cast<uint32_t>(file.size()));
    h = StoreLittleEndian<uint16_t>(h, 0);
    h = StoreLittleEndian<uint16_t>(h, 0);
    // The pixels start at 14 + 44 = 58. The offset has to count the whole block, because the
    // block's own size field says 40.
    h = StoreLittleEndian<uint32_t>(h, 14 + sizeof info.m_Bytes);
    std::memcpy(h, info.m_Bytes, sizeof info.m_Bytes);
    // The image size of the block counts the padded rows.
    StoreLittleEndian<uint32_t>(h + 20, static_cast<uint32_t>(image));
    std::memcpy(h + sizeof info.m_Bytes, pixels, image);
    return file;
}

int VtnScenePicture::MakePicture(OpenGLScene* view, bool hasWindow, const std::string& file, long height,
                                 long width, float scale, long fill, long white, float textFactor, int format)
{
    BoundSize(height, width);
    if (!view || !hasWindow) {
        VtnFileMessage(VtnString("Error! no window in function MakePicture"), VTN_MB_OK | VTN_MB_ICONERROR);
        return 1;
    }
    // An unknown format counts as success and leaves the file untouched, before any rendering is
    // done.
    if (format != 0 && format != 1)
        return 0;
    VtnBitmapInfo info;
    std::memset(info.m_Bytes, 0, sizeof info.m_Bytes);
    void* bits = nullptr;
    if (SaveSceneToBuffer(*view, height, width, scale, fill, white, textFactor, &bits, &info) != 0)
        return 2;
    // Takes over the new[] buffer, so each return below frees it.
    const std::unique_ptr<unsigned char[]> pixels(static_cast<unsigned char*>(bits));
    std::vector<uint8_t> bytes;
    if (format == 1) {
        const long capacity = Stride(width) * height + 40;
        bytes.resize(static_cast<std::size_t>(capacity));
        long size = 0;
        if (!Util1::BmpToJpg(pixels.get(), width, height, 80, bytes.data(), size, capacity)) {
            char from[32], to[32];
            std::snprintf(from, sizeof from, "%lx", reinterpret_cast<unsigned long>(pixels.get()));
            std::snprintf(to, sizeof to, "%lx", reinterpret_cast<unsigned long>(bytes.data()));
            VtnFileMessage(439, {std::to_string(width), std::to_string(height), from, to},
                           VTN_MB_OK | VTN_MB_ICONERROR);
            return 2;
        }
        bytes.resize(static_cast<std::size_t>(size));
    } else {
        bytes = BmpFile(pixels.get(), info);
    }
    FILE* out = VtnOpenBinaryStream(file, "wb");
    bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The commit stands first in the condition so that the stream is closed even after a short
    // write; with the operands swapped, a false written would skip it.
    if (out)
        written = VtnCommitAndClose(out) && written;
    if (!written) {
        // Only a file this call managed to open is removed, so that no partial picture stays
        // behind.
        if (out)
            std::remove(file.c_str());
        const E_ImpossibleToOpenFile error(VtnString::FromUtf8(file.c_str()));
        VtnFileMessage(VtnString(error.m_WideMessage), VTN_MB_OK | VTN_MB_ICONERROR);
        return 2;
    }
    return 0;
}

/*
 * Draws text from a bitmap font in two ways, building what it needs on first use. Draw and DrawAt
 * call one display list per character at the raster position. DrawBatch works out the same
 * positions itself, collects textured quads for many texts and draws them with one call per
 * texture. It prefers a whole-text image from an atlas, then single glyph quads, then the lists.
 * Both ways group characters in blocks of 256, and Release gives back the lists and textures.
 */
#include "platform/gl/VtnGlTextLists.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
// Code 321 is slot 65 of block 1: 321 / 256 and 321 % 256.
constexpr char32_t kBlockSize = 256;
constexpr int kTextureWidth = 512;
// Text images: square atlases, a few at most; when they are full the next
// batch starts them again.
constexpr int kAtlasSize = 1024;
constexpr size_t kMaxAtlases = 4;

// Replaces codes beyond the Unicode range with U+FFFD, which also bounds the block number to
// 0x10FF.
char32_t Valid(char32_t c)
{
    return c > 0x10FFFF ? 0xFFFD : c;
}

// The raster position glRasterPos gives an object point, in float as the
// driver computes it; false when the point lies outside the view volume
// (the raster position is then invalid and nothing is drawn).
bool RasterPosition(const GLfloat* mv, const GLfloat* pr, const GLint* vp, const GLfloat* range, double x, double y,
                    double z, float out[3])
{
    // The matrices are column by column as OpenGL returns them, so elements 12 to 14 hold the
    // translation.
    const float o[4] = {float(x), float(y), float(z), 1.0f};
    float e[4], c[4];
    for (int r = 0; r < 4; ++r)
        e[r] = mv[r] * o[0] + mv[4 + r] * o[1] + mv[8 + r] * o[2] + mv[12 + r] * o[3];
    for (int r = 0; r < 4; ++r)
        c[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
    // Testing against w before dividing also rejects every point with negative w, since nothing
    // can be both at most w and at least -w then.
    if (c[0] > c[3] || c[0] < -c[3] || c[1] > c[3] || c[1] < -c[3] || c[2] > c[3] || c[2] < -c[3])
        return false;
    // Only a point with all four clip coordinates zero gets here with w zero; the 1 avoids
    // dividing by it.
    const float d = c[3] == 0.0f ? 1.0f : 1.0f / c[3];
    const float halfW = float(vp[2]) / 2.0f, halfH = float(vp[3]) / 2.0f;
    // In a viewport 800 wide starting at 0, a normalised x of 0.5 gives 0.5 * 400 + 400 = 600.
    out[0] = c[0] * d * halfW + (float(vp[0]) + halfW);
    out[1] = c[1] * d * halfH + (float(vp[1]) + halfH);
    out[2] = c[2] * d * ((range[1] - range[0]) / 2.0f) + (range[1] + range[0]) / 2.0f;
    return true;
}
// A texture of coverage (alpha) texels, sampled texel for pixel; the
// binding is left as it was. 0 when no name could be had.
GLuint NewCoverageTexture(int width, int height, const unsigned char* texels)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name)
        return 0;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter expects mipmaps; without this line the single level uploaded
    // here would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null texels only reserve storage, which is how ImageOf starts an atlas. The contents are
    // then undefined until a text image is uploaded over them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels);
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    return name;
}
}  // namespace

VtnGlTextLists::VtnGlTextLists(std::unique_ptr<VtnGlBitmapFont> font) : m_font(std::move(font)) {}

VtnGlTextLists::~VtnGlTextLists() = default;

// Returns the first of 256 consecutive list names for the character's block, or 0 on failure. A
// failure is not stored, so the next call tries again.
unsigned VtnGlTextLists::Block(char32_t code)
{
    const uint32_t block = uint32_t(code / kBlockSize);
    auto it = m_blocks.find(block);
    if (it != m_blocks.end())
        return it->second;
    if (!glGetString(GL_VERSION))
        return 0;
    const unsigned base = glGenLists(GLsizei(kBlockSize));
    if (!base)
        return 0;
    // The names are given back when the font cannot fill them, so that only complete blocks enter
    // the table.
    if (!m_font->MakeLists(char32_t(block) * kBlockSize, int(kBlockSize), base)) {
        glDeleteLists(base, GLsizei(kBlockSize));
        return 0;
    }
    m_blocks.emplace(block, base);
    return base;
}

// Works in two stages, each done once per block: the cell layout, which needs no OpenGL and
// suffices for Width, and the texture, made when first asked for. Null comes back only when a
// texture was asked for and could not be made; the layout stays stored even then.
const VtnGlTextLists::Glyphs* VtnGlTextLists::BlockGlyphs(char32_t code, bool texture)
{
    const uint32_t block = uint32_t(code / kBlockSize);
    auto it = m_glyphs.find(block);
    if (it == m_glyphs.end()) {
        // The block's glyphs in rows of a texture kTextureWidth wide, a
        // pixel apart.
        Glyphs g;
        g.cells.resize(kBlockSize);
        int x = 0, y = 0, rowHeight = 0;
        for (char32_t i = 0; i < kBlockSize; ++i) {
            VtnGlBitmapFont::GlyphImage image;
            m_font->RenderGlyph(char32_t(block) * kBlockSize + i, image);
            Cell& c = g.cells[i];
            // Glyphs without pixels, such as a space, keep their advance here but take no room in
            // the texture.
            c = Cell{image.width, image.height, 0, 0, image.xorig, image.yorig, image.advance};
            if (c.width <= 0 || c.height <= 0)
                continue;
            // At x = 500 a glyph 11 wide just fits, 500 + 11 + 1 = 512; one 12 wide starts a new
            // row.
            if (x + c.width + 1 > kTextureWidth) {
                x = 0;
                y += rowHeight + 1;
                rowHeight = 0;
            }
            c.x = x, c.y = y;
            x += c.width + 1;
            rowHeight = std::max(rowHeight, c.height);
        }
        g.textureWidth = kTextureWidth;
        g.textureHeight = y + rowHeight + 1;
        it = m_glyphs.emplace(block, std::move(g)).first;
    }
    Glyphs& g = it->second;
    if (!texture || g.texture)
        return &g;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (!glGetString(GL_VERSION) || g.textureHeight > largest || g.textureWidth > largest)
        return nullptr;
    // Coverage 0 or 255 a texel, rows bottom-up as the glyphs' bits are.
    std::vector<unsigned char> texels(size_t(g.textureWidth) * size_t(g.textureHeight), 0);
    for (char32_t i = 0; i < kBlockSize; ++i) {
        const Cell& c = g.cells[i];
        if (c.width <= 0 || c.height <= 0)
            continue;
        VtnGlBitmapFont::GlyphImage image;
        m_font->RenderGlyph(char32_t(block) * kBlockSize + i, image);
        // Bitmap rows are padded to whole bytes, leftmost pixel in the high bit: a glyph 10 wide
        // uses 2 bytes a row, and column 9 is bit 0x40 of the second.
        const int stride = (image.width + 7) / 8;
        for (int row = 0; row < image.height; ++row)
            for (int col = 0; col < image.width; ++col)
                if (image.bits[size_t(row * stride + col / 8)] & (0x80 >> (col % 8)))
                    texels[size_t(c.y + row) * size_t(g.textureWidth) + size_t(c.x + col)] = 255;
    }
    const GLuint name = NewCoverageTexture(g.textureWidth, g.textureHeight, texels.data());
    if (!name)
        return nullptr;
    g.texture = name;
    // The copy in memory stays because ImageOf composes text images from it.
    g.texels = std::move(texels);
    return &g;
}

// Finds or builds one image for a whole text. Spots are glyph corners relative to the first glyph,
// so the image can be reused wherever the text stands. Null means that the caller should draw
// glyph by glyph.
const VtnGlTextLists::TextImage* VtnGlTextLists::ImageOf(const std::u32string& text,
                                                         const std::vector<GlyphSpot>& spots)
{
    auto found = m_images.find(text);
    if (found != m_images.end()) {
        const std::vector<int>& at = found->second.spots;
        // The table is keyed by text alone, but rounding to pixels can space the same text
        // differently at another position. Only an exact match of every offset may use the image.
        if (at.size() != 2 * spots.size())
            return nullptr;
        for (size_t i = 0; i < spots.size(); ++i)
            if (at[2 * i] != spots[i].dx || at[2 * i + 1] != spots[i].dy)
                return nullptr;
        return &found->second;
    }
    if (spots.empty() || m_atlasesFull)
        return nullptr;
    // The box can reach left of or below the first glyph's corner, so left and bottom may be
    // negative; they are kept with the image to place it later.
    int left = spots[0].dx, bottom = spots[0].dy, right = left, top = bottom;
    for (const GlyphSpot& g : spots) {
        left = std::min(left, g.dx);
        bottom = std::min(bottom, g.dy);
        right = std::max(right, g.dx + g.cell->width);
        top = std::max(top, g.dy + g.cell->height);
    }
    const int width = right - left, height = top - bottom;
    if (width > kAtlasSize || height > kAtlasSize)
        return nullptr;
    // A place on a shelf of the last atlas, a new shelf, or a new atlas;
    // images stand a texel apart.
    if (!m_atlases.empty()) {
        Atlas& a = m_atlases.back();
        // With the shelf filled to 1000, an image 40 wide does not fit in 1024 and opens a shelf
        // just above the tallest image of the old one.
        if (a.shelfX + width > kAtlasSize) {
            a.shelfY += a.shelfHeight + 1;
            a.shelfX = 0;
            a.shelfHeight = 0;
        }
    }
    if (m_atlases.empty() || m_atlases.back().shelfY + height > kAtlasSize) {
        if (m_atlases.size() >= kMaxAtlases) {
            // The atlases are not emptied here, because quads already collected for this batch
            // refer to them. Images already made stay usable, and the next DrawBatch starts
            // afresh.
            m_atlasesFull = true;
            return nullptr;
        }
        const GLuint name = NewCoverageTexture(kAtlasSize, kAtlasSize, nullptr);
        if (!name)
            return nullptr;
        m_atlases.push_back(Atlas{name, 0, 0, 0});
    }
    Atlas& atlas = m_atlases.back();
    TextImage image{{}, m_atlases.size() - 1, atlas.shelfX, atlas.shelfY, width, height, left, bottom};
    atlas.shelfX += width + 1;
    atlas.shelfHeight = std::max(atlas.shelfHeight, height);

    // The glyphs' coverage composed into the image; overlapping glyphs of
    // one colour and depth show their union, as when drawn one by one.
    std::vector<unsigned char> texels(size_t(width) * size_t(height), 0);
    image.spots.reserve(2 * spots.size());
    for (const GlyphSpot& g : spots) {
        image.spots.push_back(g.dx);
        image.spots.push_back(g.dy);
        const Cell& c = *g.cell;
        for (int row = 0; row < c.height; ++row) {
            // Needs the glyph texels in memory, so every spot must come from a block whose texture
            // was made.
            const unsigned char* from = &g.glyphs->texels[size_t(c.y + row) * size_t(g.glyphs->textureWidth) + size_t(c.x)];
            unsigned char* to = &texels[size_t(g.dy - bottom + row) * size_t(width) + size_t(g.dx - left)];
            for (int col = 0; col < c.width; ++col)
                to[col] = std::max(to[col], from[col]);
        }
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Skips left set by the caller would make the upload read from the wrong place in the buffer.
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, image.x, image.y, width, height, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    // DrawBatch uses the returned pointer before it asks for the next text's image.
    return &m_images.emplace(text, std::move(image)).first->second;
}

// Atlases, images and image quads go together: images hold atlas indices, and the quads are keyed
// by texture names that are deleted here.
void VtnGlTextLists::ReleaseAtlases()
{
    for (const Atlas& a : m_atlases)
        if (a.texture)
            glDeleteTextures(1, &a.texture);
    m_atlases.clear();
    m_images.clear();
    m_imageQuads.clear();
    m_atlasesFull = false;
}

bool VtnGlTextLists::Draw(const std::string& utf8)
{
    return Draw(VtnGlBitmapFont::Decode(utf8));
}

// Stops at the first character whose block has no lists; those before it are already drawn.
bool VtnGlTextLists::Draw(const std::u32string& text)
{
    for (char32_t c : text) {
        c = Valid(c);
        const unsigned base = Block(c);
        if (!base)
            return false;
        glCallList(base + unsigned(c % kBlockSize));
    }
    return true;
}

// Rounds once, after summing, so fractions do not pile up: advances adding up to 22.6 give 23. It
// needs no context.
int VtnGlTextLists::Width(const std::u32string& text)
{
    double width = 0;
    for (char32_t c : text)
        if (const Glyphs* g = BlockGlyphs(Valid(c), false))
            width += g->cells[Valid(c) % kBlockSize].advance;
    return int(width + 0.5);
}

bool VtnGlTextLists::DrawAt(double x, double y, double z, const std::u32string& text, int align)
{
    glRasterPos3d(x, y, z);
    if (align) {
        const int width = Width(text);
        // A bitmap of zero size draws nothing and only moves the raster position, in window
        // pixels. Alignment 1 moves back by the full width, any other non-zero value by half: 41
        // pixels give 20.5.
        glBitmap(0, 0, 0, 0, align == 1 ? -float(width) : -float(width) / 2, 0, nullptr);
    }
    return Draw(text);
}

// Projects each anchor on the processor, sorts the texts into quads by texture, then draws those
// in window coordinates. Returns false without a context or when a text sent through the lists
// fails.
bool VtnGlTextLists::DrawBatch(const std::vector<VtnGlText>& texts)
{
    if (texts.empty())
        return true;
    if (!glGetString(GL_VERSION))
        return false;
    GLint vp[4];
    GLfloat mv[16], pr[16], range[2], colour[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    glGetFloatv(GL_DEPTH_RANGE, range);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // Must come before any quad is collected, while nothing in this batch uses the atlases yet.
    if (m_atlasesFull)
        ReleaseAtlases();
    // The quads of each texture: text images first, then the glyphs of
    // texts without an image; a text whose glyphs have no texture is drawn
    // through the lists.
    for (auto* quads : {&m_imageQuads, &m_glyphQuads})
        for (auto& [texture, v] : *quads)
            v.clear();
    std::vector<GlyphSpot> spots;
    std::vector<float> corners;
    bool ok = true;
    for (const VtnGlText& t : texts) {
        float raster[3];
        // A text whose anchor is outside the view volume is skipped whole, as its raster position
        // would be invalid. This does not count as a failure.
        if (!RasterPosition(mv, pr, vp, range, t.x, t.y, t.z, raster))
            continue;
        bool textured = true;
        // One glyph block without a texture sends the entire text through the lists.
        for (char32_t c : t.text)
            textured = textured && BlockGlyphs(Valid(c), true) != nullptr;
        if (!textured) {
            // The colour comes first because glRasterPos, called in DrawAt, latches the current
            // colour for the bitmaps.
            glColor4fv(t.rgba);
            // DrawAt stands before ok so that an earlier failure does not stop this text from
            // being drawn.
            ok = DrawAt(t.x, t.y, t.z, t.text, t.align) && ok;
            continue;
        }
        float rx = raster[0];
        if (t.align) {
            const int width = Width(t.text);
            rx += t.align == 1 ? -float(width) : -float(width) / 2;
        }
        // Undoes the depth range: with a range of 0.2 to 0.6, a raster depth of 0.3 becomes 0.25.
        const float z = range[1] != range[0] ? (raster[2] - range[0]) / (range[1] - range[0]) : 0.0f;
        // Where the driver puts each glyph's bitmap: its corner truncated
        // after a small nudge.
        spots.clear();
        corners.clear();
        for (char32_t c : t.text) {
            c = Valid(c);
            const Glyphs& g = *BlockGlyphs(c, true);
            const Cell& cell = g.cells[c % kBlockSize];
            if (cell.width > 0 && cell.height > 0) {
                // With rx at 10.7 and an origin of 1, the corner is floor(9.7001) = 9.
                const float x0 = std::floor(rx + 0.0001f - cell.xorig), y0 = std::floor(raster[1] + 0.0001f - cell.yorig);
                corners.push_back(x0);
                corners.push_back(y0);
                // The corners are pushed first, so the first visible glyph measures against itself
                // and gets offset (0, 0).
                spots.push_back(GlyphSpot{&g, &cell, int(x0 - corners[0]), int(y0 - corners[1])});
            }
            // Blank glyphs advance too, though they add no spot.
            rx += cell.advance;
        }
        if (spots.empty())
            continue;
        // Each vertex carries its text's colour, so texts of different colours can share one draw
        // call.
        auto addQuad = [&t, z](std::vector<QuadVertex>& v, float x0, float y0, float x1, float y1, float s0, float t0,
                               float s1, float t1) {
            const float k[4][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
            for (const auto& q : k)
                v.push_back(QuadVertex{q[0], q[1], z, q[2], q[3], {t.rgba[0], t.rgba[1], t.rgba[2], t.rgba[3]}});
        };
        if (const TextImage* image = ImageOf(t.text, spots)) {
            // With the first corner at 100 and left at -2, the image starts at pixel 98.
            const float x0 = corners[0] + float(image->left), y0 = corners[1] + float(image->bottom);
            const float size = float(kAtlasSize);
            addQuad(m_imageQuads[m_atlases[image->atlas].texture], x0, y0, x0 + float(image->width),
                    y0 + float(image->height), float(image->x) / size, float(image->y) / size,
                    float(image->x + image->width) / size, float(image->y + image->height) / size);
            continue;
        }
        for (size_t i = 0; i < spots.size(); ++i) {
            const Glyphs& g = *spots[i].glyphs;
            const Cell& cell = *spots[i].cell;
            const float x0 = corners[2 * i], y0 = corners[2 * i + 1];
            const float x1 = x0 + float(cell.width), y1 = y0 + float(cell.height);
            // Cell edges map to quad edges of the same pixel size, so each pixel centre samples
            // the centre of one texel.
            const float s0 = float(cell.x) / float(g.textureWidth), s1 = float(cell.x + cell.width) / float(g.textureWidth);
            const float t0 = float(cell.y) / float(g.textureHeight), t1 = float(cell.y + cell.height) / float(g.textureHeight);
            addQuad(m_glyphQuads[g.texture], x0, y0, x1, y1, s0, t0, s1, t1);
        }
    }
    // Puts back the colour that texts drawn through the lists changed, ahead of the early return
    // below.
    glColor4fv(colour);
    // The maps keep their entries between batches with emptied vectors, so having entries does not
    // mean there is something to draw.
    bool any = false;
    for (const auto* quads : {&m_imageQuads, &m_glyphQuads})
        for (const auto& [texture, v] : *quads)
            any = any || !v.empty();
    if (!any)
        return ok;

    // The current bit matters because drawing with a colour array leaves the current colour
    // undefined.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT |
                 GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST);
    // Texels without coverage fail the test and write neither colour nor depth, so the quads'
    // empty areas hide nothing behind them.
    glAlphaFunc(GL_GREATER, 0.5f);
    // Window coordinates, the depth range mapped back onto [0, 1].
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Near 0 and far -1 turn z into 2z - 1, so 0.25 becomes -0.5, which the depth range of 0.2 to
    // 0.6 maps to 0.3 again.
    glOrtho(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // A normal array left enabled by the caller would otherwise be read for these vertices too.
    glDisableClientState(GL_NORMAL_ARRAY);
    for (const auto* quads : {&m_imageQuads, &m_glyphQuads})
        for (const auto& [texture, v] : *quads) {
            // The pointers below take the address of the first vertex, which an empty vector does
            // not have.
            if (v.empty())
                continue;
            glBindTexture(GL_TEXTURE_2D, texture);
            glVertexPointer(3, GL_FLOAT, sizeof(QuadVertex), &v[0].x);
            glTexCoordPointer(2, GL_FLOAT, sizeof(QuadVertex), &v[0].s);
            glColorPointer(4, GL_FLOAT, sizeof(QuadVertex), v[0].rgba);
            glDrawArrays(GL_QUADS, 0, GLsizei(v.size()));
        }
    // The attribute stack does not hold matrices, so all three are popped by hand; glPopAttrib
    // then restores the caller's matrix mode.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
    return ok;
}

// Needs a current context that holds these names. The tables end up empty but the font stays, so
// later drawing builds everything again.
void VtnGlTextLists::Release()
{
    for (const auto& [block, base] : m_blocks)
        glDeleteLists(base, GLsizei(kBlockSize));
    m_blocks.clear();
    for (auto& [block, g] : m_glyphs)
        if (g.texture)
            glDeleteTextures(1, &g.texture);
    m_glyphs.clear();
    // These quads are keyed by the glyph textures just deleted, whose names OpenGL may hand out
    // again.
    m_glyphQuads.clear();
    ReleaseAtlases();
}

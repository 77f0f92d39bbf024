#pragma once
// VtnGlTextLists: the display lists that draw a font's glyphs in one
// display-list space, made a block of 256 code points at a time when text
// first needs one, so Latin text costs one block and a Chinese label only
// the blocks of its own characters. Lists are made and deleted in whichever
// context of that space is current.
//
// Many texts at once (the boxes of labels) are drawn as one array of
// textured quads, the same pixels as the lists draw from the same raster
// positions, without a raster position and a list call per text and glyph.
// A text is drawn as one quad from an image of the whole text kept in an
// atlas texture (labels show the same texts redraw after redraw, and the
// software renderer pays for every quad); a text whose glyphs fall
// elsewhere relative to each other than in its image is drawn a quad a
// glyph, from the texture holding its block's glyphs.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/VtnGlBitmapFont.h"

// One text of a batch: its position in the current model-view's units,
// where the raster position goes (align 0 starts the text there, 1 ends it,
// 2 centres it), and its colour.
struct VtnGlText {
    double x, y, z;
    int align;
    float rgba[4];
    std::u32string text;
};

class VtnGlTextLists {
public:
    explicit VtnGlTextLists(std::unique_ptr<VtnGlBitmapFont> font);
    ~VtnGlTextLists();

    VtnGlTextLists(const VtnGlTextLists&) = delete;
    VtnGlTextLists& operator=(const VtnGlTextLists&) = delete;

    const VtnGlBitmapFont& Font() const { return *m_font; }

    // Draws the text (UTF-8) at the current raster position, moving it by
    // each glyph's advance. False when a block's lists could not be made
    // (no current context); what was drawn before stays.
    bool Draw(const std::string& utf8);
    bool Draw(const std::u32string& text);
    // Sets the raster position to (x, y, z), moves it back by the text's
    // width (align 1) or half of it (align 2), and draws the text there in
    // the current colour. Nothing shows when the position lies outside the
    // view volume.
    bool DrawAt(double x, double y, double z, const std::u32string& text, int align);
    // Draws the texts as DrawAt would, each in its own colour, with the
    // current matrices and viewport; GL state other than the current
    // texture's bindings is left as it was.
    bool DrawBatch(const std::vector<VtnGlText>& texts);
    int Width(const std::string& utf8) const { return m_font->TextWidth(utf8); }
    // The width the text is aligned with, from the glyphs of its blocks.
    int Width(const std::u32string& text);

    // How many blocks have lists now.
    size_t BlockCount() const { return m_blocks.size(); }
    // How many texts have an image kept for batches.
    size_t ImageCount() const { return m_images.size(); }
    // Deletes every list and glyph texture; the context of the space must
    // be current. Lists left when the object goes are left to their context.
    void Release();

private:
    struct Cell {
        int width, height;  // the glyph's pixels, at (x, y) in the texture
        int x, y;
        float xorig, yorig, advance;
    };
    struct Glyphs {
        std::vector<Cell> cells;  // one a code point of the block
        unsigned texture = 0;
        int textureWidth = 0, textureHeight = 0;
        std::vector<unsigned char> texels;  // the texture's coverage, kept to compose text images
    };
    // Where a glyph of a text lands, from the first drawn glyph's corner.
    struct GlyphSpot {
        const Glyphs* glyphs;
        const Cell* cell;
        int dx, dy;
    };
    // The image of one text in an atlas: its glyph corners relative to the
    // first one, and the image's rectangle relative to that corner.
    struct TextImage {
        std::vector<int> spots;  // dx, dy of each drawn glyph
        size_t atlas;
        int x, y, width, height;  // in the atlas
        int left, bottom;  // from the first glyph's corner
    };
    struct QuadVertex {
        float x, y, z;
        float s, t;
        float rgba[4];
    };
    struct Atlas {
        unsigned texture = 0;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
    };
    // The first list of the block holding code point code, made if missing;
    // 0 when it cannot be made.
    unsigned Block(char32_t code);
    // The glyphs of the block holding code (its texture made when asked
    // and missing); null when they cannot be made.
    const Glyphs* BlockGlyphs(char32_t code, bool texture);
    // The image of the text whose glyphs land at spots, made (in an atlas
    // with room) when missing; null when it cannot be made, or when the
    // text's image has its glyphs elsewhere.
    const TextImage* ImageOf(const std::u32string& text, const std::vector<GlyphSpot>& spots);
    void ReleaseAtlases();

    std::unique_ptr<VtnGlBitmapFont> m_font;
    std::map<uint32_t, unsigned> m_blocks;
    std::map<uint32_t, Glyphs> m_glyphs;
    std::vector<Atlas> m_atlases;
    std::unordered_map<std::u32string, TextImage> m_images;
    bool m_atlasesFull = false;  // emptied at the next batch
    // The quads of the last batch a texture, kept so that the next batch
    // reuses their room.
    std::map<unsigned, std::vector<QuadVertex>> m_imageQuads, m_glyphQuads;
};

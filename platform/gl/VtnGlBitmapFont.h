#pragma once
// Bitmap fonts for text in the 3D view: the glyphs of a font face, found
// through fontconfig (so "Arial" gives its metric twin, Liberation Sans) and
// rendered by FreeType, each made into a display list holding one glBitmap
// call that draws the glyph at the raster position and moves it by the
// advance. List base + i draws code point first + i. A code point the face
// has no glyph for is drawn from another installed face that has one, the
// one fontconfig ranks nearest the asked face (Greek and Cyrillic come from
// the face itself, Chinese or Japanese from a fallback font).
#include <string>
#include <vector>

class VtnGlBitmapFont {
public:
    // Finds and opens the face; pixelHeight is the character height in
    // pixels. Raises VtnGlError when no font file can be opened.
    VtnGlBitmapFont(const std::string& face, int pixelHeight, bool bold = false, bool italic = false);
    ~VtnGlBitmapFont();

    VtnGlBitmapFont(const VtnGlBitmapFont&) = delete;
    VtnGlBitmapFont& operator=(const VtnGlBitmapFont&) = delete;

    // The font file fontconfig chose for the face.
    const std::string& FontFile() const { return m_file; }
    // The font file whose glyph draws the code point: the face's own, a
    // fallback's, or the face's own when no installed font has the glyph.
    std::string FontFileFor(char32_t code) const;
    int PixelHeight() const { return m_height; }

    // Makes count lists, starting at listBase, for the code points from
    // first on, in the current context. Returns false when the range is
    // empty or leaves Unicode (nothing is made then). Surrogate code points
    // get empty lists.
    bool MakeLists(char32_t first, int count, unsigned listBase) const;
    // One glyph as its list draws it: width x height pixels, one bit each,
    // rows bottom-up of (width + 7) / 8 bytes, the most significant bit
    // first; drawn with its lower left corner at the raster position minus
    // (xorig, yorig), which then moves by advance.
    struct GlyphImage {
        int width = 0, height = 0;
        float xorig = 0, yorig = 0, advance = 0;
        std::vector<unsigned char> bits;
    };
    // False (and an empty glyph) when no face has a glyph for the code.
    bool RenderGlyph(char32_t code, GlyphImage& glyph) const;
    // Width in pixels of the text (UTF-8) drawn with these lists.
    int TextWidth(const std::string& utf8) const;
    int TextWidth(const std::u32string& text) const;
    int Ascent() const;
    int Descent() const;

    // The code points of UTF-8 text; a malformed sequence gives U+FFFD.
    static std::u32string Decode(const std::string& utf8);

    // The FreeType faces (opaque outside the source).
    struct Face;

private:
    void Release();

    Face* m_face = nullptr;
    std::string m_file;
    int m_height;
};

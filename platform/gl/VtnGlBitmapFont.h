#pragma once
// Bitmap fonts for text in the 3D view: the glyphs of a font face, found
// through fontconfig (so "Arial" gives its metric twin, Liberation Sans) and
// rendered by FreeType, each made into a display list holding one glBitmap
// call that draws the glyph at the raster position and moves it by the
// advance. List base + i draws character first + i (Latin-1 code points), so
// a text is drawn with glListBase(base - first) and glCallLists.
#include <string>

class VtnGlBitmapFont {
public:
    // Finds and opens the face; pixelHeight is the character height in
    // pixels. Raises VtnGlError when no font file can be opened.
    VtnGlBitmapFont(const std::string& face, int pixelHeight, bool bold = false, bool italic = false);
    ~VtnGlBitmapFont();

    VtnGlBitmapFont(const VtnGlBitmapFont&) = delete;
    VtnGlBitmapFont& operator=(const VtnGlBitmapFont&) = delete;

    // The font file fontconfig chose.
    const std::string& FontFile() const { return m_file; }
    int PixelHeight() const { return m_height; }

    // Makes count lists, starting at listBase, for the characters from first
    // on, in the current context. Returns false when the range is empty or
    // out of the Latin-1 range (nothing is made then).
    bool MakeLists(int first, int count, unsigned listBase) const;
    // Width in pixels of the text drawn with these lists (Latin-1 text, one
    // byte a character).
    int TextWidth(const std::string& latin1) const;
    int Ascent() const;
    int Descent() const;

private:
    void Release();

    struct Face;
    Face* m_face = nullptr;
    std::string m_file;
    int m_height;
};

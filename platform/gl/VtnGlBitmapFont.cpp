/*
 * Turns code points into one-bit glyph images and those into display lists. fontconfig picks the
 * font file, FreeType opens and renders it, and FaceFor decides for each code point whether the
 * main face or a fallback draws it. Rendering, measuring and FontFileFor share that choice, so a
 * measured width belongs to the glyph that is drawn. Fallbacks are opened on demand and kept until
 * the font is destroyed, so even const methods change the shared Face. Only MakeLists needs a
 * current OpenGL context.
 */
#include "platform/gl/VtnGlBitmapFont.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <vector>

#include "platform/gl/VtnGlError.h"

// Owns the library, the main face and the faces in fallbacks; files and chosen merely refer to
// those faces. Family, weight and slant are kept so that a later fallback search can ask for the
// same style.
struct VtnGlBitmapFont::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string family;
    bool bold = false, italic = false;
    // Fallback faces opened so far, by file and index, with their files.
    std::map<std::pair<std::string, int>, FT_Face> fallbacks;
    std::map<FT_Face, std::string> files;
    // The face chosen for each code point the face itself lacks.
    std::map<char32_t, FT_Face> chosen;
};

namespace {
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Shared by the main search and the fallback search, so both rank fonts by the same wishes. The
// caller must destroy the pattern.
FcPattern* BasePattern(const std::string& family, bool bold, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

std::string FindFontFile(const std::string& family, bool bold, bool italic, int& index)
{
    if (!FcInit())
        throw VtnGlError("fontconfig cannot start");
    FcPattern* pattern = BasePattern(family, bold, italic);
    // Both substitutions must precede the match: they apply the configured aliases and fill in the
    // defaults that matching relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    index = 0;
    if (match) {
        FcChar8* path = nullptr;
        // The path belongs to the match, so it is copied before the match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
    }
    if (file.empty())
        throw VtnGlError("No font file is installed for the face \"" + family + "\" (install fonts-liberation2)");
    return file;
}

// FreeType gives glyph index 0 for a code point that the face does not map.
bool HasGlyph(FT_Face face, char32_t code) { return face && FT_Get_Char_Index(face, FT_ULong(code)) != 0; }

}  // namespace

VtnGlBitmapFont::VtnGlBitmapFont(const std::string& face, int pixelHeight, bool bold, bool italic) : m_height(pixelHeight)
{
    if (pixelHeight <= 0 || pixelHeight > 1000)
        throw VtnGlError("A font of " + std::to_string(pixelHeight) + " pixels cannot be made");
    int index = 0;
    m_file = FindFontFile(face, bold, italic, index);
    m_face = new Face;
    m_face->family = face;
    m_face->bold = bold;
    m_face->italic = italic;
    // Each step runs only if the one before succeeded, so after a failure the handles not reached
    // are still null and Release skips them. Width 0 means the same as the height.
    if (FT_Init_FreeType(&m_face->library) || FT_New_Face(m_face->library, m_file.c_str(), index, &m_face->face) ||
        FT_Set_Pixel_Sizes(m_face->face, 0, FT_UInt(pixelHeight))) {
        // The destructor does not run for a constructor that throws, so the handles are freed
        // here.
        Release();
        throw VtnGlError("The font file " + m_file + " cannot be read");
    }
    m_face->files[m_face->face] = m_file;
}

VtnGlBitmapFont::~VtnGlBitmapFont()
{
    Release();
}

void VtnGlBitmapFont::Release()
{
    if (!m_face)
        return;
    // Faces go before the library, because FT_Done_FreeType destroys those still open and would
    // leave these pointers dangling.
    for (auto& [key, face] : m_face->fallbacks)
        FT_Done_Face(face);
    if (m_face->face)
        FT_Done_Face(m_face->face);
    if (m_face->library)
        FT_Done_FreeType(m_face->library);
    delete m_face;
    m_face = nullptr;
}

namespace {

// The installed face nearest the asked one that has a glyph for the code
// point, opened at the font's height; null when none has it.
FT_Face FindFallback(VtnGlBitmapFont::Face& f, char32_t code, int height)
{
    // A code point already drawn from an opened fallback needs no search.
    for (auto& [key, face] : f.fallbacks)
        if (HasGlyph(face, code))
            return face;
    FcPattern* pattern = BasePattern(f.family, f.bold, f.italic);
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, FcChar32(code));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    // The pattern holds its own reference to the set, so ours can go at once.
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Gives the fonts nearest first, so the first usable one in the loop wins. FcFalse keeps fonts
    // that trimming would drop for adding no new characters.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    FT_Face found = nullptr;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcPattern* candidate = sorted->fonts[i];
        FcCharSet* charset = nullptr;
        FcChar8* path = nullptr;
        int index = 0;
        // The character set known to fontconfig rules out most candidates without opening their
        // files.
        if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, FcChar32(code)) ||
            FcPatternGetString(candidate, FC_FILE, 0, &path) != FcResultMatch || !path)
            continue;
        FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
        const std::pair<std::string, int> key(reinterpret_cast<const char*>(path), index);
        auto open = f.fallbacks.find(key);
        if (open == f.fallbacks.end()) {
            FT_Face face = nullptr;
            if (FT_New_Face(f.library, key.first.c_str(), index, &face))
                continue;
            // Bitmap-only faces cannot take the asked height.
            if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, FT_UInt(height))) {
                FT_Done_Face(face);
                continue;
            }
            // From here the map owns the face, even if it turns out to lack this glyph; Release
            // closes it.
            open = f.fallbacks.emplace(key, face).first;
            f.files[face] = key.first;
        }
        // The opened face has the last word, since its character map can differ from the set
        // fontconfig listed.
        if (HasGlyph(open->second, code))
            found = open->second;
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    return found;
}

FT_Face FaceFor(VtnGlBitmapFont::Face& f, char32_t code, int height)
{
    if (HasGlyph(f.face, code))
        return f.face;
    auto it = f.chosen.find(code);
    // A null result is stored too, so a code point that no font covers is searched for only once;
    // the main face then serves for it.
    if (it == f.chosen.end())
        it = f.chosen.emplace(code, FindFallback(f, code, height)).first;
    return it->second ? it->second : f.face;
}

}  // namespace

std::string VtnGlBitmapFont::FontFileFor(char32_t code) const
{
    return m_face->files[FaceFor(*m_face, code, m_height)];
}

bool VtnGlBitmapFont::RenderGlyph(char32_t code, GlyphImage& glyph) const
{
    glyph = GlyphImage{};
    if (code > kLastCodePoint || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    FT_Face face = FaceFor(*m_face, code, m_height);
    if (!face || FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return false;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& b = g->bitmap;
    glyph.width = int(b.width);
    glyph.height = int(b.rows);
    // One bit per pixel, rounded up to whole bytes: a width of 10 gives 17 / 8 = 2 bytes.
    const int stride = (glyph.width + 7) / 8;
    glyph.bits.assign(size_t(stride) * size_t(glyph.height), 0);
    // FreeType rows run top-down; glBitmap takes them bottom-up.
    for (int y = 0; y < glyph.height; ++y) {
        // The pitch can exceed the stride, so only stride bytes of each row are copied. A negative
        // pitch means the top row lies last in the buffer. With height 3, the top row y = 0 goes
        // to row 2 of the result.
        const unsigned char* src = b.buffer + (b.pitch >= 0 ? y * b.pitch : (glyph.height - 1 - y) * -b.pitch);
        std::copy(src, src + stride, glyph.bits.begin() + ptrdiff_t(size_t(glyph.height - 1 - y) * size_t(stride)));
    }
    // glBitmap subtracts the origin from the raster position, hence the negated left bearing. The
    // vertical origin is the number of rows below the baseline: 12 rows with the top 9 above it
    // give 3.
    glyph.xorig = float(-g->bitmap_left);
    glyph.yorig = float(glyph.height - g->bitmap_top);
    // Advances come in 64ths of a pixel: 448 is 7 pixels.
    glyph.advance = float(g->advance.x) / 64.0f;
    return true;
}

bool VtnGlBitmapFont::MakeLists(char32_t first, int count, unsigned listBase) const
{
    // Comparing count - 1 with the room left above first avoids an overflowing sum: first 0x10FFFF
    // passes with count 1 and is refused with count 2. The last test fails when no context is
    // current.
    if (count <= 0 || first > kLastCodePoint || char32_t(count - 1) > kLastCodePoint - first ||
        !glGetString(GL_VERSION))
        return false;
    // glBitmap reads its data through the caller's unpack settings, so they are saved, set to
    // tightly packed rows with the high bit first, and restored afterwards.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    GlyphImage glyph;
    for (int i = 0; i < count; ++i) {
        // The result can be ignored: on failure the glyph is empty, and its list draws nothing and
        // does not move. The list is still made, so that listBase + i keeps matching first + i.
        RenderGlyph(first + char32_t(i), glyph);
        glNewList(listBase + unsigned(i), GL_COMPILE);
        // Compiling copies the bits into the list, so glyph can be reused in the next round.
        glBitmap(glyph.width, glyph.height, glyph.xorig, glyph.yorig, glyph.advance, 0,
                 glyph.bits.empty() ? nullptr : glyph.bits.data());
        glEndList();
    }
    glPopClientAttrib();
    return true;
}

int VtnGlBitmapFont::TextWidth(const std::string& utf8) const
{
    return TextWidth(Decode(utf8));
}

int VtnGlBitmapFont::TextWidth(const std::u32string& text) const
{
    double width = 0;
    for (char32_t c : text) {
        if (c > kLastCodePoint || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        FT_Face face = FaceFor(*m_face, c, m_height);
        // Loaded without rendering, as only the advance is needed, but with the same monochrome
        // hinting target as RenderGlyph.
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0)
            width += double(face->glyph->advance.x) / 64.0;
    }
    // Rounded once for the whole text, not per glyph: a sum of 15.75 gives 16.
    return int(width + 0.5);
}

int VtnGlBitmapFont::Ascent() const
{
    return int(m_face->face->size->metrics.ascender / 64);
}

int VtnGlBitmapFont::Descent() const
{
    // FreeType's descender is negative below the baseline; the sign is turned, so -192 gives 3
    // pixels.
    return int(-m_face->face->size->metrics.descender / 64);
}

std::u32string VtnGlBitmapFont::Decode(const std::string& utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0, least = 0;
        if (c < 0x80) {
            out += char32_t(c);
            ++i;
            continue;
        }
        // The lead byte sets how many bytes follow; least is the smallest code point that needs
        // that length. C0 80 decodes to 0, below 0x80, and is refused as overlong.
        if ((c & 0xE0) == 0xC0)
            extra = 1, cp = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, cp = c & 0x07, least = 0x10000;
        else {
            // A stray continuation byte, or one that can start no sequence, costs one replacement
            // character by itself.
            out += char32_t(0xFFFD);
            ++i;
            continue;
        }
        // k counts the bytes taken, lead byte included, and ends above extra only if all were
        // there. For E2 82 41 it stops at 2, giving one U+FFFD, and decoding resumes at 41.
        size_t k = 1;
        for (; k <= size_t(extra) && i + k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(utf8[i + k]);
            if ((d & 0xC0) != 0x80)
                break;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (d & 0x3F);
        }
        // Truncated, overlong, surrogate or out-of-range sequences give one
        // replacement character and resume at the first byte not taken.
        if (k <= size_t(extra) || cp < least || cp > kLastCodePoint || (cp >= 0xD800 && cp <= 0xDFFF))
            out += char32_t(0xFFFD);
        else
            out += cp;
        i += k;
    }
    return out;
}

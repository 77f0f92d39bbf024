#include "platform/gl/VtnGlBitmapFont.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "platform/gl/VtnGlError.h"

struct VtnGlBitmapFont::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

namespace {
std::string FindFontFile(const std::string& family, bool bold, bool italic, int& index)
{
    if (!FcInit())
        throw VtnGlError("fontconfig cannot start");
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    index = 0;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
    }
    if (file.empty())
        throw VtnGlError("No font file is installed for the face \"" + family + "\" (install fonts-liberation2)");
    return file;
}
}

VtnGlBitmapFont::VtnGlBitmapFont(const std::string& face, int pixelHeight, bool bold, bool italic) : m_height(pixelHeight)
{
    if (pixelHeight <= 0 || pixelHeight > 1000)
        throw VtnGlError("A font of " + std::to_string(pixelHeight) + " pixels cannot be made");
    int index = 0;
    m_file = FindFontFile(face, bold, italic, index);
    m_face = new Face;
    if (FT_Init_FreeType(&m_face->library) || FT_New_Face(m_face->library, m_file.c_str(), index, &m_face->face) ||
        FT_Set_Pixel_Sizes(m_face->face, 0, FT_UInt(pixelHeight))) {
        Release();
        throw VtnGlError("The font file " + m_file + " cannot be read");
    }
}

VtnGlBitmapFont::~VtnGlBitmapFont()
{
    Release();
}

void VtnGlBitmapFont::Release()
{
    if (!m_face)
        return;
    if (m_face->face)
        FT_Done_Face(m_face->face);
    if (m_face->library)
        FT_Done_FreeType(m_face->library);
    delete m_face;
    m_face = nullptr;
}

bool VtnGlBitmapFont::MakeLists(int first, int count, unsigned listBase) const
{
    if (count <= 0 || first < 0 || first + count > 256 || !glGetString(GL_VERSION))
        return false;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    std::vector<GLubyte> bits;
    for (int i = 0; i < count; ++i) {
        const FT_ULong code = FT_ULong(first + i);
        GLsizei w = 0, h = 0;
        GLfloat xorig = 0, yorig = 0, advance = 0;
        bits.clear();
        if (FT_Load_Char(m_face->face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
            const FT_GlyphSlot g = m_face->face->glyph;
            const FT_Bitmap& b = g->bitmap;
            w = GLsizei(b.width);
            h = GLsizei(b.rows);
            const int stride = (w + 7) / 8;
            bits.assign(size_t(stride) * h, 0);
            // FreeType rows run top-down; glBitmap takes them bottom-up.
            for (int y = 0; y < h; ++y) {
                const unsigned char* src = b.buffer + (b.pitch >= 0 ? y * b.pitch : (h - 1 - y) * -b.pitch);
                std::copy(src, src + stride, bits.begin() + size_t(h - 1 - y) * stride);
            }
            xorig = GLfloat(-g->bitmap_left);
            yorig = GLfloat(h - g->bitmap_top);
            advance = GLfloat(g->advance.x) / 64.0f;
        }
        glNewList(listBase + unsigned(i), GL_COMPILE);
        glBitmap(w, h, xorig, yorig, advance, 0, bits.empty() ? nullptr : bits.data());
        glEndList();
    }
    glPopClientAttrib();
    return true;
}

int VtnGlBitmapFont::TextWidth(const std::string& latin1) const
{
    double width = 0;
    for (unsigned char c : latin1)
        if (FT_Load_Char(m_face->face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0)
            width += double(m_face->face->glyph->advance.x) / 64.0;
    return int(width + 0.5);
}

int VtnGlBitmapFont::Ascent() const
{
    return int(m_face->face->size->metrics.ascender / 64);
}

int VtnGlBitmapFont::Descent() const
{
    return int(-m_face->face->size->metrics.descender / 64);
}

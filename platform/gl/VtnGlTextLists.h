#pragma once
// VtnGlTextLists: the display lists that draw a font's glyphs in one
// display-list space, made a block of 256 code points at a time when text
// first needs one, so Latin text costs one block and a Chinese label only
// the blocks of its own characters. Lists are made and deleted in whichever
// context of that space is current.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/gl/VtnGlBitmapFont.h"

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
    int Width(const std::string& utf8) const { return m_font->TextWidth(utf8); }

    // How many blocks have lists now.
    size_t BlockCount() const { return m_blocks.size(); }
    // Deletes every list; the context of the space must be current. Lists
    // left when the object goes are left to their context.
    void Release();

private:
    // The first list of the block holding code point code, made if missing;
    // 0 when it cannot be made.
    unsigned Block(char32_t code);

    std::unique_ptr<VtnGlBitmapFont> m_font;
    std::map<uint32_t, unsigned> m_blocks;
};

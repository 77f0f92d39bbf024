#include "platform/gl/VtnGlTextLists.h"

#include <GL/gl.h>

namespace {
constexpr char32_t kBlockSize = 256;
}

VtnGlTextLists::VtnGlTextLists(std::unique_ptr<VtnGlBitmapFont> font) : m_font(std::move(font)) {}

VtnGlTextLists::~VtnGlTextLists() = default;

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
    if (!m_font->MakeLists(char32_t(block) * kBlockSize, int(kBlockSize), base)) {
        glDeleteLists(base, GLsizei(kBlockSize));
        return 0;
    }
    m_blocks.emplace(block, base);
    return base;
}

bool VtnGlTextLists::Draw(const std::string& utf8)
{
    return Draw(VtnGlBitmapFont::Decode(utf8));
}

bool VtnGlTextLists::Draw(const std::u32string& text)
{
    for (char32_t c : text) {
        if (c > 0x10FFFF)
            c = 0xFFFD;
        const unsigned base = Block(c);
        if (!base)
            return false;
        glCallList(base + unsigned(c % kBlockSize));
    }
    return true;
}

void VtnGlTextLists::Release()
{
    for (const auto& [block, base] : m_blocks)
        glDeleteLists(base, GLsizei(kBlockSize));
    m_blocks.clear();
}

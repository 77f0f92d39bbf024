/*
 * Keeps a table of textures it does not own and finds them by comparing signatures. Registering
 * and looking up share one use counter, so the stamps in m_LastUse order the textures by recency.
 * The load and delete hooks do nothing here.
 */
#include "core/texture/VtnTextureManager.h"

#include <string>

#include "core/runtime/VtnString.h"
#include "core/texture/VtnTexture.h"

VtnTextureManager::~VtnTextureManager()
{
    m_Textures.Clear();
}

void VtnTextureManager::AddTexture(VtnTexture* texture)
{
    m_Textures.RecordNewElm_I(texture);
    texture->m_LastUse = ++m_UseCounter;
}

long VtnTextureManager::LoadTexture(unsigned char*, long&, long&, uint32_t&, bool)
{
    return 0;
}

void VtnTextureManager::DeleteTexture(uint32_t) {}

VtnTexture* VtnTextureManager::GetTxFromSignature(const VtnString& signature, TableSimpleOf<VtnTexture>* result)
{
    // Raised once per call, even without a match, so textures found together carry equal stamps.
    ++m_UseCounter;
    if (result)
        result->Clear();
    const std::u16string wanted(signature.m_Wide ? signature.m_Wide : u"");
    VtnTexture* first = nullptr;
    for (unsigned long i = 0; i < m_Textures.m_Count; ++i) {
        VtnTexture* t = m_Textures.GetAt(i);
        if (std::u16string(t->m_Signature.m_Wide ? t->m_Signature.m_Wide : u"") != wanted)
            continue;
        t->m_LastUse = m_UseCounter;
        if (result)
            result->RecordNewElm_I(t);
        if (!first)
            first = t;
    }
    return first;
}

#include "core/texture/VtnTexture.h"

#include <cstdint>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"

VtnTexture::VtnTexture() : m_RefCount(0) {}

VtnTexture::~VtnTexture() = default;

long VtnTexture::IncrementRefCnt()
{
    return m_RefCount.fetch_add(1) + 1;
}

long VtnTexture::DecrementRefCnt()
{
    const long count = m_RefCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

namespace {

constexpr uint8_t RecordVersion = 1;

}  // namespace

long VtnTexture::BinSave(ReadWrite& stream, Thermometer*, char* error, long)
{
    try {
        stream.WriteValue<uint8_t>(RecordVersion);
        if (stream.WriteString(m_SourceFile.m_Wide) != 0)
            throw E_PrematureEOF();
        stream.WriteValue<int32_t>(0);
        stream.WriteValue<int32_t>(0);
        stream.WriteValue<uint8_t>(0);
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

VtnTexture* VtnTexture::LoadFromExternalFile(ReadWrite& stream, Thermometer*, char* error)
{
    VtnTexture* texture = nullptr;
    try {
        if (stream.ReadValue<uint8_t>() != RecordVersion)
            throw E_VersionFormat();
        texture = new VtnTexture;
        if (stream.ReadString(texture->m_SourceFile, nullptr) != 0)
            throw E_PrematureEOF();
        stream.ReadValue<int32_t>();
        stream.ReadValue<int32_t>();
        // An embedded image cannot be taken in until images are held here.
        if (stream.ReadValue<uint8_t>() != 0)
            throw E_UnknownFormat();
        return texture;
    } catch (...) {
        delete texture;
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}

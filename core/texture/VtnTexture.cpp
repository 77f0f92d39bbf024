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

template <class T>
void PutValue(ReadWrite& stream, T value)
{
    if (stream.WriteNext(&value, sizeof value) != 0)
        throw E_PrematureEOF();
}

template <class T>
T GetValue(ReadWrite& stream)
{
    T value;
    if (stream.ReadNext(&value, sizeof value) != 0)
        throw E_PrematureEOF();
    return value;
}

}  // namespace

long VtnTexture::BinSave(ReadWrite& stream, Thermometer*, char* error, long)
{
    try {
        PutValue<uint8_t>(stream, RecordVersion);
        if (stream.WriteString(m_SourceFile.m_Wide) != 0)
            throw E_PrematureEOF();
        PutValue<int32_t>(stream, 0);
        PutValue<int32_t>(stream, 0);
        PutValue<uint8_t>(stream, 0);
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

VtnTexture* VtnTexture::LoadFromExternalFile(ReadWrite& stream, Thermometer*, char* error)
{
    VtnTexture* texture = nullptr;
    try {
        if (GetValue<uint8_t>(stream) != RecordVersion)
            throw E_VersionFormat();
        texture = new VtnTexture;
        if (stream.ReadString(texture->m_SourceFile, nullptr) != 0)
            throw E_PrematureEOF();
        GetValue<int32_t>(stream);
        GetValue<int32_t>(stream);
        // An embedded image cannot be taken in until images are held here.
        if (GetValue<uint8_t>(stream) != 0)
            throw E_UnknownFormat();
        return texture;
    } catch (...) {
        delete texture;
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}

#include "core/measure/GWire.h"

#include <cstdlib>

#include "core/measure/VtnMatDef.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/ReadWrite.h"

VTN_BLOCKPOOL_DEFINE(GWire, 64)

namespace {

constexpr float kMagic = 123456.0f;

GComp* CreateWire()
{
    return new GWire();
}

[[maybe_unused]] const long s_Registered = GCompCreator::Register(GWire::ChunkType, &CreateWire);

}  // namespace

GWire::GWire(const GWire& other) : GComp(other), GMultiLine(other), m_MatDef(VtnMatDefCopy(other.m_MatDef)), m_Word(other.m_Word)
{
}

uint32_t* GWire::GetMatDef(unsigned int size)
{
    return VtnMatDefGet(m_MatDef, size);
}

GWire::~GWire()
{
    std::free(m_MatDef);
}

long GWire::SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        stream.WriteValue<uint8_t>(1);
        stream.WriteValue<float>(kMagic);
        VtnMatDefWrite(stream, m_MatDef);
        stream.WriteValue<int32_t>(m_Word);
        return GMultiLine::SaveInExternalFile(stream, progress, error);
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

long GWire::LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        if (stream.ReadValue<uint8_t>() != 1)
            throw E_VersionFormat();
        if (stream.ReadValue<float>() != kMagic)
            throw E_UnknownFormat();
        const uint32_t length = stream.ReadValue<uint32_t>();
        uint32_t* block = VtnMatDefRead(stream, length);
        std::free(m_MatDef);
        m_MatDef = block;
        m_Word = stream.ReadValue<int32_t>();
        return GMultiLine::LoadFromExternalFile2(stream, progress, error);
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

long GWire::BinSave(ReadWrite& stream, Thermometer* progress, char* error)
{
    return SaveEntityChunk(stream, nullptr, error, ChunkType, BodyVersion,
                           [&] { return SaveInExternalFile(stream, progress, error); });
}

long GWire::BinRead(ReadWrite& stream, Thermometer* progress, char* error)
{
    return ReadEntityBody(stream, progress, error, BodyVersion,
                          [&]() -> long { return LoadFromExternalFile(stream, progress, error); });
}

// The stream body of a colour scale (version 3 written, 1 to 3 read) and the
// block of type 12 that wraps it in colour-scale files.
#include <cstdio>

#include "core/runtime/BinChunk.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "platform/system/VtnRegularFile.h"
#include "scene/colorscale/ColorGradient.h"

namespace {

// A pegs record: marker byte 1, colour before, colour after, position.
constexpr unsigned PegRecordSize = 13;
// A saved scale counts its pegs in one byte.
constexpr unsigned long MaxSavedPegs = 255;

// Reads through another stream, never past a given number of bytes: a body
// inside a block or a record cannot take its counts and string lengths from
// the bytes that follow it.
struct BoundedSource {
    ReadWrite* inner;
    uint64_t remaining;

    static long Read(ReadWrite& stream)
    {
        auto* self = static_cast<BoundedSource*>(stream.m_Owner);
        if (stream.m_Length > self->remaining)
            return 0;
        if (self->inner->ReadNext(stream.m_Buffer, stream.m_Length) != 0)
            return 0;
        self->remaining -= stream.m_Length;
        return static_cast<long>(stream.m_Length);
    }
};

void WritePegRecord(ReadWrite& stream, const ColorArrow& peg)
{
    stream.WriteValue<uint8_t>(1);
    stream.WriteValue<uint32_t>(peg.m_ColBefore);
    stream.WriteValue<uint32_t>(peg.m_ColAfter);
    stream.WriteValue<float>(peg.m_Pos);
}

// False for a record marker other than 1 (nothing else read).
bool ReadPegRecord(ReadWrite& stream, ColorArrow& peg)
{
    if (stream.ReadValue<uint8_t>() != 1)
        return false;
    peg.m_ColBefore = stream.ReadValue<uint32_t>();
    peg.m_ColAfter = stream.ReadValue<uint32_t>();
    peg.m_Pos = stream.ReadValue<float>();
    return true;
}

void WriteText(ReadWrite& stream, const VtnString& text)
{
    const long failed = text.NeedWide() ? stream.WriteString(text.m_Wide) : stream.WriteString(text.m_Char);
    if (failed)
        throw E_PrematureEOF();
}

// False for a tag that names no string kind.
bool ReadText(ReadWrite& stream, VtnString& text)
{
    long kind = -1;
    if (stream.ReadString(text, &kind) != 0)
        throw E_PrematureEOF();
    return kind >= 0;
}

// Only a regular file is taken: opening anything else (a FIFO would block
// the reader) is never tried.
bool NamesReadableFile(const VtnString& path)
{
    const std::string name = path.ToUtf8();
    if (name.empty() || !VtnIsRegularFile(name, VtnLinks::Follow))
        return false;
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

}  // namespace

void ColorGradient::WriteBody(ReadWrite& stream) const
{
    stream.WriteValue<uint8_t>(BodyVersion);
    WritePegRecord(stream, m_PegPalette);
    WritePegRecord(stream, m_PegTop);
    WritePegRecord(stream, m_PegBottom);
    stream.WriteValue<uint8_t>(static_cast<uint8_t>(m_PaletteFlag));
    stream.WriteValue<uint8_t>(static_cast<uint8_t>(m_Mode));
    stream.WriteValue<int16_t>(m_Steps);
    stream.WriteValue<float>(m_Min);
    stream.WriteValue<float>(m_Max);
    stream.WriteValue<uint32_t>(m_ColNoValue);
    stream.WriteValue<uint8_t>(static_cast<uint8_t>(m_Pegs.m_Count));
    for (unsigned long i = 0; i < m_Pegs.m_Count; ++i)
        WritePegRecord(stream, *m_Pegs.GetAt(i));
    WriteText(stream, m_FileText);
    WriteText(stream, m_SecondText);
    stream.WriteValue<uint8_t>(m_LegendMode);
    stream.WriteValue<float>(m_ExtraValue);
}

long ColorGradient::BinSaveBody(ReadWrite& stream, char* error)
{
    try {
        if (m_Pegs.m_Count > MaxSavedPegs)
            throw E_InconsistentValue();
        WriteBody(stream);
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

long ColorGradient::BinSaveBody(ReadWrite& stream, Thermometer*, char* error)
{
    return BinSaveBody(stream, error);
}

long ColorGradient::BinSave(ReadWrite& stream, Thermometer*, char* error)
{
    try {
        // Refused before the block is opened: nothing reaches the stream.
        if (m_Pegs.m_Count > MaxSavedPegs)
            throw E_InconsistentValue();
        BinChunk block;
        block.BeginWrite(stream, BlockType);
        try {
            WriteBody(stream);
        } catch (...) {
            block.EndWriteAfterFailure();
            throw;
        }
        block.EndWrite();
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

short ColorGradient::ReadBody(ReadWrite& stream, const uint64_t* left)
{
    const uint8_t version = stream.ReadValue<uint8_t>();
    if (version < 1 || version > 3)
        return 3;
    if (!ReadPegRecord(stream, m_PegPalette) || !ReadPegRecord(stream, m_PegTop) ||
        !ReadPegRecord(stream, m_PegBottom))
        return 3;
    // A mode this code has no blend for is kept as read, so that saving the
    // scale again gives it back; it draws as mode 0.
    m_PaletteFlag = stream.ReadValue<uint8_t>();
    m_Mode = stream.ReadValue<uint8_t>();
    m_Steps = stream.ReadValue<int16_t>();
    m_Min = stream.ReadValue<float>();
    m_Max = stream.ReadValue<float>();
    m_ColNoValue = stream.ReadValue<uint32_t>();

    DeletePegs();
    const unsigned count = stream.ReadValue<uint8_t>();
    if (left && uint64_t{count} * PegRecordSize > *left)
        throw E_PrematureEOF();
    for (unsigned i = 0; i < count; ++i) {
        auto* peg = new ColorArrow;
        try {
            m_Pegs.RecordNewElm_I(peg);
        } catch (...) {
            delete peg;
            throw;
        }
        if (!ReadPegRecord(stream, *peg))
            return 3;
    }
    // A stream written by this code stores its pegs sorted; a crafted one
    // must not break the order the mapping relies on.
    SortPegs();

    VtnString fileText;
    if (!ReadText(stream, fileText))
        return 3;
    if (NamesReadableFile(fileText))
        m_FileText = fileText;
    if (!ReadText(stream, m_SecondText))
        return 3;
    m_LegendMode = version >= 2 ? stream.ReadValue<uint8_t>() : 0;
    m_ExtraValue = version >= 3 ? stream.ReadValue<float>() : 0.0f;
    return 0;
}

short ColorGradient::BinRead(ReadWrite& stream, Thermometer*, char* error)
{
    try {
        return ReadBody(stream, nullptr);
    } catch (...) {
        return static_cast<short>(E_Exception::CatchToBuffer(error));
    }
}

short ColorGradient::BinRead(ReadWrite& stream, Thermometer*, char* error, uint64_t limit)
{
    try {
        BoundedSource source{&stream, limit};
        ReadWrite bounded(&source, &BoundedSource::Read, nullptr, nullptr, nullptr);
        return ReadBody(bounded, &source.remaining);
    } catch (...) {
        return static_cast<short>(E_Exception::CatchToBuffer(error));
    }
}

short ColorGradient::BinReadBlock(ReadWrite& stream, Thermometer*, char* error)
{
    try {
        const int32_t length = stream.ReadValue<int32_t>();
        const uint8_t marker = stream.ReadValue<uint8_t>();
        const int16_t type = stream.ReadValue<int16_t>();
        if (marker != 1 || type != BlockType || length < BinChunk::HeaderSize)
            return 3;
        BoundedSource source{&stream, static_cast<uint64_t>(length) - BinChunk::HeaderSize};
        ReadWrite bounded(&source, &BoundedSource::Read, nullptr, nullptr, nullptr);
        const short result = ReadBody(bounded, &source.remaining);
        if (result != 0)
            return result;
        // What a later version adds after the body is passed over.
        char skip[256];
        while (source.remaining > 0) {
            const unsigned piece = source.remaining < sizeof skip ? unsigned(source.remaining) : unsigned(sizeof skip);
            bounded.ReadAll(skip, piece);
        }
        return 0;
    } catch (...) {
        return static_cast<short>(E_Exception::CatchToBuffer(error));
    }
}

#pragma once
// Entity chunk streams in memory for the entity tests: save an entity into
// bytes, and read entities back from exactly those bytes, so that the data
// ends where the bytes end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/runtime/BinChunk.h"
#include "core/runtime/GComp.h"
#include "core/runtime/MappedFile.h"
#include "core/runtime/ReadWrite.h"

typedef std::vector<uint8_t> Bytes;

// An unnamed block of exactly the given bytes (at least one byte, so the
// block exists) as a stream positioned at its start.
struct EntityMedium {
    explicit EntityMedium(const Bytes& bytes) : file("", bytes.empty() ? 1u : unsigned(bytes.size()), 1)
    {
        if (!bytes.empty())
            file.Write(0, bytes.data(), unsigned(bytes.size()));
        // Without bytes the stream starts at the end of its one-byte block.
        file.SetPos(bytes.empty() ? 1 : 0);
    }
    explicit EntityMedium(unsigned int size) : file("", size, 1) {}

    Bytes Written() const
    {
        const auto* p = static_cast<const uint8_t*>(file.m_View);
        return Bytes(p, p + file.m_Position);
    }

    MappedFile file;
    ReadWrite stream{&file, &MappedFile::MFReadFunc, &MappedFile::MFWriteFunc, &MappedFile::MFGetPosFunc,
                     &MappedFile::MFSetPosFunc};
};

// The chunk an entity writes; its BinSave result goes to result.
inline Bytes SaveEntity(GComp& entity, long* result = nullptr)
{
    EntityMedium m(1u << 20);
    char error[200] = "";
    const long r = entity.BinSave(m.stream, nullptr, error);
    if (result)
        *result = r;
    return m.Written();
}

// One BinReadComp over the bytes; the entity read (or null) is owned by the
// returned pointer.
struct ReadBack {
    long result = -99;
    long type = -99;
    std::unique_ptr<GComp> entity;
    char error[200] = "";
    uint32_t position = 0;  // where the stream stopped
};

inline ReadBack ReadEntity(const Bytes& bytes, bool withBuffer = true)
{
    EntityMedium m(bytes);
    ReadBack back;
    GComp* entity = nullptr;
    back.result = GComp::BinReadComp(m.stream, back.type, entity, nullptr, withBuffer ? back.error : nullptr);
    back.entity.reset(entity);
    back.position = m.file.m_Position;
    return back;
}

// Little-endian building blocks for crafted streams.
inline void Append(Bytes& out, const void* p, std::size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}
template <class T>
void AppendValue(Bytes& out, T value)
{
    Append(out, &value, sizeof value);
}
// A chunk header of the given length field, version 1 and type.
inline Bytes ChunkHeader(int32_t length, int16_t type)
{
    Bytes out;
    AppendValue<int32_t>(out, length);
    AppendValue<uint8_t>(out, 1);
    AppendValue<int16_t>(out, type);
    return out;
}
// A whole chunk around a body.
inline Bytes Chunk(int16_t type, const Bytes& body)
{
    Bytes out = ChunkHeader(int32_t(BinChunk::HeaderSize + body.size()), type);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

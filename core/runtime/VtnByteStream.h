#pragma once
// VtnByteStream: bytes in memory as the medium of a ReadWrite stream, for
// payloads that travel whole (a message between processes): writes append
// or overwrite at the position and grow the buffer, reads stop at its end.
#include <cstdint>
#include <vector>

#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API VtnByteStream {
public:
    VtnByteStream() = default;
    explicit VtnByteStream(std::vector<char> bytes) : m_Bytes(std::move(bytes)) {}

    // A stream over this object, at its current position.
    ReadWrite Stream() { return ReadWrite(this, &ReadFunc, &WriteFunc, &GetPosFunc, &SetPosFunc); }

    std::vector<char>& Bytes() { return m_Bytes; }
    const std::vector<char>& Bytes() const { return m_Bytes; }
    uint64_t GetPos() const { return m_Position; }

    static long ReadFunc(ReadWrite& stream);
    static long WriteFunc(ReadWrite& stream);
    static long GetPosFunc(ReadWrite& stream, int64_t& position);
    static long SetPosFunc(ReadWrite& stream, int64_t position);

private:
    std::vector<char> m_Bytes;
    uint64_t m_Position = 0;
};

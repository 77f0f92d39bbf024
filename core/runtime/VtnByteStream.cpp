/*
 * Implements the four stream callbacks over one byte vector. The position lives in the owning
 * object, so reads, writes and all streams made over it share it.
 */
#include "core/runtime/VtnByteStream.h"

#include <algorithm>
#include <cstring>

long VtnByteStream::ReadFunc(ReadWrite& stream)
{
    auto* self = static_cast<VtnByteStream*>(stream.m_Owner);
    const uint64_t size = self->m_Bytes.size();
    // With 10 bytes, position 8 and length 4, this gives 2; a position at or past the end gives 0
    // instead of wrapping around.
    const uint64_t n = self->m_Position >= size ? 0 : std::min<uint64_t>(stream.m_Length, size - self->m_Position);
    if (n > 0)
        std::memcpy(stream.m_Buffer, self->m_Bytes.data() + self->m_Position, n);
    self->m_Position += n;
    return long(n);
}

long VtnByteStream::WriteFunc(ReadWrite& stream)
{
    auto* self = static_cast<VtnByteStream*>(stream.m_Owner);
    const uint64_t end = self->m_Position + stream.m_Length;
    // Growing only when needed keeps the bytes behind an overwrite in the middle.
    if (end > self->m_Bytes.size())
        self->m_Bytes.resize(end);
    if (stream.m_Length > 0)
        std::memcpy(self->m_Bytes.data() + self->m_Position, stream.m_Buffer, stream.m_Length);
    self->m_Position = end;
    return long(stream.m_Length);
}

long VtnByteStream::GetPosFunc(ReadWrite& stream, int64_t& position)
{
    position = int64_t(static_cast<VtnByteStream*>(stream.m_Owner)->m_Position);
    return 0;
}

long VtnByteStream::SetPosFunc(ReadWrite& stream, int64_t position)
{
    auto* self = static_cast<VtnByteStream*>(stream.m_Owner);
    // A position equal to the size is accepted, so that writing can append there; a refused one
    // leaves the position unchanged.
    if (position < 0 || uint64_t(position) > self->m_Bytes.size())
        return 1;
    self->m_Position = uint64_t(position);
    return 0;
}

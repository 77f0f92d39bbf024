/*
 * Connects a byte vector to the callback interface of ReadWrite. Each static callback finds its
 * MemoryStream through m_Owner, and reading and writing share one position. Bytes just written are
 * therefore read back only after SetPos, or through a second MemoryStream built from them.
 */
#pragma once
// A ReadWrite stream over a byte vector, for writing a colour scale and
// reading it back from exactly the bytes written.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/runtime/ReadWrite.h"

struct MemoryStream {
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    ReadWrite stream{this, &Read, &Write, &GetPos, &SetPos};

    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> data) : bytes(std::move(data)) {}
    // The stream member stores this object's address, so a copied one would act on the original's
    // bytes.
    MemoryStream(const MemoryStream&) = delete;

    static long Read(ReadWrite& s)
    {
        auto* self = static_cast<MemoryStream*>(s.m_Owner);
        const int64_t left = int64_t(self->bytes.size()) - self->position;
        const int64_t n = std::min<int64_t>(left, s.m_Length);
        // At the end 0 is returned; a partly satisfied request returns the shorter count.
        if (n <= 0)
            return 0;
        std::memcpy(s.m_Buffer, self->bytes.data() + self->position, size_t(n));
        self->position += n;
        return long(n);
    }
    static long Write(ReadWrite& s)
    {
        auto* self = static_cast<MemoryStream*>(s.m_Owner);
        const size_t end = size_t(self->position) + s.m_Length;
        if (end > self->bytes.size())
            self->bytes.resize(end);
        std::memcpy(self->bytes.data() + self->position, s.m_Buffer, s.m_Length);
        self->position = int64_t(end);
        return long(s.m_Length);
    }
    static long GetPos(ReadWrite& s, int64_t& p)
    {
        p = static_cast<MemoryStream*>(s.m_Owner)->position;
        return 0;
    }
    static long SetPos(ReadWrite& s, int64_t p)
    {
        auto* self = static_cast<MemoryStream*>(s.m_Owner);
        // The end itself is a valid position, where a write appends.
        if (p < 0 || p > int64_t(self->bytes.size()))
            return 1;
        self->position = p;
        return 0;
    }
};

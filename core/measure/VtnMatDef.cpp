/*
 * Allocates, copies, writes and reads a block made of a 32-bit payload length and the payload. The
 * blocks come from malloc, so their owner must release them with free, and the length word must
 * match the allocation because copying and writing rely on it.
 */
#include "core/measure/VtnMatDef.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"

uint32_t* VtnMatDefGet(uint32_t*& block, unsigned int size)
{
    if (size == 0)
        return block;
    // The pointer is cleared before the allocation, so a failure leaves null and not a freed
    // address.
    std::free(block);
    block = nullptr;
    // Sizes 1 to 3 are raised to 4 to fit the length word.
    const std::size_t bytes = std::max<std::size_t>(size, sizeof(uint32_t));
    auto* fresh = static_cast<uint32_t*>(std::malloc(bytes));
    if (!fresh)
        throw E_NotEnoughMemory();
    fresh[0] = 0;
    block = fresh;
    return fresh;
}

uint32_t* VtnMatDefCopy(const uint32_t* block)
{
    if (!block)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(block[0]) + 4;
    uint32_t* copy = static_cast<uint32_t*>(std::malloc(bytes));
    if (!copy)
        throw E_NotEnoughMemory();
    std::memcpy(copy, block, bytes);
    return copy;
}

void VtnMatDefWrite(ReadWrite& stream, const uint32_t* block)
{
    if (!block) {
        stream.WriteValue<uint32_t>(0);
        return;
    }
    stream.WriteAll(block, block[0] + 4);
}

uint32_t* VtnMatDefRead(ReadWrite& stream, uint32_t length)
{
    if (length == 0)
        return nullptr;
    // The payload is read in pieces so that a length the stream cannot hold
    // fails on the data, not on one huge allocation.
    std::size_t capacity = 4 + std::min<std::size_t>(length, 1u << 20);
    uint32_t* block = static_cast<uint32_t*>(std::malloc(capacity));
    if (!block)
        throw E_NotEnoughMemory();
    uint32_t done = 0;
    try {
        while (done < length) {
            const uint32_t piece = std::min<uint32_t>(length - done, 1u << 20);
            // For 3 MiB the capacity goes from 1 MiB + 4 to 2 MiB + 8 and then, capped, to 3 MiB +
            // 4.
            if (4 + static_cast<std::size_t>(done) + piece > capacity) {
                capacity = std::min<std::size_t>(static_cast<std::size_t>(length) + 4, capacity * 2);
                uint32_t* grown = static_cast<uint32_t*>(std::realloc(block, capacity));
                // A failed realloc keeps the old block, which the handler below frees.
                if (!grown)
                    throw E_NotEnoughMemory();
                block = grown;
            }
            stream.ReadAll(reinterpret_cast<unsigned char*>(block) + 4 + done, piece);
            done += piece;
        }
    } catch (...) {
        std::free(block);
        throw;
    }
    block[0] = length;
    return block;
}

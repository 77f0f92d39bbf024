#pragma once
// BlockArena: memory for the many small records of one owner (a search
// octree's nodes and leaf tables), cut from large chunks by moving a cursor
// and given back all at once when the arena ends, in one call a chunk
// instead of one pool release a record. Its records may still be given back
// one by one as if they were block-pool elements (a node freed by an edit, a
// table's slot array replaced as it grows): the pools recognise arena
// memory and leave it to its arena, so code that frees pooled records need
// not know where they came from. Only slot arrays of block-pool size
// classes (at most 128 bytes) may be cut from an arena, since larger ones go
// back to the C heap directly. One thread at a time allocates from an
// arena; Owns may be asked from any thread.
#include <cstddef>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API BlockArena {
public:
    BlockArena();
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // bytes (rounded up to 8) of uninitialised memory, 8-byte aligned;
    // E_NotEnoughMemory when the C heap has none left.
    void* Alloc(std::size_t bytes);
    // Whether p lies in one of this arena's chunks.
    bool Holds(const void* p) const;
    // Whether p lies in a chunk of any arena alive (the pools' test for an
    // address in none of their blocks).
    static bool Owns(const void* p);
    // The bytes of the chunks taken so far.
    std::size_t ChunkBytes() const { return m_Bytes; }

private:
    void NewChunk(std::size_t atLeast);

    struct Chunk {
        char* begin;
        char* end;
    };
    std::vector<Chunk> m_Chunks;  // in address order
    char* m_Next = nullptr;
    char* m_End = nullptr;
    std::size_t m_Bytes = 0;
};

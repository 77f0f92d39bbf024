#pragma once
// BlockSlabs: the memory of a block pool whose blocks are large. Blocks are
// slots of one size carved from slabs of 32 MiB, aligned to 2 MiB and asked
// for in huge pages: filling millions of mesh records then costs a page
// fault every 2 MiB instead of every 4 KiB, and the random accesses of the
// topology walks miss the address translation far less often.
//
// A slot given back has its pages returned to the system at once (its
// address range stays in the slab), so an emptied block costs no memory, as
// when blocks came straight from the C heap; a slab whose slots are all
// given back is freed, except the last one, which stays reserved with its
// pages returned. Not thread-safe: the pool's lock guards it.
#include <cstddef>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API BlockSlabs {
public:
    // Blocks from this size up are worth slabs.
    static constexpr std::size_t MinBlockBytes = std::size_t(256) << 10;
    static constexpr std::size_t SlabBytes = std::size_t(32) << 20;

    // blockBytes from MinBlockBytes up to a quarter of SlabBytes.
    explicit BlockSlabs(std::size_t blockBytes);
    // Frees every slab, whatever its slots hold.
    ~BlockSlabs();
    BlockSlabs(const BlockSlabs&) = delete;
    BlockSlabs& operator=(const BlockSlabs&) = delete;

    static bool Suits(std::size_t blockBytes) { return blockBytes >= MinBlockBytes && blockBytes <= SlabBytes / 4; }

    // A slot of at least blockBytes, aligned to 4 KiB; null when no memory
    // is left. A slot never handed out before reads as zeros.
    void* Take();
    // Gives back a slot from Take; false (nothing done) for any other
    // address.
    bool Give(void* p);
    // Whether p lies in one of the slabs.
    bool Holds(const void* p) const;

    std::size_t SlotBytes() const { return m_SlotBytes; }
    std::size_t SlabCount() const { return m_Slabs.size(); }

private:
    struct Slab {
        char* base;
        std::size_t live;   // slots handed out and not given back
        std::size_t fresh;  // slots from here on were never handed out
    };

    std::size_t m_SlotBytes;
    std::size_t m_SlotsPerSlab;
    std::vector<Slab> m_Slabs;
    std::vector<char*> m_Returned;  // given back, in slabs still live
};

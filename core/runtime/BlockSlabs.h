#pragma once
// BlockSlabs: the memory of a block pool whose blocks are large. Blocks are
// slots of one size carved from slabs of 32 MiB, aligned to 2 MiB and asked
// for in huge pages: filling millions of mesh records then costs a page
// fault every 2 MiB instead of every 4 KiB, and the random accesses of the
// topology walks miss the address translation far less often.
//
// A slot given back keeps its pages while the slots kept so stay within a
// budget (ResidentBytes): the next Take hands it out again, zeroed, instead
// of faulting fresh pages, which on a crowded machine costs far more than
// clearing them (a mesh copied, cut and freed again and again would fault
// every page of its records each time). Past the budget a slot given back
// has its pages returned to the system at once (its address range stays in
// the slab). A slab whose slots are all given back, none of them kept with
// its pages, is freed, except the last one, which stays reserved. Not
// thread-safe: the pool's lock guards it.
#include <cstddef>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API BlockSlabs {
public:
    // Blocks from this size up are worth slabs.
    static constexpr std::size_t MinBlockBytes = std::size_t(256) << 10;
    static constexpr std::size_t SlabBytes = std::size_t(32) << 20;
    // The bytes of given-back slots kept with their pages by default.
    static constexpr std::size_t ResidentBytes = std::size_t(64) << 20;

    // blockBytes from MinBlockBytes up to a quarter of SlabBytes; at most
    // resident bytes of given-back slots keep their pages.
    explicit BlockSlabs(std::size_t blockBytes, std::size_t resident = ResidentBytes);
    // Frees every slab, whatever its slots hold.
    ~BlockSlabs();
    BlockSlabs(const BlockSlabs&) = delete;
    BlockSlabs& operator=(const BlockSlabs&) = delete;

    static bool Suits(std::size_t blockBytes) { return blockBytes >= MinBlockBytes && blockBytes <= SlabBytes / 4; }

    // A slot of at least blockBytes, aligned to 4 KiB, reading as zeros;
    // null when no memory is left.
    void* Take();
    // The same slot as Take, but *dirty tells whether it still holds the
    // bytes of its last use (a slot kept with its pages), which the caller
    // must then clear before use: a caller clearing many slots can share
    // that out.
    void* Take(bool* dirty);
    // Gives back a slot from Take; false (nothing done) for any other
    // address.
    bool Give(void* p);
    // Whether p lies in one of the slabs.
    bool Holds(const void* p) const;

    std::size_t SlotBytes() const { return m_SlotBytes; }
    std::size_t SlabCount() const { return m_Slabs.size(); }
    // Given-back slots kept with their pages.
    std::size_t KeptCount() const { return m_Kept.size(); }

private:
    struct Slab {
        char* base;
        std::size_t live;   // slots handed out and not given back
        std::size_t fresh;  // slots from here on were never handed out
    };

    // The slab holding p (end when none).
    std::vector<Slab>::iterator SlabOf(const char* p);

    std::size_t m_SlotBytes;
    std::size_t m_SlotsPerSlab;
    std::size_t m_KeepSlots;  // how many given-back slots keep their pages
    std::vector<Slab> m_Slabs;
    std::vector<char*> m_Kept;      // given back with their pages, the last given first
    std::vector<char*> m_Returned;  // given back without their pages, in slabs still mapped
};

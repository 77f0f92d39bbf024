#pragma once
// Growable set of bits kept in a paged store of 32-bit words: bit i is bit
// i mod 32 (0 the least significant) of word i / 32.
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API TableOfBit {
public:
    // Room for n bits, all 0; the bit count is n.
    explicit TableOfBit(unsigned long n = 0);

    // Grows by whole pages of zero words when i lies beyond the words.
    void SetBit(unsigned long i, bool value);
    // False at or beyond the bit count.
    bool GetBit(unsigned long i) const;

    // One more than the highest bit ever set, or the size given at construction.
    unsigned long GetBitCount() const { return bitCount; }
    const TableCluster& GetWords() const { return words; }

private:
    TableCluster words;
    unsigned long bitCount;
};

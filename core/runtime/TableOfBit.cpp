#include "core/runtime/TableOfBit.h"

#include <cstdint>

namespace {

// Beyond this many bits the words go in pages of a fixed size instead of one
// page that holds them all.
const unsigned long OnePageBits = 163072;
const unsigned long FixedPageWords = 5096;
// Smallest page the store makes when it creates its elements at once.
const unsigned long MinPreallocatedPage = 100;

unsigned long WordsPerPage(unsigned long n)
{
    return n <= OnePageBits ? (n + 31) / 32 : FixedPageWords;
}

// Every word of the pages made counts as present.
unsigned long PreallocatedWords(unsigned long n)
{
    const unsigned long words = n ? (n + 31) / 32 : FixedPageWords;
    unsigned long perPage = WordsPerPage(n);
    if (perPage < MinPreallocatedPage)
        perPage = MinPreallocatedPage;
    return (words + perPage - 1) / perPage * perPage;
}

} // namespace

TableOfBit::TableOfBit(unsigned long n)
    : words(sizeof(uint32_t), WordsPerPage(n), PreallocatedWords(n), true), bitCount(n)
{
}

void TableOfBit::SetBit(unsigned long i, bool value)
{
    const unsigned long w = i / 32;
    while (w >= words.GetCount())
        for (unsigned long k = words.GetPerPage(); k > 0; --k)
            words.New(true);
    if (i >= bitCount)
        bitCount = i + 1;
    uint32_t& word = *static_cast<uint32_t*>(words.GetElm(w));
    const uint32_t mask = uint32_t(1) << (i % 32);
    if (value)
        word |= mask;
    else
        word &= ~mask;
}

bool TableOfBit::GetBit(unsigned long i) const
{
    if (i >= bitCount)
        return false;
    const uint32_t word = *static_cast<const uint32_t*>(words.GetElm(i / 32));
    return (word >> (i % 32)) & 1;
}

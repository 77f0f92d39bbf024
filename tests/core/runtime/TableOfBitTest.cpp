/*
 * Checks that writing a bit past the end grows the set while reading one there just answers false,
 * and that bits are packed 32 to a word in the pages of a TableCluster.
 */
#include <gtest/gtest.h>

#include "core/runtime/TableOfBit.h"

namespace {

TEST(TableOfBit, AnEmptySetGrowsToTheHighestBitSet)
{
    TableOfBit bits;
    EXPECT_EQ(bits.GetBitCount(), 0UL);
    EXPECT_FALSE(bits.GetBit(5));
    bits.SetBit(200000, true);
    // The bit count ends at the highest bit set, although the words behind it come in whole pages.
    EXPECT_EQ(bits.GetBitCount(), 200001UL);
    EXPECT_TRUE(bits.GetBit(200000));
    EXPECT_FALSE(bits.GetBit(199999));
    EXPECT_FALSE(bits.GetBit(200001));
    const TableCluster& words = bits.GetWords();
    EXPECT_EQ(words.GetCount() % words.GetPerPage(), 0UL);
    EXPECT_GT(words.GetCount(), 200000UL / 32);
}

TEST(TableOfBit, GrowsByWholePagesOnlyPastTheLastWord)
{
    TableOfBit bits(100);
    const TableCluster& words = bits.GetWords();
    EXPECT_EQ(words.GetPerPage(), 100UL);
    EXPECT_EQ(words.GetPageCount(), 1UL);
    // 100 words of 32 bits hold bits 0 to 3199, so 3200 is the first to need a second page.
    bits.SetBit(3199, true);
    EXPECT_EQ(words.GetPageCount(), 1UL);
    EXPECT_EQ(bits.GetBitCount(), 3200UL);
    bits.SetBit(3200, true);
    EXPECT_EQ(words.GetPageCount(), 2UL);
    EXPECT_EQ(words.GetCount(), 200UL);
    EXPECT_TRUE(bits.GetBit(3199));
    EXPECT_TRUE(bits.GetBit(3200));
    EXPECT_FALSE(bits.GetBit(3201));
}

TEST(TableOfBit, SetsAndClearsSingleBitsOfAWord)
{
    TableOfBit bits(64);
    for (unsigned long i : {0UL, 31UL, 32UL, 33UL})
        bits.SetBit(i, true);
    bits.SetBit(32, false);
    bits.SetBit(10, false);  // clearing a clear bit
    for (unsigned long i = 0; i < 64; ++i)
        EXPECT_EQ(bits.GetBit(i), i == 0 || i == 31 || i == 33) << i;
    EXPECT_EQ(bits.GetBitCount(), 64UL);
    // Bits 0 and 31 share word 0; bit 33 belongs to word 1.
    EXPECT_EQ(*static_cast<const unsigned int*>(bits.GetWords().GetElm(0)), 0x80000001U);
}

TEST(TableOfBit, LargeSetsUseFixedPages)
{
    TableOfBit bits(200000);
    EXPECT_EQ(bits.GetWords().GetPerPage(), 5096UL);
    // 200000 bits need 6250 words, more than one page of 5096.
    EXPECT_EQ(bits.GetWords().GetCount(), 2 * 5096UL);
    EXPECT_FALSE(bits.GetBit(199999));
}

} // namespace

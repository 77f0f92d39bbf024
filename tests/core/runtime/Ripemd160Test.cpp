/*
 * Writes known bytes to files in a fresh temporary folder and compares the RIPEMD-160 that
 * Ripemd160FileDigest computes from the path with fixed digests, or with nettle's result for the
 * same bytes. Write returns the UTF-16 path, Digest hashes the file there and returns hex, so most
 * checks chain the two. The folder belongs to one test and is removed when that test ends.
 */
#include <gtest/gtest.h>

#include <nettle/ripemd160.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/runtime/Ripemd160.h"
#include "core/runtime/VtnString.h"

namespace {

std::string Hex(const unsigned char* d, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

class Ripemd160Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        m_Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnrmd-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so m_Dir holds the real folder name only from here
        // on.
        ASSERT_NE(::mkdtemp(m_Dir.data()), nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    std::u16string Write(const std::string& content, const std::string& name = "data.bin")
    {
        const std::string path = m_Dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        VtnString s = VtnString::FromUtf8(path.c_str());
        // Returns a string of its own, so the path outlives the local VtnString.
        return std::u16string(s.m_Wide);
    }

    std::string Digest(const std::u16string& path, int expectedResult = 0)
    {
        unsigned char d[20];
        // A non-zero fill: a failing call that leaves the buffer untouched shows up as aaaa... and
        // cannot pass for a zero digest.
        std::memset(d, 0xAA, sizeof d);
        EXPECT_EQ(Ripemd160FileDigest(path.c_str(), d), expectedResult);
        return Hex(d, sizeof d);
    }

    std::string m_Dir;
};

const std::string kZero(40, '0');

} // namespace

TEST_F(Ripemd160Files, PublishedTestMessagesGiveThePublishedDigests)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    std::string eightTimes;
    for (int i = 0; i < 8; ++i)
        eightTimes += "1234567890";
    const Case cases[] = {
        {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
        // 56 bytes: the length no longer fits the block it would end.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "b0e20b6e3116640286ed3a87a5713079b21f5189"},
        {eightTimes, "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
        {std::string(1000000, 'a'), "52783243c1697bdbe16d37f97f68f08325dc1528"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Digest(Write(c.message)), c.digest) << c.message.size() << " bytes";
}

TEST_F(Ripemd160Files, BufferAndBlockEdgesAgreeWithAnIndependentImplementation)
{
    std::string content;
    unsigned state = 12345;
    for (int i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps, so the bytes are the same on each run; bits 16 to 23 of the
        // state are kept.
        state = state * 1103515245u + 12345u;
        content += static_cast<char>(state >> 16);
    }
    // Padding takes at least 9 bytes, a marker and an 8-byte length: 55 + 9 = 64 still fits one
    // block, 56 needs a second, and 119 and 120 repeat this one block later.
    for (size_t size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1023, 1024, 1025, 1080, 1088, 2048, 2100}) {
        const std::string part = content.substr(0, size);
        struct ripemd160_ctx ctx;
        ripemd160_init(&ctx);
        ripemd160_update(&ctx, part.size(), reinterpret_cast<const uint8_t*>(part.data()));
        unsigned char expected[RIPEMD160_DIGEST_SIZE];
        ripemd160_digest(&ctx, sizeof expected, expected);
        EXPECT_EQ(Digest(Write(part)), Hex(expected, sizeof expected)) << size << " bytes";
    }
}

TEST_F(Ripemd160Files, UnreadablePathsGiveOneAndAZeroDigest)
{
    EXPECT_EQ(Digest(u"/nonexistent/vtn/image.png", 1), kZero);
    // A folder opens but cannot be read: no digest of an empty prefix.
    const VtnString dir = VtnString::FromUtf8(m_Dir.c_str());
    EXPECT_EQ(Digest(dir.m_Wide, 1), kZero);
    unsigned char d[20];
    // A null path must report 1 as well; only the result is checked here.
    EXPECT_EQ(Ripemd160FileDigest(nullptr, d), 1);
}

TEST_F(Ripemd160Files, WidePathsOutsideLatin1ReachTheFile)
{
    const std::u16string path = Write("abc", "\xC3\xA9\xE4\xB8\xAD.bin");
    // The bytes E4 B8 AD are UTF-8 for U+4E2D, so finding that single unit shows the name was
    // decoded, not widened byte by byte.
    EXPECT_NE(path.find(u'\u4E2D'), std::u16string::npos);
    EXPECT_EQ(Digest(path), "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc");
}

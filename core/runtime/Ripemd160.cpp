/*
 * Computes the RIPEMD-160 digest of a file while holding only one small buffer of it in memory.
 * Ripemd160FileDigest feeds full buffers to Compress block by block, then hands the last partial
 * block to Finish, which pads it and adds the length. The five chaining words h carry all state
 * from block to block, so blocks must be compressed in file order and Finish must come last, once.
 */
#include "core/runtime/Ripemd160.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/runtime/VtnString.h"

namespace {

// Must stay a multiple of 64, so that a full buffer splits into whole blocks with nothing left
// over.
constexpr int kBufferBytes = 1024;

// Word order, rotation amounts and constants of the two lines, step by step.
constexpr uint8_t kWordL[80] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
    3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
    1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
    4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13};
constexpr uint8_t kWordR[80] = {
    5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
    6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
    15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
    8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
    12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11};
constexpr uint8_t kRotL[80] = {
    11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
    7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
    11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
    11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12,
    9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6};
constexpr uint8_t kRotR[80] = {
    8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
    9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
    9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
    15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8,
    8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11};
constexpr uint32_t kConstL[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xA953FD4Eu};
constexpr uint32_t kConstR[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u, 0x00000000u};

constexpr uint32_t Rol(uint32_t x, unsigned n)
{
    // n must lie in 1..31, since a shift by 32 is undefined; the amounts used here run from 5 to
    // 15.
    return (x << n) | (x >> (32 - n));
}

// Boolean function f1..f5 of the standard, by number 0..4.
template <int F>
constexpr uint32_t Bool(uint32_t x, uint32_t y, uint32_t z)
{
    if constexpr (F == 0)
        return x ^ y ^ z;
    else if constexpr (F == 1)
        return (x & y) | (~x & z);
    else if constexpr (F == 2)
        return (x | ~y) ^ z;
    else if constexpr (F == 3)
        return (x & z) | (y & ~z);
    else
        return x ^ (y | ~z);
}

// The five working words of one line; each step shifts them along by one place.
struct Line {
    uint32_t a, b, c, d, e;
};

// One step of both lines; the steps are unrolled at compile time so every
// word index and rotation amount is a constant.
template <int J>
[[gnu::always_inline]] inline void Step(Line& l, Line& r, const uint32_t* x)
{
    // Step 37 is in round 2: the left line takes word 15 and rotates by 9, the right line takes
    // word 14 and rotates by 6. The right line uses the Boolean functions in reverse order, hence
    // 4 - round.
    constexpr int round = J / 16;
    // The new word needs the old values of all five, so it is held in t until the others have
    // moved.
    uint32_t t = Rol(l.a + Bool<round>(l.b, l.c, l.d) + x[kWordL[J]] + kConstL[round], kRotL[J]) + l.e;
    l.a = l.e;
    l.e = l.d;
    l.d = Rol(l.c, 10);
    l.c = l.b;
    l.b = t;
    t = Rol(r.a + Bool<4 - round>(r.b, r.c, r.d) + x[kWordR[J]] + kConstR[round], kRotR[J]) + r.e;
    r.a = r.e;
    r.e = r.d;
    r.d = Rol(r.c, 10);
    r.c = r.b;
    r.b = t;
}

// The comma fold runs the steps strictly from 0 to 79, which matters because each one works on the
// result of the one before.
template <std::size_t... J>
[[gnu::always_inline]] inline void Steps(Line& l, Line& r, const uint32_t* x, std::index_sequence<J...>)
{
    (Step<static_cast<int>(J)>(l, r, x), ...);
}

// Compresses one 64-byte block (sixteen little-endian words) into h.
void Compress(uint32_t h[5], const unsigned char* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        const unsigned char* p = block + 4 * i;
        // Built by shifts, so the words come out the same on any byte order and the block needs no
        // alignment.
        x[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    Line l{h[0], h[1], h[2], h[3], h[4]};
    Line r = l;
    Steps(l, r, x, std::make_index_sequence<80>{});
    // The sums mix the two lines with the old chaining words, each shifted by one place. t keeps
    // the new h[0] aside because h[4] still needs the old one.
    const uint32_t t = h[1] + l.c + r.d;
    h[1] = h[2] + l.d + r.e;
    h[2] = h[3] + l.e + r.a;
    h[3] = h[4] + l.a + r.b;
    h[4] = h[0] + l.b + r.c;
    h[0] = t;
}

// Pads the last partial block (fewer than 64 bytes) and appends the message
// length in bits.
void Finish(uint32_t h[5], const unsigned char* rest, std::size_t restBytes, uint64_t totalBytes)
{
    unsigned char block[128] = {};
    std::memcpy(block, rest, restBytes);
    block[restBytes] = 0x80;
    // The 0x80 byte and the eight length bytes need nine bytes after the rest: 55 bytes still fit
    // in one block, 56 need a second.
    const std::size_t blocks = restBytes < 56 ? 1 : 2;
    const uint64_t bits = totalBytes * 8;
    // The length fills the last eight bytes of the final block, low byte first; the gap before it
    // is already zero.
    unsigned char* length = block + blocks * 64 - 8;
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t i = 0; i < blocks; ++i)
        Compress(h, block + 64 * i);
}

} // namespace

int Ripemd160FileDigest(const char16_t* path, unsigned char digest[20])
{
    // Cleared first, so every early return leaves a zero digest.
    std::memset(digest, 0, 20);
    if (path == nullptr)
        return 1;
    const std::string name = VtnString(path).ToUtf8();
    FILE* file = std::fopen(name.c_str(), "rbe");
    if (file == nullptr)
        return 1;

    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    uint64_t count = 0;
    unsigned char buffer[kBufferBytes];
    std::size_t filled = 0;
    for (;;) {
        // A file of exactly 1024 bytes fills the buffer once; the next read then brings 0 bytes
        // and ends the loop with nothing left over.
        const std::size_t n = std::fread(buffer + filled, 1, kBufferBytes - filled, file);
        filled += n;
        if (filled < kBufferBytes)
            break;
        for (int i = 0; i < kBufferBytes; i += 64)
            Compress(h, buffer + i);
        count += kBufferBytes;
        filled = 0;
    }
    // A read error would otherwise pass for the end of the file and give the
    // digest of a prefix.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return 1;

    // For a file of 1500 bytes the loop took 1024; of the 476 left, 448 are seven whole blocks and
    // 28 go to Finish with a count of 1500.
    const std::size_t whole = filled / 64 * 64;
    for (std::size_t i = 0; i < whole; i += 64)
        Compress(h, buffer + i);
    count += filled;
    Finish(h, buffer + whole, filled - whole, count);

    // Low byte first: a word 0x67452301 would come out as 01 23 45 67.
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<unsigned char>(h[i] >> (8 * k));
    return 0;
}

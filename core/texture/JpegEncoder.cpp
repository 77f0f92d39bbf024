/*
 * Encodes a bottom-up B, G, R bitmap as a JFIF file with 4:2:0 chroma. Encode prepares the colour,
 * quantisation and Huffman tables, writes the headers as whole bytes, then turns each 16 x 16 unit
 * into four luma and two chroma blocks. A block is transformed, quantised and Huffman-coded into a
 * bit buffer that empties into the caller's memory. Headers and coded data share the same output
 * position, so the bit buffer must be flushed before the end marker. Running out of space sets a
 * flag that stops the unit loops and becomes the result.
 */
#include "core/texture/JpegEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace JpegTables;

namespace {

constexpr int kColourBits = 16;
// Adding 0.5 before truncation rounds correctly for positive x only, which is why negative weights
// are written as -Fix(...).
constexpr int32_t Fix(double x) { return int32_t(x * (1 << kColourBits) + 0.5); }
constexpr int32_t kHalf = 1 << (kColourBits - 1);
constexpr int32_t kChromaOffset = 128 << kColourBits;

enum { kRY, kGY, kBY, kRCb, kGCb, kBCbRCr, kGCr, kBCr };

// Fast integer forward DCT, AAN factorisation: the output is 8 times the
// true coefficient times the AAN scale factors of its row and column.
void ForwardDct(int32_t* d)
{
    // Rounds to nearest, unlike the decoder's multiplication. With samples in -128..127 the
    // products stay within 32 bits.
    auto mul = [](int32_t v, int32_t c) { return (v * c + (1 << (kAanBits - 1))) >> kAanBits; };
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass transforms the rows, the second the columns of that result, both in
        // place. This works because all eight inputs of a line are read into temporaries before
        // the first output is stored.
        const int step = pass == 0 ? 1 : 8;
        for (int line = 0; line < 8; ++line) {
            int32_t* p = pass == 0 ? d + line * 8 : d + line;
            const int32_t tmp0 = p[0] + p[7 * step], tmp7 = p[0] - p[7 * step];
            const int32_t tmp1 = p[step] + p[6 * step], tmp6 = p[step] - p[6 * step];
            const int32_t tmp2 = p[2 * step] + p[5 * step], tmp5 = p[2 * step] - p[5 * step];
            const int32_t tmp3 = p[3 * step] + p[4 * step], tmp4 = p[3 * step] - p[4 * step];

            int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
            p[0] = tmp10 + tmp11;
            p[4 * step] = tmp10 - tmp11;
            const int32_t z1 = mul(tmp12 + tmp13, kFix0_707106781);
            p[2 * step] = tmp13 + z1;
            p[6 * step] = tmp13 - z1;

            tmp10 = tmp4 + tmp5;
            tmp11 = tmp5 + tmp6;
            tmp12 = tmp6 + tmp7;
            const int32_t z5 = mul(tmp10 - tmp12, kFix0_382683433);
            const int32_t z2 = mul(tmp10, kFix0_541196100) + z5;
            const int32_t z4 = mul(tmp12, kFix1_306562965) + z5;
            const int32_t z3 = mul(tmp11, kFix0_707106781);
            const int32_t z11 = tmp7 + z3, z13 = tmp7 - z3;
            p[5 * step] = z13 + z2;
            p[3 * step] = z13 - z2;
            p[step] = z11 + z4;
            p[7 * step] = z11 - z4;
        }
    }
}

// Number of magnitude bits, which JPEG codes as the size of a value: 0 for 0, 3 for both 5 and -5.
int BitLength(int32_t v) { return int(std::bit_width(uint32_t(v < 0 ? -v : v))); }

}  // namespace

void JpegEncoder::ScaleQuantTable(const uint8_t base[64], long quality, uint8_t scaled[64])
{
    // The lower bound also prevents a division by zero in the next line. Quality 50 gives scale
    // 100 and leaves the table as it is; 75 gives 50, so 16 becomes (800 + 50) / 100 = 8.
    quality = std::clamp(quality, 1L, 100L);
    const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    // An entry must fit a byte and may not be 0, so quality 100, with scale 0, yields a table of
    // ones.
    for (int i = 0; i < 64; ++i)
        scaled[i] = uint8_t(std::clamp((long(base[i]) * scale + 50) / 100, 1L, 255L));
}

// Numbers codes in the same canonical order as ReadHuffmanSegment: consecutive within a length,
// doubled when moving to the next. The result is indexed by symbol; a symbol without a code keeps
// size 0.
void JpegEncoder::BuildCodes(const HuffmanSpec& spec, HuffmanCodes& codes)
{
    std::memset(&codes, 0, sizeof codes);
    unsigned code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < spec.counts[length - 1]; ++i, ++k) {
            codes.code[spec.symbols[k]] = uint16_t(code++);
            codes.size[spec.symbols[k]] = uint8_t(length);
        }
        code <<= 1;
    }
}

void JpegEncoder::PutByte(uint8_t b)
{
    // Nothing is written beyond the capacity, and the flag stays set until the next Encode, so
    // callers need not check every byte.
    if (m_written >= m_capacity) {
        m_overflow = true;
        return;
    }
    m_out[m_written++] = b;
}

void JpegEncoder::PutWord(unsigned w)
{
    PutByte(uint8_t(w >> 8));
    PutByte(uint8_t(w));
}

void JpegEncoder::PutBits(uint32_t bits, int count)
{
    // The mask lets callers pass negative numbers and have only the low count bits used. Count
    // must be below 32. Fewer than 32 bits are pending on entry, so the 64-bit buffer has room;
    // bits already written drop out at the top.
    m_bitBuffer = (m_bitBuffer << count) | (bits & ((1u << count) - 1));
    m_bitCount += count;
    if (m_bitCount < 32)
        return;
    // Four whole bytes are ready: write them at once unless one needs stuffing.
    const uint32_t word = uint32_t(m_bitBuffer >> (m_bitCount - 32));
    m_bitCount -= 32;
    // The byte loop also takes over when fewer than four bytes of room are left, so that PutByte
    // can record the overflow.
    if (((word & 0x80808080u) & ~(word + 0x01010101u)) == 0 && m_written + 4 <= m_capacity) {
        // No byte of the word is FF (a byte is FF only when adding 1 carries out of it).
        m_out[m_written++] = uint8_t(word >> 24);
        m_out[m_written++] = uint8_t(word >> 16);
        m_out[m_written++] = uint8_t(word >> 8);
        m_out[m_written++] = uint8_t(word);
        return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t b = uint8_t(word >> shift);
        PutByte(b);
        if (b == 0xFF)
            PutByte(0);  // byte stuffing: FF in coded data is never a marker
    }
}

void JpegEncoder::FlushBits()
{
    // With 13 bits pending, 3 one-bits are added. PutBits may write out a full word here, and the
    // loop then handles the bytes that remain.
    if (m_bitCount % 8)
        PutBits(0x7F, 8 - m_bitCount % 8);  // pad the last byte with one-bits
    while (m_bitCount > 0) {
        const uint8_t b = uint8_t(m_bitBuffer >> (m_bitCount - 8));
        PutByte(b);
        if (b == 0xFF)
            PutByte(0);
        m_bitCount -= 8;
    }
}

void JpegEncoder::WriteHuffmanSegment(int classAndId, const HuffmanSpec& spec)
{
    PutWord(0xFFC4);
    // The length counts itself, the class and id byte, the 16 counts and the symbols: 31 for a
    // table of 12 symbols.
    PutWord(unsigned(2 + 1 + 16 + spec.symbolCount));
    PutByte(uint8_t(classAndId));
    for (int i = 0; i < 16; ++i)
        PutByte(spec.counts[i]);
    for (int i = 0; i < spec.symbolCount; ++i)
        PutByte(spec.symbols[i]);
}

void JpegEncoder::EncodeBlock(int16_t samples[64], int table, int& predictor,
                              const HuffmanCodes& dc, const HuffmanCodes& ac)
{
    int32_t block[64];
    for (int i = 0; i < 64; ++i)
        block[i] = samples[i];
    // A flat block of samples 10 gives block[0] = 640, 8 times the true coefficient 80, and zeros
    // elsewhere.
    ForwardDct(block);
    // Division by multiplication with a reciprocal: exact here, since every
    // numerator times its divisor stays far below 2^40.
    int32_t coef[64];
    for (int i = 0; i < 64; ++i) {
        const int32_t half = m_divisors[table][i] >> 1;
        const int32_t v = block[i];
        // Rounding is done on the magnitude, so positive and negative values are treated alike.
        // For 640 and divisor 128 the numerator is 640 + 64 = 704, and 704 / 128 gives 5.
        const uint64_t magnitude = uint64_t(v < 0 ? half - v : half + v);
        const int32_t q = int32_t((magnitude * m_reciprocals[table][i]) >> 40);
        coef[i] = v < 0 ? -q : q;
    }

    const int32_t diff = coef[0] - predictor;
    predictor = coef[0];
    const int dcBits = BitLength(diff);
    PutBits(dc.code[dcBits], dc.size[dcBits]);
    // A negative value is sent as the low bits of value - 1: -5 becomes -6, whose low 3 bits are
    // 010. DecodeBlock's extend turns that 2 back into -5.
    if (dcBits)
        PutBits(uint32_t(diff < 0 ? diff - 1 : diff), dcBits);

    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int32_t v = coef[kZigZag[k]];
        if (v == 0) {
            ++run;
            continue;
        }
        // Done only when a nonzero value follows. Twenty zeros before a 3 give the symbol 0xF0,
        // then 0x42 (run 4, size 2) and the bits 11.
        while (run > 15) {
            PutBits(ac.code[0xF0], ac.size[0xF0]);
            run -= 16;
        }
        const int bits = BitLength(v);
        const int symbol = (run << 4) | bits;
        PutBits(ac.code[symbol], ac.size[symbol]);
        PutBits(uint32_t(v < 0 ? v - 1 : v), bits);
        run = 0;
    }
    // Trailing zeros become a single end-of-block symbol. If the last coefficient is nonzero, run
    // is 0 and none is written, as the decoder stops after 63 values by itself.
    if (run > 0)
        PutBits(ac.code[0x00], ac.size[0x00]);
}

bool JpegEncoder::Encode(const uint8_t* bitmap, long width, long height, long quality, uint8_t* out,
                         size_t capacity, size_t& written)
{
    written = 0;
    // Width and height go into 16-bit header fields, hence the limit of 65535. Bad arguments also
    // return false, with written at 0.
    if (!bitmap || !out || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return false;
    m_out = out;
    m_capacity = capacity;
    m_written = 0;
    m_overflow = false;
    m_bitBuffer = 0;
    m_bitCount = 0;

    // Each sum of three products holds one rounding term. In the shared table it is one less than
    // a half: full blue alone would otherwise give 16777216 >> 16 = 256, but gives 255.
    for (int i = 0; i < 256; ++i) {
        m_colour[kRY][i] = Fix(0.29900) * i;
        m_colour[kGY][i] = Fix(0.58700) * i;
        m_colour[kBY][i] = Fix(0.11400) * i + kHalf;
        m_colour[kRCb][i] = -Fix(0.16874) * i;
        m_colour[kGCb][i] = -Fix(0.33126) * i;
        // B's weight in Cb equals R's in Cr: one table serves both.
        m_colour[kBCbRCr][i] = Fix(0.50000) * i + kChromaOffset + kHalf - 1;
        m_colour[kGCr][i] = -Fix(0.41869) * i;
        m_colour[kBCr][i] = -Fix(0.08131) * i;
    }
    ScaleQuantTable(kQuantLuminance, quality, m_quant[0]);
    ScaleQuantTable(kQuantChrominance, quality, m_quant[1]);
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 64; ++i) {
            // Shifting by 11 leaves the factor 8 that ForwardDct puts on its output: quantiser 16
            // at position 0 becomes 128. The lower bound of 1 keeps the next division defined.
            m_divisors[t][i] = std::max((int32_t(m_quant[t][i]) * kAanScales[i] + (1 << 10)) >> 11, 1);
            // The + 1 keeps exact multiples from falling short. For divisor 3, the truncated
            // reciprocal times 3 is 2^40 - 1, which would shift down to 0 instead of 1.
            m_reciprocals[t][i] = (uint64_t(1) << 40) / uint64_t(m_divisors[t][i]) + 1;
        }
    BuildCodes(kDcLuminance, m_dcLum);
    BuildCodes(kAcLuminance, m_acLum);
    BuildCodes(kDcChrominance, m_dcChrom);
    BuildCodes(kAcChrominance, m_acChrom);

    PutWord(0xFFD8);
    static const uint8_t kApp0[] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 0x01, 0x2C, 0x01, 0x2C, 0, 0};
    for (uint8_t b : kApp0)
        PutByte(b);
    for (int t = 0; t < 2; ++t) {
        PutWord(0xFFDB);
        PutWord(67);
        PutByte(uint8_t(t));
        for (int k = 0; k < 64; ++k)
            PutByte(m_quant[t][kZigZag[k]]);
    }
    PutWord(0xFFC0);
    PutWord(17);
    PutByte(8);
    PutWord(unsigned(height));
    PutWord(unsigned(width));
    PutByte(3);
    // Three bytes per component: id, sampling factors, quantisation table. 0x22 for luma must
    // agree with the 16-pixel units and the four luma blocks below.
    static const uint8_t kComponents[] = {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    for (uint8_t b : kComponents)
        PutByte(b);
    WriteHuffmanSegment(0x00, kDcLuminance);
    WriteHuffmanSegment(0x10, kAcLuminance);
    WriteHuffmanSegment(0x01, kDcChrominance);
    WriteHuffmanSegment(0x11, kAcChrominance);
    static const uint8_t kScan[] = {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    for (uint8_t b : kScan)
        PutByte(b);

    const size_t stride = ((size_t(width) * 3 + 3) / 4) * 4;
    int predictors[3] = {0, 0, 0};
    int16_t y[4][64], cb[64], cr[64];
    for (long top = 0; top < height && !m_overflow; top += 16) {
        for (long left = 0; left < width && !m_overflow; left += 16) {
            // Units past the bottom or right edge repeat the last row or column.
            int columns[16];
            // Byte offsets are clamped once per unit. With width 18, the second unit starts at
            // columns 16 and 17 and then repeats 17.
            for (int c = 0; c < 16; ++c)
                columns[c] = int(std::min(left + c, width - 1)) * 3;
            for (int r = 0; r < 16; ++r) {
                const long pictureRow = std::min(top + r, height - 1);
                const uint8_t* row = bitmap + size_t(height - 1 - pictureRow) * stride;
                // A row of the unit crosses two luma blocks side by side: r = 9 is row 1 of blocks
                // 2 and 3.
                int16_t* lumaRow[2] = {&y[(r / 8) * 2][(r % 8) * 8], &y[(r / 8) * 2 + 1][(r % 8) * 8]};
                for (int c = 0; c < 16; ++c) {
                    const uint8_t* px = row + columns[c];
                    const int B = px[0], G = px[1], R = px[2];
                    lumaRow[c >> 3][c & 7] =
                        int16_t(((m_colour[kRY][R] + m_colour[kGY][G] + m_colour[kBY][B]) >> kColourBits) - 128);
                }
                if (r % 2)
                    continue;
                // Chrominance from the even pixel of each 2 x 2 group, not averaged.
                int16_t* cbRow = &cb[(r / 2) * 8];
                int16_t* crRow = &cr[(r / 2) * 8];
                for (int c = 0; c < 8; ++c) {
                    const uint8_t* px = row + columns[c * 2];
                    const int B = px[0], G = px[1], R = px[2];
                    cbRow[c] = int16_t(((m_colour[kRCb][R] + m_colour[kGCb][G] + m_colour[kBCbRCr][B]) >> kColourBits) - 128);
                    crRow[c] = int16_t(((m_colour[kBCbRCr][R] + m_colour[kGCr][G] + m_colour[kBCr][B]) >> kColourBits) - 128);
                }
            }
            // The decoder expects this block order, and each component needs its own predictor
            // even though Cb and Cr share their tables.
            for (int b = 0; b < 4; ++b)
                EncodeBlock(y[b], 0, predictors[0], m_dcLum, m_acLum);
            EncodeBlock(cb, 1, predictors[1], m_dcChrom, m_acChrom);
            EncodeBlock(cr, 1, predictors[2], m_dcChrom, m_acChrom);
        }
    }
    // PutWord bypasses the bit buffer, so pending bits have to be out before the end marker.
    FlushBits();
    PutWord(0xFFD9);
    written = m_written;
    return !m_overflow;
}

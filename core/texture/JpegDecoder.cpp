/*
 * Decodes an in-memory JPEG into a bottom-up B, G, R bitmap. Decode resets the state, lets the
 * header reader walk the marker segments and store their tables, then goes through the picture
 * unit by unit. Each block runs from bits to Huffman symbols, dequantised coefficients and the
 * inverse transform before colour conversion writes pixels. Header parsing and bit reading share
 * one read position, so the headers must be finished, leaving it on the first coded byte, before a
 * block is decoded. Refusals come from the header and capacity checks; coded data that ends early
 * is read on as zero bits.
 */
#include "core/texture/JpegDecoder.h"

#include <algorithm>
#include <cstring>

#include "core/texture/JpegTables.h"

using namespace JpegTables;

namespace {

uint8_t Clamp(int64_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Fast integer inverse DCT, AAN factorisation. The input carries the AAN
// scale factors and 2 extra bits from the dequantisation multipliers. Products
// and the final descale truncate, as the common integer fast transforms do, so
// that pictures decode as other decoders' fast paths show them. The sums are
// 64-bit: coefficients of a damaged file would overflow 32 bits.
void InverseDct(const int64_t in[64], uint8_t out[64])
{
    // The shift rounds towards minus infinity, not towards zero: mul(-1, 362) is -362 >> 8 = -2,
    // while mul(1, 362) is 1.
    auto mul = [](int64_t v, int64_t c) { return (v * c) >> kAanBits; };
    int64_t ws[64];
    for (int col = 0; col < 8; ++col) {
        const int64_t* p = in + col;
        int64_t* w = ws + col;
        // With only the top coefficient set, the sums below would give p[0] in all eight rows, so
        // this branch saves time without changing the result.
        if (!p[8] && !p[16] && !p[24] && !p[32] && !p[40] && !p[48] && !p[56]) {
            for (int r = 0; r < 8; ++r)
                w[r * 8] = p[0];
            continue;
        }
        int64_t tmp0 = p[0], tmp1 = p[16], tmp2 = p[32], tmp3 = p[48];
        int64_t tmp10 = tmp0 + tmp2, tmp11 = tmp0 - tmp2;
        int64_t tmp13 = tmp1 + tmp3, tmp12 = mul(tmp1 - tmp3, kFix1_414213562) - tmp13;
        tmp0 = tmp10 + tmp13;
        tmp3 = tmp10 - tmp13;
        tmp1 = tmp11 + tmp12;
        tmp2 = tmp11 - tmp12;

        // Odd part, from rows 1, 3, 5 and 7. tmp6, tmp5 and tmp4 each build on the one before, so
        // their order is fixed.
        int64_t tmp4 = p[8], tmp5 = p[24], tmp6 = p[40], tmp7 = p[56];
        const int64_t z13 = tmp6 + tmp5, z10 = tmp6 - tmp5, z11 = tmp4 + tmp7, z12 = tmp4 - tmp7;
        tmp7 = z11 + z13;
        tmp11 = mul(z11 - z13, kFix1_414213562);
        const int64_t z5 = mul(z10 + z12, kFix1_847759065);
        tmp10 = mul(z12, kFix1_082392200) - z5;
        tmp12 = mul(z10, -kFix2_613125930) + z5;
        tmp6 = tmp12 - tmp7;
        tmp5 = tmp11 - tmp6;
        tmp4 = tmp10 + tmp5;

        // Rows r and 7 - r are the sum and difference of one pair. For rows 3 and 4 the sum goes
        // to row 4, because tmp4 has the opposite sign to the other odd terms; making this pair
        // look like the rest would swap two rows.
        w[0] = tmp0 + tmp7;
        w[56] = tmp0 - tmp7;
        w[8] = tmp1 + tmp6;
        w[48] = tmp1 - tmp6;
        w[16] = tmp2 + tmp5;
        w[40] = tmp2 - tmp5;
        w[32] = tmp3 + tmp4;
        w[24] = tmp3 - tmp4;
    }
    // Rows: remove the 2 extra bits and the factor 8, re-centre on 128.
    auto descale = [](int64_t v) { return Clamp((v >> 5) + 128); };
    for (int row = 0; row < 8; ++row) {
        const int64_t* w = ws + row * 8;
        uint8_t* o = out + row * 8;
        int64_t tmp10 = w[0] + w[4], tmp11 = w[0] - w[4];
        int64_t tmp13 = w[2] + w[6], tmp12 = mul(w[2] - w[6], kFix1_414213562) - tmp13;
        int64_t tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13, tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;

        const int64_t z13 = w[5] + w[3], z10 = w[5] - w[3], z11 = w[1] + w[7], z12 = w[1] - w[7];
        int64_t tmp7 = z11 + z13;
        tmp11 = mul(z11 - z13, kFix1_414213562);
        const int64_t z5 = mul(z10 + z12, kFix1_847759065);
        tmp10 = mul(z12, kFix1_082392200) - z5;
        tmp12 = mul(z10, -kFix2_613125930) + z5;
        const int64_t tmp6 = tmp12 - tmp7, tmp5 = tmp11 - tmp6, tmp4 = tmp10 + tmp5;

        o[0] = descale(tmp0 + tmp7);
        o[7] = descale(tmp0 - tmp7);
        o[1] = descale(tmp1 + tmp6);
        o[6] = descale(tmp1 - tmp6);
        o[2] = descale(tmp2 + tmp5);
        o[5] = descale(tmp2 - tmp5);
        o[4] = descale(tmp3 + tmp4);
        o[3] = descale(tmp3 - tmp4);
    }
}

// Big-endian 16-bit value: 0x01 0x2C is 300. The caller must have checked that two bytes are
// there.
unsigned Word(const uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }

}  // namespace

// One segment may hold several tables back to back, so this loops until the payload is used up. A
// table is built in place, so a refusal can leave it half written; ReadHeaders then refuses the
// whole file.
bool JpegDecoder::ReadHuffmanSegment(const uint8_t* p, size_t length)
{
    size_t i = 0;
    while (i < length) {
        if (length - i < 17)
            return false;
        const int tableClass = p[i] >> 4, id = p[i] & 15;
        if (tableClass > 1 || id > 1)
            return false;
        HuffmanTable& t = tableClass == 0 ? m_dc[id] : m_ac[id];
        const uint8_t* counts = p + i + 1;
        int total = 0;
        for (int k = 0; k < 16; ++k)
            total += counts[k];
        i += 17;
        // The sixteen counts could add up to 4080, so the sum is checked against the symbol array
        // as well as the bytes left.
        if (total > 256 || length - i < size_t(total))
            return false;
        std::memcpy(t.symbols, p + i, size_t(total));
        i += size_t(total);

        // Canonical codes; a table whose codes overflow their length is refused.
        std::memset(t.lookLength, 0, sizeof t.lookLength);
        std::memset(t.lookSymbol, 0, sizeof t.lookSymbol);
        int32_t code = 0;
        int k = 0;
        for (int len = 1; len <= 16; ++len) {
            // Maps a code to its symbol index by one addition. With one 2-bit code (00) and then
            // 3-bit codes, length 3 starts at code 2 and k = 1, so the offset is -1 and code 010
            // finds symbol 1.
            t.valueOffset[len] = k - code;
            // This also keeps the lookup index below 256: a code that fits its length still fits 8
            // bits after the shift.
            if (code + counts[len - 1] > (1 << len))
                return false;
            for (int n = 0; n < counts[len - 1]; ++n, ++k, ++code) {
                if (len <= 8) {
                    // A short code owns every 8-bit pattern that begins with it: the 3-bit code
                    // 010 fills the 32 entries 0x40 to 0x5F.
                    const int shift = 8 - len;
                    for (int fill = 0; fill < (1 << shift); ++fill) {
                        t.lookSymbol[(code << shift) | fill] = t.symbols[k];
                        t.lookLength[(code << shift) | fill] = uint8_t(len);
                    }
                }
            }
            // -1 makes the comparison in DecodeSymbol fail for a length without codes, as a code
            // is never negative.
            t.maxCode[len] = counts[len - 1] ? code - 1 : -1;
            code <<= 1;
        }
        t.maxCode[17] = 0x7FFFFFFF;
        t.defined = true;
    }
    return true;
}

// Each table is one precision and id byte plus 64 values in zig-zag order; they are stored in
// natural order so that Decode can pair them with kAanScales by index.
bool JpegDecoder::ReadQuantSegment(const uint8_t* p, size_t length)
{
    size_t i = 0;
    while (i < length) {
        // 16-bit tables belong to 12-bit pictures, which this decoder does not read.
        if (length - i < 65 || (p[i] >> 4) != 0)
            return false;
        // Any id other than 0 goes to slot 1, the one Decode uses for both chroma blocks.
        const int slot = (p[i] & 15) == 0 ? 0 : 1;
        for (int k = 0; k < 64; ++k)
            m_quant[slot][kZigZag[k]] = p[i + 1 + size_t(k)];
        m_quantDefined[slot] = true;
        i += 65;
    }
    return true;
}

// Walks the marker segments up to the start of scan. On success m_pos is just past the scan
// header, where FillBits takes over.
bool JpegDecoder::ReadHeaders()
{
    for (;;) {
        if (m_pos >= m_size || m_data[m_pos] != 0xFF)
            return false;
        while (m_pos < m_size && m_data[m_pos] == 0xFF)  // fill bytes before a marker
            ++m_pos;
        if (m_pos >= m_size)
            return false;
        const int marker = m_data[m_pos++];
        // Start of image has no length field, so it must be left before the next two bytes are
        // read as one.
        if (marker == 0xD8)
            continue;
        if (m_size - m_pos < 2)
            return false;
        const size_t length = Word(m_data + m_pos);
        // The length counts its own two bytes; refusing less than 2 keeps n from wrapping around.
        if (length < 2 || length > m_size - m_pos)
            return false;
        const uint8_t* p = m_data + m_pos + 2;
        const size_t n = length - 2;
        // Moving on before the segment is parsed lets the cases below work on p and n alone, and a
        // skipped segment needs no code.
        m_pos += length;
        switch (marker) {
        case 0xC0:
        case 0xC1: {
            if (n < 6 || p[0] != 8)
                return false;
            m_height = long(Word(p + 1));
            m_width = long(Word(p + 3));
            const int components = p[5];
            if (components != 3 || n < 6 + 9)
                return false;
            // The sampling byte holds the horizontal factor in its high half and the vertical one
            // in its low half: 0x22 is 2 x 2. Component ids are not looked at; the order is taken
            // as luma, Cb, Cr.
            const int lumaH = p[7] >> 4, lumaV = p[7] & 15;
            // Any chroma subsampling but 4:2:0 (and none) would decode to a
            // wrong picture in this unit layout: such files are refused.
            if (p[10] != 0x11 || p[13] != 0x11 || lumaH != lumaV || (lumaH != 1 && lumaH != 2))
                return false;
            m_lumaSampling = lumaH;
            m_frame = true;
            break;
        }
        case 0xC4:
            if (!ReadHuffmanSegment(p, n))
                return false;
            break;
        case 0xDB:
            if (!ReadQuantSegment(p, n))
                return false;
            break;
        case 0xDD:
            if (n < 2)
                return false;
            m_restartInterval = Word(p);
            break;
        case 0xDA:
            // A scan that comes before any accepted frame header is refused, since the picture
            // size is not known yet.
            return m_frame;
        default:
            // Application and comment segments are skipped. Other markers, such as the progressive
            // frame 0xC2, end in a refusal.
            if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)
                break;
            return false;
        }
    }
}

// Tops up m_bits, whose next bit is the highest one, to at least 25 valid bits. That covers the
// longest code (16 bits) or a value of up to 15 bits, so callers fill once per read.
void JpegDecoder::FillBits()
{
    while (m_bitCount <= 24) {
        uint32_t byte = 0;
        // Once a marker is held, or the data has run out, the loop still adds zero bytes. Decoding
        // therefore goes on to the end of the picture without reading past the buffer.
        if (m_marker == 0 && m_pos < m_size) {
            byte = m_data[m_pos];
            if (byte == 0xFF) {
                size_t next = m_pos + 1;
                while (next < m_size && m_data[next] == 0xFF)
                    ++next;
                // FF 00 stands for a data byte FF: both bytes are consumed and byte keeps its
                // value 0xFF.
                if (next < m_size && m_data[next] == 0x00) {
                    m_pos = next + 1;
                } else {
                    // A marker ends the coded data of this interval: keep it and
                    // feed zeros from here on.
                    m_marker = next < m_size ? m_data[next] : 0xD9;
                    m_pos = next < m_size ? next + 1 : m_size;
                    byte = 0;
                }
            } else {
                ++m_pos;
            }
        }
        m_bits |= byte << (24 - m_bitCount);
        m_bitCount += 8;
    }
}

int JpegDecoder::GetBits(int count)
{
    // A shift by 32 - 0 would be undefined for a 32-bit value, so zero bits must return early.
    if (count == 0)
        return 0;
    FillBits();
    const int v = int(m_bits >> (32 - count));
    m_bits <<= count;
    m_bitCount -= count;
    return v;
}

// Looks up the next 8 bits first, which settles every code of up to 8 bits in one step. Longer
// codes are then matched bit by bit against the largest code of each length.
int JpegDecoder::DecodeSymbol(const HuffmanTable& t)
{
    FillBits();
    const unsigned look = m_bits >> 24;
    if (t.lookLength[look]) {
        const int len = t.lookLength[look];
        m_bits <<= len;
        m_bitCount -= len;
        return t.lookSymbol[look];
    }
    int32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        code = (code << 1) | int32_t(m_bits >> 31);
        m_bits <<= 1;
        --m_bitCount;
        if (code <= t.maxCode[len]) {
            const int index = t.valueOffset[len] + code;
            return index >= 0 && index < 256 ? t.symbols[index] : 0;
        }
    }
    return 0;  // no code of up to 16 bits matches
}

// Reads one block in coded order, multiplies each value into its natural position and transforms
// it. Coefficients passed over by a run keep the zero from the initialiser. The predictor belongs
// to the caller, which holds one per component.
void JpegDecoder::DecodeBlock(const HuffmanTable& dc, const HuffmanTable& ac, const int32_t* multipliers,
                              int& predictor, uint8_t out[64])
{
    int64_t coef[64] = {};
    // Values with a leading 0 bit are negative: in 3 bits, 5 stays 5, while 2 becomes 2 - 8 + 1 =
    // -5.
    auto extend = [](int v, int bits) { return bits && v < (1 << (bits - 1)) ? v - (1 << bits) + 1 : v; };
    const int dcBits = DecodeSymbol(dc) & 15;
    // A valid file keeps the DC within 12 bits; a damaged one could add up
    // differences past the int range.
    predictor = std::clamp(predictor + extend(GetBits(dcBits), dcBits), -(1 << 24), 1 << 24);
    coef[0] = int64_t(predictor) * multipliers[0];
    for (int k = 1; k < 64;) {
        const int rs = DecodeSymbol(ac);
        const int run = rs >> 4, bits = rs & 15;
        if (bits == 0) {
            // Run 15 without a value means sixteen zeros; any other run without a value ends the
            // block.
            if (run != 15)
                break;
            k += 16;
            continue;
        }
        k += run;
        const int v = extend(GetBits(bits), bits);
        // A damaged run can pass the end, for instance k = 60 plus 5. The check must come before
        // kZigZag is indexed; the value's bits have been consumed by then.
        if (k > 63)
            break;
        const int natural = kZigZag[k];
        coef[natural] = int64_t(v) * multipliers[natural];
        ++k;
    }
    InverseDct(coef, out);
}

// Drops the padding bits and places m_pos after the next marker. FillBits reads ahead and may have
// passed that marker already, in which case m_marker is set and no search is needed. Resetting the
// predictors is left to Decode.
void JpegDecoder::Restart()
{
    m_bits = 0;
    m_bitCount = 0;
    if (m_marker == 0) {
        while (m_pos < m_size && m_data[m_pos] != 0xFF)
            ++m_pos;
        while (m_pos < m_size && m_data[m_pos] == 0xFF)
            ++m_pos;
        if (m_pos < m_size)
            m_marker = m_data[m_pos++];
    }
    // A missing or unexpected restart marker is passed over silently.
    m_marker = 0;
    m_nextRestart = (m_nextRestart + 1) & 7;
}

long JpegDecoder::Decode(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, long& width,
                         long& height)
{
    m_data = data;
    m_size = data ? size : 0;
    m_pos = 0;
    m_bits = 0;
    m_bitCount = 0;
    m_marker = 0;
    m_restartInterval = 0;
    m_nextRestart = 0;
    m_frame = false;
    m_quantDefined[0] = m_quantDefined[1] = false;
    for (int i = 0; i < 2; ++i)
        m_dc[i].defined = m_ac[i].defined = false;

    if (!ReadHeaders())
        return kHeaderRefused;
    // Set before the capacity check, so a call with a null out gets kCapacityTooSmall together
    // with the size needed to allocate the buffer.
    width = m_width;
    height = m_height;
    if (m_height == 0 || m_width == 0 || m_width % 2 || m_height % 2)
        return kHeaderRefused;
    // The table arrays are not initialised by the constructor, so none may be used before its
    // segment has been read.
    if (!m_quantDefined[0] || !m_quantDefined[1] || !m_dc[0].defined || !m_dc[1].defined || !m_ac[0].defined
        || !m_ac[1].defined)
        return kHeaderRefused;
    const size_t stride = ((size_t(m_width) * 3 + 3) / 4) * 4;
    if (!out || capacity < stride * size_t(m_height))
        return kCapacityTooSmall;

    // Scales have 14 fractional bits; shifting by 12 leaves the 2 that InverseDct expects.
    // Quantiser 16 at position 0 gives (16 * 16384 + 2048) >> 12 = 64.
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 64; ++i)
            m_multipliers[t][i] = (int32_t(m_quant[t][i]) * kAanScales[i] + (1 << 11)) >> 12;

    // Colour conversion tables (JFIF equations, 16-bit fixed point).
    int32_t crToR[256], cbToB[256], crToG[256], cbToG[256];
    for (int i = 0; i < 256; ++i) {
        const int32_t x = i - 128;
        crToR[i] = (int32_t(1.40200 * 65536 + 0.5) * x + 32768) >> 16;
        cbToB[i] = (int32_t(1.77200 * 65536 + 0.5) * x + 32768) >> 16;
        // The green parts stay in fixed point and are shifted once, after they are added. The
        // rounding half is therefore in only one of the two tables.
        crToG[i] = -int32_t(0.71414 * 65536 + 0.5) * x;
        cbToG[i] = -int32_t(0.34414 * 65536 + 0.5) * x + 32768;
    }

    const int unit = m_lumaSampling * 8;
    // Rounded up, so a partly covered unit is decoded too: width 20 with 16-pixel units takes 2.
    // The pixel loops cut off the excess.
    const long unitsX = (m_width + unit - 1) / unit, unitsY = (m_height + unit - 1) / unit;
    int predictors[3] = {0, 0, 0};
    uint8_t luma[4][64], cb[64], cr[64];
    unsigned untilRestart = m_restartInterval;
    for (long uy = 0; uy < unitsY; ++uy) {
        for (long ux = 0; ux < unitsX; ++ux) {
            if (m_restartInterval) {
                // Checked before a unit rather than after one, so no restart marker is looked for
                // behind the last unit.
                if (untilRestart == 0) {
                    Restart();
                    predictors[0] = predictors[1] = predictors[2] = 0;
                    untilRestart = m_restartInterval;
                }
                --untilRestart;
            }
            const int lumaBlocks = m_lumaSampling * m_lumaSampling;
            for (int b = 0; b < lumaBlocks; ++b)
                DecodeBlock(m_dc[0], m_ac[0], m_multipliers[0], predictors[0], luma[b]);
            DecodeBlock(m_dc[1], m_ac[1], m_multipliers[1], predictors[1], cb);
            DecodeBlock(m_dc[1], m_ac[1], m_multipliers[1], predictors[2], cr);

            for (int r = 0; r < unit; ++r) {
                const long y = uy * unit + r;
                if (y >= m_height)
                    break;
                uint8_t* row = out + size_t(m_height - 1 - y) * stride;
                for (int c = 0; c < unit; ++c) {
                    const long x = ux * unit + c;
                    if (x >= m_width)
                        break;
                    // In a 16-pixel unit, r = 9 and c = 3 give luma block 2, sample 11, and chroma
                    // sample 4 * 8 + 1 = 33. Each chroma sample is repeated over 2 x 2 pixels.
                    const int Y = luma[(r / 8) * m_lumaSampling + c / 8][(r % 8) * 8 + c % 8];
                    const int ci = m_lumaSampling == 2 ? (r / 2) * 8 + c / 2 : r * 8 + c;
                    const int Cb = cb[ci], Cr = cr[ci];
                    uint8_t* px = row + size_t(x) * 3;
                    px[0] = Clamp(Y + cbToB[Cb]);
                    px[1] = Clamp(Y + ((cbToG[Cb] + crToG[Cr]) >> 16));
                    px[2] = Clamp(Y + crToR[Cr]);
                }
            }
        }
    }
    return kDecoded;
}

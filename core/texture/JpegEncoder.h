#pragma once
// Baseline sequential JPEG encoder (JFIF layout, 4:2:0, the standard's example
// Huffman tables). Works on a whole in-memory picture into a caller's buffer.
#include <cstddef>
#include <cstdint>

#include "core/texture/JpegTables.h"

class JpegEncoder {
public:
    // Encodes a bitmap pixel array (B, G, R; rows padded to 4 bytes; bottom
    // row first) of width x height pixels at the given quality (0 is taken as
    // 1, above 100 as 100). False when the output would exceed the capacity;
    // the buffer then holds an incomplete file that must not be used.
    bool Encode(const uint8_t* bitmap, long width, long height, long quality, uint8_t* out, size_t capacity,
                size_t& written);

    // The quantisation table actually written for a base table and quality.
    static void ScaleQuantTable(const uint8_t base[64], long quality, uint8_t scaled[64]);

private:
    struct HuffmanCodes {
        uint16_t code[256];
        uint8_t size[256];
    };

    void BuildCodes(const JpegTables::HuffmanSpec& spec, HuffmanCodes& codes);
    void PutByte(uint8_t b);
    void PutWord(unsigned w);
    void PutBits(uint32_t bits, int count);
    void FlushBits();
    void WriteHuffmanSegment(int classAndId, const JpegTables::HuffmanSpec& spec);
    void EncodeBlock(int16_t samples[64], int table, int& predictor, const HuffmanCodes& dc, const HuffmanCodes& ac);

    int32_t m_colour[8][256];  // R, G, B products for Y, Cb, Cr with rounding and offset folded in
    uint8_t m_quant[2][64];
    int32_t m_divisors[2][64];
    uint64_t m_reciprocals[2][64];
    HuffmanCodes m_dcLum, m_acLum, m_dcChrom, m_acChrom;
    uint64_t m_bitBuffer = 0;  // pending bits in the low m_bitCount bits
    int m_bitCount = 0;
    uint8_t* m_out = nullptr;
    size_t m_capacity = 0;
    size_t m_written = 0;
    bool m_overflow = false;
};

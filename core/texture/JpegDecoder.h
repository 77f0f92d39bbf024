#pragma once
// Baseline sequential JPEG decoder for the three-component pictures that
// cameras and this library's encoder write (4:4:4 and 4:2:0), into a bitmap
// pixel array. Works on a whole in-memory file; allocates nothing.
#include <cstddef>
#include <cstdint>

class JpegDecoder {
public:
    enum Result : long { kDecoded = 0, kCapacityTooSmall = 1, kHeaderRefused = 2, kDecodeFailed = 3 };

    // Decodes into B, G, R rows padded to 4 bytes, the picture's top row last.
    // Width and height are set from the frame header whenever it is accepted.
    long Decode(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, long& width, long& height);

private:
    struct HuffmanTable {
        bool defined = false;
        uint8_t lookSymbol[256];  // symbol of the code in the next 8 bits
        uint8_t lookLength[256];  // its length, 0 when longer than 8 bits
        int32_t maxCode[18];      // largest code of each length, -1 when none
        int32_t valueOffset[17];
        uint8_t symbols[256];
    };

    bool ReadHeaders();
    bool ReadHuffmanSegment(const uint8_t* p, size_t length);
    bool ReadQuantSegment(const uint8_t* p, size_t length);
    void FillBits();
    int GetBits(int count);
    int DecodeSymbol(const HuffmanTable& table);
    void DecodeBlock(const HuffmanTable& dc, const HuffmanTable& ac, const int32_t* multipliers, int& predictor,
                     uint8_t out[64]);
    void Restart();

    const uint8_t* m_data = nullptr;
    size_t m_pos = 0;
    size_t m_size = 0;
    uint32_t m_bits = 0;
    int m_bitCount = 0;
    int m_marker = 0;  // marker met inside the coded data, 0 when none
    unsigned m_restartInterval = 0;
    int m_nextRestart = 0;

    long m_width = 0;
    long m_height = 0;
    int m_lumaSampling = 0;  // 1 for 1 x 1, 2 for 2 x 2
    bool m_frame = false;
    bool m_quantDefined[2] = {false, false};
    uint8_t m_quant[2][64];  // natural order
    int32_t m_multipliers[2][64];
    HuffmanTable m_dc[2], m_ac[2];
};

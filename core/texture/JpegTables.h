#pragma once
// Constant tables of baseline JPEG shared by the encoder and the decoder: the
// example quantisation and Huffman tables of the standard's annex K, the
// zig-zag order and the scale factors of the AAN transforms.
#include <cstdint>

namespace JpegTables {

// Natural (row-major) index of the k-th coefficient in zig-zag order.
extern const uint8_t kZigZag[64];

// Luminance and chrominance quantisation tables, natural order.
extern const uint8_t kQuantLuminance[64];
extern const uint8_t kQuantChrominance[64];

// Huffman tables: code counts per length 1..16, then the symbols.
struct HuffmanSpec {
    uint8_t counts[16];
    const uint8_t* symbols;
    int symbolCount;
};
extern const HuffmanSpec kDcLuminance;
extern const HuffmanSpec kAcLuminance;
extern const HuffmanSpec kDcChrominance;
extern const HuffmanSpec kAcChrominance;

// AAN scale factors, cos(k pi / 16) * sqrt(2) for k > 0 and 1 for k = 0,
// products for each natural position in 14-bit fixed point.
extern const uint16_t kAanScales[64];

// Fixed-point multipliers of the AAN transforms (8 fractional bits).
constexpr int kAanBits = 8;
constexpr int32_t kFix0_382683433 = 98;
constexpr int32_t kFix0_541196100 = 139;
constexpr int32_t kFix0_707106781 = 181;
constexpr int32_t kFix1_306562965 = 334;
constexpr int32_t kFix1_082392200 = 277;
constexpr int32_t kFix1_414213562 = 362;
constexpr int32_t kFix1_847759065 = 473;
constexpr int32_t kFix2_613125930 = 669;

}  // namespace JpegTables

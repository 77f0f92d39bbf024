#pragma once
// File version of a library or program, in place of a Windows version
// resource: a 12-byte record in the ELF section ".vtn_version" holding the
// signature 0xFEEF04BD, then the most and the least significant 32-bit
// version words, each little-endian. Word (a << 16 | b) and (c << 16 | d)
// carry the version a.b.c.d.
//
// Put VTN_VERSION_BLOCK(a, b, c, d) once, at namespace scope, in one source
// of each library or program; the reader takes the first record it finds.
#include <cstdint>
#include <string>

#define VTN_VERSION_SIGNATURE 0xFEEF04BDu

#define VTN_VERSION_LE32(v)                                                     \
    static_cast<unsigned char>((v) & 0xFFu), static_cast<unsigned char>(((v) >> 8) & 0xFFu), \
        static_cast<unsigned char>(((v) >> 16) & 0xFFu), static_cast<unsigned char>(((v) >> 24) & 0xFFu)

#define VTN_VERSION_WORD(high, low) \
    ((static_cast<uint32_t>(high) & 0xFFFFu) << 16 | (static_cast<uint32_t>(low) & 0xFFFFu))

#define VTN_VERSION_BLOCK(a, b, c, d)                                                   \
    __attribute__((used, section(".vtn_version"))) static const unsigned char           \
        vtnVersionBlock[12] = {VTN_VERSION_LE32(VTN_VERSION_SIGNATURE),                 \
                               VTN_VERSION_LE32(VTN_VERSION_WORD(a, b)),                \
                               VTN_VERSION_LE32(VTN_VERSION_WORD(c, d))}

enum VtnVersionBlockResult {
    VtnVersionBlockFound = 0,
    VtnVersionBlockBad = 1,  // unreadable file, not a little-endian ELF file, corrupt headers or wrong signature
    VtnVersionBlockNone = 2, // a sound ELF file without the section
};

// Reads the version block of the ELF file at path (UTF-8). The two words are
// set to 0 first and written only when the block is found.
VtnVersionBlockResult VtnReadVersionBlock(const std::string& path, uint32_t& mostSignificant,
                                          uint32_t& leastSignificant);

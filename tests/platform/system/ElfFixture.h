#pragma once
// Builds small ELF files in memory for the tests of the version-block
// reader: a header, the section-name table, an optional ".vtn_version"
// section and the section headers, in either class.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ElfFixture {
    bool is64 = true;
    bool withBlock = true;
    uint32_t signature = 0xFEEF04BDu;
    uint32_t mostSignificant = 0x00010002u;
    uint32_t leastSignificant = 0x00030004u;

    // Where the builder put things, for tests that corrupt them.
    size_t sectionTableOffset = 0;
    size_t entrySize = 0;

    std::vector<unsigned char> Build()
    {
        std::vector<unsigned char> f(is64 ? 64 : 52, 0);
        std::memcpy(f.data(), "\x7F" "ELF", 4);
        f[4] = is64 ? 2 : 1;
        f[5] = 1;
        f[6] = 1;
        Put(f, 16, 2, 3); // shared object
        Put(f, 18, 2, is64 ? 62 : 3);
        Put(f, 20, 4, 1);

        const std::string names = std::string("\0.shstrtab\0.vtn_version\0", 25);
        const size_t namesOffset = f.size();
        f.insert(f.end(), names.begin(), names.end());
        while (f.size() % 8)
            f.push_back(0);
        const size_t blockOffset = f.size();
        if (withBlock) {
            for (uint32_t w : {signature, mostSignificant, leastSignificant})
                for (int i = 0; i < 4; ++i)
                    f.push_back(static_cast<unsigned char>(w >> (8 * i)));
        }
        while (f.size() % 8)
            f.push_back(0);

        entrySize = is64 ? 64 : 40;
        sectionTableOffset = f.size();
        const size_t count = withBlock ? 3 : 2;
        f.resize(f.size() + count * entrySize, 0);
        Section(f, 1, 1, 3, namesOffset, names.size());
        if (withBlock)
            Section(f, 2, 11, 1, blockOffset, 12);

        if (is64) {
            Put(f, 40, 8, sectionTableOffset);
            Put(f, 58, 2, entrySize);
            Put(f, 60, 2, count);
            Put(f, 62, 2, 1);
        } else {
            Put(f, 32, 4, sectionTableOffset);
            Put(f, 46, 2, entrySize);
            Put(f, 48, 2, count);
            Put(f, 50, 2, 1);
        }
        return f;
    }

    // Offset of a field of section header index: name 0, type 4, then the
    // offset and size fields, whose place depends on the class.
    size_t SectionOffsetField(size_t index) const
    {
        return sectionTableOffset + index * entrySize + (is64 ? 24 : 16);
    }
    size_t SectionSizeField(size_t index) const
    {
        return sectionTableOffset + index * entrySize + (is64 ? 32 : 20);
    }
    int FieldBytes() const { return is64 ? 8 : 4; }

    static void Put(std::vector<unsigned char>& f, size_t at, int bytes, uint64_t v)
    {
        for (int i = 0; i < bytes; ++i)
            f[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }

private:
    void Section(std::vector<unsigned char>& f, size_t index, uint32_t name, uint32_t type,
                 uint64_t offset, uint64_t size)
    {
        const size_t e = sectionTableOffset + index * entrySize;
        Put(f, e, 4, name);
        Put(f, e + 4, 4, type);
        Put(f, SectionOffsetField(index), FieldBytes(), offset);
        Put(f, SectionSizeField(index), FieldBytes(), size);
    }
};

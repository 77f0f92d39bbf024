/*
 * Checks the reader of version blocks in ELF files against the running program, a system library
 * and small files built in memory. The reader gives one of three results: found, none for a sound
 * file without the section, and bad for a file it can't follow. The two output words hold four
 * 16-bit parts, and are set to zero when no block is found. The fixture writes each byte image to
 * a file of its own, since the reader takes a path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/system/ElfFixture.h"
#include "platform/system/VtnVersionBlock.h"

// The numbers include the largest 16-bit part. Packed in pairs they give 7 and 65535 as
// 0x0007FFFF, and 0 and 42 as 0x0000002A.
VTN_VERSION_BLOCK(7, 65535, 0, 42);

namespace {

class VersionBlockFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        m_Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnver-XXXXXX";
        // mkdtemp writes the final name over the X characters, so m_Dir holds the real folder from
        // here on.
        ASSERT_NE(::mkdtemp(m_Dir.data()), nullptr);
    }
    void TearDown() override
    {
        // The files must go first, because rmdir removes only an empty folder.
        for (const std::string& f : m_Files)
            ::unlink(f.c_str());
        ::rmdir(m_Dir.c_str());
    }

    VtnVersionBlockResult ReadBytes(const std::vector<unsigned char>& bytes, uint32_t& ms, uint32_t& ls)
    {
        // The count of earlier files gives the name, f0, then f1, so a later image in the same
        // test never overwrites an earlier one.
        const std::string path = m_Dir + "/f" + std::to_string(m_Files.size());
        m_Files.push_back(path);
        FILE* f = std::fopen(path.c_str(), "wb");
        // An empty image still leaves a file of length 0, which is the input the empty file case
        // needs.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return VtnReadVersionBlock(path, ms, ls);
    }

    std::string m_Dir;
    std::vector<std::string> m_Files;
};

} // namespace

TEST(VtnVersionBlock, TheProgramReadsItsOwnBlock)
{
    // Starting from 1 shows that the reader writes both words, here and in the failure tests.
    uint32_t ms = 1, ls = 1;
    ASSERT_EQ(VtnReadVersionBlock("/proc/self/exe", ms, ls), VtnVersionBlockFound);
    EXPECT_EQ(ms, 0x0007FFFFu);
    EXPECT_EQ(ls, 0x0000002Au);
}

TEST(VtnVersionBlock, ARealLibraryWithoutTheSectionHasNone)
{
    const char* libc = "/lib/x86_64-linux-gnu/libc.so.6";
    if (::access(libc, R_OK) != 0)
        GTEST_SKIP() << "no " << libc;
    uint32_t ms = 1, ls = 1;
    EXPECT_EQ(VtnReadVersionBlock(libc, ms, ls), VtnVersionBlockNone);
    EXPECT_EQ(ms, 0u);
    EXPECT_EQ(ls, 0u);
}

TEST_F(VersionBlockFiles, ReadsBothClassesAndReportsAMissingSection)
{
    for (bool is64 : {true, false}) {
        ElfFixture elf;
        elf.is64 = is64;
        uint32_t ms = 0, ls = 0;
        EXPECT_EQ(ReadBytes(elf.Build(), ms, ls), VtnVersionBlockFound) << is64;
        EXPECT_EQ(ms, 0x00010002u);
        EXPECT_EQ(ls, 0x00030004u);

        // The same fixture is built again without the block. The words still hold the values just
        // read, so the zero below must come from the reader.
        elf.withBlock = false;
        EXPECT_EQ(ReadBytes(elf.Build(), ms, ls), VtnVersionBlockNone) << is64;
        EXPECT_EQ(ms, 0u);
    }
}

TEST_F(VersionBlockFiles, RejectsBadFilesWithoutReadingOutside)
{
    struct Case {
        const char* what;
        bool is64;
        // Gets the fixture, for its field offsets, and the finished image to damage. Lambdas
        // without captures convert to this plain function pointer.
        void (*spoil)(ElfFixture&, std::vector<unsigned char>&);
    };
    const Case cases[] = {
        {"wrong signature", true, [](ElfFixture& e, std::vector<unsigned char>& f) {
             // This case changes the fixture and builds again, while the others patch the finished
             // bytes.
             e.signature = 0xFEEF04BCu;
             f = e.Build();
         }},
        {"empty file", true, [](ElfFixture&, std::vector<unsigned char>& f) { f.clear(); }},
        {"not ELF", true, [](ElfFixture&, std::vector<unsigned char>& f) { f[1] = 'X'; }},
        {"big-endian", true, [](ElfFixture&, std::vector<unsigned char>& f) { f[5] = 2; }},
        {"unknown class", true, [](ElfFixture&, std::vector<unsigned char>& f) { f[4] = 3; }},
        {"truncated header", true, [](ElfFixture&, std::vector<unsigned char>& f) { f.resize(40); }},
        {"truncated section table", true,
         [](ElfFixture&, std::vector<unsigned char>& f) { f.resize(f.size() - 10); }},
        {"section table past the end", false, [](ElfFixture&, std::vector<unsigned char>& f) {
             // The section table offset of a 32-bit header. Adding even one 40-byte entry wraps in
             // 32 bits: 0xFFFFFFF0 + 40 gives 0x18, which would look like a valid position.
             ElfFixture::Put(f, 32, 4, 0xFFFFFFF0u);
         }},
        {"huge section count", true, [](ElfFixture&, std::vector<unsigned char>& f) {
             // 65534 entries of 64 bytes would need a table of 4194176 bytes.
             ElfFixture::Put(f, 60, 2, 0xFFFE);
         }},
        {"short entries", true, [](ElfFixture&, std::vector<unsigned char>& f) {
             // A 64-bit section entry takes 64 bytes, so entries of 16 can't hold the fields to be
             // read.
             ElfFixture::Put(f, 58, 2, 16);
         }},
        {"name table index out of range", true, [](ElfFixture&, std::vector<unsigned char>& f) {
             ElfFixture::Put(f, 62, 2, 9);
         }},
        {"name table past the end", true, [](ElfFixture& e, std::vector<unsigned char>& f) {
             // With a size this large, offset plus size wraps in 64 bits: an offset of 0x200 would
             // end at 0x100. A plain check of the sum would pass.
             ElfFixture::Put(f, e.SectionSizeField(1), 8, 0xFFFFFFFFFFFFFF00ull);
         }},
        {"block past the end", true, [](ElfFixture& e, std::vector<unsigned char>& f) {
             // Only 4 bytes are left between this offset and the end of the file.
             ElfFixture::Put(f, e.SectionOffsetField(2), 8, f.size() - 4);
         }},
        {"block offset wraps", false, [](ElfFixture& e, std::vector<unsigned char>& f) {
             // Adding a length of 4 or more to this offset wraps past zero in 32 bits.
             ElfFixture::Put(f, e.SectionOffsetField(2), 4, 0xFFFFFFFCu);
         }},
        {"block too short", false, [](ElfFixture& e, std::vector<unsigned char>& f) {
             ElfFixture::Put(f, e.SectionSizeField(2), 4, 8);
         }},
    };
    for (const Case& c : cases) {
        ElfFixture elf;
        elf.is64 = c.is64;
        std::vector<unsigned char> bytes = elf.Build();
        c.spoil(elf, bytes);
        uint32_t ms = 1, ls = 1;
        EXPECT_EQ(ReadBytes(bytes, ms, ls), VtnVersionBlockBad) << c.what;
        EXPECT_EQ(ms, 0u) << c.what;
        EXPECT_EQ(ls, 0u) << c.what;
    }
}

TEST(VtnVersionBlock, AMissingFileIsBad)
{
    uint32_t ms = 1, ls = 1;
    EXPECT_EQ(VtnReadVersionBlock("/nonexistent/vtn/file", ms, ls), VtnVersionBlockBad);
    // The root exists but is a folder, so a path that is present can be bad too.
    EXPECT_EQ(VtnReadVersionBlock("/", ms, ls), VtnVersionBlockBad);
}

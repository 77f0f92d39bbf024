/*
 * Finds the version record of an ELF file by walking its section table and comparing section
 * names. VtnReadVersionBlock opens the file and lends the descriptor to an ElfReader, through
 * which ElfFile and the final record read get their bytes. Find must settle the word size, entry
 * size and table offset before ReadSection can decode an entry. It yields only the offset of the
 * section; the signature is checked afterwards by the caller.
 */
#include "platform/system/VtnVersionBlock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Its 13 bytes include the terminating zero, which the comparison in Find covers too, so a longer
// name such as ".vtn_version2" does not match.
const char kSectionName[] = ".vtn_version";

// Reads from an ELF file through bounded reads: every offset and size comes
// from the file and is checked against its length before use.
class ElfReader {
public:
    explicit ElfReader(int fd, uint64_t size) : m_Fd(fd), m_Size(size) {}

    bool Read(uint64_t offset, void* out, uint64_t length) const
    {
        // Written as a subtraction because offset + length could wrap around; the first test keeps
        // m_Size - offset from going below zero.
        if (offset > m_Size || length > m_Size - offset)
            return false;
        unsigned char* p = static_cast<unsigned char*>(out);
        // pread may deliver fewer bytes than asked, so the loop goes on until the whole range is
        // in.
        while (length > 0) {
            const ssize_t n = ::pread(m_Fd, p, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file ended early, for instance because it shrank after its size was
            // taken; without this exit the loop would not end.
            if (n <= 0)
                return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            length -= static_cast<uint64_t>(n);
        }
        return true;
    }

    uint64_t Size() const { return m_Size; }

private:
    int m_Fd;
    uint64_t m_Size;
};

// Builds the value from the last byte down, whatever the byte order of the host: the bytes 34 12
// (hex) give 0x1234. At most 8 bytes fit the result.
uint64_t Le(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The fields of a section header that the search needs, wide enough for both ELF classes so that
// later checks need no distinction.
struct Section {
    uint32_t name;
    uint32_t type;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
};

// A section of this type takes no space in the file, so its offset and size describe no readable
// bytes.
constexpr uint32_t kShtNobits = 8;
constexpr uint32_t kShnXindex = 0xFFFF;

class ElfFile {
public:
    explicit ElfFile(const ElfReader& reader) : m_Reader(reader) {}

    VtnVersionBlockResult Find(uint64_t& blockOffset)
    {
        unsigned char ident[64];
        if (!m_Reader.Read(0, ident, 16) || std::memcmp(ident, "\x7F" "ELF", 4) != 0)
            return VtnVersionBlockBad;
        if (ident[5] != 1) // little-endian only
            return VtnVersionBlockBad;
        if (ident[4] == 2)
            m_Is64 = true;
        else if (ident[4] != 1)
            return VtnVersionBlockBad;
        // The class decides the header length and where its fields lie; the 64-byte buffer holds
        // the larger of the two.
        const uint64_t headerSize = m_Is64 ? 64 : 52;
        if (!m_Reader.Read(0, ident, headerSize))
            return VtnVersionBlockBad;
        const unsigned char* h = ident;
        uint64_t shoff = m_Is64 ? Le(h + 40, 8) : Le(h + 32, 4);
        m_EntrySize = Le(h + (m_Is64 ? 58 : 46), 2);
        uint64_t count = Le(h + (m_Is64 ? 60 : 48), 2);
        uint32_t strIndex = static_cast<uint32_t>(Le(h + (m_Is64 ? 62 : 50), 2));
        if (shoff == 0)
            return VtnVersionBlockNone;
        // The file's own entry size is the stride through the table. Larger entries are accepted,
        // smaller ones would make ReadSection run into the next entry.
        if (m_EntrySize < (m_Is64 ? 64u : 40u))
            return VtnVersionBlockBad;
        m_TableOffset = shoff;
        // Large tables keep their real count and string-table index in
        // section 0.
        if (count == 0 || strIndex == kShnXindex) {
            // The real count is not known yet, so a count of 1 is passed to let index 0, and
            // nothing else, through.
            Section first;
            if (!ReadSection(0, 1, first))
                return VtnVersionBlockBad;
            if (count == 0)
                count = first.size;
            if (strIndex == kShnXindex)
                strIndex = first.link;
        }
        if (count == 0)
            return VtnVersionBlockNone;
        // The division comes first so that count * m_EntrySize cannot overflow or exceed the file
        // size. With 64-byte entries in a 6400-byte file, a count of 10 passes while shoff is at
        // most 5760.
        if (count > m_Reader.Size() / m_EntrySize || shoff > m_Reader.Size() - count * m_EntrySize)
            return VtnVersionBlockBad;
        Section names;
        // Checking the whole name table here also keeps names.offset + s.name from wrapping in the
        // loop below.
        if (strIndex >= count || !ReadSection(strIndex, count, names) || names.type == kShtNobits ||
            names.offset > m_Reader.Size() || names.size > m_Reader.Size() - names.offset)
            return VtnVersionBlockBad;
        for (uint64_t i = 0; i < count; ++i) {
            Section s;
            if (!ReadSection(i, count, s))
                return VtnVersionBlockBad;
            if (s.name >= names.size)
                continue;
            char name[sizeof kSectionName];
            const uint64_t room = names.size - s.name;
            // Near the end of the name table fewer than 13 bytes may be left. Such a name cannot
            // be the one sought with its terminator, and is skipped below instead of being read
            // past the table.
            const uint64_t want = room < sizeof name ? room : sizeof name;
            std::memset(name, 1, sizeof name);
            if (!m_Reader.Read(names.offset + s.name, name, want))
                return VtnVersionBlockBad;
            if (want < sizeof name || std::memcmp(name, kSectionName, sizeof name) != 0)
                continue;
            // A section with the right name must hold at least the 12-byte record. A bad one ends
            // the search as corrupt; later sections are not tried.
            if (s.type == kShtNobits || s.size < 12 || s.offset > m_Reader.Size() ||
                s.size > m_Reader.Size() - s.offset)
                return VtnVersionBlockBad;
            blockOffset = s.offset;
            return VtnVersionBlockFound;
        }
        return VtnVersionBlockNone;
    }

private:
    bool ReadSection(uint64_t index, uint64_t count, Section& s) const
    {
        if (index >= count)
            return false;
        unsigned char e[64];
        if (!m_Reader.Read(m_TableOffset + index * m_EntrySize, e, m_Is64 ? 64 : 40))
            return false;
        s.name = static_cast<uint32_t>(Le(e, 4));
        s.type = static_cast<uint32_t>(Le(e + 4, 4));
        // Name and type lie at the same place in both classes; the later fields move because flags
        // and address are 8 bytes wide in the 64-bit form.
        if (m_Is64) {
            s.offset = Le(e + 24, 8);
            s.size = Le(e + 32, 8);
            s.link = static_cast<uint32_t>(Le(e + 40, 4));
        } else {
            s.offset = Le(e + 16, 4);
            s.size = Le(e + 20, 4);
            s.link = static_cast<uint32_t>(Le(e + 24, 4));
        }
        return true;
    }

    // Held by reference: the reader must outlive this object.
    const ElfReader& m_Reader;
    bool m_Is64 = false;
    uint64_t m_EntrySize = 0;
    uint64_t m_TableOffset = 0;
};

} // namespace

VtnVersionBlockResult VtnReadVersionBlock(const std::string& path, uint32_t& mostSignificant,
                                          uint32_t& leastSignificant)
{
    mostSignificant = 0;
    leastSignificant = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return VtnVersionBlockBad;
    struct stat st;
    VtnVersionBlockResult result = VtnVersionBlockBad;
    // Only a regular file has a size that can serve as the bound for reads; anything else stays
    // Bad.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ElfReader reader(fd, static_cast<uint64_t>(st.st_size));
        ElfFile elf(reader);
        uint64_t offset = 0;
        result = elf.Find(offset);
        if (result == VtnVersionBlockFound) {
            unsigned char block[12];
            // The outputs are filled only after the signature matches, so they stay 0 on failure.
            if (!reader.Read(offset, block, sizeof block) || Le(block, 4) != VTN_VERSION_SIGNATURE) {
                result = VtnVersionBlockBad;
            } else {
                mostSignificant = static_cast<uint32_t>(Le(block + 4, 4));
                leastSignificant = static_cast<uint32_t>(Le(block + 8, 4));
            }
        }
    }
    ::close(fd);
    return result;
}

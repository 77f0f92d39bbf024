// STL files: the two soup parsers (ASCII and binary), the detection of the
// kind of a file, and the ASCII and binary writers.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnReadNotes.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnFileReader.h"
#include "platform/system/VtnRegularFile.h"

namespace {

// Longest line kept whole: an STL line is far shorter, but a number may be
// written with thousands of digits. The rest of a longer line is read and
// dropped, so it never spills into the next line and never costs more
// memory than this.
constexpr std::size_t MaxStlLine = 1u << 20;

// One line of a text file without its line end (LF, CR LF or CR LF mixed).
// Returns false at the end of the file; length receives the bytes the line
// took in the file, its end excluded.
bool ReadLine(FILE* f, std::string& line, std::size_t& length)
{
    line.clear();
    length = 0;
    char block[256];
    bool any = false;
    while (std::fgets(block, sizeof block, f)) {
        any = true;
        std::size_t n = std::strlen(block);
        const bool end = n > 0 && block[n - 1] == '\n';
        if (end)
            --n;
        length += n;
        if (line.size() < MaxStlLine)
            line.append(block, std::min(n, MaxStlLine - line.size()));
        if (end)
            break;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

bool IsBlank(const char* line)
{
    for (; *line; ++line)
        if (!std::isspace(static_cast<unsigned char>(*line)))
            return false;
    return true;
}

// The fields of "keyword x y z" as a "%s %lg %lg %lg" scan would count them
// (0 to 4), the coordinates parsed stored in order; whether the keyword is
// "vertex" in any casing.
struct VertexLine {
    int fields = 0;
    bool isVertex = false;
    double v[3] = {0.0, 0.0, 0.0};
};

VertexLine ParseVertexLine(const std::string& text)
{
    const char* line = text.c_str();
    VertexLine r;
    const char* p = line;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* token = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p == token)
        return r;
    r.fields = 1;
    r.isVertex = p - token == 6 && strncasecmp(token, "vertex", 6) == 0;
    for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        if (end == p)
            break;
        r.v[k] = value;
        ++r.fields;
        p = end;
    }
    return r;
}

// The next line that holds something other than blanks; false at the end.
bool ReadNonEmptyLine(FILE* f, std::string& line, std::size_t& length, long* position)
{
    while (ReadLine(f, line, length)) {
        if (position)
            *position += static_cast<long>(length) + 2;
        if (!IsBlank(line.c_str()))
            return true;
    }
    return false;
}

FILE* OpenRead(const char16_t* file, const char* mode)
{
    FILE* f = file ? std::fopen(VtnString(file).ToUtf8().c_str(), mode) : nullptr;
    if (!f)
        throw E_ImpossibleToOpenFile(VtnString(file ? file : u""));
    return f;
}

void SetCorner(GVertex1* c, const double v[3])
{
    c->x = v[0];
    c->y = v[1];
    c->z = v[2];
}

// The ASCII parser reads through the text-line reader, so that a file cut
// while it is read raises E_PrematureEOF, and follows the facets and solids
// it passes to tell a file that ends inside a facet (cut) from one that only
// lacks its last "endsolid" line (as files in the wild do).
struct StlAsciiState : SoupState {
    std::unique_ptr<TextLineReader> text;
    bool inFacet = false;     // a "facet" line without its "endfacet" yet
    bool solidOpen = false;   // a "solid" line without its "endsolid" yet
    bool anySolid = false;
    long facets = 0;          // "endfacet" lines met
};

// The first word of an ASCII STL line, compared without case.
bool IsKeyword(std::string_view word, const char* keyword)
{
    const std::size_t n = std::strlen(keyword);
    return word.size() == n && strncasecmp(word.data(), keyword, n) == 0;
}

// "vertex x y z": the coordinates found (the corner's values stay for the
// missing ones); false for another line.
bool ParseVertexView(std::string_view line, double p[3])
{
    if (!IsKeyword(TextLineReader::FirstToken(line), "vertex"))
        return false;
    TextLineReader::SkipBlanks(line);
    line.remove_prefix(6);
    for (int k = 0; k < 3; ++k)
        if (!TextLineReader::ReadDouble(line, p[k]))
            break;
    return true;
}

constexpr std::size_t StlHeaderSize = 80;
constexpr std::size_t StlRecordSize = 50;
// Records taken from the file per read.
constexpr std::size_t StlRecordsPerRead = 4096;

// The 80-byte header and the record count of a binary STL file. False when
// the file ends first; position grows by the bytes read.
bool ReadStlHeader(FILE* f, uint32_t& count, long& position)
{
    unsigned char head[StlHeaderSize + 4];
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    position += static_cast<long>(got);
    if (got != sizeof head)
        return false;
    count = LoadLittleEndian<uint32_t>(head + StlHeaderSize);
    return true;
}

// The records of a binary STL file after its header, read in blocks. The
// count is not trusted: the records present decide, and a record cut short
// ends the reading, except a last one cut to 48 or 49 bytes (its attribute
// word missing) when the file ends there.
class StlBinaryRecords {
public:
    StlBinaryRecords(uint32_t count, std::size_t recordsPerRead)
        : m_Count(count), m_Buffer(StlRecordSize * recordsPerRead)
    {
    }

    // The next record, its normal first and then the x, y, z of its three
    // corners (12 floats); null at the end. position grows by the bytes the
    // record took.
    const unsigned char* Next(FILE* f, long& position)
    {
        if (m_Next >= m_Count)
            return nullptr;
        if (m_Have - m_At < StlRecordSize) {
            const std::size_t left = m_Have - m_At;
            std::memmove(m_Buffer.data(), m_Buffer.data() + m_At, left);
            m_Have = left + std::fread(m_Buffer.data() + left, 1, m_Buffer.size() - left, f);
            m_At = 0;
            if (m_Have < StlRecordSize - 2)
                return nullptr;
        }
        const unsigned char* r = m_Buffer.data() + m_At;
        const std::size_t used = m_Have - m_At < StlRecordSize ? m_Have - m_At : StlRecordSize;
        m_At += used;
        position += static_cast<long>(used);
        ++m_Next;
        return r;
    }

private:
    uint32_t m_Count;
    uint32_t m_Next = 0;
    std::size_t m_Have = 0;  // bytes in the buffer
    std::size_t m_At = 0;    // first unused byte
    std::vector<unsigned char> m_Buffer;
};

// Corner k's coordinate c (0 x, 1 y, 2 z) of a record.
inline float RecordCorner(const unsigned char* record, int k, int c)
{
    return LoadLittleEndian<float>(record + 12 + 12 * k + 4 * c);
}

struct StlBinaryState : SoupState {
    explicit StlBinaryState(uint32_t count) : records(count, StlRecordsPerRead) {}
    StlBinaryRecords records;
};

void EndParser(FILE** input, void** state)
{
    if (*input) {
        std::fclose(*input);
        *input = nullptr;
    }
    delete static_cast<SoupState*>(*state);
    *state = nullptr;
}

}  // namespace

SoupState::~SoupState() = default;

FILE* SoupReportOpen(const char16_t* report, FILE** reportFile, FILE** input)
{
    if (!report || !*report)
        return nullptr;
    if (*reportFile)
        return *reportFile;
    *reportFile = std::fopen(VtnString(report).ToUtf8().c_str(), "w");
    if (!*reportFile) {
        if (input && *input) {
            std::fclose(*input);
            *input = nullptr;
        }
        throw E_ImpossibleToOpenFile(VtnString(report));
    }
    return *reportFile;
}

namespace {

// Three consecutive vertex lines (blank lines between them allowed) before
// the end of the file.
bool HasThreeVertexLines(FILE* f)
{
    std::string line;
    std::size_t length = 0;
    while (ReadLine(f, line, length)) {
        VertexLine v = ParseVertexLine(line);
        if (!v.isVertex)
            continue;
        if (v.fields != 4)
            return false;
        // The next two non-empty lines decide: both vertex lines make the
        // file ASCII; a line of another shape ends the search; a four-field
        // line of another keyword restarts the search after it.
        int found = 1;
        while (found < 3) {
            if (!ReadNonEmptyLine(f, line, length, nullptr))
                return false;
            v = ParseVertexLine(line);
            if (v.fields != 4)
                return false;
            if (!v.isVertex)
                break;
            ++found;
        }
        if (found == 3)
            return true;
    }
    return false;
}

// What the start of the file says: whether it begins with "solid" (after
// blanks), whether the bytes after the binary header look like text (no
// control character other than white space), and the binary count.
struct StlStart {
    bool solid = false;
    bool text = true;
    bool header = false;  // 84 bytes or more
    uint32_t count = 0;
};

StlStart ReadStlStart(FILE* f)
{
    StlStart r;
    unsigned char head[4096];
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::size_t i = 0;
    while (i < got && std::isspace(head[i]))
        ++i;
    r.solid = got - i >= 5 && std::memcmp(head + i, "solid", 5) == 0;
    for (std::size_t k = StlHeaderSize; k < got && r.text; ++k)
        r.text = head[k] >= 0x20 ? head[k] != 0x7F : (head[k] == '\t' || head[k] == '\n' || head[k] == '\r' ||
                                                       head[k] == '\f' || head[k] == '\v');
    r.header = got >= StlHeaderSize + 4;
    if (r.header)
        r.count = LoadLittleEndian<uint32_t>(head + StlHeaderSize);
    return r;
}

}  // namespace

unsigned DetectStlKind(FILE* f, const char16_t* name)
{
    const StlStart start = ReadStlStart(f);
    uint64_t size = 0;
    const bool sized = VtnIsRegularFile(f, &size);
    // A binary file holds its count of 50-byte records after the 84 bytes of
    // header and count (the last one may lack its attribute word); bytes
    // after them are allowed. A text file's count, read from its characters,
    // is far beyond what its size holds.
    if (sized && start.header &&
        size + 2 >= StlHeaderSize + 4 + static_cast<uint64_t>(StlRecordSize) * start.count)
        return SoupStlBinary;
    std::rewind(f);
    if (HasThreeVertexLines(f) || (start.solid && start.text))
        return SoupStlAscii;
    // A binary file cut short still gives the records it holds; a text file
    // that neither form accepts is refused rather than read as records.
    if (start.header && (!start.text || !sized))
        return SoupStlBinary;
    throw E_UnknownFormat(VtnString(name ? name : u""), nullptr);
}

unsigned DetectStlKind(const char16_t* file)
{
    FILE* f = OpenRead(file, "rb");
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    return DetectStlKind(f, file);
}

bool StlBinaryIsShort(const char16_t* file, uint32_t& declared, uint32_t& present)
{
    declared = present = 0;
    FILE* f = OpenRead(file, "rb");
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    if (DetectStlKind(f, file) != SoupStlBinary)
        return false;
    std::rewind(f);
    long position = 0;
    uint64_t size = 0;
    if (!ReadStlHeader(f, declared, position) || !VtnIsRegularFile(f, &size))
        return false;
    // As the records are delivered: the last one may lack its attribute word.
    const uint64_t left = size - static_cast<uint64_t>(position);
    const uint64_t records = left < StlRecordSize - 2 ? 0 : (left - (StlRecordSize - 2)) / StlRecordSize + 1;
    present = static_cast<uint32_t>(std::min<uint64_t>(records, declared));
    return present < declared;
}

long ReadSoupStlAscii(const char16_t* file, FILE** input, const char16_t*, FILE**, const void*, long*,
                      long* position, GVertex1* c0, GVertex1* c1, GVertex1* c2, void** state)
{
    if (!*state) {
        // The text is read by name; a handle the caller opened goes.
        if (*input) {
            std::fclose(*input);
            *input = nullptr;
        }
        auto fresh = std::make_unique<StlAsciiState>();
        fresh->text = std::make_unique<TextLineReader>(VtnString(file ? file : u""));
        *state = fresh.release();
    }
    StlAsciiState* s = static_cast<StlAsciiState*>(*state);
    if (*input || !s->text)
        throw E_InconsistentValue();
    TextLineReader& text = *s->text;
    std::string_view line;
    // A file that ends here: after whole facets, and at most without its
    // last "endsolid" (said in a note), else cut.
    const auto end = [&] {
        *position = static_cast<long>(text.Position());
        const VtnString name = text.Name();
        const bool cut = s->inFacet || (s->solidOpen && s->facets == 0);
        const bool open = s->solidOpen;
        EndParser(input, state);
        if (cut)
            throw E_PrematureEOF(name);
        if (open)
            VtnReadNotes::Add("The STL file " + name.ToUtf8() +
                              " ends without its \"endsolid\" line: its complete facets are read.");
        return 0L;
    };
    // A line of another keyword is passed over, as the reader always did.
    for (;;) {
        if (!text.Next(line))
            return end();
        const std::string_view word = TextLineReader::FirstToken(line);
        if (IsKeyword(word, "vertex"))
            break;
        if (IsKeyword(word, "facet")) {
            s->inFacet = true;
        } else if (IsKeyword(word, "endfacet")) {
            s->inFacet = false;
            ++s->facets;
        } else if (IsKeyword(word, "solid")) {
            s->solidOpen = s->anySolid = true;
        } else if (IsKeyword(word, "endsolid")) {
            s->solidOpen = false;
        }
    }
    // Unparsed coordinates keep what the corner held, as a field-by-field
    // scan would leave them.
    double p[3] = {c0->x, c0->y, c0->z};
    ParseVertexView(line, p);
    SetCorner(c0, p);
    GVertex1* next[2] = {c1, c2};
    for (GVertex1* c : next) {
        // A corner whose line is not a vertex line repeats the previous
        // corner: the rebuild drops the triangle as degenerate. A file that
        // ends here is cut.
        do {
            if (!text.Next(line)) {
                s->inFacet = true;
                return end();
            }
        } while (TextLineReader::FirstToken(line).empty());
        ParseVertexView(line, p);
        SetCorner(c, p);
    }
    *position = static_cast<long>(text.Position());
    return 1;
}

long ReadSoupStlBinary(const char16_t* file, FILE** input, const char16_t*, FILE**, const void*, long*,
                       long* position, GVertex1* c0, GVertex1* c1, GVertex1* c2, void** state)
{
    if (!*input && *state)
        throw E_InconsistentValue();
    if (!*state) {
        if (!*input)
            *input = OpenRead(file, "rb");
        uint32_t count = 0;
        const bool head = ReadStlHeader(*input, count, *position);
        *state = new StlBinaryState(count);
        if (!head) {
            EndParser(input, state);
            return 0;
        }
    }
    StlBinaryState* s = static_cast<StlBinaryState*>(*state);
    const unsigned char* r = s->records.Next(*input, *position);
    if (!r) {
        EndParser(input, state);
        return 0;
    }
    GVertex1* corners[3] = {c0, c1, c2};
    for (int k = 0; k < 3; ++k) {
        corners[k]->x = RecordCorner(r, k, 0);
        corners[k]->y = RecordCorner(r, k, 1);
        corners[k]->z = RecordCorner(r, k, 2);
    }
    return 1;
}

namespace {

// The corners of the records of a regular file of size bytes, the first at
// start, read at their offsets in slices on the workers, so that the copies
// and the first touches of the corners' fresh pages are spread over them.
// The records present are those StlBinaryRecords delivers. False when a read
// fails or comes short (the file changed under the reader): the caller then
// reads the file in order.
bool ReadCornersAtOnce(VtnFileReader& file, uint64_t size, uint32_t count, long start,
                       RawWorkArray<float>& corners, long* bytes)
{
    const uint64_t from = static_cast<uint64_t>(start);
    const uint64_t left = size > from ? size - from : 0;
    const std::size_t n = left < StlRecordSize - 2
                              ? 0
                              : static_cast<std::size_t>(
                                    std::min<uint64_t>(count, (left - (StlRecordSize - 2)) / StlRecordSize + 1));
    corners.resize(9 * n);
    std::atomic<bool> failed{false};
    VtnParallelSlices(
        n,
        [&](std::size_t b, std::size_t e) {
            std::vector<unsigned char> buffer;
            try {
                buffer.resize(StlRecordSize * std::min(e - b, StlRecordsPerRead));
            } catch (const std::bad_alloc&) {
                failed.store(true);
                return;
            }
            for (std::size_t i = b; i < e && !failed.load(std::memory_order_relaxed);) {
                const std::size_t m = std::min(e - i, StlRecordsPerRead);
                const uint64_t at = from + StlRecordSize * static_cast<uint64_t>(i);
                // The last record may lack its attribute word.
                const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(StlRecordSize * m, size - at));
                std::size_t got = 0;
                while (got < want) {
                    const long long r =
                        file.ReadAt(at + got, reinterpret_cast<char*>(buffer.data()) + got, want - got);
                    if (r <= 0) {
                        failed.store(true);
                        return;
                    }
                    got += static_cast<std::size_t>(r);
                }
                float* out = &corners[9 * i];
                for (std::size_t r = 0; r < m; ++r)
                    for (int k = 0; k < 3; ++k)
                        for (int c = 0; c < 3; ++c)
                            *out++ = RecordCorner(&buffer[StlRecordSize * r], k, c);
                i += m;
            }
        },
        StlRecordsPerRead);
    if (failed.load())
        return false;
    *bytes = static_cast<long>(from + std::min<uint64_t>(StlRecordSize * static_cast<uint64_t>(n), left));
    return true;
}

}  // namespace

void ReadStlBinaryCorners(FILE* f, RawWorkArray<float>& corners, long* bytes)
{
    corners.clear();
    long position = 0;
    uint32_t count = 0;
    const bool head = ReadStlHeader(f, count, position);
    *bytes = position;
    if (!head)
        return;
    try {
        uint64_t size = 0;
        if (VtnIsRegularFile(f, &size) && size > 0) {
            VtnFileReader file;
            if (file.Open(f) && ReadCornersAtOnce(file, size, count, position, corners, bytes))
                return;
            // Room is taken for what the file can hold, not for the count.
            corners.clear();
            const uint64_t present = size / StlRecordSize + 1;
            corners.reserve(9 * static_cast<std::size_t>(std::min<uint64_t>(present, count)));
        }
        StlBinaryRecords records(count, 16 * StlRecordsPerRead);
        while (const unsigned char* r = records.Next(f, position))
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    corners.push_back(RecordCorner(r, k, c));
        *bytes = position;
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
}

void ReadStlBinaryCorners(const char16_t* file, RawWorkArray<float>& corners, long* bytes)
{
    FILE* f = OpenRead(file, "rb");
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    ReadStlBinaryCorners(f, corners, bytes);
}

long GPolyhedron::SaveStl(VtnString file, Thermometer* progress)
{
    const std::string path = file.ToUtf8();
    // Binary mode with explicit CR LF: the line ends of a text-mode write on
    // the systems these files travel to.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw E_ImpossibleToOpenFile(file);
    try {
        const unsigned long count = m_Triangles.GetCount();
        ThermProgress therm(progress, VtnString("Writing ascii STL file..."), static_cast<unsigned int>(count));
        bool ok = std::fputs("solid STL\r\n", f) >= 0;
        unsigned long i = 0;
        for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); ok && i < count; ++it, ++i) {
            const GTriangle1* t = *it;
            const GVertex1& a = *t->m_Vertex[0];
            const GVertex1& b = *t->m_Vertex[1];
            const GVertex1& c = *t->m_Vertex[2];
            GVector3 n = GVector3(b.x - a.x, b.y - a.y, b.z - a.z) ^ GVector3(c.x - a.x, c.y - a.y, c.z - a.z);
            n.SetNormed();
            ok = std::fprintf(f,
                              "  facet normal %.10G %.10G %.10G\r\n    outer loop\r\n"
                              "      vertex %.15G %.15G %.15G\r\n      vertex %.15G %.15G %.15G\r\n"
                              "      vertex %.15G %.15G %.15G\r\n    endloop\r\n  endfacet\r\n",
                              n.x, n.y, n.z, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z) > 0;
            if (progress)
                therm.Progress(static_cast<double>(i + 1), 1);
        }
        ok = ok && std::fputs("endsolid STL", f) >= 0 && std::fflush(f) == 0 && !std::ferror(f);
        const bool closed = std::fclose(f) == 0;
        f = nullptr;
        if (!ok || !closed) {
            MeshDiscardFile(f, path);
            throw E_FileError(file);
        }
    } catch (...) {
        MeshDiscardFile(f, path);
        throw;
    }
    return 0;
}

long GPolyhedron::SaveStlBin(VtnString file, Thermometer* progress)
{
    std::string path;
    FILE* f = nullptr;
    try {
        path = file.ToUtf8();
        const unsigned long count = m_Triangles.GetCount();
        if (count > 0xFFFFFFFFul)
            return StlSaveFailed;
        f = std::fopen(path.c_str(), "wb");
        if (!f)
            return StlSaveFailed;
        unsigned char head[StlHeaderSize + 4] = {};
        static const char banner[] = "Binary STL written by the Vtncore80 mesh library";
        static_assert(sizeof banner <= StlHeaderSize, "the banner must fit the header");
        std::memcpy(head, banner, sizeof banner - 1);
        StoreLittleEndian(head + StlHeaderSize, static_cast<uint32_t>(count));
        bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;

        ThermProgress therm(count > 99999 ? progress : nullptr, VtnString("Writing binary STL file..."),
                            static_cast<unsigned int>(count));
        static constexpr std::size_t PerWrite = 4096;
        std::vector<unsigned char> bytes(StlRecordSize * PerWrite);
        unsigned char* buffer = bytes.data();
        std::size_t used = 0;
        unsigned long i = 0;
        for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); ok && i < count; ++it, ++i) {
            GTriangle1* t = *it;
            const GVector3 normal = t->GetNormal(1);
            unsigned char* p = buffer + used;
            p = StoreLittleEndian(p, static_cast<float>(normal.x));
            p = StoreLittleEndian(p, static_cast<float>(normal.y));
            p = StoreLittleEndian(p, static_cast<float>(normal.z));
            for (int k = 0; k < 3; ++k) {
                const GVertex1& v = *t->m_Vertex[k];
                p = StoreLittleEndian(p, static_cast<float>(v.x));
                p = StoreLittleEndian(p, static_cast<float>(v.y));
                p = StoreLittleEndian(p, static_cast<float>(v.z));
            }
            p[0] = p[1] = 0;
            used += StlRecordSize;
            if (used == bytes.size()) {
                ok = std::fwrite(buffer, 1, used, f) == used;
                used = 0;
                if (count > 99999 && progress)
                    therm.Progress(static_cast<double>(i + 1), 1);
            }
        }
        if (ok && used)
            ok = std::fwrite(buffer, 1, used, f) == used;
        ok = ok && std::fflush(f) == 0 && !std::ferror(f);
        const bool closed = std::fclose(f) == 0;
        f = nullptr;
        if (!ok || !closed) {
            MeshDiscardFile(f, path);
            return StlSaveFailed;
        }
    } catch (...) {
        if (!path.empty())
            MeshDiscardFile(f, path);
        return StlSaveFailed;
    }
    return StlSaved;
}

// STL files: the two soup parsers (ASCII and binary), the detection of the
// kind of a file, and the ASCII and binary writers.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnString.h"

namespace {

// Longest line kept; the rest of a longer line is read and dropped, so an
// overlong line never spills into the next one.
constexpr std::size_t MaxStlLine = 255;

// One line of a text file without its line end (LF, CR LF or CR LF mixed).
// Returns false at the end of the file; length receives the bytes the line
// took in the file, its end excluded.
bool ReadLine(FILE* f, char (&line)[MaxStlLine + 1], std::size_t& length)
{
    if (!std::fgets(line, sizeof line, f))
        return false;
    std::size_t n = std::strlen(line);
    length = n;
    if (n > 0 && line[n - 1] == '\n') {
        line[--n] = '\0';
        --length;
    } else if (n + 1 == sizeof line) {
        // Overlong line: drop the rest, a block at a time.
        char rest[4096];
        while (std::fgets(rest, sizeof rest, f)) {
            const std::size_t r = std::strlen(rest);
            length += r;
            if (r > 0 && rest[r - 1] == '\n') {
                --length;
                break;
            }
        }
    }
    if (n > 0 && line[n - 1] == '\r')
        line[n - 1] = '\0';
    return true;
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

VertexLine ParseVertexLine(const char* line)
{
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
bool ReadNonEmptyLine(FILE* f, char (&line)[MaxStlLine + 1], std::size_t& length, long* position)
{
    while (ReadLine(f, line, length)) {
        if (position)
            *position += static_cast<long>(length) + 2;
        if (!IsBlank(line))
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

struct StlAsciiState : SoupState {
    char line[MaxStlLine + 1];
};

constexpr std::size_t StlHeaderSize = 80;
constexpr std::size_t StlRecordSize = 50;
// Records taken from the file per read.
constexpr std::size_t StlRecordsPerRead = 4096;

struct StlBinaryState : SoupState {
    uint32_t count = 0;
    uint32_t next = 0;
    std::size_t have = 0;  // bytes in buffer
    std::size_t at = 0;    // first unused byte
    unsigned char buffer[StlRecordSize * StlRecordsPerRead];
};

float FloatLE(const unsigned char* p)
{
    const uint32_t bits =
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

unsigned char* PutFloatLE(unsigned char* p, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    p[0] = static_cast<unsigned char>(bits);
    p[1] = static_cast<unsigned char>(bits >> 8);
    p[2] = static_cast<unsigned char>(bits >> 16);
    p[3] = static_cast<unsigned char>(bits >> 24);
    return p + 4;
}

void EndParser(FILE** input, void** state)
{
    if (*input) {
        std::fclose(*input);
        *input = nullptr;
    }
    delete static_cast<SoupState*>(*state);
    *state = nullptr;
}

// Closes f and removes the file; used when a writer fails, so that no
// half-written file stays behind. Only a regular file is removed: a device
// or a pipe named as the target is left alone.
void Discard(FILE*& f, const std::string& path)
{
    if (f) {
        std::fclose(f);
        f = nullptr;
    }
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        std::remove(path.c_str());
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

unsigned DetectStlKind(const char16_t* file)
{
    FILE* f = OpenRead(file, "r");
    unsigned code = SoupStlBinary;
    char line[MaxStlLine + 1];
    std::size_t length = 0;
    while (ReadLine(f, line, length)) {
        VertexLine v = ParseVertexLine(line);
        if (!v.isVertex)
            continue;
        if (v.fields != 4)
            break;
        // The next two non-empty lines decide: both vertex lines make the
        // file ASCII; a line of another shape makes it binary; a
        // four-field line of another keyword restarts the search after it.
        int found = 1;
        bool stop = false;
        while (found < 3) {
            if (!ReadNonEmptyLine(f, line, length, nullptr)) {
                stop = true;
                break;
            }
            v = ParseVertexLine(line);
            if (v.fields != 4) {
                stop = true;
                break;
            }
            if (!v.isVertex)
                break;
            ++found;
        }
        if (found == 3)
            code = SoupStlAscii;
        if (found == 3 || stop)
            break;
    }
    std::fclose(f);
    return code;
}

long ReadSoupStlAscii(const char16_t* file, FILE** input, const char16_t*, FILE**, const void*, long*,
                      long* position, GVertex1* c0, GVertex1* c1, GVertex1* c2, void** state)
{
    if (!*input) {
        if (*state)
            throw E_InconsistentValue();
        *input = OpenRead(file, "r");
    }
    if (!*state)
        *state = new StlAsciiState;
    StlAsciiState* s = static_cast<StlAsciiState*>(*state);
    std::size_t length = 0;
    VertexLine v;
    for (;;) {
        if (!ReadLine(*input, s->line, length)) {
            EndParser(input, state);
            return 0;
        }
        *position += static_cast<long>(length) + 2;
        v = ParseVertexLine(s->line);
        if (v.isVertex)
            break;
    }
    // Unparsed coordinates keep what the corner held, as a field-by-field
    // scan would leave them.
    double p[3] = {c0->x, c0->y, c0->z};
    for (int k = 0; k + 1 < v.fields; ++k)
        p[k] = v.v[k];
    SetCorner(c0, p);
    GVertex1* next[2] = {c1, c2};
    for (GVertex1* c : next) {
        // A corner whose line is missing or not a vertex line repeats the
        // previous corner: the rebuild drops the triangle as degenerate.
        if (ReadNonEmptyLine(*input, s->line, length, position)) {
            v = ParseVertexLine(s->line);
            if (v.isVertex)
                for (int k = 0; k + 1 < v.fields; ++k)
                    p[k] = v.v[k];
        }
        SetCorner(c, p);
    }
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
        StlBinaryState* s = new StlBinaryState;
        *state = s;
        unsigned char head[StlHeaderSize + 4];
        const std::size_t got = std::fread(head, 1, sizeof head, *input);
        *position += static_cast<long>(got);
        if (got != sizeof head) {
            EndParser(input, state);
            return 0;
        }
        const unsigned char* n = head + StlHeaderSize;
        s->count = uint32_t(n[0]) | (uint32_t(n[1]) << 8) | (uint32_t(n[2]) << 16) | (uint32_t(n[3]) << 24);
    }
    StlBinaryState* s = static_cast<StlBinaryState*>(*state);
    if (s->next >= s->count) {
        EndParser(input, state);
        return 0;
    }
    // The count is not trusted: the records present decide, and a record
    // cut short ends the reading.
    if (s->have - s->at < StlRecordSize) {
        const std::size_t left = s->have - s->at;
        std::memmove(s->buffer, s->buffer + s->at, left);
        s->have = left + std::fread(s->buffer + left, 1, sizeof s->buffer - left, *input);
        s->at = 0;
        if (s->have < StlRecordSize - 2) {
            EndParser(input, state);
            return 0;
        }
    }
    const unsigned char* r = s->buffer + s->at;
    GVertex1* corners[3] = {c0, c1, c2};
    for (int k = 0; k < 3; ++k) {
        const unsigned char* p = r + 12 + 12 * k;
        corners[k]->x = FloatLE(p);
        corners[k]->y = FloatLE(p + 4);
        corners[k]->z = FloatLE(p + 8);
    }
    const std::size_t used = s->have - s->at < StlRecordSize ? s->have - s->at : StlRecordSize;
    s->at += used;
    *position += static_cast<long>(used);
    ++s->next;
    return 1;
}

void ReadStlBinaryCorners(const char16_t* file, std::vector<float>& corners, long* bytes)
{
    corners.clear();
    FILE* f = OpenRead(file, "rb");
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    unsigned char head[StlHeaderSize + 4];
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    *bytes = static_cast<long>(got);
    if (got != sizeof head)
        return;
    const unsigned char* n = head + StlHeaderSize;
    const uint32_t count = uint32_t(n[0]) | (uint32_t(n[1]) << 8) | (uint32_t(n[2]) << 16) | (uint32_t(n[3]) << 24);
    try {
        // The count is not trusted: the records present decide, so room is
        // taken for what the file can hold.
        struct stat info;
        if (::fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            const uint64_t present = static_cast<uint64_t>(info.st_size) / StlRecordSize + 1;
            corners.reserve(9 * static_cast<std::size_t>(std::min<uint64_t>(present, count)));
        }
        std::vector<unsigned char> block(StlRecordSize * 16 * StlRecordsPerRead);
        unsigned char* buffer = block.data();
        std::size_t have = 0, at = 0;
        uint32_t next = 0;
        long position = *bytes;
        while (next < count) {
            if (have - at < StlRecordSize) {
                const std::size_t left = have - at;
                std::memmove(buffer, buffer + at, left);
                have = left + std::fread(buffer + left, 1, block.size() - left, f);
                at = 0;
                if (have < StlRecordSize - 2)
                    break;
            }
            // Whole records, and a last one cut to 48 or 49 bytes (its
            // attribute word missing) when the file ends there.
            do {
                const unsigned char* r = buffer + at + 12;
                for (int k = 0; k < 9; ++k)
                    corners.push_back(FloatLE(r + 4 * k));
                const std::size_t used = have - at < StlRecordSize ? have - at : StlRecordSize;
                at += used;
                position += static_cast<long>(used);
                ++next;
            } while (next < count && have - at >= StlRecordSize);
        }
        *bytes = position;
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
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
            Discard(f, path);
            throw E_FileError(file);
        }
    } catch (...) {
        Discard(f, path);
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
            return 3;
        f = std::fopen(path.c_str(), "wb");
        if (!f)
            return 3;
        unsigned char head[StlHeaderSize + 4] = {};
        static const char banner[] = "Binary STL written by the Vtncore80 mesh library";
        static_assert(sizeof banner <= StlHeaderSize, "the banner must fit the header");
        std::memcpy(head, banner, sizeof banner - 1);
        const uint32_t n = static_cast<uint32_t>(count);
        head[80] = static_cast<unsigned char>(n);
        head[81] = static_cast<unsigned char>(n >> 8);
        head[82] = static_cast<unsigned char>(n >> 16);
        head[83] = static_cast<unsigned char>(n >> 24);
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
            p = PutFloatLE(p, static_cast<float>(normal.x));
            p = PutFloatLE(p, static_cast<float>(normal.y));
            p = PutFloatLE(p, static_cast<float>(normal.z));
            for (int k = 0; k < 3; ++k) {
                const GVertex1& v = *t->m_Vertex[k];
                p = PutFloatLE(p, static_cast<float>(v.x));
                p = PutFloatLE(p, static_cast<float>(v.y));
                p = PutFloatLE(p, static_cast<float>(v.z));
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
            Discard(f, path);
            return 3;
        }
    } catch (...) {
        if (!path.empty())
            Discard(f, path);
        return 3;
    }
    return 0;
}

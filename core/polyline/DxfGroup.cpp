/*
 * Reads DXF text as groups, a code line followed by a value line, and searches forward for a
 * wanted code. The position in the FILE carries over from call to call, so the order of searches
 * matters. Errors are thrown after the file has been closed: a caller that catches one must not
 * close it again.
 */
#include "core/polyline/DxfGroup.h"

#include <cstdlib>
#include <cstring>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnString.h"

namespace {

constexpr size_t MaxCompared = 100;

// Reads one line of at most 255 characters without its line end; a longer
// line is consumed whole and cut.
bool ReadLine(FILE* f, char out[DxfValueSize])
{
    size_t n = 0;
    int c = std::fgetc(f);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n' && c != '\r') {
        if (n + 1 < DxfValueSize)
            out[n++] = static_cast<char>(c);
        c = std::fgetc(f);
    }
    // A line may end in LF, CR or CR LF; after a lone CR the next character belongs to the
    // following line and goes back.
    if (c == '\r') {
        const int next = std::fgetc(f);
        if (next != '\n' && next != EOF)
            std::ungetc(next, f);
    }
    out[n] = '\0';
    return true;
}

// The text stripped of blanks and tabs at both ends, at most 100 characters.
void Stripped(const char* text, char out[MaxCompared + 1])
{
    while (*text == ' ' || *text == '\t')
        ++text;
    size_t n = std::min(std::strlen(text), MaxCompared);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        --n;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

template <class E>
[[noreturn]] void Fail(FILE* f, const E& e)
{
    std::fclose(f);
    throw e;
}

}  // namespace

bool DxfReadGroup(const VtnString& file, FILE* f, int& code, char value[DxfValueSize])
{
    char line[DxfValueSize];
    if (!ReadLine(f, line))
        return false;
    code = std::atoi(line);
    // End of file is normal before a code, which returns false with the file open, but an error
    // between code and value.
    if (!ReadLine(f, value))
        Fail(f, E_PrematureEOF(file));
    return true;
}

bool DxfFindGroup(const VtnString& file, FILE* f, int code, int stopCode, const char* wanted,
                  char value[DxfValueSize], int& lineCounter, long errorOnStop)
{
    fpos_t start;
    if (std::fgetpos(f, &start) != 0)
        Fail(f, E_FileError(file));
    char want[MaxCompared + 1] = {};
    if (wanted)
        Stripped(wanted, want);
    for (;;) {
        int c = 0;
        if (!DxfReadGroup(file, f, c, value))
            Fail(f, E_PrematureEOF(file));
        lineCounter += 2;
        // Tested before the stop code, so a search for the stop code itself can succeed.
        if (c == code) {
            if (!wanted)
                return true;
            char got[MaxCompared + 1];
            Stripped(value, got);
            if (std::strcmp(got, want) == 0)
                return true;
        }
        if (stopCode != DxfNoStop && c == stopCode) {
            if (errorOnStop) {
                std::fclose(f);
                throw E_SyntaxError(file, static_cast<unsigned long>(lineCounter));
            }
            // Back to where the search began, so another code can be looked for from there.
            if (std::fsetpos(f, &start) != 0)
                Fail(f, E_FileError(file));
            return false;
        }
    }
}

int DxfReadPoint(const VtnString& file, FILE* f, int code, int& lineCounter, GPointDouble& point)
{
    point = GPointDouble(0.0, 0.0, 0.0);
    char value[DxfValueSize];
    double* xyz[3] = {&point.x, &point.y, &point.z};
    for (int k = 0; k < 3; ++k) {
        // For code 10 this looks for 10, 20 and 30 in turn, each after the last one found; a 0
        // group ends it, with the coordinates read so far left in point.
        if (!DxfFindGroup(file, f, code + 10 * k, 0, nullptr, value, lineCounter, 0))
            return 0;
        *xyz[k] = std::atof(value);
    }
    return 1;
}

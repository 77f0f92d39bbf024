// System members of Util1: the temporary folder, the trace log, file
// versions, unique identifiers, the ISO 6983 word decoder and file creation.
#include "core/runtime/Util1.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/runtime/TableSimpleStd.h"
#include "core/runtime/VtnLibraryVersion.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnCriticalSection.h"
#include "platform/system/VtnLocalTime.h"
#include "platform/system/VtnNamedMutex.h"
#include "platform/system/VtnOwnerFile.h"
#include "platform/system/VtnRegularFile.h"
#include "platform/system/VtnRemoveFile.h"
#include "platform/system/VtnReplacementFile.h"
#include "platform/system/VtnTempFolder.h"
#include "platform/system/VtnThreadId.h"
#include "platform/system/VtnVersionBlock.h"

namespace {

// ---------------------------------------------------------------------------
// Trace-log registry: the names under which logs were first used and the
// paths they resolved to, entry k of both tables describing the same log.
// The texts are C-heap copies that live as long as the library, so the path
// TraceDebug returns stays valid. The lock keeps two threads that use new
// logs at once from growing a table under each other.

class TraceLogRegistry {
public:
    ~TraceLogRegistry()
    {
        for (TableSimpleStd* table : {&m_Names, &m_Paths})
            for (unsigned long i = 0; i < table->m_Count; ++i)
                std::free(table->m_Slots[table->m_Start + i]);
    }

    // The registered path of the last entry whose name (or, with byPath,
    // whose path) equals key; null when there is none.
    const char* Find(const char* key, bool byPath)
    {
        VtnLock lock(m_Lock);
        const TableSimpleStd& keys = byPath ? m_Paths : m_Names;
        for (unsigned long i = keys.m_Count; i-- > 0;) {
            if (std::strcmp(static_cast<const char*>(keys.m_Slots[keys.m_Start + i]), key) == 0)
                return static_cast<const char*>(m_Paths.m_Slots[m_Paths.m_Start + i]);
        }
        return nullptr;
    }

    // Registers a log; returns the registry's copy of its path, or null when
    // memory runs out (the tables are then left in step).
    const char* Add(const char* name, const char* path)
    {
        VtnLock lock(m_Lock);
        char* nameCopy = ::strdup(name);
        char* pathCopy = ::strdup(path);
        if (nameCopy == nullptr || pathCopy == nullptr) {
            std::free(nameCopy);
            std::free(pathCopy);
            return nullptr;
        }
        try {
            m_Names.RecordNewElm_I(nameCopy);
        } catch (...) {
            std::free(nameCopy);
            std::free(pathCopy);
            return nullptr;
        }
        try {
            m_Paths.RecordNewElm_I(pathCopy);
        } catch (...) {
            m_Names.RemoveElm(nameCopy);
            std::free(nameCopy);
            std::free(pathCopy);
            return nullptr;
        }
        return pathCopy;
    }

private:
    VtnCriticalSection m_Lock;
    TableSimpleStd m_Names;
    TableSimpleStd m_Paths;
};

TraceLogRegistry& Registry()
{
    static TraceLogRegistry registry;
    return registry;
}

// Created at load, before any caller can ask for it from two threads.
[[maybe_unused]] TraceLogRegistry& g_RegistryAtLoad = Registry();

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendFormat(std::string& out, const char* format, ...)
{
    char piece[128];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n > 0)
        out.append(piece, static_cast<size_t>(n) < sizeof piece ? static_cast<size_t>(n) : sizeof piece - 1);
}

std::string VersionLine()
{
    const unsigned short* v = VtnLibraryVersionGet();
    std::string line;
    AppendFormat(line, "%d.%d.%d.%d\r\n", v[0], v[1], v[2], v[3]);
    return line;
}

// Paths reach the system as UTF-8; the narrow text of the log is Latin-1.
std::string SystemPath(const char* latin1)
{
    return VtnString(latin1).ToUtf8();
}

// Keeps the newest part of an oversized log: the bytes from
// trunc(limit x 0.9f) on, behind a fresh version line. False when the log
// could not be trimmed; it is then left as it was.
bool TrimLog(const std::string& log, unsigned int limit)
{
    uint64_t size = 0;
    if (!VtnIsRegularFile(log, VtnLinks::DoNotFollow, &size) || size <= limit)
        return true;
    const uint64_t keepFrom = static_cast<uint64_t>(limit * 0.8999999999068677);
    const std::string copy = log + "TmpCopyToKeep10perCent.tmp";
    const int out = VtnOpenOwnerFile(copy, false);
    if (out < 0)
        return false;
    const std::string version = VersionLine();
    bool ok = VtnWriteAll(out, version.data(), version.size()) && VtnCopyFileTail(log, keepFrom, out);
    ok = VtnCloseFile(out) && ok;
    // The rename replaces the log in one step, so a reader never sees it
    // missing.
    if (!ok || !VtnReplaceFile(copy, log)) {
        VtnRemoveFile(copy);
        return false;
    }
    return true;
}

constexpr unsigned int kNoGroup = 123456789;

std::string TraceLine(const unsigned int* hexValues, unsigned int hexCount, const long* integers,
                      unsigned int integerCount, const float* floats, long floatCount,
                      const double* doubles, long doubleCount, const char* text)
{
    const VtnTimeOfDay now = VtnGetLocalTimeOfDay();
    std::string line;
    AppendFormat(line, "%02d:%02d:%02d:%03d 0x%04X 0x%04X", now.hour, now.minute, now.second,
                 now.millisecond, VtnGetCurrentProcessId(), VtnGetCurrentThreadId());
    if (hexValues != nullptr) {
        for (unsigned int i = 0; i < hexCount; ++i)
            AppendFormat(line, " 0x%08X", hexValues[i]);
    } else if (hexCount != kNoGroup) {
        AppendFormat(line, " 0x%08X", hexCount);
    }
    if (integers != nullptr) {
        for (unsigned int i = 0; i < integerCount; ++i)
            AppendFormat(line, " %+10ld", integers[i]);
    } else if (integerCount != kNoGroup) {
        AppendFormat(line, " 0x%08X", integerCount);
    }
    if (floats != nullptr) {
        for (long i = 0; i < floatCount; ++i)
            AppendFormat(line, " %10g", static_cast<double>(floats[i]));
    } else if (floatCount != kNoGroup) {
        AppendFormat(line, " %+10ld", floatCount);
    }
    if (doubles != nullptr) {
        for (long i = 0; i < doubleCount; ++i)
            AppendFormat(line, " %17g", doubles[i]);
    } else if (doubleCount != kNoGroup) {
        AppendFormat(line, " %+10ld", doubleCount);
    }
    if (text != nullptr) {
        line += ' ';
        line += text;
    }
    line += "\r\n";
    return line;
}

// ---------------------------------------------------------------------------
// ISO 6983 words.

bool IsWordLetter(char c)
{
    return (c >= 'A' && c <= 'Z' && c != 'E') || c == '%';
}

int SlotOf(char c)
{
    return c == '%' ? 4 : c - 'A';
}

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '.' || c == '-' || c == '+';
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Reads the run of number characters at text[i], advancing i; false when
// there is none. Only the first 50 characters of a run are converted.
bool ReadNumber(const std::string& text, size_t& i, double& value)
{
    const size_t start = i;
    while (i < text.size() && IsNumberChar(text[i]))
        ++i;
    if (i == start)
        return false;
    const std::string number = text.substr(start, i - start < 50 ? i - start : 50);
    value = std::strtod(number.c_str(), nullptr);
    return true;
}

const char kAllWordLetters[] = "ABCD%FGHIJKLMNOPQRSTUVWXYZ";

} // namespace

// ---------------------------------------------------------------------------

char16_t* Util1::GetTempDir(char16_t* buffer, long size)
{
    if (buffer == nullptr)
        return nullptr;
    for (const std::string& base : VtnTempFolderBases()) {
        const VtnString folder = VtnString::FromUtf8(VtnUserFolderPath(base).c_str());
        const size_t length = VtnString::Length(folder.m_Wide);
        if (size <= 0 || length >= static_cast<unsigned long>(size))
            continue;
        if (!VtnPrepareUserFolder(base))
            continue;
        std::memcpy(buffer, folder.m_Wide, (length + 1) * sizeof(char16_t));
        return buffer;
    }
    if (size > 0)
        buffer[0] = 0;
    return nullptr;
}

char* Util1::GetTempDir(char* buffer, long size)
{
    if (buffer == nullptr || size <= 0)
        return nullptr;
    buffer[0] = '\0';
    std::vector<char16_t> wide(static_cast<size_t>(size));
    if (GetTempDir(wide.data(), size) == nullptr)
        return nullptr;
    VtnString::WideToChar_s(buffer, static_cast<unsigned long>(size), wide.data());
    return buffer;
}

const char* Util1::TraceDebug(const char* name, const char* path, unsigned int trim,
                              const unsigned int* hexValues, unsigned int hexCount,
                              const long* integers, unsigned int integerCount,
                              const float* floats, long floatCount,
                              const double* doubles, long doubleCount,
                              const char* text)
{
    try {
        TraceLogRegistry& registry = Registry();
        std::string logPath;
        std::string displayName;
        const char* known = nullptr;
        if (path != nullptr) {
            known = registry.Find(path, true);
            displayName = path;
            logPath = path;
        } else {
            if (name == nullptr)
                name = "VtnSdkTmp.log";
            known = registry.Find(name, false);
            displayName = name;
            if (known != nullptr) {
                logPath = known;
            } else {
                char folder[260];
                const long room = 259 - static_cast<long>(std::strlen(name));
                if (GetTempDir(folder, room) == nullptr)
                    return nullptr;
                logPath = folder;
                if (name[0] != '/' && name[0] != '\\')
                    logPath += '/';
                logPath += name;
            }
        }
        const bool isNew = known == nullptr;

        // Writers of one log, in any thread or process, take turns on a mutex
        // named after the end of its path.
        std::string lockName = logPath.size() > 49 ? logPath.substr(logPath.size() - 49) : logPath;
        for (char& c : lockName)
            if (c == '\\')
                c = '/';
        VtnNamedMutex mutex;
        if (!mutex.Open(lockName) || !mutex.Wait(1000))
            return nullptr;

        const std::string systemPath = SystemPath(logPath.c_str());
        if (trim == 1 || (trim == 2 && isNew)) {
            VtnRemoveFile(systemPath);
        } else if (trim > 2) {
            if (!TrimLog(systemPath, trim))
                return nullptr;
        }

        const char* result = known;
        if (isNew) {
            result = registry.Add(displayName.c_str(), logPath.c_str());
            if (result == nullptr)
                return nullptr;
        }

        const int fd = VtnOpenOwnerFile(systemPath, true);
        if (fd < 0)
            return nullptr;
        std::string out = isNew ? VersionLine() : std::string();
        out += TraceLine(hexValues, hexCount, integers, integerCount, floats, floatCount, doubles,
                         doubleCount, text);
        // One write per call: with O_APPEND the line lands whole at the end.
        const bool written = VtnWriteAll(fd, out.data(), out.size());
        const bool closed = VtnCloseFile(fd);
        return written && closed ? result : nullptr;
    } catch (...) {
        return nullptr;
    }
}

short Util1::GetVersion(VtnString file, unsigned short version[4])
{
    for (int i = 0; i < 4; ++i)
        version[i] = 0;
    if (file.m_Wide == nullptr)
        return 1;
    uint32_t mostSignificant = 0;
    uint32_t leastSignificant = 0;
    switch (VtnReadVersionBlock(file.ToUtf8(), mostSignificant, leastSignificant)) {
    case VtnVersionBlockFound:
        version[0] = static_cast<unsigned short>(mostSignificant >> 16);
        version[1] = static_cast<unsigned short>(mostSignificant & 0xFFFF);
        version[2] = static_cast<unsigned short>(leastSignificant >> 16);
        version[3] = static_cast<unsigned short>(leastSignificant & 0xFFFF);
        return 0;
    case VtnVersionBlockNone:
        return 0;
    default:
        return 1;
    }
}

long Util1::CmpVersion(const unsigned short a[4], const unsigned short b[4])
{
    for (int i = 0; i < 4; ++i) {
        if (a[i] < b[i])
            return -1;
        if (a[i] > b[i])
            return 1;
    }
    return 0;
}

void Util1::GetUniqueID(uint64_t* id, char* text, char16_t* wideText)
{
    // The identifier must differ at every call in the process. Multiplying the
    // last value by the seconds and adding the milliseconds repeats itself:
    // with an even seconds count the map has a fixed point that it reaches
    // within 64 calls in one millisecond. So a running value, started from
    // the clock, steps by an odd constant and goes through a bijection of 64
    // bits: distinct steps give distinct identifiers, from any thread.
    static std::atomic<uint64_t> s_Value{[] {
        int64_t seconds = 0;
        int milliseconds = 0;
        VtnGetTimeSince1970(seconds, milliseconds);
        return static_cast<uint64_t>(seconds) * 1000u + static_cast<uint64_t>(milliseconds);
    }()};
    constexpr uint64_t step = 0x9E3779B97F4A7C15ull;
    uint64_t value = s_Value.fetch_add(step, std::memory_order_relaxed) + step;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    value ^= value >> 31;
    if (id != nullptr)
        *id = value;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%" PRIx64, value);
    if (text != nullptr)
        std::strcpy(text, digits);
    if (wideText != nullptr)
        VtnString::CharToWide(wideText, digits);
}

long Util1::DecodeIsoString(VtnString line, VtnString letters, double values[26])
{
    std::string text = line.m_Char != nullptr ? line.m_Char : "";
    if (text.size() > 200)
        text.resize(200);

    long count = 0;
    std::string seen;
    std::string leftover;
    bool pendingAdd = false;
    bool inComment = false;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (inComment) {
            inComment = c != ')';
            ++i;
            continue;
        }
        if (c == '(') {
            inComment = true;
            ++i;
            continue;
        }
        if (c == '\n') {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (!IsWordLetter(c)) {
            leftover += c;
            ++i;
            continue;
        }
        ++count;
        seen += c;
        ++i;
        const bool letterFollows = i < text.size() && IsLetter(text[i]);
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        double value = 0.0;
        const int slot = SlotOf(c);
        if (ReadNumber(text, i, value)) {
            if (pendingAdd) {
                values[slot] += value;
                pendingAdd = false;
            } else {
                values[slot] = value;
            }
        } else if (c == 'D' && letterFollows) {
            // "DX10": D prefixes the next word, whose number is added.
            seen.pop_back();
            pendingAdd = true;
        } else if (pendingAdd) {
            pendingAdd = false;
        } else {
            values[slot] = 0.0;
        }
    }

    if (leftover.empty())
        return count;
    // Numbers standing without a letter go, in order, to the letters that
    // the line did not name.
    const char* order = letters.m_Char != nullptr && letters.m_Char[0] != '\0' ? letters.m_Char : kAllWordLetters;
    std::string remaining;
    for (const char* p = order; *p != '\0'; ++p)
        if (IsWordLetter(*p) && seen.find(*p) == std::string::npos)
            remaining += *p;
    size_t next = 0;
    i = 0;
    while (i < leftover.size() && next < remaining.size()) {
        double value = 0.0;
        if (ReadNumber(leftover, i, value)) {
            values[SlotOf(remaining[next++])] = value;
            ++count;
        } else {
            ++i;
        }
    }
    return count;
}

long Util1::FileCreate(VtnString path, bool removeFirst, unsigned long access)
{
    // The access list of the Windows form becomes owner-only permissions
    // (read and write, never shared); there is no hidden attribute here.
    (void)access;
    if (path.m_Wide == nullptr || path.m_Wide[0] == 0)
        return 0;
    const std::string file = path.ToUtf8();
    if (removeFirst)
        VtnRemoveFile(file);
    // An existing file that can be opened for reading is kept as it is.
    if (FILE* f = std::fopen(file.c_str(), "rbe")) {
        std::fclose(f);
        return 1;
    }
    return VtnCreateOwnerFile(file) ? 1 : 0;
}

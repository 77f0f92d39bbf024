/*
 * Checks Util1's system-facing helpers against real files, processes and threads: the private
 * temporary folder, the trace log, file versions, unique identifiers, ISO 6983 word decoding and
 * file creation. The file-based tests work in the fixture's own folder and compare whole file
 * contents with text rebuilt by the small helpers at the top, which repeat the folder name,
 * version line and line stamp the library is expected to produce. The log tests build on the
 * temporary folder, because a log named without a path is placed there. Table-driven tests fill
 * their outputs with marker values first, so a slot that was written can be told from one left
 * alone.
 */
#include <algorithm>
#include <thread>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/runtime/Util1.h"
#include "support/TempFolderEnvTest.h"
#include "core/runtime/VtnLibraryVersion.h"
#include "core/runtime/VtnString.h"
#include "platform/system/ElfFixture.h"
#include "platform/system/VtnThreadId.h"

extern char** environ;

namespace {

// A private folder under $TMPDIR per test, and the temporary-folder
// variables restored afterwards.
class Util1Files : public TempFolderEnvTest {
protected:
    // Opens in binary mode so that the \r\n line ends are compared exactly; a file that cannot be
    // opened reads as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces whatever the file held. The temporary stream is closed at the end of the statement,
    // so the content is in the file before the next call looks at it.
    static void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }

};

// Uses the effective user ID, so each user gets a separate folder under a shared base, for example
// base/vtn-1000 for user 1000.
std::string UserFolder(const std::string& base)
{
    return base + "/vtn-" + std::to_string(::geteuid());
}

std::string VersionLine()
{
    const unsigned short* v = VtnLibraryVersionGet();
    char line[64];
    // Four unsigned shorts need at most 23 characters with their dots, so the buffer cannot be too
    // small.
    std::snprintf(line, sizeof line, "%d.%d.%d.%d\r\n", v[0], v[1], v[2], v[3]);
    return line;
}

// The stamp every trace line of this thread starts with, time left out.
std::string StampTail()
{
    char ids[64];
    // %04X is a minimum width: process 0x1A gives 0x001A, while a larger number simply takes more
    // digits. Must be called on the thread that wrote the line, since the thread number is part of
    // the stamp.
    std::snprintf(ids, sizeof ids, " 0x%04X 0x%04X", VtnGetCurrentProcessId(), VtnGetCurrentThreadId());
    return ids;
}

const std::regex kTimeStamp("^[0-2][0-9]:[0-5][0-9]:[0-6][0-9]:[0-9]{3}$");

// Splits a trace line into its time and the rest; fails the test when the
// time is malformed.
std::string AfterTime(const std::string& line)
{
    // The time hh:mm:ss:mmm is always 12 characters, which is why both calls split there; the line
    // must be at least that long.
    EXPECT_TRUE(std::regex_match(line.substr(0, 12), kTimeStamp)) << line;
    return line.substr(12);
}

// Passed as a count, this value drops the whole group from the trace line, whereas another count
// with a null array is itself written out.
constexpr unsigned int kNone = 123456789;

} // namespace

// --- Temporary folder -------------------------------------------------------

TEST_F(Util1Files, TempDirIsThePrivateFolderOfTheFirstBaseThatFits)
{
    ::setenv("TMPDIR", m_Dir.c_str(), 1);
    const std::string expected = UserFolder(m_Dir);
    char narrow[512];
    ASSERT_EQ(Util1::GetTempDir(narrow, sizeof narrow), narrow);
    EXPECT_EQ(std::string(narrow), expected);
    char16_t wide[512];
    ASSERT_EQ(Util1::GetTempDir(wide, 512), wide);
    EXPECT_EQ(VtnString(wide).ToUtf8(), expected);
    struct stat st;
    // lstat looks at the entry itself, so a link in place of the folder would not pass for one
    // with mode 0700.
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The result must be shorter than the size: exactly its length does not
    // fit, so the next base (TMP, written with backslashes) is taken.
    const std::string shortBase = Path("t");
    ASSERT_EQ(::mkdir(shortBase.c_str(), 0700), 0);
    std::string backslashed = shortBase;
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';
    ::setenv("TMPDIR", (m_Dir + "/longer-than-the-other-base").c_str(), 1);
    ASSERT_EQ(::mkdir(std::getenv("TMPDIR"), 0700), 0);
    ::setenv("TMP", backslashed.c_str(), 1);
    const long size = static_cast<long>(UserFolder(std::getenv("TMPDIR")).size());
    ASSERT_EQ(Util1::GetTempDir(narrow, size), narrow);
    // The expected path is built from the base with forward slashes, so this also checks that the
    // backslashes in TMP were converted.
    EXPECT_EQ(std::string(narrow), UserFolder(shortBase));
    // With a path of L characters, size L lacks room for the terminating null and size L + 1 is
    // just enough, so TMPDIR is chosen again ahead of TMP.
    ASSERT_EQ(Util1::GetTempDir(narrow, size + 1), narrow);
    EXPECT_EQ(std::string(narrow), UserFolder(std::getenv("TMPDIR")));
}

TEST_F(Util1Files, TempDirFailsWithAnEmptyBufferWhenNothingFits)
{
    char narrow[8] = "xxxxxxx";
    // The folder name alone, a slash, vtn- and one digit, takes 6 characters, so no base can fit
    // in 5.
    EXPECT_EQ(Util1::GetTempDir(narrow, 5), nullptr);
    EXPECT_STREQ(narrow, "");
    char16_t wide[8] = u"xxxxxxx";
    EXPECT_EQ(Util1::GetTempDir(wide, 5), nullptr);
    EXPECT_EQ(wide[0], 0);
    // The casts pick the overload; a bare nullptr would match the narrow and the wide version
    // equally well.
    EXPECT_EQ(Util1::GetTempDir(static_cast<char*>(nullptr), 100), nullptr);
    EXPECT_EQ(Util1::GetTempDir(static_cast<char16_t*>(nullptr), 100), nullptr);
    narrow[0] = 'x';
    // With size 0 there is no room even for a terminator, so the buffer must stay untouched
    // instead of being emptied.
    EXPECT_EQ(Util1::GetTempDir(narrow, 0), nullptr);
    EXPECT_EQ(narrow[0], 'x');
}

// --- Trace log --------------------------------------------------------------

TEST_F(Util1Files, TraceLineFormatIsExact)
{
    const std::string log = Path("format.log");
    const unsigned int hex[] = {0x1A, 0xBEEF};
    const long integers[] = {-5, 42};
    const float floats[] = {1.5f};
    const double doubles[] = {2.25, -1e-7};
    const char* result = Util1::TraceDebug(nullptr, log.c_str(), 0, hex, 2, integers, 2, floats, 1, doubles,
                                           2, "hello");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result), log);
    // Null arrays log their count in the group's own form; 123456789 leaves
    // the group out.
    ASSERT_NE(Util1::TraceDebug(nullptr, log.c_str(), 0, nullptr, 5, nullptr, 7, nullptr, 3, nullptr, kNone,
                                nullptr),
              nullptr);
    ASSERT_NE(Util1::TraceDebug(nullptr, log.c_str(), 0, nullptr, kNone, nullptr, kNone, nullptr, kNone,
                                nullptr, -2, ""),
              nullptr);

    const std::string content = Read(log);
    const std::string version = VersionLine();
    // This has to be an ASSERT, because the loop below starts reading right after the version
    // line.
    ASSERT_EQ(content.compare(0, version.size(), version), 0) << content;
    std::vector<std::string> lines;
    for (size_t at = version.size(); at < content.size();) {
        const size_t end = content.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "unterminated line";
        lines.push_back(content.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 3u);
    // After a separating space, integers and floats are right-aligned in 10 characters and doubles
    // in 17; integers also carry their sign, so 42 appears as +42.
    EXPECT_EQ(AfterTime(lines[0]), StampTail() + " 0x0000001A 0x0000BEEF         -5        +42        1.5"
                                                 "              2.25            -1e-07 hello");
    // Null arrays in the first two groups show their counts 5 and 7 in hexadecimal, the float
    // group shows 3 as a signed decimal. A null message adds nothing, while the empty message of
    // the next line leaves its separating space behind.
    EXPECT_EQ(AfterTime(lines[1]), StampTail() + " 0x00000005 0x00000007         +3");
    EXPECT_EQ(AfterTime(lines[2]), StampTail() + "         -2 ");

    struct stat st;
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Util1Files, TrimTwoDeletesTheDefaultLogOnlyOnFirstUse)
{
    char folder[512];
    ASSERT_NE(Util1::GetTempDir(folder, sizeof folder), nullptr);
    const std::string log = std::string(folder) + "/VtnSdkTmp.log";
    WriteFile(log, "old content\r\n");
    // With neither name nor path, the log is VtnSdkTmp.log in the temporary folder, the same file
    // that was just filled with old content.
    const char* first = Util1::TraceDebug(nullptr, nullptr, 2, nullptr, kNone, nullptr, kNone, nullptr, kNone,
                                          nullptr, kNone, "one");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first), log);
    std::string content = Read(log);
    ASSERT_EQ(content.compare(0, VersionLine().size(), VersionLine()), 0) << content;
    EXPECT_EQ(content.find("old content"), std::string::npos);
    const size_t firstSize = content.size();

    const char* second = Util1::TraceDebug("VtnSdkTmp.log", nullptr, 2, nullptr, kNone, nullptr, kNone, nullptr,
                                           kNone, nullptr, kNone, "two");
    // Compares the pointers, not the text: naming the default log must give back the very same
    // storage as leaving the name out.
    EXPECT_EQ(second, first);
    content = Read(log);
    ASSERT_GT(content.size(), firstSize);
    EXPECT_EQ(content.substr(content.size() - 5), "two\r\n");
    // The search starts at offset 1 to step over the version line already found at offset 0.
    EXPECT_EQ(content.find(VersionLine(), 1), std::string::npos) << "no second version line";
}

TEST_F(Util1Files, SizeLimitKeepsTheNewestPartBehindAVersionLine)
{
    const std::string log = Path("trim.log");
    ASSERT_NE(Util1::TraceDebug(nullptr, log.c_str(), 0, nullptr, kNone, nullptr, kNone, nullptr, kNone, nullptr,
                                kNone, nullptr),
              nullptr);
    std::string old;
    for (int i = 0; i < 5000; ++i)
        old += static_cast<char>('a' + i % 26);
    // Replaces the whole log, its version line included, so a version line seen afterwards can
    // only come from the trimming call.
    WriteFile(log, old);

    ASSERT_NE(Util1::TraceDebug(nullptr, log.c_str(), 1000, nullptr, kNone, nullptr, kNone, nullptr, kNone,
                                nullptr, kNone, "after"),
              nullptr);
    const std::string content = Read(log);
    // The first 899 of the 5000 letters are dropped and 4101 stay, so the log begins with the
    // version line followed by letter 899, a 'p' (899 % 26 = 15). The result is still longer than
    // the limit of 1000.
    const std::string head = VersionLine() + old.substr(899);
    ASSERT_EQ(content.compare(0, head.size(), head), 0);
    // The old letters do not end in a line break, so the new line's 12-character time follows them
    // directly.
    EXPECT_EQ(content.substr(head.size() + 12), StampTail() + " after\r\n");
    EXPECT_FALSE(std::filesystem::exists(log + "TmpCopyToKeep10perCent.tmp"));

    // Within the limit the log is kept as it is.
    const std::string before = Read(log);
    ASSERT_NE(Util1::TraceDebug(nullptr, log.c_str(), 100000, nullptr, kNone, nullptr, kNone, nullptr, kNone,
                                nullptr, kNone, "kept"),
              nullptr);
    EXPECT_EQ(Read(log).compare(0, before.size(), before), 0);
}

TEST_F(Util1Files, TraceFailuresReturnNullAndWriteNothing)
{
    // A planted link is not followed, and its target stays as it was.
    const std::string target = Path("target");
    WriteFile(target, "precious");
    const std::string link = Path("link.log");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Both values are tried so that the link is refused with and without a size limit.
    for (unsigned int trim : {0u, 100u})
        EXPECT_EQ(Util1::TraceDebug(nullptr, link.c_str(), trim, nullptr, kNone, nullptr, kNone, nullptr, kNone,
                                    nullptr, kNone, "x"),
                  nullptr);
    EXPECT_EQ(Read(target), "precious");

    // The missing folder is not created on the way; the call just fails.
    EXPECT_EQ(Util1::TraceDebug(nullptr, Path("missing/dir.log").c_str(), 0, nullptr, kNone, nullptr, kNone,
                                nullptr, kNone, nullptr, kNone, "x"),
              nullptr);
    // A name too long for the temporary folder's room.
    const std::string longName(300, 'n');
    EXPECT_EQ(Util1::TraceDebug(longName.c_str(), nullptr, 0, nullptr, kNone, nullptr, kNone, nullptr, kNone,
                                nullptr, kNone, "x"),
              nullptr);
}

TEST_F(Util1Files, TwoProcessesWritingAtOnceLeaveWholeLines)
{
    char self[4096];
    // readlink does not terminate its result, hence the byte held back in the size and the null
    // written at self[n].
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    // The helper program is looked up beside the running test binary, so both must be built into
    // the same folder.
    const std::string writer = std::filesystem::path(self).parent_path() / "trace_writer";
    ASSERT_EQ(::access(writer.c_str(), X_OK), 0) << writer;

    const std::string log = Path("shared.log");
    const int lines = 1000;
    const std::string count = std::to_string(lines);
    pid_t pids[2];
    const char* tags[2] = {"first", "second"};
    for (int i = 0; i < 2; ++i) {
        char* argv[] = {const_cast<char*>(writer.c_str()), const_cast<char*>(log.c_str()),
                        const_cast<char*>(tags[i]), const_cast<char*>(count.c_str()), nullptr};
        // Both writers are started before either is waited for; waiting inside this loop would run
        // them one after the other and test nothing about sharing the log.
        ASSERT_EQ(::posix_spawn(&pids[i], writer.c_str(), nullptr, nullptr, argv, environ), 0);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a line could not be written";
    }

    const std::string content = Read(log);
    const std::regex version("^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$");
    // Matches the stamp, two signed numbers, the writer's tag and its line counter. Being anchored
    // at both ends, it rejects a line in which the text of two writers is mixed.
    const std::regex trace("^[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} 0x[0-9A-F]{4,} 0x[0-9A-F]{4,} +"
                           "[+-][0-9]+ +[+-][0-9]+ (first|second) ([0-9]+)$");
    int versions = 0;
    int next[2] = {0, 0};
    size_t at = 0;
    while (at < content.size()) {
        const size_t end = content.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "unterminated tail";
        const std::string line = content.substr(at, end - at);
        at = end + 2;
        std::smatch m;
        if (std::regex_match(line, version)) {
            ++versions;
            continue;
        }
        ASSERT_TRUE(std::regex_match(line, m, trace)) << "broken line: " << line;
        const int who = m[1] == "first" ? 0 : 1;
        // Each writer counts its lines from 0, so the two may interleave freely, but within one
        // tag the numbers must rise by one. For example, first 0, second 0, first 1 passes, while
        // first 1 before first 0 does not.
        EXPECT_EQ(std::stoi(m[2]), next[who]++) << "lines of one writer out of order";
    }
    // One version line comes from each process; together with the totals below, this shows that no
    // line was lost or written twice.
    EXPECT_EQ(versions, 2);
    EXPECT_EQ(next[0], lines);
    EXPECT_EQ(next[1], lines);
}

// --- Versions ---------------------------------------------------------------

TEST_F(Util1Files, GetVersionSplitsTheWordsAndTellsMissingFromBad)
{
    struct Case {
        const char* what;
        bool withBlock;
        uint32_t signature;
        short result;
        unsigned short version[4];
    };
    const Case cases[] = {
        {"block", true, 0xFEEF04BDu, 0, {1, 2, 3, 4}},
        {"no block", false, 0xFEEF04BDu, 0, {0, 0, 0, 0}},
        {"wrong signature", true, 0x12345678u, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ElfFixture elf;
        elf.withBlock = c.withBlock;
        elf.signature = c.signature;
        const std::vector<unsigned char> bytes = elf.Build();
        const std::string path = Path(c.what);
        // Built from the iterator range, so zero bytes inside the image are kept; a C string would
        // end at the first one.
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
        // Starting from nines shows that the zeros are really written, also when the call fails.
        unsigned short version[4] = {9, 9, 9, 9};
        EXPECT_EQ(Util1::GetVersion(VtnString(path.c_str()), version), c.result) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(version[i], c.version[i]) << c.what << " number " << i;
    }
    unsigned short version[4] = {9, 9, 9, 9};
    EXPECT_EQ(Util1::GetVersion(VtnString(Path("missing").c_str()), version), 1);
    EXPECT_EQ(version[0], 0);
    WriteFile(Path("text"), "not a program");
    EXPECT_EQ(Util1::GetVersion(VtnString(Path("text").c_str()), version), 1);
}

TEST(Util1, LibraryVersionIsTheVersionOfTheFileHoldingTheLibrary)
{
    // The version must be loaded before VtnLibraryVersionGet is compared below.
    ASSERT_EQ(VtnLibraryVersionLoad(), 0);
    unsigned short own[4];
    // The library is linked into this test program, so the running executable is the file that
    // holds it.
    ASSERT_EQ(Util1::GetVersion(VtnString("/proc/self/exe"), own), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(VtnLibraryVersionGet()[i], own[i]);
}

TEST(Util1, CmpVersionComparesInOrder)
{
    struct Case {
        unsigned short a[4];
        unsigned short b[4];
        long expected;
    };
    // Numbers are compared as numbers from left to right: 3 is below 10, although as text it would
    // sort after it, and a first number of 2 beats 1 whatever follows, even three times 65535.
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 2, 10, 0}, -1},
        {{1, 2, 10, 0}, {1, 2, 3, 4}, 1},
        {{1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {{2, 0, 0, 0}, {1, 65535, 65535, 65535}, 1},
        {{1, 2, 3, 4}, {1, 2, 3, 5}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Util1::CmpVersion(c.a, c.b), c.expected);
}

// --- Identifiers ------------------------------------------------------------

TEST(Util1, UniqueIdsDifferAtEveryCallFromEveryThreadAndAreWrittenInLowerHex)
{
    // Many calls within one millisecond, from several threads: the rule
    // "last value x seconds + milliseconds" repeated itself there.
    constexpr int threads = 4, calls = 20000;
    // Sized up front so that each thread appends only to its own inner vector; no lock is needed,
    // and the results are read after the joins.
    std::vector<std::vector<uint64_t>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&ids, t] {
            for (int i = 0; i < calls; ++i) {
                uint64_t id = 0;
                // Both text outputs are optional and may be null.
                Util1::GetUniqueID(&id, nullptr, nullptr);
                ids[t].push_back(id);
            }
        });
    for (std::thread& w : workers)
        w.join();
    std::vector<uint64_t> all;
    for (const auto& v : ids)
        all.insert(all.end(), v.begin(), v.end());
    // Sorting brings equal identifiers side by side, so one pass over neighbours finds a repeat
    // between any two threads.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an identifier came twice";

    uint64_t id = 0;
    // Room for the 16 hexadecimal digits of a 64-bit value and the terminating null; smaller
    // values are written without leading zeros.
    char text[17];
    char16_t wide[17];
    Util1::GetUniqueID(&id, text, wide);
    char expected[17];
    std::snprintf(expected, sizeof expected, "%" PRIx64, id);
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(std::u16string(wide), std::u16string(VtnString(expected).m_Wide));
}

// --- ISO 6983 words -----------------------------------------------------------

TEST(Util1, DecodeIsoStringAssignsWordsAndLooseNumbers)
{
    // The count covers words read, not slots changed. In "X5 DX10" the words X, D and X give 3,
    // but only X is set, to 5 + 10 = 15. Loose numbers go to the listed letters not yet used: "Y1
    // 2 3" with "XYZ" puts 2 in X and 3 in Z.
    struct Case {
        const char* line;
        const char* letters;
        long count;
        std::vector<std::pair<char, double>> set; // letter ('%' for slot 4), value
    };
    const Case cases[] = {
        {"G01 X10 Y-2.5 (comment Z9) Z3", "", 4, {{'G', 1}, {'X', 10}, {'Y', -2.5}, {'Z', 3}}},
        {"X5 DX10", "", 3, {{'X', 15}}},
        {"X5 D Y2", "", 3, {{'X', 5}, {'D', 0}, {'Y', 2}}},
        {"10 20 30", "XYZ", 3, {{'X', 10}, {'Y', 20}, {'Z', 30}}},
        {"X5 20 30", "XYZ", 3, {{'X', 5}, {'Y', 20}, {'Z', 30}}},
        {"x1.5e2 f-3\n", "", 2, {{'X', 150}, {'F', -3}}},
        {"%7 A", "", 2, {{'%', 7}, {'A', 0}}},
        {"1 2 3 4", "XY", 2, {{'X', 1}, {'Y', 2}}},    // more numbers than letters
        {"7", "", 1, {{'A', 7}}},                        // all word letters, in order
        {"Y1 2 3", "XYZ", 3, {{'Y', 1}, {'X', 2}, {'Z', 3}}},
        {"DX", "", 2, {}},                                // the pending addition is cancelled
        {"(only a comment)", "", 0, {}},
    };
    for (const Case& c : cases) {
        // Slot 0 is A and slot 25 is Z; -999 marks slots the call must leave alone, and all 26 are
        // compared, so a stray write shows up too.
        double values[26];
        for (double& v : values)
            v = -999.0;
        EXPECT_EQ(Util1::DecodeIsoString(VtnString(c.line), VtnString(c.letters), values), c.count) << c.line;
        double expected[26];
        for (double& v : expected)
            v = -999.0;
        for (const auto& [letter, value] : c.set)
            expected[letter == '%' ? 4 : letter - 'A'] = value;
        // "X5 DX10" adds to the value X already had.
        for (int i = 0; i < 26; ++i)
            EXPECT_DOUBLE_EQ(values[i], expected[i]) << c.line << " letter " << static_cast<char>('A' + i);
    }
}

TEST(Util1, DecodeIsoStringStaysWithinItsLimits)
{
    // Long lines, long numbers and many words are cut or ignored, never
    // overrun.
    std::string line;
    // Builds 100 words of X and 60 digits, 6200 characters with the spaces.
    for (int i = 0; i < 100; ++i)
        line += "X" + std::string(60, '1') + " ";
    double values[26] = {};
    const long count = Util1::DecodeIsoString(VtnString(line.c_str()), VtnString(""), values);
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 200);
    // A null line decodes to no words.
    EXPECT_EQ(Util1::DecodeIsoString(VtnString(0), VtnString(0), values), 0);
}

// --- File creation ------------------------------------------------------------

TEST_F(Util1Files, FileCreateMakesAnOwnerOnlyFileAndKeepsExistingOnes)
{
    // With the mask cleared, mode 0600 can only come from FileCreate itself and not from the
    // user's umask.
    const mode_t oldMask = ::umask(0);
    const std::string file = Path("settings.ini");
    EXPECT_EQ(Util1::FileCreate(VtnString(file.c_str()), false, 0xC03), 1);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    ::umask(oldMask);

    WriteFile(file, "[Preferences]\r\n");
    // With false, an existing file counts as success and keeps its content; the call with true
    // below empties it but leaves it owner-only.
    EXPECT_EQ(Util1::FileCreate(VtnString(file.c_str()), false, 0xC03), 1);
    EXPECT_EQ(Read(file), "[Preferences]\r\n");
    // Hidden (bit 30) has no meaning here and changes nothing.
    EXPECT_EQ(Util1::FileCreate(VtnString(file.c_str()), true, 0x40000C03), 1);
    EXPECT_EQ(Read(file), "");
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Util1Files, FileCreateFailsWithoutWritingThroughLinks)
{
    const std::string dangling = Path("dangling.ini");
    const std::string target = Path("never-made");
    ASSERT_EQ(::symlink(target.c_str(), dangling.c_str()), 0);
    // The link's target does not exist, so a plain creating open would follow the link and make
    // it; the call must fail and leave nothing there.
    EXPECT_EQ(Util1::FileCreate(VtnString(dangling.c_str()), false, 0xC03), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(Util1::FileCreate(VtnString(Path("no/such/dir.ini").c_str()), false, 0xC03), 0);
    // A null name fails with 0 like the other cases.
    EXPECT_EQ(Util1::FileCreate(VtnString(0), false, 0xC03), 0);
}

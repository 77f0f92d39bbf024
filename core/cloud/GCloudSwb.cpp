// Scan files of profiles (".swb" binary, ".swl" its text mirror): a file
// header with the scan count, then per scan a record with its name and
// profile count, per profile a record with its point count, then the
// points. Both forms are read by one driver; a source answers false when
// its next record is missing or unreadable. Also the plain ".swl" form of
// three numbers a line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/cloud/CloudPointFile.h"
#include "core/cloud/CloudReadProgress.h"
#include "core/cloud/CloudTextScan.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableSimple.h"

namespace {

// Loads scan files into a table of clouds, and plain coordinate lines into one existing cloud.
// Both sources offer the same calls and the driver is a template over them, so the reading order
// and the failure rules exist once. A source only moves forward, so the calls must follow the
// nesting: header, scan, profile, then as many points as the profile announced. The loaders that
// fill a table keep their input open until the driver returns, and the table goes to the caller.
constexpr const char* ReadingTitle = "Reading SWB point file: ";

// Little-endian records read through the binary stream.
class SwbSource {
public:
    enum : std::uint64_t { HeaderBytes = 12, ScanBytes = 284, ProfileBytes = 56, PointBytes = 12, NameBytes = 260 };

    SwbSource(FILE* file, std::uint64_t size) : m_Stream(ReadWrite::OnFile(file)), m_Size(size) {}

    bool Header(long& scans)
    {
        unsigned char r[HeaderBytes];
        if (!Read(r, sizeof r))
            return false;
        scans = Int(r);
        return true;
    }
    bool Scan(std::string& name, long& profiles)
    {
        unsigned char r[ScanBytes];
        if (!Read(r, sizeof r))
            return false;
        // The name field need not end in a zero: strnlen stops at the first zero or after 260
        // bytes, so the name never runs into the count behind it.
        name.assign(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), NameBytes));
        profiles = Int(r + 264);
        return true;
    }
    bool Profile(long& points)
    {
        unsigned char r[ProfileBytes];
        if (!Read(r, sizeof r))
            return false;
        points = Int(r + 20);
        return true;
    }
    // The points of a profile must be in the file: a count beyond its end
    // is refused before any of them is read.
    bool Holds(long points) const
    {
        // With a file of 1000 bytes and 352 read (12 + 284 + 56), 648 remain: 54 points fit, 55
        // need 660 bytes and are refused. A zero or negative count passes, and the driver's loop
        // then reads no point.
        return points <= 0 || static_cast<std::uint64_t>(points) * PointBytes <= m_Size - m_At;
    }
    bool Point(double xyz[3])
    {
        float f[3];
        if (!Read(f, sizeof f))
            return false;
        for (int k = 0; k < 3; ++k)
            xyz[k] = f[k];
        return true;
    }
    std::uint64_t Position() const { return m_At; }
    std::uint64_t Size() const { return m_Size; }

private:
    bool Read(void* p, unsigned n)
    {
        if (m_Stream.ReadNext(p, n) != 0)
            return false;
        m_At += n;
        return true;
    }
    static long Int(const unsigned char* p)
    {
        // Copied by memcpy, since a field inside a byte buffer need not be aligned for a direct
        // read. The value is signed: four FF bytes give -1.
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    ReadWrite m_Stream;
    std::uint64_t m_Size;
    std::uint64_t m_At = 0;
};

// The text mirror: header, scan and profile records are lines of
// tab-separated fields, points three numbers separated by any white space.
class SwlSource {
public:
    // Only a view of the reader's text is kept, so the reader must outlive the source.
    explicit SwlSource(TextLineReader& text) : m_Text(text.Text()) {}

    bool Header(long& scans)
    {
        std::string_view s = Line();
        double f = 0.0;
        // The count and the value after it; the rest is not used.
        return TextLineReader::ReadLong(s, scans) && TextLineReader::ReadDouble(s, f);
    }
    bool Scan(std::string& name, long& profiles)
    {
        std::string_view s = Line();
        long first = 0;
        if (!Word(s, name) || !TextLineReader::ReadLong(s, first) || !TextLineReader::ReadLong(s, profiles))
            return false;
        // A scan takes two lines; the second must hold at least one word, whose value is dropped.
        std::string word;
        std::string_view next = Line();
        return Word(next, word);
    }
    bool Profile(long& points)
    {
        std::string_view s = Line();
        std::string label;
        long n[4];
        double f[6];
        if (!Word(s, label))
            return false;
        for (long& v : n)
            if (!TextLineReader::ReadLong(s, v))
                return false;
        for (double& v : f)
            if (!TextLineReader::ReadDouble(s, v))
                return false;
        // Of the four integers the second is the point count: a label, then 7 250 0 0 and six
        // decimals give 250.
        points = n[1];
        return true;
    }
    bool Point(double xyz[3])
    {
        for (int k = 0; k < 3; ++k) {
            SkipSpace();
            // ReadDouble shortens rest by what it consumed, and the difference moves m_At: 40
            // characters before and 33 after mean 7.
            std::string_view rest = m_Text.substr(m_At);
            const std::size_t before = rest.size();
            if (!TextLineReader::ReadDouble(rest, xyz[k]))
                return false;
            m_At += before - rest.size();
        }
        // Moves to the start of the next record. Without this, the line end after the last point
        // would make the next Line() return an empty record.
        SkipSpace();
        return true;
    }
    // Each point is read as far as the text goes.
    bool Holds(long) const { return true; }
    std::uint64_t Position() const { return m_At; }
    std::uint64_t Size() const { return m_Text.size(); }

private:
    void SkipSpace()
    {
        while (m_At < m_Text.size()) {
            const char c = m_Text[m_At];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f')
                break;
            ++m_At;
        }
    }
    // Takes \n, \r and \r\n each as one line end. At the end of the text it returns an empty view,
    // on which Word fails, so a missing scan or profile reads as false.
    std::string_view Line()
    {
        const std::size_t start = m_At;
        while (m_At < m_Text.size() && m_Text[m_At] != '\n' && m_Text[m_At] != '\r')
            ++m_At;
        const std::string_view line = m_Text.substr(start, m_At - start);
        if (m_At < m_Text.size() && m_Text[m_At] == '\r')
            ++m_At;
        if (m_At < m_Text.size() && m_Text[m_At] == '\n')
            ++m_At;
        return line;
    }
    static bool Word(std::string_view& s, std::string& word)
    {
        const std::string_view w = TextLineReader::FirstToken(s);
        if (w.empty())
            return false;
        word.assign(w);
        s.remove_prefix(static_cast<std::size_t>(w.data() + w.size() - s.data()));
        return true;
    }

    std::string_view m_Text;
    std::size_t m_At = 0;
};

}  // namespace

// Returns 0 when a point was added or no read failed, else 1 for the header, 2 for a scan, 3 for a
// profile and 4 for points. With flag set each scan gets its own cloud, otherwise all share one.
// On status 1 no table is made.
template <class Source>
long GCloud::ReadProfileScans(Source& in, const VtnString& path, long flag, TableSimpleOf<GCloud>*& clouds,
                              Thermometer* progress, unsigned long maxPoints)
{
    CloudReadProgress steps(progress, ReadingTitle, path, in.Size());
    long scans = 0;
    if (!in.Header(scans))
        return 1;
    clouds = new TableSimpleOf<GCloud>();
    GCloud* cloud = new GCloud(0);
    clouds->RecordNewElm_I(cloud);
    long status = 0;
    bool any = false;
    bool thin = maxPoints != 0;
    try {
        std::string name;
        double xyz[3];
        for (long s = 0; s < scans && status == 0; ++s) {
            long profiles = 0;
            // Records announcing no profile are skipped.
            do {
                // A skipped record does not count towards scans: s advances only for records that
                // announce profiles.
                if (!in.Scan(name, profiles))
                    status = 2;
            } while (status == 0 && profiles == 0);
            if (status != 0)
                break;
            if (flag)
                cloud->SetFileName(VtnString::FromUtf8(name.c_str()));
            for (long p = 0; p < profiles && status == 0; ++p) {
                long points = 0;
                if (!in.Profile(points)) {
                    status = 3;
                    break;
                }
                if (!in.Holds(points)) {
                    status = 4;
                    break;
                }
                for (long k = 0; k < points; ++k) {
                    if (!in.Point(xyz)) {
                        status = 4;
                        break;
                    }
                    cloud->AddPointInMemory(GPointDouble(xyz[0], xyz[1], xyz[2]));
                    any = true;
                    steps.At(in.Position());
                }
                // Thinning waits for twice the limit, so that a few points too many do not cost a
                // pass: with maxPoints 1000 it runs above 2000, after a complete profile. Once
                // ReduceRead answers false, only the reduction at the end of a scan remains.
                if (status == 0 && thin && cloud->GetNumber() > 2 * maxPoints)
                    thin = cloud->ReduceRead(maxPoints);
            }
            if (status != 0)
                break;
            if (maxPoints != 0 && cloud->GetNumber() > maxPoints)
                cloud->ReduceRead(maxPoints);
            if (flag) {
                cloud = new GCloud(0);
                clouds->RecordNewElm_I(cloud);
            }
        }
    } catch (...) {
        // The cloud being filled is taken out before it is deleted, so the table keeps no dangling
        // pointer. The table, with the scans finished before, stays with the caller through
        // clouds.
        clouds->RemoveElm(cloud, 1);
        delete cloud;
        throw E_FileError(path);
    }
    if (status != 0) {
        clouds->RemoveElm(cloud, 1);
        delete cloud;
    }
    return any ? 0 : status;
}

long GCloud::LoadCloudSWB(VtnString path, long flag, TableSimpleOf<GCloud>*& clouds, Thermometer* progress,
                          unsigned long maxPoints)
{
    clouds = nullptr;
    std::uint64_t size = 0;
    FILE* f = CloudPointFile::OpenBinary(path, size);
    SwbSource in(f, size);
    try {
        const long status = ReadProfileScans(in, path, flag, clouds, progress, maxPoints);
        std::fclose(f);
        return status;
    } catch (...) {
        std::fclose(f);
        throw;
    }
}

long GCloud::LoadCloudSWL(VtnString path, long flag, TableSimpleOf<GCloud>*& clouds, Thermometer* progress,
                          unsigned long maxPoints)
{
    clouds = nullptr;
    const std::unique_ptr<TextLineReader> text = CloudPointFile::OpenText(path);
    if (!text)
        throw E_ImpossibleToOpenFile();
    SwlSource in(*text);
    return ReadProfileScans(in, path, flag, clouds, progress, maxPoints);
}

void GCloud::LoadCloudSWL(VtnString path)
{
    TextLineReader text(path);
    m_OnDisk = 0;
    long nearIndex = -1;
    std::string_view line;
    std::size_t start = text.Position();
    while (text.Next(line)) {
        // Lengths count the line end as one character, as text reading gives.
        const std::size_t length = line.size() + (text.Position() > start + line.size() ? 1 : 0);
        start = text.Position();
        // Eleven characters and a line end make 12 and pass; the same eleven at the end of the
        // text without a line end are skipped.
        if (length < 12 || length > 60)
            continue;
        // Room for a fourth number, so that a line with four is told from one with three and left
        // out.
        double v[4];
        if (CloudTextScan::Leading(line, v, 4) == 3)
            AddPointDensity(GPointDouble(v[0], v[1], v[2]), nearIndex, 0);
    }
}

// ".ac" files of subsets: after the byte-order line "II", each subset is a
// block of keyword lines followed by binary data at the byte the header
// names, either float triples (a point subset, moved by the subset's pose)
// or the z values of a range image whose pixel positions stand in a table.
//
// Every offset comes from the file and is taken as untrusted: the subsets
// must follow one another (a next subset at or before the current one would
// loop for ever), a header must name its data before the file ends, and
// every data or table read is checked against the file's end.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/cloud/CloudPointFile.h"
#include "core/cloud/CloudReadProgress.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableSimple.h"

namespace {

// The header of one subset; the point count, the pixel table and the z
// scale carry over from the subsets before.
struct AcHeader {
    long firstData = 0;
    bool firstKnown = false;
    long next = 0;
    bool nextGiven = false;
    bool range = false;
    long points = 0;
    long pixelTable = 0;
    double zScale = 1.0;
    Matrix3x4 pose;
};

bool Keyword(std::string_view line, std::string_view key, std::string_view& rest)
{
    if (!TextLineReader::StartsWith(line, key))
        return false;
    // The keyword field is the whole first word, as "%s" reads it.
    const std::string_view word = TextLineReader::FirstToken(line);
    rest = line.substr(word.size());
    return true;
}

void ParseHeaderLine(std::string_view line, AcHeader& h)
{
    std::string_view rest;
    long value = 0;
    if (Keyword(line, "FIRST_DATA_BYTE", rest)) {
        if (TextLineReader::ReadLong(rest, value)) {
            h.firstData = value;
            h.firstKnown = true;
        }
    } else if (Keyword(line, "NUMBER_OF_POINTS", rest)) {
        if (TextLineReader::ReadLong(rest, value))
            h.points = value;
    } else if (Keyword(line, "NEXT_SUBSET", rest)) {
        if (TextLineReader::ReadLong(rest, value)) {
            h.next = value;
            h.nextGiven = true;
        }
    } else if (Keyword(line, "RANGE_IMAGE_Z_SCALE", rest)) {
        double scale = 0.0;
        if (TextLineReader::ReadDouble(rest, scale)) {
            h.zScale = scale;
            h.range = true;
        }
    } else if (Keyword(line, "FIRST_PIXEL_TABLE_BYTE", rest)) {
        if (TextLineReader::ReadLong(rest, value))
            h.pixelTable = value;
    } else if (TextLineReader::StartsWith(line, "TRANSFORMATION_ROW") && line.size() > 18 && line[18] >= '1' &&
               line[18] <= '3' && Keyword(line, line.substr(0, 19), rest)) {
        // Row n of the file is column n of the rotation, then translation n.
        const int n = line[18] - '1';
        double v[4];
        for (double& x : v)
            if (!TextLineReader::ReadDouble(rest, x))
                return;
        double* column = &h.pose.R.m00 + n;
        column[0] = v[0];
        column[3] = v[1];
        column[6] = v[2];
        (n == 0 ? h.pose.t.x : n == 1 ? h.pose.t.y : h.pose.t.z) = v[3];
    }
}

// The file with its size; reads answer false at its end.
class AcFile {
public:
    AcFile(FILE* f, std::uint64_t size) : m_File(f), m_Stream(ReadWrite::OnFile(f)), m_Size(static_cast<long>(size)) {}
    ~AcFile() { std::fclose(m_File); }
    AcFile(const AcFile&) = delete;
    AcFile& operator=(const AcFile&) = delete;

    long Size() const { return m_Size; }
    long Position() const { return std::ftell(m_File); }
    bool Seek(long at) { return at >= 0 && at <= m_Size && std::fseek(m_File, at, SEEK_SET) == 0; }
    // A header line without its end (at most 255 characters).
    bool Line(std::string& line)
    {
        char piece[256];
        if (!std::fgets(piece, sizeof piece, m_File))
            return false;
        line.assign(piece);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return true;
    }
    bool Read(void* p, unsigned n) { return m_Stream.ReadNext(p, n) == 0; }
    // A read that failed at the end of the file, not on an error.
    bool AtEnd() const { return std::ferror(m_File) == 0; }

private:
    FILE* m_File;
    ReadWrite m_Stream;
    long m_Size;
};

}  // namespace

long GCloud::LoadCloudSteinbichler(VtnString path, long flag, TableSimpleOf<GCloud>*& clouds, Thermometer* progress,
                                   unsigned long maxPoints)
{
    clouds = nullptr;
    std::uint64_t size = 0;
    FILE* f = CloudPointFile::OpenBinary(path, size);
    AcFile file(f, size);
    char first[4] = {};
    const bool byteOrder = file.Read(first, 3) && std::memcmp(first, "II", 2) == 0 &&
                           (first[2] == '\n' || (first[2] == '\r' && file.Read(first + 3, 1) && first[3] == '\n'));
    if (!byteOrder)
        return 1;
    clouds = new TableSimpleOf<GCloud>();
    CloudReadProgress steps(progress, "Reading TScan point file: ", path, static_cast<std::uint64_t>(file.Size()));
    long status = 3;
    bool malformed = false;
    AcHeader h;
    // Without one cloud per subset every subset goes into this one.
    GCloud* single = nullptr;
    // The cloud of the subset being read while it is in the table: a
    // subset that fails takes it away again.
    GCloud* listed = nullptr;
    auto dropListed = [&]() {
        if (listed) {
            clouds->RemoveElm(listed, 1);
            delete listed;
            listed = nullptr;
        }
    };
    try {
        long offset = 0;
        std::string line;
        while (offset < file.Size()) {
            h.firstKnown = h.nextGiven = h.range = false;
            h.pose.InitIdentity();
            file.Seek(offset);
            while (!(h.firstKnown && file.Position() >= h.firstData)) {
                if (!file.Line(line)) {
                    malformed = true;
                    break;
                }
                steps.At(static_cast<std::uint64_t>(file.Position()));
                ParseHeaderLine(line, h);
            }
            const long next = h.nextGiven ? h.next : file.Size();
            if (malformed || h.firstData < 0 || next <= offset) {
                malformed = true;
                break;
            }
            file.Seek(h.firstData < file.Size() ? h.firstData : file.Size());
            std::unique_ptr<GCloud> apart;
            GCloud* target = nullptr;
            if (flag) {
                target = listed = new GCloud(0);
                clouds->RecordNewElm_I(target);
            } else {
                if (!single) {
                    single = new GCloud(0);
                    clouds->RecordNewElm_I(single);
                }
                // A point subset is moved by its own pose before it joins
                // the others, so it is read apart.
                if (!h.range)
                    apart = std::make_unique<GCloud>(0);
                target = h.range ? single : apart.get();
            }
            if (h.range) {
                // z values up to the pixel table; the k-th value's column
                // and row stand at 4 (k + 1) bytes into the table.
                for (long k = 0; file.Position() < h.pixelTable; ++k) {
                    float z;
                    if (!file.Read(&z, sizeof z)) {
                        if (!file.AtEnd())
                            status = 4;
                        break;
                    }
                    const long back = file.Position();
                    const std::int64_t entry = static_cast<std::int64_t>(h.pixelTable) + 4 * (std::int64_t{k} + 1);
                    int16_t pixel[2];
                    if (entry + 4 > file.Size() || !file.Seek(static_cast<long>(entry)) ||
                        !file.Read(pixel, sizeof pixel) || !file.Seek(back))
                        break;
                    if (k < h.points)
                        target->AddPointInMemory(GPointDouble(pixel[0], pixel[1], z * h.zScale));
                    steps.At(static_cast<std::uint64_t>(back));
                }
                if (status == 4)
                    dropListed();
                // Nothing follows a range image.
                break;
            }
            bool thin = maxPoints != 0;
            for (long k = 0; file.Position() < next; ++k) {
                float xyz[3];
                if (!file.Read(xyz, sizeof xyz)) {
                    if (!file.AtEnd())
                        status = 4;
                    break;
                }
                if (k < h.points) {
                    target->AddPointInMemory(GPointDouble(xyz[0], xyz[1], xyz[2]));
                    if (thin && target->GetNumber() > 2 * maxPoints)
                        thin = target->ReduceRead(maxPoints);
                }
                steps.At(static_cast<std::uint64_t>(file.Position()));
            }
            if (status == 4) {
                dropListed();
                break;
            }
            if (maxPoints != 0 && target->GetNumber() > maxPoints)
                target->ReduceRead(maxPoints);
            *target *= h.pose;
            if (apart)
                *single += *apart;
            listed = nullptr;
            offset = next;
        }
    } catch (...) {
        dropListed();
        throw E_FileError(path);
    }
    if (malformed)
        return 4;
    return h.points != 0 ? 0 : status;
}

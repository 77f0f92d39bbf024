// The text point formats other than column text: microscope grids (".csv"),
// ".3pi" scans with their optional pose, ".raw" number streams and ".iso"
// tool paths.
#include <string>
#include <string_view>

#include "core/cloud/CloudReadProgress.h"
#include "core/cloud/CloudTextScan.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

constexpr const char* ReadingTitle = "Reading ascii point file: ";

// The number after a header prefix, 0 when none follows.
double After(std::string_view field, std::size_t prefix)
{
    return CloudTextScan::ToDouble(field.substr(prefix < field.size() ? prefix : field.size()));
}

// Bad lines of a ".3pi" file: more than one line in ten is too many.
class BadLines {
public:
    // Counts a bad line; true when the file is to be refused at once.
    bool Add(unsigned long line)
    {
        if (m_Count++ == 0)
            m_First = line;
        return m_Count > 10 && line / m_Count < 10;
    }
    bool TooMany(unsigned long lines) const { return m_Count > 0 && lines / m_Count < 10; }
    unsigned long First() const { return m_First; }

private:
    unsigned long m_Count = 0;
    unsigned long m_First = 0;
};

}  // namespace

void GCloud::LoadCloudCSLM(VtnString path, unsigned short separator, Thermometer* progress)
{
    TextLineReader text(path);
    CloudTextScan::RefuseBinary(text, path);
    m_OnDisk = 0;
    CloudReadProgress steps(progress, ReadingTitle, path, text.Size());
    const char sep = static_cast<char>(separator & 0xFF);
    double xcv = 0.0, ycv = 0.0;
    GPointDouble calibration(0.0, 0.0, 0.0);
    unsigned long width = 0;
    unsigned long row = 0;
    std::string buffer;
    TableSimpleOf<char> fields;
    long nearIndex = -1;
    std::string_view line;
    while (text.Next(line)) {
        steps.At(text.Position());
        buffer.assign(line);
        if (Util1::SplitCsvString(buffer.data(), sep, fields) != 0)
            throw E_UnknownFormat(path, nullptr);
        const unsigned long n = fields.m_Count;
        if (width == 0) {
            if (n >= 2) {
                // The title row: its field count is the grid's row width.
                width = n;
                continue;
            }
            const std::string_view f = fields.GetAt(0);
            if (TextLineReader::StartsWith(f, "Xcv ="))
                xcv = After(f, 5);
            else if (TextLineReader::StartsWith(f, "Ycv ="))
                ycv = After(f, 5);
            else if (TextLineReader::StartsWith(f, "X Calibration ="))
                calibration.x = After(f, 15);
            else if (TextLineReader::StartsWith(f, "Y Calibration ="))
                calibration.y = After(f, 15);
            else if (TextLineReader::StartsWith(f, "Z Calibration ="))
                calibration.z = After(f, 15);
            continue;
        }
        if (n != width)
            throw E_UnknownFormat(path, nullptr);
        const double y = ycv != 0.0 ? ycv * static_cast<double>(row) : CloudTextScan::ToDouble(fields.GetAt(0));
        for (unsigned long c = width - 1; c >= 1; --c) {
            // Without a column step the column index stands for X.
            const double k = static_cast<double>(c - 1);
            const double x = xcv != 0.0 ? xcv * k : k;
            const double z = CloudTextScan::ToDouble(fields.GetAt(c));
            AddPointDensity(GPointDouble(x + calibration.x, y + calibration.y, z + calibration.z), nearIndex, 0);
        }
        ++row;
    }
}

void GCloud::LoadCloud3PI(VtnString path, Thermometer* progress, long withPose)
{
    TextLineReader text(path);
    CloudTextScan::RefuseBinary(text, path);
    m_OnDisk = 0;
    CloudReadProgress steps(progress, ReadingTitle, path, text.Size());
    Empty();
    SetType(1, 0.0f, 0.0f, nullptr);
    m_RangeMin = 2e37f;
    m_RangeMax = -2e37f;
    Matrix3x4 pose;
    bool poseActive = false;
    // 0 outside the pose block, else the row the next line fills (4: the
    // last row, which holds no value).
    int poseRow = 0;
    unsigned long lines = 0;
    BadLines bad;
    long nearIndex = -1;
    std::string_view line;
    auto next = [&]() {
        if (!text.Next(line))
            return false;
        ++lines;
        steps.At(text.Position());
        return true;
    };
    auto refuse = [&]() { throw E_SyntaxError(path, bad.First()); };
    while (next()) {
        int row = 0;
        if (poseRow == 4) {
            // The block's fourth row (0 0 0 1) is dropped.
            poseActive = true;
            poseRow = 0;
            if (!next())
                break;
        } else if (poseRow != 0) {
            row = poseRow++;
        }
        if (!line.empty() && line[0] == '#') {
            if (row != 0) {
                if (bad.Add(lines))
                    refuse();
                // The rest of the block is skipped and no pose applies.
                for (int r = row; r < 4; ++r)
                    next();
                poseRow = 0;
                poseActive = false;
            } else if (TextLineReader::StartsWith(line, "#:Pose Transformation")) {
                poseActive = false;
                if (withPose) {
                    pose.InitIdentity();
                    poseRow = 1;
                } else {
                    for (int r = 0; r < 4 && next(); ++r) {
                    }
                }
            }
            continue;
        }
        double v[4];
        if (CloudTextScan::Numbers(line, v, 4) < 4) {
            if (bad.Add(lines))
                refuse();
            if (row != 0) {
                for (int r = row; r < 4; ++r)
                    next();
                poseRow = 0;
                poseActive = false;
            }
            continue;
        }
        if (row != 0) {
            double* r = row == 1 ? &pose.R.m00 : row == 2 ? &pose.R.m10 : &pose.R.m20;
            r[0] = v[0];
            r[1] = v[1];
            r[2] = v[2];
            (row == 1 ? pose.t.x : row == 2 ? pose.t.y : pose.t.z) = v[3];
            continue;
        }
        GPointDouble p(v[0], v[1], v[2]);
        if (poseActive)
            Matrix3x4::ProductMatrixPoint(pose, p, p);
        const float value = static_cast<float>(v[3]);
        if (value < m_RangeMin)
            m_RangeMin = value;
        if (value > m_RangeMax)
            m_RangeMax = value;
        ColorValue word;
        word.SetValue(value);
        AddPointDensity(GPointDoubleCol(p, word), nearIndex, 0);
    }
    if (bad.TooMany(lines))
        refuse();
}

void GCloud::LoadCloudRaw(VtnString path)
{
    TextLineReader text(path);
    CloudTextScan::RefuseBinary(text, path);
    m_OnDisk = 0;
    double xyz[3];
    int have = 0;
    long nearIndex = -1;
    // Numbers never hold a line end, so line by line is the same walk as
    // over the whole text; a point may still span lines.
    std::string_view line;
    while (text.Next(line)) {
        std::size_t i = 0;
        while (i < line.size()) {
            if (!CloudTextScan::IsNumberChar(line[i])) {
                ++i;
                continue;
            }
            const std::size_t start = i;
            while (i < line.size() && CloudTextScan::IsNumberChar(line[i]))
                ++i;
            xyz[have++] = CloudTextScan::ToDouble(line.substr(start, i - start));
            if (have == 3) {
                AddPointDensity(GPointDouble(xyz[0], xyz[1], xyz[2]), nearIndex, 0);
                have = 0;
            }
        }
    }
}

void GCloud::LoadCloudIso(VtnString path)
{
    TextLineReader text(path);
    CloudTextScan::RefuseBinary(text, path);
    m_OnDisk = 0;
    const VtnString letters("GXYZ");
    constexpr int G = 'G' - 'A', X = 'X' - 'A', Y = 'Y' - 'A', Z = 'Z' - 'A';
    long nearIndex = -1;
    std::string buffer;
    bool added = false;
    for (int pass = 0; pass < 2 && !added; ++pass) {
        double registers[26] = {};
        // A second pass takes every position as a linear move: files
        // without G words still give their points.
        if (pass == 1)
            registers[G] = 1.0;
        text.Rewind();
        std::string_view line;
        while (text.Next(line)) {
            buffer.assign(line);
            Util1::DecodeIsoString(VtnString(buffer.c_str()), letters, registers);
            if (registers[G] != 1.0)
                continue;
            AddPointDensity(GPointDouble(static_cast<float>(registers[X]), static_cast<float>(registers[Y]),
                                         static_cast<float>(registers[Z])),
                            nearIndex, 0);
            added = true;
        }
    }
}

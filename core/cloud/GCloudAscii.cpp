// Column text point files (".asc", ".xyz", ".csv" and any other extension):
// the reader with its column detection, and the writer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/cloud/CloudFileUse.h"
#include "core/cloud/CloudPointFile.h"
#include "core/cloud/CloudReadProgress.h"
#include "core/cloud/CloudTextScan.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/ThermProgress.h"

namespace {

constexpr long SampledLines = 999;
constexpr std::size_t MaxColumns = 9;
constexpr unsigned long IntensityPage = 2000;

// The column count most lines of the start of the file hold, as a format.
// Empty when no count from 2 to 8 was seen; 5 and 8 columns have no
// meaning and raise. A file holding bytes no text holds raises too.
std::string DetectColumns(TextLineReader& text, const VtnString& path)
{
    long votes[9] = {};
    float sums[3] = {};
    // The last three columns of 6 and 7 column lines: colours lie in 0 to 1
    // or are whole numbers up to 255; anything else (the normals of an
    // "x y z nx ny nz" file, from -1 to 1) is no colour and is not read as
    // one, since a colour byte cannot hold it.
    bool colourRange = true;
    std::string_view line;
    for (long k = 0; k < SampledLines && text.Next(line); ++k) {
        for (const char c : line)
            if (CloudTextScan::IsBinaryByte(static_cast<unsigned char>(c)))
                throw E_UnknownFormat(path, nullptr);
        double v[8];
        const long n = CloudTextScan::Leading(line, v, 8);
        ++votes[n];
        // The last three columns of 6 and 7 column lines tell integer
        // colours from fractions.
        if (n == 6 || n == 7)
            for (int c = 0; c < 3; ++c) {
                const double x = v[n - 3 + c];
                sums[c] += static_cast<float>(x);
                if (!(x >= 0.0 && (x <= 1.0 || (x <= 255.0 && std::floor(x) == x))))
                    colourRange = false;
            }
    }
    text.Rewind();
    long best = 0;
    for (long n = 2; n <= 8; ++n)
        if (votes[n] > 0 && (best == 0 || votes[n] > votes[best]))
            best = n;
    const bool integerColours = (sums[0] > 1000.0f || sums[1] > 1000.0f || sums[2] > 1000.0f) &&
                                std::floor(sums[0]) == sums[0] && std::floor(sums[1]) == sums[1] &&
                                std::floor(sums[2]) == sums[2];
    switch (best) {
    case 2: return "XY";
    case 3: return "XYZ";
    case 4: return "XYZI";
    // "N" columns are read and ignored.
    case 6: return !colourRange ? "XYZNNN" : integerColours ? "XYZRGB" : "XYZrgb";
    case 7: return !colourRange ? "XYZINNN" : integerColours ? "XYZIRGB" : "XYZIrgb";
    default: throw E_UnknownFormat(path, nullptr);
    }
}

// A colour component of the file in the range of its byte: a value out of
// it (past the lines the detection sampled) is clamped, never wrapped.
long ClampedByte(long v) { return std::clamp(v, 0l, 255l); }
float ClampedFraction(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

bool HasAny(const std::string& format, const char* letters) { return format.find_first_of(letters) != std::string::npos; }

}  // namespace

void GCloud::MergeIntensitiesRead(TableCluster& values, float min, float max)
{
    // The merge gives the cloud type 3 whatever its storage: a cloud that
    // received no coloured point gets coloured storage first.
    if (m_Type == 0)
        SetType(3, min, max, nullptr);
    MergeIntensityComponents(*this, values, min, max);
}

void GCloud::LoadCloudAscii(VtnString path, Thermometer* progress, unsigned long maxPoints, char* format)
{
    TextLineReader text(path);
    m_OnDisk = 0;
    CloudReadProgress steps(progress, "Reading ascii point file: ", path, text.Size());
    const unsigned long before = GetNumber();

    if (format)
        CloudTextScan::RefuseBinary(text, path);
    const std::string columns =
        format ? std::string(format, strnlen(format, MaxColumns)) : DetectColumns(text, path);
    if (columns.empty())
        throw E_UnknownFormat(path, nullptr);
    const std::size_t width = columns.size();
    const bool coloured = HasAny(columns, "iIRGBrgb");
    enum { NoColour, IntegerRgb, FractionRgb } colour = NoColour;
    if (HasAny(columns, "rgb"))
        colour = FractionRgb;
    else if (HasAny(columns, "RGB"))
        colour = IntegerRgb;
    enum { NoIntensity, IntensityOnly, IntensityWithColour } intensity = NoIntensity;
    if (HasAny(columns, "iI"))
        intensity = colour != NoColour ? IntensityWithColour : IntensityOnly;
    float low = 2e37f, high = -2e37f;
    TableCluster intensities(sizeof(float), IntensityPage);

    long nearIndex = -1;
    bool thin = maxPoints != 0;
    std::string_view line;
    std::string_view tokens[MaxColumns];
    while (text.Next(line)) {
        steps.At(text.Position());
        if (thin && GetNumber() > 2 * maxPoints) {
            if (intensity == IntensityWithColour)
                MergeIntensitiesRead(intensities, low, high);
            thin = ReduceRead(maxPoints);
        }
        if (static_cast<std::size_t>(CloudTextScan::Tokens(line, tokens, MaxColumns)) != width)
            continue;
        double x = 0.0, y = 0.0, z = 0.0;
        float value = 0.0f;
        long ri = 128, gi = 128, bi = 128;
        float rf = 0.5f, gf = 0.5f, bf = 0.5f;
        for (std::size_t c = 0; c < width; ++c) {
            const std::string_view t = tokens[c];
            switch (columns[c]) {
            case 'X': case 'x': x = CloudTextScan::ToDouble(t); break;
            case 'Y': case 'y': y = CloudTextScan::ToDouble(t); break;
            case 'Z': case 'z': z = CloudTextScan::ToDouble(t); break;
            case 'I': case 'i': value = static_cast<float>(CloudTextScan::ToDouble(t)); break;
            case 'R': ri = CloudTextScan::ToLong(t); break;
            case 'G': gi = CloudTextScan::ToLong(t); break;
            case 'B': bi = CloudTextScan::ToLong(t); break;
            case 'r': rf = static_cast<float>(CloudTextScan::ToDouble(t)); break;
            case 'g': gf = static_cast<float>(CloudTextScan::ToDouble(t)); break;
            case 'b': bf = static_cast<float>(CloudTextScan::ToDouble(t)); break;
            default: break;
            }
        }
        if (!coloured) {
            AddPointDensity(GPointDouble(x, y, z), nearIndex, 0);
            continue;
        }
        ColorValue word;
        word.SetValueComp(static_cast<unsigned char>(127));
        if (colour == IntegerRgb)
            word.SetRGB(static_cast<int>(ClampedByte(ri)), static_cast<int>(ClampedByte(gi)),
                        static_cast<int>(ClampedByte(bi)));
        else if (colour == FractionRgb)
            word.SetRGB(ClampedFraction(rf), ClampedFraction(gf), ClampedFraction(bf));
        if (intensity != NoIntensity) {
            low = std::min(low, value);
            high = std::max(high, value);
            if (intensity == IntensityOnly)
                word.SetValue(value);
            else
                intensities.New(&value);
        }
        AddPointDensity(GPointDoubleCol(x, y, z, word), nearIndex, 0);
    }

    if (intensity == IntensityOnly) {
        float lo = 0.0f, hi = 0.0f;
        if (before > 0 && GetGradientRange(lo, hi) == 0) {
            low = std::min(low, lo);
            high = std::max(high, hi);
        }
        m_RangeMin = low;
        m_RangeMax = high;
    } else if (intensity == IntensityWithColour) {
        MergeIntensitiesRead(intensities, low, high);
    }
    if (maxPoints != 0 && GetNumber() > maxPoints)
        ReduceRead(maxPoints);
}

long GCloud::SaveAscii(VtnString path, unsigned short separator, Thermometer* progress)
{
    const std::unique_ptr<TextLineWriter> out = CloudPointFile::CreateText(path, false);
    if (!out)
        return 1;
    const char c = static_cast<char>(separator & 0xFF);
    const CloudFileUse use(*this);
    const unsigned long n = GetNumber();
    ThermProgress steps(progress, VtnString("Exporting ascii point cloud file..."), static_cast<unsigned int>(n));
    for (unsigned long i = 0; i < n; ++i) {
        steps.Progress(1.0, 2);
        const GPointDoubleCol p = GetPoint(i);
        long r = 0, g = 0, b = 0;
        switch (m_Type) {
        case 0:
            out->Format("%f%c%f%c%f\n", p.x, c, p.y, c, p.z);
            break;
        case 1:
            out->Format("%f%c%f%c%f%c%f\n", p.x, c, p.y, c, p.z, c, p.color.GetValue(m_RangeMin, m_RangeMax));
            break;
        case 2:
            p.color.GetRGB(r, g, b);
            out->Format("%f%c%f%c%f%c%ld%c%ld%c%ld\n", p.x, c, p.y, c, p.z, c, r, c, g, c, b);
            break;
        case 3:
            p.color.GetRGB(r, g, b);
            out->Format("%f%c%f%c%f%c%f%c%ld%c%ld%c%ld\n", p.x, c, p.y, c, p.z, c,
                        p.color.GetValue(m_RangeMin, m_RangeMax), c, r, c, g, c, b);
            break;
        default:
            break;
        }
    }
    try {
        out->Close();
    } catch (E_FileError&) {
        return 1;
    }
    return 0;
}

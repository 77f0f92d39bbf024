/*
 * Stores camera parameters as an INI file of four sections and reads them back, coping with absent
 * entries. Write and Read share the section names and RowKey, so a change to either must suit
 * both. Single values are parsed leniently by LeadingNumber and LeadingInteger, while a distortion
 * row counts only when WholeNumber accepts both of its cells. Read changes only the values it
 * finds, so what the caller put into Values beforehand serves as the defaults. CcdMismatch works
 * on the values alone and needs no file.
 */
#include "app/commands/mesh/CameraDefFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/system/VtnIniFile.h"

namespace {

const char* const kOrigin = "Camera origin";
const char* const kAngles = "Angle Parameters";
const char* const kGeometry = "Geometry";
const char* const kDistortion = "Radial Lens Distortion";

std::string Format(const char* pattern, double value)
{
    // Large enough for %f on the largest double, which has 309 digits before the point.
    char text[512];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string Integer(long value)
{
    return std::to_string(value);
}

std::string RowKey(long i, const char* what)
{
    return "Point" + std::to_string(i) + " " + what;
}

std::size_t SkipBlanks(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i;
}

// The whole text as a finite number (blanks around it allowed).
bool WholeNumber(const std::string& text, double& value)
{
    // from_chars takes neither leading blanks nor a plus sign, so both are passed over by hand.
    std::size_t i = SkipBlanks(text);
    if (i < text.size() && text[i] == '+')
        ++i;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    while (last > first && (last[-1] == ' ' || last[-1] == '\t'))
        --last;
    if (first == last)
        return false;
    const auto r = std::from_chars(first, last, value, std::chars_format::general);
    // The pointer test rejects trailing text such as "1.5mm"; isfinite rejects "inf" and "nan",
    // which from_chars accepts.
    return r.ec == std::errc() && r.ptr == last && std::isfinite(value);
}

// The row index of a key "Point<i> Distance" (what "Distance"), or -1.
long RowIndex(const std::string& key, const std::string& what)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string k = lower(key);
    const std::string tail = " " + lower(what);
    // At least one character must lie between prefix and tail: "Point12 Distance" has 16, and
    // taking off 5 and 9 leaves "12".
    if (k.size() <= 5 + tail.size() || k.compare(0, 5, "point") != 0 ||
        k.compare(k.size() - tail.size(), tail.size(), tail) != 0)
        return -1;
    const std::string digits = k.substr(5, k.size() - 5 - tail.size());
    // At most six digits keep the index below one million, well inside a long.
    if (digits.empty() || digits.size() > 6)
        return -1;
    long index = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        index = index * 10 + (c - '0');
    }
    return index;
}

}  // namespace

// Reads as far as the number goes: "12.5 mm" gives 12.5, while text without a leading number, or
// with one out of range, gives 0.
double CameraDefFile::LeadingNumber(const std::string& text)
{
    std::size_t i = SkipBlanks(text);
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0.0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

// Stops at the first character that is not a digit, so "12.7" gives 12; an overflowing number
// gives 0.
long CameraDefFile::LeadingInteger(const std::string& text)
{
    std::size_t i = SkipBlanks(text);
    if (i < text.size() && text[i] == '+')
        ++i;
    long value = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), value);
    return r.ec == std::errc() ? value : 0;
}

bool CameraDefFile::Write(const std::string& path, const Values& v)
{
    VtnIniFile file(path);
    // The result is not checked, so a path that has no file yet can be written too.
    file.Load();
    file.Set(kOrigin, "X", Format("%.15g", v.origin[0]));
    file.Set(kOrigin, "Y", Format("%.15g", v.origin[1]));
    file.Set(kOrigin, "Z", Format("%.15g", v.origin[2]));
    file.Set(kAngles, "Convention", Integer(v.convention));
    file.Set(kAngles, "Unit", Integer(v.unit));
    file.Set(kAngles, "Omega", Format("%f", v.angles[0]));
    file.Set(kAngles, "Phi", Format("%f", v.angles[1]));
    file.Set(kAngles, "Kappa", Format("%f", v.angles[2]));
    file.Set(kGeometry, "FocalLength", Format("%f", v.focal));
    file.Set(kGeometry, "PixelSize", Format("%f", v.pixelSize));
    file.Set(kGeometry, "X", Format("%f", v.ccd[0]));
    file.Set(kGeometry, "Y", Format("%f", v.ccd[1]));
    file.Set(kGeometry, "Xppa", Format("%f", v.ppa[0]));
    file.Set(kGeometry, "Yppa", Format("%f", v.ppa[1]));
    // Read skips indices at or above this count, so row keys left over from a longer table add
    // nothing.
    file.Set(kDistortion, "NbValues", Integer(static_cast<long>(v.rows.size())));
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
        // Numbers only: no cell can carry a line, a section or a key.
        file.Set(kDistortion, RowKey(static_cast<long>(i), "Distance"), Format("%.15g", v.rows[i].first));
        file.Set(kDistortion, RowKey(static_cast<long>(i), "Distortion"), Format("%.15g", v.rows[i].second));
    }
    return file.Save();
}

bool CameraDefFile::Read(const std::string& path, Values& v)
{
    VtnIniFile file(path);
    if (!file.Load())
        return false;
    auto number = [&](const char* section, const char* key, double& out) {
        std::string text;
        if (file.Get(section, key, text) && !text.empty())
            out = LeadingNumber(text);
    };
    auto integer = [&](const char* section, const char* key, int& out) {
        std::string text;
        if (file.Get(section, key, text) && !text.empty()) {
            const long value = LeadingInteger(text);
            // Limited before the cast, so that a long beyond the range of int cannot change its
            // value there: 5000 becomes 1000.
            out = value < -1000 ? -1000 : (value > 1000 ? 1000 : static_cast<int>(value));
        }
    };
    number(kOrigin, "X", v.origin[0]);
    number(kOrigin, "Y", v.origin[1]);
    number(kOrigin, "Z", v.origin[2]);
    integer(kAngles, "Convention", v.convention);
    integer(kAngles, "Unit", v.unit);
    number(kAngles, "Omega", v.angles[0]);
    number(kAngles, "Phi", v.angles[1]);
    number(kAngles, "Kappa", v.angles[2]);
    number(kGeometry, "FocalLength", v.focal);
    number(kGeometry, "PixelSize", v.pixelSize);
    number(kGeometry, "X", v.ccd[0]);
    number(kGeometry, "Y", v.ccd[1]);
    number(kGeometry, "Xppa", v.ppa[0]);
    number(kGeometry, "Yppa", v.ppa[1]);
    std::string count;
    // Without a count the caller's rows stay; with one they are replaced, and a zero or negative
    // count leaves none.
    if (file.Get(kDistortion, "NbValues", count) && !count.empty()) {
        const long n = LeadingInteger(count);
        v.rows.clear();
        // Only the row keys present are visited, whatever the count says.
        std::map<long, std::pair<double, double>> rows;
        for (const std::string& key : file.Keys(kDistortion)) {
            const long i = RowIndex(key, "Distance");
            if (i < 0 || i >= n || i > kMaxRows || rows.count(i))
                continue;
            std::string distance, distortion;
            double d = 0.0, e = 0.0;
            // Both cells must be present and whole, otherwise the row is dropped without failing
            // Read.
            if (file.Get(kDistortion, RowKey(i, "Distance"), distance) &&
                file.Get(kDistortion, RowKey(i, "Distortion"), distortion) && WholeNumber(distance, d) &&
                WholeNumber(distortion, e))
                rows[i] = {d, e};
        }
        // The map yields the rows by index whatever their order in the file, and gaps close up:
        // valid rows 0 and 2 become entries 0 and 1.
        for (const auto& [i, row] : rows)
            v.rows.push_back(row);
    }
    return true;
}

bool CameraDefFile::CcdMismatch(const Values& v, int width, int height)
{
    const float p = static_cast<float>(v.pixelSize);
    const float x = static_cast<float>(v.ccd[0]);
    const float y = static_cast<float>(v.ccd[1]);
    // A ratio makes the limit relative to the size: 1000 pixels of 0.01 expect 10, so 10.00005
    // passes and 10.001 does not.
    if (std::fabs(x / (static_cast<float>(width) * p) - 1.0f) > 0.00001f)
        return true;
    return std::fabs(y / (static_cast<float>(height) * p) - 1.0f) > 0.00001f;
}

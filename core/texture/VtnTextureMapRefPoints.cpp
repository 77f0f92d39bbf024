// Reference-point files of photo projections: UTF-16LE text without
// byte-order mark (older files in 8-bit text are read too), one point a line:
// x, y, z, u, v and optionally the three direction components, separated by
// tabs, then a tab and the name.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/texture/VtnTextureMap.h"

namespace {

// Longer lines are handled in pieces of this many characters.
constexpr std::size_t PieceLength = 999;
constexpr int MaxTabs = 100;

// Reads the numbers of a line; false when one of them is missing or not a
// finite number.
bool ReadNumbers(const std::u16string& line, double* values, int count)
{
    std::string narrow(line.size(), '?');
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] < 128)
            narrow[i] = char(line[i]);
    const char* p = narrow.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        values[i] = std::strtod(p, &end);
        if (end == p || !std::isfinite(values[i]))
            return false;
        p = end;
    }
    return true;
}

void AddPoint(TableSimpleOf<VtnTexRefPoint>& points, const std::u16string& line)
{
    int tabs = 0;
    for (char16_t c : line)
        if (c == u'\t' && ++tabs >= MaxTabs)
            break;
    if (tabs < 5 || tabs == 7)
        return;
    double values[8] = {};
    const int count = tabs >= 8 ? 8 : 5;
    if (!ReadNumbers(line, values, count))
        return;
    // The name follows the last tab; the tab itself and the line end are
    // not part of it, so that a save writes the file back as it was.
    const std::u16string name = line.substr(line.rfind(u'\t') + 1);
    auto* point = new VtnTexRefPoint(VtnString(name.c_str()), values[0], values[1], values[2], values[3], values[4]);
    if (count == 8)
        point->m_Direction = GVector3(values[5], values[6], values[7]);
    points.RecordNewElm_I(point);
}

// One character of the file, or -1 at its end.
long NextChar(FILE* file, bool wide)
{
    const int a = std::fgetc(file);
    if (a == EOF || !wide)
        return a == EOF ? -1 : a;
    const int b = std::fgetc(file);
    if (b == EOF)
        return -1;
    return long(a) | (long(b) << 8);
}

void ReadLines(FILE* file, bool wide, TableSimpleOf<VtnTexRefPoint>& points)
{
    std::u16string line;
    for (;;) {
        long c = NextChar(file, wide);
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                const long position = std::ftell(file);
                if (NextChar(file, wide) != '\n')
                    std::fseek(file, position, SEEK_SET);
            }
            AddPoint(points, line);
            line.clear();
            continue;
        }
        if (c < 0) {
            if (!line.empty())
                AddPoint(points, line);
            return;
        }
        line.push_back(char16_t(c));
        if (line.size() == PieceLength) {
            AddPoint(points, line);
            line.clear();
        }
    }
}

void WriteUnits(std::u16string& out, const char* text)
{
    for (const char* p = text; *p; ++p)
        out.push_back(char16_t(static_cast<unsigned char>(*p)));
}

}  // namespace

void VtnTextureMap::ReadRefPoints(const VtnString& path)
{
    FILE* file = std::fopen(path.ToUtf8().c_str(), "rb");
    if (!file)
        return;
    const unsigned long before = m_RefPoints.m_Count;
    ReadLines(file, true, m_RefPoints);
    if (m_RefPoints.m_Count == before) {
        std::rewind(file);
        ReadLines(file, false, m_RefPoints);
    }
    std::fclose(file);
}

void VtnTextureMap::SaveRefPoints(const VtnString& path)
{
    FILE* file = std::fopen(path.ToUtf8().c_str(), "wb");
    if (!file)
        return;
    std::u16string text;
    for (unsigned long i = 0; i < m_RefPoints.m_Count; ++i) {
        const VtnTexRefPoint& r = *m_RefPoints.GetAt(i);
        const double values[8] = {r.x, r.y, r.z, r.u, r.v, r.m_Direction.x, r.m_Direction.y, r.m_Direction.z};
        for (double v : values) {
            char number[400];
            std::snprintf(number, sizeof number, "%.15lf\t", v);
            WriteUnits(text, number);
        }
        // Tabs and line ends inside a name would split the record.
        const VtnString& name = r.m_Name;
        if (name.m_Wide) {
            for (const char16_t* p = name.m_Wide; *p; ++p)
                if (*p != u'\t' && *p != u'\r' && *p != u'\n')
                    text.push_back(*p);
        }
        text += u"\r\n";
    }
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

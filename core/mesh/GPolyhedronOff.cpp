// OFF files (format code 8) and count lists (code 7), read as soups.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/mesh/MeshSoupBuilder.h"
#include "core/mesh/MeshSoupFormats.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/E_Exception.h"

namespace {

std::string LineMessage(const char* format, long line, const char* second)
{
    char text[160];
    std::snprintf(text, sizeof text, format, line);
    return std::string(text) + second;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

void ParseSoupOff(TextLineReader& text, MeshSoupBuilder& soup)
{
    std::string_view line;
    if (!text.Next(line) || !TextLineReader::StartsWith(line, "OFF"))
        return;
    long vertexCount = -1;
    while (text.Next(line)) {
        if (!line.empty() && line[0] >= '1' && line[0] <= '9') {
            if (!TextLineReader::ReadLong(line, vertexCount))
                vertexCount = -1;
            break;
        }
    }
    if (vertexCount <= 2)
        return;
    const long base = soup.VertexCount();
    for (long i = 0; i < vertexCount; ++i) {
        double v[3];
        if (!text.Next(line) || !TextLineReader::ReadDouble(line, v[0]) || !TextLineReader::ReadDouble(line, v[1]) ||
            !TextLineReader::ReadDouble(line, v[2]))
            throw E_SyntaxError(text.Name(), static_cast<unsigned long>(text.Line()));
        soup.AddVertex(v[0], v[1], v[2]);
    }
    while (text.Next(line)) {
        if (line.empty() || (line[0] != '3' && line[0] != '4'))
            break;
        long index[5];
        int count = 0;
        bool outside = false;
        std::size_t i = 1;
        while (i < line.size()) {
            if (!IsDigit(line[i])) {
                ++i;
                continue;
            }
            std::size_t j = i;
            long value = 0;
            while (j < line.size() && IsDigit(line[j])) {
                if (value < 1000000000l)
                    value = value * 10 + (line[j] - '0');
                ++j;
            }
            while (j < line.size() && line[j] != ' ' && line[j] != '\t')
                ++j;
            if (count < 5)
                index[count] = value;
            ++count;
            outside = outside || value >= vertexCount;
            i = j;
        }
        if (count != 3 && count != 4) {
            soup.Reject(LineMessage("At line number %ld the facet is inconsistent: more than 4 vertices !\n", text.Line(),
                                    "It has been suppressed from the polyhedron\n\n"));
            continue;
        }
        if (outside) {
            soup.Reject(LineMessage("At line number %ld the vertex do not belongs to the table of points!\n",
                                    text.Line(), "This facet has been suppressed from the polyhedron\n\n"));
            continue;
        }
        if (count == 3) {
            soup.AddTriangle(base + index[0], base + index[1], base + index[2]);
            continue;
        }
        // Quadrangles are split along the shorter diagonal, compared in
        // single precision; equal diagonals split along corners 0 and 2.
        auto squared = [&](long a, long b) {
            const GVertex1& p = soup.Vertex(base + a);
            const GVertex1& q = soup.Vertex(base + b);
            const float dx = static_cast<float>(p.x - q.x);
            const float dy = static_cast<float>(p.y - q.y);
            const float dz = static_cast<float>(p.z - q.z);
            return dx * dx + dy * dy + dz * dz;
        };
        if (squared(index[1], index[3]) >= squared(index[0], index[2])) {
            soup.AddTriangle(base + index[0], base + index[1], base + index[2]);
            soup.AddTriangle(base + index[0], base + index[2], base + index[3]);
        } else {
            soup.AddTriangle(base + index[0], base + index[1], base + index[3]);
            soup.AddTriangle(base + index[1], base + index[2], base + index[3]);
        }
    }
}

bool ReadNumberToken(const char*& p, const char* end, double& number)
{
    double mantissa = 0.0;
    double scale = 0.1;
    double sign = 1.0;
    long exponent = 0;
    long exponentSign = 1;
    bool fraction = false;
    bool inExponent = false;
    bool digit = false;
    while (p < end) {
        const char c = *p;
        if (IsDigit(c)) {
            const int d = c - '0';
            if (inExponent)
                exponent = exponent < 100000 ? exponent * 10 + d : exponent;
            else if (fraction) {
                mantissa += d * scale;
                scale *= 0.1;
            } else
                mantissa = mantissa * 10.0 + d;
            digit = true;
        } else if (c == '+') {
        } else if (c == '-') {
            if (inExponent)
                exponentSign = -1;
            else
                sign = -1.0;
        } else if (c == '.') {
            fraction = true;
        } else if ((c == 'e' || c == 'E') && digit) {
            inExponent = true;
        } else if (digit) {
            break;  // the separator stays: it may end a line that matters
        } else {
            // Separators before the number: nothing read yet is kept.
            sign = 1.0;
            fraction = false;
        }
        ++p;
    }
    if (!digit)
        return false;
    double power = 1.0;
    for (long e = 0; e < exponent && power < 1e308; ++e)
        power *= 10.0;
    number = sign * (exponentSign < 0 ? mantissa / power : mantissa * power);
    return true;
}

void ParseSoupCountList(TextLineReader& text, MeshSoupBuilder& soup)
{
    std::string_view line;
    long vertexCount = 0;
    long unused = 0;
    if (!text.Next(line) || !TextLineReader::ReadLong(line, vertexCount) || !TextLineReader::ReadLong(line, unused) ||
        vertexCount <= 0)
        return;
    const char* p = text.Text().data() + text.Position();
    const char* end = text.Text().data() + text.Text().size();
    const long base = soup.VertexCount();
    for (long i = 0; i < vertexCount; ++i) {
        double v[3];
        for (double& c : v)
            if (!ReadNumberToken(p, end, c)) {
                soup.ClearVertices();
                return;
            }
        soup.AddVertex(v[0], v[1], v[2]);
    }
    // The rest of the line of the last coordinate is not data. A list that
    // ends there gives no triangle.
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    if (p == end)
        return;
    for (;;) {
        double n[3];
        if (!ReadNumberToken(p, end, n[0]) || !ReadNumberToken(p, end, n[1]) || !ReadNumberToken(p, end, n[2]))
            return;
        long index[3];
        for (int k = 0; k < 3; ++k)
            index[k] = n[k] >= 0.0 && n[k] < static_cast<double>(vertexCount) ? base + static_cast<long>(n[k]) : -1;
        // AddTriangle drops (and counts) an index outside the vertices.
        soup.AddTriangle(index[0], index[1], index[2]);
    }
}

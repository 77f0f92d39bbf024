// OFF files (format code 8) and count lists (code 7), read as soups.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The next line that holds data once its '#' comment and its blanks are
// taken away; false at the end of the text.
bool NextData(TextLineReader& text, std::string_view& line)
{
    while (text.Next(line)) {
        const std::size_t comment = line.find('#');
        if (comment != std::string_view::npos)
            line = line.substr(0, comment);
        TextLineReader::SkipBlanks(line);
        if (!line.empty())
            return true;
    }
    return false;
}

// A whole integer token (3.5 or 7x is not an index).
bool ReadInteger(std::string_view& s, long& value)
{
    std::string_view t = s;
    if (!TextLineReader::ReadLong(t, value) || (!t.empty() && !IsBlank(t[0])))
        return false;
    s = t;
    return true;
}

bool StartsWithInteger(std::string_view s)
{
    long unused;
    return ReadInteger(s, unused);
}

// The header keyword [ST][C][N][4][n]OFF. The prefixes only add values
// after a vertex's position (texture coordinates, colour, normal, a fourth
// coordinate), except n, which puts the dimension before the counts.
struct OffKeyword {
    bool dimensionFollows = false;
};

bool ReadKeyword(std::string_view token, OffKeyword& keyword)
{
    for (std::string_view prefix : {"ST", "C", "N", "4"})
        if (TextLineReader::StartsWith(token, prefix))
            token.remove_prefix(prefix.size());
    if (TextLineReader::StartsWith(token, "n")) {
        keyword.dimensionFollows = true;
        token.remove_prefix(1);
    }
    return token == "OFF";
}

// The next integer that starts a data line, from the rest of the current
// line first; lines that do not start with one are passed over, as before
// the count line of older files. False at the end of the text.
bool NextCount(TextLineReader& text, std::string_view& rest, long& value)
{
    TextLineReader::SkipBlanks(rest);
    while (rest.empty() || !StartsWithInteger(rest)) {
        if (!NextData(text, rest))
            return false;
    }
    return ReadInteger(rest, value);
}

}  // namespace

void ParseSoupOff(TextLineReader& text, MeshSoupBuilder& soup)
{
    std::string_view line;
    if (!NextData(text, line))
        return;
    OffKeyword keyword;
    const std::string_view token = TextLineReader::FirstToken(line);
    if (!ReadKeyword(token, keyword))
        throw E_SyntaxError(text.Name(), static_cast<unsigned long>(text.Line()));
    std::string_view rest = line.substr(token.size());
    // Binary OFF is another format: refused rather than read as text.
    if (TextLineReader::FirstToken(rest) == "BINARY")
        throw E_SyntaxError(text.Name(), static_cast<unsigned long>(text.Line()));

    long dimension = 3;
    if (keyword.dimensionFollows) {
        if (!NextCount(text, rest, dimension))
            return;
        if (dimension < 1 || dimension > 1000)
            throw E_SyntaxError(text.Name(), static_cast<unsigned long>(text.Line()));
    }
    long vertexCount = 0;
    if (!NextCount(text, rest, vertexCount))
        return;
    long faceCount = -1;
    if (!ReadInteger(rest, faceCount))
        faceCount = -1;

    // Only the position is read from a vertex line: what the prefixes add
    // after it (and the coordinates beyond the third) is passed over.
    const int positions = dimension < 3 ? static_cast<int>(dimension) : 3;
    const long base = soup.VertexCount();
    for (long i = 0; i < vertexCount; ++i) {
        double v[3] = {0.0, 0.0, 0.0};
        if (!NextData(text, line))
            throw E_SyntaxError(text.Name(), static_cast<unsigned long>(text.Line()));
        for (int k = 0; k < positions; ++k)
            if (!TextLineReader::ReadDouble(line, v[k]))
                throw E_SyntaxError(text.Name(), static_cast<unsigned long>(text.Line()));
        soup.AddVertex(v[0], v[1], v[2]);
    }

    std::vector<long> index;
    long faceLines = 0;
    while (NextData(text, line)) {
        ++faceLines;
        // The corner count, then that many indices; values after them
        // (a face colour) are not used.
        long corners = 0;
        index.clear();
        bool readable = ReadInteger(line, corners) && corners >= 3;
        for (long k = 0; readable && k < corners; ++k) {
            long value = 0;
            readable = ReadInteger(line, value);
            index.push_back(value);
        }
        if (!readable) {
            soup.Reject(LineMessage("At line number %ld the facet is inconsistent: more than 4 vertices !\n", text.Line(),
                                    "It has been suppressed from the polyhedron\n\n"));
            continue;
        }
        bool outside = false;
        for (long& i : index) {
            outside = outside || i < 0 || i >= vertexCount;
            i += base;
        }
        if (outside) {
            soup.Reject(LineMessage("At line number %ld the vertex do not belongs to the table of points!\n",
                                    text.Line(), "This facet has been suppressed from the polyhedron\n\n"));
            continue;
        }
        if (corners == 4) {
            // Quadrangles are split along the shorter diagonal, compared in
            // single precision; equal diagonals split along corners 0 and 2.
            auto squared = [&](long a, long b) {
                const GVertex1& p = soup.Vertex(a);
                const GVertex1& q = soup.Vertex(b);
                const float dx = static_cast<float>(p.x - q.x);
                const float dy = static_cast<float>(p.y - q.y);
                const float dz = static_cast<float>(p.z - q.z);
                return dx * dx + dy * dy + dz * dz;
            };
            if (squared(index[1], index[3]) >= squared(index[0], index[2])) {
                soup.AddTriangle(index[0], index[1], index[2]);
                soup.AddTriangle(index[0], index[2], index[3]);
            } else {
                soup.AddTriangle(index[0], index[1], index[3]);
                soup.AddTriangle(index[1], index[2], index[3]);
            }
            continue;
        }
        // Triangles, and larger polygons as fans around their first corner.
        for (std::size_t k = 1; k + 1 < index.size(); ++k)
            soup.AddTriangle(index[0], index[k], index[k + 1]);
    }
    // A file that ends before the faces its header announces is cut: the
    // missing faces are counted as suppressed.
    if (faceCount > faceLines) {
        const long missing = faceCount - faceLines;
        char message[200];
        std::snprintf(message, sizeof message, "At line number %ld the file ends before %ld more facets !\n",
                      text.Line(), missing);
        soup.Reject(std::string(message) + "They are missing from the polyhedron\n\n", missing);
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

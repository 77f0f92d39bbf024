// VRML 1, Inventor 2 and VRML 2 import (the coordinate and index lists of
// indexed face sets, found by keyword and handed to the memory soup import),
// and VRML 2 export of one mesh as one Shape node.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/mesh/MeshTextureExport.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/texture/VtnTexture.h"

namespace {

// Tells the VRML dialects apart by plain substring search, case included. ReadVrml applies it to
// the first line and hands the path to ReadVrml1, which looks for keywords line by line, or to
// ReadVrml2, which follows tokens and nested braces. Both turn index lists into triangles with
// Faces, build meshes through Build and collect them with AppendMeshes. Export takes the other
// direction and ends in WriteVrml2Shape for each shape.
bool Contains(std::string_view s, const char* what)
{
    return s.find(what) != std::string_view::npos;
}

// The text of a bracketed list: from just after the first '[' at or after
// `from` to the next ']' (or the end of the text); `end` receives where the
// text goes on (after the ']'). Line ends are blanks within it.
std::string_view ListAt(std::string_view text, std::size_t from, std::size_t& end)
{
    // For "point [1 2]" read from 0, the brackets are at 6 and 10: the result is "1 2" and end is
    // 11. Without a '[' the result is empty and end is the text's size, so a caller that goes on
    // from end is finished.
    const std::size_t open = text.find('[', from);
    if (open == std::string::npos) {
        end = text.size();
        return {};
    }
    std::size_t close = text.find(']', open + 1);
    if (close == std::string::npos)
        close = text.size();
    end = close < text.size() ? close + 1 : close;
    return std::string_view(text.data() + open + 1, close - open - 1);
}

// Every number of a list, in order; '#' comments run to the line end.
std::vector<double> Numbers(std::string_view list)
{
    // Whatever does not start a number is stepped over one character at a time, so commas and
    // blanks need no handling of their own. "1 2.5 #x 9" followed by a line with -1 gives 1, 2.5
    // and -1.
    std::vector<double> values;
    std::size_t i = 0;
    while (i < list.size()) {
        const char c = list[i];
        if (c == '#') {
            while (i < list.size() && list[i] != '\n' && list[i] != '\r')
                ++i;
            continue;
        }
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            std::string_view rest = list.substr(i);
            double v;
            if (TextLineReader::ReadDouble(rest, v)) {
                values.push_back(v);
                // ReadDouble moves rest past the number; the distance between the two views gives
                // the place to go on from.
                i = static_cast<std::size_t>(rest.data() - list.data());
                continue;
            }
        }
        ++i;
    }
    return values;
}

// Faces of an index list: each negative index ends a face; a last face
// without one counts. Polygons become fans around their first corner.
void Faces(std::string_view list, std::vector<int32_t>& triangles)
{
    const std::vector<double> values = Numbers(list);
    std::vector<int32_t> face;
    auto flush = [&]() {
        // The corners 0, 1, 2, 3 give the triangles (0,1,2) and (0,2,3). A face of fewer than
        // three corners gives none, so repeated end marks do no harm.
        for (std::size_t k = 1; k + 1 < face.size(); ++k) {
            triangles.push_back(face[0]);
            triangles.push_back(face[k]);
            triangles.push_back(face[k + 1]);
        }
        face.clear();
    };
    for (double v : values) {
        if (v < 0.0) {
            flush();
            continue;
        }
        // Converting a double outside the range of int32_t is undefined in C++, so such an index
        // is replaced by -1 first.
        face.push_back(v < 2147483647.0 ? static_cast<int32_t>(v) : -1);
    }
    flush();
}

// The words, braces and brackets of a VRML 2 text; blanks, commas, line
// ends, comments and quoted strings (a texture's url may hold any brace)
// separate them and are not returned.
class VrmlTokens {
public:
    // Keeps a view, not a copy: the text must outlive this object and the tokens it returns.
    // Copying the object copies the position, which allows reading ahead without moving the
    // original.
    explicit VrmlTokens(std::string_view text) : m_Text(text) {}

    bool Next(std::string_view& token)
    {
        const std::size_t size = m_Text.size();
        while (m_At < size) {
            const char c = m_Text[m_At];
            if (c == '#') {
                SkipComment();
            } else if (c == '"') {
                ++m_At;
                // A backslash is skipped together with the character after it, so an escaped quote
                // does not end the string. This can carry the position past the end of the text.
                while (m_At < size && m_Text[m_At] != '"')
                    m_At += m_Text[m_At] == '\\' ? 2 : 1;
                ++m_At;
            } else if (IsSeparator(c)) {
                ++m_At;
            } else if (c == '{' || c == '}' || c == '[' || c == ']') {
                token = m_Text.substr(m_At++, 1);
                return true;
            } else {
                const std::size_t start = m_At;
                // A word also ends at a brace, bracket, quote or '#', so "Shape{" gives two
                // tokens. Its first character has passed the tests above, so at least one is
                // consumed and the loop moves on.
                while (m_At < size && !IsSeparator(m_Text[m_At]) && !std::strchr("{}[]#\"", m_Text[m_At]))
                    ++m_At;
                token = m_Text.substr(start, m_At - start);
                return true;
            }
        }
        // Brings the position back from beyond the end, where an unfinished string may have left
        // it; List would otherwise ask for a substring starting outside the text.
        m_At = size;
        return false;
    }

    // The text of a list whose '[' was the last token, up to its ']' (or
    // the end of the text), which is passed.
    std::string_view List()
    {
        const std::size_t start = m_At;
        while (m_At < m_Text.size() && m_Text[m_At] != ']') {
            // A ']' inside a comment does not end the list. The comment stays in the returned
            // text, where Numbers skips it.
            if (m_Text[m_At] == '#')
                SkipComment();
            else
                ++m_At;
        }
        const std::string_view list = m_Text.substr(start, m_At - start);
        if (m_At < m_Text.size())
            ++m_At;
        return list;
    }

private:
    static bool IsSeparator(char c)
    {
        // VRML treats commas as blank space, so they are listed with the blanks.
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '\v' || c == '\f' || c == '\0';
    }
    void SkipComment()
    {
        // Stops on the line end without taking it; the callers then handle it as an ordinary
        // character.
        while (m_At < m_Text.size() && m_Text[m_At] != '\n' && m_Text[m_At] != '\r')
            ++m_At;
    }

    std::string_view m_Text;
    std::size_t m_At = 0;
};

// The placement of a VRML 2 Transform node: p' = m p + t, rows of m.
struct Placement {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};
    // A shortcut for Then and Apply. It may be true only while m and t are the unit values, since
    // both skip the arithmetic when it is set.
    bool identity = true;

    static Placement Translation(const double v[3])
    {
        Placement p;
        for (int i = 0; i < 3; ++i)
            p.t[i] = v[i];
        // Compared exactly: even a tiny shift counts as a movement.
        p.identity = v[0] == 0 && v[1] == 0 && v[2] == 0;
        return p;
    }
    static Placement Scale(const double v[3])
    {
        Placement p;
        for (int i = 0; i < 3; ++i)
            p.m[i][i] = v[i];
        p.identity = v[0] == 1 && v[1] == 1 && v[2] == 1;
        return p;
    }
    // Axis and angle (radians); an axis of zero length turns nothing.
    static Placement Rotation(const double r[4])
    {
        Placement p;
        // The axis may have any length, so it is normalised first; dividing by a zero length is
        // avoided by the return below.
        const double n = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (n == 0 || r[3] == 0)
            return p;
        const double x = r[0] / n, y = r[1] / n, z = r[2] / n;
        const double c = std::cos(r[3]), s = std::sin(r[3]), k = 1 - c;
        // The usual axis-angle matrix. A quarter turn about (0,0,1) has c = 0, s = 1, k = 1 and
        // rows (0,-1,0), (1,0,0), (0,0,1), which takes (1,0,0) to (0,1,0).
        const double m[3][3] = {{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                                {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                                {z * x * k - y * s, z * y * k + x * s, c + z * z * k}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p.m[i][j] = m[i][j];
        p.identity = false;
        return p;
    }
    // this, then after: after * this.
    Placement Then(const Placement& after) const
    {
        if (identity)
            return after;
        if (after.identity)
            return *this;
        // Putting m p + t into the later placement gives after.m m p + after.m t + after.t, hence
        // the earlier shift is also turned and scaled. Order matters: scaling 3 by 2 and then
        // shifting by 1 gives 7, the reverse gives 8.
        Placement p;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                p.m[i][j] = after.m[i][0] * m[0][j] + after.m[i][1] * m[1][j] + after.m[i][2] * m[2][j];
            p.t[i] = after.m[i][0] * t[0] + after.m[i][1] * t[1] + after.m[i][2] * t[2] + after.t[i];
        }
        p.identity = false;
        return p;
    }
    void Apply(std::vector<float>& points) const
    {
        if (identity)
            return;
        for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
            // All three coordinates are copied before the first is overwritten, because each row
            // needs the old values. The sums are done in double and rounded to float once.
            const double x = points[i], y = points[i + 1], z = points[i + 2];
            for (int r = 0; r < 3; ++r)
                points[i + static_cast<std::size_t>(r)] =
                    static_cast<float>(m[r][0] * x + m[r][1] * y + m[r][2] * z + t[r]);
        }
    }
};

// The placement of the Transform node whose '{' is the next token: its
// fields at its own level, wherever they stand among its children:
// T x C x R x SR x S x -SR x -C.
Placement TransformFields(VrmlTokens tokens)
{
    // The tokeniser is taken by value, so reading ahead to the closing brace leaves the caller at
    // the '{' and the children are still read there.
    std::string_view token;
    if (!tokens.Next(token) || token != "{")
        return Placement();
    double translation[3] = {0, 0, 0}, centre[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    double rotation[4] = {0, 0, 1, 0}, orientation[4] = {0, 0, 1, 0};
    // Starts at 1 for the brace just read. Only names at depth 1 are fields of this node; those of
    // nested nodes, including inner Transforms, lie deeper and are passed over.
    long depth = 1;
    // Reads up to n values over the defaults. A word that is not a finite number raises a syntax
    // error; if the text ends early, the remaining defaults stand.
    auto numbers = [&](double* out, int n) {
        for (int k = 0; k < n && tokens.Next(token); ++k) {
            std::string_view rest = token;
            double v;
            if (!TextLineReader::ReadDouble(rest, v) || !std::isfinite(v))
                throw E_SyntaxError();
            out[k] = v;
        }
    };
    while (depth > 0 && tokens.Next(token)) {
        if (token == "{" || token == "[") {
            ++depth;
        } else if (token == "}" || token == "]") {
            --depth;
        } else if (depth == 1) {
            if (token == "translation")
                numbers(translation, 3);
            else if (token == "center")
                numbers(centre, 3);
            else if (token == "scale")
                numbers(scale, 3);
            else if (token == "rotation")
                numbers(rotation, 4);
            else if (token == "scaleOrientation")
                numbers(orientation, 4);
        }
    }
    const double minusCentre[3] = {-centre[0], -centre[1], -centre[2]};
    // The same axis with the opposite angle undoes the scale orientation, so the scale acts along
    // the turned axes.
    double back[4] = {orientation[0], orientation[1], orientation[2], -orientation[3]};
    // Then applies its steps from left to right, so the chain is the matrix product read
    // backwards. With centre (1,0,0) and scale 2, the point (1,0,0) goes to 0, 0 and back to 1,
    // while (2,0,0) goes to 1, 2 and then 3.
    return Placement::Translation(minusCentre)
        .Then(Placement::Rotation(back))
        .Then(Placement::Scale(scale))
        .Then(Placement::Rotation(orientation))
        .Then(Placement::Rotation(rotation))
        .Then(Placement::Translation(centre))
        .Then(Placement::Translation(translation));
}

// Whether a VRML 1 or Inventor text holds a node that moves what follows it
// (a node name followed by its '{').
bool HasVrml1Placement(std::string_view text)
{
    // Tokens rather than a text search, so a node name inside a comment or a quoted string does
    // not count. In "DEF Scale Cube {" the word before the brace is Cube, so that does not count
    // either.
    VrmlTokens tokens(text);
    std::string_view token, previous;
    while (tokens.Next(token)) {
        if (token == "{")
            for (const char* node : {"Transform", "Translation", "Rotation", "Scale", "MatrixTransform",
                                     "RotationXYZ", "ResetTransform"})
                if (previous == node)
                    return true;
        previous = token;
    }
    return false;
}

void AppendMeshes(TableSimpleOf<GPolyhedron>& result, TableSimpleOf<GPolyhedron>* meshes)
{
    // Takes over the table as well as its meshes: the table is emptied and deleted, and the caller
    // must not use it again. Null is accepted and adds nothing.
    if (!meshes)
        return;
    for (unsigned long i = 0; i < meshes->m_Count; ++i)
        result.RecordNewElm_I(meshes->GetAt(i));
    meshes->Clear();
    delete meshes;
}

struct PositionKey {
    float x, y, z;
    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PositionHash {
    std::size_t operator()(const PositionKey& k) const
    {
        // memcpy reads the bits of the floats without breaking the aliasing rules. Three different
        // multipliers keep points with swapped coordinates from regularly sharing a hash.
        uint32_t a, b, c;
        std::memcpy(&a, &k.x, 4);
        std::memcpy(&b, &k.y, 4);
        std::memcpy(&c, &k.z, 4);
        return (std::size_t(a) * 73856093u) ^ (std::size_t(b) * 19349663u) ^ (std::size_t(c) * 83492791u);
    }
};

// Gives every vertex of the meshes the colour of the list point at its
// position: the meshes were built from those points, so each vertex lies on
// one of them.
void ColourMeshes(TableSimpleOf<GPolyhedron>& meshes, const std::vector<float>& points,
                  const std::vector<double>& colours)
{
    // Maps a position to the number of its point. emplace keeps an existing entry, so where
    // several points coincide the first one's colour is used.
    std::unordered_map<PositionKey, std::size_t, PositionHash> at;
    for (std::size_t i = 0; i + 2 < points.size(); i += 3)
        at.emplace(PositionKey{points[i], points[i + 1], points[i + 2]}, i / 3);
    for (unsigned long m = 0; m < meshes.m_Count; ++m) {
        GPolyhedron* mesh = meshes.GetAt(m);
        for (TableIteratorOf<GVertex1> it = mesh->m_Vertices.First(); it != mesh->m_Vertices.End(); ++it) {
            // The vertex is converted back to float because the keys are floats and are compared
            // exactly. A vertex without a match keeps the colour it has.
            GVertex1* v = *it;
            const auto found =
                at.find({static_cast<float>(v->x), static_cast<float>(v->y), static_cast<float>(v->z)});
            if (found == at.end())
                continue;
            // Point 4 has its colour at entries 12 to 14. The colour list must therefore be at
            // least as long as the point list; ReadVrml2 checks that the two sizes are equal.
            const std::size_t c = 3 * found->second;
            v->color.SetRGB(static_cast<float>(colours[c]), static_cast<float>(colours[c + 1]),
                            static_cast<float>(colours[c + 2]));
        }
        mesh->m_Type = GPolyhedron::TypeColours;
    }
}

TableSimpleOf<GPolyhedron>* Build(const void* points, bool doubles, std::size_t pointCount,
                                  const std::vector<int32_t>& triangles, Thermometer* progress, float tolerance)
{
    // ReadGlPoly needs a variable for this number, but it is not passed on. The doubles flag must
    // match what points refers to: ReadVrml1 passes doubles and ReadVrml2 passes floats.
    long suppressed = 0;
    return GPolyhedron::ReadGlPoly(points, doubles ? 1 : 0, static_cast<long>(pointCount), triangles.data(), 1,
                                   static_cast<long>(triangles.size() / 3), false,
                                   static_cast<const char16_t*>(nullptr), suppressed, progress, tolerance);
}

// A DEF name as VRML accepts it: characters that would end the name or
// change the file's structure become '_'.
std::string NodeName(const VtnString& name)
{
    std::string out = name.ToUtf8();
    for (char& c : out) {
        // The comparison needs an unsigned value: bytes above 0x7F, as in UTF-8 letters, would be
        // negative in a signed char and be taken for control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || std::strchr("\"'#,.[]\\{}", c))
            c = '_';
    }
    // A name may not begin with a digit or a sign, nor be empty: "2 parts" becomes "2_parts" and
    // then "_2_parts".
    if (out.empty() || (out[0] >= '0' && out[0] <= '9') || out[0] == '+' || out[0] == '-')
        out.insert(out.begin(), '_');
    return out;
}

std::string QuotedUrl(const std::string& name)
{
    std::string out;
    for (char c : name) {
        // Without the backslash a quote in the name would end the string early. Line ends are
        // dropped instead of escaped.
        if (c == '"' || c == '\\')
            out += '\\';
        if (c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

}  // namespace

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadVrml(VtnString path, Thermometer* progress)
{
    // The first line alone decides, and at most 99 characters of it. The reader lives in its own
    // block, so it is gone before the chosen import opens the path again. An unknown header gives
    // null, not an exception.
    std::string first;
    {
        TextLineReader text(path);
        std::string_view line;
        if (text.Next(line))
            first = std::string(line.substr(0, 99));
    }
    if (Contains(first, "VRML V1.") || Contains(first, "nventor V2.") || Contains(first, "NVENTOR V2."))
        return ReadVrml1(path, progress);
    if (Contains(first, "VRML V2."))
        return ReadVrml2(path, progress);
    return nullptr;
}

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadVrml1(VtnString path, Thermometer* progress)
{
    // Fails in two ways: placement nodes raise an exception, while a failure during the import
    // itself gives null. The check comes before the table is allocated, so that throw leaves
    // nothing to free.
    TextLineReader text(path);
    // This reader takes the lists as they stand: parts that placement nodes
    // move would come back misplaced, so such a file is refused.
    if (HasVrml1Placement(text.Text()))
        throw E_Exception("This VRML 1 or Inventor file places its parts with transformation nodes, "
                          "which the import cannot apply: the file was not read.");
    TableSimpleOf<GPolyhedron>* result = new TableSimpleOf<GPolyhedron>;
    try {
        ThermProgress therm(progress, VtnString("Reading ascii VRML file..."), 100);
        const std::string_view all = text.Text();
        std::vector<double> points;
        std::string_view line;
        while (text.Next(line)) {
            // The lines are views into the same text as all, so subtracting the pointers gives the
            // line's offset in the whole file.
            const std::size_t lineStart = static_cast<std::size_t>(line.data() - all.data());
            if (Contains(line, "Coordinate3") || Contains(line, "VertexProperty")) {
                points.clear();
                // The list opens at the first "point [" or "vertex [" from
                // this line on.
                std::size_t at = std::string::npos;
                // The keyword found earliest in the text wins, not the one that is first in this
                // list. The search runs on past the current line, since the list may open further
                // down.
                for (const char* key : {"point [", "point  [", "vertex ["}) {
                    const std::size_t k = all.find(key, lineStart);
                    if (k != std::string::npos && k < at)
                        at = k;
                }
                // No list follows anywhere, so reading ends here and the meshes collected so far
                // are returned.
                if (at == std::string::npos)
                    break;
                std::size_t end = 0;
                const std::string_view list = ListAt(all, at, end);
                // One point per comma-separated item; an item without its
                // three numbers keeps those of the item before.
                double last[3] = {0.0, 0.0, 0.0};
                // For "1 2 3, 7" the points are (1,2,3) and (7,2,3), as the second item replaces
                // only its first number.
                std::size_t start = 0;
                for (;;) {
                    std::size_t comma = list.find(',', start);
                    const bool final = comma == std::string_view::npos;
                    const std::string_view item = list.substr(start, final ? std::string_view::npos : comma - start);
                    const std::vector<double> v = Numbers(item);
                    for (std::size_t k = 0; k < 3 && k < v.size(); ++k)
                        last[k] = v[k];
                    bool empty = true;
                    for (char c : item)
                        empty = empty && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
                    // A final item of blanks is what follows a trailing comma and adds no point.
                    // An empty item between two commas does count, and repeats the point before
                    // it, which keeps the numbering of the later points.
                    if (!final || !empty)
                        for (double c : last)
                            points.push_back(static_cast<float>(c));
                    if (final)
                        break;
                    start = comma + 1;
                }
                // Goes on behind the ']' so that the lines of a long list are not searched for
                // keywords.
                text.SkipTo(end);
                continue;
            }
            const std::size_t index = line.find("coordIndex [");
            if (index != std::string_view::npos) {
                const std::size_t from = lineStart + index;
                std::size_t end = 0;
                const std::string_view list = ListAt(all, from, end);
                std::vector<int32_t> triangles;
                Faces(list, triangles);
                // The coordinates stay for later index lists, as the scene's
                // state keeps them until the next coordinate node.
                AppendMeshes(*result, Build(points.data(), true, points.size() / 3, triangles, progress, 0.0f));
                text.SkipTo(end);
            }
        }
    } catch (...) {
        // Any failure of the import (a cancel, a failed rebuild) gives no
        // table, never a partial one.
        DestroyTable(result, 1);
        return nullptr;
    }
    return result;
}

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadVrml2(VtnString path, Thermometer* progress)
{
    // The views held by the tokeniser refer to this reader's text, so it must live as long as
    // tokens. Unlike ReadVrml1, a failure here frees the table and passes the exception on.
    TextLineReader text(path);
    TableSimpleOf<GPolyhedron>* result = new TableSimpleOf<GPolyhedron>;
    try {
        ThermProgress therm(progress, VtnString("Reading ascii VRML file..."), 100);
        VrmlTokens tokens(text.Text());
        std::vector<float> points;
        std::vector<double> colours;
        std::string_view token;
        // Words since "geometry": 1 after it, 2 after its DEF, 3 after the
        // DEF's name; a face-set node opens when "IndexedFaceSet" follows.
        int afterGeometry = 0;
        // The Transform nodes around the current token: the brace depth
        // their '{' opened, and the placement of what they hold.
        std::vector<std::pair<long, Placement>> placed;
        long depth = 0;
        bool transformNext = false;
        Placement transform;
        while (tokens.Next(token)) {
            if (token == "{") {
                ++depth;
                if (transformNext) {
                    // The stack holds complete placements: the node's own comes first and then
                    // that of its surroundings. An inner shift of (1,0,0) inside an outer scale of
                    // 2 puts the inner origin at (2,0,0).
                    const Placement outer = placed.empty() ? Placement() : placed.back().second;
                    placed.emplace_back(depth, transform.Then(outer));
                    transformNext = false;
                }
            } else if (token == "}") {
                // Compared before depth is lowered, because the entry was stored with the depth
                // its own '{' had reached.
                if (!placed.empty() && placed.back().first == depth)
                    placed.pop_back();
                --depth;
            } else if (token == "Transform") {
                // Works on a copy of tokens; the placement is held until the node's '{' arrives in
                // this loop.
                transform = TransformFields(tokens);
                transformNext = true;
            }
            if (token == "geometry") {
                afterGeometry = 1;
                continue;
            }
            // Evaluated before the state moves on. In "geometry DEF Hull IndexedFaceSet" the state
            // goes 1, 2, 3, so the last word is accepted; any other word in between resets it to
            // 0.
            const bool faceSet = token == "IndexedFaceSet" && (afterGeometry == 1 || afterGeometry == 3);
            afterGeometry = afterGeometry == 1 && token == "DEF" ? 2 : afterGeometry == 2 ? 3 : 0;
            if (!faceSet)
                continue;
            // The node runs from its '{' to the brace that closes it, however
            // its text is cut into lines.
            enum { None, Points, Colours, Indices } pending = None;
            // Counts from the face set's own brace and hides the outer depth. The inner loop takes
            // both the opening and the closing brace of the node, so the outer count stays
            // balanced.
            long depth = 0;
            bool opened = false;
            // The loop must not stop before the '{' has been seen, since depth is still 0 then.
            while ((!opened || depth > 0) && tokens.Next(token)) {
                if (token == "{") {
                    ++depth;
                    opened = true;
                } else if (token == "}") {
                    --depth;
                } else if (token == "Coordinate") {
                    pending = Points;
                } else if (token == "Color") {
                    pending = Colours;
                } else if (token == "coordIndex") {
                    // Lists of other fields are passed over: a texture's list follows the word
                    // TextureCoordinate, which is not Coordinate, so nothing is pending at its
                    // bracket.
                    pending = Indices;
                } else if (token == "[" && pending != None) {
                    const std::string_view list = tokens.List();
                    if (pending == Points) {
                        const std::vector<double> v = Numbers(list);
                        // Drops an incomplete last point: of 7 numbers, 6 are kept.
                        points.assign(v.begin(), v.end() - static_cast<long>(v.size() % 3));
                    } else if (pending == Colours) {
                        colours = Numbers(list);
                        colours.resize(colours.size() - colours.size() % 3);
                    } else {
                        std::vector<int32_t> triangles;
                        Faces(list, triangles);
                        // The points where the enclosing Transform nodes place them.
                        std::vector<float> where = points;
                        // The back of the stack already includes the outer nodes, so one Apply is
                        // enough. It works on a copy, leaving the points as the file lists them.
                        if (!placed.empty())
                            placed.back().second.Apply(where);
                        TableSimpleOf<GPolyhedron>* meshes =
                            Build(where.data(), false, where.size() / 3, triangles, progress, 0.00001f);
                        // Equal sizes mean one colour per point. The placed points are passed, not
                        // the original ones, because the vertices are looked up by where they
                        // ended up. The colours are used once.
                        if (!colours.empty() && colours.size() == where.size()) {
                            ColourMeshes(*meshes, where, colours);
                            colours.clear();
                        }
                        AppendMeshes(*result, meshes);
                    }
                    pending = None;
                }
            }
        }
    } catch (...) {
        DestroyTable(result, 1);
        throw;
    }
    return result;
}

long GPolyhedron::SaveVrml2(VtnString path, short mode, Thermometer* progress, VtnString name)
{
    if (m_TextureMaps.m_Count > 0) {
        // One shape per photograph, appended after the first.
        TableSimpleOf<GPolyhedron>* pieces = TextureSplit();
        long result = 0;
        try {
            // Just the first piece uses the caller's mode; the others append, otherwise each would
            // replace the one before it. The first nonzero result ends the loop.
            for (unsigned long i = 0; pieces && i < pieces->m_Count && result == 0; ++i)
                result = pieces->GetAt(i)->WriteVrml2Shape(path, i == 0 ? mode : 1, progress, name,
                                                           pieces->GetAt(i)->m_Texture != nullptr);
        } catch (...) {
            // The pieces belong to this method and are freed on both ways out.
            DestroyTable(pieces, 1);
            throw;
        }
        DestroyTable(pieces, 1);
        return result;
    }
    // One writer serves both forms: the texture decides what it writes.
    return SaveVrml2Textured(path, mode, progress, name);
}

long GPolyhedron::SaveVrml2Textured(VtnString path, short mode, Thermometer* progress, VtnString name)
{
    return WriteVrml2Shape(path, mode, progress, name, false);
}

long GPolyhedron::WriteVrml2Shape(VtnString path, short mode, Thermometer* progress, VtnString name, bool photo)
{
    // Mode 0 creates the file, mode 1 appends another shape to it; any other value is refused
    // before the file is opened.
    if (mode != 0 && mode != 1)
        throw E_InconsistentValue();
    const bool textured = m_Texture != nullptr;
    const bool colours = (m_Type & TypeColours) != 0;
    const unsigned long vertexCount = m_Vertices.GetCount();
    const unsigned long triangleCount = m_Triangles.GetCount();
    TextLineWriter out(path, mode == 0 ? TextLineWriter::Create : TextLineWriter::Append);
    ThermProgress therm(progress, VtnString("Writing ascii VRML 2 file..."),
                        static_cast<unsigned int>(vertexCount + triangleCount));
    unsigned long step = 0;
    auto advance = [&]() {
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    };
    // The header must be the first line of the file and occur once, so an appended shape leaves it
    // out. ReadVrml recognises the format by this line.
    if (mode == 0)
        out.Text("#VRML V2.0 utf8\n#\n# Written by the Vtncore80 mesh library (Ostrandel)");
    out.Text("\n\nDEF ").Text(NodeName(name)).Text("\nShape {\n");
    std::string image;
    if (!colours) {
        if (textured) {
            // The url and the image copy further down use the same name, so the two have to be
            // kept in step.
            image = TextureBaseName(m_Texture->m_SourceFile.ToUtf8());
            out.Text(" appearance Appearance {\n  material Material {\n  }\n");
            out.Text("  texture ImageTexture {\n   url [\"").Text(QuotedUrl(image)).Text("\"]\n");
            out.Text("   repeatS TRUE\n   repeatT TRUE\n  }\n }\n");
        } else {
            out.Text(" appearance Appearance {\n  material Material {\n }\n  }\n");
        }
    }
    if (textured)
        CopyTextureImage(*m_Texture, std::filesystem::path(path.ToUtf8()).parent_path().string(), image);
    out.Text(" geometry IndexedFaceSet {\n  coord Coordinate {\n   point [\n");
    unsigned long i = 0;
    for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it, ++i) {
        const GVertex1& v = **it;
        out.Text("    ").Num15(v.x).Char(' ').Num15(v.y).Char(' ').Num15(v.z);
        // A comma follows every point except the last.
        out.Text(i + 1 < vertexCount ? ",\n" : "\n");
        advance();
    }
    out.Text("   ]\n  }\n");
    if (colours) {
        out.Text("  color Color {\n   color [\n");
        i = 0;
        // Goes through the vertices in the same order as the point list, so that entry n of both
        // belongs to the same vertex. Progress is not advanced here, because the total counts each
        // vertex once.
        for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it, ++i) {
            float r = 0, g = 0, b = 0;
            (*it)->color.GetRGB(r, g, b);
            out.Format(textured ? "    %.3g, %.3g, %.3g" : "    %.3g %.3g %.3g", static_cast<double>(r),
                       static_cast<double>(g), static_cast<double>(b));
            out.Text(i + 1 < vertexCount ? ",\n" : "\n");
        }
        out.Text("   ]\n  }\n  colorPerVertex TRUE\n");
    }
    if (textured) {
        out.Text("  texCoord TextureCoordinate {\n   point [\n");
        i = 0;
        for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it, ++i) {
            float u, t;
            DecodeTextureCoord(**it, photo, u, t);
            out.Text("    ").Num15(u).Char(' ').Num15(t).Text(i + 1 < vertexCount ? ",\n" : "\n");
        }
        out.Text("   ]\n  }\n");
    }
    bool open = false;
    // Writes the triangles under the given heading. The indices are the vertices' own m_Index,
    // which must equal their position in the vertex table, because the lists above are written in
    // that order.
    auto indexList = [&](const char* head) {
        out.Text(head);
        unsigned long k = 0;
        for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it, ++k) {
            const GTriangle1* t = *it;
            // A missing neighbour means a border edge; one is enough to mark the whole mesh as
            // open.
            open = open || !t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2];
            out.Text("   ")
                .Int(static_cast<long>(t->m_Vertex[0]->m_Index))
                .Text(", ")
                .Int(static_cast<long>(t->m_Vertex[1]->m_Index))
                .Text(", ")
                .Int(static_cast<long>(t->m_Vertex[2]->m_Index))
                .Text(k + 1 < triangleCount ? ", -1,\n" : ", -1\n");
            // True for "coordIndex" and false for "colorIndex", whose third letter is 'l', so the
            // triangles are counted once although they may be written twice.
            if (head[2] == 'c' && head[3] == 'o' && head[4] == 'o')
                advance();
        }
        out.Text("   ]\n");
    };
    indexList("  coordIndex [\n");
    // Known only after the triangles have been visited, hence its place after the list. VRML
    // assumes solid by default, which lets a viewer leave out back faces; an open surface would
    // then vanish when seen from behind.
    if (open)
        out.Text("  solid FALSE\n");
    // Colours are stored per vertex in vertex order, so the colour indices are the same as the
    // corner indices.
    if (colours)
        indexList("  colorIndex [\n");
    out.Text(" }\n}\n");
    out.Close();
    return 0;
}

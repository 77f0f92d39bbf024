/*
 * Turns the text of an OBJ file into a soup of triangles, one group at a time, in two passes over
 * the same text. Construction reads the vertex and texture lines block by block, large blocks on
 * several workers, merges the results in file order and rewinds. Each NextGroup call then carries
 * on where the last one stopped and sends facet lines to Facet, which resolves the indices and
 * asks Corner for the soup vertices. GiveTexture uses the material of the group read last, so it
 * belongs before the next NextGroup call.
 */
#include "core/mesh/ObjFacetReader.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/VtnTaskBatch.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnReadNotes.h"
#include "core/texture/VtnTexture.h"
#include "platform/imagekit/VtnImage.h"

namespace {

namespace fs = std::filesystem;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsVertexLine(std::string_view line)
{
    return line.size() >= 2 && (line[0] == 'v' || line[0] == 'V') && IsBlank(line[1]);
}

bool IsTextureLine(std::string_view line)
{
    return line.size() >= 2 && (line[0] == 'v' || line[0] == 'V') && (line[1] == 't' || line[1] == 'T');
}

bool IsGroupLine(std::string_view line)
{
    return !line.empty() && (line[0] == 'g' || line[0] == 'G');
}

// s or t of a texture coordinate: the value times 32767 toward zero, kept
// within 16 bits.
int16_t EncodeOwn(double value)
{
    // 0.5 gives 16383.5 and is stored as 16383; 1.0 gives 32767, and so does anything larger, such
    // as 2.0.
    double s = value * 32767.0;
    // The negated test also catches NaN, which compares false with everything and would make the
    // cast below undefined; it ends up as -32768.
    if (!(s > -32768.0))
        s = -32768.0;
    if (s > 32767.0)
        s = 32767.0;
    return static_cast<int16_t>(s);
}

// A decimal index with an optional '-'; p is left after it.
long ReadIndex(const char* line, std::size_t size, std::size_t& p)
{
    bool negative = false;
    if (p < size && line[p] == '-') {
        negative = true;
        ++p;
    }
    long value = 0;
    while (p < size && IsDigit(line[p])) {
        // From 100000000000 on, further digits are consumed without being added, which bounds the
        // value and still leaves p after the whole number.
        if (value < 100000000000l)
            value = value * 10 + (line[p] - '0');
        ++p;
    }
    return negative ? -value : value;
}

// A relative index counts back from the last element defined before the
// facet; 0 or anything outside 1..total names nothing (0 returned).
long Resolve(long index, long before, long total)
{
    // With 10 elements before the facet, -1 gives 10, -10 gives 1 and -11 gives 0, which names
    // nothing. Positive indices are checked against the whole file, so a facet may name a vertex
    // defined after it.
    if (index < 0)
        index = before + 1 + index;
    return index >= 1 && index <= total ? index : 0;
}

std::string SecondToken(std::string_view line, std::size_t limit)
{
    std::string_view first = TextLineReader::FirstToken(line);
    // The pointer difference needs FirstToken to return a view into the line itself; it also
    // accounts for anything skipped before the first token.
    std::string_view rest = line.substr(static_cast<std::size_t>(first.data() - line.data()) + first.size());
    std::string_view second = TextLineReader::FirstToken(rest);
    return std::string(second.substr(0, limit));
}

bool IsAbsoluteName(const std::string& name)
{
    // Either a leading slash or a colon as second character, as in a drive letter.
    return (!name.empty() && name[0] == '/') || (name.size() >= 2 && name[1] == ':');
}

std::string Message(const char* format, long line, const char* second)
{
    char text[200];
    // The format must hold exactly one %ld. Only this part is bound by the buffer; the second text
    // is appended to the string afterwards.
    std::snprintf(text, sizeof text, format, line);
    return std::string(text) + second;
}

}  // namespace

namespace {

// The "v" and "vt" lines of one stretch of the file, which starts at a line
// start; parsed on a worker when the file is large.
class VertexLinesTask : public VtnThreadFunc {
public:
    VertexLinesTask(std::string_view text) : VtnThreadFunc(0.0f, nullptr), m_Text(text) {}

    // Writes nothing but the task's own members, so several stretches can be parsed at once and
    // merged later by the constructor of ObjFacetReader.
    void Run() override
    {
        std::size_t at = 0;
        const std::size_t size = m_Text.size();
        while (at < size) {
            std::size_t end = at;
            while (end < size && m_Text[end] != '\n' && m_Text[end] != '\r')
                ++end;
            const std::string_view line = m_Text.substr(at, end - at);
            // A CR LF pair counts as one line end and a lone CR as another form of it; counting
            // the pair twice would shift the line numbers in syntax errors.
            if (end < size && m_Text[end] == '\r' && end + 1 < size && m_Text[end + 1] == '\n')
                ++end;
            at = end < size ? end + 1 : end;
            ++m_Lines;
            // After the first bad line the rest is counted but no longer parsed, so m_BadLine
            // keeps the earliest one.
            if (m_BadLine)
                continue;
            if (IsVertexLine(line)) {
                std::string_view rest = line.substr(2);
                double v[3];
                if (!TextLineReader::ReadDouble(rest, v[0]) || !TextLineReader::ReadDouble(rest, v[1]) ||
                    !TextLineReader::ReadDouble(rest, v[2])) {
                    m_BadLine = m_Lines;
                    continue;
                }
                // Added only once three numbers have been read, so m_Positions holds whole
                // triples.
                m_Positions.insert(m_Positions.end(), v, v + 3);
            } else if (IsTextureLine(line)) {
                std::string_view rest = line.substr(2);
                double uv[2];
                if (!TextLineReader::ReadDouble(rest, uv[0]) || !TextLineReader::ReadDouble(rest, uv[1])) {
                    m_BadLine = m_Lines;
                    continue;
                }
                m_TexCoords.push_back(EncodeOwn(uv[0]));
                m_TexCoords.push_back(EncodeOwn(uv[1]));
            } else if (m_Library.empty() && TextLineReader::FirstToken(line) == "mtllib") {
                m_Library = SecondToken(line, 256);
            }
        }
    }

    // A view into the caller's block, which must stay in place until Run has ended.
    std::string_view m_Text;
    // Lets the merge turn a line number within a stretch into one within the file.
    long m_Lines = 0;
    long m_BadLine = 0;  // the first bad line within the stretch, from 1
    std::vector<double> m_Positions;
    std::vector<int16_t> m_TexCoords;
    std::string m_Library;
};

// Blocks below this size are read on the calling thread.
constexpr std::size_t ParallelSize = 8u << 20;
// The file is read in blocks of this size, each shared among the workers.
constexpr std::size_t BlockSize = 64u << 20;

}  // namespace

ObjFacetReader::ObjFacetReader(TextLineReader& text) : m_Text(text)
{
    const unsigned workers = VtnThreadFunc::SubmitGain() ? VtnThreadFunc::GetNbParallel() : 1;
    long lines = 0;
    std::string_view all;
    while (m_Text.NextBlock(all, BlockSize)) {
        // Stretches that end after a line feed, one per worker.
        std::vector<std::string_view> stretches;
        if (workers > 1 && all.size() >= ParallelSize) {
            std::size_t start = 0;
            for (unsigned k = 1; k < workers && start < all.size(); ++k) {
                // Looks for the first line feed at or after an even share: with 4 workers and a 64
                // MiB block the searches start at 16, 32 and 48 MiB. Without a further line feed,
                // the remainder stays one stretch.
                std::size_t cut = all.find('\n', all.size() * k / workers);
                if (cut == std::string_view::npos)
                    break;
                // A line longer than a share makes two searches find the same line feed; the
                // second would give an empty stretch.
                if (cut + 1 <= start)
                    continue;
                stretches.push_back(all.substr(start, cut + 1 - start));
                start = cut + 1;
            }
            stretches.push_back(all.substr(start));
        } else {
            stretches.push_back(all);
        }
        std::vector<std::unique_ptr<VertexLinesTask>> tasks;
        for (std::string_view stretch : stretches)
            tasks.push_back(std::make_unique<VertexLinesTask>(stretch));
        if (tasks.size() == 1) {
            tasks[0]->Run();
        } else {
            VtnRunTaskBatch(tasks);
        }
        for (const auto& task : tasks) {
            if (task->m_BadLine)
                throw E_SyntaxError(m_Text.Name(), static_cast<unsigned long>(lines + task->m_BadLine));
            lines += task->m_Lines;
        }
        // Merging in file order is what makes index n stand for the n-th vertex or texture line;
        // the first library named in the file wins.
        for (const auto& task : tasks) {
            const std::vector<double>& p = task->m_Positions;
            for (std::size_t i = 0; i + 2 < p.size(); i += 3)
                m_Soup.AddVertex(p[i], p[i + 1], p[i + 2]);
            m_TexCoords.insert(m_TexCoords.end(), task->m_TexCoords.begin(), task->m_TexCoords.end());
            if (m_MaterialLibrary.empty())
                m_MaterialLibrary = task->m_Library;
        }
    }
    // Taken before any facet is read, because Corner adds seam copies to the soup later and facet
    // indices must not reach those.
    m_VertexCount = m_Soup.VertexCount();
    // Without texture coordinates both arrays stay empty, which Corner takes as its sign to return
    // the plain vertex.
    if (!m_TexCoords.empty()) {
        m_Variant.assign(static_cast<std::size_t>(m_VertexCount), -1);
        m_VariantTex.assign(static_cast<std::size_t>(m_VertexCount), -1);
    }
    m_Text.Rewind();
}

// Maps a checked vertex number (from 1) and texture number (from 1, or 0 for none) to a soup index
// (from 0). The arrays live as long as the reader, so groups share vertices and copies.
long ObjFacetReader::Corner(long vertex, long texture)
{
    // Per vertex: -1 unused, 0 used without texture, else the texture
    // coordinate its soup vertex m_Variant carries. A vertex takes the
    // coordinates of its first textured use itself; only a vertex met with
    // another coordinate (a seam) gets a copy.
    const std::size_t v = static_cast<std::size_t>(vertex - 1);
    if (m_VariantTex.empty())
        return vertex - 1;
    if (texture <= 0) {
        // Records an untextured use, so that a later textured one makes a copy instead of changing
        // this vertex. A vertex that already carries coordinates keeps them.
        if (m_VariantTex[v] < 0)
            m_VariantTex[v] = 0;
        return vertex - 1;
    }
    // Only the last coordinate is remembered. Vertex 5 used with textures 2, 3, 3 gives soup
    // vertex 4, then a new copy, then that copy again; going back to texture 2 makes another copy.
    if (m_VariantTex[v] == texture)
        return m_Variant[v];
    const int16_t s = m_TexCoords[2 * static_cast<std::size_t>(texture - 1)];
    const int16_t t = m_TexCoords[2 * static_cast<std::size_t>(texture - 1) + 1];
    long index;
    if (m_VariantTex[v] < 0) {
        index = vertex - 1;
        GVertex1& own = m_Soup.Vertex(index);
        own.u = s;
        own.v = t;
    } else {
        // Copying the whole vertex keeps its position and other data; only the texture coordinates
        // differ.
        GVertex1 copy(m_Soup.Vertex(vertex - 1));
        copy.u = s;
        copy.v = t;
        index = m_Soup.AddVertex(copy);
    }
    m_Variant[v] = static_cast<int32_t>(index);
    m_VariantTex[v] = static_cast<int32_t>(texture);
    return index;
}

// Parses all corners first and decides afterwards, so a facet is either added whole or rejected
// with a message. The counts of lines before it serve to resolve its relative indices.
void ObjFacetReader::Facet(const char* line, std::size_t size, long lineNumber, long verticesBefore,
                           long texturesBefore)
{
    // A member reused for each facet, so its storage need not be allocated per line.
    std::vector<long>& vertex = m_Corners;
    vertex.clear();
    long texture[3] = {0, 0, 0};
    int vertexCount = 0;
    int textureCount = 0;
    bool badVertex = false;
    const long textureTotal = static_cast<long>(m_TexCoords.size() / 2);
    // Starts after the facet letter.
    std::size_t p = 1;
    while (p < size) {
        // Anything that cannot start a number is stepped over; a minus sign counts only with a
        // digit right behind it.
        if (!IsDigit(line[p]) && !(line[p] == '-' && p + 1 < size && IsDigit(line[p + 1]))) {
            ++p;
            continue;
        }
        const long raw = ReadIndex(line, size, p);
        const long resolved = Resolve(raw, verticesBefore, m_VertexCount);
        badVertex = badVertex || resolved == 0;
        vertex.push_back(resolved);
        ++vertexCount;
        // Drops what else is attached to the number, up to a blank or slash, so that the .0 of 5.0
        // does not become a corner of its own.
        while (p < size && !IsBlank(line[p]) && line[p] != '/')
            ++p;
        if (p < size && line[p] == '/') {
            ++p;
            // 0 means no index was written, as in 5//7, and leaves the facet untextured; -1 means
            // one was written that names nothing, and can reject a triangle.
            long t = 0;
            if (p < size && (IsDigit(line[p]) || (line[p] == '-' && p + 1 < size && IsDigit(line[p + 1])))) {
                const long rawTexture = ReadIndex(line, size, p);
                t = Resolve(rawTexture, texturesBefore, textureTotal);
                if (t == 0)
                    t = -1;  // names no texture coordinate
            }
            if (textureCount < 3)
                texture[textureCount] = t;
            ++textureCount;
            // Skips the rest of the corner, so the 7 of 5/2/7 is not taken for another vertex.
            while (p < size && !IsBlank(line[p]))
                ++p;
        }
    }
    if (vertexCount < 3) {
        m_Soup.Reject(Message("At line number %ld the facet is inconsistent: more than 4 verticies !\n", lineNumber,
                              "It has been suppressed from the polyhedron\n\n"));
        return;
    }
    if (badVertex) {
        m_Soup.Reject(Message("At line number %ld the vertex do not belongs to the table of points!\n", lineNumber,
                              "This facet has been suppressed from the polyhedron\n\n"));
        return;
    }
    if (vertexCount >= 4) {
        // Quadrangles and larger polygons as fans around their first corner,
        // as real files hold faces of many corners.
        const long a = Corner(vertex[0], 0);
        long b = Corner(vertex[1], 0);
        for (int k = 2; k < vertexCount; ++k) {
            const long c = Corner(vertex[static_cast<std::size_t>(k)], 0);
            m_Soup.AddTriangle(a, b, c);
            b = c;
        }
        return;
    }
    // Needs a slash on all three corners and texture lines in the file; otherwise unresolved
    // texture indices are ignored and the triangle is read without texture.
    const bool textured = textureCount == 3 && textureTotal > 0;
    if (textured && (texture[0] < 0 || texture[1] < 0 || texture[2] < 0)) {
        m_Soup.Reject(Message("At line number %ld the texture coordinate do not belongs to the table of texture "
                              "coordinates!\n",
                              lineNumber, "This facet has been suppressed from the polyhedron\n\n"));
        return;
    }
    // One corner without a texture index makes the whole triangle untextured.
    if (!textured || texture[0] == 0 || texture[1] == 0 || texture[2] == 0) {
        m_Soup.AddTriangle(Corner(vertex[0], 0), Corner(vertex[1], 0), Corner(vertex[2], 0));
        return;
    }
    // Corner may append a vertex, and C++ leaves the order of evaluating arguments open; separate
    // statements fix the order in which copies enter the soup.
    const long a = Corner(vertex[0], texture[0]);
    const long b = Corner(vertex[1], texture[1]);
    const long c = Corner(vertex[2], texture[2]);
    m_Soup.AddTriangle(a, b, c);
}

// Repeats until a group yields a triangle or a rejected facet, so empty groups are passed over. A
// group with only rejected facets is still returned, which lets the caller see them.
bool ObjFacetReader::NextGroup(bool groups)
{
    std::string_view line;
    while (m_Text.Position() < m_Text.Size()) {
        // Only the faces are cleared: the vertices serve the whole file, and later groups refer to
        // them by index.
        m_Soup.ClearFaces();
        m_Material.clear();
        while (m_Text.Next(line)) {
            if (IsVertexLine(line)) {
                // Runs on across calls, since reading resumes where the last group ended;
                // restarting it would resolve relative indices wrongly.
                ++m_VerticesBefore;
                continue;
            }
            if (IsTextureLine(line)) {
                ++m_TexturesBefore;
                continue;
            }
            // Every group line ends the group before it.
            if (groups && IsGroupLine(line))
                break;
            if (line.size() >= 2 && (line[0] == 'f' || line[0] == 'F') && IsBlank(line[1]))
                Facet(line.data(), line.size(), m_Text.Line(), m_VerticesBefore, m_TexturesBefore);
            else if (m_Material.empty() && TextLineReader::FirstToken(line) == "usemtl")
                m_Material = SecondToken(line, 256);
        }
        if (m_Soup.TriangleCount() > 0 || m_Soup.Rejected() > 0)
            return true;
    }
    return false;
}

void ObjFacetReader::GiveTexture(TableSimpleOf<GPolyhedron>* meshes) const
{
    if (!meshes || meshes->m_Count == 0 || m_TexCoords.empty() || m_MaterialLibrary.empty() || m_Material.empty())
        return;
    const fs::path folder = fs::path(m_Text.Name().ToUtf8()).parent_path();
    // Relative names of both the library and the image are taken from the folder of the OBJ file.
    const std::string library = IsAbsoluteName(m_MaterialLibrary) ? m_MaterialLibrary
                                                                  : (folder / m_MaterialLibrary).string();
    std::string image;
    try {
        TextLineReader material{VtnString(library.c_str())};
        std::string_view line;
        const std::string wanted = "newmtl " + m_Material;
        bool inside = false;
        while (material.Next(line)) {
            if (!inside) {
                // Compares the whole line, so the name must follow after one space with nothing
                // behind it.
                inside = line == wanted;
                continue;
            }
            const std::string_view keyword = TextLineReader::FirstToken(line);
            if (keyword == "newmtl")
                break;
            if (keyword == "map_Ka" || keyword == "map_Kd") {
                // Takes everything after the keyword and one separator, so that file names with
                // blanks stay whole.
                std::string_view rest = line.substr(static_cast<std::size_t>(keyword.data() - line.data()) +
                                                    keyword.size());
                if (!rest.empty())
                    rest.remove_prefix(1);
                image = std::string(rest);
                break;
            }
        }
    } catch (const E_FileError&) {
        return;
    }
    if (image.empty())
        return;
    if (!IsAbsoluteName(image))
        image = (folder / image).string();
    // A material may name any file: only a picture becomes the texture, so
    // that no other file travels with the mesh into a saved project.
    // Decoded once per file, however many groups name it, and told once.
    auto known = m_Pictures.find(image);
    if (known == m_Pictures.end()) {
        VtnImage picture;
        known = m_Pictures.emplace(image, picture.Load(image)).first;
        if (!known->second)
            VtnReadNotes::Add("The texture " + image + " named by the material " + m_Material +
                              " is not a picture: the mesh is read without texture.");
    }
    // Also reached for a picture that failed in an earlier group, which was reported then.
    if (!known->second)
        return;
    VtnTexture* texture = new VtnTexture;
    texture->m_SourceFile = VtnString(image.c_str());
    // Holds a reference of its own while the meshes are given the one shared texture, and drops it
    // after the loop.
    texture->IncrementRefCnt();
    for (unsigned long i = 0; i < meshes->m_Count; ++i)
        meshes->GetAt(i)->TextureStaticSet(texture);
    texture->DecrementRefCnt();
}

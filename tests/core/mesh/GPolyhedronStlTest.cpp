/*
 * Checks the writing and reading of STL meshes, as text and as binary, against fixed bytes,
 * against admesh and assimp, and against damaged input. The usual path is to build a mesh or a
 * byte string, put it into a file in the temporary folder, read it back into a Pieces and compare
 * the triangles kept, the number suppressed and the signed volume. The volume is the measure
 * shared by the different readers, since it reacts to moved corners and to flipped triangles. File
 * names are fixed, so tests that run at the same time must not share one.
 */
#include <gtest/gtest.h>

#include <admesh/stl.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnReadNotes.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnString.h"

namespace {

namespace fs = std::filesystem;

// Owns the result of one read: the table of meshes and the number of suppressed triangles. The
// unique_ptr member rules out copying, so a Pieces is filled in place through a reference. Count,
// Triangles and the index operator need a table, so they may be called only after a read that
// returned one.
struct Pieces {
    std::unique_ptr<TableSimpleOf<GPolyhedron>> table;
    // No read can suppress -1 triangles, so a later comparison with 0 or 1 also shows that the
    // reader set the value.
    long suppressed = -1;
    ~Pieces()
    {
        // This body runs before the members are destroyed, so DestroyTable still gets a live
        // table. The unique_ptr deletes the table object afterwards. A read that threw leaves the
        // pointer null, and nothing is done.
        if (table)
            GPolyhedron::DestroyTable(table.get(), 0);
    }
    unsigned long Count() const { return table->m_Count; }
    GPolyhedron& operator[](unsigned long i) const { return *table->GetAt(i); }
    unsigned long Triangles() const
    {
        unsigned long n = 0;
        for (unsigned long i = 0; i < Count(); ++i)
            n += (*this)[i].m_Triangles.GetCount();
        return n;
    }
};

// Signed volume of the tetrahedron between the origin and the triangle a, b, c: the triple product
// a . (b x c) divided by 6. For the unit points on x, y and z in this order it gives 1/6; with two
// of them swapped it gives -1/6.
double TetraVolume(const double* a, const double* b, const double* c)
{
    return (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
            a[2] * (b[0] * c[1] - b[1] * c[0])) /
           6.0;
}

// Adds the signed tetrahedra of all triangles. For a closed mesh the parts outside it cancel, so
// the sum doesn't depend on where the origin lies, and it is positive when the triangles face
// outward. For an open mesh the value has no such meaning.
double Volume(const GPolyhedron& m)
{
    double v = 0.0;
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles[i];
        double p[3][3];
        for (int k = 0; k < 3; ++k) {
            p[k][0] = t->m_Vertex[k]->x;
            p[k][1] = t->m_Vertex[k]->y;
            p[k][2] = t->m_Vertex[k]->z;
        }
        v += TetraVolume(p[0], p[1], p[2]);
    }
    return v;
}

fs::path TempPath(const std::string& name)
{
    return fs::temp_directory_path() / name;
}

std::string ReadAll(const fs::path& p)
{
    // Binary mode keeps CR LF and zero bytes as they are in the file, which the byte comparisons
    // rely on. A file that can't be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& bytes)
{
    // Opening truncates, so a shorter text leaves no tail of the previous case behind. The stream
    // is closed on return, before a reader opens the file.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

void Read(Pieces& out, const fs::path& p, unsigned code = SoupStlUnknown)
{
    // The default code SoupStlUnknown leaves it to the reader to find out whether the file is text
    // or binary; a test that passes a kind skips that choice. The suppressed count comes back
    // through the reference in out.
    out.table.reset(GPolyhedron::ReadExplodedPoly(VtnString(p.string().c_str()), VtnString(""), out.suppressed,
                                                  nullptr, code, 0.0f));
}

// A closed, outward-oriented sphere of radius 10 with awkward coordinates,
// its triangles in shuffled order.
GPolyhedron* MakeSphere(int rings = 12, int sectors = 20)
{
    std::vector<double> v;
    auto vertex = [&](double x, double y, double z) {
        v.insert(v.end(), {x, y, z});
        return static_cast<int32_t>(v.size() / 3 - 1);
    };
    // The centre is (0.1, 0.2, 0.3), so the poles lie at 0.3 + 10 and 0.3 - 10. They are stored
    // once and not as part of a ring, which leaves rings - 1 rings of sectors points: 2 + 11 * 20
    // = 222 vertices by default.
    const int32_t north = vertex(0.1, 0.2, 10.3), south = vertex(0.1, 0.2, -9.7);
    std::vector<int32_t> ring(static_cast<size_t>((rings - 1) * sectors));
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            const double th = M_PI * r / rings, ph = 2 * M_PI * s / sectors;
            ring[static_cast<size_t>((r - 1) * sectors + s)] =
                vertex(0.1 + 10 * std::sin(th) * std::cos(ph), 0.2 + 10 * std::sin(th) * std::sin(ph),
                       0.3 + 10 * std::cos(th));
        }
    auto at = [&](int r, int s) {
        // Any s at the first or last ring gives the one pole. The remainder closes the seam: with
        // 20 sectors, s + 1 = 20 comes back to point 0, so both sides of the seam use the same
        // index and the mesh is closed.
        return r == 0 ? north : r == rings ? south : ring[static_cast<size_t>((r - 1) * sectors + s % sectors)];
    };
    std::vector<int32_t> idx;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            // At the north pole at(r, s) and at(r, s + 1) are the same vertex, so this half of the
            // cell would be a triangle without area.
            if (r != 0)
                idx.insert(idx.end(), {at(r, s), at(r + 1, s), at(r, s + 1)});
            // The same holds for the other half at the south pole. What remains is 2 * sectors *
            // (rings - 1) triangles: 440 by default, 36 for MakeSphere(4, 6).
            if (r != rings - 1)
                idx.insert(idx.end(), {at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    std::vector<std::array<int32_t, 3>> tris(idx.size() / 3);
    // Groups the flat index list into triples, so that the shuffle moves whole triangles and
    // leaves the order of corners, and with it the orientation, unchanged.
    std::memcpy(tris.data(), idx.data(), idx.size() * sizeof(int32_t));
    // The fixed seed gives the same order on every run with the same standard library.
    std::shuffle(tris.begin(), tris.end(), std::mt19937(3));
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* t =
        GPolyhedron::ReadGlPoly(v.data(), 1, static_cast<long>(v.size() / 3), tris.data(), 1,
                                static_cast<long>(tris.size()), false, static_cast<char*>(nullptr), suppressed,
                                nullptr, 0.0f);
    GPolyhedron* m = t->GetAt(0);
    // The table goes, but the mesh taken from it lives on and now belongs to the caller, who has
    // to release it with Destroy, as MeshPtr does.
    TableSimple::Destroy(t);
    return m;
}

struct MeshDeleter {
    void operator()(GPolyhedron* m) const { m->Destroy(); }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

// What an independent reader sees: facet count and enclosed volume.
struct Seen {
    unsigned long facets;
    double volume;
};

Seen ReadWithAssimp(const fs::path& p)
{
    Assimp::Importer importer;
    // The flags are 0, so no post-processing joins, drops or reorders triangles before they are
    // counted. The importer owns the scene, so the sums have to be finished before this function
    // returns.
    const aiScene* scene = importer.ReadFile(p.string(), 0);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    Seen s{0, 0.0};
    // A fatal assertion can't be used in a function that returns a value. The failure is recorded
    // above, and zero facets are returned instead of following a null scene.
    if (!scene)
        return s;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            // A point or line would have fewer than three indices to read below, so it counts
            // neither as facet nor as volume.
            if (face.mNumIndices != 3)
                continue;
            double q[3][3];
            for (int k = 0; k < 3; ++k) {
                const aiVector3D& a = mesh->mVertices[face.mIndices[k]];
                q[k][0] = a.x;
                q[k][1] = a.y;
                q[k][2] = a.z;
            }
            s.volume += TetraVolume(q[0], q[1], q[2]);
            ++s.facets;
        }
    }
    return s;
}

Seen ReadWithAdmesh(const fs::path& p)
{
    stl_file stl;
    // The structure is cleared before admesh sees it, so no field starts with an undefined value.
    std::memset(&stl, 0, sizeof stl);
    std::string name = p.string();
    stl_open(&stl, name.data());
    // The error is recorded for the test; the branch below then closes the file structure and
    // returns zeros, so that the facet array isn't read after a failed open.
    EXPECT_FALSE(stl_get_error(&stl));
    Seen s{0, 0.0};
    if (stl_get_error(&stl)) {
        stl_close(&stl);
        return s;
    }
    s.facets = static_cast<unsigned long>(stl.stats.number_of_facets);
    for (int f = 0; f < stl.stats.number_of_facets; ++f) {
        double q[3][3];
        for (int k = 0; k < 3; ++k) {
            q[k][0] = stl.facet_start[f].vertex[k].x;
            q[k][1] = stl.facet_start[f].vertex[k].y;
            q[k][2] = stl.facet_start[f].vertex[k].z;
        }
        s.volume += TetraVolume(q[0], q[1], q[2]);
    }
    stl_close(&stl);
    return s;
}

// The exact bytes of a one-triangle text file: CR LF between lines, none after the last, and
// numbers in their short form, 1.5 and 0.1. The parser contract test reads the same text.
const char* const AsciiTriangle =
    "solid STL\r\n"
    "  facet normal 0 0 1\r\n"
    "    outer loop\r\n"
    "      vertex 0 0 0\r\n"
    "      vertex 1.5 0 0\r\n"
    "      vertex 0 0.1 0\r\n"
    "    endloop\r\n"
    "  endfacet\r\n"
    "endsolid STL";

}  // namespace

TEST(StlFiles, AsciiWriterWritesTheFixedLayout)
{
    const double v[] = {0, 0, 0, 1.5, 0, 0, 0, 0.1, 0};
    long suppressed = 0;
    Pieces one;
    // No index list is given, so the nine doubles stand for the three corners of one triangle in
    // order.
    one.table.reset(GPolyhedron::ReadGlPoly(v, 1, 3, nullptr, 1, 1, false, static_cast<char*>(nullptr), suppressed,
                                            nullptr, 0.0f));
    const fs::path p = TempPath("one.stl");
    ASSERT_EQ(one[0].SaveStl(VtnString(p.string().c_str()), nullptr), 0);
    EXPECT_EQ(ReadAll(p), AsciiTriangle);

    GPolyhedron empty;
    ASSERT_EQ(empty.SaveStl(VtnString(p.string().c_str()), nullptr), 0);
    // This write goes over the longer file from above, so the comparison also shows that nothing
    // of the old text remains.
    EXPECT_EQ(ReadAll(p), "solid STL\r\nendsolid STL");
    ASSERT_EQ(empty.SaveStlBin(VtnString(p.string().c_str()), nullptr), GPolyhedron::StlSaved);
    const std::string bin = ReadAll(p);
    // An 80-byte header and a 4-byte count of zero, with no record after them.
    ASSERT_EQ(bin.size(), 84u);
    EXPECT_EQ(bin.substr(80), std::string(4, '\0'));
    fs::remove(p);
}

TEST(StlFiles, BinaryWriteRefreshesThePackedNormals)
{
    MeshPtr sphere(MakeSphere(4, 6));
    GTriangle1* first = sphere->m_Triangles[0];
    // Clears the packed normal first, so the values checked below can only come from the binary
    // write.
    first->m_Normal[0] = first->m_Normal[1] = first->m_Normal[2] = 0;
    const fs::path p = TempPath("normals.stl");
    ASSERT_EQ(sphere->SaveStlBin(VtnString(p.string().c_str()), nullptr), GPolyhedron::StlSaved);
    const GVector3 n = first->GetNormal(0) / first->GetNormal(0).Norm();
    // A packed component is the unit normal times 127, rounded: 0.5 gives 63.5 and is stored as
    // 64, -1 gives -127.
    const long expected[3] = {std::lround(n.x * 127), std::lround(n.y * 127), std::lround(n.z * 127)};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(first->m_Normal[k], expected[k]) << k;
    fs::remove(p);
}

TEST(StlFiles, BinaryWriteReadWriteIsBitIdentical)
{
    MeshPtr sphere(MakeSphere());
    const fs::path source = TempPath("sphere.stl"), a = TempPath("first.stl"), b = TempPath("second.stl");
    // This first write rounds the double coordinates to floats, so source serves as the starting
    // point and isn't compared itself. The comparison is between a and b, each written from
    // coordinates that were read as floats.
    ASSERT_EQ(sphere->SaveStlBin(VtnString(source.string().c_str()), nullptr), GPolyhedron::StlSaved);
    // Once the coordinates are floats, writing what was read gives the file
    // back byte for byte.
    Pieces once, twice;
    Read(once, source);
    ASSERT_EQ(once.Count(), 1u);
    ASSERT_EQ(once[0].SaveStlBin(VtnString(a.string().c_str()), nullptr), GPolyhedron::StlSaved);
    Read(twice, a);
    ASSERT_EQ(twice.Count(), 1u);
    EXPECT_EQ(twice.suppressed, 0);
    ASSERT_EQ(twice[0].SaveStlBin(VtnString(b.string().c_str()), nullptr), GPolyhedron::StlSaved);
    const std::string first = ReadAll(a), second = ReadAll(b);
    // With 440 triangles this is 84 + 50 * 440 = 22084 bytes. The check also fails if a triangle
    // was lost on the way, which two equally short files wouldn't show.
    EXPECT_EQ(first.size(), 84u + 50u * sphere->m_Triangles.GetCount());
    // Compared inside EXPECT_TRUE so that a difference doesn't print both files as strings.
    EXPECT_TRUE(first == second) << "the second write differs from the first";
    for (const fs::path& p : {source, a, b})
        fs::remove(p);
}

TEST(StlFiles, FilesWrittenHereReadTheSameInIndependentReaders)
{
    MeshPtr sphere(MakeSphere());
    const double volume = Volume(*sphere);
    // The full sphere has a volume of about 4188.8, and a mesh with its corners on that sphere
    // stays a little below. The bound thus confirms size and outward orientation before the value
    // serves as reference.
    ASSERT_GT(volume, 4000.0);
    const unsigned long facets = sphere->m_Triangles.GetCount();
    const fs::path ascii = TempPath("ours-ascii.stl"), binary = TempPath("ours-binary.stl");
    ASSERT_EQ(sphere->SaveStl(VtnString(ascii.string().c_str()), nullptr), 0);
    ASSERT_EQ(sphere->SaveStlBin(VtnString(binary.string().c_str()), nullptr), GPolyhedron::StlSaved);
    for (const fs::path& p : {ascii, binary}) {
        for (const Seen& s : {ReadWithAssimp(p), ReadWithAdmesh(p)}) {
            EXPECT_EQ(s.facets, facets) << p;
            // The margin of about 0.04 leaves room for the rounding of coordinates to floats or to
            // decimal text. A single flipped or missing triangle would change the volume by far
            // more.
            EXPECT_NEAR(s.volume, volume, volume * 1e-5) << p;
        }
    }
    fs::remove(ascii);
    fs::remove(binary);
}

TEST(StlFiles, FilesWrittenByOtherToolsReadHere)
{
    MeshPtr sphere(MakeSphere());
    const double volume = Volume(*sphere);
    const unsigned long facets = sphere->m_Triangles.GetCount();
    const fs::path source = TempPath("source.stl");
    ASSERT_EQ(sphere->SaveStlBin(VtnString(source.string().c_str()), nullptr), GPolyhedron::StlSaved);

    // Later steps use positions in this list: files[0] has to be admesh's text file and files[1]
    // its binary one, so keep the order of the push_back calls.
    std::vector<fs::path> files;
    // admesh, both forms.
    {
        stl_file stl;
        std::memset(&stl, 0, sizeof stl);
        std::string name = source.string();
        stl_open(&stl, name.data());
        ASSERT_FALSE(stl_get_error(&stl));
        files.push_back(TempPath("admesh-ascii.stl"));
        stl_write_ascii(&stl, files.back().string().c_str(), "admesh");
        files.push_back(TempPath("admesh-binary.stl"));
        // Its binary header starts with "solid" unless told otherwise.
        stl_write_binary(&stl, files.back().string().c_str(), "solid written by admesh");
        stl_close(&stl);
    }
    // assimp, both forms.
    {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(source.string(), 0);
        ASSERT_NE(scene, nullptr);
        Assimp::Exporter exporter;
        files.push_back(TempPath("assimp-ascii.stl"));
        ASSERT_EQ(exporter.Export(scene, "stl", files.back().string()), AI_SUCCESS);
        files.push_back(TempPath("assimp-binary.stl"));
        ASSERT_EQ(exporter.Export(scene, "stlb", files.back().string()), AI_SUCCESS);
    }
    // Upper-case keywords with blank lines, from admesh's ASCII file.
    {
        std::string text = ReadAll(files[0]);
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        std::string spaced;
        for (char c : text) {
            spaced += c;
            // After each line come an empty line ended by CR LF and a line of three blanks ended
            // by LF, so the reader meets mixed line ends as well.
            if (c == '\n')
                spaced += "\r\n   \n";
        }
        files.push_back(TempPath("upper-blank.stl"));
        WriteAll(files.back(), spaced);
    }
    // Makes sure that the awkward case is really there: a binary file that begins like a text
    // file. Without it the loop below could pass and prove nothing about that header.
    ASSERT_TRUE(ReadAll(files[1]).rfind("solid", 0) == 0);

    for (const fs::path& p : files) {
        Pieces r;
        Read(r, p);
        EXPECT_EQ(r.suppressed, 0) << p;
        ASSERT_EQ(r.Count(), 1u) << p;
        EXPECT_EQ(r.Triangles(), facets) << p;
        // Volume is used with its sign, so a reader that turned the triangles inside out would
        // fail here.
        EXPECT_NEAR(Volume(r[0]), volume, volume * 1e-5) << p;
        fs::remove(p);
    }
    fs::remove(source);
}

// The kind of a file: binary when its count agrees with its size; text
// when three consecutive vertex lines are found or it starts with "solid";
// a binary file cut short stays binary; anything else is refused (0 below).
TEST(StlFiles, DetectionNeedsThreeConsecutiveVertexLinesInAnyCasing)
{
    // The markers %1 to %3 are replaced by make with three keywords. With "vortex" as the third,
    // two vertex lines remain, and the leading "solid" alone has to decide.
    const std::string facet = "facet normal 0 0 1\nouter loop\n%1 0 0 0\n%2 1 0 0\n%3 0 1 0\nendloop\nendfacet\n";
    auto make = [&](const char* k1, const char* k2, const char* k3) {
        std::string s = "solid x\n" + facet + "endsolid x\n";
        s.replace(s.find("%1"), 2, k1);
        s.replace(s.find("%2"), 2, k2);
        s.replace(s.find("%3"), 2, k3);
        return s;
    };
    std::string header(80, '\0');
    header.replace(0, 12, "solid binary");
    // 80 bytes of header, a count of 1 and 50 bytes of record: 134 bytes, so count and size agree
    // although the file starts with "solid". The length given to std::string is needed because the
    // count contains zero bytes.
    const std::string binaryWithSolid = header + std::string("\1\0\0\0", 4) + std::string(50, '\0');
    // The count announces 3 records, 150 bytes, but 60 follow: one whole record and 10 bytes of
    // the next.
    const std::string cutWithSolid = header + std::string("\3\0\0\0", 4) + std::string(60, '\0');
    const std::string longNumber = "0." + std::string(5000, '1');
    struct Case {
        const char* name;
        std::string bytes;
        unsigned code;
    } cases[] = {
        {"lower case", make("vertex", "vertex", "vertex"), SoupStlAscii},
        {"upper case", make("VERTEX", "VERTEX", "VERTEX"), SoupStlAscii},
        {"mixed case", make("Vertex", "vErtex", "VERTEX"), SoupStlAscii},
        {"CR LF and blank lines", "solid\r\n\r\n vertex 0 0 0\r\n\r\n  \r\nvertex 1 0 0\r\n\nvertex 0 1 0\r\n", SoupStlAscii},
        {"two vertex lines only, after solid", make("vertex", "vertex", "vortex"), SoupStlAscii},
        {"a vertex line of 5,000 characters", "solid x\n vertex " + longNumber + " 0 0\n vertex 1 0 0\n vertex 0 1 0\n",
         SoupStlAscii},
        {"text without solid or vertex lines", "vertex a b c\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n", 0},
        {"long text without solid", "facet " + std::string(200, 'x') + "\n", 0},
        {"restart after a four-field line", "vertex 0 0 0\nfoo 1 2 3\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n",
         SoupStlAscii},
        {"binary header starting with solid", binaryWithSolid, SoupStlBinary},
        {"binary cut short, header starting with solid", cutWithSolid, SoupStlBinary},
        {"empty file", "", 0},
        {"shorter than a binary header", std::string(60, '\0'), 0},
    };
    const fs::path p = TempPath("detect.stl");
    for (const Case& c : cases) {
        WriteAll(p, c.bytes);
        const std::string name = p.string();
        // A code of 0 marks a file that has to be refused. The temporary VtnString lives until the
        // end of the full expression, so m_Wide stays valid during the call.
        if (c.code)
            EXPECT_EQ(DetectStlKind(VtnString(name.c_str()).m_Wide), c.code) << c.name;
        else
            EXPECT_THROW(DetectStlKind(VtnString(name.c_str()).m_Wide), E_UnknownFormat) << c.name;
    }
    fs::remove(p);
    // A file that isn't there is reported as not openable, which is distinct from one that was
    // read but not recognised.
    EXPECT_THROW(DetectStlKind(VtnString(TempPath("missing.stl").string().c_str()).m_Wide), E_ImpossibleToOpenFile);
}

// A text file with one line longer than the old line buffer was read as
// binary records (coordinates near 1e34); it reads as its text now, both as
// a mesh and as points, and a file neither form accepts is refused.
TEST(StlFiles, LongLinesKeepATextFileTextAndUnreadableFilesAreRefused)
{
    std::string text = "solid " + std::string(5000, 'n') + "\n";
    const std::string corners[] = {"0 0 0", "1 0 0", "0 1 0", "0 0 1"};
    // The four faces of the unit tetrahedron, all wound outward, with a volume of 1/6. Each corner
    // appears in three of them.
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    for (const auto& f : faces) {
        text += "facet normal 0 0 0\nouter loop\n";
        for (int k : f)
            text += "vertex " + corners[k] + "\n";
        text += "endloop\nendfacet\n";
    }
    // One corner written with 5,000 digits.
    text.replace(text.find("vertex 1 0 0"), 12, "vertex 1." + std::string(5000, '0') + " 0 0");
    text += "endsolid\n";
    const fs::path p = TempPath("long-line.stl");
    WriteAll(p, text);
    Pieces r;
    Read(r, p, SoupStlUnknown);
    ASSERT_EQ(r.Count(), 1u);
    EXPECT_EQ(r.Triangles(), 4u);
    EXPECT_EQ(r.suppressed, 0);
    // The mesh closes only if the corner with 5,000 digits gets the same coordinates as its short
    // forms; otherwise the edges there would find no partner.
    EXPECT_EQ(r[0].IsClosed(), 1);
    EXPECT_NEAR(std::fabs(Volume(r[0])), 1.0 / 6.0, 1e-12);

    // These are 87 bytes, more than the 84 of header and count, so the refusal doesn't come from
    // the length alone.
    WriteAll(p, "these are not the triangles of any mesh, only words on a line long enough for a header\n");
    long suppressed = 0;
    EXPECT_THROW(GPolyhedron::ReadExplodedPoly(VtnString(p.string().c_str()), VtnString(""), suppressed, nullptr,
                                               SoupStlUnknown, 0.0f),
                 E_UnknownFormat);
    fs::remove(p);
}

TEST(StlFiles, BinaryCountIsCheckedAgainstTheRecordsPresent)
{
    // One record: the normal, the corners (x, 0, 0), (x + 1, 0, 0) and (x, 1, 0), and two
    // attribute bytes, 50 bytes together. The callers step x by 3, so no two triangles touch.
    auto record = [](float x) {
        const float f[12] = {0, 0, 1, x, 0, 0, x + 1, 0, 0, x, 1, 0};
        std::string r(reinterpret_cast<const char*>(f), sizeof f);
        return r + std::string(2, '\0');
    };
    auto file = [&](uint32_t count, int records, size_t cut) {
        std::string s(80, ' ');
        s.append(reinterpret_cast<const char*>(&count), 4);
        for (int i = 0; i < records; ++i)
            s += record(static_cast<float>(3 * i));
        // cut takes bytes off the end. Cutting 2 removes just the attribute, and the 48 bytes left
        // still make a triangle; cutting 3 damages the last corner, and the record no longer
        // counts.
        return s.substr(0, s.size() - cut);
    };
    // short: what StlBinaryIsShort tells the import (-1: a file no STL
    // reading of unknown kind accepts).
    struct Case {
        const char* name;
        std::string bytes;
        unsigned long triangles;
        int isShort;
    } cases[] = {
        {"count above the records", file(1000000000u, 3, 0), 3, 1},
        {"count below the records", file(2, 5, 0), 2, 0},
        {"last record without its attribute", file(3, 3, 2), 3, 0},
        {"last record cut short", file(3, 3, 3), 2, 1},
        {"half the records", file(1996, 998, 0), 998, 1},
        {"header only", file(0, 0, 0), 0, 0},
        {"shorter than the header", std::string(83, ' '), 0, -1},
    };
    const fs::path p = TempPath("count.stl");
    for (const Case& c : cases) {
        WriteAll(p, c.bytes);
        Pieces r;
        Read(r, p, SoupStlBinary);
        EXPECT_EQ(r.Triangles(), c.triangles) << c.name;
        // Records that aren't there don't count as suppressed; that number is for triangles that
        // were read and dropped.
        EXPECT_EQ(r.suppressed, 0) << c.name;
        uint32_t declared = 0, present = 0;
        const VtnString name(p.string().c_str());
        // With 83 bytes the count itself is incomplete. The read with the kind given returns no
        // triangles, while this function, which has to find the kind itself, refuses the file.
        if (c.isShort < 0) {
            EXPECT_THROW(StlBinaryIsShort(name.m_Wide, declared, present), E_UnknownFormat) << c.name;
            continue;
        }
        EXPECT_EQ(StlBinaryIsShort(name.m_Wide, declared, present), c.isShort == 1) << c.name;
        if (c.isShort == 1) {
            // present and declared are compared only for short files. For "half the records" they
            // are 998 and 1996.
            EXPECT_EQ(present, c.triangles) << c.name;
            EXPECT_EQ(declared, LoadLittleEndian<uint32_t>(reinterpret_cast<const unsigned char*>(c.bytes.data()) + 80))
                << c.name;
        }
    }
    // A text file is never a short binary one.
    WriteAll(p, "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                "endloop\nendfacet\nendsolid a\n");
    uint32_t declared = 0, present = 0;
    EXPECT_FALSE(StlBinaryIsShort(VtnString(p.string().c_str()).m_Wide, declared, present));
    fs::remove(p);
}

// The whole-file read takes the records in slices on the workers: every
// corner lands in its place across the slices' seams, and the records
// present end it as they end the record-by-record reader above.
TEST(StlFiles, WholeFileCornersMatchTheRecordsOnAnyWorkerCount)
{
    // 12295 records: the number isn't a multiple of 4096, so an even division leaves 7 over.
    const int records = 3 * 4096 + 7;
    auto file = [&](uint32_t count, size_t cut) {
        std::string s(80, ' ');
        s.append(reinterpret_cast<const char*>(&count), 4);
        for (int i = 0; i < records; ++i) {
            float f[12] = {0, 0, 1};
            for (int k = 3; k < 12; ++k)
                f[k] = static_cast<float>(9 * i + k - 3);
            s.append(reinterpret_cast<const char*>(f), sizeof f);
            s.append(2, '\0');
        }
        return s.substr(0, s.size() - cut);
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t triangles;
    } cases[] = {
        {"count agrees", file(records, 0), std::size_t(records)},
        {"count above the records, last one without its attribute", file(4000000000u, 2), std::size_t(records)},
        {"last record cut short", file(records, 3), std::size_t(records - 1)},
        {"count below the records", file(5000, 0), 5000},
    };
    const fs::path p = TempPath("whole-corners.stl");
    // The same bytes are read with one worker and with four, and the expected result is the same
    // for both.
    for (unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            WriteAll(p, c.bytes);
            RawWorkArray<float> corners;
            long bytes = 0;
            ReadStlBinaryCorners(VtnString(p.string().c_str()).m_Wide, corners, &bytes);
            ASSERT_EQ(corners.size(), 9 * c.triangles);
            // Stops at the first wrong value, since one shifted slice would otherwise produce
            // thousands of messages.
            for (std::size_t i = 0; i < corners.size(); ++i)
                ASSERT_EQ(corners[i], static_cast<float>(i)) << i;
            // The bytes reported end with the last record used, not with the file: 84 + 50 * 5000
            // = 250084 for the low count. For the file without its last attribute that end would
            // be 614834, past the actual 614832 bytes, hence the minimum.
            EXPECT_EQ(bytes, static_cast<long>(std::min(c.bytes.size(), 84 + 50 * c.triangles)));
        }
    }
    // The worker count is a static setting that outlives the test; without this call the tests
    // that follow would run with 4.
    VtnThreadFunc::SetNbParallel(0);
    fs::remove(p);
}

TEST(StlFiles, AsciiReaderSkipsOtherLinesAndDropsBrokenFacets)
{
    const std::string text =
        "solid t\n"
        "facet normal 9 9 9\n outer loop\n"
        "   vertex 0 0 0\n\n   VERTEX 1 0 0\n   Vertex 0 1 0\n endloop\nendfacet\n"
        // A facet with a missing corner repeats the previous corner: dropped.
        "facet normal 0 0 1\n outer loop\n   vertex 5 0 0\n   vertex 6 0 0\n endloop\nendfacet\n"
        // An overlong line does not spill into the next one.
        "facet normal 0 0 1 " + std::string(400, 'x') + "\n outer loop\n"
        "   vertex 10 0 0\n   vertex 11 0 0\n   vertex 10 1 0\n endloop\nendfacet\n"
        "endsolid t\n";
    const fs::path p = TempPath("ascii.stl");
    WriteAll(p, text);
    Pieces r;
    Read(r, p, SoupStlAscii);
    // Three facets are in the text. The one with the corners 5, 6 and again 6 has two equal
    // corners, so it is counted as suppressed, and the other two remain.
    EXPECT_EQ(r.Triangles(), 2u);
    EXPECT_EQ(r.suppressed, 1);
    fs::remove(p);
}

TEST(StlFiles, WritersReportFailuresAndLeaveNoFile)
{
    MeshPtr sphere(MakeSphere(4, 6));
    const std::string noFolder = TempPath("no-folder/x.stl").string();
    EXPECT_THROW(sphere->SaveStl(VtnString(noFolder.c_str()), nullptr), E_ImpossibleToOpenFile);
    // The two writers report differently: the text one throws, while the binary one returns a
    // status that the caller has to check.
    EXPECT_EQ(sphere->SaveStlBin(VtnString(noFolder.c_str()), nullptr), GPolyhedron::StlSaveFailed);

    // A device that refuses every write: the failure is seen at the flush.
    if (fs::exists("/dev/full")) {
        try {
            sphere->SaveStl(VtnString("/dev/full"), nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const E_FileError& e) {
            EXPECT_NE(std::string(e.m_Message).find("/dev/full"), std::string::npos) << e.m_Message;
        }
        EXPECT_EQ(sphere->SaveStlBin(VtnString("/dev/full"), nullptr), GPolyhedron::StlSaveFailed);
        // A failed write removes its partial file, but this target is a device and has to be still
        // there afterwards.
        EXPECT_TRUE(fs::exists("/dev/full"));
    }
}

TEST(StlFiles, HostileBytesGiveTrianglesOrALibraryErrorNeverACrash)
{
    std::mt19937 rng(11);
    const fs::path p = TempPath("hostile.stl");
    for (int round = 0; round < 6; ++round) {
        // Room for 400 records, followed by 0 to 5 stray bytes, so the size mostly doesn't end on
        // a record.
        std::string bytes(84 + 50 * 400 + round, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng());
        if (round % 2 == 0) {
            // Bit patterns of NaN, infinities and huge values among the corners.
            const uint32_t specials[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0x7F7FFFFFu, 0x00000001u};
            // Starts at 96, the first corner of the first record. The step of 28 doesn't divide
            // the record size of 50, so the patterns fall on changing places: corners, normals and
            // attribute bytes. At 96 the index is 3, at 124 it is 4, at 152 it is 0 again.
            for (size_t at = 96; at + 4 <= bytes.size(); at += 28)
                std::memcpy(&bytes[at], &specials[(at / 28) % 5], 4);
        }
        if (round >= 4)
            bytes.replace(0, 6, "solid\n");
        WriteAll(p, bytes);
        for (unsigned code : {unsigned(SoupStlUnknown), unsigned(SoupStlAscii), unsigned(SoupStlBinary)}) {
            try {
                Pieces r;
                Read(r, p, code);
                // The count in the header is random and may be huge. The result is bounded by the
                // records that fit in the file.
                EXPECT_LE(r.Triangles(), 400u);
            } catch (const E_Exception& e) {
                SUCCEED() << e.m_Message;
            }
        }
    }
    fs::remove(p);
}

// A parser is called once per triangle with the same handle and state. The first call gets both as
// null and sets up the state; a nonzero result means that a triangle was delivered; the call that
// returns 0 has to clear state and handle. Handle and state that don't fit together have to throw.
TEST(StlFiles, ParsersKeepTheirCallContract)
{
    const fs::path p = TempPath("contract.stl");
    WriteAll(p, AsciiTriangle);
    const std::string name = p.string();
    const VtnString wide(name.c_str());
    // Both parsers get the same 150 bytes. For the binary one, 84 of them are header and count,
    // and the remaining 66 hold one record.
    for (SoupParser parser : {ReadSoupStlAscii, ReadSoupStlBinary}) {
        FILE* in = nullptr;
        void* state = nullptr;
        long position = 0, suppressed = 0;
        GVertex1 c[3];
        long got = parser(wide.m_Wide, &in, nullptr, nullptr, nullptr, &suppressed, &position, &c[0], &c[1], &c[2],
                          &state);
        ASSERT_NE(state, nullptr);
        if (parser == ReadSoupStlAscii) {
            // The text parser reads through its own text-line reader and
            // holds no handle: one handed in with its state is a misuse.
            EXPECT_EQ(in, nullptr);
            FILE* stray = std::fopen(name.c_str(), "rb");
            in = stray;
            EXPECT_THROW(parser(wide.m_Wide, &in, nullptr, nullptr, nullptr, &suppressed, &position, &c[0], &c[1],
                                &c[2], &state),
                         E_InconsistentValue);
            // The stray handle belongs to the test, so it is closed here and set back to null
            // before the parser goes on.
            std::fclose(stray);
            in = nullptr;
        } else {
            // For the binary parser the misuse is the opposite one, a state without its handle.
            // The handle is kept aside and put back, so that the later calls can finish the file
            // and close it.
            FILE* open = in;
            in = nullptr;
            EXPECT_THROW(parser(wide.m_Wide, &in, nullptr, nullptr, nullptr, &suppressed, &position, &c[0], &c[1],
                                &c[2], &state),
                         E_InconsistentValue);
            in = open;
        }
        // The limit of 10 keeps a parser that never reports its end from hanging the test.
        for (int calls = 0; got && calls < 10; ++calls)
            got = parser(wide.m_Wide, &in, nullptr, nullptr, nullptr, &suppressed, &position, &c[0], &c[1], &c[2],
                         &state);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(state, nullptr);
        EXPECT_EQ(in, nullptr);
        EXPECT_GT(position, 0);
    }
    fs::remove(p);
}

// A text file cut while it was written (or read) must not come back as a
// whole mesh: it ends inside a facet, or it has no facet and no end. Files
// that only lack their last "endsolid" keep their facets, with a note.
TEST(StlFiles, AsciiFileCutShortIsAnEndOfFileError)
{
    const std::string facet = "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n"
                              " endloop\nendfacet\n";
    const std::string facet2 = "facet normal 0 0 1\n outer loop\n  vertex 1 0 0\n  vertex 1 1 0\n  vertex 0 1 0\n"
                               " endloop\nendfacet\n";
    const std::string whole = "solid cut\n" + facet + facet2 + "endsolid cut\n";
    struct Case {
        const char* what;
        std::string text;
        bool premature;
        unsigned long triangles;
        bool note;
    };
    // The search starts at 12 because the first facet begins at 10, right after "solid cut" and
    // its line end. The second begins at 104, as a facet takes 94 characters.
    const std::size_t second = whole.find("facet normal", 12);
    // The cuts fall in the second facet, so the first is complete each time and the file still has
    // to be refused. second + 40 ends right after the word "vertex" and its blank; second + 20
    // ends one character into the "outer loop" line.
    const Case cases[] = {
        {"whole", whole, false, 2, false},
        {"no endsolid", "solid cut\n" + facet + facet2, false, 2, true},
        {"cut before endfacet", whole.substr(0, whole.rfind("endfacet")), true, 0, false},
        {"cut after the first corner", whole.substr(0, whole.find("vertex 1 1 0")), true, 0, false},
        {"cut inside a corner line", whole.substr(0, second + 40), true, 0, false},
        {"cut after facet normal", whole.substr(0, second + 20), true, 0, false},
        {"solid line only", "solid cut\n", true, 0, false},
    };
    const fs::path p = TempPath("cut.stl");
    for (const Case& c : cases) {
        WriteAll(p, c.text);
        // Empties the notes left by earlier reads, so that the count at the end of the round
        // belongs to this file alone.
        VtnReadNotes::Take();
        long suppressed = 0;
        try {
            TableSimpleOf<GPolyhedron>* meshes = GPolyhedron::ReadExplodedPoly(
                VtnString(p.string().c_str()), VtnString(""), suppressed, nullptr, SoupStlAscii, 0.0f);
            unsigned long triangles = 0;
            for (unsigned long i = 0; i < meshes->m_Count; ++i)
                triangles += (*meshes)[i]->m_Triangles.GetCount();
            meshes->DeleteAll();
            delete meshes;
            // Reached only when nothing was thrown, so a cut file that came back as a mesh fails
            // here. The triangle number of the premature cases is never compared.
            EXPECT_FALSE(c.premature) << c.what;
            EXPECT_EQ(triangles, c.triangles) << c.what;
        } catch (const E_PrematureEOF&) {
            EXPECT_TRUE(c.premature) << c.what;
        }
        // The missing "endsolid" has to give exactly one note, and a premature end none, as it is
        // already reported by the exception.
        EXPECT_EQ(VtnReadNotes::Take().size(), c.note ? 1u : 0u) << c.what;
    }
    fs::remove(p);
}

// A binary file whose every triangle collapses leaves the pairing of the
// whole-soup rebuild without one corner to pair (a reference into an empty
// table before): no mesh, no fault.
TEST(StlFiles, BinaryFileOfCollapsedTrianglesGivesNoMesh)
{
    // 84 bytes of header and count, one record of 50 and 2 more: 136. The size therefore doesn't
    // match the count exactly.
    std::string bytes(136, '\0');
    bytes[80] = 1;  // one record, then two stray bytes
    for (int k = 0; k < 3; ++k) {
        const float corner[3] = {1.5f, 2.5f, 3.5f};
        // The corners start at 96, behind the 12 bytes of the normal. All three get the same
        // point, so the triangle has no area.
        std::memcpy(&bytes[84 + 12 + 12 * k], corner, sizeof corner);
    }
    const fs::path p = TempPath("collapsed.stl");
    WriteAll(p, bytes);
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* meshes = GPolyhedron::ReadExplodedPoly(VtnString(p.string().c_str()), VtnString(""),
                                                                       suppressed, nullptr, SoupStlUnknown, 0.0f);
    // The result is a table with no meshes and not a null pointer, so a caller may read m_Count
    // directly. The dropped triangle appears in suppressed.
    ASSERT_NE(meshes, nullptr);
    EXPECT_EQ(meshes->m_Count, 0u);
    EXPECT_EQ(suppressed, 1);
    meshes->DeleteAll();
    delete meshes;
    fs::remove(p);
}

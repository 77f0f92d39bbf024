/*
 * Tests the import of camera scans into point clouds and meshes, from small text files in the
 * temporary directory and from a fake camera library that serves records held in memory. Model
 * collects vertices and polygons, and its Done links them by raw pointers into the structure that
 * the mesh conversion and the fake read. The VividFiles fixture installs the fake before a test
 * and puts the former library back afterwards, so the plain tests run without it. The linked
 * records own nothing: the Model behind them has to stay alive and unchanged while they are read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/cloud/VividModel.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Thermometer.h"
#include "platform/rawadapter/VtnVividLibrary.h"

namespace {

std::string WriteRawFile(const std::string& name, const std::string& text)
{
    const std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned. A file of the same name is overwritten.
    std::ofstream(p) << text;
    return p.string();
}

void ExpectPoint(GCloud& cloud, unsigned long i, double x, double y, double z)
{
    const GPointDoubleCol p = cloud.GetPoint(i);
    EXPECT_NEAR(p.x, x, 1e-5) << i;
    EXPECT_NEAR(p.y, y, 1e-5) << i;
    EXPECT_NEAR(p.z, z, 1e-5) << i;
}

// A polygon model built in memory, as the camera-data library hands it out.
struct Model {
    std::vector<VividVertex> vertices;
    // Corner lists are kept apart from the polygons because a polygon holds only a pointer and a
    // count. The pointers are taken in Done, once the lists have stopped growing.
    std::vector<std::vector<VividVertexEntry>> entries;
    std::vector<VividPolygon> polygons;
    std::vector<VividAuxRecord> aux;
    VividMeshData mesh{};
    VividModel model{};

    Model& Vertex(float x, float y, float z)
    {
        vertices.push_back({x, y, z, 0});
        return *this;
    }
    Model& Polygon(std::initializer_list<int32_t> corners)
    {
        std::vector<VividVertexEntry> e;
        for (int32_t c : corners)
            e.push_back({c, {0, 0, 0}});
        entries.push_back(e);
        return *this;
    }
    // Relinks the whole model from the collected vectors and returns a reference to the member.
    // Adding a vertex, polygon or auxiliary record afterwards may move the storage, so Done has to
    // be called again before the model is used. The kind goes into the mesh record unchecked,
    // which lets a test pass one that is refused.
    VividModel& Done(int32_t kind = 0)
    {
        // Done may run several times on one Model; without this the polygons would be listed
        // twice.
        polygons.clear();
        for (const auto& e : entries)
            polygons.push_back({e.data(), static_cast<int32_t>(e.size())});
        mesh = VividMeshData{kind, static_cast<int32_t>(polygons.size()), polygons.data(), vertices.data(),
                             static_cast<int32_t>(vertices.size())};
        model = VividModel{&mesh, aux.data(), static_cast<int32_t>(aux.size())};
        return model;
    }
};

// n x n vertices, (n-1)^2 quadrilaterals, at height z.
Model Grid(int n, float z = 0.0f, float x0 = 0.0f)
{
    Model m;
    // Row by row, so vertex (i, j) has index j * n + i, which the corner arithmetic below relies
    // on.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            m.Vertex(x0 + static_cast<float>(i), static_cast<float>(j), z);
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // The corners run around the cell. With n = 3, i = 1 and j = 1, a is 4 and the polygon
            // is 4, 5, 8, 7.
            const int32_t a = j * n + i;
            m.Polygon({a, a + 1, a + n + 1, a + n});
        }
    return m;
}

// Owns a returned table together with its meshes. A null table counts as empty, but the index
// operator dereferences it, so tests assert the count before they index.
struct Meshes {
    std::unique_ptr<TableSimpleOf<GPolyhedron>> table;
    explicit Meshes(TableSimpleOf<GPolyhedron>* t) : table(t) {}
    ~Meshes()
    {
        // The destructor body runs before the unique_ptr frees the table, so the elements are
        // deleted while the table still exists.
        if (table)
            table->DeleteAll();
    }
    unsigned long Count() const { return table ? table->m_Count : 0; }
    GPolyhedron& operator[](unsigned long i) const { return *table->GetAt(i); }
};

unsigned long Triangles(const GPolyhedron& m) { return m.m_Triangles.GetCount(); }

// The camera-data library replaced by records held in memory.
class FakeVivid : public VtnVividLibrary {
public:
    // Grid reading.
    bool gridReadable = true;
    VividGrid grid{0, 0, nullptr};
    // Three doubles a cell, in row order; the grid record points into this vector.
    std::vector<double> cells;
    // Four bytes a cell, or empty for a grid without colour.
    std::vector<uint8_t> colour;
    // Single-scan and multi-scan files.
    VividModel* single = nullptr;
    std::vector<VividModel*> scans;
    std::vector<VividScanTransform> transforms;
    long error = 0;
    // Shared by all the release functions, which only count: the records belong to the test.
    int releases = 0;

    void SetGrid(int w, int h, bool coloured, double z = 0.5)
    {
        cells.clear();
        colour.clear();
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                // The casts are required: braces reject a narrowing conversion from a variable int
                // to double or to a byte.
                cells.insert(cells.end(), {double(i), double(j), z});
                if (coloured)
                    colour.insert(colour.end(), {0, uint8_t(10 * i), uint8_t(20 * j), 200});
            }
        // Linked last, because the insertions above may move the cells.
        grid = VividGrid{w, h, cells.data()};
    }

    bool ReadGrid(const char*, const VividSettings& s, VividGrid*& g, const uint8_t*& c) override
    {
        // Checked on each grid reading, so a caller that passes other settings fails the test.
        EXPECT_EQ(s.value[2], 1);
        // 77 is an arbitrary code that the grid test expects to get back from the import.
        error = gridReadable ? 0 : 77;
        g = gridReadable ? &grid : nullptr;
        // An uncoloured grid is reported by a null colour pointer, as data() of an empty vector
        // need not be null.
        c = gridReadable && !colour.empty() ? colour.data() : nullptr;
        return gridReadable;
    }
    void ReleaseGrid(VividGrid*, const uint8_t*) override { ++releases; }
    void* ReadSingleScan(const char*) override
    {
        // Without a single scan the error tells the caller what to try next: ErrorSeveralScans
        // when scans are present, otherwise 5 for a file that is neither.
        error = single ? 0 : (scans.empty() ? 5 : ErrorSeveralScans);
        return single;
    }
    // The cast is valid because ReadSingleScan handed out this same VividModel pointer as untyped
    // data.
    VividModel* BuildModel(void* data, const VividSettings&) override { return static_cast<VividModel*>(data); }
    void ReleaseModel(VividModel*) override { ++releases; }
    void ReleaseData(void*) override { ++releases; }
    void* ReadScans(const char*, int32_t& count) override
    {
        count = static_cast<int32_t>(scans.size());
        error = scans.empty() ? ErrorSingleScan : 0;
        // Any non-null pointer would do as the handle, since BuildScanModels and ReleaseScans
        // ignore it.
        return scans.empty() ? nullptr : this;
    }
    bool BuildScanModels(void*, int32_t count, const VividSettings&, VividModel**& models,
                         VividScanTransform*& t) override
    {
        EXPECT_EQ(count, static_cast<int32_t>(scans.size()));
        // Lends the fake's own arrays. Only the number of scans is checked, so a test has to
        // supply as many transforms as scans.
        models = scans.data();
        t = transforms.data();
        return true;
    }
    void ReleaseScans(void*) override { ++releases; }
    void ReleaseModels(VividModel**, VividScanTransform*, int32_t) override { ++releases; }
    long LastError() const override { return error; }
};

// Installs a fake library for the life of a test.
class VividFiles : public ::testing::Test {
protected:
    // Install returns the library that was in place. TearDown needs it, or later tests would keep
    // a pointer to a destroyed fake.
    void SetUp() override { m_Former = VtnVividLibrary::Install(&m_Fake); }
    void TearDown() override { VtnVividLibrary::Install(m_Former); }
    FakeVivid m_Fake;
    VtnVividLibrary* m_Former = nullptr;
};

}  // namespace

TEST(CameraRawImport, AddsTheVerticesOfOrdinaryModelsInOrder)
{
    // The lines that start with 0 carry coordinate triples: two points from the first and one from
    // the last. The line starting with 7 and the word give none, so with the point already in the
    // cloud there are 4.
    const std::string file = WriteRawFile("scan.cdk", "0 1 2 3 4 5 6\n"
                                                      "7 9 9 9\n"
                                                      "none\n"
                                                      "0 10 11 12\n");
    GCloud cloud(0);
    cloud.AddPointInMemory(GPointDouble(-1, -1, -1));
    cloud.LoadCloudCdk(VtnString::FromUtf8(file.c_str()));
    ASSERT_EQ(cloud.GetNumber(), 4u);
    ExpectPoint(cloud, 0, -1, -1, -1);
    ExpectPoint(cloud, 1, 1, 2, 3);
    ExpectPoint(cloud, 2, 4, 5, 6);
    ExpectPoint(cloud, 3, 10, 11, 12);
}

TEST(CameraRawImport, UnreadableOrForeignFilesAddNothing)
{
    const std::string other = WriteRawFile("other.cdk", "2 1 1 1\n5 2 2 2 3 3 3\n");
    const std::string empty = WriteRawFile("empty.cdk", "");
    // The explicit std::string gives the braced list a single element type, without which the loop
    // would not compile.
    for (const std::string& file : {other, empty, std::string("/nonexistent/scan.cdk")}) {
        GCloud cloud(0);
        EXPECT_NO_THROW(cloud.LoadCloudCdk(VtnString::FromUtf8(file.c_str()))) << file;
        EXPECT_EQ(cloud.GetNumber(), 0u) << file;
    }
}

TEST(CameraFiles, WithoutTheCameraLibraryReadingFailsCleanly)
{
    GCloud cloud(0);
    // A point present beforehand shows that a failed import leaves the cloud as it was.
    cloud.AddPointInMemory(GPointDouble(1, 1, 1));
    EXPECT_EQ(cloud.LoadCloudVivid(VtnString("scan.cdm")), VtnVividLibrary::ErrorUnavailable);
    EXPECT_EQ(cloud.GetNumber(), 1u);
    Thermometer progress;
    EXPECT_EQ(GPolyhedron::ReadVivid(VtnString("scan.cdm"), 1, 2, 50, &progress), nullptr);
    EXPECT_EQ(GPolyhedron::ReadVivid(VtnString("scan.cdm"), 0, 2, 0, nullptr), nullptr);
}

TEST_F(VividFiles, GridCellsBecomePointsInRowOrder)
{
    m_Fake.SetGrid(3, 2, true);
    GCloud cloud(0);
    EXPECT_EQ(cloud.LoadCloudVivid(VtnString("a.cdm")), 0);
    ASSERT_EQ(cloud.GetNumber(), 6u);
    EXPECT_EQ(cloud.GetType(), 2);
    // In a grid 3 wide, point 4 is row 1, column 1, since 1 * 3 + 1 = 4.
    ExpectPoint(cloud, 4, 1, 1, 0.5);
    unsigned char rgb[3];
    // Point 5 is cell (2, 1), stored as the bytes 0, 20, 20, 200. They come back in reverse: red
    // from the fourth byte, green from the third, blue from the second.
    cloud.GetPoint(5).color.GetRGB(rgb);
    EXPECT_EQ(rgb[0], 200);
    EXPECT_EQ(rgb[1], 20);
    EXPECT_EQ(rgb[2], 20);
    // A second import appends.
    EXPECT_EQ(cloud.LoadCloudVivid(VtnString("a.cdm")), 0);
    EXPECT_EQ(cloud.GetNumber(), 12u);

    m_Fake.SetGrid(2, 2, false);
    GCloud plain(0);
    EXPECT_EQ(plain.LoadCloudVivid(VtnString("b.cdm")), 0);
    EXPECT_EQ(plain.GetNumber(), 4u);
    EXPECT_EQ(plain.GetType(), 0);

    m_Fake.gridReadable = false;
    EXPECT_EQ(plain.LoadCloudVivid(VtnString("c.cdm")), 77);
    EXPECT_EQ(plain.GetNumber(), 4u);
    // Four loads, the failed one included, leave four releases.
    EXPECT_EQ(m_Fake.releases, 4);
}

TEST(VividModel, QuadrilateralsSplitAndBadCornersAreRefused)
{
    Model m;
    m.Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(1, 1, 0).Vertex(0, 1, 0);
    m.Polygon({0, 1, 2, 3});
    Meshes quad(VividModelToMeshes(m.Done(), 0, nullptr));
    ASSERT_EQ(quad.Count(), 1u);
    ASSERT_EQ(Triangles(quad[0]), 2u);
    // (a, b, c) then (c, d, a).
    const GTriangle1& t0 = *quad[0].m_Triangles.GetAt(0);
    const GTriangle1& t1 = *quad[0].m_Triangles.GetAt(1);
    EXPECT_EQ(GPointDouble(*t0.m_Vertex[0]), GPointDouble(0, 0, 0));
    EXPECT_EQ(GPointDouble(*t0.m_Vertex[1]), GPointDouble(1, 0, 0));
    EXPECT_EQ(GPointDouble(*t0.m_Vertex[2]), GPointDouble(1, 1, 0));
    EXPECT_EQ(GPointDouble(*t1.m_Vertex[0]), GPointDouble(1, 1, 0));
    EXPECT_EQ(GPointDouble(*t1.m_Vertex[1]), GPointDouble(0, 1, 0));
    EXPECT_EQ(GPointDouble(*t1.m_Vertex[2]), GPointDouble(0, 0, 0));

    // Corners outside the vertices, and polygons too small to hold a
    // triangle, give nothing; a pentagon gives its first triangle.
    Model bad;
    bad.Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(1, 1, 0).Vertex(0, 1, 0).Vertex(-1, 0.5f, 0);
    // Valid corners here are 0 to 4. 2147483647 is the largest int32_t, so a bounds check that
    // adds one to the corner before comparing would overflow on it.
    bad.Polygon({0, 1, 99}).Polygon({0, -1, 2, 3}).Polygon({2, 3, 4, 2147483647}).Polygon({0, 1});
    bad.Polygon({0, 1, 2, 3, 4});
    Meshes refused(VividModelToMeshes(bad.Done(), 0, nullptr));
    ASSERT_EQ(refused.Count(), 1u);
    EXPECT_EQ(Triangles(refused[0]), 1u);

    // The geometry is sound; the kind 3 alone makes the conversion return null.
    Model notMesh = Grid(2);
    EXPECT_EQ(VividModelToMeshes(notMesh.Done(3), 0, nullptr), nullptr);
}

TEST(VividModel, SmallPiecesGoExceptTheFirst)
{
    // A 5 x 5 grid (32 triangles) and a lone quadrilateral far away.
    Model m = Grid(5);
    // Taken before the new vertices are added: the grid has 25, so the far quadrilateral uses 25
    // to 28.
    const int32_t base = static_cast<int32_t>(m.vertices.size());
    m.Vertex(100, 0, 0).Vertex(101, 0, 0).Vertex(101, 1, 0).Vertex(100, 1, 0);
    m.Polygon({base, base + 1, base + 2, base + 3});
    Meshes all(VividModelToMeshes(m.Done(), 0, nullptr));
    EXPECT_EQ(all.Count(), 2u);
    Meshes kept(VividModelToMeshes(m.Done(), 2, nullptr));
    ASSERT_EQ(kept.Count(), 1u);
    EXPECT_EQ(Triangles(kept[0]), 32u);
    // However small, the first piece stays.
    Meshes first(VividModelToMeshes(m.Done(), 50, nullptr));
    ASSERT_EQ(first.Count(), 1u);
}

TEST(VividModel, TransformPutsPositionsAndDirectionsInTheCommonFrame)
{
    Model m;
    m.Vertex(2, 1, 0);
    VividAuxRecord aux{};
    aux.value[3] = 1;   // position 1 = (1, 0, 0)
    aux.value[6] = 2;   // position 2 = (2, 1, 0)
    aux.value[7] = 1;
    aux.value[14] = 1;  // direction (1, 0, 0)
    m.aux.push_back(aux);
    // t = (1, 0, 0), R a quarter turn about z.
    const VividScanTransform quarter{{1, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0, 1}};
    // Works in place through the pointers set by Done. The translation is subtracted before the
    // rotation: (2, 1, 0) becomes (1, 1, 0), then (-1, 1, 0). Adding it, or turning first, would
    // give other numbers.
    VividModelTransform(m.Done(), quarter);
    EXPECT_FLOAT_EQ(m.vertices[0].x, -1);
    EXPECT_FLOAT_EQ(m.vertices[0].y, 1);
    // Read from the model's vector, because push_back copied the local record and that copy is the
    // one transformed.
    const float* f = m.aux[0].value;
    EXPECT_FLOAT_EQ(f[3], 0);
    EXPECT_FLOAT_EQ(f[4], 0);
    EXPECT_FLOAT_EQ(f[6], -1);
    EXPECT_FLOAT_EQ(f[7], 1);
    // Directions only turn.
    EXPECT_FLOAT_EQ(f[14], 0);
    EXPECT_FLOAT_EQ(f[15], 1);
}

TEST_F(VividFiles, SingleScanMeshesMergedAndColoured)
{
    Model m = Grid(4);
    const int32_t base = static_cast<int32_t>(m.vertices.size());
    m.Vertex(50, 0, 0).Vertex(51, 0, 0).Vertex(50, 1, 0);
    m.Polygon({base, base + 1, base + 2});
    m_Fake.single = &m.Done();
    // Height 0 puts the grid cells exactly on the mesh vertices; the default of 0.5 would leave
    // them half a unit above.
    m_Fake.SetGrid(4, 4, true, 0.0);
    {
        Meshes pieces(GPolyhedron::ReadVivid(VtnString("s.cdm"), 0, 2, 0, nullptr));
        EXPECT_EQ(pieces.Count(), 2u);
    }
    Thermometer progress(100, VtnString("Import"), nullptr, nullptr, false);
    Meshes merged(GPolyhedron::ReadVivid(VtnString("s.cdm"), 1, 2, 0, &progress));
    // The reading has to leave the caller's title in place.
    EXPECT_EQ(progress.GetTitle(), VtnString("Import"));
    ASSERT_EQ(merged.Count(), 1u);
    // The 4 x 4 grid has 9 quadrilaterals, hence 18 triangles, and the lone triangle makes 19.
    EXPECT_EQ(Triangles(merged[0]), 19u);
    // Every vertex on a grid point takes its colour, the others grey.
    bool sawGrid = false, sawGrey = false;
    for (unsigned long i = 0; i < merged[0].m_Vertices.GetCount(); ++i) {
        const GVertex1& v = *merged[0].m_Vertices.GetAt(i);
        unsigned char rgb[3];
        ASSERT_EQ(v.color.GetType(), 1);
        v.color.GetRGB(rgb);
        // Grid vertices reach x = 3 and the lone triangle starts at 50, so 10 separates them.
        if (v.x < 10) {
            EXPECT_EQ(rgb[0], 200);
            EXPECT_EQ(rgb[1], static_cast<unsigned char>(20 * v.y));
            EXPECT_EQ(rgb[2], static_cast<unsigned char>(10 * v.x));
            sawGrid = true;
        } else {
            EXPECT_EQ(rgb[0], 128);
            sawGrey = true;
        }
    }
    // Without this the loop would also pass if one of the two groups were absent from the mesh.
    EXPECT_TRUE(sawGrid && sawGrey);
}

TEST_F(VividFiles, EveryScanGivesOneMeshInTheCommonFrame)
{
    Model a = Grid(3), b = Grid(2, 0.0f, 10.0f), c;
    c.Vertex(0, 0, 0);  // a scan without triangles
    // No single scan is set, so the fake answers ErrorSeveralScans and the reading has to turn to
    // the scans. The models are held by pointer and must outlive it.
    m_Fake.scans = {&a.Done(), &b.Done(), &c.Done()};
    const VividScanTransform shift{{0, 0, -5}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    m_Fake.transforms = {shift, shift, shift};
    Meshes meshes(GPolyhedron::ReadVivid(VtnString("multi.cdm"), 0, 2, 50, nullptr));
    ASSERT_EQ(meshes.Count(), 3u);
    EXPECT_EQ(Triangles(meshes[0]), 8u);
    EXPECT_EQ(Triangles(meshes[1]), 2u);
    // The scan without triangles still gets its own empty mesh, so mesh positions match scan
    // positions.
    EXPECT_EQ(Triangles(meshes[2]), 0u);
    // The shift is subtracted: 0 - (-5) = 5.
    EXPECT_EQ(meshes[1].m_Vertices.GetAt(0)->z, 5.0);
    EXPECT_EQ(meshes[1].m_Vertices.GetAt(0)->color.GetType(), 0);

    // A file that is neither gives nothing.
    m_Fake.scans.clear();
    EXPECT_EQ(GPolyhedron::ReadVivid(VtnString("none.cdm"), 1, 2, 50, nullptr), nullptr);
}

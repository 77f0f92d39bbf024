/*
 * Loads STL and DXF files into clouds and checks the number of points, chosen coordinates and the
 * exceptions for unusable input. The files come from assimp, from bytes the tests put together
 * themselves, and from the test data folder. Generated files go to the folder provided by the
 * fixture, and each is written and closed before a cloud loads it. Every load uses a cloud of its
 * own, except for the missing file, which is tried on a cloud that already has points.
 */
#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "core/cloud/GCloud.h"
#include "core/runtime/E_Exception.h"
#include "support/TempFolderEnvTest.h"

namespace {

VtnString Name(const std::string& path) { return VtnString::FromUtf8(path.c_str()); }

std::string DataFile(const char* name) { return std::string(VTN_TEST_DATA_DIR) + "/cloud/" + name; }

// Two triangles sharing an edge, written by assimp as ASCII or binary STL.
void ExportSquare(const std::string& path, const char* format)
{
    // The scene owns all that is attached to it and its destructor releases it, so the nodes,
    // meshes and arrays must come from new and must not be deleted here.
    aiScene scene;
    scene.mRootNode = new aiNode();
    scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
    scene.mNumMaterials = 1;
    aiMesh* mesh = new aiMesh();
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 6;
    // Each triangle lists its own three corners. (0, 0, 0) and (1, 1, 0) occur twice, so six
    // vertices hold four distinct points.
    mesh->mVertices = new aiVector3D[6]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->mNumFaces = 2;
    mesh->mFaces = new aiFace[2];
    for (unsigned f = 0; f < 2; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3]{3 * f, 3 * f + 1, 3 * f + 2};
    }
    scene.mMeshes = new aiMesh*[1]{mesh};
    scene.mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    scene.mRootNode->mNumMeshes = 1;
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(&scene, format, path), aiReturn_SUCCESS) << exporter.GetErrorString();
}

class GCloudFiles : public TempFolderEnvTest {};

}  // namespace

TEST_F(GCloudFiles, StlFilesGiveTheirDistinctVertices)
{
    for (const char* format : {"stl", "stlb"}) {
        const std::string path = Path(std::string("square.") + format);
        ExportSquare(path, format);
        GCloud c;
        c.LoadCloudSTL(Name(path), nullptr);
        ASSERT_EQ(c.GetNumber(), 4u) << format;
        int corner = 0;
        for (unsigned long i = 0; i < 4; ++i) {
            const GPointDouble p = c.GetPoint(i);
            // Counts the points at (1, 1, 0), a corner both triangles use. Exactly one shows that
            // the repeated vertex was merged.
            corner += std::fabs(p.x - 1) < 1e-6 && std::fabs(p.y - 1) < 1e-6 && std::fabs(p.z) < 1e-6;
        }
        EXPECT_EQ(corner, 1);
    }
    // A binary file whose header holds "vertex" lines is still binary.
    std::string bin(80, ' ');
    // Binary STL is an 80-byte header, a 4-byte triangle count and 50 bytes per triangle. Read as
    // text, this header would offer one vertex.
    std::memcpy(bin.data(), "vertex 1 2 3", 12);
    uint32_t n = 1;
    bin.append(reinterpret_cast<char*>(&n), 4);
    // The normal comes first, then the corners (0, 0, 0), (2, 0, 0) and (0, 3, 0).
    float rec[12] = {0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0};
    bin.append(reinterpret_cast<char*>(rec), sizeof rec);
    bin.append(2, '\0');
    // The temporary stream is destroyed at the end of the statement, which flushes the file before
    // it is loaded.
    std::ofstream(Path("tricky.stl"), std::ios::binary) << bin;
    GCloud c;
    c.LoadCloudSTL(Name(Path("tricky.stl")), nullptr);
    EXPECT_EQ(c.GetNumber(), 3u);
    EXPECT_THROW(c.LoadCloudSTL(Name(Path("missing.stl")), nullptr), E_ImpossibleToOpenFile);

    // A text file with a line of 5,000 characters is still text; words that
    // neither form accepts are refused rather than read as records.
    std::ofstream(Path("long.stl"), std::ios::binary)
        << "solid " << std::string(5000, 'n') << "\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
        << "vertex 0 1 0\nendloop\nendfacet\nendsolid\n";
    GCloud text;
    text.LoadCloudSTL(Name(Path("long.stl")), nullptr);
    EXPECT_EQ(text.GetNumber(), 3u);
    // With 101 bytes the file is long enough for a binary header and count, so it cannot be
    // refused merely for being too short.
    std::ofstream(Path("words.stl"), std::ios::binary) << std::string(100, 'w') << "\n";
    GCloud words;
    EXPECT_THROW(words.LoadCloudSTL(Name(Path("words.stl")), nullptr), E_UnknownFormat);
    EXPECT_EQ(words.GetNumber(), 0u);
}

TEST_F(GCloudFiles, DxfEntitiesGiveTheirPoints)
{
    GCloud c;
    c.LoadCloudDXF(Name(DataFile("entities.dxf")));
    // LINE 2, POINT 1, 3DFACE 4 (repeated corner included), the 2D and 3D
    // polylines 3 each, the polyface mesh nothing.
    ASSERT_EQ(c.GetNumber(), 13u);
    // Index 2 follows the two ends of the LINE, so this is the POINT entity. By the same count the
    // 2D polyline starts at 7 and the 3D one ends at 12.
    EXPECT_NEAR(c.GetPoint(2).x, 7.5, 1e-5);
    // The 2D polyline seen from below at elevation 5.
    EXPECT_NEAR(c.GetPoint(7).x, -1.0, 1e-5);
    EXPECT_NEAR(c.GetPoint(7).y, 1.0, 1e-5);
    // The downward extrusion turns the elevation of 5 into a z of -5.
    EXPECT_NEAR(c.GetPoint(7).z, -5.0, 1e-5);
    EXPECT_NEAR(c.GetPoint(12).z, 3.0, 1e-5);

    // A POLYLINE without group 66 is skipped; the writer's own "  1" is read.
    std::ofstream(Path("own.dxf")) << "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n  1\n10\n0\n20\n0\n30\n0\n70\n8\n"
                                      "0\nVERTEX\n10\n1\n20\n2\n30\n3\n0\nSEQEND\n"
                                      "0\nPOLYLINE\n10\n0\n20\n0\n30\n0\n70\n8\n0\nVERTEX\n10\n9\n20\n9\n30\n9\n"
                                      "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
    GCloud own;
    own.LoadCloudDXF(Name(Path("own.dxf")));
    // Only the vertex (1, 2, 3) counts; (9, 9, 9) belongs to the polyline without group 66.
    EXPECT_EQ(own.GetNumber(), 1u);
    // Group 66 announces vertices, but a POINT follows, which is a syntax error.
    std::ofstream(Path("bad.dxf")) << "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n70\n8\n0\nPOINT\n";
    GCloud bad;
    EXPECT_THROW(bad.LoadCloudDXF(Name(Path("bad.dxf"))), E_SyntaxError);
}

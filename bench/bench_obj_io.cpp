// OBJ write and read of a textured mesh, side by side with assimp: our
// SaveObj against assimp's OBJ exporter on the same mesh, and our ReadObj
// (parse, weld, link, orient, split, material lookup) against assimp's
// import, plain and with the vertex join that gives a comparable indexed
// mesh. The mesh is a bumpy grid of about N triangles with texture
// coordinates, written to $TMPDIR.
//
// Environment:
//   VTN_OBJ_CELLS  cells per side of the grid (default 1000: 2 000 000
//                  triangles)
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "core/texture/VtnTexture.h"

namespace {

// Times everything f does, including the release of whatever it creates. The steady clock keeps
// changes of the system time out of the result.
double Seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keeps the shortest run, the one least disturbed by other work: 0.52, 0.48 and 0.50 s give 0.48.
// With no runs the starting value 1e30 comes back.
double Best(int runs, const std::function<void()>& f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(f));
    return best;
}

// Builds (n + 1) * (n + 1) vertices and 2 * n * n triangles, so n = 1000 gives 1,002,001 and
// 2,000,000. The caller deletes the mesh.
GPolyhedron* TexturedGrid(int n)
{
    std::vector<double> xyz;
    std::vector<int32_t> index;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            xyz.push_back(i * 0.1);
            xyz.push_back(j * 0.1);
            xyz.push_back(0.3 * std::sin(i * 0.05) * std::cos(j * 0.07));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Vertices are numbered row by row, n + 1 to a row. For n = 2, the cell i = 1, j = 0
            // has a = 1, b = 2, c = 4, d = 5 and gives the triangles 1 2 5 and 1 5 4, which share
            // the diagonal and turn the same way.
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            index.insert(index.end(), {a, b, d, a, d, c});
        }
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* t = GPolyhedron::ReadGlPoly(
        xyz.data(), 1, static_cast<long>(xyz.size() / 3), index.data(), 1, static_cast<long>(index.size() / 3),
        false, static_cast<const char16_t*>(nullptr), suppressed, nullptr, 0.0f);
    // The mesh is used and returned after the table is gone, so this relies on neither Clear nor
    // the delete destroying it.
    GPolyhedron* mesh = t->GetAt(0);
    t->Clear();
    delete t;
    for (TableIteratorOf<GVertex1> it = mesh->m_Vertices.First(); it != mesh->m_Vertices.End(); ++it) {
        GVertex1* v = *it;
        // Texture coordinates are 16-bit integers with 32767 standing for 1.0. Halfway across the
        // grid 0.5 * 32767 = 16383.5 is cut to 16383, and the far edge gives 32767, the largest
        // value the type holds.
        v->u = static_cast<int16_t>(v->x / (n * 0.1) * 32767);
        v->v = static_cast<int16_t>(v->y / (n * 0.1) * 32767);
    }
    VtnTexture* texture = new VtnTexture;
    // The same image name as in SceneOf, so that both writers describe the same material.
    texture->m_SourceFile = VtnString("photo.png");
    mesh->TextureStaticSet(texture);
    return mesh;
}

// The same mesh as an assimp scene (one mesh, one textured material).
aiScene* SceneOf(const GPolyhedron& mesh)
{
    // The scene's destructor frees the nodes, materials, meshes and arrays hung on it, so each
    // must come from new or new[] and belong to this scene alone. The caller deletes the scene.
    aiScene* scene = new aiScene;
    scene->mRootNode = new aiNode;
    scene->mRootNode->mNumMeshes = 1;
    // Assimp reaches meshes through the node tree, so the root has to list mesh 0 for it to be
    // exported.
    scene->mRootNode->mMeshes = new unsigned[1]{0};
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1];
    scene->mMaterials[0] = new aiMaterial;
    aiString image("photo.png");
    scene->mMaterials[0]->AddProperty(&image, AI_MATKEY_TEXTURE_DIFFUSE(0));
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1];
    aiMesh* m = scene->mMeshes[0] = new aiMesh;
    m->mMaterialIndex = 0;
    m->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    const unsigned nv = static_cast<unsigned>(mesh.m_Vertices.GetCount());
    m->mNumVertices = nv;
    m->mVertices = new aiVector3D[nv];
    m->mTextureCoords[0] = new aiVector3D[nv];
    m->mNumUVComponents[0] = 2;
    unsigned i = 0;
    for (TableIteratorOf<GVertex1> it = mesh.m_Vertices.First(); it != mesh.m_Vertices.End(); ++it, ++i) {
        const GVertex1& v = **it;
        m->mVertices[i] = aiVector3D(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
        // Undoes the 16-bit scaling of TexturedGrid: 16383 becomes about 0.49998.
        m->mTextureCoords[0][i] = aiVector3D(v.u / 32767.0f, v.v / 32767.0f, 0.0f);
    }
    const unsigned nt = static_cast<unsigned>(mesh.m_Triangles.GetCount());
    m->mNumFaces = nt;
    m->mFaces = new aiFace[nt];
    i = 0;
    for (TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First(); it != mesh.m_Triangles.End(); ++it, ++i) {
        aiFace& f = m->mFaces[i];
        f.mNumIndices = 3;
        f.mIndices = new unsigned[3];
        // The vertices were copied in table order, so m_Index must equal a vertex's position in
        // that order for the faces to meet the right corners.
        for (int k = 0; k < 3; ++k)
            f.mIndices[k] = static_cast<unsigned>((*it)->m_Vertex[k]->m_Index);
    }
    return scene;
}

}  // namespace

int main()
{
    // An unset or empty variable means 1000 cells.
    const char* cellsText = std::getenv("VTN_OBJ_CELLS");
    const int cells = cellsText && *cellsText ? std::atoi(cellsText) : 1000;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_obj_io";
    std::filesystem::create_directories(dir);
    const std::string ours = (dir / "ours.obj").string();
    const std::string theirs = (dir / "assimp.obj").string();

    GPolyhedron* mesh = TexturedGrid(cells);
    std::printf("mesh: %lu vertices, %lu triangles, textured\n", mesh->m_Vertices.GetCount(),
                mesh->m_Triangles.GetCount());
    aiScene* scene = SceneOf(*mesh);

    // Each run overwrites the same file, and the last one written is the input of all the read
    // tests below.
    const double writeOurs = Best(3, [&] { mesh->SaveObj(VtnString(ours.c_str()), nullptr, 0); });
    Assimp::Exporter exporter;
    // One run: the exporter takes far longer than the other steps.
    const double writeAssimp = Best(1, [&] { exporter.Export(scene, "objnomtl", theirs); });
    // Assimp's time over ours, so a value above 1 means ours is faster: 4.0 s against 0.5 s prints
    // 8.00. Ours is the best of three runs, assimp's a single one.
    std::printf("write  ours %.3f s   assimp %.3f s   ratio %.2f\n", writeOurs, writeAssimp, writeAssimp / writeOurs);

    unsigned long triangles = 0;
    const double readOurs = Best(3, [&] {
        long rejected = 0;
        TableSimpleOf<GPolyhedron>* t = GPolyhedron::ReadObj(VtnString(ours.c_str()), VtnString(""), rejected,
                                                             nullptr, 0.0f);
        // Reset in each run, otherwise three runs would add up to three times the triangles. The
        // sum goes over all the meshes the reader returned.
        triangles = 0;
        for (unsigned long i = 0; i < t->m_Count; ++i)
            triangles += t->GetAt(i)->m_Triangles.GetCount();
        // Destroyed inside the timed step, as assimp's importer also frees its scene before its
        // own timing ends.
        GPolyhedron::DestroyTable(t, 1);
    });
    unsigned faces = 0;
    const double readAssimp = Best(3, [&] {
        Assimp::Importer importer;
        // Assimp reads our file rather than its own, so both readers parse the same bytes. A
        // failed import shows as 0 faces.
        const aiScene* s = importer.ReadFile(ours, 0);
        faces = s ? s->mMeshes[0]->mNumFaces : 0;
    });
    // Without the join assimp's OBJ import gives each face corners of its own; merging them is the
    // nearer match to our welded mesh.
    const double readAssimpJoin = Best(3, [&] {
        Assimp::Importer importer;
        importer.ReadFile(ours, aiProcess_JoinIdenticalVertices);
    });
    std::printf("read   ours %.3f s (%lu triangles)   assimp %.3f s (%u faces, ratio %.2f)   "
                "assimp joined %.3f s (ratio %.2f)\n",
                readOurs, triangles, readAssimp, faces, readAssimp / readOurs, readAssimpJoin,
                readAssimpJoin / readOurs);
    delete scene;
    delete mesh;
    // Removes the whole folder, so nothing else should be kept in it.
    std::filesystem::remove_all(dir);
    return 0;
}

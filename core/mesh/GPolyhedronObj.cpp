// OBJ files with their material file: the reader (every group, and the faces
// before the first group line, rebuilt on its own through the soup) and the
// writer.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/MeshSoupBuilder.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/mesh/ObjFacetReader.h"
#include "core/mesh/MeshTextureExport.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/texture/VtnTexture.h"

namespace {

namespace fs = std::filesystem;

// Moves the meshes to result and frees the table that held them; the caller must not use that
// table afterwards. Null is accepted and adds nothing.
void AppendMeshes(TableSimpleOf<GPolyhedron>& result, TableSimpleOf<GPolyhedron>* meshes)
{
    if (!meshes)
        return;
    for (unsigned long i = 0; i < meshes->m_Count; ++i)
        result.RecordNewElm_I(meshes->GetAt(i));
    // Emptied before the delete, because result now holds the same mesh pointers.
    meshes->Clear();
    delete meshes;
}

// A mesh to write as one OBJ object. The pointer does not own: it refers either to the polyhedron
// being saved or to an entry of the split table, which must outlive the piece.
struct ObjPiece {
    GPolyhedron* mesh;
    bool photo;  // coordinates of a photo projection: decoded with the offset
};

// Either a leading slash or a drive letter: "/maps/a.jpg" and "C:/maps/a.jpg" are absolute,
// "maps/a.jpg" is not.
bool IsAbsoluteName(const std::string& name)
{
    return (!name.empty() && name[0] == '/') || (name.size() >= 2 && name[1] == ':');
}

// The material name of a texture and, for a texture kept beside the OBJ
// file, the base name its image is copied under. Only the base name: an
// image named with folders ("../x.jpg") is never copied outside the export
// folder.
std::string MaterialMapName(const std::string& texture, std::string& copyAs)
{
    copyAs.clear();
    // Such names go into the material file unchanged, and copyAs stays empty. By contrast
    // "../x.jpg" gives "./x.jpg" with "x.jpg" as the name of the copy.
    if (texture.size() < 3 || IsAbsoluteName(texture))
        return texture;
    copyAs = TextureBaseName(texture);
    return "./" + copyAs;
}

std::string MaterialPathFor(const std::string& objPath)
{
    // Only the last extension is exchanged: "scan.v2.obj" gives "scan.v2.mtl".
    fs::path p(objPath);
    p.replace_extension(".mtl");
    return p.string();
}

}  // namespace

// Rebuilds the groups one after another and collects their meshes in one table, which the caller
// owns. The suppressed facets of all groups are summed in rejected.
TableSimpleOf<GPolyhedron>* GPolyhedron::ReadObj(VtnString path, VtnString report, long& rejected,
                                                 Thermometer* progress, float tolerance)
{
    rejected = 0;
    TextLineReader text(path);
    // An empty report name counts as no report.
    const char16_t* reportName = report.m_Wide && report.m_Wide[0] ? report.m_Wide : nullptr;
    TableSimpleOf<GPolyhedron>* result = new TableSimpleOf<GPolyhedron>;
    try {
        ObjFacetReader reader(text);
        // One flag serves all groups, so what a rebuild leaves in it is seen by the next one.
        bool appendReport = false;
        bool anyFacet = false;
        while (reader.NextGroup()) {
            anyFacet = true;
            long suppressed = 0;
            TableSimpleOf<GPolyhedron>* meshes =
                reader.Soup().Rebuild(reportName, &appendReport, suppressed, progress, tolerance);
            rejected += suppressed;
            // Must come before AppendMeshes, which deletes the table.
            reader.GiveTexture(meshes);
            AppendMeshes(*result, meshes);
        }
        // Neither a vertex nor a facet: not an OBJ file at all.
        if (!anyFacet && reader.VertexCount() == 0)
            throw E_UnknownFormat(path, nullptr);
    } catch (...) {
        // The table is not yet in the caller's hands, so it is destroyed with the meshes gathered
        // so far before the exception goes on.
        DestroyTable(result, 1);
        throw;
    }
    return result;
}

// Writes the pieces either into one OBJ file with a shared material file or into one pair of files
// per piece. Returns 0 when done and 3 when the split by texture gives no table.
long GPolyhedron::SaveObj(VtnString path, Thermometer* progress, int oneFile)
{
    // With photo projections, one piece per photograph; their coordinates
    // are photo positions, decoded with the offset.
    std::unique_ptr<TableSimpleOf<GPolyhedron>, void (*)(TableSimpleOf<GPolyhedron>*)> split(
        nullptr, [](TableSimpleOf<GPolyhedron>* t) { DestroyTable(t, 1); });
    std::vector<ObjPiece> pieces;
    if (m_TextureMaps.m_Count > 0) {
        split.reset(TextureSplit());
        if (!split)
            return 3;
        for (unsigned long i = 0; i < split->m_Count; ++i)
            pieces.push_back({split->GetAt(i), split->GetAt(i)->m_Texture != nullptr});
    } else {
        // Without projections the mesh itself is the only piece, and its texture coordinates are
        // decoded without the offset.
        pieces.push_back({this, false});
    }

    unsigned long range = 0;
    // A vertex of a textured piece is written twice, as position and as texture coordinate: 100
    // vertices and 180 triangles make 380 steps, or 280 without a texture.
    for (const ObjPiece& p : pieces)
        range += p.mesh->m_Vertices.GetCount() * (p.mesh->m_Texture ? 2 : 1) + p.mesh->m_Triangles.GetCount();
    ThermProgress therm(progress, VtnString("Writing ascii OBJ file..."), static_cast<unsigned int>(range));
    unsigned long step = 0;
    auto advance = [&]() {
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    };
    const std::string objPath = path.ToUtf8();
    const fs::path folder = fs::path(objPath).parent_path();

    auto writeVertices = [&](TextLineWriter& out, const GPolyhedron& m) {
        for (TableIteratorOf<GVertex1> it = m.m_Vertices.First(); it != m.m_Vertices.End(); ++it) {
            const GVertex1& v = **it;
            out.Text("v ").Num15(v.x).Char(' ').Num15(v.y).Char(' ').Num15(v.z).Eol();
            advance();
        }
    };
    // Writes one coordinate per vertex in the order of writeVertices, which lets writeFaces use
    // the same position for both indices.
    auto writeTexCoords = [&](TextLineWriter& out, const ObjPiece& p) {
        for (TableIteratorOf<GVertex1> it = p.mesh->m_Vertices.First(); it != p.mesh->m_Vertices.End(); ++it) {
            float u, t;
            DecodeTextureCoord(**it, p.photo, u, t);
            out.Text("vt ").Num15(u).Char(' ').Num15(t).Eol();
            advance();
        }
    };
    // The number must be the one given to writeFaces for the same piece, since the material name
    // is built from it in both places. The result is the name for the image copy, needed once the
    // files are closed.
    auto writeMaterial = [&](TextLineWriter& mtl, const GPolyhedron& m, long number) {
        std::string copyAs;
        const std::string name = MaterialMapName(m.m_Texture->m_SourceFile.ToUtf8(), copyAs);
        mtl.Format("newmtl Material_3DK_%ld\n", number);
        mtl.Text("map_Ka ").Text(name).Eol();
        mtl.Text("map_Kd ").Text(name).Eol();
        return copyAs;
    };
    auto writeFaces = [&](TextLineWriter& out, const GPolyhedron& m, long number, long vertexBase, long texBase) {
        out.Format("\ng Object %ld\n", number);
        if (m.m_Texture)
            out.Format("usemtl Material_3DK_%ld\n", number);
        for (TableIteratorOf<GTriangle1> it = m.m_Triangles.First(); it != m.m_Triangles.End(); ++it) {
            const GTriangle1* t = *it;
            out.Text("f");
            for (int k = 0; k < 3; ++k) {
                // Table positions count from 0, OBJ indices from 1.
                const long position = static_cast<long>(t->m_Vertex[k]->m_Index) + 1;
                out.Char(' ').Int(position + vertexBase);
                if (m.m_Texture)
                    out.Char('/').Int(position + texBase);
            }
            out.Eol();
            advance();
        }
    };

    // A single piece takes the path further down even when one file is asked for.
    if (oneFile && pieces.size() >= 2) {
        bool textured = false;
        for (const ObjPiece& p : pieces)
            textured = textured || p.mesh->m_Texture;
        TextLineWriter out(path);
        const std::string mtlPath = MaterialPathFor(objPath);
        std::vector<std::string> copies(pieces.size());
        if (textured) {
            // Only the file name is written, without its folder, as the material file lies beside
            // the OBJ file.
            out.Text("mtllib ").Text(fs::path(mtlPath).filename().string()).Text("\n\n");
            TextLineWriter mtl(VtnString(mtlPath.c_str()));
            for (std::size_t j = 0; j < pieces.size(); ++j)
                if (pieces[j].mesh->m_Texture)
                    copies[j] = writeMaterial(mtl, *pieces[j].mesh, static_cast<long>(j));
            mtl.Close();
        }
        // All positions come first, then all texture coordinates, both in piece order; the bases
        // below rely on that order.
        for (const ObjPiece& p : pieces)
            writeVertices(out, *p.mesh);
        for (const ObjPiece& p : pieces)
            if (p.mesh->m_Texture)
                writeTexCoords(out, p);
        // Two bases are needed because a piece without a texture adds positions but no texture
        // coordinates. If piece 0 has 10 vertices and no texture, the corner at table position 2
        // of a textured piece 1 is written as "13/3".
        long vertexBase = 0, texBase = 0;
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            const GPolyhedron& m = *pieces[j].mesh;
            writeFaces(out, m, static_cast<long>(j), vertexBase, texBase);
            vertexBase += static_cast<long>(m.m_Vertices.GetCount());
            if (m.m_Texture)
                texBase += static_cast<long>(m.m_Vertices.GetCount());
        }
        out.Close();
        for (std::size_t j = 0; j < pieces.size(); ++j)
            if (pieces[j].mesh->m_Texture)
                CopyTextureImage(*pieces[j].mesh->m_Texture, folder.string(), copies[j]);
        return 0;
    }

    for (std::size_t f = 0; f < pieces.size(); ++f) {
        const ObjPiece& p = pieces[f];
        std::string name = objPath;
        if (pieces.size() > 1) {
            // The path up to its extension, the piece number, ".obj".
            const fs::path whole(objPath);
            // With three pieces "part.obj" becomes "part0.obj", "part1.obj" and "part2.obj", and
            // the material files follow these names. A single piece keeps the given path as it is.
            name = (whole.parent_path() / (whole.stem().string() + std::to_string(f) + ".obj")).string();
        }
        TextLineWriter out(VtnString(name.c_str()));
        const std::string mtlPath = MaterialPathFor(name);
        std::string copyAs;
        if (p.mesh->m_Texture)
            out.Text("mtllib ").Text(fs::path(mtlPath).filename().string()).Text("\n\n");
        writeVertices(out, *p.mesh);
        if (p.mesh->m_Texture) {
            writeTexCoords(out, p);
            TextLineWriter mtl(VtnString(mtlPath.c_str()));
            copyAs = writeMaterial(mtl, *p.mesh, static_cast<long>(f));
            mtl.Close();
        }
        // Both bases are 0, because the indices of an OBJ file start anew with that file.
        writeFaces(out, *p.mesh, static_cast<long>(f), 0, 0);
        out.Close();
        if (p.mesh->m_Texture)
            CopyTextureImage(*p.mesh->m_Texture, fs::path(name).parent_path().string(), copyAs);
    }
    return 0;
}

// The binary mesh stream: one mesh with its neighbour links, so that reading
// needs no topology rebuild. Every value is little-endian and unpadded; the
// format code (always negative) tells which fields each record holds.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/MeshLinkRepair.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"

static_assert(std::endian::native == std::endian::little, "records are copied as they are held in memory");
static_assert(sizeof(ColorValue) == 4 && std::is_trivially_copyable_v<ColorValue>, "the colour word is stored whole");

namespace {

GComp* CreatePolyhedron()
{
    return new GPolyhedron;
}

[[maybe_unused]] const long s_Registered = GCompCreator::Register(GPolyhedron::ChunkType, &CreatePolyhedron);

// Format codes: -1 is the oldest; each lower code adds fields (see the
// record layouts below). The writer produces -2, -3 or -7 only.
constexpr int32_t CodePlain = -2;
constexpr int32_t CodeTyped = -3;
constexpr int32_t CodeFull = -7;
constexpr int32_t OldestCode = -1;
constexpr int32_t NewestCode = -7;

// Meshes below this size are written and read without progress reports.
constexpr unsigned long ProgressThreshold = 10000;
// Type bits that announced the texture blocks before they had bytes of their
// own (codes -3 to -5).
constexpr short TextureBits = 0x0C;

constexpr unsigned CoordBytes = 3 * sizeof(double);
constexpr unsigned TriangleBytes = 6 * sizeof(int32_t);
constexpr unsigned TextureNumberBytes = 4;  // the number and three padding bytes
constexpr unsigned MaxVertexBytes = CoordBytes + 3 * sizeof(uint32_t);
// Records read from the stream at once.
constexpr unsigned long RecordsPerRead = 4096;

template <class T>
void Store(unsigned char*& p, T value)
{
    std::memcpy(p, &value, sizeof value);
    p += sizeof value;
}

template <class T>
T Load(const unsigned char*& p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

int32_t ChooseCode(const GPolyhedron& mesh)
{
    int32_t code = mesh.m_Type != 0 ? CodeTyped : CodePlain;
    const unsigned long n = mesh.m_Vertices.GetCount();
    if (n == 0)
        return code;
    if (mesh.m_Texture || mesh.m_TextureMaps.m_Count > 0)
        return CodeFull;
    // Normals of type 0 come from the scanner and cannot be recomputed from
    // the triangles, so a mesh that has them keeps them; a sample of three
    // vertices decides.
    for (const unsigned long i : {0ul, n - 1, (n - 1) / 2})
        if (mesh.m_Vertices.GetAt(i)->NormalCompressedType() == 0)
            return CodeFull;
    return code;
}

unsigned VertexRecordBytes(int32_t code, bool texture)
{
    if (code >= CodePlain)
        return CoordBytes;
    if (code == CodeTyped)
        return CoordBytes + sizeof(uint32_t);
    return CoordBytes + 2 * sizeof(uint32_t) + (texture ? 2 * sizeof(int16_t) : 0);
}

int32_t CountToStream(unsigned long count)
{
    if (count > static_cast<unsigned long>(INT32_MAX))
        throw E_ImpossibleOperation();
    return static_cast<int32_t>(count);
}

// A count read from the stream; records are created one by one as they are
// read, so a count larger than the data costs nothing before the data ends.
unsigned long CountFromStream(int32_t count)
{
    if (count < 0)
        throw E_UnknownFormat();
    return static_cast<unsigned long>(count);
}

bool HasNaN(const GVertex1* v)
{
    return std::isnan(v->x) || std::isnan(v->y) || std::isnan(v->z);
}

// Frees a mesh read in part; an exception during the freeing must not hide
// the one that stopped the reading.
void Discard(GPolyhedron* mesh)
{
    try {
        delete mesh;
    } catch (...) {
    }
}

// Drops the triangles that touch a vertex with a NaN coordinate (their
// neighbours get free edges), then those vertices.
void DropNaN(GPolyhedron& mesh)
{
    for (unsigned long i = mesh.m_Triangles.GetCount(); i-- > 0;) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        if (HasNaN(t->m_Vertex[0]) || HasNaN(t->m_Vertex[1]) || HasNaN(t->m_Vertex[2])) {
            mesh.UnregisterTriangle(t);
            delete t;
        }
    }
    for (unsigned long i = mesh.m_Vertices.GetCount(); i-- > 0;) {
        GVertex1* v = mesh.m_Vertices.GetAt(i);
        if (HasNaN(v)) {
            mesh.m_Vertices.RemoveElm(v, 0);
            delete v;
        }
    }
}

}  // namespace

long GPolyhedron::SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        const int32_t code = ChooseCode(*this);
        const unsigned long nv = m_Vertices.GetCount();
        const unsigned long nt = m_Triangles.GetCount();
        const bool texture = code == CodeFull && m_Texture != nullptr;
        const bool textureMaps = code == CodeFull && m_TextureMaps.m_Count > 0;
        const bool typeTexture = (m_Type & TextureBits) != 0;

        Thermometer* therm = (nv >= ProgressThreshold || typeTexture) ? progress : nullptr;
        ThermProgress steps(therm, VtnString("Writing binary polyhedron..."), typeTexture && nv > 0 ? 2 : 1);

        stream.WriteValue<int32_t>(code);
        if (code == CodeTyped || code == CodeFull) {
            uint8_t type = static_cast<uint8_t>(m_Type & 0xFF);
            // Under -3 these bits announce texture blocks, which only -7
            // writes: left set they would make the stream unreadable.
            if (code == CodeTyped)
                type &= static_cast<uint8_t>(~TextureBits);
            stream.WriteValue<uint8_t>(type);
            stream.WriteValue<float>(m_GradientMin);
            stream.WriteValue<float>(m_GradientMax);
        }
        if (code == CodeFull) {
            stream.WriteValue<uint8_t>(texture ? 1 : 0);
            stream.WriteValue<uint8_t>(textureMaps ? 1 : 0);
        }

        stream.WriteValue<int32_t>(CountToStream(nv));
        // The new vertices and triangles by stored position: the records
        // name them by position, and the tables' own lookup walks their pages.
        std::vector<GVertex1*> vertexAt;
        const unsigned vertexBytes = VertexRecordBytes(code, texture);
        unsigned char record[MaxVertexBytes > TriangleBytes + TextureNumberBytes ? MaxVertexBytes
                                                                                 : TriangleBytes + TextureNumberBytes];
        for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
            const GVertex1* v = *it;
            unsigned char* p = record;
            Store<double>(p, v->x);
            Store<double>(p, v->y);
            Store<double>(p, v->z);
            if (code <= CodeTyped)
                Store<ColorValue>(p, v->color);
            if (code == CodeFull) {
                Store<uint32_t>(p, v->m_Attrib);
                if (texture) {
                    Store<int16_t>(p, v->u);
                    Store<int16_t>(p, v->v);
                }
            }
            stream.WriteAll(record, vertexBytes);
            steps.Progress(1, 2);
        }

        stream.WriteValue<int32_t>(CountToStream(nt));
        const unsigned triangleBytes = TriangleBytes + (textureMaps ? TextureNumberBytes : 0);
        for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            const GTriangle1* t = *it;
            unsigned char* p = record;
            for (const GVertex1* v : t->m_Vertex)
                Store<int32_t>(p, static_cast<int32_t>(v->m_Index));
            for (const GTriangle1* n : t->m_Neighbour)
                Store<int32_t>(p, n ? static_cast<int32_t>(n->m_Index) : -1);
            if (textureMaps) {
                Store<uint8_t>(p, t->m_TextureNumber);
                Store<uint8_t>(p, 0);
                Store<uint8_t>(p, 0);
                Store<uint8_t>(p, 0);
            }
            stream.WriteAll(record, triangleBytes);
            steps.Progress(1, 2);
        }

        stream.WriteValue<int32_t>(static_cast<int32_t>(m_PieceCount));

        if (texture) {
            stream.WriteValue<uint8_t>(1);
            long result;
            if (therm) {
                Thermometer sub(1.0f, 1, therm);
                result = m_Texture->BinSave(stream, &sub, error, 1);
            } else {
                result = m_Texture->BinSave(stream, nullptr, error, 1);
            }
            if (result != 0)
                return result;
        }
        if (textureMaps) {
            const unsigned long count = m_TextureMaps.m_Count;
            stream.WriteValue<uint32_t>(static_cast<uint32_t>(count));
            for (unsigned long i = 0; i < count; ++i) {
                long result;
                if (therm) {
                    Thermometer sub(0.5f / static_cast<float>(count), 0, therm);
                    result = m_TextureMaps.GetAt(i)->SaveInExternalFile(stream, &sub, error, 1);
                } else {
                    result = m_TextureMaps.GetAt(i)->SaveInExternalFile(stream, nullptr, error, 1);
                }
                if (result != 0)
                    return result;
            }
        }
        return 0;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

GPolyhedron* GPolyhedron::LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    GPolyhedron* mesh = nullptr;
    try {
        const int32_t code = stream.ReadValue<int32_t>();
        if (code > OldestCode || code < NewestCode)
            throw E_VersionFormat();

        mesh = new GPolyhedron;
        long type = 0;
        bool texture = false;
        bool textureMaps = false;
        if (code <= CodeTyped) {
            type = stream.ReadValue<uint8_t>();
            mesh->m_GradientMin = stream.ReadValue<float>();
            mesh->m_GradientMax = stream.ReadValue<float>();
            if (code <= -6) {
                texture = stream.ReadValue<uint8_t>() != 0;
                textureMaps = stream.ReadValue<uint8_t>() != 0;
            } else {
                texture = (type & 4) != 0;
                textureMaps = (type & 8) != 0;
                type &= 3;
            }
        }
        mesh->SetType(type);

        const unsigned long nv = CountFromStream(stream.ReadValue<int32_t>());
        const unsigned long totalSteps = 3 * static_cast<unsigned long long>(nv) > UINT_MAX ? UINT_MAX : 3 * nv;
        ThermProgress steps(nv >= ProgressThreshold ? progress : nullptr, VtnString("Reading binary polyhedron..."),
                            static_cast<unsigned int>(totalSteps));

        // The new vertices and triangles by stored position: the records
        // name them by position, and the tables' own lookup walks their pages.
        // The mesh is new: no search structure and no list of new triangles
        // waits for them, so they go straight into the tables. The records
        // are read a block at a time, never beyond the records counted.
        std::vector<GVertex1*> vertexAt;
        bool anyNaN = false;
        const unsigned vertexBytes = VertexRecordBytes(code, texture);
        const unsigned triangleBytes = TriangleBytes + (textureMaps ? TextureNumberBytes : 0);
        std::vector<unsigned char> block(std::size_t(RecordsPerRead) * std::max(vertexBytes, triangleBytes));
        for (unsigned long i = 0; i < nv;) {
            const unsigned long take = std::min<unsigned long>(RecordsPerRead, nv - i);
            stream.ReadAll(block.data(), static_cast<unsigned int>(take * vertexBytes));
            for (unsigned long r = 0; r < take; ++r) {
                auto* v = new GVertex1;
                try {
                    mesh->m_Vertices.RecordNewElm(v);
                } catch (...) {
                    delete v;
                    throw;
                }
                vertexAt.push_back(v);
                const unsigned char* p = &block[r * vertexBytes];
                v->x = Load<double>(p);
                v->y = Load<double>(p);
                v->z = Load<double>(p);
                anyNaN = anyNaN || HasNaN(v);
                if (code <= CodeTyped)
                    v->color = Load<ColorValue>(p);
                if (code <= -4) {
                    const uint32_t attrib = Load<uint32_t>(p);
                    v->m_Attrib = code == CodeFull ? attrib : GVertex::NormalCompressedFromChar(attrib);
                    v->SetAttribSelect(1);
                    if (texture) {
                        v->u = Load<int16_t>(p);
                        v->v = Load<int16_t>(p);
                    }
                }
            }
            i += take;
            steps.Progress(static_cast<double>(take), 2);
        }

        const unsigned long nt = CountFromStream(stream.ReadValue<int32_t>());
        // The stored neighbour positions wait here until every triangle exists.
        // A mesh has about twice as many triangles as vertices: room for
        // that many is made at once (the vertices read bound it, whatever the
        // count says), sparing the copies and fresh pages of growing.
        std::vector<int32_t> neighbours;
        std::vector<GTriangle1*> triangleAt;
        const unsigned long expected = std::min<unsigned long>(nt, 2 * nv + 1024);
        triangleAt.reserve(expected);
        neighbours.reserve(3 * expected);
        for (unsigned long i = 0; i < nt;) {
            const unsigned long take = std::min<unsigned long>(RecordsPerRead, nt - i);
            stream.ReadAll(block.data(), static_cast<unsigned int>(take * triangleBytes));
            for (unsigned long r = 0; r < take; ++r) {
                const unsigned char* p = &block[r * triangleBytes];
                GVertex1* corner[3];
                for (GVertex1*& c : corner) {
                    const int32_t at = Load<int32_t>(p);
                    if (at < 0 || static_cast<unsigned long>(at) >= nv)
                        throw E_UnknownFormat();
                    c = vertexAt[static_cast<std::size_t>(at)];
                }
                auto* t = new GTriangle1(mesh, corner[0], corner[1], corner[2]);
                try {
                    mesh->m_Triangles.RecordNewElm(t);
                } catch (...) {
                    delete t;
                    throw;
                }
                triangleAt.push_back(t);
                for (int k = 0; k < 3; ++k)
                    neighbours.push_back(Load<int32_t>(p));
                if (textureMaps)
                    t->m_TextureNumber = Load<uint8_t>(p);
            }
            i += take;
            steps.Progress(static_cast<double>(take), 2);
        }
        std::vector<unsigned char>().swap(block);

        std::vector<GVertex1*>().swap(vertexAt);
        // Without a NaN vertex no triangle is dropped, and each vertex keeps
        // the last triangle in table order that uses it, set here while
        // the links are made; otherwise the triangles on NaN corners go
        // first and the vertices are given theirs from the table after.
        bool nan = false;
        for (unsigned long i = 0; i < nt; ++i) {
            GTriangle1* t = triangleAt[i];
            for (int k = 0; k < 3; ++k) {
                const int32_t at = neighbours[3 * i + k];
                t->m_Neighbour[k] =
                    at >= 0 && static_cast<unsigned long>(at) < nt ? triangleAt[static_cast<std::size_t>(at)] : nullptr;
                if (anyNaN)
                    nan = nan || HasNaN(t->m_Vertex[k]);
                else
                    t->m_Vertex[k]->m_Triangle = t;
            }
            if ((i + 1) % RecordsPerRead == 0 || i + 1 == nt)
                steps.Progress(static_cast<double>((i % RecordsPerRead) + 1), 2);
        }
        std::vector<int32_t>().swap(neighbours);
        std::vector<GTriangle1*>().swap(triangleAt);
        if (nan)
            DropNaN(*mesh);
        if (anyNaN)
            for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End(); ++it)
                for (GVertex1* v : (*it)->m_Vertex)
                    v->m_Triangle = *it;

        steps.Progress(totalSteps, 4);
        // 0 means not yet computed; a negative count can only be damage.
        const int32_t pieces = code <= CodePlain ? stream.ReadValue<int32_t>() : 0;
        mesh->m_PieceCount = pieces < 0 ? 0 : pieces;

        if (mesh->BadIntegrity(nullptr, nullptr, nullptr, 0) != 0)
            mesh = RebuildLinksThroughSoup(mesh, progress);

        if (texture && stream.ReadValue<uint8_t>() != 0) {
            VtnTexture* image = VtnTexture::LoadFromExternalFile(stream, progress, error);
            if (!image) {
                Discard(mesh);
                return nullptr;
            }
            mesh->TextureStaticSet(image);
        }
        if (textureMaps) {
            const uint32_t count = stream.ReadValue<uint32_t>();
            for (uint32_t i = 0; i < count; ++i) {
                VtnTextureMap* map = VtnTextureMap::LoadFromExternalFile(stream, progress, error);
                if (!map) {
                    Discard(mesh);
                    return nullptr;
                }
                try {
                    mesh->m_TextureMaps.RecordNewElm_I(map);
                } catch (...) {
                    delete map;
                    throw;
                }
            }
        }
        return mesh;
    } catch (...) {
        Discard(mesh);
        ErrorToBuffer(error);
        return nullptr;
    }
}

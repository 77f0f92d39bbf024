// Display tables of a mesh in vertex-cache order. The vertices are first
// split where one drawn vertex cannot serve all its triangles (creases,
// texture boundaries), given angle-weighted normals, and the triangles are
// then emitted fan by fan around vertices that are still in a small
// post-transform cache (the Tipsify ordering), cut into tables of at most
// 65535 vertices since the indices are 16-bit.
//
// All work data lives in flat arrays indexed by the vertices' and triangles'
// table positions: the incident triangles of every vertex are one range of a
// single array, and a split vertex takes a sub-range of the range of the
// vertex it comes from, so the splits allocate nothing per element.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "core/mesh/CreaseNormals.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SoupPlan.h"
#include "core/mesh/TipsifyOrdering.h"
#include "core/mesh/VtnGlSet.h"
#include "core/mesh/VtnGlTable.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/WorkArray.h"
#include "core/texture/VtnTextureMap.h"

namespace {

constexpr unsigned char NoTexture = 255;
constexpr uint32_t NoElement = 0xFFFFFFFFu;
// Entries of the post-transform cache the ordering aims at.
constexpr int64_t CacheSize = 12;
constexpr uint32_t MaxTableVertices = 65535;
constexpr int MaxAllocationFailures = 10;
// How many elements pass between two progress reports.
constexpr uint32_t ReportEvery = 4096;

// Per-edge flags of a triangle record: edge i uses bit i of each group.
constexpr uint16_t EdgeCompared = 1u;
constexpr uint16_t EdgeCrease = 1u << 3;
constexpr uint16_t EdgeBorder = 1u << 6;

// The records are small and hold everything a phase reads of an element,
// since the phases visit the elements in an order that jumps all over the
// mesh.
struct VertexRecord {
    uint32_t first;  // incident triangles: incident[first, first + count)
    uint32_t count;
    // Signed: a degenerate triangle that uses a vertex twice takes two
    // emissions off it while it sits only once in its list.
    int32_t live;
    int32_t deferred;
    uint32_t cacheTime;
    uint32_t table;  // the table the vertex was last written into (from 1)
    uint16_t local;  // its number in that table
    uint8_t border;
    uint8_t texture;
    // Seam of a panoramic projection: the vertex lies at a triangle corner
    // alone on its side of the seam; side 1 when that side is y < 0; wrap
    // picks the azimuth range its texture coordinate is taken in.
    uint8_t onSeam;
    uint8_t side;
    signed char wrap;
};

// A record as a new vertex starts; the arrays of records are sized without
// setting them and filled on the workers.
constexpr VertexRecord FreshVertexRecord{0, 0, 0, 0, 0, 0, 0, 0, NoTexture, 0, 0, 0};

struct TriangleRecord {
    uint32_t corner[3];
    uint32_t neighbour[3];  // NoElement across a free edge
    float angle[3];
    float normal[3];        // unit normal of the packed bytes
    uint16_t edges;
    uint8_t emitted;
    signed char bytes[3];   // the triangle's packed normal
    unsigned char texture;
    signed char seamCorner;  // corner alone across a panoramic seam, -1 none
};

// What a table receives of one vertex, computed for every vertex on the
// workers before the ordering, so that the serial ordering copies a small
// record instead of decoding the mesh's vertex.
struct VertexOut {
    float position[3];
    int16_t normal[3];
};

// The optional parts, in arrays of their own (most meshes have none).
struct VertexExtras {
    std::vector<unsigned char> colours;  // three per vertex
    std::vector<float> values;
    std::vector<int16_t> uv;             // two per vertex
};

// What the ordering reads of a triangle: a quarter of the full record, so
// that its jumps across the mesh touch fewer cache lines.
struct OrderTriangle {
    uint32_t corner[3];
    uint8_t emitted;
    unsigned char texture;
};

void CheckCancel(Thermometer* progress)
{
    if (progress && progress->m_Cancel.load() == 1)
        throw E_Escape();
}

// The arrays of the table being filled, from the C heap since the table
// takes them over and frees them with std::free.
struct TableArrays {
    uint16_t* indices = nullptr;
    GPointSimple* positions = nullptr;
    int16_t* normals = nullptr;
    unsigned char* colours = nullptr;
    float* values = nullptr;
    float* texCoords = nullptr;
    uint32_t vertexCapacity = 0;
    uint32_t triangleCapacity = 0;
    uint32_t nbVertices = 0;
    uint32_t nbTriangles = 0;

    void Free()
    {
        std::free(indices);
        std::free(positions);
        std::free(normals);
        std::free(colours);
        std::free(values);
        std::free(texCoords);
        *this = TableArrays();
    }
};

struct TableOptions {
    bool colours;
    bool values;
    VtnTexture* texture;
    unsigned char key;
    float texOffset;
    const GPointDouble* origin;
};

// Allocates arrays for exactly d vertices and t triangles; false, with
// nothing held, when memory is short.
bool TryAllocateTable(TableArrays& a, uint32_t d, uint32_t t, const TableOptions& o)
{
    a.indices = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * 3 * std::size_t(t)));
    a.positions = static_cast<GPointSimple*>(std::malloc(sizeof(GPointSimple) * std::size_t(d)));
    a.normals = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * 3 * std::size_t(d)));
    bool ok = a.indices && a.positions && a.normals;
    if (ok && o.values)
        ok = (a.values = static_cast<float*>(std::malloc(sizeof(float) * std::size_t(d)))) != nullptr;
    if (ok && (o.colours || o.values))
        ok = (a.colours = static_cast<unsigned char*>(std::calloc(3 * std::size_t(d), 1))) != nullptr;
    if (ok && o.texture)
        ok = (a.texCoords = static_cast<float*>(std::malloc(sizeof(float) * 2 * std::size_t(d)))) != nullptr;
    if (!ok) {
        a.Free();
        return false;
    }
    a.vertexCapacity = d;
    a.triangleCapacity = t;
    a.nbVertices = a.nbTriangles = 0;
    return true;
}

// Allocates arrays for d vertices and t triangles, halving both on failure;
// false after the last failure.
bool AllocateTable(TableArrays& a, uint32_t d, uint32_t t, const TableOptions& o)
{
    for (int failures = 0; failures < MaxAllocationFailures; ++failures) {
        if (d >= 3 && t >= 1 && TryAllocateTable(a, d, t, o))
            return true;
        d /= 2;
        t /= 2;
    }
    return false;
}

template <class T>
void ShrinkArray(T*& p, std::size_t n)
{
    if (!p || n == 0)
        return;
    if (T* q = static_cast<T*>(std::realloc(p, sizeof(T) * n)))
        p = q;
}

// Hands the filled arrays to a new table of the set; the arrays are then no
// longer ours, whatever happens.
void FlushTable(VtnGlSet& set, TableArrays& a, VtnTexture* texture)
{
    if (a.nbTriangles < 0.8 * a.triangleCapacity)
        ShrinkArray(a.indices, 3 * std::size_t(a.nbTriangles));
    if (a.nbVertices < 0.8 * a.vertexCapacity) {
        ShrinkArray(a.positions, a.nbVertices);
        ShrinkArray(a.normals, 3 * std::size_t(a.nbVertices));
        ShrinkArray(a.colours, 3 * std::size_t(a.nbVertices));
        ShrinkArray(a.values, a.nbVertices);
        ShrinkArray(a.texCoords, 2 * std::size_t(a.nbVertices));
    }
    VtnGlTable* table = new (std::nothrow) VtnGlTable(a.indices, a.positions, a.normals, a.colours, a.values,
                                                      a.texCoords, a.nbTriangles, a.nbVertices, texture);
    if (!table)
        a.Free();
    a = TableArrays();
    try {
        set.AddTable(table);
    } catch (...) {
        delete table;
        throw;
    }
}

class TipsifyRun {
public:
    TipsifyRun(GPolyhedron& mesh) : m_Mesh(mesh) {}

    void Prepare(Thermometer* progress);
    void BuildIncidentLists();
    void SplitCreases(float threshold, Thermometer* progress);
    void ComputeNormals();
    void SmoothBorders();
    void SplitTextures();
    void SplitSeams();
    void ComputeTextureCoordinates();
    GPolyhedron* MakeDisplayMesh() const;
    void ComputeVertexOutput(const TableOptions& o, bool textured);
    void StartPasses();
    void BuildTables(VtnGlSet& set, const TableOptions& o, Thermometer* progress,
                     const std::atomic<bool>* stop = nullptr);
    void BuildTablesByVertex(VtnGlSet& set, const TableOptions& o);
    void BuildTablesByVertexOnWorkers(VtnGlSet& set, const TableOptions& o);
    void EndPass();
    // Frees what the ordering does not read.
    void KeepOnlyWhatTheOrderingReads();
    bool Stopped() const { return m_Stopped; }

private:
    // Only the bound is checked: a link to a triangle of another mesh is a
    // damaged mesh, and the walks below cross a link only to a triangle that
    // shares the vertex they turn around.
    uint32_t NeighbourIndex(const GTriangle1* t) const
    {
        if (!t || t->m_Index >= m_Tris.size())
            return NoElement;
        return static_cast<uint32_t>(t->m_Index);
    }
    float* VertexNormal(uint32_t v) { return &m_VNormal[3 * std::size_t(v)]; }
    static int CornerOf(const TriangleRecord& r, uint32_t v)
    {
        for (int k = 0; k < 3; ++k)
            if (r.corner[k] == v)
                return k;
        return -1;
    }
    uint32_t NewVertex(uint32_t copyOf, uint8_t border, uint8_t texture);
    struct WedgeFan;
    void WriteVertex(TableArrays& a, uint32_t v, const TableOptions& o);

    GPolyhedron& m_Mesh;
    // The work arrays hold hundreds of megabytes for large meshes: in huge
    // pages, they cost a fraction of the page faults.
    // They are sized unset: each is filled whole on the workers.
    RawWorkArray<GVertex1*> m_Verts;  // the mesh's vertices, then the split copies
    RawWorkArray<GTriangle1*> m_Tris;
    RawWorkArray<VertexRecord> m_VRec;
    RawWorkArray<TriangleRecord> m_TRec;
    RawWorkArray<uint32_t> m_Incident;
    RawWorkArray<float> m_VNormal;  // three per vertex record
    RawWorkArray<VertexOut> m_Out;    // one per vertex record
    VertexExtras m_Extras;
    RawWorkArray<OrderTriangle> m_Order;  // one per triangle record
    bool m_Stopped = false;
};

void TipsifyRun::Prepare(Thermometer* progress)
{
    ThermProgress steps(progress, VtnString(""), 3);
    const unsigned long nv = m_Mesh.m_Vertices.GetCount();
    const unsigned long nt = m_Mesh.m_Triangles.GetCount();
    if (nv >= NoElement || nt >= NoElement / 3)
        throw E_NotEnoughMemory();
    // The arrays are sized here and first written on the workers: the
    // faults of their fresh pages cost more than the work done in them, and
    // side by side they cost a fraction.
    m_Verts.reserve(nv + nv / 8);
    m_Verts.resize(nv);
    m_VRec.reserve(nv + nv / 8);
    m_VRec.resize(nv);
    m_VNormal.reserve(3 * (nv + nv / 8));
    m_VNormal.resize(3 * std::size_t(nv));
    std::atomic<bool> inconsistent{false};
    VtnParallelSlices(nv, [&](std::size_t first, std::size_t last) {
        TableIteratorOf<GVertex1> it(&m_Mesh.m_Vertices, first);
        for (std::size_t v = first; v < last; ++v, ++it) {
            GVertex1* p = *it;
            if (!p || p->m_Index != v) {
                inconsistent.store(true, std::memory_order_relaxed);
                return;
            }
            m_Verts[v] = p;
            m_VRec[v] = FreshVertexRecord;
            std::fill_n(VertexNormal(static_cast<uint32_t>(v)), 3, 0.0f);
        }
    });
    if (inconsistent)
        throw E_InconsistentValue();
    m_Tris.resize(nt);
    VtnParallelSlices(nt, [&](std::size_t first, std::size_t last) {
        TableIteratorOf<GTriangle1> it(&m_Mesh.m_Triangles, first);
        for (std::size_t ti = first; ti < last; ++ti, ++it) {
            GTriangle1* t = *it;
            if (!t || t->m_Index != ti) {
                inconsistent.store(true, std::memory_order_relaxed);
                return;
            }
            m_Tris[ti] = t;
        }
    });
    if (inconsistent)
        throw E_InconsistentValue();
    steps.Progress(1, 1);

    m_TRec.resize(nt);
    // Every triangle's packed normal and record from the triangle alone, on
    // the workers; the corners are counted afterwards.
    VtnParallelSlices(nt, [&](std::size_t first, std::size_t last) {
        // The neighbours and corners sit anywhere in memory: ask for them a
        // few triangles ahead.
        constexpr std::size_t Ahead = 8;
        for (std::size_t ti = first; ti < last; ++ti) {
            if (ti + Ahead < last) {
                const GTriangle1* later = m_Tris[ti + Ahead];
                for (int k = 0; k < 3; ++k) {
                    __builtin_prefetch(later->m_Neighbour[k]);
                    __builtin_prefetch(later->m_Vertex[k]);
                }
            }
            GTriangle1* t = m_Tris[ti];
            t->NormalCompressedUpdate(1e-20f);
            TriangleRecord& r = m_TRec[ti];
            r.edges = 0;
            r.emitted = 0;
            r.texture = t->m_TextureNumber;
            r.seamCorner = -1;
            for (int k = 0; k < 3; ++k) {
                r.neighbour[k] = NeighbourIndex(t->m_Neighbour[k]);
                r.bytes[k] = t->m_Normal[k];
            }
            bool bad = false;
            for (int k = 0; k < 3; ++k) {
                const GVertex1* c = t->m_Vertex[k];
                bad = bad || !c || c->m_Index >= nv || m_Verts[c->m_Index] != c;
                r.corner[k] = bad ? 0 : static_cast<uint32_t>(c->m_Index);
            }
            if (bad) {
                inconsistent.store(true, std::memory_order_relaxed);
                return;
            }
            CornerAngles(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2], r.angle,
                         CornerAngleForm::VertexCacheTables);
            GVector3 n;
            t->NormalCompressedGet(n, 1);
            r.normal[0] = static_cast<float>(n.x);
            r.normal[1] = static_cast<float>(n.y);
            r.normal[2] = static_cast<float>(n.z);
        }
    });
    if (inconsistent)
        throw E_InconsistentValue();
    steps.Progress(2, 1);
    BuildIncidentLists();
}

void TipsifyRun::BuildIncidentLists()
{
    // Each vertex's incident triangles in triangle order, in one range of
    // m_Incident. The corners are counted and placed on the workers in any
    // order; sorting each (short) range then gives the order of a walk over
    // the triangles.
    const std::size_t nv = m_VRec.size();
    const std::size_t nt = m_TRec.size();
    RawWorkArray<uint32_t> fill(nv + 1);
    VtnParallelSlices(nv + 1, [&](std::size_t first, std::size_t last) {
        std::fill(fill.begin() + first, fill.begin() + last, 0u);
    });
    VtnParallelSlices(nt, [&](std::size_t first, std::size_t last) {
        for (std::size_t ti = first; ti < last; ++ti)
            for (uint32_t c : m_TRec[ti].corner)
                std::atomic_ref<uint32_t>(fill[c + 1]).fetch_add(1, std::memory_order_relaxed);
    });
    for (std::size_t v = 0; v < nv; ++v) {
        m_VRec[v].first = fill[v];
        m_VRec[v].count = fill[v + 1];
        fill[v + 1] += fill[v];
    }
    m_Incident.resize(fill[nv]);
    VtnParallelSlices(nt, [&](std::size_t first, std::size_t last) {
        for (std::size_t ti = first; ti < last; ++ti)
            for (uint32_t c : m_TRec[ti].corner)
                m_Incident[std::atomic_ref<uint32_t>(fill[c]).fetch_add(1, std::memory_order_relaxed)] =
                    static_cast<uint32_t>(ti);
    });
    VtnParallelSlices(nv, [&](std::size_t first, std::size_t last) {
        for (std::size_t v = first; v < last; ++v) {
            uint32_t* range = m_Incident.data() + m_VRec[v].first;
            const uint32_t count = m_VRec[v].count;
            if (count > 16) {
                std::sort(range, range + count);
                continue;
            }
            for (uint32_t i = 1; i < count; ++i)
                for (uint32_t j = i; j > 0 && range[j - 1] > range[j]; --j)
                    std::swap(range[j - 1], range[j]);
        }
    });
}

uint32_t TipsifyRun::NewVertex(uint32_t copyOf, uint8_t border, uint8_t texture)
{
    std::unique_ptr<GVertex1> copy(new GVertex1(*m_Verts[copyOf]));
    m_Verts.push_back(copy.get());
    m_VRec.push_back(FreshVertexRecord);
    m_VNormal.resize(m_VNormal.size() + 3, 0.0f);
    m_Mesh.RegisterVertex(copy.get());
    GVertex1* v = copy.release();
    const uint32_t index = static_cast<uint32_t>(m_Verts.size() - 1);
    if (v->m_Index != index)
        throw E_InconsistentValue();
    m_VRec[index].border = border;
    m_VRec[index].texture = texture;
    return index;
}

// The fan of one vertex while it is cut into wedges.
struct TipsifyRun::WedgeFan {
    const RawWorkArray<TriangleRecord>& tris;
    uint32_t vertex;
    // The vertex's incident triangles (a degenerate triangle twice) and
    // whether each has been taken into a wedge: the walk's own, so that
    // the fans of different vertices are walked at the same time.
    std::vector<uint32_t>& list;
    std::vector<uint8_t>& taken;

    bool Across(uint32_t t, int side, uint32_t& n) const
    {
        const TriangleRecord& r = tris[t];
        const int c = CornerOf(r, vertex);
        if (c < 0)
            return false;
        const int e = side == 0 ? c : (c + 2) % 3;
        if (r.edges & ((EdgeCrease | EdgeBorder) << e))
            return false;
        n = r.neighbour[e];
        return n != NoElement;
    }
    bool Take(uint32_t n)
    {
        bool found = false;
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k] == n) {
                if (taken[k])
                    return false;
                taken[k] = 1;
                found = true;
            }
        return found;
    }
};

void TipsifyRun::SplitCreases(float threshold, Thermometer* progress)
{
    const uint32_t nt = static_cast<uint32_t>(m_Tris.size());
    const uint32_t nv = static_cast<uint32_t>(m_Verts.size());
    ThermProgress steps(progress, VtnString(""), nt + nv);
    // Each triangle compares itself with the neighbour across each of its
    // edges, so the workers write only their own records; both sides of an
    // edge compute the same product.
    VtnParallelSlices(nt, [&](std::size_t first, std::size_t last) {
        for (std::size_t ti = first; ti < last; ++ti) {
            if (ti + 8 < last)
                for (uint32_t n : m_TRec[ti + 8].neighbour)
                    if (n != NoElement)
                        __builtin_prefetch(&m_TRec[n]);
            TriangleRecord& r = m_TRec[ti];
            uint16_t edges = 0;
            for (int i = 0; i < 3; ++i) {
                const uint32_t n = r.neighbour[i];
                if (n == NoElement) {
                    edges |= (EdgeCompared | EdgeBorder) << i;
                    continue;
                }
                const TriangleRecord& nb = m_TRec[n];
                const float dot = (float(r.bytes[0]) * nb.bytes[0] + float(r.bytes[1]) * nb.bytes[1]
                                   + float(r.bytes[2]) * nb.bytes[2])
                                  / (127.0f * 127.0f);
                uint16_t bits = EdgeCompared;
                if (dot < threshold)
                    bits |= EdgeCrease;
                edges |= bits << i;
            }
            r.edges = edges;
        }
    });
    steps.Progress(nt, 1);

    // Each vertex's fan is cut into wedges at its creases and borders on
    // the workers: a walk reads the triangles and rewrites only the
    // vertex's own range of the incident list (in wedge order). What
    // changes shared records (new vertices for the second and later
    // wedges, the corners that move to them) follows on this thread, in
    // vertex order, as the walks left it.
    struct Slice {
        std::size_t first;
        // Per vertex to change: v, the triangles taken, the wedge count,
        // then the start of each wedge after the first.
        std::vector<uint32_t> records;
    };
    std::vector<Slice> slices;
    std::mutex slicesLock;
    VtnParallelSlices(nv, [&](std::size_t firstVertex, std::size_t lastVertex) {
        Slice out{firstVertex, {}};
        std::vector<uint32_t> list, wedges, starts;
        std::vector<uint8_t> taken;
        for (std::size_t v = firstVertex; v < lastVertex; ++v) {
            // The triangles around a vertex lie anywhere in the records: ask
            // for those of a vertex a few places ahead.
            if (v + 4 < lastVertex) {
                const VertexRecord& later = m_VRec[v + 4];
                for (uint32_t k = 0; k < later.count; ++k)
                    __builtin_prefetch(&m_TRec[m_Incident[later.first + k]]);
            }
            const uint32_t first = m_VRec[v].first;
            const uint32_t count = m_VRec[v].count;
            // A vertex at either end of a free edge is on the border; its
            // own list holds every triangle it is a corner of.
            uint8_t border = 0;
            for (uint32_t k = 0; k < count && !border; ++k) {
                const TriangleRecord& r = m_TRec[m_Incident[first + k]];
                for (int c = 0; c < 3; ++c)
                    if (r.corner[c] == v && (r.edges & ((EdgeBorder << c) | (EdgeBorder << ((c + 2) % 3)))))
                        border = 1;
            }
            m_VRec[v].border = border;
            if (count <= 1)
                continue;
            list.assign(m_Incident.begin() + first, m_Incident.begin() + first + count);
            taken.assign(count, 0);
            wedges.clear();
            starts.clear();
            WedgeFan fan{m_TRec, static_cast<uint32_t>(v), list, taken};
            for (uint32_t cursor = 0;; ) {
                while (cursor < count && taken[cursor])
                    ++cursor;
                if (cursor == count)
                    break;
                const uint32_t start = static_cast<uint32_t>(wedges.size());
                fan.Take(list[cursor]);
                wedges.push_back(list[cursor]);
                GrowSmoothGroup(fan, wedges, start, FanWalk::Chains);
                if (start > 0)
                    starts.push_back(start);
            }
            std::copy(wedges.begin(), wedges.end(), m_Incident.begin() + first);
            if (starts.empty() && wedges.size() == count)
                continue;
            out.records.push_back(static_cast<uint32_t>(v));
            out.records.push_back(static_cast<uint32_t>(wedges.size()));
            out.records.push_back(static_cast<uint32_t>(starts.size() + 1));
            out.records.insert(out.records.end(), starts.begin(), starts.end());
        }
        std::lock_guard<std::mutex> hold(slicesLock);
        slices.push_back(std::move(out));
    });
    std::sort(slices.begin(), slices.end(), [](const Slice& a, const Slice& b) { return a.first < b.first; });
    steps.Progress(double(nt) + nv / 2, 1);
    for (const Slice& slice : slices) {
        for (std::size_t at = 0; at < slice.records.size();) {
            const uint32_t v = slice.records[at];
            const uint32_t size = slice.records[at + 1];
            const uint32_t wedgeCount = slice.records[at + 2];
            const uint32_t* starts = &slice.records[at + 3];
            at += 3 + (wedgeCount - 1);
            const uint32_t first = m_VRec[v].first;
            uint32_t wedgeVertex = v;
            for (uint32_t w = 0; w < wedgeCount; ++w) {
                const uint32_t start = w == 0 ? 0 : starts[w - 1];
                const uint32_t end = w + 1 < wedgeCount ? starts[w] : size;
                if (w > 0) {
                    wedgeVertex = NewVertex(wedgeVertex, m_VRec[v].border, NoTexture);
                    for (uint32_t k = start; k < end; ++k) {
                        TriangleRecord& r = m_TRec[m_Incident[first + k]];
                        const int c = CornerOf(r, v);
                        if (c >= 0)
                            r.corner[c] = wedgeVertex;
                    }
                }
                m_VRec[wedgeVertex].first = first + start;
                m_VRec[wedgeVertex].count = end - start;
            }
        }
    }
    steps.Progress(double(nt) + nv, 1);
}

void TipsifyRun::ComputeNormals()
{
    // Every vertex from its own fan: the workers share the vertices.
    const uint32_t nv = static_cast<uint32_t>(m_VRec.size());
    VtnParallelSlices(nv, [&](std::size_t first, std::size_t last) {
        for (std::size_t v = first; v < last; ++v) {
            if (v + 4 < last) {
                const VertexRecord& later = m_VRec[v + 4];
                for (uint32_t k = 0; k < later.count; ++k)
                    __builtin_prefetch(&m_TRec[m_Incident[later.first + k]]);
            }
            GVertex1* vx = m_Verts[v];
            if (vx->NormalCompressedType() == 0)
                continue;
            const VertexRecord& rec = m_VRec[v];
            float n[3];
            AngleWeightedNormal(n, [&](auto add) {
                for (uint32_t k = 0; k < rec.count; ++k) {
                    const TriangleRecord& t = m_TRec[m_Incident[rec.first + k]];
                    const int c = CornerOf(t, static_cast<uint32_t>(v));
                    if (c >= 0)
                        add(t.normal[0], t.normal[1], t.normal[2], t.angle[c]);
                }
            });
            if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) {
                // Triangles that cancel out (or none): the fixed normal word.
                vx->NormalCompressedSet(GVertex::NormalSum());
                continue;
            }
            std::copy(n, n + 3, VertexNormal(static_cast<uint32_t>(v)));
            vx->NormalCompressedSet(GVector3(n[0], n[1], n[2]), 1);
        }
    });
}

void TipsifyRun::SmoothBorders()
{
    for (uint32_t v = 0; v < m_VRec.size(); ++v) {
        GVertex1* vx = m_Verts[v];
        const VertexRecord& rec = m_VRec[v];
        if (!rec.border || vx->NormalCompressedType() == 0)
            continue;
        float n[3];
        BorderSmoothedNormal(n, VertexNormal(v), [&](auto add) {
            for (uint32_t k = 0; k < rec.count; ++k) {
                const TriangleRecord& t = m_TRec[m_Incident[rec.first + k]];
                for (uint32_t c : t.corner) {
                    const float* m = VertexNormal(c);
                    add(m[0], m[1], m[2]);
                }
            }
        });
        if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f)
            continue;
        vx->NormalCompressedSet(GVector3(n[0], n[1], n[2]), 1);
    }
}

void TipsifyRun::SplitTextures()
{
    for (const TriangleRecord& r : m_TRec)
        for (uint32_t c : r.corner)
            m_VRec[c].texture = r.texture;
    const uint32_t nv = static_cast<uint32_t>(m_VRec.size());
    std::vector<uint32_t> group;
    for (uint32_t v = 0; v < nv; ++v) {
        const uint32_t first = m_VRec[v].first;
        const uint32_t count = m_VRec[v].count;
        const unsigned char own = m_VRec[v].texture;
        bool mixed = false;
        for (uint32_t k = 0; k < count && !mixed; ++k)
            mixed = m_TRec[m_Incident[first + k]].texture != own;
        if (!mixed)
            continue;
        // Regroup the range by texture byte, in order of first appearance,
        // each group keeping the list order.
        group.assign(m_Incident.begin() + first, m_Incident.begin() + first + count);
        std::vector<unsigned char> seen;
        for (uint32_t t : group) {
            const unsigned char tex = m_TRec[t].texture;
            if (std::find(seen.begin(), seen.end(), tex) == seen.end())
                seen.push_back(tex);
        }
        uint32_t at = first;
        for (unsigned char tex : seen) {
            const uint32_t vertex = tex == own ? v : NewVertex(v, m_VRec[v].border, tex);
            const uint32_t start = at;
            for (uint32_t t : group) {
                if (m_TRec[t].texture != tex)
                    continue;
                m_Incident[at++] = t;
                if (vertex != v) {
                    const int c = CornerOf(m_TRec[t], v);
                    if (c >= 0)
                        m_TRec[t].corner[c] = vertex;
                }
            }
            m_VRec[vertex].first = start;
            m_VRec[vertex].count = at - start;
        }
    }
}

void TipsifyRun::SplitSeams()
{
    const unsigned long projections = m_Mesh.m_TextureMaps.m_Count;
    for (unsigned long p = 0; p < projections && p < NoTexture; ++p) {
        const VtnTextureMap* map = m_Mesh.m_TextureMaps.GetAt(p);
        if (!map || map->m_ProjectionType != ProjectionSpherical)
            continue;
        // The azimuth jumps on the half-plane y = 0, x < 0 of the frame.
        for (TriangleRecord& r : m_TRec) {
            if (r.texture != p)
                continue;
            GPointDouble q[3];
            for (int k = 0; k < 3; ++k)
                q[k] = map->ToFrame(*m_Verts[r.corner[k]]);
            int crossing = -1;
            for (int e = 0; e < 2 && crossing < 0; ++e) {
                const GPointDouble& a = q[e];
                const GPointDouble& b = q[e + 1];
                if (!((a.y < 0.0 && b.y > 0.0) || (a.y > 0.0 && b.y < 0.0)))
                    continue;
                if (a.x + (b.x - a.x) * (-a.y) / (b.y - a.y) < 0.0)
                    crossing = e;
            }
            if (crossing < 0)
                continue;
            const int third = (crossing + 2) % 3;
            if (q[third].x >= 0.0)
                continue;
            const bool firstAlone = (q[crossing].y < 0.0) != (q[third].y < 0.0);
            const int corner = firstAlone ? crossing : crossing + 1;
            r.seamCorner = static_cast<signed char>(corner);
            VertexRecord& rec = m_VRec[r.corner[corner]];
            rec.onSeam = 1;
            rec.side = q[corner].y < 0.0 ? 1 : 0;
        }
    }

    const uint32_t nv = static_cast<uint32_t>(m_VRec.size());
    for (uint32_t v = 0; v < nv; ++v) {
        if (!m_VRec[v].onSeam)
            continue;
        const uint32_t first = m_VRec[v].first;
        const uint32_t count = m_VRec[v].count;
        auto seamAt = [&](uint32_t t) {
            const TriangleRecord& r = m_TRec[t];
            return r.seamCorner >= 0 && r.corner[r.seamCorner] == v;
        };
        bool all = count > 0;
        for (uint32_t k = 0; k < count && all; ++k)
            all = seamAt(m_Incident[first + k]);
        if (all) {
            m_VRec[v].wrap = 1;
            m_VRec[v].texture = m_TRec[m_Incident[first]].texture;
            continue;
        }
        // The triangles across the seam move to a copy of the vertex, whose
        // texture coordinate is taken on the other branch of the azimuth.
        const uint8_t side = m_VRec[v].side;
        const uint32_t copy = NewVertex(v, m_VRec[v].border, m_VRec[v].texture);
        m_VRec[copy].side = side;
        m_VRec[copy].wrap = side == 1 ? -1 : 1;
        std::vector<uint32_t> stay, move;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t t = m_Incident[first + k];
            (seamAt(t) ? move : stay).push_back(t);
        }
        uint32_t at = first;
        for (uint32_t t : stay) {
            m_Incident[at++] = t;
            m_VRec[v].texture = m_TRec[t].texture;
        }
        m_VRec[v].count = static_cast<uint32_t>(stay.size());
        m_VRec[copy].first = at;
        m_VRec[copy].count = static_cast<uint32_t>(move.size());
        for (uint32_t t : move) {
            m_Incident[at++] = t;
            TriangleRecord& r = m_TRec[t];
            r.corner[r.seamCorner] = copy;
            m_VRec[copy].texture = r.texture;
        }
    }
}

void TipsifyRun::ComputeTextureCoordinates()
{
    const unsigned long projections = m_Mesh.m_TextureMaps.m_Count;
    for (uint32_t v = 0; v < m_VRec.size(); ++v) {
        const uint8_t texture = m_VRec[v].texture;
        if (texture == NoTexture || texture >= projections)
            continue;
        const VtnTextureMap* map = m_Mesh.m_TextureMaps.GetAt(texture);
        if (!map)
            continue;
        double uv[2] = {0.5, 0.0};
        map->ProjectPtToImage(*m_Verts[v], uv, m_VRec[v].wrap);
        GVertex1* vertex = m_Verts[v];
        // Points far outside a photograph would not fit the 16-bit fields.
        auto fixed = [](double x) { return static_cast<int16_t>(std::clamp(std::trunc(x), -32768.0, 32767.0)); };
        vertex->u = fixed((uv[0] - 0.5) * 32767.0);
        vertex->v = fixed(uv[1] * -32767.0);
    }
}

GPolyhedron* TipsifyRun::MakeDisplayMesh() const
{
    std::unique_ptr<GPolyhedron> copy(new GPolyhedron(m_Mesh));
    if (copy->m_Vertices.GetCount() != m_Verts.size() || copy->m_Triangles.GetCount() != m_Tris.size())
        throw E_InconsistentValue();
    std::vector<GVertex1*> verts(m_Verts.size());
    unsigned long i = 0;
    for (auto it = copy->m_Vertices.First(); i < verts.size(); ++it, ++i) {
        verts[i] = *it;
        verts[i]->m_Triangle = nullptr;
    }
    i = 0;
    for (auto it = copy->m_Triangles.First(); i < m_Tris.size(); ++it, ++i) {
        GTriangle1* t = *it;
        for (int k = 0; k < 3; ++k) {
            GVertex1* v = verts[m_TRec[i].corner[k]];
            t->m_Vertex[k] = v;
            if (!v->m_Triangle)
                v->m_Triangle = t;
        }
    }
    return copy.release();
}

void TipsifyRun::StartPasses()
{
    VtnParallelSlices(m_VRec.size(), [&](std::size_t first, std::size_t last) {
        for (std::size_t v = first; v < last; ++v) {
            m_VRec[v].live = static_cast<int32_t>(m_VRec[v].count);
            m_VRec[v].deferred = 0;
        }
    });
    m_Order.resize(m_TRec.size());
    VtnParallelSlices(m_TRec.size(), [&](std::size_t first, std::size_t last) {
        for (std::size_t t = first; t < last; ++t) {
            const TriangleRecord& r = m_TRec[t];
            OrderTriangle& o = m_Order[t];
            std::copy_n(r.corner, 3, o.corner);
            o.emitted = r.emitted;
            o.texture = r.texture;
        }
    });
}

void TipsifyRun::EndPass()
{
    for (VertexRecord& r : m_VRec) {
        r.live = r.deferred;
        r.deferred = 0;
    }
}

void TipsifyRun::ComputeVertexOutput(const TableOptions& o, bool textured)
{
    const std::size_t nv = m_VRec.size();
    m_Out.resize(nv);
    if (o.values)
        m_Extras.values.resize(nv);
    else if (o.colours)
        m_Extras.colours.resize(3 * nv);
    if (textured)
        m_Extras.uv.resize(2 * nv);
    VtnParallelSlices(nv, [&](std::size_t first, std::size_t last) {
        for (std::size_t v = first; v < last; ++v) {
            const GVertex1& p = *m_Verts[v];
            VertexOut& out = m_Out[v];
            if (o.origin) {
                out.position[0] = static_cast<float>(p.x - o.origin->x);
                out.position[1] = static_cast<float>(p.y - o.origin->y);
                out.position[2] = static_cast<float>(p.z - o.origin->z);
            } else {
                out.position[0] = static_cast<float>(p.x);
                out.position[1] = static_cast<float>(p.y);
                out.position[2] = static_cast<float>(p.z);
            }
            const GVector3 n = p.NormalCompressedGet();
            out.normal[0] = static_cast<int16_t>(n.x * 32767.0);
            out.normal[1] = static_cast<int16_t>(n.y * 32767.0);
            out.normal[2] = static_cast<int16_t>(n.z * 32767.0);
            if (o.values)
                m_Extras.values[v] = p.color.GetValue(m_Mesh.m_GradientMin, m_Mesh.m_GradientMax);
            else if (o.colours)
                p.color.GetRGB(&m_Extras.colours[3 * v]);
            if (textured) {
                m_Extras.uv[2 * v] = p.u;
                m_Extras.uv[2 * v + 1] = p.v;
            }
        }
    });
}

void TipsifyRun::WriteVertex(TableArrays& a, uint32_t v, const TableOptions& o)
{
    const VertexOut& src = m_Out[v];
    const uint32_t i = a.nbVertices;
    a.positions[i] = GPointSimple(src.position[0], src.position[1], src.position[2]);
    a.normals[3 * i] = src.normal[0];
    a.normals[3 * i + 1] = src.normal[1];
    a.normals[3 * i + 2] = src.normal[2];
    if (o.values)
        a.values[i] = m_Extras.values[v];
    else if (o.colours)
        std::copy_n(&m_Extras.colours[3 * std::size_t(v)], 3, a.colours + 3 * std::size_t(i));
    if (o.texture) {
        a.texCoords[2 * i] = m_Extras.uv[2 * std::size_t(v)] / 32767.0f + o.texOffset;
        a.texCoords[2 * i + 1] = m_Extras.uv[2 * std::size_t(v) + 1] / 32767.0f;
    }
    ++a.nbVertices;
}

// Whether a pass with these options emits a triangle of this texture.
bool PassEmits(const TableOptions& o, unsigned char texture)
{
    return o.texture ? (o.key == NoTexture || texture == o.key) : !(o.key == NoTexture && texture != NoTexture);
}

void TipsifyRun::KeepOnlyWhatTheOrderingReads()
{
    decltype(m_Verts)().swap(m_Verts);
    decltype(m_Tris)().swap(m_Tris);
    decltype(m_TRec)().swap(m_TRec);
    decltype(m_VNormal)().swap(m_VNormal);
}

void TipsifyRun::BuildTablesByVertex(VtnGlSet& set, const TableOptions& o)
{
    const uint32_t nv = static_cast<uint32_t>(m_VRec.size());
    const uint32_t nt = static_cast<uint32_t>(m_Order.size());
    if (nv == 0 || nt == 0)
        return;
    if (VtnThreadFunc::SubmitGain()) {
        BuildTablesByVertexOnWorkers(set, o);
        return;
    }
    const uint32_t d = nv > MaxTableVertices - 1 ? MaxTableVertices : nv;
    TableArrays a;
    if (!AllocateTable(a, d, static_cast<uint32_t>(std::min<uint64_t>(uint64_t(d) * 22 / 10, nt)), o))
        return;
    // The vertices' table marks only: the ordering sets them afresh.
    for (VertexRecord& r : m_VRec)
        r.table = 0;
    // Around each vertex in turn, in the vertex table's order: triangles
    // sharing vertices share table entries, whatever the triangle order.
    std::vector<bool> taken(nt, false);
    uint32_t tableId = 1;
    for (uint32_t k = 0; k < m_Incident.size(); ++k) {
        const uint32_t ti = m_Incident[k];
        const OrderTriangle& r = m_Order[ti];
        if (taken[ti] || r.emitted || !PassEmits(o, r.texture))
            continue;
        taken[ti] = true;
        const bool full = a.vertexCapacity < nv && a.vertexCapacity - a.nbVertices < 3;
        if (full || a.nbTriangles == a.triangleCapacity) {
            auto* grown = full ? nullptr
                               : static_cast<uint16_t*>(
                                     std::realloc(a.indices, sizeof(uint16_t) * 6 * std::size_t(a.triangleCapacity)));
            if (grown) {
                a.indices = grown;
                a.triangleCapacity *= 2;
            } else {
                FlushTable(set, a, o.texture);
                ++tableId;
                if (!AllocateTable(a, MaxTableVertices, MaxTableVertices * 22 / 10, o))
                    return;
            }
        }
        for (int c = 0; c < 3; ++c) {
            VertexRecord& rv = m_VRec[r.corner[c]];
            if (rv.table != tableId) {
                rv.table = tableId;
                rv.local = static_cast<uint16_t>(a.nbVertices);
                WriteVertex(a, r.corner[c], o);
            }
            a.indices[3 * std::size_t(a.nbTriangles) + c] = rv.local;
        }
        ++a.nbTriangles;
    }
    if (a.nbTriangles > 0)
        FlushTable(set, a, o.texture);
    else
        a.Free();
}

// The tables of the walk above, with the walk's work on the workers: only
// a scan that numbers each table's vertices stays on the calling thread,
// and the tables' fresh arrays are written side by side.
void TipsifyRun::BuildTablesByVertexOnWorkers(VtnGlSet& set, const TableOptions& o)
{
    const uint32_t nv = static_cast<uint32_t>(m_VRec.size());
    const uint32_t nt = static_cast<uint32_t>(m_Order.size());
    const std::size_t ni = m_Incident.size();
    // The walk cannot open a table for fewer vertices than a triangle has.
    if (nv < 3)
        return;
    // The walk emits a triangle where it first meets it, so the emission
    // order is the order of the triangles' first entries. Crease splits can
    // leave entries in the ranges of vertices a triangle no longer uses, and
    // the walk meets those too: first entries are taken over all positions,
    // never per vertex.
    RawWorkArray<uint32_t> firstAt(nt);
    VtnParallelSlices(nt, [&](std::size_t first, std::size_t last) {
        std::fill(firstAt.begin() + first, firstAt.begin() + last, NoElement);
    });
    VtnParallelSlices(ni, [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) {
            std::atomic_ref<uint32_t> at(firstAt[m_Incident[k]]);
            uint32_t seen = at.load(std::memory_order_relaxed);
            while (k < seen && !at.compare_exchange_weak(seen, static_cast<uint32_t>(k), std::memory_order_relaxed)) {
            }
        }
    });
    VtnParallelSlices(nt, [&](std::size_t first, std::size_t last) {
        for (std::size_t t = first; t < last; ++t)
            if (m_Order[t].emitted || !PassEmits(o, m_Order[t].texture))
                firstAt[t] = NoElement;
    });
    RawWorkArray<uint32_t> order(nt);
    const uint32_t ne = VtnParallelRunningSums(
        ni,
        [&](std::size_t first, std::size_t last) {
            uint32_t n = 0;
            for (std::size_t k = first; k < last; ++k)
                n += firstAt[m_Incident[k]] == k;
            return n;
        },
        [&](std::size_t first, std::size_t last, uint32_t at) {
            for (std::size_t k = first; k < last; ++k)
                if (firstAt[m_Incident[k]] == k)
                    order[at++] = m_Incident[k];
        });
    decltype(firstAt)().swap(firstAt);
    if (ne == 0)
        return;

    // The serial part: each vertex's number in the table being filled, and
    // the cuts. A table is cut, as in the walk, when a triangle might not
    // find room for three new vertices.
    struct Mark {
        uint32_t table;
        uint16_t local;
    };
    RawWorkArray<Mark> marks(nv);
    VtnParallelSlices(nv, [&](std::size_t first, std::size_t last) {
        std::fill(marks.begin() + first, marks.begin() + last, Mark{0, 0});
    });
    const uint32_t capacity = nv > MaxTableVertices - 1 ? MaxTableVertices : nv;
    const bool cut = capacity < nv;
    RawWorkArray<uint16_t> locals(3 * std::size_t(ne));
    RawWorkArray<uint32_t> written;
    written.reserve(std::min<std::size_t>(3 * std::size_t(ne), nv + std::size_t(nv / 4)));
    struct Start {
        uint32_t triangle;
        uint32_t vertex;
    };
    std::vector<Start> starts{{0, 0}};
    uint32_t tableId = 1;
    uint32_t count = 0;
    for (uint32_t i = 0; i < ne; ++i) {
        const OrderTriangle& r = m_Order[order[i]];
        if (cut && capacity - count < 3) {
            ++tableId;
            count = 0;
            starts.push_back({i, static_cast<uint32_t>(written.size())});
        }
        for (int c = 0; c < 3; ++c) {
            Mark& m = marks[r.corner[c]];
            if (m.table != tableId) {
                m.table = tableId;
                m.local = static_cast<uint16_t>(count++);
                written.push_back(r.corner[c]);
            }
            locals[3 * std::size_t(i) + c] = m.local;
        }
    }
    starts.push_back({ne, static_cast<uint32_t>(written.size())});
    decltype(marks)().swap(marks);
    decltype(order)().swap(order);

    const std::size_t tables = starts.size() - 1;
    std::vector<TableArrays> arrays(tables);
    std::vector<uint8_t> filled(tables, 0);
    VtnParallelSlices(tables, [&](std::size_t first, std::size_t last) {
        for (std::size_t j = first; j < last; ++j) {
            const uint32_t t0 = starts[j].triangle, t1 = starts[j + 1].triangle;
            const uint32_t v0 = starts[j].vertex, v1 = starts[j + 1].vertex;
            TableArrays& a = arrays[j];
            if (!TryAllocateTable(a, std::max<uint32_t>(v1 - v0, 3), t1 - t0, o))
                continue;
            std::copy(locals.begin() + 3 * std::size_t(t0), locals.begin() + 3 * std::size_t(t1), a.indices);
            a.nbTriangles = t1 - t0;
            for (uint32_t k = v0; k < v1; ++k)
                WriteVertex(a, written[k], o);
            filled[j] = 1;
        }
    }, 1);
    // In order, as the walk adds them; as there, the tables stop at the
    // first one memory was short for.
    std::size_t j = 0;
    try {
        for (; j < tables && filled[j]; ++j)
            FlushTable(set, arrays[j], o.texture);
    } catch (...) {
        for (++j; j < tables; ++j)
            arrays[j].Free();
        throw;
    }
    for (; j < tables; ++j)
        arrays[j].Free();
}

void TipsifyRun::BuildTables(VtnGlSet& set, const TableOptions& o, Thermometer* progress,
                             const std::atomic<bool>* stop)
{
    const uint32_t nv = static_cast<uint32_t>(m_VRec.size());
    const uint32_t nt = static_cast<uint32_t>(m_Order.size());
    if (nv == 0 || nt == 0)
        return;
    ThermProgress steps(progress, VtnString(""), nt);
    const uint32_t d = nv > MaxTableVertices - 1 ? MaxTableVertices : nv;
    TableArrays a;
    if (!AllocateTable(a, d, static_cast<uint32_t>(std::min<uint64_t>(uint64_t(d) * 22 / 10, nt)), o))
        return;

    for (VertexRecord& r : m_VRec)
        r.cacheTime = r.table = 0;
    uint32_t tableId = 1;
    int64_t s = CacheSize + 1;
    std::vector<uint32_t> candidates;
    // Every emitted corner goes on this stack and few come off it: its
    // room is taken once rather than grown and copied.
    WorkArray<uint32_t> deadEnd;
    deadEnd.reserve(3 * std::size_t(nt));
    uint32_t cursor = 1;
    uint32_t fan = 0;
    uint32_t handled = 0;
    bool stopped = false;

    auto newTable = [&]() {
        FlushTable(set, a, o.texture);
        ++tableId;
        if (!AllocateTable(a, MaxTableVertices, MaxTableVertices * 22 / 10, o))
            stopped = true;
    };

    // Each round leaves the fan vertex with no live triangle, and live
    // counts only fall within a pass, so there are at most as many rounds
    // as vertices; the bound only guards against damaged records.
    const uint64_t maxRounds = uint64_t(nt) + nv;
    for (uint64_t round = 0; fan != NoElement && round < maxRounds && !stopped; ++round) {
        candidates.clear();
        VertexRecord& f = m_VRec[fan];
        for (uint32_t k = 0; k < f.count; ++k)
            __builtin_prefetch(&m_Order[m_Incident[f.first + k]]);
        for (uint32_t k = 0; k < f.count && f.live > 0 && !stopped; ++k) {
            const uint32_t ti = m_Incident[f.first + k];
            OrderTriangle& r = m_Order[ti];
            if (r.emitted)
                continue;
            if (!PassEmits(o, r.texture)) {
                --f.live;
                ++f.deferred;
                continue;
            }
            if (a.nbTriangles == a.triangleCapacity) {
                const std::size_t grown = 2 * std::size_t(a.triangleCapacity);
                if (auto* p = static_cast<uint16_t*>(std::realloc(a.indices, sizeof(uint16_t) * 3 * grown))) {
                    a.indices = p;
                    a.triangleCapacity = static_cast<uint32_t>(grown);
                } else {
                    newTable();
                    if (stopped)
                        break;
                }
            }
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = r.corner[c];
                VertexRecord& rv = m_VRec[v];
                if (rv.table != tableId) {
                    rv.table = tableId;
                    rv.local = static_cast<uint16_t>(a.nbVertices);
                    WriteVertex(a, v, o);
                }
                a.indices[3 * std::size_t(a.nbTriangles) + c] = rv.local;
                candidates.push_back(v);
                deadEnd.push_back(v);
                --rv.live;
                if (s - rv.cacheTime > CacheSize)
                    rv.cacheTime = static_cast<uint32_t>(s++);
            }
            ++a.nbTriangles;
            r.emitted = 1;
            if (++handled % ReportEvery == 0) {
                steps.Progress(handled, 1);
                if (stop && stop->load(std::memory_order_relaxed)) {
                    m_Stopped = stopped = true;
                    break;
                }
            }
            if (a.vertexCapacity < nv && a.vertexCapacity - a.nbVertices < 3)
                newTable();
        }
        if (stopped)
            break;

        // Next fan: the live candidate that will still be in the cache once
        // its own fan is done and has been there longest.
        uint32_t next = NoElement;
        int64_t best = -1;
        for (uint32_t v : candidates) {
            const int32_t live = m_VRec[v].live;
            if (live <= 0)
                continue;
            int64_t priority = 0;
            const int64_t age = s - m_VRec[v].cacheTime;
            if (age + 2 * int64_t(live) <= CacheSize)
                priority = age;
            if (priority > best) {
                best = priority;
                next = v;
            }
        }
        while (next == NoElement && !deadEnd.empty()) {
            const uint32_t v = deadEnd.back();
            deadEnd.pop_back();
            if (m_VRec[v].live > 0)
                next = v;
        }
        if (next == NoElement) {
            while (cursor < nv && m_VRec[cursor].live <= 0)
                ++cursor;
            if (cursor < nv)
                next = cursor;
        }
        fan = next;
    }
    if (a.nbTriangles > 0)
        FlushTable(set, a, o.texture);
    else
        a.Free();
}

void RemoveAddedVertices(GPolyhedron& mesh, unsigned long count)
{
    while (mesh.m_Vertices.GetCount() > count) {
        const unsigned long last = mesh.m_Vertices.GetCount() - 1;
        GVertex1* v = mesh.m_Vertices.GetAt(last);
        mesh.m_Vertices.RemoveElmRenumber(last, 0);
        delete v;
    }
}

}  // namespace

namespace {

// Every step before the ordering, as Tipsify runs them.
void RunSplitsAndNormals(TipsifyRun& run, const GPolyhedron& mesh, float creaseAngle, long smoothBorders,
                         Thermometer* progress)
{
    {
        Thermometer sub(0.16f, 1, progress);
        run.Prepare(&sub);
    }
    CheckCancel(progress);
    if (creaseAngle >= 0.0f) {
        const float threshold = creaseAngle == 0.0f ? 0.866f : std::cos(creaseAngle);
        Thermometer sub(0.6f, 1, progress);
        run.SplitCreases(threshold, &sub);
        CheckCancel(progress);
    }
    run.ComputeNormals();
    if (smoothBorders)
        run.SmoothBorders();
    if (mesh.m_TextureMaps.m_Count > 0) {
        run.SplitTextures();
        run.SplitSeams();
        run.ComputeTextureCoordinates();
    }
    CheckCancel(progress);
}

TableOptions VertexOptions(const GPolyhedron& mesh, GPointDouble* origin)
{
    TableOptions o{};
    o.colours = (mesh.m_Type & 2) != 0;
    o.values = (mesh.m_Type & 1) != 0;
    o.origin = origin;
    return o;
}

// The options of the last pass: the triangles of no texture map.
void LastPassOptions(TableOptions& o, const GPolyhedron& mesh)
{
    o.texture = mesh.m_Texture;
    o.key = (mesh.m_Texture || mesh.m_TextureMaps.m_Count > 0) ? NoTexture : 0;
    o.texOffset = (o.texture && o.key != NoTexture) ? 0.5f : 0.0f;
}

}  // namespace

long GPolyhedron::Tipsify(VtnGlSet& set, float creaseAngle, long smoothBorders, GPolyhedron** displayMesh,
                          Thermometer* progress, char* error, GPointDouble* origin)
{
    const unsigned long firstCount = m_Vertices.GetCount();
    std::unique_ptr<GPolyhedron> display;
    try {
        ThermProgress steps(progress, VtnString("Computing display list..."), 1);
        TipsifyRun run(*this);
        RunSplitsAndNormals(run, *this, creaseAngle, smoothBorders, progress);
        if (displayMesh)
            display.reset(run.MakeDisplayMesh());

        const unsigned long projections = m_TextureMaps.m_Count;
        TableOptions o = VertexOptions(*this, origin);
        run.ComputeVertexOutput(o, projections > 0 || m_Texture);
        run.StartPasses();
        for (unsigned long p = 0; p < projections; ++p) {
            const VtnTextureMap* map = m_TextureMaps.GetAt(p);
            Thermometer sub(0.5f / projections, 1, progress);
            o.texture = map ? map->m_Texture : nullptr;
            o.key = static_cast<unsigned char>(p < NoTexture ? p : NoTexture - 1);
            o.texOffset = o.texture ? 0.5f : 0.0f;
            run.BuildTables(set, o, &sub);
            run.EndPass();
            CheckCancel(progress);
        }
        {
            Thermometer sub(1.0f, 1, progress);
            LastPassOptions(o, *this);
            run.BuildTables(set, o, &sub);
        }
        CheckCancel(progress);
    } catch (...) {
        display.reset();
        RemoveAddedVertices(*this, firstCount);
        return E_Exception::CatchToBuffer(error);
    }
    RemoveAddedVertices(*this, firstCount);
    if (displayMesh)
        *displayMesh = display.release();
    return 0;
}

struct TipsifyOrdering::State {
    explicit State(GPolyhedron& mesh) : run(mesh) {}
    TipsifyRun run;
    TableOptions options{};
    bool ran = false;
};

TipsifyOrdering::TipsifyOrdering(std::unique_ptr<State> state) : m_State(std::move(state)) {}

TipsifyOrdering::~TipsifyOrdering() = default;

long TipsifyOrdering::First(GPolyhedron& mesh, VtnGlSet& set, float creaseAngle, long smoothBorders,
                            Thermometer* progress, char* error, GPointDouble* origin,
                            std::unique_ptr<TipsifyOrdering>& ordering)
{
    ordering.reset();
    if (mesh.m_TextureMaps.m_Count > 0)
        return mesh.Tipsify(set, creaseAngle, smoothBorders, nullptr, progress, error, origin);
    const unsigned long firstCount = mesh.m_Vertices.GetCount();
    try {
        ThermProgress steps(progress, VtnString("Computing display list..."), 1);
        auto state = std::make_unique<State>(mesh);
        RunSplitsAndNormals(state->run, mesh, creaseAngle, smoothBorders, progress);
        TableOptions& o = state->options;
        o = VertexOptions(mesh, origin);
        state->run.ComputeVertexOutput(o, mesh.m_Texture != nullptr);
        o.origin = nullptr;  // used up: the positions are computed
        state->run.StartPasses();
        LastPassOptions(o, mesh);
        state->run.BuildTablesByVertex(set, o);
        state->run.KeepOnlyWhatTheOrderingReads();
        CheckCancel(progress);
        ordering = std::make_unique<TipsifyOrdering>(std::move(state));
    } catch (...) {
        ordering.reset();
        RemoveAddedVertices(mesh, firstCount);
        return E_Exception::CatchToBuffer(error);
    }
    RemoveAddedVertices(mesh, firstCount);
    return 0;
}

long TipsifyOrdering::Run(VtnGlSet& set, const std::atomic<bool>* stop, char* error)
{
    if (!m_State || m_State->ran)
        return 0;
    m_State->ran = true;
    try {
        m_State->run.BuildTables(set, m_State->options, nullptr, stop);
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
    return m_State->run.Stopped() ? 2 : 0;
}

long GPolyhedron::Tipsify(TableSimpleOf<GPolyhedron>& meshes, VtnGlSet& set, float creaseAngle, long smoothBorders,
                          TableSimpleOf<GPolyhedron>** displayMeshes, Thermometer* progress, char* error,
                          GPointDouble* origin)
{
    const unsigned long n = meshes.m_Count;
    if (n == 0)
        return 0;
    TableSimpleOf<GPolyhedron>* shown = nullptr;
    if (displayMeshes) {
        shown = new TableSimpleOf<GPolyhedron>;
        *displayMeshes = shown;
    }
    for (unsigned long i = 0; i < n; ++i) {
        GPolyhedron* mesh = meshes.GetAt(i);
        if (!mesh)
            continue;
        Thermometer sub(1.0f / static_cast<float>(n - i), 1, progress);
        GPolyhedron* display = nullptr;
        const long result = mesh->Tipsify(set, creaseAngle, smoothBorders, shown ? &display : nullptr,
                                          progress ? &sub : nullptr, error, origin);
        if (result != 0)
            return result;
        if (shown && display) {
            try {
                shown->RecordNewElm_I(display);
            } catch (...) {
                delete display;
                throw;
            }
        }
    }
    return 0;
}

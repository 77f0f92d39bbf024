#include "core/meshedit/FusionBorderWeld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/PoolRecords.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnString.h"

std::atomic<bool> FusionBorderWeld::s_Enabled{true};
std::atomic<unsigned long> FusionBorderWeld::s_Taken{0};

bool FusionBorderWeld::Enabled()
{
    return s_Enabled.load(std::memory_order_relaxed);
}

void FusionBorderWeld::SetEnabled(bool on)
{
    s_Enabled.store(on, std::memory_order_relaxed);
}

unsigned long FusionBorderWeld::Taken()
{
    return s_Taken.load(std::memory_order_relaxed);
}

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr std::size_t kChunk = 16384;

// The rebuild's weld test: nearer than the tolerance on every axis.
inline bool Within(const GPointDouble& a, const GPointDouble& b, double tol)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

inline bool IsFinite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The rebuild drops a triangle whose corners it finds aligned, or two of
// which it welds.
inline bool Droppable(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, double tol)
{
    GVector3 cross;
    return Within(a, b, tol) || Within(b, c, tol) || Within(c, a, tol) ||
           cross.VectProdParal(GVector3(a, b), GVector3(a, c)) != 0;
}

struct FreeEdge {
    uint32_t triangle;  // in its mesh's table
    uint32_t corner;    // the edge starts there
};

// One input mesh as the merge reads it.
struct Source {
    const GPolyhedron* mesh = nullptr;
    unsigned long nv = 0, nt = 0;
    unsigned long triangleBase = 0;  // the place of its first triangle in the result
    std::unique_ptr<uint32_t[]> newId;   // each vertex's place in the result
    std::unique_ptr<uint32_t[]> weldTo;  // the result vertex a border vertex welds to, else kNone
    std::unique_ptr<uint8_t[]> border;   // whether a vertex ends a free edge
    std::vector<FreeEdge> freeEdges;     // in table order
};

// Lists one mesh's free edges, reading its triangles' own records alone
// (the corners and neighbours are checked as the result is built). False
// when a triangle is not where its place says.
bool ReadFreeEdges(Source& s)
{
    const GPolyhedron& mesh = *s.mesh;
    const std::size_t chunks = (s.nt + kChunk - 1) / kChunk;
    std::vector<std::vector<FreeEdge>> edges(chunks);
    std::atomic<bool> sound{true};
    VtnParallelSlices(chunks, [&](std::size_t cb, std::size_t ce) {
        bool ok = true;
        for (std::size_t c = cb; ok && c < ce; ++c) {
            const std::size_t begin = c * kChunk, end = std::min<std::size_t>(s.nt, begin + kChunk);
            TableIteratorOf<GTriangle1> it(&mesh.m_Triangles, begin);
            for (std::size_t j = begin; j < end; ++j, ++it) {
                const GTriangle1* t = *it;
                if (!t || t->m_Index != j) {
                    ok = false;
                    break;
                }
                for (uint32_t k = 0; k < 3; ++k)
                    if (!t->m_Neighbour[k])
                        edges[c].push_back({static_cast<uint32_t>(j), k});
            }
        }
        if (!ok)
            sound.store(false, std::memory_order_relaxed);
    }, 1);
    if (!sound.load())
        return false;
    std::size_t count = 0;
    for (const auto& e : edges)
        count += e.size();
    s.freeEdges.reserve(count);
    for (const auto& e : edges)
        s.freeEdges.insert(s.freeEdges.end(), e.begin(), e.end());
    return true;
}

// The border vertices of the meshes already read, in cells several
// tolerances wide: a point's tolerance box meets one cell or a few.
class BorderCells {
public:
    struct Entry {
        GPointDouble p;
        uint32_t mesh;
        uint32_t result;   // the vertex's place in the result
        uint32_t partner;  // the last mesh that welded a vertex to it
    };

    // The cells' side is no simple multiple of the tolerance, so that the
    // boxes of points on a round grid seldom straddle cells.
    explicit BorderCells(double tol) : m_Tol(tol), m_Cell(4.0 * 1.0897 * tol) {}

    // Whether the cells of p's box fit the keys.
    bool Fits(const GPointDouble& p) const
    {
        constexpr double kRange = 1e15;
        return std::fabs(p.x) / m_Cell < kRange && std::fabs(p.y) / m_Cell < kRange &&
               std::fabs(p.z) / m_Cell < kRange;
    }

    // fn(entry index) for every entry within the tolerance of p.
    template <class Fn>
    void ForNear(const GPointDouble& p, const Fn& fn) const
    {
        if (m_Cells.empty())
            return;
        const int64_t lx = Index(p.x - m_Tol), hx = Index(p.x + m_Tol);
        const int64_t ly = Index(p.y - m_Tol), hy = Index(p.y + m_Tol);
        const int64_t lz = Index(p.z - m_Tol), hz = Index(p.z + m_Tol);
        for (int64_t i = lx; i <= hx; ++i)
            for (int64_t j = ly; j <= hy; ++j)
                for (int64_t k = lz; k <= hz; ++k) {
                    // Most points of a mesh are far from every border: a
                    // bit of the filter tells whether the map may hold the
                    // cell.
                    const uint64_t key = Key(i, j, k);
                    if (!MayHold(key))
                        continue;
                    auto it = m_Cells.find(key);
                    if (it == m_Cells.end())
                        continue;
                    for (uint32_t e : it->second)
                        if (Within(m_Entries[e].p, p, m_Tol))
                            fn(e);
                }
    }

    void Insert(const GPointDouble& p, uint32_t mesh, uint32_t result)
    {
        const uint64_t key = Key(Index(p.x), Index(p.y), Index(p.z));
        const uint64_t bit = FilterBit(key);
        m_Filter[bit >> 6] |= uint64_t(1) << (bit & 63);
        m_Cells[key].push_back(static_cast<uint32_t>(m_Entries.size()));
        m_Entries.push_back({p, mesh, result, kNone});
    }

    Entry& At(uint32_t e) { return m_Entries[e]; }
    const Entry& At(uint32_t e) const { return m_Entries[e]; }
    uint32_t Size() const { return static_cast<uint32_t>(m_Entries.size()); }

private:
    static constexpr unsigned kFilterBits = 20;
    static uint64_t FilterBit(uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> (64 - kFilterBits); }
    bool MayHold(uint64_t key) const
    {
        const uint64_t bit = FilterBit(key);
        return (m_Filter[bit >> 6] >> (bit & 63)) & 1;
    }
    int64_t Index(double c) const { return static_cast<int64_t>(std::floor(c / m_Cell)); }
    static uint64_t Key(int64_t i, int64_t j, int64_t k)
    {
        return (static_cast<uint64_t>(i) * 73856093u) ^ (static_cast<uint64_t>(j) * 19349663u) ^
               (static_cast<uint64_t>(k) * 83492791u);
    }

    double m_Tol, m_Cell;
    std::vector<uint64_t> m_Filter = std::vector<uint64_t>(std::size_t(1) << (kFilterBits - 6), 0);
    std::vector<Entry> m_Entries;
    // Hash collisions only add candidates, never lose one.
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_Cells;
};

// The number of triangles of v's fan reached through the links from v's
// triangle, at most limit + 1; 0 when a link leads to a triangle without v.
uint32_t FanSize(const GVertex1* v, uint32_t limit)
{
    const GTriangle1* start = v->m_Triangle;
    auto corner = [v](const GTriangle1* t) -> int {
        for (int k = 0; k < 3; ++k)
            if (t->m_Vertex[k] == v)
                return k;
        return -1;
    };
    if (!start || corner(start) < 0)
        return 0;
    uint32_t n = 1;
    // Forwards across the edge each triangle starts at v; when the fan is
    // open, backwards across the edge ending at v.
    for (int way = 0; way < 2; ++way) {
        const GTriangle1* t = start;
        for (;;) {
            const int k = corner(t);
            const GTriangle1* next = t->m_Neighbour[way == 0 ? k : (k + 2) % 3];
            if (!next)
                break;
            if (next == start)
                return way == 0 ? n : 0;
            if (corner(next) < 0 || ++n > limit)
                return n > limit ? n : 0;
            t = next;
        }
    }
    return n;
}

// The pieces of a mesh this code made, as the rebuild gives them.
TableSimpleOf<GPolyhedron>* Pieces(GPolyhedron* mesh)
{
    TableSimpleOf<GPolyhedron>* pieces = mesh->ExplodePieces(0);
    if (pieces->m_Count == 0)
        mesh->Destroy();
    return pieces;
}

// The merged mesh of the sources read and matched, split into pieces;
// null when it is not the one the rebuild would make.
TableSimpleOf<GPolyhedron>* Build(const std::vector<Source>& sources, uint32_t vertexCount,
                                  unsigned long triangleCount,
                                  const std::vector<std::pair<uint32_t, const GVertex1*>>& welded,
                                  const BorderCells& cells, double tol, ThermProgress& progress,
                                  std::vector<GTriangle1*>* border)
{
    std::unique_ptr<GPolyhedron> mesh(new GPolyhedron);
    WorkArray<GVertex1*> vertices = TakeRecords<GVertex1>(vertexCount);
    WorkArray<GTriangle1*> triangles;
    try {
        triangles = TakeRecords<GTriangle1>(triangleCount);
    } catch (...) {
        for (GVertex1* v : vertices)
            GVertex1::GetBlockPool().Free(v);
        throw;
    }
    // Nothing may raise until every record is constructed. A vertex is a
    // copy of its source (the first mesh's when welded) with no work left,
    // its source's triangle when that one names it; a triangle takes the
    // places of its corners and neighbours, a free edge stays free for now.
    // The sources are checked on the way: a vertex where its place says; no
    // vertex of a later mesh but the matched ones within the tolerance of an
    // earlier mesh's border (the rebuild would weld it); corners in their
    // mesh; no triangle the rebuild would drop (aligned corners, two within
    // the tolerance); every link given back across the edge run the other
    // way, never by the same triangle turned over.
    std::unique_ptr<uint32_t[]> refs(new uint32_t[vertexCount]());
    std::atomic<bool> sound{true};
    for (uint32_t m = 0; m < sources.size(); ++m) {
        const Source& s = sources[m];
        VtnParallelSlices(s.nv, [&](std::size_t b, std::size_t e) {
            TableIteratorOf<GVertex1> it(&s.mesh->m_Vertices, b);
            bool ok = true;
            for (std::size_t i = b; i < e; ++i, ++it) {
                if (s.weldTo[i] != kNone)
                    continue;
                const GVertex1* src = *it;
                GVertex1* v = new (vertices[s.newId[i]]) GVertex1(*src);
                v->m_Triangle = nullptr;
                v->m_WorkPtr = nullptr;
                v->m_WorkInt = 0;
                // The rebuild keeps a corner's normal only when it agrees
                // with the welded vertex's, its own included.
                if (src->NormalCompressedType() != -1 &&
                    std::fabs(v->NormalCompressedGet() * src->NormalCompressedGet()) < 0.999)
                    v->NormalCompressedReset();
                if (src->m_Index != i || !IsFinite(*src)) {
                    ok = false;
                    continue;
                }
                const GTriangle1* t = src->m_Triangle;
                if (t && t->m_Index < s.nt && s.mesh->m_Triangles.GetAt(t->m_Index) == t &&
                    (t->m_Vertex[0] == src || t->m_Vertex[1] == src || t->m_Vertex[2] == src))
                    v->m_Triangle = triangles[s.triangleBase + t->m_Index];
                if (m > 0 && !s.border[i]) {
                    if (!cells.Fits(*src))
                        ok = false;
                    else
                        cells.ForNear(*src, [&](uint32_t entry) { ok = ok && cells.At(entry).mesh >= m; });
                }
            }
            if (!ok)
                sound.store(false, std::memory_order_relaxed);
        }, 4096);
    }
    for (const Source& s : sources) {
        const GPolyhedron& source = *s.mesh;
        VtnParallelSlices(s.nt, [&](std::size_t b, std::size_t e) {
            TableIteratorOf<GTriangle1> it(&source.m_Triangles, b);
            bool ok = true;
            for (std::size_t j = b; j < e; ++j, ++it) {
                const GTriangle1* src = *it;
                GVertex1* c[3] = {nullptr, nullptr, nullptr};
                bool named = true;
                for (int k = 0; k < 3; ++k) {
                    const GVertex1* v = src->m_Vertex[k];
                    if (!v || v->m_Index >= s.nv || source.m_Vertices.GetAt(v->m_Index) != v) {
                        named = false;
                        break;
                    }
                    c[k] = vertices[s.newId[v->m_Index]];
                }
                GTriangle1* t = new (triangles[s.triangleBase + j]) GTriangle1(mesh.get(), c[0], c[1], c[2]);
                if (!named || c[0] == c[1] || c[1] == c[2] || c[0] == c[2] || Droppable(*c[0], *c[1], *c[2], tol)) {
                    ok = false;
                    continue;
                }
                for (int k = 0; k < 3; ++k) {
                    std::atomic_ref<uint32_t>(refs[s.newId[src->m_Vertex[k]->m_Index]])
                        .fetch_add(1, std::memory_order_relaxed);
                    const GTriangle1* n = src->m_Neighbour[k];
                    if (!n)
                        continue;
                    const GVertex1* a = src->m_Vertex[k];
                    const GVertex1* z = src->m_Vertex[(k + 1) % 3];
                    long back = -1;
                    if (n->m_Index < s.nt && source.m_Triangles.GetAt(n->m_Index) == n)
                        for (long i = 0; i < 3 && back < 0; ++i)
                            if (n->m_Vertex[i] == z && n->m_Vertex[(i + 1) % 3] == a)
                                back = i;
                    if (back < 0 || n->m_Neighbour[back] != src ||
                        n->m_Vertex[(back + 2) % 3] == src->m_Vertex[(k + 2) % 3]) {
                        ok = false;
                        continue;
                    }
                    t->m_Neighbour[k] = triangles[s.triangleBase + n->m_Index];
                }
            }
            if (!ok)
                sound.store(false, std::memory_order_relaxed);
        }, 4096);
    }
    RegisterAll(mesh->m_Vertices, vertices);
    RegisterAll(mesh->m_Triangles, triangles);
    if (!sound.load())
        return nullptr;
    // A vertex whose source names no triangle of its own takes one using it.
    bool orphans = false;
    for (uint32_t i = 0; i < vertexCount && !orphans; ++i)
        orphans = refs[i] && !vertices[i]->m_Triangle;
    if (orphans)
        for (GTriangle1* t : triangles)
            for (GVertex1* v : t->m_Vertex)
                if (!v->m_Triangle)
                    v->m_Triangle = t;
    for (const auto& [id, src] : welded) {
        GVertex1* w = vertices[id];
        if (src->NormalCompressedType() != -1 && std::fabs(w->NormalCompressedGet() * src->NormalCompressedGet()) < 0.999)
            w->NormalCompressedReset();
    }
    progress.Progress(1, 2);

    // The free edges linked in order with the first free edge that runs the
    // same two vertices the other way; two running them the same way would
    // make the rebuild turn a part over.
    std::size_t freeCount = 0;
    for (const Source& s : sources)
        freeCount += s.freeEdges.size();
    std::unordered_map<uint64_t, GTriangle1*> open;
    open.reserve(freeCount);
    for (const Source& s : sources)
        for (const FreeEdge& e : s.freeEdges) {
            GTriangle1* t = triangles[s.triangleBase + e.triangle];
            const uint32_t k = e.corner;
            const uint64_t a = t->m_Vertex[k]->m_Index, b = t->m_Vertex[(k + 1) % 3]->m_Index;
            if (a == b)
                return nullptr;
            auto back = open.find((b << 32) | a);
            if (back != open.end()) {
                GTriangle1* n = back->second;
                const long ne = n->GetEdge(t->m_Vertex[(k + 1) % 3], t->m_Vertex[k]);
                if (ne < 0)
                    return nullptr;
                t->m_Neighbour[k] = n;
                n->m_Neighbour[ne] = t;
                open.erase(back);
                continue;
            }
            if (!open.emplace((a << 32) | b, t).second)
                return nullptr;
        }
    if (border) {
        border->clear();
        for (const auto& [edge, t] : open)
            border->push_back(t);
        std::sort(border->begin(), border->end());
        border->erase(std::unique(border->begin(), border->end()), border->end());
    }
    progress.Progress(1, 2);

    // One fan at every vertex: the links from its triangle reach every
    // corner that names it.
    std::atomic<bool> manifold{true};
    VtnParallelSlices(vertexCount, [&](std::size_t b, std::size_t e) {
        bool ok = true;
        // A vertex no triangle names is dropped with the split.
        for (std::size_t i = b; ok && i < e; ++i)
            ok = !refs[i] || FanSize(vertices[i], refs[i]) == refs[i];
        if (!ok)
            manifold.store(false, std::memory_order_relaxed);
    }, 4096);
    if (!manifold.load())
        return nullptr;
    progress.Progress(1, 2);
    return Pieces(mesh.release());
}

}  // namespace

TableSimpleOf<GPolyhedron>* FusionBorderWeld::Merge(const TableSimpleOf<GPolyhedron>& meshes, float tolerance,
                                                    Thermometer* thermometer, std::vector<GTriangle1*>* border)
{
    if (!Enabled())
        return nullptr;
    const double tol = tolerance == 0.0f ? static_cast<double>(Util1::AbsoluteAccuracyGet()) : tolerance;
    if (!(tol > 0.0) || !std::isfinite(tol))
        return nullptr;
    std::vector<Source> sources;
    unsigned long totalTriangles = 0, totalVertices = 0;
    for (unsigned long i = 0; i < meshes.m_Count; ++i) {
        const GPolyhedron* mesh = meshes.GetAt(i);
        if (!mesh)
            continue;
        Source s;
        s.mesh = mesh;
        s.nv = mesh->m_Vertices.GetCount();
        s.nt = mesh->m_Triangles.GetCount();
        s.triangleBase = totalTriangles;
        totalTriangles += s.nt;
        totalVertices += s.nv;
        sources.push_back(std::move(s));
    }
    // Nothing to merge is the rebuild's error; counts past the 32-bit places
    // are its affair too.
    if (totalTriangles == 0 || totalVertices == 0 || totalTriangles >= kNone || totalVertices >= kNone)
        return nullptr;
    ThermProgress progress(thermometer, VtnString("Merging the borders..."), 6);

    for (Source& s : sources)
        if (!ReadFreeEdges(s))
            return nullptr;
    progress.Progress(1, 2);

    // The border vertices matched mesh by mesh with those of the meshes
    // before, and the places of the vertices in the result: each mesh's in
    // table order after the meshes before, a welded one taking the place of
    // its match.
    BorderCells cells(tol);
    uint32_t next = 0;
    // The welded vertices in mesh order: the result vertex and the source.
    std::vector<std::pair<uint32_t, const GVertex1*>> welded;
    for (uint32_t m = 0; m < sources.size(); ++m) {
        Source& s = sources[m];
        const GPolyhedron& mesh = *s.mesh;
        s.border.reset(new uint8_t[s.nv]());
        std::vector<uint32_t> borderOrder;
        for (const FreeEdge& e : s.freeEdges) {
            const GTriangle1* t = mesh.m_Triangles.GetAt(e.triangle);
            for (uint32_t k : {e.corner, (e.corner + 1) % 3}) {
                const GVertex1* p = t->m_Vertex[k];
                if (!p || p->m_Index >= s.nv || mesh.m_Vertices.GetAt(p->m_Index) != p || !IsFinite(*p))
                    return nullptr;
                const unsigned long v = p->m_Index;
                if (!s.border[v]) {
                    s.border[v] = 1;
                    borderOrder.push_back(static_cast<uint32_t>(v));
                }
            }
        }
        s.weldTo.reset(new uint32_t[s.nv]);
        std::fill(s.weldTo.get(), s.weldTo.get() + s.nv, kNone);
        s.newId.reset(new uint32_t[s.nv]);
        // Each border vertex: at most one match, from an earlier mesh, taken
        // by one vertex of this mesh; none near a border vertex of its own
        // mesh (the rebuild welds those too).
        std::vector<std::pair<uint32_t, uint32_t>> kept;  // vertex, its entry
        for (uint32_t v : borderOrder) {
            const GVertex1* p = mesh.m_Vertices.GetAt(v);
            if (!cells.Fits(*p))
                return nullptr;
            uint32_t found = kNone, hits = 0;
            bool own = false;
            cells.ForNear(*p, [&](uint32_t e) {
                found = e;
                ++hits;
                own = own || cells.At(e).mesh == m;
            });
            if (own || hits > 1)
                return nullptr;
            if (hits == 0) {
                kept.push_back({v, cells.Size()});
                cells.Insert(*p, m, kNone);
                continue;
            }
            BorderCells::Entry& match = cells.At(found);
            if (match.partner == m)
                return nullptr;
            match.partner = m;
            s.weldTo[v] = match.result;
            welded.push_back({match.result, p});
        }
        // Places in table order (the split into pieces orders the vertices
        // by first use and drops those no triangle names, as the rebuild
        // does); a welded vertex has its match's.
        for (uint32_t i = 0; i < s.nv; ++i)
            s.newId[i] = s.weldTo[i] != kNone ? s.weldTo[i] : next++;
        for (const auto& [v, entry] : kept)
            cells.At(entry).result = s.newId[v];
    }
    progress.Progress(1, 2);
    TableSimpleOf<GPolyhedron>* merged = Build(sources, next, totalTriangles, welded, cells, tol, progress, border);
    if (merged)
        s_Taken.fetch_add(1, std::memory_order_relaxed);
    return merged;
}

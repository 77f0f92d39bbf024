// The topology rebuild of a triangle soup: corners welded, neighbours
// linked, orientations made to agree, bad triangles dropped and reported,
// the result split into pieces. Triangles come one at a time from a soup
// parser; a binary STL file is first tried whole (SoupPlan.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SoupParser.h"
#include "core/mesh/SoupPlan.h"
#include "core/spatial/VertexOctree.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"

namespace {
// The pieces of a mesh this code made; a mesh left without a triangle is
// deleted here, since the split leaves it to its owner.
TableSimpleOf<GPolyhedron>* ExplodeOwned(GPolyhedron* mesh)
{
    TableSimpleOf<GPolyhedron>* pieces = mesh->ExplodePieces(0);
    if (pieces->m_Count == 0)
        mesh->Destroy();
    return pieces;
}

void ReportCorner(FILE* report, const GVertex1& c, const char* end)
{
    char line[160];
    std::snprintf(line, sizeof line, "%g,%g,%g%s", c.x, c.y, c.z, end);
    SoupReportText(report, line);
}

bool IsFinite(const GVertex1& c)
{
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

// Piece labels live in the triangles' work link during a rebuild.
inline uintptr_t PieceOf(const GTriangle1* t)
{
    return reinterpret_cast<uintptr_t>(t->m_Link);
}

inline void SetPiece(GTriangle1* t, uintptr_t piece)
{
    t->m_Link = reinterpret_cast<void*>(piece);
}

// A 16-bit tag of a vertex address: open-table entries carry the tags of
// their triangle's two other corners, so that the search for an edge skips
// the triangles that cannot hold it without reading them. Turning a
// triangle over keeps its corners, so the tags stay true.
inline uint32_t VertexTag(const GVertex1* v)
{
    const uint64_t h = (reinterpret_cast<uintptr_t>(v) >> 3) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 48);
}

// The open table of a welded vertex: the triangles that still have a free
// edge at it, in the order a pointer table would keep them (append when
// absent; a removal takes the front out in place and otherwise moves the
// last entry into the hole). Short tables live in the record itself.
class OpenTable {
public:
    static constexpr uint32_t InlineCount = 4;

    uint32_t Count() const { return m_Count; }
    GTriangle1* At(uint32_t i) const { return Items()[i]; }
    // Whether entry i's triangle may hold the corner of tag `tag` (besides
    // the vertex the table belongs to); false means it surely does not.
    bool MayHold(uint32_t i, uint32_t tag) const
    {
        const uint32_t t = Tags()[i];
        return (t & 0xFFFFu) == tag || (t >> 16) == tag;
    }

    // owner: the vertex whose table this is.
    void Add(GTriangle1* t, const GVertex1* owner)
    {
        GTriangle1** items = Items();
        for (uint32_t i = 0; i < m_Count; ++i)
            if (items[i] == t)
                return;
        if (m_Count == Capacity())
            Grow();
        uint32_t tags[2] = {0, 0};
        int n = 0;
        for (const GVertex1* v : t->m_Vertex)
            if (v != owner && n < 2)
                tags[n++] = VertexTag(v);
        Items()[m_Count] = t;
        Tags()[m_Count] = tags[0] | (tags[1] << 16);
        ++m_Count;
    }

    void Remove(GTriangle1* t)
    {
        GTriangle1** items = Items();
        uint32_t* tags = Tags();
        uint32_t i = 0;
        while (i < m_Count && items[i] != t)
            ++i;
        if (i == m_Count)
            return;
        --m_Count;
        if (i == 0) {
            std::memmove(items, items + 1, m_Count * sizeof *items);
            std::memmove(tags, tags + 1, m_Count * sizeof *tags);
        } else if (i != m_Count) {
            items[i] = items[m_Count];
            tags[i] = tags[m_Count];
        }
    }

    void Reset()
    {
        std::free(m_Heap);
        m_Heap = nullptr;
        m_Count = 0;
        m_HeapCapacity = 0;
    }

    // The free list of the pool runs through the tables' heap pointer
    // field, unused while a table is free.
    OpenTable* NextFree() const { return reinterpret_cast<OpenTable*>(m_Heap); }
    void SetNextFree(OpenTable* next) { m_Heap = reinterpret_cast<GTriangle1**>(next); }

private:
    // A grown table keeps its entries on the heap: the triangles, then
    // their tags.
    uint32_t Capacity() const { return m_Heap ? m_HeapCapacity : InlineCount; }
    GTriangle1** Items() { return m_Heap ? m_Heap : m_Inline; }
    GTriangle1* const* Items() const { return m_Heap ? m_Heap : m_Inline; }
    uint32_t* Tags() { return m_Heap ? reinterpret_cast<uint32_t*>(m_Heap + m_HeapCapacity) : m_InlineTags; }
    const uint32_t* Tags() const
    {
        return m_Heap ? reinterpret_cast<const uint32_t*>(m_Heap + m_HeapCapacity) : m_InlineTags;
    }

    void Grow()
    {
        const uint32_t capacity = 2 * Capacity();
        auto* grown =
            static_cast<GTriangle1**>(std::malloc(capacity * (sizeof(GTriangle1*) + sizeof(uint32_t))));
        if (!grown)
            throw E_NotEnoughMemory();
        std::memcpy(grown, Items(), m_Count * sizeof(GTriangle1*));
        std::memcpy(reinterpret_cast<uint32_t*>(grown + capacity), Tags(), m_Count * sizeof(uint32_t));
        std::free(m_Heap);
        m_Heap = grown;
        m_HeapCapacity = capacity;
    }

    uint32_t m_Count = 0;
    uint32_t m_HeapCapacity = 0;
    GTriangle1** m_Heap = nullptr;
    GTriangle1* m_Inline[InlineCount] = {};
    uint32_t m_InlineTags[InlineCount] = {};
};

// Open tables come from chunks of one rebuild and go back to its free list:
// a vertex's table lives only while its fan is open.
class OpenTablePool {
public:
    OpenTablePool() = default;
    OpenTablePool(const OpenTablePool&) = delete;
    OpenTablePool& operator=(const OpenTablePool&) = delete;
    ~OpenTablePool() { Release(); }

    // Frees every chunk. Every table must have been given back (which frees
    // its heap block) or never have grown: free tables hold a free-list
    // link, not a block, so the chunks are dropped without a look inside.
    void Release()
    {
        m_Chunks.clear();
        m_Chunks.shrink_to_fit();
        m_Free = nullptr;
    }

    OpenTable* Take()
    {
        if (!m_Free) {
            try {
                m_Chunks.reserve(m_Chunks.size() + 1);
                m_Chunks.emplace_back(new OpenTable[ChunkSize]);
            } catch (const std::bad_alloc&) {
                throw E_NotEnoughMemory();
            }
            OpenTable* chunk = m_Chunks.back().get();
            for (std::size_t i = ChunkSize; i-- > 0;) {
                chunk[i].SetNextFree(m_Free);
                m_Free = &chunk[i];
            }
        }
        OpenTable* t = m_Free;
        m_Free = t->NextFree();
        t->SetNextFree(nullptr);
        return t;
    }

    void Give(OpenTable* t)
    {
        t->Reset();
        t->SetNextFree(m_Free);
        m_Free = t;
    }

private:
    static constexpr std::size_t ChunkSize = 4096;
    std::vector<std::unique_ptr<OpenTable[]>> m_Chunks;
    OpenTable* m_Free = nullptr;
};

inline OpenTable* OpenOf(const GVertex1* v)
{
    return static_cast<OpenTable*>(v->m_WorkPtr);
}

struct Candidate {
    GTriangle1* t;
    long slot;
};

typedef std::vector<Candidate> CandidateList;

// The parser of a format code; null for a code the rebuild does not read
// (the STL code of unknown kind included, which is detected first).
SoupParser ParserOf(unsigned code)
{
    switch (code) {
    case SoupStlAscii: return ReadSoupStlAscii;
    case SoupStlBinary: return ReadSoupStlBinary;
    case SoupGlArraysCode: return ReadSoupGlArrays;
    case SoupPointTriplesCode: return ReadSoupPointTriples;
    case SoupIndexedVerticesCode: return ReadSoupIndexedVertices;
    default: return nullptr;
    }
}

// One rebuild's working set.
class SoupRebuild {
public:
    SoupRebuild(const char16_t* file, const char16_t* report, const void* source, long* suppressed,
                Thermometer* progress, unsigned code, double tolerance)
        : m_File(file), m_Report(report && *report ? report : nullptr), m_Source(source),
          m_Suppressed(suppressed), m_Progress(progress), m_Code(code), m_Tolerance(tolerance)
    {
    }
    ~SoupRebuild();

    TableSimpleOf<GPolyhedron>* Run();

private:
    enum DropReason { DropNone, DropAligned, DropNearlyAligned, DropDuplicate, DropEdge };

    TableSimpleOf<GPolyhedron>* RunWhole(ThermProgress& therm);
    void AddTriangle();
    void ReadAhead(ThermProgress& therm);
    void Drop(DropReason reason, const GVertex1* edgeA, const GVertex1* edgeB);
    void ForgetNewVertices();
    uintptr_t ChooseTarget() const;
    void Relabel(GTriangle1* from, uintptr_t piece, bool flip);
    void Link(GTriangle1* t, long edge, const Candidate& c);
    void AddOpen(GTriangle1* t, GVertex1* v);
    void RemoveOpen(GTriangle1* t, GVertex1* v);
    void FreeOpenTables();
    void CloseFiles();

    const char16_t* m_File;
    const char16_t* m_Report;
    const void* m_Source;
    long* m_Suppressed;
    Thermometer* m_Progress;
    unsigned m_Code;
    double m_Tolerance;

    SoupParser m_Parser = nullptr;
    FILE* m_Input = nullptr;
    FILE* m_ReportFile = nullptr;
    void* m_State = nullptr;
    long m_Position = 0;
    GPolyhedron* m_Mesh = nullptr;
    OpenTablePool m_OpenTables;
    VertexOctree m_Octree{0};

    GVertex1 m_Corner[3];
    GVertex1* m_W[3] = {nullptr, nullptr, nullptr};
    int m_IsNew[3] = {0, 0, 0};
    CandidateList m_Matching[3];
    CandidateList m_Reversed[3];
    // Triangle count of each piece label; label 0 is never used.
    std::vector<unsigned long> m_PieceCount{0};
    std::vector<GTriangle1*> m_Stack;
};

SoupRebuild::~SoupRebuild()
{
    // Reached with a mesh only when an exception ends the rebuild.
    if (m_State) {
        delete static_cast<SoupState*>(m_State);
        m_State = nullptr;
    }
    CloseFiles();
    if (m_Mesh) {
        FreeOpenTables();
        m_Mesh->Destroy();
        m_Mesh = nullptr;
    }
    m_Octree.Clear();
}

void SoupRebuild::CloseFiles()
{
    if (m_Input) {
        std::fclose(m_Input);
        m_Input = nullptr;
    }
    if (m_ReportFile) {
        std::fclose(m_ReportFile);
        m_ReportFile = nullptr;
    }
}

void SoupRebuild::FreeOpenTables()
{
    const unsigned long n = m_Mesh->m_Vertices.GetCount();
    unsigned long i = 0;
    for (TableIteratorOf<GVertex1> it = m_Mesh->m_Vertices.First(); i < n; ++it, ++i) {
        GVertex1* v = *it;
        if (OpenTable* open = OpenOf(v)) {
            m_OpenTables.Give(open);
            v->m_WorkPtr = nullptr;
        }
        v->m_WorkInt = 0;
    }
}

void SoupRebuild::Drop(DropReason reason, const GVertex1* edgeA, const GVertex1* edgeB)
{
    ++*m_Suppressed;
    if (m_Report) {
        FILE* report = SoupReportOpen(m_Report, &m_ReportFile, &m_Input);
        if (reason == DropEdge) {
            SoupReportText(report, "The edge defined by coordinates;\n");
            char line[320];
            std::snprintf(line, sizeof line, "%g,%g,%g and %g,%g,%g\n", edgeA->x, edgeA->y, edgeA->z, edgeB->x,
                          edgeB->y, edgeB->z);
            SoupReportText(report, line);
            SoupReportText(report, "has more than 2 neighbors. Suppressing the triangle:\n");
            ReportCorner(report, m_Corner[0], "\n");
            ReportCorner(report, m_Corner[1], "\n");
            ReportCorner(report, m_Corner[2], "\n\n");
        } else {
            const char* head = reason == DropAligned         ? "This triangle has 3 vertice aligned\n"
                               : reason == DropNearlyAligned ? "This triangle has 3 vertices aligned (nearly to accuracy)\n"
                               : reason == DropDuplicate     ? "This triangle is duplicated more than once\n"
                                                             : "Triangle has some infinite coordinates\n";
            SoupReportText(report, head);
            for (const GVertex1& c : m_Corner)
                ReportCorner(report, c, "\n");
            SoupReportText(report, "It has been suppressed from the polyhedron\n\n");
        }
    }
    ForgetNewVertices();
}

// The vertices inserted for a dropped triangle leave the octree and are
// freed unless another triangle already uses them.
void SoupRebuild::ForgetNewVertices()
{
    for (int k = 0; k < 3; ++k) {
        GVertex1* w = m_W[k];
        if (!w || !m_IsNew[k] || OpenOf(w))
            continue;
        // Two corners may have welded to the one vertex: free it once.
        bool seen = false;
        for (int j = 0; j < k; ++j)
            seen = seen || (m_W[j] == w && m_IsNew[j]);
        if (!seen)
            m_Octree.Remove(*w, 1);
    }
    m_W[0] = m_W[1] = m_W[2] = nullptr;
}

uintptr_t SoupRebuild::ChooseTarget() const
{
    if (m_PieceCount.size() == 2)
        return 1;
    uintptr_t target = 0;
    unsigned long best = 0;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const CandidateList* lists[2] = {&m_Matching[i], &m_Reversed[i]};
        for (const CandidateList* l : lists) {
            if (l->empty())
                continue;
            const uintptr_t piece = PieceOf(l->front().t);
            if (!any || m_PieceCount[piece] > best) {
                any = true;
                best = m_PieceCount[piece];
                target = piece;
            }
        }
    }
    return target;
}

// Gives every triangle of from's piece the label piece (turning each over
// when flip is set) by a walk over the neighbour links; the counts follow.
// The walk goes breadth first, asking for the memory of the triangles a few
// places down its queue ahead of use.
void SoupRebuild::Relabel(GTriangle1* from, uintptr_t piece, bool flip)
{
    constexpr std::size_t Ahead = 8;
    const uintptr_t old = PieceOf(from);
    m_Stack.clear();
    SetPiece(from, piece);
    m_Stack.push_back(from);
    for (std::size_t head = 0; head < m_Stack.size(); ++head) {
        if (head + Ahead < m_Stack.size())
            for (GTriangle1* n : m_Stack[head + Ahead]->m_Neighbour)
                if (n)
                    __builtin_prefetch(n);
        if (head + 2 * Ahead < m_Stack.size())
            __builtin_prefetch(m_Stack[head + 2 * Ahead]);
        GTriangle1* t = m_Stack[head];
        if (flip)
            t->FlipOrientation();
        for (GTriangle1* n : t->m_Neighbour)
            if (n && PieceOf(n) != piece) {
                SetPiece(n, piece);
                m_Stack.push_back(n);
            }
    }
    m_PieceCount[piece] += m_Stack.size();
    m_PieceCount[old] = 0;
}

void SoupRebuild::AddOpen(GTriangle1* t, GVertex1* v)
{
    OpenOf(v)->Add(t, v);
}

void SoupRebuild::RemoveOpen(GTriangle1* t, GVertex1* v)
{
    if (OpenTable* open = OpenOf(v))
        open->Remove(t);
}

// Links edge `edge` of the new triangle t with candidate c, whose edge
// c.slot runs the other way, and closes c at the vertices where both its
// edges are now linked.
void SoupRebuild::Link(GTriangle1* t, long edge, const Candidate& c)
{
    GTriangle1* n = c.t;
    const long s = c.slot;
    t->m_Neighbour[edge] = n;
    n->m_Neighbour[s] = t;
    if (n->m_Neighbour[(s + 1) % 3])
        RemoveOpen(n, m_W[edge]);
    if (n->m_Neighbour[(s + 2) % 3])
        RemoveOpen(n, n->m_Vertex[s]);
}

void SoupRebuild::AddTriangle()
{
    for (int i = 0; i < 3; ++i) {
        m_Matching[i].clear();
        m_Reversed[i].clear();
        m_W[i] = nullptr;
        m_IsNew[i] = 0;
    }
    // The octree cannot place a non-finite point; such a triangle is dropped
    // like one with a NaN.
    if (!IsFinite(m_Corner[0]) || !IsFinite(m_Corner[1]) || !IsFinite(m_Corner[2])) {
        Drop(DropNone, nullptr, nullptr);
        return;
    }

    try {
        for (int k = 0; k < 3; ++k)
            m_W[k] = m_Octree.FindOrInsert(&m_Corner[k], m_Tolerance, &m_Corner[k], &m_IsNew[k]);
    } catch (...) {
        ForgetNewVertices();
        throw;
    }

    GVector3 cross;
    if (cross.VectProdParal(GVector3(*m_W[0], *m_W[1]), GVector3(*m_W[0], *m_W[2]))) {
        GVector3 asRead;
        const bool aligned =
            asRead.VectProdParal(GVector3(m_Corner[0], m_Corner[1]), GVector3(m_Corner[0], m_Corner[2])) != 0;
        Drop(aligned ? DropAligned : DropNearlyAligned, nullptr, nullptr);
        return;
    }

    // Candidates of each edge among the triangles still open at its start.
    for (int i = 0; i < 3; ++i) {
        GVertex1* a = m_W[i];
        GVertex1* b = m_W[(i + 1) % 3];
        GVertex1* third = m_W[(i + 2) % 3];
        const OpenTable* open = OpenOf(a);
        if (!open || !OpenOf(b))
            continue;
        const uint32_t tagB = VertexTag(b);
        for (uint32_t e = 0; e < open->Count(); ++e) {
            if (!open->MayHold(e, tagB))
                continue;
            GTriangle1* t = open->At(e);
            long p = t->m_Vertex[0] == b ? 0 : t->m_Vertex[1] == b ? 1 : t->m_Vertex[2] == b ? 2 : -1;
            if (p < 0)
                continue;
            if (t->m_Vertex[(p + 1) % 3] == a) {
                if (t->m_Vertex[(p + 2) % 3] == third) {
                    Drop(DropDuplicate, nullptr, nullptr);
                    return;
                }
                if (t->m_Neighbour[p]) {
                    Drop(DropEdge, a, b);
                    return;
                }
                m_Matching[i].push_back({t, p});
            } else if (t->m_Vertex[(p + 2) % 3] == a) {
                if (t->m_Vertex[(p + 1) % 3] == third) {
                    Drop(DropDuplicate, nullptr, nullptr);
                    return;
                }
                const long slot = (p + 2) % 3;
                if (t->m_Neighbour[slot]) {
                    Drop(DropEdge, a, b);
                    return;
                }
                m_Reversed[i].push_back({t, slot});
            }
        }
    }

    bool anyList = false;
    bool anyReversed = false;
    for (int i = 0; i < 3; ++i) {
        anyList = anyList || !m_Matching[i].empty() || !m_Reversed[i].empty();
        anyReversed = anyReversed || !m_Reversed[i].empty();
    }
    const uintptr_t target = anyList ? ChooseTarget() : 0;

    // Orientation: the new triangle follows the majority of its target
    // piece's neighbours.
    if (anyReversed) {
        int agree = 0;
        int disagree = 0;
        for (int i = 0; i < 3; ++i) {
            if (!m_Matching[i].empty() && PieceOf(m_Matching[i].front().t) == target)
                ++agree;
            else if (!m_Reversed[i].empty() && PieceOf(m_Reversed[i].front().t) == target)
                ++disagree;
        }
        if (agree < disagree) {
            std::swap(m_W[1], m_W[2]);
            std::swap(m_IsNew[1], m_IsNew[2]);
            std::swap(m_Corner[1], m_Corner[2]);
            for (GVertex1* w : m_W)
                if (w->NormalCompressedType() != -1)
                    w->NormalCompressedInvert();
            // New edge 0 is old edge 2 reversed, new edge 1 old edge 1
            // reversed, new edge 2 old edge 0 reversed.
            CandidateList matching[3] = {std::move(m_Reversed[2]), std::move(m_Reversed[1]),
                                         std::move(m_Reversed[0])};
            CandidateList reversed[3] = {std::move(m_Matching[2]), std::move(m_Matching[1]),
                                         std::move(m_Matching[0])};
            for (int i = 0; i < 3; ++i) {
                m_Matching[i] = std::move(matching[i]);
                m_Reversed[i] = std::move(reversed[i]);
            }
        }
    }

    GTriangle1* t = new GTriangle1(m_Mesh, m_W[0], m_W[1], m_W[2]);
    m_Mesh->RegisterTriangle(t);

    // A corner's own normal survives welding only when the welded vertex's
    // normal agrees with it.
    for (int k = 0; k < 3; ++k) {
        if (m_Corner[k].NormalCompressedType() == -1)
            continue;
        if (std::fabs(m_W[k]->NormalCompressedGet() * m_Corner[k].NormalCompressedGet()) < 0.999)
            m_W[k]->NormalCompressedReset();
    }

    if (target) {
        SetPiece(t, target);
        ++m_PieceCount[target];
    } else {
        m_PieceCount.push_back(1);
        SetPiece(t, m_PieceCount.size() - 1);
    }
    const uintptr_t piece = PieceOf(t);

    for (GVertex1* w : m_W) {
        ++w->m_WorkInt;
        if (!OpenOf(w)) {
            w->m_WorkPtr = m_OpenTables.Take();
            w->m_Triangle = t;
            m_Mesh->RegisterVertex(w);
        }
    }

    for (int i = 0; i < 3; ++i) {
        if (!m_Matching[i].empty()) {
            const Candidate c = m_Matching[i].front();
            if (PieceOf(c.t) != piece)
                Relabel(c.t, piece, false);
            Link(t, i, c);
        } else if (!m_Reversed[i].empty() && PieceOf(m_Reversed[i].front().t) != target) {
            const uintptr_t turned = PieceOf(m_Reversed[i].front().t);
            // The pairs of this and the later edges that belong to the
            // piece being turned over follow it: their slot is mirrored
            // (corners 1 and 2 trade places) and they change list.
            for (int j = i; j < 3; ++j) {
                CandidateList matching, reversed, toMatching, toReversed;
                for (const Candidate& c : m_Matching[j]) {
                    if (PieceOf(c.t) == turned)
                        toReversed.push_back({c.t, 2 - c.slot});
                    else
                        matching.push_back(c);
                }
                for (const Candidate& c : m_Reversed[j]) {
                    if (PieceOf(c.t) == turned)
                        toMatching.push_back({c.t, 2 - c.slot});
                    else
                        reversed.push_back(c);
                }
                matching.insert(matching.end(), toMatching.begin(), toMatching.end());
                reversed.insert(reversed.end(), toReversed.begin(), toReversed.end());
                m_Matching[j] = std::move(matching);
                m_Reversed[j] = std::move(reversed);
            }
            const Candidate c = m_Matching[i].front();
            Relabel(c.t, piece, true);
            Link(t, i, c);
        } else {
            AddOpen(t, m_W[i]);
            AddOpen(t, m_W[(i + 1) % 3]);
        }
    }

    const GPointDouble* closed[3];
    int closedCount = 0;
    for (GVertex1* w : m_W) {
        OpenTable* open = OpenOf(w);
        if (open && open->Count() == 0) {
            m_OpenTables.Give(open);
            w->m_WorkPtr = nullptr;
            closed[closedCount++] = w;
        }
    }
    m_Octree.RemoveSeveral(closed, closedCount, 0);
}

// The binary STL parser sets the corners' coordinates and nothing else and
// raises nothing once the file is open, so its triangles can be taken a
// batch ahead: the octree's memory for the corners of later triangles is
// then requested while earlier ones are welded, instead of one wait per
// corner. The triangles, their order and the progress positions are those
// of the one-at-a-time loop.
void SoupRebuild::ReadAhead(ThermProgress& therm)
{
    struct Pending {
        GPointDouble corner[3];
        long position;
    };
    constexpr std::size_t BatchSize = 1024;
    constexpr std::size_t Ahead = 8;
    std::vector<Pending> batch;
    batch.reserve(BatchSize);
    bool more = true;
    while (more) {
        batch.clear();
        while (batch.size() < BatchSize) {
            if (!m_Parser(m_File, &m_Input, m_Report, &m_ReportFile, m_Source, m_Suppressed, &m_Position,
                          &m_Corner[0], &m_Corner[1], &m_Corner[2], &m_State)) {
                more = false;
                break;
            }
            batch.push_back({{m_Corner[0], m_Corner[1], m_Corner[2]}, m_Position});
        }
        const std::size_t n = batch.size();
        for (std::size_t i = 0; i < n && i < 2 * Ahead; ++i)
            for (const GPointDouble& c : batch[i].corner)
                m_Octree.Prefetch(c, 0);
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 2 * Ahead < n)
                for (const GPointDouble& c : batch[i + 2 * Ahead].corner)
                    m_Octree.Prefetch(c, 0);
            if (i + Ahead < n)
                for (const GPointDouble& c : batch[i + Ahead].corner)
                    m_Octree.Prefetch(c, 1);
            for (int k = 0; k < 3; ++k) {
                m_Corner[k].x = batch[i].corner[k].x;
                m_Corner[k].y = batch[i].corner[k].y;
                m_Corner[k].z = batch[i].corner[k].z;
            }
            if (m_Progress)
                therm.Progress(static_cast<double>(batch[i].position), 1);
            AddTriangle();
        }
    }
}

// The whole-soup rebuild of a binary STL file, read from the open input;
// null when the soup holds a case for the one-at-a-time rebuild, which then
// reads the input again from its start.
TableSimpleOf<GPolyhedron>* SoupRebuild::RunWhole(ThermProgress& therm)
{
    RawWorkArray<float> corners;
    long bytes = 0;
    ReadStlBinaryCorners(m_Input, corners, &bytes);
    std::rewind(m_Input);
    const std::size_t n = corners.size() / 9;
    if (m_Progress)
        for (std::size_t k = 0; k < n; ++k)
            therm.Progress(static_cast<double>(std::min<long>(bytes, static_cast<long>(84 + 50 * (k + 1)))), 1);
    const double tolerance = m_Tolerance == 0.0 ? static_cast<double>(Util1::AbsoluteAccuracyGet()) : m_Tolerance;
    SoupPlan plan(corners, tolerance);
    try {
        if (!plan.Analyse())
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Dropped triangles are reported in the order met: the one-at-a-time
    // rebuild writes the report.
    if (m_Report && plan.Dropped() > 0)
        return nullptr;
    *m_Suppressed = plan.Dropped();
    m_Mesh = new GPolyhedron;
    try {
        plan.Build(m_Mesh);
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
    GPolyhedron* mesh = m_Mesh;
    m_Mesh = nullptr;
    return ExplodeOwned(mesh);
}

TableSimpleOf<GPolyhedron>* SoupRebuild::Run()
{
    *m_Suppressed = 0;
    if (m_Code != SoupStlUnknown && !ParserOf(m_Code))
        throw E_UnknownFormat();

    double total = 0.0;
    if (m_Code < SoupGlArraysCode) {
        // The file is opened once: its size, its kind and the parser's
        // reads all come from this stream.
        m_Input = m_File ? std::fopen(VtnString(m_File).ToUtf8().c_str(), "rb") : nullptr;
        if (!m_Input)
            throw E_ImpossibleToOpenFile(VtnString(m_File ? m_File : u""));
        std::fseek(m_Input, 0, SEEK_END);
        const long size = std::ftell(m_Input);
        std::rewind(m_Input);
        total = size > 0 ? static_cast<double>(size) : 0.0;
        if (m_Code == SoupStlUnknown) {
            m_Code = DetectStlKind(m_Input, m_File);
            std::rewind(m_Input);
        }
    } else if (m_Source) {
        if (m_Code == SoupGlArraysCode)
            total = static_cast<double>(static_cast<const SoupGlArrays*>(m_Source)->triangleCount);
        else if (m_Code == SoupPointTriplesCode)
            total = static_cast<double>(static_cast<const TableCluster*>(m_Source)->GetCount() / 3);
        else
            total = static_cast<double>(static_cast<const SoupIndexedVertices*>(m_Source)->triangleCount);
    }
    if (!(total >= 0.0) || total > 4294967295.0)
        total = total > 0.0 ? 4294967295.0 : 0.0;
    ThermProgress therm(m_Progress, VtnString("Recreating topology from exploded triangles..."),
                        static_cast<unsigned int>(total));
    m_Parser = ParserOf(m_Code);

    if (m_Code == SoupStlBinary)
        if (TableSimpleOf<GPolyhedron>* pieces = RunWhole(therm))
            return pieces;
    m_Mesh = new GPolyhedron;
    if (m_Code == SoupStlBinary) {
        ReadAhead(therm);
    } else {
        while (m_Parser(m_File, &m_Input, m_Report, &m_ReportFile, m_Source, m_Suppressed, &m_Position,
                        &m_Corner[0], &m_Corner[1], &m_Corner[2], &m_State)) {
            if (m_Progress)
                therm.Progress(static_cast<double>(m_Position), 1);
            AddTriangle();
        }
    }
    CloseFiles();
    FreeOpenTables();
    // The work structures go before the split, which needs room of its own.
    m_OpenTables.Release();
    m_Octree.Clear();
    std::vector<GTriangle1*>().swap(m_Stack);

    GPolyhedron* mesh = m_Mesh;
    m_Mesh = nullptr;
    return ExplodeOwned(mesh);
}

}  // namespace

void SoupReportText(FILE* reportFile, const char* text)
{
    if (!reportFile)
        return;
    for (const char* p = text; *p;) {
        const char* end = std::strchr(p, '\n');
        if (!end) {
            std::fputs(p, reportFile);
            break;
        }
        std::fwrite(p, 1, static_cast<std::size_t>(end - p), reportFile);
        std::fputs("\r\n", reportFile);
        p = end + 1;
    }
}

TableSimpleOf<GPolyhedron>* GPolyhedron::RebuildTopology(const char16_t* file, const char16_t* report,
                                                         const void* source, long* suppressed,
                                                         Thermometer* progress, unsigned code, double tolerance)
{
    long ignored = 0;
    SoupRebuild rebuild(file, report, source, suppressed ? suppressed : &ignored, progress, code, tolerance);
    return rebuild.Run();
}

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadGlPoly(const void* vertices, long verticesAreDouble, long vertexCount,
                                                    const void* indices, long indicesAre32Bit, long triangleCount,
                                                    bool oneBased, const char16_t* report, long& suppressed,
                                                    Thermometer* progress, float tolerance)
{
    const SoupGlArrays arrays = {vertices, verticesAreDouble, vertexCount, indices,
                                 indicesAre32Bit, triangleCount, oneBased};
    return RebuildTopology(nullptr, report, &arrays, &suppressed, progress, SoupGlArraysCode, tolerance);
}

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadGlPoly(const void* vertices, long verticesAreDouble, long vertexCount,
                                                    const void* indices, long indicesAre32Bit, long triangleCount,
                                                    bool oneBased, char* report, long& suppressed,
                                                    Thermometer* progress, float tolerance)
{
    const VtnString name(report ? report : "");
    return ReadGlPoly(vertices, verticesAreDouble, vertexCount, indices, indicesAre32Bit, triangleCount, oneBased,
                      name.m_Wide, suppressed, progress, tolerance);
}

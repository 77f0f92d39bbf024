// Boolean operations of closed meshes. Both meshes are cut along their
// intersection lines into pieces (two tasks in parallel); around every cut
// edge the pieces that bound the union of the two solids are chosen by the
// angles they make there; the chosen pieces are copied and sewn along the
// cut edges into one mesh. The solids are given by orientation, so union,
// common part and difference are all the union of suitably turned inputs.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/PoolRecords.h"
#include "core/mesh/SolidCheck.h"
#include "core/meshops/iS3_BoolSplit.h"
#include "core/polyline/GMultiLine.h"
#include "core/polyline/LineRuns.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GridCellKey.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"
#include "core/runtime/VtnParallelListing.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnSideThread.h"
#include "core/runtime/VtnThreadQueue.h"

namespace {

struct PieceRecord;
struct EdgeRecord;

struct TriangleRecord {
    EdgeRecord* edge[3] = {nullptr, nullptr, nullptr};
    GVector3 normal;
    GTriangle1* copy = nullptr;
    PieceRecord* piece = nullptr;
};

struct EdgeRecord {
    std::vector<GTriangle1*> triangles;  // border triangles of all pieces along the edge
    int reach = 0;                       // selected pieces bordering it
    int state = 0;                       // 0 new, 1 listed, -1 absorbed
    GPointDouble start, end;
    GVector3 vector;
};

struct PieceRecord {
    GPolyhedron* mesh = nullptr;
    int tag = 0;  // 0 the first mesh, 1 the second
    size_t index = 0;  // its place among the pieces
    bool selected = false;
    bool excluded = false;
    // The mesh's box, asked for once before the matching (false: none).
    bool boxed = false;
    GPointDouble lo, hi;
    std::vector<EdgeRecord*> edges;
    std::vector<GTriangle1*> border;
};

struct VertexRecord {
    std::vector<GTriangle1*> triangles;
    GVertex1* copy = nullptr;
};

TriangleRecord* RecordOf(const GTriangle1* t) { return static_cast<TriangleRecord*>(t->m_Link); }
VertexRecord* RecordOf(const GVertex1* v) { return static_cast<VertexRecord*>(v->m_WorkPtr); }

void FreeTable(TableSimpleOf<GPolyhedron>*& table)
{
    if (table)
        GPolyhedron::DestroyTable(table, 1);
    table = nullptr;
}

void FreeLines(TableSimpleOf<GMultiLine>*& lines)
{
    if (lines) {
        lines->DeleteAll();
        delete lines;
    }
    lines = nullptr;
}

// Everything one call makes, released on every exit; the work links given
// to the border records of the cut meshes are cleared before those go.
struct BooleanWork {
    std::unique_ptr<GPolyhedron> copyA, copyB;
    TableSimpleOf<GMultiLine>* lines = nullptr;
    TableSimpleOf<GPolyhedron>* piecesA = nullptr;
    TableSimpleOf<GPolyhedron>* piecesB = nullptr;
    std::deque<PieceRecord> pieces;
    std::deque<TriangleRecord> triangles;
    std::deque<EdgeRecord> edges;
    std::deque<VertexRecord> vertices;

    // The copies' search structures, taken off them by the split.
    std::vector<GTriangle1Search*> searches;

    // Gives the search structures back to their pools on a worker, which
    // shares the work out to the others, while the calling thread goes on.
    void ReleaseSearchesAside()
    {
        auto task = NewRelease();
        if (!task)
            return;
        task->searches.swap(searches);
        Aside(std::move(task));
    }

    // The same for the pieces and copies, for when nothing reads them any
    // more.
    void ReleaseMeshesAside()
    {
        auto task = NewRelease();
        if (!task)
            return;
        try {
            task->meshes = TakeMeshes();
        } catch (const std::bad_alloc&) {
            return;  // the destructor gives them back instead
        }
        Aside(std::move(task));
    }

    ~BooleanWork()
    {
        // The releases under way end first.
        for (auto& task : releases)
            task->Wait(-1, 0);
        FreeLines(lines);
        std::vector<GPolyhedron*> meshes;
        try {
            meshes = TakeMeshes();
        } catch (const std::bad_alloc&) {
            meshes.clear();
        }
        Free(searches, meshes, false);
        FreeTable(piecesA);
        FreeTable(piecesB);
    }

    TriangleRecord& TriangleOf(GTriangle1* t)
    {
        if (!t->m_Link) {
            triangles.emplace_back();
            t->m_Link = &triangles.back();
        }
        return *RecordOf(t);
    }
    VertexRecord& VertexOf(GVertex1* v)
    {
        if (!v->m_WorkPtr) {
            vertices.emplace_back();
            v->m_WorkPtr = &vertices.back();
        }
        return *RecordOf(v);
    }

private:
    struct Release : VtnThreadFunc {
        Release() : VtnThreadFunc(0.0f, nullptr) {}
        void Run() override { Free(searches, meshes, true); }
        std::vector<GTriangle1Search*> searches;
        std::vector<GPolyhedron*> meshes;
    };
    std::vector<std::unique_ptr<Release>> releases;

    // A release task, or null when it would not pay (one worker, or the
    // operation itself running on a worker) or there is no memory for it.
    std::unique_ptr<Release> NewRelease()
    {
        if (!VtnThreadFunc::SubmitGain())
            return nullptr;
        try {
            releases.reserve(releases.size() + 1);
            return std::make_unique<Release>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    // Submits the release, or does it here when the pool refuses it.
    void Aside(std::unique_ptr<Release> task)
    {
        if (task->Submit(0) != 0) {
            Free(task->searches, task->meshes, false);
            return;
        }
        releases.push_back(std::move(task));  // room reserved by NewRelease
    }

    // The pieces and the copies, largest first, taken out of the work: the
    // border records' work links cleared, the piece tables emptied, the
    // copies let go. Without memory for the list (bad_alloc) nothing is
    // taken but the links.
    std::vector<GPolyhedron*> TakeMeshes()
    {
        // Only the border triangles and their corners were given records.
        for (PieceRecord& p : pieces) {
            for (GTriangle1* t : p.border) {
                t->m_Link = nullptr;
                for (GVertex1* v : t->m_Vertex)
                    v->m_WorkPtr = nullptr;
            }
            p.border.clear();
        }
        // The split may hand back the copy itself as its first piece.
        for (TableSimpleOf<GPolyhedron>* t : {piecesA, piecesB})
            for (unsigned long i = 0; t && i < t->m_Count; ++i) {
                if (t->GetAt(i) == copyA.get())
                    copyA.release();
                if (t->GetAt(i) == copyB.get())
                    copyB.release();
            }
        std::vector<GPolyhedron*> meshes;
        for (TableSimpleOf<GPolyhedron>* t : {piecesA, piecesB})
            for (unsigned long i = 0; t && i < t->m_Count; ++i)
                meshes.push_back(t->GetAt(i));
        for (std::unique_ptr<GPolyhedron>* copy : {&copyA, &copyB})
            if (*copy)
                meshes.push_back(copy->get());
        for (TableSimpleOf<GPolyhedron>* t : {piecesA, piecesB})
            if (t)
                t->Clear();
        copyA.release();
        copyB.release();
        std::stable_sort(meshes.begin(), meshes.end(), [](const GPolyhedron* x, const GPolyhedron* y) {
            return x->m_Triangles.GetCount() > y->m_Triangles.GetCount();
        });
        return meshes;
    }

    // Giving every record of the pieces and copies back to its pool is a
    // good part of the operation's time: the meshes go on the workers, one
    // mesh to a worker at a time, the largest first, after the search
    // structures (which free their subtrees on the workers themselves).
    static void Free(std::vector<GTriangle1Search*>& searches, const std::vector<GPolyhedron*>& meshes,
                     bool fromWorker)
    {
        for (GTriangle1Search*& search : searches) {
            delete search;
            search = nullptr;
        }
        searches.clear();
        if (meshes.empty())
            return;
        std::atomic<size_t> next{0};
        VtnParallelSlices(
            std::min<size_t>(meshes.size(), std::max(1u, VtnThreadFunc::GetNbParallel())),
            [&](std::size_t, std::size_t) {
                for (size_t k = next++; k < meshes.size(); k = next++)
                    delete meshes[k];
            },
            1, fromWorker);
    }
};

// The pieces' vertices on free edges, in cubic cells of the accuracy's
// size. The matching of cut edges asks, for an edge's start, for the vertex
// of each other piece at that place; only vertices on a free edge can
// answer, so the lookup needs no search structure over the whole pieces.
class BorderVertexGrid {
public:
    BorderVertexGrid(double cell, size_t pieces) : m_Cell(cell), m_Best(pieces, 0.0) {}

    void Add(size_t piece, GVertex1* v)
    {
        GridCellKey k;
        if (GridCellKey::Of(*v, m_Cell, k))
            m_Cells[k].push_back({piece, v});
    }

    // For every piece, its vertex nearest p within radius, or null: the
    // cells around p are read once for all the pieces, each piece's answer
    // the one a search of that piece alone would give.
    void NearEach(const GPointDouble& p, float radius, std::vector<GVertex1*>& found)
    {
        found.assign(m_Best.size(), nullptr);
        GridCellKey c;
        if (!GridCellKey::Of(p, m_Cell, c))
            return;
        const float bound = radius * radius;
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const auto it = m_Cells.find(GridCellKey{c.x + dx, c.y + dy, c.z + dz});
                    if (it == m_Cells.end())
                        continue;
                    for (const auto& [piece, v] : it->second) {
                        const double q = GPointDouble::DistSquare(*v, p);
                        if (static_cast<float>(q) < bound && (!found[piece] || q < m_Best[piece])) {
                            found[piece] = v;
                            m_Best[piece] = q;
                        }
                    }
                }
    }

private:
    double m_Cell;
    std::vector<double> m_Best;
    std::unordered_map<GridCellKey, std::vector<std::pair<size_t, GVertex1*>>, GridCellKey::Hash> m_Cells;
};

// Whether an open line, other than a wisp a hundred accuracies long, ends
// away from every other line. Closed meshes meet in closed lines, or in
// lines that end on each other where coplanar parts meet; an end left on
// its own means parts of the intersection were lost (surfaces crossing at a
// small fraction of a degree, where the contacts read as touches): the cut
// would not part the two sides, and a wrong solid would come out. (Wisps,
// a few points where a vertex grazes the other surface, bound nothing the
// choice of pieces reads.)
bool LooseEnds(const TableSimpleOf<GMultiLine>& lines)
{
    bool anyOpen = false;
    for (unsigned long i = 0; i < lines.m_Count && !anyOpen; ++i)
        anyOpen = !lines.GetAt(i)->IsClosed();
    if (!anyOpen)
        return false;
    // The distance the chaining joins ends within.
    const double gap = 10.0 * static_cast<double>(Util1::AbsoluteAccuracyGet());
    const LineRuns all(lines, gap, [](const GMultiLine*) { return true; });
    // An end may also meet its own line further on, away from its own
    // segment.
    auto meetsItself = [&](const GMultiLine& line, bool last) {
        const unsigned long n = line.GetNumber();
        if (n < 3)
            return false;
        const GPointDouble& p = *line.GetVertex(last ? n - 1 : 0);
        return LineRuns::NearPoints(p, line, last ? 0 : 2, last ? n - 3 : n - 1, gap * gap);
    };
    for (unsigned long i = 0; i < lines.m_Count; ++i) {
        const GMultiLine* line = lines.GetAt(i);
        const unsigned long n = line->GetNumber();
        if (line->IsClosed() || n == 0 || line->GetPerimeter() < 10.0 * gap)
            continue;
        for (bool last : {false, true})
            if (!all.Near(*line->GetVertex(last ? n - 1 : 0), line) && !meetsItself(*line, last))
                return true;
    }
    return false;
}

// Drops the inner points that lie on the line through their kept
// neighbours, except those at a mesh vertex, which the cut must keep, and
// the points within five accuracies of the last kept one: where a vertex of
// one mesh lies within the accuracy of the other surface, the segments'
// snapped ends make a knot of points that folds back on itself there, and
// the cut cannot follow a fold of a few accuracies (the two meshes' cuts
// then take the knot's points in different ways, and a sliver hole stays
// between them where they are sewn; knots 2 to 5 accuracies wide were
// seen where an edge grazes the other surface). A kept point within
// the accuracy of a vertex of either mesh is moved onto it, so that the cut
// passes through that vertex rather than beside it (a vertex within the
// accuracy of the other surface but more than the accuracy from its twin on
// the other mesh otherwise leaves a sliver the split cannot close).
void SimplifyLine(GMultiLine& line, GPolyhedron& a, GPolyhedron& b)
{
    const unsigned long n = line.GetNumber();
    if (n < 3)
        return;
    const float accuracy = Util1::AbsoluteAccuracyGet();
    const double accuracy2 = static_cast<double>(accuracy) * accuracy;
    const double cluster2 = 25.0 * accuracy2;
    // Each inner point's vertex within the accuracy on either mesh, asked
    // for on the workers (the searches are only read; the first point's,
    // asked for here, completes any cell a search still had to build).
    std::vector<std::pair<const GVertex1*, const GVertex1*>> near(n);
    auto ask = [&](std::size_t i) {
        const GPointDouble& p = *line.GetVertex(i);
        near[i] = {a.GetVertexNear(accuracy, p), b.GetVertexNear(accuracy, p)};
    };
    // The cells the asks read, built here first where they are built on
    // demand: the asks then only read.
    for (GPolyhedron* mesh : {&a, &b})
        if (auto* octree = dynamic_cast<GTriangle1SearchOctree*>(
                static_cast<GTriangle1Search*>(mesh->OptimStruct(2, 1, nullptr))))
            octree->BuildPendingCellsInBoxes(
                n,
                [&](size_t i, GPointDouble& lo, GPointDouble& hi) {
                    const GPointDouble& p = *line.GetVertex(i);
                    const double d = accuracy;
                    lo = GPointDouble(p.x - d, p.y - d, p.z - d);
                    hi = GPointDouble(p.x + d, p.y + d, p.z + d);
                },
                0.0);
    ask(1);
    std::atomic<bool> failed{false};
    VtnParallelSlices(n - 1, [&](std::size_t b0, std::size_t e0) {
        try {
            for (std::size_t i = std::max<std::size_t>(b0, 2); i < e0; ++i)
                ask(i);
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
        }
    }, 64);
    if (failed.load())
        throw E_NotEnoughMemory();
    GMultiLine kept;
    kept.InsertLast(*line.GetVertex(0), 0.0f);
    GPointDouble previous = *line.GetVertex(0);
    for (unsigned long i = 1; i + 1 < n; ++i) {
        const GPointDouble p = *line.GetVertex(i);
        const GPointDouble next = *line.GetVertex(i + 1);
        if (GPointDouble::DistSquare(p, previous) < cluster2)
            continue;
        const auto [onA, onB] = near[i];
        if (Util1::SquareDistPtInfLine(p, previous, next) <= accuracy2 && !onA && !onB)
            continue;
        GPointDouble q = p;
        if (onA)
            q = *onA;
        else if (onB)
            q = *onB;
        kept.InsertLast(q, 0.0f);
        previous = q;
    }
    // The same at the far end, which stays as the first point does: a knot
    // just before the end of a closed line (where it started) otherwise
    // leaves a segment shorter than five accuracies there.
    const GPointDouble& end = *line.GetVertex(n - 1);
    while (kept.GetNumber() > 1 && GPointDouble::DistSquare(previous, end) < cluster2) {
        kept.RemoveLast();
        previous = *kept.GetVertex(kept.GetNumber() - 1);
    }
    kept.InsertLast(end, 0.0f);
    line.Swap(kept);
}

bool RunsBackwards(const GTriangle1* t, long iStart, long iEnd)
{
    (void)iStart;
    return t->m_Vertex[(iEnd + 1) % 3] == t->m_Vertex[iStart];
}

class PieceChooser {
public:
    PieceChooser(std::deque<PieceRecord>& pieces, double accuracy) : m_Pieces(pieces), m_Accuracy(accuracy) {}

    std::vector<EdgeRecord*> w1, w2, w3;
    std::vector<PieceRecord*> chosen;

    // false when a cut edge end is missing from one of its triangles: the
    // pieces do not fit and the operation gives up.
    bool Run()
    {
        for (;;) {
            EdgeRecord* e = nullptr;
            int pass = 1;
            if (!w1.empty()) {
                e = w1.back();
                w1.pop_back();
            } else if (w3.empty()) {
                break;
            } else if (!w2.empty()) {
                e = w2.back();
                w2.pop_back();
                pass = 2;
            } else {
                e = w3.back();
                w3.pop_back();
                pass = 3;
            }
            if (e->reach == 2 || e->state == -1)
                continue;
            if (!Decide(e, pass))
                return false;
        }
        return true;
    }

private:
    void Select(PieceRecord* p)
    {
        if (p->selected)
            return;
        p->selected = true;
        for (EdgeRecord* e : p->edges) {
            ++e->reach;
            if (e->reach == 1)
                w2.push_back(e);
            else
                for (GTriangle1* t : e->triangles)
                    if (!RecordOf(t)->piece->selected)
                        RecordOf(t)->piece->excluded = true;
        }
        for (PieceRecord* q : chosen)
            if (q == p)
                return;
        chosen.push_back(p);
    }

    bool Decide(EdgeRecord* e, int pass)
    {
        const size_t n = e->triangles.size();
        double best = -1.0;
        GTriangle1* first = nullptr;
        GTriangle1* second = nullptr;
        bool tie = false;
        for (size_t ti = 0; ti < n; ++ti) {
            GTriangle1* T = e->triangles[ti];
            const PieceRecord* pT = RecordOf(T)->piece;
            if (pT->excluded || (e->reach == 1 && !pT->selected) || n == 1)
                continue;
            if (n == 2 && RecordOf(e->triangles[0])->piece->tag == RecordOf(e->triangles[1])->piece->tag)
                continue;
            const long tS = T->GetIndexPoint(e->start);
            const long tE = T->GetIndexPoint(e->end);
            if (tS < 0 || tE < 0)
                return false;
            const bool tBack = RunsBackwards(T, tS, tE);
            for (size_t si = e->reach == 1 ? 0 : ti + 1; si < n; ++si) {
                GTriangle1* S = e->triangles[si];
                const PieceRecord* pS = RecordOf(S)->piece;
                if (pS->excluded)
                    continue;
                const long sS = S->GetIndexPoint(e->start);
                const long sE = S->GetIndexPoint(e->end);
                if (sS < 0 || sE < 0)
                    return false;
                if (RunsBackwards(S, sS, sE) == tBack)
                    continue;
                GVector3 nT = RecordOf(T)->normal;
                GVector3 nS = RecordOf(S)->normal;
                nT.SetNormed();
                nS.SetNormed();
                GVector3 cross;
                double angle;
                if (cross.VectProdParal(nT, nS, static_cast<float>(m_Accuracy))) {
                    // Coplanar sheets of both meshes: decided once every
                    // unambiguous edge has spoken.
                    if (pass == 1 && pT->tag != pS->tag) {
                        w3.push_back(e);
                        return true;
                    }
                    angle = nT * nS < 0.0 ? 4.0 : 2.0;
                } else {
                    const GVector3& forward = tBack ? nS : nT;
                    const GVector3& backward = tBack ? nT : nS;
                    angle = PseudoAngle3D(e->vector, forward * -1.0, backward);
                }
                bool mixed = false;
                if (std::fabs(angle - best) <= m_Accuracy) {
                    tie = true;
                    mixed = pT->tag != pS->tag && first;
                }
                if (best == -1.0 || angle <= best - m_Accuracy || mixed) {
                    if (!mixed && best != -1.0)
                        tie = false;
                    first = T;
                    second = S;
                    best = angle;
                }
            }
        }
        if (first) {
            // Both sides of one mesh as the tightest pair: the other mesh
            // only touches this edge (it grazes a crease) instead of
            // crossing it. Such an edge says nothing of which pieces the
            // crossings keep, and deciding the whole pieces from it first
            // would keep all of one mesh: it waits, as ties do, until the
            // crossing edges have spoken.
            const bool touching = RecordOf(first)->piece->tag == RecordOf(second)->piece->tag;
            if ((tie || touching) && pass == 1) {
                w3.push_back(e);
                return true;
            }
            Select(RecordOf(first)->piece);
            Select(RecordOf(second)->piece);
        } else if (pass != 3) {
            w3.push_back(e);
        }
        return true;
    }

    std::deque<PieceRecord>& m_Pieces;
    double m_Accuracy;
};

// The chain end of v's class of merged vertices.
GVertex1* Representative(std::unordered_map<GVertex1*, GVertex1*>& rep, GVertex1* v)
{
    for (;;) {
        auto it = rep.find(v);
        if (it == rep.end() || it->second == v)
            return v;
        v = it->second;
    }
}

void Join(std::unordered_map<GVertex1*, GVertex1*>& rep, GVertex1* a, GVertex1* b)
{
    const bool aIn = rep.count(a) != 0;
    const bool bIn = rep.count(b) != 0;
    if (!aIn && !bIn) {
        rep[a] = a;
        rep[b] = a;
        return;
    }
    if (!aIn) {
        rep[a] = Representative(rep, b);
        return;
    }
    GVertex1* ra = Representative(rep, a);
    GVertex1* rb = Representative(rep, b);
    if (!bIn) {
        rep[b] = ra;
        return;
    }
    if (ra != rb)
        rep[rb] = ra;
}

// The index of the edge of a triangle joining its corners iStart and iEnd,
// whichever way it runs.
long EdgeBetween(long iStart, long iEnd)
{
    return (iStart + 1) % 3 == iEnd ? iStart : iEnd;
}

// Removes the sewing's folds: two triangles glued on two edges enclose no
// surface; they go and their outer neighbours are linked across them. They
// are deleted in the order they were found, never in an order of addresses:
// a deletion moves triangles within the mesh's table, so the order shapes
// the result's table.
void RemoveFolds(GPolyhedron& r, std::vector<GTriangle1*>& folded)
{
    std::unordered_set<GTriangle1*> gone;
    std::vector<GTriangle1*> doomed;
    while (!folded.empty()) {
        GTriangle1* p = folded.back();
        folded.pop_back();
        if (gone.count(p))
            continue;
        long k = -1;
        for (long i = 0; i < 3 && k < 0; ++i)
            if (p->m_Neighbour[i] && p->m_Neighbour[i] == p->m_Neighbour[(i + 1) % 3])
                k = i;
        if (k < 0)
            continue;
        GTriangle1* q = p->m_Neighbour[k];
        GTriangle1* a = p->m_Neighbour[(k + 2) % 3];
        GTriangle1* c = nullptr;
        for (GTriangle1* nb : q->m_Neighbour)
            if (nb && nb != p)
                c = nb;
        if (c) {
            for (GTriangle1*& s : c->m_Neighbour)
                if (s == q)
                    s = a;
            folded.push_back(c);
        }
        if (a) {
            for (GTriangle1*& s : a->m_Neighbour)
                if (s == p)
                    s = c;
            folded.push_back(a);
        }
        for (GTriangle1* t : {p, q})
            if (gone.insert(t).second)
                doomed.push_back(t);
        p->SetNeighbours(nullptr, nullptr, nullptr);
        q->SetNeighbours(nullptr, nullptr, nullptr);
    }
    for (GTriangle1* t : doomed)
        r.DeleteTriangle(t);
}

// Degenerate borders are slivers of the cut: a loop of fewer than four
// points, or one whose points all lie on one line.
bool DegenerateBorders(const TableSimpleOf<GMultiLine>& loops)
{
    const double accuracy = Util1::AbsoluteAccuracyGet();
    for (unsigned long i = 0; i < loops.m_Count; ++i) {
        const GMultiLine& loop = *loops.GetAt(i);
        const unsigned long n = loop.GetNumber();
        if (n < 4)
            return true;
        const GPointDouble& a = *loop.GetVertex(0);
        const GPointDouble& b = *loop.GetVertex(n - 2);
        bool wide = false;
        for (unsigned long k = 1; k + 2 < n && !wide; ++k)
            wide = Util1::SquareDistPtInfLine(*loop.GetVertex(k), a, b) > accuracy * accuracy;
        if (!wide)
            return true;
    }
    return false;
}

std::unique_ptr<Thermometer> SubOf(Thermometer* parent, float fraction)
{
    if (!parent)
        return nullptr;
    return std::make_unique<Thermometer>(fraction, 0, parent);
}

}  // namespace

namespace {

// A copy without the source's search structure, which the operation does
// not use: it builds its own over the copy. The source's structure (once
// any build of it is done) is set aside while the copy is made, which
// would otherwise map it onto the copy, and put back. Turned when asked
// (triangles and vertices, their normals with them) in the same pass: the
// common part and the difference turn their inputs, and a second pass over
// every triangle would cost them what the union does not pay.
std::unique_ptr<GPolyhedron> PlainCopy(const GPolyhedron& source, bool invert)
{
    auto& mesh = const_cast<GPolyhedron&>(source);
    struct SetAside {
        GPolyhedron& mesh;
        GTriangle1Search* search;
        ~SetAside() { mesh.m_Search = search; }
    } aside{mesh, static_cast<GTriangle1Search*>(mesh.OptimStruct(2, 1, nullptr))};
    mesh.m_Search = nullptr;
    if (!invert)
        return std::make_unique<GPolyhedron>(source);
    auto copy = std::make_unique<GPolyhedron>();
    copy->AssignInverted(source, 3);
    return copy;
}

// The copy of one input that the operation cuts: turned when asked, its
// flat triangles repaired, with an octree over its bounding box, whose cells
// do not depend on the worker count nor on how the input's own structure was
// built (a structure built in parts on several workers keeps its leaves in
// another order, and the cuts' ties follow the leaves), so the result is the
// same everywhere. The cells are built on demand: the operation reads only
// those near the other mesh and the cut lines. Their leaves hold up to 32
// triangles, not the usual 15: the cut inserts its points one at a time and
// keeps the structure current, and with fewer, larger cells the armadillo's
// Booleans with a sphere took a sixth less time, for the same solids.
std::unique_ptr<GPolyhedron> PreparedCopy(const GPolyhedron& source, bool invert)
{
    constexpr int32_t LeafTriangles = 32;
    std::unique_ptr<GPolyhedron> copy = PlainCopy(source, invert);
    copy->OptimStruct(0, 0, nullptr);
    copy->FlatTriangleRepair(0.0f);
    GTriangle1SearchOctree::AttachOverBox(*copy, true, LeafTriangles);
    return copy;
}

// Both copies at once, the second on a thread beside this one: each step of
// a copy (taking its records, the copy, the repair, placing the triangles in
// the octree's cells) has serial stretches between its rounds on the
// workers, which the other copy's work then fills. One mesh passed twice is
// copied once after the other: the copy sets the source's search structure
// aside while it runs.
void PrepareCopies(const GPolyhedron& a, const GPolyhedron& b, bool invertA, bool invertB,
                   std::unique_ptr<GPolyhedron>& copyA, std::unique_ptr<GPolyhedron>& copyB)
{
    VtnSideThread second([&] { copyB = PreparedCopy(b, invertB); });
    if (&a != &b)
        second.Start();
    // Should the first copy fail, the side thread's destructor waits for a
    // second copy under way (it writes copyB) and drops what it raised; one
    // not started is not made.
    copyA = PreparedCopy(a, invertA);
    second.Join();
}

// The operation on copies of the two meshes, which it makes, owns and
// changes: the wrappers' inputs are copied once, turned as each asks.
TableSimpleOf<GPolyhedron>* BooleanOfInputs(const GPolyhedron& a, const GPolyhedron& b, bool invertA, bool invertB,
                                            Thermometer* thermo, long code)
{
    ThermProgress progress(thermo, VtnString("Computing boolean operation..."), 100);
    const float accuracy = Util1::AbsoluteAccuracyGet();
    BooleanWork work;
    PrepareCopies(a, b, invertA, invertB, work.copyA, work.copyB);

    {
        auto sub = SubOf(thermo, 0.2f);
        work.lines = GPolyhedron::Intersect(*work.copyA, *work.copyB, 2, sub.get());
    }
    if (!work.lines || work.lines->m_Count == 0)
        return nullptr;
    if (LooseEnds(*work.lines) && work.copyA->IsClosed() && work.copyB->IsClosed()) {
        // The contact rules read on which side of each other's planes the
        // triangles lie, and the sides turn with the meshes: where surfaces
        // cross at a small angle, the turned copies of a common part can
        // lose pieces of a line that the copies as they came keep. The
        // lines are then found again with the turned copies turned back
        // (the same surfaces, so the same cut for each copy).
        if (!invertA && !invertB)
            return nullptr;
        FreeLines(work.lines);
        work.lines = nullptr;
        auto turnBack = [&] {
            if (invertA)
                work.copyA->Invert(3);
            if (invertB)
                work.copyB->Invert(3);
        };
        turnBack();
        try {
            work.lines = GPolyhedron::Intersect(*work.copyA, *work.copyB, 2, nullptr);
        } catch (...) {
            turnBack();
            throw;
        }
        turnBack();
        if (!work.lines || work.lines->m_Count == 0 || LooseEnds(*work.lines))
            return nullptr;
    }
    for (unsigned long i = 0; i < work.lines->m_Count; ++i)
        SimplifyLine(*work.lines->GetAt(i), *work.copyA, *work.copyB);

    {
        auto sub = SubOf(thermo, 0.5f);
        // The queue goes before the tasks: a task is never destroyed while
        // the queue may still wait on it.
        iS3_BoolSplit splitA(work.copyA.get(), work.lines, 0.5f, sub.get());
        iS3_BoolSplit splitB(work.copyB.get(), work.lines, 0.5f, sub.get());
        // A cut that leaves a segment unmade (a rare run of nearly aligned
        // points along a slight bend of the surface can fold the triangles
        // around one of them) is made again on a fresh copy: the lines were
        // computed on copies equal to it.
        splitA.m_Recopy = [&] {
            work.copyA = PreparedCopy(a, invertA);
            return work.copyA.get();
        };
        splitB.m_Recopy = [&] {
            work.copyB = PreparedCopy(b, invertB);
            return work.copyB.get();
        };
        {
            // Each split on a thread of its own, outside the pool, where the
            // cut's rounds of slices (the zone cleared around the lines, the
            // regions marked, the pieces taken apart) reach the workers: on
            // a worker each would run alone, and the two splits' serial
            // point insertions leave most workers idle.
            const long own = VtnThreadFunc::SubmitGain();
            VtnThreadQueue queue;
            for (iS3_BoolSplit* split : {&splitA, &splitB}) {
                if (own && split->Submit(1) == 0)
                    queue.RecordNewElm_I(split);
                else
                    queue.Submit(split);
            }
            // (Room for the search structures first: the destructor cannot
            // raise.)
            work.searches.reserve(2);
            struct Collect {
                BooleanWork& w;
                iS3_BoolSplit& a;
                iS3_BoolSplit& b;
                ~Collect()
                {
                    w.piecesA = a.m_Pieces;
                    w.piecesB = b.m_Pieces;
                    a.m_Pieces = b.m_Pieces = nullptr;
                    for (iS3_BoolSplit* split : {&a, &b})
                        if (split->m_Search) {
                            w.searches.push_back(split->m_Search);
                            split->m_Search = nullptr;
                        }
                }
            } collect{work, splitA, splitB};
            queue.Wait(-1, 1);
        }
    }
    work.ReleaseSearchesAside();
    FreeLines(work.lines);
    if (!work.piecesA || !work.piecesB)
        return nullptr;

    // Pieces and their border records. With an accuracy of 0 a vertex
    // lookup means the nearest vertex anywhere: the pieces then get search
    // structures; otherwise their free-edge vertices go into a grid.
    std::vector<GTriangle1*> allBorder;
    const bool byGrid = accuracy > 0.0f;
    for (int tag = 0; tag < 2; ++tag) {
        TableSimpleOf<GPolyhedron>* table = tag == 0 ? work.piecesA : work.piecesB;
        for (unsigned long i = 0; i < table->m_Count; ++i) {
            GPolyhedron* piece = table->GetAt(i);
            if (!byGrid && piece->m_Vertices.GetCount() > 5)
                piece->OptimStruct(1, 0, nullptr);
            work.pieces.emplace_back();
            work.pieces.back().mesh = piece;
            work.pieces.back().tag = tag;
            work.pieces.back().index = work.pieces.size() - 1;
        }
    }
    BorderVertexGrid grid(byGrid ? accuracy : 1.0, work.pieces.size());
    for (PieceRecord& p : work.pieces) {
        // The triangles with a free edge, listed on the workers: few of a
        // piece's triangles, and the others need not be read here again.
        p.border = VtnParallelListing(p.mesh->m_Triangles, [](const GTriangle1* t) {
            return !t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2];
        });
        for (GTriangle1* t : p.border) {
            allBorder.push_back(t);
            TriangleRecord& tr = work.TriangleOf(t);
            tr.piece = &p;
            tr.normal = t->GetNormal(0);
            for (long i = 0; i < 3; ++i) {
                if (t->m_Neighbour[i])
                    continue;
                work.edges.emplace_back();
                EdgeRecord& e = work.edges.back();
                e.triangles.push_back(t);
                e.start = *t->m_Vertex[i];
                e.end = *t->m_Vertex[(i + 1) % 3];
                e.vector = e.end - e.start;
                tr.edge[i] = &e;
                for (GVertex1* v : {t->m_Vertex[i], t->m_Vertex[(i + 1) % 3]}) {
                    VertexRecord& vr = work.VertexOf(v);
                    if (byGrid && vr.triangles.empty())
                        grid.Add(p.index, v);
                    if (vr.triangles.empty() || vr.triangles.back() != t)
                        vr.triangles.push_back(t);
                }
            }
        }
    }

    // Matching the cut edges of all pieces. The pieces do not change while
    // their edges are matched: each one's box is asked for once.
    for (PieceRecord& p : work.pieces)
        p.boxed = p.mesh->GetBoundingBox(p.lo, p.hi, 0) == 0;
    progress.RecalculateRatio(static_cast<unsigned int>(2 * allBorder.size() + 1));
    PieceChooser chooser(work.pieces, accuracy);
    std::vector<GVertex1*> nearOf;  // each piece's vertex at the edge's start, by the grid
    for (PieceRecord& p : work.pieces) {
        for (GTriangle1* t : p.border) {
            progress.Progress(1, 2);
            for (long i = 0; i < 3; ++i) {
                EdgeRecord* e = RecordOf(t)->edge[i];
                if (!e || e->state == -1)
                    continue;
                e->state = 1;
                chooser.w1.push_back(e);
                p.edges.push_back(e);
                bool looked = false;
                for (PieceRecord& q : work.pieces) {
                    if (&q == &p)
                        continue;
                    if (!q.boxed)
                        continue;
                    const GPointDouble& lo = q.lo;
                    const GPointDouble& hi = q.hi;
                    if (e->start.x < lo.x || e->start.x > hi.x || e->start.y < lo.y || e->start.y > hi.y ||
                        e->start.z < lo.z || e->start.z > hi.z)
                        continue;
                    if (byGrid && !looked) {
                        grid.NearEach(e->start, accuracy, nearOf);
                        looked = true;
                    }
                    GVertex1* v = byGrid ? nearOf[q.index] : q.mesh->GetVertexNear(accuracy, e->start);
                    if (!v || !RecordOf(v))
                        continue;
                    for (GTriangle1* t2 : RecordOf(v)->triangles) {
                        const long iEnd = t2->GetIndexPoint(e->end);
                        if (iEnd < 0)
                            continue;
                        q.edges.push_back(e);
                        long edge2;
                        if (*t2->m_Vertex[(iEnd + 1) % 3] == e->start)
                            edge2 = iEnd;
                        else
                            edge2 = (iEnd + 2) % 3;
                        EdgeRecord* e2 = RecordOf(t2)->edge[edge2];
                        if (e2 && e2 != e) {
                            e2->state = -1;
                            while (!e2->triangles.empty()) {
                                e->triangles.push_back(e2->triangles.back());
                                e2->triangles.pop_back();
                            }
                        }
                        break;
                    }
                }
            }
        }
    }

    if (!chooser.Run())
        return nullptr;
    std::vector<PieceRecord*> kept;
    for (PieceRecord* p : chooser.chosen) {
        if ((code & 1) && p->tag == 1) {
            p->selected = false;
            continue;
        }
        kept.push_back(p);
    }
    if (kept.empty())
        return nullptr;

    // Copies of the chosen pieces in one mesh, piece after piece, each in
    // its tables' order. The pieces share no vertex and no link (the split
    // gives each its own), so a copy is found by its source's table
    // position; the records come from their pools at once and are built on
    // the workers.
    auto result = std::make_unique<GPolyhedron>();
    progress.RecalculateRatio(static_cast<unsigned int>(kept.size() + 1));
    std::vector<unsigned long> firstVertex(kept.size() + 1, 0), firstTriangle(kept.size() + 1, 0);
    for (size_t k = 0; k < kept.size(); ++k) {
        firstVertex[k + 1] = firstVertex[k] + kept[k]->mesh->m_Vertices.GetCount();
        firstTriangle[k + 1] = firstTriangle[k] + kept[k]->mesh->m_Triangles.GetCount();
    }
    WorkArray<GVertex1*> vertices = TakeRecords<GVertex1>(firstVertex.back());
    WorkArray<GTriangle1*> triangles;
    try {
        triangles = TakeRecords<GTriangle1>(firstTriangle.back());
        for (size_t k = 0; k < kept.size(); ++k)
            progress.Progress(1, 2);
    } catch (...) {
        for (GVertex1* v : vertices)
            GVertex1::GetBlockPool().Free(v);
        for (GTriangle1* t : triangles)
            GTriangle1::GetBlockPool().Free(t);
        throw;
    }
    // Which piece a position of the copy tables comes from.
    auto pieceOf = [](const std::vector<unsigned long>& first, size_t i) {
        return static_cast<size_t>(std::upper_bound(first.begin(), first.end(), i) - first.begin()) - 1;
    };
    auto vertexCopy = [&](size_t k, const GVertex1* v) -> GVertex1* {
        const GPolyhedron& m = *kept[k]->mesh;
        if (!v || v->m_Index >= m.m_Vertices.GetCount() || m.m_Vertices.GetAt(v->m_Index) != v)
            return nullptr;
        return vertices[firstVertex[k] + v->m_Index];
    };
    auto triangleCopy = [&](size_t k, const GTriangle1* t) -> GTriangle1* {
        const GPolyhedron& m = *kept[k]->mesh;
        if (!t || t->m_Index >= m.m_Triangles.GetCount() || m.m_Triangles.GetAt(t->m_Index) != t)
            return nullptr;
        return triangles[firstTriangle[k] + t->m_Index];
    };
    constexpr std::size_t Slice = 8192;
    VtnParallelSlices(vertices.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            const size_t k = pieceOf(firstVertex, i);
            new (vertices[i]) GVertex1(static_cast<const GPointDouble&>(*kept[k]->mesh->m_Vertices.GetAt(i - firstVertex[k])));
        }
    }, Slice);
    std::atomic<bool> damaged{false};
    VtnParallelSlices(triangles.size(), [&](std::size_t b, std::size_t e) {
        bool sound = true;
        for (std::size_t i = b; i < e; ++i) {
            const size_t k = pieceOf(firstTriangle, i);
            GTriangle1* t = kept[k]->mesh->m_Triangles.GetAt(i - firstTriangle[k]);
            GVertex1* c0 = vertexCopy(k, t->m_Vertex[0]);
            GVertex1* c1 = vertexCopy(k, t->m_Vertex[1]);
            GVertex1* c2 = vertexCopy(k, t->m_Vertex[2]);
            sound = sound && c0 && c1 && c2;
            GTriangle1* c = new (triangles[i]) GTriangle1(result.get(), c0, c1, c2);
            for (long n = 0; n < 3; ++n) {
                c->m_Neighbour[n] = triangleCopy(k, t->m_Neighbour[n]);
                sound = sound && (c->m_Neighbour[n] || !t->m_Neighbour[n]);
            }
            if (TriangleRecord* record = RecordOf(t))
                record->copy = c;
        }
        if (!sound)
            damaged.store(true, std::memory_order_relaxed);
    }, Slice);
    if (damaged.load()) {
        for (GTriangle1* t : triangles) {
            t->SetNeighbours(nullptr, nullptr, nullptr);
            delete t;
        }
        for (GVertex1* v : vertices)
            delete v;
        throw E_InconsistentValue();
    }
    RegisterAll(result->m_Vertices, vertices);
    RegisterAll(result->m_Triangles, triangles);

    // Sewing along the cut edges.
    std::unordered_map<GVertex1*, GVertex1*> rep;
    for (EdgeRecord& e : work.edges) {
        if (e.state != 1 || e.reach != 2)
            continue;
        GTriangle1* pair[2] = {nullptr, nullptr};
        int found = 0;
        for (GTriangle1* t : e.triangles)
            if (found < 2 && RecordOf(t)->piece->selected && RecordOf(t)->copy)
                pair[found++] = RecordOf(t)->copy;
        if (found < 2)
            continue;
        const long s0 = pair[0]->GetIndexPoint(e.start), e0 = pair[0]->GetIndexPoint(e.end);
        const long s1 = pair[1]->GetIndexPoint(e.start), e1 = pair[1]->GetIndexPoint(e.end);
        if (s0 < 0 || e0 < 0 || s1 < 0 || e1 < 0)
            continue;
        const bool forward0 = (s0 + 1) % 3 == e0;
        const bool forward1 = (s1 + 1) % 3 == e1;
        if (forward0 == forward1)
            continue;
        pair[0]->m_Neighbour[EdgeBetween(s0, e0)] = pair[1];
        pair[1]->m_Neighbour[EdgeBetween(s1, e1)] = pair[0];
        Join(rep, pair[0]->m_Vertex[s0], pair[1]->m_Vertex[s1]);
        Join(rep, pair[0]->m_Vertex[e0], pair[1]->m_Vertex[e1]);
    }

    // Nothing reads the pieces from here on.
    work.ReleaseMeshesAside();
    // One vertex per class; folds out. On the workers, each triangle takes
    // its corners' representatives (the classes are only read) and the
    // triangles with a fold are listed; a triangle is then noted once for
    // each fold, as a walk over the table notes it.
    auto folds = [](const GTriangle1* t, long k) {
        return t->m_Neighbour[k] && t->m_Neighbour[k] == t->m_Neighbour[(k + 1) % 3];
    };
    const std::vector<GTriangle1*> withFolds = VtnParallelListing(result->m_Triangles, [&](GTriangle1* t) {
        for (GVertex1*& v : t->m_Vertex)
            v = Representative(rep, v);
        return folds(t, 0) || folds(t, 1) || folds(t, 2);
    });
    std::vector<GTriangle1*> folded;
    for (GTriangle1* t : withFolds)
        for (long k = 0; k < 3; ++k)
            if (folds(t, k))
                folded.push_back(t);
    // The vertices that are not their class's representative go, from the
    // last to the first: each removal moves the table's last vertex, one
    // already kept, into the freed place.
    const std::vector<GVertex1*> merged = VtnParallelListing(
        result->m_Vertices, [&](GVertex1* v) { return Representative(rep, v) != v; });
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        result->m_Vertices.RemoveElm(*it, 0);
        delete *it;
    }
    RemoveFolds(*result, folded);
    result->OptimStruct(0, 0, nullptr);
    result->UpdateTriUsing(1);

    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(result->ContourPolyhedron());
    const bool degenerate = loops && DegenerateBorders(*loops);
    if (loops)
        loops->DeleteAll();
    if (degenerate) {
        TableSimpleOf<GPolyhedron> alone;
        alone.RecordNewElm_I(result.get());
        long unused = 0;
        TableSimpleOf<GPolyhedron>* fused = GPolyhedron::Fusion(alone, 1, nullptr, unused, nullptr, nullptr, 0.0f, 0.0f);
        alone.Clear();
        return fused;
    }
    if (result->m_Triangles.GetCount() == 0)
        return nullptr;
    return result.release()->Explode();
}

}  // namespace

TableSimpleOf<GPolyhedron>* GPolyhedron::BooleanOperation(const GPolyhedron& first, const GPolyhedron& second,
                                                          Thermometer* thermo, long code)
{
    return BooleanOfInputs(first, second, false, false, thermo, code);
}

namespace {

// Runs the core operation on inputs turned to the wanted orientation (sign
// > 0 outward, < 0 inward); the results come back turned as the first mesh
// was passed.
TableSimpleOf<GPolyhedron>* OrientedBoolean(const GPolyhedron& a, const GPolyhedron& b, int signA, int signB,
                                            long code, Thermometer* thermo)
{
    // Each input's closedness and the sign of its volume (the only part of
    // it read here), both inputs in one round on the workers.
    const GPolyhedron* inputs[2] = {&a, &b};
    SolidCheck::Result solid[2];
    SolidCheck::Run(inputs, 2, solid);
    if (!solid[0].closed || !solid[1].closed)
        return nullptr;
    const double va = solid[0].volume;
    const double vb = solid[1].volume;
    // The inputs' own search structures are left alone: the copies get
    // theirs over their boxes, whose cells the result may depend on.
    auto hasSign = [](double v, int sign) { return sign > 0 ? v > 0.0 : v < 0.0; };
    const bool invertA = !hasSign(va, signA);
    const bool invertB = !hasSign(invertA ? vb : static_cast<double>(static_cast<float>(vb)), signB);
    TableSimpleOf<GPolyhedron>* result = BooleanOfInputs(a, b, invertA, invertB, thermo, code);
    if (result && invertA)
        for (unsigned long i = 0; i < result->m_Count; ++i)
            result->GetAt(i)->Invert(3);
    return result;
}

}  // namespace

TableSimpleOf<GPolyhedron>* GPolyhedron::BooleanAdd(const GPolyhedron& first, const GPolyhedron& second,
                                                    Thermometer* thermo)
{
    return OrientedBoolean(first, second, 1, 1, 0, thermo);
}

TableSimpleOf<GPolyhedron>* GPolyhedron::BooleanCommon(GPolyhedron& first, GPolyhedron& second, Thermometer* thermo)
{
    return OrientedBoolean(first, second, -1, -1, 0, thermo);
}

TableSimpleOf<GPolyhedron>* GPolyhedron::BooleanSub(GPolyhedron& first, GPolyhedron& second, Thermometer* thermo)
{
    return OrientedBoolean(first, second, -1, 1, 0, thermo);
}

TableSimpleOf<GPolyhedron>* GPolyhedron::BooleanCutIn(GPolyhedron& first, GPolyhedron& second, Thermometer* thermo)
{
    return OrientedBoolean(first, second, -1, -1, 1, thermo);
}

TableSimpleOf<GPolyhedron>* GPolyhedron::BooleanCutOut(GPolyhedron& first, GPolyhedron& second, Thermometer* thermo)
{
    return OrientedBoolean(first, second, 1, 1, 1, thermo);
}

// The build of a mesh's search octree: on the calling thread for small meshes;
// awaited by a thread outside the pool, the triangles are sorted into the
// cells of one level whose subtrees the workers then build side by side;
// left running, one range of triangles per pool worker, each into an octree
// of the same root cell, merged by a last task.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/TriangleCubeTest.h"
#include "core/spatial/VoxCube.h"
#include "core/runtime/BlockArena.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCursor.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadQueue.h"

namespace {
// Progress is reported in batches: a report per triangle would cost more
// than the insertion of a small triangle.
constexpr unsigned long ReportEvery = 1024;
constexpr unsigned long SequentialBelow = 1000;
// A pending cell with at least this many triangles is filled child by child
// on the workers. The count says little of the work: the long triangles of
// a crowded band go into many leaves each.
constexpr uint64_t SplitCellAbove = 256;
}  // namespace

using Node = VoxOcUtil3D::Node;

// ---------------------------------------------------------------- tasks

VoxOcUtil3D::InsertMesh::InsertMesh(GTriangle1SearchOctree* target, GPolyhedron* mesh, unsigned long first,
                                    unsigned long last, float weight, Thermometer* progress)
    : VtnThreadFunc(weight, progress), m_Target(target), m_Mesh(mesh), m_First(first), m_Last(last), m_Stop(0)
{
}

void VoxOcUtil3D::InsertMesh::Run()
{
    try {
        const unsigned long count = m_Mesh->m_Triangles.GetCount();
        const unsigned long last = m_Last < count ? m_Last : count;
        ThermProgress steps(m_SubThermometer, VtnString(), static_cast<unsigned int>(m_Last - m_First + 1));
        // The tasks insert side by side: each takes its leaves from a stock.
        GTriangle1SearchOctree::LeafStock stock;
        // Left running, the build may take seconds: the slices of a loop a
        // thread waits for meanwhile go between its steps, not behind it.
        VtnThreadPool* pool = VtnThreadPool::Global();
        for (unsigned long i = m_First; i < last; ++i) {
            if (m_Stop.load(std::memory_order_relaxed))
                break;
            if (pool && (i - m_First) % ReportEvery == 0)
                while (pool->RunUrgent()) {
                }
            m_Target->Insert(m_Mesh->m_Triangles.GetAt(i));
            if ((i - m_First + 1) % ReportEvery == 0)
                steps.Progress(static_cast<double>(i - m_First + 1), 1);
        }
    } catch (...) {
        if (m_Merge)
            m_Merge->TaskEnded(true);
        throw;
    }
    if (m_Merge)
        m_Merge->TaskEnded(false);
}

VoxOcUtil3D::MergeOctreeTriangle::MergeOctreeTriangle(GTriangle1SearchOctree* main, GTriangle1Search** publish)
    : VtnThreadFunc(0.0f, nullptr), m_Main(main), m_Publish(publish), m_Stop(0)
{
}

VoxOcUtil3D::MergeOctreeTriangle::~MergeOctreeTriangle()
{
    for (unsigned long i = 0; i < m_Partials.m_Count; ++i)
        delete static_cast<GTriangle1SearchOctree*>(m_Partials.m_Slots[m_Partials.m_Start + i]);
    m_Partials.Clear();
}

void VoxOcUtil3D::MergeOctreeTriangle::Run()
{
    TaskEnded(false);
}

void VoxOcUtil3D::MergeOctreeTriangle::TaskEnded(bool failed)
{
    if (failed)
        m_Failed.store(1, std::memory_order_relaxed);
    // (The count's release and acquire hand each task's octree to the last.)
    if (m_Unfinished.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The failed insert raises its own error: here the build is only
    // given up.
    if (m_Failed.load(std::memory_order_relaxed)) {
        if (m_Publish) {
            delete m_Main;
            m_Main = nullptr;
        }
        return;
    }
    try {
        if (!m_Stop.load(std::memory_order_relaxed))
            GTriangle1SearchOctree::MergeAllInto(
                *m_Main, reinterpret_cast<GTriangle1SearchOctree* const*>(m_Partials.m_Slots + m_Partials.m_Start),
                m_Partials.m_Count);
        for (unsigned long i = 0; i < m_Partials.m_Count; ++i) {
            auto*& partial = reinterpret_cast<GTriangle1SearchOctree*&>(m_Partials.m_Slots[m_Partials.m_Start + i]);
            delete partial;
            partial = nullptr;
        }
        m_Partials.Clear();
    } catch (...) {
        if (m_Publish) {
            delete m_Main;
            m_Main = nullptr;
        }
        throw;
    }
    if (m_Publish)
        *m_Publish = m_Main;
}

// ---------------------------------------------------------------- build

bool GTriangle1SearchOctree::BuildsHere(const GPolyhedron* mesh, short wait)
{
    return wait != 0 &&
           (mesh->m_Triangles.GetCount() < SequentialBelow || VtnThreadFunc::GetNbParallel() <= 1);
}

void GTriangle1SearchOctree::SetBuildParameters(GPolyhedron* mesh)
{
    FreeTree();
    m_TriangleLimit = 15;
    m_PointLimit = 4;
    const float accuracyCell = 100.0f * Util1::AbsoluteAccuracyGet();
    const double extent = mesh->GetMaxDimension();
    m_SmallestCell = static_cast<float>(extent / 1000.0) > accuracyCell ? static_cast<float>(extent / 1000.0)
                                                                         : accuracyCell;
}

bool GTriangle1SearchOctree::RootFromBoundingBox(GPolyhedron* mesh)
{
    GPointDouble lo, hi;
    if (mesh->GetBoundingBox(lo, hi, 0) != 0)
        return false;
    const double extent = mesh->GetMaxDimension();
    const double D = extent > 0.0 ? extent : 1.0;
    m_Centre = GPointDouble((lo.x + hi.x) * 0.5 + D / 1000.9876543219432, (lo.y + hi.y) * 0.5 + D / 1000.1234567898744,
                            (lo.z + hi.z) * 0.5 + D / 1000.8765431234568);
    m_Edge = 1.04123470367 * D;
    m_Root = VoxOcUtil3D::NodeAlloc();
    return true;
}

bool GTriangle1SearchOctree::SpaceBuildPays() const
{
    return VtnThreadFunc::GetNbParallel() > 1 && VtnThreadFunc::SubmitGain() && std::isfinite(m_Edge) &&
           std::isfinite(m_Centre.x) && std::isfinite(m_Centre.y) && std::isfinite(m_Centre.z);
}

void GTriangle1SearchOctree::BuildOverBox(GPolyhedron* mesh, Thermometer* progress)
{
    SetBuildParameters(mesh);
    const unsigned long T = mesh->m_Triangles.GetCount();
    // By space on one worker too: the triangles go into the subtrees cell
    // by cell, whose nodes and triangles then stay in the cache, and the
    // leaves come from a stock; the octree is the one the workers build.
    if (RootFromBoundingBox(mesh) && T >= SequentialBelow && std::isfinite(m_Edge) && FiniteCorner(m_Centre)) {
        try {
            BuildBySpace(mesh, progress);
        } catch (...) {
            FreeTree();
            throw;
        }
        return;
    }
    InsertInOrder(mesh, progress);
}

void GTriangle1SearchOctree::AttachOverBox(GPolyhedron& mesh, bool onDemand, int32_t leafTriangles)
{
    if (mesh.OptimStruct(2, 1, nullptr))
        return;
    try {
        auto octree = std::make_unique<GTriangle1SearchOctree>();
        if (onDemand)
            octree->BuildOverBoxOnDemand(&mesh, leafTriangles);
        else
            octree->BuildOverBox(&mesh, nullptr);
        mesh.m_Search = octree.release();
    } catch (const E_Exception&) {
    } catch (const std::bad_alloc&) {
    }
}

void GTriangle1SearchOctree::InsertInOrder(GPolyhedron* mesh, Thermometer* progress)
{
    const unsigned long T = mesh->m_Triangles.GetCount();
    ThermProgress steps(progress, VtnString(), static_cast<unsigned int>(T));
    for (unsigned long i = 0; i < T; ++i) {
        Insert(mesh->m_Triangles.GetAt(i));
        if ((i + 1) % ReportEvery == 0)
            steps.Progress(static_cast<double>(i + 1), 1);
    }
    BoundLeaves();
}

void GTriangle1SearchOctree::Build(GPolyhedron* mesh, Thermometer* progress, short wait, GTriangle1Search** publish)
{
    // With publish this object is handed over, so nothing below may touch a
    // member once it could have been published or deleted by the merge task.
    bool handedOver = false;
    try {
        SetBuildParameters(mesh);
        const unsigned long T = mesh->m_Triangles.GetCount();
        unsigned long n = VtnThreadFunc::GetNbParallel();
        if (n < 1)
            n = 1;

        if (BuildsHere(mesh, wait)) {
            InsertInOrder(mesh, progress);
            if (publish) {
                handedOver = true;
                *publish = this;
            }
            return;
        }

        if (RootFromBoundingBox(mesh) && wait && SpaceBuildPays()) {
            try {
                BuildBySpace(mesh, progress);
            } catch (...) {
                FreeTree();
                throw;
            }
            if (publish) {
                handedOver = true;
                *publish = this;
            }
            return;
        }

        auto merge = std::make_unique<VoxOcUtil3D::MergeOctreeTriangle>(this, publish);
        std::vector<std::unique_ptr<VoxOcUtil3D::InsertMesh>> inserts;
        unsigned long start = 0;
        for (unsigned long m = n; m >= 1; --m) {
            const unsigned long end = start + (T - start) / m;
            GTriangle1SearchOctree* target = this;
            if (m != 1) {
                auto partial = std::make_unique<GTriangle1SearchOctree>();
                partial->m_Centre = m_Centre;
                partial->m_Edge = m_Edge;
                partial->m_TriangleLimit = m_TriangleLimit;
                partial->m_PointLimit = m_PointLimit;
                partial->m_SmallestCell = m_SmallestCell;
                partial->m_Root = m_Root ? VoxOcUtil3D::NodeAlloc() : nullptr;
                merge->m_Partials.RecordNewElm_I(partial.get());
                target = partial.release();
            }
            inserts.push_back(std::make_unique<VoxOcUtil3D::InsertMesh>(target, mesh, start, end,
                                                                         1.0f / static_cast<float>(n), progress));
            start = end;
        }

        VtnThreadQueue local;
        // The entity queue and the local queue list the tasks; once a task is
        // submitted the tasks belong to whoever removes them from the queue.
        auto cleanUp = [&]() {
            mesh->QueueRemoveQueue(local, 0);
            for (unsigned long i = 0; i < local.m_Count; ++i)
                delete local.GetAt(i);
            local.Clear();
        };
        // Every task, this one included, ends the build's count; until the
        // last of them is submitted the count cannot end.
        merge->m_Unfinished.store(inserts.size() + 1);
        try {
            for (auto& task : inserts) {
                VtnThreadFunc* raw = task.get();
                task->m_Merge = merge.get();
                if (mesh->QueueSubmit(*raw) != 0)
                    throw E_ImpossibleOperation();
                local.RecordNewElm_I(task.release());
            }
            VtnThreadFunc* rawMerge = merge.get();
            if (mesh->QueueSubmit(*rawMerge) != 0)
                throw E_ImpossibleOperation();
            handedOver = publish != nullptr;
            local.RecordNewElm_I(merge.release());
        } catch (...) {
            // Stop what was submitted before waiting for it.
            for (unsigned long i = 0; i < local.m_Count; ++i)
                if (auto* ins = dynamic_cast<VoxOcUtil3D::InsertMesh*>(local.GetAt(i)))
                    ins->m_Stop.store(1);
            local.Wait(-1, 0);
            cleanUp();
            throw;
        }
        if (wait) {
            try {
                local.Wait(-1, 1);
            } catch (...) {
                cleanUp();
                throw;
            }
            cleanUp();
        }
    } catch (...) {
        if (publish && !handedOver)
            delete this;
        throw;
    }
}

namespace {

// Cells of one level of the octree as a grid: each cell's key is its path
// of child indices from the root, three bits a level.
struct LevelGrid {
    GPointDouble rootCentre;
    double rootEdge;
    int level;

    uint32_t Side() const { return 1u << level; }
    // The key of the cell a point descends into (the same comparisons as
    // the descent of an insertion).
    uint32_t PointKey(const GPointDouble& p) const
    {
        GPointDouble c = rootCentre;
        double q = rootEdge * 0.25;
        uint32_t key = 0;
        for (int l = 0; l < level; ++l) {
            const int i = VoxOcUtil3D::ChildIndex(p, c);
            key = key * 8 + static_cast<uint32_t>(i);
            c = VoxOcUtil3D::ChildCentre(c, i, q);
            q *= 0.5;
        }
        return key;
    }
    GPointDouble Centre(uint32_t key) const
    {
        GPointDouble c = rootCentre;
        double q = rootEdge * 0.25;
        for (int l = level; l-- > 0;) {
            c = VoxOcUtil3D::ChildCentre(c, static_cast<int>((key >> (3 * l)) & 7u), q);
            q *= 0.5;
        }
        return c;
    }
    uint32_t Key(uint32_t ix, uint32_t iy, uint32_t iz) const
    {
        uint32_t key = 0;
        for (int l = level; l-- > 0;)
            key = key * 8 + (((ix >> l) & 1u) << 2) + (((iy >> l) & 1u) << 1) + ((iz >> l) & 1u);
        return key;
    }
    // The range of grid positions a coordinate interval may touch, widened
    // by a little so that a corner on a cell face counts both cells.
    void Range(double lo, double hi, double origin, uint32_t& first, uint32_t& last) const
    {
        const double w = rootEdge / Side();
        const double a = std::floor((lo - origin) / w - 1e-7), b = std::floor((hi - origin) / w + 1e-7);
        const double top = static_cast<double>(Side() - 1);
        first = static_cast<uint32_t>(std::clamp(a, 0.0, top));
        last = static_cast<uint32_t>(std::clamp(b, 0.0, top));
    }
};

}  // namespace

namespace {

// The triangles of a mesh sorted into the cells of the split level: each
// cell's triangles in triangle order, from start[c] to start[c + 1] in
// order; the cell of every vertex by its table position (when asked for);
// the triangles that cannot be placed so (a corner not a number, outside
// the root or not in the vertex table), by position, to be inserted one at
// a time at the end.
struct CellPlacement {
    int level = 0;
    std::vector<uint32_t> vertexKey;
    std::vector<GTriangle1*> triangleAt;  // the triangle table, by position
    std::vector<uint64_t> start;
    std::vector<uint32_t> order;
    std::vector<uint32_t> aside;
};

// The split level of a mesh of T triangles: enough cells for every worker to
// take many, few enough that each holds many triangles.
int SplitLevel(unsigned long T)
{
    return T >= 200000 ? 4 : T >= 20000 ? 3 : 2;
}

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The box of a triangle, and whether its corners are numbers and it lies
// in the root cell.
bool BoxInRoot(const GTriangle1* t, const GPointDouble& rootCentre, double rootEdge, GPointDouble box[2])
{
    box[0] = box[1] = *t->m_Vertex[0];
    t->m_Vertex[1]->BoundingBox_Update(box[0], box[1]);
    t->m_Vertex[2]->BoundingBox_Update(box[0], box[1]);
    // (A corner that is not a number leaves the box as it was.)
    bool inside = VoxCubeContains(box[0], rootEdge * 0.5, rootCentre, nullptr) &&
                  VoxCubeContains(box[1], rootEdge * 0.5, rootCentre, nullptr);
    for (const GVertex1* v : t->m_Vertex)
        inside = inside && Finite(*v);
    return inside;
}

// The cells of every vertex are only worked out with vertexKeys (a build
// of the whole octree reads them; a build on demand finds a corner's cell
// as it fills that cell).
void PlaceInCells(GPolyhedron* mesh, const GPointDouble& rootCentre, double rootEdge, CellPlacement& out,
                  bool vertexKeys)
{
    const unsigned long T = mesh->m_Triangles.GetCount();
    const unsigned long V = mesh->m_Vertices.GetCount();
    out.level = SplitLevel(T);
    const LevelGrid grid{rootCentre, rootEdge, out.level};
    const uint32_t side = grid.Side();
    const uint32_t cellCount = side * side * side;
    const GPointDouble origin(rootCentre.x - rootEdge * 0.5, rootCentre.y - rootEdge * 0.5,
                              rootCentre.z - rootEdge * 0.5);

    // The tables are read by cursors, slice by slice: a look-up by position
    // walks the table's pages each time.
    if (vertexKeys)
        out.vertexKey.assign(V, 0);
    std::vector<const GVertex1*> vertexAt(V);
    VtnParallelSlices(V, [&](std::size_t a, std::size_t b) {
        TableCursor<GVertex1> cursor(mesh->m_Vertices, a, b);
        for (std::size_t i = a; i < b; ++i) {
            const GVertex1* v = cursor.Next();
            vertexAt[i] = v;
            if (vertexKeys)
                out.vertexKey[i] = grid.PointKey(*v);
        }
    });
    out.triangleAt.resize(T);

    // The cells each triangle meets, slice by slice in triangle order.
    const unsigned slices = std::max(1u, static_cast<unsigned>(VtnThreadFunc::GetNbParallel())) + 1;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> placed(slices);
    std::vector<std::vector<uint32_t>> aside(slices);
    std::atomic<bool> failed{false};
    VtnParallelSlices(
        slices,
        [&](std::size_t sa, std::size_t sb) {
            for (std::size_t s = sa; s < sb; ++s) {
                try {
                    auto& cells = placed[s];
                    const unsigned long first = T * s / slices, last = T * (s + 1) / slices;
                    cells.reserve(last - first + (last - first) / 8);
                    TableCursor<GTriangle1> cursor(mesh->m_Triangles, first, last);
                    for (unsigned long k = first; k < last; ++k) {
                        GTriangle1* t = cursor.Next();
                        out.triangleAt[k] = t;
                        GPointDouble box[2];
                        bool usable = BoxInRoot(t, rootCentre, rootEdge, box);
                        for (const GVertex1* v : t->m_Vertex)
                            usable = usable && v->m_Index < V && vertexAt[v->m_Index] == v;
                        if (!usable) {
                            aside[s].push_back(static_cast<uint32_t>(k));
                            continue;
                        }
                        uint32_t r[3][2];
                        grid.Range(box[0].x, box[1].x, origin.x, r[0][0], r[0][1]);
                        grid.Range(box[0].y, box[1].y, origin.y, r[1][0], r[1][1]);
                        grid.Range(box[0].z, box[1].z, origin.z, r[2][0], r[2][1]);
                        if (r[0][0] == r[0][1] && r[1][0] == r[1][1] && r[2][0] == r[2][1]) {
                            cells.emplace_back(grid.Key(r[0][0], r[1][0], r[2][0]), static_cast<uint32_t>(k));
                            continue;
                        }
                        const double h = rootEdge / side * 0.5;
                        const TriangleCubeTest test(t);
                        for (uint32_t ix = r[0][0]; ix <= r[0][1]; ++ix)
                            for (uint32_t iy = r[1][0]; iy <= r[1][1]; ++iy)
                                for (uint32_t iz = r[2][0]; iz <= r[2][1]; ++iz) {
                                    const uint32_t key = grid.Key(ix, iy, iz);
                                    if (test.Meets(h, grid.Centre(key)))
                                        cells.emplace_back(key, static_cast<uint32_t>(k));
                                }
                    }
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            }
        },
        1);
    if (failed)
        throw E_NotEnoughMemory();

    // Each cell's triangles in triangle order (a stable counting sort).
    out.start.assign(static_cast<size_t>(cellCount) + 1, 0);
    for (const auto& cells : placed)
        for (const auto& e : cells)
            ++out.start[e.first + 1];
    for (uint32_t c = 0; c < cellCount; ++c)
        out.start[c + 1] += out.start[c];
    out.order.resize(out.start[cellCount]);
    {
        std::vector<uint64_t> fill(out.start.begin(), out.start.end() - 1);
        for (auto& cells : placed) {
            for (const auto& e : cells)
                out.order[fill[e.first]++] = e.second;
            std::vector<std::pair<uint32_t, uint32_t>>().swap(cells);
        }
    }
    for (const auto& rest : aside)
        out.aside.insert(out.aside.end(), rest.begin(), rest.end());
}

}  // namespace

// ---------------------------------------------------------------- cells made top-down

// What the top-down fill of one cell reads and its scratch, kept by a
// worker from cell to cell. The cell's items are numbered four to a
// triangle as the parts' are: corner k (k < 3) of triangle t is item
// 4 t + k, the triangle itself 4 t + 3.
struct GTriangle1SearchOctree::CellBulk {
    // Where the nodes and tables go, and the slot arrays too large for it.
    BlockArena* arena = nullptr;
    std::vector<std::pair<void*, unsigned>> large;
    std::vector<GTriangle1*> triangles;
    // The items of the cell's node in insertion order.
    std::vector<uint32_t> items;
    std::vector<TriangleCubeTest> tests;
    // Per depth: the points a node took while a leaf, its triangles, and
    // the items each child receives.
    struct Level {
        std::vector<uint32_t> points;
        std::vector<uint32_t> triangles;
        std::vector<uint32_t> child[8];
    };
    // (A deque: a level met for the first time leaves the others where
    // they are, and the nodes above read theirs meanwhile.)
    std::deque<Level> levels;

    void Reset()
    {
        triangles.clear();
        items.clear();
        tests.clear();
    }
    // Adds a triangle after the cell's others, with the corners that
    // inCell says lie in the cell.
    template <class InCell>
    void Add(GTriangle1* t, const InCell& inCell)
    {
        const uint32_t k = static_cast<uint32_t>(triangles.size());
        triangles.push_back(t);
        tests.emplace_back(t);
        for (uint32_t c = 0; c < 3; ++c)
            if (inCell(t->m_Vertex[c]))
                items.push_back(4 * k + c);
        items.push_back(4 * k + 3);
    }
    GVertex1* Corner(uint32_t item) const { return triangles[item >> 2]->m_Vertex[item & 3]; }
    Level& At(int depth)
    {
        if (levels.size() <= static_cast<size_t>(depth))
            levels.resize(static_cast<size_t>(depth) + 1);
        return levels[static_cast<size_t>(depth)];
    }
};

namespace {

// A leaf table holding count entries at(i). Its slot array comes from the
// arena when a size-class pool would take it back, its room raised to the
// next such size (72 and 80 bytes are none), up to the 16 slots a leaf
// usually has; a longer one comes from the C heap and is listed in large.
template <class At>
void FillTable(TableSimple& t, size_t count, BlockArena& arena, std::vector<std::pair<void*, unsigned>>& large,
               const At& at)
{
    if (count == 0)
        return;
    size_t room = count;
    while (room < 16 && !BlockPoolForSize(static_cast<unsigned>(room * sizeof(void*))))
        ++room;
    const unsigned bytes = static_cast<unsigned>(room * sizeof(void*));
    void** slots;
    if (BlockPoolForSize(bytes)) {
        slots = static_cast<void**>(arena.Alloc(bytes));
    } else {
        slots = static_cast<void**>(BlockPoolAlloc(bytes));
        try {
            large.emplace_back(slots, bytes);
        } catch (const std::bad_alloc&) {
            BlockPoolFree(bytes, slots);
            throw;
        }
    }
    for (size_t i = 0; i < count; ++i)
        slots[i] = at(i);
    t.m_Slots = slots;
    t.m_Capacity = room;
    t.m_Count = count;
    t.m_Start = 0;
}

}  // namespace

Node* GTriangle1SearchOctree::ArenaNode(BlockArena& arena)
{
    return new (arena.Alloc(sizeof(Node))) Node();
}

void GTriangle1SearchOctree::FillCellInBulk(CellBulk& cell, const GPointDouble& centre, double q, Node* node)
{
    // A cell's node takes its triangles with its own edge, as
    // InsertTriangleInNode passes it.
    BulkNode(cell, cell.items.data(), cell.items.size(), 0, node, centre, q, 4.0 * q);
    BoundLeaves(node, centre, 4.0 * q, 1 << 30);
}

// The node of the given centre and quarter edge that receives the items in
// that order, made (or, for node, filled) as the insertions would leave it:
// a leaf takes points (one per position) and triangles until one of them
// would split it (InsertPoint and AppendToLeaf's tests); it then becomes an
// inner node, and each child receives, as the split and the later
// insertions hand them on, the point that split it, the leaf's points from
// the last, its triangles from the last, and the items after.
Node* GTriangle1SearchOctree::BulkNode(CellBulk& cell, const uint32_t* items, size_t count, int depth, Node* node,
                                       const GPointDouble& centre, double q, double splitEdge)
{
    CellBulk::Level& level = cell.At(depth);
    std::vector<uint32_t>& points = level.points;
    std::vector<uint32_t>& triangles = level.triangles;
    points.clear();
    triangles.clear();
    const unsigned long pointLimit = static_cast<unsigned long>(m_PointLimit);
    const unsigned long triangleLimit = static_cast<unsigned long>(m_TriangleLimit);
    const bool pointsSplit = !(4.0 * q <= m_SmallestCell);
    const bool trianglesSplit = splitEdge > m_SmallestCell;
    size_t split = count;
    bool byPoint = false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t item = items[i];
        if ((item & 3) == 3) {
            triangles.push_back(item);
            if (trianglesSplit && triangles.size() > triangleLimit) {
                split = i;
                break;
            }
            continue;
        }
        const GVertex1* v = cell.Corner(item);
        bool known = false;
        for (uint32_t a : points)
            if (cell.Corner(a) == v) {
                known = true;
                break;
            }
        if (!known)
            for (uint32_t a : points)
                if (Cmp::EqualA(*cell.Corner(a), *v)) {
                    known = true;
                    break;
                }
        if (known)
            continue;
        if (!pointsSplit || points.size() < pointLimit) {
            points.push_back(item);
            continue;
        }
        split = i;
        byPoint = true;
        break;
    }
    // (The cell's node comes as an empty inner node.)
    if (!node)
        node = ArenaNode(*cell.arena);
    if (split == count) {
        node->kind = VoxOcUtil3D::TwoTableLeaf;
        FillTable(node->TableA(), points.size(), *cell.arena, cell.large,
                  [&](size_t i) { return static_cast<void*>(cell.Corner(points[i])); });
        FillTable(node->TableB(), triangles.size(), *cell.arena, cell.large,
                  [&](size_t i) { return static_cast<void*>(cell.triangles[triangles[i] >> 2]); });
        return node;
    }
    for (std::vector<uint32_t>& c : level.child)
        c.clear();
    auto route = [&](uint32_t item) {
        if ((item & 3) != 3) {
            level.child[VoxOcUtil3D::ChildIndex(*cell.Corner(item), centre)].push_back(item);
            return;
        }
        const TriangleCubeTest& test = cell.tests[item >> 2];
        for (unsigned mayMeet = test.ChildrenMayMeet(q, centre); mayMeet != 0; mayMeet &= mayMeet - 1) {
            const int i = __builtin_ctz(mayMeet);
            if (test.Meets(q, VoxOcUtil3D::ChildCentre(centre, i, q)))
                level.child[i].push_back(item);
        }
    };
    if (byPoint)
        route(items[split]);
    for (size_t k = points.size(); k-- > 0;)
        route(points[k]);
    for (size_t k = triangles.size(); k-- > 0;)
        route(triangles[k]);
    for (size_t i = split + 1; i < count; ++i)
        route(items[i]);
    for (int i = 0; i < 8; ++i) {
        const std::vector<uint32_t>& c = level.child[i];
        if (c.empty())
            continue;
        node->children[i] =
            BulkNode(cell, c.data(), c.size(), depth + 1, nullptr, VoxOcUtil3D::ChildCentre(centre, i, q), q * 0.5,
                     4.0 * q);
    }
    return node;
}

VoxOcUtil3D::Node* GTriangle1SearchOctree::SlotLeaf(int level, uint32_t cell)
{
    Node* node = m_Root;
    for (int l = level - 1; l > 0; --l) {
        Node*& child = node->children[(cell >> (3 * l)) & 7u];
        if (!child)
            child = VoxOcUtil3D::NodeAlloc();
        node = child;
    }
    node->children[cell & 7u] = NewTwoTableLeaf();
    return node->children[cell & 7u];
}

void GTriangle1SearchOctree::BuildBySpace(GPolyhedron* mesh, Thermometer* progress)
{
    ThermProgress steps(progress, VtnString(), 3);
    // The workers' inserts below drop no pack: there must be none.
    DropPack();
    CellPlacement placement;
    PlaceInCells(mesh, m_Centre, m_Edge, placement, true);
    const LevelGrid grid{m_Centre, m_Edge, placement.level};
    const uint32_t cellCount = grid.Side() * grid.Side() * grid.Side();
    const std::vector<uint64_t>& start = placement.start;
    steps.Progress(1.0, 1);

    // The inner nodes above the split level, then every cell's subtree built
    // on its own by the workers, the largest cells first.
    std::vector<uint32_t> cells;
    for (uint32_t c = 0; c < cellCount; ++c)
        if (start[c + 1] > start[c])
            cells.push_back(c);
    std::stable_sort(cells.begin(), cells.end(),
                     [&](uint32_t a, uint32_t b) { return start[a + 1] - start[a] > start[b + 1] - start[b]; });
    // Every node and table in arenas: the nodes above the cells in one,
    // each worker's cells in its own.
    m_Arenas.reserve(1);
    m_Arenas.push_back(new BlockArena);
    BlockArena& top = *m_Arenas.back();
    VoxOcUtil3D::NodeFree(m_Root);
    m_Root = ArenaNode(top);
    std::vector<Node*> slot(cellCount, nullptr);
    for (uint32_t c : cells) {
        Node* node = m_Root;
        for (int l = grid.level - 1; l >= 0; --l) {
            Node*& child = node->children[(c >> (3 * l)) & 7u];
            if (!child)
                child = ArenaNode(top);
            node = child;
        }
        slot[c] = node;
    }
    const double q = m_Edge / grid.Side() * 0.25;
    // Each worker takes the next cell and makes its subtree top-down, with
    // its scratch kept from cell to cell.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex arenas;
    const unsigned slices = std::max(1u, static_cast<unsigned>(VtnThreadFunc::GetNbParallel())) + 1;
    VtnParallelSlices(
        slices,
        [&](std::size_t, std::size_t) {
            CellBulk bulk;
            try {
                {
                    auto arena = std::make_unique<BlockArena>();
                    std::lock_guard<std::mutex> guard(arenas);
                    m_Arenas.push_back(arena.get());
                    bulk.arena = arena.release();
                }
                for (size_t i = next++; i < cells.size() && !failed; i = next++) {
                    const uint32_t c = cells[i];
                    bulk.Reset();
                    for (uint64_t k = start[c]; k < start[c + 1]; ++k)
                        bulk.Add(placement.triangleAt[placement.order[k]],
                                 [&](const GVertex1* v) { return placement.vertexKey[v->m_Index] == c; });
                    FillCellInBulk(bulk, grid.Centre(c), q, slot[c]);
                }
            } catch (const E_Exception&) {
                failed = true;
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            try {
                std::lock_guard<std::mutex> guard(arenas);
                m_LargeTables.insert(m_LargeTables.end(), bulk.large.begin(), bulk.large.end());
            } catch (const std::bad_alloc&) {
                // (Left to the leaves that hold them: freed with the nodes.)
                failed = true;
            }
        },
        1);
    if (failed)
        throw E_NotEnoughMemory();
    m_ArenaOnly = true;
    // The levels above the cells, from the cells' own bounds.
    BoundLeaves(m_Root, m_Centre, m_Edge, grid.level - 1);
    steps.Progress(2.0, 1);
    for (uint32_t k : placement.aside)
        Insert(placement.triangleAt[k]);
    steps.Progress(3.0, 1);
}

// ---------------------------------------------------------------- cells built on demand

struct GTriangle1SearchOctree::PendingCells {
    int level = 0;
    // Each cell's triangles, from start[c] to start[c + 1].
    std::vector<uint64_t> start;
    std::vector<GTriangle1*> triangles;
    // The empty leaf standing for each cell not built yet, and its cell.
    std::vector<Node*> slot;
    std::unordered_map<const Node*, uint32_t> cellOf;
};

void GTriangle1SearchOctree::BuildOverBoxOnDemand(GPolyhedron* mesh, int32_t leafTriangles)
{
    SetBuildParameters(mesh);
    if (leafTriangles > 0)
        m_TriangleLimit = leafTriangles;
    const unsigned long T = mesh->m_Triangles.GetCount();
    if (!RootFromBoundingBox(mesh) || T < SequentialBelow || !std::isfinite(m_Edge) || !Finite(m_Centre)) {
        InsertInOrder(mesh, nullptr);
        return;
    }
    try {
        CellPlacement placement;
        PlaceInCells(mesh, m_Centre, m_Edge, placement, false);
        auto pending = std::make_unique<PendingCells>();
        pending->level = placement.level;
        const uint32_t side = 1u << placement.level;
        const uint32_t cellCount = side * side * side;
        pending->start = std::move(placement.start);
        pending->triangles.resize(placement.order.size());
        for (size_t k = 0; k < placement.order.size(); ++k)
            pending->triangles[k] = placement.triangleAt[placement.order[k]];
        pending->slot.assign(cellCount, nullptr);
        for (uint32_t c = 0; c < cellCount; ++c) {
            if (pending->start[c + 1] > pending->start[c]) {
                pending->slot[c] = SlotLeaf(placement.level, c);
                pending->cellOf.emplace(pending->slot[c], c);
            }
        }
        if (!pending->cellOf.empty())
            m_Pending = pending.release();
        // The placement's order: these come after every cell.
        if (!placement.aside.empty()) {
            BuildPendingCells();
            for (uint32_t k : placement.aside)
                Insert(placement.triangleAt[k]);
        }
    } catch (...) {
        FreeTree();
        throw;
    }
}

void GTriangle1SearchOctree::BuildPendingCell(Node* node)
{
    const auto found = m_Pending->cellOf.find(node);
    if (found == m_Pending->cellOf.end())
        return;
    const uint32_t c = found->second;
    m_Pending->cellOf.erase(found);
    m_Pending->slot[c] = nullptr;
    try {
        FillPendingCell(c, node);
    } catch (...) {
        // A half-built cell would give wrong answers: nothing is kept.
        FreeTree();
        throw;
    }
    if (m_Pending->cellOf.empty())
        DropPending();
}

void GTriangle1SearchOctree::FillPendingCell(uint32_t c, Node* node)
{
    const LevelGrid grid{m_Centre, m_Edge, m_Pending->level};
    const GPointDouble centre = grid.Centre(c);
    const double q = m_Edge / grid.Side() * 0.25;
    for (uint64_t k = m_Pending->start[c]; k < m_Pending->start[c + 1]; ++k) {
        GTriangle1* t = m_Pending->triangles[k];
        for (GVertex1* v : t->m_Vertex)
            if (grid.PointKey(*v) == c)
                InsertPoint(v, q, centre, node);
        InsertTriangleInNode(t, q, centre, node);
    }
    BoundLeaves(node, centre, 4.0 * q, 1 << 30);
}

uint64_t GTriangle1SearchOctree::FillPendingHead(uint32_t c, Node* node)
{
    const LevelGrid grid{m_Centre, m_Edge, m_Pending->level};
    const GPointDouble centre = grid.Centre(c);
    const double q = m_Edge / grid.Side() * 0.25;
    const uint64_t end = 4 * m_Pending->start[c + 1];
    for (uint64_t item = 4 * m_Pending->start[c]; item < end; ++item) {
        if (node->kind == VoxOcUtil3D::Inner)
            return item;
        GTriangle1* t = m_Pending->triangles[item / 4];
        const unsigned k = static_cast<unsigned>(item % 4);
        if (k == 3)
            InsertTriangleInNode(t, q, centre, node);
        else if (grid.PointKey(*t->m_Vertex[k]) == c)
            InsertPoint(t->m_Vertex[k], q, centre, node);
    }
    BoundLeaves(node, centre, 4.0 * q, 1 << 30);
    return end;
}

void GTriangle1SearchOctree::FillPendingPart(PendingPart& part)
{
    const uint32_t c = part.cell;
    const LevelGrid grid{m_Centre, m_Edge, m_Pending->level};
    const GPointDouble centre = grid.Centre(c);
    const double q = m_Edge / grid.Side() * 0.25;
    // The part's parent node, its centre and quarter edge.
    Node* parent = m_Pending->slot[c];
    GPointDouble pc = centre;
    double pq = q;
    for (int l = 0; l + 1 < part.depth; ++l) {
        parent = parent->children[part.path[l]];
        pc = VoxOcUtil3D::ChildCentre(pc, part.path[l], pq);
        pq *= 0.5;
    }
    const int k = part.path[part.depth - 1];
    const GPointDouble tc = VoxOcUtil3D::ChildCentre(pc, k, pq);
    const double tq = pq * 0.5;
    Node*& target = parent->children[k];
    // A child of the cell's node goes through the cell's items and takes
    // those that reach it, as InsertPoint and InsertTriangleBelow would from
    // the cell's node; deeper parts get their items listed.
    const bool listed = part.depth > 1;
    const uint64_t end = 4 * m_Pending->start[c + 1];
    const size_t count = listed ? part.items.size() : static_cast<size_t>(end - part.from);
    auto itemAt = [&](size_t i) { return listed ? part.items[i] : part.from + i; };
    auto reaches = [&](uint64_t item, const TriangleCubeTest* test) {
        if (listed)
            return true;
        const GTriangle1* t = m_Pending->triangles[item / 4];
        if (!test) {
            const GVertex1* v = t->m_Vertex[item % 4];
            return grid.PointKey(*v) == c && VoxOcUtil3D::ChildIndex(*v, centre) == k;
        }
        return ((test->ChildrenMayMeet(q, centre) >> k) & 1u) && test->Meets(q, tc);
    };
    for (size_t i = 0; i < count; ++i) {
        if (part.head && target && target->kind == VoxOcUtil3D::Inner) {
            // The rest goes to the node's children: each item to those it
            // reaches, as the inner node would pass it on.
            part.stopped = true;
            for (; i < count; ++i) {
                const uint64_t item = itemAt(i);
                GTriangle1* t = m_Pending->triangles[item / 4];
                if (item % 4 < 3) {
                    const GVertex1* v = t->m_Vertex[item % 4];
                    if (reaches(item, nullptr))
                        part.childItems[VoxOcUtil3D::ChildIndex(*v, tc)].push_back(item);
                    continue;
                }
                const TriangleCubeTest test(t);
                if (!reaches(item, &test))
                    continue;
                const unsigned mayMeet = test.ChildrenMayMeet(tq, tc);
                for (int j = 0; j < 8; ++j)
                    if (((mayMeet >> j) & 1u) && test.Meets(tq, VoxOcUtil3D::ChildCentre(tc, j, tq)))
                        part.childItems[j].push_back(item);
            }
            return;
        }
        const uint64_t item = itemAt(i);
        GTriangle1* t = m_Pending->triangles[item / 4];
        if (item % 4 < 3) {
            if (!reaches(item, nullptr))
                continue;
            GVertex1* v = t->m_Vertex[item % 4];
            if (target) {
                InsertPoint(v, tq, tc, target);
            } else {
                target = NewTwoTableLeaf();
                target->TableA().RecordNewElm_I(v);
            }
            continue;
        }
        const TriangleCubeTest test(t);
        if (!reaches(item, &test))
            continue;
        if (!target) {
            target = NewTwoTableLeaf();
            target->TableB().RecordNewElm_I(t);
        } else if (target->kind == VoxOcUtil3D::Inner) {
            InsertTriangleBelow(t, test, tq, tc, target);
        } else {
            AppendToLeaf(t, 4.0 * pq, tq, tc, target);
        }
    }
    BoundSubtree(target, tc, 2.0 * pq, part.box);
}

void GTriangle1SearchOctree::BuildPendingCellsNear(size_t count, const std::function<GPointDouble(size_t)>& point,
                                                   double reach, bool concurrentPoints)
{
    if (!m_Pending)
        return;
    BuildPendingMarked(
        count,
        [&](size_t i, GPointDouble& lo, GPointDouble& hi) {
            lo = hi = point(i);
        },
        reach, concurrentPoints);
}

void GTriangle1SearchOctree::BuildPendingCellsInBoxes(size_t count,
                                                      const std::function<void(size_t, GPointDouble&, GPointDouble&)>& box,
                                                      double reach, bool concurrentBoxes)
{
    if (!m_Pending)
        return;
    BuildPendingMarked(count, box, reach, concurrentBoxes);
}

// The cells one octree builds for a set of boxes, planned on the calling
// thread: the cells wanted, and the parts of the crowded ones (their heads
// filled) and the whole ones, which the workers then fill level by level,
// alone or in the same rounds as other octrees' cells.
struct GTriangle1SearchOctree::MarkedBuild {
    GTriangle1SearchOctree* octree = nullptr;
    std::vector<uint32_t> cells;
    uint64_t total = 0;  // the wanted cells' triangles
    std::vector<PendingPart> level[PartDepth];
    std::vector<uint32_t> whole;
};

void GTriangle1SearchOctree::BuildPendingMarked(size_t count,
                                                const std::function<void(size_t, GPointDouble&, GPointDouble&)>& box,
                                                double reach, bool concurrentPoints)
{
    MarkedBuild plan;
    if (!PlanMarked(count, box, reach, concurrentPoints, plan))
        return;
    PlanParts(plan, plan.total);
    MarkedBuild* const plans[1] = {&plan};
    RunMarked(plans, 1);
}

void GTriangle1SearchOctree::BuildPendingCellsInBoxesOfBoth(
    GTriangle1SearchOctree& a, size_t countA, const std::function<void(size_t, GPointDouble&, GPointDouble&)>& boxA,
    GTriangle1SearchOctree& b, size_t countB, const std::function<void(size_t, GPointDouble&, GPointDouble&)>& boxB,
    double reach, bool concurrentBoxes)
{
    if (&a == &b) {
        a.BuildPendingCellsInBoxes(countA, boxA, reach, concurrentBoxes);
        b.BuildPendingCellsInBoxes(countB, boxB, reach, concurrentBoxes);
        return;
    }
    MarkedBuild planA, planB;
    MarkedBuild* plans[2];
    size_t n = 0;
    if (a.m_Pending && a.PlanMarked(countA, boxA, reach, concurrentBoxes, planA))
        plans[n++] = &planA;
    if (b.m_Pending && b.PlanMarked(countB, boxB, reach, concurrentBoxes, planB))
        plans[n++] = &planB;
    // The rounds share their threads between both octrees' cells: a cell
    // is crowded against the work of both. (Against its own octree's alone,
    // most cells of two meshes compared along a line were filled in parts,
    // each part reading all of its cell's triangles, at twice the time of
    // whole cells.)
    uint64_t roundTotal = 0;
    for (size_t k = 0; k < n; ++k)
        roundTotal += plans[k]->total;
    for (size_t k = 0; k < n; ++k) {
        try {
            plans[k]->octree->PlanParts(*plans[k], roundTotal);
        } catch (...) {
            // The first octree's heads are filled in cells still listed as
            // pending: nothing of it is kept either.
            if (k)
                plans[0]->octree->FreeTree();
            throw;
        }
    }
    if (n)
        RunMarked(plans, n);
}

bool GTriangle1SearchOctree::PlanMarked(size_t count,
                                        const std::function<void(size_t, GPointDouble&, GPointDouble&)>& box,
                                        double reach, bool concurrentPoints, MarkedBuild& plan)
{
    const LevelGrid grid{m_Centre, m_Edge, m_Pending->level};
    const GPointDouble origin(m_Centre.x - m_Edge * 0.5, m_Centre.y - m_Edge * 0.5, m_Centre.z - m_Edge * 0.5);
    // A query compares single-precision distances: the reach is widened
    // well past their rounding.
    const double r = reach * 1.001 + PendingMargin();
    // The cells near the points, marked by chunks of the points (on the
    // workers when the points may be read there) and gathered.
    const size_t cellCount = m_Pending->slot.size();
    const size_t chunks =
        concurrentPoints ? std::min<size_t>(VtnThreadFunc::GetNbParallel() + 1u, (count + 2047) / 2048) : 1;
    std::vector<std::vector<uint8_t>> marks(std::max<size_t>(chunks, 1));
    std::vector<uint8_t> unbounded(marks.size(), 0);
    auto mark = [&](size_t chunk) {
        std::vector<uint8_t>& wanted = marks[chunk];
        wanted.assign(cellCount, 0);
        for (size_t i = count * chunk / marks.size(), end = count * (chunk + 1) / marks.size(); i < end; ++i) {
            GPointDouble lo, hi;
            box(i, lo, hi);
            if (!Finite(lo) || !Finite(hi) || !(r < m_Edge)) {
                unbounded[chunk] = 1;
                return;
            }
            uint32_t g[3][2];
            grid.Range(lo.x - r, hi.x + r, origin.x, g[0][0], g[0][1]);
            grid.Range(lo.y - r, hi.y + r, origin.y, g[1][0], g[1][1]);
            grid.Range(lo.z - r, hi.z + r, origin.z, g[2][0], g[2][1]);
            for (uint32_t ix = g[0][0]; ix <= g[0][1]; ++ix)
                for (uint32_t iy = g[1][0]; iy <= g[1][1]; ++iy)
                    for (uint32_t iz = g[2][0]; iz <= g[2][1]; ++iz)
                        wanted[grid.Key(ix, iy, iz)] = 1;
        }
    };
    if (marks.size() == 1)
        mark(0);
    else if (!EachOnWorkers(marks.size(), mark, false))
        throw E_NotEnoughMemory();
    for (uint8_t u : unbounded)
        if (u) {
            BuildPendingCells();
            return false;
        }
    std::vector<uint8_t>& wanted = marks[0];
    for (size_t k = 1; k < marks.size(); ++k)
        for (size_t c = 0; c < cellCount; ++c)
            wanted[c] |= marks[k][c];
    // The wanted cells, the largest first, each built on its own by a
    // worker (the cells' subtrees share no node).
    plan.octree = this;
    std::vector<uint32_t>& cells = plan.cells;
    for (uint32_t c = 0; c < wanted.size(); ++c)
        if (wanted[c] && m_Pending->slot[c])
            cells.push_back(c);
    const std::vector<uint64_t>& start = m_Pending->start;
    std::stable_sort(cells.begin(), cells.end(),
                     [&](uint32_t a, uint32_t b) { return start[a + 1] - start[a] > start[b + 1] - start[b]; });
    for (uint32_t c : cells)
        plan.total += start[c + 1] - start[c];
    return !cells.empty();
}

void GTriangle1SearchOctree::PlanParts(MarkedBuild& plan, uint64_t roundTotal)
{
    const std::vector<uint64_t>& start = m_Pending->start;
    // The few cells wanted may hold most of the work in one or two of them,
    // which would keep one worker busy long after the others are done: the
    // items of a cell go in here until its node splits, then into each
    // child on a worker of its own until that child splits, and so on down
    // to the great-grandchildren, which take the rest side by side. Each
    // part takes the items that reach it in the same order, so the subtree
    // is the one the cell would have alone.
    const unsigned workers = static_cast<unsigned>(VtnThreadFunc::GetNbParallel());
    // Filling a cell in parts goes through its items once per depth: it
    // pays only for a cell large against each thread's share of the round's
    // work. Where the work is spread over many cells of like size (a
    // surface compared all over), whole cells taken largest first keep
    // every thread busy to the end.
    const uint64_t crowded = std::max<uint64_t>(SplitCellAbove, roundTotal / (4 * (uint64_t{workers} + 1)));
    for (uint32_t c : plan.cells) {
        if (workers <= 1 || start[c + 1] - start[c] < crowded) {
            plan.whole.push_back(c);
            continue;
        }
        uint64_t from = 0;
        try {
            from = FillPendingHead(c, m_Pending->slot[c]);
        } catch (...) {
            FreeTree();
            throw;
        }
        PendingPart root;
        root.cell = c;
        root.depth = 0;
        if (from < 4 * start[c + 1])
            SplitPart(root, from, plan.level[0]);
    }
}

void GTriangle1SearchOctree::SplitPart(PendingPart& p, uint64_t from, std::vector<PendingPart>& into)
{
    for (int i = 0; i < 8; ++i) {
        PendingPart q;
        q.cell = p.cell;
        q.depth = p.depth + 1;
        std::copy(p.path, p.path + p.depth, q.path);
        q.path[p.depth] = i;
        q.head = q.depth < PartDepth;
        q.from = from;
        q.items.swap(p.childItems[i]);
        into.push_back(std::move(q));
    }
}

void GTriangle1SearchOctree::RunMarked(MarkedBuild* const* plans, size_t count)
{
    // Each level's parts of every octree, then at the first level their
    // whole cells, taken by the next free worker: the parts of the level
    // below are known once those above have stopped. Where the children of
    // each part that stopped start in the next level: SplitPart puts a
    // part's eight children there one after the other.
    std::vector<std::vector<size_t>> firstChild[PartDepth];
    for (auto& f : firstChild)
        f.resize(count);
    struct Item {
        MarkedBuild* plan;
        size_t index;
        bool whole;
    };
    bool failed = false;
    for (int d = 0; d < PartDepth && !failed; ++d) {
        std::vector<Item> items;
        for (size_t k = 0; k < count; ++k)
            for (size_t i = 0; i < plans[k]->level[d].size(); ++i)
                items.push_back({plans[k], i, false});
        if (d == 0)
            for (size_t k = 0; k < count; ++k)
                for (size_t i = 0; i < plans[k]->whole.size(); ++i)
                    items.push_back({plans[k], i, true});
        failed = !EachOnWorkers(
            items.size(),
            [&](size_t i) {
                const Item& item = items[i];
                GTriangle1SearchOctree* octree = item.plan->octree;
                if (!item.whole) {
                    octree->FillPendingPart(item.plan->level[d][item.index]);
                } else {
                    const uint32_t c = item.plan->whole[item.index];
                    octree->FillPendingCell(c, octree->m_Pending->slot[c]);
                }
            },
            false);
        if (d + 1 < PartDepth) {
            for (size_t k = 0; k < count; ++k) {
                std::vector<PendingPart>& parts = plans[k]->level[d];
                firstChild[d][k].assign(parts.size(), 0);
                for (size_t i = 0; i < parts.size(); ++i)
                    if (parts[i].stopped) {
                        firstChild[d][k][i] = plans[k]->level[d + 1].size();
                        SplitPart(parts[i], 0, plans[k]->level[d + 1]);
                    }
            }
        }
    }
    for (size_t k = 0; k < count && !failed; ++k) {
        GTriangle1SearchOctree& o = *plans[k]->octree;
        std::vector<PendingPart>* level = plans[k]->level;
        const LevelGrid grid{o.m_Centre, o.m_Edge, o.m_Pending->level};
        // The bounds of the parts that split, from their children's exact
        // boxes, level by level upwards; then of the cells' nodes.
        for (int d = PartDepth - 1; d-- > 0;) {
            for (size_t i = 0; i < level[d].size(); ++i) {
                PendingPart& p = level[d][i];
                if (!p.stopped)
                    continue;
                Node* node = o.m_Pending->slot[p.cell];
                GPointDouble centre = grid.Centre(p.cell);
                double q = o.m_Edge / grid.Side() * 0.25;
                for (int l = 0; l < p.depth; ++l) {
                    node = node->children[p.path[l]];
                    centre = VoxOcUtil3D::ChildCentre(centre, p.path[l], q);
                    q *= 0.5;
                }
                // The part's children, found by their place rather than by
                // a search of the whole next level, which made this loop
                // quadratic in the number of parts.
                std::vector<SubtreeBox> known;
                const size_t first = firstChild[d][k][i];
                for (size_t c = first; c < first + 8; ++c)
                    known.push_back(level[d + 1][c].box);
                BoundSubtree(node, centre, 4.0 * q, p.box, &known);
            }
        }
        for (size_t i = 0; i < level[0].size(); i += 8) {
            const uint32_t c = level[0][i].cell;
            std::vector<SubtreeBox> boxes(8);
            for (size_t j = 0; j < 8; ++j)
                boxes[j] = level[0][i + j].box;
            BoundAbove(o.m_Pending->slot[c], grid.Centre(c), 4.0 * (o.m_Edge / grid.Side() * 0.25), boxes);
        }
    }
    if (failed) {
        // A half-built cell would give wrong answers: nothing is kept.
        for (size_t k = 0; k < count; ++k)
            plans[k]->octree->FreeTree();
        throw E_NotEnoughMemory();
    }
    for (size_t k = 0; k < count; ++k) {
        GTriangle1SearchOctree& o = *plans[k]->octree;
        const int levels = o.m_Pending->level;
        for (uint32_t c : plans[k]->cells) {
            o.m_Pending->cellOf.erase(o.m_Pending->slot[c]);
            o.m_Pending->slot[c] = nullptr;
        }
        if (o.m_Pending->cellOf.empty()) {
            o.DropPending();
            // The levels above the cells, from the cells' own bounds, as a
            // build of the whole octree on the workers leaves them.
            o.BoundLeaves(o.m_Root, o.m_Centre, o.m_Edge, levels - 1);
        }
    }
}

size_t GTriangle1SearchOctree::PendingCellCount() const
{
    return m_Pending ? m_Pending->cellOf.size() : 0;
}

void GTriangle1SearchOctree::BuildPendingCells()
{
    if (!m_Pending)
        return;
    for (uint32_t c = 0; m_Pending && c < m_Pending->slot.size(); ++c)
        if (Node* node = m_Pending->slot[c])
            BuildPendingCell(node);
}

void GTriangle1SearchOctree::BuildPendingAround(const GTriangle1* t)
{
    GPointDouble box[2];
    if (!BoxInRoot(t, m_Centre, m_Edge, box)) {
        // The root may grow, or the triangle sit anywhere.
        BuildPendingCells();
        return;
    }
    BuildPendingInRange(box);
}

void GTriangle1SearchOctree::BuildPendingCellsInBox(const GPointDouble& lo, const GPointDouble& hi)
{
    if (!m_Pending)
        return;
    if (!Finite(lo) || !Finite(hi)) {
        BuildPendingCells();
        return;
    }
    // (The grid's range is clamped to the root: no cell lies outside it.)
    const double r = PendingMargin();
    const GPointDouble box[2] = {GPointDouble(lo.x - r, lo.y - r, lo.z - r), GPointDouble(hi.x + r, hi.y + r, hi.z + r)};
    BuildPendingInRange(box);
}

void GTriangle1SearchOctree::BuildPendingInRange(const GPointDouble box[2])
{
    const LevelGrid grid{m_Centre, m_Edge, m_Pending->level};
    const GPointDouble origin(m_Centre.x - m_Edge * 0.5, m_Centre.y - m_Edge * 0.5, m_Centre.z - m_Edge * 0.5);
    uint32_t r[3][2];
    grid.Range(box[0].x, box[1].x, origin.x, r[0][0], r[0][1]);
    grid.Range(box[0].y, box[1].y, origin.y, r[1][0], r[1][1]);
    grid.Range(box[0].z, box[1].z, origin.z, r[2][0], r[2][1]);
    for (uint32_t ix = r[0][0]; ix <= r[0][1]; ++ix)
        for (uint32_t iy = r[1][0]; iy <= r[1][1]; ++iy)
            for (uint32_t iz = r[2][0]; iz <= r[2][1]; ++iz)
                if (m_Pending)
                    if (Node* node = m_Pending->slot[grid.Key(ix, iy, iz)])
                        BuildPendingCell(node);
}

double GTriangle1SearchOctree::PendingMargin() const
{
    // The rounding of coordinates far from the origin counts as well.
    return 1e-6 * (m_Edge + std::max({std::fabs(m_Centre.x), std::fabs(m_Centre.y), std::fabs(m_Centre.z)}));
}

void GTriangle1SearchOctree::DropPending()
{
    delete m_Pending;
    m_Pending = nullptr;
}

void VoxOcUtil3D::CellFromMesh(Cell* cell, GPolyhedron* mesh)
{
    auto* octree = dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(mesh->OptimStruct(1, 0, nullptr)));
    if (octree) {
        octree->RootCell(*cell);
    } else {
        cell->node = nullptr;
        cell->priority = 0.0;
    }
}

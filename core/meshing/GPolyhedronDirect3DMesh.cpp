// 3D meshing of an unorganised cloud: points offered to Delaunay cells,
// surface triangles grown over the cells, the mesh assembled and brought
// back to world coordinates.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/meshing/CloudFileGuard.h"
#include "core/meshing/Direct3DMeshSettings.h"
#include "core/meshing/GVoro3D.h"
#include "core/meshing/GVoroTriSet.h"
#include "core/meshing/VoroRunContext.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnWorkerRelease.h"

namespace {
// Deletes the point octree when the run built it (not the cloud's own).
struct OctreeHolder {
    CloudOctree* octree = nullptr;
    bool owned = false;
    ~OctreeHolder()
    {
        if (owned)
            delete octree;
    }
};
// The octree's candidate points of an in-memory cloud, walked on a worker
// ahead of the offering (the walk costs some 1,600 instructions a point and
// does not depend on the cells). Whichever side holds the lock walks the
// next batch and appends it, so the points come in the walk's own order;
// the offering takes them from the batches published so far, and walks a
// batch itself when it catches up (or when no worker took the task).
class CandidatesAhead : public VtnThreadFunc {
public:
    CandidatesAhead(GCloud& cloud, CloudOctree& octree, bool all)
        : VtnThreadFunc(0.0f, nullptr), m_Cloud(cloud), m_Octree(octree), m_All(all)
    {
        m_Octree.ResetWalk();
        m_Head = m_Tail = new (std::nothrow) Chunk;
        if (!m_Head)
            throw E_NotEnoughMemory();
        if (VtnThreadFunc::SubmitGain() && Submit(0) == 0)
            m_Submitted = true;
    }
    ~CandidatesAhead() override
    {
        m_Stop.store(true, std::memory_order_relaxed);
        if (m_Submitted)
            VtnThreadFunc::Wait(-1, 0);
        while (m_Head) {
            Chunk* next = m_Head->next;
            delete m_Head;
            m_Head = next;
        }
    }
    CandidatesAhead(const CandidatesAhead&) = delete;
    CandidatesAhead& operator=(const CandidatesAhead&) = delete;

    void Run() override
    {
        while (!m_Stop.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (m_End)
                return;
            WalkBatch();
        }
    }
    // The next point in walk order; false after the last.
    bool Next(GPointDouble& p)
    {
        if (m_Taken == m_Seen) {
            m_Seen = m_Ready.load(std::memory_order_acquire);
            if (m_Taken == m_Seen) {
                std::lock_guard<std::mutex> lock(m_Lock);
                if (!m_End && m_Taken == m_Ready.load(std::memory_order_relaxed))
                    WalkBatch();
                m_Seen = m_Ready.load(std::memory_order_relaxed);
                if (m_Taken == m_Seen)
                    return false;
            }
        }
        if (m_At == ChunkSize) {
            // The walk has gone past this chunk: only the reading side
            // still looks at it.
            Chunk* done = m_Head;
            m_Head = m_Head->next;
            delete done;
            m_At = 0;
        }
        p = m_Head->points[m_At++];
        ++m_Taken;
        return true;
    }

private:
    static constexpr std::size_t ChunkSize = 2048, BatchSize = 256;
    struct Chunk {
        GPointDouble points[ChunkSize];
        Chunk* next = nullptr;
    };
    // Under the lock: up to BatchSize more points, then published. A chunk
    // is made before the walk moves on, so that no walked point is lost.
    void WalkBatch()
    {
        std::size_t count = m_Ready.load(std::memory_order_relaxed);
        GPointDouble p;
        GVector3 normal;
        for (std::size_t k = 0; k < BatchSize; ++k) {
            if (m_TailAt == ChunkSize) {
                Chunk* c = new (std::nothrow) Chunk;
                if (!c) {
                    m_Ready.store(count, std::memory_order_release);
                    throw E_NotEnoughMemory();
                }
                m_Tail->next = c;
                m_Tail = c;
                m_TailAt = 0;
            }
            if (!m_Cloud.GetNeighbourPoint(m_Octree, m_All ? 1 : 0, p, normal)) {
                m_End = true;
                break;
            }
            m_Tail->points[m_TailAt++] = p;
            ++count;
        }
        m_Ready.store(count, std::memory_order_release);
    }

    GCloud& m_Cloud;
    CloudOctree& m_Octree;
    const bool m_All;
    std::mutex m_Lock;
    // The walking side's (under the lock): the last chunk, its fill, the end.
    Chunk* m_Tail;
    std::size_t m_TailAt = 0;
    bool m_End = false;
    // Points published.
    std::atomic<std::size_t> m_Ready{0};
    std::atomic<bool> m_Stop{false};
    // The reading side's: the chunk it reads, its position there, the
    // points taken and the published count it last saw.
    Chunk* m_Head;
    std::size_t m_At = 0, m_Taken = 0, m_Seen = 0;
    bool m_Submitted = false;
};

// Whether some edge carries more than two triangles, or two the same way:
// every edge of the mesh in one table, open addressing, with no allocation
// an edge (nearly every mesh has no such edge, and the map of the repair
// below then took most of the step). On a large mesh the edges are split
// into parts by a hash of their ends, each part a table of its own on a
// worker (each part reads every triangle but writes only its share of the
// edges: the table's misses were the cost); the answer is the same.
bool AnyOverUsedEdgeIn(const GPolyhedron& mesh, std::size_t part, std::size_t parts,
                       const std::atomic<bool>& found)
{
    // A slot holds the edge's ends in address order, the lower with the
    // count of its uses in its low bits, the higher with whether the last
    // use started at the lower (vertices are aligned to 8 bytes at least).
    struct Slot {
        std::uintptr_t low;  // 0: free
        std::uintptr_t high;
    };
    const unsigned long n = mesh.m_Triangles.GetCount();
    std::size_t size = 1024;
    while (size < 3 * static_cast<std::size_t>(n) / parts)
        size *= 2;
    std::vector<Slot> slots(size, Slot{0, 0});
    const std::size_t mask = size - 1;
    for (unsigned long i = 0; i < n; ++i) {
        if ((i & 4095) == 0 && found.load(std::memory_order_relaxed))
            return true;
        const GTriangle1* t = mesh.m_Triangles[i];
        for (int k = 0; k < 3; ++k) {
            const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(t->m_Vertex[k]);
            const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(t->m_Vertex[(k + 1) % 3]);
            const std::uintptr_t a = std::min(from, to), b = std::max(from, to);
            if (parts > 1 && ((a ^ (b >> 3)) * 0xD6E8FEB86659FD93ull >> 32) % parts != part)
                continue;
            const std::uintptr_t fromLow = from == a ? 1 : 0;
            for (std::size_t h = ((a * 0x9E3779B97F4A7C15ull) ^ b) * 0xC2B2AE3D27D4EB4Full >> 20;; ++h) {
                Slot& s = slots[h & mask];
                if (!s.low) {
                    s = Slot{a | 1, b | fromLow};
                    break;
                }
                if ((s.low & ~std::uintptr_t{7}) == a && (s.high & ~std::uintptr_t{7}) == b) {
                    if ((s.high & 1) == fromLow || (s.low & 7) >= 2)
                        return true;
                    s.low = a | 2;
                    s.high = b | fromLow;
                    break;
                }
            }
        }
    }
    return false;
}

bool AnyOverUsedEdge(const GPolyhedron& mesh)
{
    const unsigned long n = mesh.m_Triangles.GetCount();
    const std::size_t parts =
        n >= 262144 && VtnThreadFunc::SubmitGain() ? std::min<std::size_t>(16, VtnThreadFunc::GetNbParallel() + 1) : 1;
    std::atomic<bool> found{false};
    VtnParallelSlices(
        parts,
        [&](std::size_t b, std::size_t e) {
            for (std::size_t part = b; part < e; ++part) {
                bool any;
                try {
                    any = AnyOverUsedEdgeIn(mesh, part, parts, found);
                } catch (const std::bad_alloc&) {
                    // No room for the part's table: the repair's own
                    // count looks at every edge instead.
                    any = true;
                }
                if (any)
                    found.store(true, std::memory_order_relaxed);
            }
        },
        1);
    return found.load();
}

// Where an edge carries more than two triangles, or two the same way, only
// its first triangle (in table order: the grown ones come before the
// fills) stays, with the triangle linked to it across the edge when the
// link is mutual and runs the other way; the others go and leave their
// holes open. The hole filling, at a vertex where the border passes twice,
// may close a corner over an edge that lies in another fan of the vertex
// than the one its walk looks at. Returns how many triangles went.
long DeleteTrianglesOverUsedEdges(GPolyhedron& mesh)
{
    if (!AnyOverUsedEdge(mesh))
        return 0;
    using Edge = std::pair<const GVertex1*, const GVertex1*>;
    struct EdgeHash {
        std::size_t operator()(const Edge& e) const
        {
            return std::hash<const void*>()(e.first) * 31 + std::hash<const void*>()(e.second);
        }
    };
    struct Use {
        unsigned count = 0;
        bool twiceOneWay = false;
        const GVertex1* from = nullptr;
        std::vector<GTriangle1*> triangles;
    };
    auto key = [](const GVertex1* a, const GVertex1* b) { return a < b ? Edge(a, b) : Edge(b, a); };
    std::unordered_map<Edge, Use, EdgeHash> uses;
    uses.reserve(2 * mesh.m_Triangles.GetCount());
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles[i];
        for (int k = 0; k < 3; ++k) {
            Use& u = uses[key(t->m_Vertex[k], t->m_Vertex[(k + 1) % 3])];
            if (u.count && u.from == t->m_Vertex[k])
                u.twiceOneWay = true;
            u.from = t->m_Vertex[k];
            ++u.count;
        }
    }
    bool any = false;
    for (auto& [e, u] : uses)
        any = any || u.count > 2 || u.twiceOneWay;
    if (!any)
        return 0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = mesh.m_Triangles[i];
        for (int k = 0; k < 3; ++k) {
            Use& u = uses[key(t->m_Vertex[k], t->m_Vertex[(k + 1) % 3])];
            if (u.count > 2 || u.twiceOneWay)
                u.triangles.push_back(t);
        }
    }
    std::vector<GTriangle1*> doomed;
    for (auto& [e, u] : uses) {
        if (u.triangles.empty())
            continue;
        GTriangle1* first = u.triangles.front();
        GTriangle1* partner = nullptr;
        for (int k = 0; k < 3; ++k) {
            const GVertex1* a = first->m_Vertex[k];
            const GVertex1* b = first->m_Vertex[(k + 1) % 3];
            if (key(a, b) != e)
                continue;
            GTriangle1* n = first->m_Neighbour[k];
            for (int j = 0; n && j < 3; ++j)
                if (n->m_Vertex[j] == b && n->m_Vertex[(j + 1) % 3] == a && n->m_Neighbour[j] == first)
                    partner = n;
        }
        for (GTriangle1* t : u.triangles)
            if (t != first && t != partner)
                doomed.push_back(t);
    }
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (GTriangle1* t : doomed)
        mesh.DeleteTriangle(t);
    return static_cast<long>(doomed.size());
}

// Every point of a disk-backed cloud in index order (the file open for the
// walk), or the octree's points of an in-memory cloud (all of them or the
// cells' representatives), each given to take.
template <class Take>
void ForEachCandidate(GCloud& cloud, CloudOctree* octree, bool all, Take take)
{
    if (cloud.m_OnDisk) {
        CloudFileGuard guard;
        cloud.OpenCloudFile();
        guard.cloud = &cloud;
        const unsigned long count = cloud.GetNumber();
        for (unsigned long i = 0; i < count; ++i) {
            const GPointDoubleCol p = cloud.GetPoint(i);
            take(GPointDouble(p.x, p.y, p.z));
        }
        return;
    }
    CandidatesAhead ahead(cloud, *octree, all);
    GPointDouble p;
    while (ahead.Next(p))
        take(p);
}
}  // namespace

GPolyhedron* GPolyhedron::Direct3DMesh(GCloud& cloud, float deviation, float tolerance, double size, long holeMode,
                                       double triangleSize, Thermometer* progress,
                                       TableSimpleOf<GPolyhedron>* pieces)
{
    const unsigned long count = cloud.GetNumber();
    if (count < 3)
        return nullptr;
    const Direct3DMeshSettings s = Direct3DMeshSettings::Compute(cloud.m_Header, deviation, tolerance, size);
    VoroRunContext context = VoroRunContext::FromLibrary();
    if (tolerance != 0.0f)
        context.accuracy = tolerance;
    context.expectedPoints = count;

    std::unique_ptr<GVoro3D> voro(new GVoro3D(s.lower.x, s.lower.y, s.lower.z, s.upper.x, s.upper.y, s.upper.z,
                                              s.radius2 * 1.00000001, context));
    OctreeHolder octree;
    std::unique_ptr<GVoroTriSet> set;
    // Declared after what they free, so that every way out waits for them
    // first. The cells go while the mesh is assembled; the triangle set,
    // whose points the cells also counted, once they are gone.
    VtnWorkerRelease<GVoro3D> voroRelease;
    VtnWorkerRelease<GVoroTriSet> setRelease;
    {
        ThermProgress choose(progress, VtnString("Choosing relevant points to mesh..."),
                             static_cast<unsigned int>(13 * count));
        GCloud deferred;
        auto offer = [&](const GPointDouble& world) {
            const long r = voro->OfferPoint(world + s.shift, s.minFace2, tolerance, s.spacing2);
            if (r == GVoro3D::Deferred)
                deferred.AddPointInMemory(world);
            else
                choose.Progress(1, 2);
        };
        if (!cloud.m_OnDisk) {
            CloudOctree* own = cloud.NormalTableGet();
            if (own && cloud.NormalTableGetSize() == static_cast<float>(s.size)) {
                octree.octree = own;
            } else {
                std::unique_ptr<Thermometer> sub(progress ? new Thermometer(1.0f / 13, 0, progress) : nullptr);
                octree.octree = cloud.BuildOctree(s.size, 20, 4, 1, 0.0, sub.get(), nullptr);
                octree.owned = true;
            }
        }
        // The walk's order within a leaf is the cloud's: in coordinate
        // order instead, the points chosen and so the mesh depend on the
        // points, not on the order they came in (a shuffled scan left a
        // sixth more holes or fewer).
        if (octree.octree)
            octree.octree->SortLeafPoints();
        ForEachCandidate(cloud, octree.octree, s.allPoints, offer);
        // Deferred points get one more chance, in the order they came.
        const unsigned long late = deferred.GetNumber();
        for (unsigned long i = 0; i < late; ++i) {
            const GPointDoubleCol p = deferred.GetPoint(i);
            voro->OfferPoint(GPointDouble(p.x, p.y, p.z) + s.shift, s.minFace2, tolerance, s.spacing2);
        }
        // Only the deviation pass walks the octree again: without it, an
        // octree of the run's own goes before the triangles are built.
        if (deviation == 0.0f && octree.owned) {
            delete octree.octree;
            octree.octree = nullptr;
            octree.owned = false;
        }

        const double sizeLimit2 = triangleSize >= 0 ? triangleSize * triangleSize : -1.0;
        std::unique_ptr<Thermometer> sub(progress ? new Thermometer(1.0f, 1, progress) : nullptr);
        set.reset(voro->BuildTriangles(holeMode, sizeLimit2, sub.get()));
        voroRelease.Start(std::move(voro));
    }

    std::unique_ptr<GPolyhedron, void (*)(GPolyhedron*)> mesh(new GPolyhedron(set->m_Triangles),
                                                              [](GPolyhedron* m) { m->Destroy(); });
    if (mesh->m_Triangles.GetCount() < 3)
        return nullptr;
    const long maxRing = set->GetMaxBorderSize();
    voroRelease.Finish();
    setRelease.Start(std::move(set));
    // Where the grown surface touches itself at a point (a border ring
    // passing twice through it), only the largest fan stays, so that the
    // hole filling works on simple loops and the result is a 2-manifold.
    mesh->RepairNonManifoldVertices();
    // Small holes always; then every hole smaller than the largest border
    // ring (the outer border kept), or every hole.
    mesh->FillOrSmoothHoles(triangleSize, static_cast<float>(triangleSize), 5, 1, nullptr, nullptr, 0.0f);
    if (holeMode == 1 && maxRing > 1)
        mesh->FillOrSmoothHoles(triangleSize, -1.0f, static_cast<unsigned long>(maxRing - 1), 0, nullptr, nullptr,
                                0.0f);
    else if (holeMode == 2) {
        mesh->FillOrSmoothHoles(triangleSize, -1.0f, 999999, 0, nullptr, nullptr, 0.0f);
        // A watertight mesh was asked for: the loops for which no corner
        // passed the angle and clearance tests (twisted loops around thin
        // parts of a scan) are closed at their best corners regardless.
        mesh->FillOrSmoothHoles(triangleSize, -1.0f, 999999, 1, nullptr, nullptr, 0.0f);
        // Two open fans at one point facing the same way were kept for the
        // filling, which may have closed each on its own: two closed fans
        // touching at a vertex. The smaller goes and its hole is filled, a
        // few times over, since a fill may touch another fan again.
        for (int round = 0; round < 3 && mesh->RepairNonManifoldVertices(); ++round)
            mesh->FillOrSmoothHoles(triangleSize, -1.0f, 999999, 1, nullptr, nullptr, 0.0f);
    }
    DeleteTrianglesOverUsedEdges(*mesh);
    // Deviation pass: the cloud points farther than the deviation from the
    // mesh (and nearer than about 32 deviations) are added to it.
    if (deviation != 0.0f) {
        std::unique_ptr<ThermProgress> reach(
            progress ? new ThermProgress(progress, VtnString("Reaching the tolerance..."),
                                         static_cast<unsigned int>(count))
                     : nullptr);
        GTriangle1SearchOctree search(mesh.get(), nullptr);
        const long depth = static_cast<long>(std::min<unsigned long>(6, context.recursionLimit));
        const float dev2 = deviation * deviation;
        auto add = [&](const GPointDouble& world) {
            GVertex1 v(world + s.shift);
            mesh->AddPointVoro3D(depth, v, dev2, 1000 * dev2, static_cast<float>(s.size), &search, 1, 1, nullptr,
                                 2, 0.0f);
            if (reach)
                reach->Progress(1, 2);
        };
        ForEachCandidate(cloud, octree.octree, size <= 0, add);
    }

    *mesh += -s.shift;
    if (pieces) {
        TableSimpleOf<GPolyhedron>* split = mesh.release()->ExplodePieces(0);
        pieces->Clear();
        for (unsigned long i = 0; i < split->m_Count; ++i)
            pieces->RecordNewElm_I(split->GetAt(i));
        GPolyhedron* first = split->m_Count ? split->GetAt(0) : nullptr;
        delete split;
        return first;
    }
    mesh->GetNumberOfPieces();
    return mesh.release();
}

// The two octrees of a cloud: the normal table and the search octree, their
// builds (serial or on worker tasks queued on the entity) and the point
// normals read from the normal table.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/CloudOctreeTasks.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnBackgroundFree.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadPool.h"
#include "core/runtime/VtnThreadQueue.h"

namespace {

// Clouds up to and including this count are filled by the plain insertion loop in FillOctree; from
// 10000 points on, the sorted and threaded fills are tried.
constexpr unsigned long SerialFillLimit = 9999;

// A null pointer reads as "not cancelled", so callers without a stop flag pass nullptr. The load
// is atomic because the flag may be written by another thread while a build polls it.
bool FlagSet(const short* flag) { return flag && std::atomic_ref<const short>(*flag).load() != 0; }

}  // namespace

// A result of 0 stands for "no table", which OptimStructRebuild uses to choose between the two
// octrees.
float GCloud::NormalTableGetSize() const { return m_NormalTable ? static_cast<float>(m_NormalTable->m_MinCell) : 0.0f; }

void GCloud::NormalTableDelete()
{
    delete m_NormalTable;
    m_NormalTable = nullptr;
}

// Replaces the normal table by one of the given cell size; size 0 just removes it. A table already
// close enough in size is kept without being refilled, so a caller that needs fresh contents must
// delete it first, as OptimStructRebuild does.
void GCloud::NormalTableCreate(float size, short* status)
{
    if (m_NormalTable) {
        const float cur = static_cast<float>(m_NormalTable->m_MinCell);
        // The tolerance grows with the larger of the two sizes, so it means the same for tiny and
        // for huge cells.
        if (std::fabs(cur - size) <= Util1::RelativeAccuracyFloatGet() * std::max(std::fabs(cur), std::fabs(size)))
            return;
    }
    NormalTableDelete();
    if (size == 0.0f)
        return;
    // With no points in memory to insert, the table is an empty octree that carries the cell size,
    // so NormalTableGetSize still reports it and a later rebuild can use it.
    if (GetNumber() == 0 || m_OnDisk) {
        m_NormalTable = new CloudOctree;
        m_NormalTable->m_MinCell = size * 1.000001;
        m_NormalTable->m_Edge = size;
        m_NormalTable->m_MaxPerLeaf = 12;
        return;
    }
    CloudOctree* table = BuildOctree(size, 0, 0, 1, 0.0, nullptr, status);
    // The status flag doubles as the cancel flag of the build. A value of 2 drops the table; any
    // other non-zero value also stops the build, but what was built is kept.
    if (table && status && *status == 2) {
        delete table;
        table = nullptr;
    }
    m_NormalTable = table;
}

void GCloud::NormalTableRecreate(float stored)
{
    // Divides out the 1.000001 margin that a cell size carries once it is in a table. The exact
    // stored value is then written back, so that repeated rebuilds do not let the size drift by
    // rounding.
    NormalTableCreate(static_cast<float>(stored / 1.000001));
    if (m_NormalTable)
        m_NormalTable->m_MinCell = stored;
}

void GCloud::NormalTableOrient()
{
    if (m_NormalTable)
        m_NormalTable->Orient();
}

// Builds an octree over the points in memory and waits for it. The caller owns the result and must
// accept null, which stands for a failed build; a cancelled build still returns an octree,
// unpruned and possibly incomplete.
CloudOctree* GCloud::BuildOctree(double cellSize, long maxPerLeaf, long minForNormal, long mean, double pruneSize,
                                 Thermometer* progress, short* cancel)
{
    // Twelve is the floor for the leaf capacity: 0 becomes 12, while 20 stays 20.
    if (maxPerLeaf <= 12)
        maxPerLeaf = 12;
    // Zero asks for the default of three points, the fewest that define a plane.
    if (minForNormal == 0)
        minForNormal = 3;
    auto octree = std::make_unique<CloudOctree>();
    // The cell size is divided by the header's scale to match stored coordinates: a size of 0.5
    // with a scale of 0.25 becomes 2.
    octree->Init(m_Header.m_Lower, m_Header.m_Upper, cellSize / m_Header.m_Scale, maxPerLeaf, minForNormal);
    try {
        ThermProgress sorting(progress, VtnString("Sorting points..."), static_cast<unsigned int>(GetNumber()));
        VtnThreadQueue queue;
        FillOctree(queue, *octree, 1, progress, cancel);
        // The threaded path of FillOctree does not set m_Grow itself, so it is set here for
        // whichever path was taken.
        octree->m_Grow = 1;
        if (!FlagSet(cancel))
            octree->PruneAll(static_cast<short>(mean != 0), pruneSize, cancel);
    } catch (const E_Escape&) {
        // An escape has to reach the caller, unlike the other failures, which end as a null
        // octree. The unique_ptr frees the unfinished octree in either case.
        throw E_Escape();
    } catch (const E_Exception&) {
        // No octree (no memory, a worker that could not start): the callers
        // search without one.
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return octree.release();
}

// Picks one of four fills: sorted, shared out from a pool worker, serial, or tasks queued on the
// entity. Only the last can return before the octree is complete, and only when wait is 0; the
// octree must then outlive the tasks.
void GCloud::FillOctree(VtnThreadQueue& queue, CloudOctree& octree, short wait, Thermometer* progress, short* cancel)
{
    // A disk-backed cloud counts as empty here, so it takes the serial path and inserts nothing.
    const unsigned long n = m_OnDisk ? 0 : m_Points->GetCount();
    const unsigned int workers = VtnThreadFunc::GetNbParallel();
    VtnThreadPool* pool = VtnThreadPool::Global();
    // A large fill that is awaited is built at once from the points sorted
    // by cell: the same octree, faster and without spare room in the leaves
    // (a cancelled one is left empty).
    if (n > SerialFillLimit && wait && octree.FillSorted(*m_Points, cancel)) {
        octree.m_Grow = 1;
        return;
    }
    // A caller that is itself a pool worker must not simply block on queued tasks, since it
    // occupies one of the threads that would run them.
    if (n > SerialFillLimit && workers >= 2 && wait && pool && pool->IsWorkerThread()) {
        FillOctreeFromWorker(octree, workers, cancel);
        return;
    }
    if (n <= SerialFillLimit || workers < 2 || !VtnThreadFunc::SubmitGain()) {
        ThermProgress steps(progress, VtnString(""), static_cast<unsigned int>(n));
        for (unsigned long i = 0; i < n; ++i) {
            if (FlagSet(cancel))
                break;
            // The octree is given the address of the stored point, not its coordinates alone;
            // OptimStructRemovePoint later finds a point by that address.
            octree.Insert(static_cast<GPointSimple*>(m_Points->GetElm(i)), 0);
            steps.Progress(1, 2);
        }
        octree.m_Grow = 1;
        return;
    }
    // Each worker fills an octree of its own over the same root cube; the
    // last range fills the target, and one task merges the others into it.
    VtnThreadQueue mine;
    std::vector<VtnThreadFunc*> made;
    // The merge task is created first because each partial octree and insert task is recorded in
    // it, but it is queued last, after the tasks whose results it needs.
    MergeOctreePtSimple* merge = new MergeOctreePtSimple(octree, *m_Points, cancel);
    made.push_back(merge);
    try {
        unsigned long first = 0;
        for (unsigned int w = 0; w < workers; ++w) {
            // Dividing what is left by the workers left spreads the remainder: 10000 points on 3
            // workers give 0-3333, 3333-6666 and 6666-10000, each end excluded.
            const unsigned long count = (n - first) / (workers - w);
            CloudOctree* into = &octree;
            if (w + 1 < workers) {
                into = new CloudOctree(octree, 0);
                merge->m_Partials.push_back(into);
            }
            const unsigned long last = w + 1 < workers ? first + count : n;
            InsertCloud* task = new InsertCloud(*into, *this, first, last, cancel);
            made.push_back(task);
            merge->m_Inserts.RecordNewElm_I(task, 0);
            if (QueueSubmit(*task) != 0)
                throw E_OperatingSystem();
            mine.RecordNewElm_I(task, 0);
            first = last;
        }
        if (QueueSubmit(*merge) != 0)
            throw E_OperatingSystem();
        mine.RecordNewElm_I(merge, 0);
    } catch (...) {
        // Tasks already queued may still be reading the points and writing to the octrees, so they
        // are waited for before the exception leaves. Their own failures are not raised here,
        // which keeps the first one.
        mine.Wait(-1, 0);
        QueueRemoveQueue(mine, 0);
        for (VtnThreadFunc* t : made)
            if (t->m_Status.load() == VtnThreadFunc::Idle || t->m_Status.load() == VtnThreadFunc::Done)
                delete t;
        throw;
    }
    // The tasks stay on the entity's queue and are no longer tracked here. OptimStructSlot finds
    // them there later, waits for or cancels them, and deletes them.
    if (!wait) {
        (void)queue;
        return;
    }
    try {
        // The second argument 1 lets a failed task raise its error here. On both ways out the
        // tasks leave the entity's queue before they are deleted, so the queue never lists a freed
        // task.
        mine.Wait(-1, 1);
    } catch (...) {
        QueueRemoveQueue(mine, 0);
        for (VtnThreadFunc* t : made)
            delete t;
        throw;
    }
    QueueRemoveQueue(mine, 0);
    for (VtnThreadFunc* t : made)
        delete t;
}

void GCloud::FillOctreeFromWorker(CloudOctree& octree, unsigned int workers, short* cancel)
{
    // The ranges and the merge order of the fill from another thread, so
    // the octree is the same. The parts go to the pool's queue, and this
    // worker fills the last range, then every part that no other worker
    // has started: it never waits for a part still queued behind others'
    // long work.
    const unsigned long n = m_Points->GetCount();
    VtnThreadPool* pool = VtnThreadPool::Global();
    std::vector<std::unique_ptr<CloudOctree>> partials;
    std::vector<std::unique_ptr<InsertCloud>> parts;
    std::vector<bool> queued;
    // Makes sure that no other worker still uses a part or its partial octree: a part not yet
    // started is withdrawn, a started one is waited for. It must run before the vectors are
    // destroyed, also when an exception passes.
    auto finish = [&] {
        for (size_t i = 0; i < parts.size(); ++i)
            if (queued[i] && !pool->Withdraw(parts[i].get()))
                parts[i]->Wait(-1, 0);
    };
    try {
        unsigned long first = 0;
        for (unsigned int w = 0; w + 1 < workers; ++w) {
            const unsigned long last = first + (n - first) / (workers - w);
            partials.push_back(std::make_unique<CloudOctree>(octree, 0));
            parts.push_back(std::make_unique<InsertCloud>(*partials.back(), *this, first, last, cancel));
            // A part the pool refuses is marked as not queued, and this worker runs it below.
            queued.push_back(pool->Enqueue(parts.back().get()) == 0);
            first = last;
        }
        InsertCloud(octree, *this, first, n, cancel).Run();
        for (size_t i = 0; i < parts.size(); ++i) {
            // A successful withdrawal means no worker had started the part, so it now belongs to
            // this thread. Clearing the mark also keeps the later waits from waiting for a part
            // that is not in the pool.
            if (queued[i] && pool->Withdraw(parts[i].get()))
                queued[i] = false;
            if (!queued[i])
                parts[i]->Run();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    for (size_t i = 0; i < parts.size(); ++i)
        if (queued[i])
            parts[i]->Wait(-1, 1);  // a part that failed on another worker fails the fill
    // Merging in range order keeps the result independent of which worker finished first. Each
    // partial octree is freed as soon as it is merged, to hold down the peak memory. A cancel
    // leaves the remaining ranges out.
    for (auto& p : partials) {
        if (FlagSet(cancel))
            break;
        short flag = 0;
        octree.Merge(*p, &flag);
        p.reset();
    }
    // The last range entered the target before the earlier ones were merged in, so the leaves need
    // reordering to follow the order of storage.
    OrderLeavesAsStored(octree, *m_Points);
    octree.m_Grow = 1;
}

// Returns 1 with the next point in world coordinates, or 0 when there is none, in which case point
// is left unchanged.
long GCloud::GetNeighbourPoint(CloudOctree& octree, long all, GPointDouble& point, GVector3& normal)
{
    const GPointSimple* p = octree.NextPoint(all, normal);
    if (!p)
        return 0;
    point = StoredToWorld(*p);
    return 1;
}

// Gives access to the search octree after dealing with fill tasks still pending on the entity.
// Mode 0 looks at no tasks, mode 1 lets them finish, mode 2 cancels them. The result is a
// reference to the member itself, so callers can replace or null it.
CloudOctree*& GCloud::OptimStructSlot(long mode)
{
    if (mode == 0 || !m_Queue)
        return m_OptimStruct;
    try {
        VtnThreadQueue all = QueueGetThreadQueue();
        VtnThreadQueue ours;
        for (unsigned long i = 0; i < all.m_Count; ++i) {
            VtnThreadFunc* t = all[i];
            // The entity's queue may hold unrelated work, so only the two task types of an octree
            // fill are picked out. In mode 2 all of them are flagged before any wait, so they wind
            // down together.
            if (auto* ins = dynamic_cast<InsertCloud*>(t)) {
                if (mode == 2)
                    ins->m_Cancel = 1;
                ours.RecordNewElm_I(t, 0);
            } else if (auto* mg = dynamic_cast<MergeOctreePtSimple*>(t)) {
                if (mode == 2)
                    std::atomic_ref<short>(mg->m_Cancel).store(1);
                ours.RecordNewElm_I(t, 0);
            }
        }
        if (ours.m_Count > 0 && mode == 2) {
            // The fill is given up: a part no worker has started never
            // runs (it may be queued behind other long work), a running
            // one stops at its next point or node. Once none reads the
            // points any more, the tasks and their partial octrees are
            // freed off this thread.
            VtnThreadPool* pool = VtnThreadPool::Global();
            std::vector<VtnThreadFunc*> started;
            for (unsigned long i = 0; i < ours.m_Count; ++i)
                if (!pool || !pool->Withdraw(ours[i]))
                    started.push_back(ours[i]);
            // Waiting without raising errors is enough, since the results are thrown away.
            for (VtnThreadFunc* t : started)
                t->Wait(-1, 0);
            // The tasks are taken off the queue before they are handed over, because from then on
            // they may be deleted at any moment.
            QueueRemoveQueue(ours, 0);
            std::vector<VtnThreadFunc*> tasks(ours.m_Count);
            for (unsigned long i = 0; i < ours.m_Count; ++i)
                tasks[i] = ours[i];
            VtnBackgroundFree::Hand([tasks] {
                for (VtnThreadFunc* t : tasks)
                    delete t;
            });
        } else if (ours.m_Count > 0) {
            // Mode 1 does not report a failed task: the caller gets the octree with whatever was
            // filled.
            ours.Wait(-1, 0);
            QueueRemoveQueue(ours, 0);
            for (unsigned long i = 0; i < ours.m_Count; ++i)
                delete ours[i];
        }
    } catch (...) {
        // Stopping the fill tasks serves the query that follows: when it
        // fails, the query takes the octree as it stands.
    }
    return m_OptimStruct;
}

void GCloud::OptimStructClear()
{
    // The fill tasks write into this octree, so they must be stopped before it is freed.
    CloudOctree*& slot = OptimStructSlot(2);
    // A large tree takes a while to free: not on this thread.
    VtnBackgroundFree::Delete(slot);
    slot = nullptr;
}

void GCloud::OptimStructDisable()
{
    // The state -1 means disabled: OptimStructAddPoint then returns at once, until
    // OptimStructEnable or OptimStructGet turns the octree back on.
    m_OptimState = -1.0f;
    OptimStructClear();
}

void GCloud::OptimStructEnable(short wait)
{
    if (m_OptimState == -1.0f && !m_NormalTable) {
        m_OptimState = 0.0f;
        OptimStructRebuild(wait);
    }
}

void GCloud::OptimStructRebuild(short wait)
{
    // The size has to be read before the table is deleted. A cloud that had a normal table gets
    // that table back and no search octree; otherwise the search octree is built.
    const float s = NormalTableGetSize();
    NormalTableDelete();
    OptimStructClear();
    if (s == 0.0f)
        OptimStructAddPoint(nullptr, wait);
    else
        NormalTableRecreate(s);
}

CloudOctree* GCloud::OptimStructGet()
{
    // A background fill is allowed to finish first, so the caller does not search a half-filled
    // octree.
    OptimStructSlot(1);
    if (m_OptimStruct)
        return m_OptimStruct;
    if (m_NormalTable)
        return m_NormalTable;
    // Asking for an octree while it is disabled enables it for good and builds it at once. A
    // normal table, if present, has already been returned above and serves searches instead.
    if (m_OptimState == -1.0f) {
        m_OptimState = 0.0f;
        OptimStructRebuild(1);
        OptimStructSlot(1);
    }
    return m_OptimStruct;
}

// Adds one point to the search octree, or rebuilds it from all stored points when q is null.
void GCloud::OptimStructAddPoint(GPointSimple* q, short wait)
{
    if (m_OptimState == -1.0f)
        return;
    // A normal table with a cell size takes over the searches, so a separate search octree is
    // dropped instead of updated.
    if (m_NormalTable && m_NormalTable->m_MinCell != 0.0) {
        OptimStructClear();
        return;
    }
    if (!q)
        OptimStructClear();
    const unsigned long n = GetNumber();
    // Leaf capacity follows the size of the cloud: 30000 points give 5, raised to 8; 120000 give
    // 20; 600000 give 100, cut to 64.
    const int m = static_cast<int>(std::clamp<unsigned long>(n / 6000, 8, 64));
    CloudOctree*& slot = OptimStructSlot(1);
    // Reached only with a real point, since a null q has just cleared the slot. Without an octree,
    // the code below fills one from the stored points and does not insert q separately, so q must
    // already be among them.
    if (slot) {
        slot->m_MaxPerLeaf = m;
        slot->Insert(q, 0);
        return;
    }
    const double a = Util1::AbsoluteAccuracyGet();
    GPointDouble lo = m_Header.m_Lower, hi = m_Header.m_Upper;
    // A lower corner above the upper one marks bounds that hold no point; they collapse to the
    // origin before the margin is added.
    if (lo.x > hi.x)
        lo = hi = GPointDouble(0, 0, 0);
    // The margin keeps points on the boundary inside and gives a flat or single-point cloud some
    // extent.
    lo = GPointDouble(lo.x - a, lo.y - a, lo.z - a);
    hi = GPointDouble(hi.x + a, hi.y + a, hi.z + a);
    CloudOctree* octree = new CloudOctree;
    octree->Init(lo, hi, 0.0, m, 0);
    // The slot is set before the fill, because with wait 0 this method returns while tasks are
    // still filling the octree, and later calls must find it.
    slot = octree;
    VtnThreadQueue queue;
    FillOctree(queue, *octree, wait, nullptr, nullptr);
}

// Returns 0 when the point was taken out or the whole octree was dropped, and 1 when there is no
// octree or the point is not in it.
long GCloud::OptimStructRemovePoint(GPointSimple* q)
{
    CloudOctree*& slot = OptimStructSlot(1);
    if (!slot)
        return 1;
    if (GetNumber() < 2) {
        delete slot;
        slot = nullptr;
        return 0;
    }
    GPointDouble c;
    double e = 0;
    int level = 0;
    unsigned index = 0;
    // The leaf is found from the coordinates, so they must still be those the point was inserted
    // with. Within the leaf the address decides, so another point at the same place is not removed
    // by mistake.
    CloudOctree::Node* leaf = slot->FindLeaf(nullptr, *q, c, e, level, index, nullptr);
    TableSimple* list = CloudOctree::NodeList(leaf);
    if (!list)
        return 1;
    for (unsigned long i = 0; i < list->m_Count; ++i)
        if (list->m_Slots[list->m_Start + i] == q) {
            list->RemoveElm(i, 0);
            return 0;
        }
    return 1;
}

// Returns point i and reports in state what the normal table knows: 0 no table (normal and pos
// untouched), 1 no leaf or no normal, 2 a leaf with too few points or represented by another
// point, 3 a normal for this point. As only the representative reaches 3, a cell yields its normal
// once.
GPointDoubleCol GCloud::GetPoint(unsigned long i, bool smooth, short& state, GVector3& normal, GPointDouble& pos)
{
    GPointDoubleCol out = GetPoint(i);
    if (!m_NormalTable) {
        state = 0;
        return out;
    }
    GPointSimple* p = GetPointPtr(i);
    CloudOctree& t = *m_NormalTable;
    GPointDouble c;
    double e = 0;
    int level = 0;
    unsigned index = 0;
    CloudOctree::Node* leaf = p ? t.FindLeaf(nullptr, *p, c, e, level, index, nullptr) : nullptr;
    // A cell position is rounded to float, as the points are stored.
    auto toWorld = [&](const GPointDouble& q) { return StoredToWorld(GPointSimple(q)); };
    pos = c;
    if (!leaf || t.CellNormalGet(leaf, c, e, 0, normal) != 0) {
        state = 1;
        pos = toWorld(pos);
        return out;
    }
    TableSimple& list = leaf->TableB();
    if (list.m_Count < static_cast<unsigned long>(t.m_MinForNormal) || CloudOctree::Representative(leaf) != p) {
        state = 2;
        pos = toWorld(pos);
        return out;
    }
    state = 3;
    if (smooth) {
        const auto& dirs = CloudOctree::NeighbourDirections;
        GVector3 sum = normal;
        for (const auto& d : dirs) {
            // Slightly more than half of e, so the probe tends to land past the cell: with e = 2
            // the step is 1.00005. A probe that still falls in the same leaf is skipped below.
            const double k = e / 1.9999;
            const GPointSimple probe(static_cast<float>(c.x + d[0] * k), static_cast<float>(c.y + d[1] * k),
                                     static_cast<float>(c.z + d[2] * k));
            GPointDouble nc;
            double ne = 0;
            int nl = 0;
            unsigned ni = 0;
            CloudOctree::Node* n = t.FindLeaf(nullptr, probe, nc, ne, nl, ni, nullptr);
            if (!n || n == leaf || n->kind != VoxOcUtil3D::ListLeaf || n->TableB().m_Count == 0)
                continue;
            GVector3 nn;
            if (t.CellNormalGet(n, nc, ne, 0, nn) != 0)
                continue;
            const float d2 = CloudOctree::Representative(n)->SquareDistPointsF(*p);
            // Neighbours closer than e count fully and farther ones fade with the squared
            // distance: e = 2 and a squared distance of 16 give 0.25. The tiny floor avoids a
            // division by zero for coinciding points.
            const double w = std::min(1.0, e * e / std::max<double>(d2, 1e-300));
            sum = GVector3(sum.x + nn.x * w, sum.y + nn.y * w, sum.z + nn.z * w);
        }
        const double len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        // Normals that cancel out leave no direction to normalise, so the cell's own normal stays.
        if (len > 0.0)
            normal = GVector3(sum.x / len, sum.y / len, sum.z / len);
        GPointDouble proj;
        const GPointDouble rp(p->x, p->y, p->z);
        Util1::ProjPtPlane(proj, c, normal, rp);
        const double dx = proj.x - rp.x, dy = proj.y - rp.y, dz = proj.z - rp.z;
        pos = dx * dx + dy * dy + dz * dz > 0.8 * t.m_MinCell ? rp : proj;
    }
    pos = toWorld(pos);
    return out;
}

// Writes three 16-bit components for each drawn point. Points without a normal, and those not
// reached before a stop, are not written, so the caller must fill the buffer beforehand.
void GCloud::NormalsForDisplay(unsigned long count, float step, int16_t* out, const short* stop)
{
    const unsigned long n = GetNumber();
    if (n == 0 || count == 0 || !m_NormalTable)
        return;
    auto write = [&](unsigned long i, const GVector3& normal) {
        // Maps -1..1 to -32767..32767 and truncates: 0.5 becomes 16383.
        out[3 * i] = int16_t(normal.x * 32767.0);
        out[3 * i + 1] = int16_t(normal.y * 32767.0);
        out[3 * i + 2] = int16_t(normal.z * 32767.0);
    };
    // The leaf holding p with its cell, and its normal (false: none).
    auto leafNormal = [](const CloudOctree& t, const GPointSimple& p, CloudOctree::Node*& leaf, GVector3& normal) {
        GPointDouble c;
        double e = 0;
        int level = 0;
        unsigned index = 0;
        leaf = t.FindLeaf(nullptr, p, c, e, level, index, nullptr);
        // The peek works on a const table, which matters because several slices query the same
        // table at once.
        return leaf && t.CellNormalPeek(leaf, c, e, 0, normal) == 0;
    };
    // Maps a drawn index to a stored one: step 2.5 and i = 3 give 7. The clamp catches float
    // rounding that would run past the last point.
    auto index = [&](unsigned long i) { return std::min<unsigned long>(static_cast<unsigned long>(step * float(i)), n - 1); };
    const CloudOctree& table = *m_NormalTable;
    if (m_OnDisk) {
        // Records of a disk-backed cloud are read into one buffer.
        for (unsigned long i = 0; i < count && !FlagSet(stop); ++i) {
            const GPointSimple* p = GetPointPtr(index(i));
            CloudOctree::Node* leaf = nullptr;
            GVector3 normal;
            if (p && leafNormal(table, *p, leaf, normal))
                write(i, normal);
        }
        return;
    }
    // A leaf holds many drawn points, and a leaf whose normal the table has
    // not kept costs 26 neighbour searches to estimate: the drawn points are
    // grouped by leaf and each leaf's normal is worked out once. Blocks of
    // points keep the grouping's memory small.
    struct Drawn {
        const CloudOctree::Node* leaf;
        unsigned long i;
        // Sorting by leaf brings equal leaves together, and points without a leaf form a group of
        // their own.
        bool operator<(const Drawn& o) const { return leaf < o.leaf || (leaf == o.leaf && i < o.i); }
    };
    // At most 4194304 points per block: 10000000 drawn points take two full blocks and one of
    // 1611392.
    const unsigned long block = std::min<unsigned long>(count, 1ul << 22);
    std::vector<Drawn> drawn;
    for (unsigned long base = 0; base < count && !FlagSet(stop); base += block) {
        const unsigned long m = std::min(block, count - base);
        drawn.resize(m);
        VtnParallelSlices(
            m,
            [&](std::size_t first, std::size_t last) {
                GPointDouble c;
                double e = 0;
                int level = 0;
                unsigned leafIndex = 0;
                for (std::size_t k = first; k < last; ++k) {
                    // Polls at the start of a slice and then at every 4096th point, to keep the
                    // atomic read out of most iterations.
                    if ((k == first || (k & 4095) == 0) && FlagSet(stop))
                        return;
                    const auto* p = static_cast<const GPointSimple*>(m_Points->GetElm(index(base + k)));
                    drawn[k] = {p ? table.FindLeaf(nullptr, *p, c, e, level, leafIndex, nullptr) : nullptr, base + k};
                }
            },
            4096, true);
        // A stopped slice leaves entries unset or holding values from the previous block, so the
        // block must be given up before it is sorted.
        if (FlagSet(stop))
            return;
        std::sort(drawn.begin(), drawn.end());
        // Each slice takes the groups that start in it, to their ends.
        VtnParallelSlices(
            m,
            [&](std::size_t first, std::size_t last) {
                // Skips a group begun in the previous slice, which follows it beyond its own end.
                // Each group is thus handled by one slice, and no two slices write the same
                // output.
                while (first > 0 && first < last && drawn[first].leaf == drawn[first - 1].leaf)
                    ++first;
                unsigned groups = 0;
                for (std::size_t k = first; k < last;) {
                    if (groups++ % 256 == 0 && FlagSet(stop))
                        return;
                    std::size_t end = k + 1;
                    while (end < drawn.size() && drawn[end].leaf == drawn[k].leaf)
                        ++end;
                    CloudOctree::Node* leaf = nullptr;
                    GVector3 normal;
                    // The sort kept only the leaf, so the first point of the group is looked up
                    // again to get the cell position and size the normal needs.
                    if (drawn[k].leaf &&
                        leafNormal(table, *static_cast<const GPointSimple*>(m_Points->GetElm(index(drawn[k].i))), leaf,
                                   normal))
                        for (std::size_t j = k; j < end; ++j)
                            write(drawn[j].i, normal);
                    k = end;
                }
            },
            4096, true);
    }
}

// Triangle building: the surface triangles picked among the faces of the
// Delaunay cells by growing regions from seed points, in up to five passes
// of decreasing strictness.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/meshing/GContNode.h"
#include "core/meshing/GContTri.h"
#include "core/meshing/GContour.h"
#include "core/meshing/GVoro3D.h"
#include "core/meshing/GVoroFront.h"
#include "core/meshing/GVoroGrowth.h"
#include "core/meshing/GVoroPoint.h"
#include "core/meshing/GVoroTriSet.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {
// The most growth steps one build may take, per point.
constexpr long StepsPerPoint = 64;

// The growth's edge set, made on a worker: megabytes of fresh memory to
// clear, while the calling thread gathers and sorts the points. Finished
// before the growth is used or destroyed.
class GrowthTables : public VtnThreadFunc {
public:
    GrowthTables(GVoroGrowth& growth, std::size_t points)
        : VtnThreadFunc(0.0f, nullptr), m_Growth(growth), m_Points(points)
    {
        if (!VtnThreadFunc::SubmitGain() || Submit(0) != 0)
            Make();
        else
            m_Submitted = true;
    }
    ~GrowthTables() override { Wait(); }
    GrowthTables(const GrowthTables&) = delete;
    GrowthTables& operator=(const GrowthTables&) = delete;
    void Run() override { Make(); }
    // Raises E_NotEnoughMemory when the worker could not make them.
    void Finish()
    {
        // Not started yet (every worker busy): made here rather than waited
        // for.
        if (m_Submitted) {
            VtnThreadPool* pool = VtnThreadPool::Global();
            if (pool && pool->Withdraw(this)) {
                m_Submitted = false;
                Make();
                return;
            }
        }
        if (Wait())
            throw E_NotEnoughMemory();
    }

private:
    void Make() { m_Growth.SetPointCount(m_Points); }
    bool Wait()
    {
        if (!m_Submitted)
            return false;
        m_Submitted = false;
        VtnThreadFunc::Wait(-1, 0);
        return GetReturn() != 0;
    }
    GVoroGrowth& m_Growth;
    std::size_t m_Points;
    bool m_Submitted = false;
};
}  // namespace

GVoroTriSet* GVoro3D::BuildTriangles(long holeMode, double sizeLimit2, Thermometer* progress)
{
    if (sizeLimit2 < 0)
        sizeLimit2 = 1e38;
    m_Context.sizeLimit2 = sizeLimit2;

    std::unique_ptr<GVoroTriSet> set(new GVoroTriSet);
    GVoroGrowth growth(*set, sizeLimit2);
    // The points of the cells are the shell's and, but for a rare one the
    // locator found too near a stored point, the locator's: sizes for them
    // (the tables grow when they fall short).
    const unsigned long pointCount = m_Locator.GetPointCount() + 14;
    // The insertions are over (the build takes the circumspheres' words for
    // the face rings): the locator's nodes go before the growth's tables
    // are made.
    m_Locator.Release();
    GrowthTables tables(growth, pointCount);
    // One growing record a point, on pages a worker touches meanwhile, in
    // huge pages: the growth reads them in an order of its own. (A small
    // build's records take one page of their size.)
    TableCluster fronts(sizeof(GVoroFront), TableCluster::RunPerPage(sizeof(GVoroFront), pointCount + 3));
    if (fronts.GetPerPage() == TableCluster::HugePerPage(sizeof(GVoroFront)))
        fronts.AlignPages(std::size_t(2) << 20);
    fronts.ReadyAhead(pointCount);

    // Every point once, with its cell of smallest circumradius; the faces
    // at shell points never become triangles. The cells lie anywhere in
    // their store and their points anywhere in the pool: the cells a few
    // places ahead are asked for, then their points, so that the misses
    // overlap. A point's smallest radius so far is kept by its place in
    // the list (its index word, free until the growth numbers the points),
    // not read again from its cell.
    std::vector<GVoroPoint*> points;
    std::vector<double> smallest;
    points.reserve(pointCount);
    smallest.reserve(pointCount);
    const unsigned long cellCount = m_Cells.GetCount();
    constexpr unsigned long CellsAhead = 16, PointsAhead = 8;
    for (unsigned long i = 0; i < cellCount; ++i) {
        if (i + CellsAhead < cellCount) {
            const GVoroCell* a = m_Cells[i + CellsAhead];
            __builtin_prefetch(&a->m_Radius2);
            __builtin_prefetch(a->m_Point);
        }
        if (i + PointsAhead < cellCount) {
            const GVoroCell* a = m_Cells[i + PointsAhead];
#pragma GCC unroll 4
            for (const GVoroPoint* q : a->m_Point)
                __builtin_prefetch(q);
        }
        GVoroCell* c = m_Cells[i];
        const double r2 = c->m_Radius2;
        for (long k = 0; k < 4; ++k) {
            GVoroPoint* p = c->m_Point[k];
            if (!p->m_WorkPtr) {
                p->m_Index = static_cast<uint32_t>(points.size());
                points.push_back(p);
                smallest.push_back(r2);
                p->m_WorkPtr = c;
            } else if (r2 < smallest[p->m_Index]) {
                smallest[p->m_Index] = r2;
                p->m_WorkPtr = c;
            }
            if (p->IsShell())
                for (long f = 0; f < 4; ++f)
                    if (((f + 3) & 3) != k)
                        c->m_Flags[f] |= GVoroCell::FlagExcluded;
        }
    }
    // Nothing lists the cells from here on: the growth reaches them from
    // the points.
    m_Cells.Release();
    std::vector<GVoroCell*>().swap(m_Reuse);

    // The triangle rings, two a point on a closed surface, are the growth's
    // fresh memory: a worker faults their pages while the points are sorted
    // and the growth starts (on the growth's thread the first touches of
    // their pages were a fifth of the triangle building at a million
    // points). What the growth leaves unused goes back at the end.
    GContTri::GetBlockPool().Prefault(2 * pointCount);
    auto release = [&]() {
        GContTri::GetBlockPool().ReleasePrefaulted();
        // The stars made ahead read the records.
        growth.FinishStarsAhead();
        for (GVoroPoint* p : points) {
            if (GVoroFront* f = static_cast<GVoroFront*>(p->m_WorkPtr)) {
                if (fronts.GetIndex(f) >= 0)
                    GVoroGrowth::FreeRecord(f);
            }
            p->m_WorkPtr = nullptr;
            p->m_Growth = 0;
        }
    };
    try {
        ThermProgress steps(progress, VtnString("Building triangles..."),
                            static_cast<unsigned int>(2 * points.size() + 1));
        // The seed order's keys, taken while each point is at hand: the sort
        // then reads a small array instead of each point's record and cell.
        struct SeedKey {
            float weight;
            uint32_t at;
            bool fits;
        };
        std::vector<SeedKey> keys(points.size());
        constexpr std::size_t Ahead = 8;
        // The records are made in the order of the points' addresses, that
        // is the order the points were inserted in, which follows the cloud's
        // octree: the growth, spreading over the surface, then finds the
        // records of neighbouring points near one another (in the cells'
        // order they lay anywhere in the store, and the ring and growing-set
        // work waited on a miss for nearly every record it read). A record's
        // place changes nothing else. (Each point's index word holds its
        // place in points.)
        std::vector<GVoroPoint*> byAddress(points);
        VtnParallelSort(byAddress, std::less<const GVoroPoint*>());
        for (std::size_t at = 0; at < byAddress.size(); ++at) {
            if (at + Ahead < byAddress.size())
                __builtin_prefetch(byAddress[at + Ahead]);
            GVoroPoint* p = byAddress[at];
            const std::size_t i = p->m_Index;
            GVoroCell* start = static_cast<GVoroCell*>(p->m_WorkPtr);
            GVoroFront* f = new (fronts.New(true)) GVoroFront{};
            f->startCell = start;
            f->active = true;
            f->normalWeight = static_cast<float>(p->m_Normal.SquareNorm());
            p->m_WorkPtr = f;
            keys[i] = {f->normalWeight, static_cast<uint32_t>(i), smallest[i] <= sizeLimit2};
        }
        // Not kept through the growth (40 MB at 5 million points).
        std::vector<GVoroPoint*>().swap(byAddress);
        growth.StartStarsAhead(points);
        // Seeds: points whose smallest cell fits the size limit first, then
        // the strongest normal evidence, then by coordinates. The last key
        // keeps the order (and the growing set's ties, which follow it) off
        // the order in which the cells list their points: no two points of
        // the structure share their coordinates.
        std::sort(keys.begin(), keys.end(), [&points](const SeedKey& a, const SeedKey& b) {
            if (a.fits != b.fits)
                return a.fits;
            if (a.weight != b.weight)
                return a.weight > b.weight;
            const GVoroPoint* p = points[a.at];
            const GVoroPoint* q = points[b.at];
            if (p->x != q->x)
                return p->x < q->x;
            if (p->y != q->y)
                return p->y < q->y;
            return p->z < q->z;
        });
        {
            std::vector<GVoroPoint*> sorted(points.size());
            for (std::size_t i = 0; i < keys.size(); ++i)
                sorted[i] = points[keys[i].at];
            points.swap(sorted);
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i + Ahead < points.size())
                __builtin_prefetch(points[i + Ahead]);
            points[i]->m_Index = static_cast<uint32_t>(i);
            GVoroGrowth::Front(points[i])->order = static_cast<uint32_t>(i);
        }

        tables.Finish();
        growth.SetRemoveBudget(4 * static_cast<long>(points.size()));
        // Five passes for hole detection too, not only for a watertight
        // mesh: the last, in closing mode with the lowest threshold, closes
        // only fans that go all round their centre, and on scans it closes
        // holes that the filling of small holes would leave (loops touching
        // at a vertex). Keeping only the outer border keeps four: with the
        // fifth, an open sheet kept a second loop beside its outer border.
        const int passes = holeMode == 1 ? 4 : 5;
        // Every loop below ends: the seed scan only moves forward (each point
        // is a seed once at most), the passes are at most five, and the
        // growth steps of the whole build are held to a multiple of the
        // point count. A step that builds nothing leaves its centre out of
        // the growing set until something changes near it (a saved fan is
        // retried once, and saved again only after a triangle came or
        // went); triangles come at most once a face and go at most
        // m_RemoveBudget times, so real clouds take a few steps a point
        // (under four on noisy scans) and the cap is a guard, never the
        // way a build ends.
        const long stepLimit = StepsPerPoint * static_cast<long>(points.size()) + 1000;
        set->m_StepLimit = stepLimit;
        long seeds = 0, seedLimit = 10, failRun = 0, longestFailRun = 0, bestGrowth = 0, lastCount = 0;
        std::size_t scan = 0;
        std::vector<GVoroPoint*> requeue;
        auto list = [&](GVoroPoint* p) {
            GVoroFront* f = GVoroGrowth::Front(p);
            if (!f->listed) {
                f->listed = true;
                requeue.push_back(p);
            }
        };
        for (;;) {
            GVoroPoint* seed = nullptr;
            while (scan < points.size()) {
                GVoroPoint* p = points[scan];
                const GVoroFront* f = GVoroGrowth::Front(p);
                ++scan;
                if (!p->IsShell() && !f->ringNode && !f->listed) {
                    seed = p;
                    break;
                }
            }
            if (!seed)
                break;
            const float seedWeight = GVoroGrowth::Front(seed)->normalWeight;
            growth.Queue(seed);
            requeue.clear();
            bool grew = false;
            bool closingSeed = seedWeight > 0;
            for (int pass = 0; pass < passes; ++pass) {
                double threshold;
                bool closing;
                if (pass < 3) {
                    threshold = pass == 0 ? 0.63 : pass == 1 ? 0.5 : 0.316;
                    closing = closingSeed;
                } else if (pass == 3) {
                    const bool extend = grew || (bestGrowth < 50 && failRun > 0) ||
                                        points.size() < 100;
                    if (extend) {
                        threshold = 0.316;
                        closing = false;
                    } else if (failRun == 0) {
                        break;
                    } else {
                        threshold = 0.001;
                        closing = true;
                    }
                } else {
                    threshold = 0.001;
                    closing = true;
                }
                for (GVoroPoint* p : requeue) {
                    GVoroFront* f = GVoroGrowth::Front(p);
                    f->listed = false;
                    if (!GVoroGrowth::Surrounded(p) && !f->inSet)
                        growth.Queue(p);
                }
                requeue.clear();
                while (!growth.Empty()) {
                    if (growth.GetStepCount() >= stepLimit) {
                        while (GVoroPoint* q = growth.First())
                            growth.Leave(q);
                        break;
                    }
                    GVoroPoint* p = growth.First();
                    GVoroFront* f = GVoroGrowth::Front(p);
                    const bool nextInactive = f->ringNode && f->ringNode->m_Next &&
                                              !GVoroGrowth::Front(f->ringNode->m_Next->m_Point)->active;
                    if ((f->ringNode && f->borderCount == 0) || nextInactive) {
                        growth.Leave(p);
                        delete f->savedFan;
                        f->savedFan = nullptr;
                        continue;
                    }
                    if (!(f->active && (f->borderCount > 0 || !grew))) {
                        growth.Leave(p);
                        continue;
                    }
                    const long reps = std::max<long>(1, f->borderCount);
                    for (long r = 0; r < reps; ++r) {
                        const bool small = f->ringNode && !f->ringNode->m_Ring->IsTriangle() &&
                                           f->ringNode->m_Ring->GetSize() < 4;
                        const long res = growth.GrowStep(p, small || closing, threshold);
                        steps.Progress(static_cast<double>(growth.GetTriangleCount()), 4);
                        if (res == GVoroGrowth::SavedOrClosed) {
                            grew = true;
                            break;
                        }
                        list(p);
                        if (res == GVoroGrowth::Built)
                            grew = true;
                        if (f->borderCount > 1 && f->ringNode) {
                            GContNode* next = GContour::NextBorderNode(f->ringNode);
                            if (!next) {
                                f->active = false;
                                break;
                            }
                            f->ringNode = next;
                        } else {
                            break;
                        }
                    }
                    if (!grew) {
                        while (!growth.Empty()) {
                            GVoroPoint* q = growth.First();
                            growth.Leave(q);
                            list(q);
                        }
                    }
                }
            }
            const long count = growth.GetTriangleCount();
            if (grew) {
                failRun = 0;
                seedLimit = longestFailRun + seeds + 10;
                bestGrowth = std::max(bestGrowth, count - lastCount);
                lastCount = count;
            } else {
                ++failRun;
                longestFailRun = std::max(longestFailRun, failRun);
            }
            ++seeds;
            if (!(seedWeight > 0 && seeds < seedLimit) || growth.GetStepCount() >= stepLimit)
                break;
        }
        // Holes of three edges whose cap is no face of the cells (on a clean
        // scan, triangles of the scanned surface that are not Delaunay):
        // no fan can close them, and two or three of them touching at a
        // vertex make one loop too long for the small holes' filling.
        // Holes whose cap stands across their rim's normals: closing mode
        // saw the cap's faces by those normals and left them.
        growth.CloseRimHoles(stepLimit);
        // Small holes whose every cap needs an edge the surface has
        // already: grown again from one of their points.
        growth.ReopenKnottedHoles(stepLimit);
        growth.CloseTriangleHoles();
        set->m_Count = growth.GetTriangleCount();
        set->m_Steps = growth.GetStepCount();
    } catch (...) {
        release();
        throw;
    }
    release();
    return set.release();
}

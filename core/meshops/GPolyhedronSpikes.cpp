// Spike removal: vertices that stick out of the surface of their neighbours
// are removed with their fans and the holes refilled; a removed vertex whose
// surroundings were not a spike after all is put back by local insertion.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOnDemand.h"
#include "core/mesh/VtnRecursVoro.h"
#include "core/meshedit/VertexTriangles.h"
#include "core/meshproc/RemovalWindow.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

std::atomic<bool> deferredCascades{true};
std::atomic<GPCritere::SpikePassMode> spikePassMode{GPCritere::SpikePassMode::CallersChoice};

// Points the mesh's new-triangle tracking at a local table for one
// insertion and always takes it back (the mesh would free it otherwise).
struct TrackNewTriangles {
    GPolyhedron& mesh;
    TableSimple table;
    explicit TrackNewTriangles(GPolyhedron& m) : mesh(m) { mesh.m_NewTriangles = &table; }
    ~TrackNewTriangles() { mesh.m_NewTriangles = nullptr; }
};

// A vertex worth putting back: removed, but by its criteria at removal
// neither sharp nor folded.
bool WorthReinserting(const GPCritere::RemovedCriteria& c)
{
    return !(c.dihedral > 0.1 || c.planarity < 0.3 || c.curvature > 0.15);
}

// Vertices a windowed pass took out of the mesh and has not freed or put
// back yet: freed on every exit.
struct Owned {
    std::vector<GVertex1*> vertices;
    ~Owned()
    {
        for (GVertex1* v : vertices)
            delete v;
    }
};

struct Candidate {
    GVertex1* vertex;
    long depth;  // rings still to follow after its removal; negative: no limit
    // Its class when already known (classified by the removal that left it
    // in a ring), else -1.
    long decision = -1;
    GPCritere::RemovedCriteria criteria{};
};

// The class of v for the pass, and with class 1 what decides its
// reinsertion once its record is gone.
long Classify(GVertex1* v, long type, GPCritere::RemovedCriteria& criteria)
{
    GPCritere* r = GPCritere::Of(v);
    const long decision = GPCritere::ClassifyPoint(v, type, 0.0);
    if (decision == 1 && type >= 0) {
        GPCritere::UpdateCriteria(*v, GPCritere::StaleAll);
        criteria = {v, r->m_MeanCurvature, r->m_Planarity, r->m_Curvature};
    }
    return decision;
}

// One spike pass in windows (GPCritere::SpikePassMode). Each round
// classifies its candidates on the workers (each writes its own record
// alone), then takes those to remove, in the round's order, whose
// footprints meet none taken before them: the removals of a window touch
// nothing in common and run side by side. The tables follow in the window's
// order; holes only the general filler takes are removed afterwards on this
// thread in the same order. What a round holds follows from the mesh and the
// candidates' order alone, so the mesh is the same on any number of workers.
//
// The next round lists the candidates whose footprints met one taken before
// them first, and only then the rings of the round's removals, in the
// window's order. Where vertices were squeezed onto a straight line (the
// collapsed rim of an undercut removal), rings first walk a cascade along
// the line, and their refills leave slivers of no area behind it (about two
// for three removals); the waiting ones first sweep the line and take out
// nearly every vertex lying on it between its neighbours, with few slivers.
// That removes more than the vertex by vertex scan, but almost only such
// vertices, whose removal leaves the surface where it was.
//
// A removal's ring is classified by the worker that made the removal, right
// after it, instead of in the next round's classification: a class reads
// the vertex's fan and its corners' positions, and the fans of the ring are
// the removal's alone until the next round (the window's footprints are
// apart, and so are those of the general filler's removals after it). Moves
// shift vertices a ring's class reads: with moves the rings wait for the
// next round's classification.
void WindowedPass(GPolyhedron& mesh, long depth, long type, long moveFlag, double moveTarget, int& removedCount,
                  int& reRemoved, int& movedCount)
{
    // Built only if a reinsertion queries it, after the windows.
    GTriangle1SearchOnDemand octree(mesh);
    Owned removedOwned;  // decision 1, in removal order
    std::vector<GPCritere::RemovedCriteria> savedOrder;
    Owned discarded;  // decision 3: freed at the end
    {
        RemovalWindow window(mesh);
        std::vector<Candidate> now, next, waiting;
        const unsigned long n = mesh.m_Vertices.GetCount();
        now.reserve(n);
        for (unsigned long i = 0; i < n; ++i)
            now.push_back({mesh.m_Vertices.GetAt(i), depth});
        // The classes of the rings of this round's removals, from ringFrom[k]
        // for removal k, as many as its vertex had neighbours.
        std::vector<Candidate> rings;
        std::vector<std::size_t> ringFrom;
        // Removals of a fan longer than this enter the tables after the
        // window's others, in its order: where the general filler's removals
        // entered them before the direct refill took fans this long, so
        // that the pass's meshes stay as they were.
        constexpr unsigned long lateFan = 64;
        std::vector<bool> late;
        const bool ringsHere = moveFlag != 1 && GPCritere::DeferredCascades();
        std::vector<long> decision;
        std::vector<GPCritere::RemovedCriteria> criteria;
        std::vector<std::size_t> taken, offered;
        // A round's candidates are listed once each: a record's queue rank,
        // which nothing else reads here, holds the round that listed it.
        uint32_t round = 0;
        auto follow = [&](const Candidate& ringed, long d) {
            if (d != 0)
                next.push_back({ringed.vertex, d < 0 ? d : d - 1, ringed.decision, ringed.criteria});
        };
        // The candidates of a round still to classify.
        std::vector<std::size_t> unknown;
        while (!now.empty()) {
            decision.assign(now.size(), 0);
            criteria.resize(now.size());
            auto classify = [&](std::size_t i) {
                GVertex1* v = now[i].vertex;
                GPCritere* r = GPCritere::Of(v);
                if (!r)
                    return;
                // The first round lists every vertex: the stamps start there.
                if (round == 0)
                    r->m_QueueOrder = 0;
                if (r->m_Triangles.m_Count > 0)
                    decision[i] = Classify(v, type, criteria[i]);
            };
            if (round == 0) {
                VtnParallelSlices(now.size(), [&](std::size_t first, std::size_t last) {
                    for (std::size_t i = first; i < last; ++i)
                        classify(i);
                }, 32);
            } else {
                // Most of a later round's candidates carry the class their
                // ring's removal gave them: only the others go to the
                // workers, and a round of a few (or none) stays here.
                unknown.clear();
                for (std::size_t i = 0; i < now.size(); ++i) {
                    if (now[i].decision < 0) {
                        unknown.push_back(i);
                        continue;
                    }
                    decision[i] = now[i].decision;
                    criteria[i] = now[i].criteria;
                }
                VtnParallelSlices(unknown.size(), [&](std::size_t first, std::size_t last) {
                    for (std::size_t j = first; j < last; ++j)
                        classify(unknown[j]);
                }, 32);
            }
            window.Open();
            next.clear();
            waiting.clear();
            taken.clear();
            offered.clear();
            for (std::size_t i = 0; i < now.size(); ++i)
                if (decision[i] == 1 || decision[i] == 3)
                    offered.push_back(i);
            // The workers have just written what the takes read: each take
            // asks for one more depth of the loads of each of the next
            // candidates (the nearest the deepest), so that their lines are
            // on their way when their turn comes. Reads only.
            constexpr std::size_t ahead = RemovalWindow::PrefetchDepths;
            for (std::size_t k = 0; k < std::min(ahead, offered.size()); ++k)
                for (std::size_t d = 0; d + k < ahead; ++d)
                    RemovalWindow::PrefetchTake(now[offered[k]].vertex, static_cast<unsigned>(d));
            for (std::size_t k = 0; k < offered.size(); ++k) {
                for (std::size_t d = 1; d <= ahead && k + d < offered.size(); ++d)
                    RemovalWindow::PrefetchTake(now[offered[k + d]].vertex, static_cast<unsigned>(ahead - d));
                const std::size_t i = offered[k];
                // One that waits is classified again when it comes back: a
                // ring's class holds only until the round after its removal.
                if (window.Take(now[i].vertex))
                    taken.push_back(i);
                else
                    waiting.push_back({now[i].vertex, now[i].depth});
            }
            ringFrom.resize(window.Count() + 1);
            late.assign(window.Count(), false);
            ringFrom[0] = 0;
            for (std::size_t k = 0; k < window.Count(); ++k) {
                const GPCritere& r = *GPCritere::Of(window.VertexAt(k));
                ringFrom[k + 1] = ringFrom[k] + r.m_Neighbours.m_Count;
                late[k] = r.m_Triangles.m_Count > lateFan || r.m_Neighbours.m_Count > lateFan;
            }
            rings.resize(ringFrom.back());
            window.Run([&](std::size_t k) {
                const std::size_t i = taken[k];
                if (window.OutcomeAt(k) != RemovalWindow::Removed)
                    return;
                const bool classify = ringsHere && decision[i] == 1 && now[i].depth != 0 && !window.FailureAt(k);
                for (unsigned j = 0; j < window.RingCount(k); ++j) {
                    Candidate& c = rings[ringFrom[k] + j];
                    c.vertex = window.RingAt(k, j);
                    c.decision = -1;
                    GPCritere* r = GPCritere::Of(c.vertex);
                    if (!classify || !r || r->m_State == GPCritere::Fixed || r->m_Triangles.m_Count == 0)
                        continue;
                    try {
                        c.decision = Classify(c.vertex, type, c.criteria);
                    } catch (...) {
                        // Left to the next round's classification.
                        c.decision = -1;
                    }
                }
            });
            for (std::size_t k = 0; k < window.Count(); ++k)
                if (!late[k])
                    window.CommitAhead(k);
            std::exception_ptr failure;
            for (std::size_t k = 0; k < window.Count(); ++k) {
                const std::size_t i = taken[k];
                GVertex1* v = now[i].vertex;
                const bool recorded = decision[i] == 1;
                if (late[k])
                    window.Commit(k);
                switch (window.OutcomeAt(k)) {
                case RemovalWindow::Removed:
                    ++removedCount;
                    if (recorded) {
                        removedOwned.vertices.push_back(v);
                        savedOrder.push_back(criteria[i]);
                        for (unsigned j = 0; j < window.RingCount(k); ++j)
                            follow(rings[ringFrom[k] + j], now[i].depth);
                    } else {
                        discarded.vertices.push_back(v);
                    }
                    break;
                case RemovalWindow::Ordinary: {
                    if (failure)
                        break;
                    TableSimpleOf<GVertex1> removed, ring;
                    try {
                        if (GPCritere::SuppressionPoint(v, removed, type, ring, mesh, &octree)) {
                            ++removedCount;
                            (recorded ? removedOwned : discarded).vertices.push_back(v);
                            if (recorded) {
                                savedOrder.push_back(criteria[i]);
                                for (unsigned long j = 0; j < ring.m_Count; ++j)
                                    follow({ring.GetAt(j), 0}, now[i].depth);
                            }
                        } else if (recorded && moveFlag == 1) {
                            long moved = movedCount;
                            GPCritere::UpdateZoneVertex(v, moved, moveTarget, 0.0f);
                            movedCount = static_cast<int>(moved);
                        }
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    break;
                }
                case RemovalWindow::Refused:
                    if (recorded && moveFlag == 1 && !failure) {
                        long moved = movedCount;
                        GPCritere::UpdateZoneVertex(v, moved, moveTarget, 0.0f);
                        movedCount = static_cast<int>(moved);
                    }
                    break;
                }
            }
            if (failure)
                std::rethrow_exception(failure);
            window.RethrowFailure();
            // The next round: the waiting candidates, then the rings, each
            // vertex still in the mesh (a removed one has lost its record
            // but is not freed before the pass ends) once, first come first.
            now.clear();
            ++round;
            for (const std::vector<Candidate>* list : {&waiting, &next})
                for (const Candidate& c : *list)
                    if (GPCritere* r = GPCritere::Of(c.vertex); r && r->m_QueueOrder != round) {
                        r->m_QueueOrder = round;
                        now.push_back(c);
                    }
        }
    }
    TableSimpleOf<GVertex1> reinsert;
    for (std::size_t k = 0; k < removedOwned.vertices.size(); ++k) {
        GVertex1* w = removedOwned.vertices[k];
        if (type >= 0 && WorthReinserting(savedOrder[k]))
            reinsert.RecordNewElm_I(w);
        else
            delete w;
    }
    removedOwned.vertices.clear();
    if (reinsert.m_Count > 0)
        GPCritere::ReinsertPoints(mesh, reinsert, &octree, reRemoved, removedCount, movedCount, type, 0.0, moveFlag,
                                  moveTarget);
}

}  // namespace

void GPCritere::SetSpikePassMode(SpikePassMode mode)
{
    spikePassMode.store(mode, std::memory_order_relaxed);
}

GPCritere::SpikePassMode GPCritere::GetSpikePassMode()
{
    return spikePassMode.load(std::memory_order_relaxed);
}

void GPCritere::SetDeferredCascades(bool on)
{
    deferredCascades.store(on, std::memory_order_relaxed);
}

bool GPCritere::DeferredCascades()
{
    return deferredCascades.load(std::memory_order_relaxed);
}

void GPCritere::ReinsertPoints(GPolyhedron& mesh, TableSimpleOf<GVertex1>& list, GTriangle1Search* search,
                               int& reRemoved, int& removed, int& corrected, long type, double distance,
                               long moveFlag, double moveTarget)
{
    while (list.m_Count > 0) {
        std::unique_ptr<GVertex1> p(list.GetAt(list.m_Count - 1));
        list.m_Count--;
        GVertex1* q = nullptr;
        {
            TrackNewTriangles tracked(mesh);
            const long inserted =
                mesh.AddPointVoro3D(static_cast<long>(VtnRecursVoro::Limit(2)), *p, 0.0f, 1e30f, 0.0f, search, 0,
                                    0, nullptr, 2, 0.0f);
            if (inserted != 0)
                continue;
            ++corrected;
            long region = 0;
            double squared = 0.0;
            if (GTriangle1* near = search->FindNearest(*p, 0.0f, &region, &squared, 1e17)) {
                for (GVertex1* c : near->m_Vertex)
                    if (c->IsEqualA(*p))
                        q = c;
                if (q)
                    BuildRecordFromFan(near, q, 0);
            }
            // The records around the new fan: the insertion changed the
            // triangles of every vertex next to it.
            for (unsigned long i = 0; i < tracked.table.m_Count; ++i) {
                auto* t = static_cast<GTriangle1*>(tracked.table.m_Slots[tracked.table.m_Start + i]);
                if (t->m_Poly != &mesh)
                    continue;
                for (GTriangle1* nb : t->m_Neighbour) {
                    if (!nb || nb->m_Poly != &mesh || !mesh.m_Triangles.IsPresent(nb))
                        continue;
                    for (GVertex1* c : nb->m_Vertex)
                        if (GPCritere* r = Of(c)) {
                            r->m_Neighbours.Clear();
                            r->m_Triangles.Clear();
                        }
                    BuildTriangleRecords(nb, 1);
                    for (GVertex1* c : nb->m_Vertex)
                        if (Of(c)->m_State != Fixed)
                            CalculCriterePoint(*c);
                }
            }
        }
        // A vertex the nearest search misses keeps no record: the scan
        // passes over it.
        if (!q || !Of(q))
            continue;
        CalculCriterePoint(*q);
        UpdateCriteria(*q, StaleAll);
        const GPCritere& r = *Of(q);
        if ((r.m_MeanCurvature > 0.15 && r.m_Planarity > 0.0) || r.m_NormalAngleSum > 7.0) {
            TableSimpleOf<GVertex1> again;
            const long result = ProcessPoint(q, again, mesh, search, 0, reRemoved, removed, type, distance, moveFlag,
                                             moveTarget);
            if (result > 0 && !mesh.m_Vertices.IsPresent(q)) {
                --corrected;
                delete q;
            }
        }
    }
    list.m_Start = 0;
}

long GPolyhedron::SpikePasses(long& corrected, long passes, long depth, long type, double distance, long moveFlag,
                              double moveTarget, void* progressArg, bool windowed)
{
    auto* progress = static_cast<ThermProgress*>(progressArg);
    // Only putting a removed vertex back queries the octree: it is built at
    // the first such query, and the removals and refillings before it cost
    // no octree work.
    GTriangle1SearchOnDemand octree(*this);
    if (progress)
        progress->Progress(2.0, 1);
    int removedCount = 0;  // R
    int reRemoved = 0;     // X
    int movedCount = 0;    // C
    const double steps = static_cast<double>(passes) * static_cast<double>(m_Vertices.GetCount()) * 1.1;
    if (progress)
        progress->RecalculateRatio(static_cast<unsigned int>(steps));

    const GPCritere::SpikePassMode mode = GPCritere::GetSpikePassMode();
    if (mode != GPCritere::SpikePassMode::CallersChoice)
        windowed = mode == GPCritere::SpikePassMode::Windowed;
    if (windowed && distance == 0.0 && !m_NewTriangles && !m_ReleasedPositions &&
        !m_ReleasedLinks && !m_Search) {
        // Each pass has its own octree, built only by its reinsertions: the
        // windows' refills do not enter their triangles into a search.
        for (long pass = 0; pass < passes; ++pass) {
            WindowedPass(*this, depth, type, moveFlag, moveTarget, removedCount, reRemoved, movedCount);
            if (progress)
                progress->Progress(static_cast<double>(pass + 1) * static_cast<double>(m_Vertices.GetCount()), 1);
        }
        corrected = movedCount;
        return static_cast<long>(removedCount) - static_cast<long>(reRemoved);
    }

    TableSimpleOf<GVertex1> removed;
    TableSimpleOf<GVertex1> reinsert;
    std::vector<GPCritere::RemovedCriteria> saved;
    std::unordered_map<const GVertex1*, std::size_t> lastSaved;
    // Vertices taken out of the mesh and not yet freed or put back: freed
    // on every exit.
    struct Pending {
        TableSimpleOf<GVertex1>& a;
        TableSimpleOf<GVertex1>& b;
        ~Pending()
        {
            for (auto* t : {&a, &b})
                for (unsigned long i = 0; i < t->m_Count; ++i)
                    delete t->GetAt(i);
        }
    } pending{removed, reinsert};

    // The removals leave the tables to the window until their cascade ends,
    // while the octree is not built (the window's refills do not enter
    // their triangles into a search).
    std::unique_ptr<RemovalWindow> window;
    if (GPCritere::DeferredCascades() && distance == 0.0 && !m_NewTriangles && !m_ReleasedPositions &&
        !m_ReleasedLinks && !m_Search)
        window = std::make_unique<RemovalWindow>(*this);

    unsigned long visited = 0;
    for (long pass = 0; pass < passes; ++pass) {
        for (unsigned long i = 0; i < m_Vertices.GetCount(); ++i) {
            GVertex1* v = m_Vertices.GetAt(i);
            ++visited;
            if (GPCritere::Of(v) && GPCritere::Of(v)->m_Triangles.m_Count > 0) {
                saved.clear();
                const long result = GPCritere::ProcessPoint(v, removed, *this, &octree, depth, removedCount,
                                                            movedCount, type, distance, moveFlag, moveTarget,
                                                            &saved, octree.Built() ? nullptr : window.get());
                // Removed without being recorded: the vertex is ours to free.
                if (result > 0 && !m_Vertices.IsPresent(v) && !removed.IsPresent(v))
                    delete v;
                // A cascade removes thousands of vertices at times: each one's
                // criteria (the last entry saved for it) are found by address,
                // not by a scan of all the entries per vertex.
                const bool byAddress = type >= 0 && saved.size() > 32;
                if (byAddress) {
                    lastSaved.clear();
                    for (std::size_t c = 0; c < saved.size(); ++c)
                        lastSaved[saved[c].vertex] = c;
                }
                for (unsigned long k = 0; k < removed.m_Count; ++k) {
                    GVertex1* w = removed.GetAt(k);
                    bool keep = false;
                    if (byAddress) {
                        if (const auto found = lastSaved.find(w); found != lastSaved.end())
                            keep = WorthReinserting(saved[found->second]);
                    } else if (type >= 0) {
                        for (const auto& c : saved)
                            if (c.vertex == w)
                                keep = WorthReinserting(c);
                    }
                    if (keep)
                        reinsert.RecordNewElm_I(w);
                    else
                        delete w;
                }
                removed.Empty();
                if (reinsert.m_Count > 0)
                    GPCritere::ReinsertPoints(*this, reinsert, &octree, reRemoved, removedCount, movedCount,
                                              type, distance, moveFlag, moveTarget);
            }
            if (progress)
                progress->Progress(static_cast<double>(visited), 1);
        }
    }
    corrected = movedCount;
    return static_cast<long>(removedCount) - static_cast<long>(reRemoved);
}

long GPolyhedron::SuppressSpikeVertices(long& corrected, long passes, long depth, long type, long moveFlag,
                                        Thermometer* thermo, bool windowed)
{
    corrected = 0;
    ThermProgress progress(thermo, VtnString("Eliminating spike vertices..."), 15);
    // The repair lists every vertex's triangles; when it repairs nothing,
    // the records below are made from the same lists.
    VertexTriangles lists;
    lists.RepairNonManifold(*this);
    progress.Progress(1.0, 1);
    // The call's own octree follows every change; the mesh's structure
    // would be stale after it.
    OptimStruct(0, 0, nullptr);
    // The records are freed as FinFonction frees them, on the workers: each
    // vertex's record is its own.
    struct Records {
        GPolyhedron& mesh;
        ~Records()
        {
            VtnParallelSlices(
                mesh.m_Vertices.GetCount(),
                [this](std::size_t first, std::size_t last) {
                    for (std::size_t i = first; i < last; ++i) {
                        GVertex1* v = mesh.m_Vertices.GetAt(i);
                        delete GPCritere::Of(v);
                        v->m_WorkPtr = nullptr;
                    }
                },
                4096);
        }
    } records{*this};
    lists.InitDecimationRecords(*this);
    GPCritere::DataInitDeferred(*this, -1.0);
    const long result = SpikePasses(corrected, passes, depth, type, 0.0, moveFlag, -2.0, &progress, windowed);
    progress.RecalculateRatio(2);
    progress.Progress(1.0, 1);
    return result;
}

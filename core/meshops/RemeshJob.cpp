/*
 * Measures how far the mesh lies from a reference cloud: each reference point is matched to its
 * nearest triangle within a tolerance, and its offset is shared among that triangle's corners by
 * barycentric weight. Run works block by block. Tasks first fill the slots of m_Matches, then
 * ApplyOwned adds them to the vertex and triangle records, and CollectMatched copies matched
 * points to the output clouds. While this goes on, a vertex's color holds its sum of weights and
 * m_Dev a weighted sum, which Run's last pass turns into a mean.
 */
#include "core/meshops/RemeshJob.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshops/RemeshDevTriData.h"
#include "core/meshops/RemeshDevVertexData.h"
#include "core/meshops/VtnRefineComparePoint.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableCursor.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadQueue.h"

namespace {

// Barycentric weights of q (in the triangle's plane) computed in the
// coordinate plane where the normal has its largest component.
void Barycentric(const GTriangle1& t, const GPointDouble& q, double w[3])
{
    const GPointDouble& a = *t.m_Vertex[0];
    const GPointDouble& b = *t.m_Vertex[1];
    const GPointDouble& c = *t.m_Vertex[2];
    const GVector3 n = (b - a) ^ (c - a);
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    auto uv = [&](const GPointDouble& p, double& u, double& v) {
        // The axes are taken in cyclic order (xy, zx, yz), so that d below equals the normal's
        // largest component, sign included. Dropping that axis keeps the projected triangle as
        // large as possible, and the divisions well conditioned.
        if (az >= ax && az >= ay) {
            u = p.x;
            v = p.y;
        } else if (ay >= ax) {
            u = p.z;
            v = p.x;
        } else {
            u = p.y;
            v = p.z;
        }
    };
    double au, av, bu, bv, cu, cv, qu, qv;
    uv(a, au, av);
    uv(b, bu, bv);
    uv(c, cu, cv);
    uv(q, qu, qv);
    const double d = (bu - au) * (cv - av) - (cu - au) * (bv - av);
    // A triangle without area has no barycentric coordinates: its corners share the point equally.
    if (d == 0.0) {
        w[0] = w[1] = w[2] = 1.0 / 3.0;
        return;
    }
    // Ratios of projected areas. With a (0,0), b (4,0), c (0,4) and q (1,2), d is 16, w[1] is 4/16
    // = 0.25, w[2] is 8/16 = 0.5, and w[0] takes the remaining 0.25.
    w[1] = ((qu - au) * (cv - av) - (cu - au) * (qv - av)) / d;
    w[2] = ((bu - au) * (qv - av) - (qu - au) * (bv - av)) / d;
    w[0] = 1.0 - w[1] - w[2];
}

}  // namespace

std::atomic<uint64_t> RemeshJob::s_ComparisonNanoseconds{0};
std::atomic<uint64_t> RemeshJob::s_ComparisonProcessorNanoseconds{0};

namespace {

uint64_t ProcessorNanoseconds()
{
    timespec t{};
    // This clock adds up the processor time of all the threads of the process, so the processor
    // total can exceed the elapsed one when workers run side by side.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

double RemeshJob::ComparisonSeconds()
{
    return static_cast<double>(s_ComparisonNanoseconds.load(std::memory_order_relaxed)) * 1e-9;
}

double RemeshJob::ComparisonProcessorSeconds()
{
    return static_cast<double>(s_ComparisonProcessorNanoseconds.load(std::memory_order_relaxed)) * 1e-9;
}

void RemeshJob::ResetComparisonSeconds()
{
    s_ComparisonNanoseconds.store(0, std::memory_order_relaxed);
    s_ComparisonProcessorNanoseconds.store(0, std::memory_order_relaxed);
}

RemeshJob::Timer::Timer() : m_Start(std::chrono::steady_clock::now()), m_Processor(ProcessorNanoseconds()) {}

// Each timer adds its whole span to the totals, so timers that overlap count the shared time more
// than once.
RemeshJob::Timer::~Timer()
{
    const auto spent = std::chrono::steady_clock::now() - m_Start;
    s_ComparisonNanoseconds.fetch_add(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()),
        std::memory_order_relaxed);
    s_ComparisonProcessorNanoseconds.fetch_add(ProcessorNanoseconds() - m_Processor, std::memory_order_relaxed);
}

void RemeshJob::Run()
{
    // The vertex passes share the vertices out by slices of the table, each
    // walked by a cursor: a look-up by position walks its pages each time.
    const unsigned long V = m_Mesh->m_Vertices.GetCount();
    auto eachVertex = [&](auto fn) {
        VtnParallelSlices(V, [&](std::size_t b, std::size_t e) {
            TableCursor<GVertex1> cursor(m_Mesh->m_Vertices, b, e);
            while (GVertex1* v = cursor.Next())
                fn(v);
        }, 8192);
    };
    // The color serves as the accumulator of weights from here on, so whatever it held before is
    // lost.
    eachVertex([](GVertex1* v) { v->color.SetValue(0.0f); });
    const unsigned long n = m_Reference->GetNumber();
    // The mesh's search structure is missing only when there was no memory
    // to build it.
    if (n > 0 && !m_Search)
        throw E_NotEnoughMemory();
    // The tasks match the points of one block into its slots; the matches
    // then take effect in point order, whatever the number of workers.
    const unsigned long block = 1ul << 16;
    const unsigned long workers = std::max(1u, VtnThreadFunc::GetNbParallel());
    // The owners of the application: one per slice VtnParallelSlices makes.
    m_Owners = VtnThreadFunc::SubmitGain() ? static_cast<unsigned>(std::min<unsigned long>(workers + 1, 64)) : 1u;
    for (unsigned long first = 0; first < n; first += block) {
        const unsigned long last = std::min(n, first + block);
        m_First = first;
        m_Last = last;
        // The counter and the block bounds must be set before any task is submitted: the tasks
        // draw their runs from them.
        m_Next.store(first, std::memory_order_relaxed);
        m_Matches.resize(last - first);
        // Rounded up, so that a short last block gets no more tasks than it has runs. The share is
        // one task's part of the whole job: with 131072 points and 4 tasks, a full block gives 0.5
        // / 4 = 0.125.
        const unsigned long tasks = std::min(workers, (last - first + RunLength - 1) / RunLength);
        const float share = static_cast<float>(last - first) / static_cast<float>(n) / static_cast<float>(tasks);
        // Declared before the queue, so that the tasks still exist while the queue is being
        // destroyed.
        std::vector<std::unique_ptr<VtnRefine::ComparePoint>> owned;
        VtnThreadQueue queue;
        for (unsigned long k = 0; k < tasks; ++k)
            owned.push_back(std::make_unique<VtnRefine::ComparePoint>(*this, share, m_Thermo));
        for (auto& t : owned)
            if (queue.Submit(t.get()) != 0)
                throw E_ImpossibleOperation();
        // The tasks must have ended before they are destroyed, whatever the
        // outcome of one of them.
        try {
            queue.Wait(-1, 1);
        } catch (...) {
            queue.Wait(-1, 0);
            throw;
        }
        // Starts only once the matching has ended, since every owner reads all the slots of the
        // block.
        VtnParallelSlices(m_Owners, [&](std::size_t b, std::size_t e) {
            for (std::size_t owner = b; owner < e; ++owner)
                ApplyOwned(static_cast<unsigned>(owner));
        }, 1);
        CollectMatched();
    }
    m_Matches.clear();
    m_Matches.shrink_to_fit();
    // Turns the sums into means: offsets of 0.2 with weight 0.5 and 0.4 with weight 1 add up to
    // 0.5, divided by 1.5 to give about 0.33. A vertex no point reached has weight 0 and is left
    // as it is. The color keeps the sum of weights afterwards.
    eachVertex([](GVertex1* v) {
        const float w = v->color.GetValueF();
        auto* rec = static_cast<RemeshDevVertexData*>(v->m_WorkPtr);
        if (w != 0.0f && rec)
            for (float& d : rec->m_Dev)
                d /= w;
    });
}

// Vertices in the same 4096-byte stretch of memory share an owner, which keeps two workers from
// writing close together. With 4 owners, addresses 0x5000 to 0x5fff give 5 % 4 = 1. Run caps
// m_Owners at 64, so the result fits the byte.
uint8_t RemeshJob::OwnerOf(const GVertex1* v) const
{
    return static_cast<uint8_t>((reinterpret_cast<std::uintptr_t>(v) >> 12) % m_Owners);
}

// Each owner walks the whole block and writes only what is its own, so no lock is needed. A vertex
// receives its contributions in point order however many owners there are, which keeps its rounded
// float sums the same.
void RemeshJob::ApplyOwned(unsigned owner)
{
    const unsigned long count = m_Last - m_First;
    for (unsigned long j = 0; j < count; ++j) {
        const Match& m = m_Matches[j];
        if (!m.t)
            continue;
        for (int k = 0; k < 3; ++k) {
            if (m.owner[k] != owner)
                continue;
            GVertex1* v = m.t->m_Vertex[k];
            v->color.SetValue(v->color.GetValueF() + static_cast<float>(m.w[k]));
            if (auto* rec = static_cast<RemeshDevVertexData*>(v->m_WorkPtr)) {
                rec->m_Dev[0] += static_cast<float>(m.d[0] * m.w[k]);
                rec->m_Dev[1] += static_cast<float>(m.d[1] * m.w[k]);
                rec->m_Dev[2] += static_cast<float>(m.d[2] * m.w[k]);
            }
        }
        // The record belongs to the owner of corner 0, so one worker alone grows a triangle's
        // m_Points. Border matches count in the vertex sums above but are not listed here. The
        // index stored is the point's place in the whole reference, not in the block.
        if (m.recordOwner == owner && !m.border)
            if (RemeshDevTriData* r = RemeshDevTriData::Of(m.t))
                r->m_Points.push_back(m_First + j);
    }
}

// Runs on the calling thread after the tasks have ended, so points are read without the lock and
// enter the clouds in reference order. Either cloud may be null, and its points are then passed
// over.
void RemeshJob::CollectMatched()
{
    if (!m_InsideOut && !m_BorderOut)
        return;
    for (unsigned long i = m_First; i < m_Last; ++i) {
        const Match& m = m_Matches[i - m_First];
        if (!m.t)
            continue;
        GCloud* out = m.border ? m_BorderOut : m_InsideOut;
        if (out)
            out->AddPointInMemory(m_Reference->GetPoint(i));
    }
}

void RemeshJob::CompareRuns(Thermometer* progress)
{
    // About the task's share of the block, for the progress.
    const unsigned long tasks = std::max(1u, VtnThreadFunc::GetNbParallel());
    ThermProgress steps(progress, VtnString(), static_cast<unsigned int>((m_Last - m_First) / tasks + 1));
    for (;;) {
        // Each call hands out a distinct run, so faster tasks simply take more of them. The
        // counter may go past m_Last; that is what ends the loop in each task.
        const unsigned long first = m_Next.fetch_add(RunLength, std::memory_order_relaxed);
        if (first >= m_Last)
            break;
        ComparePoints(first, std::min(m_Last, first + RunLength));
        steps.Progress(static_cast<double>(RunLength), 2);
    }
}

void RemeshJob::ComparePoints(unsigned long first, unsigned long last)
{
    const bool onDisk = m_Reference->m_OnDisk != 0;
    const double tol2 = static_cast<double>(m_Tolerance) * m_Tolerance;
    for (unsigned long i = first; i < last; ++i) {
        // Every slot is written: the block's slots are reused.
        m_Matches[i - m_First] = NoMatch;
        GPointDouble p;
        if (onDisk) {
            // A disk-backed cloud reads into one shared buffer.
            m_Lock.Enter();
            p = m_Reference->GetPoint(i);
            m_Lock.Leave();
        } else {
            p = m_Reference->GetPoint(i);
        }
        long region = -1;
        double sq = 0.0;
        GTriangle1* t = m_Search->FindNearest(p, 0.0f, &region, &sq, m_Tolerance);
        // A point with no triangle within the tolerance leaves its slot at NoMatch and so adds
        // nothing to the sums or the clouds. The search returns a squared distance, hence tol2.
        if (!t || sq > tol2)
            continue;
        GPointDouble foot;
        bool border = false;
        // The region tells where the nearest point lies: 3 to 5 is corner region - 3, 0 to 2 the
        // edge from that corner to the next, anything else the inside. A corner is on the border
        // by its attribute bit, an edge by its missing neighbour.
        if (region >= 3 && region <= 5) {
            const GVertex1* v = t->m_Vertex[region - 3];
            border = v->GetAttribBit3() != 0;
            foot = *v;
        } else if (region >= 0 && region <= 2) {
            border = t->m_Neighbour[region] == nullptr;
            const GPointDouble& a = *t->m_Vertex[region];
            const GPointDouble& b = *t->m_Vertex[(region + 1) % 3];
            const GVector3 ab = b - a;
            const double l2 = ab.SquareNorm();
            // Position of the foot along the edge: with a (0,0,0), b (4,0,0) and p (1,2,0), s is
            // 4/16 = 0.25 and the foot (1,0,0). An edge of no length puts the foot on a.
            const double s = l2 > 0.0 ? ((p - a) * ab) / l2 : 0.0;
            foot = a + ab * s;
        } else {
            const GPointDouble& a = *t->m_Vertex[0];
            GVector3 nrm = (*t->m_Vertex[1] - a) ^ (*t->m_Vertex[2] - a);
            const double l = nrm.Norm();
            if (l > 0.0)
                nrm /= l;
            // Drops p onto the triangle's plane. Without area the normal stays zero, so the foot
            // is p itself and the offset is zero.
            foot = p + nrm * (-((p - a) * nrm));
        }
        // Done before the slot is filled: with m_Restrict set, border matches count nowhere, not
        // even in m_BorderOut.
        if (m_Restrict && border)
            continue;
        Match& m = m_Matches[i - m_First];
        Barycentric(*t, foot, m.w);
        const GVector3 d = p - foot;
        m.d[0] = d.x;
        m.d[1] = d.y;
        m.d[2] = d.z;
        m.border = border;
        m.t = t;
        // A corner of negligible weight keeps the owner NoMatch gave it. A foot on a corner thus
        // normally names one owner, and a foot on an edge two.
        for (int k = 0; k < 3; ++k)
            if (m.w[k] > 1e-6)
                m.owner[k] = OwnerOf(t->m_Vertex[k]);
        m.recordOwner = OwnerOf(t->m_Vertex[0]);
    }
}

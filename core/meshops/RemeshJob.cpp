#include "core/meshops/RemeshJob.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshops/RemeshDevTriData.h"
#include "core/meshops/RemeshDevVertexData.h"
#include "core/meshops/VtnRefineComparePoint.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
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
    if (d == 0.0) {
        w[0] = w[1] = w[2] = 1.0 / 3.0;
        return;
    }
    w[1] = ((qu - au) * (cv - av) - (cu - au) * (qv - av)) / d;
    w[2] = ((bu - au) * (qv - av) - (qu - au) * (bv - av)) / d;
    w[0] = 1.0 - w[1] - w[2];
}

}  // namespace

std::atomic<uint64_t> RemeshJob::s_ComparisonNanoseconds{0};

double RemeshJob::ComparisonSeconds()
{
    return static_cast<double>(s_ComparisonNanoseconds.load(std::memory_order_relaxed)) * 1e-9;
}

void RemeshJob::ResetComparisonSeconds() { s_ComparisonNanoseconds.store(0, std::memory_order_relaxed); }

RemeshJob::Timer::~Timer()
{
    const auto spent = std::chrono::steady_clock::now() - m_Start;
    s_ComparisonNanoseconds.fetch_add(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()),
        std::memory_order_relaxed);
}

void RemeshJob::Run()
{
    // The vertex passes walk the table by an iterator: a look-up by
    // position walks its pages each time.
    const TableIteratorOf<GVertex1> vertexEnd = m_Mesh->m_Vertices.End();
    for (TableIteratorOf<GVertex1> it = m_Mesh->m_Vertices.First(); it != vertexEnd; ++it)
        (*it)->color.SetValue(0.0f);
    const unsigned long n = m_Reference->GetNumber();
    // The mesh's search structure is missing only when there was no memory
    // to build it.
    if (n > 0 && !m_Search)
        throw E_NotEnoughMemory();
    // The tasks match the points of one block into its slots; the matches
    // then take effect in point order, whatever the number of workers.
    const unsigned long block = 1ul << 16;
    const unsigned long workers = std::max(1u, VtnThreadFunc::GetNbParallel());
    for (unsigned long first = 0; first < n; first += block) {
        const unsigned long last = std::min(n, first + block);
        m_First = first;
        m_Matches.assign(last - first, Match());
        const unsigned long tasks = std::min(workers, last - first);
        const float share = static_cast<float>(last - first) / static_cast<float>(n) / static_cast<float>(tasks);
        std::vector<std::unique_ptr<VtnRefine::ComparePoint>> owned;
        VtnThreadQueue queue;
        unsigned long start = first;
        for (unsigned long k = 0; k < tasks; ++k) {
            const unsigned long end = start + (last - start) / (tasks - k);
            owned.push_back(std::make_unique<VtnRefine::ComparePoint>(*this, start, end, share, m_Thermo));
            start = end;
        }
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
        for (unsigned long i = first; i < last; ++i)
            Apply(i, m_Matches[i - first]);
    }
    m_Matches.clear();
    m_Matches.shrink_to_fit();
    for (TableIteratorOf<GVertex1> it = m_Mesh->m_Vertices.First(); it != vertexEnd; ++it) {
        GVertex1* v = *it;
        const float w = v->color.GetValueF();
        auto* rec = static_cast<RemeshDevVertexData*>(v->m_WorkPtr);
        if (w != 0.0f && rec)
            for (float& d : rec->m_Dev)
                d /= w;
    }
}

void RemeshJob::Apply(unsigned long i, const Match& m)
{
    if (!m.t)
        return;
    for (int k = 0; k < 3; ++k) {
        if (m.w[k] <= 1e-6)
            continue;
        GVertex1* v = m.t->m_Vertex[k];
        v->color.SetValue(v->color.GetValueF() + static_cast<float>(m.w[k]));
        if (auto* rec = static_cast<RemeshDevVertexData*>(v->m_WorkPtr)) {
            rec->m_Dev[0] += static_cast<float>(m.d[0] * m.w[k]);
            rec->m_Dev[1] += static_cast<float>(m.d[1] * m.w[k]);
            rec->m_Dev[2] += static_cast<float>(m.d[2] * m.w[k]);
        }
    }
    if (!m.border) {
        if (RemeshDevTriData* r = RemeshDevTriData::Of(m.t))
            r->m_Points.push_back(i);
        if (m_InsideOut)
            m_InsideOut->AddPointInMemory(m_Reference->GetPoint(i));
    } else if (m_BorderOut) {
        m_BorderOut->AddPointInMemory(m_Reference->GetPoint(i));
    }
}

void RemeshJob::ComparePoints(unsigned long first, unsigned long last, Thermometer* progress)
{
    ThermProgress steps(progress, VtnString(), static_cast<unsigned int>(last - first));
    const bool onDisk = m_Reference->m_OnDisk != 0;
    const double tol2 = static_cast<double>(m_Tolerance) * m_Tolerance;
    for (unsigned long i = first; i < last; ++i) {
        if (((i - first) & 255u) == 255u)
            steps.Progress(256.0, 2);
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
        if (!t || sq > tol2)
            continue;
        GPointDouble foot;
        bool border = false;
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
            const double s = l2 > 0.0 ? ((p - a) * ab) / l2 : 0.0;
            foot = a + ab * s;
        } else {
            const GPointDouble& a = *t->m_Vertex[0];
            GVector3 nrm = (*t->m_Vertex[1] - a) ^ (*t->m_Vertex[2] - a);
            const double l = nrm.Norm();
            if (l > 0.0)
                nrm /= l;
            foot = p + nrm * (-((p - a) * nrm));
        }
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
    }
}

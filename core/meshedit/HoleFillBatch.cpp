#include "core/meshedit/HoleFillBatch.h"

#include <new>
#include <optional>

#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/HoleEar.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

struct HoleFillBatch::Job {
    Loop loop;
    std::vector<GTriangle1*> made;  // unregistered, in the order made
    std::unique_ptr<Task> task;     // set when submitted
    bool registered = false;        // filled with its triangles registered as made
    size_t entered = 0;             // of made, registered since
    std::exception_ptr error;
};

class HoleFillBatch::Task : public VtnThreadFunc {
public:
    Task(HoleFillBatch& batch, Job& job) : VtnThreadFunc(0.0f, nullptr), m_Batch(batch), m_Job(job) {}
    void Run() override { m_Batch.Run(m_Job, false); }

private:
    HoleFillBatch& m_Batch;
    Job& m_Job;
};

HoleFillBatch::HoleFillBatch(GPolyhedron& mesh, double wall, float limitLength, char unconditional)
    : m_Mesh(mesh), m_Wall(wall), m_LimitLength(limitLength), m_Unconditional(unconditional)
{
}

HoleFillBatch::~HoleFillBatch()
{
    try {
        Finish();
    } catch (...) {
    }
}

HoleFillBatch::Loop& HoleFillBatch::Open()
{
    // Jobs are kept for the next loops, with the room their lists made.
    if (m_Jobs.size() == m_Kept)
        m_Jobs.push_back(std::make_unique<Job>());
    Loop& loop = m_Jobs[m_Kept]->loop;
    loop.nodes.Clear();
    loop.fans.clear();
    m_Open = true;
    return loop;
}

bool HoleFillBatch::Shares() const
{
    if (m_Vertices.Empty() || !m_Open)
        return false;
    const VtnContTriExtList& nodes = m_Jobs[m_Kept]->loop.nodes;
    const VtnContTriExtNode* s = nodes.GetHead();
    for (unsigned long i = 0; i < nodes.GetCount(); ++i, s = s->m_Next)
        if (m_Vertices.Holds(s->m_Vertex))
            return true;
    return false;
}

void HoleFillBatch::Keep()
{
    m_Open = false;
    const VtnContTriExtList& nodes = m_Jobs[m_Kept]->loop.nodes;
    const VtnContTriExtNode* s = nodes.GetHead();
    for (unsigned long i = 0; i < nodes.GetCount(); ++i, s = s->m_Next)
        m_Vertices.Insert(s->m_Vertex);
    m_Nodes += nodes.GetCount();
    ++m_Kept;
}

void HoleFillBatch::Run(Job& job, bool registered)
{
    try {
        VtnContTriExtList& nodes = job.loop.nodes;
        const unsigned long count = nodes.GetCount();
        // A loop of n nodes gives at most n - 2 triangles: with room for
        // them, no triangle is made that cannot be listed.
        if (!registered)
            job.made.reserve(count);
        std::optional<HoleEdgeSet> edges;
        if (count > HoleEdgeSet::kSmallLoop)
            edges.emplace(job.loop.fans, count);
        job.registered = registered;
        FillContourPiecesWithEdges(m_Mesh, &nodes, m_Wall, m_LimitLength, nullptr, m_Unconditional, 0.0f, nullptr,
                                   edges ? &*edges : nullptr, m_Pinches, registered ? nullptr : &job.made);
    } catch (...) {
        job.error = std::current_exception();
    }
    job.loop.nodes.Clear();
}

void HoleFillBatch::Fill(const HolePinches* pinches)
{
    m_Pinches = pinches;
    m_Open = false;  // the open loop, if any, is not filled
    if (m_Kept == 1) {
        Run(*m_Jobs[0], true);
    } else if (m_Kept > 1) {
        // The caller starts at once where a worker first has to wake: it
        // takes the longest loop.
        size_t own = 0;
        for (size_t i = 1; i < m_Kept; ++i)
            if (m_Jobs[i]->loop.nodes.GetCount() > m_Jobs[own]->loop.nodes.GetCount())
                own = i;
        if (VtnThreadFunc::SubmitGain()) {
            for (size_t i = 0; i < m_Kept; ++i) {
                Job& job = *m_Jobs[i];
                if (i == own || job.loop.nodes.GetCount() <= kWorthATask)
                    continue;
                try {
                    job.task = std::make_unique<Task>(*this, job);
                    if (job.task->Submit(0) != 0)
                        job.task.reset();
                } catch (const std::bad_alloc&) {
                    job.task.reset();  // the caller fills it
                }
            }
        }
        // Only the first loop's triangles may be registered as they are made.
        Run(*m_Jobs[own], own == 0);
        for (size_t i = 0; i < m_Kept; ++i)
            if (i != own && !m_Jobs[i]->task)
                Run(*m_Jobs[i], false);
    }
    Finish();
}

void HoleFillBatch::Finish()
{
    VtnThreadPool* pool = VtnThreadPool::Global();
    // The tasks no worker has started are the caller's.
    for (size_t i = 0; i < m_Kept; ++i) {
        Job& job = *m_Jobs[i];
        if (job.task) {
            if (pool && pool->Withdraw(job.task.get()))
                Run(job, false);
            else
                job.task->Wait(-1, 0);
        }
    }
    std::exception_ptr error;
    for (size_t i = 0; i < m_Kept; ++i) {
        Job& job = *m_Jobs[i];
        if (!error)
            error = job.error;
        if (!job.registered)
            for (; job.entered < job.made.size(); ++job.entered)
                m_Mesh.RegisterTriangle(job.made[job.entered]);
    }
    for (size_t i = 0; i < m_Kept; ++i) {
        Job& job = *m_Jobs[i];
        job.made.clear();
        job.task.reset();
        job.registered = false;
        job.entered = 0;
        job.error = nullptr;
    }
    m_Kept = 0;
    m_Nodes = 0;
    m_Vertices.Reset(0);
    if (error)
        std::rethrow_exception(error);
}

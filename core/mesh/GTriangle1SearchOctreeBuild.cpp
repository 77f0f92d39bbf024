// The build of a mesh's search octree: on the calling thread for small meshes,
// otherwise one range of triangles per pool worker, each into an octree of
// the same root cell, merged by a last task.
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnThreadQueue.h"

namespace {
// Progress is reported in batches: a report per triangle would cost more
// than the insertion of a small triangle.
constexpr unsigned long ReportEvery = 1024;
constexpr unsigned long SequentialBelow = 1000;
}  // namespace

// ---------------------------------------------------------------- tasks

VoxOcUtil3D::InsertMesh::InsertMesh(GTriangle1SearchOctree* target, GPolyhedron* mesh, unsigned long first,
                                    unsigned long last, float weight, Thermometer* progress)
    : VtnThreadFunc(weight, progress), m_Target(target), m_Mesh(mesh), m_First(first), m_Last(last), m_Stop(0)
{
}

void VoxOcUtil3D::InsertMesh::Run()
{
    const unsigned long count = m_Mesh->m_Triangles.GetCount();
    const unsigned long last = m_Last < count ? m_Last : count;
    ThermProgress steps(m_SubThermometer, VtnString(), static_cast<unsigned int>(m_Last - m_First + 1));
    for (unsigned long i = m_First; i < last; ++i) {
        if (m_Stop.load(std::memory_order_relaxed))
            return;
        m_Target->Insert(m_Mesh->m_Triangles.GetAt(i));
        if ((i - m_First + 1) % ReportEvery == 0)
            steps.Progress(static_cast<double>(i - m_First + 1), 1);
    }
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
    try {
        m_Queue.Wait(-1, 1);
        for (unsigned long i = 0; i < m_Partials.m_Count; ++i) {
            auto*& partial = reinterpret_cast<GTriangle1SearchOctree*&>(m_Partials.m_Slots[m_Partials.m_Start + i]);
            if (!m_Stop.load(std::memory_order_relaxed))
                partial->MergeInto(*m_Main);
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

void GTriangle1SearchOctree::Build(GPolyhedron* mesh, Thermometer* progress, short wait, GTriangle1Search** publish)
{
    // With publish this object is handed over, so nothing below may touch a
    // member once it could have been published or deleted by the merge task.
    bool handedOver = false;
    try {
        FreeTree();
        m_TriangleLimit = 15;
        m_PointLimit = 4;
        const float accuracyCell = 100.0f * Util1::AbsoluteAccuracyGet();
        const double extent = mesh->GetMaxDimension();
        m_SmallestCell = static_cast<float>(extent / 1000.0) > accuracyCell ? static_cast<float>(extent / 1000.0)
                                                                             : accuracyCell;
        const unsigned long T = mesh->m_Triangles.GetCount();
        unsigned long n = VtnThreadFunc::GetNbParallel();
        if (n < 1)
            n = 1;

        if (BuildsHere(mesh, wait)) {
            ThermProgress steps(progress, VtnString(), static_cast<unsigned int>(T));
            for (unsigned long i = 0; i < T; ++i) {
                Insert(mesh->m_Triangles.GetAt(i));
                if ((i + 1) % ReportEvery == 0)
                    steps.Progress(static_cast<double>(i + 1), 1);
            }
            if (publish) {
                handedOver = true;
                *publish = this;
            }
            return;
        }

        GPointDouble lo, hi;
        if (mesh->GetBoundingBox(lo, hi, 0) == 0) {
            const double D = extent > 0.0 ? extent : 1.0;
            m_Centre = GPointDouble((lo.x + hi.x) * 0.5 + D / 1000.9876543219432,
                                    (lo.y + hi.y) * 0.5 + D / 1000.1234567898744,
                                    (lo.z + hi.z) * 0.5 + D / 1000.8765431234568);
            m_Edge = 1.04123470367 * D;
            m_Root = VoxOcUtil3D::NodeAlloc();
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
        try {
            for (auto& task : inserts) {
                VtnThreadFunc* raw = task.get();
                merge->m_Queue.RecordNewElm_I(raw);
                if (mesh->QueueSubmit(*raw) != 0) {
                    merge->m_Queue.RemoveElm(static_cast<void*>(raw), 1);
                    throw E_ImpossibleOperation();
                }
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

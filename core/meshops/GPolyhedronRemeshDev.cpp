// Remeshing bounded by a chordal deviation: the passes over the records of
// the refinement and the driver that runs them against a reference cloud.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/meshops/RemeshDevTriData.h"
#include "core/meshops/RemeshDevVertexData.h"
#include "core/meshops/RemeshJob.h"
#include "core/meshops/RemeshSupport.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableCursor.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

RemeshDevVertexData* VertexRecord(const GVertex1* v) { return static_cast<RemeshDevVertexData*>(v->m_WorkPtr); }

// The triangles around v, its own triangle link first.
void Fan(const GVertex1* v, TableSimpleOf<GTriangle1>& fan)
{
    fan.Clear();
    if (!v->m_Triangle)
        return;
    fan.RecordNewElm_I(v->m_Triangle);
    v->m_Triangle->TriangleAroundVertex(v, fan, false, 0);
}

// The passes over records spread their elements over the workers in
// slices of at least this many.
const std::size_t kSlice = 2048;

// fn(element) for every element of a mesh's table in order, walked by an
// iterator: a look-up by position walks the table's pages each time, and
// the serial passes below run over every vertex or triangle several times
// a pass.
template <class T, class Fn>
void EachOf(const TableIndexOf<T>& table, const Fn& fn)
{
    for (TableIteratorOf<T> it = table.First(), end = table.End(); it != end; ++it)
        fn(*it);
}

bool ActiveTriangle(const GTriangle1* t)
{
    return t->GetLowBit(0) || t->m_Vertex[0]->GetAttribSelect() || t->m_Vertex[1]->GetAttribSelect() ||
           t->m_Vertex[2]->GetAttribSelect();
}

// The state of v from the edge states of its fan (and, with lengths, its
// value: the largest squared length of the edges leaving it).
void ClassifyVertex(GVertex1* v, bool withLengths, TableSimpleOf<GTriangle1>& fan)
{
    RemeshDevVertexData* rec = VertexRecord(v);
    if (!v->GetAttribSelect() || !v->m_Triangle || !rec)
        return;
    Fan(v, fan);
    bool near = false, never = false, corner = false;
    double longest = 0.0;
    for (unsigned long f = 0; f < fan.m_Count; ++f) {
        GTriangle1* t = fan.GetAt(f);
        long k = 0;
        while (k < 3 && t->m_Vertex[k] != v)
            ++k;
        if (k == 3)
            continue;
        corner = true;
        if (const RemeshDevTriData* r = RemeshDevTriData::Of(t)) {
            for (long e : {k, (k + 2) % 3}) {
                const uint32_t s = r->GetEdgeState(e);
                if (s == RemeshDevTriData::ToSplit || s == RemeshDevTriData::Fine)
                    near = true;
                else if (s >= RemeshDevTriData::Never)
                    never = true;
            }
        }
        longest = std::max(longest, (*t->m_Vertex[(k + 1) % 3] - *v).SquareNorm());
        const long in = (k + 2) % 3;
        if (!t->m_Neighbour[in])
            longest = std::max(longest, (*t->m_Vertex[in] - *v).SquareNorm());
    }
    const uint32_t state = !corner ? 0u : (near ? 3u : (never ? 2u : 1u));
    rec->SetState(state);
    if (withLengths && (state == 1 || state == 3))
        v->color.SetValue(static_cast<float>(longest));
}

void ClearVertexLinks(GPolyhedron& mesh)
{
    VtnParallelSlices(
        mesh.m_Vertices.GetCount(),
        [&](std::size_t a, std::size_t b) {
            TableCursor<GVertex1> cursor(mesh.m_Vertices, a, b);
            while (GVertex1* v = cursor.Next())
                v->m_WorkPtr = nullptr;
        },
        kSlice);
}

// Frees every record and link a pass may have left on the mesh.
void ReleaseWork(GPolyhedron& mesh)
{
    GPolyhedron::DevFreeTriangleData(mesh);
    ClearVertexLinks(mesh);
}

}  // namespace

double GPolyhedron::MeanEdgeLength() const
{
    double sum = 0.0;
    unsigned long n = 0;
    for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m_Triangles.GetAt(i);
        for (long k = 0; k < 3; ++k) {
            const GTriangle1* nb = t->m_Neighbour[k];
            if (nb && nb < t)
                continue;
            sum += GVertex1::Distance(*t->m_Vertex[k], *t->m_Vertex[(k + 1) % 3]);
            ++n;
        }
    }
    return n ? sum / static_cast<double>(n) : 0.0;
}

void GPolyhedron::DevUpdateTriangleData(GPolyhedron& mesh)
{
    // Each triangle's record is its own: they are computed on the workers.
    // Each corner of a triangle with a record then links the last such
    // triangle at it in table order, as a walk in turn would leave it: the
    // corners' links are cleared, and each triangle offers itself to its
    // corners, a link giving way only to a triangle of greater position
    // (a triangle's index is its position in the table).
    const unsigned long nt = mesh.m_Triangles.GetCount();
    auto link = [](GVertex1* v) { return std::atomic_ref<GTriangle1*>(v->m_Triangle); };
    std::atomic<bool> noMemory{false};
    VtnParallelSlices(
        nt,
        [&](std::size_t a, std::size_t b) {
            TableCursor<GTriangle1> cursor(mesh.m_Triangles, a, b);
            while (GTriangle1* t = cursor.Next()) {
                if (!ActiveTriangle(t)) {
                    RemeshDevTriData::Free(t);
                    continue;
                }
                try {
                    RemeshDevTriData::Compute(t);
                } catch (const E_NotEnoughMemory&) {
                    noMemory = true;
                }
                if (RemeshDevTriData::Of(t))
                    for (GVertex1* v : t->m_Vertex)
                        link(v).store(nullptr, std::memory_order_relaxed);
            }
        },
        kSlice);
    if (noMemory)
        throw E_NotEnoughMemory();
    VtnParallelSlices(
        nt,
        [&](std::size_t a, std::size_t b) {
            TableCursor<GTriangle1> cursor(mesh.m_Triangles, a, b);
            while (GTriangle1* t = cursor.Next()) {
                if (!RemeshDevTriData::Of(t))
                    continue;
                for (GVertex1* v : t->m_Vertex) {
                    GTriangle1* held = link(v).load(std::memory_order_relaxed);
                    while ((!held || held->m_Index < t->m_Index) &&
                           !link(v).compare_exchange_weak(held, t, std::memory_order_relaxed))
                        ;
                }
            }
        },
        kSlice);
}

void GPolyhedron::DevFreeTriangleData(GPolyhedron& mesh)
{
    VtnParallelSlices(
        mesh.m_Triangles.GetCount(),
        [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i)
                RemeshDevTriData::Free(mesh.m_Triangles.GetAt(i));
        },
        kSlice);
}

GVector3 GPolyhedron::DevVertexNormal(const GVertex1& v)
{
    GVector3 sum(0, 0, 0);
    TableSimpleOf<GTriangle1> fan;
    Fan(&v, fan);
    for (unsigned long i = 0; i < fan.m_Count; ++i) {
        GTriangle1* t = fan.GetAt(i);
        long k = 0;
        while (k < 3 && t->m_Vertex[k] != &v)
            ++k;
        if (k == 3)
            continue;
        GVector3 n = (*t->m_Vertex[1] - *t->m_Vertex[0]) ^ (*t->m_Vertex[2] - *t->m_Vertex[1]);
        const double l = n.Norm();
        if (l == 0.0)
            continue;
        GVector3 e1 = *t->m_Vertex[(k + 1) % 3] - v, e2 = *t->m_Vertex[(k + 2) % 3] - v;
        const double l1 = e1.Norm(), l2 = e2.Norm();
        if (l1 == 0.0 || l2 == 0.0)
            continue;
        const double c = std::clamp((e1 * e2) / (l1 * l2), -1.0, 1.0);
        sum += n * (std::acos(c) / l);
    }
    const double l = sum.Norm();
    return l > 0.0 ? sum / l : sum;
}

void GPolyhedron::DevUpdateVertexNormals(GPolyhedron& mesh)
{
    // A vertex's normal reads only the positions around it and is written
    // to the vertex alone: the vertices are spread over the workers.
    VtnParallelSlices(
        mesh.m_Vertices.GetCount(),
        [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) {
                GVertex1* v = mesh.m_Vertices.GetAt(i);
                if (!v->GetAttribSelect() || !v->m_Triangle)
                    continue;
                const long type = v->NormalCompressedType();
                if (type == 0)
                    continue;  // a normal given by the caller stays
                const GVector3 n = DevVertexNormal(*v);
                if (n.SquareNorm() > 0.0)
                    v->NormalCompressedSet(n, 1);
            }
        },
        kSlice);
}

void GPolyhedron::DevAttachVertexData(GPolyhedron& mesh, TableCluster& store, long mode)
{
    // A vertex without a record takes the store's element at its position
    // (the store grown first to the last such position). When every vertex
    // holds either none or its own position's element, no two share one and
    // the vertices are served on the workers, each writing only its own
    // element; otherwise in table order.
    const unsigned long nv = mesh.m_Vertices.GetCount();
    const unsigned long held = store.GetCount();
    std::atomic<unsigned long> needed{0};
    std::atomic<bool> shared{false};
    VtnParallelSlices(
        nv,
        [&](std::size_t a, std::size_t b) {
            unsigned long own = 0;
            TableCursor<GVertex1> cursor(mesh.m_Vertices, a, b);
            for (std::size_t k = a; k < b; ++k) {
                const GVertex1* v = cursor.Next();
                if (!v->m_WorkPtr)
                    own = k + 1;
                else if (k >= held || v->m_WorkPtr != store.GetElm(k))
                    shared.store(true, std::memory_order_relaxed);
            }
            unsigned long seen = needed.load(std::memory_order_relaxed);
            while (seen < own && !needed.compare_exchange_weak(seen, own, std::memory_order_relaxed))
                ;
        },
        kSlice);
    while (store.GetCount() < needed.load())
        store.New(true);
    auto serve = [&](GVertex1* v, std::size_t k) {
        if (!v->m_WorkPtr)
            v->m_WorkPtr = store.GetElm(k);
        RemeshDevVertexData* r = VertexRecord(v);
        if (mode >= 1)
            r->Reset();
        if (mode == 2 && v->GetAttribBit3())
            r->SetState(3);
    };
    if (!shared.load()) {
        VtnParallelSlices(
            nv,
            [&](std::size_t a, std::size_t b) {
                TableCursor<GVertex1> cursor(mesh.m_Vertices, a, b);
                for (std::size_t k = a; k < b; ++k)
                    serve(cursor.Next(), k);
            },
            kSlice);
        return;
    }
    std::size_t k = 0;
    for (TableIteratorOf<GVertex1> it = mesh.m_Vertices.First(), end = mesh.m_Vertices.End(); it != end; ++it, ++k)
        serve(*it, k);
}

void GPolyhedron::DevClassifyVertices(GPolyhedron& mesh, bool withLengths)
{
    // A vertex reads its fan's edge states and writes only its own record
    // and value: the vertices are spread over the workers.
    VtnParallelSlices(
        mesh.m_Vertices.GetCount(),
        [&](std::size_t a, std::size_t b) {
            TableSimpleOf<GTriangle1> fan;
            for (std::size_t i = a; i < b; ++i)
                ClassifyVertex(mesh.m_Vertices.GetAt(i), withLengths, fan);
        },
        kSlice);
}


void GPolyhedron::DevFilterVertices(GPolyhedron& mesh, GCloud* cloud)
{
    EachOf(mesh.m_Vertices, [cloud](GVertex1* v) {
        const RemeshDevVertexData* rec = VertexRecord(v);
        if (!v->GetAttribSelect() || !rec || rec->GetState() == 0 || rec->GetState() == 3)
            return;
        if (!cloud) {
            v->SetAttribSelect(0);
            return;
        }
        const float value = v->color.GetValueF();
        if (!(value > 0.0f) || value > 1e20f) {
            v->SetAttribSelect(0);
            return;
        }
        GPointDouble mean;
        if (cloud->GetPointAvr(*v, std::sqrt(value / 2.0), mean, nullptr) <= 0)
            v->SetAttribSelect(0);
    });
}

void GPolyhedron::DevFreezeEmptyTriangles(GPolyhedron& mesh)
{
    // Each triangle reads its own record and its corners' selection and
    // writes only its own flag: the triangles are spread over the workers.
    VtnParallelSlices(
        mesh.m_Triangles.GetCount(),
        [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) {
                GTriangle1* t = mesh.m_Triangles.GetAt(i);
                const RemeshDevTriData* r = RemeshDevTriData::Of(t);
                if ((!r || r->m_Points.empty()) && !t->m_Vertex[0]->GetAttribSelect() &&
                    !t->m_Vertex[1]->GetAttribSelect() && !t->m_Vertex[2]->GetAttribSelect())
                    t->SetLowBit(0, 0);
            }
        },
        kSlice);
}

void GPolyhedron::DevMarkBorderVertices(GPolyhedron& mesh)
{
    // The bits are cleared and the free edges found on the workers; the
    // border vertices are then marked in table order, so that the last
    // triangle with a free edge at a vertex stays its triangle link.
    const std::size_t nt = mesh.m_Triangles.GetCount();
    VtnParallelSlices(
        mesh.m_Vertices.GetCount(),
        [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i)
                mesh.m_Vertices.GetAt(i)->SetAttribBit3(0);
        },
        kSlice);
    std::vector<uint8_t> free(nt, 0);
    VtnParallelSlices(
        nt,
        [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) {
                const GTriangle1* t = mesh.m_Triangles.GetAt(i);
                free[i] = static_cast<uint8_t>((t->m_Neighbour[0] ? 0 : 1) | (t->m_Neighbour[1] ? 0 : 2) |
                                               (t->m_Neighbour[2] ? 0 : 4));
            }
        },
        kSlice);
    std::size_t i = 0;
    for (TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First(); i < nt; ++i, ++it) {
        if (!free[i])
            continue;
        GTriangle1* t = *it;
        for (long k = 0; k < 3; ++k)
            if (free[i] & (1u << k)) {
                t->m_Vertex[k]->SetAttribBit3(1);
                t->m_Vertex[k]->m_Triangle = t;
            }
    }
}

void GPolyhedron::DevApplyDeviation(GPolyhedron& mesh, short borderMode)
{
    EachOf(mesh.m_Vertices, [borderMode](GVertex1* v) {
        const RemeshDevVertexData* rec = VertexRecord(v);
        if (!rec || !v->GetAttribSelect() || v->color.GetValueF() <= 0.0f)
            return;
        if (borderMode == 0 && v->GetAttribBit3())
            return;
        v->x += rec->m_Dev[0];
        v->y += rec->m_Dev[1];
        v->z += rec->m_Dev[2];
    });
}

namespace {

// Distance of p to the plane of t (unit normal of its record).
double PlaneDistance(const GTriangle1& t, const RemeshDevTriData& r, const GPointDouble& p)
{
    const GVector3 n(r.m_Normal[0], r.m_Normal[1], r.m_Normal[2]);
    return std::fabs((p - *t.m_Vertex[0]) * n);
}

// What one chunk of the triangle table leaves of a pass's matches, in table
// order: the points of triangles near edges still to split (the next pass's
// reference) and the plane distances of the points of well-fitted triangles
// (the noise).
struct PassHarvest {
    std::vector<unsigned long> kept;
    std::vector<float> distances;
};

// The triangles' matches read in chunks, on the workers when the reference
// may be read side by side (a disk-backed cloud reads through one shared
// buffer); each record's point list is emptied by its reader. The caller
// goes through the chunks in order, so the kept points and the sum of the
// distances come out as from one walk of the table.
std::vector<PassHarvest> HarvestMatches(GPolyhedron& mesh, GCloud& compared, bool firstExtend, bool concurrent)
{
    const std::size_t nt = mesh.m_Triangles.GetCount();
    const std::size_t chunk = 4096;
    std::vector<PassHarvest> harvest((nt + chunk - 1) / chunk);
    std::atomic<bool> noMemory{false};
    auto readChunk = [&](PassHarvest& h, std::size_t begin, std::size_t end) {
        TableCursor<GTriangle1> cursor(mesh.m_Triangles, begin, end);
        while (GTriangle1* t = cursor.Next()) {
            RemeshDevTriData* r = RemeshDevTriData::Of(t);
            if (!r)
                continue;
            bool anyBorder = false, anySelected = false, anyNear = false, allFine = true;
            for (GVertex1* v : t->m_Vertex) {
                const RemeshDevVertexData* vr = VertexRecord(v);
                const uint32_t st = vr ? vr->GetState() : 0;
                anyBorder |= v->GetAttribBit3() != 0;
                anySelected |= v->GetAttribSelect() != 0;
                anyNear |= st == 3;
                allFine &= st == 1;
            }
            if ((firstExtend && anyBorder) || (anySelected && anyNear))
                h.kept.insert(h.kept.end(), r->m_Points.begin(), r->m_Points.end());
            if (allFine)
                for (unsigned long idx : r->m_Points)
                    h.distances.push_back(static_cast<float>(PlaneDistance(*t, *r, compared.GetPoint(idx))));
            r->m_Points.clear();
        }
    };
    auto readChunks = [&](std::size_t a, std::size_t b) {
        for (std::size_t c = a; c < b; ++c) {
            try {
                readChunk(harvest[c], c * chunk, std::min(nt, (c + 1) * chunk));
            } catch (const std::bad_alloc&) {
                // The lists' growth; anything else (a disk-backed cloud's
                // read, on the calling thread) goes on as it is.
                noMemory = true;
            }
        }
    };
    if (concurrent)
        VtnParallelSlices(harvest.size(), readChunks, 1);
    else
        readChunks(0, harvest.size());
    if (noMemory)
        throw E_NotEnoughMemory();
    return harvest;
}

}  // namespace

GPolyhedron* GPolyhedron::RemeshRefineDev(float maxDev, float minSize, long maxTriangles, short borderMode,
                                          short localReorg, GCloud* reference, Thermometer* thermo,
                                          float tolerance) const
{
    // A runaway refinement (minimum size 0 and no effective triangle limit)
    // stops after this many passes without a reference.
    const long passLimit = 64;
    GCloud collected, borderMatches, ownReference;
    GCloud* workRef = reference ? reference : &ownReference;
    std::unique_ptr<GCloud> refCopy;

    std::unique_ptr<GPolyhedron> result(new GPolyhedron(*this));
    EachOf(result->m_Triangles, [](GTriangle1* t) { t->SetLowBit(0, 1); });
    // A reference far denser than the mesh would leave most of its points
    // to a few coarse triangles: subdivide first, to about one vertex per
    // thousand points.
    if (reference && result->m_Vertices.GetCount() > 0) {
        const unsigned long thousands = reference->GetNumber() / 1000;
        if (reference->GetNumber() / result->m_Vertices.GetCount() > 1000 && thousands > 0) {
            const double s = std::sqrt(6.5 * result->GetSurface() / static_cast<double>(thousands));
            result->SubdivisPoly(static_cast<float>(s), borderMode, 0.0f, nullptr, nullptr);
        }
    }
    const double L = result->MeanEdgeLength();
    TableCluster store(sizeof(RemeshDevVertexData), 2000);
    const bool extend = borderMode == 2 && reference;

    try {
        // Preparation: which vertices still need work.
        const bool hadStruct = reference && reference->OptimStructGet() != nullptr;
        if (reference)
            reference->OptimStructEnable(1);
        DevUpdateTriangleData(*result);
        DevUpdateVertexNormals(*result);
        DevMarkEdges(*result, borderMode, maxDev, minSize, maxTriangles, true, nullptr);
        DevAttachVertexData(*result, store, 1);
        DevClassifyVertices(*result, true);
        DevFilterVertices(*result, reference);
        if (reference && !hadStruct)
            reference->OptimStructDisable();
        ReleaseWork(*result);
    } catch (...) {
        ReleaseWork(*result);
        throw;
    }

    for (long N = 0; (N < 8 || workRef->GetNumber() == 0) && N < passLimit;) {
        try {
            ReleaseWork(*result);
            {
                auto sub = RemeshSupport::SubRange(thermo, (N == 2 || N == 3) ? 0.02f : 0.01f);
                Smoothing(*result, 1.0f, 2, 1, 0.0, localReorg ? 3 : 1, localReorg ? 0.1 : 0.5, sub.get(), 61.0f,
                          60.0f);
            }
            DevUpdateTriangleData(*result);
            DevMarkBorderVertices(*result);
            DevAttachVertexData(*result, store, 1);
            if (tolerance == 0.0f)
                tolerance = static_cast<float>(L);

            const bool firstExtend = N == 0 && extend;
            GCloud* compared = firstExtend ? reference : workRef;
            if (compared->GetNumber() > 0) {
                const RemeshJob::Timer comparisonTime;
                // Over the bounding box whatever the number of workers: the
                // cells, and so the ties of the queries, stay the same. Only
                // the cells within the tolerance of a reference point are
                // built (the later passes compare a few points), on the
                // workers, before the comparison tasks query them.
                GTriangle1SearchOctree::AttachOverBox(*result, true);
                if (auto* octree = dynamic_cast<GTriangle1SearchOctree*>(result->m_Search))
                    octree->BuildPendingCellsNear(
                        compared->GetNumber(), [&](size_t i) { return GPointDouble(compared->GetPoint(i)); },
                        tolerance, compared->m_OnDisk == 0);
                RemeshJob job;
                job.m_Mesh = result.get();
                job.m_Reference = compared;
                job.m_Search = result->m_Search;
                job.m_Restrict = !firstExtend;
                job.m_Tolerance = tolerance;
                job.m_BorderOut = firstExtend ? &borderMatches : nullptr;
                auto sub = RemeshSupport::SubRange(thermo, N < 4 ? 0.1f : (N == 4 ? 0.05f : 0.01f));
                job.m_Thermo = sub.get();
                try {
                    job.Run();
                } catch (...) {
                    result->OptimStruct(0, 2, nullptr);
                    throw;
                }
                result->OptimStruct(0, 2, nullptr);
            } else {
                EachOf(result->m_Vertices, [](GVertex1* v) { v->color.SetValue(0.0f); });
            }
            DevApplyDeviation(*result, borderMode);
            DevFreezeEmptyTriangles(*result);

            DevUpdateTriangleData(*result);
            DevUpdateVertexNormals(*result);
            DevMarkEdges(*result, borderMode, maxDev, minSize, maxTriangles, true, nullptr);
            DevClassifyVertices(*result, false);

            // The points near edges still to split stay as the reference of
            // the next pass; well-fitted triangles measure the noise.
            double S = 0.0;
            unsigned long C = 0;
            collected.Empty();
            {
                const std::vector<PassHarvest> harvest =
                    HarvestMatches(*result, *compared, firstExtend, compared->m_OnDisk == 0);
                for (const PassHarvest& h : harvest) {
                    for (unsigned long idx : h.kept)
                        collected.AddPointInMemory(compared->GetPoint(idx));
                    for (float d : h.distances)
                        S += d;
                    C += static_cast<unsigned long>(h.distances.size());
                }
            }
            if (workRef != &ownReference)
                workRef = &ownReference;
            GCloud::Swap(ownReference, collected);
            collected.Empty();
            ReleaseWork(*result);

            if (firstExtend && borderMatches.GetNumber() > 0) {
                char error[200] = "";
                const long status = Tolerance3DMesh(borderMatches, tolerance / 10.0f, tolerance, tolerance, 0, 2, 0, 0,
                                                    2, *result, nullptr, error);
                if (status == 2) {
                    result.reset(new GPolyhedron(*this));
                    EachOf(result->m_Triangles, [](GTriangle1* t) { t->SetLowBit(0, 1); });
                } else {
                    ownReference += borderMatches;
                }
                borderMatches.Empty();
            }

            if (C > 100)
                tolerance = static_cast<float>((tolerance + 2.0 * S / C) / 3.0);
            {
                const float f = (N == 2 || N == 4) ? 0.02f : (N == 3 ? 0.06f : 0.01f);
                auto sub = RemeshSupport::SubRange(thermo, f);
                Smoothing(*result, 1.0f, 5, 2, C < 101 ? tolerance : S / C, localReorg ? 3 : -1, 0.1, sub.get(),
                          61.0f, 60.0f);
            }

            DevUpdateTriangleData(*result);
            DevUpdateVertexNormals(*result);
            if (DevMarkEdges(*result, borderMode, maxDev, minSize, maxTriangles, true, nullptr) == 0) {
                ReleaseWork(*result);
                break;
            }
            DevAttachVertexData(*result, store, 1);
            DevClassifyVertices(*result, false);
            DevFilterVertices(*result, nullptr);
            DevSplitEdges(*result, borderMode, maxDev, nullptr);
            ReleaseWork(*result);
            ++N;
        } catch (const E_Escape&) {
            ReleaseWork(*result);
            throw;
        } catch (const E_NotEnoughMemory&) {
            // A mesh cut short by a lack of memory is no result to hand back.
            ReleaseWork(*result);
            throw;
        } catch (...) {
            ReleaseWork(*result);
            result->OptimStruct(0, 2, nullptr);
            if (!RemeshSupport::RepairByFusion(*result))
                return result.release();
            ++N;
        }
    }

    EachOf(result->m_Vertices, [](GVertex1* v) { v->SetAttribSelect(1); });
    EachOf(result->m_Triangles, [](GTriangle1* t) { t->SetLowBit(0, 1); });
    if (localReorg && result->m_Triangles.GetCount() > 0) {
        TableIteratorOf<GTriangle1> first(&result->m_Triangles, 0);
        TableIteratorOf<GTriangle1> last(&result->m_Triangles, result->m_Triangles.GetCount() - 1);
        Reorganise(first, last, 1, 3, 0.1, nullptr, thermo);
    }
    return result.release();
}

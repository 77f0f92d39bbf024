// Mesh smoothing: Loop's vertex weights on the selected interior vertices,
// on all coordinates or along the vertex normals within a movement limit,
// with folded-triangle repair and optional swap reorganisation after each
// iteration.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshedit/ReorgRing.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/meshedit/SmoothCreases.h"
#include "core/meshedit/SmoothVertexData.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"

namespace {

// Loop's vertex weight 5/8 - (3/8 + cos(2 pi / n) / 4)^2 in single
// precision, tabulated for the usual valences.
float LoopAlpha(unsigned long n)
{
    static const float table[] = {0.5625f,    0.484375f,  0.420466f, 0.375f,     0.343174f,
                                  0.320542f, 0.304065f, 0.291778f, 0.282408f, 0.27512f};
    if (n >= 3 && n <= 12)
        return table[n - 3];
    if (n < 3)
        return 0.5625f;
    const float c = 0.375f + std::cos(6.2831855f / static_cast<float>(n)) / 4.0f;
    return 0.625f - c * c;
}

GVector3 ToVector(const float v[3])
{
    return GVector3(v[0], v[1], v[2]);
}

void Store(float out[3], const GVector3& v)
{
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

GPointDouble RingCentroid(const SmoothVertexData& d)
{
    GPointDouble c;
    const unsigned long n = d.m_Vertices.m_Count;
    for (unsigned long k = 0; k < n; ++k) {
        const GVertex1* w = d.m_Vertices.GetAt(k);
        c.x += w->x;
        c.y += w->y;
        c.z += w->z;
    }
    if (n)
        c *= 1.0 / static_cast<double>(n);
    return c;
}

void SmoothingReorganise(GPolyhedron& mesh, long budget, double paralTol, unsigned int remaining,
                         ThermProgress* progress);

}  // namespace


GVector3 GPolyhedron::LoopDisplacement(const GPointDouble& p, const GPointDouble& c, unsigned long n, float x)
{
    float k = x;
    if (x == 0.0f)
        k = LoopAlpha(n);
    else if (x < 0.0f)
        k = LoopAlpha(n) * -x;
    return (c - p) * static_cast<double>(k);
}

void GPolyhedron::Smoothing(GPolyhedron& mesh, float weight, unsigned int nbIter, long mode, double maxMove,
                            long reorgBudget, double paralTol, Thermometer* thermo, float angleSmooth,
                            float angleSharp)
{
    weight = std::clamp(weight, 0.0f, 1.0f);
    GTriangle1Search* search = static_cast<GTriangle1Search*>(mesh.OptimStruct(2, 1, nullptr));
    bool rebuildSearch = false;
    const unsigned long nv = mesh.m_Vertices.GetCount();
    const unsigned long nt = mesh.m_Triangles.GetCount();
    ThermProgress progress(thermo, VtnString("Smoothing the polyhedron..."),
                           static_cast<unsigned int>(nbIter * (nv + nt)));
    std::vector<GVertex1*> records;
    std::unordered_set<GTriangle1*> outOfSearch;

    auto release = [&]() {
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            if (!t->m_Link)
                continue;
            delete ReorgTriData::Of(t);
            t->m_Link = nullptr;
            t->m_Normal[0] = t->m_Normal[1] = t->m_Normal[2] = 0;
        }
        if (search)
            for (GTriangle1* t : outOfSearch)
                search->Insert(t);
        for (GVertex1* v : records)
            if (v->m_WorkPtr) {
                SmoothVertexData::Release(v);
                v->NormalCompressedReset();
            }
        if (rebuildSearch)
            mesh.OptimStruct(1, 1, nullptr);
    };

    try {
        bool all = nv > 0;
        for (unsigned long i = 0; i < nv; ++i) {
            GVertex1* v = mesh.m_Vertices.GetAt(i);
            if (v->GetAttribSelect()) {
                SmoothVertexData::Init(v);
                records.push_back(v);
            } else {
                all = false;
            }
        }
        if (all && search) {
            mesh.OptimStruct(0, 1, nullptr);
            search = nullptr;
            rebuildSearch = true;
        }
        for (unsigned long i = 0; i < nt; ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            bool marked = false;
            for (long k = 0; k < 3; ++k) {
                GVertex1* v = t->m_Vertex[k];
                SmoothVertexData* d = SmoothVertexData::Of(v);
                if (!t->m_Neighbour[k]) {
                    // Vertices on a free border never move.
                    if (d)
                        SmoothVertexData::Release(v);
                    continue;
                }
                if (!v->GetAttribSelect())
                    continue;
                marked = true;
                if (d) {
                    d->m_Flags |= SmoothVertexData::HasTriangle;
                    d->m_Triangles.RecordNewElm_I(t->m_Neighbour[k]);
                    d->m_Vertices.RecordNewElm_I(t->m_Vertex[(k + 1) % 3]);
                }
            }
            if (marked) {
                t->m_Link = new ReorgTriData;
                if (search) {
                    search->Remove(t);
                    outOfSearch.insert(t);
                }
            }
        }
        for (GVertex1* v : records)
            if (SmoothVertexData* d = SmoothVertexData::Of(v); d && !(d->m_Flags & SmoothVertexData::HasTriangle))
                SmoothVertexData::Release(v);

        if (angleSmooth < angleSharp)
            RefineSmoothingCreases(mesh, angleSmooth, angleSharp, records, search, outOfSearch, progress);

        for (unsigned int iter = 0; iter < nbIter; ++iter) {
            const long b = std::max(reorgBudget, 0L);
            progress.RecalculateRatio(static_cast<unsigned int>((b * 72 + 8) * (nbIter - iter)));
            progress.Progress(1.0, 2);
            if (mode == 2) {
                for (GVertex1* v : records) {
                    SmoothVertexData* d = SmoothVertexData::Of(v);
                    if (!d)
                        continue;
                    GVector3 n;
                    for (unsigned long k = 0; k < d->m_Triangles.m_Count; ++k)
                        n += d->m_Triangles.GetAt(k)->GetNormal(0);
                    if (n.Norm() < Util1::NullThresholdGet())
                        n = GVector3();
                    else
                        n.SetNormed();
                    Store(d->m_Normal, n);
                }
            }
            progress.Progress(1.0, 2);
            for (GVertex1* v : records) {
                SmoothVertexData* d = SmoothVertexData::Of(v);
                if (!d)
                    continue;
                const GPointDouble c = RingCentroid(*d);
                const GPointDouble p(v->x, v->y, v->z);
                if (mode == 1) {
                    Store(d->m_Displacement, LoopDisplacement(p, c, d->m_Vertices.m_Count, -weight));
                } else if (mode == 2) {
                    const GVector3 n = ToVector(d->m_Normal);
                    const GVector3 full = LoopDisplacement(p, c, d->m_Vertices.m_Count, -weight / 2.0f);
                    Store(d->m_Displacement, n * (full * n));
                }
            }
            progress.Progress(1.0, 2);
            if (mode == 1) {
                for (GVertex1* v : records)
                    if (const SmoothVertexData* d = SmoothVertexData::Of(v)) {
                        v->x += d->m_Displacement[0];
                        v->y += d->m_Displacement[1];
                        v->z += d->m_Displacement[2];
                    }
            }
            progress.Progress(1.0, 2);
            if (mode == 2) {
                std::vector<GPointDouble> moved(records.size());
                for (size_t r = 0; r < records.size(); ++r) {
                    GVertex1* v = records[r];
                    const SmoothVertexData* d = SmoothVertexData::Of(v);
                    moved[r] = GPointDouble(v->x, v->y, v->z);
                    if (!d)
                        continue;
                    GVector3 m;
                    const unsigned long n = d->m_Vertices.m_Count;
                    for (unsigned long k = 0; k < n; ++k)
                        if (const SmoothVertexData* dw = SmoothVertexData::Of(d->m_Vertices.GetAt(k)))
                            m += ToVector(dw->m_Displacement);
                    if (n)
                        m *= 1.0 / static_cast<double>(n);
                    const GVector3 normal = ToVector(d->m_Normal);
                    const GVector3 mn = normal * (m * normal);
                    GPointDouble target = moved[r] + ToVector(d->m_Displacement) - mn;
                    const GVector3 fromOrigin = target - d->m_Origin;
                    const double dist = fromOrigin.Norm();
                    if (dist > maxMove)
                        target = d->m_Origin + fromOrigin * (dist > 0.0 ? maxMove / dist : 0.0);
                    moved[r] = target;
                }
                for (size_t r = 0; r < records.size(); ++r)
                    if (SmoothVertexData::Of(records[r])) {
                        records[r]->x = moved[r].x;
                        records[r]->y = moved[r].y;
                        records[r]->z = moved[r].z;
                    }
            }
            progress.Progress(1.0, 2);
            // Fresh directions and unit normals for the moved triangles.
            std::vector<GTriangle1*> withRecord;
            for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
                GTriangle1* t = mesh.m_Triangles.GetAt(i);
                if (ReorgTriData* r = ReorgTriData::Of(t)) {
                    r->m_Flags &= ~ReorgTriData::UnitNormal;
                    withRecord.push_back(t);
                }
            }
            progress.Progress(1.0, 2);
            for (GTriangle1* t : withRecord) {
                ReorgTriData* r = ReorgTriData::Of(t);
                r->InitGeometry(t, true);
                r->m_Value[0] = r->m_Value[1] = r->m_Value[2] = 0.0f;
            }
            progress.Progress(1.0, 2);
            for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
                GTriangle1* t = mesh.m_Triangles.GetAt(i);
                if (t->m_Link)
                    CorrectFacetOrientation(*t, 1, 0);
            }
            progress.Progress(1.0, 2);
            if (reorgBudget >= 0)
                SmoothingReorganise(mesh, reorgBudget, paralTol, nbIter - iter, &progress);
        }
        release();
    } catch (...) {
        release();
        throw;
    }
}

namespace {

// The swap search after a smoothing step, from the triangles whose largest
// edge value stands out.
void SmoothingReorganise(GPolyhedron& mesh, long budget, double paralTol, unsigned int remaining,
                         ThermProgress* progress)
{
    std::vector<GTriangle1*> withRecord;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        if (mesh.m_Triangles.GetAt(i)->m_Link)
            withRecord.push_back(mesh.m_Triangles.GetAt(i));
    const unsigned long nt = mesh.m_Triangles.GetCount();
    progress->RecalculateRatio(static_cast<unsigned int>(nt * remaining + nt * (remaining - 1) / 10));
    for (GTriangle1* t : withRecord) {
        ReorgTriData::Of(t)->FillMissingValues(t);
    }
    // Only the triangles whose largest edge value stands out start a search.
    auto largest = [](const ReorgTriData* r) { return std::max({r->m_Value[0], r->m_Value[1], r->m_Value[2]}); };
    double running = 0.0, high = 0.0;
    unsigned long seen = 0, highCount = 0;
    for (GTriangle1* t : withRecord) {
        const float m = largest(ReorgTriData::Of(t));
        ++seen;
        running += m;
        if (m > running / static_cast<double>(seen)) {
            high += m;
            ++highCount;
        }
    }
    float threshold = highCount ? static_cast<float>(high / static_cast<double>(highCount)) : 0.0f;
    if (threshold > 0.2f)
        threshold = 0.2f;
    for (GTriangle1* t : withRecord) {
        progress->Progress(1.0, 2);
        ReorgTriData* r = ReorgTriData::Of(t);
        if (!r || largest(r) < threshold)
            continue;
        ReorgRing* ring = ReorgRing::Init(t);
        try {
            GPolyhedron::ReorgExplore(ring, 0.0, budget, 0, paralTol);
        } catch (...) {
            ReorgRing::Release(ring);
            throw;
        }
        ReorgRing::Release(ring);
    }
}

}  // namespace

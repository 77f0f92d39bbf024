// The entry points of the multi-entity best fit: preparation, computation
// of the types 0 and 2, and release.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/measure/Matrix3x4BestFit.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GComp.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnSteadyClock.h"
#include "core/runtime/VtnThreadQueue.h"

namespace {

enum Kind { NotSupported = -1, CloudKind = 0, LineKind = 1, MeshKind = 2, SurfKind = 3 };

// The casts are tried in order and the first match wins, so a class deriving from two of these
// types takes the earlier kind. A null pointer fails all four casts and yields NotSupported.
Kind KindOf(GComp* e)
{
    if (dynamic_cast<GCloud*>(e))
        return CloudKind;
    if (dynamic_cast<GMultiLine*>(e))
        return LineKind;
    if (dynamic_cast<GPolyhedron*>(e))
        return MeshKind;
    if (dynamic_cast<GSurf*>(e))
        return SurfKind;
    return NotSupported;
}

bool IsMeshLike(GComp* e)
{
    const Kind k = KindOf(e);
    return k == MeshKind || k == SurfKind;
}

// Unknown types fall back to 0, and so does type 1 on two entities, where the graph would have a
// single pair. Callers normalise before testing the probe radius, so type 1 with two entities and
// a radius is judged as type 0, while with three or more it is refused.
long NormaliseType(long type, unsigned long n)
{
    if (type != 0 && type != 1 && type != 2)
        type = 0;
    if (type == 1 && n == 2)
        type = 0;
    return type;
}

// BestFitCompute takes a table without matrices as the sign of an unprepared list, so failures
// that clear it leave the caller able to start again.
void ClearMatrices(TableSimpleOf<Matrix3x4>& m)
{
    m.DeleteAll();
    m.Empty();
}

// The same entity twice would make two tasks race on one attachment and the
// release free it twice.
bool HasDuplicate(const TableSimpleOf<GComp>& list)
{
    std::set<GComp*> seen;
    for (unsigned long i = 0; i < list.m_Count; ++i)
        if (!seen.insert(list[i]).second)
            return true;
    return false;
}

// Casts the const away and reorders the caller's own list, which needs at least two entries.
// Whoever swaps must swap back on each way out, or the caller finds its entities exchanged.
void SwapEntries(const TableSimpleOf<GComp>& list)
{
    auto& l = const_cast<TableSimpleOf<GComp>&>(list);
    std::swap(l[0], l[1]);
}

}  // namespace

// ---------------------------------------------------------------- helpers

void Matrix3x4BestFit::Densify(const GMultiLine& line, GCloud& cloud)
{
    const unsigned long n = line.GetNumber();
    if (n == 0)
        return;
    // One vertex makes no segment, so the loop below would yield nothing to search.
    if (n == 1) {
        cloud.AddPointInMemory(GPointDouble(*line.GetVertex(0)));
        return;
    }
    GPointDouble lo, hi;
    line.GetBoundingBox(lo, hi);
    const double step = GPointDouble::Distance(lo, hi) / 200.0;
    // A closed polyline repeats its first vertex last: that vertex and the
    // closing segment add nothing more.
    for (unsigned long i = 1; i < n; ++i) {
        const GPointDouble a(*line.GetVertex(i - 1)), b(*line.GetVertex(i));
        const double len = GPointDouble::Distance(a, b);
        // Repeated vertices have length zero and would give m = 0 as divisor. Skipping them loses
        // no point, because the next segment starts at the same place. The negated tests also
        // catch NaN.
        if (!(len > 0) || !(step > 0))
            continue;
        // Rounding up keeps the gap at or below step. With a diagonal of 100, step is 0.5; a
        // segment of length 1.2 gets m = 3 and points at 0, 0.4 and 0.8. Its end is left out
        // because the next segment begins there, and the last vertex of an open line is added
        // after the loop.
        const long m = long(std::ceil(len / step));
        for (long k = 0; k < m; ++k)
            cloud.AddPointInMemory(GPointDouble((a.x * double(m - k) + b.x * double(k)) / double(m),
                                                (a.y * double(m - k) + b.y * double(k)) / double(m),
                                                (a.z * double(m - k) + b.z * double(k)) / double(m)));
    }
    if (!line.IsClosed())
        cloud.AddPointInMemory(GPointDouble(*line.GetVertex(n - 1)));
}

// Picks the cell size from the cloud's extent and density, never below spacing, then builds the
// table and its leaf normals. The attachment set at the end is what Release later recognises as
// the preparation's own work.
void Matrix3x4BestFit::MakeNormalTable(GCloud& cloud, float spacing)
{
    const GPointDouble L = cloud.m_Header.GetLowerPoint(), U = cloud.m_Header.GetUpperPoint();
    const double E = cloud.m_Header.GetMaxDimension();
    const double diag2 = GPointDouble::DistSquare(L, U);
    // With E the longest side, this is the diagonal of the other two. Rounding can push the
    // difference just below zero for a straight cloud, hence the max.
    const double q = std::sqrt(std::max(0.0, diag2 - E * E));
    const double s = std::sqrt(E * q);
    // A box of 16 x 9 x 0 gives E = 16, q = 9 and s = 12; 10000 points give c = 30 and a cell of
    // 0.4, which a spacing of 0.5 would raise to 0.5. The clamp holds c at 5 for sparse clouds and
    // at 70 for dense ones. For a straight cloud s is 0 and spacing decides.
    int c = int(std::sqrt(double(cloud.GetNumber())) * 0.3);
    c = std::clamp(c, 5, 70);
    double cell = s / c;
    if (double(spacing) > cell)
        cell = spacing;
    cloud.NormalTableCreate(float(cell));
    CloudOctree* t = cloud.NormalTableGet();
    if (t && t->m_Root) {
        VoxOcUtil3D::NodeClearVisited(t->m_Root);
        t->ComputeLeafNormals(t->m_Root, t->m_Centre, t->m_Edge, 1);
    }
    cloud.m_Attachment = t;
}

// The budget grows with the time already spent, above a floor for each mode. After 300 ms the
// answers are 500 for the default, 2000 for mode 1 and 8000 for mode 2; after 3000 ms they are
// 3000, 6000 and 12000.
int Matrix3x4BestFit::Budget(int64_t elapsedMs, long timeMode)
{
    const int64_t e = std::max<int64_t>(elapsedMs, 500);
    if (timeMode == 1)
        return int(2 * std::max<int64_t>(e, 1000));
    if (timeMode == 2)
        return int(4 * std::max<int64_t>(e, 2000));
    return int(e);
}

// Undoes the preparation by kind. Attachments are cast unchecked, so the entity must carry nothing
// but what the preparation put there. Null attachments are skipped, which lets this run on a
// half-prepared list and again on a released one.
void Matrix3x4BestFit::Release(GComp* entity)
{
    auto releaseMesh = [](GPolyhedron* mesh) {
        auto* data = static_cast<MeshData*>(mesh->m_Attachment);
        if (!data)
            return;
        delete data->m_Search;
        if (data->m_SampleCloud) {
            // The attachment is a second pointer to the cloud's own normal table, so it is cleared
            // and not deleted.
            data->m_SampleCloud->m_Attachment = nullptr;
            delete data->m_SampleCloud;
        }
        delete data;
        mesh->m_Attachment = nullptr;
    };
    switch (KindOf(entity)) {
    case CloudKind: {
        auto* cloud = static_cast<GCloud*>(dynamic_cast<GCloud*>(entity));
        // A cloud that came with its own normal table was left without an attachment by Init::Run,
        // so its table fails this test and survives.
        if (cloud->m_Attachment && cloud->m_Attachment == cloud->NormalTableGet()) {
            cloud->NormalTableDelete();
            cloud->m_Attachment = nullptr;
        }
        break;
    }
    case MeshKind:
        releaseMesh(dynamic_cast<GPolyhedron*>(entity));
        break;
    case SurfKind: {
        auto* mesh = static_cast<GPolyhedron*>(entity->m_Attachment);
        entity->m_Attachment = nullptr;
        if (mesh) {
            // The compound mesh carries the MeshData in its own attachment, so that has to go
            // before the mesh itself.
            releaseMesh(mesh);
            delete mesh;
        }
        break;
    }
    case LineKind: {
        auto* cloud = static_cast<GCloud*>(entity->m_Attachment);
        entity->m_Attachment = nullptr;
        if (cloud) {
            cloud->m_Attachment = nullptr;
            delete cloud;
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- Init task

Matrix3x4BestFit::Init::Init(GComp* entity, long index, long type, long referenceOnly, float meshStep, float spacing,
                             float fraction, Thermometer* parent)
    : VtnThreadFunc(fraction, parent), m_Entity(entity), m_Index(index), m_Type(type), m_ReferenceOnly(referenceOnly),
      m_MeshStep(meshStep), m_Spacing(spacing)
{
}

// Works on one entity and writes to that entity's attachment alone, which is why the tasks can run
// side by side without a lock; the list must hold no duplicates for this to be true.
void Matrix3x4BestFit::Init::Run()
{
    ThermProgress progress(m_SubThermometer, VtnString(""), 1);
    progress.Progress(1, 2);
    GPolyhedron* mesh = nullptr;
    GCloud* sample = nullptr;
    switch (KindOf(m_Entity)) {
    case SurfKind:
        // BestFitInit has already built this compound mesh and attached it before the tasks start.
        mesh = static_cast<GPolyhedron*>(m_Entity->m_Attachment);
        break;
    case MeshKind:
        mesh = dynamic_cast<GPolyhedron*>(m_Entity);
        break;
    case LineKind: {
        sample = new GCloud(0);
        // Attached before it is filled, so that Release can find it if Densify throws.
        m_Entity->m_Attachment = sample;
        Densify(*dynamic_cast<GMultiLine*>(m_Entity), *sample);
        break;
    }
    case CloudKind: {
        auto* cloud = dynamic_cast<GCloud*>(m_Entity);
        // An existing normal table is used as it is. With no attachment to mark it, such a cloud
        // counts as neither prepared nor unprepared in BestFitCompute.
        if (cloud->NormalTableGetSize() != 0)
            return;
        sample = cloud;
        break;
    }
    default:
        return;
    }
    if (mesh) {
        auto* data = new MeshData;
        mesh->m_Attachment = data;
        data->m_Search = new GTriangle1SearchOctree(mesh, nullptr);
        // For types 0 and 2 entity 0 is the fixed reference: others look for counterparts on it
        // and it needs no samples of its own. The same holds for a lone mesh in second place,
        // which BestFitCompute swaps to the front. The null sample cloud then stands for a target.
        if ((m_Index == 0 && (m_Type == 0 || m_Type == 2)) || m_ReferenceOnly)
            return;
        data->m_SampleCloud = new GCloud(0);
        mesh->Sample(m_MeshStep, *data->m_SampleCloud);
        sample = data->m_SampleCloud;
    }
    if (sample)
        MakeNormalTable(*sample, m_Spacing);
}

// ---------------------------------------------------------------- Matrix3x4

long Matrix3x4::BestFitInit(const TableSimpleOf<GComp>& list, TableSimpleOf<Matrix3x4>& matrices, float& spacing,
                            float probeRadius, long type, Thermometer* progressParent)
{
    const unsigned long n = list.m_Count;
    ThermProgress progress(progressParent, VtnString("Initialising best fit..."), unsigned(n + 2));
    type = NormaliseType(type, n);
    if (n < 2)
        return 2;
    if (probeRadius != 0.0f && (type == 1 || !IsMeshLike(list[0])))
        return 2;
    if (HasDuplicate(list))
        return 2;
    long result = 0;
    // Queue and tasks are declared outside the try so that both outlive it: the handler still has
    // to wait for tasks the queue holds by plain pointer.
    VtnThreadQueue queue;
    std::vector<std::unique_ptr<Matrix3x4BestFit::Init>> tasks;
    try {
        // A table of exactly n matrices is kept as the starting positions; with another count it
        // is refilled with new ones below.
        if (matrices.m_Count != n)
            ClearMatrices(matrices);
        for (unsigned long i = 0; i < n; ++i) {
            // An attachment already present would be overwritten here and later freed by Release
            // as if it were the preparation's, so the list is refused before anything is attached.
            if (list[i]->m_Attachment || KindOf(list[i]) == NotSupported) {
                ClearMatrices(matrices);
                return 2;
            }
        }
        while (matrices.m_Count < n)
            matrices.RecordNewElm_I(new Matrix3x4);

        // This cloud serves to measure the extent, from which the default spacing and the mesh
        // step are derived.
        GCloud merged(0);
        for (unsigned long i = 0; i < n; ++i) {
            GComp* e = list[i];
            switch (KindOf(e)) {
            case CloudKind:
                merged += *dynamic_cast<GCloud*>(e);
                break;
            case MeshKind:
                dynamic_cast<GPolyhedron*>(e)->Sample(0.0f, merged);
                break;
            case SurfKind: {
                TableSimpleOf<GPolyhedron> meshes = dynamic_cast<GSurf*>(e)->GetPolyTable(1);
                auto* compound = new GPolyhedron;
                // Attached before it is filled, so the handler's BestFitEnd can free it if a later
                // step throws.
                e->m_Attachment = compound;
                compound->AddCompound(meshes, 0, nullptr);
                meshes.DeleteAll();
                compound->Sample(0.0f, merged);
                break;
            }
            case LineKind:
                merged += *dynamic_cast<GMultiLine*>(e);
                break;
            default:
                break;
            }
        }
        progress.Progress(1, 2);
        // Noise out of the merged cloud. The split answers 2 below two points
        // and 1 without its octree, leaving its outputs unset: the merged
        // cloud is then kept as it is.
        merged.NoiseReductionInit(nullptr);
        GCloud* kept = nullptr;
        GCloud* noise = nullptr;
        const long split = merged.NoiseReductionSplit(5, kept, noise);
        // After the swap kept holds the unfiltered points, and deleting it frees those. An empty
        // result is not taken over, since it would leave no extent to measure.
        if (split == 0 && kept && kept->GetNumber() > 0)
            GCloud::Swap(merged, *kept);
        delete kept;
        delete noise;
        progress.Progress(1, 2);
        const double extent = merged.m_Header.GetMaxDimension();
        // With an extent of 250, a spacing of 0 and a probe radius of -3, this gives 2.5 + 3 =
        // 5.5. The sign of the radius plays no part in the widening.
        if (spacing == 0.0f)
            spacing = float(extent / 100.0);
        spacing += std::fabs(probeRadius);

        // Mirrors the swap in BestFitCompute: a cloud followed by a mesh gives 1, because the mesh
        // will become the reference there; two meshes give 0, because the second one is sampled.
        long referenceOnly = 0;
        if (n == 2) {
            const Kind k0 = KindOf(list[0]), k1 = KindOf(list[1]);
            if (k1 == CloudKind && k0 == LineKind)
                referenceOnly = 1;
            else if (k1 == SurfKind || k1 == MeshKind)
                referenceOnly = (k0 == SurfKind || k0 == MeshKind) ? 0 : 1;
        }
        // Taken from the extent alone, so a caller's spacing or probe radius does not change how
        // densely meshes are sampled.
        const float meshStep = float(extent / 100.0);
        for (unsigned long j = 0; j < n; ++j) {
            tasks.emplace_back(new Matrix3x4BestFit::Init(list[j], long(j), type, referenceOnly, meshStep, spacing,
                                                          1.0f / float(n + 2), progressParent));
            queue.Submit(tasks.back().get());
        }
        queue.Wait(-1, 1);
    } catch (...) {
        // Tasks may still be writing attachments, so they are waited for before BestFitEnd frees
        // them.
        queue.Wait(-1, 0);
        result = 1;
        ClearMatrices(matrices);
        BestFitEnd(list);
    }
    return result;
}

long Matrix3x4::BestFitEnd(const TableSimpleOf<GComp>& list)
{
    try {
        for (unsigned long i = 0; i < list.m_Count; ++i)
            Matrix3x4BestFit::Release(list[i]);
    } catch (...) {
        return 1;
    }
    return 0;
}

long Matrix3x4::BestFitCompute(const TableSimpleOf<GComp>& list, TableSimpleOf<Matrix3x4>& matrices, float distance,
                               float probeRadius, long type, TableSimpleOf<GPointDouble>* targets,
                               TableSimpleOf<GPointDouble>* sources, long stepIndex, long timeMode,
                               Thermometer* progressParent, long attraction, float* deviations)
{
    using BF = Matrix3x4BestFit;
    // Taken before any preparation, so that the time budget further down also reflects the time
    // preparing took.
    const int64_t start = VtnSteadyClock::NowMs();
    const unsigned long n = list.m_Count;
    ThermProgress progress(progressParent, VtnString("Computing best fit..."), 13);
    type = NormaliseType(type, n);
    if (n < 2 || (probeRadius != 0.0f && type == 1))
        return 2;
    if (HasDuplicate(list))
        return 2;
    // An attachment rules out an unprepared list and a missing one rules out a prepared list. A
    // mixed list sets both flags and is refused.
    bool notUnprepared = false, notPrepared = false;
    for (unsigned long i = 0; i < n; ++i) {
        GComp* e = list[i];
        const Kind k = KindOf(e);
        if (k == NotSupported) {
            ClearMatrices(matrices);
            return 2;
        }
        // Such a cloud fits either state. If the list holds nothing else, the number of matrices
        // decides: n means prepared, 0 means unprepared.
        if (k == CloudKind && dynamic_cast<GCloud*>(e)->NormalTableGetSize() != 0)
            continue;
        if (e->m_Attachment)
            notUnprepared = true;
        else
            notPrepared = true;
    }
    const bool prepared = !notPrepared && matrices.m_Count == n;
    const bool unprepared = !notUnprepared && matrices.m_Count == 0;
    if (!prepared && !unprepared)
        return 2;
    // A single step works on the samples of a prepared list; on an
    // unprepared one there are no matrices to step from.
    if (stepIndex != 0 && !prepared)
        return 2;
    if (probeRadius != 0.0f && !IsMeshLike(list[0]))
        return 2;
    // The array holds 2n floats: the first n go to m_Rms and the next n to m_Mean, one per entity.
    if (deviations)
        std::fill(deviations, deviations + 2 * n, 0.0f);

    bool swapped = false;
    // Entity 0 is the one that stays and is searched, so the cloud is put before a line and the
    // mesh before anything that is not one. A non-zero probe radius never leads to a swap, because
    // list[0] has just been required to be mesh-like.
    if (n == 2) {
        const Kind k0 = KindOf(list[0]), k1 = KindOf(list[1]);
        if ((k1 == CloudKind && k0 == LineKind) || ((k1 == SurfKind || k1 == MeshKind) && !IsMeshLike(list[0]))) {
            swapped = true;
            SwapEntries(list);
            if (matrices.m_Count == 2)
                std::swap(matrices[0], matrices[1]);
        }
    }
    bool preparedHere = false;
    // A copy, because BestFitInit replaces a zero distance and adds the probe radius. On a
    // prepared list the caller's distance is used unchanged.
    float d = distance;
    if (unprepared) {
        Thermometer sub(0.2f, 1, progressParent);
        const long r = BestFitInit(list, matrices, d, probeRadius, type, progressParent ? &sub : nullptr);
        if (r != 0) {
            if (swapped)
                SwapEntries(list);
            return r;
        }
        preparedHere = true;
    }
    long result = 0;
    std::vector<Matrix3x4*> inverses;
    Matrix3x4 keptMatrix1, keptInverse1;
    try {
        progress.RecalculateRatio(800);
        for (unsigned long i = 0; i < n; ++i) {
            auto* inv = new Matrix3x4;
            inv->InitInverse(*matrices[i]);
            inverses.push_back(inv);
        }
        if (swapped) {
            // After the swap, index 1 is the caller's entity 0. Its start has to be saved now,
            // since the fit overwrites both matrices.
            keptMatrix1 = *matrices[1];
            keptInverse1 = *inverses[1];
        }
        BF::Context context;
        for (unsigned long i = 0; i < n; ++i) {
            context.m_Entities.push_back(list[i]);
            context.m_Matrices.push_back(matrices[i]);
        }
        context.m_Distance = d;
        context.m_ProbeRadius = probeRadius;
        context.m_Type = type;
        context.m_TargetsOut = targets;
        context.m_SourcesOut = sources;
        context.m_StepIndex = stepIndex;
        context.m_TimeMode = timeMode;
        context.m_Progress = progressParent;
        context.m_Attraction = attraction;
        context.m_Distance2 = double(d) * double(d);
        context.m_Inverses = inverses;
        for (unsigned long i = 0; i < n; ++i) {
            auto* record = new BF::Entity(list[i], matrices[i], inverses[i], long(i), &context);
            // Handed to the context before Bind, so that the record has an owner if Bind throws.
            context.m_Records.push_back(record);
            record->Bind();
            if (deviations) {
                // The deviation slots follow the caller's order, not the swap.
                const unsigned long slot = swapped ? 1 - i : i;
                record->m_Rms = &deviations[slot];
                record->m_Mean = &deviations[n + slot];
            }
        }
        if (type == 1) {
            BF::ComputeGraph(context, start, progressParent);
        } else {
            // The budget is shared evenly: 6000 ms over four entities leaves 2000 ms for each of
            // the three fits. n is at least 2 here, so the divisor is never zero.
            const int budget = BF::Budget(VtnSteadyClock::NowMs() - start, timeMode);
            const int each = budget / int(n - 1);
            // The constructor enters each cluster in the context's table, which owns it, so
            // nothing is deleted here. This one holds entity 0 and stays in place while the others
            // are fitted to it one by one.
            auto* reference = new BF::Cluster(context.m_Records[0], &context);
            for (unsigned long k = 1; k < n; ++k) {
                auto* cluster = new BF::Cluster(context.m_Records[k], &context);
                Thermometer sub(1.0f / float(n - 1), 0, progressParent);
                BF::FitClusters(&context, cluster, reference, each, progressParent ? &sub : nullptr);
            }
        }
    } catch (...) {
        result = 1;
    }
    // Runs after a failure too, so the caller's order is restored either way.
    if (swapped) {
        SwapEntries(list);
        if (matrices.m_Count == 2) {
            std::swap(matrices[0], matrices[1]);
            // The motion the computation gave the caller's entity 0 moves
            // entity 1 the other way; entity 0 goes back to its start.
            const Matrix3x4 D = *matrices[0] * keptInverse1;
            // If entity 0 started at the identity and was fitted by a shift of +3 in x, D is that
            // shift and Dinv is -3: entity 1 moves by -3 and the relative position is the one the
            // fit found.
            Matrix3x4 Dinv;
            Dinv.InitInverse(D);
            *matrices[0] = keptMatrix1;
            *matrices[1] = Dinv * *matrices[1];
        }
    }
    // The context, which shares these pointers, was destroyed at the end of the try block, so
    // nothing uses them any more.
    for (Matrix3x4* m : inverses)
        delete m;
    // A list the caller prepared stays prepared for further computations, such as single steps,
    // until the caller ends it.
    if (preparedHere)
        BestFitEnd(list);
    return result;
}

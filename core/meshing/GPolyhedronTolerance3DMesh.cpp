// Tolerance remeshing: the cloud points that lie farther from a mesh than a
// tolerance are added to it by surface point insertion, in passes, after a
// choice of the relevant points (within reach of the mesh, optionally a
// regular sampling, filtered by the border mode).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/VtnRecursVoro.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

namespace {

// Whether the vertex at corner k of t lies on a free border: one of t's
// edges at it is free, or some triangle around it has a free edge there.
bool VertexOnBorder(GTriangle1* t, long k)
{
    // Edge k runs from corner k to corner k+1, so the two edges meeting at corner k are k and (k +
    // 2) % 3: for corner 0, edges 0 and 2. A null neighbour on either settles the answer without
    // walking round the vertex.
    if (!t->m_Neighbour[k] || !t->m_Neighbour[(k + 2) % 3])
        return true;
    const long r = t->IsOnFreeBorder(static_cast<unsigned>(k));
    return r != 0 && r != 5;
}

// The point choice by border mode from the nearest feature: 0 keeps points
// away from free borders, 2 only points at them, 1 and 3 every point.
bool KeptByBorderMode(short borderMode, GTriangle1* t, long region)
{
    if (borderMode != 0 && borderMode != 2)
        return true;
    bool atBorder;
    // The region code is negative for neither edge nor corner, 0 to 2 for an edge and 3 upwards
    // for a corner: region 4 tests corner 1.
    if (region < 0)
        atBorder = false;
    else if (region <= 2)
        atBorder = t->m_Neighbour[region] == nullptr;
    else
        atBorder = VertexOnBorder(t, region - 3);
    return borderMode == 0 ? !atBorder : atBorder;
}

// Closes the cloud file on leaving the scope, also when an insertion throws.
struct CloudFileOpen {
    GCloud& cloud;
    explicit CloudFileOpen(GCloud& c) : cloud(c) { cloud.OpenCloudFile(); }
    ~CloudFileOpen() { cloud.CloseCloudFile(); }
};

}  // namespace

// Changes the mesh argument. Returns 0 when every pass ran, 1 when an exception was caught and the
// mesh was rebuilt through Fusion, and 2 when Fusion gave nothing back.
long GPolyhedron::Tolerance3DMesh(GCloud& cloud, float tolerance, float maxDistance, float borderLength,
                                  short repairFolds, short borderMode, short regularSampling, short /*reserved*/,
                                  unsigned short passes, GPolyhedron& mesh, Thermometer* thermometer,
                                  char* errorBuffer)
{
    const float minSquare = tolerance * tolerance;
    // The cap keeps the square within float range: a maxDistance of 1e20 would square to infinity,
    // while 1e15 squared is just the 1e30 used instead.
    const float maxSquare = maxDistance < 1e15f ? maxDistance * maxDistance : 1e30f;
    const double accuracy2 = static_cast<double>(Util1::AbsoluteAccuracyGet()) * Util1::AbsoluteAccuracyGet();
    GTriangle1Search* attached = nullptr;
    std::unique_ptr<GTriangle1SearchOctree> local;
    std::unique_ptr<CloudOctree> octree;
    try {
        ThermProgress steps(thermometer, VtnString("Choosing relevant points to remesh..."), 13);
        GTriangle1Search* search = static_cast<GTriangle1Search*>(mesh.OptimStruct(2, 1, nullptr));
        if (search) {
            // The mesh's own search structure is detached during the work; both the normal exit
            // and the catch block must put it back.
            attached = search;
            mesh.m_Search = nullptr;
        } else {
            // This structure is never attached to the mesh and dies with the function.
            local.reset(new GTriangle1SearchOctree());
            std::unique_ptr<Thermometer> sub(thermometer ? new Thermometer(0.05f, 0, thermometer) : nullptr);
            local->Build(&mesh, sub.get(), 1, nullptr);
            search = local.get();
        }
        const long depth = static_cast<long>(VtnRecursVoro::Limit(6));
        auto offer = [&](const GPointDouble& p) {
            GVertex1 v(p);
            mesh.AddPointVoro3D(depth, v, minSquare, maxSquare, borderLength, search, borderMode, repairFolds,
                                nullptr, 2, 0.0f);
        };

        // Points on disk are all offered in file order, without the octree, the sampling or the
        // filter below, so regularSampling has no effect here.
        if (cloud.m_OnDisk) {
            const unsigned long count = cloud.GetNumber();
            steps.RecalculateRatio(static_cast<unsigned int>(passes * count));
            CloudFileOpen open(cloud);
            for (unsigned short pass = 0; pass < passes; ++pass)
                for (unsigned long i = 0; i < count; ++i) {
                    const GPointDoubleCol p = cloud.GetPoint(i);
                    offer(GPointDouble(p.x, p.y, p.z));
                    steps.Progress(1, 2);
                }
        } else {
            double cell = tolerance;
            // A zero tolerance gives no cell size, so one comes from the cloud: a dimension of 0.1
            // gives 0.0005, one of 10 is held to 0.001.
            if (cell == 0)
                cell = std::min(cloud.m_Header.GetMaxDimension() / 200, 0.001);
            {
                std::unique_ptr<Thermometer> sub(thermometer ? new Thermometer(1.0f / 13, 0, thermometer) : nullptr);
                octree.reset(cloud.BuildOctree(cell, 20, 4, 1, 0.0, sub.get(), nullptr));
            }
            // Mode 3 passes the same border test as mode 1 but is still filtered by distance.
            const bool filter = !(borderMode == 1 && mesh.GetMaxDimension() <= maxDistance);
            const double share = regularSampling ? 0.26 : 1.3;
            // Only an estimate for the progress display: 1000 points count as 780 steps with
            // sampling and 3900 without.
            steps.RecalculateRatio(static_cast<unsigned int>(3.0 * cloud.GetNumber() * share));
            std::vector<GPointDouble> kept;
            octree->ResetWalk();
            GPointDouble p;
            GVector3 normal;
            while (cloud.GetNeighbourPoint(*octree, regularSampling ? 0 : 1, p, normal)) {
                steps.Progress(1, 2);
                if (filter) {
                    long region = -1;
                    double d2 = 1e300;
                    GTriangle1* t = search->FindNearest(p, 0.0f, &region, &d2, maxDistance);
                    // Besides points out of reach, this drops those practically on an existing
                    // corner; equally close to an edge or a face, they stay. The null test must
                    // come first, as KeptByBorderMode dereferences t.
                    if (!t || d2 > static_cast<double>(maxSquare) || (d2 < accuracy2 && region >= 3))
                        continue;
                    if (!KeptByBorderMode(borderMode, t, region))
                        continue;
                }
                // Points are collected before any is inserted, so the filter judges them all
                // against the unchanged mesh.
                kept.push_back(p);
            }
            steps.RecalculateRatio(static_cast<unsigned int>(kept.size() * passes));
            // Each pass offers the whole list again, because earlier insertions may have changed
            // the surface near a point.
            for (unsigned short pass = 0; pass < passes; ++pass)
                for (const GPointDouble& k : kept) {
                    offer(k);
                    steps.Progress(1, 2);
                }
        }
        octree.reset();
        if (attached)
            mesh.m_Search = attached;
        return 0;
    } catch (...) {
        octree.reset();
        if (attached)
            mesh.m_Search = attached;
        if (!errorBuffer)
            E_Exception::CatchToBuffer(nullptr);
        E_Exception::CatchToBuffer(errorBuffer);
    }
    // Whatever the interruption left half done, the fusion rebuilds a sound
    // mesh from it.
    TableSimpleOf<GPolyhedron> one;
    one.RecordNewElm_I(&mesh);
    long count = 1;
    // A separate buffer keeps Fusion's message from overwriting the one already in errorBuffer.
    char ignored[200] = "";
    TableSimpleOf<GPolyhedron>* repaired = Fusion(one, 0, nullptr, count, nullptr, ignored, 0.0f, 0.0f);
    if (!repaired || repaired->m_Count == 0) {
        delete repaired;
        return 2;
    }
    // Cleared only once Fusion has delivered; on the return of 2 above, the mesh keeps its
    // interrupted state.
    mesh.Clear();
    mesh.AddCompound(*repaired, 0, nullptr);
    // The pieces must outlive AddCompound, and the table must outlive this loop.
    for (unsigned long i = 0; i < repaired->m_Count; ++i)
        repaired->GetAt(i)->Destroy();
    delete repaired;
    return 1;
}

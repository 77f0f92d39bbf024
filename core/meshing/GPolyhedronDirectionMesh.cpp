// Meshing along a direction: cloud points and constraint polyline points
// triangulated as seen along one direction, inside a large rectangle that
// is removed at the end. Every direction mesher of the library goes through
// DirectionMeshCore.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshing/CloudFileGuard.h"
#include "core/meshing/ConstraintEdges.h"
#include "core/meshing/VoroRunContext.h"
#include "core/meshing/VtnShuffle.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"

namespace {

constexpr long InsertDepth = 6;

}  // namespace

GPolyhedron* GPolyhedron::EnclosingRectangle(GPointDouble& lower, GPointDouble& upper)
{
    const double hx = std::fabs(upper.x - lower.x) / 2;
    const double hy = std::fabs(upper.y - lower.y) / 2;
    const double hz = std::fabs(upper.z - lower.z) / 2;
    lower.x -= 0.05 * hx;
    upper.x += 0.05 * hx;
    lower.y -= 0.05 * hy;
    upper.y += 0.05 * hy;
    lower.z -= hx + hy + hz;
    upper.z += hx + hy + hz;
    auto* mesh = new GPolyhedron;
    GVertex1* p[4] = {new GVertex1(lower.x, lower.y, lower.z), new GVertex1(upper.x, lower.y, lower.z),
                      new GVertex1(upper.x, upper.y, lower.z), new GVertex1(lower.x, upper.y, lower.z)};
    for (GVertex1* v : p) {
        v->SetAttribBit1(1);
        mesh->RegisterVertex(v);
    }
    auto* t0 = new GTriangle1(mesh, p[0], p[2], p[3]);
    auto* t1 = new GTriangle1(mesh, p[0], p[1], p[2]);
    t0->SetNeighbourLinks(t1, nullptr, nullptr);
    t1->SetNeighbourLinks(nullptr, nullptr, t0);
    mesh->RegisterTriangle(t0);
    mesh->RegisterTriangle(t1);
    p[0]->m_Triangle = t0;
    p[1]->m_Triangle = t1;
    p[2]->m_Triangle = t1;
    p[3]->m_Triangle = t0;
    return mesh;
}

void GPolyhedron::RemoveOuterTriangles(long removalMarks, GTriangle1Search* search)
{
    for (unsigned long i = 0; i < m_Triangles.GetCount();) {
        GTriangle1* t = m_Triangles.GetAt(i);
        const bool corner = t->m_Vertex[0]->GetAttribBit1() || t->m_Vertex[1]->GetAttribBit1() ||
                            t->m_Vertex[2]->GetAttribBit1();
        if (corner || t->GetLowBit(5) || (removalMarks && t->GetLowBit(4))) {
            if (search)
                search->Remove(t);
            DeleteTriangle(t);
            continue;
        }
        for (GVertex1* v : t->m_Vertex)
            v->m_WorkPtr = v;
        ++i;
    }
    for (unsigned long i = 0; i < m_Vertices.GetCount();) {
        GVertex1* v = m_Vertices.GetAt(i);
        if (!v->m_WorkPtr || v->GetAttribBit1()) {
            m_Vertices.RemoveElm(v, 0);
            v->m_WorkPtr = nullptr;
            delete v;
            continue;
        }
        v->m_WorkPtr = nullptr;
        ++i;
    }
}

GPolyhedron* GPolyhedron::DirectionMeshCore(GCloud* cloud, GVector3* direction, GPolyhedron* mesh,
                                            TableSimpleOf<GMultiLine>* lines, float deviation, long matchOption,
                                            long constraintOption, short finish, short removeOuter,
                                            short interleave, Thermometer* progress)
{
    VoroRunContext run = VoroRunContext::FromLibrary();
    return DirectionMeshCore(cloud, direction, mesh, lines, deviation, matchOption, constraintOption, finish,
                             removeOuter, interleave, progress, run);
}

GPolyhedron* GPolyhedron::DirectionMeshCore(GCloud* cloud, GVector3* direction, GPolyhedron* mesh,
                                            TableSimpleOf<GMultiLine>* lines, float deviation, long matchOption,
                                            long constraintOption, short finish, short removeOuter,
                                            short interleave, Thermometer* progress, VoroRunContext& run)
{
    // Direction and frame.
    GVector3 dir(0, 0, 1);
    if (direction)
        dir = *direction;
    else if (cloud)
        dir = cloud->m_Header.m_Free;
    if (dir.SquareNorm() == 0)
        dir = GVector3(0, 0, 1);
    const bool useFrame = dir.z != 1.0;
    Matrix3x3 frame;
    if (useFrame)
        frame.InitLandmarkZ(dir);
    Matrix3x3* framePtr = useFrame ? &frame : nullptr;

    // Box of the cloud and the contour points.
    const std::vector<GPointDouble*> contour = ConstraintEdges::PolylinePoints(lines);
    GPointDouble lower, upper;
    GPointDouble::BoundingBox_Init(lower, upper);
    const unsigned long cloudCount = cloud ? cloud->GetNumber() : 0;
    if (cloud && cloudCount) {
        cloud->m_Header.GetLowerPoint().BoundingBox_Update(lower, upper);
        cloud->m_Header.GetUpperPoint().BoundingBox_Update(lower, upper);
    }
    for (GPointDouble* p : contour)
        p->BoundingBox_Update(lower, upper);
    if (lower.x > upper.x) {
        // Nothing to mesh: a unit box keeps the rectangle finite.
        lower = GPointDouble(0, 0, 0);
        upper = GPointDouble(1, 1, 1);
    }

    // Insertion orders.
    std::vector<uint32_t> cloudOrder;
    const bool onDisk = cloud && cloud->m_OnDisk;
    if (cloud && !onDisk)
        cloudOrder = VtnShuffle::Permutation(cloudCount, run.shuffleState);
    const std::vector<uint32_t> contourOrder = VtnShuffle::Permutation(contour.size(), run.shuffleState);

    const bool created = mesh == nullptr;
    CloudFileGuard guard;
    try {
        if (!mesh) {
            if (useFrame) {
                const GPointDouble a = lower, b = upper;
                Util1::SegmentBoxInFrame(lower, upper, dir, a, b);
            }
            mesh = EnclosingRectangle(lower, upper);
            if (useFrame)
                mesh->TransformVertices3x3(frame.Transpose());
        }
        if (finish == 5)
            return mesh;
        if (onDisk) {
            cloud->OpenCloudFile();
            guard.cloud = cloud;
        }

        ThermProgress steps(progress, VtnString("Choosing relevant points to mesh..."),
                            static_cast<unsigned int>(cloudCount + contour.size()));
        GTriangle1* hint = nullptr;
        const long depth = static_cast<long>(std::min<unsigned long>(run.recursionLimit, InsertDepth));
        auto insertContour = [&](unsigned long i) {
            mesh->AddPointVoro2D(depth, contour[contourOrder[i]], framePtr, &dir, 1, 1, 0.0, &hint);
            steps.Progress(1, 2);
        };
        auto insertCloud = [&](unsigned long i) {
            GPointDoubleCol p = cloud->GetPoint(onDisk ? i : cloudOrder[i]);
            mesh->AddPointVoro2D(depth, &p, framePtr, &dir, 1, 0, deviation, &hint);
            steps.Progress(1, 2);
        };
        const short regionMode = finish == 3 ? 0 : finish;
        auto constraints = [&]() {
            mesh->InsertConstraintContours(lines, &dir, nullptr, static_cast<short>(matchOption),
                                           static_cast<short>(constraintOption), regionMode, run.accuracy);
            hint = nullptr;
        };
        const unsigned long nc = contour.size();
        if (interleave) {
            const unsigned long n = std::max(cloudCount, nc);
            for (unsigned long i = 0; i < n; ++i) {
                if (i < nc) {
                    insertContour(i);
                    if (i + 1 == nc)
                        constraints();
                }
                if (i < cloudCount)
                    insertCloud(i);
            }
        } else {
            for (unsigned long i = 0; i < nc; ++i)
                insertContour(i);
            if (nc)
                constraints();
            for (unsigned long i = 0; i < cloudCount; ++i)
                insertCloud(i);
        }
        if (finish == 3)
            mesh->MarkContourRegions(1);
        if (removeOuter)
            mesh->RemoveOuterTriangles(1, nullptr);
    } catch (...) {
        if (created) {
            delete mesh;
        } else {
            try {
                TableSimpleOf<GPolyhedron> one;
                one.RecordNewElm_I(mesh);
                char error[E_Exception::MessageSize] = {0};
                long count = 0;
                Thermometer sub(1.0f, progress);
                TableSimpleOf<GPolyhedron>* repaired = Fusion(one, 0, nullptr, count, &sub, error, 0, 0);
                if (repaired) {
                    mesh->Clear();
                    mesh->AddCompound(*repaired, 0, nullptr);
                    DestroyTable(repaired, 1);
                }
            } catch (...) {
            }
        }
        throw;
    }
    return mesh;
}

GPolyhedron* GPolyhedron::DirectionMeshContour(GCloud* cloud, GVector3* direction, GPolyhedron* mesh,
                                               TableSimpleOf<GMultiLine>* lines, float deviation,
                                               Thermometer* progress)
{
    return DirectionMeshCore(cloud, direction, mesh, lines, deviation, 1, 1, 2, 1, 1, progress);
}

GPolyhedron* GPolyhedron::DirectionMeshContour(GCloud& cloud, GVector3* direction,
                                               TableSimpleOf<GMultiLine>* lines, float deviation,
                                               Thermometer* progress)
{
    return DirectionMeshCore(&cloud, direction, nullptr, lines, deviation, 1, 1, 2, 1, 1, progress);
}

GPolyhedron* GPolyhedron::DirectionMesh(GCloud& cloud, GVector3* direction, float deviation, Thermometer* progress,
                                        long alpha)
{
    GPolyhedron* mesh = DirectionMeshContour(cloud, direction, nullptr, deviation, progress);
    if (alpha && mesh && mesh->m_Triangles.GetCount()) {
        std::unique_ptr<GPolyhedron> guard(mesh);
        mesh->AlphaShape(direction, 0.0f, nullptr, nullptr, nullptr, nullptr);
        guard.release();
    }
    return mesh;
}

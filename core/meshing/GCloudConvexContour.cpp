// Convex hull of a cloud seen along a direction: only the points that fall
// outside the hull of the points inserted so far are inserted into a 2.5D
// mesh, whose free border is then the hull polygon.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/VtnRecursVoro.h"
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

// Attribute bit 1 on a vertex tells an enclosing corner from a cloud point. A triangle without
// such a vertex lies within the hull of the points inserted so far.
bool TouchesCorner(const GTriangle1* t)
{
    return t->m_Vertex[0]->GetAttribBit1() || t->m_Vertex[1]->GetAttribBit1() || t->m_Vertex[2]->GetAttribBit1();
}

}  // namespace

// Builds the hull mesh in a frame whose z axis is the viewing direction, then turns it back. The
// caller owns the returned mesh; a failure gives null, with the message in error. A zero direction
// counts as +z.
GPolyhedron* GCloud::MeshConvexZone(GVector3 direction, Thermometer* progress, char* error) const
{
    if (error)
        error[0] = 0;
    GCloud& cloud = const_cast<GCloud&>(*this);
    std::unique_ptr<GPolyhedron> mesh;
    bool opened = false;
    try {
        const unsigned long n = cloud.GetNumber();
        ThermProgress steps(progress, VtnString("Computing convex zone..."), static_cast<unsigned int>(1.2 * n));
        if (direction.SquareNorm() == 0)
            direction = GVector3(0, 0, 1);
        direction.SetNormed();
        // A direction already along +z needs no frame. One along -z does: its z - 1 is -2.
        const bool useFrame = std::fabs(direction.z - 1) > 1e-13;
        Matrix3x3 frame;
        if (useFrame)
            frame.InitLandmarkZ(direction);
        VoroRunContext run = VoroRunContext::FromLibrary();
        std::vector<uint32_t> order;
        // Points in memory are visited in shuffled order, so the hull tends to reach its full
        // extent early and most later points are skipped. A cloud on disk is read in file order,
        // and order stays empty.
        if (cloud.m_OnDisk) {
            cloud.OpenCloudFile();
            opened = true;
        } else {
            order = VtnShuffle::Permutation(n, run.shuffleState);
        }
        GPointDouble lower = m_Header.GetLowerPoint(), upper = m_Header.GetUpperPoint();
        // An empty cloud or an inverted box still needs a rectangle of some area, so the unit cube
        // stands in.
        if (!n || lower.x > upper.x) {
            lower = GPointDouble(0, 0, 0);
            upper = GPointDouble(1, 1, 1);
        }
        // The corners are copied because lower and upper also receive the result.
        if (useFrame) {
            const GPointDouble a = lower, b = upper;
            Util1::SegmentBoxInFrame(lower, upper, direction, a, b);
        }
        mesh.reset(GPolyhedron::EnclosingRectangle(lower, upper));
        steps.RecalculateRatio(static_cast<unsigned int>(1.3 * n));
        // Swaps recurse at most two levels, fewer when the library's limit is 0 or 1.
        const long depth = static_cast<long>(std::min<unsigned long>(run.recursionLimit, 2));
        GVector3 up(0, 0, 1);
        GTriangle1* hint = nullptr;
        for (unsigned long i = 0; i < n; ++i) {
            GPointDouble p = cloud.GetPoint(cloud.m_OnDisk ? i : order[i]);
            if (useFrame) {
                GPointDouble q;
                Matrix3x3::ProductMatrixPoint(frame, p, q);
                p = q;
            }
            const GVertex1 v(p);
            GTriangle1* t = mesh->LocatePoint2D(&v);
            // A point in a triangle of cloud points alone can't extend the hull, so it costs only
            // the location.
            if (!t || !TouchesCorner(t))
                continue;
            mesh->AddPointVoro2D(depth, &p, nullptr, &up, 1, 1, 0.0, &hint);
            steps.Progress(1, 2);
        }
        // Clearing the flag keeps the handler below from closing the file a second time if a later
        // step throws.
        if (opened) {
            cloud.CloseCloudFile();
            opened = false;
        }
        // The enclosing corners may go only now, since the skip test in the loop depends on them.
        mesh->RemoveOuterTriangles(0, nullptr);
        steps.Progress(1, 2);
        if (mesh->m_Triangles.GetCount())
            mesh->ProcessHoles(-1, -1, 99999, nullptr, 12, &up, nullptr, nullptr, 0);
        steps.Progress(1, 2);
        // The transpose of a rotation is its inverse, which brings the vertices back to world
        // coordinates.
        if (useFrame)
            mesh->TransformVertices3x3(frame.Transpose());
        return mesh.release();
    } catch (...) {
        if (opened)
            cloud.CloseCloudFile();
        mesh.reset();
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}

// Returns 0 and hands the loop to the caller, or returns an error code with result null. Without a
// direction, the best-fit plane supplies both the direction and a point to project on.
long GCloud::ConvexContour(const GVector3* direction, const GPointDouble* origin, short type, GMultiLine*& result,
                           Thermometer* progress, char* error) const
{
    if (error)
        error[0] = 0;
    result = nullptr;
    GCloud& cloud = const_cast<GCloud&>(*this);
    GMultiLine* loop = nullptr;
    try {
        ThermProgress steps(progress, VtnString("Computing convex contour..."), 13);
        GVector3 dir;
        GPointDouble plane;
        bool havePlane = false;
        if (direction) {
            dir = *direction;
        } else {
            GMultiLine* outline = nullptr;
            if (cloud.BestPlane(plane, dir, 0, outline, 0) != 0)
                throw E_BestPlane();
            delete outline;
            havePlane = true;
        }
        steps.Progress(1, 2);
        // A given origin replaces the fitted plane's point but leaves the direction alone.
        if (origin) {
            plane = *origin;
            havePlane = true;
        }
        std::unique_ptr<GPolyhedron> mesh;
        {
            Thermometer sub(0.8f, 1, progress);
            // No error buffer is passed, so a failure in there shows only as a null mesh and is
            // reported below as E_FreeContainer.
            mesh.reset(MeshConvexZone(dir, &sub, nullptr));
        }
        TableSimpleOf<GMultiLine>* loops = mesh ? mesh->ContourPolyhedron() : nullptr;
        if (!loops || !loops->m_Count) {
            delete loops;
            throw E_FreeContainer();
        }
        // A hull has one border. With several loops none can be chosen, so each is freed, then the
        // table.
        if (loops->m_Count > 1) {
            for (unsigned long i = 0; i < loops->m_Count; ++i)
                delete loops->GetAt(i);
            delete loops;
            throw E_InconsistentValue();
        }
        loop = loops->GetAt(0);
        // Only the table goes here; the loop stays alive and is deleted by the handler if a later
        // step throws.
        delete loops;
        mesh.reset();
        steps.Progress(1, 2);
        // Type 0 flattens the loop onto the plane. Other types leave its vertices at the heights
        // of the cloud points.
        if (type == 0) {
            // Reached only when a direction came without an origin: the plane then passes through
            // the mean of the points.
            if (!havePlane) {
                const unsigned long n = cloud.GetNumber();
                double sx = 0, sy = 0, sz = 0;
                for (unsigned long i = 0; i < n; ++i) {
                    const GPointDouble p = cloud.GetPoint(i);
                    sx += p.x;
                    sy += p.y;
                    sz += p.z;
                }
                plane = GPointDouble(sx / n, sy / n, sz / n);
                steps.Progress(1, 2);
            }
            loop->Projection(plane, dir, nullptr);
        }
        result = loop;
        return 0;
    } catch (...) {
        delete loop;
        result = nullptr;
        return E_Exception::CatchToBuffer(error);
    }
}

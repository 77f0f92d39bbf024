// The visible part of a mesh: one ray per candidate point through the
// occluders, split over the worker pool.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnThreadQueue.h"

// Finds which vertices or triangles can be seen, from an eye point or along a direction.
// GetVisiblePart gathers the points to test, cuts them into consecutive slices and gives each
// slice to a VtnVisiblePoint, whose Run casts one ray per point against the blockers. The tasks
// share the point table, the blockers and one byte array, but each writes just the bytes of its
// own slice, so no lock is needed. Once all rays are cast, the bytes become stamps in the
// vertices' m_WorkInt, from which the results are picked. The tasks hold bare pointers to data
// owned by GetVisiblePart, so they must end before it returns.
VoxOcUtil3D::VtnVisiblePoint::VtnVisiblePoint(TableSimpleOf<GVertex1>* candidates,
                                              TableSimpleOf<GPolyhedron>* occluders, uint8_t* seen,
                                              const double view[3], long mode, unsigned long first,
                                              unsigned long end, float share, Thermometer* progress)
    : VtnThreadFunc(share, progress), m_Candidates(candidates), m_Occluders(occluders), m_Seen(seen),
      m_View{view[0], view[1], view[2]}, m_Mode(mode), m_First(first), m_End(end)
{
}

void VoxOcUtil3D::VtnVisiblePoint::Run()
{
    // One more than the number of rays, so that an empty slice still has a total above zero.
    ThermProgress steps(m_SubThermometer, VtnString(), static_cast<unsigned int>(m_End - m_First + 1));
    const GPointDouble eye(m_View[0], m_View[1], m_View[2]);
    for (unsigned long i = m_First; i < m_End; ++i) {
        // A cancel is noticed at the reports, which are cheap next to a ray.
        if ((i - m_First) % 16 == 0)
            steps.Progress(static_cast<double>(i - m_First + 1), 1);
        GVertex1* p = m_Candidates->GetAt(i);
        GVector3 d;
        GPointDouble start;
        unsigned int forward = 0;
        // With a nonzero mode the view is an eye position and the ray runs from there to the
        // point: eye (0,0,5) and point (0,0,0) give the direction (0,0,-1). With mode 0 the view
        // is itself the direction, and the ray starts at the point.
        if (m_Mode != 0) {
            d = *p - eye;
            // A zero vector has no direction to normalise. Skipping leaves the byte at 0, its
            // starting value.
            if (d.SquareNorm() == 0.0)
                continue;  // at the eye: hidden
            d.SetNormed();
            start = eye;
            forward = 1;
        } else {
            d = GVector3(m_View[0], m_View[1], m_View[2]);
            start = *p;
        }
        GPointDouble limit = *p;
        GPointDouble hit;
        GTriangle1* t = nullptr;
        const long r = GPolyhedron::GetProjPoint(*m_Occluders, start, &d, hit, t, nullptr, forward, &limit);
        // A hit that coincides with the point itself does not hide it: the point usually lies on a
        // surface that is among the blockers.
        if (r != 0 || Cmp::EqualA(hit, *p))
            m_Seen[i] = 1;
    }
}

// Returns 0 on success, 1 for arguments that cannot be used and 2 when casting the rays throws, a
// cancel included. Results are added to the caller's tables, which are left untouched when 1 or 2
// is returned. The vertices' m_WorkInt is overwritten as scratch, so two calls that share vertices
// must not run at the same time.
long GPolyhedron::GetVisiblePart(GPolyhedron* mesh, TableSimpleOf<GVertex1>* vertices,
                                 TableSimpleOf<GTriangle1>* triangles, TableSimpleOf<GPolyhedron>* occluders,
                                 const double view[3], long mode, Thermometer* progress,
                                 TableSimpleOf<GVertex1>* visibleVertices, TableSimpleOf<GTriangle1>* visibleTriangles,
                                 long rule)
{
    if (!visibleVertices && !visibleTriangles)
        return 1;
    // A list that is given but empty is refused; it does not fall back to the mesh's own vertices.
    // The triangle list is treated alike.
    if (visibleVertices && ((!vertices && !mesh) || (vertices && vertices->m_Count == 0)))
        return 1;
    if (visibleTriangles && ((!triangles && !mesh) || (triangles && triangles->m_Count == 0)))
        return 1;
    if (!mesh && (!occluders || occluders->m_Count == 0))
        return 1;
    if (mode == 0) {
        const double n = view[0] * view[0] + view[1] * view[1] + view[2] * view[2];
        // The negated comparison also catches NaN. Components so large that their squares
        // overflow, such as 1e200, are refused as infinite.
        if (!(n > 0.0) || !std::isfinite(n))
            return 1;
    }

    ThermProgress steps(progress, VtnString("Getting visible part..."), 1000);
    const unsigned long stampA = NewVisitStamp();
    TableSimpleOf<GVertex1> points;
    // Records each vertex once, using the stamp as the mark: two triangles sharing an edge give 4
    // points, not 6, and so 4 rays.
    auto list = [&](GVertex1* v) {
        if (v && v->m_WorkInt != static_cast<long>(stampA)) {
            v->m_WorkInt = static_cast<long>(stampA);
            points.RecordNewElm_I(v);
        }
    };
    const unsigned long meshTriangles = mesh ? mesh->m_Triangles.GetCount() : 0;
    auto triangleAt = [&](unsigned long i) { return triangles ? triangles->GetAt(i) : mesh->m_Triangles.GetAt(i); };
    const unsigned long triangleCount = triangles ? triangles->m_Count : meshTriangles;
    if (visibleVertices) {
        if (vertices)
            for (unsigned long i = 0; i < vertices->m_Count; ++i)
                list(vertices->GetAt(i));
        else
            for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
                list(mesh->m_Vertices.GetAt(i));
    }
    // Owns the temporary points, while centroidTable holds bare pointers to them. Growing the
    // vector moves the owners but not the points, so the pointers stay valid.
    std::vector<std::unique_ptr<GVertex1>> centroids;
    TableSimpleOf<GVertex1> centroidTable;
    // Decided before the triangles add their corners to points. So rule 0 tests one centroid per
    // triangle when only triangles are wanted, but all three corners when vertices were gathered
    // as well.
    const bool centroidMode = visibleTriangles && rule <= 0 && points.m_Count == 0;
    if (visibleTriangles) {
        for (unsigned long i = 0; i < triangleCount; ++i) {
            GTriangle1* t = triangleAt(i);
            if (centroidMode) {
                const GPointDouble& a = *t->m_Vertex[0];
                const GPointDouble& b = *t->m_Vertex[1];
                const GPointDouble& c = *t->m_Vertex[2];
                centroids.push_back(std::make_unique<GVertex1>((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0,
                                                               (a.z + b.z + c.z) / 3.0));
                centroidTable.RecordNewElm_I(centroids.back().get());
            } else {
                for (GVertex1* v : t->m_Vertex)
                    list(v);
            }
        }
    }
    // The mesh itself is among the blockers, so its near side can hide its far side.
    TableSimpleOf<GPolyhedron> blockers;
    if (mesh)
        blockers.RecordNewElm(mesh);
    if (occluders)
        for (unsigned long i = 0; i < occluders->m_Count; ++i)
            if (occluders->GetAt(i))
                blockers.RecordNewElm(occluders->GetAt(i));

    const unsigned long stampB = NewVisitStamp();
    TableSimpleOf<GVertex1>& rays = points.m_Count > 0 ? points : centroidTable;
    // Clears the marks of the gathering, leaving the field free for the outcome.
    for (unsigned long i = 0; i < rays.m_Count; ++i)
        rays.GetAt(i)->m_WorkInt = 0;
    unsigned long n = VtnThreadFunc::GetNbParallel();
    if (n < 1)
        n = 1;
    // Rays through an overhang cost more than rays into the open, and the
    // points come in mesh order: several slices a worker even out the load.
    if (n > 1)
        n = std::max(n, std::min(8 * n, rays.m_Count / 256));
    // A few hundred rays (a brush's pick) take less time than handing
    // slices to busy workers and waiting for them: they are cast here.
    constexpr unsigned long kFewRays = 1024;
    const bool here = rays.m_Count < kFewRays;
    if (here)
        n = 1;
    // Declared before the tasks and therefore destroyed after them, so its destructor cannot be
    // relied on to wait for them; each way out has to wait explicitly.
    VtnThreadQueue queue;
    std::vector<std::unique_ptr<VoxOcUtil3D::VtnVisiblePoint>> tasks;
    std::vector<uint8_t> seen;
    try {
        seen.assign(rays.m_Count, 0);
        unsigned long start = 0;
        for (unsigned long i = 0; i < n; ++i) {
            // Divides what is left by the slices left, so the last one ends exactly at the count:
            // 10 rays in 3 slices give 3, 3 and 4.
            const unsigned long end = start + (rays.m_Count - start) / (n - i);
            tasks.push_back(std::make_unique<VoxOcUtil3D::VtnVisiblePoint>(
                &rays, &blockers, seen.data(), view, mode, start, end, 1.0f / static_cast<float>(n),
                steps.m_Thermometer));
            start = end;
        }
        if (here) {
            tasks.front()->Run();
        } else {
            // A slice the queue does not accept is run on this thread, so its points are still
            // tested.
            for (auto& task : tasks)
                if (queue.Submit(task.get()) != 0)
                    task->Run();
            queue.Wait(-1, 1);
        }
    } catch (...) {
        // Every submitted task must end before the tasks are deleted.
        try {
            queue.Wait(-1, 0);
        } catch (...) {
        }
        return 2;
    }
    // The visible ones stamped once every ray has been cast.
    for (unsigned long i = 0; i < rays.m_Count; ++i)
        if (seen[i])
            rays.GetAt(i)->m_WorkInt = static_cast<long>(stampB);

    if (visibleVertices) {
        if (vertices) {
            // Going through the input again, rather than through the rays, gives the results in
            // the order of the caller's list.
            for (unsigned long i = 0; i < vertices->m_Count; ++i)
                if (GVertex1* v = vertices->GetAt(i); v && v->m_WorkInt == static_cast<long>(stampB))
                    visibleVertices->RecordNewElm_I(v);
        } else {
            for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
                if (GVertex1* v = mesh->m_Vertices.GetAt(i); v->m_WorkInt == static_cast<long>(stampB))
                    visibleVertices->RecordNewElm_I(v);
        }
    }
    if (visibleTriangles) {
        for (unsigned long i = 0; i < triangleCount; ++i) {
            GTriangle1* t = triangleAt(i);
            if (centroidMode) {
                // Centroid i was recorded for triangle i, so the index links the two.
                if (centroidTable.GetAt(i)->m_WorkInt == static_cast<long>(stampB))
                    visibleTriangles->RecordNewElm_I(t);
                continue;
            }
            int seen = 0;
            for (const GVertex1* v : t->m_Vertex)
                seen += v->m_WorkInt == static_cast<long>(stampB) ? 1 : 0;
            // With two corners seen, rules 1 and 2 keep the triangle, while rules 0 and 3 drop it.
            const bool visible = (rule == 1 && seen >= 1) || (rule == 2 && seen >= 2) ||
                                 ((rule == 0 || rule == 3) && seen == 3);
            if (visible)
                visibleTriangles->RecordNewElm_I(t);
        }
    }
    return 0;
}

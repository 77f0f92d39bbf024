// The smoothing brush's latency per mouse move on a 2 million-triangle
// scan: 200 synthetic strokes of 10 moves each. Ours is what the smoothing
// dialog's pencil does at a move (the triangles under the brush stroke
// picked with GetTriInPolygonRT, which hands them back, their corners
// smoothed once through SmoothingBrush, the marks cleared). The pair it is measured against: a CGAL AABB_tree pick of the
// same triangles (the tree built once beforehand; the triangles whose
// distance to the stroke is within the brush radius) and OpenMesh's
// JacobiLaplaceSmootherT on the same swept vertices (every other vertex
// locked), when OpenMesh is installed. The two alternate stroke by stroke.
//   bench_brush_smoothing_cgal [quick]
// Per case one line: ours, the pair's, the ratio and the load average; the
// last line is the goal (our p95 at most half the pair's).
#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/squared_distance_3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#if defined(VTN_BENCH_OPENMESH) && __has_include(<OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>)
#define VTN_HAVE_OPENMESH 1
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Smoother/JacobiLaplaceSmootherT.hh>
#endif

#include "bench/BenchCgalMesh.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWavyGrid.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/SmoothingBrush.h"
#include "core/polyline/GMultiLine.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<Mesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;


double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

struct Move {
    GPointDouble from, to;
};

// The pencil's work at one move, as the dialog does it.
double OurMove(GPolyhedron& mesh, const Move& m, float radius)
{
    const auto start = BenchClock::now();
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(&mesh);
    GMultiLine stroke;
    stroke.InsertLast(m.from, -1.0f);
    stroke.InsertLast(m.to, -1.0f);
    const double dir[3] = {0.0, 0.0, 1.0};
    char error[256] = {};
    TableSimpleOf<GTriangle1> swept;
    GPolyhedron::GetTriInPolygonRT(meshes, nullptr, stroke, radius, dir, &swept, nullptr, 159, error);
    SmoothingBrush::Smooth(mesh, swept, 1.0f, 1, 1, 0.2, 3, std::sin(0.006 * 0.01745329251994329), nullptr, 61.0f,
                           60.0f);
    for (unsigned long t = 0; t < swept.m_Count; ++t)
        swept.GetAt(t)->SetLowBit(0, 1);
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && !std::strcmp(argv[1], "quick");
    const int side = quick ? 300 : 1000;
    const int strokes = quick ? 40 : 200, moves = 10;
    const float radius = 0.6f;  // a 24-pixel brush at 20 pixels a unit
    std::unique_ptr<GPolyhedron> scan(WavyScan(side, 0.02));
    Mesh sm;
    ToSurfaceMesh(*scan, sm);
    Tree tree(faces(sm).first, faces(sm).second, sm);
    tree.accelerate_distance_queries();
#ifdef VTN_HAVE_OPENMESH
    using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;
    OMesh om;
    std::vector<OMesh::VertexHandle> handles;
    for (unsigned long i = 0; i < scan->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = scan->m_Vertices.GetAt(i);
        handles.push_back(om.add_vertex(OMesh::Point(float(v->x), float(v->y), float(v->z))));
    }
    for (unsigned long i = 0; i < scan->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = scan->m_Triangles.GetAt(i);
        om.add_face(handles[t->m_Vertex[0]->m_Index], handles[t->m_Vertex[1]->m_Index],
                    handles[t->m_Vertex[2]->m_Index]);
    }
    om.request_vertex_status();
    om.request_face_normals();
    om.request_vertex_normals();
    om.update_normals();
    for (auto v : om.vertices())
        om.status(v).set_locked(true);
    OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh> smoother(om);
    smoother.initialize(OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh>::Tangential_and_Normal,
                        OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh>::C0);
#endif
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> where(5.0, 95.0), turn(-0.5, 0.5);
    std::vector<double> ours, pair;
    for (int s = 0; s < strokes; ++s) {
        std::vector<Move> path;
        GPointDouble p(where(rng), where(rng), 0.0);
        double angle = turn(rng) * 6.28;
        for (int k = 0; k < moves; ++k) {
            angle += turn(rng);
            const GPointDouble q(p.x + 0.4 * std::cos(angle), p.y + 0.4 * std::sin(angle), 0.0);
            path.push_back({p, q});
            p = q;
        }
        for (const Move& m : path)
            ours.push_back(OurMove(*scan, m, radius));
        for (const Move& m : path) {
            const auto start = BenchClock::now();
            // The pick: the triangles near the stroke seen from above.
            const double r = radius;
            const K::Iso_cuboid_3 box(std::min(m.from.x, m.to.x) - r, std::min(m.from.y, m.to.y) - r, -1e9,
                                      std::max(m.from.x, m.to.x) + r, std::max(m.from.y, m.to.y) + r, 1e9);
            std::vector<Tree::Primitive_id> near;
            tree.all_intersected_primitives(box, std::back_inserter(near));
            const K::Segment_2 seg(K::Point_2(m.from.x, m.from.y), K::Point_2(m.to.x, m.to.y));
            std::vector<Mesh::Vertex_index> swept;
            for (auto f : near) {
                bool in = false;
                for (auto v : vertices_around_face(halfedge(f, sm), sm)) {
                    const K::Point_3& q = sm.point(v);
                    if (CGAL::squared_distance(K::Point_2(q.x(), q.y()), seg) <= r * r)
                        in = true;
                }
                if (in)
                    for (auto v : vertices_around_face(halfedge(f, sm), sm))
                        swept.push_back(v);
            }
#ifdef VTN_HAVE_OPENMESH
            for (auto v : swept)
                om.status(handles[v.idx()]).set_locked(false);
            smoother.smooth(1);
            for (auto v : swept)
                om.status(handles[v.idx()]).set_locked(true);
#endif
            pair.push_back(Seconds(start));
        }
    }
    const double o50 = Percentile(ours, 0.5), o95 = Percentile(ours, 0.95);
    const double p50 = Percentile(pair, 0.5), p95 = Percentile(pair, 0.95);
#ifdef VTN_HAVE_OPENMESH
    const char* peer = "CGAL AABB_tree pick + OpenMesh JacobiLaplaceSmootherT";
#else
    const char* peer = "CGAL AABB_tree pick alone (OpenMesh not installed)";
#endif
    std::printf("brush smoothing, %lu triangles, %d moves: ours p50 %.2f ms p95 %.2f ms, %s p50 %.2f ms p95 %.2f ms, "
                "p95 ratio %.2f, load %.2f\n",
                scan->m_Triangles.GetCount(), strokes * moves, o50 * 1e3, o95 * 1e3, peer, p50 * 1e3, p95 * 1e3,
                p95 / o95, LoadAverage());
    const double ratio = p95 / o95;
    std::printf("goal brush_smoothing_p95: %.2f %s\n", ratio, ratio >= 2.0 ? "met" : "not met");
    return 0;
}

// Meshing along a direction: cloud points and constraint polyline points
// triangulated as seen along one direction, inside a large rectangle that
// is removed at the end. Every direction mesher of the library goes through
// DirectionMeshCore.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshing/CloudFileGuard.h"
#include "core/meshing/ConstraintEdges.h"
#include "core/meshing/InCircle2D.h"
#include "core/meshing/MeshPoolsAhead.h"
#include "core/meshing/VoroRunContext.h"
#include "core/meshing/VtnShuffle.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableCursor.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnString.h"

namespace {

constexpr long InsertDepth = 6;

// Grids over the start mesh in the meshing plane, from fine to coarse (each
// a quarter of the cells of the one before per side), holding the last
// vertex inserted in each cell: the finest cell that has one gives the
// start of the location walk.
class StartGrid {
public:
    StartGrid(GPolyhedron& mesh, const Matrix3x3* frame, unsigned long points) : m_Frame(frame)
    {
        unsigned long size = static_cast<unsigned long>(std::sqrt(static_cast<double>(points) / 4.0));
        size = std::max(1ul, std::min(size, 4096ul));
        m_Lo = GPointDouble(1e300, 1e300, 0);
        m_Hi = GPointDouble(-1e300, -1e300, 0);
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
            const GPointDouble q = Plane(*mesh.m_Vertices.GetAt(i));
            m_Lo.x = std::min(m_Lo.x, q.x);
            m_Lo.y = std::min(m_Lo.y, q.y);
            m_Hi.x = std::max(m_Hi.x, q.x);
            m_Hi.y = std::max(m_Hi.y, q.y);
        }
        if (!(m_Hi.x > m_Lo.x && m_Hi.y > m_Lo.y))
            return;
        for (;; size /= 4) {
            m_Levels.push_back(Level{size, std::vector<GVertex1*>(size * size, nullptr)});
            if (size < 4)
                break;
        }
    }
    GVertex1* Near(const GPointDouble& p) const
    {
        double fx, fy;
        if (!Unit(p, fx, fy))
            return nullptr;
        for (const Level& l : m_Levels)
            if (GVertex1* v = l.cells[Cell(l, fx, fy)])
                return v;
        return nullptr;
    }
    void Set(const GPointDouble& p, GVertex1* v)
    {
        double fx, fy;
        if (!Unit(p, fx, fy))
            return;
        for (Level& l : m_Levels)
            l.cells[Cell(l, fx, fy)] = v;
    }
    void Clear()
    {
        for (Level& l : m_Levels)
            std::fill(l.cells.begin(), l.cells.end(), nullptr);
    }

private:
    struct Level {
        unsigned long size;
        std::vector<GVertex1*> cells;
    };
    GPointDouble Plane(const GPointDouble& p) const
    {
        GPointDouble out = p;
        if (m_Frame)
            m_Frame->ProductMatrixPoint2D(p, out);
        return out;
    }
    bool Unit(const GPointDouble& p, double& fx, double& fy) const
    {
        if (m_Levels.empty())
            return false;
        const GPointDouble q = Plane(p);
        fx = (q.x - m_Lo.x) / (m_Hi.x - m_Lo.x);
        fy = (q.y - m_Lo.y) / (m_Hi.y - m_Lo.y);
        return fx >= 0 && fx < 1 && fy >= 0 && fy < 1;
    }
    static unsigned long Cell(const Level& l, double fx, double fy)
    {
        return static_cast<unsigned long>(fy * l.size) * l.size + static_cast<unsigned long>(fx * l.size);
    }

    const Matrix3x3* m_Frame;
    GPointDouble m_Lo, m_Hi;
    std::vector<Level> m_Levels;
};

// The cavity searches of the insertion stop at a depth limit: in the rare
// case where a cavity reaches further, an edge is left whose opposite
// vertex lies inside the circle of its triangle. Lawson swaps in the
// meshing plane restore the empty-circle property (never across constraint
// edges, and never between triangles marked outside or for removal).
void RestoreEmptyCircles(GPolyhedron& mesh, const Matrix3x3* frame)
{
    auto plane = [frame](const GPointDouble& p) {
        GPointDouble out = p;
        if (frame)
            frame->ProductMatrixPoint2D(p, out);
        return out;
    };
    // The edge of t whose far vertex lies inside its circle, from edge first
    // on: -1 when none (or t is marked). Marks (bits 4 and 5) and constraint
    // flags are read from the flag words inline, t's corners projected once
    // (along Z read in place): this runs on every triangle of the mesh.
    auto breaking = [&](GTriangle1* t, int first) {
        const uint32_t flags = t->LoadFlags();
        if (flags & 0x30u)
            return -1;
        GPointDouble planar[3];
        const GPointDouble* q[3] = {t->m_Vertex[0], t->m_Vertex[1], t->m_Vertex[2]};
        if (frame)
            for (int i = 0; i < 3; ++i) {
                planar[i] = plane(*q[i]);
                q[i] = &planar[i];
            }
        for (int e = first; e < 3; ++e) {
            const GTriangle1* n = t->m_Neighbour[e];
            if (!n || (n->LoadFlags() & 0x30u) || t->EdgeFlagOf(e))
                continue;
            const GVertex1* a = t->m_Vertex[e];
            const GVertex1* b = t->m_Vertex[e == 2 ? 0 : e + 1];
            const GVertex1* o = nullptr;
            for (const GVertex1* v : n->m_Vertex)
                if (v != a && v != b) {
                    o = v;
                    break;
                }
            if (!o)
                continue;
            double scale;
            const double det = frame ? InCircleDeterminant(*q[0], *q[1], *q[2], plane(*o), scale)
                                     : InCircleDeterminant(*q[0], *q[1], *q[2], *o, scale);
            if (det > 1e-12 * scale * scale)
                return e;
        }
        return -1;
    };
    // Every triangle is visited once, last first; the two triangles of a
    // swap are visited again before the next one of the table. Swaps only
    // change triangles in place, so the table itself is the first stack.
    // Swaps are rare: the workers first find the triangles that break the
    // rule (reading only), and a visit tests a triangle only when it did,
    // or when a swap changed it or one of its neighbours since: the others
    // would test as they did then, and a visit that finds nothing changes
    // nothing.
    const unsigned long count = mesh.m_Triangles.GetCount();
    std::vector<unsigned char> breaks(count, 0);
    // A test reads the triangle, its corners, its neighbours and their
    // corners, all scattered in the pools: the records are asked for in
    // stages ahead of the test, each stage reading only what an earlier one
    // brought in, so that many wait for memory at once.
    VtnParallelSlices(count, [&](std::size_t begin, std::size_t end) {
        TableCursor<GTriangle1> here(mesh.m_Triangles, begin, end), far(mesh.m_Triangles, begin + 24, end),
            mid(mesh.m_Triangles, begin + 12, end), near(mesh.m_Triangles, begin + 4, end);
        for (std::size_t i = begin; i < end; ++i) {
            if (const GTriangle1* a = far.Next())
                __builtin_prefetch(a);
            if (const GTriangle1* a = mid.Next()) {
                for (int k = 0; k < 3; ++k) {
                    __builtin_prefetch(a->m_Vertex[k]);
                    if (a->m_Neighbour[k])
                        __builtin_prefetch(a->m_Neighbour[k]);
                }
            }
            if (const GTriangle1* a = near.Next()) {
                for (const GTriangle1* nb : a->m_Neighbour)
                    if (nb)
                        for (const GVertex1* v : nb->m_Vertex)
                            __builtin_prefetch(v);
            }
            breaks[i] = breaking(here.Next(), 0) >= 0;
        }
    });
    // Swaps change triangles in place, so a triangle's table position names
    // it for the whole pass.
    std::vector<unsigned char> changed(count, 0);
    std::vector<GTriangle1*> stack;
    unsigned long next = count;
    unsigned long budget = 4 * next + 16;
    while ((!stack.empty() || next > 0) && budget-- > 0) {
        GTriangle1* t;
        if (!stack.empty()) {
            t = stack.back();
            stack.pop_back();
        } else {
            --next;
            if (!breaks[next] && !changed[next])
                continue;
            t = mesh.m_Triangles.GetAt(next);
        }
        for (int e = breaking(t, 0); e >= 0; e = breaking(t, e + 1)) {
            GTriangle1* n = t->m_Neighbour[e];
            if (GPolyhedron::SwapDiagonal(t, n, 0) == 0) {
                for (GTriangle1* s : {t, n}) {
                    changed[s->m_Index] = 1;
                    for (GTriangle1* k : s->m_Neighbour)
                        if (k && k->m_Index < count)
                            changed[k->m_Index] = 1;
                }
                stack.push_back(t);
                stack.push_back(n);
                break;
            }
        }
    }
}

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

namespace {

bool OuterTriangle(const GTriangle1* t, long removalMarks)
{
    return t->m_Vertex[0]->GetAttribBit1() || t->m_Vertex[1]->GetAttribBit1() || t->m_Vertex[2]->GetAttribBit1() ||
           t->GetLowBit(5) || (removalMarks && t->GetLowBit(4));
}

bool LooseVertex(const GVertex1* v) { return !v->m_WorkPtr || v->GetAttribBit1(); }

// Whether the record at slot i is to go, from the verdicts taken on the
// workers; a slot that received another record since (a deletion moves the
// last one into the hole) is judged again.
template <class Table, class Judge>
bool Doomed(const Table& table, unsigned long i, const std::vector<unsigned char>& verdict,
            const std::vector<unsigned char>& moved, Judge judge)
{
    return moved[i] ? judge(table.GetAt(i)) : verdict[i] != 0;
}

}  // namespace

void GPolyhedron::RemoveOuterTriangles(long removalMarks, GTriangle1Search* search)
{
    // Which triangles go, and which vertices a kept triangle uses, does not
    // depend on the deletions: both are read on the workers, where the
    // scattered records cost the wait for memory in parallel. The deletions
    // then run in table order as before, so the tables end in the same
    // order. Several workers may mark one vertex: its mark is stored
    // atomically, and the value is the same whoever stores it.
    constexpr unsigned long Ahead = 12;
    const unsigned long n = m_Triangles.GetCount();
    std::vector<unsigned char> verdict(n), moved(n, 0);
    VtnParallelSlices(n, [&](std::size_t begin, std::size_t end) {
        TableCursor<GTriangle1> here(m_Triangles, begin, end), far(m_Triangles, begin + Ahead, end),
            half(m_Triangles, begin + Ahead / 2, end);
        for (std::size_t i = begin; i < end; ++i) {
            if (const GTriangle1* a = far.Next())
                __builtin_prefetch(a);
            // The verdict reads the corners: asked for once the triangle's
            // own record has come in.
            if (const GTriangle1* a = half.Next())
                for (const GVertex1* v : a->m_Vertex)
                    __builtin_prefetch(v);
            GTriangle1* t = here.Next();
            verdict[i] = OuterTriangle(t, removalMarks);
            if (!verdict[i])
                for (GVertex1* v : t->m_Vertex)
                    std::atomic_ref<void*>(v->m_WorkPtr).store(v, std::memory_order_relaxed);
        }
    });
    auto outer = [removalMarks](const GTriangle1* t) { return OuterTriangle(t, removalMarks); };
    for (unsigned long i = 0; i < m_Triangles.GetCount();) {
        if (Doomed(m_Triangles, i, verdict, moved, outer)) {
            GTriangle1* t = m_Triangles.GetAt(i);
            if (search)
                search->Remove(t);
            DeleteTriangle(t);
            moved[i] = 1;
            continue;
        }
        ++i;
    }

    const unsigned long m = m_Vertices.GetCount();
    verdict.assign(m, 0);
    moved.assign(m, 0);
    VtnParallelSlices(m, [&](std::size_t begin, std::size_t end) {
        TableCursor<GVertex1> here(m_Vertices, begin, end), far(m_Vertices, begin + Ahead, end);
        for (std::size_t i = begin; i < end; ++i) {
            if (const GVertex1* a = far.Next())
                __builtin_prefetch(a);
            verdict[i] = LooseVertex(here.Next());
        }
    });
    for (unsigned long i = 0; i < m_Vertices.GetCount();) {
        if (Doomed(m_Vertices, i, verdict, moved, LooseVertex)) {
            GVertex1* v = m_Vertices.GetAt(i);
            m_Vertices.RemoveElm(v, 0);
            v->m_WorkPtr = nullptr;
            delete v;
            moved[i] = 1;
            continue;
        }
        ++i;
    }
    VtnParallelSlices(m_Vertices.GetCount(), [&](std::size_t begin, std::size_t end) {
        TableCursor<GVertex1> here(m_Vertices, begin, end);
        for (std::size_t i = begin; i < end; ++i)
            here.Next()->m_WorkPtr = nullptr;
    });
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
    if (cloud && !onDisk) {
        cloudOrder = VtnShuffle::Permutation(cloudCount, run.shuffleState);
        // The points in the meshing plane, read on the workers.
        std::vector<double> px(cloudCount), py(cloudCount);
        VtnParallelSlices(cloudCount, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                GPointDouble q = cloud->GetPoint(i);
                if (useFrame)
                    frame.ProductMatrixPoint2D(GPointDouble(q), q);
                px[i] = q.x;
                py[i] = q.y;
            }
        });
        VtnShuffle::SortRounds(cloudOrder, px, py);
    }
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
        // The points come in random order: the location walk starts from the
        // last vertex inserted in the point's grid cell, not from the last
        // point, which keeps the walks short.
        StartGrid grid(*mesh, framePtr, cloudCount + contour.size());
        MeshPoolsAhead ahead(cloudCount + contour.size());
        unsigned long inserted = 0;
        // A run's raised accuracy (contour meshing of a large cloud) decides
        // which points are one; otherwise the library's value does.
        const double accuracy = run.accuracy != Util1::AbsoluteAccuracyGet() ? run.accuracy : 0.0;
        auto insert = [&](GPointDouble* p, long always, double minDistance) {
            ahead.Check(mesh->m_Vertices.GetCount(), inserted++);
            GVertex1* near = grid.Near(*p);
            if (near && near->m_Triangle)
                hint = near->m_Triangle;
            const unsigned long before = mesh->m_Vertices.GetCount();
            if (mesh->AddPointVoro2D(depth, p, framePtr, &dir, 1, always, minDistance, &hint, accuracy) == 0 &&
                mesh->m_Vertices.GetCount() > before)
                grid.Set(*p, mesh->m_Vertices.GetAt(mesh->m_Vertices.GetCount() - 1));
            steps.Progress(1, 2);
        };
        auto insertContour = [&](unsigned long i) { insert(contour[contourOrder[i]], 1, 0.0); };
        auto insertCloud = [&](unsigned long i) {
            // The shuffled order reads the cloud at random: ask for a point
            // a few insertions ahead of its turn.
            if (!onDisk && i + 8 < cloudCount)
                __builtin_prefetch(cloud->GetPointPtr(cloudOrder[i + 8]));
            GPointDoubleCol p = cloud->GetPoint(onDisk ? i : cloudOrder[i]);
            insert(&p, 0, deviation);
        };
        const short regionMode = finish == 3 ? 0 : finish;
        auto constraints = [&]() {
            mesh->InsertConstraintContours(lines, &dir, nullptr, static_cast<short>(matchOption),
                                           static_cast<short>(constraintOption), regionMode, run.accuracy);
            hint = nullptr;
            grid.Clear();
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
        RestoreEmptyCircles(*mesh, framePtr);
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
        // The trimming sees the mesh along the direction it was built along.
        GVector3 dir = direction ? *direction : cloud.m_Header.m_Free;
        if (dir.SquareNorm() == 0)
            dir = GVector3(0, 0, 1);
        mesh->AlphaShape(&dir, 0.0f, nullptr, nullptr, nullptr, nullptr);
        guard.release();
    }
    return mesh;
}

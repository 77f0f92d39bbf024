// Intersection lines of two meshes (or of one mesh with itself): the
// triangles of the first mesh in the leaves where the two search octrees
// overlap are tested against the second mesh's triangles their cells reach;
// every segment where the surfaces really cross (or, on request, touch) is
// kept, and the segments are chained into polylines.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SelPrcTriTri.h"
#include "core/polyline/GMultiLine.h"
#include "core/polyline/LineRuns.h"
#include "core/spatial/SelectHit.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/spatial/VoxOcPairing.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableCursor.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelListing.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

// The unit normal of a triangle, reached through its work link for the
// call: FillNormals sets every triangle's before the pairs are looked at.
const GVector3& Normal(const GTriangle1* t)
{
    return *static_cast<const GVector3*>(t->m_Link);
}

// Every triangle's normal into one array, linked from the triangles, on the
// workers, which then only read them.
void FillNormals(GPolyhedron& mesh, std::vector<GVector3>& store)
{
    store.resize(mesh.m_Triangles.GetCount());
    VtnParallelSlices(store.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            store[i] = t->GetNormal(1);
            t->m_Link = &store[i];
        }
    }, 8192);
}

// Every triangle's work link cleared, on the workers (each slice its own
// triangles); where the pool cannot take the slices, here.
void FreeNormals(GPolyhedron& mesh) noexcept
{
    try {
        VtnParallelSlices(mesh.m_Triangles.GetCount(), [&](std::size_t b, std::size_t e) {
            TableCursor<GTriangle1> cursor(mesh.m_Triangles, b, e);
            while (GTriangle1* t = cursor.Next())
                t->m_Link = nullptr;
        }, 8192);
    } catch (...) {
        for (auto it = mesh.m_Triangles.First(); it != mesh.m_Triangles.End(); ++it)
            (*it)->m_Link = nullptr;
    }
}

// The triangles of the mesh that carry the stamp, in table order, read on
// the workers. One stamp check brings the mesh's stamp generation up to
// date first, so that the slices only read the stamps; a triangle that
// names another mesh (whose generation the check would update) sends the
// listing back here, one triangle after the other.
std::vector<GTriangle1*> MarkedTriangles(GPolyhedron& mesh, unsigned long stamp)
{
    if (mesh.m_Triangles.GetCount() == 0)
        return {};
    mesh.m_Triangles.GetAt(0)->IsVisited(stamp);
    std::atomic<bool> foreign{false};
    std::vector<GTriangle1*> marked = VtnParallelListing(mesh.m_Triangles, [&](const GTriangle1* t) {
        if (t->m_Poly != &mesh) {
            foreign.store(true, std::memory_order_relaxed);
            return false;
        }
        return (t->LoadFlags() >> GTriangle1::StampShift) == stamp;
    });
    if (foreign.load()) {
        marked.clear();
        for (auto it = mesh.m_Triangles.First(); it != mesh.m_Triangles.End(); ++it)
            if ((*it)->IsVisited(stamp))
                marked.push_back(*it);
    }
    return marked;
}

// The leaves of the first octree that the pairing of the two octrees pairs
// with a cell of the second (VoxOcUtil3D::IntersectOctrees), in no
// particular order: only which leaves meet the other tree matters here.
// The pairing stops two levels below the first root; the subtrees of the
// cells it stopped at are paired on the workers, each on its own, the
// octrees only read.
std::vector<VoxOcUtil3D::Node*> PairedLeaves(const VoxOcUtil3D::Cell& rootA, const VoxOcUtil3D::Cell& rootB,
                                             float tolerance)
{
    struct Frontier {
        double edge;
        std::vector<VoxOcUtil3D::CellPair>* cells;
    };
    std::vector<VoxOcUtil3D::CellPair> deep;
    const Frontier frontier{rootA.edge * 0.25, &deep};
    auto stop = [](const VoxOcUtil3D::CellPair& pair, const void* context) {
        const auto* f = static_cast<const Frontier*>(context);
        if (pair.a.node->kind != VoxOcUtil3D::Inner || pair.a.edge > f->edge)
            return false;
        f->cells->push_back(pair);
        return true;
    };
    VoxOcUtil3D::Cell a = rootA, b = rootB;
    std::unique_ptr<TableCluster> shallow(VoxOcPairing::Pairs(&a, &b, nullptr, tolerance, stop, &frontier));
    std::vector<VoxOcUtil3D::Node*> leaves;
    for (unsigned long i = 0; shallow && i < shallow->GetCount(); ++i)
        leaves.push_back(static_cast<VoxOcUtil3D::CellPair*>(shallow->GetElm(i))->a.node);
    shallow.reset();
    std::vector<std::vector<VoxOcUtil3D::Node*>> below(deep.size());
    std::atomic<bool> failed{false};
    VtnParallelSlices(deep.size(), [&](std::size_t kb, std::size_t ke) {
        for (std::size_t k = kb; k < ke; ++k) {
            try {
                VoxOcUtil3D::Cell cellA = deep[k].a, cellB = deep[k].b;
                std::unique_ptr<TableCluster> pairs(
                    VoxOcPairing::Pairs(&cellA, &cellB, nullptr, tolerance, nullptr, nullptr));
                for (unsigned long i = 0; pairs && i < pairs->GetCount(); ++i)
                    below[k].push_back(static_cast<VoxOcUtil3D::CellPair*>(pairs->GetElm(i))->a.node);
            } catch (...) {
                failed.store(true, std::memory_order_relaxed);
            }
        }
    }, 1);
    if (failed.load())
        throw E_NotEnoughMemory();
    for (const auto& some : below)
        leaves.insert(leaves.end(), some.begin(), some.end());
    return leaves;
}

double Accuracy() { return Util1::AbsoluteAccuracyGet(); }

// For each of two meshes, the boxes of its triangles that meet the box
// lo..hi given with it, widened by reach: both gathered in one pass of
// slices on the workers, each mesh's boxes in its table order.
struct BoxesOf {
    GPolyhedron* mesh;
    GPointDouble lo, hi;
    // The boxes in the slices that gathered them, read through one index:
    // gathering them into one array cost a serial copy of every box.
    std::vector<std::vector<std::pair<GPointDouble, GPointDouble>>> parts;
    std::vector<size_t> first;  // each part's first index, then the count

    size_t Count() const { return first.empty() ? 0 : first.back(); }
    const std::pair<GPointDouble, GPointDouble>& Box(size_t i) const
    {
        const size_t k = static_cast<size_t>(std::upper_bound(first.begin(), first.end(), i) - first.begin()) - 1;
        return parts[k][i - first[k]];
    }
};

void TriangleBoxesMeeting(BoxesOf* const* jobs, size_t count, double reach)
{
    const size_t perMesh = std::max(1u, VtnThreadFunc::GetNbParallel()) + 1;
    std::vector<std::vector<std::pair<GPointDouble, GPointDouble>>> parts(perMesh * count);
    std::atomic<bool> failed{false};
    VtnParallelSlices(parts.size(), [&](std::size_t sb, std::size_t se) {
        for (std::size_t s = sb; s < se; ++s) {
            try {
                const BoxesOf& job = *jobs[s / perMesh];
                const GPointDouble& lo = job.lo;
                const GPointDouble& hi = job.hi;
                const unsigned long n = job.mesh->m_Triangles.GetCount();
                const size_t k = s % perMesh;
                TableCursor<GTriangle1> cursor(job.mesh->m_Triangles, n * k / perMesh, n * (k + 1) / perMesh);
                while (GTriangle1* t = cursor.Next()) {
                    GPointDouble a = *t->m_Vertex[0], b = *t->m_Vertex[0];
                    t->m_Vertex[1]->BoundingBox_Update(a, b);
                    t->m_Vertex[2]->BoundingBox_Update(a, b);
                    if (a.x <= hi.x + reach && b.x >= lo.x - reach && a.y <= hi.y + reach && b.y >= lo.y - reach &&
                        a.z <= hi.z + reach && b.z >= lo.z - reach)
                        parts[s].emplace_back(a, b);
                }
            } catch (...) {
                failed.store(true, std::memory_order_relaxed);
            }
        }
    }, 1);
    if (failed.load())
        throw E_NotEnoughMemory();
    for (size_t j = 0; j < count; ++j) {
        BoxesOf& job = *jobs[j];
        job.first.assign(1, 0);
        for (size_t k = 0; k < perMesh; ++k) {
            auto& part = parts[j * perMesh + k];
            if (part.empty())
                continue;
            job.first.push_back(job.first.back() + part.size());
            job.parts.push_back(std::move(part));
        }
    }
}

// The two meshes' root cells for the pairing. Where an octree builds its
// cells on demand, only its cells that meet the box of a triangle of the
// other mesh, widened past the pairing's tolerance, are built: a contact
// lies in such a cell of each mesh, and the explorations from a triangle
// of the first mesh find every contact in such cells of the second, so
// the cells left unbuilt, read as empty, change nothing found.
void RootsOfPair(GPolyhedron& a, GPolyhedron& b, VoxOcUtil3D::Cell& rootA, VoxOcUtil3D::Cell& rootB)
{
    auto octreeOf = [](GPolyhedron& mesh) {
        return dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(mesh.OptimStruct(1, 0, nullptr)));
    };
    GTriangle1SearchOctree* octA = octreeOf(a);
    GTriangle1SearchOctree* octB = &a == &b ? octA : octreeOf(b);
    GPointDouble loA, hiA, loB, hiB;
    if (!octA || !octB || octA == octB || (!octA->HasPendingCells() && !octB->HasPendingCells()) ||
        a.GetBoundingBox(loA, hiA, 0) != 0 || b.GetBoundingBox(loB, hiB, 0) != 0) {
        VoxOcUtil3D::CellFromMesh(&rootA, &a);
        VoxOcUtil3D::CellFromMesh(&rootB, &b);
        return;
    }
    const double reach = 4.0 * Util1::AbsoluteAccuracyGet();
    // The boxes of b's triangles build a's cells, and those of a's b's.
    BoxesOf forA{&b, loA, hiA, {}, {}}, forB{&a, loB, hiB, {}, {}};
    BoxesOf* jobs[2];
    size_t count = 0;
    if (octA->HasPendingCells())
        jobs[count++] = &forA;
    if (octB->HasPendingCells())
        jobs[count++] = &forB;
    TriangleBoxesMeeting(jobs, count, reach);
    auto boxOf = [](const BoxesOf& boxes) {
        return [&boxes](size_t i, GPointDouble& lo, GPointDouble& hi) {
            const auto& box = boxes.Box(i);
            lo = box.first;
            hi = box.second;
        };
    };
    // Both octrees' cells in the same rounds on the workers: the second's
    // cells need not wait for the last of the first's.
    GTriangle1SearchOctree::BuildPendingCellsInBoxesOfBoth(*octA, forA.Count(), boxOf(forA), *octB, forB.Count(),
                                                           boxOf(forB), reach, true);
    octA->RootCellAsBuilt(rootA);
    octB->RootCellAsBuilt(rootB);
}

bool IsZero(const GVector3& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

// Clip of a bounded segment against a triangle in its plane (orthogonal
// projection): the number of points, written to out.
long ClipToTriangle(const GTriangle1* t, const GPointDouble& a, const GPointDouble& b, GPointDouble out[2])
{
    const GPointDouble* corners[3] = {t->m_Vertex[0], t->m_Vertex[1], t->m_Vertex[2]};
    long codes[2] = {0, 0};
    double params[2] = {0.0, 0.0};
    long onVertex = 0;
    return Util1::ProjLineContour(corners, 3, nullptr, a, b, false, out, codes, params, &onVertex);
}

// 0 no contact, 1 one point, 2 a segment P-Q, 3 coplanar.
int IntersectTriangles(GTriangle1* A, GTriangle1* B, GPointDouble& P, GPointDouble& Q)
{
    const double acc = Accuracy();
    // (The cached normals: the pairs are looked at on several threads,
    // and GetNormal writes the triangle's packed normal.)
    const GVector3 nA = Normal(A);
    const GVector3 nB = Normal(B);
    std::vector<GPointDouble> touch;

    for (int side = 0; side < 2; ++side) {
        GTriangle1* plane = side == 0 ? A : B;
        GTriangle1* other = side == 0 ? B : A;
        const GVector3& n = side == 0 ? nA : nB;
        const GPointDouble& o = *plane->m_Vertex[0];
        int on = 0, above = 0, below = 0, nearAbove = 0, nearBelow = 0;
        for (int k = 0; k < 3; ++k) {
            const GPointDouble& m = *other->m_Vertex[k];
            const double d = (m - o) * n;
            const GPointDouble proj = m + n * (-d);
            double t = 0.0;
            if (Cmp::EqualR(proj, m))
                ++on;
            else {
                t = d;
                if (t > acc)
                    ++above;
                else if (t < -acc)
                    ++below;
                else if (t > 0.0)
                    ++nearAbove;
                else
                    ++nearBelow;
            }
            if (std::fabs(t) < acc && plane->IsPointInPrism(m) && touch.size() < 6)
                touch.push_back(m);
        }
        if (on + nearAbove == 3 || on + nearBelow == 3)
            return 3;
        if (above == 3 || below == 3)
            return 0;
    }

    GPointDouble P0;
    GVector3 dir;
    if (!Util1::IntPlanePlane(*A->m_Vertex[0], nA, *B->m_Vertex[0], nB, P0, dir)) {
        for (int k = 0; k < 3; ++k)
            if (!(Util1::SquareDistPtPlane(*B->m_Vertex[k], nA, *A->m_Vertex[0]) < acc))
                return 0;
        return 3;
    }
    const GPointDouble P1 = P0 + dir * -1.0;
    double umin = 1e100, umax = -1e100;
    GPointDouble pmin, pmax;
    for (int k = 0; k < 3; ++k) {
        GPointDouble f;
        const double u = Util1::ProjPtLine(f, *A->m_Vertex[k], P0, P1, 0);
        if (u < umin) {
            umin = u;
            pmin = f;
        }
        if (u > umax) {
            umax = u;
            pmax = f;
        }
    }

    // Ends that fall on A's corners are snapped to them.
    int coincident = 0, whichP = -1, whichQ = -1;
    for (int k = 0; k < 3 && coincident < 2; ++k)
        if (whichP < 0 && Cmp::EqualA(pmin, *A->m_Vertex[k])) {
            whichP = k;
            ++coincident;
        }
    for (int k = 0; k < 3 && coincident < 2; ++k)
        if (whichQ < 0 && k != whichP && Cmp::EqualA(pmax, *A->m_Vertex[k])) {
            whichQ = k;
            ++coincident;
        }
    long count = 0;
    GPointDouble clip[2];
    if (coincident == 1) {
        const int k = whichP >= 0 ? whichP : whichQ;
        signed char region = 0;
        GVector3 normal;
        if (B->SquareDistPtTri(*A->m_Vertex[k], region, normal, static_cast<float>(2.0 * acc * acc)) < acc * acc)
            (whichP >= 0 ? pmin : pmax) = *A->m_Vertex[k];
    }
    if (coincident == 2) {
        clip[0] = *A->m_Vertex[whichP];
        clip[1] = *A->m_Vertex[whichQ];
        count = 2;
    } else {
        count = ClipToTriangle(A, pmin, pmax, clip);
    }
    if (count == 0)
        return 0;
    P = clip[0];
    Q = count == 2 ? clip[1] : clip[0];

    if (count == 2) {
        // An edge of B along the line bounds the segment itself.
        int onLine = 0;
        double u = 1e100, s = -1e100;
        GPointDouble vu, vs;
        for (int k = 0; k < 3; ++k) {
            GPointDouble f;
            const double w = Util1::ProjPtLine(f, *B->m_Vertex[k], P, Q, 0);
            if (!Cmp::EqualA(f, *B->m_Vertex[k]))
                continue;
            ++onLine;
            if (w < u) {
                u = w;
                vu = *B->m_Vertex[k];
            }
            if (w > s) {
                s = w;
                vs = *B->m_Vertex[k];
            }
        }
        if (onLine >= 2) {
            if ((u < 0.0 && s < 0.0) || (u > 1.0 && s > 1.0))
                return 0;
            if (u >= 0.0 && u <= 1.0)
                P = vu;
            if (s >= 0.0 && s <= 1.0)
                Q = vs;
            return Cmp::EqualA(P, Q) ? 1 : 2;
        }
    }

    GPointDouble out[2];
    const long n = ClipToTriangle(B, P, Q, out);
    if (n == 0)
        return 0;
    if (n == 1) {
        if (count == 2) {
            P = out[0];
            return 1;
        }
        if (!Cmp::EqualA(out[0], P))
            return 0;
        P = (P + out[0]) * 0.5;
        return 1;
    }
    if (count == 1) {
        GPointDouble f;
        const double w = Util1::ProjPtLine(f, P, out[0], out[1], 0);
        return (w >= 0.0 && w <= 1.0) ? 1 : 0;
    }
    P = out[0];
    Q = out[1];
    // Ends snapped onto the touch points (corners lying in the other plane).
    std::vector<GPointDouble> unique;
    for (const GPointDouble& p : touch) {
        bool seen = false;
        for (const GPointDouble& q : unique)
            seen = seen || q == p;
        if (!seen)
            unique.push_back(p);
    }
    int lastTouch = -1, lastEnd = -1;
    for (int pass = 0; pass < 2 && !unique.empty(); ++pass) {
        double best = 1e300;
        int bt = -1, be = -1;
        for (int i = 0; i < int(unique.size()); ++i) {
            if (i == lastTouch)
                continue;
            for (int e = 0; e < 2; ++e) {
                if (e == lastEnd)
                    continue;
                const double d = GPointDouble::DistSquare(e == 0 ? P : Q, unique[i]);
                if (d < best) {
                    best = d;
                    bt = i;
                    be = e;
                }
            }
        }
        if (bt < 0)
            break;
        (be == 0 ? P : Q) = unique[bt];
        lastTouch = bt;
        lastEnd = be;
    }
    return 2;
}

// Location of a segment on a triangle: the segment code (0, or edge + 1);
// returns 1 when the segment collapsed onto a corner.
int LocateSegment(const GTriangle1* t, const GPointDouble& e0, const GPointDouble& e1, int& code)
{
    int pc[2] = {0, 0};
    bool contradictory = false;
    for (int end = 0; end < 2; ++end) {
        const GPointDouble& p = end == 0 ? e0 : e1;
        for (int i = 0; i < 3; ++i) {
            GPointDouble f;
            Util1::ProjPtLine(f, p, *t->m_Vertex[i], *t->m_Vertex[(i + 1) % 3], 0);
            if (!(Cmp::EqualA(f, p) && Cmp::EqualR(f, p)))
                continue;
            int& c = pc[end];
            if (c > 0) {
                contradictory = true;
                continue;
            }
            if (c == 0)
                c = -(i + 1);
            else if (c == -3)
                c = i == 0 ? 1 : 3;
            else if (c == -2)
                c = i == 0 ? 2 : 3;
            else if (c == -1)
                c = i == 1 ? 2 : 1;
            if (c > 0 && !Cmp::EqualA(*t->m_Vertex[c - 1], p))
                contradictory = true;
        }
    }
    if (pc[0] > 0 && pc[0] == pc[1])
        contradictory = true;
    if (contradictory) {
        code = 0;
        if (pc[0] > 0 && Cmp::EqualA(e0, *t->m_Vertex[pc[0] - 1]) && Cmp::EqualA(e1, *t->m_Vertex[pc[0] - 1]))
            return 1;
        return 0;
    }
    const int a = pc[0], b = pc[1];
    if (a < 0 && a == b)
        code = -a;
    else if (a < 0 && b < 0)
        code = 0;
    else if (a + b == 0)
        code = a > 0 ? a : (b > 0 ? b : 0);
    else if (a == 0 || b == 0)
        code = 0;
    else {
        const int s = std::abs(a) + std::abs(b);
        if (s == 3)
            code = a + b == -1 ? 0 : 1;
        else if (s == 4)
            code = a + b == 2 ? 0 : 3;
        else if (s == 5)
            code = a + b == -1 ? 0 : 2;
        else
            code = 0;
    }
    return 0;
}

// The farther (from R's plane) of the points where U's edges from corner k
// cross the planes through the segment's ends perpendicular to it.
bool EndPlanesDistance(GTriangle1* R, const GPointDouble& e0, const GPointDouble& e1, GTriangle1* U, int k,
                       double& s)
{
    const GVector3 axis = e1 - e0;
    const GVector3& nR = Normal(R);
    for (int other : {(k + 1) % 3, (k + 2) % 3}) {
        GPointDouble x0, x1;
        const long r0 = Util1::IntPlaneLine(x0, e0, axis, *U->m_Vertex[k], *U->m_Vertex[other], 1);
        const long r1 = Util1::IntPlaneLine(x1, e1, axis, *U->m_Vertex[k], *U->m_Vertex[other], 1);
        if (r0 != 1 && r1 != 1)
            continue;
        const double s0 = r0 == 1 ? (x0 - *R->m_Vertex[0]) * nR : 0.0;
        const double s1 = r1 == 1 ? (x1 - *R->m_Vertex[0]) * nR : 0.0;
        s = std::fabs(s0) >= std::fabs(s1) ? s0 : s1;
        return true;
    }
    return false;
}

int SideOfPlane(GTriangle1* R, const GPointDouble& e0, const GPointDouble& e1, GTriangle1* U, int k)
{
    const double acc = Accuracy();
    const GVector3& nR = Normal(R);
    const GPointDouble& u = *U->m_Vertex[k];
    double s = (u - *R->m_Vertex[0]) * nR;
    if (std::fabs(s) <= acc)
        return 0;
    GPointDouble footU;
    const double pu = Util1::ProjPtLine(footU, u, e0, e1, 0);
    if (pu < 0.0 || pu > 1.0) {
        EndPlanesDistance(R, e0, e1, U, k, s);
        if (std::fabs(s) <= acc)
            return 0;
    }
    const bool neighbour = R->GetNeighbourIndex(U) >= 0;
    const GVector3 d = u - footU;
    int bestK = -1;
    double bestDot = 0.0, bestParam = 0.0;
    for (int j = 0; j < 3; ++j) {
        GVertex1* c = R->m_Vertex[j];
        if (neighbour && (c == U->m_Vertex[0] || c == U->m_Vertex[1] || c == U->m_Vertex[2]))
            continue;
        GPointDouble foot;
        const double w = Util1::ProjPtLine(foot, *c, e0, e1, 0);
        if (Cmp::EqualR(foot, *c))
            continue;
        const double dot = d * (*c - foot);
        if (dot > bestDot) {
            bestDot = dot;
            bestK = j;
            bestParam = w;
            if (w >= 0.0 && w <= 1.0)
                break;
        }
    }
    if (bestK >= 0) {
        const GVector3& nU = Normal(U);
        double m = (*R->m_Vertex[bestK] - *U->m_Vertex[0]) * nU;
        if (bestParam <= 0.0 || bestParam > 1.0) {
            double alt = m;
            if (EndPlanesDistance(U, e0, e1, R, bestK, alt))
                m = alt;
        }
        if (std::fabs(s) > std::fabs(m))
            s = s < 0.0 ? -std::fabs(m) : std::fabs(m);
    }
    return s < -acc ? -1 : (s > acc ? 1 : 0);
}

// The edge of n that links back to x, or -1 (the one-sided link of x is
// then cleared).
int LinkBack(GTriangle1* x, int edge, GTriangle1* n)
{
    const long back = n->GetNeighbourIndex(x);
    if (back < 0)
        x->m_Neighbour[edge] = nullptr;
    return static_cast<int>(back);
}

int ClassifyContact(GTriangle1* T0, GTriangle1* T1, const GPointDouble& e0, const GPointDouble& e1, bool quick)
{
    int c0 = 0, c1 = 0;
    if (LocateSegment(T0, e0, e1, c0) == 1 || LocateSegment(T1, e0, e1, c1) == 1)
        return 0;
    GTriangle1* N0 = c0 ? T0->m_Neighbour[c0 - 1] : nullptr;
    GTriangle1* N1 = c1 ? T1->m_Neighbour[c1 - 1] : nullptr;
    const int r = c0 ? SideOfPlane(T1, e0, e1, T0, (c0 + 1) % 3) : 0;
    const int s = c1 ? SideOfPlane(T0, e0, e1, T1, (c1 + 1) % 3) : 0;
    const GVector3& n0 = Normal(T0);
    const GVector3& n1 = Normal(T1);
    const double agree = n0 * n1;
    const bool sidesAllow = r * s == 1 || (r * s == 0 && agree > 0.0);

    if (c0 == 0 && c1 == 0)
        return 3;
    auto single = [&](GTriangle1* X, int cx, int x, GTriangle1* N, GTriangle1* Y) -> int {
        if (!N) {
            if (quick)
                return 2;
            return (x < 0 || agree < -0.99999999999) ? 0 : 2;
        }
        if (quick)
            return x != 0 ? 3 : 0;
        const int back = LinkBack(X, cx - 1, N);
        if (back < 0)
            return 2;
        const int h = (back + 2) % 3;
        const int d = SideOfPlane(Y, e0, e1, N, h);
        if (x * d < 0 || (x * d == 0 && (x > 0 || d > 0)))
            return 3;
        if (x * d > 0)
            return 0;
        return SideOfPlane(X, e0, e1, N, h) < 0 ? 3 : 0;
    };
    if (c0 != 0 && c1 == 0)
        return single(T0, c0, r, N0, T1);
    if (c0 == 0 && c1 != 0)
        return single(T1, c1, s, N1, T0);

    if (!N0 && !N1)
        return quick ? 1 : (sidesAllow ? 1 : 0);
    auto pairSide = [&](GTriangle1* X, int cx, GTriangle1* N, GTriangle1* Y) -> int {
        if (quick)
            return (r == 0 && s == 0) ? 0 : 2;
        const int back = LinkBack(X, cx - 1, N);
        if (back < 0)
            return 1;
        if (!sidesAllow)
            return 0;
        const int h = (back + 2) % 3;
        const int l = SideOfPlane(Y, e0, e1, N, h);
        if ((r <= 0 && l >= 1) || (SideOfPlane(X, e0, e1, N, h) >= 1 && (r <= 0 || l >= 1)))
            return 0;
        return 2;
    };
    if (N0 && N1) {
        const float d01 = static_cast<float>(Normal(N0) * n1);
        const float d10 = static_cast<float>(Normal(N1) * n0);
        const bool run0 = d01 > 0.99999999999 || (d01 > 0.99999f && SideOfPlane(N0, e0, e1, T1, c1 % 3) == 0);
        const bool run1 = d10 > 0.99999999999 || (d10 > 0.99999f && SideOfPlane(N1, e0, e1, T0, c0 % 3) == 0);
        if (run0 && run1)
            return 0;
        if (quick)
            return 3;
        if (!sidesAllow)
            return 0;
        const int back0 = LinkBack(T0, c0 - 1, N0);
        if (back0 < 0)
            return pairSide(T1, c1, N1, T0);
        const int h = (back0 + 2) % 3;
        const int l = SideOfPlane(T1, e0, e1, N0, h);
        if ((r < 1 && l > 0) || (SideOfPlane(T0, e0, e1, N0, h) > 0 && (r < 1 || l > 0)))
            return 0;
        const int back1 = LinkBack(T1, c1 - 1, N1);
        if (back1 < 0)
            return 2;
        const int o = (back1 + 2) % 3;
        const int t = SideOfPlane(T0, e0, e1, N1, o);
        if ((r < 1 && t > 0) || (SideOfPlane(T1, e0, e1, N1, o) > 0 && (r < 1 || t > 0)))
            return 0;
        return 3;
    }
    return N0 ? pairSide(T0, c0, N0, T1) : pairSide(T1, c1, N1, T0);
}

// Removes the short open lines that run within two accuracies of the other
// lines all along. Where a triangle edge grazes the other surface, two
// pairs of triangles can give ends a little apart for one crossing, farther
// than the chaining joins, and the pair's segment is then left over as a
// line of its own beside the closed one. Cut along as well, it puts a
// vertex on one mesh's cut that the other mesh's cut passes by, and the two
// cannot be sewn there.
void DropSideLines(TableSimpleOf<GMultiLine>& lines)
{
    constexpr unsigned long MostPoints = 16;
    auto candidate = [&](const GMultiLine* line) { return !line->IsClosed() && line->GetNumber() <= MostPoints; };
    bool any = false;
    for (unsigned long i = 0; i < lines.m_Count && !any; ++i)
        any = candidate(lines.GetAt(i));
    if (!any)
        return;
    // Only lines that are not candidates themselves count: two side lines
    // next to each other do not make each other redundant.
    const LineRuns others(lines, 2.0 * static_cast<double>(Util1::AbsoluteAccuracyGet()),
                          [&](const GMultiLine* line) { return !candidate(line); });
    for (unsigned long i = lines.m_Count; i-- > 0;) {
        GMultiLine* line = lines.GetAt(i);
        if (!candidate(line))
            continue;
        bool beside = true;
        for (unsigned long k = 0; k < line->GetNumber() && beside; ++k)
            beside = others.Near(*line->GetVertex(k), line);
        if (!beside)
            continue;
        lines.RemoveElm(i, 1);
        delete line;
    }
}

// The lines of the segments. Segment ends are snapped onto corners and onto
// corners lying within the accuracy of the other surface, each triangle pair
// on its own, so where a vertex of one mesh lies that close to the other
// surface the ends of neighbouring segments can miss each other by a few
// accuracies, and a segment from that vertex to its near twin on the other
// mesh can stand apart. Ends within a few accuracies are joined, so that a
// closed crossing comes out as one closed line, and short open lines beside
// the others are dropped. The Booleans' split needs closed cuts: for it
// (cuts) open lines shorter than the gap, which bound nothing, go too; the
// intersect command keeps them, as a tangent contact may be that short.
TableSimpleOf<GMultiLine>* ChainCuts(const TableSimpleOf<GMultiLine>& segments, bool cuts)
{
    const float gap = 10.0f * Util1::AbsoluteAccuracyGet();
    TableSimpleOf<GMultiLine>* lines = nullptr;
    if (cuts) {
        lines = GMultiLine::ChainSegment(segments, 1, gap, 0.0f);
    } else {
        // Lines chained end to end are what the command gives where every
        // end met its neighbour. The joining looks at every open end for each
        // join: where tangent contacts leave a network of thousands of open
        // pieces, they stay as chained.
        constexpr unsigned long MostJoined = 4096;
        lines = GMultiLine::Chain(segments, 0.0f);
        unsigned long open = 0;
        for (unsigned long i = 0; i < lines->m_Count; ++i)
            open += lines->GetAt(i)->IsClosed() ? 0 : 1;
        if (open == 0 || open > MostJoined)
            return lines;
        std::unique_ptr<TableSimpleOf<GMultiLine>, void (*)(TableSimpleOf<GMultiLine>*)> chained(
            lines, [](TableSimpleOf<GMultiLine>* t) { GMultiLine::DestroyTable(t, 1); });
        lines = GMultiLine::ChainSegment(*chained, 1, gap, 0.0f);
    }
    for (unsigned long i = lines->m_Count; cuts && i-- > 0;) {
        GMultiLine* l = lines->GetAt(i);
        if (l->IsClosed() || !(l->GetPerimeter() < gap))
            continue;
        lines->RemoveElm(i, 1);
        delete l;
    }
    DropSideLines(*lines);
    if (lines->m_Count == 0) {
        delete lines;
        return nullptr;
    }
    return lines;
}

struct Search {
    bool retain;
    bool quick;
    bool stopAtFirst;
    bool found = false;
    TableSimpleOf<GMultiLine> segments;

    ~Search() { segments.DeleteAll(); }

    // Records a classified segment; true when the search must stop.
    bool Record(const GPointDouble& a, const GPointDouble& b, int cls)
    {
        if (cls == 0 || ((cls == 1 || cls == 2) && !retain))
            return false;
        if (stopAtFirst) {
            found = true;
            return true;
        }
        auto* line = new GMultiLine;
        line->InsertLast(a, 0.0f);
        line->InsertLast(b, 0.0f);
        segments.RecordNewElm(line);
        return false;
    }

    bool TooShort(const GPointDouble& a, const GPointDouble& b) const
    {
        return GPointDouble::DistSquare(a, b) < static_cast<double>(Util1::AbsoluteAccuracyGetSquare());
    }

    // The free edges of each coplanar triangle clipped by the other.
    bool Coplanar(GTriangle1* T0, GTriangle1* T1)
    {
        for (int side = 0; side < 2; ++side) {
            GTriangle1* t = side == 0 ? T0 : T1;
            GTriangle1* other = side == 0 ? T1 : T0;
            const GVector3& n = Normal(t);
            for (int i = 0; i < 3; ++i) {
                if (t->m_Neighbour[i])
                    continue;
                const GPointDouble* corners[3] = {other->m_Vertex[0], other->m_Vertex[1], other->m_Vertex[2]};
                GPointDouble out[2];
                long codes[2] = {0, 0};
                double params[2] = {0.0, 0.0};
                long onVertex = 0;
                if (Util1::ProjLineContour(corners, 3, &n, *t->m_Vertex[i], *t->m_Vertex[(i + 1) % 3], false, out,
                                           codes, params, &onVertex) != 2)
                    continue;
                if (TooShort(out[0], out[1]))
                    return false;
                if (Record(out[0], out[1], ClassifyContact(T0, T1, out[0], out[1], quick)))
                    return true;
            }
        }
        return false;
    }

    // What a pair of triangles gives before its contact is classified: a
    // segment (on a shared edge, or where they cross), coplanar triangles
    // to clip, or nothing. Reads the triangles only, so pairs may be looked
    // at on several threads once the normals are filled.
    struct Contact {
        enum Kind : signed char { None, Segment, CoplanarOnly };
        Kind kind = None;
        bool coplanar = false;
        GPointDouble a, b;
    };
    Contact Look(GTriangle1* T0, GTriangle1* T1, unsigned long flags) const
    {
        Contact c;
        long e0 = 0, e1 = 0;
        const long common = GTriangle1::GetEdgeCommon(T0, e0, T1, e1, false);
        GVector3 cross;
        if (common == 2 || common == 1) {
            if (common == 1 && (flags & 2) && !cross.VectProdParal(Normal(T0), Normal(T1), 0.0f))
                return c;
            c.a = *T0->m_Vertex[e0];
            c.b = *T0->m_Vertex[(e0 + 1) % 3];
            c.coplanar = cross.VectProdParal(Normal(T0), Normal(T1), 0.0f) == 1;
        } else {
            const int r = IntersectTriangles(T0, T1, c.a, c.b);
            if (r == 3) {
                if (retain)
                    c.kind = Contact::CoplanarOnly;
                return c;
            }
            if (r != 2)
                return c;
        }
        if (!TooShort(c.a, c.b))
            c.kind = Contact::Segment;
        return c;
    }

    // The classification of what Look found, which repairs one-sided links
    // on the way: pairs go through here one at a time, in the search's
    // order. true when the search must stop.
    bool Settle(GTriangle1* T0, GTriangle1* T1, const Contact& c)
    {
        if (c.kind == Contact::CoplanarOnly)
            return Coplanar(T0, T1);
        if (c.kind != Contact::Segment)
            return false;
        if (Record(c.a, c.b, ClassifyContact(T0, T1, c.a, c.b, quick)))
            return true;
        if (retain && c.coplanar)
            return Coplanar(T0, T1);
        return false;
    }
};

}  // namespace

TableSimpleOf<GMultiLine>* GPolyhedron::Intersect(const GPolyhedron& first, GPolyhedron& second, unsigned long flags,
                                                   Thermometer* thermometer)
{
    GPolyhedron& a = const_cast<GPolyhedron&>(first);
    Search search;
    search.retain = (flags & 3) != 0;
    search.quick = (flags & 1) && !(flags & 2);
    search.stopAtFirst = (flags & 4) != 0;
    // Nothing reads the work links before FillNormals sets them all, and
    // they are all cleared on every way out.
    std::vector<GVector3> normalsA, normalsB;
    struct NormalsOwner {
        GPolyhedron& a;
        GPolyhedron& b;
        ~NormalsOwner()
        {
            FreeNormals(a);
            if (&a != &b)
                FreeNormals(b);
        }
    } normals{a, second};

    ThermProgress progress(thermometer, VtnString("Computing intersection..."), 10);
    bool interrupted = false;
    // A cancel or an exhausted pool stops the search; what was found so far
    // is still chained and returned, except in the Booleans' mode, whose cuts
    // would then be incomplete, and never after a failed allocation.
    try {
        VoxOcUtil3D::Cell rootA, rootB;
        RootsOfPair(a, second, rootA, rootB);
        progress.Progress(1, 2);
        if (!rootA.node || !rootB.node)
            return nullptr;
        const std::vector<VoxOcUtil3D::Node*> leaves =
            PairedLeaves(rootA, rootB, 2.0f * Util1::AbsoluteAccuracyGet());
        if (leaves.empty())
            return nullptr;

        // The first mesh's triangles in the overlapping leaves, in table
        // order, each once. The leaves are stamped on the workers (a
        // triangle in several leaves takes the same stamp from each, and a
        // stamp is written atomically) once one stamp check has brought the
        // mesh's stamp generation up to date, so that the slices' checks
        // only read it. A triangle that names another mesh, whose check
        // could update that mesh, sends the stamping back here.
        const unsigned long stamp = NewVisitStamp();
        if (a.m_Triangles.GetCount() != 0)
            a.m_Triangles.GetAt(0)->IsVisited(stamp);
        std::atomic<bool> foreign{false};
        auto stampLeaves = [&](std::size_t lb, std::size_t le, bool here) {
            for (std::size_t l = lb; l < le; ++l) {
                VoxOcUtil3D::Node* leaf = leaves[l];
                if (!leaf || leaf->kind == VoxOcUtil3D::Inner)
                    continue;
                auto mark = [&](GTriangle1* t) {
                    if (here || t->m_Poly == &a)
                        t->SetVisitStamp(stamp);
                    else
                        foreign.store(true, std::memory_order_relaxed);
                };
                if (leaf->kind == VoxOcUtil3D::SingleLeaf) {
                    if (leaf->Element())
                        mark(static_cast<GTriangle1*>(leaf->Element()));
                    continue;
                }
                TableSimple& list = leaf->TableB();
                for (unsigned long k = 0; k < list.m_Count; ++k)
                    mark(static_cast<GTriangle1*>(list.m_Slots[list.m_Start + k]));
            }
        };
        VtnParallelSlices(leaves.size(), [&](std::size_t lb, std::size_t le) { stampLeaves(lb, le, false); }, 64);
        if (foreign.load())
            stampLeaves(0, leaves.size(), true);
        // The queries below stamp triangles of their own; with one mesh
        // passed twice they would overwrite this stamp, so the marked
        // triangles are listed first.
        std::vector<GTriangle1*> marked = MarkedTriangles(a, stamp);

        progress.RecalculateRatio(static_cast<unsigned int>(static_cast<double>(a.m_Triangles.GetCount()) * 1.1));
        FillNormals(a, normalsA);
        if (&a != &second)
            FillNormals(second, normalsB);
        // The candidates of each marked triangle are found and looked at on
        // the workers, slice by slice, keeping only the pairs that give
        // something; the classification, which repairs links, then takes
        // them one at a time in the order of the marked triangles and, for
        // each, of its candidates from the last found to the first.
        struct Found {
            GTriangle1* t1;
            Search::Contact contact;
        };
        struct Slice {
            std::vector<size_t> start;  // per marked triangle of the slice, then the end
            std::vector<Found> found;
            bool failed = false;
        };
        constexpr size_t PerSlice = 256;
        const size_t sliceCount = (marked.size() + PerSlice - 1) / PerSlice;
        std::vector<Slice> slices(sliceCount);
        // Windows of slices, settled one after the other: a search that
        // stops at its first contact looks at one round of slices past it,
        // and a cancel is seen between windows.
        const size_t round = static_cast<size_t>(std::max(1u, VtnThreadFunc::GetNbParallel())) + 1;
        const size_t window = search.stopAtFirst ? round : 8 * round;
        bool stop = false;
        for (size_t w0 = 0; w0 < sliceCount && !stop; w0 += window) {
            const size_t w1 = std::min(sliceCount, w0 + window);
            VtnParallelSlices(w1 - w0, [&](std::size_t sb, std::size_t se) {
                for (std::size_t s = w0 + sb; s < w0 + se; ++s) {
                    Slice& slice = slices[s];
                    try {
                        for (size_t m = s * PerSlice; m < std::min(marked.size(), (s + 1) * PerSlice); ++m) {
                            slice.start.push_back(slice.found.size());
                            GTriangle1* T0 = marked[m];
                            if (IsZero(Normal(T0)))
                                continue;
                            SelPrcTriTri query(T0, false);
                            TableCluster hits(sizeof(SelectHit), 2000);
                            VoxOcUtil3D::Explore(&rootB, &query, &hits, nullptr, nullptr);
                            const size_t first = slice.found.size();
                            for (unsigned long k = hits.GetCount(); k-- > 0;) {
                                auto* T1 = static_cast<GTriangle1*>(static_cast<SelectHit*>(hits.GetElm(k))->element);
                                if (IsZero(Normal(T1)))
                                    continue;
                                const Search::Contact c = search.Look(T0, T1, flags);
                                if (c.kind != Search::Contact::None)
                                    slice.found.push_back(Found{T1, c});
                            }
                            // In the second mesh's table order: the order the
                            // octree met them in depends on its leaves.
                            std::sort(slice.found.begin() + first, slice.found.end(),
                                      [](const Found& x, const Found& y) { return x.t1->m_Index < y.t1->m_Index; });
                        }
                        slice.start.push_back(slice.found.size());
                    } catch (...) {
                        slice.failed = true;
                    }
                }
            }, 1);
            for (size_t s = w0; s < w1; ++s)
                if (slices[s].failed)
                    throw E_NotEnoughMemory();
            for (size_t s = w0; s < w1 && !stop; ++s) {
                Slice& slice = slices[s];
                for (size_t j = 0; j + 1 < slice.start.size() && !stop; ++j) {
                    progress.Progress(1, 2);
                    GTriangle1* T0 = marked[s * PerSlice + j];
                    for (size_t k = slice.start[j]; k < slice.start[j + 1] && !stop; ++k)
                        stop = search.Settle(T0, slice.found[k].t1, slice.found[k].contact);
                }
                slice = Slice();
            }
        }
    } catch (E_NotEnoughMemory&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    } catch (...) {
        if (flags & 2)
            throw;
        interrupted = true;
    }

    if (search.stopAtFirst)
        return search.found ? new TableSimpleOf<GMultiLine>() : nullptr;
    if (search.segments.m_Count == 0)
        return nullptr;
    if (search.segments.m_Count == 1) {
        auto* result = new TableSimpleOf<GMultiLine>();
        result->RecordNewElm(static_cast<GMultiLine*>(search.segments.GetAt(0)));
        search.segments.Clear();
        return result;
    }
    // After a cancel the progress would only raise it again.
    if (!interrupted)
        progress.RecalculateRatio(2);
    return ChainCuts(search.segments, (flags & 2) != 0);
}

long GPolyhedron::Interfere(const GPolyhedron& first, GPolyhedron& second, unsigned long flags,
                            Thermometer* thermometer)
{
    std::unique_ptr<TableSimpleOf<GMultiLine>> found(Intersect(first, second, flags | 4, thermometer));
    return found ? 1 : 0;
}

// Contours from a soup of 3D polylines. The segments are indexed; every two
// that meet or pass within the tolerance are cut or moved to one contact
// point, and the segments meeting at a point list each other. Points where
// pieces meet become junctions with a normal (from a mesh, else from the
// directions that meet there), oriented consistently from junction to
// junction, best agreement first. Dead ends and loops back to their own
// junction are pruned; each chain between two junctions becomes one output
// polyline; the faces are the cycles found by always leaving a junction by
// the branch after the arriving one in the junction's order.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/spatial/SelPrcSegSegInt_3D.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment3D.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/polyline/GMultiLine.h"
#include "core/polyline/JunctionQueue.h"
#include "core/polyline/SegJunction.h"
#include "core/spatial/VtnSeg3D.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"

namespace {

using FaceTable = TableSimpleOf<TableSimpleOf<GMultiLine>>;
using SegEnd = std::pair<VtnSeg3D*, int>;

// The table's elements begin at m_Start, not at slot 0. i must be below m_Count, since nothing is
// checked here.
VtnSeg3D* At(const TableSimple& table, unsigned long i)
{
    return static_cast<VtnSeg3D*>(table.m_Slots[table.m_Start + i]);
}

// The end of s that a junction uses; 2 when none.
int EndOf(const VtnSeg3D* s, const SegJunction* j)
{
    // End 0 is tested first, so a segment with both ends at j reports 0.
    if (s->junction[0] == j)
        return 0;
    if (s->junction[1] == j)
        return 1;
    return 2;
}

// Result of Follow. far is null when the chain stops without reaching a junction, and arriving is
// then not filled in. Both directions point along the walk, away from the junction it left.
struct Walk {
    SegJunction* far = nullptr;
    VtnSeg3D* last = nullptr;
    GVector3 leaving;
    GVector3 arriving;
};

// The working graph of one call. m_Store owns the segments and m_Junctions the junctions; the
// index, the neighbour tables and the branch lists refer to them by plain pointer. The public
// steps run in the order they are declared: contacts fill the neighbour tables, junctions read
// them, sorting needs the final normals, and Faces reads the output lines that Output attaches to
// the segments.
class LineNetwork {
public:
    explicit LineNetwork(GPolyhedron* mesh) : m_Mesh(mesh), m_Index(TableSimpleOf<VoxBaseSegment3D::_Seg>()) {}
    ~LineNetwork()
    {
        for (VtnSeg3D* s : m_Store)
            delete s;
    }
    // A copy would delete the same segments a second time.
    LineNetwork(const LineNetwork&) = delete;
    LineNetwork& operator=(const LineNetwork&) = delete;

    // The records of every input polyline; returns the diagonal of the
    // vertices' box.
    double Build(const TableSimpleOf<GMultiLine>& lines);
    void Contacts(double squaredTolerance);
    void Junctions(bool segmentNormals);
    void Orient();
    void SortAll();
    void PruneAll();
    void OrientBranchNormals();
    void Output(TableSimpleOf<GMultiLine>& out);
    void Faces(FaceTable& faces, FaceTable* negativeFaces);

private:
    void Resolve(VtnSeg3D* a, VtnSeg3D* b);
    void MoveEnd(VtnSeg3D* s, int end, const GPointDouble& x);
    VtnSeg3D* Cut(VtnSeg3D* s, const GPointDouble& x);
    void MakeJunction(VtnSeg3D* s, int end);
    bool MeshNormal(const GPointDouble& p, GVector3& normal, bool around) const;
    Walk Follow(SegJunction* from, VtnSeg3D* branch) const;
    void OrientFrom(SegJunction* start);
    void SortBranches(SegJunction* j);
    void Prune(SegJunction* j);
    void Detach(SegJunction* j, VtnSeg3D* branch);
    void BuildBranches(SegJunction* j, TableSimpleOf<GMultiLine>& out);
    void TraceFaces(SegJunction* j, FaceTable& faces, FaceTable* negativeFaces);

    GPolyhedron* m_Mesh;
    VoxBaseSegment3D m_Index;
    std::vector<VtnSeg3D*> m_Store;
    std::vector<std::unique_ptr<SegJunction>> m_Junctions;
};

double LineNetwork::Build(const TableSimpleOf<GMultiLine>& lines)
{
    GPointDouble lo, hi;
    GPointDouble::BoundingBox_Init(lo, hi);
    bool any = false;
    for (unsigned long i = lines.m_Count; i-- > 0;) {
        const GMultiLine& line = *lines[i];
        std::vector<GPointDouble> points;
        for (unsigned long k = 0; k < line.GetNumber(); ++k) {
            const GPointDouble& p = *line.GetElm(k);
            p.BoundingBox_Update(lo, hi);
            any = true;
            // Repeated points are dropped so that no segment is shorter than the accuracy test can
            // tell apart. The box above still counts them.
            if (points.empty() || !Cmp::EqualA(points.back(), p))
                points.push_back(p);
        }
        if (points.size() < 2)
            continue;
        const size_t m = points.size() - 1;
        std::vector<VtnSeg3D*> records(m);
        for (size_t k = m; k-- > 0;) {
            // Segments run against the line's point order: record k goes from point k + 1 to point
            // k. For points P0, P1, P2, record 1 is P2 to P1 and record 0 is P1 to P0, which is
            // why prev is record k + 1 and next is record k - 1.
            records[k] = new VtnSeg3D(points[k + 1], points[k], static_cast<int32_t>(k));
            m_Store.push_back(records[k]);
            m_Index.InsertSegment(records[k]);
        }
        for (size_t k = 0; k < m; ++k) {
            records[k]->prev = k + 1 < m ? records[k + 1] : nullptr;
            records[k]->next = k > 0 ? records[k - 1] : nullptr;
        }
        // A ring is also linked end to start. It takes at least two segments, or one would become
        // its own neighbour.
        if (line.IsClosed() && m >= 2 && Cmp::EqualA(points.front(), points.back())) {
            records[m - 1]->prev = records[0];
            records[0]->next = records[m - 1];
        }
    }
    // Without a single point the box was never filled, so the diagonal is given as 0.
    return any ? std::sqrt(GPointDouble::DistSquare(lo, hi)) : 0.0;
}

void LineNetwork::Contacts(double squaredTolerance)
{
    SelPrcSegSegInt_3D query(nullptr, squaredTolerance);
    // Cut appends new pieces to m_Store, so the size is read again on each pass and the pieces are
    // searched in their turn.
    for (size_t i = 0; i < m_Store.size(); ++i) {
        VtnSeg3D* s = m_Store[i];
        query.Reset(s, squaredTolerance);
        VoxOcUtil3D::Cell root;
        // Taken again for each segment, since resolving contacts removes segments from the index
        // and inserts others.
        m_Index.RootCell(root);
        TableCluster found(sizeof(SelectHit), 2000);
        VoxOcUtil3D::Explore(&root, &query, &found, nullptr, nullptr);
        // The hits are copied out and resolved by ascending value, ties in the order found.
        // Resolving one may cut s; the remaining hits are then tested against the shortened s, and
        // the piece cut off gets its own search later.
        std::vector<std::pair<VtnSeg3D*, float>> hits;
        for (unsigned long k = 0; k < found.GetCount(); ++k) {
            const auto* hit = static_cast<const SelectHit*>(found.GetElm(k));
            hits.emplace_back(static_cast<VtnSeg3D*>(static_cast<VoxBaseSegment3D::_Seg*>(hit->element)),
                              hit->value);
        }
        while (!hits.empty()) {
            size_t best = 0;
            for (size_t k = 1; k < hits.size(); ++k) {
                if (hits[k].second < hits[best].second)
                    best = k;
            }
            VtnSeg3D* hit = hits[best].first;
            hits.erase(hits.begin() + static_cast<long>(best));
            Resolve(s, hit);
        }
    }
}

// Moves the end of s, with every end that meets it there, to x.
void LineNetwork::MoveEnd(VtnSeg3D* s, int end, const GPointDouble& x)
{
    // Copied, because the end itself changes below while this value identifies the ends that meet
    // there.
    const GPointDouble old = s->End(end);
    std::vector<SegEnd> cluster{{s, end}};
    std::unordered_set<VtnSeg3D*> seen{s};
    // The group grows while it is walked, hence the index loop and the copied entry, which
    // survives a reallocation. seen goes by segment, so a segment enters once, with one end.
    for (size_t i = 0; i < cluster.size(); ++i) {
        auto [t, f] = cluster[i];
        std::vector<SegEnd> more;
        // The polyline neighbour at end f touches it with its opposite end: the next segment with
        // its start, the previous one with its end.
        if (VtnSeg3D* along = t->Along(f))
            more.emplace_back(along, 1 - f);
        for (unsigned long k = 0; k < t->neighbours[f].m_Count; ++k) {
            VtnSeg3D* n = At(t->neighbours[f], k);
            const int e = n->EndAt(old);
            if (e != 2)
                more.emplace_back(n, e);
        }
        for (const SegEnd& m : more) {
            if (seen.insert(m.first).second)
                cluster.push_back(m);
        }
    }
    // Ends move once the whole group is known, since EndAt(old) could miss an end already moved.
    // Each segment leaves the index while its coordinates change and goes back with the new ones,
    // so the index keeps matching the geometry.
    for (auto [t, f] : cluster) {
        m_Index.RemoveSegment(t);
        (f ? t->end : t->start) = x;
        t->UpdateLine();
        m_Index.InsertSegment(t);
    }
}

// Cuts s at x: s keeps [start, x], the new record [x, end] follows it.
VtnSeg3D* LineNetwork::Cut(VtnSeg3D* s, const GPointDouble& x)
{
    m_Index.RemoveSegment(s);
    auto* n = new VtnSeg3D(x, s->end, s->index);
    m_Store.push_back(n);
    const GPointDouble oldEnd = s->end;
    // The contacts at the old end now belong to the new piece. The segments listed there still
    // name s and must be pointed at n, or they would lead to a segment that no longer reaches that
    // point.
    TableSimple::Swap(n->neighbours[1], s->neighbours[1]);
    for (unsigned long k = 0; k < n->neighbours[1].m_Count; ++k) {
        VtnSeg3D* other = At(n->neighbours[1], k);
        const int e = other->EndAt(oldEnd);
        for (int f = 0; f < 2; ++f) {
            // When neither end of the other segment matches the old end, e is 2 and both of its
            // tables are searched.
            if (e != 2 && e != f)
                continue;
            if (void** slot = other->neighbours[f].IsPresent(s))
                *slot = n;
        }
    }
    // Links n between s and its former successor: a segment from 0 to 10 cut at 4 becomes 0 to 4,
    // followed by 4 to 10.
    n->next = s->next;
    if (s->next)
        s->next->prev = n;
    n->prev = s;
    s->next = n;
    s->end = x;
    s->UpdateLine();
    m_Index.InsertSegment(s);
    m_Index.InsertSegment(n);
    return n;
}

// Decides whether a and b touch and, if so, brings both to one point x and lists them with each
// other. In code, 0x8, 0x10 and 0x20 say that a is met at its start, inside or at its end; 0x100,
// 0x200 and 0x400 say the same of b, and the lowest bit must be set for a contact.
void LineNetwork::Resolve(VtnSeg3D* a, VtnSeg3D* b)
{
    const double eps = Util1::AbsoluteAccuracyGet();
    unsigned code;
    GPointDouble x;
    // Coinciding ends are settled first, without an intersection, so they count even for parallel
    // segments. 0x109 is start on start: 0x100, 0x8 and the lowest bit.
    if (Cmp::EqualA(a->start, b->start)) {
        code = 0x109;
        x = a->start;
    } else if (Cmp::EqualA(a->start, b->end)) {
        code = 0x409;
        x = a->start;
    } else if (Cmp::EqualA(a->end, b->start)) {
        code = 0x121;
        x = a->end;
    } else if (Cmp::EqualA(a->end, b->end)) {
        code = 0x421;
        x = a->end;
    } else {
        code = Util1::IntLine3D(x, a->start, a->end, b->start, b->end, 0.0);
    }
    if ((code & 3) == 3) {
        // Contacts within the accuracy of an end count as at that end.
        const auto snap = [&](const VtnSeg3D* s, unsigned before, unsigned at0, unsigned inside, unsigned at1,
                              unsigned beyond) {
            // Without this, a contact a hair inside the segment would cut off a piece shorter than
            // the accuracy, and one a hair beyond its end would be lost.
            const unsigned all = before | at0 | inside | at1 | beyond;
            if ((code & (before | inside)) && GPointDouble::Distance(x, s->start) < eps)
                code = (code & ~all) | at0;
            else if ((code & (inside | beyond)) && GPointDouble::Distance(x, s->end) < eps)
                code = (code & ~all) | at1;
        };
        snap(a, 0x4, 0x8, 0x10, 0x20, 0x40);
        snap(b, 0x80, 0x100, 0x200, 0x400, 0x800);
    }
    // Both segments must be met within their extent; the bits for before the start and beyond the
    // end do not count.
    if (!(code & 1) || !(code & 0x38) || !(code & 0x700))
        return;
    const auto place = [&](VtnSeg3D* s, unsigned at0, unsigned at1) {
        // An end is moved together with all that meets it there, while an inner point cuts the
        // segment in two. The pieces returned are the ones that touch x.
        std::vector<VtnSeg3D*> pieces{s};
        if (code & at0)
            MoveEnd(s, 0, x);
        else if (code & at1)
            MoveEnd(s, 1, x);
        else
            pieces.push_back(Cut(s, x));
        return pieces;
    };
    std::vector<VtnSeg3D*> meeting = place(a, 0x8, 0x20);
    for (VtnSeg3D* p : place(b, 0x100, 0x400))
        meeting.push_back(p);
    // Every segment ending at x lists every other one there, apart from its
    // own neighbour along its polyline.
    std::vector<SegEnd> ends;
    std::unordered_set<VtnSeg3D*> seen;
    const auto add = [&](VtnSeg3D* s) {
        const int e = s->EndAt(x);
        if (e != 2 && seen.insert(s).second)
            ends.emplace_back(s, e);
    };
    for (VtnSeg3D* s : meeting)
        add(s);
    // n is fixed, so just the tables of the segments collected first are read. That is enough,
    // because each table already lists the others at its point.
    for (size_t i = 0, n = ends.size(); i < n; ++i) {
        const TableSimple& table = ends[i].first->neighbours[ends[i].second];
        for (unsigned long k = 0; k < table.m_Count; ++k)
            add(At(table, k));
    }
    for (auto [s, e] : ends) {
        for (auto [t, f] : ends) {
            if (t != s && t != s->Along(e))
                s->neighbours[e].RecordNewElm(t);
        }
    }
}

// Returns false without a mesh, when the projection fails or when the normal has no length;
// MakeJunction then falls back to the segment directions. With around false, the triangle under
// the point decides alone.
bool LineNetwork::MeshNormal(const GPointDouble& p, GVector3& normal, bool around) const
{
    if (!m_Mesh)
        return false;
    GPointDouble foot;
    GTriangle1* triangle = nullptr;
    char err[200];
    if (m_Mesh->GetProjPoint(p, nullptr, foot, triangle, err, 0, nullptr) != 0 || !triangle)
        return false;
    if (!around) {
        normal = triangle->GetNormal(1);
        return normal * normal > 0.0;
    }
    // The triangles around the point: the fan of a corner it lies at or
    // near, the neighbour across an edge it lies on or near.
    TableSimpleOf<GTriangle1> near;
    near.RecordNewElm_I(triangle);
    // Equal weights are a neutral start: as long as they stand, neither threshold below is met.
    double bary[3] = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
    triangle->ProjPtTri(p, nullptr, foot, bary);
    // A weight above 0.9 means near corner k, one below 0.1 near the edge opposite it, which is
    // edge (k + 1) % 3. Weights 0.95, 0.03 and 0.02 take the fan of corner 0 and the neighbours
    // across edges 2 and 0.
    for (int k = 0; k < 3; ++k) {
        if (bary[k] > 0.9)
            triangle->TriangleAroundVertex(triangle->m_Vertex[k], near, false, 0);
        GTriangle1* across = triangle->m_Neighbour[(k + 1) % 3];
        if (bary[k] < 0.1 && across)
            near.RecordNewElm(across);
    }
    GSolidAngle cone(-0.996f);
    for (unsigned long i = 0; i < near.m_Count; ++i)
        cone.Insert(near[i]->GetNormal(1));
    normal = cone.GetNormal();
    const double l = std::sqrt(normal * normal);
    if (!(l > 0.0))
        return false;
    normal = normal / l;
    return true;
}

// Creates the junction at one end of s and records it in the segments that end there, which keeps
// Junctions from building another for the same ends.
void LineNetwork::MakeJunction(VtnSeg3D* s, int end)
{
    const GPointDouble x = s->End(end);
    GVector3 normal;
    if (!MeshNormal(x, normal, true)) {
        GVector3 sum, first;
        bool counted = false, haveFirst = false;
        const auto count = [&](GVector3 c) {
            const double l = std::sqrt(c * c);
            if (l > 0.0)
                c = c / l;
            // The sign of a cross product depends on which way the segments happen to run, so each
            // is turned to the side of the first. Otherwise (0,0,1) and (0,0,-1) would cancel;
            // turned, they add up to (0,0,2).
            if (haveFirst && c * first < 0.0)
                c = -c;
            if (!haveFirst && l > 0.0) {
                first = c;
                haveFirst = true;
            }
            sum = sum + c;
            counted = true;
        };
        const TableSimple& table = s->neighbours[end];
        for (unsigned long k = table.m_Count; k-- > 0;) {
            GVector3 c;
            if (c.VectProdParal(s->direction, At(table, k)->direction) == 0)
                count(c);
        }
        // The polyline neighbour counts even when it runs straight on. The product is then zero,
        // but the junction is still made, with a zero normal if nothing else contributes.
        if (VtnSeg3D* along = s->Along(end))
            count(s->direction ^ along->direction);
        // If all listed neighbours are parallel to s and it has no polyline neighbour here, no
        // plane is defined and no junction is made.
        if (!counted)
            return;
        const double l = std::sqrt(sum * sum);
        normal = l > 0.0 ? sum / l : sum;
    }
    m_Junctions.push_back(std::make_unique<SegJunction>());
    SegJunction* j = m_Junctions.back().get();
    j->normal = normal;
    // This segment and end later give the junction's position and the zero direction for sorting
    // its branches.
    j->segment = s;
    j->end = static_cast<uint8_t>(end);
    std::vector<VtnSeg3D*> branches{s};
    for (unsigned long k = 0; k < s->neighbours[end].m_Count; ++k)
        branches.push_back(At(s->neighbours[end], k));
    if (VtnSeg3D* along = s->Along(end))
        branches.push_back(along);
    for (VtnSeg3D* b : branches) {
        const int e = b == s ? end : b->EndAt(x);
        if (e == 2 || !j->branches.RecordNewElm(b))
            continue;
        b->junction[e] = j;
    }
}

void LineNetwork::Junctions(bool segmentNormals)
{
    for (size_t i = m_Store.size(); i-- > 0;) {
        VtnSeg3D* s = m_Store[i];
        for (int end = 0; end < 2; ++end) {
            // An end without contacts gets no junction, so a plain bend stays inside its chain.
            // Segment normals come from the mesh at the start point and serve later as the turning
            // axis at such bends.
            if (s->neighbours[end].m_Count > 0 && !s->junction[end])
                MakeJunction(s, end);
            else if (segmentNormals && end == 0)
                MeshNormal(s->start, s->normal, false);
        }
    }
}

// Follows a branch from a junction along the polylines to the next junction.
Walk LineNetwork::Follow(SegJunction* from, VtnSeg3D* branch) const
{
    Walk walk;
    int enter = EndOf(branch, from);
    if (enter == 2)
        return walk;
    walk.leaving = branch->DirectionFrom(enter);
    VtnSeg3D* current = branch;
    // The bound stops the walk if the links form a ring without a junction.
    for (size_t step = 0; step <= m_Store.size(); ++step) {
        const int far = 1 - enter;
        if (SegJunction* j = current->junction[far]) {
            // This can be the starting junction itself when the chain is a loop; Prune tests for
            // that.
            walk.far = j;
            walk.last = current;
            walk.arriving = current->DirectionFrom(enter);
            return walk;
        }
        VtnSeg3D* next = current->Along(far);
        if (!next)
            break;
        // Leaving by end 1 means entering the next segment at its end 0, and the reverse.
        enter = far == 1 ? 0 : 1;
        current = next;
    }
    walk.last = current;
    return walk;
}

// Spreads the start's orientation over its connected part in the manner of Prim's algorithm. The
// key of a waiting junction is 1 - |w|, w being the dot product of its normal with the one carried
// to it, so 0 is full agreement.
void LineNetwork::OrientFrom(SegJunction* start)
{
    JunctionQueue queue;
    start->key = 0.0f;
    start->queued = 1;
    queue.Push(start);
    while (SegJunction* k = queue.Pop()) {
        if (k->visited)
            continue;
        // The flip is applied when the junction is taken out, not when it is queued, because a
        // better neighbour may still change it. Its own neighbours are thus compared with a final
        // normal.
        if (k->flip) {
            k->normal = -k->normal;
            k->flip = 0;
        }
        k->visited = 1;
        for (unsigned long i = 0; i < k->branches.m_Count; ++i) {
            const Walk walk = Follow(k, At(k->branches, i));
            SegJunction* l = walk.far;
            if (!l || l->visited)
                continue;
            // The normal is carried over by the rotation between the chain's two end directions,
            // so that a bend on the way does not look like disagreement. If no rotation can be
            // built, it is used unturned.
            Matrix3x3 turn;
            GVector3 carried = k->normal;
            if (turn.InitRot(walk.arriving, walk.leaving) == 0)
                carried = turn * k->normal;
            // w = -0.9 gives key 0.1 and a flip; w = 0.2 gives key 0.8 and none. The sign is less
            // certain the closer w is to 0, so such junctions wait for a better neighbour.
            const double w = carried * l->normal;
            const float key = static_cast<float>(1.0 - std::fabs(w));
            if (!l->queued) {
                l->flip = w < 0.0;
                l->key = key;
                l->queued = 1;
                queue.Push(l);
            } else if (l->key > key) {
                l->flip = w < 0.0;
                l->key = key;
                queue.Update(l);
            }
        }
    }
}

void LineNetwork::Orient()
{
    // Normals read from the mesh take their orientation from it and need no spreading.
    if (m_Mesh)
        return;
    // A junction still unvisited starts another connected part, which takes its sign from that
    // first junction.
    for (const auto& j : m_Junctions) {
        if (!j->visited)
            OrientFrom(j.get());
    }
}

// Branches by decreasing pseudo-angle about the normal from the junction's
// own segment, which comes last.
void LineNetwork::SortBranches(SegJunction* j)
{
    TableSimple& table = j->branches;
    const GVector3 reference = j->segment->DirectionFrom(j->end);
    std::vector<std::pair<double, VtnSeg3D*>> keyed;
    for (unsigned long i = 0; i < table.m_Count; ++i) {
        VtnSeg3D* b = At(table, i);
        const int e = EndOf(b, j);
        const double angle =
            b == j->segment || e == 2 ? 0.0 : PseudoAngle3D(j->normal, reference, b->DirectionFrom(e));
        keyed.emplace_back(angle, b);
    }
    // Sorted ascending, then written back to front: the own segment at 0 and others at 1 and 3 end
    // up as 3, 1, 0. The stable sort keeps equal angles in a defined order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (unsigned long i = 0; i < table.m_Count; ++i)
        table.m_Slots[table.m_Start + i] = keyed[table.m_Count - 1 - i].second;
}

// Must follow Orient, since the angles are measured about the junction normal and a later flip
// would reverse the cycle that TraceFaces follows.
void LineNetwork::SortAll()
{
    for (const auto& j : m_Junctions)
        SortBranches(j.get());
}

// Takes a branch off a junction without deleting the segment, which stays in m_Store. The links
// are cut from both sides, so that no later walk passes between the branch and what remains at the
// junction.
void LineNetwork::Detach(SegJunction* j, VtnSeg3D* branch)
{
    const int e = EndOf(branch, j);
    j->branches.RemoveElm(branch, 1);
    if (e == 2)
        return;
    if (VtnSeg3D* along = branch->Along(e)) {
        if (e == 0) {
            branch->prev = nullptr;
            // Just the link on the touching side is cleared. In a ring of two segments each is
            // both prev and next of the other, and the link at their other meeting point must
            // survive.
            if (along->next == branch)
                along->next = nullptr;
        } else {
            branch->next = nullptr;
            if (along->prev == branch)
                along->prev = nullptr;
        }
    }
    for (unsigned long i = 0; i < j->branches.m_Count; ++i) {
        VtnSeg3D* other = At(j->branches, i);
        const int f = EndOf(other, j);
        if (f != 2)
            other->neighbours[f].RemoveElm(branch, 1);
    }
    branch->junction[e] = nullptr;
}

// Removes branches that lead nowhere, back to this junction or to another at the same point. If a
// single branch is left, the junction is itself a dead end: it is dissolved and the junction at
// the far end is checked again, which can run on through a whole tree of dead ends.
void LineNetwork::Prune(SegJunction* j)
{
    const GPointDouble point = j->segment->End(j->end);
    // Runs backwards because Detach removes the entry being looked at.
    for (unsigned long i = j->branches.m_Count; i-- > 0;) {
        VtnSeg3D* b = At(j->branches, i);
        const Walk walk = Follow(j, b);
        if (!walk.far || walk.far == j || Cmp::EqualA(walk.far->segment->End(walk.far->end), point))
            Detach(j, b);
    }
    if (j->branches.m_Count != 1)
        return;
    VtnSeg3D* last = At(j->branches, 0);
    // The walk needs the junction mark that is cleared below. Clearing it before the recursive
    // call is what lets the far junction see this chain as a dead end.
    const Walk walk = Follow(j, last);
    j->branches.Clear();
    const int e = EndOf(last, j);
    if (e != 2)
        last->junction[e] = nullptr;
    if (walk.far && walk.far != j)
        Prune(walk.far);
}

void LineNetwork::PruneAll()
{
    for (size_t i = m_Junctions.size(); i-- > 0;)
        Prune(m_Junctions[i].get());
}

void LineNetwork::OrientBranchNormals()
{
    for (const auto& j : m_Junctions) {
        for (unsigned long i = 0; i < j->branches.m_Count; ++i) {
            VtnSeg3D* b = At(j->branches, i);
            // TraceFaces sums turning about segment normals at bends and junction normals at
            // junctions, so their signs have to agree. A branch is turned when its start has a
            // junction and a segment follows it.
            if (b->junction[0] && b->next && b->normal * j->normal < 0.0)
                b->normal = -b->normal;
        }
    }
}

void LineNetwork::BuildBranches(SegJunction* j, TableSimpleOf<GMultiLine>& out)
{
    for (unsigned long i = j->branches.m_Count; i-- > 0;) {
        VtnSeg3D* b = At(j->branches, i);
        // A chain can be met from both of its ends; the mark left by the first visit keeps it from
        // being output twice.
        if (b->branch)
            continue;
        auto line = std::make_unique<GMultiLine>();
        std::vector<VtnSeg3D*> chain;
        VtnSeg3D* current = b;
        int enter = EndOf(b, j);
        bool reached = false;
        for (size_t step = 0; step <= m_Store.size() && enter != 2; ++step) {
            current->branch = line.get();
            chain.push_back(current);
            // Each segment adds the point where it is entered, and the last one its far end as
            // well: three segments give four points.
            line->InsertLast(current->End(enter), 0.0f);
            const int far = 1 - enter;
            if (current->junction[far]) {
                line->InsertLast(current->End(far), 0.0f);
                reached = true;
                break;
            }
            VtnSeg3D* next = current->Along(far);
            if (!next)
                break;
            enter = far == 1 ? 0 : 1;
            current = next;
        }
        if (reached) {
            // The line passes to out, while the segments of the chain keep plain pointers to it
            // for TraceFaces.
            out.RecordNewElm_I(line.release());
            continue;
        }
        // A chain that ends nowhere bounds nothing.
        for (VtnSeg3D* s : chain)
            s->branch = nullptr;
        // The marks had to be cleared first: the line is freed at the end of this pass, and they
        // would still point to it.
        Detach(j, b);
    }
}

void LineNetwork::Output(TableSimpleOf<GMultiLine>& out)
{
    for (size_t i = m_Junctions.size(); i-- > 0;)
        BuildBranches(m_Junctions[i].get(), out);
}

// Tries a face from each branch whose outgoing direction is not yet used. A segment can be
// travelled both ways and so can bound two faces; used has one flag per end of entry to keep them
// apart.
void LineNetwork::TraceFaces(SegJunction* j, FaceTable& faces, FaceTable* negativeFaces)
{
    const unsigned long n = j->branches.m_Count;
    for (unsigned long i = n; i-- > 0;) {
        VtnSeg3D* b = At(j->branches, i);
        // The branch just before b in the cycle. On arriving along it, the next branch to leave by
        // is b again, which is the sign that the face is closed.
        VtnSeg3D* before = At(j->branches, (i + n - 1) % n);
        const int start = EndOf(b, j);
        if (start == 2 || b->used[start])
            continue;
        std::vector<SegEnd> passed;
        std::unordered_set<SegJunction*> met{j};
        VtnSeg3D* current = b;
        int enter = start;
        double turning = 0.0;
        bool closed = false;
        // Bounds walks that do not close; each segment can be passed twice, once each way.
        for (size_t step = 0; step <= 2 * m_Store.size() + 4; ++step) {
            passed.emplace_back(current, enter);
            const int far = 1 - enter;
            const GVector3 incoming = current->DirectionFrom(enter);
            SegJunction* k = current->junction[far];
            VtnSeg3D* next = nullptr;
            GVector3 axis;
            if (k) {
                if (k == j && current == before) {
                    closed = true;
                    break;
                }
                // A face may pass a junction once, so meeting one again without closing gives up
                // the attempt. Since used is set for closed faces alone, the sides walked in vain
                // stay free for other starts.
                if (!met.insert(k).second)
                    break;
                unsigned long at = 0;
                while (at < k->branches.m_Count && At(k->branches, at) != current)
                    ++at;
                if (at == k->branches.m_Count)
                    break;
                next = At(k->branches, (at + 1) % k->branches.m_Count);
                enter = EndOf(next, k);
                axis = k->normal;
            } else {
                next = current->Along(far);
                if (!next)
                    break;
                enter = far == 1 ? 0 : 1;
                axis = current->normal;
            }
            if (enter == 2)
                break;
            // A pseudo-angle of 2 counts as going straight on, and each corner adds its difference
            // from that. Three corners at 1 give 3 * (1 - 2) = -3, a negative face; at 3 each the
            // sum is +3. The corner at the starting junction is not included, since closing ends
            // the loop first.
            if (axis * axis > 0.0)
                turning += PseudoAngle3D(axis, -incoming, next->DirectionFrom(enter)) - 2.0;
            current = next;
        }
        if (!closed)
            continue;
        auto table = std::make_unique<TableSimpleOf<GMultiLine>>();
        for (auto [s, e] : passed) {
            s->used[e] = 1;
            // In each chain the last segment passed is the one whose far end has a junction, so a
            // chain is entered once per traversal.
            if (s->junction[1 - e] && s->branch)
                table->RecordNewElm(s->branch);
        }
        // Both lists receive the same table, not a copy, and its polylines are the ones already
        // handed to out.
        TableSimpleOf<GMultiLine>* face = table.release();
        faces.RecordNewElm_I(face);
        if (negativeFaces && turning < 0.0)
            negativeFaces->RecordNewElm_I(face);
    }
}

void LineNetwork::Faces(FaceTable& faces, FaceTable* negativeFaces)
{
    for (size_t i = m_Junctions.size(); i-- > 0;)
        TraceFaces(m_Junctions[i].get(), faces, negativeFaces);
}

}  // namespace

// Returns 0, or the stage that threw: 1 for building and contacts, 2 for junctions, 3 for
// orienting and sorting, 4 for pruning and results. Lines and faces are handed over as they are
// made, so after a failure in stage 4 the tables may hold a part of them. negativeFaces is filled
// only when faces is given as well.
short GMultiLine::ContoursFromLines(TableSimpleOf<GMultiLine>& lines, TableSimpleOf<GMultiLine>& out,
                                    TableSimpleOf<TableSimpleOf<GMultiLine>>* faces,
                                    TableSimpleOf<TableSimpleOf<GMultiLine>>* negativeFaces, GPolyhedron* mesh,
                                    double tol, Thermometer* progress)
{
    short stage = 1;
    try {
        ThermProgress steps(progress, VtnString(""), 8);
        // The mesh orients the junctions only when the negative faces ask
        // for its normals.
        LineNetwork network(negativeFaces ? mesh : nullptr);
        const double diagonal = network.Build(lines);
        const double eps = Util1::AbsoluteAccuracyGet();
        double squared;
        // This one value skips the accuracy floor below and hands a negative square to the search.
        if (tol == 2e37) {
            squared = -1.0;
        } else {
            // Zero stands for the accuracy, a positive value is a distance and a negative one a
            // share of the diagonal: -0.001 on a diagonal of 1000 gives about 1. The next line
            // keeps the result from falling below the accuracy.
            double t = tol == 0.0 ? eps : (tol > 0.0 ? tol : -tol * (diagonal + 2.0 * eps));
            t = std::max(t, eps);
            squared = t * t;
        }
        steps.Progress(1.0, 2);
        network.Contacts(squared);
        stage = 2;
        network.Junctions(negativeFaces != nullptr);
        steps.Progress(1.0, 2);
        stage = 3;
        network.Orient();
        steps.Progress(1.0, 2);
        network.SortAll();
        steps.Progress(1.0, 2);
        stage = 4;
        // Comes before the output, which would otherwise hand out chains that dangle between a
        // junction and a dead end.
        network.PruneAll();
        steps.Progress(1.0, 2);
        if (negativeFaces)
            network.OrientBranchNormals();
        // Needed even when faces are the main interest, because they are lists of the polylines
        // made here.
        network.Output(out);
        steps.Progress(1.0, 2);
        if (faces)
            network.Faces(*faces, negativeFaces);
        steps.Progress(1.0, 2);
        return 0;
    } catch (...) {
        return stage;
    }
}

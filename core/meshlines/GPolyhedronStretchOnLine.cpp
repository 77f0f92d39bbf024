// Stretching a mesh onto a line: the line is draped onto the mesh, the
// draped curve becomes a chain of mesh edges, the chain's vertices are
// carried onto the line and the rest of the mesh follows by a displacement
// spread in fronts and relaxed.
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/DisplaceVertices.h"
#include "core/meshedit/VrtxData.h"
#include "core/meshlines/VtnDetectLine.h"
#include "core/meshops/RemeshSupport.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

namespace {

bool Finite(const GPointDouble& p)
{
    // One NaN or infinite coordinate fails the whole point. StretchOnLine relies on this to turn
    // away bad lines and centres before it touches the mesh.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// p projected along d both ways, the nearer hit winning (+d on a tie). Each
// way starts an accuracy behind p, so that a point lying on the surface
// projects onto itself.
long ProjectBothWays(GPolyhedron& mesh, const GPointDouble& p, const GVector3& d, GPointDouble& out)
{
    // Both hits are computed before choosing, since the surface may lie on either side of p. The
    // return value is 0 with out filled, or 1 with out untouched when neither way meets the mesh.
    GPointDouble ahead, behind;
    GTriangle1* t = nullptr;
    const GVector3 back = d * -1.0;
    const double acc = Util1::AbsoluteAccuracyGet();
    // A start exactly on the surface could miss it through rounding, so the ray begins slightly
    // behind p and passes through p itself.
    const bool hitAhead = (p + back * acc).ProjectOnPoly(mesh, &d, ahead, t, nullptr, 1, nullptr) == 0;
    const bool hitBehind = (p + d * acc).ProjectOnPoly(mesh, &back, behind, t, nullptr, 1, nullptr) == 0;
    if (!hitAhead && !hitBehind)
        return 1;
    if (hitAhead && (!hitBehind || GPointDouble::DistSquare(ahead, p) <= GPointDouble::DistSquare(behind, p)))
        out = ahead;
    else
        out = behind;
    return 0;
}

// The projection of the smoothed line: one point per line vertex; false
// when a point does not project.
bool ProjectLine(GPolyhedron& mesh, const GMultiLine& line, short mode, const GVector3& direction,
                 const GPointDouble& centre, std::vector<GPointDouble>& projected)
{
    // Smoothing works on a copy, because the vertices of the unsmoothed line are the targets that
    // Prescribe reads later.
    GMultiLine smooth(line);
    if (smooth.Smoothing(1.0f, 3, 1, 0.0f, nullptr) != 0)
        throw E_Exception("Cannot smooth input line.");
    for (unsigned long i = 0; i < smooth.GetNumber(); ++i) {
        const GPointDouble p = *smooth.GetVertex(i);
        GPointDouble q;
        // Mode 0 passes no direction to the projection. Mode 1 uses the given direction for every
        // point, and the other modes use the ray from the centre through the point.
        if (mode == 0) {
            GTriangle1* t = nullptr;
            if (p.ProjectOnPoly(mesh, nullptr, q, t, nullptr, 0, nullptr) != 0)
                return false;
        } else {
            GVector3 d = direction;
            if (mode != 1) {
                d = p - centre;
                // A point on the centre has no direction to normalise. The negated test also
                // catches a NaN norm, which a plain comparison with zero would let through.
                if (!(d.SquareNorm() > 0.0))
                    return false;
                d.SetNormed();
            }
            if (ProjectBothWays(mesh, p, d, q) != 0)
                return false;
        }
        // Points are kept in line order and none is skipped, since a miss ends the call. Prescribe
        // uses the index of a projected point as the index of a vertex of the line.
        projected.push_back(q);
    }
    return true;
}

GVertex1* VertexAt(GPolyhedron& mesh, const GPointDouble& p)
{
    // Vertices are found again by position because pointers taken before an insertion or a cut may
    // no longer be in the mesh. A failed search throws, which StretchOnLine turns into 2.
    GVertex1* v = mesh.GetVertexNear(0.0f, p);
    if (!v)
        throw E_Exception("Cannot find the closest vertex from a projected point.");
    return v;
}

// The draped curve as a chain of mesh edges through the projected points,
// which become mesh vertices. closed tells whether the chain closes.
GMultiLine* DetectChain(GPolyhedron& mesh, const std::vector<GPointDouble>& projected, bool& closed,
                        Thermometer* progress)
{
    GMultiLine work;
    for (const GPointDouble& p : projected)
        work.InsertLast(p, 0.0f);
    // Closure is judged on the projected points, not on the input line. The repeated end point is
    // then dropped so that the same position is not inserted and looked up twice; MakeClosedLine
    // supplies the last link.
    closed = work.IsClosed() != 0;
    if (closed)
        work.RemoveLast();
    GCloud cloud(0);
    for (unsigned long i = 0; i < work.GetNumber(); ++i)
        cloud.AddPointInMemory(GPointDouble(*work.GetVertex(i)));
    std::unique_ptr<TableSimpleOf<GPolyhedron>> meshed(GPolyhedron::MeshContour(
        &cloud, nullptr, &mesh, nullptr, 0.0f, 2, 0, nullptr, nullptr, 1, 0.0f));
    // The points must go into this very mesh without splitting it. Another mesh or several pieces
    // would leave the caller's object without the new vertices, so both count as failure.
    if (!meshed || meshed->m_Count != 1 || meshed->GetAt(0) != &mesh)
        throw E_Exception("Impossible to add new points in polyhedron");
    mesh.OptimStructUpdate(nullptr, nullptr, 0);
    mesh.OptimStructUpdate(nullptr, nullptr, 1);
    // The nodes are looked up after the insertion and the structure updates, when each projected
    // point should have a vertex of its own.
    std::vector<GVertex1*> nodes;
    for (unsigned long i = 0; i < work.GetNumber(); ++i)
        nodes.push_back(VertexAt(mesh, *work.GetVertex(i)));

    long status = 0;
    VtnDetectLine detect(&mesh, &status, nullptr);
    if (status != 0)
        throw E_Exception("Problem while initializing line detection");
    ThermProgress steps(progress, VtnString(""), static_cast<unsigned int>(nodes.size() + 1));
    // Nodes are added in line order, each after its own StartNewDetection, so that consecutive
    // nodes are joined by a shortest path over the mesh. Results of 0 and 1 are both accepted from
    // AddNewNode; larger ones abort.
    for (unsigned long j = 0; j < nodes.size(); ++j) {
        if (detect.StartNewDetection(0) != 0)
            throw E_Exception("Problem while starting line detection");
        GMultiLine* path = nullptr;
        if (detect.AddNewNode(nodes[j], static_cast<long>(j), VtnDetectLine::ShortestDistance, path, nullptr, 1,
                              0.0f) > 1)
            throw E_Exception("Cannot add vertex for line detection");
        steps.Progress(1, 2);
    }
    // The closing path is added after the last node, since it has to run from the end of the chain
    // back to its start.
    if (closed) {
        GMultiLine* path = nullptr;
        if (detect.StartNewDetection(0) != 0 ||
            detect.MakeClosedLine(VtnDetectLine::ShortestDistance, path, nullptr, 1, 0.0f) != 0)
            throw E_Exception("Impossible to close detected line");
    }
    // The detector owns the validated group with its polylines: the chain is
    // taken out of the group, the others go with the detector.
    TableSimpleOf<GMultiLine>* lines = nullptr;
    if (detect.ValidateCurrentLine(true, false, true, lines) != 0 || !lines || lines->m_Count == 0)
        throw E_Exception("Impossible to smooth/chain detected line");
    // The first polyline of the group is the chain. The caller owns it from here on, and
    // StretchOnLine puts it straight into a unique_ptr.
    GMultiLine* chain = lines->GetAt(0);
    lines->TableSimple::RemoveElm(0ul, 1);
    return chain;
}

// The mean of the triangle centroids weighted by area, so that a finely meshed region does not
// pull the centre towards itself. With areas 1 and 3 and centroids at z = 0 and z = 4, the result
// is z = 12 / 4 = 3. A mesh without area gives the origin instead of a division by zero.
GPointDouble AreaCentre(const GPolyhedron& mesh)
{
    GPointDouble sum(0.0, 0.0, 0.0);
    double total = 0.0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        const double a = t->GetSurface();
        const GVertex1 &p = *t->m_Vertex[0], &q = *t->m_Vertex[1], &r = *t->m_Vertex[2];
        sum += GPointDouble((p.x + q.x + r.x) / 3.0, (p.y + q.y + r.y) / 3.0, (p.z + q.z + r.z) / 3.0) * a;
        total += a;
    }
    return total > 0.0 ? sum * (1.0 / total) : sum;
}

// Cuts the mesh along the chain and keeps the piece lying lowest along the
// direction.
void CutAlongChain(GPolyhedron& mesh, GMultiLine& chain, const GVector3& direction, Thermometer* progress)
{
    // The table merely lends the chain to the cut. The caller keeps owning it and reads its
    // vertices again afterwards.
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(&chain);
    std::unique_ptr<TableSimpleOf<GPolyhedron>> pieces(
        GPolyhedron::MeshContour(nullptr, nullptr, &mesh, &lines, 0.0f, 2, 1, progress, nullptr, 1, 0.0f));
    if (!pieces || pieces->m_Count == 0)
        throw E_Exception("Impossible to cut the polyhedron along the line");
    unsigned long kept = 0;
    double lowest = 0.0;
    for (unsigned long i = 0; i < pieces->m_Count; ++i) {
        // Height is the dot product of the area centre with the direction. For direction (0, 0,
        // -1) and centres at z = 1 and z = 5 the heights are -1 and -5, so the piece at z = 5 is
        // kept.
        const double h = GVector3(AreaCentre(*pieces->GetAt(i)) - GPointDouble(0.0, 0.0, 0.0)) * direction;
        if (i == 0 || h < lowest) {
            lowest = h;
            kept = i;
        }
    }
    // The caller holds this object, so the kept piece must end up inside it. After the swap the
    // table entry carries the former contents of the mesh, and the loop below deletes it with the
    // other pieces.
    if (pieces->GetAt(kept) != &mesh)
        GPolyhedron::Swap(mesh, *pieces->GetAt(kept));
    for (unsigned long i = 0; i < pieces->m_Count; ++i)
        if (pieces->GetAt(i) != &mesh)
            delete pieces->GetAt(i);
}

// Matches every projected point with a chain vertex, in order: the ends with
// the ends, the others with the nearest later chain vertex.
std::vector<unsigned long> MatchLine(const std::vector<GPointDouble>& projected,
                                     const std::vector<GVertex1*>& chain)
{
    // Entry 0 stays at 0, which ties the first point to the first chain vertex.
    std::vector<unsigned long> match(projected.size(), 0);
    for (unsigned long k = 1; k + 1 < projected.size(); ++k) {
        double best = 0.0;
        long found = -1;
        // Starting one past the previous match makes the matches of the inner points strictly
        // increase, even where the chain passes close to itself. If point 1 took vertex 4 of a
        // 10-vertex chain, point 2 is searched among vertices 5 to 9.
        for (unsigned long i = match[k - 1] + 1; i < chain.size(); ++i) {
            const double d = GPointDouble::DistSquare(*chain[i], projected[k]);
            if (found < 0 || d < best) {
                best = d;
                found = static_cast<long>(i);
            }
        }
        // An earlier point has used up the end of the chain, so no vertex is left for this one.
        // The exception ends the stretch with 2.
        if (found < 0)
            throw E_Exception("Impossible to find a safe matching between lines.");
        match[k] = static_cast<unsigned long>(found);
    }
    if (projected.size() > 1)
        match.back() = chain.size() - 1;
    return match;
}

void Prescribe(const GMultiLine& line, const std::vector<unsigned long>& match, const std::vector<GVertex1*>& chain)
{
    // The lambda records the way from the vertex to its target and leaves the vertex where it is.
    // The coordinates change later, in DisplaceVerticesSafe, so the records must already be
    // attached here.
    auto set = [](GVertex1* v, const GPointDouble& to) {
        static_cast<VrtxData*>(v->m_WorkPtr)->m_Displacement = to - GPointDouble(v->x, v->y, v->z);
    };
    for (unsigned long b = 0; b + 1 < match.size(); ++b) {
        const GPointDouble p = *line.GetVertex(b);
        const GPointDouble q = *line.GetVertex(b + 1);
        set(chain[match[b]], p);
        // The indices are unsigned, so they are converted before subtracting.
        const double span = static_cast<double>(match[b + 1]) - static_cast<double>(match[b]);
        // Chain vertices between two matches are spread evenly by index, not by edge length. With
        // matches 4 and 8 the span is 4, and vertex 5 gets t = 0.25, a quarter of the way from p
        // to q.
        for (unsigned long i = match[b] + 1; i < match[b + 1]; ++i) {
            const double t = (static_cast<double>(i) - static_cast<double>(match[b])) / span;
            set(chain[i], p + GPointDouble(q.x - p.x, q.y - p.y, q.z - p.z) * t);
        }
    }
    // The loop sets the start of each segment, so the end of an open line is still due. On a
    // closed line the last vertex coincides with the first, which already has its target.
    if (!line.IsClosed() && !match.empty())
        set(chain[match.back()], *line.GetVertex(match.size() - 1));
}

VrtxData* Rec(const GVertex1* v)
{
    // Valid just while StretchOnLine has its records attached to the vertices.
    return static_cast<VrtxData*>(v->m_WorkPtr);
}

// The chain's displacement carried into the rest of the mesh: each front
// takes its predecessors' mean, then 100 passes of ring averaging.
void Spread(TableSimpleOf<GVertex1>& chain, TableSimpleOf<TableSimpleOf<GVertex1>>& fronts, Thermometer* progress)
{
    // BuildFronts starts from the chain, whose displacements Prescribe must have set before this
    // call.
    BuildFronts(chain, fronts);
    std::vector<GVertex1*> moving;
    // The fronts are taken in order because a front reads the displacements of its predecessors,
    // which have to be final for this sweep by then.
    for (unsigned long f = 0; f < fronts.m_Count; ++f) {
        const TableSimpleOf<GVertex1>& front = *fronts.GetAt(f);
        for (unsigned long i = 0; i < front.m_Count; ++i) {
            GVertex1* v = front.GetAt(i);
            VrtxData* r = Rec(v);
            GVector3 sum(0.0, 0.0, 0.0);
            for (unsigned long k = 0; k < r->m_Predecessors.m_Count; ++k)
                sum += Rec(r->m_Predecessors.GetAt(k))->m_Displacement;
            // A vertex without predecessors keeps the displacement it has, which also avoids a
            // division by zero.
            if (r->m_Predecessors.m_Count)
                r->m_Displacement = sum * (1.0 / static_cast<double>(r->m_Predecessors.m_Count));
            moving.push_back(v);
        }
    }
    ThermProgress steps(progress, VtnString(""), 100);
    // New values are held back until the pass ends, so each vertex averages values of the previous
    // pass and the result does not depend on the order of the vertices.
    std::vector<GVector3> next(moving.size());
    for (int pass = 0; pass < 100; ++pass) {
        for (unsigned long i = 0; i < moving.size(); ++i) {
            VrtxData* r = Rec(moving[i]);
            GVector3 sum = r->m_Displacement;
            for (unsigned long k = 0; k < r->m_Ring.m_Count; ++k)
                sum += Rec(r->m_Ring.GetAt(k))->m_Displacement;
            // The mean includes the vertex itself, hence the + 1, and the vertex goes half of the
            // way to it. With displacement 0 and three neighbours at 4, the mean is 12 / 4 = 3 and
            // the new value is 1.5.
            const GVector3 mean = sum * (1.0 / static_cast<double>(r->m_Ring.m_Count + 1));
            next[i] = (r->m_Displacement + mean) * 0.5;
        }
        for (unsigned long i = 0; i < moving.size(); ++i)
            Rec(moving[i])->m_Displacement = next[i];
        steps.Progress(1, 2);
    }
}

}  // namespace

// Returns 0 on success, 1 when a point of the line does not project, and 2 for unusable arguments,
// a failed displacement or any exception. The mesh is edited in place from the chain detection
// onwards, so a later failure does not restore it.
short GPolyhedron::StretchOnLine(const GMultiLine& line, bool cut, short mode, const GVector3* direction,
                                 const GPointDouble* centre, Thermometer* progress)
{
    try {
        if (mode < 0 || mode > 3 || line.GetNumber() < 2)
            return 2;
        for (unsigned long i = 0; i < line.GetNumber(); ++i)
            if (!Finite(*line.GetVertex(i)))
                return 2;
        // Without a direction the line is projected downwards along z. A given one is normalised,
        // because the projections and heights below treat it as a unit vector.
        GVector3 dir(0.0, 0.0, -1.0);
        if (direction) {
            dir = *direction;
            if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || !std::isfinite(dir.z) || !(dir.SquareNorm() > 0.0))
                return 2;
            dir.SetNormed();
        }
        GPointDouble c(0.0, 0.0, 0.0);
        if (centre) {
            if (!Finite(*centre))
                return 2;
            c = *centre;
        } else {
            // The default centre is the mean of the line's vertices.
            for (unsigned long i = 0; i < line.GetNumber(); ++i)
                c += GPointDouble(*line.GetVertex(i));
            c = c * (1.0 / static_cast<double>(line.GetNumber()));
        }

        if (progress)
            progress->SetTitle(VtnString("Stretching polyhedron on line..."));
        OptimStruct(1, 1, nullptr);
        // Mode 3 slides the centre along dir to the level of the line vertex lying farthest that
        // way. With dir (0, 0, -1), a line between z = 2 and z = 5 and a centre at (1, 1, 4), the
        // shift is 2 and the centre becomes (1, 1, 2).
        if (mode == 3) {
            unsigned long f = 0;
            for (unsigned long i = 1; i < line.GetNumber(); ++i)
                if ((GPointDouble(*line.GetVertex(i)) - GPointDouble(*line.GetVertex(f))) * dir > 0.0)
                    f = i;
            c = c + dir * ((GPointDouble(*line.GetVertex(f)) - c) * dir);
        }
        std::vector<GPointDouble> projected;
        if (!ProjectLine(*this, line, mode, dir, c, projected))
            return 1;

        bool closed = false;
        std::unique_ptr<GMultiLine> chainLine;
        {
            auto sub = RemeshSupport::SubRange(progress, 0.1f);
            chainLine.reset(DetectChain(*this, projected, closed, sub.get()));
        }
        // Cutting comes before the records are made, since it can replace the vertices of the
        // mesh.
        if (cut) {
            auto sub = RemeshSupport::SubRange(progress, 0.2f);
            CutAlongChain(*this, *chainLine, dir, sub.get());
        }
        OptimStruct(1, 1, nullptr);
        std::vector<GVertex1*> chain;
        // The chain is resolved to vertices of the mesh as it stands after the possible cut. The
        // order of the line is kept for MatchLine.
        for (unsigned long i = 0; i < chainLine->GetNumber(); ++i)
            chain.push_back(VertexAt(*this, *chainLine->GetVertex(i)));

        UpdateTriUsing(1);
        const unsigned long nv = m_Vertices.GetCount();
        // One record per vertex, counted after the last change of topology. The scope is declared
        // after the records and the fronts, so it is destroyed before them on every way out,
        // exceptions included.
        std::unique_ptr<VrtxData[]> records(new VrtxData[nv]);
        TableSimpleOf<TableSimpleOf<GVertex1>> fronts;
        VrtxDataScope scope(*this, &fronts);
        for (unsigned long i = 0; i < nv; ++i)
            AttachVrtxData(*m_Vertices.GetAt(i), records[i]);

        Prescribe(line, MatchLine(projected, chain), chain);
        // A closed chain ends on its first vertex. The repeat is removed only after the matching,
        // which needs it as the partner of the last projected point.
        if (closed && !chain.empty())
            chain.pop_back();
        TableSimpleOf<GVertex1> seeds;
        // A chain that passes twice through a vertex must still seed it once.
        for (GVertex1* v : chain)
            if (!seeds.IsPresent(v))
                seeds.RecordNewElm_I(v);
        {
            auto sub = RemeshSupport::SubRange(progress, 0.8f);
            Spread(seeds, fronts, sub.get());
        }
        // The flag separates the chain, set to 0, from the other vertices, set to 1, before the
        // mesh is moved and smoothed.
        for (unsigned long i = 0; i < nv; ++i)
            m_Vertices.GetAt(i)->SetAttribSelect(1);
        for (GVertex1* v : chain)
            v->SetAttribSelect(0);
        OptimStruct(0, 0, nullptr);
        long moved;
        {
            auto sub = RemeshSupport::SubRange(progress, 0.1f);
            moved = DisplaceVerticesSafe(*this, VrtxDataMove, sub.get());
        }
        // Released after the displacement, which still reads the records through VrtxDataMove, and
        // before the smoothing, which does without them.
        scope.Release();
        if (moved != 0)
            return 2;
        Smoothing(*this, 1.0f, 4, 1, 0.2, 3, 0.0001, progress, 61.0f, 60.0f);
        return 0;
    } catch (...) {
        // No exception leaves this method; the helpers throw freely and rely on this handler.
        return 2;
    }
}

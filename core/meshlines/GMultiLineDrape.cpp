// Laying a polyline onto a triangle mesh: its vertices projected, or the
// polyline draped across the triangles it passes over, entering and leaving
// each through its edges and vertices.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/SelPrcTriLin.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VertexOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// The part of a segment lying over a triangle: its entry and exit points
// with their locations on the triangle (0 inside, k + 1 at corner k, -k - 1
// on edge k) and their parameters along the segment. Status 2 for a piece
// over the inside, 3 for a piece along the edges (no direction), 0 or 1
// when the segment misses or only touches the triangle.
struct TrianglePiece {
    GPointDouble p[2];
    long code[2] = {0, 0};
    double t[2] = {0.0, 0.0};
};

// Without a direction, the triangle's own normal serves as the projection direction, so each
// triangle of a walk is tested along a different one. If that gives no piece over the inside, the
// segment is tried against the three edges. In that case the status is 2, 3 or 0, and a mere touch
// is not reported as 1.
long SegmentPieceOnTriangle(GTriangle1& tri, const GVector3* dir, const GPointDouble& a, const GPointDouble& b,
                            TrianglePiece& piece)
{
    const GVertex* corners[3] = {tri.m_Vertex[0], tri.m_Vertex[1], tri.m_Vertex[2]};
    const GVector3 along = dir ? *dir : tri.GetNormal(1);
    long onVertex = 0;
    const long status = Util1::ProjLineContour(corners, 3, &along, a, b, false, piece.p, piece.code, piece.t,
                                               &onVertex);
    // With a direction the first status is final, whatever it is. The edge attempt below runs only
    // when no direction was given.
    if (status == 2 || dir)
        return status;
    GMultiLine line;
    TableSimpleOf<long> codes;
    TableSimpleOf<double> params;
    double minSqDist = 0.0;
    const long hits = Util1::ProjLineEdge(corners, 3, a, b, false, &line, &codes, &params, &minSqDist);
    long result = 0;
    // Entry and exit are both needed, so fewer than two points, codes or parameters count as a
    // miss.
    if (hits > 0 && line.GetNumber() >= 2 && codes.m_Count >= 2 && params.m_Count >= 2) {
        for (int k = 0; k < 2; ++k) {
            piece.p[k] = *line.GetVertex(k);
            piece.code[k] = *codes[k];
            piece.t[k] = *params[k];
        }
        result = 3;
    }
    // The tables hold pointers to their values, which were copied into the piece above. Emptying
    // them before that copy would leave nothing to read.
    codes.DeleteAll();
    params.DeleteAll();
    return result;
}

// The walk of one draped piece across the mesh, in one direction along the
// polyline.
class Drape {
public:
    // The line, the direction and the octree are held by reference or pointer and must outlive
    // this object. The octree is shared with the caller, which uses it to skip segments that a
    // walk has already covered.
    Drape(const GMultiLine& line, const GVector3* dir, VertexOctree& seen, unsigned long triangles)
        : m_Line(line), m_Dir(dir), m_Seen(seen), m_Acc(Util1::AbsoluteAccuracyGet()), m_Triangles(triangles)
    {
    }

    // Walks from h (location code on tri, on segment seg) towards the end
    // (forward) or the start, growing piece. Returns false when the piece
    // closed (the walk in the other direction is then not made).
    bool Walk(GMultiLine& piece, GTriangle1* tri, long seg, GPointDouble h, long code, bool atFarEnd, bool forward);

    // Becomes 1 when a walk stops before the polyline is fully laid. Walk never clears it on
    // entry, so the caller resets it before each backward and forward pair.
    long m_Result = 0;

private:
    GPointDouble Far(long seg, bool forward) const { return *m_Line.GetVertex(forward ? seg + 1 : seg); }
    // Returns -1 past either end of the polyline. With 4 vertices the segments are 0 to 2: forward
    // from 2 gives next = 3, and 3 + 1 < 4 fails.
    long NextSegment(long seg, bool forward) const
    {
        const long next = forward ? seg + 1 : seg - 1;
        return next >= 0 && next + 1 < static_cast<long>(m_Line.GetNumber()) ? next : -1;
    }
    // The best candidate for the piece from h to the far end of seg.
    GTriangle1* Choose(const std::vector<GTriangle1*>& candidates, const GPointDouble& h, long seg, bool forward,
                       bool* sawMiss) const;
    void Remember(GTriangle1* tri, long seg);

    const GMultiLine& m_Line;
    const GVector3* m_Dir;
    VertexOctree& m_Seen;
    double m_Acc;
    unsigned long m_Triangles;
};

GTriangle1* Drape::Choose(const std::vector<GTriangle1*>& candidates, const GPointDouble& h, long seg, bool forward,
                          bool* sawMiss) const
{
    const GPointDouble end = Far(seg, forward);
    GTriangle1* best = nullptr;
    double bestScore = 1e300;
    // Goes from last to first and replaces the best only on a strictly lower score, so a tie goes
    // to the later candidate. Walk puts the current triangle first in its lists, hence it wins
    // only by being strictly better than its neighbours.
    for (std::size_t i = candidates.size(); i-- > 0;) {
        TrianglePiece piece;
        const long status = SegmentPieceOnTriangle(*candidates[i], m_Dir, h, end, piece);
        if (status < 2) {
            if (sawMiss)
                *sawMiss = true;
            continue;
        }
        // No progress: the candidate only holds h itself.
        if (Cmp::EqualA(piece.p[1], h))
            continue;
        // The parameter runs from h to end, not along the original segment. With h = (0,0,0), end
        // = (8,0,0) and t = 0.25, the exit point is compared with (2,0,0).
        const GPointDouble onRest = h + (end - h) * piece.t[1];
        double score = GPointDouble::DistSquare(piece.p[1], onRest);
        // With a direction, a piece over the inside is ranked by how far its exit point lies along
        // that direction, and the lowest wins. Otherwise the squared distance to the segment
        // decides, with a small penalty for pieces that only follow an edge.
        if (status == 2 && m_Dir)
            score = *m_Dir * GVector3(piece.p[1].x, piece.p[1].y, piece.p[1].z);
        else if (status == 3)
            score += m_Acc;
        if (score < bestScore) {
            bestScore = score;
            best = candidates[i];
        }
    }
    return best;
}

// Projects the whole segment, not the part left from h, because the caller looks up the ends of
// whole-segment pieces. Ends of clipped parts would not match them.
void Drape::Remember(GTriangle1* tri, long seg)
{
    TrianglePiece whole;
    if (SegmentPieceOnTriangle(*tri, m_Dir, *m_Line.GetVertex(seg), *m_Line.GetVertex(seg + 1), whole) < 2)
        return;
    long isNew = 0;
    m_Seen.FindOrInsert(&whole.p[0], 0.0, 1, &isNew);
    m_Seen.FindOrInsert(&whole.p[1], 0.0, 1, &isNew);
}

bool Drape::Walk(GMultiLine& piece, GTriangle1* tri, long seg, GPointDouble h, long code, bool atFarEnd,
                 bool forward)
{
    // Each step crosses a triangle or moves to a segment; a degenerate mesh
    // must not keep the walk going for ever.
    long budget = 8 * static_cast<long>(m_Line.GetNumber() + m_Triangles) + 1024;
    // The loop alternates between two phases. With clip false it picks the triangle or segment to
    // go on with from the location code; with clip true it cuts the segment by tri and grows the
    // piece.
    bool clip = false;
    while (budget-- > 0) {
        if (!clip) {
            std::vector<GTriangle1*> candidates;
            // Code 0 means the last piece ended inside tri, so the polyline turns there and the
            // next segment starts on the same triangle.
            if (code == 0) {
                seg = NextSegment(seg, forward);
                if (seg < 0)
                    return true;
                clip = true;
                continue;
            }
            if (code < 0) {
                // Turns an edge code into an index: -1 gives neighbour 0, -3 gives neighbour 2.
                GTriangle1* across = tri->m_Neighbour[-code - 1];
                if (!across) {
                    // At the mesh border a finished segment may still turn back over tri, so the
                    // next one is tried there. If part of the segment remains, it has left the
                    // mesh and the walk ends, which counts as incomplete only with a direction.
                    if (atFarEnd) {
                        seg = NextSegment(seg, forward);
                        if (seg < 0)
                            return true;
                        clip = true;
                        continue;
                    }
                    if (m_Dir)
                        m_Result = 1;
                    return true;
                }
                candidates = {tri, across};
            } else {
                // At a corner the walk may go on into any triangle around it. Corner codes start
                // at 1, so code 2 means m_Vertex[1].
                TableSimpleOf<GTriangle1> fan;
                tri->TriangleAroundVertex(tri->m_Vertex[code - 1], fan, false, 0);
                candidates.push_back(tri);
                for (unsigned long i = 0; i < fan.m_Count; ++i)
                    if (fan[i] != tri)
                        candidates.push_back(fan[i]);
            }
            GTriangle1* winner = nullptr;
            // A segment already used up is not tried again. Misses are not noted here, since the
            // next segment still gets its chance below.
            if (!atFarEnd && !Cmp::EqualA(h, Far(seg, forward)))
                winner = Choose(candidates, h, seg, forward, nullptr);
            if (!winner) {
                const long next = NextSegment(seg, forward);
                if (next < 0)
                    return true;
                bool sawMiss = false;
                // The same triangles are tried with the next segment, still starting from h. seg
                // changes only once a winner is found.
                winner = Choose(candidates, h, next, forward, &sawMiss);
                if (!winner) {
                    if (sawMiss)
                        m_Result = 1;
                    return true;
                }
                seg = next;
            }
            tri = winner;
            clip = true;
            continue;
        }
        clip = false;
        TrianglePiece part;
        const GPointDouble end = Far(seg, forward);
        const long status = SegmentPieceOnTriangle(*tri, m_Dir, h, end, part);
        if (status == 0)
            return true;
        // The segment only touches tri here, so nothing is added and h stays. The touch point's
        // code picks the next candidates, except for a touch with code 0, which ends the walk.
        if (status == 1 || Cmp::EqualA(part.p[0], part.p[1])) {
            code = part.code[0];
            atFarEnd = part.t[0] >= 1.0;
            if (status == 1 && code == 0)
                return true;
            continue;
        }
        if (piece.Insert(part.p[0], part.p[1], 0.0f) == 4)
            return true;
        // The next cut starts from this exit point on the mesh, so later parameters are measured
        // from it.
        h = part.p[1];
        code = part.code[1];
        atFarEnd = part.t[1] >= 1.0;
        Remember(tri, seg);
        // A closed piece has no open end left, so an earlier incomplete mark is dropped and the
        // caller skips the forward walk.
        if (piece.IsClosed()) {
            m_Result = 0;
            return false;
        }
    }
    return true;
}

GTriangle1SearchOctree* SearchOctree(GPolyhedron& mesh)
{
    void* search = mesh.OptimStruct(2, 1, nullptr);
    if (!search)
        search = mesh.OptimStruct(1, 0, nullptr);
    // The void pointer goes back to its base class first, as dynamic_cast cannot start from void.
    // The result is null when there is no structure or it is not an octree.
    return dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(search));
}

// Replaces the content of the table by its pieces joined where their ends
// meet.
void JoinPieces(TableSimpleOf<GMultiLine>& out)
{
    // Chaining has to read the pieces before the table is emptied. The joined pieces are then
    // handed to out, and only after that is the temporary table deleted.
    TableSimpleOf<GMultiLine>* joined = GMultiLine::Chain(out, 0.0f);
    GMultiLine::DestroyTable(&out, 0);
    for (unsigned long i = 0; i < joined->m_Count; ++i)
        out.RecordNewElm_I((*joined)[i]);
    delete joined;
}

}  // namespace

// Returns 0 when done, 1 when part of the polyline could not be laid, and 2 after an exception,
// with the message put in error. A null out receives a new table; an existing one is added to, and
// its earlier pieces take part in the joining.
long GMultiLine::ProjectOnPoly(GPolyhedron& mesh, const GVector3* dir, TableSimpleOf<GMultiLine>*& out, char* error,
                               long mode, unsigned options) const
{
    try {
        long result = 0;
        std::unique_ptr<GMultiLine> current;
        // Creates the table even when there is no piece, because JoinPieces dereferences it.
        // Releasing current leaves it null, so the next point starts a new polyline.
        auto finish = [&] {
            if (!out)
                out = new TableSimpleOf<GMultiLine>();
            if (current)
                out->RecordNewElm_I(current.release());
        };
        if (mode == 0) {
            for (uint32_t i = 0; i < m_Count; ++i) {
                GPointDouble p;
                GTriangle1* triangle = nullptr;
                if (m_Vertices[m_Start + i]->ProjectOnPoly(mesh, dir, p, triangle, error, options, nullptr) == 0) {
                    if (!current)
                        current.reset(new GMultiLine());
                    current->InsertLast(p, 0.0f);
                } else if (current) {
                    // A vertex that fails to project splits the result. If the third of five
                    // fails, vertices 1-2 and 4-5 form separate pieces.
                    finish();
                    result = 1;
                }
            }
        } else if (mode == 1 && m_Count >= 2) {
            GTriangle1SearchOctree* octree = SearchOctree(mesh);
            if (!octree)
                throw E_ImpossibleOperation();
            const long segments = static_cast<long>(m_Count) - 1;
            std::vector<GTriangle1*> over(segments, nullptr);
            for (long k = 0; k < segments; ++k) {
                SelPrcTriLin proc(*GetVertex(k), *GetVertex(k + 1), false, dir, nullptr, 0.0);
                SelectHit best{nullptr, 0.0f};
                VoxOcUtil3D::Cell root;
                octree->RootCell(root);
                VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
                over[k] = static_cast<GTriangle1*>(best.element);
            }
            // Holds the piece ends met so far and is shared by all walks of this call.
            VertexOctree seen(1);
            Drape drape(*this, dir, seen, mesh.m_Triangles.GetCount());
            for (long k = segments; k-- > 0;) {
                if (!over[k]) {
                    result = 1;
                    continue;
                }
                TrianglePiece piece;
                if (SegmentPieceOnTriangle(*over[k], dir, *GetVertex(k), *GetVertex(k + 1), piece) < 2)
                    continue;
                long newA = 0, newB = 0;
                seen.FindOrInsert(&piece.p[0], 0.0, 1, &newA);
                seen.FindOrInsert(&piece.p[1], 0.0, 1, &newB);
                // Both ends are known when an earlier walk has already crossed this segment here,
                // so starting again would duplicate its piece. Both lookups run before the test so
                // that each end gets recorded.
                if (!newA && !newB)
                    continue;
                current.reset(new GMultiLine());
                current->InsertLast(piece.p[0], 0.0f);
                current->InsertLast(piece.p[1], 0.0f);
                drape.m_Result = 0;
                // The backward walk starts from the entry point, and its far end is the segment's
                // start vertex, hence the test of t[0] against 0. The forward walk mirrors this
                // with t[1] and 1.
                if (drape.Walk(*current, over[k], k, piece.p[0], piece.code[0], piece.t[0] <= 0.0, false))
                    drape.Walk(*current, over[k], k, piece.p[1], piece.code[1], piece.t[1] >= 1.0, true);
                if (drape.m_Result != 0)
                    result = 1;
                finish();
            }
        }
        // Records the last open piece of the vertex mode and makes sure the table exists when
        // nothing was laid.
        finish();
        JoinPieces(*out);
        return result;
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return 2;
    }
}

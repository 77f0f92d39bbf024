/*
 * Reshapes copies of polylines through control points that can be selected, added, spaced evenly
 * or dragged, and replaces the piece between two selected points by a segment or a curve. Each
 * polyline sits in a record beside one point record per vertex, and Builder makes changed
 * polylines so that the two stay parallel. Control states are turned into index spans, which
 * Stretch reads, so edits of them end by rebuilding the spans. For undo, old line records go on
 * one stack and the record count of each step on another; Restore pops both together.
 */
#include "core/meshlines/VtnStretchMultiLine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/GVertex.h"

// Collects the vertices of a new working polyline with their records. A
// vertex the polyline refuses (it repeats the last one) gets no record.
class VtnStretchMultiLine::Builder {
public:
    // Takes over the type and gradient range of the model polyline but none of its vertices, which
    // the caller adds in order.
    explicit Builder(const GMultiLine& like) : m_Line(new GMultiLine())
    {
        if (const unsigned char type = like.GetType()) {
            float min = 0.0f, max = 0.0f;
            like.GetGradientRange(min, max);
            m_Line->SetType(type, &min, &max);
        }
    }

    bool Add(const GVertex& v, uint8_t state, uint8_t temporary)
    {
        if (m_Line->InsertLast(v, 0.0f) != 1)
            return false;
        GVertex* added = m_Line->GetElm(m_Line->GetNumber() - 1);
        // The record keeps the address of the vertex inside the polyline and a copy of it as
        // reference, so its displacement starts at zero. A vertex put into the line by another way
        // would need its own record, or the two would differ in number.
        m_Points.push_back({added, *added, GVector3(), state, temporary});
        return true;
    }
    void MarkLast(uint8_t state)
    {
        if (!m_Points.empty())
            m_Points.back().state = state;
    }
    const GVertex* First() const { return m_Line->GetElm(0); }
    // Closes the new polyline by repeating its first vertex (an ordinary one).
    void Close()
    {
        if (m_Line->IsClosed() || m_Line->GetNumber() < 2)
            return;
        const GVertex first(*m_Line->GetElm(0));
        Add(first, Ordinary, 0);
        if (m_Line->IsClosed())
            return;
        // If repeating the first vertex did not close the line, the polyline closes itself, and a
        // vertex it appends gets a record too.
        const unsigned long before = m_Line->GetNumber();
        m_Line->Close();
        if (m_Line->GetNumber() > before) {
            GVertex* added = m_Line->GetElm(before);
            m_Points.push_back({added, *added, GVector3(), Ordinary, 0});
        }
    }
    // Hands the line and its points over, after which the builder is empty. Only handles move, so
    // the vertex addresses in the points stay valid. The saved flag passes on, so rebuilding a
    // line does not by itself cause another undo copy.
    LineRecord Take(const LineRecord& old)
    {
        LineRecord r;
        r.line = std::move(m_Line);
        r.points = std::move(m_Points);
        r.index = old.index;
        r.saved = old.saved;
        r.hidden = 0;
        Recount(r);
        return r;
    }

private:
    std::unique_ptr<GMultiLine> m_Line;
    std::vector<PointRecord> m_Points;
};

namespace {
double SegmentLength(const GMultiLine& line, long i, long j)
{
    return GPointDouble::Distance(*line.GetElm(i), *line.GetElm(j));
}

// The fading weight at relative position u (1 at the moved control point, 0
// at the fixed one): mode 1 leaves both limits with zero slope; the other
// mode only the moved point, so the fixed point shows a kink.
double Weight(double u, short mode)
{
    // Halfway, at u = 0.5, this gives 0.25 * 2 = 0.5. The other mode gives 0.5 * 2.75 / 2 = 0.6875
    // and so drags more of the line along.
    if (mode == 1)
        return u * u * (3.0 - 2.0 * u);
    return u * (3.0 - u * u) / 2.0;
}

void SetPosition(GVertex& v, const GPointDouble& p)
{
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

}  // namespace

// Works on copies, so the caller's polylines keep their shape. Null entries are skipped and shift
// what follows: from A, null, B the line B gets index 1. The mesh may be null, and the destructor
// does not delete it.
VtnStretchMultiLine::VtnStretchMultiLine(TableSimpleOf<GMultiLine> polylines, GPolyhedron* mesh)
    : m_JunctionCurve(nullptr), m_BallSize(0.0f), m_Mesh(mesh), m_JunctionStart(-1), m_JunctionEnd(-1),
      m_JunctionWraps(0), m_JunctionLine(-1)
{
    for (unsigned long i = 0; i < polylines.m_Count; ++i) {
        const GMultiLine* source = polylines.GetAt(i);
        if (!source)
            continue;
        m_Lines.push_back(MakeRecord(std::make_unique<GMultiLine>(*source)));
    }
    m_Spans.resize(m_Lines.size());
    CtrlPntSize(0.0f);
}

VtnStretchMultiLine::~VtnStretchMultiLine() { delete m_JunctionCurve; }

VtnStretchMultiLine::LineRecord VtnStretchMultiLine::MakeRecord(std::unique_ptr<GMultiLine> line)
{
    LineRecord r;
    const unsigned long n = line->GetNumber();
    r.points.reserve(n);
    for (unsigned long i = 0; i < n; ++i) {
        GVertex* v = line->GetElm(i);
        r.points.push_back({v, *v, GVector3(), Ordinary, 0});
    }
    r.line = std::move(line);
    return r;
}

// A closed polyline repeats its first vertex at the end, so a square has 5 records but 4 distinct
// vertices. States are counted over the distinct ones, or the first vertex would count twice.
long VtnStretchMultiLine::DistinctCount(const LineRecord& r)
{
    const long n = static_cast<long>(r.points.size());
    return r.line->IsClosed() && n > 0 ? n - 1 : n;
}

void VtnStretchMultiLine::Recount(LineRecord& r)
{
    r.ctrlCount = 0;
    r.selCount = 0;
    const long m = DistinctCount(r);
    for (long j = 0; j < m; ++j) {
        if (r.points[j].state != Ordinary)
            ++r.ctrlCount;
        if (r.points[j].state == Selected)
            ++r.selCount;
    }
}

// Rebuilds the line as it stands now: current positions become the references of the copy, and its
// displacements are zero.
VtnStretchMultiLine::LineRecord VtnStretchMultiLine::CopyForUndo(const LineRecord& r) const
{
    Builder b(*r.line);
    for (const PointRecord& p : r.points)
        b.Add(*p.vertex, p.state, p.temporary);
    LineRecord copy = b.Take(r);
    copy.ctrlCount = r.ctrlCount;
    copy.selCount = r.selCount;
    copy.hidden = r.hidden;
    return copy;
}

void VtnStretchMultiLine::PushSaved(LineRecord&& r, long lineIndex)
{
    r.index = lineIndex;
    m_Saved.push_back(std::move(r));
}

// With undoable set, the old record moves to m_Saved and the caller must add the matching count to
// m_UndoSteps, or Restore would pop records of the wrong step. Otherwise the old line is
// destroyed, and references into its polyline end here.
void VtnStretchMultiLine::Replace(long lineIndex, LineRecord&& r, bool undoable)
{
    r.index = lineIndex;
    if (undoable)
        PushSaved(std::move(m_Lines[lineIndex]), lineIndex);
    m_Lines[lineIndex] = std::move(r);
}

GMultiLine* VtnStretchMultiLine::GetMultiLine(long index, bool)
{
    if (index < 0 || index >= static_cast<long>(m_Lines.size()))
        return nullptr;
    return new GMultiLine(*m_Lines[index].line);
}

// A positive size is stored, 0 derives one from the largest bounding box diagonal, and a negative
// size only reads the current value. A largest diagonal of 200 gives 5.
float VtnStretchMultiLine::CtrlPntSize(float size)
{
    if (size > 0.0f) {
        m_BallSize = size;
    } else if (size == 0.0f) {
        double largest = 0.0;
        for (const LineRecord& r : m_Lines) {
            GPointDouble min, max;
            if (r.line->GetBoundingBox(min, max) == 0)
                largest = std::max(largest, GPointDouble::Distance(min, max));
        }
        m_BallSize = static_cast<float>(largest / 40.0);
    }
    return m_BallSize;
}

void VtnStretchMultiLine::BuildSpans()
{
    m_Spans.resize(m_Lines.size());
    for (long l = 0; l < static_cast<long>(m_Lines.size()); ++l)
        BuildSpans(l);
}

// Neighbouring spans share a control point. A closed line of 8 distinct vertices with controls 1
// and 5 has the spans 1 to 5 and 5, 6, 7, 0, 1; its closing vertex is not listed. m_Spans must
// already have an entry for this line.
void VtnStretchMultiLine::BuildSpans(long l)
{
    std::vector<std::vector<long>>& spans = m_Spans[l];
    spans.clear();
    const LineRecord& r = m_Lines[l];
    const long n = static_cast<long>(r.points.size());
    const long m = DistinctCount(r);
    const bool closed = r.line->IsClosed() != 0;
    std::vector<long> controls;
    for (long j = 0; j < m; ++j)
        if (r.points[j].state != Ordinary)
            controls.push_back(j);
    if (controls.size() < 2)
        return;
    for (size_t c = 0; c < controls.size(); ++c) {
        std::vector<long> span;
        if (c + 1 < controls.size()) {
            for (long j = controls[c]; j <= controls[c + 1]; ++j)
                span.push_back(j);
        } else if (closed) {
            for (long j = controls[c]; j < m; ++j)
                span.push_back(j);
            for (long j = 0; j <= controls[0]; ++j)
                span.push_back(j);
        } else if (controls[c] < n - 1) {
            // The tail of an open line ends in an ordinary vertex, so a move of its control point
            // fades out towards that end.
            for (long j = controls[c]; j < n; ++j)
                span.push_back(j);
        }
        if (span.size() >= 2)
            spans.push_back(std::move(span));
    }
}

// Applies the action to the picked vertex or to all control points, then answers for the whole
// set: 4 with nothing selected, 3 with every control point selected, otherwise the state the
// picked vertex had before the action, or 5 if none matched. A line whose records and vertices
// differ in number ends the call with 5.
long VtnStretchMultiLine::CtrlPntState(const GPointDouble* point, long action)
{
    if (m_Lines.empty())
        return 4;
    long result = 5;
    long controls = 0, selected = 0;
    for (LineRecord& r : m_Lines) {
        const long n = static_cast<long>(r.line->GetNumber());
        if (static_cast<long>(r.points.size()) != n)
            return 5;
        // The closing vertex is left out so that a pick on the first vertex is not counted twice.
        // UnselectAll includes it, to lower any state it may hold.
        const long end = (r.line->IsClosed() && action != UnselectAll && n > 0) ? n - 1 : n;
        for (long j = 0; j < end; ++j) {
            PointRecord& p = r.points[j];
            if (point && *p.vertex == *point) {
                // A pick starts a new drag: with saved back at 0, the next MovePoint stores the
                // line for undo again.
                r.saved = 0;
                result = p.state;
                // An ordinary vertex picked here becomes a control point, so
                // both counts follow it.
                if (action == Select && p.state != Selected) {
                    if (p.state == Ordinary)
                        ++r.ctrlCount;
                    ++r.selCount;
                    p.state = Selected;
                } else if (action == Unselect && p.state != Control) {
                    if (p.state == Selected)
                        --r.selCount;
                    else
                        ++r.ctrlCount;
                    p.state = Control;
                }
            }
            if (action == SelectAll && p.state != Ordinary)
                p.state = Selected;
            else if (action == UnselectAll && p.state != Ordinary)
                p.state = Control;
        }
        if (action == SelectAll)
            r.selCount = r.ctrlCount;
        else if (action == UnselectAll)
            r.selCount = 0;
        controls += r.ctrlCount;
        selected += r.selCount;
    }
    if (action != Query)
        BuildSpans();
    // This test comes first, so a set without control points, where both totals are 0, answers 4
    // and not 3.
    if (selected == 0)
        return 4;
    if (selected == controls)
        return 3;
    return result;
}

// The caller gets a new table of vertex copies to delete, so changing them does not touch the
// lines.
TableSimpleOf<GVertex>* VtnStretchMultiLine::CtrlPntGet()
{
    auto* out = new TableSimpleOf<GVertex>();
    try {
        for (const LineRecord& r : m_Lines) {
            const long n = static_cast<long>(r.points.size());
            const long m = DistinctCount(r);
            const bool closed = r.line->IsClosed() != 0;
            for (long j = 0; j < m; ++j) {
                const PointRecord& p = r.points[j];
                if (p.state == Ordinary)
                    continue;
                auto* v = new GVertex(*p.vertex);
                out->RecordNewElm_I(v);
                v->SetAttribSelect(p.state == Selected ? 1u : 0u);
                // The colour value 1 marks the ends: vertex 0, and on an open line the last vertex
                // as well.
                v->color.SetValue((j == 0 || (!closed && j == n - 1)) ? 1.0f : 0.0f);
            }
        }
    } catch (...) {
        out->DeleteAll();
        delete out;
        throw;
    }
    return out;
}

// Makes a selected control point at a place on the segment that begins at the given vertex.
// Returns 0 if one was made and 1 otherwise, also for an index out of range. The change leaves no
// undo record.
long VtnStretchMultiLine::CtrlPntAdd(const GPointDouble& point, long vertex, long lineIndex)
{
    long result = 1;
    if (vertex >= 0 && lineIndex >= 0 && lineIndex < static_cast<long>(m_Lines.size())) {
        LineRecord& r = m_Lines[lineIndex];
        const GMultiLine& line = *r.line;
        const long n = static_cast<long>(r.points.size());
        const bool closed = line.IsClosed() != 0;
        const long m = DistinctCount(r);
        if (vertex < n) {
            long i = vertex;
            // The closing vertex stands for vertex 0, whose record carries the state.
            if (closed && i == n - 1)
                i = 0;
            long next = i + 1;
            if (closed && next >= m)
                next = 0;
            else if (next >= n)
                next = -1;
            const auto state = [&](long j) { return r.points[j].state; };
            const double toI = GPointDouble::Distance(*line.GetElm(i), point);
            bool anyControl = false;
            for (long j = 0; j < m && !anyControl; ++j)
                anyControl = state(j) != Ordinary;

            const double far = std::numeric_limits<double>::infinity();
            double dPrev = far, dNext = far;
            // Distances to the neighbouring control points are measured along the line, not
            // straight across. A closed line without control points is left out, since the walks
            // would circle without finding one; both distances then stay infinite.
            if (!closed || anyControl) {
                double acc = toI;
                long j = i;
                bool found = false;
                for (long steps = 0; steps <= m; ++steps) {
                    if (state(j) != Ordinary) {
                        found = true;
                        break;
                    }
                    long before = j - 1;
                    if (before < 0) {
                        if (!closed)
                            break;
                        before = m - 1;
                    }
                    acc += SegmentLength(line, before, j);
                    j = before;
                }
                if (found)
                    dPrev = acc;
                else if (!closed)
                    dPrev = GPointDouble::Distance(*line.GetElm(0), point) + toI;

                if (next >= 0) {
                    acc = GPointDouble::Distance(point, *line.GetElm(next));
                    j = next;
                    found = false;
                    for (long steps = 0; steps <= m; ++steps) {
                        if (state(j) != Ordinary) {
                            found = true;
                            break;
                        }
                        long after = j + 1;
                        if (closed && after >= m)
                            after = 0;
                        else if (after >= n)
                            break;
                        acc += SegmentLength(line, j, after);
                        j = after;
                    }
                    if (found)
                        dNext = acc;
                }
            }

            const double ball = m_BallSize;
            const auto makeSelected = [&](long j) {
                r.points[j].state = Selected;
                ++r.ctrlCount;
                ++r.selCount;
                result = 0;
            };
            // With a ball size of 5, a control point 4 away along the line blocks a new one,
            // unless the point lies exactly on the ordinary vertex i. Otherwise an ordinary vertex
            // nearer than 2.5 is taken, i before next, and a vertex is inserted only if neither
            // fits.
            if (dPrev <= ball || dNext <= ball) {
                if (*line.GetElm(i) == point && state(i) == Ordinary)
                    makeSelected(i);
            } else if (toI < ball / 2.0 && state(i) == Ordinary) {
                makeSelected(i);
            } else if (next >= 0 && GPointDouble::Distance(point, *line.GetElm(next)) < ball / 2.0 &&
                       state(next) == Ordinary) {
                makeSelected(next);
            } else {
                Builder b(line);
                const long last = closed ? m : n;
                for (long j = 0; j < last; ++j) {
                    const PointRecord& p = r.points[j];
                    b.Add(*p.vertex, p.state, p.temporary);
                    if (j == i) {
                        // The new vertex copies the attributes of vertex i and is marked
                        // temporary, so DelTemporaryPoints can drop it once it is ordinary again.
                        // If the builder refuses it as a repeat, the vertex just added is selected
                        // instead.
                        GVertex inserted(*p.vertex);
                        SetPosition(inserted, point);
                        if (!b.Add(inserted, Selected, 1))
                            b.MarkLast(Selected);
                    }
                }
                if (closed)
                    b.Close();
                Replace(lineIndex, b.Take(r), false);
                result = 0;
            }
        }
    }
    BuildSpans();
    return result;
}

// Turns selected control points into ordinary vertices, which stay in the line, and returns how
// many changed.
long VtnStretchMultiLine::CtrlPntDelSelected()
{
    long removed = 0;
    for (LineRecord& r : m_Lines) {
        if (r.selCount <= 0)
            continue;
        const long n = static_cast<long>(r.points.size());
        const long m = DistinctCount(r);
        const bool closed = r.line->IsClosed() != 0;
        for (long j = 0; j < m; ++j) {
            PointRecord& p = r.points[j];
            // Both ends of an open line keep their state, so it does not lose its anchors.
            if (p.state != Selected || (!closed && (j == 0 || j == n - 1)))
                continue;
            p.state = Ordinary;
            --r.ctrlCount;
            --r.selCount;
            ++removed;
        }
    }
    BuildSpans();
    return removed;
}

// Replaces the control points of every line. An open line of length 90 with count 4 has 3
// intervals: targets at 30 and 60, plus both ends. A closed one of length 80 has 4 intervals:
// targets at 20, 40 and 60, plus vertex 0. An open line gets both ends even for count 1.
void VtnStretchMultiLine::CtrlPntEvenlySpaced(int count, bool undoable)
{
    if (count <= 0)
        count = 2;
    for (long l = 0; l < static_cast<long>(m_Lines.size()); ++l) {
        const LineRecord& r = m_Lines[l];
        const GMultiLine& line = *r.line;
        const long n = static_cast<long>(r.points.size());
        const bool closed = line.IsClosed() != 0;
        const long m = DistinctCount(r);
        const long intervals = closed ? count : count - 1;
        const double length = line.GetPerimeter();

        struct Target {
            double abscissa;
            GPointDouble point;
        };
        std::vector<Target> targets;
        for (long k = 1; k < intervals; ++k) {
            Target t{static_cast<double>(k) * length / static_cast<double>(intervals), GPointDouble()};
            unsigned segment = 0;
            double param = 0.0;
            if (line.CurvilinearPoint(t.abscissa, 0, t.point, segment, param) == 0)
                targets.push_back(t);
        }

        Builder b(line);
        size_t next = 0;
        double s = 0.0;
        const auto flushTargets = [&](double below, const GVertex& like) {
            // The strict comparison makes a target on a vertex wait until that vertex is in the
            // line. With vertices at 10 and 20, a target at 10 is tried after the vertex at 10,
            // and the refused repeat turns that vertex into a control point.
            for (; next < targets.size() && targets[next].abscissa < below; ++next) {
                GVertex v(like);
                SetPosition(v, targets[next].point);
                // A target on an existing vertex makes that vertex the
                // control point instead.
                if (!b.Add(v, Control, 1))
                    b.MarkLast(Control);
            }
        };
        for (long i = 0; i < m; ++i) {
            if (i > 0)
                s += SegmentLength(line, i - 1, i);
            flushTargets(s, *r.points[i > 0 ? i - 1 : 0].vertex);
            b.Add(*r.points[i].vertex, Ordinary, r.points[i].temporary);
        }
        if (closed) {
            // The last segment of a closed line leads back to the first vertex and lies beyond the
            // loop above, so its targets are added before closing.
            if (n > 1)
                flushTargets(s + SegmentLength(line, n - 2, n - 1), *r.points[n - 2].vertex);
            b.Close();
        }
        LineRecord fresh = b.Take(r);
        const long fn = static_cast<long>(fresh.points.size());
        if (fn > 0) {
            // Taking the maximum works only while Ordinary is the lower value. The repeated vertex
            // of a closed line stays ordinary, as vertex 0 speaks for both.
            fresh.points[0].state = std::max<uint8_t>(fresh.points[0].state, Control);
            if (!fresh.line->IsClosed())
                fresh.points[fn - 1].state = std::max<uint8_t>(fresh.points[fn - 1].state, Control);
        }
        Recount(fresh);
        Replace(l, std::move(fresh), undoable);
    }
    // The step counts one record per line, so undoing it puts all lines back together.
    if (undoable)
        m_UndoSteps.push_back(m_Lines.size());
    BuildSpans();
}

// Removes inserted vertices that no longer serve as control points; one that still does stays,
// with its mark. A closed line is closed anew on whichever vertex is then first.
void VtnStretchMultiLine::DelTemporaryPoints()
{
    for (long l = 0; l < static_cast<long>(m_Lines.size()); ++l) {
        const LineRecord& r = m_Lines[l];
        const bool closed = r.line->IsClosed() != 0;
        const long m = DistinctCount(r);
        Builder b(*r.line);
        for (long j = 0; j < m; ++j) {
            const PointRecord& p = r.points[j];
            if (!p.temporary || p.state != Ordinary)
                b.Add(*p.vertex, p.state, p.temporary);
        }
        if (closed)
            b.Close();
        Replace(l, b.Take(r), false);
    }
    BuildSpans();
}

// Leaves the point where it is when there is no mesh or the projection fails, so callers need no
// test of their own.
void VtnStretchMultiLine::ProjectOnMesh(GPointDouble& p) const
{
    if (!m_Mesh)
        return;
    GPointDouble projected;
    GTriangle1* triangle = nullptr;
    char error[256] = {0};
    if (m_Mesh->GetProjPoint(p, nullptr, projected, triangle, error, 0, nullptr) == 0)
        p = projected;
}

// Returns true only if this call stored the line for undo. That happens on the first move after
// saved was 0 and before anything changes, so further moves of the drag share one copy.
bool VtnStretchMultiLine::MovePoint(LineRecord& r, long j, const GVector3& v, bool project)
{
    bool savedNow = false;
    if (r.saved == 0) {
        LineRecord copy = CopyForUndo(r);
        copy.saved = 0;
        PushSaved(std::move(copy), r.index);
        r.saved = 1;
        r.hidden = 0;
        savedNow = true;
    }
    PointRecord& p = r.points[j];
    p.displacement += v;
    // The position is worked out from the reference and the total displacement each time, so a
    // projection alters the vertex but is not carried into the next move.
    GPointDouble moved = p.reference + p.displacement;
    if (project)
        ProjectOnMesh(moved);
    SetPosition(*p.vertex, moved);
    const long n = static_cast<long>(r.points.size());
    // The closing vertex has to follow vertex 0, or the line would come open.
    if (j == 0 && r.line->IsClosed() && n > 1) {
        GVertex& last = *r.points[n - 1].vertex;
        SetPosition(last, moved);
        last.color = p.vertex->color;
        last.m_Attrib = p.vertex->m_Attrib;
    }
    return savedNow;
}

// Moves selected control points by v and spreads the move over their spans, which must match the
// current states. A span selected at both ends shifts as a whole; with one selected end the move
// fades. In a span of length 10, a vertex 4 from the selected end has u = 0.6 and moves by 0.648 v
// in mode 1, by 0.792 v otherwise.
void VtnStretchMultiLine::Stretch(GVector3& v, short mode, bool project)
{
    unsigned long savedLines = 0;
    for (long l = 0; l < static_cast<long>(m_Lines.size()); ++l) {
        LineRecord& r = m_Lines[l];
        const long n = static_cast<long>(r.points.size());
        const bool closed = r.line->IsClosed() != 0;
        bool saved = false;
        const auto move = [&](long j, const GVector3& d) { saved = MovePoint(r, j, d, project) || saved; };
        if (r.ctrlCount >= 2) {
            std::vector<double> s;
            for (const std::vector<long>& span : m_Spans[l]) {
                const long q0 = span.front(), qn = span.back();
                const bool first = r.points[q0].state == Selected, last = r.points[qn].state == Selected;
                if (!first && !last)
                    continue;
                const long count = static_cast<long>(span.size());
                s.assign(count, 0.0);
                for (long j = 1; j < count; ++j)
                    s[j] = s[j - 1] + GPointDouble::Distance(*r.points[span[j - 1]].vertex, *r.points[span[j]].vertex);
                const double length = s[count - 1];
                // The last point is left out because the next span begins with it; moving it here
                // as well would shift a shared control point twice.
                for (long j = 0; j < count - 1; ++j) {
                    double f = 1.0;
                    if (!(first && last)) {
                        // A span of no length has all its points on q0, which
                        // moves fully when selected and stays otherwise.
                        const double u = length > 0.0 ? (first ? (length - s[j]) / length : s[j] / length)
                                                       : (first ? 1.0 : 0.0);
                        f = Weight(u, mode);
                    }
                    move(span[j], v * f);
                }
                // No span follows the end of an open line, so a selected last vertex is moved
                // here.
                if (last && !closed && qn == n - 1)
                    move(qn, v);
            }
        } else if (r.ctrlCount == 1 && r.selCount == 1) {
            // A lone selected control point has no partner to fade towards, so the whole line
            // shifts. MovePoint takes the closing vertex along with vertex 0.
            const long m = DistinctCount(r);
            for (long j = 0; j < m; ++j)
                move(j, v);
        }
        if (saved)
            ++savedLines;
    }
    // Later calls of the same drag store nothing and add no step, so one undo goes back to the
    // start of the drag.
    if (savedLines > 0)
        m_UndoSteps.push_back(savedLines);
}

// Undoes the newest steps; a negative number, or one above what is recorded, undoes all. If the
// last step counts 3, three records are popped for it. Going from newest to oldest leaves a line
// that was saved several times in its oldest state.
void VtnStretchMultiLine::Restore(long steps)
{
    const long recorded = static_cast<long>(m_UndoSteps.size());
    if (steps < 0 || steps > recorded)
        steps = recorded;
    for (long k = 0; k < steps; ++k) {
        unsigned long records = m_UndoSteps.back();
        m_UndoSteps.pop_back();
        for (; records > 0 && !m_Saved.empty(); --records) {
            LineRecord saved = std::move(m_Saved.back());
            m_Saved.pop_back();
            if (saved.index >= 0 && saved.index < static_cast<long>(m_Lines.size()))
                m_Lines[saved.index] = std::move(saved);
        }
    }
    if (steps > 0)
        BuildSpans();
}

// Looks across all lines for exactly one pair of selected points with nothing but ordinary
// vertices between them, and stores it for the junction methods. A second pair makes the answer
// false.
bool VtnStretchMultiLine::JunctionIsPossible()
{
    m_JunctionStart = m_JunctionEnd = m_JunctionLine = -1;
    m_JunctionWraps = 0;
    long pairs = 0, pairLine = -1, pairA = -1, pairB = -1;
    bool pairWraps = false;
    for (long l = 0; l < static_cast<long>(m_Lines.size()); ++l) {
        const LineRecord& r = m_Lines[l];
        const bool closed = r.line->IsClosed() != 0;
        // On a closed line with just two control points both ways round would join them and give
        // two pairs. A third control point blocks one way.
        if (r.selCount != 2 || !(r.ctrlCount > 2 || (r.ctrlCount == 2 && !closed)))
            continue;
        const long n = static_cast<long>(r.points.size());
        const long m = DistinctCount(r);
        for (long a = 0; a < m; ++a) {
            if (r.points[a].state != Selected)
                continue;
            bool wraps = false;
            for (long j = a + 1;; ++j) {
                if (closed && j >= m) {
                    j = 0;
                    wraps = true;
                }
                if (j >= n || j == a)
                    break;
                const uint8_t state = r.points[j].state;
                if (state == Control)
                    break;
                if (state == Selected) {
                    if (++pairs > 1)
                        return false;
                    pairLine = l;
                    pairA = a;
                    pairB = j;
                    pairWraps = wraps;
                    break;
                }
            }
        }
    }
    if (pairs != 1)
        return false;
    m_JunctionLine = pairLine;
    // The start is stored below the end, and the flag tells that the piece between them crosses
    // the closure. With 8 distinct vertices, 1 and 6 selected and a control at 3, the walk from 6
    // passes 7 and 0 to reach 1: start 1, end 6, wrapped.
    m_JunctionWraps = pairWraps ? 1 : 0;
    m_JunctionStart = pairWraps ? pairB : pairA;
    m_JunctionEnd = pairWraps ? pairA : pairB;
    const GMultiLine& line = *m_Lines[pairLine].line;
    m_JunctionA = *line.GetElm(m_JunctionStart);
    m_JunctionB = *line.GetElm(m_JunctionEnd);
    return true;
}

// Drops the vertices between the pair, so that a straight segment joins the two points. Returns 1
// when there is no single pair.
long VtnStretchMultiLine::JunctionSegment()
{
    if (!JunctionIsPossible())
        return 1;
    const long l = m_JunctionLine, a = m_JunctionStart, b = m_JunctionEnd;
    const LineRecord& r = m_Lines[l];
    const long n = static_cast<long>(r.points.size());
    Builder builder(*r.line);
    const auto add = [&](long j) {
        const PointRecord& p = r.points[j];
        // The junction's ends lose the temporary mark, so DelTemporaryPoints cannot remove them
        // later.
        builder.Add(*p.vertex, p.state, (j == a || j == b) ? 0 : p.temporary);
    };
    if (m_JunctionWraps && r.line->IsClosed()) {
        // Here the dropped piece lies outside start to end. With 1 and 6 of 8 vertices, 7 and 0
        // go, and closing the line draws the segment from 6 to 1.
        for (long j = a; j <= b; ++j)
            add(j);
        builder.Close();
    } else {
        for (long j = 0; j <= a; ++j)
            add(j);
        for (long j = b; j < n; ++j)
            add(j);
    }
    Replace(l, builder.Take(r), true);
    m_UndoSteps.push_back(1);
    // The stored indices refer to the old line and must not be used on the new one.
    m_JunctionLine = -1;
    BuildSpans();
    return 0;
}

long VtnStretchMultiLine::JunctionCurveCreate()
{
    if (!JunctionIsPossible())
        return 1;
    const GMultiLine& line = *m_Lines[m_JunctionLine].line;
    const long n = static_cast<long>(line.GetNumber());
    const bool closed = line.IsClosed() != 0;
    const long a = m_JunctionStart, b = m_JunctionEnd;
    const auto at = [&](long j) { return GPointDouble(*line.GetElm(j)); };
    // The direction at the start comes from the segment arriving there. For vertex 0 a closed line
    // takes the segment from n - 2, because n - 1 repeats vertex 0; an open line has nothing
    // before it and uses its first segment.
    if (a == 0) {
        m_WorkI = closed ? at(n - 2) : at(0);
        m_WorkJ = closed ? at(0) : at(1);
    } else {
        m_WorkI = at(a - 1);
        m_WorkJ = at(a);
    }
    if (b == n - 1) {
        m_WorkK = at(n - 2);
        m_WorkL = closed ? at(0) : at(n - 1);
    } else {
        m_WorkK = at(b);
        m_WorkL = at(b + 1);
    }
    GVector3 t1(m_WorkI, m_WorkJ), t2(m_WorkK, m_WorkL);
    t1.SetNormed();
    t2.SetNormed();
    GPointDouble pa = at(a), pb = at(b);
    delete m_JunctionCurve;
    // Cleared before the new curve is made, so an exception there does not leave a pointer to the
    // deleted one.
    m_JunctionCurve = nullptr;
    if (!m_JunctionWraps) {
        GVector3 endDir = -t2;
        m_JunctionCurve = new UJoinLine(pa, pb, t1, endDir, 2.0f);
    } else {
        // A wrapped piece runs from the end through the closure to the start, so the curve goes
        // from pb to pa and the work points change places to match.
        std::swap(m_WorkI, m_WorkK);
        std::swap(m_WorkJ, m_WorkL);
        GVector3 endDir = -t1;
        m_JunctionCurve = new UJoinLine(pb, pa, t2, endDir, 2.0f);
    }
    return 0;
}

// Puts the pending curve into its line as one undoable step. It relies on the indices stored by
// JunctionCurveCreate, so the line must not change between the two calls.
void VtnStretchMultiLine::JunctionCurveValidate(bool project)
{
    if (!m_JunctionCurve)
        return;
    const long l = m_JunctionLine, a = m_JunctionStart, b = m_JunctionEnd;
    // Without a stored line the curve has nowhere to go and is discarded.
    if (l < 0 || l >= static_cast<long>(m_Lines.size())) {
        delete m_JunctionCurve;
        m_JunctionCurve = nullptr;
        return;
    }
    std::unique_ptr<GMultiLine> curve(m_JunctionCurve->GetJunctionLine(30));
    const LineRecord& r = m_Lines[l];
    const long n = static_cast<long>(r.points.size());
    if (!curve || a < 0 || b >= n || a > b)
        return;
    const bool wraps = m_JunctionWraps && r.line->IsClosed();
    Builder builder(*r.line);
    const auto add = [&](long j) {
        const PointRecord& p = r.points[j];
        // Without a wrap both ends come out as unselected control points; with one they keep their
        // state.
        if (j == a || j == b)
            builder.Add(*p.vertex, wraps ? p.state : static_cast<uint8_t>(Control), 0);
        else
            builder.Add(*p.vertex, p.state, p.temporary);
    };
    const auto addCurve = [&](long count) {
        for (long k = 0; k < count && k < static_cast<long>(curve->GetNumber()); ++k) {
            GVertex v(*curve->GetElm(k));
            if (project)
                ProjectOnMesh(v);
            builder.Add(v, Ordinary, 0);
        }
    };
    if (wraps) {
        for (long j = a; j <= b; ++j)
            add(j);
        addCurve(30);
        builder.Close();
    } else {
        for (long j = 0; j <= a; ++j)
            add(j);
        // The thirtieth point is left out, because b follows from the line itself. In the wrapped
        // case no vertex follows, so up to 30 points are added before closing.
        addCurve(29);
        for (long j = b; j < n; ++j)
            add(j);
    }
    Replace(l, builder.Take(r), true);
    m_UndoSteps.push_back(1);
    m_JunctionLine = -1;
    delete m_JunctionCurve;
    m_JunctionCurve = nullptr;
    BuildSpans();
}

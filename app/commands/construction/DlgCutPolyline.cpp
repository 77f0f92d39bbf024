/*
 * Start runs the whole cutting session as a loop. Pick waits for a click in the point input,
 * Collect turns the click into records of the segments it hit, and CutAndApply replaces the
 * polylines concerned by their pieces in one undo step. m_Cuts gets one entry per applied step,
 * and both dropping the last cut and cancelling rely on that match. A closed polyline falls apart
 * only at two places, so a single hit on one waits in m_Pending for a second click. m_Ended and
 * the alive token tell the nested waits that the dialog finished in the meantime.
 */
#include "app/commands/construction/DlgCutPolyline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CNotifier.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgPolyCut";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

const CmdTextEntry kTexts[] = {
    {DlgCutPolyline::IdsClickSecond, "Click a second point to cut the closed polyline"},
    {DlgCutPolyline::IdsClickNew, "Click a new point to cut the polyline"},
    {DlgCutPolyline::IdsNoRealIntersection,
     "Caution!\nNo real intersection between segments. Computing 3D approximation with error of %f"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Ties a settings key to the dialog member that remembers it and to the matching mode of the point
// input. Loading, saving, starting and OnOK all walk the table below, so a new mode needs just one
// more row there.
struct Memo {
    const char16_t* key;
    int DlgCutPolyline::*memo;
    int DlgPoint::*mode;
};
const Memo kMemos[] = {
    {u"m_Memo_PointOn", &DlgCutPolyline::m_Memo_PointOn, &DlgPoint::m_PointOn},
    {u"m_Memo_Intersection", &DlgCutPolyline::m_Memo_Intersection, &DlgPoint::m_Intersection},
    {u"m_Memo_XYZ", &DlgCutPolyline::m_Memo_XYZ, &DlgPoint::m_XYZ},
    {u"m_Memo_VrtxEnd", &DlgCutPolyline::m_Memo_VrtxEnd, &DlgPoint::m_VrtxEnd},
    {u"m_Memo_Near3DProj", &DlgCutPolyline::m_Memo_Near3DProj, &DlgPoint::m_Near3DProj},
    {u"m_Memo_Middle", &DlgCutPolyline::m_Memo_Middle, &DlgPoint::m_Middle},
};

bool Same(const GPointDouble& a, const GPointDouble& b)
{
    // Squared distances are compared with the squared accuracy, which avoids a square root.
    return GPointDouble::DistSquare(a, b) <= Util1::AbsoluteAccuracyGetSquare();
}

// Appends p unless it repeats the last point.
void Append(GMultiLine& line, const GPointDouble& p)
{
    // A cut that falls on a vertex would otherwise produce a segment of no length. CutLine also
    // counts on this: a piece whose points all coincide ends up with one vertex and is dropped.
    if (line.GetNumber() > 0 && Same(*line.GetVertex(line.GetNumber() - 1), p))
        return;
    line.InsertLast(p, 0.0f);
}

// The position of a cut along its segment, from its start vertex.
double Along(const DlgCutPolyline::Record& r)
{
    // This is the squared length, so the root is taken of the ratio. On a segment 10 long with the
    // cut 2.5 from its start, sqrt(6.25 / 100) gives 0.25. A segment of no length gives 0 instead
    // of a division by zero.
    const double length = GPointDouble::DistSquare(r.start, r.end);
    return length > 0.0 ? std::sqrt(GPointDouble::DistSquare(r.start, r.cut) / length) : 0.0;
}

// Orders cuts as they are met when walking the polyline: by segment first, then by position within
// the segment.
bool Before(const DlgCutPolyline::Record& a, const DlgCutPolyline::Record& b)
{
    return a.segment != b.segment ? a.segment < b.segment : Along(a) < Along(b);
}

// Segments a and b of a polyline of n vertices share an end.
bool Adjacent(const GMultiLine& line, unsigned long a, unsigned long b)
{
    const unsigned long segments = line.GetNumber() - 1;
    // Two cuts on the same segment do not count as adjacent, so Filter keeps both.
    if (a + 1 == b || b + 1 == a)
        return true;
    // On a closed polyline the last segment also meets the first. A closed square has 5 vertices
    // and 4 segments, so 0 and 3 are neighbours. With two segments the test above has already
    // answered.
    return line.IsClosed() && segments > 2 && ((a == 0 && b == segments - 1) || (b == 0 && a == segments - 1));
}

}  // namespace

// The pieces are new polylines that the caller owns, and the line itself is not altered. An empty
// result means there was nothing to cut: too few vertices, no record, or fewer than two records on
// a closed polyline. On a closed polyline the first two records are used and further ones are
// ignored.
std::vector<GMultiLine*> DlgCutPolyline::CutLine(const GMultiLine& line, const std::vector<Record>& records)
{
    std::vector<GMultiLine*> pieces;
    const unsigned long n = line.GetNumber();
    if (n < 2 || records.empty())
        return pieces;
    auto vertex = [&](unsigned long i) -> const GPointDouble& { return *line.GetVertex(i); };
    if (line.IsClosed()) {
        if (records.size() < 2 || n < 3)
            return pieces;
        const unsigned long segments = n - 1;  // the last vertex repeats the first
        // From cut a forward along the loop to cut b.
        auto walk = [&](const Record& a, const Record& b) {
            auto* piece = new GMultiLine();
            Append(*piece, a.cut);
            // If b lies ahead of a on the same segment, the piece is just the two cuts. If it lies
            // behind, the walk goes all the way round. On a square with a on segment 0 and b on
            // segment 2, a to b gives a, v1, v2, b, and b to a gives b, v3, v0, a.
            if (!(b.segment == a.segment && Along(b) > Along(a))) {
                for (unsigned long k = a.segment + 1;; ++k) {
                    Append(*piece, vertex(k % segments));
                    if (k % segments == b.segment)
                        break;
                }
            }
            Append(*piece, b.cut);
            return piece;
        };
        for (GMultiLine* piece : {walk(records[0], records[1]), walk(records[1], records[0])}) {
            if (piece->GetNumber() >= 2)
                pieces.push_back(piece);
            else
                delete piece;
        }
        return pieces;
    }
    std::vector<Record> sorted = records;
    std::stable_sort(sorted.begin(), sorted.end(), Before);
    auto* piece = new GMultiLine();
    // Ends the current piece by either handing it over or deleting it. After the call the variable
    // must get a new polyline before anything is appended.
    auto close = [&] {
        if (piece->GetNumber() >= 2)
            pieces.push_back(piece);
        else
            delete piece;
    };
    std::size_t next = 0;
    for (unsigned long i = 0; i < n; ++i) {
        Append(*piece, vertex(i));
        // Vertex i starts segment i, so the cuts of that segment follow it directly. Each cut ends
        // one piece and begins the next. With vertices v0 to v3 and one cut on segment 1, the
        // pieces are v0, v1, cut and cut, v2, v3. The sort above is needed because next only moves
        // forward.
        for (; next < sorted.size() && sorted[next].segment == i; ++next) {
            Append(*piece, sorted[next].cut);
            close();
            piece = new GMultiLine();
            Append(*piece, sorted[next].cut);
        }
    }
    close();
    return pieces;
}

void DlgCutPolyline::Command(DCompTree& doc)
{
    // The dialog frees itself on closing and Start returns only when the session is over, so the
    // pointer must not be used after that call.
    auto* dialog = new DlgCutPolyline(doc);
    dialog->DeleteOnClose();
    dialog->Start();
}

DlgCutPolyline::DlgCutPolyline(DCompTree& doc) : CmdModelessDialog(IDD, "Cut polylines", &doc), m_Doc(doc)
{
    LoadSettings();
    AddLabel(IDC_INSTRUCTION, Text(IdsClickNew));
    AddButton(IDOK, "OK, Exit", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    // Wide enough for the point input docked under it at its width.
    TemplateSize(240, 52);
}

DlgCutPolyline::~DlgCutPolyline() { EndInDestructor(); }

void DlgCutPolyline::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    for (const Memo& m : kMemos)
        this->*m.memo = ini.Load(VtnString(m.key), long(this->*m.memo), kFlags) != 0;
}

void DlgCutPolyline::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    for (const Memo& m : kMemos)
        ini.Save(VtnString(m.key), this->*m.memo, kFlags);
}

void DlgCutPolyline::Instruction(int id, uint32_t colour)
{
    // The colour is kept even when there is no window yet to show it.
    m_InstructionColour = colour;
    if (!IsWindow())
        return;
    SetItemText(IDC_INSTRUCTION, Text(id));
    SetItemBold(IDC_INSTRUCTION, true);
    SetItemTextColour(IDC_INSTRUCTION, colour);
}

void DlgCutPolyline::OnMove(int, int)
{
    // The point input is docked to this dialog and has to follow when it moves. It is null before
    // Start creates it and after it has been deleted.
    if (m_Point)
        m_Point->UpdatePosition(this);
}

void DlgCutPolyline::OnSize(int, int)
{
    if (m_Point)
        m_Point->UpdatePosition(this);
}

DPoint* DlgCutPolyline::Marker(const GPointDouble& at)
{
    auto* marker = new DPoint(at);
    // The marker goes straight into the temporary group and not through CompInsertUndo, so that
    // the undo steps stay matched to m_Cuts. The caller keeps the pointer and later passes it to
    // RemoveMarker.
    m_Doc.m_GroupTemp->Insert(marker, 0);
    m_Doc.Invalidate(0);
    return marker;
}

// Takes the pointer by reference and clears it, so that a second call for the same marker does
// nothing.
void DlgCutPolyline::RemoveMarker(DPoint*& marker)
{
    if (!marker)
        return;
    m_Doc.CompRemove(marker, 3);
    delete marker;
    marker = nullptr;
}

void DlgCutPolyline::Start()
{
    // The dialog can be destroyed while Pick waits for input. The token is a local object, so it
    // can still be tested then, and it must be tested before any member is read.
    const CmdAliveToken alive = AliveToken();
    BusyScope busy(*this);
    Create();
    m_Point = new DlgPoint(&m_Doc);
    // The point input starts in the modes remembered from the last session.
    for (const Memo& m : kMemos)
        m_Point->*m.mode = this->*m.memo;
    m_Point->AttachDialog(this);
    m_Point->BtnEndStopHide();
    ShowWindow(true);
    while (alive && !m_Ended) {
        m_Records.clear();
        Instruction(IdsClickNew, Black);
        const int r = Pick(false);
        // Pick returns 0 when the session is over, 1 when the click added records and 2 when the
        // last point was dropped.
        if (r == 0 || !alive)
            break;
        if (r == 2 || m_Records.empty())
            continue;
        DPoint* marker = Marker(m_LastPoint);
        if (m_Records.size() == 1 && m_Records[0].line->IsClosed()) {
            // The marker is held in m_Pending so that OnStop can find and remove it if the dialog
            // ends during the second wait.
            m_Pending.first = marker;
            // The cut is copied because the second Pick adds to m_Records, which may move its
            // elements in memory.
            const GPointDouble firstCut = m_Records[0].cut;
            Instruction(IdsClickSecond, Blue);
            const int second = Pick(true);
            if (second == 0 || !alive)
                break;
            if (second == 2) {
                // Pick has already removed the first marker in this case.
                m_Pending = Cut();
                continue;
            }
            const GMultiLine* line = m_Records[0].line;
            // The second click may also hit other polylines. Only records on the closed polyline
            // count here.
            m_Records.erase(std::remove_if(m_Records.begin(), m_Records.end(),
                                           [&](const Record& rec) { return rec.line != line; }),
                            m_Records.end());
            // The second click must give exactly one more cut, at a different place. Otherwise the
            // first point is given up and the loop starts afresh.
            if (m_Records.size() == 2 && !Same(firstCut, m_Records[1].cut)) {
                m_Pending.second = Marker(m_LastPoint);
                CutAndApply(m_Records);
                m_Cuts.push_back(m_Pending);
            } else {
                RemoveMarker(m_Pending.first);
            }
            // The markers now belong to the entry in m_Cuts. If m_Pending kept its copies of the
            // pointers, OnStop would delete them a second time.
            m_Pending = Cut();
            continue;
        }
        // Closed polylines need two records of this click to be cut.
        std::map<const GMultiLine*, int> perLine;
        // If a click hits the crossing of an open and a closed polyline, the closed one has a
        // single record and is left out, while the open one is cut.
        for (const Record& rec : m_Records)
            ++perLine[rec.line];
        m_Records.erase(std::remove_if(m_Records.begin(), m_Records.end(),
                                       [&](const Record& rec) { return rec.line->IsClosed() && perLine[rec.line] < 2; }),
                        m_Records.end());
        if (m_Records.empty()) {
            RemoveMarker(marker);
            continue;
        }
        CutAndApply(m_Records);
        // One entry goes with one undo step from CutAndApply. OnCancel and the dropping of the
        // last cut count on this.
        m_Cuts.push_back(Cut{marker, nullptr});
    }
}

int DlgCutPolyline::Pick(bool secondPoint)
{
    for (;;) {
        if (!m_Point)
            return 0;
        const CmdAliveToken alive = AliveToken();
        // While this is set, GetPoint is still running, so OnStop asks the point input to stop
        // instead of deleting it.
        m_InPick = true;
        const int status = m_Point->GetPoint(m_LastPoint, nullptr, nullptr, 0, 0);
        m_InPick = false;
        // The point input no longer exists, and the pointer is cleared so that OnStop does not
        // delete it again.
        if (status == DlgPoint::Deleted)
            m_Point = nullptr;
        if (!alive || m_Ended)
            return 0;
        switch (status) {
        case DlgPoint::PointGiven: {
            const std::size_t before = m_Records.size();
            CmdFailure::Guard([&] { Collect(m_LastPoint); });
            // The click hit nothing that can be cut, so the user hears a beep and is asked for a
            // point again.
            if (m_Records.size() == before) {
                VtnUi::MessageBeep(MB_ICONINFORMATION);
                continue;
            }
            return 1;
        }
        case DlgPoint::DropLast:
            if (secondPoint) {
                // The pending first point of a closed polyline is abandoned.
                RemoveMarker(m_Pending.first);
                return 2;
            }
            // Without a cut from this session nothing is undone, so that earlier work in the
            // document is left alone.
            if (m_Cuts.empty())
                continue;
            m_Doc.Undo(false);
            m_Doc.Invalidate(1);
            RemoveMarker(m_Cuts.back().first);
            RemoveMarker(m_Cuts.back().second);
            m_Cuts.pop_back();
            return 2;
        case DlgPoint::Abort:
            OnCancel();
            return 0;
        case DlgPoint::EndOfInput:
            OnOK();
            return 0;
        default:
            return 0;
        }
    }
}

void DlgCutPolyline::Collect(const GPointDouble& point)
{
    OpenGLScene* view = m_Doc.m_CurScene;
    const double scale = view ? view->GetViewScale() : 1.0;
    // The tolerance shrinks as the view scale grows: a scale of 2 gives 2 and a scale of 8 gives
    // 0.5. Without a view, or with a scale that is not positive, it is 4.
    m_Tolerance = scale > 0.0 ? 4.0 / scale : 4.0;
    const GVector3 toViewer = m_Doc.GetViewDirection();
    const GVector3 ray(-toViewer.x, -toViewer.y, -toViewer.z);
    // Every polyline component under the point: each hit is hidden so that
    // the next pick finds the one below, then all are shown again.
    m_Listed.clear();
    TableSimpleOf<GMultiLine> candidates;
    // The limit ends the search even if a component went on being found after it was hidden.
    for (int guard = 0; guard < 100000; ++guard) {
        GCompSel pick(point, &ray, m_Tolerance, 0);
        DComp* hit = nullptr;
        std::deque<DGroup*> groups{m_Doc.m_Root};
        while (!groups.empty()) {
            DGroup* group = groups.front();
            groups.pop_front();
            // Skipping the recycle bin keeps retired polylines from being cut again, and skipping
            // the temporary group leaves out the markers.
            if (group == m_Doc.m_GroupTrash || group == m_Doc.m_GroupTemp || !group->IsVisible(view))
                continue;
            for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
                DComp* comp = group->m_Children.GetAt(i);
                if (auto* sub = dynamic_cast<DGroup*>(comp)) {
                    groups.push_back(sub);
                    continue;
                }
                if (!dynamic_cast<DMultiLine*>(comp) && !dynamic_cast<DSetMultiLine*>(comp))
                    continue;
                // IsSelected reports through the pick object. A component counts as the hit when
                // the selected component or the projected point changed, and the last one to
                // change them wins.
                const GComp* before = pick.m_SelComp;
                const GPointDouble* proj = pick.m_ProjPoint;
                comp->IsSelected(pick, 1, 3, 0);
                if (pick.m_SelComp != before || pick.m_ProjPoint != proj)
                    hit = comp;
            }
        }
        if (!hit || !pick.m_ProjPoint)
            break;
        m_Listed.push_back(hit);
        if (auto* set = dynamic_cast<DSetMultiLine*>(hit)) {
            // A set offers all its polylines as candidates. GetSelectedSegments then decides which
            // of them the click met.
            if (set->m_Lines)
                for (unsigned long k = 0; k < set->m_Lines->m_Count; ++k)
                    candidates.RecordNewElm_I(set->m_Lines->GetAt(k));
        } else if (auto* line = dynamic_cast<DMultiLine*>(hit); line->m_Entity) {
            candidates.RecordNewElm_I(line->m_Entity);
        }
        hit->SetInvisible(false, nullptr);
    }
    // This comes before the early returns below, so that a click without a result does not leave
    // components hidden.
    for (DComp* c : m_Listed)
        c->SetVisible(false, nullptr);
    if (candidates.m_Count == 0)
        return;
    std::unique_ptr<TableSimpleOf<GVertex>> segments(
        GMultiLine::GetSelectedSegments(candidates, point, ray, m_Tolerance));
    // The table is emptied with Clear and not DeleteAll, because the polylines still belong to
    // their components.
    candidates.Clear();
    if (!segments)
        return;
    std::vector<Record> found;
    // The vertices come in threes: segment start, segment end and cut point. Six vertices give
    // records from 0 and from 3, and an incomplete group at the end is ignored. The start vertex
    // also carries the segment number and its polyline.
    for (unsigned long i = 0; i + 2 < segments->m_Count; i += 3) {
        Record r;
        r.start = *segments->GetAt(i);
        r.end = *segments->GetAt(i + 1);
        r.cut = *segments->GetAt(i + 2);
        r.segment = segments->GetAt(i)->m_Index;
        r.line = static_cast<GMultiLine*>(segments->GetAt(i)->m_WorkPtr);
        r.comp = OwnerOf(r.line);
        if (r.comp)
            found.push_back(r);
    }
    // The records hold copies of the three points, so the vertices can be freed here.
    segments->DeleteAll();
    NotifyNearMisses(found);
    Filter(found, point, m_Tolerance);
    // The records are added to those already there. For the second point of a closed polyline, the
    // first cut must remain at index 0.
    m_Records.insert(m_Records.end(), found.begin(), found.end());
}

// Looks only through the components found by the last click and compares addresses, so the line
// must be the component's own polyline and not a copy. Null makes Collect leave the record out.
DComp* DlgCutPolyline::OwnerOf(const GMultiLine* line) const
{
    for (DComp* c : m_Listed)
        if (auto* set = dynamic_cast<DSetMultiLine*>(c); set && set->m_Lines)
            for (unsigned long k = 0; k < set->m_Lines->m_Count; ++k)
                if (set->m_Lines->GetAt(k) == line)
                    return set;
    for (DComp* c : m_Listed)
        if (auto* l = dynamic_cast<DMultiLine*>(c); l && l->m_Entity == line)
            return l;
    return nullptr;
}

void DlgCutPolyline::NotifyNearMisses(const std::vector<Record>& found) const
{
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::size_t j = i + 1; j < found.size(); ++j) {
            GPointDouble at;
            const unsigned flags = Util1::IntLine3D(at, found[i].start, found[i].end, found[j].start, found[j].end,
                                                    m_Tolerance);
            const bool crosses = (flags & 0x28) || (flags & 0x500) || (flags & 0x211) == 0x211;
            if (!crosses)
                continue;
            if (!(flags & 2)) {
                GPointDouble onFirst;
                Util1::ProjPtLine(onFirst, at, found[i].start, found[i].end, 0);
                char text[256];
                // The text serves as the format string, so any replacement for it must keep
                // exactly one %f for the distance.
                std::snprintf(text, sizeof text, Text(IdsNoRealIntersection).c_str(),
                              std::sqrt(GPointDouble::DistSquare(at, onFirst)));
                CNotifier::DisplayNotifier(VtnString::FromUtf8(text), 0, 0, 0, 0, VtnString(u"Arial"), nullptr, 100,
                                           3000, 7, 0, 10, 30, 40, 25);
                VtnUi::MessageBeep(0xFFFFFFFF);
            }
            // The search stops at the first crossing, so each segment gives at most one notice.
            break;
        }
}

void DlgCutPolyline::Filter(std::vector<Record>& found, const GPointDouble& point, double tolerance) const
{
    // Counts in the list as it was collected, before any of the three passes below has removed
    // something.
    auto onLine = [&](const GMultiLine* line) {
        return std::count_if(found.begin(), found.end(), [&](const Record& r) { return r.line == line; });
    };
    // An end of an open polyline cuts nothing, unless the polyline is cut
    // elsewhere by the same click.
    std::vector<Record> kept;
    for (const Record& r : found) {
        const GMultiLine& l = *r.line;
        // Cutting an open polyline at its end would give one piece with a single vertex and the
        // whole polyline again.
        const bool atEnd = !l.IsClosed() && (Same(r.cut, *l.GetVertex(0)) || Same(r.cut, *l.GetVertex(l.GetNumber() - 1)));
        if (!atEnd || onLine(r.line) > 1)
            kept.push_back(r);
    }
    // A click near a vertex cuts once: the later of two records on segments
    // sharing an end goes.
    std::vector<Record> once;
    for (const Record& r : kept) {
        const bool twice = std::any_of(once.begin(), once.end(), [&](const Record& q) {
            return q.line == r.line && Adjacent(*r.line, q.segment, r.segment);
        });
        if (!twice)
            once.push_back(r);
    }
    // Segments whose line passes farther than the tolerance from the point
    // (other polylines seen across it) go; then the nearest remain.
    std::vector<std::pair<Record, double>> near;
    for (const Record& r : once) {
        const double d = std::sqrt(Util1::SquareDistPtInfLine(point, r.start, r.end));
        if (d <= tolerance)
            near.emplace_back(r, d);
    }
    // If no segment is near enough, the list ends up empty, and Pick beeps and waits for another
    // click.
    double smallest = 1e300;
    for (const auto& n : near)
        smallest = std::min(smallest, n.second);
    found.clear();
    // Segments equally near are all kept, so one click on a crossing cuts both polylines.
    // Distances 0.5, 0.5 and 0.8 leave the first two.
    for (const auto& n : near)
        if (n.second <= smallest + Util1::AbsoluteAccuracyGet())
            found.push_back(n.first);
}

// The pieces are worked out first and enter the document afterwards within one undo scope. The
// records are taken by value because the loop uses them up, one polyline with all its records at a
// time.
void DlgCutPolyline::CutAndApply(std::vector<Record> records)
{
    std::vector<GMultiLine*> pieces;
    std::vector<DComp*> retired;
    std::map<DSetMultiLine*, DSetMultiLine*> replacements;  // old set -> its replacement
    std::vector<DSetMultiLine*> replacementOrder;
    CmdFailure::Guard([&] {
        // Closed polylines first, then open ones, each with all its records.
        std::stable_partition(records.begin(), records.end(), [](const Record& r) { return r.line->IsClosed(); });
        while (!records.empty()) {
            GMultiLine* line = records.front().line;
            DComp* comp = records.front().comp;
            std::vector<Record> mine;
            for (const Record& r : records)
                if (r.line == line)
                    mine.push_back(r);
            records.erase(std::remove_if(records.begin(), records.end(), [&](const Record& r) { return r.line == line; }),
                          records.end());
            if (line->IsClosed() && mine.size() < 2)
                continue;
            auto copy = std::make_unique<GMultiLine>(*line);
            std::vector<GMultiLine*> cut = CutLine(*copy, mine);
            if (cut.empty())
                continue;  // nothing to replace the polyline with: it stays
            pieces.insert(pieces.end(), cut.begin(), cut.end());
            auto* set = dynamic_cast<DSetMultiLine*>(comp);
            // From a set of several polylines only the cut one is taken out. A plain polyline, or
            // a set of one, is retired as a whole.
            if (set && set->m_Lines && set->m_Lines->m_Count > 1) {
                // The reference points into the map, so the first cut in a set creates its
                // replacement and later cuts in the same set find it again.
                DSetMultiLine*& replacement = replacements[set];
                if (!replacement) {
                    // The new set takes the polylines on show, the old one
                    // (to the bin) their copies.
                    replacement = new DSetMultiLine(*set);
                    std::swap(replacement->m_Lines, set->m_Lines);
                    // The map is ordered by address, which may differ from run to run. This list
                    // keeps the order in which the sets were met.
                    replacementOrder.push_back(set);
                    retired.push_back(set);
                }
                // The records point to the polylines on show, which the swap moved into the
                // replacement, so that is where the line is found.
                replacement->m_Lines->RemoveElm(line, 1);
                // The local records of this line were erased above, but m_Records in Start still
                // holds the pointer until the next round clears it, so it must not be followed
                // there.
                delete line;
            } else {
                retired.push_back(comp);
            }
        }
    });
    UndoScope step(m_Doc);
    for (GMultiLine* piece : pieces) {
        auto* comp = new DMultiLine(piece);
        comp->SetRandomColor();
        m_Doc.CompInsertUndo(comp, 0, 3, 0);
    }
    for (DSetMultiLine* old : replacementOrder) {
        DSetMultiLine* replacement = replacements[old];
        // A set of two with one polyline cut has one left, which becomes a plain polyline with the
        // look and name of the set.
        if (replacement->m_Lines && replacement->m_Lines->m_Count == 1) {
            auto* single = new DMultiLine(replacement->m_Lines->GetAt(0));
            static_cast<DAspect&>(*single) = static_cast<const DAspect&>(*replacement);
            single->SetName(replacement->GetName().m_Wide);
            // The polyline now belongs to the new component, so the table is emptied before the
            // set is deleted.
            replacement->m_Lines->Clear();
            delete replacement;
            m_Doc.CompInsertUndo(single, 0, 3, 0);
        } else {
            m_Doc.CompInsertUndo(replacement, 0, 3, 0);
        }
    }
    for (DComp* comp : retired)
        m_Doc.CompMoveInTrash(comp, 1);
    // The step is closed by hand so that it is complete before the redraw.
    step.Close();
    m_Doc.Invalidate(0);
}

void DlgCutPolyline::OnOK()
{
    // The modes are read back from the point input while its window exists. If it has already
    // gone, the values remembered at the start are saved again.
    if (m_Point && m_Point->IsWindow()) {
        m_Point->UpdateData(true);
        for (const Memo& m : kMemos)
            this->*m.memo = m_Point->*m.mode;
    }
    SaveSettings();
    // The cuts are already in the document. Setting the flag before Stop keeps a later OnCancel
    // from undoing them.
    m_Ended = true;
    Stop();
}

void DlgCutPolyline::OnCancel()
{
    if (!m_Ended) {
        // One undo is made for each applied cut, so three cuts take three. The flag prevents a
        // second round if the method is called again. The modes are not saved on this way out.
        for (std::size_t i = 0; i < m_Cuts.size(); ++i)
            m_Doc.Undo(false);
        m_Doc.Invalidate(1);
    }
    m_Ended = true;
    Stop();
}

void DlgCutPolyline::OnStop()
{
    m_Ended = true;
    for (Cut& c : m_Cuts) {
        RemoveMarker(c.first);
        RemoveMarker(c.second);
    }
    m_Cuts.clear();
    // A first point still waiting for its partner is not in m_Cuts yet and has to be removed
    // separately.
    RemoveMarker(m_Pending.first);
    RemoveMarker(m_Pending.second);
    if (m_Point) {
        if (m_InPick) {
            m_Point->StopCommand();  // its loop ends; it is deleted after
        } else {
            delete m_Point;
            m_Point = nullptr;
        }
    }
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_CUT_POLYLINES = 33109 };

void OnCutPolylines(WndChild& child) { DlgCutPolyline::Command(*child.GetTree()); }

// The item needs no selection, because the polylines are picked by clicking once the command runs.
void OnUpdateCutPolylines(WndChild&, VtnCmdUI& ui) { ui.Enable(true); }

const CommandRegistration s_CutPolylines(ID_CUT_POLYLINES, &OnCutPolylines, &OnUpdateCutPolylines);

}  // namespace

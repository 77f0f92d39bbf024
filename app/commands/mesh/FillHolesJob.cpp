/*
 * Fills holes and smooths free borders on copies of the selected meshes, then swaps the changed
 * copies into the document. Collect must run first: it gathers the meshes and their border loops,
 * on which the slider scales, the border previews and picking all work. Compute turns the chosen
 * loops into marker points, runs the filling on one copy per mesh and leaves the copies in
 * m_Results, index for index with m_Meshes. ShowPreview and DiscardPreview switch the views
 * between sources and results. Apply reuses a shown preview or computes afresh, and ends by
 * emptying both lists.
 */
#include "app/commands/mesh/FillHolesJob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnWaitCursor.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/document/UndoScope.h"

namespace {

// Names the section the settings are saved under; with another name, settings already stored would
// no longer be found.
const char* const kSection = "DlgFillHoles";

// Error buffers of the hole entries: at most 199 characters and the end.
constexpr size_t kErrorSize = 200;

// Needs lo <= hi: with an empty range such as 0 to -1 the result is hi, so callers that index a
// table must rule out an empty one first.
template <class T>
T Clamped(T value, T lo, T hi)
{
    return std::min(std::max(value, lo), hi);
}

}  // namespace

// The one float carries three choices, so the tension must stay off the two reserved values.
// Slider position 150 gives 1.5 and -200 gives -2.0, while position 0 would read as "no curvature"
// and becomes 0.002.
float FillHolesValues::CurvatureParameter() const
{
    float c = 0.0f;
    if (m_AddPt)
        c = 0.001f;
    if (m_CurvFill) {
        c = static_cast<float>(m_CurvPos) / 100.0f;
        if (c == 0.0f || c == 0.001f)
            c = 0.002f;
    }
    return c;
}

// The three slider positions are not read here and keep the values they have. A stored m_Direction
// of 9 is cut to 5, and nonzero switches become 1.
void FillHolesValues::Load()
{
    CIniFile ini{VtnString(kSection)};
    const unsigned long flags = CIniFile::LoadProfile;
    m_Direction = Clamped<int>(static_cast<int>(ini.Load(VtnString("m_Direction"), 5l, flags)), 0, 5);
    m_WallThickness = static_cast<float>(ini.Load(VtnString("m_WallThickness"), 0.0f, flags));
    m_LimitLength = ini.Load(VtnString("m_LimitLength"), 0l, flags) ? 1 : 0;
    m_Unconditionnal = ini.Load(VtnString("m_Unconditionnal"), 0l, flags) ? 1 : 0;
    m_WallThicknessBool = ini.Load(VtnString("m_WallThicknessBool"), 0l, flags) ? 1 : 0;
    m_WhichContour = Clamped<int>(static_cast<int>(ini.Load(VtnString("m_WhichContour"), 2l, flags)), 0, 2);
    m_CurvFill = ini.Load(VtnString("m_CurvFill"), 0l, flags) ? 1 : 0;
    m_AddPt = ini.Load(VtnString("m_AddPt"), 0l, flags) ? 1 : 0;
    // Infinity or NaN would otherwise reach the filling as a distance.
    if (!std::isfinite(m_WallThickness))
        m_WallThickness = 0.0f;
}

// Writes the same keys that Load reads; a key renamed in one of the two must be renamed in the
// other.
void FillHolesValues::Save() const
{
    CIniFile ini{VtnString(kSection)};
    const unsigned long flags = 5;
    ini.Save(VtnString("m_Direction"), m_Direction, flags);
    ini.Save(VtnString("m_WallThickness"), m_WallThickness, flags);
    ini.Save(VtnString("m_LimitLength"), m_LimitLength, flags);
    ini.Save(VtnString("m_Unconditionnal"), m_Unconditionnal, flags);
    ini.Save(VtnString("m_WallThicknessBool"), m_WallThicknessBool, flags);
    ini.Save(VtnString("m_WhichContour"), m_WhichContour, flags);
    ini.Save(VtnString("m_CurvFill"), m_CurvFill, flags);
    ini.Save(VtnString("m_AddPt"), m_AddPt, flags);
}

// An unknown number without a resource gives an empty text. The text for IdsClosedRemoved serves
// as a printf format with one int argument, so a resource that replaces it must keep exactly one
// %d.
std::string FillHolesJob::Text(int id)
{
    if (VtnResources::HasString(id))
        return VtnResources::LoadString(id);
    switch (id) {
    case IdsError:
        return "ERROR ! an exception has interrupted the treatment.";
    case IdsAllClosed:
        return "Impossible to fill / smooth holes / free border\nbecause the selected meshes are closed !";
    case IdsClosedRemoved:
        return "%d closed mesh(es) have been removed from your selection.";
    case IdsProcessing:
        return "Processing holes and contours...";
    case IdsSomeUnchanged:
        return "With the parameter selected, some of the meshes are left unchaged ! ";
    default:
        return {};
    }
}

FillHolesJob::FillHolesJob(DCompTree& doc) : m_Doc(doc) {}

FillHolesJob::~FillHolesJob()
{
    // A destructor that lets an exception out ends the program, so whatever the document calls
    // throw stops here.
    try {
        DiscardPreview();
        ClearEdgePreview();
        ClearPicked();
    } catch (...) {
    }
}

// Rebuilds the lists from the current selection. The meshes are held as plain pointers into the
// document, so they must outlive their use here.
bool FillHolesJob::Collect()
{
    m_Meshes.clear();
    m_Loops.clear();
    m_MeshLoops.clear();
    m_Dropped = 0;
    for (unsigned long i = 0; i < m_Doc.m_SelPoly.m_Count; ++i) {
        DPolyhedron* comp = m_Doc.m_SelPoly.GetAt(i);
        GPolyhedron* mesh = comp ? comp->m_Entity : nullptr;
        TableSimpleOf<GMultiLine>* loops = mesh ? mesh->ContourPolyhedron() : nullptr;
        // A selection entry without a mesh is counted as dropped in the same way as a closed mesh.
        if (!loops || loops->m_Count == 0) {
            delete loops;
            ++m_Dropped;
            continue;
        }
        m_Meshes.push_back(comp);
        m_MeshLoops.emplace_back();
        for (unsigned long k = 0; k < loops->m_Count; ++k) {
            // m_Loops takes ownership of each loop, and m_MeshLoops only points at it. Deleting
            // the table below therefore has to leave its elements alone.
            m_Loops.emplace_back(loops->GetAt(k));
            m_MeshLoops.back().push_back(m_Loops.back().get());
        }
        delete loops;
    }
    if (m_Meshes.empty()) {
        VtnUi::MessageBox(Text(IdsAllClosed), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (m_Dropped) {
        char text[256];
        std::snprintf(text, sizeof text, Text(IdsClosedRemoved).c_str(), m_Dropped);
        VtnUi::MessageBox(text, MB_OK | MB_ICONINFORMATION);
    }

    // Sorting moves the owning pointers, not the loops themselves, so the addresses kept in
    // m_MeshLoops stay valid.
    std::stable_sort(m_Loops.begin(), m_Loops.end(),
                     [](const auto& a, const auto& b) { return a->GetNumber() > b->GetNumber(); });
    // Each size is kept once, as the stops of the edge-number slider: loops of 36, 4, 12 and 4
    // points give 4, 12, 36.
    m_Sizes.clear();
    for (const auto& l : m_Loops)
        m_Sizes.push_back(l->GetNumber());
    std::sort(m_Sizes.begin(), m_Sizes.end());
    m_Sizes.erase(std::unique(m_Sizes.begin(), m_Sizes.end()), m_Sizes.end());

    // The limit-length slider runs geometrically over a hundred steps from
    // half the shortest longest edge to twice the longest.
    double shortest = 1e300, longest = 0.0;
    // Only the longest edge of each triangle counts, so "shortest" is the smallest of these and
    // not the shortest edge of the mesh.
    for (DPolyhedron* comp : m_Meshes) {
        const GPolyhedron& mesh = *comp->m_Entity;
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            const double e = std::sqrt(mesh.m_Triangles.GetAt(i)->GetMaxSquareEdge());
            shortest = std::min(shortest, e);
            longest = std::max(longest, e);
        }
    }
    // Without triangles, shortest keeps its start value and the scale collapses to length 0 with
    // factor 1. Otherwise the range is stretched to a ratio of at least 100. With longest edges
    // between 2 and 10, m_Lmin is 1 and lmax would be 20, so it becomes 100 and the factor is
    // 10^(2/100), about 1.047.
    m_Lmin = shortest < 1e300 ? shortest / 2.0 : 0.0;
    double lmax = longest * 2.0;
    if (m_Lmin > 0.0 && lmax / m_Lmin < 100.0)
        lmax = 100.0 * m_Lmin;
    m_Factor = m_Lmin > 0.0 ? std::pow(10.0, std::log10(lmax / m_Lmin) / 100.0) : 1.0;

    // These point at the polylines in the document, not at copies, so the polylines must live as
    // long as BorderPolyline may read them.
    m_SelectedContours.clear();
    for (unsigned long i = 0; i < m_Doc.m_SelMultiLine.m_Count; ++i)
        if (DMultiLine* d = m_Doc.m_SelMultiLine.GetAt(i); d && d->m_Entity)
            m_SelectedContours.push_back(d->m_Entity);
    return true;
}

// Equal slider steps multiply the length by the same factor. With m_Lmin 1 and a top length of
// 100, position 0 gives 1, position 50 gives 10 and position 100 gives 100.
double FillHolesJob::LimitLength(int pos) const
{
    return m_Lmin * std::pow(m_Factor, pos);
}

// Each line leaves the document before it is deleted, so the tree is not left pointing at freed
// memory.
void FillHolesJob::ClearEdgePreview()
{
    for (DMultiLine* d : m_EdgePreview) {
        m_Doc.CompRemove(d, 0);
        delete d;
    }
    m_EdgePreview.clear();
}

// The old preview goes first, even when pos is out of range and nothing replaces it. With sizes 4,
// 12, 36, position 1 shows the loops of 4 and of 12 points. It requests no repaint itself.
void FillHolesJob::ShowEdgePreview(int pos)
{
    ClearEdgePreview();
    if (pos < 0 || static_cast<size_t>(pos) >= m_Sizes.size())
        return;
    const unsigned long n = m_Sizes[static_cast<size_t>(pos)];
    for (const auto& l : m_Loops) {
        if (l->GetNumber() > n)
            continue;
        // The shown line gets its own copy, because the loop stays owned by m_Loops and is still
        // needed for the computation.
        auto* d = new DMultiLine(new GMultiLine(*l));
        m_Doc.CompInsert(d, 0, m_Doc.m_GroupTemp, 1);
        m_EdgePreview.push_back(d);
    }
}

// Works as a toggle on the loops from Collect. The direction is normalized first, since the
// projection below holds only for a unit vector; it must not be zero.
FillHolesJob::PickResult FillHolesJob::PickBorder(const GPointDouble& point, const GVector3& viewDirection,
                                                  double tolerance)
{
    GVector3 dir = viewDirection;
    dir.SetNormed();
    TableSimpleOf<GMultiLine> loops;
    for (const auto& l : m_Loops)
        loops.RecordNewElm_I(l.get());
    double dist = 0.0;
    GPointDouble proj;
    long segment = -1;
    const GMultiLine* hit = GMultiLine::GetClosestProjPoint(loops, point, &dir, tolerance, &dist, &proj, &segment);
    if (!hit)
        return PickNone;
    // The nearest point must lie on the line of sight, within tolerance.
    GVector3 off(proj.x - point.x, proj.y - point.y, proj.z - point.z);
    // Taking away the part along the view leaves the distance across it, so depth does not matter.
    // With dir (0,0,1) and an offset of (0.3, 0.4, 7), the rest is (0.3, 0.4, 0) with square 0.25:
    // a tolerance of 0.6 accepts it, 0.4 refuses it.
    const double along = off.x * dir.x + off.y * dir.y + off.z * dir.z;
    off = GVector3(off.x - along * dir.x, off.y - along * dir.y, off.z - along * dir.z);
    if (off.x * off.x + off.y * off.y + off.z * off.z > tolerance * tolerance)
        return PickNone;
    // Loops are recognized by address, which works because the search table holds the very
    // pointers of m_Loops. The erase invalidates the iterator, so the function returns at once.
    for (auto it = m_Picked.begin(); it != m_Picked.end(); ++it)
        if (it->loop == hit) {
            m_Doc.CompRemove(it->shown, 0);
            delete it->shown;
            m_Picked.erase(it);
            m_Doc.RePaint(2);
            return PickRemoved;
        }
    auto* shown = new DMultiLine(new GMultiLine(*hit));
    m_Doc.CompInsert(shown, 0, m_Doc.m_GroupTemp, 1);
    m_Picked.push_back({hit, shown});
    return PickAdded;
}

void FillHolesJob::ClearPicked()
{
    for (const Picked& p : m_Picked) {
        m_Doc.CompRemove(p.shown, 0);
        delete p.shown;
    }
    m_Picked.clear();
}

// One point per loop is enough, because a loop is taken as soon as one of its vertices is marked.
// For all free borders the polyline stays empty, and Compute passes none on.
std::unique_ptr<GMultiLine> FillHolesJob::BorderPolyline(const FillHolesValues& v) const
{
    auto border = std::make_unique<GMultiLine>();
    auto add = [&](const GMultiLine& l) {
        if (l.GetNumber())
            border->InsertLast(*l.GetElm(0), -1.0f);
    };
    // The test for empty sizes must come before the clamp, whose upper bound would be -1. With
    // sizes 4, 12, 36, a slider position of 9 is cut to 2 and takes every loop.
    if (v.m_WhichContour == 1 && !m_Sizes.empty()) {
        const size_t pos = static_cast<size_t>(Clamped<int>(v.m_EdgePos, 0, static_cast<int>(m_Sizes.size()) - 1));
        for (const auto& l : m_Loops)
            if (l->GetNumber() <= m_Sizes[pos])
                add(*l);
    } else if (v.m_WhichContour == 0) {
        for (const GMultiLine* l : m_SelectedContours)
            add(*l);
        for (const Picked& p : m_Picked)
            add(*p.loop);
    }
    return border;
}

// False means there is no common direction: for value 4 Compute then passes a null direction, and
// for 5 it does not use one.
bool FillHolesJob::Direction(const FillHolesValues& v, GVector3& d) const
{
    switch (v.m_Direction) {
    case 0:
    case 1:
    case 2:
        // The comparisons yield 0 or 1, so value 1 gives (0,1,0). An active coordinate system only
        // turns the axis; its origin plays no part in a direction.
        d = GVector3(v.m_Direction == 0, v.m_Direction == 1, v.m_Direction == 2);
        if (m_Doc.m_ActiveCoorSys)
            d = m_Doc.m_ActiveCoorSys->m_LocalToWorld.R * d;
        return true;
    case 3:
        d = m_Doc.GetViewDirection();
        return true;
    default:
        return false;
    }
}

// Old results are discarded first, which also shows the sources again. A negative wall thickness
// or limit tells the filling that the option is off.
bool FillHolesJob::Compute(const FillHolesValues& v)
{
    DiscardPreview();
    VtnWaitCursor wait;
    const std::unique_ptr<GMultiLine> border = BorderPolyline(v);
    GVector3 direction;
    const bool hasDirection = Direction(v, direction);
    const float curvature = v.CurvatureParameter();
    const double wall = v.m_WallThicknessBool ? static_cast<double>(v.m_WallThickness) : -1.0;
    const float limit = v.m_LimitLength ? static_cast<float>(LimitLength(v.m_LengthPos)) : -1.0f;
    const unsigned char flags = v.m_Unconditionnal ? 1 : 0;

    CmdThermometer root(VtnString::FromUtf8(Text(IdsProcessing).c_str()));
    // Declared outside the try block so that the handler can delete a copy not yet handed over. It
    // is null whenever nothing is pending.
    GPolyhedron* copy = nullptr;
    m_HolesProcessed = m_HolesLeftOpen = 0;
    const GMultiLine* covered = v.m_WhichContour == 2 ? nullptr : border.get();
    try {
        for (size_t i = 0; i < m_Meshes.size(); ++i) {
            const GPolyhedron& source = *m_Meshes[i]->m_Entity;
            copy = new GPolyhedron(source);
            // Each mesh gets an equal share of the progress bar: with four meshes, 0.25 each.
            Thermometer sub(1.0f / static_cast<float>(m_Meshes.size()), 1, &root);
            char error[kErrorSize] = {};
            long result;
            if (v.m_Direction <= 4)
                result = copy->FillHolesDirection(hasDirection ? &direction : nullptr,
                                                  v.m_WhichContour == 2 ? nullptr : border.get(), error, &sub,
                                                  curvature);
            else if (v.m_WhichContour == 2)
                result = copy->FillOrSmoothHoles(wall, limit, 999999, flags, error, &sub, curvature);
            else
                result = copy->FillOrSmoothHoles(wall, limit, *border, flags, error, &sub, curvature);
            if (result != 0) {
                // The core hands a cancel back as its error text: the run
                // ends there instead of going on with the next mesh.
                if (root.m_Cancel.load() == 1)
                    throw E_Escape();
                // Ends the text even if the filling used the whole buffer.
                error[kErrorSize - 1] = 0;
                VtnUi::MessageBox(VtnString(error).ToUtf8(), MB_OK | MB_ICONERROR);
                // The failed filling may have left this copy half changed, so a fresh one takes
                // its place and the results stay in step with m_Meshes. The pointer is cleared in
                // between, or the handler would delete it twice if the new copy throws. The loops
                // of such a mesh are not counted.
                delete copy;
                copy = nullptr;
                copy = new GPolyhedron(source);
            } else {
                CountLeftOpen(i, covered, *copy);
            }
            // The component takes over the copy; clearing the pointer afterwards keeps the handler
            // from deleting a mesh that m_Results now holds.
            auto* comp = new DPolyhedron(copy);
            copy = nullptr;
            m_Results.push_back(comp);
        }
    } catch (...) {
        // A cancel arrives here too, so the results of meshes already finished are dropped along
        // with the current copy.
        delete copy;
        CmdFailure::ShowCurrent();
        DiscardPreview();
        return false;
    }
    if (m_HolesLeftOpen > 0)
        VtnUi::MessageBox(LeftOpenText(v, m_HolesLeftOpen, m_HolesProcessed, limit), MB_OK | MB_ICONINFORMATION);
    return true;
}

// Adds to the two counters, which Compute resets once per run, so they are totals over the meshes.
void FillHolesJob::CountLeftOpen(size_t mesh, const GMultiLine* border, const GPolyhedron& result)
{
    auto less = [](const GPointDouble& a, const GPointDouble& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    // The loops are copies of the source's vertices, which the result keeps
    // as they were: a loop point on a free edge of the result is the same
    // coordinates.
    std::vector<GPointDouble> onBorder;
    for (unsigned long i = 0; i < result.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = result.m_Triangles.GetAt(i);
        // Edge e runs from vertex e to the next one, wrapping from 2 to 0; without a neighbour
        // triangle it is free. Points get listed more than once, which the binary search does not
        // mind.
        for (int e = 0; e < 3; ++e)
            if (!t->m_Neighbour[e]) {
                onBorder.push_back(*t->m_Vertex[e]);
                onBorder.push_back(*t->m_Vertex[(e + 1) % 3]);
            }
    }
    std::sort(onBorder.begin(), onBorder.end(), less);
    // The driver takes a loop when one of the border's points is one of its
    // vertices within the absolute accuracy.
    std::vector<GPointDouble> marks;
    if (border)
        for (unsigned long k = 0; k < border->GetNumber(); ++k)
            marks.push_back(*border->GetElm(k));
    std::sort(marks.begin(), marks.end(), [](const GPointDouble& a, const GPointDouble& b) { return a.x < b.x; });
    const double accuracy = Util1::AbsoluteAccuracyGet();
    auto marked = [&](const GPointDouble& p) {
        // The marks are sorted by x alone, so only those within the accuracy of p.x are compared
        // in full. With an accuracy of 0.001 and p.x of 5, these run from 4.999 to 5.001.
        auto it = std::lower_bound(marks.begin(), marks.end(), p.x - accuracy,
                                   [](const GPointDouble& m, double x) { return m.x < x; });
        for (; it != marks.end() && it->x <= p.x + accuracy; ++it)
            if (Cmp::EqualA(*it, p, 0.0f))
                return true;
        return false;
    };
    for (const GMultiLine* loop : m_MeshLoops[mesh]) {
        bool taken = !border;
        for (unsigned long k = 0; k < loop->GetNumber() && !taken; ++k)
            taken = marked(*loop->GetElm(k));
        if (!taken)
            continue;
        ++m_HolesProcessed;
        // One point still on a free edge makes the whole loop open; the break keeps a loop with
        // several such points from counting more than once.
        for (unsigned long k = 0; k < loop->GetNumber(); ++k)
            if (std::binary_search(onBorder.begin(), onBorder.end(), *loop->GetElm(k), less)) {
                ++m_HolesLeftOpen;
                break;
            }
    }
}

std::string FillHolesJob::LeftOpenText(const FillHolesValues& v, int left, int processed, double limitLength)
{
    char text[1024];
    // n is the length the full text would have, which can exceed the buffer. The check in add then
    // skips further parts, as the remaining size would wrap around to a huge number.
    int n = std::snprintf(text, sizeof text, "%d of the %d holes (free borders) were left open.", left, processed);
    auto add = [&](const char* format, auto... args) {
        if (n >= 0 && static_cast<size_t>(n) < sizeof text)
            n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), format, args...);
    };
    // The angle, length and thickness limits named further down apply only to the 3D filling
    // without the unconditional option, so the other cases end here.
    if (v.m_Direction <= 4 || v.m_Unconditionnal) {
        add("%s", " Their border could not be filled: it crosses itself or runs along another part of the mesh.");
        return text;
    }
    add("%s", " The filling stops at a hole when no corner of its border may be closed:\n- a corner is closed "
              "only when its angle and its bends against the two triangles beside it add up to less than 170 "
              "degrees, which no corner of a round hole of 36 edges or more does;");
    if (v.m_LimitLength)
        add("\n- new edges must be shorter than the limit edge length, %.4g;", limitLength);
    if (v.m_WallThicknessBool && v.m_WallThickness > 0.0f)
        add("\n- new triangles must keep clear of the rest of the border by the wall thickness, %g;",
            static_cast<double>(v.m_WallThickness));
    add("%s", "\nTick \"Unconditional filling\" to close them.");
    return text;
}

// Does nothing unless there is a result for every mesh. The look is copied before the source is
// hidden, and a result that already has a parent is not inserted again.
void FillHolesJob::ShowPreview()
{
    if (!HasResults())
        return;
    for (size_t i = 0; i < m_Results.size(); ++i) {
        DPolyhedron* source = m_Meshes[i];
        DPolyhedron* result = m_Results[i];
        static_cast<DAspect&>(*result) = static_cast<const DAspect&>(*source);
        source->SetInvisible(false, nullptr);
        if (!result->m_Parent)
            m_Doc.CompInsert(result, 0, source->m_Parent ? source->m_Parent : m_Doc.m_GroupMesh, 0);
    }
    m_PreviewShown = true;
    m_Doc.RePaint(2);
}

// May be called with no results. Sources are made visible only if a preview had hidden them, so
// m_Meshes must still hold the same meshes as when it was shown.
void FillHolesJob::DiscardPreview()
{
    if (m_PreviewShown)
        for (DPolyhedron* source : m_Meshes)
            source->SetVisible(false, nullptr);
    for (DPolyhedron* result : m_Results) {
        m_Doc.CompRemove(result, 0);
        delete result;
    }
    // The flag is cleared before the repaint, so its old value is kept to decide whether the views
    // need one.
    const bool repaint = m_PreviewShown;
    m_Results.clear();
    m_PreviewShown = false;
    if (repaint)
        m_Doc.RePaint(2);
}

// A shown preview is applied as it stands, without checking that it was computed with v; the
// caller has to discard it when a value changes. Results that were never shown are computed again.
bool FillHolesJob::Apply(const FillHolesValues& v)
{
    if (!(m_PreviewShown && HasResults()) && !Compute(v))
        return false;
    // Compute also succeeds when there are no meshes, as after an earlier Apply, and this test
    // then stops before anything is saved.
    if (!HasResults())
        return false;
    v.Save();
    // Done before the undo step opens and before the look is copied, so both the trashed source
    // and its replacement are in the visible state.
    if (m_PreviewShown)
        for (DPolyhedron* source : m_Meshes)
            source->SetVisible(false, nullptr);
    UndoScope step(m_Doc);
    bool unchanged = false;
    for (size_t i = 0; i < m_Meshes.size(); ++i) {
        DPolyhedron* source = m_Meshes[i];
        DPolyhedron* preview = m_Results[i];
        // The triangle count alone decides whether a mesh changed: 1200 before and after leaves
        // the source in place, 1212 after replaces it. This also covers the fresh copies made
        // after a failed filling.
        if (preview->m_Entity->m_Triangles.GetCount() == source->m_Entity->m_Triangles.GetCount()) {
            unchanged = true;
            continue;
        }
        // The mesh moves to a new component that enters the document through the undo calls.
        // Clearing the preview's pointer keeps the mesh alive when the preview is deleted below.
        auto* result = new DPolyhedron(preview->m_Entity);
        preview->m_Entity = nullptr;
        static_cast<DAspect&>(*result) = static_cast<const DAspect&>(*source);
        result->SetName(source->GetName().m_Wide);
        m_Doc.CompInsertUndo(result, 0, source->m_Parent, 0, 0);
        // The source goes to the trash instead of being deleted, within the same step as the
        // insertion, so one undo brings it back and removes the result.
        m_Doc.CompMoveInTrash(source, 1);
    }
    step.Close();
    if (unchanged)
        VtnUi::MessageBox(Text(IdsSomeUnchanged), MB_OK | MB_ICONINFORMATION);
    // With the flag cleared and the lists emptied, a later DiscardPreview, such as the
    // destructor's, no longer touches the replaced meshes.
    m_PreviewShown = false;
    for (DPolyhedron* preview : m_Results) {
        m_Doc.CompRemove(preview, 0);
        delete preview;
    }
    m_Results.clear();
    m_Meshes.clear();
    m_Doc.RePaint(3);
    return true;
}

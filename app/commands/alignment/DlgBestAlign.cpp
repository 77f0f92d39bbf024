/*
 * Fits one transform to pairs of departure and target points and applies it to the selection or to
 * a number of copies. Pairs come from the settings or from picking and are kept as given in
 * m_Pairs; ShowPairs derives from them the lines in m_PairLines, with the target shifted when ball
 * compensation is on. The preview and the saved settings read the lines, not the pairs, so a
 * change to m_Pairs takes effect only after ShowPairs. Normals and ball markers run parallel to
 * the pairs by index. Changing the pairs or the compensation cancels the preview.
 */
#include "app/commands/alignment/DlgBestAlign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "app/shell/ModelessCommandRegistration.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"DlgBestAlign";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

// The index is clamped to the last vertex, so a line with a single vertex gives that point for
// both ends. The line must hold at least one vertex.
GPointDouble Vertex(const GMultiLine& line, unsigned long i)
{
    const GVertex* v = line.GetVertex(std::min(i, line.GetNumber() - 1));
    return GPointDouble(v->x, v->y, v->z);
}

// Pair 0, point 1 and axis "xx" give "Line0P1.xx". Point 0 is the departure and 1 the target.
// Loading and saving both build their keys here, so a change of format orphans the stored pairs.
VtnString PairKey(unsigned long pair, int point, const char* axis)
{
    char key[48];
    std::snprintf(key, sizeof key, "Line%luP%d.%s", pair, point, axis);
    return VtnString::FromUtf8(key);
}

// These are hidden during picking and shown again afterwards whatever their earlier state, except
// the radius and the side box, which OnCompensate decides. A control added here must also be added
// to the lists at the end of OnDefinePairs.
const int kHiddenWhilePicking[] = {DlgBestAlign::IDC_DEFINE,      DlgBestAlign::IDC_REVERSE,
                                   DlgBestAlign::IDC_COMPENSATE,  TransformFrame::IDC_NB_COPY,
                                   TransformFrame::IDC_COPY,      DlgBestAlign::IDC_RADIUS,
                                   DlgBestAlign::IDC_OTHER_SIDE,  IDOK,
                                   TransformFrame::IDC_PREVIEW,   IDCANCEL,
                                   TransformFrame::IDC_SAVE_MATRIX, TransformFrame::IDC_UPDATE_COORDSYS};
// The visibility of these depends on other options, so OnDefinePairs records it and shows again
// only those that were visible. Its array and its loops are sized for these four entries.
const int kKeptVisibility[] = {TransformFrame::IDC_COORDSYS_NUM, TransformFrame::IDC_COORDSYS_SPIN,
                               TransformFrame::IDC_DELETE_COORDSYS, TransformFrame::IDC_CHOOSE_MATRIX};

}  // namespace

std::unique_ptr<DlgBestAlign> DlgBestAlign::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgBestAlign>(doc);
    dialog->OpenModeless();
    return dialog;
}

DlgBestAlign::DlgBestAlign(DCompTree& doc)
    : CmdModelessDialog(IDD, "Best alignment of points", &doc),
      m_Frame(doc, *this, kSection, TransformFrame::Copies | TransformFrame::MatrixFile | TransformFrame::CoordSys),
      m_Doc(doc)
{
    // Only fills m_Pairs with the stored points; the lines are made by ShowPairs once the window
    // exists.
    LoadSettings();
    AddButton(IDC_DEFINE, "Define alignment");
    AddButton(IDC_REVERSE, "Reverse alignment", VtnStyleSameRow);
    AddLabel(IDC_PROMPT, "Click points to define the point couples (departure, target).", VtnStyleHidden);
    AddLabel(IDC_PROMPT_KEYS, "Press ENTER or ESC when you have finished your acquisition.\nPress DEL to supress last point.",
             VtnStyleHidden);
    m_Frame.AddCopyControls("Copy (number of instances):");
    m_Frame.AddMatrixControls();
    m_Frame.AddCoordSysControls();
    // Starts disabled because stored pairs carry no normals; SetNormals enables it when there is
    // one normal for each pair.
    AddCheckBox(IDC_COMPENSATE, "Compensate ball radius", VtnStyleDisabled);
    AddEdit(IDC_RADIUS, VtnStyleHidden | VtnStyleSameRow);
    AddCheckBox(IDC_OTHER_SIDE, "Other side compensation", VtnStyleSameRow);
    m_Frame.AddOkButtons();
    AddEdit(IDC_REPORT, VtnStyleMultiLine | VtnStyleReadOnly | VtnStyleGrow | VtnStyleHidden).Size(380, 150);

    m_Frame.Bind({});
    OnClicked(IDC_DEFINE, [this] { OnDefinePairs(); });
    OnClicked(IDC_REVERSE, [this] { OnReversePairs(); });
    OnClicked(IDC_COMPENSATE, [this] { OnCompensate(); });
    OnClicked(IDC_OTHER_SIDE, [this] { OnRadiusOrSideChange(); });
    OnChanged(IDC_RADIUS, [this] { OnRadiusOrSideChange(); });
    m_Frame.BindPreview([this] { return OnPreview(); });
}

DlgBestAlign::~DlgBestAlign()
{
    EndInDestructor();
    // The lines and markers are owned by this dialog although the document displays them, so each
    // is taken out of the document before it is deleted.
    DeleteBallMarkers();
    for (DMultiLine* line : m_PairLines) {
        m_Doc.CompRemove(line, 0);
        delete line;
    }
}

void DlgBestAlign::OnStop()
{
    CancelPreview();
    m_Doc.Invalidate(0);
}

void DlgBestAlign::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    m_Frame.LoadCount();
    m_Frame.LoadMatrixSettings();
    const double radius = ini.Load(VtnString(u"m_ProbeRadius"), 0.0f, kFlags);
    // The bound keeps the cast within float range; a value that is not finite or too large falls
    // back to 0, which turns compensation off. A negative radius is accepted.
    m_ProbeRadius = std::isfinite(radius) && std::fabs(radius) < 1e30 ? static_cast<float>(radius) : 0.0f;
    const long count = ini.Load(VtnString(u"Nb_Matching"), 0L, kFlags);
    const char* axes[3] = {"xx", "yy", "zz"};
    // NaN serves as the default for a missing key, since no valid coordinate can equal it: a
    // stored 0 is kept, while an absent key ends the loading.
    const double missing = std::numeric_limits<double>::quiet_NaN();
    // A count the keys do not back stops at the first pair missing one.
    for (long i = 0; i < count; ++i) {
        double v[2][3];
        bool whole = true;
        for (int p = 0; p < 2 && whole; ++p)
            for (int a = 0; a < 3 && whole; ++a) {
                v[p][a] = ini.Load(PairKey(static_cast<unsigned long>(i), p, axes[a]), missing, kFlags);
                whole = std::isfinite(v[p][a]);
            }
        if (!whole)
            break;
        AddPair(GPointDouble(v[0][0], v[0][1], v[0][2]), GPointDouble(v[1][0], v[1][1], v[1][2]));
    }
    // Makes the first pair completed in OnDefinePairs replace the stored ones instead of adding to
    // them.
    m_PairsFromSettings = true;
}

// Writes the points of the displayed lines, so with compensation on the stored target is the
// shifted one, and it comes back as a plain point. Keys left from a longer earlier list are not
// erased; the new count keeps LoadSettings from reading them.
void DlgBestAlign::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"Nb_Matching"), static_cast<int>(m_PairLines.size()), kFlags);
    const char* axes[3] = {"xx", "yy", "zz"};
    for (size_t i = 0; i < m_PairLines.size(); ++i) {
        const GMultiLine& line = *m_PairLines[i]->m_Entity;
        const GPointDouble p[2] = {Vertex(line, 0), Vertex(line, 1)};
        for (int k = 0; k < 2; ++k) {
            const double c[3] = {p[k].x, p[k].y, p[k].z};
            for (int a = 0; a < 3; ++a)
                ini.Save(PairKey(static_cast<unsigned long>(i), k, axes[a]), c[a], kFlags);
        }
    }
}

void DlgBestAlign::OpenModeless()
{
    Create();
    for (int id : {int(TransformFrame::IDC_COORDSYS_NUM), int(TransformFrame::IDC_COORDSYS_SPIN),
                   int(TransformFrame::IDC_DELETE_COORDSYS)})
        ShowItem(id, false);
    ShowWindow(true);
    // Comes after Create because ShowPairs reads the compensation controls through UpdateData.
    ShowPairs();
    m_Frame.InitControls();
    m_Frame.TakeSelection();
}

bool DlgBestAlign::OnInitDialog()
{
    CmdModelessDialog::OnInitDialog();
    m_Frame.m_DeleteText = GetItemText(TransformFrame::IDC_DELETE_COORDSYS);
    return true;
}

void DlgBestAlign::DoDataExchange(VtnDataExchange& dx)
{
    m_Frame.Exchange(dx);
    dx.Check(IDC_COMPENSATE, m_Compensate);
    dx.Text(IDC_RADIUS, m_ProbeRadius);
    dx.Check(IDC_OTHER_SIDE, m_OtherSide);
    // The report goes through a temporary, so reading the window back does not alter m_ResultText,
    // which OnPreview builds up.
    std::string report = TransformFrame::ForEdit(m_ResultText);
    dx.Text(IDC_REPORT, report);
}

void DlgBestAlign::FitHeight(int mode)
{
    // The dialog layer lays the window out again: the report shows or goes.
    if (IsWindow())
        ShowItem(IDC_REPORT, mode == 1);
}

void DlgBestAlign::CancelPreview()
{
    m_Frame.CancelPreview();
    FitHeight(0);
}

// Adds to m_Pairs only. The caller runs ShowPairs to get the matching line.
void DlgBestAlign::AddPair(const GPointDouble& departure, const GPointDouble& target)
{
    auto line = std::make_unique<GMultiLine>();
    line->InsertLast(departure, 0.0f);
    line->InsertLast(target, 0.0f);
    m_Pairs.push_back(std::move(line));
}

void DlgBestAlign::SetNormals(const std::vector<GVector3>& normals)
{
    m_Normals.clear();
    for (const GVector3& n : normals) {
        const double length = std::sqrt(n.SquareNorm());
        // Scaled to unit length so that the shift in ShowPairs equals the radius: (0, 0, 2)
        // becomes (0, 0, 1). A zero normal is kept as it is, which avoids a division by zero and
        // gives no shift.
        m_Normals.push_back(length > 0.0 ? GVector3(n.x / length, n.y / length, n.z / length) : n);
    }
    const bool usable = !m_Normals.empty() && m_Normals.size() == m_Pairs.size();
    EnableItem(IDC_COMPENSATE, usable);
    // Without one normal for each pair the option is cleared as well as disabled, and
    // UpdateData(false) brings the check box in line with it.
    if (!usable) {
        m_Compensate = 0;
        ShowItem(IDC_RADIUS, false);
        UpdateData(false);
    }
}

void DlgBestAlign::DeleteBallMarkers()
{
    for (DPoint* marker : m_BallMarkers) {
        m_Doc.CompRemove(marker, 0);
        delete marker;
    }
    m_BallMarkers.clear();
}

// Takes the last entry off the pairs, lines and markers, each tested separately because markers
// exist only with compensation. The normals are left to the caller.
void DlgBestAlign::RemoveLastPair()
{
    if (!m_Pairs.empty())
        m_Pairs.pop_back();
    if (!m_PairLines.empty()) {
        m_Doc.CompRemove(m_PairLines.back(), 0);
        delete m_PairLines.back();
        m_PairLines.pop_back();
    }
    if (!m_BallMarkers.empty()) {
        m_Doc.CompRemove(m_BallMarkers.back(), 0);
        delete m_BallMarkers.back();
        m_BallMarkers.pop_back();
    }
}

// Rebuilds the lines from m_Pairs and can be called at any time once the window exists. Existing
// lines and markers are reused, surplus lines are deleted, and the preview is dropped first
// because it was computed from the previous lines.
void DlgBestAlign::ShowPairs()
{
    CancelPreview();
    UpdateData(true);
    const size_t n = m_Pairs.size();
    float r0, g0, b0, r1, g1, b1;
    DAspect::ConvertColorRef2RGB(r0, g0, b0, DAspect::ConvertRGB2ColorRef(1.0f, 1.0f, 0.0f));
    DAspect::ConvertColorRef2RGB(r1, g1, b1, DAspect::ConvertRGB2ColorRef(0.0f, 0.6f, 1.0f));
    const bool compensated = m_Compensate && m_ProbeRadius != 0.0f && m_Normals.size() == n;
    while (m_PairLines.size() > n) {
        m_Doc.CompRemove(m_PairLines.back(), 0);
        delete m_PairLines.back();
        m_PairLines.pop_back();
    }
    if (!compensated)
        DeleteBallMarkers();
    for (size_t i = 0; i < n; ++i) {
        unsigned long colour = DAspect::ConvertRGB2ColorRef(r0, g0, b0);
        // The colour runs from yellow for the first pair to blue for the last. With three pairs
        // the middle one has weights 1 and 1 over 2, about (0.5, 0.8, 0.5). A single pair stays
        // yellow, as the divisor n - 1 would be 0.
        if (n > 1) {
            const float a = float(n - 1 - i), b = float(i), d = float(n - 1);
            colour = DAspect::ConvertRGB2ColorRef((r0 * a + r1 * b) / d, (g0 * a + g1 * b) / d, (b0 * a + b1 * b) / d);
        }
        colour = TransformFrame::VisibleColour(colour, m_Doc.m_BackColor1);
        if (i >= m_PairLines.size())
            m_PairLines.push_back(new DMultiLine(new GMultiLine()));
        DMultiLine* display = m_PairLines[i];
        GMultiLine* line = display->m_Entity;
        *line = *m_Pairs[i];
        if (compensated && line->GetNumber() >= 2) {
            // Moves the target along its normal by the radius: with z = 10, normal (0, 0, 1) and
            // radius 1.5 the ball centre is at 11.5, or at 8.5 with the other side checked.
            const double s = (m_OtherSide ? -1.0 : 1.0) * m_ProbeRadius;
            const GPointDouble t = Vertex(*line, 1);
            const GPointDouble ball(t.x + m_Normals[i].x * s, t.y + m_Normals[i].y * s, t.z + m_Normals[i].z * s);
            line->Clear();
            // The departure comes from m_Pairs because the displayed line has just been cleared.
            line->InsertLast(Vertex(*m_Pairs[i], 0), 0.0f);
            line->InsertLast(ball, 0.0f);
            while (m_BallMarkers.size() <= i)
                m_BallMarkers.push_back(new DPoint(ball));
            DPoint* marker = m_BallMarkers[i];
            marker->m_Entity->x = ball.x;
            marker->m_Entity->y = ball.y;
            marker->m_Entity->z = ball.z;
            marker->SetColors(1.0f, 0.1f, 0.1f);
            marker->m_PointStyle = 2;
            // The marker is drawn at the ball's diameter; the absolute value covers a negative
            // radius.
            marker->m_PointSize = std::fabs(2.0f * m_ProbeRadius);
            marker->DeleteDisplayList();
            // A reused marker is already in the temporary group and must not be inserted twice.
            // The same test guards the line below.
            if (marker->m_Parent != m_Doc.m_GroupTemp)
                m_Doc.m_GroupTemp->Insert(marker, 0);
            display->m_ArrowCount = 0;
        } else {
            display->m_ArrowCount = 1;
        }
        display->UpdateBoundingBox();
        // The geometry was rewritten in place, so the cached drawing is dropped to have the new
        // one shown.
        display->DeleteDisplayList();
        display->SetColors(colour);
        display->m_PointSize = 7.0f;
        display->m_ArrowPosition = 1.0f;
        if (display->m_Parent != m_Doc.m_GroupTemp)
            m_Doc.m_GroupTemp->Insert(display, 0);
    }
    m_Doc.Invalidate(0);
}

// Runs the whole acquisition in one call: a departure, then a target, until the user ends it. The
// dialog can be closed or destroyed while GetPoint waits, so the alive token and the Deleted
// status are checked after each pick before any member is used.
void DlgBestAlign::OnDefinePairs()
{
    const CmdAliveToken alive = AliveToken();
    EnableWindow(false);
    CancelPreview();
    m_Doc.RePaint(3);
    auto* input = new DlgPoint(&m_Doc);
    input->AttachDialog(this);
    const int kept[5] = {input->m_PointOn, input->m_Intersection, input->m_XYZ, input->m_VrtxEnd, input->m_Middle};
    // Picking is limited to points on the data for this acquisition; the previous values are put
    // back when it ends normally.
    input->m_PointOn = 1;
    input->m_Intersection = input->m_XYZ = input->m_VrtxEnd = input->m_Middle = 0;
    for (int id : kHiddenWhilePicking)
        ShowItem(id, false);
    bool visible[4];
    for (int i = 0; i < 4; ++i) {
        visible[i] = IsItemVisible(kKeptVisibility[i]);
        ShowItem(kKeptVisibility[i], false);
    }
    ShowItem(IDC_PROMPT, true);
    ShowItem(IDC_PROMPT_KEYS, true);
    ShowPairs();
    // Normals are collected separately for the two ends, both starting from the current set, so
    // that pairs can be added to an existing list without losing its normals.
    std::vector<GVector3> atDeparture = m_Normals, atTarget = m_Normals;
    m_Normals.clear();
    bool closed = false;
    // Chooses the normals after each change: those of the targets when there is one for each pair,
    // else those of the departures under the same condition, else none. Without normals the
    // markers go too.
    auto update = [&] {
        UpdateData(true);
        if (!atTarget.empty() && atTarget.size() == m_Pairs.size())
            m_Normals = atTarget;
        else if (!atDeparture.empty() && atDeparture.size() == m_Pairs.size())
            m_Normals = atDeparture;
        else {
            m_Normals.clear();
            DeleteBallMarkers();
        }
        ShowPairs();
    };
    for (bool finished = false; !finished;) {
        GPointDouble departure;
        GCompSel* pick = nullptr;
        int status = input->GetPoint(departure, &pick, nullptr, 1, 0);
        // Takes ownership of the pick at once, so each way out of the loop releases it.
        std::unique_ptr<GCompSel> owned(pick);
        if (!alive || status == DlgPoint::Deleted) {
            closed = true;
            break;
        }
        // Dropped while a departure is awaited: the last whole pair goes, and the normal lists are
        // cut back to the new count. Clearing the flag keeps the remaining stored pairs, since the
        // user has now edited them.
        if (status == DlgPoint::DropLast) {
            RemoveLastPair();
            if (atDeparture.size() > m_Pairs.size())
                atDeparture.pop_back();
            if (atTarget.size() > m_Pairs.size())
                atTarget.pop_back();
            m_PairsFromSettings = false;
            update();
            continue;
        }
        if (status != DlgPoint::PointGiven)
            break;
        // A normal is added only while the list is level with the pairs. One pick without a
        // triangle leaves the list short and stops further additions, so entry i belongs to pair
        // i.
        if (owned && owned->m_SelTriangle && atDeparture.size() == m_Pairs.size())
            atDeparture.push_back(owned->m_SelTriangle->GetNormal(1));
        owned.reset();
        // The body runs once, as each path ends in a break; the loop only lets those breaks skip
        // the rest. Setting finished ends the outer loop as well.
        for (;;) {
            TableSimpleOf<GPointDouble> previous;
            previous.RecordNewElm_I(&departure);
            GPointDouble target;
            pick = nullptr;
            status = input->GetPoint(target, &pick, &previous, 1, 0);
            owned.reset(pick);
            if (!alive || status == DlgPoint::Deleted) {
                closed = true;
                finished = true;
                break;
            }
            // Dropped while a target is awaited: only the pending departure and its normal are
            // given up, complete pairs stay, and a departure is asked for again.
            if (status == DlgPoint::DropLast) {
                if (atDeparture.size() > m_Pairs.size())
                    atDeparture.pop_back();
                break;
            }
            // Ending here discards a departure without a target, along with its normal.
            if (status != DlgPoint::PointGiven) {
                if (atDeparture.size() > m_Pairs.size())
                    atDeparture.pop_back();
                finished = true;
                break;
            }
            // Stored pairs are replaced only now that a new pair is complete, so opening the
            // acquisition and leaving it at once keeps them.
            if (m_PairsFromSettings) {
                while (!m_Pairs.empty())
                    RemoveLastPair();
                DeleteBallMarkers();
                m_PairsFromSettings = false;
            }
            // Must come before AddPair, as the test compares with the count of pairs without the
            // new one.
            if (owned && owned->m_SelTriangle && atTarget.size() == m_Pairs.size())
                atTarget.push_back(owned->m_SelTriangle->GetNormal(1));
            AddPair(departure, target);
            update();
            break;
        }
    }
    if (closed) {
        // When the dialog itself is gone, no member may be touched and the method just returns.
        if (alive) {
            delete input;
            Stop();
        }
        return;
    }
    // Same choice as in update, but through SetNormals, which also scales the normals and enables
    // or clears the compensation option.
    if (!atTarget.empty() && atTarget.size() == m_Pairs.size())
        SetNormals(atTarget);
    else if (!atDeparture.empty() && atDeparture.size() == m_Pairs.size())
        SetNormals(atDeparture);
    else
        SetNormals({});
    UpdateData(false);
    ShowPairs();
    for (int id : {int(IDC_DEFINE), int(IDC_REVERSE), int(TransformFrame::IDC_NB_COPY), int(TransformFrame::IDC_COPY),
                   int(IDC_COMPENSATE)})
        ShowItem(id, true);
    // Decides from the compensation option whether the radius and side controls come back.
    OnCompensate();
    for (int id : {int(IDOK), int(TransformFrame::IDC_PREVIEW), int(IDCANCEL), int(TransformFrame::IDC_SAVE_MATRIX),
                   int(TransformFrame::IDC_UPDATE_COORDSYS)})
        ShowItem(id, true);
    for (int i = 0; i < 4; ++i)
        if (visible[i])
            ShowItem(kKeptVisibility[i], true);
    ShowItem(IDC_PROMPT, false);
    ShowItem(IDC_PROMPT_KEYS, false);
    input->m_PointOn = kept[0];
    input->m_Intersection = kept[1];
    input->m_XYZ = kept[2];
    input->m_VrtxEnd = kept[3];
    input->m_Middle = kept[4];
    delete input;
    EnableWindow(true);
}

void DlgBestAlign::OnReversePairs()
{
    CancelPreview();
    // The stored pairs are reversed rather than the lines, which ShowPairs overwrites from them.
    for (auto& pair : m_Pairs)
        pair->Reverse();
    ShowPairs();
}

void DlgBestAlign::OnCompensate()
{
    UpdateData(true);
    ShowItem(IDC_RADIUS, m_Compensate != 0);
    ShowItem(IDC_OTHER_SIDE, m_Compensate != 0);
    if (!m_Compensate)
        DeleteBallMarkers();
    CancelPreview();
    ShowPairs();
    m_Doc.Invalidate(0);
}

void DlgBestAlign::OnRadiusOrSideChange()
{
    // Without a window there are no controls for ShowPairs to read.
    if (!IsWindow())
        return;
    CancelPreview();
    ShowPairs();
    m_Doc.Invalidate(0);
}

// Invalid input or a lack of pairs returns true: nothing is previewed, but the command stays open.
// Only a failure inside the guarded part ends it.
bool DlgBestAlign::OnPreview()
{
    VtnCursor wait(VTN_WAIT_CURSOR);
    if (!UpdateData(true))
        return true;
    CancelPreview();
    if (m_PairLines.empty()) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return true;
    }
    if (m_PairLines.size() == 1) {
        const GMultiLine& line = *m_PairLines[0]->m_Entity;
        if (line.GetNumber() < 2) {
            VtnUi::MessageBeep(MB_ICONINFORMATION);
            return true;
        }
        // One pair fixes a translation only: from (1, 2, 3) to (4, 2, 3) the move is (3, 0, 0).
        const GPointDouble a = Vertex(line, 0), b = Vertex(line, 1);
        m_Matrix = Matrix3x4(GVector3(b.x - a.x, b.y - a.y, b.z - a.z));
    } else {
        // Both vectors are sized up front and filled before their addresses are passed on, so the
        // pointers stay valid through the fit.
        std::vector<GPointDouble> d(m_PairLines.size()), t(m_PairLines.size());
        TableSimpleOf<GPointDouble> departures, targets;
        for (size_t i = 0; i < m_PairLines.size(); ++i) {
            d[i] = Vertex(*m_PairLines[i]->m_Entity, 0);
            t[i] = Vertex(*m_PairLines[i]->m_Entity, 1);
        }
        for (size_t i = 0; i < d.size(); ++i) {
            departures.RecordNewElm_I(&d[i]);
            targets.RecordNewElm_I(&t[i]);
        }
        // Targets go first and departures second. Both tables have the same type, so the compiler
        // would not catch a swap.
        m_Matrix.InitBestAlign(targets, departures, 0);
    }
    return CmdFailure::Guard([&] {
        // Starts the report afresh; the in-place preview then appends one line for each moved
        // component. With several copies the report holds the matrix part only.
        m_ResultText = TransformFrame::ReportHeader() + "\r\n" + TransformFrame::AngleText(m_Matrix);
        FitHeight(1);
        // The lambdas capture this local copy by value and so do not depend on later changes to
        // m_Matrix.
        const Matrix3x4 m = m_Matrix;
        auto step = [m](DComp& copy) { copy *= m; };
        if (m_Frame.m_NbCopy <= 1) {
            m_Frame.PreviewInPlace(step, [this, m](unsigned long k, DComp&, DComp& copy) {
                GPointDouble lo, hi;
                copy.GetBoundingBox(lo, hi, 2, nullptr);
                m_ResultText += "\r\n" + TransformFrame::MovedLine(static_cast<int>(k),
                                                                    TransformFrame::MovedLessThan(lo, hi, m));
            });
        } else {
            m_Frame.PreviewCopies(step);
        }
        UpdateData(false);
        m_Doc.RePaint(3);
    });
}

void DlgBestAlign::OnOK()
{
    if (!UpdateData(true))
        return;
    CmdFailure::Guard([&] {
        CIniFile ini{VtnString(kSection)};
        if (m_Frame.m_Copy)
            m_Frame.SaveCount(m_Frame.m_NbCopy);
        // The radius is stored only when it is in use, so an OK without compensation keeps the
        // earlier value.
        if (m_Compensate && m_ProbeRadius != 0.0f)
            ini.Save(VtnString(u"m_ProbeRadius"), m_ProbeRadius, kFlags);
        // Leaves the lambda only: with no pairs nothing is applied, but Stop below still closes
        // the command.
        if (m_PairLines.empty())
            return;
        SaveSettings();
        TransformFrame::OkRoad road;
        road.preview = [this] { return OnPreview(); };
        // Read when it is called, not here, because OnPreview may compute m_Matrix in between.
        road.transform = [this] { return m_Matrix; };
        m_Frame.RunOk(road);
    });
    Stop();
}

namespace {

enum : int { ID_BEST_ALIGN = 32910 };

const ModelessCommandRegistration s_BestAlign(ID_BEST_ALIGN, &DlgBestAlign::Start,
                                              ModelessCommandRegistration::WithSelection);

}  // namespace

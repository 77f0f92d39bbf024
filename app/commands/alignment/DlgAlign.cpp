/*
 * Moves components by a rigid transform worked out from one to three couples of clicked points,
 * each a departure and its target. Each couple is held as a polyline in m_Lines, first vertex
 * departure and last vertex target, which is both the stored data and what the view draws.
 * Picking, reloading from the settings and reversing change these lines; ComputeMatrix turns them
 * into m_Matrix, and OnPreview applies that matrix through m_Frame and builds the report. A change
 * to the couples goes through RefreshCouples, which drops the running preview because it was made
 * from the old points.
 */
#include "app/commands/alignment/DlgAlign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/shell/ModelessCommandRegistration.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

const char16_t* const kSection = u"DlgAlign";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

// Line and point count from 1 here, while couple indexes in the code count from 0: the target x of
// couple 0 is stored under "m_Line1_P2.xx". Changing the format would orphan couples already
// saved.
VtnString Key(int line, int point, const char* axis)
{
    char key[48];
    std::snprintf(key, sizeof key, "m_Line%d_P%d.%s", line, point, axis);
    return VtnString::FromUtf8(key);
}

const int kHiddenWhilePicking[] = {DlgAlign::IDC_DEFINE,       DlgAlign::IDC_REVERSE, DlgAlign::IDC_COMPENSATE,
                                   TransformFrame::IDC_NB_COPY, TransformFrame::IDC_COPY, DlgAlign::IDC_BALL_RADIUS,
                                   DlgAlign::IDC_OTHER_SIDE,    IDOK,                  TransformFrame::IDC_PREVIEW,
                                   IDCANCEL,                    TransformFrame::IDC_SAVE_MATRIX,
                                   TransformFrame::IDC_UPDATE_COORDSYS};
// Shorter than the hidden list on purpose of state: the compensation check box, the ball radius
// and the other side box are created hidden and stay hidden after picking.
const int kShownAfterPicking[] = {DlgAlign::IDC_DEFINE, DlgAlign::IDC_REVERSE,        TransformFrame::IDC_NB_COPY,
                                  TransformFrame::IDC_COPY, IDOK,                     TransformFrame::IDC_PREVIEW,
                                  IDCANCEL,             TransformFrame::IDC_SAVE_MATRIX, TransformFrame::IDC_UPDATE_COORDSYS};
// Whether these four show depends on the dialog's state, so OnDefineAlignment records their
// visibility and restores just those that were showing. Its loops and its kept array use a literal
// 4, which must follow the size of this list.
const int kKeptVisibility[] = {TransformFrame::IDC_COORDSYS_NUM, TransformFrame::IDC_COORDSYS_SPIN,
                               TransformFrame::IDC_DELETE_COORDSYS, TransformFrame::IDC_CHOOSE_MATRIX};

}  // namespace

std::unique_ptr<DlgAlign> DlgAlign::Start(DCompTree& doc)
{
    // The constructor builds the controls and loads the couples, but the window and the lines in
    // the document's temporary group come only with OpenModeless.
    auto dialog = std::make_unique<DlgAlign>(doc);
    dialog->OpenModeless();
    return dialog;
}

DlgAlign::DlgAlign(DCompTree& doc)
    : CmdModelessDialog(IDD, "Align axis", &doc),
      m_Frame(doc, *this, kSection, TransformFrame::Copies | TransformFrame::MatrixFile | TransformFrame::CoordSys),
      m_Doc(doc)
{
    // The lines must exist before LoadSettings, since SetCouple writes into them without a null
    // test. They belong to the dialog until its destructor, even while the document displays them.
    for (auto*& line : m_Lines)
        line = new DMultiLine(new GMultiLine());
    LoadSettings();
    AddButton(IDC_DEFINE, "Define alignment");
    AddButton(IDC_REVERSE, "Reverse alignment", VtnStyleSameRow);
    AddLabel(IDC_PROMPT, "Click points to define the point couples (departure, target).", VtnStyleHidden);
    AddLabel(IDC_PROMPT_KEYS, "Press ENTER or ESC when you have finished your acquisition.\nPress DEL to supress last point.",
             VtnStyleHidden);
    m_Frame.AddCopyControls("Copy (number of instances):");
    m_Frame.AddMatrixControls();
    m_Frame.AddCoordSysControls();
    AddCheckBox(IDC_COMPENSATE, "Compensate ball radius", VtnStyleHidden);
    AddEdit(IDC_BALL_RADIUS, VtnStyleHidden | VtnStyleSameRow);
    AddCheckBox(IDC_OTHER_SIDE, "Other side compensation", VtnStyleHidden | VtnStyleSameRow);
    AddEdit(IDC_REPORT, VtnStyleMultiLine | VtnStyleReadOnly | VtnStyleGrow | VtnStyleHidden).Size(380, 170);
    m_Frame.AddOkButtons();

    m_Frame.Bind({});
    OnClicked(IDC_DEFINE, [this] { OnDefineAlignment(); });
    OnClicked(IDC_REVERSE, [this] { OnReverseAlignment(); });
    m_Frame.BindPreview([this] { return OnPreview(); });
}

DlgAlign::~DlgAlign()
{
    // The order matters: the command is ended first, then each line is taken out of the document
    // before it is deleted, so the document is not left holding a freed component. Pointers are
    // nulled because Couple and OnStop test for that.
    EndInDestructor();
    for (auto*& line : m_Lines) {
        m_Doc.CompRemove(line, 0);
        delete line;
        line = nullptr;
    }
    m_Doc.Invalidate(0);
}

void DlgAlign::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    m_Frame.LoadCount();
    m_Frame.LoadMatrixSettings();
    const char* axes[3] = {"xx", "yy", "zz"};
    for (int i = 0; i < 3; ++i) {
        char ok[16];
        std::snprintf(ok, sizeof ok, "OKLine%d", i + 1);
        // Without its OKLine flag a couple stays empty, which differs from a couple whose points
        // are both at the origin.
        if (!ini.Load(VtnString::FromUtf8(ok), 0L, kFlags))
            continue;
        double v[2][3];
        for (int p = 0; p < 2; ++p)
            for (int a = 0; a < 3; ++a) {
                v[p][a] = ini.Load(Key(i + 1, p + 1, axes[a]), 0.0, kFlags);
                // A NaN or infinite coordinate from the settings would spread through the matrix
                // to the geometry, so it is read as 0, like a missing key.
                if (!std::isfinite(v[p][a]))
                    v[p][a] = 0.0;
            }
        SetCouple(i, GPointDouble(v[0][0], v[0][1], v[0][2]), GPointDouble(v[1][0], v[1][1], v[1][2]));
    }
}

void DlgAlign::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    // The instance count is stored only when copying is on, so a run without copies leaves the
    // remembered count alone.
    if (m_Frame.m_Copy)
        m_Frame.SaveCount(m_Frame.m_NbCopy);
    const char* axes[3] = {"xx", "yy", "zz"};
    for (int i = 0; i < 3; ++i) {
        GPointDouble d, t;
        if (!Couple(i, d, t))
            continue;
        char ok[16];
        std::snprintf(ok, sizeof ok, "OKLine%d", i + 1);
        ini.Save(VtnString::FromUtf8(ok), 1, kFlags);
        const double v[2][3] = {{d.x, d.y, d.z}, {t.x, t.y, t.z}};
        for (int p = 0; p < 2; ++p)
            for (int a = 0; a < 3; ++a)
                ini.Save(Key(i + 1, p + 1, axes[a]), v[p][a], kFlags);
    }
}

void DlgAlign::OpenModeless()
{
    Create();
    ShowWindow(true);
    const unsigned long colours[3] = {DAspect::ConvertRGB2ColorRef(1.0f, 0.5f, 0.0f),
                                      DAspect::ConvertRGB2ColorRef(1.0f, 1.0f, 0.0f),
                                      DAspect::ConvertRGB2ColorRef(1.0f, 0.0f, 0.5f)};
    for (int i = 0; i < 3; ++i) {
        DMultiLine* line = m_Lines[i];
        // Orange, yellow and pink tell couples 1, 2 and 3 apart; each is passed through
        // VisibleColour with the view's background colour.
        line->SetColors(TransformFrame::VisibleColour(colours[i], m_Doc.m_BackColor1));
        line->m_PointSize = 7.0f;
        line->m_ArrowCount = 1;
        line->m_ArrowPosition = 1.0f;
        m_Doc.m_GroupTemp->Insert(line, 0);
    }
    RefreshCouples();
    m_Frame.UpdateDeleteButton();
    m_Frame.InitControls();
    m_Frame.TakeSelection();
}

bool DlgAlign::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    m_Frame.m_DeleteText = GetItemText(TransformFrame::IDC_DELETE_COORDSYS);
    return true;
}

void DlgAlign::DoDataExchange(VtnDataExchange& dx)
{
    m_Frame.Exchange(dx);
    // The exchange works on a local copy, so nothing read back from the edit box can alter
    // m_Report.
    std::string report = TransformFrame::ForEdit(m_Report);
    dx.Text(IDC_REPORT, report);
    dx.Check(IDC_COMPENSATE, m_Compensate);
    dx.Check(IDC_OTHER_SIDE, m_OtherSide);
}

bool DlgAlign::Couple(int i, GPointDouble& departure, GPointDouble& target) const
{
    // An empty line means the couple is not defined, and the outputs are then left untouched. A
    // line of a single vertex still counts and gives the same point twice, which ComputeMatrix
    // tests for when it is the only couple.
    const GMultiLine* line = m_Lines[i] ? m_Lines[i]->m_Entity : nullptr;
    if (!line || line->GetNumber() == 0)
        return false;
    const GVertex* first = line->GetVertex(0);
    const GVertex* last = line->GetVertex(line->GetNumber() - 1);
    departure = GPointDouble(first->x, first->y, first->z);
    target = GPointDouble(last->x, last->y, last->z);
    return true;
}

void DlgAlign::SetCouple(int i, const GPointDouble& departure, const GPointDouble& target)
{
    GMultiLine* line = m_Lines[i]->m_Entity;
    // Clearing first keeps the line at exactly two vertices when a couple is redefined. The
    // bounding box and display list were built from the old points, so both are renewed.
    line->Clear();
    line->InsertLast(departure, 0.0f);
    line->InsertLast(target, 0.0f);
    m_Lines[i]->UpdateBoundingBox();
    m_Lines[i]->DeleteDisplayList();
}

void DlgAlign::DeleteCouple(int i)
{
    m_Lines[i]->m_Entity->Clear();
    m_Lines[i]->UpdateBoundingBox();
    m_Lines[i]->DeleteDisplayList();
}

void DlgAlign::RefreshCouples()
{
    m_Frame.CancelPreview();
    FitHeight(0);
    for (DMultiLine* line : m_Lines)
        line->DeleteDisplayList();
    m_Doc.Invalidate(0);
}

void DlgAlign::FitHeight(int mode)
{
    // The dialog layer lays the window out again: the report shows or goes.
    if (IsWindow())
        ShowItem(IDC_REPORT, mode == 1);
}

void DlgAlign::OnDefineAlignment()
{
    // The dialog may be destroyed while GetPoint waits for a click. The token is a local, so it
    // can still be tested then, when no member may be touched.
    const CmdAliveToken alive = AliveToken();
    EnableWindow(false);
    m_Frame.CancelPreview();
    FitHeight(0);
    m_Doc.RePaint(3);
    auto* input = new DlgPoint(&m_Doc);
    input->AttachDialog(this);
    for (int id : kHiddenWhilePicking)
        ShowItem(id, false);
    bool kept[4];
    for (int i = 0; i < 4; ++i) {
        kept[i] = IsItemVisible(kKeptVisibility[i]);
        ShowItem(kKeptVisibility[i], false);
    }
    ShowItem(IDC_PROMPT, true);
    ShowItem(IDC_PROMPT_KEYS, true);

    // States: 0 departure 1, 1 target 1, 2 departure 2, 3 target 2,
    // 4 departure 3, 5 target 3.
    int state = 0, status = DlgPoint::PointGiven;
    // Holds the departure between two turns of the loop; the couple is written only once its
    // target is clicked, so stopping in between leaves the stored couple as it was.
    GPointDouble departure;
    auto enter = [&](int next) {
        // Every entry to departure 2 empties the second and third couples, so couples from an
        // earlier definition never mix with a new first one. They survive until then: finishing
        // before the first target is clicked keeps the whole old set.
        if (next == 2) {
            DeleteCouple(1);
            DeleteCouple(2);
            RefreshCouples();
        }
        state = next;
    };
    bool finished = false;
    while (!finished) {
        GPointDouble p;
        TableSimpleOf<GPointDouble> previous;
        // Odd states wait for a target. The departure is then handed to GetPoint as the previous
        // point.
        const bool target = state % 2 == 1;
        if (target)
            previous.RecordNewElm_I(&departure);
        status = input->GetPoint(p, nullptr, target ? &previous : nullptr, 1, 0);
        if (!alive)
            break;
        if (status == DlgPoint::Deleted)
            break;
        if (status == DlgPoint::DropLast) {
            switch (state) {
            case 0: {
                GPointDouble d, t;
                // Nothing has been clicked yet in state 0, so dropping acts on an already complete
                // set: the third couple goes and picking resumes at departure 3 with the first two
                // kept.
                if (Couple(2, d, t)) {
                    DeleteCouple(2);
                    RefreshCouples();
                    enter(4);
                }
                break;
            }
            case 2:
                DeleteCouple(0);
                RefreshCouples();
                enter(0);
                break;
            // In the target states only the pending departure is forgotten. From state 4, enter(2)
            // also erases the second couple, so its departure is asked for again.
            case 1: enter(0); break;
            case 3: enter(2); break;
            case 4: enter(2); break;
            default: enter(4); break;
            }
            continue;
        }
        if (status != DlgPoint::PointGiven) {
            finished = true;
            break;
        }
        if (!target) {
            departure = p;
            state += 1;
            continue;
        }
        // Integer division gives the couple: states 1, 3 and 5 write couples 0, 1 and 2.
        SetCouple(state / 2, departure, p);
        if (state == 1) {
            enter(2);
        } else if (state == 3) {
            RefreshCouples();
            enter(4);
        } else {
            finished = true;
        }
    }
    // On Deleted the input is already gone and deleting it again would be a double free. In the
    // other cases it is released here, even when the dialog itself has died, as it is reached
    // through a local pointer.
    if (status != DlgPoint::Deleted)
        delete input;
    if (!alive)
        return;
    if (status == DlgPoint::Deleted) {
        // The point input was closed under the command: it ends.
        Stop();
        return;
    }
    RefreshCouples();
    for (int id : kShownAfterPicking)
        ShowItem(id, true);
    for (int i = 0; i < 4; ++i)
        if (kept[i])
            ShowItem(kKeptVisibility[i], true);
    ShowItem(IDC_PROMPT, false);
    ShowItem(IDC_PROMPT_KEYS, false);
    EnableWindow(true);
}

void DlgAlign::OnReverseAlignment()
{
    m_Frame.CancelPreview();
    for (DMultiLine* line : m_Lines)
        if (line->m_Entity && line->m_Entity->GetNumber() > 0) {
            // Reversing the vertex order swaps departure and target, so the next matrix maps the
            // former targets onto the former departures. The points themselves do not move, so the
            // bounding box still holds.
            line->m_Entity->Reverse();
            line->DeleteDisplayList();
        }
    RefreshCouples();
}

bool DlgAlign::ComputeMatrix()
{
    GPointDouble d[3], t[3];
    bool has[3];
    for (int i = 0; i < 3; ++i)
        has[i] = Couple(i, d[i], t[i]);
    if (!has[0] && !has[1] && !has[2]) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return false;
    }
    if (has[0] && !has[1] && !has[2]) {
        // A lone couple needs two distinct vertices to give a translation; with one, the user
        // hears a beep and m_Matrix keeps its value.
        if (m_Lines[0]->m_Entity->GetNumber() < 2) {
            VtnUi::MessageBeep(MB_ICONINFORMATION);
            return false;
        }
        // One couple gives a pure translation, target minus departure: from (10, 0, 0) to (10, 5,
        // 2) the move is (0, 5, 2).
        m_Matrix = Matrix3x4(GVector3(t[0].x - d[0].x, t[0].y - d[0].y, t[0].z - d[0].z));
    } else if (has[0] && has[1] && !has[2]) {
        // InitAlign takes the targets first and the departures after them; swapping the two groups
        // would ask for the opposite move.
        m_Matrix.InitAlign(t[0], t[1], d[0], d[1]);
    } else if (has[0] && has[1] && has[2]) {
        m_Matrix.InitAlign(t[0], t[1], t[2], d[0], d[1], d[2]);
    }
    return true;
}

std::string DlgAlign::ReportHeader() const
{
    return TransformFrame::ReportHeader() + "\r\n" + TransformFrame::AngleText(m_Matrix);
}

bool DlgAlign::OnPreview()
{
    // Returning true on a rejected entry or a missing couple keeps the command open; false is kept
    // for a failure caught by the guard.
    if (!UpdateData(true))
        return true;
    m_Frame.CancelPreview();
    FitHeight(0);
    if (!ComputeMatrix())
        return true;
    const bool ok = CmdFailure::Guard([&] {
        // The header must be set before the preview runs, because the in-place callback appends
        // one line per component to m_Report.
        m_Report = ReportHeader();
        FitHeight(1);
        // The matrix is captured by value, so the step does not depend on m_Matrix staying
        // unchanged.
        const Matrix3x4 m = m_Matrix;
        auto step = [m](DComp& copy) { copy *= m; };
        if (m_Frame.m_NbCopy <= 1) {
            m_Frame.PreviewInPlace(step, [this, m](unsigned long k, DComp&, DComp& copy) {
                GPointDouble lo, hi;
                copy.GetBoundingBox(lo, hi, 2, nullptr);
                // The moved-distance line comes from the bounding box of the component's copy and
                // is written only for an in-place move; with two instances or more the report is
                // the header alone.
                m_Report += "\r\n" + TransformFrame::MovedLine(static_cast<int>(k),
                                                                TransformFrame::MovedLessThan(lo, hi, m));
            });
        } else {
            m_Frame.PreviewCopies(step);
        }
    });
    if (!ok)
        return false;
    UpdateData(false);
    m_Doc.RePaint(3);
    return true;
}

void DlgAlign::OnOK()
{
    // The matrix is passed as a callback, so it is read when m_Frame asks for it and not when OK
    // is pressed.
    m_Frame.Ok([this] { SaveSettings(); }, true, [this] { return m_Matrix; });
}

void DlgAlign::OnStop()
{
    for (DMultiLine* line : m_Lines)
        if (line)
            line->DeleteDisplayList();
    m_Frame.EndPreview();
}

namespace {

enum : int { ID_ALIGN_AXIS = 32891 };

// Constructed during static initialisation, this object hands the command id and DlgAlign::Start
// to the registration; no other code here refers to it.
const ModelessCommandRegistration s_AlignAxis(ID_ALIGN_AXIS, &DlgAlign::Start, ModelessCommandRegistration::Always);

}  // namespace

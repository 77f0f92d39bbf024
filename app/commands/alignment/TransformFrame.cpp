/*
 * Previews a transform on copies of the selected components and, on OK, turns those copies into
 * document content. A command takes the selection, binds its preview and its controls, and passes
 * each transform as a step run on a copy. The copies wait in m_ResultComps, owned by the frame
 * until ApplyTransformResults hands them to the document or CancelPreview deletes them.
 * m_PreviewApplied says that an in-place preview has an undo record to take back, which must
 * happen before the sources are touched again. RunOk fixes the order of the OK: preview if needed,
 * matrix settings and file, stored system, then the undo step.
 */
#include "app/commands/alignment/TransformFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "app/commands/acquisition/MeasCoordSys.h"
#include "core/runtime/E_Exception.h"
#include "platform/system/VtnIniFile.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdModelessDialog.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnTextFormat.h"

namespace {

constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
constexpr unsigned kHideReadOnly = 0x4, kOverwritePrompt = 0x2, kPathMustExist = 0x800;

enum : int {
    IdsCopyName = 269,
    IdsFree = 4201,
    IdsUndefinedFile = 4202,
    IdsSaveIn = 4203,
    IdsResetAsk = 4204,
    IdsHeader = 4210,
    IdsAngles = 4211,
    IdsObject = 4212
};
constexpr double kDegrees = 57.29577951308232;

// Several of these are formats: the conversions in a text must match, in number, type and order,
// the arguments given where it is used. The "%s" of IdsSaveIn is searched for and replaced as
// plain text instead.
const CmdTextEntry kTexts[] = {
    {IdsCopyName, "Copy %s"},
    {IdsFree, "Free"},
    {IdsUndefinedFile, "Save Matrix in undefined file."},
    {IdsSaveIn, "Save matrix in %s"},
    {IdsResetAsk, "Are you sure to reset coordinate system N\xC2\xB0%d ?"},
    {IdsHeader, "Transformation of all selection \r\n======================="},
    {IdsAngles, "> Roll (around X): %g degrees\r\n> Pitch (around Y): %g degrees\r\n> Yaw (around Z): %g "
                "degrees.\r\n> Translation: \r\n   DX%.4g,DY%.4g,DZ%.4g"},
    {IdsObject, "> Object n\xC2\xB0%d has moved less\r\n   than: %f"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// The check box's first caption, per dialog class, kept for the process.
std::map<std::string, std::string>& SaveMatrixCaptions()
{
    static std::map<std::string, std::string> captions;
    return captions;
}

}  // namespace

TransformFrame::TransformFrame(DCompTree& doc, VtnDialog& dialog, const char16_t* section, unsigned parts)
    : m_Doc(doc), m_Dialog(dialog), m_Section(section), m_Parts(parts)
{
}

// The cast picks the VtnDialog constructor; without it this constructor would delegate to itself.
// With the other constructor m_Command stays null, and nothing here ends the dialog.
TransformFrame::TransformFrame(DCompTree& doc, CmdModelessDialog& command, const char16_t* section, unsigned parts)
    : TransformFrame(doc, static_cast<VtnDialog&>(command), section, parts)
{
    m_Command = &command;
    m_Alive = command.AliveToken();
}

// Undoes a preview still shown and deletes its copies, so the document must outlive the frame.
TransformFrame::~TransformFrame()
{
    try {
        CancelPreview();
    } catch (...) {
        // A destructor must not throw; the results are gone either way.
    }
}

// Copies the pointers into a table of the frame's own, so a later change of the document's
// selection does not alter what the command works on. A second call replaces the first set.
void TransformFrame::TakeSelection()
{
    m_SelComps.Empty();
    for (unsigned long i = 0; i < m_Doc.m_SelComp.m_Count; ++i)
        m_SelComps.RecordNewElm_I(m_Doc.m_SelComp.GetAt(i));
}

// Deletes the copies the frame still owns. Those already handed to the document have left the
// table by then and are not touched.
void TransformFrame::DeleteResults()
{
    for (unsigned long i = m_ResultComps.m_Count; i-- > 0;) {
        DComp* comp = m_ResultComps.GetAt(i);
        try {
            m_Doc.CompRemove(comp, 0);
            delete comp;
        } catch (...) {
            // Skipped: the next ones still go.
        }
    }
    m_ResultComps.Empty();
}

void TransformFrame::CancelPreview()
{
    if (m_PreviewApplied) {
        // Cleared before the undo, so that if Undo throws, a later call does not undo a second,
        // unrelated step.
        m_PreviewApplied = false;
        m_Doc.Undo(false);
        m_Doc.UndoStackClear();
    }
    // Comes after the undo and also runs without one, since previews with copies record no undo
    // step but leave copies to delete.
    DeleteResults();
}

// The count includes the original, so 1 means no additional copy. With copies, each is not called
// and m_Kept is not consulted.
void TransformFrame::Preview(const Step& step, const EachInPlace& each)
{
    if (m_NbCopy <= 1)
        PreviewInPlace(step, each);
    else
        PreviewCopies(step);
}

void TransformFrame::PreviewInPlace(const Step& step, const EachInPlace& each)
{
    CancelPreview();
    {
        // The inner block ends the scope before the repaint, so the hiding of all the sources
        // forms one undo step.
        UndoScope scope(m_Doc);
        for (unsigned long i = 0; i < m_SelComps.m_Count; ++i) {
            DComp* source = m_SelComps.GetAt(i);
            if (m_Kept.IsPresent(source))
                continue;
            DComp* copy = source->GetCopy();
            step(*copy);
            // Recorded before the calls on the document, so that if one of them throws,
            // CancelPreview still finds this copy and deletes it.
            m_ResultComps.RecordNewElm_I(copy);
            m_Doc.CompAspectUndo(source);
            // The record is on the stack: undoing it shows the source again.
            m_PreviewApplied = true;
            source->SetInvisible(false, nullptr);
            m_Doc.m_GroupTemp->Insert(copy, 0);
            // The number is the place in the selection, kept components counted: if the first of
            // three is kept, the calls get 2 and 3.
            if (each)
                each(i + 1, *source, *copy);
        }
    }
    m_Doc.RePaint(3);
}

void TransformFrame::PreviewCopies(const Step& step)
{
    CancelPreview();
    // Holds the latest instance of each source. It starts as the selection itself, and the sources
    // stay visible and unchanged.
    TableSimpleOf<DComp> work(m_SelComps);
    // Starts at 1 because the source is the first instance. With a count of 3 and 2 sources there
    // are 2 passes and 4 copies.
    for (unsigned long pass = 1; pass < m_NbCopy; ++pass)
        for (unsigned long i = 0; i < work.m_Count; ++i) {
            DComp* copy = work.GetAt(i)->GetCopy();
            step(*copy);
            // The next pass copies this copy, so the step adds up: for a move by 10, the first
            // copy lies at 10 and the second at 20.
            work[i] = copy;
            m_ResultComps.RecordNewElm_I(copy);
            m_Doc.m_GroupTemp->Insert(copy, 0);
        }
    m_Doc.RePaint(3);
}

void TransformFrame::ApplyTransformResults()
{
    // The preview's own record is taken back first, which shows the sources again. Otherwise the
    // hiding would stay on the stack as a separate step under the one recorded below. The copies
    // are kept, as they become the result.
    if (m_PreviewApplied) {
        m_PreviewApplied = false;
        m_Doc.Undo(false);
        m_Doc.UndoStackClear();
    }
    // Whatever was recorded before a failure is one step too.
    UndoScope scope(m_Doc);
    scope.LargeBatch(m_ResultComps.m_Count);
    CmdFailure::Guard([&] {
        // In place the copies replace their sources, so the sources go to the recycle bin, except
        // the kept ones, which have no copy. With several instances the sources stay and the
        // copies are renamed to tell them apart.
        if (m_NbCopy <= 1) {
            for (unsigned long i = 0; i < m_SelComps.m_Count; ++i)
                if (!m_Kept.IsPresent(m_SelComps.GetAt(i)))
                    m_Doc.CompMoveInTrash(m_SelComps.GetAt(i), 1);
        } else {
            for (unsigned long i = 0; i < m_ResultComps.m_Count; ++i) {
                DComp* copy = m_ResultComps.GetAt(i);
                copy->m_Name = VtnFormatText(VtnString::FromUtf8(Text(IdsCopyName).c_str()), copy->m_Name);
            }
        }
        // Takes the first copy until the table is empty. If an insertion fails, that copy and the
        // ones after it are still in the table, where DeleteResults finds them.
        while (m_ResultComps.m_Count > 0) {
            DComp* copy = m_ResultComps.GetAt(0);
            m_Doc.CompInsertUndo(copy, 0, 0, 0);
            // The document owns it now.
            m_ResultComps.RemoveElm(0ul, 1L);
        }
    });
    scope.Close();
}

void TransformFrame::WriteMatrixFile(const std::string& path, const Matrix3x4& m)
{
    // The translation is the fourth column: m.t.x is written as Mat[1][4], m.t.y as Mat[2][4] and
    // m.t.z as Mat[3][4].
    const double rows[3][4] = {{m.R.m00, m.R.m01, m.R.m02, m.t.x},
                               {m.R.m10, m.R.m11, m.R.m12, m.t.y},
                               {m.R.m20, m.R.m21, m.R.m22, m.t.z}};
    VtnIniFile file(path);
    // Loaded before the keys are set, so that saving keeps what else the file holds.
    file.Load();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            char key[32], value[64];
            std::snprintf(key, sizeof key, "Mat[%d][%d]", r + 1, c + 1);
            std::snprintf(value, sizeof value, "%.16f", rows[r][c]);
            file.Set("MATRIX", key, value);
        }
    if (!file.Save())
        throw E_ImpossibleToOpenFile(VtnString::FromUtf8(path.c_str()));
}

void TransformFrame::WriteMatrixFileShown(const std::string& path, const Matrix3x4& m)
{
    try {
        WriteMatrixFile(path, m);
    } catch (const E_Exception& e) {
        // The message is shown here and not passed on, so RunOk still applies the transform when
        // the file could not be written.
        VtnUi::MessageBox(VtnString(e.m_WideMessage).ToUtf8(), MB_ICONERROR);
    } catch (...) {
        const E_PrematureEOF e(VtnString::FromUtf8(path.c_str()));
        VtnUi::MessageBox(VtnString(e.m_WideMessage).ToUtf8(), MB_ICONERROR);
    }
}

void TransformFrame::UpdateMeasCoordSys(int n, const Matrix3x4& m)
{
    Matrix3x4 stored;
    MeasCoordSysLoad(n, stored);
    // The order of the factors matters: with a stored translation of (1, 0, 0) and m a quarter
    // turn around Z, the result has the translation (0, 1, 0).
    Matrix3x4 composed = m * stored;
    MeasCoordSysSave(n, composed);
}

bool TransformFrame::RunOk(const OkRoad& road)
{
    // Reset first, so that each early return leaves it false. A true result with m_Applied false
    // means that there was nothing to apply.
    m_Applied = false;
    if (m_ResultComps.m_Count == 0 && road.preview && !road.preview())
        return false;
    // Tested again because a preview can succeed without making a copy, for instance with an empty
    // selection.
    if (m_ResultComps.m_Count == 0) {
        if (road.beepWhenNothing)
            VtnUi::MessageBeep(MB_ICONINFORMATION);
        return true;
    }
    // Without a transform function this is a mere placeholder: both uses below test road.transform
    // first.
    const Matrix3x4 transform = road.transform ? road.transform() : Matrix3x4();
    if (m_Parts & MatrixFile) {
        // A ticked box without a chosen file writes no matrix; the tick itself is still saved.
        const bool withFile = m_SaveMatrix && !m_MatrixFile.empty();
        SaveMatrixSettings(withFile);
        if (withFile && road.transform)
            WriteMatrixFileShown(m_MatrixFile, transform);
    }
    if ((m_Parts & CoordSys) && m_UpdateCoordSys && road.transform)
        UpdateMeasCoordSys(m_CoordSysNum, transform);
    // Comes after the matrix file and the stored system, so the transform function is called while
    // the preview is still in place.
    ApplyTransformResults();
    m_Applied = true;
    m_Doc.RePaint(3);
    return true;
}

void TransformFrame::Ok(const std::function<void()>& save, bool beepWhenNothing,
                        const std::function<Matrix3x4()>& transform)
{
    // Reads the controls before save runs, so the settings are stored from the values now in the
    // dialog.
    if (!m_Dialog.UpdateData(true))
        return;
    if (save)
        save();
    OkRoad road;
    road.preview = m_Preview;
    road.transform = transform;
    road.beepWhenNothing = beepWhenNothing;
    // The result is not used: the command ends after a failed preview as well as after a
    // successful OK.
    RunOk(road);
    // The last thing done: ending the command may delete the dialog and
    // the frame with it.
    if (m_Command)
        m_Command->Stop();
}

void TransformFrame::EndPreview()
{
    CancelPreview();
    m_Doc.Invalidate(0);
}

std::string TransformFrame::ReportHeader() { return Text(IdsHeader); }

std::string TransformFrame::AngleText(const Matrix3x4& m, double* scales)
{
    double a = 0, b = 0, c = 0;
    // The angles come in radians and are converted for the text; scales is handed straight on to
    // GetEuler.
    m.R.GetEuler(a, b, c, scales);
    char text[512];
    // + 0.0: a negative zero prints as 0.
    std::snprintf(text, sizeof text, Text(IdsAngles).c_str(), a * kDegrees + 0.0, b * kDegrees + 0.0,
                  c * kDegrees + 0.0, m.t.x, m.t.y, m.t.z);
    return text;
}

// The displacement m * p - p is affine in p, so its length is greatest at a corner, and the eight
// corners bound the whole box. A pure translation by (3, 4, 0) gives 5 at each of them.
double TransformFrame::MovedLessThan(const GPointDouble& lo, const GPointDouble& hi, const Matrix3x4& m)
{
    double moved = 0.0;
    for (int c = 0; c < 8; ++c) {
        // The three bits of c choose low or high per axis: c = 5 (binary 101) gives hi.x, lo.y,
        // hi.z.
        const GPointDouble p(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
        moved = std::max(moved, std::sqrt(GPointDouble::DistSquare(p, m * p)));
    }
    return moved;
}

std::string TransformFrame::MovedLine(int k, double distance)
{
    char text[160];
    std::snprintf(text, sizeof text, Text(IdsObject).c_str(), k, distance);
    return text;
}

std::string TransformFrame::ForEdit(const std::string& report)
{
    std::string out;
    // Drops a '\r' only when a '\n' follows, so "a\r\nb" becomes "a\nb" and a lone '\r' stays.
    for (size_t i = 0; i < report.size(); ++i)
        if (!(report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n'))
            out += report[i];
    return out;
}

unsigned long TransformFrame::VisibleColour(unsigned long colour, unsigned long background)
{
    const unsigned long reverse = DAspect::ColorReverse(colour);
    return DAspect::ColorDistance(colour, background) < DAspect::ColorDistance(reverse, background) ? reverse : colour;
}

int TransformFrame::PickPoints(GPointDouble* points, int count, bool& alive,
                               const std::function<bool(int, const GPointDouble&)>& accept)
{
    // A local copy, because the command may end during GetPoint and take the frame with it. After
    // the wait the token must be tested before any member is used.
    const CmdAliveToken token = m_Alive;
    alive = true;
    auto* input = new DlgPoint(&m_Doc);
    input->AttachDialog(&m_Dialog);
    int taken = 0, status = DlgPoint::PointGiven;
    while (taken < count) {
        GPointDouble p;
        TableSimpleOf<GPointDouble> previous;
        // Points into the caller's array, so that array must stay in place while the input runs.
        if (taken > 0)
            previous.RecordNewElm_I(&points[taken - 1]);
        status = input->GetPoint(p, nullptr, taken > 0 ? &previous : nullptr, 1, 0);
        if (!token.Alive() || status != DlgPoint::PointGiven)
            break;
        if (accept && !accept(taken, p)) {
            VtnUi::MessageBeep(MB_ICONINFORMATION);
            // taken has not moved, so the same point is asked again with the same rubber band.
            continue;
        }
        points[taken++] = p;
    }
    // A closed input has deleted itself.
    if (status != DlgPoint::Deleted)
        delete input;
    alive = token.Alive();
    return taken;
}

// --- Controls ---

void TransformFrame::AddCopyControls(const std::string& copyCaption)
{
    m_Dialog.AddCheckBox(IDC_COPY, copyCaption);
    m_Dialog.AddEdit(IDC_NB_COPY, VtnStyleSameRow);
}

void TransformFrame::AddMatrixControls()
{
    m_Dialog.AddCheckBox(IDC_SAVE_MATRIX, "Save matrix", VtnStyleGrow);
    m_Dialog.AddButton(IDC_CHOOSE_MATRIX, "&...", VtnStyleSameRow);
}

void TransformFrame::AddCoordSysControls()
{
    m_Dialog.AddCheckBox(IDC_UPDATE_COORDSYS, "Update coordinate system n\xC2\xB0");
    // Read-only, so the number changes through the spin alone, where OnCoordSysSpin keeps it
    // within 1 to 9.
    m_Dialog.AddEdit(IDC_COORDSYS_NUM, VtnStyleSameRow | VtnStyleReadOnly);
    m_Dialog.AddSpin(IDC_COORDSYS_SPIN, VtnStyleSameRow);
    m_Dialog.AddButton(IDC_DELETE_COORDSYS, "Delete", VtnStyleSameRow);
}

void TransformFrame::AddOkButtons()
{
    m_Dialog.AddButton(IDOK, "OK", VtnStyleDefault);
    m_Dialog.AddButton(IDC_PREVIEW, "Preview", VtnStyleSameRow);
    m_Dialog.AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

// The function is stored for Ok as well as for the button. It must not be empty, since the button
// calls it without a test.
void TransformFrame::BindPreview(std::function<bool()> preview, int id)
{
    m_Preview = std::move(preview);
    m_Dialog.OnClicked(id, [this] {
        // Stop comes last here, as it may delete the dialog and this frame.
        if (!m_Preview() && m_Command)
            m_Command->Stop();
    });
}

void TransformFrame::Bind(const std::function<void()>& onCountChanged)
{
    if (m_Parts & Copies) {
        m_Dialog.OnClicked(IDC_COPY, [this] { OnCopyCheck(); });
        m_Dialog.OnChanged(IDC_NB_COPY, [this, onCountChanged] {
            // The dialog writing the count it holds is no change.
            if (m_Dialog.GetItemText(IDC_NB_COPY) == std::to_string(m_NbCopy))
                return;
            // A preview made for the former count no longer fits. m_NbCopy itself is not changed
            // here; the typed value reaches it at the next UpdateData(true).
            CancelPreview();
            m_Doc.RePaint(3);
            if (onCountChanged)
                onCountChanged();
        });
    }
    if (m_Parts & MatrixFile) {
        m_Dialog.OnClicked(IDC_SAVE_MATRIX, [this] { UpdateSaveMatrixText(); });
        m_Dialog.OnClicked(IDC_CHOOSE_MATRIX, [this] { OnChooseMatrixFile(); });
    }
    if (m_Parts & CoordSys) {
        m_Dialog.OnClicked(IDC_UPDATE_COORDSYS, [this] { OnUpdateCoordSysCheck(); });
        m_Dialog.OnScroll(IDC_COORDSYS_SPIN, [this] { OnCoordSysSpin(); });
        m_Dialog.OnClicked(IDC_DELETE_COORDSYS, [this] { OnDeleteCoordSys(); });
    }
}

void TransformFrame::Exchange(VtnDataExchange& dx)
{
    if (m_Parts & Copies) {
        dx.Check(IDC_COPY, m_Copy);
        dx.Text(IDC_NB_COPY, m_NbCopy);
        // The limits apply to the count just read, so this follows its Text call directly.
        dx.MinMax(m_NbCopy, 1ul, kMaxCopies);
    }
    if (m_Parts & MatrixFile)
        dx.Check(IDC_SAVE_MATRIX, m_SaveMatrix);
    if (m_Parts & CoordSys) {
        dx.Check(IDC_UPDATE_COORDSYS, m_UpdateCoordSys);
        dx.Text(IDC_COORDSYS_NUM, m_CoordSysNum);
    }
}

void TransformFrame::InitControls()
{
    if (m_Parts & CoordSys) {
        // Taken before UpdateDeleteButton can replace the caption with "Free", since it is put
        // back from here.
        m_DeleteText = m_Dialog.GetItemText(IDC_DELETE_COORDSYS);
        // The spin's position is the number: one step past either end is
        // refused with a beep.
        m_Dialog.SetRange(IDC_COORDSYS_SPIN, 0, 10);
        m_Dialog.SetPos(IDC_COORDSYS_SPIN, m_CoordSysNum);
        // Writes the members into the controls first, because OnUpdateCoordSysCheck reads the
        // controls back and would otherwise overwrite the members with stale values.
        m_Dialog.UpdateData(false);
        OnUpdateCoordSysCheck();
    }
    if (m_Parts & Copies)
        OnCopyCheck();
    if (m_Parts & MatrixFile)
        UpdateSaveMatrixText();
}

void TransformFrame::OnCopyCheck()
{
    if (!m_Dialog.UpdateData(true))
        return;
    CancelPreview();
    m_Doc.RePaint(3);
    if (m_Copy) {
        m_Dialog.EnableItem(IDC_NB_COPY, true);
        // Ticking the box brings back the last count, but at least 2, since 1 means in place. A
        // loaded count of 5 with the box unticked is kept in m_LastNbCopy while m_NbCopy is 1, and
        // the tick makes it 5 again.
        m_NbCopy = m_LastNbCopy < 2 ? 2 : m_LastNbCopy;
    } else {
        m_Dialog.EnableItem(IDC_NB_COPY, false);
        m_LastNbCopy = m_NbCopy;
        m_NbCopy = 1;
    }
    // The handler of the count edit finds the text equal to m_NbCopy and takes this for no change.
    m_Dialog.UpdateData(false);
}

void TransformFrame::OnUpdateCoordSysCheck()
{
    m_Dialog.UpdateData(true);
    const bool shown = m_UpdateCoordSys != 0;
    for (int id : {int(IDC_DELETE_COORDSYS), int(IDC_COORDSYS_NUM), int(IDC_COORDSYS_SPIN)})
        m_Dialog.ShowItem(id, shown);
}

void TransformFrame::OnCoordSysSpin()
{
    // The spin has moved already, so the difference from the stored number is the step asked for.
    const int d = m_Dialog.GetPos(IDC_COORDSYS_SPIN) - m_CoordSysNum;
    if (d == 0)
        return;
    // The spin's range is one wider at each end than the numbers. At 9 a step up gives position 10
    // and d = 1, which beeps and sets the spin back to 9.
    if ((d > 0 && m_CoordSysNum >= 9) || (d < 0 && m_CoordSysNum <= 1) || m_CoordSysNum + d < 1 ||
        m_CoordSysNum + d > 9) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        m_Dialog.SetPos(IDC_COORDSYS_SPIN, m_CoordSysNum);
        return;
    }
    m_CoordSysNum += d;
    m_Dialog.SetItemText(IDC_COORDSYS_NUM, std::to_string(m_CoordSysNum));
    UpdateDeleteButton();
}

void TransformFrame::UpdateDeleteButton()
{
    Matrix3x4 stored;
    if (MeasCoordSysLoad(m_CoordSysNum, stored)) {
        m_Dialog.EnableItem(IDC_DELETE_COORDSYS, false);
        m_Dialog.SetItemText(IDC_DELETE_COORDSYS, Text(IdsFree));
    } else {
        m_Dialog.EnableItem(IDC_DELETE_COORDSYS, true);
        m_Dialog.SetItemText(IDC_DELETE_COORDSYS, m_DeleteText);
    }
}

void TransformFrame::OnDeleteCoordSys()
{
    char text[160];
    std::snprintf(text, sizeof text, Text(IdsResetAsk).c_str(), m_CoordSysNum);
    if (VtnUi::MessageBox(text, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    MeasCoordSysDelete(m_CoordSysNum);
    // The caption stays as it is until the next change of number, when UpdateDeleteButton sets
    // both caption and state.
    m_Dialog.EnableItem(IDC_DELETE_COORDSYS, false);
}

void TransformFrame::UpdateSaveMatrixText()
{
    m_Dialog.UpdateData(true);
    const std::string cls = m_Section.ToUtf8();
    auto& captions = SaveMatrixCaptions();
    // The caption is captured before the first change. A later dialog with the same section finds
    // the entry and leaves it alone.
    if (!captions.count(cls))
        captions[cls] = m_Dialog.GetItemText(IDC_SAVE_MATRIX);
    if (m_SaveMatrix) {
        m_Dialog.ShowItem(IDC_CHOOSE_MATRIX, true);
        if (m_MatrixFile.empty()) {
            m_Dialog.SetItemText(IDC_SAVE_MATRIX, Text(IdsUndefinedFile));
        } else {
            const size_t slash = m_MatrixFile.find_last_of('/');
            // Shows the name without its folders: "/data/fit.txt" gives "Save matrix in fit.txt".
            // Without a slash the whole path is the name.
            const std::string name = slash == std::string::npos ? m_MatrixFile : m_MatrixFile.substr(slash + 1);
            std::string caption = Text(IdsSaveIn);
            const size_t at = caption.find("%s");
            if (at != std::string::npos)
                caption.replace(at, 2, name);
            m_Dialog.SetItemText(IDC_SAVE_MATRIX, caption);
        }
    } else {
        m_Dialog.SetItemText(IDC_SAVE_MATRIX, captions[cls]);
        m_Dialog.ShowItem(IDC_CHOOSE_MATRIX, false);
    }
}

void TransformFrame::OnChooseMatrixFile()
{
    VtnFileDialog dialog(false, {}, m_MatrixFile, kHideReadOnly | kOverwritePrompt | kPathMustExist,
                         "Matrix file (*.*)|*.*||");
    dialog.SetTitle("Save Matrix");
    // Cancelling keeps the file chosen before, and the caption with it.
    if (dialog.DoModal() != IDOK || dialog.Request().paths.empty())
        return;
    m_MatrixFile = dialog.Request().paths.front();
    UpdateSaveMatrixText();
}

// --- Settings ---

void TransformFrame::LoadCount()
{
    CIniFile ini{m_Section};
    const long n = ini.Load(VtnString(u"m_NbCopy"), 1L, kFlags);
    // The lower limit is tested while the value is signed; cast first, -5 would become a huge
    // count. So -5 gives 1 and 200000000 gives 99999999.
    m_NbCopy = n < 1 ? 1 : (static_cast<unsigned long>(n) > kMaxCopies ? kMaxCopies : static_cast<unsigned long>(n));
    m_LastNbCopy = m_NbCopy;
}

// The caller chooses the value, as m_NbCopy is 1 while the copy box is unticked. A count up to
// kMaxCopies fits into an int.
void TransformFrame::SaveCount(unsigned long value)
{
    CIniFile ini{m_Section};
    ini.Save(VtnString(u"m_NbCopy"), static_cast<int>(value), kFlags);
}

void TransformFrame::LoadMatrixSettings()
{
    CIniFile ini{m_Section};
    m_SaveMatrix = ini.Load(VtnString(u"m_SaveMatrix"), 0L, kFlags) != 0;
    m_MatrixFile = ini.Load(VtnString(u"m_MatrixFile"), u"", kFlags).ToUtf8();
}

void TransformFrame::SaveMatrixSettings(bool withFile)
{
    CIniFile ini{m_Section};
    ini.Save(VtnString(u"m_SaveMatrix"), m_SaveMatrix != 0 ? 1 : 0, kFlags);
    // Without a file the stored path is left as it was, so unticking the box does not lose it for
    // the next time.
    if (withFile)
        ini.Save(VtnString(u"m_MatrixFile"), VtnString::FromUtf8(m_MatrixFile.c_str()).m_Wide, kFlags);
}

/*
 * Lets the user pair departure points with target points, computes the transform that brings the
 * first onto the second, previews it on the selection and applies it. OnDefine collects the
 * couples with their normals and target components in parallel lists, and UpdateCouplesDisplay
 * turns them into drawn lines whose ends may be compensated for the ball radius. Fit works from
 * those lines, so the display has to be up to date before a preview. OnPreview chooses between the
 * fit, a plain translation and the transform kept in the profile, and leaves the result in
 * m_Matrix for OnOK to save and apply. Changes to the couples or settings cancel the preview
 * first.
 */
#include "app/commands/alignment/Dlg321Registration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/shell/ModelessCommandRegistration.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"Dlg321Registration";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// The single-precision 0.923: normals of one face within about 22.6 degrees.
constexpr double kSameFace = 0.9229999780654907;
// cos 60 degrees: a later face at least 60 degrees from the earlier ones.
constexpr double kOtherFace = 0.5;

enum : int {
    IdsDefineFirst = 4270,
    IdsPartial = 4271,
    IdsWorst = 4272,
    IdsNotOnMesh = 4273,
    IdsStage1 = 4274,
    IdsStage2 = 4275,
    IdsStage3 = 4276,
    IdsStage4 = 4277,
    IdsCaution = 4278
};

const CmdTextEntry kTexts[] = {
    {IdsDefineFirst, "You must first define your new 3-2-1 registration. Push the \n \"Define\" button and click the "
                     "couples or departure and\n target points."},
    {IdsPartial, "An exception occured while computing 3-2-1.\n\nPartial result only !"},
    {IdsWorst, "Worst point is N\xC2\xB0%d; error: %.3g"},
    {IdsNotOnMesh, "Error ! Target point must be on a mesh or a surface."},
    {IdsStage1, "Define 3 point couples (departure-target). The 3 target points should have approximately the same "
                "normal. They will lock 2 rotations and one translation."},
    {IdsStage2, "Define 2 point couples (departure-target). The 2 target points should have approximately the same "
                "normal  and approximately perpendicular with the normal of the 3 first target points. They will "
                "lock one  rotation and one translation."},
    {IdsStage3, "Define 1 point couple (departure-target).The target point should have a normal approximately "
                "perpendicular to the two previous set of points. It locks the last translation."},
    {IdsStage4, "Required 3-2-1 point couples are entered but you can\nentrer other points to make a best fit."},
    {IdsCaution, "CAUTION: Your points do not sastisfy conditions to have a good 3-2-1 registration "},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

GPointDouble Vertex(const GMultiLine& line, unsigned long i)
{
    const GVertex* v = line.GetVertex(i);
    return GPointDouble(v->x, v->y, v->z);
}

// The absolute value makes opposite normals count as parallel, so the sense of a triangle does not
// matter to the checks.
double Dot(const GVector3& a, const GVector3& b) { return std::fabs(a * b); }

// The document component whose entity is e, searched under group.
DComp* OwnerOf(DGroup* group, const GComp* e)
{
    // Searches depth first and compares addresses, so an equal copy of the entity is not found. A
    // child that is not a group is passed on as null, which ends that branch because the loop
    // tests group.
    for (unsigned long i = 0; group && i < group->m_Children.m_Count; ++i) {
        DComp* child = group->m_Children.GetAt(i);
        if (auto* mesh = dynamic_cast<DPolyhedron*>(child); mesh && mesh->m_Entity == e)
            return child;
        if (auto* surf = dynamic_cast<DSurf*>(child); surf && surf->m_Entity == e)
            return child;
        if (DComp* found = OwnerOf(dynamic_cast<DGroup*>(child), e))
            return found;
    }
    return nullptr;
}

const int kHiddenWhileDefining[] = {
    Dlg321Registration::IDC_REPLAY_GROUP, Dlg321Registration::IDC_NEW,   Dlg321Registration::IDC_REPLAY,
    Dlg321Registration::IDC_REPLAY_REVERSE, Dlg321Registration::IDC_DEFINE, Dlg321Registration::IDC_COMPENS,
    Dlg321Registration::IDC_RADIUS,       Dlg321Registration::IDC_OTHER_SIDE, IDOK,
    TransformFrame::IDC_PREVIEW,          IDCANCEL,                      TransformFrame::IDC_UPDATE_COORDSYS,
    TransformFrame::IDC_SAVE_MATRIX};
// The radius edit and the other-side box are hidden during the definition but absent from this
// list, because OnCompensCheck decides whether they come back.
const int kShownAfterDefining[] = {
    Dlg321Registration::IDC_REPLAY_GROUP, Dlg321Registration::IDC_NEW,     Dlg321Registration::IDC_REPLAY,
    Dlg321Registration::IDC_REPLAY_REVERSE, Dlg321Registration::IDC_DEFINE, Dlg321Registration::IDC_COMPENS,
    IDOK, TransformFrame::IDC_PREVIEW, IDCANCEL, TransformFrame::IDC_SAVE_MATRIX, TransformFrame::IDC_UPDATE_COORDSYS};
const int kKeptVisibility[] = {TransformFrame::IDC_CHOOSE_MATRIX, TransformFrame::IDC_COORDSYS_NUM,
                               TransformFrame::IDC_COORDSYS_SPIN, TransformFrame::IDC_DELETE_COORDSYS};

}  // namespace

std::unique_ptr<Dlg321Registration> Dlg321Registration::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<Dlg321Registration>(doc);
    dialog->OpenModeless();
    return dialog;
}

Dlg321Registration::Dlg321Registration(DCompTree& doc)
    : CmdModelessDialog(IDD, "3-2-1 registration", &doc),
      m_Frame(doc, *this, kSection, TransformFrame::MatrixFile | TransformFrame::CoordSys),
      m_Doc(doc)
{
    LoadSettings();
    AddGroupBox(IDC_REPLAY_GROUP, "Replay 3-2-1");
    AddRadio(IDC_NEW, "Make new 3-2-1 registration ", VtnStyleGroup, IDC_REPLAY_GROUP);
    AddRadio(IDC_REPLAY, "Replay previous registration on selection", 0, IDC_REPLAY_GROUP);
    AddRadio(IDC_REPLAY_REVERSE, "Replay reverse registration on selection", 0, IDC_REPLAY_GROUP);
    AddButton(IDC_DEFINE, "Define");
    AddCheckBox(IDC_COMPENS, "Compensate ball radius");
    AddEdit(IDC_RADIUS, VtnStyleSameRow | VtnStyleHidden);
    AddCheckBox(IDC_OTHER_SIDE, "Other side compensation", VtnStyleHidden);
    m_Frame.AddMatrixControls();
    m_Frame.AddCoordSysControls();
    AddLabel(IDC_INSTRUCTION, "Message1", VtnStyleHidden | VtnStyleGrow);
    AddLabel(IDC_KEYS, "Press ENTER or ESC when you have finished your acquisition.\nPress DEL to supress last point.",
             VtnStyleHidden);
    AddLabel(IDC_CAUTION, Text(IdsCaution), VtnStyleHidden);
    AddButton(IDC_STEP, "Step", VtnStyleHidden);
    AddButton(IDC_INIT, "Init", VtnStyleHidden | VtnStyleSameRow);
    AddButton(IDC_END, "End", VtnStyleHidden | VtnStyleSameRow);
    m_Frame.AddOkButtons();
    AddEdit(IDC_REPORT, VtnStyleMultiLine | VtnStyleReadOnly | VtnStyleGrow | VtnStyleHidden).Size(380, 150);

    m_Frame.Bind({});
    for (int id : {int(IDC_NEW), int(IDC_REPLAY), int(IDC_REPLAY_REVERSE)})
        OnClicked(id, [this] { OnReplayMode(); });
    OnClicked(IDC_DEFINE, [this] { OnDefine(); });
    OnClicked(IDC_COMPENS, [this] { OnCompensCheck(); });
    OnChanged(IDC_RADIUS, [this] { OnProbeRadiusChange(); });
    OnClicked(IDC_OTHER_SIDE, [this] { OnOtherSideCheck(); });
    m_Frame.BindPreview([this] { return OnPreview(); });
}

Dlg321Registration::~Dlg321Registration()
{
    EndInDestructor();
    // An exception that left a destructor would end the program, so a failure while removing the
    // displays is swallowed.
    try {
        DeleteBallMarkers();
        for (DMultiLine* line : m_CoupleLines) {
            m_Doc.CompRemove(line, 0);
            delete line;
        }
        m_CoupleLines.clear();
    } catch (...) {
        // The dialog goes whatever its displays do.
    }
}

void Dlg321Registration::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    const long replay = ini.Load(VtnString(u"m_Replay"), 0L, kFlags);
    // A stored value outside the three modes falls back to 0, since it later selects a radio
    // button.
    m_Replay = replay >= 0 && replay <= 2 ? static_cast<int>(replay) : 0;
    m_Compens = ini.Load(VtnString(u"m_Compens"), 0L, kFlags) != 0;
    const double radius = ini.Load(VtnString(u"m_ProbeRadius"), 0.0f, kFlags);
    // The limit of 1e30 keeps the value well within single precision, and values that are not
    // finite become 0, so no infinite or NaN radius reaches the drawing or the fit.
    m_ProbeRadius = std::isfinite(radius) && std::fabs(radius) < 1e30 ? static_cast<float>(radius) : 0.0f;
    m_OtherSide = ini.Load(VtnString(u"m_OtherSide"), 0L, kFlags) != 0;
    m_Frame.LoadMatrixSettings();
    m_LastSaveMatrix = m_Frame.m_SaveMatrix;
}

void Dlg321Registration::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_Replay"), m_Replay, kFlags);
    // A replay stores its mode and nothing more. The matrix kept in the profile therefore remains
    // that of the last new registration, and replaying it in reverse does not overwrite it with
    // its own inverse.
    if (m_Replay != ReplayNone)
        return;
    const double values[12] = {m_Matrix.R.m00, m_Matrix.R.m01, m_Matrix.R.m02, m_Matrix.R.m10,
                               m_Matrix.R.m11, m_Matrix.R.m12, m_Matrix.R.m20, m_Matrix.R.m21,
                               m_Matrix.R.m22, m_Matrix.t.x,   m_Matrix.t.y,   m_Matrix.t.z};
    // The first nine values are the rotation by rows and the last three the translation: index 5
    // is written under "val[1][2]" and index 10 under "Vect[1]". KeptTransform builds the same
    // keys, so the two must change together.
    for (int i = 0; i < 12; ++i) {
        char key[16];
        if (i < 9)
            std::snprintf(key, sizeof key, "val[%d][%d]", i / 3, i % 3);
        else
            std::snprintf(key, sizeof key, "Vect[%d]", i - 9);
        ini.Save(VtnString::FromUtf8(key), values[i], kFlags);
    }
    ini.Save(VtnString(u"m_Compens"), m_Compens, kFlags);
    // Without compensation, or with a radius of 0, the former radius and side stay in the profile
    // for the next time.
    if (m_Compens && m_ProbeRadius != 0.0f) {
        ini.Save(VtnString(u"m_ProbeRadius"), m_ProbeRadius, kFlags);
        ini.Save(VtnString(u"m_OtherSide"), m_OtherSide, kFlags);
    }
}

Matrix3x4 Dlg321Registration::KeptTransform()
{
    CIniFile ini{VtnString(kSection)};
    double v[12];
    for (int i = 0; i < 12; ++i) {
        char key[16];
        if (i < 9)
            std::snprintf(key, sizeof key, "val[%d][%d]", i / 3, i % 3);
        else
            std::snprintf(key, sizeof key, "Vect[%d]", i - 9);
        // The defaults form the identity, with 1 at indices 0, 4 and 8. A profile without a stored
        // registration thus gives a transform that moves nothing, and a value that is not finite
        // is replaced on its own.
        const double def = i < 9 && i / 3 == i % 3 ? 1.0 : 0.0;
        v[i] = ini.Load(VtnString::FromUtf8(key), def, kFlags);
        if (!std::isfinite(v[i]))
            v[i] = def;
    }
    return Matrix3x4(Matrix3x3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), GVector3(v[9], v[10], v[11]));
}

std::string Dlg321Registration::Report(const Matrix3x4& m)
{
    return TransformFrame::ReportHeader() + TransformFrame::AngleText(m) + "\r\n";
}

void Dlg321Registration::OpenModeless()
{
    Create();
    ShowWindow(true);
    m_Frame.TakeSelection();
    SetItemTextColour(IDC_CAUTION, 0x0040FF);
    SetItemBold(IDC_CAUTION, true);
    m_Frame.OnUpdateCoordSysCheck();
    // Comes before OnReplayMode, which hides the radius controls again when the dialog opens in a
    // replay mode; in the opposite order they would stay visible there.
    OnCompensCheck();
    OnReplayMode();
    m_Frame.UpdateSaveMatrixText();
}

bool Dlg321Registration::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    m_Frame.m_DeleteText = GetItemText(TransformFrame::IDC_DELETE_COORDSYS);
    return true;
}

void Dlg321Registration::DoDataExchange(VtnDataExchange& dx)
{
    m_Frame.Exchange(dx);
    dx.Radio(IDC_NEW, m_Replay);
    dx.Check(IDC_COMPENS, m_Compens);
    dx.Text(IDC_RADIUS, m_ProbeRadius);
    dx.Check(IDC_OTHER_SIDE, m_OtherSide);
    dx.Text(IDC_INSTRUCTION, m_Instruction);
    // The edit is exchanged with a local copy, so reading the dialog does not put the line breaks
    // of the edit into m_ResultText.
    std::string report = TransformFrame::ForEdit(m_ResultText);
    dx.Text(IDC_REPORT, report);
}

void Dlg321Registration::FitHeight(int mode)
{
    // The dialog layer lays the window out again: the report shows or goes.
    if (IsWindow())
        ShowItem(IDC_REPORT, mode == 1);
}

// --- Couples ---

void Dlg321Registration::AddCouple(const GPointDouble& departure, const GPointDouble& target, const GVector3& normal,
                                   DComp* onto)
{
    // Normals are found by the index of their couple, so leftovers from an earlier set must go
    // before the first new couple arrives.
    if (m_Couples.empty())
        m_Normals.clear();
    auto line = std::make_unique<GMultiLine>();
    line->InsertLast(departure, 0.0f);
    line->InsertLast(target, 0.0f);
    m_Couples.push_back(std::move(line));
    // CheckNormals compares dot products with cosines and the display shifts targets by whole
    // radii along the normal; both need unit length. A zero normal is kept as it is rather than
    // divided by zero.
    const double n = std::sqrt(normal.SquareNorm());
    m_Normals.push_back(n > 0.0 ? GVector3(normal.x / n, normal.y / n, normal.z / n) : normal);
    m_TargetComps.RecordNewElm_I(onto);
}

// When it returns false the three outputs have not been touched. Index 0 is the first couple.
bool Dlg321Registration::Couple(unsigned long i, GPointDouble& departure, GPointDouble& target,
                                GVector3& normal) const
{
    if (i >= m_Couples.size() || i >= m_Normals.size() || m_Couples[i]->GetNumber() < 2)
        return false;
    departure = Vertex(*m_Couples[i], 0);
    target = Vertex(*m_Couples[i], 1);
    normal = m_Normals[i];
    return true;
}

// Takes the last entry off each parallel list. The lists are tested one by one since they can
// differ in length: ball markers, for one, exist only with compensation.
void Dlg321Registration::RemoveLastCouple()
{
    if (!m_Normals.empty())
        m_Normals.pop_back();
    if (!m_Couples.empty())
        m_Couples.pop_back();
    if (!m_CoupleLines.empty()) {
        m_Doc.CompRemove(m_CoupleLines.back(), 0);
        delete m_CoupleLines.back();
        m_CoupleLines.pop_back();
    }
    if (!m_BallMarkers.empty()) {
        m_Doc.CompRemove(m_BallMarkers.back(), 0);
        delete m_BallMarkers.back();
        m_BallMarkers.pop_back();
    }
    if (m_TargetComps.m_Count > 0)
        m_TargetComps.RemoveElm(m_TargetComps.m_Count - 1, 1L);
}

// Checks the couples in the order in which they were entered. The normals Z, Z, Z, X, X, Y raise
// no caution, while a fourth normal at 45 degrees to Z does, because its cosine of 0.707 is above
// 0.5. Couples after the sixth are not looked at. The result is only a warning: no couple is
// refused, and with beep set there is one sound for each failed row.
bool Dlg321Registration::CheckNormals(bool beep)
{
    const size_t c = m_Normals.size();
    const std::vector<GVector3>& n = m_Normals;
    bool rows[5] = {false, false, false, false, false};
    if (c >= 2)
        rows[0] = Dot(n[0], n[1]) < kSameFace;
    if (c >= 3)
        rows[1] = Dot(n[0], n[2]) < kSameFace || Dot(n[1], n[2]) < kSameFace;
    if (c >= 4)
        for (int j = 0; j < 3; ++j)
            rows[2] = rows[2] || Dot(n[j], n[3]) > kOtherFace;
    if (c >= 5) {
        for (int j = 0; j < 3; ++j)
            rows[3] = rows[3] || Dot(n[j], n[4]) > kOtherFace;
        // The fifth normal has to satisfy two rules at once: stand apart from the first three and
        // agree with the fourth.
        rows[3] = rows[3] || Dot(n[3], n[4]) < kSameFace;
    }
    if (c >= 6)
        for (int j = 0; j < 5; ++j)
            rows[4] = rows[4] || Dot(n[j], n[5]) > kOtherFace;
    bool caution = false;
    for (bool row : rows) {
        if (!row)
            continue;
        caution = true;
        if (beep)
            VtnUi::MessageBeep(MB_ICONINFORMATION);
    }
    ShowItem(IDC_CAUTION, caution);
    return caution;
}

void Dlg321Registration::UpdateStage()
{
    // The stage follows from the number of complete couples: 0 to 2 ask for the first face, 3 and
    // 4 for the second, 5 for the third, and from 6 on further points are optional. Removing a
    // couple therefore leads back to the earlier instruction without any stored stage.
    const size_t c = m_Couples.size();
    int id = IdsStage4;
    uint32_t colour = 0xFF000000;
    if (c <= 2) {
        id = IdsStage1;
        colour = 0x0000FF;
    } else if (c <= 4) {
        id = IdsStage2;
        colour = 0x008000;
    } else if (c == 5) {
        id = IdsStage3;
        colour = 0xFF0000;
    }
    m_Instruction = Text(id);
    SetItemTextColour(IDC_INSTRUCTION, colour);
    SetItemText(IDC_INSTRUCTION, m_Instruction);
}

void Dlg321Registration::DeleteBallMarkers()
{
    for (DPoint* marker : m_BallMarkers) {
        m_Doc.CompRemove(marker, 0);
        delete marker;
    }
    m_BallMarkers.clear();
}

void Dlg321Registration::UpdateCouplesDisplay()
{
    CancelPreview();
    // In a replay only the displays go; m_Couples is left alone, so a return to the new mode draws
    // the same couples again.
    if (m_Replay != ReplayNone) {
        for (DMultiLine* line : m_CoupleLines) {
            m_Doc.CompRemove(line, 0);
            delete line;
        }
        m_CoupleLines.clear();
        DeleteBallMarkers();
        m_Doc.Invalidate(0);
        return;
    }
    const size_t n = m_Couples.size();
    const unsigned long c0 = 0x00FFFF, c1 = DAspect::ConvertRGB2ColorRef(0.0f, 0.6f, 1.0f);
    float r0, g0, b0, r1, g1, b1;
    DAspect::ConvertColorRef2RGB(r0, g0, b0, c0);
    DAspect::ConvertColorRef2RGB(r1, g1, b1, c1);
    // The normals must match the couples one to one, because the loop below reads m_Normals[j]
    // without a further test.
    const bool compensated = m_Compens && m_ProbeRadius != 0.0f && m_Normals.size() == n;
    for (size_t j = 0; j < n; ++j) {
        unsigned long colour = c0;
        // Colours run evenly from the first couple to the last. With three couples the middle one
        // gets half of each end colour. A single couple keeps the first colour, which also avoids
        // a division by n - 1 = 0.
        if (n > 1) {
            const float a = float(n - 1 - j), b = float(j), d = float(n - 1);
            colour = DAspect::ConvertRGB2ColorRef((r0 * a + r1 * b) / d, (g0 * a + g1 * b) / d, (b0 * a + b1 * b) / d);
        }
        colour = TransformFrame::VisibleColour(colour, m_Doc.m_BackColor1);
        // Lines and markers are reused from call to call and only added when couples outnumber
        // them. RemoveLastCouple has to take them away, as this loop does not shorten the lists.
        if (j >= m_CoupleLines.size())
            m_CoupleLines.push_back(new DMultiLine(new GMultiLine()));
        DMultiLine* display = m_CoupleLines[j];
        GMultiLine* line = display->m_Entity;
        line->Clear();
        const GPointDouble departure = Vertex(*m_Couples[j], 0);
        GPointDouble target = Vertex(*m_Couples[j], m_Couples[j]->GetNumber() - 1);
        if (compensated) {
            // The shift starts from the target stored in m_Couples, not from the one drawn last,
            // so repeated updates do not add up. With a normal of (0, 0, 1) and a radius of 2, a
            // target at z = 5 is drawn at 7, or at 3 with the other side chosen.
            const double s = (m_OtherSide ? -1.0 : 1.0) * m_ProbeRadius;
            target = GPointDouble(target.x + m_Normals[j].x * s, target.y + m_Normals[j].y * s,
                                  target.z + m_Normals[j].z * s);
            if (j >= m_BallMarkers.size())
                m_BallMarkers.push_back(new DPoint(target));
            DPoint* marker = m_BallMarkers[j];
            marker->m_Entity->x = target.x;
            marker->m_Entity->y = target.y;
            marker->m_Entity->z = target.z;
            // Inserted just once: a marker that is already in the temporary group is only moved.
            if (marker->m_Parent != m_Doc.m_GroupTemp)
                m_Doc.m_GroupTemp->Insert(marker, 0);
            marker->SetColors(1.0f, 0.1f, 0.1f);
            marker->m_PointStyle = 2;
            marker->m_PointSize = std::fabs(2.0f * m_ProbeRadius);
            marker->DeleteDisplayList();
            display->m_ArrowCount = 0;
        } else {
            display->m_ArrowCount = 1;
        }
        line->InsertLast(departure, 0.0f);
        line->InsertLast(target, 0.0f);
        display->UpdateBoundingBox();
        display->DeleteDisplayList();
        if (display->m_Parent != m_Doc.m_GroupTemp)
            m_Doc.m_GroupTemp->Insert(display, 0);
        display->SetColors(colour);
        display->m_PointSize = 7.0f;
        display->m_ArrowPosition = 1.0f;
    }
    m_Doc.Invalidate(0);
}

void Dlg321Registration::OnDefine()
{
    // GetPoint lets the user close the dialog while it waits, so this local token is tested before
    // any member is used again.
    const CmdAliveToken alive = AliveToken();
    auto* input = new DlgPoint(&m_Doc);
    const int kept[5] = {input->m_PointOn, input->m_Intersection, input->m_XYZ, input->m_VrtxEnd, input->m_Middle};
    input->m_PointOn = 1;
    input->m_Intersection = input->m_XYZ = input->m_VrtxEnd = input->m_Middle = 0;
    // The visibility of these four controls depends on other settings, so it is remembered here
    // and given back at the end instead of showing them all.
    bool visible[4];
    for (int i = 0; i < 4; ++i)
        visible[i] = IsItemVisible(kKeptVisibility[i]);
    CancelPreview();
    input->AttachDialog(this);
    for (int id : kHiddenWhileDefining)
        ShowItem(id, false);
    for (int id : kKeptVisibility)
        ShowItem(id, false);
    ShowItem(IDC_INSTRUCTION, true);
    ShowItem(IDC_KEYS, true);
    bool beep = false, closed = false;
    CmdFailure::Guard([&] {
        for (;;) {
            ShowItem(IDC_CAUTION, false);
            // The argument is true only after a couple has just been added. Opening the definition
            // or deleting a point shows a caution without a sound.
            CheckNormals(beep);
            CancelPreview();
            UpdateCouplesDisplay();
            UpdateStage();
            GPointDouble departure;
            GCompSel* pick = nullptr;
            int status = input->GetPoint(departure, &pick, nullptr, 1, 0);
            delete pick;
            pick = nullptr;
            if (!alive || status == DlgPoint::Deleted) {
                closed = true;
                return;
            }
            if (status == DlgPoint::DropLast) {
                RemoveLastCouple();
                beep = false;
                continue;
            }
            if (status != DlgPoint::PointGiven)
                return;
            CancelPreview();
            bool again = true;
            // Repeats the target input with the same departure point when the click missed a mesh
            // or surface, so the user does not have to enter the departure again.
            while (again) {
                again = false;
                TableSimpleOf<GPointDouble> previous;
                previous.RecordNewElm_I(&departure);
                GPointDouble target;
                status = input->GetPoint(target, &pick, &previous, 1, 0);
                const std::unique_ptr<GCompSel> owned(pick);
                pick = nullptr;
                if (!alive || status == DlgPoint::Deleted) {
                    closed = true;
                    return;
                }
                // Dropping at this stage gives up the pending departure only; the complete couples
                // remain, and the outer loop asks for a new departure.
                if (status == DlgPoint::DropLast)
                    break;
                if (status != DlgPoint::PointGiven)
                    return;
                if (!owned || !owned->m_SelTriangle) {
                    VtnUi::MessageBox(Text(IdsNotOnMesh), MB_ICONWARNING);
                    again = true;
                    continue;
                }
                // The projected point, when there is one, takes the place of the point that the
                // input returned.
                if (owned->m_ProjPoint)
                    target = *owned->m_ProjPoint;
                // The owning component is recorded along with the couple because Fit later builds
                // its reference mesh from it. OwnerOf can give null, and Fit then passes over that
                // entry.
                AddCouple(departure, target, owned->m_SelTriangle->GetNormal(1),
                          OwnerOf(m_Doc.m_Root, owned->m_SelComp));
                beep = true;
            }
        }
    });
    if (closed) {
        if (alive) {
            delete input;
            Stop();
        }
        return;
    }
    try {
        input->m_PointOn = kept[0];
        input->m_Intersection = kept[1];
        input->m_XYZ = kept[2];
        input->m_VrtxEnd = kept[3];
        input->m_Middle = kept[4];
        for (int id : kShownAfterDefining)
            ShowItem(id, true);
        for (int i = 0; i < 4; ++i)
            if (visible[i])
                ShowItem(kKeptVisibility[i], true);
        // Settles whether the radius and other-side controls show, and redraws the couples.
        OnCompensCheck();
        ShowItem(IDC_INSTRUCTION, false);
        ShowItem(IDC_KEYS, false);
        ShowItem(IDC_CAUTION, false);
    } catch (...) {
        // The couples taken stay; the input still goes.
    }
    delete input;
}

// --- Modes ---

void Dlg321Registration::OnReplayMode()
{
    UpdateData(true);
    if (m_Replay == ReplayNone) {
        ShowItem(IDC_DEFINE, true);
        ShowItem(IDC_COMPENS, true);
        EnableItem(TransformFrame::IDC_SAVE_MATRIX, true);
        OnCompensCheck();
        // Set after OnCompensCheck, which reads the dialog into the members and would overwrite
        // the value with the 0 shown during the replay.
        m_Frame.m_SaveMatrix = m_LastSaveMatrix;
    } else {
        for (int id : {int(IDC_DEFINE), int(IDC_COMPENS), int(IDC_OTHER_SIDE), int(IDC_RADIUS)})
            ShowItem(id, false);
        EnableItem(TransformFrame::IDC_SAVE_MATRIX, false);
        // Only a change from the new mode remembers the state.
        if (m_PreviousReplay == ReplayNone)
            m_LastSaveMatrix = m_Frame.m_SaveMatrix;
        m_Frame.m_SaveMatrix = 0;
    }
    // Going from new to previous and then to reverse stores the save option once, at the first
    // step. At the second step this member is no longer ReplayNone, so the 0 set for the replay is
    // not taken for the user's choice.
    m_PreviousReplay = m_Replay;
    UpdateData(false);
    CancelPreview();
    m_Frame.UpdateSaveMatrixText();
    UpdateCouplesDisplay();
}

void Dlg321Registration::OnCompensCheck()
{
    UpdateData(true);
    ShowItem(IDC_RADIUS, m_Compens != 0);
    ShowItem(IDC_OTHER_SIDE, m_Compens != 0);
    // The markers have to go here, because the display update touches them only while it
    // compensates.
    if (!m_Compens)
        DeleteBallMarkers();
    CancelPreview();
    UpdateCouplesDisplay();
}

void Dlg321Registration::OnProbeRadiusChange()
{
    if (!IsWindow())
        return;
    const std::string text = GetItemText(IDC_RADIUS);
    // Reads the leading number and takes text without one as 0, so an edit that is empty for a
    // moment while typing means no radius.
    const double v = std::strtod(text.c_str(), nullptr);
    const float radius = std::isfinite(v) && std::fabs(v) < 1e30 ? static_cast<float>(v) : 0.0f;
    // The dialog writing the radius it holds is no change.
    if (radius == m_ProbeRadius)
        return;
    m_ProbeRadius = radius;
    CancelPreview();
    UpdateCouplesDisplay();
    m_Doc.Invalidate(0);
}

void Dlg321Registration::OnOtherSideCheck()
{
    UpdateData(true);
    CancelPreview();
    UpdateCouplesDisplay();
}

// Also brings the report back to its resting state. In the new mode it is emptied and hidden; in a
// replay it shows the kept transform, inverted for the reverse mode, before any preview is made.
// Text added by a preview must therefore be written after this call.
void Dlg321Registration::CancelPreview()
{
    m_Frame.CancelPreview();
    m_ResultText.clear();
    if (m_Replay == ReplayNone) {
        FitHeight(0);
    } else {
        Matrix3x4 m = KeptTransform();
        if (m_Replay == ReplayReverse) {
            Matrix3x4 inverse;
            inverse.InitInverse(m);
            m = inverse;
        }
        m_ResultText = Report(m);
        FitHeight(1);
    }
    if (IsWindow())
        SetItemText(IDC_REPORT, TransformFrame::ForEdit(m_ResultText));
}

// --- Preview ---

void Dlg321Registration::Fit()
{
    const size_t n = m_CoupleLines.size();
    TableSimpleOf<GPointDouble> departures, targets;
    // Both vectors get their full size now, because the tables below are given the addresses of
    // their elements; growing the vectors afterwards would leave those addresses dangling.
    std::vector<GPointDouble> d(n), t(n);
    auto* cloud = new GCloud(0);
    for (size_t i = 0; i < n; ++i) {
        d[i] = Vertex(*m_CoupleLines[i]->m_Entity, 0);
        t[i] = Vertex(*m_CoupleLines[i]->m_Entity, m_CoupleLines[i]->m_Entity->GetNumber() - 1);
        cloud->AddPointInMemory(d[i]);
    }
    for (size_t i = 0; i < n; ++i) {
        departures.RecordNewElm_I(&d[i]);
        targets.RecordNewElm_I(&t[i]);
    }
    // The first estimate uses the point pairs alone and maps departures onto targets, as the
    // product with d[i] below shows. The best fit after it works against the surfaces.
    m_Matrix.InitBestAlign(targets, departures, 0);

    auto* reference = new GPolyhedron();
    TableSimpleOf<GPolyhedron> parts;
    // The reference is put together from copies or newly made meshes, so the components in the
    // document are not altered and parts can be deleted once they are merged.
    for (unsigned long i = 0; i < m_TargetComps.m_Count; ++i) {
        DComp* comp = m_TargetComps.GetAt(i);
        if (auto* mesh = dynamic_cast<DPolyhedron*>(comp); mesh && mesh->m_Entity)
            parts.RecordNewElm_I(new GPolyhedron(*mesh->m_Entity));
        else if (auto* surf = dynamic_cast<DSurf*>(comp); surf && surf->m_Entity)
            if (GPolyhedron* made = surf->m_Entity->GetPolyCompound(4, 0.0f, nullptr, nullptr, 0.0f))
                parts.RecordNewElm_I(made);
    }
    reference->AddCompound(parts, 0, nullptr);
    parts.DeleteAll();

    const double r = m_Compens ? std::fabs(m_ProbeRadius) : 0.0;
    // The deviation of a departure point is how far its distance to the reference differs from the
    // ball radius: with a radius of 2, a moved point 2.1 away deviates by 0.1. A point that cannot
    // be projected, or an empty reference, counts as 0.
    auto deviations = [&](std::vector<double>& e) {
        e.assign(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            const GPointDouble q = m_Matrix * d[i];
            GPointDouble p;
            GTriangle1* triangle = nullptr;
            if (reference->m_Triangles.GetCount() > 0 &&
                q.ProjectOnPoly(*reference, nullptr, p, triangle, nullptr, 0, nullptr) == 0)
                e[i] = std::fabs(GPointDouble::Distance(q, p) - r);
        }
    };
    std::vector<double> e;
    deviations(e);
    const double e0 = e.empty() ? 0.0 : *std::max_element(e.begin(), e.end());

    // The two tables go together by position: the reference with the identity first, then the
    // cloud with the estimate. The refined transform is accordingly read back from position 1.
    TableSimpleOf<GComp> entities;
    entities.RecordNewElm_I(reference);
    entities.RecordNewElm_I(cloud);
    TableSimpleOf<Matrix3x4> matrices;
    matrices.RecordNewElm_I(new Matrix3x4());
    matrices.RecordNewElm_I(new Matrix3x4(m_Matrix));
    // Scales with the quality of the first estimate: a worst deviation of 0.3 gives 0.6.
    float spacing = static_cast<float>(2.0 * e0);
    const float probe = m_Compens ? (m_OtherSide ? -m_ProbeRadius : m_ProbeRadius) : 0.0f;
    const Matrix3x4 estimate = m_Matrix;
    long result = Matrix3x4::BestFitInit(entities, matrices, spacing, probe, 1, nullptr);
    // When the start of the fit fails, m_Matrix still holds the estimate from the point pairs, and
    // the message says that the result is partial.
    if (result != 0) {
        VtnUi::MessageBox(Text(IdsPartial), MB_ICONERROR);
    } else {
        CmdThermometer progress;
        result = Matrix3x4::BestFitCompute(entities, matrices, spacing, probe, 1, nullptr, nullptr, 0, 2, &progress,
                                           1, nullptr);
        // Closes what BestFitInit began, whatever the computation returned.
        Matrix3x4::BestFitEnd(entities);
        if (result == 0 && matrices.m_Count == 2) {
            m_Matrix = *matrices.GetAt(1);
            deviations(e);
            // On equal deviations the first couple wins. The message counts from 1, so index 0 is
            // reported as point 1.
            size_t k = 0;
            for (size_t i = 1; i < n; ++i)
                if (e[i] > e[k])
                    k = i;
            char text[128];
            std::snprintf(text, sizeof text, Text(IdsWorst).c_str(), static_cast<int>(k + 1), e.empty() ? 0.0 : e[k]);
            m_WorstPoint = text;
        } else {
            // A fit that did not finish falls back to the estimate; only results 1 and 2 are
            // reported to the user.
            m_Matrix = estimate;
            if (result == 1 || result == 2)
                VtnUi::MessageBox(Text(IdsPartial), MB_ICONERROR);
        }
    }
    matrices.DeleteAll();
    // The table gives up its pointers first, and the two entities are then deleted one by one.
    entities.Empty();
    delete reference;
    delete cloud;
}

bool Dlg321Registration::OnPreview()
{
    if (!UpdateData(true))
        return true;
    VtnCursor wait(VTN_WAIT_CURSOR);
    CancelPreview();
    m_WorstPoint.clear();
    return CmdFailure::Guard([&] {
        if (m_Replay == ReplayReverse) {
            m_Matrix.InitInverse(KeptTransform());
        } else if (m_Replay == ReplayPrevious) {
            m_Matrix = KeptTransform();
        } else if (m_CoupleLines.empty()) {
            VtnUi::MessageBox(Text(IdsDefineFirst), MB_ICONWARNING);
            return;
        } else if (m_CoupleLines.size() == 1) {
            // One couple cannot fix a rotation, so the result is a pure translation: from (1, 2,
            // 3) to (4, 2, 3) it is (3, 0, 0).
            const GMultiLine& line = *m_CoupleLines[0]->m_Entity;
            const GPointDouble a = Vertex(line, 0), b = Vertex(line, line.GetNumber() - 1);
            m_Matrix = Matrix3x4(GVector3(b.x - a.x, b.y - a.y, b.z - a.z));
        } else {
            Fit();
        }
        // Written before the preview, whose second callback appends a line for a moved component
        // to this text.
        m_ResultText = Report(m_Matrix);
        m_Frame.m_Kept.Empty();
        for (unsigned long i = 0; i < m_Frame.m_SelComps.m_Count; ++i)
            if (m_TargetComps.IsPresent(m_Frame.m_SelComps.GetAt(i)))
                m_Frame.m_Kept.RecordNewElm_I(m_Frame.m_SelComps.GetAt(i));
        // The callbacks capture a copy of the matrix by value, so they do not depend on m_Matrix
        // keeping its value.
        const Matrix3x4 m = m_Matrix;
        m_Frame.PreviewInPlace([m](DComp& copy) { copy *= m; },
                               [this, m](unsigned long k, DComp&, DComp& copy) {
                                   GPointDouble lo, hi;
                                   copy.GetBoundingBox(lo, hi, 2, nullptr);
                                   m_ResultText += TransformFrame::MovedLine(
                                                       static_cast<int>(k), TransformFrame::MovedLessThan(lo, hi, m)) +
                                                   "\r\n";
                               });
        FitHeight(1);
        SetItemText(IDC_REPORT, TransformFrame::ForEdit(m_ResultText));
        if (!m_WorstPoint.empty())
            VtnUi::MessageBox(m_WorstPoint, MB_ICONINFORMATION);
    });
}

void Dlg321Registration::OnOK()
{
    if (!UpdateData(true))
        return;
    const bool ok = CmdFailure::Guard([&] {
        // An existing preview is used as it stands; otherwise one is computed now, so OK works
        // without a click on the preview button.
        if (m_Frame.m_ResultComps.m_Count == 0 && !OnPreview())
            return;
        if (m_Frame.m_ResultComps.m_Count == 0) {
            VtnUi::MessageBeep(MB_ICONINFORMATION);
            return;
        }
        // Comes before the results are applied. In the new mode it makes this matrix the one that
        // later replays use.
        SaveSettings();
        if (m_Replay == ReplayNone) {
            // A matrix file is written only when the option is on and a name is present, and only
            // for a new registration.
            const bool withFile = m_Frame.m_SaveMatrix && !m_Frame.m_MatrixFile.empty();
            m_Frame.SaveMatrixSettings(withFile);
            if (withFile)
                TransformFrame::WriteMatrixFileShown(m_Frame.m_MatrixFile, m_Matrix);
        }
        if (m_Frame.m_UpdateCoordSys)
            TransformFrame::UpdateMeasCoordSys(m_Frame.m_CoordSysNum, m_Matrix);
        m_Frame.ApplyTransformResults();
        m_Doc.RePaint(3);
    });
    (void)ok;
    // Runs whether the work above succeeded, failed or found nothing to apply, so OK ends the
    // command in each of these cases.
    Stop();
}

void Dlg321Registration::OnStop()
{
    m_Frame.EndPreview();
}

namespace {

enum : int { ID_321_REGISTRATION = 32939 };

// The constructor of this object runs during static initialisation and ties the command number to
// Start, so no other code here has to mention the dialog.
const ModelessCommandRegistration s_321Registration(ID_321_REGISTRATION, &Dlg321Registration::Start,
                                                    ModelessCommandRegistration::Always);

}  // namespace

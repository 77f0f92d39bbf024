/*
 * Creates labels that show the deviation at picked points of components with a colour scale, and
 * edits the tolerances, numbers and comments of labels already there. After ShowModeless a timer
 * enters PlaceLabels, which loops over the picks of a DlgPoint; HandlePick sends each one to
 * PickLabel for an existing label or to PickColoured for a new one. Changes are made directly on
 * the labels, so BackupLabel has to run before each change: m_Working and m_Records are parallel
 * lists of labels and their earlier copies, and m_New holds labels not yet in the document. OnOK
 * turns all this into one undo step, while OnStop without a commit reverses it. The command
 * registered at the end opens this dialog, or the generic label editor when no selected component
 * has a scale.
 */
#include "app/commands/inspection/DlgLabelCreate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DLabel.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgLabelCreate";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// Mesh and cloud values from this limit upwards count as undefined and give no deviation.
// Polylines use their own limit in PolylineValue.
constexpr float kNoValue = 2e37f;

const CmdTextEntry kTexts[] = {
    {382, "Impossible to display all information about this point: nominal\n and mesured coordinate; 3D gap.\n\nThe "
          "other object used to compute this inspection\nwas not found"},
    {383, "Label"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

bool Contains(const std::vector<DLabel*>& v, const DLabel* l) { return std::find(v.begin(), v.end(), l) != v.end(); }

// Collects labels of the whole document, not just the dialog's working set. The callers pass 1 for
// the visible ones and 2 for all. The result is a vector of its own, so a caller may sort it or
// change the labels while going through it.
std::vector<DLabel*> Labels(DCompTree& doc, int visibility)
{
    TableSimpleOf<DLabel> list;
    DlgGenericLabel::MakeLabList(visibility, 3, list, &doc);
    std::vector<DLabel*> out;
    for (unsigned long i = 0; i < list.m_Count; ++i)
        out.push_back(list.GetAt(i));
    return out;
}

// The free number is judged against the labels passed in, so the caller decides which labels
// count: FinishLabel passes all of them, Renumber just the ones it is renumbering.
int NextFree(const std::vector<DLabel*>& labels)
{
    TableSimpleOf<DLabel> list;
    for (DLabel* l : labels)
        list.RecordNewElm_I(l);
    const int n = DlgGenericLabel::NextFreeNumber(list);
    list.Empty();
    return n;
}

// Gives the geometry object behind a component, which is what a pick reports in m_SelComp. Other
// component types give null; FindPicked rejects a pick without m_SelComp beforehand, so such a
// null cannot match by accident.
GComp* EntityOf(DComp* comp)
{
    if (auto* mesh = dynamic_cast<DPolyhedron*>(comp))
        return mesh->m_Entity;
    if (auto* surf = dynamic_cast<DSurf*>(comp))
        return surf->m_Entity;
    if (auto* cloud = dynamic_cast<DCloud*>(comp))
        return cloud->m_Entity;
    if (auto* line = dynamic_cast<DMultiLine*>(comp))
        return line->m_Entity;
    if (auto* label = dynamic_cast<DLabel*>(comp))
        return label->m_AnchorComp.m_Entity;
    return nullptr;
}


// The deviation at p on a polyline with a value per vertex: the foot f of
// p on the segment the pick names (picked, a copy with the same vertices
// as line, or else the nearest segment of line), the value d and the
// vertex vector n between the segment's ends. The parameter along the
// segment stays within it, 0 on a segment of no length. False when no
// value results.
bool PolylineValue(const GMultiLine& line, const GMultiLine* picked, long index, const GPointDouble& p,
                   GPointDouble& f, float& d, GVector3& n)
{
    const unsigned long k = line.GetNumber();
    if (k == 0)
        return false;
    // The vertex values are stored in colour words and need the polyline's range to be read back;
    // the result d is read with the same range.
    float lo = 0, hi = 1;
    line.GetGradientRange(lo, hi);
    long u = index;
    double t = 0;
    GPointDouble foot;
    // With the same vertex count the picked index is valid for line too. The parameter t is
    // measured on the picked copy but applied further down to the vertices of line, so the foot
    // lies on line itself.
    if (picked && picked->GetNumber() == k) {
        if (u < 0 || static_cast<unsigned long>(u) >= k)
            return false;
        // The last vertex starts no segment. For it t stays 0 and the vertex alone supplies the
        // point, value and vector.
        if (static_cast<unsigned long>(u) + 1 < k)
            t = Util1::ProjPtLine(foot, p, *picked->GetVertex(u), *picked->GetVertex(u + 1), 2);
    } else {
        // Without a usable copy the nearest point of line is searched for. It is already the foot
        // f, so here t serves just to interpolate the value and the vector.
        u = line.GetClosestProjPoint(p, nullptr, 0.0, nullptr, &f);
        if (u < 0)
            return false;
        if (static_cast<unsigned long>(u) + 1 < k)
            t = Util1::ProjPtLine(foot, f, *line.GetVertex(u), *line.GetVertex(u + 1), 2);
    }
    const bool segment = static_cast<unsigned long>(u) + 1 < k;
    // Beyond an end the foot would leave the polyline; no length gives 1e100.
    t = std::isfinite(t) && t < 1e99 ? std::clamp(t, 0.0, 1.0) : 0.0;
    const GVertex& a = *line.GetVertex(u);
    const GVertex& b = segment ? *line.GetVertex(u + 1) : a;
    if (!segment)
        f = *line.GetVertex(k - 1);
    else if (picked && picked->GetNumber() == k)
        f = GPointDouble(a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t, a.z * (1 - t) + b.z * t);
    // Linear between the two ends: with values 0.2 and 0.6 and t = 0.25 the result is 0.2 * 0.75 +
    // 0.6 * 0.25 = 0.3.
    const double value = segment ? a.color.GetValue(lo, hi) * (1 - t) + b.color.GetValue(lo, hi) * t
                                 : a.color.GetValue(lo, hi);
    ColorValue word;
    word.SetValue(static_cast<float>(value));
    d = word.GetValue(lo, hi);
    // Written as a negated comparison so that NaN is refused as well as a value above the limit.
    if (!(d <= 1e30f))
        return false;
    // A vertex without an attached vector counts as zero. The result is not brought to unit
    // length: with (0, 0, 1) at a, nothing at b and t = 0.25, n is (0, 0, 0.75), and the
    // displacement the caller derives from it shrinks accordingly.
    const GVector3* va = GMultiLine::AttachedVector(a);
    const GVector3* vb = GMultiLine::AttachedVector(b);
    const GVector3 zero(0, 0, 0);
    const GVector3& ea = va ? *va : zero;
    const GVector3& eb = vb ? *vb : zero;
    n = segment ? GVector3(ea.x * (1 - t) + eb.x * t, ea.y * (1 - t) + eb.y * t, ea.z * (1 - t) + eb.z * t) : ea;
    return true;
}

}  // namespace

// Loads the settings of the last session, lays out the controls and connects the handlers. Stored
// values are not taken as they are: flags become 0 or 1, and a number outside its range falls back
// to the default.
DlgLabelCreate::DlgLabelCreate(WndChild* frame, DCompTree& doc)
    : CmdModelessDialog(IDD, "Create Label from Gradient", frame, &doc), m_Doc(doc)
{
    CIniFile ini{VtnString(kSection)};
    m_PointOn = ini.Load(VtnString(u"PointOn"), 1L, kFlags) ? 1 : 0;
    m_VrtxEnd = ini.Load(VtnString(u"VrtxEnd"), 0L, kFlags) ? 1 : 0;
    m_Middle = ini.Load(VtnString(u"Middle"), 0L, kFlags) ? 1 : 0;
    m_TolFromGradient = ini.Load(VtnString(u"m_TolFromGradient"), 1L, kFlags) ? 1 : 0;
    // A tolerance read as infinity or NaN would spoil every later comparison with a label's
    // tolerance, so the default of 0.1 or -0.1 replaces it.
    const double high = ini.Load(VtnString(u"m_TolHigh"), 0.1, kFlags), low = ini.Load(VtnString(u"m_TolLow"), -0.1, kFlags);
    m_TolHigh = std::isfinite(high) ? static_cast<float>(high) : 0.1f;
    m_TolLow = std::isfinite(low) ? static_cast<float>(low) : -0.1f;
    m_ModTol = ini.Load(VtnString(u"m_ModTol"), 1L, kFlags) ? 1 : 0;
    // The value is the index of the chosen radio button: 0 no number, 1 automatic, 2 manual when
    // clicking, 3 manual when typing. The comment type below works the same way with 0 to 2.
    const long num = ini.Load(VtnString(u"m_LabNumType"), 1L, kFlags);
    m_LabNumType = num >= 0 && num <= 3 ? static_cast<int>(num) : 1;
    const long com = ini.Load(VtnString(u"m_LabComType"), 0L, kFlags);
    m_LabComType = com >= 0 && com <= 2 ? static_cast<int>(com) : 0;

    AddLabel(9001, "High tolerance:");
    AddEdit(IDC_TOL_HIGH, VtnStyleSameRow).Extent(50);
    AddLabel(9002, "Low tolerance:", VtnStyleSameRow);
    AddEdit(IDC_TOL_LOW, VtnStyleSameRow).Extent(50);
    // The first button of each radio group has VtnStyleGroup and is the one named in
    // DoDataExchange. The order in which the buttons are added gives the stored indices their
    // meaning, so a new button in the middle would shift the modes tested all over this code.
    AddRadio(IDC_MOD_CLICK, "Modify when clicking", VtnStyleGroup);
    AddRadio(IDC_MOD_TYPE, "Modify when typing", VtnStyleSameRow);
    AddCheckBox(IDC_TOL_FROM_SCALE, "Get tolerance from min / max color scale values");
    AddGroupBox(9003, "Number");
    AddRadio(IDC_NO_NUMBER, "No number", VtnStyleGroup, 9003);
    AddRadio(IDC_AUTO_NUMBER, "Automatic", VtnStyleSameRow, 9003);
    AddRadio(IDC_NUMBER_CLICK, "Manual number when clicking", 0, 9003);
    AddRadio(IDC_NUMBER_TYPE, "Manual number when typing", VtnStyleSameRow, 9003);
    AddEdit(IDC_NUMBER, 0, 9003).Extent(40);
    AddButton(IDC_DELETE_ALL, "Delete all", VtnStyleSameRow, 9003);
    AddButton(IDC_DELETE_VISIBLE, "Delete visible", VtnStyleSameRow, 9003);
    AddButton(IDC_RENUMBER_ALL, "Renumber all", VtnStyleSameRow, 9003);
    AddButton(IDC_RENUMBER_VISIBLE, "Renumber visible", VtnStyleSameRow, 9003);
    AddGroupBox(9004, "Comment");
    AddRadio(IDC_NO_COMMENT, "No comment", VtnStyleGroup, 9004);
    AddRadio(IDC_COMMENT_CLICK, "Modify when clicking", VtnStyleSameRow, 9004);
    AddRadio(IDC_COMMENT_TYPE, "Modify when typing", VtnStyleSameRow, 9004);
    AddEdit(IDC_COMMENT, VtnStyleMultiLine | VtnStyleGrow, 9004).Extent(160, 30);
    AddButton(IDC_DELETE_COMMENTS, "Delete all", VtnStyleSameRow, 9004);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    for (int id : {int(IDC_NO_NUMBER), int(IDC_AUTO_NUMBER), int(IDC_NUMBER_CLICK), int(IDC_NUMBER_TYPE)})
        OnClicked(id, [this] { OnNumberType(); });
    for (int id : {int(IDC_NO_COMMENT), int(IDC_COMMENT_CLICK), int(IDC_COMMENT_TYPE)})
        OnClicked(id, [this] { OnCommentType(); });
    // No other control depends on these three, so it is enough to bring the members up to date.
    for (int id : {int(IDC_MOD_CLICK), int(IDC_MOD_TYPE), int(IDC_TOL_FROM_SCALE)})
        OnClicked(id, [this] { UpdateData(true); });
    OnChanged(IDC_TOL_HIGH, [this] { OnTolChange(true); });
    OnChanged(IDC_TOL_LOW, [this] { OnTolChange(false); });
    OnChanged(IDC_NUMBER, [this] { OnNumberChange(); });
    OnChanged(IDC_COMMENT, [this] { OnCommentChange(); });
    OnClicked(IDC_DELETE_ALL, [this] { DeleteNumbers(false); });
    OnClicked(IDC_DELETE_VISIBLE, [this] { DeleteNumbers(true); });
    OnClicked(IDC_RENUMBER_ALL, [this] { Renumber(false); });
    OnClicked(IDC_RENUMBER_VISIBLE, [this] { Renumber(true); });
    OnClicked(IDC_DELETE_COMMENTS, [this] { DeleteComments(); });
}

DlgLabelCreate::~DlgLabelCreate()
{
    EndInDestructor();
}

// Returns without waiting for the placement. PlaceLabels loops until the input ends, and the
// caller still has to call DeleteOnClose and give up its pointer after this.
void DlgLabelCreate::ShowModeless()
{
    Create();
    ShowWindow(true);
    // Posted to itself: the placement starts once the window shows.
    SetTimer(TimerPlace, 1);
}

void DlgLabelCreate::OnTimer(int timerId)
{
    if (timerId != TimerPlace)
        return;
    // Stopped before the call, since PlaceLabels runs as long as the user goes on picking and the
    // timer would otherwise keep firing meanwhile.
    KillTimer(TimerPlace);
    PlaceLabels(this);
}

bool DlgLabelCreate::OnInitDialog()
{
    // m_Writing marks that the program, not the user, is filling the controls. The change handlers
    // return at once while it is above 0; without it the first display of the values would be
    // taken for typing.
    ++m_Writing;
    VtnDialog::OnInitDialog();
    --m_Writing;
    OnNumberType();
    OnCommentType();
    // The selected labels are copied before the selection is cleared. The visible ones are
    // selected again and form the working set; hidden ones drop out of both. No copies are taken
    // yet: an empty m_Records beside a filled m_Working means that nothing has been changed so
    // far.
    std::vector<DLabel*> selected;
    for (unsigned long i = 0; i < m_Doc.m_SelLabel.m_Count; ++i)
        selected.push_back(m_Doc.m_SelLabel.GetAt(i));
    m_Doc.SelectionClear();
    for (DLabel* l : selected)
        if (l->IsVisible(nullptr)) {
            m_Working.push_back(l);
            m_Doc.SelectionInsert(l);
        }
    ShowTolerances();
    return true;
}

// PlaceLabels reads the controls through this before it handles a pick, so the pick handlers can
// rely on the members instead of asking the controls.
void DlgLabelCreate::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_TOL_HIGH, m_TolHigh);
    dx.Text(IDC_TOL_LOW, m_TolLow);
    dx.Radio(IDC_MOD_CLICK, m_ModTol);
    dx.Check(IDC_TOL_FROM_SCALE, m_TolFromGradient);
    dx.Radio(IDC_NO_NUMBER, m_LabNumType);
    dx.Text(IDC_NUMBER, m_Number);
    dx.Radio(IDC_NO_COMMENT, m_LabComType);
    dx.Text(IDC_COMMENT, m_Comment);
}

void DlgLabelCreate::RepaintView() { m_Doc.Invalidate(0); }

// Null is accepted, so callers can pass m_Current without testing it.
void DlgLabelCreate::Highlight(DLabel* label, bool on)
{
    if (label)
        label->m_SelectionState = on ? 2 : 0;
}

// Call this before changing a label. The first call copies the whole working set; each call for a
// label then appends the label and one more copy, so index i in m_Working and m_Records belongs
// together. A label may appear several times: with A in the working set, the first change gives A,
// A with two copies. The oldest copy has the lowest index, and both OnOK and OnStop depend on
// that. With null and no current label, just the working set is copied.
void DlgLabelCreate::BackupLabel(DLabel* label)
{
    DLabel* l = label ? label : m_Current;
    auto recordAll = [this] {
        // Once there are records the two lists are already aligned; copying the set again would
        // break the pairing by index.
        if (!m_Records.empty())
            return;
        for (DLabel* w : m_Working)
            m_Records.push_back(new DLabel(*w));
    };
    if (!l) {
        recordAll();
        return;
    }
    // A label made in this session needs no copy, because cancelling deletes it altogether.
    if (Contains(m_New, l))
        return;
    recordAll();
    m_Working.push_back(l);
    m_Records.push_back(new DLabel(*l));
    // The record keeps the visibility the label had.
    m_Records.back()->SetVisibilityMask(l->GetVisibilityMask());
}

// Shows the current label's tolerances, or the narrowest band shared by the working set: labels
// with 0.3 / -0.1 and 0.2 / -0.4 give 0.2 / -0.1. With neither a current label nor a working set
// the values stay as they are.
void DlgLabelCreate::ShowTolerances()
{
    if (m_Current) {
        m_TolHigh = m_Current->m_TolMax;
        m_TolLow = m_Current->m_TolMin;
    } else if (m_Working.empty()) {
        return;
    } else {
        m_TolHigh = 1e38f;
        m_TolLow = -1e38f;
        for (DLabel* l : m_Working) {
            m_TolHigh = std::min(m_TolHigh, l->m_TolMax);
            m_TolLow = std::max(m_TolLow, l->m_TolMin);
        }
    }
    if (IsWindow()) {
        // Writing the edits would otherwise call OnTolChange, which would put the combined band on
        // each label of the set.
        ++m_Writing;
        UpdateData(false);
        --m_Writing;
    }
}

// Shows the controls that suit the numbering mode: the delete buttons for no number, the renumber
// buttons for the other modes and the number edit for the two manual ones. The new mode has to be
// read from the radio buttons first, except while the program is filling them.
void DlgLabelCreate::OnNumberType()
{
    if (!m_Writing && IsWindow())
        UpdateData(true);
    ShowItem(IDC_DELETE_ALL, m_LabNumType == 0);
    ShowItem(IDC_DELETE_VISIBLE, m_LabNumType == 0);
    ShowItem(IDC_RENUMBER_ALL, m_LabNumType != 0);
    ShowItem(IDC_RENUMBER_VISIBLE, m_LabNumType != 0);
    ShowItem(IDC_NUMBER, m_LabNumType >= 2);
}

void DlgLabelCreate::OnCommentType()
{
    if (!m_Writing && IsWindow())
        UpdateData(true);
    ShowItem(IDC_DELETE_COMMENTS, m_LabComType == 0);
    ShowItem(IDC_COMMENT, m_LabComType != 0);
}

// Applies a typed tolerance at once, to the current label or else to the whole working set. In the
// clicking mode it does nothing; PickLabel then hands the values over at the next pick.
void DlgLabelCreate::OnTolChange(bool high)
{
    if (m_Writing || m_ModTol != 1)
        return;
    const std::string text = GetItemText(high ? IDC_TOL_HIGH : IDC_TOL_LOW);
    // Text that does not begin with a number gives 0, so an emptied edit sets the tolerance to 0.
    const float value = static_cast<float>(std::strtod(text.c_str(), nullptr));
    (high ? m_TolHigh : m_TolLow) = value;
    // Tells whether the label changed. An equal value makes no backup, so labels that are not
    // really altered cause no replacement at OK.
    auto apply = [&](DLabel* l) {
        float& tol = high ? l->m_TolMax : l->m_TolMin;
        if (tol == value)
            return false;
        BackupLabel(l);
        tol = value;
        return true;
    };
    bool changed = false;
    if (m_Current) {
        changed = apply(m_Current);
    } else {
        // BackupLabel appends to m_Working, which would invalidate a loop running over it; hence
        // the copy. In the loop apply stands before the || so that it runs for each label, even
        // after one has changed.
        const std::vector<DLabel*> set = m_Working;
        for (DLabel* l : set)
            changed = apply(l) || changed;
    }
    if (changed)
        RepaintView();
}

// Works in the typing mode alone, on the current label or else the working set. The set is a copy
// because BackupLabel extends m_Working during the loop.
void DlgLabelCreate::OnNumberChange()
{
    if (m_Writing || m_LabNumType != 3)
        return;
    m_Number = std::atoi(GetItemText(IDC_NUMBER).c_str());
    bool changed = false;
    const std::vector<DLabel*> set = m_Current ? std::vector<DLabel*>{m_Current} : m_Working;
    for (DLabel* l : set)
        if (l->m_Number != m_Number) {
            BackupLabel(l);
            l->m_Number = m_Number;
            changed = true;
        }
    if (changed)
        RepaintView();
}

// Same course as OnNumberChange, for comment mode 2. In mode 1 the text is handed over when a
// label is picked or created.
void DlgLabelCreate::OnCommentChange()
{
    if (m_Writing || m_LabComType != 2)
        return;
    m_Comment = GetItemText(IDC_COMMENT);
    const VtnString text = VtnString::FromUtf8(m_Comment.c_str());
    bool changed = false;
    const std::vector<DLabel*> set = m_Current ? std::vector<DLabel*>{m_Current} : m_Working;
    for (DLabel* l : set)
        if (!(l->m_Text == text)) {
            BackupLabel(l);
            l->m_Text = text;
            changed = true;
        }
    if (changed)
        RepaintView();
}

// Acts on the document's labels, whether or not they belong to the working set. The number 0
// stands for no number, so labels that have it are left out and get no backup.
void DlgLabelCreate::DeleteNumbers(bool visibleOnly)
{
    bool changed = false;
    for (DLabel* l : Labels(m_Doc, visibleOnly ? 1 : 2))
        if (l->m_Number > 0) {
            BackupLabel(l);
            l->m_Number = 0;
            changed = true;
        }
    if (changed)
        RepaintView();
}

// Gives the labels the numbers 1, 2, 3 and so on while changing few of them. The list is sorted by
// number; a label that has the expected number stays, any other takes a free number, the list is
// sorted again and the same position is looked at once more. With 0, 1, 2 and 3 as the free
// number, the first label becomes 3 and the list reads 1, 2, 3, with the other two untouched.
void DlgLabelCreate::Renumber(bool visibleOnly)
{
    std::vector<DLabel*> list = Labels(m_Doc, visibleOnly ? 1 : 2);
    auto byNumber = [](const DLabel* a, const DLabel* b) { return a->m_Number < b->m_Number; };
    std::stable_sort(list.begin(), list.end(), byNumber);
    int expected = 1;
    bool changed = false;
    // Bounds the rounds in case the numbers do not settle: three labels get at most 16.
    size_t guard = 0;
    for (size_t i = 0; i < list.size() && guard < 4 * list.size() + 4; ++guard) {
        DLabel* l = list[i];
        if (l->m_Number == expected) {
            ++expected;
            ++i;
            continue;
        }
        // The same label can come up more than once. Each backup adds another pair, and the oldest
        // one still holds the original number.
        BackupLabel(l);
        l->m_Number = NextFree(list);
        std::stable_sort(list.begin(), list.end(), byNumber);
        changed = true;
    }
    if (changed)
        RepaintView();
}

void DlgLabelCreate::DeleteComments()
{
    bool changed = false;
    for (DLabel* l : Labels(m_Doc, 2))
        if (!l->m_Text.ToUtf8().empty()) {
            BackupLabel(l);
            l->m_Text = VtnString(u"");
            changed = true;
        }
    if (changed)
        RepaintView();
}

// Commits the session: saves the settings, then puts the new and the changed labels into the
// document as a single undo step. If the controls cannot be read, nothing is saved or committed.
void DlgLabelCreate::OnOK()
{
    if (!UpdateData(true))
        return;
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_TolHigh"), m_TolHigh, kFlags);
    ini.Save(VtnString(u"m_TolLow"), m_TolLow, kFlags);
    ini.Save(VtnString(u"m_ModTol"), m_ModTol, kFlags);
    ini.Save(VtnString(u"m_LabNumType"), m_LabNumType, kFlags);
    ini.Save(VtnString(u"m_LabComType"), m_LabComType, kFlags);
    ini.Save(VtnString(u"m_TolFromGradient"), m_TolFromGradient, kFlags);
    // These two options are held by the point input, so their present state can be read just while
    // it exists.
    if (m_Input) {
        ini.Save(VtnString(u"PointOn"), m_Input->m_PointOn, kFlags);
        ini.Save(VtnString(u"VrtxEnd"), m_Input->m_VrtxEnd, kFlags);
    }
    {
        UndoScope step(m_Doc);
        Highlight(m_Current, false);
        m_Current = nullptr;
        // A new label leaves the temporary group before it enters the document, so that it does
        // not stand in both.
        for (DLabel* l : m_New) {
            m_Doc.m_GroupTemp->Remove(l);
            m_Doc.CompInsertUndo(l, 0, 0, 0);
        }
        m_New.clear();
        // Records exist once something has changed. A working set without records therefore takes
        // the other branch and its labels stay untouched.
        if (!m_Working.empty() && m_Working.size() == m_Records.size()) {
            for (size_t i = 0; i < m_Working.size(); ++i) {
                DLabel* label = m_Working[i];
                DLabel* record = m_Records[i];
                // A label backed up several times was dealt with at its first, oldest record and
                // is now in the trash. The later records are superfluous and are deleted.
                if (m_Doc.IsInTrash(label)) {
                    delete record;
                    continue;
                }
                // The two objects swap contents. The label gets its old state back and goes to the
                // trash, while the record takes the edited state and is inserted in its place.
                // With a tolerance changed from 0.1 to 0.2, the trash holds the label with 0.1 and
                // the document a new one with 0.2. The record then belongs to the document, so it
                // is not deleted here.
                DLabel present(*label);
                present.SetVisibilityMask(label->GetVisibilityMask());
                const bool visible = label->IsVisible(nullptr);
                *label = *record;
                Highlight(label, false);
                if (visible) {
                    m_Doc.CompMoveInTrash(label, 1);
                    *record = present;
                    record->SetVisibilityMask(present.GetVisibilityMask());
                    Highlight(record, false);
                    m_Doc.CompInsertUndo(record, 0, 0, 0);
                } else {
                    // The label was hidden by DeleteKey. It goes to the trash with its old data,
                    // no replacement is inserted, and the record is freed.
                    label->SetVisible(false, nullptr);
                    m_Doc.CompMoveInTrash(label, 1);
                    delete record;
                }
            }
        } else {
            for (DLabel* r : m_Records)
                delete r;
        }
        m_Records.clear();
        m_Working.clear();
        step.Close();
    }
    // Has to be set before Stop, since OnStop takes back the changes when it finds this false.
    m_Committed = true;
    m_Doc.RePaint(3);
    Stop();
}

void DlgLabelCreate::OnStop()
{
    m_Doc.m_StopPicking = 1;
    KillTimer(TimerPlace);
    if (m_Committed)
        return;
    // Every change given back.
    Highlight(m_Current, false);
    m_Current = nullptr;
    // Each new label is taken out of the temporary group before it is deleted, so the group keeps
    // no pointer to a freed object.
    for (auto it = m_New.rbegin(); it != m_New.rend(); ++it) {
        m_Doc.m_GroupTemp->Remove(*it);
        delete *it;
    }
    m_New.clear();
    if (!m_Records.empty() && m_Records.size() == m_Working.size()) {
        // Runs backwards so that the oldest copy is written last. If A was backed up with 0.1 and
        // later with 0.2, it passes through 0.2 and ends at 0.1; going forwards it would end at
        // 0.2.
        for (size_t i = m_Records.size(); i-- > 0;) {
            DLabel* label = m_Working[i];
            DLabel* record = m_Records[i];
            *label = *record;
            Highlight(label, false);
            label->SetVisibilityMask(record->GetVisibilityMask());
            delete record;
        }
        m_Records.clear();
        m_Doc.RePaint(3);
    } else {
        // No records means that no label was altered, so there is just the highlighting to remove.
        for (DLabel* l : m_Working)
            Highlight(l, false);
    }
    m_Working.clear();
}

// ---- Placement ----

DComp* DlgLabelCreate::FindPicked(const GCompSel* pick) const
{
    // Finds the document component whose geometry the pick names. Null comes back for a pick
    // without geometry and when nothing in the tree matches.
    if (!pick || !pick->m_SelComp)
        return nullptr;
    // Walks the tree with a stack of groups instead of recursion. A subgroup is put aside for
    // later, any other child is compared at once, and the first match ends the search.
    std::vector<DGroup*> groups{m_Doc.m_Root};
    while (!groups.empty()) {
        DGroup* g = groups.back();
        groups.pop_back();
        for (unsigned long i = 0; i < g->m_Children.m_Count; ++i) {
            DComp* c = g->m_Children.GetAt(i);
            if (auto* sub = dynamic_cast<DGroup*>(c))
                groups.push_back(sub);
            else if (EntityOf(c) == pick->m_SelComp)
                return c;
        }
    }
    return nullptr;
}

// Runs the whole pick loop and returns when the input ends. A set m_Input means that the loop is
// already active, so a second entry is turned away.
void DlgLabelCreate::PlaceLabels(void* target)
{
    if (target != this || m_Input)
        return;
    // The dialog can be destroyed while GetPoint waits for the user. The token is a local, so it
    // can still be asked when the members are gone.
    const auto alive = AliveToken();
    auto* input = new DlgPoint(&m_Doc);
    m_Input = input;
    // The input's own options are kept so they can be put back at the end. Meanwhile it works with
    // this dialog's options, and the user's choices return to the members for the next run.
    const int saved[6] = {input->m_PointOn, input->m_Intersection, input->m_XYZ,
                          input->m_VrtxEnd, input->m_Near3DProj,   input->m_Middle};
    input->m_PointOn = m_PointOn;
    input->m_Intersection = m_Intersection;
    input->m_XYZ = m_XYZ;
    input->m_VrtxEnd = m_VrtxEnd;
    input->m_Near3DProj = m_Near3DProj;
    input->m_Middle = m_Middle;
    input->AttachDialog(this);
    for (int id : {1105, 222, 1})
        if (input->HasControl(id))
            input->ShowItem(id, false);
    if (m_Current)
        Highlight(m_Current, true);
    else
        for (DLabel* l : m_Working)
            Highlight(l, true);
    bool inputGone = false;
    for (;;) {
        GPointDouble p;
        GCompSel* pick = nullptr;
        const int status = input->GetPoint(p, &pick, nullptr, 0, 1);
        // The pick belongs to this loop and is freed at the end of each round, so the handlers
        // must not keep a pointer to it.
        std::unique_ptr<GCompSel> owned(pick);
        if (status == DlgPoint::Deleted)
            inputGone = true;
        // The order matters: if the dialog is gone, alive ends the test before IsWindow and
        // Stopped are called on it.
        if (!alive || !IsWindow() || Stopped() || inputGone)
            break;
        UpdateData(true);
        if (!HandlePick(status, p, owned.get(), FindPicked(owned.get())))
            break;
        if (!alive)
            return;
    }
    if (!alive)
        return;
    // An input that reported its own deletion must be neither read nor deleted again.
    if (m_Input && !inputGone) {
        m_PointOn = input->m_PointOn;
        m_Intersection = input->m_Intersection;
        m_XYZ = input->m_XYZ;
        m_VrtxEnd = input->m_VrtxEnd;
        m_Near3DProj = input->m_Near3DProj;
        m_Middle = input->m_Middle;
        input->m_PointOn = saved[0];
        input->m_Intersection = saved[1];
        input->m_XYZ = saved[2];
        input->m_VrtxEnd = saved[3];
        input->m_Near3DProj = saved[4];
        input->m_Middle = saved[5];
        delete input;
    }
    m_Input = nullptr;
}

// Returns true to go on picking. The label test comes before the colour scale test, so a picked
// label is edited even if it should have a scale itself. End of input commits the session; any
// status not named here just ends the loop.
bool DlgLabelCreate::HandlePick(int status, const GPointDouble& p, const GCompSel* pick, DComp* picked)
{
    switch (status) {
    case DlgPoint::PointGiven:
        if (auto* label = dynamic_cast<DLabel*>(picked))
            PickLabel(label);
        else if (picked && picked->m_ColorScale)
            PickColoured(picked, p, pick);
        else
            VtnUi::MessageBeep(0xFFFFFFFF);
        return true;
    case DlgPoint::EndOfInput: OnOK(); return false;
    case DlgPoint::DropLast: DeleteKey(); return true;
    default: return false;
    }
}

// Makes the label current and settles, for tolerance, number and comment separately, which way the
// values go. In the clicking modes the label takes the dialog's value; in the typing modes the
// dialog shows the label's value and later typing changes it. With tolerance mode 0 and 0.2 in the
// edit, a label with 0.1 is backed up and set to 0.2; in mode 1 the edit changes to 0.1.
void DlgLabelCreate::PickLabel(DLabel* label)
{
    for (DLabel* l : m_Working)
        Highlight(l, false);
    Highlight(m_Current, false);
    m_Current = label;
    Highlight(label, true);
    if (m_ModTol == 1) {
        ShowTolerances();
    } else if (label->m_TolMax != m_TolHigh || label->m_TolMin != m_TolLow) {
        BackupLabel(label);
        label->m_TolMax = m_TolHigh;
        label->m_TolMin = m_TolLow;
    }
    if (m_LabNumType == 2 && label->m_Number != m_Number) {
        BackupLabel(label);
        label->m_Number = m_Number;
    } else if (m_LabNumType == 3) {
        m_Number = label->m_Number;
        // Guards against OnNumberChange, which would take the number being shown for a typed one.
        ++m_Writing;
        UpdateData(false);
        --m_Writing;
    }
    // Converted before m_Comment can be replaced by the label's own text below.
    const VtnString comment = VtnString::FromUtf8(m_Comment.c_str());
    if (m_LabComType == 1 && !(label->m_Text == comment)) {
        BackupLabel(label);
        label->m_Text = comment;
    } else if (m_LabComType == 2) {
        m_Comment = label->m_Text.ToUtf8();
        ++m_Writing;
        UpdateData(false);
        --m_Writing;
    }
    m_Doc.RePaint(3);
}

// Warns once per component in this dialog, however many points are picked on it.
void DlgLabelCreate::Warn(DComp* comp, const std::string& suffix)
{
    if (std::find(m_Warned.begin(), m_Warned.end(), comp) != m_Warned.end())
        return;
    VtnUi::MessageBox(Text(382) + suffix, MB_ICONWARNING);
    m_Warned.push_back(comp);
}

// Creates a label at a picked point of a mesh, cloud or polyline from the deviation stored there.
// Without a usable value it beeps and returns null, and no label is left behind. The current label
// has lost its highlight by then but stays current.
DLabel* DlgLabelCreate::PickColoured(DComp* comp, const GPointDouble& p, const GCompSel* pick)
{
    m_Doc.SelectionClear();
    Highlight(m_Current, false);
    ColorGradient& scale = *comp->m_ColorScale;
    const int n = scale.GetPegCount();
    // A scale without user pegs keeps the tolerances.
    if (m_TolFromGradient && n > 0) {
        // The first peg supplies the high tolerance and the last one the low tolerance. The edits
        // are written under m_Writing so that OnTolChange does not pass the new limits on to the
        // label that is still current.
        m_TolHigh = scale.GetValFromPos(scale.GetPeg(0).m_Pos);
        m_TolLow = scale.GetValFromPos(scale.GetPeg(n - 1).m_Pos);
        ++m_Writing;
        UpdateData(false);
        --m_Writing;
    }
    const std::string note = scale.m_SecondText.ToUtf8();
    const char letter = note.empty() ? '\0' : note[0];
    DLabel* label = nullptr;
    auto* mesh = dynamic_cast<DPolyhedron*>(comp);
    auto* cloud = dynamic_cast<DCloud*>(comp);
    auto* line = dynamic_cast<DMultiLine*>(comp);
    if (mesh && mesh->m_Entity && pick && pick->m_SelTriangle) {
        GTriangle1& t = *pick->m_SelTriangle;
        if (!t.m_Vertex[0] || !t.m_Vertex[1] || !t.m_Vertex[2]) {
            VtnUi::MessageBeep(0xFFFFFFFF);
            return nullptr;
        }
        const GVector3 normal = t.GetNormal(1);
        float lo = 0, hi = 1;
        mesh->m_Entity->GetGradientRange(lo, hi);
        const GPointDouble &v0 = *t.m_Vertex[0], &v1 = *t.m_Vertex[1], &v2 = *t.m_Vertex[2];
        // Solves p = w0 * v0 + w1 * v1 + w2 * v2 for the weights. For (0,0,0), (4,0,0), (0,4,0)
        // and p = (1,1,0): A = (0,4,0), B = (-4,4,0), C = (1,-3,0) and the determinant in x and y
        // is 16. That gives w0 = 8 / 16 = 0.5, w1 = 4 / 16 = 0.25 and w2 = 0.25.
        const double A[3] = {v2.x - v0.x, v2.y - v0.y, v2.z - v0.z};
        const double B[3] = {v2.x - v1.x, v2.y - v1.y, v2.z - v1.z};
        const double C[3] = {p.x - v2.x, p.y - v2.y, p.z - v2.z};
        // The coordinate pair of the largest determinant: a nearly edge-on
        // projection would give weights of rounding noise.
        const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        int best = 0;
        double bestD = 0;
        for (int k = 0; k < 3; ++k) {
            const int u = pairs[k][0], v = pairs[k][1];
            const double D = A[u] * B[v] - A[v] * B[u];
            if (std::fabs(D) > std::fabs(bestD)) {
                bestD = D;
                best = k;
            }
        }
        // All three projections vanish when the triangle has no area; the division below would
        // then be by zero.
        if (bestD == 0) {
            VtnUi::MessageBeep(0xFFFFFFFF);
            return nullptr;
        }
        const int u = pairs[best][0], v = pairs[best][1];
        double w[3];
        w[0] = (B[u] * C[v] - B[v] * C[u]) / bestD;
        w[1] = (A[v] * C[u] - A[u] * C[v]) / bestD;
        w[2] = 1 - w[0] - w[1];
        double sum = 0, total = 0;
        for (int j = 0; j < 3; ++j) {
            const float value = t.m_Vertex[j]->color.GetValue(lo, hi);
            // Vertices with an undefined value or a weight that is not positive are left out, and
            // dividing by the remaining weight makes up for them. With weights 0.5, 0.25, 0.25 and
            // values 1, 2, undefined, the result is (0.5 + 0.5) / 0.75 = 1.33.
            if (w[j] > 0 && value < kNoValue) {
                sum += value * w[j];
                total += w[j];
            }
        }
        if (total == 0) {
            VtnUi::MessageBeep(0xFFFFFFFF);
            return nullptr;
        }
        const float d = static_cast<float>(sum / total);
        label = new DLabel(p, m_TolHigh, m_TolLow);
        label->m_Headline = d;
        // Without a reference object the picked point is the reference, and the measured point
        // lies at the deviation along the triangle's normal.
        GPointDouble ref = p, meas = p;
        GVector3 vec(normal.x * d, normal.y * d, normal.z * d);
        if (letter == 'R') {
            // The return value is not needed: on failure the three outputs are left as they were,
            // so both points stay at p and vec keeps the direction of the normal.
            ProjectOnReference(p, d, comp, ref, meas, vec);
        } else {
            meas = GPointDouble(p.x + vec.x, p.y + vec.y, p.z + vec.z);
        }
        label->m_RefPoint[0] = ref.x, label->m_RefPoint[1] = ref.y, label->m_RefPoint[2] = ref.z;
        label->m_MeasPoint[0] = meas.x, label->m_MeasPoint[1] = meas.y, label->m_MeasPoint[2] = meas.z;
        label->m_Deviations[0] = vec.x, label->m_Deviations[1] = vec.y, label->m_Deviations[2] = vec.z;
        label->ConvertDataToXYZInfo();
    } else if (cloud && cloud->m_Entity && pick && pick->m_SelIndex >= 0 &&
               static_cast<unsigned long>(pick->m_SelIndex) < cloud->m_Entity->GetNumber()) {
        float lo = 0, hi = 1;
        cloud->m_Entity->GetGradientRange(lo, hi);
        const float d = cloud->m_Entity->GetPoint(static_cast<unsigned long>(pick->m_SelIndex)).color.GetValue(lo, hi);
        // The negated form refuses NaN together with undefined values.
        if (!(d < kNoValue)) {
            VtnUi::MessageBeep(0xFFFFFFFF);
            return nullptr;
        }
        label = new DLabel(p, m_TolHigh, m_TolLow);
        label->m_Headline = d;
        GPointDouble ref = p, meas = p;
        GVector3 vec(0, 0, 0);
        bool info = true;
        if (letter == 'I') {
            info = false;
        } else if (letter == 'M') {
            ref = p;
        } else if (letter == 'R') {
            ProjectOnReference(p, d, comp, ref, meas, vec);
        } else {
            Warn(comp, note.size() > 1 ? ": " + note.substr(1) : std::string());
            info = false;
        }
        label->m_RefPoint[0] = ref.x, label->m_RefPoint[1] = ref.y, label->m_RefPoint[2] = ref.z;
        label->m_MeasPoint[0] = meas.x, label->m_MeasPoint[1] = meas.y, label->m_MeasPoint[2] = meas.z;
        label->m_Deviations[0] = vec.x, label->m_Deviations[1] = vec.y, label->m_Deviations[2] = vec.z;
        if (info)
            label->ConvertDataToXYZInfo();
    } else if (line && line->m_Entity && pick && pick->m_SelPolyline &&
               (line->m_Entity->GetType() == 1 || line->m_Entity->GetType() == 3)) {
        GPointDouble f;
        float d = 0;
        GVector3 n(0, 0, 0);
        if (!PolylineValue(*line->m_Entity, pick->m_SelPolyline, pick->m_SelIndex, p, f, d, n)) {
            VtnUi::MessageBeep(0xFFFFFFFF);
            return nullptr;
        }
        // The interpolated vertex vector scaled by the deviation. The label is anchored at the
        // foot f on the polyline, not at the picked point p.
        const GVector3 vec(n.x * d, n.y * d, n.z * d);
        label = new DLabel(f, m_TolHigh, m_TolLow);
        label->m_Headline = d;
        GPointDouble ref = f, meas = p;
        if (letter == 'M') {
            meas = GPointDouble(f.x - vec.x, f.y - vec.y, f.z - vec.z);
        } else if (letter == 'R') {
            meas = f;
            ref = GPointDouble(f.x + vec.x, f.y + vec.y, f.z + vec.z);
        } else if (letter != 'I') {
            Warn(comp, note.size() > 1 ? ": " + note.substr(1) : std::string());
        }
        label->m_RefPoint[0] = ref.x, label->m_RefPoint[1] = ref.y, label->m_RefPoint[2] = ref.z;
        label->m_MeasPoint[0] = meas.x, label->m_MeasPoint[1] = meas.y, label->m_MeasPoint[2] = meas.z;
        label->m_Deviations[0] = vec.x, label->m_Deviations[1] = vec.y, label->m_Deviations[2] = vec.z;
    } else {
        VtnUi::MessageBeep(0xFFFFFFFF);
        return nullptr;
    }
    FinishLabel(label, comp);
    return label;
}

// Completes a new label and makes it current, so that typing in the dialog now goes to it. Until
// OK it stands in the temporary group and in m_New; OnOK hands it to the document, and OnStop or
// DeleteKey deletes it.
void DlgLabelCreate::FinishLabel(DLabel* label, DComp* picked)
{
    // The free number is looked up before the label is inserted, so its own number cannot get in
    // the way.
    if (m_LabNumType == 1)
        label->m_Number = NextFree(Labels(m_Doc, 2));
    else if (m_LabNumType >= 2)
        label->m_Number = m_Number;
    else
        label->m_Number = 0;
    if (m_LabComType == 1)
        label->m_Text = VtnString::FromUtf8(m_Comment.c_str());
    label->SetName(VtnString::FromUtf8(Text(383).c_str()).m_Wide);
    m_Current = label;
    m_New.push_back(label);
    m_Doc.m_GroupTemp->Insert(label, 0);
    Highlight(label, true);
    // The label takes over the visibility mask of the component it was placed on.
    label->CopyVisibilityMaskFrom(picked);
    m_Doc.RePaint(3);
}

// Finds the reference object named in the scale's second text, projects p on it and lays the
// deviation along the line from the projection to p. Returns 0 with all three outputs set, or 1
// with none of them touched; the callers count on the latter.
int DlgLabelCreate::ProjectOnReference(const GPointDouble& p, float deviation, DComp* comp, GPointDouble& ref,
                                       GPointDouble& meas, GVector3& vec)
{
    if (!comp || !comp->m_ColorScale)
        return 1;
    const std::string note = comp->m_ColorScale->m_SecondText.ToUtf8();
    if (note.empty() || note[0] != 'R')
        return 1;
    // The name follows the first semicolon at index 3 or later: "R;1;Part" gives "Part", since the
    // semicolon at index 1 is passed over. Without such a semicolon the whole text is used as the
    // name.
    std::string name = note;
    if (note.size() > 3) {
        const size_t at = note.find(';', 3);
        if (at != std::string::npos)
            name = note.substr(at + 1);
    }
    const VtnString wide = VtnString::FromUtf8(name.c_str());
    DComp* other = m_Doc.GetCompFromName(wide.m_Wide, 1, 0, 0);
    if (dynamic_cast<DPolyhedron*>(other) || dynamic_cast<DSurf*>(other)) {
        // A projection that fails ends here without a message; the warning below is for a name
        // that leads to no mesh or surface.
        GCompSel record(p, nullptr, 0, 0);
        if (!other->IsSelected(record, 2, 3, 0) || !record.m_ProjPoint)
            return 1;
        const GPointDouble q = *record.m_ProjPoint;
        const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The direction from q to p is brought to the length of the deviation. With p = (0,0,3), q
        // = (0,0,1) and 0.5, vec is (0,0,0.5) and the measured point (0,0,1.5). A negative
        // deviation points away from p. If p and q coincide there is no direction to divide out,
        // hence the other branches.
        if (len > 0) {
            vec = GVector3(dx * deviation / len, dy * deviation / len, dz * deviation / len);
        } else if (record.m_SelTriangle) {
            // On the reference itself: along the hit triangle's normal.
            const GVector3 n = record.m_SelTriangle->GetNormal(1);
            vec = GVector3(n.x * deviation, n.y * deviation, n.z * deviation);
        } else {
            vec = GVector3(0, 0, 0);
        }
        ref = q;
        meas = GPointDouble(q.x + vec.x, q.y + vec.y, q.z + vec.z);
        return 0;
    }
    Warn(comp, ": " + name);
    return 1;
}

// Removes the current label, or the whole working set if there is none, and then chooses the next
// current label. Beeps when there is nothing to remove.
void DlgLabelCreate::DeleteKey()
{
    if (m_Current) {
        DLabel* l = m_Current;
        Highlight(l, false);
        // A label of this session can be deleted outright. One that belongs to the document is
        // backed up and hidden; OnOK later moves it to the trash, and cancelling restores it.
        if (Contains(m_New, l) && !Contains(m_Working, l)) {
            m_New.erase(std::find(m_New.begin(), m_New.end(), l));
            m_Doc.m_GroupTemp->Remove(l);
            delete l;
        } else {
            BackupLabel(l);
            l->SetInvisible(false, nullptr);
        }
        m_Current = nullptr;
    } else if (m_Working.empty()) {
        VtnUi::MessageBeep(0xFFFFFFFF);
        return;
    } else {
        // Called without a label and with no current one, this copies the set but does not extend
        // m_Working, so the loop below can run over it directly.
        BackupLabel(nullptr);
        for (DLabel* l : m_Working)
            l->SetInvisible(false, nullptr);
    }
    // The newest remaining label comes first, so repeated use goes back through the new labels in
    // reverse order. After that the first working label still visible is taken.
    if (!m_New.empty()) {
        m_Current = m_New.back();
    } else {
        for (DLabel* l : m_Working)
            if (l->IsVisible(nullptr)) {
                m_Current = l;
                break;
            }
    }
    RepaintView();
}

namespace {

// A selected component with a colour scale opens the modeless dialog. Otherwise the selected
// labels are edited one after the other in the modal editor.
void OnCreateEditLabel(WndChild& child)
{
    DCompTree& doc = *child.GetTree();
    std::vector<DComp*> selection;
    for (unsigned long i = 0; i < doc.m_Sel.m_Count; ++i)
        selection.push_back(doc.m_Sel.GetAt(i));
    for (DComp* comp : selection)
        if (comp && comp->m_ColorScale) {
            // The pointer owns the dialog until it is shown and set to delete itself on closing;
            // release then gives up ownership, so the dialog is not deleted at the end of this
            // block.
            auto dialog = std::make_unique<DlgLabelCreate>(&child, doc);
            dialog->ShowModeless();
            dialog->DeleteOnClose();
            dialog.release();
            doc.RePaint(3);
            return;
        }
    std::vector<DLabel*> labels;
    for (unsigned long i = 0; i < doc.m_SelLabel.m_Count; ++i)
        labels.push_back(doc.m_SelLabel.GetAt(i));
    // All selected labels are hidden first, and each one is shown just while its editor is open,
    // so that the user sees which label is being edited. The masks noted here are put back at the
    // end.
    std::vector<unsigned char> masks;
    for (DLabel* l : labels) {
        masks.push_back(l->GetVisibilityMask());
        l->SetVisibilityMask(0);
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->SetVisibilityMask(masks[i]);
        DlgGenericLabel editor(labels[i], &doc);
        editor.DoModal();
        labels[i]->SetVisibilityMask(0);
    }
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->SetVisibilityMask(masks[i]);
    doc.RePaint(3);
}

// Enabled when no command is running and the selection holds a label or a component with a colour
// scale, the two cases the command can handle.
void OnUpdateCreateEditLabel(WndChild& child, VtnCmdUI& ui)
{
    DCompTree& doc = *child.GetTree();
    if (doc.m_RunningCmds.m_Count > 0) {
        ui.Enable(false);
        return;
    }
    bool any = doc.m_SelLabel.m_Count > 0;
    for (unsigned long i = 0; i < doc.m_Sel.m_Count && !any; ++i)
        any = doc.m_Sel.GetAt(i) && doc.m_Sel.GetAt(i)->m_ColorScale;
    ui.Enable(any);
}

// A static object: its constructor registers the command with its two handlers during program
// start-up, so no other code here has to call them.
const CommandRegistration s_CreateEditLabel(DlgLabelCreate::ID, &OnCreateEditLabel, &OnUpdateCreateEditLabel);

}  // namespace

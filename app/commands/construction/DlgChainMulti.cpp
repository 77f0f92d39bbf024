/*
 * Start opens the dialog, OnInitDialog gathers the selected polylines and points, and from then on
 * each change of a control leads to ComputePreview. That method reads the controls, throws away
 * the last preview, chains again and shows the result in the temporary group. OnOK does not chain
 * again: it moves the components on show into the document, while any other end deletes them
 * through OnStop. m_Computing is shared by these methods and stops the handlers from starting a
 * preview while controls are being filled or a preview is running.
 */
#include "app/commands/construction/DlgChainMulti.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgChainMulti";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

const CmdTextEntry kTexts[] = {
    {DlgChainMulti::IdsChained, "Chained polyline"},
    {DlgChainMulti::IdsSetOfPolylines, "Set of polylines"},
    {DlgChainMulti::IdsLargeCloud,
     "Caution! You are trying to chain a cloud with more than 10000 points. The process may be long.\nClick Cancel "
     "to remove the clouds from the selection or OK to continue with all the selection."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// The component leaves the tree before it is deleted, so that the temporary group does not keep a
// pointer to freed memory. Null is accepted.
void Discard(DCompTree& doc, DComp* comp)
{
    if (!comp)
        return;
    doc.CompRemove(comp, 0);
    delete comp;
}

}  // namespace

std::unique_ptr<DlgChainMulti> DlgChainMulti::Start(DCompTree& doc)
{
    // A single cloud is enough, since it can hold many points, but single points must be at least
    // two to make a line. OnUpdateChainPolylines applies the same rule to the menu item, so change
    // both together.
    if (doc.m_SelSetMultiLine.m_Count == 0 && doc.m_SelMultiLine.m_Count == 0 && doc.m_SelCloud.m_Count == 0 &&
        doc.m_SelPoint.m_Count < 2)
        return nullptr;
    auto dialog = std::make_unique<DlgChainMulti>(doc);
    dialog->Create();
    dialog->ShowWindow(true);
    return dialog;
}

DlgChainMulti::DlgChainMulti(DCompTree& doc) : CmdModelessDialog(IDD, "Chain/group Polylines", &doc), m_Doc(doc)
{
    // The settings are loaded before the window exists, so the first exchange with the controls
    // shows the stored values.
    LoadSettings();
    AddGroupBox(IDC_ACCURACY_GROUP, "Accuracy");
    AddLabel(IDC_ACCURACY_TEXT, "Two points are considered identical if the distance is lower than:", 0,
             IDC_ACCURACY_GROUP);
    AddEdit(IDC_ACCURACY, 0, IDC_ACCURACY_GROUP);
    AddButton(IDC_DEFAULT, "Default value", VtnStyleSameRow, IDC_ACCURACY_GROUP);
    AddGroupBox(IDC_METHOD_GROUP, "Chaining / grouping method");
    AddRadio(IDC_SEW, "Sew / Detect identical points", VtnStyleGroup, IDC_METHOD_GROUP);
    AddRadio(IDC_CHAIN, "Chain and create new segments", 0, IDC_METHOD_GROUP);
    AddRadio(IDC_POINTS, "Create polyline from particular points", 0, IDC_METHOD_GROUP);
    AddCheckBox(IDC_SIZE_MAX, "Maximum size segment", 0, IDC_METHOD_GROUP);
    AddEdit(IDC_SIZE_MAX_VAL, VtnStyleSameRow, IDC_METHOD_GROUP);
    AddCheckBox(IDC_CLOSE_CHAINED, "Close Polylines", 0, IDC_METHOD_GROUP);
    AddGroupBox(IDC_WHICH_POINTS, "Which points of polylines ?", 0, IDC_METHOD_GROUP);
    AddCheckBox(IDC_ALL_FIRST, "All first", 0, IDC_WHICH_POINTS);
    AddCheckBox(IDC_ALL_LAST, "All last", VtnStyleSameRow, IDC_WHICH_POINTS);
    AddCheckBox(IDC_CLOSE_POINTS, "Close Polylines", 0, IDC_METHOD_GROUP);
    AddGroupBox(IDC_RESULT_GROUP, "Result type");
    AddRadio(IDC_MANY, "As many Poly_Lines as necessary", VtnStyleGroup, IDC_RESULT_GROUP);
    AddRadio(IDC_ONE_SET, "Group all inside one SET", 0, IDC_RESULT_GROUP);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    OnClicked(IDC_SEW, [this] { OnMethod(0); });
    OnClicked(IDC_CHAIN, [this] { OnMethod(1); });
    OnClicked(IDC_POINTS, [this] { OnMethod(2); });
    for (int id : {int(IDC_ALL_FIRST), int(IDC_ALL_LAST), int(IDC_CLOSE_POINTS), int(IDC_CLOSE_CHAINED), int(IDC_MANY),
                   int(IDC_ONE_SET)})
        OnClicked(id, [this] { ComputePreview(); });
    // The edit for the maximum size is visible only while its box is ticked. ShowMethodControls
    // applies the same rule when the method changes.
    OnClicked(IDC_SIZE_MAX, [this] {
        ShowItem(IDC_SIZE_MAX_VAL, GetCheck(IDC_SIZE_MAX) != 0);
        ComputePreview();
    });
    // Half-typed text that is not yet a finite number is passed over, because ComputePreview would
    // go on to read that field through UpdateData.
    OnChanged(IDC_SIZE_MAX_VAL, [this] {
        double v = 0.0;
        if (IsWindow() && !m_Computing && VtnUiNumberText::ParseReal(GetItemText(IDC_SIZE_MAX_VAL), v) &&
            std::isfinite(v))
            ComputePreview();
    });
    OnChanged(IDC_ACCURACY, [this] { OnAccuracyChanged(); });
    OnClicked(IDC_DEFAULT, [this] { OnDefaultValue(); });
}

// This has to be called here, while the OnStop override and m_Previews still exist. From a base
// class destructor, a virtual call would no longer reach this class.
DlgChainMulti::~DlgChainMulti() { EndInDestructor(); }

void DlgChainMulti::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    const double accuracy = ini.Load(VtnString(u"m_Accuracy"), m_Accuracy, kFlags);
    // A stored value that is negative, not finite or too large is ignored and the member keeps its
    // default, so a stored -1 leaves 1e-5.
    if (std::isfinite(accuracy) && accuracy >= 0.0 && accuracy < 1e30)
        m_Accuracy = float(accuracy);
    const long sew = ini.Load(VtnString(u"m_Sew"), long(m_Sew), kFlags);
    // The value serves as a radio button index, so a number outside 0 to 2 falls back to 2, the
    // method that works from points.
    m_Sew = sew >= 0 && sew <= 2 ? int(sew) : 2;
    m_GroupInSet = ini.Load(VtnString(u"m_GroupInSet"), long(m_GroupInSet), kFlags) != 0;
    m_SizeMax = ini.Load(VtnString(u"m_SizeMax"), long(m_SizeMax), kFlags) != 0;
    const double size = ini.Load(VtnString(u"m_SizeMaxVal"), m_SizeMaxVal, kFlags);
    if (std::isfinite(size) && size >= 0.0 && size < 1e30)
        m_SizeMaxVal = float(size);
    m_ClosePoly2 = ini.Load(VtnString(u"m_ClosePoly2"), long(m_ClosePoly2), kFlags) != 0;
    m_AllFirst = ini.Load(VtnString(u"m_AllFirst"), long(m_AllFirst), kFlags) != 0;
    m_AllLast = ini.Load(VtnString(u"m_AllLast"), long(m_AllLast), kFlags) != 0;
    m_ClosePoly = ini.Load(VtnString(u"m_ClosePoly"), long(m_ClosePoly), kFlags) != 0;
}

// Called from OnOK alone, so Cancel leaves the stored settings as they were. The key names must
// stay the same as those in LoadSettings, or a value would silently return to its default.
void DlgChainMulti::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_Accuracy"), m_Accuracy, kFlags);
    ini.Save(VtnString(u"m_Sew"), m_Sew, kFlags);
    ini.Save(VtnString(u"m_GroupInSet"), m_GroupInSet, kFlags);
    ini.Save(VtnString(u"m_SizeMax"), m_SizeMax, kFlags);
    ini.Save(VtnString(u"m_SizeMaxVal"), m_SizeMaxVal, kFlags);
    ini.Save(VtnString(u"m_ClosePoly2"), m_ClosePoly2, kFlags);
    ini.Save(VtnString(u"m_AllFirst"), m_AllFirst, kFlags);
    ini.Save(VtnString(u"m_AllLast"), m_AllLast, kFlags);
    ini.Save(VtnString(u"m_ClosePoly"), m_ClosePoly, kFlags);
}

void DlgChainMulti::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_ACCURACY, m_Accuracy);
    dx.MinMax(m_Accuracy, 0.0f, 1e30f);
    // The radio members hold positions within their groups, in the order the buttons were added: 0
    // sews, 1 chains with new segments, 2 uses points. For the result type, 0 makes separate
    // polylines and 1 makes a set.
    dx.Radio(IDC_SEW, m_Sew);
    dx.Radio(IDC_MANY, m_GroupInSet);
    dx.Check(IDC_SIZE_MAX, m_SizeMax);
    dx.Text(IDC_SIZE_MAX_VAL, m_SizeMaxVal);
    dx.MinMax(m_SizeMaxVal, 0.0f, 1e30f);
    dx.Check(IDC_CLOSE_CHAINED, m_ClosePoly2);
    dx.Check(IDC_ALL_FIRST, m_AllFirst);
    dx.Check(IDC_ALL_LAST, m_AllLast);
    dx.Check(IDC_CLOSE_POINTS, m_ClosePoly);
}

bool DlgChainMulti::OnInitDialog()
{
    // Filling the edits can raise their change handlers. The flag keeps these from computing a
    // preview before the selection has been gathered.
    m_Computing = true;
    VtnDialog::OnInitDialog();
    m_Computing = false;
    // OnOK retires the components held in these two tables and does not look at the document's
    // selection again.
    m_Sets = m_Doc.m_SelSetMultiLine;
    m_Lines = m_Doc.m_SelMultiLine;
    m_Cloud = std::make_unique<GCloud>();
    m_PointCount = m_Doc.GetCloudFromSel(*m_Cloud, 0x18, 0.0f, 0, nullptr, nullptr) > 0 ? m_Cloud->GetNumber() : 0;
    // Exactly 10000 points pass without a question and 10001 ask. Cancel is the default button,
    // and choosing it replaces the gathered cloud with an empty one, so the dialog goes on with
    // the polylines alone.
    if (m_PointCount > 10000 &&
        VtnUi::MessageBox(Text(IdsLargeCloud), MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDCANCEL) {
        m_Cloud = std::make_unique<GCloud>();
        m_PointCount = 0;
    }
    m_NoPolylines = m_Sets.m_Count == 0 && m_Lines.m_Count == 0;
    // Without polylines, only the method that works from points has any input. The loaded choice
    // is overridden here, and the controls that need polylines are disabled further down.
    if (m_NoPolylines) {
        m_Sew = 2;
        m_AllFirst = m_AllLast = 0;
    }
    m_Computing = true;
    UpdateData(false);
    m_Computing = false;
    if (m_NoPolylines)
        for (int id : {int(IDC_CHAIN), int(IDC_SEW), int(IDC_ALL_FIRST), int(IDC_ALL_LAST)})
            EnableItem(id, false);
    // Adds up colour, point size and line width for Average. A set counts once however many
    // polylines it holds, and selected clouds and points do not count.
    auto add = [&](const DComp& c) {
        m_Sums[0] += c.m_Red;
        m_Sums[1] += c.m_Green;
        m_Sums[2] += c.m_Blue;
        m_Sums[3] += c.m_PointSize;
        m_Sums[4] += c.m_LineWidth;
        ++m_SumCount;
    };
    for (unsigned long i = 0; i < m_Sets.m_Count; ++i) {
        DSetMultiLine* set = m_Sets.GetAt(i);
        if (set->m_Lines)
            m_Sources += *set->m_Lines;
        add(*set);
    }
    for (unsigned long i = 0; i < m_Lines.m_Count; ++i) {
        DMultiLine* line = m_Lines.GetAt(i);
        // m_Sources collects pointers to polylines that the selected components still hold, not
        // copies of them.
        if (line->m_Entity)
            m_Sources.RecordNewElm_I(line->m_Entity);
        add(*line);
    }
    // The button shows only when the accuracy differs from the default. The small margin keeps a
    // rounding difference from counting as a change.
    ShowItem(IDC_DEFAULT, std::fabs(m_Accuracy - kDefaultAccuracy) > 1e-12f);
    ShowMethodControls();
    ComputePreview();
    return true;
}

void DlgChainMulti::OnMethod(int method)
{
    // The member is set first because ShowMethodControls reads m_Sew and not the radio buttons.
    m_Sew = method;
    ShowMethodControls();
    ComputePreview();
}

void DlgChainMulti::ShowMethodControls()
{
    const int method = m_Sew;
    // The method that works from points gives one polyline, so a choice between many polylines and
    // a set has no meaning there.
    for (int id : {int(IDC_RESULT_GROUP), int(IDC_MANY), int(IDC_ONE_SET)})
        ShowItem(id, method != 2);
    for (int id : {int(IDC_WHICH_POINTS), int(IDC_ALL_FIRST), int(IDC_ALL_LAST), int(IDC_CLOSE_POINTS)})
        ShowItem(id, method == 2);
    ShowItem(IDC_SIZE_MAX, method == 1);
    ShowItem(IDC_CLOSE_CHAINED, method == 1);
    ShowItem(IDC_SIZE_MAX_VAL, method == 1 && GetCheck(IDC_SIZE_MAX) != 0);
}

void DlgChainMulti::OnAccuracyChanged()
{
    // UpdateData(false) also changes this edit. Without the m_Computing test, the handler would
    // start a preview in the middle of filling the controls.
    if (!IsWindow() || m_Computing)
        return;
    double v = 0.0;
    // Text that is unreadable or negative leaves the last preview on show until the entry makes
    // sense again.
    if (!VtnUiNumberText::ParseReal(GetItemText(IDC_ACCURACY), v) || !std::isfinite(v) || v < 0.0)
        return;
    ShowItem(IDC_DEFAULT, std::fabs(v - kDefaultAccuracy) > 1e-12);
    // The preview uses the accuracy typed, so that OK keeps what was shown.
    ComputePreview();
}

void DlgChainMulti::OnDefaultValue()
{
    m_Accuracy = kDefaultAccuracy;
    // The edit's change handler is held off while the default is written. The single call to
    // ComputePreview below then reads the new value back.
    m_Computing = true;
    UpdateData(false);
    m_Computing = false;
    ShowItem(IDC_DEFAULT, false);
    ComputePreview();
}

// Runs before each new preview and at the end of the command. After OnOK the list is already
// empty, so the accepted components are not touched.
void DlgChainMulti::DeletePreviews()
{
    for (DComp* c : m_Previews)
        Discard(m_Doc, c);
    m_Previews.clear();
}

void DlgChainMulti::Average(DComp& comp) const
{
    // With no polyline selected there is nothing to divide by, and the component keeps its own
    // look. Otherwise each value is a plain mean: line widths 1 and 3 give 2.
    if (m_SumCount == 0)
        return;
    comp.SetColors(float(m_Sums[0] / m_SumCount), float(m_Sums[1] / m_SumCount), float(m_Sums[2] / m_SumCount));
    comp.m_PointSize = float(m_Sums[3] / m_SumCount);
    comp.m_LineWidth = float(m_Sums[4] / m_SumCount);
}

void DlgChainMulti::ComputePreview()
{
    if (m_Computing || !IsWindow())
        return;
    // Without polylines at least two points are needed. A cloud of one point opens the dialog but
    // gives no preview.
    if (m_Sets.m_Count == 0 && m_Lines.m_Count == 0 && m_PointCount <= 1)
        return;
    m_Computing = true;
    // When a field cannot be read the method returns before DeletePreviews, so the former preview
    // stays on show.
    if (!UpdateData(true)) {
        m_Computing = false;
        return;
    }
    EnableWindow(false);
    DeletePreviews();
    // An accuracy of 0 means the default here. OnOK makes the same replacement before saving, so
    // the stored value matches what was previewed.
    const float accuracy = m_Accuracy > 0.0f ? m_Accuracy : kDefaultAccuracy;
    // The lines after this block enable the window and clear m_Computing, so they rely on Guard
    // returning even when the chaining throws.
    CmdFailure::Guard([&] {
        const VtnString chained = VtnString::FromUtf8(Text(IdsChained).c_str());
        if (m_Sew == 2) {
            // A copy is used because end points are added below. Adding them to m_Cloud would make
            // them pile up from one preview to the next.
            GCloud points(*m_Cloud);
            for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
                const GMultiLine* l = m_Sources.GetAt(i);
                // An empty polyline has no first vertex, and GetNumber() - 1 would wrap round.
                if (l->GetNumber() == 0)
                    continue;
                if (m_AllFirst)
                    points.AddPointInMemory(GPointSimple(*l->GetVertex(0)));
                if (m_AllLast)
                    points.AddPointInMemory(GPointSimple(*l->GetVertex(l->GetNumber() - 1)));
            }
            std::unique_ptr<TableSimpleOf<GMultiLine>> lines(points.Chain(m_ClosePoly, accuracy, true, 2, 0.0f));
            if (lines && lines->m_Count > 0) {
                GMultiLine* first = lines->GetAt(0);
                // Only the first polyline is shown. The others are deleted by hand, and the first
                // is handed to the DMultiLine.
                for (unsigned long i = 1; i < lines->m_Count; ++i)
                    delete lines->GetAt(i);
                auto* comp = new DMultiLine(first);
                comp->SetName(chained.m_Wide);
                m_Previews.push_back(comp);
            } else if (lines) {
                lines->DeleteAll();
            }
        } else {
            // With the box clear, ChainSegment gets 0 as the maximum size, whatever the hidden
            // edit contains.
            std::unique_ptr<TableSimpleOf<GMultiLine>> lines(
                m_Sew == 1 ? GMultiLine::ChainSegment(m_Sources, m_ClosePoly2, m_SizeMax ? m_SizeMaxVal : 0.0f, accuracy)
                           : GMultiLine::Chain(m_Sources, accuracy));
            // A single result becomes a plain polyline whatever the result type says, since a set
            // of one would serve no purpose.
            if (lines && lines->m_Count == 1) {
                auto* comp = new DMultiLine(lines->GetAt(0));
                comp->SetName(chained.m_Wide);
                m_Previews.push_back(comp);
            } else if (lines && lines->m_Count > 1) {
                // release() hands the table with its polylines to the set, so the unique_ptr must
                // not free it as well.
                auto* set = new DSetMultiLine(lines.release());
                set->SetName(VtnString::FromUtf8(Text(IdsSetOfPolylines).c_str()).m_Wide);
                if (m_GroupInSet == 0) {
                    TableSimpleOf<DComp> made;
                    set->Explode(nullptr, &made, true, 0);
                    for (unsigned long i = 0; i < made.m_Count; ++i) {
                        char name[128];
                        // The parts are numbered from 1, so three of them end in 1, 2 and 3.
                        std::snprintf(name, sizeof name, "%s %d", Text(IdsChained).c_str(), int(i + 1));
                        made.GetAt(i)->SetName(VtnString::FromUtf8(name).m_Wide);
                        m_Previews.push_back(made.GetAt(i));
                    }
                } else {
                    m_Previews.push_back(set);
                }
            }
        }
    });
    for (DComp* c : m_Previews) {
        Average(*c);
        // The dashes mark the component as a preview. OnOK sets the factor back to 0 when it keeps
        // the component.
        c->m_StippleFactor = 1;
        c->m_StipplePattern = 0x00FF;
        // A component that already has a parent is not inserted a second time.
        if (!c->m_Parent)
            m_Doc.m_GroupTemp->Insert(c, 0);
    }
    EnableWindow(true);
    m_Doc.Invalidate(0);
    m_Computing = false;
}

void DlgChainMulti::OnOK()
{
    // If a field cannot be read the dialog stays open and nothing has changed yet.
    if (!UpdateData(true))
        return;
    if (m_Accuracy == 0.0f)
        m_Accuracy = kDefaultAccuracy;
    SaveSettings();
    {
        // The inner block closes the undo step before the redraw and before Stop deletes what is
        // left in the temporary group.
        UndoScope step(m_Doc);
        step.LargeBatch(m_Previews.size() + m_Sets.m_Count + m_Lines.m_Count);
        std::vector<DComp*> results;
        // The swap empties m_Previews. Otherwise DeletePreviews, which runs when the command
        // stops, would delete components that now belong to the document.
        results.swap(m_Previews);
        for (DComp* c : results) {
            // Each component leaves the temporary group before it is inserted again with undo.
            m_Doc.CompRemove(c, 0);
            if (dynamic_cast<DSetMultiLine*>(c))
                c->m_LineWidth = 1.0f;
            c->m_StippleFactor = 0;
            m_Doc.CompInsertUndo(c, 0, 0, 0);
        }
        // The method that works from points only reads the ends of the polylines, so the sources
        // stay in the document. The other two methods replace them.
        if (m_Sew != 2) {
            for (unsigned long i = 0; i < m_Sets.m_Count; ++i)
                m_Doc.CompMoveInTrash(m_Sets.GetAt(i), 0);
            for (unsigned long i = 0; i < m_Lines.m_Count; ++i)
                m_Doc.CompMoveInTrash(m_Lines.GetAt(i), 0);
        }
    }
    m_Doc.Invalidate(0);
    Stop();
}

namespace {

enum : int { ID_CHAIN_POLYLINES = 32902 };

void OnChainPolylines(WndChild& child)
{
    if (auto dialog = DlgChainMulti::Start(*child.GetTree())) {
        // From here the dialog deletes itself when it closes. The unique_ptr must let go of it, or
        // it would be destroyed as soon as this function returns.
        dialog->DeleteOnClose();
        dialog.release();
    }
}

void OnUpdateChainPolylines(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelSetMultiLine.m_Count > 0 || doc.m_SelMultiLine.m_Count > 0 || doc.m_SelCloud.m_Count > 0 ||
              doc.m_SelPoint.m_Count >= 2);
}

// The constructor of this static object ties the two functions to the command number at program
// start. Nothing calls them by name.
const CommandRegistration s_ChainPolylines(ID_CHAIN_POLYLINES, &OnChainPolylines, &OnUpdateChainPolylines);

}  // namespace

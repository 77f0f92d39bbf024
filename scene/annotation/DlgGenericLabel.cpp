/*
 * Runs a label dialog whose row table drives everything: the controls built, the values filled in
 * and what OK writes out. Rows come either from AddInfo copies or from an edited label's own
 * table, and m_Label tells the two modes apart from construction to destruction. Controls are
 * declared once before the window opens, then filled while change handling is held off. After
 * that, edits to a reference or tolerance recompute the deviations, and OK either builds and
 * numbers a label or updates the existing rows. The label list built from the document tree has to
 * be sorted, because the free number search relies on that order.
 */
#include "scene/annotation/DlgGenericLabel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/ui/VtnDataExchange.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

// Passed to both Load and Save, so the remembered tolerances are read from the same place they
// were written to.
constexpr unsigned long kProfile = 5;
// The static texts, which nothing addresses.
enum { IdTextTolMin = 9001, IdTextTolMax, IdTextComment, IdTextTitle, IdTextMeasure, IdTextReference, IdTextDeviation };

// Five decimals, so 12.5 gives "12.50000"; snprintf cuts longer text to fit the buffer.
std::string Format5(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", value);
    return text;
}

}  // namespace

DlgGenericLabel::DlgGenericLabel(const GPointDouble& anchor, LabelType type, DCompTree* doc, DGroup* attached)
    : VtnDialog(IDD, "Create / Edit Label"),
      CmdNonMod(doc),
      CIniFile(VtnString(u"DlgGenericLabel")),
      m_Label(nullptr),
      m_Anchor(anchor),
      m_LabelType(type),
      m_TolMin(0),
      m_TolMax(0),
      m_Attached(attached),
      m_Created(nullptr),
      m_RowsDeclared(false),
      m_Initialising(false)
{
    TemplateSize(304, 112);
    // A new label starts with the tolerances stored by the last OK on a new label, or 0 when none
    // are stored.
    m_TolMin = static_cast<float>(Load(VtnString(u"m_TolMin"), 0.0f, kProfile));
    m_TolMax = static_cast<float>(Load(VtnString(u"m_TolMax"), 0.0f, kProfile));
}

// A null label leaves m_Label null, so the dialog then acts as for a new label, at the origin and
// with the default type.
DlgGenericLabel::DlgGenericLabel(DLabel* label, DCompTree* doc)
    : VtnDialog(IDD, "Create / Edit Label"),
      CmdNonMod(doc),
      CIniFile(VtnString(u"DlgGenericLabel")),
      m_Label(label),
      m_Anchor(0, 0, 0),
      m_LabelType(LABELTYPE_DEFAULT),
      m_TolMin(label ? label->m_TolMin : 0.0f),
      m_TolMax(label ? label->m_TolMax : 0.0f),
      m_Attached(nullptr),
      m_Created(nullptr),
      m_RowsDeclared(false),
      m_Initialising(false)
{
    TemplateSize(304, 112);
    if (label) {
        m_Comment = label->m_Text.ToUtf8();
        // These rows still belong to the label: OnOK writes through them and the destructor must
        // not delete them.
        m_Infos = label->m_Infos;
    }
}

DlgGenericLabel::~DlgGenericLabel()
{
    if (IsWindow())
        DestroyWindow();
    // Without m_Label the rows are the copies made by AddInfo and are owned here. OnOK passes
    // their values, not the row pointers, to the new label, so deleting them does not touch it.
    if (!m_Label) {
        for (unsigned long i = 0; i < m_Infos.m_Count; ++i)
            delete m_Infos.GetAt(i);
    }
    m_Infos.Clear();
    // A group never handed to a label stays the caller's.
}

void DlgGenericLabel::AddInfo(const LabelInfo& row)
{
    m_Infos.RecordNewElm_I(new LabelInfo(row));
}

// Both DoModal and Execute come through here, and the flag keeps a second opening from adding
// every control twice. Rows must be in m_Infos by now, since controls and handlers are made only
// for the current count.
void DlgGenericLabel::DeclareRows()
{
    if (m_RowsDeclared)
        return;
    m_RowsDeclared = true;
    AddLabel(IdTextTolMin, "Tolerance Min");
    AddEdit(IdTolMin, VtnStyleSameRow);
    AddEdit(IdTolMax, VtnStyleSameRow);
    AddLabel(IdTextTolMax, "Tolerance Max", VtnStyleSameRow);
    AddLabel(IdTextComment, "Comment");
    AddEdit(IdComment, VtnStyleSameRow | VtnStyleGrow);
    AddGroupBox(IdGroup, "Element to add to the label");
    AddLabel(IdTextTitle, "Title", 0, IdGroup);
    AddLabel(IdTextMeasure, "Measure", VtnStyleSameRow, IdGroup);
    AddLabel(IdTextReference, "Reference", VtnStyleSameRow, IdGroup);
    AddLabel(IdTextDeviation, "Deviation", VtnStyleSameRow, IdGroup);
    // One colour per declared row; OnRowChange indexes this by row number.
    m_DevColours.assign(static_cast<size_t>(RowCount()), kBlack);
    for (int i = 0; i < RowCount(); ++i) {
        AddCheckBox(CheckId(i), m_Infos.GetAt(static_cast<unsigned long>(i))->GetTitle().ToUtf8(), VtnStyleMultiLine,
                    IdGroup);
        // The three value fields start hidden and appear through OnRowCheck once the row is
        // ticked.
        AddEdit(MeasureId(i), VtnStyleReadOnly | VtnStyleHidden | VtnStyleSameRow, IdGroup);
        AddEdit(ReferenceId(i), VtnStyleHidden | VtnStyleSameRow, IdGroup);
        AddEdit(DeviationId(i), VtnStyleReadOnly | VtnStyleHidden | VtnStyleSameRow, IdGroup);
        // Every row reacts, however many there are.
        OnClicked(CheckId(i), [this] { OnRowCheck(); });
        // The id is copied into the handler, as the loop variable is gone by the time the handler
        // runs.
        const int ref = ReferenceId(i);
        OnChanged(ref, [this, ref] { OnRowChange(ref); });
    }
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnChanged(IdTolMin, [this] { OnTolChange(); });
    OnChanged(IdTolMax, [this] { OnTolChange(); });
}

int DlgGenericLabel::DoModal()
{
    DeclareRows();
    return VtnDialog::DoModal();
}

bool DlgGenericLabel::Execute()
{
    DeclareRows();
    return Create();
}

// The object deletes itself, so it must have been created with new, and the caller must not use it
// afterwards. The destructor closes a window that is still open.
void DlgGenericLabel::StopCommand()
{
    delete this;
}

bool DlgGenericLabel::OnInitDialog()
{
    // Filling the edits must not read them back half filled.
    m_Initialising = true;
    VtnDialog::OnInitDialog();
    for (int i = 0; i < RowCount(); ++i) {
        const LabelInfo* row = m_Infos.GetAt(static_cast<unsigned long>(i));
        SetItemText(MeasureId(i), Format5(row->m_Meas));
        // A new label has no reference yet, so it is shown as 0 and the deviation is 0 minus the
        // measure: 12.5 gives -12.50000. An edited row with reference 10 and measure 12.5 gives
        // -2.50000.
        SetItemText(ReferenceId(i), m_Label ? Format5(row->m_Ref) : std::string("0"));
        SetItemText(DeviationId(i), Format5(m_Label ? row->m_Ref - row->m_Meas : -row->m_Meas));
        if (m_Label && row->m_Shown) {
            SetCheck(CheckId(i), 1);
            OnRowCheck();
        }
    }
    m_Initialising = false;
    return true;
}

// Covers only the tolerances and the comment; the row fields are read one by one with GetItemText.
void DlgGenericLabel::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IdTolMin, m_TolMin);
    dx.Text(IdTolMax, m_TolMax);
    dx.Text(IdComment, m_Comment);
}

void DlgGenericLabel::OnRowCheck()
{
    for (int i = 0; i < RowCount(); ++i) {
        const bool shown = GetCheck(CheckId(i)) == 1;
        ShowItem(MeasureId(i), shown);
        ShowItem(ReferenceId(i), shown);
        ShowItem(DeviationId(i), shown);
    }
}

// Trailing text is ignored, so "12.5 mm" gives 12.5, while "-" or an empty string converts nothing
// and gives 0.
double DlgGenericLabel::ReadNumber(const std::string& text)
{
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    return end == start ? 0.0 : value;
}

void DlgGenericLabel::OnRowChange(int id)
{
    // Only reference ids pass, because 10000 is a multiple of 4: row 3 has reference 10014, and
    // 10012 % 4 is 0, while its measure 10013 leaves 3.
    if ((id - 2) % 4 != 0 || m_Initialising || !IsWindow())
        return;
    // Read while the user types: a half-typed tolerance ("-") counts as its
    // leading number here; the number check with its message is OK's.
    m_TolMin = static_cast<float>(ReadNumber(GetItemText(IdTolMin)));
    m_TolMax = static_cast<float>(ReadNumber(GetItemText(IdTolMax)));
    m_Comment = GetItemText(IdComment);
    for (int i = 0; i < RowCount(); ++i) {
        // A row added after the controls were declared has none; stopping here also keeps the
        // index within m_DevColours.
        if (!HasControl(MeasureId(i)) || !HasControl(ReferenceId(i)) || !HasControl(DeviationId(i)))
            break;
        // Taken from the displayed text, hence rounded to five decimals; OnOK uses the row's
        // stored measure instead.
        const double measured = ReadNumber(GetItemText(MeasureId(i)));
        const double reference = ReadNumber(GetItemText(ReferenceId(i)));
        const double deviation = reference - measured;
        char text[64];
        std::snprintf(text, sizeof text, "%3f", deviation);
        SetItemText(DeviationId(i), text);
        // The limits themselves are inside the band. With tolerances -0.5 and 0.5 and a measure of
        // 12.5, reference 12 gives -0.5 and stays black, while 10 gives -2.5 and turns red.
        const bool out = deviation < m_TolMin || deviation > m_TolMax;
        m_DevColours[static_cast<size_t>(i)] = out ? kRed : kBlack;
        SetItemTextColour(DeviationId(i), out ? 0xFF0000 : 0x000000);
    }
}

// Passes reference ids because OnRowChange ignores any other; with no rows nothing is read.
void DlgGenericLabel::OnTolChange()
{
    for (int i = 0; i < RowCount(); ++i)
        OnRowChange(ReferenceId(i));
}

// Black also for a row out of range, which includes every row before the controls are declared.
uint32_t DlgGenericLabel::DeviationColour(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_DevColours.size() ? m_DevColours[static_cast<size_t>(row)]
                                                                       : kBlack;
}

void DlgGenericLabel::OnOK()
{
    // Must come first: it brings the tolerances and comment up to date through DoDataExchange, and
    // everything below uses those members.
    UpdateData(true);
    DLabel* label = m_Label;
    const bool created = !label;
    if (created) {
        label = new DLabel(m_Anchor, m_TolMax, m_TolMin);
        TableSimpleOf<DLabel> labels;
        // The new label is not in the tree yet, so its own number cannot count as taken. Without a
        // document the list is empty and the number is 1.
        MakeLabList(2, 3, labels, m_Document);
        label->m_Number = NextFreeNumber(labels);
        label->m_LabelType = m_LabelType;
        // Stored for new labels only, so editing an existing one leaves the remembered defaults
        // alone.
        Save(VtnString(u"m_TolMin"), m_TolMin, kProfile);
        Save(VtnString(u"m_TolMax"), m_TolMax, kProfile);
    }
    for (int i = 0; i < RowCount(); ++i) {
        const double reference = ReadNumber(GetItemText(ReferenceId(i)));
        const bool checked = GetCheck(CheckId(i)) == 1;
        LabelInfo* row = m_Infos.GetAt(static_cast<unsigned long>(i));
        if (!created) {
            // An unticked row is only hidden; its earlier reference, deviation and tolerances stay
            // as they were.
            if (!checked) {
                row->m_Shown = 0;
                continue;
            }
            row->m_Ref = reference;
            row->m_Dev = reference - row->m_Meas;
            row->m_TolMax = m_TolMax;
            row->m_TolMin = m_TolMin;
            row->m_Shown = 1;
            continue;
        }
        // Unticked rows are added too, marked as not shown, so they can be ticked when the label
        // is edited later. A negative index means there is no row to mark.
        const int index =
            label->AddInfo(row->m_Type, reference, row->m_Meas, m_TolMax, m_TolMin, DLabel::ComputeDeviation);
        if (index >= 0)
            label->m_Infos.GetAt(static_cast<unsigned long>(index))->m_Shown = checked ? 1 : 0;
    }
    label->m_Text = VtnString::FromUtf8(m_Comment.c_str());
    label->m_TolMax = m_TolMax;
    label->m_TolMin = m_TolMin;
    if (created && m_Attached) {
        label->SetAttached(m_Attached);
        // The label has taken the group over; clearing the pointer keeps a later OnCancel from
        // deleting it.
        m_Attached = nullptr;
    }
    if (label->m_Infos.m_Count > 0) {
        if (m_Document)
            m_Document->CompInsertUndo(label, 0, m_Document->m_GroupContour, 1, 0);
        if (created)
            m_Created = label;
    } else if (created) {
        // A new label with nothing to show is not kept; an edited one that
        // the document holds is left as it is.
        delete label;
    }
    VtnDialog::OnOK();
}

void DlgGenericLabel::OnCancel()
{
    // Until a label takes the group, cancelling disposes of it here.
    if (m_Attached) {
        delete m_Attached;
        m_Attached = nullptr;
    }
    VtnDialog::OnCancel();
}

// Walks the tree breadth first and fills out with pointers to labels the document still holds; the
// list does not own them.
void DlgGenericLabel::MakeLabList(int visibility, int selection, TableSimpleOf<DLabel>& out, DCompTree* doc)
{
    out.Clear();
    if (!doc || !doc->m_Root)
        return;
    std::vector<DLabel*> found;
    std::deque<DGroup*> groups{doc->m_Root};
    while (!groups.empty()) {
        DGroup* group = groups.front();
        groups.pop_front();
        // Skipping the group here leaves out everything nested below it as well.
        if (group == doc->m_GroupTrash)
            continue;
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
            DComp* comp = group->m_Children.GetAt(i);
            if (DGroup* sub = dynamic_cast<DGroup*>(comp)) {
                // When only visible labels are wanted, a hidden group is not entered at all. For
                // the other values hidden groups are searched too, and GetCrit decides on each
                // label.
                if (visibility != 1 || sub->IsVisible(doc->m_CurScene))
                    groups.push_back(sub);
            } else if (DLabel* label = dynamic_cast<DLabel*>(comp)) {
                if (label->GetCrit(visibility, selection, 1))
                    found.push_back(label);
            }
        }
    }
    // Ascending order is what NextFreeNumber needs; labels with equal numbers keep the order in
    // which they were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const DLabel* a, const DLabel* b) { return a->m_Number < b->m_Number; });
    for (DLabel* label : found)
        out.RecordNewElm_I(label);
}

// Walks up while the numbers follow on, and stops at the first gap. For 1, 2, 2, 4 the candidate
// goes to 2, then 3, the second 2 is passed over as smaller, and 4 ends the search with 3. Numbers
// below 1 are passed over the same way, and an empty list gives 1.
int DlgGenericLabel::NextFreeNumber(TableSimpleOf<DLabel>& labels)
{
    int n = 1;
    for (unsigned long i = 0; i < labels.m_Count; ++i) {
        const int k = labels.GetAt(i)->m_Number;
        if (k < n)
            continue;
        if (k > n)
            break;
        ++n;
    }
    return n;
}

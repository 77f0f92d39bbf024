/*
 * Cuts a mesh by sections placed along a selected polyline, as a modeless command with preview.
 * Start checks the selection, picks or builds the mesh and opens the dialog; the controls then
 * feed the settings members through DoDataExchange. ComputeSections turns those members into
 * m_Sections, m_Marks and m_Pieces, which OnPreView shows in the temporary group and OnOK moves
 * into the document under one undo scope. m_Previewed tells whether the shown results still match
 * the controls, so a change of a setting goes through ClearPreview first. Pointers held in the
 * result members are deleted by DeleteResults, so code that hands them to the document must empty
 * the members beforehand.
 */
#include "app/commands/sections/DlgSectionsOnCurve.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnString.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"SectionsAlongPolyline";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

// The first three texts are printf formats that take exactly one double, filled in by Named; the
// last takes no argument and is loaded through Text alone. A changed text must keep that split.
const CmdTextEntry kTexts[] = {
    {DlgSectionsOnCurve::IdsPointWithDistance, "Point with distance %.2lf"},
    {DlgSectionsOnCurve::IdsSectionWithDistance, "Section with distance %.2lf"},
    {DlgSectionsOnCurve::IdsNormalWithDistance, "Normal with distance %.2lf"},
    {DlgSectionsOnCurve::IdsPieces, "Polyline Pieces"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Builds a component name from a format text and a distance: a section at 12.5 becomes "Section
// with distance 12.50". snprintf cuts a longer text at 127 characters instead of overrunning the
// buffer.
VtnString Named(int id, double d)
{
    char name[128];
    std::snprintf(name, sizeof name, Text(id).c_str(), d);
    return VtnString::FromUtf8(name);
}

// Takes a component out of the tree before freeing it, so the tree is not left with a pointer to
// deleted memory. Null is accepted, which lets DeleteResults pass m_Pieces without a test.
void Discard(DCompTree& doc, DComp* comp)
{
    if (!comp)
        return;
    doc.CompRemove(comp, 0);
    delete comp;
}

// Characters that can begin a number. The exponent letter is left out on purpose of the scan: it
// counts only inside a run already begun, so "e5" reads as 5 while "1e5" reads as 100000.
bool NumberChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

}  // namespace

// Splits free text into numbers, with every other character acting as a separator: "12; -3.5 +4"
// gives 12, -3.5 and 4. A comma separates too, so "1,5" gives two values, 1 and 5. Order and
// duplicates are kept, and an empty text gives an empty list with a true result. On false, out may
// already hold the values read before the bad one.
bool DlgSectionsOnCurve::ReadDistances(const std::string& text, std::vector<double>& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (!NumberChar(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && (NumberChar(text[end]) || text[end] == 'e' || text[end] == 'E'))
            ++end;
        // The run's longest leading part that forms a number; a leading '+'
        // is a sign from_chars does not take.
        const char* first = text.data() + i;
        const char* last = text.data() + end;
        if (first < last && *first == '+')
            ++first;
        double value = 0.0;
        const auto r = std::from_chars(first, last, value);
        if (r.ec == std::errc::result_out_of_range || !std::isfinite(value))
            return false;
        // A run with no readable number, such as a lone "-", still yields an entry, with the value
        // 0.
        if (r.ec != std::errc())
            value = 0.0;
        out.push_back(value);
        // Continues after the whole run, not after the part that was parsed: "1-2" gives 1 only,
        // and the "-2" is dropped.
        i = end;
    }
    return true;
}

// Returns null, with no dialog opened, unless exactly one polyline with an entity is selected
// together with at least one mesh or surface set. The path and a mesh used directly stay owned by
// the document; only a mesh merged here belongs to the dialog.
std::unique_ptr<DlgSectionsOnCurve> DlgSectionsOnCurve::Start(DCompTree& doc)
{
    if (doc.m_SelMultiLine.m_Count != 1 || (doc.m_SelPoly.m_Count == 0 && doc.m_SelSurf.m_Count == 0))
        return nullptr;
    DMultiLine* path = doc.m_SelMultiLine.GetAt(0);
    if (!path->m_Entity)
        return nullptr;
    auto dialog = std::make_unique<DlgSectionsOnCurve>(doc);
    dialog->m_Path = path;
    // A single selected mesh is cut in place without a copy, so m_OwnsMesh stays unset and OnStop
    // leaves it alone.
    if (doc.m_SelPoly.m_Count == 1 && doc.m_SelSurf.m_Count == 0 && doc.m_SelPoly.GetAt(0)->m_Entity) {
        dialog->m_Mesh = doc.m_SelPoly.GetAt(0)->m_Entity;
    } else {
        TableSimpleOf<GPolyhedron> single;
        if (doc.m_SelSurf.m_Count == 1 && doc.m_SelSurf.GetAt(0)->m_Entity)
            single = doc.m_SelSurf.GetAt(0)->m_Entity->GetPolyTable(0);
        if (single.m_Count == 1) {
            dialog->m_Mesh = single.GetAt(0);
        } else {
            // When there is no single mesh to use directly, one compound is built. The selected
            // meshes are copied first, so the merge works on duplicates and not on the document's
            // own objects.
            TableSimpleOf<GPolyhedron> copies;
            for (unsigned long i = doc.m_SelPoly.m_Count; i-- > 0;)
                if (GPolyhedron* mesh = doc.m_SelPoly.GetAt(i)->m_Entity)
                    copies.RecordNewElm_I(new GPolyhedron(*mesh));
            for (unsigned long i = doc.m_SelSurf.m_Count; i-- > 0;)
                if (GSurf* surf = doc.m_SelSurf.GetAt(i)->m_Entity)
                    copies += surf->GetPolyTable(1);
            auto* merged = new GPolyhedron();
            merged->AddCompound(copies, 0, nullptr);
            dialog->m_Mesh = merged;
            // Must be set together with the merged mesh, because OnStop decides by this flag
            // whether to delete it.
            dialog->m_OwnsMesh = true;
        }
    }
    path->m_ArrowCount = 3;
    path->m_ArrowPosition = 0.5f;
    path->DeleteDisplayList();
    double diagonal = 0.0;
    GPointDouble lo, hi;
    if (dialog->m_Mesh->GetBoundingBox(lo, hi, 1) == 0)
        diagonal = std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) + (hi.z - lo.z) * (hi.z - lo.z));
    // Normal marks are one hundredth of the mesh's box diagonal long, so they suit its size: a 30
    // by 40 by 0 box has a diagonal of 50 and gives marks of 0.5. Without a usable box the length
    // is 1, which avoids marks of zero length.
    dialog->m_MarkLength = diagonal > 0.0 ? diagonal / 100.0 : 1.0;
    dialog->Create();
    dialog->ShowWindow(true);
    doc.Invalidate(0);
    return dialog;
}

DlgSectionsOnCurve::DlgSectionsOnCurve(DCompTree& doc)
    : CmdModelessDialog(IDD, "Sections along curve", &doc), m_Doc(doc)
{
    // The settings are loaded before any control is created, so the members already hold the
    // stored values when the dialog first fills its controls.
    LoadSettings();
    AddGroupBox(IDC_WHERE_GROUP, "Where should we make sections ?");
    // The style VtnStyleGroup marks the first button of a radio group. DoDataExchange passes that
    // first button and stores the index within the group, so the order of creation defines the
    // values: here 0 is regular spacing and 1 is the list.
    AddRadio(IDC_REGULAR, "Regular space (curvilinear distance)", VtnStyleGroup, IDC_WHERE_GROUP);
    AddRadio(IDC_LIST, "List of distances from first point", VtnStyleSameRow, IDC_WHERE_GROUP);
    AddEdit(IDC_STEP, 0, IDC_WHERE_GROUP);
    AddEdit(IDC_LIST_DIST, VtnStyleSameRow | VtnStyleGrow, IDC_WHERE_GROUP);
    AddGroupBox(IDC_FIRST_GROUP, "First section", 0, IDC_WHERE_GROUP);
    AddRadio(IDC_ON_ORIGIN, "On origin (first point)", VtnStyleGroup, IDC_FIRST_GROUP);
    AddRadio(IDC_OFFSET_START, "Offset from first point", 0, IDC_FIRST_GROUP);
    AddEdit(IDC_START_VALUE, VtnStyleSameRow, IDC_FIRST_GROUP);
    AddButton(IDC_REVERSE, "Reverse Polyline", 0, IDC_WHERE_GROUP);
    AddGroupBox(IDC_MARK_GROUP, "Make a mark on the curve");
    AddRadio(IDC_MARK_POINTS, "Points on curve", VtnStyleGroup, IDC_MARK_GROUP);
    AddRadio(IDC_MARK_NORMALS, "Vector normal to sections", 0, IDC_MARK_GROUP);
    AddRadio(IDC_MARK_NOTHING, "Nothing", 0, IDC_MARK_GROUP);
    AddCheckBox(IDC_EXTRACT_POLYLINE, "Cut the input curve into small pieces", 0, IDC_MARK_GROUP);
    AddGroupBox(IDC_DELETE_GROUP, "Delete particular sections");
    AddCheckBox(IDC_DELETE_CLOSE, "Delete closed contours less than", 0, IDC_DELETE_GROUP);
    AddEdit(IDC_MINI_CLOSED, VtnStyleSameRow, IDC_DELETE_GROUP);
    AddLabel(3104, "points", VtnStyleSameRow, IDC_DELETE_GROUP);
    AddCheckBox(IDC_DELETE_OPEN, "Delete opened contours less than", 0, IDC_DELETE_GROUP);
    AddEdit(IDC_MINI_UNCLOSED, VtnStyleSameRow, IDC_DELETE_GROUP);
    AddLabel(3105, "points", VtnStyleSameRow, IDC_DELETE_GROUP);
    AddCheckBox(IDC_DELETE_FAR, "Remove points distant of more than", 0, IDC_DELETE_GROUP);
    AddEdit(IDC_DIST_MAX, VtnStyleSameRow, IDC_DELETE_GROUP);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "PreView", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    // ClearPreview comes first in these handlers, since the results on screen no longer match the
    // controls; the second call then adapts the visible or enabled items.
    OnClicked(IDC_REGULAR, [this] { ClearPreview(); OnPositionMode(); });
    OnClicked(IDC_LIST, [this] { ClearPreview(); OnPositionMode(); });
    OnClicked(IDC_ON_ORIGIN, [this] { ClearPreview(); OnStart(0); });
    OnClicked(IDC_OFFSET_START, [this] { ClearPreview(); OnStart(1); });
    for (int id : {int(IDC_DELETE_CLOSE), int(IDC_DELETE_OPEN), int(IDC_DELETE_FAR)})
        OnClicked(id, [this] { ClearPreview(); OnDeleteChecks(); });
    // These two handlers do not clear the preview here: OnReverse does so itself, and OnPreView
    // relies on m_Previewed to skip a needless recomputation.
    OnClicked(IDC_REVERSE, [this] { OnReverse(); });
    OnClicked(IDC_PREVIEW, [this] { OnPreView(); });
    for (int id : {int(IDC_MARK_POINTS), int(IDC_MARK_NORMALS), int(IDC_MARK_NOTHING), int(IDC_EXTRACT_POLYLINE)})
        OnClicked(id, [this] { ClearPreview(); });
    for (int id : {int(IDC_STEP), int(IDC_START_VALUE), int(IDC_MINI_CLOSED), int(IDC_MINI_UNCLOSED),
                   int(IDC_LIST_DIST), int(IDC_DIST_MAX)})
        OnChanged(id, [this] { ClearPreview(); });
}

// The call is made here and not left to a base destructor, because virtual calls no longer reach
// this class's overrides, such as OnStop, once its own destructor has finished.
DlgSectionsOnCurve::~DlgSectionsOnCurve() { EndInDestructor(); }

// Each member's current value serves as the default for a missing key, and stored values are
// brought back into range, since the settings can hold anything. Flags become 0 or 1, negative
// counts become 0, and distances that are not finite return to their defaults.
void DlgSectionsOnCurve::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    auto flag = [&](const char16_t* key, int& v) { v = ini.Load(VtnString(key), long(v), kFlags) != 0; };
    auto count = [&](const char16_t* key, long& v) {
        v = ini.Load(VtnString(key), v, kFlags);
        if (v < 0)
            v = 0;
    };
    m_TypeRange = ini.Load(VtnString(u"m_TypeRange"), long(m_TypeRange), kFlags) == 1 ? 1 : 0;
    m_Start = ini.Load(VtnString(u"m_Start"), long(m_Start), kFlags) == 1 ? 1 : 0;
    m_Pas = ini.Load(VtnString(u"Pas"), m_Pas, kFlags);
    if (!std::isfinite(m_Pas))
        m_Pas = 1.0;
    m_StartValue = ini.Load(VtnString(u"m_StartValue"), m_StartValue, kFlags);
    if (!std::isfinite(m_StartValue))
        m_StartValue = 0.0;
    m_ListDist = ini.Load(VtnString(u"m_ListDist"), u"", kFlags).ToUtf8();
    const long representation = ini.Load(VtnString(u"m_Representation"), long(m_Representation), kFlags);
    // Marks have three modes, 0 points, 1 normals and 2 nothing; a stored 7, for example, falls
    // back to 2.
    m_Representation = representation >= 0 && representation <= 2 ? int(representation) : 2;
    flag(u"ExtractPolyline", m_ExtractPolyline);
    flag(u"DeleteClose", m_DeleteClose);
    count(u"MiniClosed", m_MiniClosed);
    flag(u"DeleteOpen", m_DeleteOpen);
    count(u"MiniUnClosed", m_MiniUnClosed);
    flag(u"DeleteFarAway", m_DeleteFarAway);
    count(u"DistMax", m_DistMax);
}

// Writes the same keys that LoadSettings reads, so a key must be changed in both. It is called
// from OnOK, so a cancelled dialog keeps the earlier settings.
void DlgSectionsOnCurve::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_TypeRange"), m_TypeRange, kFlags);
    ini.Save(VtnString(u"m_Start"), m_Start, kFlags);
    ini.Save(VtnString(u"Pas"), m_Pas, kFlags);
    ini.Save(VtnString(u"m_StartValue"), m_StartValue, kFlags);
    ini.Save(VtnString(u"m_ListDist"), VtnString::FromUtf8(m_ListDist.c_str()).m_Wide, kFlags);
    ini.Save(VtnString(u"m_Representation"), m_Representation, kFlags);
    ini.Save(VtnString(u"ExtractPolyline"), m_ExtractPolyline, kFlags);
    ini.Save(VtnString(u"DeleteClose"), m_DeleteClose, kFlags);
    ini.Save(VtnString(u"MiniClosed"), int(m_MiniClosed), kFlags);
    ini.Save(VtnString(u"DeleteOpen"), m_DeleteOpen, kFlags);
    ini.Save(VtnString(u"MiniUnClosed"), int(m_MiniUnClosed), kFlags);
    ini.Save(VtnString(u"DeleteFarAway"), m_DeleteFarAway, kFlags);
    ini.Save(VtnString(u"DistMax"), int(m_DistMax), kFlags);
}

void DlgSectionsOnCurve::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_REGULAR, m_TypeRange);
    dx.Radio(IDC_ON_ORIGIN, m_Start);
    dx.Text(IDC_STEP, m_Pas);
    dx.Text(IDC_START_VALUE, m_StartValue);
    dx.Text(IDC_LIST_DIST, m_ListDist);
    // The list is parsed once here only to refuse an overflowing value such as 1e999 while the
    // user can still correct it. This happens in regular mode as well, and ComputeSections parses
    // the text again for its own use.
    if (dx.IsSaving()) {
        std::vector<double> distances;
        if (!ReadDistances(m_ListDist, distances))
            dx.Fail("The list of distances holds a number out of range.");
    }
    dx.Radio(IDC_MARK_POINTS, m_Representation);
    dx.Check(IDC_EXTRACT_POLYLINE, m_ExtractPolyline);
    dx.Check(IDC_DELETE_CLOSE, m_DeleteClose);
    dx.Text(IDC_MINI_CLOSED, m_MiniClosed);
    // The upper limit of 1000000000 fits in a 32-bit int, which SaveSettings needs because it
    // casts these counts to int.
    dx.MinMax(m_MiniClosed, 0L, 1000000000L);
    dx.Check(IDC_DELETE_OPEN, m_DeleteOpen);
    dx.Text(IDC_MINI_UNCLOSED, m_MiniUnClosed);
    dx.MinMax(m_MiniUnClosed, 0L, 1000000000L);
    dx.Check(IDC_DELETE_FAR, m_DeleteFarAway);
    dx.Text(IDC_DIST_MAX, m_DistMax);
    dx.MinMax(m_DistMax, 0L, 1000000000L);
}

bool DlgSectionsOnCurve::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    DeleteResults();
    m_Previewed = false;
    // Both calls read the state from the controls and not from the members, so the controls must
    // hold the loaded settings by this point.
    OnPositionMode();
    OnDeleteChecks();
    UpdateData(true);
    return true;
}

// Does nothing unless a preview is up, so ordinary typing neither deletes results nor reads the
// controls. Otherwise it drops the results and rereads the members, and the next preview or OK
// computes afresh.
void DlgSectionsOnCurve::ClearPreview()
{
    if (!m_Previewed)
        return;
    DeleteResults();
    m_Previewed = false;
    UpdateData(true);
    m_Doc.Invalidate(0);
}

void DlgSectionsOnCurve::OnPositionMode()
{
    m_TypeRange = GetCheckedRadioButton(IDC_REGULAR) == IDC_LIST ? 1 : 0;
    const bool regular = m_TypeRange == 0;
    for (int id : {int(IDC_FIRST_GROUP), int(IDC_OFFSET_START), int(IDC_ON_ORIGIN), int(IDC_STEP)})
        ShowItem(id, regular);
    // The offset field needs both conditions, regular spacing and the offset start, so m_Start
    // must be current when this runs; OnStart keeps it so between data exchanges.
    ShowItem(IDC_START_VALUE, regular && m_Start == 1);
    ShowItem(IDC_LIST_DIST, !regular);
}

void DlgSectionsOnCurve::OnStart(int start)
{
    m_Start = start;
    ShowItem(IDC_START_VALUE, start == 1);
}

void DlgSectionsOnCurve::OnDeleteChecks()
{
    EnableItem(IDC_MINI_CLOSED, GetCheck(IDC_DELETE_CLOSE) != 0);
    EnableItem(IDC_MINI_UNCLOSED, GetCheck(IDC_DELETE_OPEN) != 0);
    EnableItem(IDC_DIST_MAX, GetCheck(IDC_DELETE_FAR) != 0);
}

// Changes the document's own polyline, not a copy, and at once, so distances then count from the
// other end. The preview is cleared first because it was computed for the old direction, and the
// display list is dropped so that the path is redrawn.
void DlgSectionsOnCurve::OnReverse()
{
    ClearPreview();
    if (m_Path && m_Path->m_Entity) {
        m_Path->m_Entity->Reverse();
        m_Path->DeleteDisplayList();
        m_Doc.Invalidate(0);
    }
}

// Frees the stored results, previewed or not, and leaves the members empty so that a second call
// is harmless.
void DlgSectionsOnCurve::DeleteResults()
{
    for (DSetMultiLine* set : m_Sections)
        Discard(m_Doc, set);
    m_Sections.clear();
    for (DComp* mark : m_Marks)
        Discard(m_Doc, mark);
    m_Marks.clear();
    Discard(m_Doc, m_Pieces);
    m_Pieces = nullptr;
    // Runs after the members are emptied, so previewed results have already left the group and are
    // not deleted twice. Whatever else the temporary group still holds is deleted as well, last
    // child first; the loop ends because each removal shortens the list.
    DGroup* temp = m_Doc.m_GroupTemp;
    while (temp && temp->m_Children.m_Count > 0)
        Discard(m_Doc, temp->m_Children.GetAt(temp->m_Children.m_Count - 1));
}

// Computes from the members alone, so callers run UpdateData first. It fills m_Sections, m_Marks
// and m_Pieces but inserts nothing into the document; without a mesh or path the results simply
// stay empty.
void DlgSectionsOnCurve::ComputeSections()
{
    // An unchecked filter is passed as 0, whatever number its disabled field still shows.
    const float radius = m_DeleteFarAway ? float(m_DistMax) : 0.0f;
    const long minClosed = m_DeleteClose ? m_MiniClosed : 0, minOpen = m_DeleteOpen ? m_MiniUnClosed : 0;
    DeleteResults();
    if (!m_Mesh || !m_Path || !m_Path->m_Entity)
        return;
    TableSimpleOf<TableSimpleOf<GMultiLine>> sections;
    TableSimpleOf<GPointDouble> points;
    TableSimpleOf<GVector3> normals;
    auto pieces = std::make_unique<TableSimpleOf<GMultiLine>>();
    std::vector<double> distances;
    // Copies are used because their addresses go to SectionOnPline, so the user's settings stay as
    // typed whatever that call does with them.
    double step = m_Pas, start = m_Start == 1 ? m_StartValue : 0.0;
    CmdFailure::Guard([&] {
        CmdThermometer progress;
        VtnString error;
        long result;
        // A null table means that this output is not requested. Normal marks need both tables,
        // since each is drawn from its point along its normal.
        TableSimpleOf<GPointDouble>* pointTable = m_Representation <= 1 ? &points : nullptr;
        TableSimpleOf<GVector3>* normalTable = m_Representation == 1 ? &normals : nullptr;
        TableSimpleOf<GMultiLine>* pieceTable = m_ExtractPolyline ? pieces.get() : nullptr;
        if (m_TypeRange == 1) {
            if (!ReadDistances(m_ListDist, distances))
                distances.clear();
            result = m_Mesh->SectionOnPline(sections, *m_Path->m_Entity, nullptr, distances.data(),
                                            long(distances.size()), radius, pointTable, pieceTable, normalTable,
                                            minClosed, minOpen, &progress, &error);
        } else {
            result = m_Mesh->SectionOnPline(sections, *m_Path->m_Entity, &step, &start, 1, radius, pointTable,
                                            pieceTable, normalTable, minClosed, minOpen, &progress, &error);
        }
        // This return leaves only the lambda: no results are stored, and the freeing of the tables
        // below still takes place.
        if (result == 5) {
            VtnUi::MessageBox(error.ToUtf8(), MB_OK | MB_ICONERROR);
            return;
        }
        // Two indexes run side by side: j counts every slot, empty ones included, while next
        // counts only slots with lines and is used to read points and normals. If slot 0 is empty,
        // slot 1 takes point 0 but keeps the distance of slot 1.
        unsigned long next = 0;
        for (unsigned long j = 0; j < sections.m_Count; ++j) {
            std::unique_ptr<TableSimpleOf<GMultiLine>> lines(sections.GetAt(j));
            // The slot is cleared as soon as the unique_ptr owns the table, so the cleanup loop
            // after the guard cannot free it a second time.
            sections[j] = nullptr;
            if (!lines || lines->m_Count == 0)
                continue;
            // With a start of 5 and a step of 2.5, slot 3 is named with 5 + 3 * 2.5 = 12.5. In
            // list mode the slot number picks the typed distance.
            const double d = m_TypeRange == 1 ? (j < distances.size() ? distances[j] : 0.0) : start + j * step;
            GPointDouble* at = points.GetAt(next);
            GVector3* normal = normals.GetAt(next);
            ++next;
            if (m_Representation == 0 && at) {
                auto* mark = new DPoint(*at);
                mark->SetName(Named(IdsPointWithDistance, d).m_Wide);
                m_Marks.push_back(mark);
            } else if (m_Representation == 1 && at && normal) {
                auto* line = new GMultiLine();
                line->InsertLast(*at, -1.0f);
                // The mark runs from the curve point along the normal; for a unit normal its
                // length is m_MarkLength.
                line->InsertLast(GPointDouble(at->x + normal->x * m_MarkLength, at->y + normal->y * m_MarkLength,
                                              at->z + normal->z * m_MarkLength),
                                 -1.0f);
                auto* mark = new DMultiLine(line);
                mark->SetName(Named(IdsNormalWithDistance, d).m_Wide);
                m_Marks.push_back(mark);
            }
            auto* set = new DSetMultiLine(lines.release());
            set->SetName(Named(IdsSectionWithDistance, d).m_Wide);
            m_Sections.push_back(set);
        }
        if (m_ExtractPolyline) {
            // Ownership passes to the new component, so pieces is null afterwards and the test at
            // the end frees only a table that was not handed over.
            m_Pieces = new DSetMultiLine(pieces.release());
            m_Pieces->SetName(VtnString::FromUtf8(Text(IdsPieces).c_str()).m_Wide);
        }
    });
    // Frees what the loop above did not take over, such as slots left after an early return. The
    // points and normals are always freed here, because the marks were built from their values and
    // not from the objects.
    for (unsigned long j = 0; j < sections.m_Count; ++j)
        if (TableSimpleOf<GMultiLine>* lines = sections.GetAt(j)) {
            lines->DeleteAll();
            delete lines;
        }
    for (unsigned long i = 0; i < points.m_Count; ++i)
        delete points.GetAt(i);
    for (unsigned long i = 0; i < normals.m_Count; ++i)
        delete normals.GetAt(i);
    if (pieces)
        pieces->DeleteAll();
}

// Pressing the button again does nothing while the preview is still valid. If the controls cannot
// be read, the method returns before anything is deleted.
void DlgSectionsOnCurve::OnPreView()
{
    if (m_Previewed)
        return;
    VtnCursor wait(VTN_WAIT_CURSOR);
    if (!UpdateData(true))
        return;
    ComputeSections();
    // The components now sit in the temporary group while the members still point to them;
    // DeleteResults and OnOK both take them out of the tree before going on.
    for (DSetMultiLine* set : m_Sections)
        m_Doc.m_GroupTemp->Insert(set, 0);
    if (m_Representation <= 1)
        for (DComp* mark : m_Marks)
            m_Doc.m_GroupTemp->Insert(mark, 0);
    if (m_Pieces)
        m_Doc.m_GroupTemp->Insert(m_Pieces, 0);
    m_Doc.Invalidate(0);
    // Set even when nothing was found, so another press waits for a changed setting before it
    // computes again.
    m_Previewed = true;
}

void DlgSectionsOnCurve::OnOK()
{
    if (!UpdateData(true))
        return;
    // A valid preview is reused as it stands; otherwise, or if it held no section, the sections
    // are computed now.
    if (m_Sections.empty() || !m_Previewed) {
        VtnCursor wait(VTN_WAIT_CURSOR);
        ComputeSections();
    }
    if (!m_Sections.empty() || m_Pieces) {
        CmdFailure::Guard([&] {
            UndoScope step(m_Doc);
            step.LargeBatch(m_Sections.size());
            std::vector<DSetMultiLine*> sets;
            // The members are emptied before the insertions, so the later DeleteResults in OnStop
            // cannot delete components that now belong to the document.
            sets.swap(m_Sections);
            std::vector<DComp*> marks;
            marks.swap(m_Marks);
            for (std::size_t j = 0; j < sets.size(); ++j) {
                DSetMultiLine* set = sets[j];
                m_Doc.CompRemove(set, 0);
                DComp* inserted = set;
                // A section made of one polyline is stored as a plain polyline component. The line
                // is copied, so the set can then be deleted with everything it owns.
                if (set->m_Lines && set->m_Lines->m_Count == 1) {
                    auto* line = new DMultiLine(new GMultiLine(*set->m_Lines->GetAt(0)));
                    line->SetName(set->GetName().m_Wide);
                    delete set;
                    inserted = line;
                }
                // The colour is chosen before the mark is handled, because the mark at the same
                // index takes it over; that shows which point or normal belongs to which section.
                inserted->SetRandomColor();
                m_Doc.CompInsertUndo(inserted, 0, 0, 0);
                if (j < marks.size()) {
                    marks[j]->SetColors(inserted->m_Red, inserted->m_Green, inserted->m_Blue);
                    m_Doc.CompRemove(marks[j], 0);
                    m_Doc.CompInsertUndo(marks[j], 0, 0, 0);
                }
            }
            for (std::size_t j = sets.size(); j < marks.size(); ++j)
                delete marks[j];
            if (DSetMultiLine* pieces = m_Pieces) {
                // Cleared before the insertion for the same reason as the vectors: OnStop would
                // otherwise delete the inserted pieces.
                m_Pieces = nullptr;
                m_Doc.CompRemove(pieces, 0);
                m_Doc.CompInsertUndo(pieces, 0, 0, 0);
                // The pieces now stand in for the input curve, so the curve is hidden but not
                // deleted.
                m_Path->SetInvisible(true, nullptr);
            }
        });
    }
    // Reached with an empty result too, so OK then saves the settings and closes the dialog
    // without adding anything.
    SaveSettings();
    Stop();
}

// Drops results that OnOK did not hand over, then frees the mesh if it was merged by Start. m_Mesh
// becomes null in either case, so a later ComputeSections returns early instead of using a dead
// pointer.
void DlgSectionsOnCurve::OnStop()
{
    DeleteResults();
    if (m_OwnsMesh)
        delete m_Mesh;
    m_Mesh = nullptr;
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_SECTIONS_ALONG_CURVE = 33025 };

void OnSectionsAlongCurve(WndChild& child)
{
    if (auto dialog = DlgSectionsOnCurve::Start(*child.GetTree())) {
        // From here the dialog deletes itself when it closes, so the unique_ptr must let go of it;
        // otherwise the dialog would be destroyed at the end of this block, right after opening.
        dialog->DeleteOnClose();
        dialog.release();
    }
}

void OnUpdateSectionsAlongCurve(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    // Tests the same counts as Start, which also checks that the polyline has an entity; an
    // enabled command can therefore still open nothing.
    ui.Enable(doc.m_SelMultiLine.m_Count == 1 && (doc.m_SelPoly.m_Count > 0 || doc.m_SelSurf.m_Count > 0));
}

// Nothing refers to this object by name: its constructor, run during static initialisation, ties
// the command number to the two handlers.
const CommandRegistration s_SectionsAlongCurve(ID_SECTIONS_ALONG_CURVE, &OnSectionsAlongCurve,
                                               &OnUpdateSectionsAlongCurve);

}  // namespace

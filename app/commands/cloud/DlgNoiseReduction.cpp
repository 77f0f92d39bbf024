/*
 * Filters or splits the selected clouds in one of four ways: removing noise, exploding by
 * distance, exploding by colour, or reducing to a number of points. Results awaiting validation
 * are children of the document's temporary group, while the sources stay in place with changed
 * looks or hidden. m_SavedAspects and m_Kept run parallel to m_Sources by index. The noise result
 * follows the slider; the other types are computed on Preview or OK, and m_PreviewStale tells
 * whether they must be computed again. OnOK turns the results into document changes in one undo
 * step, and OnStop restores the looks and empties the temporary group.
 */
#include "app/commands/cloud/DlgNoiseReduction.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointComp.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPoint.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/PrefOverride.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"DlgNoiseReduction";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// Clouds above this size get a progress bar for the noise analysis.
constexpr unsigned long kProgressAbove = 100000;

// Two entries serve as printf formats, so their conversions must match the arguments: int, double,
// int for the noise message in NoiseMessage, and one int for the exploded message in FormatCount.
const CmdTextEntry kTexts[] = {
    {DlgNoiseReduction::IdsError, "ERROR ! an exception has interrupted the treatment."},
    {DlgNoiseReduction::IdsNoiseMessage,
     "If you validate the command, %d points will be deleted; %.1f%% of total number of points: %d"},
    {DlgNoiseReduction::IdsCloudPart, "Cloud part"},
    {DlgNoiseReduction::IdsExploded, "Cloud has been exploded in %d parts."},
    {DlgNoiseReduction::IdsSmallestDeleted, "Smallest clusters have been deleted."},
    {DlgNoiseReduction::IdsLimited, "The total number of clusters has been limited to 1000."},
    {DlgNoiseReduction::IdsReducedCloud, "Reduced cloud"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

std::string FormatCount(int id, long count)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, Text(id).c_str(), static_cast<int>(count));
    return buffer;
}

// Takes the component out of the document before deleting it, so the tree keeps no pointer to
// freed memory. The loops that empty the temporary group count on this removal to lower the child
// count.
void Discard(DCompTree& doc, DComp* comp)
{
    doc.CompRemove(comp, 0);
    delete comp;
}

// Infinities and NaN count as unreadable, so the change handlers never compare a setting with
// them.
bool ReadReal(const std::string& text, double& value)
{
    return VtnUiNumberText::ParseReal(text, value) && std::isfinite(value);
}

// The looks the preferences give a cloud of this command.
void PreferredLook(DAspect& aspect, int pointSize)
{
    // Mode 1 leaves the colours as they are; any other value is itself passed on as the colour.
    if (PrefGlobal.m_CleanColorMode != 1)
        aspect.SetColors(static_cast<unsigned long>(PrefGlobal.m_CleanColorMode));
    aspect.m_PointSize = static_cast<float>(pointSize);
}

}  // namespace

// With 50 points removed out of 2000, the percentage is 50 * 100 / 2000 = 2.5 and the text
// announces 50 points, 2.5% and 2000.
std::string DlgNoiseReduction::NoiseMessage(unsigned long removed, unsigned long total)
{
    // Nothing to count in (empty clouds): 0 %, not a division by zero.
    const double percent = total > 0 ? static_cast<double>(static_cast<float>(removed) * 100.0f / total) : 0.0;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, Text(IdsNoiseMessage).c_str(), static_cast<int>(removed), percent,
                  static_cast<int>(total));
    return buffer;
}

// Returns null, with no window created, when the selection holds no cloud with an entity.
// Otherwise the caller owns the open dialog.
std::unique_ptr<DlgNoiseReduction> DlgNoiseReduction::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgNoiseReduction>(doc);
    if (dialog->m_Sources.m_Count == 0)
        return nullptr;
    {
        VtnCursor wait(VTN_WAIT_CURSOR);
        double sum = 0.0;
        for (unsigned long i = 0; i < dialog->m_Sources.m_Count; ++i)
            sum += dialog->m_Sources.GetAt(i)->m_Entity->GetMeanDistance();
        // Three times the average of the clouds' mean distances, each cloud weighing the same
        // whatever its size. Mean distances of 0.2 and 0.4 give 3 * 0.6 / 2 = 0.9. The early
        // return above keeps the divisor from being zero.
        dialog->m_DefaultDistance = static_cast<float>(3.0 * sum / static_cast<double>(dialog->m_Sources.m_Count));
    }
    // The looks are copied before the dialog is created, because OnFilterType changes the sources'
    // looks and RestoreSources needs the untouched ones.
    for (unsigned long i = 0; i < dialog->m_Sources.m_Count; ++i)
        dialog->m_SavedAspects.push_back(static_cast<const DAspect&>(*dialog->m_Sources.GetAt(i)));
    dialog->Create();
    dialog->ShowWindow(true);
    return dialog;
}

DlgNoiseReduction::DlgNoiseReduction(DCompTree& doc)
    : CmdModelessDialog(IDD, "Filter, Explode clouds", &doc), m_Doc(doc)
{
    // Clouds without an entity are left out here, which is why the later loops use m_Entity
    // without testing it. The list is also independent of later changes to the selection.
    for (unsigned long i = 0; i < doc.m_SelCloud.m_Count; ++i)
        if (doc.m_SelCloud.GetAt(i)->m_Entity)
            m_Sources.RecordNewElm_I(doc.m_SelCloud.GetAt(i));
    LoadSettings();
    // While the command runs, the static display budget for clouds takes the value of
    // m_DispNbPtClean. OnOK and OnStop end this with Restore.
    m_StillBudget = std::make_unique<PrefOverride>(PrefGlobal, &Preference::m_DispNbPtCloudStatic,
                                                   PrefGlobal.m_DispNbPtClean);

    // The four radio buttons form one group, exchanged with m_FilterType through its first button
    // in DoDataExchange. Their order here must therefore agree with the values of the filter
    // types.
    AddRadio(IDC_NOISE, "Noise reduction", VtnStyleGroup);
    AddRadio(IDC_EXPLODE_DISTANCE, "Explode with distance");
    AddRadio(IDC_EXPLODE_COLOR, "Explode with color");
    AddRadio(IDC_REDUCE, "Reduce point cloud");
    AddGroupBox(IDC_THRESHOLD_GROUP, "Threshold for sparse points ");
    AddSlider(IDC_SLIDER, 0, IDC_THRESHOLD_GROUP);
    AddLabel(IDC_MAX_DIST_LABEL, "Maximum distance between points; Minimum distance between clouds");
    AddEdit(IDC_MAX_DIST, VtnStyleSameRow);
    AddButton(IDC_DEFAULT_VALUE, "Default value", VtnStyleSameRow);
    AddCheckBox(IDC_DELETE_LESS, "Delete small pieces with less than");
    AddEdit(IDC_LESS_THAN, VtnStyleSameRow);
    AddLabel(IDC_POINTS_LABEL, "points", VtnStyleSameRow);
    AddLabel(IDC_NB_REDUCE_LABEL, "Number of points to keep");
    AddEdit(IDC_NB_REDUCE, VtnStyleSameRow);
    AddLabel(IDC_MESSAGE, "", VtnStyleGrow);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    AddButton(IDC_PREVIEW, "Preview", VtnStyleSameRow);

    for (int id : {int(IDC_NOISE), int(IDC_EXPLODE_DISTANCE), int(IDC_EXPLODE_COLOR), int(IDC_REDUCE)})
        OnClicked(id, [this] { OnFilterType(); });
    // The layer reports a slider when the user moves it: the threshold is
    // shown and the noise preview follows.
    OnScroll(IDC_SLIDER, [this] {
        ShowThreshold();
        UpdateNoisePreview(true);
    });
    OnClicked(IDC_PREVIEW, [this] { Preview(); });
    OnClicked(IDC_DELETE_LESS, [this] { ApplySmallPieces(); });
    OnClicked(IDC_DEFAULT_VALUE, [this] { OnDefaultValue(); });
    OnChanged(IDC_LESS_THAN, [this] { OnChangeLessThan(); });
    OnChanged(IDC_MAX_DIST, [this] { OnChangeMaxDist(); });
    OnChanged(IDC_NB_REDUCE, [this] { OnChangeNbReduce(); });
}

DlgNoiseReduction::~DlgNoiseReduction() { EndInDestructor(); }

// Stored values are checked one by one, and a value out of range falls back to a default instead
// of reaching the controls.
void DlgNoiseReduction::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    const long type = ini.Load(VtnString(u"m_FilterType"), 0L, kFlags);
    m_FilterType = type >= Noise && type <= Reduce ? static_cast<int>(type) : Noise;
    const double dist = ini.Load(VtnString(u"m_MaxDist"), 0.0f, kFlags);
    // NaN, infinite, negative or too large distances become 0; a stored -2, for instance, loads as
    // 0.
    m_MaxDist = std::isfinite(dist) && dist >= 0.0 && dist <= kMaxDistLimit ? static_cast<float>(dist) : 0.0f;
    m_DeleteLess = ini.Load(VtnString(u"m_DeleteLess"), 0L, kFlags) == 1 ? 1 : 0;
    const long less = ini.Load(VtnString(u"m_LessThan"), 1L, kFlags);
    // The upper bound keeps the cast to int from changing the value. 0 is accepted and means that
    // no minimum size applies.
    m_LessThan = less >= 0 && less <= 0x7FFFFFFF ? static_cast<int>(less) : 1;
}

bool DlgNoiseReduction::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    SetItemBold(IDC_MESSAGE, true);
    SetRange(IDC_SLIDER, 0, 100);
    // The bare caption is kept because ShowThreshold builds the title from it each time. Appending
    // to the displayed title would pile up the numbers.
    m_GroupCaption = GetItemText(IDC_THRESHOLD_GROUP);
    // The members must reach the controls before OnFilterType runs, since it starts by reading the
    // controls back and would otherwise overwrite the loaded settings.
    UpdateData(false);
    OnFilterType();
    return true;
}

void DlgNoiseReduction::DoDataExchange(VtnDataExchange& dx)
{
    dx.Slider(IDC_SLIDER, m_Threshold);
    dx.Radio(IDC_NOISE, m_FilterType);
    dx.Check(IDC_DELETE_LESS, m_DeleteLess);
    dx.Text(IDC_LESS_THAN, m_LessThan);
    dx.Text(IDC_MAX_DIST, m_MaxDist);
    // The limits apply to the m_MaxDist exchanged just above, so this line has to stay after it.
    // Preview and OnOK give up when UpdateData returns false.
    dx.MinMax(m_MaxDist, 0.0f, kMaxDistLimit);
    dx.Text(IDC_NB_REDUCE, m_NbReduce);
}

// An empty text clears the line without changing the colour. The text is stored even when there is
// no window to show it.
void DlgNoiseReduction::SetMessage(std::string text)
{
    m_Message = std::move(text);
    if (!m_Message.empty()) {
        // Every new result flashes: the colour changes each time.
        m_MessageColour = m_MessageColour == kRed ? kBlue : kRed;
        if (IsWindow())
            SetItemTextColour(IDC_MESSAGE, static_cast<uint32_t>(m_MessageColour));
    }
    if (IsWindow())
        SetItemText(IDC_MESSAGE, m_Message);
}

// Deletes from the last child to the first until none is left; a missing temporary group counts as
// empty.
void DlgNoiseReduction::DeleteTemporary()
{
    DGroup* temp = m_Doc.m_GroupTemp;
    while (temp && temp->m_Children.m_Count > 0)
        Discard(m_Doc, temp->m_Children.GetAt(temp->m_Children.m_Count - 1));
}

void DlgNoiseReduction::DeleteKept() { m_Kept.clear(); }

void DlgNoiseReduction::RestoreSources()
{
    // Without one saved look for each source there is nothing reliable to put back. This is also
    // the case once OnStop has cleared the looks while the sources are still listed.
    if (m_SavedAspects.size() != m_Sources.m_Count)
        return;
    for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
        DCloud* source = m_Sources.GetAt(i);
        static_cast<DAspect&>(*source) = m_SavedAspects[i];
        source->SetVisible(false, nullptr);
    }
}

// Used when a setting changes in a way the shown pieces cannot follow. Marking the preview stale
// makes the next Preview or OK compute it again.
void DlgNoiseReduction::DiscardPreview()
{
    DeleteTemporary();
    RestoreSources();
    m_PreviewStale = 1;
    SetMessage({});
    m_Doc.Invalidate(0);
}

void DlgNoiseReduction::OnFilterType()
{
    UpdateData(true);
    SetMessage({});
    const bool distance = m_FilterType == ExplodeDistance;
    ShowItem(IDC_THRESHOLD_GROUP, m_FilterType == Noise);
    ShowItem(IDC_SLIDER, m_FilterType == Noise);
    for (int id : {int(IDC_MAX_DIST_LABEL), int(IDC_MAX_DIST), int(IDC_DELETE_LESS), int(IDC_DEFAULT_VALUE)})
        ShowItem(id, distance);
    // The minimum size matters only when small pieces are to be deleted, so its fields need both
    // the distance type and the check box.
    ShowItem(IDC_LESS_THAN, distance && m_DeleteLess);
    ShowItem(IDC_POINTS_LABEL, distance && m_DeleteLess);
    ShowItem(IDC_PREVIEW, m_FilterType != Noise);
    ShowItem(IDC_NB_REDUCE_LABEL, m_FilterType == Reduce);
    ShowItem(IDC_NB_REDUCE, m_FilterType == Reduce);
    switch (m_FilterType) {
    case Noise: {
        // NoiseReductionInit has to run on each cloud before UpdateNoisePreview splits it. Doing
        // the analysis here, once per choice of the noise type, lets a slider move repeat only the
        // split.
        CmdFailure::Guard([&] {
            for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
                GCloud* cloud = m_Sources.GetAt(i)->m_Entity;
                if (cloud->GetNumber() > kProgressAbove) {
                    CmdThermometer progress;
                    cloud->NoiseReductionInit(&progress);
                } else {
                    cloud->NoiseReductionInit(nullptr);
                }
            }
        });
        // The saved looks come back first, so that the preferred look is laid over them and not
        // over what another filter type left, such as the wire representation.
        RestoreSources();
        for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
            DCloud* source = m_Sources.GetAt(i);
            PreferredLook(*source, PrefGlobal.m_CleanResultPointSize);
            source->SetVisible(false, nullptr);
        }
        UpdateNoisePreview(false);
        break;
    }
    case ExplodeDistance:
        DeleteKept();
        DeleteTemporary();
        RestoreSources();
        // The temporary group is already empty, so there are no pieces to delete; the call matters
        // for showing or hiding the minimum size fields.
        ApplySmallPieces();
        m_Doc.Invalidate(0);
        m_PreviewStale = 1;
        SetMessage({});
        break;
    case ExplodeColor:
        DeleteKept();
        DeleteTemporary();
        RestoreSources();
        for (unsigned long i = 0; i < m_Sources.m_Count; ++i)
            if (m_Sources.GetAt(i)->IsVisible(nullptr))
                m_Sources.GetAt(i)->m_Representation = REPR_WIRE;
        m_Doc.Invalidate(0);
        m_PreviewStale = 1;
        SetMessage({});
        break;
    default:
        DeleteTemporary();
        RestoreSources();
        m_Doc.Invalidate(0);
        m_PreviewStale = 1;
        SetMessage({});
        break;
    }
}

// fromControl is true for a slider move, where the threshold must first be read. OnFilterType
// passes false because it has just read the controls. The previous split is dropped before the new
// one is made.
void DlgNoiseReduction::UpdateNoisePreview(bool fromControl)
{
    if (fromControl)
        UpdateData(true);
    VtnCursor wait(VTN_WAIT_CURSOR);
    DeleteKept();
    DeleteTemporary();
    unsigned long total = 0, removed = 0;
    CmdFailure::Guard([&] {
        for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
            DCloud* source = m_Sources.GetAt(i);
            source->SetVisible(false, nullptr);
            total += source->m_Entity->GetNumber();
            GCloud* kept = nullptr;
            GCloud* noise = nullptr;
            source->m_Entity->NoiseReductionSplit(static_cast<unsigned>(std::max(m_Threshold, 0)), kept, noise);
            // The kept part is recorded even when null, so that m_Kept[i] still belongs to source
            // i when OnOK reads it. Skipping an entry would shift the later ones onto the wrong
            // sources.
            m_Kept.emplace_back(kept);
            if (!noise)
                continue;
            removed += noise->GetNumber();
            auto* comp = new DCloud(noise);
            if (i < m_SavedAspects.size())
                static_cast<DAspect&>(*comp) = m_SavedAspects[i];
            PreferredLook(*comp, PrefGlobal.m_CleanPointSize);
            // The colour comes after the copied look and the preferred look, since either could
            // overwrite it.
            comp->SetRandomColor();
            m_Doc.m_GroupTemp->Insert(comp, 0);
        }
    });
    // The counts cover all sources together: 10 noise points of 1000 and 30 of 3000 are reported
    // as 40 of 4000, or 1.0%.
    SetMessage(NoiseMessage(removed, total));
    m_Doc.Invalidate(0);
}

// Reads the slider into m_Threshold first, then shows it behind the saved caption, for example the
// caption followed by ": 35".
void DlgNoiseReduction::ShowThreshold()
{
    UpdateData(true);
    SetItemText(IDC_THRESHOLD_GROUP, m_GroupCaption + ": " + std::to_string(m_Threshold));
    UpdateData(false);
}

// Hides the source and puts its pieces in the temporary group in the order of the table. The
// result bits are OR-ed into flags, so Preview sees what happened over all sources.
void DlgNoiseReduction::ExplodeOne(DCloud* source, size_t index, long& flags)
{
    TableSimpleOf<GComp>* pieces = nullptr;
    source->SetInvisible(false, nullptr);
    {
        CmdThermometer progress;
        if (m_FilterType == ExplodeDistance) {
            unsigned long minimum = static_cast<unsigned long>(std::max(m_LessThan, 0));
            // The minimum is passed only when the box is checked and the number is positive; a
            // null pointer stands for no minimum.
            flags |= source->m_Entity->Explode(&pieces, m_MaxDist, m_DeleteLess && m_LessThan > 0 ? &minimum : nullptr,
                                               nullptr, &progress);
        } else {
            flags |= source->m_Entity->ExplodeColor(&pieces, &progress);
        }
    }
    // A colour explosion without pieces shows its source again. If no source yields a piece, OnOK
    // finds the temporary group empty and returns with the dialog still open.
    if (!pieces) {
        if (m_FilterType == ExplodeColor)
            source->SetVisible(false, nullptr);
        return;
    }
    // The table itself is freed on leaving. Each slot is set to null as its piece is taken, so the
    // table no longer refers to an entity that a component holds or that is deleted here.
    std::unique_ptr<TableSimpleOf<GComp>> owned(pieces);
    for (unsigned long k = 0; k < pieces->m_Count; ++k) {
        GComp* piece = pieces->GetAt(k);
        (*pieces)[k] = nullptr;
        DComp* comp = nullptr;
        if (auto* point = dynamic_cast<GPointComp*>(piece)) {
            // A single point is rebuilt from its coordinates, so the piece is deleted afterwards,
            // once its colour has been read. A cloud piece is instead handed over to its DCloud
            // and must not be deleted here.
            comp = new DPoint(static_cast<const GPointDouble&>(*point));
            if (m_FilterType == ExplodeColor)
                comp->SetColors(static_cast<unsigned long>(piece->m_ColorWord));
            delete piece;
        } else if (auto* cloud = dynamic_cast<GCloud*>(piece)) {
            auto* c = new DCloud(cloud);
            if (index < m_SavedAspects.size())
                static_cast<DAspect&>(*c) = m_SavedAspects[index];
            c->m_Representation = REPR_WIRE;
            if (m_FilterType == ExplodeColor)
                c->SetColors(static_cast<unsigned long>(cloud->m_ColorWord));
            comp = c;
        } else {
            delete piece;
            continue;
        }
        // Random colours tell the pieces of a distance explosion apart; pieces of a colour
        // explosion keep the colour they were split by.
        if (m_FilterType == ExplodeDistance)
            comp->SetRandomColor();
        m_Doc.m_GroupTemp->Insert(comp, 0);
    }
}

// Gives at most one component per source: the reduced cloud with the source's saved look, then
// wire representation and a random colour on top.
void DlgNoiseReduction::ReduceOne(DCloud* source, size_t index, long& flags)
{
    source->SetInvisible(false, nullptr);
    GCloud* reduced = nullptr;
    flags |= source->m_Entity->Reduce(m_NbReduce, reduced);
    if (!reduced)
        return;
    auto* comp = new DCloud(reduced);
    if (index < m_SavedAspects.size())
        static_cast<DAspect&>(*comp) = m_SavedAspects[index];
    comp->m_Representation = REPR_WIRE;
    comp->SetRandomColor();
    m_Doc.m_GroupTemp->Insert(comp, 0);
}

void DlgNoiseReduction::Preview()
{
    if (!UpdateData(true))
        return;
    // The noise type needs no explicit preview because the slider keeps it current, and a preview
    // that is not stale already matches the settings.
    if (m_FilterType == Noise || !m_PreviewStale)
        return;
    DeleteTemporary();
    long flags = 0;
    try {
        for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
            if (m_FilterType == Reduce)
                ReduceOne(m_Sources.GetAt(i), i, flags);
            else
                ExplodeOne(m_Sources.GetAt(i), i, flags);
        }
    } catch (...) {
        // A failure of a preview ends the command.
        CmdFailure::ShowCurrent();
        Stop();
        return;
    }
    if (m_FilterType == Reduce) {
        m_PreviewStale = 0;
    } else {
        std::string message;
        // Bit 4 reports an error and leaves the preview stale, so the next Preview or OK tries
        // again. Bit 2 means the number of clusters was limited; for distance, bit 1 or 2 also
        // reports deleted small clusters. A distance explosion with flags 2 and 1000 parts thus
        // shows three sentences: 1000 parts, smallest deleted, limited to 1000.
        if (flags & 4)
            message = Text(IdsError);
        else
            m_PreviewStale = 0;
        const unsigned long parts = m_Doc.m_GroupTemp->m_Children.m_Count;
        if (parts > 0)
            message += (message.empty() ? "" : " ") + FormatCount(IdsExploded, static_cast<long>(parts));
        if (m_FilterType == ExplodeDistance && (flags & 3))
            message += " " + Text(IdsSmallestDeleted);
        if (flags & 2)
            message += " " + Text(IdsLimited);
        SetMessage(message);
    }
    UpdateData(false);
    m_Doc.Invalidate(0);
}

// Applies the minimum size to the pieces already shown, without exploding again. It can only take
// pieces away; a lower minimum needs a new preview.
void DlgNoiseReduction::ApplySmallPieces()
{
    UpdateData(true);
    if (m_DeleteLess) {
        ShowItem(IDC_LESS_THAN, true);
        ShowItem(IDC_POINTS_LABEL, true);
        if (m_LessThan <= 0)
            return;
        DGroup* temp = m_Doc.m_GroupTemp;
        bool deleted = false;
        // Works from the end of the group and stops at the first piece that is kept, without
        // looking at those before it. With a minimum of 10 and pieces of 500, 80 and 8 points
        // followed by a single point, the point and the 8 go and the loop stops at 80. A cloud of
        // exactly 10 points would go too.
        while (temp->m_Children.m_Count > 0) {
            DComp* last = temp->m_Children.GetAt(temp->m_Children.m_Count - 1);
            auto* cloud = dynamic_cast<DCloud*>(last);
            const bool drop = dynamic_cast<DPoint*>(last) ||
                              (cloud && cloud->m_Entity &&
                               cloud->m_Entity->GetNumber() <= static_cast<unsigned long>(m_LessThan));
            if (!drop)
                break;
            Discard(m_Doc, last);
            deleted = true;
        }
        if (deleted) {
            m_Doc.Invalidate(0);
            // When no piece is left the text stays empty, which clears the message.
            std::string message;
            if (temp->m_Children.m_Count > 0)
                message = FormatCount(IdsExploded, static_cast<long>(temp->m_Children.m_Count)) + " " +
                          Text(IdsSmallestDeleted);
            SetMessage(message);
        }
    } else {
        ShowItem(IDC_LESS_THAN, false);
        ShowItem(IDC_POINTS_LABEL, false);
        // Pieces deleted under a positive minimum are gone, so unchecking the box requires a new
        // explosion. With a minimum of 0 nothing had been deleted and the preview stays valid.
        if (m_LessThan > 0)
            DiscardPreview();
    }
}

// Compares the typed number with m_LessThan, which still holds the last value read; unreadable
// text counts as 0. Replacing 10 by 25 passes through "2", which is lower and discards the
// preview; "25" is then higher and goes to ApplySmallPieces, which reads it into the member.
void DlgNoiseReduction::OnChangeLessThan()
{
    if (!IsWindow())
        return;
    long long v = 0;
    if (!VtnUiNumberText::ParseInt(GetItemText(IDC_LESS_THAN), v, -0x7FFFFFFFll, 0x7FFFFFFFll))
        v = 0;
    if (v < m_LessThan)
        DiscardPreview();  // dropped pieces cannot come back
    else if (v > m_LessThan)
        ApplySmallPieces();
}

void DlgNoiseReduction::OnChangeMaxDist()
{
    double v = 0.0;
    // The typed value is narrowed to float before the comparison. As a double, 0.1 differs from
    // the stored 0.1f, and the preview would be discarded without a real change. Text that cannot
    // be read leaves the preview alone.
    if (IsWindow() && ReadReal(GetItemText(IDC_MAX_DIST), v) && static_cast<float>(v) != m_MaxDist)
        DiscardPreview();
}

void DlgNoiseReduction::OnChangeNbReduce()
{
    double v = 0.0;
    if (IsWindow() && ReadReal(GetItemText(IDC_NB_REDUCE), v) && v != static_cast<double>(m_NbReduce))
        DiscardPreview();
}

void DlgNoiseReduction::OnDefaultValue()
{
    // A distance already at the default returns early, which keeps a valid preview.
    if (m_MaxDist == m_DefaultDistance)
        return;
    m_MaxDist = m_DefaultDistance;
    UpdateData(false);
    DiscardPreview();
}

void DlgNoiseReduction::OnOK()
{
    if (!UpdateData(true))
        return;
    // Taken before Preview, because a failing preview calls Stop and the dialog may be deleted on
    // closing. After that no member may be touched, only this local token.
    const CmdAliveToken alive = AliveToken();
    if (m_FilterType != Noise) {
        if (m_PreviewStale) {
            Preview();
            if (!alive)
                return;  // the preview failed and closed the command
        }
        if (m_FilterType == ExplodeColor && m_Doc.m_GroupTemp->m_Children.m_Count == 0)
            return;
    }
    // The sources get their own looks back before anything is committed: the noise branch copies
    // the look from the source, and the sources moved to the trash should return from it unchanged
    // by the preview.
    RestoreSources();
    m_StillBudget->Restore();
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_FilterType"), m_FilterType, kFlags);
    try {
        UndoScope step(m_Doc);
        if (m_FilterType == Noise) {
            for (unsigned long i = 0; i < m_Sources.m_Count && i < m_Kept.size(); ++i) {
                DCloud* source = m_Sources.GetAt(i);
                std::unique_ptr<GCloud> kept = std::move(m_Kept[i]);
                // A cloud the filter leaves whole stays as it is.
                if (!kept || kept->GetNumber() == source->m_Entity->GetNumber())
                    continue;
                auto* comp = new DCloud(kept.release());
                static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*source);
                comp->SetName(source->GetName().m_Wide);
                // The parent is read before the source moves to the trash, so that the filtered
                // cloud takes its place in the same group.
                DGroup* group = source->m_Parent;
                m_Doc.CompInsertUndo(comp, 0, group, 0, 0);
                m_Doc.CompMoveInTrash(source, 1);
            }
        } else {
            DGroup* temp = m_Doc.m_GroupTemp;
            step.LargeBatch(temp->m_Children.m_Count);
            // Pieces go into the sources' parent if all sources share it; otherwise common becomes
            // null and the insert without a group is used. This must be settled before the sources
            // move to the trash.
            DGroup* common = m_Sources.m_Count > 0 ? m_Sources.GetAt(0)->m_Parent : nullptr;
            for (unsigned long i = 0; i < m_Sources.m_Count; ++i)
                if (m_Sources.GetAt(i)->m_Parent != common)
                    common = nullptr;
            for (unsigned long i = 0; i < m_Sources.m_Count; ++i)
                m_Doc.CompMoveInTrash(m_Sources.GetAt(i), 0);
            // The distance settings are stored only when a distance explosion is validated, and
            // the minimum size only if it was in use.
            if (m_FilterType == ExplodeDistance) {
                ini.Save(VtnString(u"m_MaxDist"), m_MaxDist, kFlags);
                ini.Save(VtnString(u"m_DeleteLess"), m_DeleteLess, kFlags);
                if (m_DeleteLess)
                    ini.Save(VtnString(u"m_LessThan"), m_LessThan, kFlags);
            }
            const VtnString base =
                VtnString::FromUtf8(Text(m_FilterType == Reduce ? IdsReducedCloud : IdsCloudPart).c_str());
            // Taking the first child each time keeps the order of the pieces. The loop advances
            // because a successful insert moves the component out of the temporary group.
            while (temp->m_Children.m_Count > 0) {
                DComp* comp = temp->m_Children.GetAt(0);
                comp->SetName(base.m_Wide);
                comp->MakeGenericName(*m_Doc.m_Root, m_Doc.m_GroupTrash, nullptr, 0);
                const int failed = common ? m_Doc.CompInsertUndo(comp, 0, common, 1, 0)
                                          : m_Doc.CompInsertUndo(comp, 0, 1, 0);
                if (failed && temp->m_Children.m_Count > 0 && temp->m_Children.GetAt(0) == comp)
                    Discard(m_Doc, comp);  // never loop on a component that does not move
            }
        }
    } catch (...) {
        CmdFailure::ShowCurrent();
    }
    // With both lists empty, the RestoreSources call in OnStop has nothing to act on and leaves
    // the validated or trashed clouds alone.
    m_Sources.Clear();
    m_SavedAspects.clear();
    m_Doc.RePaint(3);
    Stop();
}

void DlgNoiseReduction::OnStop()
{
    // The looks must be restored before they are cleared. The temporary group is emptied here for
    // validated commands too: the noise branch of OnOK leaves its noise clouds there.
    RestoreSources();
    m_SavedAspects.clear();
    DeleteKept();
    DeleteTemporary();
    if (m_StillBudget)
        m_StillBudget->Restore();
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_FILTER_EXPLODE_CLOUDS = 32808 };

void OnFilterExplodeClouds(WndChild& child)
{
    if (auto dialog = DlgNoiseReduction::Start(*child.GetTree())) {
        // The dialog is modeless and outlives this function. It is first told to delete itself on
        // closing, and only then does the unique_ptr give it up; otherwise it would be destroyed
        // on return.
        dialog->DeleteOnClose();
        dialog.release();
    }
}

// Looks only at the number of selected clouds. Start also requires an entity, so an enabled
// command can still open nothing.
void OnUpdateFilterExplodeClouds(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(child.GetTree()->m_SelCloud.m_Count > 0);
}

const CommandRegistration s_FilterExplodeClouds(ID_FILTER_EXPLODE_CLOUDS, &OnFilterExplodeClouds,
                                                &OnUpdateFilterExplodeClouds);

}  // namespace

/*
 * Runs a modeless dialog whose changes to preferences and component aspects show at once and are
 * either committed as one undo step or put back. The constructor copies the global preferences,
 * and TakeSnapshots copies the selection and its aspects when the window opens. Commit drops these
 * copies after storing the changes, so the Revert that End runs on each way out has nothing left
 * to undo. Open owns the dialogs in a static list and removes the ended ones when the next is
 * opened.
 */
#include "app/commands/edit/DlgAspect.h"

#include <algorithm>

#include "app/commands/edit/DlgAspectCloud.h"
#include "app/commands/edit/DlgAspectGeneral.h"
#include "app/commands/edit/DlgAspectMesh.h"
#include "app/commands/edit/DlgAspectMultiset.h"
#include "app/commands/edit/DlgAspectPoint.h"
#include "app/commands/edit/DlgAspectPolyline.h"
#include "app/commands/edit/DlgAspectSurface.h"
#include "app/commands/edit/DlgAspectSurfaceCAD.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnDT_Edge.h"
#include "scene/components/VtnDT_Surface.h"
#include "scene/components/VtnDT_Wire.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"

namespace {
// Matched by index with the pages pushed in OnInitDialog and with the tab numbers given to Page,
// so all three must keep the same order.
const char* const kTitles[] = {"General", "Point", "Cloud", "Polyline", "Set of polylines", "Mesh", "Surface", "VtnCAD"};

std::vector<std::unique_ptr<DlgAspect>>& OpenDialogs()
{
    static std::vector<std::unique_ptr<DlgAspect>> open;
    return open;
}
}

DlgAspect::DlgAspect(DCompTree* doc)
    : VtnDialog(IDD, "Colors and Aspect"), CIniFile(VtnString(u"DlgAspect")), CmdNonMod(doc), m_Doc(doc),
      m_SavedPrefs(std::make_unique<Preference>(PrefGlobal))
{
    AddTab(IDC_TAB);
    AddButton(IDC_RESTORE_DEFAULTS, "Restore Default Parameters");
    AddButton(IDOK, "OK", VtnStyleSameRow | VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnClicked(IDC_RESTORE_DEFAULTS, [this] { RestoreDefaults(); });
}

// A dialog destroyed while still running is reverted as on Cancel; after an earlier End this call
// does nothing.
DlgAspect::~DlgAspect()
{
    End();
}

DlgAspect* DlgAspect::Open(DCompTree* doc)
{
    auto& open = OpenDialogs();
    // End leaves the object in the list, because it can run inside the dialog's own handlers. The
    // memory is released here, at a later opening.
    open.erase(std::remove_if(open.begin(), open.end(), [](const auto& d) { return d->HasEnded(); }), open.end());
    open.push_back(std::make_unique<DlgAspect>(doc));
    DlgAspect* dlg = open.back().get();
    dlg->Create();
    return dlg;
}

// The kind with the largest count wins, and a tie keeps the earlier one. Three points, three
// clouds and five meshes give Mesh; without the meshes, Point stays. CAD components must outnumber
// the winner, and an empty selection gives General.
int DlgAspect::ChooseTab(long points, long clouds, long polylines, long polylineSets, long meshes, long surfaces,
                         long cadComponents)
{
    int tab = General;
    long count = 0;
    if (points > 0) {
        tab = Point;
        count = points;
    }
    const std::pair<int, long> kinds[] = {
        {Cloud, clouds}, {Polyline, polylines}, {Multiset, polylineSets}, {Mesh, meshes}, {Surface, surfaces}};
    for (const auto& [t, n] : kinds)
        if (n > count) {
            tab = t;
            count = n;
        }
    if (count < cadComponents)
        tab = CAD;
    return tab;
}

void DlgAspect::TakeSnapshots()
{
    if (!m_Doc)
        return;
    m_Polylines = m_Doc->m_SelMultiLine;
    m_PolylineSets = m_Doc->m_SelSetMultiLine;
    m_Clouds = m_Doc->m_SelCloud;
    m_Points = m_Doc->m_SelPoint;
    m_Meshes = m_Doc->m_SelPoly;
    m_Surfaces = m_Doc->m_SelSurf;
    for (unsigned long i = 0; i < m_Doc->m_SelEdge.m_Count; ++i)
        m_CadCurves.RecordNewElm(static_cast<DComp*>(m_Doc->m_SelEdge[i]));
    for (unsigned long i = 0; i < m_Doc->m_SelWire.m_Count; ++i)
        m_CadCurves.RecordNewElm(static_cast<DComp*>(m_Doc->m_SelWire[i]));
    for (unsigned long i = 0; i < m_Doc->m_SelCADSurf.m_Count; ++i)
        m_CadSurfaces.RecordNewElm(static_cast<DComp*>(m_Doc->m_SelCADSurf[i]));
    m_All = m_Doc->m_SelComp;
    // Filled in the order of m_All, so index i means the same component in both; Commit and Revert
    // depend on this.
    m_SavedAspects.clear();
    for (unsigned long i = 0; i < m_All.m_Count; ++i)
        m_SavedAspects.push_back(static_cast<const DAspect&>(*m_All[i]));
}

bool DlgAspect::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    m_Tabs.Attach(*this, IDC_TAB, [this](int index) { m_CurrentPage = Page(index); });
    m_Tabs.m_PageOffsetX = 5;
    m_Tabs.m_PageOffsetY = 45;
    // Must come before ChooseTab below, which counts the copied tables and not the live selection.
    TakeSnapshots();
    m_Pages.push_back(std::make_unique<DlgAspectGeneral>(this));
    m_Pages.push_back(std::make_unique<DlgAspectPoint>(this));
    m_Pages.push_back(std::make_unique<DlgAspectCloud>(this));
    m_Pages.push_back(std::make_unique<DlgAspectPolyline>(this));
    m_Pages.push_back(std::make_unique<DlgAspectMultiset>(this));
    m_Pages.push_back(std::make_unique<DlgAspectMesh>(this));
    m_Pages.push_back(std::make_unique<DlgAspectSurface>(this));
    m_Pages.push_back(std::make_unique<DlgAspectSurfaceCAD>(this));
    for (size_t i = 0; i < m_Pages.size(); ++i)
        m_Tabs.AddPage(*m_Pages[i], kTitles[i], int(i));
    m_CurrentPage = Page(General);
    m_Tabs.SelectTab(ChooseTab(long(m_Points.m_Count), long(m_Clouds.m_Count), long(m_Polylines.m_Count),
                               long(m_PolylineSets.m_Count), long(m_Meshes.m_Count), long(m_Surfaces.m_Count),
                               long(m_CadCurves.m_Count + m_CadSurfaces.m_Count)));
    return true;
}

DlgAspectTab* DlgAspect::Page(int tab) const
{
    // Yields null for a number out of range and for each tab as long as the pages have not been
    // created.
    return tab >= 0 && tab < int(m_Pages.size()) ? m_Pages[size_t(tab)].get() : nullptr;
}

void DlgAspect::RestoreDefaults()
{
    if (!m_CurrentPage)
        return;
    const Preference defaults;
    m_CurrentPage->SetFromPreference(defaults);
    m_CurrentPage->UpdateData(true);
}

bool DlgAspect::Commit()
{
    // The order in which the pages' values are checked; the first refused
    // value keeps the dialog open with nothing committed.
    const int order[] = {General, Cloud, Surface, Multiset, Polyline, Point, Mesh, CAD};
    // All pages are checked before the first one stores anything, so a refused value cannot leave
    // the preferences half written.
    for (int tab : order)
        if (!Page(tab)->UpdateData(true))
            return false;
    // From here on Revert skips the preferences, so End keeps what is stored below.
    m_SavedPrefs.reset();
    for (int tab : order)
        Page(tab)->StorePreferences(PrefGlobal);
    PrefGlobal.Save();
    if (m_Doc) {
        UndoScope step(*m_Doc);
        for (unsigned long i = 0; i < m_All.m_Count; ++i) {
            DComp* comp = m_All[i];
            DAspect& aspect = *comp;
            if (aspect == m_SavedAspects[i])
                continue;
            const DAspect current(aspect);
            // The component already shows its new aspect, but the undo record must hold the old
            // one. The old aspect is put back, recorded, and then replaced again: red changed to
            // blue goes to red, is recorded, and returns to blue.
            aspect = m_SavedAspects[i];
            m_Doc->CompAspectUndo(comp);
            aspect = current;
        }
        step.Close();
    }
    // Emptying both lists keeps the Revert in End from restoring the old aspects over the
    // committed ones.
    m_All.Init();
    m_SavedAspects.clear();
    return true;
}

// Can run more than once: the saved preferences are dropped after use, and an aspect is written
// only where it differs from its snapshot.
void DlgAspect::Revert()
{
    if (m_SavedPrefs) {
        PrefGlobal = *m_SavedPrefs;
        auto* general = static_cast<DlgAspectGeneral*>(Page(General));
        // The background picture is loaded again only if it was changed while the page was open;
        // the preferences alone would not bring the old picture back.
        if (general && general->IsWindow()) {
            general->SetFromPreference(PrefGlobal);
            if (general->m_PictureChanged && general->m_LoadBackgroundPicture)
                general->m_LoadBackgroundPicture(general->m_PictureAtOpening);
        }
        if (m_Doc)
            m_Doc->Invalidate(0);
        m_SavedPrefs.reset();
    }
    bool restored = false;
    for (unsigned long i = 0; i < m_All.m_Count && i < m_SavedAspects.size(); ++i) {
        DAspect& aspect = *m_All[i];
        if (aspect != m_SavedAspects[i]) {
            aspect = m_SavedAspects[i];
            restored = true;
        }
    }
    if (restored && m_Doc)
        m_Doc->Invalidate(0);
}

void DlgAspect::End()
{
    if (m_Ended)
        return;
    // Set before the windows are destroyed, so that OnDestroy, when it is reached from here, does
    // not revert a second time.
    m_Ended = true;
    Revert();
    for (auto& page : m_Pages)
        page->DestroyWindow();
    DestroyWindow();
    m_SavedAspects.clear();
    m_All.Init();
    if (m_Document) {
        // The document must not keep a pointer to an ended command. The cast gives the address of
        // the CmdNonMod base, which may differ from that of the dialog under multiple inheritance.
        m_Document->m_RunningCmds.RemoveElm(static_cast<CmdNonMod*>(this), 0);
        m_Document = nullptr;
    }
}

void DlgAspect::StopCommand()
{
    End();
}

void DlgAspect::OnOK()
{
    // After a refused value the dialog stays open with its snapshots intact, so Cancel can still
    // put everything back.
    if (Commit())
        End();
}

void DlgAspect::OnCancel()
{
    End();
}

void DlgAspect::OnDestroy()
{
    // The window goes by other means (its parent closing): revert as well.
    if (!m_Ended) {
        Revert();
        for (auto& page : m_Pages)
            page->DestroyWindow();
    }
}

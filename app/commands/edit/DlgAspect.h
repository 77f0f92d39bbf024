#pragma once
// DlgAspect: the modeless "Colors and Aspect" dialog. Its pages edit the
// preferences (left columns, General page) and the aspect of the components
// selected when it opened (right columns), shown at once in the views. OK
// stores and saves the preferences and folds every changed aspect into one
// undo step; any other end (Cancel, the close box, another command) puts
// every preference and aspect back as it was at the opening.
#include <memory>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnTabCtrl.h"
#include "scene/annotation/CmdNonMod.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"

class DCloud;
class DComp;
class DCompTree;
class DMultiLine;
class DPoint;
class DPolyhedron;
class DSetMultiLine;
class DSurf;
class DlgAspectTab;
struct Preference;

class DlgAspect : public VtnDialog, public CIniFile, public CmdNonMod {
public:
    enum : int { IDD = 420, IDC_TAB = 1707, IDC_RESTORE_DEFAULTS = 3 };
    enum Tab : int { General = 0, Point = 1, Cloud = 2, Polyline = 3, Multiset = 4, Mesh = 5, Surface = 6, CAD = 7 };

    explicit DlgAspect(DCompTree* doc);
    ~DlgAspect() override;

    // Command 33055: a new dialog on the document, shown modeless. A dialog
    // that has ended is freed at the next opening (never inside one of its
    // own handlers).
    static DlgAspect* Open(DCompTree* doc);

    // Ends the dialog: reverts unless OK committed, leaves the document's
    // running commands.
    void StopCommand() override;

    // The tab the dialog opens on: the kind with the most selected
    // components, the earlier tab on a tie, General for nothing.
    static int ChooseTab(long points, long clouds, long polylines, long polylineSets, long meshes, long surfaces,
                         long cadComponents);

    // OK's work on the values the pages hold: false (nothing committed) when
    // a page's value is refused.
    bool Commit();
    // Puts the preferences and the aspects of the opening back.
    void Revert();

    DlgAspectTab* CurrentPage() const { return m_CurrentPage; }
    DlgAspectTab* Page(int tab) const;
    VtnTabCtrl& Tabs() { return m_Tabs; }
    DCompTree* Document() const { return m_Doc; }
    bool HasEnded() const { return m_Ended; }

    TableSimpleOf<DMultiLine> m_Polylines;
    TableSimpleOf<DSetMultiLine> m_PolylineSets;
    TableSimpleOf<DCloud> m_Clouds;
    TableSimpleOf<DPoint> m_Points;
    TableSimpleOf<DPolyhedron> m_Meshes;
    TableSimpleOf<DSurf> m_Surfaces;
    TableSimpleOf<DComp> m_CadCurves;
    TableSimpleOf<DComp> m_CadSurfaces;
    TableSimpleOf<DComp> m_All;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void TakeSnapshots();
    void RestoreDefaults();
    void End();

    DCompTree* m_Doc;
    VtnTabCtrl m_Tabs;
    std::vector<DAspect> m_SavedAspects;
    DlgAspectTab* m_CurrentPage = nullptr;
    std::unique_ptr<Preference> m_SavedPrefs;
    std::vector<std::unique_ptr<DlgAspectTab>> m_Pages;
    bool m_Ended = false;
};

#pragma once
// DlgSmoothingMesh: the "Smooth mesh" command (modeless). It never changes a
// selected mesh in place: it works on preview copies shown in the temporary
// group while the sources are hidden. "Valid" commits the pending previews
// as one undo step (as often as wanted: the results become the new
// sources), "Undo" drops the pending previews, "OK && Exit" commits what is
// pending and closes, and Cancel takes every commit back through the
// document's undo. Two pages: "Classical Smoothing" (whole meshes, or the
// triangles swept by a circular brush) and "Replace a part" (a painted or
// outlined zone cut out and filled again).
//
// The brush mark: bit 0 of a triangle's flag word clear means painted; the
// core picking clears it under the brush and the dialog sets it again once
// it has used the triangles.
#include <memory>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnTabCtrl.h"
#include "scene/annotation/CmdModelessDialog.h"
#include "scene/document/DAspect.h"

class DCompTree;
class DPolyhedron;
class DlgSmoothingMeshTab1;
class DlgSmoothingMeshTab2;
class GPolyhedron;
class Thermometer;
struct CommandKey;
struct DlgSmoothingMeshTab;

class DlgSmoothingMesh : public CmdModelessDialog {
public:
    enum : int {
        IDD = 269,
        IDC_TAB = 1257,
        IDC_PREVIEW = 1833,
        IDC_VALID = 1830,
        IDC_UNDO = 1828,
        IDC_OK_EXIT = 1907,
        IDC_LABEL_PREVIEW = 1908,
        IDC_LABEL_VALID = 1909,
        IDC_LABEL_UNDO = 1905,
        IDC_LABEL_OK_EXIT = 1911,
        IDC_LABEL_CANCEL = 1910
    };
    enum : int { IdsMesh = 151, IdsClassical = 741, IdsReplace = 742, IdsError = 139 };
    static constexpr const char16_t* kSection = u"DlgSmoothing";
    static constexpr unsigned long kFlags = 5;

    // The command on the document's selected meshes (meshes, when given):
    // null, nothing opened, when there is none.
    static std::unique_ptr<DlgSmoothingMesh> Start(DCompTree& doc, const TableSimpleOf<DPolyhedron>* meshes = nullptr);

    explicit DlgSmoothingMesh(DCompTree& doc);
    ~DlgSmoothingMesh() override;

    bool OnInitDialog() override;

    void OnPreview();
    void OnValid();
    void OnUndo();
    void OnOkExit();
    void OnCancel() override;

    // The pieces the pages use.
    void CollectPickableMeshes();
    void DiscardPreview();
    // The classical preview of page 1 ("Select all").
    void ComputePreview();
    void ShowPreview();
    // Fresh, unpainted preview copies of the sources, shown in their place.
    void MakeBrushPreviews();
    void ShowCommitButtons(bool valid, bool undo);
    // A picking failure: its text shown, the command ended.
    void FailPicking(const char* error);
    // The page the views' mouse hooks go to (none once stopped).
    DlgSmoothingMeshTab* HookedPage();

    DCompTree& m_Doc;
    std::unique_ptr<DlgSmoothingMeshTab1> m_Page1;
    std::unique_ptr<DlgSmoothingMeshTab2> m_Page2;
    VtnTabCtrl m_Tabs;
    int m_CurrentPage = -1;
    int m_PageHeights[2] = {0, 0};
    int m_CommitCount = 0;
    int m_Modified = 0;
    int m_Computing = 0;
    TableSimpleOf<DPolyhedron> m_Sources;
    // The sources at start: what Cancel gives back after undoing the commits.
    TableSimpleOf<DPolyhedron> m_Originals;
    TableSimpleOf<DPolyhedron> m_Previews;
    TableSimpleOf<GPolyhedron> m_Pickable;
    std::vector<DAspect> m_SavedAspects;
    // The classical preview's running progress, the cancel it takes.
    Thermometer* m_Progress = nullptr;
    bool m_Cancelling = false;

protected:
    void OnStop() override;
    void OnDestroy() override;

private:
    // The commits undone, the previews out of the views, the command ended.
    void FinishCancel();
    void DeletePreviews();
    void SaveSettings();
    void OnPageSelected(int index);
    // A preview no longer shown: out of the temporary group, deleted.
    void DeletePreview(DPolyhedron* preview);
};

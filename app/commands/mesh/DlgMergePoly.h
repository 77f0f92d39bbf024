#pragma once
// DlgMergePoly: the merge common borders / convert command (modeless). The
// selected meshes, surface sets and CAD surfaces are merged by the core
// fusion into meshes with a rebuilt topology: coincident vertices joined
// and, by the type of result, parallel free borders sewn or holes filled.
// PreView shows the merged meshes in the temporary group with a report, the
// sources hidden; OK replaces the selection by them as one undo step.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DPolyhedron;
class GPolyhedron;

class DlgMergePoly : public CmdModelessDialog {
public:
    enum : int {
        IDD = 224,
        IDC_VERTEX_LABEL = 1067,
        IDC_ACCURACY_VERTEX = 254,
        IDC_BORDER_LABEL = 1064,
        IDC_ACCURACY_BORDERS = 1063,
        IDC_GROUP_RESULT = 1068,
        IDC_NO_BORDER_CHANGE = 264,
        IDC_MERGE_PARALLEL = 1065,
        IDC_OUTSIDE_BORDER = 265,
        IDC_WATERTIGHT = 266,
        IDC_PREVIEW = 1066
    };
    enum : int {
        IdsError = 139,
        IdsMesh = 151,
        IdsPolyPart = 181,
        IdsElement = 191,
        IdsFusion = 244,
        IdsAccuracyTooHigh = 307,
        IdsCadQuestion = 1073
    };
    static constexpr float kDefaultVertexAccuracy = 0.00001f;
    static constexpr float kDefaultBorderAccuracy = 0.001f;

    float m_AccuracyVrtx = kDefaultVertexAccuracy;
    float m_AccuracyBorders = kDefaultBorderAccuracy;
    int m_OptionFusion = 0;  // 0 borders kept, 1 parallel borders merged, 2 outside border only, 3 watertight

    // The command: the CAD question, then the dialog (null: nothing opened,
    // or the compound command ran instead).
    static std::unique_ptr<DlgMergePoly> Command(DCompTree& doc);
    // The dialog on the selection; null when there is nothing to merge.
    static std::unique_ptr<DlgMergePoly> Start(DCompTree& doc);

    explicit DlgMergePoly(DCompTree& doc);
    ~DlgMergePoly() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // PreView: the fusion of the meshes into previews, with the report.
    void ComputePreview();
    void DiscardPreview();

    const TableSimpleOf<DComp>& Components() const { return m_Components; }
    const TableSimpleOf<GPolyhedron>& Meshes() const { return m_Meshes; }
    const TableSimpleOf<DPolyhedron>* Previews() const { return m_Previews.get(); }
    static std::string Text(int id);

private:
    void Collect();
    void ShowBorderAccuracy();
    void DeletePreviews();
    void OnStop() override;

    DCompTree& m_Doc;
    TableSimpleOf<DComp> m_Components;
    std::vector<int> m_Visible;
    TableSimpleOf<GPolyhedron> m_Meshes;
    float m_MeanAspect[5] = {0, 0, 0, 1, 1};  // red, green, blue, point size, line width
    std::unique_ptr<TableSimpleOf<DPolyhedron>> m_Previews;
};

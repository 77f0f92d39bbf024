#pragma once
// DlgFillHoles: the modeless dialog of the fill holes / smooth borders
// command. The user chooses which free borders of the selected meshes to
// process and how; Preview shows the results on copies in place of the
// sources, OK applies them as one undo step. The work itself is FillHolesJob.
#include <memory>

#include "app/commands/mesh/DlgFillHoleCurv.h"
#include "app/commands/mesh/FillHolesJob.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class GPointDouble;
class OpenGLScene;

class DlgFillHoles : public CmdModelessDialog {
public:
    enum : int {
        IDD = 339,
        IDC_SELECTED = 1071,
        IDC_LIMIT_EDGES = 1072,
        IDC_ALL = 1073,
        IDC_EDGE_SLIDER = 1070,
        IDC_EDGE_LABEL = 1074,
        IDC_LIMIT_LENGTH = 211,
        IDC_LENGTH_SLIDER = 1069,
        IDC_LENGTH_LABEL = 1075,
        IDC_WALL_BOOL = 235,
        IDC_WALL = 236,
        IDC_UNCONDITIONAL = 202,
        IDC_ADD_POINTS = 1517,
        IDC_CURV_FILL = 1515,
        IDC_CURV_SLIDER = 1516,
        IDC_SKETCH = 1518,
        IDC_DIR_X = 225,
        IDC_DIR_Y = 226,
        IDC_DIR_Z = 227,
        IDC_DIR_SCREEN = 228,
        IDC_DIR_PER_HOLE = 237,
        IDC_DIR_3D = 234,
        IDC_PREVIEW = 1066,
        IDC_WHICH_GROUP = 1076,
        IDC_DIR_GROUP = 1077
    };

    // The command: collects the selected meshes with free borders, then
    // makes and shows the dialog. Null when every selected mesh is closed
    // (string 250 shown, no dialog).
    static std::unique_ptr<DlgFillHoles> Start(DCompTree& doc);
    // The command of the program: the dialog then owns itself (deleted once
    // its window is gone) and, in mode 0, the picking starts at once.
    static void Open(DCompTree& doc);

    // Mode 0: borders clicked in the views are picked or unpicked until the
    // pick ends: by Enter the dialog's data are read and, still in mode 0,
    // applied as by OK; any other end cancels the dialog. Returns at once
    // unless mode 0 may pick. OK, Cancel and the other modes end a running
    // pick with a key posted to the view (a dialog never acts under its
    // own loop).
    void RunPicking();
    bool IsPicking() const { return m_Picking; }

    DlgFillHoles(DCompTree& doc, std::unique_ptr<FillHolesJob> job);
    ~DlgFillHoles() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    // As Cancel: a running pick ends first.
    void StopCommand() override;

    FillHolesValues& Values() { return m_Values; }
    FillHolesJob& Job() { return *m_Job; }
    DlgFillHoleCurv& Sketch() { return m_Sketch; }

private:
    void DeclareControls();
    void BindHandlers();
    void SetupMode();
    void ShowLengthControls();
    void EnableDirectionControls();
    void ShowCurvatureControls();
    void UpdateEdgeLabel();
    void UpdateLengthLabel();
    void OnPreview();
    void OnBorderClicked(OpenGLScene* view, const GPointDouble& point);
    // Ends a running pick as the key would (13 Enter, 27 Escape).
    void EndPicking(int key);
    void Cancel();
    // The edge preview and the picked borders go.
    void OnStop() override;

    std::unique_ptr<FillHolesJob> m_Job;
    FillHolesValues m_Values;
    DlgFillHoleCurv m_Sketch;
    bool m_Picking = false;
};

#pragma once
// DlgLabelCreate: "Create Label from Gradient" (modeless). While it shows,
// clicks in the views place deviation labels on objects that carry an
// inspection colour scale (the deviation at the clicked point from the
// values of the mesh vertices, cloud points or polyline vertices), or pick
// existing labels to
// apply or show the dialog's tolerances, number and comment. Labels can be
// numbered, renumbered and cleared. Every change is provisional: OK makes
// them one undo step; Cancel or any other end puts every label back.
//
// The placement loop (PlaceLabels) is one method per pick status, so that
// tests hand it pick records built in memory.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DLabel;
class DlgPoint;
class GCompSel;
class WndChild;

class DlgLabelCreate : public CmdModelessDialog {
public:
    enum : int {
        IDD = 361,
        IDC_TOL_HIGH = 1239,
        IDC_TOL_LOW = 1240,
        IDC_DELETE_VISIBLE = 1241,
        IDC_DELETE_COMMENTS = 1242,
        IDC_MOD_CLICK = 1243,
        IDC_NUMBER = 1262,
        IDC_RENUMBER_ALL = 1260,
        IDC_RENUMBER_VISIBLE = 1261,
        IDC_COMMENT_CLICK = 1263,
        IDC_COMMENT_TYPE = 1264,
        IDC_COMMENT = 1265,
        IDC_NO_NUMBER = 1271,
        IDC_AUTO_NUMBER = 1272,
        IDC_NUMBER_CLICK = 1273,
        IDC_NUMBER_TYPE = 1274,
        IDC_NO_COMMENT = 1275,
        IDC_DELETE_ALL = 1276,
        IDC_MOD_TYPE = 1277,
        IDC_TOL_FROM_SCALE = 1313
    };
    enum : int { ID = 32962, WM_PLACE_LABELS = 1124, TimerPlace = 1 };

    DlgLabelCreate(WndChild* frame, DCompTree& doc);
    ~DlgLabelCreate() override;

    void ShowModeless();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnTimer(int timerId) override;

    // Records the state of label (null: the current label; with neither,
    // the working set) before the dialog changes it.
    void BackupLabel(DLabel* label);
    void ShowTolerances();
    void OnNumberType();
    void OnCommentType();
    void OnTolChange(bool high);
    void OnNumberChange();
    void OnCommentChange();
    void DeleteNumbers(bool visibleOnly);
    void Renumber(bool visibleOnly);
    void DeleteComments();

    // The loop of point input (message 1124 with the dialog itself).
    void PlaceLabels(void* target);
    // One pick status of the loop: 0 a point (picked: the component hit,
    // or null), 2 Enter, 4 Backspace or Delete; false when the loop ends.
    bool HandlePick(int status, const GPointDouble& p, const GCompSel* pick, DComp* picked);
    void PickLabel(DLabel* label);
    // A new label at p on a component with a colour scale; null (a beep)
    // when no value results.
    DLabel* PickColoured(DComp* comp, const GPointDouble& p, const GCompSel* pick);
    void DeleteKey();
    // The reference point, measured point and deviation vector of p on the
    // object the note of comp's scale names; 0 when computed.
    int ProjectOnReference(const GPointDouble& p, float deviation, DComp* comp, GPointDouble& ref,
                           GPointDouble& meas, GVector3& vec);

    DLabel* Current() const { return m_Current; }
    const std::vector<DLabel*>& NewLabels() const { return m_New; }
    const std::vector<DLabel*>& WorkingSet() const { return m_Working; }

    int m_PointOn = 1, m_Intersection = 0, m_XYZ = 1, m_VrtxEnd = 0, m_Near3DProj = 1, m_Middle = 0;
    int m_ModTol = 1;
    float m_TolHigh = 0.1f, m_TolLow = -0.1f;
    int m_LabNumType = 1;
    int m_Number = 0;
    std::string m_Comment;
    int m_LabComType = 0;
    int m_TolFromGradient = 1;

private:
    void OnStop() override;
    void Highlight(DLabel* label, bool on);
    void FinishLabel(DLabel* label, DComp* picked);
    void Warn(DComp* comp, const std::string& suffix);
    void RepaintView();
    DComp* FindPicked(const GCompSel* pick) const;

    DCompTree& m_Doc;
    std::vector<DLabel*> m_Working;
    std::vector<DLabel*> m_Records;
    std::vector<DLabel*> m_New;
    DLabel* m_Current = nullptr;
    std::vector<DComp*> m_Warned;
    DlgPoint* m_Input = nullptr;
    bool m_Committed = false;
    int m_Writing = 0;
};

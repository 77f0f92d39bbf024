#pragma once
// Dlg321Registration: "3-2-1 registration" (modeless). Point couples, a
// departure on the components to move and a target on a reference mesh or
// surface, are clicked in the 3-2-1 order of part fixturing (three on one
// face, two on a second, one on a third; more only add data). The transform
// is estimated from the couples and refined by a best fit of the departures
// onto the reference surfaces, optionally keeping them a probe ball's radius
// away. The last registration is kept in the settings and can be replayed,
// or its inverse, on another selection.
#include <memory>
#include <string>
#include <vector>

#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DMultiLine;
class DPoint;
class GMultiLine;

class Dlg321Registration : public CmdModelessDialog {
public:
    enum : int {
        IDD = 358,
        IDC_REPLAY_GROUP = 4260,
        IDC_NEW = 1108,
        IDC_REPLAY = 1109,
        IDC_REPLAY_REVERSE = 1090,
        IDC_DEFINE = 1089,
        IDC_COMPENS = 1129,
        IDC_RADIUS = 1128,
        IDC_OTHER_SIDE = 207,
        IDC_INSTRUCTION = 1005,
        IDC_KEYS = 1157,
        IDC_CAUTION = 1156,
        IDC_REPORT = 1229,
        IDC_STEP = 1110,
        IDC_INIT = 1111,
        IDC_END = 1112
    };
    enum : int { ReplayNone = 0, ReplayPrevious = 1, ReplayReverse = 2 };

    static std::unique_ptr<Dlg321Registration> Start(DCompTree& doc);

    explicit Dlg321Registration(DCompTree& doc);
    ~Dlg321Registration() override;

    void OpenModeless();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // --- Couples ---
    void OnDefine();
    // A couple as the acquisition appends it: the target's normal is made
    // of unit length.
    void AddCouple(const GPointDouble& departure, const GPointDouble& target, const GVector3& normal, DComp* onto);
    void RemoveLastCouple();
    unsigned long CoupleCount() const { return static_cast<unsigned long>(m_Couples.size()); }
    // Couple i: its departure, its target and the target's unit normal;
    // false when there is no such couple.
    bool Couple(unsigned long i, GPointDouble& departure, GPointDouble& target, GVector3& normal) const;
    // Shows or hides the caution by the 3-2-1 rules; true when one fails.
    bool CheckNormals(bool beep);
    void UpdateStage();
    void UpdateCouplesDisplay();

    // --- Modes and preview ---
    void OnReplayMode();
    void OnCompensCheck();
    void OnProbeRadiusChange();
    void OnOtherSideCheck();
    void CancelPreview();
    // False when the preview failed (the command then ends).
    bool OnPreview();
    // The transform kept by the last new registration (identity
    // coefficients for missing keys).
    static Matrix3x4 KeptTransform();
    static std::string Report(const Matrix3x4& m);
    void FitHeight(int mode);

    const std::vector<DMultiLine*>& CoupleLines() const { return m_CoupleLines; }
    const std::vector<DPoint*>& BallMarkers() const { return m_BallMarkers; }
    // The last fit's worst point text, empty when there was none.
    const std::string& WorstPoint() const { return m_WorstPoint; }

    TransformFrame m_Frame;
    Matrix3x4 m_Matrix;
    int m_Replay = ReplayNone;
    int m_Compens = 0;
    float m_ProbeRadius = 0.0f;
    int m_OtherSide = 0;
    int m_LastSaveMatrix = 0;
    std::string m_Instruction;
    std::string m_ResultText;  // "\r\n" line ends
    TableSimpleOf<DComp> m_TargetComps;

private:
    void LoadSettings();
    void SaveSettings();
    // The 3-2-1 fit of two couples or more into m_Matrix.
    void Fit();
    void DeleteBallMarkers();
    // The previews and the picks given up, the views repainted.
    void OnStop() override;

    DCompTree& m_Doc;
    std::vector<std::unique_ptr<GMultiLine>> m_Couples;
    std::vector<GVector3> m_Normals;
    std::vector<DMultiLine*> m_CoupleLines;
    std::vector<DPoint*> m_BallMarkers;
    std::string m_WorstPoint;
    int m_PreviousReplay = ReplayNone;
};

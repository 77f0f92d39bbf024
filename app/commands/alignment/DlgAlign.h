#pragma once
// DlgAlign: "Align axis" (modeless). One, two or three couples of points
// (departure, target) picked in the views give a translation, an alignment
// of a point and a direction, or a 3-2-1 registration of a triangle; the
// transform is reported as roll, pitch, yaw and translation, and for an
// in-place preview with how far each object moves. Copies, the matrix file
// and the stored measurement systems are the frame's.
#include <memory>
#include <string>

#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/Matrix3x4.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;

class DlgAlign : public CmdModelessDialog {
public:
    enum : int {
        IDD = 347,
        IDC_DEFINE = 1089,
        IDC_REVERSE = 1090,
        IDC_REPORT = 1229,
        IDC_PROMPT = 1005,
        IDC_PROMPT_KEYS = 1157,
        IDC_BALL_RADIUS = 1128,
        IDC_COMPENSATE = 1129,
        IDC_OTHER_SIDE = 207
    };

    // The command with its window shown.
    static std::unique_ptr<DlgAlign> Start(DCompTree& doc);

    explicit DlgAlign(DCompTree& doc);
    ~DlgAlign() override;

    void OpenModeless();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnDefineAlignment();
    void OnReverseAlignment();
    // False when the preview failed (the command then ends).
    bool OnPreview();
    void RefreshCouples();
    // 0: the window ends below OK; 1: below the report.
    void FitHeight(int mode);

    // Couple i (0 to 2) as (departure, target); false when undefined.
    bool Couple(int i, GPointDouble& departure, GPointDouble& target) const;
    void SetCouple(int i, const GPointDouble& departure, const GPointDouble& target);
    void DeleteCouple(int i);
    // The transform of the couples into m_Matrix; false (a beep) when there
    // is nothing to align.
    bool ComputeMatrix();
    std::string ReportHeader() const;

    TransformFrame m_Frame;
    Matrix3x4 m_Matrix;
    std::string m_Report;  // "\r\n" line ends
    DMultiLine* m_Lines[3] = {nullptr, nullptr, nullptr};
    double m_BallRadius = 0.0;
    int m_Compensate = 0;
    int m_OtherSide = 0;

private:
    void LoadSettings();
    void SaveSettings();
    // The previews and the picks given up, the views repainted.
    void OnStop() override;

    DCompTree& m_Doc;
};

#pragma once
// DlgBestAlign: "Best align N points" (modeless). Pairs of points clicked in
// the views (a departure, then its target, as many pairs as wanted) give
// the rigid transform that carries the departures onto the targets in the
// least-squares sense. Targets picked on a mesh can be offset by a probe
// ball's radius along the surface normal. Copies, the matrix file and the
// stored measurement systems are the frame's; the pairs are kept in the
// settings for the next opening.
#include <memory>
#include <string>
#include <vector>

#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;
class DPoint;
class GMultiLine;

class DlgBestAlign : public CmdModelessDialog {
public:
    enum : int {
        IDD = 347,
        IDC_DEFINE = 1089,
        IDC_REVERSE = 1090,
        IDC_COMPENSATE = 1129,
        IDC_RADIUS = 1128,
        IDC_OTHER_SIDE = 207,
        IDC_PROMPT = 1005,
        IDC_PROMPT_KEYS = 1157,
        IDC_REPORT = 1229
    };

    static std::unique_ptr<DlgBestAlign> Start(DCompTree& doc);

    explicit DlgBestAlign(DCompTree& doc);
    ~DlgBestAlign() override;

    void OpenModeless();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnDefinePairs();
    void OnReversePairs();
    void OnCompensate();
    void OnRadiusOrSideChange();
    void ShowPairs();
    void CancelPreview();
    // False when the preview failed (the command then ends).
    bool OnPreview();
    void FitHeight(int mode);
    // A pair as an acquisition appends it; normals, when given for every
    // pair, make the compensation available.
    void AddPair(const GPointDouble& departure, const GPointDouble& target);
    void SetNormals(const std::vector<GVector3>& normals);
    void RemoveLastPair();
    unsigned long PairCount() const { return static_cast<unsigned long>(m_Pairs.size()); }
    bool PairsFromSettings() const { return m_PairsFromSettings; }

    const std::vector<DMultiLine*>& PairLines() const { return m_PairLines; }
    const std::vector<DPoint*>& BallMarkers() const { return m_BallMarkers; }

    TransformFrame m_Frame;
    Matrix3x4 m_Matrix;
    float m_ProbeRadius = 0.0f;
    int m_Compensate = 0;
    int m_OtherSide = 0;
    std::string m_ResultText;  // "\r\n" line ends

private:
    void LoadSettings();
    void SaveSettings();
    void DeleteBallMarkers();
    void OnStop() override;

    DCompTree& m_Doc;
    std::vector<std::unique_ptr<GMultiLine>> m_Pairs;
    std::vector<DMultiLine*> m_PairLines;
    std::vector<DPoint*> m_BallMarkers;
    std::vector<GVector3> m_Normals;
    bool m_PairsFromSettings = false;
};

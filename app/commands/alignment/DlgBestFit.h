#pragma once
// DlgBestFit: "Best fit registration" (modeless). The selected clouds,
// meshes, polylines, surface sets and CAD surfaces are registered onto the
// first one (kept immobile) by the multi-entity best fit: all together, each
// onto the first (optionally with a uniform scale), or with a probe ball's
// radius kept from the first surface. Each other entity gets its own
// transform; OK moves them as one undo step. The transform of entity 1 is
// kept in the settings, to be replayed or reversed on another selection.
#include <memory>
#include <string>

#include "app/commands/alignment/TransformFrame.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DPoint;
class GComp;

class DlgBestFit : public CmdModelessDialog {
public:
    enum : int {
        IDD = 351,
        IDC_REPLAY_GROUP = 4300,
        IDC_TYPE_GROUP = 4301,
        IDC_ATTRACTION_GROUP = 4302,
        IDC_NEW = 1108,
        IDC_REPLAY = 1109,
        IDC_REPLAY_REVERSE = 1090,
        IDC_TOGETHER = 1138,
        IDC_ON_FIRST = 1137,
        IDC_COMPENSATE = 1129,
        IDC_RADIUS = 1128,
        IDC_OTHER_SIDE = 207,
        IDC_SCALING = 1435,
        IDC_NO_ATTRACTION = 1572,
        IDC_ATTRACTION = 1573,
        IDC_REPORT = 1229
    };
    enum : int { ReplayNone = 0, ReplayPrevious = 1, ReplayReverse = 2 };
    enum : int { AllTogether = 0, OnFirst = 1, Compensate = 2 };

    static std::unique_ptr<DlgBestFit> Start(DCompTree& doc);

    explicit DlgBestFit(DCompTree& doc);
    ~DlgBestFit() override;

    void OpenModeless();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnComputeNew();
    void OnReplay();
    void OnCompensate();
    void OnOnFirstObject();
    void OnAllTogether();
    void OnOtherSide();
    void OnProbeRadiusChange();
    void CancelPreview();
    void ShowBallMarkers();
    // False when the preview failed with an exception (the command then
    // ends); a failed computation shows its message and previews nothing.
    bool OnPreview();
    void FitHeight(int mode);
    // The best fit's own matrix file: emptied, then one section per
    // registered entity ("MATRIX", "MATRIX2", ...).
    static void WriteMatrices(const std::string& path, const TableSimpleOf<Matrix3x4>& matrices);
    static Matrix3x4 KeptTransform();

    const TableSimpleOf<GComp>& Entities() const { return m_Entities; }
    const TableSimpleOf<Matrix3x4>& Matrices() const { return m_Matrices; }
    const TableSimpleOf<DPoint>& BallMarkers() const { return m_BallMarkers; }
    int NbSurfaces() const { return m_NbSurfaces; }

    TransformFrame m_Frame;
    int m_Replay = ReplayNone;
    int m_Together = AllTogether;
    float m_ProbeRadius = 0.0f;
    int m_OtherSide = 0;
    int m_Scaling = 0;
    int m_SurfOrient = 1;
    int m_LastSaveMatrix = 0;
    std::string m_ResultText;  // "\r\n" line ends

private:
    void LoadSettings();
    void SaveSettings();
    void Classify();
    void DeleteMatrices();
    void DeleteBallMarkers();
    void ShowReport();
    void OnStop() override;

    DCompTree& m_Doc;
    TableSimpleOf<GComp> m_Entities;
    TableSimpleOf<Matrix3x4> m_Matrices;
    TableSimpleOf<GPolyhedron> m_CompoundMeshes;
    TableSimpleOf<DPoint> m_BallMarkers;
    GPolyhedron m_FirstMesh;
    int m_NbSurfaces = 0;
};

#pragma once
// DlgScale: "Scale" (modeless, in place only). The selected components are
// scaled about a centre point: by three factors along X, Y and Z, by one
// uniform factor, or by one factor along the direction from the centre to a
// second point. The centre, and the direction for a directional scale, are
// drawn in the temporary group.
#include <memory>

#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;
class DPoint;

class DlgScale : public CmdModelessDialog {
public:
    enum : int {
        IDD = 380,
        IDC_DEFINE = 1089,
        IDC_REVERSE = 1090,
        IDC_PER_AXIS = 1492,
        IDC_UNIFORM = 1490,
        IDC_DIRECTION = 225,
        IDC_X = 1092,
        IDC_Y = 1094,
        IDC_Z = 1093,
        IDC_X_LABEL = 1487,
        IDC_Y_LABEL = 1488,
        IDC_Z_LABEL = 1489,
        IDC_XYZ = 1486,
        IDC_DIR = 1491
    };
    enum : int { TypePerAxis = 0, TypeUniform = 1, TypeDirection = 2 };

    static std::unique_ptr<DlgScale> Start(DCompTree& doc);

    explicit DlgScale(DCompTree& doc);
    ~DlgScale() override;

    void OpenModeless();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnScaleType(int type);
    void UpdateScaleDisplay();
    void OnDefineCenter();
    void OnReverseScale();
    // False when the preview failed (the command then ends).
    bool OnPreview();
    Matrix3x4 Scale();

    DPoint* CenterDisplay() const { return m_CenterDisplay; }
    DMultiLine* DirectionDisplay() const { return m_DirectionDisplay; }

    TransformFrame m_Frame;
    GPointDouble m_FirstPoint;
    GPointDouble m_SecondPoint{1, 0, 0};
    int m_TypeScale = TypeUniform;
    double m_Xscale = 1, m_Yscale = 1, m_Zscale = 1;
    double m_XYZscale = 1;
    double m_DirScale = 1;

private:
    void LoadSettings();
    void SaveSettings();
    // The previews and the picks given up, the views repainted.
    void OnStop() override;

    DCompTree& m_Doc;
    DPoint* m_CenterDisplay = nullptr;
    DMultiLine* m_DirectionDisplay = nullptr;
};

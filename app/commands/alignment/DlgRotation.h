#pragma once
// DlgRotation: "Rotation" (modeless). The selected components turn by a
// typed angle about the axis through two clicked points (oriented from the
// first to the second) or about a coordinate axis; with copies, copy k is
// turned k times the angle. The axis and an arc with arrowheads showing
// the turning sense are drawn in the temporary group.
#include <memory>

#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;

class DlgRotation : public CmdModelessDialog {
public:
    enum : int {
        IDD = 169,
        IDC_DEFINE = 1089,
        IDC_REVERSE = 1090,
        IDC_OX = 1093,
        IDC_OY = 1094,
        IDC_OZ = 1095,
        IDC_ANGLE = 1097,
        IDC_ANGLE_LABEL = 4250,
        IDC_DEGREES_LABEL = 4251,
        IDC_NOTE = 4252
    };

    static std::unique_ptr<DlgRotation> Start(DCompTree& doc);

    explicit DlgRotation(DCompTree& doc);
    ~DlgRotation() override;

    void OpenModeless();
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnDefinePoints();
    void OnReversePoints();
    // axis 0 X, 1 Y, 2 Z: through the origin, 300 pixels long.
    void OnAxisButton(int axis);
    void OnValueChange();
    void UpdateAxisDisplay();
    // False when the preview failed (the command then ends).
    bool OnPreview();
    // The turn of one instance.
    Matrix3x4 Rotation() const;
    void SetPoints(const GPointDouble& first, const GPointDouble& second);

    DMultiLine* Display() const { return m_Display; }

    TransformFrame m_Frame;
    GPointDouble m_FirstPoint;
    GPointDouble m_SecondPoint;
    float m_Angle = 0.0f;

private:
    void LoadSettings();
    void SaveSettings();
    // The previews and the picks given up, the views repainted.
    void OnStop() override;
    double PixelsPerUnit() const;

    DCompTree& m_Doc;
    DMultiLine* m_Display = nullptr;
};

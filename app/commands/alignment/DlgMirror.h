#pragma once
// DlgMirror: "Mirror" (modeless). The selected components are reflected
// through a point, turned half a turn about an axis, or reflected across
// the plane through three points, in place or as one mirrored copy. The
// point, the axis or the plane (a triangle) is drawn in the temporary
// group; presets give the coordinate axes and planes.
#include <memory>

#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;
class DPoint;

class DlgMirror : public CmdModelessDialog {
public:
    enum : int {
        IDD = 348,
        IDC_DEFINE = 1089,
        IDC_PRESET_1 = 1093,
        IDC_PRESET_2 = 1094,
        IDC_PRESET_3 = 1095,
        IDC_WITH_COPY = 1098,
        IDC_POINT = 1099,
        IDC_AXIS = 1100,
        IDC_PLANE = 1101
    };
    enum : int { TypePoint = 0, TypeAxis = 1, TypePlane = 2 };

    static std::unique_ptr<DlgMirror> Start(DCompTree& doc);

    explicit DlgMirror(DCompTree& doc);
    ~DlgMirror() override;

    void OpenModeless();
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnMirrorType();
    void UpdateMirrorDisplay();
    void OnMirrorPreset(int preset);
    void OnDefineMirror();
    void OnWithCopy();
    // False when the preview failed (the command then ends).
    bool OnPreview();
    Matrix3x4 Mirror() const;

    DPoint* PointDisplay() const { return m_PointDisplay; }
    DMultiLine* AxisDisplay() const { return m_AxisDisplay; }
    DMultiLine* PlaneDisplay() const { return m_PlaneDisplay; }

    TransformFrame m_Frame;
    int m_MirrorType = TypePoint;
    int m_WithCopy = 0;
    GPointDouble m_MirPt;
    GPointDouble m_Axis[2];
    GPointDouble m_Plane[3];

private:
    void LoadSettings();
    void SaveSettings();
    // The previews and the picks given up, the views repainted.
    void OnStop() override;
    double PresetSize() const;

    DCompTree& m_Doc;
    DPoint* m_PointDisplay = nullptr;
    DMultiLine* m_AxisDisplay = nullptr;
    DMultiLine* m_PlaneDisplay = nullptr;
};

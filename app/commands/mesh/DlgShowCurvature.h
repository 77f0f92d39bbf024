#pragma once
// DlgShowCurvature: the curvature display command (modeless). Each selected
// mesh is coloured by one of six curvature measures of its vertices,
// optionally limited to a range and averaged over neighbours. The six
// measures are computed at once and kept per mesh, so that switching the
// measure shown recolours at once. The preview is an undoable step (the
// meshes hidden, coloured copies in the temporary group) that is undone
// before OK records the final one; Cancel undoes it.
#include <array>
#include <memory>
#include <vector>

#include "scene/annotation/CmdModelessDialog.h"

class ColorGradient;
class DCompTree;
class DPolyhedron;
class TableCluster;

class DlgShowCurvature : public CmdModelessDialog {
public:
    enum : int {
        IDD = 799,
        IDC_PREVIEW = 3,
        IDC_GAUSSIAN = 1872,
        IDC_MEAN = 269,
        IDC_MIN_CURV = 270,
        IDC_MAX_CURV = 271,
        IDC_MIN_RADIUS = 272,
        IDC_MAX_RADIUS = 1873,
        IDC_MIN_EDIT = 1851,
        IDC_MAX_EDIT = 1852,
        IDC_MIN_SLIDER = 1874,
        IDC_MAX_SLIDER = 1766,
        IDC_SMOOTHING = 1876,
        IDC_SMOOTHING_VALUE = 1877,
        IDC_SMOOTHING_TEXT = 1878,
        IDC_RANGE_MIN = 1788,
        IDC_RANGE_MAX = 1789,
        IDC_SHOW_SCALE = 1790,
        IDC_FOREGROUND = 273,
        IDC_BACKGROUND = 1875,
        IDC_SCALE_NOTE = 1903,
        IDC_OUT_OF_RANGE = 1744,
        IDC_GROUP_TYPE = 3001,
        IDC_GROUP_RANGE = 3002,
        IDC_GROUP_SMOOTHING = 3003,
        IDC_GROUP_SCALE = 3004
    };
    enum : int { kMeasures = 6, kSliderRange = 1000 };

    // The command: asks first when a selected mesh already carries values;
    // null when nothing opens (no mesh, or the user declined). The dialog
    // deletes itself when its window goes.
    static DlgShowCurvature* Start(DCompTree& doc);

    explicit DlgShowCurvature(DCompTree& doc);
    ~DlgShowCurvature() override;

    // Copies the mesh selection; false when it holds no mesh.
    bool TakeSelection();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

    // Computes the tables and shows the display; false when the command
    // ended on a failure (the dialog is then gone when it deletes itself).
    bool OnPreview();
    void OnMeasure();

    // The limit a slider gives at position pos from its base: a full stroke
    // moves it by 10, within -9999..9999.
    static float SliderLimit(float base, int pos);

    const std::vector<DPolyhedron*>& Copies() const { return m_Copies; }
    bool DisplayApplied() const { return m_DisplayApplied; }
    bool RecomputePending() const { return m_Recompute; }
    const ColorGradient* Scale() const { return m_Scale; }
    int CoreCalls() const { return m_CoreCalls; }

    int m_CurvatureType = 0;
    float m_MaxRange = 10.0f;
    float m_MinRange = -10.0f;
    int m_SmoothingValue = 0;
    int m_IsRangeMin = 0;
    int m_IsRangeMax = 0;
    int m_ShowScale = 0;
    int m_ScaleGround = 0;

private:
    void DeclareControls();
    void LoadSettings();
    void SaveSettings();
    void OnRangeCheck();
    void ApplyRangeChecks();
    void OnLimitEdited(bool lower);
    void OnSliderMoved(bool lower);
    void OnSliderReleased(bool lower);
    void OnSmoothing();
    void OnScaleControls();
    void ShowSmoothingLabels();
    void MarkRecompute();
    void SetLimitText(int id, float value);
    // Undoes the display step and deletes the copies.
    void UndoDisplay();
    // The copy of mesh i coloured by the shown measure, its mesh hidden as
    // an undoable change. fromPreview tells the two ways of making the scale.
    void BuildDisplay(size_t i, bool fromPreview);
    void FreeTables();
    void EndCommand() { Stop(); }
    void Restore();
    void OnStop() override { Restore(); }

    DCompTree& m_Doc;
    std::vector<DPolyhedron*> m_Meshes;
    std::vector<bool> m_Visible;
    std::vector<std::array<std::unique_ptr<TableCluster>, kMeasures>> m_Tables;
    long m_OutOfRange[kMeasures] = {};
    std::vector<DPolyhedron*> m_Copies;
    bool m_DisplayApplied = false;
    bool m_Recompute = true;
    ColorGradient* m_Scale = nullptr;
    float m_MinBase = 0.0f;
    float m_MaxBase = 0.0f;
    int m_CoreCalls = 0;
    bool m_Writing = false;
    bool m_Restored = false;
};

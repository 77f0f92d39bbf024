#pragma once
// DlgStretchGlobal: the global lattice stretching command (modeless). A box
// is fitted around the selected meshes along three axes and divided into a
// grid of control points shown as markers; the user drags markers in the
// view, and on button-up every mesh is deformed through the lattice into a
// preview, with the change of surface and volume in the comment box. The
// box can be turned, enlarged, made cubic and given mirror symmetry per axis.
// OK keeps the stretched meshes and hides the sources, one undo step.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;
class DPoint;
class DPolyhedron;
class DSetMultiLine;
class StretchGlobal;
struct CommandKey;

class DlgStretchGlobal : public CmdModelessDialog {
public:
    enum : int {
        IDD = 246,
        IDC_ROWS_U = 1448, IDC_ROWS_V = 1449, IDC_ROWS_W = 1450,
        IDC_LABEL_ROWS_U = 1464, IDC_LABEL_ROWS_V = 1466, IDC_LABEL_ROWS_W = 1467,
        IDC_ROT_U = 1459, IDC_ROT_V = 1461, IDC_ROT_W = 1460,
        IDC_LABEL_ROT_U = 1465, IDC_LABEL_ROT_V = 1468, IDC_LABEL_ROT_W = 1469,
        IDC_RESET_ROTATION = 1462,
        IDC_SYM_U = 1463, IDC_SYM_V = 1455, IDC_SYM_W = 1456,
        IDC_BOX_SIZE = 1471,
        IDC_NO_MOVE_FREE = 1473,
        IDC_CUBIC = 1470,
        IDC_COMMENT = 1474,
        IDC_RESET_POINTS = 1457,
        IDC_GROUP_ROWS = 3050, IDC_GROUP_ROTATION = 3051, IDC_GROUP_SYMMETRY = 3052, IDC_LABEL_BOX = 3053
    };
    enum : int { kRotationRange = 1341 };
    // Mouse flags of the view's hooks.
    enum : unsigned { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16, MK_ALT = 32 };

    // The command: null (nothing opened) without a selected mesh; the
    // dialog deletes itself when its window goes.
    static DlgStretchGlobal* Start(DCompTree& doc);

    explicit DlgStretchGlobal(DCompTree& doc);
    ~DlgStretchGlobal() override;

    // Takes the selected meshes and builds the lattice; false without any.
    bool TakeSelection();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // Back to the undeformed lattice around the meshes, no preview.
    void RebuildLattice();
    void RotateBox(int position, int axis);
    // The view's hooks, with a point of the scene.
    void PickControlPoint(unsigned flags, const GPointDouble& point);
    void DragControlPoints(unsigned flags, const GPointDouble& point);
    void ButtonUp();
    void ApplySymmetry(long index);
    // Deforms every mesh into the preview; false when the core failed (the
    // message shown, the former preview kept).
    bool DeformPreview();

    StretchGlobal* Lattice() const { return m_Lattice.get(); }
    const std::vector<DPoint*>& Markers() const { return m_Markers; }
    const std::vector<DPoint*>& Selected() const { return m_Selected; }
    const std::vector<DPolyhedron*>& Preview() const { return m_Preview; }
    DSetMultiLine* LatticeDisplay() const { return m_LatticeDisplay; }
    // The marker of grid point (u, v, w), null when it is no control point.
    DPoint* MarkerAt(long u, long v, long w) const;
    double InitialVolume() const { return m_InitialVolume; }
    double InitialSurface() const { return m_InitialSurface; }
    float MarkerSize() const { return m_MarkerSize; }
    size_t HookCount() const;

    int m_NbRowU = 3, m_NbRowV = 3, m_NbRowW = 3;
    int m_SymU = 0, m_SymV = 0, m_SymW = 0;
    int m_NoMoveFree = 0;
    int m_Cubic = 0;
    int m_SliderBoxSize = 1;
    int m_SliderRot[3] = {0, 0, 0};

private:
    void DeclareControls();
    void LoadSettings();
    void SaveSettings();
    void OnRowsChanged(int id);
    void OnSymmetry();
    void OnRotationReleased(int axis);
    void DeleteMarkers();
    void BuildLatticeDisplay();
    void BuildArrows();
    void DeletePreview();
    void ShowSources();
    void ClearSelection();
    long IndexOf(const DPoint* marker) const;
    int Sym(int axis) const { return axis == 0 ? m_SymU : (axis == 1 ? m_SymV : m_SymW); }
    void OnStop() override;

    DCompTree& m_Doc;
    std::vector<DPolyhedron*> m_Sources;
    double m_InitialSurface = 0.0;
    double m_InitialVolume = 0.0;
    std::vector<DPolyhedron*> m_Preview;
    std::unique_ptr<StretchGlobal> m_Lattice;
    GVector3 m_Axes[3];
    std::vector<DPoint*> m_Markers;
    DSetMultiLine* m_LatticeDisplay = nullptr;
    DMultiLine* m_Arrows[3] = {nullptr, nullptr, nullptr};
    float m_RotationApplied[3] = {0.0f, 0.0f, 0.0f};
    GPointDouble m_LastMouse;
    float m_MarkerSize = 1.0f;
    std::vector<DPoint*> m_Selected;
    std::vector<int> m_Stamps;
    int m_Stamp = 0;
    int m_BoxSizeApplied = 1;
};

#pragma once
// DlgSmoothingMeshTab1: the "Classical Smoothing" page of the mesh smoothing
// dialog. "Select all" smooths whole meshes when the dialog's Preview asks;
// "Select with a pencil" smooths, at each mouse move with the left button
// held, only the triangles the circular brush swept since the previous
// move, on the dialog's previews.
#include <string>

#include "app/commands/mesh/DlgSmoothingMeshTab.h"
#include "core/runtime/GPointDouble.h"
#include "platform/ui/VtnDialog.h"

class GPolyhedron;
class Thermometer;

class DlgSmoothingMeshTab1 : public VtnDialog, public DlgSmoothingMeshTab {
public:
    enum : int {
        IDD = 482,
        IDC_GROUP_SMOOTHING = 205,
        IDC_GROUP_REORG = 206,
        IDC_ADD_VERTICES = 269,
        IDC_NEW_MINI = 270,
        IDC_NEW_MAXI = 271,
        IDC_NEW_MINI_LABEL = 272,
        IDC_NEW_MAXI_LABEL = 273,
        IDC_GROUP_NEW = 274,
        IDC_TYPE_DEVIATION = 1300,
        IDC_TYPE_NORMAL = 1301,
        IDC_INTENSITY = 1306,
        IDC_MAXI_DEVIATION = 1307,
        IDC_REORGANISE = 1308,
        IDC_THIN = 1309,
        IDC_DEVIATION_LABEL = 1311,
        IDC_MIN_ANGLE = 1312,
        IDC_MIN_ANGLE_LABEL = 1313,
        IDC_INTENSITY_LABEL = 1314,
        IDC_BRUSH = 1808,
        IDC_BRUSH_LABEL = 1809,
        IDC_SELECT_ALL = 1826,
        IDC_SELECT_PENCIL = 1827
    };
    enum : int { IdsReorgOnly = 174, IdsNothing = 175, IdsIntensity = 176, IdsPencilSize = 755 };

    explicit DlgSmoothingMeshTab1(DlgSmoothingMesh* owner);
    ~DlgSmoothingMeshTab1() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    // The page became the one shown (another was current): "Select all".
    void OnShown();

    void OnSelectAll();
    void OnSelectPencil();
    void OnIntensityMoved();
    void OnBrushMoved();
    void OnSmoothingType();
    void OnThin();
    void OnAddVertices();
    void OnReorganise();
    void DiscardInMode0();

    void OnButtonDown(CommandKey* key) override;
    void OnButtonUp(CommandKey* key) override;
    void OnMouseMove(CommandKey* key) override;

    // Iterations of a slider position: position / 5 (type 0) or / 2 (type 1).
    static int Intensity(int position, int type);
    // The new-vertex limits the smoothing gets: no new vertices (minimum one
    // above the maximum) unless "Add new vertices" is checked.
    void NewVertexLimits(float& mini, float& maxi) const;
    // The core smoothing of one mesh with the page's values: its selected
    // vertices, or the corners of the swept triangles (a brush stroke) when
    // swept is given.
    void SmoothMesh(GPolyhedron& mesh, Thermometer* progress,
                    const TableSimpleOf<GTriangle1>* swept = nullptr) const;
    std::string IntensityText() const;

    int m_SmoothingType = 0;
    float m_MaxiDeviation = 0.2f;
    int m_IntensityPos = 10;
    int m_Intensity = 2;
    int m_Reorganise = 1;
    int m_AddVertices = 0;
    float m_NewVertexAngleMini = 3.0f;
    float m_NewVertexAngleMaxi = 60.0f;
    int m_ThinTriangles = 1;
    float m_ReorgMinAngle = 0.006f;
    int m_Mode = 0;
    int m_BrushPos = 70;
    GPointDouble m_LastPoint;

private:
    void ShowIntensity();
    void EnableForIntensity();
};

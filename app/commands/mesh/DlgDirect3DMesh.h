#pragma once
// DlgDirect3DMesh: the modal dialog of the 3D mesh creation command. It
// shows how many points the selected clouds, polylines and points hold and
// how large they are, proposes a meshing strategy from these two figures and
// lets the user choose the strategy, the hole management and one mesh or one
// per cloud. The meshing runs once the dialog has closed with OK (Mesh): the
// meshes are inserted and their sources hidden in one undo step, and the
// two-step strategy hands the new mesh to the deviation refinement dialog.
#include <memory>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"

class DCompTree;
class DPolyhedron;
class Dlg3DCordal;
class GCloud;
class Thermometer;

class DlgDirect3DMesh : public VtnDialog {
public:
    enum : int {
        IDD = 267,
        IDC_GROUP_NOISE = 207,
        IDC_GROUP_PROPERTY = 205,
        IDC_GROUP_HOLES = 206,
        IDC_LABEL_NB_POINTS = 211,
        IDC_LABEL_SIZE = 212,
        IDC_LABEL_AVERAGE = 1959,
        IDC_LABEL_DEVIATION = 1958,
        IDC_LABEL_TRIANGLE = 1291,
        IDC_DEVIATION = 1274,
        IDC_SIZE = 1273,
        IDC_AVERAGE_DISTANCE = 1010,
        IDC_NB_POINTS = 1276,
        IDC_TRIANGLE_SIZE = 1011,
        IDC_TWO_STEPS = 1278,
        IDC_REGULAR_SAMPLING = 1283,
        IDC_DEVIATION_MODE = 1284,
        IDC_KEEP_ALL = 1285,
        IDC_HOLE_DETECTION = 1281,
        IDC_EXTERNAL_BORDER = 1280,
        IDC_WATERTIGHT = 1275,
        IDC_ONE_MESH = 1565,
        IDC_MESH_PER_CLOUD = 1566
    };
    enum : int { IdsNullPolyhedron = 149, IdsMesh = 151 };
    // No hole detection: the triangle size shown.
    static constexpr float kNoTriangleLimit = 1e30f;

    float m_MaxDimension = 0.0f;
    float m_MeanMaxDimension = 0.0f;
    float m_Area = 0.0f;
    float m_DeviationError = 0.0f;
    float m_Size = 0.0f;
    float m_AverageDistance = 0.0f;
    unsigned m_NbPoints = 0;
    float m_TriangleSize = 0.0f;
    int m_NoiseMode = 0;  // 0 two steps, 1 regular sampling, 2 deviation error, 3 keep all the points
    int m_NbMesh = 0;     // 0 one mesh, 1 one per cloud
    float m_SamplingSize = 0.0f;
    float m_CordalError = 0.5f;
    int m_HoleMode = 0;   // 0 hole detection, 1 external border only, 2 watertight
    TableSimpleOf<GCloud> m_Clouds;

    // Copies the table (the clouds are not owned), loads the settings and
    // takes the statistics of the clouds.
    explicit DlgDirect3DMesh(TableSimpleOf<GCloud>& clouds);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void ProposeStrategy();
    // The values handed to the core from the choices; saves the settings.
    void ApplyChoice();
    void OnTwoSteps();
    void OnRegularSampling();
    void OnDeviationError();
    void OnKeepAllPoints();
    void OnHoleDetection();
    void OnNoHoleDetection();
    void OnUpdateAverageDistance();
    void OnChangeDeviationError();

    // The three levels of spacing and triangle size for n points over area.
    // Fewer than 12 points would give no spacing at all: one step is taken.
    static void ComputeSpacings(unsigned n, float area, float* spacing1, float* size1, float* spacing2, float* size2,
                                float* spacing3, float* size3);

    // The command: gathers the selection, runs the dialog and the meshing.
    // Hands back the refinement dialog of the two-step strategy (created,
    // not yet owning itself), null otherwise.
    static std::unique_ptr<Dlg3DCordal> Command(DCompTree& doc);
    // The meshing run after OK on the gathered input; local is the cloud of
    // the selected polylines and points (emptied and refilled when needed).
    // The meshes inserted, in order; second receives the refinement dialog
    // when the two-step strategy applies (may be null: not wanted).
    static TableSimpleOf<DPolyhedron> Mesh(DCompTree& doc, DlgDirect3DMesh& dialog, GCloud& local,
                                           std::unique_ptr<Dlg3DCordal>* second);

private:
    // n and area of the mesh-count choice; sets m_Size.
    void Reference(unsigned& n, float& area);
    // The two sampling modes: the spacing and size of level 2 or 3.
    void SamplingMode(int level);
    void Spacings(float* s1, float* z1, float* s2, float* z2, float* s3, float* z3);
    bool m_InDeviationChange = false;
};

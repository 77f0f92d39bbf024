#pragma once
// Dlg3DCordal: the modeless dialog of the deviation error refine command.
// It re-meshes one mesh against the selected point data, by adding cloud
// points (strategies 0 and 1) or by refining (2: towards an edge length, 3:
// within a chordal deviation), and puts the result in the mesh's place as
// one undo step. Apply is the computation, run by OK and by the tests.
#include <memory>
#include <string>

#include "core/runtime/Thermometer.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DPolyhedron;
class GCloud;

// The values of the dialog. The first eleven are the saved settings
// (section "Dlg3DCordal", keys named after the members).
struct Cordal3DValues {
    int m_Aberrant = 1;              // outlier switch
    float m_DistAberrant = 10.0f;    // largest distance of a usable point
    int m_Extension = 0;             // 0 no border change, 1 extend, 2 refine free borders
    int m_MeshingStrategy = 3;       // 0 to 3, see the class comment
    float m_SizeTriMax = 0.0f;       // triangle size of the border extension
    int m_MaxiTriNumber = 1000000;
    float m_MiniTriSize = 0.2f;
    float m_CordalErrorNoNoise = 0.2f;
    float m_CordalError = 0.2f;
    float m_MaxiSizeRefine = 0.2f;
    float m_CordalErrorWithRefine = 0.2f;
    int m_LocalReorg = 0;            // not saved

    // The stored deviation (or maximum space) of the current strategy.
    float& StrategyValue();
    // Reads the saved settings, each clamped to its range.
    void Load();
    // Saves what OK saves: the current strategy's value (strategy 0 only
    // when not 0), the triangle limit and minimum size of strategy 3, the
    // triangle size when the border changes.
    void Save();
    // The outlier distance of a run: 1e10 with the switch off.
    float OutlierDistance() const { return m_Aberrant ? m_DistAberrant : 1e10f; }
    // The border mode of the refine strategies: the radio order is 0 none,
    // 1 extend, 2 refine; the algorithms take 0 none, 1 refine, 2 extend.
    short RefineBorderMode() const { return static_cast<short>(m_Extension == 1 ? 2 : (m_Extension == 2 ? 1 : 0)); }
};

class Dlg3DCordal : public CmdModelessDialog {
public:
    enum : int {
        IDD = 225,
        IDC_GROUP_METHOD = 207,
        IDC_GROUP_HOLES = 206,
        IDC_COMBO = 1653,
        IDC_STRATEGY_0 = 1277,
        IDC_STRATEGY_1 = 1599,
        IDC_STRATEGY_2 = 1600,
        IDC_STRATEGY_3 = 1654,
        IDC_DEV_LABEL = 213,
        IDC_DEVIATION = 1274,
        IDC_ABERRANT = 342,
        IDC_DIST_ABERRANT = 1125,
        IDC_LOCAL_REORG = 1138,
        IDC_MAXI_LABEL = 1657,
        IDC_MAXI_TRI = 1655,
        IDC_MINI_LABEL = 1658,
        IDC_MINI_SIZE = 1656,
        IDC_BORDER_0 = 1139,
        IDC_BORDER_1 = 1597,
        IDC_BORDER_2 = 1598,
        IDC_SIZE_LABEL = 1140,
        IDC_SIZE = 1124
    };
    enum : int { IdsError = 139, IdsMaxiSpace = 543, IdsTooSmall = 546, IdsInterpolate = 634, IdsTakePoints = 635 };
    // Results of Apply.
    enum ApplyResult : int { Applied = 0, Declined = 1, Failed = 2 };

    // The command: reference cloud (given, owned as told; else the one
    // selected cloud; else the selection sampled into a cloud of the
    // dialog's own) and mesh (given, else the one selected mesh). Null when
    // the reference is empty or the mesh is not one: nothing stays open.
    static std::unique_ptr<Dlg3DCordal> Start(DCompTree& doc, GCloud* cloud, bool ownsCloud, DPolyhedron* mesh);

    Dlg3DCordal(DCompTree& doc, GCloud* reference, bool ownsReference, DPolyhedron* mesh);
    ~Dlg3DCordal() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    Cordal3DValues& Values() { return m_Values; }
    GCloud* Reference() const { return m_Reference; }
    DPolyhedron* Mesh() const { return m_Mesh; }
    // The triangle size proposed for a reference: 10 x its largest extent /
    // sqrt(points); it replaces current when that is 0 or off by a factor 3.
    static float ProposedTriangleSize(GCloud& reference, float current);

    // The computation of OK: the strategy's re-meshing of source against
    // the reference, and the result in source's place as one undo step
    // (same aspect, name and visibility; the source binned as "Original
    // <name>"). Declined when the user refuses a too fine maximum space;
    // Failed when the computation failed (its text shown, nothing changed).
    static ApplyResult Apply(DCompTree& doc, DPolyhedron* source, GCloud& reference, const Cordal3DValues& values,
                             Thermometer* progress);
    // A string of the language module, else its English text.
    static std::string Text(int id);

private:
    void DeclareControls();
    void BindHandlers();
    void UpdateStrategyControls();
    void UpdateTriangleSizeControls();
    void UpdateOutlierControls();
    void OnChangeDeviation();
    void OnSelChangeStrategy();

    Cordal3DValues m_Values;
    float m_Deviation = 0.2f;   // the shown value of the current strategy
    int m_ComboIndex = 0;
    GCloud* m_Reference;
    bool m_OwnsReference;
    DPolyhedron* m_Mesh;
    std::string m_DevLabel;
};

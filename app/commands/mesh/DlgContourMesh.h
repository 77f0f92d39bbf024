#pragma once
// DlgContourMesh: the modeless dialog of the constraint meshing command:
// the selected clouds meshed with the selected polylines as constraints, or
// one selected mesh re-meshed along them. The result replaces the mesh, or
// is added to the document, in one undo step. Apply is the computation,
// run by OK and by the tests.
#include <memory>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DPolyhedron;
class GCloud;
class GMultiLine;
class Thermometer;

// The settings (section "ContourMesh", keys named after the members).
struct ContourMeshValues {
    int m_Direction = 2;          // 0 X, 1 Y, 2 Z, 3 normal to screen, 4 3D
    double m_CordalError = 0.2;
    int m_OnePoly = 0;            // 0 one mesh, 1 every part apart
    // Reads the settings, each clamped to its range.
    void Load();
    void Save() const;
};

class DlgContourMesh : public CmdModelessDialog {
public:
    enum : int {
        IDD = 346,
        IDC_GROUP_DIRECTION = 3000,
        IDC_GROUP_RESULT = 3001,
        IDC_DIR_X = 225,
        IDC_DIR_Y = 226,
        IDC_DIR_Z = 227,
        IDC_DIR_SCREEN = 228,
        IDC_DIR_3D = 234,
        IDC_DEVIATION = 229,
        IDC_DEV_LABEL = 256,
        IDC_ONE_POLY = 257,
        IDC_ALL_PARTS = 258
    };

    // The command: mesh (given, else the one selected mesh), cloud (a copy
    // of the given one, else the selected clouds) and polylines (given,
    // else the selected polylines and sets). Null when there is nothing to
    // mesh or two meshes are selected: nothing stays open.
    static std::unique_ptr<DlgContourMesh> Start(DCompTree& doc, DPolyhedron* mesh, GCloud* cloud,
                                                 TableSimpleOf<GMultiLine>* lines);

    DlgContourMesh(DCompTree& doc, DPolyhedron* mesh, std::unique_ptr<GCloud> cloud,
                   const TableSimpleOf<GMultiLine>& lines);
    ~DlgContourMesh() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    ContourMeshValues& Values() { return m_Values; }
    GCloud& Cloud() { return *m_Cloud; }
    TableSimpleOf<GMultiLine>& Lines() { return m_Lines; }
    DPolyhedron* Mesh() const { return m_Mesh; }

    // The computation of OK: the number of meshes added (0 when the meshing
    // failed: its message shown, nothing changed).
    static int Apply(DCompTree& doc, DPolyhedron* mesh, GCloud* cloud, TableSimpleOf<GMultiLine>* lines,
                     const ContourMeshValues& values, Thermometer* progress);

private:

    ContourMeshValues m_Values;
    std::unique_ptr<GCloud> m_Cloud;
    TableSimpleOf<GMultiLine> m_Lines;
    DPolyhedron* m_Mesh;
};

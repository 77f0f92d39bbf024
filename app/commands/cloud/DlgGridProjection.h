#pragma once
// DlgGridProjection: the grid projection command (32809, modeless, no
// preview). A regular grid spanned by two axis directions U and V with one
// step each is projected onto the selected meshes along U x V; OK inserts
// the requested results in one undo step: the grid points on the meshes as
// a 3D cloud, the same grid as a flat 2D cloud and the outline of the covered
// grid as polylines, each on the low side (WMin), the high side (WMax) or
// both; a report then gives the grid's origin and size.
#include <memory>
#include <string>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class GPolyhedron;

class DlgGridProjection : public CmdModelessDialog {
public:
    enum : int {
        IDD = 155,
        IDC_GROUP_U = 1033,
        IDC_U_X = 1022,
        IDC_U_Y = 1021,
        IDC_U_Z = 1011,
        IDC_U_MX = 1012,
        IDC_U_MY = 1019,
        IDC_U_MZ = 1020,
        IDC_GROUP_V = 1034,
        IDC_V_X = 1023,
        IDC_V_Y = 1024,
        IDC_V_Z = 1025,
        IDC_V_MX = 1026,
        IDC_V_MY = 1028,
        IDC_V_MZ = 1029,
        IDC_U_STEP_LABEL = 1035,
        IDC_U_STEP = 1017,
        IDC_V_STEP_LABEL = 1036,
        IDC_V_STEP = 1018,
        IDC_GROUP_RESULT = 1037,
        IDC_3D_GRID = 1013,
        IDC_3D_CONTOUR = 1014,
        IDC_2D_GRID = 1015,
        IDC_2D_CONTOUR = 1016,
        IDC_DUPLICATED = 1027,
        IDC_GROUP_SIDE = 1038,
        IDC_WMIN = 1030,
        IDC_WMAX = 1031,
        IDC_BOTH = 1032
    };
    enum : int {
        Ids3DGrid = 185,
        Ids2DGrid = 186,
        Ids3DContour = 187,
        Ids2DContour = 188,
        IdsInconsistent = 189,
        IdsResult = 190,
        IdsNoPolyhedron = 192,
        IdsNoContour = 193
    };

    int m_UDir = 0;  // 0 X, 1 Y, 2 Z, 3 -X, 4 -Y, 5 -Z
    int m_VDir = 0;
    float m_UStep = 0.5f;
    float m_VStep = 0.5f;
    int m_2DContour = 0;
    int m_2DGrid = 0;
    int m_3DContour = 0;
    int m_3DGrid = 1;
    int m_Duplicated = 0;
    int m_WSide = 0;  // 0 WMin, 1 WMax, 2 both

    // The command: null (nothing opened) without a selected mesh.
    static std::unique_ptr<DlgGridProjection> Start(DCompTree& doc);

    explicit DlgGridProjection(DCompTree& doc);
    ~DlgGridProjection() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // The projection with the members' values and the inserts, one undo
    // step: the report (the failure's text, or the origin and the sizes);
    // done receives whether it succeeded.
    std::string Project(bool& done);
    // The unit vector of a direction choice.
    static void Direction(int choice, double out[3]);
    static std::string Text(int id);

    TableSimpleOf<GPolyhedron> m_Meshes;

private:
    void SaveSettings();
    DCompTree& m_Doc;
};

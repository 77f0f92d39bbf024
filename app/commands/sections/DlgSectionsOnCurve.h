#pragma once
// DlgSectionsOnCurve: sections along a curve (modeless). The selected meshes
// or surface sets are cut by planes normal to one selected polyline, the
// path, at a regular curvilinear step or at a typed list of distances from
// its first point. Each position that meets the mesh gives one component of
// its sections; optionally a mark (a point on the path or the plane's
// normal) and the path cut into pieces at the positions. PreView shows them
// in the temporary group; OK stores them as one undo step.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DMultiLine;
class DSetMultiLine;
class GPolyhedron;

class DlgSectionsOnCurve : public CmdModelessDialog {
public:
    enum : int {
        IDD = 387,
        IDC_REGULAR = 1144,
        IDC_LIST = 1146,
        IDC_ON_ORIGIN = 1611,
        IDC_OFFSET_START = 1612,
        IDC_FIRST_GROUP = 1613,
        IDC_STEP = 1099,
        IDC_START_VALUE = 1100,
        IDC_LIST_DIST = 1101,
        IDC_MARK_POINTS = 1435,
        IDC_MARK_NORMALS = 1436,
        IDC_MARK_NOTHING = 270,
        IDC_EXTRACT_POLYLINE = 1437,
        IDC_DELETE_CLOSE = 202,
        IDC_MINI_CLOSED = 1258,
        IDC_DELETE_OPEN = 249,
        IDC_MINI_UNCLOSED = 1008,
        IDC_DELETE_FAR = 250,
        IDC_DIST_MAX = 1009,
        IDC_REVERSE = 1614,
        IDC_PREVIEW = 3,
        IDC_WHERE_GROUP = 3101,
        IDC_MARK_GROUP = 3102,
        IDC_DELETE_GROUP = 3103
    };
    enum : int {
        IdsPointWithDistance = 569,
        IdsSectionWithDistance = 570,
        IdsNormalWithDistance = 571,
        IdsPieces = 572
    };

    // The command: null (nothing opened) unless exactly one polyline and a
    // mesh or a surface set are selected.
    static std::unique_ptr<DlgSectionsOnCurve> Start(DCompTree& doc);
    // The numbers of a distance list in the order typed; false when one is
    // not a finite number.
    static bool ReadDistances(const std::string& text, std::vector<double>& out);

    explicit DlgSectionsOnCurve(DCompTree& doc);
    ~DlgSectionsOnCurve() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void ClearPreview();
    void OnPositionMode();
    void OnStart(int start);
    void OnDeleteChecks();
    void OnReverse();
    void OnPreView();
    void ComputeSections();
    void SaveSettings();

    const std::vector<DSetMultiLine*>& Sections() const { return m_Sections; }
    const std::vector<DComp*>& Marks() const { return m_Marks; }
    DSetMultiLine* Pieces() const { return m_Pieces; }
    bool Previewed() const { return m_Previewed; }
    GPolyhedron* Mesh() const { return m_Mesh; }
    DMultiLine* Path() const { return m_Path; }

    int m_TypeRange = 0;
    int m_Start = 0;
    double m_Pas = 1.0;
    double m_StartValue = 0.0;
    std::string m_ListDist;
    int m_Representation = 2;
    int m_ExtractPolyline = 0;
    int m_DeleteClose = 0;
    long m_MiniClosed = 0;
    int m_DeleteOpen = 0;
    long m_MiniUnClosed = 0;
    int m_DeleteFarAway = 0;
    long m_DistMax = 0;

private:
    void LoadSettings();
    void DeleteResults();
    void OnStop() override;

    DCompTree& m_Doc;
    GPolyhedron* m_Mesh = nullptr;
    bool m_OwnsMesh = false;
    DMultiLine* m_Path = nullptr;
    double m_MarkLength = 1.0;
    std::vector<DSetMultiLine*> m_Sections;
    std::vector<DComp*> m_Marks;
    DSetMultiLine* m_Pieces = nullptr;
    bool m_Previewed = false;
};

#pragma once
// DlgBoolean: the modeless dialog of the Boolean operation command on two
// selected meshes, shown red (mesh 1) and blue (mesh 2). Closed meshes get
// the volume operations, open surfaces the surface cuts with orientation
// arrows that "Next solution" turns. Preview shows the results in the
// temporary group in place of the meshes; OK inserts them as one undo step.
#include <memory>
#include <vector>

#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"
#include "scene/document/DAspect.h"

class DCompTree;
class DMultiLine;
class DPolyhedron;
class GPolyhedron;
template <class T>
class TableSimpleOf;

class DlgBoolean : public CmdModelessDialog {
public:
    enum : int {
        IDD = 244,
        IDC_ADD = 1406,
        IDC_SUB_12 = 1407,
        IDC_SUB_21 = 1408,
        IDC_COMMON = 1409,
        IDC_CUT_IN_1 = 1401,
        IDC_CUT_OUT_1 = 1402,
        IDC_CUT_IN_2 = 1403,
        IDC_CUT_OUT_2 = 1404,
        IDC_SURF_BOOL = 1410,
        IDC_SURF_CUT_1 = 1411,
        IDC_SURF_CUT_2 = 1062,
        IDC_NEXT = 1412,
        IDC_PREVIEW = 1066,
        IDC_VOLUME_GROUP = 1413,
        IDC_SURFACE_GROUP = 1414
    };
    // The values of the two radio groups, clamped: -1 stands for "not
    // offered" and is never saved.
    static int ClampVolume(long value) { return value < -1 ? -1 : (value > 7 ? 7 : static_cast<int>(value)); }
    static int ClampSurface(long value) { return value < -1 ? -1 : (value > 2 ? 2 : static_cast<int>(value)); }

    explicit DlgBoolean(DCompTree& doc);
    ~DlgBoolean() override;

    // The command: the dialog on the two selected meshes, deleting itself
    // when it closes. Null unless exactly two meshes are selected.
    static DlgBoolean* Start(DCompTree& doc);

    // Takes the two selected meshes, recolours them, makes the window and
    // offers the choices that fit them.
    void InitFromSelection();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnPreview();
    void OnOperationChanged();
    void OnNextSolution();

    DPolyhedron* Mesh1() const { return m_Mesh1; }
    DPolyhedron* Mesh2() const { return m_Mesh2; }
    const std::vector<DPolyhedron*>& Preview() const { return m_Preview; }
    size_t ArrowCount() const { return m_Arrows1.size() + m_Arrows2.size(); }
    bool Closed() const { return m_Closed; }

    int m_BooleanOperSurf = 0;
    int m_BooleanOperVol = 0;

private:
    void DeclareControls();
    void LoadSettings();
    void SaveSettings() const;
    // The operation on the meshes; null or an empty table when it gave
    // nothing.
    TableSimpleOf<GPolyhedron>* Compute();
    void DeletePreview();
    void ShowArrows(bool show);
    void DrawArrows(DPolyhedron* mesh, std::vector<DMultiLine*>& arrows, double halfLength, float red, float green,
                    float blue);
    void Restore();
    void OnStop() override { Restore(); }
    void Invalidate();

    DCompTree& m_Doc;
    DPolyhedron* m_Mesh1 = nullptr;
    DPolyhedron* m_Mesh2 = nullptr;
    DAspect m_Aspect1;
    DAspect m_Aspect2;
    std::vector<DPolyhedron*> m_Preview;
    std::vector<DMultiLine*> m_Arrows1;
    std::vector<DMultiLine*> m_Arrows2;
    bool m_Closed = false;
    bool m_PreviewMade = false;
    bool m_Done = false;
    bool m_Restored = false;
    int m_NextSolution = 0;
    bool m_Invert1 = false;
    bool m_Invert2 = false;
};

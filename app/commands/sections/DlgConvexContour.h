#pragma once
// DlgConvexContour: the convex hull of the selected polylines' vertices and
// clouds' points, seen along a direction. The command runs to its end in
// its handler: points that lie in one plane take that plane's normal at
// once; otherwise this small modal dialog asks for the direction and for a
// planar or a 3D outline. The hull is inserted and the selected polylines
// hidden in one undo step, and the perimeter is reported.
#include "platform/ui/VtnDialog.h"

class DCompTree;

class DlgConvexContour : public VtnDialog {
public:
    enum : int {
        IDD = 228,
        IDC_DIR_X = 225,
        IDC_DIR_Y = 226,
        IDC_DIR_Z = 227,
        IDC_DIR_SCREEN = 228,
        IDC_DIR_PLANE = 237,
        IDC_PLANAR = 275,
        IDC_3D = 276,
        IDC_DIR_GROUP = 3711,
        IDC_TYPE_GROUP = 3712
    };
    enum : int {
        IdsComponent = 150,
        IdsNoResult = 153,
        IdsConvexContour = 154,
        IdsPerimeter = 157,
        IdsAligned = 164
    };

    DlgConvexContour();
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // The command on the document's selection; the hull component inserted,
    // or null.
    static class DMultiLine* Command(DCompTree& doc);

    int m_Direction = 3;
    int m_PlaneContour = 0;
};

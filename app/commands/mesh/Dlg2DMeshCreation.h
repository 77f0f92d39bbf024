#pragma once
// Dlg2DMeshCreation: the modal dialog of the 2D mesh creation command: the
// points of the selected clouds, polylines, polyline sets and points
// meshed along one direction. The new mesh takes the sources' place in
// view (they are hidden) in one undo step and becomes the selection.
#include <functional>

#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"

class DCompTree;
class DPolyhedron;
class GCloud;
class Thermometer;

class Dlg2DMeshCreation : public VtnDialog {
public:
    enum : int {
        IDD = 214,
        IDC_GROUP_DIRECTION = 3000,
        IDC_DIR_X = 225,
        IDC_DIR_Y = 226,
        IDC_DIR_Z = 227,
        IDC_DIR_SCREEN = 228,
        IDC_DEV_LABEL = 256,
        IDC_DEVIATION = 229
    };

    // The saved settings (section "Dlg2DMeshCreation").
    float m_CordalError = 0.1f;
    int m_Direction = 2;

    Dlg2DMeshCreation();
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    // Reads the settings, each clamped to its range.
    void Load();
    void Save() const;

    // Opens the find-contour-restrictions dialog on the new mesh with the
    // meshing direction (tests may replace it).
    static std::function<void(DCompTree&, const GVector3&)> s_ContourRestrictions;

    // The command: the selection's points, the dialog, the meshing. The
    // new component, or null when nothing was meshed.
    static DPolyhedron* Command(DCompTree& doc);
    // The computation of OK on the points of the selection: the mesh along
    // direction, inserted with the selection's visibility while the sources
    // are hidden, in one undo step, then selected alone. Null (message 149
    // shown, nothing changed) when the mesh has no triangle.
    static DPolyhedron* Apply(DCompTree& doc, GCloud& cloud, const GVector3& direction, float deviation,
                              Thermometer* progress);
};

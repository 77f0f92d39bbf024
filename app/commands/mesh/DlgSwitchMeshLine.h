#pragma once
// DlgSwitchMeshLine: the mesh-or-polyline chooser (modal). The commands
// "Smooth mesh(es) or polyline(s)" and "Offset mesh(es) or polyline(s)" run
// the mesh or the polyline variant of their command for what is selected,
// and ask with this dialog when the selection holds both.
#include "platform/ui/VtnDialog.h"

class DCompTree;
class WndChild;

class DlgSwitchMeshLine : public VtnDialog {
public:
    enum : int { IDD = 176, IDC_MESHES = 1160, IDC_POLYLINES = 1159, IDC_TEXT = 3901 };

    DlgSwitchMeshLine();

    // What a chooser command runs: the mesh variant, the polyline variant,
    // both, or nothing. The chooser is asked when both kinds fit.
    struct Choice {
        bool mesh;
        bool polyline;
    };
    static Choice Decide(bool meshes, bool polylines);
    // Runs the chooser command on the frame: the variants are the frame's
    // own commands.
    static void Run(WndChild& child, int meshCommand, int polylineCommand, bool meshes, bool polylines);
};

#pragma once
// MeshCommandSupport: what the meshing, volume and bridge commands share:
// their texts (the language module's, else English) and the result list
// they show when a computation ends.
#include <string>

#include "core/runtime/TableSimple.h"

class DComp;
class DCompTree;

class MeshCommandSupport {
public:
    enum : int {
        IdsError = 139,
        IdsNullPolyhedron = 149,
        IdsComponent = 150,
        IdsMesh = 151,
        IdsPolyPart = 181,
        IdsElement = 182,
        IdsNotRelevant = 329,
        IdsVolumeOf = 330,
        IdsTotalVolume = 331,
        IdsNormalReversed = 332,
        IdsCubatureResult = 335,
        IdsFusionNotClosed = 336,
        IdsSurfaceClosed = 337,
        IdsOutsideContour = 338,
        IdsNoDirection = 339,
        IdsSideVolume = 340,
        IdsApproxOutside = 877,
        IdsApproxHidden = 878,
        IdsVolumeBelow = 879,
        IdsEnterDirection = 880
    };
    // A string of the language module, else its English text.
    static std::string Text(int id);
    // Shows a result list to the user (the text as it stands, lines ended
    // by CR LF).
    static void ShowResult(const std::string& text);
    // Copies of the selected polylines, polyline sets and points, in this
    // order: the point sources a mesh hides besides the clouds.
    static TableSimpleOf<DComp> LineAndPointSources(const DCompTree& doc);
    // A component the command made and showed: out of the tree, deleted.
    static void Discard(DCompTree& doc, DComp* comp);
};

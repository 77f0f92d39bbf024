#pragma once
// MeshDirection: the direction choices of the mesh command dialogs: 0, 1
// and 2 the X, Y and Z axes of the document's active local coordinate
// system (the global axes without one), 3 the current view direction; the
// other values stand for no particular direction.
#include "core/runtime/GVector3.h"

class DCompTree;

class MeshDirection {
public:
    enum : int { X = 0, Y = 1, Z = 2, Screen = 3 };
    // The unit direction of choice, in global coordinates; false (out
    // unchanged) for a choice that names no direction.
    static bool FromChoice(DCompTree& doc, int choice, GVector3& out);
    // Axis 0, 1 or 2 of the active coordinate system in global
    // coordinates, or the global axis.
    static GVector3 Axis(const DCompTree& doc, int axis);
};

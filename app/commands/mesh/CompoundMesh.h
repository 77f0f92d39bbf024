#pragma once
// CompoundMesh: the "Group in compound mesh" command. The selected meshes,
// the meshes of the selected surface sets and the display meshes of the
// selected CAD surfaces become one new mesh (one per texture when their
// textures differ) in one undo step: the meshes go to the recycle bin, the
// other sources are hidden.
class DCompTree;

class CompoundMesh {
public:
    enum : int { IdsOrient = 451, IdsCompound = 249, IdsTextures = 1072 };
    // Two meshes, or any surface set or CAD surface.
    static bool Enabled(const DCompTree& doc);
    // The number of compound meshes made (0: nothing changed).
    static int Group(DCompTree& doc);
};

#pragma once
// FusionBorderWeld: the merge of sound meshes that meet along their free
// borders, without rebuilding them as a soup. The vertices of each mesh's
// free edges are matched with those of the meshes before it within the
// tolerance (as the soup rebuild welds them), the tables are appended in
// order, and only the free edges are linked anew. The pieces are those the
// soup rebuild gives.
//
// It answers only for meshes whose rebuild it can vouch for: every link
// given back and running the other way, no triangle that the rebuild would
// drop (aligned corners, two corners within the tolerance, a duplicate of
// its neighbour), one fan at every vertex of the result, a single match for
// every border vertex and no vertex of a later mesh within the tolerance of
// an earlier mesh's border but the matched ones. Otherwise the caller
// rebuilds as before. Vertices inside a mesh are not compared with each
// other: two of them nearer than the tolerance that no triangle joins stay
// apart.
#include <atomic>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;
class Thermometer;
template <class T>
class TableSimpleOf;

class VTNCORE_API FusionBorderWeld {
public:
    // The merged meshes, one per piece, the caller owning the table and
    // them; null when the meshes are not ones it answers for (nothing
    // changed). tolerance 0: the absolute accuracy. border, when given,
    // receives the merged triangles that keep a free edge (in no order).
    static TableSimpleOf<GPolyhedron>* Merge(const TableSimpleOf<GPolyhedron>& meshes, float tolerance,
                                             Thermometer* progress, std::vector<GTriangle1*>* border = nullptr);

    // On by default; off makes every merge rebuild the soup (to compare).
    static bool Enabled();
    static void SetEnabled(bool on);
    // The merges it answered since the program started.
    static unsigned long Taken();

private:
    static std::atomic<bool> s_Enabled;
    static std::atomic<unsigned long> s_Taken;
};

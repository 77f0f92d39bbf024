#pragma once
// GTriangle1SearchBasic: the brute-force nearest-triangle search over every
// triangle of a mesh, for meshes without a search octree. It reads the mesh
// at each query, so Insert and Remove have nothing to do.
#include "core/mesh/GTriangle1Search.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;

class VTNCORE_API GTriangle1SearchBasic : public GTriangle1Search {
public:
    explicit GTriangle1SearchBasic(GPolyhedron* mesh) : m_Mesh(mesh) {}
    ~GTriangle1SearchBasic() override = default;

    // *squared starts at 1e100; null for an empty mesh. maximum is not used.
    GTriangle1* FindNearest(const GPointDouble& p, float stop, long* region, double* squared,
                            double maximum) override;
    void Insert(GTriangle1*) override {}
    void Remove(GTriangle1*) override {}

    GPolyhedron* m_Mesh;
};

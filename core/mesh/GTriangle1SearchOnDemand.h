#pragma once
// GTriangle1SearchOnDemand: the search octree of a mesh for an edit that may
// never query it, built over the mesh at the first query and kept current by
// the insertions and removals after it. Before that query insertions and
// removals do nothing: the mesh's registrations are what the build covers.
// The answers are those of an octree kept current from the start, up to
// which of several equally near triangles is found.
#include <memory>

#include "core/mesh/GTriangle1Search.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1SearchOctree;

class VTNCORE_API GTriangle1SearchOnDemand : public GTriangle1Search {
public:
    explicit GTriangle1SearchOnDemand(GPolyhedron& mesh);
    ~GTriangle1SearchOnDemand() override;
    GTriangle1SearchOnDemand(const GTriangle1SearchOnDemand&) = delete;
    GTriangle1SearchOnDemand& operator=(const GTriangle1SearchOnDemand&) = delete;

    GTriangle1* FindNearest(const GPointDouble& p, float stop, long* region, double* squared,
                            double maximum) override;
    void Insert(GTriangle1* t) override;
    void Remove(GTriangle1* t) override;

    bool Built() const { return m_Octree != nullptr; }

private:
    GPolyhedron& m_Mesh;
    std::unique_ptr<GTriangle1SearchOctree> m_Octree;
};

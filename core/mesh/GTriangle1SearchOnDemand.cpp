/*
 * Queries and updates pass through to one octree, whose null pointer until the first FindNearest
 * marks it as not built.
 */
#include "core/mesh/GTriangle1SearchOnDemand.h"

#include "core/mesh/GTriangle1SearchOctree.h"

GTriangle1SearchOnDemand::GTriangle1SearchOnDemand(GPolyhedron& mesh) : m_Mesh(mesh) {}

GTriangle1SearchOnDemand::~GTriangle1SearchOnDemand() = default;

GTriangle1* GTriangle1SearchOnDemand::FindNearest(const GPointDouble& p, float stop, long* region, double* squared,
                                                  double maximum)
{
    if (!m_Octree) {
        // Filled through a local so that, if the build throws, m_Octree stays null and the next
        // query builds afresh.
        auto octree = std::make_unique<GTriangle1SearchOctree>();
        octree->BuildOverBox(&m_Mesh, nullptr);
        m_Octree = std::move(octree);
    }
    return m_Octree->FindNearest(p, stop, region, squared, maximum);
}

void GTriangle1SearchOnDemand::Insert(GTriangle1* t)
{
    if (m_Octree)
        m_Octree->Insert(t);
}

void GTriangle1SearchOnDemand::Remove(GTriangle1* t)
{
    // A triangle removed before the first query must have left the mesh's registrations by then,
    // or the build takes it in.
    if (m_Octree)
        m_Octree->Remove(t);
}

// Sampling of a whole mesh into a cloud.
#include <cmath>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/spatial/PointOctree.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

// Fills a cloud with points of all triangles and then with all mesh vertices. Each triangle is
// sampled into a temporary cloud, and a point moves on only if its float coordinates were not seen
// before. A spacing within the null threshold of zero leaves just the vertices.
void GPolyhedron::Sample(float spacing, GCloud& cloud) const
{
    long nearIndex = 0;
    if (std::fabs(double(spacing)) > Util1::NullThresholdGet()) {
        GCloud local;
        for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            GTriangle1* t = *it;
            bool sampledNormals = true;
            for (GVertex1* v : t->m_Vertex)
                sampledNormals = sampledNormals && v->NormalCompressedType() == 0;
            t->Sample(spacing, local, sampledNormals ? 2 : 0, 0.0f);
        }
        // Points on edges shared by two triangles come twice: keep each once.
        PointOctree seen;
        const unsigned long n = local.GetNumber();
        // Sized once, since the octree is given the addresses of the elements and a growing vector
        // would move them.
        std::vector<GPointSimple> points(n);
        for (unsigned long i = 0; i < n; ++i) {
            const GPointDoubleCol p = local.GetPoint(i);
            points[i] = GPointSimple(float(p.x), float(p.y), float(p.z));
            if (seen.InsertUnique(&points[i], 0.0) == &points[i])
                cloud.AddPointDensity(GPointDouble(p.x, p.y, p.z), nearIndex, 0);
        }
    }
    for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it)
        cloud.AddPointDensity(GPointDouble((*it)->x, (*it)->y, (*it)->z), nearIndex, 0);
}

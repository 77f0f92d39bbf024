/*
 * Makes one pass over the triangles, gathering the sum and the sum of squares of the shape ratios,
 * from which mean and deviation follow without storing the ratios.
 */
#include "core/meshing/GPolyhedron2.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/Util1.h"

void GPolyhedron2::RenderEquilateral(GCloud&, double, double threshold, double& minimum, double& maximum,
                                     double& mean, double& deviation, long& count, GPolyhedron& mesh, Thermometer*)
{
    minimum = 1e100;
    maximum = 0;
    count = 0;
    double sum = 0, squares = 0;
    const unsigned long n = mesh.m_Triangles.GetCount();
    for (unsigned long i = 0; i < n; ++i) {
        const GTriangle1* t = mesh.m_Triangles[i];
        const double q = std::sqrt(Util1::TriangleAspectRatio(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2]));
        sum += q;
        squares += q * q;
        minimum = std::min(minimum, q);
        maximum = std::max(maximum, q);
        if (q > threshold)
            ++count;
    }
    if (n == 0) {
        // Returns before the divisions by n and replaces the 1e100 start value of the minimum.
        minimum = maximum = mean = deviation = 0;
        return;
    }
    // Ratios 2 and 4 give mean 3 and mean square 10, so the deviation is sqrt(10 - 9) = 1.
    mean = sum / n;
    // Population standard deviation; rounding may leave a tiny negative.
    deviation = std::sqrt(std::max(0.0, squares / n - mean * mean));
}

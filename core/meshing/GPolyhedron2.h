#pragma once
// GPolyhedron2: statistics of a mesh's triangle shapes.
#include "core/runtime/VtnCoreApi.h"

class GCloud;
class GPolyhedron;
class Thermometer;

class VTNCORE_API GPolyhedron2 {
public:
    // The ratio circumradius / inradius of every triangle (2 when
    // equilateral, 0 without an inscribed circle): its minimum, maximum,
    // mean and population standard deviation, and how many lie above the
    // threshold. The cloud, the second argument and the progress are not
    // read. A mesh without triangles gives 0 everywhere.
    static void RenderEquilateral(GCloud& cloud, double unused, double threshold, double& minimum, double& maximum,
                                  double& mean, double& deviation, long& count, GPolyhedron& mesh,
                                  Thermometer* progress);
};

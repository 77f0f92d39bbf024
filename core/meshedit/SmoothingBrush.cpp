#include "core/meshedit/SmoothingBrush.h"

#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

namespace {

// Deselects the vertices it holds when it goes.
struct Marks {
    std::vector<GVertex1*> vertices;
    ~Marks()
    {
        for (GVertex1* v : vertices)
            v->SetAttribSelect(0);
    }
};

}  // namespace

void SmoothingBrush::Smooth(GPolyhedron& mesh, const TableSimpleOf<GTriangle1>& swept, float weight,
                            unsigned int nbIter, long mode, double maxMove, long reorgBudget, double paralTol,
                            Thermometer* thermo, float angleSmooth, float angleSharp)
{
    // Every corner goes to the call (the core drops repeats); those that
    // were not selected yet are selected here and deselected after.
    std::vector<GVertex1*> corners;
    corners.reserve(3 * swept.m_Count);
    Marks marks;
    for (unsigned long t = 0; t < swept.m_Count; ++t)
        for (GVertex1* v : swept.GetAt(t)->m_Vertex) {
            corners.push_back(v);
            if (!v->GetAttribSelect()) {
                v->SetAttribSelect(1);
                marks.vertices.push_back(v);
            }
        }
    if (corners.empty())
        return;
    GPolyhedron::Smoothing(mesh, weight, nbIter, mode, maxMove, reorgBudget, paralTol, thermo, angleSmooth,
                           angleSharp, corners.data(), corners.size());
}

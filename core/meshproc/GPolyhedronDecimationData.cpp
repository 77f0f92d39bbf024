// Completion of the per-vertex decimation records of a whole mesh.
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GPCritere.h"

void GPolyhedron::DecimationDataInit(double c)
{
    constexpr double Pi = 3.141592653589793;
    std::vector<GVertex1*> unused;
    for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        GVertex1* v = *it;
        GPCritere* r = GPCritere::Of(v);
        if (!r) {
            unused.push_back(v);
            continue;
        }
        r->m_Correction = c;
        if (r->m_State == GPCritere::Fixed) {
            r->m_AngleSum = Pi;
            r->m_NormalAngleSum = 0.0;
            r->m_Curvature = 0.0;
            r->m_MeanCurvature = 0.0;
            r->m_Planarity = 1.0;
            r->m_Plane = GVector4(1.0, 1.0, 1.0, 0.0);
            r->m_MeanNormalAngle = Pi / 2.0;
            r->m_PlaneDistance = 0.0;
        } else {
            GPCritere::CalculCourburePoint(*v);
            GPCritere::CalculPlanPoint(*v);
        }
    }
    for (GVertex1* v : unused) {
        m_Vertices.RemoveElm(v, 0);
        delete v;
    }
    // The angle criterion compares each vertex's plane with its neighbours',
    // so every plane must exist first.
    for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        GVertex1* v = *it;
        if (GPCritere::Of(v)->m_State != GPCritere::Fixed)
            GPCritere::CalculAnglePoint(*v);
    }
}

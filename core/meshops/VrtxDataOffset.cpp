/*
 * Prepares the direction and distance values of offset vertices, and sorts the vertices of one
 * mesh by their side of another. Init gives a vertex its mean normal as direction, which MakeSeed
 * replaces by the direction to a target point. RetrieveInsideOutside uses the same mean normals as
 * projection rays, or else projects without a direction.
 */
#include "core/meshops/VrtxDataOffset.h"

#include <cmath>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"

GVector3 VrtxDataOffset::MeanUnitNormal(const GVertex1& vertex)
{
    GVector3 sum(0.0, 0.0, 0.0);
    if (!vertex.m_Triangle)
        return sum;
    TableSimpleOf<GTriangle1> fan;
    fan.RecordNewElm_I(vertex.m_Triangle);
    vertex.m_Triangle->TriangleAroundVertex(&vertex, fan, true, 0);
    for (unsigned long i = 0; i < fan.m_Count; ++i)
        sum += fan.GetAt(i)->GetNormal(1);
    // The mean is not scaled back to length 1: two unit normals at right angles give about 0.707.
    return sum * (1.0 / static_cast<double>(fan.m_Count));
}

void VrtxDataOffset::Init(GVertex1& vertex)
{
    VrtxData::Init(vertex);
    m_Displacement = MeanUnitNormal(vertex);
}

void VrtxDataOffset::MakeSeed(const GVertex1& vertex, const GPointDouble& target, double margin)
{
    GVector3 towards = target - GPointDouble(vertex.x, vertex.y, vertex.z);
    const double gap = std::sqrt(towards.SquareNorm());
    // A target on the vertex itself keeps a zero direction instead of dividing by zero, and the
    // distance is then just the margin. A target 3 away with margin 0.5 gives 3.5 for both
    // distance and floor.
    if (gap > 0.0)
        towards = towards * (1.0 / gap);
    m_Displacement = towards;
    m_Distance = margin + gap;
    m_Floor = m_Distance;
}

void VrtxDataOffset::MakeFixed()
{
    m_Distance = 0.0;
    m_Floor = std::numeric_limits<double>::max();
}

void RetrieveInsideOutside(GPolyhedron& target, GPolyhedron& source, bool alongNormals,
                           TableSimpleOf<GVertex1>& outVertices, std::vector<GPointDouble>& outPoints,
                           Thermometer* progress)
{
    const unsigned long nv = source.m_Vertices.GetCount();
    ThermProgress steps(progress, VtnString("Retrieve Inside/Outside points..."), static_cast<unsigned int>(2 * nv));
    std::vector<GVector3> directions;
    if (alongNormals) {
        directions.resize(nv);
        for (unsigned long i = 0; i < nv; ++i) {
            directions[i] = VrtxDataOffset::MeanUnitNormal(*source.m_Vertices.GetAt(i));
            steps.Progress(1, 2);
        }
    } else {
        // Credits the skipped direction pass, so both modes reach the total of 2 * nv.
        steps.Progress(static_cast<double>(nv), 2);
    }
    for (unsigned long i = 0; i < nv; ++i) {
        GVertex1* v = source.m_Vertices.GetAt(i);
        const GPointDouble p0(v->x, v->y, v->z);
        GPointDouble p;
        GTriangle1* t = nullptr;
        long status = 1;
        if (alongNormals) {
            // Only ahead of the vertex: a surface met behind it would count
            // a vertex lying beyond the target as inside.
            if (directions[i].SquareNorm() > 0.0)
                status = p0.ProjectOnPoly(target, &directions[i], p, t, nullptr, 1, nullptr);
        } else {
            status = p0.ProjectOnPoly(target, nullptr, p, t, nullptr, 0, nullptr);
        }
        if (status == 2)
            throw E_Exception("an error occurs during point projection");
        if (status == 0 && t) {
            const double side = (p - p0) * t->GetNormal(0);
            // The two modes list opposite sides. For a surface at height 1 facing up, a vertex at
            // 0 gives side 1 and is listed along normals, while one at 3 gives -2 and is listed
            // otherwise. A side of 0 is listed in neither.
            if (alongNormals ? side > 0.0 : side < 0.0) {
                outVertices.RecordNewElm_I(v);
                outPoints.push_back(p);
            }
        }
        steps.Progress(1, 2);
    }
}

#pragma once
// Angle-weighted vertex normals and crease splitting for drawing a mesh: the
// display arrays (GPolyhedron::GlGetTables), the crease split of
// GPolyGlTables and the vertex-cache tables (GPolyhedron::Tipsify) share
// them. Each caller keeps its own data layout (triangle lists per vertex, or
// flat index ranges) and reaches it through small lambdas, so the loops
// below inline into the callers' hot paths. Internal to core/mesh.
#include <cmath>
#include <cstddef>
#include <vector>

class GPointDouble;

// The two callers that compute angle weights were checked against two
// arithmetics of the same angles; both are kept so their normals stay
// bit-identical:
// - DisplayArrays: the edge directions normalised by GVector3::SetNormed
//   (an edge below the float null threshold becomes zero) and the arc
//   cosine in the nested form (ApproxAcosHorner);
// - VertexCacheTables: the edge directions divided by their length unless it
//   is zero, and the arc cosine with the powers summed (ApproxAcos).
enum class CornerAngleForm { DisplayArrays, VertexCacheTables };

// The interior angles of triangle (p0, p1, p2) in float: the angles at
// corners 1 and 2 from the clamped cosine between the normalised edges there
// (the arc cosine approximation taken as is below 0, so obtuse corners weigh
// a little less), the angle at corner 0 as pi minus the two.
void CornerAngles(const GPointDouble& p0, const GPointDouble& p1, const GPointDouble& p2, float angle[3],
                  CornerAngleForm form);

// Divides v by its length unless that is zero.
template <class T>
inline void NormaliseNonZero(T v[3])
{
    const T len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > T(0)) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// The normal of a vertex: the sum, over the triangles around it, of the
// triangle's unit normal times the triangle's angle at the vertex,
// normalised (a zero sum stays zero). forEachTriangle(add) calls
// add(nx, ny, nz, angle) once per triangle around the vertex.
template <class T, class ForEachTriangle>
inline void AngleWeightedNormal(T out[3], ForEachTriangle forEachTriangle)
{
    T n[3] = {T(0), T(0), T(0)};
    forEachTriangle([&n](T nx, T ny, T nz, float angle) {
        n[0] += nx * static_cast<T>(angle);
        n[1] += ny * static_cast<T>(angle);
        n[2] += nz * static_cast<T>(angle);
    });
    NormaliseNonZero(n);
    out[0] = n[0];
    out[1] = n[1];
    out[2] = n[2];
}

// The re-smoothed normal of a border vertex: -2 x its own normal plus, for
// every triangle around it, the normals of the triangle's three corners
// (its own among them, hence the -2), normalised. forEachCornerNormal(add)
// calls add(nx, ny, nz) once per corner of every triangle around the vertex.
template <class T, class ForEachCornerNormal>
inline void BorderSmoothedNormal(T out[3], const T own[3], ForEachCornerNormal forEachCornerNormal)
{
    T n[3] = {own[0] * T(-2), own[1] * T(-2), own[2] * T(-2)};
    forEachCornerNormal([&n](T nx, T ny, T nz) {
        n[0] += nx;
        n[1] += ny;
        n[2] += nz;
    });
    NormaliseNonZero(n);
    out[0] = n[0];
    out[1] = n[1];
    out[2] = n[2];
}

// How a smooth group spreads through the fan of triangles around a vertex.
// - Chains: from the group's first triangle across the edges leaving the
//   vertex as far as they go, then from it again across the edges arriving
//   at it. The group comes in fan order, which the vertex-cache tables emit
//   from; a triangle whose orientation disagrees with its neighbour's ends
//   the chain.
// - Spread: from every triangle of the group across both its edges at the
//   vertex, whatever the orientation; the group's order does not matter to
//   GPolyGlTables, which only re-points its triangles.
enum class FanWalk { Chains, Spread };

// Grows the smooth group whose triangles are group[start...] (at first the
// one seed) through the fan of one vertex. fan.Across(t, side, n) gives in n
// the triangle across t's edge at the vertex (side 0 the edge leaving the
// vertex, 1 the edge arriving) and returns false when that edge is a
// crease, a border or not in the fan; fan.Take(n) returns whether n was
// still in the fan, taking it out.
template <class Fan, class Triangle>
void GrowSmoothGroup(Fan& fan, std::vector<Triangle>& group, std::size_t start, FanWalk walk)
{
    Triangle n;
    if (walk == FanWalk::Chains) {
        for (int side = 0; side < 2; ++side) {
            Triangle cur = group[start];
            while (fan.Across(cur, side, n) && fan.Take(n)) {
                group.push_back(n);
                cur = n;
            }
        }
        return;
    }
    for (std::size_t g = start; g < group.size(); ++g)
        for (int side = 0; side < 2; ++side)
            if (fan.Across(group[g], side, n) && fan.Take(n))
                group.push_back(n);
}

/*
 * Moves scanner models into a common frame and turns their polygons into meshes.
 * VividModelTransform changes vertices and auxiliary records in place, so a second call moves them
 * again. VividModelToMeshes leaves the model as it is: it copies the coordinates, cuts the
 * polygons into triangles, has GPolyhedron build the pieces and then drops the small ones.
 */
#include "core/cloud/VividModel.h"

#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "platform/rawadapter/VtnVividLibrary.h"

namespace {

// Indexes count from 0. With a vertexCount of 0 every corner is refused.
bool ValidCorner(const VividPolygon& polygon, int32_t k, int32_t vertexCount)
{
    const int32_t index = polygon.entries[k].index;
    return index >= 0 && index < vertexCount;
}

// Translation comes first, then rotation: t = (2, 0, 0) and an identity r bring (5, 0, 0) to (3,
// 0, 0).
void MovePosition(float* p, const float t[3], const float r[9])
{
    p[0] -= t[0];
    p[1] -= t[1];
    p[2] -= t[2];
    VividRotatePoint(p, r);
}

}  // namespace

void VividRotatePoint(float v[3], const float r[9])
{
    // The inputs are copied because v is overwritten row by row.
    const float x = v[0], y = v[1], z = v[2];
    v[0] = r[0] * x + r[1] * y + r[2] * z;
    v[1] = r[3] * x + r[4] * y + r[5] * z;
    v[2] = r[6] * x + r[7] * y + r[8] * z;
}

void VividModelTransform(VividModel& model, const VividScanTransform& transform)
{
    if (VividMeshData* mesh = model.mesh) {
        if (mesh->vertices) {
            for (int32_t i = 0; i < mesh->vertexCount; ++i) {
                VividVertex& v = mesh->vertices[i];
                float p[3] = {v.x, v.y, v.z};
                MovePosition(p, transform.t, transform.r);
                v.x = p[0];
                v.y = p[1];
                v.z = p[2];
            }
        }
    }
    if (!model.aux)
        return;
    for (int32_t i = 0; i < model.auxCount; ++i) {
        float* f = model.aux[i].value;
        MovePosition(f + 3, transform.t, transform.r);
        MovePosition(f + 6, transform.t, transform.r);
        // A direction has no position, so only the rotation applies to it.
        VividRotatePoint(f + 14, transform.r);
    }
}

TableSimpleOf<GPolyhedron>* VividModelToMeshes(const VividModel& model, long minTriangles, Thermometer* progress)
{
    const VividMeshData* mesh = model.mesh;
    if (!mesh || mesh->kind != 0)
        return nullptr;
    const int32_t n = mesh->vertices && mesh->vertexCount > 0 ? mesh->vertexCount : 0;
    std::vector<double> xyz(static_cast<size_t>(n) * 3);
    for (int32_t i = 0; i < n; ++i) {
        xyz[3 * i] = mesh->vertices[i].x;
        xyz[3 * i + 1] = mesh->vertices[i].y;
        xyz[3 * i + 2] = mesh->vertices[i].z;
    }

    // A quadrilateral a, b, c, d gives (a, b, c) and (c, d, a); a polygon of
    // any other size only its first three corners. A polygon with a corner
    // that names no vertex is refused whole, so no index leaves the vertex
    // array.
    std::vector<int32_t> triangles;
    const int32_t polygons = mesh->polygons && mesh->polygonCount > 0 ? mesh->polygonCount : 0;
    triangles.reserve(static_cast<size_t>(polygons) * 3);
    for (int32_t i = 0; i < polygons; ++i) {
        const VividPolygon& p = mesh->polygons[i];
        if (!p.entries || p.count < 3)
            continue;
        // Only the corners that will be used are checked: a pentagon with a bad fifth index still
        // gives its first triangle.
        const int32_t used = p.count == 4 ? 4 : 3;
        bool valid = true;
        for (int32_t k = 0; k < used && valid; ++k)
            valid = ValidCorner(p, k, n);
        if (!valid)
            continue;
        const int32_t a = p.entries[0].index, b = p.entries[1].index, c = p.entries[2].index;
        triangles.insert(triangles.end(), {a, b, c});
        if (used == 4)
            triangles.insert(triangles.end(), {c, p.entries[3].index, a});
    }

    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* meshes = GPolyhedron::ReadGlPoly(
        xyz.data(), 1, n, triangles.data(), 1, static_cast<long>(triangles.size() / 3), false,
        static_cast<const char16_t*>(nullptr), suppressed, progress, 0.0f);
    if (!meshes)
        return nullptr;
    // The first piece is kept however small; the others below the threshold go.
    for (unsigned long i = meshes->m_Count; i-- > 1;) {
        // Going down from the last piece keeps the indexes still to visit unaffected by a removal.
        // With 3 pieces i is 2, then 1; with none the loop does not start.
        GPolyhedron* piece = meshes->GetAt(i);
        // A piece of exactly minTriangles goes too: with 10, a piece needs 11 triangles to stay.
        if (static_cast<long>(piece->m_Triangles.GetCount()) <= minTriangles) {
            delete piece;
            meshes->RemoveElm(i, 0);
        }
    }
    return meshes;
}

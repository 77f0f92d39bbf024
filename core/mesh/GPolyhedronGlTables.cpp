// Display arrays of one mesh: flat positions, angle-weighted vertex normals,
// optional per-vertex values and index triples for vertex-array drawing.
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "core/mesh/CreaseNormals.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnString.h"

namespace {

// Fills caller-owned display arrays from a mesh. GlGetDataType is the question to ask first: it
// tells which number formats the mesh needs, and the same flags then tell GlGetTables how to write
// the buffers. FillTables collects one record per vertex and per triangle, derives the normals
// from them and writes the arrays last. While it runs, m_WorkPtr of each used vertex points at its
// record, so two runs on one mesh must not overlap.
struct GlVertexRecord {
    GVector3 normal;
    // The normal before border smoothing, kept so that smoothing one vertex does not feed on the
    // smoothed result of another.
    GVector3 saved;
    // End of the one free edge that leaves the vertex; null when there is none or more than one.
    GVertex1* nextBorder = nullptr;
    std::vector<GTriangle1*> triangles;
    unsigned flags = 0;  // bit 0: more than one border edge leaves the vertex
};

struct GlTriangleRecord {
    GVector3 normal;
    // In the order of the triangle's m_Vertex, so that a corner number selects its angle.
    float angle[3];
};

void Normalise(GVector3& v)
{
    double n[3] = {v.x, v.y, v.z};
    NormaliseNonZero(n);
    v = GVector3(n[0], n[1], n[2]);
}

GVector3 ToVector(const double n[3]) { return GVector3(n[0], n[1], n[2]); }

}  // namespace

// Returns 1 with both flags at 0 when the mesh has no bounding box.
long GPolyhedron::GlGetDataType(long& doublePositions, long& int32Indices) const
{
    doublePositions = 0;
    int32Indices = 0;
    GPointDouble mn, mx;
    if (GetBoundingBox(mn, mx, 0) != 0)
        return 1;
    const GVector3 diagonal(mx.x - mn.x, mx.y - mn.y, mx.z - mn.z);
    const GVector3 centre((mx.x + mn.x) / 2, (mx.y + mn.y) / 2, (mx.z + mn.z) / 2);
    const double d = diagonal.Norm();
    const double c = centre.Norm();
    // A small mesh far from the origin loses detail in floats, which hold about seven digits. With
    // the centre at distance 1000, a diagonal of 5 gives 0.005 and asks for doubles, while 20
    // gives 0.02 and stays with floats.
    if (c != 0.0 && d / c <= 0.01)
        doublePositions = 1;
    // 65535 vertices use the indices 0 to 65534 and stay at 16 bits; one vertex more switches to
    // 32.
    if (m_Vertices.GetCount() > 65535)
        int32Indices = 1;
    return 0;
}

namespace {

void FillTables(GPolyhedron& mesh, ThermProgress& steps, void* positions, long doublePositions, void* normals,
                long doubleNormals, void* indices, long int32Indices, long smoothBorderNormals, float* values,
                bool centre)
{
    const TableIndexOf<GVertex1>& vertices = mesh.m_Vertices;
    const TableIndexOf<GTriangle1>& triangles = mesh.m_Triangles;
    const unsigned long nv = vertices.GetCount();
    const unsigned long nt = triangles.GetCount();

    std::vector<GlVertexRecord> vrec;
    std::vector<GlTriangleRecord> trec;
    try {
        // Sized once and not resized afterwards, because m_WorkPtr will hold addresses of these
        // elements.
        vrec.resize(nv);
        trec.resize(nt);
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }

    // Null means "not met in a triangle yet" below, so values left from other work must go first.
    for (unsigned long i = 0; i < nv; ++i)
        vertices[i]->m_WorkPtr = nullptr;

    auto* idx32 = static_cast<uint32_t*>(indices);
    auto* idx16 = static_cast<uint16_t*>(indices);
    try {
        steps.RecalculateRatio(static_cast<unsigned int>(3 * nt + 1));
        for (unsigned long i = 0; i < nt; ++i) {
            GTriangle1* t = triangles[i];
            for (int k = 0; k < 3; ++k) {
                GVertex1* v = t->m_Vertex[k];
                if (int32Indices)
                    idx32[3 * i + k] = v->m_Index;
                else
                    idx16[3 * i + k] = static_cast<uint16_t>(v->m_Index);
                // Records are found by m_Index but the output rows by table position, so the two
                // must agree. A vertex that no triangle uses keeps null.
                if (!v->m_WorkPtr)
                    v->m_WorkPtr = &vrec[v->m_Index];
                auto* rec = static_cast<GlVertexRecord*>(v->m_WorkPtr);
                if (!t->m_Neighbour[k]) {
                    // The first free edge is remembered; a second one clears it and sets the bit,
                    // which keeps a third from being taken for the first. A vertex where two holes
                    // touch is thus left out of the smoothing.
                    if (!rec->nextBorder && !(rec->flags & 1u)) {
                        rec->nextBorder = t->m_Vertex[(k + 1) % 3];
                    } else {
                        rec->nextBorder = nullptr;
                        rec->flags |= 1u;
                    }
                }
                rec->triangles.push_back(t);
                steps.Progress(1, 2);
            }
        }
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
    steps.RecalculateRatio(static_cast<unsigned int>(4 * nv + nt + 1));

    for (unsigned long i = 0; i < nt; ++i) {
        GTriangle1* t = triangles[i];
        GlTriangleRecord& r = trec[i];
        r.normal = t->GetNormal(0);
        Normalise(r.normal);
        CornerAngles(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2], r.angle, CornerAngleForm::DisplayArrays);
        steps.Progress(1, 2);
    }

    for (unsigned long i = 0; i < nv; ++i) {
        GVertex1* v = vertices[i];
        auto* rec = static_cast<GlVertexRecord*>(v->m_WorkPtr);
        if (!rec)
            continue;
        double sum[3];
        // The angle as weight keeps the normal independent of how a flat face is cut: two 45
        // degree corners count as much as one of 90 degrees.
        AngleWeightedNormal(sum, [&](auto add) {
            for (GTriangle1* t : rec->triangles) {
                // Corner 2 needs no test, since the triangle is in this list only because v is one
                // of its corners.
                const long k = t->m_Vertex[0] == v ? 0 : (t->m_Vertex[1] == v ? 1 : 2);
                const GlTriangleRecord& r = trec[t->m_Index];
                add(r.normal.x, r.normal.y, r.normal.z, r.angle[k]);
            }
        });
        rec->normal = ToVector(sum);
        if (rec->nextBorder)
            rec->saved = rec->normal;
        steps.Progress(1, 2);
    }
    steps.RecalculateRatio(4);

    if (smoothBorderNormals) {
        for (unsigned long i = 0; i < nv; ++i) {
            auto* rec = static_cast<GlVertexRecord*>(vertices[i]->m_WorkPtr);
            if (!rec || !rec->nextBorder)
                continue;
            const double own[3] = {rec->saved.x, rec->saved.y, rec->saved.z};
            double sum[3];
            BorderSmoothedNormal(sum, own, [&](auto add) {
                // Corners are added once per triangle, so shared ones count more: with two
                // triangles around the vertex, it and the neighbour they share count twice, the
                // two outer ones once.
                for (GTriangle1* t : rec->triangles)
                    for (int k = 0; k < 3; ++k) {
                        const auto* other = static_cast<const GlVertexRecord*>(t->m_Vertex[k]->m_WorkPtr);
                        const GVector3& n = other->nextBorder ? other->saved : other->normal;
                        add(n.x, n.y, n.z);
                    }
            });
            rec->normal = ToVector(sum);
        }
    }
    steps.Progress(1, 2);
    steps.RecalculateRatio(3);

    GVector3 offset;
    GPointDouble mn, mx;
    // Without a bounding box the offset keeps its initial value. An x range of 10 to 20 gives -15
    // and positions from -5 to 5.
    if (centre && mesh.GetBoundingBox(mn, mx, 0) == 0)
        offset = GVector3(-(mn.x + mx.x) / 2, -(mn.y + mx.y) / 2, -(mn.z + mx.z) / 2);

    float vmin = 0.0f, vmax = 0.0f;
    if (values)
        mesh.GetGradientRange(vmin, vmax);
    for (unsigned long i = 0; i < nv; ++i) {
        GVertex1* v = vertices[i];
        if (values)
            values[i] = v->color.GetValue(vmin, vmax);
        // Shifted in double before any narrowing to float, so that centring also saves digits of a
        // mesh far from the origin.
        const double p[3] = {v->x + offset.x, v->y + offset.y, v->z + offset.z};
        const auto* rec = static_cast<const GlVertexRecord*>(v->m_WorkPtr);
        const GVector3 n = rec ? rec->normal : GVector3();
        const double nn[3] = {n.x, n.y, n.z};
        for (int k = 0; k < 3; ++k) {
            if (doublePositions)
                static_cast<double*>(positions)[3 * i + k] = p[k];
            else
                static_cast<float*>(positions)[3 * i + k] = static_cast<float>(p[k]);
            if (doubleNormals)
                static_cast<double*>(normals)[3 * i + k] = nn[k];
            else
                static_cast<float*>(normals)[3 * i + k] = static_cast<float>(nn[k]);
        }
    }
}

}  // namespace

// The caller provides room for 3 * nv positions and normals, 3 * nt indices and, unless values is
// null, nv values, in the widths that the flags announce.
void GPolyhedron::GlGetTables(void* positions, long doublePositions, void* normals, long doubleNormals,
                              void* indices, long int32Indices, long smoothBorderNormals, float* values,
                              Thermometer* progress, bool centre)
{
    const unsigned long nv = m_Vertices.GetCount();
    const unsigned long nt = m_Triangles.GetCount();
    ThermProgress steps(progress, VtnString("Computing display list..."), static_cast<unsigned int>(3 * nt + 1));
    try {
        FillTables(*this, steps, positions, doublePositions, normals, doubleNormals, indices, int32Indices,
                   smoothBorderNormals, values, centre);
    } catch (...) {
        // The records die with this call: no vertex may keep pointing at one.
        for (unsigned long i = 0; i < nv; ++i)
            m_Vertices[i]->m_WorkPtr = nullptr;
        throw;
    }
    // The records ended with FillTables, so the pointers are stale after success as well.
    for (unsigned long i = 0; i < nv; ++i)
        m_Vertices[i]->m_WorkPtr = nullptr;
}

// GPolyhedron::Orient: the meshes of a table made to agree in orientation
// with their neighbours, matching border edges geometrically within a
// tolerance through one search octree of all triangles.
#include <cmath>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/MeshOrientation.h"
#include "core/mesh/SelPrcTriLin.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxOcUtil3D.h"

namespace {

using Record = MeshOrientRecord<float>;

// A zero-length edge comes back as the zero vector instead of being divided by zero; its dot
// products are then 0, so it never passes the 0.9999 tests for parallel edges in SpreadEdge.
GVector3 Unit(const GPointDouble& from, const GPointDouble& to)
{
    GVector3 v = to - from;
    const double n = v.Norm();
    return n > 0.0 ? v * (1.0 / n) : v;
}

// The weights one border edge a -> b of t (third corner c) gives to the
// mesh of the nearest other triangle.
void SpreadEdge(GTriangle1& t, const GPointDouble& a, const GPointDouble& b, const GPointDouble& third,
                GTriangle1& other)
{
    // The edge of the other triangle nearest to a -> b is chosen first; its direction and the two
    // normals then decide whether that triangle's mesh gains weight for keeping or for inverting
    // its orientation.
    const GVector3 d = Unit(a, b);
    const float nullFloat = Util1::NullThresholdFloatGet();
    float best = 1e38f;
    int index = -1;
    double cosine = 0.0, length = 0.0;
    for (int i = 0; i < 3; ++i) {
        const GPointDouble& c0 = *other.m_Vertex[i];
        const GPointDouble& c1 = *other.m_Vertex[(i + 1) % 3];
        const float s = static_cast<float>(Util1::SquareDistLine3D(a, b, c0, c1));
        const bool free = other.m_Neighbour[i] == nullptr;
        if (std::fabs(best - s) < nullFloat) {
            // Equally near: the border edge most nearly along a -> b.
            if (!free)
                continue;
            // The absolute value lets an edge running either way win the tie. An interior edge
            // chosen earlier left the cosine at 0, so an equally near parallel border edge
            // replaces it.
            const double k = d * Unit(c0, c1);
            if (std::fabs(k) > 0.9999 && std::fabs(k) > std::fabs(cosine)) {
                best = s;
                index = i;
                cosine = k;
                length = (c1 - c0).Norm();
            }
        } else if (s < best) {
            best = s;
            index = i;
            // The cosine and length follow the chosen edge (a nearer border
            // edge replaces those of an earlier one).
            if (free) {
                cosine = d * Unit(c0, c1);
                length = (c1 - c0).Norm();
            } else {
                cosine = 0.0;
                length = 0.0;
            }
        }
    }
    // The index is still -1 when no distance compared below 1e38, as with NaN coordinates; no
    // weight is given then.
    Record* r = OrientRecordOf<float>(other.m_Poly);
    if (!r || index < 0)
        return;
    const GVector3 nT = t.GetNormal(1), nC = other.GetNormal(1);
    const float tt = static_cast<float>(nT * nC);
    if (!other.m_Neighbour[index]) {
        // This vector lies in t's plane at right angles to the edge, so the signs of the two
        // products tell on which side of the edge each third corner lies. Equal signs mean that
        // both triangles cover the same side.
        const GVector3 m = nT ^ d;
        const double sideC = m * (*other.m_Vertex[(index + 2) % 3] - a);
        const double sideT = m * (third - a);
        if (sideC * sideT > 0.0) {
            // C folds back over t's side of the edge.
            if (tt < -0.999f || tt > 0.999f) {
                // An overlapping triangle counts only when the normals are almost parallel or
                // opposite, and then by a tenth of their dot product, without the edge length.
                if (tt >= 0.0f)
                    r->keep += tt / 10.0f;
                else
                    r->invert += -tt / 10.0f;
            }
            return;
        }
        // Neighbours that agree in orientation walk their common edge in opposite directions: t
        // going a -> b and the other going b -> a gives a cosine of -1, which votes to keep. The
        // same direction gives +1 and votes to invert.
        if (cosine < -0.9999) {
            r->keep += static_cast<float>(length);
            return;
        }
        if (cosine > 0.9999) {
            r->invert += static_cast<float>(length);
            return;
        }
    }
    // Without a usable border edge the normals alone decide, at a tenth of the weight: an edge of
    // length 2 with a dot product of -0.5 adds 2 * 0.5 / 10 = 0.1 to invert.
    const float w = static_cast<float>((b - a).Norm());
    if (tt >= 0.0f)
        r->keep += w * tt / 10.0f;
    else
        r->invert += w * -tt / 10.0f;
}

}  // namespace

// All triangles go into the octree before any weight is given, because the search around a settled
// mesh must be able to find every other mesh. Settle then drives the work by calling back into
// spread.
long GPolyhedron::Orient(TableSimpleOf<GPolyhedron>& table, short* codes, Thermometer* thermometer, float tolerance)
{
    std::vector<GPolyhedron*> meshes;
    for (unsigned long i = 0; i < table.m_Count; ++i)
        if (GPolyhedron* m = table.GetAt(i))
            meshes.push_back(m);
    // With fewer than two meshes there is nothing to compare, and codes is left unwritten.
    if (meshes.size() < 2)
        return 0;
    MeshOrientRecords<float> records(meshes);
    unsigned long triangles = 0;
    for (GPolyhedron* m : meshes)
        triangles += m->m_Triangles.GetCount();
    ThermProgress steps(thermometer, VtnString("Computing surface orientation..."),
                        thermometer ? static_cast<unsigned>(2 * triangles) : 0u);
    GTriangle1SearchOctree octree;
    GPointDouble lo, hi;
    bool any = false;
    for (GPolyhedron* m : meshes)
        for (unsigned long i = 0; i < m->m_Triangles.GetCount(); ++i) {
            steps.Progress(1, 2);
            GTriangle1* t = m->m_Triangles.GetAt(i);
            octree.Insert(t);
            for (const GVertex1* v : t->m_Vertex) {
                if (!any) {
                    lo = hi = *v;
                    any = true;
                } else {
                    v->BoundingBox_Update(lo, hi);
                }
            }
        }
    // The negated test also catches NaN. The default is a 500th of the diagonal of the box around
    // all triangles: a diagonal of 1000 gives a tolerance of 2.
    if (!(tolerance > 0.0f))
        tolerance = any ? static_cast<float>((hi - lo).Norm() / 500.0) : 0.0f;
    const double reach = tolerance;

    auto spread = [&](GPolyhedron* settled) {
        for (unsigned long i = 0; i < settled->m_Triangles.GetCount(); ++i) {
            steps.Progress(1, 2);
            GTriangle1* t = settled->m_Triangles.GetAt(i);
            for (int l = 0; l < 3; ++l) {
                // Only border edges are searched from; an edge with a neighbour is already joined
                // within its own mesh.
                if (t->m_Neighbour[l])
                    continue;
                const GPointDouble& a = *t->m_Vertex[l];
                const GPointDouble& b = *t->m_Vertex[(l + 1) % 3];
                SelPrcTriLin proc(a, b, false, nullptr, settled, reach);
                SelectHit best{nullptr, 0.0f};
                VoxOcUtil3D::Cell root;
                octree.RootCell(root);
                if (root.node)
                    VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
                // An edge meeting no other mesh says nothing; the next edge of
                // the triangle may still touch one.
                if (!best.element)
                    continue;
                SpreadEdge(*t, a, b, *t->m_Vertex[(l + 2) % 3], *static_cast<GTriangle1*>(best.element));
            }
        }
    };
    return records.Settle(codes, spread);
}

// Sampling of triangles into clouds: halving until the pieces are shorter
// than the spacing, following the curved patch of the vertex normals when
// they are given.
#include <cmath>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/VtnTriangleSurf.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

namespace {

// Fills a cloud with points of a triangle or, where one corner is null, of the segment between the
// other two. The member form takes vertex positions and normals, applies the offset and calls the
// static form, first for the face and then for each edge without a neighbour. The recursion splits
// at edge midpoints and passes on normals for them, so each smaller piece gets its own patch.
// Points are added as they are found, with no check for repeats, and stay in the cloud if a patch
// evaluation fails.
GVector3 Unit(const GVector3& v)
{
    const double n = std::sqrt(v.SquareNorm());
    return n > 0.0 ? v * (1.0 / n) : v;
}

double SquareDist(const GPointDouble& a, const GPointDouble& b) { return (b - a).SquareNorm(); }

// Inner points of a segment s-t at spacing: linear, or on a patch at the
// weights that run along one of its edges. False when a patch evaluation
// failed (the points before it are kept).
bool SampleSegment(const GPointDouble& s, const GPointDouble& t, float spacing, GCloud& cloud,
                   const VtnTriangleSurf* patch, int fixedCorner)
{
    const double length = std::sqrt(SquareDist(s, t));
    if (spacing > length)
        return true;
    // Rounding up keeps the steps no longer than the spacing: length 10 at spacing 3 gives k = 4
    // and points at 1/4, 1/2 and 3/4. Spacing must not be zero here; SampleRecursive returns
    // before that.
    const long k = long(std::ceil(length / spacing));
    for (long j = 1; j < k; ++j) {
        const double f = double(j) / double(k);
        GPointDouble p;
        if (!patch) {
            p = GPointDouble(s.x + (t.x - s.x) * f, s.y + (t.y - s.y) * f, s.z + (t.z - s.z) * f);
        } else {
            // The edge between the two corners other than fixedCorner.
            double w[3];
            // The patch corners after fixedCorner must be s and t in this order: with 2 the
            // weights run from (1, 0, 0) towards (0, 1, 0).
            w[fixedCorner] = 0.0;
            w[(fixedCorner + 1) % 3] = 1.0 - f;
            w[(fixedCorner + 2) % 3] = f;
            if (patch->EvalPoint(w[0], w[1], w[2], &p) != 0)
                return false;
        }
        cloud.AddPointInMemory(p);
    }
    return true;
}

// Adds the given corners only when asked. The inner calls pass 0, since midpoints are added where
// they are made. A false answer stops the remaining pieces.
bool SampleRecursive(GPointDouble* q0, GPointDouble* q1, GPointDouble* q2, float spacing, GCloud& cloud,
                     short corners, const GVector3* normals)
{
    GPointDouble* given[3] = {q0, q1, q2};
    int missing = 0;
    for (GPointDouble* p : given) {
        if (!p)
            ++missing;
        else if (corners)
            cloud.AddPointInMemory(*p);
    }
    if (missing >= 2 || spacing == 0.0f)
        return true;

    if (missing == 1) {
        int ends[2], n = 0;
        for (int i = 0; i < 3; ++i)
            if (given[i])
                ends[n++] = i;
        const GPointDouble& s = *given[ends[0]];
        const GPointDouble& t = *given[ends[1]];
        if (!normals)
            return SampleSegment(s, t, spacing, cloud, nullptr, 0);
        // A patch on the midpoint and the two ends, with the mean normal at
        // the midpoint.
        const GPointDouble mid((s.x + t.x) / 2, (s.y + t.y) / 2, (s.z + t.z) / 2);
        const VtnTriangleSurf patch(mid, s, t, Unit(normals[ends[0]] + normals[ends[1]]), normals[ends[0]],
                                    normals[ends[1]]);
        return SampleSegment(s, t, spacing, cloud, &patch, 0);
    }

    // Rotate so that the longest edge runs from the first to the second point.
    const double d01 = SquareDist(*q0, *q1), d12 = SquareDist(*q1, *q2), d20 = SquareDist(*q2, *q0);
    // Squared lengths 9, 16 and 25 for d01, d12 and d20 give first = 2, so a-b is q2-q0 and c is
    // q1. Three equal lengths also end at 2.
    int first;
    if (d01 > d12 && d20 < d01)
        first = 0;
    else if (d01 <= d12 && d20 < d12)
        first = 1;
    else
        first = 2;
    GPointDouble* a = given[first];
    GPointDouble* b = given[(first + 1) % 3];
    GPointDouble* c = given[(first + 2) % 3];
    GVector3 na, nb, nc;
    if (normals) {
        na = normals[first];
        nb = normals[(first + 1) % 3];
        nc = normals[(first + 2) % 3];
    }
    // This test ends the recursion: an equilateral flat triangle of side 8 at spacing 3 goes to 4,
    // then 2, and stops there.
    const double longest = SquareDist(*a, *b);
    if (longest < double(spacing) * spacing)
        return true;

    std::unique_ptr<VtnTriangleSurf> patch;
    if (normals)
        patch = std::make_unique<VtnTriangleSurf>(*a, *b, *c, na, nb, nc);

    // A thin piece: c is nearer than the spacing to the line through a and b, so points along a-b
    // stand for the whole.
    if (Util1::SquareDistPtInfLine(*c, *a, *b) < double(spacing) * spacing)
        return SampleSegment(*a, *b, spacing, cloud, patch.get(), 2);

    GPointDouble m01, m12, m20;
    if (patch) {
        if (patch->EvalPoint(0.5, 0.5, 0.0, &m01) != 0)
            return false;
        cloud.AddPointInMemory(m01);
        if (patch->EvalPoint(0.0, 0.5, 0.5, &m12) != 0)
            return false;
        cloud.AddPointInMemory(m12);
        if (patch->EvalPoint(0.5, 0.0, 0.5, &m20) != 0)
            return false;
        cloud.AddPointInMemory(m20);
    } else {
        m01 = GPointDouble((a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2);
        m12 = GPointDouble((b->x + c->x) / 2, (b->y + c->y) / 2, (b->z + c->z) / 2);
        m20 = GPointDouble((c->x + a->x) / 2, (c->y + a->y) / 2, (c->z + a->z) / 2);
        cloud.AddPointInMemory(m01);
        cloud.AddPointInMemory(m12);
        cloud.AddPointInMemory(m20);
    }
    GVector3 n01, n12, n20;
    if (normals) {
        n01 = Unit(na + nb);
        n12 = Unit(nb + nc);
        n20 = Unit(nc + na);
    }
    // Each row holds the normals in the order of the points in its call: b, m12, m01 goes with nb,
    // n12, n01.
    const GVector3 s0[3] = {na, n01, n20}, s1[3] = {nb, n12, n01}, s2[3] = {nc, n20, n12}, s3[3] = {n01, n12, n20};
    return SampleRecursive(a, &m01, &m20, spacing, cloud, 0, normals ? s0 : nullptr)
        && SampleRecursive(b, &m12, &m01, spacing, cloud, 0, normals ? s1 : nullptr)
        && SampleRecursive(c, &m20, &m12, spacing, cloud, 0, normals ? s2 : nullptr)
        && SampleRecursive(&m01, &m12, &m20, spacing, cloud, 0, normals ? s3 : nullptr);
}

}  // namespace

void GTriangle1::Sample(GPointDouble* p0, GPointDouble* p1, GPointDouble* p2, float spacing, GCloud& cloud,
                        short corners, float offset, GVector3* const normals)
{
    if (offset != 0.0f && p0 && p1 && p2) {
        // The moved triangle is sampled flat, as the normals are not passed on, and the zero
        // offset keeps the inner call out of this branch. With a null corner the offset is not
        // applied.
        const GVector3 face = Unit(GVector3::GetNormal(*p0, *p1, *p2, 0));
        GPointDouble moved[3] = {*p0, *p1, *p2};
        for (int i = 0; i < 3; ++i)
            moved[i] += (normals ? normals[i] : face) * double(offset);
        Sample(&moved[0], &moved[1], &moved[2], spacing, cloud, corners, 0.0f, nullptr);
        return;
    }
    SampleRecursive(p0, p1, p2, spacing, cloud, corners, normals);
}

void GTriangle1::Sample(float spacing, GCloud& cloud, short options, float offset)
{
    GPointDouble corner[3];
    for (int i = 0; i < 3; ++i)
        corner[i] = *m_Vertex[i];
    const GVector3 face = Unit(GVector3::GetNormal(corner[0], corner[1], corner[2], 0));
    GVector3 normals[3];
    bool useNormals = (options & 2) != 0;
    // One vertex of type -1 turns the patch off for the whole triangle.
    for (int i = 0; i < 3 && useNormals; ++i)
        useNormals = m_Vertex[i]->NormalCompressedType() != -1;
    if (useNormals) {
        for (int i = 0; i < 3; ++i) {
            GVector3 n;
            // The limit of 0.9 below is the cosine of about 26 degrees; normals of other types are
            // kept at any angle.
            const long type = m_Vertex[i]->NormalCompressedGet(n);
            n = Unit(n);
            // A computed normal leaning far from the face gives way to it.
            if (type == 1 && n * face < 0.9)
                n = face;
            normals[i] = n;
        }
    }
    // Applied here and not through the static form, which would drop the normals and sample flat.
    if (offset != 0.0f)
        for (int i = 0; i < 3; ++i)
            corner[i] += (useNormals ? normals[i] : face) * double(offset);

    GVector3* const n = useNormals ? normals : nullptr;
    Sample(&corner[0], &corner[1], &corner[2], spacing, cloud, short(options & 1), 0.0f, n);
    // Free edges as segments, each with the normals of its own two ends.
    static const int edgeEnds[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (int e = 0; e < 3; ++e) {
        if (m_Neighbour[e])
            continue;
        // The null third corner makes the static form sample a segment. The normals stay indexed
        // by corner, so edge 2 uses those of corners 0 and 2.
        GPointDouble* ends[3] = {nullptr, nullptr, nullptr};
        ends[edgeEnds[e][0]] = &corner[edgeEnds[e][0]];
        ends[edgeEnds[e][1]] = &corner[edgeEnds[e][1]];
        Sample(ends[0], ends[1], ends[2], spacing, cloud, 0, 0.0f, n);
    }
}

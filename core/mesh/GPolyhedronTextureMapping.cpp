// Texture mapping: every triangle of a mesh gets the photo projection that
// sees it best as its texture number.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/texture/VtnTextureMap.h"

namespace {

// One bit per triangle, in table order, for each projection.
class TriangleBits {
public:
    TriangleBits(unsigned long projections, unsigned long triangles)
        : m_Stride(triangles / 8 + 1), m_Bits(projections * m_Stride, 0)
    {
    }
    void Clear(unsigned long projection)
    {
        std::fill_n(m_Bits.begin() + projection * m_Stride, m_Stride, static_cast<unsigned char>(0));
    }
    void Set(unsigned long projection, unsigned long triangle)
    {
        // With 20 triangles the stride is 3 bytes, so triangle 10 of projection 1 is bit 2 of byte
        // 1 * 3 + 10 / 8 = 4.
        m_Bits[projection * m_Stride + triangle / 8] |= static_cast<unsigned char>(1u << (triangle % 8));
    }
    bool Get(unsigned long projection, unsigned long triangle) const
    {
        return (m_Bits[projection * m_Stride + triangle / 8] >> (triangle % 8)) & 1u;
    }

private:
    // Must stay declared before m_Bits: members are initialised in declaration order, and the size
    // of m_Bits is computed from the stride.
    std::size_t m_Stride;
    std::vector<unsigned char> m_Bits;
};

// |cos| of the view angle times the square of twice the triangle's area in
// the photograph: a frontal, large image scores higher.
double Score(const GTriangle1& t, const VtnTextureMap& map, const GPointDouble& centre)
{
    GVector3 n;
    t.NormalCompressedGet(n, 1);
    const GPointDouble& a = *t.m_Vertex[0];
    const GPointDouble& b = *t.m_Vertex[1];
    const GPointDouble& c = *t.m_Vertex[2];
    const GVector3 view((a.x + b.x + c.x) / 3.0 - centre.x, (a.y + b.y + c.y) / 3.0 - centre.y,
                        (a.z + b.z + c.z) / 3.0 - centre.z);
    const double distance = view.Norm();
    // Written as a negation so that a NaN distance scores 0 too, like a centre lying exactly on
    // the triangle's centroid, and the division below never sees zero.
    if (!(distance > 0.0))
        return 0.0;
    GPointDouble image[3];
    for (int k = 0; k < 3; ++k) {
        double uv[2] = {0.0, 0.0};
        map.ProjectPtToImage(*t.m_Vertex[k], uv, 0);
        image[k] = GPointDouble(uv[0], uv[1], 0.0);
    }
    const double cosine = std::fabs(n * view) / distance;
    return cosine * GVector3::GetNormal(image[0], image[1], image[2], 0).SquareNorm();
}

}  // namespace

// Works in two passes: the first marks the triangles each projection can texture, the second hands
// each marked triangle to the best scoring projection among those that marked it. Returns 2
// without texture maps, before any number is reset, 3 when no triangle got a texture, 1 when some
// did but a projection failed to calibrate, and 0 otherwise.
long GPolyhedron::TextureMapping(Thermometer* progress)
{
    if (progress && VtnString::Length(progress->GetTitle().m_Wide) == 0)
        progress->SetTitle(VtnString("Texturing surface..."));
    if (m_TextureMaps.m_Count == 0)
        return 2;
    ThermProgress whole(progress, VtnString(), 1);
    // A texture number is a byte and 255 means none.
    const unsigned long projections = std::min<unsigned long>(m_TextureMaps.m_Count, GTriangle1::NoTexture);
    // The second pass takes NoTexture to mean not yet claimed, so numbers from an earlier run must
    // go first.
    TextureNumberSet(GTriangle1::NoTexture);
    NormalCompressedUpdate(0);

    const unsigned long triangleCount = m_Triangles.GetCount();
    const unsigned long vertexCount = m_Vertices.GetCount();
    TriangleBits bits(projections, triangleCount);
    // Kept for the second pass, which scores a triangle's present holder again from that holder's
    // own centre.
    std::vector<GPointDouble> centres(projections);
    std::vector<unsigned char> usable(vertexCount);
    bool calibrationFailed = false;

    for (unsigned long i = 0; i < projections; ++i) {
        Thermometer sub(0.8f / static_cast<float>(projections), 0, progress);
        VtnTextureMap* map = m_TextureMaps.GetAt(i);
        GVector3 direction;
        // A second calibration fails as the first did, so a projection
        // without a camera can texture nothing and is not searched further.
        if (!map || map->ComputeTransformation(centres[i], direction) != 0) {
            calibrationFailed = true;
            continue;
        }
        const GPointDouble& c = centres[i];
        const bool spherical = map->m_ProjectionType == ProjectionSpherical;
        TableSimpleOf<GTriangle1> candidates;
        if (!spherical) {
            for (unsigned long v = 0; v < vertexCount; ++v) {
                const GVertex1* p = m_Vertices.GetAt(v);
                const GVector3 toVertex(p->x - c.x, p->y - c.y, p->z - c.z);
                // A vertex counts when it is not behind the plane through the centre, square to
                // the view direction, and the map accepts its projection; only that answer is
                // used, so no coordinates are asked for.
                usable[v] = direction * toVertex >= 0.0 && map->ProjectPtToImage(*p, nullptr, 0);
            }
            for (unsigned long o = 0; o < triangleCount; ++o) {
                GTriangle1* t = m_Triangles.GetAt(o);
                // All three corners must pass, so a triangle that only partly fits is left out.
                if (usable[t->m_Vertex[0]->m_Index] && usable[t->m_Vertex[1]->m_Index] &&
                    usable[t->m_Vertex[2]->m_Index])
                    candidates.RecordNewElm_I(t);
            }
            if (candidates.m_Count == 0)
                continue;
        }
        // A spherical projection skips the vertex test and leaves the list empty, yet it means the
        // whole mesh, which is passed on below as a null list.
        const bool everyTriangle = spherical || candidates.m_Count == triangleCount;
        if (map->m_OcclusionMode != 0) {
            const double eye[3] = {c.x, c.y, c.z};
            TableSimpleOf<GTriangle1> visible;
            const long rule = map->m_OcclusionMode == 1 ? 1 : 0;
            // A non-zero result marks nothing, so this projection then textures no triangle; the
            // return value does not count it as a calibration failure.
            if (GetVisiblePart(this, nullptr, everyTriangle ? nullptr : &candidates, nullptr, eye, 1, &sub, nullptr,
                               &visible, rule) == 0)
                for (unsigned long k = 0; k < visible.m_Count; ++k)
                    bits.Set(i, visible.GetAt(k)->m_Index);
        } else if (spherical) {
            for (unsigned long o = 0; o < triangleCount; ++o)
                bits.Set(i, o);
        } else {
            for (unsigned long k = 0; k < candidates.m_Count; ++k)
                bits.Set(i, candidates.GetAt(k)->m_Index);
        }
    }

    bool textured = false;
    for (unsigned long i = 0; i < projections; ++i) {
        VtnTextureMap* map = m_TextureMaps.GetAt(i);
        GPointDouble centre;
        GVector3 direction;
        if (!map || map->ComputeTransformation(centre, direction) != 0)
            continue;
        for (unsigned long o = 0; o < triangleCount; ++o) {
            if (!bits.Get(i, o))
                continue;
            GTriangle1* t = m_Triangles.GetAt(o);
            // A holder k was marked in the first pass, so its calibration succeeded there and
            // centres[k] is filled. The comparison below is strict: on equal scores the lower
            // projection number stays. A triangle marked by a single projection is not scored at
            // all.
            const unsigned char k = t->m_TextureNumber;
            if (k == GTriangle1::NoTexture) {
                t->m_TextureNumber = static_cast<unsigned char>(i);
                textured = true;
            } else if (Score(*t, *m_TextureMaps.GetAt(k), centres[k]) < Score(*t, *map, centre)) {
                t->m_TextureNumber = static_cast<unsigned char>(i);
            }
        }
    }
    if (!textured)
        return 3;
    return calibrationFailed ? 1 : 0;
}

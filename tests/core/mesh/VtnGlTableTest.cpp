/*
 * Checks how a single triangle table behaves when it is inverted, transformed, translated and
 * copied. The common fixture is a square whose vertex normals all differ, so that a mixed-up or
 * forgotten normal is noticed. The main rule under test is that winding and vertex normals stay in
 * agreement: an operation that flips one side of the surface has to change the index order as
 * well. As the operators work in place, the tests take snapshots through the small helpers before
 * they call them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/mesh/VtnGlTable.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"

namespace {

// Copies a vector into a malloc block that can be given to the table. The bytes are copied raw, so
// T has to be a type for which memcpy is valid.
template <class T>
T* Malloced(const std::vector<T>& v)
{
    T* p = static_cast<T*>(std::malloc(v.size() * sizeof(T)));
    std::memcpy(p, v.data(), v.size() * sizeof(T));
    return p;
}

// A unit square in the XY plane facing +z, as two counter-clockwise
// triangles, with the normals of a slightly domed surface so that each
// normal is different.
VtnGlTable* MakeSquare(bool withOptional)
{
    // The triangles share the diagonal from vertex 0 to vertex 2.
    const std::vector<uint16_t> idx = {0, 1, 2, 0, 2, 3};
    const std::vector<GPointSimple> pos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<int16_t> nrm;
    for (const auto& p : pos) {
        // The tilt comes from the offset to the centre of the square. Vertex 0 gives (-0.5, -0.5,
        // 4) with length 4.062, which is stored as about (-4033, -4033, 32266) after the casts cut
        // off the fractions.
        GVector3 n(p.x - 0.5, p.y - 0.5, 4.0);
        n.SetNormed();
        nrm.push_back(static_cast<int16_t>(n.x * 32767));
        nrm.push_back(static_cast<int16_t>(n.y * 32767));
        nrm.push_back(static_cast<int16_t>(n.z * 32767));
    }
    unsigned char* col = nullptr;
    float* val = nullptr;
    float* tex = nullptr;
    if (withOptional) {
        // Three colour bytes, one value and two texture coordinates for each of the four vertices.
        col = Malloced(std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        val = Malloced(std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f});
        tex = Malloced(std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1});
    }
    return new VtnGlTable(Malloced(idx), Malloced(pos), Malloced(nrm), col, val, tex, 2, 4, nullptr);
}

// Length of a stored normal in its 16-bit units. The sum is formed in double because three
// full-scale squares together would exceed a 32-bit int.
double NormalLength(const VtnGlTable& t, unsigned i)
{
    const int16_t* c = t.m_Normals + 3 * i;
    return std::sqrt(double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2]);
}

// Cross product of two successive edges, not normalised. Its sign follows the index order: the
// first triangle of the untouched square gives (1, 0, 0) ^ (0, 1, 0) = (0, 0, 1).
GVector3 FaceNormal(const VtnGlTable& t, unsigned tri)
{
    const GPointDouble a(t.m_Positions[t.m_Indices[3 * tri]]);
    const GPointDouble b(t.m_Positions[t.m_Indices[3 * tri + 1]]);
    const GPointDouble c(t.m_Positions[t.m_Indices[3 * tri + 2]]);
    return (b - a) ^ (c - b);
}

// Returns a copy, so the result stays valid as a snapshot while the table is changed in place.
std::vector<uint16_t> Indices(const VtnGlTable& t)
{
    return std::vector<uint16_t>(t.m_Indices, t.m_Indices + 3 * t.m_NbTriangles);
}

std::vector<int16_t> Normals(const VtnGlTable& t)
{
    return std::vector<int16_t>(t.m_Normals, t.m_Normals + 3 * t.m_NbVertices);
}

} // namespace

TEST(VtnGlTable, InvertReversesWindingAndNormalsAndTwiceRestores)
{
    VtnGlTable* t = MakeSquare(false);
    const auto idx = Indices(*t);
    const auto nrm = Normals(*t);

    t->Invert();
    // The first two indices of each triangle are swapped, which reverses the winding and is undone
    // exactly by a second call.
    EXPECT_EQ(Indices(*t), (std::vector<uint16_t>{1, 0, 2, 2, 0, 3}));
    for (size_t i = 0; i < nrm.size(); ++i)
        EXPECT_EQ(t->m_Normals[i], -nrm[i]);
    EXPECT_LT(FaceNormal(*t, 0).z, 0.0);

    t->Invert();
    EXPECT_EQ(Indices(*t), idx);
    EXPECT_EQ(Normals(*t), nrm);
    delete t;
}

TEST(VtnGlTable, TransformKeepsNormalLengthsAndFrontsCounterClockwise)
{
    struct Case {
        const char* name;
        Matrix3x4 m;
        bool mirrors;
    };
    Matrix3x4 rot, mirror, scale, mirrorScale;
    rot.InitRot(GPointDouble(0.3, 0.2, 0), GVector3(1, 2, 3), 70.0, 1);
    mirror.InitMirrorPlane(GPointDouble(0.5, 0, 0), GVector3(1, 0, 0));
    scale.InitScaleXYZ(GPointDouble(0, 0, 0), 3.0, 0.5, 2.0);
    // One reflection combined with positive scale factors still reverses orientation, so the
    // winding must flip here too.
    mirrorScale = mirror * scale;
    const Case cases[] = {{"rotation", rot, false},
                          {"mirror", mirror, true},
                          {"scale", scale, false},
                          {"mirror and scale", mirrorScale, true}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VtnGlTable* t = MakeSquare(false);
        const auto idx = Indices(*t);
        std::vector<double> lengths;
        for (unsigned i = 0; i < 4; ++i)
            lengths.push_back(NormalLength(*t, i));
        // The expected positions are computed in double before the table is changed.
        std::vector<GPointDouble> moved;
        for (unsigned i = 0; i < 4; ++i)
            moved.push_back(c.m * GPointDouble(t->m_Positions[i]));

        *t *= c.m;

        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_NEAR(t->m_Positions[i].x, moved[i].x, 1e-6);
            EXPECT_NEAR(t->m_Positions[i].y, moved[i].y, 1e-6);
            EXPECT_NEAR(t->m_Positions[i].z, moved[i].z, 1e-6);
            // Truncation loses at most one unit per component.
            EXPECT_NEAR(NormalLength(*t, i), lengths[i], 2.0);
        }
        // A mirror swaps the second and third index, so 0, 2, 3 becomes 0, 3, 2. The first corner
        // stays in place, unlike with Invert.
        if (c.mirrors)
            EXPECT_EQ(Indices(*t), (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
        else
            EXPECT_EQ(Indices(*t), idx);

        // Every front still faces where the vertex normals point.
        for (unsigned tri = 0; tri < 2; ++tri) {
            // The normal of the triangle's first corner is enough, since the dome is shallow and
            // its normals lie close to the face normal.
            const int16_t* n = t->m_Normals + 3 * t->m_Indices[3 * tri];
            EXPECT_GT(FaceNormal(*t, tri) * GVector3(n[0], n[1], n[2]), 0.0);
        }
        delete t;
    }
}

TEST(VtnGlTable, TranslationMovesPositionsOnlyWhenThereAreTriangles)
{
    VtnGlTable* t = MakeSquare(false);
    *t += GVector3(1, -2, 0.5);
    EXPECT_FLOAT_EQ(t->m_Positions[2].x, 2.0f);
    EXPECT_FLOAT_EQ(t->m_Positions[2].y, -1.0f);
    EXPECT_FLOAT_EQ(t->m_Positions[2].z, 0.5f);

    // With a triangle count of zero both operators leave the positions alone, although the
    // vertices are still there.
    t->m_NbTriangles = 0;
    *t += GVector3(10, 10, 10);
    *t *= Matrix3x4(GVector3(10, 10, 10));
    EXPECT_FLOAT_EQ(t->m_Positions[2].x, 2.0f);
    t->m_NbTriangles = 2;
    delete t;
}

TEST(VtnGlTable, CopyIsDeepAndKeepsMissingArraysMissing)
{
    for (bool optional : {false, true}) {
        SCOPED_TRACE(optional);
        VtnGlTable* t = MakeSquare(optional);
        // A marker address that the test never dereferences. It shows that the copy takes over the
        // texture pointer itself, whereas the arrays are duplicated.
        auto* tex = reinterpret_cast<VtnTexture*>(0x1234);
        t->m_Texture = tex;
        VtnGlTable* c = new VtnGlTable(*t);
        EXPECT_EQ(c->m_NbTriangles, 2u);
        EXPECT_EQ(c->m_NbVertices, 4u);
        EXPECT_EQ(c->m_Texture, tex);
        EXPECT_NE(c->m_Indices, t->m_Indices);
        EXPECT_EQ(Indices(*c), Indices(*t));
        EXPECT_EQ(Normals(*c), Normals(*t));
        EXPECT_EQ(c->m_Colours == nullptr, !optional);
        EXPECT_EQ(c->m_Values == nullptr, !optional);
        EXPECT_EQ(c->m_TexCoords == nullptr, !optional);
        if (optional) {
            EXPECT_EQ(std::memcmp(c->m_Colours, t->m_Colours, 12), 0);
            EXPECT_EQ(c->m_Values[3], 3.5f);
            // Element 5 is the second coordinate of vertex 2.
            EXPECT_EQ(c->m_TexCoords[5], 1.0f);
        }
        t->m_Texture = nullptr;
        delete t;
        c->Invert();  // the copy's arrays outlive the original
        EXPECT_EQ(c->m_Indices[0], 1);
        delete c;
    }
}

/*
 * Tests a buffer that makes an array of a kind chosen at run time, constructs its elements and
 * releases them as that same kind. A call to Realloc replaces the former content, so a pointer
 * from an earlier call is dead after the next one. Several tests check the release only by running
 * it: a wrong one shows up in a memory checker, not in an expectation.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/cloudmesh/VtnBuffer.h"

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"

namespace {

TEST(VtnBuffer, NoElementsGiveNoArray)
{
    VtnBuffer buffer;
    // A count of zero still records the kind, although there is no array.
    EXPECT_EQ(buffer.Realloc(0, VtnBuffer::KindPointDouble), nullptr);
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetCount(), 0UL);
    EXPECT_EQ(buffer.GetKind(), VtnBuffer::KindPointDouble);
}

TEST(VtnBuffer, ElementsAreDefaultConstructed)
{
    VtnBuffer buffer;
    // Dirty bytes first, so that a skipped construction would show.
    void* bytes = buffer.Realloc(10 * sizeof(GVector3), VtnBuffer::KindBytes);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(buffer.GetCount(), 10 * sizeof(GVector3));
    // If the allocator returns this memory for the vectors below, unset coordinates would hold the
    // pattern and not 0.
    std::memset(bytes, 0x5a, 10 * sizeof(GVector3));

    GVector3* vectors = static_cast<GVector3*>(buffer.Realloc(10, VtnBuffer::KindVector3));
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(buffer.GetData(), vectors);
    EXPECT_EQ(buffer.GetCount(), 10UL);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(vectors[i].x, 0.0);
        EXPECT_EQ(vectors[i].y, 0.0);
        EXPECT_EQ(vectors[i].z, 0.0);
    }

    GPointDouble* points = static_cast<GPointDouble*>(buffer.Realloc(3, VtnBuffer::KindPointDouble));
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points[2].z, 0.0);

    GVertex1* vertices = static_cast<GVertex1*>(buffer.Realloc(3, VtnBuffer::KindVertex1));
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices[2].m_Index, GVertex::NoIndex);
    EXPECT_EQ(vertices[2].m_Triangle, nullptr);
    EXPECT_EQ(vertices[2].NormalCompressedType(), -1);

    TableSimple* tables = static_cast<TableSimple*>(buffer.Realloc(4, VtnBuffer::KindTableSimple));
    ASSERT_NE(tables, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tables[i].m_Slots, nullptr);
        // The bitwise or is zero only if all three fields are zero.
        EXPECT_EQ(tables[i].m_Capacity | tables[i].m_Count | tables[i].m_Start, 0UL);
    }
    // A table filled by the user gives its slot array back with the buffer.
    int marker = 0;
    // The table records the address of a local and does not own it. Only the slot array, grown by
    // 20 entries, has to be freed when the buffer is destroyed.
    for (int i = 0; i < 20; ++i)
        tables[1].RecordNewElm_I(&marker, 0);
}

TEST(VtnBuffer, SingleElementsGoBackThroughTheirClass)
{
    VtnBuffer buffer;
    for (long kind : {VtnBuffer::KindBytes, VtnBuffer::KindPointDouble, VtnBuffer::KindVector3,
                      VtnBuffer::KindTableSimple, VtnBuffer::KindVertex1}) {
        // The next kind's call releases the single element made by this one, so each kind is also
        // released at a count of one.
        EXPECT_NE(buffer.Realloc(1, kind), nullptr) << kind;
        EXPECT_EQ(buffer.GetCount(), 1UL);
    }
}

TEST(VtnBuffer, KindsItCannotMakeAreRecordedWithoutAnArray)
{
    VtnBuffer buffer;
    // Starts from a real array, so that the first failing call has something to release and must
    // clear the data pointer.
    buffer.Realloc(8, VtnBuffer::KindVector3);
    // One kind above those made in these tests and one negative. The kind and the count of 5 are
    // recorded although no array exists.
    for (long kind : {9L, -1L}) {
        EXPECT_EQ(buffer.Realloc(5, kind), nullptr) << kind;
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_EQ(buffer.GetKind(), kind);
        EXPECT_EQ(buffer.GetCount(), 5UL);
    }
    // The recorded count of an unmade kind is never released as an array.
    EXPECT_NE(buffer.Realloc(2, VtnBuffer::KindBytes), nullptr);
}

} // namespace

TEST(VtnBuffer, EntityKindsMakeDefaultEntitiesAndReleaseThem)
{
    // One element and several go back by different routes; the sanitizer
    // builds catch a mismatch.
    VtnBuffer buffer;
    // Runs the three entity kinds first with one element and then with three, each kind being
    // released as the next is made.
    for (unsigned int n : {1u, 3u}) {
        GPolyhedron* meshes = static_cast<GPolyhedron*>(buffer.Realloc(n, VtnBuffer::KindPolyhedron));
        ASSERT_NE(meshes, nullptr);
        for (unsigned int i = 0; i < n; ++i)
            EXPECT_EQ(meshes[i].m_Triangles.GetCount(), 0u);
        GMultiLine* lines = static_cast<GMultiLine*>(buffer.Realloc(n, VtnBuffer::KindMultiLine));
        ASSERT_NE(lines, nullptr);
        for (unsigned int i = 0; i < n; ++i)
            EXPECT_EQ(lines[i].GetNumber(), 0u);
        GCloud* clouds = static_cast<GCloud*>(buffer.Realloc(n, VtnBuffer::KindCloud));
        ASSERT_NE(clouds, nullptr);
        for (unsigned int i = 0; i < n; ++i)
            EXPECT_EQ(clouds[i].GetNumber(), 0u);
    }
    // Releases the last clouds within the test body, through Realloc, rather than in the buffer's
    // destructor.
    buffer.Realloc(0, VtnBuffer::KindBytes);
    EXPECT_EQ(buffer.GetCount(), 0u);
}

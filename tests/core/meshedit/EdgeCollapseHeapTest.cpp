// The collapse heap: the smallest key on top and every record knowing its
// position, whatever the sequence of pushes, pops and removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/meshedit/EdgeCollapseHeap.h"
#include "core/meshedit/ReduceTriData.h"
#include "core/meshedit/ReduceVertexData.h"
#include "core/runtime/TableCluster.h"

namespace {

void ExpectHeap(const EdgeCollapseHeap& heap)
{
    for (unsigned long p = 1; p <= heap.GetCount(); ++p) {
        ASSERT_EQ(heap.GetAt(p)->m_HeapPos, long(p));
        ASSERT_EQ(heap.GetAt(p)->m_InHeap, 1);
        if (p > 1) {
            ASSERT_LE(heap.GetAt(p / 2)->m_Key, heap.GetAt(p)->m_Key) << p;
        }
    }
}

// Vertex and triangle records as the deviation reduction makes them.
struct Records {
    std::vector<ReduceVertexData> vertices;
    std::vector<ReduceTriData> triangles;
    explicit Records(topotest::Mesh& m) : vertices(m.v.size()), triangles(m.t.size())
    {
        for (size_t i = 0; i < m.v.size(); ++i)
            m.v[i]->m_WorkPtr = &vertices[i];
        for (size_t i = 0; i < m.t.size(); ++i) {
            m.t[i]->m_Link = &triangles[i];
            triangles[i].m_Triangle = m.t[i];
            for (GVertex1* c : m.t[i]->m_Vertex)
                ReduceVertexData::Of(c)->m_Triangles.insert(m.t[i]);
        }
    }
};

}  // namespace

TEST(EdgeCollapseHeap, PushingEveryEdgeOnceThenAgainKeepsOneRecordPerHalfEdge)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 1);
    for (GVertex1* v : m.v)  // a bumpy sphere: costs differ
        *v = GVertex1(v->x * (1.0 + 0.1 * (v->m_Index % 3)), v->y, v->z);
    Records records(m);
    TableCluster store(sizeof(ReduceEdgeData), 2000);
    EdgeCollapseHeap heap;
    for (GTriangle1* t : m.t)
        for (long k = 0; k < 3; ++k)
            if (!ReduceTriData::Of(t)->m_Edges[k])
                heap.PushEdge(store, t->m_Vertex[k], t->m_Vertex[(k + 1) % 3], t, nullptr);
    const unsigned long halfEdges = 3 * m.t.size();
    EXPECT_EQ(heap.GetCount(), halfEdges);
    EXPECT_EQ(store.GetCount(), halfEdges);
    ExpectHeap(heap);
    for (GTriangle1* t : m.t)
        for (long k = 0; k < 3; ++k) {
            ReduceEdgeData* r = ReduceTriData::Of(t)->m_Edges[k];
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->m_Twin->m_Twin, r);
            EXPECT_EQ(r->m_Invalid, 0);
        }
    // Pushing again with the existing records moves them in place.
    for (GTriangle1* t : m.t)
        for (long k = 0; k < 3; ++k) {
            ReduceEdgeData* r = ReduceTriData::Of(t)->m_Edges[k];
            heap.PushEdge(store, r->m_From, r->m_To, t, r);
        }
    EXPECT_EQ(heap.GetCount(), halfEdges);
    EXPECT_EQ(store.GetCount(), halfEdges);
    ExpectHeap(heap);
    // Costs are swept volumes: never negative, popped in order.
    float previous = -1.0f;
    while (ReduceEdgeData* r = heap.PopMin()) {
        EXPECT_GE(r->m_Key, previous);
        EXPECT_EQ(r->m_HeapPos, -1);
        previous = r->m_Key;
    }
    EXPECT_EQ(heap.PopMin(), nullptr);
    for (GVertex1* v : m.v)
        v->m_WorkPtr = nullptr;
    for (GTriangle1* t : m.t)
        t->m_Link = nullptr;
}

TEST(EdgeCollapseHeap, RandomKeysSiftAndRemoveKeepTheOrder)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> key(0.0f, 100.0f);
    std::vector<ReduceEdgeData> records(500);
    EdgeCollapseHeap heap;
    for (ReduceEdgeData& r : records) {
        r = ReduceEdgeData{};
        r.m_HeapPos = -1;
        r.m_Key = key(random);
        heap.Insert(&r);
    }
    ExpectHeap(heap);
    for (int i = 0; i < 200; ++i) {
        ReduceEdgeData* r = heap.GetAt(1 + random() % heap.GetCount());
        r->m_Key = key(random);
        heap.SiftUp(r->m_HeapPos);
        heap.SiftDown(r->m_HeapPos);
    }
    ExpectHeap(heap);
    for (int i = 0; i < 100; ++i)
        heap.RemoveAt(1 + random() % heap.GetCount(), i % 2);
    EXPECT_EQ(heap.GetCount(), 400u);
    ExpectHeap(heap);
    heap.RemoveAt(heap.GetCount(), 1);
    EXPECT_EQ(heap.GetCount(), 399u);
    ExpectHeap(heap);
}

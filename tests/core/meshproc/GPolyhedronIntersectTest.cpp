#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "../meshedit/MeshEditTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

struct Lines {
    std::unique_ptr<TableSimpleOf<GMultiLine>, void (*)(TableSimpleOf<GMultiLine>*)> table{
        nullptr, [](TableSimpleOf<GMultiLine>* t) {
            t->DeleteAll();
            delete t;
        }};
    explicit Lines(TableSimpleOf<GMultiLine>* t) { table.reset(t); }
};

// Two unit icospheres whose centres lie dx apart along x.
struct SpherePair {
    topotest::Mesh a, b;
    SpherePair(int level, double dx)
    {
        meshedit_test::Icosphere(a, level);
        meshedit_test::Icosphere(b, level);
        *b.poly += GVector3(dx, 0.0, 0.0);
    }
};

class WorkerCount {
public:
    explicit WorkerCount(unsigned n)
    {
        VtnThreadPool::CreateGlobal(4);
        m_Before = VtnThreadFunc::GetNbParallel();
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(n));
    }
    ~WorkerCount() { VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(m_Before)); }

private:
    unsigned m_Before;
};

// Every point of every line, in order.
std::vector<GPointDouble> Points(const TableSimpleOf<GMultiLine>* lines)
{
    std::vector<GPointDouble> out;
    for (unsigned long i = 0; lines && i < lines->m_Count; ++i)
        for (unsigned long k = 0; k < lines->GetAt(i)->GetNumber(); ++k)
            out.push_back(*lines->GetAt(i)->GetVertex(k));
    return out;
}

void CancelHalfway(Thermometer& t)
{
    if (t.m_Value.load() >= 150)
        t.m_Cancel = 1;
}

}  // namespace

TEST(GPolyhedronIntersect, SpheresOneApartCutAlongOneClosedCircle)
{
    SpherePair s(5, 1.0);
    Lines lines(GPolyhedron::Intersect(*s.a.poly, *s.b.poly, 0, nullptr));
    ASSERT_NE(lines.table, nullptr);
    ASSERT_EQ(lines.table->m_Count, 1u);
    const GMultiLine* circle = lines.table->GetAt(0);
    ASSERT_GT(circle->GetNumber(), 100u);
    const GVertex* first = circle->GetVertex(0);
    const GVertex* last = circle->GetVertex(circle->GetNumber() - 1);
    EXPECT_TRUE(circle->IsClosed() || GPointDouble::DistSquare(*first, *last) < 1e-12);
    for (unsigned long i = 0; i < circle->GetNumber(); ++i) {
        const GVertex* p = circle->GetVertex(i);
        EXPECT_NEAR(p->x, 0.5, 1e-3);
        EXPECT_NEAR(std::sqrt(p->y * p->y + p->z * p->z), std::sqrt(0.75), 2e-3);
    }
    // Work links are all given back.
    for (unsigned long i = 0; i < s.a.poly->m_Triangles.GetCount(); ++i)
        ASSERT_EQ(s.a.poly->m_Triangles.GetAt(i)->m_Link, nullptr);
    EXPECT_EQ(GPolyhedron::Interfere(*s.a.poly, *s.b.poly, 0, nullptr), 1);
}

// A vertex of one sphere a few accuracies from the other surface: the
// segments of the triangle pairs around it end a little apart, and the
// intersect command must still give one closed line, not pieces.
TEST(GPolyhedronIntersect, AVertexWithinTheAccuracyOfTheOtherSurfaceLeavesTheLineWhole)
{
    const double x = meshedit_test::IcosphereVertexNearHalf(4);
    for (double past : {3e-6, 8e-6, 5.78e-6, -3e-6, -8e-6}) {
        for (unsigned long tangent : {0ul, 1ul}) {
            SpherePair s(4, 2.0 * (x - past));
            Lines lines(GPolyhedron::Intersect(*s.a.poly, *s.b.poly, tangent, nullptr));
            ASSERT_NE(lines.table, nullptr) << past;
            ASSERT_EQ(lines.table->m_Count, 1u) << past << " " << tangent;
            EXPECT_TRUE(lines.table->GetAt(0)->IsClosed()) << past << " " << tangent;
        }
    }
}

TEST(GPolyhedronIntersect, DisjointMeshesAndASurfaceAgainstItselfGiveNothing)
{
    SpherePair apart(3, 5.0);
    const unsigned long stampBefore = GPolyhedron::CurrentVisitStamp();
    EXPECT_EQ(Lines(GPolyhedron::Intersect(*apart.a.poly, *apart.b.poly, 0, nullptr)).table, nullptr);
    // The octrees do not overlap: no triangle was looked at.
    EXPECT_EQ(GPolyhedron::CurrentVisitStamp(), stampBefore);
    EXPECT_EQ(GPolyhedron::Interfere(*apart.a.poly, *apart.b.poly, 0, nullptr), 0);

    topotest::Mesh sphere;
    meshedit_test::Icosphere(sphere, 3);
    for (unsigned long flags : {0ul, 1ul, 2ul})
        EXPECT_EQ(Lines(GPolyhedron::Intersect(*sphere.poly, *sphere.poly, flags, nullptr)).table, nullptr) << flags;
}

TEST(GPolyhedronIntersect, CancelKeepsTheLinesFoundExceptInTheBooleanMode)
{
    SpherePair s(5, 1.0);
    {
        Thermometer root(1000, VtnString("test"), nullptr, &CancelHalfway, true);
        Lines partial(nullptr);
        EXPECT_NO_THROW(partial.table.reset(GPolyhedron::Intersect(*s.a.poly, *s.b.poly, 0, &root)));
    }
    {
        Thermometer root(1000, VtnString("test"), nullptr, &CancelHalfway, true);
        EXPECT_THROW(GPolyhedron::Intersect(*s.a.poly, *s.b.poly, 2, &root), E_Escape);
    }
    for (unsigned long i = 0; i < s.b.poly->m_Triangles.GetCount(); ++i)
        ASSERT_EQ(s.b.poly->m_Triangles.GetAt(i)->m_Link, nullptr);
}

TEST(GPolyhedronIntersect, SameLinesOnOneAndFourWorkers)
{
    // A vertex of the first sphere lies within the accuracy of the second
    // sphere, so classifying the contacts there repairs links: the pairs
    // looked at on the workers must still be settled in the serial order.
    // At level 5 the marked triangles are listed in several blocks on the
    // workers, and must come in table order all the same.
    for (const auto& [level, dx] : {std::pair{4, 1.0}, std::pair{4, 0.999995}, std::pair{5, 1.0}}) {
        SpherePair s(level, dx);
        std::vector<GPointDouble> reference[3];
        for (unsigned workers : {1u, 4u}) {
            WorkerCount count(workers);
            // Both octrees as one worker builds them, whatever the count.
            if (workers == 1) {
                s.a.poly->OptimStruct(1, 0, nullptr);
                s.b.poly->OptimStruct(1, 0, nullptr);
            }
            for (unsigned long flags : {0ul, 1ul, 2ul}) {
                Lines lines(GPolyhedron::Intersect(*s.a.poly, *s.b.poly, flags, nullptr));
                ASSERT_NE(lines.table, nullptr) << dx << " " << flags;
                const std::vector<GPointDouble> points = Points(lines.table.get());
                if (workers == 1) {
                    reference[flags] = points;
                    continue;
                }
                ASSERT_EQ(points.size(), reference[flags].size()) << dx << " " << flags;
                for (size_t i = 0; i < points.size(); ++i)
                    ASSERT_TRUE(points[i] == reference[flags][i]) << dx << " " << flags << " point " << i;
            }
        }
    }
}

// Octrees whose cells are built on demand: the pairing builds only the
// cells near the other mesh, and the lines, like the vertices found near
// their points, are those of octrees built whole, point for point. The
// second pair has a vertex within the accuracy of the other surface.
TEST(GPolyhedronIntersect, CellsBuiltOnDemandGiveTheLinesOfWholeOctrees)
{
    WorkerCount count(4);
    for (double dx : {1.0, 0.999995}) {
        SpherePair whole(5, dx), lazy(5, dx);
        for (topotest::Mesh* m : {&whole.a, &whole.b})
            GTriangle1SearchOctree::AttachOverBox(*m->poly, false);
        for (unsigned long flags : {0ul, 1ul, 2ul}) {
            SCOPED_TRACE(testing::Message() << dx << " flags " << flags);
            for (topotest::Mesh* m : {&lazy.a, &lazy.b}) {
                m->poly->OptimStruct(0, 0, nullptr);
                GTriangle1SearchOctree::AttachOverBox(*m->poly, true);
            }
            Lines expected(GPolyhedron::Intersect(*whole.a.poly, *whole.b.poly, flags, nullptr));
            Lines got(GPolyhedron::Intersect(*lazy.a.poly, *lazy.b.poly, flags, nullptr));
            ASSERT_NE(expected.table, nullptr);
            ASSERT_NE(got.table, nullptr);
            const std::vector<GPointDouble> want = Points(expected.table.get()), have = Points(got.table.get());
            ASSERT_EQ(have.size(), want.size());
            const float accuracy = 10.0f * Util1::AbsoluteAccuracyGet();
            for (size_t i = 0; i < have.size(); ++i) {
                ASSERT_TRUE(have[i] == want[i]) << "point " << i;
                const GVertex1* near = lazy.a.poly->GetVertexNear(accuracy, have[i]);
                const GVertex1* nearWhole = whole.a.poly->GetVertexNear(accuracy, want[i]);
                ASSERT_EQ(near != nullptr, nearWhole != nullptr) << "point " << i;
                if (near) {
                    EXPECT_TRUE(static_cast<const GPointDouble&>(*near) == *nearWhole) << "point " << i;
                }
            }
            for (topotest::Mesh* m : {&lazy.a, &lazy.b}) {
                auto* octree = static_cast<GTriangle1SearchOctree*>(m->poly->m_Search);
                EXPECT_GT(octree->PendingCellCount(), 0u) << "cells away from the cut stay unbuilt";
            }
        }
    }
}

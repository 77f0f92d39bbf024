#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "../meshedit/MeshEditTestMeshes.h"
#include "CrowdedRingMesh.h"
#include "RevolutionTestMesh.h"
#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

double RadialError(const GPolyhedron& poly)
{
    double worst = 0.0;
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = poly.m_Vertices.GetAt(i);
        worst = std::max(worst, std::fabs(std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z) - 1.0));
    }
    return worst;
}

bool RecordsReleased(const GPolyhedron& poly)
{
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        if (GPCritere::Of(poly.m_Vertices.GetAt(i)))
            return false;
    return true;
}

unsigned long FlatTriangles(const GPolyhedron& poly)
{
    unsigned long n = 0;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        n += poly.m_Triangles.GetAt(i)->GetSurface() < 1e-12 ? 1 : 0;
    return n;
}

// The vertices of kept that other no longer has (the same positions: the
// spike passes move none) and that lie in kept between two of their
// neighbours, less than a thousandth of the two's distance off the line
// through them: vertices on a straight line of the surface, whose removal
// leaves it where it was.
long RemovedOnLines(const GPolyhedron& kept, const GPolyhedron& other)
{
    std::set<std::array<double, 3>> left;
    for (unsigned long i = 0; i < other.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = other.m_Vertices.GetAt(i);
        left.insert({v->x, v->y, v->z});
    }
    std::map<const GVertex1*, std::set<const GVertex1*>> neighbours;
    for (unsigned long i = 0; i < kept.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = kept.m_Triangles.GetAt(i);
        for (int c = 0; c < 3; ++c)
            for (int d = 1; d < 3; ++d)
                neighbours[t->m_Vertex[c]].insert(t->m_Vertex[(c + d) % 3]);
    }
    auto onLine = [](const GVertex1* v, const std::set<const GVertex1*>& around) {
        for (auto a = around.begin(); a != around.end(); ++a)
            for (auto b = std::next(a); b != around.end(); ++b) {
                const GVector3 d = **b - **a, w = *v - **a;
                const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
                const double s = dd > 0.0 ? (w.x * d.x + w.y * d.y + w.z * d.z) / dd : 0.0;
                const GVector3 off(w.x - s * d.x, w.y - s * d.y, w.z - s * d.z);
                if (s > 0.0 && s < 1.0 && off.x * off.x + off.y * off.y + off.z * off.z < 1e-6 * dd)
                    return true;
            }
        return false;
    };
    long n = 0;
    for (const auto& [v, around] : neighbours)
        n += !left.count({v->x, v->y, v->z}) && onLine(v, around) ? 1 : 0;
    return n;
}

// Pushes every (step)th vertex of a unit sphere out by 0.2 along its radius.
int PushSpikes(topotest::Mesh& m, int count, int step)
{
    int pushed = 0;
    for (int k = 0; k < count; ++k) {
        GVertex1* v = m.v[static_cast<size_t>(k * step)];
        v->x *= 1.2;
        v->y *= 1.2;
        v->z *= 1.2;
        ++pushed;
    }
    return pushed;
}

// Patches of neighbouring vertices of a sphere pushed out and in by turns,
// the sphere large enough for the records to be made in several slices:
// each removal leaves a ring of spikes behind, so the unlimited depth
// removes them in long chains, and some removed vertices are put back.
void TouchingSpikes(topotest::Mesh& m)
{
    meshedit_test::Icosphere(m, 5);
    for (size_t i = 0; i < m.v.size(); ++i) {
        if ((i / 40) % 5 != 0)
            continue;
        const double f = i % 2 ? 1.15 : 0.9 + 0.002 * static_cast<double>(i % 7);
        m.v[i]->x *= f;
        m.v[i]->y *= f;
        m.v[i]->z *= f;
    }
}

}  // namespace

TEST(SuppressSpikeVertices, RemovesPushedOutVerticesAndKeepsTheSphereClosed)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 4);
    const unsigned long n0 = m.poly->m_Vertices.GetCount();
    PushSpikes(m, 20, 97);
    ASSERT_GT(RadialError(*m.poly), 0.19);

    long corrected = -1;
    const long removed = m.poly->SuppressSpikeVertices(corrected, 2, 0, 2, 0, nullptr);
    EXPECT_GE(removed, 20);
    EXPECT_GE(corrected, 0);
    EXPECT_LT(RadialError(*m.poly), 0.02);
    // A removed spike's hole is refilled: still one closed surface.
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    EXPECT_EQ(meshedit_test::FreeEdges(*m.poly), 0);
    EXPECT_LE(m.poly->m_Vertices.GetCount(), n0 - 20);
    EXPECT_TRUE(RecordsReleased(*m.poly));
}

TEST(SuppressSpikeVertices, ZeroPassesOnlyRepairs)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 3);
    PushSpikes(m, 5, 31);
    // A vertex no triangle uses goes with the repair.
    m.poly->RegisterVertex(new GVertex1(5.0, 5.0, 5.0));
    const unsigned long n0 = m.poly->m_Vertices.GetCount();
    long corrected = -1;
    EXPECT_EQ(m.poly->SuppressSpikeVertices(corrected, 0, 0, 2, 0, nullptr), 0);
    EXPECT_EQ(corrected, 0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), n0 - 1);
    EXPECT_GT(RadialError(*m.poly), 0.19);
    EXPECT_TRUE(RecordsReleased(*m.poly));
}

TEST(SuppressSpikeVertices, NegativeTypeFreesWhatItRemovesAndNeverReinserts)
{
    // -4 takes every vertex whose neighbours are free: on a flat patch the
    // interior goes, the border and its neighbours stay.
    topotest::Mesh m;
    meshedit_test::EquilateralGrid(m, 8);
    const unsigned long n0 = m.poly->m_Vertices.GetCount();
    long corrected = -1;
    const long removed = m.poly->SuppressSpikeVertices(corrected, 1, 0, -4, 0, nullptr);
    EXPECT_GT(removed, 0);
    EXPECT_EQ(corrected, 0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), n0 - static_cast<unsigned long>(removed));
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    EXPECT_TRUE(RecordsReleased(*m.poly));
}

TEST(SuppressSpikeVertices, AHoleTheFillerCannotCloseRefusesTheRemovalAndPutsTheFanBack)
{
    topotest::Mesh m;
    meshops_test::CrowdedRing(m);
    const unsigned long long before = topotest::Fingerprint(*m.poly);
    m.poly->DecimationTriangleReset();
    m.poly->DecimationDataInit(-1.0);
    GVertex1* v = m.v[0];
    const double curvature = GPCritere::Of(v)->m_Curvature;
    TableSimpleOf<GVertex1> removed, ring;
    std::vector<GPCritere::RemovedCriteria> saved;
    EXPECT_EQ(GPCritere::SuppressionPoint(v, removed, 2, ring, *m.poly, nullptr, &saved), 0);
    EXPECT_EQ(removed.m_Count, 0u);
    EXPECT_EQ(ring.m_Count, 0u);
    EXPECT_TRUE(saved.empty());
    // The same triangles in the same table positions, the vertex in its
    // slot with its record, every link sound.
    EXPECT_EQ(topotest::Fingerprint(*m.poly), before);
    EXPECT_EQ(v->m_Index, 0u);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), m.v.size());
    ASSERT_NE(GPCritere::Of(v), nullptr);
    EXPECT_EQ(GPCritere::Of(v)->m_Triangles.m_Count, 15u);
    EXPECT_EQ(GPCritere::Of(v)->m_Curvature, curvature);
    EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0);
    GPCritere::FinFonction(*m.poly);

    // The whole spike removal visits it first, goes past it and removes
    // what it can around it.
    topotest::Mesh again;
    meshops_test::CrowdedRing(again);
    long corrected = -1;
    long count = 0;
    EXPECT_NO_THROW(count = again.poly->SuppressSpikeVertices(corrected, 1, -1, -4, 0, nullptr));
    EXPECT_GT(count, 0);
    EXPECT_EQ(meshedit_test::Integrity(*again.poly), 0);
    EXPECT_TRUE(RecordsReleased(*again.poly));
}

TEST(SuppressSpikeVertices, TouchingSpikesGiveTheSameMeshOnOneTwoAndEightWorkers)
{
    // Long chains of removals, some vertices put back, records made in
    // several slices.
    auto run = [](unsigned char workers, long& removed, long& corrected) {
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        TouchingSpikes(m);
        removed = m.poly->SuppressSpikeVertices(corrected, 1, -1, 2, 0, nullptr);
        EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0) << int(workers);
        EXPECT_EQ(meshedit_test::FreeEdges(*m.poly), 0) << int(workers);
        return topotest::Fingerprint(*m.poly);
    };
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    long removed1 = 0, corrected1 = 0;
    const unsigned long long one = run(1, removed1, corrected1);
    EXPECT_GT(removed1, 500);
    // The mesh the scan has always left here: the order of the removals
    // decides which vertex each slot holds next, so any change to how the
    // scan runs must keep every removal and the order of the tables.
    EXPECT_EQ(one, 0x70ea8b7bc006272bULL) << std::hex << one;
    for (unsigned char workers : {2, 8}) {
        long removed = 0, corrected = 0;
        EXPECT_EQ(run(workers, removed, corrected), one) << int(workers);
        EXPECT_EQ(removed, removed1) << int(workers);
        EXPECT_EQ(corrected, corrected1) << int(workers);
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

TEST(SuppressSpikeVertices, CascadesWithDeferredTablesLeaveTheMeshOfTheDirectRemovals)
{
    // Each mesh cleaned with the tables changed at every removal and with
    // them deferred to the end of each cascade, on 1 and 8 workers: the
    // same counts and the same mesh, table order included. The spheres
    // remove in long chains and put vertices back (the octree is built in
    // mid-pass, after which the tables follow each removal again); with
    // moveFlag 1 refused spikes move; the crowded ring's hole needs the
    // general filler, which refuses it; the tooth's undercut leaves
    // cascades of removals along its rim, some holes for the general
    // filler in the middle of a cascade. In windows, the shortcut is the
    // classes of a removal's ring, worked out by the worker that removed it
    // instead of in the next round; cascades cut short after one ring
    // leave candidates that waited with classes no ring renews.
    struct Case {
        const char* name;
        std::function<void(topotest::Mesh&)> make;
        long depth;
        long type;
        long moveFlag;
        bool undercut;  // the whole undercut removal, which ends with the spike pass
    };
    const Case cases[] = {
        {"touching spikes", TouchingSpikes, -1, 2, 0, false},
        {"touching spikes, one ring", TouchingSpikes, 1, 2, 0, false},
        {"touching spikes, moved", TouchingSpikes, -1, 2, 1, false},
        {"crowded ring", meshops_test::CrowdedRing, -1, -4, 0, false},
        {"tooth",
         [](topotest::Mesh& m) {
             revolution_test::Revolution(m, revolution_test::MushroomProfile(61), 60);
         },
         -1, 2, 0, true},
    };
    struct Outcome {
        unsigned long long fingerprint = 0;
        long removed = 0;
        long corrected = 0;
    };
    auto run = [](const Case& c, bool deferred, unsigned char workers, GPCritere::SpikePassMode mode) {
        GPCritere::SetDeferredCascades(deferred);
        GPCritere::SetSpikePassMode(mode);
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        c.make(m);
        Outcome o;
        if (c.undercut)
            o.removed = m.poly->RemoveUnderCut(GVector3(0.0, 0.0, -1.0), nullptr, nullptr);
        else
            o.removed = m.poly->SuppressSpikeVertices(o.corrected, 1, c.depth, c.type, c.moveFlag, nullptr);
        EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0) << c.name;
        EXPECT_TRUE(RecordsReleased(*m.poly)) << c.name;
        o.fingerprint = topotest::Fingerprint(*m.poly);
        return o;
    };
    const bool wasDeferred = GPCritere::DeferredCascades();
    const GPCritere::SpikePassMode modeBefore = GPCritere::GetSpikePassMode();
    const unsigned int workersBefore = VtnThreadFunc::GetNbParallel();
    for (const auto mode : {GPCritere::SpikePassMode::Scan, GPCritere::SpikePassMode::Windowed})
        for (const Case& c : cases)
            for (unsigned char workers : {1, 8}) {
                const Outcome direct = run(c, false, workers, mode);
                const Outcome deferred = run(c, true, workers, mode);
                SCOPED_TRACE(testing::Message() << c.name << ", " << int(workers) << " workers"
                                                << (mode == GPCritere::SpikePassMode::Windowed ? ", windowed" : ""));
                EXPECT_EQ(deferred.fingerprint, direct.fingerprint);
                EXPECT_EQ(deferred.removed, direct.removed);
                EXPECT_EQ(deferred.corrected, direct.corrected);
            }
    GPCritere::SetDeferredCascades(wasDeferred);
    GPCritere::SetSpikePassMode(modeBefore);
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workersBefore));
}

TEST(SuppressSpikeVertices, WindowedPassesRemoveTheSpikesAndGiveOneMeshOnAnyWorkers)
{
    // The passes in windows give a mesh of their own, but the same one on
    // 1, 2 and 8 workers, whole and without records, and they remove at
    // most a tenth more than the vertex by vertex scan, with the free edges
    // it leaves. The pushed spikes (two passes, no cascade) all go; the
    // touching spikes remove in long chains and put vertices back; with
    // moveFlag 1 refused spikes move; the crowded ring's hole needs the
    // general filler; the tooth's undercut removal ends with a spike pass
    // along its collapsed rim, where the windows sweep the rim's lines: they
    // remove more than the scan there, but beyond the tenth only vertices
    // lying on those lines, and leave no more triangles of no area.
    struct Case {
        const char* name;
        std::function<void(topotest::Mesh&)> make;
        long passes;
        long depth;
        long type;
        long moveFlag;
        bool undercut;
        double radialError;  // below this after the call, when above 0
    };
    const Case cases[] = {
        {"pushed spikes",
         [](topotest::Mesh& m) {
             meshedit_test::Icosphere(m, 4);
             PushSpikes(m, 20, 97);
         },
         2, 0, 2, 0, false, 0.02},
        {"touching spikes", TouchingSpikes, 1, -1, 2, 0, false, 0.0},
        {"touching spikes, moved", TouchingSpikes, 1, -1, 2, 1, false, 0.0},
        {"crowded ring", meshops_test::CrowdedRing, 1, -1, -4, 0, false, 0.0},
        // Rings first left more slivers than the scan from 80 rings on.
        {"tooth",
         [](topotest::Mesh& m) {
             revolution_test::Revolution(m, revolution_test::MushroomProfile(81), 80);
         },
         1, -1, 2, 0, true, 0.0},
    };
    const GPCritere::SpikePassMode modeBefore = GPCritere::GetSpikePassMode();
    const unsigned int workersBefore = VtnThreadFunc::GetNbParallel();
    // The undercut removal returns no count: the tooth's removals are told
    // by the vertices left (the scan's from the tooth's own).
    auto clean = [](const Case& c, topotest::Mesh& m) {
        long corrected = 0;
        const unsigned long before = m.poly->m_Vertices.GetCount();
        if (!c.undercut)
            return m.poly->SuppressSpikeVertices(corrected, c.passes, c.depth, c.type, c.moveFlag, nullptr);
        m.poly->RemoveUnderCut(GVector3(0.0, 0.0, -1.0), nullptr, nullptr);
        return static_cast<long>(before) - static_cast<long>(m.poly->m_Vertices.GetCount());
    };
    for (const Case& c : cases) {
        GPCritere::SetSpikePassMode(GPCritere::SpikePassMode::Scan);
        topotest::Mesh scan;
        c.make(scan);
        const long scanRemoved = clean(c, scan);
        GPCritere::SetSpikePassMode(GPCritere::SpikePassMode::Windowed);
        unsigned long long first = 0;
        long firstRemoved = 0;
        for (unsigned char workers : {1, 2, 8}) {
            VtnThreadFunc::SetNbParallel(workers);
            topotest::Mesh m;
            c.make(m);
            const long removed = clean(c, m);
            EXPECT_LE(removed - RemovedOnLines(*scan.poly, *m.poly), scanRemoved + scanRemoved / 10) << c.name;
            if (c.undercut) {
                EXPECT_LE(FlatTriangles(*m.poly), FlatTriangles(*scan.poly)) << c.name;
            }
            EXPECT_EQ(meshedit_test::FreeEdges(*m.poly), meshedit_test::FreeEdges(*scan.poly)) << c.name;
            EXPECT_EQ(meshedit_test::Integrity(*m.poly), 0) << c.name;
            EXPECT_TRUE(RecordsReleased(*m.poly)) << c.name;
            if (c.radialError > 0.0) {
                EXPECT_GE(removed, 20) << c.name;
                EXPECT_LT(RadialError(*m.poly), c.radialError) << c.name;
            }
            const unsigned long long fingerprint = topotest::Fingerprint(*m.poly);
            if (workers == 1) {
                first = fingerprint;
                firstRemoved = removed;
            }
            EXPECT_EQ(fingerprint, first) << c.name << ", " << int(workers) << " workers";
            EXPECT_EQ(removed, firstRemoved) << c.name << ", " << int(workers) << " workers";
        }
        // The undercut removal chooses the windows itself; the spike
        // removal's other callers keep the scan.
        GPCritere::SetSpikePassMode(GPCritere::SpikePassMode::CallersChoice);
        topotest::Mesh chosen;
        c.make(chosen);
        clean(c, chosen);
        EXPECT_EQ(topotest::Fingerprint(*chosen.poly), c.undercut ? first : topotest::Fingerprint(*scan.poly))
            << c.name;
    }
    GPCritere::SetSpikePassMode(modeBefore);
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workersBefore));
}

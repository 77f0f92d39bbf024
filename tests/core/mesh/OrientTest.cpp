/*
 * Runs GPolyhedron::Orient on tables of small face meshes and checks the returned value, the code
 * written per mesh and which normals changed. The meshes and expected answers come from
 * orient_test, whose case list is filled into the struct declared here. Further tests cover a
 * cancelled call, a strip that cannot be oriented, and AddCompound with and without orienting.
 * After Orient returns or throws, m_Attachment must be null on the meshes checked for it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"
#include "tests/core/mesh/OrientTestMeshes.h"

using orient_test::Face;
using orient_test::Piece;

namespace {

// The entries of codes and inverted go by the index of the piece; codes is compared only when a
// case has two or more pieces.
struct Case {
    const char* name;
    std::vector<Piece> pieces;
    long result;
    std::vector<short> codes;
    std::vector<bool> inverted;  // by the call
    bool midEdge;
};

}  // namespace

TEST(Orient, CasesOfTheSettlingOrder)
{
    const std::vector<Case> cases = orient_test::Cases<Case>();
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<GPolyhedron>> meshes;
        // The table gets raw pointers, while the vector above owns the meshes and outlives it.
        TableSimpleOf<GPolyhedron> table;
        for (const Piece& p : c.pieces) {
            meshes.emplace_back(Face(p));
            table.RecordNewElm_I(meshes.back().get());
        }
        std::vector<double> before;
        for (auto& m : meshes)
            before.push_back(orient_test::NormalZ(*m));
        // The fill value -7 shows whether Orient wrote at all: with a single mesh the entry must
        // still be -7 afterwards.
        std::vector<short> codes(meshes.size(), -7);
        EXPECT_EQ(GPolyhedron::Orient(table, codes.data(), nullptr, 0.0f), c.result) << c.name;
        if (meshes.size() < 2)
            EXPECT_EQ(codes[0], -7) << c.name;
        else
            EXPECT_EQ(codes, c.codes) << c.name;
        for (size_t i = 0; i < meshes.size(); ++i) {
            // The comparison is exact, so a mesh that is not inverted must keep its normal to the
            // last bit.
            EXPECT_EQ(orient_test::NormalZ(*meshes[i]) != before[i], c.inverted[i]) << c.name << " " << i;
            EXPECT_EQ(meshes[i]->m_Attachment, nullptr) << c.name;
        }
    }
}

TEST(Orient, CancelLeavesNoAttachment)
{
    std::vector<std::unique_ptr<GPolyhedron>> meshes;
    TableSimpleOf<GPolyhedron> table;
    const std::vector<Case> cases = orient_test::Cases<Case>();
    for (const Piece& p : cases[1].pieces) {
        meshes.emplace_back(Face(p));
        table.RecordNewElm_I(meshes.back().get());
    }
    Thermometer progress(100, VtnString(""), nullptr, [](Thermometer&) {}, false);
    // Set before the call, so the throw does not depend on timing.
    progress.m_Cancel = 1;
    EXPECT_THROW(GPolyhedron::Orient(table, nullptr, &progress, 0.0f), E_Escape);
    for (auto& m : meshes)
        EXPECT_EQ(m->m_Attachment, nullptr);
}

TEST(Orient, AddCompoundOrientsWhenAsked)
{
    // The receiving mesh is oriented with the others (last in the table).
    for (long orient : {0L, 1L}) {
        // Taken by position, as in the cancel test: reordering the cases changes what both tests
        // run on.
        const std::vector<Piece> pieces = orient_test::Cases<Case>()[1].pieces;
        GPolyhedron merged;
        TableSimpleOf<GPolyhedron> table;
        table.RecordNewElm_I(Face(pieces[0]));
        table.RecordNewElm_I(Face(pieces[1]));
        merged.AddCompound(table, orient, nullptr);
        EXPECT_EQ(table.m_Count, 0u);
        ASSERT_EQ(merged.m_Triangles.GetCount(), 4u);
        // Four normals with z = 1 add up to 4, and two up with two down cancel to 0. All facing
        // down would give -4 and fail.
        double up = 0;
        for (unsigned long i = 0; i < 4; ++i)
            up += merged.m_Triangles.GetAt(i)->GetNormal(1).z;
        // Kept as they were, two face each way; oriented, all up.
        EXPECT_NEAR(up, orient ? 4.0 : 0.0, 1e-9) << orient;
    }
}

TEST(Orient, ANonOrientableSetReportsConflictingWeights)
{
    // Around a Moebius strip one cut contradicts the others: some mesh
    // hears both verdicts, and the result says so.
    std::vector<std::unique_ptr<GPolyhedron>> meshes;
    TableSimpleOf<GPolyhedron> table;
    for (const Piece& p : orient_test::Moebius()) {
        meshes.emplace_back(Face(p));
        table.RecordNewElm_I(meshes.back().get());
    }
    std::vector<short> codes(5, -1);
    const long result = GPolyhedron::Orient(table, codes.data(), nullptr, 0.0f);
    // Only this bit is tested, so a result of 3 passes as well.
    EXPECT_EQ(result & 2, 2);
    EXPECT_EQ(codes[0], 0);
    // Exactly one mesh gets 2 or 3, but which one is left open.
    EXPECT_EQ(std::count_if(codes.begin(), codes.end(), [](short c) { return c == 2 || c == 3; }), 1);
    for (short c : codes)
        EXPECT_NE(c, 4);
}

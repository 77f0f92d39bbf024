/*
 * Feeds OrientPoly small surface sets and checks its return value, the code written for each face
 * and which meshes were turned over. Each test hands new meshes to the set's Faces group and then
 * calls OrientPoly once. As the meshes are turned in place, their normals must be read before that
 * call.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/OrientTestMeshes.h"

namespace {

// One row of expectations; codes and inverted run parallel to pieces, one entry per face.
struct Case {
    const char* name;
    std::vector<orient_test::Piece> pieces;
    long result;
    std::vector<short> codes;
    std::vector<bool> inverted;
    bool midEdge;
};

}  // namespace

TEST(GSurfOrientPoly, CasesOfTheSettlingOrder)
{
    // Each row is copied because the midEdge branch overwrites its expected values.
    for (Case c : orient_test::Cases<Case>()) {
        // Matched by corner positions, a piece touching only inside an
        // edge shares none: it touches nothing.
        if (c.midEdge) {
            c.result = 4;
            c.codes = {0, 4};
            c.inverted = {false, false};
        }
        GSurf set;
        std::vector<GPolyhedron*> faces;
        for (const auto& p : c.pieces) {
            faces.push_back(orient_test::Face(p));
            set.Group(GSurf::Faces).m_Children.RecordNewElm_I(faces.back());
        }
        std::vector<double> before;
        for (GPolyhedron* f : faces)
            before.push_back(orient_test::NormalZ(*f));
        // The filler -7 shows whether a code was written at all: a single face must leave it as it
        // was.
        std::vector<short> codes(faces.size(), -7);
        EXPECT_EQ(set.OrientPoly(codes.data()), c.result) << c.name;
        if (faces.size() < 2)
            EXPECT_EQ(codes[0], -7) << c.name;
        else
            EXPECT_EQ(codes, c.codes) << c.name;
        for (size_t i = 0; i < faces.size(); ++i) {
            // A face counts as inverted when its normal's z differs from the value taken before
            // the call.
            EXPECT_EQ(orient_test::NormalZ(*faces[i]) != before[i], c.inverted[i]) << c.name << " " << i;
            EXPECT_EQ(faces[i]->m_Attachment, nullptr) << c.name;
            for (unsigned long k = 0; k < faces[i]->m_Vertices.GetCount(); ++k)
                EXPECT_EQ(faces[i]->m_Vertices.GetAt(k)->m_WorkPtr, nullptr);
        }
    }
}

TEST(GSurfOrientPoly, FacesMustBeMeshes)
{
    GSurf set;
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(orient_test::Face(orient_test::Strip(0, 1, true)));
    // The valid mesh in front shows that one non-mesh face anywhere in the group is enough for the
    // exception.
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(new GCloud);
    EXPECT_THROW(set.OrientPoly(nullptr), E_InconsistentValue);
}

TEST(GSurfOrientPoly, WeightsReachOnlyMeshesNotSettled)
{
    // Around a Moebius strip one mesh hears both verdicts; the first,
    // settled before any weight, hears none afterwards.
    GSurf set;
    for (const auto& p : orient_test::Moebius())
        set.Group(GSurf::Faces).m_Children.RecordNewElm_I(orient_test::Face(p));
    std::vector<short> codes(5, -1);
    const long result = set.OrientPoly(codes.data());
    // Only this bit is tested, so other bits may be set in the result as well.
    EXPECT_EQ(result & 2, 2);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(std::count_if(codes.begin(), codes.end(), [](short c) { return c == 2 || c == 3; }), 1);
}

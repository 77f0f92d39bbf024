#pragma once
// ToothJunction: one junction (connector) between two neighbouring teeth of
// a tooth junction design: its two sides, the three contours the junction
// mesh is built through (real contour A, the junction line, real contour B)
// and the work contours they are computed from.
#include <memory>
#include <vector>

#include "core/meshlines/ToothJunctionSide.h"

class GMultiLine;
class GPolyhedron;

class ToothJunction {
public:
    // Sides on tooth A and tooth B with their contacts; side A looks from
    // contact B towards contact A, side B the opposite way; type 3.
    ToothJunction(GPolyhedron* toothA, const GPointDouble& contactA, GPolyhedron* toothB,
                  const GPointDouble& contactB);
    ~ToothJunction();
    ToothJunction(const ToothJunction&) = delete;
    ToothJunction& operator=(const ToothJunction&) = delete;

    // Takes a contour given by the caller (k 0 real contour A, 1 real contour
    // B, 2 junction line), resampled and aligned with the others: 0 taken
    // (owned from then on); 1 rejected (still the caller's).
    long AttachRealContour(GMultiLine* contour, short k);
    // The middle of the two computed side contours: 0, or 1.
    long ComputeMiddle();
    // The cross-section of the two computed side contours in the mid-plane:
    // 0, or 1.
    long ComputeSection();

    // The three contours in shape type (0 middle, 1 flared section, 2 round)
    // with flare width a and facing limit x; area in: wanted, out: obtained;
    // sideArea out. 0 done; 1 the middle or section contour could not be
    // made; 2 any other failure.
    long ComputeContours(long type, float a, float x, float& area, float& sideArea);
    long BuildMiddleJunction(float a, float& area, float& sideArea);
    long BuildFlaredJunction(float a, float& area, float& sideArea);
    long BuildRoundJunction(float a, float x, float& area, float& sideArea);

    // The tube through real contour A, the junction line and real contour B
    // (100 vertices each): a new mesh of 99 rows of 23 vertices, or null.
    GPolyhedron* BuildJunctionMesh();
    // One profile of 23 points per contour position (count of them), or an
    // empty table on failure.
    std::vector<std::unique_ptr<GMultiLine>> BuildProfiles(long count);

    ToothJunctionSide* m_Side[2];
    GMultiLine* m_JunctionLine = nullptr;  // owned
    float m_JunctionArea = 0.0f;
    ToothJunctionSide m_A;
    ToothJunctionSide m_B;
    GMultiLine* m_Middle = nullptr;   // owned
    float m_MiddleArea = 0.0f;
    GMultiLine* m_Section = nullptr;  // owned
    float m_SectionArea = 0.0f;
    // 0, 1 or 2: the shape last computed; 3: given by hand or not computed.
    long m_Type = 3;
};

#pragma once
// ToothJunctionSide: one tooth's half of a junction between two teeth: the
// tooth (the caller's), where the junction meets it, the contour drawn on it
// where the junction mesh attaches, and the contour of its face that looks
// at the neighbour. Built and destroyed in pairs by ToothJunction.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

class GMultiLine;
class GPolyhedron;

class ToothJunctionSide {
public:
    ToothJunctionSide() = default;
    ~ToothJunctionSide();
    ToothJunctionSide(const ToothJunctionSide&) = delete;
    ToothJunctionSide& operator=(const ToothJunctionSide&) = delete;

    // The contour of the face of the tooth that looks at the neighbour along
    // m_Direction, with x the cosine limit of that face: 0 already up to date
    // (only the contact was projected again); 1 computed; 2 failure. Changes
    // the tooth: orientation, packed normals, selection bits and triangle
    // bit 0.
    short ComputeSideContour(float x);

    // Replaces an owned contour (the old one deleted).
    static void Replace(GMultiLine*& field, GMultiLine* contour);

    GPolyhedron* m_Tooth = nullptr;      // not owned
    GPointDouble m_Contact;
    GMultiLine* m_RealContour = nullptr;  // owned: where the junction mesh attaches
    GPointDouble m_RealCentre;           // mean of the real contour's distinct vertices
    float m_RealArea = 0.0f;
    // Unit vector from the other tooth's contact towards this one's; turned so
    // that it points into this tooth by the contour computation.
    GVector3 m_Direction;
    GPointDouble* m_ProjectedContact = nullptr;  // owned
    GMultiLine* m_Computed = nullptr;             // owned: contour of the facing face
    GMultiLine* m_Outline = nullptr;              // owned: its unsmoothed outline
    float m_FacingLimit = 0.0f;
    float m_ComputedArea = 0.0f;
};

#pragma once
// GVoroFront: the growing record of one point of the Delaunay structure
// while triangle building runs (one per point, in a paged store), and
// GVoroCandidate, a cell face seen from a centre point that could become a
// surface triangle.
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GContNode;
class GSolidAngle;
class GVoroCell;
class GVoroPoint;

struct VTNCORE_API GVoroCandidate {
    GVoroCell* cell;
    long face;
    long pos;         // the centre's position in the face (0..2)
    // The face's points after the centre, in the face's order (kept: the fan
    // search asks for them over and over).
    GVoroPoint* far;
    GVoroPoint* next;
    float agreement;  // |cos| between the face normal and the centre's normal
    float score;
};

// The cells around a point in the order the walk around it met them: a
// range of the growth's star store.
struct VTNCORE_API GVoroStar {
    GVoroCell** first;
    GVoroCell** last;
    GVoroCell** begin() const { return first; }
    GVoroCell** end() const { return last; }
    // States of a point's star: workers make stars while the growth runs,
    // and whoever claims a free star makes it.
    enum : uint8_t { Free = 0, Claimed = 1, Ready = 2 };
};

struct VTNCORE_API GVoroFront {
    GContNode* ringNode;            // a node of the point on the map, null while untouched
    GVoroCell* startCell;           // the point's cell of smallest circumradius
    GVoroStar star;                 // cells around the point, once starState is Ready
    GSolidAngle* cone;              // normals of the triangles built around the point
    std::vector<GVoroCandidate>* savedFan;
    float score;        // key in the growing set; 0 outside it
    float meanRadius;   // running mean of the circumradii of its triangles
    float normalWeight; // squared length of the accumulated normal
    bool listed;        // on the re-queue list
    bool active;
    bool inSet;
    std::atomic<uint8_t> starState;  // GVoroStar::Free, Claimed or Ready
    short borderCount;
    short triCount;
    uint32_t order;     // identity order breaking ties in the growing set
    uint32_t savedAt;    // the growth's triangle events when savedFan was saved
};

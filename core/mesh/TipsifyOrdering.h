#pragma once
// GPolyhedron::Tipsify in two steps, for a first picture that need not wait
// for the ordering: the first step builds tables of the same vertices and
// triangles taken around the vertices in their table's order (so they draw
// the same picture);
// the second orders the triangles for the vertex cache from the work data
// the first kept. The second reads nothing of the mesh, so it may run on any
// thread while the mesh is used elsewhere. Defined with the table build
// (GPolyhedronTipsify.cpp).
#include <atomic>
#include <memory>

#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GPolyhedron;
class Thermometer;
class VtnGlSet;

class VTNCORE_API TipsifyOrdering {
public:
    struct State;
    explicit TipsifyOrdering(std::unique_ptr<State> state);
    ~TipsifyOrdering();
    TipsifyOrdering(const TipsifyOrdering&) = delete;
    TipsifyOrdering& operator=(const TipsifyOrdering&) = delete;

    // The first step, with Tipsify's arguments (no display mesh): set
    // receives the first tables and ordering the second step. A
    // mesh with texture maps (drawn in several passes) gets its ordered
    // tables at once and no second step. The mesh is left as Tipsify leaves
    // it. 0 when done; 1 with the message in error, else the exception
    // passes on.
    static long First(GPolyhedron& mesh, VtnGlSet& set, float creaseAngle, long smoothBorders, Thermometer* progress,
                      char* error, GPointDouble* origin, std::unique_ptr<TipsifyOrdering>& ordering);

    // The second step: appends to set the tables in vertex-cache order, byte for byte those
    // GPolyhedron::Tipsify builds; runs once. 0 when done; once stop (may
    // be null) is set it ends early with 2 and the tables made so far; 1
    // with the message in error, else the exception passes on.
    long Run(VtnGlSet& set, const std::atomic<bool>* stop, char* error);

private:
    std::unique_ptr<State> m_State;
};

#pragma once
// RemeshSupport: what the two remeshing drivers share: a sub-range of the
// caller's progress, and the rebuild of a working mesh that an interrupted
// pass left unsound.
#include <memory>

class GPolyhedron;
class Thermometer;

class RemeshSupport {
public:
    // A sub-range of fraction of thermo (of what remains of it with
    // ofRemaining), none without one.
    static std::unique_ptr<Thermometer> SubRange(Thermometer* thermo, float fraction, bool ofRemaining = false);
    // Rebuilds mesh by a merge-only fusion of itself: false (mesh left as it
    // is) when the fusion gave nothing.
    static bool RepairByFusion(GPolyhedron& mesh);
};

/*
 * Passes progress down as optional sub-ranges, and rebuilds a mesh in place by fusing it alone and
 * adding the result back into the same object.
 */
#include "core/meshops/RemeshSupport.h"

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/Thermometer.h"

std::unique_ptr<Thermometer> RemeshSupport::SubRange(Thermometer* thermo, float fraction, bool ofRemaining)
{
    return thermo ? std::make_unique<Thermometer>(fraction, ofRemaining ? 1L : 0L, thermo) : nullptr;
}

bool RemeshSupport::RepairByFusion(GPolyhedron& mesh)
{
    TableSimpleOf<GPolyhedron> one;
    one.RecordNewElm_I(&mesh);
    long count = 1;
    char ignored[200] = "";
    TableSimpleOf<GPolyhedron>* repaired = nullptr;
    try {
        repaired = GPolyhedron::Fusion(one, 0, nullptr, count, nullptr, ignored, 0.0f, 0.0f);
    } catch (...) {
        repaired = nullptr;
    }
    if (!repaired || repaired->m_Count == 0) {
        delete repaired;
        return false;
    }
    // Clearing waits until a non-empty result is in hand, because after this the old content can
    // no longer serve as the fallback.
    mesh.Clear();
    mesh.AddCompound(*repaired, 0, nullptr);
    for (unsigned long i = 0; i < repaired->m_Count; ++i)
        repaired->GetAt(i)->Destroy();
    delete repaired;
    return true;
}

/*
 * Rebuilds a mesh from the pieces FusionMerge returns: a single piece replaces the mesh, several
 * are added to the cleared mesh, and none leaves it cleared.
 */
#include "core/mesh/MeshLinkRepair.h"

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/TableSimple.h"

namespace {

// Frees a mesh; an exception while freeing must not hide the one that is on
// its way.
void Discard(GPolyhedron* mesh)
{
    try {
        delete mesh;
    } catch (...) {
    }
}

}  // namespace

GPolyhedron* RebuildLinksThroughSoup(GPolyhedron* mesh, Thermometer* progress)
{
    TableSimpleOf<GPolyhedron> alone;
    alone.RecordNewElm_I(mesh);
    TableSimpleOf<GPolyhedron>* pieces = GPolyhedron::FusionMerge(alone, progress, nullptr, 0.0f);
    alone.Clear();
    try {
        mesh->Clear();
    } catch (...) {
        // A mesh that fails to clear is swapped for a new one, so callers must go on with the
        // returned pointer.
        Discard(mesh);
        mesh = new GPolyhedron;
    }
    if (!pieces)
        return mesh;
    try {
        if (pieces->m_Count == 1) {
            GPolyhedron* single = pieces->GetAt(0);
            // The table lets go of the piece before DestroyTable runs, since the piece is
            // returned.
            pieces->Clear();
            Discard(mesh);
            mesh = single;
        } else if (pieces->m_Count > 1) {
            mesh->AddCompound(*pieces, 0, nullptr);
        }
    } catch (...) {
        GPolyhedron::DestroyTable(pieces, 1);
        throw;
    }
    GPolyhedron::DestroyTable(pieces, 1);
    return mesh;
}

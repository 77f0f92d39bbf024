// VIVID camera files read as meshes: one per file (or its pieces), or one
// per scan of a multi-scan file in the common frame of the scans.
#include <string>

#include "core/cloud/GCloud.h"
#include "core/cloud/VividModel.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/Thermometer.h"
#include "platform/rawadapter/VtnVividLibrary.h"

namespace {

// Turns a VIVID file into a new table of new meshes for the caller. The file is tried as a single
// scan first, and the multi-scan reader runs only when the library reports several scans; other
// failures give null. The pieces of a single scan may be merged, and are then coloured from the
// same file loaded as a cloud. A multi-scan file gives one mesh per scan, moved by that scan's
// transform and left uncoloured. What the library hands out is given back before a result is
// returned or an exception passes on.
void DeleteMeshes(TableSimpleOf<GPolyhedron>* meshes)
{
    if (!meshes)
        return;
    meshes->DeleteAll();
    delete meshes;
}

// One new mesh holding every mesh of the table, which is emptied.
GPolyhedron* Merge(TableSimpleOf<GPolyhedron>& meshes, float fraction, Thermometer* progress)
{
    auto* merged = new GPolyhedron();
    try {
        Thermometer sub(fraction, 0, progress);
        merged->AddCompound(meshes, 0, &sub);
    } catch (...) {
        // The new mesh is in no table yet, so nobody else could delete it. The pieces are left to
        // the caller's own cleanup.
        delete merged;
        throw;
    }
    return merged;
}

// Takes over data: ReadVivid does not release it, so it goes back here on the normal and the
// throwing path, after the model built from it.
TableSimpleOf<GPolyhedron>* ReadSingleScan(VtnVividLibrary& library, void* data, VtnString path, long merge,
                                           long cutData, long minTriangles, Thermometer* progress)
{
    const VividSettings settings{{1, 1, static_cast<int32_t>(cutData), 0, 1}};
    TableSimpleOf<GPolyhedron>* meshes = nullptr;
    VividModel* model = nullptr;
    try {
        model = library.BuildModel(data, settings);
        if (model) {
            Thermometer sub(0.4f, 0, progress);
            meshes = VividModelToMeshes(*model, minTriangles, &sub);
        }
    } catch (...) {
        library.ReleaseModel(model);
        library.ReleaseData(data);
        throw;
    }
    library.ReleaseModel(model);
    library.ReleaseData(data);
    if (!meshes)
        return nullptr;
    try {
        if (merge && meshes->m_Count > 0) {
            GPolyhedron* merged = Merge(*meshes, 0.05f, progress);
            // The table is reduced to the merged mesh alone, so the colouring below and the caller
            // see a single entry.
            meshes->DeleteAll();
            meshes->RecordNewElm_I(merged);
        }
        if (meshes->m_Count > 0) {
            GCloud colours(0);
            // A cloud that fails to load or has another type is no error: the meshes are returned
            // without this colouring.
            if (colours.LoadCloudVivid(path) == 0 && colours.GetType() == 2) {
                TableSimpleOf<GCloud> sources;
                sources.RecordNewElm_I(&colours);
                unsigned char grey[3] = {128, 128, 128};
                // Meshing had 0.4 of the progress and merging 0.05, so colouring shares the
                // remaining 0.55: with 5 meshes each gets 0.11.
                const float share = 0.55f / static_cast<float>(meshes->m_Count);
                for (unsigned long i = meshes->m_Count; i-- > 0;) {
                    Thermometer sub(share, 0, progress);
                    // Force 1 replaces colours the vertices already have, with grey where no
                    // coloured point lies within 0.01. The result code does not affect whether the
                    // mesh is kept.
                    meshes->GetAt(i)->PutColorOnVertex(sources, 0.01f, 1, grey, &sub);
                }
            }
        }
    } catch (...) {
        DeleteMeshes(meshes);
        throw;
    }
    // An empty table becomes null here, whereas ReadScans returns an empty table for a count of 0.
    if (meshes->m_Count == 0) {
        DeleteMeshes(meshes);
        return nullptr;
    }
    return meshes;
}

// Table index i stands for scan i: a scan without a model or without pieces still gets an empty
// mesh. Three scans of which the second has no model give three meshes, the second one empty.
TableSimpleOf<GPolyhedron>* ReadScans(VtnVividLibrary& library, const std::string& narrow, long cutData,
                                      long minTriangles, Thermometer* progress)
{
    int32_t count = 0;
    void* scans = library.ReadScans(narrow.c_str(), count);
    if (!scans) {
        if (library.LastError() == VtnVividLibrary::ErrorSingleScan)
            library.ReleaseScans(scans);
        return nullptr;
    }
    const VividSettings settings{{1, 1, static_cast<int32_t>(cutData), 0, 1}};
    VividModel** models = nullptr;
    VividScanTransform* transforms = nullptr;
    // The sign is tested first, so a negative count does not reach BuildScanModels. Null arrays
    // are accepted only for a count of 0, when the loops below do not index them.
    if (count < 0 || !library.BuildScanModels(scans, count, settings, models, transforms) ||
        (count > 0 && (!models || !transforms))) {
        library.ReleaseScans(scans);
        return nullptr;
    }
    auto* table = new TableSimpleOf<GPolyhedron>();
    try {
        // The transforms must be applied before meshing, since the meshes are built from the moved
        // models and are not moved later.
        for (int32_t i = 0; i < count; ++i)
            if (models[i])
                VividModelTransform(*models[i], transforms[i]);
        for (int32_t i = 0; i < count; ++i) {
            TableSimpleOf<GPolyhedron>* pieces = nullptr;
            if (models[i]) {
                // The two shares of a scan add up to 1 / count: with 4 scans, 0.2375 for meshing
                // and 0.0125 for merging make 0.25.
                Thermometer sub(0.95f / static_cast<float>(count), 0, progress);
                pieces = VividModelToMeshes(*models[i], minTriangles, &sub);
            }
            GPolyhedron* merged = nullptr;
            if (pieces) {
                try {
                    merged = Merge(*pieces, 0.05f / static_cast<float>(count), progress);
                } catch (...) {
                    // The pieces belong to this pass of the loop and are unknown to the outer
                    // handler, which deletes only the finished meshes in the table.
                    DeleteMeshes(pieces);
                    throw;
                }
                DeleteMeshes(pieces);
            } else {
                merged = new GPolyhedron();
            }
            table->RecordNewElm_I(merged);
        }
    } catch (...) {
        DeleteMeshes(table);
        library.ReleaseScans(scans);
        library.ReleaseModels(models, transforms, count);
        throw;
    }
    library.ReleaseScans(scans);
    library.ReleaseModels(models, transforms, count);
    return table;
}

}  // namespace

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadVivid(VtnString path, long merge, long cutData, long minTriangles,
                                                   Thermometer* progress)
{
    if (progress && VtnString::Length(progress->GetTitle().m_Wide) == 0)
        progress->SetTitle(VtnString("Loading VIVID file"));
    VtnVividLibrary& library = VtnVividLibrary::Current();
    const std::string narrow = path.ToUtf8();
    if (void* data = library.ReadSingleScan(narrow.c_str()))
        return ReadSingleScan(library, data, path, merge, cutData, minTriangles, progress);
    // This reads the error left by the failed read above, so no other library call may come
    // between them.
    if (library.LastError() == VtnVividLibrary::ErrorSeveralScans)
        return ReadScans(library, narrow, cutData, minTriangles, progress);
    return nullptr;
}

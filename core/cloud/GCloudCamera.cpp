// Camera raw files through the raw-data adapter library, and VIVID camera
// files through the camera-data library, read as points.
#include <cstdint>
#include <memory>
#include <string>

#include "core/cloud/GCloud.h"
#include "core/runtime/E_Exception.h"
#include "platform/rawadapter/VtnRawAdapter.h"
#include "platform/rawadapter/VtnVividLibrary.h"

namespace {

// An address inside the core library: the adapter is loaded from the folder
// of the module that holds it.
void AdapterAnchor() {}

// Releases what the adapter made, whatever happens while the points are added.
struct AdapterObjects {
    const VtnRawAdapter& adapter;
    CVIObjectList* list = nullptr;
    CVISensorRawFileProcess* process = nullptr;
    ~AdapterObjects()
    {
        if (list)
            adapter.ListDestructor(list);
        delete process;
    }
};

}  // namespace

void GCloud::LoadCloudCdk(VtnString path)
{
    const VtnRawAdapter adapter(reinterpret_cast<const void*>(&AdapterAnchor));
    switch (adapter.GetStatus()) {
    case VtnRawAdapter::Loaded:
        break;
    case VtnRawAdapter::EntryMissing:
        throw E_UnknownFormat(VtnString::FromUtf8(adapter.Path().c_str()), nullptr);
    default:
        throw E_ImpossibleToOpenFile(VtnString::FromUtf8(
            adapter.Path().empty() ? VtnRawAdapter::FileName() : adapter.Path().c_str()));
    }
    AdapterObjects objects{adapter};
    objects.list = adapter.ListConstructor();
    if (!objects.list)
        throw E_NotEnoughMemory();
    // A file the adapter cannot read leaves the list empty; any failure while
    // the points are added keeps the points already added.
    try {
        objects.process = adapter.ProcessCreate(VtnRawKindVivid9i);
        if (objects.process) {
            std::string narrow = path.ToUtf8();
            adapter.ReadSensorRawData(objects.process, narrow.data());
            adapter.GetPolygonList(objects.process, objects.list);
        }
        const CVIObjectList& list = *objects.list;
        const int32_t count = list.objects && list.count > 0 ? list.count : 0;
        for (int32_t i = 0; i < count; ++i) {
            const CVIObject* object = list.objects[i];
            const CVIModel* model = object ? object->model : nullptr;
            if (!model || model->kind != 0 || !model->vertices)
                continue;
            for (int32_t v = 0; v < model->vertexCount; ++v) {
                const double* p = model->vertices + 3 * static_cast<int64_t>(v);
                AddPointInMemory(GPointDouble(p[0], p[1], p[2]));
            }
        }
    } catch (...) {
    }
}

long GCloud::LoadCloudVivid(VtnString path)
{
    VtnVividLibrary& library = VtnVividLibrary::Current();
    const VividSettings settings{{1, 1, 1, 0, 1}};
    VividGrid* grid = nullptr;
    const uint8_t* colour = nullptr;
    if (!library.ReadGrid(path.ToUtf8().c_str(), settings, grid, colour)) {
        library.ReleaseGrid(grid, colour);
        return library.LastError();
    }
    const auto release = [&] { library.ReleaseGrid(grid, colour); };
    try {
        const int64_t cells = grid && grid->cells && grid->width > 0 && grid->height > 0
                                  ? static_cast<int64_t>(grid->width) * grid->height
                                  : 0;
        long nearIndex = 0;
        ColorValue word;
        for (int64_t c = 0; c < cells; ++c) {
            const double* xyz = grid->cells + 3 * c;
            const GPointDouble p(xyz[0], xyz[1], xyz[2]);
            if (colour) {
                const uint8_t* pixel = colour + 4 * c;
                word.SetRGB(pixel[3], pixel[2], pixel[1]);
                AddPointDensity(GPointDoubleCol(p, word), nearIndex, 0);
            } else {
                AddPointDensity(p, nearIndex, 0);
            }
        }
    } catch (...) {
        release();
        throw;
    }
    release();
    return 0;
}

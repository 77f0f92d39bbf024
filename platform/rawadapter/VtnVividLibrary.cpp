#include "platform/rawadapter/VtnVividLibrary.h"

#include <atomic>

namespace {

// What stands for the absent library: every reading fails.
class Unavailable final : public VtnVividLibrary {
public:
    bool ReadGrid(const char*, const VividSettings&, VividGrid*& grid, const uint8_t*& colour) override
    {
        grid = nullptr;
        colour = nullptr;
        return false;
    }
    void ReleaseGrid(VividGrid*, const uint8_t*) override {}
    void* ReadSingleScan(const char*) override { return nullptr; }
    VividModel* BuildModel(void*, const VividSettings&) override { return nullptr; }
    void ReleaseModel(VividModel*) override {}
    void ReleaseData(void*) override {}
    void* ReadScans(const char*, int32_t& count) override
    {
        count = 0;
        return nullptr;
    }
    bool BuildScanModels(void*, int32_t, const VividSettings&, VividModel**& models,
                         VividScanTransform*& transforms) override
    {
        models = nullptr;
        transforms = nullptr;
        return false;
    }
    void ReleaseScans(void*) override {}
    void ReleaseModels(VividModel**, VividScanTransform*, int32_t) override {}
    long LastError() const override { return ErrorUnavailable; }
};

Unavailable g_Unavailable;
std::atomic<VtnVividLibrary*> g_Installed{nullptr};

}  // namespace

VtnVividLibrary& VtnVividLibrary::Current()
{
    VtnVividLibrary* installed = g_Installed.load();
    return installed ? *installed : g_Unavailable;
}

VtnVividLibrary* VtnVividLibrary::Install(VtnVividLibrary* library) { return g_Installed.exchange(library); }

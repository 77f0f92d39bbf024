#include "platform/rawadapter/VtnRawAdapter.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/system/VtnModulePath.h"

namespace {

template <class F>
bool Resolve(void* handle, const char* name, F& out, std::string& error)
{
    dlerror();
    void* p = dlsym(handle, name);
    if (!p) {
        const char* e = dlerror();
        error = std::string("missing entry point ") + name + (e ? std::string(": ") + e : std::string());
        return false;
    }
    out = reinterpret_cast<F>(p);
    return true;
}

}  // namespace

VtnRawAdapter::VtnRawAdapter(const void* address)
{
    const std::filesystem::path module(VtnModulePathOf(address));
    Load(module.empty() ? std::string() : module.parent_path().string());
}

VtnRawAdapter::VtnRawAdapter(const std::string& folder) { Load(folder); }

void VtnRawAdapter::Load(const std::string& folder)
{
    const std::filesystem::path dir(folder);
    if (dir.empty() || !dir.is_absolute()) {
        m_Error = "the folder of the adapter is unknown";
        return;
    }
    m_Path = (dir / FileName()).string();
    // RTLD_LOCAL keeps the adapter's symbols out of the global scope, so a
    // second adapter (or a test's fake) never resolves against this one.
    m_Handle = dlopen(m_Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_Handle) {
        const char* e = dlerror();
        m_Error = e ? e : "cannot load";
        m_Status = LibraryMissing;
        return;
    }
    const bool ok = Resolve(m_Handle, "_CCVIObjectList_FCVIObjectList_RCONSTRUCTOR", ListConstructor, m_Error) &&
                    Resolve(m_Handle, "_CCVIObjectList_FCVIObjectList_RDESTRUCTOR", ListDestructor, m_Error) &&
                    Resolve(m_Handle, "_CVISensorRawFileProcessCreate", ProcessCreate, m_Error) &&
                    Resolve(m_Handle, "_CCVISensorRawFileProcess_FReadSensorRawData_1Vchar_RBOOL",
                            ReadSensorRawData, m_Error) &&
                    Resolve(m_Handle, "_CCVISensorRawFileProcess_FGetPolygonList_1VCVIObjectList_RBOOL",
                            GetPolygonList, m_Error);
    if (!ok) {
        ListConstructor = nullptr;
        ListDestructor = nullptr;
        ProcessCreate = nullptr;
        ReadSensorRawData = nullptr;
        GetPolygonList = nullptr;
        dlclose(m_Handle);
        m_Handle = nullptr;
        m_Status = EntryMissing;
        return;
    }
    m_Status = Loaded;
}

VtnRawAdapter::~VtnRawAdapter()
{
    if (m_Handle)
        dlclose(m_Handle);
}

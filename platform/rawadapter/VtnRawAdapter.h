#pragma once
// The run-time binding of the scanner raw-data adapter library: loaded by
// absolute path from the folder of the module that asks for it (never
// through the library search path), its five entry points looked up and
// checked, and released when the binding ends.
#include <string>

#include "platform/rawadapter/VtnRawAdapterRecords.h"

class VtnRawAdapter {
public:
    enum Status { Loaded = 0, NoFolder = 1, LibraryMissing = 2, EntryMissing = 3 };
    // The file name the adapter has beside the core library.
    static const char* FileName() { return "libVtnVIDataProcess.so"; }

    // Loads the adapter that sits beside the module holding address.
    explicit VtnRawAdapter(const void* address);
    // Loads the adapter of an absolute folder (a relative one is refused).
    explicit VtnRawAdapter(const std::string& folder);
    ~VtnRawAdapter();
    VtnRawAdapter(const VtnRawAdapter&) = delete;
    VtnRawAdapter& operator=(const VtnRawAdapter&) = delete;

    Status GetStatus() const { return m_Status; }
    // The absolute path tried (empty when the folder is unknown).
    const std::string& Path() const { return m_Path; }
    // The loader's message when loading or a look-up failed.
    const std::string& Error() const { return m_Error; }

    // Null unless the status is Loaded.
    VtnRawListConstructor ListConstructor = nullptr;
    VtnRawListDestructor ListDestructor = nullptr;
    VtnRawProcessCreate ProcessCreate = nullptr;
    VtnRawReadSensorRawData ReadSensorRawData = nullptr;
    VtnRawGetPolygonList GetPolygonList = nullptr;

private:
    void Load(const std::string& folder);

    void* m_Handle = nullptr;
    Status m_Status = NoFolder;
    std::string m_Path;
    std::string m_Error;
};

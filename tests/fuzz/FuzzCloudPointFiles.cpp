// Fuzz target over the text and vendor point file readers: column text,
// microscope grids, ".3pi", ".raw", ".iso", ".pts", DMIS, ".swb", ".swl"
// (both forms) and ".ac" subset files. The first byte picks the reader; the
// rest is the file. Built with libFuzzer when VTN_FUZZ is on; otherwise the
// corpus runner replays every file of its corpus as a unit test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/runtime/VtnReadNotes.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "FuzzTempFile.h"

namespace {

const std::string& TempPath()
{
    static const std::string path = FuzzTempPath("vtn-fuzz-points-");
    return path;
}

bool WriteTemp(const uint8_t* data, size_t size) { return FuzzWriteTemp(TempPath(), data, size); }

void Walk(GCloud& c)
{
    for (unsigned long i = 0; i < c.GetNumber(); ++i)
        c.GetPoint(i);
}

void ReadScans(long (*reader)(VtnString, long, TableSimpleOf<GCloud>*&, Thermometer*, unsigned long),
               const VtnString& name, long flag)
{
    TableSimpleOf<GCloud>* clouds = nullptr;
    try {
        reader(name, flag, clouds, nullptr, 0);
    } catch (E_Exception&) {
    }
    if (!clouds)
        return;
    for (unsigned long i = 0; i < clouds->m_Count; ++i)
        Walk(*clouds->GetAt(i));
    clouds->DeleteAll();
    delete clouds;
}

void Read(uint8_t which, const VtnString& name)
{
    using Scans = long (*)(VtnString, long, TableSimpleOf<GCloud>*&, Thermometer*, unsigned long);
    GCloud c;
    try {
        switch (which) {
        case 0: c.LoadCloudAscii(name, nullptr, 0, nullptr); break;
        case 1: c.LoadCloudCSLM(name, ',', nullptr); break;
        case 2: c.LoadCloud3PI(name, nullptr, 1); break;
        case 3: c.LoadCloudRaw(name); break;
        case 4: c.LoadCloudIso(name); break;
        case 5: ReadScans(&GCloud::LoadCloudPts, name, 1); break;
        case 6: c.LoadCloudDmis(name); break;
        case 7: ReadScans(&GCloud::LoadCloudSWB, name, 1); break;
        case 8: ReadScans(static_cast<Scans>(&GCloud::LoadCloudSWL), name, 1); break;
        case 9: c.LoadCloudSWL(name); break;
        case 10: ReadScans(&GCloud::LoadCloudSteinbichler, name, 1); break;
        default: ReadScans(&GCloud::LoadCloudSteinbichler, name, 0); break;
        }
    } catch (E_Exception&) {
    }
    Walk(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t which = data[0] % 12;
    if (WriteTemp(data + 1, size - 1))
        Read(which, VtnString::FromUtf8(TempPath().c_str()));
    VtnReadNotes::Take();  // as the import commands take them
    std::remove(TempPath().c_str());
    return 0;
}

// Fuzz target over the cloud and polyline readers of outside data: the NSD
// image read from a stream, the disk-backed access to an NSD (or bare) file,
// polyline records, polyline sets (".mli") and DXF files (as polylines and as
// points). The first byte picks the reader; the rest is the file. Built with
// libFuzzer when VTN_FUZZ is on; otherwise the corpus runner replays every
// file of its corpus as a unit test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "FuzzTempFile.h"

namespace {

const std::string& TempPath()
{
    static const std::string path = FuzzTempPath("vtn-fuzz-cloud-");
    return path;
}

bool WriteTemp(const uint8_t* data, size_t size) { return FuzzWriteTemp(TempPath(), data, size); }

void FromMemory(const uint8_t* data, size_t size, void (*read)(ReadWrite&))
{
    if (size == 0)
        return;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return;
    ReadWrite stream = ReadWrite::OnFile(f);
    try {
        read(stream);
    } catch (E_Exception&) {
    }
    std::fclose(f);
}

void ReadImage(ReadWrite& stream)
{
    GCloud c;
    char error[200] = "";
    if (c.LoadFromExternalFile(stream, nullptr, error, true) == 0)
        for (unsigned long i = 0; i < c.GetNumber(); ++i)
            c.GetPoint(i);
}

void ReadRecord(ReadWrite& stream)
{
    GMultiLine l;
    char error[200] = "";
    l.LoadFromExternalFile2(stream, nullptr, error);
}

void ReadSet(ReadWrite& stream)
{
    char error[200] = "";
    GMultiLine::DestroyTable(GMultiLine::LoadFromExternalFile(stream, nullptr, error), 1);
}

void ReadDiskBacked()
{
    GCloud c;
    c.m_OnDisk = 1;
    c.SetFileName(VtnString::FromUtf8(TempPath().c_str()));
    try {
        const unsigned long n = c.GetNumber();
        for (unsigned long i = 0; i < n && i < 4096; ++i)
            c.GetPointPtr(i);
        c.LoadCloudNSDInMemory(100, false);
    } catch (E_Exception&) {
    }
}

void ReadDxf()
{
    const VtnString name = VtnString::FromUtf8(TempPath().c_str());
    try {
        GMultiLine::DestroyTable(GMultiLine::LoadDXF(name), 1);
    } catch (E_Exception&) {
    }
    try {
        GCloud c;
        c.LoadCloudDXF(name);
    } catch (E_Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t which = data[0] % 5;
    ++data;
    --size;
    switch (which) {
    case 0:
        FromMemory(data, size, &ReadImage);
        break;
    case 1:
        FromMemory(data, size, &ReadRecord);
        break;
    case 2:
        FromMemory(data, size, &ReadSet);
        break;
    case 3:
        if (WriteTemp(data, size))
            ReadDiskBacked();
        break;
    default:
        if (WriteTemp(data, size))
            ReadDxf();
        break;
    }
    std::remove(TempPath().c_str());
    return 0;
}

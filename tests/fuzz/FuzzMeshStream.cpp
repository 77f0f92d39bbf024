// Fuzz target over the binary mesh stream (the body of every mesh of a
// project file): any bytes give a mesh or a null with an error text, never a
// fault. Built with libFuzzer when VTN_FUZZ is on; otherwise the corpus
// runner feeds it every file of its corpus as a unit test.
#include <cstdint>
#include <cstdio>

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/ReadWrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    ReadWrite stream = ReadWrite::OnFile(f);
    char error[256] = "";
    delete GPolyhedron::LoadFromExternalFile(stream, nullptr, error);
    std::fclose(f);
    return 0;
}

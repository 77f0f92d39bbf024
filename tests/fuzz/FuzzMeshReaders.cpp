// Fuzz target over the readers of outside data: the STL reader (through the
// triangle-soup rebuild, kind detected) and the entity chunk reader with every
// registered entity type. Built with libFuzzer when VTN_FUZZ is on; otherwise
// the corpus runner feeds it every file of its corpus as a unit test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GComp.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnReadNotes.h"
#include "core/runtime/VtnString.h"

namespace {

void ReadStl(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/vtn-fuzz-" + std::to_string(::getpid()) + ".stl";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (written) {
        long suppressed = 0;
        try {
            // ASCII or binary, detected.
            TableSimpleOf<GPolyhedron>* meshes = GPolyhedron::ReadExplodedPoly(
                VtnString::FromUtf8(path.c_str()), VtnString(0), suppressed, nullptr, SoupStlUnknown, 0.0f);
            if (meshes) {
                meshes->DeleteAll();
                delete meshes;
            }
        } catch (E_Exception&) {
            // A refused file is a correct answer.
        }
        // The notices the read left, as the import command takes them.
        VtnReadNotes::Take();
    }
    std::remove(path.c_str());
}

void ReadChunks(const uint8_t* data, size_t size)
{
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return;
    ReadWrite stream = ReadWrite::OnFile(f);
    // Successive chunks until the data ends or a chunk fails.
    for (int i = 0; i < 64; ++i) {
        long type = 0;
        GComp* entity = nullptr;
        char error[200] = "";
        const long result = GComp::BinReadComp(stream, type, entity, nullptr, error);
        delete entity;
        if (result != 0 && result != 3)
            break;
    }
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadStl(data, size);
    if (size > 0)
        ReadChunks(data, size);
    return 0;
}

// Fuzz target over the readers of the mesh exchange formats: the same bytes
// are read as DXF, OBJ facet lines, MSH, count list and OFF soups, as an
// OBJ file with groups, as VRML or Inventor, as PBI, POLY and MDL. Built
// with libFuzzer when VTN_FUZZ is on; otherwise the corpus runner feeds it
// every file of its corpus as a unit test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/runtime/VtnReadNotes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/SoupParser.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnString.h"

namespace {

std::string Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp");
}

void Free(TableSimpleOf<GPolyhedron>* meshes)
{
    GPolyhedron::DestroyTable(meshes, 1);
}

template <class F>
void Refusable(F read)
{
    try {
        read();
    } catch (E_Exception&) {
        // A refused file is a correct answer.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = Folder() + "/vtn-fuzz-formats-" + std::to_string(::getpid()) + ".obj";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written)
        return 0;
    const VtnString file = VtnString::FromUtf8(path.c_str());
    for (unsigned code : {SoupDxf3DFace, SoupFacetLines, SoupMsh, SoupCountList, SoupOff}) {
        Refusable([&] {
            long suppressed = 0;
            Free(GPolyhedron::ReadSoupFile(file, VtnString(""), suppressed, nullptr, code, 0.0f));
        });
    }
    Refusable([&] {
        long rejected = 0;
        Free(GPolyhedron::ReadObj(file, VtnString(""), rejected, nullptr, 0.0f));
    });
    Refusable([&] { Free(GPolyhedron::ReadVrml1(file, nullptr)); });
    Refusable([&] { Free(GPolyhedron::ReadVrml2(file, nullptr)); });
    Refusable([&] { delete GPolyhedron::ReadPBI(file, nullptr); });
    Refusable([&] { delete GPolyhedron::ReadPoly(file); });
    Refusable([&] {
        GMultiLine* outline = nullptr;
        Free(GPolyhedron::ReadMdl(outline, file, VtnString::FromUtf8(Folder().c_str()), nullptr));
        delete outline;
    });
    VtnReadNotes::Take();  // as the import command takes them
    std::remove(path.c_str());
    return 0;
}

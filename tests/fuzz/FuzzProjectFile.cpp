// Fuzz target over the project file: any bytes read by a new document give
// one of the read's result codes (or a library exception) and a document
// that can still be saved, never a fault, a hang or a huge allocation.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzTempFile.h"
#include "core/runtime/E_Exception.h"
#include "scene/document/DCompTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzTempPath("vtn-fuzz-project-") + ".vtn";
    static const std::string saved = path + ".saved";
    if (!FuzzWriteTemp(path, data, size))
        return 0;
    const std::u16string wide(path.begin(), path.end()), wideSaved(saved.begin(), saved.end());
    try {
        DCompTree doc;
        const long result = doc.ReadBin(wide.c_str(), 0, nullptr);
        // What was read whole enough to open must save again.
        if (result == 0 || result == 3 || result == 4)
            doc.SaveBin(wideSaved.c_str(), 0, nullptr);
    } catch (const E_Exception&) {
        // A refused file is a correct answer.
    }
    std::remove(path.c_str());
    std::remove(saved.c_str());
    return 0;
}

/*
 * Writes and reads the project-file block of a CAD object, and draws polylines through temporary
 * components. Saving and reading share one order: version byte, common record, then the object
 * through VtnCadIo, so a change to one side must be matched in the other. Reading a version-2 face
 * goes on to step over the discretisation stored behind the object.
 */
#include "scene/components/VtnCadObject.h"

#include <cstdint>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/ReadWrite.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DGroup.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"

int VtnCadSaveBlock(DComp& comp, GTopology* object, FileBlocType type, uint8_t version, VtnCadIo& io, FILE* file,
                    Thermometer* progress)
{
    if (!object)
        return 1;
    FileBlocWrite block(file, type);
    if (std::fwrite(&version, 1, 1, file) != 1)
        return 1;
    const int common = comp.SaveBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    const long result = io.Save(stream, error);
    if (result != 0)
        return static_cast<int>(result);
    // The result of closing counts too: a block that fails to close is reported as a failed write.
    return block.Close() == 0 ? 0 : 1;
}

namespace {

// The old discretisation of a version-2 face, read and dropped. Every count
// is held to the bytes left in the block before anything is read for it.
int SkipOldDiscretisation(FILE* file, Thermometer* progress)
{
    uint8_t present = 0;
    if (!FileBlocRead::ReadValue(file, present))
        return 2;
    if (!present)
        return 0;
    uint8_t version = 0;
    if (!FileBlocRead::ReadValue(file, version))
        return 2;
    if (version != 1 && version != 2)
        return 3;
    // Version 1 carries 48 extra bytes here. Seeking past the end of a file can succeed, so a
    // truncated file is noticed only by the next read.
    if (version == 1 && std::fseek(file, 48, SEEK_CUR) != 0)
        return 2;
    // Read only to advance the file position; the value is not used.
    int32_t value = 0;
    if (!FileBlocRead::ReadValue(file, value))
        return 2;
    const int64_t end = DGroup::ReadBoundsEnd();
    auto fits = [&](uint32_t count) {
        const int64_t here = std::ftell(file);
        // Assumes at least one byte per item: with 10 bytes left, a count of 10 passes and 11 is
        // refused. Without a known end or position, the count is accepted.
        return end == INT64_MAX || here < 0 || static_cast<int64_t>(count) <= end - here;
    };
    uint32_t meshes = 0;
    if (!FileBlocRead::ReadValue(file, meshes))
        return 2;
    if (!fits(meshes))
        return 2;
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    for (uint32_t i = 0; i < meshes; ++i) {
        GPolyhedron* mesh = GPolyhedron::LoadFromExternalFile(stream, progress, error);
        if (!mesh)
            return 1;
        delete mesh;
    }
    for (int group = 0; group < 4; ++group) {
        uint32_t count = 0;
        // The fourth group may be absent: a failed read of its count ends the skip successfully,
        // while in the first three it means a short block.
        if (!FileBlocRead::ReadValue(file, count))
            return group < 3 ? 2 : 0;
        if (!fits(count))
            return 2;
        for (uint32_t i = 0; i < count; ++i) {
            TableSimpleOf<GMultiLine>* lines = GMultiLine::LoadFromExternalFile(stream, progress, error);
            if (!lines)
                return 1;
            GMultiLine::DestroyTable(lines, 1);
        }
    }
    return 0;
}

}  // namespace

int VtnCadReadBlock(DComp& comp, uint8_t maxVersion, bool face, VtnCadIo& io, FILE* file, Thermometer* progress)
{
    uint8_t version = 0;
    if (!FileBlocRead::ReadValue(file, version))
        return 2;
    if (version < 1 || version > maxVersion)
        return 3;
    const int common = comp.ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    // Load works on the object Create provides, so this must come first.
    io.Create();
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    if (io.Load(stream, error) != 0) {
        // A failed load leaves no half-read object behind in the component.
        io.Drop();
        return 1;
    }
    if (face && version == 2)
        return SkipOldDiscretisation(file, progress);
    return 0;
}

void VtnCadDrawLines(const DComp& comp, TableSimpleOf<GMultiLine>& lines, unsigned long colour, float width,
                     short still, OpenGLScene* view)
{
    for (unsigned long i = 0; i < lines.m_Count; ++i) {
        GMultiLine* line = lines.GetAt(i);
        if (!line)
            continue;
        DMultiLine temporary;
        // Assigns only the DComp part, so the polyline's own settings are set separately below.
        static_cast<DComp&>(temporary) = comp;
        if (colour != VTN_NO_COLOR)
            temporary.SetColors(colour);
        temporary.m_LineWidth = width;
        temporary.m_ArrowCount = 0;
        // The polyline is borrowed from the table. Release therefore runs before the temporary is
        // destroyed, on the normal path and when Display throws.
        temporary.m_Entity = line;
        try {
            temporary.Display(still, view);
        } catch (...) {
            temporary.Release();
            temporary.m_Document = nullptr;
            throw;
        }
        temporary.Release();
        temporary.m_Document = nullptr;
    }
}

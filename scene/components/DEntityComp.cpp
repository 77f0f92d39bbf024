/*
 * Writes and reads the one entity a component owns, the two functions keeping the same field order
 * and the same version number, so a change to one needs the matching change in the other.
 */
#include "scene/components/DEntityComp.h"

#include "core/runtime/ReadWrite.h"
#include "scene/document/FileBlocWrite.h"

int VtnSaveEntityRecord(DComp& comp, GComp* entity, FileBlocType type, FILE* file, Thermometer* progress)
{
    if (!entity)
        return 1;
    FileBlocWrite block(file, type);
    const uint8_t version = 1;
    if (std::fwrite(&version, 1, 1, file) != 1 || comp.SaveBinCommon(file, 0, progress) != 0) {
        block.Close();
        return 1;
    }
    ReadWrite stream = ReadWrite::OnFile(file);
    if (entity->BinSave(stream, progress, nullptr) != 0) {
        block.Close();
        return 1;
    }
    return block.Close() == 0 ? 0 : 1;
}

int VtnReadEntityRecord(DComp& comp, GComp*& entity, FILE* file, Thermometer* progress)
{
    uint8_t version = 0;
    if (std::fread(&version, 1, 1, file) != 1)
        return 2;
    if (version != 1)
        return 3;
    const int common = comp.ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    ReadWrite stream = ReadWrite::OnFile(file);
    long type = 0;
    GComp* read = nullptr;
    char error[256] = {0};
    const long result = GComp::BinReadComp(stream, type, read, progress, error);
    // Whatever was created before a failure is deleted here. The caller's entity is assigned only
    // after full success, so an early return leaves the old one in place.
    if (result != 0 || !read) {
        delete read;
        return 2;
    }
    entity = read;
    return 0;
}

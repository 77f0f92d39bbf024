/*
 * Stores a colour scale as four leading bytes followed by one typed block, and reads it back. Save
 * writes a temporary file and renames it over the target only when complete, so a failed save
 * leaves the earlier file as it was. Read fills a local scale and assigns it to the caller's only
 * after every check has passed.
 */
#include "app/commands/inspection/InspectionColorsFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/runtime/ReadWrite.h"
#include "platform/system/VtnCommitFile.h"
#include "platform/system/VtnFileReplace.h"
#include "platform/system/VtnRegularFile.h"
#include "platform/system/VtnTempFile.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocType.h"

namespace {

// Save writes these bytes first and Read requires them; with other values, files already saved
// would be refused as NotAScale.
const unsigned char kMagic[4] = {0xC0, 0x11, 0x65, 0x48};

}  // namespace

std::string InspectionColorsFile::Folder(const std::string& path)
{
    // "a/b.x" gives "a", "b.x" gives "." and "/b.x" gives "/", where cutting at 0 would leave an
    // empty name.
    const size_t at = path.find_last_of("/\\");
    if (at == std::string::npos)
        return ".";
    return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

InspectionColorsFile::Result InspectionColorsFile::Save(ColorGradient& scale, const std::string& path,
                                                        std::string* tempPath)
{
    // Made in the target's own folder because rename cannot move a file between file systems.
    std::string temp = Folder(path) + "/3DVortanaInspastionTmp.XXXXXX";
    if (!VtnCreateTempFile(temp))
        return OpenFailed;
    FILE* file = VtnOpenBinaryStream(temp, "wb");
    if (!file) {
        std::remove(temp.c_str());
        return OpenFailed;
    }
    Result result = Ok;
    if (std::fwrite(kMagic, 1, 4, file) != 4) {
        result = WriteFailed;
    } else {
        ReadWrite stream = ReadWrite::OnFile(file);
        char error[512] = "";
        const long saved = scale.BinSave(stream, nullptr, error);
        if (saved == 1)
            result = Interrupted;
        else if (saved != 0)
            result = WriteFailed;
    }
    // The close stands first in the condition so that it runs even after a failed write; an
    // earlier Interrupted is then kept.
    if (!VtnCommitAndClose(file) && result == Ok)
        result = WriteFailed;
    if (result != Ok) {
        std::remove(temp.c_str());
        return result;
    }
    // The temporary file is the owner's alone: the saved file gets the
    // usual mode.
    VtnSetFileMode(temp, VtnNewFileMode());
    // A read-only target stays as it is: the save is then a failed move.
    FILE* existing = std::fopen(path.c_str(), "rb");
    const bool exists = existing != nullptr;
    if (existing)
        std::fclose(existing);
    // On POSIX systems rename asks for write permission on the folder, not on the file it
    // replaces, so a read-only target has to be detected here.
    const bool locked = exists && !VtnIsWritableFile(path);
    if (locked || std::rename(temp.c_str(), path.c_str()) != 0) {
        // The temporary file is kept in this case: it holds the complete scale, and the caller
        // learns where it is.
        if (tempPath)
            *tempPath = temp;
        return MoveFailed;
    }
    return Ok;
}

InspectionColorsFile::Result InspectionColorsFile::Read(const std::string& path, ColorGradient& scale)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return OpenFailed;
    uint64_t length = 0;
    if (!VtnIsRegularFile(file, &length)) {
        std::fclose(file);
        return NotAScale;
    }
    const int64_t size = static_cast<int64_t>(length);
    unsigned char magic[4];
    if (std::fread(magic, 1, 4, file) != 4 || std::memcmp(magic, kMagic, 4) != 0) {
        std::fclose(file);
        return NotAScale;
    }
    ReadWrite stream = ReadWrite::OnFile(file);
    FileBlocType type = FB_UNKNOWN;
    FileBlocRead block(&stream, type);
    // The block must hold its header and end within the file.
    if (type != FB_COLOR_SCALE || !block.FitsWithin(size)) {
        std::fclose(file);
        return NotAScale;
    }
    ColorGradient read;
    char error[512] = "";
    short body = 1;
    try {
        // m_Length counts the block's header, which is already consumed, so only the remainder is
        // passed as the body's length.
        body = read.BinRead(stream, nullptr, error, block.m_Length - FileBlocRead::HeaderSize);
    } catch (...) {
        body = 1;
    }
    std::fclose(file);
    if (body == 1)
        return Interrupted;
    if (body == 3)
        return NewerVersion;
    if (body != 0)
        return ReadFailed;
    read.m_FileText = VtnString::FromUtf8(path.c_str());
    // The assignment would also replace the window link with that of the local scale, so the
    // caller's own link is set aside and put back.
    ScaleWindow* link = scale.m_NotifyWnd;
    scale = read;
    scale.m_NotifyWnd = link;
    return Ok;
}

#pragma once
// VtnTexture: one picture file laid on meshes, identified by its content.
// Textures of equal content share one display image, one private working copy
// of the file and one embedded copy per written stream. Owners (meshes, photo
// projections) count themselves in the reference count.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"

class Thermometer;
class VtnTextureManager;
struct ReadWrite;

// Content signature of a file: its RIPEMD-160 digest as 40 characters, the
// nibbles 0-9 as digits and 10-15 as the letters B to G; empty when the file
// cannot be read.
VTNCORE_API VtnString FileSignature(const VtnString& path);

class VTNCORE_API VtnTexture {
    VTN_BLOCKPOOL_CLASS(VtnTexture)
public:
    // An empty texture: no picture, no manager, reference count 0.
    VtnTexture();
    // A texture of the picture file; with loadNow it is loaded at once
    // (result ignored). The creator registers it with AddTexture.
    VtnTexture(const VtnString& sourcePath, bool loadNow, VtnTextureManager* manager);
    VtnTexture(const VtnTexture&) = delete;
    VtnTexture& operator=(const VtnTexture&) = delete;
    // Leaves the manager, releases a display image no other texture shares,
    // closes and deletes the working file unless another texture holds it.
    ~VtnTexture();

    // (Re)loads the picture, sharing the display image of registered textures
    // of equal content: 0 loaded; 1 no display image or no memory; 4 picture
    // unreadable; else the picture reader's code.
    long LoadTexture(bool force);
    // Display id for drawing, loading on demand; 0 without a manager.
    uint32_t GetId();

    long IncrementRefCnt() { return m_RefCount.fetch_add(1) + 1; }
    // 1 while references remain; at 0 or below the texture is freed: 0, or 2
    // when its destruction failed.
    long DecrementRefCnt();
    long GetRefCnt() const { return m_RefCount.load(); }

    // The texture record: header, marker, signature, back-reference and, the
    // first time this picture is written into the stream with embed set, the
    // working file's bytes. The working copy is made from the source picture
    // when there is none; when the picture cannot be read the record is
    // written without it and the result is 0 with a note in error. 0, or 1
    // with the text in error.
    long BinSave(ReadWrite& stream, Thermometer* progress, char* error, short embed);
    // A new texture (no manager, reference count 0) from a texture record;
    // null on failure with the text in error.
    static VtnTexture* LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error);
    // The older simple record, whose bytes become a file of the temporary
    // folder named by the record: 0; 2 short stream; 3 other version.
    // Failures beyond the version raise.
    long BinRead(ReadWrite& stream, Thermometer* progress, char* error);

    uint32_t m_DisplayId = 0;
    VtnString m_Signature;
    int64_t m_EmbeddedPos = 0;   // marker of the last embedded copy, 0 none
    VtnString m_WorkingPath;     // private copy the pixels and embedded bytes come from
    std::atomic<int32_t> m_RefCount;
    VtnString m_SourceFile;      // the picture as the user chose it
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_LastUse = 0;
    VtnTextureManager* m_Manager = nullptr;

    bool HasWorkingFile() const { return m_WorkingFile != nullptr; }
    // The file the picture's bytes come from, as the exporters copy it: the
    // working copy once there is one, else the source file.
    VtnString GetFilePath() const
    {
        return m_WorkingPath.m_Wide && *m_WorkingPath.m_Wide ? m_WorkingPath : m_SourceFile;
    }

private:
    bool OpenWorkingFile();
    // The working copy made from the source file, opened; false when the
    // source cannot be read or copied.
    bool MakeWorkingCopy();
    void CloseWorkingFile();

    FILE* m_WorkingFile = nullptr;
    std::string m_WorkingKey;  // the path m_WorkingFile was opened with
};

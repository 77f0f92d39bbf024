#pragma once
// VtnTexture: the texture image of meshes, shared between them through a
// reference count (each mesh holding it holds one reference). Only the record
// is kept here; the image itself is loaded by the texture code.
#include <atomic>
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"

class Thermometer;
struct ReadWrite;

class VTNCORE_API VtnTexture {
public:
    // No image, reference count 0.
    VtnTexture();
    VtnTexture(const VtnTexture&) = delete;
    VtnTexture& operator=(const VtnTexture&) = delete;
    virtual ~VtnTexture();

    // Takes one reference; the new count.
    long IncrementRefCnt();
    // Drops one reference and frees the texture when none is left; the new
    // count.
    long DecrementRefCnt();
    long GetRefCnt() const { return m_RefCount.load(); }

    // The texture record inside a mesh stream: version byte, source file
    // name, width and height of the image, embed byte. This library holds no
    // image yet, so the record carries none (embed byte 0) whatever embed
    // asks. 0 when written, 1 with the exception text in error.
    long BinSave(ReadWrite& stream, Thermometer* progress, char* error, long embed);
    // A new texture (reference count 0) read from one record, the stream
    // left just after it; null on failure with the text in error.
    static VtnTexture* LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error);

    // The image file of the texture, as the exporters copy it beside their
    // files: the source file until the texture manager keeps working copies.
    VtnString GetFilePath() const { return m_SourceFile; }

    std::atomic<int32_t> m_RefCount;
    VtnString m_SourceFile;   // the image named by the material or the user
};

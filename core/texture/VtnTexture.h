#pragma once
// VtnTexture: the texture image of meshes, shared between them through a
// reference count (each mesh holding it holds one reference). Only the record
// is kept here; the image itself is loaded by the texture code.
#include <atomic>
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"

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

    std::atomic<int32_t> m_RefCount;
    VtnString m_SourceFile;   // the image named by the material or the user
};

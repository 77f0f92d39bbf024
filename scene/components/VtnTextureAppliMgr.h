#pragma once
// VtnTextureAppliMgr: the document's texture manager, the core's manager with
// the OpenGL operations filled in. Its operations run in the thread that owns
// the current OpenGL context.
#include <cstdint>

#include "core/texture/VtnTextureManager.h"
#include "scene/VtnDCompApi.h"

class VTNDCOMP_API VtnTextureAppliMgr : public VtnTextureManager {
public:
    VtnTextureAppliMgr();
    // Releases every texture of the table, last first.
    ~VtnTextureAppliMgr() override;

    // A new texture name (an open glBegin block is ended first).
    unsigned int GetNewId();
    // Deletes name when it is not 0, then makes a new one.
    unsigned int ReNewId(unsigned int name);
    // Uploads width x height RGB pixels as a mipmapped texture into name (a
    // new name when it is 0, a renewed one with renew); OpenGL errors are
    // shown to the user. Returns 0.
    long LoadTexture(unsigned char* rgb, long& width, long& height, uint32_t& name, bool renew) override;
    void DeleteTexture(uint32_t name) override;
    void CheckTextureMemory();
};

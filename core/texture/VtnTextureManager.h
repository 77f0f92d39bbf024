#pragma once
// VtnTextureManager: the registry of textures and the two hooks through which
// the display layer turns a picture into a display image and releases it. The
// core's own manager makes no display image; the scene library derives one
// that makes OpenGL textures.
#include <cstdint>

#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VtnString;
class VtnTexture;

class VTNCORE_API VtnTextureManager {
public:
    VtnTextureManager() = default;
    VtnTextureManager(const VtnTextureManager&) = delete;
    VtnTextureManager& operator=(const VtnTextureManager&) = delete;
    // Frees the table; the textures themselves are not touched.
    virtual ~VtnTextureManager();

    // Appends the texture (no duplicate check, reference count untouched) and
    // stamps it with the next use count.
    virtual void AddTexture(VtnTexture* texture);
    // Receives width x height pixels of R, G, B (row 0 the bottom row) and the
    // texture's display id; stores a nonzero id there when it made a display
    // image (a new one under force). The result is ignored by the textures.
    virtual long LoadTexture(unsigned char* rgb, long& width, long& height, uint32_t& displayId, bool force);
    // Releases the display image of the id (0: none).
    virtual void DeleteTexture(uint32_t displayId);

    // Counts one use; every registered texture of the signature is stamped
    // and listed in result (cleared first) when given; the first of them in
    // table order, or null.
    VtnTexture* GetTxFromSignature(const VtnString& signature, TableSimpleOf<VtnTexture>* result);

    TableSimpleOf<VtnTexture> m_Textures;  // not owned
    uint32_t m_UseCounter = 0;
};

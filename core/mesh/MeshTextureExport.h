#pragma once
// Texture data of exported meshes: the texture coordinates as files hold
// them and the image copied beside the exported file.
#include <string>

#include "core/runtime/VtnCoreApi.h"

class GVertex1;
class VtnTexture;

// The image's file name without its folder.
VTNCORE_API std::string TextureBaseName(const std::string& name);
// Copies the texture's image file into folder under baseName (a base name
// only: a name with a folder part or "." / ".." copies nothing), replacing
// a file of that name; nothing when the image is that file already. Only a
// file the image kit decodes as a picture is copied. False when nothing was
// copied (the exported file then names an image that is not there, as a
// moved image always can); the exporters go on.
VTNCORE_API bool CopyTextureImage(const VtnTexture& texture, const std::string& folder, const std::string& baseName);

// u, v of a vertex's texture coordinates, in single precision. A mesh's own
// texture is decoded as it was read (s / 32767, t / 32767); coordinates of
// a photo projection (photo true) carry the offset 0.5 on u and are brought
// to values of at least 0 by adding whole turns.
VTNCORE_API void DecodeTextureCoord(const GVertex1& v, bool photo, float& u, float& t);

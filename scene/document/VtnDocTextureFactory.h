#pragma once
// The texture manager a new document gets. The document model makes no
// OpenGL call, so the manager that makes OpenGL textures lives with the
// components and registers its maker here; without one a document gets the
// core's manager, which keeps the textures and makes no display image.
#include "core/texture/VtnTextureManager.h"
#include "scene/VtnDCompApi.h"

typedef VtnTextureManager* (*VtnTextureManagerMaker)();

VTNDCOMP_API void VtnSetDocTextureManagerMaker(VtnTextureManagerMaker maker);
VTNDCOMP_API VtnTextureManager* VtnNewDocTextureManager();

#pragma once
// The plug-in interface: the ten exports a plug-in (a shared object under
// addons60 beside the program) may offer, with C linkage. A plug-in hands
// its menus, toolbars, bitmaps and strings over as a resource set of the
// program's registry (VtnResourceSet), which stands for its module handle.
// Results are 16-bit values; out-parameters are filled by the plug-in.
#include <cstdint>

class DCompTree;
class VtnCmdUI;
class VtnMainApp;
class VtnResourceSet;
class WndMain;

extern "C" {
typedef int16_t (*VtnPluginInitFn)(const uint16_t* version4, VtnMainApp* app, const VtnResourceSet* current);
typedef int16_t (*VtnPluginGetMenuIDFn)(uint32_t index, uint32_t* menuId, uint32_t* titleId,
                                        const VtnResourceSet** module, int32_t* position);
typedef int16_t (*VtnPluginGetToolbarIDFn)(uint32_t index, uint32_t* toolbarId, uint32_t* titleId,
                                           const VtnResourceSet** module);
typedef int16_t (*VtnPluginGetToolbarIDExFn)(uint32_t index, uint32_t* toolbarId, uint32_t* menuImagesId,
                                             uint32_t* smallImagesId, uint32_t* largeImagesId, uint32_t* titleId,
                                             const VtnResourceSet** module);
typedef int16_t (*VtnPluginGetBitmapIDFn)(uint32_t imageIndex, uint32_t* bitmapId, const VtnResourceSet** module);
typedef const VtnResourceSet* (*VtnPluginResourceFn)();
typedef int16_t (*VtnPluginOnUpdateCmdFn)(VtnCmdUI* ui, uint32_t id, WndMain* frame, DCompTree* tree);
typedef int16_t (*VtnPluginOnCmdFn)(uint32_t id, WndMain* frame, DCompTree* tree);
typedef int32_t (*VtnPluginConnectFn)(int32_t a, int32_t b);
}

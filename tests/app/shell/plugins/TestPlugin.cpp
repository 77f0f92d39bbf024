// A plug-in for the host's tests, built in several forms:
//   VTN_TEST_REFUSE   Init refuses with 5
//   VTN_TEST_MINIMAL  only the mandatory exports, and no menu or toolbar
//   VTN_TEST_NO_TOOLBAR_EXPORT  a mandatory export missing
// otherwise one menu (id 200) holding a popup with commands 100 to 103, one
// toolbar (id 400: 100, a separator, 104; its picture strip is bitmap 400),
// prompts and tooltips for 100 and 104 in the resources it hands over, and
// command 100 answered by OnCmd with 7.
#include <cstdint>

#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnResourceSet.h"

class DCompTree;
class VtnCmdUI;
class VtnMainApp;
class WndMain;

#ifndef VTN_TEST_MINIMAL
namespace {

const VtnResourceSet& Resources()
{
    static const VtnResourceSet set = [] {
        VtnResourceSet s("TestPlugin");
        VtnMenuDesc menu;
        menu.items = {VtnMenuItemDesc::Popup(
            "Plug", {VtnMenuItemDesc::Command(100, "1Run"), VtnMenuItemDesc::Command(101, "0Hidden"),
                     VtnMenuItemDesc::Command(102, ""), VtnMenuItemDesc::Command(103, "2Small")})};
        s.SetMenu(200, menu);
        s.SetString(300, "Plug title");
        s.SetString(301, "Plug tools");
        s.SetString(100, "Runs the plug-in's tool\nRun the tool");
        s.SetString(104, "Second tool, prompt only");
        s.SetToolbar(400, VtnToolbarDesc{{100, 0, 104}});
        s.SetBitmap(400, std::string(VTN_TEST_PLUGIN_BITMAP));
        return s;
    }();
    return set;
}

}  // namespace
#endif

extern "C" {

__attribute__((visibility("default"))) int16_t VtnPluginInit(const uint16_t*, VtnMainApp*, const VtnResourceSet*)
{
#ifdef VTN_TEST_REFUSE
    return 5;
#else
    return 0;
#endif
}

__attribute__((visibility("default"))) int16_t VtnPluginGetMenuID(uint32_t index, uint32_t* menuId,
                                                                   uint32_t* titleId, const VtnResourceSet** module,
                                                                   int32_t* position)
{
#ifdef VTN_TEST_MINIMAL
    (void)index, (void)menuId, (void)titleId, (void)module, (void)position;
    return 1;
#else
    if (index != 0)
        return 1;
    *menuId = 200;
    *titleId = 300;
    *module = &Resources();
    *position = 1;
    return 0;
#endif
}

#ifndef VTN_TEST_NO_TOOLBAR_EXPORT
__attribute__((visibility("default"))) int16_t VtnPluginGetToolbarID(uint32_t index, uint32_t* toolbarId,
                                                                      uint32_t* titleId, const VtnResourceSet** module)
{
#ifdef VTN_TEST_MINIMAL
    (void)index, (void)toolbarId, (void)titleId, (void)module;
    return 1;
#else
    if (index != 0)
        return 1;
    *toolbarId = 400;
    *titleId = 301;
    *module = &Resources();
    return 0;
#endif
}
#endif

#ifndef VTN_TEST_MINIMAL
__attribute__((visibility("default"))) const VtnResourceSet* VtnPluginResource() { return &Resources(); }
#endif

#if !defined(VTN_TEST_MINIMAL) && !defined(VTN_TEST_NO_TOOLBAR_EXPORT)
__attribute__((visibility("default"))) int16_t VtnPluginOnCmd(uint32_t id, WndMain*, DCompTree*)
{
    return id == 100 ? 7 : 0;
}
#endif
}

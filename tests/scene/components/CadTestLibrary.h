#pragma once
// Points the CAD binding at the small CAD library the tests build
// (VtnShape10 in the test build's cadlib folder).
#include <dlfcn.h>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "scene/components/VtnCAD_Func.h"

inline void UseTestCadLibrary()
{
    VtnCAD_Func::SetLibraryFolder(VTN_TEST_CAD_DIR);
}

// Lets the test library's objects hand over their cached polylines and
// answer picks and rectangles from them through this program's copy of the
// core (the library's own copy has other memory pools, so a table or pick
// record filled there could not be freed here). The calls are not virtual,
// so that they stay in this program. The library must be loaded already.
inline void UseTestCadPicking()
{
    using Pick = long (*)(GMultiLine&, GCompSel&);
    using InRect = long (*)(GMultiLine&, GMultiLine&, long, unsigned long);
    using Append = void (*)(TableSimpleOf<GMultiLine>&, GMultiLine*);
    void* lib = ::dlopen(VTN_TEST_CAD_DIR "/libVtnShape10.so", RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        return;
    if (auto set = reinterpret_cast<void (*)(Pick, InRect, Append)>(::dlsym(lib, "FakeShape10_SetPick")))
        set([](GMultiLine& line, GCompSel& pick) { return line.GMultiLine::IsSelected(pick); },
            [](GMultiLine& line, GMultiLine& polygon, long mode, unsigned long kinds) {
                return line.GMultiLine::IsSelected(polygon, mode, kinds);
            },
            [](TableSimpleOf<GMultiLine>& table, GMultiLine* line) { table.TableSimple::RecordNewElm_I(line); });
    ::dlclose(lib);
}
